// The fixture-root builder: what it writes is what the program sees through the kernel.
#include <filesystem>

#include "platform/fs.h"
#include "tests/platform/sim_test.h"

namespace ktest {
namespace {

class SupportTest : public SimTest {};

TEST_F(SupportTest, StandardRootHoldsBundlesConfigAndUsers) {
    root.standard();
    bool ok = false;
    EXPECT_EQ(kread("/apps/calc.bdl/INFO", &ok),
              "name=Calculator\ninfo=Adds, subtracts and more\nkeys=math rechner\nicon=#3B7DD8\n");
    EXPECT_TRUE(ok);
    const std::string sym = kread("/apps/calc.bdl/symbol");
    // A 12-byte header comes before 16 x 16 pixels of 4 bytes, 1036 bytes in all. The check is an
    // ASSERT because sym[4] and substr(12, 4) below need that many bytes to be there.
    ASSERT_EQ(sym.size(), 12u + 16 * 16 * 4);
    EXPECT_EQ(sym.substr(0, 4), "ZYMB");
    EXPECT_EQ(static_cast<unsigned char>(sym[4]), 16);
    // The first pixel follows the header at once. Its bytes are the icon colour of INFO, #3B7DD8,
    // in the order red, green, blue, and then 0xFF.
    EXPECT_EQ(sym.substr(12, 4), "\x3B\x7D\xD8\xFF");
    EXPECT_EQ(root.mode("/apps/calc.bdl/start"), 0755u);
    EXPECT_NE(kread("/etc/passwd").find("anna:x:1000:1000:anna:/users/anna:/bin/sh\n"),
              std::string::npos);
    EXPECT_TRUE(root.exists("/users/ben/config"));
    EXPECT_NE(kread("/usr/share/locale/de/messages").find("calc.title=Rechner\n"),
              std::string::npos);
    EXPECT_EQ(kread("/etc/startpins.conf"), "pins=files,terminal,settings\n");
}

TEST_F(SupportTest, FontsAreCopiesInsideTheRoot) {
    if (!have_dejavu()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    ASSERT_TRUE(root.fonts({"sans", "mono", "bold", "serif", "serifb"}));
    plat::KStat st{};
    ASSERT_EQ(plat::sys_stat("/lib/sans.ttf", &st), 0);
    EXPECT_EQ(static_cast<std::uintmax_t>(st.size()),
              std::filesystem::file_size("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    EXPECT_FALSE(std::filesystem::is_symlink(root.host("/lib/mono.ttf")));
    ASSERT_TRUE(root.fonts({"icons"}));
    // The length is given because the literal starts with a NUL: without it the string would be
    // empty, and the comparison would not look at the four bytes.
    EXPECT_EQ(root.read("/lib/icons.ttf").substr(0, 4), std::string("\0\1\0\0", 4));
    EXPECT_FALSE(root.fonts({"unknown-role"}));
}

}  // namespace
}  // namespace ktest
