// The table and list view: a scene node showing rows of one to six columns that scrolls,
// keeps one selected row, can draw an icon per row and two-line ("tall") rows, and
// reports its widget id to the application only by its own activation rule: a double
// click on the same row within 1000 ms, a single click on a row when click activation is
// on, or Enter while it has the focus. Presses on the scrollbar, the header or below the
// last row, navigation keys and the release of any click report nothing.
//
// State lives in a registry of 8 slots in the toolkit block, keyed by widget id and kept
// across rebuilds (scroll position, selection, row height, icons, activation flag, column
// widths, text); the node is made anew by every build. Slots are taken in the order ids
// are first built and never given back. An id built when all 8 are taken gets a node
// that shows no table and takes no table input.
//
// Lengths are device pixels; n dp is n times the toolkit's integer UI scale. Rows are
// 28 dp high, 52 dp when tall; a header band is 28 dp; rows start 2 px below the node's
// top (below the header band when there is one).
#pragma once

#include <cstdint>

#include "lib/glim/app/tk_state.h"
#include "lib/glim/ui_records/ui_ctx.h"

constexpr std::uint64_t TK_TABLE_NO_ROW = ~0ull;  // a selection of -1: none
constexpr std::uint64_t TK_TABLE_CELL_MAX = 198;
constexpr std::uint64_t TK_TABLE_DOUBLE_CLICK_MS = 1000;

// Builders. Sizes in dp; columns are clamped to 1..6. Node index, or -1 on a full scene.
std::int64_t tk_table(std::int64_t parent, std::uint64_t id, std::uint64_t width_dp,
                      std::uint64_t height_dp, std::uint64_t columns, bool header,
                      std::uint64_t rows, TkCellProvider* provider);
// Rows end at '\n' (a last line without one is not a row), cells are separated by '\t'.
// The text is borrowed and must stay unchanged while the scene shows it.
std::int64_t tk_text_table(std::int64_t parent, std::uint64_t id, std::uint64_t width_dp,
                           std::uint64_t height_dp, std::uint64_t columns, const char* text);

// Setters; an id without a slot does nothing.
void tk_set_tall_rows(std::uint64_t id, bool on);
// One icon word per row (borrowed; it must hold a word for every row).
void tk_set_table_icons(std::uint64_t id, const std::uint64_t* icons);
void tk_set_table_activate(std::uint64_t id, bool on);
void tk_table_select(std::uint64_t id, std::uint64_t row);
std::uint64_t tk_table_selected(std::uint64_t id);

// Geometry in pixels of the current layout; 0 for an id without a slot.
std::uint64_t tk_table_text_x(std::uint64_t id);
std::uint64_t tk_table_row_h(std::uint64_t id);
std::uint64_t tk_table_row_y(std::uint64_t id, std::uint64_t row);
std::uint64_t tk_table_text_base(std::uint64_t id, std::uint64_t row);
// The box the painter draws a row's icon into: its left edge, its top, its side.
std::uint64_t tk_table_icon_x(std::uint64_t id);
std::uint64_t tk_table_icon_y(std::uint64_t id, std::uint64_t row);
std::uint64_t tk_table_icon_size(std::uint64_t id);

// Palette colours as 0xRRGGBB: 1 text, 2 secondary text, 3 selection, 4 selected text,
// 5 control, any other the field colour.
std::uint32_t tk_theme_rgb(std::uint64_t role);

// Slots.
std::int64_t tk_table_slot(std::uint64_t id);
// The cell's text (row -1: header); valid until the next lookup.
const char* tk_table_cell(std::int64_t slot, std::int64_t row, std::uint64_t column);
std::uint64_t tk_table_column_w(std::int64_t slot, std::uint64_t column);
std::uint64_t tk_table_icon_column_w(std::int64_t slot);
// True for a node the table builders made, with a slot or without one.
bool tk_table_node_built(std::int64_t node);
void tk_table_keep_visible(std::int64_t slot);
// Sets the first visible row from a pointer y over the scrollbar zone.
void tk_table_scroll_drag(std::int64_t slot, std::int64_t y);

// Painting: the table node's paint callback, and one row's icon into a b x b box whose
// left edge is x and which is centred in the row; b is 22 dp, or 32 dp for rows of 44 dp
// or more, at most the row height. The getters above give the same box.
void tk_paint_table(std::uint64_t user, UiContext* ctx, UiNode* node);
void tk_draw_table_icon(std::uint64_t icon, double x, double row_y, double row_h, const char* text,
                        bool selected);

// The frame step's table operations are declared in tk_peers.h.
