// Users and the current user.
#include "launcher/users.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/launcher.h"
#include "platform/kcall.h"
#include "tests/launcher/fixture.h"

namespace {

// The order of the lines matters. The empty id of emptyid comes before root and must not be read
// as 0. The id 1000x counts as 1000, so anna is found ahead of ben, who has the exact number. The
// line for 1001 has no name, which counts as not found.
const char* DB =
    "\n"
    "nofield:x\n"
    "emptyid:x::0:\n"
    "root:x:0:0:root:/root:/bin/sh\n"
    "anna:x:1000x:1000::/users/anna:/bin/sh\n"
    "ben:x:1000:1000::/users/ben:/bin/sh\n"
    ":x:1001:1001::/:/bin/sh\n"
    "carl:x:1002:1002::/:/bin/sh";  // last line without a line feed

// The capacity includes the terminating zero, so "root" with 3 becomes "ro" and with 1 becomes an
// empty string, and both still count as found.
TEST(Users, Lookups) {
    fixture::Root root;
    root.put("/etc/passwd", DB);
    char name[64];
    struct Case {
        std::uint64_t uid;
        std::uint64_t cap;
        const char* want;  // null: not found
    } cases[] = {
        {0, 64, "root"},     {0, 3, "ro"},       {0, 1, ""},          {1000, 64, "anna"},
        {1001, 64, nullptr}, {1002, 64, "carl"}, {4242, 64, nullptr},
    };
    for (const Case& c : cases) {
        // A known text shows that a failed lookup leaves the caller's buffer untouched.
        std::strcpy(name, "unchanged");
        const bool found = users_name_for_uid(c.uid, name, c.cap);
        EXPECT_EQ(found, c.want != nullptr) << c.uid;
        EXPECT_STREQ(name, c.want ? c.want : "unchanged") << c.uid;
    }
}

// A line feed ends a line and does not open a new one, so "a\nb" and "a\nb\n" both have 2 lines.
TEST(Users, LineAndFieldHelpers) {
    EXPECT_EQ(users_line_count(""), 0u);
    EXPECT_EQ(users_line_count("a\nb"), 2u);
    EXPECT_EQ(users_line_count("a\nb\n"), 2u);
    EXPECT_EQ(users_line_count("\n\n"), 2u);
    char out[8];
    // The result is the length after cutting: ten letters into 8 bytes leave 7 and the terminating
    // zero. A line index past the end gives -1, as checked below.
    EXPECT_EQ(users_line("a\nbcdefghijk\n", 1, out, sizeof out), 7);
    EXPECT_STREQ(out, "bcdefgh");
    EXPECT_EQ(users_line("a\nb\n", 2, out, sizeof out), -1);
    // Fields count from 0. An empty field between two colons exists and gives true, while a
    // missing one gives false; both leave an empty string.
    EXPECT_TRUE(users_field("a:b::d", 2, out, sizeof out));
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(users_field("a:b::d", 3, out, sizeof out));
    EXPECT_STREQ(out, "d");
    EXPECT_FALSE(users_field("a:b", 2, out, sizeof out));
    EXPECT_STREQ(out, "");
}

// A failed read must not be remembered: neither the missing file nor the empty one may stop the
// third lookup from finding root.
TEST(Users, MissingOrEmptyDatabaseIsTriedAgain) {
    fixture::Root root;
    char name[16];
    EXPECT_FALSE(users_name_for_uid(0, name, sizeof name));
    root.put("/etc/passwd", "");
    EXPECT_FALSE(users_name_for_uid(0, name, sizeof name));
    root.put("/etc/passwd", "root:x:0:0::/:/bin/sh\n");
    EXPECT_TRUE(users_name_for_uid(0, name, sizeof name));
    // Once read, the text is kept.
    root.put("/etc/passwd", "admin:x:0:0::/:/bin/sh\n");
    EXPECT_TRUE(users_name_for_uid(0, name, sizeof name));
    EXPECT_STREQ(name, "root");
}

// Places one entry right up to the limit and the next one just behind it, so a limit that is off
// by one byte shows.
TEST(Users, OnlyTheFirst4095BytesAndLinesOf255) {
    fixture::Root root;
    std::string db;
    const std::string edge = "edge:x:7:7::/:/bin/sh\n";  // ends exactly at byte 4,095
    while (db.size() < 4095) db += "#" + std::string(60, '-') + "\n";
    // The entry is 22 bytes long, so the filler is cut to 4,073. That falls inside a filler line,
    // and the line feed set next makes the entry start a line of its own.
    db.resize(4095 - edge.size());
    db.back() = '\n';
    db += edge;
    ASSERT_EQ(db.size(), 4095u);
    // Starts at offset 4,095, the first byte that is not read, so uid 8 has to stay unknown.
    db += "late:x:8:8::/:/bin/sh\n";
    db += std::string(300, 'L') + ":x:9:9\n";
    root.put("/etc/passwd", db);
    char name[16];
    EXPECT_TRUE(users_name_for_uid(7, name, sizeof name));
    EXPECT_FALSE(users_name_for_uid(8, name, sizeof name));

    // A line longer than 255 bytes: its id field lies beyond what is looked at.
    fixture::Root root2;
    // Both lines carry uid 9, so the name tells which one matched. A match on the long line would
    // fill the buffer with the letter L.
    root2.put("/etc/passwd", std::string(300, 'L') + ":x:9:9\nshort:x:9:9\n");
    EXPECT_TRUE(users_name_for_uid(9, name, sizeof name));
    EXPECT_STREQ(name, "short");
}

TEST(Users, CurrentUid) {
    plat::sim::Config cfg;
    cfg.uid = 1234;
    cfg.euid = 77;
    fixture::Root root(cfg);
    EXPECT_EQ(users_current_uid(), 1234u);
    // Three answers for the next three calls: 0 and the error both fall back to the effective uid
    // 77, and 5 is taken as it is.
    root.kernel().queue_result(plat::K_SESSION, 8, {0, plat::e::NOSYS, 5});
    EXPECT_EQ(users_current_uid(), 77u);  // 0 counts as no answer
    EXPECT_EQ(users_current_uid(), 77u);
    EXPECT_EQ(users_current_uid(), 5u);
}

TEST(Users, RefreshTracesOnlyOnChange) {
    plat::sim::Config cfg;
    cfg.uid = 1000;
    fixture::Root root(cfg);
    root.put("/etc/passwd", "anna:x:1000:1000::/:/bin/sh\n");
    launcher_state().trace_on = 1;
    // Two refreshes with the same user must give a single line; the second finds nothing changed.
    std::string out = fixture::capture_stdout([] {
        launcher_user_refresh();
        launcher_user_refresh();
    });
    EXPECT_EQ(out, "launcher: uid=1000 user=anna\n");
    EXPECT_STREQ(launcher_state().user_name, "anna");

    // A user id with no line: an empty name, and still the trace line.
    root.kernel().queue_result(plat::K_SESSION, 8, {4242});
    out = fixture::capture_stdout([] { launcher_user_refresh(); });
    EXPECT_EQ(out, "launcher: uid=4242 user=\n");
    EXPECT_STREQ(launcher_state().user_name, "");
}

// A name is refused when it is null, empty, exactly one or two dots, or contains a slash. Dots
// elsewhere are fine, so "..x" passes while "../x" fails on its slash.
TEST(Users, PathSafeNames) {
    for (const char* ok : {"anna", "..x", ".x", "a.b", "x.."})
        EXPECT_TRUE(users_name_path_safe(ok)) << ok;
    for (const char* bad : {"", ".", "..", "a/b", "/", "../x"}) {
        EXPECT_FALSE(users_name_path_safe(bad)) << bad;
    }
    EXPECT_FALSE(users_name_path_safe(nullptr));
}

}  // namespace
