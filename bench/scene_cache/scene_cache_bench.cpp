// The scene's optional frame cache on a 149-node scene shaped like the start menu's
// (the tree and sheet of bench/scene_tree): style, measure and layout of one frame,
// without and with a cache, on an unchanged frame and on a frame in which one label's
// text changed (it alternates between two texts of different widths).
//
// Text is measured either through the built-in services with no painter (every leaf
// 0 x 0, so only the pipeline itself is timed) or with DejaVu Sans on a painter (real
// text measuring, as in the product); the second needs fonts-dejavu-core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/scene_tree/menu_scene.h"
#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/scene_cache.h"
#include "lib/glim/scene/style_sheet.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"

namespace {

Scene scene;
UiTheme theme;
UiContext ctx;
StyleSheet sheet;
SceneCache* cache;

using namespace benchmenu;

struct Font {
    bool ok = false;
    std::vector<std::uint8_t> image;
    FontFace face;
    Canvas canvas;
    Painter painter;
};

Font& font() {
    static Font f;
    static bool once = false;
    if (once) return f;
    once = true;
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    f.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    font_face_init(&f.face);
    if (f.image.empty() || !font_open(&f.face.file, f.image.data(), f.image.size())) return f;
    f.face.ready = 1;
    canvas_clear_record(&f.canvas);
    if (!canvas_alloc(&f.canvas, 480, 640)) return f;
    canvas_painter_init(&f.painter);
    if (!canvas_painter_open(&f.painter, &f.canvas, 482, 643)) return f;
    canvas_painter_set_font(&f.painter, &f.face);
    f.ok = true;
    return f;
}

void setup_common() {
    ui_theme_init(&theme, 0);
    ui_ctx_init(&ctx, &theme, nullptr);
    benchmenu::init_sheet(&sheet);
}

std::uint64_t build_start_menu() {
    return benchmenu::build_start_menu(&scene);
}

// The label of the head row ("Pinned") and the two texts it alternates between.
constexpr std::uint64_t HEAD_LABEL = 3;
const char* const flip_texts[2] = {"Pinned", "Pinned apps"};

// range(0): 1 = with a cache; range(1): 1 = real text measuring; range(2): 1 = one
// text changed per frame.
void BM_MenuFrame(benchmark::State& state) {
    const bool cached = state.range(0) != 0, real_text = state.range(1) != 0;
    const bool change = state.range(2) != 0;
    setup_common();
    if (real_text) {
        if (!font().ok) {
            state.SkipWithError("DejaVu Sans is not installed");
            return;
        }
        ctx.painter = &font().painter;
    }
    const auto n = build_start_menu();
    if (cached && !cache) cache = scene_cache_create();
    if (cached && !cache) {
        state.SkipWithError("no memory for the cache");
        return;
    }
    scene.cache = cached ? cache : nullptr;
    // Warm: the first frames fill the cache and settle the wrap widths.
    for (int i = 0; i < 3; ++i) {
        scene_style(&scene, &sheet);
        scene_measure(&scene, &ctx);
        scene_layout(&scene, &ctx, 0, 0, 480, 640);
    }
    const SceneCache before = cache ? *cache : SceneCache{};
    std::uint64_t flip = 0;
    for (auto _ : state) {
        if (change) {
            const char* t = flip_texts[++flip & 1];
            scene_set_text(&scene, HEAD_LABEL, t, std::char_traits<char>::length(t));
        }
        scene_style(&scene, &sheet);
        scene_measure(&scene, &ctx);
        scene_layout(&scene, &ctx, 0, 0, 480, 640);
        benchmark::DoNotOptimize(scene.store);
    }
    state.counters["nodes"] = static_cast<double>(n);
    if (cached) {
        const double frames = static_cast<double>(state.iterations());
        state.counters["leaf_misses"] =
            static_cast<double>(cache->leaf_misses - before.leaf_misses) / frames;
        state.counters["layout_misses"] =
            static_cast<double>(cache->layout_misses - before.layout_misses) / frames;
    }
    scene.cache = nullptr;
}
BENCHMARK(BM_MenuFrame)
    ->ArgNames({"cache", "text", "change"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
