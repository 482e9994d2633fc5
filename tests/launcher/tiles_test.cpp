// The tile grid, the recommendations and the window's placement.
#include "launcher/tiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/apps.h"
#include "launcher/launcher.h"
#include "lib/wlib/display.h"
#include "platform/window.h"
#include "tests/launcher/menu.h"

namespace {

using Ids = std::vector<std::uint64_t>;

// Six apps make a tile row, rounded up and held between 1 and 3: 12 apps want 2 rows, 13 want 3.
// If the panel is too high, a recommendation row goes first, then a tile row, in turn. For 24 apps
// the heights run 644, 592, 504, 452, so limit 600 stops at 592 and limit 500 at 452.
TEST(Tiles, FitTheRowsIntoTheLimit) {
    struct Case {
        std::uint64_t apps, limit, pin, rec, panel;
    };
    const Case cases[] = {
        {24, 100000, 3, 3, 644}, {24, 600, 3, 2, 592},    {5, 100000, 1, 2, 416},
        {0, 100000, 1, 2, 416},  {13, 100000, 3, 3, 644}, {12, 100000, 2, 2, 504},
        {24, 399, 1, 1, 400},  // even one row of each does not fit: the panel stays larger
        {24, 500, 2, 1, 452},    {18, 540, 2, 2, 504},
    };
    for (const Case& c : cases) {
        // The rows and height are kept in the shared launcher state, so a reset keeps one case
        // from showing the values of the case before.
        launcher_state_reset();
        launcher_tile_fit(c.apps, c.limit);
        const LauncherState& st = launcher_state();
        EXPECT_EQ(st.pin_rows, c.pin) << c.apps << " " << c.limit;
        EXPECT_EQ(st.rec_rows, c.rec) << c.apps << " " << c.limit;
        EXPECT_EQ(st.panel_height, c.panel) << c.apps << " " << c.limit;
    }
    // The panel is 224 pixels higher than its tile block: 176 + 224 = 400 and 420 + 224 = 644, as
    // in the table above.
    EXPECT_EQ(launcher_tile_block(1, 1), 176u);
    EXPECT_EQ(launcher_tile_block(3, 3), 420u);
}

struct TileMenu : menu::Fixture {
    // Twenty apps "A00".."A19": app id i is "A<i>".
    explicit TileMenu(const std::string& pins = "") {
        for (int i = 0; i < 20; ++i) {
            // Two digits with a leading zero make the name order equal the number order, which is
            // what lets the tests write app ids as plain numbers.
            const std::string id = std::string("a") + static_cast<char>('0' + i / 10) +
                                   static_cast<char>('0' + i % 10);
            app(id, "A" + id.substr(1));
        }
        // No file and a file with an empty pins line are different cases: the first falls back to
        // the first apps, the second pins nothing.
        if (!pins.empty()) root.put("/etc/startpins.conf", pins);
        load();
        // Set by hand because these tests do not run launcher_tile_fit. Two tile rows hold 12 apps
        // and three recommendation rows hold 6.
        launcher_state().pin_rows = 2;
        launcher_state().rec_rows = 3;
    }
};

// Copies just the filled part of the array; entries past the count are not compared.
Ids tiles() {
    const LauncherState& st = launcher_state();
    return Ids(st.tiles, st.tiles + st.tile_count);
}
Ids recs() {
    const LauncherState& st = launcher_state();
    return Ids(st.recs, st.recs + st.rec_count);
}

TEST(Tiles, WithoutPinsTheFirstAppsAndThenTheOthersAsRecommendations) {
    TileMenu m;
    launcher_recent_push(15);
    launcher_recent_push(3);  // a tile as well: shown in both places
    launcher_tiles_fill();
    EXPECT_EQ(tiles(), (Ids{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Recents come first, newest in front, and may repeat a tile. The rest is filled with apps
    // that are not tiles, in list order; 15 is already there, so 14 is followed by 16.
    EXPECT_EQ(recs(), (Ids{3, 15, 12, 13, 14, 16}));
    const LauncherState& st = launcher_state();
    // Without pins tile k is app k, so the index serves as the app id too.
    for (std::uint64_t k = 0; k < st.tile_count; ++k) EXPECT_EQ(st.tile_icons[k], apps_icon(k));
    EXPECT_EQ(st.rec_icons[1], apps_icon(15));
}

TEST(Tiles, PinsInTheirOrderUnknownSkippedTwiceTwice) {
    TileMenu m("pins=a05,nosuch,a02,a05\n");
    launcher_tiles_fill();
    EXPECT_EQ(tiles(), (Ids{5, 2, 5}));
    // The pinned apps 2 and 5 are left out of the filling, and the sixth entry ends it.
    EXPECT_EQ(recs(), (Ids{0, 1, 3, 4, 6, 7}));

    // An empty pins line pins nothing; the capacity is the tile rows.
    TileMenu none("pins=\n");
    launcher_tiles_fill();
    EXPECT_TRUE(tiles().empty());
    launcher_state().rec_rows = 1;
    // A second fill replaces the lists instead of adding to them: one row leaves two
    // recommendations.
    launcher_tiles_fill();
    EXPECT_EQ(recs(), (Ids{0, 1}));
}

TEST(Tiles, RecentlyStartedApps) {
    launcher_state_reset();
    // Pushing 1 again moves it to the front instead of listing it twice.
    for (std::uint64_t a : {1, 2, 1}) launcher_recent_push(a);
    const LauncherState& st = launcher_state();
    EXPECT_EQ(Ids(st.recents, st.recents + st.recent_count), (Ids{1, 2}));
    for (std::uint64_t a : {3, 4, 5, 6, 7}) launcher_recent_push(a);
    // Six entries are kept. The seventh distinct app pushes out the oldest, which is 2 because 1
    // was renewed after it.
    EXPECT_EQ(Ids(st.recents, st.recents + st.recent_count), (Ids{7, 6, 5, 4, 3, 1}));
    launcher_recent_push(4);
    EXPECT_EQ(Ids(st.recents, st.recents + st.recent_count), (Ids{4, 7, 6, 5, 3, 1}));
}

plat::sim::Config screen(std::uint32_t w, std::uint32_t h, std::uint32_t scale,
                         std::vector<plat::sim::Head> heads = {}) {
    plat::sim::Config c;
    c.screen_w = w;
    c.screen_h = h;
    c.scale = scale;
    c.heads = std::move(heads);
    return c;
}

// The bottom gap is 8 pixels and the taskbar height is multiplied by the scale, the gap is not:
// 1080 - 2 x 40 - 900 - 8 = 92. Centred, x is (1920 - 640) / 2 = 640. A window too wide or too
// high for the space gets 0 rather than a wrapped unsigned value.
TEST(Tiles, Placement) {
    struct Case {
        std::uint32_t scale;
        bool centred;
        std::uint64_t taskbar, w, h, x, y;
    };
    const Case cases[] = {
        {2, false, 40, 900, 900, 8, 92},   {2, false, 40, 900, 1000, 8, 0},
        {1, true, 40, 640, 416, 640, 616}, {1, true, 40, 2000, 416, 0, 616},
        {1, false, 40, 640, 1100, 8, 0},   {1, false, 48, 640, 416, 8, 608},
    };
    for (const Case& c : cases) {
        menu::Fixture m(screen(1920, 1080, c.scale));
        tk_init_wlib();
        LauncherState& st = launcher_state();
        st.taskbar_centered = c.centred;
        st.taskbar_height = c.taskbar;
        launcher_use_head(0);
        EXPECT_EQ(launcher_place_x(c.w), c.x) << c.w << " " << c.centred;
        EXPECT_EQ(launcher_place_y(c.h), c.y) << c.h << " " << c.scale;
    }
}

TEST(Tiles, DisplayHeads) {
    menu::Fixture m(screen(3200, 1080, 1, {{0, 0, 1920, 1080, 1}, {1920, 100, 1280, 980, 1}}));
    tk_init_wlib();
    launcher_state().taskbar_centered = true;
    launcher_use_head(1);
    // The head's own origin is added to the centring inside it: (1280 - 640) / 2 = 320.
    EXPECT_EQ(launcher_place_x(640), 1920u + 320);
    EXPECT_EQ(launcher_place_y(416), 100u + 980 - 40 - 416 - 8);
    launcher_use_head(5);  // no such head: the whole screen
    // Centred over the full 3200 pixels: (3200 - 640) / 2.
    EXPECT_EQ(launcher_place_x(640), 1280u);

    menu::Fixture one(screen(1920, 1080, 1));
    tk_init_wlib();
    launcher_state().taskbar_centered = true;
    launcher_use_head(1);  // one head only: the whole screen, whatever is asked
    EXPECT_EQ(launcher_place_x(640), 640u);
}

TEST(Tiles, KeepBottom) {
    menu::Fixture m(screen(1920, 1080, 1));
    m.root.put("/etc/taskbar.conf", "height=40\n");
    tk_init_wlib();
    launcher_keep_bottom(640, 416);  // no window yet: nothing
    EXPECT_EQ(m.kernel().count(plat::K_WIN_MOVE), 0u);

    ASSERT_TRUE(tk_start(8, 8, 640, 416, "t", 4, nullptr));
    const std::uint64_t h = tk_window_handle();
    // The window service reports the area above the taskbar: its bottom goes 8 pixels
    // above it.
    launcher_keep_bottom(640, 416);
    // The window was opened at y 8, so reaching 616 proves a move; x stays as it was.
    EXPECT_EQ(m.kernel().window(h).y, 1080 - 40 - 416 - 8);
    EXPECT_EQ(m.kernel().window(h).x, 8);

    // Answers the Part's arithmetic works on.
    m.kernel().queue_result(plat::K_WIN_QUERY, static_cast<std::int64_t>(h), {616, 416});
    launcher_keep_bottom(640, 416);
    EXPECT_EQ(m.kernel().window(h).y, 608);
    m.kernel().queue_result(plat::K_WIN_QUERY, static_cast<std::int64_t>(h), {100, 0});
    launcher_keep_bottom(640, 200);  // k = 0: nothing
    // 900 + 416 - 200 - 8 = 1108, past the screen height of 1080.
    m.kernel().queue_result(plat::K_WIN_QUERY, static_cast<std::int64_t>(h), {900, 416});
    launcher_keep_bottom(640, 200);  // below the screen's edge: nothing
    EXPECT_EQ(m.kernel().window(h).y, 608);
}

// A window query that answers an error is no number: used in the arithmetic it would
// wrap and pass the screen test, moving the window anywhere.
TEST(TilesFault, KeepBottomSkipsErrorAnswers) {
    menu::Fixture m(screen(1920, 1080, 1));
    tk_init_wlib();
    ASSERT_TRUE(tk_start(8, 600, 640, 416, "t", 4, nullptr));
    const std::uint64_t h = tk_window_handle();
    const std::uint64_t moves = m.kernel().count(plat::K_WIN_MOVE);
    // An error in the first answer, in the second, and in both. The first pair is the telling one:
    // -22 + 1000 - 416 - 8 = 554 looks like a valid position, so a range test alone would let it
    // through.
    for (const std::vector<plat::kres>& answers :
         {std::vector<plat::kres>{-22, 1000}, std::vector<plat::kres>{0, -22},
          std::vector<plat::kres>{-4095, -1}}) {
        m.kernel().queue_result(plat::K_WIN_QUERY, static_cast<std::int64_t>(h), answers);
        launcher_keep_bottom(640, 416);
    }
    EXPECT_EQ(m.kernel().count(plat::K_WIN_MOVE), moves);
    EXPECT_EQ(m.kernel().window(h).y, 600);
}

}  // namespace
