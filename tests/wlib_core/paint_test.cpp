// The paint driver: presents from damage, the band strip path, the canvas blit, window
// backgrounds, tooltips, animation slots, radius roles, the focus ring and aligned text.
#include <string>
#include <vector>

#include "lib/wlib/band.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/kcall.h"
#include "platform/window.h"
#include "tests/wlib_core/fixture.h"

namespace {

// Fixture for the paint tests. Windows come from open(), which hands back the library's window
// index; k() and calls_of() then show which platform calls a paint pass made.
class PaintTest : public WlibTest {
  protected:
    std::uint64_t open(std::uint64_t w, std::uint64_t h, bool shared, std::uint64_t x = 0,
                       std::uint64_t y = 0) {
        // The shared-buffer switch is global to the library, so it is on only around this one
        // wlib_win_open. Windows and tooltips created later in a test start with it off again.
        wlib_set_shared_buffers(shared);
        const std::uint64_t i = wlib_win_open(x, y, w, h, "p", 4);
        wlib_set_shared_buffers(false);
        return i;
    }
};

TEST_F(PaintTest, TwoDamageRectanglesAreTwoPresentsAndNoStrips) {
    start();
    const std::uint64_t w = open(400, 300, true);
    // A new window starts out damaged. Painting once consumes that damage, so the counts below
    // come only from the two rectangles added by the test.
    wlib_paint_all();
    k().clear_calls();
    wlib_damage_add(w, 0, 0, 10, 10);
    wlib_damage_add(w, 300, 200, 320, 240);
    // Damage is given as left, top, right, bottom, while the present call gets origin and size.
    // 300,200..320,240 therefore becomes origin 300,200 and size 20 x 40. The return value is the
    // painted area in pixels, 10 * 10 + 20 * 40 = 900.
    EXPECT_EQ(wlib_paint_all_timed(), 100u + 800u);
    const auto p = calls_of(plat::K_WIN_PRESENT);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].a[1], pk(0, 0));
    EXPECT_EQ(p[0].a[2], pk(10, 10));
    EXPECT_EQ(p[1].a[1], pk(300, 200));
    EXPECT_EQ(p[1].a[2], pk(20, 40));
    EXPECT_TRUE(calls_of(plat::K_BLIT).empty());
    EXPECT_EQ(wlib_damage_count(w), 0u);
    EXPECT_EQ(wlib_paint_all(), 0u);  // damage is consumed
}

TEST_F(PaintTest, WithoutABufferTheBandIsPushedInStrips) {
    start([](plat::sim::Config& c) {
        c.screen_w = 800;
        c.screen_h = 600;
        c.shared_buffers = false;
    });
    ASSERT_EQ(band_rows(), 327u);
    // The window asks for a shared buffer, but the simulated platform was configured to refuse it.
    // The null buffer asserted next is what sends the paint down the strip path.
    const std::uint64_t w = open(300, 600, true);
    ASSERT_EQ(wlib_win_buffer(w), nullptr);
    k().clear_calls();
    EXPECT_EQ(wlib_paint_all(), 300u * 600);
    const auto b = calls_of(plat::K_BLIT);
    // The window is 600 rows high and the band holds 327, so two strips are needed: rows 0 to 326,
    // then the remaining 600 - 327 = 273.
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].a[1], pk(0, 0));
    EXPECT_EQ(b[0].a[2], pk(300, 327));
    // The fifth argument is the distance between band rows in pixels. It follows the 800-pixel
    // screen, not the 300-pixel window; passing the window width here would skew every row after
    // the first.
    EXPECT_EQ(b[0].a[4], 800u);
    EXPECT_EQ(b[1].a[1], pk(0, 327));
    EXPECT_EQ(b[1].a[2], pk(300, 273));
    EXPECT_TRUE(calls_of(plat::K_WIN_PRESENT).empty());
    // The window shows the window background everywhere.
    const plat::sim::Image img = k().surface(wlib_win_handle(w));
    EXPECT_EQ(img.at(0, 0), theme_role(0));
    EXPECT_EQ(img.at(299, 599), theme_role(0));
}

TEST_F(PaintTest, AFailedPresentFallsBackToTheBandInTheSamePass) {
    start();
    const std::uint64_t w = open(100, 50, true);
    wlib_paint_all();
    k().clear_calls();
    // The window does have a buffer, so the pass tries a present first and gets an error back. The
    // damage must still reach the screen in that same pass, which is why 20 * 10 = 200 pixels are
    // reported as painted.
    k().fail_call(plat::K_WIN_PRESENT, -22);
    wlib_damage_add(w, 10, 10, 30, 20);
    EXPECT_EQ(wlib_paint_all(), 200u);
    const auto b = calls_of(plat::K_BLIT);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].a[1], pk(10, 10));
    EXPECT_EQ(b[0].a[2], pk(20, 10));
}

TEST_F(PaintTest, TheCanvasIsBlittedIntoTheBand) {
    start([](plat::sim::Config& c) { c.shared_buffers = false; });
    const std::uint64_t w = open(64, 40, false);
    // Each source pixel stores its own row and column as y << 8 | x, so a value read back from the
    // window tells exactly which source pixel landed there.
    std::vector<std::uint32_t> px(48 * 20);
    for (std::uint64_t y = 0; y < 20; ++y)
        for (std::uint64_t x = 0; x < 48; ++x)
            px[y * 48 + x] = static_cast<std::uint32_t>(y << 8 | x);
    wlib_box_column(w, 8, 8, 48, 20, 0, 0);
    wlib_next_size(48, 20);
    const std::uint64_t c = wlib_canvas_create(px.data(), 40, 16);  // smaller than the widget
    // The source rows are 48 pixels apart although the canvas is only 40 wide. If 40 were used as
    // the stride, canvas pixel (5, 2) would read index 85, which is row 1, column 37, and the
    // check for 2 << 8 | 5 would fail.
    wlib_wd_set(c, WD_K11, 48);                                     // stride
    wlib_paint_all();
    const plat::sim::Image img = k().surface(wlib_win_handle(w));
    EXPECT_EQ(img.at(8, 8), 0u);
    EXPECT_EQ(img.at(8 + 39, 8 + 15), (15u << 8) | 39u);
    EXPECT_EQ(img.at(8 + 5, 8 + 2), (2u << 8) | 5u);
    EXPECT_EQ(img.at(8 + 40, 8), theme_role(0));  // beyond the canvas's own width
    EXPECT_EQ(img.at(8, 8 + 16), theme_role(0));
    EXPECT_EQ(img.at(0, 0), theme_role(0));
    // A hidden canvas is not drawn.
    wlib_wd_set(c, WD_FLAGS, wlib_wd_get(c, WD_FLAGS) | WF_HIDDEN);
    // The flag is written straight into the widget, so the test repaints the whole window to have
    // the canvas area drawn again. With the canvas hidden the window background shows in its
    // place.
    wlib_paint_all_full();
    EXPECT_EQ(k().surface(wlib_win_handle(w)).at(8 + 5, 8 + 2), theme_role(0));
}

TEST_F(PaintTest, BackgroundsByWindowType) {
    start([](plat::sim::Config& c) { c.shared_buffers = false; });
    const std::uint64_t dlg = wlib_win_create(0, 0, 40, 20, "d", WT_DIALOG);
    const std::uint64_t menu = wlib_win_create(0, 0, 40, 20, "m", WT_MENU);
    const std::uint64_t tip = wlib_win_create(0, 0, 40, 20, "t", WT_TOOLTIP);
    wlib_paint_all();
    // Dialogs take colour role 16, menus and tooltips share role 17. The ordinary window in the
    // strip test takes role 0.
    EXPECT_EQ(k().surface(wlib_win_handle(dlg)).at(5, 5), theme_role(16));
    EXPECT_EQ(k().surface(wlib_win_handle(menu)).at(5, 5), theme_role(17));
    EXPECT_EQ(k().surface(wlib_win_handle(tip)).at(5, 5), theme_role(17));
}

TEST_F(PaintTest, PopupMenusAlwaysTakeTheBand) {
    start();
    wlib_set_shared_buffers(true);
    const std::uint64_t m = wlib_win_create(0, 0, 64, 32, "m", WT_MENU);
    wlib_set_shared_buffers(false);
    // The menu really owns a shared buffer here. Without this check the missing present could be
    // explained by a missing buffer instead of by the window type.
    ASSERT_NE(wlib_win_buffer(m), nullptr);
    k().clear_calls();
    wlib_paint_all();
    EXPECT_TRUE(calls_of(plat::K_WIN_PRESENT).empty());
    EXPECT_EQ(calls_of(plat::K_BLIT).size(), 1u);
}

TEST_F(PaintTest, StripCopiesStayInsideTheBand) {
    start([](plat::sim::Config& c) {
        c.screen_w = 200;
        c.screen_h = 100;
    });
    const std::uint64_t w = open(300, 50, false);  // wider than the screen
    k().clear_calls();
    // With the origin at 10, band row 0 holds window row 10 and the 100 band rows reach up to
    // window row 109. Row 5 lies before that range and row 110 just after it, so neither has
    // pixels to copy and both calls return 0 without a blit.
    band_set_origin(10);
    EXPECT_EQ(wlib_present_band(wlib_win_handle(w), 0, 5, 10, 10), 0);    // above the origin
    EXPECT_EQ(wlib_present_band(wlib_win_handle(w), 0, 110, 10, 10), 0);  // past the band
    EXPECT_EQ(wlib_present_band(wlib_win_handle(w), 0, 20, 0, 10), 0);
    EXPECT_EQ(wlib_present_band(wlib_win_handle(w), 200, 20, 5, 5), 0);  // right of the band
    EXPECT_TRUE(calls_of(plat::K_BLIT).empty());
    // Asks for columns 150 to 249 and rows 100 to 129. The band ends at column 200 and at window
    // row 110, so 50 columns and 10 rows are left.
    wlib_present_band(wlib_win_handle(w), 150, 100, 100, 30);
    const auto b = calls_of(plat::K_BLIT);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].a[2], pk(50, 10));  // columns cut at the band's width, rows at its end
    // The source pointer is the first copied pixel inside the band: window row 100 minus origin 10
    // is band row 90, times the 200-pixel stride, plus column 150.
    EXPECT_EQ(b[0].a[3], reinterpret_cast<std::uint64_t>(band_pixels() + 90 * 200 + 150));
    // The direct call above left the origin at 10. It goes back to 0 before the ordinary paint
    // pass uses the band.
    band_set_origin(0);
    wlib_paint_all();  // the whole 300-wide window, through 200-wide strips
    // Width sits in the high half of the packed size. The call list was not cleared, so the loop
    // also covers the 50-wide blit from before, which satisfies the same limit.
    for (const auto& c : calls_of(plat::K_BLIT)) EXPECT_LE(c.a[2] >> 16, 200u);
}

TEST_F(PaintTest, AnimationDurationsAndRepaints) {
    put("/etc/shapes/slow", "motion=400\n");
    put("/etc/theme.conf", "shape=slow\n");
    start();
    const std::uint64_t w = open(200, 100, true);
    wlib_box_column(w, 0, 0, 200, 100, 0, 0);
    const std::uint64_t b = wlib_wd_alloc(WK_BUTTON, "b", 0, 0, true);
    wlib_paint_all();
    // The arguments are the animation's number, window, widget, speed and an extra value. Number,
    // window and widget repeat in the restart below, which lands in slot 0 again; number 4 on the
    // same widget is a different animation and takes slot 1.
    const std::uint64_t s = wlib_anim_start(5, w, b, 0, 7);
    ASSERT_EQ(s, 0u);
    // Durations are stored in ticks of 10 ms, so 300 ms reads as 30.
    EXPECT_EQ(wlib_anim_get(s, ANIM_DURATION), 30u);  // motion 400, speed 0: 300 ms
    EXPECT_EQ(wlib_anim_get(s, ANIM_EXTRA), 7u);
    EXPECT_EQ(wlib_anim_start(5, w, b, 0, 0), s);  // the same animation restarts its slot
    EXPECT_EQ(wlib_anim_start(4, w, b, 0, 0), 1u);
    k().advance_ms(150);
    // The step returns how many animations are still running. After 150 of 300 ms both are half
    // way, and progress counts to 1000, hence 500. Both belong to the same widget, so they leave
    // one damage rectangle rather than two.
    EXPECT_EQ(wlib_anim_step(), 2u);
    EXPECT_EQ(wlib_anim_get(s, ANIM_PROGRESS), 500u);
    EXPECT_EQ(wlib_damage_count(w), 1u);
    k().advance_ms(150);
    // At the full duration nothing is running any more, but the slot stays in state 2 until the
    // following step, which frees it to state 0. Code that reads a finished animation has just
    // that one step to do so.
    EXPECT_EQ(wlib_anim_step(), 0u);
    EXPECT_EQ(wlib_anim_get(s, ANIM_STATE), 2u);
    EXPECT_EQ(wlib_anim_step(), 0u);
    EXPECT_EQ(wlib_anim_get(s, ANIM_STATE), 0u);
    EXPECT_EQ(wlib_anim_high_water(), 0u);
    // A whole-window animation damages the window.
    wlib_paint_all();
    // MAXWD in place of a widget index means the animation belongs to the window as a whole. Its
    // damage then spans the full width of 200.
    wlib_anim_start(4, w, MAXWD, 2, 0);
    k().advance_ms(10);
    wlib_anim_step();
    EXPECT_EQ(wlib_damage_get(w, 0, 2), 200u);
    // Sixteen slots.
    for (std::uint64_t i = 0; i < 15; ++i)
        ASSERT_LT(wlib_anim_start(9, w, i, 1, 0), WLIB_MAX_ANIMS);
    EXPECT_EQ(wlib_anim_start(9, w, 99, 1, 0), WLIB_MAX_ANIMS);
}

TEST_F(PaintTest, WithoutMotionAnAnimationIsDoneAtOnce) {
    put("/etc/shapes/still", "motion=0\n");
    put("/etc/theme.conf", "shape=still\n");
    start();
    const std::uint64_t w = open(200, 100, true);
    // The opening damage has to be painted away first, otherwise the zero damage count at the end
    // would say nothing about the animation.
    wlib_paint_all();
    const std::uint64_t s = wlib_anim_start(4, w, 0, 0, 0);
    // A duration of zero puts the slot straight into the finished state with full progress. The
    // step therefore counts nothing as running and adds no damage.
    EXPECT_EQ(wlib_anim_get(s, ANIM_STATE), 2u);
    EXPECT_EQ(wlib_anim_get(s, ANIM_PROGRESS), 1000u);
    EXPECT_EQ(wlib_anim_step(), 0u);
    EXPECT_EQ(wlib_damage_count(w), 0u);
}

TEST_F(PaintTest, AnimationTraceLine) {
    put("/etc/uitrace", "");
    put("/etc/shapes/slow", "motion=400\n");
    put("/etc/theme.conf", "shape=slow\n");
    start();
    const std::uint64_t w = open(200, 100, true);
    wlib_anim_start(4, w, MAXWD, 1, 0);  // speed 1: 400 ms
    k().clear_stdout();
    k().advance_ms(100);
    wlib_anim_step();
    // After 100 of 400 ms the progress is 250 of 1000, and the duration is printed as 40 ticks.
    // The wd value is MAXWD, because the animation was started for the whole window.
    EXPECT_EQ(lines("wlib: anim"),
              std::vector<std::string>{"wlib: anim was=4 wd=224 p=250 dur=40"});
}

TEST_F(PaintTest, RadiusRolesAndTheirLog) {
    put("/etc/uitrace", "");
    start();
    // Types 1 to 3 read the theme entry of the same number. Type 4 is the fixed value 0xFFFF and
    // type 5 is 0, whatever the theme says.
    EXPECT_EQ(wlib_radius_by_type(1), theme_get(1));
    EXPECT_EQ(wlib_radius_by_type(2), theme_get(2));
    EXPECT_EQ(wlib_radius_by_type(3), theme_get(3));
    EXPECT_EQ(wlib_radius_by_type(4), 0xFFFFu);
    EXPECT_EQ(wlib_radius_by_type(5), 0u);
    const char* names[] = {"knopf", "feld",  "liste", "karte", "menue",   "reiter",  "kachel",
                           "bahn",  "griff", "tafel", "haken", "auswahl", "tabelle", "leiste"};
    for (std::uint64_t r = 0; r < 14; ++r) EXPECT_STREQ(wlib_role_name(r), names[r]);
    // A role number past the table yields the last name, not a null pointer.
    EXPECT_STREQ(wlib_role_name(99), "leiste");
    k().clear_stdout();
    wlib_radius_log_reset();
    // The caller gets the raw 0xFFFF, but the trace prints the radius that fits a 10 x 30 box:
    // half the shorter side, 5. In that line rolle= carries the radius type and typ= the name of
    // role 8.
    EXPECT_EQ(wlib_radius_for(8, 4, 10, 30), 0xFFFFu);
    wlib_radius_for(8, 4, 10, 30);  // the same type for the role: once per pass
    wlib_radius_for(8, 2, 10, 30);
    wlib_radius_for(14, 2, 10, 30);  // no such role slot
    EXPECT_EQ(lines("wlib: radius"),
              (std::vector<std::string>{
                  "wlib: radius rolle=4 r=5 typ=griff",
                  "wlib: radius rolle=2 r=" +
                      std::to_string(std::min<std::uint64_t>(theme_get(2), 5)) + " typ=griff"}));
    // Resetting the log starts a new pass, so a pair already reported is printed again. The output
    // was not cleared, which makes this the third line.
    wlib_radius_log_reset();
    wlib_radius_for(8, 4, 10, 30);
    EXPECT_EQ(lines("wlib: radius").size(), 3u);
}

TEST_F(PaintTest, FocusRingOnlyOnTheFocusedWidget) {
    start([](plat::sim::Config& c) { c.shared_buffers = false; });
    const std::uint64_t w = open(100, 60, false);
    wlib_box_column(w, 0, 0, 100, 60, 0, 0);
    const std::uint64_t a = wlib_wd_alloc(WK_BUTTON, "", 0, 0, true);
    const std::uint64_t b = wlib_wd_alloc(WK_BUTTON, "", 0, 0, true);
    // The first focusable widget gets the focus by itself; the ring checks below rely on that.
    ASSERT_EQ(wlib_focused(), a);
    // The ring is drawn straight into the band outside a paint pass, so the test sets the origin,
    // clip and a black ground itself.
    band_set_origin(0);
    band_set_clip(0, 0, 100, 60);
    band_fill_rect(0, 0, 100, 60, 0);
    wlib_focus_ring(b);
    // The second button starts at row 24, so row 30 lies on its left edge. Being unfocused, it
    // leaves the pixel black.
    EXPECT_EQ(band_get_px(0, 30), 0u);
    wlib_focus_ring(a);
    // Left and top edge of the first button carry the ring colour; the mask drops the top byte
    // before comparing. The middle stays black, so the ring is an outline and not a fill.
    EXPECT_EQ(band_get_px(0, 12) & 0xFFFFFF, theme_role(10));
    EXPECT_EQ(band_get_px(50, 0) & 0xFFFFFF, theme_role(10));
    EXPECT_EQ(band_get_px(50, 12), 0u);
}

TEST_F(PaintTest, VisualStatePrecedence) {
    start();
    open(100, 60, false);
    wlib_box_column(0, 0, 0, 100, 60, 0, 0);
    const std::uint64_t b = wlib_wd_alloc(WK_BUTTON, "", 0, 0, true);
    struct Case {
        std::uint64_t flags, state;
    };
    // Flags are piled up one by one, and each added flag wins over the earlier ones: pressed beats
    // hover, disabled beats both.
    for (const Case c : {Case{0, 0}, Case{WF_HOVER, 1}, Case{WF_HOVER | WF_PRESSED, 2},
                         Case{WF_HOVER | WF_PRESSED | WF_DISABLED, 3}}) {
        wlib_wd_set(b, WD_FLAGS, c.flags);
        EXPECT_EQ(wlib_visual_state(b), c.state);
    }
}

TEST_F(PaintTest, AlignedText) {
    start();
    // Box glyphs at 15 px advance 9 px: "abc" is 27 wide.
    EXPECT_EQ(wlib_text_aligned(0, 15, 10, 20, 100, "abc", 3, 0xFFFFFF, 0), 37u);
    EXPECT_EQ(wlib_text_aligned_x(), 10u);
    // Centring halves the free space with integer division: (100 - 27) / 2 = 36, so the text
    // starts at 46 and ends at 73. The call returns the end, and wlib_text_aligned_x() keeps the
    // start of the last call.
    EXPECT_EQ(wlib_text_aligned(0, 15, 10, 20, 100, "abc", 3, 0xFFFFFF, 1), 10u + 36 + 27);
    EXPECT_EQ(wlib_text_aligned_x(), 46u);
    EXPECT_EQ(wlib_text_aligned(0, 15, 10, 20, 100, "abc", 3, 0xFFFFFF, 2), 110u);
    // Right alignment in 20 pixels would start 27-wide text at 3, left of the box. The start is
    // held at x = 10 and the text runs over on the right to 37.
    EXPECT_EQ(wlib_text_aligned(0, 15, 10, 20, 20, "abc", 3, 0xFFFFFF, 2), 37u);  // not below x
    // Without text the position stays at x. Centring a width of zero in 20 pixels would have given
    // 80.
    EXPECT_EQ(wlib_text_aligned(0, 15, 70, 20, 20, nullptr, 0, 0, 1), 70u);
    EXPECT_EQ(wlib_text_aligned_x(), 70u);
}

TEST_F(PaintTest, TextTraceLines) {
    put("/etc/uitrace", "");
    start();
    const std::uint64_t w = open(200, 100, false, 30, 40);
    wlib_box_column(w, 0, 0, 200, 100, 0, 0);
    const std::uint64_t l = wlib_wd_alloc(WK_LABEL, "", 0, 0, false);
    // Run for its side effect: the trace lines below take their x=46 from the start position this
    // centred call leaves behind.
    wlib_text_aligned(0, 15, 10, 20, 100, "abc", 3, 0xFFFFFF, 1);
    k().clear_stdout();
    wlib_text_trace(l, 1, 20, 7, 8, 27, 3, 3, "abc", 3, 0);
    // A non-zero last argument switches to the text2 form, which adds px=. The 400 characters do
    // not fit a trace line, so the text is cut and the line ends up at WLIB_LINE_CAP - 2
    // characters.
    wlib_text_trace(l, 1, 20, 7, 8, 27, 3, 3, std::string(400, 'z').c_str(), 400, 15);
    const std::string h = std::to_string(wlib_win_handle(w));
    const auto t = lines("wlib: text");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], "wlib: text win=" + h +
                        " kind=1 x=46 base=20 fg=7 bg=8 tw=27 ax=30 ay=40 nq=3 nv=3 t=abc");
    EXPECT_EQ(t[1].rfind("wlib: text2 win=" + h + " kind=1 x=46", 0), 0u);
    EXPECT_NE(t[1].find(" px=15 t=zzz"), std::string::npos);
    EXPECT_EQ(t[1].size(), WLIB_LINE_CAP - 2);
}

TEST_F(PaintTest, TooltipOpensPaintsFollowsAndCloses) {
    start();
    const std::uint64_t w = open(200, 100, true, 100, 100);
    wlib_paint_all();
    // The width is 9 pixels per glyph plus 20, held between 48 and 320: "a" would be 29 and
    // becomes 48, sixty glyphs would be 560 and become 320. A null text gets 96.
    EXPECT_EQ(wlib_tooltip_width(nullptr), 96u);
    EXPECT_EQ(wlib_tooltip_width("a"), 48u);
    EXPECT_EQ(wlib_tooltip_width(std::string(60, 'x').c_str()), 320u);
    EXPECT_EQ(wlib_tooltip_width("abcd"), 36u + 20);
    k().clear_calls();
    wlib_tooltip_show("abcd", 300, 200);
    const std::uint64_t tip = wlib_tooltip_window();
    ASSERT_LT(tip, WLIB_MAX_WINDOWS);
    const plat::sim::WindowInfo info = k().window(wlib_win_handle(tip));
    // The window opens 14 pixels right of and below the given point, and following the pointer
    // keeps the same distance: 400 becomes 414.
    EXPECT_EQ(info.x, 314);
    EXPECT_EQ(info.y, 214);
    EXPECT_EQ(info.w, 56u);
    EXPECT_EQ(info.h, wlib_row_h() + 8);
    EXPECT_EQ(info.role, 6u);
    EXPECT_EQ(calls_of(plat::K_BLIT).size(), 1u);  // painted at once, through the band
    const plat::sim::Image img = k().surface(wlib_win_handle(tip));
    EXPECT_EQ(img.at(0, 0), theme_role(15));
    EXPECT_EQ(img.at(4, 4), theme_role(17));
    wlib_tooltip_show("again", 0, 0);  // one at a time
    EXPECT_EQ(wlib_tooltip_window(), tip);
    // While it is open even the shared window paints through the band.
    k().clear_calls();
    wlib_damage_add(w, 0, 0, 10, 10);
    wlib_paint_all();
    EXPECT_TRUE(calls_of(plat::K_WIN_PRESENT).empty());
    EXPECT_EQ(calls_of(plat::K_BLIT).size(), 1u);
    wlib_tooltip_follow(400, 300);
    EXPECT_EQ(k().window(wlib_win_handle(tip)).x, 414);
    wlib_tooltip_hide();
    // WLIB_MAX_WINDOWS is the answer for no open tooltip. Once it is gone the shared window goes
    // back to presents, as the last check shows.
    EXPECT_EQ(wlib_tooltip_window(), WLIB_MAX_WINDOWS);
    EXPECT_EQ(wlib_win_count(), 1u);
    k().clear_calls();
    wlib_damage_add(w, 0, 0, 10, 10);
    wlib_paint_all();
    EXPECT_EQ(calls_of(plat::K_WIN_PRESENT).size(), 1u);
}

TEST_F(PaintTest, PaintAllFullDamagesEveryOpenWindow) {
    start();
    const std::uint64_t a = open(50, 40, true);
    const std::uint64_t b = open(60, 30, true);
    wlib_paint_all();
    k().clear_calls();
    // The return value adds up both windows, 2000 + 1800 pixels, although nothing was damaged
    // beforehand. After the second window is closed only the first one's 2000 remain.
    EXPECT_EQ(wlib_paint_all_full(), 50u * 40 + 60u * 30);
    EXPECT_EQ(calls_of(plat::K_WIN_PRESENT).size(), 2u);
    wlib_win_close(b);
    EXPECT_EQ(wlib_paint_all_full(), 50u * 40);
    (void)a;
}

TEST_F(PaintTest, KindPaintersAreCalledThroughTheKindTable) {
    start([](plat::sim::Config& c) { c.shared_buffers = false; });
    const std::uint64_t w = open(100, 60, false);
    wlib_box_column(w, 0, 0, 100, 60, 0, 0);
    const std::uint64_t l = wlib_wd_alloc(WK_LABEL, "", 0, 0, false);
    // Static so that the hook, a lambda without captures, can write to it. A static keeps its
    // value, hence the explicit reset to MAXWD, which no real widget index equals.
    static std::uint64_t painted;
    painted = MAXWD;
    const WlibKindHook hook{[](std::uint64_t op, std::uint64_t wd, std::uint64_t, std::uint64_t,
                               std::uint64_t, const WlibKindHook*) -> std::uint64_t {
        if (op == WLIB_OP_PAINT) {
            painted = wd;
            glimb_fill_rect(wlib_wd_get(wd, WD_X), wlib_wd_get(wd, WD_Y), 4, 4, 0x00FF00);
        }
        return 0;
    }};
    wlib_paint_all_full();  // no painter yet: only the background
    EXPECT_EQ(painted, MAXWD);
    wlib_kind_set_hook(WK_LABEL, &hook);
    wlib_kind_set_hook(WK_CANVAS, &hook);  // the canvas stays wlib's own
    EXPECT_EQ(wlib_kind_hook(WK_CANVAS), nullptr);
    wlib_paint_all_full();
    EXPECT_EQ(painted, l);
    EXPECT_EQ(k().surface(wlib_win_handle(w)).at(1, 1), 0x00FF00u);
    // The table was given the address of a local hook, so the entry is cleared before that local
    // goes out of scope.
    wlib_kind_set_hook(WK_LABEL, nullptr);
}

}  // namespace
