/*
 * Draws rectangles, rounded rectangles, strokes, gradients, soft spots, thick lines and small
 * marks. Where a GPU context stands behind the canvas, fills, strokes and gradients go to its
 * hooks, while spots are drawn by the CPU between a begin and an end hook. A CPU-drawn curved
 * shape picks a whole-pixel box, resets the painter's single raster to it, adds closed outlines,
 * finishes it and then reads the coverage, so one shape must be done with the raster before the
 * next begins. Plain rounded fills and strokes also keep their coverage as runs in one shared
 * store, so repeated geometry can skip the raster. Lines and triangles are built from plain
 * rectangles.
 */
#include "lib/glim/canvas/shape.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "lib/base/num.h"

namespace {

// Tested before p->target is read, so a null painter, one that is not ready or one without a
// canvas makes the call draw nothing.
bool usable(const Painter* p) {
    return p != nullptr && p->ready != 0 && p->target != nullptr;
}

// The radius drawn: at most half the shorter side; negative or NaN gives 0.
double radius_of(double w, double h, double r) {
    const double half = w <= h ? w / 2.0 : h / 2.0;
    double rr = r > half ? half : r;
    // The negated test also catches NaN, which passes the comparison above unchanged. Exactly 0.0
    // comes back for no rounding, which the path builders compare against. With w = 100, h = 40
    // and r = 30 the result is 20.
    if (!(rr > 0.0)) rr = 0.0;
    return rr;
}

inline bool finite4(double a, double b, double c, double d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Whole-pixel offset of a shape box origin (a whole number in [0, canvas size]).
inline std::int64_t whole(double v) {
    return num_f64_to_i64(v);
}

// Adding 0.5 before the truncating cast rounds to nearest: 0 to 255 at t = 0.5 gives 127.5 + 0.5 =
// 128. A NaN t fails the first test and gives 0, and the second test keeps 255.5 from reaching the
// cast.
inline std::uint8_t lerp_byte(std::uint32_t a, std::uint32_t b, double t) {
    const double v =
        static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * t + 0.5;
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(v);
}

// The raster box shape_begin_box chooses, without resetting the raster: origin and size,
// false when it would refuse the shape.
struct ShapeBox {
    double ox, oy;
    std::uint64_t w, h;
};
bool shape_box(const Painter* p, ShapeBox* b, bool clip_test, double x, double y, double w,
               double h, double margin);

// Kept coverage of rounded shapes, keyed by everything the raster depends on: the kind,
// the outline's numbers and the raster box.
constexpr std::uint64_t KEEP_SHAPES = 96, KEEP_ROWS = 8192, KEEP_RUNS = 8192;
// Must equal the number of words shape_key lists. Any new input that changes the outline or the
// box has to be added there and counted here, or two different shapes would share one entry.
constexpr std::uint64_t KEEP_KEY = 11;
// One kept shape. The box is x0, y0, x1, y1 in raster coordinates, so the box origin is added when
// drawing. row_base and run_base say where its rows and runs begin in the shared arrays of
// ShapeKeep.
struct KeptShape {
    std::uint64_t key[KEEP_KEY];
    std::uint64_t hash;
    std::int64_t box[4];
    std::uint32_t row_base, run_base;
};
// Three arrays filled from the front, with count, rows and runs as their fill levels. Entries are
// appended and never removed singly; the whole store is emptied at once, which keeps each shape's
// rows and runs contiguous.
struct ShapeKeep {
    KeptShape shape[KEEP_SHAPES];
    std::uint64_t count, rows, runs;
    std::uint32_t row_first[KEEP_ROWS], row_count[KEEP_ROWS];
    CoverageRun run[KEEP_RUNS];
};
ShapeKeep g_keep;

// Exact bit patterns make key comparison plain memory comparison. 0.0 and -0.0 count as different,
// which costs at most an extra entry.
std::uint64_t bits(double v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The colour is left out because only coverage is kept, so one entry serves any colour. The box is
// included because the clip can crop its rows: the same outline under another clip may cover
// different raster rows.
void shape_key(std::uint64_t key[KEEP_KEY], std::uint64_t kind, double x, double y, double w,
               double h, double r, double g, const ShapeBox& b) {
    const std::uint64_t k[KEEP_KEY] = {kind,    bits(x),    bits(y),    bits(w), bits(h), bits(r),
                                       bits(g), bits(b.ox), bits(b.oy), b.w,     b.h};
    for (std::uint64_t i = 0; i < KEEP_KEY; ++i) key[i] = k[i];
}

// Folds in one word at a time, with the product wrapping modulo 2^64. Collisions are harmless,
// since kept_find compares the whole key as well.
std::uint64_t key_hash(const std::uint64_t key[KEEP_KEY]) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint64_t i = 0; i < KEEP_KEY; ++i) h = (h ^ key[i]) * 1099511628211ull;
    return h;
}

// Linear search over at most KEEP_SHAPES entries; the hash test spares most full comparisons. The
// pointer refers into the store, so it must be used before the next kept_add or shape_keep_reset
// can overwrite the slot.
const KeptShape* kept_find(const std::uint64_t key[KEEP_KEY], std::uint64_t hash) {
    for (std::uint64_t i = 0; i < g_keep.count; ++i) {
        const KeptShape& k = g_keep.shape[i];
        if (k.hash == hash && std::memcmp(k.key, key, sizeof k.key) == 0) return &k;
    }
    return nullptr;
}

// Keeps the runs of a finished raster; when the store is full it starts afresh.
void kept_add(const std::uint64_t key[KEEP_KEY], std::uint64_t hash, const Raster* r) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        ShapeKeep& s = g_keep;
        // The slot past the end is filled in place but counts as taken only once count is raised
        // below. If the runs do not fit, the half-written slot stays outside the range kept_find
        // searches.
        if (s.count < KEEP_SHAPES) {
            KeptShape& k = s.shape[s.count];
            std::uint64_t used = 0;
            if (canvas_runs_take(r, s.run + s.runs, KEEP_RUNS - s.runs, s.row_first + s.rows,
                                 s.row_count + s.rows, KEEP_ROWS - s.rows, k.box, &used)) {
                std::memcpy(k.key, key, sizeof k.key);
                k.hash = hash;
                k.row_base = static_cast<std::uint32_t>(s.rows);
                k.run_base = static_cast<std::uint32_t>(s.runs);
                // Rows are used up by the height of the kept box, not of the raster box: a box
                // from row 3 to row 40 takes 37 row entries.
                s.rows += static_cast<std::uint64_t>(k.box[3] - k.box[1]);
                s.runs += used;
                ++s.count;
                return;
            }
        }
        if (s.count == 0) return;  // too large for the whole store
        // Emptying all three levels together gives the second attempt the full arrays. If that
        // fails too, count is 0 and the loop returns, leaving an empty store.
        s.count = s.rows = s.runs = 0;
    }
}

// Rebuilds a view onto the store without copying. Both row tables start at the shape's row_base
// and the runs at its run_base, matching the pointers kept_add gave to canvas_runs_take.
void kept_draw(Canvas* c, const KeptShape& k, const ShapeBox& b, std::uint32_t colour) {
    CoverageRows rows;
    rows.x0 = k.box[0];
    rows.y0 = k.box[1];
    rows.x1 = k.box[2];
    rows.y1 = k.box[3];
    rows.row_first = g_keep.row_first + k.row_base;
    rows.row_count = g_keep.row_count + k.row_base;
    rows.runs = g_keep.run + k.run_base;
    canvas_fill_runs(c, &rows, whole(b.ox), whole(b.oy), colour);
}

}  // namespace

void shape_keep_reset() {
    // Setting the fill levels to 0 is enough, because entries beyond them are not read and later
    // shapes overwrite them.
    g_keep.count = g_keep.rows = g_keep.runs = 0;
}

// Composites a finished raster with its column 0, row 0 at canvas (dx, dy). It does not ask for
// p->ready, unlike the shape calls that test usable.
void shape_blit_coverage(Painter* p, const Raster* r, std::int64_t dx, std::int64_t dy,
                         std::uint32_t colour) {
    if (p == nullptr || p->target == nullptr) return;
    if (GpuContext* g = gpu_of_canvas(p->target)) {
        gpu_hooks()->fill_coverage(g, r, dx, dy, colour);
        return;
    }
    canvas_fill_coverage(p->target, r, dx, dy, colour);
}

// Runs along the top edge from left to right, then round by the right, bottom and left sides back
// to the start. The path has to close, as the raster's running sum returns to 0 right of the shape
// only for closed outlines.
void shape_path_rrect(Raster* r, double x, double y, double w, double h, double radius) {
    const double x1 = x + w, y1 = y + h;
    const double rr = radius_of(w, h, radius);
    if (rr == 0.0) {
        raster_line_to(r, x, y, x1, y);
        raster_line_to(r, x1, y, x1, y1);
        raster_line_to(r, x1, y1, x, y1);
        raster_line_to(r, x, y1, x, y);
        return;
    }
    // Distance from each end of a corner arc to its control point, along the edge the arc leaves
    // or joins. Each quarter circle becomes one cubic that meets the straight sides without a
    // kink.
    const double k = rr * shape_kappa();
    raster_line_to(r, x + rr, y, x1 - rr, y);
    raster_cubic(r, x1 - rr, y, x1 - rr + k, y, x1, y + rr - k, x1, y + rr);
    raster_line_to(r, x1, y + rr, x1, y1 - rr);
    raster_cubic(r, x1, y1 - rr, x1, y1 - rr + k, x1 - rr + k, y1, x1 - rr, y1);
    raster_line_to(r, x1 - rr, y1, x + rr, y1);
    raster_cubic(r, x + rr, y1, x + rr - k, y1, x, y1 - rr + k, x, y1 - rr);
    raster_line_to(r, x, y1 - rr, x, y + rr);
    raster_cubic(r, x, y + rr, x, y + rr - k, x + rr - k, y, x + rr, y);
}

// The same outline as shape_path_rrect in the opposite direction. Drawn inside a forward outline
// it adds the opposite winding, so the sum in the overlap becomes 0 and leaves a hole.
void shape_path_rrect_rev(Raster* r, double x, double y, double w, double h, double radius) {
    const double x1 = x + w, y1 = y + h;
    const double rr = radius_of(w, h, radius);
    if (rr == 0.0) {
        raster_line_to(r, x, y, x, y1);
        raster_line_to(r, x, y1, x1, y1);
        raster_line_to(r, x1, y1, x1, y);
        raster_line_to(r, x1, y, x, y);
        return;
    }
    const double k = rr * shape_kappa();
    raster_cubic(r, x + rr, y, x + rr - k, y, x, y + rr - k, x, y + rr);
    raster_line_to(r, x, y + rr, x, y1 - rr);
    raster_cubic(r, x, y1 - rr, x, y1 - rr + k, x + rr - k, y1, x + rr, y1);
    raster_line_to(r, x + rr, y1, x1 - rr, y1);
    raster_cubic(r, x1 - rr, y1, x1 - rr + k, y1, x1, y1 - rr + k, x1, y1 - rr);
    raster_line_to(r, x1, y1 - rr, x1, y + rr);
    raster_cubic(r, x1, y + rr, x1, y + rr - k, x1 - rr + k, y, x1 - rr, y);
    raster_line_to(r, x1 - rr, y, x + rr, y);
}

// Rejects a span that lies beside the clip, merely touching its edge included, then narrows the
// rows to the clip. Columns are tested but not narrowed. False also means that no row is left.
bool shape_clip_rows(const Canvas* c, double* top, double* end, double x0, double x1) {
    if (canvas_clip_x0(c) >= x1 || x0 >= canvas_clip_x1(c)) return false;
    // The clip is rounded outwards to whole rows, so partly clipped rows stay in: a clip from 10.4
    // to 20.2 keeps rows 10 up to, but not including, 21.
    const double cy0 = canvas_floor(canvas_clip_y0(c));
    const double cy1 = std::ceil(canvas_clip_y1(c));
    if (cy0 > *top) *top = cy0;
    if (cy1 < *end) *end = cy1;
    return *end > *top;
}

namespace {

// Grows the shape by the margin, cuts it to the canvas and, if asked, to the clip rows. The raster
// is untouched, so a kept shape can be looked up before any raster work.
bool shape_box(const Painter* p, ShapeBox* b, bool clip_test, double x, double y, double w,
               double h, double margin) {
    if (!usable(p)) return false;
    if (!finite4(x, y, w, h) || !std::isfinite(margin)) return false;
    const Canvas* c = p->target;
    const double W = static_cast<double>(c->width), H = static_cast<double>(c->height);
    // The origin is floored to a whole pixel, so raster columns line up with canvas columns. The
    // far edges keep their fraction until the size is taken.
    double px0 = canvas_floor(canvas_clamp(x - margin, 0.0, W));
    double py0 = canvas_floor(canvas_clamp(y - margin, 0.0, H));
    double px1 = canvas_clamp(x + w + margin, 0.0, W);
    double py1 = canvas_clamp(y + h + margin, 0.0, H);
    if (clip_test && !shape_clip_rows(c, &py0, &py1, x - margin, x + w + margin)) return false;
    if (!(px0 < px1) || !(py0 < py1)) return false;
    const std::uint64_t tw = num_f64_to_u64(px1 - px0), th = num_f64_to_u64(py1 - py0);
    // The extra column and row take in a fractional far edge. With x = 10.3, w = 20 and margin 1
    // the origin is 9 and the far edge 31.3, so tw = 22 and bw = 23 covers columns 9 to 31.
    std::uint64_t bw = tw + 1, bh = th + 1;
    // The spare column or row may be dropped to fit the painter's raster.
    if (bw > p->max_width && tw <= p->max_width) bw = p->max_width;
    if (bh > p->max_height && th <= p->max_height) bh = p->max_height;
    if (bw > p->max_width || bh > p->max_height) return false;
    b->ox = px0;
    b->oy = py0;
    b->w = bw;
    b->h = bh;
    return true;
}

// A kept shape stands for a raster only where that raster could be had.
bool raster_fits(const Painter* p, const ShapeBox& b) {
    return p->raster.cells != nullptr && raster_cells_bytes(b.w, b.h) <= p->raster.capacity;
}

}  // namespace

bool shape_begin_box(Painter* p, double* ox, double* oy, bool clip_test, double x, double y,
                     double w, double h, double margin) {
    ShapeBox b;
    // From here the origin is written even if raster_reset then refuses the box, so callers must
    // go by the returned value.
    if (!shape_box(p, &b, clip_test, x, y, w, h, margin)) return false;
    *ox = b.ox;
    *oy = b.oy;
    return raster_reset(&p->raster, b.w, b.h, b.ox, b.oy);
}

bool shape_begin(Painter* p, double* ox, double* oy, double x, double y, double w, double h,
                 double margin) {
    return shape_begin_box(p, ox, oy, true, x, y, w, h, margin);
}

void shape_rrect_flat_rows(std::uint64_t* first, std::uint64_t* end, double x, double y, double w,
                           double h, double r, double oy) {
    (void)x;
    *first = 0;
    *end = 0;
    // Uses the same limited radius as the path builders, so the rows found here agree with the
    // outline actually drawn.
    const double rr = radius_of(w, h, r);
    const double top = y + rr - oy;
    const double bottom = y + h - rr - oy;
    // Keeps the integer casts below in range and drops NaN; the range then stays 0 to 0, meaning
    // no flat rows.
    if (!(top > -1e9 && top < 1e9) || !(bottom > -1e9 && bottom < 1e9)) return;
    // Starts one row inside the straight part, where the corners no longer reach. With y = 10, h =
    // 40, r = 8 and oy = 9 the sides run from 9 to 33, giving first = 10 and end = 32: rows 11 to
    // 31 can read row 10.
    std::int64_t a = static_cast<std::int64_t>(canvas_floor(top)) + 1;
    // A negative start occurs when the top of the shape was cut away by the canvas or the clip.
    if (a < 0) a = 0;
    const std::int64_t b = static_cast<std::int64_t>(std::ceil(bottom)) - 1;
    // A range of one row would save nothing, since its first row has to be summed anyway.
    if (b > a + 1) {
        *first = static_cast<std::uint64_t>(a);
        *end = static_cast<std::uint64_t>(b);
    }
}

void shape_fill_rect(Painter* p, std::uint32_t colour, double x, double y, double w, double h) {
    // The negated comparisons reject NaN sizes along with zero and negative ones.
    if (!usable(p) || !(w > 0.0) || !(h > 0.0)) return;
    colour = canvas_color_norm(colour);
    if (GpuContext* g = gpu_of_canvas(p->target)) {
        gpu_hooks()->fill_rect(g, colour, x, y, x + w, y + h);
        return;
    }
    canvas_fill_rect(p->target, colour, x, y, x + w, y + h);
}

void shape_fill_rrect(Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                      double r) {
    if (!usable(p) || !(w > 0.0) || !(h > 0.0)) return;
    colour = canvas_color_norm(colour);
    if (r <= 0.0) {
        shape_fill_rect(p, colour, x, y, w, h);
        return;
    }
    if (GpuContext* g = gpu_of_canvas(p->target)) {
        // One hook serves three shapes: a fill passes equal colours and width 0, a stroke passes
        // its width after the radius, and a gradient passes 1 after its two colours and its
        // direction at the end.
        gpu_hooks()->rrect(g, colour, colour, 0, x, y, w, h, r, 0.0, 0.0, 0.0);
        return;
    }
    Canvas* c = p->target;
    const bool keep = canvas_runs_usable(c);
    ShapeBox b{};
    std::uint64_t key[KEEP_KEY] = {}, hash = 0;
    // shape_begin below reaches the same box from the same arguments and margin, so the key
    // describes the very raster that is kept later.
    if (keep && shape_box(p, &b, true, x, y, w, h, 1.0) && raster_fits(p, b)) {
        shape_key(key, 1, x, y, w, h, r, 0.0, b);
        hash = key_hash(key);
        if (const KeptShape* k = kept_find(key, hash)) {
            kept_draw(c, *k, b, colour);
            return;
        }
    }
    double ox = 0.0, oy = 0.0;
    if (!shape_begin(p, &ox, &oy, x, y, w, h, 1.0)) return;
    shape_path_rrect(&p->raster, x, y, w, h, r);
    std::uint64_t first = 0, end = 0;
    shape_rrect_flat_rows(&first, &end, x, y, w, h, r, oy);
    raster_finish_flat(&p->raster, first, end);
    canvas_fill_coverage(c, &p->raster, whole(ox), whole(oy), colour);
    // A non-zero hash shows that the key was filled in above. A key that happens to hash to 0 is
    // drawn correctly but not kept.
    if (hash != 0) kept_add(key, hash, &p->raster);
}

// Draws the outer outline forwards and the inner one backwards into one raster before finishing
// it, so the coverage left is a band of width g lying inside the given rectangle.
void shape_stroke_rrect(Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                        double r, double g) {
    if (!usable(p) || !(w > 0.0) || !(h > 0.0) || !(g > 0.0)) return;
    colour = canvas_color_norm(colour);
    if (GpuContext* ctx = gpu_of_canvas(p->target)) {
        gpu_hooks()->rrect(ctx, colour, colour, 0, x, y, w, h, r, g, 0.0, 0.0);
        return;
    }
    Canvas* c = p->target;
    const bool keep = canvas_runs_usable(c);
    ShapeBox b{};
    std::uint64_t key[KEEP_KEY] = {}, hash = 0;
    if (keep && shape_box(p, &b, true, x, y, w, h, 1.0) && raster_fits(p, b)) {
        shape_key(key, 2, x, y, w, h, r, g, b);
        hash = key_hash(key);
        if (const KeptShape* k = kept_find(key, hash)) {
            kept_draw(c, *k, b, colour);
            return;
        }
    }
    double ox = 0.0, oy = 0.0;
    if (!shape_begin(p, &ox, &oy, x, y, w, h, 1.0)) return;
    shape_path_rrect(&p->raster, x, y, w, h, r);
    std::uint64_t first = 0, end = 0;
    shape_rrect_flat_rows(&first, &end, x, y, w, h, r, oy);
    const double iw = w - 2.0 * g, ih = h - 2.0 * g;
    // When the band is at least half as wide as the shape no hole remains, and the outer outline
    // alone fills it.
    if (iw > 0.0 && ih > 0.0) {
        // Taking g off the radius keeps both corner arcs on the same centre. With r = 8 and g = 2
        // the inner radius is 6; with r at or below g the hole gets square corners.
        const double ir = r - g > 0.0 ? r - g : 0.0;
        shape_path_rrect_rev(&p->raster, x + g, y + g, iw, ih, ir);
        std::uint64_t f2 = 0, e2 = 0;
        shape_rrect_flat_rows(&f2, &e2, x + g, y + g, iw, ih, ir, oy);
        // A row may be shared only if both outlines are straight there, so the two ranges are
        // intersected. An empty inner range of 0 to 0 pulls end down to 0, which leaves none to
        // share.
        if (f2 > first) first = f2;
        if (e2 < end) end = e2;
    }
    raster_finish_flat(&p->raster, first, end);
    canvas_fill_coverage(c, &p->raster, whole(ox), whole(oy), colour);
    if (hash != 0) kept_add(key, hash, &p->raster);
}

// Blends the four bytes separately, alpha like the others. Halfway between 0xFF000000 and
// 0xFFFFFFFF gives 0xFF808080.
std::uint32_t shape_lerp_argb(std::uint32_t c0, std::uint32_t c1, double t) {
    std::uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
        out |= static_cast<std::uint32_t>(lerp_byte((c0 >> s) & 0xFF, (c1 >> s) & 0xFF, t)) << s;
    return out;
}

// NaN fails both tests and passes through; lerp_byte then turns it into 0.
double shape_clamp01(double t) {
    if (t < 0.0) return 0.0;
    if (t > 1.0) return 1.0;
    return t;
}

// Newton's method, started at or above the root. The error at least halves with each step, so for
// x in (0, 1], the range shape_spot_direct passes, 24 steps bring it down to about 2^-24. Very
// large x would need more steps.
double shape_sqrt(double x) {
    if (!(x > 0.0)) return 0.0;
    double g = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 24; ++i) g = (g + x / g) / 2.0;
    return g;
}

// Rounds both edges to the nearest whole pixel, so rectangles sharing an edge neither overlap nor
// leave a gap. With x = 10.4 and w = 5 the pixels are 10 to 14. Returns false when nothing is left
// on the canvas.
bool shape_pixel_bounds(const Canvas* c, std::int64_t* x0, std::int64_t* y0, std::int64_t* x1,
                        std::int64_t* y1, double x, double y, double w, double h) {
    const double W = static_cast<double>(c->width), H = static_cast<double>(c->height);
    *x0 = num_f64_to_i64(canvas_clamp(x + 0.5, 0.0, W));
    *y0 = num_f64_to_i64(canvas_clamp(y + 0.5, 0.0, H));
    *x1 = num_f64_to_i64(canvas_clamp(x + w + 0.5, 0.0, W));
    *y1 = num_f64_to_i64(canvas_clamp(y + h + 0.5, 0.0, H));
    return *x0 < *x1 && *y0 < *y1;
}

namespace {

// span is the box's extent along the gradient direction, and (xo, yo) is the corner where the
// gradient starts. A point's t is its offset from that corner times the direction, divided by
// span.
struct GradientFrame {
    double span, xo, yo;
};

GradientFrame gradient_frame(double x, double y, double w, double h, double dx, double dy) {
    GradientFrame f;
    // The direction need not have length 1, because its length cancels against span. For w = 100,
    // h = 50 and direction (-1, 0), span is 100 and xo is the right edge, so t grows leftwards
    // from 0 to 1.
    f.span = w * std::fabs(dx) + h * std::fabs(dy);
    // A zero direction would divide by 0; with span 1 every t is 0 and the box gets the first
    // colour.
    if (!(f.span > 0.0)) f.span = 1.0;
    f.xo = dx < 0.0 ? x + w : x;
    f.yo = dy < 0.0 ? y + h : y;
    return f;
}

}  // namespace

// Fills the box without a raster, with square corners and edges rounded to whole pixels.
// shape_gradient_rrect falls back on it when no raster box can be had.
void shape_gradient_direct(Canvas* c, std::uint32_t colour0, std::uint32_t colour1, double x,
                           double y, double w, double h, double dx, double dy) {
    std::int64_t px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    if (c == nullptr || !shape_pixel_bounds(c, &px0, &py0, &px1, &py1, x, y, w, h)) return;
    const GradientFrame f = gradient_frame(x, y, w, h, dx, dy);
    for (std::int64_t py = py0; py < py1; ++py) {
        const double cy = (static_cast<double>(py) + 0.5 - f.yo) * dy;
        // With no x component the colour is constant along a row, so one rectangle replaces the
        // pixel loop.
        if (dx == 0.0) {
            const std::uint32_t col = shape_lerp_argb(colour0, colour1, shape_clamp01(cy / f.span));
            canvas_fill_rect(c, col, static_cast<double>(px0), static_cast<double>(py),
                             static_cast<double>(px1), static_cast<double>(py + 1));
            continue;
        }
        for (std::int64_t px = px0; px < px1; ++px) {
            const double t =
                shape_clamp01(((static_cast<double>(px) + 0.5 - f.xo) * dx + cy) / f.span);
            canvas_put_px(c, static_cast<std::uint64_t>(px), static_cast<std::uint64_t>(py),
                          shape_lerp_argb(colour0, colour1, t), 1.0);
        }
    }
}

void shape_gradient_rrect(Painter* p, std::uint32_t colour0, std::uint32_t colour1, double x,
                          double y, double w, double h, double r, double dx, double dy) {
    if (!usable(p) || !(w > 0.0) || !(h > 0.0)) return;
    colour0 = canvas_color_norm(colour0);
    colour1 = canvas_color_norm(colour1);
    if (GpuContext* g = gpu_of_canvas(p->target)) {
        gpu_hooks()->rrect(g, colour0, colour1, 1, x, y, w, h, r, 0.0, dx, dy);
        return;
    }
    double ox = 0.0, oy = 0.0;
    // A false result can mean that the shape is out of view or that its box is too large for the
    // raster; both take the direct path.
    if (!shape_begin(p, &ox, &oy, x, y, w, h, 1.0)) {
        shape_gradient_direct(p->target, colour0, colour1, x, y, w, h, dx, dy);
        return;
    }
    Raster* ras = &p->raster;
    shape_path_rrect(ras, x, y, w, h, r);
    raster_finish(ras);
    const GradientFrame f = gradient_frame(x, y, w, h, dx, dy);
    // These bounds count from the raster's own column 0 and row 0. Canvas positions below add ox
    // and oy, and pixel centres a further 0.5.
    const std::uint64_t bx0 = raster_box_x0(ras), bx1 = raster_box_x1(ras);
    const std::uint64_t by0 = raster_box_y0(ras), by1 = raster_box_y1(ras);
    const std::int64_t wx = whole(ox), wy = whole(oy);
    for (std::uint64_t i = by0; i < by1; ++i) {
        const double cy = (oy + static_cast<double>(i) + 0.5 - f.yo) * dy;
        // Without an x component every pixel of the row has the same colour.
        const std::uint32_t row_colour =
            dx == 0.0 ? shape_lerp_argb(colour0, colour1, shape_clamp01(cy / f.span)) : 0;
        const double* row = raster_row(ras, i);
        for (std::uint64_t j = bx0; j < bx1; ++j) {
            double v = row[j];
            if (!(v > 0.0)) continue;
            if (v > 1.0) v = 1.0;
            std::uint32_t col = row_colour;
            if (dx != 0.0) {
                const double t =
                    shape_clamp01(((ox + static_cast<double>(j) + 0.5 - f.xo) * dx + cy) / f.span);
                col = shape_lerp_argb(colour0, colour1, t);
            }
            canvas_put_px(p->target, static_cast<std::uint64_t>(wx) + j,
                          static_cast<std::uint64_t>(wy) + i, col, v);
        }
    }
}

namespace {

// Alpha of the spot at normalised squared distance d2 (< 1).
inline std::uint32_t spot_alpha(std::uint32_t a, double d2) {
    // Squaring makes the alpha fade out gently at the rim. With a = 200 and d2 = 0.5 it is 200 x
    // 0.25 + 0.5, cut to 50; at the centre it is a itself.
    const double m = 1.0 - d2;
    return static_cast<std::uint32_t>(static_cast<double>(a) * (m * m) + 0.5);
}

}  // namespace

// Draws the spot inside a plain rectangle with no edge coverage. Each row's share of the distance,
// ey, is worked out once and gives the columns worth visiting.
void shape_spot_direct(Canvas* c, std::uint32_t colour, double x, double y, double w, double h,
                       double cx, double cy, double rx, double ry) {
    std::int64_t px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    if (c == nullptr || !shape_pixel_bounds(c, &px0, &py0, &px1, &py1, x, y, w, h)) return;
    if (!(rx > 0.0) || !(ry > 0.0)) return;
    const std::uint32_t a = canvas_argb_a(colour), rgb = colour & 0xFFFFFF;
    for (std::int64_t py = py0; py < py1; ++py) {
        const double qy = static_cast<double>(py) + 0.5 - cy;
        const double ey = qy * qy / (ry * ry);
        if (!(ey < 1.0)) continue;
        // Half the ellipse's width at this row. With rx = 20 and ey = 0.36 it is 16, so for cx =
        // 50 the loop covers columns 34 to 66.
        const double half = rx * shape_sqrt(1.0 - ey);
        const std::int64_t l = num_f64_to_i64(cx - half);
        const std::int64_t rgt = num_f64_to_i64(cx + half + 1.0);
        const std::int64_t c0 = l > px0 ? l : px0;
        const std::int64_t c1 = rgt < px1 ? rgt : px1;
        for (std::int64_t px = c0; px < c1; ++px) {
            const double qx = static_cast<double>(px) + 0.5 - cx;
            const double d2 = qx * qx / (rx * rx) + ey;
            // The column range is rounded generously, so its ends can lie outside the ellipse:
            // column 66 of that example gives d2 of about 1.04 and is skipped.
            if (!(d2 < 1.0)) continue;
            const std::uint32_t al = spot_alpha(a, d2);
            if (al == 0) continue;
            canvas_put_px(c, static_cast<std::uint64_t>(px), static_cast<std::uint64_t>(py),
                          al << 24 | rgb, 1.0);
        }
    }
}

// Draws an elliptical spot centred at (cx, cy) and cut to a rounded rectangle. The spot sets each
// pixel's alpha and the raster supplies the edge coverage.
void shape_spot_rrect(Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                      double r, double cx, double cy, double rx, double ry) {
    if (!usable(p) || !(w > 0.0) || !(h > 0.0) || !(rx > 0.0) || !(ry > 0.0)) return;
    colour = canvas_color_norm(colour);
    Canvas* canvas = p->target;
    GpuContext* g = gpu_of_canvas(canvas);
    std::int64_t gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
    if (g != nullptr) {
        const double W = static_cast<double>(canvas->width);
        const double H = static_cast<double>(canvas->height);
        // The region announced to the GPU hooks is rounded outwards, so it takes in the partly
        // covered edge pixels.
        gx0 = num_f64_to_i64(canvas_floor(canvas_clamp(x, 0.0, W)));
        gx1 = num_f64_to_i64(canvas_clamp(x + w + 1.0, 0.0, W));
        gy0 = num_f64_to_i64(canvas_floor(canvas_clamp(y, 0.0, H)));
        gy1 = num_f64_to_i64(canvas_clamp(y + h + 1.0, 0.0, H));
        // Returning here is allowed because cpu_begin has not run yet. After it, every path must
        // reach cpu_end at the bottom with the same region.
        if (gx0 >= gx1 || gy0 >= gy1) return;
        gpu_hooks()->cpu_begin(g, canvas, gx0, gy0, gx1, gy1);
    }
    double ox = 0.0, oy = 0.0;
    if (r > 0.0 && shape_begin(p, &ox, &oy, x, y, w, h, 1.0)) {
        Raster* ras = &p->raster;
        shape_path_rrect(ras, x, y, w, h, r);
        raster_finish(ras);
        const std::uint32_t a = canvas_argb_a(colour), rgb = colour & 0xFFFFFF;
        const std::uint64_t bx0 = raster_box_x0(ras), bx1 = raster_box_x1(ras);
        const std::uint64_t by0 = raster_box_y0(ras), by1 = raster_box_y1(ras);
        const std::int64_t wx = whole(ox), wy = whole(oy);
        for (std::uint64_t i = by0; i < by1; ++i) {
            const double qy = oy + static_cast<double>(i) + 0.5 - cy;
            const double ey = qy * qy / (ry * ry);
            if (!(ey < 1.0)) continue;
            const double* row = raster_row(ras, i);
            for (std::uint64_t j = bx0; j < bx1; ++j) {
                double v = row[j];
                if (!(v > 0.0)) continue;
                const double qx = ox + static_cast<double>(j) + 0.5 - cx;
                const double d2 = qx * qx / (rx * rx) + ey;
                if (!(d2 < 1.0)) continue;
                const std::uint32_t al = spot_alpha(a, d2);
                if (al == 0) continue;
                if (v > 1.0) v = 1.0;
                canvas_put_px(canvas, static_cast<std::uint64_t>(wx) + j,
                              static_cast<std::uint64_t>(wy) + i, al << 24 | rgb, v);
            }
        }
    } else {
        // Taken for square corners and also when the raster refuses the box; in the latter case
        // the corners are not rounded.
        shape_spot_direct(canvas, colour, x, y, w, h, cx, cy, rx, ry);
    }
    if (g != nullptr) gpu_hooks()->cpu_end(g, canvas, gx0, gy0, gx1, gy1);
}

namespace {

// Narrows [*lo, *hi] to the steps i at which p0 + dp i / n lies within [a, b].
void narrow_steps(double* lo, double* hi, double p0, double dp, double n, double a, double b) {
    if (dp == 0.0) {
        // A coordinate that does not move is in range for all steps or for none. An upper end of
        // -1 marks none, as the callers start lo at 0 and it is only ever raised.
        if (!(p0 >= a && p0 <= b)) *hi = -1.0;
        return;
    }
    double u = (a - p0) * n / dp, v = (b - p0) * n / dp;
    // A negative dp turns the interval round, so its ends are swapped before narrowing.
    if (u > v) std::swap(u, v);
    if (u > *lo) *lo = u;
    if (v < *hi) *hi = v;
}

}  // namespace

// Stamps axis-aligned squares of side width along the line, both end points included. The ends are
// therefore square, and a zero-length line still draws its square.
void shape_thick_line(Painter* p, std::uint32_t colour, double x0, double y0, double x1, double y1,
                      double width) {
    if (!usable(p) || !finite4(x0, y0, x1, y1)) return;
    const double dx = x1 - x0, dy = y1 - y0;
    const double adx = std::fabs(dx), ady = std::fabs(dy);
    // Steps are at most about half a pixel apart on the longer axis, so neighbouring squares
    // overlap without gaps. A horizontal line of 10 pixels gets n = 20 and 21 squares.
    std::int64_t n = num_f64_to_i64(2.0 * (adx > ady ? adx : ady));
    if (n < 1) n = 1;
    if (!(width >= 1.0)) width = 1.0;
    const double half = width / 2.0;
    const double fn = static_cast<double>(n);
    // Squares whose centre lies off the canvas by more than their size draw nothing, so
    // only the steps that can reach it are visited (a very long line stays cheap).
    const double W = static_cast<double>(p->target->width);
    const double H = static_cast<double>(p->target->height);
    double lo = 0.0, hi = fn;
    // For x from -1000 to 1000 on a canvas 100 wide with width 3, n is 4000 and the limits are -4
    // and 104. That leaves steps 1992 to 2208, widened below to 1991 to 2209.
    narrow_steps(&lo, &hi, x0, dx, fn, -width - 1.0, W + width + 1.0);
    narrow_steps(&lo, &hi, y0, dy, fn, -width - 1.0, H + width + 1.0);
    if (!(lo <= hi)) return;
    std::int64_t first = num_f64_to_i64(std::floor(lo)) - 1;
    // One spare step at each end absorbs rounding in the division, and the limits below hold the
    // range within 0 to n.
    std::int64_t last = hi + 1.0 >= fn ? n : num_f64_to_i64(std::ceil(hi)) + 1;
    if (first < 0) first = 0;
    if (last > n) last = n;
    // Only squares about as wide as the canvas can all be visible at once; the count is
    // bounded for those (a line of up to 2048 pixels is always drawn whole).
    constexpr std::int64_t MAX_SQUARES = 4096;
    if (last - first > MAX_SQUARES) last = first + MAX_SQUARES;
    for (std::int64_t i = first; i <= last; ++i) {
        const double fi = static_cast<double>(i);
        const double cx = x0 + dx * fi / fn, cy = y0 + dy * fi / fn;
        shape_fill_rect(p, colour, cx - half, cy - half, width, width);
    }
}

// Two strokes in a square of side s that meet at (0.42 s, 0.72 s). Both put a square on that
// point, which closes the joint.
void shape_check_mark(Painter* p, std::uint32_t colour, double x, double y, double s,
                      double thickness) {
    shape_thick_line(p, colour, x + 0.22 * s, y + 0.52 * s, x + 0.42 * s, y + 0.72 * s, thickness);
    shape_thick_line(p, colour, x + 0.42 * s, y + 0.72 * s, x + 0.78 * s, y + 0.28 * s, thickness);
}

// Draws the first part of the mark as t goes from 0 to 1. Both ends are handled up front: zero,
// negative and NaN draw nothing, and 1 or more gives the full mark.
void shape_check_mark_anim(Painter* p, std::uint32_t colour, double x, double y, double s,
                           double thickness, double t) {
    if (!(t > 0.0)) return;
    if (t >= 1.0) {
        shape_check_mark(p, colour, x, y, s, thickness);
        return;
    }
    const double ax = x + 0.22 * s, ay = y + 0.52 * s;
    const double bx = x + 0.42 * s, by = y + 0.72 * s;
    const double cx = x + 0.78 * s, cy = y + 0.28 * s;
    if (t <= 0.36) {
        const double f = t / 0.36;
        shape_thick_line(p, colour, ax, ay, ax + (bx - ax) * f, ay + (by - ay) * f, thickness);
        return;
    }
    shape_thick_line(p, colour, ax, ay, bx, by, thickness);
    // The short stroke takes t up to 0.36 and the long one the remaining 0.64: at t = 0.68, f is
    // 0.5 and the long stroke is half drawn.
    const double f = (t - 0.36) / 0.64;
    shape_thick_line(p, colour, bx, by, bx + (cx - bx) * f, by + (cy - by) * f, thickness);
}

void shape_dot(Painter* p, std::uint32_t colour, double x, double y, double d) {
    // A radius of half the side leaves no straight edges, so the square becomes a circle of
    // diameter d. Repeated dots benefit from the kept coverage of rounded fills.
    shape_fill_rrect(p, colour, x, y, d, d, d / 2.0);
}

// Stacks strips one pixel thick, each 2 shorter than the one before. Direction 0 points down, 1
// up, 2 left and any other value right. With s = 10 there are 5 strips of length 10, 8, 6, 4 and
// 2.
void shape_triangle(Painter* p, std::uint32_t direction, std::uint32_t colour, double x, double y,
                    double s) {
    if (!usable(p)) return;
    const std::int64_t n = num_f64_to_i64(s / 2.0);
    if (n <= 0) return;
    const double fn = static_cast<double>(n);
    // Strip i lies one pixel thick at x + i, y + i, x + n - 1 - i or y + n - 1 - i; only
    // the strips that can cross the canvas are visited.
    const double W = static_cast<double>(p->target->width);
    const double H = static_cast<double>(p->target->height);
    double lo = 0.0, hi = fn - 1.0;
    switch (direction) {
        // Each strip moves exactly one pixel, so a slope of 1 or -1 with n = 1 makes the limits
        // plain strip numbers. With y = -100 and H = 40, direction 0 keeps strips 98 to 141 of a
        // large enough triangle.
        case 0:
            narrow_steps(&lo, &hi, y, 1.0, 1.0, -2.0, H + 1.0);
            break;
        case 1:
            narrow_steps(&lo, &hi, y + fn - 1.0, -1.0, 1.0, -2.0, H + 1.0);
            break;
        case 2:
            narrow_steps(&lo, &hi, x + fn - 1.0, -1.0, 1.0, -2.0, W + 1.0);
            break;
        default:
            narrow_steps(&lo, &hi, x, 1.0, 1.0, -2.0, W + 1.0);
            break;
    }
    if (!(lo <= hi)) return;
    std::int64_t first = num_f64_to_i64(std::floor(lo)) - 1;
    // Near the far end the last strip is taken directly; otherwise one spare strip is added, as at
    // the start.
    std::int64_t last = hi + 2.0 >= fn ? n - 1 : num_f64_to_i64(std::ceil(hi)) + 1;
    if (first < 0) first = 0;
    if (last > n - 1) last = n - 1;
    for (std::int64_t i = first; i <= last; ++i) {
        const double fi = static_cast<double>(i);
        const double len = s - 2.0 * fi;
        if (len <= 0.0) break;
        switch (direction) {
            case 0:
                shape_fill_rect(p, colour, x + fi, y + fi, len, 1.0);
                break;
            case 1:
                shape_fill_rect(p, colour, x + fi, y + fn - 1.0 - fi, len, 1.0);
                break;
            case 2:
                shape_fill_rect(p, colour, x + fn - 1.0 - fi, y + fi, 1.0, len);
                break;
            default:
                shape_fill_rect(p, colour, x + fi, y + fi, 1.0, len);
                break;
        }
    }
}

void shape_triangle_down(Painter* p, std::uint32_t colour, double x, double y, double s) {
    shape_triangle(p, 0, colour, x, y, s);
}

// A bar across the middle 0.6 of a square of side s, centred vertically and at least 1 thick. With
// s = 20 and thickness 2 it starts at x + 4, y + 9 and is 12 long.
void shape_dash(Painter* p, std::uint32_t colour, double x, double y, double s, double thickness) {
    const double t = thickness > 1.0 ? thickness : 1.0;
    shape_fill_rect(p, colour, x + 0.2 * s, y + s / 2.0 - t / 2.0, 0.6 * s, t);
}
