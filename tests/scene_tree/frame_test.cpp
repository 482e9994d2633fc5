// The frame pipeline on small trees with known geometry: style, measure (with the
// fixed-advance text measurer of the fixture), layout and the re-wrap loop; and a
// chain as deep as the store allows.
#include "lib/glim/scene/input.h"
#include "lib/glim/scene/scroll.h"
#include "tests/scene_tree/fixture.h"

namespace scenetest {
namespace {

using Frame = SceneTest;

// A rectangle in pixels, compared exactly and without tolerance. The trees in these tests are
// therefore given sizes whose rounded results are whole numbers that a double holds exactly. A
// test with fractional geometry would need another comparison.
struct R {
    double x, y, w, h;
    bool operator==(const R& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
// GoogleTest finds this operator by argument-dependent lookup when an assertion fails, so it has
// to stay in the namespace of R. Without it a failure prints the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const R& r) {
    return os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}
// Goes through the scene's accessors and means something only after a layout. A child that layout
// leaves out reads as four zeros, which SeventyChildrenLayOutSixtyFour relies on.
R rect(const Scene* s, std::uint64_t id) {
    return {scene_x(s, id), scene_y(s, id), scene_w(s, id), scene_h(s, id)};
}

TEST_F(Frame, NothingWithoutARoot) {
    // Preset by hand so that a pass running without a root would show up as a change of the stage.
    s->stage = 2;
    frame();
    EXPECT_EQ(s->stage, 2u);
    add(7, SCENE_BOX);  // a node that is not the root
    EXPECT_EQ(scene_root(s), SCENE_NONE);
    frame();
    EXPECT_EQ(s->stage, 2u);
}

TEST_F(Frame, StagesAdvance) {
    const auto r = add(SCENE_NONE, SCENE_BOX);
    add(r, SCENE_TEXT);
    // The passes are called one by one instead of through frame(), so that the stage each of them
    // leaves behind can be seen. The order is style, measure, layout, paint.
    scene_style(s, &sheet);
    EXPECT_EQ(s->stage, SCENE_STAGE_STYLED);
    scene_measure(s, &ctx);
    EXPECT_EQ(s->stage, SCENE_STAGE_MEASURED);
    scene_layout(s, &ctx, 0, 0, 10, 10);
    EXPECT_EQ(s->stage, SCENE_STAGE_LAID_OUT);
    scene_paint(s, &ctx);
    EXPECT_EQ(s->stage, SCENE_STAGE_PAINTED);
    EXPECT_TRUE(scene_enabled());
}

TEST_F(Frame, ColumnAndRowGeometry) {
    // root column, padding 8, gap 8; a row of two labels and a button; a spacer.
    theme.scale = 1000;
    const auto r = scene_add_box(s, SCENE_NONE, 0, FLEX_COLUMN, 0, FLEX_ALIGN_STRETCH);
    scene_set_padding(s, r, 8, 8, 8, 8);
    scene_set_gap(s, r, 8, 8);
    const auto row = scene_add_box(s, r, 0, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
    scene_set_gap(s, row, 4, 0);
    const auto a = add(row, SCENE_TEXT);
    scene_set_text(s, a, "abcde", 5);  // 40 x 16
    const auto b = control(row, 2, 5);
    scene_set_text(s, b, "ok", 2);  // 16 x 16
    // A preferred size of 0 on an axis leaves that axis to the content, so the button keeps its
    // text width of 16 and only its height becomes 30.
    scene_set_pref_size(s, b, 0, 30);
    const auto grow = add(row, SCENE_BOX);
    // This child has no content and takes what is left of the row: 284 - 40 - 16 - 2 * 4 = 220.
    scene_set_grow(s, grow, 1, 1000);
    const auto spacer = add(r, SCENE_BOX);
    scene_set_pref_size(s, spacer, 0, 20);
    layout(300, 200);
    EXPECT_EQ(node(row)->measured_w, 40 + 4 + 16 + 4 + 0);
    EXPECT_EQ(node(row)->measured_h, 30);
    EXPECT_EQ(rect(s, r), (R{0, 0, 300, 200}));
    // The width is 300 less the padding of 8 on both sides. The height is that of the tallest
    // child, the button with 30.
    EXPECT_EQ(rect(s, row), (R{8, 8, 284, 30}));
    // Centred across the row: 8 + (30 - 16) / 2 = 15. The growing child has height 0, so its y is
    // the middle of the row, 8 + 15 = 23.
    EXPECT_EQ(rect(s, a), (R{8, 15, 40, 16}));
    EXPECT_EQ(rect(s, b), (R{52, 8, 16, 30}));
    EXPECT_EQ(rect(s, grow), (R{72, 23, 220, 0}));
    // Below the row and one gap: 8 + 30 + 8 = 46.
    EXPECT_EQ(rect(s, spacer), (R{8, 46, 284, 20}));
    // The UiNode carries the same rectangle and the measured size.
    EXPECT_EQ(node(b)->ui.x, 52);
    EXPECT_EQ(node(b)->ui.measured_h, 30);
    EXPECT_EQ(node(b)->final_h, 30);
    EXPECT_EQ(node(a)->ui.h, 16);
}

TEST_F(Frame, DpConvertsThroughTheThemeScale) {
    // The scale is in thousandths, so 1500 makes one dp 1.5 px.
    ui_theme_set_scale(&theme, 1500);
    const auto r = scene_add_box(s, SCENE_NONE, 0, FLEX_ROW, 0, FLEX_ALIGN_STRETCH);
    scene_set_padding(s, r, 2, 0, 0, 0);
    scene_set_gap(s, r, 3, 0);
    const auto a = add(r, SCENE_BOX);
    scene_set_basis(s, a, 10);
    const auto b = add(r, SCENE_BOX);
    scene_set_pref_size(s, b, 20.4, 0);
    const auto c = add(r, SCENE_BOX);
    // The limits are dp like the other sizes: 40 and 50 become 60 and 75 px. The basis of 45 dp
    // starts between them, and with far more free space in the row than that, growth stops at 75.
    node(c)->min_main = 40;  // min and max take px together
    node(c)->max_main = 50;
    scene_set_basis(s, c, 45);
    scene_set_grow(s, c, 1, 1000);
    layout(500, 100);
    // Each x follows from the one before: 3 + 15 + 5 = 23, then 23 + 30 + 5 = 58. The height of
    // 100 comes from stretching across the row.
    EXPECT_EQ(rect(s, a), (R{3, 0, 15, 100}));   // padding px(2) = 3, basis px(10) = 15
    EXPECT_EQ(rect(s, b), (R{23, 0, 30, 100}));  // gap px(3) = 5, px(round(20.4)) = 30
    EXPECT_EQ(rect(s, c), (R{58, 0, 75, 100}));  // grows to its max px(50)
}

TEST_F(Frame, FixedStyleSizeLosesToThePreferredSize) {
    ui_theme_set_scale(&theme, 1500);
    const auto r = add(SCENE_NONE, SCENE_BOX);
    const auto a = control(r, 2, 1);
    scene_set_text(s, a, "abc", 3);
    Style fixed;
    style_init(&fixed);
    fixed.fixed_w = 50;
    // At scale 1500 the fixed 50 x 10 dp become 75 x 15 px. They replace the text's own size of 24
    // x 16, even where that is larger.
    fixed.fixed_h = 10;
    fixed.mask = STYLE_FIXED_W | STYLE_FIXED_H;
    Selector sel = style_sel_id(1);
    style_sheet_add_style(&sheet, &sel, &fixed);
    layout();
    EXPECT_EQ(node(a)->measured_w, 75);
    EXPECT_EQ(node(a)->measured_h, 15);
    // Only the width is preferred here. The height of 0 leaves the fixed height of the style in
    // force, so the two sources are chosen per axis.
    scene_set_pref_size(s, a, 80, 0);
    layout();
    EXPECT_EQ(node(a)->measured_w, 120);  // px(80)
    EXPECT_EQ(node(a)->measured_h, 15);
}

TEST_F(Frame, SeventyChildrenLayOutSixtyFour) {
    const auto r = scene_add_box(s, SCENE_NONE, 0, FLEX_ROW, 0, 0);
    std::uint64_t kids[70];
    for (auto& k : kids) {
        k = add(r, SCENE_BOX);
        scene_set_pref_size(s, k, 5, 5);
    }
    frame();
    // The last child that is laid out sits after 63 others of width 5: 63 * 5 = 315.
    EXPECT_EQ(rect(s, kids[63]), (R{315, 0, 5, 5}));
    for (int i = 64; i < 70; ++i) EXPECT_EQ(rect(s, kids[i]), (R{0, 0, 0, 0})) << i;
    // Six children are left out, yet the counter stands at 1, so it does not count the children
    // themselves.
    EXPECT_EQ(s->overflow_children, 1u);
    // The hidden rest is neither painted nor hit.
    EXPECT_EQ(scene_hit(s, 0.5, 0.5), kids[0]);
    // The root and its first 64 children.
    EXPECT_EQ(rec.with("box").size(), 65u);
}

TEST_F(Frame, DepthLimitOfTheStylePass) {
    Style red;
    style_init(&red);
    style_with_bg(&red, &red, style_rgb(0xFF0000));
    // A selector without any condition, so every node that the style pass reaches gets the red
    // background. A missing background then marks a node the pass did not reach.
    Selector any = style_sel_init();
    style_sheet_add_style(&sheet, &any, &red);
    std::uint64_t chain[18];
    chain[0] = add(SCENE_NONE, SCENE_BOX);
    // The index is the depth: chain[0] is the root, chain[15] the sixteenth level and the last one
    // to be styled.
    for (int d = 1; d < 18; ++d) chain[d] = add(chain[d - 1], SCENE_BOX);
    node(chain[16])->ui.style.base.mask = 0x123;  // untouched by the pass
    // The second round shows that too_deep is counted afresh in each frame instead of adding up,
    // and that the nodes below the limit stay untouched when the pass runs again.
    for (int round = 0; round < 2; ++round) {
        frame();
        EXPECT_EQ(s->too_deep, 1u);
        EXPECT_EQ(node(chain[15])->computed.style.mask, STYLE_BG);
        EXPECT_EQ(node(chain[16])->computed.style.mask, 0u);
        EXPECT_EQ(node(chain[17])->computed.style.mask, 0u);
        EXPECT_EQ(node(chain[16])->ui.style.base.mask, 0x123u);
    }
    // Measure and layout still reach the deepest node.
    EXPECT_EQ(rect(s, chain[17]), (R{0, 0, 1000, 0}));
}

TEST_F(Frame, CascadeInheritanceAndLiveState) {
    const auto r = add(SCENE_NONE, SCENE_BOX, 1);
    const auto mid = add(r, SCENE_BOX);
    const auto b = control(mid, 2, 3);
    scene_add_class(s, b, 5);
    const auto t = add(mid, SCENE_TEXT);
    Style text;
    style_init(&text);
    style_with_text_colour(&text, &text, style_palette(13));
    Selector root_sel = style_sel_id(1);
    // Only the root matches this rule. The colour reaches t through mid, which no rule matches, so
    // the check on t shows inheritance over two levels.
    style_sheet_add_style(&sheet, &root_sel, &text);
    Style hover;
    style_init(&hover);
    style_with_bg(&hover, &hover, style_palette(4));
    // Needs both the class and the live hover state, so it matches b only while its UiNode is
    // marked as hovered.
    Selector hsel = style_sel_with_state(style_sel_class(5), UI_STATE_HOVER);
    style_sheet_add_style(&sheet, &hsel, &hover);

    // A builder's own style and state slots: the base is replaced, the slots stay.
    Style own;
    style_init(&own);
    style_with_radius(&own, &own, 9);
    node_set_style(&node(b)->ui, &own);
    node(b)->ui.style.states[0].bits = STYLE_STATE_BG;
    frame();
    EXPECT_EQ(node(t)->computed.style.text_colour, style_palette(13));
    EXPECT_EQ(node(t)->ui.style.base.text_colour, style_palette(13));
    // The radius was in the builder's base style and in no rule of the sheet, so it is gone once
    // the pass has written the computed style over the base.
    EXPECT_EQ(node(b)->ui.style.base.mask & STYLE_RADIUS, 0u);
    EXPECT_EQ(node(b)->ui.style.states[0].bits, STYLE_STATE_BG);
    EXPECT_EQ(node(b)->computed.style.mask & STYLE_BG, 0u);
    EXPECT_EQ(node(mid)->computed.style.mask & STYLE_BG, 0u);
    node_set_hover(&node(b)->ui, true);
    // Setting the hover flag changes no style by itself. The state selector is matched again in
    // the next style pass, so each change of the flag needs a frame before the checks.
    frame();
    EXPECT_EQ(node(b)->computed.style.bg, style_palette(4));
    EXPECT_EQ(node(b)->ui.style.base.bg, style_palette(4));
    node_set_hover(&node(b)->ui, false);
    frame();
    // The computed style is built anew, so nothing of the hover background remains once the rule
    // stops matching.
    EXPECT_EQ(node(b)->computed.style.mask & STYLE_BG, 0u);
    // A control's match key is its UiNode kind, other nodes 1000 + the scene kind.
    EXPECT_EQ(scene_match_key(node(b)), 2);
    EXPECT_EQ(scene_match_key(node(t)), 1002);
}

TEST_F(Frame, FluidFontSize) {
    const auto r = add(SCENE_NONE, SCENE_TEXT, 1);
    Style fl;
    style_init(&fl);
    fl.fluid_min = 12;
    fl.fluid_max = 20;
    fl.fluid_base = 10;
    fl.fluid_factor = 5;
    // With STYLE_FLUID in the mask this size gives way to the fluid one; 99 would show at once if
    // it were used.
    fl.font_size = 99;
    fl.mask = STYLE_FLUID | STYLE_FONT_SIZE;
    Selector sel = style_sel_id(1);
    style_sheet_add_style(&sheet, &sel, &fl);
    s->fluid_input = 1000;
    scene_style(s, &sheet);
    // At an input of 1000 the size is the base plus the factor, 10 + 5 = 15, which lies within 12
    // to 20.
    EXPECT_EQ(node(r)->computed.style.font_size, 15);
    // An input of 0 gives the upper bound 20, not the base of 10 raised to the minimum of 12.
    s->fluid_input = 0;
    scene_style(s, &sheet);
    EXPECT_EQ(node(r)->ui.style.base.font_size, 20);
}

TEST_F(Frame, SizingTextMeasuresInPlaceOfTheText) {
    const auto r = add(SCENE_NONE, SCENE_BOX);
    const auto t = add(r, SCENE_TEXT);
    scene_set_text(s, t, "ab", 2);
    static const char wide[] = "0123456789";
    // The node holds just a pointer, so the array must outlive the layout. Ten characters of 8 px
    // give 80, while the node's own text keeps its length of 2.
    node(t)->sizing_text = wide;
    node(t)->sizing_len = 10;
    layout();
    EXPECT_EQ(node(t)->measured_w, 80);
    EXPECT_EQ(node(t)->ui.text_len, 2u);
}

TEST_F(Frame, WrappedRowMeasuresAgainstItsPreferredWidth) {
    // Children whose bases add up to 250 px in a row of preferred width 100 dp.
    const auto r = add(SCENE_NONE, SCENE_BOX);
    const auto row = scene_add_box(s, r, 0, FLEX_ROW, 0, FLEX_ALIGN_START);
    node(row)->flex.wrap = FLEX_WRAP;
    for (int i = 0; i < 5; ++i) {
        const auto k = add(row, SCENE_BOX);
        scene_set_pref_size(s, k, 50, 10);
    }
    scene_set_pref_size(s, row, 100, 0);
    // Two children of 50 fit into 100, so the five break into lines of 2, 2 and 1.
    layout();
    EXPECT_EQ(node(row)->measured_h, 30);  // three lines of 10
    EXPECT_EQ(node(row)->measured_w, 100);
    // Without a preferred width the measure pass has no limit to break at, and the row is one line
    // of 5 * 50 = 250, though wrapping is still on.
    scene_set_pref_size(s, row, 0, 0);
    layout();
    EXPECT_EQ(node(row)->measured_h, 10);
    EXPECT_EQ(node(row)->measured_w, 250);
}

TEST_F(Frame, TextRewrapsToItsColumnInOneExtraPass) {
    const auto r = add(SCENE_NONE, SCENE_BOX);
    const auto col = scene_add_box(s, r, 0, FLEX_COLUMN, 0, FLEX_ALIGN_STRETCH);
    scene_set_pref_size(s, col, 200, 0);
    scene_set_padding(s, col, 10, 0, 10, 0);
    // Keeps the root from stretching the column to the full frame width, so its preferred 200
    // counts and the inner width is 200 - 10 - 10 = 180.
    node(r)->flex.align_items = FLEX_ALIGN_START;
    const auto t = add(col, SCENE_TEXT);
    static const char text[] = "0123456789012345678901234567890123456789012345678";  // 50
    scene_set_text(s, t, text, 50);
    node(t)->wrap_lines = 3;
    // Drops widths recorded earlier, so the list holds those of this layout alone.
    rec.wrap_widths.clear();
    layout();
    EXPECT_EQ(s->extra_passes, 1u);
    EXPECT_EQ(node(t)->last_wrap_w, 180);
    // The first pass measures the text at its full 50 * 8 = 400. Layout then gives it 180, and the
    // extra pass measures again at that width: 22 characters per line make 3 lines, 48 px high.
    EXPECT_EQ(rec.wrap_widths, (std::vector<double>{400, 180}));
    EXPECT_EQ(node(t)->line_count, 3u);
    EXPECT_EQ(node(t)->ui.lines, 3u);
    EXPECT_EQ(rect(s, t), (R{10, 0, 180, 48}));
    // The next frame finds nothing to change.
    layout();
    EXPECT_EQ(s->extra_passes, 0u);
    // The width survives a rebuild of the same slots.
    scene_reset(s);
    // Slots are handed out in order, so the text becomes node 2 again and finds the width stored
    // there. A rebuild in another order would put it in a different slot.
    add(SCENE_NONE, SCENE_BOX);
    add(0, SCENE_BOX);
    EXPECT_EQ(node(add(1, SCENE_TEXT))->last_wrap_w, 180);
}

// Global because the measure service is a plain function pointer and cannot capture. It keeps its
// value between runs, so the test sets it to 0 first.
std::uint64_t shrinking_calls;
void shrinking_measure(UiContext*, UiNode* n, double* w, double* h) {
    *w = 400.0 - 100.0 * static_cast<double>(shrinking_calls++);
    *h = n->text_len ? LINE_H : 0;
}

// The measured width never settles: the calls return 400, 300, 200 and 100, so each layout asks
// for another pass. The first pass and three extra ones make four calls. last_wrap_w stays one
// step behind the final width because no fifth pass follows.
TEST_F(Frame, RewrapStopsAfterThreeExtraPasses) {
    services.measure_node = shrinking_measure;
    shrinking_calls = 0;
    const auto r = scene_add_box(s, SCENE_NONE, 0, FLEX_ROW, 0, FLEX_ALIGN_START);
    const auto t = add(r, SCENE_TEXT);
    scene_set_text(s, t, "some text", 9);
    node(t)->wrap_lines = 2;
    layout();
    EXPECT_EQ(s->extra_passes, 3u);
    EXPECT_EQ(shrinking_calls, 4u);
    EXPECT_EQ(node(t)->last_wrap_w, 200);  // the width of the third pass, still moving
    EXPECT_EQ(node(t)->w, 100);
}

TEST_F(Frame, ScrollViewMeasuresAsItsViewportAndOffsetsItsContent) {
    ScrollView sv{};
    sv.thickness = 10;
    const auto r = scene_add_box(s, SCENE_NONE, 0, FLEX_ROW, 0, FLEX_ALIGN_START);
    const auto v = add(r, SCENE_SCROLL);
    // The node refers to the local ScrollView, which must stay alive while the scene is in use.
    // Layout also writes the viewport back into it.
    node(v)->scroll = &sv;
    scene_set_pref_size(s, v, 100, 100);
    const auto item = add(v, SCENE_BOX);
    scene_set_pref_size(s, item, 20, 20);
    scroll_set_viewport(&sv, 0, 0, 60, 70);
    // Taller than the viewport, so the later scroll to 30 is within range.
    scroll_set_content(&sv, 100, 400);
    scene_measure(s, &ctx);
    EXPECT_EQ(node(v)->measured_w, 100);  // the preferred size wins over the viewport
    node(v)->pref_w = node(v)->pref_h = 0;
    scene_measure(s, &ctx);
    EXPECT_EQ(node(v)->measured_w, 60);
    EXPECT_EQ(node(v)->measured_h, 70);
    scene_set_pref_size(s, v, 100, 100);
    scene_measure(s, &ctx);
    scene_layout(s, &ctx, 5, 5, 500, 500);
    EXPECT_EQ(sv.vx, 5);
    EXPECT_EQ(sv.vw, 100);
    scroll_to(&sv, 0, 30);
    // The new offset reaches the children only through another layout: the item moves to 5 - 30 =
    // -25.
    scene_layout(s, &ctx, 5, 5, 500, 500);
    EXPECT_EQ(rect(s, item), (R{5, -25, 100, 20}));  // stretched to the content width
}

TEST_F(Frame, DeepChainOfTheWholeStore) {
    // 4096 nodes, each the only child of the one before; every level pads by nothing
    // but the leaf has text, so its size travels up through 4095 containers.
    s->culling = 1;
    std::uint64_t id = scene_add_box(s, SCENE_NONE, 0, FLEX_ROW, 0, FLEX_ALIGN_START);
    // Stops one short of the capacity to leave the last slot for the leaf. The direction
    // alternates, so both axes are carried up through rows and columns.
    for (std::uint64_t i = 1; i < SCENE_CAP - 1; ++i)
        id = scene_add_box(s, id, 0, i % 2 ? FLEX_COLUMN : FLEX_ROW, 0, FLEX_ALIGN_START);
    const auto leaf = control(id, 2, 9);
    scene_set_text(s, leaf, "deep", 4);
    ASSERT_EQ(leaf, SCENE_CAP - 1);
    frame(800, 600);
    // Four characters of 8 px, one line of 16, passed up unchanged to the root.
    EXPECT_EQ(node(0)->measured_w, 32);
    EXPECT_EQ(node(0)->measured_h, 16);
    EXPECT_EQ(rect(s, leaf), (R{0, 0, 32, 16}));
    // The style pass stops at its depth limit, but measure, layout, paint and hit testing go on to
    // the leaf.
    EXPECT_EQ(s->too_deep, 1u);
    EXPECT_EQ(rec.with("widget 9").size(), 1u);
    EXPECT_EQ(rec.with("box").size(), SCENE_CAP - 1);
    EXPECT_EQ(scene_hit(s, 10, 10), leaf);
    // The chain is only 32 px wide, while the root fills the whole 800 x 600.
    EXPECT_EQ(scene_hit(s, 40, 10), 0u);  // beside the chain: only the root
    double x0, y0, x1, y1;
    ASSERT_TRUE(scene_painted_bounds(s, 0, &x0, &y0, &x1, &y1));
    EXPECT_EQ(x1, 800 + 32);  // the root's own ink margin at factor 1
    // A translation on the root shifts the whole chain while painting and restores it.
    node(0)->translate_x = 3;
    scene_paint(s, &ctx);
    EXPECT_EQ(rec.with("widget 9 @3,0").size(), 1u);
    // The shift exists only while painting; the laid out rectangle must not pick it up, or it
    // would add up from frame to frame.
    EXPECT_EQ(rect(s, leaf), (R{0, 0, 32, 16}));
    InputState st;
    input_init(&st);
    scene_bind_input(s, &st);
    // The point lies inside the leaf with or without the shift of 3, and the bound input state
    // finds the same node as scene_hit.
    EXPECT_EQ(input_hit_top(&st, 10, 10), static_cast<std::int64_t>(leaf));
}

}  // namespace
}  // namespace scenetest
