// Text styles: the record's defaults, the builders, and the per-character metrics of
// the simple path against DejaVu Sans.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "lib/glim/text/text_cached.h"
#include "lib/glim/text/text_style.h"
#include "tests/text/text_fixture.h"

namespace {

using namespace texttest;

// Field by field: a copied record's padding bytes are not part of its value (an
// optimised copy need not carry them).
bool same(const TextStyle& a, const TextStyle& b) {
    // Doubles are compared exactly, since the builders are expected to store values untouched. A
    // field added to TextStyle needs a term here too, or the tests below would pass whatever
    // happens to it.
    return a.size == b.size && a.letter_spacing == b.letter_spacing &&
           a.word_spacing == b.word_spacing && a.line_height == b.line_height &&
           a.kerning == b.kerning && a.weight == b.weight && a.italic == b.italic &&
           a.outline_width == b.outline_width && a.outline_colour == b.outline_colour &&
           a.outline_on == b.outline_on && a.shadow_dx == b.shadow_dx &&
           a.shadow_dy == b.shadow_dy && a.shadow_colour == b.shadow_colour &&
           a.shadow_on == b.shadow_on && a.gradient_colour == b.gradient_colour &&
           a.gradient_on == b.gradient_on && a.direction == b.direction;
}

TEST(TextStyle, InitGivesSizeKerningWeightAndZeros) {
    TextStyle s;
    // The record starts as garbage, so a field that text_style_init forgets to write keeps 0xAB
    // bytes and fails the comparison with the zeroed record below.
    std::memset(&s, 0xAB, sizeof s);
    EXPECT_EQ(text_style_init(&s, 16), &s);
    EXPECT_EQ(s.size, 16.0);
    EXPECT_EQ(s.kerning, 1u);
    EXPECT_EQ(s.weight, 400u);
    TextStyle zeros;
    std::memset(&zeros, 0, sizeof zeros);
    zeros.size = 16.0;
    zeros.kerning = 1;
    zeros.weight = 400;
    EXPECT_TRUE(same(s, zeros));
}

// Each case pairs a builder call with a direct write of the fields it should change. The loop then
// runs every builder twice: into a separate record and onto its own source.
TEST(TextStyle, BuildersChangeOnlyTheirFields) {
    TextStyle base;
    text_style_init(&base, 12);
    struct Case {
        const char* what;
        void (*apply)(TextStyle* d, const TextStyle* s);
        void (*expect)(TextStyle* e);
    };
    // Some values are chosen to expose narrowing: 70000 does not fit in 16 bits, and the low byte
    // of 256 is zero. A builder that shortened the weight, or reduced italic to 0 or 1, would not
    // match.
    const Case cases[] = {
        {"letter",
         [](TextStyle* d, const TextStyle* s) { text_style_with_letter_spacing(d, s, 1.5); },
         [](TextStyle* e) { e->letter_spacing = 1.5; }},
        {"word", [](TextStyle* d, const TextStyle* s) { text_style_with_word_spacing(d, s, 4); },
         [](TextStyle* e) { e->word_spacing = 4; }},
        {"kerning", [](TextStyle* d, const TextStyle* s) { text_style_with_kerning(d, s, false); },
         [](TextStyle* e) { e->kerning = 0; }},
        {"weight", [](TextStyle* d, const TextStyle* s) { text_style_with_weight(d, s, 70000); },
         [](TextStyle* e) { e->weight = 70000; }},
        {"italic", [](TextStyle* d, const TextStyle* s) { text_style_with_italic(d, s, 256); },
         [](TextStyle* e) { e->italic = 256; }},
        {"line", [](TextStyle* d, const TextStyle* s) { text_style_with_line_height(d, s, 20); },
         [](TextStyle* e) { e->line_height = 20; }},
        {"outline",
         [](TextStyle* d, const TextStyle* s) { text_style_with_outline(d, s, 0xFF000000, 1.5); },
         [](TextStyle* e) {
             e->outline_colour = 0xFF000000;
             e->outline_width = 1.5;
             // The builder raises the flag itself; the caller passes only colour and width.
             e->outline_on = 1;
         }},
        {"shadow",
         [](TextStyle* d, const TextStyle* s) { text_style_with_shadow(d, s, 0x80FF0000, -3, 2); },
         [](TextStyle* e) {
             e->shadow_colour = 0x80FF0000;
             // The two offsets differ in sign and size, so a builder that swapped them would be
             // caught.
             e->shadow_dx = -3;
             e->shadow_dy = 2;
             e->shadow_on = 1;
         }},
        {"direction", [](TextStyle* d, const TextStyle* s) { text_style_with_direction(d, s, 2); },
         [](TextStyle* e) { e->direction = 2; }},
        {"gradient",
         [](TextStyle* d, const TextStyle* s) { text_style_with_gradient(d, s, 0x00FF00); },
         [](TextStyle* e) {
             e->gradient_colour = 0x00FF00;
             e->gradient_on = 1;
         }},
    };
    for (const Case& c : cases) {
        // Starting from base means that every field the case does not name must arrive unchanged
        // from the source.
        TextStyle expected = base;
        c.expect(&expected);
        TextStyle out;
        // Garbage in the destination shows up if a builder writes only its own field and forgets
        // to copy the rest.
        std::memset(&out, 0x5A, sizeof out);
        c.apply(&out, &base);
        EXPECT_TRUE(same(out, expected)) << c.what;
        TextStyle in_place = base;
        // With both pointers equal, a builder that cleared the destination before reading the
        // source would lose the base values.
        c.apply(&in_place, &in_place);  // destination is the source
        EXPECT_TRUE(same(in_place, expected)) << c.what << " in place";
    }
}

// Effects are sticky: once an outline, shadow or gradient is on, later builders must carry its
// flag along, even when they pass zero or false for their own field.
TEST(TextStyle, NoBuilderClearsAnEffectFlag) {
    TextStyle s;
    text_style_init(&s, 12);
    text_style_with_outline(&s, &s, 0xFF000000, 1.5);
    text_style_with_weight(&s, &s, 700);
    EXPECT_EQ(s.outline_on, 1u);
    EXPECT_EQ(s.outline_width, 1.5);
    EXPECT_EQ(s.outline_colour, 0xFF000000u);
    text_style_with_shadow(&s, &s, 1, 1, 1);
    text_style_with_gradient(&s, &s, 2);
    text_style_with_kerning(&s, &s, false);
    text_style_with_direction(&s, &s, 1);
    text_style_with_italic(&s, &s, 0);
    EXPECT_EQ(s.outline_on + s.shadow_on + s.gradient_on, 3u);
}

// Each test gets a fresh painter with DejaVu Sans set. Only metrics are asked for, so nothing is
// drawn on the canvas.
struct FaceMetrics : ::testing::Test {
    Surface s{32, 32};
};

TEST_F(FaceMetrics, AdvanceAddsWordSpacingKerningAndLetterSpacing) {
    const double size = 20;
    TextStyle st;
    text_style_init(&st, size);
    text_style_with_word_spacing(&st, &st, 4);
    // A space with no successor keeps its word spacing.
    EXPECT_DOUBLE_EQ(text_advance_px(s.P(), &st, ' ', 0), px(units::space, size) + 4);
    // Successor 'a', letter spacing 1, kerning off.
    TextStyle st2;
    // st2 is built from st and so inherits its word spacing of 4. At size 20 the space is 651 * 20
    // / 2048 = 6.36 px wide, and the expected advance is 6.36 + 4 + 1 = 11.36.
    text_style_with_letter_spacing(&st2, &st, 1);
    text_style_with_kerning(&st2, &st2, false);
    EXPECT_DOUBLE_EQ(text_advance_px(s.P(), &st2, ' ', 'a'), px(units::space, size) + 4 + 1);
    // Kerned pairs; the last character carries neither kerning nor letter spacing.
    TextStyle plain;
    text_style_init(&plain, size);
    // Kerning is part of the left character's advance: (1401 - 131) * 20 / 2048 = 12.40 px for 'A'
    // before 'V', against 13.68 for 'A' at the end.
    EXPECT_DOUBLE_EQ(text_advance_px(s.P(), &plain, 'A', 'V'),
                     px(units::A, size) + px(units::kAV, size));
    EXPECT_DOUBLE_EQ(text_advance_px(s.P(), &plain, 'T', 'o'),
                     px(units::T, size) + px(units::kTo, size));
    EXPECT_DOUBLE_EQ(text_advance_px(s.P(), &plain, 'A', 0), px(units::A, size));
    EXPECT_DOUBLE_EQ(text_kern_px(s.P(), &plain, 'L', 'T'), px(units::kLT, size));
    // The same pair kerns by -2.75 px under the plain style, so this zero comes from the style's
    // switch. The next zero comes from a pair the font does not kern.
    EXPECT_EQ(text_kern_px(s.P(), &st2, 'L', 'T'), 0.0);
    EXPECT_EQ(text_kern_px(s.P(), &plain, 'H', 'e'), 0.0);
}

TEST_F(FaceMetrics, LineHeightFromStyleOrRoundedFont) {
    TextStyle st;
    text_style_init(&st, 20);
    // hhea ascender 1901, descender 483: 18.56 and 4.72 round to 19 and 5.
    EXPECT_EQ(text_line_height(s.P(), &st), 24.0);
    // A positive height replaces the font's own; the negative one below falls back to the font, as
    // the initial zero does.
    text_style_with_line_height(&st, &st, 30);
    EXPECT_EQ(text_line_height(s.P(), &st), 30.0);
    text_style_with_line_height(&st, &st, -2);
    EXPECT_EQ(text_line_height(s.P(), &st), 24.0);

    // A face that is not ready: 0.8 and 0.2 of the size.
    canvas_painter_set_font(s.P(), nullptr);
    TextStyle st15;
    text_style_init(&st15, 15);
    // 0.8 * 15 + 0.2 * 15 = 12 + 3 = 15. The negative style height below falls back to the same
    // sum.
    EXPECT_EQ(text_line_height(s.P(), &st15), 15.0);
    text_style_with_line_height(&st15, &st15, -2);
    EXPECT_EQ(text_line_height(s.P(), &st15), 15.0);
    EXPECT_EQ(text_advance_px(s.P(), &st15, 'A', 'V'), 15.0);  // the size, no kerning
}

// Compares the painter's answer with a direct font query for all 95 * 95 printable ASCII pairs.
// Equality is exact, so both paths must do the same arithmetic.
TEST_F(FaceMetrics, KerningEqualsTheFontsForEveryPair) {
    TextStyle st;
    text_style_init(&st, 17);
    for (int round = 0; round < 2; ++round)  // the second round answers from memory
        for (std::uint32_t l = 0x20; l < 0x7F; ++l)
            for (std::uint32_t r = 0x20; r < 0x7F; ++r)
                ASSERT_EQ(text_kern_px(s.P(), &st, l, r), font_face_kern_px(dejavu(), l, r, 17))
                    << l << " " << r;
    // Another font opened into the same face record is asked afresh.
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. The vector
    // stays in scope until the last query because font_open is handed its bytes.
    std::vector<std::uint8_t> serif((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    ASSERT_FALSE(serif.empty());
    FontFace face;
    font_face_init(&face);
    ASSERT_TRUE(font_open(&face.file, serif.data(), serif.size()));
    face.ready = 1;
    // A copy is used so that overwriting the record below leaves the shared face of the other
    // tests alone.
    FontFace other = *dejavu();
    canvas_painter_set_font(s.P(), &other);
    // This query has to come before the overwrite: it gives the painter a sans answer to remember
    // for this face address.
    const double sans_av = text_kern_px(s.P(), &st, 'A', 'V');
    // The address stays the same while the font behind it changes, so an answer remembered by
    // address alone would now be stale.
    other = face;
    EXPECT_EQ(text_kern_px(s.P(), &st, 'A', 'V'), font_face_kern_px(&face, 'A', 'V', 17));
    // Shows that the two fonts differ for this pair; otherwise the equality above would hold even
    // with a stale answer.
    EXPECT_NE(text_kern_px(s.P(), &st, 'A', 'V'), sans_av);
}

TEST(TextNextCp, SuccessorOrZero) {
    // The byte offsets are 'a' at 0, the two-byte letter at 1 and 2, and 'z' at 3. The last two
    // arguments are the current character's offset and byte length, and their sum is where the
    // successor starts.
    const char* t = "a\xC3\xA9z";  // a, U+00E9, z
    EXPECT_EQ(text_next_cp(u8(t), 4, 0, 1), 0xE9u);
    EXPECT_EQ(text_next_cp(u8(t), 4, 1, 2), static_cast<std::uint32_t>('z'));
    EXPECT_EQ(text_next_cp(u8(t), 4, 3, 1), 0u);
    EXPECT_EQ(text_next_cp(u8(t), 4, 3, 5), 0u);
    // The 64-bit sum would wrap to 1 and wrongly find U+00E9 there.
    EXPECT_EQ(text_next_cp(u8(t), 4, ~std::uint64_t{0}, 2), 0u);  // no wrap-around
}

TEST(TextStyleKey, DirectionThreeActsAsOne) {
    TextStyle one, three;
    text_style_init(&one, 12);
    text_style_with_direction(&one, &one, 1);
    // Built from one, so the two records differ in direction alone and any difference in the bits
    // must come from it.
    text_style_with_direction(&three, &one, 3);
    EXPECT_EQ(text_key_style_bits(&one, 0), text_key_style_bits(&three, 0));
}

}  // namespace
