// Event dispatch over the scene tree in three phases: capture from the root down to
// the target's parent, the target itself, and bubbling back up. Listeners are attached
// to nodes by their user id and filtered by event type and phase.
#pragma once

#include <cstdint>

struct Scene;

constexpr std::int32_t UI_EVENT_POINTER = 14;
// Phases.
constexpr std::int32_t UI_PHASE_NONE = 0, UI_PHASE_CAPTURE = 1, UI_PHASE_TARGET = 2,
                       UI_PHASE_BUBBLE = 3;
// Stop states.
constexpr std::int32_t UI_EVENT_RUNNING = 0, UI_EVENT_STOP = 1, UI_EVENT_STOP_NOW = 2;
// Listener answer bits.
constexpr std::uint32_t UI_LISTEN_STOP = 1, UI_LISTEN_STOP_NOW = 2, UI_LISTEN_PREVENT = 4;
constexpr std::uint64_t UI_LISTENERS = 64;
// Longest ancestor chain a dispatch walks, the target included.
constexpr std::uint64_t UI_EVENT_CHAIN = 32;

struct UiEvent {
    std::int32_t type;
    std::int32_t phase;
    std::int64_t target;          // scene node id, -1 none
    std::int64_t current_target;  // node whose listeners run, -1 none
    std::int32_t pointer_a;
    std::int32_t pointer_b;
    std::int32_t pointer_c;
    double x, y;
    double extra[4];
    std::int32_t reserved0;
    double scale;
    double reserved1;
    std::uint64_t reserved2;
    std::uint64_t time;  // ms
    std::int32_t stop;
    std::int32_t prevented;
    std::int32_t detail;
    std::int32_t modifiers;
};

struct UiListener {
    std::uint32_t user_id;  // matched against the scene node's user id
    std::uint32_t type_mask;
    std::int32_t capture;  // 1 capture phase, 0 target and bubble phases
    // Answers UI_LISTEN_* bits.
    std::uint32_t (*fn)(std::uint64_t user, UiEvent* event);
    std::uint64_t user;
};

struct UiListenerTable {
    UiListener listeners[UI_LISTENERS];
    std::uint64_t count;
    std::uint64_t cut;  // dispatches whose ancestor chain was cut at 32 nodes
};

// The type-mask bit of an event type 0..31; any other type has no bit (0).
std::uint32_t ui_event_bit(std::int32_t type);
UiEvent* ui_event_init(UiEvent* event, std::int32_t type);

// An empty table.
void ui_event_table_init(UiListenerTable* table);
// Appends a listener; false when the table is full.
bool ui_event_listen(UiListenerTable* table, std::uint32_t user_id, std::uint32_t type_mask,
                     bool capture, std::uint32_t (*fn)(std::uint64_t, UiEvent*),
                     std::uint64_t user);

// Runs one node's listeners of the phase in table order.
void ui_event_fire(UiListenerTable* table, const Scene* scene, UiEvent* event, std::uint64_t node,
                   std::int32_t phase, bool capture);
// True when the default action was not prevented. Once propagation was stopped before
// the target's turn (by an ancestor's capture listener), the target's listeners do not
// run either.
bool ui_event_dispatch(UiListenerTable* table, const Scene* scene, UiEvent* event);
bool ui_event_pointer(UiListenerTable* table, const Scene* scene, std::uint64_t node,
                      std::int32_t detail, std::int32_t modifiers, std::uint64_t time, double x,
                      double y);
