// The event pump, key dispatch, caret blink and the step's result latch.
#include "lib/wlib/wlib_step.h"

#include "lib/wlib/keys.h"
#include "lib/wlib/tz.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

using u64 = std::uint64_t;

// The latch has a single slot: when several widgets report within one step, the last
// wlib_result_set wins. result holds the widget plus one, so zero means none.
struct StepState {
    u64 result = 0;  // widget + 1
    u64 kind = 0, value = 0, window = 0;
    bool seen = false;
    u64 idle = 0;
    bool allow_sleep = false;
    // The hook records are kept by pointer, so they must stay alive until they are replaced or the
    // state is reset.
    const WlibA11yStep* a11y_step = nullptr;
    const WlibA11yAction* a11y_action = nullptr;
};
StepState g_st;

u64 kind_of(u64 wd) {
    return wlib_wd_get(wd, WD_KIND);
}

void handle_event(u64 window, const plat::WlibOsEvent& ev) {
    // The three payload parts change meaning with the event type: a key byte, a position with
    // button bits or wheel delta, a new size, or an action id.
    const u64 a = plat::ev_a(ev.payload), b = plat::ev_b(ev.payload), c = plat::ev_c(ev.payload);
    switch (ev.type) {
        case plat::EV_KEY:
            wlib_on_key_byte(window, a);
            break;
        case plat::EV_BUTTON_DOWN:
            wlib_on_pointer_down(window, a, b, c);
            break;
        case plat::EV_BUTTON_UP:
            wlib_on_pointer_up(window, a, b);
            break;
        case plat::EV_MOVE:
            wlib_on_pointer_move(window, a, b, c);
            break;
        case plat::EV_CLOSE:
            // Clearing the handle makes wlib_step stop reading this window, since it fetches the
            // handle again before each event.
            wlib_win_set(window, WIN_HANDLE, 0);
            if (wlib_win_get(window, WIN_TYPE) == WT_APP) wlib_main_closed();
            break;
        case plat::EV_RESIZE:
            // The new size is stored first because the layout and the repaint that follow are
            // meant for it.
            wlib_win_set(window, WIN_W, a);
            wlib_win_set(window, WIN_H, b);
            wlib_relayout();
            wlib_damage_all(window);
            wlib_resize_serial_add();
            break;
        case plat::EV_A11Y_ACTION:
            if (g_st.a11y_action != nullptr && g_st.a11y_action->fn != nullptr)
                g_st.a11y_action->fn(window, a, g_st.a11y_action);
            break;
        case plat::EV_WHEEL:
            wlib_on_wheel_y(window, a, b, c);
            break;
        case plat::EV_HWHEEL:
            wlib_on_wheel_x(window, a, b, c);
            break;
        default:
            break;
    }
}

void idle_back_off() {
    // Counted even while sleeping is not allowed, so after a long idle stretch the first idle step
    // following wlib_allow_sleep may sleep at once.
    ++g_st.idle;
    if (!g_st.allow_sleep || g_st.idle <= WLIB_IDLE_YIELD_STEPS) {
        plat::sys_sched_yield();
    } else if (g_st.idle > WLIB_IDLE_SHORT_STEPS) {
        plat::sleep_ms(WLIB_IDLE_LONG_MS);
    } else {
        plat::sleep_ms(WLIB_IDLE_SHORT_MS);
    }
}

// Keys of lists and tables.
void key_list(u64 window, u64 wd, u64 key) {
    const u64 rows = wlib_sat_sub(wlib_wd_get(wd, WD_K9), kind_of(wd) == WK_TABLE ? 1 : 0);
    // Keeps rows - 1 below from wrapping in an empty list or a table with only a header.
    if (rows == 0) return;
    const u64 row = wlib_wd_get(wd, WD_VALUE);
    u64 to = row;
    switch (key) {
        case KEY_DOWN:
            if (row < rows - 1) to = row + 1;
            break;
        case KEY_UP:
            if (row > 0) to = row - 1;
            break;
        case KEY_ENTER:
            // Enter is the only key here that latches a result; movement shows only in WD_VALUE.
            wlib_result_set(wd, WK_LIST, row, window);
            return;
        case KEY_HOME:
            to = 0;
            break;
        case KEY_END:
            to = rows - 1;
            break;
        case KEY_PAGE_UP:
            to = wlib_sat_sub(row, 10);
            break;
        case KEY_PAGE_DOWN:
            // Stops at the last row: with 25 rows, row 18 would go to 28 and is cut to 24.
            to = row + 10 > rows - 1 ? rows - 1 : row + 10;
            break;
        default:
            return;
    }
    // At either end nothing changes, so there is no repaint.
    if (to == row) return;
    wlib_wd_set(wd, WD_VALUE, to);
    wlib_row_keep_visible(wd, to);
    wlib_damage_widget(wd);
}

void key_slider(u64 window, u64 wd, u64 key) {
    // For a slider WD_K9 is the step, not a row count. Values stay within 0 to 100: 95 with a step
    // of 10 becomes 100, and 5 goes down to 0.
    const u64 v = wlib_wd_get(wd, WD_VALUE), step = wlib_wd_get(wd, WD_K9);
    u64 to = v;
    if (key == KEY_UP || key == KEY_RIGHT) {
        to = v + step > 100 ? 100 : v + step;
    } else if (key == KEY_END) {
        to = 100;
    } else if (key == KEY_DOWN || key == KEY_LEFT) {
        to = wlib_sat_sub(v, step);
    } else if (key == KEY_HOME) {
        to = 0;
    }
    // Also the exit for keys the slider does not use.
    if (to == v) return;
    wlib_wd_set(wd, WD_VALUE, to);
    wlib_damage_widget(wd);
    wlib_result_set(wd, WK_SLIDER, to, window);
}

}  // namespace

// Collects input first, then lets the theme, the animations and the caret add their damage, and
// paints last, so all of it shows in the same step.
u64 wlib_step() {
    // The window field is not cleared, so wlib_result_window means something only when the step
    // returned a widget.
    g_st.result = 0;
    g_st.kind = 0;
    g_st.value = 0;
    g_st.seen = false;
    for (u64 i = 0; i < wlib_win_count(); ++i) {
        if (wlib_win_handle(i) == 0) continue;
        // The limit applies per window, so a steady stream of events cannot keep the step from
        // painting or starve the other windows.
        for (u64 n = 0; n < WLIB_EVENTS_PER_STEP; ++n) {
            // Read again for each event because the previous one may have closed the window.
            const u64 h = wlib_win_handle(i);
            if (h == 0) break;
            plat::WlibOsEvent ev{};
            if (plat::win_next_event(h, &ev) != 1) break;
            g_st.seen = true;
            handle_event(i, ev);
        }
        // Asked only after the batch, so bytes that followed an escape byte in it have already
        // been decoded.
        wlib_flush_escape(i);
    }
    wlib_theme_poll();
    const u64 running = wlib_anim_step();
    wlib_caret_blink();
    const u64 painted = wlib_paint_all_timed();
    // The accessibility hook runs on idle steps too; its flag tells whether events were read or
    // something was painted.
    if (g_st.a11y_step != nullptr && g_st.a11y_step->fn != nullptr)
        g_st.a11y_step->fn(g_st.seen || painted > 0, g_st.a11y_step);
    // A running animation counts as activity even if nothing was painted, so its next step is not
    // delayed by the back-off.
    if (g_st.seen || painted > 0 || running > 0) {
        g_st.idle = 0;
    } else {
        idle_back_off();
    }
    return wlib_result_widget();
}

void wlib_result_set(u64 widget, u64 kind, u64 value, u64 window) {
    // An index of MAXWD or above latches no widget, though kind and value are still stored.
    g_st.result = widget < MAXWD ? widget + 1 : 0;
    g_st.kind = kind;
    g_st.value = value;
    g_st.window = window;
}
u64 wlib_result_widget() {
    return g_st.result == 0 ? MAXWD : g_st.result - 1;
}
u64 wlib_result_kind() {
    return g_st.kind;
}
u64 wlib_result_value() {
    return g_st.value;
}
u64 wlib_result_window() {
    return g_st.window;
}

void wlib_allow_sleep() {
    g_st.allow_sleep = true;
}
u64 wlib_idle_count() {
    return g_st.idle;
}

u64 wlib_ticks() {
    const plat::kres r = plat::k_ticks();
    // An error reads as 0, so callers that subtract tick values must first check that time did not
    // go backwards, as press_list does.
    return plat::is_err(r) ? 0 : static_cast<u64>(r);
}

void wlib_on_key_byte(u64 window, u64 byte) {
    const u64 key = keys_decode(byte);
    // 0 from the decoder means that this byte completed no key.
    if (key != 0) wlib_on_key(window, key);
}

void wlib_flush_escape(u64 window) {
    if (keys_take_escape()) wlib_on_key(window, KEY_ESCAPE);
}

bool wlib_shift_held() {
    return keys_shift_held();
}
bool wlib_ctrl_held() {
    return keys_ctrl_held();
}

void wlib_on_key(u64 window, u64 key) {
    // Any key makes the caret visible and starts its interval anew, so it does not vanish during
    // typing.
    wlib_caret_restart();
    const u64 wd = wlib_focused();
    const bool tab = key == KEY_TAB || key == KEY_BACKTAB;
    // Tab reaches a focused canvas only if wlib_canvas_tab() allows it; otherwise it moves the
    // focus. This comes before the focus test below, so Tab also works in a window that has no
    // focused widget.
    if (tab && wlib_canvas_tab() && wd < MAXWD && kind_of(wd) == WK_CANVAS &&
        wlib_wd_get(wd, WD_WINDOW) == window) {
        wlib_canvas_event_push(wd, WCE_KEY, key, 0);
        return;
    }
    if (tab) {
        wlib_focus_next(window, key == KEY_BACKTAB);
        return;
    }
    // Keys for a window other than the focused widget's are dropped.
    if (wd >= MAXWD || wlib_wd_get(wd, WD_WINDOW) != window) return;
    const bool press = key == KEY_ENTER || key == KEY_SPACE;
    switch (kind_of(wd)) {
        case WK_CANVAS:
            wlib_canvas_event_push(wd, WCE_KEY, key, 0);
            break;
        case WK_BUTTON:
            if (press) wlib_result_set(wd, WK_BUTTON, 0, window);
            break;
        case WK_CHECKBOX:
            if (press) {
                const u64 v = wlib_wd_get(wd, WD_VALUE) != 0 ? 0 : 1;
                wlib_wd_set(wd, WD_VALUE, v);
                wlib_damage_widget(wd);
                wlib_result_set(wd, WK_CHECKBOX, v, window);
            }
            break;
        case WK_TEXT_FIELD:
            if (key == KEY_ENTER) {
                wlib_result_set(wd, WK_TEXT_FIELD, 0, window);
            } else {
                wlib_kind_call(WLIB_OP_KEY, wd, key);
            }
            break;
        case WK_LIST:
        case WK_TABLE:
            key_list(window, wd, key);
            break;
        case WK_TABS: {
            const u64 t = wlib_wd_get(wd, WD_VALUE);
            const char* text = reinterpret_cast<const char*>(wlib_wd_get(wd, WD_TEXT));
            u64 to = t;
            // A null item after the current one marks the last tab, so Right stops there without
            // wrapping round.
            if (key == KEY_RIGHT && wlib_item_at(text, t + 1) != nullptr) to = t + 1;
            if (key == KEY_LEFT && t > 0) to = t - 1;
            if (to != t) {
                wlib_wd_set(wd, WD_VALUE, to);
                wlib_damage_widget(wd);
                wlib_result_set(wd, WK_TABS, to, window);
            }
            break;
        }
        case WK_DROPDOWN:
            if (press) wlib_result_set(wd, WK_DROPDOWN, 4096, window);
            break;
        case WK_TILE:
            if (press) wlib_result_set(wd, WK_TILE, 0, window);
            break;
        case WK_SLIDER:
            key_slider(window, wd, key);
            break;
        case WK_CODE_EDITOR:
            wlib_kind_call(WLIB_OP_KEY, wd, key);
            break;
        default:
            break;
    }
}

void wlib_caret_restart() {
    const u64 wd = wlib_focused();
    // Damaged only if the caret was hidden; a visible one needs no repaint.
    if (!wlib_caret_visible() && wd < MAXWD) wlib_damage_widget(wd);
    wlib_caret_visible_set(true);
    wlib_caret_toggle_ms_set(wlib_clock_ms());
}

void wlib_caret_blink() {
    if (!wlib_blink_enabled()) return;
    const u64 wd = wlib_focused();
    if (wd >= MAXWD) return;
    const u64 k = kind_of(wd);
    if (k != WK_TEXT_FIELD && k != WK_CODE_EDITOR) return;
    const u64 now = wlib_clock_ms();
    const u64 last = wlib_caret_toggle_ms();
    // The first test keeps the unsigned difference from wrapping if the clock reads earlier than
    // the last toggle.
    if (now < last || now - last < WLIB_BLINK_MS) return;
    // Stored before the query below, so the window is asked at most once per blink interval.
    wlib_caret_toggle_ms_set(now);
    const u64 win = wlib_wd_get(wd, WD_WINDOW);
    const u64 h = wlib_win_handle(win);
    // While the window answers 1, the caret is held visible instead of being toggled.
    if (h != 0 && wlib_os_win_query(h, plat::Q_CARET_VISIBLE) == 1) {
        if (!wlib_caret_visible()) {
            wlib_caret_visible_set(true);
            wlib_damage_widget(wd);
        }
        return;
    }
    wlib_caret_visible_set(!wlib_caret_visible());
    wlib_caret_toggles_add();
    wlib_damage_widget(wd);
    if (wlib_trace_on()) {
        wlib_log_add("wlib: caret vis=");
        wlib_log_add_dec(wlib_caret_visible() ? 1 : 0);
        wlib_log_add(" n=");
        wlib_log_add_dec(wlib_caret_toggles());
        wlib_log_add_pid();
        wlib_log_flush();
    }
}

void wlib_set_a11y_hooks(const WlibA11yStep* step, const WlibA11yAction* action) {
    g_st.a11y_step = step;
    g_st.a11y_action = action;
}

void wlib_step_reset_state() {
    // This also removes the accessibility hooks and withdraws the permission to sleep.
    g_st = StepState{};
    keys_reset_state();
}
