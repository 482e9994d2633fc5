// Painting under the canvas's transform stack: the reduced generic node (box, border,
// focus and one line of text, all opaque) and the icon, and the widget dispatch that
// decides which kinds take the transform.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/xform.h"
#include "lib/glim/canvas/xform_draw.h"
#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/xform_text/xform_text.h"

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
