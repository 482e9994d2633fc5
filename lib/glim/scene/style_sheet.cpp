/*
 * Resolves the look of a node from style rules. Each rule pairs a selector with a declaration and
 * is stored by value in a fixed-size sheet. style_cascade tests the rules against a chain of node
 * descriptors, orders the matches by weight and copies their declarations one after another into a
 * target, so a later copy overrides an earlier one. The bits in the style mask and in xform_mask
 * decide which fields move, and style_inherit uses the same style bits to fill gaps from the
 * parent. style_apply_xform then puts the resolved transform groups onto a stack.
 */
#include "lib/glim/scene/style_sheet.h"

#include <cstring>

#include "lib/glim/canvas/xform.h"

// Starts with every condition switched off, so the result matches any node and has specificity 0.
// State needs 255 as its wildcard because 0 is a real state, the one style_desc_init gives a node.
Selector style_sel_init() {
    Selector s;
    std::memset(&s, 0, sizeof s);
    s.kind = -1;
    s.id = 0;
    s.class_count = 0;
    s.state = 255;
    s.ancestor_kind = -1;
    s.ancestor_id = 0;
    s.ancestor_class = 0;
    s.has_ancestor = 0;
    return s;
}

Selector style_sel_id(std::int32_t id) {
    Selector s = style_sel_init();
    s.id = id;
    return s;
}

Selector style_sel_class(std::int32_t cls) {
    Selector s = style_sel_init();
    s.classes[0] = cls;
    s.class_count = 1;
    return s;
}

// Works on a copy, so the selector passed in stays as it was. Passing 255 takes the state
// condition away again.
Selector style_sel_with_state(Selector sel, std::int32_t state) {
    sel.state = state;
    return sel;
}

// The scales start at 1 while xform_mask stays 0: the identity values are in place but do not
// count as set, so cascading this style leaves the target's transform alone.
void style_computed_init(ComputedStyle* cs) {
    std::memset(cs, 0, sizeof *cs);
    style_init(&cs->style);
    cs->scale_x = 1;
    cs->scale_y = 1;
}

// Resetting the count is enough, because style_sheet_add overwrites both halves of a slot before
// the count makes it visible to matching.
void style_sheet_init(StyleSheet* sheet) {
    sheet->count = 0;
    sheet->overflow = 0;
}

void style_sheet_clear(StyleSheet* sheet) {
    sheet->count = 0;
}

// Selector and declaration are copied, so the caller may reuse its own structs at once. The value
// returned for a full sheet is no rule index; style_rule_matches answers false for it.
std::uint64_t style_sheet_add(StyleSheet* sheet, const Selector* sel, const ComputedStyle* decl) {
    if (sheet->count >= STYLE_SHEET_CAP) {
        ++sheet->overflow;
        return STYLE_SHEET_CAP;
    }
    const std::uint64_t i = sheet->count++;
    sheet->rules[i].sel = *sel;
    sheet->rules[i].decl = *decl;
    return i;
}

// The wrapped declaration has an empty transform mask, so such a rule can only change style
// properties, and of those only the ones whose bits are set in style->mask.
std::uint64_t style_sheet_add_style(StyleSheet* sheet, const Selector* sel, const Style* style) {
    ComputedStyle decl;
    style_computed_init(&decl);
    decl.style = *style;
    return style_sheet_add(sheet, sel, &decl);
}

std::uint64_t style_sheet_count(const StyleSheet* sheet) {
    return sheet->count;
}
// Points into the sheet itself: writing through it changes the rule for later cascades, and after
// a clear the same slot is filled by a new rule.
StyleRule* style_sheet_rule(StyleSheet* sheet, std::uint64_t index) {
    return &sheet->rules[index];
}
ComputedStyle* style_sheet_decl(StyleSheet* sheet, std::uint64_t index) {
    return &sheet->rules[index].decl;
}

namespace {

// Caps the count at the array size, so that matching and specificity read the same classes and
// stay within the array.
std::uint64_t sel_classes(const Selector* sel) {
    return sel->class_count < STYLE_SEL_CLASSES ? sel->class_count : STYLE_SEL_CLASSES;
}

}  // namespace

// Ids weigh 10000, classes and states 100, kinds 1. An id with two classes and a state gives 10000
// + 200 + 100 = 10300. Without ids the sum is at most 400 + 100 + 1 + 100 + 1 = 602, so a single
// id outranks any selector that has none. Ancestor fields count only while has_ancestor is set.
std::int64_t style_specificity(const Selector* sel) {
    std::int64_t s = 0;
    if (sel->id != 0) s += 10000;
    s += 100 * static_cast<std::int64_t>(sel_classes(sel));
    if (sel->state != 255) s += 100;
    if (sel->kind != -1) s += 1;
    if (sel->has_ancestor) {
        if (sel->ancestor_id != 0) s += 10000;
        if (sel->ancestor_class != 0) s += 100;
        if (sel->ancestor_kind != -1) s += 1;
    }
    return s;
}

// All conditions on the node itself must hold, including every listed class. The ancestor
// conditions must then hold together on one entry above it, at any depth.
bool style_sel_match(const Selector* sel, const NodeDescriptor* chain, std::uint64_t n) {
    if (n == 0) return false;
    const NodeDescriptor* node = &chain[n - 1];
    if (sel->kind != -1 && sel->kind != node->key) return false;
    if (sel->id != 0 && sel->id != node->id) return false;
    if (sel->state != 255 && sel->state != node->state) return false;
    const std::uint64_t nc = sel_classes(sel);
    for (std::uint64_t i = 0; i < nc; ++i)
        if (!style_desc_has_class(node, sel->classes[i])) return false;
    if (!sel->has_ancestor) return true;
    // The bound leaves out the last entry, so a node is not its own ancestor; a chain of one node
    // fails every selector that has an ancestor part.
    for (std::uint64_t a = 0; a + 1 < n; ++a) {
        const NodeDescriptor* anc = &chain[a];
        if (sel->ancestor_kind != -1 && sel->ancestor_kind != anc->key) continue;
        if (sel->ancestor_id != 0 && sel->ancestor_id != anc->id) continue;
        if (sel->ancestor_class != 0 && !style_desc_has_class(anc, sel->ancestor_class)) continue;
        return true;
    }
    return false;
}

bool style_rule_matches(const StyleSheet* sheet, std::uint64_t index, const NodeDescriptor* chain,
                        std::uint64_t n) {
    if (n == 0 || index >= sheet->count) return false;
    return style_sel_match(&sheet->rules[index].sel, chain, n);
}

// Adds to whatever the target already holds: properties that no matching rule sets keep their
// earlier values, so the caller prepares the target first.
void style_cascade(const StyleSheet* sheet, const NodeDescriptor* chain, std::uint64_t n,
                   ComputedStyle* target) {
    if (n == 0) return;
    std::uint64_t idx[STYLE_SHEET_CAP];
    std::int64_t specif[STYLE_SHEET_CAP];
    std::uint64_t m = 0;
    const std::uint64_t count = sheet->count < STYLE_SHEET_CAP ? sheet->count : STYLE_SHEET_CAP;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!style_sel_match(&sheet->rules[i].sel, chain, n)) continue;
        idx[m] = i;
        specif[m] = style_specificity(&sheet->rules[i].sel);
        ++m;
    }
    // Selection sort ascending by (specificity, rule index).
    for (std::uint64_t i = 0; i + 1 < m; ++i) {
        // The index comparison is needed because the swaps do not keep equal entries in order.
        // With weights 100, 100, 1 for rules 0, 1, 2, the first swap gives the order 2, 1, 0; the
        // tie test then restores 2, 0, 1, so rule 1 still overrides rule 0.
        std::uint64_t best = i;
        for (std::uint64_t j = i + 1; j < m; ++j) {
            if (specif[j] < specif[best] || (specif[j] == specif[best] && idx[j] < idx[best]))
                best = j;
        }
        if (best != i) {
            const std::uint64_t ti = idx[i];
            idx[i] = idx[best];
            idx[best] = ti;
            const std::int64_t ts = specif[i];
            specif[i] = specif[best];
            specif[best] = ts;
        }
    }
    for (std::uint64_t i = 0; i < m; ++i) style_cascade_into(target, &sheet->rules[idx[i]].decl);
}

namespace {

// Copies the fields of the properties whose bits are in `bits`. Each bit copies only
// its own fields: the border colour bit leaves the border width alone.
void copy_props(Style* t, const Style* s, std::uint32_t bits) {
    if (bits & STYLE_BG) t->bg = s->bg;
    if (bits & STYLE_BORDER_COLOUR) t->border_colour = s->border_colour;
    if (bits & STYLE_TEXT_COLOUR) t->text_colour = s->text_colour;
    if (bits & STYLE_BORDER_WIDTH) t->border_width = s->border_width;
    if (bits & STYLE_RADIUS) t->radius = s->radius;
    if (bits & STYLE_PAD_X) t->pad_x = s->pad_x;
    if (bits & STYLE_PAD_Y) t->pad_y = s->pad_y;
    if (bits & STYLE_FONT_SIZE) t->font_size = s->font_size;
    if (bits & STYLE_WEIGHT) t->font_weight = s->font_weight;
    if (bits & STYLE_ITALIC) t->italic = s->italic;
    if (bits & STYLE_ALIGN) t->align = s->align;
    if (bits & STYLE_OPACITY) t->opacity = s->opacity;
    if (bits & STYLE_FONT_FACE) t->font_face = s->font_face;
    if (bits & STYLE_LETTER_SPACING) t->letter_spacing = s->letter_spacing;
    if (bits & STYLE_WORD_SPACING) t->word_spacing = s->word_spacing;
    if (bits & STYLE_LINE_HEIGHT) {
        t->line_height_factor = s->line_height_factor;
        t->line_height = s->line_height;
    }
    if (bits & STYLE_KERNING) t->kerning = s->kerning;
    if (bits & STYLE_OUTLINE) {
        t->outline_width = s->outline_width;
        t->outline_colour = s->outline_colour;
    }
    if (bits & STYLE_TEXT_SHADOW) {
        t->text_shadow_dx = s->text_shadow_dx;
        t->text_shadow_dy = s->text_shadow_dy;
        t->text_shadow_colour = s->text_shadow_colour;
    }
    if (bits & STYLE_TEXT_GRADIENT) t->text_gradient_colour = s->text_gradient_colour;
    if (bits & STYLE_FIXED_W) t->fixed_w = s->fixed_w;
    if (bits & STYLE_FIXED_H) t->fixed_h = s->fixed_h;
    if (bits & STYLE_DIRECTION) t->direction = s->direction;
    if (bits & STYLE_BG_GRADIENT) {
        t->bg_gradient_colour = s->bg_gradient_colour;
        t->gradient_alpha0 = s->gradient_alpha0;
        t->gradient_alpha1 = s->gradient_alpha1;
        t->gradient_dx = s->gradient_dx;
        t->gradient_dy = s->gradient_dy;
    }
    if (bits & STYLE_BOX_SHADOW) {
        t->shadow_lift = s->shadow_lift;
        t->shadow_blur = s->shadow_blur;
        t->shadow_alpha = s->shadow_alpha;
        t->shadow_colour = s->shadow_colour;
    }
    if (bits & STYLE_GLOW) {
        t->glow_colour = s->glow_colour;
        t->glow_cx = s->glow_cx;
        t->glow_cy = s->glow_cy;
        t->glow_rx = s->glow_rx;
        t->glow_ry = s->glow_ry;
        t->glow_strength = s->glow_strength;
    }
    if (bits & STYLE_FLUID) {
        t->fluid_min = s->fluid_min;
        t->fluid_max = s->fluid_max;
        t->fluid_base = s->fluid_base;
        t->fluid_factor = s->fluid_factor;
    }
    // Marks the copied properties as set in the target, which is what later stops style_inherit
    // from replacing them.
    t->mask |= bits;
}

}  // namespace

void style_cascade_into(ComputedStyle* target, const ComputedStyle* decl) {
    copy_props(&target->style, &decl->style, decl->style.mask);
    const std::uint32_t xm = decl->xform_mask;
    if (xm & STYLE_XF_OFFSET) {
        target->offset_x = decl->offset_x;
        target->offset_y = decl->offset_y;
    }
    if (xm & STYLE_XF_TRANSLATE) {
        target->translate_x = decl->translate_x;
        target->translate_y = decl->translate_y;
    }
    if (xm & STYLE_XF_SCALE) {
        target->scale_x = decl->scale_x;
        target->scale_y = decl->scale_y;
    }
    if (xm & STYLE_XF_ROTATE) target->rotation = decl->rotation;
    target->xform_mask |= xm;
}

// A copied property is also marked as set in the child, so it reaches grandchildren too, provided
// parents are resolved before their children.
void style_inherit(ComputedStyle* child, const ComputedStyle* parent) {
    constexpr std::uint32_t INHERITED[] = {STYLE_TEXT_COLOUR, STYLE_FONT_SIZE, STYLE_FONT_FACE,
                                           STYLE_LINE_HEIGHT, STYLE_DIRECTION};
    for (std::uint32_t bit : INHERITED) {
        if ((parent->style.mask & bit) && !(child->style.mask & bit))
            copy_props(&child->style, &parent->style, bit);
    }
}

bool style_has_xform(const ComputedStyle* cs, std::uint32_t bits, bool which) {
    return ((which ? cs->xform_mask : cs->style.mask) & bits) != 0;
}

// An offset alone does not touch the stack and gives false. As an example of the order, scaling by
// 2 about (10, 10) and translating by (5, 0) takes the point (12, 10) to (14, 10) and then to (19,
// 10); translating first would end at (24, 10).
bool style_apply_xform(const ComputedStyle* cs, XformStack* stack, double cx, double cy) {
    const std::uint32_t m = cs->xform_mask;
    if (!(m & (STYLE_XF_TRANSLATE | STYLE_XF_SCALE | STYLE_XF_ROTATE))) return false;
    // Each step applies to points before the ones already on the stack: points are
    // scaled, then rotated, then translated.
    if (m & STYLE_XF_TRANSLATE) xform_stack_translate(stack, cs->translate_x, cs->translate_y);
    if (m & STYLE_XF_ROTATE) xform_stack_rotate_about(stack, cs->rotation, cx, cy);
    if (m & STYLE_XF_SCALE) xform_stack_scale_about(stack, cs->scale_x, cs->scale_y, cx, cy);
    return true;
}

void style_desc_init(NodeDescriptor* d, std::int32_t key, std::int32_t id) {
    std::memset(d, 0, sizeof *d);
    d->key = key;
    d->id = id;
    d->class_count = 0;
    d->state = 0;
}

// Duplicates are not looked for, so adding the same class twice uses up two slots.
bool style_desc_add_class(NodeDescriptor* d, std::int32_t cls) {
    if (d->class_count >= STYLE_DESC_CLASSES) return false;
    d->classes[d->class_count++] = cls;
    return true;
}

void style_desc_set_state(NodeDescriptor* d, std::int32_t state) {
    d->state = state;
}

bool style_desc_has_class(const NodeDescriptor* d, std::int32_t cls) {
    const std::uint64_t n =
        d->class_count < STYLE_DESC_CLASSES ? d->class_count : STYLE_DESC_CLASSES;
    for (std::uint64_t i = 0; i < n; ++i)
        if (d->classes[i] == cls) return true;
    return false;
}

const NodeDescriptor* style_desc_at(const NodeDescriptor* chain, std::uint64_t i) {
    return &chain[i];
}
