// Text against FreeType, in one run:
//  - drawing one 60-character line of DejaVu Sans at 14 px onto an RGBA canvas: ours
//    through text_draw with warm caches (the run drawn before at the same place) and
//    cold (both caches emptied before every draw); the peers blend each glyph's bitmap
//    onto a canvas of the same size at the kerned pen position: warm, from FreeType's
//    own caches (FTC character-map and small-bitmap caches), cold, rendering every glyph
//    (FT_Load_Glyph without hinting, FT_Render_Glyph), both with the arithmetic of our
//    blend; and the first peer (rendering, an integer blend), kept for comparison;
//  - measuring a 2,000-character paragraph and counting its lines wrapped to 300 px
//    (per character).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/paired.h"
#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_cache.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_gamma.h"
#include "lib/glim/text/text_measure.h"

namespace {

const char* const SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const LINE = "Sphinx of black quartz, judge my vow: five boxing wizards ju";
constexpr double SIZE = 14;
constexpr std::uint64_t W = 640, H = 64;
constexpr double PEN_X = 16, BASELINE = 38;
constexpr std::uint32_t INK = 0xFF202830;

std::string paragraph() {
    const char* words[] = {"layout", "of",      "the",   "start", "menu",     "keeps",
                           "every",  "label",   "short", "and",   "readable", "while",
                           "search", "results", "wrap",  "into",  "several",  "lines"};
    std::string p;
    for (std::uint64_t i = 0; p.size() < 2000; ++i) {
        if (!p.empty()) p += ' ';
        p += words[(i * 7 + i / 5) % 18];
    }
    p.resize(2000);
    return p;
}

struct Env {
    bool ok = false;
    std::vector<std::uint8_t> image;
    FontFace face;
    Canvas canvas, ft_canvas;
    Painter painter;
    TextStyle style;
    FT_Library lib = nullptr;
    FT_Face ft = nullptr;
    std::string para = paragraph();
};

Env& env() {
    static Env e;
    static bool once = false;
    if (once) return e;
    once = true;
    std::ifstream in(SANS, std::ios::binary);
    e.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    font_face_init(&e.face);
    if (e.image.empty() || !font_open(&e.face.file, e.image.data(), e.image.size())) {
        std::fprintf(stderr, "missing %s\n", SANS);
        return e;
    }
    e.face.ready = 1;
    text_gamma_set(0, 0);  // as the system sets it
    canvas_clear_record(&e.canvas);
    canvas_clear_record(&e.ft_canvas);
    if (!canvas_alloc(&e.canvas, W, H) || !canvas_alloc(&e.ft_canvas, W, H)) return e;
    canvas_painter_init(&e.painter);
    if (!canvas_painter_open(&e.painter, &e.canvas, W + 2, H + 3)) return e;
    canvas_painter_set_font(&e.painter, &e.face);
    text_style_init(&e.style, SIZE);
    if (FT_Init_FreeType(&e.lib) != 0 ||
        FT_New_Memory_Face(e.lib, e.image.data(), static_cast<FT_Long>(e.image.size()), 0, &e.ft) !=
            0 ||
        FT_Set_Pixel_Sizes(e.ft, 0, static_cast<FT_UInt>(SIZE)) != 0)
        return e;
    e.ok = std::strlen(LINE) == 60;
    return e;
}

void empty_caches() {
    glyph_mask_flush();
    if (TextRunCache* c = text_run_cache()) text_run_evict(c, c->budget);
}

double draw_ours(Env& e) {
    return text_draw(&e.painter, &e.style, INK, reinterpret_cast<const std::uint8_t*>(LINE), 60, 0,
                     PEN_X, BASELINE, 0);
}

// Blends of the peer's glyph coverage bytes onto its canvas. Old: the first peer's
// integer blend per channel, (c a + d (255 - a) + 127) / 255. Ours: the arithmetic of our
// blend of cached text coverage (text_blend_inside): full coverage stores the opaque
// word, partial coverage v = a / 255 blends each channel as byte(c v + d (1 - v)) with
// byte(u) = trunc(min(u x 255 + 0.5, 255)), two channels at a time in SSE2.
enum class Blend { old_int, ours };

// One glyph's rows of coverage bytes with its top-left pixel at (x0, y0), clipped to the
// canvas once per glyph.
template <Blend B>
void blend_glyph(Canvas& c, const std::uint8_t* bytes, long pitch, long w, long h, long x0,
                 long y0) {
    const std::uint32_t r = (INK >> 16) & 0xFF, g = (INK >> 8) & 0xFF, b = INK & 0xFF;
    const double rgb1[4] = {TEXT_UNITS.v[r], TEXT_UNITS.v[g], TEXT_UNITS.v[b], 1.0};
    const std::uint32_t word = canvas_opaque_word(INK);
    const long cw = static_cast<long>(c.width), ch = static_cast<long>(c.height);
    const long c0 = x0 < 0 ? -x0 : 0, c1 = x0 + w > cw ? cw - x0 : w;
    const long r0 = y0 < 0 ? -y0 : 0, r1 = y0 + h > ch ? ch - y0 : h;
    for (long row = r0; row < r1; ++row) {
        const std::uint8_t* src = bytes + row * pitch;
        std::uint32_t* dst = c.pixels + (y0 + row) * cw + x0;
        for (long col = c0; col < c1; ++col) {
            const std::uint32_t a = src[col];
            if (a == 0) continue;
            if (B == Blend::ours) {
                if (a == 255)
                    dst[col] = word;
                else
                    dst[col] = text_over_partial(dst[col], rgb1, TEXT_UNITS.v[a]);
            } else {
                auto* d = reinterpret_cast<std::uint8_t*>(dst + col);
                d[0] = static_cast<std::uint8_t>((r * a + d[0] * (255 - a) + 127) / 255);
                d[1] = static_cast<std::uint8_t>((g * a + d[1] * (255 - a) + 127) / 255);
                d[2] = static_cast<std::uint8_t>((b * a + d[2] * (255 - a) + 127) / 255);
                d[3] = static_cast<std::uint8_t>((255 * a + d[3] * (255 - a) + 127) / 255);
            }
        }
    }
}

// The FreeType loop without a cache: render each glyph and blend its coverage bytes, pen
// in 26.6. (The peers' draws are out of line, as text_draw is, for profiles.)
template <Blend B>
[[gnu::noinline]] void draw_freetype(Env& e) {
    FT_Face f = e.ft;
    FT_Pos pen = static_cast<FT_Pos>(PEN_X * 64);
    FT_UInt prev = 0;
    for (const char* p = LINE; *p != 0; ++p) {
        const FT_UInt gi = FT_Get_Char_Index(f, static_cast<unsigned char>(*p));
        if (prev != 0) {
            FT_Vector k;
            FT_Get_Kerning(f, prev, gi, FT_KERNING_UNFITTED, &k);
            pen += k.x;
        }
        prev = gi;
        if (FT_Load_Glyph(f, gi, FT_LOAD_NO_HINTING) != 0) continue;
        if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_Bitmap& bm = f->glyph->bitmap;
        blend_glyph<B>(e.ft_canvas, bm.buffer, bm.pitch, bm.width, bm.rows,
                       (pen >> 6) + f->glyph->bitmap_left,
                       static_cast<long>(BASELINE) - f->glyph->bitmap_top);
        pen += f->glyph->advance.x;
    }
}

// The warm peer: FreeType's own caches (FTC_Manager with its character-map cache and its
// small-bitmap cache, glyphs rendered unhinted at 14 px), filled by an earlier draw of the
// line; every draw looks each character and glyph up and blends as ours does. The filling
// draw keeps a reference on every node it used: FreeType 2.12.1's caches here keep only
// the latest unreferenced node (whatever the byte budget), so without the references every
// lookup of the line would render its glyph again.
FT_Error open_face(FTC_FaceID, FT_Library lib, FT_Pointer data, FT_Face* face) {
    const Env& e = *static_cast<const Env*>(data);
    return FT_New_Memory_Face(lib, e.image.data(), static_cast<FT_Long>(e.image.size()), 0, face);
}

struct FtCache {
    bool ok = false;
    FTC_Manager manager = nullptr;
    FTC_CMapCache cmaps = nullptr;
    FTC_SBitCache sbits = nullptr;
    FTC_ImageTypeRec type{};
    FTC_ScalerRec scaler{};
    std::vector<FTC_Node> pinned;
};

FtCache& ft_cache(Env& e) {
    static FtCache c;
    static bool once = false;
    if (once) return c;
    once = true;
    if (FTC_Manager_New(e.lib, 1, 1, 0, open_face, &e, &c.manager) != 0 ||
        FTC_CMapCache_New(c.manager, &c.cmaps) != 0 || FTC_SBitCache_New(c.manager, &c.sbits) != 0)
        return c;
    auto* id = reinterpret_cast<FTC_FaceID>(&e);
    c.type = {id, static_cast<FT_UInt>(SIZE), static_cast<FT_UInt>(SIZE),
              FT_LOAD_RENDER | FT_LOAD_NO_HINTING};
    c.scaler = {id, static_cast<FT_UInt>(SIZE), static_cast<FT_UInt>(SIZE), 1, 0, 0};
    c.ok = true;
    return c;
}

[[gnu::noinline]] void draw_freetype_cached(Env& e, FtCache& c, bool pin = false) {
    FT_Size size = nullptr;
    if (FTC_Manager_LookupSize(c.manager, &c.scaler, &size) != 0) return;
    FT_Face f = size->face;
    FT_Pos pen = static_cast<FT_Pos>(PEN_X * 64);
    FT_UInt prev = 0;
    for (const char* p = LINE; *p != 0; ++p) {
        const FT_UInt gi =
            FTC_CMapCache_Lookup(c.cmaps, c.type.face_id, -1, static_cast<unsigned char>(*p));
        if (prev != 0) {
            FT_Vector k;
            FT_Get_Kerning(f, prev, gi, FT_KERNING_UNFITTED, &k);
            pen += k.x;
        }
        prev = gi;
        FTC_SBit sb = nullptr;
        FTC_Node node = nullptr;
        if (FTC_SBitCache_Lookup(c.sbits, &c.type, gi, &sb, pin ? &node : nullptr) != 0) continue;
        if (node != nullptr) c.pinned.push_back(node);
        if (sb->buffer != nullptr)
            blend_glyph<Blend::ours>(e.ft_canvas, sb->buffer, sb->pitch, sb->width, sb->height,
                                     (pen >> 6) + sb->left, static_cast<long>(BASELINE) - sb->top);
        pen += static_cast<FT_Pos>(sb->xadvance) * 64;
    }
}

void BM_LineWarm(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) {
        st.SkipWithError("set-up failed");
        return;
    }
    empty_caches();
    draw_ours(e);
    for (auto _ : st) benchmark::DoNotOptimize(draw_ours(e));
    st.SetItemsProcessed(st.iterations() * 60);
}
BENCHMARK(BM_LineWarm);

void BM_LineCold(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) {
        st.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : st) {
        st.PauseTiming();
        empty_caches();
        st.ResumeTiming();
        benchmark::DoNotOptimize(draw_ours(e));
    }
    st.SetItemsProcessed(st.iterations() * 60);
}
BENCHMARK(BM_LineCold);

void BM_LineFreeType(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) {
        st.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : st) {
        draw_freetype<Blend::old_int>(e);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * 60);
}
BENCHMARK(BM_LineFreeType);

// The render loop with our blend: the cold peer.
void BM_LineFreeTypeRender(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) {
        st.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : st) {
        draw_freetype<Blend::ours>(e);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * 60);
}
BENCHMARK(BM_LineFreeTypeRender);

// FreeType's caches, warm, with our blend: the warm peer.
void BM_LineFreeTypeCache(benchmark::State& st) {
    Env& e = env();
    FtCache& c = ft_cache(e);
    if (!e.ok || !c.ok) {
        st.SkipWithError("set-up failed");
        return;
    }
    if (c.pinned.empty()) draw_freetype_cached(e, c, true);
    for (auto _ : st) {
        draw_freetype_cached(e, c);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * 60);
}
BENCHMARK(BM_LineFreeTypeCache);

// Ours and the peer's draws alternating within each iteration; the ratio counter.
//   warm: our run-cache hit against FreeType's warm caches (both blends ours);
//   warm_old: the same against the first peer (rendering, integer blend);
//   cold: our draw with both caches emptied before it (untimed) against the render
//   loop with our blend; cold_old: against the first peer.
enum class Pair { warm, warm_old, cold, cold_old };

void BM_LineRatio(benchmark::State& st, Pair pair) {
    Env& e = env();
    FtCache& c = ft_cache(e);
    if (!e.ok || !c.ok) {
        st.SkipWithError("set-up failed");
        return;
    }
    empty_caches();
    draw_ours(e);
    if (c.pinned.empty()) draw_freetype_cached(e, c, true);
    const auto ours = [&] { benchmark::DoNotOptimize(draw_ours(e)); };
    const auto nothing = [] {};
    switch (pair) {
        case Pair::warm:
            bench::paired(st, 20, ours, [&] {
                draw_freetype_cached(e, c);
                benchmark::ClobberMemory();
            });
            break;
        case Pair::warm_old:
            bench::paired(st, 20, ours, [&] {
                draw_freetype<Blend::old_int>(e);
                benchmark::ClobberMemory();
            });
            break;
        case Pair::cold:
        case Pair::cold_old:
            bench::paired_prepared(st, 10, empty_caches, ours, nothing, [&] {
                if (pair == Pair::cold)
                    draw_freetype<Blend::ours>(e);
                else
                    draw_freetype<Blend::old_int>(e);
                benchmark::ClobberMemory();
            });
            break;
    }
}
BENCHMARK_CAPTURE(BM_LineRatio, warm, Pair::warm);
BENCHMARK_CAPTURE(BM_LineRatio, warm_old, Pair::warm_old);
BENCHMARK_CAPTURE(BM_LineRatio, cold, Pair::cold);
BENCHMARK_CAPTURE(BM_LineRatio, cold_old, Pair::cold_old);

void BM_MeasureParagraph(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) {
        st.SkipWithError("set-up failed");
        return;
    }
    const auto* d = reinterpret_cast<const std::uint8_t*>(e.para.data());
    for (auto _ : st)
        benchmark::DoNotOptimize(text_measure(&e.painter, &e.style, d, e.para.size()));
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(e.para.size()));
}
BENCHMARK(BM_MeasureParagraph);

void BM_WrapParagraph(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) {
        st.SkipWithError("set-up failed");
        return;
    }
    const auto* d = reinterpret_cast<const std::uint8_t*>(e.para.data());
    std::uint64_t lines = 0;
    for (auto _ : st) {
        lines =
            text_count_lines(&e.painter, &e.style, d, e.para.size(), 300.0, std::uint64_t{1000});
        benchmark::DoNotOptimize(lines);
    }
    st.counters["lines"] = static_cast<double>(lines);
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(e.para.size()));
}
BENCHMARK(BM_WrapParagraph);

// Before the timings: the ink each side puts down for one draw of the line onto a cleared
// canvas (the sum of the alpha bytes, in pixels of full coverage), and the pixels it
// touched, so that the sides are seen to draw the same text.
void compare_draws() {
    Env& e = env();
    FtCache& c = ft_cache(e);
    if (!e.ok || !c.ok) return;
    const auto ink = [](const Canvas& cv, const char* who) {
        std::uint64_t sum = 0, touched = 0;
        for (std::uint64_t i = 0; i < cv.width * cv.height; ++i) {
            sum += cv.pixels[i] >> 24;
            touched += cv.pixels[i] != 0;
        }
        std::printf("  %-36s ink %7.1f px, %5llu pixels touched\n", who, sum / 255.0,
                    static_cast<unsigned long long>(touched));
    };
    const auto clear = [](Canvas& cv) {
        std::memset(cv.pixels, 0, cv.width * cv.height * sizeof(std::uint32_t));
    };
    std::printf("one draw of the line onto a cleared canvas:\n");
    empty_caches();
    clear(e.canvas);
    draw_ours(e);
    ink(e.canvas, "ours (text_draw)");
    clear(e.ft_canvas);
    draw_freetype<Blend::ours>(e);
    ink(e.ft_canvas, "FreeType render loop, our blend");
    clear(e.ft_canvas);
    draw_freetype<Blend::old_int>(e);
    ink(e.ft_canvas, "FreeType render loop, integer blend");
    clear(e.ft_canvas);
    if (c.pinned.empty()) draw_freetype_cached(e, c, true);
    clear(e.ft_canvas);
    draw_freetype_cached(e, c);
    ink(e.ft_canvas, "FreeType caches, our blend");
    // The peer's blend against ours (text_blend_inside) on the same coverage: every
    // glyph bitmap of the line as bytes and as doubles, over the same background.
    std::uint64_t differing = 0, blended = 0;
    for (const char* p = LINE; *p != 0; ++p) {
        if (FT_Load_Char(e.ft, static_cast<unsigned char>(*p), FT_LOAD_NO_HINTING) != 0 ||
            FT_Render_Glyph(e.ft->glyph, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const FT_Bitmap& bm = e.ft->glyph->bitmap;
        std::vector<double> cells(static_cast<std::size_t>(bm.width) * bm.rows);
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x)
                cells[y * bm.width + x] = TEXT_UNITS.v[bm.buffer[y * bm.pitch + x]];
        for (std::uint64_t i = 0; i < W * H; ++i)
            e.canvas.pixels[i] = e.ft_canvas.pixels[i] =
                static_cast<std::uint32_t>(i * 2654435761u);
        blend_glyph<Blend::ours>(e.ft_canvas, bm.buffer, bm.pitch, bm.width, bm.rows, 10, 10);
        if (!text_blend_inside(&e.canvas, cells.data(), bm.width, bm.width, bm.rows, 10, 10, INK))
            continue;
        blended += bm.width * bm.rows;
        for (std::uint64_t i = 0; i < W * H; ++i)
            differing += e.canvas.pixels[i] != e.ft_canvas.pixels[i];
    }
    std::printf("  peer blend against text_blend_inside: %llu pixels differ of %llu blended\n",
                static_cast<unsigned long long>(differing),
                static_cast<unsigned long long>(blended));
    clear(e.canvas);
    clear(e.ft_canvas);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    compare_draws();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
