// Text on a GPU canvas: quarter-pixel phases, one atlas entry per key, the hand-off from
// text drawing, the clip test, the shadow, outline and gradient passes, shaped runs,
// and glyph sizes from fonts (outside input) that never overrun the atlas. Glyphs come
// from DejaVu Sans (Debian's font package) and from small fonts built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/glim/gpu/gpu_atlas.h"
#include "lib/glim/gpu/gpu_text.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_gamma.h"
#include "lib/glim/text/text_shape.h"
#include "tests/fonts/sfnt_builder.h"
#include "tests/gpu/host.h"
#include "tests/text/text_fixture.h"

namespace {

using namespace gputest;

const std::uint8_t* u8(const char* s) {
    return reinterpret_cast<const std::uint8_t*>(s);
}

// The first used entry of the table, or null.
const GpuGlyphEntry* first_entry(const GpuContext& ctx) {
    for (std::uint64_t i = 0; i < GPU_GLYPH_SLOTS; ++i)
        if (ctx.glyphs[i].w[0] != 0) return &ctx.glyphs[i];
    return nullptr;
}

// A host whose painter draws in DejaVu Sans, contrast correction off.
struct TextHost : Host {
    FontFace* face;
    TextStyle st;
    explicit TextHost(std::uint64_t w = 96, std::uint64_t h = 64, std::uint64_t pw = 0,
                      std::uint64_t ph = 0)
        : Host(w, h, pw, ph), face(texttest::dejavu()) {
        text_gamma_set(0, 0);
        text_style_init(&st, 20);
        if (face != nullptr) canvas_painter_set_font(&painter, face);
    }
    std::uint32_t glyph(std::uint32_t cp) { return font_glyph_index(font_face_file(face), cp); }
    double scale() const { return st.size / font_face_upem(face); }
    void draw_glyph(std::uint32_t g, double x, double y, std::uint32_t colour = 0xFF000000) {
        text_gpu_glyph(G(), P(), &st, face, g, colour, x, y, scale(), false, 0, 0, 0);
    }
    // The used entries of the table.
    std::vector<const GpuGlyphEntry*> entries() const {
        std::vector<const GpuGlyphEntry*> out;
        for (std::uint64_t i = 0; i < GPU_GLYPH_SLOTS; ++i)
            if (ctx.glyphs[i].w[0] != 0) out.push_back(&ctx.glyphs[i]);
        return out;
    }
};

#define NEED_FONT(h) \
    if ((h).face == nullptr) GTEST_SKIP() << "font package file missing: " << texttest::DEJAVU_SANS

TEST(GpuTextPhase, QuarterPixelsRoundHalfUp) {
    struct Case {
        double v, whole;
        std::uint64_t phase;
    } cases[] = {
        {10.9, 11, 0},   {10.3, 10, 1}, {10.125, 10, 1}, {10.0, 10, 0}, {10.5, 10, 2},
        {10.875, 11, 0}, {10.6, 10, 2}, {-0.1, 0, 0},    {-0.2, -1, 3}, {-3.75, -4, 1},
    };
    for (const Case& c : cases) {
        double w = 0;
        std::uint64_t ph = 9;
        text_gpu_phase(c.v, &w, &ph);
        EXPECT_EQ(w, c.whole) << c.v;
        EXPECT_EQ(ph, c.phase) << c.v;
    }
}

TEST(GpuText, OneAtlasEntryPerPhase) {
    TextHost h;
    NEED_FONT(h);
    const std::uint32_t I = h.glyph('I');
    h.draw_glyph(I, 10, 30);
    h.draw_glyph(I, 10.5, 30);   // phase 2: a second entry
    h.draw_glyph(I, 10, 30);     // found again
    h.draw_glyph(I, 10.1, 30);   // rounds to phase 0
    h.draw_glyph(I, 10.9, 30);   // pen 11, phase 0: the same entry too
    h.draw_glyph(I, 10, 30.25);  // y phase 1
    EXPECT_EQ(h.ctx.glyph_count, 3u);
    EXPECT_EQ(h.ctx.queued, 6u);
    const auto es = h.entries();
    ASSERT_EQ(es.size(), 3u);
    std::vector<std::uint64_t> phases;
    for (const GpuGlyphEntry* e : es) {
        EXPECT_EQ(e->w[0], 1u);
        EXPECT_EQ(e->w[1], reinterpret_cast<std::uintptr_t>(h.face));
        EXPECT_EQ(e->w[2], I);
        double size = 0;
        std::memcpy(&size, &e->w[3], 8);
        EXPECT_EQ(size, 20.0);
        EXPECT_EQ(e->w[4], 400u);
        EXPECT_EQ(e->w[6] | e->w[7], 0u);
        phases.push_back(e->w[5]);
    }
    std::sort(phases.begin(), phases.end());
    EXPECT_EQ(phases, (std::vector<std::uint64_t>{0, 2, 1u << 8}));
    // The quads of the pen at 11 sit one pixel right of those at 10.
    EXPECT_EQ(h.inst(4).v[GPU_T + 2], h.inst(0).v[GPU_T + 2] + 1);
    EXPECT_EQ(h.inst(4).v[GPU_T], h.inst(0).v[GPU_T]);
    // Weight, slant and gamma class make keys of their own.
    text_style_with_weight(&h.st, &h.st, 700);
    h.draw_glyph(I, 10, 30);
    text_style_with_weight(&h.st, &h.st, 400);
    text_style_with_italic(&h.st, &h.st, 1);
    h.draw_glyph(I, 10, 30);
    EXPECT_EQ(h.ctx.glyph_count, 5u);
    bool italic_key = false;
    for (const GpuGlyphEntry* e : h.entries()) italic_key |= e->w[4] == (400u | 1u << 16);
    EXPECT_TRUE(italic_key);
}

TEST(GpuText, SpacesMakeAnEntryWithoutAQuad) {
    TextHost h;
    NEED_FONT(h);
    h.draw_glyph(h.glyph(' '), 10, 30);
    EXPECT_EQ(h.ctx.glyph_count, 1u);
    EXPECT_EQ(h.ctx.queued, 0u);
    const auto es = h.entries();
    ASSERT_EQ(es.size(), 1u);
    EXPECT_EQ(gpu_glyph_word(es[0], 2), 0u);
    EXPECT_EQ(gpu_glyph_word(es[0], 3), 0u);
    h.draw_glyph(h.glyph(' '), 10, 30);
    EXPECT_EQ(h.ctx.glyph_count, 1u);
}

TEST(GpuText, GlyphsLandWhereTheCpuDrawsThem) {
    TextHost h;
    NEED_FONT(h);
    struct Pen {
        std::uint32_t cp;
        double x, y;    // the pen
        double qx, qy;  // the pen the atlas rasterises at
    } pens[] = {{'A', 10, 30, 10, 30},
                {'g', 40.5, 30.25, 40.5, 30.25},
                {'W', 60.9, 40, 61, 40},
                {'j', 20.3, 50.1, 20.25, 50}};
    texttest::Surface ref(96, 64);
    for (const Pen& p : pens) {
        const std::uint32_t g = h.glyph(p.cp);
        h.draw_glyph(g, p.x, p.y, 0xFF203040);
        Raster* r = &ref.p.raster;
        ASSERT_TRUE(raster_reset(r, 96, 64, 0, 0));
        glyph_draw_outline(&ref.p, &h.st, font_face_file(h.face), g, p.qx, p.qy, h.scale());
        raster_finish(r);
        canvas_fill_coverage(&ref.c, r, 0, 0, 0xFF203040);
    }
    gpu_flush(h.G());
    std::uint64_t inked = 0;
    for (std::int32_t y = 0; y < 64; ++y)
        for (std::int32_t x = 0; x < 96; ++x) {
            const std::uint32_t a = h.px(x, y), b = ref.at(x, y);
            inked += b != 0;
            for (int s = 0; s < 32; s += 8) {
                const int da = (a >> s) & 0xFF, db = (b >> s) & 0xFF;
                ASSERT_LE(std::abs(da - db), 1) << x << "," << y;
            }
        }
    EXPECT_GT(inked, 100u);
}

TEST(GpuText, TextDrawingHandsTheRunOver) {
    TextHost h;
    NEED_FONT(h);
    const double end = text_draw(h.P(), &h.st, 0xFF000000, u8("Hi you"), 6, 0, 5, 30, 0);
    EXPECT_GT(end, 5.0);
    EXPECT_EQ(h.ctx.queued, 5u);       // the space has no ink
    EXPECT_EQ(h.ctx.glyph_count, 6u);  // but an entry
    for (std::uint64_t i = 0; i < 96 * 64; ++i) ASSERT_EQ(h.canvas.pixels[i], 0u);
    gpu_flush(h.G());
    std::uint64_t inked = 0;
    for (std::int32_t y = 0; y < 64; ++y)
        for (std::int32_t x = 0; x < 96; ++x) inked += h.px(x, y) != 0;
    EXPECT_GT(inked, 50u);
}

TEST(GpuText, RunsOutsideTheClipDrawNothingAtAll) {
    struct Case {
        const char* name;
        double bx, by, bw, bh;
        bool drawn;
    } cases[] = {
        {"left", 0, 25, 9.9, 5, false},  {"left, within a size", 0.5, 25, 9.9, 5, true},
        {"right", 50, 25, 5, 5, false},  {"right, within a size", 49.5, 25, 5, 5, true},
        {"above", 25, 0, 5, 9.9, false}, {"above, within a size", 25, 0.5, 5, 9.9, true},
        {"below", 25, 50, 5, 5, false},  {"below, within a size", 25, 49.5, 5, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextHost h(64, 64);
        NEED_FONT(h);
        text_style_init(&h.st, 10);
        text_style_with_shadow(&h.st, &h.st, 0x80000000, 2, 2);
        text_style_with_outline(&h.st, &h.st, 0xFFFF0000, 1);
        CanvasClipScope clip(&h.canvas, 20, 20, 40, 40);
        text_draw_gpu(h.G(), h.P(), &h.st, 0xFF000000, u8("Ab"), 2, c.bx + 2, c.by + c.bh - 2, c.bw,
                      c.bx, c.by, c.bw, c.bh, false);
        if (c.drawn) {
            EXPECT_GT(h.ctx.glyph_count, 0u);
        } else {
            EXPECT_EQ(h.ctx.glyph_count, 0u);
            EXPECT_EQ(h.ctx.queued, 0u);
            EXPECT_EQ(h.ctx.stream_x, 0);  // no outline either
            EXPECT_EQ(h.ctx.stream_dirty_end, 0);
        }
    }
}

TEST(GpuText, ShadowOutlineAndGradientPasses) {
    TextHost h;
    NEED_FONT(h);
    text_style_with_shadow(&h.st, &h.st, 0x80000000, 2, 3);
    text_style_with_outline(&h.st, &h.st, 0x00FF0000, 1.5);
    text_style_with_gradient(&h.st, &h.st, 0x000000FF);
    const double w = 8;
    const TextBox b = text_draw_box(&h.st, 20, 40, w);
    text_draw_gpu(h.G(), h.P(), &h.st, 0x00336699, u8("I"), 1, 20, 40, w, b.x, b.y, b.w, b.h,
                  false);
    ASSERT_EQ(h.ctx.queued, 3u);
    const GpuInstance &shadow = h.inst(0), &outline = h.inst(1), &fill = h.inst(2);
    EXPECT_EQ(group(shadow, GPU_K), quad(1, 0, 0, 0));
    EXPECT_EQ(group(shadow, GPU_C0), quad(0, 0, 0, 0x80));
    EXPECT_EQ(group(outline, GPU_K), quad(1, 1, 0, 0));  // through the stream
    EXPECT_EQ(group(outline, GPU_C0), quad(255, 0, 0, 255));
    EXPECT_EQ(group(fill, GPU_K), quad(1, 0, 1, 0));
    EXPECT_EQ(group(fill, GPU_C0), quad(0x33, 0x66, 0x99, 255));
    EXPECT_EQ(group(fill, GPU_C1), quad(0, 0, 255, 255));
    EXPECT_EQ(group(fill, GPU_P), quad(float(40 - font_face_ascent_px(h.face, 20)),
                                       float(40 + font_face_descent_px(h.face, 20)), 0, 0));
    // The shadow is the fill moved by its offsets, from the same atlas entry.
    EXPECT_EQ(shadow.v[GPU_T + 2], fill.v[GPU_T + 2] + 2);
    EXPECT_EQ(shadow.v[GPU_T + 3], fill.v[GPU_T + 3] + 3);
    EXPECT_EQ(shadow.v[GPU_T], fill.v[GPU_T]);
    EXPECT_EQ(h.ctx.glyph_count, 1u);
    // The outline covers the fill's pixels and more around them.
    EXPECT_LT(outline.v[GPU_BOX], fill.v[GPU_BOX]);
    EXPECT_GT(outline.v[GPU_BOX + 3], fill.v[GPU_BOX + 3]);
    EXPECT_GT(h.ctx.stream_dirty_end, 0);
    // With contrast correction the gradient pass keeps class 0 and the shadow gets its
    // colour's class: two entries.
    text_gamma_set(1.8, 0.5);
    const std::uint64_t shadow_class = text_gamma_class(0x80000000);
    gpu_atlas_reset(h.G());
    text_draw_gpu(h.G(), h.P(), &h.st, 0x00336699, u8("I"), 1, 20, 40, w, b.x, b.y, b.w, b.h,
                  false);
    text_gamma_set(0, 0);
    const auto es = h.entries();
    ASSERT_EQ(es.size(), 2u);
    std::vector<std::uint64_t> classes = {es[0]->w[4] >> 32, es[1]->w[4] >> 32};
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes[0], 0u);
    EXPECT_GT(shadow_class, 0u);
    EXPECT_EQ(classes[1], shadow_class);
}

TEST(GpuText, ShapedRunsReadTheShapedLine) {
    TextHost h;
    NEED_FONT(h);
    if (h.painter.arena == nullptr) GTEST_SKIP() << "painter without a shaping arena";
    const std::uint32_t I = h.glyph('I'), H = h.glyph('H');
    Painter* p = h.P();
    text_arena_set_u32(p, text_arena_off_glyphs(), 0, I);
    text_arena_set_u32(p, text_arena_off_glyphs(), 1, H);
    text_arena_set_f64(p, text_arena_off_xpos(), 0, 0.0);
    text_arena_set_f64(p, text_arena_off_xpos(), 1, 12.25);
    text_arena_set_u32(p, text_arena_off_order(), 0, 1);  // display order: H first
    text_arena_set_u32(p, text_arena_off_order(), 1, 0);
    p->draw_count = 2;
    text_gpu_run(h.G(), p, &h.st, true, nullptr, 0, 10, 30, 0, 0, 0xFF000000, false, 0, 0, 0);
    ASSERT_EQ(h.ctx.queued, 2u);
    ASSERT_EQ(h.ctx.glyph_count, 2u);
    for (const GpuGlyphEntry* e : h.entries()) {
        if (e->w[2] == H)
            EXPECT_EQ(e->w[5], 1u);  // 22.25: a quarter
        else
            EXPECT_EQ(e->w[5], 0u);
    }
    EXPECT_GT(h.inst(0).v[GPU_T + 2], h.inst(1).v[GPU_T + 2] + 10);
    // Real bidirectional text takes the same way from text drawing.
    gpu_atlas_reset(h.G());
    gpu_flush(h.G());
    text_draw(p, &h.st, 0xFF000000, u8("\xD7\x90\xD7\x91 ab"), 7, 0, 10, 30, 0);
    EXPECT_GT(h.ctx.queued, 2u);
    for (std::uint64_t i = 0; i < 96 * 64; ++i) ASSERT_EQ(h.canvas.pixels[i], 0u);
}

TEST(GpuText, TheGlyphBoxIsHeldToThePainter) {
    TextHost h(64, 48, 8, 8);
    NEED_FONT(h);
    text_style_init(&h.st, 40);
    h.draw_glyph(h.glyph('W'), 10, 40);
    const auto es = h.entries();
    ASSERT_EQ(es.size(), 1u);
    EXPECT_LE(gpu_glyph_word(es[0], 2), 8u);
    EXPECT_LE(gpu_glyph_word(es[0], 3), 8u);
}

// A font of one glyph, a square of 32,000 units at 16 units per em: far larger than any
// box it is drawn into.
struct HugeGlyphFont {
    sfnt::Bytes bytes;
    FontFace face;
    bool ok = false;
    HugeGlyphFont() {
        sfnt::Font f;
        f.upem = 16;
        f.glyphs = {{}, sfnt::rect_glyph(-16000, -16000, 16000, 16000)};
        f.advances = {16, 16};
        f.map = {{'A', 1}};
        bytes = sfnt::build(f);
        font_face_init(&face);
        ok = font_open(&face.file, bytes.data(), bytes.size());
        face.ready = ok ? 1 : 0;
    }
};

TEST(GpuText, GlyphsFromFontsNeverOverrunTheAtlas) {
    HugeGlyphFont font;
    ASSERT_TRUE(font.ok);
    {
        // Held to the glyph box around the pen, itself held to the painter.
        Host h(64, 48);
        TextStyle st;
        text_style_init(&st, 20);
        canvas_painter_set_font(h.P(), &font.face);
        text_gpu_glyph(h.G(), h.P(), &st, &font.face, 1, 0xFF000000, 30, 30, 20.0 / 16, false, 0, 0,
                       0);
        ASSERT_EQ(h.ctx.glyph_count, 1u);
        EXPECT_EQ(h.ctx.queued, 1u);
        const GpuInstance& in = h.inst(0);
        EXPECT_EQ(gpu_glyph_word(first_entry(h.ctx), 2), 64u);
        EXPECT_EQ(gpu_glyph_word(first_entry(h.ctx), 3), 48u);
        EXPECT_EQ(group(in, GPU_BOX), quad(8, 0, 64, 36));  // the box's origin (8, -12)
    }
    {
        // Ink wider than the atlas: not cached, so what the atlas holds stays, but drawn
        // from its raster through the stream (the one piece that meets the canvas).
        Host h(64, 48, 2100, 1700);
        TextStyle st;
        text_style_init(&st, 600);
        canvas_painter_set_font(h.P(), &font.face);
        const double scale = 600.0 / 16;
        text_gpu_glyph(h.G(), h.P(), &st, &font.face, 1, 0xFF000000, 30, 30, scale, false, 0, 0, 0);
        EXPECT_EQ(h.ctx.glyph_count, 0u);
        ASSERT_EQ(h.ctx.queued, 1u);
        EXPECT_EQ(h.inst(0).v[GPU_K + 1], 1.0f);  // from the stream
        gpu_flush(h.G());
        EXPECT_EQ(h.px(0, 0), opaque_px(0));
        EXPECT_EQ(h.px(63, 47), opaque_px(0));
    }
    {
        // The largest that fits: one per atlas, the next one starts it over.
        Host h(64, 48, 2040, 1700);
        TextStyle st;
        text_style_init(&st, 600);
        canvas_painter_set_font(h.P(), &font.face);
        const double scale = 600.0 / 16;
        text_gpu_glyph(h.G(), h.P(), &st, &font.face, 1, 0xFF000000, 30, 30, scale, false, 0, 0, 0);
        ASSERT_EQ(h.ctx.glyph_count, 1u);
        EXPECT_EQ(gpu_glyph_word(first_entry(h.ctx), 2), 2040u);
        text_gpu_glyph(h.G(), h.P(), &st, &font.face, 1, 0xFF000000, 30.5, 30, scale, false, 0, 0,
                       0);
        EXPECT_EQ(h.ctx.glyph_count, 1u);
        EXPECT_EQ(h.gl.count("draw_instanced"), 1u);
        gpu_flush(h.G());
        EXPECT_EQ(h.px(5, 5), opaque_px(0));
    }
}

}  // namespace
