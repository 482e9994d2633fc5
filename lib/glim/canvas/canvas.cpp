/*
 * Draws rectangles, raster coverage and stored coverage runs into a canvas of premultiplied 32-bit
 * pixels. canvas_alloc maps the pixels and sets clip level 0; push and pop then move the current
 * level, whose rectangle and optional byte mask limit the fills. A fill splits its area into an
 * inner part, where clip coverage is 1 and whole runs are written, and edges that are blended
 * pixel by pixel. Memos and SSE2 loops shorten this work but keep the results of the plain blend.
 * The fills do nothing while gpu_of_canvas finds a context.
 */
#include "lib/glim/canvas/canvas.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <cwchar>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/base/num.h"
#include "lib/glim/canvas/raster.h"
#include "platform/memory.h"

static_assert(std::endian::native == std::endian::little, "pixel words are R, G, B, A in memory");
static_assert(sizeof(wchar_t) == 4, "runs of pixel words are stored with wmemset");

namespace {

constexpr std::uint64_t PAGE = 4096;

// Bytes of a mapping of n bytes in whole pages; false when that does not fit.
bool page_round(std::uint64_t n, std::uint64_t* out) {
    std::uint64_t t = 0;
    // Rounds up by adding 4095 and clearing the low 12 bits: 5000 becomes 9095, then 8192. The
    // checked addition keeps a huge size from wrapping to a small one.
    if (!num_add_size(n, PAGE - 1, &t)) return false;
    *out = t & ~(PAGE - 1);
    return true;
}

void* map_bytes(std::uint64_t n) {
    std::uint64_t len = 0;
    if (n == 0 || !page_round(n, &len)) return nullptr;
    // Anonymous pages start as zeros, so a new canvas is fully transparent without being cleared.
    const plat::kres r = plat::sys_mmap_anon(len);
    return plat::is_err(r) || r == 0 ? nullptr : reinterpret_cast<void*>(r);
}

void unmap_bytes(void* p, std::uint64_t n) {
    std::uint64_t len = 0;
    // Takes the same unrounded size as map_bytes and rounds it the same way, so exactly the mapped
    // pages are released. A null pointer or size 0 does nothing.
    if (p == nullptr || n == 0 || !page_round(n, &len)) return;
    plat::sys_munmap(reinterpret_cast<plat::kword>(p), len);
}

// Stores a run of one pixel word (short ones without a call).
inline void store_run(std::uint32_t* p, std::uint64_t n, std::uint32_t word) {
    if (n <= 8) {
        for (std::uint64_t i = 0; i < n; ++i) p[i] = word;
        return;
    }
    std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(word), n);
}

inline std::uint32_t px_byte(std::uint32_t w, int i) {
    return (w >> (8 * i)) & 0xFF;
}

inline std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

// Byte b as the unit b / 255, from a table (the same values, without a division each).
struct UnitTable {
    double v[256];
    constexpr UnitTable() : v() {
        for (int i = 0; i < 256; ++i) v[i] = i / 255.0;
    }
};
constexpr UnitTable kUnit;
inline double unit_of(std::uint32_t b) {
    return kUnit.v[b & 0xFF];
}

// Steps 3 to 5 of the single-pixel blend, with the coverage as given.
inline void blend_float(const Canvas* c, std::uint32_t* px, std::uint32_t colour, double f) {
    const double a = unit_of(canvas_argb_a(colour)) * f;
    // Stops for alpha 0 or coverage 0 and also for NaN, because the comparison is negated.
    if (!(a > 0.0)) return;
    const std::uint32_t d = *px;
    const double dr = unit_of(px_byte(d, 0)), dg = unit_of(px_byte(d, 1)),
                 db = unit_of(px_byte(d, 2)), da = unit_of(px_byte(d, 3));
    double sr = unit_of(canvas_argb_r(colour)), sg = unit_of(canvas_argb_g(colour)),
           sb = unit_of(canvas_argb_b(colour));
    // Destination channels are premultiplied, so dividing by da gives the plain colour that the
    // blend function expects; the test on da prevents division by zero. The blended colour counts
    // only as far as the destination is opaque, and the rest keeps the source colour.
    if (c->blend_mode != 0 && da > 0.0) {
        const std::uint32_t m = c->blend_mode;
        sr = (1.0 - da) * sr + da * canvas_blend_fn(m, sr, dr / da);
        sg = (1.0 - da) * sg + da * canvas_blend_fn(m, sg, dg / da);
        sb = (1.0 - da) * sb + da * canvas_blend_fn(m, sb, db / da);
    }
    // The source is weighted by a and the stored destination by 1 - a. Opaque white at coverage
    // 0.5 over opaque black gives 0.5 per colour channel, stored as 128, and alpha 255.
    const double ia = 1.0 - a;
    *px = pack(canvas_unit_to_u8(sr * a + dr * ia), canvas_unit_to_u8(sg * a + dg * ia),
               canvas_unit_to_u8(sb * a + db * ia), canvas_unit_to_u8(a + da * ia));
}

inline double clip_cov_at(const Canvas* c, std::uint64_t x, std::uint64_t y) {
    const std::uint64_t l = c->clip_level;
    const double fx = static_cast<double>(x), fy = static_cast<double>(y);
    // Coverage is the area of the unit pixel inside the clip rectangle: a left edge at 2.25 leaves
    // pixel 2 with 0.75. The mask byte for the pixel then scales it.
    const double ox = canvas_span_overlap(fx, fx + 1.0, c->clip_x0[l], c->clip_x1[l]);
    if (ox <= 0.0) return 0.0;
    const double oy = canvas_span_overlap(fy, fy + 1.0, c->clip_y0[l], c->clip_y1[l]);
    if (oy <= 0.0) return 0.0;
    double v = ox * oy;
    if (c->clip_mask[l] != nullptr) v = v * unit_of(c->clip_mask[l][y * c->width + x]);
    return v;
}

// The opaque partial-coverage blend (mode 0, alpha 255): each channel
// canvas_unit_to_u8(s v + d (1 - v)), the alpha's source 1 (1 x v is v). With SSE2 two
// channels per register: the same products, sums and rounding in the same order, so the
// same bytes. The sums lie in [0, 1] (a mix of units) and v in (0, 1), so x 255 + 0.5 is
// never negative or NaN, and capping at 255 before truncating is what canvas_unit_to_u8
// does.
inline std::uint32_t over_unit_word(std::uint32_t d, double r, double g, double b, double v) {
    const double iv = 1.0 - v;
#if defined(__SSE2__)
    const __m128d vv = _mm_set1_pd(v), ivv = _mm_set1_pd(iv);
    const __m128d k255 = _mm_set1_pd(255.0), half = _mm_set1_pd(0.5);
    const __m128d d01 = _mm_set_pd(unit_of(px_byte(d, 1)), unit_of(px_byte(d, 0)));
    const __m128d d23 = _mm_set_pd(unit_of(px_byte(d, 3)), unit_of(px_byte(d, 2)));
    __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_set_pd(g, r), vv), _mm_mul_pd(d01, ivv));
    // The upper half holds alpha, whose source is 1, so v stands there without a multiplication.
    __m128d hi = _mm_add_pd(_mm_set_pd(v, b * v), _mm_mul_pd(d23, ivv));
    lo = _mm_min_pd(_mm_add_pd(_mm_mul_pd(lo, k255), half), k255);
    hi = _mm_min_pd(_mm_add_pd(_mm_mul_pd(hi, k255), half), k255);
    // Each conversion leaves two 32-bit integers in the low half of its register. Joining them
    // gives R, G, B, A in order, which the two packs narrow to one pixel word.
    const __m128i w = _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
    const __m128i w16 = _mm_packs_epi32(w, w);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w16, w16)));
#else
    return pack(canvas_unit_to_u8(r * v + unit_of(px_byte(d, 0)) * iv),
                canvas_unit_to_u8(g * v + unit_of(px_byte(d, 1)) * iv),
                canvas_unit_to_u8(b * v + unit_of(px_byte(d, 2)) * iv),
                canvas_unit_to_u8(v + unit_of(px_byte(d, 3)) * iv));
#endif
}

// The integer over at full coverage for a whole run: for each byte v = A s + (255 - A) d
// rounded to v / 255 (half up) as (v + 128 + ((v + 128) >> 8)) >> 8, which is exact for
// all byte inputs; two bytes per lane pair, or eight 16-bit lanes with SSE2.
void over_run(std::uint32_t* p, std::uint64_t n, std::uint32_t colour) {
    const std::uint32_t a = canvas_argb_a(colour), ia = 255 - a;
    const std::uint32_t src = canvas_opaque_word(colour);
    std::uint64_t i = 0;
#if defined(__SSE2__)
    const auto lane = [&](int k) {
        // Holds A s plus the rounding 128. This can exceed the range of a signed short, but the
        // lanes are added modulo 65536 and shifted as unsigned, and the full sum is at most 65153,
        // so the bits stay right.
        return static_cast<short>(((src >> (8 * k)) & 0xFF) * a + 128);
    };
    const __m128i s16 =
        _mm_setr_epi16(lane(0), lane(1), lane(2), lane(3), lane(0), lane(1), lane(2), lane(3));
    const __m128i ia16 = _mm_set1_epi16(static_cast<short>(ia));
    const __m128i zero = _mm_setzero_si128();
    const auto over4 = [&](__m128i d) {
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia16), s16);
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia16), s16);
        // Traced for source 255 with alpha 128 over 0: 32640 + 128 = 32768, its high byte 128
        // makes 32896, and the shift gives 128.
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        return _mm_packus_epi16(lo, hi);
    };
    for (; i + 8 <= n; i += 8) {
        const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), over4(d0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 4), over4(d1));
    }
    // At most one group of four is left here; the remaining one to three pixels go to the scalar
    // loop below, which computes the same bytes.
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), over4(d));
    }
#endif
    const std::uint32_t m = 0xFF00FF;
    // Red and blue share one word, green and alpha the other, 16 bits per channel. Each half stays
    // at or below 65153 before the correction, so neither carries into its neighbour.
    const std::uint32_t srb = (src & m) * a + 0x800080, sga = ((src >> 8) & m) * a + 0x800080;
    for (; i < n; ++i) {
        const std::uint32_t d = p[i];
        std::uint32_t rb = srb + (d & m) * ia;
        std::uint32_t ga = sga + ((d >> 8) & m) * ia;
        rb = ((rb + ((rb >> 8) & m)) >> 8) & m;
        ga = ((ga + ((ga >> 8) & m)) >> 8) & m;
        p[i] = rb | ga << 8;
    }
}

// One-entry memo of the translucent blend: same destination word and coverage give
// the same result, since the blend is a pure function of them.
struct BlendMemo {
    std::uint32_t in = 0, out = 0;
    double cov = -1.0;
};

inline void blend_memo(const Canvas* c, std::uint32_t* px, std::uint32_t colour, double v,
                       BlendMemo* m) {
    if (*px == m->in && v == m->cov) {
        *px = m->out;
        return;
    }
    m->in = *px;
    m->cov = v;
    canvas_blend_px(c, px, colour, v);
    m->out = *px;
}

// The fill colour prepared once per fill: the word to store at full coverage and the channels as
// units for partial coverage. These shortcuts are right only while on is set.
struct Opaque {
    bool on;
    std::uint32_t word;
    double r, g, b;
};

// The first pixel index at or after v whose unit span can overlap [v, ...): floor(v) in
// [0, limit]; and the first index past the spans that can overlap [..., v): ceil(v) in
// [0, limit]. A NaN edge gives the whole range.
inline std::int64_t clip_floor(double v, std::int64_t limit) {
    if (!(v > 0.0)) return 0;
    const double l = static_cast<double>(limit);
    return v < l ? static_cast<std::int64_t>(v) : limit;
}
inline std::int64_t clip_ceil(double v, std::int64_t limit) {
    const double l = static_cast<double>(limit);
    // The negated test sends NaN to the limit, while clip_floor sends it to 0, so together they
    // give the whole range. An edge at 2.25 gives 2 from clip_floor and 3 here.
    if (!(v < l)) return limit;
    if (!(v > 0.0)) return 0;
    const auto i = static_cast<std::int64_t>(v);
    return static_cast<double>(i) < v ? i + 1 : i;
}

// The first column at or after i in [i, n) with coverage above 0, or with Effect at or
// above CANVAS_NO_EFFECT (n when none): outlines and glyph rows leave long uncovered
// stretches between their edges.
template <bool Effect>
inline bool covers(double v) {
    return Effect ? v >= CANVAS_NO_EFFECT : v > 0.0;
}
template <bool Effect>
inline std::uint64_t skip_uncovered(const double* row, std::uint64_t i, std::uint64_t n) {
#if defined(__SSE2__)
    const __m128d t = Effect ? _mm_set1_pd(CANVAS_NO_EFFECT) : _mm_setzero_pd();
    while (i + 4 <= n) {
        const __m128d a = _mm_loadu_pd(row + i), b = _mm_loadu_pd(row + i + 2);
        // One bit per column, lowest first, so the number of trailing zeros is the distance to the
        // first covered column: 0100 in binary returns i + 2.
        const int m =
            Effect ? _mm_movemask_pd(_mm_cmpge_pd(a, t)) | _mm_movemask_pd(_mm_cmpge_pd(b, t)) << 2
                   : _mm_movemask_pd(_mm_cmpgt_pd(a, t)) | _mm_movemask_pd(_mm_cmpgt_pd(b, t)) << 2;
        if (m != 0) return i + static_cast<std::uint64_t>(__builtin_ctz(static_cast<unsigned>(m)));
        i += 4;
    }
#endif
    while (i < n && !covers<Effect>(row[i])) ++i;
    return i;
}

// Columns [0, n) of dst against coverage row[0, n).
void blend_row_at(const Canvas* c, std::uint32_t* dst, const double* row, std::uint64_t n,
                  std::uint32_t colour, const Opaque& op) {
    if (op.on) {
        std::uint64_t i = 0;
        while (i < n) {
            const double v = row[i];
            // Neighbouring columns at full coverage are gathered into one stretch and stored
            // without reading the destination. The vector loop only extends the stretch by whole
            // groups of four; the scalar loop finds its exact end.
            if (v >= CANVAS_FULL) {
                std::uint64_t j = i + 1;
#if defined(__SSE2__)
                const __m128d full = _mm_set1_pd(CANVAS_FULL);
                while (j + 4 <= n) {
                    const int m = _mm_movemask_pd(_mm_cmpge_pd(_mm_loadu_pd(row + j), full)) |
                                  _mm_movemask_pd(_mm_cmpge_pd(_mm_loadu_pd(row + j + 2), full))
                                      << 2;
                    if (m != 15) break;
                    j += 4;
                }
#endif
                while (j < n && row[j] >= CANVAS_FULL) ++j;
                store_run(dst + i, j - i, op.word);
                i = j;
                continue;
            }
            if (!covers<true>(v)) {
                // Column i has just failed the test, so the search starts at i + 1.
                i = skip_uncovered<true>(row, i + 1, n);
                continue;
            }
            dst[i] = over_unit_word(dst[i], op.r, op.g, op.b, v);
            ++i;
        }
        return;
    }
    // Translucent colours and special blend modes go through the memo, which pays off where
    // neighbouring pixels have the same word and coverage.
    BlendMemo m;
    if (c->blend_mode == 0) {
        for (std::uint64_t i = skip_uncovered<true>(row, 0, n); i < n;
             i = skip_uncovered<true>(row, i + 1, n))
            blend_memo(c, dst + i, colour, row[i], &m);
        return;
    }
    // In the other blend modes every coverage above 0 is blended; the CANVAS_NO_EFFECT limit is
    // used for mode 0 only.
    for (std::uint64_t i = skip_uncovered<false>(row, 0, n); i < n;
         i = skip_uncovered<false>(row, i + 1, n))
        blend_memo(c, dst + i, colour, row[i], &m);
}

// Replays runs whose columns count from base (dst points at column base). Each run has
// its own memo, which may be kept across rows: identical rows meet the same edge pixels.
void replay_at(const Canvas* c, std::uint32_t* dst, std::uint64_t base, const SpanRuns* runs,
               std::uint32_t colour, const Opaque& op, BlendMemo* memos) {
    // Start and end are absolute columns, so base is taken off before they are added to dst. The
    // caller must supply one memo for each run.
    for (std::uint64_t k = 0; k < runs->count; ++k) {
        std::uint32_t* p = dst + (runs->start[k] - base);
        std::uint32_t* e = dst + (runs->end[k] - base);
        const double v = runs->coverage[k];
        BlendMemo& m = memos[k];
        if (c->blend_mode == 0 && !covers<true>(v)) continue;
        if (op.on && v >= CANVAS_FULL) {
            store_run(p, static_cast<std::uint64_t>(e - p), op.word);
        } else if (op.on) {
            for (; p < e; ++p) {
                // Same lookup as blend_memo, but the new value comes from over_unit_word directly,
                // since op.on already tells that the colour is opaque and the mode is 0.
                if (*p == m.in && v == m.cov) {
                    *p = m.out;
                    continue;
                }
                m.in = *p;
                m.cov = v;
                *p = m.out = over_unit_word(*p, op.r, op.g, op.b, v);
            }
        } else {
            for (; p < e; ++p) blend_memo(c, p, colour, v, &m);
        }
    }
}

Opaque opaque_of(const Canvas* c, std::uint32_t colour) {
    Opaque op;
    // Only an opaque colour in mode 0 may overwrite pixels unread; alpha 254 or a blend mode needs
    // the destination.
    op.on = canvas_argb_a(colour) == 255 && c->blend_mode == 0;
    op.word = canvas_opaque_word(colour);
    op.r = unit_of(canvas_argb_r(colour));
    op.g = unit_of(canvas_argb_g(colour));
    op.b = unit_of(canvas_argb_b(colour));
    return op;
}

}  // namespace

// Zeroes all fields, so the record has no pixels, masks or GPU context and canvas_free on it
// releases nothing. canvas_alloc does not set the GPU field, so a fresh record needs this first.
Canvas* canvas_clear_record(Canvas* c) {
    std::memset(c, 0, sizeof *c);
    return c;
}

// Pixels already held by the record are not released here, so canvas_free has to come before a
// second allocation. On failure width and height are still set, and it is valid that drawing calls
// test.
bool canvas_alloc(Canvas* c, std::uint64_t width, std::uint64_t height) {
    std::uint64_t bytes = 0;
    const bool fits = num_mul_size3(width, height, 4, &bytes);
    c->width = width;
    c->height = height;
    // When width x height x 4 overflows, the size is stored as 0 and the pixels as null, so
    // canvas_free finds nothing to unmap.
    c->byte_size = fits ? bytes : 0;
    c->pixels = fits ? static_cast<std::uint32_t*>(map_bytes(bytes)) : nullptr;
    c->clip_level = 0;
    c->blend_mode = 0;
    c->clip_x0[0] = 0.0;
    c->clip_y0[0] = 0.0;
    c->clip_x1[0] = static_cast<double>(width);
    c->clip_y1[0] = static_cast<double>(height);
    c->clip_mask[0] = nullptr;
    c->valid = c->pixels != nullptr ? 1 : 0;
    return c->valid != 0;
}

void canvas_free(Canvas* c) {
    // Masks have one byte per pixel; this is the size canvas_push_clip maps for its copies, so
    // width and height must not change while a mask is held.
    const std::uint64_t mask_bytes = c->width * c->height;
    for (std::uint64_t l = 0; l <= c->clip_level && l < CANVAS_CLIP_LEVELS; ++l) {
        unmap_bytes(c->clip_mask[l], mask_bytes);
        c->clip_mask[l] = nullptr;
    }
    unmap_bytes(c->pixels, c->byte_size);
    c->pixels = nullptr;
    c->valid = 0;
}

std::uint64_t canvas_valid(const Canvas* c) {
    return c->valid;
}
std::uint64_t canvas_width(const Canvas* c) {
    return c->width;
}
std::uint64_t canvas_height(const Canvas* c) {
    return c->height;
}
std::uint32_t* canvas_pixels(const Canvas* c) {
    return c->pixels;
}
void canvas_set_gpu(Canvas* c, GpuContext* ctx) {
    c->gpu = ctx;
}
GpuContext* canvas_gpu(const Canvas* c) {
    return c->gpu;
}

// Applies neither bounds nor clip: px must point into the image and cov must already include clip
// coverage. Zero, negative and NaN coverage leave the pixel, and values above 1 count as 1.
void canvas_blend_px(const Canvas* c, std::uint32_t* px, std::uint32_t colour, double cov) {
    if (!(cov > 0.0)) return;
    if (cov > 1.0) cov = 1.0;
    // Full coverage in mode 0 avoids floating point: an opaque colour is stored, a translucent one
    // takes the integer blend, and alpha 0 changes nothing.
    if (cov >= CANVAS_FULL && c->blend_mode == 0) {
        const std::uint32_t a = canvas_argb_a(colour);
        if (a == 255) {
            *px = canvas_opaque_word(colour);
        } else if (a != 0) {
            canvas_over_u8(px, colour);
        }
        return;
    }
    blend_float(c, px, colour, cov);
}

void canvas_over_u8(std::uint32_t* px, std::uint32_t colour) {
    const std::uint32_t a = canvas_argb_a(colour), ia = 255 - a, d = *px;
    // Divides by 255 with rounding: doubling the sum and adding 255 before dividing by 510 adds
    // one half. Alpha 128 with channel 255 over 0 gives (65280 + 255) / 510 = 128.
    const std::uint32_t r = ((a * canvas_argb_r(colour) + ia * px_byte(d, 0)) * 2 + 255) / 510;
    const std::uint32_t g = ((a * canvas_argb_g(colour) + ia * px_byte(d, 1)) * 2 + 255) / 510;
    const std::uint32_t b = ((a * canvas_argb_b(colour) + ia * px_byte(d, 2)) * 2 + 255) / 510;
    const std::uint32_t al = ((a * 255 + ia * px_byte(d, 3)) * 2 + 255) / 510;
    *px = pack(r, g, b, al);
}

double canvas_blend_fn(std::uint32_t mode, double s, double b) {
    // s is the source and b the destination channel, both plain units. With both at 0.5, mode 1
    // gives 0.25, mode 2 gives 0.75 and mode 7 gives 0.5. In mode 3 the destination picks the
    // branch. A mode not listed returns the source, like ordinary drawing.
    switch (mode) {
        case 1:
            return s * b;
        case 2:
            return s + b - s * b;
        case 3:
            return b <= 0.5 ? 2.0 * s * b : 1.0 - 2.0 * (1.0 - s) * (1.0 - b);
        case 4:
            return s < b ? s : b;
        case 5:
            return s > b ? s : b;
        case 6:
            return s > b ? s - b : b - s;
        case 7:
            return s + b - 2.0 * s * b;
        default:
            return s;
    }
}

void canvas_put_px(const Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour,
                   double cov) {
    // The pixel entry point with all checks: a null or invalid canvas and positions outside the
    // image are ignored, and the coverage is multiplied by the clip coverage of the pixel.
    if (c == nullptr || c->valid == 0 || x >= c->width || y >= c->height) return;
    if (gpu_of_canvas(c) != nullptr) return;
    canvas_blend_px(c, c->pixels + y * c->width + x, colour, cov * clip_cov_at(c, x, y));
}

void canvas_put_px_masked(const Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour,
                          double cov) {
    // Only the mask is applied. The caller has to keep x and y inside the canvas and include the
    // clip rectangle in cov beforehand.
    const std::uint8_t* mask = c->clip_mask[c->clip_level];
    if (mask != nullptr) cov = cov * unit_of(mask[y * c->width + x]);
    if (!(cov > 0.0)) return;
    canvas_blend_cov(c, x, y, colour, cov);
}

void canvas_blend_cov(const Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour,
                      double cov) {
    const double a = unit_of(canvas_argb_a(colour)) * cov;
    if (!(a > 0.0)) return;
    std::uint32_t* px = c->pixels + y * c->width + x;
    // Coverage above 1 is kept out of the integer path and blended as given, whereas
    // canvas_blend_px limits it to 1 first.
    if (cov >= CANVAS_FULL && cov <= 1.0 && c->blend_mode == 0) {
        canvas_over_u8(px, colour);
        return;
    }
    blend_float(c, px, colour, cov);
}

double canvas_clip_x0(const Canvas* c) {
    return c->clip_x0[c->clip_level];
}
double canvas_clip_y0(const Canvas* c) {
    return c->clip_y0[c->clip_level];
}
double canvas_clip_x1(const Canvas* c) {
    return c->clip_x1[c->clip_level];
}
double canvas_clip_y1(const Canvas* c) {
    return c->clip_y1[c->clip_level];
}

double canvas_clip_cov(const Canvas* c, std::uint64_t x, std::uint64_t y) {
    return clip_cov_at(c, x, y);
}

double canvas_span_overlap(double a0, double a1, double b0, double b1) {
    const double lo = a0 > b0 ? a0 : b0;
    const double hi = a1 < b1 ? a1 : b1;
    // Ranges that do not meet give a negative length, returned as 0. Pixel 3..4 against an edge
    // range 3.25..10 gives 0.75.
    const double d = hi - lo;
    return d > 0.0 ? d : 0.0;
}

bool canvas_push_clip(Canvas* c, double x0, double y0, double x1, double y1) {
    const std::uint64_t l = c->clip_level;
    // A refused push leaves the current level as it was, so it must not be followed by a pop,
    // which would remove the caller's outer clip.
    if (l + 1 >= CANVAS_CLIP_LEVELS) return false;
    const std::uint64_t n = l + 1;
    // A NaN edge keeps the current one (the comparisons fail).
    c->clip_x0[n] = x0 > c->clip_x0[l] ? x0 : c->clip_x0[l];
    // Each edge is the tighter of the new and the current one, so a nested clip can only shrink
    // the area. Clips that do not meet leave an empty rectangle, in which nothing is covered.
    c->clip_y0[n] = y0 > c->clip_y0[l] ? y0 : c->clip_y0[l];
    c->clip_x1[n] = x1 < c->clip_x1[l] ? x1 : c->clip_x1[l];
    c->clip_y1[n] = y1 < c->clip_y1[l] ? y1 : c->clip_y1[l];
    c->clip_mask[n] = nullptr;
    // Each level owns its mask, because canvas_pop_clip unmaps the mask of the level it leaves;
    // sharing the pointer would free the outer level's mask too.
    if (c->clip_mask[l] != nullptr) {
        const std::uint64_t bytes = c->width * c->height;
        auto* copy = static_cast<std::uint8_t*>(map_bytes(bytes));
        if (copy != nullptr) {
            std::memcpy(copy, c->clip_mask[l], bytes);
            c->clip_mask[n] = copy;
        }
    }
    c->clip_level = n;
    return true;
}

void canvas_pop_clip(Canvas* c) {
    const std::uint64_t l = c->clip_level;
    // Level 0, the whole canvas, cannot be popped, so extra calls are harmless.
    if (l == 0) return;
    unmap_bytes(c->clip_mask[l], c->width * c->height);
    c->clip_mask[l] = nullptr;
    c->clip_level = l - 1;
}

std::uint64_t canvas_floor_index(std::uint64_t limit, double v) {
    // Negative values and NaN give index 0, and large values stop at limit, so the result can be
    // used as a loop bound.
    if (!(v > 0.0)) return 0;
    const std::uint64_t i = num_f64_to_u64(v);
    return i < limit ? i : limit;
}

std::uint64_t canvas_ceil_index(std::uint64_t limit, double v) {
    if (!(v > 0.0)) return 0;
    // Rounds up, except that a value less than about a ten-millionth above a whole number counts
    // as that number: 2.25 gives 3, but 3.00000001 also gives 3. A tiny rounding error therefore
    // does not add a column.
    const std::uint64_t i = num_f64_to_u64(v + 0.9999999);
    return i < limit ? i : limit;
}

void canvas_fill_rect(Canvas* c, std::uint32_t colour, double x0, double y0, double x1, double y1) {
    if (c == nullptr || c->valid == 0) return;
    // Also refuses NaN edges.
    if (!(x0 < x1) || !(y0 < y1)) return;
    if (gpu_of_canvas(c) != nullptr) return;
    const std::uint64_t l = c->clip_level;
    if (c->clip_x0[l] > x0) x0 = c->clip_x0[l];
    if (c->clip_y0[l] > y0) y0 = c->clip_y0[l];
    if (c->clip_x1[l] < x1) x1 = c->clip_x1[l];
    if (c->clip_y1[l] < y1) y1 = c->clip_y1[l];
    // Tested again because clipping may have left nothing of a rectangle that was valid before.
    if (!(x0 < x1) || !(y0 < y1)) return;
    const std::uint64_t W = c->width, H = c->height;
    // These bounds take in partly covered pixels, while ix and iy below hold only whole ones. For
    // x from 2.25 to 6.5 the columns are 2 to 6, with 3 to 5 as the interior; column 2 gets 0.75
    // and column 6 gets 0.5.
    const std::uint64_t cx0 = canvas_floor_index(W, x0), cx1 = canvas_ceil_index(W, x1);
    const std::uint64_t ry0 = canvas_floor_index(H, y0), ry1 = canvas_ceil_index(H, y1);
    const std::uint32_t alpha = canvas_argb_a(colour);
    if (alpha == 0) return;  // every blend of it leaves the pixel
    // Full-coverage pixels of the interior are stored (opaque) or go through the integer
    // over (translucent), which is what the per-pixel blend does at coverage 1.
    const bool fast = c->clip_mask[l] == nullptr && c->blend_mode == 0;
    const std::uint64_t ix0 = canvas_ceil_index(W, x0), ix1 = canvas_floor_index(W, x1);
    const std::uint64_t iy0 = canvas_ceil_index(H, y0), iy1 = canvas_floor_index(H, y1);
    const std::uint32_t word = canvas_opaque_word(colour);
    const std::uint8_t* mask = c->clip_mask[l];
    BlendMemo memo;
    for (std::uint64_t y = ry0; y < ry1; ++y) {
        const double fy = static_cast<double>(y);
        const double oy = canvas_span_overlap(fy, fy + 1.0, y0, y1);
        if (oy <= 0.0) continue;
        std::uint32_t* row = c->pixels + y * W;
        // Partly covered top and bottom rows do not qualify and go pixel by pixel. The test ix1 >
        // ix0 is needed because narrow rectangles have no whole column, and the unsigned length
        // would wrap.
        const bool run = fast && y >= iy0 && y < iy1 && ix1 > ix0;
        for (std::uint64_t x = cx0; x < cx1; ++x) {
            if (run && x == ix0) {
                if (alpha == 255) {
                    store_run(row + ix0, ix1 - ix0, word);
                } else {
                    over_run(row + ix0, ix1 - ix0, colour);
                }
                // The loop's own increment then moves on to ix1, the first column after the run.
                x = ix1 - 1;
                continue;
            }
            const double fx = static_cast<double>(x);
            const double ox = canvas_span_overlap(fx, fx + 1.0, x0, x1);
            if (ox <= 0.0) continue;
            double cov = ox * oy;
            if (mask != nullptr) cov = cov * unit_of(mask[y * W + x]);
            if (!(cov > 0.0)) continue;
            // Edge rows repeat one coverage over (often) one background word.
            std::uint32_t* px = row + x;
            if (*px == memo.in && cov == memo.cov) {
                *px = memo.out;
                continue;
            }
            memo.in = *px;
            memo.cov = cov;
            canvas_blend_cov(c, x, y, colour, cov);
            memo.out = *px;
        }
    }
}

// Works only for an opaque colour in mode 0, with cov strictly between 0 and 1; nothing is checked
// and no clip is applied.
void canvas_over_unit(std::uint32_t* px, double r, double g, double b, double cov) {
    *px = over_unit_word(*px, r, g, b, cov);
}

void canvas_blend_row(const Canvas* c, std::uint32_t* dst, const double* row, std::uint64_t from,
                      std::uint64_t to, std::uint32_t colour, std::uint32_t opaque_word,
                      bool opaque) {
    if (to <= from) return;
    Opaque op = opaque_of(c, colour);
    // The caller's flag and word replace the computed ones, so opaque may be true only if the
    // colour has alpha 255 and the blend mode is 0.
    op.on = opaque;
    op.word = opaque_word;
    blend_row_at(c, dst + from, row + from, to - from, colour, op);
}

void canvas_runs_record(SpanRuns* runs, const double* row, std::uint64_t from, std::uint64_t to,
                        bool opaque) {
    // Splits a row into stretches of equal coverage and leaves out the uncovered ones. The row 0,
    // 0.5, 1, 1, 0.25 gives the runs 1..2 at 0.5, 2..4 at 1 and 4..5 at 0.25.
    runs->count = 0;
    std::uint64_t i = from;
    while (i < to) {
        const double v = row[i];
        if (v <= 0.0) {
            ++i;
            continue;
        }
        if (runs->count == CANVAS_RUNS_MAX) {
            // A count one above the maximum marks a row with too many runs. The arrays then hold
            // only its beginning, so users test the count before they replay anything.
            runs->count = CANVAS_RUNS_MAX + 1;
            return;
        }
        std::uint64_t j = i + 1;
        // For an opaque fill all values from CANVAS_FULL up store the same word, so they join one
        // run even if they differ; other fills need equal values.
        if (opaque && v >= CANVAS_FULL) {
            while (j < to && row[j] >= CANVAS_FULL) ++j;
        } else {
            while (j < to && row[j] == v) ++j;
        }
        const std::uint64_t k = runs->count++;
        runs->start[k] = static_cast<std::uint32_t>(i);
        runs->end[k] = static_cast<std::uint32_t>(j);
        runs->coverage[k] = v;
        i = j;
    }
}

void canvas_runs_replay(const Canvas* c, std::uint32_t* dst, const SpanRuns* runs,
                        std::uint32_t colour, std::uint32_t opaque_word, bool opaque) {
    // A row that did not fit is not drawn at all, so the caller must blend it with
    // canvas_blend_row instead.
    if (runs->count > CANVAS_RUNS_MAX) return;
    Opaque op = opaque_of(c, colour);
    op.on = opaque;
    op.word = opaque_word;
    BlendMemo memos[CANVAS_RUNS_MAX];
    replay_at(c, dst, 0, runs, colour, op, memos);
}

void canvas_fill_coverage(Canvas* c, const Raster* r, std::int64_t dx, std::int64_t dy,
                          std::uint32_t colour) {
    if (c == nullptr || r == nullptr || c->valid == 0) return;
    if (gpu_of_canvas(c) != nullptr) return;
    const std::int64_t bx0 = static_cast<std::int64_t>(raster_box_x0(r));
    const std::int64_t by0 = static_cast<std::int64_t>(raster_box_y0(r));
    const std::int64_t bx1 = static_cast<std::int64_t>(raster_box_x1(r));
    const std::int64_t by1 = static_cast<std::int64_t>(raster_box_y1(r));
    if (bx1 <= bx0 || by1 <= by0) return;
    const std::uint64_t l = c->clip_level;
    const std::int64_t W = static_cast<std::int64_t>(c->width);
    const std::int64_t H = static_cast<std::int64_t>(c->height);
    std::int64_t ix0 = 0, ix1 = 0, iy0 = 0, iy1 = 0;
    // Under a mask the inner region stays empty, so every row takes the edge path, where
    // canvas_put_px applies the mask to each pixel.
    if (c->clip_mask[l] == nullptr) {
        ix0 = static_cast<std::int64_t>(canvas_ceil_index(c->width, c->clip_x0[l]));
        ix1 = static_cast<std::int64_t>(canvas_floor_index(c->width, c->clip_x1[l]));
        iy0 = static_cast<std::int64_t>(canvas_ceil_index(c->height, c->clip_y0[l]));
        iy1 = static_cast<std::int64_t>(canvas_floor_index(c->height, c->clip_y1[l]));
    }
    const Opaque op = opaque_of(c, colour);
    SpanRuns runs;
    // Starts as "nothing recorded", so the first row is blended from its coverage even if it
    // repeats a row that was clipped away above.
    runs.count = CANVAS_RUNS_MAX + 1;
    BlendMemo memos[CANVAS_RUNS_MAX];
    // Middle columns (raster coordinates) lie in the inner region, where clip coverage is 1.
    std::int64_t lo = ix0 - dx > bx0 ? ix0 - dx : bx0;
    // Both bounds are held inside the box so that the parts bx0..lo, lo..hi and hi..bx1 join
    // without overlap and no pixel is blended twice. With a box of 10..30, dx 5 and inner columns
    // 20..100, lo is 15 and hi is 30.
    if (lo > bx1) lo = bx1;
    std::int64_t hi = ix1 - dx < bx1 ? ix1 - dx : bx1;
    if (hi < lo) hi = lo;
    // Pixels outside [kx0, kx1) x [ky0, ky1) have no clip coverage: blending them with it
    // changes nothing, so they are not visited.
    const std::int64_t kx0 = clip_floor(c->clip_x0[l], W), kx1 = clip_ceil(c->clip_x1[l], W);
    const std::int64_t ky0 = clip_floor(c->clip_y0[l], H), ky1 = clip_ceil(c->clip_y1[l], H);
    // Handles columns where clip coverage may be partial. canvas_put_px multiplies it in, so the
    // raster value is passed on unchanged.
    auto edge = [&](const double* row, std::int64_t y, std::int64_t a, std::int64_t b) {
        if (a < kx0 - dx) a = kx0 - dx;
        if (b > kx1 - dx) b = kx1 - dx;
        for (std::int64_t x = a; x < b; ++x) {
            const double v = row[x];
            const std::int64_t X = dx + x;
            if ((c->blend_mode == 0 ? covers<true>(v) : covers<false>(v)) && X >= 0 && X < W)
                canvas_put_px(c, static_cast<std::uint64_t>(X), static_cast<std::uint64_t>(y),
                              colour, v);
        }
    };
    for (std::int64_t y = by0; y < by1; ++y) {
        const std::int64_t Y = dy + y;
        if (Y < ky0 || Y >= ky1) continue;
        // The next row's edge pixels are read (partial coverage); fetch them early.
        if (Y + 4 < H) {
            const std::int64_t e0 = dx + bx0 > 0 ? dx + bx0 : 0;
            const std::int64_t e1 = dx + bx1 - 1 < W ? dx + bx1 - 1 : W - 1;
            __builtin_prefetch(c->pixels + (Y + 4) * W + e0, 1);
            __builtin_prefetch(c->pixels + (Y + 4) * W + e1, 1);
        }
        const std::uint64_t uy = static_cast<std::uint64_t>(y);
        const double* row = raster_row(r, uy);
        if (Y >= iy0 && Y < iy1) {
            edge(row, Y, bx0, lo);
            if (hi > lo) {
                std::uint32_t* dst = c->pixels + Y * W + (dx + lo);
                // A repeated row replays the recorded runs instead of scanning its coverage again.
                // This relies on an alias row having the same coverage as the row recorded last;
                // the memos stay filled across such repeats.
                if (raster_is_alias_row(r, uy) && runs.count <= CANVAS_RUNS_MAX) {
                    replay_at(c, dst, static_cast<std::uint64_t>(lo), &runs, colour, op, memos);
                } else {
                    blend_row_at(c, dst, row + lo, static_cast<std::uint64_t>(hi - lo), colour, op);
                    // Recording costs a scan, so it is done only if the next row is going to use
                    // the result.
                    if (raster_is_alias_row(r, uy + 1)) {
                        canvas_runs_record(&runs, row, static_cast<std::uint64_t>(lo),
                                           static_cast<std::uint64_t>(hi), op.on);
                        for (BlendMemo& m : memos) m = BlendMemo();
                    }
                }
            }
            edge(row, Y, hi, bx1);
        } else {
            edge(row, Y, bx0, bx1);
        }
    }
}

bool canvas_runs_take(const Raster* r, CoverageRun* runs, std::uint64_t cap,
                      std::uint32_t* row_first, std::uint32_t* row_count, std::uint64_t rows,
                      std::int64_t box[4], std::uint64_t* used) {
    const std::uint64_t bx0 = raster_box_x0(r), bx1 = raster_box_x1(r);
    const std::uint64_t by0 = raster_box_y0(r), by1 = raster_box_y1(r);
    // The caller's row arrays must hold every row of the box, and columns are stored in 32 bits,
    // so larger boxes are refused before anything is written.
    if (by1 - by0 > rows || bx1 > 0xFFFFFFFFu) return false;
    std::uint64_t n = 0;
    for (std::uint64_t y = by0; y < by1; ++y) {
        const std::uint64_t k = y - by0;
        const std::uint64_t src = raster_row_alias(r, y);
        // A row that repeats an earlier row of the box points to the same runs and adds none. If
        // its source lies outside the box, there are no runs to share and the source cells are
        // scanned below.
        if (src != y && src >= by0 && src < y) {
            row_first[k] = row_first[src - by0];
            row_count[k] = row_count[src - by0];
            continue;
        }
        const double* row = r->cells + src * r->stride;
        row_first[k] = static_cast<std::uint32_t>(n);
        std::uint64_t x = skip_uncovered<true>(row, bx0, bx1);
        while (x < bx1) {
            const double v = row[x];
            std::uint64_t j = x + 1;
            if (v >= CANVAS_FULL) {
                while (j < bx1 && row[j] >= CANVAS_FULL) ++j;
            } else {
                while (j < bx1 && row[j] == v) ++j;
            }
            // When the run array is full the call fails with the arrays partly filled and box and
            // used untouched, so the caller must discard the result.
            if (n == cap) return false;
            runs[n].start = static_cast<std::uint32_t>(x);
            runs[n].end = static_cast<std::uint32_t>(j);
            // Near-full coverage is stored as exactly 1, so all parts of such a stretch replay
            // alike.
            runs[n].v = v >= CANVAS_FULL ? 1.0 : v;
            ++n;
            x = skip_uncovered<true>(row, j, bx1);
        }
        row_count[k] = static_cast<std::uint32_t>(n - row_first[k]);
    }
    box[0] = static_cast<std::int64_t>(bx0);
    box[1] = static_cast<std::int64_t>(by0);
    box[2] = static_cast<std::int64_t>(bx1);
    box[3] = static_cast<std::int64_t>(by1);
    *used = n;
    return true;
}

bool canvas_runs_usable(const Canvas* c) {
    // Stored runs have no place for mask bytes, blend modes or partial clip coverage, so a canvas
    // using one of these needs canvas_fill_coverage.
    if (c == nullptr || c->valid == 0 || c->blend_mode != 0 || gpu_of_canvas(c) != nullptr)
        return false;
    const std::uint64_t l = c->clip_level;
    if (c->clip_mask[l] != nullptr) return false;
    const double e[4] = {c->clip_x0[l], c->clip_y0[l], c->clip_x1[l], c->clip_y1[l]};
    // Whole numbers (NaN, infinities and edges beyond any canvas are refused).
    for (const double v : e)
        if (!(v >= -4e15 && v <= 4e15) || v != std::floor(v)) return false;
    return true;
}

void canvas_fill_runs(Canvas* c, const CoverageRows* cr, std::int64_t dx, std::int64_t dy,
                      std::uint32_t colour) {
    if (!canvas_runs_usable(c) || cr == nullptr) return;
    if (cr->x1 <= cr->x0 || cr->y1 <= cr->y0) return;
    // Clip edges on whole pixels: the pixels with clip coverage are exactly those of the
    // clip rectangle, each with coverage 1 (canvas_fill_coverage blends them as its inner
    // region and leaves every other pixel).
    const std::uint64_t l = c->clip_level;
    const std::int64_t W = static_cast<std::int64_t>(c->width);
    const std::int64_t H = static_cast<std::int64_t>(c->height);
    const std::int64_t cx0 = clip_floor(c->clip_x0[l], W), cx1 = clip_ceil(c->clip_x1[l], W);
    const std::int64_t cy0 = clip_floor(c->clip_y0[l], H), cy1 = clip_ceil(c->clip_y1[l], H);
    const Opaque op = opaque_of(c, colour);
    // One memo per run position in a row: the rows of a shape's straight middle repeat the
    // same runs over (often) the same background.
    constexpr std::uint64_t MEMOS = 16;
    BlendMemo memos[MEMOS];
    std::int64_t y = cr->y0;
    // Starts at the first row inside the clip: with dy -5, y0 0 and the clip top at 0 the loop
    // begins at row 5.
    if (dy + y < cy0) y = cy0 - dy;
    const std::int64_t y_end = dy + cr->y1 > cy1 ? cy1 - dy : cr->y1;
    for (; y < y_end; ++y) {
        // Counted from the box top, not from the first visible row, so the row tables stay matched
        // when the top is clipped.
        const std::uint64_t k = static_cast<std::uint64_t>(y - cr->y0);
        const CoverageRun* run = cr->runs + cr->row_first[k];
        const CoverageRun* end = run + cr->row_count[k];
        std::uint32_t* line = c->pixels + (dy + y) * W;
        for (std::uint64_t slot = 0; run < end; ++run, ++slot) {
            std::int64_t a = dx + run->start, b = dx + run->end;
            // Runs are cut to the clip columns, and one wholly outside ends up with a >= b. Its
            // memo slot is still counted, so later runs keep the same slot from row to row.
            if (a < cx0) a = cx0;
            if (b > cx1) b = cx1;
            if (a >= b) continue;
            const double v = run->v;
            std::uint32_t* p = line + a;
            std::uint32_t* q = line + b;
            // Runs past the sixteenth share the last memo. That costs hits but not correctness,
            // since the pixel word and coverage are compared before a result is reused.
            BlendMemo& m = memos[slot < MEMOS ? slot : MEMOS - 1];
            if (op.on && v >= CANVAS_FULL) {
                store_run(p, static_cast<std::uint64_t>(q - p), op.word);
            } else if (op.on) {
                for (; p < q; ++p) {
                    if (*p == m.in && v == m.cov) {
                        *p = m.out;
                        continue;
                    }
                    m.in = *p;
                    m.cov = v;
                    *p = m.out = over_unit_word(*p, op.r, op.g, op.b, v);
                }
            } else {
                for (; p < q; ++p) blend_memo(c, p, colour, v, &m);
            }
        }
    }
}

// Last in the file, so that adding it left the code layout of the fill loops above as it
// was (their speed depends on it).
GpuContext* gpu_of_canvas(const Canvas* canvas) {
    // A context set on the canvas counts only while GPU hooks are present; without them the answer
    // is null and the fills above draw into memory.
    if (canvas == nullptr || gpu_hooks() == nullptr) return nullptr;
    return canvas->gpu;
}
