// Editor views: the node registry, press, drag and key routing, and painting.
#include "lib/glim/app/tk_editor_view.h"

#include "lib/base/num.h"
#include "lib/glim/app/editor.h"
#include "lib/glim/app/editor_paint.h"
#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/scene/scene.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// Connects scene nodes to code-editor instances through a small slot registry in the shared
// toolkit state. Input arrives with a slot number, is checked against the live scene and goes on
// to the slot's editor together with the node's position. Painting goes the other way, from node
// to scene index to slot to instance. A slot whose node has gone from the scene is treated as
// absent, so stale registry entries do no harm to routing.
TkViews& views() {
    return tk_state()->views;
}

struct Rect {
    i64 x, y, w, h;
};

// The slot's node rectangle; false when the slot is unused or its node is not live.
bool slot_rect(i64 slot, Rect* r) {
    const TkViews& v = views();
    // The sign is tested before the casts, as a negative slot would turn into a huge unsigned
    // number.
    if (slot < 0 || static_cast<u64>(slot) >= TK_EDITOR_VIEWS ||
        static_cast<u64>(slot) >= v.editor_count)
        return false;
    const i64 n = v.editor_node[slot];
    const Scene* sc = tk_scene();
    if (n < 0 || !scene_valid(sc, static_cast<u64>(n))) return false;
    const u64 id = static_cast<u64>(n);
    *r = {num_f64_to_i64(scene_x(sc, id)), num_f64_to_i64(scene_y(sc, id)),
          num_f64_to_i64(scene_w(sc, id)), num_f64_to_i64(scene_h(sc, id))};
    return true;
}

// The editor instance of a slot; EDITOR_VIEWS (none) when it names no instance.
u64 instance(i64 slot) {
    // The slot is not checked here; callers validate it first through slot_rect or the node
    // lookup.
    const i64 e = views().editor_instance[slot];
    return e < 0 ? EDITOR_VIEWS : static_cast<u64>(e);
}

}  // namespace

i64 tk_editor_view_at(i64 x, i64 y) {
    for (u64 s = 0; s < TK_EDITOR_VIEWS; ++s) {
        Rect r{};
        if (!slot_rect(static_cast<i64>(s), &r)) continue;
        // Right and bottom edges are exclusive, so a point on the border of two adjacent views
        // belongs to one of them.
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return static_cast<i64>(s);
    }
    return TK_NONE;
}

i64 tk_editor_view_of_node(i64 node) {
    // Unused slots hold -1 as their node, so a lookup of -1 would otherwise match one of them.
    if (node < 0) return TK_NONE;
    const TkViews& v = views();
    for (u64 s = 0; s < TK_EDITOR_VIEWS && s < v.editor_count; ++s)
        if (v.editor_node[s] == node) return static_cast<i64>(s);
    return TK_NONE;
}

bool tk_editor_view_down(i64 view, i64 x, i64 y, i64 mods) {
    Rect r{};
    if (!slot_rect(view, &r)) return false;
    const u64 e = instance(view);
    // Requested before the press is routed, because scrolling and placing the caret both change
    // the picture.
    tk_request_repaint();
    // The scrollbar gets the first chance at the press; if it takes it, no caret is placed and no
    // drag starts.
    if (editor_scrollbar_click(e, r.x, r.y, r.w, r.h, x, y)) return false;
    editor_click(e, r.x, r.y, x, y, (mods & TK_MOD_EXTEND) != 0);
    return true;
}

// The pointer is not tested against the rectangle, so a drag may continue outside the view.
void tk_editor_view_drag(i64 view, i64 x, i64 y) {
    Rect r{};
    if (slot_rect(view, &r)) editor_drag(instance(view), r.x, r.y, x, y);
}

void tk_editor_view_key(i64 view, u64 key) {
    Rect r{};
    if (slot_rect(view, &r)) editor_key(instance(view), key);
}

void tk_paint_editor_view(u64, UiContext*, UiNode* node) {
    if (tk_node_offscreen(node)) return;
    const u64 ni = scene_index_of(tk_scene(), node);
    if (ni == SCENE_NONE) return;
    const i64 slot = tk_editor_view_of_node(static_cast<i64>(ni));
    if (slot < 0) return;
    const u64 e = instance(slot);
    const i64 x = num_f64_to_i64(node->x), y = num_f64_to_i64(node->y);
    const i64 w = num_f64_to_i64(node->w), h = num_f64_to_i64(node->h);
    // The instance is fitted to the node's current size before painting, so a resized node is
    // painted with matching dimensions. The caret follows the same blink flag as the text fields.
    editor_fit_view(e, w, h);
    editor_paint(e, x, y, w, h, node_is_focused(node), tk_state()->fields.caret_visible != 0);
}
