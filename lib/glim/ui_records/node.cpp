/*
 * Keeps the record of one UI element and answers questions about it, such as whether a point hits
 * it and which state index its flags amount to. A node must go through node_init first; after
 * that, setters store into the record and getters read it back, with no allocation. Input handling
 * changes the flag bits, node_state reduces them to one index, and that index selects the
 * overrides in the node's style block. Text and icon are held as plain pointers, so their owners
 * must keep them alive while the node uses them.
 */
#include "lib/glim/ui_records/node.h"

#include <cstring>

// The style block is initialised after the zeroing because its defaults, such as opacity 255 and
// unset colours, are not zero. Text and icon start out null, and the rectangle is empty.
void node_init(UiNode* node, std::int32_t kind) {
    std::memset(node, 0, sizeof *node);
    node->kind = kind;
    style_block_init(&node->style);
}

void node_set_rect(UiNode* node, double x, double y, double w, double h) {
    node->x = x;
    node->y = y;
    node->w = w;
    node->h = h;
}
double node_x(const UiNode* node) {
    return node->x;
}
double node_y(const UiNode* node) {
    return node->y;
}
double node_w(const UiNode* node) {
    return node->w;
}
double node_h(const UiNode* node) {
    return node->h;
}

// The right and bottom edges are excluded, so two touching nodes never both claim a point: with x
// 10 and w 20, px 10 hits and px 30 misses. A node of zero width or height is never hit.
bool node_hit(const UiNode* node, double px, double py) {
    if (node->flags & NODE_DISABLED) return false;
    return px >= node->x && px < node->x + node->w && py >= node->y && py < node->y + node->h;
}

// Several bits may be passed at once, and any non-zero value of on sets them all. Bits outside the
// argument are left alone.
void node_set_flag(UiNode* node, std::uint32_t bits, std::uint32_t on) {
    if (on)
        node->flags |= bits;
    else
        node->flags &= ~bits;
}
void node_set_hover(UiNode* node, bool on) {
    node_set_flag(node, NODE_HOVER, on);
}
void node_set_pressed(UiNode* node, bool on) {
    node_set_flag(node, NODE_PRESSED, on);
}
void node_set_focused(UiNode* node, bool on) {
    node_set_flag(node, NODE_FOCUSED, on);
}
void node_set_checked(UiNode* node, bool on) {
    node_set_flag(node, NODE_CHECKED, on);
}
void node_set_password(UiNode* node, bool on) {
    node_set_flag(node, NODE_PASSWORD, on);
}
void node_set_disabled(UiNode* node, bool on) {
    node_set_flag(node, NODE_DISABLED, on);
    // A disabled node is no longer hit, so hover and pressed are dropped here instead of
    // lingering. Focus and checked survive, and enabling the node again does not bring the cleared
    // bits back. Setting the bit through node_set_flag or node_set_flags bypasses this step.
    if (on) node->flags &= ~(NODE_HOVER | NODE_PRESSED);
}
bool node_is_hover(const UiNode* node) {
    return (node->flags & NODE_HOVER) != 0;
}
bool node_is_pressed(const UiNode* node) {
    return (node->flags & NODE_PRESSED) != 0;
}
bool node_is_focused(const UiNode* node) {
    return (node->flags & NODE_FOCUSED) != 0;
}
bool node_is_disabled(const UiNode* node) {
    return (node->flags & NODE_DISABLED) != 0;
}
bool node_is_checked(const UiNode* node) {
    return (node->flags & NODE_CHECKED) != 0;
}
bool node_is_password(const UiNode* node) {
    return (node->flags & NODE_PASSWORD) != 0;
}
// Replaces the whole word, password bit included. Feeding it the result of node_flags_of therefore
// turns the password bit off.
void node_set_flags(UiNode* node, std::uint32_t word) {
    node->flags = word;
}

std::uint32_t node_flags_of(const UiNode* node) {
    return node->flags & (NODE_HOVER | NODE_PRESSED | NODE_FOCUSED | NODE_DISABLED | NODE_CHECKED);
}

// The order of the tests is the priority, which differs from the numeric order of the indexes.
// Flags 0x11, hover and checked, give UI_STATE_CHECKED, while adding pressed (0x13) gives
// UI_STATE_PRESSED.
std::int32_t node_state(const UiNode* node) {
    const std::uint32_t f = node->flags;
    if (f & NODE_DISABLED) return UI_STATE_DISABLED;
    if (f & NODE_PRESSED) return UI_STATE_PRESSED;
    if (f & NODE_CHECKED) return UI_STATE_CHECKED;
    if (f & NODE_HOVER) return UI_STATE_HOVER;
    if (f & NODE_FOCUSED) return UI_STATE_FOCUSED;
    return UI_STATE_NORMAL;
}

StyleBlock* node_style_block(UiNode* node) {
    return &node->style;
}
const StyleBlock* node_style_block(const UiNode* node) {
    return &node->style;
}
// Points into the node itself, so edits take effect at once and the pointer is valid only as long
// as the node.
Style* node_style(UiNode* node) {
    return &node->style.base;
}
const Style* node_style(const UiNode* node) {
    return &node->style.base;
}
void node_set_style_block(UiNode* node, const StyleBlock* block) {
    node->style = *block;
}
// The set mask travels with the copy, so properties not set in the new style stop being set on the
// node.
void node_set_style(UiNode* node, const Style* style) {
    node->style.base = *style;
}

void node_set_text(UiNode* node, const char* text, std::uint64_t len) {
    node->text = text;
    node->text_len = len;
}
const char* node_text(const UiNode* node) {
    return node->text;
}
std::uint64_t node_text_len(const UiNode* node) {
    return node->text_len;
}
void node_set_value(UiNode* node, std::int64_t value) {
    node->value = value;
}
std::int64_t node_value(const UiNode* node) {
    return node->value;
}
void node_set_user_id(UiNode* node, std::int32_t id) {
    node->user_id = id;
}
std::int32_t node_user_id(const UiNode* node) {
    return node->user_id;
}
std::int32_t node_kind(const UiNode* node) {
    return node->kind;
}
void node_set_kind(UiNode* node, std::int32_t kind) {
    node->kind = kind;
}
void node_set_measured(UiNode* node, double w, double h) {
    node->measured_w = w;
    node->measured_h = h;
}
double node_measured_w(const UiNode* node) {
    return node->measured_w;
}
double node_measured_h(const UiNode* node) {
    return node->measured_h;
}

// The pointer is stored untyped, and the kind beside it tells which type to cast it back to. The
// two must change together, as they do in both icon setters.
void node_set_icon_image(UiNode* node, const ImageView* view) {
    node->icon = view;
    node->icon_kind = NODE_ICON_IMAGE;
}
void node_set_icon_bitmap(UiNode* node, const UiBitmap* record) {
    node->icon = record;
    node->icon_kind = NODE_ICON_BITMAP;
}
std::uint32_t node_icon_kind(const UiNode* node) {
    return node->icon_kind;
}
const void* node_icon(const UiNode* node) {
    return node->icon;
}
// Both parts are needed: a setter given a null pointer still records a kind, and such a node
// reports no icon.
bool node_has_icon(const UiNode* node) {
    return node->icon_kind != 0 && node->icon != nullptr;
}
void node_set_icon_size(UiNode* node, std::int64_t w, std::int64_t h) {
    node->icon_w = w;
    node->icon_h = h;
}
std::int64_t node_icon_w(const UiNode* node) {
    return node->icon_w;
}
std::int64_t node_icon_h(const UiNode* node) {
    return node->icon_h;
}
void node_set_icon_place(UiNode* node, std::uint32_t place) {
    node->icon_place = place;
}
std::uint32_t node_icon_place(const UiNode* node) {
    return node->icon_place;
}
void node_set_icon_gap(UiNode* node, std::int64_t gap) {
    node->icon_gap = gap;
}
std::int64_t node_icon_gap(const UiNode* node) {
    return node->icon_gap;
}
void node_set_icon_tint(UiNode* node, StyleValue tint) {
    node->icon_tint = tint;
}
StyleValue node_icon_tint(const UiNode* node) {
    return node->icon_tint;
}
void node_set_lines(UiNode* node, std::uint64_t n) {
    node->lines = n;
}
std::uint64_t node_lines(const UiNode* node) {
    return node->lines == 0 ? 1 : node->lines;
}
