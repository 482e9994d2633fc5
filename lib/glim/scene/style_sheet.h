// Style rules: selectors with specificity, a sheet of up to 64 rules, matching
// against a chain of node descriptors, the cascade and inheritance of text
// properties from the parent.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/style.h"

struct XformStack;

constexpr std::uint64_t STYLE_SHEET_CAP = 64;
constexpr std::uint64_t STYLE_SEL_CLASSES = 4;
constexpr std::uint64_t STYLE_DESC_CLASSES = 8;

// Transform groups of a computed style.
constexpr std::uint32_t STYLE_XF_OFFSET = 1, STYLE_XF_TRANSLATE = 2, STYLE_XF_SCALE = 4,
                        STYLE_XF_ROTATE = 8;

struct Selector {
    std::int32_t kind;  // match key; -1 any
    std::int32_t id;    // widget id; 0 any
    std::int32_t classes[STYLE_SEL_CLASSES];
    std::uint64_t class_count;
    std::int32_t state;           // state index; 255 any
    std::int32_t ancestor_kind;   // -1 any
    std::int32_t ancestor_id;     // 0 any
    std::int32_t ancestor_class;  // 0 any
    std::uint32_t has_ancestor;
};

struct ComputedStyle {
    Style style;
    double offset_x, offset_y;
    double translate_x, translate_y;  // px
    double scale_x, scale_y;          // about the node's centre
    double rotation;                  // degrees, about the node's centre
    std::uint32_t xform_mask;
};

struct StyleRule {
    Selector sel;
    ComputedStyle decl;
};

struct StyleSheet {
    StyleRule rules[STYLE_SHEET_CAP];
    std::uint64_t count;
    std::uint64_t overflow;  // adds refused because the sheet was full
};

// What a node looks like to the matcher.
struct NodeDescriptor {
    std::int32_t key;
    std::int32_t id;
    std::int32_t classes[STYLE_DESC_CLASSES];
    std::uint64_t class_count;
    std::int32_t state;
};

Selector style_sel_init();
Selector style_sel_id(std::int32_t id);
Selector style_sel_class(std::int32_t cls);
Selector style_sel_with_state(Selector sel, std::int32_t state);

void style_computed_init(ComputedStyle* cs);

// Empties the sheet (rule count and overflow count 0).
void style_sheet_init(StyleSheet* sheet);
// Empties the rule list between builds; the overflow count stays.
void style_sheet_clear(StyleSheet* sheet);
// Index of the new rule, or 64 (and overflow + 1) when the sheet is full.
std::uint64_t style_sheet_add(StyleSheet* sheet, const Selector* sel, const ComputedStyle* decl);
std::uint64_t style_sheet_add_style(StyleSheet* sheet, const Selector* sel, const Style* style);
std::uint64_t style_sheet_count(const StyleSheet* sheet);
StyleRule* style_sheet_rule(StyleSheet* sheet, std::uint64_t index);
ComputedStyle* style_sheet_decl(StyleSheet* sheet, std::uint64_t index);

std::int64_t style_specificity(const Selector* sel);
// A chain runs from the root (entry 0) down to the node matched (last entry).
bool style_sel_match(const Selector* sel, const NodeDescriptor* chain, std::uint64_t n);
bool style_rule_matches(const StyleSheet* sheet, std::uint64_t index, const NodeDescriptor* chain,
                        std::uint64_t n);
// Applies every matching rule, ascending by (specificity, rule index).
void style_cascade(const StyleSheet* sheet, const NodeDescriptor* chain, std::uint64_t n,
                   ComputedStyle* target);
// Copies every property and transform group set in decl into target.
void style_cascade_into(ComputedStyle* target, const ComputedStyle* decl);
// Text colour, font size, font face, line height and direction flow from the parent
// where the child does not set them.
void style_inherit(ComputedStyle* child, const ComputedStyle* parent);
// Any of the bits in the transform mask (which) or in the style's set mask (!which).
bool style_has_xform(const ComputedStyle* cs, std::uint32_t bits, bool which);
// Concatenates the translation, the rotation about (cx, cy) and the scaling about it
// onto the stack's top, in that order; false (stack untouched) when none is set.
bool style_apply_xform(const ComputedStyle* cs, XformStack* stack, double cx, double cy);

void style_desc_init(NodeDescriptor* d, std::int32_t key, std::int32_t id);
// False when the descriptor already holds 8 classes.
bool style_desc_add_class(NodeDescriptor* d, std::int32_t cls);
void style_desc_set_state(NodeDescriptor* d, std::int32_t state);
bool style_desc_has_class(const NodeDescriptor* d, std::int32_t cls);
const NodeDescriptor* style_desc_at(const NodeDescriptor* chain, std::uint64_t i);
