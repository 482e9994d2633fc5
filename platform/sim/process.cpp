// Processes, identity, power and session: starts and opened documents are recorded
// (and run only in the opt-in run mode, only for executables inside the root), the
// user ids come from the configuration, reboot and sync never reach the host.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/power.h"
#include "platform/sim/state.h"

namespace plat::sim::detail {

namespace {

// The length limit handed to mem_cstr for paths and for each argument word.
constexpr std::size_t PATH_MAX_K = 4095;
// do_start refuses a larger count before it reads a single argument word.
constexpr kword MAX_ARGS = 64;

// Keeps the record in memory and writes the same one to the power log, stamped with the simulated
// clock in milliseconds.
void add_power(State& s, const std::string& what, kword arg) {
    PowerRecord r{what, arg, clock_now_ns(s) / 1000000};
    s.power.push_back(r);
    out_power(s, r);
}

// Starts the executable at a Kelvra path with posix_spawn: no shell, no privilege
// change, a sanitised environment, the root as working directory.
kres run_program(State& s, const std::string& kpath, const std::vector<std::string>& argv) {
    const int fd = root_open(s, kpath, O_RDONLY, 0);
    if (fd < 0) return fd;
    struct stat st;
    char magic[4] = {};
    kres err = 0;
    // Takes only a regular file with at least one execute bit set; a directory is refused here
    // even though its execute bits are usually on.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0) {
        err = e::ACCES;
    } else if (::pread(fd, magic, 4, 0) != 4 || std::memcmp(magic,
                                                            "\x7f"
                                                            "ELF",
                                                            4) != 0) {
        err = -ENOEXEC;  // scripts would run a host interpreter: only programs are started
    }
    char self[64], host[PATH_MAX];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (err == 0) {
        // Asks the kernel where the open descriptor really points, after symbolic links are
        // resolved. readlink adds no terminator, so the string is built from the returned length.
        const ssize_t n = ::readlink(self, host, sizeof host - 1);
        // The trailing slash matters: with a root of /a/root, a file in /a/root2 would pass a test
        // for the bare prefix.
        const std::string prefix = s.root_real + "/";
        if (n <= 0 || std::string(host, static_cast<std::size_t>(n)).rfind(prefix, 0) != 0) {
            err = e::ACCES;
        }
    }
    if (err != 0) {
        ::close(fd);
        return err;
    }
    std::vector<std::string> env = {"KELVRA_ROOT=" + s.root_real, "PATH=" + s.root_real + "/bin"};
    std::vector<char*> av, ev;
    // av and ev hold bare pointers into the strings of argv and env, so neither vector may change
    // before posix_spawn returns. Both pointer lists must end in a null.
    for (const auto& w : argv) av.push_back(const_cast<char*>(w.c_str()));
    av.push_back(nullptr);
    for (const auto& w : env) ev.push_back(const_cast<char*>(w.c_str()));
    ev.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t at;
    posix_spawn_file_actions_init(&fa);
    // The child reads nothing from the simulator's own standard input.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, s.root_real.c_str());
    posix_spawnattr_init(&at);
    // An empty mask is given explicitly, since a child would otherwise inherit the signals blocked
    // in the calling thread.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&at, &none);
    // Group 0 makes the child the leader of a new process group, so a signal sent to the
    // simulator's group, such as a terminal interrupt, does not reach it.
    posix_spawnattr_setpgroup(&at, 0);
    // The mask and group set above take effect only through these flags. RESETIDS sets the child's
    // effective ids to the real ones.
    posix_spawnattr_setflags(&at,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_RESETIDS);
    pid_t pid = 0;
    // The descriptor's own name: what was checked is what runs.
    const int r = ::posix_spawn(&pid, self, &fa, &at, av.data(), ev.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    ::close(fd);
    // posix_spawn returns a positive error number rather than setting errno, so it is negated here
    // to match the kernel convention used by the callers.
    return r == 0 ? pid : -static_cast<kres>(r);
}

// Reads the path, the argument list and the packed word a[2], whose low 16 bits are the count,
// then runs or only records the start. An unreadable path returns before anything is recorded;
// later failures, such as too many arguments, are still recorded with their result.
kres do_start(State& s, std::uint32_t call, const kword* a) {
    SpawnRecord rec;
    rec.call = call;
    if (a[0] == 0 || !mem_cstr(a[0], PATH_MAX_K, &rec.path)) return e::FAULT;
    s.note = rec.path;
    const kword count = a[2] & 0xFFFF;
    rec.elevated = (a[2] & START_ELEVATED) != 0;
    kres result = 0;
    if (count > MAX_ARGS) {
        result = -7;  // E2BIG
    } else if (a[1] != 0) {
        // The list is an array of 8-byte pointers in the program's memory. The first null or
        // unreadable one ends the loop with a fault, leaving the words read so far in the record.
        for (kword i = 0; i < count && result == 0; ++i) {
            kword p = 0;
            std::string word;
            if (!mem_read(&p, a[1] + i * 8, 8) || p == 0 || !mem_cstr(p, PATH_MAX_K, &word)) {
                result = e::FAULT;
            } else {
                rec.argv.push_back(word);
            }
        }
    }
    // With no argument list, or none of its words read, the program's own path stands in as
    // argument zero. This also guarantees that argv has a first element.
    if (rec.argv.empty()) rec.argv.push_back(rec.path);
    // The older call knows nothing of the elevation flag.
    if (result == 0 && call == K_START_OLD && rec.elevated) result = e::INVAL;
    if (result == 0) {
        if (s.cfg.spawn == Spawn::Run) {
            std::string target = rec.path;
            std::vector<std::string> argv = rec.argv;
            // The network-view and elevation programs are played by the kernel itself.
            for (int depth = 0; depth < 2; ++depth) {
                // Peels off one wrapper per round, at most two. From "/bin/elevate /bin/netview v
                // /bin/app" the first round leaves "/bin/netview v /bin/app" and the second
                // "/bin/app", with via reading "elevate netview v". The record keeps the original
                // path and arguments.
                if (target == "/bin/netview" && argv.size() >= 3) {
                    rec.via += (rec.via.empty() ? "" : " ") + std::string("netview ") + argv[1];
                    target = argv[2];
                    argv.assign(argv.begin() + 2, argv.end());
                } else if (target == "/bin/elevate" && argv.size() >= 2) {
                    rec.via += (rec.via.empty() ? "" : " ") + std::string("elevate");
                    target = argv[1];
                    argv.assign(argv.begin() + 1, argv.end());
                }
            }
            result = run_program(s, target, argv);
        } else {
            // When not running, the start counts as successful and gets an invented process id; no
            // check is made that the file exists.
            result = s.next_pid++;
        }
    }
    rec.result = result;
    s.spawns.push_back(rec);
    out_spawn(s, rec);
    return result;
}

// Nothing is ever launched here. The document is opened with O_PATH just to learn whether it
// exists inside the root; success yields an invented process id, failure the error from root_open.
// Either way it is recorded.
kres do_open_doc(State& s, const kword* a) {
    DocRecord rec;
    if (a[0] == 0 || !mem_cstr(a[0], PATH_MAX_K, &rec.path)) return e::FAULT;
    s.note = rec.path;
    std::uint8_t zeros[32];
    rec.zeros_ok = a[1] != 0 && mem_read(zeros, a[1], sizeof zeros);
    // Once zeros_ok is false it stays false, so a missing or unreadable block is reported the same
    // way as one with a non-zero byte.
    for (auto b : zeros) rec.zeros_ok = rec.zeros_ok && b == 0;
    const int fd = root_open(s, rec.path, O_PATH, 0);
    if (fd >= 0) {
        ::close(fd);
        rec.result = s.next_pid++;
    } else {
        rec.result = fd;
    }
    s.docs.push_back(rec);
    out_doc(s, rec);
    return rec.result;
}

kres do_sigaction(State& s, const kword* a) {
    // The fourth argument is the size of the signal set, which must be 8 bytes as for the Linux
    // call.
    if (a[3] != 8) return e::INVAL;
    KSigaction act{};
    if (a[1] != 0 && !mem_read(&act, a[1], sizeof act)) return e::FAULT;
    // Only ignoring (or restoring) SIGCHLD is ever applied, and only in the product
    // binary: a test runner that ignores SIGCHLD loses its waitpid.
    if (s.cfg.apply_signals && a[0] == SIGCHLD_ && a[1] != 0 && act.handler <= SIG_IGN_) {
        struct sigaction sa {};
        sa.sa_handler = act.handler == SIG_IGN_ ? SIG_IGN : SIG_DFL;
        ::sigaction(SIGCHLD, &sa, nullptr);
    }
    if (a[2] != 0) {
        // No handler is remembered between calls, so the old action is reported as a zeroed
        // record.
        KSigaction old{};
        if (!mem_write(a[2], &old, sizeof old)) return e::FAULT;
    }
    return 0;
}

kres do_session(State& s, const kword* a) {
    switch (a[0]) {
        case SESSION_UID:
            return static_cast<kres>(s.cfg.uid);
        case SESSION_THIRD_ACTION:
            add_power(s, "third", 0);
            return 0;
        case SESSION_STANDBY:
            add_power(s, "standby", 0);
            // A prepared script is used for one standby and then cleared. Without one, the default
            // queue makes four result queries return 0, 0, 0 and 1 in turn.
            if (!s.standby_script.empty()) {
                s.standby_queue = s.standby_script;
                s.standby_script.clear();
            } else {
                s.standby_queue = {0, 0, 0, 1};
            }
            return 0;
        case SESSION_STANDBY_RESULT:
            // An exhausted queue, or a query before any standby, answers 0 without an error.
            if (s.standby_queue.empty()) return 0;
            {
                const kres r = s.standby_queue.front();
                s.standby_queue.pop_front();
                return r;
            }
        default:
            return e::INVAL;
    }
}

// The request is recorded before the power setting is looked at, so refused requests show up too.
// Only the two known commands can stop the simulated machine.
kres do_reboot(State& s, const kword* a) {
    const kword cmd = a[0];
    std::string what = cmd == REBOOT_CMD_POWER_OFF ? "poweroff"
                       : cmd == REBOOT_CMD_RESTART ? "restart"
                                                   : "reboot-unknown";
    add_power(s, what, cmd);
    if (s.cfg.power == Power::Halt && what != "reboot-unknown") {
        // The simulated machine stops: every window gets its close event.
        win_close_all(s);
        return 0;
    }
    return e::PERM;  // as for a program without the privilege: the caller goes on
}

}  // namespace

kres proc_call(State& s, std::uint32_t nr, const kword* a) {
    switch (nr) {
        case L_GETPID:
            // A configured id keeps logs the same from run to run; 0 means the host's real process
            // id.
            return s.cfg.fixed_pid != 0 ? s.cfg.fixed_pid : ::getpid();
        case L_GETUID:
            return static_cast<kres>(s.cfg.ruid);
        case L_GETEUID:
            return static_cast<kres>(s.cfg.euid);
        case L_RT_SIGACTION:
            return do_sigaction(s, a);
        case L_EXIT:
            if (s.booted) {
                // finish must come before _exit, which skips destructors and stdio flushing. Only
                // the low 8 bits become the exit status, so 256 ends as 0.
                finish(a[0]);
                ::_exit(static_cast<int>(a[0] & 0xFF));
            }
            return e::PERM;  // never ends a test runner
        case L_SYNC:
            add_power(s, "sync", 0);
            return 0;
        case L_REBOOT:
            return do_reboot(s, a);
        case K_START:
        case K_START_OLD:
            return do_start(s, nr, a);
        case K_OPEN_DOC:
            return do_open_doc(s, a);
        case K_NETVIEW_DEFAULT:
            return s.cfg.netview_default;
        case K_SESSION:
            return do_session(s, a);
        case K_POWERKEY:
            // Each successful poll uses up one press counted by Kernel::power_key, so two presses
            // answer 1 twice and then 0.
            if (a[0] != POWERKEY_SEL) return e::INVAL;
            if (s.power_presses == 0) return 0;
            --s.power_presses;
            return 1;
        default:
            return e::NOSYS;
    }
}

}  // namespace plat::sim::detail

namespace plat::sim {

void Kernel::power_key() {
    ++detail::g->power_presses;
}

// If a standby is still handing out results, the new ones replace the rest at once; otherwise they
// wait for the next standby request in do_session.
void Kernel::queue_standby_result(std::vector<kres> results) {
    auto& s = *detail::g;
    s.standby_script.assign(results.begin(), results.end());
    if (!s.standby_queue.empty()) {
        s.standby_queue = s.standby_script;
        s.standby_script.clear();
    }
}

}  // namespace plat::sim
