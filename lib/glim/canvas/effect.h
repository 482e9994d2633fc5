// Soft shadow of a rounded rectangle: the same box moved down by a lift, with a smooth
// falloff of width blur, computed per pixel from an approximate distance. It is painted
// only from the casting box's vertical centre downwards and not under the box itself,
// so a translucent card does not show its own shadow through its body.
//
// The colour is used as given: an alpha byte of 0 draws nothing here.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas_painter.h"

// Draws nothing on a painter that is not open.
void effect_shadow_rrect(Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                         double r, double lift, double blur);
// Approximate signed distance from (px, py) to the rounded box with centre (cx, cy),
// half sizes hx, hy of its straight part and radius r; negative inside.
double rbox_q(double px, double py, double cx, double cy, double hx, double hy, double r);
// Integer over with the alpha rounded to a whole byte first.
void effect_over(std::uint32_t* px, std::uint32_t colour, double cov);
// Whole-pixel box clamped to the canvas and to the whole pixels of the clip; false
// when empty.
bool effect_clip_box(const Canvas* c, std::int64_t* x0, std::int64_t* y0, std::int64_t* x1,
                     std::int64_t* y1, double x, double y, double w, double h);
// Nearest integer, halves away from zero; floor; ceiling (NaN gives 0, huge values clamp).
std::int64_t effect_round(double v);
std::int64_t effect_floor(double v);
std::int64_t effect_ceil(double v);
