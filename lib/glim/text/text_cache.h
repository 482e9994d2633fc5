// The text-run cache and the glyph-mask cache. The run cache keeps the finished
// coverage of whole runs (doubles, as the raster holds them), keyed by face, size,
// style, the fractional pen position and the run's bytes, and evicts the oldest quarter
// of its stamps when full. The mask cache keeps one 8-bit alpha mask per glyph, size,
// style and sub-pixel phase, and is emptied whole when its budget would overflow. Both
// live for the whole process.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/raster.h"

// Byte budgets (system data; 0 switches a cache off).
extern std::uint64_t TEXT_RUN_BUDGET;    // 25,165,824 (24 MiB)
extern std::uint64_t GLYPH_MASK_BUDGET;  // 4,194,304 (4 MiB)
constexpr std::uint64_t TEXT_RUN_BUCKETS = 4096;
constexpr std::uint64_t GLYPH_MASK_BUCKETS = 2048;
constexpr std::uint64_t TEXT_RUN_ENTRY_HEADER = 144;
constexpr std::uint64_t GLYPH_MASK_HEADER = 96;
constexpr std::uint64_t GLYPH_MASK_KEY_WORDS = 5;

struct TextRunKey {
    std::uint64_t w[8];  // kind, face, size bits, style bits, spacings, pen fractions
};

struct TextRunEntry {
    TextRunEntry* next;
    std::uint64_t hash;
    std::uint64_t key[8];
    std::uint64_t count;  // text bytes
    std::uint64_t width;
    std::uint64_t height;
    std::int64_t offset_x;  // box origin from the integer pen position
    std::int64_t offset_y;
    std::uint64_t stamp;
    std::uint64_t size;  // bytes of the whole entry
    TextRunEntry* prev;
    // then the text bytes padded to 8, then height rows of width doubles
};
static_assert(sizeof(TextRunEntry) == TEXT_RUN_ENTRY_HEADER);

struct TextRunCache {
    TextRunEntry** buckets;  // TEXT_RUN_BUCKETS chains
    std::uint64_t budget;
    std::uint64_t used;
    std::uint64_t count;
    std::uint64_t stamp;
};

struct GlyphMask {
    GlyphMask* next;
    std::uint64_t hash;
    std::uint64_t key[GLYPH_MASK_KEY_WORDS];  // face, glyph, size bits, style, phases
    std::uint64_t width;
    std::uint64_t height;
    std::int64_t offset_x;  // box origin from the integer pen position
    std::int64_t offset_y;
    std::uint64_t size;  // bytes of the whole record
    // then width x height coverage bytes, row by row
};
static_assert(sizeof(GlyphMask) == GLYPH_MASK_HEADER);

// --- Text-run cache.

bool text_run_cache_on();
// The cache, created on first use; null when the budget is 0 or memory ran out.
TextRunCache* text_run_cache();
std::uint64_t text_run_header_size();
void text_run_key_init(TextRunKey* key, std::uint64_t kind);
std::uint64_t text_run_hash(const TextRunKey* key, const std::uint8_t* bytes, std::uint64_t count);
bool text_run_match(const TextRunEntry* e, std::uint64_t hash, const TextRunKey* key,
                    const std::uint8_t* bytes, std::uint64_t count);
// The entry, or null; a hit refreshes its stamp.
TextRunEntry* text_run_find(const TextRunKey* key, const std::uint8_t* bytes, std::uint64_t count);
// Stores the raster's covered box as a new entry; the entry, or null when nothing was
// stored (cache off, entry over an eighth of the budget, no memory).
TextRunEntry* text_run_insert(const TextRunKey* key, const std::uint8_t* bytes, std::uint64_t count,
                              const Raster* r, std::int64_t pen_x, std::int64_t pen_y,
                              double origin_x, double origin_y);
// Composites an entry at an integer pen position; false only when its box would start
// left of or above the canvas.
bool text_run_draw(Canvas* c, const TextRunEntry* e, std::int64_t pen_x, std::int64_t pen_y,
                   std::uint32_t colour);
// Frees entries, oldest quarter of the stamps at a time, until need fits the budget.
void text_run_evict(TextRunCache* cache, std::uint64_t need);
void text_run_unlink(TextRunCache* cache, TextRunEntry* e);
// Each byte as a unit value, b / 255.
struct TextUnitBytes {
    double v[256];
    constexpr TextUnitBytes() : v() {
        for (int i = 0; i < 256; ++i) v[i] = i / 255.0;
    }
};
inline constexpr TextUnitBytes TEXT_UNITS;

// d over (r, g, b, 1) at partial coverage v, channel by channel as the canvas blends:
// byte(c v + d (1 - v)) with byte(u) = trunc(min(u x 255 + 0.5, 255)), two channels at a
// time where SSE2 is there. The cached-text blend's own arithmetic (benchmarks use it too).
inline std::uint32_t text_over_partial(std::uint32_t d, const double rgb1[4], double v) {
    const double iv = 1.0 - v;
#if defined(__SSE2__)
    const __m128d vv = _mm_set1_pd(v), ivv = _mm_set1_pd(iv);
    const __m128d k255 = _mm_set1_pd(255.0), half = _mm_set1_pd(0.5);
    const __m128d d01 = _mm_set_pd(TEXT_UNITS.v[(d >> 8) & 0xFF], TEXT_UNITS.v[d & 0xFF]);
    const __m128d d23 = _mm_set_pd(TEXT_UNITS.v[d >> 24], TEXT_UNITS.v[(d >> 16) & 0xFF]);
    __m128d a = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(rgb1), vv), _mm_mul_pd(d01, ivv));
    __m128d b = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(rgb1 + 2), vv), _mm_mul_pd(d23, ivv));
    a = _mm_min_pd(_mm_add_pd(_mm_mul_pd(a, k255), half), k255);
    b = _mm_min_pd(_mm_add_pd(_mm_mul_pd(b, k255), half), k255);
    const __m128i ia = _mm_cvttpd_epi32(a), ib = _mm_cvttpd_epi32(b);
    const __m128i w = _mm_unpacklo_epi64(ia, ib);  // four 32-bit channel values
    const __m128i w16 = _mm_packs_epi32(w, w);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w16, w16)));
#else
    std::uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        out |= canvas_unit_to_u8(rgb1[k] * v + TEXT_UNITS.v[(d >> (8 * k)) & 0xFF] * iv) << (8 * k);
    }
    return out;
#endif
}

// Composites h rows of w coverage values (row after row, stride values apart) at canvas
// (x, y) exactly as canvas_fill_coverage does, for the case it handles directly: an
// opaque colour, source-over, no clip mask, and the box inside the canvas and the whole
// pixels of the clip rectangle. False, and nothing drawn, in every other case.
bool text_blend_inside(Canvas* c, const double* cells, std::uint64_t stride, std::uint64_t w,
                       std::uint64_t h, std::int64_t x, std::int64_t y, std::uint32_t colour);
// The entry's text bytes and coverage rows.
const std::uint8_t* text_run_entry_bytes(const TextRunEntry* e);
const double* text_run_entry_cells(const TextRunEntry* e);

// --- Glyph-mask cache.

bool glyph_mask_on();
std::uint64_t glyph_mask_hash(const std::uint64_t key[GLYPH_MASK_KEY_WORDS]);
// The mask, or null (always before the first insertion).
GlyphMask* glyph_mask_find(const std::uint64_t key[GLYPH_MASK_KEY_WORDS]);
// Stores the raster's covered box as a mask, first emptying the cache when the budget
// would overflow; the new mask, or null.
GlyphMask* glyph_mask_insert(const std::uint64_t key[GLYPH_MASK_KEY_WORDS], const Raster* r,
                             double origin_x, double origin_y, std::int64_t pen_x,
                             std::int64_t pen_y);
// Unions the mask into the raster's coverage at its place for the pen position.
void glyph_mask_composite(const GlyphMask* m, Raster* r, std::int64_t origin_x,
                          std::int64_t origin_y, std::int64_t pen_x, std::int64_t pen_y);
// Frees every mask. Every earlier mask pointer is dead afterwards.
void glyph_mask_flush();
// Number of flushes so far: a holder of mask pointers compares it to see whether they
// are still alive.
std::uint64_t glyph_mask_flush_count();
std::uint64_t glyph_mask_used();
std::uint64_t glyph_mask_count();
const std::uint8_t* glyph_mask_bytes(const GlyphMask* m);
// trunc(a x b + 0.5).
std::int64_t glyph_round_mul(double a, double b);
// One word of a mask record or of the bucket array.
std::uint64_t glyph_mask_word(const void* record, std::uint64_t position);
void glyph_mask_set_word(void* record, std::uint64_t position, std::uint64_t value);
