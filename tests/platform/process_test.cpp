// Starts, opened documents, identity and signals: recorded, never run on the host in
// record mode; run mode starts only executables inside the root.
#include "platform/process.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/platform/sim_test.h"

namespace ktest {
namespace {

using plat::sim::Spawn;

// Checks what starting a program or opening a document returns and what the kernel keeps about it
// in spawns() and docs(). The kernel from the fixture records starts and hands out made-up pids;
// the run-mode tests install one with Spawn::Run, where a start gives a real child that must be
// waited for. Identity and signal calls are checked against the configuration and the test process
// itself.
class ProcessTest : public SimTest {};

TEST_F(ProcessTest, StartsAreRecordedWithFakePids) {
    const char* argv[] = {"/bin/netview", "filtered", "/apps/editor.bdl/start"};
    const plat::kres a = plat::k_start("/apps/calc.bdl/start", nullptr, 0);
    const plat::kres b = plat::k_start("/bin/netview", argv, 3);
    // Made-up pids count up from 20000, one for each recorded start.
    EXPECT_EQ(a, 20000);
    EXPECT_EQ(b, 20001);
    ASSERT_EQ(k->spawns().size(), 2u);
    const auto& s0 = k->spawns()[0];
    EXPECT_EQ(s0.call, plat::K_START);
    EXPECT_EQ(s0.path, "/apps/calc.bdl/start");
    // With no vector the path itself is recorded as the single argument; a given vector is kept as
    // it stands.
    EXPECT_EQ(s0.argv, std::vector<std::string>{"/apps/calc.bdl/start"});
    EXPECT_FALSE(s0.elevated);
    const auto& s1 = k->spawns()[1];
    EXPECT_EQ(s1.argv,
              (std::vector<std::string>{"/bin/netview", "filtered", "/apps/editor.bdl/start"}));
}

TEST_F(ProcessTest, ElevationFlagIsDecodedAndTheOldCallRefusesIt) {
    const char* argv[] = {"/bin/elevate", "/apps/taskmgr.bdl/start"};
    // The count and the elevation flag share one argument. The flag is taken out before the count
    // is used, leaving two words here.
    EXPECT_GT(plat::k_start("/bin/elevate", argv, 2 + plat::START_ELEVATED), 0);
    ASSERT_EQ(k->spawns().size(), 1u);
    EXPECT_TRUE(k->spawns()[0].elevated);
    EXPECT_EQ(k->spawns()[0].argv.size(), 2u);  // the flag is not read as a count
    // Without 1005 the fallback is observable; 1001 with the flag set answers -22.
    k->disable(plat::K_START);
    EXPECT_EQ(plat::k_start("/bin/elevate", argv, 2 + plat::START_ELEVATED), plat::e::NOSYS);
    EXPECT_EQ(plat::k_start_old("/bin/elevate", argv, 2 + plat::START_ELEVATED), plat::e::INVAL);
    // The old call takes the same vector once the flag is dropped, and the record then shows no
    // elevation.
    EXPECT_GT(plat::k_start_old("/bin/elevate", argv, 2), 0);
    EXPECT_EQ(k->spawns().back().call, plat::K_START_OLD);
    EXPECT_FALSE(k->spawns().back().elevated);
}

TEST_F(ProcessTest, VectorsAreBoundedAndChecked) {
    // The vector is null as well, yet the answer is -7 and not a fault, so the count is checked
    // before the vector is read.
    EXPECT_EQ(plat::k_start("/bin/x", nullptr, 65), -7);  // more than 64 words
    const char* holes[] = {"/bin/x", nullptr};
    // A null entry within the count is a fault; it does not end the vector early.
    EXPECT_EQ(plat::k_start("/bin/x", holes, 2), plat::e::FAULT);
    EXPECT_EQ(plat::k_start(nullptr, nullptr, 0), plat::e::FAULT);
    k->queue_result(plat::K_START, -1, {plat::e::NOMEM});
    EXPECT_EQ(plat::k_start("/bin/x", nullptr, 0), plat::e::NOMEM);
}

TEST_F(ProcessTest, RunModeStartsNothingOutsideTheRootOrNotAProgram) {
    auto c = config();
    c.spawn = Spawn::Run;
    k = &plat::sim::Kernel::install(c);
    root.file("/apps/sh.bdl/start", "#!/bin/sh\necho hi\n");
    ::chmod(root.host("/apps/sh.bdl/start").c_str(), 0755);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    root.file("/apps/plain.bdl/start",
              "\x7f"
              "ELF not executable");
    EXPECT_EQ(plat::k_start("/apps/missing.bdl/start", nullptr, 0), plat::e::NOENT);
    EXPECT_EQ(plat::k_start("/apps/sh.bdl/start", nullptr, 0), -8);  // scripts: ENOEXEC
    EXPECT_EQ(plat::k_start("/apps/plain.bdl/start", nullptr, 0), plat::e::ACCES);  // no x bit
    // The climb is clamped, so this names /bin/true inside the root, where there is none.
    EXPECT_EQ(plat::k_start("/../../bin/true", nullptr, 0), plat::e::NOENT);  // host /bin/true
    const char* nv[] = {"/bin/netview", "faked", "/apps/missing.bdl/start"};
    // The first word exists to wrap the third: the program to start is the one named last, and its
    // absence gives the error. The failed start is recorded all the same, with the wrapper in via.
    EXPECT_EQ(plat::k_start("/bin/netview", nv, 3), plat::e::NOENT);
    EXPECT_EQ(k->spawns().back().via, "netview faked");
}

TEST_F(ProcessTest, RunModeStartsAProgramInsideTheRootWithoutAShell) {
    auto c = config();
    c.spawn = Spawn::Run;
    k = &plat::sim::Kernel::install(c);
    // A copy of a harmless host program serves as the bundle's start file.
    root.file("/apps/t.bdl/start", std::string());
    // copy_file creates no directories, so an empty file was put there first, and
    // overwrite_existing is needed to replace it.
    std::filesystem::copy_file("/bin/true", root.host("/apps/t.bdl/start"),
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod(root.host("/apps/t.bdl/start").c_str(), 0755);
    const char* ev[] = {"/bin/elevate", "/apps/t.bdl/start"};
    const plat::kres pid = plat::k_start("/bin/elevate", ev, 2 + plat::START_ELEVATED);
    ASSERT_GT(pid, 0);
    int status = -1;
    // The pid belongs to a real child here. Waiting proves that it ran and also reaps it.
    ASSERT_EQ(::waitpid(static_cast<pid_t>(pid), &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(k->spawns().back().via, "elevate");
    EXPECT_TRUE(k->spawns().back().elevated);
}

TEST_F(ProcessTest, DocumentsAreRecordedAndMissingOnesFail) {
    root.file("/docs/report.txt", "x");
    const std::uint64_t zeros[4] = {};
    EXPECT_EQ(plat::k_open_document("/docs/report.txt", zeros), 20000);
    EXPECT_EQ(plat::k_open_document("/docs/none.txt", zeros), plat::e::NOENT);
    // One non-zero word among the four is enough to make zeros_ok false.
    const std::uint64_t junk[4] = {0, 1, 0, 0};
    plat::k_open_document("/docs/report.txt", junk);
    // The document that was not found has an entry too, with its error as the result.
    ASSERT_EQ(k->docs().size(), 3u);
    EXPECT_TRUE(k->docs()[0].zeros_ok);
    EXPECT_EQ(k->docs()[1].result, plat::e::NOENT);
    EXPECT_FALSE(k->docs()[2].zeros_ok);
}

TEST_F(ProcessTest, IdentityComesFromTheConfiguration) {
    auto c = config();
    // The three ids differ, so a call that answered with the wrong one would show.
    c.uid = 0;
    c.euid = 1001;
    c.ruid = 1002;
    c.netview_default = 2;
    c.fixed_pid = 4242;
    k = &plat::sim::Kernel::install(c);
    EXPECT_EQ(plat::k_session(plat::SESSION_UID), 0);
    EXPECT_EQ(plat::sys_geteuid(), 1001);
    EXPECT_EQ(plat::sys_getuid(), 1002);
    EXPECT_EQ(plat::k_netview_default(), 2);
    EXPECT_EQ(plat::sys_getpid(), 4242);
    // A scripted result goes before the configured value, even for a call without a selector.
    k->queue_result(plat::K_NETVIEW_DEFAULT, -1, {7});
    EXPECT_EQ(plat::k_netview_default(), 7);
}

TEST_F(ProcessTest, IgnoringSigchldIsOnlyRecordedInsideTests) {
    EXPECT_EQ(plat::ignore_sigchld(), 0);
    // The call is counted although the process's real SIGCHLD handling stays as it was.
    EXPECT_EQ(k->count(plat::L_RT_SIGACTION), 1u);
    struct sigaction cur {};
    ::sigaction(SIGCHLD, nullptr, &cur);
    EXPECT_EQ(cur.sa_handler, SIG_DFL);  // the test runner can still wait for children
    EXPECT_EQ(plat::lcall(plat::L_EXIT, 0), plat::e::PERM);  // and is not ended
}

}  // namespace
}  // namespace ktest
