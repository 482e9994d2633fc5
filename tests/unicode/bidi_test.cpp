/*
 * Checks the bidi implementation against results worked out by hand, from the small helpers up to
 * whole texts. Most tests hand code points and a mode to the fixture's run(), which has BidiCase
 * resolve the paragraphs, compute levels for one line over the whole text and then reorder it. The
 * tests then read levels, classes, paragraph levels or line levels from the returned case. Mode 0
 * takes the direction from the text, 1 forces left-to-right and 2 right-to-left. Scratch layout,
 * helpers and reordering are also tested directly, without resolving a text.
 */
#include "lib/glim/unicode/bidi.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/unicode/bidi_support.h"

namespace {

using Levels = std::vector<std::uint8_t>;
using Order = std::vector<std::uint32_t>;

// Each test gets its own character data block, created before it and destroyed after it.
class Bidi : public ::testing::Test {
  protected:
    void SetUp() override {
        block = ucd_create();
        ASSERT_NE(block, nullptr);
    }
    void TearDown() override { ucd_destroy(block); }

    // The returned case can still be used through c.run: moving a vector keeps its heap buffer, so
    // the pointers bound in resolve() stay valid. A copied case would still point at the buffers
    // of its source.
    BidiCase run(std::vector<std::uint32_t> cps, std::uint32_t mode) {
        BidiCase c;
        c.cps = std::move(cps);
        c.resolve(block, mode);
        return c;
    }
    UcdBlock* block = nullptr;
};

constexpr std::uint32_t ALEF = 0x05D0, BET = 0x05D1, GIMEL = 0x05D2, ARABIC_ALEF = 0x0627;
constexpr std::uint32_t RLE = 0x202B, PDF = 0x202C, RLI = 0x2067, FSI = 0x2068, PDI = 0x2069;

// The size is 25 bytes per character plus 888, rounded up to a multiple of 8. For one character,
// 913 becomes 920; for 4096, 102400 + 888 = 103288 needs no rounding.
TEST(BidiScratch, SizeAndRegionOffsetsFollowTheCount) {
    EXPECT_EQ(bidi_scratch_size(0), 888u);
    EXPECT_EQ(bidi_scratch_size(1), 920u);
    EXPECT_EQ(bidi_scratch_size(4096), 103288u);
    for (std::uint64_t n : {0u, 1u, 7u, 4096u}) {
        EXPECT_EQ(bidi_scratch_size(n) % 8, 0u);
        EXPECT_GE(bidi_scratch_size(n), 25 * n + 888);
        // The regions lie end to end, so each offset is the sum of the widths before it: matched
        // takes one byte per character, from 4n to 5n, and the lists after it four bytes each.
        const BidiScratchOffsets o = bidi_scratch_offsets(n);
        EXPECT_EQ(o.matched, 4 * n);
        EXPECT_EQ(o.run_first, 5 * n);
        EXPECT_EQ(o.run_last, 9 * n);
        EXPECT_EQ(o.run_at, 13 * n);
        EXPECT_EQ(o.seq, 17 * n);
        EXPECT_EQ(o.pairs, 21 * n);
        EXPECT_EQ(o.stack, 25 * n);
        // The 888 fixed bytes end with 63 bracket entries of 8 bytes, 504 in all, which leaves 384
        // bytes for the stack before them.
        EXPECT_EQ(o.brackets + 63 * 8, 25 * n + 888);
    }
}

TEST(BidiHelpers, PredicatesAndLevelSteps) {
    for (std::uint8_t c = 0; c <= BIDI_PDI; ++c) {
        const bool removed = c == BIDI_BN || c == BIDI_LRE || c == BIDI_LRO || c == BIDI_RLE ||
                             c == BIDI_RLO || c == BIDI_PDF;
        EXPECT_EQ(bidi_is_removed(c), removed) << int(c);
        EXPECT_EQ(bidi_is_isolate_open(c), c == BIDI_LRI || c == BIDI_RLI || c == BIDI_FSI);
        const bool ni = c == BIDI_B || c == BIDI_S || c == BIDI_WS || c == BIDI_ON ||
                        c == BIDI_LRI || c == BIDI_RLI || c == BIDI_FSI || c == BIDI_PDI;
        EXPECT_EQ(bidi_is_neutral_or_isolate(c), ni) << int(c);
        // Numbers count as right-to-left here, as the bracket and neutral rules require; 255 means
        // no direction.
        const std::uint8_t sd = c == BIDI_L ? 0
                                : (c == BIDI_R || c == BIDI_AL || c == BIDI_EN || c == BIDI_AN)
                                    ? 1
                                    : 255;
        EXPECT_EQ(bidi_strong_dir(c), sd) << int(c);
    }
    // Both steps go strictly upwards, so an odd level asked for the next odd one moves by two.
    EXPECT_EQ(bidi_next_odd(0), 1u);
    EXPECT_EQ(bidi_next_odd(1), 3u);
    EXPECT_EQ(bidi_next_even(0), 2u);
    EXPECT_EQ(bidi_next_even(1), 2u);
    // Searching from 0 passes over RLI, L and PDI at 1 to 3 and finds the R at 4. Searching from 5
    // starts on a PDI with no opener in range.
    const std::uint8_t cls[] = {BIDI_ON, BIDI_RLI, BIDI_L, BIDI_PDI, BIDI_R, BIDI_PDI, BIDI_L};
    EXPECT_EQ(bidi_first_strong(cls, 0, 7, false), 1);  // the isolate's L is skipped
    EXPECT_EQ(bidi_first_strong(cls, 5, 7, false), 0);  // an unmatched PDI is skipped
    EXPECT_EQ(bidi_first_strong(cls, 5, 7, true), -1);  // ... or ends the search
    // The separator ends the search before it reaches the R.
    const std::uint8_t sep[] = {BIDI_ON, BIDI_B, BIDI_R};
    EXPECT_EQ(bidi_first_strong(sep, 0, 3, false), -1);
}

TEST_F(Bidi, NeededOnlyForRightToLeftContentOrMode) {
    // Digits and left-to-right embeddings or isolates do not call for the algorithm by themselves;
    // only the right-to-left mode does for this text.
    const std::uint32_t latin[] = {'a', '1', 0x2066, 0x202A, ' '};
    EXPECT_FALSE(bidi_needed(block, latin, 5, 0));
    EXPECT_FALSE(bidi_needed(block, latin, 5, 1));
    EXPECT_TRUE(bidi_needed(block, latin, 5, 2));
    for (std::uint32_t cp : {ALEF, ARABIC_ALEF, 0x0660u, 0x202Bu, 0x202Eu, 0x2067u}) {
        const std::uint32_t t[] = {'a', cp};
        EXPECT_TRUE(bidi_needed(block, t, 2, 0)) << std::hex << cp;
    }
    const std::uint32_t heb[] = {ALEF};
    // Without a block each character counts as L, so the Hebrew letter no longer matters, while
    // mode 2 decides without looking at the text.
    EXPECT_FALSE(bidi_needed(nullptr, heb, 1, 0));
    EXPECT_TRUE(bidi_needed(nullptr, heb, 1, 2));
}

TEST_F(Bidi, ParagraphDirectionFromModeAndText) {
    BidiCase c = run({'a', 'b', 'c'}, 0);
    EXPECT_EQ(c.result, 0u);
    EXPECT_EQ(c.levels, (Levels{0, 0, 0}));
    c = run({ALEF, BET}, 0);
    EXPECT_EQ(c.result, 1u);
    EXPECT_EQ(c.levels, (Levels{1, 1}));
    EXPECT_EQ(c.para, (Levels{1, 1}));
    // The forced direction changes the paragraph level only: Hebrew letters still rise to level 1
    // inside a level 0 paragraph.
    c = run({ALEF, BET}, 1);
    EXPECT_EQ(c.result, 0u);
    EXPECT_EQ(c.levels, (Levels{1, 1}));
    EXPECT_EQ(c.para, (Levels{0, 0}));
    // Any mode other than 0 and 2 is left-to-right.
    EXPECT_EQ(run({ALEF}, 7).result, 0u);
    EXPECT_EQ(run({'a'}, 2).result, 1u);
    // A null block makes everything L.
    BidiCase n;
    n.cps = {ALEF, BET};
    n.resolve(nullptr, 0);
    EXPECT_EQ(n.levels, (Levels{0, 0}));
}

TEST_F(Bidi, ArabicDigitsBecomeArabicNumbers) {
    // A European digit after an Arabic letter turns into an Arabic number, which takes level 2 in
    // a level 0 paragraph. The classes array holds the resolved class.
    BidiCase c = run({ARABIC_ALEF, '1'}, 1);
    EXPECT_EQ(c.result, 0u);
    EXPECT_EQ(c.levels, (Levels{1, 2}));
    EXPECT_EQ(c.classes[1], BIDI_AN);
    EXPECT_EQ(run({ARABIC_ALEF, '1'}, 0).result, 1u);
}

TEST_F(Bidi, IsolateContinuesTheOuterSequence) {
    // The isolate's content sits at level 1, where the L 'b' rises to 2. RLI and PDI stay at level
    // 0 and, as neutrals between 'a' and 'c', become L.
    BidiCase c = run({'a', RLI, ALEF, 'b', PDI, 'c'}, 1);
    EXPECT_EQ(c.levels, (Levels{0, 0, 1, 2, 0, 0}));
    EXPECT_EQ(c.classes[1], BIDI_L);
    EXPECT_EQ(c.classes[4], BIDI_L);
}

TEST_F(Bidi, DeepEmbeddingsOverflowAt125) {
    // Each RLE moves to the next odd level, so the 63rd reaches 2 * 63 - 1 = 125 and the last
    // seven overflow.
    std::vector<std::uint32_t> t(70, RLE);
    t.push_back(ALEF);
    BidiCase c = run(t, 1);
    EXPECT_EQ(c.levels[70], 125);
    // Seven PDFs close the overflowed embeddings only; the eighth pops level 125.
    for (int i = 0; i < 7; ++i) t.push_back(PDF);
    // BET lands at index 78, after 70 RLEs, ALEF and seven PDFs; GIMEL is at 80, after the eighth
    // PDF.
    t.push_back(BET);
    t.push_back(PDF);
    t.push_back(GIMEL);
    c = run(t, 1);
    EXPECT_EQ(c.levels[78], 125);
    EXPECT_EQ(c.levels[80], 123);
    // Isolates that overflow leave levels alone, and their PDIs only count down.
    std::vector<std::uint32_t> iso(63, RLE);
    // The 63 embeddings already stand at 125, so the RLI would need 127 and overflows.
    iso.insert(iso.end(), {RLI, ALEF, PDI, BET});
    c = run(iso, 1);
    EXPECT_EQ(c.levels[64], 125);
    EXPECT_EQ(c.levels[66], 125);
}

TEST_F(Bidi, UnmatchedPdiIsANeutral) {
    // The PDI opens no new sequence and takes the direction of the equal letters on its two sides.
    BidiCase c = run({ALEF, PDI, BET}, 1);
    EXPECT_EQ(c.levels, (Levels{1, 1, 1}));
    c = run({'a', PDI, 'b'}, 2);
    EXPECT_EQ(c.levels, (Levels{2, 2, 2}));
}

TEST_F(Bidi, FirstStrongIsolateWithoutPdi) {
    // Its direction comes from the text up to the paragraph's end.
    BidiCase c = run({FSI, ALEF, 'b'}, 1);
    EXPECT_EQ(c.levels[1], 1);
    EXPECT_EQ(c.levels[2], 2);
    // With a PDI, the search stops there: nothing strong inside means left-to-right.
    c = run({FSI, '!', PDI, ALEF}, 1);
    EXPECT_EQ(c.levels[1], 2);
    EXPECT_EQ(c.levels[3], 1);
}

TEST_F(Bidi, BracketPairsTakeTheirContextsDirection) {
    // L inside, opposite to the embedding, L before: both brackets L, all at level 2.
    BidiCase c = run({'a', '(', 'b', ')', 'c'}, 2);
    EXPECT_EQ(c.levels, (Levels{2, 2, 2, 2, 2}));
    // R inside a left-to-right paragraph with R before: the pair is R, also the closing
    // bracket that a plain neutral would have given the embedding direction.
    c = run({ALEF, '(', BET, ')', 'c'}, 1);
    EXPECT_EQ(c.levels, (Levels{1, 1, 1, 1, 0}));
    // The '(' lies between two R letters and becomes R anyway. The ']' lies between R and L, so it
    // falls back to the embedding level 0.
    c = run({ALEF, '(', BET, ']', 'c'}, 1);  // no pair
    EXPECT_EQ(c.levels, (Levels{1, 1, 1, 0, 0}));
}

TEST_F(Bidi, AngleBracketsPairThroughCanonicalEquivalents) {
    // U+2329 and U+232A are canonically equivalent to U+3008 and U+3009, so mixed pairs must match
    // just like unmixed ones.
    for (auto [open, close] :
         {std::pair{0x2329u, 0x3009u}, std::pair{0x3008u, 0x232Au}, std::pair{0x2329u, 0x232Au}}) {
        BidiCase c = run({ALEF, open, BET, close, 'c'}, 1);
        EXPECT_EQ(c.levels, (Levels{1, 1, 1, 1, 0})) << std::hex << open << " " << close;
    }
}

TEST_F(Bidi, SixtyFourthOpenBracketEndsPairing) {
    // The '(' is already closed when the '[' run starts, so the bracket stack is empty and has
    // room for exactly 63 of them.
    std::vector<std::uint32_t> t = {ALEF, '(', BET, ')'};
    for (int i = 0; i < 64; ++i) t.push_back('[');
    t.insert(t.end(), {GIMEL, ']', 'c'});
    BidiCase c = run(t, 1);
    EXPECT_EQ(c.levels[3], 1);   // closed before the overflow: still resolved
    EXPECT_EQ(c.levels[69], 0);  // would pair with the 64th '[' and be R
    t.erase(t.begin() + 4);      // 63 open brackets: the last one pairs
    c = run(t, 1);
    EXPECT_EQ(c.levels[68], 1);
}

TEST_F(Bidi, TrailingWhitespaceAndSegmentSeparatorsTakeTheParagraphLevel) {
    // The resolved levels stay as they are; only the line levels drop the tab, and the space
    // before it, to paragraph level 1.
    BidiCase c = run({'a', ' ', '\t', 'b'}, 2);
    EXPECT_EQ(c.levels, (Levels{2, 2, 2, 2}));
    EXPECT_EQ(c.line, (Levels{2, 1, 1, 2}));
    c = run({ALEF, ' ', ' '}, 1);
    EXPECT_EQ(c.line, (Levels{1, 0, 0}));
    // A line that ends inside the text: its own trailing space goes to the paragraph level.
    c = run({'a', ' ', 'b'}, 2);
    EXPECT_EQ(c.line, (Levels{2, 2, 2}));
    std::uint8_t out[2];
    bidi_line_levels(&c.run, 0, 2, out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 1);
    bidi_line_levels(&c.run, 2, 2, out);  // empty: nothing written
    // A line end past the text stops at the text's end.
    std::uint8_t wide[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Output is indexed from the line's start: positions 1 and 2 go to wide[0] and wide[1], and
    // the 9 in wide[2] shows that nothing more was written.
    bidi_line_levels(&c.run, 1, 8, wide);
    EXPECT_EQ(wide[0], 2);
    EXPECT_EQ(wide[1], 2);
    EXPECT_EQ(wide[2], 9);
    bidi_line_levels(&c.run, 5, 8, wide);  // wholly past the text: nothing
    EXPECT_EQ(wide[0], 2);
    EXPECT_EQ(wide[2], 9);
}

TEST_F(Bidi, ParagraphSeparatorsSplitTheText) {
    // A separator belongs to the paragraph it ends, and the result is the level of the first
    // paragraph, even though the second one is right-to-left.
    BidiCase c = run({'x', 0x2029, ALEF}, 0);
    EXPECT_EQ(c.result, 0u);
    EXPECT_EQ(c.para, (Levels{0, 0, 1}));
    EXPECT_EQ(c.levels, (Levels{0, 0, 1}));
    c = run({ALEF, 0x2029, 'x', '\n', BET, 'y'}, 0);
    EXPECT_EQ(c.result, 1u);
    EXPECT_EQ(c.para, (Levels{1, 1, 0, 0, 1, 1}));
    EXPECT_EQ(c.line, (Levels{1, 1, 0, 0, 1, 2}));
    // Isolates do not reach across a separator.
    c = run({RLI, 'a', 0x2029, PDI, 'b'}, 1);
    EXPECT_EQ(c.levels[1], 2);
    EXPECT_EQ(c.levels[4], 0);
}

TEST(BidiReorder, ReversesStretchesFromTheHighestLevelDown) {
    struct Case {
        Levels levels;
        Order order;
    };
    // Entry k of the order is the index of the character shown at place k. For {1, 2, 3, 2, 1},
    // level 3 reverses one entry, level 2 gives 0 3 2 1 4 and level 1 turns that into 4 1 2 3 0.
    const Case cases[] = {
        {{0, 0, 1, 1, 1, 0}, {0, 1, 4, 3, 2, 5}},
        {{1, 1, 2, 2}, {2, 3, 1, 0}},
        {{0, 2, 2, 0}, {0, 1, 2, 3}},
        {{1, 2, 3, 2, 1}, {4, 1, 2, 3, 0}},
        {{125, 126, 1}, {2, 1, 0}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Order got(c.levels.size());
        bidi_reorder(c.levels.data(), c.levels.size(), got.data());
        EXPECT_EQ(got, c.order);
    }
}

TEST_F(Bidi, EmptyTextWritesNothing) {
    BidiRun r{};
    // Even an empty text needs the fixed 888 bytes of scratch.
    std::uint8_t scratch[888];
    bidi_bind(&r, block, nullptr, 0, nullptr, nullptr, nullptr, nullptr, scratch);
    EXPECT_EQ(bidi_resolve_paragraphs(&r, 0), 0u);
    // With no paragraph to resolve the result is 0, although mode 2 gives 1 for a text with
    // content.
    EXPECT_EQ(bidi_resolve_paragraphs(&r, 2), 0u);
}

TEST_F(Bidi, BindAndSequenceAccessors) {
    BidiCase c = run({'a', ALEF}, 1);
    EXPECT_EQ(c.run.count, 2u);
    EXPECT_EQ(c.run.cps, c.cps.data());
    // The sequence accessors go through the position list and check it.
    const BidiScratchOffsets o = bidi_scratch_offsets(2);
    // Entry 0 of the list names text position 1, so setting its class must change classes[1].
    // Entry 1 names position 7, past the two characters, and must read as L.
    bidi_set_u32(c.scratch.data() + o.seq, 0, 1);
    bidi_set_u32(c.scratch.data() + o.seq, 1, 7);  // a damaged entry
    bidi_set_seq_class(&c.run, 0, BIDI_ON);
    EXPECT_EQ(bidi_seq_class(&c.run, 0), BIDI_ON);
    EXPECT_EQ(c.classes[1], BIDI_ON);
    EXPECT_EQ(bidi_seq_class(&c.run, 1), BIDI_L);
    bidi_set_seq_class(&c.run, 1, BIDI_R);
    EXPECT_EQ(bidi_seq_class(&c.run, 5), BIDI_L);
    std::uint8_t buf[16] = {};
    // The odd offset checks that 32-bit values can be stored and read without relying on
    // alignment.
    bidi_set_u32(buf + 1, 1, 0xA1B2C3D4);
    EXPECT_EQ(bidi_u32(buf + 1, 1), 0xA1B2C3D4u);
    bidi_set_u8(buf, 0, 9);
    EXPECT_EQ(bidi_u8(buf, 0), 9);
}

}  // namespace
