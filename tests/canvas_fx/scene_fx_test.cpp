// A whole scene frame with the built-in services over the real canvas: a box turned by
// a style rule's rotation, a box with group opacity and a row of merged children, each
// checked at pixels the geometry fixes; and a card over frosted glass.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/effect_layer.h"
#include "lib/glim/canvas/glass.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/scene_services.h"
#include "lib/glim/scene/style_sheet.h"
#include "lib/glim/scene/ui_paint_panel.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"
#include "tests/canvas_fx/fx_fixture.h"

namespace fxtest {
namespace {

constexpr std::int32_t CLS_TURNED = 1, CLS_FADED = 2, CLS_PIECE = 3;
constexpr std::uint32_t WHITE = rgba(255, 255, 255, 255);

Scene& scene() {
    static Scene one{};
    return one;
}

class SceneFx : public ::testing::Test {
  protected:
    void SetUp() override {
        scene_services_set(nullptr);
        s = &scene();
        scene_reset(s);
        style_sheet_init(&sheet);
        ui_theme_init(&theme, 0);
        ui_ctx_init(&ctx, &theme, &surface.p);
        surface.fill(WHITE);
    }
    void TearDown() override { EXPECT_EQ(effect_layer_depth(), 0u); }

    void rule(std::int32_t cls, std::uint32_t rgb, std::uint32_t xf = 0, double rotation = 0) {
        ComputedStyle decl;
        style_computed_init(&decl);
        style_with_bg(&decl.style, &decl.style, style_rgb(rgb));
        style_with_radius(&decl.style, &decl.style, 0);
        decl.xform_mask = xf;
        decl.rotation = rotation;
        const Selector sel = style_sel_class(cls);
        style_sheet_add(&sheet, &sel, &decl);
    }
    std::uint64_t box(std::uint64_t parent, std::int32_t cls, double w, double h) {
        const std::uint64_t id = scene_add(s, parent, SCENE_BOX);
        if (cls) scene_add_class(s, id, cls);
        scene_set_pref_size(s, id, w, h);
        return id;
    }
    std::uint32_t at(double x, double y) {
        return surface.at(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y));
    }

    // The frame's tree: a turned box, a faded box and a row of two pieces merged with
    // the given radius (dp).
    struct Ids {
        std::uint64_t turned, faded, row, left, right;
    };
    Ids build(std::int64_t merge_radius) {
        scene_reset(s);
        Ids n;
        const std::uint64_t root = scene_add(s, SCENE_NONE, SCENE_BOX);
        scene_set_flex(s, root, 0, 0, 0);
        scene_set_gap(s, root, 30, 0);
        scene_set_padding(s, root, 40, 40, 0, 0);
        n.turned = box(root, CLS_TURNED, 60, 20);
        n.faded = box(root, CLS_FADED, 40, 40);
        n.row = box(root, 0, 84, 30);
        scene_set_flex(s, n.row, 0, 0, 0);
        scene_set_gap(s, n.row, 4, 0);
        scene_node(s, n.row)->merge_radius = merge_radius;
        n.left = box(n.row, CLS_PIECE, 40, 30);
        n.right = box(n.row, CLS_PIECE, 40, 30);
        scene_node(s, n.faded)->opacity = 128;
        return n;
    }

    Surface surface{320, 140};
    Scene* s = nullptr;
    StyleSheet sheet;
    UiTheme theme;
    UiContext ctx;
};

TEST_F(SceneFx, TransformOpacityAndMergeInOneFrame) {
    rule(CLS_TURNED, 0x0000FF, STYLE_XF_ROTATE, 90);
    rule(CLS_FADED, 0x000000);
    rule(CLS_PIECE, 0x00A000);
    const Ids n = build(6);
    const std::uint64_t turned = n.turned, faded = n.faded, left = n.left, right = n.right;
    scene_frame(s, &ctx, &sheet, 0, 0, 320, 140);
    ASSERT_EQ(s->stage, SCENE_STAGE_PAINTED);

    // The turned box: 60 x 20 about its centre becomes 20 x 60.
    const double cx = scene_x(s, turned) + scene_w(s, turned) / 2;
    const double cy = scene_y(s, turned) + scene_h(s, turned) / 2;
    ASSERT_EQ(scene_w(s, turned), 60);
    ASSERT_EQ(scene_h(s, turned), 20);
    const std::uint32_t blue = rgba(0, 0, 255, 255);
    EXPECT_EQ(at(cx, cy), blue);
    EXPECT_EQ(at(cx - 5, cy - 25), blue);  // above the unturned box, inside the turned one
    EXPECT_EQ(at(cx + 5, cy + 25), blue);
    EXPECT_EQ(at(cx - 25, cy), WHITE);  // inside the unturned box only
    EXPECT_EQ(at(cx + 25, cy), WHITE);
    // Mirror symmetric about the centre, row by row.
    for (double d = 0.5; d < 12; d += 1)
        EXPECT_EQ(at(cx - d, cy - 29.5), at(cx + d - 0.5, cy - 29.5)) << d;

    // The faded box: opaque black at half group alpha over white.
    const double fx = scene_x(s, faded), fy = scene_y(s, faded);
    EXPECT_EQ(at(fx + 20, fy + 20), rgba(127, 127, 127, 255));
    EXPECT_EQ(at(fx + 1, fy + 39), rgba(127, 127, 127, 255));
    EXPECT_EQ(at(fx - 1, fy + 20), WHITE);

    // The merged row: one green shape whose join fills the 4-pixel gap, where two plain
    // boxes would leave it white; above and below the pieces nothing bulges out.
    const std::uint32_t green = rgba(0, 0xA0, 0, 255);
    const double lx = scene_x(s, left), ly = scene_y(s, left);
    const double gap_mid = scene_x(s, right) - 2;
    EXPECT_EQ(scene_x(s, right) - (lx + 40), 4);
    EXPECT_EQ(at(lx + 20, ly + 15), green);
    EXPECT_EQ(at(gap_mid, ly + 15), green);
    EXPECT_EQ(at(gap_mid - 1, ly + 15), green);
    EXPECT_EQ(at(gap_mid, ly - 3), WHITE);
    EXPECT_EQ(at(gap_mid, ly + 33), WHITE);
    EXPECT_EQ(s->store[left].merged, 1u);
    EXPECT_EQ(s->store[right].merged, 1u);

    // The same frame with the pieces unmerged leaves the gap white.
    surface.fill(WHITE);
    build(0);
    scene_frame(s, &ctx, &sheet, 0, 0, 320, 140);
    EXPECT_EQ(at(gap_mid, ly + 15), WHITE);
    EXPECT_EQ(at(lx + 20, ly + 15), green);
}

TEST_F(SceneFx, CardOverFrostedGlass) {
    // A card in a theme with glass level 1: shadow, the glass panel from slot 4 and the
    // border, instead of the plain surface box.
    const std::uint32_t back = rgba(30, 90, 160, 255);
    surface.fill(back);
    theme.metrics[GLASS_QUALITY_METRIC] = 1;
    UiNode card;
    node_init(&card, 22);
    node_set_rect(&card, 60, 30, 160, 90);
    ui_paint_card(&ctx, &card);
    GlassParams p;
    glass_preset(&p, 0, 1, false);
    const GlassState* st = glass_slot(4);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->width, 160);
    EXPECT_EQ(st->result_valid, 1u);
    // An interior pixel is the glass over the (saturated) backdrop, not the surface
    // colour of the plain box.
    const std::uint32_t px = at(140, 75);
    const std::uint32_t surface_word = canvas_opaque_word(ui_theme_colour(&theme, UI_PAL_SURFACE));
    EXPECT_NE(px, surface_word);
    EXPECT_NE(px, back);
    EXPECT_GT(px & 0xFF, back & 0xFF);  // lightened by the white tint
    // The same card with effects off paints its box.
    surface.fill(back);
    theme.metrics[GLASS_QUALITY_METRIC] = 0;
    UiNode plain;
    node_init(&plain, 22);
    node_set_rect(&plain, 60, 30, 160, 90);
    ui_paint_card(&ctx, &plain);
    EXPECT_EQ(at(140, 75), surface_word);
}

}  // namespace
}  // namespace fxtest
