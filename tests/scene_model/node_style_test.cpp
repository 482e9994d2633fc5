/*
 * Checks the node record, with its flags, hit test, text and icon, and the style records that a
 * node carries. A style pairs each value with a bit in a mask, and a value takes effect only when
 * its bit is set. The resolution tests follow this rule from the slot of the node's current state,
 * through the base style, to a default passed by the caller. The builder tests make sure that
 * value and bit are set together, while other tests write fields directly to make the two
 * disagree. The tests build their records on the stack and share no state.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/style.h"

namespace {

// The node is declared without values, so node_init must set what the tests read later.
UiNode fresh(std::int32_t kind = 2) {
    UiNode n;
    node_init(&n, kind);
    return n;
}

TEST(NodeState, PriorityDisabledPressedCheckedHoverFocused) {
    // Each row sets competing flags, and the strongest one must decide the state. The password
    // flag is no state of its own and leaves the node normal.
    struct Case {
        std::uint32_t flags;
        std::int32_t state;
    } cases[] = {
        {0, UI_STATE_NORMAL},
        {NODE_FOCUSED, UI_STATE_FOCUSED},
        {NODE_HOVER | NODE_FOCUSED, UI_STATE_HOVER},
        {NODE_CHECKED | NODE_HOVER, UI_STATE_CHECKED},
        {NODE_PRESSED | NODE_CHECKED, UI_STATE_PRESSED},
        {NODE_PRESSED | NODE_HOVER, UI_STATE_PRESSED},
        {NODE_DISABLED | NODE_PRESSED, UI_STATE_DISABLED},
        {NODE_DISABLED | NODE_CHECKED | NODE_HOVER | NODE_FOCUSED, UI_STATE_DISABLED},
        {NODE_PASSWORD, UI_STATE_NORMAL},
    };
    for (const Case& c : cases) {
        UiNode n = fresh();
        node_set_flags(&n, c.flags);
        EXPECT_EQ(node_state(&n), c.state) << "flags " << c.flags;
    }
}

TEST(NodeHit, HalfOpenAndNeverWhileDisabled) {
    UiNode n = fresh();
    // The area runs from 10 up to but not including 40 in x, and from 20 up to 60 in y. Two nodes
    // that share an edge therefore never both take the same point.
    node_set_rect(&n, 10, 20, 30, 40);
    EXPECT_TRUE(node_hit(&n, 10, 20));
    EXPECT_TRUE(node_hit(&n, 39.9, 59.9));
    EXPECT_FALSE(node_hit(&n, 40, 20));  // right edge
    EXPECT_FALSE(node_hit(&n, 10, 60));  // bottom edge
    EXPECT_FALSE(node_hit(&n, 9.99, 30));
    // The point tested next lies well inside, so the disabled flag alone causes the miss.
    node_set_disabled(&n, true);
    EXPECT_FALSE(node_hit(&n, 15, 25));
    EXPECT_EQ(node_x(&n), 10);
    EXPECT_EQ(node_y(&n), 20);
    EXPECT_EQ(node_w(&n), 30);
    EXPECT_EQ(node_h(&n), 40);
}

TEST(NodeFlags, DisableClearsHoverAndPressedForGood) {
    UiNode n = fresh();
    node_set_hover(&n, true);
    node_set_pressed(&n, true);
    // Focus is set along with hover and pressed to show that disabling clears only the latter two.
    node_set_focused(&n, true);
    node_set_disabled(&n, true);
    EXPECT_FALSE(node_is_hover(&n));
    EXPECT_FALSE(node_is_pressed(&n));
    EXPECT_TRUE(node_is_focused(&n));
    EXPECT_TRUE(node_is_disabled(&n));
    // Enabling again must not bring back the cleared flags; otherwise a node could look pressed
    // with no pointer on it.
    node_set_disabled(&n, false);
    EXPECT_FALSE(node_is_hover(&n));
    EXPECT_FALSE(node_is_pressed(&n));
    EXPECT_FALSE(node_is_disabled(&n));
}

TEST(NodeFlags, FlagsOfCarriesFocusButNotPassword) {
    UiNode n = fresh();
    // Sets the six lowest flags at once. The carried set is 0x1F, so the password bit 0x20 stays
    // out, although the node still stores it.
    node_set_flags(&n, 0x3F);
    EXPECT_EQ(node_flags_of(&n), 0x1Fu);
    // A third argument of 0 clears the flags in the mask and leaves the others: 0x3F without 0x11
    // is 0x2E.
    node_set_flag(&n, NODE_CHECKED | NODE_HOVER, 0);
    EXPECT_EQ(n.flags, 0x2Eu);
    node_set_password(&n, false);
    EXPECT_FALSE(node_is_password(&n));
}

TEST(NodeInit, FreshNodeDefaults) {
    UiNode n = fresh(7);
    EXPECT_EQ(node_kind(&n), 7);
    EXPECT_EQ(node_lines(&n), 1u);
    node_set_lines(&n, 3);
    EXPECT_EQ(node_lines(&n), 3u);
    EXPECT_EQ(node_text(&n), nullptr);
    EXPECT_FALSE(node_has_icon(&n));
    EXPECT_EQ(node_style(&n)->mask, 0u);
    EXPECT_EQ(node_style(&n)->bg, style_unset());
    // The five states other than normal have a slot each, numbered from 1. A fresh slot has no
    // bits set, so nothing in it overrides the base style.
    for (int s = 1; s <= 5; ++s) {
        EXPECT_EQ(style_state_slot(node_style_block(&n), s)->bits, 0);
        EXPECT_EQ(style_state_slot(node_style_block(&n), s)->opacity, 255);
    }
    static const char text[] = "abc";
    node_set_text(&n, text, 3);
    EXPECT_EQ(node_text(&n), text);  // borrowed, not copied
    EXPECT_EQ(node_text_len(&n), 3u);
    UiBitmap bmp{};
    node_set_icon_bitmap(&n, &bmp);
    EXPECT_TRUE(node_has_icon(&n));
    EXPECT_EQ(node_icon_kind(&n), NODE_ICON_BITMAP);
    // The kind follows the last setter even for a null image, but the node then counts as having
    // no icon. Code that draws icons has to ask node_has_icon and not only look at the kind.
    node_set_icon_image(&n, nullptr);
    EXPECT_EQ(node_icon_kind(&n), NODE_ICON_IMAGE);
    EXPECT_FALSE(node_has_icon(&n));
}

TEST(NodeStyle, SetStyleKeepsStateSlots) {
    UiNode n = fresh();
    StateStyle hover;
    style_state_init(&hover);
    style_state_with_bg(&hover, &hover, style_palette(4));
    style_set_state_slot(node_style_block(&n), UI_STATE_HOVER, &hover);
    Style s;
    style_init(&s);
    style_with_radius(&s, &s, 9);
    // Replaces only the base style in the node's block. The hover slot stored before must survive,
    // so the two can be set in either order.
    node_set_style(&n, &s);
    EXPECT_EQ(node_style(&n)->radius, 9);
    EXPECT_EQ(style_state_slot(node_style_block(&n), 1)->bg, style_palette(4));
}

TEST(StyleValue, TagsAndPayloads) {
    // A style value keeps its tag in the top byte and the payload in the lower 24 bits. The stray
    // 0xAB must be dropped, or it would be read as a tag.
    EXPECT_EQ(style_rgb(0xAB123456), 0x123456u);
    EXPECT_EQ(style_palette(14), 0x100000Eu);
    EXPECT_EQ(style_tag(style_none()), STYLE_TAG_NONE);
    EXPECT_EQ(style_tag(style_unset()), STYLE_TAG_UNSET);
    EXPECT_EQ(style_payload(style_palette(7)), 7u);
    // Black has payload 0 and must still count as a colour; unset and none are told apart by their
    // tags, not by a zero value.
    EXPECT_TRUE(style_is_colour(style_rgb(0)));
    EXPECT_TRUE(style_is_colour(style_palette(3)));
    EXPECT_FALSE(style_is_colour(style_none()));
    EXPECT_FALSE(style_is_colour(style_unset()));
}

TEST(StyleInit, InitialValues) {
    Style s;
    // Fills the record with a pattern first, so that a field style_init leaves out does not pass
    // by accidentally holding zero.
    std::memset(&s, 0xAB, sizeof s);
    style_init(&s);
    EXPECT_EQ(s.mask, 0u);
    EXPECT_EQ(s.opacity, 255);
    EXPECT_EQ(s.kerning, 1);
    EXPECT_EQ(s.gradient_alpha0, 255);
    EXPECT_EQ(s.gradient_alpha1, 255);
    EXPECT_EQ(s.gradient_dx, 0);
    EXPECT_EQ(s.gradient_dy, 1000);
    EXPECT_EQ(s.glow_cx, 500);
    EXPECT_EQ(s.glow_ry, 500);
    EXPECT_EQ(s.border_width, 0);
    for (StyleValue v :
         {s.bg, s.border_colour, s.text_colour, s.outline_colour, s.text_shadow_colour,
          s.text_gradient_colour, s.bg_gradient_colour, s.shadow_colour, s.glow_colour})
        EXPECT_EQ(v, style_unset());
}

TEST(StyleBuilders, SetOnlyTheirBitsAndAllowAliasing) {
    Style base;
    style_init(&base);
    // Each builder copies src to dst, stores its values and adds its bits. Border sets the colour
    // and the width bit, 0x2 and 0x8, which gives 0xA. Lambdas without captures convert to the
    // plain function pointer.
    struct Case {
        const char* name;
        void (*apply)(Style* dst, const Style* src);
        std::uint32_t bits;
    } cases[] = {
        {"bg", [](Style* d, const Style* s) { style_with_bg(d, s, style_palette(3)); }, 0x1},
        {"border", [](Style* d, const Style* s) { style_with_border(d, s, style_rgb(1), 2); }, 0xA},
        {"text", [](Style* d, const Style* s) { style_with_text_colour(d, s, style_none()); }, 0x4},
        {"radius", [](Style* d, const Style* s) { style_with_radius(d, s, 4); }, 0x10},
        {"border width", [](Style* d, const Style* s) { style_with_border_width(d, s, 3); }, 0x8},
        {"padding", [](Style* d, const Style* s) { style_with_padding(d, s, 5, 6); }, 0x60},
        {"font", [](Style* d, const Style* s) { style_with_font(d, s, 1, 18); }, 0x1080},
        {"align", [](Style* d, const Style* s) { style_with_align(d, s, 2); }, 0x400},
        {"opacity", [](Style* d, const Style* s) { style_with_opacity(d, s, 10); }, 0x800},
    };
    for (const Case& c : cases) {
        // Left without values on purpose: the mask can only match if the builder copies it from
        // src before adding its bits.
        Style dst;
        c.apply(&dst, &base);
        EXPECT_EQ(dst.mask, c.bits) << c.name;
        // Source and destination are the same record here, the way callers chain builders on one
        // style.
        Style same = base;
        same.mask = 0x40000000;  // an unrelated bit survives
        c.apply(&same, &same);
        EXPECT_EQ(same.mask, c.bits | 0x40000000) << c.name;
    }
    Style s = base;
    style_with_padding(&s, &s, 5, 6);
    style_with_font(&s, &s, 2, 18);
    EXPECT_EQ(s.pad_x, 5);
    EXPECT_EQ(s.pad_y, 6);
    EXPECT_EQ(s.font_face, 2);
    EXPECT_EQ(s.font_size, 18);
}

TEST(StyleBuilders, OpacityStoresAtMost255) {
    Style s;
    style_init(&s);
    // Opacity is clamped before it is stored. Cutting 256 down to eight bits would give 0 and make
    // an opaque element invisible.
    for (auto [in, out] : {std::pair{300u, 255}, {256u, 255}, {255u, 255}, {17u, 17}, {0u, 0}}) {
        style_with_opacity(&s, &s, in);
        EXPECT_EQ(s.opacity, out) << in;
    }
}

TEST(StyleSlots, OutOfRangeIndexesReadHoverAndStoreNothing) {
    StyleBlock b;
    style_block_init(&b);
    // State s lives at states[s - 1], so valid numbers run from 1 to 5. Reading with any of the
    // tested numbers outside that range gives the first slot instead of an address outside the
    // array.
    EXPECT_EQ(style_state_slot(&b, 0), &b.states[0]);
    EXPECT_EQ(style_state_slot(&b, 9), &b.states[0]);
    EXPECT_EQ(style_state_slot(&b, -3), &b.states[0]);
    EXPECT_EQ(style_state_slot(&b, 5), &b.states[4]);
    StateStyle ss;
    style_state_init(&ss);
    style_state_with_bg(&ss, &ss, style_rgb(0xFF0000));
    const StyleBlock before = b;
    // Writing is stricter than reading: 0 and 6 lie just outside the range and must leave the
    // block unchanged, not overwrite the hover slot.
    style_set_state_slot(&b, 0, &ss);
    style_set_state_slot(&b, 6, &ss);
    EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0);
    style_set_state_slot(&b, 2, &ss);
    EXPECT_EQ(b.states[1].bg, style_rgb(0xFF0000));
}

// Colour resolution: slot (when given and not unset) -> base (same) -> default.
TEST(StyleResolve, ColourTable) {
    const StyleValue red = style_rgb(0xFF0000), blue = style_rgb(0x0000FF), def = style_palette(3);
    // The value and its bit are separate columns so that rows can make them disagree, for example
    // a colour without its bit. None counts as a choice and ends the search, while unset passes it
    // on even when the bit is set.
    struct Case {
        const char* name;
        StyleValue slot;
        bool slot_bit;
        StyleValue base;
        bool base_bit;
        std::int32_t state;
        StyleValue want;
    } cases[] = {
        {"slot wins", red, true, blue, true, 1, red},
        {"slot unset falls to base", style_unset(), true, blue, true, 1, blue},
        {"slot value without bit", red, false, blue, true, 1, blue},
        {"slot none is a choice", style_none(), true, blue, true, 1, style_none()},
        {"base none suppresses default", style_unset(), false, style_none(), true, 1, style_none()},
        {"base unset with bit -> default", style_unset(), false, style_unset(), true, 1, def},
        {"base value without bit -> default", style_unset(), false, blue, false, 1, def},
        {"state 0 ignores the slot", red, true, blue, true, 0, blue},
        {"state 0 ignores the slot, no base", red, true, blue, false, 0, def},
        {"palette index from base", style_unset(), false, style_palette(12), true, 4,
         style_palette(12)},
    };
    for (const Case& c : cases) {
        // Background, border and text colour follow the same rule, so each row runs once per
        // property with the matching fields, bits and resolver.
        for (std::int32_t kind_of_prop = 0; kind_of_prop < 3; ++kind_of_prop) {
            StyleBlock b;
            style_block_init(&b);
            // State 0 has no slot. Its rows fill slot 1 instead, so that a resolver which wrongly
            // reads the first slot returns red and fails.
            const std::int32_t slot_state = c.state == 0 ? 1 : c.state;
            StateStyle* ss = &b.states[slot_state - 1];
            const std::uint8_t sbit = kind_of_prop == 0   ? STYLE_STATE_BG
                                      : kind_of_prop == 1 ? STYLE_STATE_BORDER
                                                          : STYLE_STATE_TEXT;
            const std::uint32_t bbit = kind_of_prop == 0   ? STYLE_BG
                                       : kind_of_prop == 1 ? STYLE_BORDER_COLOUR
                                                           : STYLE_TEXT_COLOUR;
            StyleValue* sfield = kind_of_prop == 0   ? &ss->bg
                                 : kind_of_prop == 1 ? &ss->border_colour
                                                     : &ss->text_colour;
            StyleValue* bfield = kind_of_prop == 0   ? &b.base.bg
                                 : kind_of_prop == 1 ? &b.base.border_colour
                                                     : &b.base.text_colour;
            *sfield = c.slot;
            if (c.slot_bit) ss->bits |= sbit;
            *bfield = c.base;
            if (c.base_bit) b.base.mask |= bbit;
            const StyleValue got = kind_of_prop == 0   ? style_bg_for(&b, c.state, def)
                                   : kind_of_prop == 1 ? style_border_for(&b, c.state, def)
                                                       : style_text_for(&b, c.state, def);
            EXPECT_EQ(got, c.want) << c.name << " property " << kind_of_prop;
        }
    }
}

TEST(StyleResolve, OnlyTheNodesOwnStateSlotCounts) {
    StyleBlock b;
    style_block_init(&b);
    for (int s = 1; s <= 5; ++s)
        style_state_with_bg(&b.states[s - 1], &b.states[s - 1], style_palette(s));
    // Each slot holds a different palette colour, so an index that is off by one gives the wrong
    // colour and not a chance match.
    for (int s = 1; s <= 5; ++s) EXPECT_EQ(style_bg_for(&b, s, 0), style_palette(s));
}

TEST(StyleResolve, OpacityRule) {
    StyleBlock b;
    style_block_init(&b);
    EXPECT_EQ(style_opacity_for(&b, 0), 255);
    EXPECT_EQ(style_opacity_for(&b, 2), 255);
    b.base.opacity = 100;  // value without its bit: not in effect
    EXPECT_EQ(style_opacity_for(&b, 2), 255);
    style_with_opacity(&b.base, &b.base, 100);
    EXPECT_EQ(style_opacity_for(&b, 2), 100);
    // states[1] belongs to state 2. Its 40 has no effect until the bit is set two lines below;
    // then only state 2 changes, while states 0 and 1 keep the base value of 100.
    b.states[1].opacity = 40;
    EXPECT_EQ(style_opacity_for(&b, 2), 100);
    b.states[1].bits |= STYLE_STATE_OPACITY;
    EXPECT_EQ(style_opacity_for(&b, 2), 40);
    EXPECT_EQ(style_opacity_for(&b, 0), 100);
    EXPECT_EQ(style_opacity_for(&b, 1), 100);
}

TEST(StylePick, BitsDecide) {
    Style s;
    style_init(&s);
    EXPECT_EQ(style_pick(&s, STYLE_RADIUS, 7, 3), 3);
    style_with_radius(&s, &s, 7);
    // Starts at 99 to show that the call overwrites it.
    std::uint32_t bits = 99;
    // Two bits are asked for and only the radius bit is set. One match is enough to pick the first
    // value, and the matching bits are handed back.
    EXPECT_EQ(style_pick_bit(&s, STYLE_RADIUS | STYLE_BG, 7, 3, &bits), 7);
    EXPECT_EQ(bits, STYLE_RADIUS);
    s.direction = 2;
    EXPECT_EQ(style_direction(&s), 0);
    s.mask |= STYLE_DIRECTION;
    EXPECT_EQ(style_direction(&s), 2);
    s.fixed_w = 40;
    EXPECT_FALSE(style_has_fixed_w(&s));
    // The getter returns the stored number even without its bit, so callers must ask
    // style_has_fixed_w before using it.
    EXPECT_EQ(style_fixed_w(&s), 40);
    s.mask |= STYLE_FIXED_W;
    EXPECT_TRUE(style_has_fixed_w(&s));
    EXPECT_FALSE(style_has_fixed_h(&s));
}

TEST(StyleFluid, Table) {
    // The size is base + (factor * input + 500) / 1000, held between lo and hi: 10 + 5500 / 1000 =
    // 15 in the first row. The upper limit is applied last, so it wins when lo is larger. An input
    // of 0 gives hi directly; the formula would have given 10, raised to 12.
    struct Case {
        std::int64_t lo, base, factor, hi, input, want;
    } cases[] = {
        {12, 10, 5, 20, 1000, 15},
        {12, 10, 5, 20, 0, 20},
        {12, -100, 5, 20, 1000, 12},
        {30, 10, 5, 20, 1000, 20},             // lo above hi
        {0, 10, 5, 40, -1000, 6},              // -4500 / 1000 truncates toward zero to -4
        {0, 10, 5, 40, 100, 11},               // (500 + 500) / 1000 = 1
        {0, 10, 5, 40, 99, 10},                // (495 + 500) / 1000 = 0
        {0, 0, 65535, 1000, INT64_MAX, 1000},  // a huge input does not overflow
        {0, 0, 65535, 1000, INT64_MIN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(style_fluid_clamp(c.lo, c.base, c.factor, c.hi, c.input), c.want)
            << c.lo << " " << c.base << " " << c.factor << " " << c.hi << " " << c.input;
    Style s;
    style_init(&s);
    s.fluid_min = 12;
    s.fluid_max = 20;
    s.fluid_base = 10;
    s.fluid_factor = 5;
    // Reads the four fluid fields straight from the style. No mask bit is set here, so the result
    // does not depend on one.
    EXPECT_EQ(style_fluid_size(&s, 1000), 15);
    EXPECT_EQ(style_fluid_size(&s, 0), 20);
}

}  // namespace
