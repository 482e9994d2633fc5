/*
 * Exercises the style sheet: selector specificity, matching against a chain of nodes, the cascade
 * into a computed style, and inheritance. Small builders make styles, selectors and node
 * descriptors; a test adds rules to a sheet, runs the cascade over a chain that lists the root
 * first and the styled node last, and reads the computed style. The cascade alone never brings in
 * a parent's values, so the inheritance test calls that step separately and after it. Mask bits
 * tell which fields of a style count, so tests check masks together with values.
 */
#include "lib/glim/scene/style_sheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/glim/ui_records/node.h"

namespace {

const StyleValue RED = style_rgb(0xFF0000), BLUE = style_rgb(0x0000FF), GREEN = style_rgb(0x00FF00);

// Builds a style that sets only a background. The style is both target and source of the helper
// call, so it is changed in place and must be initialised first.
Style bg(StyleValue v) {
    Style s;
    style_init(&s);
    style_with_bg(&s, &s, v);
    return s;
}

// Owns a sheet that is initialised on construction, so each test starts with no rules. The add
// method passes on the index of the new rule, which is also its place in the order that settles
// ties.
struct Sheet {
    StyleSheet sheet;
    Sheet() { style_sheet_init(&sheet); }
    std::uint64_t add(const Selector& sel, const Style& st) {
        return style_sheet_add_style(&sheet, &sel, &st);
    }
};

// Makes one link of a chain. The descriptor is initialised before classes and state go in, and the
// result of adding a class is ignored here, so callers should pass at most eight classes; a ninth
// would be dropped without a sign.
NodeDescriptor desc(std::int32_t key, std::int32_t id, std::vector<std::int32_t> classes,
                    std::int32_t state = 0) {
    NodeDescriptor d;
    style_desc_init(&d, key, id);
    for (std::int32_t c : classes) style_desc_add_class(&d, c);
    style_desc_set_state(&d, state);
    return d;
}

// Computes the style of the last descriptor in the chain; the ones before it serve only as
// ancestors for the selectors. The result is initialised first because the cascade writes just the
// groups that matching rules set, and the rest must already hold their defaults.
ComputedStyle cascade(const StyleSheet* sheet, const std::vector<NodeDescriptor>& chain) {
    ComputedStyle cs;
    style_computed_init(&cs);
    style_cascade(sheet, chain.data(), chain.size(), &cs);
    return cs;
}

// Starts from the selector that matches anything and narrows only the kind, so id, classes, state
// and ancestor stay unconstrained.
Selector sel_kind(std::int32_t kind) {
    Selector s = style_sel_init();
    s.kind = kind;
    return s;
}

TEST(Selector, ConstructorsAndSpecificity) {
    // The unconstrained values differ by field: -1 for kinds, 0 for the id, 255 for the state.
    // State 0 is a real state that a rule can ask for, so it can't double as the wildcard.
    Selector any = style_sel_init();
    EXPECT_EQ(any.kind, -1);
    EXPECT_EQ(any.id, 0);
    EXPECT_EQ(any.class_count, 0u);
    EXPECT_EQ(any.state, 255);
    EXPECT_EQ(any.ancestor_kind, -1);
    EXPECT_EQ(any.has_ancestor, 0u);
    EXPECT_EQ(style_specificity(&any), 0);

    // The second class goes straight into its slot, so the count must be raised by hand; slots
    // past the count are not part of the selector.
    Selector two = style_sel_class(5);
    two.classes[1] = 6;
    two.class_count = 2;
    Selector anc_class = style_sel_init();
    anc_class.has_ancestor = 1;
    anc_class.ancestor_class = 7;
    Selector anc_class_kind = anc_class;
    anc_class_kind.kind = 2;
    Selector anc_unused = style_sel_init();
    anc_unused.ancestor_id = 9;  // no ancestor condition: ignored
    Selector anc_all = style_sel_init();
    anc_all.has_ancestor = 1;
    anc_all.ancestor_id = 3;
    anc_all.ancestor_class = 4;
    anc_all.ancestor_kind = 1001;
    // An id weighs 10000, a class or a state 100 each, and a kind 1. Two classes with a state give
    // 200 + 100 = 300. Conditions on the ancestor add the same weights, so id, class and kind
    // there give 10000 + 100 + 1 = 10101.
    struct Case {
        Selector sel;
        std::int64_t want;
    } cases[] = {
        {style_sel_id(10), 10000},
        {style_sel_class(5), 100},
        {style_sel_with_state(style_sel_class(5), 1), 200},
        {style_sel_with_state(two, 2), 300},
        {sel_kind(2), 1},
        {anc_class, 100},
        {anc_class_kind, 101},
        {anc_unused, 0},
        {anc_all, 10101},
    };
    for (const Case& c : cases) EXPECT_EQ(style_specificity(&c.sel), c.want) << c.want;
}

TEST(Cascade, LaterRuleWinsAtEqualSpecificityAndHigherBeatsOrder) {
    Sheet s;
    s.add(style_sel_class(5), bg(RED));
    s.add(style_sel_class(5), bg(BLUE));
    // This node satisfies both class rules, each worth 100, so only their order can decide and the
    // second one added gives the background.
    const std::vector<NodeDescriptor> chain = {desc(2, 0, {5})};
    EXPECT_EQ(cascade(&s.sheet, chain).style.bg, BLUE);
    s.add(sel_kind(2), bg(GREEN));  // 1 loses to 100 whatever the order
    EXPECT_EQ(cascade(&s.sheet, chain).style.bg, BLUE);
}

TEST(Cascade, IdBeatsClassesAndStateWhateverTheOrder) {
    for (int order = 0; order < 2; ++order) {
        Sheet s;
        // Two classes plus a state reach 300, the strongest rule here without an id, yet still far
        // below the 10000 of a single id.
        Selector many = style_sel_class(5);
        many.classes[1] = 6;
        many.class_count = 2;
        many = style_sel_with_state(many, 1);
        if (order == 0) {
            s.add(style_sel_id(10), bg(RED));
            s.add(many, bg(BLUE));
        } else {
            s.add(many, bg(BLUE));
            s.add(style_sel_id(10), bg(RED));
        }
        // The node has the id, both classes and the state, so both rules match in either order. If
        // one didn't match, the result would say nothing about precedence.
        EXPECT_EQ(cascade(&s.sheet, {desc(2, 10, {5, 6}, 1)}).style.bg, RED) << order;
    }
}

// The state index the matcher sees is the node's own priority rule.
TEST(Cascade, HoverRuleOnlyInItsState) {
    Sheet s;
    s.add(style_sel_class(5), bg(RED));
    // In the hover state both rules match and this one wins with 200 against 100. In another state
    // it drops out and the plain class rule supplies red.
    s.add(style_sel_with_state(style_sel_class(5), UI_STATE_HOVER), bg(BLUE));
    struct Case {
        std::uint32_t flags;
        StyleValue want;
    } cases[] = {
        {0, RED},
        {NODE_HOVER, BLUE},
        {NODE_HOVER | NODE_FOCUSED, BLUE},
        {NODE_HOVER | NODE_PRESSED, RED},
        {NODE_HOVER | NODE_DISABLED, RED},
        {NODE_FOCUSED, RED},
    };
    // The flags go through the node's own state function instead of being written as states. A
    // node that is both hovered and pressed therefore reports something other than hover, and gets
    // red; hover together with focus still reports hover.
    for (const Case& c : cases) {
        UiNode n;
        node_init(&n, 2);
        node_set_flags(&n, c.flags);
        EXPECT_EQ(cascade(&s.sheet, {desc(2, 0, {5}, node_state(&n))}).style.bg, c.want) << c.flags;
    }
}

TEST(Match, KindIdStateAndClasses) {
    const NodeDescriptor node = desc(2, 10, {5, 6, 7}, 3);
    // The classes asked for are the node's first and third, so a match needs each of them to be
    // present somewhere, not next to each other or as the full set.
    Selector all_classes = style_sel_class(5);
    all_classes.classes[1] = 7;
    all_classes.class_count = 2;
    Selector missing = all_classes;
    missing.classes[1] = 8;
    // With the count at 99 all four slots are read, so each must name a class the node carries.
    // Class 5 appears twice, which shows that a repeated class does no harm to the match.
    Selector over = all_classes;
    over.class_count = 99;  // counts beyond four read only the four slots
    over.classes[2] = 6;
    over.classes[3] = 5;
    struct Case {
        const char* name;
        Selector sel;
        bool want;
    } cases[] = {
        {"any", style_sel_init(), true},
        {"kind", sel_kind(2), true},
        {"other kind", sel_kind(3), false},
        {"id", style_sel_id(10), true},
        {"other id", style_sel_id(11), false},
        {"state", style_sel_with_state(style_sel_init(), 3), true},
        {"other state", style_sel_with_state(style_sel_init(), 1), false},
        {"classes", all_classes, true},
        {"missing class", missing, false},
        {"class count clamped", over, true},
    };
    for (const Case& c : cases) EXPECT_EQ(style_sel_match(&c.sel, &node, 1), c.want) << c.name;
    const Selector any = style_sel_init();
    // With an empty chain there is no node to test, so even the selector without conditions gives
    // false.
    EXPECT_FALSE(style_sel_match(&any, &node, 0));
}

TEST(Match, AncestorConditionLooksAtProperAncestorsOnly) {
    Selector sel = style_sel_init();
    sel.has_ancestor = 1;
    sel.ancestor_class = 7;
    // Class 7 sits on the grandparent while the parent has no classes, so the search must go
    // beyond the direct parent to succeed.
    const std::vector<NodeDescriptor> grand = {desc(1001, 0, {7}), desc(1002, 0, {}),
                                               desc(2, 0, {})};
    EXPECT_TRUE(style_sel_match(&sel, grand.data(), grand.size()));
    EXPECT_EQ(style_specificity(&sel), 100);
    // The kind applies to the last node in the chain, not to the ancestor, and adds 1 to the 100
    // of the ancestor's class.
    sel.kind = 2;
    EXPECT_TRUE(style_sel_match(&sel, grand.data(), grand.size()));
    EXPECT_EQ(style_specificity(&sel), 101);
    // The kind is opened up again so that the failures below can come only from the ancestor
    // condition.
    sel.kind = -1;
    // The node itself never counts as its own ancestor, and a root never matches.
    const std::vector<NodeDescriptor> self = {desc(1001, 0, {}), desc(2, 0, {7})};
    EXPECT_FALSE(style_sel_match(&sel, self.data(), self.size()));
    const NodeDescriptor root = desc(2, 0, {7});
    EXPECT_FALSE(style_sel_match(&sel, &root, 1));
    // All three ancestor fields must hold on one ancestor; its state is ignored.
    Selector strict = sel;
    strict.ancestor_kind = 1001;
    strict.ancestor_id = 4;
    // Here kind and id hold on the outer ancestor and the class on the inner one. Checking each
    // field against the whole chain separately would wrongly report a match.
    const std::vector<NodeDescriptor> split = {desc(1001, 4, {}), desc(1002, 0, {7}),
                                               desc(2, 0, {})};
    EXPECT_FALSE(style_sel_match(&strict, split.data(), split.size()));
    const std::vector<NodeDescriptor> joined = {desc(1001, 4, {7}, 4), desc(1002, 0, {}),
                                                desc(2, 0, {})};
    EXPECT_TRUE(style_sel_match(&strict, joined.data(), joined.size()));
}

// A sheet holds 64 rules. Adding to a full one changes no rule and returns 64, which is not a
// valid index, so a caller can tell a refusal from the return value or from the overflow counter.
TEST(Sheet, FullSheetRefusesSilently) {
    Sheet s;
    for (int i = 0; i < 64; ++i) EXPECT_EQ(s.add(style_sel_id(i + 1), bg(RED)), std::uint64_t(i));
    // A full copy taken before the refused add, so the rule array can be compared byte for byte
    // afterwards.
    const StyleSheet before = s.sheet;
    EXPECT_EQ(s.add(style_sel_id(99), bg(BLUE)), 64u);
    EXPECT_EQ(style_sheet_count(&s.sheet), 64u);
    EXPECT_EQ(s.sheet.overflow, 1u);
    EXPECT_EQ(std::memcmp(s.sheet.rules, before.rules, sizeof before.rules), 0);
    // The counter goes up with each refused rule; it is not just a flag.
    EXPECT_EQ(s.add(style_sel_id(100), bg(BLUE)), 64u);
    EXPECT_EQ(s.sheet.overflow, 2u);
    // Clearing makes the slots usable again and indices restart at 0. The last two checks read
    // slot 0 back and must find the new green rule with id 5, not the earlier red one with id 1.
    style_sheet_clear(&s.sheet);
    EXPECT_EQ(style_sheet_count(&s.sheet), 0u);
    EXPECT_EQ(s.add(style_sel_id(5), bg(GREEN)), 0u);
    EXPECT_EQ(style_sheet_decl(&s.sheet, 0)->style.bg, GREEN);
    EXPECT_EQ(style_sheet_rule(&s.sheet, 0)->sel.id, 5);
}

TEST(Sheet, RuleMatchesChecksIndexAndChain) {
    Sheet s;
    s.add(style_sel_class(5), bg(RED));
    const NodeDescriptor d = desc(2, 0, {5});
    EXPECT_TRUE(style_rule_matches(&s.sheet, 0, &d, 1));
    // The sheet has one rule, so index 1 is just past the end and yields false although the node
    // would satisfy rule 0.
    EXPECT_FALSE(style_rule_matches(&s.sheet, 1, &d, 1));
    EXPECT_FALSE(style_rule_matches(&s.sheet, 0, &d, 0));
}

// A plain style carries no transforms, so the stored declarations must hold the neutral ones:
// scale 1, rotation 0 and an empty transform mask. A scale left at 0 would be a different
// transform, not the absence of one.
TEST(Sheet, AddStyleHasNoTransforms) {
    Sheet s;
    s.add(style_sel_init(), bg(RED));
    const ComputedStyle* d = style_sheet_decl(&s.sheet, 0);
    EXPECT_EQ(d->xform_mask, 0u);
    EXPECT_EQ(d->scale_x, 1.0);
    EXPECT_EQ(d->scale_y, 1.0);
    EXPECT_EQ(d->rotation, 0.0);
}

// Each property's bit copies only its own fields: a later rule that gives only the
// border colour keeps an earlier rule's border width.
TEST(CascadeInto, BorderColourBitLeavesTheWidth) {
    Sheet s;
    Style width;
    style_init(&width);
    style_with_border_width(&width, &width, 3);
    Style colour;
    style_init(&colour);
    // The fields are written directly so that the colour bit stands alone, without relying on a
    // helper to choose the bits.
    colour.border_colour = RED;
    colour.mask = STYLE_BORDER_COLOUR;  // width field 0, its bit clear
    s.add(style_sel_class(5), width);
    s.add(style_sel_class(5), colour);
    // Both rules weigh 100, so the colour rule is applied second. Were its fields copied without
    // looking at their bits, its width of 0 would replace the 3.
    const ComputedStyle cs = cascade(&s.sheet, {desc(2, 0, {5})});
    EXPECT_EQ(cs.style.border_colour, RED);
    EXPECT_EQ(cs.style.border_width, 3);
    EXPECT_EQ(cs.style.mask, STYLE_BORDER_COLOUR | STYLE_BORDER_WIDTH);
}

TEST(CascadeInto, CopiesExactlyTheSetGroups) {
    ComputedStyle src;
    style_computed_init(&src);
    Style& d = src.style;
    // Background and radius get values here but their bits are left out of the mask below. They
    // act as bait: the target must keep its own blue and 8.
    d.bg = RED;
    d.radius = 5;
    d.line_height_factor = 1200;
    d.line_height = 18;
    d.outline_width = 2;
    d.outline_colour = BLUE;
    d.text_shadow_dx = -1;
    d.text_shadow_dy = 2;
    d.text_shadow_colour = GREEN;
    d.bg_gradient_colour = BLUE;
    d.gradient_alpha0 = 10;
    d.gradient_alpha1 = 20;
    d.gradient_dx = 300;
    d.gradient_dy = -400;
    d.shadow_lift = -3;
    d.shadow_blur = 9;
    d.shadow_alpha = 77;
    d.shadow_colour = RED;
    d.glow_colour = GREEN;
    d.glow_cx = 1;
    d.glow_cy = 2;
    d.glow_rx = 3;
    d.glow_ry = 4;
    d.glow_strength = 5;
    d.fluid_min = 10;
    d.fluid_max = 30;
    d.fluid_base = -4;
    d.fluid_factor = 7;
    d.mask = STYLE_LINE_HEIGHT | STYLE_OUTLINE | STYLE_TEXT_SHADOW | STYLE_BG_GRADIENT |
             STYLE_BOX_SHADOW | STYLE_GLOW | STYLE_FLUID;
    // Transforms are tracked in a mask of their own, apart from the style mask, so both masks must
    // be set for the two sorts of declaration to be copied.
    src.translate_x = 4;
    src.translate_y = 5;
    src.rotation = 90;
    src.xform_mask = STYLE_XF_TRANSLATE | STYLE_XF_ROTATE;

    // The target begins with properties the source doesn't declare, among them a scale, to show
    // that merging adds to what is there and doesn't start afresh.
    ComputedStyle t;
    style_computed_init(&t);
    t.style.bg = BLUE;
    t.style.radius = 8;
    t.style.mask = STYLE_BG | STYLE_RADIUS;
    t.scale_x = 3;
    t.xform_mask = STYLE_XF_SCALE;
    style_cascade_into(&t, &src);

    EXPECT_EQ(t.style.bg, BLUE);  // bits clear in the declarations: untouched
    EXPECT_EQ(t.style.radius, 8);
    // The target's mask becomes the union of both masks, so bits set earlier stay set.
    EXPECT_EQ(t.style.mask, STYLE_BG | STYLE_RADIUS | d.mask);
    EXPECT_EQ(t.style.line_height_factor, 1200);
    EXPECT_EQ(t.style.line_height, 18);
    EXPECT_EQ(t.style.outline_width, 2);
    EXPECT_EQ(t.style.outline_colour, BLUE);
    EXPECT_EQ(t.style.text_shadow_dx, -1);
    EXPECT_EQ(t.style.text_shadow_dy, 2);
    EXPECT_EQ(t.style.text_shadow_colour, GREEN);
    EXPECT_EQ(t.style.bg_gradient_colour, BLUE);
    EXPECT_EQ(t.style.gradient_alpha0, 10);
    EXPECT_EQ(t.style.gradient_alpha1, 20);
    EXPECT_EQ(t.style.gradient_dx, 300);
    EXPECT_EQ(t.style.gradient_dy, -400);
    EXPECT_EQ(t.style.shadow_lift, -3);
    EXPECT_EQ(t.style.shadow_blur, 9);
    EXPECT_EQ(t.style.shadow_alpha, 77);
    EXPECT_EQ(t.style.shadow_colour, RED);
    EXPECT_EQ(t.style.glow_colour, GREEN);
    EXPECT_EQ(t.style.glow_cx, 1);
    EXPECT_EQ(t.style.glow_cy, 2);
    EXPECT_EQ(t.style.glow_rx, 3);
    EXPECT_EQ(t.style.glow_ry, 4);
    EXPECT_EQ(t.style.glow_strength, 5);
    EXPECT_EQ(t.style.fluid_min, 10);
    EXPECT_EQ(t.style.fluid_max, 30);
    EXPECT_EQ(t.style.fluid_base, -4);
    EXPECT_EQ(t.style.fluid_factor, 7);
    EXPECT_EQ(t.translate_x, 4);
    EXPECT_EQ(t.translate_y, 5);
    EXPECT_EQ(t.rotation, 90);
    EXPECT_EQ(t.scale_x, 3);
    EXPECT_EQ(t.xform_mask, STYLE_XF_TRANSLATE | STYLE_XF_ROTATE | STYLE_XF_SCALE);
    // The last argument picks the mask to look in: true asks the transform mask, false the style
    // mask. A bit must therefore be passed together with the flag that fits its group.
    EXPECT_TRUE(style_has_xform(&t, STYLE_XF_ROTATE, true));
    EXPECT_FALSE(style_has_xform(&t, STYLE_XF_OFFSET, true));
    EXPECT_TRUE(style_has_xform(&t, STYLE_GLOW, false));
    EXPECT_FALSE(style_has_xform(&t, STYLE_KERNING, false));
}

// Every single-bit property copies its field and nothing else.
TEST(CascadeInto, SingleBitProperties) {
    // Each row pairs a mask bit with a setter and a reader for its field. The lambdas capture
    // nothing, which is what lets them convert to plain function pointers.
    struct Case {
        std::uint32_t bit;
        void (*set)(Style*);
        bool (*check)(const Style*);
    } cases[] = {
        {STYLE_TEXT_COLOUR, [](Style* s) { s->text_colour = 0x42; },
         [](const Style* s) { return s->text_colour == 0x42; }},
        {STYLE_PAD_X, [](Style* s) { s->pad_x = 3; }, [](const Style* s) { return s->pad_x == 3; }},
        {STYLE_PAD_Y, [](Style* s) { s->pad_y = 4; }, [](const Style* s) { return s->pad_y == 4; }},
        {STYLE_FONT_SIZE, [](Style* s) { s->font_size = 20; },
         [](const Style* s) { return s->font_size == 20; }},
        {STYLE_WEIGHT, [](Style* s) { s->font_weight = 700; },
         [](const Style* s) { return s->font_weight == 700; }},
        {STYLE_ITALIC, [](Style* s) { s->italic = 1; },
         [](const Style* s) { return s->italic == 1; }},
        {STYLE_ALIGN, [](Style* s) { s->align = 2; }, [](const Style* s) { return s->align == 2; }},
        {STYLE_OPACITY, [](Style* s) { s->opacity = 9; },
         [](const Style* s) { return s->opacity == 9; }},
        {STYLE_FONT_FACE, [](Style* s) { s->font_face = 3; },
         [](const Style* s) { return s->font_face == 3; }},
        {STYLE_LETTER_SPACING, [](Style* s) { s->letter_spacing = -2; },
         [](const Style* s) { return s->letter_spacing == -2; }},
        {STYLE_WORD_SPACING, [](Style* s) { s->word_spacing = 5; },
         [](const Style* s) { return s->word_spacing == 5; }},
        {STYLE_KERNING, [](Style* s) { s->kerning = 0; },
         [](const Style* s) { return s->kerning == 0; }},
        {STYLE_TEXT_GRADIENT, [](Style* s) { s->text_gradient_colour = 0x77; },
         [](const Style* s) { return s->text_gradient_colour == 0x77; }},
        {STYLE_FIXED_W, [](Style* s) { s->fixed_w = 50; },
         [](const Style* s) { return s->fixed_w == 50; }},
        {STYLE_FIXED_H, [](Style* s) { s->fixed_h = 60; },
         [](const Style* s) { return s->fixed_h == 60; }},
        {STYLE_DIRECTION, [](Style* s) { s->direction = 2; },
         [](const Style* s) { return s->direction == 2; }},
    };
    for (const Case& c : cases) {
        ComputedStyle src;
        style_computed_init(&src);
        c.set(&src.style);
        src.style.mask = c.bit;
        ComputedStyle t;
        style_computed_init(&t);
        // The expected result starts as a copy of the untouched target and then gets the same
        // setter and bit, so it differs from the defaults only where the cascade may write.
        ComputedStyle want = t;
        c.set(&want.style);
        want.style.mask = c.bit;
        style_cascade_into(&t, &src);
        EXPECT_TRUE(c.check(&t.style)) << std::hex << c.bit;
        // The reader above confirms that the right field arrived; comparing all the bytes also
        // catches a write to some other field.
        EXPECT_EQ(std::memcmp(&t, &want, sizeof t), 0) << std::hex << c.bit;
    }
}

TEST(Inherit, FiveTextPropertiesFlowDownUntilARuleSetsThem) {
    Sheet s;
    Style root;
    style_init(&root);
    style_with_text_colour(&root, &root, RED);
    style_with_font(&root, &root, 2, 18);
    // Line height and direction are set by hand, so their bits are added with an OR, which keeps
    // the colour and font bits the helpers have already set.
    root.line_height = 22;
    root.line_height_factor = 1300;
    root.direction = 2;
    root.mask |= STYLE_LINE_HEIGHT | STYLE_DIRECTION;
    // Background and padding are declared on the root only to prove that they stay there.
    style_with_bg(&root, &root, GREEN);
    style_with_padding(&root, &root, 7, 7);
    Selector root_sel = sel_kind(1001);
    s.add(root_sel, root);
    Style own;
    style_init(&own);
    style_with_text_colour(&own, &own, BLUE);
    s.add(style_sel_class(9), own);

    // root -> a -> b -> c: three levels below the root inherit; c has its own colour.
    std::vector<NodeDescriptor> chain = {desc(1001, 0, {})};
    // The root has no parent, so its cascade result is used as it is for the first level.
    ComputedStyle parent = cascade(&s.sheet, chain);
    const char* names[] = {"a", "b", "c"};
    for (int level = 0; level < 3; ++level) {
        // The chain grows by one node per turn and the cascade styles the newest. The root rule
        // asks for kind 1001 and these nodes are 1002, so whatever they share with the root can
        // come only from inheritance.
        chain.push_back(
            desc(1002, 0, level == 2 ? std::vector<std::int32_t>{9} : std::vector<std::int32_t>{}));
        ComputedStyle cs = cascade(&s.sheet, chain);
        // Inheritance runs after the cascade and fills in only what no rule has set. At the third
        // level the class 9 rule has already given blue, and the parent's red must not replace it.
        style_inherit(&cs, &parent);
        EXPECT_EQ(cs.style.text_colour, level == 2 ? BLUE : RED) << names[level];
        EXPECT_EQ(cs.style.font_size, 18) << names[level];
        EXPECT_EQ(cs.style.font_face, 2) << names[level];
        EXPECT_EQ(cs.style.line_height, 22) << names[level];
        EXPECT_EQ(cs.style.line_height_factor, 1300) << names[level];
        EXPECT_EQ(cs.style.direction, 2) << names[level];
        EXPECT_TRUE(cs.style.mask & STYLE_TEXT_COLOUR);
        // Backgrounds and paddings do not inherit.
        EXPECT_FALSE(cs.style.mask & (STYLE_BG | STYLE_PAD_X | STYLE_PAD_Y)) << names[level];
        EXPECT_EQ(cs.style.bg, style_unset());
        // The completed result, inherited values included, becomes the next parent. Passing on the
        // bare cascade result would lose the root's text properties after one level.
        parent = cs;
    }
}

TEST(Descriptor, ClassesAreCappedAtEight) {
    NodeDescriptor d;
    style_desc_init(&d, 2, 4);
    for (int i = 1; i <= 8; ++i) EXPECT_TRUE(style_desc_add_class(&d, i));
    // The ninth class is refused with false, and neither the count nor the classes already stored
    // change.
    EXPECT_FALSE(style_desc_add_class(&d, 9));
    EXPECT_EQ(d.class_count, 8u);
    EXPECT_TRUE(style_desc_has_class(&d, 8));
    EXPECT_FALSE(style_desc_has_class(&d, 9));
    EXPECT_EQ(d.state, 0);
    style_desc_set_state(&d, 5);
    EXPECT_EQ(d.state, 5);
    NodeDescriptor chain[2] = {d, d};
    // The accessor returns a pointer into the caller's chain, not a copy, hence the comparison of
    // addresses.
    EXPECT_EQ(style_desc_at(chain, 1), &chain[1]);
}

// The cascade's order equals a stable sort by specificity; checked against a plain
// reference over many mixed sheets.
TEST(Cascade, OrderMatchesAReferenceSort) {
    // A fixed seed makes each run build the same sheets, so a failing round can be repeated. The
    // generator's low bits have short cycles, so the helper takes its value from the upper half.
    std::uint32_t seed = 12345;
    auto rnd = [&seed](std::uint32_t m) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % m;
    };
    for (int round = 0; round < 200; ++round) {
        Sheet s;
        // Between 1 and 64 rules, which fits the sheet's capacity, so no rule is refused and the
        // loop index equals the rule index.
        const int rules = 1 + static_cast<int>(rnd(64));
        for (int r = 0; r < rules; ++r) {
            Selector sel = style_sel_init();
            // The values are drawn from small ranges around the test node, which has id 1, classes
            // 1 and 2 and state 0. An id of 2, a class of 3 or a state of 1 makes a rule miss, so
            // sheets mix matches, misses and many ties.
            if (rnd(4) == 0) sel.id = 1 + static_cast<std::int32_t>(rnd(2));
            if (rnd(3) == 0) sel.kind = 2;
            if (rnd(3) == 0) sel.state = static_cast<std::int32_t>(rnd(2));
            sel.class_count = rnd(3);
            for (std::uint64_t c = 0; c < sel.class_count; ++c)
                sel.classes[c] = 1 + static_cast<std::int32_t>(rnd(3));
            Style st;
            style_init(&st);
            // The radius stores the rule's index, so the computed radius names the rule that won.
            style_with_radius(&st, &st, static_cast<std::uint16_t>(r));
            s.add(sel, st);
        }
        const NodeDescriptor node = desc(2, 1, {1, 2}, 0);
        ComputedStyle cs;
        style_computed_init(&cs);
        style_cascade(&s.sheet, &node, 1, &cs);
        // Reference: the matching rule with the highest (specificity, index) wins.
        std::int64_t best_spec = -1, best = -1;
        for (std::uint64_t i = 0; i < s.sheet.count; ++i) {
            if (!style_sel_match(&s.sheet.rules[i].sel, &node, 1)) continue;
            const std::int64_t sp = style_specificity(&s.sheet.rules[i].sel);
            // Taking equal values as well lets the later rule win a tie: if rules 3 and 7 both
            // weigh 101, the result is 7. Starting from -1 lets a rule of specificity 0 win when
            // nothing stronger matches.
            if (sp >= best_spec) {
                best_spec = sp;
                best = static_cast<std::int64_t>(i);
            }
        }
        // When no rule matches there is no winner to compare, and the computed style must have no
        // bits set.
        if (best < 0)
            EXPECT_EQ(cs.style.mask, 0u);
        else
            EXPECT_EQ(cs.style.radius, best) << round;
    }
}

}  // namespace
