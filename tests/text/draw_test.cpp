// Styled drawing at pixels the geometry fixes. At size 64 the scale is 1/32: the glyph
// 'I' of DejaVu Sans (x 201..403, height 1493 units) is a bar from pen + 6.28125 to
// pen + 12.59375, 46.65625 pixels high, so whole pixels inside it show the colour
// exactly. These runs are too large for the caches, so the outline path draws them.
#include <gtest/gtest.h>

#include <string>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_measure.h"
#include "tests/text/text_fixture.h"

namespace {

using namespace texttest;
namespace U = texttest::units;

constexpr double S = 64;
constexpr double I_ADV = U::I / 32;  // 18.875
constexpr double DOT = U::dot / 32;  // 20.34375
constexpr std::uint32_t BLUE = 0x2040C0, RED = 0xE01010, GREEN = 0x10A030;

struct Draw : ::testing::Test {
    Surface s{200, 120};
    TextStyle st;
    void SetUp() override { text_style_init(&st, S); }
    double draw(const char* t, double x = 20, double y = 100, std::uint32_t align = 0,
                double width = 0, std::uint32_t colour = 0xFF000000 | BLUE) {
        return text_draw(s.P(), &st, colour, u8(t), len(t), align, x, y, width);
    }
    std::uint32_t px(std::uint64_t x, std::uint64_t y) const { return s.at(x, y); }
};

TEST_F(Draw, PlainRunFillsTheGlyph) {
    EXPECT_EQ(draw("I"), 20 + I_ADV);
    for (std::uint64_t x = 27; x <= 31; ++x) {
        EXPECT_EQ(px(x, 54), opaque_px(BLUE)) << x;
        EXPECT_EQ(px(x, 99), opaque_px(BLUE)) << x;
    }
    EXPECT_EQ(px(25, 80), 0u);
    EXPECT_EQ(px(33, 80), 0u);
    EXPECT_EQ(px(29, 52), 0u);   // above the top at 53.34
    EXPECT_EQ(px(29, 100), 0u);  // below the baseline
    // The partly covered left column (0.71875) is neither empty nor full.
    EXPECT_NE(px(26, 80), 0u);
    EXPECT_NE(px(26, 80), opaque_px(BLUE));
    // Alpha byte 0 means opaque.
    s.clear();
    draw("I", 20, 100, 0, 0, BLUE);
    EXPECT_EQ(px(29, 80), opaque_px(BLUE));
}

TEST_F(Draw, ShadowUnderTheFill) {
    text_style_with_shadow(&st, &st, 0xFF000000 | RED, -3, 2);
    draw("I");
    EXPECT_EQ(px(24, 80), opaque_px(RED));   // shadow bar 23.28 .. 29.59
    EXPECT_EQ(px(29, 80), opaque_px(BLUE));  // the fill over it
    EXPECT_EQ(px(27, 101), opaque_px(RED));  // 2 below, under the baseline
    EXPECT_EQ(px(31, 80), opaque_px(BLUE));
    EXPECT_EQ(px(33, 80), 0u);
}

TEST_F(Draw, OutlineAroundTheFill) {
    text_style_with_outline(&st, &st, 0xFF000000 | GREEN, 2);
    draw("I");
    EXPECT_EQ(px(25, 80), opaque_px(GREEN));  // copies 2 left: 24.28 ..
    EXPECT_EQ(px(33, 80), opaque_px(GREEN));  // .. 2 right: .. 34.59
    EXPECT_EQ(px(29, 52), opaque_px(GREEN));  // 2 up: top at 51.34
    EXPECT_EQ(px(29, 80), opaque_px(BLUE));
    EXPECT_EQ(px(23, 80), 0u);
    EXPECT_EQ(px(36, 80), 0u);
    // Width 0 draws no outline.
    s.clear();
    text_style_with_outline(&st, &st, 0xFF000000 | GREEN, 0);
    draw("I");
    EXPECT_EQ(px(25, 80), 0u);
    EXPECT_EQ(px(29, 80), opaque_px(BLUE));
}

TEST_F(Draw, VerticalGradientFromAscentToDescent) {
    text_style_with_gradient(&st, &st, 0x0000FF);
    draw("I", 20, 100, 0, 0, 0xFF000000 | 0xFF0000);
    // Ascent 59 and descent 15 at 64: rows run from 41 to 115.
    auto mix = [](std::uint32_t a, std::uint32_t b, std::uint64_t t) {
        std::uint32_t out = 0;
        for (int sh = 0; sh < 24; sh += 8) {
            const std::uint32_t x = (a >> sh) & 0xFF, y = (b >> sh) & 0xFF;
            const std::uint32_t v =
                y < x ? x - ((x - y) * t + 500) / 1000 : x + ((y - x) * t + 500) / 1000;
            out |= v << sh;
        }
        return out;
    };
    for (std::uint64_t row : {54u, 70u, 80u, 99u}) {
        const std::uint64_t t = static_cast<std::uint64_t>((row - 41.0) / 74.0 * 1000.0);
        EXPECT_EQ(px(29, row), opaque_px(mix(0xFF0000, 0x0000FF, t))) << row;
    }
    // No contrast class, no ascent or descent: every row takes the top colour.
    FontFace flat = *dejavu();
    flat.file.ascender = 0;
    flat.file.descender = 0;
    canvas_painter_set_font(s.P(), &flat);
    s.clear();
    draw("I", 20, 100, 0, 0, 0xFF000000 | 0xFF0000);
    EXPECT_EQ(px(29, 60), opaque_px(0xFF0000));
    EXPECT_EQ(px(29, 99), opaque_px(0xFF0000));
}

TEST_F(Draw, FauxBoldAndItalic) {
    // Bold: three passes 2.24 apart widen the bar to 37.07.
    text_style_with_weight(&st, &st, 700);
    draw("I");
    EXPECT_EQ(px(35, 80), opaque_px(BLUE));
    EXPECT_EQ(px(38, 80), 0u);
    s.clear();
    text_style_init(&st, S);
    draw("I");
    EXPECT_EQ(px(35, 80), 0u);
    // Italic: x + 0.21 y; row 60 lies 39..40 above the baseline, the bar 34.47 .. 41.0.
    s.clear();
    text_style_with_italic(&st, &st, 1);
    draw("I");
    for (std::uint64_t x = 35; x <= 39; ++x) EXPECT_EQ(px(x, 60), opaque_px(BLUE)) << x;
    EXPECT_EQ(px(29, 60), 0u);
    EXPECT_EQ(px(29, 99), opaque_px(BLUE));  // at the baseline the shear is under a pixel
}

TEST_F(Draw, LetterAndWordSpacingMoveTheGlyphs) {
    // The second 'I' at 20 + 18.875 (+ spacing) + 6.28.
    draw("II");
    EXPECT_EQ(px(46, 80), opaque_px(BLUE));
    EXPECT_EQ(px(53, 80), 0u);
    s.clear();
    text_style_with_letter_spacing(&st, &st, 5);
    EXPECT_EQ(draw("II"), 20 + 2 * I_ADV + 5);
    EXPECT_EQ(px(46, 80), 0u);
    EXPECT_EQ(px(53, 80), opaque_px(BLUE));
    s.clear();
    text_style_init(&st, S);
    text_style_with_word_spacing(&st, &st, 10);
    const double sp = U::space / 32;
    EXPECT_EQ(draw("I I"), 20 + 2 * I_ADV + sp + 10);
    // Third glyph bar from 20 + 18.875 + 20.34 + 10 + 6.28 = 75.5 to 81.8.
    EXPECT_EQ(px(77, 80), opaque_px(BLUE));
    EXPECT_EQ(px(67, 80), 0u);
}

TEST_F(Draw, AlignmentRoundsTheStart) {
    struct Case {
        std::uint32_t align;
        double width, start;
    };
    const Case cases[] = {
        {0, 100, 20},  {1, 100, 61},  // 20 + (100 - 18.875) / 2 = 60.5625, + 0.5 truncated
        {2, 100, 101},                // 101.125 + 0.5 truncated
        {1, 0, 11},                   // centred on x: 10.5625
        {2, 0, 1},                    // ends at x: 1.125
        {7, 100, 20},                 // other codes: left
    };
    for (const Case& c : cases) {
        s.clear();
        EXPECT_EQ(draw("I", 20, 100, c.align, c.width), c.start + I_ADV)
            << c.align << " " << c.width;
        const std::uint64_t bar = static_cast<std::uint64_t>(c.start) + 7;
        EXPECT_EQ(px(bar, 80), opaque_px(BLUE)) << c.align << " " << c.width;
        EXPECT_EQ(px(bar - 2, 80), 0u) << c.align << " " << c.width;
    }
}

TEST_F(Draw, CutToTheWidth) {
    // Rights at 18.875, 37.75, 56.6: a width of 40 keeps two characters.
    EXPECT_EQ(draw("IIII", 20, 100, 0, 40), 20 + 2 * I_ADV);
    EXPECT_EQ(px(46, 80), opaque_px(BLUE));
    EXPECT_EQ(px(65, 80), 0u);
    // A width holding no whole first character draws nothing.
    s.clear();
    EXPECT_EQ(text_draw_simple_aligned(s.P(), &st, 0xFF000000 | BLUE, u8("I"), 1, 0, 20, 100, 10),
              20.0);
    EXPECT_TRUE(s.blank());
    EXPECT_EQ(draw(""), 20.0);
}

TEST_F(Draw, EllipsisCut) {
    // 113.25 wide in 80: e = 61.03, one 'I' fits in 18.97; "..." at 38.875 rounds to 39.
    EXPECT_EQ(text_draw_ellipsis(s.P(), &st, 0xFF000000 | BLUE, u8("IIIIII"), 6, 0, 20, 100, 80),
              39 + 3 * DOT);
    EXPECT_EQ(px(29, 80), opaque_px(BLUE));
    EXPECT_EQ(px(47, 97), opaque_px(BLUE));  // first dot, 45.84 .. 52.44 over 7.94 rows
    EXPECT_EQ(px(47, 80), 0u);               // no second 'I'
    // Narrower than the ellipsis: nothing at all.
    s.clear();
    EXPECT_EQ(text_draw_ellipsis(s.P(), &st, 0xFF000000 | BLUE, u8("IIIIII"), 6, 0, 20, 100, 50),
              20.0);
    EXPECT_TRUE(s.blank());
    // A width that holds the text draws it like text_draw, aligned.
    s.clear();
    const double e1 =
        text_draw_ellipsis(s.P(), &st, 0xFF000000 | BLUE, u8("II"), 2, 2, 20, 100, 150);
    Surface ref(200, 120);
    const double e2 = text_draw(ref.P(), &st, 0xFF000000 | BLUE, u8("II"), 2, 2, 20, 100, 150);
    EXPECT_EQ(e1, e2);
    EXPECT_TRUE(s.same_pixels(ref));
    // Centred cut: start = x + (width - (m + e)) / 2; two 'I' fit in 38.97.
    s.clear();
    const double m = 2 * I_ADV, e = 3 * DOT;
    const double start = 20 + (100 - (m + e)) / 2;
    const double text_end = static_cast<double>(static_cast<long>(start + 0.5)) + m;
    const double want = static_cast<double>(static_cast<long>(text_end + 0.5)) + e;
    EXPECT_EQ(text_draw_ellipsis(s.P(), &st, 0xFF000000 | BLUE, u8("IIIIII"), 6, 1, 20, 100, 100),
              want);
}

TEST_F(Draw, WrappedParagraph) {
    Surface small(200, 120);
    TextStyle t;
    text_style_init(&t, 16);
    const std::string text = "one two three four five six seven";
    const std::uint64_t all =
        text_count_lines(small.P(), &t, u8(text.c_str()), text.size(), 60.0, 100u);
    ASSERT_GT(all, 3u);
    EXPECT_EQ(text_draw_wrapped(small.P(), &t, 0xFF000000, u8(text.c_str()), text.size(), 0, 4, 16,
                                60, 18, 100),
              all);
    // Line by line, as the paragraph does it.
    Surface ref(200, 120);
    std::uint64_t pos = 0;
    double base = 16;
    for (std::uint64_t i = 0; i < all; ++i) {
        std::uint64_t used = 0;
        const std::uint64_t n =
            text_wrap_line(ref.P(), &t, u8(text.c_str()) + pos, text.size() - pos, &used, 60);
        text_draw(ref.P(), &t, 0xFF000000, u8(text.c_str()) + pos, n, 0, 4, base, 60);
        pos += used;
        base += 18;
    }
    EXPECT_TRUE(small.same_pixels(ref));
    // At most one line: the whole text, cut with "...".
    Surface one(200, 120), cut(200, 120);
    EXPECT_EQ(text_draw_wrapped(one.P(), &t, 0xFF000000, u8(text.c_str()), text.size(), 0, 4, 16,
                                60, 18, 1),
              1u);
    text_draw_ellipsis(cut.P(), &t, 0xFF000000, u8(text.c_str()), text.size(), 0, 4, 16, 60);
    EXPECT_TRUE(one.same_pixels(cut));
    EXPECT_FALSE(one.blank());
    EXPECT_EQ(text_draw_wrapped(one.P(), &t, 0xFF000000, u8("   "), 3, 0, 4, 16, 60, 18, 5), 0u);
    EXPECT_EQ(text_draw_wrapped(one.P(), &t, 0xFF000000, u8("ab"), 2, 0, 4, 16, 0, 18, 5), 0u);
    EXPECT_EQ(text_draw_wrapped(one.P(), &t, 0xFF000000, u8("ab"), 2, 0, 4, 16, 60, 18, 0), 0u);
}

TEST_F(Draw, Caret) {
    text_draw_caret(s.P(), 0xFF000000 | RED, 10.4, 5, 20, 0);
    EXPECT_EQ(px(10, 5), opaque_px(RED));
    EXPECT_EQ(px(10, 24), opaque_px(RED));
    EXPECT_EQ(px(9, 10), 0u);
    EXPECT_EQ(px(11, 10), 0u);
    EXPECT_EQ(px(10, 25), 0u);
    text_draw_caret(s.P(), 0xFF000000 | RED, 30.6, 5, 10, 3);  // 31 .. 34
    EXPECT_EQ(px(31, 8), opaque_px(RED));
    EXPECT_EQ(px(33, 8), opaque_px(RED));
    EXPECT_EQ(px(34, 8), 0u);
    EXPECT_EQ(px(30, 8), 0u);
}

TEST_F(Draw, ClipRejectionAndNoFace) {
    canvas_push_clip(&s.c, 150, 0, 200, 120);
    EXPECT_EQ(text_draw_styled(s.P(), &st, 0xFF000000, u8("I"), 1, false, 20, 100, I_ADV),
              20 + I_ADV);
    EXPECT_EQ(draw("I"), 20 + I_ADV);
    EXPECT_TRUE(s.blank());
    canvas_pop_clip(&s.c);
    canvas_painter_set_font(s.P(), nullptr);
    EXPECT_EQ(draw("I"), 20.0);
    EXPECT_EQ(text_draw_wrapped(s.P(), &st, 0xFF000000, u8("I"), 1, 0, 20, 100, 50, 10, 3), 0u);
    EXPECT_EQ(text_draw_ellipsis(s.P(), &st, 0xFF000000, u8("I"), 1, 0, 20, 100, 50), 20.0);
    EXPECT_TRUE(s.blank());
    Painter closed;
    canvas_painter_init(&closed);
    EXPECT_EQ(text_draw(&closed, &st, 0xFF000000, u8("I"), 1, 0, 20, 100, 0), 20.0);
}

TEST(DrawBox, PadAndBoxFromTheStyle) {
    TextStyle st;
    text_style_init(&st, 20);
    text_style_with_weight(&st, &st, 700);
    text_style_with_italic(&st, &st, 1);
    EXPECT_NEAR(text_draw_pad(&st), 6.3, 1e-12);
    const TextBox b = text_draw_box(&st, 100, 40, 50);
    EXPECT_NEAR(b.x, 93.7, 1e-12);
    EXPECT_NEAR(b.y, 5.7, 1e-12);
    EXPECT_NEAR(b.w, 62.6, 1e-12);
    EXPECT_NEAR(b.h, 52.6, 1e-12);
    TextStyle o;
    text_style_init(&o, 20);
    text_style_with_outline(&o, &o, 0, 2);
    EXPECT_EQ(text_draw_pad(&o), 3.0);
    text_style_with_outline(&o, &o, 0, 0);
    EXPECT_EQ(text_draw_pad(&o), 1.0);
    TextStyle sh;
    text_style_init(&sh, 20);
    text_style_with_shadow(&sh, &sh, 0, -3, 2);
    const TextBox c = text_draw_box(&sh, 100, 40, 50);
    EXPECT_EQ(c.x, 97.0);
    EXPECT_EQ(c.w, 56.0);
    EXPECT_EQ(c.y, 40 - 28.0 - 2);
    EXPECT_EQ(c.h, 44.0);
}

TEST(DrawOutline, EightDirections) {
    const double d = 0.7071;
    const double dx[8] = {1, -1, 0, 0, d, -d, d, -d}, dy[8] = {0, 0, 1, -1, d, d, -d, -d};
    for (std::uint64_t i = 0; i < 8; ++i) {
        EXPECT_EQ(text_outline_dx(i), dx[i]) << i;
        EXPECT_EQ(text_outline_dy(i), dy[i]) << i;
    }
    EXPECT_EQ(text_outline_dx(8), 0.0);
    EXPECT_EQ(text_outline_dy(~0ull), 0.0);
}

}  // namespace
