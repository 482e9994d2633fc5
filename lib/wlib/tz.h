// Time zone, dark-mode schedule and theme reload: the time-zone offset, the local minute
// of the day, whether the dark mode is wanted, the whole theme load, and the periodic
// check that reloads the theme when /etc/theme.conf changes or high contrast is switched
// and re-applies it when the schedule crosses light_start or dark_start.
#pragma once

#include <cstdint>

// Minute of the day that stands for "no clock".
constexpr std::uint64_t TZ_NO_CLOCK = 1441;
// Ticks between file checks, and between the event pump's theme polls.
constexpr std::uint64_t THEME_CHECK_TICKS = 50;
constexpr std::uint64_t WLIB_THEME_POLL_TICKS = 25;

// Reads /etc/time.conf, or /etc/zeit.conf when that yields no accepted line.
void tz_load();
// One line of a time-zone file; true when accepted.
bool tz_key(const char* key, std::uint64_t klen, const char* val, std::uint64_t vlen);
std::uint64_t tz_offset();
// Local minute of the day 0..1439, or TZ_NO_CLOCK when the clock cannot be read.
std::uint64_t tz_minute_of_day();

bool theme_schedule_dark();
bool theme_dark_wanted();

// Reloads every theme file and publishes; returns the publish generation.
std::uint64_t theme_reload(bool use_cache);
// The first load (from `band_init`, or when the overrides find the theme never loaded).
void theme_load();
bool theme_loaded();
// The system high-contrast switch as the last reload saw it.
bool theme_high_contrast_on();

bool theme_flaky_fail();
// Reads /etc/theme.conf into buf (at least 4096 bytes), at most 4095 bytes; 0 on failure.
std::uint64_t theme_conf_fetch(char* buf);
std::uint64_t theme_conf_cache();
bool theme_conf_changed();
bool theme_check_due();
std::uint64_t theme_hash();
// The periodic check; true when the visible theme changed.
bool theme_changed();

// Called when a theme poll finds a change: the window layer registers one that damages
// every open window whole. A closure: the function is called with the record itself.
struct WlibThemeDamageHook {
    void (*fn)(WlibThemeDamageHook* self);
};
// Registers the hook (null: none); the record must outlive its registration.
void wlib_theme_set_damage_hook(WlibThemeDamageHook* hook);

// The event pump's poll: at most every 25 ticks runs `theme_changed`; on a change runs
// the damage hook. True on a change.
bool wlib_theme_poll();
// The same poll without waiting for the 25 ticks (the file check keeps its 50).
bool wlib_theme_poll_now();

// Forgets offset, cache, flags, timers, fault counter and hook, as at process start
// (in-process tests only).
void tz_reset_state();
