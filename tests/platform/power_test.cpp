// Power, standby and the power key: recorded only; there is no path to the host's
// reboot or sync. The guard is checked with harmless denied calls, never with reboot.
#include "platform/power.h"

#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/window.h"
#include "tests/platform/sim_test.h"

namespace ktest {
namespace {

class PowerTest : public SimTest {
  protected:
    TempDir out{"kelvra-out"};
    plat::sim::Config config() override {
        auto c = SimTest::config();
        c.out_dir = out.path();
        return c;
    }
    std::string power_log() {
        plat::sim::Kernel::uninstall();  // closes the output files
        std::FILE* f = std::fopen((out.path() + "/power.log").c_str(), "r");
        std::string s;
        if (f != nullptr) {
            char buf[256];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
            std::fclose(f);
        }
        return s;
    }
};

TEST_F(PowerTest, RebootAndSyncAreRecordedAndTheCallerGoesOn) {
    EXPECT_EQ(plat::sys_sync(), 0);
    EXPECT_EQ(plat::sys_reboot(plat::REBOOT_CMD_RESTART), plat::e::PERM);
    EXPECT_EQ(plat::sys_reboot(plat::REBOOT_CMD_POWER_OFF), plat::e::PERM);
    EXPECT_EQ(plat::sys_reboot(0x1234), plat::e::PERM);
    ASSERT_EQ(k->power().size(), 4u);
    EXPECT_EQ(k->power()[0].what, "sync");
    EXPECT_EQ(k->power()[1].what, "restart");
    EXPECT_EQ(k->power()[2].what, "poweroff");
    EXPECT_EQ(k->power()[3].what, "reboot-unknown");
    EXPECT_EQ(power_log(), "sync\nrestart\npoweroff\nreboot-unknown 0x1234\n");
}

TEST_F(PowerTest, HaltModeClosesEveryWindow) {
    auto c = config();
    c.power = plat::sim::Power::Halt;
    k = &plat::sim::Kernel::install(c);
    const plat::kres h = plat::win_create(0, 0, 100, 100, "w", 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(plat::sys_reboot(plat::REBOOT_CMD_POWER_OFF), 0);
    plat::WlibOsEvent ev{};
    ASSERT_EQ(plat::win_next_event(static_cast<plat::kword>(h), &ev), 1);
    EXPECT_EQ(ev.type, plat::EV_CLOSE);
}

TEST_F(PowerTest, SessionSelectorsAndThePowerKey) {
    EXPECT_EQ(plat::k_power_key(), 0);
    k->power_key();
    k->power_key();
    EXPECT_EQ(plat::k_power_key(), 1);
    EXPECT_EQ(plat::k_power_key(), 1);
    EXPECT_EQ(plat::k_power_key(), 0);
    EXPECT_EQ(plat::kcall(plat::K_POWERKEY, 53, 0, 0), plat::e::INVAL);
    EXPECT_EQ(plat::k_session(plat::SESSION_THIRD_ACTION), 0);
    // Standby: none yet three times, then "no message"; a scripted result replaces it.
    EXPECT_EQ(plat::k_session(plat::SESSION_STANDBY_RESULT), 0);
    EXPECT_EQ(plat::k_session(plat::SESSION_STANDBY), 0);
    std::vector<plat::kres> polls;
    for (int i = 0; i < 5; ++i) polls.push_back(plat::k_session(plat::SESSION_STANDBY_RESULT));
    EXPECT_EQ(polls, (std::vector<plat::kres>{0, 0, 0, 1, 0}));
    k->queue_standby_result({3});
    plat::k_session(plat::SESSION_STANDBY);
    EXPECT_EQ(plat::k_session(plat::SESSION_STANDBY_RESULT), 3);
    EXPECT_EQ(plat::k_session(77), plat::e::INVAL);
    ASSERT_EQ(k->power().size(), 3u);
    EXPECT_EQ(k->power()[0].what, "third");
    EXPECT_EQ(k->power()[1].what, "standby");
}

TEST_F(PowerTest, GuardDeniesHostPowerAndMountCalls) {
    // Installing the kernel installs the guard. These calls would fail harmlessly
    // without it (bad descriptor, missing mount point); with it they answer EPERM.
    errno = 0;
    EXPECT_EQ(::syscall(SYS_syncfs, -1), -1);
    EXPECT_EQ(errno, EPERM);
    errno = 0;
    EXPECT_EQ(::umount2("/nonexistent-kelvra-mount-point", 0), -1);
    EXPECT_EQ(errno, EPERM);
}

}  // namespace
}  // namespace ktest
