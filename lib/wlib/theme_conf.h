// Theme files and theme values: the common line format and chunked reader of the theme
// files under /etc, the keys of theme.conf, scheme, shape and role-override files, the 36
// numeric theme values and the helpers that turn them into device pixels, opacities and
// durations.
#pragma once

#include <cstdint>

constexpr std::uint64_t THEME_VALUE_COUNT = 36;
// Largest name a theme.conf line can give (scheme, dark_scheme, shape), and its storage.
constexpr std::uint64_t THEME_NAME_MAX = 31;
constexpr std::uint64_t THEME_NAME_CAP = THEME_NAME_MAX + 1;
// The stored accent override that stands for black (0 means no override).
constexpr std::uint64_t THEME_ACCENT_BLACK = 0x1000000;
// The bad answer of the value parsers.
constexpr std::uint64_t THEME_BAD = 0xFFFFFFFF;

// File types of the line parser.
enum ThemeFileType : std::uint64_t {
    THEME_FILE_SCHEME = 0,
    THEME_FILE_CONF = 1,
    THEME_FILE_OVERRIDES = 2,
    THEME_FILE_TZ = 3,
    THEME_FILE_SHAPE = 4,
};

// Values read from /etc/theme.conf.
struct ThemeConf {
    std::uint64_t mode;                     // 0 light, 1 dark, 2 follow the schedule
    std::uint64_t light_start, dark_start;  // minutes of the day
    std::uint64_t accent_override;          // 0 none, THEME_ACCENT_BLACK, else the colour
    std::int64_t radius;                    // -1 not given, else 0..24
    std::uint64_t taskbar_alpha, window_alpha;
    std::uint64_t transparency;  // 0 off, 1 subtle, 2 strong
    std::uint64_t aa_old;
    char scheme[THEME_NAME_CAP];
    char dark_scheme[THEME_NAME_CAP];
    char shape[THEME_NAME_CAP];
};

// The process-wide theme.conf values.
ThemeConf* theme_conf();
// Resets the fields a reload resets (everything but light_start, dark_start and aa_old).
void theme_conf_reset();

// Reads and parses a whole file; number of accepted lines, 0 when it cannot be opened.
std::uint64_t theme_conf_read(const char* path, std::uint64_t type);
// Parses lines of one file type; number of accepted lines.
std::uint64_t theme_conf_parse(const char* text, std::uint64_t len, std::uint64_t type);
// One line of a scheme file, theme.conf, shape file and role-override file; true when
// accepted.
bool theme_palette_key(const char* key, std::uint64_t klen, const char* val, std::uint64_t vlen);
bool theme_conf_key(const char* key, std::uint64_t klen, const char* val, std::uint64_t vlen);
bool theme_shape_key(const char* key, std::uint64_t klen, const char* val, std::uint64_t vlen);
bool theme_override_key(const char* key, std::uint64_t klen, const char* val, std::uint64_t vlen);

// Value parsers.
std::uint64_t theme_hex_digit(std::uint64_t byte);                       // 16: no digit
std::uint64_t theme_parse_colour(const char* bytes, std::uint64_t len);  // THEME_BAD
std::uint64_t theme_parse_uint(const char* bytes, std::uint64_t len);    // THEME_BAD
std::uint64_t theme_parse_hhmm(const char* bytes, std::uint64_t len);    // THEME_BAD
std::uint64_t theme_shade_index(std::uint64_t step);                     // 13: none
// True when a name from theme.conf may be joined into a path: at most THEME_NAME_MAX
// bytes, and neither a '/' nor "..".
bool theme_name_ok(const char* bytes, std::uint64_t len);
void theme_copy_name(char* dst, const char* val, std::uint64_t len, std::uint64_t cap);
void theme_path_join(const char* prefix, const char* name, char* dst, std::uint64_t cap);
// Role overrides from a file; accepted lines (0 while high contrast is on).
std::uint64_t theme_overrides_load(const char* path);

// Theme values.
void theme_metric_defaults();
// Value of the index; lengths are multiplied by the UI scale; 0 above 35.
std::uint64_t theme_get(std::uint64_t index);
// Value of the index as stored (never scaled); 0 above 35.
std::uint64_t theme_value(std::uint64_t index);
bool theme_value_scaled(std::uint64_t index);
std::uint64_t theme_cap(std::uint64_t value, std::uint64_t cap);
std::uint64_t theme_alpha_clamp(std::uint64_t value);
void theme_radius_apply();
std::uint64_t theme_window_radius();
std::uint64_t theme_box_radius(std::uint64_t w, std::uint64_t h);
std::uint64_t theme_aa_old();
std::uint64_t theme_opacity_pick(std::uint64_t strong, std::uint64_t subtle);
std::uint64_t theme_window_opacity();
std::uint64_t theme_font_px();
std::uint64_t theme_size_class_px(std::uint64_t cls);
std::uint64_t theme_motion_ms(std::uint64_t speed);
// Shape-file key of a value index (null for 31 and 32 and above 35).
const char* theme_value_key(std::uint64_t index);

// Forgets theme.conf values and theme values, as at process start (in-process tests only).
void theme_conf_reset_state();
