// Per-table options of the table view that change how rows are painted and how presses,
// drags and keys act: hover highlight, label rows and indents, a compact text mode with
// ellipsis and right-aligned columns, multi-select with marks, drag select and
// drag-out, drop targets and column resizing. Each option is a field of the table's slot
// (TkTable) that starts off; the toolkit offers no operation that switches one on, so
// an application sets the fields itself. Everything else behaves as in tk_table.h.
//
// Lengths are device pixels; n dp is n times the integer UI scale. Marks, label flags
// and indents exist for rows below TK_TABLE_MARK_ROWS only.
#pragma once

#include <cstdint>

// The step's result when a drag from a row of a drag-out table starts a drag-and-drop.
constexpr std::int64_t TK_RESULT_DRAG_OUT = -5;

// Pointer tracking (the frame step calls these; tk_peers.h): hover outside a drag, drop
// targets during one, every move (also the scrollbar drag), the end of a column resize.
void tk_table_hover(std::int64_t x, std::int64_t y);
void tk_table_hover_drag(std::int64_t x, std::int64_t y);
std::int64_t tk_table_options_drag(std::int64_t x, std::int64_t y, std::int64_t mods);
void tk_table_end_drag();
// True when a drop target was set and is now cleared.
bool tk_table_clear_drag_target();
// A resizable header's column divider under the point.
bool tk_table_divider_at(std::int64_t x, std::int64_t y);
// Pointer shapes the tables ask for: 3 while resizing or over a divider, 2 over a
// selectable row of a hover table, else 0.
bool tk_table_resize_shape(std::int64_t x, std::int64_t y);
bool tk_table_hover_shape(std::int64_t x, std::int64_t y);

// Marks.
bool tk_table_is_marked(std::int64_t slot, std::uint64_t row);
void tk_table_mark(std::int64_t slot, std::uint64_t row, bool on);
void tk_table_clear_marks(std::int64_t slot);
// Clears all marks, then marks the rows from min(from, to) to max(from, to) that exist.
void tk_table_mark_range(std::int64_t slot, std::uint64_t from, std::uint64_t to);
std::uint64_t tk_table_marked_count(std::int64_t slot);

// The text or, when it is wider than `width` at the pixel size, its longest prefix that
// ends before a character start followed by "..." (in a buffer valid until the next
// call). Unchanged when empty, 256 bytes or longer, or when the width is below 24 dp.
const char* tk_table_ellipsis(const char* text, std::uint64_t width, std::uint64_t size);

// Where the table view consults the options.
bool tk_table_is_label(std::int64_t slot, std::uint64_t row);
// The indent of a row's icon and first column in pixels (icons attached only).
std::uint64_t tk_table_indent_px(std::int64_t slot, std::uint64_t row);
// Painted as selected: the marked rows while any is marked, else the selected row.
bool tk_table_shows_selected(std::int64_t slot, std::uint64_t row);
// Compact text mode applies (not with tall rows); the row baseline in it.
bool tk_table_compact(std::int64_t slot);
std::uint64_t tk_table_compact_base(std::int64_t slot, std::uint64_t row);
// A press in the header band: starts a column resize when one is near; true then.
bool tk_table_resize_press(std::int64_t slot, std::int64_t x);
// A press on row `row`: marks and drags; true when the press must report nothing.
bool tk_table_options_press(std::int64_t slot, std::uint64_t row, std::int64_t mods);
// A key moved the selection from `from` to `to`: the row it lands on after skipping
// label rows (`from` when every row is a label row).
std::uint64_t tk_table_key_target(std::int64_t slot, std::uint64_t key, std::uint64_t from,
                                  std::uint64_t to);
// After a key moved the selection: marks follow it.
void tk_table_key_moved(std::int64_t slot);

// Painting: a label row, the hover highlight, a cell in compact text mode (row -1: the
// header), the drop-target outline.
void tk_table_paint_label(std::int64_t slot, std::uint64_t row, double x, double y, double w,
                          double h);
void tk_table_paint_hover(std::int64_t slot, std::uint64_t row, double x, double y, double w,
                          double h);
void tk_table_paint_compact_cell(std::int64_t slot, std::int64_t row, std::uint64_t column,
                                 double cx, double cw, double inset, double base,
                                 std::uint32_t palette);
void tk_table_paint_drop_target(std::int64_t slot, double x, double rows_top, double w,
                                double row_h, std::uint64_t visible);
