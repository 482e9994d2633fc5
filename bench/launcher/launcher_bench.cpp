// The start menu in-process on the benchmark root (the demo root with a file index of
// about 2,000 entries) through the simulated kernel, virtual time: one keystroke in the
// search field to the presented frame (the key routed into the field and painted, the
// search over apps and files, the rebuild, the paint and the present), alternating a
// letter and Backspace, with the bytes presented per keystroke; and the start-up up to
// the first presented frame in-process.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/run.h"
#include "platform/sim/sim.h"

namespace {

// The root is a copy for this run only: removed when the process exits, and on the
// signals a failed or interrupted run ends with (the handler runs rm -rf in a child,
// which is what a signal handler may safely do, then lets the signal take its course).
// Only the process that made it removes it, not a child forked on the way.
char g_root[64];
pid_t g_owner = 0;

extern "C" void remove_root_on_signal(int sig) {
    const pid_t pid = ::getpid() == g_owner ? ::fork() : -1;
    if (pid == 0) {
        char rm[] = "/bin/rm", rf[] = "-rf", dashes[] = "--";
        char* argv[] = {rm, rf, dashes, g_root, nullptr};
        char* envp[] = {nullptr};
        ::execve(rm, argv, envp);
        ::_exit(127);
    }
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    ::raise(sig);  // the handler was reset to the default action
}

struct RootCopy {
    std::string path;
    RootCopy() {
        char tmpl[] = "/tmp/kelvra-bench-launcher-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) std::abort();
        path = tmpl;
        std::snprintf(g_root, sizeof g_root, "%s", tmpl);
        g_owner = ::getpid();
        struct sigaction sa {};
        sa.sa_handler = remove_root_on_signal;
        sa.sa_flags = SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
            ::sigaction(sig, &sa, nullptr);
        const std::string cmd =
            std::string(KELVRA_SOURCE_DIR) + "/bench/launcher/make-bench-root.sh " + path + " 2000";
        if (std::system(cmd.c_str()) != 0) std::abort();
    }
    ~RootCopy() {
        std::error_code ec;
        if (::getpid() == g_owner) std::filesystem::remove_all(path, ec);
    }
};

const std::string& root() {
    static const RootCopy r;  // destroyed at exit, after the menu that uses it
    return r.path;
}

struct Menu {
    plat::sim::Kernel* k = nullptr;
    std::uint64_t presented = 0;  // bytes of every present since the last reset
    std::uint64_t presents = 0;
    std::uint64_t first_of = ~std::uint64_t{0};  // the present whose time is taken
    std::chrono::steady_clock::time_point first_at;
    std::vector<std::uint64_t> words;
    std::vector<const char*> argv;

    Menu() {
        plat::sim::Config cfg;
        cfg.root = root();
        cfg.screen_w = 1280;
        cfg.screen_h = 800;
        cfg.index_dir = "/";
        cfg.echo_stdout = false;
        cfg.log_cap = 0;
        cfg.max_ms = 1ull << 50;  // no watchdog: the benchmark decides how long it runs
        cfg.max_steps = 1ull << 50;
        k = &plat::sim::Kernel::install(cfg);
        k->on_present([this](plat::sim::Kernel&, plat::kword, int, int, int w, int h) {
            presented += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4;
            if (presents++ == first_of) first_at = std::chrono::steady_clock::now();
        });
        launcher_state_reset();
        static const char* self = "/apps/launcher.bdl/start";
        words = {1, reinterpret_cast<std::uint64_t>(self)};
        if (launcher_startup(reinterpret_cast<const plat::ArgBlock*>(words.data())) != 0)
            std::abort();
    }
};

// state.range(0): 0 alternates between the tile view and a result list ("" and "n");
// 1 types within a result list ("n" and "no").
void BM_Keystroke(benchmark::State& state) {
    static Menu m;  // one launcher per process: its tables are the process's
    const bool within = state.range(0) == 1;
    if (within) m.k->key_bytes(0, "n");
    launcher_pass();
    launcher_pass();
    m.presented = 0;
    m.presents = 0;
    m.first_of = ~std::uint64_t{0};
    std::uint64_t keys = 0;
    std::vector<double> echo;  // seconds from each key's pass to its first present
    for (auto _ : state) {
        if (keys % 2 == 0) {
            m.k->key_bytes(0, within ? "o" : "n");
        } else {
            m.k->key(0, plat::sim::Key::Bs);
        }
        m.first_of = m.presents;
        const auto t0 = std::chrono::steady_clock::now();
        launcher_pass();  // the key into the field, its frame; the search
        launcher_pass();  // the rebuild with the results, its frame
        if (m.presents > m.first_of)
            echo.push_back(std::chrono::duration<double>(m.first_at - t0).count());
        ++keys;
    }
    if (launcher_state().window_open == 0) state.SkipWithError("the window was hidden");
    if (keys % 2 == 1) {  // back to where the next case starts
        m.k->key(0, plat::sim::Key::Bs);
        launcher_pass();
        launcher_pass();
    }
    if (within) {
        m.k->key(0, plat::sim::Key::Bs);
        launcher_pass();
        launcher_pass();
    }
    state.counters["bytes_per_key"] =
        benchmark::Counter(static_cast<double>(m.presented) / static_cast<double>(keys));
    state.counters["presents_per_key"] =
        benchmark::Counter(static_cast<double>(m.presents) / static_cast<double>(keys));
    state.counters["index"] = benchmark::Counter(static_cast<double>(launcher_state().file_count));
    // The median time from the key's pass to its first present: the key routed into the
    // field and the echo frame painted and presented.
    if (!echo.empty()) {
        std::nth_element(echo.begin(), echo.begin() + echo.size() / 2, echo.end());
        state.counters["echo_us"] = benchmark::Counter(echo[echo.size() / 2] * 1e6);
    }
}
BENCHMARK(BM_Keystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
