// Registration of the widget kinds (by the library call and by the toolkit's wlib
// start-up) and the kinds working through wlib's own paint driver and pointer routing.
#include <string>

#include "lib/glim/app/tk.h"
#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/widgets/wlib_field.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_win.h"
#include "platform/window.h"
#include "tests/wlib_widgets/fixture.h"

namespace {

using u64 = std::uint64_t;

// Checks three things about the widget kinds' hooks: that installing registers them, that
// tk_init_wlib does the same, and that a window built from real widgets paints and answers the
// pointer. The last test goes the whole way: window, column box, widgets, damage, paint, then
// pixels read back from the window's surface. Kinds must be installed before painting, so each
// test sets up its own start state.
class WidgetsTest : public WidgetTest {};

TEST_F(WidgetsTest, EveryKindButTheCanvasIsRegistered) {
    begin();
    for (u64 k = 1; k < WK_KIND_COUNT; ++k) {
        const bool has = wlib_kind_hook(k) != nullptr;
        // Kinds 18 and 19 are expected to have no hook, just like the canvas.
        const bool want = k != WK_CANVAS && k != 18 && k != 19;
        EXPECT_EQ(has, want) << k;
    }
    // The reset must empty the hooks first, or the install below would prove nothing.
    wlib_reset_state();
    EXPECT_EQ(wlib_kind_hook(WK_BUTTON), nullptr);
    wlib_widgets_install();
    wlib_widgets_install();  // again: the same closures
    EXPECT_NE(wlib_kind_hook(WK_BUTTON), nullptr);
}

TEST_F(WidgetsTest, TheToolkitsWlibStartUpInstallsTheKinds) {
    boot();
    // Shows that boot alone registers no list hook, so the later one comes from tk_init_wlib.
    ASSERT_EQ(wlib_kind_hook(WK_LIST), nullptr);
    ASSERT_TRUE(tk_init_wlib());
    EXPECT_NE(wlib_kind_hook(WK_LIST), nullptr);
    EXPECT_NE(wlib_kind_hook(WK_CODE_EDITOR), nullptr);
}

TEST_F(WidgetsTest, APaintPassDrawsTheKindsIntoTheWindow) {
    start([](plat::sim::Config& c) {
        c.screen_w = 400;
        c.screen_h = 300;
        c.shared_buffers = false;
    });
    fake_install();
    wlib_widgets_install();
    theme_conf()->mode = 0;
    theme_apply();
    const u64 win = wlib_win_open(0, 0, 300, 240, "w", 4);
    wlib_box_column(win, 0, 0, 300, 240, 4, 4);
    const u64 label = wlib_wd_alloc(WK_LABEL, "Hello", 0, 0, false);
    const u64 button = wlib_wd_alloc(WK_BUTTON, "Go", 100, 28, true);
    const u64 sep = wlib_wd_alloc(WK_SEPARATOR, nullptr, 0, 8, false);
    const u64 slider = wlib_wd_alloc(WK_SLIDER, "", 0, 28, true);
    wlib_wd_set(slider, WD_SLIDER_MAX, 100);
    wlib_wd_set(slider, WD_VALUE, 100);
    wlib_box_end();
    wlib_damage_all(win);
    wlib_paint_all();
    const plat::sim::Image img = k().surface(wlib_win_handle(win));
    const auto at = [&](u64 x, u64 y) {
        return img.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    };
    const u64 lx = wlib_wd_get(label, WD_X), ly = wlib_wd_get(label, WD_Y);
    EXPECT_EQ(at(lx + 5, ly + 6), theme_role(1));
    const u64 bx = wlib_wd_get(button, WD_X), by = wlib_wd_get(button, WD_Y);
    EXPECT_EQ(at(bx + 80, by + 14), theme_role(4));
    EXPECT_EQ(at(bx + 50, by + 3), theme_role(4));
    const u64 sy = wlib_wd_get(sep, WD_Y) + wlib_wd_get(sep, WD_H) / 2;
    EXPECT_EQ(at(150, sy), theme_role(7));
    // At value 100 of 100 the knob is at its far end, its centre 7 px before the track's end.
    const u64 kx = wlib_wd_get(slider, WD_X) + wlib_slider_track_len(slider) - 7;
    EXPECT_EQ(at(kx, wlib_wd_get(slider, WD_Y) + 14), theme_role(14));
    // A press on the slider takes the value under the pointer.
    const u64 tx = wlib_slider_track_x(slider), len = wlib_slider_track_len(slider);
    // The knob's centre travels len - 14 px from tx + 7, so half of that gives 50.
    wlib_on_pointer_down(win, tx + 7 + (len - 14) / 2, wlib_wd_get(slider, WD_Y) + 5,
                         plat::PTR_PRIMARY);
    EXPECT_EQ(wlib_result_kind(), static_cast<u64>(WK_SLIDER));
    EXPECT_EQ(wlib_result_value(), 50u);
    EXPECT_EQ(wlib_wd_get(slider, WD_VALUE), 50u);
    // This is 14 px past the last knob position, so the value must clamp to 100.
    wlib_on_pointer_move(win, tx + 7 + len, wlib_wd_get(slider, WD_Y) + 5, plat::PTR_PRIMARY);
    EXPECT_EQ(wlib_result_value(), 100u);
    wlib_on_pointer_up(win, 0, 0);
}

}  // namespace
