// Time: a virtual monotonic clock by default (sleeping and yielding advance it and
// cost no wall time), the host's clock on request; 10 ms ticks; a zone-less wall clock.
#include "platform/clock.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

#include "platform/sim/state.h"

namespace plat::sim::detail {

namespace {

constexpr std::uint64_t MS = 1000000;

// The seconds are widened to 64 bits before the multiplication, so 2 s and 5 ns come back as
// 2000000005.
std::uint64_t host_ns(clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

bool real(const State& s) {
    return s.cfg.time == Time::Real;
}

// Minutes since midnight of the simulated wall clock.
std::uint64_t wall_minute_of_day(State& s) {
    if (s.cfg.wall_from_host) {
        const std::uint64_t sec = host_ns(CLOCK_REALTIME) / 1000000000ull;
        // Whole minutes since the epoch, reduced to one day of 1440 minutes, so this hour and
        // minute are UTC.
        return (sec / 60) % 1440;
    }
    // A set time of 23:50 gives base 1430; after 20 elapsed minutes the sum 1450 wraps to 10,
    // which reads as 00:10.
    const std::uint64_t base = (s.cfg.wall_hour % 24) * 60ull + s.cfg.wall_minute % 60;
    const std::uint64_t now = clock_now_ns(s);
    // The comparison keeps the unsigned subtraction from wrapping when the clock stands at or
    // before the reference point.
    const std::uint64_t elapsed = now > s.wall_ref_ns ? (now - s.wall_ref_ns) / (60000 * MS) : 0;
    return (base + elapsed) % 1440;
}

kres do_nanosleep(State& s, const kword* a) {
    KTimespec ts{};
    if (!mem_read(&ts, a[0], sizeof ts)) return e::FAULT;
    // Negative fields must be refused before the casts below, which would turn them into enormous
    // unsigned sleeps.
    if (ts.sec < 0 || ts.nsec < 0 || ts.nsec > 999999999) return e::INVAL;
    const std::uint64_t ns =
        static_cast<std::uint64_t>(ts.sec) * 1000000000ull + static_cast<std::uint64_t>(ts.nsec);
    // A sleep made while in_script is already set does not enter the front-end's wait again; in
    // real time it takes the host sleep below.
    if (real(s) && s.visible && g_visible != nullptr && !s.in_script) {
        // The visible front-end sleeps on host input: the sleep ends early when input
        // for the program arrives, so an idle program neither spins nor lags.
        s.in_script = true;
        g_visible->wait(s, ns);
        s.in_script = false;
    } else if (real(s)) {
        timespec req{static_cast<time_t>(ts.sec), static_cast<long>(ts.nsec)};
        // The host writes the time still left into req, so a sleep broken by a signal resumes with
        // the rest and not the full length.
        while (::nanosleep(&req, &req) != 0 && errno == EINTR) {
        }
        frontend_poll(s);
    } else {
        clock_advance(s, ns);
    }
    // The optional second argument receives the time left. It is reported as zero even when input
    // ended the sleep early.
    if (a[1] != 0) {
        KTimespec zero{};
        mem_write(a[1], &zero, sizeof zero);
    }
    return 0;
}

kres do_gettime(State& s, const kword* a) {
    // CLOCK_MONOTONIC, CLOCK_MONOTONIC_RAW and CLOCK_BOOTTIME all read the one clock.
    if (a[0] != 1 && a[0] != 4 && a[0] != 7) return e::INVAL;
    const std::uint64_t ns = clock_now_ns(s);
    KTimespec ts{static_cast<std::int64_t>(ns / 1000000000ull),
                 static_cast<std::int64_t>(ns % 1000000000ull)};
    return mem_write(a[1], &ts, sizeof ts) ? 0 : e::FAULT;
}

}  // namespace

std::uint64_t clock_now_ns(State& s) {
    return real(s) ? host_ns(CLOCK_MONOTONIC) : s.now_ns;
}

// Does nothing in real time or for a zero step. Time moves before the poll, so the front-end sees
// the new moment.
void clock_advance(State& s, std::uint64_t ns) {
    if (real(s) || ns == 0) return;
    s.now_ns += ns;
    frontend_poll(s);
}

kres clock_call(State& s, std::uint32_t nr, const kword* a) {
    switch (nr) {
        case L_SCHED_YIELD:
            if (real(s)) {
                ::sched_yield();
                frontend_poll(s);
            } else {
                // With yield_us at 0 a virtual yield neither moves the clock nor polls the
                // front-end, because clock_advance returns at once.
                clock_advance(s, s.cfg.yield_us * 1000);
            }
            return 0;
        case L_NANOSLEEP:
            return do_nanosleep(s, a);
        case L_CLOCK_GETTIME:
            return do_gettime(s, a);
        case K_CLOCK:
            switch (a[0]) {
                case CLOCK_SEL_TICKS:
                    // Partial ticks are cut off: 25 ms reads as 2 ticks.
                    return static_cast<kres>(clock_now_ns(s) / (10 * MS));
                case CLOCK_SEL_HOUR:
                    return static_cast<kres>(wall_minute_of_day(s) / 60);
                case CLOCK_SEL_MINUTE:
                    return static_cast<kres>(wall_minute_of_day(s) % 60);
                default:
                    return e::INVAL;
            }
        default:
            return e::NOSYS;
    }
}

}  // namespace plat::sim::detail

namespace plat::sim {

void Kernel::advance_ms(std::uint64_t ms) {
    detail::clock_advance(*detail::g, ms * 1000000);
}

std::uint64_t Kernel::now_ms() const {
    return detail::clock_now_ns(*detail::g) / 1000000;
}

void Kernel::set_wall_clock(std::uint32_t hour, std::uint32_t minute) {
    auto& s = *detail::g;
    s.cfg.wall_hour = hour;
    s.cfg.wall_minute = minute;
    s.cfg.wall_from_host = false;
    // The reference becomes the present moment, so elapsed minutes count from this call. Without
    // it, time that had already passed would be added to the new setting.
    s.wall_ref_ns = detail::clock_now_ns(s);
}

}  // namespace plat::sim
