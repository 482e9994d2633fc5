// The demo application end to end through the simulated kernel: in-process (typing into
// its field, the popup menu at a right press, the confirmation dialog, and what each
// frame presents), and as the toolkit_demo program on the runtime entry.
#include <string>
#include <vector>

#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_dialog.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_menu.h"
#include "tests/support/fixture.h"
#include "tests/support/runner.h"
#include "tests/toolkit/demo_app.h"
#include "tests/toolkit/fixture.h"

namespace {

using plat::sim::Key;

// Points the script of the child run clicks at, checked against the layout in-process.
constexpr int FIELD_X = 100, FIELD_Y = 58, POWER_X = 50, POWER_Y = 100, RESTART_X = 200,
              RESTART_Y = 275, MENU_X = 300, MENU_Y = 300;

bool contains(const Box& b, int x, int y) {
    return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
}

class DemoTest : public ToolkitTest {
  protected:
    std::int64_t pass() { return demo::pass(); }
    void click(int x, int y, bool right = false) {
        k().click(handle(), x, y, right);
        pass();
    }
    // Every present of the last pass covers less than the whole window.
    void expect_partial_presents(std::uint64_t max_area) {
        for (const Present& p : presents()) EXPECT_LE(p.w * p.h, max_area);
    }
};

TEST_F(DemoTest, TheApplicationRunsEndToEnd) {
    const bool have_fonts = fonts();
    boot();
    ASSERT_TRUE(demo::start(0, 0, 640, 480));
    pass();
    EXPECT_EQ(demo::app().builds, 1u);
    EXPECT_TRUE(contains(widget_box(demo::ID_FIELD), FIELD_X, FIELD_Y));
    EXPECT_TRUE(contains(widget_box(demo::ID_POWER), POWER_X, POWER_Y));

    // Typing into the field: one small present per keystroke.
    click(FIELD_X, FIELD_Y);
    EXPECT_EQ(tk_focused_widget(), demo::ID_FIELD);
    const Box field = widget_box(demo::ID_FIELD);
    for (char c : std::string("calc")) {
        k().clear_calls();
        k().key_bytes(handle(), std::string(1, c));
        pass();
        if (have_fonts) {
            ASSERT_EQ(presents().size(), 1u);
            expect_partial_presents(static_cast<std::uint64_t>(field.w * field.h));
        }
    }
    k().key(handle(), Key::Enter);
    EXPECT_EQ(pass(), static_cast<std::int64_t>(demo::ID_FIELD));

    // A right press opens the menu at the pointer; its frame presents the menu's area.
    click(MENU_X, MENU_Y, true);
    ASSERT_TRUE(tk_menu_is_open());
    k().clear_calls();
    pass();
    ASSERT_EQ(presents().size(), 1u);
    const Present m = presents()[0];
    EXPECT_LE(m.x, static_cast<std::uint64_t>(MENU_X));
    EXPECT_LE(m.y, static_cast<std::uint64_t>(MENU_Y));
    EXPECT_GE(m.x + m.w, static_cast<std::uint64_t>(MENU_X) + 180);
    EXPECT_LT(m.w * m.h, 640u * 480u / 4);
    k().key(handle(), Key::Down);
    k().key(handle(), Key::Enter);
    EXPECT_EQ(pass(), TK_RESULT_MENU);
    pass();  // rebuilds with the new status
    EXPECT_STREQ(demo::app().status, "Pin to taskbar");
    EXPECT_EQ(demo::app().builds, 2u);

    // Power asks for confirmation with Cancel preselected: Enter cancels.
    click(POWER_X, POWER_Y);
    ASSERT_TRUE(tk_dialog_is_open());
    EXPECT_TRUE(contains(
        {static_cast<double>(tk_dialog_button_x(0)), static_cast<double>(tk_dialog_button_top()),
         static_cast<double>(tk_dialog_button_w()), 36},
        RESTART_X, RESTART_Y));
    k().key(handle(), Key::Enter);
    EXPECT_EQ(pass(), TK_RESULT_DIALOG);
    EXPECT_STREQ(demo::app().status, "cancelled");
    // And a press on Restart confirms.
    click(POWER_X, POWER_Y);
    k().click(handle(), RESTART_X, RESTART_Y);
    EXPECT_EQ(pass(), TK_RESULT_DIALOG);
    pass();

    const std::vector<std::string> want = {
        "search calc",     "menu opened",   "menu choice 2",   "dialog opened",
        "dialog result 2", "dialog opened", "dialog result 1",
    };
    EXPECT_EQ(demo::app().log, want);
    EXPECT_STREQ(demo::app().status, "restarting");
    EXPECT_STREQ(tk_field_text(demo::ID_FIELD), "calc");
}

std::string demo_program() {
    return KELVRA_TOOLKIT_DEMO;
}

TEST(DemoProgram, RunsThroughTheSimulatedKernelAndEndsWhenTheWindowCloses) {
    ktest::FixtureRoot root;
    root.fonts();
    ktest::RunOptions opt;
    opt.program = demo_program();
    opt.root = root.path();
    opt.timeout_s = 60;
    opt.script =
        "wait 20ms\n"
        "click " +
        std::to_string(FIELD_X) + " " + std::to_string(FIELD_Y) +
        "\n"
        "type \"calc\"\n"
        "key enter\n"
        "wait 20ms\n"
        "click " +
        std::to_string(MENU_X) + " " + std::to_string(MENU_Y) +
        " right\n"
        "wait 20ms\n"
        "key down\n"
        "key enter\n"
        "wait 20ms\n"
        "click " +
        std::to_string(POWER_X) + " " + std::to_string(POWER_Y) +
        "\n"
        "wait 20ms\n"
        "click " +
        std::to_string(RESTART_X) + " " + std::to_string(RESTART_Y) +
        "\n"
        "wait 20ms\n"
        "capture final\n"
        "close\n";
    const ktest::RunResult r = ktest::run_program(opt);
    ASSERT_FALSE(r.timed_out) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string want =
        "demo: search calc\n"
        "demo: menu opened\n"
        "demo: menu choice 2\n"
        "demo: dialog opened\n"
        "demo: dialog result 1\n"
        "demo: field=calc\n"
        "demo: status=restarting\n";
    EXPECT_NE(r.out.find("glimapp: canvas w=640 h=480\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
}

TEST(DemoProgram, ExitsWithOneWhenNoWindowCanBeMade) {
    ktest::FixtureRoot root;
    ktest::RunOptions opt;
    opt.program = demo_program();
    opt.root = root.path();
    opt.args = {"fill"};
    opt.timeout_s = 60;
    const ktest::RunResult r = ktest::run_program(opt);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("demo: no window\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("glimapp:"), std::string::npos) << r.out;
}

}  // namespace
