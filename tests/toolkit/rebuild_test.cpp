// Scene rebuild with stable widget ids, the builders, layout setters and node queries.
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_field.h"
#include "tests/toolkit/fixture.h"

namespace {

// The ids stay the same across rebuilds while node indices may move, so the tests find a node by
// its id after each build and keep an old index only to compare with it.
constexpr std::uint64_t FIELD = 11, BIG = 12, OTHER = 13;

// Extra nodes made before the widgets shift every later node index.
int g_extra = 0;

// The body reads g_extra each time it runs, so a test changes the layout by setting g_extra and
// then calling tk_request_rebuild and tk_step. Each extra spacer has no size, yet it takes one
// node index and adds one root gap of 8 px, which moves the widgets after it by one index and 8 px
// down.
FnBuild shifting_build() {
    FnBuild b;
    b.body = [] {
        const std::int64_t root = tk_content_root();
        for (int i = 0; i < g_extra; ++i) tk_spacer(root, 0, 0);
        tk_text_field(root, FIELD, 200, "query");
        const std::int64_t big = tk_button(root, "Big", BIG);
        // The height matters to the press tests: with 100 px, the centre is still inside after a
        // shift of one gap, while a point near the top edge falls outside after two.
        tk_set_size(big, 200, 100);
        tk_button(root, "Other", OTHER);
    };
    return b;
}

class RebuildTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // g_extra is a global that outlives a test, so it goes back to 0 here; otherwise the first
        // build of the next test would start already shifted.
        g_extra = 0;
    }
};

TEST_F(RebuildTest, FocusIsFoundAgainByIdWhenTheNodeIndexChanges) {
    FnBuild b = shifting_build();
    ASSERT_TRUE(start(400, 400, &b.head));
    tk_step();
    // Focus is set only after the step above, because the nodes do not exist until the first step
    // has run the build.
    tk_focus_widget(FIELD);
    EXPECT_EQ(tk_focused_widget(), FIELD);
    const std::int64_t before = tk_node_of_widget(FIELD);
    g_extra = 3;
    tk_request_rebuild();
    tk_step();
    const std::int64_t after = tk_node_of_widget(FIELD);
    // The three spacers come before the field, so its index grows by exactly 3. This also proves
    // that the index really changed, without which the focus checks below would show nothing.
    EXPECT_EQ(after, before + 3);
    EXPECT_EQ(tk_focused_widget(), FIELD);
    // The input controller holds focus as a node index and the node carries its own focused flag,
    // so both are checked separately from the id that tk_focused_widget answers.
    EXPECT_EQ(input_ctl_focused(tk_input()), static_cast<std::uint64_t>(after));
    EXPECT_TRUE(node_is_focused(scene_ui(tk_scene(), static_cast<std::uint64_t>(after))));
    // The field's registry entry follows the new node; its text survived.
    EXPECT_EQ(tk_state()->fields.slot[tk_field_slot(FIELD)].node, after);
    EXPECT_STREQ(tk_field_text(FIELD), "query");
}

TEST_F(RebuildTest, APressHeldAcrossARebuildStillLooksPressedAndActivatesOnRelease) {
    FnBuild b = shifting_build();
    ASSERT_TRUE(start(400, 400, &b.head));
    tk_step();
    const Box big = widget_box(BIG);
    const int px = static_cast<int>(big.cx()), py = static_cast<int>(big.cy());
    k().pointer(handle(), plat::EV_BUTTON_DOWN, px, py, plat::PTR_PRIMARY);
    // A press alone activates nothing, so the step answers 0. The id is answered only by the step
    // that handles the release, at the end of the test.
    EXPECT_EQ(tk_step(), 0);
    g_extra = 1;  // shifts the button by one gap; the pointer stays inside
    tk_request_rebuild();
    tk_step();
    // No press is left waiting once the step has rebuilt the scene: it has been handed to the new
    // node, whose pressed flag is checked next.
    EXPECT_EQ(tk_pending_press(), 0u);
    const std::int64_t n = tk_node_of_widget(BIG);
    EXPECT_TRUE(node_is_pressed(scene_ui(tk_scene(), static_cast<std::uint64_t>(n))));
    // The release uses the coordinates of the press. The button has moved 8 px down, so the
    // pointer is now 42 px below its top edge instead of 50, still inside, and the release counts
    // as a click.
    k().pointer(handle(), plat::EV_BUTTON_UP, px, py, 0);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(BIG));
}

TEST_F(RebuildTest, APressIsNotRestoredWhenThePointerIsNoLongerOverTheWidget) {
    FnBuild b = shifting_build();
    ASSERT_TRUE(start(400, 400, &b.head));
    tk_step();
    const Box big = widget_box(BIG);
    // The press is 2 px below the top edge. After the 16 px shift the same point lies 14 px above
    // the button, so the rebuilt node must not take the press over.
    k().pointer(handle(), plat::EV_BUTTON_DOWN, static_cast<int>(big.cx()),
                static_cast<int>(big.y + 2), plat::PTR_PRIMARY);
    tk_step();
    g_extra = 2;  // moves the button 16 px down, away from the pointer
    tk_request_rebuild();
    tk_step();
    const std::int64_t n = tk_node_of_widget(BIG);
    EXPECT_FALSE(node_is_pressed(scene_ui(tk_scene(), static_cast<std::uint64_t>(n))));
}

TEST_F(RebuildTest, DefaultButtonsGetTheAccentRuleAndAtMostEightFocusRings) {
    FnBuild b;
    b.body = [] {
        // The ids run from 101 to 109, one more than the focus ring list can hold.
        for (std::uint64_t i = 1; i <= 9; ++i) tk_default_button(tk_content_root(), "D", 100 + i);
    };
    ASSERT_TRUE(start(400, 800, &b.head));
    tk_step();
    // The style sheet takes a rule for all nine buttons, while the ring list stops at eight. The
    // last button, 109, therefore gets its accent colours but no ring entry.
    EXPECT_EQ(style_sheet_count(tk_style_sheet()), 9u);
    EXPECT_EQ(tk_state()->focus_ring_count, 8u);
    EXPECT_TRUE(tk_focus_ring_has(108));
    EXPECT_FALSE(tk_focus_ring_has(109));
    // Rules are indexed from 0 in the order in which they were added, so rule 8 belongs to the
    // ninth button, id 109.
    const StyleRule* r = style_sheet_rule(tk_style_sheet(), 8);
    EXPECT_EQ(r->sel.id, 109);
    EXPECT_EQ(r->decl.style.text_colour, style_palette(UI_PAL_TEXT_ON_ACCENT));
    EXPECT_TRUE(node_is_checked(scene_ui(tk_scene(), tk_node_of_widget(109))));
    // A rebuild empties the sheet and the ring list before the build adds them again.
    tk_request_rebuild();
    tk_step();
    // If the old rules were kept, the sheet would now hold 18 of them.
    EXPECT_EQ(style_sheet_count(tk_style_sheet()), 9u);
    EXPECT_EQ(tk_state()->focus_ring_count, 8u);
}

TEST_F(RebuildTest, BuildersMakeTheirNodes) {
    std::int64_t root = -1, row = -1, spacer = -1, sep = -1, line = -1, button = -1, icon = -1;
    FnBuild b;
    // The body runs inside tk_step, not inside start, so the indices captured by reference are
    // still -1 until the step below returns. The captured locals must stay alive for as long as
    // the build can run.
    b.body = [&] {
        root = tk_content_root();
        row = tk_row(root);
        spacer = tk_spacer(row, 30, 20);
        sep = tk_separator(root);
        line = tk_text_line(root, "Text");
        button = tk_button(row, "Press", 5);
        icon = tk_icon_button(row, 0xE700, "Settings", 6);
    };
    ASSERT_TRUE(start(400, 300, &b.head));
    tk_step();
    Scene* sc = tk_scene();
    const SceneNode* r = scene_node(sc, static_cast<std::uint64_t>(root));
    EXPECT_EQ(r->kind, SCENE_BOX);
    EXPECT_EQ(r->flex.direction, FLEX_COLUMN);
    EXPECT_EQ(r->flex.align_items, FLEX_ALIGN_STRETCH);
    EXPECT_EQ(r->flex.pad_left, 8);
    EXPECT_EQ(r->flex.gap, 8);
    const SceneNode* rw = scene_node(sc, static_cast<std::uint64_t>(row));
    EXPECT_EQ(rw->flex.direction, FLEX_ROW);
    EXPECT_EQ(rw->flex.justify, FLEX_JUSTIFY_START);
    EXPECT_EQ(rw->flex.align_items, FLEX_ALIGN_CENTRE);
    EXPECT_EQ(scene_node(sc, static_cast<std::uint64_t>(spacer))->pref_w, 30);
    const SceneNode* s = scene_node(sc, static_cast<std::uint64_t>(sep));
    EXPECT_EQ(s->kind, SCENE_CONTROL);
    EXPECT_EQ(s->ui.kind, 15);
    EXPECT_EQ(s->pref_h, 1);
    const SceneNode* l = scene_node(sc, static_cast<std::uint64_t>(line));
    EXPECT_EQ(l->kind, SCENE_TEXT);
    EXPECT_EQ(l->pref_h, 24);
    EXPECT_EQ(std::string(l->ui.text, l->ui.text_len), "Text");
    const SceneNode* bt = scene_node(sc, static_cast<std::uint64_t>(button));
    EXPECT_EQ(bt->ui.kind, 2);
    EXPECT_EQ(bt->user_id, 5);
    const SceneNode* ic = scene_node(sc, static_cast<std::uint64_t>(icon));
    EXPECT_EQ(ic->ui.value, 0xE700);
    EXPECT_EQ(std::string(ic->ui.text, ic->ui.text_len), "Settings");
    EXPECT_EQ(ic->paint_enabled, 1u);
    EXPECT_EQ(tk_node_of_widget(6), icon);
    // An unknown id answers -1. So does id 0, although the root and the row have no id: 0 means
    // "no id" and never matches a node.
    EXPECT_EQ(tk_node_of_widget(77), -1);
    EXPECT_EQ(tk_node_of_widget(0), -1);
}

// The root's padding of 8 px on each side leaves 416 - 16 = 400 px for the row. With a basis of 0
// each spacer gets half, 200 px. Were the preferred widths 10 and 50 the basis, the remaining 340
// px would be split and the result would be 180 and 220.
TEST_F(RebuildTest, GrowSharesTheFreeSpaceEqually) {
    std::int64_t a = -1, c = -1;
    FnBuild b;
    b.body = [&] {
        const std::int64_t row = tk_row(tk_content_root());
        a = tk_spacer(row, 10, 10);
        c = tk_spacer(row, 50, 10);
        tk_set_grow(a, 1);
        tk_set_grow(c, 1);
        // The row's own gap and padding must be 0, or they would take their share out of the 400
        // px.
        tk_set_gap(row, 0);
        tk_set_padding(row, 0);
    };
    ASSERT_TRUE(start(416, 100, &b.head));
    tk_step();
    const SceneNode* na = scene_node(tk_scene(), static_cast<std::uint64_t>(a));
    // Grow and shrink factors are stored in thousandths, so a grow of 1 becomes 1000.
    EXPECT_EQ(na->grow, 1000);
    EXPECT_EQ(na->shrink, 1000);
    EXPECT_EQ(na->basis, 0);
    EXPECT_EQ(tk_node_w(a), tk_node_w(c));
    EXPECT_EQ(tk_node_w(a), 200u);
}

TEST_F(RebuildTest, IntegerGeometry) {
    std::int64_t n = -1;
    FnBuild b;
    b.body = [&] { n = tk_spacer(tk_content_root(), 10, 10); };
    ASSERT_TRUE(start(200, 100, &b.head));
    tk_step();
    // The geometry is written straight into the node after layout. No step may run before the
    // checks, since a new layout could replace these values.
    SceneNode* node = scene_node(tk_scene(), static_cast<std::uint64_t>(n));
    node->x = -5;
    node->y = 7.9;
    node->w = 99.7;
    node->h = 0.4;
    // A negative position reads as 2^40 exactly, not as 2^40 - 5: the amount below zero is lost.
    // Positive values are cut, not rounded, so 7.9 gives 7 and 99.7 gives 99.
    EXPECT_EQ(tk_node_x(n), 1099511627776u);
    EXPECT_EQ(tk_node_y(n), 7u);
    EXPECT_EQ(tk_node_w(n), 99u);
    EXPECT_EQ(tk_node_h(n), 0u);
    // The index -1, which a failed builder or lookup answers, can be passed to the geometry
    // queries and reads as 0.
    EXPECT_EQ(tk_node_x(-1), 0u);
}

TEST_F(RebuildTest, AFullSceneMakesBuildersAnswerMinusOne) {
    std::int64_t last_line = 0, button = 0, field = 0, row = 0;
    FnBuild b;
    b.body = [&] {
        const std::int64_t root = tk_content_root();
        // The count starts at 1 because the root already holds index 0. The loop fills the scene
        // exactly, and its last line gets index SCENE_CAP - 1.
        for (std::uint64_t i = 1; i < SCENE_CAP; ++i) last_line = tk_text_line(root, "x");
        button = tk_button(root, "late", 9);
        field = tk_text_field(root, 10, 100, "late");
        row = tk_row(root);
    };
    ASSERT_TRUE(start(200, 100, &b.head));
    tk_step();
    EXPECT_EQ(last_line, static_cast<std::int64_t>(SCENE_CAP - 1));
    EXPECT_EQ(button, -1);
    EXPECT_EQ(field, -1);
    EXPECT_EQ(row, -1);
    // A field that got no node takes no registry slot either, so a failed builder leaves no
    // half-made entry behind.
    EXPECT_EQ(tk_field_slot(10), -1);
}

TEST_F(RebuildTest, WidgetAtAndFocusQueries) {
    FnBuild b = shifting_build();
    ASSERT_TRUE(start(400, 400, &b.head));
    tk_step();
    const Box big = widget_box(BIG);
    EXPECT_EQ(
        tk_widget_at(static_cast<std::int64_t>(big.cx()), static_cast<std::int64_t>(big.cy())),
        BIG);
    EXPECT_EQ(tk_widget_at(2, 2), 0u);  // the root's padding: a node without an id
    EXPECT_EQ(tk_focused_widget(), 0u);
    tk_focus_widget(999);  // no such widget: nothing changes
    EXPECT_EQ(tk_focused_widget(), 0u);
    tk_focus_widget(OTHER);
    EXPECT_EQ(tk_focused_widget(), OTHER);
}

}  // namespace
