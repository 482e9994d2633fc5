// Drawing under a transform: a filled rounded rectangle, a quadrilateral and a stretched
// image mapped by the top of an XformStack, and hit tests against a transformed
// rectangle. (One line of text under a transform is in xform_text.h.)
//
// Shapes are outlines whose points are mapped one by one into a private coverage raster
// over the mapped bounding box, allocated and released within each call, and composited
// in one colour; curves are flattened after the mapping. Images go the other way: each
// canvas pixel of the mapped box is mapped back into the image by the inverse matrix and
// sampled bilinearly, with an antialiased edge.
//
// Every call takes the transformed path, also for the identity. Colours are passed on
// unchanged: an alpha byte of 0 draws nothing here (callers make their colours opaque).
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/image.h"
#include "lib/glim/canvas/raster.h"
#include "lib/glim/canvas/xform.h"
#include "lib/glim/ui_records/node.h"

// The private raster of one transformed shape or text line.
struct XformCov {
    Raster raster;
    double* cells;  // from the page allocator, owned
    std::int64_t capacity;
    std::int64_t origin_x;  // canvas column of raster column 0
    std::int64_t origin_y;
    std::uint8_t ok;  // 1 when the cells were allocated and the raster is ready
};

void xform_fill_rrect(Painter* p, const XformStack* stack, std::uint32_t colour, double x, double y,
                      double w, double h, double r);
// The quadrilateral P0 P1 P2 P3 in canvas coordinates.
void xform_fill_quad(Painter* p, std::uint32_t colour, double x0, double y0, double x1, double y1,
                     double x2, double y2, double x3, double y3);
// The whole image stretched onto (x, y, w, h) under the top; opacity 0..1.
void xform_draw_image(Painter* p, const XformStack* stack, const ImageView* image, double x,
                      double y, double w, double h, double opacity);
// The same with a tint: 0 keeps the image's colours, any other value paints the image's
// shape in the tint's colour (its alpha byte is ignored).
void xform_draw_image_tinted(Painter* p, const XformStack* stack, const ImageView* image,
                             std::uint32_t tint, double x, double y, double w, double h,
                             double opacity);

// Hit tests: (px, py) mapped back by the inverse of the top falls in the rectangle; a
// singular top hits nothing.
bool xform_hit_rect(const XformStack* stack, double x, double y, double w, double h, double px,
                    double py);
// False for a disabled node; else the node's rectangle under the top.
bool xform_hit_node(const XformStack* stack, const UiNode* node, double px, double py);
// A hit-test closure: the transformed test for the target node (null: every node), the
// plain rectangle test for the others and for a null record.
struct XformHit {
    bool (*fn)(const UiNode* node, double px, double py, const XformHit* self);
    const XformStack* stack;
    const UiNode* target;
};
bool xform_hit_cb(const UiNode* node, double px, double py, const XformHit* record);

// Internal steps, public for tests.
// The raster box of the mapped bounds (minx, miny)-(maxx, maxy): one pixel of margin,
// not below 0, and not beyond limit_w + 1 and limit_h + 1 (the target's size), since
// columns and rows beyond the canvas are never shown.
XformCov xform_cov_new(double minx, double miny, double maxx, double maxy, std::uint64_t limit_w,
                       std::uint64_t limit_h);
void xform_cov_free(XformCov* cov);
void xform_edge_line(XformCov* cov, const Xform& m, double x0, double y0, double x1, double y1);
void xform_edge_cubic(XformCov* cov, const Xform& m, double x0, double y0, double x1, double y1,
                      double x2, double y2, double x3, double y3);
std::uint32_t xform_sample(const ImageView* image, double u, double v);
std::uint32_t xform_utf8_decode(const std::uint8_t* text, std::uint64_t len, std::uint64_t pos,
                                std::uint64_t* length);
double xform_min(double a, double b);
double xform_max(double a, double b);
