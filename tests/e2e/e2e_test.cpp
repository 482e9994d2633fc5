// Whole-program runs of the start menu: build/bin/kelvra-launcher as a child on the
// headless front-end, a fresh copy of the demo root per scenario, virtual time. Each
// scenario of the table gives the command-line words, the simulated machine, changes to
// the root and the script, and checks trace lines ("debug"), the layout trace, recorded
// starts, opened documents, rewritten files, power records and the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/runner.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Geometry of the demo root on the base machine (1280 x 800 at scale 1, a centred
// taskbar 40 high, 15 apps): the tile panel is 640 x 644 at (320, 108).
constexpr int TILE_X = 20, TILE_Y = 100, TILE_W = 100, TILE_H = 88;
constexpr int POWER_X = 598, POWER_Y = 593;

std::string tile_click(int k, bool right = false) {
    const int x = TILE_X + TILE_W * (k % 6) + TILE_W / 2;
    const int y = TILE_Y + TILE_H * (k / 6) + TILE_H / 2;
    return "click " + std::to_string(x) + " " + std::to_string(y) + (right ? " right" : "") + "\n";
}

std::string power_click() {
    return "click " + std::to_string(POWER_X) + " " + std::to_string(POWER_Y) + "\n";
}

// The message box of a refused start or open shows in a window capture: its OK button
// is the accent blue left and right of its label, where the list shows its background.
bool failure_box_shown(const ktest::RunResult& run, const std::string& png) {
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint32_t> px;
    if (!ktest::png_read(run.out_dir + "/" + png, &w, &h, &px) || w != 640 || h != 644) {
        return false;
    }
    const auto accent = [&](int x, int y) {
        const std::uint32_t c = px[static_cast<std::size_t>(y) * w + x];
        return (c >> 16 & 0xFF) < 80 && (c & 0xFF) > 200;
    };
    return accent(200, 362) && accent(440, 362);
}

// A document 444 bytes deep under /users/alex/documents, in ten folders with 40-byte
// names: the file index holds each name cut to 24 bytes.
std::string deep_document() {
    std::string p = "/users/alex/documents";
    for (int i = 1; i <= 10; ++i) {
        p += std::string("/folder-number-") + static_cast<char>('0' + i / 10) +
             static_cast<char>('0' + i % 10) + "-with-a-forty-byte-names";
    }
    return p + "/deep-doc.txt";
}

const char DEMO_PINS[] =
    "pins=files,browser,mail,editor,terminal,settings,photos,music,calculator\n";
const char DEMO_TASKBAR[] =
    "# Taskbar settings, read by the taskbar and by the start menu.\n"
    "align=center\nheight=40\nclock=24h\npins=files,browser,terminal\n";

struct Spawn {
    std::string path;
    Words argv;
    bool elevated;
    std::int64_t result;
    int call;
};

struct Outcome {
    ktest::RunResult run;
    std::string root;
    Words out;

    bool has(const std::string& line) const {
        for (const auto& l : out) {
            if (l == line) return true;
        }
        return false;
    }
    // Index of the first line from `from` on that begins with the prefix, or -1.
    int find(const std::string& prefix, int from = 0) const {
        for (int i = from; i < static_cast<int>(out.size()); ++i) {
            if (out[i].rfind(prefix, 0) == 0) return i;
        }
        return -1;
    }
    // True when the window was hidden other than by the closing at the end (there the
    // window loses the focus first).
    bool hidden_before_close() const {
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i] == "launcher: zugemacht" &&
                (i == 0 || out[i - 1].rfind("launcher: fokus weg", 0) != 0)) {
                return true;
            }
        }
        return false;
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : out) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    std::string file(const std::string& kpath) const { return ktest::root_file(root, kpath); }
    std::vector<Spawn> spawns() const {
        std::vector<Spawn> v;
        for (const auto& l : run.lines("spawns.jsonl")) {
            Spawn s;
            s.path = ktest::json_field(l, "path");
            s.elevated = ktest::json_field(l, "elevated") == "true";
            s.result = std::atoll(ktest::json_field(l, "result").c_str());
            s.call = std::atoi(ktest::json_field(l, "call").c_str());
            const std::size_t a = l.find("\"argv\":[");
            for (std::size_t i = a + 8; i < l.size() && l[i] != ']';) {
                if (l[i] != '"') {
                    ++i;
                    continue;
                }
                std::string w;
                for (++i; i < l.size() && l[i] != '"'; ++i) {
                    if (l[i] == '\\') ++i;
                    w += l[i];
                }
                s.argv.push_back(w);
                ++i;
            }
            v.push_back(s);
        }
        return v;
    }
    Words docs() const {
        Words v;
        for (const auto& l : run.lines("docs.jsonl")) v.push_back(ktest::json_field(l, "path"));
        return v;
    }
    Words power() const { return run.lines("power.log"); }
    // The window moves (call 2106) as (x, y).
    std::vector<std::pair<int, int>> moves() const {
        std::vector<std::pair<int, int>> v;
        for (const auto& l : run.lines("calls.jsonl")) {
            if (ktest::json_field(l, "nr") != "2106") continue;
            const std::size_t a = l.find("\"a\":[");
            std::stringstream ss(l.substr(a + 5));
            std::uint64_t h = 0, xy = 0;
            char comma;
            ss >> h >> comma >> xy;
            v.emplace_back(static_cast<int>(xy >> 16), static_cast<int>(xy & 0xFFFF));
        }
        return v;
    }
    // The hidden setting (window setting 1) as the launcher set it, in order.
    std::vector<int> hidden() const {
        std::vector<int> v;
        for (const auto& l : run.lines("calls.jsonl")) {
            if (ktest::json_field(l, "nr") != "2109") continue;
            const std::size_t a = l.find("\"a\":[");
            std::stringstream ss(l.substr(a + 5));
            std::uint64_t h = 0, setting = 0, value = 0;
            char comma;
            ss >> h >> comma >> setting >> comma >> value;
            if (setting == 1) v.push_back(static_cast<int>(value));
        }
        return v;
    }
};

struct Scenario {
    const char* name;
    Words args;       // after the program's path; "debug" is added
    std::string sim;  // machine lines added to the base machine
    std::vector<std::pair<std::string, std::string>> files;  // written into the root
    Words removed;                                           // removed from the root
    std::string script;
    std::function<void(const Outcome&)> check;
};

const char BASE_SIM[] = "screen=1280x800@1\nuid=1000\nindex_dir=/users\npid=4711\nmax_ms=60000\n";

Outcome play(const Scenario& s, ktest::TempDir& dir) {
    const std::string root = dir.path() + "/root";
    const std::string cmd = std::string(KELVRA_SOURCE_DIR) + "/tools/make-root.sh " +
                            KELVRA_SOURCE_DIR + "/demo/root " + root + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    for (const auto& [path, text] : s.files) {
        fs::create_directories(fs::path(root + path).parent_path());
        std::ofstream(root + path, std::ios::binary | std::ios::trunc) << text;
    }
    for (const auto& path : s.removed) fs::remove_all(root + path);
    ktest::RunOptions opt;
    opt.root = root;
    opt.args = s.args;
    opt.args.push_back("debug");
    opt.sim = std::string(BASE_SIM) + s.sim;
    opt.script = s.script;
    opt.timeout_s = 60;
    Outcome o;
    o.run = ktest::run_program(opt);
    o.root = root;
    std::stringstream ss(o.run.out);
    for (std::string l; std::getline(ss, l);) o.out.push_back(l);
    return o;
}

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"TileViewAtStartUp",
         {},
         "",
         {{"/etc/uitrace", ""}},
         {},
         "wait 200ms\ncapture window tiles.png\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: apps=16"));
             EXPECT_TRUE(o.has("launcher: name [Start]"));
             EXPECT_TRUE(o.has("launcher: geom x=320 y=108 w=640 h=644 "));
             EXPECT_TRUE(o.has("launcher: rect id=1 kind=4 x=20 y=20 w=600 h=40 "));
             EXPECT_TRUE(o.has("launcher: tile i=100 x=20 y=100 w=100 h=88  name=[Files]"));
             EXPECT_TRUE(o.has("launcher: kacheln home=1  pin=9  rec=6 "));
             EXPECT_TRUE(o.has("launcher: pid=4711"));
             EXPECT_TRUE(o.has("launcher: ready"));
             EXPECT_GE(o.count("wlib: texts ax="), 1);
             std::uint32_t w = 0, h = 0;
             std::vector<std::uint32_t> px;
             ASSERT_TRUE(ktest::png_read(o.run.out_dir + "/tiles.png", &w, &h, &px));
             EXPECT_EQ(w, 640u);
             EXPECT_EQ(h, 644u);
             // The power button shows the icon font's power symbol (an 18 px glyph in the
             // 44 px button centred at POWER_X, POWER_Y): the bar through the ring's gap,
             // the ring's left side and bottom, the hole between them, and nothing beside
             // the bar in the gap.
             const auto dark = [&](int x, int y) {
                 const std::uint32_t c = px[static_cast<std::size_t>(y) * w + x];
                 return ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 3 * 90;
             };
             EXPECT_TRUE(dark(POWER_X, POWER_Y - 5));
             EXPECT_TRUE(dark(POWER_X - 7, POWER_Y));
             EXPECT_TRUE(dark(POWER_X, POWER_Y + 6));
             EXPECT_FALSE(dark(POWER_X - 4, POWER_Y));
             EXPECT_FALSE(dark(POWER_X - 3, POWER_Y - 7));
             EXPECT_FALSE(dark(POWER_X + 3, POWER_Y - 7));
         }},
        {"TypeThenEnterStartsTheFirstApp",
         {},
         "",
         {},
         {},
         "wait 200ms\ntype \"calc\"\nwait 100ms\nkey enter\nwait 200ms\nclose\n",
         [](const Outcome& o) {
             const int s = o.find("launcher: suche [calc] ");
             ASSERT_GE(s, 0);
             EXPECT_EQ(o.out[s].rfind("launcher: suche [calc] treffer=", 0), 0u);
             const auto sp = o.spawns();
             ASSERT_EQ(sp.size(), 1u);
             EXPECT_EQ(sp[0].path, "/apps/calculator.bdl/start");
             EXPECT_EQ(sp[0].call, 1005);
             const int st = o.find("launcher: start /apps/calculator.bdl/start pid=");
             ASSERT_GT(st, s);
             EXPECT_EQ(o.out[st + 1], "launcher: zugemacht");
             EXPECT_GT(o.find("launcher: suche [] ", st), st);  // the reset after hiding
             ASSERT_FALSE(o.hidden().empty());
             EXPECT_EQ(o.hidden().back(), 1);
         }},
        {"NetworkViewAndElevation",
         {},
         "",
         {},
         {},
         "wait 200ms\ntype \"browser\"\nkey enter\nwait 100ms\nactive launcher\nwait 100ms\n"
         "type \"task\"\nkey enter\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             const auto sp = o.spawns();
             ASSERT_EQ(sp.size(), 2u);
             // Alex's own file gives the browser the filtered view: through /bin/netview.
             EXPECT_EQ(sp[0].path, "/bin/netview");
             EXPECT_EQ(sp[0].argv, (Words{"/bin/netview", "filtered", "/apps/browser.bdl/start"}));
             EXPECT_TRUE(o.has("launcher: netview filtered"));
             // The task manager for a user other than root: through the elevation program.
             EXPECT_EQ(sp[1].path, "/bin/elevate");
             EXPECT_EQ(sp[1].argv, (Words{"/bin/elevate", "/apps/taskmgr.bdl/start"}));
             EXPECT_TRUE(sp[1].elevated);
         }},
        {"RootStartsToolsDirectly",
         {},
         "uid=0\n",
         {},
         {},
         "wait 200ms\ntype \"task\"\nkey enter\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             const auto sp = o.spawns();
             ASSERT_EQ(sp.size(), 1u);
             EXPECT_EQ(sp[0].path, "/apps/taskmgr.bdl/start");
             EXPECT_FALSE(sp[0].elevated);
         }},
        {"RefusedStartShowsTheFailureBox",
         {},
         "spawn=run\n",
         {},
         {},
         "wait 200ms\ntype \"calc\"\nkey enter\nwait 200ms\ncapture window dialog.png\nclose\n",
         [](const Outcome& o) {
             // The bundle's start file is no program: the start is refused, the launcher
             // stays open with its query.
             const int r = o.find("launcher: start refused pid=-");
             ASSERT_GE(r, 0);
             EXPECT_FALSE(o.hidden_before_close());
             EXPECT_TRUE(o.run.has("dialog.png"));
         }},
        {"OlderStartCall",
         {},
         "fail_call=1005 -38\n",
         {},
         {},
         "wait 200ms\ntype \"calc\"\nkey enter\nwait 100ms\nactive launcher\nwait 100ms\n"
         "type \"task\"\nkey enter\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             const auto sp = o.spawns();
             ASSERT_EQ(sp.size(), 2u);
             EXPECT_EQ(sp[0].call, 1001);
             EXPECT_EQ(sp[0].path, "/apps/calculator.bdl/start");
             // The elevated start through the older call, without the elevation flag.
             EXPECT_EQ(sp[1].call, 1001);
             EXPECT_EQ(sp[1].path, "/bin/elevate");
             EXPECT_FALSE(sp[1].elevated);
             EXPECT_GT(sp[1].result, 0);
         }},
        {"NoRoomForAnotherProgram",
         {},
         "fail_call=1005 -11\n",
         {},
         {},
         "wait 200ms\ntype \"calc\"\nkey enter\nwait 200ms\ncapture window full.png\n"
         "key enter\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: start refused pid=-11"));
             EXPECT_TRUE(o.spawns().empty());
             EXPECT_FALSE(o.hidden_before_close());
             EXPECT_TRUE(o.run.has("full.png"));
         }},
        {"OpenAFileFromTheResults",
         {},
         "",
         {},
         {},
         "wait 200ms\ntype \"lentil\"\nwait 100ms\nkey enter\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(
                 o.has("launcher: datei i=0 name=[/users/alex/documents/recipes/lentil-soup.txt]"));
             EXPECT_EQ(o.docs(), (Words{"/users/alex/documents/recipes/lentil-soup.txt"}));
             EXPECT_EQ(
                 o.find(
                     "launcher: oeffne datei [/users/alex/documents/recipes/lentil-soup.txt] pid="),
                 o.find("launcher: oeffne datei"));
             EXPECT_FALSE(o.hidden_before_close());  // opening a file keeps the menu
         }},
        // The rebuilt path of the deep document is cut (every folder name at 24 bytes,
        // the whole at 250): the list shows the row, Enter opens nothing and shows the
        // failure box.
        {"ACutFilePathIsNotOpened",
         {},
         "",
         {{deep_document(), "deep\n"}},
         {},
         "wait 200ms\ntype \"deep-doc\"\nwait 100ms\nkey enter\nwait 200ms\n"
         "capture window refused.png\nclose\n",
         [](const Outcome& o) {
             const int d = o.find(
                 "launcher: datei i=0 name=[/users/alex/documents/"
                 "folder-number-01-with-a-/folder-number-02-with-a-/");
             ASSERT_GE(d, 0);
             EXPECT_EQ(o.out[d].size(), std::string("launcher: datei i=0 name=[]").size() + 249);
             const int r =
                 o.find("launcher: oeffne datei [/users/alex/documents/folder-number-01-");
             ASSERT_GT(r, d);
             EXPECT_EQ(o.out[r].substr(o.out[r].size() - 9), "] pid=-36");
             EXPECT_TRUE(o.docs().empty());
             EXPECT_EQ(o.run.file("calls.jsonl").find("\"nr\":1901"), std::string::npos);
             EXPECT_TRUE(failure_box_shown(o.run, "refused.png"));
             EXPECT_FALSE(o.hidden_before_close());
         }},
        {"AFailedOpenCallShowsTheFailureBox",
         {},
         "fail_call=1901 -5\n",
         {},
         {},
         "wait 200ms\ntype \"lentil\"\nwait 100ms\ncapture window before.png\nkey enter\n"
         "wait 200ms\ncapture window failed.png\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has(
                 "launcher: oeffne datei [/users/alex/documents/recipes/lentil-soup.txt] pid=-5"));
             EXPECT_TRUE(o.docs().empty());
             EXPECT_FALSE(failure_box_shown(o.run, "before.png"));
             EXPECT_TRUE(failure_box_shown(o.run, "failed.png"));
         }},
        {"FileResultsCarryTheirRealPaths",
         {},
         "",
         {},
         {},
         "wait 200ms\ntype \"note\"\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             // The index holds /users (its folder first) and everything below it that
             // is not another user's home: alex's files, not jonas's.
             EXPECT_GE(o.find("launcher: index n=19 "), 0);
             // Two apps, then the one file, at its place under /users (no bundle folder).
             EXPECT_TRUE(o.has("launcher: suche [note] treffer=3 apps=2   dateien=1 "));
             EXPECT_TRUE(o.has("launcher: datei i=2 name=[/users/alex/documents/notes.txt]"));
             EXPECT_EQ(o.count("launcher: datei "), 1);
         }},
        {"FileRowsKeepABlackIconInHighContrast",
         {},
         "high_contrast=1\n",
         {},
         {},
         "wait 200ms\ntype \"lentil\"\nwait 200ms\ncapture window contrast.png\nclose\n",
         [](const Outcome& o) {
             // The file rows' icon colour, the role "text-muted", is black in the contrast
             // scheme: the row still shows its 32-px swatch at (33, 112), in black.
             ASSERT_TRUE(
                 o.has("launcher: datei i=0 name=[/users/alex/documents/recipes/lentil-soup.txt]"));
             std::uint32_t w = 0, h = 0;
             std::vector<std::uint32_t> px;
             ASSERT_TRUE(ktest::png_read(o.run.out_dir + "/contrast.png", &w, &h, &px));
             int black = 0;
             for (int y = 100; y < 156; ++y)
                 for (int x = 24; x < 76; ++x)
                     black += (px[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF) == 0 ? 1 : 0;
             EXPECT_GT(black, 28 * 28);
         }},
        {"SearchShowsOnlyTheUsersOwnFiles",
         {},
         "",
         {},
         {},
         "wait 200ms\ntype \"txt\"\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: datei i=0 name=[/users/alex/documents/notes.txt]"));
             EXPECT_EQ(o.count("launcher: datei "), 7);
             for (const auto& l : o.out) EXPECT_EQ(l.find("jonas"), std::string::npos) << l;
         }},
        {"AnotherUserSeesOnlyTheirOwnFiles",
         {},
         "uid=1001\n",
         {},
         {},
         "wait 200ms\ntype \"txt\"\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: datei i=0 name=[/users/jonas/documents/einkauf.txt]"));
             EXPECT_EQ(o.count("launcher: datei "), 1);
             for (const auto& l : o.out) EXPECT_EQ(l.find("/users/alex"), std::string::npos) << l;
         }},
        {"DownThenEnterOpensTheSecondRow",
         {"liste"},
         "",
         {},
         {},
         "wait 200ms\ntype \"e\"\nwait 100ms\nkey down\nwait 100ms\nkey enter\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: rect id=0 kind=1 x=8 y=8 w=424 h=24 "));
             EXPECT_EQ(o.count("launcher: rows "), 1);
             const int s = o.find("launcher: suche [e] ");
             ASSERT_GE(s, 0);
             const int second = o.find("launcher: treffer i=1 ", s);
             ASSERT_GT(second, s);
             const std::string line = o.out[second];
             const std::string exec = line.substr(line.find("exec=[") + 6);
             const auto sp = o.spawns();
             ASSERT_EQ(sp.size(), 1u);
             EXPECT_EQ(sp[0].argv.back(), exec.substr(0, exec.size() - 1));
         }},
        {"EveryKeyOfAStepIsHandledInOrder",
         {"liste"},
         "",
         {},
         {},
         // Five Downs and Enter in one step; then, opened again, text, Down and Enter in
         // one step.
         "wait 200ms\ntype \"e\"\nwait 100ms\n"
         "key down\nkey down\nkey down\nkey down\nkey down\nkey enter\nwait 100ms\n"
         "active launcher\nwait 100ms\ntype \"e\"\nkey down\nkey enter\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             const auto exec = [&](int row) {
                 const int i = o.find("launcher: treffer i=" + std::to_string(row) + " ");
                 if (i < 0) return std::string("<none>");
                 const std::string line = o.out[i];
                 const std::string e = line.substr(line.find("exec=[") + 6);
                 return e.substr(0, e.size() - 1);
             };
             const auto sp = o.spawns();
             ASSERT_EQ(sp.size(), 2u);
             EXPECT_EQ(sp[0].argv.back(), exec(5));
             EXPECT_EQ(sp[1].argv.back(), exec(1));
             EXPECT_NE(exec(5), exec(1));
         }},
        {"ClickATileAndARecommendation",
         {},
         "",
         {},
         {},
         "wait 200ms\n" + tile_click(1) + "wait 100ms\nactive launcher\nwait 100ms\n" +
             "click 170 520\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             const auto sp = o.spawns();
             ASSERT_EQ(sp.size(), 2u);
             EXPECT_EQ(sp[0].argv.back(), "/apps/browser.bdl/start");  // the second pin
             // The browser now leads the recommendations.
             EXPECT_TRUE(o.has("launcher: rec k=0  name=[Browser]"));
         }},
        {"AllAppsAndBack",
         {},
         "",
         {},
         {},
         "wait 200ms\nclick 565 84\nwait 100ms\nclick 575 84\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: kacheln home=0  pin=9  rec=6 "));
             EXPECT_GE(o.find("launcher: rect id=6 kind=2 "), 0);
             EXPECT_GT(o.find("launcher: kacheln home=1 ", o.find("launcher: kacheln home=0 ")), 0);
         }},
        {"ContextMenuUnpin",
         {},
         "",
         {},
         {},
         "wait 200ms\n" + tile_click(0, true) + "wait 100ms\ncapture window context.png\n" +
             "key down\nkey enter\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: ctx open i=0"));
             EXPECT_TRUE(o.has("launcher: ctx pick i=2"));
             EXPECT_TRUE(o.has("launcher: unpin start files.bdl"));
             EXPECT_EQ(o.file("/etc/startpins.conf"),
                       "pins=browser,mail,editor,terminal,settings,photos,music,calculator\n");
             EXPECT_TRUE(o.has("launcher: kacheln home=1  pin=8  rec=6 "));
             EXPECT_TRUE(o.run.has("context.png"));
         }},
        // Rewrites whose rename fails leave the files as they were and remove their
        // temporary files.
        {"FailedRewritesLeaveNoTemporaryFiles",
         {},
         "fail_call=82 -5\n",
         {},
         {},
         "wait 200ms\n" + tile_click(0, true) + "wait 100ms\nkey down\nkey enter\nwait 100ms\n" +
             tile_click(2, true) + "wait 100ms\nkey down\nkey down\nkey enter\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: unpin start files.bdl"));
             EXPECT_EQ(o.count("launcher: pin taskbar "), 1);
             EXPECT_EQ(o.file("/etc/startpins.conf"), DEMO_PINS);
             EXPECT_EQ(o.file("/etc/taskbar.conf"), DEMO_TASKBAR);
             EXPECT_EQ(o.file("/etc/.startpins.conf.new"), "<missing>");
             EXPECT_EQ(o.file("/etc/.taskbar.conf.new"), "<missing>");
             Words removed;
             for (const auto& l : o.run.lines("calls.jsonl")) {
                 if (ktest::json_field(l, "call") != "unlink") continue;
                 EXPECT_EQ(ktest::json_field(l, "r"), "0");
                 removed.push_back(ktest::json_field(l, "text"));
             }
             EXPECT_EQ(removed, (Words{"/etc/.startpins.conf.new", "/etc/.taskbar.conf.new"}));
         }},
        {"ContextMenuPinToTaskbarAndACommand",
         {},
         "",
         {},
         {},
         "wait 200ms\n" + tile_click(3, true) +
             "wait 100ms\nkey down\nkey down\nkey enter\nwait 100ms\n" + tile_click(3, true) +
             "wait 100ms\nkey down\nkey down\nkey down\nkey enter\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: pin taskbar editor.bdl"));
             EXPECT_EQ(o.file("/etc/taskbar.conf"),
                       "# Taskbar settings, read by the taskbar and by the start menu.\n"
                       "align=center\nheight=40\nclock=24h\npins=files,browser,terminal,editor\n");
             const auto sp = o.spawns();
             ASSERT_EQ(sp.size(), 1u);
             EXPECT_EQ(sp[0].argv.back(), "/apps/terminal.bdl/start");  // "Open a terminal"
         }},
        {"AHiddenMenuGetsNoClicks",
         {},
         "",
         {},
         {},
         // Hidden by Escape, the menu is clicked where its first tile was: nothing opens
         // and nothing starts. Shown again, the same right click opens the tile's menu.
         "wait 200ms\nkey esc\nwait 100ms\n" + tile_click(0, true) + "wait 100ms\n" +
             tile_click(1) + "wait 100ms\nactive launcher\nwait 100ms\n" + tile_click(0, true) +
             "wait 100ms\nclose\n",
         [](const Outcome& o) {
             const int hidden = o.find("launcher: zugemacht");
             ASSERT_GE(hidden, 0);
             const int shown = o.find("launcher: loop s=83886880 offen=1 ", hidden);
             ASSERT_GT(shown, hidden);
             // The only context menu opens once the menu is shown again.
             EXPECT_EQ(o.count("launcher: ctx open"), 1);
             EXPECT_GT(o.find("launcher: ctx open i=0"), shown);
             EXPECT_TRUE(o.spawns().empty());
         }},
        {"EveryEventCallFails",
         {},
         "fail_call=2103 -11\nmax_ms=3000\n",
         {},
         {},
         "wait 200ms\nclose\n",
         [](const Outcome& o) {
             // The script's close cannot be read; the watchdog's can, and ends the run
             // with status 0. Meanwhile the step backs off as when idle: it sleeps
             // instead of polling without pause.
             EXPECT_NE(o.run.err.find("watchdog"), std::string::npos);
             int polls = 0;
             for (const auto& l : o.run.lines("calls.jsonl"))
                 polls += ktest::json_field(l, "call") == "win_event" ? 1 : 0;
             EXPECT_GT(polls, 300);
             EXPECT_LT(polls, 1000);  // 3 s of polling without back-off makes 30,000
         }},
        {"ShutDownConfirmed",
         {},
         "",
         {},
         {},
         "wait 200ms\nclick " + std::to_string(POWER_X) + " " + std::to_string(POWER_Y) +
             "\nwait 100ms\ncapture window power.png\nkey enter\nwait 100ms\n"
             "capture window confirm.png\nkey tab\nkey enter\nwait 1s\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: energie auf"));
             EXPECT_TRUE(o.has("launcher: energie wahl=0"));
             EXPECT_TRUE(o.has("launcher: energie frage=1"));
             EXPECT_TRUE(o.has("launcher: energie tat 1"));
             EXPECT_TRUE(o.has("launcher: energie selbst aus"));
             EXPECT_EQ(o.file("/run/svc.cmd"), "shutdown\n");
             EXPECT_EQ(o.power(), (Words{"sync", "poweroff"}));
         }},
        {"RestartCancelled",
         {},
         "",
         {},
         {},
         "wait 200ms\npowerkey\nwait 100ms\nkey down\nkey enter\nwait 100ms\nkey enter\n"
         "wait 100ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: einschalttaste"));
             EXPECT_TRUE(o.has("launcher: energie frage=2"));
             EXPECT_TRUE(o.has("launcher: energie abbruch"));  // Cancel is preselected
             EXPECT_TRUE(o.power().empty());
             EXPECT_EQ(o.file("/run/svc.cmd"), "<missing>");
         }},
        {"StandbyMessage",
         {},
         "",
         {},
         {},
         "wait 200ms\nstandby 3\npowerkey\nwait 100ms\nkey down\nkey down\nkey down\nkey enter\n"
         "wait 500ms\ncapture window standby.png\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: energie wahl=3"));
             EXPECT_EQ(o.power(), (Words{"standby"}));
             EXPECT_TRUE(o.run.has("standby.png"));
         }},
        {"EscapeAndFocus",
         {},
         "",
         {},
         {},
         "wait 200ms\ntype \"ca\"\nkey esc\nwait 100ms\nactive launcher\nwait 200ms\n"
         "active none\nwait 1s\nclose\n",
         [](const Outcome& o) {
             const int z = o.find("launcher: zugemacht");
             ASSERT_GE(z, 0);
             EXPECT_GT(o.find("launcher: suche [] ", z), z);
             // Opened through the focus, then hidden again after the grace time.
             EXPECT_GE(o.find("launcher: fokus weg t="), 0);
             EXPECT_EQ(o.count("launcher: zugemacht"), 2);
             EXPECT_EQ(o.hidden(), (std::vector<int>{1, 1}));
         }},
        {"HiddenStartThenThePowerKey",
         {"versteckt"},
         "",
         {},
         {},
         "wait 200ms\npowerkey\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: versteckt"));
             EXPECT_TRUE(o.has("launcher: einschalttaste"));
             EXPECT_TRUE(o.has("launcher: energie auf"));
             EXPECT_EQ(o.hidden(), (std::vector<int>{1, 0}));
         }},
        {"TypingGoesOnAfterThePowerMenuAndItsConfirmation",
         {},
         "",
         {},
         {},
         // The menu closed with Escape (the text typed in the same step), then a
         // confirmation cancelled: the search field has the focus each time.
         "wait 200ms\n" + power_click() +
             "wait 100ms\nkey esc\ntype \"mail\"\nwait 100ms\n"
             "key bs\nkey bs\nkey bs\nkey bs\nwait 100ms\n" +
             power_click() +
             "wait 100ms\nkey enter\nwait 100ms\nkey enter\nwait 100ms\n"
             "type \"note\"\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             const int mail = o.find("launcher: suche [mail] ");
             ASSERT_GT(mail, o.find("launcher: energie auf"));
             const int cancel = o.find("launcher: energie abbruch");
             ASSERT_GT(cancel, mail);
             EXPECT_GT(o.find("launcher: suche [note] ", cancel), cancel);
             EXPECT_TRUE(o.power().empty());
         }},
        {"TypingGoesOnAfterADismissedMessage",
         {},
         "spawn=run\n",
         {},
         {},
         // A click on a tile whose start is refused: the message, dismissed, then typing.
         "wait 200ms\n" + tile_click(0) + "wait 100ms\nkey enter\nwait 100ms\n" +
             "type \"mail\"\nwait 100ms\nclose\n",
         [](const Outcome& o) {
             const int refused = o.find("launcher: start refused pid=-");
             ASSERT_GE(refused, 0);
             EXPECT_GT(o.find("launcher: suche [mail] ", refused), refused);
         }},
        {"PowerMenuNextToItsButtonAtScaleTwo",
         {},
         "screen=2560x1600@2\n",
         {},
         {},
         "wait 200ms\ncapture window before.png\nclick 1196 1186\nwait 100ms\n"
         "capture window menu.png\nclose\n",
         [](const Outcome& o) {
             // The panel is 1280 x 1288, the power button 88 x 88 at (1152, 1142).
             ASSERT_TRUE(o.has("launcher: geom x=640 y=224 w=1280 h=1288 "));
             ASSERT_TRUE(o.has("launcher: rect id=4 kind=2 x=1152 y=1142 w=88 h=88 "));
             EXPECT_TRUE(o.has("launcher: energie auf"));
             std::uint32_t w = 0, h = 0, w2 = 0, h2 = 0;
             std::vector<std::uint32_t> a, b;
             ASSERT_TRUE(ktest::png_read(o.run.out_dir + "/before.png", &w, &h, &a));
             ASSERT_TRUE(ktest::png_read(o.run.out_dir + "/menu.png", &w2, &h2, &b));
             ASSERT_EQ(w, w2);
             ASSERT_EQ(h, h2);
             // What the menu changed, apart from the button itself and the search field
             // (its caret blinks): the card with its shadow.
             int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
             for (int y = 200; y < static_cast<int>(h); ++y) {
                 for (int x = 0; x < static_cast<int>(w); ++x) {
                     if (x >= 1152 && x < 1240 && y >= 1142 && y < 1230) continue;
                     const std::size_t i = static_cast<std::size_t>(y) * w + x;
                     if (a[i] == b[i]) continue;
                     x0 = std::min(x0, x);
                     y0 = std::min(y0, y);
                     x1 = std::max(x1, x);
                     y1 = std::max(y1, y);
                 }
             }
             // The card: 440 x 240 at (800, 912), its lower edge 8 pixels above the
             // anchor (800, 1160), the shadow at most 6 pixels to the sides and 9 below.
             EXPECT_LE(x0, 800);
             EXPECT_GE(x0, 790);
             EXPECT_GE(x1, 1239);
             EXPECT_LE(x1, 1250);
             EXPECT_LE(y0, 912);
             EXPECT_GE(y0, 902);
             EXPECT_GE(y1, 1151);
             EXPECT_LE(y1, 1165);
         }},
        // Transient errors of the first read of /apps are asked again: all apps.
        {"AppDirectoryReadRetried",
         {},
         "fail_call=217 -11 0 1\nfail_call=217 -4 0 1\n",
         {},
         {},
         "wait 200ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: apps=16"));
             EXPECT_EQ(o.count("appdir: "), 0);
             EXPECT_TRUE(o.has("launcher: kacheln home=1  pin=9  rec=6 "));
         }},
        // A lasting error: no apps, and one line says why.
        {"AppDirectoryUnreadable",
         {},
         "fail_call=217 -11\n",
         {},
         {},
         "wait 200ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: apps=0"));
             EXPECT_TRUE(o.has("appdir: /apps nicht lesbar: Fehler -11"));
             EXPECT_EQ(o.count("appdir: "), 1);
         }},
        {"SecondHead",
         {"--head", "1"},
         "screen=2560x800@1\nheads=0,0,1280,800 1280,0,1280,800\n",
         {},
         {},
         "wait 200ms\nclose\n",
         [](const Outcome& o) { EXPECT_TRUE(o.has("launcher: geom x=1600 y=108 w=640 h=644 ")); }},
        {"StackedHeadsFitTheHeadTheMenuOpensOn",
         {},
         "screen=1920x2104@2\nheads=0,0,1920,1080 0,1080,1280,1024\ncurrent_head=1\n",
         {},
         {},
         "wait 200ms\nclose\n",
         [](const Outcome& o) {
             // Head 1 is 1024 high: less the taskbar (80) and 16, 464 design units for
             // the panel, which keeps two rows of tiles and one of recommendations (452
             // units), placed inside the head. The whole screen (2104 high) would give the
             // full 644-unit panel, 1288 pixels, taller than the head.
             EXPECT_TRUE(o.has("launcher: geom x=0 y=1112 w=1280 h=904 "));
             EXPECT_TRUE(o.has("launcher: kacheln home=1  pin=9  rec=2 "));
         }},
        {"PresetWordNoIndexNoKeys",
         {"rechner", "noidx", "nokeys"},
         "",
         {},
         {},
         "wait 200ms\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: vorgabe [rechner]"));
             EXPECT_TRUE(o.has("launcher: index n=0  us=0"));
             // Without the bundles' keywords "rechner" finds nothing.
             EXPECT_TRUE(o.has("launcher: suche [rechner] treffer=0 apps=0   dateien=0 "));
         }},
        {"ListStyleFromTheSettingsFile",
         {},
         "",
         {{"/etc/startmenu.conf", "style=list\n"}},
         {},
         "wait 200ms\ntype \"mail\"\nwait 100ms\ncapture window list.png\nclose\n",
         [](const Outcome& o) {
             EXPECT_TRUE(o.has("launcher: geom x=420 y=300 w=440 h=452 "));
             EXPECT_TRUE(o.run.has("list.png"));
         }},
    };
    return all;
}

// Only a missing start pins file means no pins. One -11 on its open (here the 52nd open
// of the run on the demo root: KELVRA_SIM fail_call=2 -11 51 1, the skip counted from a
// first run) leaves the file as it is through an unpin, which would otherwise write the
// whole all-apps list; the tiles show the first apps.
TEST(E2eFault, PinsFileOpenErrorKeepsThePinsFile) {
    ktest::TempDir first_dir("kelvra-e2e");
    const Outcome first = play({"count", {}, "", {}, {}, "wait 200ms\nclose\n", {}}, first_dir);
    int skip = 0;
    bool found = false;
    for (const auto& l : first.run.lines("calls.jsonl")) {
        if (ktest::json_field(l, "call") != "open") continue;
        if (ktest::json_field(l, "text") == "/etc/startpins.conf") {
            found = true;
            break;
        }
        ++skip;
    }
    ASSERT_TRUE(found);

    ktest::TempDir dir("kelvra-e2e");
    const Scenario s{"PinsOpenAgain",
                     {},
                     "fail_call=2 -11 " + std::to_string(skip) + " 1\n",
                     {},
                     {},
                     "wait 200ms\n" + tile_click(0, true) +
                         "wait 100ms\nkey down\nkey enter\nwait 100ms\nclose\n",
                     {}};
    const Outcome o = play(s, dir);
    ASSERT_EQ(o.run.status, 0) << o.run.err;
    // The failed open (an answered failure names no path in the call log) was that of
    // the pins file.
    EXPECT_TRUE(o.has("launcher: startpins fehler=-11"));
    EXPECT_TRUE(o.has("launcher: unpin start browser.bdl"));  // the first of the first apps
    EXPECT_EQ(o.file("/etc/startpins.conf"), DEMO_PINS);
    EXPECT_EQ(o.file("/etc/.startpins.conf.new"), "<missing>");
    EXPECT_EQ(o.run.file("calls.jsonl").find("\"call\":\"rename\""), std::string::npos);
    const int k1 = o.find("launcher: kacheln home=1 ");
    ASSERT_GE(k1, 0);
    const int k2 = o.find("launcher: kacheln home=1 ", o.find("launcher: unpin start "));
    ASSERT_GT(k2, k1);
    EXPECT_EQ(o.out[k2], o.out[k1]);  // the refused unpin changed no tile
}

class E2e : public testing::TestWithParam<std::size_t> {};

TEST_P(E2e, Scenario) {
    const Scenario& s = scenarios()[GetParam()];
    ktest::TempDir dir("kelvra-e2e");
    const Outcome o = play(s, dir);
    ASSERT_FALSE(o.run.timed_out) << s.name;
    ASSERT_EQ(o.run.status, 0) << s.name << "\n" << o.run.err;
    s.check(o);
    if (HasFailure()) {
        // What the launcher wrote, to see why (the last lines only).
        const std::size_t from = o.out.size() > 60 ? o.out.size() - 60 : 0;
        for (std::size_t i = from; i < o.out.size(); ++i)
            std::fprintf(stderr, "| %s\n", o.out[i].c_str());
        std::fprintf(stderr, "%s", o.run.err.c_str());
    }
}

// A start that fails for want of the window system says why in one line, without
// "debug" too, and ends with status 1: the screen band's memory (the first mmap), the
// display service, and the window.
TEST(E2eStart, AFailedStartSaysWhyInOneLine) {
    struct Case {
        const char* fail;
        const char* why;
    };
    const Case cases[] = {
        {"9 -12 0 1", "the window system could not be set up"},
        {"1805 -5", "the window system could not be set up"},
        {"2100 -12", "the start menu's window could not be made"},
    };
    for (const Case& c : cases) {
        ktest::TempDir dir("kelvra-e2e");
        const std::string root = dir.path() + "/root";
        const std::string cmd = std::string(KELVRA_SOURCE_DIR) + "/tools/make-root.sh " +
                                KELVRA_SOURCE_DIR + "/demo/root " + root + " 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ktest::RunOptions opt;
        opt.root = root;
        opt.sim = std::string(BASE_SIM) + "fail_call=" + c.fail + "\n";
        opt.script = "wait 200ms\nclose\n";
        opt.timeout_s = 60;
        const ktest::RunResult r = ktest::run_program(opt);
        ASSERT_FALSE(r.timed_out) << c.fail;
        EXPECT_EQ(r.status, 1) << c.fail;
        std::vector<std::string> said;
        std::stringstream ss(r.out);
        for (std::string l; std::getline(ss, l);) {
            if (l.rfind("kelvra-launcher: ", 0) == 0) said.push_back(l);
        }
        ASSERT_EQ(said.size(), 1u) << c.fail << "\n" << r.out;
        EXPECT_EQ(said[0].rfind(std::string("kelvra-launcher: cannot start: ") + c.why, 0), 0u)
            << said[0];
        EXPECT_EQ(r.out.find("launcher: keine Flaeche"), std::string::npos);  // no tracing
    }
}

INSTANTIATE_TEST_SUITE_P(StartMenu, E2e, testing::Range<std::size_t>(0, scenarios().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(scenarios()[info.param].name);
                         });

}  // namespace
