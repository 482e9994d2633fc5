// Test fixture for the scene: a theme and context, a scene that is reset between
// tests, and recording services (a fixed-advance text measurer, a clip stack, and a
// log of every painter, layer and merge call).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/scene_services.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"

namespace scenetest {

// Advance of one text byte and height of one line in the fake measurer.
constexpr double GLYPH_W = 8, LINE_H = 16;

// Edges, not a position and size, so nested clips intersect with plain minimum and maximum.
struct Clip {
    double x0, y0, x1, y1;
};

// Everything the fake services see, plus the switches that make them fail. The merged fields hold
// the latest merge call only, while calls keeps the order of all logged ones.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<Clip> clips;  // the bottom entry is the canvas
    // Counts the canvas entry too, so 16 leaves room for 15 nested clips.
    std::uint64_t clip_limit = 16;
    // The answer of fake_layer_push; the call is logged either way.
    bool layer_ok = true;
    std::vector<SceneMergeShape> merged;
    bool merged_per_shape = false;
    double merged_smoothing = 0;
    std::uint64_t measures = 0;
    std::vector<double> wrap_widths;

    void reset(double w = 1000, double h = 1000) {
        *this = Recorder{};
        // The clip fakes read the last entry without a check, so the stack must hold the canvas
        // before any of them runs.
        clips.push_back({0, 0, w, h});
    }
    // Calls whose text starts with the prefix.
    std::vector<std::string> with(const std::string& prefix) const {
        // A plain prefix match: "box" also finds "box-skipped" entries, while "box " with the
        // space finds only painted boxes.
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
};

// Global because the service functions have no argument through which a test could pass its own
// recorder.
inline Recorder rec;

// Names a node by its user id, not its scene id, so a test that tells nodes apart in the log must
// give them different user ids.
inline std::string node_tag(const char* what, const UiNode* n) {
    return std::string(what) + " " + std::to_string(n->user_id);
}

// Size comes from the byte count alone: 5 bytes measure 40 by 16, and an empty text 0 by 0. A
// character of several bytes counts once per byte.
inline void fake_measure(UiContext*, UiNode* n, double* w, double* h) {
    ++rec.measures;
    *w = n->text_len ? GLYPH_W * static_cast<double>(n->text_len) : 0;
    *h = n->text_len ? LINE_H : 0;
}

// Divides the one-line width by the wrap width and ignores word breaks: 20 bytes are 160 wide, so
// at width 50 they take 4 lines and 64 of height, if max_lines allows. A width of zero or less
// gives one line without looking at max_lines.
inline std::uint64_t fake_wrapped(UiContext*, UiNode* n, std::uint64_t max_lines, double* h,
                                  double width) {
    rec.wrap_widths.push_back(width);
    std::uint64_t lines = 1;
    if (width > 0) {
        lines = static_cast<std::uint64_t>(
            std::ceil(GLYPH_W * static_cast<double>(n->text_len) / width));
        // An empty text still takes one line. The cap comes last, so a max_lines of 0 gives 0
        // lines.
        if (lines < 1) lines = 1;
        if (lines > max_lines) lines = max_lines;
    }
    *h = static_cast<double>(lines) * LINE_H;
    return lines;
}

// The tag shows whether skip_box was set on the context at the moment of the call.
inline void fake_box(UiContext* ctx, UiNode* n) {
    rec.calls.push_back(node_tag(ctx->skip_box ? "box-skipped" : "box", n));
}
inline void fake_label(UiContext*, UiNode* n) {
    rec.calls.push_back(node_tag("label", n));
}
inline void fake_icon(UiContext*, UiNode* n) {
    rec.calls.push_back(node_tag("icon", n));
}
// Logs for example "widget 30 @10,20"; the position loses its fraction, so a subpixel offset does
// not show.
inline void fake_widget(UiContext* ctx, UiNode* n) {
    rec.calls.push_back(node_tag(ctx->skip_box ? "widget-skipbox" : "widget", n) + " @" +
                        std::to_string(static_cast<long>(n->x)) + "," +
                        std::to_string(static_cast<long>(n->y)));
}
// The three transformed painters log only the node; the style and the two numbers are dropped, so
// tests cannot check them here.
inline void fake_node_xf(UiContext*, UiNode* n, const ComputedStyle*, double, double) {
    rec.calls.push_back(node_tag("node-xf", n));
}
inline void fake_icon_xf(UiContext*, UiNode* n, const ComputedStyle*, double, double) {
    rec.calls.push_back(node_tag("icon-xf", n));
}
inline void fake_widget_xf(UiContext*, UiNode* n, const ComputedStyle*, double, double) {
    rec.calls.push_back(node_tag("widget-xf", n));
}
// Direction is read from the shape: taller than wide is "v", and a square counts as "h". The entry
// carries the value, not the user id.
inline void fake_scrollbar(UiContext*, UiNode* n) {
    rec.calls.push_back(std::string("scrollbar ") + (n->h > n->w ? "v " : "h ") +
                        std::to_string(n->value));
}
inline bool fake_clip_bounds(UiContext*, double* x0, double* y0, double* x1, double* y1) {
    const Clip& c = rec.clips.back();
    *x0 = c.x0;
    *y0 = c.y0;
    *x1 = c.x1;
    *y1 = c.y1;
    return true;
}
// Keeps the intersection with the current clip but logs the rectangle as asked for: on the 1000
// wide canvas, a clip from 900 to 1200 is stored as 900 to 1000 and logged with 1200. A refused
// push adds no entry, so a pop after it would take away an outer clip.
inline bool fake_clip_push(UiContext*, double x0, double y0, double x1, double y1) {
    if (rec.clips.size() >= rec.clip_limit) {
        rec.calls.push_back("clip-refused");
        return false;
    }
    const Clip& c = rec.clips.back();
    rec.clips.push_back(
        {std::max(x0, c.x0), std::max(y0, c.y0), std::min(x1, c.x1), std::min(y1, c.y1)});
    rec.calls.push_back("clip " + std::to_string(static_cast<long>(x0)) + "," +
                        std::to_string(static_cast<long>(y0)) + "," +
                        std::to_string(static_cast<long>(x1)) + "," +
                        std::to_string(static_cast<long>(y1)));
    return true;
}
// The canvas entry is never removed, but "unclip" is logged even then, so an unbalanced pop shows
// up in the log.
inline void fake_clip_pop(UiContext*) {
    if (rec.clips.size() > 1) rec.clips.pop_back();
    rec.calls.push_back("unclip");
}
inline bool fake_layer_push(UiContext*, double x, double y, double w, double h, double margin) {
    rec.calls.push_back(
        "layer " + std::to_string(static_cast<long>(x)) + "," +
        std::to_string(static_cast<long>(y)) + "," + std::to_string(static_cast<long>(w)) + "," +
        std::to_string(static_cast<long>(h)) + " m" + std::to_string(static_cast<long>(margin)));
    return rec.layer_ok;
}
inline void fake_layer_pop(UiContext*, std::uint32_t alpha) {
    rec.calls.push_back("unlayer " + std::to_string(alpha));
}
inline void fake_merge(UiContext*, double smoothing, const SceneMergeShape* s, std::uint64_t n,
                       bool per_shape) {
    // Copies the shapes, so a test can read them after the caller's array is gone.
    rec.merged.assign(s, s + n);
    rec.merged_per_shape = per_shape;
    rec.merged_smoothing = smoothing;
    rec.calls.push_back("merge " + std::to_string(n));
}
// Unlike the other painters it is handed no node, so the entry spells out the geometry. Whole
// numbers print without decimals, as in "10,20", and fractions are kept.
inline void fake_fill_rrect(Painter*, std::uint32_t colour, double x, double y, double w, double h,
                            double r) {
    char b[128];
    std::snprintf(b, sizeof b, "rrect %06x %g,%g %gx%g r%g", colour, x, y, w, h, r);
    rec.calls.push_back(b);
}

// Starts from the default table, so a service not replaced here keeps its real implementation.
inline SceneServices fake_services() {
    SceneServices s = *scene_services_default();
    s.measure_node = fake_measure;
    s.measure_wrapped = fake_wrapped;
    s.paint_box = fake_box;
    s.paint_label_node = fake_label;
    s.paint_icon = fake_icon;
    s.paint_widget = fake_widget;
    s.paint_node_xf = fake_node_xf;
    s.paint_icon_xf = fake_icon_xf;
    s.paint_widget_xf = fake_widget_xf;
    s.paint_scrollbar = fake_scrollbar;
    s.clip_bounds = fake_clip_bounds;
    s.clip_push = fake_clip_push;
    s.clip_pop = fake_clip_pop;
    s.layer_push = fake_layer_push;
    s.layer_pop = fake_layer_pop;
    s.merge_fill = fake_merge;
    s.fill_rrect = fake_fill_rrect;
    return s;
}

// One scene for the whole test program (its store comes from the page allocator and is
// kept, as in the product); each test resets it.
inline Scene& shared_scene() {
    static Scene scene{};
    return scene;
}

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        services = fake_services();
        scene_services_set(&services);
        rec.reset();
        ui_theme_init(&theme, 0);
        ui_ctx_init(&ctx, &theme, nullptr);
        s = &shared_scene();
        scene_reset(s);
        // Slots keep their wrap widths across resets; tests start from none.
        for (std::uint64_t i = 0; i < s->slots_init; ++i) s->store[i].last_wrap_w = -1;
        // The scene is shared by all tests, so a switch turned on by one must not reach the next.
        s->culling = 0;
        s->fluid_input = 0;
        style_sheet_init(&sheet);
    }
    // The services live in the fixture object, which is destroyed after the test, so the scene
    // must not go on using them.
    void TearDown() override { scene_services_set(nullptr); }

    // Indexes the store without a check; the id must be one that scene_add returned.
    SceneNode* node(std::uint64_t id) { return &s->store[id]; }
    // A uid of 0 means the node gets no user id.
    std::uint64_t add(std::uint64_t parent, std::uint32_t kind, std::int32_t uid = 0) {
        const std::uint64_t id = scene_add(s, parent, static_cast<std::int32_t>(kind));
        if (uid) scene_set_id(s, id, uid);
        return id;
    }
    std::uint64_t control(std::uint64_t parent, std::int32_t ui_kind, std::int32_t uid) {
        const std::uint64_t id = add(parent, SCENE_CONTROL, uid);
        scene_set_ui_kind(s, id, ui_kind);
        return id;
    }
    // The default size matches the canvas clip that the recorder starts with.
    void frame(double w = 1000, double h = 1000) { scene_frame(s, &ctx, &sheet, 0, 0, w, h); }
    // Runs the stages up to layout by hand, for tests that need only positions. The order matters:
    // measuring uses the styled values, and layout the measured sizes.
    void layout(double w = 1000, double h = 1000) {
        scene_style(s, &sheet);
        scene_measure(s, &ctx);
        scene_layout(s, &ctx, 0, 0, w, h);
    }

    SceneServices services;
    UiTheme theme;
    UiContext ctx;
    Scene* s = nullptr;
    StyleSheet sheet;
};

}  // namespace scenetest
