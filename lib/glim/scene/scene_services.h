// The drawing and measuring services the scene calls: the element and control
// painters, text measuring through them, and the few canvas operations of painting
// (clip, group opacity, merged shapes). They are reached through one table so that
// the scene's pipeline, scroll views and input do not depend on which painters are
// linked. The built-in table measures and paints with the element, control and panel
// painters, and under a node's style transform with the transformed painters; it asks
// the clip of the canvas the context's painter draws on (unbounded without one), clips
// and fills the list indicator there, opens group-opacity layers on the context's
// painter and fills a merged group as one smooth shape. Tests install recording tables
// with scene_services_set.
#pragma once

#include <cstdint>

#include "lib/glim/scene/style_sheet.h"
#include "lib/glim/scene/ui_rect.h"
#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"

struct Painter;

// One shape of a merged group: rectangle, corner radius (px) and 0xRRGGBB colour.
struct SceneMergeShape {
    double x, y, w, h;
    double radius;
    std::uint32_t colour;
};

// The most shapes one merged group takes.
constexpr std::uint64_t SCENE_MERGE_MAX = 16;

struct SceneServices {
    // ui_measure_node: intrinsic size of a leaf (font selection, password mask,
    // padding and minimum height included).
    void (*measure_node)(UiContext* ctx, UiNode* node, double* out_w, double* out_h);
    // ui_measure_wrapped: line count (at least 1) and height of the text wrapped to the
    // width, at most max_lines lines.
    std::uint64_t (*measure_wrapped)(UiContext* ctx, UiNode* node, std::uint64_t max_lines,
                                     double* out_h, double width);
    // Body painters: ui_paint_box, ui_paint_label_node, ui_paint_icon, ui_paint_widget.
    void (*paint_box)(UiContext* ctx, UiNode* node);
    void (*paint_label_node)(UiContext* ctx, UiNode* node);
    void (*paint_icon)(UiContext* ctx, UiNode* node);
    void (*paint_widget)(UiContext* ctx, UiNode* node);
    // The same under the style's transform about (cx, cy): a fresh transform stack
    // (xform_stack_init), style_apply_xform, then ui_paint_node_xf, ui_paint_icon_xf
    // or ui_paint_widget_xf with it.
    void (*paint_node_xf)(UiContext* ctx, UiNode* node, const ComputedStyle* cs, double cx,
                          double cy);
    void (*paint_icon_xf)(UiContext* ctx, UiNode* node, const ComputedStyle* cs, double cx,
                          double cy);
    void (*paint_widget_xf)(UiContext* ctx, UiNode* node, const ComputedStyle* cs, double cx,
                            double cy);
    // ui_kind_xf_any: the UI kinds the widget painter draws under a transform.
    bool (*kind_xf_any)(std::int32_t kind);
    // ui_node_radius (px) and ui_node_bg (0xRRGGBB) of a node in its state.
    double (*node_radius)(UiContext* ctx, const UiNode* node);
    std::uint32_t (*node_bg)(UiContext* ctx, const UiNode* node);
    // ui_paint_scrollbar, ui_scrollbar_thumb and ui_scrollbar_thumb_rect.
    void (*paint_scrollbar)(UiContext* ctx, UiNode* node);
    void (*scrollbar_thumb)(UiContext* ctx, const UiNode* node, double* x, double* y, double* w,
                            double* h);
    void (*scrollbar_thumb_rect)(UiRect* out, UiContext* ctx, const UiNode* node);
    // The current clip of the canvas the context's painter draws on (canvas_clip_x0 ..
    // canvas_clip_y1); false when there is none to ask.
    bool (*clip_bounds)(UiContext* ctx, double* x0, double* y0, double* x1, double* y1);
    // canvas_push_clip and canvas_pop_clip on that canvas.
    bool (*clip_push)(UiContext* ctx, double x0, double y0, double x1, double y1);
    void (*clip_pop)(UiContext* ctx);
    // effect_layer_push and effect_layer_pop on the context's painter.
    bool (*layer_push)(UiContext* ctx, double x, double y, double w, double h, double margin);
    void (*layer_pop)(UiContext* ctx, std::uint32_t alpha);
    // A ShapeMerge with the smoothing, one shape_merge_add per shape (at most 16), then
    // shape_merge_fill in the first shape's colour, or shape_merge_fill_colors.
    void (*merge_fill)(UiContext* ctx, double smoothing, const SceneMergeShape* shapes,
                       std::uint64_t n, bool per_shape_colours);
    // shape_fill_rrect on a painter (the list indicator).
    void (*fill_rrect)(Painter* painter, std::uint32_t colour, double x, double y, double w,
                       double h, double radius);
};

// The services in use.
const SceneServices* scene_services();
// The built-in table.
const SceneServices* scene_services_default();
// Uses the given table from now on (borrowed); null goes back to the built-in one.
void scene_services_set(const SceneServices* table);

// The built-in entries, for tables that replace only some of them.
void scene_services_thumb(UiContext* ctx, const UiNode* node, double* x, double* y, double* w,
                          double* h);
void scene_services_thumb_rect(UiRect* out, UiContext* ctx, const UiNode* node);
bool scene_services_kind_xf_any(std::int32_t kind);
