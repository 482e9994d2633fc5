// Fixture of the editor and view tests: the toolkit-extra fixture with builders for the
// node kinds the toolkit offers without builders of its own (the text area, image views
// and editor views), written the way an application's builder would attach them, and
// helpers to send keys and read pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/glim/app/editor.h"
#include "lib/glim/app/tk_area.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_editor_view.h"
#include "lib/glim/app/tk_image_view.h"
#include "lib/glim/scene/scene.h"
#include "tests/toolkit_extra/extra_fixture.h"

namespace tkx {

inline void area_paint(std::uint64_t user, UiContext* ctx, UiNode* node, ScenePaintCb*) {
    tk_paint_text_area(user, ctx, node);
}
inline void image_paint(std::uint64_t user, UiContext* ctx, UiNode* node, ScenePaintCb*) {
    tk_paint_image_view(user, ctx, node);
}
inline void editor_paint_cb(std::uint64_t user, UiContext* ctx, UiNode* node, ScenePaintCb*) {
    tk_paint_editor_view(user, ctx, node);
}
inline ScenePaintCb g_area_cb{area_paint};
inline ScenePaintCb g_image_cb{image_paint};
inline ScenePaintCb g_editor_cb{editor_paint_cb};

// A focusable control node (UI kind 6) of w x h dp under the content root.
inline std::int64_t add_node(std::uint64_t id, std::uint64_t w_dp, std::uint64_t h_dp,
                             ScenePaintCb* cb) {
    Scene* sc = tk_scene();
    const std::uint64_t n =
        scene_add(sc, static_cast<std::uint64_t>(tk_content_root()), SCENE_CONTROL);
    if (n == SCENE_NONE) return -1;
    scene_set_ui_kind(sc, n, 6);
    scene_set_pref_size(sc, n, static_cast<double>(w_dp * tk_scale()),
                        static_cast<double>(h_dp * tk_scale()));
    scene_set_paint_cb(sc, n, 0, cb);
    scene_set_id(sc, n, static_cast<std::int32_t>(id));
    return static_cast<std::int64_t>(n);
}

inline std::int64_t build_area(std::uint64_t id, std::uint64_t w_dp, std::uint64_t h_dp) {
    const std::int64_t n = add_node(id, w_dp, h_dp, &g_area_cb);
    tk_state()->area.node = n;
    return n;
}

inline std::int64_t build_editor_view(std::uint64_t id, std::uint64_t w_dp, std::uint64_t h_dp,
                                      std::int64_t instance) {
    const std::int64_t n = add_node(id, w_dp, h_dp, &g_editor_cb);
    TkViews& v = tk_state()->views;
    if (n < 0 || v.editor_count >= TK_EDITOR_VIEWS) return n;
    v.editor_node[v.editor_count] = n;
    v.editor_instance[v.editor_count] = instance;
    ++v.editor_count;
    return n;
}

// The slot keeps its picture, zoom, rotation and pan across rebuilds; the build only
// links the node again.
inline std::int64_t build_image_view(std::uint64_t slot, std::uint64_t id, std::uint64_t w_dp,
                                     std::uint64_t h_dp) {
    const std::int64_t n = add_node(id, w_dp, h_dp, &g_image_cb);
    TkViews& v = tk_state()->views;
    v.image[slot].node = n;
    v.image[slot].id = id;
    if (v.image_count <= slot) v.image_count = slot + 1;
    return n;
}

}  // namespace tkx

class EditorsTest : public ExtraTest {
  protected:
    // Starts the toolkit at a scale with the build body; real DejaVu fonts when present.
    void start_with(std::function<void()> body, std::uint32_t scale = 1, std::uint64_t w = 480,
                    std::uint64_t h = 640) {
        have_fonts_ = fonts();
        boot_at(scale);
        build_.body = std::move(body);
        ASSERT_TRUE(start(w, h, &build_.head));
        tk_step();
        settle();
    }
    void keys(const std::string& bytes) {
        k().key_bytes(handle(), bytes);
        settle();
    }
    void key(plat::sim::Key kk) {
        k().key(handle(), kk);
        settle();
    }
    // Builds the scene again and lets the frames settle.
    void rebuild() {
        tk_request_rebuild();
        settle();
    }
    std::uint32_t colour_of(std::uint32_t palette) const {
        // Palette words are in the canvas's byte order; the window shows them exchanged.
        const std::uint32_t w = tk_palette_word(palette) & 0xFFFFFFu;
        return ((w & 0xFF) << 16) | (w & 0xFF00) | ((w >> 16) & 0xFF);
    }
    Box node_box(std::int64_t n) const {
        return {scene_x(tk_scene(), static_cast<std::uint64_t>(n)),
                scene_y(tk_scene(), static_cast<std::uint64_t>(n)),
                scene_w(tk_scene(), static_cast<std::uint64_t>(n)),
                scene_h(tk_scene(), static_cast<std::uint64_t>(n))};
    }
    FnBuild build_;
    bool have_fonts_ = false;
};
