// The launcher's state record and trace writers.
#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/launcher/fixture.h"

namespace {

TEST(LauncherState, InitialValues) {
    fixture::Root root;
    LauncherState& st = launcher_state();
    // Two fields are dirtied first, so the checks on tile_style and query pass only if the reset
    // really writes them.
    st.tile_style = 0;
    st.query[0] = 'x';
    launcher_state_reset();
    EXPECT_EQ(st.trace_on, 0u);
    EXPECT_EQ(st.tile_style, 1);
    EXPECT_EQ(st.home_view, 1);
    EXPECT_EQ(st.traced_open, 9u);
    EXPECT_EQ(st.taskbar_height, 40u);
    EXPECT_EQ(st.panel_height, 640u);
    EXPECT_EQ(st.pin_rows, 3u);
    EXPECT_EQ(st.rec_rows, 3u);
    EXPECT_EQ(st.user_uid, 0xFFFFFFFFu);
    EXPECT_FALSE(st.pins_loaded);
    EXPECT_STREQ(st.query, "");
    EXPECT_EQ(sizeof st.query, 62u);
    EXPECT_EQ(sizeof st.own_name, 62u);
    // Room for 24 ids of 24 bytes each, so a terminated id has at most 23 characters.
    EXPECT_EQ(sizeof st.pin_ids, 24u * 24u);
}

TEST(LauncherTrace, WritersAndBlanks) {
    fixture::Root root;
    launcher_state().trace_on = 1;
    const std::string out = fixture::capture_stdout([] {
        launcher_log("launcher: geom ");
        // The key-value writer puts a blank after its number, so the geom line ends in "-616 "
        // before the line feed; launcher_log_num adds nothing.
        launcher_log_kv("x=", 8);
        launcher_log_kv("y=", -616);
        launcher_log_end();
        launcher_log("launcher: apps=");
        launcher_log_num(5);
        launcher_log_end();
        launcher_log("launcher: n=");
        // The magnitude of INT64_MIN is one more than INT64_MAX, so a writer that simply negated
        // the signed value would overflow here.
        launcher_log_num(INT64_MIN);
        launcher_log(" ");
        launcher_log_num(INT64_MAX);
        launcher_log(" ");
        launcher_log_num(0);
        launcher_log_end();
    });
    EXPECT_EQ(out,
              "launcher: geom x=8 y=-616 \n"
              "launcher: apps=5\n"
              "launcher: n=-9223372036854775808 9223372036854775807 0\n");
}

TEST(LauncherTrace, LongLinesAreWrittenWhole) {
    fixture::Root root;
    launcher_state().trace_on = 1;
    // Long enough to show that a line is not cut at some smaller buffer size; the comparison
    // covers all 3000 characters and the line feed.
    const std::string text(3000, 'z');
    const std::string out = fixture::capture_stdout([&] {
        launcher_log(text.c_str());
        launcher_log_end();
    });
    EXPECT_EQ(out, text + "\n");
}

TEST(LauncherTrace, NothingWhenOff) {
    // trace_on is not touched here, so the test relies on a new Root leaving it at 0 even after
    // earlier tests in the same process set it to 1.
    fixture::Root root;
    const std::string out = fixture::capture_stdout([] {
        launcher_log("launcher: x");
        launcher_log_kv("a=", 1);
        launcher_log_num(3);
        launcher_log_end();
    });
    EXPECT_EQ(out, "");
}

// Tracing comes on through the exact, case-sensitive word "debug" anywhere after word 0, or
// through the marker file alone.
TEST(LauncherTrace, Switch) {
    struct Case {
        std::vector<std::string> words;
        bool marker;
        bool on;
    } cases[] = {
        {{"/apps/launcher.bdl/start"}, false, false},
        {{"/apps/launcher.bdl/start", "debug"}, false, true},
        {{"/apps/launcher.bdl/start", "liste", "debug"}, false, true},
        {{"debug"}, false, false},  // word 0 is the program's path
        {{"/p", "debugx"}, false, false},
        {{"/p", "Debug"}, false, false},
        {{"/p"}, true, true},
    };
    for (const Case& c : cases) {
        fixture::Root root;
        // The marker is empty: its presence counts, not its content.
        if (c.marker) root.put("/etc/uitrace", "");
        fixture::Args args(c.words);
        launcher_trace_init(args.block());
        EXPECT_EQ(launcher_state().trace_on != 0, c.on);
        // Holds for both outcomes, so looking for the marker must not leave a descriptor open.
        EXPECT_TRUE(root.kernel().open_fds().empty());
    }
    fixture::Root root;
    // A null argument block is accepted and, with no marker in this fresh root, leaves tracing
    // off.
    launcher_trace_init(nullptr);
    EXPECT_EQ(launcher_state().trace_on, 0u);
}

}  // namespace
