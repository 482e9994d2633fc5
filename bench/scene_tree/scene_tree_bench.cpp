// The frame pipeline of the scene: style, measure and layout of grids of text and box
// nodes (a root, R rows, C cells each), painting them, hit testing per pointer move,
// and a full frame of a scene shaped like the start menu's own (about 150 nodes).
//
// Text is measured and painted through the scene's services; without the text engine
// and painters linked in, the built-in table measures every leaf as 0 x 0 and paints
// nothing, so these figures cover the pipeline itself, not glyph work.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "lib/glim/scene/base/ui_ctx.h"
#include "lib/glim/scene/base/ui_theme.h"
#include "lib/glim/scene/input_ctl.h"
#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/style_sheet.h"

namespace {

Scene scene;
UiTheme theme;
UiContext ctx;
StyleSheet sheet;

constexpr std::int32_t CLS_ROW = 11, CLS_CELL = 12, CLS_TEXT = 13, CLS_TILE = 7776;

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
    style_sheet_init(&sheet);
    Style st;
    style_init(&st);
    style_with_padding(&st, &st, 4, 2);
    Selector cell = style_sel_class(CLS_CELL);
    style_sheet_add_style(&sheet, &cell, &st);
    style_init(&st);
    style_with_bg(&st, &st, style_palette(UI_PAL_CONTROL_HOVER));
    Selector hover = style_sel_with_state(style_sel_class(CLS_CELL), UI_STATE_HOVER);
    style_sheet_add_style(&sheet, &hover, &st);
    style_init(&st);
    style_with_text_colour(&st, &st, style_palette(UI_PAL_TEXT_SECONDARY));
    Selector text = style_sel_class(CLS_TEXT);
    style_sheet_add_style(&sheet, &text, &st);
    style_init(&st);
    style_with_border_width(&st, &st, 0);
    Selector tile = style_sel_class(CLS_TILE);
    style_sheet_add_style(&sheet, &tile, &st);
    style_init(&st);
    style_with_bg(&st, &st, style_palette(UI_PAL_CONTROL_PRESSED));
    Selector pressed = style_sel_with_state(style_sel_class(CLS_TILE), UI_STATE_PRESSED);
    style_sheet_add_style(&sheet, &pressed, &st);
    style_init(&st);
    style_with_font(&st, &st, 0, 16);
    Selector label = style_sel_init();
    label.kind = 1002;
    style_sheet_add_style(&sheet, &label, &st);
    scene_set_culling(&scene, true);
}

const char* const words[] = {"Files",      "Settings", "Terminal", "Text editor",
                             "Calculator", "Photos",   "Music",    "Mail"};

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

// Roughly the start menu: a search field, a grid of 18 pinned tiles (each a button with
// an icon and a label), six recommendations (two lines each), an all-apps button and a
// bottom bar with the user and the power button.
std::uint64_t build_start_menu() {
    scene_reset(&scene);
    const auto root = scene_add_box(&scene, SCENE_NONE, 0, FLEX_COLUMN, 0, FLEX_ALIGN_STRETCH);
    scene_set_padding(&scene, root, 8, 8, 8, 8);
    scene_set_gap(&scene, root, 8, 8);
    auto text = [](std::uint64_t parent, const char* t) {
        const auto id = scene_add(&scene, parent, static_cast<std::int32_t>(SCENE_TEXT));
        scene_set_text(&scene, id, t, std::char_traits<char>::length(t));
        scene_set_pref_size(&scene, id, 0, 24);
        return id;
    };
    auto button = [](std::uint64_t parent, const char* t, std::int32_t id) {
        const auto b = scene_add(&scene, parent, static_cast<std::int32_t>(SCENE_CONTROL));
        scene_set_ui_kind(&scene, b, 2);
        scene_set_text(&scene, b, t, std::char_traits<char>::length(t));
        scene_set_id(&scene, b, id);
        return b;
    };
    const auto search = scene_add(&scene, root, static_cast<std::int32_t>(SCENE_CONTROL));
    scene_set_ui_kind(&scene, search, 6);
    scene_set_id(&scene, search, 1);
    scene_set_pref_size(&scene, search, 0, 36);
    const auto head = scene_add_box(&scene, root, 0, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
    text(head, "Pinned");
    const auto spacer = scene_add(&scene, head, static_cast<std::int32_t>(SCENE_BOX));
    scene_set_grow(&scene, spacer, 1000, 1000);
    button(head, "All apps >", 2);
    std::int32_t id = 100;
    for (int r = 0; r < 3; ++r) {
        const auto row = scene_add_box(&scene, root, 0, FLEX_ROW, 0, FLEX_ALIGN_START);
        scene_set_gap(&scene, row, 8, 8);
        for (int c = 0; c < 6; ++c) {
            const auto tile = button(row, "", id++);
            scene_add_class(&scene, tile, CLS_TILE);
            scene_set_pref_size(&scene, tile, 96, 84);
            scene_set_flex(&scene, tile, FLEX_COLUMN, FLEX_JUSTIFY_CENTRE, FLEX_ALIGN_CENTRE);
            const auto icon = scene_add(&scene, tile, static_cast<std::int32_t>(SCENE_BOX));
            scene_set_pref_size(&scene, icon, 32, 32);
            text(tile, words[(r * 6 + c) % 8]);
        }
    }
    text(root, "Recommended");
    for (int r = 0; r < 3; ++r) {
        const auto row = scene_add_box(&scene, root, 0, FLEX_ROW, 0, FLEX_ALIGN_START);
        for (int c = 0; c < 2; ++c) {
            const auto item = button(row, "", id++);
            scene_set_grow(&scene, item, 1000, 1000);
            scene_set_flex(&scene, item, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
            const auto icon = scene_add(&scene, item, static_cast<std::int32_t>(SCENE_BOX));
            scene_set_pref_size(&scene, icon, 32, 32);
            const auto col = scene_add_box(&scene, item, 0, FLEX_COLUMN, 0, FLEX_ALIGN_START);
            text(col, words[(r + c) % 8]);
            text(col, "Recently started");
        }
    }
    const auto bar = scene_add_box(&scene, root, 0, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
    scene_set_padding(&scene, bar, 16, 8, 16, 8);
    const auto user = button(bar, "", 3);
    scene_set_flex(&scene, user, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
    const auto avatar = scene_add(&scene, user, static_cast<std::int32_t>(SCENE_BOX));
    scene_set_pref_size(&scene, avatar, 32, 32);
    text(user, "user");
    const auto gap = scene_add(&scene, bar, static_cast<std::int32_t>(SCENE_BOX));
    scene_set_grow(&scene, gap, 1000, 1000);
    button(bar, "Power", 4);
    // The all-apps list of the hidden page: rows with an icon and a name.
    const auto list = scene_add_box(&scene, root, 0, FLEX_COLUMN, 0, FLEX_ALIGN_STRETCH);
    for (int i = 0; i < 15; ++i) {
        const auto item = button(list, "", id++);
        scene_set_flex(&scene, item, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
        const auto icon = scene_add(&scene, item, static_cast<std::int32_t>(SCENE_BOX));
        scene_set_pref_size(&scene, icon, 24, 24);
        text(item, words[i % 8]);
    }
    return scene_count(&scene);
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
