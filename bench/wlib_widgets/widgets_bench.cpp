// wlib's code editor and item widgets through the simulated kernel: a key into a document
// of 9,999 lines (a word byte that joins the current undo step, and a blank that takes a
// whole-text snapshot first), an undo and redo pair (each restores the whole text), one
// paint of a 640 x 640 editor view with highlighting, and one paint of a 640 x 640 list
// scrolled into 10,000 items.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "lib/glim/text/font_files.h"
#include "lib/wlib/band.h"
#include "lib/wlib/display.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/tz.h"
#include "lib/wlib/widgets/wlib_editor.h"
#include "lib/wlib/widgets/wlib_list.h"
#include "lib/wlib/widgets/wlib_widgets.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/sim/sim.h"

namespace {

using u64 = std::uint64_t;

constexpr u64 SIDE = 640;
constexpr u64 LINES = 9999;
constexpr u64 ITEMS = 10000;

// A document of source-like lines: keywords, a string, a number and a comment on each.
std::string document() {
    std::string t;
    char line[128];
    for (u64 i = 0; i < LINES; ++i) {
        const int n = std::snprintf(
            line, sizeof line, "    let value_%llu = compute(\"text\", 0x1F) // note %llu\n",
            static_cast<unsigned long long>(i), static_cast<unsigned long long>(i % 97));
        t.append(line, static_cast<std::size_t>(n));
    }
    t.pop_back();
    return t;
}

std::string items() {
    std::string t;
    for (u64 i = 0; i < ITEMS; ++i) t += "Item number " + std::to_string(i) + "\n";
    t.pop_back();
    return t;
}

// A fresh root, kernel and wlib with one 640 x 640 window holding one widget of a kind.
struct Setup {
    std::string root;
    std::string text;
    u64 win = 0, wd = 0;

    Setup(u64 kind, std::string body) : text(std::move(body)) {
        char tmpl[] = "/tmp/kelvra-bench-widgets-XXXXXX";
        root = ::mkdtemp(tmpl);
        std::filesystem::create_directories(root + "/etc");
        wlib_reset_state();
        wlib_widgets_reset_state();
        font_system_reset();
        display_reset_state();
        theme_reset_state();
        theme_conf_reset_state();
        tz_reset_state();
        plat::sim::Config cfg;
        cfg.root = root;
        cfg.echo_stdout = false;
        cfg.log_cap = 0;
        plat::sim::Kernel::install(cfg);
        wlib_init(false, false);
        wlib_widgets_install();
        win = wlib_win_open(0, 0, SIDE, SIDE, "bench", 4);
        wlib_box_column(win, 0, 0, SIDE, SIDE, 0, 0);
        wlib_next_size(SIDE, SIDE);
        wd = wlib_wd_alloc(kind, kind == WK_CODE_EDITOR ? nullptr : text.c_str(), SIDE, SIDE, true);
        wlib_box_end();
        if (kind == WK_CODE_EDITOR) {
            wlib_wd_set(wd, WD_VALUE, 0);
            wlib_editor_bind(0, wd);
            wlib_editor_set(0, ED_SYNTAX, 1);
            wlib_editor_load(0, text.data(), text.size());
        }
    }
    ~Setup() {
        wlib_widgets_reset_state();
        wlib_reset_state();
        display_reset_state();
        plat::sim::Kernel::uninstall();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Paints the widget over the whole window, one band strip after another, as the paint
// driver does; the strip count.
u64 paint_strips(u64 wd) {
    const u64 rows = band_rows();
    u64 strips = 0;
    for (u64 top = 0; rows != 0 && top < SIDE; top += rows, ++strips) {
        band_set_origin(top);
        band_set_clip(0, top, SIDE, top + rows < SIDE ? top + rows : SIDE);
        wlib_paint_widget(wd);
    }
    return strips;
}

// One key at the start of line i, cycling over the document; the document is loaded again
// (untimed) after each cycle, so the text keeps its size.
void type(benchmark::State& state, u64 key) {
    Setup s(WK_CODE_EDITOR, document());
    wlib_editor_key(s.wd, key);  // the first edit takes the first snapshot
    u64 i = 0;
    for (auto _ : state) {
        if (i == 0) {
            state.PauseTiming();
            wlib_editor_load(0, s.text.data(), s.text.size());
            state.ResumeTiming();
        }
        wlib_editor_set(0, ED_LINE, i);
        wlib_editor_set(0, ED_COL, 0);
        wlib_editor_set(0, ED_ANCHOR_LINE, i);
        wlib_editor_set(0, ED_ANCHOR_COL, 0);
        wlib_editor_key(s.wd, key);
        i = i + 1 == LINES ? 0 : i + 1;
    }
    state.counters["text_bytes"] = static_cast<double>(wlib_editor_text_size(0));
    state.counters["snapshots"] = static_cast<double>(wlib_editor_get(0, ED_SNAPS));
}

void BM_EditorTypeWordByte(benchmark::State& state) {
    type(state, 'a');
}
BENCHMARK(BM_EditorTypeWordByte);

void BM_EditorTypeBlank(benchmark::State& state) {
    type(state, ' ');
}
BENCHMARK(BM_EditorTypeBlank);

void BM_EditorUndoRedo(benchmark::State& state) {
    Setup s(WK_CODE_EDITOR, document());
    wlib_editor_key(s.wd, ' ');
    wlib_editor_key(s.wd, ' ');
    for (auto _ : state) {
        wlib_editor_key(s.wd, 26);
        wlib_editor_key(s.wd, 25);
    }
    state.counters["lines"] = static_cast<double>(wlib_editor_get(0, ED_COUNT));
}
BENCHMARK(BM_EditorUndoRedo)->Unit(benchmark::kMicrosecond);

void BM_EditorPaintView(benchmark::State& state) {
    Setup s(WK_CODE_EDITOR, document());
    wlib_editor_set(0, ED_TOP, 5000);
    wlib_editor_set(0, ED_LINE, 5003);
    paint_strips(s.wd);  // fills the glyph cache
    u64 strips = 0;
    for (auto _ : state) strips = paint_strips(s.wd);
    state.counters["rows"] = static_cast<double>(wlib_editor_rows(s.wd));
    state.counters["strips"] = static_cast<double>(strips);
}
BENCHMARK(BM_EditorPaintView)->Unit(benchmark::kMicrosecond);

void BM_ListPaint(benchmark::State& state) {
    Setup s(WK_LIST, items());
    wlib_wd_set(s.wd, WD_K9, ITEMS);
    wlib_wd_set(s.wd, WD_K10, 5000);
    wlib_wd_set(s.wd, WD_VALUE, 5002);
    paint_strips(s.wd);
    u64 strips = 0;
    for (auto _ : state) strips = paint_strips(s.wd);
    state.counters["rows"] = static_cast<double>(wlib_list_visible_rows(s.wd));
    state.counters["strips"] = static_cast<double>(strips);
}
BENCHMARK(BM_ListPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
