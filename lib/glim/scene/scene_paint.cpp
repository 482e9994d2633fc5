// The last stage of the frame pipeline: painted bounds and culling, paint-time
// translation, group opacity, merged children, scroll-view clipping and the node
// painters; plus hit testing and the binding of the interaction state to the scene.
//
// The tree is walked without recursion: a traversal threaded through the child,
// sibling and parent links, with what each node must undo on the way back up (clip,
// layer, shift) kept in its own scratch fields.
#include <cmath>

#include "lib/base/num.h"
#include "lib/glim/scene/input.h"
#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/scene_services.h"
#include "lib/glim/scene/scroll.h"
#include "lib/glim/scene/ui_kind.h"

namespace {

// Recorded in pv_flags by paint_enter and read back by paint_exit, so that what was opened for a
// node is what gets closed. PV_DESCEND is read by paint_tree and decides whether the children are
// visited at all.
constexpr std::uint32_t PV_ENTERED = 1, PV_SHIFTED = 2, PV_LAYER = 4, PV_SUBTREE = 8,
                        PV_SCROLL = 16, PV_CLIP = 32, PV_DESCEND = 64;

constexpr std::uint32_t XF_PAINT = STYLE_XF_TRANSLATE | STYLE_XF_SCALE | STYLE_XF_ROTATE;

// Scaling 1000 and dividing keeps the fraction that a single unit would lose to whole pixels:
// px(1000) = 1250 gives 1.25.
double theme_factor(const UiContext* ctx) {
    return static_cast<double>(ui_ctx_px(ctx, 1000)) / 1000.0;
}

// How far a node's drawing may reach outside its rectangle, in dp; callers multiply by
// theme_factor. A negative ink_margin is not added here, because compute_bounds exempts such a
// node from culling instead.
double ink_margin_dp(const UiContext* ctx, const SceneNode* n) {
    const std::int64_t* m = ctx->theme->metrics;
    const Style* st = &n->ui.style.base;
    const bool shadow = (st->mask & STYLE_BOX_SHADOW) != 0;
    const bool closure = n->paint_enabled != 0;
    double dp;
    // The smaller base holds only without a paint callback and a box shadow. With m[5] = 2 and
    // m[19] = 3 it is 6, against 22 in the other branch.
    if (n->ui.kind == 2 && !closure && !shadow)
        dp = static_cast<double>(4 + m[5]);
    else
        dp = static_cast<double>(14 + m[5] + 2 * m[19]);
    // The sign of the lift is dropped because one margin serves all four sides: a lift of -4 with
    // a blur of 6 adds 4 + 12 = 16.
    if (shadow) dp += std::fabs(static_cast<double>(st->shadow_lift)) + 2.0 * st->shadow_blur;
    const double tdx = std::fabs(static_cast<double>(st->text_shadow_dx));
    const double tdy = std::fabs(static_cast<double>(st->text_shadow_dy));
    dp += (tdx > tdy ? tdx : tdy) + st->outline_width;
    if (closure && n->ink_margin > 0) dp += n->ink_margin;
    return dp;
}

// Works in two sweeps: each node's own rectangle grown by its margin, then the union with its
// descendants. With culling off the painted bounds keep their old values, so readers must test the
// culling flag first.
void compute_bounds(Scene* scene, const UiContext* ctx) {
    scene->culled_count = 0;
    if (!scene->culling) return;
    const double k = theme_factor(ctx);
    for (std::uint64_t id = 0; id < scene->count; ++id) {
        SceneNode* n = &scene->store[id];
        const double m = ink_margin_dp(ctx, n) * k;
        n->painted_x0 = n->x - m;
        n->painted_y0 = n->y - m;
        n->painted_x1 = n->x + n->w + m;
        n->painted_y1 = n->y + n->h + m;
        // Translation and transforms act at paint time, after these bounds are joined into the
        // ancestors, so the bounds would not cover where the node ends up. A negative margin on a
        // paint callback also switches culling off.
        n->no_cull = ((n->paint_enabled && n->ink_margin < 0) || n->translate_x != 0 ||
                      n->translate_y != 0 || style_has_xform(&n->computed, XF_PAINT, true))
                         ? 1
                         : 0;
    }
    // Children have larger ids than their parents, so going down means a node already holds its
    // whole subtree when it is folded into its parent. In a chain 1, 2, 3, node 3 widens 2 before
    // 2 widens 1.
    for (std::uint64_t id = scene->count; id-- > 0;) {
        const SceneNode* n = &scene->store[id];
        if (n->parent >= id) continue;
        SceneNode* p = &scene->store[n->parent];
        if (n->painted_x0 < p->painted_x0) p->painted_x0 = n->painted_x0;
        if (n->painted_y0 < p->painted_y0) p->painted_y0 = n->painted_y0;
        if (n->painted_x1 > p->painted_x1) p->painted_x1 = n->painted_x1;
        if (n->painted_y1 > p->painted_y1) p->painted_y1 = n->painted_y1;
        // Culling a node skips its whole subtree, so one descendant that must not be culled
        // exempts all its ancestors. Its siblings can still be culled.
        if (n->no_cull) p->no_cull = 1;
    }
}

// Moves a node and its whole subtree: layout rectangles, UiNode rectangles and
// painted bounds.
void shift_subtree(Scene* scene, std::uint64_t id, double dx, double dy) {
    std::uint64_t cur = id;
    for (;;) {
        SceneNode* n = &scene->store[cur];
        n->x += dx;
        n->y += dy;
        n->ui.x += dx;
        n->ui.y += dy;
        // The painted bounds move too, because descendants are tested against the clip after this
        // shift.
        n->painted_x0 += dx;
        n->painted_x1 += dx;
        n->painted_y0 += dy;
        n->painted_y1 += dy;
        if (n->first_child != SCENE_NONE) {
            cur = n->first_child;
            continue;
        }
        // Climbs until a node has a next sibling, but never past the starting node, whose own
        // siblings must stay where they are.
        while (cur != id && scene->store[cur].next_sibling == SCENE_NONE)
            cur = scene->store[cur].parent;
        if (cur == id) return;
        cur = scene->store[cur].next_sibling;
    }
}

bool bg_is_colour(const UiNode* ui) {
    const std::int32_t st = node_state(ui);
    return style_is_colour(style_bg_for(&ui->style, st, ui_kind_bg_role(ui->kind, st)));
}

// Fills the joined background of the children before paint_tree visits them. The merged mark set
// here makes paint_body skip each child's own box later.
void paint_merged(Scene* scene, UiContext* ctx, SceneNode* n) {
    const SceneServices* svc = scene_services();
    SceneMergeShape shapes[SCENE_MERGE_MAX];
    std::uint64_t k = 0;
    // Cleared in a loop of its own, since the loop below can stop early and would leave marks from
    // the previous frame on the remaining children.
    for (std::uint64_t c = n->first_child; c != SCENE_NONE; c = scene->store[c].next_sibling)
        scene->store[c].merged = 0;
    for (std::uint64_t c = n->first_child; c != SCENE_NONE; c = scene->store[c].next_sibling) {
        SceneNode* ch = &scene->store[c];
        if (ch->hidden || !(ch->w > 0) || !(ch->h > 0)) continue;
        // A child without a background keeps its own (empty) box: merging it would fill
        // its shape with the fallback colour.
        if (!bg_is_colour(&ch->ui)) continue;
        // Children beyond the limit stay unmarked and paint their own boxes as usual.
        if (k == SCENE_MERGE_MAX) break;
        shapes[k].x = ch->x;
        shapes[k].y = ch->y;
        shapes[k].w = ch->w;
        shapes[k].h = ch->h;
        shapes[k].radius = svc->node_radius(ctx, &ch->ui);
        shapes[k].colour = svc->node_bg(ctx, &ch->ui);
        ch->merged = 1;
        ++k;
    }
    // Also guards the reads of shapes[0] below, which is not filled when no child qualified.
    if (k == 0) return;
    bool same = true;
    for (std::uint64_t i = 1; i < k; ++i)
        if (shapes[i].colour != shapes[0].colour) same = false;
    svc->merge_fill(ctx, static_cast<double>(ui_ctx_px(ctx, n->merge_radius)), shapes, k, !same);
}

void paint_body(Scene* scene, UiContext* ctx, SceneNode* n) {
    const SceneServices* svc = scene_services();
    // skip_box is state of the shared context, so it is set for this node's painter and cleared
    // again before the callback and the next node.
    ctx->skip_box = n->merged;
    const bool xf = style_has_xform(&n->computed, XF_PAINT, true);
    const double cx = n->x + n->w / 2, cy = n->y + n->h / 2;
    switch (n->kind) {
        case SCENE_BOX:
        case SCENE_SCROLL:
            if (xf)
                svc->paint_node_xf(ctx, &n->ui, &n->computed, cx, cy);
            else
                svc->paint_box(ctx, &n->ui);
            break;
        case SCENE_TEXT:
            if (xf)
                svc->paint_node_xf(ctx, &n->ui, &n->computed, cx, cy);
            else
                svc->paint_label_node(ctx, &n->ui);
            break;
        case SCENE_ICON:
        case SCENE_ICON_B:
            if (xf)
                svc->paint_icon_xf(ctx, &n->ui, &n->computed, cx, cy);
            else
                svc->paint_icon(ctx, &n->ui);
            break;
        case SCENE_CONTROL:
            // A control whose kind takes no transform is painted plain and counted in
            // untransformed_controls.
            if (xf && svc->kind_xf_any(n->ui.kind)) {
                svc->paint_widget_xf(ctx, &n->ui, &n->computed, cx, cy);
            } else {
                svc->paint_widget(ctx, &n->ui);
                if (xf) ++scene->untransformed_controls;
            }
            break;
        default:
            break;
    }
    ctx->skip_box = 0;
    if (n->paint_enabled && n->paint_cb && n->paint_cb->fn)
        n->paint_cb->fn(n->paint_user, ctx, &n->ui, n->paint_cb);
}

// "Painting a node" and the opening half of "painting its subtree"; false when the
// node was skipped with its subtree and nothing needs undoing.
bool paint_enter(Scene* scene, UiContext* ctx, std::uint64_t id) {
    const SceneServices* svc = scene_services();
    SceneNode* n = &scene->store[id];
    // Reset before the early returns, so a skipped node does not keep flags from an earlier frame.
    n->pv_flags = 0;
    if (scene->paint_filter == 1 && n->paint_filter_mark) return false;
    if (n->opacity == 0 || n->hidden) return false;
    if (scene->culling && !n->no_cull) {
        double x0, y0, x1, y1;
        // Asked anew for each node, because scroll views change the clip on the way down. Bounds
        // that only touch an edge count as outside: with the clip starting at 100, a node painted
        // up to 100 is skipped.
        svc->clip_bounds(ctx, &x0, &y0, &x1, &y1);
        if (n->painted_x1 <= x0 || n->painted_x0 >= x1 || n->painted_y1 <= y0 ||
            n->painted_y0 >= y1) {
            // Counts skipped subtrees, not the nodes inside them.
            ++scene->culled_count;
            return false;
        }
    }
    std::uint32_t f = PV_ENTERED;
    const double k = theme_factor(ctx);
    // Rounded to whole pixels: a translation of 3 at factor 1.25 is 3.75 and shifts by 4. The
    // rounded shift is stored so that paint_exit subtracts the same amount.
    const double dx = std::round(n->translate_x * k), dy = std::round(n->translate_y * k);
    if (dx != 0 || dy != 0) {
        shift_subtree(scene, id, dx, dy);
        n->pv_dx = dx;
        n->pv_dy = dy;
        f |= PV_SHIFTED;
    }
    // Follows the shift, so the layer lies where the node is drawn.
    if (n->opacity < 255) {
        svc->layer_push(ctx, n->x, n->y, n->w, n->h, static_cast<double>(ui_ctx_px(ctx, 64)));
        f |= PV_LAYER;
    }
    // An empty rectangle paints nothing and its children are not visited, but a layer or shift
    // opened above is still undone in paint_exit.
    if (n->w > 0 && n->h > 0) {
        f |= PV_SUBTREE;
        n->pv_x = n->x;
        n->pv_y = n->y;
        n->pv_w = n->w;
        n->pv_h = n->h;
        if (n->kind == SCENE_SCROLL && n->scroll) {
            f |= PV_SCROLL;
            svc->paint_box(ctx, &n->ui);
            // The box is drawn before the clip is pushed and the callback after it. If the push is
            // refused, the children and the callback are skipped, yet paint_exit still draws the
            // bars.
            if (scroll_clip_push(ctx, n->scroll)) {
                f |= PV_CLIP | PV_DESCEND;
                if (n->paint_enabled && n->paint_cb && n->paint_cb->fn)
                    n->paint_cb->fn(n->paint_user, ctx, &n->ui, n->paint_cb);
            }
        } else {
            paint_body(scene, ctx, n);
            if (n->merge_radius != 0) paint_merged(scene, ctx, n);
            f |= PV_DESCEND;
        }
    }
    n->pv_flags = f;
    return true;
}

// Undoes paint_enter in reverse order. The scroll bars come after the clip is popped but before
// the layer is, so they are unclipped yet share the node's opacity.
void paint_exit(Scene* scene, UiContext* ctx, std::uint64_t id) {
    const SceneServices* svc = scene_services();
    SceneNode* n = &scene->store[id];
    const std::uint32_t f = n->pv_flags;
    if (f & PV_SCROLL) {
        if (f & PV_CLIP) scroll_clip_pop(ctx, n->scroll);
        scroll_paint_bars(ctx, n->scroll);
    }
    if (f & PV_SUBTREE) {
        // Detects a size or rectangle altered while the subtree was painted. It must run before
        // the shift is undone, because the pv_ rectangle was recorded in shifted position.
        const bool same = n->measured_w == n->final_w && n->measured_h == n->final_h &&
                          n->ui.measured_w == n->final_w && n->ui.measured_h == n->final_h &&
                          n->x == n->pv_x && n->y == n->pv_y && n->w == n->pv_w &&
                          n->h == n->pv_h && n->ui.x == n->pv_x && n->ui.y == n->pv_y &&
                          n->ui.w == n->pv_w && n->ui.h == n->pv_h;
        if (!same) ++scene->changed_count;
    }
    if (f & PV_LAYER) svc->layer_pop(ctx, n->opacity);
    if (f & PV_SHIFTED) shift_subtree(scene, id, -n->pv_dx, -n->pv_dy);
}

// A node that is entered gets exactly one paint_exit, after its children; a skipped one gets none.
// For a root with children B and hidden C: enter root, enter B, exit B, refuse C, exit root.
void paint_tree(Scene* scene, UiContext* ctx, std::uint64_t start) {
    std::uint64_t cur = start;
    bool entered = paint_enter(scene, ctx, cur);
    for (;;) {
        const SceneNode* n = &scene->store[cur];
        if (entered && (n->pv_flags & PV_DESCEND) && n->first_child != SCENE_NONE) {
            cur = n->first_child;
            entered = paint_enter(scene, ctx, cur);
            continue;
        }
        if (entered) paint_exit(scene, ctx, cur);
        for (;;) {
            if (cur == start) return;
            const std::uint64_t s = scene->store[cur].next_sibling;
            if (s != SCENE_NONE) {
                cur = s;
                entered = paint_enter(scene, ctx, cur);
                break;
            }
            // The parent needs no check, since its children are reached only after it was entered.
            cur = scene->store[cur].parent;
            paint_exit(scene, ctx, cur);
        }
    }
}

// Right and bottom edges are exclusive, so of two nodes spanning 0 to 10 and 10 to 20, the point
// 10 hits only the second. A scroll view must also accept the point itself.
bool hit_self(const SceneNode* n, double px, double py) {
    if (n->hidden) return false;
    if (n->kind == SCENE_SCROLL && n->scroll) {
        double cx, cy;
        if (!scroll_to_content(n->scroll, px, py, &cx, &cy)) return false;
    }
    return px >= n->x && px < n->x + n->w && py >= n->y && py < n->y + n->h;
}

}  // namespace

void scene_paint(Scene* scene, UiContext* ctx) {
    if (!scene_valid(scene, scene->root)) return;
    scene->changed_count = 0;
    scene->untransformed_controls = 0;
    compute_bounds(scene, ctx);
    paint_tree(scene, ctx, scene->root);
    scene->stage = SCENE_STAGE_PAINTED;
}

// The bounds themselves are brought up to date only by the next scene_paint.
void scene_set_culling(Scene* scene, bool on) {
    scene->culling = on ? 1 : 0;
}

// On false the outputs are left untouched. The bounds include the descendants, and are refused for
// a no_cull node because its drawing may lie outside them.
bool scene_painted_bounds(const Scene* scene, std::uint64_t id, double* x0, double* y0, double* x1,
                          double* y1) {
    if (!scene->culling || !scene_valid(scene, id) || scene->stage != SCENE_STAGE_PAINTED)
        return false;
    const SceneNode* n = &scene->store[id];
    if (n->no_cull) return false;
    *x0 = n->painted_x0;
    *y0 = n->painted_y0;
    *x1 = n->painted_x1;
    *y1 = n->painted_y1;
    return true;
}

double scene_ink_margin(const Scene* scene, const UiContext* ctx, std::uint64_t id) {
    if (!scene_valid(scene, id)) return 0;
    return ink_margin_dp(ctx, &scene->store[id]) * theme_factor(ctx);
}

std::uint64_t scene_hit_node(const Scene* scene, std::uint64_t id, double px, double py) {
    if (!scene_valid(scene, id) || !hit_self(&scene->store[id], px, py)) return SCENE_NONE;
    // The deepest node: at each level the last child that contains the point.
    std::uint64_t cur = id;
    for (;;) {
        std::uint64_t best = SCENE_NONE;
        // The last match wins because later siblings paint over earlier ones. The descent does not
        // go back, so a child reaching outside its parent is not hit there.
        for (std::uint64_t c = scene->store[cur].first_child; c != SCENE_NONE;
             c = scene->store[c].next_sibling)
            if (hit_self(&scene->store[c], px, py)) best = c;
        if (best == SCENE_NONE) return cur;
        cur = best;
    }
}

std::uint64_t scene_hit(const Scene* scene, double px, double py) {
    return scene_hit_node(scene, scene->root, px, py);
}

// Climbs from the deepest node under the point, so the innermost of nested scroll views is
// returned.
std::uint64_t scene_scroll_at(const Scene* scene, double px, double py) {
    for (std::uint64_t id = scene_hit(scene, px, py); scene_valid(scene, id);
         id = scene->store[id].parent) {
        const SceneNode* n = &scene->store[id];
        if (n->kind == SCENE_SCROLL && n->scroll) return id;
    }
    return SCENE_NONE;
}

// Hands over the nodes in place as a strided array, with the count as it is now, and the scene as
// the context of the hit callback.
void scene_bind_input(Scene* scene, InputState* state) {
    UiNode* first = scene->store ? &scene->store[0].ui : nullptr;
    input_bind_stride(state, first, scene->store ? scene->count : 0, scene->stride);
    input_set_hit(state, scene, scene_hit_cb);
}

bool scene_hit_cb(void* context, const UiNode* node, double px, double py) {
    // The rectangle test first: it rules out almost every node of a pointer move.
    if (!node_hit(node, px, py)) return false;
    const Scene* scene = static_cast<const Scene*>(context);
    const std::uint64_t id = scene_index_of(scene, node);
    if (id == SCENE_NONE || scene->store[id].kind != SCENE_CONTROL) return false;
    // Only the deepest node at the point counts, so a control is not hit where a later sibling or
    // one of its own children covers it.
    return scene_hit(scene, px, py) == id;
}
