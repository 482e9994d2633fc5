// Group-opacity layers: the box, the scaling and the composite against a plain
// double-precision reference, nesting and refusals, clips and reuse.
#include <cmath>

#include "lib/glim/canvas/effect_layer.h"
#include "lib/glim/canvas/shape.h"
#include "tests/canvas_fx/fx_fixture.h"

namespace fxtest {
namespace {

// c x a / 255 to the nearest integer (never a tie for integer inputs).
std::uint32_t ref_scale(std::uint32_t c, std::uint32_t a) {
    return static_cast<std::uint32_t>(std::floor(static_cast<double>(c) * a / 255.0 + 0.5));
}

// The pop of one layer pixel s with group alpha over parent pixel p, byte by byte.
std::uint32_t ref_pop(std::uint32_t s, std::uint32_t p, std::uint32_t alpha) {
    std::uint32_t sb[4], pb[4], out[4];
    for (int k = 0; k < 4; ++k) {
        sb[k] = (s >> (8 * k)) & 0xFF;
        pb[k] = (p >> (8 * k)) & 0xFF;
    }
    if (s != 0 && alpha < 255)
        for (int k = 0; k < 4; ++k) sb[k] = ref_scale(sb[k], alpha);
    const std::uint32_t A = sb[3];
    if (A == 0) return p;
    for (int k = 0; k < 4; ++k) out[k] = A == 255 ? sb[k] : ref_scale(pb[k], 255 - A) + sb[k];
    return out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
}

class Layers : public ::testing::Test {
  protected:
    void TearDown() override {
        // Every test leaves the process-wide layer state balanced.
        EXPECT_EQ(effect_layer_depth(), 0u);
    }
};

TEST_F(Layers, BoxIsTheRectangleWithItsMarginClampedToTheTarget) {
    Surface s(800, 100);
    ASSERT_TRUE(effect_layer_push(&s.p, -100, 20, 50, 10, 64));
    EXPECT_NE(canvas_painter_target(&s.p), &s.c);
    shape_fill_rect(&s.p, 0xFFFF0000, 0, 0, 800, 100);  // the whole layer
    effect_layer_pop(&s.p, 255);
    EXPECT_EQ(canvas_painter_target(&s.p), &s.c);
    // x0 = 0, x1 = 15; y0 = 0 (20 - 64), y1 = 95 (20 + 10 + 64 + 1).
    EXPECT_EQ(s.at(14, 50), rgba(255, 0, 0, 255));
    EXPECT_EQ(s.at(15, 50), 0u);
    EXPECT_EQ(s.at(0, 94), rgba(255, 0, 0, 255));
    EXPECT_EQ(s.at(0, 95), 0u);
    // Fractions are truncated toward zero: 10.7 - 2 = 8.7 -> 8; 10.7 + 3 + 2 + 1 -> 16.
    Surface t(40, 40);
    ASSERT_TRUE(effect_layer_push(&t.p, 10.7, 10.7, 3, 3, 2));
    shape_fill_rect(&t.p, 0xFF00FF00, 0, 0, 40, 40);
    effect_layer_pop(&t.p, 255);
    EXPECT_EQ(t.at(7, 10), 0u);
    EXPECT_NE(t.at(8, 10), 0u);
    EXPECT_NE(t.at(15, 10), 0u);
    EXPECT_EQ(t.at(16, 10), 0u);
}

TEST_F(Layers, WorkedAlphaValues) {
    Surface s(4, 4);
    s.fill(rgba(255, 255, 255, 255));
    ASSERT_TRUE(effect_layer_push(&s.p, 0, 0, 2, 2, 0));
    canvas_painter_target(&s.p)->pixels[0] = rgba(255, 0, 0, 255);
    effect_layer_pop(&s.p, 128);
    // (128, 0, 0, 128) over opaque white.
    EXPECT_EQ(effect_layer_scale(rgba(255, 0, 0, 255), 128), rgba(128, 0, 0, 128));
    EXPECT_EQ(s.at(0, 0), rgba(255, 127, 127, 255));
    EXPECT_EQ(s.at(1, 0), rgba(255, 255, 255, 255));
    // Alpha 0: the group is not shown.
    const auto before = s.copy();
    ASSERT_TRUE(effect_layer_push(&s.p, 0, 0, 4, 4, 0));
    shape_fill_rect(&s.p, 0xFF0000FF, 0, 0, 4, 4);
    effect_layer_pop(&s.p, 0);
    EXPECT_TRUE(s.same(before));
    // Alpha 255 composites without scaling: a translucent layer pixel stays as drawn.
    ASSERT_TRUE(effect_layer_push(&s.p, 0, 0, 4, 4, 0));
    canvas_painter_target(&s.p)->pixels[5] = rgba(40, 30, 20, 100);
    effect_layer_pop(&s.p, 255);
    EXPECT_EQ(s.at(1, 1), ref_pop(rgba(40, 30, 20, 100), rgba(255, 255, 255, 255), 255));
    // A layer pixel with alpha 0 but colour bytes is skipped.
    ASSERT_TRUE(effect_layer_push(&s.p, 0, 0, 4, 4, 0));
    canvas_painter_target(&s.p)->pixels[6] = rgba(90, 90, 90, 0);
    effect_layer_pop(&s.p, 200);
    EXPECT_EQ(s.at(2, 1), rgba(255, 255, 255, 255));
}

TEST_F(Layers, CompositeEqualsTheDoubleReference) {
    std::mt19937 rng(42);
    for (int round = 0; round < 40; ++round) {
        Surface s(23, 17);
        for (std::uint64_t i = 0; i < 23 * 17; ++i) s.c.pixels[i] = random_premul(rng);
        const std::uint32_t alpha = round == 0 ? 255 : round == 1 ? 1 : rng() % 256;
        const double cx0 = rng() % 8, cy0 = rng() % 6;
        const bool clip = rng() % 2 == 0;
        if (clip) {
            ASSERT_TRUE(canvas_push_clip(&s.c, cx0, cy0, cx0 + 10.0, cy0 + 9.0));
        }
        const auto parent = s.copy();
        ASSERT_TRUE(effect_layer_push(&s.p, 3, 2, 12, 9, 1));
        Canvas* L = canvas_painter_target(&s.p);
        std::vector<std::uint32_t> layer(23 * 17);
        for (std::uint64_t i = 0; i < 23 * 17; ++i) layer[i] = L->pixels[i] = random_premul(rng);
        effect_layer_pop(&s.p, alpha);
        for (std::uint64_t y = 0; y < 17; ++y)
            for (std::uint64_t x = 0; x < 23; ++x) {
                const std::uint64_t i = y * 23 + x;
                const bool in_box = x >= 2 && x < 17 && y >= 1 && y < 13;
                const bool in_clip = !clip || (x >= cx0 && x < cx0 + 10 && y >= cy0 && y < cy0 + 9);
                const std::uint32_t want =
                    in_box && in_clip ? ref_pop(layer[i], parent[i], alpha) : parent[i];
                ASSERT_EQ(s.c.pixels[i], want) << round << ": " << x << "," << y;
            }
        if (clip) canvas_pop_clip(&s.c);
    }
}

TEST_F(Layers, OpaqueGroupAtFullAlphaEqualsDrawingDirectly) {
    Surface direct(60, 40), grouped(60, 40);
    direct.fill(rgba(10, 20, 30, 255));
    grouped.fill(rgba(10, 20, 30, 255));
    auto draw = [](Painter* p) {
        shape_fill_rrect(p, 0xFFC08040, 8, 6, 30, 20, 6);
        shape_fill_rect(p, 0xFF2050F0, 20, 10, 25, 12);
    };
    draw(&direct.p);
    ASSERT_TRUE(effect_layer_push(&grouped.p, 8, 6, 37, 20, 2));
    draw(&grouped.p);
    effect_layer_pop(&grouped.p, 255);
    // Opaque group pixels are copied; the antialiased rim blends the same way within a
    // byte either side.
    for (std::uint64_t y = 0; y < 40; ++y)
        for (std::uint64_t x = 0; x < 60; ++x)
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(static_cast<int>(direct.byte(x, y, k)),
                            static_cast<int>(grouped.byte(x, y, k)), 1)
                    << x << "," << y;
    EXPECT_EQ(direct.at(30, 15), grouped.at(30, 15));
}

TEST_F(Layers, GroupFadesAsOnePicture) {
    // Two overlapping opaque shapes in a half-alpha group: the overlap shows the top
    // shape at half strength, not the two stacked.
    Surface s(30, 10);
    s.fill(rgba(255, 255, 255, 255));
    ASSERT_TRUE(effect_layer_push(&s.p, 0, 0, 30, 10, 0));
    shape_fill_rect(&s.p, 0xFFFF0000, 0, 0, 20, 10);
    shape_fill_rect(&s.p, 0xFF0000FF, 10, 0, 20, 10);
    effect_layer_pop(&s.p, 128);
    EXPECT_EQ(s.at(15, 5), ref_pop(rgba(0, 0, 255, 255), rgba(255, 255, 255, 255), 128));
    EXPECT_EQ(s.at(5, 5), ref_pop(rgba(255, 0, 0, 255), rgba(255, 255, 255, 255), 128));
}

TEST_F(Layers, ParentClipLimitsTheComposite) {
    Surface s(40, 20);
    ASSERT_TRUE(canvas_push_clip(&s.c, 10.4, 0, 20.6, 100));
    ASSERT_TRUE(effect_layer_push(&s.p, 0, 0, 40, 20, 0));
    // The layer is not clipped by the parent: everything lands in it.
    shape_fill_rect(&s.p, 0xFF00FF00, 0, 0, 40, 20);
    EXPECT_EQ(canvas_painter_target(&s.p)->pixels[0], rgba(0, 255, 0, 255));
    effect_layer_pop(&s.p, 255);
    canvas_pop_clip(&s.c);
    EXPECT_EQ(s.at(9, 5), 0u);
    EXPECT_EQ(s.at(10, 5), rgba(0, 255, 0, 255));
    EXPECT_EQ(s.at(20, 5), rgba(0, 255, 0, 255));
    EXPECT_EQ(s.at(21, 5), 0u);
}

TEST_F(Layers, FiveNestedPushes) {
    Surface s(10, 10);
    s.fill(rgba(255, 255, 255, 255));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(effect_layer_push(&s.p, 0, 0, 10, 10, 0)) << i;
    Canvas* fourth = canvas_painter_target(&s.p);
    EXPECT_EQ(fourth, effect_layer_canvas(3));
    const std::uint64_t refused = effect_layer_refusals();
    EXPECT_FALSE(effect_layer_push(&s.p, 0, 0, 10, 10, 0));
    EXPECT_EQ(effect_layer_refusals(), refused + 1);
    EXPECT_EQ(effect_layer_depth(), 5u);
    EXPECT_EQ(canvas_painter_target(&s.p), fourth);
    shape_fill_rect(&s.p, 0xFFFF0000, 0, 0, 10, 10);
    EXPECT_EQ(fourth->pixels[0], rgba(255, 0, 0, 255));  // full strength in the fourth
    effect_layer_pop(&s.p, 10);                          // the refused one: nothing
    EXPECT_EQ(fourth->pixels[0], rgba(255, 0, 0, 255));
    EXPECT_EQ(canvas_painter_target(&s.p), fourth);
    for (int i = 0; i < 4; ++i) effect_layer_pop(&s.p, 255);
    EXPECT_EQ(canvas_painter_target(&s.p), &s.c);
    EXPECT_EQ(s.at(5, 5), rgba(255, 0, 0, 255));
    // The enclosing alphas still apply.
    s.fill(rgba(255, 255, 255, 255));
    ASSERT_TRUE(effect_layer_push(&s.p, 0, 0, 10, 10, 0));
    ASSERT_TRUE(effect_layer_push(&s.p, 0, 0, 10, 10, 0));
    shape_fill_rect(&s.p, 0xFFFF0000, 0, 0, 10, 10);
    effect_layer_pop(&s.p, 255);
    effect_layer_pop(&s.p, 128);
    EXPECT_EQ(s.at(5, 5), rgba(255, 127, 127, 255));
    // A pop without any open push does nothing.
    const auto before = s.copy();
    effect_layer_pop(&s.p, 255);
    EXPECT_TRUE(s.same(before));
}

// Layers belong to the painter that pushed them: another painter can neither end them
// nor open its own on top of them.
TEST_F(Layers, AnotherPainterCannotPopOrPushWhileOneHasLayersOpen) {
    Surface a(20, 20), b(20, 20);
    a.fill(rgba(255, 255, 255, 255));
    b.fill(rgba(0, 0, 0, 255));
    const auto a_before = a.copy(), b_before = b.copy();
    ASSERT_TRUE(effect_layer_push(&a.p, 0, 0, 20, 20, 0));
    Canvas* layer = canvas_painter_target(&a.p);
    shape_fill_rect(&a.p, 0xFFFF0000, 0, 0, 20, 20);
    // B has no layer of its own: its pop composites nothing, anywhere.
    effect_layer_pop(&b.p, 255);
    EXPECT_EQ(effect_layer_depth(), 1u);
    EXPECT_EQ(canvas_painter_target(&a.p), layer);
    EXPECT_EQ(canvas_painter_target(&b.p), &b.c);
    EXPECT_TRUE(a.same(a_before));
    EXPECT_TRUE(b.same(b_before));
    // B's push is refused and not counted; B keeps drawing to its own target, and its
    // matching pop does nothing.
    EXPECT_FALSE(effect_layer_push(&b.p, 0, 0, 20, 20, 0));
    EXPECT_EQ(effect_layer_depth(), 1u);
    EXPECT_EQ(canvas_painter_target(&b.p), &b.c);
    effect_layer_pop(&b.p, 255);
    EXPECT_EQ(canvas_painter_target(&a.p), layer);
    EXPECT_EQ(layer->pixels[0], rgba(255, 0, 0, 255));
    // A's own pop composites as always.
    effect_layer_pop(&a.p, 128);
    EXPECT_EQ(canvas_painter_target(&a.p), &a.c);
    EXPECT_EQ(a.at(5, 5), ref_pop(rgba(255, 0, 0, 255), rgba(255, 255, 255, 255), 128));
    EXPECT_TRUE(b.same(b_before));
    // With no layer open, B may open its own.
    ASSERT_TRUE(effect_layer_push(&b.p, 0, 0, 20, 20, 0));
    shape_fill_rect(&b.p, 0xFF00FF00, 0, 0, 20, 20);
    effect_layer_pop(&b.p, 255);
    EXPECT_EQ(b.at(5, 5), rgba(0, 255, 0, 255));
}

TEST_F(Layers, LayersAreReusedUntilTheTargetSizeChanges) {
    Surface a(30, 20), b(31, 20);
    ASSERT_TRUE(effect_layer_push(&a.p, 0, 0, 5, 5, 0));
    Canvas* L = effect_layer_canvas(0);
    std::uint32_t* first = L->pixels;
    shape_fill_rect(&a.p, 0xFF0000FF, 0, 0, 30, 20);
    effect_layer_pop(&a.p, 255);
    // Same size: the same pixels; only the new box is cleared, so what was drawn
    // outside the earlier box is still there but never composited.
    ASSERT_TRUE(effect_layer_push(&a.p, 10, 10, 2, 2, 0));
    EXPECT_EQ(L->pixels, first);
    EXPECT_EQ(L->pixels[0], rgba(0, 0, 255, 255));
    EXPECT_EQ(L->pixels[10 * 30 + 10], 0u);
    effect_layer_pop(&a.p, 255);
    EXPECT_EQ(a.at(11, 11), 0u);
    // Another size: a fresh layer of that size.
    ASSERT_TRUE(effect_layer_push(&b.p, 0, 0, 5, 5, 0));
    EXPECT_EQ(L->width, 31u);
    effect_layer_pop(&b.p, 255);
    EXPECT_EQ(effect_layer_size(), sizeof(Canvas));
    EXPECT_EQ(effect_layer_canvas(4), nullptr);
}

TEST_F(Layers, NoMemoryRefusesThePushAndKeepsTheBalance) {
    Surface s(50, 50);  // a size no layer has had yet
    s.fill(rgba(255, 255, 255, 255));
    Sim sim;
    // The layer records and pixels are both mappings.
    sim.k->fail_call(plat::L_MMAP, plat::e::NOMEM, 0, 1);
    EXPECT_FALSE(effect_layer_push(&s.p, 0, 0, 10, 10, 0));
    EXPECT_EQ(canvas_painter_target(&s.p), &s.c);
    shape_fill_rect(&s.p, 0xFFFF0000, 0, 0, 10, 10);  // drawn directly, at full strength
    effect_layer_pop(&s.p, 10);
    EXPECT_EQ(s.at(5, 5), rgba(255, 0, 0, 255));
    // The next push tries again.
    EXPECT_TRUE(effect_layer_push(&s.p, 0, 0, 10, 10, 0));
    effect_layer_pop(&s.p, 255);
}

TEST_F(Layers, Clamp) {
    EXPECT_EQ(effect_clamp(-5, 0, 10), 0);
    EXPECT_EQ(effect_clamp(15, 0, 10), 10);
    EXPECT_EQ(effect_clamp(7, 0, 10), 7);
}

TEST_F(Layers, WithoutATargetNothingOpens) {
    Painter p;
    canvas_painter_init(&p);
    EXPECT_FALSE(effect_layer_push(&p, 0, 0, 10, 10, 0));
    effect_layer_pop(&p, 255);
    // Huge and NaN geometry give a defined box.
    Surface s(20, 20);
    ASSERT_TRUE(effect_layer_push(&s.p, -1e300, 0, 2e300, 20, 0));
    shape_fill_rect(&s.p, 0xFFFF0000, 0, 0, 20, 20);
    effect_layer_pop(&s.p, 255);
    EXPECT_EQ(s.at(0, 0), rgba(255, 0, 0, 255));
    EXPECT_EQ(s.at(19, 19), rgba(255, 0, 0, 255));
    // A NaN edge reads as 0: an empty box, nothing composited.
    ASSERT_TRUE(effect_layer_push(&s.p, std::nan(""), 0, 5, 5, 0));
    shape_fill_rect(&s.p, 0xFF0000FF, 0, 0, 20, 20);
    effect_layer_pop(&s.p, 255);
    EXPECT_EQ(s.at(0, 0), rgba(255, 0, 0, 255));
}

}  // namespace
}  // namespace fxtest
