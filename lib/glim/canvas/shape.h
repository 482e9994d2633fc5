// Painter-level shapes: rectangles, rounded rectangles, rounded borders, linear
// gradients and elliptic soft spots inside rounded rectangles, plus the small vector
// marks of the control painters (check mark, dash, dot, triangle).
//
// Rounded shapes are outlines of four lines and four cubic quarter arcs traced into the
// painter's raster, finished with the straight middle rows aliased, and composited in
// one colour; gradients and spots blend each covered pixel with its own colour. Colours
// pass through canvas_color_norm (alpha byte 0 draws opaque). Every shape does nothing
// on a painter that is not ready or for a non-positive width or height.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas_painter.h"

// Composites a finished raster at a whole-pixel offset (GPU when attached); the colour
// is passed on unchanged.
void shape_blit_coverage(Painter* p, const Raster* r, std::int64_t dx, std::int64_t dy,
                         std::uint32_t colour);

void shape_fill_rect(Painter* p, std::uint32_t colour, double x, double y, double w, double h);
// Filled and bordered rounded rectangles keep their coverage rows as runs (a few dozen
// shapes, in fixed storage) and draw them from the runs when the same shape comes again
// at the same raster box on a canvas where runs draw what the raster draws
// (canvas_runs_usable): the same pixels without rasterising again.
void shape_fill_rrect(Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                      double r);
// Border of width g inside the box.
void shape_stroke_rrect(Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                        double r, double g);
// Linear gradient from colour0 at the starting corner to colour1 along (dx, dy).
void shape_gradient_rrect(Painter* p, std::uint32_t colour0, std::uint32_t colour1, double x,
                          double y, double w, double h, double r, double dx, double dy);
// Elliptic soft spot centred (cx, cy) with radii rx, ry, limited to the rounded rectangle.
void shape_spot_rrect(Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                      double r, double cx, double cy, double rx, double ry);

// Closed rounded-rectangle outline, clockwise / counter-clockwise.
void shape_path_rrect(Raster* r, double x, double y, double w, double h, double radius);
void shape_path_rrect_rev(Raster* r, double x, double y, double w, double h, double radius);
constexpr double shape_kappa() {
    return 0.5522847498307933;
}

// Forgets every kept shape (in-process tests only).
void shape_keep_reset();

bool shape_begin(Painter* p, double* ox, double* oy, double x, double y, double w, double h,
                 double margin);
// Chooses and resets the raster box of a shape; false = nothing to draw or no fit.
bool shape_begin_box(Painter* p, double* ox, double* oy, bool clip_test, double x, double y,
                     double w, double h, double margin);
bool shape_clip_rows(const Canvas* c, double* top, double* end, double x0, double x1);
// Raster rows [first, end) in the straight middle of a rounded rectangle (0, 0: none).
void shape_rrect_flat_rows(std::uint64_t* first, std::uint64_t* end, double x, double y, double w,
                           double h, double r, double oy);
bool shape_pixel_bounds(const Canvas* c, std::int64_t* x0, std::int64_t* y0, std::int64_t* x1,
                        std::int64_t* y1, double x, double y, double w, double h);
void shape_gradient_direct(Canvas* c, std::uint32_t colour0, std::uint32_t colour1, double x,
                           double y, double w, double h, double dx, double dy);
void shape_spot_direct(Canvas* c, std::uint32_t colour, double x, double y, double w, double h,
                       double cx, double cy, double rx, double ry);
std::uint32_t shape_lerp_argb(std::uint32_t c0, std::uint32_t c1, double t);
double shape_clamp01(double t);
// Square root by 24 Newton steps; meant for arguments up to about 1.
double shape_sqrt(double x);

// Vector marks; (x, y) is the top-left corner of the mark's square of side s.
void shape_check_mark(Painter* p, std::uint32_t colour, double x, double y, double s,
                      double thickness);
// The check mark drawn up to progress t (0..1).
void shape_check_mark_anim(Painter* p, std::uint32_t colour, double x, double y, double s,
                           double thickness, double t);
// A line drawn as a row of filled squares of side width.
void shape_thick_line(Painter* p, std::uint32_t colour, double x0, double y0, double x1, double y1,
                      double width);
void shape_dot(Painter* p, std::uint32_t colour, double x, double y, double d);
// direction: 0 down, 1 up, 2 left, other right.
void shape_triangle(Painter* p, std::uint32_t direction, std::uint32_t colour, double x, double y,
                    double s);
void shape_triangle_down(Painter* p, std::uint32_t colour, double x, double y, double s);
void shape_dash(Painter* p, std::uint32_t colour, double x, double y, double s, double thickness);
