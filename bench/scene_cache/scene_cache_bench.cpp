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

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/scene/base/ui_ctx.h"
#include "lib/glim/scene/base/ui_theme.h"
#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/scene_cache.h"
#include "lib/glim/scene/style_sheet.h"
#include "lib/glim/text/font_reader.h"

namespace {

Scene scene;
UiTheme theme;
UiContext ctx;
StyleSheet sheet;
SceneCache* cache;

constexpr std::int32_t CLS_ROW = 11, CLS_CELL = 12, CLS_TEXT = 13, CLS_TILE = 7776;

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
}

const char* const words[] = {"Files",      "Settings", "Terminal", "Text editor",
                             "Calculator", "Photos",   "Music",    "Mail"};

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
