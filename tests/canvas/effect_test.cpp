/*
 * Tests the soft shadow of a rounded box, the single-pixel blend and the rounding, distance and
 * clipping helpers. Shadows are drawn through a painter on a canvas, mostly white, and the pixel
 * words are read back and compared with worked values, with their mirror images or with the
 * untouched background. The helpers are called directly, including with NaN and with values too
 * large for an integer.
 */
#include "lib/glim/canvas/effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixture.h"
#include "reference.h"

namespace {

TEST(Shadow, WorkedPixels) {
    TestCanvas tc(60, 60);
    ref::fill_uniform(tc.get(), 0xFFFFFFFF);
    TestPainter tp(tc.get());
    effect_shadow_rrect(tp.get(), 0xFF000000, 10, 10, 20, 20, 0, 4, 8);
    // The shadow is black on white, so a lower red byte means a darker shadow. Pixels well inside
    // the box and above it keep 255, as the shadow shows only around the lower part.
    const struct {
        int x, y;
        std::uint32_t channel;  // red byte; 255 = untouched
    } cases[] = {{20, 37, 174}, {20, 33, 52},  {30, 25, 81},  {29, 25, 52},
                 {20, 29, 0},   {20, 15, 255}, {40, 45, 255}, {20, 22, 255}};
    for (const auto& k : cases) {
        EXPECT_EQ(tc.bytes(k.x, k.y)[0], k.channel) << k.x << "," << k.y;
        EXPECT_EQ(tc.bytes(k.x, k.y)[3], 255) << k.x << "," << k.y;
    }
}

// The box spans columns 15 to 65. Nine more on each side still fit in the 80 columns, so the
// canvas edge cannot cut one half and not the other.
TEST(Shadow, MirrorSymmetry) {
    for (double r : {0.0, 3.0, 8.0})
        for (double lift : {0.0, 2.0, 6.0}) {
            TestCanvas tc(80, 70);
            ref::fill_uniform(tc.get(), 0xFFFFFFFF);
            TestPainter tp(tc.get());
            // Centre x = 40: pixel x mirrors to 79 - x.
            effect_shadow_rrect(tp.get(), 0xC0102030, 15, 12, 50, 30, r, lift, 9);
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(tc.at(x, y), tc.at(79 - x, y))
                        << "r " << r << " lift " << lift << " at " << x << "," << y;
        }
}

TEST(Shadow, NothingCases) {
    TestCanvas tc(40, 40);
    TestPainter tp(tc.get());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    effect_shadow_rrect(tp.get(), 0xFF000000, 5, 5, 20, 20, 2, 3, 0);
    effect_shadow_rrect(tp.get(), 0xFF000000, 5, 5, 20, 20, 2, 3, -2);
    effect_shadow_rrect(tp.get(), 0xFF000000, 5, 5, 20, 20, 2, 3, nan);
    // Here a zero alpha byte means no shadow, unlike the shape calls, where it stands for opaque.
    effect_shadow_rrect(tp.get(), 0x00000000, 5, 5, 20, 20, 2, 3, 6);
    effect_shadow_rrect(tp.get(), 0xFF000000, 5, 5, 0, 20, 2, 3, 6);
    effect_shadow_rrect(tp.get(), 0xFF000000, nan, 5, 20, 20, 2, 3, 6);
    for (int i = 0; i < 1600; ++i) ASSERT_EQ(tc->pixels[i], 0u);
}

// lift 0: the fringe within a pixel inside the box and the falloff outside, lower half.
TEST(Shadow, LiftZeroAndFractionalClip) {
    TestCanvas tc(60, 60);
    ref::fill_uniform(tc.get(), 0xFFFFFFFF);
    TestPainter tp(tc.get());
    // The box ends at y = 40. The centre of row 39 is 0.5 inside that edge and falls in the
    // fringe; the centre of row 38 is 1.5 inside and does not.
    effect_shadow_rrect(tp.get(), 0xFF000000, 10, 10, 30, 30, 0, 0, 6);
    EXPECT_EQ(tc.at(25, 15), 0xFFFFFFFFu);  // upper half
    EXPECT_EQ(tc.at(25, 30), 0xFFFFFFFFu);  // deep interior
    EXPECT_NE(tc.at(25, 39), 0xFFFFFFFFu);  // bottom fringe
    EXPECT_NE(tc.at(25, 42), 0xFFFFFFFFu);  // below the box
    EXPECT_EQ(tc.at(25, 38), 0xFFFFFFFFu);  // more than a pixel inside
    // Partly visible clip pixels get no shadow at all.
    TestCanvas t2(60, 60);
    ref::fill_uniform(t2.get(), 0xFFFFFFFF);
    TestPainter p2(t2.get());
    // The clip cuts column 20 and row 44 in half, so both stay white, while column 21 and row 43
    // are whole and take the shadow.
    ASSERT_TRUE(canvas_push_clip(t2.get(), 20.5, 0, 60, 44.5));
    effect_shadow_rrect(p2.get(), 0xFF000000, 10, 10, 30, 30, 0, 0, 6);
    EXPECT_EQ(t2.at(20, 42), 0xFFFFFFFFu);
    EXPECT_NE(t2.at(21, 42), 0xFFFFFFFFu);
    EXPECT_EQ(t2.at(25, 44), 0xFFFFFFFFu);
    EXPECT_NE(t2.at(25, 43), 0xFFFFFFFFu);
    canvas_pop_clip(t2.get());
}

// The lane-pair over equals v / 255 rounded half up for every byte input.
TEST(Shadow, OverIsExactForAllBytes) {
    for (std::uint32_t a = 1; a < 255; ++a) {
        // Scaled by 255 this is a + 0.25, which rounds to a without depending on an exact
        // division.
        const double cov = (a + 0.25) / 255.0;  // rounds to a
        for (std::uint32_t s = 0; s < 256; s += 1)
            for (std::uint32_t d = 0; d < 256; d += 3) {
                std::uint32_t px = rgba(d, 255 - d, d / 2, d);
                effect_over(&px, 0xFF000000u | s << 16 | (255 - s) << 8 | (s ^ 0x55), cov);
                // The colour argument holds alpha, red, green, blue from the top byte down, while
                // the canvas word starts with red in its lowest byte. Both arrays are in canvas
                // byte order.
                const std::uint32_t src[4] = {s, 255 - s, s ^ 0x55, 255};
                const std::uint32_t dst[4] = {d, 255 - d, d / 2, d};
                for (int i = 0; i < 4; ++i) {
                    const std::uint32_t v = src[i] * a + dst[i] * (255 - a);
                    // Integer form of v / 255 rounded to nearest: v = 127 gives 509 / 510 = 0 and
                    // v = 128 gives 511 / 510 = 1. Since 255 is odd there are no ties.
                    const std::uint32_t want = (2 * v + 255) / 510;
                    if (((px >> (8 * i)) & 0xFF) != want)
                        FAIL() << "a " << a << " s " << s << " d " << d << " byte " << i;
                }
            }
    }
    std::uint32_t px = 0xFFFFFFFF;
    // 0.5 of 255 is 127.5, which rounds to 128 and leaves 127 parts of the white.
    effect_over(&px, 0xFF000000, 0.5);
    EXPECT_EQ(px, rgba(127, 127, 127, 255));
    effect_over(&px, 0xFF102030, 1.0);
    EXPECT_EQ(px, rgba(0x10, 0x20, 0x30, 255));
    px = 7;
    effect_over(&px, 0xFF000000, 0.001);  // rounds to alpha 0
    EXPECT_EQ(px, 7u);
}

TEST(Shadow, HelpersAndDistance) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(effect_round(2.5), 3);
    EXPECT_EQ(effect_round(-2.5), -3);
    EXPECT_EQ(effect_round(nan), 0);
    // Values beyond the integer range saturate, because converting them directly would be
    // undefined in C++.
    EXPECT_EQ(effect_round(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(effect_floor(-0.5), -1);
    EXPECT_EQ(effect_ceil(0.1), 1);
    EXPECT_EQ(effect_ceil(-1e300), std::numeric_limits<std::int64_t>::min());
    // The point is 13.5 below the centre and the half height is 10, which leaves 3.5 outside.
    EXPECT_DOUBLE_EQ(rbox_q(20.5, 37.5, 20, 24, 10, 10, 0), 3.5);
    // The point is 3 and 4 past the two edges. The larger plus 0.414 times the smaller gives
    // 5.242, close to the true distance of 5.
    EXPECT_DOUBLE_EQ(rbox_q(13, 14, 0, 0, 10, 10, 0), 4 + 0.414 * 3);
    // On the two axes the point is at -10 and -8. The larger less the radius of 1 gives -9, so the
    // half sizes passed in do not include the radius.
    EXPECT_DOUBLE_EQ(rbox_q(0, 2, 0, 0, 10, 10, 1), -9.0);
    TestCanvas tc(10, 10);
    std::int64_t x0, y0, x1, y1;
    // The last four arguments are x, y, width and height. Rows 2.5 to 6.5 become 3 to 7, and
    // columns -3.4 to 16.6 are cut to the canvas, 0 to 10.
    EXPECT_TRUE(effect_clip_box(tc.get(), &x0, &y0, &x1, &y1, -3.4, 2.5, 20, 4));
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, 3);
    EXPECT_EQ(x1, 10);
    EXPECT_EQ(y1, 7);
    EXPECT_FALSE(effect_clip_box(tc.get(), &x0, &y0, &x1, &y1, nan, 2, 3, 3));
}

}  // namespace
