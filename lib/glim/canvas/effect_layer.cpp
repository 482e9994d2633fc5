#include "lib/glim/canvas/effect_layer.h"

#include <cstring>

#include "lib/base/num.h"
#include "lib/glim/canvas/gpu_hooks.h"
#include "platform/memory.h"

namespace {

struct LayerState {
    Canvas* layers;  // LAYER_DEPTH records, allocated together
    std::uint64_t depth;
    std::uint64_t refusals;
    Canvas* saved[LAYER_DEPTH];
    std::int64_t box[LAYER_DEPTH][4];  // x0, y0, x1, y1, half-open
    std::uint32_t busy[LAYER_DEPTH];
    // The painter whose pushes are open (null while none is): the others' pushes are
    // refused and their pops do nothing, so no painter ends another's layer.
    Painter* owner;
};

LayerState g_layer;

// Integer coordinate of a layer box edge: truncated toward zero, then clamped.
std::int64_t edge(double v, std::int64_t hi) {
    return effect_clamp(num_f64_to_i64(v), 0, hi);
}

// Whole-pixel clip edge: trunc(edge + 0.5) within 0..limit.
std::int64_t clip_edge(double v, std::int64_t limit) {
    return effect_clamp(num_f64_to_i64(v + 0.5), 0, limit);
}

std::int64_t size_i64(std::uint64_t v) {
    return v > (std::uint64_t{1} << 62) ? (std::int64_t{1} << 62) : static_cast<std::int64_t>(v);
}

// Each byte c of a pixel word as the nearest integer to c x alpha / 255, two bytes at a
// time in 16-bit fields (255 x 255 + 128 still fits one field).
inline std::uint32_t scale_px(std::uint32_t px, std::uint32_t alpha) {
    const std::uint32_t m = 0x00FF00FFu;
    std::uint32_t rb = (px & m) * alpha + 0x00800080u;
    std::uint32_t ga = ((px >> 8) & m) * alpha + 0x00800080u;
    rb = ((rb + ((rb >> 8) & m)) >> 8) & m;
    ga = ((ga + ((ga >> 8) & m)) >> 8) & m;
    return rb | ga << 8;
}

// The runs below have no branches per pixel, so that they vectorise. Scaling leaves 0 at
// 0, so every pixel takes the same path.
void scale_run(std::uint32_t* __restrict px, std::size_t n, std::uint32_t alpha) {
    for (std::size_t i = 0; i < n; ++i) px[i] = scale_px(px[i], alpha);
}

// Source over destination: an opaque pixel scales the parent by 0 (a copy), and a pixel
// of alpha 0 adds nothing to the parent scaled by 255 (unchanged), whatever its colour
// bytes hold.
void over_run(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = src[i];
        const std::uint32_t a = v >> 24;
        const std::uint32_t add = a != 0 ? v : 0;
        dst[i] = scale_px(dst[i], 255 - a) + add;
    }
}

bool refuse() {
    ++g_layer.refusals;
    return false;
}

}  // namespace

std::int64_t effect_clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

std::uint64_t effect_layer_size() {
    return sizeof(Canvas);
}

Canvas* effect_layer_canvas(std::uint64_t i) {
    if (i >= LAYER_DEPTH) return nullptr;
    if (g_layer.layers == nullptr) {
        void* mem = plat::page_alloc(LAYER_DEPTH * sizeof(Canvas));
        if (mem == nullptr) return nullptr;
        g_layer.layers = static_cast<Canvas*>(mem);
        for (std::uint64_t k = 0; k < LAYER_DEPTH; ++k) canvas_clear_record(&g_layer.layers[k]);
    }
    return &g_layer.layers[i];
}

std::uint64_t effect_layer_depth() {
    return g_layer.depth;
}

std::uint64_t effect_layer_refusals() {
    return g_layer.refusals;
}

std::uint32_t effect_layer_scale(std::uint32_t px, std::uint32_t alpha) {
    return scale_px(px, alpha);
}

bool effect_layer_push(Painter* p, double x, double y, double w, double h, double margin) {
    const std::uint64_t d = g_layer.depth;
    if (d == 0) g_layer.owner = p;
    if (p != g_layer.owner) return refuse();  // not counted: its pop is no one's
    g_layer.depth = d + 1;
    if (d >= LAYER_DEPTH) return refuse();
    g_layer.busy[d] = 1;
    Canvas* t = p != nullptr ? canvas_painter_target(p) : nullptr;
    if (t == nullptr) return refuse();
    const std::uint64_t tw = t->width, th = t->height;
    Canvas* L = effect_layer_canvas(d);
    if (L == nullptr) return refuse();
    if (canvas_valid(L) && (L->width != tw || L->height != th)) canvas_free(L);
    if (!canvas_valid(L)) {
        // A fresh mapping is zero-filled: the whole layer starts transparent.
        if (!canvas_alloc(L, tw, th)) return refuse();
    }
    const std::int64_t W = size_i64(tw), H = size_i64(th);
    const std::int64_t x0 = edge(x - margin, W), y0 = edge(y - margin, H);
    const std::int64_t x1 = edge(x + w + margin + 1.0, W), y1 = edge(y + h + margin + 1.0, H);
    g_layer.box[d][0] = x0;
    g_layer.box[d][1] = y0;
    g_layer.box[d][2] = x1;
    g_layer.box[d][3] = y1;
    if (x1 > x0) {
        const std::size_t n = static_cast<std::size_t>(x1 - x0) * 4;
        for (std::int64_t row = y0; row < y1; ++row)
            std::memset(L->pixels + static_cast<std::uint64_t>(row) * tw + x0, 0, n);
    }
    g_layer.saved[d] = canvas_painter_swap_target(p, L);
    g_layer.busy[d] = 0;
    return true;
}

void effect_layer_pop(Painter* p, std::uint32_t alpha) {
    if (g_layer.depth == 0 || p != g_layer.owner) return;
    const std::uint64_t d = g_layer.depth - 1;
    g_layer.depth = d;
    if (d == 0) g_layer.owner = nullptr;
    if (d >= LAYER_DEPTH || g_layer.busy[d] != 0 || p == nullptr) return;
    Canvas* L = canvas_painter_target(p);
    Canvas* P = g_layer.saved[d];
    canvas_painter_swap_target(p, P);
    const std::int64_t x0 = g_layer.box[d][0], y0 = g_layer.box[d][1];
    const std::int64_t x1 = g_layer.box[d][2], y1 = g_layer.box[d][3];
    if (x1 <= x0 || y1 <= y0 || alpha == 0 || L == nullptr || P == nullptr || L == P) return;
    if (alpha > 255) alpha = 255;
    const std::uint64_t lw = L->width;
    if (alpha < 255)
        for (std::int64_t row = y0; row < y1; ++row)
            scale_run(L->pixels + static_cast<std::uint64_t>(row) * lw + x0,
                      static_cast<std::size_t>(x1 - x0), alpha);
    if (GpuContext* g = gpu_of_canvas(P)) {
        gpu_hooks()->blit_pixels(g, L->pixels, lw * 4, lw, L->height, x0, y0, x1, y1);
        return;
    }
    if (P->valid == 0) return;
    const std::int64_t pw = size_i64(P->width), ph = size_i64(P->height);
    std::int64_t cx0 = clip_edge(canvas_clip_x0(P), pw), cy0 = clip_edge(canvas_clip_y0(P), ph);
    std::int64_t cx1 = clip_edge(canvas_clip_x1(P), pw), cy1 = clip_edge(canvas_clip_y1(P), ph);
    if (cx0 < x0) cx0 = x0;
    if (cy0 < y0) cy0 = y0;
    if (cx1 > x1) cx1 = x1;
    if (cy1 > y1) cy1 = y1;
    // The layer has the parent's size, so the box lies inside both.
    if (cx1 > size_i64(lw)) cx1 = size_i64(lw);
    if (cy1 > size_i64(L->height)) cy1 = size_i64(L->height);
    if (cx1 <= cx0 || cy1 <= cy0) return;
    for (std::int64_t row = cy0; row < cy1; ++row)
        over_run(P->pixels + static_cast<std::uint64_t>(row) * P->width + cx0,
                 L->pixels + static_cast<std::uint64_t>(row) * lw + cx0,
                 static_cast<std::size_t>(cx1 - cx0));
}
