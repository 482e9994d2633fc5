// A keystroke into a text field of a 640 x 640 toolkit window through the simulated
// kernel (virtual time, no call log): the key event, the frame step that routes it to the
// field, the rebuild the application asks for, the whole-frame paint, the comparison
// with the window buffer and the present of the changed band. Reported per keystroke:
// the time, the bytes presented and the share of a 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_step.h"
#include "lib/glim/text/font_files.h"
#include "lib/wlib/display.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/tz.h"
#include "lib/wlib/wlib.h"
#include "platform/sim/sim.h"

namespace {

constexpr std::uint64_t SIDE = 640, FIELD = 1;
constexpr double FRAME_NS = 16.7e6;

const char* const RESULTS[] = {"Calculator", "Calendar", "Camera",   "Clock",
                               "Files",      "Mail",     "Maps",     "Music",
                               "Notes",      "Photos",   "Settings", "Terminal"};

void build_fn(TkBuildFn*) {
    const std::int64_t root = tk_content_root();
    tk_text_line(root, "Search apps and files");
    tk_text_field(root, FIELD, 400, nullptr);
    tk_set_placeholder(FIELD, "Type here to search");
    const std::int64_t row = tk_row(root);
    tk_set_gap(row, 8);
    tk_set_size(tk_button(row, "All apps", 2), 120, 32);
    tk_set_size(tk_default_button(row, "Open", 3), 120, 32);
    for (const char* r : RESULTS) tk_text_line(root, r);
}
TkBuildFn g_build{build_fn};

void forget_all() {
    tk_reset_process_state();
    wlib_reset_state();
    font_system_reset();
    display_reset_state();
    theme_reset_state();
    theme_conf_reset_state();
    tz_reset_state();
}

struct Setup {
    std::string root;
    plat::sim::Kernel* k = nullptr;
    std::uint64_t presented = 0;  // bytes the window service was asked to show
    bool ok = false;

    explicit Setup(bool full_damage) {
        char tmpl[] = "/tmp/kelvra-bench-tk-XXXXXX";
        root = ::mkdtemp(tmpl);
        std::filesystem::create_directories(root + "/etc");
        std::filesystem::create_directories(root + "/lib");
        const std::string dir = "/usr/share/fonts/truetype/dejavu/";
        std::error_code ec;
        std::filesystem::copy_file(dir + "DejaVuSans.ttf", root + "/lib/sans.ttf", ec);
        if (ec) return;
        std::filesystem::copy_file(dir + "DejaVuSans-Bold.ttf", root + "/lib/bold.ttf", ec);
        if (full_damage) std::ofstream(root + "/etc/fulldamage").put('\n');
        forget_all();
        plat::sim::Config cfg;
        cfg.root = root;
        cfg.echo_stdout = false;
        cfg.log_cap = 0;
        k = &plat::sim::Kernel::install(cfg);
        k->on_present([this](plat::sim::Kernel&, plat::kword, int, int, int w, int h) {
            presented += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4;
        });
        tk_set_init_switches(false, false);
        glimapp_want_back_buffer(true);
        if (!tk_start(0, 0, SIDE, SIDE, "bench", 4, &g_build)) return;
        tk_step();
        tk_focus_widget(FIELD);
        tk_step();
        ok = true;
    }
    ~Setup() {
        forget_all();
        plat::sim::Kernel::uninstall();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Types "abc" and erases it again, one key per iteration.
void keystrokes(benchmark::State& state, bool rebuild, bool full_damage) {
    Setup s(full_damage);
    if (!s.ok) {
        state.SkipWithError("no DejaVu fonts or no toolkit window");
        return;
    }
    const char* keys[] = {"a", "b", "c", "\x7f", "\x7f", "\x7f"};
    std::uint64_t i = 0;
    s.presented = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.k->key_bytes(tk_window_handle(), keys[i++ % 6]);
        if (rebuild) tk_request_rebuild();
        benchmark::DoNotOptimize(tk_step());
    }
    const double ns = static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0)
            .count());
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes_per_key"] = static_cast<double>(s.presented) / n;
    state.counters["frame_share"] = ns / n / FRAME_NS;
}

void BM_Keystroke(benchmark::State& state) {
    keystrokes(state, true, false);
}
void BM_KeystrokeNoRebuild(benchmark::State& state) {
    keystrokes(state, false, false);
}
void BM_KeystrokeFullDamage(benchmark::State& state) {
    keystrokes(state, true, true);
}
// The same frame without any change: paint, compare, present nothing.
void BM_UnchangedFrame(benchmark::State& state) {
    Setup s(false);
    if (!s.ok) {
        state.SkipWithError("no DejaVu fonts or no toolkit window");
        return;
    }
    s.presented = 0;
    for (auto _ : state) {
        tk_request_repaint();
        benchmark::DoNotOptimize(tk_step());
    }
    state.counters["bytes_per_frame"] =
        static_cast<double>(s.presented) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeNoRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeFullDamage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
