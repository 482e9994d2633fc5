// Per-painter text state records: the Arabic GSUB lookup plan and the size of the
// complex-text shaping arena. They sit low in the library graph because every
// painter embeds or allocates them.
#pragma once

#include <cstdint>

// The Arabic lookup plan of a painter's current font.
struct GsubPlan {
    std::uint64_t ready;              // 1 once a GSUB with 'arab' and a default language system was found
    std::uint64_t gsub_off;           // offset of the GSUB table
    std::uint64_t lookup_list_off;    // offset of GSUB's LookupList
    std::uint64_t glyph_class_off;    // offset of GDEF's GlyphClassDef, 0 when none
    std::uint64_t lookup_count;       // 0..48
    std::uint16_t lookup_index[48];   // ascending, no duplicates
    std::uint32_t feature_mask[48];   // OR of the feature bits referencing each lookup
};

// Resets a plan to "no plan".
void gsub_plan_init(GsubPlan* plan);

// Bytes of one shaping arena (4096 code points and the bidi scratch).
std::uint64_t text_arena_size();
