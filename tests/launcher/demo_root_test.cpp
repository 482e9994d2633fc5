// The demo system root: its bundles, catalogs and settings read as the launcher reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "launcher/apps.h"
#include "launcher/catalog.h"
#include "launcher/ctxmenu.h"
#include "launcher/launcher.h"
#include "launcher/netview.h"
#include "launcher/pins.h"
#include "launcher/users.h"
#include "tests/launcher/fixture.h"

namespace fs = std::filesystem;

namespace {

// Every catalog key the launcher itself shows.
const char* const LAUNCHER_KEYS[] = {
    "launcher.hint",       "launcher.all",       "launcher.back",
    "launcher.pinned",     "launcher.recommend", "launcher.nonerec",
    "launcher.results",    "launcher.prompt",    "launcher.run",
    "launcher.fail.title", "launcher.fail.text", "launcher.full.title",
    "launcher.full.text",  "launcher.open.title", "launcher.open.text",
    "power.item",          "power.menu",
    "power.ask.off.title", "power.ask.off",      "power.ask.reboot.title",
    "power.ask.reboot",    "power.btn.cancel",   "power.btn.off",
    "power.btn.ok",        "power.btn.reboot",   "power.standby.title",
    "power.standby.smp",   "power.standby.nos3", "power.standby.fail",
    "ctx.start",           "ctx.unpin_start",    "ctx.pin_taskbar",
};

// Each test works on its own copy of the demo tree, so whatever it writes stays out of the source
// tree. A test can call load() again to start over as another user.
class DemoRoot : public testing::Test {
  protected:
    void SetUp() override { load(1000); }
    void load(std::uint64_t uid) {
        plat::sim::Config cfg;
        cfg.uid = cfg.euid = cfg.ruid = uid;
        // The old root is destroyed first, which deletes its directory. With the assignment alone,
        // the new root would be built while the old one was still there.
        root_.reset();
        root_ = std::make_unique<fixture::Root>(cfg);
        // The target directory already exists, so the contents of demo/root land directly in it
        // and /apps and /usr sit at the top of the simulated system.
        fs::copy(std::string(KELVRA_SOURCE_DIR) + "/demo/root", root_->dir(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // Building the Root put the modules back to their initial state, so both must be loaded
        // again, and only after the copy has put their files in place.
        catalog_init();
        apps_scan("/apps", false);
    }
    // An unknown bundle records a failure but does not stop the test: the caller gets
    // apps_count(), one past the last valid index.
    std::uint64_t find(const std::string& bundle) {
        for (std::uint64_t i = 0; i < apps_count(); ++i) {
            if (bundle == apps_bundle_name(i)) return i;
        }
        ADD_FAILURE() << bundle;
        return apps_count();
    }
    std::unique_ptr<fixture::Root> root_;
};

TEST_F(DemoRoot, BundlesScanIntoTheSortedList) {
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < apps_count(); ++i) names.push_back(apps_title(i));
    EXPECT_EQ(names, (std::vector<std::string>{"Browser", "Calculator", "Calendar", "Clock",
                                               "Files", "Installer", "Mail", "Music", "Notes",
                                               "Photos", "Settings", "Start", "Store",
                                               "Task Manager", "Terminal", "Text Editor"}));
    // The welcome bundle hides itself once set-up is done; the start menu's own bundle
    // is not in the full list.
    std::uint64_t all[24];
    // An empty query lists apps without filtering by text. Of the 16 titles above only "Start" is
    // left out, which gives 15, well within the 24 slots.
    const std::uint64_t n = apps_search("", all, 24);
    EXPECT_EQ(n, 15u);
    for (std::uint64_t i = 0; i < n; ++i) EXPECT_STRNE(apps_title(all[i]), "Start");
    // Every app has a bitmap icon; the start path of the launcher names its own bundle.
    for (std::uint64_t i = 0; i < apps_count(); ++i) {
        EXPECT_GT(apps_icon(i), 0xFFFFFFu) << apps_title(i);
        EXPECT_NE(apps_icon_colour(i), 0u) << apps_title(i);
    }
    EXPECT_STREQ(apps_start_path(find("launcher.bdl")), "/apps/launcher.bdl/start");
    std::uint64_t hits[24];
    // This user's titles are English, so the German word cannot match the title "Calculator"
    // itself.
    EXPECT_EQ(apps_search("rechner", hits, 24), 1u);  // search words
    EXPECT_STREQ(apps_title(hits[0]), "Calculator");
}

TEST_F(DemoRoot, EnglishCatalogDefinesEveryKey) {
    // This compares pointers, not text: a key counts as undefined when catalog_text hands back the
    // very pointer it was given. A text that merely reads the same as its key would pass.
    for (const char* key : LAUNCHER_KEYS) EXPECT_NE(catalog_text(key), key) << key;
    for (std::uint64_t i = 0; i < apps_count(); ++i) {
        std::string id = apps_bundle_name(i);
        // The part before the first dot is the key's stem: "calculator.bdl" gives "calculator", so
        // "calculator.title" and "calculator.info" must both exist.
        id = id.substr(0, id.find('.'));
        for (const char* suffix : {".title", ".info"}) {
            // The key needs a named string, because the pointer comparison below works only if
            // both uses of c_str() give the same address.
            const std::string key = id + suffix;
            EXPECT_NE(catalog_text(key.c_str()), key.c_str()) << key;
        }
    }
    // The power menu holds its four items.
    const std::string menu = catalog_text("power.menu");
    // Line feeds separate the items, so four items have three of them and none follows the last.
    EXPECT_EQ(std::count(menu.begin(), menu.end(), '\n'), 3);
}

TEST_F(DemoRoot, GermanUserGetsGermanTexts) {
    // SetUp has already loaded the tree for uid 1000; this replaces that root and all that was
    // read from it.
    load(1001);
    char code[8];
    EXPECT_EQ(catalog_choose_lang(code), 1u);
    EXPECT_STREQ(code, "de");
    EXPECT_STREQ(apps_title(find("calculator.bdl")), "Rechner");
    EXPECT_STREQ(catalog_text("launcher.all"), "Alle Apps");
    // Every German key is an English one, and the German catalog translates every
    // launcher text.
    std::set<std::string> en_keys;
    // English must come first: it fills en_keys, which the German pass then checks against.
    for (const char* which : {"en", "de"}) {
        const std::string text =
            root_->get(std::string("/usr/share/locale/") + which + "/messages");
        std::size_t s = 0;
        while (s < text.size()) {
            std::size_t e = text.find('\n', s);
            // A last line without a line feed runs to the end of the text; s then becomes size + 1
            // and the loop ends.
            if (e == std::string::npos) e = text.size();
            const std::string line = text.substr(s, e - s);
            s = e + 1;
            if (line.empty() || line[0] == '#' || line.find('=') == std::string::npos) continue;
            // The key ends at the first '=', so a value may hold more of them. Blanks before it
            // are dropped: "a.b = X" gives "a.b".
            std::string key = line.substr(0, line.find('='));
            while (!key.empty() && key.back() == ' ') key.pop_back();
            if (std::string(which) == "en") {
                en_keys.insert(key);
            } else {
                EXPECT_TRUE(en_keys.count(key)) << key;
            }
        }
    }
    for (const char* key : {"launcher.hint", "launcher.all", "power.menu", "ctx.unpin_start"}) {
        catalog_switch("en");
        // The English text is copied before the switch, so the comparison does not depend on what
        // catalog_switch does to the storage behind the pointer.
        const std::string en = catalog_text(key);
        catalog_switch("de");
        EXPECT_NE(std::string(catalog_text(key)), en) << key;
    }
}

TEST_F(DemoRoot, Settings) {
    launcher_pins_load();
    // This is a reference to the live state, so the results of the later load calls show through
    // it without asking again.
    const LauncherState& st = launcher_state();
    EXPECT_TRUE(st.pins_loaded);
    ASSERT_GE(st.pin_count, 6u);
    // A pin is stored as an id, so the ids of all scanned apps are collected first; a pin outside
    // this set would name no app in the demo tree.
    std::set<std::string> ids;
    for (std::uint64_t i = 0; i < apps_count(); ++i) {
        char id[24];
        launcher_pin_id(i, id);
        ids.insert(id);
    }
    for (std::uint64_t i = 0; i < st.pin_count; ++i)
        EXPECT_TRUE(ids.count(st.pin_ids[i])) << st.pin_ids[i];

    launcher_taskbar_conf_load();
    EXPECT_TRUE(st.taskbar_centered);
    EXPECT_EQ(st.taskbar_height, 40u);
    launcher_style_load();
    EXPECT_EQ(st.tile_style, 1);

    ctxmenu_register(4, "ctx.start", 1, 0);
    ctxmenu_register(4, "ctx.unpin_start", 2, 0);
    ctxmenu_register(4, "ctx.pin_taskbar", 3, 0);
    // Place 4 is the start tile. Its 5 items are the 3 registered above plus 2 from the file; the
    // file's count of 6 covers every place, so 4 of its entries belong elsewhere.
    EXPECT_EQ(ctxmenu_build(4, 0), 5u);
    EXPECT_EQ(ctxmenu_file_count(), 6u);
    // The list is NUL-separated, so this compares the first label only: "ctx.start" in
    // translation.
    EXPECT_STREQ(ctxmenu_items(), "Open");

    char name[64];
    EXPECT_TRUE(users_name_for_uid(1000, name, sizeof name));
    EXPECT_STREQ(name, "alex");
    EXPECT_TRUE(users_name_for_uid(1001, name, sizeof name));
    EXPECT_STREQ(name, "jonas");
    // Network modes are looked up by user name, not uid, which is why the names are checked first.
    EXPECT_EQ(apps_net_mode("alex", find("browser.bdl"), "Browser"), 1u);
    EXPECT_EQ(apps_net_mode("alex", find("music.bdl"), "Music"), 3u);
    EXPECT_EQ(apps_net_mode("alex", find("installer.bdl"), "Installer"), 0u);
    EXPECT_EQ(apps_net_mode("alex", find("store.bdl"), "Store"), 1u);
}

}  // namespace
