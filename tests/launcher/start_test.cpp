// Starting apps and programs.
#include "launcher/start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/apps.h"
#include "launcher/launcher.h"
#include "tests/launcher/menu.h"

namespace {

using Words = std::vector<std::string>;

// The three id fields get the same value, so the simulated process has one identity whichever of
// them the tested code reads.
plat::sim::Config user(std::uint64_t uid) {
    plat::sim::Config c;
    c.uid = c.euid = c.ruid = uid;
    return c;
}

// Common setup for the start tests: four bundles, a passwd file naming root and ann, and the uid
// to run as. With the default 1000 the starts run as an ordinary user; 0 makes them root's.
struct StartMenu : menu::Fixture {
    explicit StartMenu(std::uint64_t uid = 1000, const std::string& netview = "")
        : menu::Fixture(user(uid)) {
        root.put("/etc/passwd", "root:x:0:0::/root:/bin/sh\nann:x:1000:1000::/users/ann:/bin/sh\n");
        // The per-user view file lies under the home directory that the passwd line gives uid
        // 1000. An empty argument leaves the file out altogether.
        if (!netview.empty()) root.put("/users/ann/config/netview", netview);
        app("calc", "Calculator", "Adds");
        app("taskmgr", "Tasks", "Programs");
        app("notes", "Note pad", "Lists");
        app("web", "Web", "Browse", "net=filtered\n");
        load();
        // Marked open so that a test can tell a successful start, which sets this to 0, from a
        // refused one, which leaves it at 1.
        launcher_state().window_open = 1;
        // Drains the trace written while loading, so the tests compare just the lines of their own
        // start.
        lines();
    }
    // App id of a title (the list is sorted by INFO name).
    std::uint64_t id(const std::string& title) {
        // Ids follow the loaded order rather than the order of the app() calls above, so tests
        // look them up by title. A title that is not found records a failure and returns 0, which
        // is also a possible app id, so the first failure reported is the one to read.
        const LauncherState& st = launcher_state();
        for (std::uint64_t i = 0; i < st.all_apps_count; ++i) {
            if (title == apps_title(st.all_apps[i])) return st.all_apps[i];
        }
        ADD_FAILURE() << title;
        return 0;
    }
    // Checks that there was one spawn and hands out the newest. EXPECT_ is needed here: ASSERT_
    // returns without a value and does not compile in a function that returns a reference.
    const plat::sim::SpawnRecord& only() {
        EXPECT_EQ(kernel().spawns().size(), 1u);
        return kernel().spawns().back();
    }
};

TEST(Start, DirectlyThenRememberedAndHidden) {
    StartMenu m;
    launcher_start_app(m.id("Calculator"));
    const plat::sim::SpawnRecord& s = m.only();
    EXPECT_EQ(s.call, 1005u);
    EXPECT_EQ(s.path, "/apps/calc.bdl/start");
    EXPECT_FALSE(s.elevated);
    const LauncherState& st = launcher_state();
    EXPECT_EQ(st.recent_count, 1u);
    // The recents hold app ids, not titles or paths.
    EXPECT_EQ(st.recents[0], m.id("Calculator"));
    EXPECT_EQ(st.window_open, 0);
    EXPECT_EQ(st.reset_requested, 1);
    EXPECT_EQ(m.lines(),
              (Words{"launcher: start /apps/calc.bdl/start pid=" + std::to_string(s.result),
                     "launcher: zugemacht"}));
}

TEST(Start, AdministrativeToolsAndTheUser) {
    struct Case {
        std::uint64_t uid;
        const char* netview;
        std::string path;
        Words argv;
        // The count as the call receives it. A direct start passes 0 although one word, the path,
        // is recorded as argv; the elevated start passes its two words plus 0x10000.
        std::uint64_t count;
    };
    const std::string tm = "/apps/taskmgr.bdl/start";
    const Case cases[] = {
        // root starts the tool directly
        {0, "", tm, {tm}, 0},
        // another user through the elevation program, count 2 + the flag
        {1000, "", "/bin/elevate", {"/bin/elevate", tm}, 2 + 0x10000},
        // a network view: through /bin/netview, never elevated
        {1000, "Tasks filtered\n", "/bin/netview", {"/bin/netview", "filtered", tm}, 3},
    };
    for (const Case& c : cases) {
        StartMenu m(c.uid, c.netview);
        launcher_start_app(m.id("Tasks"));
        const plat::sim::SpawnRecord& s = m.only();
        EXPECT_EQ(s.path, c.path) << c.uid;
        EXPECT_EQ(s.argv, c.argv) << c.uid;
        // The spawn record gives the words but not the raw count, so the last record of call 1005
        // is searched for and its third argument is compared.
        const plat::sim::CallRecord* call = nullptr;
        for (const auto& r : m.kernel().calls()) {
            if (r.nr == 1005) call = &r;
        }
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->a[2], c.count) << c.uid;
    }
    // A title with a blank never matches a per-user line: its first field is cut at
    // the blank.
    StartMenu m(1000, "Note filtered\nNote pad filtered\n");
    launcher_start_app(m.id("Note pad"));
    // Had either line matched, the spawned path would be /bin/netview; the bundle's own start path
    // shows that neither did.
    EXPECT_EQ(m.only().path, "/apps/notes.bdl/start");
}

TEST(Start, NetworkViewFromTheBundle) {
    StartMenu m;
    launcher_start_app(m.id("Web"));
    EXPECT_EQ(m.only().argv, (Words{"/bin/netview", "filtered", "/apps/web.bdl/start"}));
    const Words out = m.lines();
    // Guards the two indexed reads below. The pid differs from run to run, so the second line is
    // compared by its beginning; it names the bundle's path even though /bin/netview is what gets
    // spawned.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "launcher: netview filtered");
    EXPECT_EQ(out[1].rfind("launcher: start /apps/web.bdl/start pid=", 0), 0u);
}

// The name is the part after /apps/ or /bin/ up to the first dot, so "/bin/diskctl.old" gives
// "diskctl". Other folders give no name. Case matters: "Taskmgr" is a name but needs no elevation.
// The overlong run of letters comes back shortened and still counts as a name.
TEST(Start, ToolNamesAndElevation) {
    struct Case {
        const char* path;
        const char* name;
        bool elevate;
    };
    const Case cases[] = {
        {"/apps/installer.bdl/start", "installer", true},
        {"/bin/installer", "installer", true},
        {"/apps/store2.bdl/start", "store2", false},
        {"/bin/diskctl.old", "diskctl", true},
        {"/opt/installer", "", false},
        {"/apps/", "", false},
        {"/bin/Taskmgr", "Taskmgr", false},
        {"/bin/netview", "netview", false},
        {"/apps/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const Case& c : cases) {
        char out[START_TOOL_NAME];
        // An empty expected name stands for a false return; the buffer must then hold an empty
        // string too.
        EXPECT_EQ(launcher_tool_name(c.path, out), c.name[0] != 0) << c.path;
        EXPECT_STREQ(out, c.name) << c.path;
        EXPECT_EQ(launcher_needs_elevation(c.path), c.elevate) << c.path;
    }
}

TEST(Start, ExecVectorsAndTheOlderCall) {
    StartMenu m;
    const char* nine[9] = {"x", "1", "2", "3", "4", "5", "6", "7", "8"};
    // The path takes the place of word 0, so "x" disappears. With /bin/elevate in front the vector
    // ends at eight words, which drops "7" and "8".
    EXPECT_GT(launcher_exec("/bin/store", nine, 9), 0);
    EXPECT_EQ(m.kernel().spawns().back().argv,
              (Words{"/bin/elevate", "/bin/store", "1", "2", "3", "4", "5", "6"}));

    // The uid call failing counts as root: never elevated.
    m.kernel().fail_call(1870, -38, 0, -1, 0, 8);
    launcher_exec("/bin/store", nullptr, 0);
    // The same path went through /bin/elevate a few lines above; now it is spawned itself.
    EXPECT_EQ(m.kernel().spawns().back().path, "/bin/store");
    EXPECT_EQ(launcher_uid_os(), 0u);

    // Without call 1005 everything goes through 1001, elevated starts without the flag.
    StartMenu old;
    old.kernel().disable(1005);
    EXPECT_GT(launcher_exec("/bin/store", nullptr, 0), 0);
    // Not an administrative tool, so this covers the plain route over the older call beside the
    // elevated one.
    EXPECT_GT(launcher_exec("/bin/calc", nullptr, 0), 0);
    ASSERT_EQ(old.kernel().spawns().size(), 2u);
    EXPECT_EQ(old.kernel().spawns()[0].call, 1001u);
    EXPECT_EQ(old.kernel().spawns()[0].path, "/bin/elevate");
    EXPECT_FALSE(old.kernel().spawns()[0].elevated);
    EXPECT_EQ(old.kernel().spawns()[1].call, 1001u);

    // Any other error of 1005 is final.
    StartMenu final;
    final.kernel().fail_call(1005, -2);
    EXPECT_EQ(launcher_exec("/bin/calc", nullptr, 0), -2);
    // The older call is a fallback for a missing 1005, not a second try after a failure.
    EXPECT_EQ(final.kernel().count(1001), 0u);
}

TEST(Start, RefusedStartsShowAMessageAndKeepTheLauncherOpen) {
    struct Case {
        plat::kres err;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {-11, "launcher.full.title", "launcher.full.text"},
        {-12, "launcher.full.title", "launcher.full.text"},
        {-2, "launcher.fail.title", "launcher.fail.text"},
        {-38 - 0, "launcher.fail.title", "launcher.fail.text"},  // -38 from the older call too
    };
    for (const Case& c : cases) {
        StartMenu m;
        // Failing 1005 alone with -38 would lead to the older call, which could then succeed. Both
        // are disabled so that -38 is what the launcher finally gets.
        if (c.err == -38) {
            m.kernel().disable(1005);
            m.kernel().disable(1001);
        } else {
            m.kernel().fail_call(1005, c.err);
        }
        // Five bytes, so the terminating zero is copied as well. The query is planted to show that
        // a refusal leaves the typed text alone.
        std::copy_n("calc", 5, launcher_state().query);
        launcher_start_app(m.id("Calculator"));
        const tkfake::Dialog& d = tkfake::state().dialog;
        EXPECT_TRUE(d.open);
        EXPECT_EQ(d.title, c.title) << c.err;
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.first, "power.btn.ok");
        EXPECT_FALSE(d.has_second);
        EXPECT_EQ(m.lines(), (Words{"launcher: start refused pid=" + std::to_string(c.err)}));
        const LauncherState& st = launcher_state();
        EXPECT_EQ(st.window_open, 1);
        EXPECT_EQ(st.recent_count, 0u);
        EXPECT_STREQ(st.query, "calc");
    }
}

// A start path too long for its buffer is never cut and started (the cut path could
// name another program): the start fails with the failure message.
TEST(StartFault, OverlongStartPathIsRefusedNotCut) {
    StartMenu m;
    const std::string dir = "/apps/" + std::string(140, 'p') + ".bdl";
    const std::string path = dir + "/start";
    // The path has 6 + 140 + 4 + 6 = 156 bytes against a limit of 149.
    ASSERT_GT(path.size(), START_PATH_MAX);
    // A file is put at exactly the cut path, the first 149 bytes ending in ".bd". Without it a cut
    // start could fail for want of a file and the test would pass for the wrong reason.
    m.root.put(path.substr(0, START_PATH_MAX), "#!kelvra\n");
    launcher_start_path(m.id("Calculator"), path.c_str());
    EXPECT_TRUE(m.kernel().spawns().empty());
    EXPECT_EQ(tkfake::state().dialog.title, "launcher.fail.title");
    EXPECT_EQ(m.lines(), (Words{"launcher: start refused pid=-36"}));
    EXPECT_EQ(launcher_state().window_open, 1);

    // 149 bytes still fit.
    const std::string fits = "/apps/" + std::string(START_PATH_MAX - 6, 'f');
    // The boundary case: a path of exactly START_PATH_MAX bytes must reach the spawn whole.
    launcher_start_path(m.id("Calculator"), fits.c_str());
    EXPECT_EQ(m.only().path, fits);
}

}  // namespace
