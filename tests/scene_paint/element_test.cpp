// The element painter against the recording canvas and text: box parts and their
// order, state defaults, elevation shadows, focus indicators, text style and font,
// alignment, password masks, icons, wrapped text and measuring.
#include "lib/glim/canvas/image.h"
#include "lib/glim/scene/anim.h"
#include "lib/glim/scene/ui_paint.h"
#include "lib/glim/text/text_style.h"
#include "tests/scene_paint/fixture.h"

namespace painttest {
namespace {

using Element = PaintCalls;

// The focus bar sits inside the rounded corners on the bottom edge: x is 10 + 4, width 200 - 2 x 4
// = 192, and y is 20 + 32 - 2 = 50. Focus also changes the fill from eeeeee to e6effc, while the
// border stays as it is.
TEST_F(Element, TextFieldFocusedAndNot) {
    UiNode n = make(6, 10, 20, 200, 32);
    node_set_focused(&n, true);
    ui_paint_node(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"rrect 00e6effc 10,20 200x32 r4", "stroke 00d0d0d0 10,20 200x32 r4 w1",
                             "rrect 000067c0 14,50 192x2 r0"}));
    // The second expectation holds just the second paint's lines, so take() has to empty the
    // recording each time it is read.
    node_set_focused(&n, false);
    ui_paint_node(&ctx, &n);
    EXPECT_EQ(take(),
              (Lines{"rrect 00eeeeee 10,20 200x32 r4", "stroke 00d0d0d0 10,20 200x32 r4 w1"}));
}

// Each case paints a fresh node, so flags cannot carry over. The label has 16 px of padding on
// both sides, which leaves 100 - 32 = 68. The last case fixes the precedence: disabled beats
// pressed for the background, greys the text and suppresses the focus ring.
TEST_F(Element, ButtonStates) {
    struct Case {
        std::uint32_t flags;
        std::uint32_t bg, text;
        bool ring;
    } cases[] = {
        {0, L_CONTROL, L_TEXT, false},
        {NODE_HOVER, L_HOVER, L_TEXT, false},
        {NODE_PRESSED | NODE_HOVER, L_PRESSED, L_TEXT, false},
        {NODE_CHECKED, L_ACCENT, L_TEXT, false},  // no rule: dark text on the accent
        {NODE_FOCUSED, L_CONTROL, L_TEXT, true},
        {NODE_FOCUSED | NODE_DISABLED | NODE_PRESSED, L_CONTROL, L_DISABLED, false},
    };
    for (const Case& c : cases) {
        UiNode n = make(2, 0, 0, 100, 32, "OK");
        node_set_flags(&n, c.flags);
        ui_paint_node(&ctx, &n);
        Lines want = {line("rrect %08x 0,0 100x32 r4", c.bg), "stroke 00d0d0d0 0,0 100x32 r4 w1",
                      line("ellipsis \"OK\" %08x a1 16,20 w68 {14} f0", c.text)};
        // The ring is pushed last because it is drawn over the label, at width 2 on the same
        // rectangle as the border.
        if (c.ring) want.push_back("stroke 000067c0 0,0 100x32 r4 w2");
        EXPECT_EQ(take(), want) << "flags " << c.flags;
    }
}

// The alpha argument scales the layer alpha with the fraction dropped: level 2 has 9, and 9 x 128
// / 255 gives 4. Level 1 at alpha 5 comes to 6 x 5 / 255, which is 0, so no layers are drawn. An
// alpha of 999 acts like 255, level 9 uses the 32 / 16 geometry of level 4, and levels of 0 or
// below draw nothing.
TEST_F(Element, ElevationShadows) {
    struct Case {
        std::int64_t level;
        bool dark;
        std::int64_t alpha;
        std::uint32_t layer_alpha;  // 0: no layers
        double spread, drop;
    } cases[] = {
        {1, false, 255, 6, 4, 2},  {2, false, 255, 9, 8, 4},   {2, true, 255, 14, 8, 4},
        {3, true, 255, 18, 16, 8}, {4, true, 255, 22, 32, 16}, {9, false, 255, 14, 32, 16},
        {2, false, 128, 4, 8, 4},  {1, false, 5, 0, 0, 0},     {0, false, 255, 0, 0, 0},
        {-1, false, 255, 0, 0, 0}, {2, false, 999, 9, 8, 4},
    };
    for (const Case& c : cases) {
        ui_theme_init(&theme, c.dark ? 1 : 0);
        // The call returns true even for the cases that draw nothing, so its result does not tell
        // whether a shadow was painted.
        EXPECT_TRUE(ui_shadow_alpha(&ctx, c.level, c.alpha, 100, 100, 200, 100, 8));
        const Lines want =
            c.layer_alpha ? shadow_layers(c.layer_alpha, 100, 100, 200, 100, 8, c.spread, c.drop)
                          : Lines{};
        EXPECT_EQ(take(), want) << "level " << c.level << " dark " << c.dark;
    }
    // The widest layer first: spread 8, drop 4 at level 2.
    ui_theme_init(&theme, 0);
    ui_shadow(&ctx, 2, 100, 100, 200, 100, 8);
    // The box grows by the spread on each side and then moves down by the drop: x 100 - 8 = 92, y
    // 100 - 8 + 4 = 96, size 200 + 16 by 100 + 16, radius 8 + 8 = 16. The leading 09 is the layer
    // alpha.
    EXPECT_EQ(take().front(), "rrect 09000000 92,96 216x116 r16");
    // Scaled spread and drop.
    scale(2000);
    // The scale doubles spread and drop to 16 and 8, but the rectangle and radius passed in are
    // used unchanged, so callers give them in already scaled pixels.
    ui_shadow(&ctx, 2, 100, 100, 200, 100, 8);
    EXPECT_EQ(take(), shadow_layers(9, 100, 100, 200, 100, 8, 16, 8));
    // Metric 18 switches them off.
    theme.metrics[18] = 0;
    ui_shadow(&ctx, 4, 0, 0, 10, 10, 0);
    EXPECT_TRUE(take().empty());
}

// At scale 1500 the style lengths are multiplied by 1.5 and rounded, halves away from zero: radius
// 6 becomes 9, border 2 becomes 3, and lift -3 becomes -4.5 and then -5. The node's own rectangle
// is not scaled.
TEST_F(Element, BoxPartsInOrder) {
    scale(1500);
    UiNode n = make(0, 10, 10, 100, 50);
    Style* st = node_style(&n);
    style_with_radius(st, st, 6);
    style_with_bg(st, st, style_rgb(0xFF0000));
    style_with_border(st, st, style_rgb(0x00FF00), 2);
    // Setting a field is not enough, because a part is considered only when its mask bit is set.
    // The style_with_ helpers used above need no such extra step here.
    st->mask |= STYLE_BOX_SHADOW | STYLE_BG_GRADIENT | STYLE_GLOW;
    st->shadow_lift = -3;
    st->shadow_blur = 6;
    st->shadow_alpha = 128;
    st->shadow_colour = style_rgb(0x102030);
    st->bg_gradient_colour = style_rgb(0x0000FF);
    st->gradient_alpha0 = 0;  // drawn with alpha 1
    st->gradient_alpha1 = 200;
    st->gradient_dx = 1000;
    st->gradient_dy = 0;
    st->glow_colour = style_palette(14);
    // Glow positions and radii are thousandths of the box: centre x is 10 + 0.25 x 100 = 35, and
    // the radii are 0.5 x 100 = 50 and 0.4 x 50 = 20. The vertical centre is not set here and
    // comes out in the middle, 10 + 25 = 35.
    st->glow_cx = 250;
    st->glow_rx = 500;
    st->glow_ry = 400;
    // Strength 2 is the smallest whole value that still shows: (2 x 255 + 500) / 1000 = 1 in whole
    // numbers.
    st->glow_strength = 2;
    ui_paint_box(&ctx, &n);
    // The gradient takes the place of the flat fill, so no rrect line appears although a
    // background is set. The glow goes over the fill and the border comes last.
    EXPECT_EQ(take(), (Lines{"shadow 80102030 10,10 100x50 r9 lift -5 blur 9",
                             "gradient 01ff0000>c80000ff 10,10 100x50 r9 d(1,0)",
                             "spot 010067c0 10,10 100x50 r9 c(35,35) r(50,20)",
                             "stroke 0000ff00 10,10 100x50 r9 w3"}));

    // Glow alpha (strength x 255 + 500) / 1000: strength 1 rounds to nothing.
    st->mask &= ~(STYLE_BOX_SHADOW | STYLE_BG_GRADIENT);
    st->mask &= ~STYLE_BORDER_COLOUR;
    // With the gradient bit cleared the flat red fill returns. By the formula strength 500 gives
    // 128000 / 1000 = 128, or 0x80, and 1000 gives 255500 / 1000, cut to 255.
    for (auto [strength, alpha] : {std::pair{1, 0u}, {500, 0x80u}, {1000, 0xFFu}}) {
        st->glow_strength = static_cast<std::uint16_t>(strength);
        ui_paint_box(&ctx, &n);
        Lines want = {"rrect 00ff0000 10,10 100x50 r9"};
        if (alpha) want.push_back(line("spot %02x0067c0 10,10 100x50 r9 c(35,35) r(50,20)", alpha));
        EXPECT_EQ(take(), want) << strength;
    }
    // A shadow alpha of 0 draws no shadow even with the bit.
    st->mask = STYLE_BOX_SHADOW;
    // The mask was assigned, not extended, so the background bit is gone too; an empty recording
    // then proves that the shadow itself was left out.
    st->shadow_alpha = 0;
    ui_paint_box(&ctx, &n);
    EXPECT_TRUE(take().empty());
}

// The elevation shadow depends on the background being drawn. A background explicitly set to none
// removes both, yet a border given in the style is still stroked, with the kind's default radius
// of 8.
TEST_F(Element, NoneBackgroundDrawsNoElevationShadow) {
    UiNode n = make(13, 0, 0, 100, 50);
    Style* st = node_style(&n);
    style_with_bg(st, st, style_none());
    style_with_border(st, st, style_palette(8), 1);
    ui_paint_box(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"stroke 00d0d0d0 0,0 100x50 r8 w1"}));
    // With its default background the framed kind casts its shadow first.
    UiNode m = make(13, 0, 0, 100, 50);
    ui_paint_box(&ctx, &m);
    EXPECT_EQ(take(),
              shadow_layers(9, 0, 0, 100, 50, 8, 8, 4) + Lines{"rrect 00ffffff 0,0 100x50 r8"});
}

// The same content lines are expected with and without the box, so skip_box may drop the fill and
// border but must not move anything. The text starts at 16 padding + 16 icon + 8 gap = 40 and has
// 100 - 40 - 16 = 44 left.
TEST_F(Element, SkipBoxKeepsIconTextAndFocus) {
    static const std::uint8_t px4[64] = {};
    ImageView view;
    image_view_init(&view, px4, 4, 4, 0);
    UiNode n = make(2, 0, 0, 100, 40, "Go");
    node_set_icon_image(&n, &view);
    node_set_icon_size(&n, 16, 0);
    node_set_focused(&n, true);
    const Lines content = {"image 4x4 m1 tint 00000000 16,12 16x16",
                           "ellipsis \"Go\" 001b1b1b a1 40,24 w44 {14} f0",
                           "stroke 000067c0 0,0 100x40 r4 w2"};
    ui_paint_node(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"rrect 00eeeeee 0,0 100x40 r4", "stroke 00d0d0d0 0,0 100x40 r4 w1"} +
                       content));
    ctx.skip_box = 1;
    ui_paint_node(&ctx, &n);
    EXPECT_EQ(take(), content);
}

// The size 21 is passed in final pixels and is not scaled again, while lengths from the style are:
// word spacing 3 becomes 4.5 and rounds to 5, outline 1 rounds to 2, and shadow -2 becomes -3. The
// line height factor applies to the passed size, 21 x 1.5 = 31.5, and is not rounded.
TEST_F(Element, TextStyleFromTheStyle) {
    scale(1500);
    UiNode n = make(1, 0, 0, 100, 20);
    Style* st = node_style(&n);
    st->mask |= STYLE_WEIGHT | STYLE_ITALIC | STYLE_LETTER_SPACING | STYLE_WORD_SPACING |
                STYLE_KERNING | STYLE_LINE_HEIGHT | STYLE_OUTLINE | STYLE_TEXT_SHADOW |
                STYLE_TEXT_GRADIENT | STYLE_DIRECTION;
    st->font_weight = 700;
    st->italic = 1;
    st->letter_spacing = -2;
    st->word_spacing = 3;
    st->kerning = 0;
    st->line_height_factor = 1500;
    st->outline_width = 1;
    st->outline_colour = style_palette(17);
    st->text_shadow_dx = 1;
    st->text_shadow_dy = -2;
    st->text_shadow_colour = style_rgb(0x010203);
    st->text_gradient_colour = style_palette(14);
    st->direction = 2;
    TextStyle ts;
    ui_text_style(&ts, &ctx, &n, 21);
    EXPECT_EQ(fake::style_text(&ts),
              "{21 w700 i ls-3 ws5 lh31.5 nokern ol:00a4262c/2 sh:00010203/2,-3 gr:000067c0 dir2}");
    // A line height wins over the factor; a zero outline width is no outline; spacings
    // given as 0 are not applied.
    st->line_height = 20;
    // The mask bits for outline and letter spacing stay set, so it is the zero values themselves
    // that suppress them. Line height 20 scales to 30 and replaces the 31.5 from the factor.
    st->outline_width = 0;
    st->letter_spacing = 0;
    ui_text_style(&ts, &ctx, &n, 21);
    EXPECT_EQ(fake::style_text(&ts),
              "{21 w700 i ws5 lh30 nokern sh:00010203/2,-3 gr:000067c0 dir2}");
    // Nothing given: size only; directions other than 1 and 2 are automatic.
    UiNode plain = make(1, 0, 0, 100, 20);
    node_style(&plain)->mask |= STYLE_DIRECTION;
    node_style(&plain)->direction = 7;
    ui_text_style(&ts, &ctx, &plain, 14);
    EXPECT_EQ(fake::style_text(&ts), "{14}");
}

// Face 2 ends up on font 0, just as face 0 does, so a face without its own font here must not
// fail.
TEST_F(Element, FontFaceIsSelectedAndRestored) {
    for (auto [face, want] : {std::pair{1, "f1"}, {2, "f0"}, {3, "f3"}, {0, "f0"}}) {
        UiNode n = make(1, 0, 0, 100, 20, "Hi");
        Style* st = node_style(&n);
        st->mask |= STYLE_FONT_FACE;
        st->font_face = static_cast<std::uint16_t>(face);
        ui_paint_node(&ctx, &n);
        EXPECT_EQ(take(), (Lines{line("ellipsis \"Hi\" 001b1b1b a0 0,14 w100 {14} %s", want)}));
        double w, h;
        ui_measure_node(&ctx, &n, &w, &h);
        EXPECT_EQ(fake::measures.back(), line("measure \"Hi\" {14} %s", want));
        // Painting and measuring both switch the shared painter's font, so they have to put font 0
        // back, or the next node without a face would be drawn in the wrong one.
        EXPECT_EQ(canvas_painter_font(fake::painter()), fake::font(0));
    }
}

// An alignment in the style beats the kind's default. Without one, kinds 1 and 6 follow the
// direction, so direction 2 turns 0 into 2, while kind 2 stays at 1 either way. Icon place 4
// forces 1 even over a given 0; place 3 leaves the given value alone.
TEST_F(Element, Alignment) {
    static const std::uint8_t px4[64] = {};
    ImageView view;
    image_view_init(&view, px4, 4, 4, 0);
    struct Case {
        std::int32_t kind;
        int style_align;  // -1 not given
        std::uint8_t direction;
        std::uint32_t icon_place;  // 9: no icon
        std::uint32_t want;
    } cases[] = {
        {1, -1, 0, 9, 0}, {6, -1, 0, 9, 0}, {1, -1, 2, 9, 2}, {6, -1, 2, 9, 2},
        {1, -1, 1, 9, 0}, {2, -1, 0, 9, 1}, {2, -1, 2, 9, 1}, {13, -1, 0, 9, 1},
        {2, 0, 0, 9, 0},  {1, 2, 0, 9, 2},  {1, 0, 0, 4, 1},  {1, 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        UiNode n = make(c.kind, 0, 0, 10, 10);
        Style* st = node_style(&n);
        if (c.style_align >= 0) style_with_align(st, st, static_cast<std::uint8_t>(c.style_align));
        if (c.direction) {
            st->mask |= STYLE_DIRECTION;
            st->direction = c.direction;
        }
        if (c.icon_place != 9) {
            node_set_icon_image(&n, &view);
            node_set_icon_place(&n, c.icon_place);
        }
        EXPECT_EQ(ui_node_align(&n), c.want) << c.kind << " " << c.style_align;
    }
}

TEST_F(Element, PasswordTextIsMasked) {
    // The text is six bytes but three UTF-8 characters of one, two and three bytes. Masking counts
    // characters, so three bullets are expected.
    UiNode n = make(6, 0, 0, 200, 32, "a\xC3\xA9\xE2\x82\xAC");
    node_set_password(&n, true);
    ui_paint_text(&ctx, &n);
    const std::string bullet = "\xE2\x80\xA2";
    EXPECT_EQ(take(), (Lines{"ellipsis \"" + bullet + bullet + bullet +
                             "\" 001b1b1b a0 16,20 w168 {14} f0"}));
    double w, h;
    ui_measure_node(&ctx, &n, &w, &h);
    EXPECT_EQ(fake::measures.back(), "measure \"" + bullet + bullet + bullet + "\" {14} f0");
    // Measuring uses the masked text: three bullets at 7 px each give 21, plus 16 px of padding on
    // both sides.
    EXPECT_EQ(w, 21 + 32);
    // At most 32 bullets fit the painter's buffer.
    const std::string forty(40, 'x');
    node_set_text(&n, forty.data(), forty.size());
    ui_paint_text(&ctx, &n);
    std::string bullets;
    for (int i = 0; i < 32; ++i) bullets += bullet;
    EXPECT_EQ(take(), (Lines{"ellipsis \"" + bullets + "\" 001b1b1b a0 16,20 w168 {14} f0"}));
    char buf[8];
    // A bullet takes three bytes, so two fit into the 8 byte buffer and a third would need 9. The
    // result is the 6 bytes written, and no bullet is cut in half.
    EXPECT_EQ(ui_mask_password("abc", 3, buf, sizeof buf), 6u);
}

// The block is centred by the number of lines set on the node: 3 x 14 = 42 in a height of 100
// starts at 29, and the first baseline is 11 below that, at 40.
TEST_F(Element, WrappedText) {
    UiNode n = make(1, 0, 0, 200, 100, "wrap me please");
    node_set_lines(&n, 3);
    ui_paint_text(&ctx, &n);
    EXPECT_EQ(take(),
              (Lines{"wrapped \"wrap me please\" 001b1b1b a0 0,40 w200 step 14 n 3 {14} f0"}));
    // A given line height is the step; the block stays centred.
    Style* st = node_style(&n);
    st->mask |= STYLE_LINE_HEIGHT;
    st->line_height = 20;
    // With step 20 the block is 60 high and starts at 20. The 14 px text is centred in its 20 px
    // line, so the baseline is 20 + 3 + 11 = 34.
    ui_paint_text(&ctx, &n);
    EXPECT_EQ(take(),
              (Lines{"wrapped \"wrap me please\" 001b1b1b a0 0,34 w200 step 20 n 3 {14 lh20} f0"}));
    // Text in a colour of tag none is not drawn; nor a box without width.
    style_with_text_colour(st, st, style_none());
    ui_paint_text(&ctx, &n);
    // The 32 px width is used up by 16 px of padding on each side, which leaves no room for text.
    UiNode thin = make(2, 0, 0, 32, 20, "x");
    ui_paint_text(&ctx, &thin);
    EXPECT_TRUE(take().empty());
}

// Places 0 and 1 put the icon before or after the text, and direction 2 swaps them: the icon is at
// 16, or at 200 - 16 - 20 = 164. Place 2 centres the icon at (200 - 20) / 2 = 90 and drops the
// label. Places 3 and 4 put it above the text, which then gets the full 168 px.
TEST_F(Element, IconPlacement) {
    static const std::uint8_t px4[64] = {};
    ImageView view;
    image_view_init(&view, px4, 4, 4, 0);
    struct Case {
        std::uint32_t place;
        std::uint8_t direction;
        const char* image;
        const char* text;  // null: none
    } cases[] = {
        {0, 0, "16,10", "ellipsis \"Label\" 001b1b1b a1 44,24 w140 {14} f0"},
        {1, 0, "164,10", "ellipsis \"Label\" 001b1b1b a1 16,24 w140 {14} f0"},
        {0, 2, "164,10", "ellipsis \"Label\" 001b1b1b a1 16,24 w140 {14 dir2} f0"},
        {1, 2, "16,10", "ellipsis \"Label\" 001b1b1b a1 44,24 w140 {14 dir2} f0"},
        {2, 0, "90,10", nullptr},
        {3, 0, "90,8", "ellipsis \"Label\" 001b1b1b a0 16,38 w168 {14} f0"},
        {4, 0, "90,8", "ellipsis \"Label\" 001b1b1b a1 16,38 w168 {14} f0"},
    };
    for (const Case& c : cases) {
        UiNode n = make(2, 0, 0, 200, 40, "Label");
        Style* st = node_style(&n);
        // The given alignment of 0 separates the two places: place 3 keeps it, while place 4 still
        // draws its label with a1.
        if (c.place >= 3) style_with_align(st, st, 0);
        if (c.direction) {
            st->mask |= STYLE_DIRECTION;
            st->direction = c.direction;
        }
        // Removing fill and border leaves just the image and text lines to compare.
        style_with_bg(st, st, style_none());
        style_with_border(st, st, style_none(), 0);
        node_set_icon_image(&n, &view);
        node_set_icon_size(&n, 20, 0);
        node_set_icon_place(&n, c.place);
        ui_paint_node(&ctx, &n);
        Lines want = {line("image 4x4 m1 tint 00000000 %s 20x20", c.image)};
        if (c.text) want.push_back(c.text);
        EXPECT_EQ(take(), want) << "place " << c.place << " dir " << int(c.direction);
    }
}

TEST_F(Element, IconSourcesAndTint) {
    static const std::uint8_t px[8 * 6 * 4] = {};
    UiBitmap bmp = {px, 8, 6, 0, 1};
    UiNode n = make(0, 0, 0, 40, 40);
    node_set_icon_bitmap(&n, &bmp);
    node_set_icon_place(&n, 2);
    // A size of 0 takes the other one, not the bitmap's proportions: 0 by 10 draws the 8x6 bitmap
    // as 10x10, centred at (40 - 10) / 2 = 15.
    node_set_icon_size(&n, 0, 10);
    ui_paint_icon(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"image 8x6 m1 tint 00000000 15,15 10x10"}));
    node_set_icon_tint(&n, style_palette(17));
    ui_paint_icon(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"image 8x6 m1 tint 00a4262c 15,15 10x10"}));
    // The disabled colour replaces the tint given on the node, which is still set at this point.
    node_set_disabled(&n, true);
    ui_paint_icon(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"image 8x6 m1 tint 006b6b6b 15,15 10x10"}));
    // Both sizes 0: metric 16; no pixels in the record: nothing to draw from.
    node_set_icon_size(&n, 0, 0);
    double w, h;
    ui_icon_size(&ctx, &n, &w, &h);
    EXPECT_EQ(w, 14);
    EXPECT_EQ(h, 14);
    // The node refers to this record and reads it when painting, so a change made after
    // node_set_icon_bitmap shows up, and the record has to outlive the node's use of it.
    bmp.loaded = 0;
    ui_paint_icon(&ctx, &n);
    EXPECT_EQ(take(), (Lines{"image 0x0 m1 tint 006b6b6b 13,13 14x14"}));
}

// The test font is half its size wide per character, so "abcd" at 14 px is 28. Kind 2 adds 32 px
// of width and 16 of height, with at least 32 high. An icon at the side adds 20 + 8: 28 + 28 + 32
// = 88. Above two lines the height is 20 + 8 + 28 + 16 = 72, and the width uses the wider of icon
// and text. Without text the gap goes too: 20 + 32 = 52.
TEST_F(Element, Measuring) {
    static const std::uint8_t px4[64] = {};
    ImageView view;
    image_view_init(&view, px4, 4, 4, 0);
    struct Case {
        std::int32_t kind;
        const char* text;
        int icon_place;  // -1 none
        std::uint64_t lines;
        std::uint16_t font;  // 0: default
        double w, h;
    } cases[] = {
        {1, "abcd", -1, 0, 0, 28, 14}, {1, nullptr, -1, 0, 0, 0, 0}, {2, nullptr, -1, 0, 0, 32, 32},
        {2, "ab", -1, 0, 10, 42, 32},  {2, "abcd", 0, 0, 0, 88, 36}, {2, "abcd", 1, 0, 0, 88, 36},
        {2, "abcd", 2, 0, 0, 52, 36},  {2, "abcd", 3, 2, 0, 60, 72}, {2, "abcd", 4, 1, 0, 60, 58},
        {2, nullptr, 0, 0, 0, 52, 36}, {1, "abcd", 0, 0, 0, 56, 20},
    };
    for (const Case& c : cases) {
        UiNode n = make(c.kind, 0, 0, 0, 0, c.text);
        if (c.icon_place >= 0) {
            node_set_icon_image(&n, &view);
            node_set_icon_size(&n, 20, 0);
            node_set_icon_place(&n, static_cast<std::uint32_t>(c.icon_place));
        }
        node_set_lines(&n, c.lines);
        if (c.font) style_with_font(node_style(&n), node_style(&n), 0, c.font);
        // Starting at -1 makes an output that was never written fail, even in the case that
        // expects 0.
        double w = -1, h = -1;
        ui_measure_node(&ctx, &n, &w, &h);
        EXPECT_EQ(w, c.w) << c.kind << " " << (c.text ? c.text : "-") << " " << c.icon_place;
        EXPECT_EQ(h, c.h) << c.kind << " " << (c.text ? c.text : "-") << " " << c.icon_place;
    }
    // Scaled: 28 px text, 32 / 16 px padding, at least 64 px high.
    scale(2000);
    UiNode b = make(2, 0, 0, 0, 0, "ab");
    double w, h;
    ui_measure_node(&ctx, &b, &w, &h);
    EXPECT_EQ(w, 28 + 64);
    // The text and padding come to 28 + 32 = 60, so here it is the scaled minimum that decides the
    // height.
    EXPECT_EQ(h, 64);
}

// At width 30 the 70 px text needs three lines, 3 x 14 = 42 high; a limit of 2 caps both the count
// and the height. For kind 2 the padding comes off first: 100 - 32 = 68 is just too narrow for 70,
// hence two lines, and 16 px of padding is added to the height.
TEST_F(Element, MeasuringWrapped) {
    UiNode n = make(1, 0, 0, 0, 0, "abcdefghij");  // 70 px at 14 px
    double h = 0;
    EXPECT_EQ(ui_measure_wrapped(&ctx, &n, 5, &h, 30), 3u);
    EXPECT_EQ(h, 42);
    EXPECT_EQ(ui_measure_wrapped(&ctx, &n, 2, &h, 30), 2u);
    EXPECT_EQ(h, 28);
    UiNode b = make(2, 0, 0, 0, 0, "abcdefghij");
    EXPECT_EQ(ui_measure_wrapped(&ctx, &b, 5, &h, 100), 2u);
    EXPECT_EQ(fake::measures.back(), "count \"abcdefghij\" w68 max5 f0");
    EXPECT_EQ(h, 28 + 16);
    UiNode empty = make(1, 0, 0, 0, 0);
    // Empty text still counts as one line, so an empty label keeps its height of 14.
    EXPECT_EQ(ui_measure_wrapped(&ctx, &empty, 5, &h, 100), 1u);
    EXPECT_EQ(h, 14);
}

TEST_F(Element, PaintHookRunsForGenericNodesWithAHost) {
    static int hooked = 0;
    // The hook is a plain function pointer, so the lambda cannot capture; the counter is static
    // for that reason.
    static UiPaintHook hook = {[](AnimHost*, UiContext*, UiNode*, std::int64_t, UiPaintHook*) {
        ++hooked;
        return std::int64_t{0};
    }};
    static AnimHost host;
    anim_host_init(&host);
    UiNode button = make(2, 0, 0, 10, 10), label = make(1, 0, 0, 10, 10);
    ctx.hook = &hook;
    ui_paint_node(&ctx, &button);
    EXPECT_EQ(hooked, 0);  // no host: not called
    ctx.host = &host;
    ui_paint_node(&ctx, &button);
    ui_paint_node(&ctx, &label);
    ui_paint_label_node(&ctx, &button);
    // Three paints ran with a host but the hook was called once, for the button through
    // ui_paint_node. Kind 1 does not reach it, and ui_paint_label_node bypasses it even for a
    // button.
    EXPECT_EQ(hooked, 1);
    ctx.host = nullptr;
}

}  // namespace
}  // namespace painttest
