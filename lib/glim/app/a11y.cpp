// Accessibility records: polling for a listener, collecting, hashing and uploading the
// records, and the actions that come back.
#include "lib/glim/app/a11y.h"

#include <cstring>

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_peers.h"
#include "lib/glim/app/tk_step.h"
#include "lib/glim/app/tk_table.h"
#include "lib/glim/app/tk_toggle.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/window.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using plat::A11yRecord;

constexpr u64 NAME_BYTES = sizeof(A11yRecord::name), DESC_BYTES = sizeof(A11yRecord::desc);
// The hash reads a record as whole 64-bit words, so a record size that is not a multiple of 8
// would leave its last bytes out of the change test.
constexpr u64 WORDS = sizeof(A11yRecord) / 8;

// What a published scene element id stands for.
struct SceneEntry {
    u64 id;  // element id
    u64 instance;
    i64 node;
    u64 widget;
};

// Everything the publisher remembers between steps. `calls` starts at 0 and `next_poll` at 1, so
// the first step already asks for a listener. A `last_hash` of 0 stands for nothing uploaded to
// the present listener.
struct Publisher {
    bool enabled = false;
    u64 last_hash = 0;
    u64 last_count = 0;
    u64 uploads = 0;
    u64 actions = 0;
    u64 calls = 0;
    u64 next_poll = 1;
    A11ySnapshot* snapshot = nullptr;
    A11yAction* action = nullptr;
    // Scene elements of the records being collected, and of the records last uploaded.
    SceneEntry collecting[A11Y_MAX_RECORDS];
    u64 collecting_count = 0;
    // Actions are looked up here and not in `collecting`, because a collection may be under way or
    // may have failed to upload while the listener still holds the earlier ids.
    SceneEntry published[A11Y_MAX_RECORDS];
    u64 published_count = 0;
};
Publisher g_p;
A11yRecord g_records[A11Y_MAX_RECORDS];

u64 snapshot_fn(A11yRecord* out, u64 used, u64 room, A11ySnapshot* self) {
    return a11y_scene_snapshot(out, used, room, self);
}
A11ySnapshot g_scene_snapshot{snapshot_fn};
void action_fn(u64 id, A11yAction* self) {
    a11y_scene_action(id, self);
}
A11yAction g_scene_action{action_fn};

void step_hook(bool force, const WlibA11yStep*) {
    a11y_step(force);
}
const WlibA11yStep g_step_hook{step_hook};
void action_hook(u64 window, u64 id, const WlibA11yAction*) {
    a11y_do_action(window, id);
}
const WlibA11yAction g_action_hook{action_hook};

// Runs after a complete upload and also when the hash was unchanged: instance, node number and
// widget id are not all part of a record, so a rebuild can change the entries while the records
// stay equal.
void commit_entries() {
    std::memcpy(g_p.published, g_p.collecting, sizeof g_p.published);
    g_p.published_count = g_p.collecting_count;
}

// Null text counts as length 0. The limit is tested before the byte is read, so text without a NUL
// is not read past `limit`.
u64 cstr_len(const char* text, u64 limit) {
    u64 n = 0;
    if (text != nullptr)
        while (n < limit && text[n] != 0) ++n;
    return n;
}

// Appends at `*n` and advances it. A window slot without a handle gets no record. The record's id
// stays 0 from the clearing, and `window` carries the slot index, which is what the widget records
// refer to.
void window_records(u64* n) {
    for (u64 i = 0; i < wlib_win_count() && *n < A11Y_MAX_RECORDS; ++i) {
        const u64 h = wlib_win_handle(i);
        if (h == 0) continue;
        A11yRecord& r = g_records[(*n)++];
        r = A11yRecord{};
        const u64 type = wlib_win_get(i, WIN_TYPE);
        r.role = type == WT_DIALOG ? 15 : type == WT_MENU ? 14 : 1;
        r.flags = A11Y_ENABLED;
        r.window = static_cast<std::uint8_t>(i);
        r.w = static_cast<std::uint16_t>(wlib_win_width(i));
        r.h = static_cast<std::uint16_t>(wlib_win_height(i));
        r.value = static_cast<u64>(wlib_os_win_query(h, plat::Q_A11Y_VALUE));
        const char* title = wlib_win_title(i);
        tk_cell_copy(r.name, title, cstr_len(title, NAME_BYTES), NAME_BYTES);
    }
}

// The id written is the widget index itself, the same number a11y_do_action uses to find the
// widget again. Widgets with role 0, or whose window has no handle, are left out and leave a gap
// in the ids.
void widget_records(u64* n) {
    for (u64 wd = 0; wd < wlib_wd_count() && *n < A11Y_MAX_RECORDS; ++wd) {
        const u64 role = wlib_a11y_role(wd);
        const u64 win = wlib_wd_get(wd, WD_WINDOW);
        if (role == 0 || wlib_win_handle(win) == 0) continue;
        const u64 flags = wlib_wd_get(wd, WD_FLAGS);
        A11yRecord& r = g_records[(*n)++];
        // The array is reused by each collection, so the old contents must go first: the flags are
        // built with |= and the hash covers the whole record.
        r = A11yRecord{};
        r.role = static_cast<std::uint8_t>(role);
        if ((flags & WF_DISABLED) == 0) r.flags |= A11Y_ENABLED;
        if ((flags & WF_FOCUSABLE) != 0) r.flags |= A11Y_FOCUSABLE;
        if (wlib_focused() == wd) r.flags |= A11Y_FOCUSED;
        if ((flags & WF_HIDDEN) != 0) r.flags |= A11Y_HIDDEN;
        const u64 value = wlib_wd_get(wd, WD_VALUE);
        // A checkbox value is reduced to 0 or 1, so a stored 5 is published as checked with value
        // 1. The roles in the next branch publish their number as it is.
        if (role == 4) {
            if (value != 0) {
                r.flags |= A11Y_CHECKED;
                r.value = 1;
            }
        } else if (role == 7 || role == 8 || role == 9 || role == 10 || role == 11 || role == 16) {
            r.value = value;
        }
        // wlib keeps no widget labels: a password field is published without a name, and
        // lists and tables carry none.
        if (role == 6) {
            r.flags |= A11Y_PROTECTED;
        } else if (role != 7 && role != 8) {
            const char* text = reinterpret_cast<const char*>(wlib_wd_get(wd, WD_TEXT));
            wlib_copy_label(r.name, text, NAME_BYTES);
        }
        r.window = r.owner = static_cast<std::uint8_t>(win);
        r.id = static_cast<std::uint16_t>(wd);
        r.x = static_cast<std::uint16_t>(wlib_wd_get(wd, WD_X));
        r.y = static_cast<std::uint16_t>(wlib_wd_get(wd, WD_Y));
        r.w = static_cast<std::uint16_t>(wlib_wd_get(wd, WD_W));
        r.h = static_cast<std::uint16_t>(wlib_wd_get(wd, WD_H));
    }
}

// Widget id 0 means no widget and has no label. The first match wins, and the loop is bounded by
// the table size as well as by the stored count.
const char* widget_label(u64 id) {
    const TkWidgetLabels& l = tk_state()->labels;
    if (id == 0) return nullptr;
    for (u64 i = 0; i < l.count && i < TK_WIDGET_LABELS; ++i)
        if (l.id[i] == id) return l.label[i];
    return nullptr;
}

// The signed 32-bit id is widened through the unsigned type, so -1 becomes 0xFFFFFFFF and not a
// 64-bit value with the upper half set. Comparisons with stored widget ids rely on this form.
u64 widget_of(i64 node) {
    const std::int32_t id = scene_id(tk_scene(), static_cast<u64>(node));
    return id != 0 ? static_cast<std::uint32_t>(id) : 0;
}

// The sign is tested first because the cast would turn -1, the usual answer of a failed lookup,
// into a huge index.
bool node_ok(i64 node) {
    return node >= 0 && scene_valid(tk_scene(), static_cast<u64>(node));
}

}  // namespace

// Keeps the pointers, not copies, so both closures must outlive their registration. A null
// snapshot leaves scene nodes out of the records, and a null action makes scene ids do nothing.
void a11y_set_callbacks(A11ySnapshot* snapshot, A11yAction* action) {
    g_p.snapshot = snapshot;
    g_p.action = action;
}
A11ySnapshot* a11y_snapshot_fn() {
    return g_p.snapshot;
}
A11yAction* a11y_action_fn() {
    return g_p.action;
}

// The poll comes before the publish, so a listener found in this call can be served in the same
// call. Both intervals count calls and not time.
void a11y_step(bool force) {
    ++g_p.calls;
    if (g_p.calls >= g_p.next_poll) {
        g_p.next_poll = g_p.calls + A11Y_POLL_EVERY;
        const bool on = wlib_os_ui_query(plat::UIQ_A11Y_LISTENER) == 1;
        if (on != g_p.enabled) {
            g_p.enabled = on;
            // Forgetting the hash makes the first publish for a new listener send the full list
            // even when the screen has not changed since the last upload.
            g_p.last_hash = 0;
        }
    }
    if (g_p.enabled && (force || g_p.calls % A11Y_COLLECT_EVERY == 0)) a11y_publish();
}

// Collects into g_records, then compares the hash with that of the last complete upload. The scene
// entries become the published ones only on the two paths where the listener's list matches what
// was just collected.
u64 a11y_publish() {
    if (!g_p.enabled) return 0;
    const u64 n = a11y_collect();
    const u64 h = a11y_hash(n);
    if (h == g_p.last_hash) {
        commit_entries();
        return n;
    }
    if (plat::is_err(wlib_os_a11y_begin())) return 0;
    bool ok = true;
    // Sends consecutive slices: with chunks of 32, 70 records go out as 32, 32 and 6. A refused
    // chunk stops the loop, and an empty list sends no chunk at all.
    for (u64 at = 0; at < n && ok; at += plat::A11Y_CHUNK_MAX) {
        const u64 k = n - at < plat::A11Y_CHUNK_MAX ? n - at : plat::A11Y_CHUNK_MAX;
        ok = !plat::is_err(wlib_os_a11y_chunk(g_records + at, k));
    }
    // The end call stands left of && so that it runs even after a refused chunk; otherwise the
    // upload begun above would be left open.
    ok = !plat::is_err(wlib_os_a11y_end()) && ok;
    // A chunk the service refused leaves its list incomplete: the hash is not kept, so
    // the next publish sends everything again.
    if (!ok) return 0;
    g_p.last_hash = h;
    g_p.last_count = n;
    ++g_p.uploads;
    commit_entries();
    return n;
}

// Fills g_records in the order windows, widgets, scene nodes, so a full array cuts off the later
// groups. `collecting_count` is cleared here because the snapshot closure appends to that list
// while it runs.
u64 a11y_collect() {
    u64 n = 0;
    g_p.collecting_count = 0;
    window_records(&n);
    widget_records(&n);
    if (g_p.snapshot != nullptr && g_p.snapshot->fn != nullptr && n < A11Y_MAX_RECORDS) {
        const u64 added = g_p.snapshot->fn(g_records + n, n, A11Y_MAX_RECORDS - n, g_p.snapshot);
        // The closure's answer is clamped to the room it was given, so a wrong count cannot push
        // `n` past the array.
        n += added < A11Y_MAX_RECORDS - n ? added : A11Y_MAX_RECORDS - n;
    }
    return n;
}

// Mixes the records word by word, so their order matters too, and folds the count in last. With
// count 0 the result is the nonzero start value, which differs from a cleared `last_hash`, so an
// empty list is still uploaded once to a new listener.
u64 a11y_hash(u64 count) {
    u64 h = 0xcbf29ce484222325ull;
    if (count > A11Y_MAX_RECORDS) count = A11Y_MAX_RECORDS;
    for (u64 i = 0; i < count; ++i) {
        u64 words[WORDS];
        std::memcpy(words, &g_records[i], sizeof words);
        for (u64 w : words) h = (h ^ w) * 0x100000001b3ull;
    }
    return count ^ h;
}

// Points at the live array. The next collection overwrites it, and only as many entries as that
// collection returned are current.
const A11yRecord* a11y_records() {
    return g_records;
}

// Ids from A11Y_SCENE_ID on go to the action closure, and `window` is not looked at for them.
// Lower ids are widget indexes: the widget must exist, belong to `window` and be neither disabled
// nor hidden, or the action is dropped.
void a11y_do_action(u64 window, u64 id) {
    if (id >= A11Y_SCENE_ID) {
        if (g_p.action == nullptr || g_p.action->fn == nullptr) return;
        // Counted before the closure looks the id up, so the total includes scene actions that end
        // up changing nothing.
        ++g_p.actions;
        g_p.action->fn(id, g_p.action);
        return;
    }
    const u64 wd = id;
    if (wd >= wlib_wd_count() || wlib_wd_get(wd, WD_WINDOW) != window) return;
    if ((wlib_wd_get(wd, WD_FLAGS) & (WF_DISABLED | WF_HIDDEN)) != 0) return;
    const u64 kind = wlib_wd_get(wd, WD_KIND);
    if (kind == WK_BUTTON || kind == WK_TILE) {
        ++g_p.actions;
        wlib_damage_widget(wd);
        wlib_result_set(wd, kind, 0, window);
    } else if (kind == WK_CHECKBOX) {
        ++g_p.actions;
        // The new value is stored before the result is set, so the program sees the same value in
        // the widget and in the result. Any nonzero value turns into 0, and 0 into 1.
        const u64 v = wlib_wd_get(wd, WD_VALUE) != 0 ? 0 : 1;
        wlib_wd_set(wd, WD_VALUE, v);
        wlib_damage_widget(wd);
        wlib_result_set(wd, kind, v, window);
    }
}

u64 a11y_scene_snapshot(A11yRecord* out, u64 used, u64 room, A11ySnapshot*) {
    const u64 current = tk_instance_current();
    u64 n = 0;
    for (u64 i = 0; i < TK_INSTANCES && n < room; ++i) {
        if (i != current && !tk_instance_switch(i)) continue;
        n += a11y_scene_records(out + n, used + n, room - n, i);
    }
    // tk_state answers for the current instance, so the one that was current on entry is switched
    // back before the caller goes on.
    if (tk_instance_current() != current) tk_instance_switch(current);
    return n;
}

// Walks the scene of the instance that is current now; `instance` goes into the ids and the
// entries and selects nothing. Nodes with role 0 take no slot in `out`, so `n` and the node index
// drift apart.
u64 a11y_scene_records(A11yRecord* out, u64, u64 room, u64 instance) {
    TkState& s = *tk_state();
    Scene* sc = &s.scene;
    const u64 focused = input_ctl_focused(&s.input);
    const u64 window = glimapp_window();
    u64 n = 0;
    for (u64 i = 0; i < scene_count(sc) && n < room; ++i) {
        const i64 node = static_cast<i64>(i);
        const u64 role = a11y_node_role(node);
        if (role == 0) continue;
        const UiNode* u = scene_ui(sc, i);
        const u64 widget = widget_of(node);
        A11yRecord& r = out[n];
        r = A11yRecord{};
        r.role = static_cast<std::uint8_t>(role);
        const bool disabled = node_is_disabled(u);
        if (role == 2 || !disabled) r.flags |= A11Y_ENABLED;
        if (role != 2 && role != 12 && !disabled) r.flags |= A11Y_FOCUSABLE;
        if (focused == i) r.flags |= A11Y_FOCUSED;
        if (role == 4) {
            if (tk_toggle_value(widget) != 0) {
                r.flags |= A11Y_CHECKED;
                r.value = 1;
            }
        } else if (role == 16) {
            r.value = static_cast<u64>(tk_toggle_value(widget));
        } else if (role == 9) {
            if (node_is_checked(u)) {
                r.flags |= A11Y_SELECTED;
                r.value = 1;
            }
        } else if (role == 7 || role == 8) {
            const i64 t = tk_table_of_node(node);
            // A selection at or beyond the row count is not a row of the table, and the value then
            // stays 0.
            if (t >= 0 && s.tables.table[t].selected < s.tables.table[t].rows)
                r.value = s.tables.table[t].selected;
        }
        if (role == 6) {
            r.flags |= A11Y_PROTECTED;
            // A password node publishes its label, or a fixed word when it has none; the typed
            // text is not read in this branch. The label is already the name here, so the
            // description below skips role 6.
            const char* label = widget_label(widget);
            if (label == nullptr) label = "Password";
            tk_cell_copy(r.name, label, cstr_len(label, NAME_BYTES), NAME_BYTES);
        } else if (role == 5) {
            const i64 slot = tk_field_of_node(node);
            // The text comes from the field's buffer when the node has a slot, otherwise from the
            // text area when the node is that area. Failing both, the node's own text is used.
            const char* text = slot >= 0             ? tk_field_buffer(slot)
                               : node == s.area.node ? s.area.text
                                                     : nullptr;
            if (text != nullptr)
                tk_cell_copy(r.name, text, cstr_len(text, NAME_BYTES), NAME_BYTES);
            else
                tk_cell_copy(r.name, u->text, u->text != nullptr ? u->text_len : 0, NAME_BYTES);
        } else if (role != 7 && role != 8) {
            tk_cell_copy(r.name, u->text, u->text != nullptr ? u->text_len : 0, NAME_BYTES);
        }
        if (widget != 0 && role != 6) {
            const char* label = widget_label(widget);
            if (label != nullptr)
                tk_cell_copy(r.desc, label, cstr_len(label, DESC_BYTES), DESC_BYTES);
        }
        r.window = r.owner = static_cast<std::uint8_t>(window);
        // Node 5 of instance 2 gets 0x8000 + 512 + 5 = 0x8205. Node 261 of instance 0 gets 0x8105,
        // the same as node 5 of instance 1; a11y_scene_activate refuses such a doubled id.
        const u64 id = A11Y_SCENE_ID + instance * 256 + i;
        r.id = static_cast<std::uint16_t>(id);
        r.x = static_cast<std::uint16_t>(tk_node_x(node));
        r.y = static_cast<std::uint16_t>(tk_node_y(node));
        r.w = static_cast<std::uint16_t>(tk_node_w(node));
        r.h = static_cast<std::uint16_t>(tk_node_h(node));
        if (g_p.collecting_count < A11Y_MAX_RECORDS)
            g_p.collecting[g_p.collecting_count++] = {r.id, instance, node, widget};
        ++n;
    }
    return n;
}

// Role 0 means the node is not published. The same mapping is applied again when an action
// arrives, so what a node can do follows its present kind and not the one it had at upload.
u64 a11y_node_role(i64 node) {
    if (!node_ok(node)) return 0;
    Scene* sc = tk_scene();
    const u64 n = static_cast<u64>(node);
    const std::uint32_t kind = scene_kind(sc, n);
    if (kind == SCENE_TEXT) return 2;
    if (kind != SCENE_CONTROL) return 0;
    const UiNode* u = scene_ui(sc, n);
    switch (u->kind) {
        case 2:
            return 3;
        case 4:
            return 4;
        case 6:
            return node_is_password(u) ? 6 : 5;
        case 7:
            return 16;
        case 9:
            return 11;
        case 10: {
            const i64 t = tk_table_of_node(node);
            if (t < 0) return 7;
            const TkTable& tb = tk_state()->tables.table[t];
            // A header or at least two columns makes a table, role 8; one column without a header
            // is a list, role 7, and so is a node with no table record.
            if (tb.header != 0) return 8;
            return tb.columns < 2 ? 7 : 8;
        }
        case 11:
            return widget_of(node) != 0 ? 9 : 0;
        case 15:
            return 12;
        default:
            return 0;
    }
}

// The activation has several early exits after it switches instance, so the switch back is done
// here, around all of them.
void a11y_scene_action(u64 id, A11yAction*) {
    const u64 current = tk_instance_current();
    a11y_scene_activate(id);
    if (tk_instance_current() != current) tk_instance_switch(current);
}

void a11y_scene_activate(u64 id) {
    // The id must name exactly one published element.
    const SceneEntry* entry = nullptr;
    for (u64 i = 0; i < g_p.published_count; ++i) {
        if (g_p.published[i].id != id) continue;
        if (entry != nullptr) return;
        entry = &g_p.published[i];
    }
    if (entry == nullptr || entry->widget == 0) return;
    // The node and widget lookups below read the current instance, so the switch has to come
    // first.
    if (!tk_instance_switch(entry->instance)) return;
    i64 node = entry->node;
    // A rebuild since the upload renumbers nodes: the widget is found again by its id.
    if (!node_ok(node) || widget_of(node) != entry->widget) node = tk_node_of_widget(entry->widget);
    // Checked again because the lookup by widget id finds nothing when the rebuild dropped the
    // widget.
    if (!node_ok(node)) return;
    const u64 widget = entry->widget;
    TkState& s = *tk_state();
    switch (a11y_node_role(node)) {
        case 4:
            // The toggle is flipped here because the pending activation just reports the widget.
            // The other roles below need no more than that report.
            tk_toggle_set(widget, tk_toggle_value(widget) != 0 ? 0 : 1);
            s.pending_activation = widget;
            break;
        case 3:
        case 7:
        case 8:
        case 9:
        case 11:
            s.pending_activation = widget;
            break;
        default:
            break;
    }
    tk_request_repaint();
}

// The loop stops one byte short of `room` and the rest is filled with zeros: "abcdef" into 4 bytes
// gives "abc" and a NUL. The fill also keeps old bytes out of the record hash.
void tk_cell_copy(char* dest, const char* text, u64 length, u64 room) {
    if (dest == nullptr || room == 0) return;
    u64 k = 0;
    if (text != nullptr)
        while (k < length && k + 1 < room && text[k] != 0 && text[k] != '\t' && text[k] != '\n') {
            dest[k] = text[k];
            ++k;
        }
    for (; k < room; ++k) dest[k] = 0;
}

// The closures and hooks are objects with static lifetime, so the registered pointers stay valid.
void tk_a11y_register() {
    a11y_set_callbacks(&g_scene_snapshot, &g_scene_action);
    wlib_set_a11y_hooks(&g_step_hook, &g_action_hook);
}

bool a11y_enabled() {
    return g_p.enabled;
}
u64 a11y_upload_count() {
    return g_p.uploads;
}
u64 a11y_action_count() {
    return g_p.actions;
}
u64 a11y_last_count() {
    return g_p.last_count;
}

// Clears the registered closures too, so scene nodes are missing from the records until
// a11y_set_callbacks runs again. The hooks held by wlib are not touched, and the next step polls
// for a listener at once.
void a11y_reset_state() {
    g_p = Publisher{};
}
