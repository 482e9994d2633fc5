/*
 * Draws styled text as quads that read cached glyph coverage. text_draw_gpu rejects runs outside
 * the clip and then paints shadow, outline and fill in that order, so that each later layer covers
 * the earlier ones. The shadow and fill go through text_gpu_run, which walks the glyphs and calls
 * text_gpu_glyph for each; that looks the glyph up in the atlas and rasterises it on a miss. Those
 * misses and the outline share the painter's single raster, so its contents must be used before
 * the next glyph or shape is started.
 */
#include "lib/glim/gpu/gpu_text.h"

#include <cmath>
#include <cstring>

#include "lib/base/num.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/canvas/utf8.h"
#include "lib/glim/gpu/gpu_atlas.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_gamma.h"
#include "lib/glim/text/text_shape.h"
#include "lib/glim/ui_records/ui_colour.h"

namespace {

std::uint64_t f64_bits(double v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof(b));
    return b;
}

std::uint64_t at_most(std::uint64_t v, std::uint64_t limit) {
    return v < limit ? v : limit;
}

// A covered span [a, b) longer than the atlas's side.
bool beyond_atlas(std::uint64_t a, std::uint64_t b) {
    // The first test keeps the unsigned subtraction from wrapping when the span is empty or
    // reversed.
    return b > a && b - a > static_cast<std::uint64_t>(GPU_ATLAS_SIZE);
}

}  // namespace

// For example 10.3 gives pixel 10 and phase 1, and 10.9 gives floor(3.6 + 0.5) = 4, which becomes
// pixel 11 and phase 0. Flooring first keeps negative pens right: -0.25 gives pixel -1 and phase
// 3.
void text_gpu_phase(double v, double* whole, std::uint64_t* phase) {
    double f = std::floor(v);
    std::uint64_t q = num_f64_to_u64(std::floor((v - f) * 4.0 + 0.5));
    if (q > 3) {
        q = 0;
        f += 1.0;
    }
    *whole = f;
    *phase = q;
}

void text_gpu_glyph(GpuContext* ctx, Painter* p, const TextStyle* style, FontFace* face,
                    std::uint32_t glyph, std::uint32_t colour, double pen_x, double pen_y,
                    double scale, bool gradient, std::uint32_t colour1, double gradient_y0,
                    double gradient_y1) {
    const double s = style->size;
    // Written as !(s > 0.0) next to the finite checks, so that no NaN, infinity or non-positive
    // size reaches the key or the raster dimensions below.
    if (!std::isfinite(pen_x) || !std::isfinite(pen_y) || !std::isfinite(s) || !(s > 0.0)) return;
    double fx = 0.0, fy = 0.0;
    std::uint64_t px = 0, py = 0;
    text_gpu_phase(pen_x, &fx, &px);
    text_gpu_phase(pen_y, &fy, &py);
    // The gamma class depends on the text colour, and a gradient has no single one, so all
    // gradient glyphs share class 0.
    const std::uint64_t cls = gradient ? 0 : text_gamma_class(colour);
    GpuGlyphKey key;
    // The lookup compares all eight words, so the ones not set below must be zero or equal glyphs
    // would miss each other.
    glyph_key_clear(&key);
    key.w[0] = 1;
    key.w[1] = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(face));
    key.w[2] = glyph;
    key.w[3] = f64_bits(s);
    // The fields share one word: weight must stay below 65536 or it would run into the italic bit.
    // Word 5 packs the phases likewise, so px 3 and py 2 give 515.
    key.w[4] = style->weight | style->italic << 16 | cls << 32;
    key.w[5] = px | py << 8;
    const GpuGlyphEntry* e = gpu_atlas_find(ctx, &key);
    if (e == nullptr) {
        // A box wide enough for any glyph of the size around the pen, rounded outwards to
        // whole pixels.
        const double ox = std::floor(fx - s - 2.0), oy = std::floor(fy - 2.0 * s - 2.0);
        // At size 16 the box is 70 by 54 pixels, starting 18 left of and 34 above the whole-pixel
        // pen, and is then cut to the painter's largest raster.
        const std::uint64_t rw = at_most(num_f64_to_u64(std::ceil(4.0 * s + 6.0)), p->max_width);
        const std::uint64_t rh = at_most(num_f64_to_u64(std::ceil(3.0 * s + 6.0)), p->max_height);
        if (!raster_reset(&p->raster, rw, rh, ox, oy)) return;
        // The outline is drawn at the quantised phase and not at the exact pen, because the stored
        // coverage has to suit every pen that shares this key.
        glyph_draw_outline(p, style, font_face_file(face), glyph,
                           fx + static_cast<double>(px) / 4.0, fy + static_cast<double>(py) / 4.0,
                           scale);
        raster_finish(&p->raster);
        // Gamma is applied before the coverage is copied into the atlas and so becomes part of the
        // cached pixels. That is why the class belongs in the key.
        text_gamma_apply(&p->raster, static_cast<std::uint32_t>(cls));
        e = gpu_atlas_add(ctx, &key, &p->raster, ox, oy, fx, fy);
        if (e == nullptr) {
            // Ink larger than the atlas is drawn from its raster through the stream, in
            // pieces and uncached, rather than not at all.
            if (beyond_atlas(raster_box_x0(&p->raster), raster_box_x1(&p->raster)) ||
                beyond_atlas(raster_box_y0(&p->raster), raster_box_y1(&p->raster)))
                gpu_stream_coverage(ctx, &p->raster, num_f64_to_i64(ox), num_f64_to_i64(oy), colour,
                                    gradient, colour1, gradient_y0, gradient_y1);
            return;
        }
    }
    // The quad is placed from the whole-pixel pen; the fractional part is already in the coverage.
    gpu_draw_glyph(ctx, e, fx, fy, colour, gradient, colour1, gradient_y0, gradient_y1);
}

void text_gpu_run(GpuContext* ctx, Painter* p, const TextStyle* style, bool shaped,
                  const std::uint8_t* data, std::uint64_t len, double x, double y, double dx,
                  double dy, std::uint32_t colour, bool gradient, std::uint32_t colour1,
                  double gradient_y0, double gradient_y1) {
    FontFace* face = p->font;
    if (!font_face_ready(face)) return;
    // Turns font units into pixels: size 16 with 2048 units per em gives 0.0078125.
    const double scale = style->size / font_face_upem(face);
    const double pen_x = x + dx, pen_y = y + dy;
    if (shaped) {
        if (p->arena == nullptr) return;
        // Capped at the arena's capacity, so that the reads below stay within its arrays.
        const std::uint64_t n = at_most(p->draw_count, TEXT_ARENA_CPS);
        for (std::uint64_t k = 0; k < n; ++k) {
            // k counts in display order and i is the glyph's index in the shaped line. Glyph ids
            // and x positions are both indexed by i, and the positions are relative to the run's
            // pen.
            const std::uint32_t i = text_arena_get_u32(p, text_arena_off_order(), k);
            const std::uint32_t g = text_arena_get_u32(p, text_arena_off_glyphs(), i);
            const double xp = text_arena_get_f64(p, text_arena_off_xpos(), i);
            text_gpu_glyph(ctx, p, style, face, g, colour, pen_x + xp, pen_y, scale, gradient,
                           colour1, gradient_y0, gradient_y1);
        }
        return;
    }
    if (data == nullptr) return;
    const FontFile* file = font_face_file(face);
    double pen = pen_x;
    std::uint64_t pos = 0;
    while (pos < len) {
        std::uint64_t n = 0;
        const std::uint32_t cp = utf8_decode_at(data, len, pos, &n);
        // A decode that consumes no bytes would leave pos where it is and loop forever.
        if (n == 0) break;
        text_gpu_glyph(ctx, p, style, face, font_glyph_index(file, cp), colour, pen, pen_y, scale,
                       gradient, colour1, gradient_y0, gradient_y1);
        // The pen keeps its full precision here and is rounded to a quarter pixel only inside
        // text_gpu_glyph, so rounding errors do not add up along the run.
        pen += text_advance_px(p, style, cp, text_next_cp(data, len, pos, n));
        pos += n;
    }
}

void text_draw_gpu(GpuContext* ctx, Painter* p, const TextStyle* style, std::uint32_t colour,
                   const std::uint8_t* data, std::uint64_t len, double x, double y, double,
                   double box_x, double box_y, double box_w, double box_h, bool shaped) {
    if (ctx == nullptr || p == nullptr || style == nullptr) return;
    const double s = style->size;
    const GpuBox clip = gpu_canvas_clip(ctx->canvas);
    if (box_x + box_w + s <= clip.x0 || clip.x1 <= box_x - s || box_y + box_h + s <= clip.y0 ||
        clip.y1 <= box_y - s)
        return;
    if (style->shadow_on != 0)
        text_gpu_run(ctx, p, style, shaped, data, len, x, y, style->shadow_dx, style->shadow_dy,
                     canvas_color_norm(style->shadow_colour), false, 0, 0.0, 0.0);
    if (style->outline_on != 0 && style->outline_width > 0.0) {
        double ox = 0.0, oy = 0.0;
        // If the shape cannot be started only the outline is dropped; the fill is still drawn.
        if (shape_begin(p, &ox, &oy, box_x, box_y, box_w, box_h, s)) {
            for (std::uint64_t i = 0; i < 8; ++i)
                text_draw_run(p, style, shaped, data, len, x, y,
                              text_outline_dx(i) * style->outline_width,
                              text_outline_dy(i) * style->outline_width);
            // All eight offset copies go into one raster that is filled once, so a translucent
            // outline does not darken where they overlap. It must be sent before the fill pass,
            // which may reset the same raster on an atlas miss.
            raster_finish(&p->raster);
            gpu_fill_coverage(ctx, &p->raster, num_f64_to_i64(ox), num_f64_to_i64(oy),
                              canvas_color_norm(style->outline_colour));
        }
    }
    if (style->gradient_on != 0) {
        // The gradient spans the font's line and not the glyph's own box: with y 100, ascent 15
        // and descent 4 it runs from 85 to 104, so all glyphs of the run share one ramp.
        text_gpu_run(ctx, p, style, shaped, data, len, x, y, 0.0, 0.0, ui_colour_opaque(colour),
                     true, ui_colour_opaque(style->gradient_colour),
                     y - font_face_ascent_px(p->font, s), y + font_face_descent_px(p->font, s));
    } else {
        text_gpu_run(ctx, p, style, shaped, data, len, x, y, 0.0, 0.0, canvas_color_norm(colour),
                     false, 0, 0.0, 0.0);
    }
}
