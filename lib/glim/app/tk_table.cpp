// Table and list view: builders, cell texts, geometry, painting, presses, keys and the
// scrollbar drag.
#include "lib/glim/app/tk_table.h"

#include <cmath>

#include "lib/base/num.h"
#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_colour.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_menu.h"
#include "lib/glim/app/tk_peers.h"
#include "lib/glim/app/tk_report.h"
#include "lib/glim/app/tk_step.h"
#include "lib/glim/app/tk_table_opt.h"
#include "lib/glim/canvas/image.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/scroll.h"
#include "lib/wlib/display.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/wlib_text.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u64 KEY_PAGE_UP = 263, KEY_PAGE_DOWN = 264;
// Unscaled sizes, passed through tk_scaled where used. TALL_FROM_DP lies between the two row
// heights, which lets tall_rows tell them apart.
constexpr u64 ROW_DP = 28, TALL_ROW_DP = 52, HEADER_DP = 28, TALL_FROM_DP = 44;

// Shared by all text tables: the next tk_table_cell call on one overwrites it, so a cell must be
// used or copied before another is fetched.
char g_cell[TK_TABLE_CELL_MAX + 2];

const char* empty_cell(i64, u64, TkCellProvider*) {
    return "";
}
// Provider given to text tables. It answers only while their text pointer is null, and then with
// empty cells.
TkCellProvider g_empty{empty_cell};

void paint_cb_fn(u64 user, UiContext* ctx, UiNode* node, ScenePaintCb*) {
    tk_paint_table(user, ctx, node);
}
// The address of this object also marks a node as a table, which tk_table_node_built relies on, so
// all tables must share it.
ScenePaintCb g_paint_cb{paint_cb_fn};

TkTables& tables() {
    return tk_state()->tables;
}

// Null for an id that has no slot yet. The setters below then do nothing, so they have to be
// called after the builder that creates the slot.
TkTable* slot_of(u64 id) {
    const i64 s = tk_table_slot(id);
    return s < 0 ? nullptr : &tables().table[s];
}

double d(u64 v) {
    return static_cast<double>(v);
}
double di(i64 v) {
    return static_cast<double>(v);
}

bool node_live(i64 n) {
    return n >= 0 && scene_valid(tk_scene(), static_cast<u64>(n));
}

// Integer geometry of the slot's node; zeros without a node.
struct Rect {
    i64 x, y, w, h;
};
Rect node_rect(const TkTable& t) {
    // A zero height leads to zero visible rows, which stops scrolling and hit testing for a table
    // without a live node.
    if (!node_live(t.node)) return {0, 0, 0, 0};
    const Scene* sc = tk_scene();
    const u64 n = static_cast<u64>(t.node);
    return {num_f64_to_i64(scene_x(sc, n)), num_f64_to_i64(scene_y(sc, n)),
            num_f64_to_i64(scene_w(sc, n)), num_f64_to_i64(scene_h(sc, n))};
}

// Top of the first visible row: a 2 pixel inset plus the header if there is one. tk_paint_table
// forms the same sum on its own, so a change here must be made there too or presses will miss the
// painted rows.
i64 rows_top(const TkTable& t, const Rect& r) {
    return r.y + 2 + (t.header != 0 ? static_cast<i64>(tk_scaled(HEADER_DP)) : 0);
}

// Judged by the height in use, not by the tall flag; the flag selects the two-line layout when
// painting.
bool tall_rows(const TkTable& t) {
    return t.row_h >= tk_scaled(TALL_FROM_DP);
}

u64 icon_box(const TkTable& t) {
    u64 b = tk_scaled(tall_rows(t) ? 32 : 22);
    // The cap keeps the centring in tk_table_icon_y, (row_h - box) / 2, from wrapping below zero.
    if (b > t.row_h) b = t.row_h;
    return b;
}

i64 icon_left(const TkTable& t, const Rect& r) {
    return r.x + static_cast<i64>(tk_scaled(tall_rows(t) ? 13 : 12));
}

// The row under a point inside the slot's node, -1 none.
i64 row_at(i64 slot, i64 y) {
    // A point above the rows is refused before the unsigned cast, and a zero height before the
    // division. With the rows starting at 30, height 28 and first_row 5, y 90 gives 60 / 28 = 2,
    // hence row 7. A partly visible row at the bottom and the space after the last row count as
    // none.
    const TkTable& t = tables().table[slot];
    const Rect r = node_rect(t);
    const i64 ry = rows_top(t, r);
    if (y < ry || t.row_h == 0) return TK_NONE;
    const u64 k = static_cast<u64>(y - ry) / t.row_h;
    if (k >= tk_table_visible_rows(slot)) return TK_NONE;
    const u64 row = t.first_row + k;
    if (row >= t.rows) return TK_NONE;
    return static_cast<i64>(row);
}

// Adds up the widths from the node's left edge, each column half-open: with the node at 10 and
// widths 100 and 50, x 110 belongs to column 1. To the right of the last column there is none.
i64 column_at(i64 slot, i64 x) {
    const TkTable& t = tables().table[slot];
    i64 cx = node_rect(t).x;
    for (u64 c = 0; c < t.columns; ++c) {
        const i64 e = cx + static_cast<i64>(tk_table_column_w(slot, c));
        if (cx <= x && x < e) return static_cast<i64>(c);
        cx = e;
    }
    return TK_NONE;
}

void select_row(i64 slot, u64 row) {
    // Stored first, because tk_table_keep_visible scrolls to whatever row is selected at that
    // moment.
    tables().table[slot].selected = row;
    tk_table_keep_visible(slot);
    tk_request_repaint();
}

u64 clamp_columns(u64 columns) {
    if (columns < 1) return 1;
    return columns > TK_TABLE_COLUMNS ? TK_TABLE_COLUMNS : columns;
}

}  // namespace

// Adds a fresh scene node at each build but finds the slot again by id, so selection, scroll
// position, column widths and row height outlive a rebuild while rows, columns, header and
// provider are replaced. The return value is the node, not the slot.
i64 tk_table(i64 parent, u64 id, u64 width_dp, u64 height_dp, u64 columns, bool header, u64 rows,
             TkCellProvider* provider) {
    Scene* sc = tk_scene();
    const u64 n = scene_add(sc, parent < 0 ? SCENE_NONE : static_cast<u64>(parent), SCENE_CONTROL);
    if (n == SCENE_NONE) return TK_NONE;
    scene_set_ui_kind(sc, n, 10);
    scene_set_pref_size(sc, n, d(width_dp), d(height_dp));
    scene_set_paint_cb(sc, n, 0, &g_paint_cb);
    scene_set_id(sc, n, static_cast<std::int32_t>(id));
    // The six width entries bound the column count; 0 would divide by zero.
    columns = clamp_columns(columns);
    TkTables& tb = tables();
    i64 s = tk_table_slot(id);
    if (s < 0) {
        // Without an id or a free slot the node still takes its place in the layout, but no slot
        // describes its contents.
        if (id == 0 || tb.count >= TK_TABLES) return static_cast<i64>(n);
        s = static_cast<i64>(tb.count++);
        TkTable& t = tb.table[s];
        t = TkTable{};
        t.id = id;
        t.node = TK_NONE;
        t.row_h = tk_scaled(ROW_DP);
    }
    TkTable& t = tb.table[s];
    // Widths are set only while the first one is 0, so a rebuild keeps those already in use. Width
    // 302 at scale 1 with 3 columns gives (302 - 2) / 3 = 100 each. Widths up to 2 are left out to
    // keep the subtraction from wrapping; tk_table_column_w then derives a share from the node.
    if (t.col_w[0] == 0 && width_dp > 2) {
        const u64 w = (width_dp * tk_scale() - 2) / columns;
        // Fills the entries beyond the current column count too, so a later build with more
        // columns finds a width for them.
        for (u64& cw : t.col_w) cw = w;
    }
    t.node = static_cast<i64>(n);
    t.rows = rows;
    t.columns = columns;
    t.header = header ? 1 : 0;
    t.provider = provider;
    // Reset at each build, so a slot last used for text goes back to its provider; tk_text_table
    // sets both fields again after its call.
    t.text = nullptr;
    t.no_header_line = 0;
    // When the table shrinks the selection moves to the new last row: 9 becomes 4 with 5 rows.
    // With no rows it stays as it is.
    if (rows > 0 && t.selected != TK_TABLE_NO_ROW && t.selected >= rows) t.selected = rows - 1;
    return static_cast<i64>(n);
}

// Rows are counted by line ends, so a final line without one is not a row. Only the pointer is
// stored: the text must stay in place for as long as the table is painted or queried.
i64 tk_text_table(i64 parent, u64 id, u64 width_dp, u64 height_dp, u64 columns, const char* text) {
    u64 rows = 0;
    if (text != nullptr)
        for (const char* p = text; *p != 0; ++p)
            if (*p == '\n') ++rows;
    const i64 n = tk_table(parent, id, width_dp, height_dp, columns, false, rows, &g_empty);
    if (n < 0) return TK_NONE;
    TkTable* t = slot_of(id);
    if (t == nullptr) return n;
    t->text = text;
    t->no_header_line = 1;
    t->rows = rows;
    // Unlike tk_table, an empty text table sets a stale selection back to 0.
    if (t->selected != TK_TABLE_NO_ROW && t->selected >= rows)
        t->selected = rows > 0 ? rows - 1 : 0;
    return n;
}

void tk_set_tall_rows(u64 id, bool on) {
    TkTable* t = slot_of(id);
    if (t == nullptr) return;
    t->tall = on ? 1 : 0;
    // The row height drives hit testing, scrolling and icon size, the flag above the two-line
    // layout; they are changed together to keep them in step.
    t->row_h = tk_scaled(on ? TALL_ROW_DP : ROW_DP);
    tk_request_repaint();
}

void tk_set_table_icons(u64 id, const u64* icons) {
    TkTable* t = slot_of(id);
    if (t == nullptr) return;
    // The array is not copied, and painting indexes it by absolute row number, so it needs an
    // entry for each row and must outlive its use here. Null removes the icon column.
    t->icons = icons;
    tk_request_repaint();
}

// When on, a single press on a row reports the table's id; when off, it takes a second press on
// that row within TK_TABLE_DOUBLE_CLICK_MS. Enter reports it either way.
void tk_set_table_activate(u64 id, bool on) {
    TkTable* t = slot_of(id);
    if (t != nullptr) t->activate = on ? 1 : 0;
}

void tk_table_select(u64 id, u64 row) {
    const i64 s = tk_table_slot(id);
    if (s < 0) return;
    TkTable& t = tables().table[s];
    t.selected = row;
    // TK_TABLE_NO_ROW clears the selection and leaves the scroll position alone.
    if (t.node >= 0 && row != TK_TABLE_NO_ROW) tk_table_keep_visible(s);
    tk_request_repaint();
}

u64 tk_table_selected(u64 id) {
    const TkTable* t = slot_of(id);
    // An unknown table and a selected first row both give 0.
    return t == nullptr ? 0 : t->selected;
}

u64 tk_table_text_x(u64 id) {
    const i64 s = tk_table_slot(id);
    if (s < 0) return 0;
    const TkTable& t = tables().table[s];
    const Rect r = node_rect(t);
    // The same 10 unit inset that painting uses for the first column. A row's own indent is not
    // included.
    u64 x = static_cast<u64>(r.x) + tk_scaled(10);
    if (t.icons != nullptr) x += tk_table_icon_column_w(s);
    return x;
}

u64 tk_table_row_h(u64 id) {
    const TkTable* t = slot_of(id);
    return t == nullptr ? 0 : t->row_h;
}

u64 tk_table_row_y(u64 id, u64 row) {
    const TkTable* t = slot_of(id);
    if (t == nullptr) return 0;
    // The difference is formed in signed numbers, so rows scrolled past come out above the top.
    // With the rows starting at 30, height 28 and first_row 5, row 7 lies at 86, while row 3 would
    // be at -26 and is reported as TK_OFFSCREEN. The wrapping helpers keep extreme row numbers
    // defined where plain signed overflow is not.
    const i64 y = rows_top(*t, node_rect(*t)) +
                  num_wrap_mul(num_wrap_add(static_cast<i64>(row), -static_cast<i64>(t->first_row)),
                               static_cast<i64>(t->row_h));
    return y < 0 ? TK_OFFSCREEN : static_cast<u64>(y);
}

u64 tk_table_text_base(u64 id, u64 row) {
    const i64 s = tk_table_slot(id);
    if (s < 0) return 0;
    if (tk_table_compact(s)) return tk_table_compact_base(s, row);
    return tk_table_row_y(id, row) + tk_scaled(20);
}

u64 tk_table_icon_x(u64 id) {
    const TkTable* t = slot_of(id);
    if (t == nullptr) return 0;
    return static_cast<u64>(icon_left(*t, node_rect(*t)));
}

u64 tk_table_icon_y(u64 id, u64 row) {
    const TkTable* t = slot_of(id);
    if (t == nullptr) return 0;
    const u64 y = tk_table_row_y(id, row);
    // Passed on before the offset is added, so that callers can still compare with TK_OFFSCREEN.
    if (y == TK_OFFSCREEN) return y;
    return y + (t->row_h - icon_box(*t)) / 2;
}

u64 tk_table_icon_size(u64 id) {
    const TkTable* t = slot_of(id);
    return t == nullptr ? 0 : icon_box(*t);
}

std::uint32_t tk_theme_rgb(u64 role) {
    std::uint32_t palette;
    switch (role) {
        case 1:
            palette = UI_PAL_TEXT;
            break;
        case 2:
            palette = UI_PAL_TEXT_SECONDARY;
            break;
        case 3:
            palette = UI_PAL_SELECTION;
            break;
        case 4:
            palette = UI_PAL_SELECTED_TEXT;
            break;
        case 5:
            palette = UI_PAL_CONTROL;
            break;
        default:
            palette = UI_PAL_FIELD;
            break;
    }
    // Only the low 24 bits go into the swap, so the top byte of the palette word does not reach
    // the result. Unlisted roles have received the field colour.
    return glimb_rgb_swap(tk_palette_word(palette) & 0xFFFFFFu);
}

i64 tk_table_slot(u64 id) {
    const TkTables& tb = tables();
    // Id 0 stands for "no id"; tk_table never gives it a slot.
    if (id == 0) return TK_NONE;
    for (u64 s = 0; s < tb.count && s < TK_TABLES; ++s)
        if (tb.table[s].id == id) return static_cast<i64>(s);
    return TK_NONE;
}

// Row -1 asks for the header. The result is never null, so callers can draw it unchecked. A
// provider's pointer is handed on as it is, while a text table's cell lives in g_cell.
const char* tk_table_cell(i64 slot, i64 row, u64 column) {
    if (slot < 0 || static_cast<u64>(slot) >= TK_TABLES) return "";
    const TkTable& t = tables().table[slot];
    if (t.text == nullptr) {
        if (t.provider == nullptr || t.provider->fn == nullptr) return "";
        const char* c = t.provider->fn(row, column, t.provider);
        return c != nullptr ? c : "";
    }
    u64 line;
    if (t.no_header_line != 0) {
        if (row < 0) return "";
        line = static_cast<u64>(row);
    } else {
        line = row < 0 ? 0 : static_cast<u64>(row) + 1;
    }
    const char* p = t.text;
    // Lines are counted from the start of the text on each call, so the cost grows with the row
    // number. Text that ends too early gives an empty cell.
    for (u64 i = 0; i < line; ++i) {
        while (*p != 0 && *p != '\n') ++p;
        if (*p == 0) return "";
        ++p;
    }
    for (u64 c = 0; c < column; ++c) {
        while (*p != 0 && *p != '\t' && *p != '\n') ++p;
        // Only a tab leads to the next column. A line with two cells therefore gives an empty
        // third one instead of running on into the following line.
        if (*p != '\t') return "";
        ++p;
    }
    u64 n = 0;
    // Longer cells are cut at the maximum, which leaves room for the terminator.
    while (n < TK_TABLE_CELL_MAX && p[n] != 0 && p[n] != '\t' && p[n] != '\n') {
        g_cell[n] = p[n];
        ++n;
    }
    g_cell[n] = 0;
    return g_cell;
}

u64 tk_table_column_w(i64 slot, u64 column) {
    const TkTable& t = tables().table[slot];
    // A stored width wins over the equal share of the node's inner width; a node 302 wide with 3
    // columns would give 100.
    if (column < TK_TABLE_COLUMNS && t.col_w[column] != 0) return t.col_w[column];
    const Rect r = node_rect(t);
    if (r.w <= 2 || t.columns == 0) return 1;
    return static_cast<u64>(r.w - 2) / t.columns;
}

u64 tk_table_icon_column_w(i64 slot) {
    // Text begins 10 units further right and so clears the icon: 40 against an icon ending at 12 +
    // 22 = 34, in tall rows 56 against 13 + 32 = 45.
    return tk_scaled(tall_rows(tables().table[slot]) ? 46 : 30);
}

bool tk_table_node_built(i64 node) {
    if (!node_live(node)) return false;
    // Compares the callback rather than searching the slots, so a table that got no slot is
    // recognised as well.
    return scene_node(tk_scene(), static_cast<u64>(node))->paint_cb == &g_paint_cb;
}

// Counts whole rows: height 200 less a header of 28 leaves 172, and 172 / 28 = 6. The subtraction
// is signed, so a node lower than its header gives 0 and not a huge count.
u64 tk_table_visible_rows(i64 slot) {
    if (slot < 0 || static_cast<u64>(slot) >= TK_TABLES) return 0;
    const TkTable& t = tables().table[slot];
    if (t.row_h == 0) return 0;
    i64 h = node_rect(t).h;
    if (t.header != 0) h -= static_cast<i64>(tk_scaled(HEADER_DP));
    return h <= 0 ? 0 : static_cast<u64>(h) / t.row_h;
}

// Scrolls no further than needed: with 10 visible rows from row 0, selecting row 12 gives 12 - 10
// + 1 = 3 and puts it at the bottom. With no visible rows the position is kept.
void tk_table_keep_visible(i64 slot) {
    TkTable& t = tables().table[slot];
    const u64 v = tk_table_visible_rows(slot);
    if (v == 0 || t.selected == TK_TABLE_NO_ROW) return;
    if (t.selected < t.first_row) t.first_row = t.selected;
    if (t.selected >= t.first_row + v) t.first_row = t.selected - v + 1;
}

void tk_table_scroll_drag(i64 slot, i64 y) {
    TkTable& t = tables().table[slot];
    const u64 v = tk_table_visible_rows(slot);
    // Past this test the span is at least 1, and the track is not zero, since v is 0 for a zero
    // row height.
    if (v == 0 || v >= t.rows) return;
    const i64 track = static_cast<i64>(v * t.row_h);
    i64 dy = y - rows_top(t, node_rect(t));
    if (dy < 0) dy = 0;
    if (dy > track) dy = track;
    const u64 span = t.rows - v;
    // Half the track is added to round to the nearest row. For 100 rows, 10 visible and height 28,
    // the track is 280 and the span 90; the middle, 140, gives (140 * 90 + 140) / 280 = 45.
    const u64 top =
        (static_cast<u64>(dy) * span + static_cast<u64>(track) / 2) / static_cast<u64>(track);
    t.first_row = top < span ? top : span;
    tk_request_repaint();
}

i64 tk_table_pointer_down(i64 slot, i64 x, i64 y, i64 mods) {
    if (slot < 0 || static_cast<u64>(slot) >= TK_TABLES) return 0;
    TkTables& tb = tables();
    TkTable& t = tb.table[slot];
    const Rect r = node_rect(t);
    const i64 ry = rows_top(t, r);
    // The scrollbar takes the right 14 units, but only when rows are hidden and only below the
    // header, so the header's right end still receives resize presses. The press itself already
    // scrolls, then tk_table_drag carries on.
    if (t.rows > tk_table_visible_rows(slot) && x + static_cast<i64>(tk_scaled(14)) >= r.x + r.w &&
        y >= r.y + static_cast<i64>(tk_scaled(2)) && y >= ry) {
        tb.drag_table = slot;
        tk_table_scroll_drag(slot, y);
        return 0;
    }
    // A header press reports nothing: the application could not tell it from a row
    // activation.
    if (t.header != 0 && y < r.y + static_cast<i64>(tk_scaled(HEADER_DP)) + 2) {
        tk_table_resize_press(slot, x);
        return 0;
    }
    const i64 row = row_at(slot, y);
    // Label rows can be neither selected nor activated, and a press on one leaves the double-click
    // memory untouched.
    if (row < 0 || tk_table_is_label(slot, static_cast<u64>(row))) return 0;
    const u64 now = glimapp_now_ms();
    i64 result = 0;
    // The time is renewed at each row press, so a third quick press on the same row reports the id
    // again.
    if (row == tb.last_row && now < tb.last_ms + TK_TABLE_DOUBLE_CLICK_MS)
        result = static_cast<i64>(t.id);
    if (t.activate != 0) result = static_cast<i64>(t.id);
    // Called while t.selected still holds the old row. If it returns true the press reports
    // nothing, yet the row becomes selected below.
    if (tk_table_options_press(slot, static_cast<u64>(row), mods)) result = 0;
    tb.last_row = row;
    tb.last_ms = now;
    t.selected = static_cast<u64>(row);
    tk_request_repaint();
    return result;
}

i64 tk_table_drag(i64 x, i64 y, i64 mods) {
    TkTables& tb = tables();
    if (tb.drag_table < 0) return tk_table_options_drag(x, y, mods);
    // The scrollbar drag lasts while the button is held.
    if ((mods & TK_MOD_LEFT) == 0) {
        tb.drag_table = TK_NONE;
        return 0;
    }
    // The drag stays with the table where it began, even if the pointer leaves it; only the height
    // matters.
    tk_table_scroll_drag(tb.drag_table, y);
    return 0;
}

bool tk_table_cell_at(i64 slot, i64 x, i64 y, i64* row, i64* column) {
    *row = TK_NONE;
    *column = TK_NONE;
    if (slot < 0 || static_cast<u64>(slot) >= TK_TABLES) return false;
    *row = row_at(slot, y);
    // The row comes from y alone. To the right of the last column the function still returns true,
    // with column left at TK_NONE.
    if (*row >= 0) *column = column_at(slot, x);
    return *row >= 0;
}

i64 tk_table_key(i64 slot, u64 key) {
    if (slot < 0 || static_cast<u64>(slot) >= TK_TABLES) return 0;
    TkTable& t = tables().table[slot];
    // Enter reports the table even when it is empty or has no selected row; the other keys only
    // move the selection and return 0.
    if (key == TK_KEY_ENTER) return static_cast<i64>(t.id);
    if (t.rows == 0) return 0;
    const u64 last = t.rows - 1, sel = t.selected, v = tk_table_visible_rows(slot);
    u64 to = sel;
    // A selection outside the rows has no neighbour to step to: upward keys and End enter at the
    // last row, downward keys and Home at the first.
    if (sel >= t.rows) {
        if (key == TK_KEY_UP || key == TK_KEY_END || key == KEY_PAGE_UP) to = last;
        if (key == TK_KEY_DOWN || key == TK_KEY_HOME || key == KEY_PAGE_DOWN) to = 0;
    } else {
        switch (key) {
            case TK_KEY_DOWN:
                if (sel < last) to = sel + 1;
                break;
            case TK_KEY_UP:
                if (sel > 0) to = sel - 1;
                break;
            case KEY_PAGE_DOWN:
                // Pages are clamped at both ends: with 10 visible rows and last row 99, row 95
                // goes to 99, and page up from row 4 goes to 0 without wrapping.
                to = sel + v < last ? sel + v : last;
                break;
            case KEY_PAGE_UP:
                to = sel > v ? sel - v : 0;
                break;
            case TK_KEY_HOME:
                to = 0;
                break;
            case TK_KEY_END:
                to = last;
                break;
            default:
                break;
        }
    }
    // Has the final say on the row, given both the old and the proposed one.
    to = tk_table_key_target(slot, key, sel, to);
    if (to != sel) {
        select_row(slot, to);
        tk_table_key_moved(slot);
    }
    return 0;
}

void tk_draw_table_icon(u64 icon, double x, double row_y, double row_h, const char* text,
                        bool selected) {
    // Repeats the rule of icon_box in floating point; the two must agree, or tk_table_icon_size
    // and tk_table_icon_y would not describe the painted icon.
    double b = tk_scaled_f(row_h >= tk_scaled_f(TALL_FROM_DP) ? 32 : 22);
    if (b > row_h) b = row_h;
    const double top = row_y + num_f64_to_u64((row_h - b) / 2);
    Painter* p = glimapp_ui()->painter;
    switch (tk_icon_kind(icon)) {
        case TK_ICON_KIND_GLYPH: {
            std::uint32_t colour = tk_palette_word(selected ? UI_PAL_SELECTED_TEXT : UI_PAL_TEXT);
            // An icon with its own colour keeps it on a selected row too.
            if ((icon & TK_ICON_OWN_COLOUR) != 0) colour = tk_icon_colour(icon);
            tk_draw_icon_glyph(static_cast<std::uint32_t>(icon & 0xFFFF), x, top, b, colour);
            return;
        }
        case TK_ICON_BITMAP: {
            ImageView v;
            tk_icon_bitmap(icon, &v);
            // Large bitmaps are fitted to the box. Smaller ones grow by whole factors only, which
            // keeps their pixels even: 16 by 16 is doubled in a box of 32, but stays at 16 in a
            // box of 22 with a margin of 3.
            if (v.width >= 32 && v.height >= 32) {
                tk_draw_icon_image(&v, x, top, b, b);
                return;
            }
            const u64 side = num_f64_to_u64(b);
            // The tighter side decides: 16 by 24 in a box of 32 allows 2 across but only 1 down,
            // so the factor is 1.
            u64 m = side / static_cast<u64>(v.width);
            if (side / static_cast<u64>(v.height) < m) m = side / static_cast<u64>(v.height);
            // A bitmap with one side longer than the box would get factor 0; it is drawn at its
            // own size instead, with no offset on that side.
            if (m < 1) m = 1;
            const double w = di(v.width) * d(m), h = di(v.height) * d(m);
            const double dx = b > w ? num_f64_to_u64((b - w) / 2) : 0;
            const double dy = b > h ? num_f64_to_u64((b - h) / 2) : 0;
            tk_draw_icon_image(&v, x + dx, top + dy, w, h);
            return;
        }
        case TK_ICON_COLOUR: {
            shape_fill_rrect(p, tk_icon_swatch_colour(icon), x, top, b, b, tk_button_radius());
            char one[5];
            tk_first_char(text, one);
            if (one[0] != 0)
                tk_draw_role_text(x + tk_scaled_f(8) - 1, top - 1, tk_scaled_f(16), one,
                                  UI_PAL_TEXT_ON_ACCENT);
            return;
        }
        default:
            return;
    }
}

// The slot is looked up from the node, because the callback's user value is 0 for every table.
// Later layers cover earlier ones: background, header, rows, drop target, scrollbar and finally
// the border.
void tk_paint_table(u64, UiContext* ctx, UiNode* node) {
    if (tk_node_offscreen(node)) return;
    const u64 ni = scene_index_of(tk_scene(), node);
    if (ni == SCENE_NONE) return;
    const i64 slot = tk_table_of_node(static_cast<i64>(ni));
    if (slot < 0) return;
    const TkTable& t = tables().table[slot];
    Painter* p = ctx->painter;
    // Whole pixels keep the edges sharp and in line with the integer geometry used for hit
    // testing.
    const double x = std::trunc(node->x), y = std::trunc(node->y);
    const double w = std::trunc(node->w), h = std::trunc(node->h);
    const double header = tk_scaled_f(HEADER_DP);
    const bool report = tk_report_enabled();
    const double icon_w = t.icons != nullptr ? d(tk_table_icon_column_w(slot)) : 0;
    shape_fill_rrect(p, tk_palette_word(UI_PAL_FIELD), x, y, w, h, tk_input_radius());
    if (t.header != 0) {
        // The header lies one pixel inside the border, so its corner radius is one less, but not
        // negative.
        double pr = tk_panel_radius() - 1;
        if (pr < 0) pr = 0;
        shape_fill_rrect(p, tk_palette_word(UI_PAL_CONTROL), x + 1, y + 1, w - 2, header, pr);
        double cx = x;
        const double label_y = y + (header - tk_scaled_f(24)) / 2 - tk_scaled_f(1);
        for (u64 c = 0; c < t.columns; ++c) {
            const double cw = d(tk_table_column_w(slot, c));
            const double a = c == 0 ? icon_w : 0;
            double tw = cw - tk_scaled_f(12) - a;
            // A header cell too narrow for its insets still gets a width of 1, whereas a row cell
            // is skipped.
            if (tw <= 0) tw = 1;
            if (tk_table_compact(slot))
                tk_table_paint_compact_cell(
                    slot, -1, c, cx, cw, a,
                    d(tk_text_baseline(num_f64_to_u64(y), tk_scaled(HEADER_DP), tk_scaled(15))),
                    UI_PAL_TEXT_SECONDARY);
            else
                tk_draw_role_text(cx + tk_scaled_f(10) + a, label_y, tw, tk_table_cell(slot, -1, c),
                                  UI_PAL_TEXT_SECONDARY);
            if (report) {
                const u64 px = display_font_px();
                // Baseline in whole pixels: the 24 unit line is centred in the header, then half
                // of ascent plus line height is added. With header 28 and ascent 14 that is 2 + 19
                // = 21 below the top.
                const u64 base = num_f64_to_u64(y) + (tk_scaled(HEADER_DP) - tk_scaled(24)) / 2 +
                                 (wlib_text_ascent(0, px) + tk_scaled(24)) / 2;
                tk_table_report(num_f64_to_u64(cx + tk_scaled_f(10) + a), base,
                                tk_palette_word(UI_PAL_TEXT_SECONDARY),
                                tk_palette_word(UI_PAL_CONTROL), px, tk_table_cell(slot, -1, c));
            }
            cx += cw;
        }
    }
    const u64 vis = tk_table_visible_rows(slot);
    const double top = y + 2 + (t.header != 0 ? header : 0);
    const double u = d(t.row_h);
    const double ix = x + tk_scaled_f(tall_rows(t) ? 13 : 12);
    // Stops at the last row as well, so a position near the end leaves blank space and reads no
    // row that does not exist.
    for (u64 i = 0; i < vis && t.first_row + i < t.rows; ++i) {
        const u64 r = t.first_row + i;
        const double yr = top + d(i) * u;
        if (tk_table_is_label(slot, r)) {
            tk_table_paint_label(slot, r, x, yr, w, u);
            continue;
        }
        const bool sel = tk_table_shows_selected(slot, r);
        if (sel) {
            shape_fill_rrect(p, tk_palette_word(UI_PAL_SELECTION), x + tk_scaled_f(4), yr,
                             w - tk_scaled_f(8), u, tk_button_radius());
            tk_draw_accent_pill(p, x + tk_scaled_f(4), yr, u);
        } else {
            tk_table_paint_hover(slot, r, x, yr, w, u);
        }
        double s = 0;
        if (t.icons != nullptr) {
            const double indent = d(tk_table_indent_px(slot, r));
            // Icons are taken by absolute row, not by position on screen. The first cell's text
            // goes along for the letter on a colour swatch.
            tk_draw_table_icon(t.icons[r], ix + indent, yr, u,
                               tk_table_cell(slot, static_cast<i64>(r), 0), sel);
            s = icon_w + indent;
        }
        const std::uint32_t main = sel ? UI_PAL_SELECTED_TEXT : UI_PAL_TEXT;
        const std::uint32_t second = sel ? UI_PAL_SELECTED_TEXT : UI_PAL_TEXT_SECONDARY;
        // The two-line layout shows columns 0 and 1 below each other over the full width and
        // ignores the column widths.
        if (t.tall != 0) {
            const double tx = x + tk_scaled_f(10) + s, tw = w - tk_scaled_f(22) - s;
            tk_draw_text_clipped(tx, yr + tk_scaled_f(20), tw,
                                 tk_table_cell(slot, static_cast<i64>(r), 0), tk_scaled(15), true,
                                 tk_palette_word(main));
            // Fetched only after the first line is drawn, since both may pass through g_cell; the
            // report below still uses this one.
            const char* line2 = tk_table_cell(slot, static_cast<i64>(r), 1);
            tk_draw_text_clipped(tx, yr + tk_scaled_f(46), tw, line2, tk_scaled(12), false,
                                 tk_palette_word(second));
            if (report)
                tk_table_report(
                    num_f64_to_u64(tx), num_f64_to_u64(yr) + tk_scaled(46), tk_palette_word(second),
                    tk_palette_word(sel ? UI_PAL_SELECTION : UI_PAL_FIELD), tk_scaled(12), line2);
            continue;
        }
        double cx = x;
        double label_y = yr - tk_scaled_f(1);
        // Centres a 24 unit line in a higher row: at height 28 the shift is 2, less the 1 above. A
        // lower row keeps its text at the top.
        if (u > tk_scaled_f(24)) label_y += (u - tk_scaled_f(24)) / 2;
        const bool compact = tk_table_compact(slot);
        for (u64 c = 0; c < t.columns; ++c) {
            const double cw = d(tk_table_column_w(slot, c));
            const double a = c == 0 ? s : 0;
            if (compact) {
                // Compact rows dim the columns after the first; ordinary rows draw all columns in
                // the main colour.
                const std::uint32_t pal = sel      ? UI_PAL_SELECTED_TEXT
                                          : c == 0 ? UI_PAL_TEXT
                                                   : UI_PAL_TEXT_SECONDARY;
                tk_table_paint_compact_cell(slot, static_cast<i64>(r), c, cx, cw, a,
                                            d(tk_table_compact_base(slot, r)), pal);
                cx += cw;
                continue;
            }
            const double tw = cw - tk_scaled_f(12) - a;
            // A cell narrower than its insets shows nothing.
            if (tw > 0)
                tk_draw_role_text(cx + tk_scaled_f(10) + a, label_y, tw,
                                  tk_table_cell(slot, static_cast<i64>(r), c), main);
            cx += cw;
        }
    }
    tk_table_paint_drop_target(slot, x, top, w, u, vis);
    // Shown under the same condition that lets tk_table_pointer_down start a scrollbar drag, and
    // as long as the track in tk_table_scroll_drag.
    if (vis > 0 && vis < t.rows) {
        const std::uint32_t colour =
            (tk_palette_word(UI_PAL_TEXT_SECONDARY) & 0xFFFFFFu) | 0x99000000u;
        const TkTables& tb = tables();
        scroll_indicator(p, t.rows, vis, t.first_row, colour,
                         tb.hover_table == slot || tb.drag_table == slot, x, top, w, d(vis) * u,
                         d(tk_scale()));
    }
    // Drawn last so that row highlights and the header cannot cover the outline.
    shape_stroke_rrect(p, tk_palette_word(UI_PAL_BORDER), x, y, w, h, tk_input_radius(), 1);
}
