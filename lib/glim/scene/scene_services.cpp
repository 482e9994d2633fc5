#include "lib/glim/scene/scene_services.h"

#include <cmath>

#include "lib/base/num.h"
#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/ui_kind.h"

namespace {

void measure_zero(UiContext*, UiNode*, double* w, double* h) {
    *w = 0;
    *h = 0;
}

std::uint64_t measure_wrapped_zero(UiContext*, UiNode*, std::uint64_t, double* h, double) {
    *h = 0;
    return 1;
}

void paint_nothing(UiContext*, UiNode*) {}

void paint_nothing_xf(UiContext*, UiNode*, const ComputedStyle*, double, double) {}

double node_radius_default(UiContext* ctx, const UiNode* node) {
    const Style* s = &node->style.base;
    const std::int64_t r =
        style_pick(s, STYLE_RADIUS, s->radius, ui_kind_radius(ctx->theme, node->kind));
    return static_cast<double>(ui_ctx_px(ctx, r));
}

std::uint32_t node_bg_default(UiContext* ctx, const UiNode* node) {
    const std::int32_t st = node_state(node);
    return ui_ctx_colour(ctx, style_bg_for(&node->style, st, ui_kind_bg_role(node->kind, st)));
}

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

void merge_nothing(UiContext*, double, const SceneMergeShape*, std::uint64_t, bool) {}

constexpr SceneServices builtin = {
    measure_zero,
    measure_wrapped_zero,
    paint_nothing,
    paint_nothing,
    paint_nothing,
    paint_nothing,
    paint_nothing_xf,
    paint_nothing_xf,
    paint_nothing_xf,
    scene_services_kind_xf_any,
    node_radius_default,
    node_bg_default,
    paint_nothing,
    scene_services_thumb,
    scene_services_thumb_rect,
    clip_of_canvas,
    clip_push_canvas,
    clip_pop_canvas,
    layer_push_none,
    layer_pop_none,
    merge_nothing,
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
    // The kinds the widget painter draws under a transform: generic boxes, labels,
    // buttons, tabs and flat buttons, titled panels and badges.
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 11:
        case 19:
        case 20:
        case 21:
            return true;
        default:
            return false;
    }
}

void scene_services_thumb(UiContext* ctx, const UiNode* node, double* x, double* y, double* w,
                          double* h) {
    const bool vertical = node->h > node->w;
    const std::int32_t st = node_state(node);
    const bool active = st == UI_STATE_HOVER || st == UI_STATE_PRESSED;
    const double page = vertical ? node->measured_h : node->measured_w;
    const double f = (page > 0 && page <= 1000) ? page / 1000.0 : 0.333;
    std::int64_t v = node->value;
    if (v < 0) v = 0;
    if (v > 1000) v = 1000;
    const double m = static_cast<double>(ui_ctx_px(ctx, 24));
    double t = static_cast<double>(ui_ctx_px(ctx, active ? 6 : 2));
    const double cross = vertical ? node->w : node->h;
    if (t > cross) t = cross;
    const double run = (vertical ? node->h : node->w) - 4;
    double len = run * f;
    if (len < m) len = run < m ? run : m;
    if (len > run) len = run;
    const double along = 2 + (run - len) * static_cast<double>(v) / 1000.0;
    if (vertical) {
        *x = node->x + (node->w - t) / 2;
        *y = node->y + along;
        *w = t;
        *h = len;
    } else {
        *x = node->x + along;
        *y = node->y + (node->h - t) / 2;
        *w = len;
        *h = t;
    }
}

void scene_services_thumb_rect(UiRect* out, UiContext* ctx, const UiNode* node) {
    double x, y, w, h;
    scene_services()->scrollbar_thumb(ctx, node, &x, &y, &w, &h);
    ui_rect_set(out, num_f64_to_i64(std::floor(x + 0.5)), num_f64_to_i64(std::floor(y + 0.5)),
                num_f64_to_i64(std::floor(w + 0.5)), num_f64_to_i64(std::floor(h + 0.5)));
}
