// Layout boxes, widget allocation and placement, hit testing, focus, rows and items,
// accessibility helpers, painter metrics and the widget-kind table.
#include "lib/wlib/wlib_widget.h"

#include "lib/wlib/display.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_win.h"

namespace {

using u64 = std::uint64_t;

// The table's capacity doubles as "no box": wlib_box_begin does not raise the count beyond it, so
// the index check in wlib_box_place turns it away without a special case.
constexpr u64 NO_BOX = WLIB_MAX_BOXES;
constexpr u64 ROW_LABEL_MAX = 94;

// next_w and next_h are a one-shot size override, set by wlib_next_size and cleared by
// wlib_wd_alloc. kinds holds borrowed pointers, and row_label is the single buffer behind
// wlib_row_label.
struct WidgetState {
    u64 next_w = 0, next_h = 0;
    const WlibKindHook* kinds[WK_KIND_COUNT] = {};
    char row_label[ROW_LABEL_MAX + 1] = {};
};
WidgetState g_ws;

u64 kind_of(u64 widget) {
    return wlib_wd_get(widget, WD_KIND);
}
u64 flags_of(u64 widget) {
    return wlib_wd_get(widget, WD_FLAGS);
}
bool is_table(u64 widget) {
    return kind_of(widget) == WK_TABLE;
}

// Puts the cursor back on the first slot. Column count and row height are cleared too, so a grid
// replayed by wlib_relayout starts on a fresh row.
void box_reset_cursor(u64 box) {
    const u64 pad = wlib_box_get(box, BOX_PAD);
    wlib_box_set(box, BOX_CUR_X, wlib_box_get(box, BOX_X) + pad);
    wlib_box_set(box, BOX_CUR_Y, wlib_box_get(box, BOX_Y) + pad);
    wlib_box_set(box, BOX_COL_N, 0);
    wlib_box_set(box, BOX_ROW_H, 0);
}

void full_table_message() {
    wlib_log_add("wlib: WIDGETTAFEL VOLL -- MAXWD erreicht");
    wlib_log_flush();
}

}  // namespace

// The pointer is kept, not a copy of the record, so the hook must stay alive while it is
// registered. Out-of-range kinds and the canvas are silently ignored.
void wlib_kind_set_hook(u64 kind, const WlibKindHook* hook) {
    if (kind >= WK_KIND_COUNT || kind == WK_CANVAS) return;
    g_ws.kinds[kind] = hook;
}
const WlibKindHook* wlib_kind_hook(u64 kind) {
    return kind < WK_KIND_COUNT ? g_ws.kinds[kind] : nullptr;
}
// A missing hook and a hook that answers 0 look the same to the caller, so 0 has to work as "use
// the default", as wlib_box_place does for heights.
u64 wlib_kind_call(u64 op, u64 widget, u64 a, u64 b, u64 c) {
    const WlibKindHook* h = wlib_kind_hook(kind_of(widget));
    if (h == nullptr || h->fn == nullptr) return 0;
    return h->fn(op, widget, a, b, c, h);
}

u64 wlib_grid_floor(u64 v) {
    return v - v % 4;
}
// Rounds up to a multiple of 4: 5 becomes 8, while 8 stays 8.
u64 wlib_grid_ceil(u64 v) {
    return v % 4 == 0 ? v : v + (4 - v % 4);
}

// Type 1 stacks a column, 2 fills a row, and other values form a grid. The origin is rounded up to
// the grid but w and h are stored as given. On success the box and its window become current for
// the widgets allocated next; when the table is full, NO_BOX comes back and the previous current
// box and window remain.
u64 wlib_box_begin(u64 window, u64 type, u64 x, u64 y, u64 w, u64 h, u64 padding, u64 gap,
                   u64 columns) {
    const u64 b = wlib_box_count();
    if (b >= WLIB_MAX_BOXES) return NO_BOX;
    wlib_box_count_set(b + 1);
    wlib_box_set(b, BOX_TYPE, type);
    wlib_box_set(b, BOX_X, wlib_grid_ceil(x));
    wlib_box_set(b, BOX_Y, wlib_grid_ceil(y));
    wlib_box_set(b, BOX_W, w);
    wlib_box_set(b, BOX_H, h);
    wlib_box_set(b, BOX_PAD, padding);
    wlib_box_set(b, BOX_GAP, gap);
    wlib_box_set(b, BOX_COLUMNS, columns);
    wlib_box_set(b, BOX_WINDOW, window);
    box_reset_cursor(b);
    wlib_cur_box_set(b);
    wlib_cur_window_set(window);
    return b;
}

u64 wlib_box_column(u64 window, u64 x, u64 y, u64 w, u64 h, u64 padding, u64 gap) {
    return wlib_box_begin(window, 1, x, y, w, h, padding, gap, 1);
}

// Widgets allocated after this have no box, so they keep the zero rectangle from wlib_wd_alloc
// until one is set. The current window is left unchanged.
void wlib_box_end() {
    wlib_cur_box_set(NO_BOX);
}

// Stores the new geometry without touching the cursor or the widgets; they move at the next
// wlib_relayout.
void wlib_box_move(u64 box, u64 x, u64 y, u64 w, u64 h) {
    if (box >= wlib_box_count()) return;
    wlib_box_set(box, BOX_X, wlib_grid_ceil(x));
    wlib_box_set(box, BOX_Y, wlib_grid_ceil(y));
    wlib_box_set(box, BOX_W, w);
    wlib_box_set(box, BOX_H, h);
}

// Replays placement from scratch. The box cursors must be reset before the first widget is placed,
// because each placement advances its box's cursor. Widgets follow in index order, so creation
// order decides the layout; hidden ones take no room and keep their old rectangle.
void wlib_relayout() {
    for (u64 b = 0; b < wlib_box_count(); ++b) {
        // Width 0 means the window's width. The value found is written into the box, so it counts
        // as a fixed width from then on, until wlib_box_move sets 0 again.
        if (wlib_box_get(b, BOX_W) == 0)
            wlib_box_set(b, BOX_W, wlib_win_width(wlib_box_get(b, BOX_WINDOW)));
        box_reset_cursor(b);
    }
    for (u64 wd = 0; wd < wlib_wd_count(); ++wd) {
        if ((flags_of(wd) & WF_HIDDEN) == 0) wlib_box_place(wd);
    }
}

// Overrides the size arguments of the next successful wlib_wd_alloc; a 0 leaves that dimension to
// the argument.
void wlib_next_size(u64 w, u64 h) {
    g_ws.next_w = w;
    g_ws.next_h = h;
}

// Changes the wish, not the rectangle: the size takes effect when the widget is next placed.
void wlib_wd_set_pref_size(u64 widget, u64 w, u64 h) {
    if (widget >= wlib_wd_count()) return;
    wlib_wd_set(widget, WD_PREF_W, w);
    wlib_wd_set(widget, WD_PREF_H, h);
}

// Appends a widget to the current window and box and returns its index, or MAXWD when the table is
// full. The text pointer is stored, not the characters, so the caller's memory must outlive its
// use by the widget.
u64 wlib_wd_alloc(u64 kind, const void* text, u64 w, u64 h, bool focusable) {
    const u64 wd = wlib_wd_count();
    if (wd >= MAXWD) {
        full_table_message();
        return MAXWD;
    }
    wlib_wd_count_set(wd + 1);
    for (u64 f = 0; f < D_FIELDS; ++f) wlib_wd_set(wd, f, 0);
    wlib_wd_set(wd, WD_KIND, kind);
    wlib_wd_set(wd, WD_TEXT, reinterpret_cast<u64>(text));
    wlib_wd_set(wd, WD_WINDOW, wlib_cur_window());
    wlib_wd_set(wd, WD_BOX, wlib_cur_box());
    wlib_wd_set(wd, WD_PREF_W, g_ws.next_w != 0 ? g_ws.next_w : w);
    wlib_wd_set(wd, WD_PREF_H, g_ws.next_h != 0 ? g_ws.next_h : h);
    g_ws.next_w = g_ws.next_h = 0;
    wlib_wd_set(wd, WD_FLAGS, focusable ? WF_FOCUSABLE : 0);
    // Placement reads the kind, flags, box and preferred size, so it comes after they are set.
    // WF_WRAP cannot be set yet, so a wrapping label gets its kind's height at a later placement.
    wlib_box_place(wd);
    // The first focusable widget takes an empty focus directly, without the damage, caret restart
    // and trace of wlib_focus_set.
    if (focusable && wlib_focus_raw() == MAXWD) wlib_focus_raw_set(wd);
    return wd;
}

// Gives the widget the box's cursor position, works out its size and advances the cursor. A second
// call for the same widget therefore uses up another slot; to place again, reset the cursors
// through wlib_relayout.
void wlib_box_place(u64 widget) {
    if (widget >= wlib_wd_count()) return;
    const u64 b = wlib_wd_get(widget, WD_BOX);
    if (b >= wlib_box_count()) return;
    const u64 type = wlib_box_get(b, BOX_TYPE);
    const u64 pad = wlib_box_get(b, BOX_PAD), gap = wlib_box_get(b, BOX_GAP);
    const u64 bx = wlib_box_get(b, BOX_X), bw = wlib_box_get(b, BOX_W);
    const u64 inner = wlib_sat_sub(bw, 2 * pad);
    const u64 pref_w = wlib_wd_get(widget, WD_PREF_W), pref_h = wlib_wd_get(widget, WD_PREF_H);
    u64 h = wlib_grid_ceil(pref_h != 0 ? pref_h : 24);
    const u64 cx = wlib_box_get(b, BOX_CUR_X), cy = wlib_box_get(b, BOX_CUR_Y);
    u64 w = 0;
    if (type == 1) {
        w = wlib_grid_floor(inner);
        // A preferred width can narrow a column widget but not widen it. With box width 203 and
        // padding 8, inner is 187 and w is 184; a preference of 50 gives 52.
        if (pref_w != 0 && wlib_grid_ceil(pref_w) < w) w = wlib_grid_ceil(pref_w);
        const u64 kind = kind_of(widget);
        if (kind == WK_TABS || (kind == WK_LABEL && (flags_of(widget) & WF_WRAP) != 0)) {
            // The height of tabs and wrapped labels depends on the final width, so the kind is
            // asked after w is known. Its answer is used without grid rounding.
            const u64 kh = wlib_kind_call(WLIB_OP_PLACE_H, widget, w);
            if (kh != 0) h = kh;
        }
        wlib_box_set(b, BOX_CUR_Y, cy + h + gap);
    } else if (type == 2) {
        // Width left up to the right padding: with bx 8, bw 200, pad 8 and cx 100 it is 208 - 108
        // = 100. A widget without a preferred width takes all of it, which leaves 0 for the next
        // one in the row.
        const u64 room = wlib_grid_floor(wlib_sat_sub(bx + bw, pad + cx));
        w = wlib_grid_ceil(pref_w);
        if (pref_w == 0 || room < w) w = room;
        const u64 inner_h = wlib_grid_floor(wlib_sat_sub(wlib_box_get(b, BOX_H), 2 * pad));
        // Without a preferred height the widget fills the row box; a box height of 0 keeps the
        // default of 24.
        if (pref_h == 0 && inner_h != 0) h = inner_h;
        wlib_box_set(b, BOX_CUR_X, cx + w + gap);
    } else {
        const u64 cols = wlib_box_get(b, BOX_COLUMNS);
        // Without a column count the cells are 40 wide and the row does not wrap. Preferred widths
        // are ignored in a grid.
        if (cols == 0) {
            w = 40;
        } else {
            // Adding one gap to inner lets each column be counted with a gap behind it. For inner
            // 300, gap 8 and 3 columns: 308 / 3 = 102, less 8 is 94, floored to 92, and 3 * 92 + 2
            // * 8 = 292 fits.
            const u64 q = (inner + gap) / cols;
            w = wlib_grid_floor(q > gap ? q - gap : q);
        }
        // The tallest widget so far sets the row's height, and the next row starts below it.
        if (h > wlib_box_get(b, BOX_ROW_H)) wlib_box_set(b, BOX_ROW_H, h);
        const u64 n = wlib_box_get(b, BOX_COL_N) + 1;
        if (cols != 0 && n >= cols) {
            wlib_box_set(b, BOX_CUR_X, bx + pad);
            wlib_box_set(b, BOX_CUR_Y, cy + wlib_box_get(b, BOX_ROW_H) + gap);
            wlib_box_set(b, BOX_COL_N, 0);
            wlib_box_set(b, BOX_ROW_H, 0);
        } else {
            wlib_box_set(b, BOX_CUR_X, cx + w + gap);
            wlib_box_set(b, BOX_COL_N, n);
        }
    }
    wlib_wd_set(widget, WD_X, cx);
    wlib_wd_set(widget, WD_Y, cy);
    wlib_wd_set(widget, WD_W, w);
    wlib_wd_set(widget, WD_H, h);
}

// The pixel pointer sits in WD_TEXT, the source size in WD_K9 and WD_K10, and the stride in
// WD_K11, which starts equal to w for tightly packed rows. The placed size may differ from the
// source size.
u64 wlib_canvas_create(const std::uint32_t* pixels, u64 w, u64 h) {
    const u64 wd = wlib_wd_alloc(WK_CANVAS, pixels, w, h, true);
    if (wd >= MAXWD) return MAXWD;
    wlib_wd_set(wd, WD_K9, w);
    wlib_wd_set(wd, WD_K10, h);
    wlib_wd_set(wd, WD_K11, w);
    return wd;
}

// Swaps the pixel source and marks the widget for repaint; its rectangle on screen stays the same.
void wlib_canvas_rebind(u64 widget, const std::uint32_t* pixels, u64 w, u64 h, u64 stride) {
    if (widget >= wlib_wd_count() || kind_of(widget) != WK_CANVAS) return;
    wlib_wd_set(widget, WD_TEXT, reinterpret_cast<u64>(pixels));
    wlib_wd_set(widget, WD_K9, w);
    wlib_wd_set(widget, WD_K10, h);
    wlib_wd_set(widget, WD_K11, stride);
    wlib_damage_widget(widget);
}

// The lowest index wins where widgets overlap. Separators and cards are passed over, so widgets
// lying on a card can be hit, and hidden or disabled widgets let the point through to later ones.
u64 wlib_hit_test(u64 window, u64 x, u64 y) {
    if (wlib_hit_testing_off()) return MAXWD;
    for (u64 wd = 0; wd < wlib_wd_count(); ++wd) {
        if (wlib_wd_get(wd, WD_WINDOW) != window) continue;
        if ((flags_of(wd) & (WF_HIDDEN | WF_DISABLED)) != 0) continue;
        const u64 k = kind_of(wd);
        if (k == WK_SEPARATOR || k == WK_CARD) continue;
        const u64 wx = wlib_wd_get(wd, WD_X), wy = wlib_wd_get(wd, WD_Y);
        // The bounds are half-open: x 10 with width 20 covers 10 to 29. Testing x >= wx first
        // keeps the unsigned subtraction from wrapping.
        if (x >= wx && x - wx < wlib_wd_get(wd, WD_W) && y >= wy && y - wy < wlib_wd_get(wd, WD_H))
            return wd;
    }
    return MAXWD;
}

bool wlib_wd_clickable(u64 widget) {
    if (widget >= wlib_wd_count()) return false;
    if ((flags_of(widget) & (WF_HIDDEN | WF_DISABLED)) != 0) return false;
    const u64 k = kind_of(widget);
    return k == WK_LIST || k == WK_TABLE || k == WK_TABS || k == WK_BAR || k == WK_TILE;
}

u64 wlib_focused() {
    return wlib_focus_raw();
}

// Both the old and the new holder are damaged so that each is repainted. MAXWD clears the focus.
// Whether the widget is focusable is not checked here; wlib_focus_next does that itself.
void wlib_focus_set(u64 widget) {
    const u64 old = wlib_focus_raw();
    if (old < MAXWD) wlib_damage_widget(old);
    wlib_focus_raw_set(widget);
    if (widget < MAXWD) wlib_damage_widget(widget);
    wlib_caret_restart();
    if (wlib_trace_on() && widget < MAXWD) {
        wlib_log_add("wlib: focus id=");
        wlib_log_add_dec(widget);
        wlib_log_add(" kind=");
        wlib_log_add_dec(kind_of(widget));
        wlib_log_add_pid();
        wlib_log_flush();
    }
}

// One pass finds the neighbours and the ends for wrap-around. With focusable widgets 2, 5 and 9
// and focus on 5, forward gives 9 and backward 2; from 9, forward wraps to 2. Without a focus,
// forward starts at the first and backward at the last.
void wlib_focus_next(u64 window, bool backward) {
    const u64 cur = wlib_focus_raw();
    u64 first = MAXWD, last = MAXWD, after = MAXWD, before = MAXWD;
    for (u64 wd = 0; wd < wlib_wd_count(); ++wd) {
        if (wlib_wd_get(wd, WD_WINDOW) != window) continue;
        const u64 f = flags_of(wd);
        if ((f & WF_FOCUSABLE) == 0 || (f & (WF_HIDDEN | WF_DISABLED)) != 0) continue;
        if (first == MAXWD) first = wd;
        last = wd;
        if (cur != MAXWD && wd > cur && after == MAXWD) after = wd;
        if (cur != MAXWD && wd < cur) before = wd;
    }
    if (first == MAXWD) return;
    u64 to = MAXWD;
    if (backward) {
        to = (cur != MAXWD && before != MAXWD) ? before : last;
    } else {
        to = (cur != MAXWD && after != MAXWD) ? after : first;
    }
    wlib_focus_set(to);
}

u64 wlib_list_row_h(u64 widget) {
    const u64 r = wlib_row_h();
    if (kind_of(widget) == WK_LIST && wlib_wd_get(widget, WD_ICONS) != 0) {
        const u64 lh = wlib_line_height(display_font_px());
        return lh < r ? r + lh : 2 * r;
    }
    return r;
}

// Turns a window y into a row index, with WD_K10 as the first visible row. In a table WD_K9 also
// counts the header line, so one is taken off and the header itself gives MAXWD.
u64 wlib_row_at(u64 widget, u64 y) {
    if (widget >= wlib_wd_count()) return MAXWD;
    const u64 rh = wlib_list_row_h(widget);
    if (rh == 0) return MAXWD;
    const u64 wy = wlib_wd_get(widget, WD_Y);
    const bool table = is_table(widget);
    const u64 start = table ? wy + wlib_row_h() + 5 : wy + 2;
    if (y < start) return MAXWD;
    const u64 rows = wlib_sat_sub(wlib_wd_get(widget, WD_K9), table ? 1 : 0);
    // For a list at y 100 with rows of 24 and first row 3, y 150 gives (150 - 102) / 24 + 3 = 5.
    const u64 row = (y - start) / rh + wlib_wd_get(widget, WD_K10);
    return row < rows ? row : MAXWD;
}

// Scrolls by the least amount that shows the row in full, leaving the repaint to the caller.
void wlib_row_keep_visible(u64 widget, u64 row) {
    if (widget >= wlib_wd_count()) return;
    const u64 rh = wlib_list_row_h(widget);
    if (rh == 0) return;
    u64 room = wlib_sat_sub(wlib_wd_get(widget, WD_H), 4);
    if (is_table(widget)) room = wlib_sat_sub(room, wlib_row_h() + 4);
    const u64 visible = room / rh;
    if (visible == 0) return;
    const u64 first = wlib_wd_get(widget, WD_K10);
    if (row < first) {
        wlib_wd_set(widget, WD_K10, row);
    } else if (row >= first + visible) {
        // Makes the row the last visible one: with 5 visible from 0, row 7 moves the first to 3.
        wlib_wd_set(widget, WD_K10, row + 1 - visible);
    }
}

// Returns the row's first column, cut at 94 bytes, in a shared buffer that the next call
// overwrites. Table rows skip the header line, hence n + 1.
const char* wlib_row_label(u64 widget, u64 n) {
    if (widget >= MAXWD || n >= MAXWD) return nullptr;
    const char* text = reinterpret_cast<const char*>(wlib_wd_get(widget, WD_TEXT));
    const char* item = wlib_item_at(text, is_table(widget) ? n + 1 : n);
    if (item == nullptr) return nullptr;
    u64 k = 0;
    while (k < ROW_LABEL_MAX && item[k] != 0 && item[k] != '\n' && item[k] != '\t') {
        g_ws.row_label[k] = item[k];
        ++k;
    }
    g_ws.row_label[k] = 0;
    return g_ws.row_label;
}

// Finds the n-th line by scanning from the start. An empty line in the middle counts as an item,
// but a final newline adds none: "a\nb\n" has items 0 and 1, and item 2 is null.
const char* wlib_item_at(const char* text, u64 n) {
    if (text == nullptr) return nullptr;
    const char* p = text;
    for (u64 i = 0; i < n; ++i) {
        while (*p != 0 && *p != '\n') ++p;
        if (*p == 0) return nullptr;
        ++p;
    }
    if (*p == 0) return nullptr;
    return p;
}

u64 wlib_item_len(const char* item) {
    if (item == nullptr) return 0;
    u64 n = 0;
    while (item[n] != 0 && item[n] != '\n') ++n;
    return n;
}

u64 wlib_item_count(const char* text) {
    u64 n = 0;
    while (n < MAXWD && wlib_item_at(text, n) != nullptr) ++n;
    return n;
}

// The result may equal item + length when the last column is empty. Before calling
// wlib_column_len, subtract the column's offset from length.
const char* wlib_column_at(const char* item, u64 length, u64 n) {
    if (item == nullptr) return nullptr;
    u64 i = 0;
    for (u64 tabs = 0; tabs < n; ++tabs) {
        while (i < length && item[i] != '\t') ++i;
        if (i >= length) return nullptr;
        ++i;
    }
    return item + i;
}

u64 wlib_column_len(const char* column, u64 length) {
    if (column == nullptr) return 0;
    u64 n = 0;
    while (n < length && column[n] != '\t' && column[n] != 0) ++n;
    return n;
}

u64 wlib_a11y_role(u64 widget) {
    switch (kind_of(widget)) {
        case WK_LABEL:
            return 2;
        case WK_BUTTON:
        case WK_TILE:
            return 3;
        case WK_CHECKBOX:
            return 4;
        case WK_TEXT_FIELD:
        case WK_CODE_EDITOR:
            // Either flag is enough for role 6, so a field with a reveal button keeps it while its
            // text is shown.
            return (flags_of(widget) & (WF_EYE | WF_MASKED)) != 0 ? 6 : 5;
        case WK_LIST:
            return 7;
        case WK_TABLE:
            return 8;
        case WK_TABS:
            return 9;
        case WK_BAR:
            return 10;
        case WK_DROPDOWN:
            return 11;
        case WK_SEPARATOR:
            return 12;
        case WK_SCROLLBAR:
            return 13;
        case WK_SLIDER:
            return 16;
        default:
            return 0;
    }
}

// Values are stored plus one so that a zero slot reads as empty: v 0 matches a stored 1. Without
// an earlier match 32 entries are read, so values must be that long.
const char* wlib_name_lookup(const u64* values, const char* const* names, u64 v) {
    if (values == nullptr || names == nullptr) return nullptr;
    for (u64 i = 0; i < 32; ++i) {
        if (values[i] == v + 1) return names[i];
    }
    return nullptr;
}

// Copies up to a TAB, newline or NUL and zeroes the rest of the n bytes, so the result is
// terminated: "abcdef" with n 4 gives "abc".
void wlib_copy_label(char* buffer, const char* text, u64 n) {
    if (buffer == nullptr || n == 0) return;
    u64 k = 0;
    if (text != nullptr) {
        while (k + 1 < n && text[k] != 0 && text[k] != '\t' && text[k] != '\n') {
            buffer[k] = text[k];
            ++k;
        }
    }
    for (; k < n; ++k) buffer[k] = 0;
}

void wlib_a11y_rec_clear(plat::A11yRecord* record) {
    if (record == nullptr) return;
    *record = plat::A11yRecord{};
}

u64 wlib_row_h() {
    return theme_get(8);
}
u64 wlib_control_h() {
    const u64 c = theme_get(9);
    return c >= 8 ? c - 4 : c;
}
u64 wlib_pad_half() {
    return theme_get(5) / 2;
}
u64 wlib_pad_inner() {
    return wlib_sat_sub(wlib_pad_half(), 1);
}
u64 wlib_row_inner_h() {
    const u64 r = wlib_row_h();
    return r >= 10 ? r - 6 : r;
}
u64 wlib_knob_size() {
    return wlib_sat_sub(wlib_row_inner_h(), 4);
}
u64 wlib_box_size() {
    return wlib_sat_sub(wlib_control_h(), 8);
}
u64 wlib_text_baseline(u64 y, u64 h) {
    const u64 px = display_font_px();
    return y + wlib_sat_sub(h, wlib_line_height(px)) / 2 + wlib_text_ascent(0, px);
}
u64 wlib_inner_x(u64 widget) {
    return wlib_wd_get(widget, WD_X) + 2 * display_scale() + 3;
}
// Centres b in a, but uses a fixed inset of 3 when a is no taller than one row or b does not fit.
u64 wlib_centre_offset(u64 a, u64 b) {
    return (a > wlib_row_h() && b < a) ? (a - b) / 2 : 3;
}

// Drops the registered hooks as well, so kinds have to be registered again. The widget and box
// tables are not touched here.
void wlib_widget_reset_state() {
    g_ws = WidgetState{};
}
