// Painting under a transform against the recording canvas: opaque fills, the border
// and focus ring as two fills, opaque text, the icon, and which kinds take the
// transform.
#include "lib/glim/canvas/image.h"
#include "lib/glim/scene/anim.h"
#include "lib/glim/scene/ui_paint_control.h"
#include "lib/glim/scene/ui_paint_xf.h"
#include "tests/scene_paint/fixture.h"

namespace painttest {
namespace {

using Xf = PaintCalls;

const XformStack* const stack = nullptr;  // the recording routines do not read it

TEST_F(Xf, ButtonFillsBorderAndOpaqueText) {
    UiNode n = make(2, 0, 0, 100, 32, "OK");
    ui_paint_node_xf(&ctx, &n, stack);
    // Palette colours carry alpha byte 0; under the transform every colour is drawn
    // opaque, the text's too (alpha 0 would make it invisible there).
    EXPECT_EQ(take(),
              (Lines{"xrrect ffeeeeee 0,0 100x32 r4", "xrrect ffd0d0d0 0,0 100x32 r4",
                     "xrrect ffeeeeee 1,1 98x30 r3", "xtext \"OK\" ff1b1b1b a1 16,20 w68 s14"}));
    node_set_focused(&n, true);
    ui_paint_node_xf(&ctx, &n, stack);
    EXPECT_EQ(take(),
              (Lines{"xrrect ffeeeeee 0,0 100x32 r4", "xrrect ffd0d0d0 0,0 100x32 r4",
                     "xrrect ffeeeeee 1,1 98x30 r3", "xrrect ff0067c0 0,0 100x32 r4",
                     "xrrect ffeeeeee 2,2 96x28 r2", "xtext \"OK\" ff1b1b1b a1 16,20 w68 s14"}));
    node_set_disabled(&n, true);
    ui_paint_node_xf(&ctx, &n, stack);
    EXPECT_EQ(take(),
              (Lines{"xrrect ffeeeeee 0,0 100x32 r4", "xrrect ffd0d0d0 0,0 100x32 r4",
                     "xrrect ffeeeeee 1,1 98x30 r3", "xtext \"OK\" ff6b6b6b a1 16,20 w68 s14"}));
}

TEST_F(Xf, LabelWithoutBackground) {
    // No background: no fills, no border and no focus ring; the literal text colour is
    // made opaque as well.
    UiNode n = make(1, 0, 0, 100, 20, "Hi");
    style_with_text_colour(node_style(&n), node_style(&n), style_rgb(0x336699));
    style_with_border(node_style(&n), node_style(&n), style_palette(8), 2);
    node_set_focused(&n, true);
    ui_paint_node_xf(&ctx, &n, stack);
    EXPECT_EQ(take(), (Lines{"xtext \"Hi\" ff336699 a0 0,14 w100 s14"}));
    style_with_text_colour(node_style(&n), node_style(&n), style_none());
    ui_paint_node_xf(&ctx, &n, stack);
    EXPECT_TRUE(take().empty());
}

TEST_F(Xf, Icon) {
    static const std::uint8_t px[8 * 4 * 4] = {};
    UiBitmap bmp = {px, 8, 4, 0, 1};
    UiNode n = make(0, 0, 0, 40, 40);
    node_set_icon_bitmap(&n, &bmp);
    node_set_icon_place(&n, 2);
    node_set_icon_size(&n, 0, 16);
    node_set_icon_tint(&n, style_palette(14));
    ui_paint_icon_xf(&ctx, &n, stack);
    EXPECT_EQ(take(), (Lines{"ximage 8x4 tint 000067c0 12,16 16x8 o1"}));
    UiNode none = make(0, 0, 0, 40, 40);
    ui_paint_icon_xf(&ctx, &none, stack);
    EXPECT_TRUE(take().empty());
}

TEST_F(Xf, WhichKindsTakeTheTransform) {
    for (std::int32_t kind = 0; kind <= 22; ++kind) {
        UiNode a = make(kind, 0, 0, 120, 30, "Label"), b = a;
        node_set_value(&a, 1);
        node_set_value(&b, 1);
        ui_paint_widget_xf(&ctx, &a, stack);
        const Lines xf = take();
        ui_paint_widget(&ctx, &b);
        const Lines plain = take();
        const bool transformed = kind == 0 || kind == 1 || kind == 2 || kind == 11 || kind == 19 ||
                                 kind == 20 || kind == 21;
        EXPECT_EQ(ui_kind_xf_any(kind), transformed) << kind;
        EXPECT_EQ(ui_kind_xf_ok(kind), transformed && kind != 20 && kind != 21) << kind;
        ASSERT_FALSE(xf.empty()) << kind;
        if (transformed) {
            for (const std::string& l : xf) EXPECT_EQ(l[0], 'x') << kind << ": " << l;
        } else {
            EXPECT_EQ(xf, plain) << kind;  // a card, for one, is painted without it
        }
    }
}

TEST_F(Xf, PaintHookRunsFirst) {
    static Lines* calls = &fake::calls;
    static UiPaintHook hook = {[](AnimHost*, UiContext*, UiNode*, std::int64_t, UiPaintHook*) {
        calls->push_back("hook");
        return std::int64_t{0};
    }};
    static AnimHost host;
    anim_host_init(&host);
    ctx.host = &host;
    ctx.hook = &hook;
    UiNode n = make(0, 0, 0, 10, 10);
    ui_paint_node_xf(&ctx, &n, stack);
    EXPECT_EQ(take(), (Lines{"hook"}));
    ctx.host = nullptr;
}

}  // namespace
}  // namespace painttest
