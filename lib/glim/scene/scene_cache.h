// The optional cache of the frame pipeline: one entry per node id remembering the
// computed style under a style key, a leaf's measured size under a leaf key, a
// container's content size under a subtree key, and the rectangles of a laid-out
// subtree under a layout key, so that a frame in which nothing changed skips the
// cascade, the text measuring and the flex work. A scene uses it when its cache
// pointer is set; nothing in the product creates one. The results of a frame are the
// same with and without it.
//
// Keys are built with mix(x, v) = y ^ (y >> 29) where y = (x ^ v) * 0x9E3779B97F4A7C15;
// bytes are hashed as mix(seed, length), one mix per little-endian 8-byte word and, when
// the length is not a multiple of 8, one for the zero-padded tail; doubles are mixed by
// their bit pattern. A finished key that comes out 0 becomes 1, so 0 means "no key".
#pragma once

#include <cstdint>

#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/style_sheet.h"
#include "lib/glim/ui_records/ui_ctx.h"

// Entries: one per node id of the store.
constexpr std::uint64_t SCENE_CACHE_ENTRIES = SCENE_CAP;
// Content hash of a leaf.
constexpr std::uint64_t SCENE_CACHE_LEAF_CONTENT = 7855;

struct SceneCacheEntry {
    std::uint64_t style_key;
    ComputedStyle style;
    std::uint64_t leaf_key;
    double leaf_w, leaf_h;
    std::uint64_t leaf_lines;
    std::uint64_t subtree_key;
    double subtree_w, subtree_h;
    // Of the node's last measure: 0 for a scroll view or a container that cannot be
    // cached, its subtree key for a container, 7855 for a leaf.
    std::uint64_t content_hash;
    // Layout key of the node's subtree as laid out last; 0 when none is valid.
    std::uint64_t layout_key;
    double x, y, w, h;         // the rectangle the node was last given
    std::uint64_t moved_pass;  // layout pass in which the node was moved with its parent
    double move_dx, move_dy;   // the shift it was moved by
};

struct SceneCache {
    SceneCacheEntry* entries;  // SCENE_CACHE_ENTRIES from the page allocator, at first use
    std::uint64_t entries_init;
    std::uint64_t measure_key;  // of the current measure pass
    std::uint64_t leaf_key;     // of the leaf measured last
    std::uint64_t layout_pass;  // layout passes run with the cache
    std::uint64_t leaf_hits, leaf_misses;
    std::uint64_t style_hits, style_stores;
    std::uint64_t subtree_hits, subtree_misses;
    std::uint64_t layout_hits, layout_misses;
    std::uint64_t alloc_failures;  // passes run uncached because the entries were refused
    // Byte spans hashed, each from the start of its record (and never beyond it): of a
    // UiNode, of the theme's metric block, of each style rule (selector and declarations).
    std::uint64_t node_bytes;
    std::uint64_t metric_bytes;
    std::uint64_t rule_bytes;
};

// Hashing.
std::uint64_t scene_cache_mix(std::uint64_t x, std::uint64_t v);
std::uint64_t scene_cache_bytes(std::uint64_t seed, const void* bytes, std::uint64_t len);
std::uint64_t scene_cache_double(std::uint64_t x, double v);
// A finished key: 0 becomes 1.
std::uint64_t scene_cache_key(std::uint64_t h);

// A cache record from the page allocator with the default byte spans (the whole UiNode,
// all 21 metrics, the whole rule) and no entries yet; null when the allocation fails.
SceneCache* scene_cache_create();
// Frees the entries and the record; null is ignored. Clear the scene's pointer first.
void scene_cache_destroy(SceneCache* cache);
// Allocates the entries at the first call; false (and a failure counted) when the block
// cannot be had, in which case the calling pass runs uncached.
bool scene_cache_ready(SceneCache* cache);
// The entry of a node id below 4096, initialising entries up to it on demand; null when
// the entries do not exist or the id is out of range.
SceneCacheEntry* scene_cache_entry(SceneCache* cache, std::uint64_t id);

// Keys.
// The style seed of a pass: mix(mix(20823, rule count), fluid input), then the bytes
// of each rule.
std::uint64_t scene_cache_sheet_hash(const SceneCache* cache, const StyleSheet* sheet,
                                     std::int64_t fluid_input);
// From the parent's key (or the sheet hash): match key, user id, state, class count and
// the classes of the descriptor.
std::uint64_t scene_cache_style_key(std::uint64_t seed, const NodeDescriptor* d);
// The theme's metric bytes from seed 7, px(1000), the painter's current font and the
// fluid input.
std::uint64_t scene_cache_measure_key(const SceneCache* cache, const UiContext* ctx,
                                      std::int64_t fluid_input);
// From the measure key: the UiNode with its rectangle and measured size zeroed, its
// text bytes, the fallback font of its font face when one is set, scene kind, wrap
// lines, last wrap width, preferred width and height.
std::uint64_t scene_cache_leaf_key(const SceneCache* cache, const UiContext* ctx,
                                   const SceneNode* n);
// From mix(measure key, 45253): the node's scene kind, flex box and preferred size, then
// per child its id, measured size, flex weights, limits, wrap lines and content hash
// (from the entries). 0 for a node with more than 64 children: it is not cached.
std::uint64_t scene_cache_subtree_key(SceneCache* cache, const Scene* scene, const SceneNode* n);
// From mix(content hash, 6768): w, h and the fractional parts of x and y.
std::uint64_t scene_cache_layout_key(std::uint64_t content_hash, double x, double y, double w,
                                     double h);
