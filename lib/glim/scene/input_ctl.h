// The scene input controller: routes one window's pointer, wheel and keyboard input to
// its scene. It owns the interaction state bound to the scene's nodes, handles the
// scene's scroll views itself, remembers the last activated control, and collects a
// repaint flag and damage rectangles. Optional hooks let a host see or take input first.
#pragma once

#include <cstdint>

#include "lib/glim/scene/input.h"
#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/ui_clock.h"
#include "lib/glim/scene/ui_damage.h"
#include "lib/glim/scene/ui_event.h"
#include "lib/glim/ui_records/ui_ctx.h"

struct AnimHost;

// Pointer moves processed per frame stamp; later ones are held as one deferred move.
constexpr std::uint64_t INPUT_CTL_MOVES_PER_FRAME = 6;
// One wheel notch, in dp.
constexpr std::int64_t INPUT_CTL_WHEEL_DP = 72;
// One keyboard scroll step, in dp.
constexpr std::int64_t INPUT_CTL_LINE_DP = 24;

// Navigation codes.
constexpr std::int32_t NAV_TAB = 1, NAV_ACTIVATE = 2, NAV_UP = 3, NAV_DOWN = 4, NAV_LEFT = 5,
                       NAV_RIGHT = 6, NAV_PAGE_UP = 7, NAV_PAGE_DOWN = 8, NAV_HOME = 9,
                       NAV_END = 10, NAV_CANCEL = 11, NAV_MENU = 12, NAV_MENU_MOD = 13;

// Pointer kinds of the hooks.
constexpr std::int32_t INPUT_PTR_MOVE = 1, INPUT_PTR_LEAVE = 2, INPUT_PTR_DOWN = 3,
                       INPUT_PTR_UP = 4, INPUT_PTR_WHEEL = 5;
// Item event kinds.
constexpr std::int32_t INPUT_ITEM_CONTEXT = 1, INPUT_ITEM_MENU = 4, INPUT_ITEM_MENU_MOD = 5;
// Answer bits of the embedded pointer callback.
constexpr std::uint32_t EMBED_CONSUMED = 1, EMBED_PASS_ON = 8, EMBED_REPAINT = 16;

struct InputPointerHook {
    bool (*fn)(std::uint64_t user, std::int32_t kind, double a, double b);
    std::uint64_t user;
    std::uint32_t enabled;
};

struct InputItemHook {
    bool (*fn)(std::uint64_t user, std::uint64_t node, std::int32_t kind, std::uint32_t modifiers,
               double x, double y, double z);
    std::uint64_t user;
    std::uint32_t enabled;
};

struct InputEmbedded {
    std::uint64_t user;
    bool (*wants)(std::uint64_t user);
    std::uint32_t (*pointer)(std::uint64_t user, std::int32_t kind, std::int32_t button,
                             std::uint64_t stamp, double x, double y);
    std::uint32_t (*key)(std::uint64_t user, std::int32_t code, std::uint32_t modifiers,
                         std::uint64_t stamp);
    std::uint32_t (*character)(std::uint64_t user, std::uint32_t c, std::uint32_t flags,
                               std::uint64_t stamp);
    // Reserved entries; nothing calls them.
    std::int64_t (*spare_a)(std::uint64_t user);
    std::int64_t (*spare_b)(std::uint64_t user);
    void (*spare_c)(std::uint64_t user);
    std::uint32_t enabled;
};

struct InputSpareHooks {
    std::uint64_t user;
    std::int64_t (*spare_a)(std::uint64_t user);
    std::int64_t (*spare_b)(std::uint64_t user);
    std::uint32_t enabled;
};

struct SceneInput {
    Scene* scene;
    UiContext* ui;
    InputState input;
    std::uint8_t repaint;
    UiDamageSet damage;
    std::uint64_t frames;
    double pointer_x, pointer_y;
    std::uint8_t pointer_inside;
    std::uint64_t dragged_bar;     // scene id, SCENE_NONE none
    std::uint64_t last_scroll;     // scene id, SCENE_NONE none
    std::uint64_t last_activated;  // input index, SCENE_NONE none
    std::uint64_t unconsumed_chars;
    InputPointerHook pointer_hook;
    UiListenerTable* listeners;
    AnimHost* anim;
    std::uint32_t modifiers;
    std::uint64_t frame_stamp;  // ms, set by the owner before routing a frame's events
    InputItemHook item_hook;
    InputEmbedded embedded;
    InputSpareHooks spare;
    UiFrameClock clock;
    std::uint8_t animator_worked;
    std::uint8_t smooth_wheel;
    std::uint8_t elastic_wheel;
    std::int64_t coalesce_stamp;
    std::uint64_t coalesce_count;
    std::uint8_t deferred;
    double deferred_x, deferred_y;
};

SceneInput* input_ctl_init(SceneInput* ctl, Scene* scene, UiContext* ui);
// After every rebuild: binds the interaction state to the scene's nodes. A focused index
// that no longer designates the widget that had the focus is cleared.
void input_ctl_sync(SceneInput* ctl);
Scene* input_ctl_scene(const SceneInput* ctl);
UiContext* input_ctl_ui(const SceneInput* ctl);
InputState* input_ctl_state(SceneInput* ctl);

std::uint32_t input_ctl_move(SceneInput* ctl, double x, double y);
std::uint32_t input_ctl_move_now(SceneInput* ctl, double x, double y);
void input_ctl_flush_move(SceneInput* ctl);
// Buttons: 1 primary, 3 secondary, 4/5 wheel up/down, 6/7 wheel left/right.
std::uint32_t input_ctl_down(SceneInput* ctl, std::int32_t button, double x, double y);
std::uint32_t input_ctl_up(SceneInput* ctl, std::int32_t button, double x, double y);
std::uint32_t input_ctl_wheel(SceneInput* ctl, double x, double y, double dx, double dy);
std::uint32_t input_ctl_leave(SceneInput* ctl);
std::uint32_t input_ctl_rehover(SceneInput* ctl);
std::uint32_t input_ctl_nav(SceneInput* ctl, std::int32_t code, std::uint32_t modifiers);
std::uint32_t input_ctl_char(SceneInput* ctl, std::uint32_t c, std::uint32_t flags);
std::uint32_t input_ctl_activate(SceneInput* ctl);
std::uint64_t input_ctl_focused(const SceneInput* ctl);
std::uint64_t input_ctl_take_activated(SceneInput* ctl);
std::uint8_t input_ctl_needs_repaint(const SceneInput* ctl);
void input_ctl_invalidate(SceneInput* ctl);
void input_ctl_repaint_all(SceneInput* ctl);
// After each painted frame. A pointer move held back during the frame is processed
// afterwards, so hover follows the pointer once a burst of moves ends.
void input_ctl_end_frame(SceneInput* ctl);
UiListenerTable* input_ctl_listeners(const SceneInput* ctl);

// Parts of the routing.
void input_ctl_apply(SceneInput* ctl, std::uint32_t bits);
void input_ctl_damage_changed(SceneInput* ctl);
std::uint32_t input_ctl_pointer_hook(SceneInput* ctl, std::int32_t kind, double a, double b);
bool input_ctl_embedded_wants(SceneInput* ctl);
std::uint32_t input_ctl_embedded_pointer(SceneInput* ctl, std::int32_t kind, std::int32_t button,
                                         double x, double y);
std::uint32_t input_ctl_item_hook(SceneInput* ctl, std::int32_t kind, std::uint64_t node, double x,
                                  double y, double z);
std::uint32_t input_ctl_item_focused(SceneInput* ctl, std::int32_t kind);
std::uint64_t input_ctl_bar_at(SceneInput* ctl, double x, double y);
std::uint64_t input_ctl_scroll_target(SceneInput* ctl);
// The input_key code of a navigation code (0 none) and its embedded key code (0 none).
std::int32_t input_ctl_nav_key(std::int32_t code);
std::int32_t input_ctl_embedded_key(std::int32_t code);
