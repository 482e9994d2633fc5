// End-to-end timing of a program's window on an X server, as a user sees it: starts the
// program, waits for its first drawn frame and for the frame it settles on, then injects
// keys with XTEST and times each one to the first changed pixel and to the last frame it
// causes. Pixels are watched through DAMAGE events (raw rectangles) on every top-level
// window; each batch of damage is read back from the screen (MIT-SHM) and compared with
// the previous contents, so a redraw that changes nothing does not count as a frame.
// Changes no wider than a caret (CARET_W pixels) are counted apart as caret blinks.
//
//   window_latency [--keys "n BackSpace"] [--count 20] [--quiet 200] [--settle 600]
//                  [--timeout 10000] [--verbose] -- program [words...]
//
// Prints, times in milliseconds from the exec (start) or from the key's injection:
//   start first=<first changed pixel> ready=<last frame before the screen settled> frames=<n>
//   key sym=<keysym> first=<ms> results=<ms> frames=<n> damaged_px=<n> changed_px=<n>
//   blinks n=<caret-sized changes> damaged_px=<largest damaged area of one>
// The screen must be otherwise idle; the program is ended with SIGTERM.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int CARET_W = 4;  // a change at most this wide is a caret (or its blink)

// Requests on windows that went away meanwhile fail; that is not the program's fault.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

double now_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1)
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    void add(int ax0, int ay0, int ax1, int ay1) {
        if (ax0 >= ax1 || ay0 >= ay1) return;
        if (empty()) {
            *this = Box{ax0, ay0, ax1, ay1};
            return;
        }
        x0 = std::min(x0, ax0);
        y0 = std::min(y0, ay0);
        x1 = std::max(x1, ax1);
        y1 = std::max(y1, ay1);
    }
};

// One batch of damage that changed pixels on the screen.
struct Change {
    double t = 0;      // when the batch arrived
    long changed = 0;  // pixels that differ from before
    Box box;           // their bounding box
    long damaged = 0;  // pixels the program drew (sum of the damage rectangles)
    bool caret() const { return box.x1 - box.x0 <= CARET_W; }
};

struct Watch {
    Display* dpy = nullptr;
    Window root = 0;
    int width = 0, height = 0;
    int damage_event = 0;
    std::map<Window, Damage> damages;          // top-level window -> its damage object
    std::map<Window, std::pair<int, int>> at;  // top-level window -> its position
    std::vector<std::uint32_t> shadow;         // the screen as last read back
    XShmSegmentInfo shm{};
    XImage* img = nullptr;
    Window mapped = 0;  // the last top-level window mapped (it gets the input focus)
    bool verbose = false;

    bool open() {
        dpy = XOpenDisplay(nullptr);
        if (dpy == nullptr) return false;
        XSetErrorHandler(ignore_x_error);
        root = DefaultRootWindow(dpy);
        width = DisplayWidth(dpy, DefaultScreen(dpy));
        height = DisplayHeight(dpy, DefaultScreen(dpy));
        int err = 0, major = 0, minor = 0;
        if (!XDamageQueryExtension(dpy, &damage_event, &err) || !XShmQueryExtension(dpy) ||
            !XTestQueryExtension(dpy, &err, &err, &major, &minor)) {
            std::fprintf(stderr, "window_latency: the server lacks DAMAGE, MIT-SHM or XTEST\n");
            return false;
        }
        XFixesQueryVersion(dpy, &major, &minor);
        Visual* vis = DefaultVisual(dpy, DefaultScreen(dpy));
        img = XShmCreateImage(dpy, vis, DefaultDepth(dpy, DefaultScreen(dpy)), ZPixmap, nullptr,
                              &shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (img == nullptr || img->bits_per_pixel != 32) return false;
        shm.shmid =
            ::shmget(IPC_PRIVATE, static_cast<std::size_t>(width) * height * 4, IPC_CREAT | 0600);
        if (shm.shmid < 0) return false;
        shm.shmaddr = img->data = static_cast<char*>(::shmat(shm.shmid, nullptr, 0));
        ::shmctl(shm.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        shm.readOnly = False;
        if (!XShmAttach(dpy, &shm)) return false;
        XSelectInput(dpy, root, SubstructureNotifyMask);
        shadow.assign(static_cast<std::size_t>(width) * height, 0);
        read_back(Box{0, 0, width, height}, nullptr);
        XSync(dpy, False);
        return true;
    }

    // Reads the box from the screen; counts and bounds the pixels that changed.
    long read_back(const Box& b, Box* changed) {
        // The image's size is set to the box: the server sends it packed, width x 4 a row.
        img->width = b.x1 - b.x0;
        img->height = b.y1 - b.y0;
        img->bytes_per_line = img->width * 4;
        if (!XShmGetImage(dpy, root, img, b.x0, b.y0, AllPlanes)) return 0;
        long n = 0;
        const auto* px = reinterpret_cast<const std::uint32_t*>(img->data);
        for (int y = b.y0; y < b.y1; ++y) {
            const std::uint32_t* src = px + static_cast<std::size_t>(y - b.y0) * img->width;
            std::uint32_t* dst = &shadow[static_cast<std::size_t>(y) * width];
            for (int x = b.x0; x < b.x1; ++x) {
                const std::uint32_t v = src[x - b.x0] & 0x00FFFFFF;
                if (dst[x] == v) continue;
                dst[x] = v;
                ++n;
                if (changed != nullptr) changed->add(x, y, x + 1, y + 1);
            }
        }
        return n;
    }

    void track(Window w) {
        if (damages.count(w) != 0) return;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, w, &a)) return;
        at[w] = {a.x, a.y};
        damages[w] = XDamageCreate(dpy, w, XDamageReportRawRectangles);
    }

    // Waits up to `ms` for damage; the batch that changed pixels, if any (t = 0: none).
    Change next(double ms) {
        Change c;
        const double end = now_ms() + ms;
        for (;;) {
            double t = 0;
            if (XPending(dpy) == 0) {
                const double left = end - now_ms();
                if (left <= 0) return c;
                pollfd p{ConnectionNumber(dpy), POLLIN, 0};
                if (::poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
            }
            t = now_ms();
            Box dmg;
            long area = 0;
            // Everything that has arrived: one batch.
            while (XPending(dpy) > 0) {
                XEvent ev;
                XNextEvent(dpy, &ev);
                if (ev.type == damage_event + XDamageNotify) {
                    const auto* d = reinterpret_cast<const XDamageNotifyEvent*>(&ev);
                    const auto& pos = at[d->drawable];
                    const int x = pos.first + d->area.x, y = pos.second + d->area.y;
                    dmg.add(std::max(x, 0), std::max(y, 0), std::min(x + d->area.width, width),
                            std::min(y + d->area.height, height));
                    area += static_cast<long>(d->area.width) * d->area.height;
                } else if (ev.type == CreateNotify && ev.xcreatewindow.parent == root) {
                    track(ev.xcreatewindow.window);  // before it can draw
                } else if (ev.type == MapNotify && ev.xmap.event == root) {
                    track(ev.xmap.window);
                    mapped = ev.xmap.window;
                    XSetInputFocus(dpy, mapped, RevertToPointerRoot, CurrentTime);
                } else if (ev.type == ConfigureNotify && ev.xconfigure.event == root) {
                    at[ev.xconfigure.window] = {ev.xconfigure.x, ev.xconfigure.y};
                } else if (ev.type == DestroyNotify && ev.xdestroywindow.event == root) {
                    damages.erase(ev.xdestroywindow.window);
                    at.erase(ev.xdestroywindow.window);
                }
            }
            if (dmg.empty()) continue;
            Box changed;
            const long n = read_back(dmg, &changed);
            if (verbose) {
                std::fprintf(
                    stderr, "  %.2f damage %dx%d+%d+%d (%ld px) changed %ld in %dx%d+%d+%d\n", t,
                    dmg.x1 - dmg.x0, dmg.y1 - dmg.y0, dmg.x0, dmg.y0, area, n,
                    changed.x1 - changed.x0, changed.y1 - changed.y0, changed.x0, changed.y0);
            }
            if (n == 0) continue;
            c.t = t;
            c.changed = n;
            c.box = changed;
            c.damaged = area;
            return c;
        }
    }
};

struct Blinks {
    long n = 0, damaged = 0;
    void add(const Change& c) {
        ++n;
        damaged = std::max(damaged, c.damaged);
    }
};

// Changes until nothing but carets changes for `quiet` ms (or `limit` ms pass).
std::vector<Change> settle(Watch& w, double quiet, double limit, Blinks* blinks) {
    std::vector<Change> out;
    const double end = now_ms() + limit;
    double last = now_ms();
    for (;;) {
        const double left = std::min(last + quiet, end) - now_ms();
        if (left <= 0) return out;
        const Change c = w.next(left);
        if (c.t == 0) continue;
        if (c.caret()) {
            blinks->add(c);
            continue;
        }
        out.push_back(c);
        last = c.t;
    }
}

void key(Watch& w, KeyCode code) {
    XTestFakeKeyEvent(w.dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(w.dpy, code, False, CurrentTime);
    XFlush(w.dpy);
}

}  // namespace

int main(int argc, char** argv) {
    std::string keys = "n BackSpace";
    int count = 20;
    double quiet = 200, settle_ms = 600, timeout = 10000;
    bool verbose = false;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc && a != "--verbose") break;
        if (a == "--keys") {
            keys = argv[++i];
        } else if (a == "--count") {
            count = std::atoi(argv[++i]);
        } else if (a == "--quiet") {
            quiet = std::atof(argv[++i]);
        } else if (a == "--settle") {
            settle_ms = std::atof(argv[++i]);
        } else if (a == "--timeout") {
            timeout = std::atof(argv[++i]);
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            break;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr,
                     "usage: window_latency [--keys LIST] [--count N] [--quiet MS] [--settle MS] "
                     "[--timeout MS] [--verbose] -- program [words...]\n");
        return 2;
    }
    Watch w;
    w.verbose = verbose;
    if (!w.open()) {
        std::fprintf(stderr, "window_latency: cannot watch the X server (DISPLAY=%s)\n",
                     std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "");
        return 2;
    }
    std::vector<KeyCode> codes;
    std::vector<std::string> names;
    std::istringstream ks(keys);
    for (std::string k; ks >> k;) {
        const KeySym sym = XStringToKeysym(k.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(w.dpy, sym);
        if (code == 0) {
            std::fprintf(stderr, "window_latency: no key for %s\n", k.c_str());
            return 2;
        }
        codes.push_back(code);
        names.push_back(k);
    }
    // The pointer rests in the top right corner, away from either program's window.
    XTestFakeMotionEvent(w.dpy, -1, w.width - 10, 10, CurrentTime);
    XSync(w.dpy, False);

    const double t_exec = now_ms();
    if (verbose) std::fprintf(stderr, "  %.2f exec\n", t_exec);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // ends with this tool
        ::close(ConnectionNumber(w.dpy));
        ::execvp(argv[i], argv + i);
        std::fprintf(stderr, "window_latency: cannot start %s\n", argv[i]);
        ::_exit(127);
    }
    if (pid < 0) return 2;
    const auto finish = [&](int rc) {
        ::kill(pid, SIGTERM);  // the child started above, by its pid
        int st = 0;
        ::waitpid(pid, &st, 0);
        return rc;
    };
    Blinks blinks;
    Change first;
    while (first.t == 0 && now_ms() < t_exec + timeout) first = w.next(t_exec + timeout - now_ms());
    if (first.t == 0) {
        std::fprintf(stderr, "window_latency: %s drew nothing within %.0f ms\n", argv[i], timeout);
        return finish(1);
    }
    std::vector<Change> start = settle(w, settle_ms, timeout, &blinks);
    const double ready = start.empty() ? first.t : start.back().t;
    std::printf("start first=%.2f ready=%.2f frames=%zu\n", first.t - t_exec, ready - t_exec,
                start.size() + 1);
    for (int k = 0; k < count; ++k) {
        const std::size_t which = static_cast<std::size_t>(k) % codes.size();
        // Whatever is still coming (a caret blink) is taken before the key.
        settle(w, quiet / 2, quiet, &blinks);
        const double t0 = now_ms();
        key(w, codes[which]);
        if (verbose) std::fprintf(stderr, "  %.2f key %s\n", t0, names[which].c_str());
        std::vector<Change> got = settle(w, quiet, timeout, &blinks);
        if (got.empty()) {
            std::printf("key sym=%s none\n", names[which].c_str());
            continue;
        }
        long damaged = 0, changed = 0;
        for (const auto& c : got) {
            damaged += c.damaged;
            changed += c.changed;
        }
        std::printf("key sym=%s first=%.3f results=%.3f frames=%zu damaged_px=%ld changed_px=%ld\n",
                    names[which].c_str(), got.front().t - t0, got.back().t - t0, got.size(),
                    damaged, changed);
        std::fflush(stdout);
    }
    // A while without keys: the caret's own updates.
    settle(w, 1200, 1200, &blinks);
    std::printf("blinks n=%ld damaged_px=%ld\n", blinks.n, blinks.damaged);
    return finish(0);
}
