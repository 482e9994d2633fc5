#include "lib/glim/text/text_cache.h"

#include <cstring>

#include "lib/base/num.h"
#include "platform/memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define TEXT_CACHE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXT_CACHE_ASAN 1
#endif
#endif
#ifdef TEXT_CACHE_ASAN
#include <sanitizer/asan_interface.h>
#endif

std::uint64_t TEXT_RUN_BUDGET = 25165824;
std::uint64_t GLYPH_MASK_BUDGET = 4194304;

namespace {

constexpr std::uint64_t FNV_BASIS = 0xcbf29ce484222325ull;
constexpr std::uint64_t FNV_PRIME = 0x100000001b3ull;
constexpr std::uint64_t RUN_HEADER_BYTES = 64;

TextRunCache* g_runs = nullptr;

// The mask cache. Masks are carved one after another from one region allocated with
// the bucket array and given back all at once by a flush, which is the only way masks
// are ever freed. The region holds the budget plus the alignment of every record.
struct MaskCache {
    GlyphMask** buckets;  // GLYPH_MASK_BUCKETS chains, null before the first insertion
    std::uint64_t used;
    std::uint64_t count;
    std::uint64_t budget;
    std::uint8_t* region;
    std::uint64_t region_bytes;
    std::uint64_t top;  // bytes of the region handed out since the last flush
    std::uint64_t flushes;
};
MaskCache g_masks = {};

void poison(void* p, std::uint64_t n) {
#ifdef TEXT_CACHE_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}

void unpoison(void* p, std::uint64_t n) {
#ifdef TEXT_CACHE_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}

inline std::uint64_t fnv(std::uint64_t h, std::uint64_t word) {
    return (h ^ word) * FNV_PRIME;
}

std::uint64_t round8(std::uint64_t n) {
    return (n + 7) & ~std::uint64_t{7};
}

// used + need within budget, without overflow.
bool fits(std::uint64_t used, std::uint64_t need, std::uint64_t budget) {
    return need <= budget && used <= budget - need;
}

// The raster's covered box as x0, y0, width, height (0 x 0 when empty).
void covered_box(const Raster* r, std::uint64_t* x0, std::uint64_t* y0, std::uint64_t* w,
                 std::uint64_t* h) {
    const std::uint64_t bx0 = raster_box_x0(r), by0 = raster_box_y0(r);
    const std::uint64_t bx1 = raster_box_x1(r), by1 = raster_box_y1(r);
    *x0 = bx0;
    *y0 = by0;
    if (bx1 > bx0 && by1 > by0) {
        *w = bx1 - bx0;
        *h = by1 - by0;
    } else {
        *w = 0;
        *h = 0;
    }
}

}  // namespace

// --- Text-run cache.

bool text_run_cache_on() {
    return TEXT_RUN_BUDGET != 0;
}

std::uint64_t text_run_header_size() {
    return RUN_HEADER_BYTES;
}

TextRunCache* text_run_cache() {
    if (!text_run_cache_on()) return nullptr;
    if (g_runs != nullptr) return g_runs;
    auto* c = static_cast<TextRunCache*>(plat::page_alloc(RUN_HEADER_BYTES));
    if (c == nullptr) return nullptr;
    const std::uint64_t bucket_bytes = TEXT_RUN_BUCKETS * sizeof(TextRunEntry*);
    c->buckets = static_cast<TextRunEntry**>(plat::page_alloc(bucket_bytes));
    if (c->buckets == nullptr) {
        plat::page_free(c, RUN_HEADER_BYTES);
        return nullptr;
    }
    c->budget = TEXT_RUN_BUDGET;
    c->used = 0;
    c->count = 0;
    c->stamp = 1;
    g_runs = c;
    return c;
}

void text_run_key_init(TextRunKey* key, std::uint64_t kind) {
    key->w[0] = kind;
    for (int i = 1; i < 8; ++i) key->w[i] = 0;
}

std::uint64_t text_run_hash(const TextRunKey* key, const std::uint8_t* bytes, std::uint64_t count) {
    std::uint64_t h = FNV_BASIS;
    for (int i = 0; i < 8; ++i) h = fnv(h, key->w[i]);
    h = fnv(h, count);
    for (std::uint64_t i = 0; i < count; ++i) h = fnv(h, bytes[i]);
    return h;
}

const std::uint8_t* text_run_entry_bytes(const TextRunEntry* e) {
    return reinterpret_cast<const std::uint8_t*>(e) + TEXT_RUN_ENTRY_HEADER;
}

const double* text_run_entry_cells(const TextRunEntry* e) {
    return reinterpret_cast<const double*>(text_run_entry_bytes(e) + round8(e->count));
}

bool text_run_match(const TextRunEntry* e, std::uint64_t hash, const TextRunKey* key,
                    const std::uint8_t* bytes, std::uint64_t count) {
    if (e->hash != hash || e->count != count) return false;
    for (int i = 0; i < 8; ++i)
        if (e->key[i] != key->w[i]) return false;
    return count == 0 || std::memcmp(text_run_entry_bytes(e), bytes, count) == 0;
}

TextRunEntry* text_run_find(const TextRunKey* key, const std::uint8_t* bytes, std::uint64_t count) {
    TextRunCache* c = text_run_cache();
    if (c == nullptr) return nullptr;
    const std::uint64_t h = text_run_hash(key, bytes, count);
    for (TextRunEntry* e = c->buckets[h & (TEXT_RUN_BUCKETS - 1)]; e != nullptr; e = e->next) {
        if (text_run_match(e, h, key, bytes, count)) {
            e->stamp = ++c->stamp;
            return e;
        }
    }
    return nullptr;
}

void text_run_unlink(TextRunCache* cache, TextRunEntry* e) {
    if (e->prev != nullptr)
        e->prev->next = e->next;
    else
        cache->buckets[e->hash & (TEXT_RUN_BUCKETS - 1)] = e->next;
    if (e->next != nullptr) e->next->prev = e->prev;
    cache->used -= e->size;
    cache->count -= 1;
    plat::page_free(e, e->size);
}

void text_run_evict(TextRunCache* cache, std::uint64_t need) {
    if (cache == nullptr) return;
    while (cache->count > 0 && !fits(cache->used, need, cache->budget)) {
        std::uint64_t oldest = ~std::uint64_t{0};
        for (std::uint64_t b = 0; b < TEXT_RUN_BUCKETS; ++b)
            for (const TextRunEntry* e = cache->buckets[b]; e != nullptr; e = e->next)
                if (e->stamp < oldest) oldest = e->stamp;
        const std::uint64_t threshold = oldest + (cache->stamp - oldest) / 4;
        for (std::uint64_t b = 0; b < TEXT_RUN_BUCKETS; ++b) {
            if (fits(cache->used, need, cache->budget)) break;
            TextRunEntry* e = cache->buckets[b];
            while (e != nullptr) {
                TextRunEntry* next = e->next;
                if (e->stamp <= threshold) text_run_unlink(cache, e);
                e = next;
            }
        }
    }
}

TextRunEntry* text_run_insert(const TextRunKey* key, const std::uint8_t* bytes, std::uint64_t count,
                              const Raster* r, std::int64_t pen_x, std::int64_t pen_y,
                              double origin_x, double origin_y) {
    TextRunCache* c = text_run_cache();
    if (c == nullptr) return nullptr;
    std::uint64_t x0 = 0, y0 = 0, w = 0, h = 0;
    covered_box(r, &x0, &y0, &w, &h);
    std::uint64_t cells = 0, size = 0;
    if (!num_mul_size3(w, h, sizeof(double), &cells) ||
        !num_add_size(TEXT_RUN_ENTRY_HEADER + round8(count), cells, &size) ||
        count > ~std::uint64_t{0} / 2)
        return nullptr;
    if (size > c->budget / 8) return nullptr;
    text_run_evict(c, size);
    auto* e = static_cast<TextRunEntry*>(plat::page_alloc(size));
    if (e == nullptr) return nullptr;
    e->hash = text_run_hash(key, bytes, count);
    for (int i = 0; i < 8; ++i) e->key[i] = key->w[i];
    e->count = count;
    e->width = w;
    e->height = h;
    e->offset_x = static_cast<std::int64_t>(x0) + num_f64_to_i64(origin_x) - pen_x;
    e->offset_y = static_cast<std::int64_t>(y0) + num_f64_to_i64(origin_y) - pen_y;
    e->stamp = ++c->stamp;
    e->size = size;
    auto* text = reinterpret_cast<std::uint8_t*>(e) + TEXT_RUN_ENTRY_HEADER;
    if (count > 0) std::memcpy(text, bytes, count);
    double* out = reinterpret_cast<double*>(text + round8(count));
    for (std::uint64_t i = 0; i < h; ++i)
        std::memcpy(out + i * w, raster_row(r, y0 + i) + x0, w * sizeof(double));
    const std::uint64_t b = e->hash & (TEXT_RUN_BUCKETS - 1);
    e->prev = nullptr;
    e->next = c->buckets[b];
    if (e->next != nullptr) e->next->prev = e;
    c->buckets[b] = e;
    c->used += size;
    c->count += 1;
    return e;
}

bool text_run_draw(Canvas* c, const TextRunEntry* e, std::int64_t pen_x, std::int64_t pen_y,
                   std::uint32_t colour) {
    const std::int64_t x = pen_x + e->offset_x, y = pen_y + e->offset_y;
    if (x < 0 || y < 0) return false;
    if (e->width == 0 || e->height == 0) return true;
    const double x0 = static_cast<double>(x), y0 = static_cast<double>(y);
    const double x1 = x0 + static_cast<double>(e->width);
    const double y1 = y0 + static_cast<double>(e->height);
    if (canvas_clip_x0(c) >= x1 || x0 >= canvas_clip_x1(c) || canvas_clip_y0(c) >= y1 ||
        y0 >= canvas_clip_y1(c))
        return true;
    Raster view;
    raster_init(&view);
    raster_attach_box(&view, const_cast<double*>(text_run_entry_cells(e)), e->width, e->height);
    canvas_fill_coverage(c, &view, x, y, colour);
    return true;
}

// --- Glyph-mask cache.

bool glyph_mask_on() {
    return GLYPH_MASK_BUDGET != 0;
}

std::uint64_t glyph_mask_hash(const std::uint64_t key[GLYPH_MASK_KEY_WORDS]) {
    std::uint64_t h = FNV_BASIS;
    for (std::uint64_t i = 0; i < GLYPH_MASK_KEY_WORDS; ++i) h = fnv(h, key[i]);
    return h ^ (h >> 29);
}

GlyphMask* glyph_mask_find(const std::uint64_t key[GLYPH_MASK_KEY_WORDS]) {
    if (g_masks.buckets == nullptr) return nullptr;
    const std::uint64_t h = glyph_mask_hash(key);
    for (GlyphMask* m = g_masks.buckets[h & (GLYPH_MASK_BUCKETS - 1)]; m != nullptr; m = m->next) {
        if (m->hash != h) continue;
        bool same = true;
        for (std::uint64_t i = 0; i < GLYPH_MASK_KEY_WORDS && same; ++i) same = m->key[i] == key[i];
        if (same) return m;
    }
    return nullptr;
}

void glyph_mask_flush() {
    if (g_masks.buckets != nullptr)
        for (std::uint64_t b = 0; b < GLYPH_MASK_BUCKETS; ++b) g_masks.buckets[b] = nullptr;
    if (g_masks.region != nullptr) poison(g_masks.region, g_masks.region_bytes);
    g_masks.used = 0;
    g_masks.count = 0;
    g_masks.top = 0;
    g_masks.flushes += 1;
}

std::uint64_t glyph_mask_flush_count() {
    return g_masks.flushes;
}
std::uint64_t glyph_mask_used() {
    return g_masks.used;
}
std::uint64_t glyph_mask_count() {
    return g_masks.count;
}

const std::uint8_t* glyph_mask_bytes(const GlyphMask* m) {
    return reinterpret_cast<const std::uint8_t*>(m) + GLYPH_MASK_HEADER;
}

namespace {

bool masks_create() {
    if (g_masks.buckets != nullptr) return true;
    const std::uint64_t budget = GLYPH_MASK_BUDGET;
    // Every record takes at least its header, so at most budget / 96 records exist at
    // once, each padded by under 8 bytes.
    std::uint64_t region = 0;
    if (!num_add_size(budget, (budget / GLYPH_MASK_HEADER + 1) * 8, &region)) return false;
    auto* region_p = static_cast<std::uint8_t*>(plat::page_alloc(region));
    if (region_p == nullptr) return false;
    auto* buckets =
        static_cast<GlyphMask**>(plat::page_alloc(GLYPH_MASK_BUCKETS * sizeof(GlyphMask*)));
    if (buckets == nullptr) {
        plat::page_free(region_p, region);
        return false;
    }
    g_masks.buckets = buckets;
    g_masks.region = region_p;
    g_masks.region_bytes = region;
    g_masks.budget = budget;
    g_masks.top = 0;
    poison(region_p, region);
    return true;
}

}  // namespace

GlyphMask* glyph_mask_insert(const std::uint64_t key[GLYPH_MASK_KEY_WORDS], const Raster* r,
                             double origin_x, double origin_y, std::int64_t pen_x,
                             std::int64_t pen_y) {
    if (!glyph_mask_on()) return nullptr;
    if (!masks_create()) return nullptr;
    std::uint64_t x0 = 0, y0 = 0, w = 0, h = 0;
    covered_box(r, &x0, &y0, &w, &h);
    std::uint64_t area = 0, size = 0;
    if (!num_mul_size(w, h, &area) || !num_add_size(GLYPH_MASK_HEADER, area, &size)) return nullptr;
    if (!fits(g_masks.used, size, g_masks.budget)) glyph_mask_flush();
    // A single mask larger than the whole budget is not stored.
    if (!fits(g_masks.used, size, g_masks.budget) ||
        round8(size) > g_masks.region_bytes - g_masks.top)
        return nullptr;
    auto* m = reinterpret_cast<GlyphMask*>(g_masks.region + g_masks.top);
    unpoison(m, size);
    g_masks.top += round8(size);
    m->hash = glyph_mask_hash(key);
    for (std::uint64_t i = 0; i < GLYPH_MASK_KEY_WORDS; ++i) m->key[i] = key[i];
    m->width = w;
    m->height = h;
    m->offset_x = num_f64_to_i64(origin_x) + static_cast<std::int64_t>(x0) - pen_x;
    m->offset_y = num_f64_to_i64(origin_y) + static_cast<std::int64_t>(y0) - pen_y;
    m->size = size;
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(m) + GLYPH_MASK_HEADER;
    for (std::uint64_t i = 0; i < h; ++i) {
        const double* row = raster_row(r, y0 + i) + x0;
        for (std::uint64_t j = 0; j < w; ++j)
            out[i * w + j] = static_cast<std::uint8_t>(canvas_unit_to_u8(row[j]));
    }
    GlyphMask** head = &g_masks.buckets[m->hash & (GLYPH_MASK_BUCKETS - 1)];
    m->next = *head;
    *head = m;
    g_masks.used += size;
    g_masks.count += 1;
    return m;
}

void glyph_mask_composite(const GlyphMask* m, Raster* r, std::int64_t origin_x,
                          std::int64_t origin_y, std::int64_t pen_x, std::int64_t pen_y) {
    if (m == nullptr || m->width == 0 || m->height == 0 || r->cells == nullptr) return;
    const std::int64_t dx = pen_x + m->offset_x - origin_x;
    const std::int64_t dy = pen_y + m->offset_y - origin_y;
    const std::int64_t mw = static_cast<std::int64_t>(m->width);
    const std::int64_t mh = static_cast<std::int64_t>(m->height);
    const std::int64_t rw = static_cast<std::int64_t>(r->width);
    const std::int64_t rh = static_cast<std::int64_t>(r->height);
    const std::int64_t c0 = dx < 0 ? -dx : 0, c1 = mw < rw - dx ? mw : rw - dx;
    const std::int64_t r0 = dy < 0 ? -dy : 0, r1 = mh < rh - dy ? mh : rh - dy;
    if (c0 >= c1 || r0 >= r1) return;
    const std::uint8_t* bytes = glyph_mask_bytes(m);
    for (std::int64_t row = r0; row < r1; ++row) {
        const std::uint8_t* src = bytes + row * mw;
        double* dst = r->cells + static_cast<std::uint64_t>(dy + row) * r->stride;
        for (std::int64_t col = c0; col < c1; ++col) {
            const std::uint8_t b = src[col];
            if (b == 0) continue;
            const double v = b * 0.00392156862745098;
            double* cell = dst + (dx + col);
            const double c = *cell;
            *cell = c == 0.0 ? v : c + v - c * v;
        }
    }
    raster_mark_finished(r, static_cast<std::uint64_t>(dx + c0),
                         static_cast<std::uint64_t>(dy + r0), static_cast<std::uint64_t>(dx + c1),
                         static_cast<std::uint64_t>(dy + r1));
}

std::int64_t glyph_round_mul(double a, double b) {
    return num_f64_to_i64(a * b + 0.5);
}

std::uint64_t glyph_mask_word(const void* record, std::uint64_t position) {
    std::uint64_t v = 0;
    std::memcpy(&v, static_cast<const std::uint8_t*>(record) + position * 8, 8);
    return v;
}

void glyph_mask_set_word(void* record, std::uint64_t position, std::uint64_t value) {
    std::memcpy(static_cast<std::uint8_t*>(record) + position * 8, &value, 8);
}
