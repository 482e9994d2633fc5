/*
 * Holds the table of drawing and measuring functions the scene calls, and the pointer that selects
 * which table is in use. The pointer starts at the constant built-in table; scene_services reads
 * it and scene_services_set redirects it for the whole process. Many built-in entries are the
 * painters' own functions. The others are small adapters that build a transform stack, or look up
 * the painter or its canvas from the context and settle what happens when there is none.
 */
#include "lib/glim/scene/scene_services.h"

#include <cmath>

#include "lib/base/num.h"
#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/effect_layer.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/canvas/shape_merge.h"
#include "lib/glim/canvas/xform.h"
#include "lib/glim/scene/ui_kind.h"
#include "lib/glim/scene/ui_paint.h"
#include "lib/glim/scene/ui_paint_control.h"
#include "lib/glim/scene/ui_paint_xf.h"

namespace {

// A fresh stack per node: nothing is inherited from an enclosing node.
XformStack stack_of(const ComputedStyle* cs, double cx, double cy) {
    XformStack s = xform_stack_init();
    style_apply_xform(cs, &s, cx, cy);
    return s;
}

// The stack lives in this frame and the painter gets only its address, so it is valid just for the
// duration of the call.
void paint_node_xf(UiContext* ctx, UiNode* node, const ComputedStyle* cs, double cx, double cy) {
    const XformStack s = stack_of(cs, cx, cy);
    ui_paint_node_xf(ctx, node, &s);
}

void paint_icon_xf(UiContext* ctx, UiNode* node, const ComputedStyle* cs, double cx, double cy) {
    const XformStack s = stack_of(cs, cx, cy);
    ui_paint_icon_xf(ctx, node, &s);
}

void paint_widget_xf(UiContext* ctx, UiNode* node, const ComputedStyle* cs, double cx, double cy) {
    const XformStack s = stack_of(cs, cx, cy);
    ui_paint_widget_xf(ctx, node, &s);
}

// A null context and a context without a painter both give null, so the three clip adapters treat
// the two cases alike.
Canvas* target_of(const UiContext* ctx) {
    return ctx && ctx->painter ? canvas_painter_target(ctx->painter) : nullptr;
}

// Without a canvas to ask the clip is unbounded, so nothing is culled.
bool clip_of_canvas(UiContext* ctx, double* x0, double* y0, double* x1, double* y1) {
    const Canvas* c = target_of(ctx);
    if (!c) {
        *x0 = *y0 = -HUGE_VAL;
        *x1 = *y1 = HUGE_VAL;
        return false;
    }
    *x0 = canvas_clip_x0(c);
    *y0 = canvas_clip_y0(c);
    *x1 = canvas_clip_x1(c);
    *y1 = canvas_clip_y1(c);
    return true;
}

// Without a canvas the result is true, in line with the unbounded clip above, and clip_pop_canvas
// then does nothing, so a push and its pop stay paired.
bool clip_push_canvas(UiContext* ctx, double x0, double y0, double x1, double y1) {
    Canvas* c = target_of(ctx);
    return c ? canvas_push_clip(c, x0, y0, x1, y1) : true;
}

void clip_pop_canvas(UiContext* ctx) {
    if (Canvas* c = target_of(ctx)) canvas_pop_clip(c);
}

void fill_rrect_canvas(Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                       double r) {
    if (p) shape_fill_rrect(p, colour, x, y, w, h, r);
}

// Without a painter no layer is opened and none is closed, so the process-wide layer
// depth stays balanced.
bool layer_push_painter(UiContext* ctx, double x, double y, double w, double h, double margin) {
    return ctx && ctx->painter ? effect_layer_push(ctx->painter, x, y, w, h, margin) : false;
}

void layer_pop_painter(UiContext* ctx, std::uint32_t alpha) {
    if (ctx && ctx->painter) effect_layer_pop(ctx->painter, alpha);
}

// The group's shapes joined by a smooth union, in the first shape's colour or their own.
void merge_fill_shapes(UiContext* ctx, double smoothing, const SceneMergeShape* shapes,
                       std::uint64_t n, bool per_shape_colours) {
    // The n == 0 test also protects the read of shapes[0] further down.
    if (!ctx || !ctx->painter || n == 0) return;
    // Surplus shapes are dropped from the end: of 20 shapes the first 16 are joined.
    if (n > SCENE_MERGE_MAX) n = SCENE_MERGE_MAX;
    ShapeMerge sm = shape_merge_init(smoothing);
    for (std::uint64_t i = 0; i < n; ++i) {
        const SceneMergeShape* s = &shapes[i];
        // The colour goes to index count - 1 rather than i, because a refused shape takes no slot.
        // If shape 1 of 0, 1, 2 is refused, shape 2 sits at index 1 and still gets its own colour.
        if (shape_merge_add(&sm, s->x, s->y, s->w, s->h, s->radius))
            shape_merge_set_color(&sm, shape_merge_count(&sm) - 1, s->colour);
    }
    if (per_shape_colours)
        shape_merge_fill_colors(ctx->painter, &sm);
    else
        shape_merge_fill(ctx->painter, &sm, shapes[0].colour);
}

// Filled by position, so the order must follow the members of SceneServices exactly. Several
// neighbours share a signature, such as the three transformed painters, and swapping them would
// still compile.
constexpr SceneServices builtin = {
    ui_measure_node,
    ui_measure_wrapped,
    ui_paint_box,
    ui_paint_label_node,
    ui_paint_icon,
    ui_paint_widget,
    paint_node_xf,
    paint_icon_xf,
    paint_widget_xf,
    scene_services_kind_xf_any,
    ui_node_radius,
    ui_node_bg,
    ui_paint_scrollbar,
    scene_services_thumb,
    scene_services_thumb_rect,
    clip_of_canvas,
    clip_push_canvas,
    clip_pop_canvas,
    layer_push_painter,
    layer_pop_painter,
    merge_fill_shapes,
    fill_rrect_canvas,
};

const SceneServices* current = &builtin;

}  // namespace

const SceneServices* scene_services() {
    return current;
}

const SceneServices* scene_services_default() {
    return &builtin;
}

// Only the pointer is kept, so the table must stay alive until another call replaces it.
void scene_services_set(const SceneServices* table) {
    current = table ? table : &builtin;
}

bool scene_services_kind_xf_any(std::int32_t kind) {
    return ui_kind_xf_any(kind);
}

void scene_services_thumb(UiContext* ctx, const UiNode* node, double* x, double* y, double* w,
                          double* h) {
    ui_scrollbar_thumb(ctx, node, x, y, w, h);
}

void scene_services_thumb_rect(UiRect* out, UiContext* ctx, const UiNode* node) {
    double x, y, w, h;
    // Asks the table in use, not the built-in thumb function, so a table that replaces only
    // scrollbar_thumb gets a matching rectangle from this entry.
    scene_services()->scrollbar_thumb(ctx, node, &x, &y, &w, &h);
    // Halves round up, for negative values too: 2.5 gives 3 and -2.5 gives -2. Position and size
    // are rounded separately, so x 0.4 with w 10.4 ends at 10 although the exact edge is 10.8.
    ui_rect_set(out, num_f64_to_i64(std::floor(x + 0.5)), num_f64_to_i64(std::floor(y + 0.5)),
                num_f64_to_i64(std::floor(w + 0.5)), num_f64_to_i64(std::floor(h + 0.5)));
}
