// One line of text under a transform, with DejaVu Sans: cutting, alignment, kerning,
// quarter turns, singular matrices and failures.
#include "lib/glim/xform_text/xform_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/glim/canvas/xform.h"
#include "lib/glim/text/text_measure.h"
#include "platform/sim/sim.h"
#include "tests/text/text_fixture.h"

namespace {

using texttest::dejavu;
using texttest::Surface;
using texttest::u8;

constexpr std::uint32_t INK = 0xFF000000;

std::vector<std::uint32_t> pixels(const Surface& s) {
    return std::vector<std::uint32_t>(s.c.pixels, s.c.pixels + s.c.width * s.c.height);
}

std::uint32_t alpha(const Surface& s, std::uint64_t x, std::uint64_t y) {
    return s.c.pixels[y * s.c.width + x] >> 24;
}

bool blank(const Surface& s) {
    for (std::uint64_t i = 0; i < s.c.width * s.c.height; ++i)
        if (s.c.pixels[i] != 0) return false;
    return true;
}

int max_diff(const Surface& a, const Surface& b) {
    int worst = 0;
    for (std::uint64_t y = 0; y < a.c.height; ++y)
        for (std::uint64_t x = 0; x < a.c.width; ++x)
            worst = std::max(worst, std::abs(static_cast<int>(alpha(a, x, y)) -
                                             static_cast<int>(alpha(b, x, y))));
    return worst;
}

// Rightmost column with any ink, or -1.
std::int64_t right_edge(const Surface& s) {
    for (std::int64_t x = static_cast<std::int64_t>(s.c.width) - 1; x >= 0; --x)
        for (std::uint64_t y = 0; y < s.c.height; ++y)
            if (alpha(s, static_cast<std::uint64_t>(x), y) > 64) return x;
    return -1;
}

class XformText : public ::testing::Test {
  protected:
    void SetUp() override {
        if (dejavu() == nullptr) GTEST_SKIP() << "font package file missing";
    }
    XformStack id = xform_stack_init();
};

TEST_F(XformText, CutToTheWidthAndItsEnd) {
    Surface a(240, 60), b(240, 60);
    const char* text = "Hello world";
    const double size = 20;
    const std::uint64_t n = text_index_at_sized(&a.p, u8(text), 11, size, 70);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, 11u);
    const double tw = text_measure_sized(&a.p, u8(text), n, size);
    EXPECT_EQ(xform_draw_text(&a.p, &id, INK, u8(text), 11, 0, 10, 40, 70, size), 10 + tw);
    // The same as drawing just the characters that fit, with room to spare.
    EXPECT_EQ(xform_draw_text(&b.p, &id, INK, u8(text), n, 0, 10, 40, 500, size), 10 + tw);
    EXPECT_EQ(pixels(a), pixels(b));
    EXPECT_FALSE(blank(a));
    // Not even one character fits: nothing drawn, x returned.
    Surface c(240, 60);
    EXPECT_EQ(xform_draw_text(&c.p, &id, INK, u8(text), 11, 0, 10, 40, 2, size), 10);
    EXPECT_TRUE(blank(c));
    // Nothing to draw.
    EXPECT_EQ(xform_draw_text(&c.p, &id, INK, u8(text), 0, 0, 10, 40, 70, size), 10);
    EXPECT_EQ(xform_draw_text(&c.p, &id, INK, u8(text), 11, 0, 10, 40, 70, 0), 10);
    EXPECT_EQ(xform_draw_text(&c.p, &id, INK, u8(text), 11, 0, 10, 40, -5, size), 10);
    EXPECT_TRUE(blank(c));
}

TEST_F(XformText, Alignment) {
    const char* text = "Wave";
    const double size = 24, x = 10, w = 200;
    Surface probe(260, 60);
    const double tw = text_measure_sized(&probe.p, u8(text), 4, size);
    const struct {
        std::int32_t align;
        double start;
    } cases[] = {{0, x}, {7, x}, {-1, x}, {1, x + (w - tw) / 2}, {2, x + w - tw}};
    for (const auto& c : cases) {
        Surface aligned(260, 60), left(260, 60);
        EXPECT_EQ(xform_draw_text(&aligned.p, &id, INK, u8(text), 4, c.align, x, 40, w, size),
                  c.start + tw)
            << c.align;
        // The same pixels as a left-aligned line starting there.
        xform_draw_text(&left.p, &id, INK, u8(text), 4, 0, c.start, 40, tw + 1, size);
        EXPECT_EQ(pixels(aligned), pixels(left)) << c.align;
    }
}

TEST_F(XformText, KerningMovesTheNextGlyph) {
    // "AV" kerns by -131 units; V drawn alone at A's advance plus the kerning ends at the
    // same column as the pair.
    const double size = 40;
    Surface pair(200, 70), v(200, 70), unkerned(200, 70);
    xform_draw_text(&pair.p, &id, INK, u8("AV"), 2, 0, 20, 50, 180, size);
    FontFace* face = canvas_painter_font(&pair.p);
    const double adv = font_face_advance_px(face, 'A', size);
    const double kern = font_face_kern_px(face, 'A', 'V', size);
    EXPECT_NEAR(kern, texttest::px(texttest::units::kAV, size), 0.01);
    xform_draw_text(&v.p, &id, INK, u8("V"), 1, 0, 20 + adv + kern, 50, 180, size);
    xform_draw_text(&unkerned.p, &id, INK, u8("V"), 1, 0, 20 + adv, 50, 180, size);
    EXPECT_EQ(right_edge(pair), right_edge(v));
    EXPECT_LT(right_edge(v), right_edge(unkerned));
}

TEST_F(XformText, IntegerTranslationMovesThePixels) {
    Surface plain(200, 60), moved(200, 60);
    xform_draw_text(&plain.p, &id, INK, u8("Ragged"), 6, 0, 17, 41, 180, 22);
    const XformStack t = [] {
        XformStack s = xform_stack_init();
        xform_stack_translate(&s, 12, 5);
        return s;
    }();
    xform_draw_text(&moved.p, &t, INK, u8("Ragged"), 6, 0, 5, 36, 180, 22);
    EXPECT_LE(max_diff(plain, moved), 1);
    EXPECT_FALSE(blank(moved));
}

TEST_F(XformText, QuarterTurnRunsDownwards) {
    // Turned by 90 degrees about the line's start (x0, y0): the point (px, py) lands on
    // (x0 + y0 - py, y0 + px - x0), so unturned pixel (i, j) becomes (x0 + y0 - 1 - j,
    // y0 - x0 + i).
    const double x0 = 20, y0 = 40;
    Surface flat(160, 160), turned(160, 160);
    xform_draw_text(&flat.p, &id, INK, u8("Lines"), 5, 0, x0, y0, 130, 24);
    XformStack q = xform_stack_init();
    xform_stack_rotate_about(&q, 90, x0, y0);
    xform_draw_text(&turned.p, &q, INK, u8("Lines"), 5, 0, x0, y0, 130, 24);
    int worst = 0;
    std::uint64_t inked = 0;
    for (std::uint64_t j = 0; j < 60; ++j)
        for (std::uint64_t i = 0; i < 150; ++i) {
            const std::int64_t X =
                static_cast<std::int64_t>(x0 + y0) - 1 - static_cast<std::int64_t>(j);
            const std::int64_t Y =
                static_cast<std::int64_t>(y0 - x0) + static_cast<std::int64_t>(i);
            if (X < 0 || Y < 0 || X >= 160 || Y >= 160) continue;
            const int a = static_cast<int>(alpha(flat, i, j));
            if (a > 0) ++inked;
            worst = std::max(worst, std::abs(a - static_cast<int>(alpha(turned, X, Y))));
        }
    EXPECT_LE(worst, 1);
    EXPECT_GT(inked, 100u);
    // The turned line runs down from its start; up is to the right, so the ascent lies
    // right of x0 and the descent left of it.
    const double asc = text_ascent_px(&turned.p, 24), desc = text_descent_px(&turned.p, 24);
    for (std::uint64_t y = 0; y < 160; ++y)
        for (std::uint64_t x = 0; x < 160; ++x)
            if (alpha(turned, x, y) > 0) {
                ASSERT_GE(static_cast<double>(y), y0 - 1) << x << "," << y;
                ASSERT_LE(static_cast<double>(x), x0 + asc + 1) << x << "," << y;
                ASSERT_GE(static_cast<double>(x), x0 - desc - 1) << x << "," << y;
            }
}

TEST_F(XformText, SingularMatricesAndMissingFonts) {
    Surface s(120, 50);
    XformStack flat = xform_stack_init();
    xform_stack_concat(&flat, xform_scaling(0, 1));
    EXPECT_EQ(xform_draw_text(&s.p, &flat, INK, u8("abc"), 3, 0, 10, 30, 100, 20), 10);
    // A NaN matrix is as singular as a zero determinant.
    XformStack nan = xform_stack_init();
    xform_stack_concat(&nan, Xform{std::nan(""), 0, 0, 1, 0, 0});
    EXPECT_EQ(xform_draw_text(&s.p, &nan, INK, u8("abc"), 3, 0, 10, 30, 100, 20), 10);
    EXPECT_TRUE(blank(s));
    // Without a ready font: x, nothing drawn.
    FontFace* face = canvas_painter_font(&s.p);
    canvas_painter_set_font(&s.p, nullptr);
    EXPECT_EQ(xform_draw_text(&s.p, &id, INK, u8("abc"), 3, 0, 10, 30, 100, 20), 10);
    FontFace unready;
    font_face_init(&unready);
    canvas_painter_set_font(&s.p, &unready);
    EXPECT_EQ(xform_draw_text(&s.p, &id, INK, u8("abc"), 3, 0, 10, 30, 100, 20), 10);
    canvas_painter_set_font(&s.p, face);
    EXPECT_TRUE(blank(s));
}

TEST_F(XformText, ColourIsPassedOnAndMemoryFailures) {
    Surface s(120, 50);
    const double tw = text_measure_sized(&s.p, u8("abc"), 3, 20);
    // Alpha byte 0 is invisible at this level; the end is still returned.
    EXPECT_EQ(xform_draw_text(&s.p, &id, 0x00123456, u8("abc"), 3, 0, 10, 30, 100, 20), 10 + tw);
    EXPECT_TRUE(blank(s));
    plat::sim::Config cfg;
    cfg.echo_stdout = false;
    plat::sim::Kernel& k = plat::sim::Kernel::install(cfg);
    k.fail_alloc(0, 1);  // the cells
    EXPECT_EQ(xform_draw_text(&s.p, &id, INK, u8("abc"), 3, 0, 10, 30, 100, 20), 10 + tw);
    k.fail_alloc(1, 1);  // the outline scratch
    EXPECT_EQ(xform_draw_text(&s.p, &id, INK, u8("abc"), 3, 0, 10, 30, 100, 20), 10 + tw);
    EXPECT_TRUE(blank(s));
    EXPECT_EQ(xform_draw_text(&s.p, &id, INK, u8("abc"), 3, 0, 10, 30, 100, 20), 10 + tw);
    EXPECT_FALSE(blank(s));
    plat::sim::Kernel::uninstall();
}

}  // namespace
