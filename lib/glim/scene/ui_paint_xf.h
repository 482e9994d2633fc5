// Painting under the canvas's transform stack: the reduced generic node (box, border,
// focus and one line of text, all opaque) and the icon, and the widget dispatch that
// decides which kinds take the transform.
//
// The transformed drawing routines belong to the canvas's transform stack. This canvas
// has none yet, so nothing in the scene calls these painters (its transform entries
// paint nothing) and this module's object is linked only by programs that provide the
// routines declared below.
#pragma once

#include <cstdint>

#include "lib/glim/scene/base/node.h"
#include "lib/glim/scene/base/ui_ctx.h"

struct Painter;
struct ImageView;
struct XformStack;

// The canvas's transformed drawing (top transform of the stack).
void xform_fill_rrect(Painter* p, const XformStack* stack, std::uint32_t colour, double x, double y,
                      double w, double h, double radius);
void xform_draw_image_tinted(Painter* p, const XformStack* stack, const ImageView* view,
                             std::uint32_t tint, double x, double y, double w, double h,
                             double opacity);
void xform_draw_text(Painter* p, const XformStack* stack, std::uint32_t colour,
                     const std::uint8_t* text, std::uint64_t len, std::uint32_t align, double x,
                     double baseline, double width, double size);

// Paint hook, then box, border, focus ring and text under the transform; every colour
// is made opaque, text included.
void ui_paint_node_xf(UiContext* ctx, UiNode* node, const XformStack* xforms);
// The icon placed as ui_paint_icon places it, contained and drawn under the transform.
void ui_paint_icon_xf(UiContext* ctx, UiNode* node, const XformStack* xforms);
void ui_draw_icon_xf(UiContext* ctx, const UiNode* node, const XformStack* xforms, double x,
                     double y, double w, double h);
// The kinds of ui_kind_xf_any under the transform, all others by ui_paint_widget
// without it.
void ui_paint_widget_xf(UiContext* ctx, UiNode* node, const XformStack* xforms);
