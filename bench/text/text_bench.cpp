// Text against FreeType, in one run:
//  - drawing one 60-character line of DejaVu Sans at 14 px onto an RGBA canvas: ours
//    through text_draw with warm caches (the run drawn before at the same place) and
//    cold (both caches emptied before every draw), against a straightforward FreeType
//    loop that renders every glyph (FT_Load_Glyph without hinting, FT_Render_Glyph) and
//    blends its bitmap onto a canvas of the same size at the kerned pen position;
//  - measuring a 2,000-character paragraph and counting its lines wrapped to 300 px
//    (per character).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// The FreeType loop: render each glyph and blend its coverage bytes, pen in 26.6.
void draw_freetype(Env& e) {
    FT_Face f = e.ft;
    const std::uint32_t r = (INK >> 16) & 0xFF, g = (INK >> 8) & 0xFF, b = INK & 0xFF;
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
        const long x0 = (pen >> 6) + f->glyph->bitmap_left;
        const long y0 = static_cast<long>(BASELINE) - f->glyph->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
            const long y = y0 + row;
            if (y < 0 || y >= static_cast<long>(H)) continue;
            const unsigned char* src = bm.buffer + row * bm.pitch;
            std::uint8_t* dst = reinterpret_cast<std::uint8_t*>(e.ft_canvas.pixels + y * W);
            for (unsigned col = 0; col < bm.width; ++col) {
                const long x = x0 + col;
                const std::uint32_t a = src[col];
                if (a == 0 || x < 0 || x >= static_cast<long>(W)) continue;
                std::uint8_t* d = dst + 4 * x;
                d[0] = static_cast<std::uint8_t>((r * a + d[0] * (255 - a) + 127) / 255);
                d[1] = static_cast<std::uint8_t>((g * a + d[1] * (255 - a) + 127) / 255);
                d[2] = static_cast<std::uint8_t>((b * a + d[2] * (255 - a) + 127) / 255);
                d[3] = static_cast<std::uint8_t>((255 * a + d[3] * (255 - a) + 127) / 255);
            }
        }
        pen += f->glyph->advance.x;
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
        draw_freetype(e);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * 60);
}
BENCHMARK(BM_LineFreeType);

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

}  // namespace

BENCHMARK_MAIN();
