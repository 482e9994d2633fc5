// Complex text against HarfBuzz, in one run, over a 40-character Arabic line:
//  - BM_TextShape: the whole shaping step of the complex-text adapter (text_shape: UTF-8
//    decoding, bidi paragraphs, mirroring, Arabic joining, GSUB lookups, advances and
//    kerning) on a painter;
//  - BM_ArabicShape: arabic_shape alone (glyphs, joining forms and the GSUB lookups) on
//    code points whose bidi classes and levels were resolved beforehand;
//  - BM_HarfBuzz / BM_HarfBuzzSubst: hb_buffer_add_utf8 + hb_shape with the same font,
//    all default features, and only the substitutions we apply (no GPOS, no ccmp/calt);
//  - BM_ShapeRatio: text_shape and hb_shape (default features) timed in alternating
//    batches within each iteration, reporting the ratio (steadier on a busy machine);
//  - BM_TextDraw: text_draw of the line at 16 px into a canvas (shaping, visual layout,
//    outlines and compositing);
// each for DejaVu Sans (/0) and Noto Sans Arabic (/1).
#include <benchmark/benchmark.h>
#include <hb.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/text/arabic.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_shape.h"
#include "lib/glim/text/text_style.h"
#include "lib/glim/unicode/bidi.h"
#include "lib/glim/unicode/ucd.h"
#include "lib/glim/unicode/utf8.h"

namespace {

const char* const FONTS[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"};
// 40 code points: "Welcome to the start menu of the new system".
const char* const LINE =
    "\u0623\u0647\u0644\u0627 \u0628\u0643\u0645 \u0641\u064A \u0642\u0627\u0626\u0645\u0629 "
    "\u0627\u0644\u0628\u062F\u0627\u064A\u0629 \u0644\u0644\u0646\u0638\u0627\u0645 "
    "\u0627\u0644\u062C\u062F\u064A\u062F\u0629";

struct FontEnv {
    bool ok = false;
    std::vector<std::uint8_t> image;
    FontFace face;
    GsubPlan plan;
    hb_blob_t* blob = nullptr;
    hb_face_t* hb_face = nullptr;
    hb_font_t* hb_font = nullptr;
};

struct Env {
    UcdBlock* block = nullptr;
    Canvas canvas;
    Painter painter;
    bool painter_ok = false;
    FontEnv fonts[2];
    std::vector<std::uint32_t> cps;
    std::vector<std::uint8_t> initial, classes, levels, paras, scratch;
};

Env& env() {
    static Env e;
    static bool once = false;
    if (once) return e;
    once = true;
    e.block = ucd_create();
    canvas_clear_record(&e.canvas);
    canvas_painter_init(&e.painter);
    e.painter_ok = canvas_alloc(&e.canvas, 480, 40) &&
                   canvas_painter_open(&e.painter, &e.canvas, 480, 40) &&
                   e.painter.arena != nullptr;
    for (int i = 0; i < 2; ++i) {
        FontEnv& f = e.fonts[i];
        std::ifstream in(FONTS[i], std::ios::binary);
        f.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font_face_init(&f.face);
        if (f.image.empty() || !font_open(&f.face.file, f.image.data(), f.image.size())) {
            std::fprintf(stderr, "missing or unreadable %s\n", FONTS[i]);
            continue;
        }
        f.face.ready = 1;
        arabic_plan_build(&f.face.file, &f.plan);
        f.blob = hb_blob_create(reinterpret_cast<const char*>(f.image.data()),
                                static_cast<unsigned>(f.image.size()), HB_MEMORY_MODE_READONLY,
                                nullptr, nullptr);
        f.hb_face = hb_face_create(f.blob, 0);
        f.hb_font = hb_font_create(f.hb_face);
        f.ok = true;
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(LINE);
    const std::uint64_t len = std::strlen(LINE);
    for (std::uint64_t i = 0; i < len;) {
        std::uint32_t l = 1;
        e.cps.push_back(utf8_decode_strict(p, len, i, &l));
        i += l;
    }
    const std::uint64_t n = e.cps.size();
    e.initial.resize(n);
    e.classes.resize(n);
    e.levels.resize(n);
    e.paras.resize(n);
    e.scratch.resize(bidi_scratch_size(n));
    BidiRun run;
    bidi_bind(&run, e.block, e.cps.data(), n, e.initial.data(), e.classes.data(), e.levels.data(),
              e.paras.data(), e.scratch.data());
    bidi_resolve_paragraphs(&run, 0);
    return e;
}

void BM_ArabicShape(benchmark::State& st) {
    Env& e = env();
    FontEnv& f = e.fonts[st.range(0)];
    if (!f.ok || e.block == nullptr) return st.SkipWithError("set-up failed");
    const std::uint64_t n = e.cps.size();
    std::vector<std::uint32_t> glyphs(n);
    std::vector<std::uint8_t> consumed(n), forms(n);
    std::uint32_t comps[16];
    for (auto _ : st) {
        arabic_shape(e.block, &f.face.file, &f.plan, true, e.cps.data(), e.initial.data(),
                     e.levels.data(), n, glyphs.data(), consumed.data(), forms.data(), comps);
        benchmark::DoNotOptimize(glyphs.data());
    }
}

void BM_TextShape(benchmark::State& st) {
    Env& e = env();
    FontEnv& f = e.fonts[st.range(0)];
    if (!f.ok || !e.painter_ok) return st.SkipWithError("set-up failed");
    canvas_painter_set_font(&e.painter, &f.face);
    TextStyle style;
    text_style_init(&style, 16);
    const auto* data = reinterpret_cast<const std::uint8_t*>(LINE);
    const std::uint64_t len = std::strlen(LINE);
    for (auto _ : st) benchmark::DoNotOptimize(text_shape(&e.painter, &style, data, len));
}

void BM_TextDraw(benchmark::State& st) {
    Env& e = env();
    FontEnv& f = e.fonts[st.range(0)];
    if (!f.ok || !e.painter_ok) return st.SkipWithError("set-up failed");
    canvas_painter_set_font(&e.painter, &f.face);
    TextStyle style;
    text_style_init(&style, 16);
    const auto* data = reinterpret_cast<const std::uint8_t*>(LINE);
    const std::uint64_t len = std::strlen(LINE);
    for (auto _ : st) {
        benchmark::DoNotOptimize(
            text_draw(&e.painter, &style, 0xFF000000u, data, len, 2, 4, 28, 470));
    }
}

void harfbuzz(benchmark::State& st, const char* features) {
    Env& e = env();
    FontEnv& f = e.fonts[st.range(0)];
    if (!f.ok) return st.SkipWithError("set-up failed");
    std::vector<hb_feature_t> fs;
    std::string list = features;
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        hb_feature_t ft;
        if (hb_feature_from_string(list.c_str() + at, static_cast<int>(end - at), &ft)) {
            fs.push_back(ft);
        }
        at = end + 1;
    }
    hb_buffer_t* b = hb_buffer_create();
    for (auto _ : st) {
        hb_buffer_clear_contents(b);
        hb_buffer_add_utf8(b, LINE, -1, 0, -1);
        hb_buffer_guess_segment_properties(b);
        hb_shape(f.hb_font, b, fs.data(), static_cast<unsigned>(fs.size()));
        benchmark::DoNotOptimize(hb_buffer_get_length(b));
    }
    hb_buffer_destroy(b);
}

void BM_HarfBuzz(benchmark::State& st) {
    harfbuzz(st, "");
}
void BM_HarfBuzzSubst(benchmark::State& st) {
    harfbuzz(st,
             "-ccmp,-locl,-calt,-mset,-kern,-mark,-mkmk,-curs,-clig,-fin2,-fin3,-med2,-dlig,"
             "-rclt,-stch");
}

void BM_ShapeRatio(benchmark::State& st) {
    Env& e = env();
    FontEnv& f = e.fonts[st.range(0)];
    if (!f.ok || !e.painter_ok) return st.SkipWithError("set-up failed");
    canvas_painter_set_font(&e.painter, &f.face);
    TextStyle style;
    text_style_init(&style, 16);
    const auto* data = reinterpret_cast<const std::uint8_t*>(LINE);
    const std::uint64_t len = std::strlen(LINE);
    hb_buffer_t* b = hb_buffer_create();
    using clock = std::chrono::steady_clock;
    constexpr int BATCH = 50;
    double ours = 0, theirs = 0;
    for (auto _ : st) {
        const auto t0 = clock::now();
        for (int i = 0; i < BATCH; ++i) {
            benchmark::DoNotOptimize(text_shape(&e.painter, &style, data, len));
        }
        const auto t1 = clock::now();
        for (int i = 0; i < BATCH; ++i) {
            hb_buffer_clear_contents(b);
            hb_buffer_add_utf8(b, LINE, -1, 0, -1);
            hb_buffer_guess_segment_properties(b);
            hb_shape(f.hb_font, b, nullptr, 0);
            benchmark::DoNotOptimize(hb_buffer_get_length(b));
        }
        const auto t2 = clock::now();
        ours += std::chrono::duration<double, std::nano>(t1 - t0).count();
        theirs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    hb_buffer_destroy(b);
    const double calls = static_cast<double>(st.iterations()) * BATCH;
    st.counters["ours_ns"] = ours / calls;
    st.counters["harfbuzz_ns"] = theirs / calls;
    st.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

}  // namespace

BENCHMARK(BM_TextShape)->Arg(0)->Arg(1);
BENCHMARK(BM_ArabicShape)->Arg(0)->Arg(1);
BENCHMARK(BM_HarfBuzz)->Arg(0)->Arg(1);
BENCHMARK(BM_HarfBuzzSubst)->Arg(0)->Arg(1);
BENCHMARK(BM_ShapeRatio)->Arg(0)->Arg(1);
BENCHMARK(BM_TextDraw)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
