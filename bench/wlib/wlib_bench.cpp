// wlib's event pump and presents on a 640 x 640 window through the simulated kernel
// (virtual time, so the idle back-off costs no wall time): one idle step, one step with
// a single key event, and full-window and one-line presents with and without a shared
// buffer, with the bytes each frame copies.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/glim/text/font_files.h"
#include "lib/wlib/display.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/tz.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/sim/sim.h"

namespace {

constexpr std::uint64_t SIDE = 640;

// A fresh root, kernel and wlib with one 640 x 640 window holding one canvas widget.
struct Setup {
    std::string root;
    plat::sim::Kernel* k = nullptr;
    std::uint64_t win = 0, canvas = 0;
    std::vector<std::uint32_t> pixels;

    explicit Setup(bool shared) : pixels(SIDE * SIDE, 0x00336699) {
        char tmpl[] = "/tmp/kelvra-bench-wlib-XXXXXX";
        root = ::mkdtemp(tmpl);
        std::filesystem::create_directories(root + "/etc");
        wlib_reset_state();
        font_system_reset();
        display_reset_state();
        theme_reset_state();
        theme_conf_reset_state();
        tz_reset_state();
        plat::sim::Config cfg;
        cfg.root = root;
        cfg.echo_stdout = false;
        cfg.log_cap = 0;  // no call log: measure wlib, not the recorder
        cfg.shared_buffers = shared;
        k = &plat::sim::Kernel::install(cfg);
        wlib_init(false, false);
        wlib_set_shared_buffers(true);
        win = wlib_win_open(0, 0, SIDE, SIDE, "bench", 4);
        wlib_set_shared_buffers(false);
        wlib_box_column(win, 0, 0, SIDE, SIDE, 0, 0);
        wlib_next_size(SIDE, SIDE);
        std::uint32_t* buf = wlib_win_buffer(win);
        canvas = wlib_canvas_create(buf != nullptr ? buf : pixels.data(), SIDE, SIDE);
        wlib_box_end();
        wlib_set_canvas_tab(true);
        wlib_step();  // the first full frame
    }
    ~Setup() {
        wlib_reset_state();
        display_reset_state();
        plat::sim::Kernel::uninstall();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

void BM_StepIdle(benchmark::State& state) {
    Setup s(true);
    for (auto _ : state) benchmark::DoNotOptimize(wlib_step());
}
BENCHMARK(BM_StepIdle);

void BM_StepOneKey(benchmark::State& state) {
    Setup s(true);
    const plat::kword h = wlib_win_handle(s.win);
    WlibCanvasEvent ev;
    for (auto _ : state) {
        s.k->key_bytes(h, "a");
        benchmark::DoNotOptimize(wlib_step());
        wlib_canvas_event_pop(s.canvas, &ev);
    }
    if (ev.value != 'a') state.SkipWithError("the key did not reach the canvas");
}
BENCHMARK(BM_StepOneKey);

// The same key without the window service: decoding and routing to the canvas ring.
void BM_KeyRouteOnly(benchmark::State& state) {
    Setup s(true);
    WlibCanvasEvent ev;
    for (auto _ : state) {
        wlib_on_key_byte(s.win, 'a');
        wlib_canvas_event_pop(s.canvas, &ev);
    }
    benchmark::DoNotOptimize(ev);
}
BENCHMARK(BM_KeyRouteOnly);

// One frame: damage, paint, present. Counters: bytes wlib copies (canvas into the band)
// and bytes the window service receives from the window (present or strip copies).
void present(benchmark::State& state, bool shared, std::uint64_t rows) {
    Setup s(shared);
    for (auto _ : state) {
        wlib_canvas_damage_rect(s.canvas, 0, 100, SIDE, 100 + rows);
        benchmark::DoNotOptimize(wlib_paint_all());
    }
    const double frame = static_cast<double>(SIDE * rows * 4);
    state.counters["wlib_bytes_per_frame"] = shared ? 0.0 : frame;
    state.counters["service_bytes_per_frame"] = frame;
}
void BM_PresentFullShared(benchmark::State& state) {
    present(state, true, SIDE);
}
void BM_PresentLineShared(benchmark::State& state) {
    present(state, true, 1);
}
void BM_PresentFullBand(benchmark::State& state) {
    present(state, false, SIDE);
}
void BM_PresentLineBand(benchmark::State& state) {
    present(state, false, 1);
}
BENCHMARK(BM_PresentFullShared);
BENCHMARK(BM_PresentLineShared);
BENCHMARK(BM_PresentFullBand);
BENCHMARK(BM_PresentLineBand);

}  // namespace

BENCHMARK_MAIN();
