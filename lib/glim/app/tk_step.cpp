// Frame step: resize, first frame, event routing, activations, caret blink, rebuild and
// paint; the wheel, navigation codes and point queries.
#include "lib/glim/app/tk_step.h"

#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_dialog.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_menu.h"
#include "lib/glim/app/tk_paint.h"
#include "lib/glim/app/tk_peers.h"
#include "lib/glim/app/tk_report.h"
#include "lib/glim/app/tk_table.h"
#include "lib/wlib/clipboard.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_win.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// The caret flips once at least this long has passed since the last flip, so a full on and off
// cycle takes a second or more.
constexpr u64 BLINK_MS = 500;
// Bound on the distance taken from one event; it also limits the press loop in tk_wheel to 16
// rounds.
constexpr i64 WHEEL_MAX = 16;
// Table rows per unit of wheel distance: 2 units scroll 6 rows, the largest event 16 * 3 = 48.
constexpr u64 WHEEL_ROWS = 3;

TkState& st() {
    return *tk_state();
}

// The sign is tested first because the cast would turn a negative "none" into a huge index.
bool node_ok(i64 n) {
    return n >= 0 && scene_valid(&st().scene, static_cast<u64>(n));
}

// Half-open on both axes: a node at x 10 with width 20 takes 10 to 29 and leaves 30 to its
// neighbour. A node that is no longer valid contains nothing.
bool inside(i64 n, i64 x, i64 y) {
    if (!node_ok(n)) return false;
    const Scene* sc = &st().scene;
    const u64 id = static_cast<u64>(n);
    const double px = static_cast<double>(x), py = static_cast<double>(y);
    const double nx = scene_x(sc, id), ny = scene_y(sc, id);
    return px >= nx && px < nx + scene_w(sc, id) && py >= ny && py < ny + scene_h(sc, id);
}

void down_log() {
    char line[TK_LINE_CAP];
    u64 p = tk_line_append(line, 0, "glim: down n=");
    p = tk_line_append_dec(line, p, st().paint_count);
    tk_line_write(line, p);
}

i64 route_move(const TkEvent& ev) {
    TkState& s = st();
    // Runs before pointer_x and pointer_y are overwritten, so during this call the state still
    // holds the previous position.
    tk_image_view_drag(ev.x, ev.y);
    input_ctl_move(&s.input, static_cast<double>(ev.x), static_cast<double>(ev.y));
    s.pointer_x = ev.x;
    s.pointer_y = ev.y;
    // The drag needs the view that route_down recorded and the left button held in this very
    // event.
    if (s.views.editor_drag >= 0 && (ev.mods & TK_MOD_LEFT) != 0) {
        tk_editor_view_drag(s.views.editor_drag, ev.x, ev.y);
        tk_request_repaint();
    }
    // The result is kept until the end so that hover and cursor shape are still updated for this
    // position.
    const i64 r = tk_table_drag(ev.x, ev.y, ev.mods);
    if (s.tables.select_table >= 0 || clipboard_drag_active()) {
        tk_table_hover_drag(ev.x, ev.y);
    } else {
        tk_table_hover(ev.x, ev.y);
        tk_tooltip_hover(ev.x, ev.y);
    }
    tk_set_cursor_shape(ev.x, ev.y);
    return r;
}

// A press is offered to the controller, the fields, the text area, the image view, the editor view
// and the table in turn; taking it in one place does not stop the others. A table's non-zero
// result replaces the image view's.
i64 route_down(const TkEvent& ev) {
    TkState& s = st();
    // A right press without the left button only stores its position and leaves: controller,
    // fields and tables never see it, so it changes no focus or selection by itself.
    if ((ev.mods & TK_MOD_RIGHT) != 0 && (ev.mods & TK_MOD_LEFT) == 0) {
        s.context_x = ev.x;
        s.context_y = ev.y;
        return TK_RESULT_CONTEXT;
    }
    tk_tooltip_hide();
    if (clipboard_drag_active()) clipboard_drag_query();
    s.pointer_x = ev.x;
    s.pointer_y = ev.y;
    const double x = static_cast<double>(ev.x), y = static_cast<double>(ev.y);
    // The controller is moved to the press position first, as no move event need have arrived for
    // this point.
    input_ctl_move(&s.input, x, y);
    input_ctl_down(&s.input, 1, x, y);
    tk_field_pointer(ev.x, ev.y);
    tk_area_pointer(ev.x, ev.y);
    i64 r = tk_image_view_down(ev.x, ev.y);
    const i64 view = tk_editor_view_at(ev.x, ev.y);
    if (view >= 0) {
        // Only a press that the view answers with true starts a drag; route_move feeds it until
        // route_up clears the index.
        if (tk_editor_view_down(view, ev.x, ev.y, ev.mods)) s.views.editor_drag = view;
        tk_caret_restart();
    }
    const i64 t = tk_table_at(ev.x, ev.y);
    if (t >= 0) {
        const i64 tr = tk_table_pointer_down(t, ev.x, ev.y, ev.mods);
        if (tr != 0) r = tr;
    }
    return r;
}

// Ends the table drag, then records the target. Outside the tables drop_table stays TK_NONE and
// drop_id 0; on a header or below the last row the table is set but row and column are not. The
// drop code is returned in each case, so the caller has to look at these fields.
i64 route_drop(const TkEvent& ev) {
    TkTables& tb = st().tables;
    tb.drag_table = tb.drag_row = tb.drag_column = TK_NONE;
    tb.drop_table = tb.drop_row = tb.drop_column = TK_NONE;
    tb.drop_id = 0;
    tk_table_clear_drag_target();
    const i64 t = tk_table_at(ev.x, ev.y);
    if (t >= 0) {
        tb.drop_table = t;
        tb.drop_id = tb.table[t].id;
        i64 row = TK_NONE, column = TK_NONE;
        if (tk_table_cell_at(t, ev.x, ev.y, &row, &column)) {
            tb.drop_row = row;
            tb.drop_column = column;
        }
    }
    tb.drop_x = ev.x;
    tb.drop_y = ev.y;
    tk_request_repaint();
    return TK_RESULT_DROP;
}

// Clears the drag state of tables and views without looking at the position, so a release outside
// the widget where the drag began still ends it.
i64 route_up(const TkEvent& ev) {
    TkState& s = st();
    TkTables& tb = s.tables;
    tb.press_table = tb.press_row = TK_NONE;
    tb.drag_table = tb.drag_row = tb.drag_column = TK_NONE;
    tb.select_table = tb.select_row = TK_NONE;
    s.views.image_drag = TK_NONE;
    tk_table_end_drag();
    s.views.editor_drag = TK_NONE;
    if (tk_table_clear_drag_target()) tk_request_repaint();
    input_ctl_up(&s.input, 1, static_cast<double>(ev.x), static_cast<double>(ev.y));
    return 0;
}

i64 route_key(const TkEvent& ev) {
    TkState& s = st();
    // The count before the increment gives the index: key number n lands in (n - 1) %
    // TK_KEY_RECENT, the slot that tk_key_code reads.
    s.keys.recent[s.keys.count % TK_KEY_RECENT] = ev.key;
    ++s.keys.count;
    s.keys.last = ev.key;
    const u64 fu = input_ctl_focused(&s.input);
    const i64 f = fu == SCENE_NONE ? TK_NONE : static_cast<i64>(fu);
    const i64 slot = tk_field_of_node(f);
    const i64 table = tk_table_of_node(f);
    const i64 view = tk_editor_view_of_node(f);
    const u64 key = ev.key;
    // Handled ahead of the focused widget so that focus can move backwards out of it. The code is
    // the same as Tab's, with the last argument 1 instead of 0.
    if (key == TK_KEY_BACKTAB) {
        input_ctl_nav(&s.input, 1, 1);
        tk_caret_restart();
        return 0;
    }
    // Tab skips the widgets, otherwise an editor or text field would hold the focus for good.
    // Other keys stop at the focused widget and do not reach the controller.
    if (key != TK_KEY_TAB) {
        if (view >= 0) {
            tk_editor_view_key(view, key);
            tk_caret_restart();
            return 0;
        }
        if (table >= 0) return tk_table_key(table, key);
        if (f >= 0 && f == s.area.node) {
            tk_area_key(key, static_cast<u64>(scene_h(&s.scene, fu)));
            return 0;
        }
        if (slot >= 0) return static_cast<i64>(tk_field_key(slot, key));
    }
    // Navigation codes take precedence; of the rest only printable ASCII is passed on as a
    // character. Other keys are just counted.
    const u64 n = tk_nav_code(key);
    if (n != 0)
        input_ctl_nav(&s.input, static_cast<std::int32_t>(n), 0);
    else if (key >= 32 && key <= 126)
        input_ctl_char(&s.input, static_cast<std::uint32_t>(key), 0);
    return 0;
}

i64 route(const TkEvent& ev) {
    if (ev.kind == TK_EV_DOWN && wlib_flag_paintlog()) down_log();
    // An open dialog takes the event before an open menu, and either one keeps it from the scene.
    // Both are tested anew for each event.
    if (tk_dialog_is_open()) return tk_dialog_event(&ev);
    if (tk_menu_is_open()) return tk_menu_event(&ev);
    switch (ev.kind) {
        case TK_EV_WHEEL_Y:
        case TK_EV_WHEEL_X:
            tk_wheel(&ev);
            return 0;
        case TK_EV_MOVE:
            return route_move(ev);
        case TK_EV_DOWN:
            return route_down(ev);
        case TK_EV_DROP:
            return route_drop(ev);
        case TK_EV_UP:
            return route_up(ev);
        case TK_EV_KEY:
            return route_key(ev);
        default:
            return 0;
    }
}

// The widget id of the node the controller last activated, 0 none. Text fields and the
// text area report through their own keys, tables only by their own activation rule
// (a click released over a table, wherever it was pressed, is not an activation).
i64 activation() {
    TkState& s = st();
    const u64 a = input_ctl_take_activated(&s.input);
    if (a == SCENE_NONE || !scene_valid(&s.scene, a)) return 0;
    const std::int32_t id = scene_id(&s.scene, a);
    const i64 n = static_cast<i64>(a);
    if (id == 0 || tk_field_of_node(n) >= 0 || n == s.area.node || tk_table_node_built(n)) return 0;
    // The detour through the unsigned type keeps an id with its top bit set positive; sign
    // extension would put it among the negative result codes.
    return static_cast<std::uint32_t>(id);
}

// Decides whether the caret blinks. An open input dialog counts even if no scene node has the
// focus.
bool text_widget_focused() {
    TkState& s = st();
    const u64 fu = input_ctl_focused(&s.input);
    if (fu != SCENE_NONE) {
        const i64 f = static_cast<i64>(fu);
        if (tk_field_of_node(f) >= 0 || f == s.area.node || tk_editor_view_of_node(f) >= 0)
            return true;
    }
    return s.dialog.open != 0 && s.dialog.kind == TK_DIALOG_INPUT;
}

// Results that stop the event loop whatever kind of event gave them, and beside which a changed
// toggle is put off to the next step.
bool held(i64 r) {
    return r == TK_RESULT_MENU || r == TK_RESULT_DIALOG;
}

}  // namespace

i64 tk_step() {
    TkState& s = st();
    TkEvent ev{};
    if (s.paint_count > 0) {
        const u64 serial = wlib_resize_serial();
        // A surface whose rebind was refused is tried again at every step.
        if (serial != s.keys.resize_serial || !glimapp_bound()) {
            // Stored before the attempt, so after a refusal it is glimapp_bound(), not the serial,
            // that brings the next step back here.
            s.keys.resize_serial = serial;
            if (glimapp_check_resize()) {
                s.rebuild = 1;
                tk_request_repaint();
            }
        }
    }
    // The first frame is built and painted before events are read, so that their hit tests find a
    // scene.
    if (s.paint_count == 0) {
        tk_rebuild();
        tk_paint();
    }
    tk_tooltip_tick();
    i64 result = 0;
    s.keys.before_result = s.keys.count;
    if (s.deferred_result != 0) {
        // Held back by the last step: returned now, this step's events wait.
        result = s.deferred_result;
        s.deferred_result = 0;
    } else {
        s.input.frame_stamp = glimapp_now_ms();
        while (glimapp_next_event(&ev)) {
            const u64 keys_before = s.keys.count;
            i64 r = route(ev);
            const i64 a = activation();
            // An activation outranks what the route returned for the same event.
            if (a != 0) r = a;
            if (r != 0) {
                result = r;
                // Taken before routing, so the key that gives a result is not counted as before
                // it: if the sixth key does, this is 5.
                s.keys.before_result = keys_before;
            }
            // The result may stem from an earlier event: after a click with a result, the next key
            // is still routed and then ends the loop.
            if (result != 0 && ev.kind == TK_EV_KEY) break;
            if (held(r)) break;
        }
    }
    if (text_widget_focused() && wlib_blink_enabled()) {
        const u64 now = glimapp_now_ms();
        if (now - s.keys.blink_ms >= BLINK_MS) {
            // Restarts from now, so a step that comes 1700 ms late flips the caret once, not three
            // times.
            s.keys.blink_ms = now;
            s.fields.caret_visible = s.fields.caret_visible != 0 ? 0 : 1;
            // A text field's caret lies inside the field; the others repaint everything.
            const u64 fu = input_ctl_focused(&s.input);
            const i64 f = fu == SCENE_NONE ? TK_NONE : static_cast<i64>(fu);
            if (s.dialog.open == 0 && tk_field_of_node(f) >= 0)
                tk_request_repaint_node(f);
            else
                tk_request_repaint();
        }
    }
    const u64 toggled = tk_toggles_changed();
    const u64 pending = s.pending_activation;
    s.pending_activation = 0;
    if (result == 0) {
        // Events come first, then a changed toggle, then a pending activation. The last two arise
        // after all keys of the pass, hence the full count below.
        result = static_cast<i64>(toggled != 0 ? toggled : pending);
        if (result != 0) s.keys.before_result = s.keys.count;
    } else if (toggled != 0 && held(result)) {
        s.deferred_result = static_cast<i64>(toggled);
    }
    // Must precede the paint, which would otherwise show the old nodes.
    if (s.rebuild != 0) tk_rebuild();
    if (input_ctl_needs_repaint(&s.input) != 0) {
        tk_paint();
        // The rebuild may have changed what lies under a resting pointer, so hover is worked out
        // again once the new frame is painted.
        input_ctl_rehover(&s.input);
        tk_restore_press();
    }
    return result;
}

i64 tk_context_x() {
    return st().context_x;
}
i64 tk_context_y() {
    return st().context_y;
}
u64 tk_key_count() {
    return st().keys.count;
}
u64 tk_last_key() {
    return st().keys.last;
}
u64 tk_key_code(u64 n) {
    const TkKeys& k = st().keys;
    // The number is compared with the count first, so the subtraction cannot wrap.
    if (n == 0 || n > k.count || k.count - n >= TK_KEY_RECENT) return 0;
    return k.recent[(n - 1) % TK_KEY_RECENT];
}
u64 tk_keys_before_result() {
    return st().keys.before_result;
}

void tk_pointer_leave() {
    TkState& s = st();
    tk_tooltip_hide();
    // Table hover is kept apart from the controller's, so both are reset before the repaint.
    s.tables.hover_table = s.tables.hover_row = TK_NONE;
    input_ctl_leave(&s.input);
    tk_request_repaint();
}

// Gives 0 for empty space and for a node without an id alike; the node's parents are not tried
// here.
u64 tk_widget_at(i64 x, i64 y) {
    const Scene* sc = &st().scene;
    const u64 n = scene_hit(sc, static_cast<double>(x), static_cast<double>(y));
    if (n == SCENE_NONE || !scene_valid(sc, n)) return 0;
    const std::int32_t id = scene_id(sc, n);
    return id != 0 ? static_cast<std::uint32_t>(id) : 0;
}

u64 tk_nav_code(u64 key) {
    switch (key) {
        case TK_KEY_TAB:
            return 1;
        case TK_KEY_ENTER:
            return 2;
        case TK_KEY_UP:
            return 3;
        case TK_KEY_DOWN:
            return 4;
        case TK_KEY_LEFT:
            return 5;
        case TK_KEY_RIGHT:
            return 6;
        default:
            return 0;
    }
}

void tk_wheel(const TkEvent* ev) {
    // For wheel events this field carries the signed distance, not modifier bits; positive moves
    // towards the first row.
    i64 d = ev->mods;
    if (d == 0) return;
    if (d > WHEEL_MAX) d = WHEEL_MAX;
    if (d < -WHEEL_MAX) d = -WHEEL_MAX;
    TkState& s = st();
    if (ev->kind == TK_EV_WHEEL_Y) {
        const i64 t = tk_table_at(ev->x, ev->y);
        if (t >= 0) {
            TkTable& tb = s.tables.table[t];
            const u64 visible = tk_table_visible_rows(t);
            // A table whose rows all fit lets the wheel go on to the controller. One that can
            // scroll keeps it, even when already at its end. The test also keeps rows - visible
            // from wrapping.
            if (tb.rows > visible) {
                const u64 step = WHEEL_ROWS * static_cast<u64>(d > 0 ? d : -d);
                // Compared before subtracting, as the row is unsigned: up 6 from row 4 gives 0.
                // Down 6 from 88, with 100 rows and 10 visible, stops at 90.
                if (d > 0)
                    tb.first_row = tb.first_row > step ? tb.first_row - step : 0;
                else
                    tb.first_row = tb.first_row + step < tb.rows - visible ? tb.first_row + step
                                                                           : tb.rows - visible;
                tk_request_repaint();
                return;
            }
        }
    }
    // The controller receives the wheel as button presses, one per unit: a vertical distance of -3
    // becomes three presses of button 5.
    std::int32_t button;
    if (ev->kind == TK_EV_WHEEL_Y)
        button = d > 0 ? 4 : 5;
    else
        button = d > 0 ? 7 : 6;
    const i64 n = d > 0 ? d : -d;
    for (i64 i = 0; i < n; ++i)
        input_ctl_down(&s.input, button, static_cast<double>(ev->x), static_cast<double>(ev->y));
}

i64 tk_table_at(i64 x, i64 y) {
    const TkTables& tb = st().tables;
    for (u64 t = 0; t < tb.count && t < TK_TABLES; ++t)
        if (inside(tb.table[t].node, x, y)) return static_cast<i64>(t);
    return TK_NONE;
}

i64 tk_table_of_node(i64 node) {
    // A slot without a node holds TK_NONE, so searching for a negative node could match it.
    if (node < 0) return TK_NONE;
    const TkTables& tb = st().tables;
    for (u64 t = 0; t < tb.count && t < TK_TABLES; ++t)
        if (tb.table[t].node == node) return static_cast<i64>(t);
    return TK_NONE;
}
