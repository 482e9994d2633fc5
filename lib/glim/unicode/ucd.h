// The Unicode property block: bidi classes, joining types, mirroring glyphs, paired
// brackets and Arabic presentation forms (Unicode 17.0) in one small mapped block per
// painter. Every lookup takes the block first and accepts a null block, which answers as
// for a character of class L and joining type U with no mirror, bracket or form.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the block is read as little-endian");

// Layout of the block (byte offsets and element counts).
constexpr std::uint64_t UCD_BLOCK_BYTES = 17824;
constexpr std::uint64_t UCD_BLOCK_WORDS = UCD_BLOCK_BYTES / 8;
constexpr std::uint64_t UCD_STAGE1_OFF = 0, UCD_STAGE1_COUNT = 2176;
constexpr std::uint64_t UCD_STAGE2_OFF = 2176, UCD_STAGE2_COUNT = 77 * 32;
constexpr std::uint64_t UCD_LEAF_OFF = 7104, UCD_LEAF_COUNT = 344 * 16;
constexpr std::uint64_t UCD_MIRROR_OFF = 12608, UCD_MIRROR_COUNT = 428;
constexpr std::uint64_t UCD_FORM_OFF = 16032, UCD_FORM_COUNT = 76;
constexpr std::uint64_t UCD_LIG_OFF = 17248, UCD_LIG_COUNT = 72;
constexpr std::uint32_t UCD_CP_LIMIT = 0x110000;

// Bidi class numbers (the property byte's bits 0-4).
constexpr std::uint8_t BIDI_L = 0, BIDI_R = 1, BIDI_AL = 2, BIDI_EN = 3, BIDI_ES = 4, BIDI_ET = 5,
                       BIDI_AN = 6, BIDI_CS = 7, BIDI_NSM = 8, BIDI_BN = 9, BIDI_B = 10,
                       BIDI_S = 11, BIDI_WS = 12, BIDI_ON = 13, BIDI_LRE = 14, BIDI_LRO = 15,
                       BIDI_RLE = 16, BIDI_RLO = 17, BIDI_PDF = 18, BIDI_LRI = 19, BIDI_RLI = 20,
                       BIDI_FSI = 21, BIDI_PDI = 22;
// Joining type numbers (the property byte's bits 5-7).
constexpr std::uint8_t JOIN_U = 0, JOIN_R = 1, JOIN_L = 2, JOIN_D = 3, JOIN_C = 4, JOIN_T = 5;

struct alignas(8) UcdBlock {
    std::uint8_t bytes[UCD_BLOCK_BYTES];
};

// Maps 17,824 bytes of private anonymous memory and fills them; null on failure.
UcdBlock* ucd_create();
// Unmaps a block; null does nothing.
void ucd_destroy(UcdBlock* block);
// Writes the non-zero words of the content into a zero-filled block, in ascending order.
void ucd_fill(UcdBlock* block);

// Elements of the block by element index; an index outside the block reads 0 and a store
// outside it does nothing.
std::uint8_t ucd_u8(const UcdBlock* block, std::uint64_t index);
std::uint16_t ucd_u16(const UcdBlock* block, std::uint64_t index);
std::uint64_t ucd_u64(const UcdBlock* block, std::uint64_t index);
void ucd_store(UcdBlock* block, std::uint64_t word_index, std::uint64_t value);

// Property byte of cp: three dependent reads. 0 for a null block or cp >= 0x110000.
inline std::uint8_t ucd_props(const UcdBlock* block, std::uint32_t cp) {
    if (block == nullptr || cp >= UCD_CP_LIMIT) return 0;
    const std::uint8_t* b = block->bytes;
    const std::uint32_t b1 = b[UCD_STAGE1_OFF + (cp >> 9)];
    std::uint16_t b2;
    std::memcpy(&b2, b + UCD_STAGE2_OFF + 2 * (b1 * 32 + ((cp >> 4) & 31)), 2);
    return b[UCD_LEAF_OFF + b2 * 16u + (cp & 15)];
}
inline std::uint8_t ucd_bidi_class(const UcdBlock* block, std::uint32_t cp) {
    return ucd_props(block, cp) & 31;
}
inline std::uint8_t ucd_joining_type(const UcdBlock* block, std::uint32_t cp) {
    return ucd_props(block, cp) >> 5;
}

// The mirror-list entry of cp, 0 when it has none.
std::uint64_t ucd_mirror_find(const UcdBlock* block, std::uint32_t cp);
// Mirroring glyph of cp, or cp itself.
std::uint32_t ucd_mirror(const UcdBlock* block, std::uint32_t cp);
// 0 none, 1 opening, 2 closing.
std::uint32_t ucd_bracket_type(const UcdBlock* block, std::uint32_t cp);
// The paired bracket of a bracket, else 0.
std::uint32_t ucd_paired_bracket(const UcdBlock* block, std::uint32_t cp);
// The canonical-equivalent bracket, or cp itself.
std::uint32_t ucd_bracket_canonical(const UcdBlock* block, std::uint32_t cp);
// Presentation form of an Arabic letter: form 0 isolated, 1 final, 2 initial, 3 medial.
// 0 when the letter has no such form, is not listed, cp > U+FFFF, the form is above 3
// or the block is null.
std::uint32_t ucd_arabic_form(const UcdBlock* block, std::uint32_t cp, std::uint32_t form);
// Two-letter ligature of (first, second) in logical order: which 0 isolated, 1 final.
std::uint32_t ucd_lam_alef(const UcdBlock* block, std::uint32_t first, std::uint32_t second,
                           std::uint32_t which);
