// Whole-program runs on a hostile root: a FIFO, a character device or a socket where the
// start menu reads a file. Each run must end by its script's close (status 0, no
// watchdog) and behave exactly as with that file missing: the same trace, the same pins
// and taskbar files (the script pins to the taskbar and unpins from Start, so the
// program tries to rewrite both), and a node that the program does not replace left
// as it was. The start pins are the exception: a pins file that is there but cannot be
// read is never replaced, so a node there behaves as an unreadable pins file (a folder
// in the reference run) and stays.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/runner.h"

namespace {

namespace fs = std::filesystem;
using ktest::NodeKind;

// The files the program reads, each in a place the demo root uses (the daylight scheme
// at the base machine's noon, alex's English catalog, a bundle that is neither pinned
// nor on the taskbar), and a bundle folder that is no folder.
const char* const PATHS[] = {
    "/etc/startpins.conf",
    "/etc/taskbar.conf",
    "/etc/theme.conf",
    "/etc/theme",
    "/etc/schemas/daylight",
    "/etc/shapes/soft",
    "/etc/passwd",
    "/etc/ctxmenu.conf",
    "/etc/startmenu.conf",
    "/apps/notes.bdl/INFO",
    "/apps/notes.bdl/symbol",
    "/apps/extra.bdl",
    "/usr/share/locale/en/messages",
    "/users/alex/config/netview",
    "/users/alex/config/locale",
    "/lib/sans.ttf",
};

const char SIM[] = "screen=1280x800@1\nuid=1000\nindex_dir=/users\npid=4711\nmax_ms=60000\n";

std::string tile_click(int k, bool right) {
    const int x = 20 + 100 * (k % 6) + 50, y = 100 + 88 * (k / 6) + 44;
    return "click " + std::to_string(x) + " " + std::to_string(y) + (right ? " right" : "") + "\n";
}

// Pin the fourth tile (the editor) to the taskbar, unpin the first (Files), search.
const std::string SCRIPT = "wait 200ms\n" + tile_click(3, true) +
                           "wait 100ms\nkey down\nkey down\nkey enter\nwait 100ms\n" +
                           tile_click(0, true) + "wait 100ms\nkey down\nkey enter\nwait 100ms\n" +
                           "type \"note\"\nwait 100ms\nclose\n";

struct Played {
    ktest::RunResult run;
    std::string root;
    std::string file(const std::string& kpath) const { return ktest::root_file(root, kpath); }
};

// The demo root in dir/root, with `change` applied to it, run with the script.
template <typename Change>
Played play(const ktest::TempDir& dir, Change change) {
    Played r;
    r.root = dir.path() + "/root";
    const std::string cmd = std::string(KELVRA_SOURCE_DIR) + "/tools/make-root.sh " +
                            KELVRA_SOURCE_DIR + "/demo/root " + r.root + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    change(r.root);
    ktest::RunOptions opt;
    opt.root = r.root;
    opt.args = {"debug"};
    opt.sim = SIM;
    opt.script = SCRIPT;
    opt.timeout_s = 20;  // a run takes well under a second; a hang fails the case
    r.run = ktest::run_program(opt);
    return r;
}

// "" when both texts are equal, else their first differing lines.
std::string first_difference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ga = static_cast<bool>(std::getline(x, la));
        const bool gb = static_cast<bool>(std::getline(y, lb));
        if (!ga && !gb) return "";
        if (ga != gb || la != lb) {
            return "line " + std::to_string(line) + ": [" + (ga ? la : "<end>") + "] instead of [" +
                   (gb ? lb : "<end>") + "]";
        }
    }
}

std::uint32_t kind_of(const std::string& host) {
    struct stat st {};
    return ::lstat(host.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

TEST(HostileRoot, TheScriptPinsAndUnpins) {
    ktest::TempDir dir("kelvra-hostile");
    const Played r = play(dir, [](const std::string&) {});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.file("/etc/taskbar.conf"),
              "# Taskbar settings, read by the taskbar and by the start menu.\n"
              "align=center\nheight=40\nclock=24h\npins=files,browser,terminal,editor\n");
    EXPECT_EQ(r.file("/etc/startpins.conf"),
              "pins=browser,mail,editor,terminal,settings,photos,music,calculator\n");
}

class HostileRoot : public testing::TestWithParam<const char*> {};

// The trace without the line that names the pins file's read error (its number differs
// between a node and a folder).
std::string without_pins_error(const std::string& out) {
    std::istringstream in(out);
    std::string line, kept;
    while (std::getline(in, line)) {
        if (line.rfind("launcher: startpins fehler=", 0) != 0) kept += line + "\n";
    }
    return kept;
}

TEST_P(HostileRoot, ANodeWhereAFileIsReadIsAMissingFile) {
    const std::string kpath = GetParam();
    const bool pins = kpath == "/etc/startpins.conf";
    ktest::TempDir ref_dir("kelvra-hostile");
    const Played ref = play(ref_dir, [&](const std::string& root) {
        fs::remove_all(root + kpath);
        if (pins) fs::create_directory(root + kpath);  // there, but not readable
    });
    ASSERT_EQ(ref.run.status, 0) << ref.run.err;
    for (NodeKind kind : {NodeKind::Fifo, NodeKind::CharDevice, NodeKind::Socket}) {
        SCOPED_TRACE(std::string(ktest::node_kind_name(kind)) + " at " + kpath);
        ktest::TempDir dir("kelvra-hostile");
        std::string why;
        const Played r = play(dir, [&](const std::string& root) {
            fs::remove_all(root + kpath);
            why = ktest::make_node(root + kpath, kind);
        });
        if (!why.empty() && kind == NodeKind::CharDevice) {
            std::printf("device case skipped: making device nodes needs root: %s\n", why.c_str());
            continue;
        }
        ASSERT_EQ(why, "");
        ASSERT_FALSE(r.run.timed_out);
        EXPECT_EQ(r.run.status, 0) << r.run.err;
        EXPECT_EQ(r.run.err.find("watchdog"), std::string::npos) << r.run.err;
        if (pins) {
            EXPECT_NE(r.run.out.find("launcher: startpins fehler=-6\n"), std::string::npos);
            EXPECT_EQ(first_difference(without_pins_error(r.run.out),
                                       without_pins_error(ref.run.out)),
                      "");
        } else {
            EXPECT_EQ(first_difference(r.run.out, ref.run.out), "");
        }
        for (const char* f : {"/etc/startpins.conf", "/etc/taskbar.conf"}) {
            // A node left in place is never read here (a FIFO would block the test).
            if (f == kpath && (pins || ref.file(f) == "<missing>")) {
                // Nothing was written in the reference run: the node is still there.
                const std::uint32_t want = kind == NodeKind::Fifo         ? S_IFIFO
                                           : kind == NodeKind::CharDevice ? S_IFCHR
                                                                          : S_IFSOCK;
                EXPECT_EQ(kind_of(r.root + f), want) << f;
            } else {
                EXPECT_EQ(r.file(f), ref.file(f)) << f;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, HostileRoot, testing::ValuesIn(PATHS),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* p = info.param; *p != 0; ++p) {
                                 const char c = *p;
                                 const bool word = (c >= 'a' && c <= 'z') ||
                                                   (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                                 if (word) name += c;
                                 if (!word && !name.empty() && name.back() != '_') name += '_';
                             }
                             return name;
                         });

}  // namespace
