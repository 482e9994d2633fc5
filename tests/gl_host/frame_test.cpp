// The start menu's first frame (tile view, demo root) drawn through the GPU backend on a
// real GL context against the frame the CPU canvas drew: the start menu runs in-process
// on the simulated kernel; after its start-up the toolkit paints the same frame again
// with a GPU context attached to its canvas, and the target is read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/run.h"
#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk_paint.h"
#include "lib/wlib/glimb.h"
#include "platform/sim/sim.h"
#include "tests/gl_host/gl_host.h"
#include "tests/gl_host/scenes.h"
#include "tests/support/fixture.h"

namespace {

using namespace glhost;

std::vector<std::uint32_t> pixels(const std::uint32_t* d) {
    return std::vector<std::uint32_t>(d, d + glimapp_width() * glimapp_height());
}

// Equal in R, G and B (the window buffer's alpha byte carries the compositor's
// keep-opaque marks).
bool same_colours(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (((a[i] ^ b[i]) & 0x00FFFFFFu) != 0) return false;
    }
    return true;
}

// The frame's tolerance: that of its text (most of what differs), whose glyphs the GPU
// places at quarter-pixel pens; its panels, tiles and shadows are well inside it.
constexpr double FRAME_INK_PCT = 1.0, FRAME_MEAN = 4.0;
constexpr std::int32_t FRAME_MAX = 48;

TEST(GlFrame, StartMenuFirstFrameMatchesTheCpu) {
    std::string why;
    if (!gl_open(&why)) GTEST_SKIP() << "no GL context: " << why;
    std::printf("gl: %s\n", gl_describe().c_str());
    ktest::TempDir dir("kelvra-glframe");
    const std::string root = dir.path() + "/root";
    const std::string cmd = std::string(KELVRA_SOURCE_DIR) + "/tools/make-root.sh " +
                            KELVRA_SOURCE_DIR + "/demo/root " + root + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    plat::sim::Config cfg;
    cfg.root = root;
    cfg.screen_w = 1280;
    cfg.screen_h = 800;
    cfg.index_dir = "/users";
    cfg.wall_hour = 10;  // the light scheme of the demo's schedule
    cfg.echo_stdout = false;
    plat::sim::Kernel::install(cfg);
    launcher_state_reset();
    static const char* self = "/apps/launcher.bdl/start";
    const std::uint64_t words[2] = {1, reinterpret_cast<std::uint64_t>(self)};
    ASSERT_EQ(launcher_startup(reinterpret_cast<const plat::ArgBlock*>(words)), 0u);
    const std::uint64_t w = glimapp_width(), h = glimapp_height();
    ASSERT_EQ(w, 640u);
    ASSERT_EQ(h, 644u);
    // The first frame as the window shows it (the present leaves the back buffer cleared).
    const std::vector<std::uint32_t> cpu = pixels(glimapp_front_buffer());
    // Painted again on the CPU the state gives the same frame (its present changes no
    // pixel of the window), so the GPU's paint below is of the first frame too.
    tk_paint();
    ASSERT_TRUE(same_colours(pixels(glimapp_front_buffer()), cpu));

    // The backend on the toolkit's canvas: the target starts as the toolkit's clear
    // leaves the surface, then the toolkit paints the frame through it.
    Canvas* canvas = glimb_app_canvas();
    ASSERT_NE(canvas, nullptr);
    glimapp_clear();
    std::vector<std::uint32_t> gpu;
    {
        GlCanvas gl;
        ASSERT_TRUE(gl.attach(canvas, &why)) << why;
        tk_paint();
        gl.read(&gpu);
        EXPECT_EQ(gl_errors(), "");
    }
    ASSERT_EQ(canvas->gpu, nullptr);
    // The alpha byte of the window buffer carries the compositor's keep-opaque marks,
    // written into the CPU buffer after painting; colours are R, G, B.
    const std::uint32_t background = canvas_opaque_word(glimapp_theme()->palette[0]);
    const Diff d = compare(cpu, gpu, w, h, background, 3);
    std::printf("start menu frame: %s\n", d.text().c_str());
    EXPECT_GT(d.ink_cpu, 20000u);
    EXPECT_LE(d.ink_pct(), FRAME_INK_PCT);
    EXPECT_LT(d.mean, FRAME_MEAN);
    EXPECT_LE(d.max, FRAME_MAX);
    if (HasFailure()) {
        const std::string base = std::string(KELVRA_BINARY_DIR) + "/gl-frame";
        write_ppm(base + "-cpu.ppm", cpu, w, h);
        write_ppm(base + "-gpu.ppm", gpu, w, h);
        std::printf("pictures: %s-{cpu,gpu}.ppm\n", base.c_str());
    }
    plat::sim::Kernel::uninstall();
}

}  // namespace
