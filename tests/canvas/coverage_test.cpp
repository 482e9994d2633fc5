/*
 * Checks the canvas's coverage filling against a slow reference that blends one pixel at a time. A
 * fill test traces an outline into a Raster, copies the canvas state into a ref::Surface, draws
 * into both and compares the pixels. The order matters: the mirror is taken after the background,
 * clip, mask and blend mode are set and before the canvas itself is drawn on. Other tests feed
 * hand-written rows of coverage straight to the run recorder and the row blender, so the expected
 * runs can be counted by eye.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "fixture.h"
#include "lib/glim/canvas/raster.h"
#include "lib/glim/canvas/shape.h"
#include "platform/memory.h"
#include "reference.h"

namespace {

// Storage and the raster working in it. The raster is given a bare pointer into v, so v must not
// be resized while r is in use, and a copied Cells would not own the storage its raster was
// attached to. The attached size is in bytes: 40000 cells make 320000.
struct Cells {
    std::vector<double> v;
    Raster r;
    explicit Cells(std::uint64_t n = 200 * 200) : v(n, 0.0) {
        raster_init(&r);
        raster_attach(&r, v.data(), n * sizeof(double));
    }
};

double coord(std::mt19937_64& rng, double lo, double hi) {
    std::uniform_real_distribution<double> u(lo, hi);
    double v = u(rng);
    if (rng() % 3 == 0) return std::round(v);
    const double f = v - std::floor(v);
    if (f < 1e-6 || f > 1 - 1e-6) v = std::floor(v) + 0.5;
    return v;
}

// A rounded rectangle or ring traced into a raster whose origin is (ox, oy), finished
// with its flat middle rows aliased (or not).
void trace_shape(Raster* r, std::mt19937_64& rng, std::uint64_t bw, std::uint64_t bh, bool flat) {
    std::uniform_real_distribution<double> u(0, 1);
    const double x = r->origin_x + u(rng) * 3, y = r->origin_y + u(rng) * 3;
    // With bw at least 6, w lies between 1 and bw - 4. The offset is below 3, so the right edge
    // stays at least one column inside the raster; for bw = 6 the shape ends before column 5. The
    // same holds for the height.
    const double w = 1 + u(rng) * (bw - 5.0), h = 1 + u(rng) * (bh - 5.0);
    const double rad = u(rng) * 12;
    shape_path_rrect(r, x, y, w, h, rad);
    std::uint64_t f = 0, e = 0;
    shape_rrect_flat_rows(&f, &e, x, y, w, h, rad, r->origin_y);
    const double g = u(rng) * 6;
    // The hole is added only when something is left of it after taking g off both sides. It is
    // traced in reverse so that it cancels the outer shape, and its radius shrinks by g but not
    // below 0.
    if (rng() % 2 && w > 2 * g && h > 2 * g) {
        shape_path_rrect_rev(r, x + g, y + g, w - 2 * g, h - 2 * g, std::max(rad - g, 0.0));
        std::uint64_t f2 = 0, e2 = 0;
        shape_rrect_flat_rows(&f2, &e2, x + g, y + g, w - 2 * g, h - 2 * g, std::max(rad - g, 0.0),
                              r->origin_y);
        // A row of the ring is flat only where both outlines are flat, so the two ranges are
        // intersected: 3 to 20 and 8 to 15 give 8 to 15. The result can be empty, with f not below
        // e.
        f = std::max(f, f2);
        e = std::min(e, e2);
    }
    if (flat)
        raster_finish_flat(r, f, e);
    else
        raster_finish(r);
}

// Two times in five the colour is opaque, once its alpha is 0, and twice its alpha is 1 to 254.
// The shift binds tighter than the or, so alpha 128 over 0x102030 gives 0x80102030.
std::uint32_t random_colour(std::mt19937_64& rng) {
    const std::uint32_t c = static_cast<std::uint32_t>(rng()) & 0xFFFFFF;
    switch (rng() % 5) {
        case 0:
        case 1:
            return 0xFF000000u | c;
        case 2:
            return c;
        default:
            return static_cast<std::uint32_t>(rng() % 254 + 1) << 24 | c;
    }
}

// The compositing fast paths (inner region, opaque words, float over, the translucent
// memo, recorded runs on alias rows, clip edges) equal blending every covered cell with
// the per-pixel reference, bit for bit.
TEST(CanvasFillCoverage, MatchesPerCellReferenceOnRandomCases) {
    // The fixed seed lets a failing iteration be repeated with the same build.
    std::mt19937_64 rng(2024);
    Cells cells;
    for (int iter = 0; iter < 600; ++iter) {
        const std::uint64_t W = 8 + rng() % 60, H = 8 + rng() % 60;
        TestCanvas tc(W, H);
        switch (iter % 3) {
            case 0:
                ref::fill_uniform(tc.get(), rgba(30, 60, 90, 255));
                break;
            case 1:
                ref::fill_noise(tc.get(), rng);
                break;
            default:
                break;  // transparent
        }
        // The low corner can reach 0.6 of the size and the high corner starts at 0.4, so the clip
        // can come out crossed as well as large, small or past the canvas edge.
        if (rng() % 2)
            canvas_push_clip(tc.get(), coord(rng, -4, W * 0.6), coord(rng, -4, H * 0.6),
                             coord(rng, W * 0.4, W + 4.0), coord(rng, H * 0.4, H + 4.0));
        std::uint8_t* mask = nullptr;
        // The steps 3, 4, 13 and 17 share no factor, so the settings drift against one another:
        // iterations 110, 331 and 552 have both a mask and a blend mode.
        if (iter % 13 == 6) {
            mask = static_cast<std::uint8_t*>(plat::page_alloc(W * H));
            for (std::uint64_t i = 0; i < W * H; ++i) mask[i] = static_cast<std::uint8_t>(rng());
            tc->clip_mask[tc->clip_level] = mask;
        }
        if (iter % 17 == 8) tc->blend_mode = 1 + rng() % 7;
        const std::uint64_t bw = 6 + rng() % 50, bh = 6 + rng() % 50;
        // From -10 to W + 9, so the fill can overhang any side or miss the canvas. The cast comes
        // before the subtraction so that the value can go negative.
        const std::int64_t dx = static_cast<std::int64_t>(rng() % (W + 20)) - 10;
        const std::int64_t dy = static_cast<std::int64_t>(rng() % (H + 20)) - 10;
        ASSERT_TRUE(
            raster_reset(&cells.r, bw, bh, static_cast<double>(dx), static_cast<double>(dy)));
        trace_shape(&cells.r, rng, bw, bh, iter % 4 != 0);
        const std::uint32_t colour = random_colour(rng);
        ref::Surface s = ref::mirror(tc.get());
        s.fill_coverage(&cells.r, dx, dy, colour);
        canvas_fill_coverage(tc.get(), &cells.r, dx, dy, colour);
        ASSERT_TRUE(ref::same_pixels(tc.get(), s))
            << "iter " << iter << " colour " << std::hex << colour << std::dec << " dx " << dx
            << " dy " << dy << " pixel " << ref::first_diff(tc.get(), s);
        tc->blend_mode = 0;
        // The mask belongs to this test. It is detached before its pages are freed because tc is
        // still alive, and its destructor has yet to pop the clip and free the canvas.
        if (mask != nullptr) {
            tc->clip_mask[tc->clip_level] = nullptr;
            plat::page_free(mask, W * H);
        }
    }
}

// A flat row whose middle has more than 64 runs: the run list is invalid and the alias
// rows are blended column by column, with the same result.
TEST(CanvasFillCoverage, CombWithManyRunsOnAliasRows) {
    Cells cells;
    for (std::uint32_t colour : {0xFF3366CCu, 0x80FFAA00u}) {
        TestCanvas tc(160, 20);
        ref::fill_uniform(tc.get(), rgba(200, 200, 200, 255));
        ASSERT_TRUE(raster_reset(&cells.r, 150, 12, 0, 0));
        // Tooth i covers 0.75 of column 2i + 1 and 0.25, 0.45 or 0.65 of column 2i + 2. No two
        // neighbours are equal, so 70 teeth make 140 runs. The last tooth ends at 140.25, inside
        // the 150 columns.
        for (int i = 0; i < 70; ++i) {
            const double x0 = 1 + i * 2.0 + 0.25, x1 = x0 + 1.0 + (i % 3) * 0.2;
            raster_line_to(&cells.r, x0, 1, x1, 1);
            raster_line_to(&cells.r, x1, 1, x1, 11);
            raster_line_to(&cells.r, x1, 11, x0, 11);
            raster_line_to(&cells.r, x0, 11, x0, 1);
        }
        raster_finish_flat(&cells.r, 2, 10);
        ASSERT_TRUE(raster_is_alias_row(&cells.r, 5));
        SpanRuns runs;
        canvas_runs_record(&runs, raster_row(&cells.r, 2), 0, 150, canvas_argb_a(colour) == 255);
        // Recording stops at 65, one more than the list holds, and that count marks the list as
        // unusable.
        EXPECT_EQ(runs.count, 65u);
        ref::Surface s = ref::mirror(tc.get());
        s.fill_coverage(&cells.r, 3, 4, colour);
        canvas_fill_coverage(tc.get(), &cells.r, 3, 4, colour);
        EXPECT_TRUE(ref::same_pixels(tc.get(), s)) << ref::first_diff(tc.get(), s);
    }
}

TEST(CanvasFillCoverage, RunsRecordAndReplay) {
    // For an opaque colour the runs are [1,2), [2,5), [5,7) and [8,9), because 0.9999995 counts as
    // full. For a translucent one cell 4 stands alone, which makes five. Cells 0 and 7 belong to
    // no run.
    const double row[] = {0, 0.5, 1, 1, 0.9999995, 0.3, 0.3, 0, 0.7};
    SpanRuns runs;
    canvas_runs_record(&runs, row, 0, 9, true);
    ASSERT_EQ(runs.count, 4u);
    EXPECT_EQ(runs.start[1], 2u);
    EXPECT_EQ(runs.end[1], 5u);  // full coverage merges for opaque colours
    EXPECT_EQ(runs.start[2], 5u);
    EXPECT_EQ(runs.end[2], 7u);
    canvas_runs_record(&runs, row, 0, 9, false);
    ASSERT_EQ(runs.count, 5u);  // translucent: runs of equal coverage only
    EXPECT_EQ(runs.end[1], 4u);
    TestCanvas tc(9, 1);
    ref::fill_uniform(tc.get(), rgba(10, 20, 30, 255));
    ref::Surface s = ref::mirror(tc.get());
    for (int x = 0; x < 9; ++x) s.put_px(x, 0, 0x80C08040, row[x]);
    canvas_runs_replay(tc.get(), tc->pixels, &runs, 0x80C08040, 0, false);
    EXPECT_TRUE(ref::same_pixels(tc.get(), s));
    // The translucent memo: equal coverage over a uniform row gives one word.
    TestCanvas u(8, 1);
    ref::fill_uniform(u.get(), rgba(10, 20, 30, 255));
    const double flat[] = {0.4, 0.4, 0.4, 0.4, 0.4, 0.4, 0.4, 0.4};
    canvas_blend_row(u.get(), u->pixels, flat, 0, 8, 0x80C08040, 0, false);
    for (int x = 1; x < 8; ++x) EXPECT_EQ(u.at(x, 0), u.at(0, 0));
    // Without this check, a call that drew nothing would pass the equality test above.
    EXPECT_NE(u.at(0, 0), rgba(10, 20, 30, 255));
}

TEST(CanvasFillCoverage, SparseRowsSkipOnlyUncoveredCells) {
    // Long uncovered stretches (zero, negative, NaN) around single covered cells at every
    // column offset, full and partial, opaque and translucent: the same as pixel by pixel.
    const double nan = std::nan("");
    for (const std::uint32_t colour : {0xFF204060u, 0x80C08040u}) {
        for (std::uint64_t at = 0; at < 13; ++at) {
            double row[37];
            for (std::uint64_t i = 0; i < 37; ++i)
                row[i] = i % 3 == 0 ? 0.0 : (i % 3 == 1 ? -0.5 : nan);
            // The covered cells slide through 13 neighbouring columns, so they meet different
            // positions of any block the blender may step by. Cell 36 is the last one and checks
            // the end of the row.
            row[at] = 0.35;
            row[at + 9] = 1.0;
            row[at + 10] = 0.6;
            row[36] = 0.2;
            TestCanvas tc(37, 1);
            ref::fill_uniform(tc.get(), rgba(10, 20, 30, 255));
            ref::Surface s = ref::mirror(tc.get());
            // The comparison is false for zero, negative numbers and NaN alike, so the reference
            // leaves those cells alone.
            for (int x = 0; x < 37; ++x)
                if (row[x] > 0.0) s.put_px(x, 0, colour, row[x]);
            canvas_blend_row(tc.get(), tc->pixels, row, 0, 37, colour, canvas_opaque_word(colour),
                             colour >> 24 == 255);
            EXPECT_TRUE(ref::same_pixels(tc.get(), s)) << at << " " << ref::first_diff(tc.get(), s);
        }
    }
}

// At the canvas level an alpha byte of 0 is invisible (painter colours make it opaque).
TEST(CanvasFillCoverage, AlphaZeroDrawsNothingHere) {
    Cells cells;
    TestCanvas tc(10, 10);
    // Four different bytes, none of them 0 or 255, so that a stray write to any channel shows up.
    ref::fill_uniform(tc.get(), rgba(1, 2, 3, 4));
    ASSERT_TRUE(raster_reset(&cells.r, 10, 10, 0, 0));
    shape_path_rrect(&cells.r, 1, 1, 8, 8, 2);
    raster_finish(&cells.r);
    canvas_fill_coverage(tc.get(), &cells.r, 0, 0, 0x00FF0000);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(tc->pixels[i], rgba(1, 2, 3, 4));
}

}  // namespace
