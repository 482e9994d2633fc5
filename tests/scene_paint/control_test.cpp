// Control painters against the recording canvas: dispatch by kind, indicator size,
// check boxes, radio buttons, switches, sliders, scrollbars and progress bars, with
// animated values at their targets (no animation host), and sub-parts that survive the
// scene's skip-box flag.
#include "lib/glim/canvas/image.h"
#include "lib/glim/scene/ui_paint.h"
#include "lib/glim/scene/ui_paint_control.h"
#include "lib/glim/scene/ui_paint_panel.h"
#include "tests/scene_paint/fixture.h"

namespace painttest {
namespace {

using Control = PaintCalls;
using Painter_ = void (*)(UiContext*, UiNode*);

// Checks the routing by comparing recorded canvas calls: painting through a dispatcher must record
// the same lines as calling the kind's own painter directly.
TEST_F(Control, DispatchByKind) {
    // Indexed by kind, from 0 to 22, so the order of the entries matters. Kinds without a painter
    // of their own list the generic node painter.
    const Painter_ own[23] = {
        ui_paint_node,         ui_paint_node,        ui_paint_node,        ui_paint_switch,
        ui_paint_checkbox,     ui_paint_radio,       ui_paint_node,        ui_paint_slider,
        ui_paint_progress,     ui_paint_dropdown,    ui_paint_field_box,   ui_paint_tab,
        ui_paint_separator,    ui_paint_frame,       ui_paint_scrollbar,   ui_paint_box_only,
        ui_paint_group,        ui_paint_field_box_b, ui_paint_field_box_c, ui_paint_node,
        ui_paint_titled_panel, ui_paint_badge,       ui_paint_card,
    };
    // Builds a fresh node per call, so no painter sees changes left by an earlier one. Focus,
    // check and hover are all set to bring out as many differences between painters as possible.
    auto calls_of = [&](std::int32_t kind, Painter_ fn) {
        UiNode n = make(kind, 0, 0, 120, 30, "Label");
        node_set_flags(&n, NODE_FOCUSED | NODE_CHECKED | NODE_HOVER);
        node_set_value(&n, 1);
        fn(&ctx, &n);
        return take();
    };
    for (std::int32_t kind = 0; kind <= 22; ++kind) {
        // The widget dispatcher knows these five kinds, while the control dispatcher treats them
        // as generic nodes. The two expectations below differ for exactly this set.
        const bool extra = kind == 10 || kind == 17 || kind == 18 || kind == 20 || kind == 21;
        const Lines want = calls_of(kind, own[kind]);
        // Stops when nothing was painted, since two empty recordings would compare equal and prove
        // nothing.
        ASSERT_FALSE(want.empty()) << kind;
        EXPECT_EQ(calls_of(kind, ui_paint_widget), want) << "widget, kind " << kind;
        const Lines generic = calls_of(kind, ui_paint_node);
        EXPECT_EQ(calls_of(kind, ui_paint_control), extra ? generic : want)
            << "control, kind " << kind;
        // A kind with its own painter must also look different from the generic one. Otherwise a
        // dispatcher that fell through to the generic painter would pass unnoticed.
        if (own[kind] != ui_paint_node) {
            EXPECT_NE(want, generic) << "kind " << kind;
        }
        UiNode n = make(kind, 0, 0, 120, 30);
        // This call both answers and acts: for the five kinds it paints and returns true, for the
        // rest it returns false and must leave the canvas untouched.
        EXPECT_EQ(ui_paint_extra_kind(&ctx, &n), extra) << kind;
        const Lines painted = take();
        EXPECT_EQ(painted.empty(), !extra) << kind;
    }
}

TEST_F(Control, IndicatorSize) {
    // The size is the height less 2, held between 8 and 20. A height of 21 gives 19, 22 gives 20,
    // 40 stops at 20, and 3 is raised to 8.
    for (auto [h, s] : {std::pair{1.0, 20.0}, {3, 8}, {10, 8}, {21, 19}, {22, 20}, {40, 20}}) {
        UiNode n = make(4, 0, 0, 100, h);
        EXPECT_EQ(ui_indicator_size(&ctx, &n), s) << h;
    }
    // At double scale only the upper limit grows, to 40 px. The margin of 2 and the minimum of 8
    // stay in pixels: 30 gives 28, 50 gives 40, and 9 gives 8.
    scale(2000);
    for (auto [h, s] : {std::pair{30.0, 28.0}, {50, 40}, {9, 8}}) {
        UiNode n = make(4, 0, 0, 100, h);
        EXPECT_EQ(ui_indicator_size(&ctx, &n), s) << h;
    }
}

TEST_F(Control, Checkbox) {
    // The label starts 8 px after the 20 px box, at 28, and takes the remaining 200 - 28 = 172 px.
    // Its colour is left as a format field because disabled rows use another one.
    const std::string label = "ellipsis \"Accept\" %08x a0 28,16 w172 {14} f0";
    // Value 0 leaves the box empty, 1 draws a check and 2 a dash. The box is centred in the row,
    // (24 - 20) / 2 = 2 from the top. A disabled box keeps its mark but returns to the plain fill
    // and border, so the mark alone carries the value.
    struct Case {
        std::int64_t value;
        bool disabled;
        Lines want;
    } cases[] = {
        {0,
         false,
         {"rrect 00eeeeee 0,2 20x20 r4", "stroke 00d0d0d0 0,2 20x20 r4 w1",
          line(label.c_str(), L_TEXT)}},
        {1,
         false,
         {"rrect 000067c0 0,2 20x20 r4", "check 00ffffff 0,2 s20 t2 p1",
          line(label.c_str(), L_TEXT)}},
        {2,
         false,
         {"rrect 000067c0 0,2 20x20 r4", "dash 00ffffff 0,2 s20 t2", line(label.c_str(), L_TEXT)}},
        {1,
         true,
         {"rrect 00eeeeee 0,2 20x20 r4", "stroke 00d0d0d0 0,2 20x20 r4 w1",
          "check 006b6b6b 0,2 s20 t2 p1", line(label.c_str(), L_DISABLED)}},
        {2,
         true,
         {"rrect 00eeeeee 0,2 20x20 r4", "stroke 00d0d0d0 0,2 20x20 r4 w1",
          "dash 006b6b6b 0,2 s20 t2", line(label.c_str(), L_DISABLED)}},
    };
    for (const Case& c : cases) {
        UiNode n = make(4, 0, 0, 200, 24, "Accept");
        node_set_value(&n, c.value);
        node_set_disabled(&n, c.disabled);
        ui_paint_checkbox(&ctx, &n);
        EXPECT_EQ(take(), c.want) << c.value << " " << c.disabled;
    }
    // Focused: a ring 2 px outside the box with the input radius grown by 2.
    UiNode n = make(4, 0, 0, 200, 24);
    node_set_focused(&n, true);
    ui_paint_checkbox(&ctx, &n);
    // The node has no text here, so the box and ring are the whole output and no label line is
    // expected. Going out 2 px on each side turns the 20 px box at 0,2 into 24 px at -2,0.
    EXPECT_EQ(take(), (Lines{"rrect 00eeeeee 0,2 20x20 r4", "stroke 00d0d0d0 0,2 20x20 r4 w1",
                             "stroke 000067c0 -2,0 24x24 r6 w2"}));
}

// The 8 px dot is centred in the 20 px circle: 6 px in from its left and top edges, hence 6,8. The
// focus ring is drawn last, over the label.
TEST_F(Control, Radio) {
    UiNode n = make(5, 0, 0, 200, 24, "One");
    node_set_value(&n, 1);
    node_set_focused(&n, true);
    ui_paint_radio(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"rrect 000067c0 0,2 20x20 r14", "dot 00ffffff 6,8 d8",
                             "ellipsis \"One\" 001b1b1b a0 28,16 w172 {14} f0",
                             "stroke 000067c0 -2,0 24x24 r12 w2"}));
    // The node is reused, so value and focus are both reset; a leftover flag would add a ring to
    // the expected lines.
    node_set_value(&n, 0);
    node_set_focused(&n, false);
    ui_paint_radio(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"rrect 00eeeeee 0,2 20x20 r14", "stroke 00d0d0d0 0,2 20x20 r14 w1",
                             "ellipsis \"One\" 001b1b1b a0 28,16 w172 {14} f0"}));
    // The circle's radius is the font size in dp.
    style_with_font(node_style(&n), node_style(&n), 0, 6);
    // Removing the text also removes the label, so only the changed radius is left to compare.
    node_set_text(&n, nullptr, 0);
    ui_paint_radio(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"rrect 00eeeeee 0,2 20x20 r6", "stroke 00d0d0d0 0,2 20x20 r6 w1"}));
}

TEST_F(Control, Switch) {
    const char* label = "ellipsis \"Wi-Fi\" %08x a0 24,9 w76 {14} f0";
    struct Case {
        std::int64_t value;
        std::uint32_t flags;
        Lines want;
    } cases[] = {
        {0,
         0,
         {"rrect 00eeeeee 0,1 16x8 r999", "stroke 00d0d0d0 0,1 16x8 r999 w1",
          "dot 005c5c5c 1.6,2.6 d4.8", line(label, L_TEXT)}},
        {1, 0, {"rrect 000067c0 0,1 16x8 r999", "dot 00ffffff 9.6,2.6 d4.8", line(label, L_TEXT)}},
        {1,
         NODE_HOVER,
         {"rrect 000067c0 0,1 16x8 r999", "dot 00ffffff 9.2,2.2 d5.6", line(label, L_TEXT)}},
        {0,
         NODE_HOVER,
         {"rrect 00eeeeee 0,1 16x8 r999", "stroke 00d0d0d0 0,1 16x8 r999 w1",
          "dot 005c5c5c 1.2,2.2 d5.6", line(label, L_TEXT)}},
        {1,
         NODE_DISABLED,
         {"rrect 00eeeeee 0,1 16x8 r999", "dot 006b6b6b 9.6,2.6 d4.8", line(label, L_DISABLED)}},
        {0,
         NODE_FOCUSED,
         {"rrect 00eeeeee 0,1 16x8 r999", "stroke 00d0d0d0 0,1 16x8 r999 w1",
          "dot 005c5c5c 1.6,2.6 d4.8", line(label, L_TEXT), "stroke 000067c0 -2,-1 20x12 r6 w2"}},
    };
    // Values and flags are combined freely in the rows: a disabled switch that is on keeps its dot
    // at the right but loses the accent fill, so position still shows its value.
    for (const Case& c : cases) {
        UiNode n = make(3, 0, 0, 100, 10, "Wi-Fi");
        node_set_value(&n, c.value);
        node_set_flags(&n, c.flags);
        ui_paint_switch(&ctx, &n);
        EXPECT_EQ(take(), c.want) << c.value << " " << c.flags;
    }
}

// The knob cell is a square as wide as the slider's short side and moves over what is left. For
// 300x24 at 500 that is (300 - 24) * 0.5 = 138. Values are held to 0 through 1000, so -5 lands at
// 0 and 1500 at 276. The longer side sets the direction, and even 21x20 counts as horizontal.
TEST_F(Control, SliderGeometry) {
    struct Case {
        double x, y, w, h;
        std::int64_t value;
        UiRect track, cell;
    } cases[] = {
        {0, 0, 300, 24, 500, {0, 10, 300, 4}, {138, 0, 24, 24}},
        {0, 0, 300, 24, -5, {0, 10, 300, 4}, {0, 0, 24, 24}},
        {0, 0, 300, 24, 1500, {0, 10, 300, 4}, {276, 0, 24, 24}},
        {0, 0, 24, 300, 250, {10, 0, 4, 300}, {0, 69, 24, 24}},
        {10.7, 0, 100, 20, 333, {10, 8, 100, 4}, {37, 0, 20, 20}},
        {0, 0, 21, 20, 500, {0, 8, 21, 4}, {0, 0, 20, 20}},
    };
    for (const Case& c : cases) {
        UiNode n = make(7, c.x, c.y, c.w, c.h);
        node_set_value(&n, c.value);
        UiRect t, k;
        ui_slider_track(&t, &ctx, &n);
        ui_slider_knob_cell(&k, &ctx, &n);
        // The four sides are compared as one vector, so a failure prints the whole rectangle and
        // not a single number.
        EXPECT_EQ((std::vector<std::int64_t>{t.x, t.y, t.w, t.h}),
                  (std::vector<std::int64_t>{c.track.x, c.track.y, c.track.w, c.track.h}))
            << c.value;
        EXPECT_EQ((std::vector<std::int64_t>{k.x, k.y, k.w, k.h}),
                  (std::vector<std::int64_t>{c.cell.x, c.cell.y, c.cell.w, c.cell.h}))
            << c.value;
    }
}

// The filled part ends at the centre of the knob cell, not at the value's share of the track: at
// 1000 that is 276 + 12 = 288 of 300. The knob is 20 px inside a 24 px cell, and its dot is 12 px,
// 14 when hovered and 10 when pressed; pressed wins when both flags are set. The focus ring
// follows the cell, not the whole slider.
TEST_F(Control, Slider) {
    struct Case {
        std::int64_t value;
        std::uint32_t flags;
        Lines want;
    } cases[] = {
        {500,
         0,
         {"rrect 00eeeeee 0,10 300x4 r2", "rrect 000067c0 0,10 150x4 r2",
          "rrect 00ffffff 140,2 20x20 r999", "stroke 00d0d0d0 140,2 20x20 r999 w1",
          "dot 000067c0 144,6 d12"}},
        {500,
         NODE_HOVER,
         {"rrect 00eeeeee 0,10 300x4 r2", "rrect 000067c0 0,10 150x4 r2",
          "rrect 00ffffff 140,2 20x20 r999", "stroke 00d0d0d0 140,2 20x20 r999 w1",
          "dot 000067c0 143,5 d14"}},
        {500,
         NODE_HOVER | NODE_PRESSED,
         {"rrect 00eeeeee 0,10 300x4 r2", "rrect 000067c0 0,10 150x4 r2",
          "rrect 00ffffff 140,2 20x20 r999", "stroke 00d0d0d0 140,2 20x20 r999 w1",
          "dot 000067c0 145,7 d10"}},
        {0,  // value 0 still fills to the centre of the first cell
         NODE_DISABLED,
         {"rrect 00eeeeee 0,10 300x4 r2", "rrect 00e0e0e0 0,10 12x4 r2",
          "rrect 00ffffff 2,2 20x20 r999", "stroke 00d0d0d0 2,2 20x20 r999 w1",
          "dot 006b6b6b 6,6 d12"}},
        {1000,
         NODE_FOCUSED,
         {"rrect 00eeeeee 0,10 300x4 r2", "rrect 000067c0 0,10 288x4 r2",
          "rrect 00ffffff 278,2 20x20 r999", "stroke 00d0d0d0 278,2 20x20 r999 w1",
          "dot 000067c0 282,6 d12", "stroke 000067c0 276,0 24x24 r12 w2"}},
    };
    for (const Case& c : cases) {
        UiNode n = make(7, 0, 0, 300, 24);
        node_set_value(&n, c.value);
        node_set_flags(&n, c.flags);
        ui_paint_slider(&ctx, &n);
        EXPECT_EQ(take(), c.want) << c.value << " " << c.flags;
    }
    // Vertical: filled from the top to the cell's centre.
    UiNode v = make(7, 0, 0, 24, 300);
    // The cell starts at (300 - 24) * 0.25 = 69, and half of its 24 px more gives the fill of 81.
    node_set_value(&v, 250);
    ui_paint_slider(&ctx, &v);
    EXPECT_EQ(take(), (Lines{"rrect 00eeeeee 10,0 4x300 r2", "rrect 000067c0 10,0 4x81 r2",
                             "rrect 00ffffff 2,71 20x20 r999", "stroke 00d0d0d0 2,71 20x20 r999 w1",
                             "dot 000067c0 6,75 d12"}));
    // A thin slider: the knob is the cell, not 20 dp.
    UiNode thin = make(7, 0, 0, 200, 10);
    // The row is 10 px high, so the cell is 10 px and starts at (200 - 10) * 0.5 = 95. The dot
    // shrinks with the knob, 0.6 of 10 being 6.
    node_set_value(&thin, 500);
    ui_paint_slider(&ctx, &thin);
    EXPECT_EQ(take(), (Lines{"rrect 00eeeeee 0,3 200x4 r2", "rrect 000067c0 0,3 100x4 r2",
                             "rrect 00ffffff 95,0 10x10 r999", "stroke 00d0d0d0 95,0 10x10 r999 w1",
                             "dot 000067c0 97,2 d6"}));
}

// The run is the bar's length less 2 px at each end, 196 for a bar of 200. The page is a share in
// thousandths, with 0 or more than 1000 read as 333: 196 * 0.333 = 65.268. A page of 100 would
// give 19.6 and is raised to 24, but a run of 16 caps that. The value moves the thumb through what
// remains: (196 - 49) * 0.5 + 2 = 75.5.
TEST_F(Control, ScrollbarThumb) {
    struct Case {
        double w, h;
        double page;  // measured size along the bar
        std::int64_t value;
        std::uint32_t flags;
        double x, y, tw, th;
    } cases[] = {
        {10, 200, 0, 0, 0, 4, 2, 2, 65.268},            // a third of the run
        {10, 200, 1000, 0, 0, 4, 2, 2, 196},            // the whole run
        {10, 200, 500, 1000, 0, 4, 100, 2, 98},         // ends 2 px before the end
        {10, 200, 1200, 0, 0, 4, 2, 2, 65.268},         // out of range: a third
        {10, 200, 100, 0, 0, 4, 2, 2, 24},              // at least 24 dp
        {10, 20, 500, 0, 0, 4, 2, 2, 16},               // but no longer than the run
        {10, 200, 0, 0, NODE_HOVER, 2, 2, 6, 65.268},   // hovered: 6 dp thick
        {4, 200, 0, 0, NODE_PRESSED, 0, 2, 4, 65.268},  // at most the bar's width
        {200, 10, 250, 500, 0, 75.5, 4, 49, 2},         // horizontal
        {200, 10, 250, -50, NODE_HOVER, 2, 2, 49, 6},   // value clamped to 0
    };
    for (const Case& c : cases) {
        UiNode n = make(14, 0, 0, c.w, c.h);
        // The page goes into the measured size of the longer side and the other is set to 0, so
        // reading the wrong axis would fall back to a third and fail the rows that give a page.
        if (c.h > c.w)
            node_set_measured(&n, 0, c.page);
        else
            node_set_measured(&n, c.page, 0);
        node_set_value(&n, c.value);
        node_set_flags(&n, c.flags);
        double x, y, w, h;
        ui_scrollbar_thumb(&ctx, &n, &x, &y, &w, &h);
        // Comparing text with six significant digits hides tiny floating-point differences that
        // would break an exact comparison.
        EXPECT_EQ(line("%g,%g %gx%g", x, y, w, h), line("%g,%g %gx%g", c.x, c.y, c.tw, c.th))
            << c.w << "x" << c.h << " page " << c.page << " value " << c.value;
    }
    // The rectangle form rounds each value.
    UiNode n = make(14, 0, 0, 10, 200);
    // No page is set, so the thumb is a third of the run. Its start is 2 + (196 - 65.268) * 0.333,
    // about 45.53, which rounds to 46, and the length rounds to 65.
    node_set_value(&n, 333);
    UiRect r;
    ui_scrollbar_thumb_rect(&r, &ctx, &n);
    EXPECT_EQ((std::vector<std::int64_t>{r.x, r.y, r.w, r.h}),
              (std::vector<std::int64_t>{4, 46, 2, 65}));
}

// The flags pile up on one node. At rest only the thin thumb is drawn; hovering adds the
// background and thickens the thumb; pressing darkens it, and focus adds a ring along the bar's
// own edge, not outside it.
TEST_F(Control, Scrollbar) {
    UiNode n = make(14, 0, 0, 10, 200);
    ui_paint_scrollbar(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"rrect 005c5c5c 4,2 2x65.268 r999"}));
    node_set_hover(&n, true);
    ui_paint_scrollbar(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"rrect 00f9f9f9 0,0 10x200 r4", "rrect 005c5c5c 2,2 6x65.268 r999"}));
    node_set_pressed(&n, true);
    node_set_focused(&n, true);
    ui_paint_scrollbar(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"rrect 00f9f9f9 0,0 10x200 r4", "rrect 001b1b1b 2,2 6x65.268 r999",
                             "stroke 000067c0 0,0 10x200 r4 w2"}));
}

// The bar is 4 dp thick and centred, (20 - 4) / 2 = 8 from the top. A value of 1 would fill only
// 0.2 px and is widened to the bar's thickness, while 0 draws no fill. Values above 1000 stop at
// the full width, and a 3 px row limits the thickness to 3.
TEST_F(Control, Progress) {
    struct Case {
        double h;
        std::int64_t value;
        bool disabled;
        Lines want;
    } cases[] = {
        {20, 0, false, {"rrect 00e0e0e0 0,8 200x4 r2"}},
        {20, 1, false, {"rrect 00e0e0e0 0,8 200x4 r2", "rrect 000067c0 0,8 4x4 r2"}},
        {20, 500, false, {"rrect 00e0e0e0 0,8 200x4 r2", "rrect 000067c0 0,8 100x4 r2"}},
        {20, 5000, false, {"rrect 00e0e0e0 0,8 200x4 r2", "rrect 000067c0 0,8 200x4 r2"}},
        {20, 500, true, {"rrect 00e0e0e0 0,8 200x4 r2", "rrect 006b6b6b 0,8 100x4 r2"}},
        {3, 1000, false, {"rrect 00e0e0e0 0,0 200x3 r1", "rrect 000067c0 0,0 200x3 r1"}},
    };
    for (const Case& c : cases) {
        UiNode n = make(8, 0, 0, 200, c.h);
        node_set_value(&n, c.value);
        node_set_disabled(&n, c.disabled);
        ui_paint_progress(&ctx, &n);
        EXPECT_EQ(take(), c.want) << c.h << " " << c.value;
    }
    // Thickness doubles with the scale, to 8 px, while the node keeps its size, so the bar starts
    // at (20 - 8) / 2 = 6. With no value set there is only the track.
    scale(2000);
    UiNode n = make(8, 0, 0, 200, 20);
    ui_paint_progress(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"rrect 00e0e0e0 0,6 200x8 r4"}));
}

// The scene sets the skip-box flag while it paints a control whose own box went into a
// merged group: the own box is skipped, the tracks, boxes and thumbs are not.
TEST_F(Control, SubPartsSurviveTheSkipBoxFlag) {
    // The nodes have no text, so labels don't appear. The hovered scrollbar shows the difference
    // best: its background, a part of its own box, is missing, while the thumb of 96 * 0.333 =
    // 31.968 remains.
    struct Case {
        std::int32_t kind;
        std::int64_t value;
        std::uint32_t flags;
        Lines want;
    } cases[] = {
        {4, 1, 0, {"rrect 000067c0 0,2 20x20 r4", "check 00ffffff 0,2 s20 t2 p1"}},
        {3, 1, 0, {"rrect 000067c0 0,2 40x20 r999", "dot 00ffffff 24,6 d12"}},
        {7,
         500,
         0,
         {"rrect 00eeeeee 0,10 100x4 r2", "rrect 000067c0 0,10 50x4 r2",
          "rrect 00ffffff 40,2 20x20 r999", "stroke 00d0d0d0 40,2 20x20 r999 w1",
          "dot 000067c0 44,6 d12"}},
        {8, 500, 0, {"rrect 00e0e0e0 0,10 100x4 r2", "rrect 000067c0 0,10 50x4 r2"}},
        {14, 0, NODE_HOVER, {"rrect 005c5c5c 2,9 31.968x6 r999"}},
        {11, 0, NODE_CHECKED, {"rrect 000067c0 8,22 84x2 r1"}},
    };
    for (const Case& c : cases) {
        UiNode n = make(c.kind, 0, 0, 100, 24);
        node_set_value(&n, c.value);
        node_set_flags(&n, c.flags);
        // Set again for each case because painting a widget clears the flag, as checked at the end
        // of the loop. A flag left on would suppress the box of the next node painted.
        ctx.skip_box = 1;
        ui_paint_widget(&ctx, &n);
        EXPECT_EQ(take(), c.want) << "kind " << c.kind;
        EXPECT_EQ(ctx.skip_box, 0u);
    }
}

TEST_F(Control, SideLabelCarriesTheIcon) {
    // Sixteen pixels of four bytes each. The content doesn't matter, as the canvas records only
    // the image's size and placement.
    static const std::uint8_t px4[64] = {};
    ImageView view;
    image_view_init(&view, px4, 4, 4, 0);
    UiNode n = make(4, 0, 0, 200, 24, "Icon");
    node_set_icon_image(&n, &view);
    node_set_icon_size(&n, 12, 12);
    // The label's own style would give it a box and padding: both are taken away.
    style_with_bg(node_style(&n), node_style(&n), style_palette(17));
    // Padding of 30 would shift the label and shrink its width if it were applied, and the
    // positions expected below show that it isn't.
    style_with_padding(node_style(&n), node_style(&n), 30, 30);
    ui_paint_checkbox(&ctx, &n);
    const Lines calls = take();
    // Stops before the entries are indexed. The five calls are the node's box, the fill and border
    // of the check box, the icon and the text.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], "rrect 00a4262c 0,0 200x24 r4");  // the node's own box
    // The icon takes the label's starting place at 28 and is centred in the row, (24 - 12) / 2 =
    // 6.
    EXPECT_EQ(calls[3], "image 4x4 m1 tint 00000000 28,6 12x12");
    // The text follows the icon after a gap of 8: 28 + 12 + 8 = 48, which leaves 200 - 48 = 152 px
    // for it.
    EXPECT_EQ(calls[4], "ellipsis \"Icon\" 001b1b1b a0 48,16 w152 {14} f0");
}

}  // namespace
}  // namespace painttest
