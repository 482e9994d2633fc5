/*
 * Drives the coverage raster through one cycle, reset with a box size and origin, add segments or
 * curves, finish, then read cells, and compares the reads with hand-worked numbers, exact polygon
 * areas or a second raster. The order matters: a reset clears what the previous shape left in the
 * shared buffer and can refuse a box, and reads are made after a finish. Many tests reuse one
 * buffer for several boxes on purpose, since row length changes with box width and stale cells
 * would surface elsewhere. Some tests therefore scan the raw buffer instead of the reads.
 */
#include "lib/glim/canvas/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "lib/glim/canvas/shape.h"
#include "reference.h"

namespace {

// A raster over its own cell buffer.
struct TestRaster {
    // Holds 64 cells more than the raster is told about, all zero at the start, so a scan of the
    // whole vector also shows writes past the stated capacity.
    std::vector<double> cells;
    Raster r;
    explicit TestRaster(std::uint64_t cap_cells = 64 * 1024) : cells(cap_cells + 64, 0.0) {
        raster_init(&r);
        // The capacity is in bytes and leaves out the 64 spare cells.
        raster_attach(&r, cells.data(), cap_cells * sizeof(double));
    }
    Raster* operator->() { return &r; }
    Raster* get() { return &r; }
};

using Poly = std::vector<std::pair<double, double>>;

// Adds the polygon as a closed outline: the modulo joins the last point to the first, so four
// points give four segments. The order of the points sets the winding direction, which matters
// once outlines overlap.
void trace(Raster* r, const Poly& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto a = p[i], b = p[(i + 1) % p.size()];
        raster_line_to(r, a.first, a.second, b.first, b.second);
    }
}

// Reads rows[y][x] against cell (x, y). Cells that are not listed go unchecked, and a mismatch
// does not stop the loop, so one run reports every wrong cell.
void expect_rows(const Raster* r, const std::vector<std::vector<double>>& rows, double tol = 1e-9) {
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            EXPECT_NEAR(raster_cov_at(r, x, y), rows[y][x], tol) << "cell " << x << "," << y;
}

TEST(Raster, WorkedSquareAndLeftOverhang) {
    TestRaster t;
    ASSERT_TRUE(raster_reset(t.get(), 4, 4, 0, 0));
    // Each side ends halfway through a pixel: a corner pixel is covered 0.5 x 0.5 = 0.25, an edge
    // pixel 0.5 and the middle one 1.
    trace(t.get(), {{0.5, 0.5}, {2.5, 0.5}, {2.5, 2.5}, {0.5, 2.5}});
    raster_finish(t.get());
    expect_rows(t.get(),
                {{0.25, 0.5, 0.25, 0}, {0.5, 1, 0.5, 0}, {0.25, 0.5, 0.25, 0}, {0, 0, 0, 0}});
    EXPECT_EQ(raster_box_x0(t.get()), 0u);
    // Box ends are exclusive: the square reaches 2.5, so column 2 is the last one touched and the
    // end is 3.
    EXPECT_EQ(raster_box_x1(t.get()), 3u);
    EXPECT_EQ(raster_box_y1(t.get()), 3u);
    // A part left of the box still covers every pixel to its right.
    ASSERT_TRUE(raster_reset(t.get(), 4, 3, 0, 0));
    trace(t.get(), {{-3, 1}, {2, 1}, {2, 2}, {-3, 2}});
    raster_finish(t.get());
    expect_rows(t.get(), {{0, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}});
}

TEST(Raster, WorkedTriangleThroughManyColumns) {
    TestRaster t;
    ASSERT_TRUE(raster_reset(t.get(), 6, 1, 0, 0));
    // The slanted side crosses all six columns within a single row, so each cell gets its own
    // share of one segment.
    trace(t.get(), {{0.3, 0}, {5.7, 1}, {0.3, 1}});
    raster_finish(t.get());
    // The slope is 1 / 5.4 per column. In column 0 the shape is 0.7 wide and the slant drops 0.7 /
    // 5.4 = 0.1296 across it, so the cover is 0.7 - 0.7 x 0.1296 / 2 = 0.654630. Column 1 gives 1
    // - 1.2 / 5.4 = 0.777778.
    expect_rows(t.get(), {{0.654630, 0.777778, 0.592593, 0.407407, 0.222222, 0.045370}}, 1e-6);
    // The literals above carry six digits; the clipped polygon area allows a much tighter
    // tolerance.
    for (int x = 0; x < 6; ++x)
        EXPECT_NEAR(raster_cov_at(t.get(), x, 0),
                    ref::pixel_area({{0.3, 0}, {5.7, 1}, {0.3, 1}}, x, 0), 1e-12);
}

TEST(Raster, WindingSaturationAndHoles) {
    TestRaster t;
    ASSERT_TRUE(raster_reset(t.get(), 8, 8, 0, 0));
    trace(t.get(), {{1, 1}, {6, 1}, {6, 6}, {1, 6}});
    // Both squares run the same way round, so their windings add up to 2 where they overlap, and
    // the read must cap that at 1.
    trace(t.get(), {{3, 3}, {7, 3}, {7, 7}, {3, 7}});
    raster_finish(t.get());
    EXPECT_DOUBLE_EQ(raster_cov_at(t.get(), 4, 4), 1.0);  // same direction: saturated
    ASSERT_TRUE(raster_reset(t.get(), 8, 8, 0, 0));
    trace(t.get(), {{1, 1}, {7, 1}, {7, 7}, {1, 7}});
    // Goes down first where the outer square goes right first, so inside it the windings cancel, 1
    // - 1 = 0. Pixel (2, 2) lies outside the inner square and keeps full cover.
    trace(t.get(), {{3, 3}, {3, 5}, {5, 5}, {5, 3}});  // reversed: a hole
    raster_finish(t.get());
    EXPECT_NEAR(raster_cov_at(t.get(), 4, 4), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(raster_cov_at(t.get(), 2, 2), 1.0);
}

TEST(Raster, CurveSteps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double len;
        // The finite positive rows fit 1 + trunc(sqrt(3.5 x len)), capped at 400: for 20, sqrt(70)
        // = 8.37 gives 9. The fifth length makes the root exactly 399, the first to reach the cap.
        // Zero, negative and NaN lengths fall back to one straight step.
        std::uint64_t steps;
    } cases[] = {{1, 2},
                 {10, 6},
                 {100, 19},
                 {20, 9},
                 {399.0 * 399.0 / 3.5, 400},
                 {1e300, 400},
                 {std::numeric_limits<double>::infinity(), 400},
                 {nan, 1},
                 {0, 1},
                 {-5, 1}};
    for (const auto& k : cases) EXPECT_EQ(raster_curve_steps(k.len), k.steps) << k.len;
}

// Curves are straight steps between Bernstein points.
TEST(Raster, CurvesAreTheirSteps) {
    TestRaster a, b;
    // A non-zero origin makes the curve and the hand-made steps go through the same shift into the
    // box.
    ASSERT_TRUE(raster_reset(a.get(), 20, 20, 1, 2));
    ASSERT_TRUE(raster_reset(b.get(), 20, 20, 1, 2));
    raster_quad(a.get(), 2, 3, 18, 4, 10, 19);
    raster_line_to(a.get(), 10, 19, 2, 3);
    // The length is the sum of the absolute x and y differences along the control points: |18 - 2|
    // + |4 - 3| + |10 - 18| + |19 - 4| = 40, which gives 12 steps.
    const std::uint64_t n = raster_curve_steps(16 + 1 + 8 + 15);
    double px = 2, py = 3;
    for (std::uint64_t i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, m = 1 - t;
        // The comparison below is exact, not within a tolerance, so these expressions must round
        // just as the raster's own do; regrouping the terms on either side can break the test.
        const double x = m * m * 2 + 2 * m * t * 18 + t * t * 10,
                     y = m * m * 3 + 2 * m * t * 4 + t * t * 19;
        raster_line_to(b.get(), px, py, x, y);
        px = x, py = y;
    }
    raster_line_to(b.get(), 10, 19, 2, 3);
    raster_finish(a.get());
    raster_finish(b.get());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(raster_cov_at(a.get(), x, y), raster_cov_at(b.get(), x, y));
    // A closed cubic shape covers about the area it bounds.
    ASSERT_TRUE(raster_reset(a.get(), 30, 30, 0, 0));
    // Control points this far from the ends make each cubic very nearly a quarter circle, here of
    // radius 10 around (15, 15).
    const double k = 0.5522847498307933 * 10;
    // Each of the four curves starts where the one before ended and the last returns to (25, 15),
    // so no closing line is needed.
    raster_cubic(a.get(), 25, 15, 25, 15 + k, 15 + k, 25, 15, 25);
    raster_cubic(a.get(), 15, 25, 15 - k, 25, 5, 15 + k, 5, 15);
    raster_cubic(a.get(), 5, 15, 5, 15 - k, 15 - k, 5, 15, 5);
    raster_cubic(a.get(), 15, 5, 15 + k, 5, 25, 15 - k, 25, 15);
    raster_finish(a.get());
    double sum = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) sum += raster_cov_at(a.get(), x, y);
    EXPECT_NEAR(sum, M_PI * 100, 0.01 * M_PI * 100);
}

// Random simple polygons (star-shaped around a centre), both orientations, partly
// outside the box: every cell equals the exact polygon area inside its pixel.
TEST(Raster, CellsEqualExactAreasOnRandomPolygons) {
    // The fixed seed repeats the same polygons on every run, so an iteration number in a failure
    // message can be reproduced.
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> u(0, 1);
    TestRaster t;
    for (int iter = 0; iter < 300; ++iter) {
        const std::uint64_t w = 1 + rng() % 24, h = 1 + rng() % 24;
        const double ox = std::round(u(rng) * 10 - 5), oy = std::round(u(rng) * 10 - 5);
        ASSERT_TRUE(raster_reset(t.get(), w, h, ox, oy));
        const int n = 3 + static_cast<int>(rng() % 12);
        std::vector<double> ang(n);
        for (auto& a : ang) a = u(rng) * 2 * M_PI;
        // Visiting the points in order of angle around the centre keeps the sides from crossing;
        // the exact area function needs a simple polygon.
        std::sort(ang.begin(), ang.end());
        const double cx = ox + u(rng) * w, cy = oy + u(rng) * h;
        const double rad = 1 + u(rng) * (w + h) / 2.0;
        Poly poly;
        for (double a : ang) {
            const double rr = rad * (0.3 + 0.7 * u(rng));
            double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
            // Every third polygon is snapped to quarter pixels, so vertices often land exactly on
            // row boundaries. Only y stays on that grid, as x is rescaled below.
            if (iter % 3 == 0) x = std::round(x * 4) / 4, y = std::round(y * 4) / 4;
            poly.push_back({x, y});
        }
        // Horizontally inside the box (a part crossing the left or right edge within a
        // row is clamped onto it, which is exact only for the columns beyond it);
        // vertically it may stick out.
        double mnx = 1e9, mxx = -1e9;
        for (auto& q : poly) mnx = std::min(mnx, q.first), mxx = std::max(mxx, q.first);
        // a is below w / 2 and b above it, so the target range is never reversed. With w = 10 and
        // both draws 0.4, a = 2 and b = 8.
        const double a = u(rng) * w * 0.5, b = w - u(rng) * w * 0.5;
        // Maps the leftmost vertex to ox + a and the rightmost to ox + b. Stretching along one
        // axis keeps the polygon simple.
        for (auto& q : poly) q.first = ox + a + (q.first - mnx) / (mxx - mnx) * (b - a);
        // The expected area is an absolute value, so cover must come out the same for either
        // direction.
        if (iter % 2) std::reverse(poly.begin(), poly.end());
        trace(t.get(), poly);
        raster_finish(t.get());
        for (std::uint64_t y = 0; y < h; ++y)
            for (std::uint64_t x = 0; x < w; ++x) {
                // Raster cells count from the box corner while the polygon is in outer
                // coordinates, hence the added origin.
                const double want = ref::pixel_area(poly, ox + x, oy + y);
                ASSERT_NEAR(raster_cov_at(t.get(), x, y), want, 1e-9)
                    << "iter " << iter << " cell " << x << "," << y << " box " << w << "x" << h
                    << " at " << ox << "," << oy << " poly " << [&] {
                           std::string s;
                           for (auto& q : poly)
                               s += std::to_string(q.first) + " " + std::to_string(q.second) + "; ";
                           return s;
                       }();
            }
    }
}

// Rows with identical coverage give the same reads with and without aliasing, and a big
// shape followed by a small one leaves no stale cells.
TEST(Raster, FlatRangeAndDirtyClearing) {
    TestRaster a, b;
    ASSERT_TRUE(raster_reset(a.get(), 12, 20, 0, 0));
    ASSERT_TRUE(raster_reset(b.get(), 12, 20, 0, 0));
    const Poly p = {{2.3, 1.5}, {9.6, 1.5}, {10.2, 18.5}, {1.7, 18.5}};
    // Upright sides make rows 2 to 17 identical. Rows 1 and 18 are only half covered, because the
    // shape runs from 1.5 to 18.5, and must stay out of the flat range.
    const Poly q = {{2.3, 1.5}, {9.6, 1.5}, {9.6, 18.5}, {2.3, 18.5}};
    trace(a.get(), q);
    trace(b.get(), q);
    raster_finish_flat(a.get(), 2, 18);
    raster_finish(b.get());
    // Row 2 keeps the real cells and rows 3 to 17 read through it, so the aliased range starts one
    // row after the flat one.
    EXPECT_EQ(a->flat_first, 3u);
    EXPECT_EQ(a->flat_end, 18u);
    EXPECT_TRUE(raster_is_alias_row(a.get(), 3));
    EXPECT_FALSE(raster_is_alias_row(a.get(), 2));
    EXPECT_EQ(raster_row_alias(a.get(), 10), 2u);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(raster_cov_at(a.get(), x, y), raster_cov_at(b.get(), x, y)) << x << "," << y;
    EXPECT_EQ(raster_box_y0(a.get()), raster_box_y0(b.get()));
    EXPECT_EQ(raster_box_y1(a.get()), raster_box_y1(b.get()));
    // An unclosed big shape, then a small closed one: every other cell reads 0.
    ASSERT_TRUE(raster_reset(a.get(), 100, 100, 0, 0));
    // With no matching edge to cancel it, this line's cover runs on to the right end of every row,
    // so the clear has to reach that far too.
    raster_line_to(a.get(), 3, 0, 3, 100);
    trace(a.get(), p);
    raster_finish(a.get());
    ASSERT_TRUE(raster_reset(a.get(), 10, 10, 0, 0));
    trace(a.get(), {{1, 1}, {2, 1}, {2, 2}, {1, 2}});
    raster_finish(a.get());
    // This reset clears the small shape; nothing is drawn afterwards, so any value found below is
    // a leftover.
    ASSERT_TRUE(raster_reset(a.get(), 100, 100, 0, 0));
    raster_finish(a.get());
    // Rows are two cells longer than the box is wide, hence 102 x 100. Coverage reads stop at the
    // width, so the buffer itself is scanned.
    for (std::size_t i = 0; i < 102 * 100; ++i) ASSERT_EQ(a.cells[i], 0.0) << i;
}

TEST(Raster, CapacityAndZeroSizeBoxes) {
    TestRaster t(100);                                 // 800 bytes
    EXPECT_TRUE(raster_reset(t.get(), 8, 10, 0, 0));   // (8 + 2) x 10 = 100 cells
    EXPECT_FALSE(raster_reset(t.get(), 9, 10, 0, 0));  // 110 cells
    // A refused reset must also disable the raster, although the reset before it succeeded: the
    // two segments below are ignored and reads give 0.
    EXPECT_EQ(raster_valid(t.get()), 0u);
    raster_line_to(t.get(), 0, 0, 5, 5);
    raster_line(t.get(), 0, 0, 5, 5);
    EXPECT_EQ(raster_cov_at(t.get(), 1, 1), 0.0);
    // A size product that wraps is too big for any buffer.
    EXPECT_EQ(raster_cells_bytes(~std::uint64_t{0} - 1, 2), ~std::uint64_t{0});
    // (2^61 + 2) cells x 2 rows x 8 bytes is 2^65 + 32, which wraps to 32 bytes and would pass for
    // a tiny box. In the case above, adding 2 to the width already wraps to 0.
    EXPECT_EQ(raster_cells_bytes(std::uint64_t{1} << 61, 2), ~std::uint64_t{0});
    EXPECT_FALSE(raster_reset(t.get(), std::uint64_t{1} << 61, 2, 0, 0));
    // An empty box passes without the capacity test, and takes no segments: no cell of
    // the buffer (nor beyond it) changes, however many rows it has.
    EXPECT_TRUE(raster_reset(t.get(), 0, std::uint64_t{1} << 40, 0, 0));
    EXPECT_EQ(t->stride, 2u);
    // With 2 cells per row, a million rows would run far past the 164 cells of the vector, so
    // being left of the box must not count as cover here.
    raster_line_to(t.get(), -5, 0, -5, 1e6);
    raster_line(t.get(), 0.5, 0, 0.5, 1e6);
    raster_accumulate(t.get(), 1000, 0, 1, 1.0);
    // The opposite case: columns but no rows. The width alone exceeds the 100-cell capacity, yet
    // the box is accepted.
    EXPECT_TRUE(raster_reset(t.get(), 1000, 0, 0, 0));
    raster_line(t.get(), 0.5, -1, 0.5, 1);
    for (std::size_t i = 0; i < t.cells.size(); ++i) ASSERT_EQ(t.cells[i], 0.0) << i;
}

TEST(Raster, NonFiniteSegmentsAddNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TestRaster t;
    ASSERT_TRUE(raster_reset(t.get(), 8, 8, 0, 0));
    raster_line(t.get(), nan, 0, 1, 5);
    raster_line(t.get(), 1, nan, 1, 5);
    raster_line(t.get(), 1, -inf, 1, 5);
    raster_line(t.get(), inf, 0, 1, 5);
    // 1e308 - (-1e308) is beyond the largest double, so finite end points still give infinite
    // differences.
    raster_line(t.get(), -1e308, -1e308, 1e308, 1e308);  // both spans overflow
    raster_line(t.get(), 2, 3, 6, 3);                    // horizontal
    raster_finish(t.get());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(raster_cov_at(t.get(), x, y), 0.0);
    // Huge but finite coordinates still give coverage in 0..1.
    ASSERT_TRUE(raster_reset(t.get(), 8, 8, 0, 0));
    raster_line(t.get(), 1e300, -1e300, 1e300, 1e300);
    // Upright at x = 3 through all rows, so cell (5, 5) to its right is fully covered; the line at
    // 1e300 lies beyond the right edge and takes nothing away.
    raster_line(t.get(), 3, 1e300, 3, -1e300);
    raster_finish(t.get());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const double v = raster_cov_at(t.get(), x, y);
            // Both comparisons are false for NaN, so this rejects NaN as well as values out of
            // range.
            ASSERT_TRUE(v >= 0 && v <= 1) << v;
        }
    EXPECT_DOUBLE_EQ(raster_cov_at(t.get(), 5, 5), 1.0);
}

TEST(Raster, MarkFinishedAndAttachBox) {
    TestRaster t;
    ASSERT_TRUE(raster_reset(t.get(), 6, 4, 0, 0));
    raster_mark_finished(t.get(), 1, 1, 3, 2);
    // Marked boxes are joined: the left edge stays at 1 from the first call, and the top becomes 0
    // from this one.
    raster_mark_finished(t.get(), 2, 0, 100, 100);
    EXPECT_EQ(t->finished, 1u);
    EXPECT_EQ(raster_box_x0(t.get()), 1u);
    EXPECT_EQ(raster_box_y0(t.get()), 0u);
    EXPECT_EQ(raster_box_x1(t.get()), 6u);  // capped at the stride, read at the width
    EXPECT_EQ(raster_box_y1(t.get()), 4u);
    raster_mark_finished(t.get(), 5, 5, 5, 9);  // empty: nothing
    std::vector<double> ready = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    Raster b;
    raster_init(&b);
    // An attached box has tightly packed rows, without the two extra cells: (2, 1) is index 1 x 3
    // + 2 = 5, the value 0.6. Reading (3, 0) must give 0, not the 0.4 at index 3 that starts the
    // next row.
    raster_attach_box(&b, ready.data(), 3, 2);
    EXPECT_EQ(raster_cov_at(&b, 2, 1), 0.6);
    EXPECT_EQ(raster_cov_at(&b, 3, 0), 0.0);
    EXPECT_EQ(raster_box_x1(&b), 3u);
    EXPECT_EQ(raster_box_y1(&b), 2u);
    EXPECT_FALSE(raster_is_alias_row(&b, 1));
}

TEST(Raster, Round) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Halves go up, not away from zero: 2.5 gives 3 but -2.5 gives -2. NaN and magnitudes too
    // large give 0; 8.9e15 is still accepted and 1e16 is not.
    EXPECT_EQ(raster_round(2.5), 3);
    EXPECT_EQ(raster_round(-2.5), -2);
    EXPECT_EQ(raster_round(-2.6), -3);
    EXPECT_EQ(raster_round(nan), 0);
    EXPECT_EQ(raster_round(1e16), 0);
    EXPECT_EQ(raster_round(-1e16), 0);
    EXPECT_EQ(raster_round(8.9e15), 8900000000000000);
}

}  // namespace

namespace {

// Shapes of every kind in random order on one buffer: each one reads exactly as on a
// fresh buffer, and after the clear that the next reset does, no cell is left set.
TEST(Raster, ClearingLeavesNoStaleCellsAcrossShapes) {
    std::mt19937_64 rng(4242);
    std::uniform_real_distribution<double> u(0, 1);
    // The largest box is 103 x 103, which takes 105 x 103 = 10815 cells of the 14400, so every
    // reset in the loop fits.
    TestRaster shared(120 * 120);
    for (int iter = 0; iter < 200; ++iter) {
        const std::uint64_t w = 4 + rng() % 100, h = 4 + rng() % 100;
        const double x = u(rng) * w * 0.3, y = u(rng) * h * 0.3;
        const double sw = 1 + u(rng) * w * 0.7, sh = 1 + u(rng) * h * 0.7, r = u(rng) * 15;
        const int kind = static_cast<int>(rng() % 4);
        // All random values are drawn before this point and captured, so both rasters get the same
        // shape. A failed assertion inside returns from the lambda only, not from the test.
        auto draw = [&](Raster* ras) {
            ASSERT_TRUE(raster_reset(ras, w, h, 0, 0));
            std::uint64_t f = 0, e = 0;
            shape_path_rrect(ras, x, y, sw, sh, r);
            shape_rrect_flat_rows(&f, &e, x, y, sw, sh, r, 0);
            if (kind == 1 && sw > 4 && sh > 4) {
                shape_path_rrect_rev(ras, x + 2, y + 2, sw - 4, sh - 4, r > 2 ? r - 2 : 0);
                std::uint64_t f2 = 0, e2 = 0;
                shape_rrect_flat_rows(&f2, &e2, x + 2, y + 2, sw - 4, sh - 4, r > 2 ? r - 2 : 0, 0);
                // A row of the ring is flat only where both outlines are, so the ranges are
                // intersected. An inner shape with no flat rows gives 0, 0, which leaves the
                // result empty.
                f = std::max(f, f2), e = std::min(e, e2);
            }
            // It spans the full height, so it adds the same cover to each row and the flat range
            // stays valid.
            if (kind == 2) raster_line_to(ras, x + sw / 2, 0, x + sw / 2, h);  // unclosed
            // One kind finishes without aliased rows, so clearing is tested after both ways of
            // finishing.
            if (kind == 3) {
                raster_finish(ras);
            } else {
                raster_finish_flat(ras, f, e);
            }
        };
        TestRaster fresh(120 * 120);
        draw(shared.get());
        draw(fresh.get());
        for (std::uint64_t yy = 0; yy < h; ++yy)
            for (std::uint64_t xx = 0; xx < w; ++xx)
                ASSERT_EQ(raster_cov_at(shared.get(), xx, yy), raster_cov_at(fresh.get(), xx, yy))
                    << "iter " << iter << " kind " << kind << " cell " << xx << "," << yy;
        // Done only now and then, so that most shapes are drawn straight after another one. The
        // empty box clears the last shape and draws nothing, so the whole vector, spare cells
        // included, must be zero.
        if (iter % 5 == 0) {
            ASSERT_TRUE(raster_reset(shared.get(), 0, 0, 0, 0));
            for (std::size_t i = 0; i < shared.cells.size(); ++i)
                ASSERT_EQ(shared.cells[i], 0.0) << "iter " << iter << " cell " << i;
        }
    }
}

}  // namespace
