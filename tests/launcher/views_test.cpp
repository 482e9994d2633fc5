// What the window shows (the build callback and the paint callbacks) and the layout
// trace.
#include "launcher/views.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/apps.h"
#include "launcher/launcher.h"
#include "launcher/layout.h"
#include "launcher/search.h"
#include "launcher/tiles.h"
#include "tests/launcher/menu.h"

namespace {

using Words = std::vector<std::string>;
using tkfake::Node;

// A simulated display at the given scale, from which tk_start takes the factor for its made-up
// sizes.
plat::sim::Config scaled(std::uint32_t s) {
    plat::sim::Config c;
    c.scale = s;
    return c;
}

// n apps "App 00".."App <n-1>"; the tile grid fitted with a large limit.
struct ViewMenu : menu::Fixture {
    // Two digits make the titles sort in number order, so app 07 is also tile 7 in the tests. The
    // digits are built by hand and hold for up to 100 apps.
    explicit ViewMenu(int n, std::uint32_t scale = 1) : menu::Fixture(scaled(scale)) {
        for (int i = 0; i < n; ++i) {
            const std::string num =
                std::string(1, static_cast<char>('0' + i / 10)) + static_cast<char>('0' + i % 10);
            app("app" + num, "App " + num, "Info " + num);
        }
        // The apps must be in place first, because loading is what turns them into the launcher's
        // list.
        load();
        // Leaves a rebuild pending; no nodes exist until show runs the first step.
        tk_start(0, 0, 640, 416, "t", 4, &LAUNCHER_BUILD);
    }
    // Runs a search and one step, which rebuilds.
    void show() {
        launcher_search();
        tk_step();
        // Takes away the output so far, so that a later call to lines returns just what the test
        // itself triggers.
        lines();
    }
};

// The kinds and ids of a node's children: "tile:100", "spacer", ...
Words shape(const Node* n) {
    Words out;
    // The node must belong to the current tree, since its index is worked out from its address.
    for (const Node* c : tkfake::children(tkfake::index_of(n))) {
        out.push_back(c->id != 0 ? c->kind + ":" + std::to_string(c->id) : c->kind);
    }
    return out;
}
Words shape_of_root() {
    // Needs at least one step before it, or there is no root node to read.
    return shape(&tkfake::state().nodes[0]);
}

// With 6 tiles to a row, 8 apps fill one row and 2 places of the second, and 4 spacers keep those
// two in their columns. The window is 640 wide with a padding of 20 on both sides, which gives the
// content width of 600.
TEST(Views, TileHomeView) {
    ViewMenu m(8);
    launcher_state().pin_rows = 2;
    launcher_state().rec_rows = 3;
    m.show();
    const LauncherState& st = launcher_state();
    ASSERT_EQ(st.tile_count, 8u);
    ASSERT_EQ(st.rec_count, 0u);  // every app is a tile and nothing was started
    const Node& root = tkfake::state().nodes[0];
    // The build callback has to replace the toolkit's own padding of 8 and gap of 8.
    EXPECT_EQ(root.padding, 20u);
    EXPECT_EQ(root.gap, 0u);
    EXPECT_EQ(shape_of_root(), (Words{"field:1", "spacer", "row", "row", "row", "spacer", "custom",
                                      "custom", "spacer", "separator", "row"}));
    // These pointers stay usable through the test because no further step rebuilds the tree.
    const auto rows = tkfake::children(0);
    EXPECT_EQ(shape(rows[2]), (Words{"custom", "row", "button:5"}));
    EXPECT_EQ(shape(rows[3]),
              (Words{"tile:100", "tile:101", "tile:102", "tile:103", "tile:104", "tile:105"}));
    EXPECT_EQ(shape(rows[4]),
              (Words{"tile:106", "tile:107", "spacer", "spacer", "spacer", "spacer"}));
    EXPECT_EQ(rows[7]->w, 600u);
    EXPECT_EQ(rows[7]->h, 156u);  // the empty-recommendations box: 52 x 3
    EXPECT_EQ(shape(rows[10]), (Words{"custom", "row", "icon:4"}));

    const Node* field = tkfake::node(1);
    EXPECT_EQ(field->w, 600u);
    EXPECT_EQ(field->h, 40u);
    EXPECT_EQ(tkfake::state().placeholders[1], "launcher.hint");
    const Node* tile = tkfake::node(107);
    EXPECT_EQ(tile->text, "App 07");
    EXPECT_EQ(tile->w, 100u);
    EXPECT_EQ(tile->h, 88u);
    // A tile's widget id is 100 plus its index, and the paint argument is the index alone: 107
    // paints tile 7.
    EXPECT_EQ(tile->arg, 7u);
    const Node* all = tkfake::node(5);
    EXPECT_EQ(all->text, "launcher.all");
    EXPECT_EQ(all->w, 110u);
    EXPECT_EQ(all->h, 28u);
    const Node* power = tkfake::node(4);
    EXPECT_EQ(power->arg, 0xE0ACu);
    EXPECT_EQ(power->text, "power.item");
    EXPECT_EQ(power->w, 44u);
    EXPECT_EQ(tkfake::children(tkfake::index_of(rows[2]))[1]->grow, 1u);
}

// One row of tiles takes 6 of the 9 apps and leaves 3 to recommend. They stand two to a row, so
// the third is followed by a spacer.
TEST(Views, Recommendations) {
    ViewMenu m(9);
    launcher_state().pin_rows = 1;
    launcher_state().rec_rows = 2;
    m.show();
    const LauncherState& st = launcher_state();
    ASSERT_EQ(st.tile_count, 6u);
    ASSERT_EQ(st.rec_count, 3u);
    const auto rows = tkfake::children(0);
    EXPECT_EQ(shape(rows[6]), (Words{"app:130", "app:131"}));
    EXPECT_EQ(shape(rows[7]), (Words{"app:132", "spacer"}));
    // Paint arguments for recommendations start at 100 where tiles start at 0, so the third one,
    // widget 132, gets 102 and the cell painter can tell the two kinds apart.
    EXPECT_EQ(tkfake::node(132)->arg, 102u);
    EXPECT_EQ(tkfake::node(132)->w, 300u);
    EXPECT_EQ(tkfake::node(132)->h, 52u);
}

TEST(Views, ResultViews) {
    ViewMenu m(5);
    launcher_tile_fit(5, 1000);
    // Six characters, so the terminating zero is copied along with "app 0".
    std::copy_n("app 0", 6, launcher_state().query);
    m.show();
    EXPECT_EQ(shape_of_root(),
              (Words{"field:1", "spacer", "row", "table:2", "spacer", "separator", "row"}));
    EXPECT_EQ(shape(tkfake::children(0)[2]), (Words{"custom", "row"}));  // no back button
    const Node* list = tkfake::node(2);
    EXPECT_EQ(list->w, 600u);
    EXPECT_EQ(list->h, launcher_tile_block(1, 2) + 36);
    EXPECT_EQ(list->arg, 2u);
    EXPECT_EQ(tkfake::state().table_text[2], launcher_state().result_text);
    EXPECT_TRUE(tkfake::state().tall[2]);
    EXPECT_TRUE(tkfake::state().activate[2]);
    // Compares addresses: the table is given the launcher's own icon array, not a copy.
    EXPECT_EQ(tkfake::state().table_icons[2], launcher_state().row_icons);

    // The view of all apps is reached without a query, and unlike search results it offers a way
    // back.
    launcher_state().all_apps_view = 1;
    launcher_state().query[0] = 0;
    m.show();
    EXPECT_EQ(shape(tkfake::children(0)[2]), (Words{"custom", "row", "button:6"}));
    EXPECT_EQ(tkfake::node(6)->text, "launcher.back");
    EXPECT_EQ(tkfake::node(6)->w, 90u);
}

// The plain list has neither separators nor spacers, and its search field gets no placeholder
// because a prompt line stands above it.
TEST(Views, ListStyle) {
    ViewMenu m(3);
    launcher_state().tile_style = 0;
    m.show();
    EXPECT_EQ(shape_of_root(), (Words{"text", "field:1", "table:2", "row"}));
    EXPECT_EQ(tkfake::children(0)[0]->text, "launcher.prompt");
    EXPECT_EQ(tkfake::node(1)->w, 424u);
    EXPECT_EQ(tkfake::node(2)->w, 424u);
    EXPECT_EQ(tkfake::node(2)->h, 316u);
    EXPECT_EQ(shape(tkfake::children(0)[3]), (Words{"button:4", "row", "default:3"}));
    EXPECT_EQ(tkfake::node(3)->text, "launcher.run");
    EXPECT_TRUE(tkfake::state().placeholders.empty());
}

TEST(Views, TheSearchFieldKeepsItsText) {
    ViewMenu m(3);
    std::copy_n("ab", 3, launcher_state().query);
    m.show();
    // A rebuild must keep what was typed. The fake toolkit ignores the initial text for a field it
    // already knows, so "typed" is lost only if something sets the field's text outright.
    tk_set_field_text(1, "typed");
    launcher_search();
    tk_step();
    EXPECT_STREQ(tk_field_text(1), "typed");
}

// Takes the recorded calls and clears them, so each check sees just the paint call before it.
Words draws() {
    Words d = tkfake::state().draws;
    tkfake::state().draws.clear();
    return d;
}

// Ten apps with one row of each kind give 6 tiles and 2 recommendations. Both scales run the same
// checks: distances inside a cell double, while the cell's origin of 100, 200 is passed in pixels
// and does not.
TEST(Views, PaintCells) {
    for (std::uint32_t s : {1u, 2u}) {
        ViewMenu m(9, s);
        m.app("wide", "An app with a very long title", "x");
        m.load();
        launcher_state().pin_rows = 1;
        launcher_state().rec_rows = 1;
        m.show();
        const LauncherState& st = launcher_state();
        const std::int64_t S = s;
        auto n = [&](std::int64_t v) { return std::to_string(v * S); };
        char icon[32];
        std::snprintf(icon, sizeof icon, "%llx", static_cast<unsigned long long>(st.tile_icons[0]));

        // A narrow title is centred: "An app ..." is the first app in the sorted list.
        // Tile 1, "App 00", at 12s: width 6 x 6s = 36s.
        launcher_paint_cell(1, 100, 200, 100 * S, 88 * S, 0);
        Words d = draws();
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0].substr(0, 4), "icon");
        EXPECT_EQ(d[0].substr(d[0].size() - 9), " [App 00]");
        // At scale 1 the text starts at 100 + (100 - 36) / 2 = 132, at scale 2 at 100 + (200 - 72)
        // / 2 = 164. The clip width of 38 is the text's 36 plus 2.
        EXPECT_EQ(d[1], "text " + std::to_string(100 + (100 * S - 36 * S) / 2) + " " +
                            std::to_string(200 + 62 * S) + " " + n(38) + " " + n(12) +
                            " regular 4 [App 00]");
        // A wide title starts 4s in and is cut at the inner edge; focused: the outline.
        launcher_paint_cell(0, 100, 200, 100 * S, 88 * S, 8);
        d = draws();
        ASSERT_EQ(d.size(), 3u);
        EXPECT_EQ(d[0], "stroke " + std::to_string(100 + 2 * S) + " " +
                            std::to_string(200 + 2 * S) + " " + n(96) + " " + n(84) + " " + n(6) +
                            " 2");
        // The icon is centred: (100 - 32) / 2 = 34.
        EXPECT_EQ(d[1], std::string("icon ") + icon + " " + std::to_string(100 + 34 * S) + " " +
                            std::to_string(200 + 12 * S) + " " + n(32) +
                            " [An app with a very long title]");
        EXPECT_EQ(d[2], "text " + std::to_string(100 + 4 * S) + " " + std::to_string(200 + 62 * S) +
                            " " + n(92) + " " + n(12) +
                            " regular 4 [An app with a very long title]");
        // Hover and press draw no outline; an index beyond the tiles draws nothing.
        launcher_paint_cell(0, 0, 0, 100 * S, 88 * S, 2 | 4);
        EXPECT_EQ(draws().size(), 2u);
        // Six tiles have the indexes 0 to 5, so 6 is the first that must be ignored, even with the
        // focus flag set.
        launcher_paint_cell(6, 0, 0, 100, 88, 8);
        EXPECT_TRUE(draws().empty());

        // A recommendation: icon, title and info line; no outline even when focused.
        ASSERT_EQ(st.rec_count, 2u);
        launcher_paint_cell(PAINT_REC0 + 1, 10, 20, 300 * S, 52 * S, 8);
        d = draws();
        ASSERT_EQ(d.size(), 3u);
        EXPECT_EQ(d[0].substr(0, 4), "icon");
        const std::string title = apps_title(st.recs[1]);
        // The text starts 54 in, behind the icon, and its width of 238 leaves 8 free at the right
        // of the 300. Title and info line share both values.
        EXPECT_EQ(d[1], "text " + std::to_string(10 + 54 * S) + " " + std::to_string(20 + 22 * S) +
                            " " + n(238) + " " + n(14) + " regular 4 [" + title + "]");
        EXPECT_EQ(d[2], "text " + std::to_string(10 + 54 * S) + " " + std::to_string(20 + 38 * S) +
                            " " + n(238) + " " + n(12) + " regular 5 [" + apps_info(st.recs[1]) +
                            "]");
        // Two recommendations exist, so offset 2 is the first one past the end.
        launcher_paint_cell(PAINT_REC0 + 2, 0, 0, 300, 52, 0);
        EXPECT_TRUE(draws().empty());
    }
}

// A heading is drawn 4 right of its box and 21 below its top: 20, 100 gives 24, 121. The results
// heading runs twice because its wording depends on all_apps_view. The calls are collected once,
// so their order is checked too.
TEST(Views, PaintHeadersAndBoxes) {
    ViewMenu m(2);
    m.show();
    launcher_paint_pinned_head(20, 100, 400, 32);
    launcher_paint_recommend_head(20, 200, 600, 32);
    launcher_paint_results_head(20, 0, 400, 32);
    launcher_state().all_apps_view = 1;
    launcher_paint_results_head(20, 0, 400, 32);
    launcher_paint_norec(20, 300, 600, 156);
    EXPECT_EQ(draws(), (Words{
                           "text 24 121 400 14 bold 4 [launcher.pinned]",
                           "text 24 221 600 14 bold 4 [launcher.recommend]",
                           "text 24 21 400 14 bold 4 [launcher.results]",
                           "text 24 21 400 14 bold 4 [launcher.all]",
                           "text 24 318 600 12 regular 5 [launcher.nonerec]",
                       }));
}

TEST(Views, UserFooter) {
    struct Case {
        const char* name;
        const char* initial;
    };
    const Case cases[] = {
        {"mia", "M"},
        {"7x", "7"},
        {"", ""},
        {"Zoe", "Z"},
        // The whole first character: one byte of it would draw a broken glyph.
        {"\xC3\xA9lodie", "\xC3\xA9"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        // Room for the four bytes a UTF-8 character can take and the terminating zero.
        char out[5];
        // An ASCII letter is made upper case; a digit or a character outside ASCII comes back as
        // it is.
        launcher_user_initial(c.name, out);
        EXPECT_STREQ(out, c.initial) << c.name;
    }
    ViewMenu m(1, 2);
    std::copy_n("mia", 4, launcher_state().user_name);
    launcher_paint_user(20, 500, 1000, 112);
    // d = 64; top = 500 + 24; baseline = top + 18 + 28 - 4.
    EXPECT_EQ(draws(), (Words{
                           "fill 36 524 64 64 32 2",
                           "text " + std::to_string(36 + (64 - 14) / 2) + " 566 64 28 bold 7 [M]",
                           "text 120 566 888 28 regular 4 [mia]",
                       }));
    // An empty name must not draw an empty initial, so one of the three calls drops out.
    launcher_state().user_name[0] = 0;
    launcher_paint_user(20, 500, 1000, 112);
    EXPECT_EQ(draws().size(), 2u);  // no initial
}

// Six tiles and four recommendations give 18 lines: three widgets, ten cells, four recommendation
// names and a summary. A recommendation therefore shows up twice, once as a cell with its place
// and once with its name.
TEST(LayoutTrace, TileReport) {
    ViewMenu m(10);
    launcher_state().pin_rows = 1;
    launcher_state().rec_rows = 2;
    m.show();
    // Set by widget id, so they also hold after the rebuild further down. The other widgets get
    // made-up places, which is why their lines are compared by their beginning alone.
    tkfake::state().rects[1] = {20, 20, 600, 40};
    tkfake::state().rects[100] = {20, 108, 100, 88};
    launcher_trace_tiles();
    const Words out = m.lines();
    ASSERT_EQ(out.size(), 1u + 1 + 1 + 10 + 4 + 1);
    EXPECT_EQ(out[0], "launcher: rect id=1 kind=4 x=20 y=20 w=600 h=40 ");
    EXPECT_EQ(out[1].rfind("launcher: rect id=4 kind=2 ", 0), 0u);
    EXPECT_EQ(out[2].rfind("launcher: rect id=5 kind=2 ", 0), 0u);
    EXPECT_EQ(out[3], "launcher: tile i=100 x=20 y=108 w=100 h=88  name=[App 00]");
    // Finding the text at position 0 means that the line begins with it.
    EXPECT_EQ(out[9].rfind("launcher: tile i=130 ", 0), 0u);
    EXPECT_EQ(out[12].rfind("launcher: tile i=133 ", 0), 0u);
    EXPECT_EQ(out[13], "launcher: rec k=0  name=[App 06]");
    EXPECT_EQ(out[16], "launcher: rec k=3  name=[App 09]");
    EXPECT_EQ(out[17], "launcher: kacheln home=1  pin=6  rec=4 ");
    EXPECT_EQ(tkfake::state().text_reports, 1u);

    // Outside the home view: the list (and the back button), no cells; the counts of the
    // last fill.
    launcher_state().all_apps_view = 1;
    m.show();
    launcher_trace_tiles();
    const Words all = m.lines();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[2].rfind("launcher: rect id=2 kind=5 ", 0), 0u);
    EXPECT_EQ(all[3].rfind("launcher: rect id=6 kind=2 ", 0), 0u);
    EXPECT_EQ(all[4], "launcher: kacheln home=0  pin=6  rec=4 ");

    // Tracing off: nothing of it (the toolkit's report follows its own switch).
    launcher_state().trace_on = 0;
    launcher_trace_layout();
    EXPECT_TRUE(m.lines().empty());
    // The third report comes from the call made with tracing off, so that call still has to reach
    // the toolkit.
    EXPECT_EQ(tkfake::state().text_reports, 3u);
}

// The plain list reports four widgets, its prompt line as id 0, and one line about the rows.
TEST(LayoutTrace, ListReport) {
    for (std::uint32_t s : {1u, 2u}) {
        ViewMenu m(3, s);
        launcher_state().tile_style = 0;
        m.show();
        // Reported exactly as set at both scales, since a given rectangle is not scaled.
        tkfake::state().rects[3] = {300, 400, 90, 32};
        launcher_trace_layout();
        const Words out = m.lines();
        ASSERT_EQ(out.size(), 6u);
        EXPECT_EQ(out[0], "launcher: rect id=0 kind=1 x=8 y=8 w=424 h=24 ");  // at every scale
        EXPECT_EQ(out[1].rfind("launcher: rect id=1 kind=4 ", 0), 0u);
        EXPECT_EQ(out[2].rfind("launcher: rect id=2 kind=5 ", 0), 0u);
        EXPECT_EQ(out[3], "launcher: rect id=3 kind=2 x=300 y=400 w=90 h=32 ");
        EXPECT_EQ(out[4].rfind("launcher: rect id=4 kind=2 ", 0), 0u);
        // Row height is the one number in the rows line that changes with the scale; the other
        // positions belong to row 0, where the row distance does not count.
        const std::string row = std::to_string(52 * s);
        // The colours show which theme entry was asked for: 0x101011 is entry 1, 1 is entry 0,
        // 0x303031 is entry 3 and 0x404041 is entry 4.
        EXPECT_EQ(out[5], "launcher: rows x=50 base=100 zh=" + row + " fg=" +
                              std::to_string(0x101011) + " bg=1 sel=" + std::to_string(0x303031) +
                              " selfg=" + std::to_string(0x404041) + " ix=18 iy=90 lx=18 lb=102 ");
        EXPECT_EQ(tkfake::state().text_reports, 1u);
    }
}

}  // namespace
