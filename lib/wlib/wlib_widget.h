// Layout boxes, widgets and focus: column, row and grid boxes that place widgets on a
// 4-pixel grid, widget allocation, hit testing, focus and Tab traversal, the list and
// table row functions, the "\n"-item and TAB-column helpers, the accessibility helpers,
// the small metrics the widget painters share, and the widget-kind table through which
// the painters of the kinds other than the canvas supply their drawing and their hit and
// value functions.
#pragma once

#include <cstdint>

#include "platform/a11y.h"

// Operations of a widget kind (the arguments a, b, c by operation):
enum WlibKindOp : std::uint64_t {
    WLIB_OP_PAINT = 1,       // (): draw the widget into the band inside the current clip
    WLIB_OP_PLACE_H = 2,     // (width): its height in a column box, 0 for the default
    WLIB_OP_EYE_HIT = 3,     // (x): 1 when x lies on a text field's reveal button
    WLIB_OP_EYE_TOGGLE = 4,  // (): show or hide a text field's text
    WLIB_OP_CARET_X = 5,     // (byte offset): x of a text field's caret at that offset
    WLIB_OP_ITEM_AT = 6,     // (x, y): tab or table column under the pointer, MAXWD for none
    WLIB_OP_VALUE_AT = 7,    // (x): a slider takes its value from x; answers the value
    WLIB_OP_SELECT = 8,      // (row, mode): list multi-selection, see WLIB_SELECT_*
    WLIB_OP_PRESS = 9,       // (x, y, bits): photo viewer or code editor press
    WLIB_OP_DRAG = 10,       // (x, y, bits): photo viewer or code editor drag
    WLIB_OP_KEY = 11,        // (key): editing keys of a text field or code editor
};
constexpr std::uint64_t WLIB_SELECT_TOGGLE = 1, WLIB_SELECT_EXTEND = 2, WLIB_SELECT_ANCHOR = 3;

// The closure of one widget kind: called with (op, widget, a, b, c) and the record.
struct WlibKindHook {
    std::uint64_t (*fn)(std::uint64_t op, std::uint64_t widget, std::uint64_t a, std::uint64_t b,
                        std::uint64_t c, const WlibKindHook* self);
};
// Registers the closure of a kind (null: the kind draws nothing and has no hit or value
// functions). The canvas kind is wlib's own and cannot be replaced.
void wlib_kind_set_hook(std::uint64_t kind, const WlibKindHook* hook);
const WlibKindHook* wlib_kind_hook(std::uint64_t kind);
// Calls the closure of the widget's kind; 0 when the kind has none.
std::uint64_t wlib_kind_call(std::uint64_t op, std::uint64_t widget, std::uint64_t a = 0,
                             std::uint64_t b = 0, std::uint64_t c = 0);

// Grid.
std::uint64_t wlib_grid_floor(std::uint64_t v);
std::uint64_t wlib_grid_ceil(std::uint64_t v);

// Layout boxes.
std::uint64_t wlib_box_begin(std::uint64_t window, std::uint64_t type, std::uint64_t x,
                             std::uint64_t y, std::uint64_t w, std::uint64_t h,
                             std::uint64_t padding, std::uint64_t gap, std::uint64_t columns);
std::uint64_t wlib_box_column(std::uint64_t window, std::uint64_t x, std::uint64_t y,
                              std::uint64_t w, std::uint64_t h, std::uint64_t padding,
                              std::uint64_t gap);
void wlib_box_end();
void wlib_box_move(std::uint64_t box, std::uint64_t x, std::uint64_t y, std::uint64_t w,
                   std::uint64_t h);
void wlib_relayout();

// Widgets.
void wlib_next_size(std::uint64_t w, std::uint64_t h);
void wlib_wd_set_pref_size(std::uint64_t widget, std::uint64_t w, std::uint64_t h);
std::uint64_t wlib_wd_alloc(std::uint64_t kind, const void* text, std::uint64_t w, std::uint64_t h,
                            bool focusable);
void wlib_box_place(std::uint64_t widget);
std::uint64_t wlib_canvas_create(const std::uint32_t* pixels, std::uint64_t w, std::uint64_t h);
void wlib_canvas_rebind(std::uint64_t widget, const std::uint32_t* pixels, std::uint64_t w,
                        std::uint64_t h, std::uint64_t stride);

// Hit testing and focus.
std::uint64_t wlib_hit_test(std::uint64_t window, std::uint64_t x, std::uint64_t y);
bool wlib_wd_clickable(std::uint64_t widget);
std::uint64_t wlib_focused();
void wlib_focus_set(std::uint64_t widget);
void wlib_focus_next(std::uint64_t window, bool backward);

// Rows and items.
std::uint64_t wlib_list_row_h(std::uint64_t widget);
std::uint64_t wlib_row_at(std::uint64_t widget, std::uint64_t y);
void wlib_row_keep_visible(std::uint64_t widget, std::uint64_t row);
const char* wlib_row_label(std::uint64_t widget, std::uint64_t n);
const char* wlib_item_at(const char* text, std::uint64_t n);
std::uint64_t wlib_item_len(const char* item);
std::uint64_t wlib_item_count(const char* text);
const char* wlib_column_at(const char* item, std::uint64_t length, std::uint64_t n);
std::uint64_t wlib_column_len(const char* column, std::uint64_t length);

// Accessibility helpers.
std::uint64_t wlib_a11y_role(std::uint64_t widget);
const char* wlib_name_lookup(const std::uint64_t* values, const char* const* names,
                             std::uint64_t v);
void wlib_copy_label(char* buffer, const char* text, std::uint64_t n);
void wlib_a11y_rec_clear(plat::A11yRecord* record);

// Metrics of the widget painters (device pixels).
std::uint64_t wlib_row_h();
std::uint64_t wlib_control_h();
std::uint64_t wlib_pad_half();
std::uint64_t wlib_pad_inner();
std::uint64_t wlib_row_inner_h();
std::uint64_t wlib_knob_size();
std::uint64_t wlib_box_size();
std::uint64_t wlib_text_baseline(std::uint64_t y, std::uint64_t h);
std::uint64_t wlib_inner_x(std::uint64_t widget);
std::uint64_t wlib_centre_offset(std::uint64_t a, std::uint64_t b);

void wlib_widget_reset_state();
