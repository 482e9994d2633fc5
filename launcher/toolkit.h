// The application toolkit's services that the launcher calls: start-up and the app
// window, the frame step, the scene builders, text fields, the popup menu, the message
// dialog and the text layout report (the toolkit's own headers), and the table view, the
// app-drawn widgets and the drawing calls of the launcher's paint callbacks.
//
// Widget ids are the launcher's own small integers; node indices are the toolkit's,
// change at every rebuild and are -1 for "none". Texts handed over are borrowed.
#pragma once

#include <cstdint>

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_dialog.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_menu.h"
#include "lib/glim/app/tk_report.h"
#include "lib/glim/app/tk_step.h"

// App-drawn buttons: called with (user word, x, y, w, h in device pixels, state bits
// 2 hover, 4 pressed, 8 focused) and then the record itself.
struct TkAppPaintFn {
    void (*fn)(std::uint64_t arg, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
               std::uint64_t state, TkAppPaintFn* self);
};
// App-drawn custom nodes: called with the node's rectangle in device pixels.
struct TkCustomPaintFn {
    void (*fn)(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
               TkCustomPaintFn* self);
};

// App-drawn widgets (sizes in design units).
std::int64_t tk_app_button(std::int64_t parent, std::uint64_t id, const char* text, std::uint64_t w,
                           std::uint64_t h, std::uint64_t arg, TkAppPaintFn* paint);
std::int64_t tk_tile_button(std::int64_t parent, std::uint64_t id, const char* text,
                            std::uint64_t w, std::uint64_t h, std::uint64_t arg,
                            TkAppPaintFn* paint);
std::int64_t tk_custom(std::int64_t parent, std::uint64_t id, std::uint64_t w, std::uint64_t h,
                       TkCustomPaintFn* paint);

// Table view.
std::int64_t tk_text_table(std::int64_t parent, std::uint64_t id, std::uint64_t w, std::uint64_t h,
                           std::uint64_t columns, const char* text);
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

// Drawing for paint callbacks (device pixels).
void tk_draw_icon(std::uint64_t icon, double x, double y, double size, const char* letter);
void tk_draw_text_role(double x, double baseline, double width, const char* text,
                       std::uint64_t size, bool bold, std::uint64_t index);
void tk_fill_rrect_role(double x, double y, double w, double h, double r, std::uint64_t index);
void tk_stroke_rrect_role(double x, double y, double w, double h, double r, std::uint64_t index);
std::uint32_t tk_theme_rgb(std::uint64_t role);
std::uint64_t tk_text_width(const char* text, std::uint64_t size);
