// The visible front-end without a display: host events (built by hand) become the
// window events, focus changes and power-key presses the program reads through its
// calls; the desktop it shows is the capture's compositor, refreshed where it changed.
#include <gtest/gtest.h>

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
    g->damaged = false;
    EXPECT_TRUE(window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 700));
    EXPECT_EQ(plat::k_display(plat::DISP_WIDTH, 0, 0), 1024);
    EXPECT_EQ(plat::k_display(plat::DISP_HEIGHT, 0, 0), 700);
    EXPECT_EQ(plat::k_display(plat::DISP_SCALE, 0, 0), 2);
    EXPECT_EQ(plat::k_display(plat::DISP_HEAD_FIELD, 0, plat::HEAD_W), 1024);
    EXPECT_TRUE(g->damaged);
    EXPECT_EQ(g->dmg_x1, 1024);
    EXPECT_EQ(g->dmg_y1, 700);
    EXPECT_FALSE(window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 700));  // no change
    // The taskbar follows the new bottom edge.
    const plat::sim::Image d = k->desktop();
    ASSERT_EQ(d.h, 700u);
    EXPECT_NE(d.at(600, 700 - 61), d.at(600, 700 - 60));
}

// The damage a front-end refreshes covers what changed, and composing just that part
// gives the same pixels as the whole capture.
TEST_F(FrontendTest, DamageCoversChangesAndPartialComposeMatchesTheCapture) {
    using plat::sim::detail::desktop_compose;
    struct Step {
        const char* what;
        std::function<void()> act;
        std::int64_t x0, y0, x1, y1;
    };
    const std::vector<Step> steps = {
        {"move", [&] { plat::win_move(a, 10, 20); }, 10, 20, 300, 200},
        {"hide", [&] { plat::win_set(b, plat::S_HIDDEN, 1); }, 250, 150, 450, 250},
        {"show", [&] { plat::win_set(b, plat::S_HIDDEN, 0); }, 250, 150, 450, 250},
        {"raise", [&] { k->set_active(a, true); }, 10, 20, 210, 120},
        {"position", [&] { plat::win_set_pos(b, 1200, 700); }, 250, 150, 1280, 800},
        {"destroy", [&] { plat::win_destroy(a); }, 10, 20, 210, 120},
    };
    for (const auto& st : steps) {
        g->damaged = false;
        st.act();
        ASSERT_TRUE(g->damaged) << st.what;
        EXPECT_EQ(g->dmg_x0, st.x0) << st.what;
        EXPECT_EQ(g->dmg_y0, st.y0) << st.what;
        EXPECT_EQ(g->dmg_x1, st.x1) << st.what;
        EXPECT_EQ(g->dmg_y1, st.y1) << st.what;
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
