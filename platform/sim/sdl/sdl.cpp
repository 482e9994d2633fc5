// The visible front-end: the simulated desktop in one host window (the compositor of
// the headless capture, refreshed where it changed), and host keys, text, buttons,
// wheel and motion as window events of the Kelvra window under the pointer or with
// the focus. Single-threaded: host events are pumped inside the program's event and
// sleep calls, and sleeps wait on host input instead of spinning.
#include "platform/sim/sdl/sdl.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/window.h"

// Last: Xlib's names (None, Window, Status ...) are macros and types of its own.
#include <SDL_syswm.h>

namespace plat::sim::sdl {

namespace {

using detail::State;
using detail::Win;

constexpr std::uint64_t MS = 1000000;
constexpr std::uint32_t MAX_SCREEN = 8192;  // wider bands are refused by the program
constexpr int MAX_WHEEL = 16;

struct Host {
    SDL_Window* win = nullptr;
    SDL_Cursor* cursors[4] = {};
    int shown_cursor = -1;
    std::vector<std::uint32_t> buf;  // one composed rectangle (a surface of another format)
    std::vector<SDL_Rect> rects;     // the rectangles of one update
    std::vector<SDL_Rect> shown;     // those of the last update, for the tests
    std::uint64_t updates = 0;
    std::int64_t px = 0, py = 0;     // last pointer position (screen pixels)
    bool pointer_in = false;         // the pointer is inside the host window
    kword grab = 0;                  // window that got the press while buttons are held
    std::uint32_t held = 0;          // buttons held: PTR_PRIMARY, PTR_SECONDARY
    bool expect_quit = false;        // a window close is followed by a quit request
    int x11_fd = -1;                 // the X11 connection, where sleeps wait on it
};

Host host;

std::uint64_t host_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

// The time left until `end`, 0 once it has passed: the clock is read once, so a wait
// that ends right at `end` never turns into an almost endless one.
timespec time_left(std::uint64_t end) {
    const std::uint64_t now = host_ns();
    const std::uint64_t left = end > now ? end - now : 0;
    return timespec{static_cast<time_t>(left / 1000000000ull),
                    static_cast<long>(left % 1000000000ull)};
}

bool is_popup(const Win& w) {
    return w.role_set && w.role == 6;
}

Win* active_window(State& s) {
    Win* w = detail::win_find(s, s.active);
    return (w != nullptr && !w->hidden) ? w : nullptr;
}

// Client coordinates of a screen point for a window, held inside the 16-bit fields.
std::uint32_t client(std::int64_t v) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 0xFFFF));
}

void queue_pointer(State& s, Win& w, std::uint64_t type, std::uint32_t bits) {
    const kword payload = ev_payload(client(host.px - detail::win_client_x(s, w)),
                                     client(host.py - detail::win_client_y(s, w)), bits);
    // Moves not yet read collapse into the latest one.
    if (type == EV_MOVE && !w.events.empty() && w.events.back().type == EV_MOVE &&
        ev_c(w.events.back().payload) == (bits & 0xFFFF)) {
        w.events.back().payload = payload;
        return;
    }
    detail::win_queue(s, w.handle, detail::Ev{type, payload, false});
}

// The window pointer input goes to: the one holding the pointer while buttons are
// held, else the one under the pointer.
Win* pointer_window(State& s) {
    if (host.held != 0) {
        Win* g = detail::win_find(s, host.grab);
        if (g != nullptr) return g;
        host.held = 0;
        host.grab = 0;
    }
    return detail::win_at(s, host.px, host.py);
}

void close_all(State& s) {
    for (auto& w : s.wins) {
        if (!is_popup(w)) detail::win_queue(s, w.handle, detail::Ev{EV_CLOSE, 0, false});
    }
}

bool button_down(State& s, const SDL_MouseButtonEvent& b) {
    const std::uint32_t bit = b.button == SDL_BUTTON_LEFT    ? PTR_PRIMARY
                              : b.button == SDL_BUTTON_RIGHT ? PTR_SECONDARY
                                                             : 0;
    host.px = b.x;
    host.py = b.y;
    if (bit == 0) return false;
    Win* w = pointer_window(s);
    if (w == nullptr) {
        const detail::Rect sb = detail::start_button(s);
        const bool on_start =
            host.px >= sb.x && host.py >= sb.y && host.px < sb.x + sb.w && host.py < sb.y + sb.h;
        if (on_start && bit == PTR_PRIMARY) {
            // Start shows the start menu and gives it the focus.
            Win* app = detail::win_app(s);
            if (app != nullptr) detail::win_set_active(s, app->handle, true);
            return true;
        }
        // A click on the desktop or the taskbar takes the focus away.
        if (s.active != 0) detail::win_set_active(s, s.active, false);
        return true;
    }
    if (host.held == 0) {
        if (!is_popup(*w) && s.active != w->handle) detail::win_set_active(s, w->handle, true);
        host.grab = w->handle;
    }
    host.held |= bit;
    queue_pointer(s, *w, EV_BUTTON_DOWN, host.held | sdl_pointer_mods(SDL_GetModState()));
    return true;
}

bool button_up(State& s, const SDL_MouseButtonEvent& b) {
    const std::uint32_t bit = b.button == SDL_BUTTON_LEFT    ? PTR_PRIMARY
                              : b.button == SDL_BUTTON_RIGHT ? PTR_SECONDARY
                                                             : 0;
    host.px = b.x;
    host.py = b.y;
    if (bit == 0 || (host.held & bit) == 0) return false;  // the press went elsewhere
    Win* w = detail::win_find(s, host.grab);
    host.held &= ~bit;
    if (host.held == 0) host.grab = 0;
    if (w == nullptr) return false;
    // The field holds the buttons held after the event.
    queue_pointer(s, *w, EV_BUTTON_UP, host.held | sdl_pointer_mods(SDL_GetModState()));
    return true;
}

bool motion(State& s, const SDL_MouseMotionEvent& m) {
    host.px = m.x;
    host.py = m.y;
    host.pointer_in = true;
    Win* w = pointer_window(s);
    if (w == nullptr) return false;
    queue_pointer(s, *w, EV_MOVE, host.held | sdl_pointer_mods(SDL_GetModState()));
    return true;
}

bool wheel(State& s, const SDL_MouseWheelEvent& e) {
    int dx = e.x, dy = e.y;
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
    }
    Win* w = pointer_window(s);
    if (w == nullptr) return false;
    bool any = false;
    // Up and right are positive, as the toolkit reads them.
    if (dy != 0) {
        queue_pointer(s, *w, EV_WHEEL,
                      static_cast<std::uint32_t>(std::clamp(dy, -MAX_WHEEL, MAX_WHEEL)) & 0xFFFF);
        any = true;
    }
    if (dx != 0) {
        queue_pointer(s, *w, EV_HWHEEL,
                      static_cast<std::uint32_t>(std::clamp(dx, -MAX_WHEEL, MAX_WHEEL)) & 0xFFFF);
        any = true;
    }
    return any;
}

bool key_down(State& s, const SDL_KeyboardEvent& k) {
    if (k.keysym.sym == SDLK_F12) {
        // The power key belongs to the machine, not to a window.
        if (k.repeat == 0) Kernel::current()->power_key();
        return k.repeat == 0;
    }
    const std::string bytes = sdl_key_bytes(k.keysym.sym, k.keysym.mod);
    Win* w = active_window(s);
    if (bytes.empty() || w == nullptr) return false;
    Kernel::current()->key_bytes(w->handle, bytes);
    return true;
}

bool text_input(State& s, const SDL_TextInputEvent& t) {
    Win* w = active_window(s);
    if (w == nullptr || t.text[0] == '\0') return false;
    // One key event per byte: the decoder puts UTF-8 sequences together.
    Kernel::current()->key_bytes(w->handle, t.text);
    return true;
}

bool screen_resize(State& s, int w, int h) {
    const auto nw = static_cast<std::uint32_t>(std::clamp<int>(w, 1, MAX_SCREEN));
    const auto nh = static_cast<std::uint32_t>(std::clamp<int>(h, 1, MAX_SCREEN));
    if (nw == s.screen_w && nh == s.screen_h) return false;
    Kernel::current()->set_display(nw, nh, s.scale);
    return true;
}

// Shows the changed desktop rectangles and the pointer shape.
void flush(State& s) {
    if (host.win == nullptr) return;
    const bool over_window =
        host.held != 0 || (host.pointer_in && detail::win_at(s, host.px, host.py));
    const SDL_SystemCursor want = over_window ? sdl_cursor_for(s.cursor) : SDL_SYSTEM_CURSOR_ARROW;
    const int slot = want == SDL_SYSTEM_CURSOR_IBEAM    ? 1
                     : want == SDL_SYSTEM_CURSOR_HAND   ? 2
                     : want == SDL_SYSTEM_CURSOR_SIZEWE ? 3
                                                        : 0;
    if (slot != host.shown_cursor && host.cursors[slot] != nullptr) {
        SDL_SetCursor(host.cursors[slot]);
        host.shown_cursor = slot;
    }
    if (s.damage.empty()) return;
    SDL_Surface* surf = SDL_GetWindowSurface(host.win);
    if (surf == nullptr) return;
    const std::int64_t sw = std::min<std::int64_t>(surf->w, s.screen_w);
    const std::int64_t sh = std::min<std::int64_t>(surf->h, s.screen_h);
    host.rects.clear();
    for (const detail::Rect& d : s.damage) {
        const std::int64_t x1 = std::min(d.x + d.w, sw), y1 = std::min(d.y + d.h, sh);
        if (d.x >= x1 || d.y >= y1) continue;
        host.rects.push_back(SDL_Rect{static_cast<int>(d.x), static_cast<int>(d.y),
                                      static_cast<int>(x1 - d.x), static_cast<int>(y1 - d.y)});
    }
    s.damage.clear();
    if (host.rects.empty()) return;
    if (SDL_MUSTLOCK(surf) && SDL_LockSurface(surf) != 0) return;
    // The compositor's pixels are the X11 surface's own format: composed in place there,
    // else through a buffer and converted.
    const bool in_place = surf->format->format == SDL_PIXELFORMAT_RGB888 && surf->pitch % 4 == 0;
    for (const SDL_Rect& r : host.rects) {
        const auto x = static_cast<std::uint32_t>(r.x), y = static_cast<std::uint32_t>(r.y);
        const auto w = static_cast<std::uint32_t>(r.w), h = static_cast<std::uint32_t>(r.h);
        auto* dst = static_cast<std::uint8_t*>(surf->pixels) +
                    static_cast<std::ptrdiff_t>(y) * surf->pitch +
                    static_cast<std::ptrdiff_t>(x) * surf->format->BytesPerPixel;
        if (in_place) {
            detail::desktop_compose(s, x, y, w, h, reinterpret_cast<std::uint32_t*>(dst),
                                    static_cast<std::size_t>(surf->pitch) / 4);
            continue;
        }
        host.buf.resize(static_cast<std::size_t>(w) * h);
        detail::desktop_compose(s, x, y, w, h, host.buf.data(), w);
        SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, host.buf.data(), r.w * 4,
                          surf->format->format, dst, surf->pitch);
    }
    if (SDL_MUSTLOCK(surf)) SDL_UnlockSurface(surf);
    SDL_UpdateWindowSurfaceRects(host.win, host.rects.data(), static_cast<int>(host.rects.size()));
    host.shown = host.rects;
    ++host.updates;
}

bool drain(State& s) {
    bool input = false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0) input = sdl_handle_event(s, ev) || input;
    host.expect_quit = false;
    return input;
}

bool start(State& s, std::string* err) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C in the terminal still ends it
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *err = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    // On X11 the window surface goes straight to the server (shared memory, only the
    // changed rectangles); SDL's default there is a texture drawn through OpenGL, which
    // sends the whole window every frame and takes long to set up on a software GL.
    // The environment variable SDL_FRAMEBUFFER_ACCELERATION still decides where set.
    if (const char* driver = SDL_GetCurrentVideoDriver();
        driver != nullptr && std::strcmp(driver, "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    int w = static_cast<int>(s.screen_w), h = static_cast<int>(s.screen_h);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
        (usable.w < w || usable.h < h)) {
        // The whole desktop, taskbar included, must be visible on the host.
        w = std::min(w, usable.w);
        h = std::min(h, usable.h);
        Kernel::current()->set_display(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                       s.scale);
    }
    host = Host{};
    host.win = SDL_CreateWindow("Kelvra", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (host.win == nullptr) {
        *err = std::string("cannot open the window: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(host.win, std::min(w, 320), std::min(h, 240));
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(host.win, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display != nullptr) {
        host.x11_fd = ConnectionNumber(info.info.x11.display);
    }
#endif
    const SDL_SystemCursor shapes[4] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_IBEAM,
                                        SDL_SYSTEM_CURSOR_HAND, SDL_SYSTEM_CURSOR_SIZEWE};
    for (int i = 0; i < 4; ++i) host.cursors[i] = SDL_CreateSystemCursor(shapes[i]);
    SDL_StartTextInput();
    detail::desktop_damage_all(s);
    drain(s);
    flush(s);
    return true;
}

void poll(State& s) {
    if (host.win == nullptr) return;
    drain(s);
    flush(s);
}

// On X11 a sleep waits on the connection itself. SDL's own wait wakes itself up by
// sending its window an event over a second connection whenever input arrives during
// the wait; the server may handle that request only after the window is gone (the
// program ends right after the input it woke for), and the error it then reports on
// that connection ends the program with status 1 when SDL closes it.
void wait_x11(State& s, std::uint64_t end) {
    for (;;) {
        // Sends what the last update queued and takes in all that has come: after
        // this, anything new makes the connection readable.
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_FALSE) {
            const timespec ts = time_left(end);
            if (ts.tv_sec == 0 && ts.tv_nsec == 0) return;
            pollfd p{host.x11_fd, POLLIN, 0};
            ::ppoll(&p, 1, &ts, nullptr);  // a signal or an error: looked at again
        }
        const bool input = drain(s);
        flush(s);
        if (input) return;
    }
}

void wait(State& s, std::uint64_t ns) {
    if (host.win == nullptr) return;
    flush(s);
    const std::uint64_t end = host_ns() + ns;
    if (host.x11_fd >= 0) {
        wait_x11(s, end);
        return;
    }
    for (;;) {
        const std::uint64_t now = host_ns();
        if (now >= end) return;
        const std::uint64_t left = end - now;
        SDL_Event ev;
        if (left < MS || SDL_WaitEventTimeout(&ev, static_cast<int>(std::min<std::uint64_t>(
                                                       left / MS, INT_MAX))) == 0) {
            // Timed out (or the wait failed): sleep off what is left.
            timespec req = time_left(end);
            while (::nanosleep(&req, &req) != 0 && errno == EINTR) {
            }
            drain(s);
            flush(s);
            return;
        }
        bool input = sdl_handle_event(s, ev);
        input = drain(s) || input;
        flush(s);
        if (input) return;
    }
}

void stop(State&) {
    if (host.win == nullptr) return;
    for (auto*& c : host.cursors) {
        if (c != nullptr) SDL_FreeCursor(c);
        c = nullptr;
    }
    SDL_DestroyWindow(host.win);
    host.win = nullptr;
    SDL_Quit();
}

const detail::VisibleFrontend OPS{&start, &poll, &wait, &stop};

// Linking the front-end makes it available to the runtime entry.
struct Registration {
    Registration() { detail::g_visible = &OPS; }
} registration;

}  // namespace

std::string sdl_key_bytes(SDL_Keycode sym, Uint16 mod) {
    const bool ctrl = (mod & KMOD_CTRL) != 0, shift = (mod & KMOD_SHIFT) != 0;
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return detail::key_seq(Key::Enter);
        case SDLK_ESCAPE:
            return detail::key_seq(Key::Esc);
        case SDLK_BACKSPACE:
            return detail::key_seq(Key::Bs);
        case SDLK_TAB:
            return detail::key_seq(shift ? Key::ShiftTab : Key::Tab);
        case SDLK_UP:
            return detail::key_seq(Key::Up);
        case SDLK_DOWN:
            return detail::key_seq(Key::Down);
        case SDLK_LEFT:
            return detail::key_seq(Key::Left);
        case SDLK_RIGHT:
            return detail::key_seq(Key::Right);
        case SDLK_HOME:
            return detail::key_seq(Key::Home);
        case SDLK_END:
            return detail::key_seq(Key::End);
        case SDLK_DELETE:
            return detail::key_seq(Key::Del);
        case SDLK_PAGEUP:
            return detail::key_seq(Key::PageUp);
        case SDLK_PAGEDOWN:
            return detail::key_seq(Key::PageDown);
        default:
            break;
    }
    // Ctrl with a letter is the control byte (Ctrl+A = 1); the letter itself comes as text.
    if (ctrl && sym >= SDLK_a && sym <= SDLK_z) {
        return std::string(1, static_cast<char>(sym - SDLK_a + 1));
    }
    return "";
}

std::uint32_t sdl_pointer_mods(Uint16 mod) {
    std::uint32_t bits = 0;
    if ((mod & KMOD_SHIFT) != 0) bits |= PTR_EXTEND;
    if ((mod & KMOD_CTRL) != 0) bits |= PTR_TOGGLE;
    return bits;
}

SDL_SystemCursor sdl_cursor_for(kword shape) {
    switch (shape) {
        case 1:
            return SDL_SYSTEM_CURSOR_IBEAM;
        case 2:
            return SDL_SYSTEM_CURSOR_HAND;
        case 3:
            return SDL_SYSTEM_CURSOR_SIZEWE;
        default:
            return SDL_SYSTEM_CURSOR_ARROW;
    }
}

bool sdl_handle_event(State& s, const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_QUIT:
            // Closing the last host window asks to quit as well: one close is enough.
            if (host.expect_quit) {
                host.expect_quit = false;
                return false;
            }
            close_all(s);
            return true;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    close_all(s);
                    host.expect_quit = true;
                    return true;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    const bool changed = screen_resize(s, ev.window.data1, ev.window.data2);
                    detail::desktop_damage_all(s);  // the host surface is a new one
                    return changed;
                }
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESTORED:
                    detail::desktop_damage_all(s);
                    return false;
                case SDL_WINDOWEVENT_LEAVE:
                    host.pointer_in = false;
                    return false;
                default:
                    return false;
            }
        case SDL_KEYDOWN:
            return key_down(s, ev.key);
        case SDL_TEXTINPUT:
            return text_input(s, ev.text);
        case SDL_MOUSEBUTTONDOWN:
            return button_down(s, ev.button);
        case SDL_MOUSEBUTTONUP:
            return button_up(s, ev.button);
        case SDL_MOUSEMOTION:
            return motion(s, ev.motion);
        case SDL_MOUSEWHEEL:
            return wheel(s, ev.wheel);
        default:
            return false;
    }
}

std::vector<SDL_Rect> sdl_last_update() {
    return host.shown;
}

std::uint64_t sdl_update_count() {
    return host.updates;
}

SDL_Window* sdl_host_window() {
    return host.win;
}

void sdl_reset_pointer() {
    host.px = host.py = 0;
    host.pointer_in = false;
    host.grab = 0;
    host.held = 0;
    host.expect_quit = false;
}

}  // namespace plat::sim::sdl
