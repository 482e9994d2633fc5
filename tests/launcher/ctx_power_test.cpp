// The context menu of a pinned tile, and the power menu and actions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "launcher/apps.h"
#include "launcher/ctx.h"
#include "launcher/launcher.h"
#include "launcher/power.h"
#include "launcher/search.h"
#include "launcher/tiles.h"
#include "tests/launcher/menu.h"

namespace {

using Words = std::vector<std::string>;

// The doubled backslashes reach the catalog as \n pairs, which it turns into line feeds; these
// separate the four labels of the power menu.
const char CATALOG[] =
    "ctx.start=Open\nctx.unpin_start=Unpin from Start\nctx.pin_taskbar=Pin to taskbar\n"
    "ctx.term=Open a terminal\n"
    "power.menu=Shut down\\nRestart\\nLog out\\nSleep\n";

plat::sim::Config scaled(std::uint32_t s) {
    plat::sim::Config c;
    c.scale = s;
    return c;
}

// Writes the configuration and three apps first, since load() and the search work from them, then
// has the search fill the tiles. Without a pins file the tiles are Calculator, Files and Terminal,
// at indexes 0 to 2, and the cases rely on that order.
struct TileMenu : menu::Fixture {
    explicit TileMenu(std::uint32_t scale = 1, const std::string& pins = "")
        : menu::Fixture(scaled(scale)) {
        catalog(CATALOG);
        // Each line holds a place, a label key and a program. Only the start-tile line shows up in
        // a tile's menu; the desktop line is there to be left out.
        root.put("/etc/ctxmenu.conf",
                 "start-tile|ctx.term|/apps/term.bdl/start\ndesktop|X|/bin/x\n");
        root.put("/etc/taskbar.conf", "align=center\npins=files,term\n");
        if (!pins.empty()) root.put("/etc/startpins.conf", pins);
        app("calc", "Calculator");
        app("files", "Files");
        app("term", "Terminal");
        load();
        launcher_tile_fit(launcher_state().all_apps_count, 1000);
        tk_start(0, 0, 640, 416, "t", 4, nullptr);
        launcher_search();
        // Discards the trace of the setup, so a case sees only the lines it causes itself.
        lines();
    }
};

TEST(Ctx, OpensAtThePointerWithTheLauncherAndConfiguredEntries) {
    TileMenu m(2);
    launcher_ctx_open(0, 30, 40);
    const tkfake::Menu& menu = tkfake::state().menu;
    ASSERT_TRUE(menu.open);
    EXPECT_EQ(menu.x, 30u);
    EXPECT_EQ(menu.y, 40u);
    EXPECT_EQ(menu.w, 460u);  // 230 design units at scale 2
    // The launcher's own three entries come first, and the configured one follows with its label
    // looked up in the catalog.
    EXPECT_EQ(menu.labels,
              (Words{"Open", "Unpin from Start", "Pin to taskbar", "Open a terminal"}));
    EXPECT_EQ(launcher_state().ctx_menu_open, 1u);
    EXPECT_EQ(launcher_state().ctx_app, launcher_state().tiles[0]);
    EXPECT_EQ(m.lines(), (Words{"launcher: ctx open i=0"}));

    // Open already, a power menu, or an index beyond the tiles: nothing.
    launcher_ctx_open(1, 0, 0);
    // Clears the flag by hand so that the next call meets only the power menu check. The last call
    // then has both flags clear and fails on the index alone, as the tiles end at 2.
    launcher_state().ctx_menu_open = 0;
    launcher_state().power_menu_open = 1;
    launcher_ctx_open(1, 0, 0);
    launcher_state().power_menu_open = 0;
    launcher_ctx_open(3, 0, 0);
    // The fake toolkit records each menu opened, so a size of 1 shows that the three calls above
    // opened none.
    EXPECT_EQ(tkfake::state().menus.size(), 1u);

    // The launcher's entries are registered once.
    launcher_ctx_open(1, 0, 0);
    // Registering the launcher's three entries again on the second opening would raise this count
    // above four.
    EXPECT_EQ(tkfake::state().menus.back().count, 4u);
}

TEST(Ctx, Picks) {
    {  // start
        TileMenu m;
        launcher_ctx_open(1, 0, 0);
        // Choices count from 1 in menu order: 1 starts the app, 2 unpins it, 3 pins it to the
        // taskbar, and the configured entries follow from 4. 0 means the menu was dismissed.
        launcher_ctx_pick(1);
        ASSERT_EQ(m.kernel().spawns().size(), 1u);
        EXPECT_EQ(m.kernel().spawns()[0].path, "/apps/files.bdl/start");
        EXPECT_EQ(launcher_state().ctx_menu_open, 0u);
    }
    {  // a configured entry
        TileMenu m;
        launcher_ctx_open(0, 0, 0);
        launcher_ctx_pick(4);
        ASSERT_EQ(m.kernel().spawns().size(), 1u);
        // The menu was opened on Calculator, but a configured entry runs its own program and not
        // the tile's.
        EXPECT_EQ(m.kernel().spawns()[0].path, "/apps/term.bdl/start");
        EXPECT_EQ(launcher_state().window_open, 0);
    }
    {  // dismissed, and a choice beyond the menu
        TileMenu m;
        launcher_ctx_open(0, 0, 0);
        m.lines();
        launcher_ctx_pick(0);
        EXPECT_EQ(launcher_state().ctx_menu_open, 0u);
        // The menu is closed by now and has only four entries; the pick is still traced but starts
        // nothing.
        launcher_ctx_pick(9);
        EXPECT_EQ(m.lines(), (Words{"launcher: ctx pick i=0", "launcher: ctx pick i=9"}));
        EXPECT_TRUE(m.kernel().spawns().empty());
    }
}

TEST(Ctx, UnpinWithoutAPinsFilePinsTheOthersAndRefillsTheTiles) {
    TileMenu m;
    EXPECT_EQ(launcher_state().tile_count, 3u);
    launcher_ctx_open(1, 0, 0);  // Files
    launcher_ctx_pick(2);
    // With no file to edit, the remaining tiles are written out in their order, by name without
    // ".bdl".
    EXPECT_EQ(m.root.get("/etc/startpins.conf"), "pins=calc,term\n");
    const LauncherState& st = launcher_state();
    ASSERT_EQ(st.tile_count, 2u);
    EXPECT_STREQ(apps_title(st.tiles[0]), "Calculator");
    EXPECT_STREQ(apps_title(st.tiles[1]), "Terminal");
    const Words out = m.lines();
    // Stops the case before the indexing below could run past the end. The first line is the trace
    // of the menu opening.
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[1], "launcher: ctx pick i=2");
    EXPECT_EQ(out[2], "launcher: unpin start files.bdl");
    // Finding the text at position 0 makes this a prefix check, so the rest of the line may vary.
    // The search still counts three hits, because unpinning takes away a tile and not the app.
    EXPECT_EQ(out[3].rfind("launcher: suche [] treffer=3", 0), 0u);
    EXPECT_TRUE(tkfake::state().rebuild);
}

TEST(Ctx, PinToTheTaskbar) {
    TileMenu m;
    launcher_ctx_open(0, 0, 0);  // Calculator
    launcher_ctx_pick(3);
    // The new pin goes to the end of the pins line, and the align line is kept as it was.
    EXPECT_EQ(m.root.get("/etc/taskbar.conf"), "align=center\npins=files,term,calc\n");
    EXPECT_EQ(m.lines().back(), "launcher: pin taskbar calc.bdl");
    launcher_ctx_open(1, 0, 0);  // Files, already there: unchanged
    launcher_ctx_pick(3);
    EXPECT_EQ(m.root.get("/etc/taskbar.conf"), "align=center\npins=files,term,calc\n");
}

// The labels are read from power_items alone: four of them, so a 190-byte label without
// line feeds still has its three empty labels inside the buffer (the toolkit would
// otherwise read past it into the next fields).
TEST(PowerFault, MenuLabelsEndInsideTheirBuffer) {
    struct Case {
        std::string value;  // "" leaves the key out
        Words labels;
    };
    // The menu needs four labels whatever the catalog holds, so missing ones come out empty.
    // Without the key the lookup returns "power.menu" itself as the first label, and 300 'x' are
    // cut to 190 by the catalog's limit on values.
    const Case cases[] = {
        {"A\\nB\\nC\\nD", {"A", "B", "C", "D"}},
        {"A\\nB", {"A", "B", "", ""}},
        {"", {"power.menu", "", "", ""}},
        {std::string(300, 'x'), {std::string(190, 'x'), "", "", ""}},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case starts with no menu open; otherwise the second case would
        // be ignored as already open.
        menu::Fixture m;
        m.catalog(c.value.empty() ? "other=1\n" : "power.menu=" + c.value + "\n");
        m.load();
        m.lines();
        launcher_power_menu(400, 576);
        const tkfake::Menu& menu = tkfake::state().menu;
        EXPECT_EQ(menu.labels, c.labels);
        EXPECT_EQ(menu.count, 4u);
        EXPECT_EQ(menu.w, 220u);
        // The menu opens upwards: its top is 124 above the y passed in, 576 - 124 = 452.
        EXPECT_EQ(menu.y, 452u);
        EXPECT_EQ(menu.x, 400u);
        EXPECT_EQ(launcher_state().power_menu_open, 1u);
        EXPECT_EQ(m.lines(), (Words{"launcher: energie auf"}));
        launcher_power_menu(0, 0);  // open already: nothing
        EXPECT_EQ(tkfake::state().menus.size(), 1u);
    }
    menu::Fixture m;
    launcher_power_menu(12, 100);
    // 100 - 124 would be negative, so the top stops at 0.
    EXPECT_EQ(tkfake::state().menu.y, 0u);
}

// The power menu takes the toolkit's one popup from an open context menu; its owner goes
// with it, so a power choice can never run a context-menu action.
TEST(PowerFault, PowerMenuTakesThePopupFromTheContextMenu) {
    TileMenu m;
    launcher_ctx_open(0, 0, 0);
    ASSERT_EQ(launcher_state().ctx_menu_open, 1u);
    launcher_power_menu(400, 352);
    // Only one of the two flags may be set at a time, since both menus share one popup and the
    // flag tells whose choice comes back.
    EXPECT_EQ(launcher_state().ctx_menu_open, 0u);
    EXPECT_EQ(launcher_state().power_menu_open, 1u);
    EXPECT_EQ(tkfake::state().menu.labels[1], "Restart");
}

TEST(Power, Confirmation) {
    struct Case {
        std::uint64_t kind;
        const char *title, *text, *first;
    };
    // Kind 2 gets the restart texts. Kind 7, neither 1 nor 2, gets the power-off texts, yet
    // power_ask_kind keeps the 7 unchanged.
    const Case cases[] = {
        {1, "power.ask.off.title", "power.ask.off", "power.btn.off"},
        {2, "power.ask.reboot.title", "power.ask.reboot", "power.btn.reboot"},
        {7, "power.ask.off.title", "power.ask.off", "power.btn.off"},
    };
    for (const Case& c : cases) {
        // No catalog is written here, so each lookup returns its key, and the expected texts are
        // the keys themselves.
        menu::Fixture m;
        m.load();
        m.lines();
        launcher_power_ask(c.kind);
        const tkfake::Dialog& d = tkfake::state().dialog;
        EXPECT_EQ(d.title, c.title);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.first, c.first);
        EXPECT_EQ(d.second, "power.btn.cancel");
        EXPECT_EQ(d.selected, 1u);  // Cancel is preselected
        EXPECT_EQ(launcher_state().power_ask_kind, c.kind);
        EXPECT_EQ(m.lines(), (Words{"launcher: energie frage=" + std::to_string(c.kind)}));
        launcher_power_ask(2);  // one is up already
        EXPECT_EQ(tkfake::state().dialogs.size(), 1u);
    }
}

// Reduces the recorded power calls to their names, so a case can compare the whole sequence, order
// included.
std::vector<std::string> power_log(plat::sim::Kernel& k) {
    std::vector<std::string> out;
    for (const auto& p : k.power()) out.push_back(p.what);
    return out;
}

TEST(Power, ConfirmedActions) {
    {
        menu::Fixture m;
        // The command file can be created only if /run exists; the last block leaves it out to get
        // the failure path.
        m.root.mkdir("/run");
        m.load();
        m.lines();
        const std::uint64_t t0 = m.kernel().now_ms();
        launcher_power_do(2);
        EXPECT_EQ(m.root.get("/run/svc.cmd"), "reboot\n");
        EXPECT_EQ(m.kernel().count(35), 10u);  // ten sleeps of 50 ms
        EXPECT_GE(m.kernel().now_ms() - t0, 500u);
        // The launcher first leaves the work to whoever reads the command file. As the system is
        // still up after the wait, it syncs and then restarts by itself; the sync has to come
        // first so that pending writes reach the disk.
        EXPECT_EQ(power_log(m.kernel()), (Words{"sync", "restart"}));
        EXPECT_EQ(m.lines(), (Words{"launcher: energie tat 2", "launcher: energie selbst aus"}));
        // host() gives the real path behind the simulated one, so the mode can be checked with the
        // ordinary stat.
        struct stat st;
        ASSERT_EQ(::stat(m.root.host("/run/svc.cmd").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    }
    {
        menu::Fixture m;
        m.root.mkdir("/run");
        // The old content is longer than the new command. Unless the file is truncated on opening,
        // its tail would remain after "shutdown".
        m.root.put("/run/svc.cmd", "something much longer\n");
        m.load();
        launcher_power_do(1);
        EXPECT_EQ(m.root.get("/run/svc.cmd"), "shutdown\n");
        EXPECT_EQ(power_log(m.kernel()), (Words{"sync", "poweroff"}));
    }
    {  // no /run: at once
        menu::Fixture m;
        m.load();
        m.lines();
        launcher_power_do(1);
        // Nobody can have received the command, so there is nothing to wait for and the power call
        // follows at once.
        EXPECT_EQ(m.kernel().count(35), 0u);
        EXPECT_EQ(power_log(m.kernel()), (Words{"sync", "poweroff"}));
        EXPECT_EQ(m.lines(), (Words{"launcher: energie tat 1", "launcher: energie FEHLER cmd",
                                    "launcher: energie selbst aus"}));
    }
}

// A failed or short write of the command is no success: it is handled like a file that
// cannot be opened (the trace, no wait, the reboot call at once).
TEST(PowerFault, FailedOrShortCommandWriteIsAFailure) {
    // The first round makes the write return an error, the second makes it accept only part of the
    // command.
    for (int kind = 0; kind < 2; ++kind) {
        menu::Fixture m;
        m.root.mkdir("/run");
        m.load();
        m.lines();
        if (kind == 0) {
            m.kernel().fail("/run/svc.cmd", plat::sim::Op::Write, -28);
        } else {
            // Two results are queued because the command is written twice: by the direct call
            // below and again inside launcher_power_do.
            m.kernel().queue_result(plat::L_WRITE, -1, {4, 4});  // 4 of 9 bytes, twice
        }
        EXPECT_FALSE(launcher_svc_write("shutdown\n"));
        launcher_power_do(1);
        EXPECT_EQ(m.kernel().count(35), 0u) << kind;
        const Words out = m.lines();
        // The three lines all come from launcher_power_do; the direct call reports its failure
        // through the return value alone.
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[1], "launcher: energie FEHLER cmd");
        EXPECT_EQ(power_log(m.kernel()), (Words{"sync", "poweroff"}));
    }
}

// The return value tells whether the underlying call went through: true when it is logged as
// "third", false once that call is set to fail.
TEST(Power, ThirdAction) {
    menu::Fixture m;
    EXPECT_TRUE(launcher_power_item3());
    EXPECT_EQ(power_log(m.kernel()), (Words{"third"}));
    m.kernel().fail_call(1870, -1, 0, 1, 0, 9);
    EXPECT_FALSE(launcher_power_item3());
}

}  // namespace
