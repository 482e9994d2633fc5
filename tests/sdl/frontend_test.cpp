// The visible front-end without a display: host events (built by hand) become the
// window events, focus changes and power-key presses the program reads through its
// calls; the desktop it shows is the capture's compositor, refreshed where it changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/power.h"
#include "platform/sim/sdl/sdl.h"
#include "platform/sim/sim.h"
#include "platform/sim/state.h"
#include "platform/window.h"
#include "tests/support/fixture.h"

namespace ktest {
namespace {

using plat::kword;
using plat::sim::detail::g;

struct Ev {
    std::uint64_t type;
    unsigned a, b, c;
    bool operator==(const Ev& o) const {
        return type == o.type && a == o.a && b == o.b && c == o.c;
    }
};

std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{" << e.type << " " << e.a << " " << e.b << " " << e.c << "}";
}

class FrontendTest : public ::testing::Test {
  protected:
    FixtureRoot root;
    plat::sim::Kernel* k = nullptr;
    kword a = 0, b = 0;  // a at (100, 100) 200 x 100; b above it at (250, 150) 200 x 100

    void SetUp() override {
        root.etc("taskbar.conf", "height=30\n");
        plat::sim::Config c;
        c.root = root.path();
        c.echo_stdout = false;
        c.frontend = plat::sim::Frontend::Sdl;
        c.time = plat::sim::Time::Real;
        c.screen_w = 1280;
        c.screen_h = 800;
        c.scale = 2;
        k = &plat::sim::Kernel::install(c);
        plat::sim::sdl::sdl_reset_pointer();
        SDL_SetModState(KMOD_NONE);
        a = open(100, 100, "A");
        b = open(250, 150, "B");
    }
    void TearDown() override { plat::sim::Kernel::uninstall(); }

    kword open(std::uint32_t x, std::uint32_t y, const char* title) {
        const plat::kres r = plat::win_create(x, y, 200, 100, title, 0);
        EXPECT_GT(r, 0);
        return static_cast<kword>(r);
    }
    std::vector<Ev> drain(kword h) {
        std::vector<Ev> out;
        plat::WlibOsEvent ev{};
        for (int i = 0; i < 4; ++i) {  // a few batches: a lone ESC ends its batch
            while (plat::win_next_event(h, &ev) == 1) {
                out.push_back(Ev{ev.type, plat::ev_a(ev.payload), plat::ev_b(ev.payload),
                                 plat::ev_c(ev.payload)});
            }
        }
        return out;
    }
    static bool send(const SDL_Event& e) { return plat::sim::sdl::sdl_handle_event(*g, e); }
    static bool button(bool down, int x, int y, Uint8 which = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        return send(e);
    }
    static bool click(int x, int y, Uint8 which = SDL_BUTTON_LEFT) {
        const bool d = button(true, x, y, which);
        return button(false, x, y, which) || d;
    }
    static bool motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return send(e);
    }
    static bool key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return send(e);
    }
    static bool text(const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
        return send(e);
    }
    static bool wheel(int x, int y, Uint32 dir = SDL_MOUSEWHEEL_NORMAL) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.x = x;
        e.wheel.y = y;
        e.wheel.direction = dir;
        return send(e);
    }
    // The rectangles a front-end would refresh now, as {x, y, w, h}.
    using Rects = std::vector<std::array<std::int64_t, 4>>;
    static Rects damage() {
        Rects out;
        for (const auto& r : g->damage) out.push_back({r.x, r.y, r.w, r.h});
        return out;
    }
    static bool window_event(Uint8 what, int d1 = 0, int d2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.data1 = d1;
        e.window.data2 = d2;
        return send(e);
    }
};

TEST(FrontendKeys, KeysBecomeTheSequencesOfTheKeyDecoder) {
    using plat::sim::sdl::sdl_key_bytes;
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        std::string bytes;
    };
    const Case cases[] = {
        {SDLK_RETURN, KMOD_NONE, "\r"},
        {SDLK_KP_ENTER, KMOD_NONE, "\r"},
        {SDLK_ESCAPE, KMOD_NONE, "\x1b"},
        {SDLK_BACKSPACE, KMOD_NONE, "\x7f"},
        {SDLK_TAB, KMOD_NONE, "\t"},
        {SDLK_TAB, KMOD_LSHIFT, "\x1b[Z"},
        {SDLK_UP, KMOD_NONE, "\x1b[A"},
        {SDLK_DOWN, KMOD_NONE, "\x1b[B"},
        {SDLK_RIGHT, KMOD_NONE, "\x1b[C"},
        {SDLK_LEFT, KMOD_NONE, "\x1b[D"},
        {SDLK_HOME, KMOD_NONE, "\x1b[H"},
        {SDLK_END, KMOD_NONE, "\x1b[F"},
        {SDLK_DELETE, KMOD_NONE, "\x1b[3~"},
        {SDLK_PAGEUP, KMOD_NONE, "\x1b[5~"},
        {SDLK_PAGEDOWN, KMOD_NONE, "\x1b[6~"},
        {SDLK_a, KMOD_LCTRL, "\x01"},
        {SDLK_c, KMOD_RCTRL, "\x03"},
        {SDLK_v, KMOD_LCTRL | KMOD_LSHIFT, "\x16"},
        {SDLK_z, KMOD_LCTRL, "\x1a"},
        {SDLK_a, KMOD_NONE, ""},   // printable keys come as text input
        {SDLK_1, KMOD_LCTRL, ""},  // only letters have control bytes
        {SDLK_F1, KMOD_NONE, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sdl_key_bytes(c.sym, c.mod), c.bytes) << SDL_GetKeyName(c.sym) << " " << c.mod;
    }
}

TEST(FrontendKeys, PointerModifiersAndCursorShapes) {
    using namespace plat::sim::sdl;
    EXPECT_EQ(sdl_pointer_mods(KMOD_NONE), 0u);
    EXPECT_EQ(sdl_pointer_mods(KMOD_LSHIFT), plat::PTR_EXTEND);
    EXPECT_EQ(sdl_pointer_mods(KMOD_RCTRL), plat::PTR_TOGGLE);
    EXPECT_EQ(sdl_pointer_mods(KMOD_LSHIFT | KMOD_LCTRL | KMOD_NUM),
              plat::PTR_EXTEND | plat::PTR_TOGGLE);
    EXPECT_EQ(sdl_cursor_for(0), SDL_SYSTEM_CURSOR_ARROW);
    EXPECT_EQ(sdl_cursor_for(1), SDL_SYSTEM_CURSOR_IBEAM);
    EXPECT_EQ(sdl_cursor_for(2), SDL_SYSTEM_CURSOR_HAND);
    EXPECT_EQ(sdl_cursor_for(3), SDL_SYSTEM_CURSOR_SIZEWE);
    EXPECT_EQ(sdl_cursor_for(4), SDL_SYSTEM_CURSOR_ARROW);
}

TEST_F(FrontendTest, AClickGoesToTheTopmostWindowAtClientCoordinatesAndActivatesIt) {
    // (260, 160) lies in both windows; b was made last and is on top.
    EXPECT_TRUE(click(260, 160));
    EXPECT_EQ(drain(b), (std::vector<Ev>{{2, 10, 10, 1}, {3, 10, 10, 0}}));
    EXPECT_TRUE(drain(a).empty());
    EXPECT_TRUE(k->window(b).active);
    // A right click on a raises it above b: the same point now belongs to a.
    EXPECT_TRUE(click(120, 110, SDL_BUTTON_RIGHT));
    EXPECT_TRUE(k->window(a).active);
    EXPECT_TRUE(click(260, 160));
    EXPECT_EQ(drain(a),
              (std::vector<Ev>{{2, 20, 10, 2}, {3, 20, 10, 0}, {2, 160, 60, 1}, {3, 160, 60, 0}}));
    EXPECT_TRUE(drain(b).empty());
    // Other buttons send nothing.
    EXPECT_FALSE(click(150, 150, SDL_BUTTON_MIDDLE));
    EXPECT_TRUE(drain(a).empty());
}

TEST_F(FrontendTest, ADragStaysWithThePressedWindowAndMovesCollapse) {
    SDL_SetModState(KMOD_LSHIFT);
    EXPECT_TRUE(button(true, 110, 110));
    EXPECT_TRUE(motion(90, 95));    // outside a: clamped to its client area's origin
    EXPECT_TRUE(motion(300, 180));  // over b, still a's drag
    EXPECT_TRUE(button(false, 310, 185));
    SDL_SetModState(KMOD_NONE);
    EXPECT_TRUE(motion(320, 190));  // no button held: b is under the pointer
    EXPECT_TRUE(motion(330, 200));
    EXPECT_EQ(drain(a), (std::vector<Ev>{{2, 10, 10, 0x9}, {4, 200, 80, 0x9}, {3, 210, 85, 0x8}}));
    EXPECT_EQ(drain(b), (std::vector<Ev>{{4, 80, 50, 0}}));
    EXPECT_FALSE(motion(900, 300));  // over the desktop: no window gets it
    EXPECT_TRUE(drain(a).empty());
    EXPECT_TRUE(drain(b).empty());
}

TEST_F(FrontendTest, DesktopClickTakesTheFocusAwayAndStartGivesItBack) {
    ASSERT_EQ(plat::win_set(a, plat::S_HIDDEN, 1), 0);
    EXPECT_TRUE(k->window(b).active);
    EXPECT_TRUE(click(900, 300));  // the desktop
    EXPECT_FALSE(k->window(b).active);
    // Keys and text without a focused window go nowhere.
    EXPECT_FALSE(text("x"));
    EXPECT_FALSE(key(SDLK_RETURN));
    EXPECT_TRUE(drain(a).empty());
    EXPECT_TRUE(drain(b).empty());
    // Start is the left end of the taskbar, 30 x 2 pixels high at scale 2.
    EXPECT_TRUE(click(30, 800 - 30));
    EXPECT_FALSE(k->window(a).hidden);
    EXPECT_TRUE(k->window(a).active);
    EXPECT_TRUE(drain(a).empty());  // the click itself is not the window's
    // The taskbar right of Start takes the focus away too.
    EXPECT_TRUE(click(61, 800 - 30));
    EXPECT_FALSE(k->window(a).active);
    EXPECT_FALSE(k->window(a).hidden);  // hiding is the program's business
    EXPECT_TRUE(click(59, 800 - 59));
    EXPECT_TRUE(k->window(a).active);
}

TEST_F(FrontendTest, KeysAndTextGoToTheActiveWindowOneEventPerByte) {
    EXPECT_TRUE(k->window(b).active);
    EXPECT_TRUE(text("h\xC3\xA9"));  // "hé"
    EXPECT_TRUE(key(SDLK_RETURN));
    EXPECT_TRUE(key(SDLK_BACKSPACE, KMOD_NONE, 1));  // held keys repeat
    EXPECT_TRUE(key(SDLK_DELETE));
    EXPECT_TRUE(key(SDLK_a, KMOD_LCTRL));
    EXPECT_FALSE(key(SDLK_a));  // its text comes separately
    EXPECT_TRUE(key(SDLK_ESCAPE));
    EXPECT_EQ(drain(b), (std::vector<Ev>{{1, 'h', 0, 0},
                                         {1, 0xC3, 0, 0},
                                         {1, 0xA9, 0, 0},
                                         {1, 13, 0, 0},
                                         {1, 127, 0, 0},
                                         {1, 27, 0, 0},
                                         {1, '[', 0, 0},
                                         {1, '3', 0, 0},
                                         {1, '~', 0, 0},
                                         {1, 1, 0, 0},
                                         {1, 27, 0, 0}}));
    EXPECT_TRUE(drain(a).empty());
}

TEST_F(FrontendTest, F12IsThePowerKeyWhateverHasTheFocus) {
    EXPECT_EQ(plat::k_power_key(), 0);
    k->set_active(b, false);
    EXPECT_TRUE(key(SDLK_F12));
    EXPECT_FALSE(key(SDLK_F12, KMOD_NONE, 1));  // a held key is one press
    EXPECT_EQ(plat::k_power_key(), 1);
    EXPECT_EQ(plat::k_power_key(), 0);
    EXPECT_TRUE(drain(a).empty());
    EXPECT_TRUE(drain(b).empty());
}

TEST_F(FrontendTest, WheelNotchesAreSignedDeltasAtThePointer) {
    motion(120, 110);
    drain(a);
    EXPECT_TRUE(wheel(0, 1));
    EXPECT_TRUE(wheel(0, -2));
    EXPECT_TRUE(wheel(0, 1, SDL_MOUSEWHEEL_FLIPPED));
    EXPECT_TRUE(wheel(1, 0));
    EXPECT_TRUE(wheel(0, -100));  // clamped
    EXPECT_FALSE(wheel(0, 0));
    EXPECT_EQ(drain(a), (std::vector<Ev>{{9, 20, 10, 1},
                                         {9, 20, 10, 0xFFFE},
                                         {9, 20, 10, 0xFFFF},
                                         {10, 20, 10, 1},
                                         {9, 20, 10, 0xFFF0}}));
    motion(900, 300);
    EXPECT_FALSE(wheel(0, 1));  // over the desktop
}

TEST_F(FrontendTest, ClosingTheHostWindowClosesEveryAppWindowOnce) {
    ASSERT_EQ(plat::win_set(b, plat::S_ROLE, 6), 0);  // b becomes a popup
    EXPECT_TRUE(window_event(SDL_WINDOWEVENT_CLOSE));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(send(quit));  // the quit that follows a window close
    EXPECT_EQ(drain(a), (std::vector<Ev>{{5, 0, 0, 0}}));
    EXPECT_TRUE(drain(b).empty());
    EXPECT_TRUE(send(quit));  // a quit on its own closes as well
    EXPECT_EQ(drain(a), (std::vector<Ev>{{5, 0, 0, 0}}));
}

TEST_F(FrontendTest, ResizingTheHostWindowResizesTheScreen) {
    g->damage.clear();
    EXPECT_TRUE(window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 700));
    EXPECT_EQ(plat::k_display(plat::DISP_WIDTH, 0, 0), 1024);
    EXPECT_EQ(plat::k_display(plat::DISP_HEIGHT, 0, 0), 700);
    EXPECT_EQ(plat::k_display(plat::DISP_SCALE, 0, 0), 2);
    EXPECT_EQ(plat::k_display(plat::DISP_HEAD_FIELD, 0, plat::HEAD_W), 1024);
    EXPECT_EQ(damage(), (Rects{{0, 0, 1024, 700}}));
    EXPECT_FALSE(window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 700));  // no change
    // The taskbar follows the new bottom edge.
    const plat::sim::Image d = k->desktop();
    ASSERT_EQ(d.h, 700u);
    EXPECT_NE(d.at(600, 700 - 61), d.at(600, 700 - 60));
}

// What a front-end refreshes is what changed, one rectangle per change that lies apart
// from the others; composing just a part gives the same pixels as the whole capture.
TEST_F(FrontendTest, DamageListsTheChangedRectanglesAndPartialComposeMatchesTheCapture) {
    using plat::sim::detail::desktop_compose;
    struct Step {
        const char* what;
        std::function<void()> act;
        Rects want;
    };
    const std::vector<Step> steps = {
        // Where the window was and where it is: they overlap too little to be one.
        {"move", [&] { plat::win_move(a, 10, 20); }, {{100, 100, 200, 100}, {10, 20, 200, 100}}},
        {"hide", [&] { plat::win_set(b, plat::S_HIDDEN, 1); }, {{250, 150, 200, 100}}},
        {"show", [&] { plat::win_set(b, plat::S_HIDDEN, 0); }, {{250, 150, 200, 100}}},
        {"raise", [&] { k->set_active(a, true); }, {{10, 20, 200, 100}}},
        {"position",
         [&] { plat::win_set_pos(b, 1200, 700); },
         {{250, 150, 200, 100}, {1200, 700, 80, 100}}},
        {"destroy", [&] { plat::win_destroy(a); }, {{10, 20, 200, 100}}},
    };
    for (const auto& st : steps) {
        g->damage.clear();
        st.act();
        EXPECT_EQ(damage(), st.want) << st.what;
    }
    const plat::sim::Image whole = k->desktop();
    const std::uint32_t x = 1150, y = 680, w = 130, h = 120;  // window, desktop, taskbar, edge
    std::vector<std::uint32_t> part(static_cast<std::size_t>(w) * h);
    desktop_compose(*g, x, y, w, h, part.data(), w);
    for (std::uint32_t r = 0; r < h; ++r) {
        for (std::uint32_t c = 0; c < w; ++c) {
            ASSERT_EQ(part[r * w + c], whole.at(x + c, y + r)) << c << "," << r;
        }
    }
}

// Changes are merged only where that sends few pixels more: a rectangle inside another
// or overlapping it much, two close small ones (a caret and the glyph beside it), and
// whatever a merged one then reaches; far-apart changes stay apart up to the list's
// size, after which a new one joins the rectangle it grows least. All inside the screen.
TEST_F(FrontendTest, DamageMergesOnlyWhatCostsFewPixels) {
    using plat::sim::detail::desktop_damage;
    struct Case {
        const char* what;
        Rects add, want;
    };
    const std::vector<Case> cases = {
        {"inside", {{0, 0, 100, 100}, {10, 10, 5, 5}}, {{0, 0, 100, 100}}},
        {"overlapping", {{0, 0, 100, 100}, {50, 0, 100, 100}}, {{0, 0, 150, 100}}},
        {"apart", {{0, 0, 10, 10}, {500, 500, 10, 10}}, {{0, 0, 10, 10}, {500, 500, 10, 10}}},
        {"close and small", {{0, 0, 30, 16}, {32, 0, 30, 16}}, {{0, 0, 62, 16}}},
        {"a caret beside a far row",
         {{352, 140, 2, 16}, {352, 400, 600, 20}},
         {{352, 140, 2, 16}, {352, 400, 600, 20}}},
        {"a merge reaches a third",
         {{0, 0, 100, 100}, {200, 0, 100, 100}, {90, 0, 120, 100}},
         {{0, 0, 300, 100}}},
        {"clipped",
         {{-10, -10, 20, 20}, {1270, 790, 50, 50}},
         {{0, 0, 10, 10}, {1270, 790, 10, 10}}},
        {"off the screen or empty", {{1280, 0, 10, 10}, {0, 800, 10, 10}, {5, 5, 0, 7}}, {}},
    };
    for (const auto& c : cases) {
        g->damage.clear();
        for (const auto& r : c.add) desktop_damage(*g, r[0], r[1], r[2], r[3]);
        EXPECT_EQ(damage(), c.want) << c.what;
    }
    // More far-apart changes than the list holds: the last joins its nearest one.
    g->damage.clear();
    for (std::int64_t i = 0; i <= static_cast<std::int64_t>(plat::sim::detail::DAMAGE_RECTS); ++i) {
        desktop_damage(*g, i * 40, i * 40, 1, 1);
    }
    const Rects got = damage();
    ASSERT_EQ(got.size(), plat::sim::detail::DAMAGE_RECTS);
    for (std::int64_t i = 0; i + 1 < static_cast<std::int64_t>(plat::sim::detail::DAMAGE_RECTS);
         ++i) {
        EXPECT_EQ(got[static_cast<std::size_t>(i)],
                  (std::array<std::int64_t, 4>{i * 40, i * 40, 1, 1}));
    }
    const std::int64_t last = static_cast<std::int64_t>(plat::sim::detail::DAMAGE_RECTS) * 40;
    EXPECT_EQ(got.back(), (std::array<std::int64_t, 4>{last - 40, last - 40, 41, 41}));
}

// The compositor fills the desktop in runs; held here to the plain form, one pixel at
// a time, over taskbar heights and scales that move Start and its mark, windows that
// overlap, a popup, a window half off the screen and a hidden one, in whole and in parts.
TEST_F(FrontendTest, ComposeMatchesThePlainPixelByPixelForm) {
    using plat::sim::detail::desktop_compose;
    using plat::sim::detail::Win;
    const kword popup = open(150, 120, "P");
    plat::win_set(popup, plat::S_ROLE, 6);
    open(1200, 760, "E");
    const kword hidden = open(600, 300, "H");
    plat::win_set(hidden, plat::S_HIDDEN, 1);
    std::uint32_t seed = 1;
    for (auto& w : g->wins) {
        for (auto& p : w.surface) {
            seed = seed * 1103515245u + 12345u;
            p = seed;  // the top byte is set too: the compositor drops it
        }
    }
    // The plain form: the background, Start and its mark, then the topmost window.
    const auto plain = [&](std::uint32_t x, std::uint32_t y) {
        const std::int64_t t =
            std::min<std::int64_t>(plat::sim::detail::taskbar_px(*g), g->screen_h);
        const std::int64_t bar_top = g->screen_h - t;
        std::uint32_t c = static_cast<std::int64_t>(y) < bar_top ? 0x002E3A48u : 0x00191D23u;
        if (static_cast<std::int64_t>(x) < t && static_cast<std::int64_t>(y) >= bar_top) {
            c = 0x002B3340u;
            const std::int64_t mark = t / 3, gap = std::max<std::int64_t>(1, t / 20);
            const std::int64_t half = (mark - gap) / 2;
            const std::int64_t dx = x - (t - mark) / 2, dy = y - (bar_top + (t - mark) / 2);
            if (dx >= 0 && dy >= 0 && dx < mark && dy < mark && (dx < half || dx >= mark - half) &&
                (dy < half || dy >= mark - half)) {
                c = 0x004CC2FFu;
            }
        }
        const Win* top = nullptr;
        for (const auto& w : g->wins) {
            const std::int64_t wx = plat::sim::detail::win_client_x(*g, w);
            const std::int64_t wy = plat::sim::detail::win_client_y(*g, w);
            if (w.hidden || x < wx || y < wy || x >= wx + w.w || y >= wy + w.h) continue;
            const bool wp = w.role_set && w.role == 6,
                       tp = top != nullptr && top->role_set && top->role == 6;
            if (top == nullptr || (wp && !tp) || (wp == tp && w.z > top->z)) top = &w;
        }
        if (top != nullptr) {
            const std::int64_t wx = plat::sim::detail::win_client_x(*g, *top);
            const std::int64_t wy = plat::sim::detail::win_client_y(*g, *top);
            c = top->surface[static_cast<std::size_t>(y - wy) * top->w + (x - wx)] & 0x00FFFFFF;
        }
        return c;
    };
    struct Part {
        std::uint32_t x, y, w, h;
    };
    // Start and its mark, a one-pixel column through it, overlapping windows and the
    // popup, the window at the screen's corner; parts inside one window (a present's),
    // inside windows stacked over each other, and inside one partly under the popup.
    const std::vector<Part> parts = {
        {0, 0, 1280, 800},    {0, 600, 130, 200},  {3, 745, 1, 55},
        {140, 110, 230, 140}, {1190, 750, 90, 50}, {110, 105, 50, 10},
        {260, 160, 30, 30},   {300, 200, 40, 40},  {1200, 760, 80, 40}};
    for (const std::uint32_t scale : {1u, 2u}) {
        for (const std::uint32_t units : {1u, 2u, 3u, 7u, 20u, 30u, 40u, 399u}) {
            g->scale = scale;
            g->cfg.taskbar_h = units;
            for (const Part& p : parts) {
                if (p.w == 1280 && units != 30) continue;  // the whole screen once a scale
                // A stride one wider than the part: the column past it stays untouched.
                const std::size_t stride = p.w + 1;
                std::vector<std::uint32_t> got(stride * p.h, 0xDEADBEEF);
                desktop_compose(*g, p.x, p.y, p.w, p.h, got.data(), stride);
                for (std::uint32_t r = 0; r < p.h; ++r) {
                    for (std::uint32_t c = 0; c < p.w; ++c) {
                        ASSERT_EQ(got[r * stride + c], plain(p.x + c, p.y + r))
                            << "scale " << scale << " taskbar " << units << " at " << p.x + c << ","
                            << p.y + r;
                    }
                    ASSERT_EQ(got[r * stride + p.w], 0xDEADBEEFu);
                }
            }
        }
    }
}

TEST_F(FrontendTest, TheDesktopShowsTheTaskbarAndTheStartButton) {
    plat::win_destroy(a);
    plat::win_destroy(b);
    const plat::sim::Image d = k->desktop();
    const std::uint32_t bg = d.at(640, 400), bar = d.at(640, 790), start = d.at(2, 742);
    EXPECT_EQ(bg, 0x002E3A48u);
    EXPECT_EQ(bar, 0x00191D23u);
    EXPECT_EQ(start, 0x002B3340u);
    // 30 design units at scale 2; Start is as wide as the taskbar is high.
    EXPECT_EQ(d.at(640, 739), bg);
    EXPECT_EQ(d.at(640, 740), bar);
    EXPECT_EQ(d.at(59, 799), start);
    EXPECT_EQ(d.at(60, 799), bar);
    EXPECT_EQ(d.at(22, 762), 0x004CC2FFu);  // the mark in the middle of Start
}

// The visible front-end runs in real time unless the time is asked for; the wall clock
// then comes from the host unless it is given.
TEST(FrontendConfig, RealTimeByDefaultUnlessAskedOtherwise) {
    FixtureRoot root;
    struct Case {
        const char* frontend;
        const char* time;  // KELVRA_TIME, or null
        const char* wall;  // KELVRA_WALLCLOCK, or null
        plat::sim::Time want;
        bool wall_from_host;
    };
    const Case cases[] = {
        {"sdl", nullptr, nullptr, plat::sim::Time::Real, true},
        {"sdl", "virtual", nullptr, plat::sim::Time::Virtual, false},
        {"sdl", nullptr, "08:15", plat::sim::Time::Real, false},
        {"headless", nullptr, nullptr, plat::sim::Time::Virtual, false},
    };
    for (const char* v :
         {"KELVRA_SIM", "KELVRA_SCREEN", "KELVRA_HEADS", "KELVRA_UID", "KELVRA_WALLCLOCK",
          "KELVRA_TIME", "KELVRA_SPAWN", "KELVRA_POWER", "KELVRA_GLYPH", "KELVRA_INDEX_DIR",
          "KELVRA_MAX_MS", "KELVRA_SCRIPT", "KELVRA_OUT"}) {
        ::unsetenv(v);
    }
    ::setenv("KELVRA_ROOT", root.path().c_str(), 1);
    for (const auto& c : cases) {
        ::setenv("KELVRA_FRONTEND", c.frontend, 1);
        if (c.time != nullptr) {
            ::setenv("KELVRA_TIME", c.time, 1);
        } else {
            ::unsetenv("KELVRA_TIME");
        }
        if (c.wall != nullptr) {
            ::setenv("KELVRA_WALLCLOCK", c.wall, 1);
        } else {
            ::unsetenv("KELVRA_WALLCLOCK");
        }
        plat::sim::Config cfg;
        std::string err;
        ASSERT_TRUE(plat::sim::config_from_env(&cfg, &err)) << err;
        EXPECT_EQ(cfg.time, c.want) << c.frontend << " " << (c.time ? c.time : "-");
        EXPECT_EQ(cfg.wall_from_host, c.wall_from_host)
            << c.frontend << " " << (c.wall ? c.wall : "-");
    }
    for (const char* v : {"KELVRA_ROOT", "KELVRA_FRONTEND", "KELVRA_TIME", "KELVRA_WALLCLOCK"}) {
        ::unsetenv(v);
    }
}

}  // namespace
}  // namespace ktest
