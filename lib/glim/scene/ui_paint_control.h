// Control painters and the dispatch from a node to its painter: switches, check
// boxes, radio buttons, sliders, scrollbars and progress bars, with the painting
// operations they share (indicator size, state colours, temporary sub-part nodes, the
// side label) and the geometry of slider and scrollbar parts.
//
// Animated values come from the context's animation host, keyed by the node; without
// a host every value is its target, so a control is drawn in its end state. Sub-parts
// (tracks, boxes, thumbs) are temporary nodes painted with ui_paint_box; once a
// control has painted its own box it clears the context's skip-box flag, so that a
// control whose box the scene merged into a group keeps its tracks and thumbs.
#pragma once

#include <cstdint>

#include "lib/glim/scene/ui_rect.h"
#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"

// Property keys of the animated values.
constexpr std::int32_t UI_ANIM_PROGRESS = 1, UI_ANIM_FILL = 2, UI_ANIM_SIZE = 3,
                       UI_ANIM_KNOB_COLOUR = 4, UI_ANIM_THICKNESS = 5;

// Dispatch. Kinds 10, 17, 18, 20 and 21 go to their panel painters, every other kind
// to ui_paint_control.
void ui_paint_widget(UiContext* ctx, UiNode* node);
// Kinds with their own painter through ui_paint_by_kind, the rest generically.
void ui_paint_control(UiContext* ctx, UiNode* node);
// Paints kinds 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 15, 16 and 22; false for the others.
bool ui_paint_by_kind(UiContext* ctx, UiNode* node);
// Kinds painted generically under a transform: 0, 1, 2, 11 and 19; with the titled
// panel and the badge (20, 21) the kinds the widget painter draws transformed.
bool ui_kind_xf_ok(std::int32_t kind);
bool ui_kind_xf_any(std::int32_t kind);

// Side of a check box, radio circle or switch height: h - 2 when that is positive and
// below px(20), else px(20); at least 8.
double ui_indicator_size(UiContext* ctx, const UiNode* node);
// Palette 12 when disabled, else palette 13 when on, else palette 10.
std::uint32_t ui_state_text_colour(UiContext* ctx, const UiNode* node, bool on);
// The animated colour (the target without a host).
std::uint32_t ui_anim_colour(UiContext* ctx, const UiNode* node, std::int32_t key,
                             std::uint32_t colour, std::int64_t ms);
// Opens the redraw scope of the node grown by 4 dp; closed with anim_scope_end.
void ui_redraw_around(UiContext* ctx, const UiNode* node);
// Offset of a side label after an indicator of size s.
double ui_after_indicator(UiContext* ctx, const UiNode* node, double s);
// A fresh node of the kind at the rectangle with the owner's hover, pressed, disabled
// and checked flags, background bg and, when asked, a corner radius in dp.
void ui_temp_node(UiNode* out, UiContext* ctx, const UiNode* owner, std::int32_t kind,
                  StyleValue bg, bool with_radius, double x, double y, double w, double h,
                  std::uint16_t radius);
// The node's text and icon as a start-aligned label without box over [x, x + w).
void ui_paint_side_label(UiContext* ctx, const UiNode* node, double x, double w);

// Geometry.
void ui_slider_track(UiRect* out, UiContext* ctx, const UiNode* node);
void ui_slider_knob_cell(UiRect* out, UiContext* ctx, const UiNode* node);
void ui_scrollbar_thumb(UiContext* ctx, const UiNode* node, double* out_x, double* out_y,
                        double* out_w, double* out_h);
// The thumb without animation, each value rounded to the nearest integer.
void ui_scrollbar_thumb_rect(UiRect* out, UiContext* ctx, const UiNode* node);

// Painters.
void ui_paint_switch(UiContext* ctx, UiNode* node);
void ui_paint_checkbox(UiContext* ctx, UiNode* node);
void ui_paint_radio(UiContext* ctx, UiNode* node);
void ui_paint_slider(UiContext* ctx, UiNode* node);
void ui_paint_scrollbar(UiContext* ctx, UiNode* node);
void ui_paint_progress(UiContext* ctx, UiNode* node);
