// Pointer routing, the canvas event ring and the row drag of multi-selection lists.
#include "lib/wlib/wlib_pointer.h"

#include "lib/wlib/clipboard.h"
#include "lib/wlib/cursor.h"
#include "lib/wlib/display.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/window.h"

namespace {

using u64 = std::uint64_t;

// Compared with differences of wlib_ticks, whose ticks are 10 ms, so the limit is one second. The
// test is strict: a gap of 99 ticks is a double press, 100 is not.
constexpr u64 DOUBLE_CLICK_TICKS = 100;
// Pixels at the right edge of a list or table where a press scrolls instead of choosing a row.
constexpr u64 SCROLL_STRIP = 16;
constexpr u64 BAR_SEGMENTS = 7;

// One instance serves all windows. The fields captured and outline hold a widget index plus one,
// so a zero-initialised state means none, and resetting is a plain assignment.
struct PointerState {
    // read is the oldest entry and write the next free slot. Equal indices mean empty, which is
    // why one slot has to stay unused: a completely filled ring would look empty.
    WlibCanvasEvent ring[WLIB_EVENT_RING] = {};
    u64 write = 0, read = 0;
    u64 captured = 0;  // widget + 1
    // The last row press recorded by press_list. A double press needs the same widget and the same
    // row.
    u64 click_ticks = 0, click_widget = MAXWD, click_row = MAXWD;
    bool have_click = false;
    // The feature switch only; whether a drag is under way is kept in dragging, from the first
    // move of the drag to the release.
    bool row_drag = false;
    bool dragging = false;
    u64 outline = 0;  // widget + 1
    // Client coordinates of the last delivered drop. A release that delivers no drop leaves them
    // as they were.
    u64 drop_x = 0, drop_y = 0;
};
PointerState g_p;

u64 kind_of(u64 wd) {
    return wlib_wd_get(wd, WD_KIND);
}
u64 flags_of(u64 wd) {
    return wlib_wd_get(wd, WD_FLAGS);
}
void flags_put(u64 wd, u64 f) {
    wlib_wd_set(wd, WD_FLAGS, f);
}
bool has_hook(u64 wd) {
    return wlib_kind_hook(kind_of(wd)) != nullptr;
}
u64 captured() {
    return g_p.captured == 0 ? MAXWD : g_p.captured - 1;
}
void capture(u64 wd) {
    g_p.captured = wd + 1;
}

// Position relative to the widget, packed (x << 16 | y), each part not below 0.
u64 local_pos(u64 wd, u64 x, u64 y) {
    // A captured canvas gets its release even when the pointer is left of or above it. With the
    // widget at 100 and the pointer at 80 the part becomes 0 instead of wrapping to a huge number.
    const u64 lx = wlib_sat_sub(x, wlib_wd_get(wd, WD_X));
    const u64 ly = wlib_sat_sub(y, wlib_wd_get(wd, WD_Y));
    return wlib_pack16(lx, ly);
}

bool inside(u64 wd, u64 x, u64 y) {
    const u64 wx = wlib_wd_get(wd, WD_X), wy = wlib_wd_get(wd, WD_Y);
    // The lower bound is tested before each subtraction, so the unsigned difference cannot wrap.
    // The right and bottom edges are outside: X 10 with width 5 accepts 10 to 14.
    return x >= wx && x - wx < wlib_wd_get(wd, WD_W) && y >= wy && y - wy < wlib_wd_get(wd, WD_H);
}

// Next code-point boundary after offset i (the length at the end).
u64 next_boundary(const char* t, u64 len, u64 i) {
    if (i >= len) return len;
    // One byte is passed unconditionally, so a caller's loop advances even on malformed text; then
    // continuation bytes (10xxxxxx) are skipped. A two-byte character at offset 0 gives 2.
    ++i;
    while (i < len && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// The first offset i whose following character's caret x lies right of x.
u64 caret_from_x(u64 wd, u64 x) {
    const char* t = reinterpret_cast<const char*>(wlib_wd_get(wd, WD_TEXT));
    const u64 len = wlib_strlen0(t);
    u64 i = 0;
    // A press anywhere on a character puts the caret before it. If the carets after the first
    // three characters are at 10, 18 and 26, x = 20 passes the first two and returns the offset of
    // the third.
    while (i < len) {
        const u64 n = next_boundary(t, len, i);
        if (x < wlib_kind_call(WLIB_OP_CARET_X, wd, n)) return i;
        i = n;
    }
    return len;
}

u64 body_rows(u64 wd) {
    // In a table WD_K9 counts the header row too, so one is taken off; a count of 0 stays 0.
    return wlib_sat_sub(wlib_wd_get(wd, WD_K9), kind_of(wd) == WK_TABLE ? 1 : 0);
}

u64 visible_rows(u64 wd) {
    const u64 rh = wlib_list_row_h(wd);
    // Guards the division below.
    if (rh == 0) return 0;
    // Only whole rows count. A list 204 high with rows of 20 shows (204 - 4) / 20 = 10; a table
    // also gives up the header's height plus 4.
    u64 room = wlib_sat_sub(wlib_wd_get(wd, WD_H), 4);
    if (kind_of(wd) == WK_TABLE) room = wlib_sat_sub(room, wlib_row_h() + 4);
    return room / rh;
}

// Tries the scroll strip, then the table header, then the rows. The first two return early, so
// they neither change the selection nor touch the record used for double presses.
void press_list(u64 window, u64 wd, u64 x, u64 y, u64 bits) {
    const u64 wx = wlib_wd_get(wd, WD_X), wy = wlib_wd_get(wd, WD_Y);
    const u64 ww = wlib_wd_get(wd, WD_W), wh = wlib_wd_get(wd, WD_H);
    if (x + SCROLL_STRIP >= wx + ww) {
        const u64 rows = body_rows(wd), vis = visible_rows(wd);
        // rows > vis also keeps rows - vis from wrapping, and the height test guards the division.
        if (rows > vis && wh != 0) {
            // Maps the height of the press to a first row. With 100 rows, 10 visible and a height
            // of 200, a press 50 below the top gives 25; one at 190 gives 95, cut to 90 so the
            // last page stays full.
            u64 first = rows * wlib_sat_sub(y, wy) / wh;
            if (first > rows - vis) first = rows - vis;
            wlib_wd_set(wd, WD_K10, first);
            wlib_damage_widget(wd);
        }
        return;
    }
    if (kind_of(wd) == WK_TABLE && y < wy + wlib_row_h() + 5) {
        // A header press latches WK_TABLE, while row presses latch WK_LIST even for a table, so
        // the result kind tells the two apart.
        wlib_result_set(wd, WK_TABLE, wlib_kind_call(WLIB_OP_ITEM_AT, wd, x, y), window);
        return;
    }
    const u64 row = wlib_row_at(wd, y);
    if (row == MAXWD) return;
    // A secondary press leaves a multiple selection untouched and only moves the current row.
    const bool multi = wlib_wd_get(wd, WD_MULTI) != 0 && (bits & plat::PTR_SECONDARY) == 0;
    // Toggle is tested first, so it wins when both modifier bits are set.
    if (multi && (bits & plat::PTR_TOGGLE) != 0) {
        wlib_kind_call(WLIB_OP_SELECT, wd, row, WLIB_SELECT_TOGGLE);
    } else if (multi && (bits & plat::PTR_EXTEND) != 0) {
        wlib_kind_call(WLIB_OP_SELECT, wd, row, WLIB_SELECT_EXTEND);
    } else if (multi) {
        wlib_kind_call(WLIB_OP_SELECT, wd, row, WLIB_SELECT_ANCHOR);
        // Only the plain press captures, so a toggling or extending press cannot turn into a drag
        // in wlib_on_pointer_move.
        capture(wd);
    }
    wlib_wd_set(wd, WD_VALUE, row);
    wlib_damage_widget(wd);
    const u64 now = wlib_ticks();
    // wlib_ticks returns 0 on an error, so now may be below the stored value; the comparison keeps
    // the unsigned difference from wrapping.
    const bool again = g_p.have_click && g_p.click_widget == wd && g_p.click_row == row &&
                       now >= g_p.click_ticks && now - g_p.click_ticks < DOUBLE_CLICK_TICKS;
    // Activation is tested before the secondary button, so a secondary press that completes a
    // double press latches WK_LIST. A single plain press latches nothing and shows only in
    // WD_VALUE.
    if (again || (flags_of(wd) & WF_SINGLE_CLICK) != 0) {
        wlib_result_set(wd, WK_LIST, row, window);
    } else if ((bits & plat::PTR_SECONDARY) != 0) {
        wlib_result_set(wd, WLIB_RESULT_SECONDARY, row, window);
    }
    // Recorded after an activation as well, so a third quick press on the row activates again.
    g_p.have_click = true;
    g_p.click_ticks = now;
    g_p.click_widget = wd;
    g_p.click_row = row;
}

void press_bar(u64 window, u64 wd, u64 x) {
    const char* text = reinterpret_cast<const char*>(wlib_wd_get(wd, WD_TEXT));
    const u64 size = display_font_px();
    // Segments start 4 pixels in and are each 16 wider than their text. With the bar at 0 and
    // texts of 30 and 40, they cover 4 to 49 and 50 to 105. Painting has to use the same numbers
    // for presses to match.
    u64 sx = wlib_wd_get(wd, WD_X) + 4;
    for (u64 i = 0; i < BAR_SEGMENTS; ++i) {
        const char* item = wlib_item_at(text, i);
        if (item == nullptr) return;
        const u64 sw = wlib_text_width(0, size, item, wlib_item_len(item)) + 16;
        if (x >= sx && x < sx + sw) {
            // The stored value counts from 1, while the result counts from 4096: the third segment
            // stores 3 and latches 4098.
            wlib_wd_set(wd, WD_VALUE, i + 1);
            wlib_damage_widget(wd);
            wlib_result_set(wd, WK_BAR, i + 4096, window);
            return;
        }
        sx += sw;
    }
}

// MAXWD removes the outline. Both the old and the new widget are damaged, since one loses the
// outline and the other gains it; an unchanged target returns early, so moving within one widget
// causes no repaint.
void set_outline(u64 wd) {
    const u64 old = g_p.outline == 0 ? MAXWD : g_p.outline - 1;
    if (old == wd) return;
    if (old < MAXWD) wlib_damage_widget(old);
    g_p.outline = wd < MAXWD ? wd + 1 : 0;
    if (wd < MAXWD) wlib_damage_widget(wd);
}

void row_drag_move(u64 window, u64 cap, u64 x, u64 y) {
    // The pointer is in client coordinates, so the window's client origin is added for the
    // tooltip.
    const u64 sx = wlib_win_client_x(window) + x, sy = wlib_win_client_y(window) + y;
    if (!g_p.dragging) {
        // Only the first move of a drag latches WLIB_RESULT_DRAG, with the anchor row as value.
        // The application has to react to it: wlib_on_pointer_up delivers a drop only if
        // clipboard_drag_active() holds by then.
        g_p.dragging = true;
        const u64 anchor = wlib_wd_get(cap, WD_ANCHOR);
        wlib_tooltip_show(wlib_row_label(cap, anchor), sx, sy);
        wlib_result_set(cap, WLIB_RESULT_DRAG, anchor, window);
    } else {
        wlib_tooltip_follow(sx, sy);
    }
    const u64 under = wlib_hit_test(window, x, y);
    const u64 k = under < MAXWD ? kind_of(under) : 0;
    set_outline((k == WK_LIST || k == WK_TABLE || k == WK_TILE) ? under : MAXWD);
}

}  // namespace

void wlib_canvas_event_push(u64 widget, u64 type, u64 value, u64 modifiers) {
    PointerState& p = g_p;
    // Only the newest entry is a candidate for merging, so the order relative to other events is
    // kept: down, move, move, up becomes down, move, up.
    if (type == WCE_MOVE && p.write != p.read) {
        // Adding the ring size before subtracting 1 keeps the unsigned index from wrapping when
        // write is 0.
        WlibCanvasEvent& last = p.ring[(p.write + WLIB_EVENT_RING - 1) % WLIB_EVENT_RING];
        if (last.type == WCE_MOVE && last.widget == widget) {
            last.value = value;
            last.modifiers = modifiers;
            return;
        }
    }
    // Advancing write onto read would make a full ring look empty, so the oldest entry goes first,
    // whichever canvas it belongs to.
    if ((p.write + 1) % WLIB_EVENT_RING == p.read) p.read = (p.read + 1) % WLIB_EVENT_RING;
    p.ring[p.write] = WlibCanvasEvent{widget, type, value, modifiers};
    p.write = (p.write + 1) % WLIB_EVENT_RING;
}

u64 wlib_canvas_event_count(u64 widget) {
    u64 n = 0;
    for (u64 i = g_p.read; i != g_p.write; i = (i + 1) % WLIB_EVENT_RING)
        if (g_p.ring[i].widget == widget) ++n;
    return n;
}

bool wlib_canvas_event_pop(u64 widget, WlibCanvasEvent* out) {
    PointerState& p = g_p;
    // Searches for this widget's oldest entry; entries of other canvases stay queued in their
    // order.
    u64 at = p.read;
    while (at != p.write && p.ring[at].widget != widget) at = (at + 1) % WLIB_EVENT_RING;
    if (at == p.write) return false;
    // A null out discards the entry but still removes it.
    if (out != nullptr) *out = p.ring[at];
    // Entries older than the taken one move one place on, closing the gap.
    while (at != p.read) {
        // With A1, B, A2 in slots 0 to 2 and B taken, A1 moves to slot 1 and read becomes 1,
        // leaving A1, A2 in order.
        const u64 prev = (at + WLIB_EVENT_RING - 1) % WLIB_EVENT_RING;
        p.ring[at] = p.ring[prev];
        at = prev;
    }
    p.read = (p.read + 1) % WLIB_EVENT_RING;
    return true;
}

u64 wlib_canvas_ring_size() {
    return (g_p.write + WLIB_EVENT_RING - g_p.read) % WLIB_EVENT_RING;
}

void wlib_on_pointer_down(u64 window, u64 x, u64 y, u64 bits) {
    const u64 wd = wlib_hit_test(window, x, y);
    // A press beside all widgets changes neither focus nor capture.
    if (wd >= MAXWD) return;
    if ((flags_of(wd) & WF_FOCUSABLE) != 0) wlib_focus_set(wd);
    switch (kind_of(wd)) {
        case WK_CANVAS:
            wlib_canvas_event_push(wd, WCE_DOWN, local_pos(wd, x, y), bits & 0xFFFF);
            // The capture makes the matching WCE_UP reach this canvas even if the button is
            // released elsewhere.
            capture(wd);
            break;
        case WK_BUTTON:
            // Pressing only changes the look; the result is latched on release, and only inside
            // the button.
            flags_put(wd, flags_of(wd) | WF_PRESSED);
            wlib_anim_start(5, window, wd, 0, 0);
            capture(wd);
            wlib_damage_widget(wd);
            break;
        case WK_CHECKBOX: {
            const u64 v = wlib_wd_get(wd, WD_VALUE) != 0 ? 0 : 1;
            wlib_wd_set(wd, WD_VALUE, v);
            wlib_damage_widget(wd);
            wlib_result_set(wd, WK_CHECKBOX, v, window);
            break;
        }
        case WK_TEXT_FIELD:
            // A hit here toggles without capturing, so later moves do not drag the caret.
            if (wlib_kind_call(WLIB_OP_EYE_HIT, wd, x) != 0) {
                wlib_kind_call(WLIB_OP_EYE_TOGGLE, wd);
            } else {
                const u64 off = caret_from_x(wd, x);
                // Both offsets start equal. Dragging moves WD_K10 alone, so WD_K11 keeps the place
                // of the press.
                wlib_wd_set(wd, WD_K10, off);
                wlib_wd_set(wd, WD_K11, off);
                capture(wd);
                wlib_damage_widget(wd);
            }
            wlib_caret_restart();
            break;
        case WK_LIST:
        case WK_TABLE:
            press_list(window, wd, x, y, bits);
            break;
        case WK_TABS: {
            const u64 t = wlib_kind_call(WLIB_OP_ITEM_AT, wd, x, y);
            // Pressing the tab that is already current latches nothing.
            if (has_hook(wd) && t < MAXWD && t != wlib_wd_get(wd, WD_VALUE)) {
                wlib_wd_set(wd, WD_VALUE, t);
                wlib_damage_widget(wd);
                wlib_result_set(wd, WK_TABS, t, window);
            }
            break;
        }
        case WK_BAR:
            press_bar(window, wd, x);
            break;
        case WK_DROPDOWN:
            wlib_result_set(wd, WK_DROPDOWN, 4096, window);
            break;
        case WK_TILE:
            wlib_damage_widget(wd);
            wlib_result_set(wd, WK_TILE, 0, window);
            break;
        case WK_PHOTO:
            // The photo's own result is latched on release; until then moves are passed on as
            // WLIB_OP_DRAG.
            capture(wd);
            wlib_kind_call(WLIB_OP_PRESS, wd, x, y, bits);
            wlib_damage_widget(wd);
            break;
        case WK_SLIDER: {
            flags_put(wd, flags_of(wd) | WF_PRESSED);
            capture(wd);
            // Without a kind hook the present value is reported. The new value travels in the
            // result and is not written to WD_VALUE here, whereas the release latches whatever
            // WD_VALUE holds then.
            const u64 v =
                has_hook(wd) ? wlib_kind_call(WLIB_OP_VALUE_AT, wd, x) : wlib_wd_get(wd, WD_VALUE);
            wlib_result_set(wd, WK_SLIDER, v, window);
            break;
        }
        case WK_CODE_EDITOR:
            if (wlib_wd_get(wd, WD_VALUE) <= 1) {
                wlib_kind_call(WLIB_OP_PRESS, wd, x, y, bits);
                capture(wd);
                // A focusable editor got the focus at the top of this function; the test avoids
                // setting it twice.
                if (wlib_focused() != wd) wlib_focus_set(wd);
                wlib_damage_widget(wd);
            }
            break;
        default:
            break;
    }
}

void wlib_on_pointer_up(u64 window, u64 x, u64 y) {
    const u64 cap = captured();
    // Cleared before anything else, so every release ends the capture, whichever path is taken
    // below.
    g_p.captured = 0;
    if (g_p.dragging || g_p.outline != 0) {
        if (g_p.dragging && clipboard_drag_active()) {
            const u64 under = wlib_hit_test(window, x, y);
            // The drop goes to the widget under the pointer, not to the list being dragged from.
            // Its value is the row there. The captured list matches no case below, so the switch
            // does not overwrite this result.
            if (under < MAXWD) {
                g_p.drop_x = x;
                g_p.drop_y = y;
                wlib_result_set(under, WLIB_RESULT_DROP, wlib_row_at(under, y), window);
            }
        }
        g_p.dragging = false;
        set_outline(MAXWD);
        wlib_tooltip_hide();
    }
    if (cap >= MAXWD) return;
    switch (kind_of(cap)) {
        case WK_CANVAS:
            wlib_canvas_event_push(cap, WCE_UP, local_pos(cap, x, y), 0);
            break;
        case WK_BUTTON:
            flags_put(cap, flags_of(cap) & ~WF_PRESSED);
            wlib_damage_widget(cap);
            // Releasing outside the button cancels the press.
            if (inside(cap, x, y)) wlib_result_set(cap, WK_BUTTON, 0, window);
            break;
        case WK_SLIDER:
            flags_put(cap, flags_of(cap) & ~WF_PRESSED);
            wlib_damage_widget(cap);
            wlib_result_set(cap, WK_SLIDER, wlib_wd_get(cap, WD_VALUE), window);
            break;
        case WK_PHOTO:
            wlib_result_set(cap, WK_PHOTO, 0, window);
            break;
        default:
            break;
    }
}

void wlib_on_pointer_move(u64 window, u64 x, u64 y, u64 bits) {
    const u64 under = wlib_hit_test(window, x, y);
    const u64 uk = under < MAXWD ? kind_of(under) : 0;
    if (uk == WK_CANVAS)
        wlib_canvas_event_push(under, WCE_MOVE, local_pos(under, x, y), bits & 0xFFFF);

    if (uk == WK_TEXT_FIELD) {
        cursor_set(wlib_kind_call(WLIB_OP_EYE_HIT, under, x) != 0 ? plat::CURSOR_HAND
                                                                  : plat::CURSOR_TEXT);
    } else if (wlib_wd_clickable(under)) {
        cursor_set(plat::CURSOR_HAND);
    } else if (!(uk == WK_CANVAS && cursor_canvas_owned())) {
        // Not reached over a canvas that owns the pointer shape, so its choice survives each move.
        cursor_set(plat::CURSOR_ARROW);
    }

    const u64 cap = captured();
    // Cases that return skip the hover update, so hover flags stand still during those drags.
    // Kinds without a case, such as a pressed button, go on to it.
    if ((bits & plat::PTR_PRIMARY) != 0 && cap < MAXWD) {
        switch (kind_of(cap)) {
            case WK_CODE_EDITOR:
            case WK_PHOTO:
                wlib_kind_call(WLIB_OP_DRAG, cap, x, y, bits);
                return;
            case WK_SLIDER:
                if (has_hook(cap))
                    wlib_result_set(cap, WK_SLIDER, wlib_kind_call(WLIB_OP_VALUE_AT, cap, x),
                                    window);
                return;
            case WK_LIST:
            case WK_TABLE:
                if (wlib_wd_get(cap, WD_MULTI) == 0) break;
                // Only lists take part in row dragging; a table extends its selection instead.
                if (g_p.row_drag && kind_of(cap) == WK_LIST) {
                    row_drag_move(window, cap, x, y);
                    return;
                }
                {
                    const u64 row = wlib_row_at(cap, y);
                    // Acts only when the pointer reaches another row, so moves within one row cost
                    // no selection change or repaint.
                    if (row != MAXWD && row != wlib_wd_get(cap, WD_VALUE)) {
                        wlib_kind_call(WLIB_OP_SELECT, cap, row, WLIB_SELECT_EXTEND);
                        wlib_wd_set(cap, WD_VALUE, row);
                        wlib_damage_widget(cap);
                    }
                }
                return;
            case WK_TEXT_FIELD:
                wlib_wd_set(cap, WD_K10, caret_from_x(cap, x));
                wlib_damage_widget(cap);
                return;
            default:
                break;
        }
    }

    for (u64 wd = 0; wd < wlib_wd_count(); ++wd) {
        if (wlib_wd_get(wd, WD_WINDOW) != window) continue;
        const bool over = wd == under;
        const u64 f = flags_of(wd);
        // Only widgets whose hover flag differs from the new state go on, normally the one left
        // and the one entered. The animation starts in both directions.
        if (((f & WF_HOVER) != 0) == over) continue;
        flags_put(wd, over ? f | WF_HOVER : f & ~WF_HOVER);
        wlib_anim_start(4, window, wd, 0, 0);
        if (kind_of(wd) == WK_BUTTON) wlib_damage_widget(wd);
    }
}

namespace {
// Wheel delta as the signed 16-bit value it is, sign-extended into the word.
u64 wheel_delta(u64 c) {
    // 0xFF88 becomes -120. Whoever pops the event has to cast the word back to a signed type.
    const auto d = static_cast<std::int16_t>(c & 0xFFFF);
    return static_cast<u64>(static_cast<std::int64_t>(d));
}
}  // namespace

void wlib_on_wheel_y(u64 window, u64 x, u64 y, u64 delta) {
    const u64 wd = wlib_hit_test(window, x, y);
    // The position fills the value field, so the delta travels in the field used for modifiers.
    if (wd < MAXWD && kind_of(wd) == WK_CANVAS)
        wlib_canvas_event_push(wd, WCE_WHEEL_Y, local_pos(wd, x, y), wheel_delta(delta));
}

void wlib_on_wheel_x(u64 window, u64 x, u64 y, u64 delta) {
    const u64 wd = wlib_hit_test(window, x, y);
    if (wd < MAXWD && kind_of(wd) == WK_CANVAS)
        wlib_canvas_event_push(wd, WCE_WHEEL_X, local_pos(wd, x, y), wheel_delta(delta));
}

u64 wlib_captured() {
    return captured();
}

void wlib_set_row_drag(bool on) {
    // Switching off during a drag stops further drag moves, but the release still clears the
    // tooltip and outline because it tests dragging.
    g_p.row_drag = on;
}
u64 wlib_drop_x() {
    return g_p.drop_x;
}
u64 wlib_drop_y() {
    return g_p.drop_y;
}
u64 wlib_hover_outline() {
    return g_p.outline == 0 ? MAXWD : g_p.outline - 1;
}

void wlib_pointer_reset_state() {
    // Also drops queued canvas events and turns row dragging off again.
    g_p = PointerState{};
}
