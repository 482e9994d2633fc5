// The scene's built-in services with the painters behind them, over the recording
// canvas and text: measuring and painting a small scene, merged children, and the
// scrollbar geometry the scroll view asks for.
#include <algorithm>

#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/scene_services.h"
#include "lib/glim/scene/style_sheet.h"
#include "lib/glim/scene/ui_paint.h"
#include "lib/glim/scene/ui_paint_control.h"
#include "tests/scene_paint/fixture.h"

namespace painttest {
namespace {

class Services : public PaintCalls {
  protected:
    void SetUp() override {
        PaintCalls::SetUp();
        scene_services_set(nullptr);
        s = &scene();
        scene_reset(s);
        for (std::uint64_t i = 0; i < s->slots_init; ++i) s->store[i].last_wrap_w = -1;
        s->culling = 0;
        style_sheet_init(&sheet);
    }
    static Scene& scene() {
        static Scene one{};
        return one;
    }
    std::uint64_t add(std::uint64_t parent, std::uint32_t kind, std::int32_t ui_kind = -1) {
        const std::uint64_t id = scene_add(s, parent, static_cast<std::int32_t>(kind));
        if (ui_kind >= 0) scene_set_ui_kind(s, id, ui_kind);
        return id;
    }
    void place(std::uint64_t id, double x, double y, double w, double h) {
        SceneNode* n = &s->store[id];
        n->x = x;
        n->y = y;
        n->w = w;
        n->h = h;
        node_set_rect(&n->ui, x, y, w, h);
    }
    Scene* s = nullptr;
    StyleSheet sheet;
};

TEST_F(Services, TheBuiltInTableUsesThePainters) {
    const SceneServices* d = scene_services_default();
    EXPECT_EQ(d->measure_node, &ui_measure_node);
    EXPECT_EQ(d->measure_wrapped, &ui_measure_wrapped);
    EXPECT_EQ(d->paint_box, &ui_paint_box);
    EXPECT_EQ(d->paint_label_node, &ui_paint_label_node);
    EXPECT_EQ(d->paint_icon, &ui_paint_icon);
    EXPECT_EQ(d->paint_widget, &ui_paint_widget);
    EXPECT_EQ(d->paint_scrollbar, &ui_paint_scrollbar);
    EXPECT_EQ(d->node_radius, &ui_node_radius);
    EXPECT_EQ(d->node_bg, &ui_node_bg);
    for (std::int32_t k = 0; k <= 22; ++k) EXPECT_EQ(d->kind_xf_any(k), ui_kind_xf_any(k)) << k;
    UiNode bar = make(14, 0, 0, 10, 200);
    node_set_value(&bar, 400);
    double a[4], b[4];
    d->scrollbar_thumb(&ctx, &bar, &a[0], &a[1], &a[2], &a[3]);
    ui_scrollbar_thumb(&ctx, &bar, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_EQ(std::vector<double>(a, a + 4), std::vector<double>(b, b + 4));
    UiRect r1, r2;
    d->scrollbar_thumb_rect(&r1, &ctx, &bar);
    ui_scrollbar_thumb_rect(&r2, &ctx, &bar);
    EXPECT_EQ((std::vector<std::int64_t>{r1.x, r1.y, r1.w, r1.h}),
              (std::vector<std::int64_t>{r2.x, r2.y, r2.w, r2.h}));
}

TEST_F(Services, AFrameMeasuresAndPaintsWithThePainters) {
    const std::uint64_t root = add(SCENE_NONE, SCENE_BOX);
    scene_set_flex(s, root, 0, 0, 0);  // a row
    const std::uint64_t text = add(root, SCENE_TEXT);
    scene_set_text(s, text, "Hello", 5);
    const std::uint64_t box = add(root, SCENE_CONTROL, 4);
    scene_set_text(s, box, "On", 2);
    scene_ui(s, box)->value = 1;
    scene_frame(s, &ctx, &sheet, 0, 0, 400, 100);
    // The text leaf measures 5 x 7 px by 14 px; the check box its label plus padding.
    EXPECT_EQ(s->store[text].measured_w, 35);
    EXPECT_EQ(s->store[text].measured_h, 14);
    const Lines calls = fake::calls;
    auto has = [&](const std::string& l) {
        return std::find(calls.begin(), calls.end(), l) != calls.end();
    };
    const double bx = scene_x(s, box), by = scene_y(s, box), bh = scene_h(s, box);
    const double side = ui_indicator_size(&ctx, scene_ui(s, box));
    EXPECT_TRUE(has(line("rrect 000067c0 %g,%g %gx%g r4", bx, by + (bh - side) / 2, side, side)));
    EXPECT_TRUE(has(line("check 00ffffff %g,%g s%g t2 p1", bx, by + (bh - side) / 2, side)));
    EXPECT_EQ(fake::with("ellipsis \"Hello\"").size(), 1u);
    EXPECT_EQ(fake::with("ellipsis \"On\"").size(), 1u);
}

// A merged group gets one shape per child that has a background, filled as one merged
// shape; a child without one contributes no fill (and keeps its own, empty, box), and a
// merged check box keeps the box of its indicator.
TEST_F(Services, MergedChildren) {
    const std::uint64_t root = add(SCENE_NONE, SCENE_BOX);
    place(root, 0, 0, 400, 40);
    s->store[root].merge_radius = 6;
    const std::uint64_t a = add(root, SCENE_CONTROL, 2);
    place(a, 0, 0, 90, 40);
    const std::uint64_t plain = add(root, SCENE_BOX);
    place(plain, 100, 0, 90, 40);
    const std::uint64_t b = add(root, SCENE_CONTROL, 2);
    place(b, 200, 0, 90, 40);
    const std::uint64_t check = add(root, SCENE_CONTROL, 4);
    place(check, 300, 0, 90, 40);
    UiNode* cu = scene_ui(s, check);
    style_with_bg(&cu->style.base, &cu->style.base, style_palette(3));
    cu->value = 1;
    scene_paint(s, &ctx);
    // One smooth group in the first shape's colour; the check box keeps its indicator.
    EXPECT_EQ(fake::calls,
              (Lines{"merge 00eeeeee k6 [0,0 90x40 r4 00eeeeee] [200,0 90x40 r4 "
                     "00eeeeee] [300,0 90x40 r4 00eeeeee]",
                     "rrect 000067c0 300,10 20x20 r4", "check 00ffffff 300,10 s20 t2 p1"}));
    EXPECT_EQ(s->store[plain].merged, 0u);
    EXPECT_EQ(ctx.skip_box, 0u);
}

}  // namespace
}  // namespace painttest
