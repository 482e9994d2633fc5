// Time zone, dark-mode schedule and theme reload.
#include "lib/wlib/tz.h"

#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "platform/a11y.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace {

using u64 = std::uint64_t;

// Keeps a cached copy of the theme configuration and turns it, with the time-zone files, into the
// current theme. A poll goes through theme_changed, which first looks at the high-contrast switch
// and the file, then at the light and dark schedule, and compares theme_hash before and after to
// decide whether the damage hook runs. A reload clears the earlier settings, parses the cached
// text, reads the time zone and then the scheme, shape and override files, in that order. The
// cache, timers and flags these steps share live in g_rs.
constexpr u64 CONF_BUF = 4096;
constexpr u64 CONF_MAX = CONF_BUF - 1;
constexpr u64 NO_CHECK = 0xFFFFFFFFFFFF;
constexpr u64 HASH_SEED = 0x14650FB0739D0383;
constexpr u64 HASH_PRIME = 0x100000001B3;
constexpr int CONF_ATTEMPTS = 3;

struct ReloadState {
    u64 offset = 0;
    char cache[CONF_BUF] = {};
    u64 cache_len = 0;
    bool loaded = false;
    bool high_contrast = false;
    u64 last_check = NO_CHECK;
    bool flaky_read = false;
    u64 flaky_left = 0;
    u64 last_poll = 0;
    WlibThemeDamageHook* damage_hook = nullptr;
};

ReloadState g_rs;

bool eq(const char* bytes, u64 len, const char* word) {
    return theme_key_eq(bytes, len, word);
}

bool high_contrast_now() {
    return plat::k_ui_query(plat::UIQ_HIGH_CONTRAST) == 1;
}

bool bytes_equal(const char* a, const char* b, u64 n) {
    for (u64 i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

u64 hash_step(u64 h, u64 v) {
    return (h ^ v) * HASH_PRIME;
}

// The wait restarts whenever a poll gets past it, a forced one included, whether or not a change
// is found. The subtraction is unsigned, so a tick count that went backwards wraps to a large gap
// and lets the poll run.
bool poll(bool wait) {
    const u64 now = static_cast<u64>(plat::k_ticks());
    if (wait && now - g_rs.last_poll < WLIB_THEME_POLL_TICKS) return false;
    g_rs.last_poll = now;
    if (!theme_changed()) return false;
    if (g_rs.damage_hook != nullptr) g_rs.damage_hook->fn(g_rs.damage_hook);
    return true;
}

}  // namespace

void tz_load() {
    if (theme_conf_read("/etc/time.conf", THEME_FILE_TZ) == 0)
        theme_conf_read("/etc/zeit.conf", THEME_FILE_TZ);
}

bool tz_key(const char* key, u64 klen, const char* val, u64 vlen) {
    if (eq(key, klen, "offset")) {
        // A leading '-' is accepted when the rest is a valid count, but the clock is
        // only ever moved forward, so the stored offset stays as it was.
        const bool negative = vlen > 0 && val[0] == '-';
        const u64 v = negative ? theme_parse_uint(val + 1, vlen - 1) : theme_parse_uint(val, vlen);
        if (v == THEME_BAD || v > 1440) return false;
        if (!negative) g_rs.offset = v;
        return true;
    }
    // Rule and zone lines store nothing, but accepting them still matters: an accepted line in the
    // first file keeps tz_load from reading the second.
    if (eq(key, klen, "rule"))
        return eq(val, vlen, "eu") || eq(val, vlen, "none") || eq(val, vlen, "us") ||
               eq(val, vlen, "au") || eq(val, vlen, "nz");
    if (eq(key, klen, "zone")) return true;
    return false;
}

std::uint64_t tz_offset() {
    return g_rs.offset;
}

std::uint64_t tz_minute_of_day() {
    const plat::kres h = plat::k_clock(plat::CLOCK_SEL_HOUR);
    const plat::kres m = plat::k_clock(plat::CLOCK_SEL_MINUTE);
    if (plat::is_err(h) || plat::is_err(m)) return TZ_NO_CLOCK;
    // At 23:30 with an offset of 120 this is (1410 + 120) % 1440 = 90, which is 01:30.
    return (static_cast<u64>(h) * 60 + static_cast<u64>(m) + g_rs.offset) % 1440;
}

bool theme_schedule_dark() {
    const u64 m = tz_minute_of_day();
    // Real minutes end at 1439, so only TZ_NO_CLOCK gets in here, and the palette's mode decides.
    if (m > 1440) return theme_palette()->mode == 1;
    const u64 l = theme_conf()->light_start, d = theme_conf()->dark_start;
    // With light_start 420 and dark_start 1200, minutes 1300 and 300 are dark and 600 is light.
    // With dark_start 60 and light_start 480 the dark span does not cross midnight, so 120 is
    // dark. Equal times give no dark span.
    if (l < d) return m >= d || m < l;
    return d <= m && m < l;
}

bool theme_dark_wanted() {
    switch (theme_conf()->mode) {
        case 0:
            return false;
        case 1:
            return true;
        default:
            return theme_schedule_dark();
    }
}

std::uint64_t theme_reload(bool use_cache) {
    ThemeConf* conf = theme_conf();
    theme_overrides_clear();
    theme_palette_defaults();
    theme_role_map_init();
    theme_metric_defaults();
    theme_conf_reset();

    u64 accepted = 0;
    if (!(use_cache && g_rs.cache_len > 0)) theme_conf_cache();
    if (g_rs.cache_len > 0)
        accepted = theme_conf_parse(g_rs.cache, g_rs.cache_len, THEME_FILE_CONF);

    // High contrast comes after parsing so that it replaces the configured scheme; clearing
    // dark_scheme keeps the schedule from choosing another one.
    g_rs.high_contrast = high_contrast_now();
    if (g_rs.high_contrast) {
        theme_copy_name(conf->scheme, "contrast", 8, THEME_NAME_CAP);
        conf->dark_scheme[0] = '\0';
    }
    if (accepted == 0) conf->mode = theme_palette()->mode;

    // The offset has to be in place before theme_dark_wanted asks for the local minute below.
    tz_load();

    const char* scheme =
        (conf->dark_scheme[0] != '\0' && theme_dark_wanted()) ? conf->dark_scheme : conf->scheme;
    if (scheme[0] != '\0') {
        char path[64];
        theme_path_join("/etc/schemas/", scheme, path, sizeof path);
        theme_conf_read(path, THEME_FILE_SCHEME);
    }
    if (conf->shape[0] != '\0') {
        char path[64];
        theme_path_join("/etc/shapes/", conf->shape, path, sizeof path);
        if (theme_conf_read(path, THEME_FILE_SHAPE) == 0) theme_metric_defaults();
    }
    theme_radius_apply();
    if (!g_rs.high_contrast) theme_conf_read("/etc/theme", THEME_FILE_OVERRIDES);
    theme_apply();
    g_rs.loaded = true;
    return theme_generation();
}

void theme_load() {
    theme_reload(false);
}
bool theme_loaded() {
    return g_rs.loaded;
}
bool theme_high_contrast_on() {
    return g_rs.high_contrast;
}

// Makes the first reads of /etc/theme.conf fail on purpose: a digit in /etc/themeflaky, looked up
// once, is the number of fetches that return 0. With 2 there, the first two attempts of
// theme_conf_cache fail and the third reads the file.
bool theme_flaky_fail() {
    if (!g_rs.flaky_read) {
        g_rs.flaky_read = true;
        const plat::kres fd = plat::sys_open("/etc/themeflaky", plat::O_RDONLY_);
        if (!plat::is_err(fd)) {
            char b = 0;
            const plat::kres n = plat::sys_read(fd, &b, 1);
            if (n == 1 && b >= '0' && b <= '9') g_rs.flaky_left = static_cast<u64>(b - '0');
            plat::sys_close(fd);
        }
    }
    if (g_rs.flaky_left == 0) return false;
    --g_rs.flaky_left;
    return true;
}

std::uint64_t theme_conf_fetch(char* buf) {
    if (theme_flaky_fail()) return 0;
    const plat::kres fd = plat::sys_open("/etc/theme.conf", plat::O_RDONLY_);
    if (plat::is_err(fd)) return 0;
    u64 total = 0;
    while (total < CONF_MAX) {
        const plat::kres r = plat::sys_read(fd, buf + total, CONF_MAX - total);
        if (plat::is_err(r) || r <= 0) break;
        total += static_cast<u64>(r);
    }
    plat::sys_close(fd);
    return total;
}

std::uint64_t theme_conf_cache() {
    u64 n = 0;
    for (int attempt = 0; attempt < CONF_ATTEMPTS; ++attempt) {
        n = theme_conf_fetch(g_rs.cache);
        if (n != 0) break;
    }
    g_rs.cache_len = n;
    return n;
}

bool theme_conf_changed() {
    char fresh[CONF_BUF] = {};
    const u64 n = theme_conf_fetch(fresh);
    // A failed fetch gives 0 bytes and so differs from a filled cache. That sets cache_len to 0,
    // and the reload that follows reads the file again with its three attempts.
    if (n == g_rs.cache_len && bytes_equal(fresh, g_rs.cache, n)) return false;
    for (u64 i = 0; i < n; ++i) g_rs.cache[i] = fresh[i];
    g_rs.cache_len = n;
    return true;
}

bool theme_check_due() {
    const u64 t = static_cast<u64>(plat::k_ticks());
    // A tick count below last_check counts as due, so a counter that restarts cannot hold off the
    // check.
    if (g_rs.last_check != NO_CHECK && t >= g_rs.last_check &&
        t - g_rs.last_check < THEME_CHECK_TICKS)
        return false;
    g_rs.last_check = t;
    return true;
}

std::uint64_t theme_hash() {
    u64 h = HASH_SEED;
    for (u64 r = 0; r < THEME_ROLE_COUNT; ++r) h = hash_step(h, theme_role_current(r));
    static constexpr u64 VALUES_HASHED[] = {0, 31, 32, 28};
    for (u64 i : VALUES_HASHED) h = hash_step(h, theme_value(i));
    return hash_step(h, theme_conf()->transparency);
}

bool theme_changed() {
    u64 h0 = 0;
    // A switched high contrast skips the file check and leaves its timer alone; theme_reload(true)
    // then works from the cached text if there is one.
    if (high_contrast_now() != g_rs.high_contrast || (theme_check_due() && theme_conf_changed())) {
        h0 = theme_hash();
        theme_reload(true);
    } else {
        if (theme_conf()->mode != 2) return false;
        if (theme_schedule_dark() == theme_is_dark()) return false;
        h0 = theme_hash();
        theme_apply();
    }
    return theme_hash() != h0;
}

void wlib_theme_set_damage_hook(WlibThemeDamageHook* hook) {
    g_rs.damage_hook = hook;
}

bool wlib_theme_poll() {
    return poll(true);
}
bool wlib_theme_poll_now() {
    return poll(false);
}

void tz_reset_state() {
    g_rs = ReloadState{};
}
