// Band pixel primitives: blending, rectangles and lines, antialiased rounded rectangles,
// one-pixel rings, soft shadows, the theme's divider line and the keep-opaque marks.
// Coordinates and sizes are unsigned window pixels (a coordinate computed below 0 wraps
// and fails the band's bounds tests); colours are 0x00RRGGBB words; alphas 0..255.
// Every write is bounded by the band's clip, width and rows exactly as `band_put_px`, and
// every read behaves as `band_get_px` (lib/wlib/display.h). Callers paint only between
// `band_paint_begin` and `band_paint_end` (see the band paint rule in display.h).
#pragma once

#include <cstdint>

// dst blended with src at alpha a: a = 0 gives dst (mark included), a > 254 gives src,
// else each channel (s a + d (255 - a) + 127) / 255 with a top byte of 0.
std::uint64_t band_blend(std::uint64_t dst, std::uint64_t src, std::uint64_t alpha);
std::uint64_t band_blend_channel(std::uint64_t dst, std::uint64_t src, std::uint64_t alpha,
                                 std::uint64_t inv_alpha);

void band_fill_rect(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                    std::uint64_t colour);
void band_hline(std::uint64_t x, std::uint64_t y, std::uint64_t length, std::uint64_t colour);
void band_vline(std::uint64_t x, std::uint64_t y, std::uint64_t length, std::uint64_t colour);
// 1-pixel outline; only when w > 1 and h > 1.
void band_frame(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                std::uint64_t colour);

// Radius rule of the rounded shapes: min(r, 24), then at most w / 2, then at most h / 2.
std::uint64_t band_radius_limit(std::uint64_t r, std::uint64_t w, std::uint64_t h);

void band_rrect_fill(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                     std::uint64_t radius, std::uint64_t colour);
void band_rrect_bordered(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                         std::uint64_t radius, std::uint64_t border, std::uint64_t border_colour,
                         std::uint64_t fill_colour);
void band_rrect_outline(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                        std::uint64_t radius, std::uint64_t thickness, std::uint64_t colour);
// 1-pixel antialiased rounded ring blended at alpha.
void band_ring(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
               std::uint64_t radius, std::uint64_t colour, std::uint64_t alpha);
// Soft shadow of `rings` rings around the box, strength in percent 0..100.
void band_shadow(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                 std::uint64_t radius, std::uint64_t strength, std::uint64_t rings,
                 std::uint64_t colour);
// Horizontal line at the theme's divider opacity (theme value 12).
void band_divider(std::uint64_t x, std::uint64_t y, std::uint64_t length, std::uint64_t colour);

// a - b, or 0 when b >= a.
std::uint64_t band_sat_sub(std::uint64_t a, std::uint64_t b);
// Coverage 0..255 of the corner pixel whose near corner lies (dx, dy) whole pixels from
// the centre of a disc of radius r.
std::uint64_t band_corner_coverage(std::uint64_t dx, std::uint64_t dy, std::uint64_t r);
// Coverage 0..255 of pixel (px, py) by the disc of radius r centred at (cx, cy), from
// 4 x 4 samples at odd eighths.
std::uint64_t wlib_circle_cov(std::uint64_t px, std::uint64_t py, std::uint64_t cx,
                              std::uint64_t cy, std::uint64_t r);

// Keep-opaque marks; both do nothing unless the theme makes windows translucent.
void band_mark_opaque(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h);
void band_mark_ink_opaque(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h);
