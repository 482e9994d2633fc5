// Search and the result list.
#include "launcher/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "lib/wlib/theme.h"
#include "tests/launcher/menu.h"

namespace {

using Lines = std::vector<std::string>;

void set_query(const char* q) {
    std::string s(q);
    std::copy(s.begin(), s.end(), launcher_state().query);
    launcher_state().query[s.size()] = 0;
}

struct SearchMenu : menu::Fixture {
    SearchMenu() {
        app("calc", "Calculator", "Adds numbers");
        app("files", "Files", "Browse folders", "keys=explorer\n");
        app("secret", "Secret", "Hidden from the list", "menu=hidden\n");
        app("term", "Terminal", "Command line");
        index({"/docs/calc.txt", "/docs/notes.md", "/notes", "/home/ann/notes"});
        load();
        lines();
    }
};

TEST(Search, EmptyQueryInTheTileStyleShowsTheHomeViewAndAllApps) {
    SearchMenu m;
    launcher_search();
    const LauncherState& st = launcher_state();
    EXPECT_EQ(st.home_view, 1);
    EXPECT_EQ(st.result_rows, 3u);  // the hidden app is left out of the full list
    EXPECT_STREQ(st.result_text,
                 "Calculator\tAdds numbers\nFiles\tBrowse folders\nTerminal\tCommand line\n");
    EXPECT_EQ(st.file_row_count, 0u);  // an empty query never searches files
    EXPECT_EQ(st.tiles_trace_requested, 1);
    EXPECT_TRUE(tkfake::state().rebuild);
    EXPECT_EQ(tkfake::state().selects, (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(m.lines(), (Lines{
                             "launcher: suche [] treffer=3 apps=3   dateien=0 ",
                             "launcher: treffer i=0 name=[Calculator] exec=[/apps/calc.bdl/start]",
                             "launcher: treffer i=1 name=[Files] exec=[/apps/files.bdl/start]",
                             "launcher: treffer i=2 name=[Terminal] exec=[/apps/term.bdl/start]",
                         }));
}

TEST(Search, AppsThenFilesWithTheirFolders) {
    SearchMenu m;
    set_query("calc");
    launcher_search();
    const LauncherState& st = launcher_state();
    EXPECT_EQ(st.home_view, 0);
    EXPECT_STREQ(st.result_text, "Calculator\tAdds numbers\ncalc.txt\t/docs\n");
    EXPECT_EQ(st.row_icons[1], TK_ICON_COLOUR_MARK | theme_role(2));
    EXPECT_EQ(m.lines(), (Lines{
                             "launcher: suche [calc] treffer=2 apps=1   dateien=1 ",
                             "launcher: datei i=1 name=[/docs/calc.txt]",
                             "launcher: treffer i=0 name=[Calculator] exec=[/apps/calc.bdl/start]",
                         }));

    set_query("notes");
    launcher_search();
    // Directly under the root the folder is "/"; deeper, the path up to the last '/'.
    EXPECT_STREQ(st.result_text, "notes.md\t/docs\nnotes\t/\nnotes\t/home/ann\n");
    set_query("EXPLORER");  // bundle keywords, case-insensitively
    launcher_search();
    EXPECT_STREQ(st.result_text, "Files\tBrowse folders\n");
}

TEST(Search, ViewsAndTheFileSwitch) {
    struct Case {
        const char* query;
        bool tiles, all_apps, no_index;
        int home;
        std::uint64_t files;
    };
    const Case cases[] = {
        {"", true, false, false, 1, 0},    {"", true, true, false, 0, 0},
        {"", false, false, false, 0, 0},   {"calc", true, false, false, 0, 1},
        {"calc", true, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SearchMenu m;
        LauncherState& st = launcher_state();
        st.tile_style = c.tiles ? 1 : 0;
        st.all_apps_view = c.all_apps ? 1 : 0;
        st.no_file_index = c.no_index ? 1 : 0;
        set_query(c.query);
        launcher_search();
        EXPECT_EQ(st.home_view, c.home) << c.query << c.tiles << c.all_apps;
        EXPECT_EQ(st.file_row_count, c.files) << c.query << c.no_index;
        EXPECT_EQ(st.tiles_trace_requested, c.tiles ? 1 : 0);
    }
}

TEST(Search, TwentyFourAppsLeaveRoomForEightFiles) {
    menu::Fixture m;
    std::vector<std::string> files;
    for (int i = 0; i < 26; ++i) {
        const std::string n = std::string(1, static_cast<char>('a' + i));
        m.app("x" + n, "X app " + n, "info");
        files.push_back("/d/x" + n + ".txt");
    }
    m.index(files);
    m.load();
    set_query("x");
    launcher_search();
    const LauncherState& st = launcher_state();
    EXPECT_EQ(st.app_hit_count, 24u);
    EXPECT_EQ(st.file_row_count, 8u);
    EXPECT_EQ(st.result_rows, 32u);
    EXPECT_EQ(menu::rows(st.result_text).size(), 32u);
}

// Long titles and info lines: once the text reaches 3,900 bytes an app row is only its
// line feed; file rows are begun only below 3,800 bytes. Only rows actually written
// count, so the list's row numbers and the rows the launcher opens always agree.
TEST(SearchFault, RowsCountOnlyWhatTheTextHolds) {
    menu::Fixture m;
    std::string info(190, 'i');
    for (int i = 0; i < 24; ++i) {
        const std::string n = std::string(1, static_cast<char>('a' + i));
        m.app("q" + n, "Q " + n + std::string(100, 't'), info);
    }
    m.index({"/d/q-one.txt", "/d/q-two.txt"});
    m.load();
    set_query("q");
    launcher_search();
    const LauncherState& st = launcher_state();
    const std::vector<std::string> rows = menu::rows(st.result_text);
    EXPECT_EQ(st.app_hit_count, 24u);
    EXPECT_EQ(st.file_row_count, 0u);
    EXPECT_EQ(st.result_rows, 24u);
    EXPECT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows.back(), "");  // past the limit: the line feed alone
    EXPECT_LE(std::string(st.result_text).size(), 3925u);
    EXPECT_EQ(m.lines("launcher: suche")[0], "launcher: suche [q] treffer=24 apps=24   dateien=0 ");

    // Rows past the limit are not opened.
    launcher_open_row(24);
    EXPECT_TRUE(m.kernel().docs().empty());
}

TEST(SearchFault, FileRowsStopAtTheLimitAndCountAsWritten) {
    menu::Fixture m;
    for (int i = 0; i < 17; ++i) {
        const std::string n = std::string(1, static_cast<char>('a' + i));
        m.app("z" + n, "Z " + n + std::string(100, 't'), std::string(110, 'i'));
    }
    std::vector<std::string> files;
    // 24-byte names: rows of 31 bytes from position 17 x 215 = 3,655 on.
    for (int i = 0; i < 8; ++i)
        files.push_back("/docs/z" + std::to_string(i) + std::string(19, 'a') + ".txt");
    m.index(files);
    m.load();
    set_query("z");
    launcher_search();
    const LauncherState& st = launcher_state();
    const std::vector<std::string> rows = menu::rows(st.result_text);
    EXPECT_EQ(st.file_row_count, 5u);  // rows begun at 3,655 .. 3,779; not at 3,810
    EXPECT_EQ(st.result_rows, 22u);
    EXPECT_EQ(rows.size(), 22u);
    EXPECT_EQ(rows.back().substr(0, 2), "z4");
}

// A file name or title with a line feed or tab would add or shift rows, so a click on a
// row would open another entry: each control byte is shown as a blank.
TEST(SearchFault, ControlBytesInNamesStayInTheirRow) {
    menu::Fixture m;
    m.catalog("tab.title=Tab\\tbed\n");
    m.app("tab", "Tab", "one\ttwo");
    m.index({"/x/r\na\nw.txt", "/x/report.txt"});
    m.load();
    set_query("r");
    launcher_search();
    const LauncherState& st = launcher_state();
    const std::vector<std::string> rows = menu::rows(st.result_text);
    ASSERT_EQ(st.result_rows, 2u);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "r a w.txt\t/x");
    EXPECT_EQ(rows[1], "report.txt\t/x");
    launcher_open_row(1);  // the row that shows "report.txt"
    ASSERT_EQ(m.kernel().docs().size(), 1u);
    EXPECT_EQ(m.kernel().docs()[0].path, "/x/report.txt");

    set_query("tab");
    launcher_search();
    EXPECT_STREQ(st.result_text, "Tab bed\tone two\n");
}

TEST(Search, OpeningRows) {
    SearchMenu m;
    m.root.put("/docs/calc.txt", "1+1\n");
    set_query("calc");
    launcher_search();
    m.lines();
    launcher_open_row(1);  // the first file row
    ASSERT_EQ(m.kernel().docs().size(), 1u);
    const plat::sim::DocRecord& d = m.kernel().docs()[0];
    EXPECT_EQ(d.path, "/docs/calc.txt");
    EXPECT_TRUE(d.zeros_ok);
    const Lines out = m.lines();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], "launcher: oeffne datei [/docs/calc.txt] pid=" + std::to_string(d.result));
    EXPECT_EQ(launcher_state().window_open, 0);  // opening a file does not hide or remember

    launcher_open_row(40);
    EXPECT_EQ(m.kernel().docs().size(), 1u);

    // A failed open shows only in the trace.
    set_query("notes");
    launcher_search();
    m.lines();
    launcher_open_row(0);
    EXPECT_EQ(m.lines(), (Lines{"launcher: oeffne datei [/docs/notes.md] pid=-2"}));

    set_query("calc");
    launcher_search();
    launcher_open_row(0);  // an app row starts the app
    ASSERT_EQ(m.kernel().spawns().size(), 1u);
    EXPECT_EQ(m.kernel().spawns()[0].path, "/apps/calc.bdl/start");
}

}  // namespace
