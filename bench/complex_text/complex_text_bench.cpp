// Complex text against HarfBuzz, in one run, over a 40-character Arabic line:
//  - BM_TextShape: the whole shaping step of the complex-text adapter (text_shape: UTF-8
//    decoding, bidi paragraphs, mirroring, Arabic joining, GSUB lookups, advances and
//    kerning) on a painter;
//  - BM_ArabicShape: arabic_shape alone (glyphs, joining forms and the GSUB lookups) on
//    code points whose bidi classes and levels were resolved beforehand;
//  - BM_HarfBuzz / BM_HarfBuzzSubst / BM_HarfBuzzSubstKern: hb_buffer_add_utf8 +
//    hb_shape with the same font, all default features; every feature of the font off
//    but the six substitutions we apply; the same with kern;
//  - BM_ShapeRatio: text_shape and hb_shape (each of the three feature settings) timed
//    in alternating batches within each iteration, reporting the ratio (steadier on a
//    busy machine);
//  - BM_TextDraw: text_draw of the line at 16 px into a canvas (shaping, visual layout,
//    outlines and compositing);
// each for DejaVu Sans (/0) and Noto Sans Arabic (/1).
#include <benchmark/benchmark.h>
#include <hb-ot.h>
#include <hb.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/paired.h"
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

// HarfBuzz's feature settings. all: its defaults (every feature its Arabic shaper applies,
// among them ccmp, locl, calt, mark, mkmk, curs and kern, which we do not); same: every
// feature the font's GSUB and GPOS tables list switched off except the six substitutions
// we apply (isol, fina, medi, init, rlig, liga, and the script's required feature, which
// HarfBuzz lists as ' RQD') -- ours kerns no right-to-left pair, and the line is
// right-to-left throughout; same_kern: the same with kern left on.
enum Features { ALL = 0, SAME = 1, SAME_KERN = 2 };

std::vector<hb_feature_t> features_of(const FontEnv& f, int which) {
    std::vector<hb_feature_t> out;
    if (which == ALL) return out;
    std::vector<hb_tag_t> keep = {HB_TAG('i', 's', 'o', 'l'), HB_TAG('f', 'i', 'n', 'a'),
                                  HB_TAG('m', 'e', 'd', 'i'), HB_TAG('i', 'n', 'i', 't'),
                                  HB_TAG('r', 'l', 'i', 'g'), HB_TAG('l', 'i', 'g', 'a'),
                                  HB_TAG(' ', 'R', 'Q', 'D')};
    if (which == SAME_KERN) keep.push_back(HB_TAG('k', 'e', 'r', 'n'));
    for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        hb_tag_t tags[128];
        unsigned count = 128;
        hb_ot_layout_table_get_feature_tags(f.hb_face, table, 0, &count, tags);
        for (unsigned i = 0; i < count; ++i) {
            bool kept = false, listed = false;
            for (hb_tag_t k : keep) kept = kept || k == tags[i];
            for (const hb_feature_t& o : out) listed = listed || o.tag == tags[i];
            if (!kept && !listed)
                out.push_back({tags[i], 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
        }
    }
    return out;
}

void hb_shape_line(const FontEnv& f, hb_buffer_t* b, const std::vector<hb_feature_t>& fs) {
    hb_buffer_clear_contents(b);
    hb_buffer_add_utf8(b, LINE, -1, 0, -1);
    hb_buffer_guess_segment_properties(b);
    hb_shape(f.hb_font, b, fs.data(), static_cast<unsigned>(fs.size()));
    benchmark::DoNotOptimize(hb_buffer_get_length(b));
}

void harfbuzz(benchmark::State& st, int which) {
    Env& e = env();
    FontEnv& f = e.fonts[st.range(0)];
    if (!f.ok) return st.SkipWithError("set-up failed");
    const std::vector<hb_feature_t> fs = features_of(f, which);
    hb_buffer_t* b = hb_buffer_create();
    for (auto _ : st) hb_shape_line(f, b, fs);
    hb_buffer_destroy(b);
}

void BM_HarfBuzz(benchmark::State& st) {
    harfbuzz(st, ALL);
}
void BM_HarfBuzzSubst(benchmark::State& st) {
    harfbuzz(st, SAME);
}
void BM_HarfBuzzSubstKern(benchmark::State& st) {
    harfbuzz(st, SAME_KERN);
}

// text_shape and hb_shape in alternating batches of 50; range(1) is HarfBuzz's feature
// setting (Features). The ratio counter is ours / HarfBuzz's.
void BM_ShapeRatio(benchmark::State& st) {
    Env& e = env();
    FontEnv& f = e.fonts[st.range(0)];
    if (!f.ok || !e.painter_ok) return st.SkipWithError("set-up failed");
    canvas_painter_set_font(&e.painter, &f.face);
    TextStyle style;
    text_style_init(&style, 16);
    const auto* data = reinterpret_cast<const std::uint8_t*>(LINE);
    const std::uint64_t len = std::strlen(LINE);
    const std::vector<hb_feature_t> fs = features_of(f, static_cast<int>(st.range(1)));
    hb_buffer_t* b = hb_buffer_create();
    bench::paired(
        st, 50, [&] { benchmark::DoNotOptimize(text_shape(&e.painter, &style, data, len)); },
        [&] { hb_shape_line(f, b, fs); });
    hb_buffer_destroy(b);
}

// Before the timings: the features switched off for the limited runs, and whether
// HarfBuzz's glyphs with them match arabic_shape's (logical order, ligature components
// left out; HarfBuzz gives the right-to-left line in visual order).
void compare_glyphs() {
    Env& e = env();
    if (e.block == nullptr) return;
    const std::uint64_t n = e.cps.size();
    for (int i = 0; i < 2; ++i) {
        FontEnv& f = e.fonts[i];
        if (!f.ok) continue;
        std::vector<std::uint32_t> glyphs(n), ours;
        std::vector<std::uint8_t> consumed(n), forms(n);
        std::uint32_t comps[16];
        arabic_shape(e.block, &f.face.file, &f.plan, true, e.cps.data(), e.initial.data(),
                     e.levels.data(), n, glyphs.data(), consumed.data(), forms.data(), comps);
        for (std::uint64_t k = 0; k < n; ++k)
            if (consumed[k] == 0) ours.push_back(glyphs[k]);
        std::printf("%s:\n", FONTS[i]);
        for (int which : {SAME, SAME_KERN}) {
            const std::vector<hb_feature_t> fs = features_of(f, which);
            std::string off;
            for (const hb_feature_t& ft : fs) {
                char tag[5] = {};
                hb_tag_to_string(ft.tag, tag);
                off += std::string(off.empty() ? "" : ",") + tag;
            }
            hb_buffer_t* b = hb_buffer_create();
            hb_shape_line(f, b, fs);
            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &count);
            std::vector<std::uint32_t> theirs;
            for (unsigned k = count; k > 0; --k) theirs.push_back(info[k - 1].codepoint);
            hb_buffer_destroy(b);
            std::printf("  %s: off %s; glyphs %s ours (%u against %zu)\n",
                        which == SAME ? "same" : "same+kern", off.c_str(),
                        theirs == ours ? "match" : "differ from", count, ours.size());
        }
    }
    std::fflush(stdout);
}

}  // namespace

BENCHMARK(BM_TextShape)->Arg(0)->Arg(1);
BENCHMARK(BM_ArabicShape)->Arg(0)->Arg(1);
BENCHMARK(BM_HarfBuzz)->Arg(0)->Arg(1);
BENCHMARK(BM_HarfBuzzSubst)->Arg(0)->Arg(1);
BENCHMARK(BM_HarfBuzzSubstKern)->Arg(0)->Arg(1);
BENCHMARK(BM_ShapeRatio)->ArgsProduct({{0, 1}, {ALL, SAME, SAME_KERN}});
BENCHMARK(BM_TextDraw)->Arg(0)->Arg(1);

int main(int argc, char** argv) {
    compare_glyphs();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
