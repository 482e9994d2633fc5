/*
 * Pins the line-break table, the class groups, the pair rules, the text analysis and the strict
 * UTF-8 decoder to literal expected values. The fixture makes one table for its suite and turns a
 * string into a vector with one action per byte position, plus one for the end. In these vectors 0
 * means no break, 1 an allowed break and 2 a required one. The table is checked both as packed
 * entries and through its lookups, which helps to tell bad data from a bad search. The pair and
 * decoder tests need no table and stand outside the fixture.
 */
#include "lib/glim/unicode/linebreak.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/glim/unicode/utf8.h"
#include "tests/unicode/crc32.h"

namespace {

// Builds test text from code points by range alone, without refusing surrogates. The encoded
// lengths of 1 to 4 bytes matter to the tests, because actions are indexed by byte and not by
// character.
std::string utf8(std::initializer_list<std::uint32_t> cps) {
    std::string s;
    for (std::uint32_t c : cps) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

// The table is static because googletest constructs a new fixture object for each test, while the
// suite setup runs once before the first of them.
class LineBreak : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { table = linebreak_create(); }
    // A fatal failure here keeps the test body from running, so the bodies may dereference the
    // table without checking it.
    void SetUp() override { ASSERT_NE(table, nullptr); }

    // The extra element is the position after the last byte. The 0xEE fill is no valid action, so
    // an entry that was never written fails the comparison.
    std::vector<std::uint8_t> analyse(const std::string& s) {
        std::vector<std::uint8_t> a(s.size() + 1, 0xEE);
        linebreak_analyse(table, reinterpret_cast<const std::uint8_t*>(s.data()), s.size(),
                          a.data());
        return a;
    }
    static LineBreakTable* table;  // one per process, never freed
};
LineBreakTable* LineBreak::table = nullptr;

using Actions = std::vector<std::uint8_t>;

// The checksum covers the entries as they lie in memory, so any changed bit or reordered entry
// alters it. The loop then checks the properties the table must keep, which says more about a bad
// table than a checksum mismatch does.
TEST_F(LineBreak, TableChecksumAndShape) {
    EXPECT_EQ(test_crc32(table->entries, sizeof table->entries), 0x7e1bd683u);
    std::uint32_t h2 = 0, h3 = 0;
    for (std::uint64_t i = 0; i < LINEBREAK_ENTRIES; ++i) {
        // Bits 0 to 20 hold the first code point, bits 21 to 41 the last one, and bits 42 to 49
        // the class byte, with the class in its low six bits and the flags above. The top 14 bits
        // must be clear.
        const std::uint64_t e = table->entries[i];
        const std::uint64_t first = e & 0x1FFFFF, last = (e >> 21) & 0x1FFFFF;
        const std::uint8_t byte = static_cast<std::uint8_t>(e >> 42);
        EXPECT_EQ(e >> 50, 0u);
        EXPECT_LE(first, last);
        EXPECT_LE((byte & 63), LB_B2);
        // A lookup that finds no entry yields 0, which is AL without flags, so an AL range needs
        // an entry only when it is wide.
        EXPECT_FALSE((byte & 63) == LB_AL && !(byte & LB_WIDE)) << std::hex << first;
        if (i > 0) {
            // Together with first <= last, this makes the entries sorted and free of overlap.
            const std::uint64_t p = table->entries[i - 1];
            EXPECT_LT((p >> 21) & 0x1FFFFF, first);
            // Maximal ranges: touching neighbours differ.
            if (((p >> 21) & 0x1FFFFF) + 1 == first) {
                // Two touching ranges with the same class and flags should have been one entry.
                // The shift compares the whole class byte, since the bits above it are zero.
                EXPECT_NE(p >> 42, e >> 42);
            }
        }
        h2 += (byte & 63) == LB_H2;
        h3 += (byte & 63) == LB_H3;
    }
    // Hangul has 11172 syllables in blocks of 28: one H2 without a final consonant, then 27 H3.
    // That gives 11172 / 28 = 399 single H2 entries and as many H3 runs, such as AC00 followed by
    // AC01 to AC1B.
    EXPECT_EQ(h2, 399u);
    EXPECT_EQ(h3, 399u);
    const std::uint64_t end = table->entries[LINEBREAK_ENTRIES - 1];
    EXPECT_EQ(end & 0x1FFFFF, 0xE0100u);
    EXPECT_EQ((end >> 21) & 0x1FFFFF, 0xE01EFu);
}

TEST_F(LineBreak, TellingRows) {
    // Expected class and flags for a range; both of its ends are looked up.
    struct Row {
        std::uint32_t first, last;
        std::uint8_t cls;
        bool wide, pict;
    };
    const Row rows[] = {
        {0x0000, 0x0008, LB_CM, 0, 0},   {0x0009, 0x0009, LB_BA, 0, 0},
        {0x000A, 0x000A, LB_LF, 0, 0},   {0x000B, 0x000C, LB_BK, 0, 0},
        {0x000D, 0x000D, LB_CR, 0, 0},   {0x0020, 0x0020, LB_SP, 0, 0},
        {0x0023, 0x0023, LB_AL, 0, 0},   {0x00A0, 0x00A0, LB_GL, 0, 0},
        {0x00A1, 0x00A1, LB_OP, 0, 0},   {0x0E01, 0x0E01, LB_AL, 0, 0},
        {0x0E31, 0x0E31, LB_CM, 0, 0},   {0x200B, 0x200B, LB_ZW, 0, 0},
        {0x200D, 0x200D, LB_ZWJ, 0, 0},  {0x2014, 0x2014, LB_B2, 0, 0},
        {0x2FF0, 0x2FFB, LB_ID, 1, 0},   {0x2FFC, 0x2FFF, LB_AL, 0, 0},
        {0x3000, 0x3000, LB_BA, 1, 0},   {0x3041, 0x3041, LB_NS, 1, 0},
        {0xAC00, 0xAC00, LB_H2, 1, 0},   {0xAC01, 0xAC1B, LB_H3, 1, 0},
        {0xFF08, 0xFF08, LB_OP, 1, 0},   {0x11F00, 0x11F01, LB_CM, 0, 0},
        {0x1F1E6, 0x1F1FF, LB_RI, 0, 0}, {0x1F3FB, 0x1F3FF, LB_EM, 1, 0},
        {0x1F6D8, 0x1F6D8, LB_ID, 0, 0}, {0x1FA89, 0x1FA8A, LB_ID, 0, 0},
        {0x1FA8B, 0x1FA8D, LB_ID, 0, 1}, {0x1FC00, 0x1FFFD, LB_ID, 0, 1},
        {0x20000, 0x2FFFD, LB_ID, 1, 0}, {0xE0100, 0xE01EF, LB_CM, 0, 0},
    };
    for (const Row& r : rows) {
        const std::uint8_t want = r.cls | (r.wide ? LB_WIDE : 0) | (r.pict ? LB_PICT : 0);
        // Testing both ends catches a boundary that is off by one, for instance between 0x2FFB, a
        // wide ID, and 0x2FFC, a narrow AL.
        for (std::uint32_t cp : {r.first, r.last}) {
            EXPECT_EQ(linebreak_lookup(table, cp), want) << std::hex << cp;
            EXPECT_EQ(linebreak_class(table, cp), r.cls) << std::hex << cp;
        }
    }
    // Code points without an entry, values beyond Unicode and a null table give the same answer,
    // 0, so callers need no separate error case.
    EXPECT_EQ(linebreak_lookup(table, 0xD800), 0);  // surrogates: SG, which is AL
    EXPECT_EQ(linebreak_lookup(table, 0x110000), 0);
    EXPECT_EQ(linebreak_lookup(table, 0xFFFFFFFF), 0);
    EXPECT_EQ(linebreak_lookup(nullptr, 0x20), 0);
}

TEST(LineBreakClasses, Groups) {
    // LB_B2 is the highest class number, the same bound the table test uses, so the groups are
    // checked for members and for non-members alike.
    for (std::uint8_t c = 0; c <= LB_B2; ++c) {
        EXPECT_EQ(linebreak_is_hard(c), c == LB_BK || c == LB_CR || c == LB_LF || c == LB_NL);
        EXPECT_EQ(linebreak_is_alpha(c), c == LB_AL || c == LB_HL);
        EXPECT_EQ(linebreak_is_hangul(c),
                  c == LB_JL || c == LB_JV || c == LB_JT || c == LB_H2 || c == LB_H3);
    }
}

TEST_F(LineBreak, OpportunitiesOfSmallTexts) {
    // The action at index i concerns the position before byte i. In "a b" the 1 at index 2 allows
    // a break after the space, the 0 at index 1 forbids one before it, and the final 2 is the end
    // of the text.
    struct Case {
        std::string text;
        Actions actions;
    };
    const Case cases[] = {
        {"ab", {0, 0, 2}},
        {"a b", {0, 0, 1, 2}},
        {"\r\nx", {0, 0, 2, 2}},
        {"\n\xCC\x81", {0, 2, 0, 2}},  // the mark starts the new line as AL
        {"a\xCC\x81"
         "b",
         {0, 0, 0, 0, 2}},  // absorbed, then AL x AL
        {"\xE2\x80\x8B  a", {0, 0, 0, 0, 0, 1, 2}},
        {"(  a", {0, 0, 0, 0, 2}},
        {"$(1", {0, 0, 0, 2}},
        {"1.5%", {0, 0, 0, 0, 2}},
        {"12)%", {0, 0, 0, 0, 2}},
        {"a(", {0, 0, 2}},
        {"a\xEF\xBC\x88", {0, 1, 0, 0, 2}},  // fullwidth parenthesis
        {"", {0}},                           // an empty text has only position 0
    };
    for (const Case& c : cases) EXPECT_EQ(analyse(c.text), c.actions) << c.text;
}

TEST_F(LineBreak, RegionalIndicatorsPairUp) {
    const std::string flags = utf8({0x1F1E6, 0x1F1E8, 0x1F1E6, 0x1F1E8});
    const Actions a = analyse(flags);
    // Each indicator takes four bytes, so 4, 8 and 12 are the positions between characters. The
    // run length before them is 1, 2 and 3; an odd length joins the pair and an even one separates
    // two flags.
    EXPECT_EQ(a[4], 0);
    EXPECT_EQ(a[8], 1);
    EXPECT_EQ(a[12], 0);
    EXPECT_EQ(a[16], 2);
}

// The pictographic flag follows 17.0: code points assigned since 15.0 lost it.
TEST_F(LineBreak, EmojiModifiersAfterPictographs) {
    // The expected action between the base and the emoji modifier that follows it: 0 where they
    // stay together.
    struct Case {
        std::uint32_t base;
        std::uint8_t before_modifier;
    };
    const Case cases[] = {
        {0x1FA8B, 0},                // unassigned Extended_Pictographic
        {0x1FC00, 0}, {0x1FA89, 1},  // assigned in 17.0
        {0x1F6D8, 1},                // assigned in 17.0, unassigned in 15.0
        {0x1F777, 1},                // assigned in 15.0 data as reserved, in 17.0 a symbol
        {0x1F466, 0},                // EB
        {0x0041, 1},
    };
    for (const Case& c : cases) {
        const Actions a = analyse(utf8({c.base, 0x1F3FB}));
        // The modifier is four bytes long and the vector has one extra entry, so size() - 5 is its
        // first byte whatever the length of the base. For "A" the vector has 6 entries and the
        // index is 1.
        EXPECT_EQ(a[a.size() - 5], c.before_modifier) << std::hex << c.base;
    }
}

TEST_F(LineBreak, MalformedBytesBreakAsReplacementCharacters) {
    // Each malformed byte is one U+FFFD (AL): next to ideographs it allows breaks on both
    // sides, exactly as an encoded U+FFFD does.
    const std::string bad = utf8({0x4E00}) + "\xFF" + utf8({0x4E00});
    // The bytes are 3 + 1 + 3. Index 3 is the position before the bad byte and index 4 the one
    // after it; both allow a break.
    EXPECT_EQ(analyse(bad), (Actions{0, 0, 0, 1, 1, 0, 0, 2}));
    const std::string good = utf8({0x4E00, 0xFFFD, 0x4E00});
    const Actions g = analyse(good);
    // The encoded U+FFFD is three bytes long, so the same two positions are now at 3 and 6.
    EXPECT_EQ(g[3], 1);
    EXPECT_EQ(g[6], 1);
    // A truncated sequence at the end, an overlong one, a surrogate, a stray continuation.
    EXPECT_EQ(analyse(utf8({0x4E00}) + "\xE2\x82"), (Actions{0, 0, 0, 1, 0, 2}));
    // Both bytes become replacement characters of their own. A break is allowed between the
    // ideograph and the first, but none between the two, because AL followed by AL is kept
    // together.
    EXPECT_EQ(analyse(utf8({0x4E00}) + "\xC0\x80"), (Actions{0, 0, 0, 1, 0, 2}));
    EXPECT_EQ(analyse(utf8({0x4E00}) + "\xED\xA0\x80"), (Actions{0, 0, 0, 1, 0, 0, 2}));
    EXPECT_EQ(analyse("\x80" + utf8({0x4E00})), (Actions{0, 1, 0, 0, 2}));
}

TEST_F(LineBreak, NullTableTreatsEverythingAsLetters) {
    const std::string s = "a b\n";
    std::vector<std::uint8_t> a(s.size() + 1);
    // Without a table even the space and the line feed are AL, so no inner position breaks. The
    // required break at the end does not depend on any class and remains.
    linebreak_analyse(nullptr, reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), a.data());
    EXPECT_EQ(a, (Actions{0, 0, 0, 0, 2}));
}

TEST_F(LineBreak, PeekSkipsMarksAndJoiners) {
    const std::string s =
        "\xCC\x81\xE2\x80\x8D"
        "1";
    const auto* d = reinterpret_cast<const std::uint8_t*>(s.data());
    // The accent takes bytes 0 and 1, the joiner bytes 2 to 4, and the digit is at 5. Passing a
    // length of 5 therefore hides the digit, and the peek runs off the end.
    EXPECT_EQ(linebreak_peek_class(table, d, s.size(), 0), LB_NU);
    EXPECT_EQ(linebreak_peek_class(table, d, 5, 0), LB_NONE);
    EXPECT_EQ(linebreak_peek_class(table, d, s.size(), s.size()), LB_NONE);
}

TEST(LineBreakPair, RulesInOrder) {
    // One call of linebreak_pair: the fields before want are its arguments in order, and want is 1
    // for a break and 0 for none.
    struct Case {
        std::uint8_t b, a, spaces, before_prev;
        std::uint32_t ri, num;
        std::uint8_t next;
        bool pw, cw, pp;
        std::uint8_t want;
    };
    // Several neighbouring rows differ in a single input, so they show that this input decides. PR
    // before OP is kept when next is NU but not when it is AL, and RI before RI is kept at a count
    // of 1 but not at 2.
    const Case cases[] = {
        {LB_ZW, LB_GL, LB_NONE, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 1},  // LB8 before LB12a
        {LB_SP, LB_AL, LB_ZW, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 1},
        {LB_AL, LB_WJ, LB_NONE, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 0},
        {LB_GL, LB_ID, LB_NONE, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 0},
        {LB_SP, LB_GL, LB_AL, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 1},  // LB12a exempts SP
        {LB_SP, LB_CL, LB_AL, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 0},  // LB13
        {LB_SP, LB_ID, LB_OP, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 0},  // LB14 through spaces
        {LB_SP, LB_NS, LB_CP, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 0},  // LB16
        {LB_SP, LB_B2, LB_B2, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 0},  // LB17
        {LB_SP, LB_AL, LB_AL, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 1},  // LB18
        {LB_ID, LB_QU, LB_NONE, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 0},
        {LB_CB, LB_BA, LB_NONE, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 1},
        {LB_HY, LB_AL, LB_NONE, LB_HL, 0, 0, LB_NONE, 0, 0, 0, 0},  // LB21a
        {LB_PR, LB_OP, LB_NONE, LB_NONE, 0, 0, LB_NU, 0, 0, 0, 0},  // LB25 look-ahead
        {LB_PR, LB_OP, LB_NONE, LB_NONE, 0, 0, LB_AL, 0, 0, 0, 1},
        {LB_CP, LB_PO, LB_NONE, LB_NONE, 0, 2, LB_NONE, 0, 0, 0, 0},
        {LB_CP, LB_PO, LB_NONE, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 1},
        {LB_AL, LB_OP, LB_NONE, LB_NONE, 0, 0, LB_NONE, 0, 1, 0, 1},  // LB30 wide OP
        {LB_CP, LB_AL, LB_NONE, LB_NONE, 0, 0, LB_NONE, 1, 0, 0, 1},
        {LB_CP, LB_AL, LB_NONE, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 0},
        {LB_RI, LB_RI, LB_NONE, LB_NONE, 1, 0, LB_NONE, 0, 0, 0, 0},
        {LB_RI, LB_RI, LB_NONE, LB_NONE, 2, 0, LB_NONE, 0, 0, 0, 1},
        {LB_ID, LB_EM, LB_NONE, LB_NONE, 0, 0, LB_NONE, 0, 0, 1, 0},
        {LB_ID, LB_EM, LB_NONE, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 1},
        {LB_ID, LB_ID, LB_NONE, LB_NONE, 0, 0, LB_NONE, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // The classes are converted to int for the message because a uint8_t would be printed as a
        // character.
        EXPECT_EQ(linebreak_pair(c.b, c.a, c.spaces, c.before_prev, c.ri, c.num, c.next, c.pw, c.cw,
                                 c.pp),
                  c.want)
            << int(c.b) << " " << int(c.a);
    }
}

// A malformed sequence gives U+FFFD and a length of 1, even where more of its bytes belong
// together. The caller then resumes at the very next byte, so E2 82 yields two replacement
// characters and "\xC3" before "A" does not swallow the letter.
TEST(Utf8Strict, DecodesWellFormedAndRejectsTheRest) {
    struct Case {
        std::string bytes;
        std::uint32_t cp, len;
    };
    const Case cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xC0\x80", 0xFFFD, 1},  // overlong lead byte
        {"\xC1\xBF", 0xFFFD, 1},
        {"\xE0\x80\x80", 0xFFFD, 1},  // overlong
        {"\xF0\x80\x80\x80", 0xFFFD, 1},
        {"\xED\xA0\x80", 0xFFFD, 1},      // surrogate
        {"\xF4\x90\x80\x80", 0xFFFD, 1},  // above U+10FFFF
        {"\xF5\x80\x80\x80", 0xFFFD, 1},
        {"\xFF", 0xFFFD, 1},
        {"\x80", 0xFFFD, 1},
        {"\xE2\x82", 0xFFFD, 1},  // truncated at the end
        {"\xC3"
         "A",
         0xFFFD, 1},  // bad continuation
    };
    for (const Case& c : cases) {
        // Starts at a length that no case expects, so a decoder that fails to store one is
        // noticed.
        std::uint32_t len = 99;
        const auto* d = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(utf8_decode_strict(d, c.bytes.size(), 0, &len), c.cp) << c.bytes;
        EXPECT_EQ(len, c.len) << c.bytes;
    }
    std::uint32_t len = 0;
    const std::uint8_t two[] = {0xC0, 0x80};
    // Decoding starts in the middle here, at a lone continuation byte.
    EXPECT_EQ(utf8_decode_strict(two, 2, 1, &len), 0xFFFDu);
    EXPECT_EQ(len, 1u);
    // At the end of the data there is no byte to read, and the answer is still U+FFFD. Only the
    // code point is checked, not the length.
    EXPECT_EQ(utf8_decode_strict(two, 2, 2, &len), 0xFFFDu);  // past the end
}

}  // namespace
