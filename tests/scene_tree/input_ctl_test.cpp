// The scene input controller: move coalescing, clicks and damage, wheel and keyboard
// scrolling, thumb drags, navigation codes, characters, item events, hooks, rebinding
// after a rebuild and the end of a frame.
#include "lib/glim/scene/input_ctl.h"

#include "lib/glim/scene/anim.h"
#include "lib/glim/scene/scroll.h"
#include "tests/scene_tree/fixture.h"

namespace scenetest {
namespace {

// Drives the controller over a small painted scene whose rectangles are written by hand, so a test
// can pick a hit point from the numbers in build(). SetUp creates the tree before binding the
// controller to it, then paints and ends one frame, which leaves the tests with no open damage.
// Style, measure and layout do not run here. A test feeds events, checks the returned bits, the
// hover or focus flags and damage(), and calls paint() to close a frame. After another build() the
// controller has to be synchronised before it is used.
class Controller : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        s->culling = 1;
        build();
        input_ctl_init(&ctl, s, &ctx);
        paint();
    }
    // root, checkbox, button, slider, scroll view with one item inside.
    void build() {
        // Nodes are numbered from 0 again, so the order of creation fixes the indices: root 0,
        // checkbox 1, button 2, slider 3, view 4, item 5. The rebinding tests and the logged hook
        // lines depend on this order. The widget ids 1 to 6 are something else and are one higher.
        scene_reset(s);
        root = add(SCENE_NONE, SCENE_BOX, 1);
        place(root, 0, 0, 400, 400);
        check = control(root, 4, 2);
        place(check, 10, 10, 100, 30);
        button = control(root, 2, 3);
        place(button, 10, 50, 100, 30);
        slider = control(root, 7, 4);
        place(slider, 10, 90, 200, 24);
        view = add(root, SCENE_SCROLL, 5);
        place(view, 200, 200, 150, 150);
        // A new value clears the offset, drag and overscroll of an earlier build. The node points
        // at this fixture member, so both builds use the same object.
        sv = ScrollView{};
        sv.thickness = 10;
        node(view)->scroll = &sv;
        scroll_set_viewport(&sv, 200, 200, 150, 150);
        // The content is 600 high in a viewport of 150, which gives a vertical range of 450. Its
        // width of 140 fits beside the bar of 10, so there is no horizontal range.
        scroll_set_content(&sv, 140, 600);
        item = control(view, 2, 6);
        place(item, 200, 200, 140, 30);
    }
    // Writes the rectangle to both the scene node and its UiNode. Layout normally keeps the two
    // equal, and as it does not run here they have to be set together.
    void place(std::uint64_t id, double x, double y, double w, double h) {
        SceneNode* n = node(id);
        n->x = x;
        n->y = y;
        n->w = w;
        n->h = h;
        node_set_rect(&n->ui, x, y, w, h);
    }
    // Painting comes first, since the end of the frame settles the damage and handles a held move
    // against what was just painted. Changes made by that move belong to the next frame.
    void paint() {
        scene_paint(s, &ctx);
        input_ctl_end_frame(&ctl);
    }
    bool hovered(std::uint64_t id) { return node_is_hover(&node(id)->ui); }
    // Flattens the damage for comparison: {-1} stands for the whole surface, an empty vector for
    // no damage, otherwise each rectangle gives four values in the order x0, y0, x1, y1.
    std::vector<double> damage() {
        std::vector<double> out;
        if (ctl.damage.everything) return {-1};
        for (std::uint64_t i = 0; i < ctl.damage.count; ++i)
            out.insert(out.end(),
                       {ctl.damage.x0[i], ctl.damage.y0[i], ctl.damage.x1[i], ctl.damage.y1[i]});
        return out;
    }

    SceneInput ctl;
    ScrollView sv;
    // Filled by build(), and valid until the scene is reset.
    std::uint64_t root, check, button, slider, view, item;
};

TEST_F(Controller, InitialState) {
    SceneInput c;
    input_ctl_init(&c, s, &ctx);
    // A new controller has painted nothing yet, so it asks for a frame before any event arrives.
    EXPECT_EQ(input_ctl_needs_repaint(&c), 1);
    EXPECT_EQ(input_ctl_focused(&c), SCENE_NONE);
    EXPECT_EQ(input_ctl_take_activated(&c), SCENE_NONE);
    // The fixture's frame stamps start from 0 or above, so -1 cannot be taken for the current
    // frame.
    EXPECT_EQ(c.coalesce_stamp, -1);
    EXPECT_EQ(c.clock.interval, 16666);
    EXPECT_EQ(c.dragged_bar, SCENE_NONE);
    EXPECT_EQ(input_ctl_scene(&c), s);
    EXPECT_EQ(input_ctl_ui(&c), &ctx);
    EXPECT_EQ(input_ctl_state(&c)->count, scene_count(s));
    EXPECT_EQ(input_ctl_listeners(&c), nullptr);
    EXPECT_EQ(c.embedded.spare_b(0), -1);
    EXPECT_EQ(c.spare.spare_a(0), 0);
}

TEST_F(Controller, AtMostSixMovesPerFrameStamp) {
    ctl.frame_stamp = 100;
    // Moves 1..6 are processed; the 7th..10th are held, the last one kept.
    for (int i = 0; i < 6; ++i) input_ctl_move(&ctl, 300, 380);
    EXPECT_FALSE(hovered(check));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(input_ctl_move(&ctl, 300, 380), 0u);
    // Replaces the held position instead of queueing behind it. It lies over the checkbox, so a
    // hover there would reveal that the move was processed too early.
    EXPECT_EQ(input_ctl_move(&ctl, 20, 20), 0u);
    EXPECT_FALSE(hovered(check));
    EXPECT_EQ(ctl.deferred, 1);
    EXPECT_EQ(ctl.deferred_x, 20);
    // A button-down processes the held move first, then presses at its own point.
    input_ctl_down(&ctl, 1, 20, 60);
    EXPECT_EQ(ctl.deferred, 0);
    EXPECT_TRUE(hovered(check));
    EXPECT_EQ(ctl.input.pressed, static_cast<std::int64_t>(button));
    EXPECT_EQ(ctl.pointer_y, 60);
    // The next frame's move drops a held one and is processed at once.
    input_ctl_up(&ctl, 1, 20, 60);
    // Uses up what the old stamp allows and leaves a move held over the slider, which the next
    // frame has to discard.
    for (int i = 0; i < 7; ++i) input_ctl_move(&ctl, 20, 95);
    EXPECT_EQ(ctl.deferred, 1);
    // A different stamp starts a new allowance of moves.
    ctl.frame_stamp = 117;
    EXPECT_EQ(input_ctl_move(&ctl, 20, 60), INPUT_REPAINT);
    EXPECT_EQ(ctl.deferred, 0);
    EXPECT_TRUE(hovered(button));
    EXPECT_FALSE(hovered(slider));
}

TEST_F(Controller, EndOfFrameCatchesUpWithAHeldMove) {
    ctl.frame_stamp = 100;
    for (int i = 0; i < 6; ++i) input_ctl_move(&ctl, 300, 380);
    input_ctl_move(&ctl, 20, 20);  // the burst ends over the checkbox
    EXPECT_FALSE(hovered(check));
    // The held move is handled after painting, so the new hover is not in the picture yet and
    // another frame is needed.
    paint();
    EXPECT_TRUE(hovered(check));
    EXPECT_EQ(ctl.deferred, 0);
    EXPECT_EQ(input_ctl_needs_repaint(&ctl), 1);  // the hover change waits for painting
}

TEST_F(Controller, HoverDamagesOnlyTheNodesInvolved) {
    input_ctl_move(&ctl, 20, 20);
    // Ends the frame, so the damage checked below comes from the second move alone.
    paint();
    EXPECT_TRUE(damage().empty());
    EXPECT_EQ(input_ctl_needs_repaint(&ctl), 0);
    // Checkbox (10, 10, 100, 30) and button (10, 50, 100, 30), ink margin 6 for the
    // button and 32 for the checkbox.
    EXPECT_EQ(input_ctl_move(&ctl, 20, 60), INPUT_REPAINT);
    // One rectangle around both nodes with their margins. Left and top come from the checkbox, 10
    // - 32 = -22, and so does the right edge, 110 + 32 = 142. The bottom is the button's, 80 + 6 =
    // 86, as the checkbox ends at 40 + 32 = 72.
    EXPECT_EQ(damage(), (std::vector<double>{-22, -22, 142, 86}));
    // Before any painted frame of this build the scene cannot tell: whole surface.
    paint();
    // Puts the scene back to the state of a build that was laid out but not painted, where no
    // painted bounds can be relied on.
    s->stage = SCENE_STAGE_LAID_OUT;
    input_ctl_move(&ctl, 20, 20);
    EXPECT_EQ(damage(), (std::vector<double>{-1}));
}

TEST_F(Controller, ClickOnACheckbox) {
    // Focus moves on the press; the value changes only on the release over the same control.
    EXPECT_EQ(input_ctl_down(&ctl, 1, 20, 20), INPUT_FOCUS | INPUT_REPAINT);
    EXPECT_EQ(input_ctl_focused(&ctl), check);
    EXPECT_EQ(input_ctl_up(&ctl, 1, 20, 20), 7u);
    EXPECT_EQ(node(check)->ui.value, 1);
    EXPECT_EQ(damage(), (std::vector<double>{-1}));
    // Reading the activated node also clears it, so a second read gives SCENE_NONE and one click
    // cannot be handled twice.
    EXPECT_EQ(input_ctl_take_activated(&ctl), check);
    EXPECT_EQ(input_ctl_take_activated(&ctl), SCENE_NONE);
    // Release elsewhere: nothing activated.
    input_ctl_down(&ctl, 1, 20, 60);
    // The press on the button is given up because the release is over the root. Only the pressed
    // look has to be repainted.
    EXPECT_EQ(input_ctl_up(&ctl, 1, 300, 10), INPUT_REPAINT);
    EXPECT_EQ(input_ctl_take_activated(&ctl), SCENE_NONE);
    EXPECT_EQ(input_ctl_up(&ctl, 2, 20, 20), 0u);
}

TEST_F(Controller, WheelScrollsTheViewUnderThePointer) {
    EXPECT_EQ(input_ctl_down(&ctl, 5, 250, 250), 3u);
    // One wheel step is 72 dp, here 72 px. Button 5 goes down and button 4 goes up.
    EXPECT_EQ(scroll_y(&sv), 72);
    EXPECT_EQ(damage(), (std::vector<double>{-1}));
    EXPECT_EQ(ctl.last_scroll, view);
    input_ctl_down(&ctl, 4, 250, 250);
    EXPECT_EQ(scroll_y(&sv), 0);
    paint();
    // At the end of its content: 0 and nothing to repaint.
    EXPECT_EQ(input_ctl_down(&ctl, 4, 250, 250), 0u);
    EXPECT_TRUE(ui_damage_is_clean(&ctl.damage));
    EXPECT_EQ(input_ctl_needs_repaint(&ctl), 0);
    // Over no scroll view (the bar is not content either): 0.
    EXPECT_EQ(input_ctl_down(&ctl, 5, 20, 20), 0u);
    // The point has x in 340 to 350, the strip of the scroll bar.
    EXPECT_EQ(input_ctl_down(&ctl, 5, 345, 250), 0u);
    EXPECT_EQ(input_ctl_down(&ctl, 6, 250, 250), 0u);  // no horizontal range
    ui_theme_set_scale(&theme, 1500);
    input_ctl_down(&ctl, 5, 250, 250);
    // The step follows the theme scale: 72 * 1.5 = 108, and a second step gives 216.
    EXPECT_EQ(scroll_y(&sv), 108);
    // Wheel over the item inside the view still finds the view.
    input_ctl_down(&ctl, 5, 210, 210);
    EXPECT_EQ(scroll_y(&sv), 216);
    EXPECT_EQ(input_ctl_down(&ctl, 9, 210, 210), 0u);
}

TEST_F(Controller, SmoothAndElasticWheel) {
    ctl.smooth_wheel = 1;
    EXPECT_EQ(input_ctl_down(&ctl, 5, 250, 250), 3u);
    // With smooth scrolling the wheel sets only the target, 72, and marks it as pending. The
    // offset has not moved, so there is no damage yet, although the event counts as handled.
    EXPECT_EQ(scroll_y(&sv), 0);
    EXPECT_EQ(sv.smooth_pending, 1u);
    EXPECT_EQ(sv.smooth_y, 72);
    EXPECT_TRUE(ui_damage_is_clean(&ctl.damage));
    ctl.smooth_wheel = 0;
    ctl.elastic_wheel = 1;
    EXPECT_EQ(input_ctl_down(&ctl, 4, 250, 250), 3u);  // at the top: overscroll
    // The plain wheel returned 0 at the top. In elastic mode the same step pulls past the edge,
    // seen as a negative overscroll, and the surface is damaged.
    EXPECT_LT(scroll_over_y(&sv), 0);
    EXPECT_EQ(damage(), (std::vector<double>{-1}));
}

TEST_F(Controller, ThumbDrag) {
    // Viewport 150 x 150, content 600: a vertical bar at x 340..350.
    ASSERT_EQ(input_ctl_bar_at(&ctl, 345, 210), view);
    // The thumb is at the top of its track while the offset is 0, so y = 210 falls on it. The
    // press goes to the bar and no control becomes pressed.
    EXPECT_EQ(input_ctl_down(&ctl, 1, 345, 210), 3u);
    EXPECT_EQ(ctl.dragged_bar, view);
    EXPECT_EQ(scroll_drag_axis(&sv), SCROLL_AXIS_V);
    EXPECT_EQ(ctl.input.pressed, -1);
    // Moves drive the offset, not the interaction state.
    EXPECT_EQ(input_ctl_move(&ctl, 345, 250), 3u);
    EXPECT_GT(scroll_y(&sv), 0);
    EXPECT_EQ(ctl.input.hovered, -1);
    // The same point again moves nothing, so the event reports no change.
    EXPECT_EQ(input_ctl_move(&ctl, 345, 250), 0u);
    // During a drag the pointer belongs to the bar, and hover is not looked up anew.
    EXPECT_EQ(input_ctl_rehover(&ctl), 0u);
    EXPECT_EQ(input_ctl_up(&ctl, 1, 345, 250), INPUT_REPAINT);
    EXPECT_EQ(ctl.dragged_bar, SCENE_NONE);
    EXPECT_EQ(scroll_drag_axis(&sv), SCROLL_AXIS_NONE);
    // A press on the track pages instead of dragging.
    const double y = scroll_y(&sv);
    EXPECT_EQ(input_ctl_down(&ctl, 1, 345, 345), 3u);
    EXPECT_EQ(ctl.dragged_bar, SCENE_NONE);
    // The press is below the thumb and pages by one viewport height of 150. The drag left the
    // offset low enough that the end of the range does not cut the step short.
    EXPECT_EQ(scroll_y(&sv), y + 150);
}

TEST_F(Controller, NavigationKeys) {
    // The order of the tab stops is checkbox, button, slider, item. It wraps in both directions,
    // and the scroll view itself is not a stop.
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_TAB, 0), 9u);
    EXPECT_EQ(input_ctl_focused(&ctl), check);
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_TAB, 1), 9u);  // Shift+Tab wraps to the item
    EXPECT_EQ(input_ctl_focused(&ctl), item);
    input_ctl_nav(&ctl, NAV_TAB, 0);
    EXPECT_EQ(input_ctl_focused(&ctl), check);
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_ACTIVATE, 0), 7u);
    EXPECT_EQ(node(check)->ui.value, 1);
    EXPECT_EQ(input_ctl_take_activated(&ctl), check);
    // Down on a focused slider lowers it by 10; the table of codes.
    input_set_focus(&ctl.input, static_cast<std::int64_t>(slider));
    node(slider)->ui.value = 500;
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_DOWN, 0), 3u);
    EXPECT_EQ(node(slider)->ui.value, 490);
    input_ctl_nav(&ctl, NAV_PAGE_UP, 0);
    // A page step on the slider is 100, from 490 to 590. End goes straight to its maximum of 1000.
    EXPECT_EQ(node(slider)->ui.value, 590);
    input_ctl_nav(&ctl, NAV_END, 0);
    EXPECT_EQ(node(slider)->ui.value, 1000);
    // At the end the key does nothing to the slider and scrolls the view instead.
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_END, 0), 3u);
    EXPECT_EQ(scroll_y(&sv), 450);
    // On a button, Down scrolls the last scroll view by 24 dp.
    input_set_focus(&ctl.input, static_cast<std::int64_t>(button));
    // Returns the view to offset 0, so that the following offsets can be read as plain sums.
    input_ctl_nav(&ctl, NAV_HOME, 0);
    ui_theme_set_scale(&theme, 2000);
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_DOWN, 0), 3u);
    // The arrow step follows the theme scale, 24 * 2 = 48. A page is the viewport height in pixels
    // and does not, so Page Down gives 48 + 150 = 198.
    EXPECT_EQ(scroll_y(&sv), 48);
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_LEFT, 0), 0u);  // no horizontal range
    input_ctl_nav(&ctl, NAV_PAGE_DOWN, 0);
    EXPECT_EQ(scroll_y(&sv), 198);
    EXPECT_EQ(input_ctl_nav(&ctl, 42, 0), 0u);
    // Cancel drops a press.
    input_ctl_down(&ctl, 1, 20, 60);
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_CANCEL, 0), INPUT_REPAINT);
    EXPECT_EQ(ctl.input.pressed, -1);

    // Each row has a navigation code, the key for the scene's own controls and the key for an
    // embedded handler. A 0 means there is no key: codes such as 11 to 13 reach only an embedded
    // handler, and the last two rows lie outside the table on either side.
    struct Code {
        std::int32_t code, key, embedded;
    } codes[] = {{1, 0, 0x1015},  {2, 0, 0x1012},  {3, 10, 0x101B}, {4, 11, 0x101C},
                 {5, 1, 0x101D},  {6, 2, 0x101E},  {7, 12, 0x1019}, {8, 13, 0x101A},
                 {9, 3, 0x1017},  {10, 4, 0x1018}, {11, 0, 0x1013}, {12, 0, 0x1016},
                 {13, 0, 0x100A}, {14, 0, 0},      {-1, 0, 0}};
    for (const Code& c : codes) {
        EXPECT_EQ(input_ctl_nav_key(c.code), c.key) << c.code;
        EXPECT_EQ(input_ctl_embedded_key(c.code), c.embedded) << c.code;
    }
}

TEST_F(Controller, KeyboardScrollTargetWithoutALastView) {
    input_set_focus(&ctl.input, static_cast<std::int64_t>(button));
    EXPECT_EQ(ctl.last_scroll, SCENE_NONE);
    // The focused button is not inside the view and no wheel has been used, so the target is found
    // by looking through the scene.
    EXPECT_EQ(input_ctl_scroll_target(&ctl), view);
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_DOWN, 0), 3u);
    EXPECT_EQ(scroll_y(&sv), 24);
    // A scroll node without a ScrollView has nothing to move and must be passed over as a target.
    node(view)->scroll = nullptr;
    EXPECT_EQ(input_ctl_scroll_target(&ctl), SCENE_NONE);
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_DOWN, 0), 0u);
}

TEST_F(Controller, Characters) {
    input_set_focus(&ctl.input, static_cast<std::int64_t>(check));
    // A space with this modifier set does not activate the focused control; the plain space below
    // does.
    EXPECT_EQ(input_ctl_char(&ctl, 32, 4), 0u);
    EXPECT_EQ(node(check)->ui.value, 0);
    EXPECT_EQ(input_ctl_char(&ctl, 'a', 0), 0u);
    EXPECT_EQ(input_ctl_char(&ctl, 32, 0), 7u);
    EXPECT_EQ(node(check)->ui.value, 1);
    // Counts all three characters, including the space that toggled the checkbox.
    EXPECT_EQ(ctl.unconsumed_chars, 3u);
    EXPECT_EQ(input_ctl_take_activated(&ctl), check);
}

// The hooks are plain function pointers and cannot capture, so they log to a global object and
// take their answers from it. A test that uses it assigns a new HookLog first, otherwise lines and
// answers from an earlier test remain.
struct HookLog {
    std::vector<std::string> lines;
    bool answer = false;
    std::uint32_t embedded_answer = 0;
    bool wants = false;
};
HookLog hooks;

TEST_F(Controller, ItemEventsAndHooks) {
    hooks = HookLog{};
    ctl.item_hook =
        InputItemHook{[](std::uint64_t user, std::uint64_t node, std::int32_t kind,
                         std::uint32_t mods, double x, double y, double z) {
                          char b[96];
                          std::snprintf(b, sizeof b, "item %lu %lu %d %u %g %g %g",
                                        static_cast<unsigned long>(user),
                                        static_cast<unsigned long>(node), kind, mods, x, y, z);
                          hooks.lines.push_back(b);
                          return hooks.answer;
                      },
                      9, 1};
    ctl.modifiers = 2;
    // The hook is called and logs the event, but it answers false, so the press counts as not
    // handled.
    EXPECT_EQ(input_ctl_down(&ctl, 3, 20, 60), 0u);
    hooks.answer = true;
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_MENU, 0), 1u);  // nothing focused: the node under the pointer
    input_set_focus(&ctl.input, static_cast<std::int64_t>(slider));
    // With a control focused, the menu is placed at that control and not at the pointer: x is its
    // left edge 10, y its bottom 90 + 24 = 114, and the last value its top 90.
    input_ctl_nav(&ctl, NAV_MENU_MOD, 1);
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_MENU_MOD, 0), 0u);  // without the modifier: no menu
    input_set_focus(&ctl.input, -1);
    ctl.pointer_x = ctl.pointer_y = 5000;
    input_ctl_nav(&ctl, NAV_MENU, 0);  // nothing under the pointer: node 0
    // Five calls, but four lines: the key without its modifier never reaches the hook. The node in
    // each line is the index, so 2 is the button and 3 the slider.
    EXPECT_EQ(hooks.lines,
              (std::vector<std::string>{"item 9 2 1 2 20 60 60", "item 9 2 4 2 20 60 60",
                                        "item 9 3 5 2 10 114 90", "item 9 0 4 2 5000 5000 5000"}));
    EXPECT_EQ(damage(), (std::vector<double>{-1}));

    // A listener table sees the item event first and can prevent it.
    UiListenerTable table;
    ui_event_table_init(&table);
    // The 3 is a widget id, that of the button, unlike the index which the item hook receives. The
    // press at (20, 60) sets this listener off and the one on the checkbox does not.
    ui_event_listen(
        &table, 3, ui_event_bit(UI_EVENT_POINTER), false,
        [](std::uint64_t, UiEvent* e) -> std::uint32_t {
            hooks.lines.push_back("listener " + std::to_string(e->detail));
            return UI_LISTEN_PREVENT;
        },
        0);
    // The controller holds a pointer to this local table, so the table must live as long as events
    // are sent.
    ctl.listeners = &table;
    hooks.lines.clear();
    // The listener prevents the event, so the hook is not called and the result is 0, although the
    // hook would answer true. On the checkbox no listener is in the way, and the hook's answer
    // gives 1.
    EXPECT_EQ(input_ctl_down(&ctl, 3, 20, 60), 0u);
    EXPECT_EQ(input_ctl_down(&ctl, 3, 20, 20), 1u);
    EXPECT_EQ(hooks.lines.size(), 2u);
    EXPECT_EQ(hooks.lines[0], "listener 1");
}

TEST_F(Controller, PointerHookAndEmbeddedHandler) {
    hooks = HookLog{};
    ctl.pointer_hook =
        InputPointerHook{[](std::uint64_t, std::int32_t kind, double a, double b) {
                             hooks.lines.push_back("hook " + std::to_string(kind) + " " +
                                                   std::to_string(static_cast<int>(a)) + " " +
                                                   std::to_string(static_cast<int>(b)));
                             // Claims only wheel events. Move and leave are reported as well but
                             // go on to the controller's own handling, so the hover still changes.
                             return kind == INPUT_PTR_WHEEL;
                         },
                         0, 1};
    EXPECT_EQ(input_ctl_down(&ctl, 7, 20, 20), 1u);  // wheel over no scroll view
    input_ctl_move(&ctl, 20, 20);
    // A leave carries no position of its own, so the hook is given the last one known, (20, 20).
    input_ctl_leave(&ctl);
    EXPECT_EQ(hooks.lines,
              (std::vector<std::string>{"hook 5 1 0", "hook 1 20 20", "hook 2 20 20"}));
    EXPECT_EQ(ctl.pointer_inside, 0);
    EXPECT_FALSE(hovered(check));

    hooks.lines.clear();
    ctl.pointer_hook.enabled = 0;
    ctl.embedded.enabled = 1;
    // Asked before input is handed over. While it answers false, the handler gets nothing and the
    // scene reacts as usual.
    ctl.embedded.wants = [](std::uint64_t) { return hooks.wants; };
    ctl.embedded.pointer = [](std::uint64_t, std::int32_t kind, std::int32_t button,
                              std::uint64_t stamp, double, double) -> std::uint32_t {
        hooks.lines.push_back("ptr " + std::to_string(kind) + " " + std::to_string(button) + " " +
                              std::to_string(stamp));
        return hooks.embedded_answer;
    };
    ctl.embedded.key = [](std::uint64_t, std::int32_t code, std::uint32_t, std::uint64_t) {
        hooks.lines.push_back("key " + std::to_string(code));
        // The answer is 0, yet the calls below report 1: keys and characters count as taken once
        // they have been handed over, unlike pointer events, where the answer decides.
        return 0u;
    };
    ctl.embedded.character = [](std::uint64_t, std::uint32_t c, std::uint32_t, std::uint64_t) {
        hooks.lines.push_back("char " + std::to_string(c));
        return 0u;
    };
    // Not wanting input: nothing reaches it.
    input_ctl_move(&ctl, 20, 20);
    EXPECT_TRUE(hooks.lines.empty());
    hooks.wants = true;
    ctl.frame_stamp = 55;
    hooks.embedded_answer = EMBED_CONSUMED;
    EXPECT_EQ(input_ctl_down(&ctl, 1, 20, 60), 1u);
    EXPECT_EQ(ctl.input.pressed, -1);
    // With EMBED_PASS_ON added, the handler sees the press and the scene handles it too, so the
    // button becomes pressed. With EMBED_CONSUMED alone it did not.
    hooks.embedded_answer = EMBED_CONSUMED | EMBED_PASS_ON;
    input_ctl_down(&ctl, 1, 20, 60);
    EXPECT_EQ(ctl.input.pressed, static_cast<std::int64_t>(button));
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_TAB, 0), 1u);
    EXPECT_EQ(input_ctl_char(&ctl, 32, 0), 1u);
    EXPECT_EQ(input_ctl_char(&ctl, 'x', 0), 1u);
    // 4117 is 0x1015, the embedded key of the first navigation code. The space arrives as a key
    // and not as a character, while 'x' arrives as character 120.
    EXPECT_EQ(hooks.lines, (std::vector<std::string>{"ptr 3 1 55", "ptr 3 1 55", "key 4117",
                                                     "key 32", "char 120"}));
    EXPECT_EQ(ctl.unconsumed_chars, 0u);
}

TEST_F(Controller, RebindKeepsFocusOnlyOnTheSameWidget) {
    input_ctl_nav(&ctl, NAV_TAB, 0);
    input_ctl_nav(&ctl, NAV_TAB, 0);
    ASSERT_EQ(input_ctl_focused(&ctl), button);
    // The same widgets rebuilt: the focus stays and the fresh node shows it.
    build();
    // The rebuilt nodes carry no flags. Synchronising compares the widget at the focused index
    // with the one that had the focus, and marks the new node when they match. Hover is not
    // carried over.
    input_ctl_sync(&ctl);
    EXPECT_EQ(input_ctl_focused(&ctl), button);
    EXPECT_TRUE(node_is_focused(&node(button)->ui));
    EXPECT_EQ(ctl.input.hovered, -1);
    // A rebuild without the focused widget: the index now holds another control, which
    // must not receive the keys.
    scene_reset(s);
    root = add(SCENE_NONE, SCENE_BOX, 1);
    place(root, 0, 0, 400, 400);
    check = control(root, 4, 2);
    place(check, 10, 10, 100, 30);
    const auto other = control(root, 4, 9);
    place(other, 10, 50, 100, 30);
    // Makes sure the new control really has the old index; otherwise the test would not cover the
    // mix-up it is about.
    ASSERT_EQ(other, button);
    input_ctl_sync(&ctl);
    EXPECT_EQ(input_ctl_focused(&ctl), SCENE_NONE);
    EXPECT_EQ(input_ctl_nav(&ctl, NAV_ACTIVATE, 0), 0u);
    EXPECT_EQ(input_ctl_char(&ctl, 32, 0), 0u);
    // Neither the activation key nor the space may toggle the control that took over the slot.
    EXPECT_EQ(node(other)->ui.value, 0);
    EXPECT_EQ(damage(), (std::vector<double>{-1}));
    // Fewer nodes than the focused index, or a node without an id: cleared as well.
    input_set_focus(&ctl.input, static_cast<std::int64_t>(other));
    scene_reset(s);
    add(SCENE_NONE, SCENE_BOX, 1);
    input_ctl_sync(&ctl);
    EXPECT_EQ(input_ctl_focused(&ctl), SCENE_NONE);
    add(0, SCENE_CONTROL);
    input_ctl_sync(&ctl);
    scene_set_ui_kind(s, 1, 2);
    // This control has no widget id, so there is nothing to recognise it by after a rebuild, and
    // the focus is dropped even though the index is valid.
    input_set_focus(&ctl.input, 1);
    input_ctl_sync(&ctl);
    EXPECT_EQ(input_ctl_focused(&ctl), SCENE_NONE);
}

TEST_F(Controller, LeaveAndRehover) {
    input_ctl_move(&ctl, 20, 20);
    EXPECT_EQ(input_ctl_leave(&ctl), INPUT_REPAINT);
    EXPECT_FALSE(hovered(check));
    EXPECT_EQ(input_ctl_rehover(&ctl), 0u);  // the pointer is outside
    input_ctl_move(&ctl, 20, 60);
    build();
    // A rebuild gives nodes without hover, and synchronising does not bring it back. Only the
    // rehover looks up the last pointer position, (20, 60), in the new tree.
    input_ctl_sync(&ctl);
    EXPECT_FALSE(hovered(button));
    EXPECT_EQ(input_ctl_rehover(&ctl), INPUT_REPAINT);
    EXPECT_TRUE(hovered(button));
}

TEST_F(Controller, EndOfFrameTakesAnimationDamage) {
    static AnimHost host;
    anim_host_init(&host);
    ctl.anim = &host;
    ctl.frame_stamp = 1000;
    // Requests a frame, so that the following paint has something to clear.
    input_ctl_invalidate(&ctl);
    const std::uint64_t frames = ctl.frames;
    paint();
    EXPECT_EQ(ctl.frames, frames + 1);
    EXPECT_EQ(input_ctl_needs_repaint(&ctl), 0);
    EXPECT_EQ(ctl.animator_worked, 0);
    // The stamp is in milliseconds and the clock in microseconds: 1000 * 1000 + 16666, one
    // interval after this frame.
    EXPECT_EQ(ctl.clock.deadline, 1016666);
    // Stands in for an animation that asks for another frame and names the area it changed. The
    // end of the frame takes both over into the controller and clears the request in the host.
    host.redraw_requested = 1;
    ui_damage_add(&host.damage, 1, 2, 3, 4);
    paint();
    EXPECT_EQ(input_ctl_needs_repaint(&ctl), 1);
    EXPECT_EQ(damage(), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(ctl.animator_worked, 1);
    EXPECT_FALSE(anim_host_redraw_requested(&host));
    host.redraw_requested = 1;
    // A full redraw replaces any single rectangles by the whole surface.
    host.full_redraw = 1;
    paint();
    EXPECT_EQ(damage(), (std::vector<double>{-1}));
    // Nothing was requested since the last frame, so the animator counts as idle and no further
    // frame is asked for.
    paint();
    EXPECT_EQ(ctl.animator_worked, 0);
    EXPECT_EQ(input_ctl_needs_repaint(&ctl), 0);
}

}  // namespace
}  // namespace scenetest
