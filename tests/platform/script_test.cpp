// The headless front-end in-process: script lines run on virtual time at window-system
// steps, captures are written, the watchdog closes a run that does not end.
#include <fstream>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/window.h"
#include "tests/platform/sim_test.h"
#include "tests/support/runner.h"

namespace ktest {
namespace {

using plat::sim::Frontend;

class ScriptTest : public SimTest {
  protected:
    TempDir out{"kelvra-out"};
    std::string script;
    std::uint64_t max_calls = 1000000;
    plat::sim::Config config() override {
        auto c = SimTest::config();
        c.frontend = Frontend::Headless;
        c.script_text = script;
        c.out_dir = out.path();
        c.max_ms = 5000;
        c.max_calls = max_calls;
        return c;
    }
    void SetUp() override {}  // each test installs with its own script
    void run(const std::string& text) {
        script = text;
        install();
    }
    // A client loop: poll every window's events once per step, sleep 10 ms when idle.
    std::vector<plat::WlibOsEvent> pump(plat::kword h, int steps) {
        std::vector<plat::WlibOsEvent> got;
        for (int i = 0; i < steps; ++i) {
            plat::WlibOsEvent ev{};
            bool any = false;
            while (plat::win_next_event(h, &ev) == 1) {
                got.push_back(ev);
                any = true;
            }
            if (!any) plat::sleep_ms(10);
        }
        return got;
    }
};

TEST_F(ScriptTest, InputArrivesAfterItsWait) {
    run("wait 100ms\ntype \"ab\" ; key enter\nwait 3 steps\nclick 12 34 right\nclose\n");
    const plat::kres h = plat::win_create(0, 0, 200, 100, "Start", 0);
    ASSERT_GT(h, 0);
    const auto w = static_cast<plat::kword>(h);
    const std::uint64_t t0 = k->now_ms();
    auto evs = pump(w, 5);
    EXPECT_TRUE(evs.empty());  // 5 idle steps are 50 ms: before the wait ends
    evs = pump(w, 20);
    ASSERT_GE(evs.size(), 6u);
    EXPECT_GE(k->now_ms() - t0, 100u);
    EXPECT_EQ(plat::ev_a(evs[0].payload), 'a');
    EXPECT_EQ(plat::ev_a(evs[1].payload), 'b');
    EXPECT_EQ(plat::ev_a(evs[2].payload), 13);
    EXPECT_EQ(evs[3].type, plat::EV_BUTTON_DOWN);
    EXPECT_EQ(plat::ev_c(evs[3].payload), plat::PTR_SECONDARY);
    EXPECT_EQ(evs[4].type, plat::EV_BUTTON_UP);
    EXPECT_EQ(evs[5].type, plat::EV_CLOSE);
    EXPECT_FALSE(k->watchdog_fired());
    EXPECT_EQ(k->script_left(), 0u);
}

TEST_F(ScriptTest, CommandsWaitForTheAppWindow) {
    run("type \"x\"\n");
    k->advance_ms(500);
    EXPECT_EQ(k->script_left(), 1u);
    const auto h = static_cast<plat::kword>(plat::win_create(0, 0, 50, 50, "w", 0));
    const auto evs = pump(h, 1);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(plat::ev_a(evs[0].payload), 'x');
}

TEST_F(ScriptTest, MachineChangesAndCaptures) {
    run("display 1920x1080 scale 2\nheads 0,0,1920,1080 1920,0,1280,1024,0\nhighcontrast on\n"
        "a11y-listener on\npowerkey\nstandby 2\ndrop-buffer\ncapture desk.png\n"
        "capture window win.png\n");
    const auto h = static_cast<plat::kword>(plat::win_create(0, 0, 64, 32, "w", 0));
    pump(h, 1);
    EXPECT_EQ(k->desktop().w, 1920u);
    EXPECT_EQ(plat::kcall(plat::K_DISPLAY, 7, 0, 0), 2);
    EXPECT_EQ(plat::kcall(plat::K_UI_QUERY, 7, 0, 0), 1);
    EXPECT_EQ(plat::kcall(plat::K_POWERKEY, 54, 0, 0), 1);
    plat::kcall(plat::K_SESSION, 11, 0, 0);
    EXPECT_EQ(plat::kcall(plat::K_SESSION, 12, 0, 0), 2);
    std::uint32_t w = 0, hh = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(png_read(out.path() + "/desk.png", &w, &hh, &px));
    EXPECT_EQ(w, 1920u);
    EXPECT_EQ(hh, 1080u);
    EXPECT_EQ(px, k->desktop().px);
    ASSERT_TRUE(png_read(out.path() + "/win.png", &w, &hh, &px));
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(hh, 32u);
}

TEST_F(ScriptTest, WatchdogClosesARunWithoutClose) {
    run("wait 100ms\n");
    const auto h = static_cast<plat::kword>(plat::win_create(0, 0, 64, 32, "w", 0));
    auto evs = pump(h, 600);  // 6 s of idle steps, the limit is 5 s
    ASSERT_FALSE(evs.empty());
    EXPECT_EQ(evs.back().type, plat::EV_CLOSE);
    EXPECT_TRUE(k->watchdog_fired());
    plat::sim::Kernel::uninstall();  // closes the output files
    std::ifstream f(out.path() + "/calls.jsonl");
    bool seen = false;
    for (std::string l; std::getline(f, l);) seen = seen || json_field(l, "event") == "watchdog";
    EXPECT_TRUE(seen);
}

// A program that keeps calling the kernel while the clock stands still (a reader of a
// file without end) meets the call budget: the watchdog closes its window. A sleep, a
// yield or a step in between starts the count anew.
TEST_F(ScriptTest, CallsWithoutTheClockMovingMeetTheWatchdog) {
    max_calls = 1000;
    run("");
    const auto h = static_cast<plat::kword>(plat::win_create(0, 0, 64, 32, "w", 0));
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 900; ++i) plat::sys_getpid();
        if (round % 2 == 0) {
            plat::sys_sched_yield();
        } else {
            plat::WlibOsEvent ev{};
            plat::win_next_event(h, &ev);
        }
    }
    EXPECT_FALSE(k->watchdog_fired());
    testing::internal::CaptureStderr();
    for (int i = 0; i < 1001; ++i) plat::sys_getpid();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(k->watchdog_fired());
    EXPECT_NE(err.find("1000 kernel calls without the clock moving"), std::string::npos) << err;
    const auto evs = pump(h, 1);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].type, plat::EV_CLOSE);
    // Inside a test the kernel never ends the process: the calls go on being answered.
    for (int i = 0; i < 3000; ++i) ASSERT_GT(plat::sys_getpid(), 0);
}

// Injected failures of the event call do not keep the watchdog's close from the program.
TEST_F(ScriptTest, TheWatchdogsCloseGetsPastInjectedEventFailures) {
    run("");
    const auto h = static_cast<plat::kword>(plat::win_create(0, 0, 64, 32, "w", 0));
    k->fail_call(plat::K_WIN_EVENT, plat::e::AGAIN, 0, -1);
    plat::WlibOsEvent ev{};
    int failed = 0;
    plat::kres r = 0;
    for (int i = 0; i < 1000 && r != 1; ++i) {
        r = plat::win_next_event(h, &ev);
        if (r == plat::e::AGAIN) {
            ++failed;
            plat::sleep_ms(10);
        }
    }
    EXPECT_TRUE(k->watchdog_fired());
    EXPECT_GE(failed, 500);  // 5 s of failing polls first
    ASSERT_EQ(r, 1);
    EXPECT_EQ(ev.type, plat::EV_CLOSE);
}

TEST(ScriptParse, ErrorsNameTheLine) {
    plat::sim::Config c;
    FixtureRoot root;
    c.root = root.path();
    c.frontend = Frontend::Headless;
    c.echo_stdout = false;
    // A bad line does not stop the good ones from running.
    c.script_text =
        "wait 10ms\nfly away\nkey f13\ncapture ../x.png\nresize 0 5\nwait 5 lightyears\n";
    testing::internal::CaptureStderr();
    plat::sim::Kernel& k = plat::sim::Kernel::install(c);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("line 2: unknown command fly"), std::string::npos) << err;
    EXPECT_EQ(k.script_left(), 1u);
    plat::sim::Kernel::uninstall();
}

}  // namespace
}  // namespace ktest

namespace ktest {
namespace {

// A program that never sleeps still sees its clock move, one step cost per step.
TEST(StepCost, BusyStepsAdvanceTheVirtualClock) {
    FixtureRoot root;
    plat::sim::Config c;
    c.root = root.path();
    c.step_us = 1000;
    c.echo_stdout = false;
    plat::sim::Kernel& k = plat::sim::Kernel::install(c);
    const auto h = static_cast<plat::kword>(plat::win_create(0, 0, 64, 32, "w", 0));
    const std::uint64_t t0 = k.now_ms();
    plat::WlibOsEvent ev{};
    for (int i = 0; i < 250; ++i) plat::win_next_event(h, &ev);
    EXPECT_EQ(k.steps(), 250u);
    EXPECT_EQ(k.now_ms() - t0, 250u);
    plat::sim::Kernel::uninstall();
}

}  // namespace
}  // namespace ktest
