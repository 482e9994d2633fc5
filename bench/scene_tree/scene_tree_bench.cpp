// The frame pipeline of the scene: style, measure and layout of grids of text and box
// nodes (a root, R rows, C cells each), painting them, hit testing per pointer move,
// and a full frame of a scene shaped like the start menu's own (about 150 nodes).
//
// Text is measured and painted through the scene's services; without the text engine
// and painters linked in, the built-in table measures every leaf as 0 x 0 and paints
// nothing, so these figures cover the pipeline itself, not glyph work.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/scene_tree/menu_scene.h"
#include "lib/glim/scene/input_ctl.h"
#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/style_sheet.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"

namespace {

Scene scene;
UiTheme theme;
UiContext ctx;
StyleSheet sheet;

using namespace benchmenu;

// Large enough for 64 rows of 20-pixel cells with their gaps.
double grid_w = 2560, grid_h = 2400;

void per_node(benchmark::State& state, double nodes) {
    state.counters["nodes"] = nodes;
    state.counters["ns_per_node"] = benchmark::Counter(
        nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void setup_common() {
    grid_w = 2560;
    grid_h = 2400;
    ui_theme_init(&theme, 0);
    ui_ctx_init(&ctx, &theme, nullptr);
    benchmenu::init_sheet(&sheet);
    scene_set_culling(&scene, true);
}

// A root column of `rows` rows with `cells` cells each (1 + rows x (1 + cells) nodes):
// text leaves and fixed-size controls alternating.
std::uint64_t build_grid(std::uint64_t rows, std::uint64_t cells) {
    scene_reset(&scene);
    const auto root = scene_add_box(&scene, SCENE_NONE, 0, FLEX_COLUMN, 0, FLEX_ALIGN_STRETCH);
    scene_set_padding(&scene, root, 8, 8, 8, 8);
    scene_set_gap(&scene, root, 8, 8);
    for (std::uint64_t r = 0; r < rows; ++r) {
        const auto row = scene_add_box(&scene, root, CLS_ROW, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
        scene_set_gap(&scene, row, 4, 4);
        for (std::uint64_t c = 0; c < cells; ++c) {
            std::uint64_t id;
            if (c % 2 == 0) {
                id = scene_add(&scene, row, static_cast<std::int32_t>(SCENE_TEXT));
                scene_add_class(&scene, id, CLS_TEXT);
                const char* w = words[(r + c) % 8];
                scene_set_text(&scene, id, w, std::char_traits<char>::length(w));
            } else {
                id = scene_add(&scene, row, static_cast<std::int32_t>(SCENE_CONTROL));
                scene_set_ui_kind(&scene, id, 2);
                scene_set_pref_size(&scene, id, 20, 20);
                scene_set_id(&scene, id, static_cast<std::int32_t>(r * 100 + c + 1));
            }
            scene_add_class(&scene, id, CLS_CELL);
        }
    }
    return scene_count(&scene);
}

std::uint64_t build_start_menu() {
    return benchmenu::build_start_menu(&scene);
}

void run_frame(benchmark::State& state, std::uint64_t nodes) {
    for (auto _ : state) {
        scene_style(&scene, &sheet);
        scene_measure(&scene, &ctx);
        scene_layout(&scene, &ctx, 0, 0, grid_w, grid_h);
        benchmark::DoNotOptimize(scene.store);
    }
    per_node(state, static_cast<double>(nodes));
}

void grid_args(benchmark::internal::Benchmark* b) {
    b->Args({7, 8})->Args({16, 31})->Args({64, 62});
}

void BM_SceneFrame(benchmark::State& state) {
    setup_common();
    const auto n = build_grid(static_cast<std::uint64_t>(state.range(0)),
                              static_cast<std::uint64_t>(state.range(1)));
    run_frame(state, static_cast<double>(n));
}
BENCHMARK(BM_SceneFrame)->Apply(grid_args)->Unit(benchmark::kMicrosecond);

void BM_ScenePaint(benchmark::State& state) {
    setup_common();
    const auto n = build_grid(static_cast<std::uint64_t>(state.range(0)),
                              static_cast<std::uint64_t>(state.range(1)));
    scene_style(&scene, &sheet);
    scene_measure(&scene, &ctx);
    scene_layout(&scene, &ctx, 0, 0, grid_w, grid_h);
    for (auto _ : state) {
        scene_paint(&scene, &ctx);
        benchmark::DoNotOptimize(scene.store);
    }
    per_node(state, static_cast<double>(n));
}
BENCHMARK(BM_ScenePaint)->Apply(grid_args)->Unit(benchmark::kMicrosecond);

// One pointer move per iteration over the 4,033-node grid, alternating between two
// cells so that hover changes every time; a new frame stamp each move, so no move is
// held back.
void BM_SceneHitMove(benchmark::State& state) {
    setup_common();
    const auto n = build_grid(64, 62);
    scene_style(&scene, &sheet);
    scene_measure(&scene, &ctx);
    scene_layout(&scene, &ctx, 0, 0, grid_w, grid_h);
    scene_paint(&scene, &ctx);
    static SceneInput ctl;
    input_ctl_init(&ctl, &scene, &ctx);
    // Two controls of the first row: the search from the top runs through the store.
    const std::uint64_t a = 3, b = 5;
    const double ax = scene_x(&scene, a) + 1, ay = scene_y(&scene, a) + 1;
    const double bx = scene_x(&scene, b) + 1, by = scene_y(&scene, b) + 1;
    std::uint64_t stamp = 0;
    bool flip = false;
    for (auto _ : state) {
        ctl.frame_stamp = ++stamp;
        benchmark::DoNotOptimize(flip ? input_ctl_move(&ctl, ax, ay)
                                      : input_ctl_move(&ctl, bx, by));
        flip = !flip;
        ui_damage_clear(&ctl.damage);
    }
    state.counters["nodes"] = static_cast<double>(n);
    if (scene_hit(&scene, ax, ay) != a) state.SkipWithError("the point does not hit the cell");
}
BENCHMARK(BM_SceneHitMove)->Unit(benchmark::kMicrosecond);

void BM_StartMenuFrame(benchmark::State& state) {
    setup_common();
    const auto n = build_start_menu();
    grid_w = 480;
    grid_h = 640;
    run_frame(state, static_cast<double>(n));
}
BENCHMARK(BM_StartMenuFrame)->Unit(benchmark::kMicrosecond);

void BM_StartMenuPaint(benchmark::State& state) {
    setup_common();
    const auto n = build_start_menu();
    scene_style(&scene, &sheet);
    scene_measure(&scene, &ctx);
    scene_layout(&scene, &ctx, 0, 0, 480, 640);
    for (auto _ : state) {
        scene_paint(&scene, &ctx);
        benchmark::DoNotOptimize(scene.store);
    }
    per_node(state, static_cast<double>(n));
}
BENCHMARK(BM_StartMenuPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
