// The event pump: idle back-off, theme polls, close and resize events, caret blink and
// the accessibility closures.
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/kcall.h"
#include "platform/window.h"
#include "tests/wlib_core/fixture.h"

namespace {

// Runs wlib_step one call at a time against the simulated kernel k() and checks the outcome
// through call counts, recorded arguments and wlib's own getters. A test starts wlib, opens and
// fills windows, injects events or moves the clock, and then steps, because queued events and
// elapsed time take effect in the next step. The clock moves through advance_ms and through what
// idle steps spend yielding or sleeping. Files that steer start-up are written with put() before
// start().
class StepTest : public WlibTest {
  protected:
    // Returns the window index, not the handle that k() expects. Shared buffers are on just around
    // the open, so windows opened later in a test do not pick the setting up.
    std::uint64_t open_window(std::uint64_t w = 200, std::uint64_t h = 100) {
        wlib_set_shared_buffers(true);
        const std::uint64_t i = wlib_win_open(0, 0, w, h, "s", 4);
        wlib_set_shared_buffers(false);
        return i;
    }
};

TEST_F(StepTest, IdleBackOffYieldsThenSleepsShortThenLong) {
    start();
    wlib_allow_sleep();
    struct Phase {
        int steps;
        std::uint64_t yields, sleeps, ms;  // counted over the phase
    };
    // The phases share one running idle count, so their order matters. In simulated time 200
    // yields take 20 ms, 0.1 ms apiece; the next 300 steps sleep 2400 / 300 = 8 ms each, and after
    // 500 idle steps a sleep takes 4000 / 100 = 40 ms.
    const Phase phases[] = {{200, 200, 0, 20}, {300, 0, 300, 2400}, {100, 0, 100, 4000}};
    for (const Phase& p : phases) {
        const std::uint64_t y0 = k().count(plat::L_SCHED_YIELD), s0 = k().count(plat::L_NANOSLEEP);
        const std::uint64_t t0 = k().now_ms();
        for (int i = 0; i < p.steps; ++i) EXPECT_EQ(wlib_step(), MAXWD);
        EXPECT_EQ(k().count(plat::L_SCHED_YIELD) - y0, p.yields);
        EXPECT_EQ(k().count(plat::L_NANOSLEEP) - s0, p.sleeps);
        EXPECT_EQ(k().now_ms() - t0, p.ms);
    }
    EXPECT_EQ(wlib_idle_count(), 600u);
    // Any event brings the yields back.
    const std::uint64_t w = open_window();
    wlib_step();  // paints the new window: activity
    EXPECT_EQ(wlib_idle_count(), 0u);
    k().key_bytes(wlib_win_handle(w), "a");
    wlib_step();
    // The key put the idle count back to 0, so the next empty step is the first of a new run: it
    // yields instead of sleeping and leaves the count at 1.
    const std::uint64_t s0 = k().count(plat::L_NANOSLEEP);
    wlib_step();
    EXPECT_EQ(k().count(plat::L_NANOSLEEP), s0);
    EXPECT_EQ(wlib_idle_count(), 1u);
}

TEST_F(StepTest, WithoutAllowSleepEveryIdleStepYields) {
    start();
    for (int i = 0; i < 600; ++i) wlib_step();
    EXPECT_EQ(k().count(plat::L_SCHED_YIELD), 600u);
    EXPECT_EQ(k().count(plat::L_NANOSLEEP), 0u);
}

TEST_F(StepTest, ThemePollEvery25Ticks) {
    start();
    const auto polls = [&] { return k().count(plat::K_UI_QUERY, plat::UIQ_HIGH_CONTRAST); };
    wlib_step();
    const std::uint64_t first = polls();
    EXPECT_GE(first, 1u);
    // A tick is 10 ms, so 25 ticks are 250 ms: after 240 ms the query count stands still, and 10
    // ms more brings exactly one query.
    k().advance_ms(240);
    wlib_step();
    EXPECT_EQ(polls(), first);
    k().advance_ms(10);
    wlib_step();
    EXPECT_EQ(polls(), first + 1);
    k().advance_ms(100);
    wlib_step();
    EXPECT_EQ(polls(), first + 1);
    // wlib_theme_poll keeps to the interval as well and returns false without a query, while
    // wlib_theme_poll_now asks at once.
    EXPECT_FALSE(wlib_theme_poll());
    EXPECT_EQ(polls(), first + 1);
    wlib_theme_poll_now();
    EXPECT_EQ(polls(), first + 2);
}

TEST_F(StepTest, AThemeChangeRepaintsEveryWindowWhole) {
    start();
    const std::uint64_t w = open_window(120, 60);
    wlib_step();
    const std::uint64_t before = k().count(plat::K_WIN_PRESENT);
    wlib_step();
    EXPECT_EQ(k().count(plat::K_WIN_PRESENT), before);  // nothing damaged
    put("/etc/theme.conf", "mode=light\n");
    // 1000 ms is past the 250 ms poll interval, so the next step notices the changed file.
    k().advance_ms(1000);
    wlib_step();
    const auto presents = calls_of(plat::K_WIN_PRESENT);
    ASSERT_EQ(presents.size(), before + 1);
    EXPECT_EQ(presents.back().a[0], wlib_win_handle(w));
    EXPECT_EQ(presents.back().a[1], pk(0, 0));
    EXPECT_EQ(presents.back().a[2], pk(120, 60));
}

TEST_F(StepTest, CloseOfTheAppWindowEndsTheMainLoopButATooltipDoesNot) {
    start();
    const std::uint64_t w = open_window();
    // A popup takes an index in the same window table but does not keep wlib_main_open true or
    // make it false.
    const std::uint64_t tip = wlib_popup_open(0, 0, 50, 20, "");
    ASSERT_LT(tip, WLIB_MAX_WINDOWS);
    k().close(wlib_win_handle(tip));
    wlib_step();
    EXPECT_EQ(wlib_win_handle(tip), 0u);
    EXPECT_TRUE(wlib_main_open());
    k().close(wlib_win_handle(w));
    wlib_step();
    EXPECT_EQ(wlib_win_handle(w), 0u);
    EXPECT_FALSE(wlib_main_open());
}

TEST_F(StepTest, ResizeStoresTheSizeRelaysAndDamagesWhole) {
    start();
    const std::uint64_t w = open_window(320, 200);
    // Size 0 x 0 lets the box follow the window. The padding of 4 gives the label x = 4 and, after
    // the resize, a width of 640 - 2 x 4 = 632.
    wlib_box_column(w, 0, 0, 0, 0, 4, 0);
    const std::uint64_t c = wlib_wd_alloc(WK_LABEL, "", 0, 0, false);
    EXPECT_EQ(wlib_wd_get(c, WD_W), 0u);  // the box takes the window width at relayout
    wlib_step();
    k().clear_calls();
    k().resize(wlib_win_handle(w), 640, 480);
    wlib_step();
    EXPECT_EQ(wlib_win_width(w), 640u);
    EXPECT_EQ(wlib_win_height(w), 480u);
    EXPECT_EQ(wlib_resize_serial(), 1u);
    EXPECT_EQ(wlib_box_get(0, BOX_W), 640u);
    EXPECT_EQ(wlib_wd_get(c, WD_W), 632u);
    EXPECT_EQ(wlib_wd_get(c, WD_X), 4u);
    const auto presents = calls_of(plat::K_WIN_PRESENT);
    ASSERT_EQ(presents.size(), 1u);
    EXPECT_EQ(presents[0].a[1], pk(0, 0));
    EXPECT_EQ(presents[0].a[2], pk(640, 480));
}

TEST_F(StepTest, AtMost64EventsPerWindowPerStep) {
    start();
    const std::uint64_t w = open_window();
    wlib_box_column(w, 0, 0, 200, 100, 0, 0);
    const std::uint64_t c = wlib_canvas_create(nullptr, 200, 100);
    wlib_step();
    for (int i = 0; i < 70; ++i) k().key_bytes(wlib_win_handle(w), "x");
    wlib_step();
    EXPECT_EQ(wlib_canvas_event_count(c), 63u);  // 64 keys read; the ring keeps 63
    WlibCanvasEvent e;
    // Emptying the ring makes the next count show new arrivals alone: 70 queued keys less the 64
    // already read leave 6.
    while (wlib_canvas_event_pop(c, &e)) {
    }
    wlib_step();
    EXPECT_EQ(wlib_canvas_event_count(c), 6u);
}

TEST_F(StepTest, CaretBlinksEvery500msInAFocusedTextField) {
    start();
    const std::uint64_t w = open_window();
    wlib_box_column(w, 0, 0, 200, 100, 0, 0);
    const std::uint64_t f = wlib_wd_alloc(WK_TEXT_FIELD, "abc", 0, 0, true);
    ASSERT_EQ(wlib_focused(), f);
    // The 500 ms period starts here, so the advances of 499 ms and then 1 ms land just before the
    // toggle and on it.
    wlib_caret_restart();
    wlib_step();
    EXPECT_TRUE(wlib_caret_visible());
    k().advance_ms(499);
    wlib_step();
    EXPECT_TRUE(wlib_caret_visible());
    k().advance_ms(1);
    k().clear_calls();
    wlib_step();
    EXPECT_FALSE(wlib_caret_visible());
    EXPECT_EQ(wlib_caret_toggles(), 1u);
    EXPECT_EQ(calls_of(plat::K_WIN_PRESENT).size(), 1u);  // the field was damaged
    k().advance_ms(500);
    wlib_step();
    EXPECT_TRUE(wlib_caret_visible());
    // A key restarts it visible.
    k().advance_ms(500);
    wlib_step();
    EXPECT_FALSE(wlib_caret_visible());
    wlib_on_key(w, 'q');
    EXPECT_TRUE(wlib_caret_visible());
}

TEST_F(StepTest, CaretStaysWhenTheServiceForcesItVisible) {
    start([](plat::sim::Config& c) { c.caret_forced = 1; });
    const std::uint64_t w = open_window();
    wlib_box_column(w, 0, 0, 200, 100, 0, 0);
    wlib_wd_alloc(WK_TEXT_FIELD, "abc", 0, 0, true);
    // Four half-second periods would toggle a blinking caret four times; forced visible, it
    // records no toggle at all.
    for (int i = 0; i < 4; ++i) {
        k().advance_ms(500);
        wlib_step();
        EXPECT_TRUE(wlib_caret_visible());
    }
    EXPECT_EQ(wlib_caret_toggles(), 0u);
}

TEST_F(StepTest, CaretTraceLine) {
    // Tracing alone stops the blink, so the uiblink marker is needed too, or there would be no
    // toggle to trace.
    put("/etc/uitrace", "");
    put("/etc/uiblink", "");
    start();
    const std::uint64_t w = open_window();
    wlib_box_column(w, 0, 0, 200, 100, 0, 0);
    wlib_wd_alloc(WK_TEXT_FIELD, "abc", 0, 0, true);
    k().advance_ms(600);
    k().clear_stdout();
    wlib_step();
    const auto l = lines("wlib: caret");
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].rfind("wlib: caret vis=0 n=1 pid=", 0), 0u);
}

struct A11ySpy {
    WlibA11yStep step;
    WlibA11yAction action;
    int steps = 0, forced = 0;
    // 99 lies outside the window table, so the later check against w, which can be 0, cannot pass
    // unless the action hook ran.
    std::uint64_t window = 99, id = 0;
};
// The hook lambdas capture nothing and reach the test's local spy through this pointer, so it must
// be set before a step can call them.
A11ySpy* g_spy = nullptr;

TEST_F(StepTest, AccessibilityClosuresAreCalled) {
    start();
    A11ySpy spy;
    g_spy = &spy;
    spy.step.fn = [](bool force, const WlibA11yStep*) {
        ++g_spy->steps;
        if (force) ++g_spy->forced;
    };
    spy.action.fn = [](std::uint64_t window, std::uint64_t id, const WlibA11yAction*) {
        g_spy->window = window;
        g_spy->id = id;
    };
    wlib_step();  // no hooks yet: nothing
    wlib_set_a11y_hooks(&spy.step, &spy.action);
    const std::uint64_t w = open_window();
    wlib_step();  // painted
    wlib_step();  // idle
    // The action is queued by window handle, but the hook receives the window index. Of the three
    // steps since the hooks were set, the painting one and this one are forced; the idle one is
    // not.
    k().a11y_action(wlib_win_handle(w), 0x8003);
    wlib_step();
    EXPECT_EQ(spy.steps, 3);
    EXPECT_EQ(spy.forced, 2);
    EXPECT_EQ(spy.window, w);
    EXPECT_EQ(spy.id, 0x8003u);
    // The spy is a local, so the pointer and the hooks are cleared before it goes out of scope.
    g_spy = nullptr;
    wlib_set_a11y_hooks(nullptr, nullptr);
}

TEST_F(StepTest, AnimationsKeepThePumpAwake) {
    put("/etc/shapes/slow", "motion=400\n");
    put("/etc/theme.conf", "shape=slow\n");
    start();
    wlib_allow_sleep();
    const std::uint64_t w = open_window();
    wlib_box_column(w, 0, 0, 200, 100, 0, 0);
    const std::uint64_t b = wlib_wd_alloc(WK_BUTTON, "b", 0, 0, true);
    wlib_step();
    const std::uint64_t slot = wlib_anim_start(5, w, b, 0, 0);
    ASSERT_LT(slot, WLIB_MAX_ANIMS);
    EXPECT_EQ(wlib_anim_get(slot, ANIM_DURATION), 30u);  // motion 400, speed 0: 300 ms
    for (int i = 0; i < 250; ++i) {
        k().advance_ms(1);
        wlib_step();
    }
    // 250 ms of 300: still running, so the pump never counted an idle step.
    EXPECT_EQ(wlib_idle_count(), 0u);
    // 60 more steps bring the total to at least 310 ms, past the 300 ms duration, so the animation
    // ends and idle steps are counted again.
    for (int i = 0; i < 60; ++i) {
        k().advance_ms(1);
        wlib_step();
    }
    EXPECT_GT(wlib_idle_count(), 0u);
}

}  // namespace
