// Virtual time: sleeping and yielding advance it, ticks are 10 ms, the wall clock is
// zone-less and fixed by the configuration.
#include "platform/clock.h"

#include <chrono>

#include "tests/platform/sim_test.h"

namespace ktest {
namespace {

// Checks the simulated kernel's clocks through the platform calls. The fixture starts the wall
// clock at 23:30, so that small steps cross midnight, and the tests move time by sleeping,
// yielding or advancing the kernel directly. The last test installs its own kernel in real-time
// mode instead.
class ClockTest : public SimTest {
  protected:
    plat::sim::Config config() override {
        auto c = SimTest::config();
        c.wall_hour = 23;
        c.wall_minute = 30;
        return c;
    }
};

// The program adds its own zone offset: (hour x 60 + minute + offset) mod 1440.
std::int64_t minute_of_day(std::int64_t offset) {
    // At 23:30 with an offset of 60 the sum is 1410 + 60 = 1470, and the remainder by 1440 is 30,
    // or 00:30.
    return (plat::k_clock(plat::CLOCK_SEL_HOUR) * 60 + plat::k_clock(plat::CLOCK_SEL_MINUTE) +
            offset) %
           1440;
}

TEST_F(ClockTest, SleepingAdvancesTicksAndMillisecondsTogether) {
    const auto wall0 = std::chrono::steady_clock::now();
    const plat::kres t0 = plat::k_ticks();
    const std::uint64_t ms0 = plat::monotonic_ms();
    // Virtual time starts at tick 1000, which at 10 ms a tick is the 10000 ms expected next.
    EXPECT_EQ(t0, 1000);
    EXPECT_EQ(ms0, 10000u);
    EXPECT_EQ(plat::sleep_ms(500), 0);
    EXPECT_EQ(plat::k_ticks() - t0, 50);
    EXPECT_EQ(plat::monotonic_ms() - ms0, 500u);
    EXPECT_EQ(plat::monotonic_us(), 10500000u);
    for (int i = 0; i < 10; ++i) plat::sys_sched_yield();  // 0.1 ms each
    EXPECT_EQ(plat::monotonic_us(), 10501000u);
    k->advance_ms(20);
    EXPECT_EQ(k->now_ms(), 10521u);
    // Less host time may pass than the 500 ms slept above, so a sleep that really waited would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - wall0, std::chrono::milliseconds(400));
}

TEST_F(ClockTest, WallClockIsZonelessAndAdvances) {
    EXPECT_EQ(plat::k_clock(plat::CLOCK_SEL_HOUR), 23);
    EXPECT_EQ(plat::k_clock(plat::CLOCK_SEL_MINUTE), 30);
    EXPECT_EQ(minute_of_day(60), 30);  // 23:30 with an offset of 60 minutes
    k->advance_ms(45 * 60 * 1000);
    EXPECT_EQ(plat::k_clock(plat::CLOCK_SEL_HOUR), 0);
    EXPECT_EQ(plat::k_clock(plat::CLOCK_SEL_MINUTE), 15);
    k->set_wall_clock(7, 5);
    EXPECT_EQ(plat::k_clock(plat::CLOCK_SEL_HOUR), 7);
    EXPECT_EQ(plat::k_clock(plat::CLOCK_SEL_MINUTE), 5);
    EXPECT_EQ(plat::k_clock(3), plat::e::INVAL);
}

TEST_F(ClockTest, BadArgumentsAreRefused) {
    plat::KTimespec bad{0, 1000000000};
    EXPECT_EQ(plat::sys_nanosleep(&bad), plat::e::INVAL);
    EXPECT_EQ(plat::sys_nanosleep(nullptr), plat::e::FAULT);
    // Clock 0 is refused before the null pointer matters: the same pointer with a valid clock
    // gives FAULT below.
    EXPECT_EQ(plat::sys_clock_gettime(0, nullptr), plat::e::INVAL);  // only the monotonic clock
    EXPECT_EQ(plat::sys_clock_gettime(plat::CLOCK_MONOTONIC_, nullptr), plat::e::FAULT);
    // A failing clock reads as 0 ms to the program.
    k->queue_result(plat::L_CLOCK_GETTIME, -1, {plat::e::INVAL});
    EXPECT_EQ(plat::monotonic_ms(), 0u);
}

TEST(ClockReal, RealModeFollowsTheHost) {
    FixtureRoot root;
    plat::sim::Config c;
    c.root = root.path();
    c.time = plat::sim::Time::Real;
    c.wall_from_host = true;
    plat::sim::Kernel::install(c);
    const std::uint64_t a = plat::monotonic_us();
    plat::sleep_ms(5);
    const std::uint64_t b = plat::monotonic_us();
    // The bound is 1 ms below the 5 ms slept, leaving slack for the host's timing.
    EXPECT_GE(b - a, 4000u);
    EXPECT_GE(plat::k_clock(plat::CLOCK_SEL_HOUR), 0);
    EXPECT_LT(plat::k_clock(plat::CLOCK_SEL_HOUR), 24);
    plat::sim::Kernel::uninstall();
}

}  // namespace
}  // namespace ktest
