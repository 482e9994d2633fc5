/*
 * Checks the canvas from the single-pixel blend up to whole rectangles, with its allocation, clip
 * stack, index rounding and GPU hand-over. Small cases carry results worked out by hand; wider
 * ones run random or exhaustive input through both the canvas and the plain reference code in ref,
 * and want identical bytes. Tests build their own canvas, so they can run in any order. The
 * installed GPU hooks are the exception: they are shared by the process, and the test that sets
 * them has to clear them again.
 */
#include "lib/glim/canvas/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "fixture.h"
#include "lib/glim/canvas/gpu_hooks.h"
#include "platform/memory.h"
#include "reference.h"

namespace {

// One blend: the pixel before, the colour and coverage applied, and the exact pixel wanted after.
// Colours are 0xAARRGGBB, a different byte order from the pixel word.
struct BlendCase {
    std::uint32_t dst;  // pixel word (bytes R, G, B, A)
    std::uint32_t colour;
    double cov;
    std::uint32_t want;
};

// Pixels hold colour already multiplied by alpha. Half-transparent white on an empty pixel is
// therefore 128 in all four bytes, and opaque 0x336699 at coverage 0.25 gives 51 * 0.25 = 12.75,
// stored as 13, with alpha 63.75 stored as 64. Coverage scales the alpha: 0x80 at 0.5 keeps about
// 0.749 of white, which is 191.
TEST(CanvasBlend, WorkedValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const BlendCase cases[] = {
        {rgba(0, 0, 0, 0), 0x80FFFFFF, 1.0, rgba(128, 128, 128, 128)},
        {rgba(255, 255, 255, 255), 0x80FF0000, 1.0, rgba(255, 127, 127, 255)},
        {rgba(255, 255, 255, 255), 0x80FF0000, 0.5, rgba(255, 191, 191, 255)},
        {rgba(0, 0, 0, 0), 0xFF336699, 0.25, rgba(13, 26, 38, 64)},
        {rgba(10, 20, 30, 40), 0xFF336699, 1.0, rgba(0x33, 0x66, 0x99, 255)},
        // Alpha byte 0 at the canvas level leaves the pixel, at any coverage.
        {rgba(10, 20, 30, 40), 0x00336699, 1.0, rgba(10, 20, 30, 40)},
        {rgba(10, 20, 30, 40), 0x00336699, 0.5, rgba(10, 20, 30, 40)},
        // No coverage, negative or NaN coverage: nothing.
        {rgba(10, 20, 30, 40), 0xFF336699, 0.0, rgba(10, 20, 30, 40)},
        {rgba(10, 20, 30, 40), 0xFF336699, -0.5, rgba(10, 20, 30, 40)},
        {rgba(10, 20, 30, 40), 0xFF336699, nan, rgba(10, 20, 30, 40)},
    };
    TestCanvas tc(1, 1);
    for (const auto& k : cases) {
        std::uint32_t px = k.dst;
        canvas_blend_px(tc.get(), &px, k.colour, k.cov);
        EXPECT_EQ(px, k.want) << std::hex << "dst " << k.dst << " colour " << k.colour << " cov "
                              << k.cov;
    }
}

// All three blends start from the same pixel and colour, so the one at coverage 1.0 serves as the
// expected result for the other two.
TEST(CanvasBlend, CoverageAboveOneAndNearFullActAsFull) {
    TestCanvas tc(1, 1);
    std::mt19937_64 rng(7);
    for (int i = 0; i < 2000; ++i) {
        const std::uint32_t dst = static_cast<std::uint32_t>(rng());
        const std::uint32_t colour = static_cast<std::uint32_t>(rng());
        std::uint32_t full = dst, big = dst, near = dst;
        canvas_blend_px(tc.get(), &full, colour, 1.0);
        canvas_blend_px(tc.get(), &big, colour, 1.7);
        canvas_blend_px(tc.get(), &near, colour, 0.9999995);
        ASSERT_EQ(big, full);
        ASSERT_EQ(near, full);
    }
}

// The integer over equals the float formula at full coverage for every alpha 1..254 and
// every source and destination byte, so the float reference is exact for it.
TEST(CanvasBlend, IntegerOverEqualsFloatFormulaExhaustively) {
    for (std::uint32_t a = 1; a < 255; ++a)
        for (std::uint32_t s = 0; s < 256; ++s) {
            const std::uint32_t colour = a << 24 | s << 16 | s << 8 | s;
            for (std::uint32_t d = 0; d < 256; ++d) {
                // The same byte goes in all four channels, so the alpha formula is checked over
                // every destination value along with the colours.
                std::uint32_t px = rgba(d, d, d, d);
                canvas_over_u8(&px, colour);
                std::uint8_t want[4] = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d),
                                        static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d)};
                ref::blend_float(want, colour, 1.0, 0);
                const std::uint32_t w = rgba(want[0], want[1], want[2], want[3]);
                // FAIL leaves the test at the first mismatch; without that, one wrong formula
                // could report millions of the 254 * 256 * 256 cases.
                if (px != w) FAIL() << "a " << a << " s " << s << " d " << d;
            }
        }
}

// Opaque alpha replaces the whole pixel, including its old alpha of 77.
TEST(CanvasBlend, OverU8WorkedValues) {
    std::uint32_t px = rgba(0, 0, 0, 0);
    canvas_over_u8(&px, 0x80FFFFFF);
    EXPECT_EQ(px, rgba(128, 128, 128, 128));
    px = rgba(9, 99, 199, 77);
    canvas_over_u8(&px, 0xFF123456);
    EXPECT_EQ(px, rgba(0x12, 0x34, 0x56, 255));
}

// First the blend formula alone, then whole pixels. With source s and backdrop b, mode 1 gives s *
// b and mode 2 gives s + b - s * b. Mode 3 switches formula on b: 2 * 0.5 * 0.4 = 0.4 for a dark
// one, 1 - 2 * 0.75 * 0.25 = 0.625 for a light one. Mode 7 gives s + b - 2 * s * b. Modes 0 and 8
// return s, so an unknown number acts as plain blending.
TEST(CanvasBlend, SeparableModes) {
    struct M {
        std::uint32_t mode;
        double s, b, want;
    } cases[] = {
        {1, 0.5, 0.4, 0.2}, {2, 0.5, 0.4, 0.7}, {3, 0.5, 0.4, 0.4}, {3, 0.25, 0.75, 0.625},
        {4, 0.5, 0.4, 0.4}, {5, 0.5, 0.4, 0.5}, {6, 0.2, 0.7, 0.5}, {7, 0.5, 0.4, 0.5},
        {0, 0.3, 0.9, 0.3}, {8, 0.3, 0.9, 0.3},
    };
    for (const auto& k : cases)
        EXPECT_NEAR(canvas_blend_fn(k.mode, k.s, k.b), k.want, 1e-12) << "mode " << k.mode;
    // Blends in every mode against the reference, on random pixels and coverages.
    TestCanvas tc(1, 1);
    std::mt19937_64 rng(11);
    // The range goes past both ends, so negative coverage and coverage above one are compared in
    // each mode too.
    std::uniform_real_distribution<double> cov(-0.2, 1.3);
    for (std::uint32_t mode = 0; mode <= 8; ++mode) {
        tc->blend_mode = mode;
        for (int i = 0; i < 3000; ++i) {
            std::uint32_t px = static_cast<std::uint32_t>(rng());
            const std::uint32_t colour = static_cast<std::uint32_t>(rng());
            const double f = (i % 5 == 0) ? 1.0 : cov(rng);
            std::uint8_t want[4];
            // The reference works on bytes in memory order, so it gets a copy of the pixel taken
            // before the canvas changes it.
            std::memcpy(want, &px, 4);
            ref::blend_px(want, colour, f, mode);
            canvas_blend_px(tc.get(), &px, colour, f);
            ASSERT_EQ(0, std::memcmp(&px, want, 4)) << "mode " << mode << " f " << f;
        }
    }
    tc->blend_mode = 0;
}

// A new canvas has 5 * 3 * 4 = 60 bytes, all zero, and a clip that spans it fully. After a free or
// a failed allocation the record must read as invalid with a null pixel pointer.
TEST(CanvasAlloc, SizesAndFailures) {
    Canvas c;
    // The record starts out uninitialised, so it is cleared before anything reads it.
    canvas_clear_record(&c);
    EXPECT_EQ(canvas_valid(&c), 0u);
    ASSERT_TRUE(canvas_alloc(&c, 5, 3));
    EXPECT_EQ(canvas_width(&c), 5u);
    EXPECT_EQ(canvas_height(&c), 3u);
    EXPECT_EQ(c.byte_size, 60u);
    EXPECT_EQ(canvas_clip_x1(&c), 5.0);
    EXPECT_EQ(canvas_clip_y1(&c), 3.0);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(canvas_pixels(&c)[i], 0u);
    canvas_free(&c);
    EXPECT_EQ(canvas_valid(&c), 0u);
    EXPECT_EQ(canvas_pixels(&c), nullptr);

    // w x h x 4 that wraps to one page must fail like an allocation failure, not map a
    // page and call the canvas valid.
    const std::uint64_t w = (std::uint64_t{1} << 62) + 256;
    // In 64 bits, (2^62 + 256) * 4 wraps to 1024 pixels, and 4 bytes for each make 4096. Only a
    // check on the multiplication itself can catch this.
    EXPECT_FALSE(canvas_alloc(&c, w, 4));
    EXPECT_EQ(canvas_valid(&c), 0u);
    EXPECT_EQ(canvas_pixels(&c), nullptr);
    // A size that fits the arithmetic but not the address space.
    EXPECT_FALSE(canvas_alloc(&c, std::uint64_t{1} << 40, std::uint64_t{1} << 10));
    EXPECT_EQ(canvas_valid(&c), 0u);
    EXPECT_FALSE(canvas_alloc(&c, 0, 10));
}

TEST(CanvasPutPx, BoundsClipAndGpu) {
    TestCanvas tc(4, 3);
    ref::fill_uniform(tc.get(), rgba(1, 2, 3, 4));
    const std::uint32_t before = tc.at(0, 0);
    canvas_put_px(tc.get(), 4, 0, 0xFFFFFFFF, 1.0);
    canvas_put_px(tc.get(), 0, 3, 0xFFFFFFFF, 1.0);
    // The cast gives the largest unsigned value, which is how a coordinate of -1 arrives here.
    canvas_put_px(tc.get(), static_cast<std::uint64_t>(-1), 0, 0xFFFFFFFF, 1.0);
    for (std::uint64_t i = 0; i < 12; ++i) EXPECT_EQ(tc->pixels[i], before);
    canvas_put_px(tc.get(), 3, 2, 0xFFFFFFFF, 1.0);
    EXPECT_EQ(tc.at(3, 2), 0xFFFFFFFFu);
    // A fractional clip edge reduces the coverage.
    ASSERT_TRUE(canvas_push_clip(tc.get(), 0.5, 0, 4, 3));
    // Pixel 0 covers 0 to 1 and the clip begins at 0.5, so half of it remains. The put below at
    // coverage 1.0 must match a reference blend at 0.5.
    EXPECT_DOUBLE_EQ(canvas_clip_cov(tc.get(), 0, 0), 0.5);
    canvas_put_px(tc.get(), 0, 0, 0xFFFF0000, 1.0);
    std::uint8_t want[4] = {1, 2, 3, 4};
    ref::blend_px(want, 0xFFFF0000, 0.5, 0);
    EXPECT_EQ(0, std::memcmp(tc.bytes(0, 0), want, 4));
    canvas_pop_clip(tc.get());
}

// Level 0 is the canvas's own clip, so fifteen pushes bring the level to 15, the highest. A caller
// must look at the result of a push: popping after a refused one would remove a clip that belongs
// to someone else.
TEST(CanvasClip, StackCapacityAndRefusedPush) {
    TestCanvas tc(32, 32);
    for (int i = 1; i < 16; ++i) ASSERT_TRUE(canvas_push_clip(tc.get(), i, 0, 32, 32)) << i;
    EXPECT_EQ(tc->clip_level, 15u);
    // The 16th push is refused and changes nothing.
    EXPECT_FALSE(canvas_push_clip(tc.get(), 20, 20, 21, 21));
    EXPECT_EQ(tc->clip_level, 15u);
    EXPECT_EQ(canvas_clip_x0(tc.get()), 15.0);
    // A scope whose push is refused pops nothing when it ends: level 15 stays its owner's.
    {
        // The scope remembers whether its push succeeded, and its destructor pops only in that
        // case.
        CanvasClipScope scope(tc.get(), 20, 20, 21, 21);
        EXPECT_FALSE(scope.pushed());
    }
    EXPECT_EQ(tc->clip_level, 15u);
    EXPECT_EQ(canvas_clip_x0(tc.get()), 15.0);
    canvas_pop_clip(tc.get());
    EXPECT_EQ(tc->clip_level, 14u);
    EXPECT_EQ(canvas_clip_x0(tc.get()), 14.0);
    // A scope that did push pops exactly its own level.
    {
        CanvasClipScope scope(tc.get(), 30, 0, 32, 32);
        EXPECT_TRUE(scope.pushed());
        EXPECT_EQ(tc->clip_level, 15u);
    }
    EXPECT_EQ(tc->clip_level, 14u);
    for (int i = 0; i < 14; ++i) canvas_pop_clip(tc.get());
    EXPECT_EQ(tc->clip_level, 0u);
    // A pop at level 0 does nothing.
    canvas_pop_clip(tc.get());
    EXPECT_EQ(tc->clip_level, 0u);
    EXPECT_EQ(canvas_clip_x1(tc.get()), 32.0);
}

// A push narrows the current clip edge by edge, and a NaN edge leaves the current one in place.
// Pushing (nan, 1, 5, nan) on (2, 3, 8, 9) gives (2, 3, 5, 9): 1 is looser than 3 and so has no
// effect, while 5 is tighter than 8.
TEST(CanvasClip, IntersectionNanAndEmpty) {
    TestCanvas tc(10, 10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(canvas_push_clip(tc.get(), 2, 3, 8, 9));
    ASSERT_TRUE(canvas_push_clip(tc.get(), nan, 1, 5, nan));
    EXPECT_EQ(canvas_clip_x0(tc.get()), 2.0);
    EXPECT_EQ(canvas_clip_y0(tc.get()), 3.0);
    EXPECT_EQ(canvas_clip_x1(tc.get()), 5.0);
    EXPECT_EQ(canvas_clip_y1(tc.get()), 9.0);
    // A clip outside the current one succeeds and lets nothing through until its pop.
    ASSERT_TRUE(canvas_push_clip(tc.get(), 20, 20, 30, 30));
    canvas_fill_rect(tc.get(), 0xFFFFFFFF, 0, 0, 10, 10);
    for (std::uint64_t i = 0; i < 100; ++i) ASSERT_EQ(tc->pixels[i], 0u);
    canvas_pop_clip(tc.get());
    canvas_fill_rect(tc.get(), 0xFFFFFFFF, 0, 0, 10, 10);
    // Column 2 is the first one inside and column 5 the first one outside, since the right edge is
    // exclusive.
    EXPECT_EQ(tc.at(2, 3), 0xFFFFFFFFu);
    EXPECT_EQ(tc.at(1, 3), 0u);
    EXPECT_EQ(tc.at(5, 3), 0u);
}

// Each level has a mask of its own. The push copies the bytes to a new buffer, and the pop takes
// that level away without touching the mask below it.
TEST(CanvasClip, MaskIsCopiedOnPushAndReleasedOnPop) {
    TestCanvas tc(4, 4);
    std::uint8_t* mask = static_cast<std::uint8_t*>(plat::page_alloc(16));
    ASSERT_NE(mask, nullptr);
    for (int i = 0; i < 16; ++i) mask[i] = static_cast<std::uint8_t>(i * 17);
    // Level 0 gets a mask by hand (nothing in the library creates a first mask).
    tc->clip_mask[0] = mask;
    ASSERT_TRUE(canvas_push_clip(tc.get(), 0, 0, 4, 4));
    ASSERT_NE(tc->clip_mask[1], nullptr);
    EXPECT_NE(tc->clip_mask[1], mask);
    EXPECT_EQ(0, std::memcmp(tc->clip_mask[1], mask, 16));
    // Pixel (1, 1) is byte 1 * 4 + 1 = 5 of the mask, which holds 5 * 17 = 85.
    EXPECT_DOUBLE_EQ(canvas_clip_cov(tc.get(), 1, 1), 85.0 / 255.0);
    canvas_pop_clip(tc.get());
    EXPECT_EQ(tc->clip_level, 0u);
    // The test still owns this buffer, so it is detached before the free and the canvas keeps no
    // pointer to released memory.
    tc->clip_mask[0] = nullptr;
    plat::page_free(mask, 16);
}

// Results are held to 0..10, where 10 itself is allowed because it serves as an exclusive end. NaN
// gives 0 in both functions, and infinity gives the limit.
TEST(CanvasIndex, FloorAndCeilRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(canvas_floor_index(10, -3.5), 0u);
    EXPECT_EQ(canvas_floor_index(10, 3.7), 3u);
    EXPECT_EQ(canvas_floor_index(10, 12.0), 10u);
    EXPECT_EQ(canvas_floor_index(10, nan), 0u);
    EXPECT_EQ(canvas_floor_index(10, inf), 10u);
    EXPECT_EQ(canvas_floor_index(10, 1e300), 10u);
    EXPECT_EQ(canvas_ceil_index(10, 3.0), 3u);
    EXPECT_EQ(canvas_ceil_index(10, 3.2), 4u);
    // A tiny excess over a whole number is treated as rounding noise; otherwise an edge at
    // 3.00000001 would pull in a fourth, practically uncovered pixel.
    EXPECT_EQ(canvas_ceil_index(10, 3.00000001), 3u);
    EXPECT_EQ(canvas_ceil_index(10, nan), 0u);
    EXPECT_EQ(canvas_ceil_index(10, inf), 10u);
    EXPECT_DOUBLE_EQ(canvas_span_overlap(0, 2, 1, 3), 1.0);
    // Separate spans overlap by 0, not by the negative distance between them.
    EXPECT_DOUBLE_EQ(canvas_span_overlap(0, 1, 2, 3), 0.0);
}

// From 0.5 to 2.5 the four pixels are covered by a half, fully, by a half and not at all.
TEST(CanvasFillRect, WorkedRow) {
    TestCanvas tc(4, 1);
    canvas_fill_rect(tc.get(), 0xFF204060, 0.5, 0, 2.5, 1);
    EXPECT_EQ(tc.at(1, 0), rgba(0x20, 0x40, 0x60, 255));
    std::uint8_t half[4] = {0, 0, 0, 0};
    ref::blend_px(half, 0xFF204060, 0.5, 0);
    EXPECT_EQ(0, std::memcmp(tc.bytes(0, 0), half, 4));
    EXPECT_EQ(0, std::memcmp(tc.bytes(2, 0), half, 4));
    EXPECT_EQ(tc.at(3, 0), 0u);
}

// A NaN edge, zero width and swapped edges (y from 3 to 1) each draw nothing; swapped edges are
// not put in order.
TEST(CanvasFillRect, RejectsNanAndEmpty) {
    TestCanvas tc(4, 4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    canvas_fill_rect(tc.get(), 0xFFFFFFFF, nan, 0, 4, 4);
    canvas_fill_rect(tc.get(), 0xFFFFFFFF, 0, 0, nan, 4);
    canvas_fill_rect(tc.get(), 0xFFFFFFFF, 2, 0, 2, 4);
    canvas_fill_rect(tc.get(), 0xFFFFFFFF, 0, 3, 4, 1);
    for (std::uint64_t i = 0; i < 16; ++i) ASSERT_EQ(tc->pixels[i], 0u);
}

// A random fractional coordinate: whole, on eighths, or with a fraction of at least 1e-6.
double coord(std::mt19937_64& rng, double lo, double hi) {
    std::uniform_real_distribution<double> u(lo, hi);
    double v = u(rng);
    switch (rng() % 3) {
        case 0:
            return std::round(v);
        case 1:
            return std::round(v * 8) / 8;
        default: {
            const double f = v - std::floor(v);
            // This close to a whole number canvas_ceil_index may snap to it, so such values move
            // to the middle of the pixel: 7.0000004 becomes 7.5.
            if (f < 1e-6 || f > 1 - 1e-6) v = std::floor(v) + 0.5;
            return v;
        }
    }
}

// A quarter of the colours are opaque and a quarter have alpha 0, since random alpha alone would
// seldom reach those special cases. The rest have alpha 1..255.
std::uint32_t random_colour(std::mt19937_64& rng) {
    const std::uint32_t c = static_cast<std::uint32_t>(rng()) & 0xFFFFFF;
    switch (rng() % 4) {
        case 0:
            return 0xFF000000u | c;
        case 1:
            return c;  // alpha 0: nothing at this level
        default:
            return static_cast<std::uint32_t>(rng() % 255 + 1) << 24 | c;
    }
}

// Mixes canvas size, content, clips, masks and blend modes, then compares each rectangle with the
// reference. The seed is fixed, so a failing iteration can be repeated.
TEST(CanvasFillRect, MatchesReferenceOnRandomCases) {
    std::mt19937_64 rng(1234);
    for (int iter = 0; iter < 400; ++iter) {
        const std::uint64_t w = 1 + rng() % 40, h = 1 + rng() % 30;
        TestCanvas tc(w, h);
        if (iter % 2)
            ref::fill_noise(tc.get(), rng);
        else
            ref::fill_uniform(tc.get(), rgba(40, 80, 120, 200));
        // Up to two clips, whose edges may lie outside the canvas or be swapped, so empty clips
        // come up as well.
        const int levels = static_cast<int>(rng() % 3);
        for (int l = 0; l < levels; ++l)
            canvas_push_clip(tc.get(), coord(rng, -5, w + 5.0), coord(rng, -5, h + 5.0),
                             coord(rng, -5, w + 5.0), coord(rng, -5, h + 5.0));
        std::uint8_t* mask = nullptr;
        if (iter % 7 == 3) {
            mask = static_cast<std::uint8_t*>(plat::page_alloc(w * h));
            for (std::uint64_t i = 0; i < w * h; ++i) mask[i] = static_cast<std::uint8_t>(rng());
            // Set after the pushes, so it sits on the level that drawing uses and no push makes a
            // copy of it. The test owns it and takes it back before the canvas goes away.
            tc->clip_mask[tc->clip_level] = mask;
        }
        if (iter % 11 == 5) tc->blend_mode = 1 + rng() % 7;
        for (int k = 0; k < 4; ++k) {
            const double x0 = coord(rng, -3, w + 3.0), x1 = coord(rng, -3, w + 3.0);
            const double y0 = coord(rng, -3, h + 3.0), y1 = coord(rng, -3, h + 3.0);
            const std::uint32_t colour = random_colour(rng);
            // The mirror must be taken before the canvas draws, and anew for each rectangle. It
            // then starts from the same pixels, clip, mask and mode, and a difference belongs to
            // this one fill.
            ref::Surface s = ref::mirror(tc.get());
            s.fill_rect(colour, x0, y0, x1, y1);
            canvas_fill_rect(tc.get(), colour, x0, y0, x1, y1);
            ASSERT_TRUE(ref::same_pixels(tc.get(), s))
                << "iter " << iter << " rect " << x0 << "," << y0 << " " << x1 << "," << y1
                << " colour " << std::hex << colour << " pixel " << std::dec
                << ref::first_diff(tc.get(), s);
        }
        tc->blend_mode = 0;
        if (mask != nullptr) {
            tc->clip_mask[tc->clip_level] = nullptr;
            plat::page_free(mask, w * h);
        }
    }
}

// A GPU backend that records its calls.
int g_gpu_calls = 0;
// The fakes only count. They write no pixels, so a pixel that stays 0 shows that the CPU routine
// did not draw.
void fake_fill_rect(GpuContext*, std::uint32_t, double, double, double, double) {
    ++g_gpu_calls;
}
void fake_fill_cov(GpuContext*, const Raster*, std::int64_t, std::int64_t, std::uint32_t) {
    ++g_gpu_calls;
}
void fake_rrect(GpuContext*, std::uint32_t, std::uint32_t, std::uint32_t, double, double, double,
                double, double, double, double, double) {
    ++g_gpu_calls;
}
void fake_shadow(GpuContext*, std::uint32_t, double, double, double, double, double, double,
                 double) {
    ++g_gpu_calls;
}
void fake_region(GpuContext*, Canvas*, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
    ++g_gpu_calls;
}
void fake_blit(GpuContext*, const std::uint32_t*, std::uint64_t, std::uint64_t, std::uint64_t,
               std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
    ++g_gpu_calls;
}

// Drawing moves to the GPU only when the canvas has a context and hooks are installed. The test
// adds these one at a time and looks at the pixels after each.
TEST(CanvasGpu, CpuRoutinesStandAsideWhenAContextIsAttached) {
    TestCanvas tc(4, 4);
    EXPECT_EQ(gpu_of_canvas(tc.get()), nullptr);
    // Any non-null address will do as a context, since the fakes never look inside it.
    auto* ctx = reinterpret_cast<GpuContext*>(&g_gpu_calls);
    canvas_set_gpu(tc.get(), ctx);
    EXPECT_EQ(canvas_gpu(tc.get()), ctx);
    // No backend registered: the canvas still draws on the CPU.
    EXPECT_EQ(gpu_of_canvas(tc.get()), nullptr);
    canvas_fill_rect(tc.get(), 0xFFFFFFFF, 0, 0, 1, 1);
    EXPECT_EQ(tc.at(0, 0), 0xFFFFFFFFu);
    // Static, because the library is handed a pointer to the table and not told how long it lives.
    static const GpuHooks hooks = {fake_fill_rect, fake_fill_cov, fake_rrect, fake_shadow,
                                   fake_region,    fake_region,   fake_blit};
    gpu_hooks_install(&hooks);
    EXPECT_EQ(gpu_of_canvas(tc.get()), ctx);
    canvas_fill_rect(tc.get(), 0xFFFFFFFF, 0, 0, 4, 4);
    canvas_put_px(tc.get(), 1, 1, 0xFFFFFFFF, 1.0);
    // The first fill covered only pixel (0, 0), so (1, 1) is still 0 unless one of the last two
    // calls drew on the CPU.
    EXPECT_EQ(tc.at(1, 1), 0u);
    // The hooks apply to the whole process, so they are removed here to keep later tests free of
    // the fakes.
    gpu_hooks_install(nullptr);
    canvas_set_gpu(tc.get(), nullptr);
}

}  // namespace
