// Effect benchmarks, our code and the peer library side by side in one run:
//   box2 and the Gaussian against pixman's separable convolution (two passes);
//   a rotated image against pixman's bilinear transform; a rotated rounded rectangle
//   against cairo; a group-opacity layer against cairo's push/pop group; merged
//   rounded-rectangle groups (culled, unculled) against cairo's unmerged fills; the
//   frosted-glass panel (rebuild and the two reuse modes) against a pixman pipeline of
//   the same steps, and the backdrop hash alone.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "lib/glim/canvas/blur.h"
#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/effect_layer.h"
#include "lib/glim/canvas/glass.h"
#include "lib/glim/canvas/image.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/canvas/shape_merge.h"
#include "lib/glim/canvas/xform.h"
#include "lib/glim/canvas/xform_draw.h"

namespace {

using u32 = std::uint32_t;

constexpr int CW = 1024, CH = 768;

// A premultiplied pattern with some structure: gradients and a checkerboard.
void pattern(u32* px, int w, int h, u32 seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const u32 r = static_cast<u32>(x * 255 / (w > 1 ? w - 1 : 1));
            const u32 g = static_cast<u32>(y * 255 / (h > 1 ? h - 1 : 1));
            const u32 b = ((x >> 4) ^ (y >> 4)) & 1 ? 200u : 40u;
            px[y * w + x] = r | g << 8 | b << 16 | 0xFF000000u;
        }
    for (int i = 0; i < w * h / 64; ++i) px[rng() % static_cast<u32>(w * h)] = 0xFFFFFFFFu;
}

struct Ours {
    Canvas c;
    Painter p;
    Ours(int w, int h) {
        canvas_clear_record(&c);
        canvas_alloc(&c, static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h));
        pattern(c.pixels, w, h, 1);
        canvas_painter_init(&p);
        canvas_painter_open(&p, &c, static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h));
    }
    static Ours& get() {
        static Ours o(CW, CH);
        return o;
    }
};

struct Cairo {
    std::vector<u32> buf;
    cairo_surface_t* s;
    cairo_t* cr;
    Cairo() : buf(CW * CH) {
        pattern(buf.data(), CW, CH, 1);
        s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buf.data()),
                                                CAIRO_FORMAT_ARGB32, CW, CH, CW * 4);
        cr = cairo_create(s);
    }
    static Cairo& get() {
        static Cairo c;
        return c;
    }
};

void cairo_rrect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// ---- blur ----------------------------------------------------------------------------

struct Size {
    int w, h;
};
// The kind 0 level 1 glass band of a 300 x 200 panel, and a larger picture.
const Size kBlurSizes[] = {{168, 118}, {640, 360}};

// Sigma of three box passes of radius r.
double box_sigma(int r) {
    return std::sqrt(3.0 * ((2.0 * r + 1) * (2.0 * r + 1) - 1.0) / 12.0);
}

void BM_Box2(benchmark::State& st) {
    const Size s = kBlurSizes[st.range(0)];
    const int r = static_cast<int>(st.range(1));
    std::vector<u32> a(static_cast<std::size_t>(s.w) * s.h), b(a.size());
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(s.w));
    pattern(a.data(), s.w, s.h, 2);
    for (auto _ : st) {
        box2(a.data(), b.data(), sums.data(), s.w, s.h, r);
        benchmark::DoNotOptimize(a.data());
    }
    st.SetItemsProcessed(st.iterations() * s.w * s.h);
}

void BM_Gauss(benchmark::State& st) {
    const Size s = kBlurSizes[st.range(0)];
    const double sigma = box_sigma(static_cast<int>(st.range(1)));
    std::vector<u32> a(static_cast<std::size_t>(s.w) * s.h);
    pattern(a.data(), s.w, s.h, 2);
    for (auto _ : st) {
        blur_gauss(a.data(), s.w, s.h, sigma);
        benchmark::DoNotOptimize(a.data());
    }
    st.SetItemsProcessed(st.iterations() * s.w * s.h);
}

std::vector<pixman_fixed_t> conv_kernel(int taps_x, int taps_y, const std::vector<double>& g) {
    std::vector<pixman_fixed_t> k(4 + taps_x + taps_y);
    k[0] = pixman_int_to_fixed(taps_x);
    k[1] = pixman_int_to_fixed(taps_y);
    k[2] = k[3] = pixman_int_to_fixed(0);
    for (int i = 0; i < taps_x; ++i)
        k[4 + i] = taps_x == 1 ? pixman_fixed_1 : pixman_double_to_fixed(g[i]);
    for (int i = 0; i < taps_y; ++i)
        k[4 + taps_x + i] = taps_y == 1 ? pixman_fixed_1 : pixman_double_to_fixed(g[i]);
    return k;
}

// A normalised Gaussian of 2 ceil(3 sigma) + 1 taps.
std::vector<double> gauss_taps(double sigma) {
    const int R = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> g(2 * R + 1);
    double sum = 0;
    for (int i = -R; i <= R; ++i) sum += g[i + R] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& v : g) v /= sum;
    return g;
}

// pixman's separable convolution filter, one pass along rows into a scratch image and
// one down the columns back, edges repeated (PIXMAN_REPEAT_PAD), as box2 and the
// Gaussian clamp theirs.
struct PixmanBlur {
    std::vector<u32> a, b;
    pixman_image_t *ia, *ib;
    std::vector<pixman_fixed_t> kx, ky;
    int w, h;
    PixmanBlur(int w_, int h_, double sigma)
        : a(static_cast<std::size_t>(w_) * h_), b(a.size()), w(w_), h(h_) {
        pattern(a.data(), w, h, 2);
        ia = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, a.data(), w * 4);
        ib = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, b.data(), w * 4);
        const std::vector<double> g = gauss_taps(sigma);
        const int n = static_cast<int>(g.size());
        kx = conv_kernel(n, 1, g);
        ky = conv_kernel(1, n, g);
        pixman_image_set_filter(ia, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, kx.data(),
                                static_cast<int>(kx.size()));
        pixman_image_set_filter(ib, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, ky.data(),
                                static_cast<int>(ky.size()));
        pixman_image_set_repeat(ia, PIXMAN_REPEAT_PAD);
        pixman_image_set_repeat(ib, PIXMAN_REPEAT_PAD);
    }
    ~PixmanBlur() {
        pixman_image_unref(ia);
        pixman_image_unref(ib);
    }
    void run() {
        pixman_image_composite32(PIXMAN_OP_SRC, ia, nullptr, ib, 0, 0, 0, 0, 0, 0, w, h);
        pixman_image_set_filter(ia, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, ib, nullptr, ia, 0, 0, 0, 0, 0, 0, w, h);
        pixman_image_set_filter(ia, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, kx.data(),
                                static_cast<int>(kx.size()));
    }
};

void BM_BlurPixman(benchmark::State& st) {
    const Size s = kBlurSizes[st.range(0)];
    PixmanBlur pb(s.w, s.h, box_sigma(static_cast<int>(st.range(1))));
    for (auto _ : st) {
        pb.run();
        benchmark::DoNotOptimize(pb.a.data());
    }
    st.SetItemsProcessed(st.iterations() * s.w * s.h);
}

BENCHMARK(BM_Box2)->ArgsProduct({{0, 1}, {1, 3, 8, 60}});
BENCHMARK(BM_Gauss)->ArgsProduct({{0, 1}, {1, 3, 8}});
BENCHMARK(BM_BlurPixman)->ArgsProduct({{0, 1}, {1, 3, 8}});

// ---- rotated image -------------------------------------------------------------------

constexpr int IMG = 256;
constexpr double IX = 384, IY = 256;

std::vector<std::uint8_t>& image_bytes() {
    static std::vector<std::uint8_t> px = [] {
        std::vector<std::uint8_t> v(IMG * IMG * 4);
        std::vector<u32> w(IMG * IMG);
        pattern(w.data(), IMG, IMG, 3);
        std::memcpy(v.data(), w.data(), v.size());
        return v;
    }();
    return px;
}

// The image turned by deg about its centre, its corner at (IX, IY).
Xform image_matrix(double deg) {
    XformStack s = xform_stack_init();
    xform_stack_translate(&s, IX, IY);
    xform_stack_rotate_about(&s, deg, IMG / 2.0, IMG / 2.0);
    return xform_stack_top(&s);
}

void BM_XformImageOurs(benchmark::State& st) {
    Ours& o = Ours::get();
    const double deg = static_cast<double>(st.range(0));
    XformStack s = xform_stack_init();
    xform_stack_concat(&s, image_matrix(deg));
    ImageView v;
    image_view_init(&v, image_bytes().data(), IMG, IMG, 0);
    for (auto _ : st) {
        xform_draw_image(&o.p, &s, &v, 0, 0, IMG, IMG, 1.0);
        benchmark::DoNotOptimize(o.c.pixels);
    }
    st.SetItemsProcessed(st.iterations() * IMG * IMG);
}

// pixman: the inverse matrix as the source transform, bilinear, composited OVER over the
// mapped bounding box.
void BM_XformImagePixman(benchmark::State& st) {
    static std::vector<u32> buf(CW * CH);
    pattern(buf.data(), CW, CH, 1);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, CW, CH, buf.data(), CW * 4);
    // The straight image premultiplied once (pixman composites premultiplied sources).
    std::vector<u32> pre(IMG * IMG);
    std::memcpy(pre.data(), image_bytes().data(), pre.size() * 4);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8b8g8r8, IMG, IMG, pre.data(), IMG * 4);
    const Xform m = image_matrix(static_cast<double>(st.range(0)));
    bool ok = false;
    const Xform inv = xform_invert(m, &ok);
    pixman_f_transform_t ft;
    ft.m[0][0] = inv.a, ft.m[0][1] = inv.c, ft.m[0][2] = inv.tx;
    ft.m[1][0] = inv.b, ft.m[1][1] = inv.d, ft.m[1][2] = inv.ty;
    ft.m[2][0] = 0, ft.m[2][1] = 0, ft.m[2][2] = 1;
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &ft);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (double cx : {0.0, double(IMG)})
        for (double cy : {0.0, double(IMG)}) {
            const double X = xform_apply_x(m, cx, cy), Y = xform_apply_y(m, cx, cy);
            x0 = std::fmin(x0, X), y0 = std::fmin(y0, Y), x1 = std::fmax(x1, X),
            y1 = std::fmax(y1, Y);
        }
    const int bx = static_cast<int>(std::floor(x0)), by = static_cast<int>(std::floor(y0));
    const int bw = static_cast<int>(std::ceil(x1)) + 1 - bx,
              bh = static_cast<int>(std::ceil(y1)) + 1 - by;
    for (auto _ : st) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, bx, by, 0, 0, bx, by, bw, bh);
        benchmark::DoNotOptimize(buf.data());
    }
    st.SetItemsProcessed(st.iterations() * IMG * IMG);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

BENCHMARK(BM_XformImageOurs)->Arg(30)->Arg(90);
BENCHMARK(BM_XformImagePixman)->Arg(30)->Arg(90);

// ---- rotated rounded rectangle -------------------------------------------------------

constexpr double RX = 300, RY = 200, RW = 200, RH = 60, RR = 12, RDEG = 15;

void BM_XformRRectOurs(benchmark::State& st) {
    Ours& o = Ours::get();
    XformStack s = xform_stack_init();
    xform_stack_rotate_about(&s, RDEG, RX + RW / 2, RY + RH / 2);
    const u32 colours[2] = {0xFF3366CC, 0xFFCC6633};
    int i = 0;
    for (auto _ : st) {
        xform_fill_rrect(&o.p, &s, colours[i++ & 1], RX, RY, RW, RH, RR);
        benchmark::DoNotOptimize(o.c.pixels);
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(RW * RH));
}

void BM_XformRRectCairo(benchmark::State& st) {
    Cairo& c = Cairo::get();
    int i = 0;
    for (auto _ : st) {
        cairo_save(c.cr);
        cairo_translate(c.cr, RX + RW / 2, RY + RH / 2);
        cairo_rotate(c.cr, RDEG * M_PI / 180);
        cairo_translate(c.cr, -(RX + RW / 2), -(RY + RH / 2));
        if (i++ & 1)
            cairo_set_source_rgb(c.cr, 0.2, 0.4, 0.8);
        else
            cairo_set_source_rgb(c.cr, 0.8, 0.4, 0.2);
        cairo_rrect(c.cr, RX, RY, RW, RH, RR);
        cairo_fill(c.cr);
        cairo_restore(c.cr);
        cairo_surface_flush(c.s);
        benchmark::DoNotOptimize(c.buf.data());
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(RW * RH));
}

BENCHMARK(BM_XformRRectOurs);
BENCHMARK(BM_XformRRectCairo);

// ---- group-opacity layer -------------------------------------------------------------

constexpr double LX = 200, LY = 150, LW = 400, LH = 300, LM = 64;

// One group: two overlapping rounded rectangles faded together at alpha 128; the layer
// box is the group's rectangle plus the margin.
void BM_LayerOurs(benchmark::State& st) {
    Ours& o = Ours::get();
    effect_layer_push(&o.p, LX, LY, LW, LH, LM);  // first use: the layer's pixels
    effect_layer_pop(&o.p, 128);
    for (auto _ : st) {
        effect_layer_push(&o.p, LX, LY, LW, LH, LM);
        shape_fill_rrect(&o.p, 0xFF3366CC, LX, LY, LW * 0.7, LH, 16);
        shape_fill_rrect(&o.p, 0xFFCC6633, LX + LW * 0.3, LY + 40, LW * 0.7, LH - 80, 16);
        effect_layer_pop(&o.p, 128);
        benchmark::DoNotOptimize(o.c.pixels);
    }
    st.SetItemsProcessed(st.iterations() *
                         static_cast<std::int64_t>((LW + 2 * LM) * (LH + 2 * LM)));
}

// The same with nothing but the two shapes (the cost of the layer is the difference).
void BM_LayerDirect(benchmark::State& st) {
    Ours& o = Ours::get();
    for (auto _ : st) {
        shape_fill_rrect(&o.p, 0xFF3366CC, LX, LY, LW * 0.7, LH, 16);
        shape_fill_rrect(&o.p, 0xFFCC6633, LX + LW * 0.3, LY + 40, LW * 0.7, LH - 80, 16);
        benchmark::DoNotOptimize(o.c.pixels);
    }
}

// cairo: clipped to the same box so that the group surface has the box's size.
void BM_LayerCairo(benchmark::State& st) {
    Cairo& c = Cairo::get();
    for (auto _ : st) {
        cairo_save(c.cr);
        cairo_rectangle(c.cr, LX - LM, LY - LM, LW + 2 * LM + 1, LH + 2 * LM + 1);
        cairo_clip(c.cr);
        cairo_push_group(c.cr);
        cairo_set_source_rgb(c.cr, 0.8, 0.4, 0.2);
        cairo_rrect(c.cr, LX, LY, LW * 0.7, LH, 16);
        cairo_fill(c.cr);
        cairo_set_source_rgb(c.cr, 0.2, 0.4, 0.8);
        cairo_rrect(c.cr, LX + LW * 0.3, LY + 40, LW * 0.7, LH - 80, 16);
        cairo_fill(c.cr);
        cairo_pop_group_to_source(c.cr);
        cairo_paint_with_alpha(c.cr, 128.0 / 255.0);
        cairo_restore(c.cr);
        cairo_surface_flush(c.s);
        benchmark::DoNotOptimize(c.buf.data());
    }
    st.SetItemsProcessed(st.iterations() *
                         static_cast<std::int64_t>((LW + 2 * LM) * (LH + 2 * LM)));
}

BENCHMARK(BM_LayerOurs);
BENCHMARK(BM_LayerDirect);
BENCHMARK(BM_LayerCairo);

// ---- merged groups -------------------------------------------------------------------

// n rounded rectangles in a 600 x 80 row with gaps of 6 px, merged with k = 8.
struct Row {
    double x, w;
};
std::vector<Row> row_of(int n) {
    std::vector<Row> r;
    const double gap = 6, w = (600 - gap * (n - 1)) / n;
    for (int i = 0; i < n; ++i) r.push_back({40 + i * (w + gap), w});
    return r;
}
constexpr double MY = 500, MH = 80, MR = 10, MK = 8;

// Mode 0 one colour with culling, 1 one colour without, 2 per-shape colours with culling.
void BM_MergeOurs(benchmark::State& st) {
    Ours& o = Ours::get();
    const int n = static_cast<int>(st.range(0));
    const int mode = static_cast<int>(st.range(1));
    ShapeMerge sm = shape_merge_init(MK);
    int i = 0;
    for (const Row& r : row_of(n)) {
        shape_merge_add(&sm, r.x, MY, r.w, MH, MR);
        shape_merge_set_color(&sm, sm.count - 1, (i++ & 1) ? 0xFF3366CC : 0xFFCC6633);
    }
    for (auto _ : st) {
        if (mode == 2)
            shape_merge_fill_colors(&o.p, &sm);
        else
            shape_merge_fill_cull(&o.p, &sm, 0xFF3366CC, mode == 0);
        benchmark::DoNotOptimize(o.c.pixels);
    }
    st.counters["solid_tiles"] = static_cast<double>(sm.solid_tiles);
    st.counters["pixel_tiles"] = static_cast<double>(sm.pixel_tiles);
    st.counters["evaluations"] = static_cast<double>(sm.evaluations);
    st.SetItemsProcessed(st.iterations() * 600 * 80);
}

// cairo: the same rounded rectangles filled one by one, unmerged.
void BM_MergeCairoUnmerged(benchmark::State& st) {
    Cairo& c = Cairo::get();
    const std::vector<Row> rows = row_of(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        cairo_set_source_rgb(c.cr, 0.2, 0.4, 0.8);
        for (const Row& r : rows) cairo_rrect(c.cr, r.x, MY, r.w, MH, MR);
        cairo_fill(c.cr);
        cairo_surface_flush(c.s);
        benchmark::DoNotOptimize(c.buf.data());
    }
    st.SetItemsProcessed(st.iterations() * 600 * 80);
}

BENCHMARK(BM_MergeOurs)->ArgsProduct({{2, 8, 16}, {0, 1, 2}});
BENCHMARK(BM_MergeCairoUnmerged)->Arg(2)->Arg(8)->Arg(16);

// ---- frosted glass -------------------------------------------------------------------

constexpr int GX = 300, GY = 200, GW = 360, GH = 240, GR = 16;

struct GlassCase {
    int kind, level;
};
const GlassCase kGlass[] = {{0, 1}, {0, 2}, {1, 1}, {2, 2}};

// The backdrop stays in its own canvas so that reuse is possible frame after frame.
struct GlassScene {
    Ours backdrop{CW, CH};
    Ours target{CW, CH};
    static GlassScene& get() {
        static GlassScene g;
        return g;
    }
};

// Hash mode 2 rebuilds every time; 0 hashes the backdrop and reuses; 1 reuses at once.
void BM_GlassOurs(benchmark::State& st) {
    GlassScene& g = GlassScene::get();
    const GlassCase k = kGlass[st.range(0)];
    const std::int64_t mode = st.range(1);
    GlassParams p;
    glass_preset(&p, k.kind, k.level, false);
    GlassState* s = glass_slot(0);
    glass_render(s, &g.target.c, &g.backdrop.c, GX, GY, GW, GH, GR, &p, mode);
    const std::uint64_t rebuilds = s->rebuilds;
    for (auto _ : st) {
        glass_render(s, &g.target.c, &g.backdrop.c, GX, GY, GW, GH, GR, &p, mode);
        benchmark::DoNotOptimize(g.target.c.pixels);
    }
    st.counters["rebuilt"] =
        static_cast<double>(s->rebuilds - rebuilds) / static_cast<double>(st.iterations());
    st.SetItemsProcessed(st.iterations() * GW * GH);
}

// The library route of one rebuild with pixman: the backdrop region reduced by the
// same block size (bilinear), blurred by two separable Gaussian passes of the box
// blur's sigma, the band enlarged again (bilinear) into the panel, the tint composited
// over it and the panel composited through its rounded-rectangle mask (an A8 mask drawn
// once by cairo, as our shape is cached).
void BM_GlassPixman(benchmark::State& st) {
    GlassScene& g = GlassScene::get();
    const GlassCase k = kGlass[st.range(0)];
    GlassParams p;
    glass_preset(&p, k.kind, k.level, false);
    const int t = 1 << p.shift;
    const int M = static_cast<int>(2 * p.blur_radius * t + p.refraction_strength + t + 2);
    const int u = (GW + 2 * M) / t + 2, v = (GH + 2 * M) / t + 2;
    pixman_image_t* back =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, CW, CH, g.backdrop.c.pixels, CW * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, CW, CH, g.target.c.pixels, CW * 4);
    PixmanBlur blur(u, v, box_sigma(static_cast<int>(p.blur_radius)));
    pixman_f_transform_t f;
    pixman_transform_t tr;
    pixman_f_transform_init_scale(&f, t, t);
    pixman_transform_from_pixman_f_transform(&tr, &f);
    pixman_image_set_transform(back, &tr);
    pixman_image_set_filter(back, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(back, PIXMAN_REPEAT_PAD);
    std::vector<u32> panel(GW * GH);
    pixman_image_t* pan = pixman_image_create_bits(PIXMAN_a8b8g8r8, GW, GH, panel.data(), GW * 4);
    pixman_image_t* band = pixman_image_create_bits(PIXMAN_a8b8g8r8, u, v, blur.a.data(), u * 4);
    pixman_f_transform_init_scale(&f, 1.0 / t, 1.0 / t);
    pixman_f_transform_translate(&f, nullptr, static_cast<double>(M) / t,
                                 static_cast<double>(M) / t);
    pixman_transform_from_pixman_f_transform(&tr, &f);
    pixman_image_set_transform(band, &tr);
    pixman_image_set_filter(band, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const std::uint16_t ta = static_cast<std::uint16_t>(p.tint_a * 257);
    pixman_color_t tint = {ta, ta, ta, ta};
    pixman_image_t* solid = pixman_image_create_solid_fill(&tint);
    cairo_surface_t* ms = cairo_image_surface_create(CAIRO_FORMAT_A8, GW, GH);
    cairo_t* cr = cairo_create(ms);
    cairo_rrect(cr, 0, 0, GW, GH, GR);
    cairo_fill(cr);
    cairo_surface_flush(ms);
    pixman_image_t* mask = pixman_image_create_bits(
        PIXMAN_a8, GW, GH, reinterpret_cast<u32*>(cairo_image_surface_get_data(ms)),
        cairo_image_surface_get_stride(ms));
    for (auto _ : st) {
        // Band pixel (i, j) covers the block from (GX - M + j t, GY - M + i t).
        pixman_image_composite32(PIXMAN_OP_SRC, back, nullptr, blur.ia, (GX - M) / t, (GY - M) / t,
                                 0, 0, 0, 0, u, v);
        blur.run();
        pixman_image_composite32(PIXMAN_OP_SRC, band, nullptr, pan, 0, 0, 0, 0, 0, 0, GW, GH);
        pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, pan, 0, 0, 0, 0, 0, 0, GW, GH);
        pixman_image_composite32(PIXMAN_OP_OVER, pan, mask, dst, 0, 0, 0, 0, GX, GY, GW, GH);
        benchmark::DoNotOptimize(g.target.c.pixels);
    }
    st.SetItemsProcessed(st.iterations() * GW * GH);
    pixman_image_unref(mask);
    cairo_destroy(cr);
    cairo_surface_destroy(ms);
    pixman_image_unref(solid);
    pixman_image_unref(band);
    pixman_image_unref(pan);
    pixman_image_unref(dst);
    pixman_image_unref(back);
}

BENCHMARK(BM_GlassOurs)->ArgsProduct({{0, 1, 2, 3}, {2, 0, 1}});
BENCHMARK(BM_GlassPixman)->DenseRange(0, 3);

// The backdrop hash over a 1024 x 768 region at stride 1 and 4.
void BM_BackdropHash(benchmark::State& st) {
    Ours& o = Ours::get();
    const std::int64_t stride = st.range(0);
    for (auto _ : st)
        benchmark::DoNotOptimize(glass_backdrop_hash(o.c.pixels, CW, 0, 0, CW, CH, stride));
    st.SetBytesProcessed(st.iterations() * CW * CH * 4);
}

BENCHMARK(BM_BackdropHash)->Arg(1)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
