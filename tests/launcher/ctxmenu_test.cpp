// The context-menu model.
#include "launcher/ctxmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/catalog.h"
#include "tests/launcher/fixture.h"

namespace {

const char* CONF = "/etc/ctxmenu.conf";

// The first n labels of the last build; with all, n is its item count and the list must
// end there with one more NUL.
std::vector<std::string> items(std::uint64_t n, bool all = true) {
    std::vector<std::string> out;
    const char* p = ctxmenu_items();
    for (std::uint64_t i = 0; i < n; ++i) {
        out.push_back(p);
        p += out.back().size() + 1;
    }
    if (all) {
        EXPECT_EQ(*p, 0) << "the list ends with one more NUL";
    }
    return out;
}

std::vector<std::int64_t> commands(std::uint64_t n) {
    std::vector<std::int64_t> out;
    for (std::uint64_t i = 0; i < n; ++i) out.push_back(ctxmenu_item_command(i));
    return out;
}

TEST(CtxMenu, Places) {
    const char* words[] = {"taskbar", "taskbar-pin", "window", "start-tile", "desktop", "explorer"};
    for (std::uint64_t i = 0; i < 6; ++i) {
        EXPECT_EQ(ctxmenu_place_id(words[i], std::char_traits<char>::length(words[i])), i + 1);
    }
    EXPECT_EQ(ctxmenu_place_id("Start-tile", 10), 0u);
    EXPECT_EQ(ctxmenu_place_id("start-til", 9), 0u);
    EXPECT_EQ(ctxmenu_place_id("", 0), 0u);
}

TEST(CtxMenu, FileLines) {
    fixture::Root root;
    root.put(CONF,
             "# comment|x|/bin/x\n"
             "\n"
             "start-tile|Open folder|/bin/files\n"
             "start-tile||/bin/x\n"    // empty label
             "start-tile|X|/\n"        // one-byte command
             "Start-tile|X|/bin/x\n"   // capitalised place
             "start-tile |X|/bin/x\n"  // blank after the place
             "start-tile|" +
                 std::string(32, 'L') +
                 "|/bin/x\n"  // 32-byte label
                 "start-tile|" +
                 std::string(31, 'M') +
                 "|/bin/m\n"
                 "start-tile|Trail|/bin/t  \t\r\n"
                 "start-tile|Pipe|/bin/x|y\n"
                 "start-tile|Only one pipe\n"
                 "desktop|Elsewhere|/bin/d\n"
                 "start-tile| blank |  /bin/lead\n"
                 "start-tile|Long|/" +
                 std::string(47, 'c') +
                 "\n"  // 48 bytes
                 "start-tile|Edge|/" +
                 std::string(46, 'e'));  // 47 bytes, no line feed
    const std::uint64_t n = ctxmenu_build(4, 0);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(items(n), (std::vector<std::string>{"Open folder", std::string(31, 'M'), "Trail",
                                                  "Pipe", " blank ", "Edge"}));
    EXPECT_EQ(ctxmenu_file_count(), 7u);
    EXPECT_EQ(commands(n), (std::vector<std::int64_t>{4096, 4097, 4098, 4099, 4101, 4102}));
    EXPECT_STREQ(ctxmenu_file_command(4096), "/bin/files");
    EXPECT_STREQ(ctxmenu_file_command(4098), "/bin/t");
    EXPECT_STREQ(ctxmenu_file_command(4099), "/bin/x|y");
    EXPECT_STREQ(ctxmenu_file_command(4100), "/bin/d");
    EXPECT_STREQ(ctxmenu_file_command(4101), "  /bin/lead");
    EXPECT_EQ(std::string(ctxmenu_file_command(4102)), "/" + std::string(46, 'e'));
    EXPECT_STREQ(ctxmenu_file_command(4103), "");  // no such entry
    EXPECT_STREQ(ctxmenu_file_command(5), "");
}

TEST(CtxMenu, FileLimits) {
    fixture::Root root;
    std::string conf;
    for (int i = 0; i < 9; ++i) conf += "desktop|L" + std::to_string(i) + "|/bin/p\n";
    root.put(CONF, conf);
    EXPECT_EQ(ctxmenu_build(5, 0), 8u);  // the ninth line is ignored

    fixture::Root root2;
    const std::string pad700 = "# " + std::string(697, '.') + "\n";
    root2.put(CONF, pad700 + "desktop|Late|/bin/late\n");  // begins past byte 699
    EXPECT_EQ(ctxmenu_build(5, 0), 0u);
    const std::string pad687 = "# " + std::string(684, '.') + "\n";
    root2.put(CONF, pad687 + "desktop|A|/b\n");  // the line ends at byte 699
    EXPECT_EQ(ctxmenu_build(5, 0), 1u);
}

TEST(CtxMenu, RegisteredEntriesFirstThenFileUpToTwelve) {
    fixture::Root root;
    std::string conf;
    for (int i = 0; i < 8; ++i) conf += "start-tile|F" + std::to_string(i) + "|/bin/f\n";
    root.put(CONF, conf);
    ctxmenu_register(4, "R1", 1, 0);
    ctxmenu_register(4, "R2", 2, 0);
    ctxmenu_register(4, "R3", 3, 0);
    ctxmenu_register(4, "R1", 9, 0);  // same place and label: ignored
    ctxmenu_register(5, "R1", 9, 0);  // another place: a second entry
    ctxmenu_register(4, "Masked", 7, 2);
    EXPECT_EQ(ctxmenu_build(4, 0), 11u);
    EXPECT_EQ(items(3, false), (std::vector<std::string>{"R1", "R2", "R3"}));
    EXPECT_EQ(ctxmenu_item_command(3), 4096);
    EXPECT_EQ(ctxmenu_build(4, 3), 12u);  // the mask-2 entry now qualifies
    EXPECT_EQ(commands(5), (std::vector<std::int64_t>{1, 2, 3, 7, 4096}));
    EXPECT_EQ(ctxmenu_item_command(11), 4103);
    EXPECT_EQ(ctxmenu_item_command(12), -1);
    EXPECT_EQ(ctxmenu_build(5, 0), 1u);
    EXPECT_EQ(ctxmenu_item_command(0), 9);
}

TEST(CtxMenu, AtMost32Registrations) {
    fixture::Root root;
    static std::string labels[40];
    for (int i = 0; i < 40; ++i) {
        labels[i] = "L" + std::to_string(i);
        ctxmenu_register(3, labels[i].c_str(), i, 0);
    }
    EXPECT_EQ(ctxmenu_build(3, 0), 12u);
    ctxmenu_reset();
    for (int i = 0; i < 40; ++i) ctxmenu_register(i < 32 ? 1 : 3, labels[i].c_str(), i, 0);
    EXPECT_EQ(ctxmenu_build(3, 0), 0u);
}

TEST(CtxMenu, EmptyBuildAndLabelCuts) {
    fixture::Root root;
    EXPECT_EQ(ctxmenu_build(1, 0), 0u);
    const char* out = ctxmenu_items();
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);

    // Labels keep at most 63 bytes; after 500 label bytes further items are empty.
    static std::string labels[12];
    for (int i = 0; i < 12; ++i) {
        labels[i] = std::string(70, static_cast<char>('a' + i));
        ctxmenu_register(6, labels[i].c_str(), i, 0);
    }
    EXPECT_EQ(ctxmenu_build(6, 0), 12u);
    const std::vector<std::string> got = items(12);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], std::string(63, 'a' + i)) << i;
    EXPECT_EQ(got[7], std::string(500 - 7 * 64, 'h'));  // positions count the separators
    for (int i = 8; i < 12; ++i) EXPECT_EQ(got[i], "") << i;
    EXPECT_EQ(ctxmenu_item_command(11), 11);
}

TEST(CtxMenu, LabelsAreTranslated) {
    fixture::Root root;
    root.put("/usr/share/locale/en/messages", "ctx.start=Open\nctx.term=Open a terminal\n");
    catalog_init();
    root.put(CONF, "start-tile|ctx.term|/apps/terminal.bdl/start\n");
    ctxmenu_register(4, "ctx.start", 1, 0);
    ctxmenu_register(4, "ctx.unknown", 2, 0);
    EXPECT_EQ(items(ctxmenu_build(4, 0)),
              (std::vector<std::string>{"Open", "ctx.unknown", "Open a terminal"}));
}

TEST(CtxMenu, FileReadAgainOnEveryBuild) {
    fixture::Root root;
    root.put(CONF, "window|A|/bin/a\n");
    EXPECT_EQ(ctxmenu_build(3, 0), 1u);
    root.put(CONF, "window|A|/bin/a\nwindow|B|/bin/b\n");
    EXPECT_EQ(ctxmenu_build(3, 0), 2u);
}

TEST(CtxMenu, Run) {
    fixture::Root root;
    root.put(CONF, "desktop|A|/bin/a\ndesktop|B|/bin/b\nwindow|C|/bin/c\n");
    ctxmenu_build(5, 0);
    const std::int64_t pid = ctxmenu_run(4097);
    EXPECT_GT(pid, 0);
    const auto& spawns = root.kernel().spawns();
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].path, "/bin/b");
    EXPECT_EQ(spawns[0].argv, std::vector<std::string>{"/bin/b"});  // no vector: the path alone
    EXPECT_FALSE(spawns[0].elevated);
    EXPECT_EQ(spawns[0].result, pid);
    EXPECT_GT(ctxmenu_run(4098), 0);   // any entry of the last read, also of another place
    EXPECT_EQ(ctxmenu_run(4100), -1);  // a fifth entry when the file gave 3
    EXPECT_EQ(ctxmenu_run(1), -1);     // not a file command
    EXPECT_EQ(ctxmenu_run(4104), -1);
    EXPECT_EQ(root.kernel().spawns().size(), 2u);
    EXPECT_TRUE(ctxmenu_is_file_command(4096));
    EXPECT_TRUE(ctxmenu_is_file_command(4103));
    EXPECT_FALSE(ctxmenu_is_file_command(4104));
    EXPECT_FALSE(ctxmenu_is_file_command(4095));
}

// A label whose translation holds a line feed stays one item: otherwise every later
// item would show the label of one command and run another. Every other control byte
// is shown as a blank too.
TEST(CtxMenuFault, LineFeedInALabelDoesNotShiftItems) {
    fixture::Root root;
    root.put("/usr/share/locale/en/messages", "ctx.two=Two\\nlines\nctx.tab=Tab\\there\n");
    catalog_init();
    root.put(CONF, "start-tile|Run tool|/bin/tool\n");
    ctxmenu_register(4, "ctx.two", 1, 0);
    ctxmenu_register(4, "ctx.tab", 2, 0);
    const std::uint64_t n = ctxmenu_build(4, 0);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(items(n), (std::vector<std::string>{"Two lines", "Tab here", "Run tool"}));
    EXPECT_EQ(commands(n), (std::vector<std::int64_t>{1, 2, 4096}));
}

}  // namespace
