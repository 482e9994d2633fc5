// The event pump: one `wlib_step` reads up to 64 pending events of every open window,
// decodes key bytes, routes pointer and key events to widgets, polls the system theme,
// advances animations, blinks the caret, paints and presents the damage, lets the
// accessibility layer publish, and backs off when nothing happened (yield for the first
// 200 idle steps, then sleep 8 ms up to 500, then 40 ms). It never blocks otherwise.
#pragma once

#include <cstdint>

constexpr std::uint64_t WLIB_EVENTS_PER_STEP = 64;
constexpr std::uint64_t WLIB_IDLE_YIELD_STEPS = 200;
constexpr std::uint64_t WLIB_IDLE_SHORT_STEPS = 500;
constexpr std::uint64_t WLIB_IDLE_SHORT_MS = 8;
constexpr std::uint64_t WLIB_IDLE_LONG_MS = 40;
constexpr std::uint64_t WLIB_BLINK_MS = 500;

// Result kinds latched by widgets (besides the widget kinds themselves).
constexpr std::uint64_t WLIB_RESULT_SECONDARY = 11, WLIB_RESULT_DROP = 18, WLIB_RESULT_DRAG = 19;

// One step: the activated widget, or MAXWD when none was activated.
std::uint64_t wlib_step();
// The latched result of the step.
void wlib_result_set(std::uint64_t widget, std::uint64_t kind, std::uint64_t value,
                     std::uint64_t window);
std::uint64_t wlib_result_widget();  // MAXWD when none
std::uint64_t wlib_result_kind();
std::uint64_t wlib_result_value();
std::uint64_t wlib_result_window();

// Lets the idle back-off sleep (there is no call to forbid it again).
void wlib_allow_sleep();
std::uint64_t wlib_idle_count();

// Tick clock of the kernel (10 ms ticks).
std::uint64_t wlib_ticks();

// Keys.
void wlib_on_key_byte(std::uint64_t window, std::uint64_t byte);
void wlib_flush_escape(std::uint64_t window);
bool wlib_shift_held();
bool wlib_ctrl_held();
void wlib_on_key(std::uint64_t window, std::uint64_t key);

// Caret.
void wlib_caret_restart();
void wlib_caret_blink();

// Accessibility closures of the toolkit (called with their arguments, then the record).
// Without them the step publishes nothing and actions are ignored.
struct WlibA11yStep {
    void (*fn)(bool force, const WlibA11yStep* self);
};
struct WlibA11yAction {
    void (*fn)(std::uint64_t window, std::uint64_t id, const WlibA11yAction* self);
};
void wlib_set_a11y_hooks(const WlibA11yStep* step, const WlibA11yAction* action);

void wlib_step_reset_state();
