// Panel and field painters against the recording canvas: the defaults they write into
// the node's style, drop-down chevron and label, tabs, separators, framed, titled,
// plain and group boxes, badges and cards.
#include "lib/glim/scene/ui_paint.h"
#include "lib/glim/scene/ui_paint_control.h"
#include "lib/glim/scene/ui_paint_panel.h"
#include "tests/scene_paint/fixture.h"

namespace painttest {
namespace {

using Panel = PaintCalls;

// The three kinds share one field box, and the text they are given produces no line.
TEST_F(Panel, FieldBoxWritesItsDefaults) {
    for (std::int32_t kind : {10, 17, 18}) {
        UiNode n = make(kind, 0, 0, 200, 32, "ignored");
        ui_paint_widget(&ctx, &n);
        const Lines box = {"rrect 00eeeeee 0,0 200x32 r4", "stroke 00d0d0d0 0,0 200x32 r4 w1"};
        EXPECT_EQ(take(), box) << kind;
        const Style* st = node_style(&n);
        // The defaults are not just used but stored and marked as given, so a later paint finds a
        // complete style. The check is for equality, so an extra bit would fail it too.
        EXPECT_EQ(st->mask, STYLE_BG | STYLE_BORDER_COLOUR | STYLE_BORDER_WIDTH | STYLE_RADIUS);
        EXPECT_EQ(st->bg, style_palette(6));
        EXPECT_EQ(st->border_colour, style_palette(8));
        EXPECT_EQ(st->border_width, 1);
        EXPECT_EQ(st->radius, 4);
        // Painted again, focused: the same box and an accent ring on it.
        node_set_focused(&n, true);
        // This pass reads the style the first one filled in. Getting the same box again shows that
        // writing the defaults back does not change the result, and the ring comes last so that it
        // lies on top.
        ui_paint_widget(&ctx, &n);
        EXPECT_EQ(take(), box + Lines{"stroke 000067c0 0,0 200x32 r4 w2"}) << kind;
    }
}

TEST_F(Panel, FieldBoxKeepsWhatTheStyleGives) {
    UiNode n = make(10, 0, 0, 200, 32);
    Style* st = node_style(&n);
    st->mask |= STYLE_BORDER_COLOUR;  // a colour without a width: no border
    st->border_colour = style_palette(17);
    style_with_bg(st, st, style_palette(19));
    ui_paint_field_box(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"rrect 000f7b0f 0,0 200x32 r4"}));
    // The default width of 1 is held back when the style brings its own border colour, and the
    // mask is left without the width bit. The radius is still defaulted, as the r4 above shows.
    EXPECT_EQ(st->border_width, 0);
    EXPECT_EQ(st->mask & STYLE_BORDER_WIDTH, 0u);
    EXPECT_EQ(st->border_colour, style_palette(17));
}

TEST_F(Panel, Tabs) {
    // The label keeps 16 free on both sides (100 - 2 * 16 = 68) and sits on baseline trunc((32 +
    // 11 - 3) / 2 + 0.5) = 20.
    const char* label = "ellipsis \"Tab\" %08x a1 16,20 w68 {14} f0";
    // Checked takes precedence over hover: both together give the lines of checked alone. Disabled
    // turns the underline to the track colour and dims the label, and focus adds its ring after
    // everything else.
    struct Case {
        std::uint32_t flags;
        Lines want;
    } cases[] = {
        {0, {line(label, L_TEXT2)}},
        {NODE_HOVER, {"rrect 00e6e6e6 0,0 100x32 r4", line(label, L_TEXT2)}},
        {NODE_CHECKED,
         {"rrect 00ffffff 0,0 100x32 r4", "rrect 000067c0 8,30 84x2 r1", line(label, L_TEXT)}},
        {NODE_CHECKED | NODE_HOVER,
         {"rrect 00ffffff 0,0 100x32 r4", "rrect 000067c0 8,30 84x2 r1", line(label, L_TEXT)}},
        {NODE_CHECKED | NODE_DISABLED,
         {"rrect 00ffffff 0,0 100x32 r4", "rrect 00e0e0e0 8,30 84x2 r1", line(label, L_DISABLED)}},
        {NODE_DISABLED, {line(label, L_DISABLED)}},
        {NODE_CHECKED | NODE_FOCUSED,
         {"rrect 00ffffff 0,0 100x32 r4", "rrect 000067c0 8,30 84x2 r1", line(label, L_TEXT),
          "stroke 000067c0 0,0 100x32 r4 w2"}},
    };
    for (const Case& c : cases) {
        // Each case needs a new node, because painting stores defaults in the style and they would
        // carry over into the next case.
        UiNode n = make(11, 0, 0, 100, 32, "Tab");
        node_set_flags(&n, c.flags);
        ui_paint_tab(&ctx, &n);
        EXPECT_EQ(take(), c.want) << c.flags;
    }
    // An unchecked tab keeps a transparent background and a hover override.
    UiNode n = make(11, 0, 0, 100, 32, "Tab");
    ui_paint_tab(&ctx, &n);
    // Only empties the record; the checks that follow look at the style and not at the lines.
    take();
    EXPECT_EQ(node_style(&n)->bg, style_none());
    const StateStyle* hover = style_state_slot(&n.style, UI_STATE_HOVER);
    EXPECT_EQ(hover->bits, STYLE_STATE_BG);
    EXPECT_EQ(hover->bg, style_palette(4));
    // A background the style gives is kept, also when checked.
    UiNode g = make(11, 0, 0, 100, 32);
    style_with_bg(node_style(&g), node_style(&g), style_palette(17));
    node_set_checked(&g, true);
    ui_paint_tab(&ctx, &g);
    // The node has no text, so no label line follows. The underline shows that it is still drawn
    // as checked on its own background.
    EXPECT_EQ(take(), (Lines{"rrect 00a4262c 0,0 100x32 r4", "rrect 000067c0 8,30 84x2 r1"}));
}

// The rule lies on the bottom edge: 10 - 1 = 9. At scale 2000 it is 2 thick and starts at 10 - 2 =
// 8, and the radius doubles, while the node's rectangle is already in pixels and stays as it is.
TEST_F(Panel, Separator) {
    UiNode n = make(12, 0, 0, 200, 10);
    ui_paint_widget(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"rrect 00f9f9f9 0,0 200x10 r4", "rrect 00e0e0e0 0,9 200x1 r0"}));
    scale(2000);
    ui_paint_widget(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"rrect 00f9f9f9 0,0 200x10 r8", "rrect 00e0e0e0 0,8 200x2 r0"}));
}

TEST_F(Panel, FramedAndPlainBoxes) {
    UiNode f = make(13, 10, 10, 200, 100, "no text drawn");
    ui_paint_widget(&ctx, &f);
    // The widest shadow layer reaches out by 8 and drops by 4, which makes it 2,6 216x116 r16. The
    // dark theme below differs in the colours and in the layer alpha, 14 against 9.
    EXPECT_EQ(take(),
              (shadow_layers(9, 10, 10, 200, 100, 8, 8, 4) +
               Lines{"rrect 00ffffff 10,10 200x100 r8", "stroke 00d0d0d0 10,10 200x100 r8 w1"}));
    dark();
    UiNode d = make(13, 10, 10, 200, 100);
    ui_paint_widget(&ctx, &d);
    EXPECT_EQ(take(),
              (shadow_layers(14, 10, 10, 200, 100, 8, 8, 4) +
               Lines{"rrect 00303030 10,10 200x100 r8", "stroke 004a4a4a 10,10 200x100 r8 w1"}));
    // The context points at this theme object, so initialising it again is enough to return to the
    // light palette.
    ui_theme_init(&theme, 0);
    UiNode b = make(15, 0, 0, 50, 50, "no text drawn");
    node_set_focused(&b, true);
    ui_paint_widget(&ctx, &b);
    // A plain box shows neither its text nor its focus: one fill is the whole output.
    EXPECT_EQ(take(), (Lines{"rrect 00e0e0e0 0,0 50x50 r0"}));
}

TEST_F(Panel, GroupBox) {
    UiNode n = make(16, 0, 50, 300, 200, "Options");
    ui_paint_widget(&ctx, &n);
    // The title measures 7 * 7 = 49. The strip that interrupts the border starts 4 before it and
    // is 49 + 8 = 57 wide, and the text box is 49 + 2 = 51. The baseline 54 comes from centring
    // the text on the top edge: 50 + (11 - 3) / 2.
    EXPECT_EQ(take(), (Lines{"stroke 00d0d0d0 0,50 300x200 r4 w1", "rect 00f3f3f3 12,49 57x3",
                             "ellipsis \"Options\" 005c5c5c a0 16,54 w51 {14} f0"}));
    EXPECT_EQ(fake::measures, (Lines{"measure_sized \"Options\" 14 f0"}));
    // The default is no background, which is why no fill is recorded and the strip takes the
    // window colour.
    EXPECT_EQ(node_style(&n)->bg, style_none());
    // The box's own background backs the title.
    UiNode g = make(16, 0, 50, 300, 200, "Options");
    style_with_bg(node_style(&g), node_style(&g), style_palette(2));
    ui_paint_widget(&ctx, &g);
    EXPECT_EQ(take(), (Lines{"rrect 00ffffff 0,50 300x200 r4", "stroke 00d0d0d0 0,50 300x200 r4 w1",
                             "rect 00ffffff 12,49 57x3",
                             "ellipsis \"Options\" 005c5c5c a0 16,54 w51 {14} f0"}));
    // Without text only the box.
    UiNode e = make(16, 0, 50, 300, 200);
    ui_paint_widget(&ctx, &e);
    EXPECT_EQ(take(), (Lines{"stroke 00d0d0d0 0,50 300x200 r4 w1"}));
}

// The title is drawn at the size it is measured at, so the strip and the title's box
// fit the drawn text (drawing it at the default size would leave a 20 dp title's strip
// too wide, or a small title cut).
TEST_F(Panel, GroupBoxTitleIsDrawnAtTheMeasuredSize) {
    UiNode n = make(16, 0, 50, 300, 200, "Options");
    style_with_font(node_style(&n), node_style(&n), 0, 20);
    ui_paint_widget(&ctx, &n);
    EXPECT_EQ(fake::measures, (Lines{"measure_sized \"Options\" 20 f0"}));
    // Seven letters at 10 make 70, so the strip is 78 and the text box 72 wide; the baseline is 50
    // + (16 - 4) / 2 = 56.
    EXPECT_EQ(take(), (Lines{"stroke 00d0d0d0 0,50 300x200 r4 w1", "rect 00f3f3f3 12,49 78x3",
                             "ellipsis \"Options\" 005c5c5c a0 16,56 w72 {20} f0"}));
    scale(1500);  // 12 dp: measured and drawn at 18 px
    UiNode s = make(16, 0, 50, 300, 200, "Options");
    style_with_font(node_style(&s), node_style(&s), 0, 12);
    // take() does not empty this record, so the line measured at size 20 would otherwise still be
    // in it.
    fake::measures.clear();
    ui_paint_widget(&ctx, &s);
    EXPECT_EQ(fake::measures, (Lines{"measure_sized \"Options\" 18 f0"}));
    // At 18 px the text is 63 wide and its box 65. The inset of 16 scales to 24, and the baseline
    // is 50 + (14 - 4) / 2 = 55.
    EXPECT_EQ(take().back(), "ellipsis \"Options\" 005c5c5c a0 24,55 w65 {18} f0");
}

TEST_F(Panel, TitledPanel) {
    UiNode n = make(20, 0, 0, 300, 200, "Title");
    node_set_focused(&n, true);
    ui_paint_widget(&ctx, &n);
    // The shadow comes first, then the box, the title and the focus ring, so the ring is not
    // covered by the panel's own fill.
    EXPECT_EQ(take(), (shadow_layers(6, 0, 0, 300, 200, 8, 4, 2) +
                       Lines{"rrect 00ffffff 0,0 300x200 r8", "stroke 00d0d0d0 0,0 300x200 r8 w1",
                             "ellipsis \"Title\" 001b1b1b a0 16,23 w268 {14} f0",
                             "stroke 000067c0 0,0 300x200 r8 w2"}));
    UiNode d = make(20, 0, 0, 300, 200, "Title");
    node_set_disabled(&d, true);
    ui_paint_titled_panel(&ctx, &d);
    // This panel is not focused, so the title is its last line.
    EXPECT_EQ(take().back(), "ellipsis \"Title\" 006b6b6b a0 16,23 w268 {14} f0");
    // At size 14 the height is 11 + 3 + 8 = 22. At scale 1500 the size is 21, whose ascent and
    // descent are 17 and 4, and the extra 8 becomes 12.
    EXPECT_EQ(ui_title_height(&ctx), 22);
    scale(1500);
    EXPECT_EQ(ui_title_height(&ctx), 17 + 4 + 12);
}

TEST_F(Panel, Badges) {
    // Tone 7 stands for a value outside the named tones: it falls back to the control background
    // but keeps the on-accent text, since tone 0 alone uses the normal text colour.
    struct Case {
        std::int64_t tone;
        std::uint32_t bg, fg;
    } cases[] = {
        {0, L_CONTROL, L_TEXT},      {1, L_ACCENT, L_ON_ACCENT},  {2, L_DANGER, L_ON_ACCENT},
        {3, L_WARNING, L_ON_ACCENT}, {4, L_SUCCESS, L_ON_ACCENT}, {7, L_CONTROL, L_ON_ACCENT},
    };
    for (const Case& c : cases) {
        UiNode n = make(21, 0, 0, 60, 20, "3");
        node_set_value(&n, c.tone);
        node_set_focused(&n, true);  // a badge has no focus indicator
        ui_paint_widget(&ctx, &n);
        EXPECT_EQ(take(), (Lines{line("rrect %08x 0,0 60x20 r4", c.bg),
                                 line("ellipsis \"3\" %08x a1 0,14 w60 {14} f0", c.fg)}))
            << c.tone;
        // The tone's colour is also stored in the node's style, not just drawn.
        EXPECT_EQ(node_style(&n)->bg, ui_badge_bg(c.tone));
    }
    UiNode d = make(21, 0, 0, 60, 20, "3");
    node_set_value(&d, 2);
    node_set_disabled(&d, true);
    ui_paint_badge(&ctx, &d);
    // Disabling a badge changes its text colour and leaves the background of the tone.
    EXPECT_EQ(take(), (Lines{"rrect 00a4262c 0,0 60x20 r4",
                             "ellipsis \"3\" 006b6b6b a1 0,14 w60 {14} f0"}));
}

TEST_F(Panel, Cards) {
    UiNode n = make(22, 0, 0, 200, 100, "Card");
    node_set_focused(&n, true);  // no focus indicator either
    ui_paint_widget(&ctx, &n);
    const Lines box = shadow_layers(9, 0, 0, 200, 100, 4, 8, 4) +
                      Lines{"rrect 00ffffff 0,0 200x100 r4", "stroke 00d0d0d0 0,0 200x100 r4 w1"};
    // The default size is 12, giving an ascent of 10 and a descent of 2, so the baseline is
    // trunc((100 + 10 - 2) / 2 + 0.5) = 54. With size 20 below it moves to 56.
    EXPECT_EQ(take(), box + Lines{"ellipsis \"Card\" 001b1b1b a0 8,54 w184 {12} f0"});
    UiNode big = make(22, 0, 0, 200, 100, "Card");
    style_with_font(node_style(&big), node_style(&big), 0, 20);
    ui_paint_widget(&ctx, &big);
    EXPECT_EQ(take(), box + Lines{"ellipsis \"Card\" 001b1b1b a0 8,56 w184 {20} f0"});
}

TEST_F(Panel, DropDown) {
    UiNode n = make(9, 0, 0, 200, 32, "Choice");
    node_set_focused(&n, true);
    ui_paint_widget(&ctx, &n);
    // The chevron stands 28 from the right edge (200 - 28 = 172) and the label ends 8 before it:
    // 172 - 8 - 16 = 148.
    EXPECT_EQ(take(), (Lines{"rrect 00eeeeee 0,0 200x32 r4", "stroke 00d0d0d0 0,0 200x32 r4 w1",
                             "triangle 001b1b1b 172,13 s12",
                             "ellipsis \"Choice\" 001b1b1b a0 16,20 w148 {14} f0",
                             "stroke 000067c0 0,0 200x32 r4 w2"}));
    UiNode d = make(9, 0, 0, 200, 32, "Choice");
    node_set_disabled(&d, true);
    ui_paint_dropdown(&ctx, &d);
    const Lines calls = take();
    EXPECT_EQ(calls[2], "triangle 006b6b6b 172,13 s12");
    EXPECT_EQ(calls[3], "ellipsis \"Choice\" 006b6b6b a0 16,20 w148 {14} f0");
    // Narrower than its chevron inset: the label's width is negative and nothing is
    // drawn of it.
    UiNode narrow = make(9, 0, 0, 30, 24, "Choice");
    ui_paint_dropdown(&ctx, &narrow);
    // The chevron keeps its inset, 30 - 28 = 2, while the label would get 30 - 52 = -22.
    EXPECT_EQ(take(), (Lines{"rrect 00eeeeee 0,0 30x24 r4", "stroke 00d0d0d0 0,0 30x24 r4 w1",
                             "triangle 001b1b1b 2,9 s12"}));
}

TEST_F(Panel, TextLine) {
    // A length of 0 ends the call before anything is recorded.
    ui_paint_text_line(&ctx, "", 0, style_palette(10), 0, false, 0, 0, 100, 20, 0);
    EXPECT_TRUE(take().empty());
    ui_paint_text_line(&ctx, "ab", 2, style_rgb(0x123456), 2, true, 5, 0, 100, 20, 10);
    // Size 10 has an ascent of 8 and a descent of 2, so the baseline is trunc((20 + 6) / 2 + 0.5)
    // = 13. A direct RGB colour arrives unchanged.
    EXPECT_EQ(take(), (Lines{"ellipsis \"ab\" 00123456 a2 5,13 w100 {10} f0"}));
}

}  // namespace
}  // namespace painttest
