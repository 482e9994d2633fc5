/*
 * Keeps two process-wide caches of text coverage, both chained hash tables whose records are a
 * fixed header followed by the payload. A run is looked up by key and text, stored as a copy of
 * the raster's covered box, and later blended straight into the canvas or through the general
 * coverage fill. Run entries are separate blocks evicted by stamp, whereas glyph masks share one
 * region, so one mask insertion can end the life of all earlier masks; holders compare the flush
 * counter to notice. The state sits in plain globals without locks, so calls must not overlap
 * between threads.
 */
#include "lib/glim/text/text_cache.h"

#include <cstring>

#include "lib/base/num.h"
#include "platform/memory.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro tested above. Clang answers through __has_feature, which gets an #if of
// its own because a preprocessor without it could not parse the call.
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
// Must stay at least sizeof(TextRunCache), which is five 8-byte fields or 40 bytes.
constexpr std::uint64_t RUN_HEADER_BYTES = 64;

// Stays null when creation fails, so the next call of text_run_cache tries again.
TextRunCache* g_runs = nullptr;

// Freed run entries are kept for reuse by an entry of the same number of pages, so that
// turning entries over does not map and fault in fresh pages each time. The blocks kept
// hold at most an eighth of the run budget.
constexpr std::uint64_t RUN_POOL_SLOTS = 16;
constexpr std::uint64_t PAGE_BYTES = 4096;
struct RunPool {
    void* block[RUN_POOL_SLOTS];
    std::uint64_t bytes[RUN_POOL_SLOTS];  // whole pages
    std::uint64_t count;
    std::uint64_t total;
};
// Slots 0 to count - 1 are in use, in no particular order, and total is the sum of their bytes.
// Pooled blocks are not counted in the run cache's used figure.
RunPool g_run_pool = {};

// Rounds up to whole pages; the bit mask needs PAGE_BYTES to be a power of two. 5000 + 4095 = 9095
// is cut to 8192. Allocation and release both round here, so an entry's exact size is enough to
// recover the size of its block.
std::uint64_t whole_pages(std::uint64_t n) {
    return (n + PAGE_BYTES - 1) & ~(PAGE_BYTES - 1);
}

// Takes the first pooled block of exactly the wanted size, else asks the platform and passes its
// null on. A pooled block still holds its former entry, so text_run_insert has to write every
// header field.
void* run_block_alloc(std::uint64_t size) {
    const std::uint64_t bytes = whole_pages(size);
    for (std::uint64_t i = 0; i < g_run_pool.count; ++i) {
        if (g_run_pool.bytes[i] != bytes) continue;
        void* b = g_run_pool.block[i];
        g_run_pool.total -= bytes;
        g_run_pool.count -= 1;
        // The last slot fills the hole, which keeps the used slots contiguous. If i is the last
        // slot it is copied onto itself.
        g_run_pool.block[i] = g_run_pool.block[g_run_pool.count];
        g_run_pool.bytes[i] = g_run_pool.bytes[g_run_pool.count];
        return b;
    }
    return plat::page_alloc(bytes);
}

void run_block_free(void* block, std::uint64_t size, std::uint64_t budget) {
    const std::uint64_t bytes = whole_pages(size);
    // A budget of 25165824 lets the pool hold 3145728 bytes. A block that would pass this limit,
    // or that finds no free slot, goes back to the platform.
    if (g_run_pool.count < RUN_POOL_SLOTS && g_run_pool.total + bytes <= budget / 8) {
        g_run_pool.block[g_run_pool.count] = block;
        g_run_pool.bytes[g_run_pool.count] = bytes;
        g_run_pool.count += 1;
        g_run_pool.total += bytes;
        return;
    }
    plat::page_free(block, bytes);
}

// The mask cache. Masks are carved one after another from one region allocated with
// the bucket array and given back all at once by a flush, which is the only way masks
// are ever freed. The region holds the budget plus the alignment of every record.
struct MaskCache {
    GlyphMask** buckets;  // GLYPH_MASK_BUCKETS chains, null before the first insertion
    // Sum of exact record sizes, held against budget, while top advances by sizes rounded up to 8
    // and is held against region_bytes. A 10 by 7 mask adds 96 + 70 = 166 here and 168 to top.
    std::uint64_t used;
    std::uint64_t count;
    std::uint64_t budget;
    std::uint8_t* region;
    std::uint64_t region_bytes;
    std::uint64_t top;  // bytes of the region handed out since the last flush
    std::uint64_t flushes;
};
MaskCache g_masks = {};

// Under AddressSanitizer any access to the range is reported until unpoison lifts it, which
// exposes mask pointers used after a flush. In other builds both functions do nothing.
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
    // need <= budget is tested first so that the subtraction cannot wrap below zero.
    return need <= budget && used <= budget - need;
}

// The raster's covered box as x0, y0, width, height (0 x 0 when empty).
void covered_box(const Raster* r, std::uint64_t* x0, std::uint64_t* y0, std::uint64_t* w,
                 std::uint64_t* h) {
    const std::uint64_t bx0 = raster_box_x0(r), by0 = raster_box_y0(r);
    const std::uint64_t bx1 = raster_box_x1(r), by1 = raster_box_y1(r);
    *x0 = bx0;
    *y0 = by0;
    // One empty side zeroes both, so the copy loops of the callers run over no cells at all.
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

// The budget is copied at creation, so changing TEXT_RUN_BUDGET to another nonzero value later
// does not resize a live cache. Setting it to 0 makes this return null, but the entries stay
// allocated and are reachable again once it is nonzero.
TextRunCache* text_run_cache() {
    if (!text_run_cache_on()) return nullptr;
    if (g_runs != nullptr) return g_runs;
    auto* c = static_cast<TextRunCache*>(plat::page_alloc(RUN_HEADER_BYTES));
    if (c == nullptr) return nullptr;
    const std::uint64_t bucket_bytes = TEXT_RUN_BUCKETS * sizeof(TextRunEntry*);
    // Nothing here clears the array, so the code relies on page_alloc for zeroed pages: every
    // chain head has to start as null.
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

// Each key word, the length and each text byte is one xor-and-multiply step. Unused key words take
// part too, which is why text_run_key_init zeroes them.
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

// The text is padded to a multiple of 8 to keep the doubles aligned: 5 text bytes put the cells at
// 144 + 8 = 152 from the entry's start. text_run_insert uses the same layout.
const double* text_run_entry_cells(const TextRunEntry* e) {
    return reinterpret_cast<const double*>(text_run_entry_bytes(e) + round8(e->count));
}

// The hash and length reject most candidates cheaply, and the full comparison of key and text then
// keeps a hash collision from returning another run's coverage. The length must be equal before
// memcmp, which reads count bytes from both sides.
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
            // The cache's stamp is a use counter, not a time. Eviction reads it; the entry keeps
            // its place in the chain.
            e->stamp = ++c->stamp;
            return e;
        }
    }
    return nullptr;
}

// Removes the entry from its chain and the totals and gives up its block, so e is dead on return
// and a caller walking the chain must fetch next beforehand. A null prev marks the chain head,
// whose bucket is recomputed from the stored hash; that hash must therefore not change after
// insertion.
void text_run_unlink(TextRunCache* cache, TextRunEntry* e) {
    if (e->prev != nullptr)
        e->prev->next = e->next;
    else
        cache->buckets[e->hash & (TEXT_RUN_BUCKETS - 1)] = e->next;
    if (e->next != nullptr) e->next->prev = e->prev;
    cache->used -= e->size;
    cache->count -= 1;
    run_block_free(e, e->size, cache->budget);
}

// Each pass walks all chains for the oldest stamp, then frees entries at or below a threshold. The
// oldest entry always qualifies, so every pass makes progress, and a need above the whole budget
// ends with an empty cache rather than an endless loop.
void text_run_evict(TextRunCache* cache, std::uint64_t need) {
    if (cache == nullptr) return;
    while (cache->count > 0 && !fits(cache->used, need, cache->budget)) {
        std::uint64_t oldest = ~std::uint64_t{0};
        for (std::uint64_t b = 0; b < TEXT_RUN_BUCKETS; ++b)
            for (const TextRunEntry* e = cache->buckets[b]; e != nullptr; e = e->next)
                if (e->stamp < oldest) oldest = e->stamp;
        // With an oldest stamp of 100 and the counter at 500 the threshold is 100 + 400 / 4 = 200.
        // This is a quarter of the stamp range, not of the entries, so the number freed depends on
        // how recently they were used.
        const std::uint64_t threshold = oldest + (cache->stamp - oldest) / 4;
        for (std::uint64_t b = 0; b < TEXT_RUN_BUCKETS; ++b) {
            // Tested between buckets, so the pass stops as soon as there is room and old entries
            // in later buckets may survive it.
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

// Does not look for an equal entry first: inserting the same run twice stores it twice, and the
// newer one is found because it heads its chain. An empty box is stored as well, with no cells, so
// that a blank run can hit.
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
    // The limit keeps one long run from pushing out much of the cache. It also guarantees that the
    // eviction below can make enough room.
    if (size > c->budget / 8) return nullptr;
    // Evicting before allocating lets a block just released to the pool be taken up again by this
    // entry.
    text_run_evict(c, size);
    auto* e = static_cast<TextRunEntry*>(run_block_alloc(size));
    if (e == nullptr) return nullptr;
    e->hash = text_run_hash(key, bytes, count);
    for (int i = 0; i < 8; ++i) e->key[i] = key->w[i];
    e->count = count;
    e->width = w;
    e->height = h;
    // Stored relative to the pen so the entry can be drawn elsewhere: origin 90, box at 3 and pen
    // 100 give -7, and a later pen of 200 draws the box at 193.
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

bool text_blend_inside(Canvas* c, const double* cells, std::uint64_t stride, std::uint64_t w,
                       std::uint64_t h, std::int64_t x, std::int64_t y, std::uint32_t colour) {
    if (c == nullptr || x < 0 || y < 0) return false;
    const std::uint64_t l = c->clip_level;
    // These cases need more than a source-over write of an opaque colour into CPU pixels. They are
    // refused before any pixel is touched, so the caller can still take the general path.
    if (c->valid == 0 || c->pixels == nullptr || gpu_of_canvas(c) != nullptr ||
        c->blend_mode != 0 || (colour >> 24) != 0xFF || c->clip_mask[l] != nullptr)
        return false;
    // The left and top edges round up and the right and bottom edges round down, leaving only
    // pixels wholly inside the clip. A box reaching a partly clipped edge pixel is refused, since
    // this loop does not scale coverage by the clip.
    const std::uint64_t ix0 = canvas_ceil_index(c->width, c->clip_x0[l]);
    const std::uint64_t ix1 = canvas_floor_index(c->width, c->clip_x1[l]);
    const std::uint64_t iy0 = canvas_ceil_index(c->height, c->clip_y0[l]);
    const std::uint64_t iy1 = canvas_floor_index(c->height, c->clip_y1[l]);
    const auto ux = static_cast<std::uint64_t>(x), uy = static_cast<std::uint64_t>(y);
    if (ux < ix0 || uy < iy0 || ux + w > ix1 || uy + h > iy1) return false;
    // The colour has red in bits 16 to 23 but a pixel has it in its low byte, so the channels are
    // listed in pixel order. The final 1.0 is the opaque source alpha.
    const double rgb1[4] = {TEXT_UNITS.v[(colour >> 16) & 0xFF], TEXT_UNITS.v[(colour >> 8) & 0xFF],
                            TEXT_UNITS.v[colour & 0xFF], 1.0};
    const std::uint32_t word = canvas_opaque_word(colour);
    for (std::uint64_t row = 0; row < h; ++row) {
        const double* cov = cells + row * stride;
        std::uint32_t* dst = c->pixels + (uy + row) * c->width + ux;
        std::uint64_t i = 0;
#if defined(__SSE2__)
        // Pairs of empty cells are skipped together; coverage below CANVAS_NO_EFFECT would
        // leave the pixel as it is.
        const __m128d none = _mm_set1_pd(CANVAS_NO_EFFECT);
        for (; i + 2 <= w; i += 2) {
            const __m128d v2 = _mm_loadu_pd(cov + i);
            if (_mm_movemask_pd(_mm_cmpge_pd(v2, none)) == 0) continue;
            for (std::uint64_t k = i; k < i + 2; ++k) {
                const double v = cov[k];
                if (v >= CANVAS_FULL)
                    dst[k] = word;
                else if (v >= CANVAS_NO_EFFECT)
                    dst[k] = text_over_partial(dst[k], rgb1, v);
            }
        }
#endif
        // Takes the odd last cell after the pairs, or the whole row where SSE2 is absent, by the
        // same thresholds.
        for (; i < w; ++i) {
            const double v = cov[i];
            if (v >= CANVAS_FULL)
                dst[i] = word;
            else if (v >= CANVAS_NO_EFFECT)
                dst[i] = text_over_partial(dst[i], rgb1, v);
        }
    }
    return true;
}

// The stored offsets turn the pen position into the box position. True means the entry is dealt
// with, even when it is blank or outside the clip and no pixel changes.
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
    if (text_blend_inside(c, text_run_entry_cells(e), e->width, e->width, e->height, x, y, colour))
        return true;
    Raster view;
    raster_init(&view);
    // The general fill takes a Raster, so the entry's cells are presented as one; the const_cast
    // serves only that interface.
    raster_attach_box(&view, const_cast<double*>(text_run_entry_cells(e)), e->width, e->height);
    canvas_fill_coverage(c, &view, x, y, colour);
    return true;
}

// --- Glyph-mask cache.

bool glyph_mask_on() {
    return GLYPH_MASK_BUDGET != 0;
}

// Multiplication carries only upwards, so the low bits of h depend on the low bits of the key
// words alone. The shift folds bits 29 to 39 into the 11 bits that choose one of the 2048 buckets.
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

// Emptying costs one pass over the bucket heads because the records need no individual release.
// The region stays allocated and is filled again from its start, so an old pointer may later point
// into a different mask.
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

// canvas_unit_to_u8 of each value: v x 255 + 0.5 limited to 0..255, truncated.
void coverage_bytes(const double* v, std::uint8_t* out, std::uint64_t n) {
    std::uint64_t j = 0;
#if defined(__SSE2__)
    const __m128d k255 = _mm_set1_pd(255.0), half = _mm_set1_pd(0.5), zero = _mm_setzero_pd();
    for (; j + 2 <= n; j += 2) {
        // Scales two values at once: 0.5 becomes 127.5 + 0.5 = 128. The operand order of the max
        // matters, since it returns its second operand when the first is NaN.
        __m128d b = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(v + j), k255), half);
        b = _mm_min_pd(_mm_max_pd(b, zero), k255);  // NaN becomes 0
        const __m128i i = _mm_cvttpd_epi32(b);
        out[j] = static_cast<std::uint8_t>(_mm_cvtsi128_si32(i));
        out[j + 1] = static_cast<std::uint8_t>(_mm_cvtsi128_si32(_mm_srli_si128(i, 4)));
    }
#endif
    for (; j < n; ++j) out[j] = static_cast<std::uint8_t>(canvas_unit_to_u8(v[j]));
}

// Allocates the region and the buckets together or not at all, so a non-null buckets pointer
// implies a region. As in the run cache, the bucket array must come zeroed and the budget is fixed
// from here on.
bool masks_create() {
    if (g_masks.buckets != nullptr) return true;
    const std::uint64_t budget = GLYPH_MASK_BUDGET;
    // Every record takes at least its header, so at most budget / 96 records exist at
    // once, each padded by under 8 bytes.
    std::uint64_t region = 0;
    // For a budget of 4194304 this adds (43690 + 1) x 8 = 349528 bytes of padding room, 4543832 in
    // all.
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
    // The flush comes before the size is known to fit, so a mask too large for the budget empties
    // the cache and still returns null. Callers must treat earlier pointers as dead in that case
    // too.
    if (!fits(g_masks.used, size, g_masks.budget)) glyph_mask_flush();
    // A single mask larger than the whole budget is not stored.
    if (!fits(g_masks.used, size, g_masks.budget) ||
        round8(size) > g_masks.region_bytes - g_masks.top)
        return nullptr;
    auto* m = reinterpret_cast<GlyphMask*>(g_masks.region + g_masks.top);
    // Only the exact size is opened; the padding up to the next record stays poisoned, so an
    // overrun is reported. Rounding top to 8 keeps the next header aligned.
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
    for (std::uint64_t i = 0; i < h; ++i)
        coverage_bytes(raster_row(r, y0 + i) + x0, out + i * w, w);
    GlyphMask** head = &g_masks.buckets[m->hash & (GLYPH_MASK_BUCKETS - 1)];
    m->next = *head;
    *head = m;
    g_masks.used += size;
    g_masks.count += 1;
    return m;
}

// Mask column 0 falls on raster column dx, and likewise for rows with dy. The loops run over the
// overlap only, so a mask may hang over any side of the raster.
void glyph_mask_composite(const GlyphMask* m, Raster* r, std::int64_t origin_x,
                          std::int64_t origin_y, std::int64_t pen_x, std::int64_t pen_y) {
    if (m == nullptr || m->width == 0 || m->height == 0 || r->cells == nullptr) return;
    const std::int64_t dx = pen_x + m->offset_x - origin_x;
    const std::int64_t dy = pen_y + m->offset_y - origin_y;
    const std::int64_t mw = static_cast<std::int64_t>(m->width);
    const std::int64_t mh = static_cast<std::int64_t>(m->height);
    const std::int64_t rw = static_cast<std::int64_t>(r->width);
    const std::int64_t rh = static_cast<std::int64_t>(r->height);
    // For dx = -2, a mask 10 wide and a raster 5 wide, c0 is 2 and c1 is min(10, 7) = 7: mask
    // columns 2 to 6 land on raster columns 0 to 4.
    const std::int64_t c0 = dx < 0 ? -dx : 0, c1 = mw < rw - dx ? mw : rw - dx;
    const std::int64_t r0 = dy < 0 ? -dy : 0, r1 = mh < rh - dy ? mh : rh - dy;
    if (c0 >= c1 || r0 >= r1) return;
    const std::uint8_t* bytes = glyph_mask_bytes(m);
    for (std::int64_t row = r0; row < r1; ++row) {
        const std::uint8_t* src = bytes + row * mw;
        double* dst = r->cells + static_cast<std::uint64_t>(dy + row) * r->stride;
        // c + v - c v is v itself over an empty cell and leaves the cell as it is for a
        // byte of 0, so one branch-free form serves every cell.
        double* cell = dst + (dx + c0);
        for (std::int64_t col = c0; col < c1; ++col, ++cell) {
            // The factor is 1 / 255. The union keeps overlapping glyphs from passing full
            // coverage: 0.5 over 0.5 gives 0.75.
            const double v = src[col] * 0.00392156862745098;
            const double c = *cell;
            *cell = c + v - c * v;
        }
    }
    // Reports the touched box to the raster, with exclusive right and lower bounds. The cells were
    // written directly, without the raster's own drawing calls.
    raster_mark_finished(r, static_cast<std::uint64_t>(dx + c0),
                         static_cast<std::uint64_t>(dy + r0), static_cast<std::uint64_t>(dx + c1),
                         static_cast<std::uint64_t>(dy + r1));
}

std::int64_t glyph_round_mul(double a, double b) {
    return num_f64_to_i64(a * b + 0.5);
}

// position counts 8-byte words, so 0 is a mask's next pointer and 1 its hash. Copying with memcpy
// avoids any alignment or aliasing demand on the record.
std::uint64_t glyph_mask_word(const void* record, std::uint64_t position) {
    std::uint64_t v = 0;
    std::memcpy(&v, static_cast<const std::uint8_t*>(record) + position * 8, 8);
    return v;
}

void glyph_mask_set_word(void* record, std::uint64_t position, std::uint64_t value) {
    std::memcpy(static_cast<std::uint8_t*>(record) + position * 8, &value, 8);
}
