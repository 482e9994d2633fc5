// The interaction state over a plain array of nodes: hover, press, click, focus, Tab
// order, keys on sliders and radio runs, drags and the dirty list.
#include "lib/glim/scene/input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Nodes laid out in a row, 100 wide each, 40 high, at x = 100 i.
struct Row {
    std::vector<UiNode> nodes;
    InputState st;
    explicit Row(std::vector<std::int32_t> kinds) {
        nodes.resize(kinds.size());
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            node_init(&nodes[i], kinds[i]);
            node_set_rect(&nodes[i], 100.0 * static_cast<double>(i), 0, 100, 40);
            nodes[i].user_id = static_cast<std::int32_t>(i + 1);
        }
        input_init(&st);
        input_bind(&st, nodes.data(), nodes.size());
    }
    UiNode& operator[](std::size_t i) { return nodes[i]; }
    std::vector<std::int64_t> dirty() {
        std::int64_t out[INPUT_DIRTY_MAX];
        const std::uint64_t c = input_dirty_take(&st, out);
        if (c == INPUT_DIRTY_ALL) return {-255};
        return std::vector<std::int64_t>(out, out + c);
    }
};

constexpr std::int32_t BOX = 0, LABEL = 1, BUTTON = 2, SWITCH = 3, CHECK = 4, RADIO = 5, FIELD = 6,
                       SLIDER = 7, PROGRESS = 8, TAB = 11, SCROLLBAR = 14;

TEST(InputState, HoverFollowsThePointer) {
    Row r({BUTTON, BUTTON, BUTTON});
    EXPECT_EQ(input_move(&r.st, 150, 10), INPUT_REPAINT);
    EXPECT_TRUE(node_is_hover(&r[1]));
    EXPECT_EQ(r.dirty(), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(input_move(&r.st, 160, 10), 0u);
    EXPECT_EQ(input_move(&r.st, 250, 10), INPUT_REPAINT);
    EXPECT_FALSE(node_is_hover(&r[1]));
    EXPECT_TRUE(node_is_hover(&r[2]));
    EXPECT_EQ(r.dirty(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(input_move(&r.st, 250, 500), INPUT_REPAINT);
    EXPECT_EQ(r.st.hovered, -1);
    EXPECT_EQ(input_leave(&r.st), 0u);
    // Disabled nodes are not hit; overlapping nodes: the highest index wins.
    node_set_disabled(&r[0], true);
    EXPECT_EQ(input_hit_top(&r.st, 50, 10), -1);
    node_set_rect(&r[2], 0, 0, 300, 40);
    EXPECT_EQ(input_hit_top(&r.st, 150, 10), 2);
}

TEST(InputState, ClickCycle) {
    Row r({BUTTON, CHECK, BOX});
    // Empty space: repaint only; with something focused the focus goes.
    EXPECT_EQ(input_press(&r.st, 500, 10), INPUT_REPAINT);
    EXPECT_EQ(input_press(&r.st, 150, 10), INPUT_FOCUS | INPUT_REPAINT);
    EXPECT_TRUE(node_is_pressed(&r[1]));
    EXPECT_TRUE(node_is_focused(&r[1]));
    EXPECT_EQ(input_release(&r.st, 150, 10), 7u);  // activated, value changed, repaint
    EXPECT_EQ(r[1].value, 1);
    EXPECT_TRUE(node_is_checked(&r[1]));
    EXPECT_FALSE(node_is_pressed(&r[1]));
    EXPECT_EQ(input_press(&r.st, 500, 10), INPUT_FOCUS | INPUT_REPAINT);
    EXPECT_EQ(r.st.focused, -1);

    // Moving off the pressed node drops its pressed look; back on restores it; a
    // release elsewhere activates nothing.
    input_press(&r.st, 50, 10);
    EXPECT_EQ(input_move(&r.st, 250, 10), INPUT_REPAINT);
    EXPECT_FALSE(node_is_pressed(&r[0]));
    input_move(&r.st, 60, 10);
    EXPECT_TRUE(node_is_pressed(&r[0]));
    EXPECT_EQ(input_release(&r.st, 250, 10), INPUT_REPAINT);
    EXPECT_EQ(input_release(&r.st, 250, 10), 0u);
    // A button activates with bit 4 only.
    input_press(&r.st, 50, 10);
    EXPECT_EQ(input_release(&r.st, 50, 10), INPUT_ACTIVATED | INPUT_REPAINT);
    // The release hit test asks only the pressed node: a node above it does not matter.
    node_set_rect(&r[2], 0, 0, 300, 40);
    input_press(&r.st, 150, 10);  // node 2 (a box) is on top now
    EXPECT_EQ(r.st.pressed, 2);
}

TEST(InputState, LeaveKeepsThePressAndCancelDropsIt) {
    Row r({CHECK, BUTTON});
    input_move(&r.st, 50, 10);
    input_press(&r.st, 50, 10);
    r.dirty();
    EXPECT_EQ(input_leave(&r.st), INPUT_REPAINT);
    EXPECT_FALSE(node_is_hover(&r[0]));
    EXPECT_FALSE(node_is_pressed(&r[0]));
    EXPECT_EQ(r.st.pressed, 0);
    EXPECT_EQ(input_release(&r.st, 50, 10), 7u);
    EXPECT_EQ(r[0].value, 1);

    input_press(&r.st, 150, 10);
    EXPECT_EQ(input_cancel(&r.st), INPUT_REPAINT);
    EXPECT_EQ(r.st.pressed, -1);
    EXPECT_FALSE(node_is_pressed(&r[1]));
    EXPECT_EQ(input_release(&r.st, 150, 10), 0u);
    EXPECT_EQ(input_cancel(&r.st), 0u);
}

TEST(InputState, ActivationByKind) {
    Row r({SWITCH, CHECK, RADIO, TAB, BUTTON, SLIDER});
    struct Case {
        std::size_t i;
        std::uint32_t bits;
        std::int64_t value;
        bool checked;
    } first[] = {{0, 2, 1, true}, {1, 2, 1, true},  {2, 2, 1, true},
                 {3, 2, 0, true}, {4, 0, 0, false}, {5, 0, 0, false}};
    for (const Case& c : first) {
        EXPECT_EQ(input_activate(&r.st, &r[c.i]), c.bits) << c.i;
        EXPECT_EQ(r[c.i].value, c.value) << c.i;
        EXPECT_EQ(node_is_checked(&r[c.i]), c.checked) << c.i;
    }
    // Switches and checkboxes toggle; radios and tabs stay on.
    for (std::size_t i : {0, 1, 2, 3}) input_activate(&r.st, &r[i]);
    EXPECT_EQ(r[0].value, 0);
    EXPECT_FALSE(node_is_checked(&r[1]));
    EXPECT_EQ(r[2].value, 1);
    EXPECT_TRUE(node_is_checked(&r[3]));
    r[1].value = 2;
    input_activate(&r.st, &r[1]);
    EXPECT_EQ(r[1].value, 0);
}

TEST(InputState, FocusAndTabOrder) {
    Row r({LABEL, BUTTON, BOX, FIELD, PROGRESS, CHECK});
    node_set_disabled(&r[5], true);
    EXPECT_EQ(input_tab(&r.st, false), INPUT_FOCUS | INPUT_REPAINT);
    EXPECT_EQ(r.st.focused, 1);
    EXPECT_EQ(input_tab(&r.st, false), 9u);
    EXPECT_EQ(r.st.focused, 3);
    EXPECT_EQ(input_tab(&r.st, false), 9u);  // wraps past the disabled checkbox
    EXPECT_EQ(r.st.focused, 1);
    EXPECT_EQ(input_tab(&r.st, true), 9u);
    EXPECT_EQ(r.st.focused, 3);
    EXPECT_TRUE(node_is_focused(&r[3]));
    EXPECT_FALSE(node_is_focused(&r[1]));
    input_set_focus(&r.st, -1);
    EXPECT_EQ(input_tab(&r.st, true), 9u);  // Shift+Tab from nothing: the last one
    EXPECT_EQ(r.st.focused, 3);

    // A lone focusable node keeps the focus: result 0.
    Row lone({LABEL, BUTTON, LABEL});
    input_tab(&lone.st, false);
    EXPECT_EQ(input_tab(&lone.st, false), 0u);
    EXPECT_EQ(lone.st.focused, 1);
    Row none({LABEL, BOX});
    EXPECT_EQ(input_tab(&none.st, false), 0u);
    Row empty({});
    EXPECT_EQ(input_tab(&empty.st, false), 0u);

    // Focus on a disabled node becomes none; an index beyond the count is kept as is.
    EXPECT_EQ(input_set_focus(&r.st, 5), 9u);
    EXPECT_EQ(r.st.focused, -1);
    EXPECT_EQ(input_set_focus(&r.st, -1), 0u);
    EXPECT_EQ(input_set_focus(&r.st, 40), 9u);
    EXPECT_EQ(r.st.focused, 40);
    EXPECT_EQ(input_key(&r.st, INPUT_KEY_RIGHT), 0u);
    EXPECT_EQ(input_activate_focused(&r.st), 0u);
    EXPECT_EQ(input_tab(&r.st, false), 9u);  // (40 + 1) mod 6 = 5 disabled, then 0, 1
    EXPECT_EQ(r.st.focused, 1);
}

TEST(InputState, TabFollowsAFocusOrder) {
    Row r({BUTTON, BUTTON, BUTTON, BUTTON});
    const std::int64_t order[] = {3, 9, 1, 0};
    r.st.focus_order = order;
    r.st.focus_order_count = 4;
    input_tab(&r.st, false);
    EXPECT_EQ(r.st.focused, 3);
    input_tab(&r.st, false);  // 9 is not a node
    EXPECT_EQ(r.st.focused, 1);
    input_tab(&r.st, false);
    EXPECT_EQ(r.st.focused, 0);
    input_tab(&r.st, false);
    EXPECT_EQ(r.st.focused, 3);
    input_tab(&r.st, true);
    EXPECT_EQ(r.st.focused, 0);
    input_set_focus(&r.st, 2);  // not in the list: start from the beginning
    input_tab(&r.st, true);
    EXPECT_EQ(r.st.focused, 0);
    // Binding clears the order and keeps the focus.
    input_bind(&r.st, r.nodes.data(), 4);
    EXPECT_EQ(r.st.focus_order, nullptr);
    EXPECT_EQ(r.st.focused, 0);
}

TEST(InputState, SliderKeys) {
    Row r({SLIDER, SCROLLBAR});
    input_set_focus(&r.st, 0);
    struct Case {
        std::int32_t key;
        std::int64_t from, to;
        std::uint32_t bits;
    } cases[] = {
        {INPUT_KEY_HOME, 0, 0, 0},
        {INPUT_KEY_END, 0, 1000, 3},
        {INPUT_KEY_PAGE_UP, 500, 600, 3},
        {INPUT_KEY_PAGE_DOWN, 500, 400, 3},
        {INPUT_KEY_UP, 500, 510, 3},
        {INPUT_KEY_RIGHT, 500, 510, 3},
        {INPUT_KEY_DOWN, 500, 490, 3},
        {INPUT_KEY_LEFT, 5, 0, 3},
        {INPUT_KEY_PAGE_UP, 950, 1000, 3},
        {INPUT_KEY_END, 1000, 1000, 0},
        {99, 500, 500, 0},
    };
    for (const Case& c : cases) {
        r[0].value = c.from;
        EXPECT_EQ(input_key(&r.st, c.key), c.bits) << c.key << " from " << c.from;
        EXPECT_EQ(r[0].value, c.to) << c.key << " from " << c.from;
    }
    input_set_focus(&r.st, 1);
    r[1].value = 0;
    EXPECT_EQ(input_key(&r.st, INPUT_KEY_DOWN), 0u);
    EXPECT_EQ(input_key(&r.st, INPUT_KEY_UP), 3u);
    node_set_disabled(&r[1], true);
    EXPECT_EQ(input_key(&r.st, INPUT_KEY_UP), 0u);
}

TEST(InputState, RadioRuns) {
    Row r({BUTTON, RADIO, RADIO, RADIO, BUTTON, RADIO});
    r[1].value = 1;
    node_set_checked(&r[1], true);
    input_set_focus(&r.st, 3);
    // Right on the last radio of the run wraps to the first.
    EXPECT_EQ(input_key(&r.st, INPUT_KEY_RIGHT), 11u);
    EXPECT_EQ(r.st.focused, 1);
    EXPECT_EQ(r[1].value, 1);
    EXPECT_EQ(r[3].value, 0);
    // A disabled radio is skipped; the others of the run are cleared.
    node_set_disabled(&r[2], true);
    EXPECT_EQ(input_key(&r.st, INPUT_KEY_DOWN), 11u);
    EXPECT_EQ(r.st.focused, 3);
    EXPECT_EQ(r[1].value, 0);
    EXPECT_FALSE(node_is_checked(&r[1]));
    EXPECT_TRUE(node_is_checked(&r[3]));
    EXPECT_EQ(input_key(&r.st, INPUT_KEY_UP), 11u);
    EXPECT_EQ(r.st.focused, 1);
    EXPECT_EQ(input_key(&r.st, INPUT_KEY_HOME), 0u);
    // A run of one: nothing moves.
    input_set_focus(&r.st, 5);
    EXPECT_EQ(input_key(&r.st, INPUT_KEY_RIGHT), 0u);
    EXPECT_EQ(input_radio_step(&r.st, 5, true), 5);
    // The run ends at the button: stepping from 3 goes round to 1.
    node_set_disabled(&r[2], false);
    EXPECT_EQ(input_radio_step(&r.st, 3, true), 1);
    EXPECT_EQ(input_radio_step(&r.st, 1, false), 3);
    EXPECT_EQ(input_radio_step(&r.st, 99, false), 99);
}

TEST(InputState, SliderDrag) {
    Row r({SLIDER, BUTTON});
    node_set_rect(&r[0], 0, 0, 300, 24);
    node_set_rect(&r[1], 400, 0, 100, 40);
    // The knob is the cross size: values run over 276 pixels from x = 12.
    EXPECT_EQ(input_slider_value_at(&r[0], 12, 5), 0);
    EXPECT_EQ(input_slider_value_at(&r[0], 150, 5), 500);
    EXPECT_EQ(input_slider_value_at(&r[0], 288, 5), 1000);
    EXPECT_EQ(input_slider_value_at(&r[0], 13, 5), 3);  // truncated
    EXPECT_EQ(input_slider_value_at(&r[0], -50, 5), 0);
    EXPECT_EQ(input_slider_value_at(&r[0], 999, 5), 1000);
    UiNode square;
    node_init(&square, SLIDER);
    node_set_rect(&square, 0, 0, 20, 20);
    EXPECT_EQ(input_slider_value_at(&square, 15, 15), 0);
    UiNode vertical;
    node_init(&vertical, SLIDER);
    node_set_rect(&vertical, 0, 100, 20, 220);
    EXPECT_EQ(input_slider_value_at(&vertical, 0, 210), 500);  // grows downward

    EXPECT_EQ(input_press(&r.st, 150, 5), 11u);
    EXPECT_EQ(r[0].value, 500);
    EXPECT_EQ(r.st.dragged, 0);
    // The drag follows the pointer outside the node; hover does not change.
    EXPECT_EQ(input_move(&r.st, 1000, 500), 3u);
    EXPECT_EQ(r[0].value, 1000);
    EXPECT_EQ(r.st.hovered, -1);
    EXPECT_EQ(input_move(&r.st, 1200, 500), 0u);
    EXPECT_EQ(input_release(&r.st, 1200, 500), INPUT_REPAINT);
    EXPECT_EQ(r.st.dragged, -1);
    EXPECT_EQ(input_drag_end(&r.st), 0u);
    // A press that does not change the value.
    r[0].value = 500;
    EXPECT_EQ(input_press(&r.st, 150, 5), 1u);  // already focused, same value
    EXPECT_EQ(input_drag_end(&r.st), INPUT_REPAINT);
}

TEST(InputState, DirtyList) {
    Row r({BUTTON});
    for (std::int64_t i : {3, 1, 3, -1, 2}) input_dirty_add(&r.st, i);
    EXPECT_EQ(r.dirty(), (std::vector<std::int64_t>{3, 1, 2}));
    EXPECT_EQ(r.dirty(), (std::vector<std::int64_t>{}));
    for (std::int64_t i = 0; i < 6; ++i) input_dirty_add(&r.st, i);
    EXPECT_EQ(r.dirty().size(), 6u);
    for (std::int64_t i = 0; i < 7; ++i) input_dirty_add(&r.st, i);
    EXPECT_EQ(r.dirty(), (std::vector<std::int64_t>{-255}));
    input_dirty_add(&r.st, 1);
    EXPECT_EQ(r.dirty(), (std::vector<std::int64_t>{1}));
}

TEST(InputState, BindingResetsPointerStateAndKeepsFocus) {
    Row r({BUTTON, SLIDER});
    input_move(&r.st, 50, 5);
    input_set_focus(&r.st, 0);
    input_press(&r.st, 150, 5);
    ASSERT_EQ(r.st.dragged, 1);
    input_bind(&r.st, r.nodes.data(), 2);
    EXPECT_EQ(r.st.hovered, -1);
    EXPECT_EQ(r.st.pressed, -1);
    EXPECT_EQ(r.st.dragged, -1);
    EXPECT_EQ(r.st.focused, 1);
    EXPECT_EQ(r.st.focused_user_id, 2);
    // Strided binding: every second record of a wider array.
    std::vector<UiNode> wide(4);
    for (int i = 0; i < 4; ++i) {
        node_init(&wide[i], BUTTON);
        node_set_rect(&wide[i], 0, 0, 10, 10);
        wide[i].user_id = i;
    }
    input_bind_stride(&r.st, wide.data(), 2, 2 * sizeof(UiNode));
    EXPECT_EQ(input_node(&r.st, 1)->user_id, 2);
    EXPECT_EQ(input_hit_top(&r.st, 5, 5), 1);
}

}  // namespace
