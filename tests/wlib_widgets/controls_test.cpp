// The simple controls: fitting and shortening text, label, button, checkbox, slider,
// separator and scrollbar at the pixels their formulas fix, in light and dark at UI
// scale 1 and 2.
#include <cstring>
#include <string>

#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_win.h"
#include "platform/window.h"
#include "tests/wlib_widgets/fixture.h"

namespace {

using u64 = std::uint64_t;

class ControlsTest : public WidgetTest {};

class ControlsLookTest : public WidgetTest, public ::testing::WithParamInterface<Look> {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        begin(GetParam().scale, GetParam().dark);
    }
    static u64 s() { return GetParam().scale; }
};

TEST_F(ControlsTest, FitStepsBackToCodePointBoundaries) {
    begin();
    // Every code point is 10 px wide; "é" takes two bytes (1 and 2).
    const char* t = "a\xC3\xA9zz";
    struct Case {
        u64 n, width, want;
    };
    for (const Case c : {Case{5, 100, 5}, Case{5, 40, 5}, Case{5, 39, 4}, Case{5, 20, 3},
                         Case{5, 19, 1}, Case{5, 9, 0}, Case{0, 100, 0}})
        EXPECT_EQ(wlib_text_fit_bytes(t, c.n, c.width), c.want) << c.n << " in " << c.width;
}

TEST_F(ControlsTest, EllipsisKeepsWholeCharactersAndAtMost188Bytes) {
    begin();
    EXPECT_EQ(wlib_ellipsize(15, "abcd", 4, 40), 0u);  // fits
    EXPECT_EQ(wlib_ellipsize(15, "", 0, 0), 0u);
    // Eight letters in the room of four plus "...".
    ASSERT_EQ(wlib_ellipsize(15, "abcdefgh", 8, 70), 7u);
    EXPECT_STREQ(wlib_ellipsis_buffer(), "abcd...");
    // Nothing fits beside the dots: the dots alone.
    ASSERT_EQ(wlib_ellipsize(15, "abcdefgh", 8, 25), 3u);
    EXPECT_STREQ(wlib_ellipsis_buffer(), "...");
    // A long two-byte text in a wide box keeps at most 188 bytes and never half a character.
    std::string longer;
    for (int i = 0; i < 200; ++i) longer += "\xC3\xA9";
    const u64 n = wlib_ellipsize(15, longer.data(), longer.size(), 10 * 199);
    ASSERT_EQ(n, 188u + 3);
    EXPECT_EQ(std::string(wlib_ellipsis_buffer(), 188), longer.substr(0, 188));
    EXPECT_EQ(std::string(wlib_ellipsis_buffer() + 188), "...");
    const std::string odd = "a" + longer;
    const u64 m = wlib_ellipsize(15, odd.data(), odd.size(), 10 * 199);
    EXPECT_EQ(m, 187u + 3);  // byte 188 would split a character
}

TEST_P(ControlsLookTest, LabelSingleLineIsTopAlignedAndShortened) {
    const u64 asc = wlib_text_ascent(0, display_font_px());
    const u64 wd = widget(WK_LABEL, 10, 20, 60, 40, "abcdefgh");
    wlib_paint_widget(wd);
    const u64 ink = role(1);
    // "abcd..." : four letters, then three dots, all on the top-aligned baseline.
    EXPECT_EQ(px(15, 20 + asc - 1), ink);
    EXPECT_EQ(px(15, 20 + asc), BG);
    EXPECT_EQ(px(10 + 65, 20 + asc - 1), BG);  // nothing past the widget's 60 px
    EXPECT_EQ(count_row(20 + asc - 6, 10, 80, ink), 60u);
}

TEST_P(ControlsLookTest, WrappingLabelBreaksAtTheLastSpaceOrThePrefix) {
    const u64 asc = wlib_text_ascent(0, display_font_px());
    const u64 lh = display_font_px() + display_font_px() / 4;
    const u64 ink = role(1);
    struct Case {
        const char* text;
        u64 first, second;  // letters on each line
    };
    for (const Case c :
         {Case{"aaaa bbbb", 4, 4}, Case{"abcdefghij", 6, 4}, Case{"ab cdefghijkl", 2, 6}}) {
        clear();
        const u64 wd = widget(WK_LABEL, 0, 0, 60, 60, c.text);
        flag(wd, WF_WRAP);
        wlib_paint_widget(wd);
        EXPECT_EQ(count_row(asc - 6, 0, 100, ink), c.first * 10) << c.text;
        EXPECT_EQ(count_row(asc + lh - 6, 0, 100, ink), c.second * 10) << c.text;
        EXPECT_EQ(wlib_label_wrap_height(wd, 60), 2 * lh);
        EXPECT_EQ(wlib_label_wrap_height(wd, 500), lh);
    }
    EXPECT_EQ(wlib_label_wrap_at("abcdefghij", 10, 60), 6u);
    EXPECT_EQ(wlib_label_wrap_at("aaaa bbbb", 9, 60), 4u);
}

TEST_F(ControlsTest, AWrappingLabelTakesTwoLinesInAColumnBox) {
    begin();
    const u64 win = wlib_win_open(0, 0, 200, 200, "t", 4);
    wlib_box_column(win, 0, 0, 60, 200, 0, 0);
    const u64 wd = wlib_wd_alloc(WK_LABEL, "aaaa bbbb", 0, 0, false);
    flag(wd, WF_WRAP);
    wlib_relayout();
    EXPECT_EQ(wlib_wd_get(wd, WD_H), 36u);
}

TEST_P(ControlsLookTest, ButtonFaceByState) {
    shape("radius_button=0");
    struct Case {
        u64 flags, face;
    };
    for (const Case c :
         {Case{0, 4}, Case{WF_HOVER, 5}, Case{WF_PRESSED | WF_HOVER, 6}, Case{WF_ACCENT, 15},
          Case{WF_ACCENT | WF_HOVER, 39}, Case{WF_ACCENT | WF_PRESSED, 40}}) {
        clear();
        const u64 wd = widget(WK_BUTTON, 10, 10, 80, 30, "");
        flag(wd, c.flags);
        wlib_paint_widget(wd);
        EXPECT_EQ(px(50, 25), role(c.face)) << c.flags;
        // The bevel: light (button-hover) top and left, dark (border) bottom and right,
        // exchanged while pressed.
        const bool down = (c.flags & WF_PRESSED) != 0;
        EXPECT_EQ(px(50, 10), role(down ? 7 : 5)) << c.flags;
        EXPECT_EQ(px(50, 39), role(down ? 5 : 7)) << c.flags;
    }
}

TEST_P(ControlsLookTest, RoundButtonIsABorderWithTheFaceInside) {
    shape("radius_button=6");
    const u64 b = theme_get(4);
    const u64 wd = widget(WK_BUTTON, 10, 10, 80, 30, "ab");
    wlib_paint_widget(wd);
    EXPECT_EQ(px(50, 10), role(7));      // the border along the top edge
    EXPECT_EQ(px(50, 10 + b), role(4));  // the face inside it
    EXPECT_EQ(px(50, 39), role(7));
    EXPECT_EQ(px(10, 10), BG);  // the rounded corner leaves the background
    // Text centred: two 10-px letters in 80 px start at x + 30.
    const u64 base = 10 + (30 + wlib_text_ascent(0, display_font_px())) / 2;
    EXPECT_EQ(count_row(base - 6, 10, 90, role(1)), 20u);
    EXPECT_EQ(px(40, base - 6), role(1));
    EXPECT_EQ(px(39, base - 6), role(4));
}

TEST_P(ControlsLookTest, ANarrowButtonIsOnePieceOfFace) {
    shape("radius_button=6");
    shape("border=3");
    const u64 b = theme_get(4);
    ASSERT_EQ(b, 3 * s());
    const u64 wd = widget(WK_BUTTON, 10, 10, 2 * b - 1, 40, "");
    wlib_paint_widget(wd);
    EXPECT_EQ(px(10 + b - 1, 30), role(4));  // no border colour at the middle
}

TEST_F(ControlsTest, ButtonTraceAndContent) {
    begin(1, false, 400, 300, true);
    shape("radius_button=4");
    const u64 win = wlib_win_open(0, 0, 200, 100, "t", 4);
    (void)win;
    k().clear_stdout();
    const u64 wd = widget(WK_BUTTON, 12, 8, 60, 24, "x");
    flag(wd, WF_DISABLED);
    wlib_paint_widget(wd);
    const auto l = lines("wlib: knopf ");
    ASSERT_EQ(l.size(), 1u);
    EXPECT_NE(l[0].find("x=12 y=8 w=60 h=24 r=4 ax="), std::string::npos) << l[0];
    EXPECT_EQ(field_of(l[0], "ax"), wlib_win_client_x(0) + 12);
    // A disabled button's text is muted; an icon word draws the icon instead of the text.
    const u64 base = 8 + (24 + 12) / 2;
    EXPECT_EQ(px(37, base - 6), role(2));
    clear();
    flag(wd, WF_DISABLED, false);
    wlib_wd_set(wd, WD_ICON, 0xE0AB);
    wlib_wd_set(wd, WD_TEXT, reinterpret_cast<u64>("xyzxyz"));
    wlib_paint_widget(wd);
    EXPECT_EQ(count_row(8 + 12, 12, 72, role(1)), 10u);  // one glyph box, centred
    EXPECT_EQ(px(37, 8 + 12), role(1));
}

TEST_P(ControlsLookTest, CheckboxMark) {
    const u64 side = wlib_box_size();
    const u64 wd = widget(WK_CHECKBOX, 20, 10, 120, 30, "");
    const u64 by = 10 + (side < 30 ? (30 - side) / 2 : 0);
    wlib_paint_widget(wd);
    EXPECT_EQ(px(20 + 5, by + 9), role(11));  // unchecked: the box fill
    clear();
    wlib_wd_set(wd, WD_VALUE, 2);
    wlib_paint_widget(wd);
    const u64 accent = role(15);
    for (u64 i = 0; i < 4; ++i) {
        EXPECT_EQ(px(20 + 3 + i, by + 6 + i), accent) << i;
        EXPECT_EQ(px(20 + 3 + i, by + 7 + i), accent) << i;
    }
    for (u64 i = 0; i < 6; ++i) {
        EXPECT_EQ(px(20 + 7 + i, by + 9 - i), accent) << i;
        EXPECT_EQ(px(20 + 7 + i, by + 10 - i), accent) << i;
    }
    EXPECT_EQ(px(20 + 2, by + 5), role(11));
}

TEST_F(ControlsTest, ACheckMarkStaysInsideASmallBox) {
    begin();
    shape("ctrl_h=20");
    const u64 side = wlib_box_size();
    ASSERT_EQ(side, 8u);
    const u64 wd = widget(WK_CHECKBOX, 0, 0, 100, 8, "");
    wlib_wd_set(wd, WD_VALUE, 1);
    wlib_paint_widget(wd);
    EXPECT_EQ(px(3, 6), role(15));
    for (u64 x = 8; x < 14; ++x)
        for (u64 y = 0; y < 12; ++y) EXPECT_NE(px(x, y), role(15)) << x << "," << y;
}

TEST_P(ControlsLookTest, SliderValueTextTrackAndKnob) {
    struct Case {
        u64 lo, hi, value;
        const char* text;
        u64 percent;
    };
    const u64 base = 10 + (30 + wlib_text_ascent(0, display_font_px())) / 2;
    for (const Case c : {Case{0, 100, 42, "42%", 42}, Case{0, 255, 42, "42", 16},
                         Case{0, 255, 300, "300", 100}, Case{10, 10, 5, "5", 0}}) {
        clear();
        const u64 wd = widget(WK_SLIDER, 0, 10, 300, 30, "");
        wlib_wd_set(wd, WD_SLIDER_MIN, c.lo);
        wlib_wd_set(wd, WD_SLIDER_MAX, c.hi);
        wlib_wd_set(wd, WD_VALUE, c.value);
        wlib_paint_widget(wd);
        EXPECT_EQ(wlib_slider_percent(wd), c.percent) << c.text;
        // Value text in the last 34 px, muted.
        EXPECT_EQ(count_row(base - 6, 266, 300, role(2)), std::strlen(c.text) * 10) << c.text;
        // Knob centre at track x + p * travel / 100 + knob / 2.
        const u64 knob = 14 * s(), len = 300 - 42, travel = len - knob;
        const u64 kx = c.percent * travel / 100 + knob / 2;
        EXPECT_EQ(px(kx, 10 + 15), role(14)) << c.text;
        // The filled part before the knob is accent; the track after it scroll-track.
        if (c.percent > 0 && kx > 2 * knob) {
            EXPECT_EQ(px(knob / 2 - 1 + 1, 10 + 15), role(15)) << c.text;
        }
        if (c.percent < 100) {
            EXPECT_EQ(px(len - 2, 10 + 15), role(13)) << c.text;
        }
    }
}

TEST_F(ControlsTest, ASliderWithoutRoomDrawsOnlyItsLabel) {
    begin();
    const u64 wd = widget(WK_SLIDER, 0, 0, 70, 30, "ab");
    wlib_wd_set(wd, WD_SLIDER_MAX, 100);
    wlib_wd_set(wd, WD_VALUE, 50);
    ASSERT_EQ(wlib_slider_track_x(wd), 28u);
    ASSERT_EQ(wlib_slider_track_len(wd), 0u);
    wlib_paint_widget(wd);
    const u64 base = (30 + 12) / 2;
    EXPECT_EQ(count_row(base - 6, 0, 70, role(1)), 20u);
    EXPECT_EQ(count_row(base - 6, 0, 70, role(2)), 0u);  // no value text
    EXPECT_EQ(count_row(15, 20, 70, role(14)), 0u);      // no knob
}

TEST_F(ControlsTest, SliderDragFollowsThePaintedTrack) {
    begin();
    const u64 wd = widget(WK_SLIDER, 0, 0, 242, 30, "");
    wlib_wd_set(wd, WD_SLIDER_MAX, 200);
    // Track 0..200, knob 14: the knob centre travels from 7 to 193.
    struct Case {
        u64 x, value;
    };
    for (const Case c :
         {Case{0, 0}, Case{7, 0}, Case{100, 100}, Case{192, 198}, Case{193, 200}, Case{400, 200}})
        EXPECT_EQ(wlib_slider_drag(wd, c.x), c.value) << c.x;
    EXPECT_EQ(wlib_wd_get(wd, WD_VALUE), 200u);
    // Where the knob is painted for a value, dragging there gives that value back.
    wlib_wd_set(wd, WD_VALUE, 100);
    ASSERT_EQ(wlib_slider_percent(wd), 50u);
    EXPECT_EQ(wlib_slider_drag(wd, 50 * 186 / 100 + 7), 100u);
    // No range: the minimum.
    wlib_wd_set(wd, WD_SLIDER_MIN, 5);
    wlib_wd_set(wd, WD_SLIDER_MAX, 5);
    EXPECT_EQ(wlib_slider_drag(wd, 100), 5u);
}

TEST_P(ControlsLookTest, SeparatorAndScrollbar) {
    const u64 sep = widget(WK_SEPARATOR, 0, 10, 100, 9, nullptr);
    wlib_paint_widget(sep);
    EXPECT_EQ(count_row(14, 0, 100, role(7)), 100u);  // divider opacity 100
    EXPECT_EQ(count_row(13, 0, 100, role(7)), 0u);

    const u64 bar = wlib_row_inner_h();
    clear();
    const u64 sb = widget(WK_SCROLLBAR, 200, 0, bar, 200, nullptr);
    wlib_wd_set(sb, WD_K9, 1000);  // total
    wlib_wd_set(sb, WD_K10, 10);   // visible
    wlib_wd_set(sb, WD_VALUE, 0);  // first
    wlib_paint_widget(sb);
    EXPECT_EQ(wlib_scroll_thumb_len(200, 10, 1000), 12u);
    const u64 cx = 200 + 2 + wlib_knob_size() / 2;
    EXPECT_EQ(px(cx, 6), role(14));  // a 12-px thumb at the top
    EXPECT_EQ(px(cx, 14), role(13));
    EXPECT_EQ(px(200, 100), role(13));
    // A first row past the last page keeps the thumb on the track.
    wlib_wd_set(sb, WD_VALUE, 5000);
    clear();
    wlib_paint_widget(sb);
    EXPECT_EQ(px(cx, 199 - 5), role(14));
    EXPECT_EQ(count_col(cx, 200, 260, role(14)), 0u);
    // Everything visible: the track only.
    wlib_wd_set(sb, WD_K10, 1000);
    clear();
    wlib_paint_widget(sb);
    EXPECT_EQ(count_col(cx, 0, 200, role(14)), 0u);
    EXPECT_EQ(count_col(200, 0, 200, role(13)), 200u);
}

INSTANTIATE_TEST_SUITE_P(Looks, ControlsLookTest,
                         ::testing::Values(Look{1, false}, Look{1, true}, Look{2, false},
                                           Look{2, true}),
                         [](const auto& info) { return look_name(info.param); });

}  // namespace
