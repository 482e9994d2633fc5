// The dispatcher: call log, counters, scripted results, failure injection, -38.
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/fs.h"
#include "platform/memory.h"
#include "platform/power.h"
#include "platform/process.h"
#include "tests/platform/sim_test.h"

namespace ktest {
namespace {

using plat::kcall;
using plat::lcall;

// Makes platform calls through the wrappers and then reads, through k, what the kernel recorded
// about them: the log, the counters and the lists. Scripted results and failure rules must be set
// before the call they are meant for. A test that needs another configuration installs a new
// kernel and points k at it.
class DispatchTest : public SimTest {};

TEST_F(DispatchTest, UnknownNumbersAnswerNotImplemented) {
    for (std::uint32_t nr : {0u + 1003, 1999u, 2101u, 2200u, 7u, 56u, 57u, 59u, 400u}) {
        // Numbers from 1000 up go through kcall and smaller ones through lcall, so both entry
        // points are tried.
        EXPECT_EQ(nr >= 1000 ? kcall(nr, 1, 2, 3) : lcall(nr, 1, 2, 3), plat::e::NOSYS) << nr;
    }
    // An unanswered number is still counted: 1999 was called once in the loop.
    EXPECT_EQ(k->count(1999), 1u);
}

TEST_F(DispatchTest, EveryCallIsLoggedWithItsArgumentsAndResult) {
    // Empties the log so that the indexes 0 to 2 below belong to the next three calls.
    k->clear_calls();
    plat::k_display(plat::DISP_WIDTH);
    plat::k_display(plat::DISP_SCALE);
    plat::sys_getuid();
    const auto& log = k->calls();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].nr, plat::K_DISPLAY);
    EXPECT_FALSE(log[0].linux_call);
    EXPECT_EQ(log[0].a[0], plat::DISP_WIDTH);
    EXPECT_EQ(log[0].result, 1280);
    EXPECT_EQ(log[2].nr, plat::L_GETUID);
    EXPECT_TRUE(log[2].linux_call);
    EXPECT_EQ(log[2].t_ms, 10000u);  // the virtual clock starts at 10 s
    // Without a selector both display calls count; with one, only those whose first argument
    // equals it, so 9 gives 0.
    EXPECT_EQ(k->count(plat::K_DISPLAY), 2u);
    EXPECT_EQ(k->count(plat::K_DISPLAY, plat::DISP_SCALE), 1u);
    EXPECT_EQ(k->count(plat::K_DISPLAY, 9), 0u);
}

TEST_F(DispatchTest, ScriptedResultsComeFirstInOrderThenTheService) {
    // DISP_WIDTH drains its own queue as 0, -5, 640 and does not take the 7 from the any-selector
    // queue. The scripted 0 is a real answer, not an empty slot. With both queues used up, the
    // service answers 1280.
    k->queue_result(plat::K_DISPLAY, plat::DISP_WIDTH, {0, -5, 640});
    k->queue_result(plat::K_DISPLAY, -1, {7});
    EXPECT_EQ(plat::k_display(plat::DISP_WIDTH), 0);
    EXPECT_EQ(plat::k_display(plat::DISP_HEIGHT), 7);  // the any-selector queue
    EXPECT_EQ(plat::k_display(plat::DISP_WIDTH), -5);
    EXPECT_EQ(plat::k_display(plat::DISP_WIDTH), 640);
    EXPECT_EQ(plat::k_display(plat::DISP_WIDTH), 1280);
    EXPECT_EQ(k->calls().back().result, 1280);
}

TEST_F(DispatchTest, DisablingAndCountedFailures) {
    k->disable(plat::K_CLOCK);
    EXPECT_EQ(plat::k_ticks(), plat::e::NOSYS);
    k->enable(plat::K_CLOCK);
    // The clock stands at 10 s, so 1000 ticks means 10 ms a tick.
    EXPECT_EQ(plat::k_ticks(), 1000);
    // The third start fails once with -11; a rule on an argument word only matches it.
    k->fail_call(plat::K_START, plat::e::AGAIN, 2, 1);
    // No calls are let through first and -1 sets no limit, so both SESSION_UID calls fail, while
    // another selector in argument word 0 passes.
    k->fail_call(plat::K_SESSION, plat::e::IO, 0, -1, 0, plat::SESSION_UID);
    std::vector<plat::kres> r;
    for (int i = 0; i < 4; ++i) r.push_back(plat::k_start("/apps/calc.bdl/start", nullptr, 0));
    EXPECT_FALSE(plat::is_err(r[0]));
    EXPECT_FALSE(plat::is_err(r[1]));
    EXPECT_EQ(r[2], plat::e::AGAIN);
    EXPECT_FALSE(plat::is_err(r[3]));
    EXPECT_EQ(plat::k_session(plat::SESSION_UID), plat::e::IO);
    EXPECT_EQ(plat::k_session(plat::SESSION_UID), plat::e::IO);
    EXPECT_EQ(plat::k_session(plat::SESSION_THIRD_ACTION), 0);
}

TEST_F(DispatchTest, TheLogKeepsItsNewestRecordsPastItsCapacity) {
    auto c = config();
    c.log_cap = 100;
    // The calls below reach the newly installed kernel, so k must refer to it before its log is
    // read.
    k = &plat::sim::Kernel::install(c);
    for (int i = 0; i < 250; ++i) plat::k_display(plat::DISP_WIDTH);
    plat::sys_getpid();
    EXPECT_LE(k->calls().size(), 100u);
    EXPECT_EQ(k->calls().back().nr, plat::L_GETPID);
    // The counter does not come from the trimmed log: 250 calls leave at most 100 records but
    // still count as 250.
    EXPECT_EQ(k->count(plat::K_DISPLAY), 250u);
}

// Between the inputs of a fuzz run every record of the run is dropped: nothing grows.
TEST_F(DispatchTest, ClearingTheRecordsDropsEveryList) {
    const std::uint64_t zeros[4] = {};
    for (int i = 0; i < 3; ++i) {
        plat::k_start("/apps/calc.bdl/start", nullptr, 0);
        plat::k_open_document("/etc/passwd", zeros);
        plat::sys_sync();
        plat::sys_write(plat::FD_STDOUT, "line\n", 5);
        k->clear_records();
        EXPECT_TRUE(k->calls().empty());
        // Unlike trimming at the capacity, clear_records also resets the counters.
        EXPECT_EQ(k->count(plat::K_START), 0u);
        EXPECT_TRUE(k->spawns().empty());
        EXPECT_TRUE(k->docs().empty());
        EXPECT_TRUE(k->power().empty());
        EXPECT_EQ(k->stdout_text(), "");
    }
}

TEST(Uninstalled, OnlyMemoryAndOutputAnswer) {
    // No fixture is used here, and an earlier test may have left a kernel installed.
    plat::sim::Kernel::uninstall();
    EXPECT_EQ(plat::sys_open("/etc/passwd", plat::O_RDONLY_), plat::e::NOSYS);
    EXPECT_EQ(plat::k_ticks(), plat::e::NOSYS);
    EXPECT_GT(plat::sys_getpid(), 0);
    void* p = plat::page_alloc(64);
    EXPECT_NE(p, nullptr);
    plat::page_free(p, 64);
}

}  // namespace
}  // namespace ktest
