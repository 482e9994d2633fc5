/*
 * Fills shapes and draws images through the top matrix of a transform stack, and tests points
 * against transformed rectangles. A fill gets a coverage raster from shape_cov_begin, borrowed
 * from the painter or private, adds a closed outline of mapped edges, and ends in blit_and_free,
 * which composites the raster and gives a private one back. An image instead walks the canvas
 * pixels of its mapped box and looks up the source through the inverse matrix; on a GPU canvas
 * that loop runs between two hooks. Hit tests apply the same inverse to the point.
 */
#include "lib/glim/canvas/xform_draw.h"

#include <cmath>

#include "lib/base/num.h"
#include "lib/glim/canvas/gpu_hooks.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/canvas/utf8.h"
#include "platform/memory.h"

namespace {

// Integer value of an already floored or ceiled double (NaN 0, huge values clamped).
std::int64_t to_int(double v) {
    return num_f64_to_i64(v);
}

// Caps the far side of a box one past the canvas: with a limit of 800, 5000 becomes 801 and 300
// stays. From 2^62 up the cap is a fixed 2^62, so the cast and the + 1 stay in the signed range.
// Negative values pass through and leave the box empty.
std::int64_t clamp_hi(std::int64_t v, std::uint64_t limit) {
    // limit + 1 stays far below the i64 range for any real canvas size.
    const std::int64_t hi = limit >= (std::uint64_t{1} << 62)
                                ? (std::int64_t{1} << 62)
                                : static_cast<std::int64_t>(limit) + 1;
    return v > hi ? hi : v;
}

Canvas* target(const Painter* p) {
    return p != nullptr ? canvas_painter_target(p) : nullptr;
}

// The coverage raster of one shape: the painter's own when the shape's box fits its
// cells (nothing is mapped per call), else a private one.
struct ShapeCov {
    // Points at the painter's raster or at own.raster below, so a filled ShapeCov must stay where
    // it is: a copy would still point into the first one.
    Raster* r;
    XformCov own;
    std::int64_t origin_x, origin_y;
};

// The raster box of canvas-space bounds, as xform_cov_new takes it; false when empty.
bool cov_box(double minx, double miny, double maxx, double maxy, std::uint64_t limit_w,
             std::uint64_t limit_h, std::int64_t* x0, std::int64_t* y0, std::uint64_t* w,
             std::uint64_t* h) {
    // The margin is added while the values are still doubles, so huge bounds cannot overflow an
    // integer. Bounds 10.3 to 20.2 give columns 9 to 22 exclusive, a width of 13.
    std::int64_t bx0 = to_int(std::floor(minx) - 1.0), by0 = to_int(std::floor(miny) - 1.0);
    if (bx0 < 0) bx0 = 0;
    if (by0 < 0) by0 = 0;
    const std::int64_t bx1 = clamp_hi(to_int(std::ceil(maxx) + 1.0), limit_w);
    const std::int64_t by1 = clamp_hi(to_int(std::ceil(maxy) + 1.0), limit_h);
    if (bx1 <= bx0 || by1 <= by0) return false;
    *x0 = bx0;
    *y0 = by0;
    *w = static_cast<std::uint64_t>(bx1 - bx0);
    *h = static_cast<std::uint64_t>(by1 - by0);
    return true;
}

// Picks the raster for a shape with these canvas-space bounds. False means there is nothing to
// draw or no memory, and nothing to release; after true the caller adds its edges and then calls
// blit_and_free. The canvas is read without a null test, so callers check target(p) first.
bool shape_cov_begin(Painter* p, ShapeCov* sc, double minx, double miny, double maxx, double maxy) {
    const Canvas* c = target(p);
    // Cleared first so that own.ok is 0 on the borrowed path and blit_and_free leaves the
    // painter's cells alone.
    sc->own = XformCov{};
    sc->r = nullptr;
    std::int64_t x0 = 0, y0 = 0;
    std::uint64_t w = 0, h = 0;
    if (!cov_box(minx, miny, maxx, maxy, c->width, c->height, &x0, &y0, &w, &h)) return false;
    if (p->ready != 0 &&
        raster_reset(&p->raster, w, h, static_cast<double>(x0), static_cast<double>(y0))) {
        sc->r = &p->raster;
        sc->origin_x = x0;
        sc->origin_y = y0;
        return true;
    }
    sc->own = xform_cov_new(minx, miny, maxx, maxy, c->width, c->height);
    if (!sc->own.ok) return false;
    sc->r = &sc->own.raster;
    sc->origin_x = sc->own.origin_x;
    sc->origin_y = sc->own.origin_y;
    return true;
}

// Composites a finished shape raster and releases a private one.
void blit_and_free(Painter* p, ShapeCov* sc, std::uint32_t colour) {
    raster_finish(sc->r);
    shape_blit_coverage(p, sc->r, sc->origin_x, sc->origin_y, colour);
    if (sc->own.ok) xform_cov_free(&sc->own);
}

void edge_line(Raster* r, const Xform& m, double x0, double y0, double x1, double y1) {
    raster_line_to(r, xform_apply_x(m, x0, y0), xform_apply_y(m, x0, y0), xform_apply_x(m, x1, y1),
                   xform_apply_y(m, x1, y1));
}

// An affine map of a cubic Bezier is the cubic of the four mapped control points, so mapping the
// points alone is exact under rotation and skew too.
void edge_cubic(Raster* r, const Xform& m, double x0, double y0, double x1, double y1, double x2,
                double y2, double x3, double y3) {
    raster_cubic(r, xform_apply_x(m, x0, y0), xform_apply_y(m, x0, y0), xform_apply_x(m, x1, y1),
                 xform_apply_y(m, x1, y1), xform_apply_x(m, x2, y2), xform_apply_y(m, x2, y2),
                 xform_apply_x(m, x3, y3), xform_apply_y(m, x3, y3));
}

struct Box {
    double minx, miny, maxx, maxy;
};

// Upright box around the mapped rectangle. Each mapped coordinate is linear in x and y, so its
// extremes lie at the corners and four points are enough. A 10 by 4 rectangle at the origin turned
// by 90 degrees gives (-4, 0) to (0, 10).
Box mapped_box(const Xform& m, double x, double y, double w, double h) {
    const double px[4] = {x, x + w, x + w, x};
    const double py[4] = {y, y, y + h, y + h};
    const double x0 = xform_apply_x(m, px[0], py[0]), y0 = xform_apply_y(m, px[0], py[0]);
    Box b{x0, y0, x0, y0};
    for (int i = 1; i < 4; ++i) {
        const double X = xform_apply_x(m, px[i], py[i]), Y = xform_apply_y(m, px[i], py[i]);
        b.minx = xform_min(b.minx, X);
        b.miny = xform_min(b.miny, Y);
        b.maxx = xform_max(b.maxx, X);
        b.maxy = xform_max(b.maxy, Y);
    }
    return b;
}

void draw_image_cpu(Canvas* canvas, const Xform& inv, const ImageView* image, std::uint32_t tint,
                    double x, double y, double w, double h, double opacity, std::int64_t bx0,
                    std::int64_t by0, std::int64_t bx1, std::int64_t by1) {
    const std::int64_t cw = static_cast<std::int64_t>(canvas->width);
    const std::int64_t ch = static_cast<std::int64_t>(canvas->height);
    const double iw = static_cast<double>(image->width), ih = static_cast<double>(image->height);
    // How far u moves per canvas pixel straight across the image's left and right edges; sv is the
    // same for v. Dividing by it turns a distance in (u, v) space into canvas pixels: at double
    // size su is 0.5, so 0.25 units inside the edge is half a pixel.
    const double su = std::sqrt(inv.a * inv.a + inv.c * inv.c);
    const double sv = std::sqrt(inv.b * inv.b + inv.d * inv.d);
    if (!(su > 0.0) || !(sv > 0.0)) return;
    const bool tinted = tint != 0;
    const std::uint32_t tint_colour = (tint & 0x00FFFFFFu) | 0xFF000000u;
    for (std::int64_t Y = by0; Y < by1 && Y < ch; ++Y) {
        for (std::int64_t X = bx0; X < bx1 && X < cw; ++X) {
            const double cx = static_cast<double>(X) + 0.5, cy = static_cast<double>(Y) + 0.5;
            const double u = xform_apply_x(inv, cx, cy), v = xform_apply_y(inv, cx, cy);
            // Distance to the nearest edge in canvas pixels plus 0.5, a ramp for smooth edges: a
            // centre half a pixel inside gives 1, one on the edge 0.5, one half a pixel outside 0.
            double e = xform_min(xform_min((u - x) / su, (x + w - u) / su),
                                 xform_min((v - y) / sv, (y + h - v) / sv)) +
                       0.5;
            if (e > 1.0) e = 1.0;
            if (!(e > 0.0)) continue;
            // The - 0.5 puts texel centres at whole numbers: with 4 texels across a width of 8, u
            // one unit in gives 1 / 8 * 4 - 0.5 = 0, the centre of the first texel.
            const std::uint32_t s =
                xform_sample(image, (u - x) / w * iw - 0.5, (v - y) / h * ih - 0.5);
            // Sample alpha, opacity and edge ramp multiply: alpha 255, opacity 0.5 and e 0.5 give
            // 0.25. The colour passed on is made opaque because its alpha is already counted here.
            const double a = static_cast<double>(s >> 24) / 255.0 * opacity * e;
            if (!(a > 0.0)) continue;
            canvas_put_px(canvas, static_cast<std::uint64_t>(X), static_cast<std::uint64_t>(Y),
                          tinted ? tint_colour : ((s & 0x00FFFFFFu) | 0xFF000000u), a);
        }
    }
}

}  // namespace

double xform_min(double a, double b) {
    return b > a ? a : b;
}

double xform_max(double a, double b) {
    return a > b ? a : b;
}

// Builds a private raster. A failure returns ok 0 and owns no memory; with ok 1 the caller must
// hand the result to xform_cov_free.
XformCov xform_cov_new(double minx, double miny, double maxx, double maxy, std::uint64_t limit_w,
                       std::uint64_t limit_h) {
    XformCov cov{};
    raster_init(&cov.raster);
    std::int64_t x0 = 0, y0 = 0;
    std::uint64_t w = 0, h = 0;
    if (!cov_box(minx, miny, maxx, maxy, limit_w, limit_h, &x0, &y0, &w, &h)) return cov;
    const std::uint64_t bytes = raster_cells_bytes(w, h);
    if (bytes == ~std::uint64_t{0} || bytes > (std::uint64_t{1} << 62)) return cov;
    void* cells = plat::page_alloc(bytes);
    if (cells == nullptr) return cov;
    cov.cells = static_cast<double*>(cells);
    cov.capacity = static_cast<std::int64_t>(bytes);
    raster_attach(&cov.raster, cov.cells, bytes);
    if (!raster_reset(&cov.raster, w, h, static_cast<double>(x0), static_cast<double>(y0))) {
        xform_cov_free(&cov);
        return cov;
    }
    cov.origin_x = x0;
    cov.origin_y = y0;
    cov.ok = 1;
    return cov;
}

// Clears the fields as it goes, so a second call frees nothing, and detaches the raster so it
// keeps no pointer to released cells.
void xform_cov_free(XformCov* cov) {
    if (cov->cells != nullptr) plat::page_free(cov->cells, static_cast<std::size_t>(cov->capacity));
    cov->cells = nullptr;
    cov->capacity = 0;
    cov->ok = 0;
    raster_attach(&cov->raster, nullptr, 0);
}

void xform_edge_line(XformCov* cov, const Xform& m, double x0, double y0, double x1, double y1) {
    edge_line(&cov->raster, m, x0, y0, x1, y1);
}

void xform_edge_cubic(XformCov* cov, const Xform& m, double x0, double y0, double x1, double y1,
                      double x2, double y2, double x3, double y3) {
    edge_cubic(&cov->raster, m, x0, y0, x1, y1, x2, y2, x3, y3);
}

void xform_fill_quad(Painter* p, std::uint32_t colour, double x0, double y0, double x1, double y1,
                     double x2, double y2, double x3, double y3) {
    const Canvas* c = target(p);
    if (c == nullptr) return;
    const double minx = xform_min(xform_min(x0, x1), xform_min(x2, x3));
    const double miny = xform_min(xform_min(y0, y1), xform_min(y2, y3));
    const double maxx = xform_max(xform_max(x0, x1), xform_max(x2, x3));
    const double maxy = xform_max(xform_max(y0, y1), xform_max(y2, y3));
    ShapeCov cov;
    if (!shape_cov_begin(p, &cov, minx, miny, maxx, maxy)) return;
    raster_line_to(cov.r, x0, y0, x1, y1);
    raster_line_to(cov.r, x1, y1, x2, y2);
    raster_line_to(cov.r, x2, y2, x3, y3);
    raster_line_to(cov.r, x3, y3, x0, y0);
    blit_and_free(p, &cov, colour);
}

void xform_fill_rrect(Painter* p, const XformStack* stack, std::uint32_t colour, double x, double y,
                      double w, double h, double r) {
    const Canvas* c = target(p);
    if (c == nullptr || stack == nullptr) return;
    if (!(w > 0.0) || !(h > 0.0)) return;
    const Xform m = xform_stack_top(stack);
    // A radius past half the shorter side would make the corners overlap: 100 by 20 with r 50 uses
    // 10.
    const double half = (w > h ? h : w) / 2.0;
    double rr = r > half ? half : r;
    // Negative and NaN radii become square corners.
    if (!(rr >= 0.0)) rr = 0.0;
    if (rr == 0.0) {
        xform_fill_quad(p, colour, xform_apply_x(m, x, y), xform_apply_y(m, x, y),
                        xform_apply_x(m, x + w, y), xform_apply_y(m, x + w, y),
                        xform_apply_x(m, x + w, y + h), xform_apply_y(m, x + w, y + h),
                        xform_apply_x(m, x, y + h), xform_apply_y(m, x, y + h));
        return;
    }
    const Box b = mapped_box(m, x, y, w, h);
    ShapeCov cov;
    if (!shape_cov_begin(p, &cov, b.minx, b.miny, b.maxx, b.maxy)) return;
    Raster* R = cov.r;
    // Each corner's control points lie k from the arc's ends, towards the corner. The pieces run
    // clockwise in local space, each starting where the one before ended, so the outline closes at
    // (x + rr, y).
    const double k = rr * shape_kappa();
    const double x1 = x + w, y1 = y + h;
    edge_line(R, m, x + rr, y, x1 - rr, y);
    edge_cubic(R, m, x1 - rr, y, x1 - rr + k, y, x1, y + rr - k, x1, y + rr);
    edge_line(R, m, x1, y + rr, x1, y1 - rr);
    edge_cubic(R, m, x1, y1 - rr, x1, y1 - rr + k, x1 - rr + k, y1, x1 - rr, y1);
    edge_line(R, m, x1 - rr, y1, x + rr, y1);
    edge_cubic(R, m, x + rr, y1, x + rr - k, y1, x, y1 - rr + k, x, y1 - rr);
    edge_line(R, m, x, y1 - rr, x, y + rr);
    edge_cubic(R, m, x, y + rr, x, y + rr - k, x + rr - k, y, x + rr, y);
    blit_and_free(p, &cov, colour);
}

std::uint32_t xform_sample(const ImageView* image, double u, double v) {
    if (image == nullptr || image->width == 0 || image->height == 0) return 0;
    return image_sample_bilinear(image, u, v);
}

void xform_draw_image(Painter* p, const XformStack* stack, const ImageView* image, double x,
                      double y, double w, double h, double opacity) {
    xform_draw_image_tinted(p, stack, image, 0, x, y, w, h, opacity);
}

void xform_draw_image_tinted(Painter* p, const XformStack* stack, const ImageView* image,
                             std::uint32_t tint, double x, double y, double w, double h,
                             double opacity) {
    Canvas* canvas = target(p);
    if (canvas == nullptr || stack == nullptr || canvas->valid == 0) return;
    if (!image_view_valid(image) || !(w > 0.0) || !(h > 0.0)) return;
    const Xform m = xform_stack_top(stack);
    bool ok = false;
    const Xform inv = xform_invert(m, &ok);
    if (!ok) return;
    const Box b = mapped_box(m, x, y, w, h);
    std::int64_t bx0 = to_int(std::floor(b.minx)), by0 = to_int(std::floor(b.miny));
    if (bx0 < 0) bx0 = 0;
    if (by0 < 0) by0 = 0;
    std::int64_t bx1 = clamp_hi(to_int(std::ceil(b.maxx) + 1.0), canvas->width);
    std::int64_t by1 = clamp_hi(to_int(std::ceil(b.maxy) + 1.0), canvas->height);
    if (GpuContext* g = gpu_of_canvas(canvas)) {
        const std::int64_t cw = static_cast<std::int64_t>(canvas->width);
        const std::int64_t ch = static_cast<std::int64_t>(canvas->height);
        // clamp_hi lets the box reach one past the canvas, so it is cut to the exact size before
        // the hooks get it.
        if (bx1 > cw) bx1 = cw;
        if (by1 > ch) by1 = ch;
        if (bx1 <= bx0 || by1 <= by0) return;
        gpu_hooks()->cpu_begin(g, canvas, bx0, by0, bx1, by1);
        draw_image_cpu(canvas, inv, image, tint, x, y, w, h, opacity, bx0, by0, bx1, by1);
        gpu_hooks()->cpu_end(g, canvas, bx0, by0, bx1, by1);
        return;
    }
    draw_image_cpu(canvas, inv, image, tint, x, y, w, h, opacity, bx0, by0, bx1, by1);
}

bool xform_hit_rect(const XformStack* stack, double x, double y, double w, double h, double px,
                    double py) {
    if (stack == nullptr) return false;
    bool ok = false;
    const Xform inv = xform_invert(xform_stack_top(stack), &ok);
    if (!ok) return false;
    const double u = xform_apply_x(inv, px, py), v = xform_apply_y(inv, px, py);
    // Left and top edges count, right and bottom do not: with x 10 and w 5, 15 misses, so
    // neighbours sharing an edge do not both hit.
    return x <= u && u < x + w && y <= v && v < y + h;
}

bool xform_hit_node(const XformStack* stack, const UiNode* node, double px, double py) {
    if (node == nullptr || node_is_disabled(node)) return false;
    return xform_hit_rect(stack, node_x(node), node_y(node), node_w(node), node_h(node), px, py);
}

bool xform_hit_cb(const UiNode* node, double px, double py, const XformHit* record) {
    // The null test comes first since the rest reads the record. A null node gives false on either
    // path.
    if (record == nullptr || (record->target != nullptr && record->target != node))
        return node != nullptr && node_hit(node, px, py);
    return xform_hit_node(record->stack, node, px, py);
}

std::uint32_t xform_utf8_decode(const std::uint8_t* text, std::uint64_t len, std::uint64_t pos,
                                std::uint64_t* length) {
    return utf8_decode_at(text, len, pos, length);
}
