/*
 * Joins a group of rounded rectangles into one signed field, negative inside, and turns it into
 * pixel coverage on a canvas. A caller starts with shape_merge_init, adds shapes, sets their
 * colours and then fills; the fill functions end in shape_merge_draw, which clips the group's box
 * to the canvas and hands tiles to shape_merge_tile. Bounds on the field let a tile be skipped,
 * filled or split, and pixel_pass samples what remains. The struct holds the counters as well as
 * the shapes, so drawing writes to it.
 */
#include "lib/glim/canvas/shape_merge.h"

#include <cmath>

#include "lib/base/num.h"
#include "lib/glim/canvas/shape.h"

namespace {

double dmin(double a, double b) {
    return a < b ? a : b;
}

double dmax(double a, double b) {
    return a > b ? a : b;
}

// Index of the nearest shape (the first of equal distances) and its distance.
std::uint64_t nearest(const ShapeMerge* sm, double px, double py, double* dist, double* out) {
    // Needs at least one shape, which both callers check first. Every distance stays in dist, so
    // callers can compare the others with the winner without evaluating them again.
    std::uint64_t j = 0;
    for (std::uint64_t i = 0; i < sm->count; ++i) {
        dist[i] = shape_merge_sdf(sm, i, px, py);
        if (i == 0 || dist[i] < dist[j]) j = i;
    }
    *out = dist[j];
    return j;
}

// Samples the field at pixel centres. The tiles of one draw do not overlap, so a translucent
// colour is blended once per pixel. An owner of 0 or more saves the colour blend; -1 means it must
// be worked out per pixel.
void pixel_pass(Canvas* c, ShapeMerge* sm, std::uint32_t colour, std::int64_t x0, std::int64_t y0,
                std::int64_t x1, std::int64_t y1, bool per_shape_colours, std::int64_t owner) {
    ++sm->pixel_tiles;
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
            const double px = static_cast<double>(x) + 0.5, py = static_cast<double>(y) + 0.5;
            const double cov = shape_merge_cov(shape_merge_field(sm, px, py));
            if (!(cov > 0.0)) continue;
            std::uint32_t col = colour;
            if (per_shape_colours)
                col = owner >= 0 ? sm->colour[owner] : shape_merge_color_at(sm, px, py);
            canvas_put_px(c, static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y), col,
                          cov);
        }
    }
}

}  // namespace

double shape_abs(double v) {
    return v < 0.0 ? -v : v;
}

// A k that is not positive gives a reach of 0, which turns the smooth union into a plain one in
// every mode.
ShapeMerge shape_merge_init(double k) {
    ShapeMerge sm{};
    for (std::uint64_t i = 0; i < SHAPE_MERGE_MAX; ++i) sm.colour[i] = 0xFF000000u;
    sm.k = k;
    sm.mode = SHAPE_MERGE_ANGLE;
    return sm;
}

std::uint64_t shape_merge_count(const ShapeMerge* sm) {
    return sm->count;
}

// The negated comparisons also refuse NaN sizes. The radius is held between 0 and half the shorter
// side: a 40 x 20 box with r = 15 gets 10. The colour restarts at opaque black, so
// shape_merge_set_color has to follow the add.
bool shape_merge_add(ShapeMerge* sm, double x, double y, double w, double h, double r) {
    if (sm->count >= SHAPE_MERGE_MAX || !(w > 0.0) || !(h > 0.0)) return false;
    const std::uint64_t i = sm->count;
    const double hw = w * 0.5, hh = h * 0.5;
    sm->cx[i] = x + hw;
    sm->cy[i] = y + hh;
    sm->hw[i] = hw;
    sm->hh[i] = hh;
    double rr = dmin(r, dmin(hw, hh));
    if (!(rr >= 0.0)) rr = 0.0;
    sm->radius[i] = rr;
    sm->colour[i] = 0xFF000000u;
    sm->count = i + 1;
    return true;
}

void shape_merge_set_color(ShapeMerge* sm, std::uint64_t i, std::uint32_t colour) {
    if (i < sm->count) sm->colour[i] = canvas_color_norm(colour);
}

// Measures to the box shrunk by r on each side, then subtracts r to round the corners. With half
// sizes 20 and 10, r = 4 and a point 19 right and 10 below the centre, qx = 3 and qy = 4, so the
// result is 5 - 4 = 1, just outside the corner. At the centre it is -6 - 4 = -10.
double shape_merge_sdf(const ShapeMerge* sm, std::uint64_t i, double px, double py) {
    const double r = sm->radius[i];
    const double qx = shape_abs(px - sm->cx[i]) - sm->hw[i] + r;
    const double qy = shape_abs(py - sm->cy[i]) - sm->hh[i] + r;
    const double mx = dmax(qx, 0.0), my = dmax(qy, 0.0);
    return std::sqrt(mx * mx + my * my) + dmin(dmax(qx, qy), 0.0) - r;
}

double shape_merge_sdf_normal(const ShapeMerge* sm, std::uint64_t i, double px, double py,
                              double* nx, double* ny) {
    const double r = sm->radius[i];
    const double qx = shape_abs(px - sm->cx[i]) - sm->hw[i] + r;
    const double qy = shape_abs(py - sm->cy[i]) - sm->hh[i] + r;
    const double sx = px - sm->cx[i] < 0.0 ? -1.0 : 1.0;
    const double sy = py - sm->cy[i] < 0.0 ? -1.0 : 1.0;
    const double mx = dmax(qx, 0.0), my = dmax(qy, 0.0);
    const double L = std::sqrt(mx * mx + my * my);
    if (L > 0.0) {
        *nx = sx * mx / L;
        *ny = sy * my / L;
        return L - r;
    }
    // Inside the shrunk box the corner vector has no length, so the normal points to the nearer
    // side instead. It flips abruptly where qx equals qy.
    if (qx > qy) {
        *nx = sx;
        *ny = 0.0;
        return qx - r;
    }
    *nx = 0.0;
    *ny = sy;
    return qy - r;
}

// The largest difference between two distances that still blends. The factors make the modes
// agree: two facing edges k apart just meet halfway, where both distances are k / 2. The quadratic
// dip there is 2k / 4, the cubic one 3k / 6, and the metaball sum reaches 1.
double shape_merge_reach(const ShapeMerge* sm) {
    if (!(sm->k > 0.0)) return 0.0;
    switch (sm->mode) {
        case SHAPE_MERGE_CUBIC:
            return 3.0 * sm->k;
        case SHAPE_MERGE_METABALL:
            return sm->k / (2.0 - 1.4142135623730951);
        default:
            return 2.0 * sm->k;
    }
}

// The dip below the plain minimum is deepest, c / 4, at equal inputs and fades to 0 once they
// differ by c. For a = 0, b = 4, c = 8, h is 0.5 and the result is -0.5.
double shape_smin_quad(double a, double b, double c) {
    const double m = dmin(a, b);
    if (!(c > 0.0)) return m;
    double h = c - shape_abs(a - b);
    if (!(h > 0.0)) return m;
    h = h / c;
    return m - h * h * c * 0.25;
}

double shape_smin_cubic(double a, double b, double c) {
    const double m = dmin(a, b);
    if (!(c > 0.0)) return m;
    double h = c - shape_abs(a - b);
    if (!(h > 0.0)) return m;
    h = h / c;
    return m - h * h * h * c * (1.0 / 6.0);
}

double shape_merge_metaball(const ShapeMerge* sm, double px, double py, double reach) {
    double s = 0.0;
    for (std::uint64_t i = 0; i < sm->count; ++i) {
        const double d = shape_merge_sdf(sm, i, px, py);
        if (reach > d) {
            // Each term is 1 on its shape's outline, larger inside, and 0 at the reach.
            const double t = 1.0 - d / reach;
            s += t * t;
        }
    }
    return s;
}

// Modes other than the metaball sum fold the shapes in index order, so with three or more shapes
// the order of adding can alter the fillets.
double shape_merge_field(ShapeMerge* sm, double px, double py) {
    ++sm->evaluations;
    if (sm->count == 0) return 1e9;
    const double R = shape_merge_reach(sm);
    if (sm->mode == SHAPE_MERGE_METABALL && R > 0.0) {
        const double S = shape_merge_metaball(sm, px, py, R);
        if (!(S > 0.0)) return R;
        // Undoes the squaring, so a lone shape gets its own distance back within the reach.
        return R * (1.0 - std::sqrt(S));
    }
    if (sm->mode == SHAPE_MERGE_ANGLE && R > 0.0) {
        double nx = 0.0, ny = 0.0;
        double D = shape_merge_sdf_normal(sm, 0, px, py, &nx, &ny);
        for (std::uint64_t i = 1; i < sm->count; ++i) {
            double mx = 0.0, my = 0.0;
            const double d = shape_merge_sdf_normal(sm, i, px, py, &mx, &my);
            double o = dmin(D, d);
            const double g = R - shape_abs(D - d);
            if (g > 0.0) {
                const double h = g / R;
                // The fillet is scaled by 1 minus the cosine between the normals. Aligned edges
                // give 0, so flush shapes do not swell; a right angle gives the full quadratic
                // dip. Facing surfaces would give 2, and the cap keeps them from dipping deeper
                // than that.
                double f = 1.0 - (nx * mx + ny * my);
                if (f > 1.0) f = 1.0;
                o = o - h * h * R * 0.25 * f;
            }
            // The normal of the nearer surface goes on to the next step; the blended field's own
            // normal is not computed.
            if (D > d) {
                nx = mx;
                ny = my;
            }
            D = o;
        }
        return D;
    }
    double D = shape_merge_sdf(sm, 0, px, py);
    for (std::uint64_t i = 1; i < sm->count; ++i) {
        const double d = shape_merge_sdf(sm, i, px, py);
        if (!(R > 0.0) || sm->mode == SHAPE_MERGE_METABALL)
            D = dmin(D, d);
        else if (sm->mode == SHAPE_MERGE_CUBIC)
            D = shape_smin_cubic(D, d, R);
        else
            D = shape_smin_quad(D, d, R);
    }
    return D;
}

// A ramp one pixel wide centred on the outline: 0.5 at d = 0, full from -0.5 inwards, nothing from
// 0.5 outwards.
double shape_merge_cov(double d) {
    const double c = 0.5 - d;
    if (!(c > 0.0)) return 0.0;
    return c > 1.0 ? 1.0 : c;
}

std::uint32_t shape_merge_color_at(const ShapeMerge* sm, double px, double py) {
    if (sm->count == 0) return 0;
    double dist[SHAPE_MERGE_MAX];
    double dj = 0.0;
    const std::uint64_t j = nearest(sm, px, py, dist, &dj);
    const double R = shape_merge_reach(sm);
    double sum[4] = {0.0, 0.0, 0.0, 0.0}, total = 0.0;
    for (std::uint64_t i = 0; i < sm->count; ++i) {
        double w = 1.0;
        if (i != j) {
            if (!(R > 0.0)) continue;
            w = 1.0 - (dist[i] - dj) / R;
            if (!(w > 0.0)) continue;
            w = w * w;
        }
        const std::uint32_t c = sm->colour[i];
        for (int b = 0; b < 4; ++b) sum[b] += w * static_cast<double>((c >> (24 - 8 * b)) & 0xFF);
        total += w;
    }
    std::uint32_t out = 0;
    for (int b = 0; b < 4; ++b) {
        const double v = sum[b] / total + 0.5;
        const std::uint32_t byte = v >= 255.0 ? 255 : v > 0.0 ? static_cast<std::uint32_t>(v) : 0;
        out |= byte << (24 - 8 * b);
    }
    return out;
}

std::int64_t shape_merge_owner(const ShapeMerge* sm, double px, double py, double t) {
    if (sm->count == 0) return -1;
    double dist[SHAPE_MERGE_MAX];
    double dj = 0.0;
    const std::uint64_t j = nearest(sm, px, py, dist, &dj);
    const double R = shape_merge_reach(sm);
    // Each distance moves by at most t within the tile, so a difference between two can shrink by
    // 2t. Only when every other shape stays a full reach behind even then does one colour hold for
    // the whole tile.
    for (std::uint64_t i = 0; i < sm->count; ++i)
        if (i != j && R > dist[i] - dj - 2.0 * t) return -1;
    return static_cast<std::int64_t>(j);
}

void shape_merge_tile(Canvas* c, ShapeMerge* sm, std::uint32_t colour, std::int64_t x0,
                      std::int64_t y0, std::int64_t x1, std::int64_t y1, double wf, bool cull,
                      bool per_shape_colours) {
    if (!cull) {
        pixel_pass(c, sm, colour, x0, y0, x1, y1, per_shape_colours, -1);
        return;
    }
    const double cx = static_cast<double>(x0 + x1) * 0.5, cy = static_cast<double>(y0 + y1) * 0.5;
    // The extent runs between the outermost pixel centres, hence the minus 1: a 16 x 16 tile gives
    // 7.5 each way and t of about 10.6.
    const double hx = static_cast<double>(x1 - x0 - 1) * 0.5;
    const double hy = static_cast<double>(y1 - y0 - 1) * 0.5;
    const double t = std::sqrt(hx * hx + hy * hy);
    // Bounds of the field over the tile's pixel centres. Every smooth union but the
    // angle-weighted one changes by at most wf per pixel of distance, so the value at
    // the centre bounds the tile. The angle-weighted fillet follows the surface normals,
    // which jump, so that field can jump too; it is bounded instead by the plain union m
    // (1-Lipschitz) from above and by m less a quarter of the reach for each union step
    // that can be active somewhere in the tile from below.
    const double R = shape_merge_reach(sm);
    double lo = 0.0, hi = 0.0;
    if (sm->mode == SHAPE_MERGE_ANGLE && R > 0.0 && sm->count > 1) {
        ++sm->evaluations;
        double m = shape_merge_sdf(sm, 0, cx, cy), S = 0.0;
        for (std::uint64_t i = 1; i < sm->count; ++i) {
            const double d = shape_merge_sdf(sm, i, cx, cy);
            // The step blends only where the running field and d_i lie within R; the
            // running field lies in [m - S, m] and both move by at most t in the tile.
            const double gap = m - d;
            if (gap > -R - 2.0 * t && gap < R + 2.0 * t + S) S += R * 0.25;
            m = dmin(m, d);
        }
        lo = m - t - S;
        hi = m + t;
    } else {
        const double L = wf * t;
        const double dc = shape_merge_field(sm, cx, cy);
        lo = dc - L;
        hi = dc + L;
    }
    const std::int64_t owner = per_shape_colours ? shape_merge_owner(sm, cx, cy, t) : -1;
    // These limits match shape_merge_cov: from 0.5 up no pixel is covered, from -0.5 down every
    // pixel is covered fully.
    if (lo >= 0.5) {
        ++sm->empty_tiles;
        return;
    }
    if (hi <= -0.5) {
        ++sm->solid_tiles;
        // A solid tile where several colours may mix cannot be one rectangle, so it goes on to be
        // split or sampled.
        if (!per_shape_colours || owner >= 0) {
            canvas_fill_rect(c, per_shape_colours ? sm->colour[owner] : colour,
                             static_cast<double>(x0), static_cast<double>(y0),
                             static_cast<double>(x1), static_cast<double>(y1));
            return;
        }
    }
    if (x1 - x0 > 4 || y1 - y0 > 4) {
        // The first half takes the odd pixel: 5 splits into 3 and 2. A side of 1 leaves its second
        // half empty, and the checks below skip it.
        const std::int64_t mx = x0 + ((x1 - x0 + 1) >> 1), my = y0 + ((y1 - y0 + 1) >> 1);
        shape_merge_tile(c, sm, colour, x0, y0, mx, my, wf, cull, per_shape_colours);
        if (x1 > mx) shape_merge_tile(c, sm, colour, mx, y0, x1, my, wf, cull, per_shape_colours);
        if (y1 > my) shape_merge_tile(c, sm, colour, x0, my, mx, y1, wf, cull, per_shape_colours);
        if (x1 > mx && y1 > my)
            shape_merge_tile(c, sm, colour, mx, my, x1, y1, wf, cull, per_shape_colours);
        return;
    }
    pixel_pass(c, sm, colour, x0, y0, x1, y1, per_shape_colours, owner);
}

void shape_merge_draw(Painter* p, ShapeMerge* sm, std::uint32_t colour, bool cull,
                      bool per_shape_colours) {
    sm->solid_tiles = sm->pixel_tiles = sm->empty_tiles = sm->evaluations = 0;
    if (sm->count == 0 || p == nullptr) return;
    Canvas* c = canvas_painter_target(p);
    if (c == nullptr || c->valid == 0) return;
    const std::uint32_t col = canvas_color_norm(colour);
    // With a GPU attached each shape is drawn as its own rounded rectangle, with no fillets, and
    // the counters stay 0.
    if (canvas_gpu(c) != nullptr) {
        for (std::uint64_t i = 0; i < sm->count; ++i)
            shape_fill_rrect(p, per_shape_colours ? sm->colour[i] : colour, sm->cx[i] - sm->hw[i],
                             sm->cy[i] - sm->hh[i], 2.0 * sm->hw[i], 2.0 * sm->hh[i],
                             sm->radius[i]);
        return;
    }
    double lx = 1e18, ly = 1e18, hx = -1e18, hy = -1e18;
    for (std::uint64_t i = 0; i < sm->count; ++i) {
        lx = dmin(lx, sm->cx[i] - sm->hw[i]);
        ly = dmin(ly, sm->cy[i] - sm->hh[i]);
        hx = dmax(hx, sm->cx[i] + sm->hw[i]);
        hy = dmax(hy, sm->cy[i] + sm->hh[i]);
    }
    // Fillets can bulge out of the boxes, but never by more than the reach; the 2 extra pixels
    // leave room for the soft edge.
    const double g = 2.0 + shape_merge_reach(sm);
    lx -= g;
    ly -= g;
    hx += g;
    hy += g;
    if (lx < 0.0) lx = 0.0;
    if (ly < 0.0) ly = 0.0;
    if (hx > static_cast<double>(c->width)) hx = static_cast<double>(c->width);
    if (hy > static_cast<double>(c->height)) hy = static_cast<double>(c->height);
    if (!(lx < hx) || !(ly < hy)) return;
    const std::int64_t ix0 = num_f64_to_i64(lx), iy0 = num_f64_to_i64(ly);
    const std::int64_t ix1 = num_f64_to_i64(std::ceil(hx)), iy1 = num_f64_to_i64(std::ceil(hy));
    // The metaball field is a root of a sum of squares over the shapes, so its slope can reach the
    // square root of their count: 4 shapes give 2. A smaller wf would let tiles be skipped or
    // filled wrongly.
    const double wf =
        sm->mode == SHAPE_MERGE_METABALL ? std::sqrt(static_cast<double>(sm->count)) : 1.0;
    for (std::int64_t ty = iy0; ty < iy1; ty += 16) {
        const std::int64_t ty1 = ty + 16 < iy1 ? ty + 16 : iy1;
        for (std::int64_t tx = ix0; tx < ix1; tx += 16) {
            const std::int64_t tx1 = tx + 16 < ix1 ? tx + 16 : ix1;
            shape_merge_tile(c, sm, col, tx, ty, tx1, ty1, wf, cull, per_shape_colours);
        }
    }
}

void shape_merge_fill(Painter* p, ShapeMerge* sm, std::uint32_t colour) {
    shape_merge_draw(p, sm, colour, true, false);
}

void shape_merge_fill_cull(Painter* p, ShapeMerge* sm, std::uint32_t colour, bool cull) {
    shape_merge_draw(p, sm, colour, cull, false);
}

// The 0 is never drawn, since per-shape mode takes its colours from the group.
void shape_merge_fill_colors(Painter* p, ShapeMerge* sm) {
    shape_merge_draw(p, sm, 0, true, true);
}
