// Time: the kernel's tick clock (10 ms ticks) and wall-clock hour and minute, the
// monotonic clock, sleeping and yielding.
#pragma once

#include <cstdint>

#include "platform/kcall.h"

namespace plat {

constexpr kword CLOCK_SEL_TICKS = 0, CLOCK_SEL_HOUR = 15, CLOCK_SEL_MINUTE = 16;
inline kres k_clock(kword sel) noexcept { return kcall(K_CLOCK, sel, 0, 0); }
inline kres k_ticks() noexcept { return k_clock(CLOCK_SEL_TICKS); }

struct KTimespec {
    std::int64_t sec;
    std::int64_t nsec;
};
static_assert(sizeof(KTimespec) == 16);
constexpr kword CLOCK_MONOTONIC_ = 1;
inline kres sys_clock_gettime(kword clk, KTimespec* ts) noexcept {
    return lcall(L_CLOCK_GETTIME, clk, ptr(ts));
}
inline kres sys_nanosleep(const KTimespec* req, KTimespec* rem = nullptr) noexcept {
    return lcall(L_NANOSLEEP, ptr(req), ptr(rem));
}
inline kres sys_sched_yield() noexcept { return lcall(L_SCHED_YIELD); }

// Monotonic milliseconds; 0 when the clock call fails.
inline std::uint64_t monotonic_ms() noexcept {
    KTimespec ts{};
    if (is_err(sys_clock_gettime(CLOCK_MONOTONIC_, &ts))) return 0;
    return static_cast<std::uint64_t>(ts.sec) * 1000u + static_cast<std::uint64_t>(ts.nsec) / 1000000u;
}
// Monotonic microseconds; 0 when the clock call fails.
inline std::uint64_t monotonic_us() noexcept {
    KTimespec ts{};
    if (is_err(sys_clock_gettime(CLOCK_MONOTONIC_, &ts))) return 0;
    return static_cast<std::uint64_t>(ts.sec) * 1000000u + static_cast<std::uint64_t>(ts.nsec) / 1000u;
}
inline kres sleep_ms(std::uint64_t ms) noexcept {
    KTimespec ts{static_cast<std::int64_t>(ms / 1000), static_cast<std::int64_t>(ms % 1000) * 1000000};
    return sys_nanosleep(&ts);
}

}  // namespace plat
