// Accessibility records: a flat description of what is on screen, published to the
// kernel's accessibility service while a listener is present, and the actions that come
// back from it.
//
// Every wlib step calls a11y_step: every fourth call (1, 5, 9, ...) asks whether a
// listener is present; while one is, the records are collected every 16th call and
// whenever the step forces it, hashed, and uploaded in chunks of at most 32 only when
// the hash changed. Records: one per open window, one per wlib widget with a role, and,
// through the snapshot closure the toolkit registers, one per scene node with a role;
// at most 224.
//
// Element ids: 0 a window, below 0x8000 a wlib widget index, from 0x8000 on a scene node
// as 0x8000 + instance x 256 + node index. That format leaves the node index 8 bits, so
// an id coming back is never decoded from its bits: it is looked up among the ids last
// published, an id published for more than one node is refused, and the node is the one
// that carried the published widget id (found again by that id after a rebuild). An
// action on a scene node makes the next toolkit step report the node's widget id.
#pragma once

#include <cstdint>

#include "platform/a11y.h"

constexpr std::uint64_t A11Y_MAX_RECORDS = 224;
constexpr std::uint64_t A11Y_SCENE_ID = 0x8000;
constexpr std::uint64_t A11Y_POLL_EVERY = 4, A11Y_COLLECT_EVERY = 16;

// Record flags.
constexpr std::uint8_t A11Y_ENABLED = 0x01, A11Y_FOCUSABLE = 0x02, A11Y_FOCUSED = 0x04,
                       A11Y_SELECTED = 0x08, A11Y_HIDDEN = 0x10, A11Y_CHECKED = 0x20,
                       A11Y_PROTECTED = 0x40;

// Closures: the snapshot appends records at out (used so far, room left) and answers how
// many; the action gets a scene element id.
struct A11ySnapshot {
    std::uint64_t (*fn)(plat::A11yRecord* out, std::uint64_t used, std::uint64_t room,
                        A11ySnapshot* self);
};
struct A11yAction {
    void (*fn)(std::uint64_t id, A11yAction* self);
};

void a11y_set_callbacks(A11ySnapshot* snapshot, A11yAction* action);
A11ySnapshot* a11y_snapshot_fn();
A11yAction* a11y_action_fn();

void a11y_step(bool force);
// Collects, hashes and uploads when changed; the record count (0 when disabled or when
// the upload could not begin).
std::uint64_t a11y_publish();
std::uint64_t a11y_collect();
std::uint64_t a11y_hash(std::uint64_t count);
const plat::A11yRecord* a11y_records();
void a11y_do_action(std::uint64_t window, std::uint64_t id);

// The toolkit's closures.
std::uint64_t a11y_scene_snapshot(plat::A11yRecord* out, std::uint64_t used, std::uint64_t room,
                                  A11ySnapshot* self);
std::uint64_t a11y_scene_records(plat::A11yRecord* out, std::uint64_t used, std::uint64_t room,
                                 std::uint64_t instance);
std::uint64_t a11y_node_role(std::int64_t node);
void a11y_scene_action(std::uint64_t id, A11yAction* self);
void a11y_scene_activate(std::uint64_t id);
// Copies text[0..length) into dest (room bytes with the NUL), cut at the first NUL, tab
// or newline.
void tk_cell_copy(char* dest, const char* text, std::uint64_t length, std::uint64_t room);

// Publisher state, for tests and traces.
bool a11y_enabled();
std::uint64_t a11y_upload_count();
std::uint64_t a11y_action_count();
std::uint64_t a11y_last_count();

void a11y_reset_state();
