#include "lib/glim/canvas/shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "fixture.h"
#include "reference.h"

namespace {

// The reference for a filled or stroked rounded rectangle: the same outline in the same
// box, finished without aliased rows, every covered cell through the per-pixel blend.
ref::Surface reference_rrect(Canvas* c, std::uint32_t colour, double x, double y, double w,
                             double h, double r, double g) {
    ref::Surface s = ref::mirror(c);
    TestPainter tp(c);
    double ox = 0, oy = 0;
    if (!shape_begin(tp.get(), &ox, &oy, x, y, w, h, 1.0)) return s;
    Raster* ras = &tp.p.raster;
    shape_path_rrect(ras, x, y, w, h, r);
    if (g > 0 && w - 2 * g > 0 && h - 2 * g > 0)
        shape_path_rrect_rev(ras, x + g, y + g, w - 2 * g, h - 2 * g, std::max(r - g, 0.0));
    raster_finish(ras);
    s.fill_coverage(ras, static_cast<std::int64_t>(ox), static_cast<std::int64_t>(oy),
                    canvas_color_norm(colour));
    return s;
}

TEST(Shapes, FillAndStrokeMatchTheUnaliasedReference) {
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> u(0, 1);
    for (int iter = 0; iter < 300; ++iter) {
        const std::uint64_t W = 20 + rng() % 80, H = 20 + rng() % 80;
        TestCanvas tc(W, H);
        if (iter % 2) ref::fill_noise(tc.get(), rng);
        if (iter % 3 == 0)
            canvas_push_clip(tc.get(), std::round(u(rng) * W / 3), u(rng) * H / 3 + 0.25,
                             W - u(rng) * W / 3, std::round(H - u(rng) * H / 3));
        TestPainter tp(tc.get());
        const double x = u(rng) * W - 10, y = u(rng) * H - 10;
        const double w = 1 + u(rng) * W, h = 1 + u(rng) * H, r = u(rng) * 20;
        const double g = iter % 2 ? 0.5 + u(rng) * 6 : 0;
        const std::uint32_t colour =
            rng() % 3 ? (0xFF000000u | (rng() & 0xFFFFFF)) : static_cast<std::uint32_t>(rng());
        ref::Surface s = reference_rrect(tc.get(), colour, x, y, w, h, r, g);
        if (g > 0)
            shape_stroke_rrect(tp.get(), colour, x, y, w, h, r, g);
        else
            shape_fill_rrect(tp.get(), colour, x, y, w, h, r);
        ASSERT_TRUE(ref::same_pixels(tc.get(), s))
            << "iter " << iter << " " << x << "," << y << " " << w << "x" << h << " r " << r
            << " g " << g << " pixel " << ref::first_diff(tc.get(), s);
    }
}

// A filled or bordered rounded rectangle drawn again at the same raster box is drawn from
// its kept runs: the pixels are those the raster gives, over noise and transparency, in
// opaque and translucent colours, with clips on whole pixels (the runs are used) and off
// them (the raster is), partly off the canvas, and with more shapes than the store keeps.
TEST(Shapes, KeptShapesDrawWhatTheRasterDraws) {
    shape_keep_reset();
    int kept = 0;
    std::mt19937_64 rng(91);
    std::uniform_real_distribution<double> u(0, 1);
    for (int iter = 0; iter < 400; ++iter) {
        const std::uint64_t W = 20 + rng() % 80, H = 20 + rng() % 80;
        TestCanvas a(W, H), b(W, H);
        if (iter % 2) ref::fill_noise(a.get(), rng);
        std::copy(a->pixels, a->pixels + W * H, b->pixels);
        const int clip = iter % 4;
        const double cx0 = std::round(u(rng) * W / 3), cy0 = std::round(u(rng) * H / 3);
        const double cx1 = std::round(W - u(rng) * W / 3), cy1 = std::round(H - u(rng) * H / 3);
        for (Canvas* c : {a.get(), b.get()}) {
            if (clip == 1) canvas_push_clip(c, cx0, cy0, cx1, cy1);
            if (clip == 2) canvas_push_clip(c, cx0 + 0.5, cy0, cx1, cy1);
        }
        TestPainter pa(a.get()), pb(b.get());
        const double x = u(rng) * W - 10, y = u(rng) * H - 10;
        const double w = 1 + u(rng) * W, h = 1 + u(rng) * H, r = u(rng) * 20;
        const double g = iter % 3 ? 0.5 + u(rng) * 6 : 0;
        const std::uint32_t colour =
            rng() % 3 ? (0xFF000000u | (rng() & 0xFFFFFF)) : static_cast<std::uint32_t>(rng());
        ref::Surface s = reference_rrect(a.get(), colour, x, y, w, h, r, g);
        for (Painter* p : {pa.get(), pb.get()}) {
            if (g > 0)
                shape_stroke_rrect(p, colour, x, y, w, h, r, g);
            else
                shape_fill_rrect(p, colour, x, y, w, h, r);
        }
        ASSERT_TRUE(ref::same_pixels(a.get(), s))
            << "iter " << iter << " pixel " << ref::first_diff(a.get(), s);
        ASSERT_EQ(std::memcmp(a->pixels, b->pixels, W * H * 4), 0)
            << "iter " << iter << " " << x << "," << y << " " << w << "x" << h << " r " << r
            << " g " << g << " clip " << clip;
        // The second painter's raster was never used: the shape came from its runs.
        if (pa.p.raster.dirty_y1 > 0 && pb.p.raster.dirty_y1 == 0) ++kept;
        if (clip == 2 && pa.p.raster.dirty_y1 > 0) {
            EXPECT_GT(pb.p.raster.dirty_y1, 0u) << "iter " << iter;
        }
    }
    EXPECT_GT(kept, 150);
    shape_keep_reset();
}

TEST(Shapes, RadiusRules) {
    // r = 0 and negative r give exactly the rectangle fill.
    for (double r : {0.0, -3.0}) {
        TestCanvas a(30, 30), b(30, 30);
        TestPainter pa(a.get()), pb(b.get());
        shape_fill_rrect(pa.get(), 0xC0336699, 2.3, 3.6, 20.2, 17.1, r);
        shape_fill_rect(pb.get(), 0xC0336699, 2.3, 3.6, 20.2, 17.1);
        EXPECT_EQ(0, std::memcmp(a->pixels, b->pixels, 30 * 30 * 4)) << r;
    }
    // A radius above half the shorter side draws the capsule.
    TestCanvas a(40, 20), b(40, 20);
    TestPainter pa(a.get()), pb(b.get());
    shape_fill_rrect(pa.get(), 0xFF000000, 2, 2, 30, 10, 50);
    shape_fill_rrect(pb.get(), 0xFF000000, 2, 2, 30, 10, 5);
    EXPECT_EQ(0, std::memcmp(a->pixels, b->pixels, 40 * 20 * 4));
}

TEST(Shapes, BorderCases) {
    // A border at least half the width fills the whole rounded rectangle.
    TestCanvas a(30, 30), b(30, 30);
    TestPainter pa(a.get()), pb(b.get());
    shape_stroke_rrect(pa.get(), 0xFF102030, 3, 3, 20, 24, 5, 10);
    shape_fill_rrect(pb.get(), 0xFF102030, 3, 3, 20, 24, 5);
    EXPECT_EQ(0, std::memcmp(a->pixels, b->pixels, 30 * 30 * 4));
    // r < g: the hole has square corners.
    TestCanvas c(24, 24);
    TestPainter pc(c.get());
    shape_stroke_rrect(pc.get(), 0xFFFFFFFF, 0, 0, 20, 20, 2, 4);
    EXPECT_EQ(c.at(4, 4), 0u);           // first pixel of the hole, at its corner
    EXPECT_EQ(c.at(3, 3), 0xFFFFFFFFu);  // the ring right outside that corner
    EXPECT_EQ(c.at(10, 2), 0xFFFFFFFFu);
    EXPECT_EQ(c.at(10, 10), 0u);
    // g <= 0 draws nothing.
    shape_stroke_rrect(pc.get(), 0xFF0000FF, 0, 0, 20, 20, 2, 0);
    EXPECT_EQ(c.at(10, 2), 0xFFFFFFFFu);
}

TEST(Shapes, FlatRowsAndBox) {
    std::uint64_t f = 0, e = 0;
    shape_rrect_flat_rows(&f, &e, 0, 10.3, 20, 50, 8, 9);
    EXPECT_EQ(f, 10u);
    EXPECT_EQ(e, 43u);
    shape_rrect_flat_rows(&f, &e, 0, 0, 10, 4, 2, 0);  // too short: none
    EXPECT_EQ(f, 0u);
    EXPECT_EQ(e, 0u);
    shape_rrect_flat_rows(&f, &e, 0, 2e9, 10, 40, 2, 0);
    EXPECT_EQ(e, 0u);
    // The raster box: clamped to the canvas, rows narrowed to the clip, one spare cell,
    // dropped when the shape just fits the painter's raster.
    TestCanvas tc(50, 40);
    TestPainter tp(tc.get(), 20, 20);
    double ox = -1, oy = -1;
    ASSERT_TRUE(shape_begin(tp.get(), &ox, &oy, 3.5, 4.2, 10, 10, 1));
    EXPECT_EQ(ox, 2.0);
    EXPECT_EQ(oy, 3.0);
    EXPECT_EQ(raster_width(&tp.p.raster), 13u);   // trunc(15.5 - 2) + 1
    EXPECT_EQ(raster_height(&tp.p.raster), 13u);  // trunc(15.2 - 3) + 1
    ASSERT_TRUE(shape_begin(tp.get(), &ox, &oy, 1, 1, 18, 18, 1));
    EXPECT_EQ(raster_width(&tp.p.raster), 20u);
    EXPECT_FALSE(shape_begin(tp.get(), &ox, &oy, 1, 1, 19.5, 10, 1));
    EXPECT_FALSE(shape_begin(tp.get(), &ox, &oy, 60, 1, 5, 5, 1));
    ASSERT_TRUE(canvas_push_clip(tc.get(), 0, 10.5, 50, 12));
    ASSERT_TRUE(shape_begin(tp.get(), &ox, &oy, 1, 1, 10, 18, 1));
    EXPECT_EQ(oy, 10.0);
    EXPECT_EQ(raster_height(&tp.p.raster), 3u);
    EXPECT_FALSE(shape_begin(tp.get(), &ox, &oy, 30, 1, 10, 5, 1));  // rows miss the clip
    canvas_pop_clip(tc.get());
    ASSERT_TRUE(canvas_push_clip(tc.get(), 40, 0, 50, 40));
    EXPECT_FALSE(shape_begin(tp.get(), &ox, &oy, 1, 1, 10, 10, 1));  // columns miss it
    canvas_pop_clip(tc.get());
}

TEST(Shapes, CoverageSumAndMirrorSymmetry) {
    TestCanvas tc(64, 64);
    TestPainter tp(tc.get());
    for (double r : {4.0, 7.5, 12.0}) {
        double ox = 0, oy = 0;
        const double x = 8.25, y = 5.5, w = 47.5, h = 51;  // centre x = 32, y = 31
        ASSERT_TRUE(shape_begin(tp.get(), &ox, &oy, x, y, w, h, 1));
        shape_path_rrect(&tp.p.raster, x, y, w, h, r);
        raster_finish(&tp.p.raster);
        double sum = 0;
        const auto cov = [&](double X, double Y) {
            return raster_cov_at(&tp.p.raster, static_cast<std::uint64_t>(X - ox),
                                 static_cast<std::uint64_t>(Y - oy));
        };
        for (int Y = 0; Y < 64; ++Y)
            for (int X = 0; X < 64; ++X) {
                if (X < ox || Y < oy) continue;
                sum += cov(X, Y);
                if (X < 32) {
                    EXPECT_NEAR(cov(X, Y), cov(63 - X, Y), 1e-9) << X << "," << Y;
                }
                if (Y < 31) {
                    EXPECT_NEAR(cov(X, Y), cov(X, 61 - Y), 1e-9) << X << "," << Y;
                }
            }
        // Flattened arcs are chords inside the circle: a little less than the exact area.
        const double want = w * h - (4 - M_PI) * r * r;
        EXPECT_LT(sum, want + 1e-6) << r;
        EXPECT_GT(sum, want - 0.015 * M_PI * r * r) << r;
    }
}

TEST(Shapes, GradientWorkedValues) {
    TestCanvas tc(100, 3);
    TestPainter tp(tc.get());
    shape_gradient_rrect(tp.get(), 0xFF000000, 0xFFFFFFFF, 0, 0, 100, 3, 0, 1, 0);
    EXPECT_EQ(tc.at(0, 1), rgba(1, 1, 1, 255));  // t = 0.005
    EXPECT_EQ(tc.at(99, 1), rgba(254, 254, 254, 255));
    shape_gradient_rrect(tp.get(), 0xFF000000, 0xFFFFFFFF, 0, 0, 100, 3, 0, -1, 0);
    EXPECT_EQ(tc.at(0, 1), rgba(254, 254, 254, 255));
    EXPECT_EQ(tc.at(99, 1), rgba(1, 1, 1, 255));
    EXPECT_EQ(shape_lerp_argb(0xFF000000, 0xFFFFFFFF, 0.005), 0xFF010101u);
    EXPECT_EQ(shape_lerp_argb(0x00FF0000, 0xFF00FF00, 0.5), 0x80808000u);
    EXPECT_EQ(shape_clamp01(-2), 0.0);
    EXPECT_EQ(shape_clamp01(3), 1.0);
    EXPECT_NEAR(shape_sqrt(0.25), 0.5, 1e-15);
    EXPECT_EQ(shape_sqrt(-1), 0.0);
    // A vertical gradient: one colour per row (the direct fallback agrees on rows).
    TestCanvas a(10, 10), b(10, 10);
    TestPainter pa(a.get());
    shape_gradient_rrect(pa.get(), 0xFF0000FF, 0xFFFF0000, 0, 0, 10, 10, 0, 0, 1);
    shape_gradient_direct(b.get(), 0xFF0000FF, 0xFFFF0000, 0, 0, 10, 10, 0, 1);
    EXPECT_EQ(0, std::memcmp(a->pixels, b->pixels, 400));
}

// A shape wider than the painter's raster: fill draws nothing, the gradient and the spot
// fall back to square corners.
TEST(Shapes, FallbacksForBoxesLargerThanTheRaster) {
    TestCanvas tc(120, 40);
    TestPainter tp(tc.get(), 50, 40);
    shape_fill_rrect(tp.get(), 0xFFFFFFFF, 0, 0, 100, 30, 10);
    for (int i = 0; i < 120 * 40; ++i) ASSERT_EQ(tc->pixels[i], 0u);
    shape_gradient_rrect(tp.get(), 0xFF000000, 0xFF000000, 0, 0, 100, 30, 10, 1, 0);
    EXPECT_EQ(tc.at(0, 0), 0xFF000000u);  // a square corner
    EXPECT_EQ(tc.at(99, 29), 0xFF000000u);
    EXPECT_EQ(tc.at(100, 0), 0u);
}

TEST(Shapes, SpotWorkedValues) {
    TestCanvas tc(24, 24);
    TestPainter tp(tc.get());
    // r = 0: the direct spot. Centre on a pixel centre.
    const double rx = 2 * std::sqrt(2.0);
    shape_spot_rrect(tp.get(), 0xFFFFFFFF, 0, 0, 24, 24, 0, 10.5, 10.5, rx, rx);
    EXPECT_EQ(tc.at(10, 10), 0xFFFFFFFFu);  // d2 = 0: full alpha
    EXPECT_EQ(tc.bytes(12, 10)[3], 64);     // d2 = 0.5
    EXPECT_EQ(tc.at(13, 10), 0u);           // d2 >= 1
    // Inside a rounded rectangle the spot is limited by its coverage.
    TestCanvas c2(24, 24);
    TestPainter p2(c2.get());
    shape_spot_rrect(p2.get(), 0xFFFFFFFF, 2, 2, 20, 20, 6, 12.5, 12.5, 30, 30);
    EXPECT_EQ(c2.at(12, 12) >> 24, 255u);
    EXPECT_EQ(c2.at(17, 12) >> 24, 241u);  // d2 = 25 / 900
    EXPECT_EQ(c2.at(2, 2), 0u);            // outside the rounded corner
    EXPECT_EQ(c2.at(0, 12), 0u);
    // Non-positive radii draw nothing.
    TestCanvas c3(8, 8);
    TestPainter p3(c3.get());
    shape_spot_rrect(p3.get(), 0xFFFFFFFF, 0, 0, 8, 8, 2, 4, 4, 0, 3);
    shape_spot_rrect(p3.get(), 0xFFFFFFFF, 0, 0, 8, 8, 2, 4, 4, 3, -1);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(c3->pixels[i], 0u);
}

}  // namespace
