/*
 * Creates and edits style records and works out which value applies to a property in a given
 * state. Builders store a value and set its mask bit together, and the mask, not the value, tells
 * whether a property was given. The lookups for a state try its override first, then the base
 * style, then the caller's default. States 1 to 5 map to array slots 0 to 4, while state 0 has no
 * slot and reads the base alone. Records must be initialised before builders or lookups use them.
 */
#include "lib/glim/ui_records/style.h"

#include <cstring>

// Colours need an explicit unset value because a zeroed word has the literal tag and would mean
// the colour 0x000000. With the mask at 0, the other defaults matter once a bit is set: the
// gradient runs straight down (0, 1000 per mille), and the glow is centred at 500, half the width
// and height.
void style_init(Style* style) {
    std::memset(style, 0, sizeof *style);
    style->bg = style_unset();
    style->border_colour = style_unset();
    style->text_colour = style_unset();
    style->opacity = 255;
    style->kerning = 1;
    style->outline_colour = style_unset();
    style->text_shadow_colour = style_unset();
    style->text_gradient_colour = style_unset();
    style->bg_gradient_colour = style_unset();
    style->gradient_alpha0 = 255;
    style->gradient_alpha1 = 255;
    style->gradient_dx = 0;
    style->gradient_dy = 1000;
    style->shadow_colour = style_unset();
    style->glow_colour = style_unset();
    style->glow_cx = 500;
    style->glow_cy = 500;
    style->glow_rx = 500;
    style->glow_ry = 500;
}

// No override bit is set, so a fresh slot defers to the base style for every property it can hold.
void style_state_init(StateStyle* ss) {
    std::memset(ss, 0, sizeof *ss);
    ss->bg = style_unset();
    ss->border_colour = style_unset();
    ss->text_colour = style_unset();
    ss->opacity = 255;
}

void style_block_init(StyleBlock* block) {
    style_init(&block->base);
    for (StateStyle& ss : block->states) style_state_init(&ss);
}

Style* style_self(StyleBlock* block) {
    return &block->base;
}

// Every builder copies through a temporary so that dst and src may alias.
void style_with_bg(Style* dst, const Style* src, StyleValue v) {
    Style s = *src;
    s.bg = v;
    s.mask |= STYLE_BG;
    *dst = s;
}

void style_with_border(Style* dst, const Style* src, StyleValue colour, std::uint16_t width) {
    Style s = *src;
    s.border_colour = colour;
    s.border_width = width;
    // Both bits are set, so the width counts as given even when it is 0. style_with_border_width
    // sets only its own bit and leaves the colour's as it was.
    s.mask |= STYLE_BORDER_COLOUR | STYLE_BORDER_WIDTH;
    *dst = s;
}

void style_with_text_colour(Style* dst, const Style* src, StyleValue v) {
    Style s = *src;
    s.text_colour = v;
    s.mask |= STYLE_TEXT_COLOUR;
    *dst = s;
}

void style_with_radius(Style* dst, const Style* src, std::uint16_t r) {
    Style s = *src;
    s.radius = r;
    s.mask |= STYLE_RADIUS;
    *dst = s;
}

void style_with_border_width(Style* dst, const Style* src, std::uint16_t w) {
    Style s = *src;
    s.border_width = w;
    s.mask |= STYLE_BORDER_WIDTH;
    *dst = s;
}

void style_with_padding(Style* dst, const Style* src, std::uint16_t x, std::uint16_t y) {
    Style s = *src;
    s.pad_x = x;
    s.pad_y = y;
    s.mask |= STYLE_PAD_X | STYLE_PAD_Y;
    *dst = s;
}

void style_with_font(Style* dst, const Style* src, std::uint16_t face, std::uint16_t size) {
    Style s = *src;
    s.font_face = face;
    s.font_size = size;
    s.mask |= STYLE_FONT_FACE | STYLE_FONT_SIZE;
    *dst = s;
}

void style_with_align(Style* dst, const Style* src, std::uint8_t a) {
    Style s = *src;
    s.align = a;
    s.mask |= STYLE_ALIGN;
    *dst = s;
}

void style_with_opacity(Style* dst, const Style* src, std::uint32_t o) {
    Style s = *src;
    // Clamping comes before the narrowing cast, which would otherwise turn 300 into 44.
    s.opacity = static_cast<std::uint8_t>(o >= 256 ? 255 : o);
    s.mask |= STYLE_OPACITY;
    *dst = s;
}

void style_state_with_bg(StateStyle* dst, const StateStyle* src, StyleValue v) {
    StateStyle s = *src;
    s.bg = v;
    // Overrides record their set bits in the slot's own small field, which uses the STYLE_STATE
    // constants and not those of the base mask.
    s.bits |= STYLE_STATE_BG;
    *dst = s;
}

// The result is never null, but state 0 yields the hover slot too, so writing through the pointer
// for the normal state changes hover.
StateStyle* style_state_slot(StyleBlock* block, std::int32_t state) {
    if (state < 1 || state > 5) state = 1;
    return &block->states[state - 1];
}

const StateStyle* style_state_slot(const StyleBlock* block, std::int32_t state) {
    if (state < 1 || state > 5) state = 1;
    return &block->states[state - 1];
}

// Unlike style_state_slot, an index without a slot changes nothing here. The set bits are copied
// along, so the earlier overrides of that state are replaced as a whole.
void style_set_state_slot(StyleBlock* block, std::int32_t state, const StateStyle* ss) {
    if (state < 1 || state > 5) return;
    block->states[state - 1] = *ss;
}

// The caller must pass the field that belongs to the bit, since nothing here ties the two
// together. If several bits are passed, one of them being set is enough to choose the value.
std::int64_t style_pick(const Style* style, std::uint32_t bit, std::int64_t value,
                        std::int64_t def) {
    return (style->mask & bit) ? value : def;
}

std::int64_t style_pick_bit(const Style* style, std::uint32_t bit, std::int64_t value,
                            std::int64_t def, std::uint32_t* bits) {
    // The output is optional. A non-zero result tells the caller that the value was given
    // explicitly, even where it equals the default.
    if (bits) *bits = style->mask & bit;
    return style_pick(style, bit, value, def);
}

std::uint8_t style_direction(const Style* style) {
    return (style->mask & STYLE_DIRECTION) ? style->direction : 0;
}
// Returns the stored field without looking at the mask; style_has_fixed_w tells whether it is in
// effect.
std::uint16_t style_fixed_w(const Style* style) {
    return style->fixed_w;
}
std::uint16_t style_fixed_h(const Style* style) {
    return style->fixed_h;
}
bool style_has_fixed_w(const Style* style) {
    return (style->mask & STYLE_FIXED_W) != 0;
}
bool style_has_fixed_h(const Style* style) {
    return (style->mask & STYLE_FIXED_H) != 0;
}

// A level must be both given and not unset to win. A given state value of 0x3000000 falls through
// to a given base of 0xFF0000, whereas 0x2000000 is returned and stops the search. The default is
// returned unchecked, even if it is itself unset.
StyleValue style_resolve_colour(StyleValue state_value, bool state_given, StyleValue base_value,
                                bool base_given, StyleValue def) {
    if (state_given && style_tag(state_value) != STYLE_TAG_UNSET) return state_value;
    if (base_given && style_tag(base_value) != STYLE_TAG_UNSET) return base_value;
    return def;
}

namespace {

bool state_has_slot(std::int32_t state) {
    return state >= 1 && state <= 5;
}

}  // namespace

StyleValue style_bg_for(const StyleBlock* block, std::int32_t state, StyleValue def) {
    // State 0 gives a null slot here, so the colour falls back to the base. The tests on ss below
    // must come before its fields are read.
    const StateStyle* ss = state_has_slot(state) ? &block->states[state - 1] : nullptr;
    return style_resolve_colour(ss ? ss->bg : style_unset(), ss && (ss->bits & STYLE_STATE_BG),
                                block->base.bg, (block->base.mask & STYLE_BG) != 0, def);
}

StyleValue style_border_for(const StyleBlock* block, std::int32_t state, StyleValue def) {
    const StateStyle* ss = state_has_slot(state) ? &block->states[state - 1] : nullptr;
    return style_resolve_colour(ss ? ss->border_colour : style_unset(),
                                ss && (ss->bits & STYLE_STATE_BORDER), block->base.border_colour,
                                (block->base.mask & STYLE_BORDER_COLOUR) != 0, def);
}

StyleValue style_text_for(const StyleBlock* block, std::int32_t state, StyleValue def) {
    const StateStyle* ss = state_has_slot(state) ? &block->states[state - 1] : nullptr;
    return style_resolve_colour(ss ? ss->text_colour : style_unset(),
                                ss && (ss->bits & STYLE_STATE_TEXT), block->base.text_colour,
                                (block->base.mask & STYLE_TEXT_COLOUR) != 0, def);
}

std::uint8_t style_opacity_for(const StyleBlock* block, std::int32_t state) {
    // The bit decides, not the number, so an override of 0 is a real choice and does not fall back
    // to the base.
    if (state_has_slot(state) && (block->states[state - 1].bits & STYLE_STATE_OPACITY))
        return block->states[state - 1].opacity;
    if (block->base.mask & STYLE_OPACITY) return block->base.opacity;
    return 255;
}

std::int64_t style_fluid_clamp(std::int64_t lo, std::int64_t base, std::int64_t factor,
                               std::int64_t hi, std::int64_t input) {
    // Testing lo > hi first means the two limits below cannot contradict each other.
    if (input == 0 || lo > hi) return hi;
    // Wide arithmetic: factor * input must not overflow; the result is clamped below.
    const __int128 v =
        static_cast<__int128>(base) + (static_cast<__int128>(factor) * input + 500) / 1000;
    // With lo 12, base 8, factor 10 and hi 20, input 800 gives 8 + 8500 / 1000 = 16, and input
    // 1400 gives 22, which is cut to 20. Once both limits are passed, the value fits the narrower
    // return type.
    if (v < lo) return lo;
    if (v > hi) return hi;
    return static_cast<std::int64_t>(v);
}

// The STYLE_FLUID bit is not consulted, so the caller has to test it. Fluid fields left at zero
// give a size of 0.
std::int64_t style_fluid_size(const Style* style, std::int64_t input) {
    return style_fluid_clamp(style->fluid_min, style->fluid_base, style->fluid_factor,
                             style->fluid_max, input);
}
