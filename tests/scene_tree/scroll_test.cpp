// The scroll view model, the list indicator and the baseline helper.
#include "lib/glim/scene/scroll.h"

#include <cmath>

#include "tests/scene_tree/fixture.h"

namespace scenetest {
namespace {

// Places the viewport at 0,0 with both offsets at zero. A thickness of 0 gives bars that take no
// room, so the scroll range is simply content minus viewport.
ScrollView view(double vw, double vh, double cw, double ch, std::int64_t t = 10) {
    ScrollView sv{};
    sv.thickness = t;
    scroll_set_viewport(&sv, 0, 0, vw, vh);
    scroll_set_content(&sv, cw, ch);
    return sv;
}

// A bar takes its thickness from the other axis, which can make that axis overflow too. Content
// 100x150 in 100x100 needs a vertical bar; that leaves 90 across, too little for 100, so a
// horizontal bar follows. Content 85 wide still fits in 90 and gets none.
TEST(ScrollView, BarsNarrowEachOtherOnce) {
    struct Case {
        double cw, ch;
        bool h, v;
        double iw, ih, mx, my;
    } cases[] = {
        {100, 150, true, true, 90, 90, 10, 60},   {95, 150, true, true, 90, 90, 5, 60},
        {85, 150, false, true, 90, 100, 0, 50},   {150, 85, true, false, 100, 90, 50, 0},
        {100, 100, false, false, 100, 100, 0, 0}, {0, 0, false, false, 100, 100, 0, 0},
    };
    for (const Case& c : cases) {
        ScrollView sv = view(100, 100, c.cw, c.ch);
        EXPECT_EQ(scroll_has_hbar(&sv), c.h) << c.cw << "x" << c.ch;
        EXPECT_EQ(scroll_has_vbar(&sv), c.v) << c.cw << "x" << c.ch;
        EXPECT_EQ(scroll_inner_w(&sv), c.iw) << c.cw << "x" << c.ch;
        EXPECT_EQ(scroll_inner_h(&sv), c.ih) << c.cw << "x" << c.ch;
        EXPECT_EQ(scroll_max_x(&sv), c.mx) << c.cw << "x" << c.ch;
        EXPECT_EQ(scroll_max_y(&sv), c.my) << c.cw << "x" << c.ch;
    }
    ScrollView sv = view(100, 100, 100, 150);
    double x, y, w, h;
    ASSERT_TRUE(scroll_vbar_rect(&sv, &x, &y, &w, &h));
    EXPECT_EQ(x, 90);
    // With both bars showing, each stops at 90 and leaves the corner free.
    EXPECT_EQ(h, 90);
    ASSERT_TRUE(scroll_hbar_rect(&sv, &x, &y, &w, &h));
    EXPECT_EQ(y, 90);
    EXPECT_EQ(w, 90);
    ScrollView small = view(100, 100, 50, 50);
    EXPECT_FALSE(scroll_vbar_rect(&small, &x, &y, &w, &h));
    // Content that fits counts as fully visible at position 0, although its scroll range is zero.
    EXPECT_EQ(scroll_visible_x(&small), 1);
    EXPECT_EQ(scroll_pos_y(&small), 0);
}

// The range is 1000 - 200 = 800. From there, keys 1 and 2 move by 24, keys 5 and 6 by a page of
// 200, and keys 7 and 8 go to the start and end. The result tells whether the offset changed.
TEST(ScrollView, OffsetsStayInRangeAndKeysStep) {
    ScrollView sv = view(100, 200, 100, 1000, 0);
    scroll_to(&sv, -5, 5000);
    EXPECT_EQ(scroll_x(&sv), 0);
    EXPECT_EQ(scroll_y(&sv), 800);
    // NaN compares false with both limits, so it needs its own handling; it ends up as 0.
    scroll_to(&sv, 0, std::nan(""));
    EXPECT_EQ(scroll_y(&sv), 0);
    EXPECT_TRUE(scroll_key(&sv, 8));
    EXPECT_EQ(scroll_y(&sv), 800);
    EXPECT_TRUE(scroll_key(&sv, 1));
    EXPECT_EQ(scroll_y(&sv), 776);
    EXPECT_TRUE(scroll_key(&sv, 5));
    EXPECT_EQ(scroll_y(&sv), 576);
    EXPECT_TRUE(scroll_key(&sv, 6));
    EXPECT_EQ(scroll_y(&sv), 776);
    EXPECT_TRUE(scroll_key(&sv, 2));
    EXPECT_EQ(scroll_y(&sv), 800);
    EXPECT_FALSE(scroll_key(&sv, 2));  // already at the end
    EXPECT_FALSE(scroll_key(&sv, 4));  // no horizontal range
    EXPECT_FALSE(scroll_key(&sv, 9));
    EXPECT_TRUE(scroll_key(&sv, 7));
    EXPECT_EQ(scroll_y(&sv), 0);
    EXPECT_EQ(scroll_pos_y(&sv), 0);
    scroll_to(&sv, 0, 200);
    // Position is in thousandths of the range, 200 / 800 = 250, while the visible share below is
    // viewport over content, 200 / 1000.
    EXPECT_EQ(scroll_pos_y(&sv), 250);
    EXPECT_DOUBLE_EQ(scroll_visible_y(&sv), 0.2);
    // Shrinking the content clamps the offset.
    scroll_set_content(&sv, 100, 300);
    EXPECT_EQ(scroll_y(&sv), 100);
}

TEST(ScrollView, SmoothTargetIsRecordedAndCancelled) {
    ScrollView sv = view(100, 200, 100, 1000, 0);
    scroll_smooth_by(&sv, 0, 0, 100);
    scroll_smooth_by(&sv, 0, 0, 900);
    EXPECT_EQ(sv.smooth_pending, 1u);
    // The target is held to the range of 800, and the offset itself has not moved yet.
    EXPECT_EQ(sv.smooth_y, 800);
    EXPECT_EQ(scroll_y(&sv), 0);
    scroll_by(&sv, 0, 10);
    EXPECT_EQ(sv.smooth_pending, 0u);
    // The cancelled target is no longer the base: 800 - 50 would give 750, but starting from the
    // offset of 10 the sum is negative and becomes 0.
    scroll_smooth_by(&sv, 0, 0, -50);
    EXPECT_EQ(sv.smooth_y, 0);
}

TEST(ScrollView, ElasticOverscroll) {
    ScrollView sv = view(100, 100, 100, 400, 0);
    scroll_set_elastic(&sv, true);
    for (double d : {-20.0, -20.0}) {
        // The ordinary scroll runs first and stays at 0, so the elastic step finds the view at its
        // start.
        scroll_by(&sv, 0, d);
        scroll_elastic(&sv, 0, 0, d);
    }
    // The numbers fit a delta that is halved and then scaled by the room left under a limit of 30:
    // -10 first, then -10 * (1 - 10 / 30) = -6.67.
    EXPECT_NEAR(scroll_over_y(&sv), -16.6667, 1e-3);
    EXPECT_NEAR(scroll_origin_y(&sv), 16.6667, 1e-3);
    // Moving back unwinds the overscroll and stops at zero instead of crossing to the other side.
    scroll_elastic(&sv, 0, 0, 30);
    EXPECT_EQ(scroll_over_y(&sv), 0);
    // Resistance keeps it within the limit.
    for (int i = 0; i < 200; ++i) scroll_elastic(&sv, 0, 0, -1000);
    EXPECT_GE(scroll_over_y(&sv), -30);
    // Switching elastic off drops any overscroll at once, and later elastic steps do nothing.
    scroll_set_elastic(&sv, false);
    EXPECT_EQ(scroll_over_y(&sv), 0);
    scroll_elastic(&sv, 0, 0, -20);
    EXPECT_EQ(scroll_over_y(&sv), 0);
}

TEST(ScrollView, ElasticWithoutRoomGivesZero) {
    // A limit of 0 (a viewport without height) would make the resistance 0 / 0.
    struct Case {
        bool start, end;
        double over, delta;
    } cases[] = {{true, false, 0, -20},
                 {false, true, 0, 20},
                 {false, false, 5, 3},
                 {false, false, -5, 3},
                 {true, true, 0, 0}};
    for (const Case& c : cases) {
        // Negative and NaN limits must take the same way out as 0.
        for (double limit : {0.0, -3.0, std::nan("")}) {
            const double r = scroll_elastic_axis(c.start, c.end, c.over, c.delta, limit);
            EXPECT_EQ(r, 0) << c.over << " " << c.delta << " limit " << limit;
        }
    }
    ScrollView sv = view(100, 0, 100, 400, 0);
    scroll_set_elastic(&sv, true);
    scroll_elastic(&sv, 0, 0, -20);
    EXPECT_EQ(scroll_over_y(&sv), 0);
    EXPECT_FALSE(std::isnan(scroll_origin_y(&sv)));
}

TEST(ScrollView, ContentMappingAndIntoView) {
    ScrollView sv = view(100, 200, 100, 1000, 0);
    sv.vx = 10;
    sv.vy = 20;
    sv.edge_margin = 2;
    scroll_to(&sv, 0, 50);
    double cx, cy;
    // Only the viewport origin and the offset enter the mapping: 12 - 10 = 2 and 22 - 20 + 50 =
    // 52. The edge margin just shrinks the accepted area, to 12 up to but not including 108
    // across.
    ASSERT_TRUE(scroll_to_content(&sv, 12, 22, &cx, &cy));
    EXPECT_EQ(cx, 2);
    EXPECT_EQ(cy, 52);
    EXPECT_FALSE(scroll_to_content(&sv, 11, 100, &cx, &cy));
    EXPECT_FALSE(scroll_to_content(&sv, 108, 100, &cx, &cy));

    ScrollView v = view(100, 200, 100, 1000, 0);
    // The target is taller than the viewport, so its top is aligned.
    EXPECT_TRUE(scroll_into_view(&v, 0, 500, 10, 300));
    EXPECT_EQ(scroll_y(&v), 500);
    EXPECT_FALSE(scroll_into_view(&v, 0, 550, 10, 20));
    // Scrolls just far enough to show the bottom edge: 900 + 50 - 200 = 750.
    EXPECT_TRUE(scroll_into_view(&v, 0, 900, 10, 50));
    EXPECT_EQ(scroll_y(&v), 750);
    EXPECT_TRUE(scroll_into_view(&v, 0, 100, 10, 50));
    EXPECT_EQ(scroll_y(&v), 100);
}

TEST(ScrollView, BarNodesThumbsAndDrag) {
    UiTheme theme;
    ui_theme_init(&theme, 0);
    UiContext ctx;
    ui_ctx_init(&ctx, &theme, nullptr);
    ScrollView sv = view(100, 200, 90, 800, 10);
    UiNode bar;
    scroll_bar_node(&bar, &sv, true, 300);
    EXPECT_EQ(bar.kind, 14);
    EXPECT_EQ(bar.x, 90);
    EXPECT_EQ(bar.h, 200);
    // Size and value are both in thousandths; 200 of 800 visible gives 250.
    EXPECT_EQ(bar.measured_h, 250);
    EXPECT_EQ(bar.value, 300);
    scroll_bar_node(&bar, &sv, false, 0);
    EXPECT_EQ(bar.w, 0);  // no horizontal bar

    // Run 196, page 0.25: a 49-pixel thumb that travels 147 pixels.
    UiRect r;
    scroll_thumb_rect(&r, &ctx, &sv, SCROLL_AXIS_V);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.h, 49);
    EXPECT_EQ(r.w, 2);
    // The 2-pixel thumb is centred in the 10-pixel bar: 90 + (10 - 2) / 2.
    EXPECT_EQ(r.x, 94);
    EXPECT_DOUBLE_EQ(scroll_thumb_travel(&ctx, &sv, SCROLL_AXIS_V), 147);

    EXPECT_EQ(scroll_hit_bar(&sv, 95, 10), SCROLL_AXIS_V);
    EXPECT_EQ(scroll_hit_bar(&sv, 50, 10), SCROLL_AXIS_NONE);
    EXPECT_FALSE(scroll_bar_press(&ctx, &sv, 50, 10));
    // On the thumb: a drag of 147 pixels covers the whole range.
    ASSERT_TRUE(scroll_bar_press(&ctx, &sv, 95, 10));
    EXPECT_EQ(scroll_drag_axis(&sv), SCROLL_AXIS_V);
    // Half of the 147-pixel travel gives half of the 600 range. The distance counts from the press
    // point, so the thumb does not jump to the pointer.
    EXPECT_TRUE(scroll_bar_drag(&ctx, &sv, 95, 10 + 73.5));
    EXPECT_DOUBLE_EQ(scroll_y(&sv), 300);
    EXPECT_FALSE(scroll_bar_drag(&ctx, &sv, 95, 10 + 73.5));
    EXPECT_TRUE(scroll_bar_drag(&ctx, &sv, 95, 900));
    EXPECT_EQ(scroll_y(&sv), 600);
    scroll_bar_release(&sv);
    EXPECT_FALSE(scroll_bar_drag(&ctx, &sv, 95, 10));
    // On the track: a page toward the pointer.
    ASSERT_TRUE(scroll_bar_press(&ctx, &sv, 95, 5));
    EXPECT_EQ(scroll_drag_axis(&sv), SCROLL_AXIS_NONE);
    EXPECT_EQ(scroll_y(&sv), 400);
    // At offset 400 the thumb covers 100 to 149, so 199 lies below it and pages down.
    ASSERT_TRUE(scroll_bar_press(&ctx, &sv, 95, 199));
    EXPECT_EQ(scroll_y(&sv), 600);

    // A bar too short for its thumb cannot be dragged.
    ScrollView tiny = view(100, 20, 90, 800, 10);
    ASSERT_TRUE(scroll_bar_press(&ctx, &tiny, 95, 3));
    // A proportional thumb would be under a pixel here; the minimum length fills the run. The drag
    // has to stop before dividing by this travel.
    EXPECT_LE(scroll_thumb_travel(&ctx, &tiny, SCROLL_AXIS_V), 0);
    EXPECT_FALSE(scroll_bar_drag(&ctx, &tiny, 95, 15));
}

TEST_F(SceneTest, ScrollViewPaintsItsBarsAndClip) {
    ScrollView sv = view(100, 100, 100, 150, 10);
    sv.vx = 10;
    sv.vy = 20;
    sv.edge_margin = 1;
    scroll_to(&sv, 0, 30);
    EXPECT_TRUE(scroll_clip_push(&ctx, &sv));
    scroll_clip_pop(&ctx, &sv);
    scroll_paint_bars(&ctx, &sv);
    // The clip is given as two corners, not a size: 10 + 90 - 1 = 99 and 20 + 90 - 1 = 109, so the
    // bars stay outside it. Offset 30 of 60 is painted as 500.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"clip 11,21,99,109", "unclip", "scrollbar v 500",
                                                   "scrollbar h 0"}));
    rec.reset();
    rec.clip_limit = 1;
    EXPECT_FALSE(scroll_clip_push(&ctx, &sv));
}

TEST_F(SceneTest, ListIndicator) {
    // Length is track * visible / total, 200 * 10 / 50 = 40. It is raised to the minimum, 4 to 24,
    // but never beyond the track, which is why a track of 20 yields 20.
    EXPECT_EQ(scroll_indicator_len(200, 10, 50, 24), 40u);
    // The free track is spread over the possible first rows: (200 - 40) * 20 / (50 - 10) = 80.
    EXPECT_EQ(scroll_indicator_pos(200, 40, 20, 50, 10), 80u);
    EXPECT_EQ(scroll_indicator_len(200, 2, 100, 24), 24u);
    EXPECT_EQ(scroll_indicator_len(200, 60, 50, 24), 200u);
    EXPECT_EQ(scroll_indicator_len(20, 2, 100, 24), 20u);
    EXPECT_EQ(scroll_indicator_len(200, 1, 0, 24), 200u);
    // With all rows visible the divisor would be zero, so the position is 0.
    EXPECT_EQ(scroll_indicator_pos(200, 40, 20, 50, 50), 0u);
    // A first row past the last page stays on the track: 160 is the track's end.
    EXPECT_EQ(scroll_indicator_pos(200, 40, 40, 50, 10), 160u);
    EXPECT_EQ(scroll_indicator_pos(200, 40, 45, 50, 10), 160u);
    EXPECT_EQ(scroll_indicator_pos(200, 40, ~std::uint64_t{0}, 50, 10), 160u);
    // The product of track and visible rows does not fit in 64 bits, yet the exact quotient is
    // expected.
    EXPECT_EQ(scroll_indicator_len(~std::uint64_t{0}, ~std::uint64_t{0} - 1, ~std::uint64_t{0}, 0),
              ~std::uint64_t{0} - 1);

    scroll_indicator(nullptr, 50, 10, 20, 0x112233, false, 0, 10, 300, 200, 1);
    // The active form is 6 wide, doubled to 12 by the scale, and the minimum of 24 becomes 48. The
    // track is cut to 200, so the top is 10 + (200 - 48) * 20 / 40 = 86.
    scroll_indicator(nullptr, 50, 10, 20, 0x112233, true, 0, 10, 300, 200.9, 2);
    // Nothing is drawn when all rows are visible, nor below when none are.
    scroll_indicator(nullptr, 10, 10, 0, 0x112233, false, 0, 10, 300, 200, 1);
    scroll_indicator(nullptr, 10, 0, 0, 0x112233, false, 0, 10, 300, 200, 1);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"rrect 112233 294,90 4x40 r2",
                                                   "rrect 112233 284,86 12x48 r6"}));
}

TEST(ScrollView, Baseline) {
    // Works in thousandths: 40 * 500 + 14 * 318 + 500 for rounding is 24952, which cuts to 24 and
    // is added to the top of 10.
    EXPECT_EQ(ui_baseline(10, 40, 14), 34u);
    EXPECT_EQ(ui_baseline(0, 0, 0), 0u);
    EXPECT_EQ(ui_baseline(0, 1, 0), 1u);  // 0.5 rounds up
    EXPECT_EQ(ui_baseline(5, 24, 16), 5u + (12000 + 5088 + 500) / 1000);
}

}  // namespace
}  // namespace scenetest
