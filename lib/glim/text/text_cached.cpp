/*
 * Draws a run of text by the cheapest route that applies: replaying stored run coverage, combining
 * cached glyph masks, or rasterising the outlines. The last two build the run in the painter's
 * raster, apply gamma, store the result in the run cache and blend it, so a later equal run can
 * take the first route. Mask preparation fills a shared scratch table with one mask pointer and
 * pen position per glyph, which the compositing loop reads straight afterwards. Those pointers die
 * with a flush of the mask cache, so preparation watches the flush counter and starts over if
 * needed.
 */
#include "lib/glim/text/text_cached.h"

#include <cstring>

#include "lib/base/num.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/canvas/utf8.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_gamma.h"
#include "platform/memory.h"

namespace {

// Words 0..255: the mask of each glyph of the run being prepared; 256..511: the
// integer pen x of each glyph.
std::uint64_t* g_mask_scratch = nullptr;

// Keys compare exact bit patterns, so two doubles match only when they are identical to the last
// bit.
std::uint64_t bits_of(double v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Limited to 16 bits, because a larger weight would spill into the italic flag at bit 16 of the
// packed style.
std::uint64_t key_weight(const TextStyle* style) {
    return style->weight < 0xFFFF ? style->weight : 0xFFFF;
}

// Values above 2 share the key of direction 1.
std::uint64_t key_direction(const TextStyle* style) {
    return style->direction <= 2 ? style->direction : 1;
}

std::int64_t floor_int(double v) {
    return num_f64_to_i64(canvas_floor(v));
}

enum class Prepared { ok, declined, flushed };

// One attempt at preparing the run's masks. Reports a flush of the mask cache that
// happened while masks of this run were already held (those are then gone).
Prepared prepare_once(Painter* p, const TextStyle* style, const std::uint8_t* data,
                      std::uint64_t len, std::int64_t fy, std::uint64_t yphase, double x,
                      std::uint64_t* count, double* out_pen) {
    const double s = style->size;
    const FontFile* file = font_face_file(p->font);
    const double scale = s / font_face_upem(p->font);
    const std::uint64_t W = num_f64_to_u64(4.0 * s + 6.0), H = num_f64_to_u64(3.0 * s + 6.0);
    const std::uint64_t style_bits = glyph_key_style_bits(style);
    // Taken before the first lookup, so a different count later means that an insertion of this
    // attempt emptied the cache.
    const std::uint64_t flushes = glyph_mask_flush_count();
    double pen = x;
    std::uint64_t i = 0, pos = 0;
    while (pos < len) {
        std::uint64_t n = 0;
        const std::uint32_t cp = utf8_decode_at(data, len, pos, &n);
        const std::uint32_t glyph = font_glyph_index(file, cp);
        const std::int64_t fx = floor_int(pen);
        // The pen is rounded to the nearest eighth of a pixel: 10.3 gives trunc(2.4 + 0.5) = 2,
        // drawn at 10.25. For 10.97 the result is 8, which is the next whole pixel, so it becomes
        // phase 0 at 11.
        std::uint64_t xphase = num_f64_to_u64((pen - static_cast<double>(fx)) * 8.0 + 0.5);
        std::int64_t ix = fx;
        if (xphase >= 8) {
            xphase = 0;
            ix = fx + 1;
        }
        const std::uint64_t key[GLYPH_MASK_KEY_WORDS] = {reinterpret_cast<std::uintptr_t>(p->font),
                                                         glyph, bits_of(s), style_bits,
                                                         xphase | yphase << 8};
        GlyphMask* m = glyph_mask_find(key);
        if (m == nullptr) {
            // Places the glyph inside the scratch raster with room on all sides. At size 16 the
            // raster is 70 by 54 and begins 18 pixels left of the pen and 34 above the baseline.
            const double ox = canvas_floor(static_cast<double>(ix) - s - 2.0);
            const double oy = canvas_floor(static_cast<double>(fy) - 2.0 * s - 2.0);
            if (!raster_reset(&p->raster, W, H, ox, oy)) return Prepared::declined;
            glyph_draw_outline(p, style, file, glyph,
                               static_cast<double>(ix) + static_cast<double>(xphase) / 8.0,
                               static_cast<double>(fy) + static_cast<double>(yphase) / 4.0, scale);
            raster_finish(&p->raster);
            // Passing the whole-pixel pen makes the stored offsets independent of the position, so
            // the mask serves any pen with the same phases.
            m = glyph_mask_insert(key, &p->raster, ox, oy, ix, fy);
            if (m == nullptr) return Prepared::declined;
            // Making room freed every mask, those of this run included.
            if (i > 0 && glyph_mask_flush_count() != flushes) return Prepared::flushed;
        }
        g_mask_scratch[i] = reinterpret_cast<std::uintptr_t>(m);
        g_mask_scratch[GLYPH_MASK_RUN_MAX + i] = static_cast<std::uint64_t>(ix);
        ++i;
        // The unrounded pen is advanced, so the rounding to eighths does not build up along the
        // run. The next code point is passed because the advance can depend on the pair.
        pen += text_advance_px(p, style, cp, text_next_cp(data, len, pos, n));
        pos += n;
    }
    *count = i;
    *out_pen = pen;
    return Prepared::ok;
}

}  // namespace

// Each property has its own bit range: weight from 0, italic at 16, kerning at 24, direction from
// 32 and contrast class from 40. Weight 400 in italic with the rest zero gives 400 + 65536 =
// 65936.
std::uint64_t text_key_style_bits(const TextStyle* style, std::uint32_t contrast_class) {
    const std::uint64_t cls = contrast_class <= 0xFF ? contrast_class : 0xFF;
    return key_weight(style) | std::uint64_t{style->italic != 0} << 16 |
           std::uint64_t{style->kerning != 0} << 24 | key_direction(style) << 32 | cls << 40;
}

// Kerning, direction and contrast class are left out because they do not change a single mask: the
// first two concern placement, and gamma is applied later to the whole run.
std::uint64_t glyph_key_style_bits(const TextStyle* style) {
    return key_weight(style) | std::uint64_t{style->italic != 0} << 16;
}

// Only the fractions of x and y enter, so a run at 10.25 also hits at 57.25. The colour enters
// through its contrast class alone, which lets colours of one class share an entry.
void text_run_key_make(TextRunKey* key, const Painter* p, const TextStyle* style,
                       std::uint32_t colour, double x, double y) {
    text_run_key_init(key, 1);
    key->w[1] = reinterpret_cast<std::uintptr_t>(p->font);
    key->w[2] = bits_of(style->size);
    key->w[3] = text_key_style_bits(style, text_gamma_class(canvas_color_norm(colour)));
    key->w[4] = bits_of(style->letter_spacing);
    key->w[5] = bits_of(style->word_spacing);
    key->w[6] = bits_of(x - canvas_floor(x));
    key->w[7] = bits_of(y - canvas_floor(y));
}

// Meaningful only for i below the count last returned by glyph_masks_prepare, and only until the
// next preparation or mask flush. Higher slots may hold leftovers of an earlier run.
const GlyphMask* glyph_masks_run(std::uint64_t i) {
    if (g_mask_scratch == nullptr || i >= GLYPH_MASK_RUN_MAX) return nullptr;
    return reinterpret_cast<const GlyphMask*>(static_cast<std::uintptr_t>(g_mask_scratch[i]));
}

std::int64_t glyph_masks_pen(std::uint64_t i) {
    if (g_mask_scratch == nullptr || i >= GLYPH_MASK_RUN_MAX) return 0;
    return static_cast<std::int64_t>(g_mask_scratch[GLYPH_MASK_RUN_MAX + i]);
}

std::uint64_t glyph_masks_prepare(Painter* p, const TextStyle* style, const std::uint8_t* data,
                                  std::uint64_t len, std::int64_t* out_baseline, double x, double y,
                                  double* out_pen) {
    *out_pen = x;
    const double s = style->size;
    // Written as a negation so that a NaN size is refused too. The length limit bounds the scratch
    // table, since each code point takes at least one byte and so fills at most one slot per byte.
    if (!(s >= 1.0 && s <= 96.0) || len > GLYPH_MASK_RUN_MAX) return 0;
    if (!font_face_ready(p->font)) return 0;
    if (g_mask_scratch == nullptr) {
        g_mask_scratch = static_cast<std::uint64_t*>(
            plat::page_alloc(2 * GLYPH_MASK_RUN_MAX * sizeof(std::uint64_t)));
        if (g_mask_scratch == nullptr) return 0;
    }
    std::int64_t fy = floor_int(y);
    // The baseline is rounded to quarters once for the whole run: 20.3 gives phase 1, and 20.9
    // gives 4, which becomes phase 0 on row 21.
    std::uint64_t yphase = num_f64_to_u64((y - static_cast<double>(fy)) * 4.0 + 0.5);
    if (yphase >= 4) {
        yphase = 0;
        fy += 1;
    }
    *out_baseline = fy;
    const std::uint64_t W = num_f64_to_u64(4.0 * s + 6.0), H = num_f64_to_u64(3.0 * s + 6.0);
    // These are the dimensions prepare_once asks of the raster, checked here before any glyph is
    // drawn.
    if (W > p->max_width || H > p->max_height) return 0;
    // A flush while the run is being prepared drops the masks it already holds: start
    // again once (the cache then has room), and decline if that happens again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::uint64_t count = 0;
        const Prepared r = prepare_once(p, style, data, len, fy, yphase, x, &count, out_pen);
        if (r == Prepared::ok) return count;
        if (r == Prepared::declined) return 0;
    }
    return 0;
}

// False means nothing was blended, either because no masks were prepared, as for empty text, or
// because the raster could not be set up; the caller may then try another route. A null key draws
// without storing the run.
bool text_draw_masked(Painter* p, const TextStyle* style, std::uint32_t colour,
                      const std::uint8_t* data, std::uint64_t len, bool clip_test, double x,
                      double y, double box_x, double box_y, double box_w, double box_h,
                      const TextRunKey* key) {
    std::int64_t fy = 0;
    double pen = x;
    const std::uint64_t count = glyph_masks_prepare(p, style, data, len, &fy, x, y, &pen);
    if (count == 0) return false;
    double ox = 0.0, oy = 0.0;
    if (!shape_begin_box(p, &ox, &oy, clip_test, box_x, box_y, box_w, box_h, style->size))
        return false;
    const std::int64_t rx = num_f64_to_i64(ox), ry = num_f64_to_i64(oy);
    for (std::uint64_t i = 0; i < count; ++i)
        glyph_mask_composite(glyph_masks_run(i), &p->raster, rx, ry, glyph_masks_pen(i), fy);
    // Gamma comes before the insertion, so stored cells are already corrected and a hit must not
    // correct them again. This is why the contrast class is part of the run key.
    text_gamma_apply(&p->raster, text_gamma_class(canvas_color_norm(colour)));
    if (key != nullptr)
        text_run_insert(key, data, len, &p->raster, floor_int(x), floor_int(y), ox, oy);
    text_blend_coverage(p, colour, ox, oy);
    return true;
}

// False leaves the drawing to the caller. The horizontal bounds are tested before the lookup but
// the vertical ones only after a miss, so a stored run can still be drawn near the top or bottom
// edge.
bool text_draw_cached(Painter* p, const TextStyle* style, std::uint32_t colour,
                      const std::uint8_t* data, std::uint64_t len, double x, double y, double box_x,
                      double box_y, double box_w, double box_h) {
    const double s = style->size;
    Canvas* c = p->target;
    const double W = static_cast<double>(c->width), H = static_cast<double>(c->height);
    // Keeps a margin of one text size on both sides: size 16 with box_x at 10 is refused. The
    // negated form refuses NaN as well.
    if (!(box_x - s >= 0.0) || !(box_x + box_w + s <= W)) return false;
    TextRunKey key;
    text_run_key_make(&key, p, style, colour, x, y);
    if (const TextRunEntry* e = text_run_find(&key, data, len))
        return text_run_draw(c, e, floor_int(x), floor_int(y), canvas_color_norm(colour));
    if (!(box_y - s >= 0.0) || !(box_y + box_h + s <= H)) return false;
    const double left = box_x - s, right = box_x + box_w + s;
    const double top = box_y - s, bottom = box_y + box_h + s;
    // A run wholly outside the clip counts as drawn, and neither rasterising nor storing is spent
    // on it.
    if (canvas_clip_x0(c) >= right || left >= canvas_clip_x1(c) || canvas_clip_y0(c) >= bottom ||
        top >= canvas_clip_y1(c))
        return true;
    if (glyph_mask_on() && text_draw_masked(p, style, colour, data, len, false, x, y, box_x, box_y,
                                            box_w, box_h, &key))
        return true;
    double ox = 0.0, oy = 0.0;
    // The masked attempt may have used the raster already, so it is set up afresh for the
    // outlines. Finishing, gamma, storing and blending then follow in that order, leaving the same
    // kind of entry as the masked route.
    if (!shape_begin_box(p, &ox, &oy, false, box_x, box_y, box_w, box_h, s)) return false;
    text_draw_run(p, style, false, data, len, x, y, 0.0, 0.0);
    raster_finish(&p->raster);
    text_gamma_apply(&p->raster, text_gamma_class(canvas_color_norm(colour)));
    text_run_insert(&key, data, len, &p->raster, floor_int(x), floor_int(y), ox, oy);
    text_blend_coverage(p, colour, ox, oy);
    return true;
}
