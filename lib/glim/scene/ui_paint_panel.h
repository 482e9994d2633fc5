// Painters of the boxes around content: drop-down, field boxes, tab, separator, framed
// and titled panels, plain and group boxes, badge and card, with the single text line
// and the title height they use.
//
// Several of them complete the node's own style first: a property the style does not
// give (background, border colour with its width, corner radius) is written into the
// node's base style with its default, set bit included, and stays there until the
// style is replaced. Properties the style gives are left alone.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"

// Background and text colour of a badge by tone (the node's value): tones 1..4 accent,
// danger, warning, success with palette 13 text; any other tone palette 3 with palette
// 10 text.
StyleValue ui_badge_bg(std::int64_t tone);
StyleValue ui_badge_fg(std::int64_t tone);

// Paints kinds 10, 17, 18, 20 and 21 and answers true; false (nothing painted) for any
// other kind.
bool ui_paint_extra_kind(UiContext* ctx, UiNode* node);

void ui_paint_dropdown(UiContext* ctx, UiNode* node);
// Field boxes (kinds 10 and 18; 17 draws the same): box and focus ring, no content.
void ui_paint_field_box(UiContext* ctx, UiNode* node);
void ui_paint_field_box_b(UiContext* ctx, UiNode* node);
void ui_paint_field_box_c(UiContext* ctx, UiNode* node);
void ui_paint_tab(UiContext* ctx, UiNode* node);
void ui_paint_separator(UiContext* ctx, UiNode* node);
void ui_paint_frame(UiContext* ctx, UiNode* node);
void ui_paint_box_only(UiContext* ctx, UiNode* node);
void ui_paint_group(UiContext* ctx, UiNode* node);
void ui_paint_titled_panel(UiContext* ctx, UiNode* node);
void ui_paint_badge(UiContext* ctx, UiNode* node);
void ui_paint_card(UiContext* ctx, UiNode* node);

// One line of text centred vertically in the rectangle, in the given colour and
// alignment, at the given size in dp when with_size is set; nothing for empty text.
void ui_paint_text_line(UiContext* ctx, const char* text, std::uint64_t len, StyleValue colour,
                        std::uint8_t align, bool with_size, double x, double y, double w, double h,
                        std::uint16_t size);
// Ascent and descent at px(metric 16) plus twice px(metric 7).
double ui_title_height(UiContext* ctx);
