// The item-based widget kinds: list (5), table (6), segmented bar (8) and dropdown (9),
// with the list's multi-selection bits, the table's column widths and the icon columns.
// Items are the "\n"-separated lines of the widget's text, table cells its TAB-separated
// columns. The tab strip (7) lives in wlib_tab.h.
//
// Widget words: 7 selected item, body row, segment (+1) or dropdown item; 9 item count
// (a table's includes its header line); 10 first visible item or body row; 11 column
// count; 12 column widths (table) or per-item symbol or colour words (list); 16 per-item
// icon words (negative: a glyph id in the low 16 bits); 25, 26 the selection bit set and
// its number of bits; 27 the selection anchor; 29 two-line rows. The arrays are the
// owner's, one word per item or column.
#pragma once

#include <cstdint>

constexpr std::uint64_t WD_SYMBOLS = 12, WD_ROW_ICONS = 16, WD_MULTI_BITS = 26;

// Multi-selection.
bool wlib_list_is_selected(std::uint64_t widget, std::uint64_t item);
void wlib_list_set_selected(std::uint64_t widget, std::uint64_t item, bool on);
void wlib_list_clear_selection(std::uint64_t widget);
void wlib_list_select_range(std::uint64_t widget, std::uint64_t item);
void wlib_list_set_anchor(std::uint64_t widget, std::uint64_t item);
std::uint64_t wlib_list_anchor(std::uint64_t widget);
// Drawn as selected: the value word or a set bit.
bool wlib_list_shows_selected(std::uint64_t widget, std::uint64_t item);

// Columns and icons.
std::uint64_t wlib_table_column_width(std::uint64_t widget, std::uint64_t column);
// Glyph id of an item's icon, 0 for none.
std::uint64_t wlib_row_icon(std::uint64_t widget, std::uint64_t item);
std::uint64_t wlib_list_icon_w(std::uint64_t widget);
std::uint64_t wlib_table_icon_w(std::uint64_t widget);
// The table column under window x (MAXWD: none).
std::uint64_t wlib_table_column_at(std::uint64_t widget, std::uint64_t x);

// Visible rows of a list and of a table's body.
std::uint64_t wlib_list_visible_rows(std::uint64_t widget);
std::uint64_t wlib_table_visible_rows(std::uint64_t widget);

// Painters.
void wlib_paint_list(std::uint64_t widget);
void wlib_paint_table(std::uint64_t widget);
void wlib_paint_bar(std::uint64_t widget);
void wlib_paint_dropdown(std::uint64_t widget);
