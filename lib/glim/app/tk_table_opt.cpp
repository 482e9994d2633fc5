// Table view options: hover, label rows, indents, compact text, marks, drag select and
// drag-out, drop targets and column resizing.
#include "lib/glim/app/tk_table_opt.h"

#include <cstring>

#include "lib/base/num.h"
#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_colour.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_peers.h"
#include "lib/glim/app/tk_step.h"
#include "lib/glim/app/tk_table.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/scene.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_text.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u64 HEADER_DP = 28, DIVIDER_DP = 4, MIN_COLUMN_DP = 48, INDENT_DP = 16;
constexpr u64 COMPACT_DP = 15, LABEL_DP = 13;
constexpr u64 KEY_PAGE_UP = 263;
constexpr i64 MOD_TOGGLE = 16;  // a press that toggles one row's mark
constexpr u64 ELLIPSIS_BYTES = 256;
// The longest prefix that still leaves room for "..." and the NUL.
constexpr u64 ELLIPSIS_PREFIX_MAX = ELLIPSIS_BYTES - 4;
constexpr std::uint8_t LABEL_ROW = 1;

// One buffer serves every table, so a shortened text must be drawn or copied before the next
// tk_table_ellipsis call overwrites it.
char g_ellipsis[ELLIPSIS_BYTES];

TkTables& tables() {
    return tk_state()->tables;
}

bool slot_ok(i64 slot) {
    return slot >= 0 && static_cast<u64>(slot) < TK_TABLES;
}

// Does no range check. The slot must have passed slot_ok or come from a lookup that returned 0 or
// more.
TkTable& table(i64 slot) {
    return tables().table[slot];
}

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Stops at cap, so a result equal to cap means that no NUL was found within cap bytes.
u64 text_len(const char* t, u64 cap) {
    u64 n = 0;
    while (n < cap && t[n] != 0) ++n;
    return n;
}

// The node's position; 0 without a live node.
i64 node_x(const TkTable& t) {
    const Scene* sc = tk_scene();
    if (t.node < 0 || !scene_valid(sc, static_cast<u64>(t.node))) return 0;
    return num_f64_to_i64(scene_x(sc, static_cast<u64>(t.node)));
}
i64 node_y(const TkTable& t) {
    const Scene* sc = tk_scene();
    if (t.node < 0 || !scene_valid(sc, static_cast<u64>(t.node))) return 0;
    return num_f64_to_i64(scene_y(sc, static_cast<u64>(t.node)));
}

// The column (not the last) whose right edge lies within 4 dp of x, -1 none.
i64 divider_near(i64 slot, i64 x) {
    // Adds up column widths from the node's left edge and returns the first divider in reach. The
    // last column is left out because it has no right neighbour to trade width with. At scale 1,
    // with the node at x 100 and widths 200 and 150, the first divider is at 300, so x 297 gives
    // column 0.
    const TkTable& t = table(slot);
    const i64 reach = static_cast<i64>(tk_scaled(DIVIDER_DP));
    i64 e = node_x(t);
    for (u64 c = 0; c + 1 < t.columns && c < TK_TABLE_COLUMNS; ++c) {
        e += static_cast<i64>(tk_table_column_w(slot, c));
        if (x + reach >= e && x <= e + reach) return static_cast<i64>(c);
    }
    return TK_NONE;
}

// The row under the point in the table, -1 none.
i64 row_under(i64 slot, i64 x, i64 y) {
    i64 row = TK_NONE, column = TK_NONE;
    return tk_table_cell_at(slot, x, y, &row, &column) ? row : TK_NONE;
}

bool selectable(i64 slot, i64 row) {
    return row >= 0 && static_cast<u64>(row) < table(slot).rows &&
           !tk_table_is_label(slot, static_cast<u64>(row));
}

// Nearest selectable row from `from` (inclusive) going one way; -1 none.
i64 search(i64 slot, i64 from, bool up) {
    // A start outside the rows ends the loop at once and gives -1, so callers need not clamp it.
    const i64 rows = static_cast<i64>(table(slot).rows);
    for (i64 r = from; r >= 0 && r < rows; r += up ? -1 : 1)
        if (selectable(slot, r)) return r;
    return TK_NONE;
}

void resize_move(i64 x) {
    // Works from the widths and pointer x saved at the press, not from the last move. The pair's
    // sum therefore stays constant, and a pointer that overshot the limit gets its width back on
    // return. At scale 1, with widths 200 and 100, dx 80 is cut to 52 and gives 252 and 48; dx 10
    // then gives 210 and 90.
    TkTables& tb = tables();
    TkTable& t = table(tb.resize_table);
    const u64 c = static_cast<u64>(tb.resize_column);
    if (c + 1 >= TK_TABLE_COLUMNS) return;
    const u64 least = tk_scaled(MIN_COLUMN_DP);
    const i64 dx = num_wrap_add(x, -tb.resize_x);
    const u64 w0 = tb.resize_w0, w1 = tb.resize_w1;
    if (dx >= 0) {
        // A column already narrower than the minimum has no room to give. The comparison also
        // keeps the unsigned subtraction from wrapping.
        const u64 room = w1 > least ? w1 - least : 0;
        u64 g = static_cast<u64>(dx);
        if (g > room) g = room;
        t.col_w[c] = w0 + g;
        t.col_w[c + 1] = w1 - g;
    } else {
        const u64 room = w0 > least ? w0 - least : 0;
        // Negates in two steps because the most negative i64 has no positive counterpart. For dx
        // -5 this is 4 + 1 = 5.
        u64 g = static_cast<u64>(-(dx + 1)) + 1;
        if (g > room) g = room;
        t.col_w[c] = w0 - g;
        t.col_w[c + 1] = w1 + g;
    }
    tk_request_repaint();
}

// One move of a drag over rows with the button held.
i64 drag_select_move(i64 x, i64 y) {
    TkTables& tb = tables();
    const i64 slot = tb.select_table;
    TkTable& t = table(slot);
    ++tb.drag_moves;
    const u64 v = tk_table_visible_rows(slot);
    // The code below divides by row_h and subtracts 1 from both v and rows, so none of them may be
    // 0.
    if (t.rows == 0 || v == 0 || t.row_h == 0) return 0;
    const bool started = tb.drag_started != 0;
    const i64 ry = static_cast<i64>(tk_table_row_y(t.id, t.first_row));
    const i64 bottom = ry + static_cast<i64>(v * t.row_h);
    u64 m;
    if (y >= ry && y < bottom) {
        // With first_row 5, rows 28 px high and y 70 px below ry, 70 / 28 = 2 selects row 7.
        m = t.first_row + static_cast<u64>(y - ry) / t.row_h;
    } else if (y >= bottom) {
        // Each move below the rows scrolls by one row, and m becomes the new last visible row.
        // With first_row 5, v 10 and 40 rows, first_row becomes 6 and m 15. Once a drag-out has
        // started the table no longer scrolls.
        if (t.first_row + v < t.rows && !started) {
            ++t.first_row;
            tk_request_repaint();
        }
        m = t.first_row + v - 1;
    } else {
        if (t.first_row > 0 && !started) {
            --t.first_row;
            tk_request_repaint();
        }
        m = t.first_row;
    }
    // A table with fewer rows than fit on screen has empty space below them, where m would pass
    // the last row.
    if (m > t.rows - 1) m = t.rows - 1;
    // Nothing happens until the pointer reaches a row other than the selected one, so small
    // movements within a row start no drag.
    if (m == t.selected && !started) return 0;
    // Drag-out takes precedence over drag select and is reported once per press: drag_started
    // blocks further results until tk_table_options_press resets it. The row handed over is the
    // one pressed, not the one now under the pointer.
    if (t.drag_out != 0) {
        if (started) return 0;
        tb.drag_started = 1;
        tb.drag_out_id = t.id;
        tb.drag_out_row = tb.select_row;
        tb.drag_out_x = x;
        tb.drag_out_y = y;
        return TK_RESULT_DRAG_OUT;
    }
    // The range is rebuilt from the fixed anchor on each change of row, so dragging back towards
    // the anchor unmarks the rows left behind.
    tk_table_mark_range(slot, t.anchor, m);
    t.selected = m;
    tk_request_repaint();
    return 0;
}

}  // namespace

void tk_table_hover(i64 x, i64 y) {
    TkTables& tb = tables();
    // Table and row are set together or both stay none, so a label row or a table without hover
    // clears the highlight. A repaint is requested only when the pair changes.
    i64 ht = TK_NONE, hr = TK_NONE;
    const i64 t = tk_table_at(x, y);
    if (t >= 0 && table(t).hover != 0) {
        const i64 row = row_under(t, x, y);
        if (selectable(t, row)) {
            ht = t;
            hr = row;
        }
    }
    if (ht == tb.hover_table && hr == tb.hover_row) return;
    tb.hover_table = ht;
    tb.hover_row = hr;
    tk_request_repaint();
}

void tk_table_hover_drag(i64 x, i64 y) {
    TkTables& tb = tables();
    i64 dt = TK_NONE, dr = TK_NONE;
    const i64 t = tk_table_at(x, y);
    if (t >= 0 && table(t).drop_target != 0) {
        const i64 row = row_under(t, x, y);
        TkRowAccept* accept = table(t).accept;
        // The callback runs on each move over a row, before the change check below, so it should
        // be cheap. Without a callback no row is accepted. Label rows are not excluded here,
        // unlike in tk_table_hover.
        if (row >= 0 && accept != nullptr && accept->fn != nullptr &&
            accept->fn(static_cast<u64>(row), accept) != 0) {
            dt = t;
            dr = row;
        }
    }
    if (dt == tb.drop_hover_table && dr == tb.drop_hover_row) return;
    tb.drop_hover_table = dt;
    tb.drop_hover_row = dr;
    tk_request_repaint();
}

i64 tk_table_options_drag(i64 x, i64 y, i64 mods) {
    TkTables& tb = tables();
    const bool held = (mods & TK_MOD_LEFT) != 0;
    // A resize takes precedence over a row drag. Either one ends at the first move that arrives
    // without the left button held.
    if (tb.resize_table >= 0) {
        if (!held) {
            tb.resize_table = TK_NONE;
            return 0;
        }
        resize_move(x);
        return 0;
    }
    if (!slot_ok(tb.select_table)) return 0;
    if (!held) {
        tb.select_table = tb.select_row = TK_NONE;
        return 0;
    }
    return drag_select_move(x, y);
}

void tk_table_end_drag() {
    TkTables& tb = tables();
    tb.resize_table = tb.resize_column = TK_NONE;
}

bool tk_table_clear_drag_target() {
    // Requests no repaint itself; the result tells the caller that the outline has to go.
    TkTables& tb = tables();
    if (tb.drop_hover_table < 0) return false;
    tb.drop_hover_table = tb.drop_hover_row = TK_NONE;
    return true;
}

bool tk_table_divider_at(i64 x, i64 y) {
    const i64 t = tk_table_at(x, y);
    if (t < 0) return false;
    const TkTable& tb = table(t);
    if (tb.resizable == 0 || tb.header == 0) return false;
    if (y >= node_y(tb) + static_cast<i64>(tk_scaled(HEADER_DP)) + 2) return false;
    return divider_near(t, x) >= 0;
}

bool tk_table_resize_shape(i64 x, i64 y) {
    return tables().resize_table >= 0 || tk_table_divider_at(x, y);
}

bool tk_table_hover_shape(i64 x, i64 y) {
    const i64 t = tk_table_at(x, y);
    return t >= 0 && table(t).hover != 0 && selectable(t, row_under(t, x, y));
}

bool tk_table_is_marked(i64 slot, u64 row) {
    if (!slot_ok(slot) || row >= TK_TABLE_MARK_ROWS) return false;
    // Marks are packed 64 rows to a word: row 70 is bit 6 of word 1.
    return ((table(slot).marks[row / 64] >> (row % 64)) & 1) != 0;
}

void tk_table_mark(i64 slot, u64 row, bool on) {
    if (!slot_ok(slot) || row >= TK_TABLE_MARK_ROWS) return;
    const u64 bit = u64{1} << (row % 64);
    u64& word = table(slot).marks[row / 64];
    word = on ? (word | bit) : (word & ~bit);
}

void tk_table_clear_marks(i64 slot) {
    if (!slot_ok(slot)) return;
    for (u64& w : table(slot).marks) w = 0;
}

void tk_table_mark_range(i64 slot, u64 from, u64 to) {
    if (!slot_ok(slot)) return;
    tk_table_clear_marks(slot);
    // The ends may come in either order, and rows past the table's end are skipped. From 9 to 6 in
    // a table of 8 rows marks 6 and 7.
    const u64 lo = from < to ? from : to, hi = from < to ? to : from;
    const u64 rows = table(slot).rows;
    for (u64 r = lo; r <= hi && r < rows && r < TK_TABLE_MARK_ROWS; ++r)
        tk_table_mark(slot, r, true);
}

u64 tk_table_marked_count(i64 slot) {
    if (!slot_ok(slot)) return 0;
    u64 n = 0;
    for (const u64 w : table(slot).marks) n += static_cast<u64>(__builtin_popcountll(w));
    return n;
}

const char* tk_table_ellipsis(const char* text, u64 width, u64 size) {
    if (text == nullptr) return "";
    // The scan stops at 256 bytes, so a longer text counts as 256 and is returned unchanged by the
    // next test.
    const u64 n = text_len(text, ELLIPSIS_BYTES);
    if (n == 0 || n >= ELLIPSIS_BYTES || width < tk_scaled(24)) return text;
    if (wlib_text_width(0, size, text, n) <= width) return text;
    const u64 dots = wlib_text_width(0, size, "...", 3);
    // Starts one byte short of the full text, which is already known not to fit, and at most at
    // 252: 252 bytes, three dots and the NUL fill the 256-byte buffer.
    u64 p = n - 1 < ELLIPSIS_PREFIX_MAX ? n - 1 : ELLIPSIS_PREFIX_MAX;
    for (; p > 0; --p) {
        // text[p] is the first byte dropped. If it is a UTF-8 continuation byte, the cut would
        // split a character. For the bytes 61 C3 A9, p 2 is skipped and p 1 keeps just the "a". If
        // no prefix fits, p reaches 0 and the result is "..." alone.
        if (continuation(text[p])) continue;
        if (wlib_text_width(0, size, text, p) + dots <= width) break;
    }
    std::memcpy(g_ellipsis, text, p);
    // Four bytes, so the terminating NUL is copied too.
    std::memcpy(g_ellipsis + p, "...", 4);
    return g_ellipsis;
}

bool tk_table_is_label(i64 slot, u64 row) {
    if (!slot_ok(slot) || row >= TK_TABLE_MARK_ROWS) return false;
    const TkTable& t = table(slot);
    // row_flags is read by row index, so it needs an entry for each row of the table below
    // TK_TABLE_MARK_ROWS.
    return t.row_flags != nullptr && row < t.rows && t.row_flags[row] == LABEL_ROW;
}

u64 tk_table_indent_px(i64 slot, u64 row) {
    if (!slot_ok(slot) || row >= TK_TABLE_MARK_ROWS) return 0;
    const TkTable& t = table(slot);
    if (t.icons == nullptr || t.indents == nullptr || row >= t.rows) return 0;
    // An indent of 2 at scale 1 moves the row by 32 px.
    return static_cast<u64>(t.indents[row]) * tk_scaled(INDENT_DP);
}

bool tk_table_shows_selected(i64 slot, u64 row) {
    if (!slot_ok(slot)) return false;
    if (tk_table_marked_count(slot) > 0) return tk_table_is_marked(slot, row);
    return row == table(slot).selected;
}

bool tk_table_compact(i64 slot) {
    return slot_ok(slot) && table(slot).compact != 0 && table(slot).tall == 0;
}

u64 tk_table_compact_base(i64 slot, u64 row) {
    // Unlike its neighbours this does not check the slot; call it only where tk_table_compact
    // returned true.
    const TkTable& t = table(slot);
    return tk_text_baseline(tk_table_row_y(t.id, row), t.row_h, tk_scaled(COMPACT_DP));
}

bool tk_table_resize_press(i64 slot, i64 x) {
    if (!slot_ok(slot)) return false;
    TkTable& t = table(slot);
    if (t.resizable == 0 || t.header == 0) return false;
    const i64 c = divider_near(slot, x);
    if (c < 0) return false;
    // Stores the width now in effect for each column before two of them change, so the others keep
    // their size. The saved start widths below are read from these values.
    for (u64 i = 0; i < t.columns && i < TK_TABLE_COLUMNS; ++i)
        t.col_w[i] = tk_table_column_w(slot, i);
    TkTables& tb = tables();
    tb.resize_table = slot;
    tb.resize_column = c;
    tb.resize_x = x;
    tb.resize_w0 = t.col_w[c];
    // c + 1 is a real column because divider_near does not return the last one.
    tb.resize_w1 = t.col_w[c + 1];
    return true;
}

bool tk_table_options_press(i64 slot, u64 row, i64 mods) {
    if (!slot_ok(slot)) return false;
    TkTable& t = table(slot);
    bool quiet = false;
    if (t.multi_select != 0) {
        // Toggle is tested first, so it wins when both modifiers are held.
        if ((mods & MOD_TOGGLE) != 0) {
            tk_table_mark(slot, row, !tk_table_is_marked(slot, row));
            t.anchor = row;
            quiet = true;
        } else if ((mods & TK_MOD_EXTEND) != 0) {
            // The anchor stays put, so repeated extending presses pivot on the same row: a plain
            // press on 4, then extending to 7 and to 2, marks 4 to 7 and then 2 to 4.
            tk_table_mark_range(slot, t.anchor, row);
            quiet = true;
        } else {
            // A marked group stays marked so that it can be dragged.
            if (!(tk_table_is_marked(slot, row) && tk_table_marked_count(slot) >= 2)) {
                tk_table_clear_marks(slot);
                tk_table_mark(slot, row, true);
            }
            t.anchor = row;
        }
    }
    // Arms the drag that tk_table_options_drag follows on later moves, and clears drag_started so
    // that this press can report a new drag-out.
    if (t.multi_select != 0 || t.drag_out != 0) {
        TkTables& tb = tables();
        tb.select_table = slot;
        tb.select_row = static_cast<i64>(row);
        tb.drag_started = 0;
        tb.drag_moves = 0;
    }
    return quiet;
}

u64 tk_table_key_target(i64 slot, u64 key, u64 from, u64 to) {
    if (!slot_ok(slot) || !tk_table_is_label(slot, to)) return to;
    const bool up = key == TK_KEY_UP || key == TK_KEY_HOME || key == KEY_PAGE_UP;
    const i64 at = static_cast<i64>(to);
    // Searches on in the key's direction first, then back the other way. With a label in row 0, Up
    // from row 1 finds nothing above and lands on row 1 again.
    i64 r = search(slot, at, up);
    if (r < 0) r = search(slot, at, !up);
    return r < 0 ? from : static_cast<u64>(r);
}

void tk_table_key_moved(i64 slot) {
    if (!slot_ok(slot)) return;
    // Reads t.selected, so the new selection must be stored before this call. With Shift the marks
    // stretch from the unchanged anchor; without it the anchor moves along.
    TkTable& t = table(slot);
    if (t.multi_select == 0) return;
    if (wlib_shift_held()) {
        tk_table_mark_range(slot, t.anchor, t.selected);
        return;
    }
    tk_table_clear_marks(slot);
    tk_table_mark(slot, t.selected, true);
    t.anchor = t.selected;
}

void tk_table_paint_label(i64 slot, u64 row, double x, double y, double w, double h) {
    // Leaves 8 dp free at the top and centres the text in the rest, which sets a label apart from
    // the row above. At scale 1, a 52 px row at y 100 uses the box from 108 with height 44. Only
    // column 0 is drawn.
    const double top = y + tk_scaled_f(8);
    const u64 size = tk_scaled(LABEL_DP);
    const u64 base =
        tk_text_baseline(num_f64_to_u64(top), num_f64_to_u64(h - tk_scaled_f(8)), size);
    tk_draw_text_clipped(x + tk_scaled_f(12), static_cast<double>(base), w - tk_scaled_f(24),
                         tk_table_cell(slot, static_cast<i64>(row), 0), size, true,
                         tk_palette_word(UI_PAL_TEXT_SECONDARY));
}

void tk_table_paint_hover(i64 slot, u64 row, double x, double y, double w, double h) {
    const TkTables& tb = tables();
    if (!slot_ok(slot) || table(slot).hover == 0 || tb.hover_table != slot ||
        tb.hover_row != static_cast<i64>(row))
        return;
    shape_fill_rrect(glimapp_ui()->painter, tk_palette_word(UI_PAL_CONTROL_HOVER),
                     x + tk_scaled_f(4), y, w - tk_scaled_f(8), h, tk_button_radius());
}

void tk_table_paint_compact_cell(i64 slot, i64 row, u64 column, double cx, double cw, double inset,
                                 double base, std::uint32_t palette) {
    const u64 size = tk_scaled(COMPACT_DP);
    double tw = cw - tk_scaled_f(12) - inset;
    // Keeps the width positive for the unsigned conversion below when the column is narrower than
    // its padding and indent.
    if (tw < 1) tw = 1;
    const char* text = tk_table_cell(slot, row, column);
    // Header text is not shortened, only clipped when drawn.
    if (row >= 0) text = tk_table_ellipsis(text, num_f64_to_u64(tw), size);
    double tx = cx + tk_scaled_f(10) + inset;
    const TkTable& t = table(slot);
    // The column test comes first because shifting a 64-bit value by 64 or more is undefined.
    if (column < 64 && ((t.right_columns >> column) & 1) != 0) {
        const double width =
            static_cast<double>(wlib_text_width(0, size, text, text_len(text, ELLIPSIS_BYTES * 4)));
        // Aligns right only when the shortened text fits with its margin; otherwise it keeps the
        // left start. At scale 1, with cw 120, inset 0 and text 50 px wide, 64 < 120 puts the text
        // at cx + 56.
        if (width + tk_scaled_f(14) + inset < cw) tx = cx + cw - tk_scaled_f(14) - width;
    }
    tk_draw_text_clipped(tx, base, tw, text, size, false, tk_palette_word(palette));
}

void tk_table_paint_drop_target(i64 slot, double x, double rows_top, double w, double row_h,
                                u64 visible) {
    const TkTables& tb = tables();
    if (!slot_ok(slot) || tb.drop_hover_table != slot || tb.drop_hover_row < 0) return;
    const TkTable& t = table(slot);
    const u64 row = static_cast<u64>(tb.drop_hover_row);
    // The target may have been scrolled out of view or the table may have shrunk since the last
    // move. The first test also keeps row - first_row from wrapping.
    if (row < t.first_row || row >= t.first_row + visible || row >= t.rows) return;
    const double y = rows_top + static_cast<double>(row - t.first_row) * row_h;
    shape_stroke_rrect(glimapp_ui()->painter, tk_palette_word(UI_PAL_ACCENT), x + tk_scaled_f(4), y,
                       w - tk_scaled_f(8), row_h, tk_button_radius(), tk_scaled_f(2));
}
