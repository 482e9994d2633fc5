#include "lib/glim/scene/scene_services.h"

#include <cmath>

#include "lib/base/num.h"
#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/ui_kind.h"
#include "lib/glim/scene/ui_paint.h"
#include "lib/glim/scene/ui_paint_control.h"

namespace {

void paint_nothing_xf(UiContext*, UiNode*, const ComputedStyle*, double, double) {}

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

bool layer_push_none(UiContext*, double, double, double, double, double) {
    return false;
}

void layer_pop_none(UiContext*, std::uint32_t) {}

// Without a smooth-union routine in the canvas the group's shapes are filled one by one,
// each as its own rounded rectangle, in the group's colour or their own.
void merge_fill_shapes(UiContext* ctx, double, const SceneMergeShape* shapes, std::uint64_t n,
                       bool per_shape_colours) {
    if (!ctx || !ctx->painter || n == 0) return;
    if (n > SCENE_MERGE_MAX) n = SCENE_MERGE_MAX;
    for (std::uint64_t i = 0; i < n; ++i) {
        const SceneMergeShape* s = &shapes[i];
        shape_fill_rrect(ctx->painter, per_shape_colours ? s->colour : shapes[0].colour, s->x, s->y,
                         s->w, s->h, s->radius);
    }
}

// The transform entries paint nothing: the canvas has no transform stack to draw
// through yet.
constexpr SceneServices builtin = {
    ui_measure_node,
    ui_measure_wrapped,
    ui_paint_box,
    ui_paint_label_node,
    ui_paint_icon,
    ui_paint_widget,
    paint_nothing_xf,
    paint_nothing_xf,
    paint_nothing_xf,
    scene_services_kind_xf_any,
    ui_node_radius,
    ui_node_bg,
    ui_paint_scrollbar,
    scene_services_thumb,
    scene_services_thumb_rect,
    clip_of_canvas,
    clip_push_canvas,
    clip_pop_canvas,
    layer_push_none,
    layer_pop_none,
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
    scene_services()->scrollbar_thumb(ctx, node, &x, &y, &w, &h);
    ui_rect_set(out, num_f64_to_i64(std::floor(x + 0.5)), num_f64_to_i64(std::floor(y + 0.5)),
                num_f64_to_i64(std::floor(w + 0.5)), num_f64_to_i64(std::floor(h + 0.5)));
}
