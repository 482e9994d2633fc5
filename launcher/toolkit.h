// The application toolkit's services that the launcher calls: start-up and the app
// window, the frame step, the scene builders, text fields, the table view, the popup
// menu, the message dialog and the drawing calls of the launcher's paint callbacks.
//
// Widget ids are the launcher's own small integers; node indices are the toolkit's and
// change at every rebuild (all ones for "none"). Texts handed over are borrowed.
#pragma once

#include <cstdint>

// Closures: a record whose first member is the function, called with the arguments and
// then the record itself.
struct TkBuildClosure {
    void (*fn)(const TkBuildClosure* self);
};
// App-drawn buttons: (user word, x, y, w, h in device pixels, state bits 2 hover,
// 4 pressed, 8 focused).
struct TkPaintClosure {
    void (*fn)(std::uint64_t arg, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
               std::uint64_t state, const TkPaintClosure* self);
};
// App-drawn custom nodes: the node's rectangle in device pixels.
struct TkCustomClosure {
    void (*fn)(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
               const TkCustomClosure* self);
};

// Start-up, window and loop control.
void tk_set_init_switches(bool no_hit, bool no_clip);
bool tk_init_wlib();
void glimapp_want_back_buffer(bool wanted);
bool tk_start(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, const char* title,
              std::uint64_t flags, const TkBuildClosure* build);
void tk_set_title(const char* text);
void tk_set_window_flag1(bool hidden);
void tk_set_window_flag4(std::uint64_t value);
std::uint64_t tk_window_handle();
bool tk_window_active();
bool tk_running();
std::uint64_t tk_scaled(std::uint64_t n);

// The frame step and input.
std::int64_t tk_step();
std::uint64_t tk_key_count();
std::uint64_t tk_last_key();
std::int64_t tk_context_x();
std::int64_t tk_context_y();
void tk_pointer_leave();
void tk_request_rebuild();
void tk_focus_widget(std::uint64_t id);
std::uint64_t tk_focused_widget();
std::uint64_t tk_widget_at(std::int64_t x, std::int64_t y);

// Scene builders (sizes in design units).
std::uint64_t tk_content_root();
std::uint64_t tk_row(std::uint64_t parent);
std::uint64_t tk_spacer(std::uint64_t parent, std::uint64_t w, std::uint64_t h);
std::uint64_t tk_separator(std::uint64_t parent);
std::uint64_t tk_text_line(std::uint64_t parent, const char* text);
std::uint64_t tk_button(std::uint64_t parent, const char* text, std::uint64_t id);
std::uint64_t tk_default_button(std::uint64_t parent, const char* text, std::uint64_t id);
std::uint64_t tk_icon_button(std::uint64_t parent, std::uint64_t code_point, const char* text,
                             std::uint64_t id);
std::uint64_t tk_app_button(std::uint64_t parent, std::uint64_t id, const char* text,
                            std::uint64_t w, std::uint64_t h, std::uint64_t arg,
                            const TkPaintClosure* paint);
std::uint64_t tk_tile_button(std::uint64_t parent, std::uint64_t id, const char* text,
                             std::uint64_t w, std::uint64_t h, std::uint64_t arg,
                             const TkPaintClosure* paint);
std::uint64_t tk_custom(std::uint64_t parent, std::uint64_t id, std::uint64_t w, std::uint64_t h,
                        const TkCustomClosure* paint);
void tk_set_size(std::uint64_t node, std::uint64_t w, std::uint64_t h);
void tk_set_gap(std::uint64_t node, std::uint64_t gap);
void tk_set_padding(std::uint64_t node, std::uint64_t p);
void tk_set_grow(std::uint64_t node, std::uint64_t n);

// Text fields.
std::uint64_t tk_text_field(std::uint64_t parent, std::uint64_t id, std::uint64_t width,
                            const char* text);
void tk_set_placeholder(std::uint64_t id, const char* text);
const char* tk_field_text(std::uint64_t id);
void tk_set_field_text(std::uint64_t id, const char* text);

// Table view.
std::uint64_t tk_text_table(std::uint64_t parent, std::uint64_t id, std::uint64_t w,
                            std::uint64_t h, std::uint64_t columns, const char* text);
void tk_set_tall_rows(std::uint64_t id, bool on);
void tk_set_table_icons(std::uint64_t id, const std::uint64_t* icons);
void tk_set_table_activate(std::uint64_t id, bool on);
void tk_table_select(std::uint64_t id, std::uint64_t row);
std::uint64_t tk_table_selected(std::uint64_t id);
std::uint64_t tk_table_text_x(std::uint64_t id);
std::uint64_t tk_table_row_h(std::uint64_t id);
std::uint64_t tk_table_text_base(std::uint64_t id, std::uint64_t row);
std::uint64_t tk_table_icon_x(std::uint64_t id);
std::uint64_t tk_table_icon_y(std::uint64_t id, std::uint64_t row);

// Popup menu and message dialog.
void tk_menu_open(std::uint64_t x, std::uint64_t y, std::uint64_t width, const char* labels,
                  std::uint64_t count);
bool tk_menu_is_open();
std::uint64_t tk_menu_take_choice();
void tk_dialog_open(const char* title, const char* text, const char* first, const char* second);
void tk_dialog_select(std::uint64_t button);
std::uint64_t tk_dialog_take_result();

// Drawing for paint callbacks (device pixels), geometry and reports.
void tk_draw_icon(std::uint64_t handle, std::int64_t x, std::int64_t y, std::uint64_t size,
                  const char* letter);
void tk_draw_text_role(std::int64_t x, std::int64_t baseline, std::int64_t clip_w, const char* text,
                       std::uint64_t size, bool bold, std::uint64_t colour);
void tk_fill_rrect_role(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                        std::int64_t r, std::uint64_t colour);
void tk_stroke_rrect_role(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                          std::int64_t r, std::uint64_t colour);
std::uint64_t tk_theme_rgb(std::uint64_t index);
std::uint64_t tk_text_width(const char* text, std::uint64_t size);
std::uint64_t tk_node_of_widget(std::uint64_t id);
std::uint64_t tk_node_x(std::uint64_t node);
std::uint64_t tk_node_y(std::uint64_t node);
std::uint64_t tk_node_w(std::uint64_t node);
std::uint64_t tk_node_h(std::uint64_t node);
void tk_text_report();

// "No node" as the toolkit answers it.
constexpr std::uint64_t TK_NO_NODE = 0xFFFFFFFFFFFFFFFFu;
