// The UI node: one element's rectangle, kind, state flags, style block, borrowed
// text, value and optional icon, with its accessors and the state index.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/style.h"
#include "lib/glim/ui_records/ui_colour.h"

struct ImageView;  // the canvas's borrowed image view

// State flag bits.
constexpr std::uint32_t NODE_HOVER = 0x1, NODE_PRESSED = 0x2, NODE_FOCUSED = 0x4,
                        NODE_DISABLED = 0x8, NODE_CHECKED = 0x10, NODE_PASSWORD = 0x20;

// State indexes, used to pick per-state style.
constexpr std::int32_t UI_STATE_NORMAL = 0, UI_STATE_HOVER = 1, UI_STATE_PRESSED = 2,
                       UI_STATE_FOCUSED = 3, UI_STATE_DISABLED = 4, UI_STATE_CHECKED = 5;

// Icon source kinds.
constexpr std::uint32_t NODE_ICON_NONE = 0, NODE_ICON_IMAGE = 1, NODE_ICON_BITMAP = 2;

struct UiNode {
    double x, y, w, h;  // device pixels
    std::int32_t kind;  // UI kind 0..22
    std::uint32_t flags;
    StyleBlock style;
    const char* text;  // UTF-8, borrowed, not terminated
    std::uint64_t text_len;
    std::int64_t value;
    std::int32_t user_id;
    double measured_w, measured_h;
    const void* icon;  // ImageView or UiBitmap, by icon kind
    std::uint32_t icon_kind;
    std::uint32_t icon_place;  // 0 leading, 1 trailing, 2 alone, 3 above, 4 above centred
    std::int64_t icon_w, icon_h;
    std::int64_t icon_gap;
    StyleValue icon_tint;
    std::uint64_t lines;  // wrapped line count; 0 reads as 1
};

void node_init(UiNode* node, std::int32_t kind);

void node_set_rect(UiNode* node, double x, double y, double w, double h);
double node_x(const UiNode* node);
double node_y(const UiNode* node);
double node_w(const UiNode* node);
double node_h(const UiNode* node);
// False while disabled; else x <= px < x + w and y <= py < y + h.
bool node_hit(const UiNode* node, double px, double py);

void node_set_flag(UiNode* node, std::uint32_t bits, std::uint32_t on);
void node_set_hover(UiNode* node, bool on);
void node_set_pressed(UiNode* node, bool on);
void node_set_focused(UiNode* node, bool on);
void node_set_checked(UiNode* node, bool on);
void node_set_password(UiNode* node, bool on);
// Setting the disabled bit also clears hover and pressed.
void node_set_disabled(UiNode* node, bool on);
bool node_is_hover(const UiNode* node);
bool node_is_pressed(const UiNode* node);
bool node_is_focused(const UiNode* node);
bool node_is_disabled(const UiNode* node);
bool node_is_checked(const UiNode* node);
bool node_is_password(const UiNode* node);
void node_set_flags(UiNode* node, std::uint32_t word);
// Hover, pressed, focused, disabled and checked; the password bit is not carried.
std::uint32_t node_flags_of(const UiNode* node);
// The first of disabled, pressed, checked, hover, focused that applies, else normal.
std::int32_t node_state(const UiNode* node);

StyleBlock* node_style_block(UiNode* node);
const StyleBlock* node_style_block(const UiNode* node);
Style* node_style(UiNode* node);
const Style* node_style(const UiNode* node);
void node_set_style_block(UiNode* node, const StyleBlock* block);
// Copies a base style; the state slots stay as they are.
void node_set_style(UiNode* node, const Style* style);

// The bytes are borrowed, not copied.
void node_set_text(UiNode* node, const char* text, std::uint64_t len);
const char* node_text(const UiNode* node);
std::uint64_t node_text_len(const UiNode* node);
void node_set_value(UiNode* node, std::int64_t value);
std::int64_t node_value(const UiNode* node);
void node_set_user_id(UiNode* node, std::int32_t id);
std::int32_t node_user_id(const UiNode* node);
std::int32_t node_kind(const UiNode* node);
void node_set_kind(UiNode* node, std::int32_t kind);
void node_set_measured(UiNode* node, double w, double h);
double node_measured_w(const UiNode* node);
double node_measured_h(const UiNode* node);

void node_set_icon_image(UiNode* node, const ImageView* view);
void node_set_icon_bitmap(UiNode* node, const UiBitmap* record);
std::uint32_t node_icon_kind(const UiNode* node);
const void* node_icon(const UiNode* node);
bool node_has_icon(const UiNode* node);
void node_set_icon_size(UiNode* node, std::int64_t w, std::int64_t h);
std::int64_t node_icon_w(const UiNode* node);
std::int64_t node_icon_h(const UiNode* node);
void node_set_icon_place(UiNode* node, std::uint32_t place);
std::uint32_t node_icon_place(const UiNode* node);
void node_set_icon_gap(UiNode* node, std::int64_t gap);
std::int64_t node_icon_gap(const UiNode* node);
void node_set_icon_tint(UiNode* node, StyleValue tint);
StyleValue node_icon_tint(const UiNode* node);
void node_set_lines(UiNode* node, std::uint64_t n);
// A stored 0 reads as 1.
std::uint64_t node_lines(const UiNode* node);
