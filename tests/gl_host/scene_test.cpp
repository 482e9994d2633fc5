// The GPU backend on a real GL context: every scene of the table drawn on the CPU canvas
// and through the backend, read back and compared within the scene's tolerance; and
// the context itself (the program's kinds at known pixels, the read-back's row order).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "lib/glim/canvas/shape.h"
#include "lib/glim/gpu/gpu.h"
#include "tests/gl_host/gl_host.h"
#include "tests/gl_host/scenes.h"

namespace glhost {

// A scene shows as its name in the test's parameter.
void PrintTo(const Scene& s, std::ostream* os) {
    *os << s.name;
}

}  // namespace glhost

namespace {

using namespace glhost;

// Skips the test, with EGL's reason, where no context can be made; otherwise names the
// renderer in the test's output.
#define NEED_GL()                                                       \
    do {                                                                \
        std::string why_;                                               \
        if (!gl_open(&why_)) GTEST_SKIP() << "no GL context: " << why_; \
        std::printf("gl: %s\n", gl_describe().c_str());                 \
    } while (0)

// Both pictures of a scene: on the CPU canvas and through the backend.
struct Pictures {
    std::vector<std::uint32_t> cpu, gpu;
    std::string error;
};

Pictures draw_both(const Scene& s) {
    Pictures out;
    {
        SceneCanvas c(s);
        if (!c.ok()) {
            out.error = "no CPU canvas";
            return out;
        }
        s.draw(&c.painter);
        out.cpu = c.pixels();
    }
    SceneCanvas g(s);
    GlCanvas gl;
    if (!g.ok() || !gl.attach(&g.canvas, &out.error)) {
        if (out.error.empty()) out.error = "no GPU canvas";
        return out;
    }
    s.draw(&g.painter);
    gl.read(&out.gpu);
    const std::string err = gl_errors();
    if (!err.empty()) out.error = "GL errors: " + err;
    return out;
}

// Where a failed comparison leaves both pictures.
void keep_pictures(const Scene& s, const Pictures& p) {
    const std::string base = std::string(KELVRA_BINARY_DIR) + "/gl-" + s.name;
    write_ppm(base + "-cpu.ppm", p.cpu, s.width, s.height);
    write_ppm(base + "-gpu.ppm", p.gpu, s.width, s.height);
    std::printf("pictures: %s-{cpu,gpu}.ppm\n", base.c_str());
}

class GlScene : public testing::TestWithParam<Scene> {};

TEST_P(GlScene, MatchesTheCpuCanvas) {
    NEED_GL();
    const Scene& s = GetParam();
    if (scene_font() == nullptr) GTEST_SKIP() << "font package file missing: DejaVuSans.ttf";
    const Pictures p = draw_both(s);
    ASSERT_EQ(p.error, "");
    const Diff d = compare(p.cpu, p.gpu, s.width, s.height, SCENE_BACKGROUND);
    std::printf("%s: %s\n", s.name, d.text().c_str());
    // Every scene draws something on both sides, the wide and tall shapes included.
    EXPECT_GT(d.ink_cpu, 100u);
    EXPECT_LE(d.ink_pct(), s.tol.ink_pct) << s.tol.why;
    EXPECT_LT(d.mean, s.tol.mean) << s.tol.why;
    EXPECT_LE(d.max, s.tol.max) << s.tol.why;
    if (HasFailure()) keep_pictures(s, p);
}

INSTANTIATE_TEST_SUITE_P(Table, GlScene, testing::ValuesIn(scenes()),
                         [](const testing::TestParamInfo<Scene>& i) {
                             return std::string(i.param.name);
                         });

// The shapes too large for the coverage stream, each on its own: the whole width and
// height of the bar is inked on the GPU as on the CPU (not one piece of it missing).
TEST(GlLarge, WideAndTallShapesAreDrawnWhole) {
    NEED_GL();
    for (const char* name : {"wide_2100x64", "tall_64x1100"}) {
        const Scene& s = *scene_named(name);
        const Pictures p = draw_both(s);
        ASSERT_EQ(p.error, "") << name;
        const Diff d = compare(p.cpu, p.gpu, s.width, s.height, SCENE_BACKGROUND);
        std::printf("%s: %s\n", name, d.text().c_str());
        EXPECT_GT(d.ink_cpu, s.width > s.height ? 2080u * 24u : 1080u * 30u) << name;
        EXPECT_LE(d.ink_pct(), 1.0) << name;
        // Columns (rows) inked on each side: the pieces meet without a gap.
        const bool across = s.width > s.height;
        const std::uint64_t lines = across ? s.width : s.height;
        std::uint64_t cpu_lines = 0, gpu_lines = 0;
        for (std::uint64_t i = 0; i < lines; ++i) {
            bool a = false, b = false;
            const std::uint64_t other = across ? s.height : s.width;
            for (std::uint64_t j = 0; j < other; ++j) {
                const std::uint64_t at = across ? j * s.width + i : i * s.width + j;
                a = a || p.cpu[at] != SCENE_BACKGROUND;
                b = b || p.gpu[at] != SCENE_BACKGROUND;
            }
            cpu_lines += a;
            gpu_lines += b;
        }
        EXPECT_EQ(gpu_lines, cpu_lines) << name;
        if (HasFailure()) keep_pictures(s, p);
    }
}

// The program's kinds at pixels whose value is known, and the target's row order: a
// fill's rows and columns land where the canvas has them, a pixel half covered gets half
// the colour, and a CPU bracket reads back what the GPU drew.
TEST(GlContext, KnownPixelsAndRowOrder) {
    NEED_GL();
    Scene s = {"probe", 16, 8, nullptr, {}};
    SceneCanvas c(s);
    ASSERT_TRUE(c.ok());
    GlCanvas gl;
    std::string why;
    ASSERT_TRUE(gl.attach(&c.canvas, &why)) << why;
    shape_fill_rect(&c.painter, 0xFFFF0000, 0, 0, 2, 1);    // top-left, red
    shape_fill_rect(&c.painter, 0xFF0000FF, 15, 7, 1, 1);   // bottom-right, blue
    shape_fill_rect(&c.painter, 0xFF000000, 4, 3, 0.5, 1);  // half of (4, 3), black
    std::vector<std::uint32_t> px;
    gl.read(&px);
    EXPECT_EQ(gl_errors(), "");
    EXPECT_EQ(px[0], 0xFF0000FFu);
    EXPECT_EQ(px[1], 0xFF0000FFu);
    EXPECT_EQ(px[2], SCENE_BACKGROUND);
    EXPECT_EQ(px[7 * 16 + 15], 0xFFFF0000u);
    const std::uint32_t half = px[3 * 16 + 4];
    for (int k = 0; k < 3; ++k) {
        const int bg = (SCENE_BACKGROUND >> (8 * k)) & 0xFF;
        EXPECT_NEAR(static_cast<int>((half >> (8 * k)) & 0xFF), bg / 2, 1) << k;
    }
    EXPECT_EQ(half >> 24, 0xFFu);
    // A CPU bracket over the red corner reads the GPU's pixels into the canvas.
    c.canvas.pixels[0] = 0;
    gpu_cpu_begin(gl.ctx(), &c.canvas, 0, 0, 2, 1);
    EXPECT_EQ(c.canvas.pixels[0], 0xFF0000FFu);
    gpu_cpu_end(gl.ctx(), &c.canvas, 0, 0, 2, 1);
}

}  // namespace
