// CPU drawing on a GPU canvas (read back, detach, draw, reattach, upload rows) and
// picture blits through the scratch texture, on the recording fake.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "lib/glim/canvas/image.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/gpu/gpu.h"
#include "platform/sim/sim.h"
#include "tests/gpu/host.h"

namespace {

using namespace gputest;

// A pattern word for canvas pixel (x, y).
std::uint32_t pattern(std::int32_t x, std::int32_t y) {
    return 0xFF000000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
}

void paint_target(Host& h) {
    for (std::int32_t y = 0; y < h.ctx.target.height; ++y)
        for (std::int32_t x = 0; x < h.ctx.target.width; ++x)
            h.gl.set_target_px(FRAMEBUFFER, x, y, pattern(x, y));
}

TEST(GpuCpuBracket, BeginFlushesReadsBottomUpAndDetaches) {
    Host h(32, 24);
    paint_target(h);
    gpu_fill_rect(h.G(), 0xFFFFFFFF, 30, 0, 32, 2);  // queued, away from the region
    gpu_cpu_begin(h.G(), &h.canvas, 3, 4, 10, 9);
    const auto names = h.gl.names();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(h.gl.count("draw_instanced"), 1u);
    EXPECT_EQ(names[names.size() - 2], "bind_framebuffer");
    EXPECT_EQ(FakeGpu::line(h.gl.log.back()), "read_pixels 3 15 7 5");  // y = 24 - 9
    for (std::int32_t y = 0; y < 24; ++y)
        for (std::int32_t x = 0; x < 32; ++x) {
            const bool in = x >= 3 && x < 10 && y >= 4 && y < 9;
            ASSERT_EQ(h.canvas.pixels[y * 32 + x], in ? pattern(x, y) : 0u) << x << "," << y;
        }
    EXPECT_EQ(h.canvas.gpu, nullptr);
    EXPECT_EQ(gpu_of_canvas(&h.canvas), nullptr);
    // Drawing now goes to the CPU pixels.
    shape_fill_rect(h.P(), 0xFF00FF00, 4, 5, 1, 1);
    EXPECT_EQ(h.canvas.pixels[5 * 32 + 4], opaque_px(0x00FF00));
    EXPECT_EQ(h.ctx.queued, 0u);
    h.gl.log.clear();
    gpu_cpu_end(h.G(), &h.canvas, 3, 4, 10, 9);
    EXPECT_EQ(h.canvas.gpu, h.G());
    // One upload per row, canvas row y into texture row 23 - y.
    std::vector<std::string> expect = {"active_texture 33984",
                                       "bind_texture 3553 " + std::to_string(h.target_texture)};
    for (int y = 4; y < 9; ++y)
        expect.push_back("tex_sub_image 3553 0 3 " + std::to_string(23 - y) +
                         " 7 1 6408 5121 28 32");
    EXPECT_EQ(h.gl.lines(), expect);
    EXPECT_EQ(h.gl.calls("tex_sub_image")[0].ptr, h.canvas.pixels + 4 * 32 + 3);
    EXPECT_EQ(h.px(4, 5), opaque_px(0x00FF00));
    EXPECT_EQ(h.px(3, 4), pattern(3, 4));
    EXPECT_EQ(h.px(31, 0), 0xFFFFFFFFu);  // the fill that was queued before
}

TEST(GpuCpuBracket, EmptyRegionsStillDetachAndReattach) {
    Host h(16, 16);
    gpu_fill_rect(h.G(), 0xFFFFFFFF, 0, 0, 2, 2);
    gpu_cpu_begin(h.G(), &h.canvas, 5, 5, 5, 9);
    EXPECT_EQ(h.gl.count("draw_instanced"), 1u);  // still flushed
    EXPECT_EQ(h.gl.count("read_pixels"), 0u);
    EXPECT_EQ(h.canvas.gpu, nullptr);
    h.gl.log.clear();
    gpu_cpu_end(h.G(), &h.canvas, 5, 5, 5, 9);
    EXPECT_EQ(h.canvas.gpu, h.G());
    EXPECT_TRUE(h.gl.log.empty());
    // Regions reaching past the canvas are held to it.
    gpu_cpu_begin(h.G(), &h.canvas, -4, 12, 40, 30);
    EXPECT_EQ(FakeGpu::line(h.gl.log.back()), "read_pixels 0 0 16 4");
    gpu_cpu_end(h.G(), &h.canvas, -4, 12, 40, 30);
    EXPECT_EQ(h.gl.count("tex_sub_image"), 4u);
}

TEST(GpuCpuBracket, WithoutAReadBufferNothingIsRead) {
    Host h(16, 16);
    plat::sim::Config cfg;
    cfg.echo_stdout = false;
    plat::sim::Kernel& k = plat::sim::Kernel::install(cfg);
    paint_target(h);
    k.fail_alloc(0, 1);
    gpu_cpu_begin(h.G(), &h.canvas, 0, 0, 8, 8);
    EXPECT_EQ(h.gl.count("read_pixels"), 0u);
    EXPECT_EQ(h.canvas.gpu, nullptr);
    EXPECT_EQ(h.canvas.pixels[0], 0u);
    gpu_cpu_end(h.G(), &h.canvas, 0, 0, 8, 8);
    EXPECT_EQ(h.canvas.gpu, h.G());
    plat::sim::Kernel::uninstall();
}

TEST(GpuCpuBracket, ImagesDrawOnTheCpuOverWhatTheGpuDrew) {
    Host h(24, 16);
    shape_fill_rect(h.P(), 0xFFFF0000, 0, 0, 24, 16);  // queued on the GPU
    const std::uint32_t img[4] = {opaque_px(0x0000FF), opaque_px(0x0000FF), opaque_px(0x0000FF), 0};
    ImageView v{reinterpret_cast<const std::uint8_t*>(img), 2, 2, 8};
    image_draw(h.P(), &v, 0, 10, 6, 2, 2);
    EXPECT_EQ(h.canvas.gpu, h.G());
    // The red fill came back into the canvas for the region, then the image went on top.
    EXPECT_EQ(h.canvas.pixels[6 * 24 + 10], opaque_px(0x0000FF));
    EXPECT_EQ(h.canvas.pixels[7 * 24 + 11], opaque_px(0xFF0000));
    EXPECT_EQ(h.canvas.pixels[0], 0u);  // outside the region nothing was read
    EXPECT_EQ(h.px(10, 6), opaque_px(0x0000FF));
    EXPECT_EQ(h.px(11, 7), opaque_px(0xFF0000));
    EXPECT_EQ(h.px(0, 0), opaque_px(0xFF0000));
    // The spot shape has no GPU form either: read back, drawn, uploaded.
    const std::size_t reads = h.gl.count("read_pixels");
    shape_spot_rrect(h.P(), 0xFF00FF00, 2, 2, 6, 6, 2, 5, 5, 3, 3);
    EXPECT_EQ(h.gl.count("read_pixels"), reads + 1);
    EXPECT_EQ(h.px(5, 5), h.canvas.pixels[5 * 24 + 5]);
    EXPECT_NE(h.px(5, 5), opaque_px(0xFF0000));
    EXPECT_EQ(h.canvas.gpu, h.G());
}

// --- Picture blits.

struct Picture {
    std::uint64_t w, h, stride;
    std::vector<std::uint32_t> px;
    Picture(std::uint64_t w_, std::uint64_t h_, std::uint64_t pad = 4)
        : w(w_), h(h_), stride((w_ + pad) * 4), px((w_ + pad) * h_) {
        for (std::uint64_t y = 0; y < h; ++y)
            for (std::uint64_t x = 0; x < w; ++x)
                px[y * (w + pad) + x] = 0xFF000000u | static_cast<std::uint32_t>(y * 16 + x);
    }
    std::uint32_t at(std::uint64_t x, std::uint64_t y) const { return px[y * (stride / 4) + x]; }
};

TEST(GpuBlit, UploadsTheRegionDrawsItAndFlushes) {
    Host h(32, 24);
    Picture pic(20, 10);
    gpu_fill_rect(h.G(), 0xFFFFFFFF, 30, 20, 32, 24);
    gpu_blit_pixels(h.G(), pic.px.data(), pic.stride, 20, 10, 2, 3, 12, 8);
    const auto draws = h.gl.calls("draw_instanced");
    ASSERT_EQ(draws.size(), 2u);  // the fill before, the picture after
    const std::uint32_t id = h.ctx.scratch_texture;
    EXPECT_NE(id, 0u);
    EXPECT_EQ(h.ctx.scratch_w, 20);
    EXPECT_EQ(h.ctx.scratch_h, 10);
    // After the first flush: the scratch texture, then the region upload.
    std::size_t at = 0;
    while (h.gl.log[at].name != "draw_instanced") ++at;
    const std::vector<std::string> expect = {
        "create_texture " + std::to_string(id),
        "active_texture 33984",
        "bind_texture 3553 " + std::to_string(id),
        "tex_image 3553 0 32856 20 10 6408 5121 0",
        "tex_parameter 3553 10241 9728",
        "tex_parameter 3553 10240 9728",
        "tex_parameter 3553 10242 33071",
        "tex_parameter 3553 10243 33071",
        "active_texture 33984",
        "bind_texture 3553 " + std::to_string(id),
        // 4 rows of 96 bytes and one of 40; row length 24 pixels.
        "tex_sub_image 3553 0 2 3 10 5 6408 5121 424 24",
    };
    const auto lines = h.gl.lines(at + 1);
    ASSERT_GT(lines.size(), expect.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expect.size()), expect);
    EXPECT_EQ(h.gl.calls("tex_sub_image")[0].ptr, pic.px.data() + 3 * 24 + 2);
    // The picture's flush samples it on unit 2 with its size.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "uniform_vec2 2 20 10"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "bind_texture 3553 " + std::to_string(id)),
              lines.end());
    EXPECT_EQ(h.ctx.queued, 0u);
    // The quad: kind 7, box = clip = the region, full-strength black, texel = pixel.
    const GpuInstance& in = h.ctx.instances[0];
    EXPECT_EQ(group(in, GPU_BOX), quad(2, 3, 12, 8));
    EXPECT_EQ(group(in, GPU_CLIP), quad(2, 3, 12, 8));
    EXPECT_EQ(group(in, GPU_C0), quad(0, 0, 0, 255));
    EXPECT_EQ(group(in, GPU_T), quad(0, 0, 0, 0));
    EXPECT_EQ(group(in, GPU_K), quad(7, 0, 0, 0));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool in_region = x >= 2 && x < 12 && y >= 3 && y < 8;
            ASSERT_EQ(h.px(x, y), in_region ? pic.at(x, y) : 0u) << x << "," << y;
        }
}

TEST(GpuBlit, ScratchTextureIsReusedAndRegrown) {
    Host h(32, 24);
    Picture big(20, 10), small(10, 5), wide(30, 5);
    auto blit = [&](const Picture& p) {
        gpu_blit_pixels(h.G(), p.px.data(), p.stride, p.w, p.h, 0, 0, p.w, p.h);
    };
    blit(big);
    const std::uint32_t first = h.ctx.scratch_texture;
    EXPECT_EQ(h.gl.count("create_texture"), 1u);
    blit(small);  // fits: kept
    EXPECT_EQ(h.gl.count("create_texture"), 1u);
    EXPECT_EQ(h.ctx.scratch_texture, first);
    EXPECT_EQ(h.ctx.scratch_w, 20);
    blit(wide);  // wider: the old one goes, a new one of the picture's size comes
    ASSERT_EQ(h.gl.count("delete_textures"), 1u);
    EXPECT_EQ(h.gl.calls("delete_textures")[0].a, (std::vector<double>{1, double(first)}));
    EXPECT_EQ(h.gl.count("create_texture"), 2u);
    EXPECT_EQ(h.ctx.scratch_w, 30);
    EXPECT_EQ(h.ctx.scratch_h, 5);
    blit(big);  // taller than the current one
    EXPECT_EQ(h.gl.count("create_texture"), 3u);
    EXPECT_EQ(h.ctx.scratch_h, 10);
    EXPECT_EQ(h.gl.textures.count(first), 0u);
    // A texture that cannot be made draws nothing and leaves no scratch behind.
    h.gl.create_ok = 0;
    blit(wide);
    EXPECT_EQ(h.ctx.scratch_texture, 0u);
    EXPECT_EQ(h.ctx.scratch_w, 0);
    EXPECT_EQ(h.gl.count("tex_sub_image"), 4u);
}

TEST(GpuBlit, EmptyClippedAndOversizedRegions) {
    Host h(32, 24);
    Picture pic(20, 10);
    // Empty regions: not a single call.
    gpu_fill_rect(h.G(), 0xFFFFFFFF, 0, 0, 1, 1);
    gpu_blit_pixels(h.G(), pic.px.data(), pic.stride, 20, 10, 5, 5, 5, 8);
    gpu_blit_pixels(h.G(), pic.px.data(), pic.stride, 20, 10, 5, 8, 9, 2);
    gpu_blit_pixels(h.G(), pic.px.data(), pic.stride, 20, 10, 25, 0, 30, 5);  // past the picture
    EXPECT_TRUE(h.gl.log.empty());
    EXPECT_EQ(h.ctx.queued, 1u);
    gpu_flush(h.G());
    h.gl.log.clear();
    // The clip is rounded inwards.
    {
        CanvasClipScope clip(&h.canvas, 4.5, 4.5, 9.5, 9.5);
        gpu_blit_pixels(h.G(), pic.px.data(), pic.stride, 20, 10, 0, 0, 20, 10);
        EXPECT_EQ(group(h.ctx.instances[0], GPU_BOX), quad(5, 5, 9, 9));
        EXPECT_EQ(h.px(5, 5), pic.at(5, 5));
        EXPECT_EQ(h.px(4, 5), 0u);
        EXPECT_EQ(h.px(9, 8), 0u);
    }
    // A region the clip empties is uploaded but not drawn.
    {
        CanvasClipScope clip(&h.canvas, 0, 0, 4, 4);
        h.gl.log.clear();
        gpu_blit_pixels(h.G(), pic.px.data(), pic.stride, 20, 10, 6, 6, 10, 9);
        EXPECT_EQ(h.gl.count("tex_sub_image"), 1u);
        EXPECT_EQ(h.gl.count("draw_instanced"), 0u);
        EXPECT_EQ(h.ctx.queued, 0u);
    }
    // A region reaching past the picture is held to it (and to the rows of its stride);
    // the fake reports any upload that would read past the bytes it was given.
    h.gl.log.clear();
    std::vector<std::uint32_t> tight(20 * 10, 0xFF0000FFu);
    gpu_blit_pixels(h.G(), tight.data(), 20 * 4, 20, 10, -3, 4, 40, 30);
    ASSERT_EQ(h.gl.calls("tex_sub_image").size(), 1u);
    EXPECT_EQ(FakeGpu::line(h.gl.calls("tex_sub_image")[0]),
              "tex_sub_image 3553 0 0 4 20 6 6408 5121 480 20");
    EXPECT_EQ(h.gl.calls("tex_sub_image")[0].ptr, tight.data() + 4 * 20);
    EXPECT_EQ(group(h.ctx.instances[0], GPU_BOX), quad(0, 4, 20, 10));
    // A stride shorter than the width: only what each row holds.
    h.gl.log.clear();
    gpu_blit_pixels(h.G(), tight.data(), 10 * 4, 20, 10, 0, 0, 20, 10);
    EXPECT_EQ(FakeGpu::line(h.gl.calls("tex_sub_image")[0]),
              "tex_sub_image 3553 0 0 0 10 10 6408 5121 400 10");
    // No pixels: nothing.
    h.gl.log.clear();
    gpu_blit_pixels(h.G(), nullptr, 80, 20, 10, 0, 0, 20, 10);
    EXPECT_TRUE(h.gl.log.empty());
}

}  // namespace
