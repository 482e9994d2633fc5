// Arabic shaping: glyph ids for the code points of a shaped text, with mirroring at odd
// bidi levels and Arabic joining. Joined letters take their forms from the font's GSUB
// lookups for the 'arab' script (single and ligature substitution), or, when the font
// has none, from the Unicode presentation forms and two-letter ligatures of the
// property block. The GsubPlan lists the lookups to apply and is built once per font.
//
// Fonts are outside input: every GSUB and GDEF offset is checked against its table
// before it is read, a lookup index is checked against the lookup list, and a damaged
// structure takes no part in shaping; nothing is read outside the tables.
#pragma once

#include <cstdint>

#include "lib/glim/text/font_reader.h"
#include "lib/glim/unicode/textstate.h"
#include "lib/glim/unicode/ucd.h"

// Feature bits of a plan entry.
constexpr std::uint32_t ARABIC_ISOL = 1, ARABIC_FINA = 2, ARABIC_INIT = 4, ARABIC_MEDI = 8,
                        ARABIC_RLIG = 16, ARABIC_LIGA = 32, ARABIC_REQUIRED = 64;
// Lookups one plan holds.
constexpr std::uint64_t ARABIC_MAX_LOOKUPS = 48;
// Component positions a ligature may record (17 components at most).
constexpr std::uint64_t ARABIC_MAX_COMPONENTS = 16;

// Joining forms of the per-position forms array.
constexpr std::uint8_t ARABIC_FORM_ISOLATED = 0, ARABIC_FORM_FINAL = 1, ARABIC_FORM_INITIAL = 2,
                       ARABIC_FORM_MEDIAL = 3;
constexpr std::uint8_t ARABIC_FORM_ARABIC = 254;  // Arabic, but not a joining letter
constexpr std::uint8_t ARABIC_FORM_NONE = 255;    // never shaped

// Results of arabic_shape.
constexpr std::uint32_t ARABIC_NONE = 0, ARABIC_GSUB = 1, ARABIC_FALLBACK = 2;

// --- The plan.

void arabic_plan_init(GsubPlan* plan);
// Builds the plan of a font from empty; true when at least one lookup was taken.
bool arabic_plan_build(const FontFile* font, GsubPlan* plan);
std::uint64_t arabic_plan_ready(const GsubPlan* plan);
std::uint64_t arabic_plan_count(const GsubPlan* plan);
// Feature mask of entry i; 0 for an entry not in use.
std::uint32_t arabic_plan_mask(const GsubPlan* plan, std::uint64_t i);

// --- Shaping.

// Fills glyphs, consumed and forms for n positions (component positions: 16 u32 of
// scratch). Returns ARABIC_NONE when the text holds no Arabic letter (glyphs and consumed
// are filled all the same), ARABIC_GSUB or ARABIC_FALLBACK.
std::uint32_t arabic_shape(const UcdBlock* block, const FontFile* font, const GsubPlan* plan,
                           bool use_gsub, const std::uint32_t* cps, const std::uint8_t* initial,
                           const std::uint8_t* levels, std::uint64_t n, std::uint32_t* glyphs,
                           std::uint8_t* consumed, std::uint8_t* forms, std::uint32_t* components);
// Joining forms of n positions; returns the number of Arabic letters (class AL).
std::uint64_t arabic_joining_forms(const UcdBlock* block, const std::uint32_t* cps,
                                   const std::uint8_t* initial, std::uint64_t n,
                                   std::uint8_t* forms);
// Form 0..3 -> feature bit 1, 2, 4, 8; anything else 0.
constexpr std::uint32_t arabic_form_mask(std::uint32_t form) {
    return form <= 3 ? 1u << form : 0;
}
// L, D and C join toward the following character; R, D and C toward the preceding one.
constexpr bool arabic_joins_forward(std::uint32_t type) {
    return type == JOIN_L || type == JOIN_D || type == JOIN_C;
}
constexpr bool arabic_joins_backward(std::uint32_t type) {
    return type == JOIN_R || type == JOIN_D || type == JOIN_C;
}

// --- GSUB and GDEF readers. Offsets are absolute offsets into the font file.

std::uint16_t arabic_u16(const FontFile* font, std::uint64_t off);
bool arabic_tag_is(const FontFile* font, std::uint64_t off, const char* tag);
// Feature bit of the feature tag at off; 0 for other tags.
std::uint32_t arabic_feature_mask(const FontFile* font, std::uint64_t off);
// Enters a lookup index with feature bits (ascending, no duplicates, at most 48).
void arabic_plan_add(GsubPlan* plan, std::uint32_t index, std::uint32_t bits);
// Enters the lookups of feature `index` of the FeatureList at `feature_list`; indices
// beyond the FeatureList or the LookupList are skipped.
void arabic_plan_feature(const FontFile* font, GsubPlan* plan, std::uint64_t feature_list,
                         std::uint32_t index, std::uint32_t bits);
// Coverage index of a glyph, or -1.
std::int64_t arabic_coverage(const FontFile* font, std::uint64_t coverage, std::uint32_t glyph);
// True for a glyph of GDEF class 3.
bool arabic_is_mark(const FontFile* font, const GsubPlan* plan, std::uint32_t glyph);
// Offset of planned lookup i, 0 when it is out of range or damaged.
std::uint64_t arabic_lookup_offset(const FontFile* font, const GsubPlan* plan, std::uint64_t i);
// Lookup type of planned lookup i (an extension lookup gives the type of its first
// subtable); 0 when damaged.
std::uint32_t arabic_lookup_type(const FontFile* font, const GsubPlan* plan, std::uint64_t i);
bool arabic_ignores_marks(const FontFile* font, const GsubPlan* plan, std::uint64_t i);
// Offset of subtable j of the lookup at lookup_off, through its own extension record when
// the lookup is an extension; 0 when absent, damaged, or of another type than the first.
std::uint64_t arabic_subtable(const FontFile* font, std::uint64_t lookup_off, std::uint64_t j);
// Planned single-substitution lookup i applied to a glyph (the glyph itself when no
// subtable applies).
std::uint32_t arabic_single_subst(const FontFile* font, const GsubPlan* plan, std::uint64_t i,
                                  std::uint32_t glyph);
// Planned ligature lookup i applied at `position`: true when a ligature formed; the
// positions it absorbed are marked consumed and listed in components.
bool arabic_ligature_subst(const FontFile* font, const GsubPlan* plan, std::uint64_t i,
                           std::uint32_t* glyphs, std::uint8_t* consumed, std::uint64_t n,
                           std::uint64_t position, std::uint32_t* components,
                           std::uint64_t capacity, std::uint64_t* out_count);

// Elements of the caller's arrays.
inline std::uint8_t arabic_u8(const std::uint8_t* base, std::uint64_t i) {
    return base[i];
}
inline void arabic_set_u8(std::uint8_t* base, std::uint64_t i, std::uint8_t v) {
    base[i] = v;
}
inline std::uint32_t arabic_u32(const std::uint32_t* base, std::uint64_t i) {
    return base[i];
}
inline void arabic_set_u32(std::uint32_t* base, std::uint64_t i, std::uint32_t v) {
    base[i] = v;
}
