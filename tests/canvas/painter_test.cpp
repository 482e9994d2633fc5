#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/effect.h"
#include "lib/glim/canvas/image.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/canvas/utf8.h"

namespace {

TEST(Painter, InitOpenAndAccessors) {
    TestCanvas tc(40, 30);
    Painter p;
    canvas_painter_init(&p);
    EXPECT_EQ(canvas_painter_ready(&p), 0u);
    EXPECT_EQ(canvas_painter_target(&p), nullptr);
    EXPECT_EQ(raster_valid(&p.raster), 1u);
    ASSERT_TRUE(canvas_painter_open(&p, tc.get(), 40, 30));
    EXPECT_EQ(canvas_painter_ready(&p), 1u);
    EXPECT_EQ(canvas_painter_target(&p), tc.get());
    EXPECT_EQ(p.coverage_size, 42u * 30u * 8u);
    EXPECT_EQ(p.raster.capacity, p.coverage_size);
    EXPECT_NE(p.scratch, nullptr);
    // The Unicode block and arena come together or not at all.
    EXPECT_EQ(p.ucd == nullptr, p.arena == nullptr);
    // A raster box of the full open size fits.
    EXPECT_TRUE(raster_reset(&p.raster, 40, 30, 0, 0));
    EXPECT_FALSE(raster_reset(&p.raster, 41, 30, 0, 0));
    TestCanvas other(5, 5);
    EXPECT_EQ(canvas_painter_swap_target(&p, other.get()), tc.get());
    EXPECT_EQ(canvas_painter_swap_target(&p, tc.get()), other.get());
    auto* f1 = reinterpret_cast<FontFace*>(&p);
    canvas_painter_set_font(&p, f1);
    EXPECT_EQ(canvas_painter_font(&p), f1);
    p.fallback[0] = f1;
    p.fallback[2] = f1;
    EXPECT_EQ(canvas_painter_fallback_font(&p, 0), nullptr);
    EXPECT_EQ(canvas_painter_fallback_font(&p, 1), nullptr);
    EXPECT_EQ(canvas_painter_fallback_font(&p, 2), f1);
    EXPECT_EQ(canvas_painter_fallback_font(&p, 4), nullptr);
}

TEST(Painter, OpenFailsWhenTheBufferCannotBeHad) {
    TestCanvas tc(4, 4);
    Painter p;
    canvas_painter_init(&p);
    // (w + 2) x h x 8 overflows: fails like an allocation failure.
    EXPECT_FALSE(canvas_painter_open(&p, tc.get(), std::uint64_t{1} << 62, 4));
    EXPECT_EQ(canvas_painter_ready(&p), 0u);
    EXPECT_FALSE(canvas_painter_open(&p, tc.get(), std::uint64_t{1} << 40, std::uint64_t{1} << 10));
    EXPECT_EQ(canvas_painter_ready(&p), 0u);
    // Shapes, images and the shadow on a painter that is not ready draw nothing.
    shape_fill_rect(&p, 0xFFFFFFFF, 0, 0, 4, 4);
    shape_fill_rrect(&p, 0xFFFFFFFF, 0, 0, 4, 4, 1);
    effect_shadow_rrect(&p, 0xFF000000, 0, 0, 4, 2, 0, 1, 2);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(tc->pixels[i], 0u);
}

// On a painter that was never opened the soft shadow draws nothing (and does not read the
// missing target).
TEST(Painter, ShadowOnANeverOpenedPainterDrawsNothing) {
    Painter p;
    canvas_painter_init(&p);
    effect_shadow_rrect(&p, 0xFF000000, 0, 0, 20, 10, 2, 3, 4);
    TestCanvas tc(30, 30);
    p.target = tc.get();  // a target without an open is still not a usable painter
    effect_shadow_rrect(&p, 0xFF000000, 0, 0, 20, 10, 2, 3, 4);
    for (int i = 0; i < 900; ++i) ASSERT_EQ(tc->pixels[i], 0u);
}

TEST(Painter, ColourNormAndHelpers) {
    EXPECT_EQ(canvas_color_norm(0x00123456), 0xFF123456u);
    EXPECT_EQ(canvas_color_norm(0x80123456), 0x80123456u);
    EXPECT_EQ(canvas_color_norm(0xFF123456), 0xFF123456u);
    EXPECT_EQ(canvas_floor(-1.5), -2.0);
    EXPECT_EQ(canvas_floor(2.0), 2.0);
    EXPECT_EQ(canvas_floor(2.7), 2.0);
    EXPECT_EQ(canvas_clamp(-1, 0, 5), 0.0);
    EXPECT_EQ(canvas_clamp(7, 0, 5), 5.0);
    EXPECT_EQ(canvas_clamp(3, 0, 5), 3.0);
}

// The alpha-byte rules of the layers, each kept as it is.
TEST(Painter, AlphaByteZeroMeansDifferentThingsPerLayer) {
    TestCanvas tc(8, 8);
    TestPainter tp(tc.get());
    // Painter colours: opaque.
    shape_fill_rect(tp.get(), 0x00336699, 0, 0, 2, 2);
    EXPECT_EQ(tc.at(0, 0), rgba(0x33, 0x66, 0x99, 255));
    shape_fill_rrect(tp.get(), 0x00336699, 2, 0, 6, 6, 2);
    EXPECT_EQ(tc.at(5, 3), rgba(0x33, 0x66, 0x99, 255));
    // Raw canvas fills: nothing.
    canvas_fill_rect(tc.get(), 0x00FFFFFF, 0, 6, 8, 8);
    EXPECT_EQ(tc.at(3, 7), 0u);
    // The soft shadow: nothing.
    effect_shadow_rrect(tp.get(), 0x00000000, 0, 4, 8, 2, 0, 1, 2);
    EXPECT_EQ(tc.at(3, 7), 0u);
    // An image tint of 0: no tint (the image's own colour).
    const std::uint8_t px[4] = {10, 200, 30, 255};
    ImageView v;
    image_view_init(&v, px, 1, 1, 0);
    image_draw(tp.get(), &v, 0, 0, 6, 1, 1);
    EXPECT_EQ(tc.at(0, 6), rgba(10, 200, 30, 255));
    image_draw(tp.get(), &v, 0x00FF0000, 1, 6, 1, 1);
    EXPECT_EQ(tc.at(1, 6), rgba(255, 0, 0, 255));
}

TEST(Utf8, LenientDecoding) {
    struct C {
        std::vector<std::uint8_t> bytes;
        std::uint32_t cp;
        std::uint64_t n;
    } cases[] = {
        {{0x41}, 0x41, 1},
        {{0xC3, 0xA9}, 0xE9, 2},
        {{0xA9}, 0xA9, 1},
        {{0xE2, 0x82}, 0x82, 2},  // three-byte lead with one byte left: the two-byte form
        {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
        {{0xC3, 0x41}, 0xC1, 2},
        {{0xFF, 0xBF, 0xBF, 0xBF}, 0x1FFFFF, 4},
        {{0xED, 0xA0, 0x80}, 0xD800, 3},
        {{0xF0, 0x9F, 0x98}, 0x7D8, 3},  // the three-byte form of a four-byte lead
        {{0xC3}, 0xC3, 1},
    };
    for (const auto& k : cases) {
        std::uint64_t n = 0;
        EXPECT_EQ(utf8_decode_at(k.bytes.data(), k.bytes.size(), 0, &n), k.cp);
        EXPECT_EQ(n, k.n);
    }
    const std::uint8_t t[] = {'a', 0xC3, 0xA9};
    std::uint64_t n = 0;
    EXPECT_EQ(utf8_decode_at(t, 3, 1, &n), 0xE9u);
    EXPECT_EQ(utf8_byte_at(t, 2), 0xA9u);
    // Past the end nothing is read.
    EXPECT_EQ(utf8_decode_at(t, 3, 3, &n), 0u);
    EXPECT_EQ(n, 1u);
}

}  // namespace
