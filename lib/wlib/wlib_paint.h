// Paint driver and present: each window's damage list becomes pixels on the screen. A
// window with a shared pixel buffer is presented straight from it (one present call per
// rectangle); any other window, and a shared one whose present fails, is painted strip
// by strip into the screen band (background, then the tooltip or every widget meeting
// the strip) and each strip is copied to the window service. Beside the driver: the
// window background, the per-widget paint dispatch with the canvas blit, tooltip
// windows, the animation slots, the radius roles with their trace, the focus ring and
// aligned text.
#pragma once

#include <cstdint>

// Paint passes; each answers the pixels painted.
std::uint64_t wlib_paint_all_timed();
std::uint64_t wlib_paint_all();
std::uint64_t wlib_paint_all_full();
std::uint64_t wlib_paint_window(std::uint64_t window);
std::uint64_t wlib_paint_rect(std::uint64_t window, std::uint64_t x0, std::uint64_t y0,
                              std::uint64_t x1, std::uint64_t y1);
// Copies cols x rows band pixels at window position (x, y) to the window; the raw result
// of the strip copy, 0 when nothing was sent.
std::int64_t wlib_present_band(std::uint64_t handle, std::uint64_t x, std::uint64_t y,
                               std::uint64_t cols, std::uint64_t rows);

void wlib_paint_background(std::uint64_t window, std::uint64_t x, std::uint64_t y, std::uint64_t w,
                           std::uint64_t h);
void wlib_paint_widget(std::uint64_t widget);
void wlib_canvas_blit(std::uint64_t widget);

// Tooltip windows (one at a time); coordinates are screen pixels.
std::uint64_t wlib_tooltip_width(const char* text);
void wlib_tooltip_show(const char* text, std::uint64_t x, std::uint64_t y);
void wlib_tooltip_follow(std::uint64_t x, std::uint64_t y);
void wlib_tooltip_hide();
void wlib_tooltip_paint(std::uint64_t window);
std::uint64_t wlib_tooltip_window();  // 9 when none is open

// Animation slots.
std::uint64_t wlib_anim_start(std::uint64_t what, std::uint64_t window, std::uint64_t widget,
                              std::uint64_t speed, std::uint64_t extra);
std::uint64_t wlib_anim_step();
std::uint64_t wlib_anim_get(std::uint64_t slot, std::uint64_t word);
void wlib_anim_set(std::uint64_t slot, std::uint64_t word, std::uint64_t value);
std::uint64_t wlib_anim_high_water();

// Radius roles and their trace.
std::uint64_t wlib_radius_by_type(std::uint64_t type);
std::uint64_t wlib_radius_for(std::uint64_t role, std::uint64_t type, std::uint64_t w,
                              std::uint64_t h);
void wlib_radius_log(std::uint64_t role, std::uint64_t type, std::uint64_t radius, std::uint64_t w,
                     std::uint64_t h);
void wlib_radius_log_reset();
const char* wlib_role_name(std::uint64_t role);

// Focus ring, visual state and aligned text.
void wlib_focus_ring(std::uint64_t widget);
void wlib_focus_ring_at(std::uint64_t widget, std::uint64_t x, std::uint64_t y, std::uint64_t w,
                        std::uint64_t h);
std::uint64_t wlib_visual_state(std::uint64_t widget);
std::uint64_t wlib_text_aligned(std::uint64_t font, std::uint64_t size, std::uint64_t x,
                                std::uint64_t baseline, std::uint64_t width, const char* text,
                                std::uint64_t length, std::uint64_t colour, std::uint64_t align);
// The x at which the last aligned text started (for the text trace).
std::uint64_t wlib_text_aligned_x();
// The text trace line of a widget painter (when tracing): "wlib: text win=" handle " kind="
// " x=" (the last aligned start) " base=" " fg=" " bg=" " tw=" " ax=" " ay=" (the window's
// client area) " nq=" " nv=" " t=" and the text's bytes while the line has room. With a
// non-zero px the second form "wlib: text2 win=" carries " px=" px before " t=".
void wlib_text_trace(std::uint64_t widget, std::uint64_t kind, std::uint64_t baseline,
                     std::uint64_t fg, std::uint64_t bg, std::uint64_t text_w, std::uint64_t nq,
                     std::uint64_t nv, const char* text, std::uint64_t length, std::uint64_t px);

void wlib_paint_reset_state();
