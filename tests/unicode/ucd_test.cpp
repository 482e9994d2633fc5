/*
 * Builds the property block and checks it from three sides: its raw words and checksums, the
 * answers for chosen code points, and the answers for a null block or an index past the end. Tests
 * that need real data hold a Block, which creates the property block and destroys it when the test
 * ends. The lookups then run over small tables of expected values, with the code point printed in
 * hex when an answer differs.
 */
#include "lib/glim/unicode/ucd.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/unicode/crc32.h"

namespace {

// Owns one property block for the length of a test. A failed creation needs no extra care, since
// destroying null is allowed; a copy of this struct would destroy the same block twice.
struct Block {
    UcdBlock* b = ucd_create();
    ~Block() { ucd_destroy(b); }
};

TEST(UcdBlock, FilledBlockHas2094NonZeroWords) {
    Block k;
    ASSERT_NE(k.b, nullptr);
    std::uint64_t nonzero = 0;
    // The comparison binds tighter than +=, so each word adds 0 or 1.
    for (std::uint64_t i = 0; i < UCD_BLOCK_WORDS; ++i) nonzero += ucd_u64(k.b, i) != 0;
    EXPECT_EQ(nonzero, 2094u);
    // Together the two counts fix the block at 2094 + 134 = 2228 words, or 17824 bytes.
    EXPECT_EQ(UCD_BLOCK_WORDS - nonzero, 134u);
}

TEST(UcdBlock, ChecksumsOfTheWholeBlockAndItsRegions) {
    Block k;
    ASSERT_NE(k.b, nullptr);
    EXPECT_EQ(test_crc32(k.b->bytes, UCD_BLOCK_BYTES), 0xa0d49496u);
    struct Region {
        std::uint64_t off, bytes;
        std::uint32_t crc;
    };
    const Region regions[] = {
        {UCD_STAGE1_OFF, 2176, 0x9806aaee}, {UCD_STAGE2_OFF, 4928, 0xccfa8c14},
        {UCD_LEAF_OFF, 5504, 0xb4b602c7},   {UCD_MIRROR_OFF, 3424, 0xb252628b},
        {UCD_FORM_OFF, 1216, 0x17a6cadf},   {UCD_LIG_OFF, 576, 0x10445b5e},
    };
    // Running end of the regions so far. Each region has to start exactly here, so a gap or an
    // overlap fails even if the checksums hold.
    std::uint64_t at = 0;
    for (const Region& r : regions) {
        EXPECT_EQ(r.off, at);
        EXPECT_EQ(test_crc32(k.b->bytes + r.off, r.bytes), r.crc) << "region at " << r.off;
        at += r.bytes;
    }
    EXPECT_EQ(at, UCD_BLOCK_BYTES);
}

TEST(UcdBlock, PropertiesOfTellingCodePoints) {
    Block k;
    struct Case {
        std::uint32_t cp;
        std::uint8_t bidi, joining;
    };
    // Besides common letters this takes in the edges: U+05FF and U+20CF are unassigned yet have a
    // class from their block, U+FDD0 is a noncharacter, and a surrogate or a value above U+10FFFF
    // answers L and U.
    const Case cases[] = {
        {0x0041, BIDI_L, JOIN_U},    {0x05D0, BIDI_R, JOIN_U},     {0x0627, BIDI_AL, JOIN_R},
        {0x0628, BIDI_AL, JOIN_D},   {0x0640, BIDI_AL, JOIN_C},    {0x0300, BIDI_NSM, JOIN_T},
        {0x200D, BIDI_BN, JOIN_C},   {0x200C, BIDI_BN, JOIN_U},    {0x2066, BIDI_LRI, JOIN_U},
        {0x2069, BIDI_PDI, JOIN_U},  {0x0660, BIDI_AN, JOIN_U},    {0x06F0, BIDI_EN, JOIN_U},
        {0x2029, BIDI_B, JOIN_U},    {0x001F, BIDI_S, JOIN_U},     {0x2028, BIDI_WS, JOIN_U},
        {0x00AD, BIDI_BN, JOIN_T},   {0x05FF, BIDI_R, JOIN_U},     {0xFDD0, BIDI_BN, JOIN_U},
        {0x10FFFF, BIDI_BN, JOIN_U}, {0x20CF, BIDI_ET, JOIN_U},    {0x20C1, BIDI_ET, JOIN_U},
        {0x110000, BIDI_L, JOIN_U},  {0xFFFFFFFF, BIDI_L, JOIN_U}, {0xD800, BIDI_L, JOIN_U},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ucd_bidi_class(k.b, c.cp), c.bidi) << std::hex << c.cp;
        EXPECT_EQ(ucd_joining_type(k.b, c.cp), c.joining) << std::hex << c.cp;
        // Both properties share one byte: the bidi class in the low five bits, the joining type
        // from bit 5 up.
        EXPECT_EQ(ucd_props(k.b, c.cp), c.bidi | (c.joining << 5)) << std::hex << c.cp;
    }
}

TEST(UcdBlock, MirrorsAndBrackets) {
    Block k;
    struct Case {
        std::uint32_t cp, mirror, type, paired, canonical;
    };
    // A mirror need not be a bracket: U+003C has one, but type 0 and no partner. U+2329 and U+232A
    // keep each other as partners while their canonical forms are U+3008 and U+3009, so that
    // either spelling can match. U+110028 ends in 0x0028 and must not be taken for the
    // parenthesis.
    const Case cases[] = {
        {0x0028, 0x0029, 1, 0x0029, 0x0028}, {0x0029, 0x0028, 2, 0x0028, 0x0029},
        {0x003C, 0x003E, 0, 0, 0x003C},      {0x2329, 0x232A, 1, 0x232A, 0x3008},
        {0x232A, 0x2329, 2, 0x2329, 0x3009}, {0x3008, 0x3009, 1, 0x3009, 0x3008},
        {0x0041, 0x0041, 0, 0, 0x0041},      {0x2140, 0x2140, 0, 0, 0x2140},
        {0xFF63, 0xFF62, 2, 0xFF62, 0xFF63}, {0x110028, 0x110028, 0, 0, 0x110028},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ucd_mirror(k.b, c.cp), c.mirror) << std::hex << c.cp;
        EXPECT_EQ(ucd_bracket_type(k.b, c.cp), c.type) << std::hex << c.cp;
        EXPECT_EQ(ucd_paired_bracket(k.b, c.cp), c.paired) << std::hex << c.cp;
        EXPECT_EQ(ucd_bracket_canonical(k.b, c.cp), c.canonical) << std::hex << c.cp;
    }
    EXPECT_EQ(ucd_mirror_find(k.b, 0x2201), 0u);  // mirrored, but no mirroring glyph
    // The list holds 428 entries, 128 of them brackets, first U+0028 and last U+FF63.
    std::uint32_t brackets = 0;
    for (std::uint64_t i = 0; i < UCD_MIRROR_COUNT; ++i) {
        // The offset is in bytes and ucd_u64 counts words, hence the division by 8.
        const std::uint64_t e = ucd_u64(k.b, UCD_MIRROR_OFF / 8 + i);
        EXPECT_NE(e, 0u);
        EXPECT_EQ(e >> 60, 0u);
        // Bits 42 and 43 hold the bracket type; 0 marks an entry that only mirrors.
        brackets += ((e >> 42) & 3) != 0;
    }
    EXPECT_EQ(brackets, 128u);
    // The low 21 bits hold the code point, enough for U+10FFFF.
    EXPECT_EQ(ucd_u64(k.b, UCD_MIRROR_OFF / 8) & 0x1FFFFF, 0x28u);
    EXPECT_EQ(ucd_u64(k.b, UCD_MIRROR_OFF / 8 + 427) & 0x1FFFFF, 0xFF63u);
}

TEST(UcdBlock, ArabicFormsAndLigatures) {
    Block k;
    // Forms are numbered 0 isolated, 1 final, 2 initial, 3 medial.
    EXPECT_EQ(ucd_arabic_form(k.b, 0x0628, 0), 0xFE8Fu);
    EXPECT_EQ(ucd_arabic_form(k.b, 0x0628, 1), 0xFE90u);
    EXPECT_EQ(ucd_arabic_form(k.b, 0x0628, 2), 0xFE91u);
    EXPECT_EQ(ucd_arabic_form(k.b, 0x0628, 3), 0xFE92u);
    EXPECT_EQ(ucd_arabic_form(k.b, 0x0627, 1), 0xFE8Eu);
    // Alef joins only to the letter before it, so it has no initial form.
    EXPECT_EQ(ucd_arabic_form(k.b, 0x0627, 2), 0u);
    EXPECT_EQ(ucd_arabic_form(k.b, 0x0649, 2), 0xFBE8u);
    EXPECT_EQ(ucd_arabic_form(k.b, 0x0649, 3), 0xFBE9u);
    EXPECT_EQ(ucd_arabic_form(k.b, 0x0677, 0), 0xFBDDu);
    EXPECT_EQ(ucd_arabic_form(k.b, 0x0677, 1), 0u);
    EXPECT_EQ(ucd_arabic_form(k.b, 0xFE8D, 0), 0u);
    // The low 16 bits equal U+0628; cutting the code point short would find the wrong letter.
    EXPECT_EQ(ucd_arabic_form(k.b, 0x10628, 0), 0u);

    struct Lig {
        std::uint32_t first, second, isolated, final_;
    };
    const Lig ligs[] = {
        {0x0644, 0x0627, 0xFEFB, 0xFEFC}, {0x0644, 0x0622, 0xFEF5, 0xFEF6},
        {0x0644, 0x0623, 0xFEF7, 0xFEF8}, {0x0644, 0x0625, 0xFEF9, 0xFEFA},
        {0x0643, 0x0627, 0xFC37, 0xFC80}, {0x0627, 0x064B, 0xFD3D, 0xFD3C},
        {0x0626, 0x0649, 0xFC03, 0xFC68},
    };
    for (const Lig& l : ligs) {
        EXPECT_EQ(ucd_lam_alef(k.b, l.first, l.second, 0), l.isolated) << std::hex << l.first;
        EXPECT_EQ(ucd_lam_alef(k.b, l.first, l.second, 1), l.final_) << std::hex << l.first;
    }
    EXPECT_EQ(ucd_lam_alef(k.b, 0x0644, 0x0627, 2), 0u);
    // The order of the pair counts: alef before lam is no ligature.
    EXPECT_EQ(ucd_lam_alef(k.b, 0x0627, 0x0644, 0), 0u);
    EXPECT_EQ(ucd_lam_alef(k.b, 0x10644, 0x0627, 0), 0u);
    EXPECT_EQ(ucd_lam_alef(k.b, 0x0644, 0x10627, 0), 0u);
}

// A form number above 3 would shift word 0 by 80 bits or more: it has no answer.
TEST(UcdBlock, FormsAboveMedialAnswerNone) {
    Block k;
    for (std::uint32_t form : {4u, 5u, 7u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ucd_arabic_form(k.b, 0x0628, form), 0u) << form;
    }
}

TEST(UcdBlock, NullBlockAnswersAsPlainLatin) {
    EXPECT_EQ(ucd_props(nullptr, 0x05D0), 0);
    EXPECT_EQ(ucd_bidi_class(nullptr, 0x05D0), 0);
    EXPECT_EQ(ucd_joining_type(nullptr, 0x0628), 0);
    EXPECT_EQ(ucd_mirror_find(nullptr, 0x28), 0u);
    EXPECT_EQ(ucd_mirror(nullptr, 0x28), 0x28u);
    EXPECT_EQ(ucd_bracket_type(nullptr, 0x28), 0u);
    EXPECT_EQ(ucd_paired_bracket(nullptr, 0x28), 0u);
    EXPECT_EQ(ucd_bracket_canonical(nullptr, 0x2329), 0x2329u);
    EXPECT_EQ(ucd_arabic_form(nullptr, 0x0628, 0), 0u);
    EXPECT_EQ(ucd_lam_alef(nullptr, 0x0644, 0x0627, 0), 0u);
    EXPECT_EQ(ucd_u8(nullptr, 0), 0);
    EXPECT_EQ(ucd_u16(nullptr, 0), 0);
    EXPECT_EQ(ucd_u64(nullptr, 0), 0u);
    // These have no result to compare; they only have to return.
    ucd_store(nullptr, 0, 1);
    ucd_fill(nullptr);
    ucd_destroy(nullptr);
}

TEST(UcdBlock, ElementAccessIsRangeChecked) {
    Block k;
    EXPECT_EQ(ucd_u8(k.b, UCD_BLOCK_BYTES - 1), k.b->bytes[UCD_BLOCK_BYTES - 1]);
    EXPECT_EQ(ucd_u8(k.b, UCD_BLOCK_BYTES), 0);
    EXPECT_EQ(ucd_u16(k.b, UCD_BLOCK_BYTES / 2), 0);
    EXPECT_EQ(ucd_u64(k.b, UCD_BLOCK_WORDS), 0u);
    // For this index, times 8 plus 8 wraps to 0, so a range check on the byte offset alone would
    // let it through.
    EXPECT_EQ(ucd_u64(k.b, ~std::uint64_t{0}), 0u);
    // Taken before the stores, so that a write landing anywhere in the block shows as a different
    // checksum.
    const std::uint32_t before = test_crc32(k.b->bytes, UCD_BLOCK_BYTES);
    ucd_store(k.b, UCD_BLOCK_WORDS, 0x1234);
    ucd_store(k.b, ~std::uint64_t{0}, 0x1234);
    EXPECT_EQ(test_crc32(k.b->bytes, UCD_BLOCK_BYTES), before);
}

}  // namespace
