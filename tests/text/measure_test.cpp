// Measuring, hit testing, ellipsis fitting and wrapping against hand-computed advances
// and kerning of DejaVu Sans. Sizes 16 and 32 make every pixel value a short binary
// fraction (units / 128, units / 64), so sums and differences are exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/glim/text/text_measure.h"
#include "tests/text/text_fixture.h"

namespace {

using namespace texttest;
namespace U = texttest::units;

struct Measure : ::testing::Test {
    Surface s{64, 64};
    TextStyle st;
    void SetUp() override { text_style_init(&st, 16); }
    double w(const char* t) { return text_measure(s.P(), &st, u8(t), len(t)); }
    double w(const std::string& t) { return text_measure(s.P(), &st, u8(t.c_str()), t.size()); }
};

TEST_F(Measure, WidthsAreSumsOfAdvancesAndKerning) {
    struct Case {
        const char* text;
        double size, letter, word;
        bool kern;
        std::vector<double> units;  // advance + kerning of each character, font units
        double extra;               // pixels of spacing
    };
    const std::vector<Case> cases = {
        {"AV", 20, 0, 0, true, {U::A + U::kAV, U::V}, 0},
        {"AV", 20, 0, 0, false, {U::A, U::V}, 0},
        {"AVATo.",
         20,
         0,
         0,
         true,
         {U::A + U::kAV, U::V + U::kVA, U::A + U::kAT, U::T + U::kTo, U::o + U::ko_dot, U::dot},
         0},
        {"Wave fly, Type",
         14,
         0,
         0,
         true,
         {U::W + U::kWa, U::a, U::v, U::e, U::space, U::f, U::l, U::y, U::comma, U::space,
          U::T + U::kTy, U::y, U::p, U::e},
         0},
        {"Hello", 13, 0, 0, true, {U::H, U::e, U::l, U::l, U::o}, 0},
        // Letter spacing after every character that has a successor.
        {"AVA", 16, 1.5, 0, true, {U::A + U::kAV, U::V + U::kVA, U::A}, 3.0},
        // Word spacing on every space, the last one included.
        {"a b ", 16, 0, 3, true, {U::a, U::space, U::b, U::space}, 6.0},
        {"f.", 32, 0, 0, true, {U::f + U::kf_dot, U::dot}, 0},
    };
    for (const Case& c : cases) {
        TextStyle t;
        text_style_init(&t, c.size);
        text_style_with_letter_spacing(&t, &t, c.letter);
        text_style_with_word_spacing(&t, &t, c.word);
        text_style_with_kerning(&t, &t, c.kern);
        double expected = 0;
        for (double v : c.units) expected += v;
        expected = expected * c.size / UPEM + c.extra;
        EXPECT_NEAR(text_measure(s.P(), &t, u8(c.text), len(c.text)), expected, 1e-9) << c.text;
    }
    EXPECT_EQ(w(""), 0.0);
    EXPECT_EQ(text_measure_sized(s.P(), u8("AVATo."), 6, 20), [&] {
        TextStyle t;
        text_style_init(&t, 20);
        return text_measure(s.P(), &t, u8("AVATo."), 6);
    }());
}

TEST_F(Measure, HitTestingAtGlyphEdges) {
    const double a = px(U::A + U::kAV, 16);  // right edge of A in "AV"
    const double total = a + px(U::V, 16);
    const char* t = "AV";
    struct Case {
        double x;
        std::uint64_t index;
    };
    const Case cases[] = {
        {-0.001, 0},
        {0, 0},
        {a - 1.0 / 1024, 0},
        {a, 1},  // on the boundary: the right one
        {total - 1.0 / 1024, 1},
        {total, 2},
        {1e9, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(text_index_at(s.P(), &st, u8(t), 2, c.x), c.index) << c.x;
    // Positions are byte offsets on character starts.
    const char* e = "a\xC3\xA9z";
    const double ea = px(U::a, 16);
    EXPECT_EQ(text_index_at(s.P(), &st, u8(e), 4, ea + 0.5), 1u);
    EXPECT_EQ(text_index_at(s.P(), &st, u8(e), 4, ea + px(1260, 16)), 3u);  // past the é (1260)
    EXPECT_EQ(text_index_at_sized(s.P(), u8(t), 2, 16, a), 1u);
}

TEST_F(Measure, EllipsisCutsAtExactWidths) {
    const double e = 3 * px(U::dot, 16);
    EXPECT_EQ(text_ellipsis_width(s.P(), &st), e);
    TextStyle spaced;
    text_style_with_letter_spacing(&spaced, &st, 2);
    EXPECT_EQ(text_ellipsis_width(s.P(), &spaced), e + 4);  // between the dots only

    const char* t = "Hello world";
    const double hel = px(U::H + U::e + U::l, 16);
    struct Case {
        double width;
        std::uint64_t keep;
        bool cut;
    };
    const Case cases[] = {
        {w(t), 11, false},            // the whole text fits exactly
        {w(t) + 5, 11, false},        //
        {w(t) - 1.0 / 128, 8, true},  // "Hello wo": the 'r' ends at 75.09 > 74.43
        {hel + e, 3, true},           // "Hel" ends exactly at width - e
        {hel + e - 1.0 / 128, 2, true},
        {e, 0, true},              // room for the ellipsis only
        {e - 1.0 / 128, 0, true},  // not even the ellipsis
    };
    for (const Case& c : cases) {
        bool cut = !c.cut;
        EXPECT_EQ(text_fit_ellipsis(s.P(), &st, u8(t), len(t), &cut, c.width), c.keep) << c.width;
        EXPECT_EQ(cut, c.cut) << c.width;
    }
    bool cut = true;
    EXPECT_EQ(text_fit_ellipsis(s.P(), &st, u8(t), 0, &cut, 10), 0u);
    EXPECT_FALSE(cut);
}

struct Line {
    std::uint64_t bytes, consumed;
};
Line wrap(Painter* p, const TextStyle* st, const std::string& t, double width) {
    Line l{0, 0};
    l.bytes = text_wrap_line(p, st, u8(t.c_str()), t.size(), &l.consumed, width);
    return l;
}

TEST_F(Measure, FirstWrappedLine) {
    const double wide = 1e6;
    struct Case {
        const char* what;
        std::string text;
        double width;
        Line line;
    };
    const double abc = px(U::a + U::b + U::c, 16), sp = px(U::space, 16);
    const std::vector<Case> cases = {
        {"A LF LF B", "A\n\nB", wide, {1, 2}},
        {"then LF B", "\nB", wide, {2, 2}},
        {"A CR LF B", "A\r\nB", wide, {1, 3}},
        {"spaces hang", "abc   def", abc + 3 * sp + 1.0 / 128, {3, 6}},
        {"spaces never overflow", "abc   def", abc, {3, 6}},
        {"first character wider than the width", "Wa", 1, {1, 1}},
        {"overflow inside a word", "abcdefgh", abc + px(U::d, 16) / 2, {3, 3}},
        {"last line with its line feed", "abc\n", wide, {4, 4}},
        {"last line keeps trailing spaces", "ab    ", px(U::a + U::b, 16), {6, 6}},
        {"U+2028 stays on its line",
         "ab\xE2\x80\xA8"
         "cd",
         wide,
         {5, 5}},
        {"U+0085 stays on its line",
         "ab\xC2\x85"
         "cd",
         wide,
         {4, 4}},
        {"break after a hyphen", "ab-cd", px(U::a + U::b + 739 + U::c, 16), {3, 3}},
        {"one byte", "a", 0.5, {1, 1}},
        {"empty", "", 10, {0, 0}},
    };
    for (const Case& c : cases) {
        const Line l = wrap(s.P(), &st, c.text, c.width);
        EXPECT_EQ(l.bytes, c.line.bytes) << c.what;
        EXPECT_EQ(l.consumed, c.line.consumed) << c.what;
    }
}

TEST_F(Measure, OpportunitiesOnlyInTheFirst8192Bytes) {
    const double a = px(U::a, 16), sp = px(U::space, 16);
    // A space at 100: the line breaks after it.
    std::string early = std::string(100, 'a') + " " + std::string(8899, 'a');
    Line l = wrap(s.P(), &st, early, 200 * a);
    EXPECT_EQ(l.bytes, 100u);
    EXPECT_EQ(l.consumed, 101u);
    // A space at 8200 lies beyond the analysed bytes: an overflow break instead.
    std::string late = std::string(8200, 'a') + " " + std::string(799, 'b');
    ASSERT_EQ(late.size(), 9000u);
    l = wrap(s.P(), &st, late, 8200 * a + sp + 2 * px(U::b, 16) + 1.0 / 128);
    EXPECT_EQ(l.bytes, 8203u);
    EXPECT_EQ(l.consumed, 8203u);
    // The cut-back to a character start: two-byte letters straddling byte 8192.
    std::string wide2 = "a";
    for (int i = 0; i < 4097; ++i) wide2 += "\xC3\xA9";
    wide2 += " x";
    l = wrap(s.P(), &st, wide2, 1e7);
    EXPECT_EQ(l.bytes, wide2.size());
}

TEST_F(Measure, CountLines) {
    struct Case {
        const char* what;
        std::string text;
        double width;
        std::uint64_t max, lines;
    };
    const std::vector<Case> cases = {
        {"only spaces", "     ", 100, 10, 0},
        {"A LF LF B", "A\n\nB", 1e6, 10, 2},
        {"width 0", "abc", 0, 10, 0},
        {"negative width", "abc", -1, 10, 0},
        {"empty", "", 100, 10, 0},
        {"trailing spaces are no line", "ab cd   ", px(U::a + U::b, 16) + 1, 10, 2},
        {"at most the maximum", "a b c d e", 11, 3, 3},
        {"one per word", "a b c d e", 11, 10, 5},
        // Narrower than a letter: the spaces between begin lines of their own.
        {"narrower than a letter", "a b c", 1, 10, 5},
        {"maximum 0", "a b", 100, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_count_lines(s.P(), &st, u8(c.text.c_str()), c.text.size(), c.width, c.max),
                  c.lines)
            << c.what;
}

// The scene measures a wrapped node as n = text_count_lines(painter, style, text, len,
// width - 2 padx, max lines): the width first, then the line limit.
TEST_F(Measure, CountLinesAsTheSceneCallsIt) {
    const std::string text =
        "The quick brown fox jumps over the lazy dog while the cat watches from the wall "
        "and nobody minds the noise at all.";
    const double node_w = 180, padx = 8;
    const std::uint64_t max_lines = 3;
    // The same walk by hand: line after line with text_wrap_line.
    std::uint64_t pos = 0, all = 0;
    while (pos < text.size() && !text_all_spaces(u8(text.c_str()) + pos, text.size() - pos)) {
        std::uint64_t used = 0;
        text_wrap_line(s.P(), &st, u8(text.c_str()) + pos, text.size() - pos, &used,
                       node_w - 2 * padx);
        pos += used;
        ++all;
    }
    ASSERT_GT(all, max_lines);
    std::uint64_t n =
        text_count_lines(s.P(), &st, u8(text.c_str()), text.size(), node_w - 2 * padx, max_lines);
    if (n < 1) n = 1;
    EXPECT_EQ(n, max_lines);
    EXPECT_EQ(text_count_lines(s.P(), &st, u8(text.c_str()), text.size(), node_w - 2 * padx,
                               std::uint64_t{100}),
              all);
    // With the two swapped (width 3, at most 164 lines) every word would be a line.
    EXPECT_GT(text_count_lines(s.P(), &st, u8(text.c_str()), text.size(), 3.0, 164u), all);
}

// Counting lines agrees with walking them by hand whether the text stays plain, is too
// long for the shaping arena as a whole while its later lines are not, or holds
// right-to-left letters only near its end.
TEST_F(Measure, CountLinesMatchesTheWalkByHand) {
    const auto walk = [&](const std::string& t, double width) {
        std::uint64_t pos = 0, lines = 0;
        while (pos < t.size() && !text_all_spaces(u8(t.c_str()) + pos, t.size() - pos)) {
            std::uint64_t used = 0;
            text_wrap_line(s.P(), &st, u8(t.c_str()) + pos, t.size() - pos, &used, width);
            pos += used == 0 ? 1 : used;
            ++lines;
        }
        return lines;
    };
    std::string words;
    for (int i = 0; i < 700; ++i) words += "word ";
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";
    const std::vector<std::string> texts = {
        words,                                    // plain, within the arena
        words + words + hebrew,                   // 7,000+ bytes: later lines shape alone
        std::string("abc def ") + hebrew + " x",  // shaped as a whole
    };
    for (const std::string& t : texts) {
        for (double width : {60.0, 333.0}) {
            EXPECT_EQ(text_count_lines(s.P(), &st, u8(t.c_str()), t.size(), width, 100000u),
                      walk(t, width))
                << t.size() << " bytes at " << width;
        }
    }
}

TEST_F(Measure, FaceNotReady) {
    canvas_painter_set_font(s.P(), nullptr);
    const char* t = "a b c";
    EXPECT_EQ(w(t), 0.0);
    EXPECT_EQ(text_index_at(s.P(), &st, u8(t), 5, 0), 5u);
    bool cut = true;
    EXPECT_EQ(text_fit_ellipsis(s.P(), &st, u8(t), 5, &cut, 1), 5u);
    EXPECT_FALSE(cut);
    std::uint64_t used = 0;
    EXPECT_EQ(text_wrap_line(s.P(), &st, u8(t), 5, &used, 1), 5u);
    EXPECT_EQ(used, 5u);
    EXPECT_EQ(text_count_lines(s.P(), &st, u8(t), 5, 1.0, 10u), 1u);
    // Ascent and descent fall back to 0.8 and 0.2 of the size.
    EXPECT_EQ(text_ascent_px(s.P(), 15), 12.0);
    EXPECT_EQ(text_descent_px(s.P(), 15), 3.0);
}

TEST_F(Measure, BaselineCentredIsHalfUpTruncated) {
    canvas_painter_set_font(s.P(), nullptr);  // ascent 12, descent 3 at 15
    EXPECT_EQ(text_baseline_centred(s.P(), 10, 20, 15), 25.0);
    // -20 + (9.6 + 9) / 2 = -10.7: +0.5 truncated gives -10, rounding would give -11.
    EXPECT_EQ(text_baseline_centred(s.P(), -20, 9.6, 15), -10.0);
    canvas_painter_set_font(s.P(), dejavu());  // ascent 19, descent 5 at 20
    EXPECT_EQ(text_ascent_px(s.P(), 20), 19.0);
    EXPECT_EQ(text_descent_px(s.P(), 20), 5.0);
    EXPECT_EQ(text_baseline_centred(s.P(), 0, 30, 20), 22.0);
}

TEST(TextTrim, TrailingSpacesAndLineEnds) {
    struct Case {
        const char* text;
        std::uint64_t len, trimmed;
        bool spaces;
    };
    const Case cases[] = {
        {"", 0, 0, true},
        {"   ", 3, 0, true},
        {"ab \r\n\t", 6, 6, false},
        {"ab \x0b\x0c\r\n", 7, 2, false},
        {"ab\xC2\x85", 4, 4, false},
        {"a b", 3, 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_trim_end(u8(c.text), c.len), c.trimmed) << c.text;
        EXPECT_EQ(text_all_spaces(u8(c.text), c.len), c.spaces) << c.text;
    }
}

TEST(LineBreakShared, OneTableForTheProcess) {
    const LineBreakTable* t = linebreak_shared();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(linebreak_shared(), t);
}

}  // namespace
