// Settings from the environment and the KELVRA_SIM file.
#include <cstdlib>
#include <fstream>

#include "platform/fs.h"
#include "tests/platform/sim_test.h"

namespace ktest {
namespace {

using plat::sim::Config;

// Checks how the simulator's configuration is assembled from environment variables and an optional
// settings file, and which inputs are refused. Each test starts from an environment holding only a
// fixture root, adds its own variables or file, and reads the outcome from the returned flag, the
// filled Config and the error text. One test also installs a kernel from the result to see a
// configured failure take effect.
class ConfigTest : public ::testing::Test {
  protected:
    FixtureRoot root;
    TempDir tmp{"kelvra-cfg"};
    // The environment belongs to the whole process, so values from the caller's shell or an
    // earlier test would otherwise leak into the next one.
    void SetUp() override {
        for (const char* v : {"KELVRA_ROOT", "KELVRA_SIM", "KELVRA_SCREEN", "KELVRA_HEADS",
                              "KELVRA_UID", "KELVRA_WALLCLOCK", "KELVRA_TIME", "KELVRA_SPAWN",
                              "KELVRA_POWER", "KELVRA_GLYPH", "KELVRA_INDEX_DIR", "KELVRA_FRONTEND",
                              "KELVRA_SCRIPT", "KELVRA_OUT", "KELVRA_MAX_MS"}) {
            ::unsetenv(v);
        }
        ::setenv("KELVRA_ROOT", root.path().c_str(), 1);
    }
    std::string sim_file(const std::string& text) {
        const std::string p = tmp.path() + "/machine.sim";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the configuration is read.
        std::ofstream(p) << text;
        ::setenv("KELVRA_SIM", p.c_str(), 1);
        return p;
    }
};

TEST_F(ConfigTest, DefaultsDescribeAFixedMachine) {
    Config c;
    std::string err;
    ASSERT_TRUE(plat::sim::config_from_env(&c, &err)) << err;
    EXPECT_EQ(c.root, root.path());
    EXPECT_EQ(c.screen_w, 1280u);
    EXPECT_EQ(c.screen_h, 800u);
    EXPECT_EQ(c.uid, 1000u);
    EXPECT_EQ(c.time, plat::sim::Time::Virtual);
    EXPECT_EQ(c.spawn, plat::sim::Spawn::Record);
    EXPECT_EQ(c.frontend, plat::sim::Frontend::Headless);
    EXPECT_EQ(c.max_ms, 600000u);
}

TEST_F(ConfigTest, SimFileAndOverrides) {
    sim_file(
        "# the test machine\nscreen = 1920x1080@2\nheads=0,0,1920,1080 1920,0,1280,1024,0\n"
        "uid=0\neuid=1001\nwallclock=23:30\ntime=virtual\nspawn=record\npower=halt\n"
        "glyph=off\nindex_dir=/docs\ntaskbar_height=48\nshared_buffers=0\nmax_ms=1000\n");
    ::setenv("KELVRA_SCREEN", "1024x768", 1);
    ::setenv("KELVRA_UID", "1005", 1);
    Config c;
    std::string err;
    ASSERT_TRUE(plat::sim::config_from_env(&c, &err)) << err;
    // The variable wins over the file: 1024x768 replaces 1920x1080, while parts it does not
    // mention keep the file's value.
    EXPECT_EQ(c.screen_w, 1024u);
    EXPECT_EQ(c.scale, 2u);  // from the file; the override gave no scale
    ASSERT_EQ(c.heads.size(), 2u);
    EXPECT_EQ(c.heads[1].x, 1920);
    // The optional fifth number of a head sets its valid flag; the second head gives 0 there.
    EXPECT_EQ(c.heads[1].valid, 0);
    EXPECT_EQ(c.uid, 1005u);
    // Overriding the uid sets the effective uid as well, so the file's euid of 1001 does not
    // survive.
    EXPECT_EQ(c.euid, 1005u);
    EXPECT_EQ(c.wall_hour, 23u);
    EXPECT_EQ(c.wall_minute, 30u);
    EXPECT_EQ(c.power, plat::sim::Power::Halt);
    EXPECT_EQ(c.glyph, plat::sim::Glyph::Off);
    EXPECT_EQ(c.index_dir, "/docs");
    EXPECT_EQ(c.taskbar_h, 48u);
    EXPECT_FALSE(c.shared_buffers);
    EXPECT_EQ(c.max_ms, 1000u);
}

TEST_F(ConfigTest, UnknownKeysAndBadValuesAreErrors) {
    // Each text is a one-line file, so besides its reason every error must carry the position
    // ":1:".
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"screne=1280x800\n", "unknown key 'screne'"},
        {"screen=wide\n", "bad value"},
        {"uid=-1\n", "bad value"},
        {"time=sometimes\n", "bad value"},
        {"wallclock=25:00\n", "bad value"},
        {"index_dir=docs\n", "inside the root"},
        {"fail_call=-1 -5\n", "bad value"},
        {"fail_call=0 5\n", "bad value"},
        {"max_calls=0\n", "bad value"},
        {"calls_max_bytes=100\n", "bad value"},
        {"just a line\n", "expected key=value"},
    };
    for (const auto& c : cases) {
        sim_file(c.text);
        Config cfg;
        std::string err;
        EXPECT_FALSE(plat::sim::config_from_env(&cfg, &err)) << c.text;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_NE(err.find(":1:"), std::string::npos) << err;
    }
    ::unsetenv("KELVRA_SIM");
    ::setenv("KELVRA_SPAWN", "shell", 1);
    // With the settings file unset above, the bad variable is the only possible cause, and the
    // error must name it.
    Config cfg;
    std::string err;
    EXPECT_FALSE(plat::sim::config_from_env(&cfg, &err));
    EXPECT_NE(err.find("KELVRA_SPAWN"), std::string::npos);
}

// Every call can be made to fail, read (call 0) as well; the watchdog's call budget and
// the call log's cap are settings.
TEST_F(ConfigTest, FailuresForEveryCallAndTheRunawayLimits) {
    // The failure line makes call 0 return -5 after letting one call through, and does so once;
    // the three reads below trace this as 4, error, 4.
    sim_file("fail_call=0 -5 1 1\nmax_calls=5000\ncalls_max_bytes=8192\n");
    Config c;
    std::string err;
    ASSERT_TRUE(plat::sim::config_from_env(&c, &err)) << err;
    ASSERT_EQ(c.fail_calls.size(), 1u);
    EXPECT_EQ(c.fail_calls[0].nr, 0u);
    EXPECT_EQ(c.max_calls, 5000u);
    EXPECT_EQ(c.calls_max_bytes, 8192u);
    root.file("/etc/theme.conf", "mode=dark\n");
    c.echo_stdout = false;
    plat::sim::Kernel::install(c);
    const plat::kres fd = plat::sys_open("/etc/theme.conf", plat::O_RDONLY_);
    ASSERT_FALSE(plat::is_err(fd));
    char buf[4];
    EXPECT_EQ(plat::sys_read(fd, buf, 4), 4);  // the first read passes
    EXPECT_EQ(plat::sys_read(fd, buf, 4), plat::e::IO);
    // The file has 10 bytes, so a full 4 here also shows that the failed read did not move the
    // position: only 2 bytes would be left after 8.
    EXPECT_EQ(plat::sys_read(fd, buf, 4), 4);  // one failure only
    plat::sys_close(fd);
    plat::sim::Kernel::uninstall();
}

// The settings are tried one after another in the same environment, so each bad value is replaced
// or unset before the next step; otherwise an earlier error could hide the one being tested.
TEST_F(ConfigTest, RootScriptAndFrontendAreChecked) {
    Config c;
    std::string err;
    ::setenv("KELVRA_ROOT", "/", 1);
    // The host's own root directory is refused as the fixture root.
    EXPECT_FALSE(plat::sim::config_from_env(&c, &err));
    ::unsetenv("KELVRA_ROOT");
    EXPECT_FALSE(plat::sim::config_from_env(&c, &err));
    EXPECT_NE(err.find("KELVRA_ROOT is not set"), std::string::npos);
    ::setenv("KELVRA_ROOT", root.path().c_str(), 1);
    ::setenv("KELVRA_FRONTEND", "x11", 1);
    EXPECT_FALSE(plat::sim::config_from_env(&c, &err));
    ::setenv("KELVRA_FRONTEND", "headless", 1);
    ::setenv("KELVRA_SCRIPT", (tmp.path() + "/none.script").c_str(), 1);
    EXPECT_FALSE(plat::sim::config_from_env(&c, &err));
    std::ofstream(tmp.path() + "/bad.script") << "wait 1ms\njump\n";
    ::setenv("KELVRA_SCRIPT", (tmp.path() + "/bad.script").c_str(), 1);
    EXPECT_FALSE(plat::sim::config_from_env(&c, &err));
    // The first script line is valid and "jump" is not, so the error must point at the second.
    EXPECT_NE(err.find("line 2"), std::string::npos) << err;
    ::unsetenv("KELVRA_SCRIPT");
    ::setenv("KELVRA_OUT", (tmp.path() + "/a/b/out").c_str(), 1);
    // An output directory whose parents were not made by this test is still accepted.
    ASSERT_TRUE(plat::sim::config_from_env(&c, &err)) << err;
    EXPECT_EQ(c.out_dir, tmp.path() + "/a/b/out");
}

TEST_F(ConfigTest, RealTimeTakesTheHostWallClockUnlessOneIsGiven) {
    ::setenv("KELVRA_TIME", "real", 1);
    Config c;
    std::string err;
    ASSERT_TRUE(plat::sim::config_from_env(&c, &err)) << err;
    EXPECT_TRUE(c.wall_from_host);
    ::setenv("KELVRA_WALLCLOCK", "08:15", 1);
    // The same Config is filled again while its flag is still true, so the second call has to
    // clear it once a wall clock is given.
    ASSERT_TRUE(plat::sim::config_from_env(&c, &err));
    EXPECT_FALSE(c.wall_from_host);
}

}  // namespace
}  // namespace ktest
