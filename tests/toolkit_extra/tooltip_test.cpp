// Tooltips after 450 ms of the step's clock, their placement and when they stay hidden;
// the pointer shape sent on every move; toggles turning value changes into results.
#include "lib/glim/app/tk_colour.h"
#include "lib/glim/app/tk_dialog.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_menu.h"
#include "lib/glim/app/tk_toggle.h"
#include "lib/glim/app/tk_tooltip.h"
#include "lib/wlib/cursor.h"
#include "tests/toolkit_extra/extra_fixture.h"

namespace {

// PLAIN gets no tooltip text in start_app(), so it stands for a widget that can be rested on
// without a card appearing.
constexpr std::uint64_t LEFT = 61, RIGHT = 62, LOW = 63, FIELD = 64, PLAIN = 65;

// Drives the toolkit through a simulated kernel: start_app() lays out the widgets, hover() and
// wait() change the input or the clock and then step, and tip() reads the resulting card. The
// checks work because tooltip timing follows the clock that wait() advances, not real time.
class TooltipTest : public ExtraTest {
  protected:
    void start_app(std::uint32_t scale = 1) {
        boot_at(scale);
        build_.body = [] {
            const std::int64_t root = tk_content_root();
            const std::int64_t row = tk_row(root);
            tk_set_size(tk_button(row, "Left", LEFT), 80, 30);
            // The 230 wide spacer pushes Right towards the right edge of the 420 wide canvas, and
            // the 140 high one below pushes Low towards the bottom. The edge test depends on both.
            tk_set_size(tk_spacer(row, 0, 0), 230, 10);
            tk_set_size(tk_button(row, "Right", RIGHT), 60, 30);
            tk_text_field(root, FIELD, 200, "");
            tk_set_size(tk_button(root, "Plain", PLAIN), 80, 30);
            tk_set_size(tk_spacer(root, 0, 0), 10, 140);
            tk_set_size(tk_button(root, "Low", LOW), 80, 30);
        };
        ASSERT_TRUE(start(420 * scale, 320 * scale, &build_.head));
        tk_step();
        // Texts are registered by widget id, not by node.
        tk_set_tooltip(LEFT, "Opens the left thing");
        tk_set_tooltip(RIGHT, "Right");
        tk_set_tooltip(LOW, "Low");
    }
    // Moves onto the widget (at dx, dy from its top-left) and steps.
    std::pair<std::int64_t, std::int64_t> hover(std::uint64_t id, double dx, double dy) {
        // The box is read afresh on each call, and the position is cut to whole pixels. The
        // returned pair is the point really used, so callers can work out the expected card
        // position from it.
        const Box b = widget_box(id);
        const auto x = static_cast<std::int64_t>(b.x + dx), y = static_cast<std::int64_t>(b.y + dy);
        move(x, y);
        tk_step();
        return {x, y};
    }
    void wait(std::uint64_t ms) {
        // The clock moves before the step, so the step sees the new time; wait(0) is a plain step.
        k().advance_ms(ms);
        tk_step();
    }
    Box tip() const {
        std::int64_t x = 0, y = 0;
        std::uint64_t w = 0, h = 0;
        tk_tooltip_box(&x, &y, &w, &h);
        return {static_cast<double>(x), static_cast<double>(y), static_cast<double>(w),
                static_cast<double>(h)};
    }
    // Its head is handed to start() by address, so it has to outlive start_app().
    FnBuild build_;
};

TEST_F(TooltipTest, ATooltipShowsAfter450MsBesideThePointer) {
    start_app();
    // The step inside hover() begins the rest: 449 ms is one short, and one more millisecond
    // reaches 450.
    const auto [x, y] = hover(LEFT, 10, 5);
    wait(449);
    EXPECT_FALSE(tk_tooltip_shown());
    // Taken just before the step that shows the card, so the check proves that showing it costs
    // exactly one paint.
    const std::uint64_t painted = tk_state()->paint_count;
    wait(1);
    EXPECT_TRUE(tk_tooltip_shown());
    EXPECT_EQ(tk_state()->paint_count, painted + 1);
    const Box t = tip();
    EXPECT_EQ(t.x, static_cast<double>(x + 12));
    EXPECT_EQ(t.y, static_cast<double>(y + 22));
    EXPECT_EQ(t.h, 28);
    EXPECT_EQ(t.w, static_cast<double>(tk_text_width("Opens the left thing", 13) + 20));
    // The card's surface shows at its left end, under the pointer's old widget.
    const std::uint32_t w = ui_theme_colour(glimapp_theme(), UI_PAL_SURFACE);
    // Swaps the first and third colour bytes to match what shown() returns: 0x112233 becomes
    // 0x332211.
    const std::uint32_t surface = (w & 0xFF) << 16 | (w & 0xFF00) | ((w >> 16) & 0xFF);
    EXPECT_EQ(shown(static_cast<std::uint32_t>(t.x + 4), static_cast<std::uint32_t>(t.y + t.h - 4)),
              surface);
    // Moving within the same widget keeps it; onto another widget hides it and restarts.
    hover(LEFT, 20, 6);
    EXPECT_TRUE(tk_tooltip_shown());
    hover(PLAIN, 10, 5);
    EXPECT_FALSE(tk_tooltip_shown());
    wait(1000);
    EXPECT_FALSE(tk_tooltip_shown());  // no text registered for it
    // Coming back needs a full new rest; neither the earlier time on LEFT nor the second spent on
    // PLAIN counts.
    hover(LEFT, 10, 5);
    wait(449);
    EXPECT_FALSE(tk_tooltip_shown());
    wait(1);
    EXPECT_TRUE(tk_tooltip_shown());
    // A press hides it, and so does leaving the canvas.
    press(x, y);
    tk_step();
    EXPECT_FALSE(tk_tooltip_shown());
    release(x, y);
    tk_step();
    hover(RIGHT, 5, 5);
    wait(450);
    EXPECT_TRUE(tk_tooltip_shown());
    tk_pointer_leave();
    // Checked without a step in between: leaving hides the card at once.
    EXPECT_FALSE(tk_tooltip_shown());
}

TEST_F(TooltipTest, NearTheEdgesTheCardIsKeptInsideTheCanvas) {
    for (std::uint32_t scale : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        restart();
        start_app(scale);
        // The pointer is 2 pixels from Right's right edge, where a card starting 12 * scale
        // further on would run past the canvas. It is shifted left until its right side meets the
        // edge, while its y stays as usual.
        const auto [rx, ry] = hover(RIGHT, widget_box(RIGHT).w - 2, 5);
        wait(450);
        ASSERT_TRUE(tk_tooltip_shown());
        Box t = tip();
        EXPECT_EQ(t.x + t.w, static_cast<double>(glimapp_width()));  // ends at the edge
        EXPECT_EQ(t.y, static_cast<double>(ry + 22 * scale));
        // Below the bottom: above the pointer.
        const auto [lx, ly] = hover(LOW, 10, widget_box(LOW).h - 2);
        (void)lx;
        wait(450);
        ASSERT_TRUE(tk_tooltip_shown());
        t = tip();
        // Proves that a card below the pointer really would not fit; otherwise the next check
        // would say nothing about flipping. At scale 1 this means ly + 50 > 320.
        ASSERT_GT(static_cast<double>(ly) + 22 * scale + 28 * scale,
                  static_cast<double>(glimapp_height()));
        // The card's bottom sits 6 * scale above the pointer, so with a height of 28 its top is at
        // ly - 34 at scale 1 and ly - 68 at scale 2.
        EXPECT_EQ(t.y, static_cast<double>(ly - 28 * scale - 6 * scale));
        EXPECT_EQ(t.x, static_cast<double>(lx + 12 * scale));
    }
}

TEST_F(TooltipTest, NoTooltipWhileTheMenuOrTheDialogIsOpen) {
    start_app();
    hover(LEFT, 10, 5);
    tk_menu_open(300, 200, 100, "One\0", 1);
    wait(600);
    EXPECT_FALSE(tk_tooltip_shown());
    k().key(handle(), plat::sim::Key::Esc);
    tk_step();
    ASSERT_FALSE(tk_menu_is_open());
    tk_dialog_open("Title", "Text", "OK", nullptr);
    wait(600);
    EXPECT_FALSE(tk_tooltip_shown());
    k().key(handle(), plat::sim::Key::Enter);
    EXPECT_EQ(tk_step(), TK_RESULT_DIALOG);
    // No time passes here, so the time rested under the open dialog must have counted: it holds
    // the card back without restarting the wait.
    wait(0);
    EXPECT_TRUE(tk_tooltip_shown());  // the pointer rested long enough
    // Registry: an unknown id has no text; null removes one; 40 entries at most.
    EXPECT_EQ(tk_tooltip_text(PLAIN), nullptr);
    EXPECT_TRUE(tk_set_tooltip(LEFT, nullptr));
    EXPECT_EQ(tk_tooltip_text(LEFT), nullptr);
    EXPECT_FALSE(tk_tooltip_shown());
    // RIGHT and LOW still have entries, so these 40 ids are more than fit and the last ones are
    // refused.
    for (std::uint64_t id = 1000; id < 1040; ++id) tk_set_tooltip(id, "x");
    EXPECT_EQ(tk_state()->tooltips.count, 40u);
    EXPECT_FALSE(tk_set_tooltip(2000, "y"));
    // A full table still accepts a new text for an id it already holds.
    EXPECT_TRUE(tk_set_tooltip(1005, "z"));
    EXPECT_STREQ(tk_tooltip_text(1005), "z");
}

TEST_F(TooltipTest, EveryMoveSendsThePointerShape) {
    start_app();
    const Box f = widget_box(FIELD), p = widget_box(PLAIN);
    // The points at f.x + f.w - 1 and f.x + f.w pin the field's right edge: the last pixel is
    // inside, the next one is outside.
    const struct {
        double x, y;
        std::uint64_t shape;
    } moves[] = {{f.x + 5, f.cy(), TK_CURSOR_TEXT}, {f.cx(), f.cy(), TK_CURSOR_TEXT},
                 {p.cx(), p.cy(), TK_CURSOR_ARROW}, {f.x + f.w - 1, f.y, TK_CURSOR_TEXT},
                 {f.x + f.w, f.y, TK_CURSOR_ARROW}, {2, 2, TK_CURSOR_ARROW}};
    for (const auto& m : moves) {
        k().clear_calls();
        move(static_cast<std::int64_t>(m.x), static_cast<std::int64_t>(m.y));
        tk_step();
        const auto c = calls_of(plat::K_CURSOR);
        // Has to be an ASSERT, since back() on an empty list is undefined.
        ASSERT_FALSE(c.empty()) << m.x << "," << m.y;
        EXPECT_EQ(c.back().a[0], m.shape) << m.x << "," << m.y;
        EXPECT_EQ(k().window(handle()).cursor, m.shape);
    }
    EXPECT_TRUE(cursor_canvas_owned());
    // The same shape again is still sent.
    k().clear_calls();
    for (int i = 0; i < 2; ++i) {
        move(static_cast<std::int64_t>(f.cx()) + i, static_cast<std::int64_t>(f.cy()));
        tk_step();
    }
    // Dropping repeated shapes would leave fewer than two calls here.
    EXPECT_EQ(calls_of(plat::K_CURSOR).size(), 2u);
}

TEST_F(TooltipTest, ToggleChangesBecomeStepResults) {
    boot_at(1);
    std::int64_t a_node = -1, b_node = -1;
    // Captured by reference, so each build writes the new node numbers back into the test's
    // variables.
    build_.body = [&] {
        const std::int64_t root = tk_content_root();
        a_node = tk_button(root, "A", 71);
        b_node = tk_button(root, "B", 72);
        tk_toggle_bind(71, a_node);
        tk_toggle_bind(72, b_node);
    };
    ASSERT_TRUE(start(300, 200, &build_.head));
    tk_step();
    EXPECT_EQ(tk_toggle_find(71), 0);
    EXPECT_EQ(tk_toggle_find(99), -1);
    EXPECT_EQ(tk_step(), 0);
    // A node value changed behind the registry's back is reported once, the last entry
    // of several winning.
    node_set_value(scene_ui(tk_scene(), static_cast<std::uint64_t>(a_node)), 1);
    node_set_value(scene_ui(tk_scene(), static_cast<std::uint64_t>(b_node)), 5);
    EXPECT_EQ(tk_step(), 72);
    EXPECT_EQ(tk_toggle_value(71), 1);
    EXPECT_EQ(tk_toggle_value(72), 5);
    // The change to 71 was taken in by the same step that reported 72, so it does not turn up
    // later.
    EXPECT_EQ(tk_step(), 0);
    // Setting stores, shows on the node and rebuilds; the rebuilt node keeps the value.
    EXPECT_EQ(tk_toggle_set(99, 1), -1);
    EXPECT_EQ(tk_toggle_set(71, 0), 0);
    // Setting only marks the rebuild; the next step carries it out and returns 0, as a value set
    // by code is not a result. Nodes are therefore looked up again by widget id below.
    EXPECT_EQ(tk_state()->rebuild, 1);
    EXPECT_EQ(tk_step(), 0);
    const UiNode* u = scene_ui(tk_scene(), static_cast<std::uint64_t>(tk_node_of_widget(72)));
    EXPECT_EQ(u->value, 5);
    EXPECT_TRUE(node_is_checked(u));
    EXPECT_FALSE(
        node_is_checked(scene_ui(tk_scene(), static_cast<std::uint64_t>(tk_node_of_widget(71)))));
    // A slider label maps per mille to its range.
    const std::int64_t i = tk_slider_label_add(72, 10, 30, true);
    // 500 per mille of the range 10 to 30 is 10 + 20 * 500 / 1000 = 20. The -3 below is held at
    // the lower end, 10.
    tk_toggle_set(72, 500);
    EXPECT_STREQ(tk_slider_label(static_cast<std::uint64_t>(i)), "20 %");
    tk_toggle_set(72, -3);
    EXPECT_STREQ(tk_slider_label(static_cast<std::uint64_t>(i)), "10 %");
    EXPECT_STREQ(tk_slider_label(99), "");
}

}  // namespace
