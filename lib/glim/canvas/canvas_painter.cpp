/*
 * Sets up the drawing context and hands out its parts; no pixel is drawn here. Init has to come
 * first, because open leaves the font, the lookup plan and the fallback slots as it finds them.
 * Open sets ready to 0 on entry and to 1 at its very end, so a painter whose coverage or scratch
 * buffer could not be had stays not ready.
 */
#include "lib/glim/canvas/canvas_painter.h"

#include <cmath>
#include <cstring>

#include "lib/glim/ui_records/ui_colour.h"
#include "lib/glim/unicode/ucd.h"
#include "platform/memory.h"

void canvas_painter_init(Painter* p) {
    std::memset(p, 0, sizeof *p);
    raster_init(&p->raster);
    gsub_plan_init(&p->gsub);
}

bool canvas_painter_open(Painter* p, Canvas* canvas, std::uint64_t w, std::uint64_t h) {
    p->ready = 0;
    p->target = canvas;
    p->max_width = w;
    p->max_height = h;
    // An all-ones size counts as a failed allocation and never reaches page_alloc.
    const std::uint64_t bytes = raster_cells_bytes(w, h);
    void* cells = bytes == ~std::uint64_t{0} ? nullptr : plat::page_alloc(bytes);
    if (cells == nullptr) return false;
    p->coverage = static_cast<double*>(cells);
    p->coverage_size = bytes;
    raster_attach(&p->raster, p->coverage, bytes);
    void* scratch = plat::page_alloc(PAINTER_SCRATCH_BYTES);
    if (scratch == nullptr) return false;
    p->scratch = static_cast<std::uint8_t*>(scratch);
    p->ucd = ucd_create();
    p->arena = nullptr;
    if (p->ucd != nullptr) {
        p->arena = static_cast<ShapeArena*>(plat::page_alloc(text_arena_size()));
        // Without an arena the block is given up too, so later code finds both or neither.
        if (p->arena == nullptr) {
            ucd_destroy(p->ucd);
            p->ucd = nullptr;
        }
    }
    p->ready = 1;
    return true;
}

std::uint64_t canvas_painter_ready(const Painter* p) {
    return p->ready;
}
Canvas* canvas_painter_target(const Painter* p) {
    return p->target;
}

Canvas* canvas_painter_swap_target(Painter* p, Canvas* canvas) {
    Canvas* old = p->target;
    p->target = canvas;
    return old;
}

void canvas_painter_set_font(Painter* p, FontFace* font) {
    p->font = font;
}
FontFace* canvas_painter_font(const Painter* p) {
    return p->font;
}

FontFace* canvas_painter_fallback_font(const Painter* p, std::uint64_t index) {
    return index >= 1 && index <= 3 ? p->fallback[index] : nullptr;
}

std::uint32_t canvas_color_norm(std::uint32_t c) {
    return (c >> 24) == 0 ? ui_colour_opaque(c) : c;
}

double canvas_floor(double x) {
    // For -2.5 the truncation gives -2, which is above x, so the result is -3; 2.5 stays at 2.
    const double t = std::trunc(x);
    return t > x ? t - 1.0 : t;
}

double canvas_clamp(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}
