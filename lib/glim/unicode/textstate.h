// Per-painter text state records: the complex-text shaping arena and the Arabic GSUB
// lookup plan. They sit low in the library graph because every painter embeds or
// allocates them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/glim/unicode/bidi.h"

// Code points one arena holds.
constexpr std::uint64_t TEXT_ARENA_CPS = 4096;

// The shaping arena: one working area per painter, its regions one after another in
// this order with no padding (every f64 region starts on an 8-byte boundary).
struct ShapeArena {
    std::uint32_t cps[TEXT_ARENA_CPS];          // code points, logical order
    std::uint32_t offsets[TEXT_ARENA_CPS + 2];  // byte offset of each slot; [n] = length
    std::uint8_t initial[TEXT_ARENA_CPS];       // initial bidi classes
    std::uint8_t classes[TEXT_ARENA_CPS];       // working bidi classes
    std::uint8_t levels[TEXT_ARENA_CPS];        // resolved embedding levels
    std::uint8_t para_levels[TEXT_ARENA_CPS];   // paragraph direction of each slot
    std::uint8_t consumed[TEXT_ARENA_CPS];      // merged into a ligature
    std::uint8_t forms[TEXT_ARENA_CPS];         // Arabic joining forms
    std::uint8_t line_levels[TEXT_ARENA_CPS];   // current line after rule L1
    std::uint32_t glyphs[TEXT_ARENA_CPS];       // glyph of each slot
    std::uint32_t visual[TEXT_ARENA_CPS];       // line: logical index per visual position
    std::uint32_t order[TEXT_ARENA_CPS];        // line: visible slots in visual order
    std::uint32_t components[16];               // Arabic ligature component positions
    double advances[TEXT_ARENA_CPS];            // advance of each slot in pixels
    double xpos[TEXT_ARENA_CPS];                // x of each slot in the current line
    std::uint8_t bidi_scratch[bidi_scratch_size(TEXT_ARENA_CPS)];
};

// Bytes of the regions before the bidi scratch.
constexpr std::uint64_t TEXT_ARENA_FIXED_BYTES = offsetof(ShapeArena, bidi_scratch);
static_assert(TEXT_ARENA_FIXED_BYTES == 176200);
static_assert(offsetof(ShapeArena, advances) % 8 == 0);
static_assert(sizeof(ShapeArena) == TEXT_ARENA_FIXED_BYTES + bidi_scratch_size(TEXT_ARENA_CPS));

// The Arabic lookup plan of a painter's current font.
struct GsubPlan {
    std::uint64_t ready;     // 1 once a GSUB with 'arab' and a default language system was found
    std::uint64_t gsub_off;  // offset of the GSUB table
    std::uint64_t lookup_list_off;   // offset of GSUB's LookupList
    std::uint64_t glyph_class_off;   // offset of GDEF's GlyphClassDef, 0 when none
    std::uint64_t lookup_count;      // 0..48
    std::uint16_t lookup_index[48];  // ascending, no duplicates
    std::uint32_t feature_mask[48];  // OR of the feature bits referencing each lookup
};

// Resets a plan to "no plan".
void gsub_plan_init(GsubPlan* plan);

// Bytes of one shaping arena (4096 code points and the bidi scratch): 279,488.
std::uint64_t text_arena_size();
