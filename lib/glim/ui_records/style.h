// Styles of UI nodes: tagged colour values, the base style with its set mask, the
// per-state overrides, property choice for a state and the fluid font size.
#pragma once

#include <cstdint>

// A colour word whose top byte is a tag: 0 literal 0xRRGGBB, 1 palette index, 2 none
// (nothing is drawn for the property), 3 unset (the next level decides).
using StyleValue = std::uint32_t;

constexpr std::uint32_t STYLE_TAG_RGB = 0, STYLE_TAG_PALETTE = 1, STYLE_TAG_NONE = 2,
                        STYLE_TAG_UNSET = 3;

// Set bits of the style's properties; some bits cover a group of fields.
constexpr std::uint32_t STYLE_BG = 0x1;
constexpr std::uint32_t STYLE_BORDER_COLOUR = 0x2;
constexpr std::uint32_t STYLE_TEXT_COLOUR = 0x4;
constexpr std::uint32_t STYLE_BORDER_WIDTH = 0x8;
constexpr std::uint32_t STYLE_RADIUS = 0x10;
constexpr std::uint32_t STYLE_PAD_X = 0x20;
constexpr std::uint32_t STYLE_PAD_Y = 0x40;
constexpr std::uint32_t STYLE_FONT_SIZE = 0x80;
constexpr std::uint32_t STYLE_WEIGHT = 0x100;
constexpr std::uint32_t STYLE_ITALIC = 0x200;
constexpr std::uint32_t STYLE_ALIGN = 0x400;
constexpr std::uint32_t STYLE_OPACITY = 0x800;
constexpr std::uint32_t STYLE_FONT_FACE = 0x1000;
constexpr std::uint32_t STYLE_LETTER_SPACING = 0x2000;
constexpr std::uint32_t STYLE_WORD_SPACING = 0x4000;
constexpr std::uint32_t STYLE_LINE_HEIGHT = 0x8000;  // factor and height
constexpr std::uint32_t STYLE_KERNING = 0x10000;
constexpr std::uint32_t STYLE_OUTLINE = 0x20000;      // width and colour
constexpr std::uint32_t STYLE_TEXT_SHADOW = 0x40000;  // dx, dy and colour
constexpr std::uint32_t STYLE_TEXT_GRADIENT = 0x80000;
constexpr std::uint32_t STYLE_FIXED_W = 0x100000;
constexpr std::uint32_t STYLE_FIXED_H = 0x200000;
constexpr std::uint32_t STYLE_DIRECTION = 0x400000;
constexpr std::uint32_t STYLE_BG_GRADIENT = 0x800000;  // colour, alphas, direction
constexpr std::uint32_t STYLE_BOX_SHADOW = 0x1000000;  // lift, blur, alpha, colour
constexpr std::uint32_t STYLE_GLOW = 0x2000000;        // colour, centre, radii, strength
constexpr std::uint32_t STYLE_FLUID = 0x4000000;       // min, max, base, factor

// Set bits of a state override.
constexpr std::uint8_t STYLE_STATE_BG = 0x1, STYLE_STATE_BORDER = 0x2, STYLE_STATE_TEXT = 0x4,
                       STYLE_STATE_OPACITY = 0x8;

// The base style. Lengths are design units (dp); a property is in effect only while
// its bit is in the mask.
struct Style {
    StyleValue bg;
    StyleValue border_colour;
    StyleValue text_colour;
    std::uint16_t border_width;
    std::uint16_t radius;
    std::uint16_t pad_x;
    std::uint16_t pad_y;
    std::uint16_t font_size;
    std::uint16_t font_weight;
    std::uint16_t italic;
    std::uint16_t font_face;  // 0 the painter's current font, 1..3 its fonts 1..3
    std::uint8_t align;       // 0 start, 1 centre, 2 end
    std::uint8_t opacity;
    std::int16_t letter_spacing;
    std::int16_t word_spacing;
    std::uint16_t line_height_factor;  // per mille of the font size
    std::uint16_t line_height;         // wins over the factor when non-zero
    std::uint8_t kerning;
    std::uint16_t outline_width;
    std::int16_t text_shadow_dx;
    std::int16_t text_shadow_dy;
    StyleValue outline_colour;
    StyleValue text_shadow_colour;
    StyleValue text_gradient_colour;
    std::uint16_t fixed_w;
    std::uint16_t fixed_h;
    std::uint8_t direction;  // 1 left-to-right, 2 right-to-left, else automatic
    StyleValue bg_gradient_colour;
    std::uint8_t gradient_alpha0;
    std::uint8_t gradient_alpha1;
    std::int16_t gradient_dx;  // per mille
    std::int16_t gradient_dy;
    std::int16_t shadow_lift;
    std::uint16_t shadow_blur;
    std::uint8_t shadow_alpha;
    StyleValue shadow_colour;
    StyleValue glow_colour;
    std::int16_t glow_cx;  // per mille of w, h
    std::int16_t glow_cy;
    std::uint16_t glow_rx;
    std::uint16_t glow_ry;
    std::uint16_t glow_strength;  // per mille
    std::uint16_t fluid_min;
    std::uint16_t fluid_max;
    std::int16_t fluid_base;
    std::uint16_t fluid_factor;  // per mille
    std::uint32_t mask;
};

// One state's overrides: three colours and an opacity with their own set bits.
struct StateStyle {
    StyleValue bg;
    StyleValue border_colour;
    StyleValue text_colour;
    std::uint8_t opacity;
    std::uint8_t bits;
};

// A base style and the overrides of the states 1..5 (hover, pressed, focused,
// disabled, checked), in that order.
struct StyleBlock {
    Style base;
    StateStyle states[5];
};

// Tagged values.
constexpr StyleValue style_rgb(std::uint32_t c) {
    return c & 0xFFFFFFu;
}
constexpr StyleValue style_palette(std::uint32_t i) {
    return (i & 0xFFFFFFu) | 0x1000000u;
}
constexpr StyleValue style_none() {
    return 0x2000000u;
}
constexpr StyleValue style_unset() {
    return 0x3000000u;
}
constexpr std::uint32_t style_tag(StyleValue v) {
    return v >> 24;
}
constexpr std::uint32_t style_payload(StyleValue v) {
    return v & 0xFFFFFFu;
}
constexpr bool style_is_colour(StyleValue v) {
    return style_tag(v) < 2;
}

// Initial values, mask 0 (padding bytes zeroed too, so records compare bytewise).
void style_init(Style* style);
void style_state_init(StateStyle* ss);
void style_block_init(StyleBlock* block);
Style* style_self(StyleBlock* block);

// Builders: dst = src with one property (or the pair named) changed and its bit(s)
// set; dst and src may be the same record.
void style_with_bg(Style* dst, const Style* src, StyleValue v);
void style_with_border(Style* dst, const Style* src, StyleValue colour, std::uint16_t width);
void style_with_text_colour(Style* dst, const Style* src, StyleValue v);
void style_with_radius(Style* dst, const Style* src, std::uint16_t r);
void style_with_border_width(Style* dst, const Style* src, std::uint16_t w);
void style_with_padding(Style* dst, const Style* src, std::uint16_t x, std::uint16_t y);
void style_with_font(Style* dst, const Style* src, std::uint16_t face, std::uint16_t size);
void style_with_align(Style* dst, const Style* src, std::uint8_t a);
// Values of 256 and more are stored as 255.
void style_with_opacity(Style* dst, const Style* src, std::uint32_t o);
void style_state_with_bg(StateStyle* dst, const StateStyle* src, StyleValue v);

// The slot of state 1..5; any other index gives the hover slot.
StateStyle* style_state_slot(StyleBlock* block, std::int32_t state);
const StateStyle* style_state_slot(const StyleBlock* block, std::int32_t state);
// Stores the slot of state 1..5; other indexes are ignored.
void style_set_state_slot(StyleBlock* block, std::int32_t state, const StateStyle* ss);

// The field value when the bit is in the mask, else the default.
std::int64_t style_pick(const Style* style, std::uint32_t bit, std::int64_t value,
                        std::int64_t def);
// The same, with the tested bits (mask & bit) written to *bits.
std::int64_t style_pick_bit(const Style* style, std::uint32_t bit, std::int64_t value,
                            std::int64_t def, std::uint32_t* bits);

std::uint8_t style_direction(const Style* style);
std::uint16_t style_fixed_w(const Style* style);
std::uint16_t style_fixed_h(const Style* style);
bool style_has_fixed_w(const Style* style);
bool style_has_fixed_h(const Style* style);

// The state's value when given and not unset, else the base's, else the default;
// a value of tag none is a real choice.
StyleValue style_resolve_colour(StyleValue state_value, bool state_given, StyleValue base_value,
                                bool base_given, StyleValue def);
// A colour property for a state index (0 normal ... 5 checked); state 0 (and any
// index outside 1..5) consults only the base style.
StyleValue style_bg_for(const StyleBlock* block, std::int32_t state, StyleValue def);
StyleValue style_border_for(const StyleBlock* block, std::int32_t state, StyleValue def);
StyleValue style_text_for(const StyleBlock* block, std::int32_t state, StyleValue def);
// The slot's opacity when it gives one (states 1..5), else the base's, else 255.
std::uint8_t style_opacity_for(const StyleBlock* block, std::int32_t state);

// Fluid font size: hi for input 0, else base + (factor * input + 500) / 1000
// (truncated toward zero) kept within [lo, hi]; hi when lo > hi.
std::int64_t style_fluid_clamp(std::int64_t lo, std::int64_t base, std::int64_t factor,
                               std::int64_t hi, std::int64_t input);
std::int64_t style_fluid_size(const Style* style, std::int64_t input);
