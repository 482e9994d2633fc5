// The first three stages of the frame pipeline: style (rules and inheritance), measure
// (intrinsic sizes bottom-up) and layout (flex placement top-down, with the re-wrap
// loop for wrapping text).
//
// Measure and layout do not recurse: children always have larger ids than their
// parents, so a sweep over the store from the last id down measures every child
// before its parent, and a sweep upward from the root places every parent before its
// children. One set of per-container arrays serves the whole pass.
//
// With a cache on the scene, each pass first looks for its result under a key of
// everything that result depends on: computed styles under the style key, leaf sizes
// under the leaf key, container sizes under the subtree key, and a subtree's rectangles
// under the layout key, which are then moved to where the subtree lies now.
#include <cmath>

#include "lib/base/num.h"
#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/scene_cache.h"
#include "lib/glim/scene/scene_services.h"
#include "lib/glim/scene/scroll.h"

namespace {

struct FlexScratch {
    FlexItem items[FLEX_MAX_ITEMS];
    UiRect rects[FLEX_MAX_ITEMS];
    std::int64_t sizes[FLEX_MAX_ITEMS];
    std::int64_t frozen[FLEX_MAX_ITEMS];
};

bool root_valid(const Scene* scene) {
    return scene_valid(scene, scene->root);
}

// The scene's cache when it has one whose entries exist or can be had now.
SceneCache* cache_of(Scene* scene) {
    return scene->cache != nullptr && scene_cache_ready(scene->cache) ? scene->cache : nullptr;
}

std::int64_t px_int(const UiContext* ctx, std::int64_t v) {
    return num_f64_to_i64(ui_ctx_px_signed(ctx, v));
}

// px(round(v)) of a dp size given as a double.
double px_round(const UiContext* ctx, double v) {
    return static_cast<double>(ui_ctx_px(ctx, num_f64_to_i64(std::round(v))));
}

// Marks the nodes linked below the root; unlinked nodes are never visited.
void mark_reached(Scene* scene) {
    for (std::uint64_t id = 0; id < scene->count; ++id) {
        SceneNode* n = &scene->store[id];
        n->reached = id == scene->root || (n->parent < id && scene->store[n->parent].reached != 0);
    }
}

void style_node(Scene* scene, const StyleSheet* sheet, NodeDescriptor* chain, std::uint64_t id,
                std::uint64_t depth, SceneCache* cache, std::uint64_t seed) {
    if (!scene_valid(scene, id)) return;
    if (depth >= SCENE_STYLE_DEPTH) {
        ++scene->too_deep;
        return;
    }
    SceneNode* n = &scene->store[id];
    NodeDescriptor* d = &chain[depth];
    style_desc_init(d, scene_match_key(n), n->user_id);
    for (std::uint64_t i = 0; i < n->class_count && i < SCENE_CLASSES; ++i)
        style_desc_add_class(d, n->classes[i]);
    style_desc_set_state(d, node_state(&n->ui));
    std::uint64_t key = 0;
    SceneCacheEntry* e = nullptr;
    if (cache && seed != 0) {
        key = scene_cache_style_key(seed, d);
        e = scene_cache_entry(cache, id);
    }
    if (e && e->style_key == key) {
        n->computed = e->style;
        ++cache->style_hits;
    } else {
        ComputedStyle cs;
        style_computed_init(&cs);
        if (sheet) style_cascade(sheet, chain, depth + 1, &cs);
        if (scene_valid(scene, n->parent)) style_inherit(&cs, &scene->store[n->parent].computed);
        if (cs.style.mask & STYLE_FLUID)
            cs.style.font_size =
                static_cast<std::uint16_t>(style_fluid_size(&cs.style, scene->fluid_input));
        n->computed = cs;
        if (e && key != 0) {
            e->style_key = key;
            e->style = cs;
            ++cache->style_stores;
        }
    }
    node_set_style(&n->ui, &n->computed.style);
    for (std::uint64_t c = n->first_child; c != SCENE_NONE; c = scene->store[c].next_sibling)
        style_node(scene, sheet, chain, c, depth + 1, cache, key);
}

// The flex items of a node's children (the first 64; a container with more is counted).
std::uint64_t build_items(Scene* scene, const UiContext* ctx, const SceneNode* n, FlexItem* items) {
    const bool row = flex_is_row(&n->flex);
    std::uint64_t k = 0;
    for (std::uint64_t c = n->first_child; c != SCENE_NONE; c = scene->store[c].next_sibling) {
        if (k == FLEX_MAX_ITEMS) {
            ++scene->overflow_children;
            break;
        }
        const SceneNode* ch = &scene->store[c];
        FlexItem it = flex_item_from_size(row, ch->measured_w, ch->measured_h);
        if (ch->basis >= 0) it.basis = px_int(ctx, ch->basis);
        it.grow = ch->grow;
        it.shrink = ch->shrink;
        if (ch->min_main != 0 || ch->max_main != 0) {
            it.min = px_int(ctx, ch->min_main);
            it.max = px_int(ctx, ch->max_main);
        }
        it.align_self = ch->align_self;
        it.baseline = 0;
        items[k++] = it;
    }
    return k;
}

FlexBox box_px(const UiContext* ctx, const FlexBox* b) {
    FlexBox p = *b;
    p.gap = px_int(ctx, b->gap);
    p.line_gap = px_int(ctx, b->line_gap);
    p.pad_left = px_int(ctx, b->pad_left);
    p.pad_top = px_int(ctx, b->pad_top);
    p.pad_right = px_int(ctx, b->pad_right);
    p.pad_bottom = px_int(ctx, b->pad_bottom);
    return p;
}

void measure_leaf(SceneNode* n, UiContext* ctx, double* w, double* h, SceneCache* cache,
                  SceneCacheEntry* e) {
    const SceneServices* svc = scene_services();
    const char* own_text = n->ui.text;
    const std::uint64_t own_len = n->ui.text_len;
    if (n->sizing_len != 0) node_set_text(&n->ui, n->sizing_text, n->sizing_len);
    const bool wraps = n->wrap_lines > 0 && n->ui.text_len > 0;
    if (e) {
        cache->leaf_key = scene_cache_leaf_key(cache, ctx, n);
        if (e->leaf_key == cache->leaf_key) {
            ++cache->leaf_hits;
            *w = e->leaf_w;
            *h = e->leaf_h;
            if (wraps) {
                n->line_count = e->leaf_lines;
                node_set_lines(&n->ui, e->leaf_lines);
            }
            if (n->sizing_len != 0) node_set_text(&n->ui, own_text, own_len);
            return;
        }
    }
    double mw = 0, mh = 0;
    svc->measure_node(ctx, &n->ui, &mw, &mh);
    *w = mw;
    *h = mh;
    if (wraps) {
        double width = n->pref_w > 0 ? px_round(ctx, n->pref_w) : mw;
        if (n->last_wrap_w >= 0 && n->last_wrap_w < width) width = n->last_wrap_w;
        double wh = 0;
        const std::uint64_t lines = svc->measure_wrapped(ctx, &n->ui, n->wrap_lines, &wh, width);
        n->line_count = lines;
        node_set_lines(&n->ui, lines);
        *w = width;
        *h = wh;
    }
    if (e) {
        ++cache->leaf_misses;
        e->leaf_key = cache->leaf_key;
        e->leaf_w = *w;
        e->leaf_h = *h;
        e->leaf_lines = n->line_count;
    }
    if (n->sizing_len != 0) node_set_text(&n->ui, own_text, own_len);
}

// The content size of a container from its children's flex items.
void measure_content(Scene* scene, UiContext* ctx, SceneNode* n, FlexScratch* fs, double* w,
                     double* h) {
    const std::uint64_t k = build_items(scene, ctx, n, fs->items);
    const FlexBox box = box_px(ctx, &n->flex);
    const bool row = flex_is_row(&box);
    const std::int64_t main = flex_content_main(&box, fs->items, k);
    std::int64_t cross = flex_content_cross(&box, fs->items, k);
    const double avail = row ? n->pref_w : n->pref_h;
    if (avail > 0)
        cross =
            flex_content_cross_wrapped(&box, fs->items, k, num_f64_to_i64(px_round(ctx, avail)));
    *w = static_cast<double>(row ? main : cross);
    *h = static_cast<double>(row ? cross : main);
}

void measure_node(Scene* scene, UiContext* ctx, std::uint64_t id, FlexScratch* fs,
                  SceneCache* cache) {
    SceneNode* n = &scene->store[id];
    SceneCacheEntry* e = cache ? scene_cache_entry(cache, id) : nullptr;
    double w = 0, h = 0;
    std::uint64_t content = 0;
    if (n->kind == SCENE_SCROLL && n->scroll) {
        w = n->scroll->vw;
        h = n->scroll->vh;
    } else if (n->first_child != SCENE_NONE) {
        const std::uint64_t key = e ? scene_cache_subtree_key(cache, scene, n) : 0;
        if (key != 0 && e->subtree_key == key) {
            ++cache->subtree_hits;
            w = e->subtree_w;
            h = e->subtree_h;
        } else {
            measure_content(scene, ctx, n, fs, &w, &h);
            if (key != 0) {
                ++cache->subtree_misses;
                e->subtree_key = key;
                e->subtree_w = w;
                e->subtree_h = h;
            }
        }
        content = key;
    } else {
        measure_leaf(n, ctx, &w, &h, cache, e);
        content = SCENE_CACHE_LEAF_CONTENT;
    }
    // A scroll view's content moves with its offsets: never moved from the cache.
    if (e) e->content_hash = n->kind == SCENE_SCROLL ? 0 : content;
    const Style* st = &n->ui.style.base;
    if (st->mask & STYLE_FIXED_W) w = static_cast<double>(ui_ctx_px(ctx, st->fixed_w));
    if (st->mask & STYLE_FIXED_H) h = static_cast<double>(ui_ctx_px(ctx, st->fixed_h));
    if (n->pref_w > 0) w = px_round(ctx, n->pref_w);
    if (n->pref_h > 0) h = px_round(ctx, n->pref_h);
    n->measured_w = n->final_w = w;
    n->measured_h = n->final_h = h;
    node_set_measured(&n->ui, w, h);
}

void measure_all(Scene* scene, UiContext* ctx) {
    FlexScratch fs;
    SceneCache* cache = cache_of(scene);
    if (cache) cache->measure_key = scene_cache_measure_key(cache, ctx, scene->fluid_input);
    mark_reached(scene);
    for (std::uint64_t id = scene->count; id-- > 0;)
        if (scene->store[id].reached) measure_node(scene, ctx, id, &fs, cache);
}

void set_rect(SceneNode* n, double x, double y, double w, double h) {
    n->x = x;
    n->y = y;
    n->w = w;
    n->h = h;
    node_set_rect(&n->ui, x, y, w, h);
}

// The children of a node whose subtree keeps the arrangement of the last layout: each
// takes its last rectangle shifted by (dx, dy) and hands the same shift on.
void move_children(Scene* scene, SceneCache* cache, const SceneNode* n, double dx, double dy) {
    for (std::uint64_t c = n->first_child; c != SCENE_NONE; c = scene->store[c].next_sibling) {
        SceneNode* child = &scene->store[c];
        SceneCacheEntry* ce = scene_cache_entry(cache, c);
        if (!ce) continue;
        set_rect(child, ce->x + dx, ce->y + dy, ce->w, ce->h);
        child->laid = 1;
        ce->moved_pass = cache->layout_pass;
        ce->move_dx = dx;
        ce->move_dy = dy;
    }
}

// With a cache: true when the node's children were placed by moving the subtree laid
// out last (its parent moved it, or its layout key matches), false when they are to be
// laid out in full. Records the node's rectangle either way.
bool layout_from_cache(Scene* scene, SceneCache* cache, std::uint64_t id) {
    SceneNode* n = &scene->store[id];
    SceneCacheEntry* e = scene_cache_entry(cache, id);
    if (!e) return false;
    const double last_x = e->x, last_y = e->y;
    e->x = n->x;
    e->y = n->y;
    e->w = n->w;
    e->h = n->h;
    if (n->first_child == SCENE_NONE || e->content_hash == 0) {
        e->layout_key = 0;
        return false;
    }
    if (e->moved_pass == cache->layout_pass) {
        move_children(scene, cache, n, e->move_dx, e->move_dy);
        return true;
    }
    const std::uint64_t key = scene_cache_layout_key(e->content_hash, n->x, n->y, n->w, n->h);
    if (e->layout_key == key) {
        ++cache->layout_hits;
        move_children(scene, cache, n, n->x - last_x, n->y - last_y);
        return true;
    }
    ++cache->layout_misses;
    e->layout_key = key;
    return false;
}

void layout_children(Scene* scene, const UiContext* ctx, std::uint64_t id, FlexScratch* fs,
                     SceneCache* cache) {
    SceneNode* n = &scene->store[id];
    double cx = n->x, cy = n->y, cw = n->w, ch = n->h;
    if (n->kind == SCENE_SCROLL && n->scroll) {
        ScrollView* sv = n->scroll;
        scroll_set_viewport(sv, n->x, n->y, n->w, n->h);
        cx = scroll_origin_x(sv);
        cy = scroll_origin_y(sv);
        cw = scroll_content_w(sv);
        ch = scroll_content_h(sv);
    }
    if (cache && layout_from_cache(scene, cache, id)) return;
    if (n->first_child == SCENE_NONE) return;
    const std::uint64_t k = build_items(scene, ctx, n, fs->items);
    const FlexBox box = box_px(ctx, &n->flex);
    UiRect r;
    ui_rect_set(&r, num_f64_to_i64(cx), num_f64_to_i64(cy), num_f64_to_i64(cw), num_f64_to_i64(ch));
    flex_layout(&box, &r, fs->items, k, fs->rects, fs->sizes, fs->frozen);
    std::uint64_t c = n->first_child;
    for (std::uint64_t i = 0; i < k && c != SCENE_NONE; ++i) {
        SceneNode* child = &scene->store[c];
        const UiRect* cr = &fs->rects[i];
        set_rect(child, static_cast<double>(cr->x), static_cast<double>(cr->y),
                 static_cast<double>(cr->w), static_cast<double>(cr->h));
        child->laid = 1;
        c = child->next_sibling;
    }
}

void layout_all(Scene* scene, const UiContext* ctx, double x, double y, double w, double h) {
    FlexScratch fs;
    SceneCache* cache = cache_of(scene);
    if (cache) ++cache->layout_pass;
    mark_reached(scene);
    for (std::uint64_t id = 0; id < scene->count; ++id) scene->store[id].laid = 0;
    SceneNode* root = &scene->store[scene->root];
    set_rect(root, x, y, w, h);
    root->laid = 1;
    for (std::uint64_t id = scene->root; id < scene->count; ++id) {
        SceneNode* n = &scene->store[id];
        if (n->laid) layout_children(scene, ctx, id, &fs, cache);
    }
    // A subtree can be moved only while every node of it got its rectangle in the pass
    // that stored or moved it: a node left out of this pass loses its layout key.
    if (cache)
        for (std::uint64_t id = 0; id < scene->count && id < cache->entries_init; ++id)
            if (!scene->store[id].laid) cache->entries[id].layout_key = 0;
}

// Records the width each wrapping text leaf may use; true when one of them changed.
bool wrap_check(Scene* scene, const UiContext* ctx) {
    bool changed = false;
    for (std::uint64_t id = 0; id < scene->count; ++id) {
        SceneNode* n = &scene->store[id];
        if (!n->reached || n->wrap_lines == 0 || n->first_child != SCENE_NONE || n->pref_w > 0)
            continue;
        double avail = n->w;
        if (scene_valid(scene, n->parent)) {
            const SceneNode* p = &scene->store[n->parent];
            if (p->flex.direction == FLEX_COLUMN || p->flex.direction == FLEX_COLUMN_REVERSE) {
                const double pw = p->w - ui_ctx_px_signed(ctx, p->flex.pad_left) -
                                  ui_ctx_px_signed(ctx, p->flex.pad_right);
                if (pw > 0) avail = pw;
            }
        }
        if (n->last_wrap_w < 0 || std::fabs(n->last_wrap_w - avail) > 0.5) {
            n->last_wrap_w = avail;
            changed = true;
        }
    }
    return changed;
}

}  // namespace

void scene_style(Scene* scene, const StyleSheet* sheet) {
    if (!root_valid(scene)) return;
    scene->too_deep = 0;
    NodeDescriptor chain[SCENE_STYLE_DEPTH];
    for (NodeDescriptor& d : chain) style_desc_init(&d, 0, 0);
    SceneCache* cache = cache_of(scene);
    const std::uint64_t seed = cache ? scene_cache_sheet_hash(cache, sheet, scene->fluid_input) : 0;
    style_node(scene, sheet, chain, scene->root, 0, cache, seed);
    scene->stage = SCENE_STAGE_STYLED;
}

void scene_measure(Scene* scene, UiContext* ctx) {
    if (!root_valid(scene)) return;
    if (!scene_enabled()) {
        ++scene->pipeline_skipped;
        return;
    }
    scene->overflow_children = 0;
    measure_all(scene, ctx);
    scene->stage = SCENE_STAGE_MEASURED;
}

void scene_layout(Scene* scene, UiContext* ctx, double x, double y, double w, double h) {
    if (!root_valid(scene)) return;
    if (!scene_enabled()) {
        ++scene->pipeline_skipped;
        return;
    }
    scene->overflow_children = 0;
    layout_all(scene, ctx, x, y, w, h);
    scene->extra_passes = 0;
    while (scene->extra_passes < 3 && wrap_check(scene, ctx)) {
        measure_all(scene, ctx);
        scene->overflow_children = 0;
        layout_all(scene, ctx, x, y, w, h);
        ++scene->extra_passes;
    }
    scene->stage = SCENE_STAGE_LAID_OUT;
}

void scene_frame(Scene* scene, UiContext* ctx, const StyleSheet* sheet, double x, double y,
                 double w, double h) {
    scene_style(scene, sheet);
    scene_measure(scene, ctx);
    scene_layout(scene, ctx, x, y, w, h);
    scene_paint(scene, ctx);
}
