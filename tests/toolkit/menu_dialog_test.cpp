// The popup menu and the modal dialog: geometry, clamping, keys, presses, results, and
// that a choice or a closed dialog is never replaced by a later event of the same step.
#include <cmath>

#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_dialog.h"
#include "lib/glim/app/tk_menu.h"
#include "tests/toolkit/fixture.h"

namespace {

using plat::sim::Key;

constexpr std::uint64_t BUTTON = 31;
// Labels lie end to end with a zero byte between them, and the literal's own terminator ends the
// last. The number of items is passed separately, so the same array also serves shorter menus.
const char ITEMS[] = "One\0Two\0Three\0Four";

class PopupTest : public ToolkitTest {
  protected:
    void start_app(std::uint64_t w = 640, std::uint64_t h = 480) {
        build_.body = [] {
            const std::int64_t b = tk_button(tk_content_root(), "Behind", BUTTON);
            // The button is large so that it lies behind much of the canvas. A press that gets
            // past a popup would then show up as BUTTON in the result of a step.
            tk_set_size(b, 600, 400);
        };
        ASSERT_TRUE(start(w, h, &build_.head));
        tk_step();
    }
    void click(double x, double y) {
        // Only queues the press. Tests call tk_step themselves, which lets them read its result or
        // put two presses into one step.
        k().click(handle(), static_cast<int>(x), static_cast<int>(y));
    }
    FnBuild build_;
};

TEST_F(PopupTest, TheMenuIsClampedIntoTheCanvas) {
    start_app();
    // The right edge would be at 830 on a canvas 640 wide, so x moves back to 640 - 200 = 440.
    tk_menu_open(630, 10, 200, ITEMS, 3);
    EXPECT_EQ(tk_state()->menu.x, 440u);
    EXPECT_EQ(tk_state()->menu.y, 10u);
    // Rows are 28 px high with 8 px of padding in all, so four rows take 120 px and y becomes 480
    // - 120 = 360.
    tk_menu_open(100, 470, 200, ITEMS, 4);
    EXPECT_EQ(tk_menu_height(), 120u);
    EXPECT_EQ(tk_state()->menu.y, 360u);
    // A menu wider than the canvas is placed at 0; the unsigned position could not hold 640 - 700.
    tk_menu_open(100, 100, 700, ITEMS, 4);
    EXPECT_EQ(tk_state()->menu.x, 0u);
    tk_menu_open(0, 100, 100, ITEMS, 20);  // 568 px: taller than the canvas
    EXPECT_EQ(tk_state()->menu.y, 0u);
    EXPECT_TRUE(tk_menu_is_open());
}

TEST_F(PopupTest, MenuHitTestAndItems) {
    start_app();
    tk_menu_open(100, 100, 200, ITEMS, 4);
    EXPECT_EQ(tk_menu_hit(99, 110), -1);
    EXPECT_EQ(tk_menu_hit(300, 110), -1);
    // Rows begin 4 px below the top edge: row 0 covers y 104 to 131, row 3 covers 188 to 215, and
    // the padding above and below belongs to no row. Sideways the menu covers x 100 to 299.
    EXPECT_EQ(tk_menu_hit(150, 103), -1);
    EXPECT_EQ(tk_menu_hit(150, 104), 0);
    EXPECT_EQ(tk_menu_hit(150, 131), 0);
    EXPECT_EQ(tk_menu_hit(150, 132), 1);
    EXPECT_EQ(tk_menu_hit(299, 215), 3);
    EXPECT_EQ(tk_menu_hit(150, 216), -1);
    EXPECT_STREQ(tk_menu_item(0), "One");
    EXPECT_STREQ(tk_menu_item(2), "Three");
    EXPECT_STREQ(tk_menu_item(3), "Four");
}

TEST_F(PopupTest, MenuKeysAndEnterWithoutMoving) {
    start_app();
    tk_menu_open(100, 100, 200, ITEMS, 3);
    const std::uint64_t keys = tk_key_count();
    k().key(handle(), Key::Up);
    tk_step();
    EXPECT_EQ(tk_state()->menu.highlighted, 0u);
    // Four presses on three rows stop at row 2 rather than wrapping round to the first.
    for (int i = 0; i < 4; ++i) {
        k().key(handle(), Key::Down);
        tk_step();
    }
    EXPECT_EQ(tk_state()->menu.highlighted, 2u);
    k().key(handle(), Key::Up);
    tk_step();
    k().key(handle(), Key::Enter);
    EXPECT_EQ(tk_step(), TK_RESULT_MENU);
    EXPECT_FALSE(tk_menu_is_open());
    // Choices count from 1, so row 1 is reported as 2 and 0 is left to mean that nothing was
    // chosen. Taking the choice clears it, so the second call gives 0.
    EXPECT_EQ(tk_menu_take_choice(), 2u);
    EXPECT_EQ(tk_menu_take_choice(), 0u);
    EXPECT_EQ(tk_key_count(), keys);  // keys the menu took are not counted

    tk_menu_open(100, 100, 200, ITEMS, 3);
    k().key(handle(), Key::Enter);
    EXPECT_EQ(tk_step(), TK_RESULT_MENU);
    EXPECT_EQ(tk_menu_take_choice(), 1u);

    tk_menu_open(100, 100, 200, ITEMS, 3);
    k().key(handle(), Key::Esc);
    EXPECT_EQ(tk_step(), 0);
    EXPECT_FALSE(tk_menu_is_open());
    EXPECT_EQ(tk_menu_take_choice(), 0u);
}

TEST_F(PopupTest, AnEmptyMenuAnswersEnterWithNoChoice) {
    start_app();
    tk_menu_open(100, 100, 200, ITEMS, 0);
    k().key(handle(), Key::Enter);
    // Enter closes the menu, but with no row to choose the step returns 0 instead of
    // TK_RESULT_MENU.
    EXPECT_EQ(tk_step(), 0);
    EXPECT_FALSE(tk_menu_is_open());
    EXPECT_EQ(tk_menu_take_choice(), 0u);
}

TEST_F(PopupTest, MenuPointerHighlightsAndChooses) {
    start_app();
    tk_menu_open(100, 100, 200, ITEMS, 4);
    // The row is the distance below y 104 divided by 28: 46 px gives row 1, and the press at 190
    // is 86 px down, which gives row 3.
    k().move(handle(), 150, 150);  // row 1
    tk_step();
    EXPECT_EQ(tk_state()->menu.highlighted, 1u);
    click(150, 190);  // row 3
    EXPECT_EQ(tk_step(), TK_RESULT_MENU);
    EXPECT_EQ(tk_menu_take_choice(), 4u);
}

TEST_F(PopupTest, APressOutsideTheMenuClosesItAndReachesNothingBelow) {
    start_app();
    const Box behind = widget_box(BUTTON);
    tk_menu_open(400, 300, 200, ITEMS, 3);
    click(behind.x + 20, behind.y + 20);
    EXPECT_EQ(tk_step(), 0);
    EXPECT_FALSE(tk_menu_is_open());
    EXPECT_EQ(tk_menu_take_choice(), 0u);
    EXPECT_FALSE(node_is_pressed(scene_ui(tk_scene(), tk_node_of_widget(BUTTON))));
}

TEST_F(PopupTest, AMenuChoiceIsNotReplacedByALaterEventOfTheSameStep) {
    start_app();
    const Box behind = widget_box(BUTTON);
    tk_menu_open(400, 300, 200, ITEMS, 3);
    click(450, 310);                      // chooses row 0
    click(behind.x + 20, behind.y + 20);  // then activates the button behind
    // Both presses are queued before this step. It must end with the menu's result, and the
    // button's id must come out of the next step rather than overwrite the choice or get lost.
    EXPECT_EQ(tk_step(), TK_RESULT_MENU);
    EXPECT_EQ(tk_menu_take_choice(), 1u);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(BUTTON));
}

// The card's shadow below its lower edge: six layers of black at 0x0B (light) or 0x16
// (dark) alpha over the background.
TEST_F(PopupTest, TheCardShadowIsStrongerOnADarkTheme) {
    start_app();
    // Read before any menu opens. Three rows make the card 92 px high, so y 193 lies just below
    // its lower edge. Only the dark flag changes later, so this one sample serves both rounds.
    const std::uint32_t bg = shown(200, 100 + 92 + 1);  // what lies below, without the card
    for (std::uint32_t dark : {0u, 1u}) {
        SCOPED_TRACE(dark);
        glimapp_theme()->dark = dark;
        tk_menu_open(100, 100, 200, ITEMS, 3);  // card 200 x 92 at (100, 100)
        tk_step();
        const double a = (dark ? 0x16 : 0x0B) / 255.0;
        // Each black layer leaves 1 - a of the colour beneath it. Six layers leave about 0.77 at
        // 0x0B and 0.58 at 0x16, so a channel of 200 falls to about 153 or 116. The tolerance of 3
        // allows for rounding in the blends.
        const double keep = std::pow(1 - a, 6);
        const std::uint32_t px = shown(200, 100 + 92 + 1);
        for (int sh : {0, 8, 16}) {
            const double want = static_cast<double>((bg >> sh) & 0xFF) * keep;
            EXPECT_NEAR(static_cast<double>((px >> sh) & 0xFF), want, 3.0);
        }
        // Closes the menu so that the next round draws its shadow over the bare background and not
        // over an earlier one.
        k().key(handle(), Key::Esc);
        tk_step();
    }
}

// ---- dialog ----

TEST_F(PopupTest, DialogGeometry) {
    start_app(1000, 600);
    tk_dialog_open("Power", "Restart?", "Restart", "Cancel");
    EXPECT_EQ(tk_dialog_w(), 320u);
    EXPECT_EQ(tk_dialog_h(), 148u);
    // The card is centred: (1000 - 320) / 2 = 340 and (600 - 148) / 2 = 226. With 16 px at the
    // sides and between the buttons, each button gets (320 - 48) / 2 = 136 px, so they start at
    // 356 and 508.
    EXPECT_EQ(tk_dialog_x(), 340);
    EXPECT_EQ(tk_dialog_y(), 226);
    EXPECT_EQ(tk_dialog_buttons(), 2u);
    EXPECT_EQ(tk_dialog_button_w(), 136u);
    EXPECT_EQ(tk_dialog_button_x(0), 356);
    EXPECT_EQ(tk_dialog_button_x(1), 508);
    EXPECT_EQ(tk_dialog_button_top(), 322);
    EXPECT_STREQ(tk_dialog_label(1), "Cancel");
    tk_state()->dialog.progress = 40;
    EXPECT_EQ(tk_dialog_h(), 176u);
    tk_dialog_reset(TK_DIALOG_INPUT);
    EXPECT_EQ(tk_dialog_h(), 200u);
    tk_dialog_reset(TK_DIALOG_BUSY);
    EXPECT_EQ(tk_dialog_h(), 116u);
    EXPECT_EQ(tk_dialog_buttons(), 0u);
    EXPECT_EQ(tk_dialog_button_w(), 0u);
}

TEST_F(PopupTest, DialogNarrowCanvases) {
    start_app(300, 300);
    tk_dialog_open("T", "x", "OK", nullptr);
    // A margin of 12 px stays free on each side, so 300 - 24 = 276. On a canvas of 20 px the same
    // subtraction would go below zero, and the width has to become 0 instead of wrapping round.
    EXPECT_EQ(tk_dialog_w(), 276u);
    EXPECT_EQ(tk_dialog_x(), 12);
    glimapp_state()->width = 20;  // narrower than the margin
    EXPECT_EQ(tk_dialog_w(), 0u);
    EXPECT_EQ(tk_dialog_button_w(), 0u);
    glimapp_state()->width = 300;
}

TEST_F(PopupTest, DialogPresses) {
    start_app(1000, 600);
    tk_dialog_open("Power", "Restart?", "Restart", "Cancel");
    tk_step();
    // The buttons cover x 356 to 491 and 508 to 643, starting at y 322. The three misses test the
    // gap, the area above the row and the pixel just left of the first button, and none of them
    // may close the dialog.
    click(500, 330);  // the gap between the buttons
    EXPECT_EQ(tk_step(), 0);
    click(400, 250);  // the card above the button row
    EXPECT_EQ(tk_step(), 0);
    click(355, 330);  // left of the first button
    EXPECT_EQ(tk_step(), 0);
    EXPECT_TRUE(tk_dialog_is_open());
    click(508, 322);  // first pixel of button 2
    EXPECT_EQ(tk_step(), TK_RESULT_DIALOG);
    EXPECT_FALSE(tk_dialog_is_open());
    EXPECT_EQ(tk_dialog_take_result(), 2u);
    EXPECT_EQ(tk_dialog_take_result(), 0u);
}

TEST_F(PopupTest, DialogKeys) {
    start_app(1000, 600);
    struct Case {
        const char* name;
        bool two;
        // -1 leaves the dialog's own preselection in place; other values are button indexes from
        // 0, whereas result counts from 1.
        std::int64_t select;
        std::vector<Key> keys;
        std::uint64_t result;
    };
    // Escape answers with the last button, so 1 or 2 depending on how many there are. Moving on
    // from the second of two buttons wraps to the first, which is why Tab or Left followed by
    // Enter gives 1 there.
    const Case cases[] = {
        {"escape, one button", false, -1, {Key::Esc}, 1},
        {"escape, two buttons", true, -1, {Key::Esc}, 2},
        {"enter chooses the first button", true, -1, {Key::Enter}, 1},
        {"cancel preselected, enter", true, 1, {Key::Enter}, 2},
        {"cancel preselected, tab, enter", true, 1, {Key::Tab, Key::Enter}, 1},
        {"right moves to the next", true, -1, {Key::Right, Key::Enter}, 2},
        {"left in a message dialog moves to the next too", true, 1, {Key::Left, Key::Enter}, 1},
        {"one button cannot preselect a second", false, 1, {Key::Enter}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tk_dialog_open("Title", "Text", "OK", c.two ? "Cancel" : nullptr);
        if (c.select >= 0) tk_dialog_select(static_cast<std::uint64_t>(c.select));
        const std::uint64_t keys = tk_key_count();
        std::int64_t r = 0;
        for (Key kk : c.keys) {
            k().key(handle(), kk);
            // Keeps just the last step's result, since the final key of each case is the one that
            // closes the dialog.
            r = tk_step();
        }
        EXPECT_EQ(r, TK_RESULT_DIALOG);
        EXPECT_EQ(tk_dialog_take_result(), c.result);
        EXPECT_EQ(tk_key_count(), keys);
    }
}

TEST_F(PopupTest, AClosedDialogIsNotReplacedByALaterEventOfTheSameStep) {
    start_app(1000, 600);
    tk_dialog_open("Power", "Restart?", "Restart", "Cancel");
    tk_step();
    click(400, 330);  // Restart
    click(60, 60);    // then a click on the button behind, once the dialog is gone
    EXPECT_EQ(tk_step(), TK_RESULT_DIALOG);
    EXPECT_EQ(tk_dialog_take_result(), 1u);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(BUTTON));
}

TEST_F(PopupTest, WhileADialogIsOpenNothingElseSeesTheEvents) {
    start_app(1000, 600);
    tk_dialog_open("Power", "Restart?", "Restart", "Cancel");
    click(60, 60);
    EXPECT_EQ(tk_step(), 0);
    k().key_bytes(handle(), " ");
    EXPECT_EQ(tk_step(), 0);
    EXPECT_TRUE(tk_dialog_is_open());
}

TEST_F(PopupTest, InputChoiceAndBusyDialogs) {
    start_app(1000, 600);
    // Resetting to a type opens the dialog, and its texts are then filled in directly through the
    // state.
    tk_dialog_reset(TK_DIALOG_INPUT);
    tk_state()->dialog.title = "Name";
    tk_state()->dialog.text = "Enter a name";
    tk_state()->dialog.ok_label = "OK";
    tk_state()->dialog.cancel_label = "Cancel";
    k().key_bytes(handle(), "ab");
    tk_step();
    // In an input dialog Left moves the text caret, here from 2 to 1, instead of changing the
    // button. Enter then answers with the first button.
    k().key(handle(), Key::Left);
    tk_step();
    EXPECT_STREQ(tk_state()->dialog.input, "ab");
    EXPECT_EQ(tk_state()->dialog.input_caret, 1u);
    k().key(handle(), Key::Enter);
    EXPECT_EQ(tk_step(), TK_RESULT_DIALOG);
    EXPECT_EQ(tk_dialog_take_result(), 1u);

    tk_dialog_reset(TK_DIALOG_CHOICE);
    tk_state()->dialog.choice_count = 3;
    tk_state()->dialog.choice_labels = "Red\0Green\0Blue";
    EXPECT_EQ(tk_dialog_w(), 424u);
    EXPECT_STREQ(tk_dialog_label(2), "Blue");
    // Left really goes backwards here, from button 0 to 2; moving to the next one, as in a message
    // dialog, would give 1.
    k().key(handle(), Key::Left);  // wraps to the last button
    tk_step();
    EXPECT_EQ(tk_state()->dialog.focus, 2u);
    k().key(handle(), Key::Esc);
    EXPECT_EQ(tk_step(), TK_RESULT_DIALOG);
    EXPECT_EQ(tk_dialog_take_result(), 3u);

    tk_dialog_reset(TK_DIALOG_BUSY);
    // A busy dialog has no buttons, so Enter has nothing to choose and the dialog stays open.
    k().key(handle(), Key::Enter);
    EXPECT_EQ(tk_step(), 0);
    EXPECT_TRUE(tk_dialog_is_open());
}

}  // namespace
