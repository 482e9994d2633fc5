#include "lib/glim/canvas/raster.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/base/num.h"

namespace {

void raster_flush(Raster* r);
inline void pending_clear(Raster* r) {
    r->pending[0] = r->pending[1] = r->pending[2] = r->pending[3] = 0.0;
}

constexpr double LIMIT = 9e15;
constexpr double OPEN_SUM = 1.0 / 512.0;

// Floor and ceiling with the raster's rule: NaN -> 0, values beyond +-9e15 stay there.
inline std::int64_t rfloor(double v) {
    if (!(v == v)) return 0;
    if (v > LIMIT) v = LIMIT;
    if (v < -LIMIT) v = -LIMIT;
    const std::int64_t i = static_cast<std::int64_t>(v);
    return static_cast<double>(i) > v ? i - 1 : i;
}
inline std::int64_t rceil(double v) {
    if (!(v == v)) return 0;
    if (v > LIMIT) v = LIMIT;
    if (v < -LIMIT) v = -LIMIT;
    const std::int64_t i = static_cast<std::int64_t>(v);
    return static_cast<double>(i) < v ? i + 1 : i;
}

inline double clampd(double v, double lo, double hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Row accumulation for a part with 0 <= xa <= xb <= width: every index written lies in
// [0, width + 1], inside the row's cells.
inline void accumulate_in(double* c, double xa, double xb, double d) {
    const std::int64_t i0 = static_cast<std::int64_t>(xa);  // xa >= 0: trunc is floor
    std::int64_t i1 = static_cast<std::int64_t>(xb);
    if (static_cast<double>(i1) < xb) ++i1;
    if (i1 <= i0 + 1) {
        const double m = 0.5 * (xa + xb) - static_cast<double>(i0);
        c[i0] += d - d * m;
        c[i0 + 1] += d * m;
        return;
    }
    const double s = 1.0 / (xb - xa);
    const double f0 = xa - static_cast<double>(i0);
    const double a0 = 0.5 * s * ((1.0 - f0) * (1.0 - f0));
    const double f1 = xb - static_cast<double>(i1) + 1.0;
    const double am = 0.5 * s * (f1 * f1);
    c[i0] += d * a0;
    if (i1 == i0 + 2) {
        c[i0 + 1] += d * (1.0 - a0 - am);
    } else {
        const double a1 = s * (1.5 - f0);
        c[i0 + 1] += d * (a1 - a0);
        const double ds = d * s;
        for (std::int64_t i = i0 + 2; i <= i1 - 2; ++i) c[i] += ds;
        const double a2 = a1 + static_cast<double>(i1 - i0 - 3) * s;
        c[i1 - 1] += d * (1.0 - a2 - am);
    }
    c[i1] += d * am;
}

inline void box_union(std::uint64_t* b, std::uint64_t y0, std::uint64_t y1, std::uint64_t x0,
                      std::uint64_t x1) {
    if (y0 < b[0]) b[0] = y0;
    if (y1 > b[1]) b[1] = y1;
    if (x0 < b[2]) b[2] = x0;
    if (x1 > b[3]) b[3] = x1;
}

// Other writes gather in boxes by row band: a box whose rows touch the new ones takes
// it; otherwise a new box, or the last one when all are in use.
void rest_add_slow(Raster* r, std::uint64_t y0, std::uint64_t y1, std::uint64_t x0,
                   std::uint64_t x1) {
    for (std::uint64_t k = 0; k < r->rest_count; ++k) {
        std::uint64_t* b = r->rest[k];
        if (y0 <= b[1] + 1 && b[0] <= y1 + 1) {
            box_union(b, y0, y1, x0, x1);
            return;
        }
    }
    if (r->rest_count < RASTER_REST_MAX) {
        std::uint64_t* b = r->rest[r->rest_count++];
        b[0] = y0, b[1] = y1, b[2] = x0, b[3] = x1;
        return;
    }
    box_union(r->rest[RASTER_REST_MAX - 1], y0, y1, x0, x1);
}

// The common case first: the rows touch those of the box written last.
inline void rest_add(Raster* r, std::uint64_t y0, std::uint64_t y1, std::uint64_t x0,
                     std::uint64_t x1) {
    if (r->rest_count > 0) {
        std::uint64_t* b = r->rest[r->rest_count - 1];
        if (y0 <= b[1] + 1 && b[0] <= y1 + 1) {
            box_union(b, y0, y1, x0, x1);
            return;
        }
    }
    rest_add_slow(r, y0, y1, x0, x1);
}

void track_reset(Raster* r) {
    r->tall_count = 0;
    r->rest_count = 0;
}

inline void zero_span(double* row, std::uint64_t x0, std::uint64_t x1) {
    if (x1 <= x0) return;
    if (x1 - x0 <= 4) {
        for (std::uint64_t i = x0; i < x1; ++i) row[i] = 0.0;
        return;
    }
    std::memset(row + x0, 0, (x1 - x0) * sizeof(double));
}

inline void add_cell(double* c, std::int64_t i, std::uint64_t stride, double v) {
    if (i >= 0 && static_cast<std::uint64_t>(i) < stride) c[i] += v;
}

}  // namespace

void raster_init(Raster* r) {
    std::memset(r, 0, sizeof *r);
    r->valid = 1;
}

std::uint64_t raster_cells_bytes(std::uint64_t w, std::uint64_t h) {
    std::uint64_t s = 0, n = 0;
    if (!num_add_size(w, 2, &s) || !num_mul_size3(s, h, 8, &n)) return ~std::uint64_t{0};
    return n;
}

void raster_attach(Raster* r, double* cells, std::uint64_t capacity) {
    pending_clear(r);
    r->cells = cells;
    r->capacity = capacity;
    r->cleared = 0;
    r->dirty_stride = 0;
    r->dirty_x0 = r->dirty_y0 = r->dirty_x1 = r->dirty_y1 = 0;
    r->finished = 0;
    track_reset(r);
}

void raster_attach_box(Raster* r, double* cells, std::uint64_t w, std::uint64_t h) {
    pending_clear(r);
    r->cells = cells;
    r->capacity = 0;
    r->width = w;
    r->height = h;
    r->stride = w;
    r->origin_x = 0.0;
    r->origin_y = 0.0;
    r->valid = 1;
    r->cleared = 0;
    r->dirty_stride = w;
    r->dirty_x0 = r->fin_x0 = 0;
    r->dirty_y0 = r->fin_y0 = 0;
    r->dirty_x1 = r->fin_x1 = w;
    r->dirty_y1 = r->fin_y1 = h;
    r->finished = 1;
    r->flat_first = r->flat_end = r->source_row = 0;
    track_reset(r);
}

void raster_zero(double* cells, std::uint64_t bytes) {
    std::memset(cells, 0, bytes);
}

void raster_clear_dirty(Raster* r) {
    raster_flush(r);
    const bool flat =
        r->finished != 0 && r->flat_end > r->flat_first && r->tall_count <= RASTER_TALL_MAX;
    const std::uint64_t af = r->flat_first, ae = r->flat_end;
    r->finished = 0;
    r->flat_first = r->flat_end = 0;
    if (r->dirty_y1 > r->dirty_y0 && r->cells != nullptr && r->dirty_x1 > r->dirty_x0) {
        const std::uint64_t st = r->dirty_stride;
        for (std::uint64_t y = r->dirty_y0; y < r->dirty_y1; ++y) {
            double* row = r->cells + y * st;
            if (!flat || y < af || y >= ae) {
                zero_span(row, r->dirty_x0, r->dirty_x1);
                continue;
            }
            // A row the finish never summed: only segment writes are there.
            for (std::uint64_t k = 0; k < r->rest_count; ++k)
                if (y >= r->rest[k][0] && y < r->rest[k][1])
                    zero_span(row, r->rest[k][2], r->rest[k][3]);
            for (std::uint64_t k = 0; k < r->tall_count; ++k)
                if (y >= r->tall[k][0] && y < r->tall[k][1])
                    zero_span(row, r->tall[k][2], r->tall[k][3]);
        }
    }
    r->dirty_x0 = r->dirty_y0 = r->dirty_x1 = r->dirty_y1 = 0;
    track_reset(r);
}

bool raster_reset(Raster* r, std::uint64_t w, std::uint64_t h, double ox, double oy) {
    raster_clear_dirty(r);
    r->origin_x = ox;
    r->origin_y = oy;
    r->width = w;
    r->height = h;
    r->stride = w + 2;
    if (w == 0 || h == 0) {
        r->valid = 1;
        return true;
    }
    const std::uint64_t bytes = raster_cells_bytes(w, h);
    if (bytes > r->capacity || r->cells == nullptr) {
        r->valid = 0;
        return false;
    }
    r->valid = 1;
    r->dirty_stride = r->stride;
    const std::uint64_t n = r->stride * h;
    if (n > r->cleared) {
        raster_zero(r->cells + r->cleared, (n - r->cleared) * sizeof(double));
        r->cleared = n;
    }
    return true;
}

namespace {
void dirty_add(Raster* r, std::uint64_t y0, std::uint64_t y1, std::uint64_t x0, std::uint64_t x1) {
    if (r->dirty_y1 <= r->dirty_y0) {
        r->dirty_x0 = x0;
        r->dirty_y0 = y0;
        r->dirty_x1 = x1;
        r->dirty_y1 = y1;
        return;
    }
    if (x0 < r->dirty_x0) r->dirty_x0 = x0;
    if (y0 < r->dirty_y0) r->dirty_y0 = y0;
    if (x1 > r->dirty_x1) r->dirty_x1 = x1;
    if (y1 > r->dirty_y1) r->dirty_y1 = y1;
}
}  // namespace

void raster_mark_dirty(Raster* r, std::uint64_t y0, std::uint64_t y1, std::uint64_t x0,
                       std::uint64_t x1) {
    raster_flush(r);
    dirty_add(r, y0, y1, x0, x1);
    rest_add(r, y0, y1, x0, x1);
}

namespace {

// Whether the raster can take segments: a valid, non-empty box with cells.
inline bool takes_segments(const Raster* r) {
    return r->valid != 0 && r->width != 0 && r->height != 0 && r->cells != nullptr;
}

// The cells a run of segments touched, gathered in registers and recorded once.
struct Touched {
    std::uint64_t y0 = ~std::uint64_t{0}, y1 = 0, x0 = ~std::uint64_t{0}, x1 = 0;
    void add(std::uint64_t a0, std::uint64_t a1, std::uint64_t b0, std::uint64_t b1) {
        if (a0 < y0) y0 = a0;
        if (a1 > y1) y1 = a1;
        if (b0 < x0) x0 = b0;
        if (b1 > x1) x1 = b1;
    }
};

// Adds the touched cells to the dirty box and to the clearing bookkeeping.
void commit(Raster* r, const Touched& t) {
    if (t.y1 <= t.y0) return;
    dirty_add(r, t.y0, t.y1, t.x0, t.x1);
    if (t.y1 - t.y0 > RASTER_TALL_ROWS && r->tall_count < RASTER_TALL_MAX) {
        std::uint64_t* e = r->tall[r->tall_count++];
        e[0] = t.y0, e[1] = t.y1, e[2] = t.x0, e[3] = t.x1;
    } else {
        rest_add(r, t.y0, t.y1, t.x0, t.x1);
    }
}

// One segment in raster coordinates on a raster that takes segments, with its slope
// k = (x1 - x0) / (y1 - y0) given (the same value in either orientation).
__attribute__((always_inline)) inline void line_core_k(Raster* r, Touched& touched, double x0,
                                                       double y0, double x1, double y1, double k) {
    if (y0 == y1) return;
    // x - x is 0 for finite x and NaN for infinities and NaN.
    if (!((x0 - x0) + (y0 - y0) + (x1 - x1) + (y1 - y1) == 0.0)) return;
    double tx, ty, by, dir;
    if (y0 <= y1) {
        tx = x0, ty = y0, by = y1, dir = 1.0;
    } else {
        tx = x1, ty = y1, by = y0, dir = -1.0;
    }
    const double H = static_cast<double>(r->height);
    if (by <= 0.0 || ty >= H) return;
    if (k != k) return;  // both spans overflowed
    if (ty < 0.0) {
        tx += k * (0.0 - ty);
        ty = 0.0;
    }
    if (by > H) by = H;
    if (ty >= by) return;
    const double ex = tx + k * (by - ty);
    const double W = static_cast<double>(r->width);
    const double xmin = clampd(tx < ex ? tx : ex, 0.0, W);
    const double xmax = clampd(tx < ex ? ex : tx, 0.0, W);
    // 0 <= ty < by <= H and 0 <= xmin <= xmax <= W: truncation is the floor.
    const std::uint64_t ry0 = static_cast<std::uint64_t>(ty);
    std::uint64_t ry1 = static_cast<std::uint64_t>(by);
    if (static_cast<double>(ry1) < by) ++ry1;
    {
        // One column more on the left: the row walk adds up the slope row by row, and
        // its x can end a rounding error below xmin, in the column before floor(xmin).
        std::uint64_t rx0 = static_cast<std::uint64_t>(xmin);
        rx0 -= rx0 > 0 ? 1 : 0;
        std::uint64_t cx = static_cast<std::uint64_t>(xmax);
        if (static_cast<double>(cx) < xmax) ++cx;
        cx += 2;
        touched.add(ry0, ry1, rx0, cx < r->stride ? cx : r->stride);
    }
    double* row = r->cells + ry0 * r->stride;
    const std::uint64_t stride = r->stride;
    if (ry1 == ry0 + 1) {
        // Within one row: the part is the whole segment, dy = by - ty and its far end is
        // ex, so its span is [xmin, xmax].
        accumulate_in(row, xmin, xmax, (by - ty) * dir);
        return;
    }
    double x = tx;
    if (k == 0.0) {
        // Vertical: every row part is the same column at the same x (x + 0 dy = x), so
        // only the row's share dy varies, and it is 1 in every row but the end ones.
        const double a = clampd(x, 0.0, W);
        const std::uint64_t i0 = static_cast<std::uint64_t>(a);
        const double m = 0.5 * (a + a) - static_cast<double>(i0);
        for (std::uint64_t y = ry0; y < ry1; ++y, row += stride) {
            const double yd = static_cast<double>(y);
            const double lo = yd > ty ? yd : ty;
            const double hi = yd + 1.0 < by ? yd + 1.0 : by;
            const double dy = hi - lo;
            if (dy <= 0.0) continue;
            const double d = dy * dir;
            row[i0] += d - d * m;
            row[i0 + 1] += d * m;
        }
        return;
    }
    for (std::uint64_t y = ry0; y < ry1; ++y, row += stride) {
        const double yd = static_cast<double>(y);
        const double lo = yd > ty ? yd : ty;
        const double hi = yd + 1.0 < by ? yd + 1.0 : by;
        const double dy = hi - lo;
        if (dy <= 0.0) continue;
        const double xn = x + k * dy;
        const double a = clampd(x < xn ? x : xn, 0.0, W);
        const double b = clampd(x < xn ? xn : x, 0.0, W);
        accumulate_in(row, a, b, dy * dir);
        x = xn;
    }
}

__attribute__((always_inline)) inline void line_core(Raster* r, Touched& touched, double x0,
                                                     double y0, double x1, double y1) {
    if (y0 == y1) return;
    line_core_k(r, touched, x0, y0, x1, y1, (x1 - x0) / (y1 - y0));
}

// Curve steps: the points first (their divisions pipeline), then the segments.
constexpr std::uint64_t MAX_STEPS = 400;
struct Steps {
    double x[MAX_STEPS + 2], y[MAX_STEPS + 2], k[MAX_STEPS + 1];
};

void trace_steps(Raster* r, const Steps& s, std::uint64_t n) {
    Touched touched;
    for (std::uint64_t i = 0; i < n; ++i)
        line_core_k(r, touched, s.x[i], s.y[i], s.x[i + 1], s.y[i + 1], s.k[i]);
    commit(r, touched);
}

// ---- Fast path: points finite and below 2^40 in magnitude, the box narrower than 2^30
// and lower than 2^40. The same segments with the same operations as line_core_k; the
// checks that cannot fail for such input are left out (no end is infinite or NaN, and a
// slope is never NaN), and the touched box of a run of steps is gathered in doubles and
// recorded once: the floor, the ceiling and the clamps are monotonic, so the box of the
// extremes is the union of the steps' boxes.

constexpr double FAST_LIMIT = 1099511627776.0;  // 2^40
constexpr std::uint64_t FAST_WIDTH = std::uint64_t{1} << 30;
constexpr std::uint64_t FAST_HEIGHT = std::uint64_t{1} << 40;

inline bool fast_box(const Raster* r) {
    return r->width < FAST_WIDTH && r->height < FAST_HEIGHT;
}
inline bool fast_coord(double v) {
    return std::fabs(v) < FAST_LIMIT;  // false for NaN and infinities
}

// The extremes of what a run of steps touched.
struct Extent {
    double lo_x = INFINITY, hi_x = -INFINITY, lo_y = INFINITY, hi_y = -INFINITY;
};

// clampd(v, 0, W) for v not NaN (the fast path's values: a slope may be infinite, never
// NaN) in two instructions: min(v, W) is v < W ? v : W, and max(0, m) is 0 > m ? 0 : m,
// which keeps a -0 as the comparisons do.
inline double clamp_w(double v, double W) {
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_max_sd(_mm_setzero_pd(), _mm_min_sd(_mm_set_sd(v), _mm_set_sd(W))));
#else
    return clampd(v, 0.0, W);
#endif
}

// One step with slope k on a raster that takes segments.
__attribute__((always_inline)) inline void step_fast(double* cells, std::uint64_t stride, double W,
                                                     double H, Extent& e, double x0, double y0,
                                                     double x1, double y1, double k) {
    if (y0 == y1) return;
    double tx, ty, by, dir;
    if (y0 <= y1) {
        tx = x0, ty = y0, by = y1, dir = 1.0;
    } else {
        tx = x1, ty = y1, by = y0, dir = -1.0;
    }
    if (by <= 0.0 || ty >= H) return;
    if (ty < 0.0) {
        tx += k * (0.0 - ty);
        ty = 0.0;
    }
    if (by > H) by = H;
    const double ex = tx + k * (by - ty);
    const double xl = tx < ex ? tx : ex, xh = tx < ex ? ex : tx;
    e.lo_x = xl < e.lo_x ? xl : e.lo_x;
    e.hi_x = xh > e.hi_x ? xh : e.hi_x;
    e.lo_y = ty < e.lo_y ? ty : e.lo_y;
    e.hi_y = by > e.hi_y ? by : e.hi_y;
    const std::uint64_t ry0 = static_cast<std::uint64_t>(ty);
    const double yd = static_cast<double>(ry0);
    double* row = cells + ry0 * stride;
    if (by <= yd + 1.0) {
        accumulate_in(row, clamp_w(xl, W), clamp_w(xh, W), (by - ty) * dir);
        return;
    }
    // First row, middle rows (a share of exactly 1, so x advances by k), last row.
    double x = tx;
    if (k == 0.0) {
        // Vertical: one column; the middle rows all add the same two values.
        const double a = clamp_w(x, W);
        const std::uint64_t i0 = static_cast<std::uint64_t>(a);
        const double m = 0.5 * (a + a) - static_cast<double>(i0);
        double dy = (yd + 1.0) - ty;
        double d = dy * dir;
        row[i0] += d - d * m;
        row[i0 + 1] += d * m;
        row += stride;
        const double v0 = dir - dir * m, v1 = dir * m;
        double y = yd + 1.0;
        for (; y + 1.0 < by; y += 1.0, row += stride) {
            row[i0] += v0;
            row[i0 + 1] += v1;
        }
        dy = by - y;
        d = dy * dir;
        row[i0] += d - d * m;
        row[i0 + 1] += d * m;
        return;
    }
    {
        const double dy = (yd + 1.0) - ty;
        const double xn = x + k * dy;
        accumulate_in(row, clamp_w(x < xn ? x : xn, W), clamp_w(x < xn ? xn : x, W), dy * dir);
        x = xn;
        row += stride;
    }
    double y = yd + 1.0;
    for (; y + 1.0 < by; y += 1.0, row += stride) {
        const double xn = x + k;
        accumulate_in(row, clamp_w(x < xn ? x : xn, W), clamp_w(x < xn ? xn : x, W), dir);
        x = xn;
    }
    const double dy = by - y;
    const double xn = x + k * dy;
    accumulate_in(row, clamp_w(x < xn ? x : xn, W), clamp_w(x < xn ? xn : x, W), dy * dir);
}

// Records the touched box of a run of steps.
void extent_record(Raster* r, const Extent& e) {
    const double W = static_cast<double>(r->width);
    const double xmin = clampd(e.lo_x, 0.0, W), xmax = clampd(e.hi_x, 0.0, W);
    std::uint64_t rx0 = static_cast<std::uint64_t>(xmin);
    rx0 -= rx0 > 0 ? 1 : 0;  // see line_core_k
    std::uint64_t cx = static_cast<std::uint64_t>(xmax);
    if (static_cast<double>(cx) < xmax) ++cx;
    cx += 2;
    std::uint64_t ry1 = static_cast<std::uint64_t>(e.hi_y);
    if (static_cast<double>(ry1) < e.hi_y) ++ry1;
    Touched t;
    t.add(static_cast<std::uint64_t>(e.lo_y), ry1, rx0, cx < r->stride ? cx : r->stride);
    commit(r, t);
}

// A short run (its rows less than 7 apart, so at most 8 rows: never a tall one) whose
// rows touch those of the pending extent joins it; the box recorded for the union is the
// union of the boxes (the floor, the ceiling and the clamps are monotonic), and only the
// clearing bookkeeping sees fewer, larger boxes. Anything else is recorded at once.
void extent_commit(Raster* r, const Extent& e) {
    if (!(e.lo_y < e.hi_y)) return;
    if (!(e.hi_y - e.lo_y < 7.0)) {
        extent_record(r, e);
        return;
    }
    double* p = r->pending;
    if (p[2] < p[3]) {
        if (e.lo_y <= p[3] + 1.0 && p[2] <= e.hi_y + 1.0) {
            p[0] = e.lo_x < p[0] ? e.lo_x : p[0];
            p[1] = e.hi_x > p[1] ? e.hi_x : p[1];
            p[2] = e.lo_y < p[2] ? e.lo_y : p[2];
            p[3] = e.hi_y > p[3] ? e.hi_y : p[3];
            return;
        }
        raster_flush(r);
    }
    p[0] = e.lo_x, p[1] = e.hi_x, p[2] = e.lo_y, p[3] = e.hi_y;
}

// Records the pending extent.
void raster_flush(Raster* r) {
    double* p = r->pending;
    if (!(p[2] < p[3])) return;
    Extent e;
    e.lo_x = p[0], e.hi_x = p[1], e.lo_y = p[2], e.hi_y = p[3];
    pending_clear(r);
    extent_record(r, e);
}

void trace_steps_fast(Raster* r, const Steps& s, std::uint64_t n) {
    const double H = static_cast<double>(r->height);
    const double W = static_cast<double>(r->width);
    const std::uint64_t stride = r->stride;
    double* const cells = r->cells;
    Extent e;
    for (std::uint64_t i = 0; i < n; ++i)
        step_fast(cells, stride, W, H, e, s.x[i], s.y[i], s.x[i + 1], s.y[i + 1], s.k[i]);
    extent_commit(r, e);
}

// Quadratic Bernstein weights (1 - t)^2, 2 (1 - t) t, t^2 at t = i / n for i = 1..n and
// n up to QUAD_TABLE_N, computed at compile time with the same operations as at run
// time (constant folding of +, -, x and / is exact IEEE arithmetic).
constexpr std::uint64_t QUAD_TABLE_N = 16;
struct QuadWeights {
    double w[QUAD_TABLE_N * (QUAD_TABLE_N + 1) / 2][3];
};
constexpr QuadWeights make_quad_weights() {
    QuadWeights q{};
    std::uint64_t k = 0;
    for (std::uint64_t n = 1; n <= QUAD_TABLE_N; ++n) {
        for (std::uint64_t i = 1; i <= n; ++i, ++k) {
            const double t = static_cast<double>(i) / static_cast<double>(n);
            const double mt = 1.0 - t;
            q.w[k][0] = mt * mt;
            q.w[k][1] = 2.0 * mt * t;
            q.w[k][2] = t * t;
        }
    }
    return q;
}
constexpr QuadWeights QUAD_WEIGHTS = make_quad_weights();

inline void slopes(Steps& s, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        const double dy = s.y[i + 1] - s.y[i];
        s.k[i] = (s.x[i + 1] - s.x[i]) / (dy != 0.0 ? dy : 1.0);
    }
}

// What the fast steps need of the raster, read once per run of segments.
struct FastTarget {
    double* cells;
    std::uint64_t stride;
    double W, H;
};
inline FastTarget fast_target(const Raster* r) {
    return {r->cells, r->stride, static_cast<double>(r->width), static_cast<double>(r->height)};
}

// The steps of a quadratic curve on the fast path, each traced as soon as its point and
// slope are known: the points from the weights w[i - 1] = (1 - t)^2, 2 (1 - t) t, t^2 at
// t = i / n, then the origin subtracted, the slope dx / dy (dy 0 taken as 1), exactly as
// raster_quad's general formulas and slopes() compute them.
__attribute__((always_inline)) inline void quad_fast(const FastTarget& t, Extent& e, double x0,
                                                     double y0, double cx, double cy, double x1,
                                                     double y1, double ox, double oy,
                                                     const double (*w)[3], std::uint64_t n) {
#if defined(__SSE2__)
    // x and y side by side.
    const __m128d p0 = _mm_set_pd(y0, x0), pc = _mm_set_pd(cy, cx), p1 = _mm_set_pd(y1, x1);
    const __m128d o = _mm_set_pd(oy, ox);
    const __m128d zero = _mm_setzero_pd(), one = _mm_set_sd(1.0);
    __m128d prev = _mm_sub_pd(p0, o);
    for (std::uint64_t i = 1; i <= n; ++i) {
        const double* c = w[i - 1];
        const __m128d q = _mm_sub_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(c[0]), p0),
                                                           _mm_mul_pd(_mm_set1_pd(c[1]), pc)),
                                                _mm_mul_pd(_mm_set1_pd(c[2]), p1)),
                                     o);
        const __m128d dd = _mm_sub_pd(q, prev);  // dx, dy
        const __m128d dy = _mm_unpackhi_pd(dd, dd);
        const __m128d nz = _mm_cmpneq_sd(dy, zero);
        const __m128d den = _mm_or_pd(_mm_and_pd(nz, dy), _mm_andnot_pd(nz, one));
        const double k = _mm_cvtsd_f64(_mm_div_sd(dd, den));
        step_fast(t.cells, t.stride, t.W, t.H, e, _mm_cvtsd_f64(prev),
                  _mm_cvtsd_f64(_mm_unpackhi_pd(prev, prev)), _mm_cvtsd_f64(q),
                  _mm_cvtsd_f64(_mm_unpackhi_pd(q, q)), k);
        prev = q;
    }
#else
    double px = x0 - ox, py = y0 - oy;
    for (std::uint64_t i = 1; i <= n; ++i) {
        const double* c = w[i - 1];
        const double qx = (c[0] * x0 + c[1] * cx + c[2] * x1) - ox;
        const double qy = (c[0] * y0 + c[1] * cy + c[2] * y1) - oy;
        const double dy = qy - py;
        step_fast(t.cells, t.stride, t.W, t.H, e, px, py, qx, qy,
                  (qx - px) / (dy != 0.0 ? dy : 1.0));
        px = qx, py = qy;
    }
#endif
}

// A curve of more steps than the weight table holds: the weights computed with the same
// operations as the table's.
__attribute__((noinline)) void quad_fast_long(const FastTarget& t, Extent& e, double x0, double y0,
                                              double cx, double cy, double x1, double y1, double ox,
                                              double oy, std::uint64_t n) {
    double w[MAX_STEPS][3];
    for (std::uint64_t i = 1; i <= n; ++i) {
        const double tt = static_cast<double>(i) / static_cast<double>(n);
        const double mt = 1.0 - tt;
        w[i - 1][0] = mt * mt;
        w[i - 1][1] = 2.0 * mt * tt;
        w[i - 1][2] = tt * tt;
    }
    quad_fast(t, e, x0, y0, cx, cy, x1, y1, ox, oy, w, n);
}

inline void quad_fast_any(const FastTarget& t, Extent& e, double x0, double y0, double cx,
                          double cy, double x1, double y1, double ox, double oy, std::uint64_t n) {
    if (n <= QUAD_TABLE_N) {
        quad_fast(t, e, x0, y0, cx, cy, x1, y1, ox, oy, QUAD_WEIGHTS.w + n * (n - 1) / 2, n);
    } else {
        quad_fast_long(t, e, x0, y0, cx, cy, x1, y1, ox, oy, n);
    }
}

}  // namespace

void raster_line(Raster* r, double x0, double y0, double x1, double y1) {
    // An empty box has no cells to take segments.
    if (!takes_segments(r)) return;
    Touched t;
    line_core(r, t, x0, y0, x1, y1);
    commit(r, t);
}

void raster_accumulate(Raster* r, std::uint64_t row, double xa, double xb, double d) {
    if (r->valid == 0 || r->width == 0 || r->cells == nullptr || row >= r->height) return;
    double* c = r->cells + row * r->stride;
    const std::uint64_t st = r->stride;
    const std::int64_t i0 = rfloor(xa), i1 = rceil(xb);
    if (i1 <= i0 + 1) {
        const double m = 0.5 * (xa + xb) - static_cast<double>(i0);
        add_cell(c, i0, st, d - d * m);
        add_cell(c, i0 + 1, st, d * m);
        return;
    }
    const double s = 1.0 / (xb - xa);
    const double f0 = xa - static_cast<double>(i0);
    const double a0 = 0.5 * s * ((1.0 - f0) * (1.0 - f0));
    const double f1 = xb - static_cast<double>(i1) + 1.0;
    const double am = 0.5 * s * (f1 * f1);
    add_cell(c, i0, st, d * a0);
    if (i1 == i0 + 2) {
        add_cell(c, i0 + 1, st, d * (1.0 - a0 - am));
    } else {
        const double a1 = s * (1.5 - f0);
        add_cell(c, i0 + 1, st, d * (a1 - a0));
        std::int64_t from = i0 + 2, to = i1 - 2;
        if (from < 0) from = 0;
        if (to >= static_cast<std::int64_t>(st)) to = static_cast<std::int64_t>(st) - 1;
        for (std::int64_t i = from; i <= to; ++i) c[i] += d * s;
        const double a2 = a1 + static_cast<double>(i1 - i0 - 3) * s;
        add_cell(c, i1 - 1, st, d * (1.0 - a2 - am));
    }
    add_cell(c, i1, st, d * am);
}

void raster_line_to(Raster* r, double x0, double y0, double x1, double y1) {
    if (!takes_segments(r)) return;
    const double ox = r->origin_x, oy = r->origin_y;
    if (fast_box(r) && fast_coord(ox) && fast_coord(oy) && fast_coord(x0) && fast_coord(y0) &&
        fast_coord(x1) && fast_coord(y1)) {
        const double ax = x0 - ox, ay = y0 - oy, bx = x1 - ox, by = y1 - oy;
        if (ay == by) return;
        Extent e;
        step_fast(r->cells, r->stride, static_cast<double>(r->width),
                  static_cast<double>(r->height), e, ax, ay, bx, by, (bx - ax) / (by - ay));
        extent_commit(r, e);
        return;
    }
    Touched t;
    line_core(r, t, x0 - r->origin_x, y0 - r->origin_y, x1 - r->origin_x, y1 - r->origin_y);
    commit(r, t);
}

std::uint64_t raster_curve_steps(double len) {
    if (!(len > 0.0)) return 1;
    const double v = std::sqrt(3.5 * len) + 1.0;
    if (!(v < 400.0)) return 400;
    const std::uint64_t n = static_cast<std::uint64_t>(v);
    return n < 1 ? 1 : n;
}

namespace {

inline bool fast_quad(const Raster* r, double x0, double y0, double cx, double cy, double x1,
                      double y1) {
    return fast_box(r) && fast_coord(r->origin_x) && fast_coord(r->origin_y) && fast_coord(x0) &&
           fast_coord(y0) && fast_coord(cx) && fast_coord(cy) && fast_coord(x1) && fast_coord(y1);
}

}  // namespace

void raster_quad(Raster* r, double x0, double y0, double cx, double cy, double x1, double y1) {
    if (!takes_segments(r)) return;
    const double ox = r->origin_x, oy = r->origin_y;
    const double len =
        std::fabs(cx - x0) + std::fabs(cy - y0) + std::fabs(x1 - cx) + std::fabs(y1 - cy);
    const std::uint64_t n = raster_curve_steps(len);
    if (fast_quad(r, x0, y0, cx, cy, x1, y1)) {
        Extent e;
        quad_fast_any(fast_target(r), e, x0, y0, cx, cy, x1, y1, ox, oy, n);
        extent_commit(r, e);
        return;
    }
    Steps s;
    s.x[0] = x0 - ox;
    s.y[0] = y0 - oy;
    for (std::uint64_t i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        const double mt = 1.0 - t;
        s.x[i] = (mt * mt * x0 + 2.0 * mt * t * cx + t * t * x1) - ox;
        s.y[i] = (mt * mt * y0 + 2.0 * mt * t * cy + t * t * y1) - oy;
    }
    slopes(s, n);
    trace_steps(r, s, n);
}

void raster_path(Raster* r, const RasterPiece* pieces, std::uint64_t count) {
    if (!takes_segments(r)) return;
    const double ox = r->origin_x, oy = r->origin_y;
    const bool fast = fast_box(r) && fast_coord(ox) && fast_coord(oy);
    const FastTarget t = fast_target(r);
    // One extent for the whole run of pieces on the fast path, recorded at the end.
    Extent e;
    for (std::uint64_t j = 0; j < count; ++j) {
        const RasterPiece& p = pieces[j];
        if (p.kind == RASTER_QUAD) {
            if (!(fast && fast_coord(p.x0) && fast_coord(p.y0) && fast_coord(p.cx) &&
                  fast_coord(p.cy) && fast_coord(p.x1) && fast_coord(p.y1))) {
                raster_quad(r, p.x0, p.y0, p.cx, p.cy, p.x1, p.y1);
                continue;
            }
            const double len = std::fabs(p.cx - p.x0) + std::fabs(p.cy - p.y0) +
                               std::fabs(p.x1 - p.cx) + std::fabs(p.y1 - p.cy);
            quad_fast_any(t, e, p.x0, p.y0, p.cx, p.cy, p.x1, p.y1, ox, oy,
                          raster_curve_steps(len));
            continue;
        }
        if (!(fast && fast_coord(p.x0) && fast_coord(p.y0) && fast_coord(p.x1) &&
              fast_coord(p.y1))) {
            raster_line_to(r, p.x0, p.y0, p.x1, p.y1);
            continue;
        }
        const double ax = p.x0 - ox, ay = p.y0 - oy, bx = p.x1 - ox, by = p.y1 - oy;
        if (ay == by) continue;
        step_fast(t.cells, t.stride, t.W, t.H, e, ax, ay, bx, by, (bx - ax) / (by - ay));
    }
    extent_commit(r, e);
}

void raster_cubic(Raster* r, double x0, double y0, double c1x, double c1y, double c2x, double c2y,
                  double x1, double y1) {
    if (!takes_segments(r)) return;
    const double ox = r->origin_x, oy = r->origin_y;
    const double len = std::fabs(c1x - x0) + std::fabs(c1y - y0) + std::fabs(c2x - c1x) +
                       std::fabs(c2y - c1y) + std::fabs(x1 - c2x) + std::fabs(y1 - c2y);
    const std::uint64_t n = raster_curve_steps(len);
    Steps s;
    s.x[0] = x0 - ox;
    s.y[0] = y0 - oy;
    for (std::uint64_t i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        const double mt = 1.0 - t;
        const double b0 = mt * mt * mt, b1 = 3.0 * mt * mt * t, b2 = 3.0 * mt * t * t,
                     b3 = t * t * t;
        s.x[i] = (b0 * x0 + b1 * c1x + b2 * c2x + b3 * x1) - ox;
        s.y[i] = (b0 * y0 + b1 * c1y + b2 * c2y + b3 * y1) - oy;
    }
    slopes(s, n);
    if (fast_quad(r, x0, y0, c1x, c1y, x1, y1) && fast_coord(c2x) && fast_coord(c2y)) {
        trace_steps_fast(r, s, n);
    } else {
        trace_steps(r, s, n);
    }
}

void raster_finish_row(Raster* r, std::uint64_t row, std::uint64_t* out_first,
                       std::uint64_t* out_end, std::uint64_t* out_scanned) {
    raster_flush(r);
    double* c = r->cells + row * r->stride;
    const std::uint64_t width = r->width;
    const std::uint64_t from = r->dirty_x0;
    std::uint64_t i = from;
    const std::uint64_t lim = r->dirty_x1 < width ? r->dirty_x1 : width;
    double sum = 0.0, v = 0.0;
    if (lim - (i < lim ? i : lim) <= 48) {
        // Narrow rows (glyphs): the plain running sum, without branches per cell.
        for (; i < lim; ++i) {
            sum += c[i];
            v = std::fabs(sum);
            v = v > 1.0 ? 1.0 : v;
            c[i] = v;
        }
    }
    while (i < lim) {
        const double ci = c[i];
        if (ci == 0.0) {
            // Untouched cells keep the running sum, and so the coverage.
            c[i] = v;
            ++i;
            // Short stretches are the common case in glyphs; long ones in shapes.
            for (int k = 0; k < 3 && i < lim && c[i] == 0.0; ++k) c[i++] = v;
#if defined(__SSE2__)
            const __m128d zero = _mm_setzero_pd(), vv = _mm_set1_pd(v);
            while (i + 4 <= lim) {
                const __m128d a = _mm_loadu_pd(c + i), b = _mm_loadu_pd(c + i + 2);
                const int m = _mm_movemask_pd(_mm_cmpeq_pd(a, zero)) |
                              _mm_movemask_pd(_mm_cmpeq_pd(b, zero)) << 2;
                if (m != 15) break;
                _mm_storeu_pd(c + i, vv);
                _mm_storeu_pd(c + i + 2, vv);
                i += 4;
            }
#endif
            while (i < lim && c[i] == 0.0) {
                c[i] = v;
                ++i;
            }
            continue;
        }
        sum += ci;
        v = std::fabs(sum);
        if (v > 1.0) v = 1.0;
        c[i] = v;
        ++i;
    }
    for (; i < width && std::fabs(sum) >= OPEN_SUM; ++i) {
        sum += c[i];
        v = std::fabs(sum);
        if (v > 1.0) v = 1.0;
        c[i] = v;
    }
    *out_scanned = i;
    // The covered columns: from the first to the last cell with coverage.
    std::uint64_t f = from;
    while (f < i && !(c[f] > 0.0)) ++f;
    if (f == i) {
        *out_first = 0;
        *out_end = 0;
        return;
    }
    std::uint64_t e = i;
    while (e > f && !(c[e - 1] > 0.0)) --e;
    *out_first = f;
    *out_end = e;
}

namespace {

// Continues a finished row past the dirty box while its sum is still open, as
// raster_finish_row does, updating the covered columns [*f, *e) (*e = 0: none).
inline std::uint64_t finish_open(double* c, std::uint64_t i, std::uint64_t width, double sum,
                                 std::uint64_t* f, std::uint64_t* e) {
    for (; i < width && std::fabs(sum) >= OPEN_SUM; ++i) {
        sum += c[i];
        double v = std::fabs(sum);
        if (v > 1.0) v = 1.0;
        c[i] = v;
        if (v > 0.0) {
            if (*e == 0) *f = i;
            *e = i + 1;
        }
    }
    return i;
}

#if defined(__SSE2__)
// The covered columns [*f, *e) of finished cells [from, lim): from the first to the last
// cell with coverage, found from both ends (*e = 0: none).
inline void covered(const double* c, std::uint64_t from, std::uint64_t lim, std::uint64_t* f,
                    std::uint64_t* e) {
    std::uint64_t i = from;
    while (i < lim && !(c[i] > 0.0)) ++i;
    if (i >= lim) return;
    std::uint64_t j = lim;
    while (!(c[j - 1] > 0.0)) --j;  // stops at i + 1 at the latest
    *f = i;
    *e = j;
}

// The running sums of two rows over [from, lim) in the two lanes, each cell replaced by
// min(1, |sum|); each row's additions happen in the same order as alone. Answers the
// two sums at lim.
inline __m128d sum_lanes(double* ca, double* cb, std::uint64_t from, std::uint64_t lim) {
    const __m128d one = _mm_set1_pd(1.0), sign = _mm_set1_pd(-0.0);
    __m128d sum = _mm_setzero_pd();
    for (std::uint64_t i = from; i < lim; ++i) {
        sum = _mm_add_pd(sum, _mm_loadh_pd(_mm_load_sd(ca + i), cb + i));
        const __m128d v = _mm_min_pd(one, _mm_andnot_pd(sign, sum));
        _mm_storel_pd(ca + i, v);
        _mm_storeh_pd(cb + i, v);
    }
    return sum;
}

// Two rows with the same column range [from, lim), lim - from <= 64, summed side by side
// in the two lanes: each row's additions happen in the same order as alone.
void finish_two(Raster* r, std::uint64_t ya, std::uint64_t yb, std::uint64_t out[2][3]) {
    double* ca = r->cells + ya * r->stride;
    double* cb = r->cells + yb * r->stride;
    const std::uint64_t from = r->dirty_x0;
    const std::uint64_t width = r->width;
    const std::uint64_t lim = r->dirty_x1 < width ? r->dirty_x1 : width;
    const __m128d sum = sum_lanes(ca, cb, from, lim);
    std::uint64_t fa = 0, ea = 0, fb = 0, eb = 0;
    covered(ca, from, lim, &fa, &ea);
    covered(cb, from, lim, &fb, &eb);
    const double sa = _mm_cvtsd_f64(sum), sb = _mm_cvtsd_f64(_mm_unpackhi_pd(sum, sum));
    const std::uint64_t start = from < lim ? lim : from;
    out[0][2] = finish_open(ca, start, width, sa, &fa, &ea);
    out[1][2] = finish_open(cb, start, width, sb, &fb, &eb);
    out[0][0] = ea != 0 ? fa : 0;
    out[0][1] = ea;
    out[1][0] = eb != 0 ? fb : 0;
    out[1][1] = eb;
}
#endif

}  // namespace

void raster_finish_flat(Raster* r, std::uint64_t first_req, std::uint64_t end_req) {
    raster_flush(r);
    if (r->valid == 0) return;
    // A second finish may sum rows the first one aliased: clear whole rows from then on.
    if (r->finished != 0) r->tall_count = RASTER_TALL_MAX + 1;
    const std::uint64_t dy0 = r->dirty_y0, dy1 = r->dirty_y1;
    std::uint64_t a = first_req > dy0 ? first_req : dy0;
    std::uint64_t b = end_req < dy1 ? end_req : dy1;
    if (b <= a + 1) a = b = dy1;
    std::uint64_t widest = 0;
    bool any = false;
    std::uint64_t bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    auto take = [&](std::uint64_t y, std::uint64_t f, std::uint64_t e, std::uint64_t s) {
        if (s > widest) widest = s;
        if (e > f) {
            if (!any) {
                any = true;
                bx0 = f;
                bx1 = e;
                by0 = y;
            }
            if (f < bx0) bx0 = f;
            if (e > bx1) bx1 = e;
            by1 = y == a ? b : y + 1;
        }
    };
    std::uint64_t y = dy0;
#if defined(__SSE2__)
    const std::uint64_t lim = r->dirty_x1 < r->width ? r->dirty_x1 : r->width;
    if (lim > r->dirty_x0 && lim - r->dirty_x0 <= 64) {
        while (y < dy1) {
            const std::uint64_t y2 = y == a ? b : y + 1;
            if (y2 >= dy1) break;
            std::uint64_t out[2][3];
            finish_two(r, y, y2, out);
            take(y, out[0][0], out[0][1], out[0][2]);
            take(y2, out[1][0], out[1][1], out[1][2]);
            y = y2 == a ? b : y2 + 1;
        }
    }
#endif
    while (y < dy1) {
        std::uint64_t f = 0, e = 0, s = 0;
        raster_finish_row(r, y, &f, &e, &s);
        take(y, f, e, s);
        y = y == a ? b : y + 1;
    }
    if (widest > r->dirty_x1) r->dirty_x1 = widest;
    if (b > a + 1) {
        r->flat_first = a + 1;
        r->flat_end = b;
        r->source_row = a;
    } else {
        r->flat_first = r->flat_end = 0;
    }
    r->finished = 1;
    if (any) {
        r->fin_x0 = bx0;
        r->fin_y0 = by0;
        r->fin_x1 = bx1;
        r->fin_y1 = by1;
    } else {
        r->fin_x0 = r->fin_y0 = r->fin_x1 = r->fin_y1 = 0;
    }
}

void raster_finish(Raster* r) {
    raster_finish_flat(r, 0, 0);
}

namespace {

// Coverage to bytes: trunc(c x 255 + 0.5) with c clamped to 0..1, written as a clamp of
// the scaled value (the same bytes, NaN giving 0); each cell read is set to 0. Four at a
// time in SSE2: max(0, t) is 0 for t NaN or below 0 (maxpd answers its second operand
// unless the first is greater), then min(., 255).
inline void take_bytes(double* __restrict in, std::uint8_t* __restrict out, std::uint64_t n) {
    std::uint64_t i = 0;
#if defined(__SSE2__)
    const __m128d k255 = _mm_set1_pd(255.0), half = _mm_set1_pd(0.5), zero = _mm_setzero_pd();
    for (; i + 4 <= n; i += 4) {
        const __m128d ta = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(in + i), k255), half);
        const __m128d tb = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(in + i + 2), k255), half);
        _mm_storeu_pd(in + i, zero);
        _mm_storeu_pd(in + i + 2, zero);
        const __m128d va = _mm_min_pd(_mm_max_pd(ta, zero), k255);
        const __m128d vb = _mm_min_pd(_mm_max_pd(tb, zero), k255);
        const __m128i ia = _mm_cvttpd_epi32(va), ib = _mm_cvttpd_epi32(vb);
        const __m128i w = _mm_unpacklo_epi64(ia, ib);  // four i32 in 0..255
        const __m128i b = _mm_packus_epi16(_mm_packs_epi32(w, w), _mm_setzero_si128());
        const std::uint32_t v = static_cast<std::uint32_t>(_mm_cvtsi128_si32(b));
        std::memcpy(out + i, &v, 4);
    }
#endif
    for (; i < n; ++i) {
        const double t = in[i] * 255.0 + 0.5;
        in[i] = 0.0;
        const double v = t > 0.0 ? (t < 255.0 ? t : 255.0) : 0.0;
        out[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(v));
    }
}

inline void zero_bytes(std::uint8_t* out, std::uint64_t n) {
    if (n > 16) {
        std::memset(out, 0, n);
        return;
    }
    for (std::uint64_t i = 0; i < n; ++i) out[i] = 0;
}

// Sums one row of the dirty box as raster_finish_row does, without finding its covered
// columns; answers the end of the scan.
std::uint64_t sum_row(Raster* r, std::uint64_t row) {
    std::uint64_t f = 0, e = 0, s = 0;
    raster_finish_row(r, row, &f, &e, &s);
    return s;
}

#if defined(__SSE2__)
// Two rows summed side by side as finish_two does, without their covered columns.
void sum_two(Raster* r, std::uint64_t ya, std::uint64_t yb, std::uint64_t scanned[2]) {
    double* ca = r->cells + ya * r->stride;
    double* cb = r->cells + yb * r->stride;
    const std::uint64_t from = r->dirty_x0;
    const std::uint64_t width = r->width;
    const std::uint64_t lim = r->dirty_x1 < width ? r->dirty_x1 : width;
    const __m128d sum = sum_lanes(ca, cb, from, lim);
    std::uint64_t f = 0, e = 0;
    const double sa = _mm_cvtsd_f64(sum), sb = _mm_cvtsd_f64(_mm_unpackhi_pd(sum, sum));
    const std::uint64_t start = from < lim ? lim : from;
    scanned[0] = finish_open(ca, start, width, sa, &f, &e);
    scanned[1] = finish_open(cb, start, width, sb, &f, &e);
}
#endif

}  // namespace

bool raster_finish_bytes(Raster* r, std::uint8_t* out, std::uint64_t pitch) {
    raster_flush(r);
    if (r->valid == 0 || r->finished != 0) return false;
    const std::uint64_t w = r->width, h = r->height;
    const std::uint64_t dy0 = r->dirty_y0, dy1 = r->dirty_y1, dx0 = r->dirty_x0;
    const std::uint64_t dx1 = r->dirty_x1;
    if (w == 0 || h == 0) return true;
    if (dy1 <= dy0) {
        for (std::uint64_t y = 0; y < h; ++y) std::memset(out + y * pitch, 0, w);
        raster_clear_dirty(r);
        return true;
    }
    if (dy1 > h || dx1 > r->stride || dx0 >= w) {
        // Not a box the segments leave: the general finish, then read and cleared.
        raster_finish(r);
        for (std::uint64_t y = 0; y < h; ++y) {
            const double* c = raster_row(r, y);
            for (std::uint64_t x = 0; x < w; ++x) {
                const double t = c[x] * 255.0 + 0.5;
                const double v = t > 0.0 ? (t < 255.0 ? t : 255.0) : 0.0;
                out[y * pitch + x] = static_cast<std::uint8_t>(static_cast<std::int32_t>(v));
            }
        }
        raster_clear_dirty(r);
        return true;
    }
    for (std::uint64_t y = 0; y < dy0; ++y) zero_bytes(out + y * pitch, w);
    // Each summed row: bytes of the cells up to the end of its scan, zeros after it
    // (cells never summed there are untouched), then its cells cleared.
    auto take = [&](std::uint64_t y, std::uint64_t scanned) {
        double* c = r->cells + y * r->stride;
        std::uint8_t* o = out + y * pitch;
        zero_bytes(o, dx0);
        take_bytes(c + dx0, o + dx0, scanned - dx0);
        zero_bytes(o + scanned, w - scanned);
        for (std::uint64_t x = scanned; x < dx1; ++x) c[x] = 0.0;
    };
    std::uint64_t y = dy0;
#if defined(__SSE2__)
    const std::uint64_t lim = dx1 < w ? dx1 : w;
    if (lim - dx0 <= 64) {
        for (; y + 1 < dy1; y += 2) {
            std::uint64_t scanned[2];
            sum_two(r, y, y + 1, scanned);
            take(y, scanned[0]);
            take(y + 1, scanned[1]);
        }
    }
#endif
    for (; y < dy1; ++y) take(y, sum_row(r, y));
    for (y = dy1; y < h; ++y) zero_bytes(out + y * pitch, w);
    r->dirty_x0 = r->dirty_y0 = r->dirty_x1 = r->dirty_y1 = 0;
    track_reset(r);
    return true;
}

namespace {

// The dirty box with the pending extent recorded (the box raster_flush would leave).
void dirty_view(const Raster* r, std::uint64_t b[4]) {
    b[0] = r->dirty_x0, b[1] = r->dirty_y0, b[2] = r->dirty_x1, b[3] = r->dirty_y1;
    const double* p = r->pending;
    if (!(p[2] < p[3])) return;
    Raster copy = *r;
    raster_flush(&copy);
    b[0] = copy.dirty_x0, b[1] = copy.dirty_y0, b[2] = copy.dirty_x1, b[3] = copy.dirty_y1;
}

}  // namespace

std::uint64_t raster_box_x0_raw(const Raster* r) {
    if (r->finished) return r->fin_x0;
    std::uint64_t b[4];
    dirty_view(r, b);
    return b[0];
}
std::uint64_t raster_box_y0_raw(const Raster* r) {
    if (r->finished) return r->fin_y0;
    std::uint64_t b[4];
    dirty_view(r, b);
    return b[1];
}
std::uint64_t raster_box_x1_raw(const Raster* r) {
    if (r->finished) return r->fin_x1;
    std::uint64_t b[4];
    dirty_view(r, b);
    return b[2];
}
std::uint64_t raster_box_y1_raw(const Raster* r) {
    if (r->finished) return r->fin_y1;
    std::uint64_t b[4];
    dirty_view(r, b);
    return b[3];
}

std::uint64_t raster_box_x0(const Raster* r) {
    if (raster_box_y1_raw(r) <= raster_box_y0_raw(r)) return 0;
    const std::uint64_t v = raster_box_x0_raw(r);
    return v < r->width ? v : r->width;
}
std::uint64_t raster_box_y0(const Raster* r) {
    if (raster_box_y1_raw(r) <= raster_box_y0_raw(r)) return 0;
    return raster_box_y0_raw(r);
}
std::uint64_t raster_box_x1(const Raster* r) {
    if (raster_box_y1_raw(r) <= raster_box_y0_raw(r)) return 0;
    const std::uint64_t v = raster_box_x1_raw(r);
    return v < r->width ? v : r->width;
}
std::uint64_t raster_box_y1(const Raster* r) {
    if (raster_box_y1_raw(r) <= raster_box_y0_raw(r)) return 0;
    const std::uint64_t v = raster_box_y1_raw(r);
    return v < r->height ? v : r->height;
}

void raster_mark_finished(Raster* r, std::uint64_t x0, std::uint64_t y0, std::uint64_t x1,
                          std::uint64_t y1) {
    if (x1 <= x0 || y1 <= y0) return;
    if (x1 > r->stride) x1 = r->stride;
    if (y1 > r->height) y1 = r->height;
    // A box wholly beyond the cells marks nothing.
    if (x1 <= x0 || y1 <= y0) return;
    raster_mark_dirty(r, y0, y1, x0, x1);
    if (r->finished == 0 || r->fin_y1 <= r->fin_y0 || r->fin_x1 <= r->fin_x0) {
        r->fin_x0 = x0;
        r->fin_y0 = y0;
        r->fin_x1 = x1;
        r->fin_y1 = y1;
    } else {
        if (x0 < r->fin_x0) r->fin_x0 = x0;
        if (y0 < r->fin_y0) r->fin_y0 = y0;
        if (x1 > r->fin_x1) r->fin_x1 = x1;
        if (y1 > r->fin_y1) r->fin_y1 = y1;
    }
    r->finished = 1;
}

std::uint64_t raster_row_alias(const Raster* r, std::uint64_t row) {
    return row >= r->flat_first && row < r->flat_end ? r->source_row : row;
}

const double* raster_row(const Raster* r, std::uint64_t row) {
    return r->cells + raster_row_alias(r, row) * r->stride;
}

double raster_cov_at(const Raster* r, std::uint64_t x, std::uint64_t y) {
    if (r->valid == 0 || r->cells == nullptr || x >= r->width || y >= r->height) return 0.0;
    return r->cells[raster_row_alias(r, y) * r->stride + x];
}

bool raster_is_alias_row(const Raster* r, std::uint64_t row) {
    return row >= r->flat_first && row < r->flat_end && r->source_row < row;
}

std::uint64_t raster_valid(const Raster* r) {
    return r->valid;
}
std::uint64_t raster_width(const Raster* r) {
    return r->width;
}
std::uint64_t raster_height(const Raster* r) {
    return r->height;
}

std::int64_t raster_round(double x) {
    if (!(x == x) || std::fabs(x) > LIMIT) return 0;
    return static_cast<std::int64_t>(std::floor(x + 0.5));
}
