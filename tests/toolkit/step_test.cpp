// The frame step: first frame, right presses, activations by click and key, the loop's
// stop rule, the wheel, pending accessibility activations and the small queries.
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_field.h"
#include "tests/toolkit/fixture.h"

namespace {

using plat::sim::Key;

constexpr std::uint64_t ONE = 41, TWO = 42, FIELD = 43;

class StepTest : public ToolkitTest {
  protected:
    void start_app() {
        build_.body = [] {
            const std::int64_t root = tk_content_root();
            const std::int64_t row = tk_row(root);
            tk_set_size(tk_button(row, "One", ONE), 100, 40);
            tk_set_size(tk_button(row, "Two", TWO), 100, 40);
            tk_text_field(root, FIELD, 200, "");
        };
        ASSERT_TRUE(start(400, 300, &build_.head));
        tk_step();
    }
    void click(std::uint64_t id, bool right = false) {
        const Box b = widget_box(id);
        k().click(handle(), static_cast<int>(b.cx()), static_cast<int>(b.cy()), right);
    }
    FnBuild build_;
};

TEST_F(StepTest, TheFirstStepRebuildsAndPaintsWithoutEvents) {
    FnBuild b;
    ASSERT_TRUE(start(200, 100, &b.head));
    EXPECT_EQ(tk_step(), 0);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(tk_state()->paint_count, 1u);
    EXPECT_EQ(tk_step(), 0);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(tk_state()->paint_count, 1u);
}

TEST_F(StepTest, ARightPressReturnsTheContextCodeAndTouchesNothing) {
    start_app();
    tk_focus_widget(TWO);
    click(ONE, true);
    EXPECT_EQ(tk_step(), TK_RESULT_CONTEXT);
    const Box b = widget_box(ONE);
    EXPECT_EQ(tk_context_x(), static_cast<std::int64_t>(b.cx()));
    EXPECT_EQ(tk_context_y(), static_cast<std::int64_t>(b.cy()));
    EXPECT_EQ(tk_focused_widget(), TWO);
    EXPECT_EQ(input_pressed(&tk_input()->input), -1);
    // Both buttons at once are an ordinary left press.
    k().pointer(handle(), plat::EV_BUTTON_DOWN, static_cast<int>(b.cx()), static_cast<int>(b.cy()),
                plat::PTR_PRIMARY | plat::PTR_SECONDARY);
    k().pointer(handle(), plat::EV_BUTTON_UP, static_cast<int>(b.cx()), static_cast<int>(b.cy()),
                0);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(ONE));
}

TEST_F(StepTest, ClicksAndKeysActivateWidgets) {
    start_app();
    click(ONE);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(ONE));
    // A click followed by a move in the same pass still reports the click.
    click(TWO);
    k().move(handle(), 5, 5);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(TWO));
    // Two clicks in one pass: the second wins.
    click(ONE);
    click(TWO);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(TWO));
    // Enter and Space on a focused button.
    tk_focus_widget(ONE);
    k().key(handle(), Key::Enter);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(ONE));
    k().key_bytes(handle(), " ");
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(ONE));
    // Tab moves the focus on; an unknown key does nothing.
    k().key(handle(), Key::Tab);
    EXPECT_EQ(tk_step(), 0);
    EXPECT_EQ(tk_focused_widget(), TWO);
}

TEST_F(StepTest, AKeyWithAResultLeavesTheRemainingEventsQueued) {
    start_app();
    tk_focus_widget(ONE);
    k().key(handle(), Key::Enter);
    k().key(handle(), Key::Tab);
    const std::uint64_t keys = tk_key_count();
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(ONE));
    EXPECT_EQ(tk_key_count(), keys + 1);
    EXPECT_EQ(tk_focused_widget(), ONE);
    EXPECT_EQ(tk_step(), 0);
    EXPECT_EQ(tk_key_count(), keys + 2);
    EXPECT_EQ(tk_focused_widget(), TWO);
}

// Every counted key of a step stays readable in order, and the step tells which of them
// came before the event that gave its result.
TEST_F(StepTest, EveryKeyOfAStepIsKeptWithItsPlaceBeforeOrAfterTheResult) {
    start_app();
    tk_focus_widget(FIELD);
    const std::uint64_t base = tk_key_count();
    k().key(handle(), Key::Down);
    k().key(handle(), Key::Down);
    k().key_bytes(handle(), "ab");
    k().key(handle(), Key::Enter);  // Enter in the field: the field's id
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(FIELD));
    ASSERT_EQ(tk_key_count(), base + 5);
    const std::uint64_t codes[] = {TK_KEY_DOWN, TK_KEY_DOWN, 'a', 'b', TK_KEY_ENTER};
    for (std::uint64_t i = 0; i < 5; ++i) EXPECT_EQ(tk_key_code(base + 1 + i), codes[i]) << i;
    EXPECT_EQ(tk_keys_before_result(), base + 4);  // Enter itself gave the result
    EXPECT_EQ(tk_key_code(0), 0u);
    EXPECT_EQ(tk_key_code(base + 6), 0u);  // not reached yet

    // A click with keys before and after it; no result: the count at the start.
    const std::uint64_t b2 = tk_key_count();
    k().key(handle(), Key::Up);
    click(ONE);
    k().key_bytes(handle(), "c");
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(ONE));
    EXPECT_EQ(tk_key_count(), b2 + 2);
    EXPECT_EQ(tk_keys_before_result(), b2 + 1);
    EXPECT_EQ(tk_key_code(b2 + 2), static_cast<std::uint64_t>('c'));
    k().key(handle(), Key::Tab);
    EXPECT_EQ(tk_step(), 0);
    EXPECT_EQ(tk_keys_before_result(), b2 + 2);

    // Only the last TK_KEY_RECENT keys are kept.
    for (std::uint64_t i = 0; i < TK_KEY_RECENT; ++i) {
        k().key_bytes(handle(), "x");
        tk_step();
    }
    const std::uint64_t n = tk_key_count();
    EXPECT_EQ(tk_key_code(n - TK_KEY_RECENT + 1), static_cast<std::uint64_t>('x'));
    EXPECT_EQ(tk_key_code(n - TK_KEY_RECENT), 0u);
}

TEST_F(StepTest, APendingAccessibilityActivationLosesToAKeyAndIsClearedEitherWay) {
    start_app();
    tk_state()->pending_activation = TWO;
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(TWO));
    EXPECT_EQ(tk_step(), 0);
    tk_focus_widget(ONE);
    tk_state()->pending_activation = TWO;
    k().key(handle(), Key::Enter);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(ONE));
    EXPECT_EQ(tk_state()->pending_activation, 0u);
    EXPECT_EQ(tk_step(), 0);
}

TEST_F(StepTest, AHeldBackResultIsReturnedByTheNextStepBeforeItsEvents) {
    start_app();
    tk_state()->deferred_result = TWO;
    click(ONE);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(TWO));
    EXPECT_EQ(tk_state()->deferred_result, 0);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(ONE));  // the click waited
}

TEST_F(StepTest, ClicksOnTextFieldsReportNothing) {
    start_app();
    click(FIELD);
    EXPECT_EQ(tk_step(), 0);
    EXPECT_EQ(tk_focused_widget(), FIELD);
}

TEST_F(StepTest, TheWheelScrollsATableByThreeRowsPerNotch) {
    start_app();
    // A table registered over the second button's node.
    TkTables& tb = tk_state()->tables;
    tb.count = 1;
    tb.table[0].node = tk_node_of_widget(TWO);
    tb.table[0].rows = 100;
    tb.table[0].first_row = 0;
    const Box b = widget_box(TWO);
    EXPECT_EQ(tk_table_at(static_cast<std::int64_t>(b.cx()), static_cast<std::int64_t>(b.cy())), 0);
    EXPECT_EQ(tk_table_at(0, 0), -1);
    TkEvent ev{TK_EV_WHEEL_Y, 0, static_cast<std::int64_t>(b.cx()),
               static_cast<std::int64_t>(b.cy()), -40};
    tk_wheel(&ev);
    EXPECT_EQ(tb.table[0].first_row, 48u);  // 16 notches at most
    ev.mods = 2;
    tk_wheel(&ev);
    EXPECT_EQ(tb.table[0].first_row, 42u);
    ev.mods = 30;
    tk_wheel(&ev);
    EXPECT_EQ(tb.table[0].first_row, 0u);
    tb.table[0].first_row = 99;  // showing its last row (one fits the 40-px node)
    ev.mods = -2;
    tk_wheel(&ev);
    EXPECT_EQ(tb.table[0].first_row, 99u);
    tb.count = 0;
}

TEST_F(StepTest, NavigationCodes) {
    const std::pair<std::uint64_t, std::uint64_t> codes[] = {
        {9, 1}, {13, 2}, {257, 3}, {258, 4}, {259, 5}, {260, 6}, {261, 0}, {27, 0}, {32, 0}};
    for (auto [key, code] : codes) EXPECT_EQ(tk_nav_code(key), code) << key;
}

TEST_F(StepTest, PointerLeaveForgetsTheHoverAndRepaints) {
    start_app();
    const Box b = widget_box(ONE);
    k().move(handle(), static_cast<int>(b.cx()), static_cast<int>(b.cy()));
    tk_step();
    EXPECT_TRUE(node_is_hover(scene_ui(tk_scene(), tk_node_of_widget(ONE))));
    const std::uint64_t painted = tk_state()->paint_count;
    tk_pointer_leave();
    tk_step();
    EXPECT_FALSE(node_is_hover(scene_ui(tk_scene(), tk_node_of_widget(ONE))));
    EXPECT_EQ(tk_state()->paint_count, painted + 1);
}

TEST_F(StepTest, PaintLogWritesADownLineForEveryPress) {
    put("/etc/paintlog", "");
    start_app();
    click(ONE);
    tk_step();
    EXPECT_EQ(lines("glim: down n="), std::vector<std::string>{"glim: down n=1"});
}

}  // namespace
