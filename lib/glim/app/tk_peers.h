// Services of the toolkit's further widget registries that the frame step, the rebuild
// and the paint pass call: the table view, tooltips, toggles, the pointer shape, slider
// labels, icon glyphs, the text area, image and editor views, and the accessibility
// callbacks. Each is defined by the module that owns the registry.
#pragma once

#include <cstdint>

// Table view.
std::uint64_t tk_table_visible_rows(std::int64_t table);
std::int64_t tk_table_drag(std::int64_t x, std::int64_t y, std::int64_t mods);
void tk_table_hover(std::int64_t x, std::int64_t y);
void tk_table_hover_drag(std::int64_t x, std::int64_t y);
// True when a row was highlighted as a drag target and its highlight was cleared.
bool tk_table_clear_drag_target();
std::int64_t tk_table_pointer_down(std::int64_t table, std::int64_t x, std::int64_t y,
                                   std::int64_t mods);
// Row and column of the cell under the point; false when there is none.
bool tk_table_cell_at(std::int64_t table, std::int64_t x, std::int64_t y, std::int64_t* row,
                      std::int64_t* column);
void tk_table_end_drag();
std::int64_t tk_table_key(std::int64_t table, std::uint64_t key);

// Tooltips, toggles, pointer shape, slider labels, icon glyphs.
void tk_tooltip_tick();
void tk_tooltip_hover(std::int64_t x, std::int64_t y);
void tk_tooltip_hide();
void tk_paint_tooltip();
std::uint64_t tk_toggles_changed();
void tk_set_cursor_shape(std::int64_t x, std::int64_t y);
void tk_draw_slider_labels();
void tk_draw_icon_glyph(std::uint32_t code_point, double x, double y, double size,
                        std::uint32_t colour);

// Text area.
void tk_area_pointer(std::int64_t x, std::int64_t y);
void tk_area_key(std::uint64_t key, std::uint64_t node_h);

// Image and editor views.
void tk_image_view_drag(std::int64_t x, std::int64_t y);
std::int64_t tk_image_view_down(std::int64_t x, std::int64_t y);
// The editor view under a point or of a node, -1 none.
std::int64_t tk_editor_view_at(std::int64_t x, std::int64_t y);
std::int64_t tk_editor_view_of_node(std::int64_t node);
// A press on the view: a click in its scrollbar column scrolls, any other click places
// the caret (mods bit 3 extends the selection) and makes the view the dragged one.
// True when the view became the dragged one.
bool tk_editor_view_down(std::int64_t view, std::int64_t x, std::int64_t y, std::int64_t mods);
void tk_editor_view_drag(std::int64_t view, std::int64_t x, std::int64_t y);
void tk_editor_view_key(std::int64_t view, std::uint64_t key);

// Accessibility: registers the scene snapshot and action callbacks with wlib.
void tk_a11y_register();
