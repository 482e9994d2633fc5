// The frame clock: a frame interval from a refresh rate and a deadline kept on a
// steady cadence.
#pragma once

#include <cstdint>

constexpr std::int64_t UI_CLOCK_DEFAULT_US = 16667;

struct UiFrameClock {
    std::int64_t interval;  // us
    std::int64_t deadline;  // us
    std::uint32_t scheduled;
};

// Interval from the rate (16667 us for rates outside 30..240 Hz), deadline 0, not
// scheduled; returns the clock.
UiFrameClock* ui_clock_init(UiFrameClock* clock, std::int64_t rate);
// 1000000 / rate for 30 <= rate <= 240 and true; otherwise *out stays and false.
bool ui_clock_interval(std::int64_t* out, std::int64_t rate);
// A deadline within [deadline - interval / 4, deadline + interval) of now advances by
// one interval; otherwise the deadline becomes now + interval.
void ui_clock_schedule(UiFrameClock* clock, std::int64_t now_ms);
