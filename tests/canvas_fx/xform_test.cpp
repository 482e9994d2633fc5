// Affine transforms and the transform stack; shapes and images drawn under a transform
// and the transformed hit tests.
#include "lib/glim/canvas/xform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "lib/glim/canvas/shape.h"
#include "lib/glim/canvas/xform_draw.h"
#include "tests/canvas_fx/fx_fixture.h"

namespace fxtest {
namespace {

void expect_xform(const Xform& m, double a, double b, double c, double d, double tx, double ty) {
    EXPECT_EQ(m.a, a);
    EXPECT_EQ(m.b, b);
    EXPECT_EQ(m.c, c);
    EXPECT_EQ(m.d, d);
    EXPECT_EQ(m.tx, tx);
    EXPECT_EQ(m.ty, ty);
}

TEST(Xform, QuarterTurnsAreExact) {
    expect_xform(xform_rotation(90), 0, 1, -1, 0, 0, 0);
    expect_xform(xform_rotation(-90), 0, -1, 1, 0, 0, 0);
    expect_xform(xform_rotation(270), 0, -1, 1, 0, 0, 0);
    expect_xform(xform_rotation(180), -1, 0, 0, -1, 0, 0);
    const Xform a = xform_rotation(450), b = xform_rotation(90);
    expect_xform(a, b.a, b.b, b.c, b.d, b.tx, b.ty);
    expect_xform(xform_rotation(-630), 0, 1, -1, 0, 0, 0);
    // A tiny negative angle reduces to 0, not to 360.
    EXPECT_EQ(xform_sin_deg(-1e-20), 0.0);
    EXPECT_EQ(xform_cos_deg(-1e-20), 1.0);
    // Other angles to double precision.
    EXPECT_NEAR(xform_sin_deg(30), 0.5, 1e-15);
    EXPECT_NEAR(xform_cos_deg(60), 0.5, 1e-15);
    EXPECT_NEAR(xform_sin_deg(-45), -std::sqrt(0.5), 1e-15);
    // Integer points stay integer points under quarter turns about integer centres.
    const Xform r = xform_rotation_about(180, 5, 5);
    EXPECT_EQ(xform_apply_x(r, 0, 0), 10);
    EXPECT_EQ(xform_apply_y(r, 0, 0), 10);
    const Xform q = xform_rotation_about(90, 3, 4);
    EXPECT_EQ(xform_apply_x(q, 7, 4), 3);
    EXPECT_EQ(xform_apply_y(q, 7, 4), 8);
}

TEST(Xform, NanAngleIsASingularMatrix) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Xform m = xform_rotation(nan);
    EXPECT_EQ(m.a, 0.0);
    EXPECT_EQ(m.b, 0.0);
    EXPECT_EQ(m.c, 0.0);
    EXPECT_TRUE(std::signbit(m.c));
    EXPECT_FALSE(std::signbit(m.b));
    EXPECT_EQ(m.d, 0.0);
    bool ok = true;
    xform_invert(m, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(xform_sin_deg(std::numeric_limits<double>::infinity()), 0.0);
}

TEST(Xform, StackOrderAndScaleAbout) {
    XformStack s = xform_stack_init();
    xform_stack_translate(&s, 10, 0);
    xform_stack_rotate(&s, 90);
    const Xform m = xform_stack_top(&s);
    EXPECT_EQ(xform_apply_x(m, 1, 0), 10);
    EXPECT_EQ(xform_apply_y(m, 1, 0), 1);

    XformStack t;
    xform_stack_init(&t);
    xform_stack_scale_about(&t, 2, 3, 10, 10);
    const Xform n = xform_stack_top(&t);
    EXPECT_EQ(xform_apply_x(n, 10, 10), 10);
    EXPECT_EQ(xform_apply_y(n, 10, 10), 10);
    EXPECT_EQ(xform_apply_x(n, 11, 11), 12);
    EXPECT_EQ(xform_apply_y(n, 11, 11), 13);

    xform_stack_rotate_about(&t, 33, 1, 2);
    xform_stack_concat(&t, xform_scaling(4, 5));
    EXPECT_EQ(t.depth, 1);
    const Xform top = xform_stack_top(&t);
    EXPECT_EQ(std::memcmp(&top, &t.entries[0], sizeof top), 0);
    for (std::uint64_t i = 1; i < XFORM_STACK_MAX; ++i)
        expect_xform(t.entries[i], 1, 0, 0, 1, 0, 0);
}

TEST(Xform, ProductOrderAndFields) {
    // m2 first, then m1.
    const Xform m = xform_mul(xform_translation(5, 0), xform_scaling(2, 2));
    EXPECT_EQ(xform_apply_x(m, 1, 1), 7);
    EXPECT_EQ(xform_apply_y(m, 1, 1), 2);
    const Xform k{1, 2, 3, 4, 5, 6};
    const double want[] = {1, 2, 3, 4, 5, 6, 6, 6};
    const std::int64_t idx[] = {0, 1, 2, 3, 4, 5, 6, 100};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(xform_get(k, idx[i]), want[i]) << idx[i];
    EXPECT_EQ(xform_get(k, -1), 6);
    EXPECT_EQ(xform_det(k), 1 * 4 - 2 * 3);
}

TEST(Xform, InversionAndItsFailures) {
    bool ok = true;
    Xform inv = xform_invert(xform_scaling(0, 1), &ok);
    EXPECT_FALSE(ok);
    expect_xform(inv, 1, 0, 0, 1, 0, 0);
    inv = xform_invert(xform_translation(5, 7), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(xform_apply_x(inv, 5, 7), 0);
    EXPECT_EQ(xform_apply_y(inv, 5, 7), 0);
    // Degenerate matrices: collinear columns, a NaN field, an infinite field times 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Xform bad[] = {
        {1, 2, 2, 4, 3, 3}, {nan, 0, 0, 1, 0, 0}, {inf, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 1}};
    for (const Xform& b : bad) {
        ok = true;
        inv = xform_invert(b, &ok);
        EXPECT_FALSE(ok);
        expect_xform(inv, 1, 0, 0, 1, 0, 0);
    }
    // A nearly singular matrix still inverts; its inverse is huge but finite.
    ok = false;
    inv = xform_invert(Xform{1e-160, 0, 0, 1e-160, 0, 0}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(std::isfinite(inv.a));
    // Random matrices: M x M^-1 is the identity to rounding.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int i = 0; i < 200; ++i) {
        const Xform m{u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
        if (std::fabs(xform_det(m)) < 1e-3) continue;
        inv = xform_invert(m, &ok);
        ASSERT_TRUE(ok);
        const Xform id = xform_mul(m, inv);
        EXPECT_NEAR(id.a, 1, 1e-9);
        EXPECT_NEAR(id.b, 0, 1e-9);
        EXPECT_NEAR(id.c, 0, 1e-9);
        EXPECT_NEAR(id.d, 1, 1e-9);
        EXPECT_NEAR(id.tx, 0, 1e-8);
        EXPECT_NEAR(id.ty, 0, 1e-8);
    }
}

XformStack stack_of(const Xform& m) {
    XformStack s = xform_stack_init();
    xform_stack_concat(&s, m);
    return s;
}

TEST(XformDraw, RoundedRectangleRadiusRules) {
    const XformStack s = stack_of(xform_rotation_about(20, 30, 20));
    // r <= 0 fills the quadrilateral of the mapped corners.
    Surface a(60, 40), b(60, 40);
    xform_fill_rrect(&a.p, &s, 0xFF204080, 10, 10, 40, 20, -3);
    const Xform m = xform_stack_top(&s);
    auto X = [&](double x, double y) { return xform_apply_x(m, x, y); };
    auto Y = [&](double x, double y) { return xform_apply_y(m, x, y); };
    xform_fill_quad(&b.p, 0xFF204080, X(10, 10), Y(10, 10), X(50, 10), Y(50, 10), X(50, 30),
                    Y(50, 30), X(10, 30), Y(10, 30));
    EXPECT_TRUE(a.same(b.copy()));
    EXPECT_NE(a.at(30, 20), 0u);
    // w 20, h 10, r 8: a stadium of radius 5.
    Surface c(60, 40), d(60, 40);
    xform_fill_rrect(&c.p, &s, 0xFF204080, 20, 15, 20, 10, 8);
    xform_fill_rrect(&d.p, &s, 0xFF204080, 20, 15, 20, 10, 5);
    EXPECT_TRUE(c.same(d.copy()));
    // No size: nothing.
    Surface e(60, 40);
    xform_fill_rrect(&e.p, &s, 0xFF204080, 20, 15, 0, 10, 2);
    xform_fill_rrect(&e.p, &s, 0xFF204080, 20, 15, 10, -1, 2);
    xform_fill_rrect(&e.p, &s, 0xFF204080, 20, 15, std::nan(""), 10, 2);
    for (std::uint32_t v : e.copy()) ASSERT_EQ(v, 0u);
}

TEST(XformDraw, IdentityAgreesWithThePlainShape) {
    // The transformed path finishes every row where the plain shape aliases its
    // straight middle rows; the coverage agrees to a byte.
    Surface a(50, 40), b(50, 40);
    const XformStack s = xform_stack_init();
    xform_fill_rrect(&a.p, &s, 0xFF3060C0, 5.25, 4.5, 37.5, 30.75, 7);
    shape_fill_rrect(&b.p, 0xFF3060C0, 5.25, 4.5, 37.5, 30.75, 7);
    for (std::uint64_t y = 0; y < 40; ++y)
        for (std::uint64_t x = 0; x < 50; ++x)
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(static_cast<int>(a.byte(x, y, k)), static_cast<int>(b.byte(x, y, k)), 1)
                    << x << "," << y;
}

// Coverage of the rounded rectangle's alpha, as a signed difference between two draws
// mirrored onto each other.
int max_mirror_diff(const Surface& a, const Surface& b, bool flip_x, bool flip_y, bool transpose) {
    const std::uint64_t W = a.c.width, H = a.c.height;
    int worst = 0;
    for (std::uint64_t y = 0; y < H; ++y)
        for (std::uint64_t x = 0; x < W; ++x) {
            std::uint64_t mx = flip_x ? W - 1 - x : x, my = flip_y ? H - 1 - y : y;
            if (transpose) std::swap(mx, my);
            const int d = static_cast<int>(a.byte(x, y, 3)) - static_cast<int>(b.byte(mx, my, 3));
            worst = std::max(worst, std::abs(d));
        }
    return worst;
}

TEST(XformDraw, RotatedShapesAreMirrorSymmetric) {
    const double c = 32;  // centre of a 64 x 64 canvas
    for (double deg : {10.0, 30.0, 45.0, 77.0}) {
        Surface plus(64, 64), minus(64, 64), half(64, 64);
        const XformStack sp = stack_of(xform_rotation_about(deg, c, c));
        const XformStack sm = stack_of(xform_rotation_about(-deg, c, c));
        const XformStack sh = stack_of(xform_rotation_about(deg + 180, c, c));
        xform_fill_rrect(&plus.p, &sp, 0xFF000000, c - 20, c - 9, 40, 18, 6);
        xform_fill_rrect(&minus.p, &sm, 0xFF000000, c - 20, c - 9, 40, 18, 6);
        xform_fill_rrect(&half.p, &sh, 0xFF000000, c - 20, c - 9, 40, 18, 6);
        // +deg and -deg are mirror images across the vertical and across the horizontal
        // axis through the centre; deg + 180 is the same shape.
        EXPECT_LE(max_mirror_diff(plus, minus, true, false, false), 1) << deg;
        EXPECT_LE(max_mirror_diff(plus, minus, false, true, false), 1) << deg;
        EXPECT_LE(max_mirror_diff(plus, half, false, false, false), 1) << deg;
        EXPECT_EQ(plus.byte(32, 32, 3), 255u);
    }
    // A quarter turn about the centre transposes a shape symmetric about the diagonal's
    // perpendicular: rotation by 90 maps (x, y) to (64 - y, x).
    Surface flat(64, 64), turned(64, 64);
    const XformStack id = xform_stack_init();
    const XformStack q = stack_of(xform_rotation_about(90, c, c));
    xform_fill_rrect(&flat.p, &id, 0xFF000000, 10.5, 20.25, 40, 18, 6);
    xform_fill_rrect(&turned.p, &q, 0xFF000000, 10.5, 20.25, 40, 18, 6);
    int worst = 0;
    for (std::uint64_t y = 0; y < 64; ++y)
        for (std::uint64_t x = 0; x < 64; ++x)
            worst = std::max(worst, std::abs(static_cast<int>(flat.byte(x, y, 3)) -
                                             static_cast<int>(turned.byte(63 - y, x, 3))));
    EXPECT_LE(worst, 1);
}

TEST(XformDraw, ShapesFarOffTheCanvasAndHugeScales) {
    Surface s(40, 30);
    // All mapped corners more than a pixel left of or above the canvas: nothing.
    const XformStack left = stack_of(xform_translation(-100, 0));
    xform_fill_rrect(&s.p, &left, 0xFF000000, 10, 5, 50, 10, 3);
    const XformStack above = stack_of(xform_translation(0, -100));
    xform_fill_rrect(&s.p, &above, 0xFF000000, 5, 10, 10, 50, 3);
    xform_fill_quad(&s.p, 0xFF000000, -9, -9, -2.5, -9, -2.5, -2.5, -9, -2.5);
    for (std::uint32_t v : s.copy()) ASSERT_EQ(v, 0u);
    // A shape scaled far beyond the canvas still covers what it shows: the private
    // raster spans only the canvas (its full box would need exabytes).
    XformStack big = xform_stack_init();
    xform_stack_scale_about(&big, 1e8, 1e8, 20, 15);
    xform_fill_rrect(&s.p, &big, 0xFF102030, 10, 10, 20, 10, 4);
    for (std::uint64_t y = 0; y < 30; ++y)
        for (std::uint64_t x = 0; x < 40; ++x) ASSERT_EQ(s.at(x, y), rgba(0x10, 0x20, 0x30, 255));
    // Right and below the canvas: nothing, without any work on the empty box.
    Surface t(40, 30);
    const XformStack far = stack_of(xform_translation(1e15, 1e15));
    xform_fill_rrect(&t.p, &far, 0xFF000000, 0, 0, 10, 10, 2);
    for (std::uint32_t v : t.copy()) ASSERT_EQ(v, 0u);
}

TEST(XformDraw, PrivateRasterBox) {
    XformCov cov = xform_cov_new(-0.5, 3.25, 10.5, 7, 100, 100);
    ASSERT_EQ(cov.ok, 1);
    EXPECT_EQ(cov.origin_x, 0);  // floor(-0.5) - 1 = -2, raised to 0
    EXPECT_EQ(cov.origin_y, 2);
    EXPECT_EQ(raster_width(&cov.raster), 12u);  // ceil(10.5) + 1 = 12
    EXPECT_EQ(raster_height(&cov.raster), 6u);  // 8 - 2
    EXPECT_EQ(cov.capacity, static_cast<std::int64_t>(raster_cells_bytes(12, 6)));
    xform_cov_free(&cov);
    EXPECT_EQ(cov.cells, nullptr);
    xform_cov_free(&cov);  // nothing left to release
    // The box ends one pixel past the canvas.
    cov = xform_cov_new(0, 0, 1e6, 1e6, 40, 30);
    ASSERT_EQ(cov.ok, 1);
    EXPECT_EQ(raster_width(&cov.raster), 41u);
    EXPECT_EQ(raster_height(&cov.raster), 31u);
    xform_cov_free(&cov);
    cov = xform_cov_new(std::nan(""), 0, std::nan(""), 5, 40, 30);
    EXPECT_EQ(cov.ok, 0);
    cov = xform_cov_new(-50, -50, -3, -3, 40, 30);
    EXPECT_EQ(cov.ok, 0);
}

TEST(XformDraw, NoMemoryDrawsNothing) {
    Surface s(40, 30);
    Sim sim;
    const XformStack st = stack_of(xform_rotation_about(15, 20, 15));
    // A shape whose box runs past the canvas needs more cells than the painter holds:
    // its private raster is mapped, and without memory nothing is drawn.
    sim.k->fail_alloc(0, 1);
    xform_fill_rrect(&s.p, &st, 0xFF000000, -10, -10, 60, 50, 3);
    for (std::uint32_t v : s.copy()) ASSERT_EQ(v, 0u);
    xform_fill_rrect(&s.p, &st, 0xFF000000, -10, -10, 60, 50, 3);
    EXPECT_EQ(s.byte(20, 15, 3), 255u);
    // One inside the canvas uses the painter's cells: nothing is mapped for it.
    Surface t(40, 30);
    sim.k->fail_alloc(0, 1);
    xform_fill_rrect(&t.p, &st, 0xFF000000, 10, 10, 20, 10, 3);
    EXPECT_EQ(t.byte(20, 15, 3), 255u);
}

TEST(XformDraw, AlphaZeroColourDrawsNothing) {
    // Colours are passed on as they are: at this level alpha 0 is invisible.
    Surface s(40, 30);
    const XformStack st = stack_of(xform_rotation_about(15, 20, 15));
    xform_fill_rrect(&s.p, &st, 0x00FF0000, 10, 10, 20, 10, 3);
    for (std::uint32_t v : s.copy()) ASSERT_EQ(v, 0u);
}

// A 10 x 20 image of distinct opaque pixels.
struct Picture {
    std::uint8_t px[10 * 20 * 4];
    ImageView v;
    Picture() {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 10; ++x) {
                std::uint8_t* p = px + (y * 10 + x) * 4;
                p[0] = static_cast<std::uint8_t>(x * 25);
                p[1] = static_cast<std::uint8_t>(y * 12);
                p[2] = static_cast<std::uint8_t>(255 - x * 7 - y * 3);
                p[3] = 255;
            }
        image_view_init(&v, px, 10, 20, 0);
    }
};

TEST(XformDraw, QuarterTurnedImageLandsPixelForPixel) {
    Picture pic;
    Surface s(40, 30);
    XformStack st = xform_stack_init();
    xform_stack_translate(&st, 30, 0);
    xform_stack_rotate(&st, 90);
    xform_draw_image(&s.p, &st, &pic.v, 0, 0, 10, 20, 1.0);
    // (u, v) maps to (30 - v, u): canvas (X, Y) shows image pixel (Y, 29 - X).
    for (std::uint64_t y = 0; y < 30; ++y)
        for (std::uint64_t x = 0; x < 40; ++x) {
            if (x >= 10 && x < 30 && y < 10) {
                const std::uint8_t* p = pic.px + ((29 - x) * 10 + y) * 4;
                ASSERT_EQ(s.at(x, y), rgba(p[0], p[1], p[2], 255)) << x << "," << y;
            } else {
                ASSERT_EQ(s.at(x, y), 0u) << x << "," << y;
            }
        }
}

TEST(XformDraw, ImageTintOpacityAndTransparentPixels) {
    Picture pic;
    const XformStack id = xform_stack_init();
    // Tint 0 keeps the colours; any other tint paints the shape, its alpha ignored.
    Surface plain(12, 22), black1(12, 22), black2(12, 22);
    xform_draw_image_tinted(&plain.p, &id, &pic.v, 0, 1, 1, 10, 20, 1.0);
    xform_draw_image_tinted(&black1.p, &id, &pic.v, 0xFF000000, 1, 1, 10, 20, 1.0);
    xform_draw_image_tinted(&black2.p, &id, &pic.v, 0x01000000, 1, 1, 10, 20, 1.0);
    EXPECT_EQ(plain.at(3, 4), rgba(pic.px[(3 * 10 + 2) * 4], pic.px[(3 * 10 + 2) * 4 + 1],
                                   pic.px[(3 * 10 + 2) * 4 + 2], 255));
    for (std::uint64_t y = 1; y < 21; ++y)
        for (std::uint64_t x = 1; x < 11; ++x) {
            ASSERT_EQ(black1.at(x, y), rgba(0, 0, 0, 255));
            ASSERT_EQ(black2.at(x, y), rgba(0, 0, 0, 255));
        }
    EXPECT_EQ(black1.at(0, 0), 0u);
    // Opacity 0.5 halves every coverage: as one half-coverage put per pixel.
    Surface halfs(12, 22), ref(12, 22);
    halfs.fill(rgba(255, 255, 255, 255));
    ref.fill(rgba(255, 255, 255, 255));
    xform_draw_image(&halfs.p, &id, &pic.v, 1, 1, 10, 20, 0.5);
    for (std::uint64_t y = 1; y < 21; ++y)
        for (std::uint64_t x = 1; x < 11; ++x) {
            const std::uint8_t* p = pic.px + ((y - 1) * 10 + (x - 1)) * 4;
            canvas_put_px(&ref.c, x, y, 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2], 0.5);
        }
    EXPECT_TRUE(halfs.same(ref.copy()));
    // Pixels with alpha 0 leave the canvas unchanged.
    std::uint8_t clear[4 * 4 * 4] = {};
    for (int i = 0; i < 16; ++i) clear[i * 4] = 200;  // colour bytes without alpha
    ImageView cv;
    image_view_init(&cv, clear, 4, 4, 0);
    Surface u(8, 8);
    u.fill(rgba(1, 2, 3, 255));
    const auto before = u.copy();
    const XformStack rot = stack_of(xform_rotation_about(30, 4, 4));
    xform_draw_image(&u.p, &rot, &cv, 2, 2, 4, 4, 1.0);
    EXPECT_TRUE(u.same(before));
}

TEST(XformDraw, ImagesThatDrawNothing) {
    Picture pic;
    Surface s(20, 30);
    const XformStack id = xform_stack_init();
    xform_draw_image(&s.p, &id, &pic.v, 0, 0, 0, 20, 1.0);
    xform_draw_image(&s.p, &id, &pic.v, 0, 0, 10, -1, 1.0);
    const XformStack flat = stack_of(xform_scaling(0, 1));
    xform_draw_image(&s.p, &flat, &pic.v, 0, 0, 10, 20, 1.0);
    ImageView empty;
    image_view_clear(&empty);
    xform_draw_image(&s.p, &id, &empty, 0, 0, 10, 20, 1.0);
    xform_draw_image(&s.p, &id, &pic.v, 0, 0, 10, 20, 0.0);
    for (std::uint32_t v : s.copy()) ASSERT_EQ(v, 0u);
    EXPECT_EQ(xform_sample(&empty, 0, 0), 0u);
}

TEST(XformDraw, ImageEdgesAreAntialiased) {
    // An opaque white square moved by a quarter pixel: the edge columns are partly
    // covered, in proportion to the distance from the pixel centre to the edge.
    std::uint8_t white[4 * 4 * 4];
    std::memset(white, 255, sizeof white);
    ImageView v;
    image_view_init(&v, white, 4, 4, 0);
    Surface s(10, 10);
    const XformStack st = stack_of(xform_translation(2.25, 2));
    xform_draw_image(&s.p, &st, &v, 0, 0, 4, 4, 1.0);
    // Column 2: centre 2.5, edge at 2.25: e = 0.25 + 0.5.
    EXPECT_EQ(s.byte(2, 3, 3), canvas_unit_to_u8(0.75));
    // Column 6: centre 6.5, right edge 6.25: e = -0.25 + 0.5.
    EXPECT_EQ(s.byte(6, 3, 3), canvas_unit_to_u8(0.25));
    EXPECT_EQ(s.byte(4, 3, 3), 255u);
    EXPECT_EQ(s.at(7, 3), 0u);
}

TEST(XformHit, RectNodeAndClosure) {
    XformStack s = stack_of(xform_scaling(2, 2));
    EXPECT_TRUE(xform_hit_rect(&s, 0, 0, 10, 10, 19.9, 0));
    EXPECT_FALSE(xform_hit_rect(&s, 0, 0, 10, 10, 20, 0));
    EXPECT_FALSE(xform_hit_rect(&s, 0, 0, 10, 10, -0.1, 5));
    const XformStack flat = stack_of(xform_scaling(0, 2));
    EXPECT_FALSE(xform_hit_rect(&flat, 0, 0, 10, 10, 0, 0));
    const XformStack turned = stack_of(xform_rotation_about(90, 5, 5));
    EXPECT_TRUE(xform_hit_rect(&turned, 0, 0, 10, 4, 7, 5));   // maps back to (5, 3)
    EXPECT_FALSE(xform_hit_rect(&turned, 0, 0, 10, 4, 3, 5));  // maps back to (5, 7)

    UiNode n;
    node_init(&n, 2);
    node_set_rect(&n, 0, 0, 10, 10);
    UiNode other;
    node_init(&other, 2);
    node_set_rect(&other, 0, 0, 10, 10);
    EXPECT_TRUE(xform_hit_node(&s, &n, 15, 15));
    node_set_disabled(&n, true);
    EXPECT_FALSE(xform_hit_node(&s, &n, 15, 15));
    node_set_disabled(&n, false);

    XformHit rec{xform_hit_cb, &s, &n};
    EXPECT_TRUE(rec.fn(&n, 15, 15, &rec));       // the target: transformed
    EXPECT_FALSE(rec.fn(&other, 15, 15, &rec));  // another node: its plain rectangle
    EXPECT_TRUE(rec.fn(&other, 5, 5, &rec));
    EXPECT_FALSE(xform_hit_cb(&n, 15, 15, nullptr));  // no record: plain
    rec.target = nullptr;                             // every node transformed
    EXPECT_TRUE(rec.fn(&other, 15, 15, &rec));
}

TEST(XformDraw, HelpersAndDecoding) {
    EXPECT_EQ(xform_min(1, 2), 1);
    EXPECT_EQ(xform_max(1, 2), 2);
    EXPECT_EQ(xform_min(std::nan(""), 2), 2);  // b > a is false: b
    EXPECT_EQ(xform_max(std::nan(""), 2), 2);  // a > b is false: b
    EXPECT_TRUE(std::isnan(xform_max(2, std::nan(""))));
    const std::uint8_t t[] = {0x41, 0xC3, 0xA9, 0xE2, 0x82};
    std::uint64_t n = 0;
    EXPECT_EQ(xform_utf8_decode(t, 5, 0, &n), 0x41u);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(xform_utf8_decode(t, 5, 1, &n), 0xE9u);
    EXPECT_EQ(n, 2u);
    xform_utf8_decode(t, 5, 3, &n);  // a three-byte lead without its third byte
    EXPECT_GE(n, 1u);
}

}  // namespace
}  // namespace fxtest
