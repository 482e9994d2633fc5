// The test's side of a GPU context: a canvas, the recording fake, the objects a host
// makes (program, uniform locations, vertex array, instance buffer, default target) and
// the context over them, with a painter over the canvas.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/gpu/gpu.h"
#include "lib/glim/gpu/gpu_install.h"
#include "tests/gpu/fake_gpu.h"

namespace gputest {

// Uniform locations and object ids of the host's program.
constexpr std::uint32_t PROGRAM = 7, VAO = 9, INSTANCE_BUFFER = 11, FRAMEBUFFER = 1;
constexpr std::int32_t U_SIZE = 1, U_SRCSIZE = 2, U_ATLAS = 3, U_STREAM = 4, U_SRC = 5, U_NSPOT = 6;

// A canvas of w x h with a GPU context over the fake, and a painter over the canvas.
struct Host {
    FakeGpu gl;
    Canvas canvas;
    Painter painter;
    GpuContext ctx;
    GpuSetup setup{};
    bool ready = false;
    std::uint32_t target_texture = 0;

    Host(std::uint64_t w = 64, std::uint64_t h = 48, std::uint64_t pw = 0, std::uint64_t ph = 0) {
        gpu_install();
        canvas_clear_record(&canvas);
        EXPECT_TRUE(canvas_alloc(&canvas, w, h));
        canvas_painter_init(&painter);
        EXPECT_TRUE(canvas_painter_open(&painter, &canvas, pw ? pw : w, ph ? ph : h));
        target_texture = gl.make_texture(GPU_RGBA8, static_cast<std::int32_t>(w),
                                         static_cast<std::int32_t>(h), GPU_RGBA);
        gl.fb_texture[FRAMEBUFFER] = target_texture;
        setup.program = PROGRAM;
        setup.u_size = U_SIZE;
        setup.u_srcsize = U_SRCSIZE;
        setup.u_atlas = U_ATLAS;
        setup.u_stream = U_STREAM;
        setup.u_src = U_SRC;
        setup.u_nspot = U_NSPOT;
        setup.vertex_array = VAO;
        setup.instance_buffer = INSTANCE_BUFFER;
        setup.target = GpuTarget{FRAMEBUFFER, target_texture, static_cast<std::int32_t>(w),
                                 static_cast<std::int32_t>(h)};
        std::memset(&ctx, 0, sizeof(ctx));
        ready = gpu_context_init(&ctx, &gl.api, &setup, &canvas);
        EXPECT_TRUE(ready);
        gl.log.clear();
    }
    ~Host() {
        EXPECT_TRUE(gl.errors.empty()) << "first: " << (gl.errors.empty() ? "" : gl.errors[0]);
        gpu_context_free(&ctx);
        while (canvas.clip_level > 0) canvas_pop_clip(&canvas);
        canvas_free(&canvas);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    GpuContext* G() { return &ctx; }
    Painter* P() { return &painter; }
    const GpuInstance& inst(std::uint64_t i) const { return ctx.instances[i]; }
    std::uint32_t px(std::int32_t x, std::int32_t y) { return gl.target_px(FRAMEBUFFER, x, y); }
};

// Pixel word (bytes R, G, B, A) of an opaque 0xRRGGBB colour.
constexpr std::uint32_t opaque_px(std::uint32_t rgb) {
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The group of an instance as four doubles.
inline std::vector<double> group(const GpuInstance& in, std::uint32_t g) {
    return {in.v[g], in.v[g + 1], in.v[g + 2], in.v[g + 3]};
}
inline std::vector<double> quad(double a, double b, double c, double d) {
    return {a, b, c, d};
}

}  // namespace gputest
