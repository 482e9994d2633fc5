// Start-up and the main loop, played against the toolkit stand-in: each scripted step
// is one pass of the loop.
#include "launcher/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher/apps.h"
#include "launcher/launcher.h"
#include "platform/window.h"
#include "tests/launcher/menu.h"

namespace {

using Words = std::vector<std::string>;
using tkfake::Step;

plat::sim::Config machine(std::uint32_t w = 1920, std::uint32_t h = 1080, std::uint32_t scale = 1) {
    plat::sim::Config c;
    c.screen_w = w;
    c.screen_h = h;
    c.scale = scale;
    c.fixed_pid = 4711;
    return c;
}

// The typical system of the notes: calc, files, a hidden app, the launcher itself and a
// task manager; start pins name files, a missing app and calc.
struct RunMenu : menu::Fixture {
    explicit RunMenu(plat::sim::Config cfg = machine()) : menu::Fixture(cfg) {
        root.put("/etc/passwd", "ann:x:1000:1000::/users/ann:/bin/sh\n");
        root.put("/etc/taskbar.conf", "height=40\n");
        root.put("/etc/startpins.conf", "pins=files,nosuch,calc\n");
        root.put("/etc/ctxmenu.conf", "start-tile|Terminal here|/bin/term\n");
        root.mkdir("/run");
        catalog("power.menu=Shut down\\nRestart\\nLog out\\nSleep\n");
        app("calc", "Calculator", "Adds numbers");
        app("files", "Files", "Browse folders");
        app("secret", "Secret", "", "menu=hidden\n");
        app("launcher", "Start", "The start menu");
        app("taskmgr", "Task manager", "Programs");
        index({"/docs/calc.txt"});
        base_ms = kernel().now_ms();
    }
    std::uint64_t base_ms = 0;
    // A tick number as the launcher traces it, for a tick counted from the start.
    std::string tick(std::uint64_t t) const { return std::to_string(base_ms / 10 + t); }
    std::uint64_t result = 99;
    Words out;
    // Runs the launcher with the words (after "/apps/launcher.bdl/start") over the
    // script; the lines it wrote are kept in `out`.
    void run(std::vector<std::string> words, std::vector<Step> steps) {
        words.insert(words.begin(), "/bin/kelvra-launcher");
        fixture::Args args(words);
        tkfake::script_run(std::move(steps));
        result = launcher_run(args.block());
        out = lines();
    }
    bool has(const std::string& line) const {
        return std::find(out.begin(), out.end(), line) != out.end();
    }
    std::size_t count(const std::string& prefix) const {
        return static_cast<std::size_t>(std::count_if(
            out.begin(), out.end(), [&](const auto& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // Index of the first line with the prefix, or -1.
    int find(const std::string& prefix, int from = 0) const {
        for (int i = from; i < static_cast<int>(out.size()); ++i) {
            if (out[i].rfind(prefix, 0) == 0) return i;
        }
        return -1;
    }
    plat::sim::WindowInfo window() { return kernel().window(tkfake::state().handle); }
    void tick_to(std::uint64_t tick) {
        const std::uint64_t ms = base_ms + tick * 10;
        if (kernel().now_ms() < ms) kernel().advance_ms(ms - kernel().now_ms());
    }
};

Step at(RunMenu& m, std::uint64_t tick, Step s = {}) {
    auto before = s.before;
    s.before = [&m, tick, before] {
        m.tick_to(tick);
        if (before) before();
    };
    return s;
}
Step key(std::uint64_t k, std::int64_t result = 0) {
    Step s;
    s.keys = {k};
    s.result = result;
    return s;
}
Step result(std::int64_t r) {
    Step s;
    s.result = r;
    return s;
}
Step typed(const std::string& text) {
    Step s;
    s.field = text;
    return s;
}

TEST(Run, StartUpInOrder) {
    RunMenu m;
    m.run({"debug"}, {});
    EXPECT_EQ(m.result, 0u);
    ASSERT_GE(m.out.size(), 10u);
    EXPECT_EQ(m.out[0], "launcher: uid=1000 user=ann");
    EXPECT_EQ(m.out[1], "launcher: apps=5");
    EXPECT_EQ(m.out[2].rfind("launcher: index n=2  us=", 0), 0u);
    EXPECT_EQ(m.out[3], "launcher: name [Start]");
    EXPECT_EQ(m.out[4], "launcher: geom x=8 y=616 w=640 h=416 ");
    EXPECT_EQ(m.out[5], "launcher: suche [] treffer=4 apps=4   dateien=0 ");
    const int tiles = m.find("launcher: tile ");
    ASSERT_GT(tiles, 0);
    EXPECT_EQ(m.out[tiles].rfind("launcher: tile i=100 ", 0), 0u);
    EXPECT_EQ(m.out[tiles].substr(m.out[tiles].find(" name")), " name=[Files]");
    EXPECT_EQ(m.out[tiles + 1].substr(m.out[tiles + 1].find(" name")), " name=[Calculator]");
    EXPECT_EQ(m.out[tiles + 2].rfind("launcher: tile i=130 ", 0), 0u);
    EXPECT_TRUE(m.has("launcher: rec k=0  name=[Start]"));
    EXPECT_TRUE(m.has("launcher: rec k=1  name=[Task manager]"));
    const int summary = m.find("launcher: kacheln ");
    EXPECT_EQ(m.out[summary], "launcher: kacheln home=1  pin=2  rec=2 ");
    EXPECT_EQ(m.out[summary + 1], "launcher: pid=4711");
    EXPECT_EQ(m.out[summary + 2], "launcher: ready");

    const tkfake::State& tk = tkfake::state();
    EXPECT_EQ(tk.start_w, 640u);
    EXPECT_EQ(tk.start_h, 416u);
    EXPECT_EQ(tk.start_flags, 4u);
    EXPECT_EQ(tk.start_title, "Start");
    EXPECT_EQ(tk.title, "launcher");
    EXPECT_TRUE(tk.back_buffer);
    EXPECT_EQ(tk.step_count, 2u);
    EXPECT_EQ(tk.focused, 1u);
    EXPECT_EQ(m.window().setting4, 1u);
    EXPECT_EQ(m.window().role, 4u);
    EXPECT_FALSE(m.window().hidden);
    // The bottom lies 8 pixels above the taskbar.
    EXPECT_EQ(m.window().y, 1080 - 40 - 8 - 416);
    EXPECT_EQ(m.kernel().count(13), 1u);  // SIGCHLD ignored
}

TEST(Run, CommandLineWords) {
    struct Case {
        std::vector<std::string> words;
        std::string vorgabe;  // "" for none
        std::int64_t head;    // the head made current, -1 none
    };
    const Case cases[] = {
        {{"--head", "3"}, "", 3},
        {{"--head", "9x"}, "", -1},
        {{"--head", "b"}, "", -1},
        {{"foo", "--head"}, "--head", -1},
        {{"debug", "nohit"}, "", -1},
        {{"one", "two"}, "two", -1},
        {{std::string(70, 'q')}, std::string(61, 'q'), -1},
    };
    for (const Case& c : cases) {
        std::vector<plat::sim::Head> heads = {{0, 0, 480, 1080, 1},
                                              {480, 0, 480, 1080, 1},
                                              {960, 0, 480, 1080, 1},
                                              {1440, 0, 480, 1080, 1}};
        plat::sim::Config cfg = machine();
        cfg.heads = heads;
        RunMenu m(cfg);
        std::vector<std::string> words = c.words;
        words.insert(words.begin(), "debug");
        m.run(words, {});
        const int v = m.find("launcher: vorgabe [");
        if (c.vorgabe.empty()) {
            EXPECT_EQ(v, -1) << c.words[0];
        } else {
            ASSERT_GE(v, 0);
            EXPECT_EQ(m.out[v], "launcher: vorgabe [" + c.vorgabe + "]");
            EXPECT_EQ(tkfake::state().fields[1], c.vorgabe);
            EXPECT_EQ(m.find("launcher: suche [" + c.vorgabe + "]"), v + 2);
        }
        std::uint64_t selects = 0;
        for (const auto& r : m.kernel().calls()) {
            if (r.nr == 1805 && r.a[0] == 9 && r.a[1] == 1) {
                ++selects;
                EXPECT_EQ(static_cast<std::int64_t>(r.a[2]), c.head);
            }
        }
        EXPECT_EQ(selects, c.head >= 0 ? 1u : 0u) << c.words[0];
        EXPECT_EQ(tkfake::state().no_hit, c.words.back() == "nohit");
    }
}

TEST(Run, ListHiddenNoIndex) {
    RunMenu m;
    m.run({"liste", "versteckt", "noidx", "debug", "calc"}, {});
    EXPECT_TRUE(m.has("launcher: index n=0  us=0"));
    EXPECT_TRUE(m.has("launcher: versteckt"));
    EXPECT_TRUE(m.has("launcher: geom x=8 y=580 w=440 h=452 "));
    EXPECT_TRUE(m.window().hidden);
    EXPECT_EQ(launcher_state().window_open, 0);
    // A hidden start keeps its preset in the field, and searches no files.
    EXPECT_EQ(tkfake::state().fields[1], "calc");
    EXPECT_TRUE(m.has("launcher: suche [calc] treffer=1 apps=1   dateien=0 "));
    // The list report opens with the fixed prompt line.
    EXPECT_TRUE(m.has("launcher: rect id=0 kind=1 x=8 y=8 w=424 h=24 "));
    EXPECT_EQ(m.count("launcher: rows "), 1u);
}

TEST(Run, NoWindow) {
    {
        RunMenu m;
        tkfake::state().init_ok = false;
        m.run({"debug"}, {});
        EXPECT_EQ(m.result, 1u);
        // The trace line, then the reason, which is written with tracing off too.
        EXPECT_EQ(m.out, (Words{"launcher: keine Flaeche",
                                "kelvra-launcher: cannot start: the window system could not be "
                                "set up (no screen size from the display service, or no memory "
                                "for the screen band)"}));
        EXPECT_EQ(apps_count(), 0u);  // nothing further was read
    }
    {
        RunMenu m;
        tkfake::state().start_ok = false;
        m.run({"debug"}, {});
        EXPECT_EQ(m.result, 1u);
        ASSERT_GE(m.out.size(), 2u);
        EXPECT_EQ(m.out[m.out.size() - 2], "launcher: keine Flaeche");
        EXPECT_EQ(m.out.back(),
                  "kelvra-launcher: cannot start: the start menu's window could not be made "
                  "(refused by the window service, or no memory for its pixels)");
    }
    for (bool init : {true, false}) {  // without tracing: the reason alone
        RunMenu m;
        (init ? tkfake::state().init_ok : tkfake::state().start_ok) = false;
        m.run({}, {});
        EXPECT_EQ(m.result, 1u);
        ASSERT_EQ(m.out.size(), 1u) << init;
        EXPECT_EQ(m.out[0].rfind("kelvra-launcher: cannot start: ", 0), 0u) << m.out[0];
    }
}

TEST(Run, OwnNameAndGeometry) {
    {
        RunMenu m;
        m.root.put("/apps/launcher.bdl/INFO", "name=Other\n");
        m.root.put("/etc/taskbar.conf", "align=center\nheight=40\n");
        m.run({"debug"}, {});
        EXPECT_TRUE(m.has("launcher: name [Other]"));
        EXPECT_TRUE(m.has("launcher: geom x=640 y=616 w=640 h=416 "));
    }
    {
        RunMenu m;
        std::filesystem::remove_all(m.root.host("/apps/launcher.bdl"));
        m.run({"debug"}, {});
        EXPECT_TRUE(m.has("launcher: name [/bin/kelvra-launcher]"));
    }
    {  // a work area no higher than the taskbar plus 16: the limit 640
        RunMenu m(machine(1920, 56, 1));
        m.run({"debug"}, {});
        EXPECT_TRUE(m.has("launcher: geom x=8 y=0 w=640 h=416 "));
    }
    {  // scale 2: the taskbar counts twice, the window is twice as large
        RunMenu m(machine(2560, 1440, 2));
        m.run({"debug"}, {});
        EXPECT_TRUE(m.has("launcher: geom x=8 y=" + std::to_string(1440 - 80 - 832 - 8) +
                          " w=1280 h=832 "));
    }
    {  // two heads one above the other: the panel fits the head it opens on (400 high:
       // a limit of 344, one row of recommendations), not the whole screen (1480 high)
        plat::sim::Config cfg = machine(1920, 1480, 1);
        cfg.heads = {{0, 0, 1920, 1080, 1}, {0, 1080, 1280, 400, 1}};
        cfg.current_head = 1;
        RunMenu m(cfg);
        m.run({"debug"}, {});
        EXPECT_TRUE(m.has("launcher: geom x=8 y=" + std::to_string(1080 + 400 - 40 - 400 - 8) +
                          " w=640 h=400 "));
        EXPECT_EQ(launcher_state().rec_rows, 1u);
    }
}

TEST(Run, TypeAndStartTheFirstResult) {
    RunMenu m;
    m.run({"debug"}, {typed("calc"), result(1), {}});
    const int s = m.find("launcher: suche [calc]");
    ASSERT_GE(s, 0);
    EXPECT_EQ(m.out[s], "launcher: suche [calc] treffer=2 apps=1   dateien=1 ");
    ASSERT_EQ(m.kernel().spawns().size(), 1u);
    EXPECT_EQ(m.kernel().spawns()[0].path, "/apps/calc.bdl/start");
    const int st = m.find("launcher: start /apps/calc.bdl/start pid=", s);
    ASSERT_GT(st, s);
    EXPECT_EQ(m.out[st + 1], "launcher: zugemacht");
    // The same pass resets the query and searches again.
    EXPECT_EQ(m.find("launcher: suche [] ", st), st + 2);
    EXPECT_EQ(tkfake::state().fields[1], "");
    EXPECT_TRUE(m.window().hidden);
    EXPECT_EQ(launcher_state().recents[0], launcher_state().all_apps[0]);
}

TEST(Run, EnterInTheHomeViewDoesNothingInTheListStyleItOpens) {
    RunMenu m;
    m.run({"debug"}, {result(1)});
    EXPECT_TRUE(m.kernel().spawns().empty());
    RunMenu l;
    l.run({"liste", "debug"}, {result(1)});
    ASSERT_EQ(l.kernel().spawns().size(), 1u);
    EXPECT_EQ(l.kernel().spawns()[0].path, "/apps/calc.bdl/start");
    RunMenu r;
    r.run({"liste", "debug"}, {[] {
              Step s = result(3);
              s.before = [] { tkfake::state().selected[2] = 1; };
              return s;
          }()});
    ASSERT_EQ(r.kernel().spawns().size(), 1u);
    EXPECT_EQ(r.kernel().spawns()[0].path, "/apps/files.bdl/start");
}

TEST(Run, TilesRecommendationsAndTheAllAppsView) {
    RunMenu m;
    m.run({"debug"}, {result(117), result(131), result(101)});
    ASSERT_EQ(m.kernel().spawns().size(), 2u);
    EXPECT_EQ(m.kernel().spawns()[0].argv[1], "/apps/taskmgr.bdl/start");  // recommendation 1
    EXPECT_EQ(m.kernel().spawns()[1].path, "/apps/calc.bdl/start");        // tile 1

    RunMenu a;
    a.run({"debug"}, {result(5), {}, result(6), {}});
    const int all = a.find("launcher: suche [] treffer=4", a.find("launcher: ready"));
    ASSERT_GT(all, 0);
    EXPECT_TRUE(a.has("launcher: kacheln home=0  pin=2  rec=2 "));
    EXPECT_EQ(a.count("launcher: kacheln home=1 "), 3u);  // start-up, first pass, after back
    EXPECT_EQ(launcher_state().all_apps_view, 0);
    RunMenu l;
    l.run({"liste", "debug"}, {result(5), result(100)});  // tile-style ids only in the tile style
    EXPECT_EQ(launcher_state().all_apps_view, 0);
    EXPECT_TRUE(l.kernel().spawns().empty());
}

TEST(Run, EscapeHidesAndClears) {
    RunMenu m;
    m.run({"debug", "cal"}, {key(27)});
    EXPECT_TRUE(m.window().hidden);
    EXPECT_EQ(tkfake::state().fields[1], "");
    const int z = m.find("launcher: zugemacht");
    ASSERT_GT(z, 0);
    EXPECT_EQ(m.out[z + 1].rfind("launcher: suche [] ", 0), 0u);

    // Not while a popup owner or a confirmation is set.
    for (int owner = 0; owner < 3; ++owner) {
        RunMenu o;
        Step s = key(27);
        s.before = [owner] {
            LauncherState& st = launcher_state();
            if (owner == 0) st.power_menu_open = 1;
            if (owner == 1) st.ctx_menu_open = 1;
            if (owner == 2) st.power_ask_kind = 1;
            tkfake::state().menu.open = owner < 2;
        };
        o.run({"debug"}, {s});
        EXPECT_FALSE(o.has("launcher: zugemacht")) << owner;
    }
}

TEST(Run, UpAndDown) {
    struct Case {
        std::vector<std::uint64_t> keys;
        std::uint64_t start;
        std::vector<std::uint64_t> selects;  // rows handed to the list by the keys
    };
    // "a" in the list style without the index: Calculator, Start, Task manager.
    const Case cases[] = {
        {{258}, 0, {1}}, {{258, 258, 258}, 0, {1, 2, 2}}, {{257}, 0, {0}}, {{257}, 2, {1}},
        {{258}, 7, {0}},
    };
    for (const Case& c : cases) {
        RunMenu m;
        std::vector<Step> steps;
        for (std::uint64_t k : c.keys) steps.push_back(key(k));
        const std::uint64_t start = c.start;
        steps[0].before = [start] {
            tkfake::state().selected[2] = start;
            tkfake::state().selects.clear();
        };
        m.run({"liste", "noidx", "a"}, steps);
        ASSERT_EQ(launcher_state().result_rows, 3u) << launcher_state().result_text;
        EXPECT_EQ(tkfake::state().selects, c.selects) << c.keys.size() << " " << c.start;
    }
    // Nothing when the list has the focus, in the home view, or without rows.
    for (int why = 0; why < 3; ++why) {
        RunMenu m;
        Step s = key(258);
        s.before = [why] {
            tkfake::state().selects.clear();
            if (why == 0) tkfake::state().focused = 2;
        };
        m.run(why == 0   ? std::vector<std::string>{"liste", "noidx", "a"}
              : why == 1 ? std::vector<std::string>{}
                         : std::vector<std::string>{"liste", "zzz"},
              {s});
        EXPECT_TRUE(tkfake::state().selects.empty()) << why;
    }
}

TEST(Run, RightClickOnATileOpensTheContextMenu) {
    RunMenu m(machine(1920, 1080, 2));
    Step click = result(-4);
    click.widget_at = 101;
    click.ctx_x = 300;
    click.ctx_y = 200;
    Step pick;
    pick.result = -2;
    pick.choice = 2;  // unpin from the start menu
    m.run({"debug"}, {click, pick});
    ASSERT_EQ(tkfake::state().menus.size(), 1u);
    EXPECT_EQ(tkfake::state().menus[0].w, 460u);
    EXPECT_EQ(tkfake::state().menus[0].x, 300u);
    EXPECT_TRUE(m.has("launcher: ctx open i=1"));
    EXPECT_TRUE(m.has("launcher: unpin start calc.bdl"));
    EXPECT_EQ(m.root.get("/etc/startpins.conf"), "pins=files,nosuch\n");
    EXPECT_EQ(launcher_state().tile_count, 1u);

    // On any other widget, or outside the home view: nothing.
    for (int why = 0; why < 2; ++why) {
        RunMenu o;
        Step c = result(-4);
        c.widget_at = why == 0 ? 5 : 100;
        o.run(why == 0 ? std::vector<std::string>{} : std::vector<std::string>{"calc"}, {c});
        EXPECT_TRUE(tkfake::state().menus.empty()) << why;
    }
    // A menu closed without a choice releases its owner.
    RunMenu c;
    Step closed;
    closed.menu_close = true;
    c.run({}, {click, closed});
    EXPECT_EQ(launcher_state().ctx_menu_open, 0u);
}

TEST(Run, PowerMenuChoices) {
    struct Case {
        std::uint64_t choice;
        std::uint64_t dialogs;
        std::uint64_t ask;
        const char* power;  // power record, "" none
        bool hidden;
    };
    const Case cases[] = {
        {1, 1, 1, "", false},        {2, 1, 2, "", false}, {3, 0, 0, "third", true},
        {4, 0, 0, "standby", false}, {5, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        RunMenu m;
        Step pick;
        pick.result = -2;
        pick.choice = c.choice;
        m.run({"debug"}, {result(4), pick});
        EXPECT_TRUE(m.has("launcher: energie auf"));
        EXPECT_TRUE(m.has("launcher: energie wahl=" + std::to_string(c.choice - 1)));
        EXPECT_EQ(tkfake::state().dialogs.size(), c.dialogs) << c.choice;
        EXPECT_EQ(launcher_state().power_ask_kind, c.ask);
        EXPECT_EQ(launcher_state().power_menu_open, 0u);
        const auto& p = m.kernel().power();
        EXPECT_EQ(p.empty() ? std::string() : p[0].what, c.power) << c.choice;
        EXPECT_EQ(m.window().hidden, c.hidden) << c.choice;
        EXPECT_EQ(launcher_state().standby_pending, c.choice == 4 ? 1u : 0u);
    }
    // The power menu opens at the anchor: 124 above (400, panel height - 64).
    EXPECT_EQ(tkfake::state().menus[0].x, 400u);
    EXPECT_EQ(tkfake::state().menus[0].y, 416u - 64 - 124);
    EXPECT_EQ(tkfake::state().menus[0].w, 220u);
}

// The power menu's anchor, width and rise are design units like the window: at scale 2
// the menu opens next to the power button at twice the width, in both styles.
TEST(RunFault, PowerMenuAtScaleTwo) {
    struct Case {
        std::vector<std::string> words;
        std::uint64_t x, y;
    };
    const Case cases[] = {
        {{"debug"}, 800, (416 - 64) * 2 - 248},
        {{"debug", "liste"}, 24, 408 * 2 - 248},
    };
    for (const Case& c : cases) {
        RunMenu m(machine(2560, 1440, 2));
        m.run(c.words, {result(4)});
        ASSERT_EQ(tkfake::state().menus.size(), 1u);
        EXPECT_EQ(tkfake::state().menus[0].x, c.x) << c.words.size();
        EXPECT_EQ(tkfake::state().menus[0].y, c.y) << c.words.size();
        EXPECT_EQ(tkfake::state().menus[0].w, 440u);
    }
}

TEST(Run, ConfirmationDialog) {
    for (std::uint64_t button : {1u, 2u}) {
        RunMenu m;
        Step pick;
        pick.result = -2;
        pick.choice = 2;
        Step closed;
        closed.result = -3;
        closed.dialog = button;
        m.run({"debug"}, {result(4), pick, closed});
        EXPECT_EQ(launcher_state().power_ask_kind, 0u);
        if (button == 1) {
            EXPECT_EQ(m.root.get("/run/svc.cmd"), "reboot\n");
            EXPECT_TRUE(m.has("launcher: energie tat 2"));
        } else {
            EXPECT_TRUE(m.has("launcher: energie abbruch"));
            EXPECT_FALSE(m.root.exists("/run/svc.cmd"));
        }
    }
    // A dialog closing with no confirmation pending has no effect.
    RunMenu m;
    Step closed;
    closed.result = -3;
    closed.dialog = 1;
    m.run({"debug"}, {closed});
    EXPECT_TRUE(m.kernel().power().empty());
    EXPECT_FALSE(m.has("launcher: energie abbruch"));
}

TEST(Run, StandbyResults) {
    struct Case {
        std::vector<plat::kres> results;
        const char* text;  // "" no dialog
        bool pending;
    };
    const Case cases[] = {
        {{0, 0}, "", true},
        {{1}, "", false},
        {{2}, "power.standby.smp", false},
        {{3}, "power.standby.nos3", false},
        {{7}, "power.standby.fail", false},
        {{-5, -5}, "", true},
    };
    for (const Case& c : cases) {
        RunMenu m;
        m.kernel().queue_standby_result(c.results);
        Step pick;
        pick.result = -2;
        pick.choice = 4;
        m.run({"debug"}, {result(4), pick, {}, {}});
        EXPECT_EQ(launcher_state().standby_pending, c.pending ? 1u : 0u) << c.results[0];
        if (c.text[0] == 0) {
            EXPECT_TRUE(tkfake::state().dialogs.empty()) << c.results[0];
        } else {
            ASSERT_EQ(tkfake::state().dialogs.size(), 1u) << c.results[0];
            EXPECT_EQ(tkfake::state().dialog.title, "power.standby.title");
            EXPECT_EQ(tkfake::state().dialog.text, c.text);
            EXPECT_FALSE(tkfake::state().dialog.has_second);
        }
    }
}

// A standby result that arrives while a shut-down or restart confirmation is open must
// not replace that dialog: its OK would then confirm the power action unasked.
TEST(RunFault, StandbyResultWaitsForTheConfirmation) {
    for (std::uint64_t button : {1u, 2u}) {
        RunMenu m;
        m.kernel().queue_standby_result({0, 0, button == 1 ? 2 : 3});
        Step standby;
        standby.result = -2;
        standby.choice = 4;
        Step reboot;
        reboot.result = -2;
        reboot.choice = 2;
        // The user presses a button of whatever dialog is showing.
        std::string showing;
        Step press;
        press.result = -3;
        press.dialog = button;
        press.before = [&showing] { showing = tkfake::state().dialog.title; };
        m.run({"debug"}, {result(4), standby, result(4), reboot, {}, {}, press, {}});
        EXPECT_EQ(showing, "power.ask.reboot.title") << button;
        ASSERT_EQ(tkfake::state().dialogs.size(), 2u);
        EXPECT_EQ(tkfake::state().dialogs[0].title, "power.ask.reboot.title");
        EXPECT_EQ(tkfake::state().dialogs[1].title, "power.standby.title");  // after it closed
        EXPECT_EQ(launcher_state().standby_pending, 0u);
        if (button == 1) {
            EXPECT_EQ(m.root.get("/run/svc.cmd"), "reboot\n");
        } else {
            EXPECT_TRUE(m.has("launcher: energie abbruch"));
            EXPECT_FALSE(m.root.exists("/run/svc.cmd"));
            EXPECT_EQ(tkfake::state().dialogs[1].text, "power.standby.nos3");
        }
    }
}

// The power key while the context menu is open: the power menu takes the popup and the
// context menu's owner goes, so a power choice never runs a context-menu action.
TEST(RunFault, PowerKeyOverTheContextMenu) {
    RunMenu m;
    Step click = result(-4);
    click.widget_at = 100;
    Step press;
    press.before = [&m] { m.kernel().power_key(); };
    Step pick;
    pick.result = -2;
    pick.choice = 2;  // "Restart" in the power menu; "Unpin" in the context menu
    m.run({"debug"}, {click, press, pick});
    EXPECT_EQ(m.root.get("/etc/startpins.conf"), "pins=files,nosuch,calc\n");
    EXPECT_FALSE(m.has("launcher: ctx pick i=2"));
    EXPECT_TRUE(m.has("launcher: energie wahl=1"));
    EXPECT_EQ(launcher_state().power_ask_kind, 2u);
}

// The power key with the window hidden (started without "versteckt"): the window is shown
// first, then the menu opens.
TEST(RunFault, PowerKeyShowsAHiddenWindowFirst) {
    for (bool versteckt : {false, true}) {
        RunMenu m;
        Step press;
        press.before = [&m] { m.kernel().power_key(); };
        std::vector<std::string> words = {"debug"};
        if (versteckt) words.push_back("versteckt");
        // Without "versteckt" the window goes on Escape first.
        m.run(words,
              versteckt ? std::vector<Step>{press, {}} : std::vector<Step>{key(27), press, {}});
        EXPECT_TRUE(m.has("launcher: einschalttaste"));
        EXPECT_FALSE(m.window().hidden) << versteckt;
        EXPECT_EQ(launcher_state().window_open, 1) << versteckt;
        EXPECT_TRUE(tkfake::state().menu.open);
    }
}

// Replacing one character by another keeps the length; the search runs again anyway, so
// the list and Enter act on the text shown.
TEST(RunFault, SearchRunsOnEveryChangeOfTheText) {
    RunMenu m;
    m.run({"liste", "debug"}, {typed("calc"), typed("task"), result(1)});
    EXPECT_TRUE(m.has("launcher: suche [task] treffer=1 apps=1   dateien=0 "));
    ASSERT_EQ(m.kernel().spawns().size(), 1u);
    EXPECT_EQ(m.kernel().spawns()[0].argv,
              (Words{"/bin/elevate", "/apps/taskmgr.bdl/start"}));  // the task manager
    // A pass without a change does not search.
    RunMenu q;
    q.run({"liste", "debug"}, {typed("calc"), {}, {}});
    EXPECT_EQ(q.count("launcher: suche [calc]"), 1u);
}

// Keys and Enter in one step: the text is in the field but not yet searched when the
// step answers Enter. Enter acts on the text shown, not on the results of the text before
// (from the home view it would do nothing at all, from a result view start a stale row).
TEST(RunFault, EnterInTheSameStepAsTheKeysActsOnTheNewText) {
    RunMenu m;
    Step both = typed("calc");
    both.result = 1;
    m.run({"debug"}, {both, {}});
    ASSERT_EQ(m.kernel().spawns().size(), 1u);
    EXPECT_EQ(m.kernel().spawns()[0].path, "/apps/calc.bdl/start");

    RunMenu r;
    Step second = typed("calctask");  // "task" typed after "calc", then Enter
    second.result = 1;
    r.run({"liste", "debug"}, {typed("calc"), second, {}});
    ASSERT_EQ(r.kernel().spawns().size(), 0u);  // "calctask" matches no app
    EXPECT_TRUE(r.has("launcher: suche [calctask] treffer=0 apps=0   dateien=0 "));
}

// Every key of a step is handled, in order: the keys before the step's result before it
// (Down then Enter opens the row Down selected), the keys after it after it, and text
// typed in the step is searched before a Down moves in its results.
TEST(RunFault, EveryKeyOfAStepIsHandledInOrder) {
    // Five Downs in one step: "a" in the list style has three rows.
    {
        RunMenu m;
        Step five;
        five.keys = {258, 258, 258, 258, 258};
        five.before = [] { tkfake::state().selects.clear(); };
        m.run({"liste", "noidx", "a"}, {five});
        EXPECT_EQ(tkfake::state().selects, (std::vector<std::uint64_t>{1, 2, 2, 2, 2}));
    }
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::optional<std::string> field;
        std::vector<std::uint64_t> keys;
        std::optional<std::uint64_t> keys_first;
        std::string started;
    };
    const Case cases[] = {
        // Calculator, Start, Task manager: Enter after two Downs opens the task manager.
        {"down down enter", {"liste", "noidx", "a"}, {}, {258, 258, 13}, {}, "taskmgr"},
        {"down down up enter", {"liste", "noidx", "a"}, {}, {258, 258, 257, 13}, {}, "launcher"},
        // Enter came first: the Down after it is not for the row opened.
        {"enter, then down", {"liste", "noidx", "a"}, {}, {13, 258}, 1, "calc"},
        // No results before the step: "a" typed, two Downs, Enter.
        {"typed down down enter", {"liste", "noidx", "zzz"}, "a", {258, 258, 13}, {}, "taskmgr"},
    };
    for (const Case& c : cases) {
        RunMenu m;
        Step s;
        s.field = c.field;
        s.keys = c.keys;
        s.keys_first = c.keys_first;
        s.result = 1;  // Enter in the search field
        m.run(c.words, {s});
        ASSERT_EQ(m.kernel().spawns().size(), 1u) << c.name;
        EXPECT_EQ(m.kernel().spawns()[0].argv.back(), "/apps/" + c.started + ".bdl/start")
            << c.name;
    }
    // Escape hides; the keys after it in the step are not looked at.
    RunMenu e;
    Step esc;
    esc.keys = {27, 258};
    esc.before = [] { tkfake::state().selects.clear(); };
    e.run({"liste", "noidx", "debug", "a"}, {esc});
    EXPECT_TRUE(e.has("launcher: zugemacht"));
    const auto& sel = tkfake::state().selects;  // the searches and the reset select row 0
    EXPECT_FALSE(sel.empty());
    EXPECT_TRUE(std::all_of(sel.begin(), sel.end(), [](std::uint64_t r) { return r == 0; }));
}

// After the power menu or the context menu closes, and after a dialog is dismissed, the
// search field has the focus again, so the next keys go into the search (a click on the
// power button left the focus there).
TEST(RunFault, TheSearchFieldTakesTheFocusBackFromPopupsAndDialogs) {
    const auto power = [] {
        Step s = result(4);
        s.focus = 4;
        return s;
    };
    const auto ctx = [] {
        Step s = result(-4);
        s.widget_at = 100;
        return s;
    };
    const auto closed = [] {
        Step s;
        s.menu_close = true;
        s.focus = 4;
        return s;
    };
    const auto pick = [](std::uint64_t choice) {
        Step s = result(-2);
        s.choice = choice;
        s.focus = 4;
        return s;
    };
    const auto dialog = [](std::uint64_t button) {
        Step s = result(-3);
        s.dialog = button;
        s.focus = 4;
        return s;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"power menu open", {power()}},
        {"power menu closed", {power(), closed()}},
        {"power menu, no action", {power(), pick(5)}},
        {"confirmation cancelled", {power(), pick(2), dialog(2)}},
        {"context menu closed", {ctx(), closed()}},
        {"context menu, no action", {ctx(), pick(9)}},
        {"message dismissed", {dialog(1)}},
    };
    for (const Case& c : cases) {
        RunMenu m;
        m.run({"debug"}, c.steps);
        EXPECT_EQ(tkfake::state().focused, 1u) << c.name;
    }
}

TEST(Run, FocusLossAndOpeningOnFocus) {
    RunMenu m;
    const auto h = [] { return tkfake::state().handle; };
    Step away = at(m, 5);
    away.before = [&m, h, b = away.before] {
        b();
        m.kernel().set_active(h(), false);
    };
    Step back = at(m, 100);
    back.before = [&m, h, b = back.before] {
        b();
        m.kernel().set_active(h(), true);
    };
    Step away2 = at(m, 110);
    away2.before = [&m, h, b = away2.before] {
        b();
        m.kernel().set_active(h(), false);
    };
    m.run({"debug"}, {away, back, away2, at(m, 129), at(m, 130), at(m, 140)});
    // Shown at start-up and inactive: hidden at once (no grace before the first opening).
    const int first = m.find("launcher: fokus weg t=" + m.tick(5) + " gnade=0");
    ASSERT_GT(first, 0);
    EXPECT_EQ(m.out[first + 1], "launcher: zugemacht");
    // Opened through the focus at tick 100: 30 ticks of grace.
    EXPECT_EQ(std::to_string(launcher_state().grace_until), m.tick(130));
    const std::string grace = " gnade=" + m.tick(130);
    EXPECT_TRUE(m.has("launcher: fokus weg t=" + m.tick(110) + grace));
    EXPECT_TRUE(m.has("launcher: fokus weg t=" + m.tick(129) + grace));
    const int hide = m.find("launcher: fokus weg t=" + m.tick(130) + grace);
    ASSERT_GT(hide, 0);
    EXPECT_EQ(m.out[hide + 1], "launcher: zugemacht");
    EXPECT_EQ(m.count("launcher: zugemacht"), 2u);
    EXPECT_EQ(tkfake::state().pointer_leaves, 1u);
    EXPECT_EQ(m.count("launcher: uid="), 1u);     // refreshed, the same user: no new line
    EXPECT_EQ(m.count("launcher: loop s="), 3u);  // hidden, open, hidden again
}

TEST(Run, ScreenChangesPlaceTheWindowTwice) {
    RunMenu m;
    Step first = at(m, 100);
    first.before = [&m, b = first.before] {
        b();
        m.kernel().set_display(1600, 900, 1);
    };
    Step second = at(m, 120);
    second.before = [&m, b = second.before] {
        b();
        m.kernel().set_display(1280, 800, 1);
    };
    m.run({"debug"}, {at(m, 50), first, second, at(m, 140), at(m, 159), at(m, 160), at(m, 200)});
    const std::string s1 = std::to_string(1600 << 16 | 900), s2 = std::to_string(1280 << 16 | 800);
    EXPECT_EQ(m.count("launcher: place scr="), 3u);
    EXPECT_EQ(m.count("launcher: place scr=" + s1), 1u);
    EXPECT_EQ(m.count("launcher: place scr=" + s2), 2u);
    EXPECT_EQ(m.window().y, 800 - 40 - 8 - 416);
    EXPECT_TRUE(m.has("launcher: loop s=" + s1 +
                      " offen=1 g_scr=" + std::to_string(1920 << 16 | 1080) + " focus=1"));
}

TEST(Run, ReopeningOnAnotherHead) {
    plat::sim::Config cfg = machine(3840, 1080, 1);
    cfg.heads = {{0, 0, 1920, 1080, 1}, {1920, 0, 1920, 1080, 1}};
    RunMenu m(cfg);
    const auto h = [] { return tkfake::state().handle; };
    Step hide = key(27);
    Step move;
    move.before = [&m] {
        m.kernel().set_heads({{0, 0, 1920, 1080, 1}, {1920, 0, 1920, 1080, 1}}, 1);
    };
    Step open;
    open.before = [&m, h] { m.kernel().set_active(h(), true); };
    m.run({"debug"}, {hide, move, open, {}});
    EXPECT_TRUE(m.has("launcher: head to=1"));
    EXPECT_EQ(m.window().x, 1920 + 8);
}

}  // namespace
