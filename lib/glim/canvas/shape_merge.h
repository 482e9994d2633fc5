// Merged rounded-rectangle groups: up to SHAPE_MERGE_MAX rounded rectangles drawn as
// one shape. Each rectangle is a signed distance field; the fields are joined with a
// smooth union, so rectangles that come close melt into one outline with rounded
// fillets, and the merged field becomes antialiased coverage directly.
//
// Drawing walks the group's box in 16 x 16 tiles and decides per tile, from one field
// value at its centre, whether it is empty, solid (filled as a rectangle) or needs work
// per pixel; tiles along the outline split down to 4 x 4 pixels. Colours are painter
// colours: an alpha byte of 0 means opaque.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"

constexpr std::uint64_t SHAPE_MERGE_MAX = 16;

// Union modes: 0 quadratic smooth minimum, 1 cubic, 2 metaball sum, 3 quadratic
// weighted by the angle between the surfaces (the mode shape_merge_init sets).
constexpr std::int32_t SHAPE_MERGE_QUAD = 0, SHAPE_MERGE_CUBIC = 1, SHAPE_MERGE_METABALL = 2,
                       SHAPE_MERGE_ANGLE = 3;

struct ShapeMerge {
    std::uint64_t count;
    double cx[SHAPE_MERGE_MAX];
    double cy[SHAPE_MERGE_MAX];
    double hw[SHAPE_MERGE_MAX];  // half width, > 0
    double hh[SHAPE_MERGE_MAX];  // half height, > 0
    double radius[SHAPE_MERGE_MAX];
    std::uint32_t colour[SHAPE_MERGE_MAX];  // 0xAARRGGBB, straight alpha
    double k;                               // smoothing distance, pixels
    std::int32_t mode;
    // Statistics of the last draw.
    std::int64_t solid_tiles;
    std::int64_t pixel_tiles;
    std::int64_t empty_tiles;
    std::int64_t evaluations;
};

ShapeMerge shape_merge_init(double k);
std::uint64_t shape_merge_count(const ShapeMerge* sm);
// False (nothing changes) when 16 shapes exist or w or h is not positive.
bool shape_merge_add(ShapeMerge* sm, double x, double y, double w, double h, double r);
// Ignored for an index not below the count.
void shape_merge_set_color(ShapeMerge* sm, std::uint64_t i, std::uint32_t colour);
void shape_merge_fill(Painter* p, ShapeMerge* sm, std::uint32_t colour);
void shape_merge_fill_cull(Painter* p, ShapeMerge* sm, std::uint32_t colour, bool cull);
void shape_merge_fill_colors(Painter* p, ShapeMerge* sm);
void shape_merge_draw(Painter* p, ShapeMerge* sm, std::uint32_t colour, bool cull,
                      bool per_shape_colours);

// The field, in canvas pixels.
double shape_merge_sdf(const ShapeMerge* sm, std::uint64_t i, double px, double py);
double shape_merge_sdf_normal(const ShapeMerge* sm, std::uint64_t i, double px, double py,
                              double* nx, double* ny);
double shape_merge_reach(const ShapeMerge* sm);
double shape_smin_quad(double a, double b, double c);
double shape_smin_cubic(double a, double b, double c);
double shape_merge_metaball(const ShapeMerge* sm, double px, double py, double reach);
// Merged distance (1e9 for an empty group); counts one evaluation.
double shape_merge_field(ShapeMerge* sm, double px, double py);
double shape_merge_cov(double d);
std::uint32_t shape_merge_color_at(const ShapeMerge* sm, double px, double py);
// The one shape that colours a tile of half diagonal t around (px, py), or -1.
std::int64_t shape_merge_owner(const ShapeMerge* sm, double px, double py, double t);
void shape_merge_tile(Canvas* c, ShapeMerge* sm, std::uint32_t colour, std::int64_t x0,
                      std::int64_t y0, std::int64_t x1, std::int64_t y1, double wf, bool cull,
                      bool per_shape_colours);
double shape_abs(double v);
