// The visible front-end for real: the launcher binary with KELVRA_FRONTEND=sdl on a
// private Xvfb server, driven with xdotool (real X input through XTEST), seen through
// root-window screenshots (xwd, else ImageMagick's import), and closed the way a window
// manager closes a window (WM_DELETE_WINDOW). Skipped where Xvfb is missing; the checks
// that look or send input are skipped where no screenshot tool or no xdotool is there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/memory.h"
#include "platform/sim/sdl/sdl.h"
#include "platform/sim/sim.h"
#include "platform/sim/state.h"
#include "platform/window.h"
#include "tests/support/fixture.h"
#include "tests/support/runner.h"

extern char** environ;

namespace ktest {
namespace {

// What the minimal client program (sdl_min_client) shows: a 480 x 360 window at (40, 40), a bar of
// 40 rows over a light fill. The desktop colours are the simulated kernel's own.
constexpr std::uint32_t WIN_X = 40, WIN_Y = 40, WIN_W = 480, WIN_H = 360;
constexpr std::uint32_t BAR = 0x000067C0, FILL = 0x00F3F3F3;
constexpr std::uint32_t DESKTOP = 0x002E3A48, TASKBAR = 0x00191D23;
constexpr std::uint32_t START_BG = 0x002B3340, START_MARK = 0x004CC2FF;
constexpr std::uint32_t SCREEN_W = 1280, SCREEN_H = 800;
constexpr std::uint32_t TASKBAR_UNITS = 30, SCALE = 2, TASKBAR_PX = TASKBAR_UNITS * SCALE;
constexpr char NO_SCREENSHOT[] =
    "neither xwd (Debian package x11-apps) nor ImageMagick's import (imagemagick) is "
    "installed: no screenshot can be taken";

std::uint64_t now_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

void sleep_ms(int ms) {
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000};
    ::nanosleep(&ts, nullptr);
}

std::string which(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream ss(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        const std::string p = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The environment of this test without anything that picks a display, a front-end or
// a simulated machine; `extra` is added. In sanitizer builds the leak check is off:
// the host's X and SDL libraries keep memory to the end of the process.
std::vector<std::string> child_env(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (v.rfind("KELVRA_", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 ||
            v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("SDL_", 0) == 0) {
            continue;
        }
        if (v.rfind("ASAN_OPTIONS=", 0) == 0) {
            asan = v + ":detect_leaks=0";
            continue;
        }
        env.push_back(v);
    }
    env.push_back(asan);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// A child process of this test, ended by its pid when the test is done with it.
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { kill(); }

    // stdout and stderr go to the given files ("" : /dev/null); `keep_fd` is handed
    // to the child as descriptor 3.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& out = "", const std::string& err = "", int keep_fd = -1) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out.empty() ? "/dev/null" : out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, err.empty() ? "/dev/null" : err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (keep_fd >= 0) posix_spawn_file_actions_adddup2(&fa, keep_fd, 3);
        std::vector<std::string> a = argv, e = env;
        std::vector<char*> av, ev;
        for (auto& s : a) av.push_back(s.data());
        av.push_back(nullptr);
        for (auto& s : e) ev.push_back(s.data());
        ev.push_back(nullptr);
        const int rc = ::posix_spawn(&pid_, a[0].c_str(), &fa, nullptr, av.data(), ev.data());
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) pid_ = -1;
        return rc == 0;
    }
    // True when the child ended within ms; *status is its exit status (-1: a signal).
    bool wait(int ms, int* status) {
        for (int waited = 0; !reap(); waited += 10) {
            if (pid_ < 0 || waited >= ms) return false;
            sleep_ms(10);
        }
        *status = status_;
        return true;
    }
    bool running() { return pid_ > 0 && !reap(); }
    void kill() {
        if (pid_ <= 0 || reap()) return;
        ::kill(pid_, SIGTERM);  // our own child, by its pid
        int st = 0;
        if (!wait(3000, &st)) {
            ::kill(pid_, SIGKILL);
            int raw = 0;
            ::waitpid(pid_, &raw, 0);
            ended_ = true;
        }
    }

  private:
    // True once the child has ended (its status kept).
    bool reap() {
        if (ended_) return true;
        if (pid_ <= 0) return false;
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) != pid_) return false;
        ended_ = true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return true;
    }
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

// Runs a host tool to its end; its exit status, or -1.
int run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             std::string* out = nullptr, int timeout_ms = 20000) {
    TempDir tmp("kelvra-tool");
    const std::string out_path = tmp.path() + "/out";
    Child c;
    if (!c.start(argv, env, out_path, tmp.path() + "/err")) return -1;
    int status = -1;
    if (!c.wait(timeout_ms, &status)) return -1;
    if (out != nullptr) *out = slurp(out_path);
    return status;
}

struct Shot {
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint32_t> px;  // 0x00RRGGBB
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return px[y * w + x]; }
    std::size_t count(std::uint32_t colour) const {
        std::size_t n = 0;
        for (auto p : px) n += p == colour ? 1 : 0;
        return n;
    }
};

std::uint32_t be32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

int mask_shift(std::uint32_t m) {
    int s = 0;
    while (m != 0 && (m & 1) == 0) {
        m >>= 1;
        ++s;
    }
    return s;
}

// An xwd dump of a 24-bit screen, 3 or 4 bytes a pixel (a dump that spans windows of
// different visuals comes packed).
bool parse_xwd(const std::string& d, Shot* out) {
    if (d.size() < 100) return false;
    const std::uint32_t header = be32(d, 0), w = be32(d, 16), h = be32(d, 20);
    const std::uint32_t order = be32(d, 28), bpp = be32(d, 44), bpl = be32(d, 48);
    const std::uint32_t rm = be32(d, 56), gm = be32(d, 60), bm = be32(d, 64), ncolors = be32(d, 76);
    const std::size_t at = static_cast<std::size_t>(header) + ncolors * 12u;
    const std::uint32_t bytes = bpp / 8;
    if ((bpp != 24 && bpp != 32) || w == 0 || h == 0 || bpl < w * bytes ||
        d.size() < at + static_cast<std::size_t>(bpl) * h) {
        return false;
    }
    out->w = w;
    out->h = h;
    out->px.resize(static_cast<std::size_t>(w) * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t p = at + static_cast<std::size_t>(y) * bpl + x * bytes;
            std::uint32_t v = 0;
            for (std::uint32_t i = 0; i < bytes; ++i) {
                const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(d[p + i]));
                v |= order == 0 ? byte << (8 * i) : byte << (8 * (bytes - 1 - i));  // 0: LSBFirst
            }
            const std::uint32_t r = (v & rm) >> mask_shift(rm), g = (v & gm) >> mask_shift(gm),
                                b = (v & bm) >> mask_shift(bm);
            out->px[static_cast<std::size_t>(y) * w + x] = r << 16 | g << 8 | b;
        }
    }
    return true;
}

// A binary PPM (P6, maximum 255).
bool parse_ppm(const std::string& d, Shot* out) {
    std::istringstream in(d);
    std::string magic;
    std::uint32_t w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if (magic != "P6" || max != 255 || w == 0 || h == 0) return false;
    const std::size_t at = static_cast<std::size_t>(in.tellg());
    if (d.size() < at + static_cast<std::size_t>(w) * h * 3) return false;
    out->w = w;
    out->h = h;
    out->px.resize(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < out->px.size(); ++i) {
        const auto c = [&](int k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + i * 3 + k]));
        };
        out->px[i] = c(0) << 16 | c(1) << 8 | c(2);
    }
    return true;
}

class SdlWindow : public ::testing::Test {
  protected:
    FixtureRoot root;
    TempDir work{"kelvra-sdl"};
    Child xvfb, launcher;
    std::string display, out_dir;
    std::vector<std::string> xenv;

    void SetUp() override {
        const std::string server = which("Xvfb");
        if (server.empty()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the SDL front-end "
                            "is not tested on a real X server";
        }
        // The server picks a free display itself and writes its number to the pipe.
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        // Handed over as descriptor 3; kept away from 3 itself so the copy is a real one.
        const int wfd = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
        ::close(fds[1]);
        fds[1] = wfd;
        ASSERT_GE(wfd, 0);
        const bool ok =
            xvfb.start({server, "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0",
                        std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H) + "x24"},
                       child_env({}), "", work.path() + "/xvfb.log", fds[1]);
        ::close(fds[1]);
        std::string number;
        for (int waited = 0; ok && waited < 20000 && number.find('\n') == std::string::npos;) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buf[16];
                const ssize_t n = ::read(fds[0], buf, sizeof buf);
                if (n <= 0) break;
                number.append(buf, static_cast<std::size_t>(n));
            } else {
                waited += 100;
            }
        }
        ::close(fds[0]);
        ASSERT_TRUE(ok && !number.empty() && number.find('\n') != std::string::npos)
            << "Xvfb did not start: " << slurp(work.path() + "/xvfb.log");
        display = ":" + number.substr(0, number.find('\n'));
        xenv = child_env({"DISPLAY=" + display});
        out_dir = work.path() + "/out";
        root.etc("taskbar.conf", "height=" + std::to_string(TASKBAR_UNITS) + "\n");
    }

    // The minimal client on the fixture root at scale 2; or `program` with its words on
    // `sys_root` and the simulated machine `machine`.
    void start_launcher(const std::string& program = KELVRA_SDL_CLIENT,
                        const std::vector<std::string>& words = {}, std::string sys_root = "",
                        std::string machine = "") {
        if (sys_root.empty()) sys_root = root.path();
        if (machine.empty()) {
            machine = "screen=" + std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H) + "@" +
                      std::to_string(SCALE) + "\n";
        }
        std::ofstream(work.path() + "/machine.sim") << machine;
        const std::vector<std::string> env = child_env({
            "DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "KELVRA_FRONTEND=sdl",
            "KELVRA_ROOT=" + sys_root, "KELVRA_OUT=" + out_dir,
            "KELVRA_SIM=" + work.path() + "/machine.sim",
            "KELVRA_WALLCLOCK=12:00",  // the light theme
        });
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), words.begin(), words.end());
        ASSERT_TRUE(launcher.start(argv, env, work.path() + "/stdout", work.path() + "/stderr"));
    }
    std::string launcher_out() const { return slurp(work.path() + "/stdout"); }
    std::string launcher_err() const { return slurp(work.path() + "/stderr"); }
    // Waits until the program's standard output holds `text` at or after byte `from`
    // (false after timeout_ms or when the program ended without it).
    bool wait_for_output(const std::string& text, std::size_t from = 0, int timeout_ms = 30000) {
        const auto has = [&] {
            const std::string out = launcher_out();
            return out.size() > from && out.find(text, from) != std::string::npos;
        };
        for (const std::uint64_t end = now_ms() + timeout_ms; now_ms() < end;) {
            if (has()) return true;
            if (!launcher.running()) return has();
            sleep_ms(50);
        }
        return false;
    }

    static bool can_screenshot() { return !which("xwd").empty() || !which("import").empty(); }
    bool screenshot(Shot* shot) {
        const std::string file = work.path() + "/shot";
        if (const std::string xwd = which("xwd"); !xwd.empty()) {
            if (run_tool({xwd, "-root", "-silent", "-out", file}, xenv) == 0 &&
                parse_xwd(slurp(file), shot)) {
                return true;
            }
        }
        if (const std::string imp = which("import"); !imp.empty()) {
            // 8 bits a sample: a 16-bit ImageMagick writes 16-bit PPM files otherwise.
            return run_tool({imp, "-window", "root", "-depth", "8", "ppm:" + file}, xenv) == 0 &&
                   parse_ppm(slurp(file), shot);
        }
        return false;
    }
    // Takes screenshots until the pixel has the colour (false after timeout_ms).
    bool wait_for(std::uint32_t x, std::uint32_t y, std::uint32_t colour, Shot* shot,
                  int timeout_ms = 30000) {
        for (const std::uint64_t end = now_ms() + timeout_ms; now_ms() < end;) {
            if (screenshot(shot) && x < shot->w && y < shot->h && shot->at(x, y) == colour) {
                return true;
            }
            if (!launcher.running()) return false;
            sleep_ms(100);
        }
        return false;
    }
    bool xdo(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {which("xdotool")};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_tool(argv, xenv) == 0;
    }
    // Closes the host window as a window manager would; the program's exit status.
    int close_and_wait() {
        int st = 0;
        for (int tries = 0; tries < 100; ++tries) {
            st = run_tool({KELVRA_X11_CLOSE, "Kelvra"}, xenv);
            if (st != 1) break;  // 1: no such window yet
            sleep_ms(100);
        }
        EXPECT_EQ(st, 0) << "the close request could not be sent";
        int status = -1;
        EXPECT_TRUE(launcher.wait(30000, &status)) << "the program did not end after the close";
        return status;
    }
    // The front-end started in this process, on the test's own kernel in real time.
    void start_here() {
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        plat::sim::Config c;
        c.root = root.path();
        c.frontend = plat::sim::Frontend::Sdl;
        c.time = plat::sim::Time::Real;
        c.echo_stdout = false;
        plat::sim::Kernel::install(c);
        using plat::sim::detail::g;
        std::string err;
        ASSERT_NE(plat::sim::detail::g_visible, nullptr);
        ASSERT_TRUE(plat::sim::detail::g_visible->start(*g, &err)) << err;
        g->visible = true;
    }
    void stop_here() {
        using plat::sim::detail::g;
        plat::sim::detail::g_visible->stop(*g);
        g->visible = false;
        plat::sim::Kernel::uninstall();
        ::unsetenv("DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
    }
    // The events the program read, in order, as "ev <type> <a> <b> <c>".
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        std::stringstream ss(slurp(out_dir + "/calls.jsonl"));
        std::string line;
        while (std::getline(ss, line)) {
            if (json_field(line, "call") == "win_event" && json_field(line, "r") == "1") {
                out.push_back(json_field(line, "text"));
            }
        }
        return out;
    }
};

TEST_F(SdlWindow, ShowsTheDesktopTaskbarAndWindowAndEndsWithStatus0WhenClosed) {
    if (!can_screenshot()) GTEST_SKIP() << NO_SCREENSHOT;
    start_launcher();
    Shot s;
    ASSERT_TRUE(wait_for(WIN_X + 20, WIN_Y + 10, BAR, &s))
        << "the window did not appear; the program said: " << launcher_err();
    ASSERT_EQ(s.w, SCREEN_W);
    ASSERT_EQ(s.h, SCREEN_H);
    // The window at its place: its bar, its fill, its last pixel, and the desktop next to it.
    EXPECT_EQ(s.at(WIN_X, WIN_Y), BAR);
    EXPECT_EQ(s.at(WIN_X + 200, WIN_Y + 200), FILL);
    EXPECT_EQ(s.at(WIN_X + WIN_W - 1, WIN_Y + WIN_H - 1), FILL);
    EXPECT_EQ(s.at(WIN_X + WIN_W, WIN_Y + 100), DESKTOP);
    EXPECT_EQ(s.at(WIN_X - 1, WIN_Y + 100), DESKTOP);
    // The taskbar: 30 design units of /etc/taskbar.conf times the scale 2.
    EXPECT_EQ(s.at(900, SCREEN_H - TASKBAR_PX - 1), DESKTOP);
    EXPECT_EQ(s.at(900, SCREEN_H - TASKBAR_PX), TASKBAR);
    EXPECT_EQ(s.at(900, SCREEN_H - 1), TASKBAR);
    // Start at its left end, as wide as the taskbar is high, with its mark in the middle.
    EXPECT_EQ(s.at(1, SCREEN_H - TASKBAR_PX), START_BG);
    EXPECT_EQ(s.at(TASKBAR_PX - 1, SCREEN_H - 1), START_BG);
    EXPECT_EQ(s.at(TASKBAR_PX, SCREEN_H - 1), TASKBAR);
    EXPECT_EQ(s.at(TASKBAR_PX / 2 - 8, SCREEN_H - TASKBAR_PX / 2 - 8), START_MARK);

    EXPECT_EQ(close_and_wait(), 0) << launcher_err();
    const auto ev = events();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), "ev 5 0 0 0");
    EXPECT_EQ(slurp(out_dir + "/spawns.jsonl"), "");
}

TEST_F(SdlWindow, ClicksKeysAndWheelReachTheWindowUnderThePointer) {
    if (!can_screenshot()) GTEST_SKIP() << NO_SCREENSHOT;
    if (which("xdotool").empty()) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool): no host input "
                        "can be sent";
    }
    start_launcher();
    Shot s;
    ASSERT_TRUE(wait_for(WIN_X + 20, WIN_Y + 10, BAR, &s)) << launcher_err();
    const std::string sx = std::to_string(WIN_X + 160), sy = std::to_string(WIN_Y + 160);
    const std::string start_x = std::to_string(TASKBAR_PX / 2);
    const std::string start_y = std::to_string(SCREEN_H - TASKBAR_PX / 2);
    // Into the window, a click, text and keys, the right button, the wheel.
    ASSERT_TRUE(xdo({"mousemove", sx, sy, "click", "1"}));
    ASSERT_TRUE(xdo({"type", "ab"}));
    ASSERT_TRUE(xdo(
        {"key", "Return", "BackSpace", "Tab", "shift+Tab", "Up", "Delete", "ctrl+a", "Escape"}));
    ASSERT_TRUE(xdo({"click", "3", "click", "4", "click", "5", "click", "7"}));
    ASSERT_TRUE(xdo({"keydown", "shift", "click", "1", "keyup", "shift"}));
    // A click on the desktop takes the focus away: the next key reaches nobody.
    ASSERT_TRUE(xdo({"mousemove", "1000", "300", "click", "1", "type", "x"}));
    // Start gives it back.
    ASSERT_TRUE(xdo({"mousemove", start_x, start_y, "click", "1", "type", "y"}));
    EXPECT_EQ(close_and_wait(), 0) << launcher_err();

    const std::string at = " 160 160 ";
    const std::vector<std::string> want = {
        "ev 4" + at + "0",  "ev 2" + at + "1", "ev 3" + at + "0", "ev 1 97 0 0",
        "ev 1 98 0 0",      "ev 1 13 0 0",     "ev 1 127 0 0",    "ev 1 9 0 0",
        "ev 1 27 0 0",      "ev 1 91 0 0",     "ev 1 90 0 0",     "ev 1 27 0 0",
        "ev 1 91 0 0",      "ev 1 65 0 0",     "ev 1 27 0 0",     "ev 1 91 0 0",
        "ev 1 51 0 0",      "ev 1 126 0 0",    "ev 1 1 0 0",      "ev 1 27 0 0",
        "ev 2" + at + "2",  "ev 3" + at + "0", "ev 9" + at + "1", "ev 9" + at + "65535",
        "ev 10" + at + "1", "ev 2" + at + "9", "ev 3" + at + "8", "ev 1 121 0 0",
        "ev 5 0 0 0",
    };
    EXPECT_EQ(events(), want);
}

TEST_F(SdlWindow, ResizingTheHostWindowResizesTheSimulatedScreen) {
    if (!can_screenshot()) GTEST_SKIP() << NO_SCREENSHOT;
    if (which("xdotool").empty()) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool): the host window "
                        "cannot be resized";
    }
    start_launcher();
    Shot s;
    ASSERT_TRUE(wait_for(WIN_X + 20, WIN_Y + 10, BAR, &s)) << launcher_err();
    ASSERT_TRUE(xdo({"search", "--name", "^Kelvra$", "windowsize", "1000", "600"}));
    // The taskbar follows the new bottom edge; the window stays where it was.
    ASSERT_TRUE(wait_for(500, 600 - TASKBAR_PX, TASKBAR, &s)) << launcher_err();
    EXPECT_EQ(s.at(500, 600 - TASKBAR_PX - 1), DESKTOP);
    EXPECT_EQ(s.at(TASKBAR_PX - 1, 599), START_BG);
    EXPECT_EQ(s.at(WIN_X + 20, WIN_Y + 10), BAR);
    EXPECT_EQ(close_and_wait(), 0) << launcher_err();
}

// In this process: the front-end on the test's own kernel. A sleep without host input
// lasts its time; host input for a window ends a long sleep early.
TEST_F(SdlWindow, SleepsWaitOnHostInputAndEndEarlyForIt) {
    if (which("xdotool").empty()) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool): no host input "
                        "can be sent";
    }
    ASSERT_NO_FATAL_FAILURE(start_here());
    using plat::sim::detail::g;
    const plat::kres h = plat::win_create(WIN_X, WIN_Y, 200, 100, "W", 0);
    ASSERT_GT(h, 0);

    std::uint64_t t0 = now_ms();
    EXPECT_EQ(plat::sleep_ms(150), 0);
    EXPECT_GE(now_ms() - t0, 150u);

    Child mover;
    ASSERT_TRUE(mover.start(
        {"/bin/sh", "-c", "sleep 0.3; exec " + which("xdotool") + " mousemove 100 100"}, xenv));
    t0 = now_ms();
    EXPECT_EQ(plat::sleep_ms(60000), 0);
    EXPECT_LT(now_ms() - t0, 30000u);
    plat::WlibOsEvent ev{};
    ASSERT_EQ(plat::win_next_event(static_cast<plat::kword>(h), &ev), 1);
    EXPECT_EQ(ev.type, plat::EV_MOVE);
    EXPECT_EQ(plat::ev_a(ev.payload), 100 - WIN_X);
    EXPECT_EQ(plat::ev_b(ev.payload), 100 - WIN_Y);

    stop_here();
}

// In this process, on a real window: the front-end hands SDL only the rectangles that
// changed (a few pixels of a present, two presents apart as two rectangles, a moved
// window where it was and where it is), and the whole screen only when it starts.
TEST_F(SdlWindow, UpdatesCarryOnlyTheChangedRectangles) {
    using Rects = std::vector<std::array<int, 4>>;
    const auto last = [] {
        Rects out;
        for (const SDL_Rect& r : plat::sim::sdl::sdl_last_update())
            out.push_back({r.x, r.y, r.w, r.h});
        return out;
    };
    ASSERT_NO_FATAL_FAILURE(start_here());
    using plat::sim::detail::g;
    EXPECT_EQ(last(), (Rects{{0, 0, static_cast<int>(SCREEN_W), static_cast<int>(SCREEN_H)}}));
    // The surface goes to the X server as it is, not through a renderer's texture (which
    // would send the whole window each time), unless the environment asks for that.
    if (std::getenv("SDL_FRAMEBUFFER_ACCELERATION") == nullptr) {
        EXPECT_EQ(SDL_GetRenderer(plat::sim::sdl::sdl_host_window()), nullptr);
    }

    constexpr std::uint32_t W = 200, H = 100;
    const plat::kres fd = plat::sys_memfd_create(nullptr, plat::MFD_KELVRA);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(plat::sys_ftruncate(fd, W * H * 4), 0);
    const plat::kres m = plat::sys_mmap(0, W * H * 4, plat::PROT_RW, plat::MAP_SHARED_, fd, 0);
    ASSERT_GT(m, 0);
    auto* px = reinterpret_cast<std::uint32_t*>(m);
    const plat::kres h =
        plat::win_create(WIN_X, WIN_Y, W, H, "W", static_cast<plat::kword>(fd) + 1);
    plat::sys_close(fd);
    ASSERT_GT(h, 0);
    const auto win = static_cast<plat::kword>(h);
    ASSERT_EQ(plat::win_query(win, plat::Q_SHARED_OK), 1);
    const auto show = [] { plat::sim::detail::g_visible->poll(*g); };
    // The server's first expose events ask for the whole screen again; they come once.
    int quiet = 0;
    for (int i = 0; i < 100 && quiet < 3; ++i) {
        const std::uint64_t n = plat::sim::sdl::sdl_update_count();
        sleep_ms(20);
        show();
        quiet = plat::sim::sdl::sdl_update_count() == n ? quiet + 1 : 0;
    }
    ASSERT_EQ(quiet, 3) << "the host window kept asking to be drawn";
    ASSERT_EQ(plat::win_present(win, 0, 0, W, H), 0);
    show();
    EXPECT_EQ(last(), (Rects{{int{WIN_X}, int{WIN_Y}, int{W}, int{H}}}));

    for (std::uint32_t i = 0; i < W * H; ++i) px[i] = BAR;
    // A caret's worth.
    ASSERT_EQ(plat::win_present(win, 10, 20, 2, 16), 0);
    show();
    EXPECT_EQ(last(), (Rects{{int{WIN_X} + 10, int{WIN_Y} + 20, 2, 16}}));
    // Two presents far apart before the host is refreshed stay two rectangles.
    ASSERT_EQ(plat::win_present(win, 0, 0, 4, 4), 0);
    ASSERT_EQ(plat::win_present(win, 150, 80, 50, 20), 0);
    show();
    EXPECT_EQ(last(),
              (Rects{{int{WIN_X}, int{WIN_Y}, 4, 4}, {int{WIN_X} + 150, int{WIN_Y} + 80, 50, 20}}));
    // Nothing changed: no update at all.
    const std::uint64_t before = plat::sim::sdl::sdl_update_count();
    show();
    EXPECT_EQ(plat::sim::sdl::sdl_update_count(), before);
    ASSERT_EQ(plat::win_move(win, 700, 500), 0);
    show();
    EXPECT_EQ(last(),
              (Rects{{int{WIN_X}, int{WIN_Y}, int{W}, int{H}}, {700, 500, int{W}, int{H}}}));

    stop_here();
}

// "key=value" lines of a configuration file: the value of `key` ("" when absent).
std::string conf_value(const std::string& path, const std::string& key) {
    std::stringstream ss(slurp(path));
    std::string line;
    while (std::getline(ss, line)) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

// A rectangle the launcher's trace reported: the numbers after x=, y=, w=, h= on the
// last line that starts with `head`.
struct TraceRect {
    bool found = false;
    std::uint32_t x = 0, y = 0, w = 0, h = 0;
};

TraceRect trace_rect(const std::string& out, const std::string& head) {
    TraceRect r;
    // Whole lines only: the program may be writing the last one.
    std::stringstream ss(out.substr(0, out.rfind('\n') + 1));
    std::string line;
    while (std::getline(ss, line)) {
        if (line.rfind(head, 0) != 0) continue;
        const auto num = [&](const char* key, std::uint32_t* v) {
            const std::size_t at = line.find(key, head.size() - 1);
            if (at == std::string::npos) return false;
            *v = static_cast<std::uint32_t>(std::strtoul(line.c_str() + at + 3, nullptr, 10));
            return true;
        };
        r.found = num(" x=", &r.x) && num(" y=", &r.y) && num(" w=", &r.w) && num(" h=", &r.h);
    }
    return r;
}

// The start menu itself, on the demo system at UI scale 1, where the whole menu fits
// above the taskbar: a click on the desktop hides it, Start brings it back, typing finds
// the app, Enter starts it. Positions come from the launcher's layout trace (its window
// on the screen, its widgets in the window); colours from the demo's colour scheme.
TEST_F(SdlWindow, StartTypeEnterStartsTheApp) {
    if (!can_screenshot()) GTEST_SKIP() << NO_SCREENSHOT;
    if (which("xdotool").empty()) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool): no host input "
                        "can be sent";
    }
    if (!have_dejavu()) {
        GTEST_SKIP() << "the DejaVu fonts are not installed (fonts-dejavu-core)";
    }
    const std::string demo = std::string(KELVRA_SOURCE_DIR) + "/demo/root";
    const std::string sys_root = work.path() + "/root";
    ASSERT_EQ(run_tool({"/bin/bash", std::string(KELVRA_SOURCE_DIR) + "/tools/make-root.sh", demo,
                        sys_root},
                       child_env({}), nullptr, 60000),
              0)
        << "the demo root could not be assembled";

    // The light variant of the demo's scheme (the wall clock says noon): the window is
    // the surface step, fields the step below it, the focused field's edge the accent.
    const std::string scheme =
        sys_root + "/etc/schemas/" + conf_value(sys_root + "/etc/theme.conf", "scheme");
    ASSERT_EQ(conf_value(scheme, "mode"), "light") << scheme;
    const auto hex = [&](const char* key) {
        const std::string v = conf_value(scheme, key);
        EXPECT_EQ(v.size(), 6u) << key << " in " << scheme;
        return static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 16));
    };
    const std::uint32_t surface = hex("neutral50"), field = hex("neutral100"),
                        accent = hex("accent");
    ASSERT_NE(surface, DESKTOP);
    const std::uint32_t bar_px = static_cast<std::uint32_t>(
        std::stoul(conf_value(sys_root + "/etc/taskbar.conf", "height")));

    start_launcher(
        launcher_path(), {"debug"}, sys_root,
        "screen=" + std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H) + "@1\nuid=1000\n");
    ASSERT_TRUE(wait_for_output("launcher: ready\n"))
        << "the launcher did not get ready: " << launcher_out() << launcher_err();
    const std::string ready_out = launcher_out();
    const TraceRect win = trace_rect(ready_out, "launcher: geom ");
    const TraceRect search = trace_rect(ready_out, "launcher: rect id=1 kind=4 ");
    ASSERT_TRUE(win.found && search.found) << ready_out;
    ASSERT_GT(win.w, 2u);
    ASSERT_GT(win.h, 2u);
    // Room for the desktop on every side: the checks look right outside the window.
    ASSERT_GT(win.x, 0u);
    ASSERT_GT(win.y, 0u);
    ASSERT_LT(win.x + win.w, SCREEN_W);
    ASSERT_LT(win.y + win.h, SCREEN_H - bar_px) << "the menu reaches over the taskbar";
    ASSERT_LE(search.x + search.w, win.w);
    ASSERT_LE(search.y + search.h, win.h);
    const std::uint32_t x0 = win.x, y0 = win.y, x1 = win.x + win.w - 1, y1 = win.y + win.h - 1;
    const std::uint32_t mid_x = x0 + win.w / 2, mid_y = y0 + win.h / 2;

    // The menu opens at start-up; a click on the desktop takes the focus and hides it.
    Shot s;
    ASSERT_TRUE(wait_for(mid_x, mid_y, surface, &s)) << "the menu did not show: " << launcher_err();
    ASSERT_TRUE(xdo({"mousemove", std::to_string(SCREEN_W - 40), "40", "click", "1"}));
    ASSERT_TRUE(wait_for(mid_x, mid_y, DESKTOP, &s)) << "the menu did not hide: " << launcher_err();
    EXPECT_EQ(s.at(x0, y0), DESKTOP);
    EXPECT_EQ(s.at(x1, y1), DESKTOP);

    // Start brings it back, with the focus in its search field.
    ASSERT_TRUE(xdo({"mousemove", std::to_string(bar_px / 2), std::to_string(SCREEN_H - bar_px / 2),
                     "click", "1"}));
    ASSERT_TRUE(wait_for(mid_x, mid_y, surface, &s))
        << "Start did not open the menu: " << launcher_err();

    // A title prefix of a demo app: one result, the Calculator.
    const std::size_t before = launcher_out().size();
    ASSERT_TRUE(xdo({"type", "calc"}));
    const std::string searched = "launcher: suche [calc] treffer=1 ";
    ASSERT_TRUE(wait_for_output(searched, before)) << launcher_out();
    const std::size_t at = launcher_out().find(searched, before);
    ASSERT_TRUE(wait_for_output(
        "launcher: treffer i=0 name=[Calculator] exec=[/apps/calculator.bdl/start]\n", at))
        << launcher_out().substr(at);
    // The window after the search: the results list in the place of the tiles, its
    // background in the field colour once it reaches the screen.
    ASSERT_TRUE(wait_for_output("launcher: rect id=2 kind=5 ", at)) << launcher_out().substr(at);
    const std::string after_out = launcher_out().substr(at);
    const TraceRect list = trace_rect(after_out, "launcher: rect id=2 kind=5 ");
    ASSERT_TRUE(list.found) << after_out;
    ASSERT_GT(list.h, 20u);
    ASSERT_LE(list.x + list.w, win.w);
    ASSERT_LE(list.y + list.h, win.h);
    const std::uint32_t list_x = x0 + list.x + list.w / 2, list_y = y0 + list.y + list.h - 10;
    ASSERT_TRUE(wait_for(list_x, list_y, field, &s)) << "the results did not show";

    // The screenshot shows the menu: its window from corner to corner in the surface
    // colour with the desktop right outside, the search field, its bottom edge in the
    // accent, and the taskbar untouched below.
    EXPECT_EQ(s.at(x0, y0), surface);
    EXPECT_EQ(s.at(x1, y0), surface);
    EXPECT_EQ(s.at(x0, y1), surface);
    EXPECT_EQ(s.at(x1, y1), surface);
    EXPECT_EQ(s.at(x0 - 1, mid_y), DESKTOP);
    EXPECT_EQ(s.at(x1 + 1, mid_y), DESKTOP);
    EXPECT_EQ(s.at(mid_x, y0 - 1), DESKTOP);
    EXPECT_EQ(s.at(mid_x, y1 + 1), DESKTOP);
    const std::uint32_t field_x = x0 + search.x + search.w * 3 / 4;
    EXPECT_EQ(s.at(field_x, y0 + search.y + search.h / 2), field);
    EXPECT_EQ(s.at(field_x, y0 + search.y + search.h - 1), accent);
    EXPECT_EQ(s.at(mid_x, SCREEN_H - bar_px), TASKBAR);
    EXPECT_EQ(s.at(mid_x, SCREEN_H - 1), TASKBAR);
    EXPECT_EQ(s.at(bar_px / 2, SCREEN_H - 2), START_BG);

    // Enter starts the app and the menu hides.
    ASSERT_TRUE(xdo({"key", "Return"}));
    const auto spawns = [&] {
        std::vector<std::string> paths;
        std::stringstream ss(slurp(out_dir + "/spawns.jsonl"));
        std::string line;
        while (std::getline(ss, line)) paths.push_back(json_field(line, "path"));
        return paths;
    };
    for (const std::uint64_t end = now_ms() + 30000; spawns().empty() && now_ms() < end;) {
        sleep_ms(50);
    }
    EXPECT_TRUE(wait_for(mid_x, mid_y, DESKTOP, &s)) << "the menu stayed after the start";
    EXPECT_EQ(close_and_wait(), 0) << launcher_err();
    // One start, of the app that was found.
    EXPECT_EQ(spawns(), std::vector<std::string>{"/apps/calculator.bdl/start"})
        << slurp(out_dir + "/spawns.jsonl");
}

// The start menu idle in its window: each caret blink presents the caret's own few
// pixels (its column in the search field), which is all the front-end hands the host.
TEST_F(SdlWindow, ACaretBlinkPresentsOnlyTheCaret) {
    if (!have_dejavu()) {
        GTEST_SKIP() << "the DejaVu fonts are not installed (fonts-dejavu-core)";
    }
    const std::string sys_root = work.path() + "/root";
    ASSERT_EQ(run_tool({"/bin/bash", std::string(KELVRA_SOURCE_DIR) + "/tools/make-root.sh",
                        std::string(KELVRA_SOURCE_DIR) + "/demo/root", sys_root},
                       child_env({}), nullptr, 60000),
              0)
        << "the demo root could not be assembled";
    start_launcher(
        launcher_path(), {"debug"}, sys_root,
        "screen=" + std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H) + "@1\nuid=1000\n");
    ASSERT_TRUE(wait_for_output("launcher: ready\n"))
        << "the launcher did not get ready: " << launcher_out() << launcher_err();
    sleep_ms(300);  // the frames of the start are done
    // The program's call log is stamped with the same monotonic clock, in milliseconds.
    const std::uint64_t t0 = now_ms();
    sleep_ms(1300);  // two blinks at least (every 500 ms)
    const std::uint64_t t1 = now_ms();
    EXPECT_EQ(close_and_wait(), 0) << launcher_err();

    std::stringstream ss(slurp(out_dir + "/calls.jsonl"));
    std::string line;
    int blinks = 0;
    while (std::getline(ss, line)) {
        if (json_field(line, "call") != "win_present") continue;
        const std::uint64_t t = std::strtoull(json_field(line, "t").c_str(), nullptr, 10);
        if (t < t0 || t > t1) continue;
        const std::size_t at = line.find("\"a\":[");
        ASSERT_NE(at, std::string::npos) << line;
        std::stringstream args(line.substr(at + 5));
        std::uint64_t handle = 0, pos = 0, size = 0;
        char comma = 0;
        ASSERT_TRUE(args >> handle >> comma >> pos >> comma >> size) << line;
        const std::uint64_t w = size >> 16, h = size & 0xFFFF;
        EXPECT_LE(w, 4u) << line;
        EXPECT_LE(h, 32u) << line;
        ++blinks;
    }
    EXPECT_GE(blinks, 2) << "the caret did not blink while the menu was idle";
}

}  // namespace
}  // namespace ktest
