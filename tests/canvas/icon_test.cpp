// Vector marks and the GPU hand-off points, observed through a recording backend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "lib/glim/canvas/effect.h"
#include "lib/glim/canvas/gpu_hooks.h"
#include "lib/glim/canvas/image.h"
#include "lib/glim/canvas/shape.h"

namespace {

struct Rect {
    std::uint32_t colour;
    double x0, y0, x1, y1;
};
std::vector<Rect> g_rects;
std::vector<std::string> g_calls;

void rec_fill_rect(GpuContext*, std::uint32_t c, double x0, double y0, double x1, double y1) {
    g_rects.push_back({c, x0, y0, x1, y1});
    g_calls.push_back("fill_rect");
}
void rec_fill_cov(GpuContext*, const Raster*, std::int64_t, std::int64_t, std::uint32_t) {
    g_calls.push_back("fill_coverage");
}
void rec_rrect(GpuContext*, std::uint32_t, std::uint32_t, std::uint32_t gradient, double, double,
               double, double, double, double border, double, double) {
    g_calls.push_back(gradient ? "gradient" : (border > 0 ? "border" : "rrect"));
}
void rec_shadow(GpuContext*, std::uint32_t, double, double, double, double, double, double,
                double) {
    g_calls.push_back("shadow");
}
void rec_begin(GpuContext*, Canvas* c, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
    g_calls.push_back("cpu_begin");
    canvas_set_gpu(c, nullptr);  // the backend detaches the context for the CPU drawing
}
void rec_end(GpuContext* g, Canvas* c, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
    g_calls.push_back("cpu_end");
    canvas_set_gpu(c, g);
}
void rec_blit(GpuContext*, const std::uint32_t*, std::uint64_t, std::uint64_t, std::uint64_t,
              std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
    g_calls.push_back("blit");
}
const GpuHooks kHooks = {rec_fill_rect, rec_fill_cov, rec_rrect, rec_shadow,
                         rec_begin,     rec_end,      rec_blit};

// A painter over a canvas with the recording backend attached.
struct Recorded : ::testing::Test {
    TestCanvas tc{64, 64};
    TestPainter tp{tc.get()};
    int ctx = 0;
    void SetUp() override {
        g_rects.clear();
        g_calls.clear();
        gpu_hooks_install(&kHooks);
        canvas_set_gpu(tc.get(), reinterpret_cast<GpuContext*>(&ctx));
    }
    void TearDown() override {
        canvas_set_gpu(tc.get(), nullptr);
        gpu_hooks_install(nullptr);
    }
};

TEST_F(Recorded, ThickLineSquares) {
    // Length 0: n is at least 1, so two squares, both on the one spot.
    shape_thick_line(tp.get(), 0xFF000000, 5, 5, 5, 5, 2);
    ASSERT_EQ(g_rects.size(), 2u);
    EXPECT_DOUBLE_EQ(g_rects[1].x0, g_rects[0].x0);
    EXPECT_DOUBLE_EQ(g_rects[1].y1, g_rects[0].y1);
    EXPECT_DOUBLE_EQ(g_rects[0].x0, 4.0);
    EXPECT_DOUBLE_EQ(g_rects[0].x1, 6.0);
    g_rects.clear();
    shape_thick_line(tp.get(), 0xFF000000, 0, 0, 3, 1, 0.5);  // width at least 1
    ASSERT_EQ(g_rects.size(), 7u);
    EXPECT_DOUBLE_EQ(g_rects[3].x0, 1.5 - 0.5);
    EXPECT_DOUBLE_EQ(g_rects[6].x1, 3.5);
    EXPECT_DOUBLE_EQ(g_rects[6].y1 - g_rects[6].y0, 1.0);
    g_rects.clear();
    shape_thick_line(tp.get(), 0xFF000000, 0, 0, INFINITY, 1, 1);
    EXPECT_TRUE(g_rects.empty());
}

TEST_F(Recorded, TriangleStrips) {
    shape_triangle(tp.get(), 0, 0xFF000000, 0, 0, 1);
    EXPECT_TRUE(g_rects.empty());
    struct Want {
        std::uint32_t dir;
        double x, y, w, h;
    };
    // Side 7 at (10, 20): three strips of lengths 7, 5, 3.
    const Want table[] = {
        {0, 10, 20, 7, 1}, {0, 11, 21, 5, 1}, {0, 12, 22, 3, 1}, {1, 10, 22, 7, 1},
        {1, 11, 21, 5, 1}, {1, 12, 20, 3, 1}, {2, 12, 20, 1, 7}, {2, 11, 21, 1, 5},
        {2, 10, 22, 1, 3}, {3, 10, 20, 1, 7}, {3, 11, 21, 1, 5}, {3, 12, 22, 1, 3},
    };
    for (std::uint32_t dir = 0; dir < 4; ++dir) {
        g_rects.clear();
        shape_triangle(tp.get(), dir, 0xFF000000, 10, 20, 7);
        ASSERT_EQ(g_rects.size(), 3u) << dir;
        for (int i = 0; i < 3; ++i) {
            const Want& w = table[dir * 3 + i];
            EXPECT_DOUBLE_EQ(g_rects[i].x0, w.x) << dir << " " << i;
            EXPECT_DOUBLE_EQ(g_rects[i].y0, w.y) << dir << " " << i;
            EXPECT_DOUBLE_EQ(g_rects[i].x1 - g_rects[i].x0, w.w) << dir << " " << i;
            EXPECT_DOUBLE_EQ(g_rects[i].y1 - g_rects[i].y0, w.h) << dir << " " << i;
        }
    }
    g_rects.clear();
    shape_triangle_down(tp.get(), 0xFF000000, 10, 20, 7);
    EXPECT_EQ(g_rects.size(), 3u);
}

TEST_F(Recorded, CheckMarkDashAndAnimation) {
    // s = 50: first stroke (11, 26) -> (21, 36), second (21, 36) -> (39, 14).
    shape_check_mark_anim(tp.get(), 0xFF000000, 0, 0, 50, 2, 0.18);
    ASSERT_FALSE(g_rects.empty());
    const Rect& last = g_rects.back();
    EXPECT_NEAR((last.x0 + last.x1) / 2, 16.0, 1e-9);  // half of the first stroke
    EXPECT_NEAR((last.y0 + last.y1) / 2, 31.0, 1e-9);
    g_rects.clear();
    shape_check_mark_anim(tp.get(), 0xFF000000, 0, 0, 50, 2, 0);
    EXPECT_TRUE(g_rects.empty());
    shape_check_mark_anim(tp.get(), 0xFF000000, 0, 0, 50, 2, 1);
    const std::size_t whole = g_rects.size();
    g_rects.clear();
    shape_check_mark(tp.get(), 0xFF000000, 0, 0, 50, 2);
    EXPECT_EQ(g_rects.size(), whole);
    EXPECT_NEAR((g_rects.back().x0 + g_rects.back().x1) / 2, 39.0, 1e-9);
    g_rects.clear();
    shape_dash(tp.get(), 0x00123456, 10, 10, 20, 0.5);  // thickness at least 1
    ASSERT_EQ(g_rects.size(), 1u);
    EXPECT_EQ(g_rects[0].colour, 0xFF123456u);  // painter colours: alpha 0 is opaque
    EXPECT_DOUBLE_EQ(g_rects[0].x0, 14.0);
    EXPECT_DOUBLE_EQ(g_rects[0].x1, 26.0);
    EXPECT_DOUBLE_EQ(g_rects[0].y0, 19.5);
    EXPECT_DOUBLE_EQ(g_rects[0].y1, 20.5);
}

// Every CPU drawing routine hands its work to the backend when a context is attached.
TEST_F(Recorded, HandOffPoints) {
    shape_fill_rect(tp.get(), 0xFF000000, 1, 1, 5, 5);
    shape_fill_rrect(tp.get(), 0xFF000000, 1, 1, 5, 5, 2);
    shape_stroke_rrect(tp.get(), 0xFF000000, 1, 1, 5, 5, 2, 1);
    shape_gradient_rrect(tp.get(), 0xFF000000, 0xFFFFFFFF, 1, 1, 5, 5, 2, 1, 0);
    shape_dot(tp.get(), 0xFF000000, 1, 1, 4);
    effect_shadow_rrect(tp.get(), 0xFF000000, 1, 1, 5, 5, 2, 1, 3);
    Raster r;
    raster_init(&r);
    shape_blit_coverage(tp.get(), &r, 0, 0, 0xFF000000);
    shape_spot_rrect(tp.get(), 0xFFFFFFFF, 2, 2, 20, 20, 4, 12, 12, 8, 8);
    const std::uint8_t px[4] = {1, 2, 3, 255};
    ImageView v;
    image_view_init(&v, px, 1, 1, 0);
    image_draw(tp.get(), &v, 0, 30, 30, 4, 4);
    const std::vector<std::string> want = {"fill_rect", "rrect",     "border",        "gradient",
                                           "rrect",     "shadow",    "fill_coverage", "cpu_begin",
                                           "cpu_end",   "cpu_begin", "cpu_end"};
    EXPECT_EQ(g_calls, want);
    // The spot and the image were drawn on the CPU between the brackets.
    EXPECT_NE(tc.at(12, 12), 0u);
    EXPECT_EQ(tc.at(31, 31), rgba(1, 2, 3, 255));
    EXPECT_EQ(tc.at(3, 3), 0u);
}

}  // namespace

namespace {

// Fixtures from the fuzz target: marks with huge sizes finish quickly, with defined
// arithmetic, and still draw what reaches the canvas.
TEST(Marks, HugeSizesStayBoundedAndDrawTheVisiblePart) {
    TestCanvas a(32, 24), b(32, 24);
    TestPainter pa(a.get()), pb(b.get());
    // A long horizontal line steps on the same half-pixel lattice as a short one.
    shape_thick_line(pa.get(), 0xFF102030, -1e9, 5, 1e9, 5, 2);
    shape_thick_line(pb.get(), 0xFF102030, -10, 5, 42, 5, 2);
    EXPECT_EQ(0, std::memcmp(a->pixels, b->pixels, 32 * 24 * 4));
    EXPECT_EQ(a.at(16, 5), rgba(0x10, 0x20, 0x30, 255));
    // Steps far apart: only the first square lands on the canvas.
    TestCanvas c(16, 16);
    TestPainter pc(c.get());
    shape_thick_line(pc.get(), 0xFFFFFFFF, 3, 3, 1e300, 1e300, 2);
    EXPECT_EQ(c.at(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(c.at(8, 8), 0u);
    // Squares wider than the canvas along a long line: a bounded number of them.
    shape_thick_line(pc.get(), 0x01000000, 0, 0, 1e7, 1e7, 1e9);
    shape_thick_line(pc.get(), 0x80FF0000, 9.2e18, 0, -9.2e18, 1, 3);
    // A triangle as big as doubles go: its strips on the canvas are drawn.
    TestCanvas d(16, 16);
    TestPainter pd(d.get());
    shape_triangle(pd.get(), 0, 0xFF00FF00, 0, 0, 1e300);
    EXPECT_EQ(d.at(3, 3), rgba(0, 255, 0, 255));
    EXPECT_EQ(d.at(15, 15), rgba(0, 255, 0, 255));
    EXPECT_EQ(d.at(2, 3), 0u);
    for (std::uint32_t dir = 1; dir < 4; ++dir)
        shape_triangle(pd.get(), dir, 0xFF0000FF, -5, -5, 1e300);
    shape_triangle(pd.get(), 0, 0xFF0000FF, 0, 0, 1.9e19);
}

}  // namespace
