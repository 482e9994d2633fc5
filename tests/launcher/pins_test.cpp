// Start pins, taskbar pins and the launcher's settings files.
#include "launcher/pins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "launcher/apps.h"
#include "launcher/launcher.h"
#include "launcher/tiles.h"
#include "platform/kcall.h"
#include "tests/launcher/fixture.h"

namespace {

const char* PINS = "/etc/startpins.conf";
const char* TASKBAR = "/etc/taskbar.conf";

std::vector<std::string> pin_ids() {
    const LauncherState& st = launcher_state();
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < st.pin_count; ++i) out.push_back(st.pin_ids[i]);
    return out;
}

// Bundles with these ids (bundle "<id>.bdl", name = id) and the all-apps list.
void apps(fixture::Root& root, const std::vector<std::string>& ids) {
    root.mkdir("/etc");
    for (const std::string& id : ids) root.bundle(id + ".bdl", "name=" + id + "\n");
    apps_scan("/apps", false);
    LauncherState& st = launcher_state();
    st.all_apps_count = apps_search("", st.all_apps, LAUNCHER_ALL_APPS);
}

std::uint64_t app(const std::string& bundle) {
    for (std::uint64_t i = 0; i < apps_count(); ++i) {
        if (bundle == apps_bundle_name(i)) return i;
    }
    ADD_FAILURE() << "no bundle " << bundle;
    return 0;
}

TEST(Pins, PinId) {
    fixture::Root root;
    root.bundle("calc.old.bdl", "name=A\n");
    root.bundle(std::string(30, 'l') + ".bdl", "name=B\n");
    apps_scan("/apps", false);
    char id[24];
    launcher_pin_id(app("calc.old.bdl"), id);
    EXPECT_STREQ(id, "calc");
    launcher_pin_id(app(std::string(30, 'l') + ".bdl"), id);
    EXPECT_EQ(std::string(id), std::string(23, 'l'));
}

TEST(Pins, Load) {
    struct Case {
        const char* name;
        std::string file;  // "<none>": no file
        bool loaded;
        std::vector<std::string> ids;
    } cases[] = {
        {"missing", "<none>", false, {}},
        {"key_only", "pins=", false, {}},
        {"empty_list", "pins=\n", true, {}},
        {"empty_items", "# c\npins=a,,b\nx=1\n", true, {"a", "b"}},
        {"long_item_split",
         "pins=" + std::string(30, 'q') + "\n",
         true,
         {std::string(23, 'q'), std::string(7, 'q')}},
        {"not_line_start", "xpins=a\n", false, {}},
        {"second_line", "x=1\npins=a\n", true, {"a"}},
        {"crlf", "pins=a,b\r\n", true, {"a", "b\r"}},
        {"blanks_kept", "pins= a ,b", true, {" a ", "b"}},
        {"first_line_wins", "pins=a\npins=b\n", true, {"a"}},
    };
    for (const Case& c : cases) {
        fixture::Root root;
        if (c.file != "<none>") root.put(PINS, c.file);
        launcher_pins_load();
        EXPECT_EQ(launcher_state().pins_loaded, c.loaded) << c.name;
        EXPECT_EQ(pin_ids(), c.ids) << c.name;
    }
}

TEST(Pins, LoadLimits) {
    fixture::Root root;
    std::string many = "pins=";
    for (int i = 0; i < 30; ++i) many += (i ? "," : "") + std::to_string(i);
    root.put(PINS, many + "\n");
    launcher_pins_load();
    EXPECT_EQ(launcher_state().pin_count, 24u);
    EXPECT_EQ(pin_ids().back(), "23");

    // Only the first 599 bytes are read.
    fixture::Root root2;
    root2.put(PINS, std::string(589, '#') + "\npins=abcdefgh\n");
    launcher_pins_load();
    EXPECT_EQ(pin_ids(), (std::vector<std::string>{"abcd"}));
}

TEST(Pins, UnpinRewritesTheFile) {
    fixture::Root root;
    apps(root, {"a", "b", "c"});
    root.put(PINS, "# c\npins=a,,b\nx=1\n");
    launcher_pins_load();
    launcher_unpin(app("a.bdl"));
    EXPECT_EQ(root.get(PINS), "pins=b\n");  // other lines are not kept
    launcher_unpin(app("a.bdl"));           // nothing to remove: written again
    EXPECT_EQ(root.get(PINS), "pins=b\n");
    EXPECT_EQ(root.kernel().count(plat::L_RENAME), 2u);
    launcher_unpin(app("b.bdl"));
    EXPECT_EQ(root.get(PINS), "pins=\n");
}

TEST(Pins, UnpinWithoutPinsSeedsTheAllAppsList) {
    fixture::Root root;
    apps(root, {"calc", "files", "term"});
    launcher_unpin(app("files.bdl"));
    EXPECT_EQ(root.get(PINS), "pins=calc,term\n");
    EXPECT_TRUE(launcher_state().pins_loaded);
}

TEST(Pins, RewritesLeaveNoStrayFilesAndCreateWithMode0644) {
    fixture::Root root;
    apps(root, {"a"});
    launcher_unpin(app("a.bdl"));
    EXPECT_EQ(root.get(PINS), "pins=\n");
    EXPECT_FALSE(root.exists("/etc/.startpins.conf.new"));
    struct stat sb;
    ASSERT_EQ(::stat(root.host(PINS).c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0644u);
    EXPECT_TRUE(root.kernel().open_fds().empty());
}

struct TbCase {
    const char* name;
    std::string before, after;
};

TEST(TaskbarPin, Rewrites) {
    const std::string nine = "pins=1,2,3,4,5,6,7,8,9\n";
    const std::string ten = "pins=1,2,3,4,5,6,7,8,9,10\n";
    const TbCase cases[] = {
        {"append", "pins=files,terminal\n", "pins=files,terminal,calc\n"},
        {"empty_value", "pins=\n", "pins=calc\n"},
        {"no_line_no_lf", "align=center", "align=center\npins=calc\n"},
        {"no_line", "align=center\n", "align=center\npins=calc\n"},
        {"empty_file", "", "pins=calc\n"},
        {"ninth_gets_tenth", nine, "pins=1,2,3,4,5,6,7,8,9,calc\n"},
        {"ten_is_full", ten, ten},
        {"leading_blank_differs", "pins= calc\n", "pins= calc,calc\n"},
        {"already_there", "pins=x,calc,y\n", "pins=x,calc,y\n"},
        {"middle_line", "x=1\npins=a\nother=2\n", "x=1\npins=a,calc\nother=2\n"},
        {"not_line_start", "xpins=a\n", "xpins=a\npins=calc\n"},
        {"empty_entries_count", "pins=a,,b\n", "pins=a,,b,calc\n"},
        {"value_at_end", "pins=a", "pins=a,calc"},
        {"first_line", "pins=a\npins=b\n", "pins=a,calc\npins=b\n"},
        {"key_at_end", "x=1\npins=", "x=1\npins=calc"},
    };
    for (const TbCase& c : cases) {
        fixture::Root root;
        apps(root, {"calc"});
        root.put(TASKBAR, c.before);
        launcher_taskbar_pin(app("calc.bdl"));
        EXPECT_EQ(root.get(TASKBAR), c.after) << c.name;
    }
}

TEST(TaskbarPin, MissingFileIsNotCreated) {
    fixture::Root root;
    apps(root, {"calc"});
    launcher_taskbar_pin(app("calc.bdl"));
    EXPECT_FALSE(root.exists(TASKBAR));
    root.put(TASKBAR, "pins=a\n");
    root.kernel().fail(TASKBAR, plat::sim::Op::Read, plat::e::IO);
    launcher_taskbar_pin(app("calc.bdl"));
    EXPECT_EQ(root.get(TASKBAR), "pins=a\n");
}

// A pins line ending in "\r\n" gets the new id before the '\r', and an id listed last on
// such a line is recognised as present.
TEST(TaskbarPinFault, CrLfLineEnds) {
    const TbCase cases[] = {
        {"insert_before_cr", "pins=a\r\nx=1\r\n", "pins=a,calc\r\nx=1\r\n"},
        {"last_is_present", "pins=a,calc\r\n", "pins=a,calc\r\n"},
        {"empty_value", "pins=\r\n", "pins=calc\r\n"},
        {"cr_inside_value", "pins=a\rb\n", "pins=a\rb,calc\n"},
    };
    for (const TbCase& c : cases) {
        fixture::Root root;
        apps(root, {"calc"});
        root.put(TASKBAR, c.before);
        launcher_taskbar_pin(app("calc.bdl"));
        EXPECT_EQ(root.get(TASKBAR), c.after) << c.name;
    }
}

// A taskbar file longer than the 1,023 bytes read at a time keeps every byte after them.
TEST(TaskbarPinFault, LongFileKeepsItsTail) {
    std::string tail;
    for (int i = 0; tail.size() < 1500; ++i) tail += "# taskbar note " + std::to_string(i) + "\n";
    const TbCase cases[] = {
        {"line_first", "pins=a\n" + tail, "pins=a,calc\n" + tail},
        {"line_late", tail + "pins=a\nend=1\n", tail + "pins=a,calc\nend=1\n"},
        {"no_line", tail + "end=1", tail + "end=1\npins=calc\n"},
        {"present_late", tail + "pins=b,calc\n", tail + "pins=b,calc\n"},
    };
    for (const TbCase& c : cases) {
        fixture::Root root;
        apps(root, {"calc"});
        root.put(TASKBAR, c.before);
        launcher_taskbar_pin(app("calc.bdl"));
        EXPECT_EQ(root.get(TASKBAR), c.after) << c.name;
    }
}

// Pin ids holding a control byte, ',' or '=' are never written into the pin files, so a
// bundle name cannot add keys or entries to the taskbar's configuration.
TEST(PinsFault, UnwritableIdsAreNeverWritten) {
    const std::vector<std::string> evil = {"evil\nheight=1", "a,b", "x=y", "ctl\x01", "tab\t"};
    for (const std::string& id : evil) {
        fixture::Root root;
        root.bundle(id + ".bdl", "name=Evil\n");
        root.bundle("good.bdl", "name=Good\n");
        apps_scan("/apps", false);
        LauncherState& st = launcher_state();
        st.all_apps_count = apps_search("", st.all_apps, LAUNCHER_ALL_APPS);
        ASSERT_EQ(st.all_apps_count, 2u);
        const std::uint64_t bad = app(id + ".bdl");

        root.put(TASKBAR, "height=40\npins=files\n");
        launcher_taskbar_pin(bad);
        EXPECT_EQ(root.get(TASKBAR), "height=40\npins=files\n") << id;

        // Unpinning another app seeds the start pins from the all-apps list: the
        // unwritable id is left out.
        launcher_unpin(app("good.bdl"));
        EXPECT_EQ(root.get(PINS), "pins=\n") << id;
    }
    EXPECT_FALSE(launcher_pin_id_writable(""));
    EXPECT_TRUE(launcher_pin_id_writable("files"));
    EXPECT_TRUE(launcher_pin_id_writable("caf\xc3\xa9"));
}

// Rewrites go through a temporary file and a rename: a write, close or rename that fails
// leaves the old file whole, and the temporary file is removed.
TEST(PinsFault, FailedWritesLeaveTheOldFileAndNoTemporaryFile) {
    using Fail = std::function<void(plat::sim::Kernel&)>;
    const auto path = [](plat::sim::Op op) {
        return [op](plat::sim::Kernel& k) { k.fail("/etc/*", op, plat::e::NOSPC); };
    };
    struct Case {
        const char* name;
        Fail unpin, taskbar;  // armed just before the unpin and before the taskbar pin
        bool fds_closed;      // an injected close failure leaves the descriptor open
        std::string pins_after = "pins=a,b\n";
    } cases[] = {
        {"write", path(plat::sim::Op::Write), path(plat::sim::Op::Write), true},
        {"rename", path(plat::sim::Op::Rename), path(plat::sim::Op::Rename), true},
        // The unpin's first close is the temporary file's; the taskbar pin closes the
        // taskbar file twice (its two reads) before it.
        {"close", [](plat::sim::Kernel& k) { k.fail_call(plat::L_CLOSE, plat::e::IO, 0, 1); },
         [](plat::sim::Kernel& k) { k.fail_call(plat::L_CLOSE, plat::e::IO, 2, 1); }, false},
        // The taskbar pin's second pass over its file (the one that writes) fails to read:
        // its first pass read the data and the end.
        {"second_read", [](plat::sim::Kernel&) {},
         [](plat::sim::Kernel& k) { k.fail_call(plat::L_READ, plat::e::IO, 2, 1); }, true,
         "pins=b\n"},
    };
    for (const Case& c : cases) {
        fixture::Root root;
        apps(root, {"a", "b", "calc"});
        root.put(PINS, "pins=a,b\n");
        root.put(TASKBAR, "align=center\npins=a\n");
        launcher_pins_load();
        c.unpin(root.kernel());
        launcher_unpin(app("a.bdl"));
        c.taskbar(root.kernel());
        launcher_taskbar_pin(app("calc.bdl"));
        EXPECT_EQ(root.get(PINS), c.pins_after) << c.name;
        EXPECT_EQ(root.get(TASKBAR), "align=center\npins=a\n") << c.name;
        EXPECT_FALSE(root.exists("/etc/.startpins.conf.new")) << c.name;
        EXPECT_FALSE(root.exists("/etc/.taskbar.conf.new")) << c.name;
        if (c.fds_closed) {
            EXPECT_TRUE(root.kernel().open_fds().empty()) << c.name;
        }
    }
}

// Only a missing start pins file means "no pins". One that is there but cannot be opened
// or read (a transient error, no permission, an I/O error, a folder) is left as it is by
// every unpin of the run, which would otherwise replace it with the whole all-apps list;
// the tiles show what could be read (nothing: the first apps). The taskbar file is never
// rewritten from nothing either.
TEST(PinsFault, UnreadablePinsFilesAreNeverReplaced) {
    using Fail = std::function<void(fixture::Root&)>;
    const auto fail = [](const char* glob, plat::sim::Op op, plat::kres err, int times) {
        return [=](fixture::Root& r) { r.kernel().fail(glob, op, err, times); };
    };
    struct Case {
        const char* name;
        Fail arm;
        std::string pins_after;  // the pins file after the unpin
    } cases[] = {
        {"open_again_once", fail(PINS, plat::sim::Op::Open, plat::e::AGAIN, 1), "pins=b,c\n"},
        {"open_denied", fail(PINS, plat::sim::Op::Open, plat::e::ACCES, -1), "pins=b,c\n"},
        {"read_io", fail(PINS, plat::sim::Op::Read, plat::e::IO, -1), "pins=b,c\n"},
        {"read_interrupted", fail(PINS, plat::sim::Op::Read, plat::e::INTR, 1), "pins=b,c\n"},
        {"folder",
         [](fixture::Root& r) {
             ::remove(r.host(PINS).c_str());
             r.mkdir(PINS);
             r.put(std::string(PINS) + "/x", "pins=b,c\n");
         },
         "<folder>"},
        {"mode_000", [](fixture::Root& r) { ::chmod(r.host(PINS).c_str(), 0); }, "pins=b,c\n"},
    };
    for (const Case& c : cases) {
        // Permission bits do not keep the superuser out.
        if (std::string(c.name) == "mode_000" && ::geteuid() == 0) continue;
        fixture::Root root;
        apps(root, {"a", "b", "c", "d"});
        root.put(PINS, "pins=b,c\n");
        root.put(TASKBAR, "pins=b\n");
        c.arm(root);
        launcher_pins_load();
        LauncherState& st = launcher_state();
        EXPECT_FALSE(st.pins_loaded) << c.name;
        EXPECT_TRUE(st.pins_unreadable) << c.name;
        launcher_tiles_fill();
        EXPECT_EQ(st.tile_count, 4u) << c.name;  // the first apps

        launcher_unpin(app("b.bdl"));
        launcher_unpin(app("d.bdl"));
        EXPECT_EQ(st.pin_count, 0u) << c.name;
        EXPECT_FALSE(st.pins_loaded) << c.name;
        EXPECT_EQ(root.kernel().count(plat::L_RENAME), 0u) << c.name;
        if (c.pins_after != "<folder>") {
            ::chmod(root.host(PINS).c_str(), 0644);
            EXPECT_EQ(root.get(PINS), c.pins_after) << c.name;
        }
        EXPECT_FALSE(root.exists("/etc/.startpins.conf.new")) << c.name;
    }

    // The missing file is the one case that seeds from the all-apps list (as before).
    fixture::Root root;
    apps(root, {"a", "b"});
    launcher_pins_load();
    EXPECT_FALSE(launcher_state().pins_unreadable);
    launcher_unpin(app("a.bdl"));
    EXPECT_EQ(root.get(PINS), "pins=b\n");

    // Taskbar pins: an open that fails, once or for good, writes nothing.
    for (const plat::kres err : {plat::e::AGAIN, plat::e::ACCES, plat::e::IO}) {
        fixture::Root tb;
        apps(tb, {"calc"});
        tb.put(TASKBAR, "height=40\npins=files\n");
        tb.kernel().fail(TASKBAR, plat::sim::Op::Open, err, 1);
        launcher_taskbar_pin(app("calc.bdl"));
        EXPECT_EQ(tb.get(TASKBAR), "height=40\npins=files\n") << err;
        EXPECT_EQ(tb.kernel().count(plat::L_RENAME), 0u) << err;
    }
}

TEST(TaskbarConf, Settings) {
    struct Case {
        const char* file;
        std::uint64_t height;
        bool centred;
    } cases[] = {
        {"height=48px\n", 48, false},
        {"height=0\n", 40, false},
        {"height=400\n", 40, false},
        {"height=399\n", 399, false},
        {"height=1e2\n", 12, false},
        {"height=\n", 40, false},
        {"height=abc\n", 40, false},
        {"height=30\nheight=50\n", 50, false},
        {"height=30\nheight=0\n", 30, false},
        {"height 30\n", 40, false},
        {"height= 3 2\r\n", 32, false},
        {"height=99999999999999999999999\n", 40, false},
        {"height=xxxxxxxxxxxxxxxxxxxxxxx5\n", 40, false},  // the digit is byte 24
        {"height=xxxxxxxxxxxxxxxxxxxxxx5\n", 5, false},    // the digit is byte 23
        {"align=center\n", 40, true},
        {"align=Center\n", 40, false},
        {"align=center\r\n", 40, true},
        {"align=center \n", 40, false},
        {"align = center\n", 40, false},
        {"align=center\nalign=left\n", 40, true},
        {"pins=a\nalign=center", 40, true},
        {"", 40, false},
    };
    for (const Case& c : cases) {
        fixture::Root root;
        root.put(TASKBAR, c.file);
        launcher_taskbar_conf_load();
        EXPECT_EQ(launcher_state().taskbar_height, c.height) << "[" << c.file << "]";
        EXPECT_EQ(launcher_state().taskbar_centered, c.centred) << "[" << c.file << "]";
    }
    // Only the first 255 bytes are read.
    fixture::Root root;
    root.put(TASKBAR, std::string(246, '#') + "\nheight=77\n");
    launcher_taskbar_conf_load();
    EXPECT_EQ(launcher_state().taskbar_height, 7u);
}

TEST(StartMenuConf, Style) {
    struct Case {
        std::string file;
        std::uint8_t tile_style;
    } cases[] = {
        {"style=list\n", 0},
        {"# style=list is the plain list\n", 0},
        {"xstyle=listy", 0},
        {"style=tiles\n", 1},
        {"style=lis", 1},
        {std::string(118, '#') + "style=list", 1},  // ends past byte 127
        {std::string(117, '#') + "style=list", 0},
    };
    for (const Case& c : cases) {
        fixture::Root root;
        root.put("/etc/startmenu.conf", c.file);
        launcher_style_load();
        EXPECT_EQ(launcher_state().tile_style, c.tile_style) << c.file;
    }
    fixture::Root root;
    launcher_state().tile_style = 0;
    root.put("/etc/startmenu.conf", "style=tiles\n");
    launcher_style_load();
    EXPECT_EQ(launcher_state().tile_style, 0);  // never set back
}

TEST(Pins, KeyEq) {
    EXPECT_TRUE(launcher_key_eq("align=", 5, "align"));
    EXPECT_FALSE(launcher_key_eq("alig", 4, "align"));
    EXPECT_FALSE(launcher_key_eq("aligns", 6, "align"));
    EXPECT_TRUE(launcher_key_eq("", 0, ""));
}

}  // namespace
