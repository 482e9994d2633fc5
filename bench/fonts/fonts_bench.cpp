// Fonts against FreeType, in one run:
//  - glyph rendering (outline decode and rasterising into 8-bit coverage) of the 95
//    printable ASCII characters of DejaVu Sans at 13, 16 and 48 px: our glyph source
//    (font_glyph_cb, asked by code point) against FT_Load_Char + FT_Render_Glyph
//    without hinting (and, as before, FT_Load_Glyph on ids found beforehand), alone and
//    paired in alternating batches (BM_RenderRatio);
//  - character-map lookups (font_cmap_lookup against FT_Get_Char_Index) and kerning
//    lookups of glyph pairs (font_kern_units against FT_Get_Kerning, unscaled), and
//    both together per code-point pair as the glyph cache asks (font_kern_cb);
//  - before the timings, the coverage of every rendered glyph compared with FreeType's
//    (maximum and mean absolute difference per pixel, in 1/255).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/paired.h"
#include "lib/glim/text/font_files.h"
#include "lib/glim/text/font_source.h"
#include "platform/sim/sim.h"

namespace {

const char* const SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A sentence pair stream: the pairs of ordinary English text.
const char* const TEXT =
    "The quick brown fox jumps over the lazy dog. AVATAR Typography: Wolf, Yacht, "
    "LTA 'quoted' \"text\" (1997) - Vector fonts keep every glyph sharp at any size.";

struct Env {
    bool ok = false;
    std::string root;
    std::vector<std::uint8_t> image;
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    std::vector<std::uint8_t> buf = std::vector<std::uint8_t>(FONT_GLYPH_BUFFER_BYTES);
};

Env& env() {
    static Env e;
    static bool once = false;
    if (once) return e;
    once = true;
    std::ifstream in(SANS, std::ios::binary);
    e.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (e.image.empty()) {
        std::fprintf(stderr, "missing %s\n", SANS);
        return e;
    }
    char tmpl[] = "/tmp/kelvra-bench-fonts-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return e;
    e.root = tmpl;
    std::filesystem::create_directories(e.root + "/lib");
    std::filesystem::copy_file(SANS, e.root + "/lib/sans.ttf");
    plat::sim::Config cfg;
    cfg.root = e.root;
    cfg.echo_stdout = false;
    cfg.log_cap = 1000;
    plat::sim::Kernel::install(cfg);
    if (!font_system_init()) return e;
    if (FT_Init_FreeType(&e.lib) != 0 ||
        FT_New_Memory_Face(e.lib, e.image.data(), static_cast<FT_Long>(e.image.size()), 0,
                           &e.face) != 0) {
        return e;
    }
    e.ok = true;
    return e;
}

// --- Rendering.

// Our glyph source is asked by code point (as the glyph cache asks it): character map,
// box, outline, raster and bytes. FreeType does the same work through FT_Load_Char
// (FT_Get_Char_Index and FT_Load_Glyph), then FT_Render_Glyph. The earlier peer form,
// kept for comparison, had the glyph ids looked up before the timing (ids).
void render_ours(Env& e, std::uint64_t size) {
    for (std::uint64_t cp = 32; cp < 127; ++cp)
        benchmark::DoNotOptimize(
            font_glyph_cb(0, size, cp, e.buf.data(), e.buf.size(), &FONT_GLYPH_CLOSURE));
    benchmark::DoNotOptimize(e.buf.data());
}

void render_freetype(Env& e) {
    for (FT_ULong cp = 32; cp < 127; ++cp) {
        FT_Load_Char(e.face, cp, FT_LOAD_NO_HINTING);
        FT_Render_Glyph(e.face->glyph, FT_RENDER_MODE_NORMAL);
        benchmark::DoNotOptimize(e.face->glyph->bitmap.buffer);
    }
}

std::vector<FT_UInt> ascii_ids(Env& e) {
    std::vector<FT_UInt> ids;
    for (FT_ULong cp = 32; cp < 127; ++cp) ids.push_back(FT_Get_Char_Index(e.face, cp));
    return ids;
}

void render_freetype_ids(Env& e, const std::vector<FT_UInt>& ids) {
    for (FT_UInt g : ids) {
        FT_Load_Glyph(e.face, g, FT_LOAD_NO_HINTING);
        FT_Render_Glyph(e.face->glyph, FT_RENDER_MODE_NORMAL);
        benchmark::DoNotOptimize(e.face->glyph->bitmap.buffer);
    }
}

void glyph_rate(benchmark::State& st) {
    st.counters["glyphs/s"] = benchmark::Counter(95.0 * static_cast<double>(st.iterations()),
                                                 benchmark::Counter::kIsRate);
}

void BM_RenderOurs(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) return st.SkipWithError("set-up failed");
    const std::uint64_t size = static_cast<std::uint64_t>(st.range(0));
    for (auto _ : st) render_ours(e, size);
    glyph_rate(st);
}

void BM_RenderFreeType(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) return st.SkipWithError("set-up failed");
    FT_Set_Pixel_Sizes(e.face, 0, static_cast<FT_UInt>(st.range(0)));
    for (auto _ : st) render_freetype(e);
    glyph_rate(st);
}

void BM_RenderFreeTypeIds(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) return st.SkipWithError("set-up failed");
    FT_Set_Pixel_Sizes(e.face, 0, static_cast<FT_UInt>(st.range(0)));
    const std::vector<FT_UInt> ids = ascii_ids(e);
    for (auto _ : st) render_freetype_ids(e, ids);
    glyph_rate(st);
}

// Ours and FreeType's in alternating batches of the 95 glyphs; range(1) 1: FreeType
// looks the characters up (FT_Load_Char), 0: it gets the ids (the earlier form).
void BM_RenderRatio(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) return st.SkipWithError("set-up failed");
    const std::uint64_t size = static_cast<std::uint64_t>(st.range(0));
    FT_Set_Pixel_Sizes(e.face, 0, static_cast<FT_UInt>(size));
    const std::vector<FT_UInt> ids = ascii_ids(e);
    if (st.range(1) != 0) {
        bench::paired(
            st, 4, [&] { render_ours(e, size); }, [&] { render_freetype(e); });
    } else {
        bench::paired(
            st, 4, [&] { render_ours(e, size); }, [&] { render_freetype_ids(e, ids); });
    }
}

// --- Character map and kerning.

std::vector<std::uint32_t> code_points(bool mixed) {
    std::vector<std::uint32_t> cps;
    for (const char* p = TEXT; *p != 0; ++p) cps.push_back(static_cast<unsigned char>(*p));
    if (mixed) {
        // Latin-1 and Latin Extended, Greek, Cyrillic, Hebrew, Arabic, symbols, CJK (absent).
        for (std::uint32_t base :
             {0xC0u, 0x100u, 0x391u, 0x410u, 0x5D0u, 0x627u, 0x2190u, 0x4E00u}) {
            for (std::uint32_t i = 0; i < 20; ++i) cps.push_back(base + i);
        }
    }
    return cps;
}

void BM_CmapOurs(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) return st.SkipWithError("set-up failed");
    const FontFile* f = font_slot(0);
    const std::vector<std::uint32_t> cps = code_points(st.range(0) != 0);
    for (auto _ : st) {
        std::uint32_t sum = 0;
        for (std::uint32_t cp : cps) sum += font_cmap_lookup(f, cp);
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(cps.size()));
}

void BM_CmapFreeType(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) return st.SkipWithError("set-up failed");
    const std::vector<std::uint32_t> cps = code_points(st.range(0) != 0);
    for (auto _ : st) {
        FT_UInt sum = 0;
        for (std::uint32_t cp : cps) sum += FT_Get_Char_Index(e.face, cp);
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(cps.size()));
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> glyph_pairs(Env& e) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    const std::vector<std::uint32_t> cps = code_points(false);
    for (std::size_t i = 0; i + 1 < cps.size(); ++i) {
        pairs.push_back({FT_Get_Char_Index(e.face, cps[i]), FT_Get_Char_Index(e.face, cps[i + 1])});
    }
    return pairs;
}

void BM_KernOurs(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) return st.SkipWithError("set-up failed");
    const FontFile* f = font_slot(0);
    const auto pairs = glyph_pairs(e);
    for (auto _ : st) {
        std::int32_t sum = 0;
        for (auto [l, r] : pairs) sum += font_kern_units(f, l, r);
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(pairs.size()));
}

void BM_KernFreeType(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) return st.SkipWithError("set-up failed");
    const auto pairs = glyph_pairs(e);
    for (auto _ : st) {
        FT_Pos sum = 0;
        for (auto [l, r] : pairs) {
            FT_Vector v;
            FT_Get_Kerning(e.face, l, r, FT_KERNING_UNSCALED, &v);
            sum += v.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(pairs.size()));
}

// Code-point pair to scaled 26.6 kerning, as the glyph cache asks for it.
void BM_PairOurs(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) return st.SkipWithError("set-up failed");
    const std::vector<std::uint32_t> cps = code_points(false);
    for (auto _ : st) {
        std::int64_t sum = 0;
        for (std::size_t i = 0; i + 1 < cps.size(); ++i) {
            sum += font_kern_cb(0, 16, cps[i], cps[i + 1], &FONT_KERN_CLOSURE);
        }
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(cps.size() - 1));
}

void BM_PairFreeType(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) return st.SkipWithError("set-up failed");
    FT_Set_Pixel_Sizes(e.face, 0, 16);
    const std::vector<std::uint32_t> cps = code_points(false);
    for (auto _ : st) {
        FT_Pos sum = 0;
        for (std::size_t i = 0; i + 1 < cps.size(); ++i) {
            FT_Vector v;
            FT_Get_Kerning(e.face, FT_Get_Char_Index(e.face, cps[i]),
                           FT_Get_Char_Index(e.face, cps[i + 1]), FT_KERNING_UNFITTED, &v);
            sum += v.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(cps.size() - 1));
}

// Opening the font file (directory, metrics, character map, low glyph cache, the GPOS
// plan and the kerning index), and building the kerning index alone.
// Opening a font takes a slot of the kerning-index pool; the font system's fonts get
// theirs back afterwards, so that the kerning benchmarks (in any order) use them.
void restore_kern_indexes() {
    for (std::uint64_t i = 0; i < 4; ++i) {
        FontFile* f = font_slot(i);
        if (f != nullptr && font_has_kerning(f)) font_kern_index_build(f);
    }
}

void BM_FontOpen(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) return st.SkipWithError("set-up failed");
    FontFile f;
    for (auto _ : st) {
        font_file_init(&f);
        benchmark::DoNotOptimize(font_open(&f, e.image.data(), e.image.size()));
    }
    restore_kern_indexes();
}

void BM_KernIndexBuild(benchmark::State& st) {
    Env& e = env();
    if (!e.ok) return st.SkipWithError("set-up failed");
    FontFile f;
    font_file_init(&f);
    font_open(&f, e.image.data(), e.image.size());
    for (auto _ : st) benchmark::DoNotOptimize(font_kern_index_build(&f));
    restore_kern_indexes();
}

BENCHMARK(BM_RenderOurs)->Arg(13)->Arg(16)->Arg(48);
BENCHMARK(BM_RenderFreeType)->Arg(13)->Arg(16)->Arg(48);
BENCHMARK(BM_RenderFreeTypeIds)->Arg(13)->Arg(16)->Arg(48);
BENCHMARK(BM_RenderRatio)->ArgsProduct({{13, 16, 48}, {1, 0}});
BENCHMARK(BM_CmapOurs)->Arg(0)->Arg(1);
BENCHMARK(BM_CmapFreeType)->Arg(0)->Arg(1);
BENCHMARK(BM_KernOurs);
BENCHMARK(BM_KernFreeType);
BENCHMARK(BM_PairOurs);
BENCHMARK(BM_PairFreeType);
BENCHMARK(BM_FontOpen);
BENCHMARK(BM_KernIndexBuild);

// --- Correctness against FreeType.

std::uint64_t word(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void compare_coverage() {
    Env& e = env();
    if (!e.ok) return;
    std::printf("coverage against FreeType (unhinted), DejaVu Sans, ASCII 32..126:\n");
    std::printf(
        "  size  max diff  mean diff (1/255)  pixels  box mismatches  cmap/kern mismatches\n");
    for (int size : {13, 16, 48}) {
        FT_Set_Pixel_Sizes(e.face, 0, static_cast<FT_UInt>(size));
        int max_diff = 0, box_mismatch = 0, other = 0;
        double sum = 0;
        std::uint64_t pixels = 0;
        for (std::uint32_t cp = 32; cp < 127; ++cp) {
            const FT_UInt g = FT_Get_Char_Index(e.face, cp);
            if (g != font_cmap_lookup(font_slot(0), cp)) ++other;
            if (font_glyph_cb(0, static_cast<std::uint64_t>(size), cp, e.buf.data(), e.buf.size(),
                              &FONT_GLYPH_CLOSURE) < 48) {
                ++other;
                continue;
            }
            const std::int64_t ow = static_cast<std::int64_t>(word(&e.buf[0]));
            const std::int64_t oh = static_cast<std::int64_t>(word(&e.buf[8]));
            const std::int64_t ol = static_cast<std::int64_t>(word(&e.buf[16]));
            const std::int64_t ot = static_cast<std::int64_t>(word(&e.buf[24]));
            FT_Load_Glyph(e.face, g, FT_LOAD_NO_HINTING);
            FT_Render_Glyph(e.face->glyph, FT_RENDER_MODE_NORMAL);
            const FT_Bitmap& bm = e.face->glyph->bitmap;
            const std::int64_t fw = bm.width, fh = bm.rows;
            const std::int64_t fl = e.face->glyph->bitmap_left, ft = e.face->glyph->bitmap_top;
            if (ow * oh != 0 && (ow != fw || oh != fh || ol != fl || ot != ft)) ++box_mismatch;
            // Union of both boxes in pen space: x right, y up.
            const std::int64_t x0 = std::min(ol, fl), x1 = std::max(ol + ow, fl + fw);
            const std::int64_t y1 = std::max(ot, ft), y0 = std::min(ot - oh, ft - fh);
            for (std::int64_t y = y1 - 1; y >= y0; --y) {
                for (std::int64_t x = x0; x < x1; ++x) {
                    int a = 0, b = 0;
                    const std::int64_t oc = x - ol, orow = ot - 1 - y;
                    if (oc >= 0 && oc < ow && orow >= 0 && orow < oh)
                        a = e.buf[48 + orow * ow + oc];
                    const std::int64_t fc = x - fl, frow = ft - 1 - y;
                    if (fc >= 0 && fc < fw && frow >= 0 && frow < fh) {
                        b = bm.buffer[frow * bm.pitch + fc];
                    }
                    const int d = std::abs(a - b);
                    max_diff = std::max(max_diff, d);
                    sum += d;
                    ++pixels;
                }
            }
        }
        std::printf("  %4d  %8d  %17.3f  %6llu  %14d  %20d\n", size, max_diff,
                    pixels ? sum / static_cast<double>(pixels) : 0.0,
                    static_cast<unsigned long long>(pixels), box_mismatch, other);
    }
    int kern_mismatch = 0;
    for (const auto& [l, r] : glyph_pairs(e)) {
        FT_Vector v;
        FT_Get_Kerning(e.face, l, r, FT_KERNING_UNSCALED, &v);
        if (v.x != font_kern_units(font_slot(0), l, r)) ++kern_mismatch;
    }
    std::printf("  kerning pairs of the sample text differing from the 'kern' table: %d\n",
                kern_mismatch);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    compare_coverage();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Env& e = env();
    if (!e.root.empty()) std::filesystem::remove_all(e.root);
    return 0;
}
