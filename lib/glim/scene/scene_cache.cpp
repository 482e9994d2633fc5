/*
 * Computes 64-bit keys that sum up the inputs of styling, measuring and layout, and manages the
 * block of per-node entries that goes with them. Each key is a chain of scene_cache_mix calls over
 * the values that matter, so an equal key is taken to mean equal inputs. The leaf and subtree keys
 * start from the cache's measure_key, which must be current before they are computed, and a
 * subtree key also reads its children's content hashes, so children come before their parent. Zero
 * is kept out of finished keys and is left to mean that there is none.
 */
#include "lib/glim/scene/scene_cache.h"

#include <cmath>
#include <cstring>

#include "lib/glim/canvas/canvas_painter.h"
#include "platform/memory.h"

namespace {

// Odd, so multiplying by it modulo 2^64 maps different inputs to different products.
constexpr std::uint64_t MIX_MUL = 0x9E3779B97F4A7C15ull;

std::uint64_t u64(std::int64_t v) {
    return static_cast<std::uint64_t>(v);
}

std::uint64_t ptr_word(const void* p) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}

std::uint64_t min_u64(std::uint64_t a, std::uint64_t b) {
    return a < b ? a : b;
}

// Bit pattern of the fractional part, which carries the sign of v: 10.25 and 42.25 give the same
// word, -0.25 and 0.75 do not.
std::uint64_t frac(double v) {
    double whole;
    const double f = std::modf(v, &whole);
    std::uint64_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The little-endian word of n <= 8 bytes, zero-padded.
std::uint64_t le_word(const std::uint8_t* p, std::uint64_t n) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // The copy puts the first byte at the top of the word on such a machine. Swapping moves it to
    // the bottom, so bytes 01 02 read as 0x0201 everywhere.
    w = __builtin_bswap64(w);
#endif
    return w;
}

constexpr std::uint64_t ENTRY_BLOCK = SCENE_CACHE_ENTRIES * sizeof(SceneCacheEntry);

}  // namespace

// The multiplication carries differences only towards higher bits; the shift brings them back down
// to the low ones. The result depends on the order of the calls and can be 0, for example when x
// equals v.
std::uint64_t scene_cache_mix(std::uint64_t x, std::uint64_t v) {
    const std::uint64_t y = (x ^ v) * MIX_MUL;
    return y ^ (y >> 29);
}

std::uint64_t scene_cache_bytes(std::uint64_t seed, const void* bytes, std::uint64_t len) {
    // Mixing the length first separates inputs that differ only in trailing zero bytes, since the
    // last partial word is zero-padded. An input of 11 bytes is read as one word of 8 and one of
    // 3.
    std::uint64_t h = scene_cache_mix(seed, len);
    if (bytes == nullptr) return h;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint64_t i = 0;
    for (; i + 8 <= len; i += 8) h = scene_cache_mix(h, le_word(p + i, 8));
    if (i < len) h = scene_cache_mix(h, le_word(p + i, len - i));
    return h;
}

// Hashes the bit pattern, not the numeric value, so 0.0 and -0.0 give different results.
std::uint64_t scene_cache_double(std::uint64_t x, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return scene_cache_mix(x, bits);
}

// Moves 0 to 1, so that a real key can never be mistaken for the 0 of an empty entry or of
// scene_cache_subtree_key giving up.
std::uint64_t scene_cache_key(std::uint64_t h) {
    return h == 0 ? 1 : h;
}

SceneCache* scene_cache_create() {
    auto* c = static_cast<SceneCache*>(plat::page_alloc(sizeof(SceneCache)));
    if (c == nullptr) return nullptr;
    std::memset(c, 0, sizeof *c);
    // These three sizes cap how many bytes of a node, metric block or rule go into a key; the key
    // functions also clamp them to the real sizes, so a larger value cannot cause a read past the
    // end.
    c->node_bytes = sizeof(UiNode);
    c->metric_bytes = UI_METRIC_COUNT * sizeof(std::int64_t);
    c->rule_bytes = sizeof(StyleRule);
    return c;
}

void scene_cache_destroy(SceneCache* cache) {
    if (cache == nullptr) return;
    // The entries go first because their pointer lives in the block freed next.
    if (cache->entries != nullptr) plat::page_free(cache->entries, ENTRY_BLOCK);
    plat::page_free(cache, sizeof(SceneCache));
}

// Allocates the entry block on first need. A failure is counted and leaves entries null, so each
// later call tries again.
bool scene_cache_ready(SceneCache* cache) {
    if (cache == nullptr) return false;
    if (cache->entries != nullptr) return true;
    cache->entries = static_cast<SceneCacheEntry*>(plat::page_alloc(ENTRY_BLOCK));
    cache->entries_init = 0;
    if (cache->entries == nullptr) {
        ++cache->alloc_failures;
        return false;
    }
    return true;
}

// Zeroes entries on the way up to id, so a first request for id 5 clears entries 0 to 5. Returns
// null until scene_cache_ready has succeeded, and for ids outside the block.
SceneCacheEntry* scene_cache_entry(SceneCache* cache, std::uint64_t id) {
    if (cache == nullptr || cache->entries == nullptr || id >= SCENE_CACHE_ENTRIES) return nullptr;
    while (cache->entries_init <= id)
        std::memset(&cache->entries[cache->entries_init++], 0, sizeof(SceneCacheEntry));
    return &cache->entries[id];
}

// A null sheet hashes like one without rules. The rules are hashed in sheet order, so swapping two
// of them changes the key as well.
std::uint64_t scene_cache_sheet_hash(const SceneCache* cache, const StyleSheet* sheet,
                                     std::int64_t fluid_input) {
    const std::uint64_t count = sheet ? min_u64(sheet->count, STYLE_SHEET_CAP) : 0;
    std::uint64_t h = scene_cache_mix(scene_cache_mix(20823, count), u64(fluid_input));
    const std::uint64_t span = min_u64(cache->rule_bytes, sizeof(StyleRule));
    for (std::uint64_t i = 0; i < count; ++i) h = scene_cache_bytes(h, &sheet->rules[i], span);
    return scene_cache_key(h);
}

std::uint64_t scene_cache_style_key(std::uint64_t seed, const NodeDescriptor* d) {
    std::uint64_t h = scene_cache_mix(seed, u64(d->key));
    h = scene_cache_mix(h, u64(d->id));
    h = scene_cache_mix(h, u64(d->state));
    const std::uint64_t n = min_u64(d->class_count, STYLE_DESC_CLASSES);
    // With the count mixed in ahead of the classes, a shorter list is kept apart from a longer one
    // that begins the same way.
    h = scene_cache_mix(h, n);
    for (std::uint64_t i = 0; i < n; ++i) h = scene_cache_mix(h, u64(d->classes[i]));
    return scene_cache_key(h);
}

std::uint64_t scene_cache_measure_key(const SceneCache* cache, const UiContext* ctx,
                                      std::int64_t fluid_input) {
    const UiTheme* theme = ctx->theme;
    const std::uint64_t span = min_u64(cache->metric_bytes, UI_METRIC_COUNT * sizeof(std::int64_t));
    std::uint64_t h =
        scene_cache_bytes(7, theme ? ui_theme_metric_block(theme) : nullptr, theme ? span : 0);
    // The pixel size of 1000 stands for the theme's dp scale, so a change of scale gives a new key
    // even when the metrics are the same. The font below counts by its address.
    h = scene_cache_mix(h, theme ? u64(ui_theme_px(theme, 1000)) : 0);
    h = scene_cache_mix(h, ptr_word(ctx->painter ? canvas_painter_font(ctx->painter) : nullptr));
    h = scene_cache_mix(h, u64(fluid_input));
    return scene_cache_key(h);
}

std::uint64_t scene_cache_leaf_key(const SceneCache* cache, const UiContext* ctx,
                                   const SceneNode* n) {
    UiNode copy;
    // A byte copy also carries the padding, which plain assignment need not preserve, so an
    // unchanged node hashes the same each time. Position and measured size are then cleared
    // because they are results, not inputs.
    std::memcpy(&copy, &n->ui, sizeof copy);
    copy.x = copy.y = copy.w = copy.h = 0;
    copy.measured_w = copy.measured_h = 0;
    std::uint64_t h =
        scene_cache_bytes(cache->measure_key, &copy, min_u64(cache->node_bytes, sizeof copy));
    // The characters are hashed too, so text edited in place at the same length still changes the
    // key.
    h = scene_cache_bytes(h, n->ui.text, n->ui.text ? n->ui.text_len : 0);
    const Style* st = &n->ui.style.base;
    if ((st->mask & STYLE_FONT_FACE) && st->font_face != 0 && ctx->painter)
        h = scene_cache_mix(h, ptr_word(canvas_painter_fallback_font(ctx->painter, st->font_face)));
    h = scene_cache_mix(h, n->kind);
    h = scene_cache_mix(h, n->wrap_lines);
    h = scene_cache_double(h, n->last_wrap_w);
    h = scene_cache_double(h, n->pref_w);
    h = scene_cache_double(h, n->pref_h);
    return scene_cache_key(h);
}

std::uint64_t scene_cache_subtree_key(SceneCache* cache, const Scene* scene, const SceneNode* n) {
    std::uint64_t h = scene_cache_mix(cache->measure_key, 45253);
    h = scene_cache_mix(h, n->kind);
    const FlexBox* b = &n->flex;
    h = scene_cache_mix(h, u64(b->direction));
    h = scene_cache_mix(h, u64(b->justify));
    h = scene_cache_mix(h, u64(b->align_items));
    h = scene_cache_mix(h, u64(b->align_content));
    h = scene_cache_mix(h, u64(b->wrap));
    h = scene_cache_mix(h, u64(b->gap));
    h = scene_cache_mix(h, u64(b->line_gap));
    h = scene_cache_mix(h, u64(b->pad_left));
    h = scene_cache_mix(h, u64(b->pad_top));
    h = scene_cache_mix(h, u64(b->pad_right));
    h = scene_cache_mix(h, u64(b->pad_bottom));
    h = scene_cache_double(h, n->pref_w);
    h = scene_cache_double(h, n->pref_h);
    std::uint64_t k = 0;
    for (std::uint64_t c = n->first_child; c != SCENE_NONE; c = scene->store[c].next_sibling) {
        // With more than FLEX_MAX_ITEMS children no key is formed; the 0 returned here is distinct
        // from every finished key.
        if (++k > FLEX_MAX_ITEMS) return 0;
        const SceneNode* ch = &scene->store[c];
        const SceneCacheEntry* e = scene_cache_entry(cache, c);
        h = scene_cache_mix(h, c);
        h = scene_cache_double(h, ch->measured_w);
        h = scene_cache_double(h, ch->measured_h);
        h = scene_cache_mix(h, u64(ch->basis));
        h = scene_cache_mix(h, u64(ch->grow));
        h = scene_cache_mix(h, u64(ch->shrink));
        h = scene_cache_mix(h, u64(ch->min_main));
        h = scene_cache_mix(h, u64(ch->max_main));
        h = scene_cache_mix(h, u64(ch->align_self));
        h = scene_cache_mix(h, ch->wrap_lines);
        // The child's content hash stands for everything below it, so one level of children is
        // enough here. It must already be up to date; a child without an entry counts as 0.
        h = scene_cache_mix(h, e ? e->content_hash : 0);
    }
    return scene_cache_key(h);
}

std::uint64_t scene_cache_layout_key(std::uint64_t content_hash, double x, double y, double w,
                                     double h) {
    std::uint64_t k = scene_cache_mix(content_hash, 6768);
    k = scene_cache_double(k, w);
    k = scene_cache_double(k, h);
    // Only the fraction of the position counts, while width and height count in full. Moving a box
    // from x = 10.25 to 42.25 keeps its key, but moving it to 10.5 changes it, since the rounding
    // to pixels may then differ.
    k = scene_cache_mix(k, frac(x));
    k = scene_cache_mix(k, frac(y));
    return scene_cache_key(k);
}
