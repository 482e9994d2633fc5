/*
 * Draws one line of text through an affine matrix by gathering its glyph outlines in one coverage
 * raster, then blending that raster in a single pass. Layout happens before the matrix: the text
 * is cut, measured and aligned in plain coordinates, and only the line box and each glyph's origin
 * and shape are mapped. The raster and the outline scratch belong to one call, so every exit after
 * they are obtained has to release them.
 */
#include "lib/glim/xform_text/xform_text.h"

#include <cmath>

#include "lib/glim/canvas/shape.h"
#include "lib/glim/canvas/xform_draw.h"
#include "lib/glim/text/font_outline.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_measure.h"
#include "platform/memory.h"

double xform_draw_text(Painter* p, const XformStack* stack, std::uint32_t colour,
                       const std::uint8_t* text, std::uint64_t len, std::int32_t align, double x,
                       double baseline, double w, double size) {
    if (p == nullptr || stack == nullptr || text == nullptr) return x;
    const Canvas* canvas = canvas_painter_target(p);
    if (canvas == nullptr) return x;
    if (len == 0 || !(size > 0.0) || !(w > 0.0)) return x;
    FontFace* face = canvas_painter_font(p);
    if (!font_face_ready(face)) return x;
    const Xform m = xform_stack_top(stack);
    // A NaN determinant is as singular as 0: nothing of the text would land anywhere.
    const double det = xform_det(m);
    if (!(det != 0.0) || std::isnan(det)) return x;

    // From here on n replaces len, so neither the drawing nor the kerning looks at a character
    // that was cut off.
    const std::uint64_t n = text_index_at_sized(p, text, len, size, w);
    if (n == 0) return x;
    const double tw = text_measure_sized(p, text, n, size);
    double x0 = x;
    // With w = 100 and tw = 60, centred text starts at x + 20 and right-aligned text at x + 40.
    if (align == 1)
        x0 = x + (w - tw) / 2.0;
    else if (align == 2)
        x0 = x + w - tw;

    const double asc = text_ascent_px(p, size), desc = text_descent_px(p, size);
    // The box has a one-pixel margin. All four corners are mapped, because under rotation or skew
    // any of them can become an extreme.
    const double bx[4] = {x0 - 1.0, x0 + tw + 1.0, x0 + tw + 1.0, x0 - 1.0};
    const double by[4] = {baseline - asc - 1.0, baseline - asc - 1.0, baseline + desc + 1.0,
                          baseline + desc + 1.0};
    double minx = xform_apply_x(m, bx[0], by[0]), maxx = minx;
    double miny = xform_apply_y(m, bx[0], by[0]), maxy = miny;
    for (int i = 1; i < 4; ++i) {
        const double X = xform_apply_x(m, bx[i], by[i]), Y = xform_apply_y(m, bx[i], by[i]);
        minx = xform_min(minx, X);
        miny = xform_min(miny, Y);
        maxx = xform_max(maxx, X);
        maxy = xform_max(maxy, Y);
    }
    XformCov cov = xform_cov_new(minx, miny, maxx, maxy, canvas->width, canvas->height);
    if (!cov.ok) return x0 + tw;
    auto* scratch = static_cast<std::uint32_t*>(plat::page_alloc(XFORM_TEXT_SCRATCH));
    if (scratch == nullptr) {
        xform_cov_free(&cov);
        return x0 + tw;
    }

    const FontFile* file = font_face_file(face);
    const std::uint32_t upem = font_face_upem(face);
    // Font units to pixels: size 16 at 2048 units per em gives 1/128. The fallback of 1000 avoids
    // dividing by zero.
    const double s = size / static_cast<double>(upem != 0 ? upem : 1000);
    double pen = x0;
    std::uint64_t i = 0;
    while (i < n) {
        std::uint64_t l = 1;
        const std::uint32_t cp = xform_utf8_decode(text, n, i, &l);
        // A zero length would keep the loop on the same byte forever.
        if (l == 0) l = 1;
        const std::uint32_t g = font_glyph_index(file, cp);
        // The pen advances in untransformed space and is mapped here for each glyph. Negating b
        // and c is what a flip of the y axis on both sides does to a matrix.
        font_outline_glyph(file, g, &cov.raster, scratch, XFORM_TEXT_SCRATCH, 0,
                           xform_apply_x(m, pen, baseline), xform_apply_y(m, pen, baseline), s, m.a,
                           -m.b, -m.c, m.d, 0.0, 0.0);
        double adv = font_face_advance_px(face, cp, size);
        if (i + l < n) {
            std::uint64_t l2 = 1;
            const std::uint32_t cp2 = xform_utf8_decode(text, n, i + l, &l2);
            adv += font_face_kern_px(face, cp, cp2, size);
        }
        pen += adv;
        i += l;
    }
    raster_finish(&cov.raster);
    shape_blit_coverage(p, &cov.raster, cov.origin_x, cov.origin_y, colour);
    plat::page_free(scratch, XFORM_TEXT_SCRATCH);
    xform_cov_free(&cov);
    return x0 + tw;
}
