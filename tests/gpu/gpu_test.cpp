// The GPU context, its registration, batching and flushes, and the quads of the canvas
// hand-offs (fills, coverage, rounded rectangles, shadows), on the recording fake.
#include "lib/glim/gpu/gpu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lib/glim/canvas/effect.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/text/text_draw.h"
#include "platform/sim/sim.h"
#include "tests/gpu/host.h"

namespace {

using namespace gputest;
using Lines = std::vector<std::string>;

std::string ln(const char* name, std::vector<double> a) {
    return FakeGpu::line(Call{name, std::move(a), nullptr});
}

// The calls of one flush that finds nothing dirty, for a target and source.
Lines flush_lines(const Host& h, std::uint32_t fb, double tw, double th, double src, double sw,
                  double sh, std::uint64_t n, bool blend = true) {
    Lines out = {ln("bind_framebuffer", {36160, double(fb)}),
                 ln("viewport", {0, 0, tw, th}),
                 ln("use_program", {PROGRAM}),
                 ln("bind_vertex_array", {VAO}),
                 ln("uniform_vec2", {U_SIZE, tw, th}),
                 ln("uniform_vec2", {U_SRCSIZE, sw, sh}),
                 ln("active_texture", {33984}),
                 ln("bind_texture", {3553, double(h.ctx.atlas_texture)}),
                 ln("uniform_int", {U_ATLAS, 0}),
                 ln("active_texture", {33985}),
                 ln("bind_texture", {3553, double(h.ctx.stream_texture)}),
                 ln("uniform_int", {U_STREAM, 1}),
                 ln("active_texture", {33986}),
                 ln("bind_texture", {3553, src}),
                 ln("uniform_int", {U_SRC, 2}),
                 ln("active_texture", {33984})};
    if (blend) {
        out.push_back(ln("enable", {3042}));
        out.push_back(ln("blend_func_separate", {1, 771, 1, 771}));
    } else {
        out.push_back(ln("disable", {3042}));
    }
    out.push_back(ln("uniform_int", {U_NSPOT, 0}));
    out.push_back(ln("bind_buffer", {34962, INSTANCE_BUFFER}));
    out.push_back(ln("buffer_data", {34962, 0, double(n * 128)}));
    out.push_back(ln("draw_instanced", {5, 0, 4, double(n)}));
    return out;
}

Lines texture_new_lines(double id, double internal, double w, double h, double format) {
    return {ln("create_texture", {id}),
            ln("active_texture", {33984}),
            ln("bind_texture", {3553, id}),
            ln("tex_image", {3553, 0, internal, w, h, format, 5121, 0}),
            ln("tex_parameter", {3553, 10241, 9728}),
            ln("tex_parameter", {3553, 10240, 9728}),
            ln("tex_parameter", {3553, 10242, 33071}),
            ln("tex_parameter", {3553, 10243, 33071})};
}

Lines concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// --- The context.

TEST(GpuContext, InitMakesTheCoverageTexturesAndAttaches) {
    gpu_install();
    FakeGpu gl;
    Canvas c;
    canvas_clear_record(&c);
    ASSERT_TRUE(canvas_alloc(&c, 32, 16));
    const std::uint32_t tex = gl.make_texture(GPU_RGBA8, 32, 16, GPU_RGBA);
    GpuSetup s{};
    s.program = PROGRAM;
    s.target = GpuTarget{FRAMEBUFFER, tex, 32, 16};
    GpuContext ctx;
    ASSERT_TRUE(gpu_context_init(&ctx, &gl.api, &s, &c));
    EXPECT_EQ(gl.lines(), concat(texture_new_lines(tex + 1, 33321, 2048, 2048, 6403),
                                 texture_new_lines(tex + 2, 33321, 2048, 1024, 6403)));
    EXPECT_EQ(c.gpu, &ctx);
    EXPECT_EQ(gpu_of_canvas(&c), &ctx);
    EXPECT_EQ(gpu_canvas(&ctx), &c);
    EXPECT_EQ(gpu_api(&ctx), &gl.api);
    EXPECT_EQ(ctx.queued, 0u);
    EXPECT_EQ(ctx.stream_dirty_first, 1024);
    EXPECT_EQ(ctx.stream_dirty_end, 0);
    EXPECT_EQ(ctx.atlas_dirty_x0, 2048);
    EXPECT_EQ(ctx.atlas_dirty_x1, 0);
    gl.log.clear();
    gpu_context_free(&ctx);
    EXPECT_EQ(c.gpu, nullptr);
    EXPECT_EQ(gl.count("delete_textures"), 2u);
    canvas_free(&c);
}

TEST(GpuContext, RefusesWhatCannotWork) {
    gpu_install();
    Canvas c;
    canvas_clear_record(&c);
    ASSERT_TRUE(canvas_alloc(&c, 32, 16));
    GpuContext ctx;
    {
        // An entry left out of the table, or a closure without its function.
        FakeGpu gl;
        GpuApi api = gl.api;
        api.read_pixels = nullptr;
        GpuSetup s{};
        s.target = GpuTarget{1, 5, 32, 16};
        EXPECT_FALSE(gpu_context_init(&ctx, &api, &s, &c));
        GpuDeleteTextures empty{nullptr};
        api = gl.api;
        api.delete_textures = &empty;
        EXPECT_FALSE(gpu_context_init(&ctx, &api, &s, &c));
        EXPECT_FALSE(gpu_context_init(&ctx, nullptr, &s, &c));
        EXPECT_TRUE(gl.log.empty());
    }
    {
        // A target whose size is not the canvas's.
        FakeGpu gl;
        GpuSetup s{};
        s.target = GpuTarget{1, 5, 32, 17};
        EXPECT_FALSE(gpu_context_init(&ctx, &gl.api, &s, &c));
        s.target = GpuTarget{1, 5, 0, 16};
        EXPECT_FALSE(gpu_context_init(&ctx, &gl.api, &s, &c));
    }
    for (int made = 0; made < 2; ++made) {
        // The atlas or the stream texture cannot be made: the one made is deleted again.
        FakeGpu gl;
        GpuSetup s{};
        s.target = GpuTarget{1, 5, 32, 16};
        gl.create_ok = made;
        EXPECT_FALSE(gpu_context_init(&ctx, &gl.api, &s, &c));
        EXPECT_EQ(gl.count("tex_image"), static_cast<std::size_t>(made));
        EXPECT_EQ(gl.count("delete_textures"), static_cast<std::size_t>(made));
        if (made == 1) {
            EXPECT_EQ(gl.calls("delete_textures")[0].a[1], 100);
        }
        EXPECT_EQ(c.gpu, nullptr);
    }
    canvas_free(&c);
}

TEST(GpuContext, AllocationFailuresReleaseEverything) {
    gpu_install();
    plat::sim::Config cfg;
    cfg.echo_stdout = false;
    plat::sim::Kernel& k = plat::sim::Kernel::install(cfg);
    Canvas c;
    canvas_clear_record(&c);
    ASSERT_TRUE(canvas_alloc(&c, 16, 16));
    // Each of the four buffers in turn: instances, atlas, stream, glyph table.
    for (int n = 0; n < 4; ++n) {
        FakeGpu gl;
        GpuSetup s{};
        s.target = GpuTarget{1, gl.make_texture(GPU_RGBA8, 16, 16, GPU_RGBA), 16, 16};
        GpuContext ctx;
        k.fail_alloc(n, 1);
        EXPECT_FALSE(gpu_context_init(&ctx, &gl.api, &s, &c)) << n;
        EXPECT_EQ(c.gpu, nullptr);
        EXPECT_EQ(ctx.atlas, nullptr);
        EXPECT_EQ(ctx.instances, nullptr);
        EXPECT_EQ(gl.count("create_texture"), 0u);
        EXPECT_TRUE(gpu_context_init(&ctx, &gl.api, &s, &c)) << n;
        gpu_context_free(&ctx);
    }
    canvas_free(&c);
    plat::sim::Kernel::uninstall();
}

// --- Registration.

TEST(GpuInstall, CanvasDrawsOnTheCpuUntilTheBackendIsRegistered) {
    Host h(16, 16);
    gpu_hooks_install(nullptr);
    text_gpu_set_draw(nullptr);
    EXPECT_EQ(h.canvas.gpu, h.G());
    EXPECT_EQ(gpu_of_canvas(&h.canvas), nullptr);
    shape_fill_rect(h.P(), 0xFF102030, 2, 2, 4, 4);
    EXPECT_EQ(h.canvas.pixels[3 * 16 + 3], opaque_px(0x102030));
    EXPECT_EQ(h.ctx.queued, 0u);
    gpu_install();
    EXPECT_EQ(gpu_of_canvas(&h.canvas), h.G());
    shape_fill_rect(h.P(), 0xFFA0B0C0, 8, 8, 4, 4);
    EXPECT_EQ(h.ctx.queued, 1u);
    EXPECT_EQ(h.canvas.pixels[9 * 16 + 9], 0u);  // nothing on the CPU pixels
    EXPECT_TRUE(h.gl.log.empty());               // queued, not yet drawn
}

// --- Fills.

struct FillCase {
    const char* name;
    GpuBox clip;  // pushed when not the whole canvas
    GpuBox rect;
    bool queued;
    GpuBox box;
};

TEST(GpuFill, QueuesClippedBoxesAndKeepsTheRectangle) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FillCase cases[] = {
        {"inside", {0, 0, 64, 48}, {2.5, 3.25, 10.75, 8}, true, {2, 3, 11, 8}},
        {"outside the clip", {10, 10, 20, 20}, {30, 30, 40, 40}, false, {}},
        {"straddles the target", {0, 0, 64, 48}, {-5, 40, 70, 60}, true, {0, 40, 64, 48}},
        {"fractional clip", {10.5, 10.5, 20.5, 20.5}, {0, 0, 64, 48}, true, {10, 10, 21, 21}},
        {"empty", {0, 0, 64, 48}, {5, 5, 5, 9}, false, {}},
        {"inverted", {0, 0, 64, 48}, {5, 9, 8, 2}, false, {}},
        {"NaN", {0, 0, 64, 48}, {nan, 0, 5, 5}, false, {}},
        {"beyond the target", {0, 0, 64, 48}, {70, 5, 80, 9}, false, {}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        Host h;
        CanvasClipScope scope(&h.canvas, c.clip.x0, c.clip.y0, c.clip.x1, c.clip.y1);
        gpu_fill_rect(h.G(), 0x80C08040, c.rect.x0, c.rect.y0, c.rect.x1, c.rect.y1);
        ASSERT_EQ(h.ctx.queued, c.queued ? 1u : 0u);
        if (!c.queued) continue;
        const GpuInstance& in = h.inst(0);
        EXPECT_EQ(group(in, GPU_BOX), quad(c.box.x0, c.box.y0, c.box.x1, c.box.y1));
        EXPECT_EQ(group(in, GPU_G),
                  quad(float(c.rect.x0), float(c.rect.y0), float(c.rect.x1), float(c.rect.y1)));
        EXPECT_EQ(group(in, GPU_CLIP), quad(c.clip.x0, c.clip.y0, c.clip.x1, c.clip.y1));
        EXPECT_EQ(group(in, GPU_C0), quad(0xC0, 0x80, 0x40, 0x80));
        for (std::uint32_t g : {GPU_C1, GPU_P, GPU_T}) EXPECT_EQ(group(in, g), quad(0, 0, 0, 0));
        EXPECT_EQ(group(in, GPU_K), quad(0, 0, 0, 0));
    }
}

TEST(GpuFill, EndsUpInTheTarget) {
    Host h(16, 12);
    shape_fill_rect(h.P(), 0xFF2040FF, 2, 3, 5, 4);  // the canvas makes alpha explicit
    shape_fill_rect(h.P(), 0x00FF0000, 10, 0, 2.5, 1);
    gpu_flush(h.G());
    EXPECT_EQ(h.px(2, 3), opaque_px(0x2040FF));
    EXPECT_EQ(h.px(6, 6), opaque_px(0x2040FF));
    EXPECT_EQ(h.px(7, 6), 0u);
    EXPECT_EQ(h.px(1, 3), 0u);
    EXPECT_EQ(h.px(10, 0), opaque_px(0xFF0000));  // alpha 0 drew opaque
    EXPECT_EQ(h.px(12, 0) >> 24, 128u);           // half of the last column
}

// --- Batching.

TEST(GpuBatch, FlushSequence) {
    Host h;
    gpu_fill_rect(h.G(), 0xFF000000, 1, 1, 2, 2);
    gpu_fill_rect(h.G(), 0xFF000000, 3, 1, 4, 2);
    EXPECT_TRUE(h.gl.log.empty());
    gpu_flush(h.G());
    EXPECT_EQ(h.gl.lines(), flush_lines(h, FRAMEBUFFER, 64, 48, h.ctx.atlas_texture, 0, 0, 2));
    EXPECT_EQ(h.ctx.queued, 0u);
    EXPECT_EQ(h.gl.log.back().name, "draw_instanced");
    // The instance bytes went out as queued.
    EXPECT_EQ(h.gl.calls("buffer_data")[0].ptr, h.ctx.instances);
    h.gl.log.clear();
    gpu_flush(h.G());  // nothing queued: nothing at all
    EXPECT_TRUE(h.gl.log.empty());
}

TEST(GpuBatch, TheQuadAfterAFullBatchFlushesItFirst) {
    Host h;
    for (int i = 0; i < 4096; ++i) gpu_fill_rect(h.G(), 0xFF000000, 1, 1, 2, 2);
    EXPECT_EQ(h.ctx.queued, 4096u);
    EXPECT_EQ(h.gl.count("draw_instanced"), 0u);
    gpu_fill_rect(h.G(), 0xFF000000, 1, 1, 2, 2);
    ASSERT_EQ(h.gl.count("draw_instanced"), 1u);
    EXPECT_EQ(h.gl.calls("draw_instanced")[0].a[3], 4096);
    EXPECT_EQ(h.ctx.queued, 1u);
    gpu_flush(h.G());
    EXPECT_EQ(h.gl.calls("draw_instanced")[1].a[3], 1);
}

TEST(GpuBatch, StateChangesFlush) {
    Host h;
    const GpuTarget other{2, 77, 32, 16};
    auto draws = [&] { return h.gl.count("draw_instanced"); };
    auto queue_one = [&] {
        GpuBox b{0, 0, 1, 1};
        gpu_instance_new(h.G(), GPU_KIND_RECT, &b, &b);
    };
    // Nothing queued: a change flushes nothing.
    gpu_batch_state(h.G(), &other, false, 55, 4, 4);
    EXPECT_EQ(draws(), 0u);
    gpu_batch_state(h.G(), &h.ctx.target, true, 0, 0, 0);
    EXPECT_EQ(h.ctx.source, 55u);  // a 0 keeps the previous source
    queue_one();
    gpu_batch_state(h.G(), &h.ctx.target, true, 0, 0, 0);
    gpu_batch_state(h.G(), &h.ctx.target, true, 55, 4, 4);
    EXPECT_EQ(draws(), 0u);
    gpu_batch_state(h.G(), &h.ctx.target, false, 0, 0, 0);  // blend
    EXPECT_EQ(draws(), 1u);
    queue_one();
    gpu_batch_state(h.G(), &other, false, 0, 0, 0);  // target
    EXPECT_EQ(draws(), 2u);
    std::size_t from = h.gl.log.size();
    queue_one();
    gpu_batch_state(h.G(), &other, false, 55, 8, 4);  // same id, new size
    EXPECT_EQ(draws(), 3u);
    // That flush drew the instance on the other target, unblended, with the old source.
    EXPECT_EQ(h.gl.lines(from), flush_lines(h, 2, 32, 16, 55, 4, 4, 1, false));
    queue_one();
    gpu_batch_state(h.G(), &other, false, 56, 8, 4);  // new id
    EXPECT_EQ(draws(), 4u);
    from = h.gl.log.size();
    queue_one();
    gpu_flush(h.G());
    EXPECT_EQ(h.gl.lines(from), flush_lines(h, 2, 32, 16, 56, 8, 4, 1, false));
}

// --- Coverage through the stream.

// Ready-made coverage of w x h cells presented as a finished raster.
struct Cells {
    std::vector<double> v;
    Raster r;
    Cells(std::uint64_t w, std::uint64_t h, double fill = 1.0) : v(w * h, fill) {
        raster_init(&r);
        raster_attach_box(&r, v.data(), w, h);
    }
};

TEST(GpuCoverage, BytesShelvesAndWholeRowUploads) {
    Host h;
    Cells a(8, 2);
    const double values[8] = {0, 0.5, 1, 1.2, -0.3, 0.001, 0.998, 0.2};
    for (int j = 0; j < 8; ++j) a.v[j] = a.v[8 + j] = values[j];
    gpu_fill_coverage(h.G(), &a.r, 5, 6, 0xFF336699);
    const std::uint8_t expect[8] = {0, 128, 255, 255, 0, 0, 254, 51};
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(h.ctx.stream[j], expect[j]) << j;
        EXPECT_EQ(h.ctx.stream[2048 + j], expect[j]) << j;
    }
    ASSERT_EQ(h.ctx.queued, 1u);
    const GpuInstance& in = h.inst(0);
    EXPECT_EQ(group(in, GPU_BOX), quad(5, 6, 13, 8));
    EXPECT_EQ(group(in, GPU_T), quad(0, 0, 5, 6));
    EXPECT_EQ(group(in, GPU_K), quad(1, 1, 0, 0));
    EXPECT_EQ(group(in, GPU_C0), quad(0x33, 0x66, 0x99, 255));
    EXPECT_EQ(h.ctx.stream_dirty_first, 0);
    EXPECT_EQ(h.ctx.stream_dirty_end, 2);
    // The next cell sits one pixel right of it on the same shelf, which is h + 1 high.
    Cells b(3, 4, 0.5);
    gpu_fill_coverage(h.G(), &b.r, 20, 20, 0xFF000000);
    EXPECT_EQ(group(h.inst(1), GPU_T), quad(9, 0, 20, 20));
    EXPECT_EQ(h.ctx.stream_shelf_h, 5);
    EXPECT_EQ(h.ctx.stream_dirty_end, 4);
    gpu_flush(h.G());
    // The dirty rows go up whole, before anything else of the flush.
    const Lines upload = {
        ln("active_texture", {33984}), ln("bind_texture", {3553, double(h.ctx.stream_texture)}),
        ln("tex_sub_image", {3553, 0, 0, 0, 2048, 4, 6403, 5121, 4 * 2048, 2048})};
    EXPECT_EQ(h.gl.lines(),
              concat(upload, flush_lines(h, FRAMEBUFFER, 64, 48, h.ctx.atlas_texture, 0, 0, 2)));
    EXPECT_EQ(h.gl.calls("tex_sub_image")[0].ptr, h.ctx.stream);
    EXPECT_EQ(h.ctx.stream_dirty_first, 1024);
    EXPECT_EQ(h.ctx.stream_dirty_end, 0);
    EXPECT_EQ(h.gl.textures[h.ctx.stream_texture].bytes[2048 + 6], 254);
    // Drawn: full coverage at (7, 6) in the colour, nothing where the cell was 0.
    EXPECT_EQ(h.px(7, 6), opaque_px(0x336699));
    EXPECT_EQ(h.px(5, 6), 0u);
}

TEST(GpuCoverage, BoxesLargerThanTheStreamGoInPieces) {
    // Each case: the covered box, the canvas, and the pieces' texture placement
    // (a_t: stream x, y and the canvas point they are drawn at), in order.
    struct Case {
        std::uint64_t w, h, cw, ch;
        std::vector<std::vector<double>> pieces;
    } cases[] = {
        {2048, 1, 2100, 4, {{0, 0, 0, 0}}},
        {1, 1024, 4, 1100, {{0, 0, 0, 0}}},
        {2100, 3, 2100, 4, {{0, 0, 0, 0}, {0, 4, 2048, 0}}},  // the rest on a new shelf
        {3, 1100, 4, 1100, {{0, 0, 0, 0}, {4, 0, 0, 1024}}},  // beside it on the same shelf
        // The stream is full after the first piece and after the third: drawn, restarted.
        {2049,
         1025,
         2100,
         1100,
         {{0, 0, 0, 0}, {0, 0, 2048, 0}, {0, 0, 0, 1024}, {0, 2, 2048, 1024}}},
    };
    for (const Case& c : cases) {
        Host h(c.cw, c.ch);
        Cells cells(c.w, c.h, 1.0);
        gpu_fill_coverage(h.G(), &cells.r, 0, 0, 0xFF102030);
        gpu_flush(h.G());
        const auto draws = h.gl.calls("draw_instanced");
        std::uint64_t drawn = 0;
        for (const Call& d : draws) drawn += static_cast<std::uint64_t>(d.a[3]);
        EXPECT_EQ(drawn, c.pieces.size()) << c.w << "x" << c.h;
        // The last batch still holds the last pieces; every piece's texture and canvas
        // point (only the last batch can be read back from the instances).
        const std::uint64_t last =
            draws.empty() ? 0 : static_cast<std::uint64_t>(draws.back().a[3]);
        for (std::uint64_t i = 0; i < last && i < c.pieces.size(); ++i)
            EXPECT_EQ(group(h.inst(i), GPU_T), c.pieces[c.pieces.size() - last + i])
                << c.w << "x" << c.h << " piece " << i;
        // Every covered pixel is drawn: the corners and the seams between pieces.
        const std::int32_t W = static_cast<std::int32_t>(c.w), H = static_cast<std::int32_t>(c.h);
        for (auto [x, y] : {std::pair{0, 0},
                            {W - 1, 0},
                            {0, H - 1},
                            {W - 1, H - 1},
                            {std::min(W - 1, 2047), 0},
                            {std::min(W - 1, 2048), 0},
                            {0, std::min(H - 1, 1023)},
                            {0, std::min(H - 1, 1024)}})
            EXPECT_EQ(h.px(x, y), opaque_px(0x102030))
                << c.w << "x" << c.h << " at " << x << ", " << y;
    }
}

TEST(GpuCoverage, PiecesOutsideTheClipAreNotSent) {
    Host h(64, 16);
    Cells wide(4100, 4, 1.0);
    gpu_fill_coverage(h.G(), &wide.r, -2100, 0, 0xFF000000);  // pieces at -2100, -52, 1996
    ASSERT_EQ(h.ctx.queued, 1u);
    EXPECT_EQ(group(h.inst(0), GPU_T), quad(0, 0, -52, 0));
    EXPECT_EQ(h.ctx.stream_dirty_end, 4);
    gpu_flush(h.G());
    EXPECT_EQ(h.px(0, 0), opaque_px(0));
    EXPECT_EQ(h.px(63, 3), opaque_px(0));
}

TEST(GpuCoverage, EmptyCoverageTakesNoRoom) {
    Host h(16, 16);
    // A raster that covers nothing draws nothing and takes no room.
    gpu_flush(h.G());
    ASSERT_TRUE(raster_reset(&h.painter.raster, 4, 4, 0, 0));
    raster_finish(&h.painter.raster);
    const std::int32_t x = h.ctx.stream_x, y = h.ctx.stream_y;
    gpu_fill_coverage(h.G(), &h.painter.raster, 0, 0, 0xFF000000);
    EXPECT_EQ(h.ctx.queued, 0u);
    EXPECT_EQ(h.ctx.stream_x, x);
    EXPECT_EQ(h.ctx.stream_y, y);
}

TEST(GpuCoverage, StreamPacking) {
    Host h;
    std::int32_t x = -1, y = -1;
    struct Step {
        std::int32_t w, h, x, y;
    } steps[] = {
        {1000, 10, 0, 0}, {1000, 20, 1001, 0},
        {100, 5, 0, 21},   // 2002 + 100 > 2048: a new shelf below the tallest cell + 1
        {2048, 7, 0, 27},  // 101 + 2048 > 2048
        {2048, 0, 0, 35},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(gpu_stream_alloc(h.G(), s.w, s.h, &x, &y));
        EXPECT_EQ(x, s.x);
        EXPECT_EQ(y, s.y);
    }
    EXPECT_FALSE(gpu_stream_alloc(h.G(), 2049, 1, &x, &y));
    EXPECT_FALSE(gpu_stream_alloc(h.G(), 1, 1025, &x, &y));
    // A cell that no longer fits below restarts at the top.
    ASSERT_TRUE(gpu_stream_alloc(h.G(), 10, 1000, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(GpuCoverage, AFullStreamIsDrawnBeforeItsRowsAreReused) {
    Host h(16, 40);
    Cells a(2048, 600, 1.0);
    gpu_fill_coverage(h.G(), &a.r, 0, -590, 0xFFFF0000);  // canvas rows 0..9
    EXPECT_EQ(h.gl.count("draw_instanced"), 0u);
    // Needs a new shelf at 601, which does not fit: the queue is drawn first.
    Cells b(4, 600, 0.2);
    gpu_fill_coverage(h.G(), &b.r, 0, 30, 0xFF0000FF);
    ASSERT_EQ(h.gl.count("draw_instanced"), 1u);
    EXPECT_EQ(group(h.inst(0), GPU_T), quad(0, 0, 0, 30));
    EXPECT_EQ(h.ctx.stream[0], 51);  // b now holds the top rows
    gpu_flush(h.G());
    // a read its own full coverage, b its fifth.
    EXPECT_EQ(h.px(1, 1), opaque_px(0xFF0000));
    EXPECT_EQ(h.px(1, 31) >> 24, 51u);
    EXPECT_EQ(h.px(1, 31) & 0xFF, 0u);  // no red left there
}

TEST(GpuCoverage, ShapesHandTheirCoverageOver) {
    Host h;
    // A shape without a GPU form of its own: its coverage goes through the stream.
    Painter* p = h.P();
    double ox = 0, oy = 0;
    ASSERT_TRUE(shape_begin(p, &ox, &oy, 10, 10, 8, 8, 1.0));
    raster_line_to(&p->raster, 10, 10, 18, 10);
    raster_line_to(&p->raster, 18, 10, 18, 18);
    raster_line_to(&p->raster, 18, 18, 10, 18);
    raster_line_to(&p->raster, 10, 18, 10, 10);
    raster_finish(&p->raster);
    shape_blit_coverage(p, &p->raster, static_cast<std::int64_t>(ox), static_cast<std::int64_t>(oy),
                        0xFF00FF00);
    ASSERT_EQ(h.ctx.queued, 1u);
    EXPECT_EQ(h.inst(0).v[GPU_K + 1], 1.0f);
    gpu_flush(h.G());
    EXPECT_EQ(h.px(10, 10), opaque_px(0x00FF00));
    EXPECT_EQ(h.px(17, 17), opaque_px(0x00FF00));
    EXPECT_EQ(h.px(18, 17), 0u);
    EXPECT_EQ(h.canvas.pixels[12 * 64 + 12], 0u);
}

// --- Rounded rectangles and shadows.

TEST(GpuRrect, BoxIsOnePixelLargerAndCarriesTheShape) {
    Host h;
    shape_fill_rrect(h.P(), 0x00112233, 10.5, 5, 20, 10, 4);
    shape_stroke_rrect(h.P(), 0x80112233, 10.5, 5, 20, 10, 4, 2);
    shape_gradient_rrect(h.P(), 0xFF0000FF, 0x00FF0000, 10, 5, 20, 10, 3, 0.25, 0.75);
    ASSERT_EQ(h.ctx.queued, 3u);
    const GpuInstance& f = h.inst(0);
    EXPECT_EQ(group(f, GPU_BOX), quad(9, 4, 32, 16));
    EXPECT_EQ(group(f, GPU_G), quad(10.5, 5, 20, 10));
    EXPECT_EQ(group(f, GPU_P), quad(4, 0, 0, 0));
    EXPECT_EQ(group(f, GPU_C0), quad(0x11, 0x22, 0x33, 255));
    EXPECT_EQ(group(f, GPU_C1), group(f, GPU_C0));
    EXPECT_EQ(group(f, GPU_K), quad(8, 0, 0, 0));
    EXPECT_EQ(group(f, GPU_CLIP), quad(0, 0, 64, 48));
    const GpuInstance& s = h.inst(1);
    EXPECT_EQ(group(s, GPU_P), quad(4, 2, 0, 0));
    EXPECT_EQ(group(s, GPU_C0), quad(0x11, 0x22, 0x33, 0x80));
    const GpuInstance& g = h.inst(2);
    EXPECT_EQ(group(g, GPU_P), quad(3, 0, 0.25, 0.75));
    EXPECT_EQ(group(g, GPU_C1), quad(0xFF, 0, 0, 255));
    EXPECT_EQ(group(g, GPU_K), quad(8, 1, 0, 0));
    // Nothing for an empty shape, or one wholly outside the clip.
    gpu_rrect(h.G(), 0xFF000000, 0xFF000000, 0, 1, 1, 0, 5, 1, 0, 0, 0);
    gpu_rrect(h.G(), 0xFF000000, 0xFF000000, 0, 1, 1, 5, -1, 1, 0, 0, 0);
    gpu_rrect(h.G(), 0xFF000000, 0xFF000000, 0, 70, 1, 5, 5, 1, 0, 0, 0);
    EXPECT_EQ(h.ctx.queued, 3u);
    // One pixel outside the clip still touches it through the grown box.
    CanvasClipScope clip(&h.canvas, 10, 10, 20, 20);
    gpu_rrect(h.G(), 0xFF000000, 0xFF000000, 0, 20.5, 12, 5, 5, 1, 0, 0, 0);
    ASSERT_EQ(h.ctx.queued, 4u);
    EXPECT_EQ(group(h.inst(3), GPU_BOX), quad(19, 11, 20, 18));
}

TEST(GpuShadow, BoxFromTheMiddleDownClippedInwards) {
    Host h;
    effect_shadow_rrect(h.P(), 0x40000000, 10, 10, 20, 8, 30, 2, 3);
    ASSERT_EQ(h.ctx.queued, 1u);
    const GpuInstance& in = h.inst(0);
    EXPECT_EQ(group(in, GPU_BOX), quad(7, 14, 33, 23));
    EXPECT_EQ(group(in, GPU_CLIP), group(in, GPU_BOX));
    EXPECT_EQ(group(in, GPU_G), quad(10, 10, 20, 8));
    EXPECT_EQ(group(in, GPU_P), quad(4, 2, 3, 0));  // radius held to half the smaller side
    EXPECT_EQ(group(in, GPU_C0), quad(0, 0, 0, 0x40));
    EXPECT_EQ(group(in, GPU_K), quad(3, 0, 0, 0));
    {
        CanvasClipScope clip(&h.canvas, 8.5, 15.2, 30.7, 40);
        effect_shadow_rrect(h.P(), 0x40000000, 10, 10, 20, 8, 2, 2, 3);
        ASSERT_EQ(h.ctx.queued, 2u);
        EXPECT_EQ(group(h.inst(1), GPU_BOX), quad(9, 16, 30, 23));
        EXPECT_EQ(group(h.inst(1), GPU_P), quad(2, 2, 3, 0));
    }
    {
        // A clip narrower than a pixel is empty once rounded inwards.
        CanvasClipScope clip(&h.canvas, 10.2, 10.2, 10.8, 30);
        effect_shadow_rrect(h.P(), 0x40000000, 10, 10, 20, 8, 2, 2, 3);
        EXPECT_EQ(h.ctx.queued, 2u);
    }
    // Clamped to the target.
    gpu_shadow_rrect(h.G(), 0x40000000, 50, 40, 20, 8, 2, 2, 3);
    ASSERT_EQ(h.ctx.queued, 3u);
    EXPECT_EQ(group(h.inst(2), GPU_BOX), quad(47, 44, 64, 48));
    // Nothing without a width, a height or a blur.
    gpu_shadow_rrect(h.G(), 0x40000000, 10, 10, 0, 8, 2, 2, 3);
    gpu_shadow_rrect(h.G(), 0x40000000, 10, 10, 20, -8, 2, 2, 3);
    gpu_shadow_rrect(h.G(), 0x40000000, 10, 10, 20, 8, 2, 2, 0);
    gpu_shadow_rrect(h.G(), 0x40000000, 10, 10, 20, 8, 2, 2,
                     std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(h.ctx.queued, 3u);
}

TEST(GpuClip, RoundingHelpers) {
    const GpuTarget t{1, 2, 20, 10};
    struct Case {
        GpuBox in;
        bool ok;
        GpuBox out;
    } cases[] = {
        {{1.5, 2.5, 3.5, 4.5}, true, {1, 2, 4, 5}},
        {{-3, -1, 25, 12}, true, {0, 0, 20, 10}},
        {{20.5, 0, 30, 5}, false, {}},
        {{3, 3, 3, 4}, false, {}},
    };
    for (const Case& c : cases) {
        GpuBox b = c.in;
        ASSERT_EQ(gpu_clip_to_target(&t, &b), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(b.x0, c.out.x0);
        EXPECT_EQ(b.y0, c.out.y0);
        EXPECT_EQ(b.x1, c.out.x1);
        EXPECT_EQ(b.y1, c.out.y1);
    }
    EXPECT_EQ(gpu_floor(-0.5), -1.0);
    EXPECT_EQ(gpu_ceil(-0.5), -0.0);
    EXPECT_EQ(gpu_ceil(2.0), 2.0);
}

}  // namespace
