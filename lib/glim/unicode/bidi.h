// The Unicode Bidirectional Algorithm (isolates, bracket pairs, depth 125): embedding
// levels of a run of code points, per paragraph, and the visual order of one line.
// Rule L4 (mirroring) is left to shaping; rule L3 is not applied. All working storage
// belongs to the caller: the record only borrows its arrays.
#pragma once

#include <cstdint>
#include <cstring>

#include "lib/glim/unicode/ucd.h"

constexpr std::uint8_t BIDI_MAX_DEPTH = 125;
constexpr std::uint32_t BIDI_NONE = 0xFFFFFFFFu;  // "no index" in the scratch lists
constexpr std::uint32_t BIDI_STACK_ENTRIES = 128;
constexpr std::uint32_t BIDI_BRACKET_ENTRIES = 63;

// A borrowed view of one text: every array has one element per code point.
struct BidiRun {
    const UcdBlock* block;      // may be null: every class is then L
    const std::uint32_t* cps;   // the text
    std::uint64_t count;        // n
    std::uint8_t* initial;      // Bidi_Class of each code point, written once
    std::uint8_t* classes;      // working classes, resolved in place
    std::uint8_t* levels;       // resolved embedding levels 0..126
    std::uint8_t* para_levels;  // 0 or 1: the direction of the code point's paragraph
    std::uint8_t* scratch;      // bidi_scratch_size (n) bytes
};

// Byte offsets of the scratch regions for n code points.
struct BidiScratchOffsets {
    std::uint64_t match;      // u32 per code point: matching PDI of an isolate initiator
    std::uint64_t matched;    // u8 per code point: 1 for a PDI that some initiator matches
    std::uint64_t run_first;  // u32 per level run: its first code point
    std::uint64_t run_last;   // u32 per level run: its last code point
    std::uint64_t run_at;     // u32 per code point: number of the level run starting there
    std::uint64_t seq;        // u32 list: positions of the isolating run sequence
    std::uint64_t pairs;      // u32 pairs: bracket pairs of the sequence (sequence indices)
    std::uint64_t stack;      // 128 x 3 bytes: level, override, isolate flag
    std::uint64_t brackets;   // 63 x 2 u32: code point to match, sequence index
};

// Scratch bytes for n code points: 25n + 888 rounded up to a multiple of 8.
constexpr std::uint64_t bidi_scratch_size(std::uint64_t n) {
    return (25 * n + 895) & ~7ull;
}
BidiScratchOffsets bidi_scratch_offsets(std::uint64_t n);

BidiRun* bidi_bind(BidiRun* run, const UcdBlock* block, const std::uint32_t* cps, std::uint64_t n,
                   std::uint8_t* initial, std::uint8_t* classes, std::uint8_t* levels,
                   std::uint8_t* para_levels, std::uint8_t* scratch);

// True when the direction mode is 2 or some code point is R, AL, AN, RLE, RLO or RLI.
bool bidi_needed(const UcdBlock* block, const std::uint32_t* cps, std::uint64_t n,
                 std::uint32_t mode);

// Resolves every paragraph. Mode 0 automatic, 2 right-to-left, anything else
// left-to-right. Returns 1 when the first paragraph is right-to-left.
std::uint32_t bidi_resolve_paragraphs(BidiRun* run, std::uint32_t mode);

// Levels of code points start..end-1 after rule L1, into out[0..end-start).
void bidi_line_levels(const BidiRun* run, std::uint64_t start, std::uint64_t end,
                      std::uint8_t* out);

// Visual order by rule L2: order[k] = logical index shown at visual position k.
void bidi_reorder(const std::uint8_t* levels, std::uint64_t n, std::uint32_t* order);

// Steps of the algorithm, exposed for the adapter and the tests.
std::int32_t bidi_first_strong(const std::uint8_t* classes, std::uint64_t from, std::uint64_t to,
                               bool stop_at_pdi);
void bidi_match_isolates(BidiRun* run, std::uint64_t start, std::uint64_t end);
void bidi_explicit(BidiRun* run, std::uint64_t start, std::uint64_t end, std::uint8_t para);
void bidi_resolve_runs(BidiRun* run, std::uint64_t start, std::uint64_t end, std::uint8_t para);
void bidi_resolve_sequence(BidiRun* run, std::uint64_t m, std::uint64_t start, std::uint64_t end,
                           std::uint8_t para);
void bidi_brackets(BidiRun* run, std::uint64_t m, std::uint8_t embedding, std::uint8_t sos);

// Class predicates and level steps.
constexpr bool bidi_is_removed(std::uint8_t c) {
    return c == BIDI_BN || (c >= BIDI_LRE && c <= BIDI_PDF);
}
constexpr bool bidi_is_isolate_open(std::uint8_t c) {
    return c >= BIDI_LRI && c <= BIDI_FSI;
}
constexpr bool bidi_is_neutral_or_isolate(std::uint8_t c) {
    return (c >= BIDI_B && c <= BIDI_ON) || (c >= BIDI_LRI && c <= BIDI_PDI);
}
// 0 for L; 1 for R, AL, EN, AN; 255 otherwise.
constexpr std::uint8_t bidi_strong_dir(std::uint8_t c) {
    if (c == BIDI_L) return 0;
    if (c == BIDI_R || c == BIDI_AL || c == BIDI_EN || c == BIDI_AN) return 1;
    return 255;
}
constexpr std::uint32_t bidi_next_odd(std::uint32_t level) {
    return (level + 1) | 1;
}
constexpr std::uint32_t bidi_next_even(std::uint32_t level) {
    return (level + 2) & ~1u;
}

// Elements of the caller's arrays (the scratch regions are not aligned).
inline std::uint8_t bidi_u8(const std::uint8_t* base, std::uint64_t i) {
    return base[i];
}
inline void bidi_set_u8(std::uint8_t* base, std::uint64_t i, std::uint8_t v) {
    base[i] = v;
}
inline std::uint32_t bidi_u32(const std::uint8_t* base, std::uint64_t i) {
    std::uint32_t v;
    std::memcpy(&v, base + 4 * i, 4);
    return v;
}
inline void bidi_set_u32(std::uint8_t* base, std::uint64_t i, std::uint32_t v) {
    std::memcpy(base + 4 * i, &v, 4);
}
// Working class of the k-th position of the isolating run sequence being resolved.
std::uint8_t bidi_seq_class(const BidiRun* run, std::uint64_t k);
void bidi_set_seq_class(BidiRun* run, std::uint64_t k, std::uint8_t c);
