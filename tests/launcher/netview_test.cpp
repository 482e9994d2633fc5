// Network-view mode: per-user file, then INFO, then the kernel's default.
#include "launcher/netview.h"

#include <gtest/gtest.h>

#include <string>

#include "launcher/apps.h"
#include "platform/kcall.h"
#include "tests/launcher/fixture.h"

namespace {

const char* NV = "/users/anna/config/netview";

TEST(Netview, Words) {
    struct Case {
        const char* w;
        std::uint64_t m;
    } cases[] = {{"real", 0},   {"filtered", 1}, {"faked", 2}, {"none", 3}, {"Real", 9},
                 {"none\r", 9}, {"", 9},         {"fake", 9},  {"nonex", 9}};
    for (const Case& c : cases) {
        EXPECT_EQ(apps_net_word(c.w, std::char_traits<char>::length(c.w)), c.m) << c.w;
    }
}

TEST(Netview, PerUserLines) {
    struct Case {
        const char* file;
        const char* app;
        std::uint64_t want;
    } cases[] = {
        {"Calculator faked\n", "Calculator", 2},
        {"calculator faked\n", "Calculator", 9},
        {"Calculator bogus\nCalculator none\n", "Calculator", 3},
        {"Calculator    filtered # comment\n", "Calculator", 1},
        {"Calculator\tfaked\n", "Calculator", 9},  // a tab is no separator
        {"Calculator\n", "Calculator", 9},
        {"# Calculator real\nCalculator real\n", "Calculator", 0},
        {"Calculator faked\r\nCalculator none\r\n", "Calculator", 9},
        {"Calculator faked", "Calculator", 2},  // no final line feed
        {"Text Editor real\n", "Text Editor", 9},
        {"Text real\n", "Text Editor", 9},
        {"Other none\nCalculator filtered\n", "Calculator", 1},
        {"", "Calculator", 9},
    };
    for (const Case& c : cases) {
        fixture::Root root;
        root.put(NV, c.file);
        EXPECT_EQ(apps_net_user("anna", c.app), c.want) << "[" << c.file << "]";
    }
}

TEST(Netview, NoUserOrNoFile) {
    fixture::Root root;
    root.put(NV, "Calculator faked\n");
    EXPECT_EQ(apps_net_user("", "Calculator"), 9u);
    EXPECT_EQ(apps_net_user(nullptr, "Calculator"), 9u);
    EXPECT_EQ(apps_net_user("bert", "Calculator"), 9u);
    root.kernel().fail(NV, plat::sim::Op::Read, plat::e::IO);
    EXPECT_EQ(apps_net_user("anna", "Calculator"), 9u);
}

TEST(Netview, ReadsAtMost8191Bytes) {
    fixture::Root root;
    std::string f = "#" + std::string(8191 - 2 - 12, '.') + "\n";  // comment line
    f += "App faked\nXY";
    ASSERT_EQ(f.size(), 8191u);
    f += "Z none\n";
    root.put(NV, f);
    EXPECT_EQ(apps_net_user("anna", "App"), 2u);
    EXPECT_EQ(apps_net_user("anna", "XYZ"), 9u);
}

TEST(Netview, Precedence) {
    fixture::Root root;
    root.bundle("calc.bdl", "name=Calculator\nnet=none\n");
    root.bundle("plain.bdl", "name=Plain\n");
    root.bundle("real.bdl", "name=Realcase\nnet=Real\n");
    apps_scan("/apps", false);
    const std::uint64_t calc = 0, plain = 1, real = 2;
    ASSERT_STREQ(apps_title(calc), "Calculator");
    ASSERT_STREQ(apps_title(plain), "Plain");
    EXPECT_EQ(apps_net_info(calc), 3u);
    EXPECT_EQ(apps_net_info(plain), 9u);
    EXPECT_EQ(apps_net_info(real), 9u);

    // No user line: INFO decides; no INFO mode either: the kernel (0 by default).
    EXPECT_EQ(apps_net_mode("anna", calc, "Calculator"), 3u);
    EXPECT_EQ(apps_net_mode("anna", plain, "Plain"), 0u);
    EXPECT_EQ(root.kernel().count(plat::K_NETVIEW_DEFAULT), 1u);  // asked only then

    // The user's line comes first.
    root.put(NV, "Calculator faked\nPlain filtered\n");
    EXPECT_EQ(apps_net_mode("anna", calc, "Calculator"), 2u);
    EXPECT_EQ(apps_net_mode("anna", plain, "Plain"), 1u);

    // Kernel answers: 0..3 taken, anything else is mode 0; asked anew every time.
    root.kernel().queue_result(plat::K_NETVIEW_DEFAULT, -1, {2, 7, plat::e::NOSYS, 3, -5000});
    EXPECT_EQ(apps_net_mode("anna", real, "Realcase"), 2u);
    EXPECT_EQ(apps_net_mode("anna", real, "Realcase"), 0u);
    EXPECT_EQ(apps_net_mode("anna", real, "Realcase"), 0u);
    EXPECT_EQ(apps_net_mode("", real, "Realcase"), 3u);
    EXPECT_EQ(apps_net_default(), 0u);
}

// User names that are "..", "." or hold a '/' are never joined into a path: no per-user
// setting is read for them.
TEST(NetviewFault, UnsafeUserNamesReadNoFile) {
    fixture::Root root;
    root.put("/config/netview", "Calculator faked\n");        // /users/../config/netview
    root.put("/users/config/netview", "Calculator faked\n");  // /users/./config/netview
    root.put("/users/a/b/config/netview", "Calculator faked\n");
    root.put("/users/x/config/netview", "Calculator faked\n");
    for (const char* name : {"..", ".", "a/b", "../users/x"}) {
        EXPECT_EQ(apps_net_user(name, "Calculator"), 9u) << name;
    }
    // An ordinary name whose folder begins with dots is fine.
    root.put("/users/..x/config/netview", "Calculator faked\n");
    EXPECT_EQ(apps_net_user("..x", "Calculator"), 2u);
}

}  // namespace
