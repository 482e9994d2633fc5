// The scene table of the GPU comparison tests: each scene drawn on the CPU canvas, and
// through the GPU backend on the real GL context until the GPU has finished it. Every
// iteration first covers the canvas with the background (one opaque rectangle, on the
// CPU or as a quad), then draws the scene; the GPU side flushes and waits for the
// context (glFinish), so the time is the whole draw, not its queueing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lib/glim/canvas/shape.h"
#include "lib/glim/gpu/gpu.h"
#include "tests/gl_host/gl_host.h"
#include "tests/gl_host/scenes.h"

namespace {

using namespace glhost;

void background(Painter* p, const Scene& s) {
    shape_fill_rect(p, SCENE_BACKGROUND_ARGB, 0.0, 0.0, s.width, s.height);
}

void BM_Cpu(benchmark::State& state, const Scene* s) {
    SceneCanvas c(*s);
    if (!c.ok()) {
        state.SkipWithError("no canvas");
        return;
    }
    for (auto _ : state) {
        background(&c.painter, *s);
        s->draw(&c.painter);
        benchmark::DoNotOptimize(c.canvas.pixels[0]);
    }
    state.counters["px"] = static_cast<double>(s->width) * s->height;
}

void BM_Gpu(benchmark::State& state, const Scene* s) {
    std::string why;
    SceneCanvas c(*s);
    GlCanvas gl;
    if (!c.ok() || !gl.attach(&c.canvas, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        background(&c.painter, *s);
        s->draw(&c.painter);
        gpu_flush(gl.ctx());
        gl_finish();
    }
    state.counters["px"] = static_cast<double>(s->width) * s->height;
    const std::string err = gl_errors();
    if (!err.empty()) state.SkipWithError(("GL errors: " + err).c_str());
}

// The whole table one after the other, each scene on its own canvas.
void BM_TableCpu(benchmark::State& state) {
    std::vector<std::unique_ptr<SceneCanvas>> cs;
    for (const Scene& s : scenes()) cs.push_back(std::make_unique<SceneCanvas>(s));
    for (auto _ : state) {
        for (std::size_t i = 0; i < cs.size(); ++i) {
            background(&cs[i]->painter, scenes()[i]);
            scenes()[i].draw(&cs[i]->painter);
        }
        benchmark::DoNotOptimize(cs[0]->canvas.pixels[0]);
    }
}

void BM_TableGpu(benchmark::State& state) {
    std::string why;
    std::vector<std::unique_ptr<SceneCanvas>> cs;
    std::vector<std::unique_ptr<GlCanvas>> gls;
    for (const Scene& s : scenes()) {
        cs.push_back(std::make_unique<SceneCanvas>(s));
        gls.push_back(std::make_unique<GlCanvas>());
        if (!gls.back()->attach(&cs.back()->canvas, &why)) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < cs.size(); ++i) {
            background(&cs[i]->painter, scenes()[i]);
            scenes()[i].draw(&cs[i]->painter);
            gpu_flush(gls[i]->ctx());
        }
        gl_finish();
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    if (gl_open(&why))
        std::printf("gl: %s\n", gl_describe().c_str());
    else
        std::printf("gl: no context (%s); the GPU cases are skipped\n", why.c_str());
    for (const Scene& s : scenes()) {
        benchmark::RegisterBenchmark((std::string("BM_Cpu/") + s.name).c_str(), BM_Cpu, &s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_Gpu/") + s.name).c_str(), BM_Gpu, &s)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_TableCpu", BM_TableCpu)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_TableGpu", BM_TableGpu)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
