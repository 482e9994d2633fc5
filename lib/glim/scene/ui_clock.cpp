/*
 * Keeps the deadline of the next frame in microseconds, stepping it from its previous value rather
 * than from the call time, so that small delays do not add up.
 */
#include "lib/glim/scene/ui_clock.h"

namespace {

using wide = __int128;

std::int64_t sat(wide v) {
    constexpr wide hi = 0x7FFFFFFFFFFFFFFF, lo = -hi - 1;
    return static_cast<std::int64_t>(v > hi ? hi : (v < lo ? lo : v));
}

}  // namespace

UiFrameClock* ui_clock_init(UiFrameClock* clock, std::int64_t rate) {
    // Set first because ui_clock_interval leaves the value alone when it refuses the rate.
    clock->interval = UI_CLOCK_DEFAULT_US;
    ui_clock_interval(&clock->interval, rate);
    clock->deadline = 0;
    clock->scheduled = 0;
    return clock;
}

bool ui_clock_interval(std::int64_t* out, std::int64_t rate) {
    if (rate < 30 || rate > 240) return false;
    *out = 1000000 / rate;
    return true;
}

void ui_clock_schedule(UiFrameClock* clock, std::int64_t now_ms) {
    // Milliseconds to microseconds and the window edges in wide arithmetic: a far
    // future time saturates instead of wrapping.
    const wide now = static_cast<wide>(now_ms) * 1000;
    const wide d = clock->deadline, iv = clock->interval;
    // With interval 16666 and deadline 50000, times from 45834 to 66665 move the deadline to
    // 66666, which is still ahead of now.
    if (clock->scheduled && d - iv / 4 <= now && now < d + iv) {
        clock->deadline = sat(d + iv);
        return;
    }
    clock->deadline = sat(now + iv);
    clock->scheduled = 1;
}
