// The coverage rasteriser written out literally, one formula per line: no fast paths,
// no slopes or points computed ahead, every row part through the general accumulation
// with its index tests. The library's raster is held to it bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace rref {

// Just under 2^53, so a clamped value is a whole number that a double holds exactly, and both the
// cast to int64 and small offsets such as + 2 stay in range.
constexpr double LIMIT = 9e15;

inline std::int64_t floor_i(double v) {
    if (std::isnan(v)) return 0;
    if (v > LIMIT) v = LIMIT;
    if (v < -LIMIT) v = -LIMIT;
    return static_cast<std::int64_t>(std::floor(v));
}
inline std::int64_t ceil_i(double v) {
    if (std::isnan(v)) return 0;
    if (v > LIMIT) v = LIMIT;
    if (v < -LIMIT) v = -LIMIT;
    return static_cast<std::int64_t>(std::ceil(v));
}
// min, max and clamp as comparisons (a NaN passes through the clamp).
inline double min2(double a, double b) {
    return a < b ? a : b;
}
// With a NaN the comparison is false, so max2 returns its first argument and min2 its second; the
// argument order therefore matters.
inline double max2(double a, double b) {
    return a < b ? b : a;
}
inline double clamp(double v, double lo, double hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Between reset and finish, each cell holds a signed change in coverage from its left neighbour.
// The curves are split into line_to calls, line cuts each segment into row parts, and accumulate
// writes the changes. finish then turns them into coverage with a running sum along each row,
// after which cov can be read.
struct Raster {
    std::int64_t w = 0, h = 0, stride = 0;
    double ox = 0, oy = 0;
    std::vector<double> c;
    // Dirty box; empty while y1 <= y0.
    std::int64_t dx0 = 0, dy0 = 0, dx1 = 0, dy1 = 0;
    // Finished (covered) box.
    std::int64_t fx0 = 0, fy0 = 0, fx1 = 0, fy1 = 0;

    void reset(std::int64_t width, std::int64_t height, double x, double y) {
        // Two spare columns per row: an edge clamped to x = w still writes cells w and w + 1.
        w = width, h = height, stride = w + 2, ox = x, oy = y;
        c.assign(static_cast<std::size_t>(stride * h), 0.0);
        dx0 = dy0 = dx1 = dy1 = 0;
        fx0 = fy0 = fx1 = fy1 = 0;
    }
    void mark(std::int64_t y0, std::int64_t y1, std::int64_t x0, std::int64_t x1) {
        // The first box replaces the empty one, since a minimum taken with its zeros would pin the
        // box to the top left corner.
        if (dy1 <= dy0) {
            dx0 = x0, dy0 = y0, dx1 = x1, dy1 = y1;
            return;
        }
        dx0 = std::min(dx0, x0), dy0 = std::min(dy0, y0);
        dx1 = std::max(dx1, x1), dy1 = std::max(dy1, y1);
    }
    // Only the column is tested here; the caller must pass a row within 0..h-1.
    void add(std::int64_t row, std::int64_t i, double v) {
        if (i >= 0 && i < stride) c[static_cast<std::size_t>(row * stride + i)] += v;
    }
    // Needs xa <= xb; d is the signed height crossed in this row. The values added sum to d, so
    // every cell right of the edge gets the full height.
    void accumulate(std::int64_t row, double xa, double xb, double d) {
        const std::int64_t i0 = floor_i(xa), i1 = ceil_i(xb);
        if (i1 <= i0 + 1) {
            // The part touches one column, and m is its mean distance from that column's left
            // side. For xa = 1.25, xb = 1.75, d = 1, m is 0.5: cells 1 and 2 each get 0.5, and the
            // running sum reads 0.5, then 1.
            const double m = 0.5 * (xa + xb) - static_cast<double>(i0);
            add(row, i0, d - d * m);
            add(row, i0 + 1, d * m);
            return;
        }
        // Here the part spans more than one column, so xb - xa is above zero. For xa = 0.5, xb =
        // 2.5, d = 1, cells 0 to 3 get 0.0625, 0.4375, 0.4375 and 0.0625, giving running sums of
        // 0.0625, 0.5, 0.9375 and 1.
        const double s = 1.0 / (xb - xa);
        const double f0 = xa - static_cast<double>(i0);
        const double a0 = 0.5 * s * ((1.0 - f0) * (1.0 - f0));
        const double f1 = xb - static_cast<double>(i1) + 1.0;
        const double am = 0.5 * s * (f1 * f1);
        add(row, i0, d * a0);
        if (i1 == i0 + 2) {
            add(row, i0 + 1, d * (1.0 - a0 - am));
        } else {
            const double a1 = s * (1.5 - f0);
            add(row, i0 + 1, d * (a1 - a0));
            for (std::int64_t i = i0 + 2; i <= i1 - 2; ++i) add(row, i, d * s);
            const double a2 = a1 + static_cast<double>(i1 - i0 - 3) * s;
            add(row, i1 - 1, d * (1.0 - a2 - am));
        }
        add(row, i1, d * am);
    }
    // Raster coordinates.
    void line(double x0, double y0, double x1, double y1) {
        if (w == 0 || h == 0) return;
        // A horizontal segment crosses no height, and it would make the slope below divide by
        // zero.
        if (y0 == y1) return;
        // Non-finite ends add nothing.
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
            return;
        double tx, ty, bx, by, dir;
        // The walk goes downwards, so an upward segment has its ends swapped and keeps its
        // direction in dir; opposite edges then cancel in the running sum.
        if (y0 <= y1) {
            tx = x0, ty = y0, bx = x1, by = y1, dir = 1.0;
        } else {
            tx = x1, ty = y1, bx = x0, by = y0, dir = -1.0;
        }
        const double H = static_cast<double>(h), W = static_cast<double>(w);
        if (by <= 0.0 || ty >= H) return;
        const double k = (bx - tx) / (by - ty);
        if (std::isnan(k)) return;  // both spans overflowed
        // Cutting off the part above the box moves x along the slope too, so the edge enters row 0
        // at the right place.
        if (ty < 0.0) {
            tx += k * (0.0 - ty);
            ty = 0.0;
        }
        if (by > H) by = H;
        if (ty >= by) return;
        const double ex = tx + k * (by - ty);
        const double xmin = clamp(min2(tx, ex), 0.0, W);
        const double xmax = clamp(max2(tx, ex), 0.0, W);
        const std::int64_t ry0 = std::max<std::int64_t>(floor_i(ty), 0);
        const std::int64_t ry1 = std::min<std::int64_t>(ceil_i(by), h);
        // One column before floor(xmin): the row walk's x may end there by rounding.
        const std::int64_t rx0 = std::max<std::int64_t>(floor_i(xmin) - 1, 0);
        // The end is exclusive and must include the cell after the edge: a vertical edge at x = 3
        // writes cells 3 and 4, so the end is 5.
        const std::int64_t rx1 = std::min<std::int64_t>(ceil_i(xmax) + 2, stride);
        if (ry1 > ry0 && rx1 > rx0) mark(ry0, ry1, rx0, rx1);
        double x = tx;
        for (std::int64_t y = floor_i(ty); y <= ceil_i(by) - 1; ++y) {
            const double yd = static_cast<double>(y);
            const double dy = min2(yd + 1.0, by) - max2(yd, ty);
            if (dy <= 0.0) continue;
            // x is carried from row to row rather than computed afresh from the top, because the
            // rounding of this sum is part of the bit for bit result.
            const double xn = x + k * dy;
            if (y >= 0 && y < h) {
                // Clamping keeps the height of parts outside the box: left of it they act as a
                // vertical edge at column 0, right of it they land in the spare columns.
                const double a = clamp(min2(x, xn), 0.0, W);
                const double b = clamp(max2(x, xn), 0.0, W);
                accumulate(y, a, b, dy * dir);
            }
            x = xn;
        }
    }
    void line_to(double x0, double y0, double x1, double y1) {
        line(x0 - ox, y0 - oy, x1 - ox, y1 - oy);
    }
    // The step count grows with the square root of the length: 10 gives sqrt(35) + 1 = 6.9, so 6
    // steps. The negated test also sends an infinite length to the cap of 400.
    static std::uint64_t steps(double len) {
        if (std::isnan(len) || len <= 0.0) return 1;
        const double v = std::trunc(std::sqrt(3.5 * len) + 1.0);
        if (!(v < 400.0)) return 400;
        return v < 1.0 ? 1 : static_cast<std::uint64_t>(v);
    }
    void quad(double x0, double y0, double cx, double cy, double x1, double y1) {
        // The length of the control legs in |dx| + |dy|, which is never shorter than the curve
        // itself.
        const double len =
            std::fabs(cx - x0) + std::fabs(cy - y0) + std::fabs(x1 - cx) + std::fabs(y1 - cy);
        const std::uint64_t n = steps(len);
        double px = x0, py = y0;
        for (std::uint64_t i = 1; i <= n; ++i) {
            // At i = n, t is exactly 1, so with finite points the last segment ends exactly on x1,
            // y1 and the next piece joins without a gap.
            const double t = static_cast<double>(i) / static_cast<double>(n);
            const double mt = 1.0 - t;
            const double x = mt * mt * x0 + 2.0 * mt * t * cx + t * t * x1;
            const double y = mt * mt * y0 + 2.0 * mt * t * cy + t * t * y1;
            line_to(px, py, x, y);
            px = x, py = y;
        }
    }
    void cubic(double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x1,
               double y1) {
        const double len = std::fabs(c1x - x0) + std::fabs(c1y - y0) + std::fabs(c2x - c1x) +
                           std::fabs(c2y - c1y) + std::fabs(x1 - c2x) + std::fabs(y1 - c2y);
        const std::uint64_t n = steps(len);
        double px = x0, py = y0;
        for (std::uint64_t i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(n);
            const double mt = 1.0 - t;
            const double b0 = mt * mt * mt, b1 = 3.0 * mt * mt * t, b2 = 3.0 * mt * t * t,
                         b3 = t * t * t;
            const double x = b0 * x0 + b1 * c1x + b2 * c2x + b3 * x1;
            const double y = b0 * y0 + b1 * c1y + b2 * c2y + b3 * y1;
            line_to(px, py, x, y);
            px = x, py = y;
        }
    }
    // Finishes every row of the dirty box (no flat range).
    void finish() {
        // Works in place, so it must run once per reset; a second run would sum the coverage
        // itself.
        bool any = false;
        for (std::int64_t y = dy0; y < dy1; ++y) {
            double* row = &c[static_cast<std::size_t>(y * stride)];
            double sum = 0.0;
            std::int64_t i = dx0;
            for (; i < std::min(dx1, w); ++i) {
                sum += row[i];
                // The absolute value makes either winding direction count as covered, and the cap
                // holds overlaps at 1: a sum of -2 gives 1.
                row[i] = min2(std::fabs(sum), 1.0);
            }
            // Past the dirty box the cells are zero, so an open sum carries on to the row's end,
            // as with an unclosed path. Sums below 1/512, such as rounding residue, stop the scan.
            for (; i < w && std::fabs(sum) >= 1.0 / 512.0; ++i) {
                sum += row[i];
                row[i] = min2(std::fabs(sum), 1.0);
            }
            std::int64_t f = -1, e = -1;
            for (std::int64_t x = dx0; x < i; ++x)
                if (row[x] > 0.0) {
                    if (f < 0) f = x;
                    e = x + 1;
                }
            // A row without coverage does not extend the box itself, but a blank row between
            // covered ones still lies inside it.
            if (f < 0) continue;
            if (!any) {
                any = true;
                fx0 = f, fx1 = e, fy0 = y;
            }
            fx0 = std::min(fx0, f), fx1 = std::max(fx1, e);
            fy1 = y + 1;
        }
    }
    // Coverage of a finished raster; cells the finish never reached read as they are.
    double cov(std::int64_t x, std::int64_t y) const {
        return c[static_cast<std::size_t>(y * stride + x)];
    }
};

}  // namespace rref
