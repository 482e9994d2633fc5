// The scene: the retained tree of at most 4096 styled nodes that the toolkit rebuilds
// and the frame pipeline styles, measures, lays out, paints and hit-tests. A node's id
// is its index in the store, handed out in creation order, so a parent always has a
// smaller id than its children.
//
// Frame pipeline (style, measure, layout, paint) and hit testing: see the functions at
// the end. Every walk over the tree is a loop over the store or a link-threaded
// traversal, so a chain of any depth the store can hold needs no stack per level.
#pragma once

#include <cstdint>

#include "lib/glim/scene/flex.h"
#include "lib/glim/scene/style_sheet.h"
#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"

struct ScrollView;
struct InputState;
struct SceneCache;

// No node: every link, an absent root and a failed add.
constexpr std::uint64_t SCENE_NONE = 0xFFFFFFFFu;
constexpr std::uint64_t SCENE_CAP = 4096;
constexpr std::uint64_t SCENE_CLASSES = 8;
// The style pass stops below this depth.
constexpr std::uint64_t SCENE_STYLE_DEPTH = 16;

// Scene kinds.
constexpr std::uint32_t SCENE_BOX = 1, SCENE_TEXT = 2, SCENE_ICON = 3, SCENE_ICON_B = 4,
                        SCENE_CONTROL = 5, SCENE_SCROLL = 6;

// Pipeline stages.
constexpr std::uint32_t SCENE_STAGE_NONE = 0, SCENE_STAGE_STYLED = 1, SCENE_STAGE_MEASURED = 2,
                        SCENE_STAGE_LAID_OUT = 3, SCENE_STAGE_PAINTED = 4;

// Custom painting of a node, called after its own content with the paint user word, the
// context, the node's UiNode and the closure itself.
struct ScenePaintCb {
    void (*fn)(std::uint64_t user, UiContext* ctx, UiNode* node, ScenePaintCb* self);
};

// The closure every node starts with: does nothing.
ScenePaintCb* scene_paint_cb_none();

struct SceneNode {
    std::uint32_t kind;
    std::int32_t user_id;
    std::int32_t classes[SCENE_CLASSES];
    std::uint64_t class_count;
    std::uint64_t parent;
    std::uint64_t first_child;
    std::uint64_t last_child;
    std::uint64_t next_sibling;
    std::uint64_t child_count;
    UiNode ui;
    ComputedStyle computed;
    FlexBox flex;  // gaps and paddings in dp
    std::int64_t grow;
    std::int64_t shrink;
    std::int64_t basis;  // dp; negative = the measured main size
    std::int64_t min_main;
    std::int64_t max_main;
    std::int32_t align_self;
    double pref_w, pref_h;  // dp; > 0 overrides the measured size
    double measured_w, measured_h;
    double final_w, final_h;
    double x, y, w, h;  // canvas pixels
    ScrollView* scroll;
    ScenePaintCb* paint_cb;
    std::uint64_t paint_user;
    std::uint32_t paint_enabled;
    std::uint32_t hidden;
    std::int64_t merge_radius;  // dp
    std::uint32_t merged;
    std::uint32_t opacity;            // 0..255
    double translate_x, translate_y;  // dp
    std::uint32_t paint_filter_mark;
    std::uint64_t wrap_lines;
    double last_wrap_w;  // px; negative = none; kept across re-adds of the slot
    std::uint64_t line_count;
    const char* sizing_text;
    std::uint64_t sizing_len;
    double ink_margin;  // dp; negative = unknown
    double painted_x0, painted_y0, painted_x1, painted_y1;
    std::uint32_t no_cull;

    // Per-pass scratch of the pipeline.
    std::uint32_t reached;  // linked below the root
    std::uint32_t laid;     // given a rectangle by the current layout pass
    std::uint32_t pv_flags;
    double pv_dx, pv_dy;            // paint-time shift applied to the subtree
    double pv_x, pv_y, pv_w, pv_h;  // rectangle remembered while painting the subtree
};

struct Scene {
    SceneNode* store;  // SCENE_CAP nodes from the page allocator; null until needed
    std::uint64_t stride;
    std::uint64_t slots_init;
    std::uint64_t count;
    std::uint64_t root;
    std::uint32_t stage;
    std::uint64_t changed_count;
    std::uint64_t overflow_children;
    std::uint64_t too_deep;
    std::uint64_t add_failures;
    std::uint64_t untransformed_controls;
    std::uint64_t pipeline_skipped;
    std::int64_t fluid_input;
    std::uint32_t paint_filter;
    std::uint64_t extra_passes;
    std::uint32_t culling;
    std::uint64_t culled_count;
    SceneCache* cache;  // optional caches; never created here
};

// Tree. A zero-filled Scene is ready for use after scene_reset.
void scene_reset(Scene* scene);
std::uint64_t scene_count(const Scene* scene);
std::uint64_t scene_root(const Scene* scene);
bool scene_enabled();
bool scene_alloc(Scene* scene);
// The new id, or SCENE_NONE when the scene is full or the store cannot be allocated.
// A parent that is not an existing node links nothing and the node has no parent.
std::uint64_t scene_add(Scene* scene, std::uint64_t parent, std::int32_t kind);
std::uint64_t scene_add_box(Scene* scene, std::uint64_t parent, std::int32_t cls,
                            std::int32_t direction, std::int32_t justify, std::int32_t align);
// The node record of a slot below 4096 (initialising slots on demand); any other id,
// or a store that cannot be allocated, gives a blank record outside the store.
SceneNode* scene_node(Scene* scene, std::uint64_t id);
bool scene_valid(const Scene* scene, std::uint64_t id);

// Getters. An id that is not a node of the scene reads as a blank node: kind and user
// id 0, no parent, a zero rectangle, no scroll view, and a zeroed UiNode.
std::uint64_t scene_parent(const Scene* scene, std::uint64_t id);
std::uint32_t scene_kind(const Scene* scene, std::uint64_t id);
std::int32_t scene_id(const Scene* scene, std::uint64_t id);
UiNode* scene_ui(Scene* scene, std::uint64_t id);
ScrollView* scene_scroll_view(const Scene* scene, std::uint64_t id);
double scene_x(const Scene* scene, std::uint64_t id);
double scene_y(const Scene* scene, std::uint64_t id);
double scene_w(const Scene* scene, std::uint64_t id);
double scene_h(const Scene* scene, std::uint64_t id);

// Setters; ids that are not nodes of the scene are ignored.
void scene_set_id(Scene* scene, std::uint64_t id, std::int32_t user_id);
bool scene_add_class(Scene* scene, std::uint64_t id, std::int32_t cls);
bool scene_has_class(const Scene* scene, std::uint64_t id, std::int32_t cls);
void scene_set_text(Scene* scene, std::uint64_t id, const char* text, std::uint64_t len);
void scene_set_ui_kind(Scene* scene, std::uint64_t id, std::int32_t kind);
// Re-initialises the whole flex box: call before scene_set_gap and scene_set_padding.
void scene_set_flex(Scene* scene, std::uint64_t id, std::int32_t direction, std::int32_t justify,
                    std::int32_t align);
void scene_set_gap(Scene* scene, std::uint64_t id, std::int64_t gap, std::int64_t line_gap);
void scene_set_padding(Scene* scene, std::uint64_t id, std::int64_t left, std::int64_t top,
                       std::int64_t right, std::int64_t bottom);
void scene_set_grow(Scene* scene, std::uint64_t id, std::int64_t grow, std::int64_t shrink);
void scene_set_basis(Scene* scene, std::uint64_t id, std::int64_t basis);
void scene_set_pref_size(Scene* scene, std::uint64_t id, double w, double h);
void scene_set_paint_cb(Scene* scene, std::uint64_t id, std::uint64_t user, ScenePaintCb* cb);
std::uint64_t scene_find_id(const Scene* scene, std::int32_t user_id);
std::uint64_t scene_index_of(const Scene* scene, const UiNode* node);
// The match key of a node for selectors: the UiNode kind for controls, else 1000 +
// the scene kind.
std::int32_t scene_match_key(const SceneNode* node);

// Frame pipeline (canvas pixels; dp through the context's theme).
void scene_frame(Scene* scene, UiContext* ctx, const StyleSheet* sheet, double x, double y,
                 double w, double h);
void scene_style(Scene* scene, const StyleSheet* sheet);
void scene_measure(Scene* scene, UiContext* ctx);
void scene_layout(Scene* scene, UiContext* ctx, double x, double y, double w, double h);

// Painting and hit testing.
void scene_paint(Scene* scene, UiContext* ctx);
void scene_set_culling(Scene* scene, bool on);
bool scene_painted_bounds(const Scene* scene, std::uint64_t id, double* x0, double* y0, double* x1,
                          double* y1);
// The ink margin of a node in pixels.
double scene_ink_margin(const Scene* scene, const UiContext* ctx, std::uint64_t id);
std::uint64_t scene_hit(const Scene* scene, double px, double py);
std::uint64_t scene_hit_node(const Scene* scene, std::uint64_t id, double px, double py);
std::uint64_t scene_scroll_at(const Scene* scene, double px, double py);
void scene_bind_input(Scene* scene, InputState* state);
bool scene_hit_cb(void* scene, const UiNode* node, double px, double py);
