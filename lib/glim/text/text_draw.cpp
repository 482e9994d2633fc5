/*
 * Turns UTF-8 text into pixels on the painter's canvas, cutting, aligning and wrapping it on the
 * way. The public entry points first offer the text to text_shape; a result of 0 sends it down the
 * unshaped path, which measures the run, fixes its start and hands it to text_draw_styled. That
 * function tries the GPU hook and the cached paths before it falls back to outlines. Outlines are
 * gathered in the painter's single raster, finished, composited with one colour or gradient, and
 * the raster is begun again for the next layer, so the order of those steps matters throughout.
 */
#include "lib/glim/text/text_draw.h"

#include <cmath>

#include "lib/base/num.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/canvas/utf8.h"
#include "lib/glim/text/font_outline.h"
#include "lib/glim/text/text_cache.h"
#include "lib/glim/text/text_cached.h"
#include "lib/glim/text/text_gamma.h"
#include "lib/glim/text/text_measure.h"
#include "lib/glim/text/text_shape.h"
#include "lib/glim/ui_records/ui_colour.h"

namespace {

// Only the pointer is kept, so the registered record has to outlive its use here.
const TextGpuDraw* g_gpu_draw = nullptr;

// About 1/sqrt(2), so the diagonal copies of an outline lie as far from the glyph as the straight
// ones.
constexpr double DIAG = 0.7071;
constexpr double OUTLINE_DX[8] = {1, -1, 0, 0, DIAG, -DIAG, DIAG, -DIAG};
constexpr double OUTLINE_DY[8] = {0, 0, 1, -1, DIAG, DIAG, -DIAG, -DIAG};

// Gate of the drawing entry points: past it the font, target and raster are used without further
// checks.
bool open_and_ready(const Painter* p) {
    return p != nullptr && p->ready != 0 && p->target != nullptr && font_face_ready(p->font);
}

// x + 0.5 truncated toward zero.
double round_start(double x) {
    return static_cast<double>(num_f64_to_i64(x + 0.5));
}

// With x = 10, width = 100 and w = 40 the start is 40 for centre and 70 for right. A width of 0
// makes x itself the anchor: the run is centred on x or ends there. A run wider than its width
// starts left of x when centred or right-aligned.
double aligned_start(std::uint32_t align, double x, double width, double w) {
    if (align == 1) return x + (width - w) / 2.0;
    if (align == 2) return x + width - w;
    return x;
}

const std::uint8_t DOTS[3] = {'.', '.', '.'};

}  // namespace

void text_gpu_set_draw(const TextGpuDraw* hook) {
    g_gpu_draw = hook;
}

// Extra room around a run for effects that reach past its measured width. For size 20, bold and
// italic with an outline of 2, this is 3 + 4.2 + 2.1 = 9.3 pixels. A new effect that widens glyphs
// has to be added here, because text_draw_styled tests the clip and begins the raster with the box
// made from it.
double text_draw_pad(const TextStyle* style) {
    const double s = style->size;
    double b = 0.0;
    if (style->outline_on != 0) b += style->outline_width + 1.0;
    if (style->italic != 0) b += TEXT_ITALIC_SHEAR * s;
    if (style->weight >= TEXT_BOLD_WEIGHT) b += 3.0 * TEXT_BOLD_STEP * s;
    return b;
}

// Size 10 at baseline 100 without effects gives a box from y = 86 to 106: 1.4 sizes above the
// baseline and 0.6 below. The shadow offset enters by magnitude and widens both sides, so one box
// holds the run and its shadow whichever way the shadow falls.
TextBox text_draw_box(const TextStyle* style, double x, double y, double w) {
    const double s = style->size, b = text_draw_pad(style);
    const double sx = style->shadow_on != 0 ? std::fabs(style->shadow_dx) : 0.0;
    const double sy = style->shadow_on != 0 ? std::fabs(style->shadow_dy) : 0.0;
    return TextBox{x - b - sx, y - 1.4 * s - b - sy, w + 2.0 * b + 2.0 * sx,
                   2.0 * s + 2.0 * b + 2.0 * sy};
}

double text_outline_dx(std::uint64_t i) {
    return i < 8 ? OUTLINE_DX[i] : 0.0;
}

double text_outline_dy(std::uint64_t i) {
    return i < 8 ? OUTLINE_DY[i] : 0.0;
}

// Bold is the same outline added three times, at 0, 1 and 2 steps to the right; at size 20 a step
// is 0.7 pixels. The passes land in one raster and nothing is composited here. The painter's
// scratch memory is reused by each glyph, so it must not hold anything the caller still needs.
void glyph_draw_outline(Painter* p, const TextStyle* style, const FontFile* file,
                        std::uint32_t glyph, double x, double y, double scale) {
    const bool bold = style->weight >= TEXT_BOLD_WEIGHT;
    const std::uint64_t passes = bold ? TEXT_BOLD_PASSES : 1;
    const double offset = bold ? TEXT_BOLD_STEP * style->size : 0.0;
    const double shear = style->italic != 0 ? TEXT_ITALIC_SHEAR : 0.0;
    auto* scratch = reinterpret_cast<std::uint32_t*>(p->scratch);
    for (std::uint64_t i = 0; i < passes; ++i)
        font_outline_glyph(file, glyph, &p->raster, scratch, PAINTER_SCRATCH_BYTES, 0,
                           x + static_cast<double>(i) * offset, y, scale, 1.0, 0.0, shear, 1.0, 0.0,
                           0.0);
}

// Each advance is computed from the code point and the one after it, so a run drawn in two pieces
// can end elsewhere than the same run drawn whole. The returned pen includes dx.
double text_draw_run_simple(Painter* p, const TextStyle* style, const std::uint8_t* data,
                            std::uint64_t len, double x, double y, double dx, double dy) {
    const FontFile* file = font_face_file(p->font);
    const double scale = style->size / font_face_upem(p->font);
    double pen = x + dx;
    const double base = y + dy;
    std::uint64_t pos = 0;
    while (pos < len) {
        std::uint64_t n = 0;
        const std::uint32_t cp = utf8_decode_at(data, len, pos, &n);
        glyph_draw_outline(p, style, file, font_glyph_index(file, cp), pen, base, scale);
        pen += text_advance_px(p, style, cp, text_next_cp(data, len, pos, n));
        pos += n;
    }
    return pen;
}

// The shaped branch ignores data and len and draws whatever line was laid out last, so no other
// line may be laid out between the layers of one run.
void text_draw_run(Painter* p, const TextStyle* style, bool shaped, const std::uint8_t* data,
                   std::uint64_t len, double x, double y, double dx, double dy) {
    if (shaped)
        text_shaped_draw_line(p, style, x, y, dx, dy);
    else
        text_draw_run_simple(p, style, data, len, x, y, dx, dy);
}

// Needs a finished raster, and the (ox, oy) that shape_begin gave for it. An empty box draws
// nothing.
void text_blend_coverage(Painter* p, std::uint32_t colour, double ox, double oy) {
    const Raster* r = &p->raster;
    const std::int64_t dx = num_f64_to_i64(ox), dy = num_f64_to_i64(oy);
    colour = canvas_color_norm(colour);
    const std::uint64_t x0 = raster_box_x0(r), x1 = raster_box_x1(r);
    const std::uint64_t y0 = raster_box_y0(r), y1 = raster_box_y1(r);
    if (x1 <= x0 || y1 <= y0) return;
    // Text rows are summed one by one (none reads another's cells), so the covered box
    // can go straight to the canvas in the common case.
    if (r->flat_end <= r->flat_first && r->cells != nullptr &&
        text_blend_inside(p->target, raster_row(r, y0) + x0, r->stride, x1 - x0, y1 - y0,
                          dx + static_cast<std::int64_t>(x0), dy + static_cast<std::int64_t>(y0),
                          colour))
        return;
    // Reached when the raster has flat rows or no cells, or when text_blend_inside declines the
    // rectangle.
    canvas_fill_coverage(p->target, r, dx, dy, colour);
}

// Each row gets one colour. With top_y = 10, bottom_y = 30 and oy = 5, row 10 lies at y = 15, so t
// = 0.25 and the mix is 250 thousandths.
void text_blend_gradient(Painter* p, std::uint32_t top_colour, std::uint32_t bottom_colour,
                         double ox, double oy, double top_y, double bottom_y) {
    const Raster* r = &p->raster;
    const std::uint64_t x0 = raster_box_x0(r), x1 = raster_box_x1(r);
    const std::uint64_t y0 = raster_box_y0(r), y1 = raster_box_y1(r);
    const std::int64_t px = num_f64_to_i64(ox), py = num_f64_to_i64(oy);
    const double span = bottom_y - top_y;
    for (std::uint64_t row = y0; row < y1; ++row) {
        double t = 0.0;
        // A span of zero or less leaves t at 0 and so avoids the division.
        if (span > 0.0) {
            t = (oy + static_cast<double>(row) - top_y) / span;
            // The negated test also turns NaN into 0 before the conversion to an integer.
            if (!(t > 0.0)) t = 0.0;
            if (t > 1.0) t = 1.0;
        }
        const std::uint32_t c =
            ui_colour_opaque(ui_colour_mix(top_colour, bottom_colour, num_f64_to_u64(t * 1000.0)));
        const std::int64_t Y = py + static_cast<std::int64_t>(row);
        // Rows above the canvas are dropped here and columns left of it below, since a negative
        // position would become a huge unsigned one in canvas_put_px.
        if (Y < 0) continue;
        for (std::uint64_t col = x0; col < x1; ++col) {
            const double v = raster_cov_at(r, col, row);
            const std::int64_t X = px + static_cast<std::int64_t>(col);
            if (v > 0.001 && X >= 0)
                canvas_put_px(p->target, static_cast<std::uint64_t>(X),
                              static_cast<std::uint64_t>(Y), c, v);
        }
    }
}

// The end is known before anything is drawn, so callers can go on from it even when the run is
// clipped away or nothing can be drawn. The width w must be the measured width of this very run,
// as it also sizes the drawing box.
double text_draw_styled(Painter* p, const TextStyle* style, std::uint32_t colour,
                        const std::uint8_t* data, std::uint64_t len, bool shaped, double x,
                        double y, double w) {
    const double end = x + w;
    if (!open_and_ready(p)) return end;
    const double s = style->size;
    const TextBox box = text_draw_box(style, x, y, w);
    // A GPU canvas with a registered hook takes the run with all its effects and leaves the raster
    // alone; without a hook the run goes on through the code below.
    if (GpuContext* g = gpu_of_canvas(p->target)) {
        if (g_gpu_draw != nullptr) {
            g_gpu_draw->fn(g, p, style, colour, data, len, x, y, w, box.x, box.y, box.w, box.h,
                           shaped, g_gpu_draw);
            return end;
        }
    }
    const Canvas* c = p->target;
    // Edges that merely touch count as outside, so a box ending exactly where the clip begins is
    // skipped.
    if (canvas_clip_x0(c) >= box.x + box.w || box.x >= canvas_clip_x1(c) ||
        canvas_clip_y0(c) >= box.y + box.h || box.y >= canvas_clip_y1(c))
        return end;
    // The cached paths know one colour and no effects. An outline that is switched on with width 0
    // still rules them out, although no outline layer is drawn for it.
    const bool plain =
        !shaped && style->shadow_on == 0 && style->outline_on == 0 && style->gradient_on == 0;
    if (plain) {
        if (text_run_cache_on()) {
            if (text_draw_cached(p, style, colour, data, len, x, y, box.x, box.y, box.w, box.h))
                return end;
        } else if (glyph_mask_on()) {
            if (text_draw_masked(p, style, colour, data, len, true, x, y, box.x, box.y, box.w,
                                 box.h, nullptr))
                return end;
        }
    }
    double ox = 0.0, oy = 0.0;
    if (!shape_begin(p, &ox, &oy, box.x, box.y, box.w, box.h, s)) return end;
    // Layers go from back to front: shadow, outline, then the text itself. Each is composited
    // before shape_begin is called for the next one, because they share the raster but not the
    // colour.
    if (style->shadow_on != 0) {
        text_draw_run(p, style, shaped, data, len, x, y, style->shadow_dx, style->shadow_dy);
        raster_finish(&p->raster);
        text_blend_coverage(p, style->shadow_colour, ox, oy);
        if (!shape_begin(p, &ox, &oy, box.x, box.y, box.w, box.h, s)) return end;
    }
    if (style->outline_on != 0 && style->outline_width > 0.0) {
        // The eight shifted copies are gathered into one coverage and blended once, so a
        // translucent outline colour is not laid over itself eight times.
        for (std::uint64_t i = 0; i < 8; ++i)
            text_draw_run(p, style, shaped, data, len, x, y,
                          text_outline_dx(i) * style->outline_width,
                          text_outline_dy(i) * style->outline_width);
        raster_finish(&p->raster);
        text_blend_coverage(p, style->outline_colour, ox, oy);
        if (!shape_begin(p, &ox, &oy, box.x, box.y, box.w, box.h, s)) return end;
    }
    text_draw_run(p, style, shaped, data, len, x, y, 0.0, 0.0);
    raster_finish(&p->raster);
    if (style->gradient_on == 0) {
        // Changes the coverage in place, so it belongs after raster_finish and before the blend.
        // Shadow, outline and gradient layers go without this correction.
        text_gamma_apply(&p->raster, text_gamma_class(canvas_color_norm(colour)));
        text_blend_coverage(p, colour, ox, oy);
    } else {
        text_blend_gradient(p, colour, style->gradient_colour, ox, oy,
                            y - font_face_ascent_px(p->font, s),
                            y + font_face_descent_px(p->font, s));
    }
    return end;
}

double text_draw_simple_aligned(Painter* p, const TextStyle* style, std::uint32_t colour,
                                const std::uint8_t* data, std::uint64_t len, std::uint32_t align,
                                double x, double y, double width) {
    // An empty run or an unready painter answers x, as if the run had no width.
    if (!open_and_ready(p) || len == 0) return x;
    // Already the unshaped path: measured without offering the text to text_shape again,
    // which also leaves a shaped line laid out in the arena untouched.
    if (width > 0.0) {
        len = text_index_at_simple(p, style, data, len, width);
        if (len == 0) return x;
    }
    // Measured after the cut, so alignment uses the bytes that are really drawn.
    const double m = text_measure_simple(p, style, data, len);
    const double start = round_start(aligned_start(align, x, width, m));
    return text_draw_styled(p, style, colour, data, len, false, start, y, m);
}

// A width of 0 or less means no cut. Shaping replaces what text_shape held before, so a caller
// cannot rely on an earlier shaped text after this call.
double text_draw(Painter* p, const TextStyle* style, std::uint32_t colour, const std::uint8_t* data,
                 std::uint64_t len, std::uint32_t align, double x, double y, double width) {
    if (!open_and_ready(p) || len == 0) return x;
    std::uint64_t n = text_shape(p, style, data, len);
    if (n == 0) return text_draw_simple_aligned(p, style, colour, data, len, align, x, y, width);
    if (width > 0.0) n = text_shaped_index_at(p, style, 0, n, width);
    return text_shaped_draw(p, style, colour, 0, n, align, x, y, width);
}

double text_draw_ellipsis(Painter* p, const TextStyle* style, std::uint32_t colour,
                          const std::uint8_t* data, std::uint64_t len, std::uint32_t align,
                          double x, double y, double width) {
    if (!open_and_ready(p) || len == 0) return x;
    if (width <= 0.0) return text_draw(p, style, colour, data, len, align, x, y, width);
    const std::uint64_t n = text_shape(p, style, data, len);
    if (n > 0) return text_shaped_draw_ellipsis(p, style, colour, 0, n, align, x, y, width);
    bool cut = false;
    // keep is the byte count of the part that leaves room for the dots; cut stays false when the
    // whole text fits.
    const std::uint64_t keep = text_fit_ellipsis(p, style, data, len, &cut, width);
    if (!cut) return text_draw(p, style, colour, data, len, align, x, y, width);
    if (keep == 0) return x;
    const double m = text_measure(p, style, data, keep);
    const double e = text_ellipsis_width(p, style);
    // Text and dots are aligned as one piece. With x = 0, width = 100, m = 70 and e = 12, right
    // alignment starts at 18; the text ends at 88 and the dots at 100. Both are then drawn
    // left-aligned with width 0, which prevents a second cut or shift.
    const double start = aligned_start(align, x, width, m + e);
    const double end = text_draw(p, style, colour, data, keep, 0, start, y, 0.0);
    return text_draw(p, style, colour, DOTS, 3, 0, end, y, 0.0);
}

std::uint64_t text_draw_wrapped(Painter* p, const TextStyle* style, std::uint32_t colour,
                                const std::uint8_t* data, std::uint64_t len, std::uint32_t align,
                                double x, double y, double width, double step,
                                std::uint64_t max_lines) {
    if (!open_and_ready(p)) return 0;
    if (len == 0 || !(width > 0.0) || max_lines == 0) return 0;
    const std::uint64_t n = text_shape(p, style, data, len);
    if (n > 0)
        return text_shaped_draw_wrapped(p, style, colour, n, align, max_lines, x, y, width, step,
                                        true);
    const bool plain = text_parts_unshaped(len);
    std::uint64_t pos = 0, lines = 0;
    double base = y;
    // Trailing spaces end the paragraph without counting as a line.
    while (pos < len && lines < max_lines) {
        const std::uint8_t* rest = data + pos;
        const std::uint64_t rest_len = len - pos;
        if (text_all_spaces(rest, rest_len)) break;
        std::uint64_t used = rest_len;
        const std::uint64_t line =
            plain ? text_wrap_line_unshaped(p, style, rest, rest_len, &used, width)
                  : text_wrap_line(p, style, rest, rest_len, &used, width);
        // Guarantees progress: without it a width too small for anything would keep the loop on
        // the same byte.
        if (used == 0) used = 1;
        ++lines;
        // The last permitted line gets the whole remainder instead of its wrapped part, so that
        // the ellipsis shows there is more. If 60 bytes remain and the wrap would use 35, all 60
        // are passed on.
        if (lines == max_lines && used < rest_len)
            text_draw_ellipsis(p, style, colour, rest, rest_len, align, x, base, width);
        else
            text_draw(p, style, colour, rest, line, align, x, base, width);
        base += step;
        pos += used;
    }
    return lines;
}

double text_draw_sized(Painter* p, std::uint32_t colour, const std::uint8_t* data,
                       std::uint64_t len, std::uint32_t align, double x, double y, double width,
                       double size) {
    TextStyle s;
    text_style_init(&s, size);
    return text_draw(p, &s, colour, data, len, align, x, y, width);
}

// The start is rounded so that the bar does not shift between pixels with the fractional pen; y
// and height pass through unchanged.
void text_draw_caret(Painter* p, std::uint32_t colour, double x, double y, double height,
                     double width) {
    shape_fill_rect(p, colour, round_start(x), y, width > 1.0 ? width : 1.0, height);
}
