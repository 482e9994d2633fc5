// The complex-text adapter: which texts take the shaped path, slots and advances,
// kerning by level, letter spacing, visual order of mixed lines, measuring against
// drawing, the ellipsis of right-to-left paragraphs, wrapping, marks, the face's plan,
// and password bullets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/glim/text/arabic.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_measure.h"
#include "lib/glim/text/text_shape.h"
#include "lib/glim/text/text_style.h"
#include "tests/complex_text/support.h"

namespace {

using ctest::Surface;
using ctest::u8;

// style() and units() both default to this size, so an expected width and the shaped one agree
// only while the two use the same value.
constexpr double SIZE = 20;
constexpr std::uint32_t BLACK = 0xFF000000u;

TextStyle style(std::uint32_t direction = 0, double size = SIZE) {
    TextStyle st;
    text_style_init(&st, size);
    // The style is passed as both source and destination, so the direction is changed in place;
    // the spacing and kerning setters below are used the same way.
    text_style_with_direction(&st, &st, direction);
    return st;
}

// Turns font units into pixels for a face with 2048 units to the em: 1024 units at size 20 give 10
// px.
double units(std::uint32_t u, double size = SIZE) {
    return u * size / 2048.0;
}

// Copies the slot indices in drawing order, left to right, as the last layout left them in the
// arena. Each layout overwrites them, so read the order before laying out another line.
std::vector<std::uint32_t> order_of(const Painter* p) {
    std::vector<std::uint32_t> v;
    for (std::uint64_t k = 0; k < p->draw_count; ++k) v.push_back(p->arena->order[k]);
    return v;
}

// Hebrew letters alef, bet, gimel, ... repeated.
std::string hebrew(int count) {
    // The letters run from U+05D0 to U+05E3 and then start again, so each takes two UTF-8 bytes:
    // U+05D0 becomes D7 90. Tests rely on this when they turn n letters into 2n bytes.
    std::string s;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t cp = 0x5D0 + static_cast<std::uint32_t>(i % 20);
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(TextShapeAdapter, WhichTextsAreShaped) {
    Surface s(64, 32, ctest::dejavu());
    struct Case {
        const char* what;
        std::string text;
        std::uint32_t direction;
        // Expected slot count, one for each code point; 0 means that the text is left to the
        // simple path.
        std::uint64_t slots;
    };
    // One right-to-left letter, Arabic digit, override or isolate is enough for shaping, even in a
    // left-to-right paragraph. Plain Latin text is shaped only when direction 2 is requested.
    const Case cases[] = {
        {"Latin, automatic", "abc", 0, 0},
        {"Latin, left-to-right", "abc", 1, 0},
        {"Latin, right-to-left", "abc", 2, 3},
        {"Latin, unknown direction", "abc", 7, 0},
        {"Hebrew, automatic", "\u05D0\u05D1", 0, 2},
        {"Latin with one Arabic letter", "abc\u0628", 1, 4},
        {"European digits", "12 34", 0, 0},
        {"Arabic-Indic digit", "\u0661", 0, 1},
        {"right-to-left override", "a\u202Eb", 0, 3},
        {"right-to-left isolate", "a\u2067b\u2069", 0, 4},
        {"left-to-right isolate only", "a\u2066b\u2069", 0, 0},
    };
    for (const Case& c : cases) {
        const TextStyle st = style(c.direction);
        // A stale count is planted so that the check below shows text_shape resetting it, also
        // when it declines the text.
        s.p.shaped_count = 99;
        EXPECT_EQ(text_shape(s.P(), &st, u8(c.text), c.text.size()), c.slots) << c.what;
        EXPECT_EQ(s.p.shaped_count, c.slots) << c.what;
        if (c.slots > 0) {
            // The offset one past the last slot is the byte length. For "abc" and beh that is 4
            // slots but 5 bytes.
            EXPECT_EQ(text_shaped_offset(s.P(), c.slots), c.text.size()) << c.what;
        }
    }
    const TextStyle st = style();
    const std::string arabic = "\u0628\u0628";
    // The length argument decides, not the buffer: zero bytes give zero slots although the string
    // holds Arabic letters.
    EXPECT_EQ(text_shape(s.P(), &st, u8(arabic), 0), 0u);
    // A painter whose face is not ready, or without the Unicode block and arena.
    FontFace none;
    font_face_init(&none);
    canvas_painter_set_font(s.P(), &none);
    EXPECT_EQ(text_shape(s.P(), &st, u8(arabic), arabic.size()), 0u);
    canvas_painter_set_font(s.P(), ctest::dejavu());
    UcdBlock* block = s.p.ucd;
    s.p.ucd = nullptr;
    EXPECT_EQ(text_shape(s.P(), &st, u8(arabic), arabic.size()), 0u);
    s.p.ucd = block;
    // With the font and the block back, the same text is shaped, so the zeros above came from what
    // had been taken away.
    EXPECT_EQ(text_shape(s.P(), &st, u8(arabic), arabic.size()), 2u);
    EXPECT_EQ(s.p.first_para_rtl, 1u);
}

TEST(TextShapeAdapter, SlotsOffsetsAndTheCodePointLimit) {
    Surface s(64, 32, ctest::dejavu());
    const TextStyle st = style();
    // Mixed byte lengths: 'a', alef (2), U+202B RLE (3), U+1F600 (4).
    const std::string text = "a\u0627\u202B\U0001F600";
    ASSERT_EQ(text_shape(s.P(), &st, u8(text), text.size()), 4u);
    // Byte offsets are running sums of the encoded lengths 1, 2, 3 and 4; the fifth entry is the
    // end of the text.
    const std::uint64_t want[] = {0, 1, 3, 6, 10};
    for (std::uint64_t i = 0; i <= 4; ++i) EXPECT_EQ(text_shaped_offset(s.P(), i), want[i]);
    EXPECT_FALSE(text_slot_hidden(s.P(), 1));
    EXPECT_TRUE(text_slot_hidden(s.P(), 2));  // removed by the bidi algorithm
    EXPECT_EQ(s.p.arena->advances[2], 0.0);

    std::string full;
    // 4096 code points are the most that can be shaped. The limit counts code points, not bytes,
    // as this text is 8192 bytes long.
    for (int i = 0; i < 4096; ++i) full += "\u0628";
    EXPECT_EQ(text_shape(s.P(), &st, u8(full), full.size()), 4096u);
    EXPECT_EQ(text_shaped_offset(s.P(), 4096), full.size());
    full += "\u0628";
    // One code point too many makes text_shape refuse the whole text instead of shaping the first
    // 4096.
    EXPECT_EQ(text_shape(s.P(), &st, u8(full), full.size()), 0u);
    EXPECT_EQ(s.p.shaped_count, 0u);
    // The simple path then measures the whole text, one glyph per code point.
    EXPECT_DOUBLE_EQ(text_measure(s.P(), &st, u8(full), full.size()),
                     text_measure_simple(s.P(), &st, u8(full), full.size()));
}

// The kerning of a pair is stored in the advance of its left slot, so checking that one advance
// shows whether it was applied. Level 1 text is drawn reversed, where the pair no longer stands in
// its logical order.
TEST(TextShapeAdapter, KerningOnlyBetweenSlotsOfOneEvenLevel) {
    Surface s(64, 32, ctest::dejavu());
    const FontFile* f = &ctest::dejavu()->file;
    struct Case {
        const char* what;
        std::string text;
        std::uint32_t direction;
        std::uint64_t slot;  // of the left letter of the pair
        std::uint32_t left, right;
        bool kerned;
    };
    // Slots count invisible controls too: after the override A is slot 1, and after alef and a
    // space f is slot 2.
    const Case cases[] = {
        {"level 0 in a left-to-right paragraph", "AV \u05D0", 0, 0, 'A', 'V', true},
        {"level 2 in a right-to-left paragraph", "AV", 2, 0, 'A', 'V', true},
        {"level 1 under an override", "\u202EAV", 0, 1, 'A', 'V', false},
        {"f and a full stop at one level", "f. \u05D0", 0, 0, 'f', '.', true},
        // In a right-to-left paragraph the full stop resolves to level 1, the f to 2.
        {"f and a full stop across a level change", "\u05D0 f.", 0, 2, 'f', '.', false},
    };
    for (const Case& c : cases) {
        const std::uint32_t l = font_glyph_index(f, c.left), r = font_glyph_index(f, c.right);
        const double plain = units(font_advance_units(f, l));
        const std::int32_t kern = font_kern_units(f, l, r);
        // The pair must really kern in this face, otherwise the kerned and the unkerned
        // expectation would be equal and the case would prove nothing.
        ASSERT_LT(kern, 0) << c.what;
        TextStyle st = style(c.direction);
        ASSERT_GT(text_shape(s.P(), &st, u8(c.text), c.text.size()), 0u) << c.what;
        // A kerning of -131 units, for example, narrows the left slot by 131 * 20 / 2048, about
        // 1.28 px.
        EXPECT_DOUBLE_EQ(s.p.arena->advances[c.slot], plain + (c.kerned ? kern * SIZE / 2048 : 0))
            << c.what;
        text_style_with_kerning(&st, &st, false);
        // Advances are computed while shaping, so a changed style shows in the arena only after
        // the text is shaped again.
        text_shape(s.P(), &st, u8(c.text), c.text.size());
        EXPECT_DOUBLE_EQ(s.p.arena->advances[c.slot], plain) << c.what;
    }
}

TEST(TextShapeAdapter, LetterAndWordSpacing) {
    Surface s(64, 32, ctest::dejavu());
    // Five visible letters and a zero-width joiner, which the bidi algorithm removes.
    const std::string text = "\u05D0\u05D1\u200D\u05D2\u05D3\u05D4";
    TextStyle st = style();
    const double w = text_measure(s.P(), &st, u8(text), text.size());
    text_style_with_letter_spacing(&st, &st, 2);
    // Five visible letters have four gaps, so spacing of 2 adds 8; the removed joiner neither gets
    // a gap nor breaks one.
    EXPECT_DOUBLE_EQ(text_measure(s.P(), &st, u8(text), text.size()), w + 8);
    ASSERT_EQ(text_shape(s.P(), &st, u8(text), text.size()), 6u);
    // The arena keeps the advance without letter spacing; text_shaped_advance adds it on request.
    EXPECT_DOUBLE_EQ(text_shaped_advance(s.P(), &st, 0, 6), s.p.arena->advances[0] + 2);
    EXPECT_DOUBLE_EQ(text_shaped_advance(s.P(), &st, 2, 6), 0.0);
    // The last slot before the given end, 6, gets no spacing, so a line has none trailing after
    // its final letter.
    EXPECT_DOUBLE_EQ(text_shaped_advance(s.P(), &st, 5, 6), s.p.arena->advances[5]);
    // Word spacing widens every U+0020.
    const std::string words = "\u05D0 \u05D1 \u05D2";
    TextStyle ws = style();
    const double base = text_measure(s.P(), &ws, u8(words), words.size());
    text_style_with_word_spacing(&ws, &ws, 3);
    // The two spaces add 3 px each.
    EXPECT_DOUBLE_EQ(text_measure(s.P(), &ws, u8(words), words.size()), base + 6);
}

TEST(TextShapeAdapter, MixedLineInVisualOrder) {
    Surface s(400, 40, ctest::dejavu());
    const FontFile* f = &ctest::dejavu()->file;
    // "AB", a space, beh alef beh, a space, "12", a space, "CD".
    const std::string text = "AB \u0628\u0627\u0628 12 CD";
    struct Case {
        std::uint32_t direction;
        // Slot indices from left to right. In the text, 0-1 are "AB", 3-5 the Arabic letters, 7-8
        // the digits and 10-11 "CD"; 2, 6 and 9 are spaces.
        std::vector<std::uint32_t> order;
    };
    // Left to right, only the stretch from the Arabic word through the digits is reversed. Right
    // to left, the whole line is, but "AB", "12" and "CD" each keep their inner order.
    const Case cases[] = {
        {0, {0, 1, 2, 7, 8, 6, 5, 4, 3, 9, 10, 11}},
        {2, {10, 11, 9, 7, 8, 6, 5, 4, 3, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        const TextStyle st = style(c.direction);
        ASSERT_EQ(text_shape(s.P(), &st, u8(text), text.size()), 12u);
        EXPECT_EQ(s.p.first_para_rtl, c.direction == 2 ? 1u : 0u);
        // The letters take their joining forms; the digits stay in reading order.
        EXPECT_EQ(s.p.arena->glyphs[3], font_glyph_index(f, 0xFE91));
        EXPECT_EQ(s.p.arena->glyphs[4], font_glyph_index(f, 0xFE8E));
        // Alef does not join to the letter after it, so the second beh stands alone and keeps the
        // glyph of U+0628.
        EXPECT_EQ(s.p.arena->glyphs[5], font_glyph_index(f, 0x628));
        // The layout fills order and xpos for slots 0 to 11 and returns the width of the line; the
        // checks below read what it left in the arena.
        const double w = text_shaped_layout_line(s.P(), &st, 0, 12);
        EXPECT_EQ(order_of(&s.p), c.order) << c.direction;
        double x = 0;
        for (std::uint32_t i : c.order) {
            // xpos is indexed by slot, not by place on the line, so walking the visual order with
            // a running pen must meet each slot's stored position.
            EXPECT_DOUBLE_EQ(s.p.arena->xpos[i], x) << i;
            x += s.p.arena->advances[i];
        }
        EXPECT_DOUBLE_EQ(w, x);
        EXPECT_DOUBLE_EQ(text_measure(s.P(), &st, u8(text), text.size()), w);
    }
}

TEST(TextShapeAdapter, MeasuringAgreesWithDrawing) {
    const std::string texts[] = {
        "\u0623\u0647\u0644\u0627 \u0628\u0643\u0645 \u0641\u064A \u0642\u0627\u0626\u0645\u0629",
        "Start \u0627\u0644\u0628\u062F\u0627\u064A\u0629 2024 \u05E9\u05DC\u05D5\u05DD",
        hebrew(12),
    };
    FontFace* faces[] = {ctest::dejavu(), ctest::noto()};
    for (FontFace* face : faces) {
        for (const std::string& t : texts) {
            // The lead byte D8 picks out the first text, which is all Arabic; the others start
            // with 'S' or with the Hebrew lead byte D7.
            if (face == ctest::noto() && t[0] != '\xD8') continue;  // no Latin or Hebrew
            Surface left(420, 40, face), right(420, 40, face);
            const TextStyle st = style();
            const double w = text_measure(left.P(), &st, u8(t), t.size());
            // Guards the column checks below, which would say little about a text of almost no
            // width.
            ASSERT_GT(w, 20.0);
            const double end = text_draw(left.P(), &st, BLACK, u8(t), t.size(), 0, 10, 30, 0);
            EXPECT_DOUBLE_EQ(end, 10 + w);
            const auto [lo, hi] = left.ink_columns();
            // Ink may miss the measured ends by a few columns, because antialiasing spills over
            // and glyphs have side bearings.
            EXPECT_GE(lo, 9) << t;
            EXPECT_LE(hi, static_cast<std::int64_t>(10 + w + 1)) << t;
            EXPECT_GT(hi, static_cast<std::int64_t>(10 + w - 4)) << t;
            // Right-aligned in 400 px: the same pixels, moved by the rounded difference.
            text_draw(right.P(), &st, BLACK, u8(t), t.size(), 2, 10, 30, 400);
            // The right-aligned start is rounded to a whole pixel: with w = 100.3 it is 309.7,
            // which becomes 310, so the shift is 300. A whole-pixel shift is what allows an exact
            // comparison of the pixels.
            const std::int64_t shift = static_cast<std::int64_t>(10 + 400 - w + 0.5) - 10;
            const auto [rlo, rhi] = right.ink_columns();
            EXPECT_EQ(rlo, lo + shift);
            EXPECT_EQ(rhi, hi + shift);
            bool same = true;
            for (std::uint64_t y = 0; y < 40 && same; ++y)
                for (std::int64_t x = lo; x <= hi && same; ++x)
                    same = left.alpha(static_cast<std::uint64_t>(x), y) ==
                           right.alpha(static_cast<std::uint64_t>(x + shift), y);
            EXPECT_TRUE(same) << t;
        }
    }
}

TEST(TextShapeAdapter, HitTestingAndCutsFollowLogicalOrder) {
    Surface s(300, 40, ctest::dejavu());
    const std::string t = hebrew(6);
    const TextStyle st = style();
    ASSERT_EQ(text_shape(s.P(), &st, u8(t), t.size()), 6u);
    // The advances are copied because the calls below may shape again and overwrite the arena.
    const double a0 = s.p.arena->advances[0], a1 = s.p.arena->advances[1];
    EXPECT_EQ(text_index_at(s.P(), &st, u8(t), t.size(), -1), 0u);
    // The position is measured from the first letter in logical order, although that letter is
    // drawn rightmost. A letter counts once its whole advance fits: exactly a0 gives one letter, 2
    // bytes, and just under a0 + a1 still gives 2.
    EXPECT_EQ(text_index_at(s.P(), &st, u8(t), t.size(), a0), 2u);
    EXPECT_EQ(text_index_at(s.P(), &st, u8(t), t.size(), a0 + a1 - 0.01), 2u);
    EXPECT_EQ(text_index_at(s.P(), &st, u8(t), t.size(), 1000), t.size());
    // text_draw with a width keeps the slots that fit: the first two letters, shown at
    // the right end of what is drawn.
    const double end = text_draw(s.P(), &st, BLACK, u8(t), t.size(), 0, 10, 30, a0 + a1 + 1);
    EXPECT_DOUBLE_EQ(end, 10 + a0 + a1);
    EXPECT_EQ(s.p.draw_count, 2u);
    // The logically first letter, slot 0, comes last in drawing order and so ends up on the right.
    EXPECT_EQ(order_of(&s.p), (std::vector<std::uint32_t>{1, 0}));
    bool cut = false;
    EXPECT_EQ(text_fit_ellipsis(s.P(), &st, u8(t), t.size(), &cut, 1000), t.size());
    EXPECT_FALSE(cut);
}

TEST(TextShapeAdapter, EllipsisOfRightToLeftParagraphsIsOnTheLeft) {
    const std::string t = hebrew(30);
    const TextStyle st = style(0, 16);
    Surface cut(300, 40, ctest::dejavu()), dots(300, 40, ctest::dejavu());
    const double e = text_ellipsis_width(cut.P(), &st);
    const double end = text_draw_ellipsis(cut.P(), &st, BLACK, u8(t), t.size(), 0, 20, 30, 120);
    // The text fits in 120 - e and starts after the dots.
    ASSERT_GT(text_shape(cut.P(), &st, u8(t), t.size()), 0u);
    // The count of slots left beside the dots, recomputed from the arena; this is why the text is
    // shaped again after drawing.
    const std::uint64_t d = text_shaped_index_at(cut.P(), &st, 0, 30, 120 - e);
    const double w = text_shaped_width(cut.P(), &st, 0, d);
    // The text after the dots starts on a whole pixel: with e = 15.3 the start 35.3 becomes 35.
    // Rounding can move it right by up to half a pixel, hence the extra 1 allowed for the end.
    const double text_x = static_cast<double>(static_cast<std::int64_t>(20 + e + 0.5));
    EXPECT_DOUBLE_EQ(end, text_x + w);
    EXPECT_LE(end, 20 + 120 + 1);
    // The columns of the dots hold exactly the dots.
    text_draw_simple_aligned(dots.P(), &st, BLACK, u8("..."), 3, 0, 20, 30, 0);
    EXPECT_TRUE(cut.same_columns(dots, 0, static_cast<std::uint64_t>(20 + e - 1)));
    // The whole surfaces must differ, which shows that letters were drawn beside the dots.
    EXPECT_FALSE(cut.same_pixels(dots));

    // A left-to-right paragraph keeps the dots at the right end.
    const std::string ltr = "a" + t;
    Surface right(300, 40, ctest::dejavu());
    const double rend =
        text_draw_ellipsis(right.P(), &st, BLACK, u8(ltr), ltr.size(), 0, 20, 30, 120);
    text_shape(right.P(), &st, u8(ltr), ltr.size());
    const std::uint64_t rd = text_shaped_index_at(right.P(), &st, 0, 31, 120 - e);
    const double rw = text_shaped_width(right.P(), &st, 0, rd);
    // Here it is the start of the dots that is rounded, so the end is that whole pixel plus the
    // width of the dots.
    EXPECT_DOUBLE_EQ(rend, static_cast<double>(static_cast<std::int64_t>(20 + rw + 0.5)) + e);
    // Nothing fits: nothing drawn; the text fits: drawn whole.
    Surface none(300, 40, ctest::dejavu());
    // A width one pixel short of the dots alone leaves no room even for them, so x comes back
    // unchanged.
    EXPECT_EQ(text_draw_ellipsis(none.P(), &st, BLACK, u8(t), t.size(), 0, 20, 30, e - 1), 20.0);
    // Must be checked before the next drawing, which reuses this surface; -1 stands for no ink at
    // all.
    EXPECT_EQ(none.ink_columns().first, -1);
    const std::string shortt = hebrew(3);
    const double sw = text_measure(none.P(), &st, u8(shortt), shortt.size());
    EXPECT_DOUBLE_EQ(
        text_draw_ellipsis(none.P(), &st, BLACK, u8(shortt), shortt.size(), 0, 20, 30, 120),
        20 + sw);
}

TEST(TextShapeAdapter, WrappingRightToLeftText) {
    Surface s(300, 200, ctest::dejavu());
    const TextStyle st = style();
    // No space: the line breaks before the slot that overflows.
    const std::string t = hebrew(10);
    ASSERT_EQ(text_shape(s.P(), &st, u8(t), t.size()), 10u);
    // The width of three letters. With 1 px to spare the fourth still overflows, so the line is 3
    // letters or 6 bytes long.
    const double a = s.p.arena->advances[0] + s.p.arena->advances[1] + s.p.arena->advances[2];
    std::uint64_t consumed = 0;
    EXPECT_EQ(text_wrap_line(s.P(), &st, u8(t), t.size(), &consumed, a + 1), 6u);
    EXPECT_EQ(consumed, 6u);
    // A first slot wider than the width is a line by itself, with the hidden slots after it.
    const std::string z = "\u05D0\u200D\u05D1";
    // Alef takes 2 bytes and the hidden joiner 3, so bet starts the next line at byte 5. Taking at
    // least one slot keeps wrapping moving forward at any width.
    EXPECT_EQ(text_wrap_line(s.P(), &st, u8(z), z.size(), &consumed, 1), 5u);
    EXPECT_EQ(consumed, 5u);
    // Breaks after spaces: the space belongs to neither line. Line feeds are no breaks.
    const std::string words = "\u0643\u062A\u0627\u0628 \u062C\u062F\u064A\u062F \u0645\u0641";
    // The words cover bytes 0-7, 9-16 and 18-21 with single spaces between them, so the second is
    // measured from byte 9.
    const double w1 = text_measure(s.P(), &st, u8(words), 8);
    const double w2 = text_measure(s.P(), &st, u8(words) + 9, 8);
    // The wider of the two long words, so that either fits on a line by itself; with 5 px to spare
    // no two words share one, which gives three lines.
    const double first = (w1 > w2 ? w1 : w2);
    EXPECT_EQ(text_wrap_line(s.P(), &st, u8(words), words.size(), &consumed, first + 5), 8u);
    // The line is 8 bytes long but 9 are consumed: the space is skipped and the next line starts
    // at its word.
    EXPECT_EQ(consumed, 9u);
    const std::string lf = "\u05D0\n\u05D1";
    EXPECT_EQ(text_wrap_line(s.P(), &st, u8(lf), lf.size(), &consumed, 1000), lf.size());
    EXPECT_EQ(text_count_lines(s.P(), &st, u8(words), words.size(), first + 5, 10u), 3u);
    EXPECT_EQ(text_count_lines(s.P(), &st, u8(words), words.size(), 1000.0, 10u), 1u);
    // The last argument caps the count, so three lines are reported as 2.
    EXPECT_EQ(text_count_lines(s.P(), &st, u8(words), words.size(), first + 5, 2u), 2u);
    const std::string spaces = "\u05D0   ";
    // Alef overflows a width of 1 and is placed anyway; the spaces after it do not open another
    // line.
    EXPECT_EQ(text_count_lines(s.P(), &st, u8(spaces), spaces.size(), 1.0, 10u), 1u);

    // Each line is ordered on its own: the first holds the first word, right to left.
    ASSERT_EQ(text_shape(s.P(), &st, u8(words), words.size()), 12u);
    std::uint64_t next = 0;
    // The shaped variant counts in slots, not bytes: four letters on the line, and the next one
    // starts at slot 5, after the space.
    EXPECT_EQ(text_shaped_wrap_line(s.P(), &st, 0, 12, &next, first + 5), 4u);
    EXPECT_EQ(next, 5u);
    text_shaped_layout_line(s.P(), &st, 0, 4);
    EXPECT_EQ(order_of(&s.p), (std::vector<std::uint32_t>{3, 2, 1, 0}));
    // The order holds slot numbers of the whole text, not of the line, so a layout from slot 5
    // yields 11 down to 5.
    text_shaped_layout_line(s.P(), &st, next, 12);
    EXPECT_EQ(order_of(&s.p), (std::vector<std::uint32_t>{11, 10, 9, 8, 7, 6, 5}));
    // Drawn right-aligned, every line ends at the right edge.
    const double width = first + 5;
    const std::uint64_t lines =
        text_draw_wrapped(s.P(), &st, BLACK, u8(words), words.size(), 2, 10, 30, width, 30, 10);
    EXPECT_EQ(lines, 3u);
    const std::int64_t edge = static_cast<std::int64_t>(10 + width);
    // Baselines lie at 30, 60 and 90, and each scan covers 20 rows above and 5 from the baseline
    // down. The bands (10-34, 40-64, 70-94) do not overlap, so no line is credited with ink in
    // another's band.
    for (std::uint64_t line = 0; line < 3; ++line) {
        std::int64_t hi = -1;
        for (std::uint64_t x = 0; x < 300; ++x)
            for (std::uint64_t y = 10 + 30 * line; y < 35 + 30 * line; ++y)
                if (s.alpha(x, y) != 0) hi = static_cast<std::int64_t>(x);
        EXPECT_GE(hi, edge - 4) << line;
        EXPECT_LE(hi, edge + 1) << line;
    }
    // The last permitted line takes the rest with an ellipsis, on the left.
    Surface two(300, 200, ctest::dejavu());
    EXPECT_EQ(text_draw_wrapped(two.P(), &st, BLACK, u8(words), words.size(), 0, 10, 30, first + 5,
                                30, 2),
              2u);
}

TEST(TextShapeAdapter, TransparentMarksAndLigatures) {
    Surface s(200, 40, ctest::dejavu());
    const FontFile* f = &ctest::dejavu()->file;
    const TextStyle st = style();
    // Lam, fatha, alef: the lam carries the ligature, the alef draws nothing.
    const std::string t = "\u0644\u064E\u0627";
    ASSERT_EQ(text_shape(s.P(), &st, u8(t), t.size()), 3u);
    // The fatha between lam and alef does not stop the ligature: slot 0 takes the glyph of U+FEFB,
    // the isolated lam-alef.
    EXPECT_EQ(s.p.arena->glyphs[0], font_glyph_index(f, 0xFEFB));
    EXPECT_EQ(s.p.arena->forms[1], ARABIC_FORM_ARABIC);
    // The alef keeps its slot, so byte offsets stay intact, but it is hidden with a zero advance
    // and left out of the drawing order below.
    EXPECT_TRUE(text_slot_hidden(s.P(), 2));
    EXPECT_FALSE(text_slot_hidden(s.P(), 1));
    EXPECT_EQ(s.p.arena->advances[2], 0.0);
    EXPECT_DOUBLE_EQ(s.p.arena->advances[1], units(font_advance_units(f, s.p.arena->glyphs[1])));
    const double w = text_shaped_layout_line(s.P(), &st, 0, 3);
    EXPECT_EQ(order_of(&s.p), (std::vector<std::uint32_t>{1, 0}));
    EXPECT_DOUBLE_EQ(w, s.p.arena->advances[0] + s.p.arena->advances[1]);
    // The zero-width mark stands at the pen of the letter it follows.
    EXPECT_DOUBLE_EQ(s.p.arena->xpos[1], 0.0);
    // The mark is drawn first at the line's start, and the ligature follows after the mark's own
    // advance.
    EXPECT_DOUBLE_EQ(s.p.arena->xpos[0], s.p.arena->advances[1]);
    // Letter spacing goes between the two drawn glyphs only.
    TextStyle spaced = style();
    text_style_with_letter_spacing(&spaced, &spaced, 4);
    // Three slots but two drawn glyphs make one gap, so 4 px are added and not 8.
    EXPECT_DOUBLE_EQ(text_measure(s.P(), &spaced, u8(t), t.size()), w + 4);
}

// Glyph numbers have meaning only within their own face, so the joining plan kept in the painter
// has to change with the font; a stale one would pick wrong glyphs.
TEST(TextShapeAdapter, ThePlanFollowsTheFace) {
    Surface s(64, 32, ctest::dejavu());
    const TextStyle st = style();
    const std::string t = "\u0628\u0628";
    ASSERT_EQ(text_shape(s.P(), &st, u8(t), t.size()), 2u);
    EXPECT_EQ(s.p.plan_face, ctest::dejavu());
    EXPECT_EQ(arabic_plan_count(&s.p.gsub), 8u);
    EXPECT_EQ(s.p.arena->glyphs[0], 5259u);
    canvas_painter_set_font(s.P(), ctest::noto());
    // Once the text is shaped after the font change, both plan_face and the substitutions in gsub
    // belong to the new face.
    ASSERT_EQ(text_shape(s.P(), &st, u8(t), t.size()), 2u);
    EXPECT_EQ(s.p.plan_face, ctest::noto());
    EXPECT_EQ(arabic_plan_count(&s.p.gsub), 6u);
    EXPECT_EQ(s.p.arena->glyphs[0], 102u);
    EXPECT_EQ(s.p.arena->glyphs[1], 101u);
    canvas_painter_set_font(s.P(), ctest::dejavu());
    text_shape(s.P(), &st, u8(t), t.size());
    // Going back to the first face brings back its glyph, so the plan is replaced in both
    // directions.
    EXPECT_EQ(s.p.arena->glyphs[0], 5259u);
}

TEST(TextShapeAdapter, WithoutArenaRightToLeftTextIsDrawnUnshaped) {
    Surface s(200, 40, ctest::dejavu());
    const TextStyle st = style();
    const std::string t = "\u0628\u0628\u0628";
    ShapeArena* arena = s.p.arena;
    UcdBlock* block = s.p.ucd;
    // With neither arena nor Unicode block, measuring must fall back to the simple path and give
    // the same width, and line counting must still work.
    s.p.arena = nullptr;
    s.p.ucd = nullptr;
    EXPECT_DOUBLE_EQ(text_measure(s.P(), &st, u8(t), t.size()),
                     text_measure_simple(s.P(), &st, u8(t), t.size()));
    EXPECT_EQ(text_count_lines(s.P(), &st, u8(t), t.size(), 1000.0, 5u), 1u);
    // The painter gets its own pointers back before the surface goes out of scope.
    s.p.arena = arena;
    s.p.ucd = block;
}

TEST(TextShapeAdapter, PasswordFieldsShowBulletsWhateverTheScript) {
    Surface masked(300, 40, ctest::dejavu()), simple(300, 40, ctest::dejavu());
    const TextStyle st = style();
    const std::string secrets[] = {"\u0643\u0644\u0645\u0629", "\u05E1\u05D5\u05D3",
                                   "pa\u0633s\u05D0", "\u0644\u0627"};
    // Code points in each secret, not bytes: the third has 5 in 7 bytes. Lam and alef, which would
    // join into one ligature, still count as 2.
    const std::uint64_t chars[] = {4, 3, 5, 2};
    for (int i = 0; i < 4; ++i) {
        std::uint8_t out[64];
        const std::uint64_t n =
            text_mask_password(u8(secrets[i]), secrets[i].size(), out, sizeof out);
        // A bullet, U+2022, takes three UTF-8 bytes, so five characters give 15 bytes, well within
        // the buffer of 64.
        ASSERT_EQ(n, 3 * chars[i]);
        std::string dots;
        for (std::uint64_t k = 0; k < chars[i]; ++k) dots += "\u2022";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), n), dots);
        // Bullets read left to right: the simple path, whatever the secret's script.
        EXPECT_EQ(text_shape(masked.P(), &st, out, n), 0u);
        // Both surfaces serve every secret, so they are cleared to keep earlier bullets out of the
        // comparison.
        masked.clear();
        simple.clear();
        text_draw(masked.P(), &st, BLACK, out, n, 0, 10, 30, 0);
        text_draw_simple_aligned(simple.P(), &st, BLACK, out, n, 0, 10, 30, 0);
        EXPECT_TRUE(masked.same_pixels(simple));
        // Two empty surfaces would also compare equal, so some ink is required as well.
        EXPECT_NE(masked.ink_columns().first, -1);
    }
}

}  // namespace
