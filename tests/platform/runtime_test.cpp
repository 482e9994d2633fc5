// The runtime entry as a child process: start-up refusals, the argument block, the
// watchdog, power records and the outputs of a run.
#include <fstream>

#include "tests/platform/sim_test.h"
#include "tests/support/runner.h"

namespace ktest {
namespace {

// Shared options for the tests that run the probe. The root is passed on unchecked, so a test can
// hand over one that must be refused.
RunOptions probe(const std::string& root) {
    RunOptions o;
    o.program = KELVRA_PROBE;
    o.root = root;
    o.timeout_s = 60;
    return o;
}

TEST(Runtime, UnsetSlashAndSystemRootsRefuseToStart) {
    for (const char* root : {"", "/", "/etc", "/usr", "/home"}) {
        RunOptions o = probe(root);
        const RunResult r = run_program(o);
        EXPECT_EQ(r.status, 1) << root;
        EXPECT_NE(r.err.find("KELVRA_ROOT"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("args at"), std::string::npos) << root;  // nothing ran
    }
    // With a usable root the refusal can only come from the settings text, where the screen line
    // is accepted and the unknown key still stops the start.
    FixtureRoot root;
    RunOptions o = probe(root.path());
    o.sim = "screen=1280x800\ncolour=blue\n";
    const RunResult r = run_program(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("unknown key 'colour'"), std::string::npos) << r.err;
}

TEST(Runtime, ArgumentBlockSitsAtTheFixedAddress) {
    FixtureRoot root;
    RunOptions o = probe(root.path());
    o.args = {"liste", "--head", "1"};
    const RunResult r = run_program(o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("args at 0x535ff000 count 4\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("word 0 /bin/platform_probe\n"), std::string::npos) << r.out;
    // Matched as one string, so order and adjacency count too: the program name and three
    // arguments make count 4, words 0 to 3, and the null entry follows as word 4.
    EXPECT_NE(r.out.find("word 1 liste\nword 2 --head\nword 3 1\nword 4 (null)\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("guard 2\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.file("stdout.log"), r.out);  // the program's output is also kept
}

TEST(Runtime, RebootAndSyncAreRecordedAndTheHostIsUntouched) {
    FixtureRoot root;
    RunOptions o = probe(root.path());
    o.args = {"power"};
    const RunResult r = run_program(o);
    ASSERT_EQ(r.status, 0) << r.err;
    // Both requests return -1 and the program carries on; only power.log tells the restart from
    // the power-off.
    EXPECT_NE(r.out.find("reboot -1\nreboot -1\nstill running\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.file("power.log"), "sync\nrestart\npoweroff\n");
    bool reboot_logged = false;
    for (const auto& l : r.lines("calls.jsonl")) reboot_logged |= json_field(l, "call") == "reboot";
    EXPECT_TRUE(reboot_logged);
}

TEST(Runtime, ExitWritesTheOutputsAndGivesItsStatus) {
    FixtureRoot root;
    RunOptions o = probe(root.path());
    o.args = {"exit7"};
    const RunResult r = run_program(o);
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(r.has("a11y.json"));
    EXPECT_NE(r.file("calls.jsonl").find("\"call\":\"exit\""), std::string::npos);
}

// A program that loops on kernel calls while the clock stands still: the watchdog's call
// budget closes its window, a second budget stops it (status 3), and calls.jsonl stays
// under its cap, saying where it stopped recording.
TEST(Runtime, ALoopWithAFrozenClockIsStoppedAndItsLogCapped) {
    FixtureRoot root;
    RunOptions o = probe(root.path());
    o.args = {"spin"};
    // The first 40000 calls without clock movement bring the close, which this loop ignores, and
    // the next 40000 bring status 3.
    o.sim = "max_calls=40000\ncalls_max_bytes=65536\n";
    const RunResult r = run_program(o);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("40000 kernel calls without the clock moving"), std::string::npos)
        << r.err;
    const std::string log = r.file("calls.jsonl");
    EXPECT_LT(log.size(), 65536u);
    // The lower bound catches a log that stops recording long before its cap.
    EXPECT_GT(log.size(), 60000u);
    std::vector<std::string> events;
    for (const auto& l : r.lines("calls.jsonl")) {
        if (!json_field(l, "event").empty()) events.push_back(json_field(l, "event"));
    }
    // The order is exact: 65536 bytes spread over 40000 calls leave under 2 bytes a call, so the
    // log fills well before the first budget is spent. The two watchdog events must still get in
    // after that.
    EXPECT_EQ(events, (std::vector<std::string>{"log-full", "watchdog", "watchdog-stop"}));
}

TEST(Launcher, AScriptWithoutCloseEndsAtTheWatchdogWithStatus0) {
    FixtureRoot root;
    RunOptions o;
    o.root = root.path();
    o.script = "wait 200ms\ncapture desk.png\n";
    // The script is done after 200 ms and nothing closes the window, so the run lasts until this
    // limit. The program obeys the close, hence status 0 and not 3.
    o.env = {{"KELVRA_MAX_MS", "3000"}};
    const RunResult r = run_program(o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("watchdog"), std::string::npos);
    bool seen = false;
    for (const auto& l : r.lines("calls.jsonl"))
        seen = seen || json_field(l, "event") == "watchdog";
    EXPECT_TRUE(seen);
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(png_read(r.out_dir + "/desk.png", &w, &h, &px));
    EXPECT_EQ(w, 1280u);
    EXPECT_EQ(h, 800u);
}

TEST(Launcher, CloseEndsTheRunAndCapturesShowThePresentedWindow) {
    FixtureRoot root;
    RunOptions o;
    o.root = root.path();
    o.script = "wait 100ms\ncapture desk.png\ncapture window win.png\nclose\n";
    o.sim = "screen=800x600\n";
    const RunResult r = run_program(o);
    EXPECT_EQ(r.status, 0) << r.err;
    // Status 0 alone would not prove that the script's close worked, since a watchdog close ends
    // with 0 as well.
    EXPECT_EQ(r.err.find("watchdog"), std::string::npos) << r.err;
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint32_t> desk, win;
    ASSERT_TRUE(png_read(r.out_dir + "/desk.png", &w, &h, &desk));
    EXPECT_EQ(w, 800u);
    // This overwrites w and h with the window's size, so the desktop's row width is written out as
    // 800 below.
    ASSERT_TRUE(png_read(r.out_dir + "/win.png", &w, &h, &win));
    // The centre pixels are compared, with the window's corner at 40,40. A 200x100 window has its
    // centre at index 50 * 200 + 100 = 10100, and on the desktop at 90 * 800 + 140 = 72140.
    ASSERT_GT(w, 0u);
    // The window shows at its position on the desktop.
    EXPECT_EQ(desk[static_cast<std::size_t>(40 + h / 2) * 800 + 40 + w / 2],
              win[static_cast<std::size_t>(h / 2) * w + w / 2]);
    // Two blank images would pass the comparison above.
    EXPECT_NE(win[static_cast<std::size_t>(h / 2) * w + w / 2], 0u);  // something was presented
    EXPECT_TRUE(r.has("spawns.jsonl"));
    EXPECT_TRUE(r.has("docs.jsonl"));
    EXPECT_TRUE(r.has("power.log"));
    EXPECT_TRUE(r.has("stdout.log"));
}

}  // namespace
}  // namespace ktest
