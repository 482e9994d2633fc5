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
    m.root.put("/x/report.txt", "r\n");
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

    // A file that is not there is not opened: the failure box says so.
    set_query("notes");
    launcher_search();
    m.lines();
    launcher_open_row(0);
    EXPECT_EQ(m.lines(), (Lines{"launcher: oeffne datei [/docs/notes.md] pid=-2"}));
    EXPECT_EQ(m.kernel().docs().size(), 1u);
    EXPECT_EQ(tkfake::state().dialog.title, "launcher.open.title");

    set_query("calc");
    launcher_search();
    launcher_open_row(0);  // an app row starts the app
    ASSERT_EQ(m.kernel().spawns().size(), 1u);
    EXPECT_EQ(m.kernel().spawns()[0].path, "/apps/calc.bdl/start");
}

// A file row is opened only when its rebuilt path is whole and names a regular file: the
// index's names hold at most 24 bytes (a longer one arrives cut), the path is cut at 250
// bytes, and an entry whose folder is missing from the index gets a path that begins at
// the entry. Such a path could name another file; it is refused with the failure box, as
// is a failing open call. The list still shows the row.
TEST(SearchFault, OnlyWholePathsOfRegularFilesAreOpened) {
    // A document 444 bytes deep: ten folders with 40-byte names.
    std::string deep = "/users/alex/documents";
    for (int i = 1; i <= 10; ++i) {
        deep += std::string("/folder-number-") + static_cast<char>('0' + i / 10) +
                static_cast<char>('0' + i % 10) + "-with-a-forty-byte-names";
    }
    deep += "/deep-doc.txt";
    ASSERT_EQ(deep.size(), 444u);
    std::string long_chain = "/l";
    for (int i = 0; i < 13; ++i) long_chain += "/twenty-byte-folder-" + std::to_string(i % 10);
    const std::string name24(24, 'n');
    using Entries = std::vector<plat::sim::IndexEntry>;
    struct Case {
        const char* name;
        std::vector<std::string> paths;  // indexed (and made in the root) ...
        Entries entries;                 // ... or these index records
        std::vector<std::string> files;  // files in the root besides the paths
        std::string query;
        std::string shown;  // the path the trace shows
        plat::kres result;  // > 0: opened (a pid); else the refusal
    } cases[] = {
        {"short_path",
         {"/users/alex/documents/notes.txt"},
         {},
         {},
         "notes",
         "/users/alex/documents/notes.txt",
         1},
        {"names_cut_to_24_bytes", {deep}, {}, {}, "deep-doc", "", SEARCH_PATH_NOT_WHOLE},
        {"cut_at_250_bytes",
         {long_chain + "/cut.txt"},
         {},
         {},
         "cut.txt",
         "",
         SEARCH_PATH_NOT_WHOLE},
        {"name_of_24_bytes",
         {"/d/" + name24},
         {},
         {},
         "nnnn",
         "/d/" + name24,
         SEARCH_PATH_NOT_WHOLE},
        // Its folder 40 is not in the index: the path "/orphan.txt" names another file.
        {"orphan",
         {},
         Entries{{50, 40, 0, 1, "orphan.txt"}},
         {"/orphan.txt"},
         "orphan",
         "/orphan.txt",
         SEARCH_PATH_NOT_WHOLE},
        // A folder that is its own parent: the chain never reaches the root.
        {"loop",
         {},
         Entries{{60, 60, 0, 2, "loop"}, {61, 60, 0, 1, "inloop.txt"}},
         {"/inloop.txt"},
         "inloop",
         "",
         SEARCH_PATH_NOT_WHOLE},
        {"missing_file",
         {},
         Entries{{2, 1, 0, 2, "d"}, {3, 2, 0, 1, "gone.txt"}},
         {},
         "gone",
         "/d/gone.txt",
         plat::e::NOENT},
        // Names that are not plain names: the rebuilt path would name another file.
        {"name_with_a_slash",
         {},
         Entries{{2, 1, 0, 2, "d"}, {3, 2, 0, 1, "x/other.txt"}},
         {"/d/x/other.txt"},
         "other",
         "/d/x/other.txt",
         SEARCH_PATH_NOT_WHOLE},
        {"dot_dot_folder",
         {},
         Entries{{2, 1, 0, 2, "d"}, {3, 2, 0, 2, ".."}, {4, 3, 0, 1, "secret.txt"}},
         {"/secret.txt"},
         "secret",
         "/d/../secret.txt",
         SEARCH_PATH_NOT_WHOLE},
        {"folder",
         {},
         Entries{{2, 1, 0, 2, "dir-row"}},
         {"/dir-row/x"},
         "dir-row",
         "/dir-row",
         SEARCH_NOT_A_FILE},
    };
    for (const Case& c : cases) {
        menu::Fixture m;
        if (!c.paths.empty()) m.index(c.paths);
        if (!c.entries.empty()) m.kernel().set_index(c.entries);
        for (const std::string& p : c.paths) m.root.put(p, "doc\n");
        for (const std::string& p : c.files) m.root.put(p, "other\n");
        m.load();
        set_query(c.query.c_str());
        launcher_search();
        ASSERT_EQ(launcher_state().file_row_count, 1u) << c.name;  // the list shows the row
        m.lines();
        launcher_open_row(0);
        const Lines out = m.lines("launcher: oeffne datei [");
        ASSERT_EQ(out.size(), 1u) << c.name;
        const std::string& line = out[0];
        const std::string shown = line.substr(24, line.find("] pid=") - 24);
        if (!c.shown.empty()) {
            EXPECT_EQ(shown, c.shown) << c.name;
        }
        if (c.result > 0) {
            ASSERT_EQ(m.kernel().docs().size(), 1u) << c.name;
            EXPECT_EQ(m.kernel().docs()[0].path, c.shown) << c.name;
            EXPECT_FALSE(tkfake::state().dialog.open) << c.name;
        } else {
            EXPECT_EQ(m.kernel().count(plat::K_OPEN_DOC), 0u) << c.name;
            EXPECT_EQ(line,
                      "launcher: oeffne datei [" + shown + "] pid=" + std::to_string(c.result))
                << c.name;
            EXPECT_TRUE(tkfake::state().dialog.open) << c.name;
            EXPECT_EQ(tkfake::state().dialog.title, "launcher.open.title") << c.name;
            EXPECT_EQ(tkfake::state().dialog.text, "launcher.open.text") << c.name;
            EXPECT_EQ(tkfake::state().dialog.first, "power.btn.ok") << c.name;
            EXPECT_FALSE(tkfake::state().dialog.has_second) << c.name;
        }
    }
}

// An open call that fails shows the failure box (resources running out: their own box).
TEST(SearchFault, AFailedOpenCallShowsTheFailureBox) {
    const struct {
        plat::kres err;
        const char* title;
    } cases[] = {{plat::e::IO, "launcher.open.title"}, {plat::e::AGAIN, "launcher.full.title"}};
    for (const auto& c : cases) {
        menu::Fixture m;
        m.index({"/docs/report.txt"});
        m.root.put("/docs/report.txt", "r\n");
        m.load();
        set_query("report");
        launcher_search();
        m.kernel().fail_call(plat::K_OPEN_DOC, c.err);
        m.lines();
        launcher_open_row(0);
        EXPECT_EQ(m.lines(), (Lines{"launcher: oeffne datei [/docs/report.txt] pid=" +
                                    std::to_string(c.err)}));
        EXPECT_EQ(m.kernel().count(plat::K_OPEN_DOC), 1u);
        EXPECT_TRUE(tkfake::state().dialog.open);
        EXPECT_EQ(tkfake::state().dialog.title, c.title);
    }
}

}  // namespace
