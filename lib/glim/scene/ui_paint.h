// The element painter: one UiNode painted through a UI context onto its painter --
// the box (box shadow, elevation shadow, flat or gradient background, glow, border),
// the icon, the text (one line with an ellipsis or wrapped, password text masked) and
// the focus indicator -- from the node's style block, with the theme's defaults by UI
// kind and state where the style does not give a property. Also measures leaf nodes,
// builds a node's text style and selects its font.
//
// Lengths in styles are dp, turned into pixels by the context's theme; colours handed
// to the canvas are 0xRRGGBB with alpha byte 0 (opaque) unless an alpha is put in.
// Painting and measuring allocate nothing.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"

struct FontFace;
struct TextStyle;

// The painters mask at most this many bytes of password text (32 bullets).
constexpr std::uint64_t UI_MASK_BYTES = 96;

// Defaults that are not per kind.
StyleValue ui_text_role();                                // palette 10
std::int64_t ui_font_size_default(const UiTheme* theme);  // metric 16
std::int64_t ui_icon_size_default(const UiTheme* theme);  // metric 16
std::int64_t ui_icon_gap_default(const UiTheme* theme);   // metric 8

// Elevation tables by level 0..4 (larger levels as 4): total opacity, spread and drop
// in dp.
std::int64_t ui_shadow_opacity(std::int64_t level);
std::int64_t ui_shadow_spread(std::int64_t level);
std::int64_t ui_shadow_drop(std::int64_t level);

// The generic node painter: a label (kind 1) or a plain node.
void ui_paint_node(UiContext* ctx, UiNode* node);
// Paint hook, box, icon, text and focus indicator, in this order.
void ui_paint_plain(UiContext* ctx, UiNode* node);
// The same without the paint hook.
void ui_paint_label_node(UiContext* ctx, UiNode* node);
// The box; nothing while the context's skip-box flag is set.
void ui_paint_box(UiContext* ctx, UiNode* node);
// The icon inside the padded box.
void ui_paint_icon(UiContext* ctx, UiNode* node);
// The text (the mask for password nodes) in the node's font.
void ui_paint_text(UiContext* ctx, UiNode* node);
// The text in the painter's current font, unmasked.
void ui_paint_label(UiContext* ctx, UiNode* node);
// A focused, enabled node's indicator: a bar along the bottom of a text field, a ring
// on the box edge of every other kind.
void ui_paint_focus(UiContext* ctx, UiNode* node);
// A focus ring 2 dp outside the given rectangle (focused, enabled nodes only).
void ui_focus_ring(UiContext* ctx, const UiNode* node, double x, double y, double w, double h,
                   double radius);

// Elevation shadow of a rectangle at alpha 255 or a given alpha; always true.
bool ui_shadow(UiContext* ctx, std::int64_t level, double x, double y, double w, double h,
               double radius);
bool ui_shadow_alpha(UiContext* ctx, std::int64_t level, std::int64_t alpha, double x, double y,
                     double w, double h, double radius);
// The shadow of the node's kind with the node's radius.
void ui_node_shadow(UiContext* ctx, const UiNode* node);

// Resolved properties of a node in its state.
std::uint32_t ui_node_bg(UiContext* ctx, const UiNode* node);  // 0xRRGGBB
double ui_node_radius(UiContext* ctx, const UiNode* node);     // px
double ui_node_pad_x(UiContext* ctx, const UiNode* node);      // px
double ui_node_pad_y(UiContext* ctx, const UiNode* node);      // px
double ui_node_font_px(UiContext* ctx, const UiNode* node);    // px
double ui_node_line_height(UiContext* ctx, const UiNode* node);
// 0 start, 1 centre, 2 end.
std::uint32_t ui_node_align(const UiNode* node);
// 1 left-to-right, 2 right-to-left, 0 automatic.
std::uint32_t ui_node_direction(const UiNode* node);
bool ui_node_is_rtl(const UiNode* node);

// The node's text style at a pixel size.
void ui_text_style(TextStyle* out, UiContext* ctx, const UiNode* node, double size);
// Makes the node's font face (1..3) current when the painter has it; answers the font
// that was current, which ui_font_pop restores.
FontFace* ui_font_push(UiContext* ctx, const UiNode* node);
void ui_font_pop(UiContext* ctx, FontFace* font);

// Intrinsic size of a leaf: font selection, password mask, then ui_measure_content.
void ui_measure_node(UiContext* ctx, UiNode* node, double* out_w, double* out_h);
// Text, icon and padding; at least px(metric 14) high for every kind but 1.
void ui_measure_content(UiContext* ctx, const UiNode* node, double* out_w, double* out_h);
// Lines (at least 1, at most max_lines) of the text wrapped to the width less the
// padding, and the height they take with the vertical padding.
std::uint64_t ui_measure_wrapped(UiContext* ctx, UiNode* node, std::uint64_t max_lines,
                                 double* out_h, double width);

// One U+2022 per character of the text while it fits the buffer; the bytes written.
std::uint64_t ui_mask_password(const char* text, std::uint64_t len, char* buf, std::uint64_t cap);

// Icon size in pixels (dp sizes, metric 16 when both are 0, one 0 taking the other).
void ui_icon_size(UiContext* ctx, const UiNode* node, double* out_w, double* out_h);
// Places the icon and the text inside a content box by the node's icon placement.
void ui_icon_place(UiContext* ctx, const UiNode* node, double bx, double by, double bw, double bh,
                   double* icon_x, double* icon_y, double* icon_w, double* icon_h, double* text_x,
                   double* text_w);
// The icon's tint: 0 untinted, else 0xRRGGBB (palette 12 while disabled).
std::uint32_t ui_icon_tint(UiContext* ctx, const UiNode* node);
// The icon contained in the rectangle; nothing for an empty one.
void ui_draw_icon(UiContext* ctx, const UiNode* node, double x, double y, double w, double h);
