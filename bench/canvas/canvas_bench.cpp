// Canvas benchmarks, our code and the peer library side by side in one run:
//   glyph outlines at 16 and 48 px against FreeType's antialiased rasteriser, both from
//   the glyph's points to 8-bit coverage (and our raster alone from lines and curves);
//   rounded-rectangle and rectangle fills against cairo and pixman; the soft shadow of a
//   200 x 120 card against a cairo mask blurred by pixman.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <ft2build.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "bench/paired.h"
#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/effect.h"
#include "lib/glim/canvas/raster.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/text/font_outline.h"

namespace {

// ---- glyph outlines ------------------------------------------------------------------

struct Seg {
    int kind;  // 1 line, 2 quad
    double x0, y0, cx, cy, x1, y1;
};
struct Glyph {
    FT_Outline outline;  // translated so its box starts at (0, 0), 26.6
    // The same points for our contour walk: (x, y, flags) triples in 26.6 with bit 0 set
    // on curve points, and each contour's first and last point.
    std::vector<std::uint32_t> points;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> contours;
    std::vector<Seg> segs;  // FreeType's decomposition of the outline, in pixels, y down
    int w, h;
};
struct GlyphSet {
    std::vector<Glyph> glyphs;
    FT_Library lib = nullptr;
};

struct Walk {
    std::vector<Seg>* segs;
    double h;  // box height in pixels, for flipping y
    double px, py;
};
inline double fx(FT_Pos v) {
    return v / 64.0;
}
int on_move(const FT_Vector* to, void* u) {
    auto* w = static_cast<Walk*>(u);
    w->px = fx(to->x);
    w->py = w->h - fx(to->y);
    return 0;
}
int on_line(const FT_Vector* to, void* u) {
    auto* w = static_cast<Walk*>(u);
    const double x = fx(to->x), y = w->h - fx(to->y);
    w->segs->push_back({1, w->px, w->py, 0, 0, x, y});
    w->px = x, w->py = y;
    return 0;
}
int on_conic(const FT_Vector* c, const FT_Vector* to, void* u) {
    auto* w = static_cast<Walk*>(u);
    const double x = fx(to->x), y = w->h - fx(to->y);
    w->segs->push_back({2, w->px, w->py, fx(c->x), w->h - fx(c->y), x, y});
    w->px = x, w->py = y;
    return 0;
}
int on_cubic(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* u) {
    return on_line(to, u);  // TrueType outlines have none
}

GlyphSet* glyphs_at(int px) {
    static GlyphSet sets[2];
    GlyphSet& s = sets[px == 16 ? 0 : 1];
    if (!s.glyphs.empty() || s.lib != nullptr) return &s;
    FT_Init_FreeType(&s.lib);
    FT_Face face = nullptr;
    if (FT_New_Face(s.lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0)
        return &s;
    FT_Set_Pixel_Sizes(face, 0, px);
    const FT_Outline_Funcs funcs = {on_move, on_line, on_conic, on_cubic, 0, 0};
    // 200 glyphs: Latin letters, digits, punctuation and accented letters.
    for (FT_ULong cp = 33; s.glyphs.size() < 200 && cp < 0x2FF; ++cp) {
        if (cp >= 0x7F && cp < 0xC0) continue;
        if (FT_Load_Char(face, cp, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) continue;
        FT_Outline* o = &face->glyph->outline;
        if (o->n_points == 0) continue;
        FT_BBox b;
        FT_Outline_Get_CBox(o, &b);
        b.xMin &= ~63;
        b.yMin &= ~63;
        b.xMax = (b.xMax + 63) & ~63;
        b.yMax = (b.yMax + 63) & ~63;
        Glyph g;
        g.w = static_cast<int>((b.xMax - b.xMin) >> 6);
        g.h = static_cast<int>((b.yMax - b.yMin) >> 6);
        FT_Outline_New(s.lib, o->n_points, o->n_contours, &g.outline);
        FT_Outline_Copy(o, &g.outline);
        FT_Outline_Translate(&g.outline, -b.xMin, -b.yMin);
        for (int i = 0; i < g.outline.n_points; ++i) {
            g.points.push_back(static_cast<std::uint32_t>(g.outline.points[i].x));
            g.points.push_back(static_cast<std::uint32_t>(g.outline.points[i].y));
            g.points.push_back(FT_CURVE_TAG(g.outline.tags[i]) == FT_CURVE_TAG_ON ? 1u : 0u);
        }
        std::uint64_t first = 0;
        for (int c = 0; c < g.outline.n_contours; ++c) {
            const auto last = static_cast<std::uint64_t>(g.outline.contours[c]);
            g.contours.push_back({first, last});
            first = last + 1;
        }
        Walk w = {&g.segs, static_cast<double>(g.h), 0, 0};
        FT_Outline_Decompose(&g.outline, &funcs, &w);
        s.glyphs.push_back(std::move(g));
    }
    return &s;
}

// What our side is handed and what it ends with:
//  - points: the glyph's points and contours (as FreeType's side gets them), walked into
//    lines and curves by our outline reader's contour walk (font_walk_contour, one raster
//    path per contour, as the glyph source draws), finished into coverage bytes by
//    raster_finish_bytes: the same input and output as FreeType's FT_Outline_Render;
//  - path / calls: the outline already decomposed into lines and curves in doubles
//    (outside the timing), one raster_path per glyph or one call per segment: the raster
//    alone, ending in coverage cells (cells) or in coverage bytes (bytes).
enum class Feed { points, path, calls };

struct OursGlyphs {
    GlyphSet* s;
    std::vector<std::vector<RasterPiece>> pieces;
    std::vector<double> cells = std::vector<double>(256 * 256);
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(256 * 256);
    Raster r;
    explicit OursGlyphs(GlyphSet* set) : s(set) {
        for (const Glyph& g : s->glyphs) {
            pieces.emplace_back();
            for (const Seg& k : g.segs)
                pieces.back().push_back(
                    {k.kind == 1 ? RASTER_LINE : RASTER_QUAD, k.x0, k.y0, k.cx, k.cy, k.x1, k.y1});
        }
        raster_init(&r);
        raster_attach(&r, cells.data(), cells.size() * sizeof(double));
    }
    // One glyph; its coverage bytes at out (w per row) when bytes is set.
    void glyph(std::size_t i, Feed feed, bool bytes) {
        const Glyph& g = s->glyphs[i];
        raster_reset(&r, g.w, g.h, 0, 0);
        if (feed == Feed::points) {
            // 26.6 units, y up from the box's bottom: the upright placement of a glyph.
            const FontPlacement pl = {0, static_cast<double>(g.h), 1.0 / 64, 1, 0, 0, 1, 0, 0};
            for (const auto& [first, last] : g.contours)
                font_walk_contour(&r, g.points.data(), first, last, &pl);
        } else if (feed == Feed::path) {
            raster_path(&r, pieces[i].data(), pieces[i].size());
        } else {
            for (const Seg& k : g.segs) {
                if (k.kind == 1)
                    raster_line_to(&r, k.x0, k.y0, k.x1, k.y1);
                else
                    raster_quad(&r, k.x0, k.y0, k.cx, k.cy, k.x1, k.y1);
            }
        }
        if (bytes)
            raster_finish_bytes(&r, out.data(), static_cast<std::uint64_t>(g.w));
        else
            raster_finish(&r);
        benchmark::DoNotOptimize(cells.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Out of line, so that a profile can count each side's calls (callgrind
    // --toggle-collect='*Glyphs::all*').
    [[gnu::noinline]] void all(Feed feed, bool bytes) {
        for (std::size_t i = 0; i < s->glyphs.size(); ++i) glyph(i, feed, bytes);
    }
};

// FreeType: the outline rendered into a cleared 8-bit gray bitmap.
struct PeerGlyphs {
    GlyphSet* s;
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(256 * 256);
    explicit PeerGlyphs(GlyphSet* set) : s(set) {}
    void glyph(Glyph& g) {
        FT_Bitmap bm;
        std::memset(&bm, 0, sizeof bm);
        bm.rows = g.h;
        bm.width = g.w;
        bm.pitch = g.w;
        bm.buffer = out.data();
        bm.num_grays = 256;
        bm.pixel_mode = FT_PIXEL_MODE_GRAY;
        std::memset(out.data(), 0, static_cast<std::size_t>(g.w) * g.h);
        FT_Raster_Params p;
        std::memset(&p, 0, sizeof p);
        p.target = &bm;
        p.source = &g.outline;
        p.flags = FT_RASTER_FLAG_AA;
        FT_Outline_Render(s->lib, &g.outline, &p);
        benchmark::DoNotOptimize(out.data());
    }
    [[gnu::noinline]] void all() {
        for (Glyph& g : s->glyphs) glyph(g);
    }
};

void BM_GlyphOurs(benchmark::State& st, bool bytes, Feed feed) {
    GlyphSet* s = glyphs_at(static_cast<int>(st.range(0)));
    if (s->glyphs.empty()) {
        st.SkipWithError("DejaVuSans.ttf not found");
        return;
    }
    OursGlyphs o(s);
    for (auto _ : st) o.all(feed, bytes);
    st.SetItemsProcessed(st.iterations() * s->glyphs.size());
}

void BM_GlyphFreeType(benchmark::State& st) {
    GlyphSet* s = glyphs_at(static_cast<int>(st.range(0)));
    if (s->glyphs.empty()) {
        st.SkipWithError("DejaVuSans.ttf not found");
        return;
    }
    PeerGlyphs p(s);
    for (auto _ : st) p.all();
    st.SetItemsProcessed(st.iterations() * s->glyphs.size());
}

// Ours and FreeType's in alternating batches of the 200 glyphs: the ratio counter.
void BM_GlyphRatio(benchmark::State& st, bool bytes, Feed feed) {
    GlyphSet* s = glyphs_at(static_cast<int>(st.range(0)));
    if (s->glyphs.empty()) {
        st.SkipWithError("DejaVuSans.ttf not found");
        return;
    }
    OursGlyphs o(s);
    PeerGlyphs p(s);
    bench::paired(
        st, 2, [&] { o.all(feed, bytes); }, [&] { p.all(); });
}

BENCHMARK_CAPTURE(BM_GlyphOurs, points_bytes, true, Feed::points)->Arg(16)->Arg(48);
BENCHMARK_CAPTURE(BM_GlyphOurs, cells, false, Feed::path)->Arg(16)->Arg(48);
BENCHMARK_CAPTURE(BM_GlyphOurs, bytes, true, Feed::path)->Arg(16)->Arg(48);
BENCHMARK_CAPTURE(BM_GlyphOurs, cells_calls, false, Feed::calls)->Arg(16)->Arg(48);
BENCHMARK(BM_GlyphFreeType)->Arg(16)->Arg(48);
BENCHMARK_CAPTURE(BM_GlyphRatio, points_bytes, true, Feed::points)->Arg(16)->Arg(48);
BENCHMARK_CAPTURE(BM_GlyphRatio, bytes, true, Feed::path)->Arg(16)->Arg(48);
BENCHMARK_CAPTURE(BM_GlyphRatio, cells, false, Feed::path)->Arg(16)->Arg(48);

// Our bytes from the points against FreeType's bitmap, glyph by glyph, printed before the
// timings: both sides draw the same outlines (the curves are flattened differently).
void compare_glyphs() {
    std::printf("glyph coverage, ours (points, raster_finish_bytes) against FT_Outline_Render:\n");
    for (int px : {16, 48}) {
        GlyphSet* s = glyphs_at(px);
        if (s->glyphs.empty()) return;
        OursGlyphs o(s);
        PeerGlyphs p(s);
        int max_diff = 0;
        double sum = 0;
        std::uint64_t pixels = 0;
        for (std::size_t i = 0; i < s->glyphs.size(); ++i) {
            Glyph& g = s->glyphs[i];
            o.glyph(i, Feed::points, true);
            p.glyph(g);
            const std::size_t n = static_cast<std::size_t>(g.w) * g.h;
            for (std::size_t k = 0; k < n; ++k) {
                const int d = std::abs(static_cast<int>(o.out[k]) - p.out[k]);
                max_diff = std::max(max_diff, d);
                sum += d;
            }
            pixels += n;
        }
        std::printf("  %2d px: %zu glyphs, %llu pixels, max diff %d, mean diff %.3f (1/255)\n", px,
                    s->glyphs.size(), static_cast<unsigned long long>(pixels), max_diff,
                    pixels ? sum / static_cast<double>(pixels) : 0.0);
    }
    std::fflush(stdout);
}

// ---- fills ---------------------------------------------------------------------------

constexpr int CW = 700, CH = 520;

struct Ours {
    Canvas c;
    Painter p;
    Ours() {
        canvas_clear_record(&c);
        canvas_alloc(&c, CW, CH);
        for (std::uint64_t i = 0; i < c.width * c.height; ++i) c.pixels[i] = 0xFFE0D0C0;
        canvas_painter_init(&p);
        canvas_painter_open(&p, &c, CW, CH);
    }
    static Ours& get() {
        static Ours o;
        return o;
    }
};

struct Cairo {
    cairo_surface_t* s;
    cairo_t* cr;
    Cairo() {
        s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, CW, CH);
        cr = cairo_create(s);
        cairo_set_source_rgb(cr, 0.75, 0.8, 0.9);
        cairo_paint(cr);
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

struct RRect {
    double w, h, r;
};
const RRect kRRects[] = {{100, 40, 8}, {640, 480, 16}};

void BM_RRectOurs(benchmark::State& st) {
    Ours& o = Ours::get();
    const RRect k = kRRects[st.range(0)];
    const std::uint32_t colours[2] = {0xFF3366CC, 0xFFCC6633};
    int i = 0;
    for (auto _ : st) {
        shape_fill_rrect(&o.p, colours[i++ & 1], 10.3, 10.6, k.w, k.h, k.r);
        benchmark::DoNotOptimize(o.c.pixels);
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(k.w * k.h));
}

void BM_RRectCairo(benchmark::State& st) {
    Cairo& c = Cairo::get();
    const RRect k = kRRects[st.range(0)];
    int i = 0;
    for (auto _ : st) {
        if (i++ & 1)
            cairo_set_source_rgb(c.cr, 0.2, 0.4, 0.8);
        else
            cairo_set_source_rgb(c.cr, 0.8, 0.4, 0.2);
        cairo_rrect(c.cr, 10.3, 10.6, k.w, k.h, k.r);
        cairo_fill(c.cr);
        cairo_surface_flush(c.s);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(c.s));
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(k.w * k.h));
}

BENCHMARK(BM_RRectOurs)->Arg(0)->Arg(1);
BENCHMARK(BM_RRectCairo)->Arg(0)->Arg(1);

// Rectangle fills: 0 opaque whole-pixel, 1 translucent whole-pixel, 2 translucent
// fractional (antialiased edges), all 640 x 480.
void BM_RectOurs(benchmark::State& st) {
    Ours& o = Ours::get();
    const int kind = static_cast<int>(st.range(0));
    const std::uint32_t colour = kind == 0 ? 0xFF3366CC : 0x803366CC;
    const double off = kind == 2 ? 0.4 : 0.0;
    for (auto _ : st) {
        canvas_fill_rect(&o.c, colour, 10 + off, 10 + off, 650 + off, 490 + off);
        benchmark::DoNotOptimize(o.c.pixels);
    }
    st.SetItemsProcessed(st.iterations() * 640 * 480);
}

void BM_RectCairo(benchmark::State& st) {
    Cairo& c = Cairo::get();
    const int kind = static_cast<int>(st.range(0));
    const double off = kind == 2 ? 0.4 : 0.0;
    cairo_set_source_rgba(c.cr, 0.2, 0.4, 0.8, kind == 0 ? 1.0 : 128 / 255.0);
    for (auto _ : st) {
        cairo_rectangle(c.cr, 10 + off, 10 + off, 640, 480);
        cairo_fill(c.cr);
        cairo_surface_flush(c.s);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(c.s));
    }
    st.SetItemsProcessed(st.iterations() * 640 * 480);
}

void BM_RectPixman(benchmark::State& st) {
    static std::vector<std::uint32_t> buf(CW * CH, 0xFFC0D0E0);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, CW, CH, buf.data(), CW * 4);
    const int kind = static_cast<int>(st.range(0));
    // Premultiplied 16-bit colour: 0x3366CC at alpha 255 or 128.
    const std::uint16_t a = kind == 0 ? 0xFFFF : 0x8080;
    const auto pm = [&](std::uint32_t c8) {
        return static_cast<std::uint16_t>(c8 * 257u * a / 0xFFFFu);
    };
    const pixman_color_t col = {pm(0x33), pm(0x66), pm(0xCC), a};
    const pixman_rectangle16_t rect = {10, 10, 640, 480};
    for (auto _ : st) {
        pixman_image_fill_rectangles(kind == 0 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, dst, &col, 1,
                                     &rect);
        benchmark::DoNotOptimize(buf.data());
    }
    pixman_image_unref(dst);
    st.SetItemsProcessed(st.iterations() * 640 * 480);
}

BENCHMARK(BM_RectOurs)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_RectCairo)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_RectPixman)->Arg(0)->Arg(1);

// ---- soft shadow ---------------------------------------------------------------------

constexpr double SX = 40, SY = 30, SW = 200, SH = 120, SR = 8, LIFT = 6, BLUR = 16;

void BM_ShadowOurs(benchmark::State& st) {
    Ours& o = Ours::get();
    for (auto _ : st) {
        effect_shadow_rrect(&o.p, 0x60000000, SX, SY, SW, SH, SR, LIFT, BLUR);
        benchmark::DoNotOptimize(o.c.pixels);
    }
}

// The usual library route: the card's rounded rectangle into an A8 mask (cairo), blurred
// by a Gaussian of sigma blur / 2 in two separable passes (pixman convolution filters:
// a horizontal pass into a second A8 mask, then the vertical pass while compositing OVER).
std::vector<pixman_fixed_t> gauss_kernel(int taps_x, int taps_y, const std::vector<double>& g) {
    std::vector<pixman_fixed_t> k(4 + taps_x + taps_y);
    k[0] = pixman_int_to_fixed(taps_x);
    k[1] = pixman_int_to_fixed(taps_y);
    k[2] = k[3] = pixman_int_to_fixed(0);  // no subpixel phases
    for (int i = 0; i < taps_x; ++i)
        k[4 + i] = taps_x == 1 ? pixman_fixed_1 : pixman_double_to_fixed(g[i]);
    for (int i = 0; i < taps_y; ++i)
        k[4 + taps_x + i] = taps_y == 1 ? pixman_fixed_1 : pixman_double_to_fixed(g[i]);
    return k;
}

void BM_ShadowCairoPixman(benchmark::State& st) {
    static std::vector<std::uint32_t> buf(CW * CH, 0xFFC0D0E0);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, CW, CH, buf.data(), CW * 4);
    const int pad = static_cast<int>(BLUR * 1.5);
    const int mw = static_cast<int>(SW) + 2 * pad, mh = static_cast<int>(SH) + 2 * pad;
    const int radius = static_cast<int>(BLUR);
    const int taps = 2 * radius + 1;
    const double sigma = BLUR / 2.0;
    std::vector<double> g(taps);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += g[i + radius] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& v : g) v /= sum;
    const std::vector<pixman_fixed_t> kx = gauss_kernel(taps, 1, g), ky = gauss_kernel(1, taps, g);
    pixman_color_t black = {0, 0, 0, 0x6060};
    pixman_image_t* solid = pixman_image_create_solid_fill(&black);
    const int stride = (mw + 3) & ~3;
    std::vector<std::uint32_t> tmp(static_cast<std::size_t>(stride / 4) * mh);
    pixman_image_t* mid = pixman_image_create_bits(PIXMAN_a8, mw, mh, tmp.data(), stride);
    pixman_image_set_filter(mid, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, ky.data(),
                            static_cast<int>(ky.size()));
    for (auto _ : st) {
        cairo_surface_t* ms = cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh);
        cairo_t* cr = cairo_create(ms);
        cairo_rrect(cr, pad, pad + LIFT, SW, SH, SR);
        cairo_fill(cr);
        cairo_surface_flush(ms);
        pixman_image_t* mask = pixman_image_create_bits(
            PIXMAN_a8, mw, mh, reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(ms)),
            cairo_image_surface_get_stride(ms));
        pixman_image_set_filter(mask, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, kx.data(),
                                static_cast<int>(kx.size()));
        pixman_image_composite32(PIXMAN_OP_SRC, mask, nullptr, mid, 0, 0, 0, 0, 0, 0, mw, mh);
        pixman_image_composite32(PIXMAN_OP_OVER, solid, mid, dst, 0, 0, 0, 0,
                                 static_cast<int>(SX) - pad, static_cast<int>(SY) - pad, mw, mh);
        pixman_image_unref(mask);
        cairo_destroy(cr);
        cairo_surface_destroy(ms);
        benchmark::DoNotOptimize(buf.data());
    }
    pixman_image_unref(mid);
    pixman_image_unref(solid);
    pixman_image_unref(dst);
}

BENCHMARK(BM_ShadowOurs);
BENCHMARK(BM_ShadowCairoPixman);

}  // namespace

int main(int argc, char** argv) {
    compare_glyphs();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
