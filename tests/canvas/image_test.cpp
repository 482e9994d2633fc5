/*
 * Tests image views, fitting, sampling and drawing. Pixel bytes sit in an Img, its view describes
 * them, and the drawing calls sample the view and blend the result into a canvas. Sampled words
 * hold alpha, red, green, blue from the top byte down, while canvas words keep red in the lowest
 * byte, so expected values are written differently for the two. The longest test draws each
 * picture three ways, directly, from kept samples and pixel by pixel, and requires equal results.
 */
#include "lib/glim/canvas/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "fixture.h"
#include "reference.h"

namespace {

// Owns tightly packed pixels, four bytes each in the order R, G, B, A, all zero at first. The view
// is built on a pointer into px, so px must not be resized, and a copy's view would still refer to
// the original's bytes. The stride of 0 passed here means packed rows, width times 4.
struct Img {
    std::vector<std::uint8_t> px;
    ImageView v;
    Img(std::int64_t w, std::int64_t h) : px(static_cast<std::size_t>(w * h * 4), 0) {
        image_view_init(&v, px.data(), w, h, 0);
    }
    // There is no range check, so x and y must lie inside the image. The offset uses the width
    // alone, which is right only for packed rows.
    void set(std::int64_t x, std::int64_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b,
             std::uint8_t a) {
        std::uint8_t* q = &px[static_cast<std::size_t>((y * v.width + x) * 4)];
        q[0] = r, q[1] = g, q[2] = b, q[3] = a;
    }
};

TEST(Image, ViewsAndPixels) {
    Img im(3, 2);
    im.set(2, 1, 1, 2, 3, 4);
    EXPECT_TRUE(image_view_valid(&im.v));
    EXPECT_EQ(im.v.stride, 12);
    EXPECT_EQ(image_pixel_at(&im.v, 2, 1), 0x04010203u);
    // One past the end of a row reads as 0; it does not run on into the next row.
    EXPECT_EQ(image_pixel_at(&im.v, 3, 1), 0u);
    EXPECT_EQ(image_pixel_at(&im.v, 0, 2), 0u);
    // Byte 21 is (1 * 3 + 2) * 4 + 1, the green of the pixel set above.
    EXPECT_EQ(image_byte_at(im.px.data(), 21), 2u);
    ImageView e;
    image_view_clear(&e);
    EXPECT_FALSE(image_view_valid(&e));
    EXPECT_EQ(image_pixel_at(&e, 0, 0), 0u);
    // Negative or zero sizes and short strides are not valid views.
    const std::int64_t bad[][3] = {{-3, 2, 0},
                                   {3, -2, 12},
                                   {0, 2, 0},
                                   {3, 0, 0},
                                   {3, 2, 8},
                                   {3, 2, -12},
                                   {std::int64_t{1} << 62, 2, 0}};
    // A 3-pixel row needs 12 bytes, so a stride of 8 is too short. The last width, 2^62 pixels of
    // four bytes, would need 2^64 bytes per row, more than a 64-bit stride can hold.
    for (const auto& b : bad) {
        ImageView v;
        image_view_init(&v, im.px.data(), b[0], b[1], b[2]);
        EXPECT_FALSE(image_view_valid(&v)) << b[0] << " " << b[1] << " " << b[2];
        EXPECT_EQ(image_pixel_at(&v, 0, 0), 0u);
    }
    UiBitmap bm = {im.px.data(), 3, 2, 0, 1};
    ImageView bv;
    image_view_of_image(&bv, &bm);
    EXPECT_TRUE(image_view_valid(&bv));
    EXPECT_EQ(bv.stride, 12);
    EXPECT_EQ(ui_bitmap_loaded(&bm), 1u);
    EXPECT_EQ(ui_bitmap_w(&bm), 3u);
    EXPECT_EQ(ui_bitmap_h(&bm), 2u);
    // The pixels and size are still in place, but a bitmap not marked as loaded must give an
    // invalid view.
    bm.loaded = 0;
    image_view_of_image(&bv, &bm);
    EXPECT_FALSE(image_view_valid(&bv));
    // The bitmap's width is unsigned; this one does not fit the signed 64-bit width that views are
    // built from.
    UiBitmap huge = {im.px.data(), ~std::uint64_t{0}, 2, 0, 1};
    image_view_of_image(&bv, &huge);
    EXPECT_FALSE(image_view_valid(&bv));
}

// Images with bad sizes or strides draw nothing and read nothing outside their pixels.
TEST(Image, InvalidViewsDrawNothing) {
    TestCanvas tc(16, 16);
    TestPainter tp(tc.get());
    // Sixteen bytes of 0xFF, enough for 2 x 2 pixels. If any were used, the canvas, which has to
    // stay 0, would show them.
    std::vector<std::uint8_t> px(4 * 4, 0xFF);
    const std::int64_t bad[][3] = {{-4, 4, 0}, {4, -4, 0}, {2, 2, 4}, {2, 2, -8}, {0, 0, 0}};
    for (const auto& b : bad) {
        ImageView v;
        image_view_init(&v, px.data(), b[0], b[1], b[2]);
        // Drawing at 16 x 16 enlarges and at 0.5 x 0.5 shrinks, so for the 2 x 2 sizes the bad
        // stride is tried on the way to either sampler.
        image_draw(tp.get(), &v, 0, 0, 0, 16, 16);
        image_draw(tp.get(), &v, 0, 2, 2, 0.5, 0.5);
        image_draw_fit(tp.get(), &v, 1, 0, 0, 0, 16, 16);
        image_draw_fit(tp.get(), &v, 2, 0, 0, 0, 16, 16);
    }
    for (int i = 0; i < 256; ++i) ASSERT_EQ(tc->pixels[i], 0u);
}

TEST(Image, FitModes) {
    Img wide(100, 50), sq(50, 50);
    double x, y, w, h;
    // Mode 1 scales to fit inside the box: the smaller of 40 / 100 and 40 / 50 is 0.4, giving 40 x
    // 20, and the 20 spare rows are split to put y at 10.
    image_fit(&wide.v, 1, &x, &y, &w, &h, 0, 0, 40, 40);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 10.0);
    EXPECT_EQ(w, 40.0);
    EXPECT_EQ(h, 20.0);
    // Mode 2 keeps the image's own size and centres it, even when it is larger than the box: (45 -
    // 50) / 2 is -2.5.
    image_fit(&sq.v, 2, &x, &y, &w, &h, 0, 0, 45, 45);
    EXPECT_EQ(x, -2.0);  // trunc(-2.5 + 0.5)
    EXPECT_EQ(w, 50.0);
    // Mode 0 returns the box as it was given.
    image_fit(&sq.v, 0, &x, &y, &w, &h, 1, 2, 3, 4);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(h, 4.0);
    image_fit(&sq.v, 1, &x, &y, &w, &h, 5, 5, -10, 20);  // negative scale becomes 0
    EXPECT_EQ(w, 0.0);
    // An empty image fits as 0 x 0 without dividing by its size.
    ImageView e;
    image_view_clear(&e);
    // With no size the result shrinks to the middle of the box: 10 + 20 / 2 and 10 + 30 / 2.
    for (std::uint64_t mode : {1u, 2u}) {
        image_fit(&e, mode, &x, &y, &w, &h, 10, 10, 20, 30);
        EXPECT_EQ(w, 0.0);
        EXPECT_EQ(h, 0.0);
        EXPECT_EQ(x, 20.0);
        EXPECT_EQ(y, 25.0);
    }
}

TEST(Image, SamplingWorkedValues) {
    // 2 x 2 into 1 x 1: the average, a transparent pixel adds no colour.
    Img im(2, 2);
    im.set(0, 0, 255, 0, 0, 255);
    im.set(1, 0, 0, 255, 0, 255);
    im.set(0, 1, 0, 0, 255, 255);
    // The alpha is 3 * 255 / 4, rounded to 191 or 0xBF. The colour is averaged over the three
    // opaque pixels only, so each channel is 255 / 3 = 85 or 0x55; dividing by four would darken
    // the edges of cut-out images.
    EXPECT_EQ(image_sample_area(&im.v, 0, 2, 0, 2), 0xBF555555u);
    TestCanvas tc(12, 12);
    TestPainter tp(tc.get());
    image_draw(tp.get(), &im.v, 0, 0, 0, 1, 1);
    std::uint8_t want[4] = {0, 0, 0, 0};
    // The sampled alpha acts as coverage and the colour itself is made opaque, so an alpha of 191
    // becomes a coverage of 191 / 255.
    ref::blend_px(want, 0xFF555555, 191 / 255.0, 0);
    EXPECT_EQ(0, std::memcmp(tc.bytes(0, 0), want, 4));
    // 1 x 1 into 10 x 10: every pixel takes the colour.
    Img one(1, 1);
    one.set(0, 0, 9, 99, 199, 255);
    image_draw(tp.get(), &one.v, 0, 1, 1, 10, 10);
    for (int y = 1; y < 11; ++y)
        for (int x = 1; x < 11; ++x) ASSERT_EQ(tc.at(x, y), rgba(9, 99, 199, 255));
    EXPECT_EQ(tc.at(11, 1), 0u);
    // A tint paints the alpha in the tint colour; the tint's alpha byte is ignored.
    TestCanvas t2(4, 1);
    TestPainter p2(t2.get());
    Img half(1, 1);
    half.set(0, 0, 1, 2, 3, 128);
    image_draw(p2.get(), &half.v, 0x10FF8000, 0, 0, 1, 1);
    std::uint8_t w2[4] = {0, 0, 0, 0};
    ref::blend_px(w2, 0xFFFF8000, 128 / 255.0, 0);
    EXPECT_EQ(0, std::memcmp(t2.bytes(0, 0), w2, 4));
    // From x = 0.5 with width 2: columns 0, 1 and 2, drawn fully.
    image_draw(p2.get(), &one.v, 0, 0.5, 0, 2, 1);
    EXPECT_EQ(t2.at(0, 0), rgba(9, 99, 199, 255));
    EXPECT_EQ(t2.at(2, 0), rgba(9, 99, 199, 255));
    EXPECT_EQ(t2.at(3, 0), 0u);
}

TEST(Image, BilinearAndShrinkRules) {
    Img im(2, 1);
    im.set(0, 0, 200, 0, 0, 255);
    im.set(1, 0, 0, 0, 200, 255);
    // Positions count from pixel centres: 0 is the first pixel, 1 the second, and 0.5 an even mix,
    // so 200 and 0 give 100 or 0x64.
    EXPECT_EQ(image_sample_bilinear(&im.v, 0.5, 0), 0xFF640064u);
    EXPECT_EQ(image_sample_bilinear(&im.v, -3, -3), 0xFFC80000u);  // edges repeat
    EXPECT_EQ(image_sample_bilinear(&im.v, 7, 9), 0xFF0000C8u);
    // A NaN position has no nearest pixel and gives a transparent word.
    EXPECT_EQ(image_sample_bilinear(&im.v, std::numeric_limits<double>::quiet_NaN(), 0), 0u);
    // Shrinking along x and enlarging along y uses the area average on both axes.
    TestCanvas tc(1, 4);
    TestPainter tp(tc.get());
    image_draw(tp.get(), &im.v, 0, 0, 0, 1, 4);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(tc.at(0, y), rgba(100, 0, 100, 255));
    // An opaque image drawn at its own size at whole coordinates is an exact copy.
    std::mt19937_64 rng(5);
    Img big(48, 48);
    // Every fourth byte is the alpha and is fixed at 255. A translucent pixel would be blended
    // with the canvas, and the result would no longer be a plain copy.
    for (std::size_t i = 0; i < big.px.size(); ++i)
        big.px[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(rng());
    TestCanvas t2(60, 60);
    TestPainter p2(t2.get());
    image_draw(p2.get(), &big.v, 0, 5, 7, 48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const std::uint8_t* q = &big.px[(y * 48 + x) * 4];
            ASSERT_EQ(t2.at(5 + x, 7 + y), rgba(q[0], q[1], q[2], 255));
        }
}

TEST(Image, KeptSamplesDrawTheSamePixels) {
    // A translucent, patterned 16 x 12 image drawn shrunk, at its size and enlarged, at
    // whole and fractional origins, partly off the canvas and under clips (fractional,
    // whole and cutting it on every side, and one it misses): drawing from kept samples
    // must give the very pixels that sampling afresh gives.
    std::mt19937_64 rng(11);
    Img im(16, 12);
    // The alpha bytes are random too, so the blending is tested as well as the sampling.
    for (std::size_t i = 0; i < im.px.size(); ++i) im.px[i] = static_cast<std::uint8_t>(rng());
    struct Case {
        double x, y, w, h;
        std::uint32_t tint;
    };
    const Case cases[] = {{3, 4, 16, 12, 0},   {3, 4, 11, 9, 0},       {2, 1, 40, 29, 0},
                          {-5, -3, 22, 17, 0}, {50, 40, 22, 22, 0},    {3.5, 4, 22, 22, 0},
                          {3, 4.25, 11, 9, 0}, {7, 9, 13.5, 10.25, 0}, {6, 6, 20, 20, 0xFF3366u}};
    struct Clip {
        double x0, y0, x1, y1;
    };
    // The third clip misses every image except the one at (50, 40), which it cuts.
    const Clip clips[] = {{4.5, 3, 30, 20}, {9, 8, 15, 12}, {40, 50, 64, 56}};
    // Shared storage for the kept samples. The largest case, 40 x 29, fits in 64 x 64 with room
    // for the extra row and column.
    std::vector<std::uint32_t> words(64 * 64);
    for (const Case& k : cases) {
        // Pass 0 has no clip and passes 1 to 3 use clips[0] to clips[2]. The conditional index
        // only keeps pass 0 from reading clips[-1].
        for (int clipped = 0; clipped < 4; ++clipped) {
            const Clip& q = clips[clipped > 0 ? clipped - 1 : 0];
            TestCanvas a(64, 56), b(64, 56);
            TestPainter pa(a.get()), pb(b.get());
            // Each pixel gets its own colour, so a shifted or skipped pixel shows up. The largest
            // value, 3583 * 977 = 3500591, stays below 2^24 and cannot disturb the alpha byte.
            for (std::uint64_t i = 0; i < 64 * 56; ++i)
                a->pixels[i] = b->pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 977);
            if (clipped != 0) {
                canvas_push_clip(a.get(), q.x0, q.y0, q.x1, q.y1);
                canvas_push_clip(b.get(), q.x0, q.y0, q.x1, q.y1);
            }
            ImageCells cells{words.data(), 64, 64, 0, 0, 0.0, 0.0};
            // The samples are prepared for a size alone; the position is first given when they are
            // drawn.
            ASSERT_TRUE(image_cells_fill(&cells, &im.v, k.w, k.h));
            image_draw(pa.get(), &im.v, k.tint, k.x, k.y, k.w, k.h);
            image_draw_cells(pb.get(), &im.v, &cells, k.tint, k.x, k.y, k.w, k.h);
            // Pixel by pixel through canvas_put_px, the clip applied to each.
            TestCanvas r(64, 56);
            for (std::uint64_t i = 0; i < 64 * 56; ++i)
                r->pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 977);
            if (clipped != 0) canvas_push_clip(r.get(), q.x0, q.y0, q.x1, q.y1);
            // Source pixels per canvas pixel: above 1 the image shrinks, as in 16 / 11 = 1.45, and
            // below 1 it grows.
            const double sx = 16.0 / k.w, sy = 12.0 / k.h;
            // The destination box: whole pixels from the start to the end rounded up.
            const std::int64_t bx0 = static_cast<std::int64_t>(std::floor(std::max(k.x, 0.0)));
            // Adding 0.999999 before the floor takes in a partly covered last column but not an
            // extra one: an end of 25.5 becomes 26, while an end of 19 stays 19.
            const std::int64_t bx1 =
                static_cast<std::int64_t>(std::floor(std::min(k.x + k.w, 64.0) + 0.999999));
            const std::int64_t by0 = static_cast<std::int64_t>(std::floor(std::max(k.y, 0.0)));
            const std::int64_t by1 =
                static_cast<std::int64_t>(std::floor(std::min(k.y + k.h, 56.0) + 0.999999));
            for (std::int64_t py = by0; py < by1; ++py)
                for (std::int64_t px = bx0; px < bx1; ++px) {
                    const double fx = static_cast<double>(px), fy = static_cast<double>(py);
                    // The stretch of the source that this canvas pixel covers, in source pixels;
                    // va and vb are the same down the rows.
                    const double ua = (fx - k.x) * sx, ub = (fx + 1.0 - k.x) * sx;
                    const double va = (fy - k.y) * sy, vb = (fy + 1.0 - k.y) * sy;
                    // If either axis shrinks, the whole stretch is averaged on both. Otherwise its
                    // middle is sampled, less 0.5 because positions count from pixel centres: at
                    // the image's own size the first pixel covers 0 to 1, and its middle gives
                    // position 0.
                    const std::uint32_t smp =
                        sx > 1.0 || sy > 1.0 ? image_sample_area(&im.v, ua, ub, va, vb)
                                             : image_sample_bilinear(&im.v, (ua + ub) / 2.0 - 0.5,
                                                                     (va + vb) / 2.0 - 0.5);
                    // A fully transparent sample leaves the canvas alone, even when there is a
                    // tint.
                    if ((smp >> 24) == 0) continue;
                    // The alpha travels separately as coverage, so the colour goes in opaque. A
                    // tint replaces the sampled colour but not its alpha.
                    const std::uint32_t col =
                        k.tint != 0 ? (k.tint | 0xFF000000u) : (smp | 0xFF000000u);
                    canvas_put_px(r.get(), static_cast<std::uint64_t>(px),
                                  static_cast<std::uint64_t>(py), col,
                                  static_cast<double>(smp >> 24) / 255.0);
                }
            // The direct drawing is compared with the slow one first, so a failure here points at
            // image_draw and a failure in the next loop at image_draw_cells.
            for (std::uint64_t i = 0; i < 64 * 56; ++i)
                ASSERT_EQ(a->pixels[i], r->pixels[i])
                    << k.x << "," << k.y << " " << k.w << "x" << k.h << " clip " << clipped
                    << " at " << i << " (against canvas_put_px)";
            if (clipped != 0) canvas_pop_clip(r.get());
            for (std::uint64_t i = 0; i < 64 * 56; ++i)
                ASSERT_EQ(a->pixels[i], b->pixels[i]) << k.x << "," << k.y << " " << k.w << "x"
                                                      << k.h << " clip " << clipped << " at " << i;
        }
    }
    // Cells for another size are not used; sizes that do not fit are refused.
    TestCanvas a(40, 40), b(40, 40);
    TestPainter pa(a.get()), pb(b.get());
    ImageCells cells{words.data(), 64, 64, 0, 0, 0.0, 0.0};
    // The samples are kept for 20 x 20 but drawn at 30 x 30, so using them would give a different
    // picture from a direct draw.
    ASSERT_TRUE(image_cells_fill(&cells, &im.v, 20, 20));
    image_draw(pa.get(), &im.v, 0, 2, 2, 30, 30);
    image_draw_cells(pb.get(), &im.v, &cells, 0, 2, 2, 30, 30);
    for (std::uint64_t i = 0; i < 40 * 40; ++i) ASSERT_EQ(a->pixels[i], b->pixels[i]);
    // Storage for 8 x 8 cannot hold 16 x 12, so the fill must refuse it and not write past the
    // end.
    ImageCells small{words.data(), 8, 8, 0, 0, 0.0, 0.0};
    EXPECT_FALSE(image_cells_fill(&small, &im.v, 16, 12));
    EXPECT_FALSE(image_cells_fill(&cells, &im.v, 0, 12));
    // One more than the size, because a fractional start touches an extra column: from 3.5 a width
    // of 22 reaches 25.5 and touches columns 3 to 25, which is 23 of them.
    EXPECT_EQ(image_cells_side(22.0), 23);
    EXPECT_EQ(image_cells_side(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
