// System root: every path resolves inside it, with openat2 and with the clamped walk.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/fs.h"
#include "tests/platform/sim_test.h"

namespace ktest {

// Reads a whole file through the platform calls in pieces of up to 512 bytes. ok may be null; when
// given, it tells an empty file from one that did not open, as both return "". The descriptor is
// closed again, so tests can check that none stays open.
std::string kread(const char* path, bool* ok) {
    const plat::kres fd = plat::sys_open(path, plat::O_RDONLY_);
    if (ok != nullptr) *ok = !plat::is_err(fd);
    if (plat::is_err(fd)) return "";
    std::string out;
    char buf[512];
    for (;;) {
        const plat::kres n = plat::sys_read(fd, buf, sizeof buf);
        // A read error ends the loop just as the end of the file does, and what was read so far is
        // returned.
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    plat::sys_close(fd);
    return out;
}

namespace {

using plat::sim::Config;
using plat::sim::Kernel;
using plat::sim::Op;

// Runs every test of the suite with openat2 and again with the walk.
class RootTest : public SimTest, public ::testing::WithParamInterface<bool> {
  protected:
    Config config() override {
        Config c = SimTest::config();
        // The parameter picks the resolver: true forces the clamped walk, false leaves openat2.
        c.resolver_walk = GetParam();
        return c;
    }
    void SetUp() override {
        // The links cover the ways a path could lead out: x is absolute, up climbs higher than its
        // depth, loop points to itself and dangling names a file that does not exist yet. The tree
        // is complete before the base set-up runs.
        root.file("/etc/a", "inside-a")
            .file("/etc/passwd", "root:x:0:0::/root:/bin/sh\n")
            .link("/apps/x", "/etc")
            .link("/apps/up", "../../../etc")
            .link("/apps/loop", "/apps/loop")
            .link("/apps/dangling", "/etc/new-from-link")
            .file("/apps/calc.bdl/INFO", "name=Calculator\n");
        SimTest::SetUp();
    }
};

struct Case {
    const char* path;
    const char* expect;  // content, or nullptr for "does not open"
    plat::kres err;      // expected error when it does not open
};

TEST_P(RootTest, PathsResolveInsideTheRoot) {
    // In "/apps/x/../apps/calc.bdl/INFO" the ".." applies to the link's target: x leads to /etc,
    // one step up is "/", and the bundle is found from there. Cancelling "x/.." in the text would
    // give /apps/apps, which does not exist.
    const Case cases[] = {
        {"/etc/a", "inside-a", 0},
        {"etc/a", "inside-a", 0},  // relative paths start at "/"
        {"/../../etc/a", "inside-a", 0},
        {"/etc/../../../../etc/a", "inside-a", 0},
        {"/../../etc/passwd", "root:x:0:0::/root:/bin/sh\n", 0},
        {"/apps/x/a", "inside-a", 0},   // absolute symlink: the root's /etc
        {"/apps/up/a", "inside-a", 0},  // ".." through a link is clamped as well
        {"/apps/x/../apps/calc.bdl/INFO", "name=Calculator\n", 0},
        {"/etc/shadow", nullptr, plat::e::NOENT},  // present on the host, not in the root
        {"/apps/loop", nullptr, -40},              // ELOOP
        {"/etc/a/b", nullptr, plat::e::NOTDIR},
        {"", nullptr, plat::e::NOENT},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const std::string got = kread(c.path, &ok);
        if (c.expect != nullptr) {
            EXPECT_TRUE(ok) << c.path;
            EXPECT_EQ(got, c.expect) << c.path;
        } else {
            EXPECT_FALSE(ok) << c.path;
            // kread gives no error number, so the path is opened once more to compare it.
            EXPECT_EQ(plat::sys_open(c.path, plat::O_RDONLY_), c.err) << c.path;
        }
    }
    // Successful opens were closed by kread, and failed ones must not leave a descriptor behind,
    // not even one used while walking the path.
    EXPECT_TRUE(k->open_fds().empty());
}

TEST_P(RootTest, HostPasswdIsNeverReadWhenTheRootHasNone) {
    root.file("/etc/passwd", "");
    // Removes the file that the set-up made. A host normally has its own /etc/passwd, so an open
    // that succeeded below would have left the root.
    std::remove(root.host("/etc/passwd").c_str());
    EXPECT_EQ(plat::sys_open("/../../etc/passwd", plat::O_RDONLY_), plat::e::NOENT);
    EXPECT_EQ(plat::sys_open("/apps/x/passwd", plat::O_RDONLY_), plat::e::NOENT);
}

TEST_P(RootTest, CreatedFilesLandInsideWithMode0644) {
    ::umask(077);
    const plat::kword wct = plat::O_WRONLY_ | plat::O_CREAT_ | plat::O_TRUNC_;
    // The parent directory is missing, and O_CREAT makes only the file, never the directories
    // above it.
    const plat::kres fd = plat::sys_open("/../run/svc.cmd", wct, 0777);
    EXPECT_EQ(fd, plat::e::NOENT);  // no /run in the root: nothing is made on the host
    root.dir("/run");
    const plat::kres fd2 = plat::sys_open("/../run/svc.cmd", wct, 0777);
    ASSERT_FALSE(plat::is_err(fd2));
    EXPECT_EQ(plat::sys_write(fd2, "reboot\n", 7), 7);
    plat::sys_close(fd2);
    EXPECT_EQ(root.read("/run/svc.cmd"), "reboot\n");
    // The call asked for 0777, and the umask of 077 would have left 0700. The result is 0644, so
    // neither the request nor the mask decides the mode.
    EXPECT_EQ(root.mode("/run/svc.cmd"), 0644u);
    // Through a dangling absolute link the file is made in the root's /etc.
    const plat::kres fd3 = plat::sys_open("/apps/dangling", wct, 0600);
    ASSERT_FALSE(plat::is_err(fd3));
    plat::sys_close(fd3);
    EXPECT_TRUE(root.exists("/etc/new-from-link"));
    // Asking for 0600 ends in 0644 as well.
    EXPECT_EQ(root.mode("/etc/new-from-link"), 0644u);
    ::umask(022);
}

TEST_P(RootTest, StatGivesTheSizeOfTheRootedFile) {
    plat::KStat st{};
    ASSERT_EQ(plat::sys_stat("/apps/x/a", &st), 0);
    // "inside-a" has 8 bytes.
    EXPECT_EQ(st.size(), 8);
    EXPECT_EQ(plat::sys_stat("/etc/missing", &st), plat::e::NOENT);
    // The file exists, so the fault can come only from the null buffer.
    EXPECT_EQ(plat::sys_stat("/etc/a", nullptr), plat::e::FAULT);
}

TEST_P(RootTest, RenameStaysInsideTheRoot) {
    root.file("/etc/startpins.conf.tmp", "pins=calc\n");
    // The climbing target is clamped to the root's /etc, the directory the source is in, so the
    // rename succeeds.
    EXPECT_EQ(plat::sys_rename("/etc/startpins.conf.tmp", "/../../etc/startpins.conf"), 0);
    EXPECT_EQ(root.read("/etc/startpins.conf"), "pins=calc\n");
    EXPECT_FALSE(root.exists("/etc/startpins.conf.tmp"));
    // The root directory itself cannot be the target.
    EXPECT_EQ(plat::sys_rename("/etc/startpins.conf", "/"), plat::e::INVAL);
    EXPECT_EQ(plat::sys_rename("/etc/none", "/etc/b"), plat::e::NOENT);
}

TEST_P(RootTest, UnlinkStaysInsideTheRootAndRemovesOnlyFiles) {
    root.file("/etc/.startpins.conf.new", "pins=calc\n").file("/etc/keep", "k");
    EXPECT_EQ(plat::sys_unlink("/../../etc/.startpins.conf.new"), 0);
    EXPECT_FALSE(root.exists("/etc/.startpins.conf.new"));
    // A link in the middle of the path is followed; a link as the last part, as further down, is
    // not.
    EXPECT_EQ(plat::sys_unlink("/apps/x/keep"), 0);  // through the link to the root's /etc
    EXPECT_FALSE(root.exists("/etc/keep"));
    EXPECT_EQ(plat::sys_unlink("/etc/none"), plat::e::NOENT);
    EXPECT_EQ(plat::sys_unlink("/apps/calc.bdl"), plat::e::ISDIR);
    // A refused directory keeps its contents.
    EXPECT_TRUE(root.exists("/apps/calc.bdl/INFO"));
    EXPECT_EQ(plat::sys_unlink("/"), plat::e::INVAL);
    EXPECT_EQ(plat::sys_unlink(nullptr), plat::e::FAULT);
    // A link is removed itself, never what it points to.
    EXPECT_EQ(plat::sys_unlink("/apps/x"), 0);
    EXPECT_TRUE(root.exists("/etc/a"));

    // Injected failures leave the file.
    root.file("/etc/b", "b");
    // The rule names the path and the operation and holds for one call. The fail_call rule after
    // it goes by call number and also fails once, so the third attempt removes the file.
    k->fail("/etc/b", Op::Unlink, plat::e::ACCES, 1);
    EXPECT_EQ(plat::sys_unlink("/etc/b"), plat::e::ACCES);
    k->fail_call(plat::L_UNLINK, plat::e::IO);
    EXPECT_EQ(plat::sys_unlink("/etc/b"), plat::e::IO);
    EXPECT_TRUE(root.exists("/etc/b"));
    EXPECT_EQ(plat::sys_unlink("/etc/b"), 0);
    EXPECT_FALSE(root.exists("/etc/b"));
}

// A FIFO, a device or a socket where a file belongs answers an error at once, for every
// kind of open and through links as well; stat still describes the node, and the node
// is left as it was.
TEST_P(RootTest, FifosDevicesAndSocketsAreNeverOpenedAsFiles) {
    const plat::kword wct = plat::O_WRONLY_ | plat::O_CREAT_ | plat::O_TRUNC_;
    // A plain open of a FIFO can block until the other end is opened, and with O_NONBLOCK a
    // read-only open would normally succeed. Both must answer ENXIO here instead.
    const plat::kword flags[] = {plat::O_RDONLY_, plat::O_WRONLY_, plat::O_RDWR_, wct,
                                 plat::O_RDONLY_ | 04000 /* O_NONBLOCK */};
    // The link is made once and dangles until the loop puts a node at its target.
    root.link("/etc/node-link", "/etc/node");
    for (NodeKind kind : {NodeKind::Fifo, NodeKind::CharDevice, NodeKind::Socket}) {
        const std::string why = make_node(root.host("/etc/node"), kind);
        // Making a device node needs privileges the test run may not have, so that kind is skipped
        // with a message; a failure for the other kinds fails the test.
        if (!why.empty() && kind == NodeKind::CharDevice) {
            std::printf("device case skipped: making device nodes needs root: %s\n", why.c_str());
            continue;
        }
        ASSERT_EQ(why, "");
        struct stat before {};
        // lstat describes the node itself, giving the inode and mode to compare with after all the
        // opens.
        ASSERT_EQ(::lstat(root.host("/etc/node").c_str(), &before), 0);
        for (const char* path : {"/etc/node", "/etc/node-link", "/apps/x/node"}) {
            for (plat::kword f : flags) {
                EXPECT_EQ(plat::sys_open(path, f, 0644), -6 /* ENXIO */)
                    << node_kind_name(kind) << " " << path << " flags " << f;
            }
            // With O_DIRECTORY some error is required, but not which one.
            EXPECT_TRUE(plat::is_err(plat::sys_open(path, plat::O_RDONLY_ | plat::O_DIRECTORY_)));
            plat::KStat st{};
            ASSERT_EQ(plat::sys_stat(path, &st), 0) << path;
            std::uint32_t mode = 0;
            // On x86-64 the mode is the 32-bit field at byte 24 of the stat record, after three
            // 8-byte fields. memcpy reads it without relying on alignment.
            std::memcpy(&mode, st.raw + 24, 4);
            // S_IFMT keeps only the file type bits and drops the permissions.
            EXPECT_EQ(mode & S_IFMT, before.st_mode & S_IFMT) << path;
        }
        struct stat after {};
        ASSERT_EQ(::lstat(root.host("/etc/node").c_str(), &after), 0);
        // The same inode and mode show that no open replaced the node with a regular file.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_TRUE(k->open_fds().empty());
    }
    // The kernel's own reader of the taskbar's height takes such a node for a missing file.
    const plat::sim::Image plain = k->desktop();
    ASSERT_EQ(make_node(root.host("/etc/taskbar.conf"), NodeKind::Fifo), "");
    EXPECT_EQ(k->desktop().px, plain.px);
}

// Runs each RootTest twice and names the runs after the resolver in use.
INSTANTIATE_TEST_SUITE_P(Resolver, RootTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "walk" : "openat2"; });

// These tests have no parameter and run once, with the resolver from the fixture's own
// configuration.
class FileTest : public SimTest {};

TEST_F(FileTest, DirectoriesAreListedSortedInBatches) {
    // The names fix the order as plain byte order: the capital M comes before all small letters,
    // and "b.bdl" before "beta.bdl" because the dot sorts before e.
    const char* names[] = {"zeta.bdl", "alpha.bdl", "Mid.bdl", "beta.bdl", "b.bdl"};
    for (const char* n : names) root.dir(std::string("/apps/") + n);
    // Numbers from 100 to 139 keep all these names the same length. Each takes a 48-byte record,
    // so the 40 together need 1920 bytes and cannot fit into one 1024-byte batch.
    for (int i = 0; i < 40; ++i)
        root.dir("/apps/long-name-number-" + std::to_string(100 + i) + ".bdl");
    const plat::kres fd = plat::sys_open("/apps", plat::O_RDONLY_ | plat::O_DIRECTORY_);
    ASSERT_FALSE(plat::is_err(fd));
    std::vector<std::string> seen;
    // The records are read in place through Dirent64 pointers, so the buffer needs their alignment
    // of 8.
    alignas(8) char buf[1024];
    int batches = 0;
    for (;;) {
        const plat::kres n = plat::sys_getdents64(fd, buf, sizeof buf);
        ASSERT_GE(n, 0);
        if (n == 0) break;
        ++batches;
        for (plat::kres at = 0; at < n;) {
            const auto* d = reinterpret_cast<const plat::Dirent64*>(buf + at);
            // A length of 0 would leave the inner loop on the same record forever, so it stops the
            // test.
            ASSERT_GT(d->reclen, 0);
            EXPECT_EQ(d->reclen % 8, 0);
            seen.emplace_back(d->name);
            at += d->reclen;
        }
    }
    plat::sys_close(fd);
    EXPECT_GT(batches, 1);
    // 40 numbered bundles, 5 named ones, "." and "..".
    ASSERT_EQ(seen.size(), 47u);
    EXPECT_EQ(seen[0], ".");
    EXPECT_EQ(seen[1], "..");
    EXPECT_EQ(seen[2], "Mid.bdl");
    EXPECT_EQ(seen[3], "alpha.bdl");
    EXPECT_EQ(seen[4], "b.bdl");
    EXPECT_EQ(seen[5], "beta.bdl");
    EXPECT_EQ(seen.back(), "zeta.bdl");
    // The two dot entries come first by rule and are left out of the order check.
    EXPECT_TRUE(std::is_sorted(seen.begin() + 2, seen.end()));
    EXPECT_TRUE(k->open_fds().empty());
}

TEST_F(FileTest, GetdentsRefusesABufferTooSmallForTheNextRecord) {
    root.dir("/apps/a-rather-long-bundle-name.bdl");
    const plat::kres fd = plat::sys_open("/apps", plat::O_RDONLY_ | plat::O_DIRECTORY_);
    alignas(8) char buf[64];
    // A record is a 19-byte header, the name and its closing zero, rounded up to 8: 21 bytes
    // become 24 for ".", and 22 become 24 for "..".
    EXPECT_EQ(plat::sys_getdents64(fd, buf, 24), 24);  // "." fits exactly
    EXPECT_EQ(plat::sys_getdents64(fd, buf, 24), 24);  // ".."
    EXPECT_EQ(plat::sys_getdents64(fd, buf, 24), plat::e::INVAL);
    // The refused entry was not skipped: it comes now, with 19 + 29 + 1 = 49 bytes rounded up to
    // 56.
    EXPECT_EQ(plat::sys_getdents64(fd, buf, sizeof buf), 56);
    EXPECT_EQ(plat::sys_getdents64(fd, buf, sizeof buf), 0);
    plat::sys_close(fd);
    const plat::kres f =
        plat::sys_open("/apps/a-rather-long-bundle-name.bdl/../../etc", plat::O_RDONLY_);
    EXPECT_TRUE(plat::is_err(f));
}

TEST_F(FileTest, DescriptorsAreTrackedAndForeignOnesRefused) {
    root.file("/etc/x", "12345");
    const plat::kres a = plat::sys_open("/etc/x", plat::O_RDONLY_);
    const plat::kres b = plat::sys_open("/etc", plat::O_RDONLY_ | plat::O_DIRECTORY_);
    // An open directory counts as a descriptor just like a file.
    EXPECT_EQ(k->open_fds().size(), 2u);
    EXPECT_EQ(plat::sys_close(a), 0);
    EXPECT_EQ(plat::sys_close(a), plat::e::BADF);
    EXPECT_EQ(plat::sys_close(b), 0);
    EXPECT_TRUE(k->open_fds().empty());
    char c;
    // Numbers 0 and 2 are open in the test process, but the kernel did not hand them out. Passing
    // the close of 2 on would take away the test runner's error output.
    EXPECT_EQ(plat::sys_read(0, &c, 1), plat::e::BADF);  // not the program's
    EXPECT_EQ(plat::sys_close(2), plat::e::BADF);
    EXPECT_EQ(plat::sys_open("/etc/x", 040000000 /* O_PATH */), plat::e::INVAL);
}

TEST_F(FileTest, InjectedFailuresAndShortReads) {
    root.file("/etc/theme.conf", "0123456789");
    // The pattern matches theme.conf, and the count of 1 lets the second open succeed.
    k->fail("/etc/the*", Op::Open, plat::e::ACCES, 1);
    EXPECT_EQ(plat::sys_open("/etc/theme.conf", plat::O_RDONLY_), plat::e::ACCES);
    k->short_reads("/etc/theme.conf", 3);
    k->fail("/etc/theme.conf", Op::Read, plat::e::IO, 1);
    const plat::kres fd = plat::sys_open("/etc/theme.conf", plat::O_RDONLY_);
    ASSERT_FALSE(plat::is_err(fd));
    char buf[16];
    // The injected error uses up its one turn and moves nothing; after it the cap of 3 bytes holds
    // for each read, although the buffer takes 16 and the file has 10.
    EXPECT_EQ(plat::sys_read(fd, buf, sizeof buf), plat::e::IO);
    EXPECT_EQ(plat::sys_read(fd, buf, sizeof buf), 3);
    EXPECT_EQ(plat::sys_read(fd, buf, sizeof buf), 3);
    plat::sys_close(fd);
    // A count of -1 never runs out, so both writes fail. The rule covers writes only, which is why
    // the open that creates the file still works.
    k->fail("/etc/*", Op::Write, plat::e::NOSPC, -1);
    const plat::kres w = plat::sys_open("/etc/out", plat::O_WRONLY_ | plat::O_CREAT_, 0);
    EXPECT_EQ(plat::sys_write(w, "x", 1), plat::e::NOSPC);
    EXPECT_EQ(plat::sys_write(w, "x", 1), plat::e::NOSPC);
    plat::sys_close(w);
}

TEST_F(FileTest, StandardOutputIsCaptured) {
    EXPECT_EQ(plat::sys_write(plat::FD_STDOUT, "launcher: ready\n", 16), 16);
    EXPECT_EQ(k->stdout_text(), "launcher: ready\n");
    // Standard output checks its buffer too: a null pointer with a length of 4 is a fault.
    EXPECT_EQ(plat::sys_write(plat::FD_STDOUT, nullptr, 4), plat::e::FAULT);
}

TEST(Root, UnsetSlashAndSystemDirectoriesAreRefused) {
    FixtureRoot fine;
    std::string err;
    EXPECT_TRUE(plat::sim::check_root(fine.path(), &err)) << err;
    for (const char* bad : {"", "/", "/etc", "/usr", "/usr/share", "/home", "/var", "/tmp",
                            "/proc/self", "/run", "/does/not/exist"}) {
        // Cleared for each case so that the message found below comes from this call and not from
        // the one before.
        err.clear();
        EXPECT_FALSE(plat::sim::check_root(bad, &err)) << bad;
        EXPECT_FALSE(err.empty()) << bad;
    }
    // The check goes by where the path leads, not by how it is written.
    EXPECT_FALSE(plat::sim::check_root(fine.path() + "/..//..", &err));  // resolves to "/"
    fine.file("/f", "x");
    EXPECT_FALSE(plat::sim::check_root(fine.host("/f"), &err));  // not a directory
}

TEST(Root, AKernelWithARefusedRootOpensNothing) {
    Config c;
    c.root = "/";
    c.echo_stdout = false;
    // Installing succeeds even with a refused root; root_ok() reports it, and path calls then
    // answer ACCES although the host has the file.
    Kernel& k = Kernel::install(c);
    EXPECT_FALSE(k.root_ok());
    EXPECT_EQ(plat::sys_open("/etc/passwd", plat::O_RDONLY_), plat::e::ACCES);
    plat::KStat st{};
    EXPECT_EQ(plat::sys_stat("/etc/passwd", &st), plat::e::ACCES);
    // There is no fixture here to take the kernel down, so the test does it before the next one
    // runs.
    Kernel::uninstall();
}

}  // namespace
}  // namespace ktest
