// Theme files and theme values.
#include "lib/wlib/theme_conf.h"

#include "lib/wlib/display.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/tz.h"
#include "platform/fs.h"

namespace {

using u64 = std::uint64_t;

// One row of the value table: a row's position is the index used by theme_get, theme_value and
// theme_value_key, and cap limits what a shape file can set while def holds until something
// overwrites it.
struct ValueDef {
    const char* key;  // shape-file key; null for the theme.conf-only opacities
    u64 cap;
    u64 def;
    bool scaled;  // a length: multiplied by the UI scale
};

// The 36 theme values. Percentages, flags, durations and opacities stay unscaled.
constexpr ValueDef VALUES[THEME_VALUE_COUNT] = {
    {"radius_window", 24, 0, true},  // 0
    {"radius_panel", 24, 0, true},   // 1
    {"radius_button", 24, 0, true},  // 2
    {"radius_input", 24, 0, true},   // 3
    {"border", 4, 1, true},          // 4
    {"pad_x", 32, 12, true},         // 5
    {"pad_y", 32, 4, true},          // 6
    {"gap", 32, 8, true},            // 7
    {"row", 48, 20, true},           // 8
    {"ctrl_h", 48, 26, true},        // 9
    {"shadow", 100, 0, false},       // 10 percent
    {"shadow_r", 16, 0, true},       // 11
    {"divider", 100, 100, false},    // 12 percent
    {"focus", 4, 1, true},           // 13
    {"spacing_xs", 64, 2, true},     // 14
    {"spacing_s", 64, 6, true},      // 15
    {"spacing_m", 64, 10, true},     // 16
    {"spacing_l", 64, 12, true},     // 17
    {"grad", 24, 0, false},          // 18
    {"tone", 100, 100, false},       // 19 percent
    {"shadow_off", 100, 0, false},   // 20 percent
    {"shadow_off_r", 16, 0, true},   // 21
    {"caption", 1, 0, false},        // 22 flag
    {"font", 32, 15, true},          // 23 (raised to at least 10)
    {"motion", 400, 0, false},       // 24 milliseconds
    {"lift", 120, 0, true},          // 25
    {"tilt", 100, 0, false},         // 26 0..100
    {"swing", 100, 0, false},        // 27 0..100
    {"blur", 16, 0, false},          // 28
    {"blur_tint", 100, 0, false},    // 29 percent
    {"blur_noise", 16, 0, true},     // 30
    {nullptr, 100, 100, false},      // 31 taskbar opacity
    {nullptr, 100, 100, false},      // 32 window opacity
    {"title_bar", 64, 0, true},      // 33
    {"cap_w", 120, 0, true},         // 34
    {"frame", 4, 0, true},           // 35
};
// These indices are positions in VALUES, so inserting or moving a row means updating them, as well
// as the literal 24 in theme_motion_ms and the first four rows that theme_radius_apply treats as
// radii.
constexpr u64 FONT_INDEX = 23, FONT_MIN = 10;
constexpr u64 TASKBAR_ALPHA_INDEX = 31, WINDOW_ALPHA_INDEX = 32;

// Position k here is the index into SchemePalette::neutral, so both must keep the same order; step
// 950, for example, sits at index 11.
constexpr u64 SHADE_STEPS[THEME_NEUTRAL_COUNT] = {0,   50,  100, 200, 300, 400, 500,
                                                  600, 700, 800, 900, 950, 1000};

// Chunked reader buffer: at most 4095 bytes of text at a time.
constexpr u64 READ_BUF = 4096;
constexpr u64 READ_MAX = READ_BUF - 1;

// The array is wrapped in a struct because a bare array can be neither returned from
// default_values nor assigned as a whole in theme_conf_reset_state.
struct ValueTable {
    u64 v[THEME_VALUE_COUNT];
};
// Being constexpr, this lets g_table start out filled at compile time, so the values can be read
// before any start-up code has run.
constexpr ValueTable default_values() {
    ValueTable t{};
    for (u64 i = 0; i < THEME_VALUE_COUNT; ++i) t.v[i] = VALUES[i].def;
    return t;
}

// THEME_VALUES; the defaults stand until the first load.
ValueTable g_table = default_values();
// Points into g_table for the whole run; a reset must therefore assign into g_table in place,
// which keeps this pointer valid.
u64* const g_values = g_table.v;
// The initialiser goes by field order: follow the schedule, light from 420 (07:00), dark from 1140
// (19:00), no accent override, no radius, both opacities 100, subtle transparency.
// theme_conf_reset_state repeats the list, so change the two together.
ThemeConf g_conf = {2, 420, 1140, 0, -1, 100, 100, 1, 0, {}, {}, {}};

bool eq(const char* bytes, u64 len, const char* word) {
    return theme_key_eq(bytes, len, word);
}

u64 min_u(u64 a, u64 b) {
    return a < b ? a : b;
}

// Sets a theme.conf name when it is safe to join into a path.
bool set_name(char* dst, const char* val, u64 len) {
    // A refused name leaves the previously stored one in place. An empty value passes the check
    // and clears the stored name.
    if (!theme_name_ok(val, len)) return false;
    theme_copy_name(dst, val, len, THEME_NAME_CAP);
    return true;
}

// Routes a split line to the key handler of its file type and passes back whether it was accepted;
// an unknown type refuses the line.
bool dispatch(u64 type, const char* key, u64 klen, const char* val, u64 vlen) {
    switch (type) {
        case THEME_FILE_SCHEME:
            return theme_palette_key(key, klen, val, vlen);
        case THEME_FILE_CONF:
            return theme_conf_key(key, klen, val, vlen);
        case THEME_FILE_OVERRIDES:
            return theme_override_key(key, klen, val, vlen);
        case THEME_FILE_TZ:
            return tz_key(key, klen, val, vlen);
        case THEME_FILE_SHAPE:
            return theme_shape_key(key, klen, val, vlen);
        default:
            return false;
    }
}

}  // namespace

ThemeConf* theme_conf() {
    return &g_conf;
}

// Touches g_conf alone: the theme values keep earlier radii and opacities until
// theme_metric_defaults, a shape file or theme_radius_apply rewrites them.
void theme_conf_reset() {
    g_conf.mode = 2;
    g_conf.accent_override = 0;
    g_conf.radius = -1;
    g_conf.taskbar_alpha = 100;
    g_conf.window_alpha = 100;
    g_conf.transparency = 1;
    g_conf.scheme[0] = '\0';
    g_conf.dark_scheme[0] = '\0';
    g_conf.shape[0] = '\0';
}

// Works on a slice of text that need not be null-terminated. A refused line is skipped without
// stopping the parse, so one bad line costs just itself.
std::uint64_t theme_conf_parse(const char* text, u64 len, u64 type) {
    u64 accepted = 0;
    u64 pos = 0;
    while (pos < len) {
        u64 end = pos;
        while (end < len && text[end] != '\n') ++end;
        u64 line_end = end;
        // The '\r' is dropped only in front of a real '\n'; a final line without a line end keeps
        // its bytes as they are.
        if (end < len && line_end > pos && text[line_end - 1] == '\r') --line_end;
        const char* line = text + pos;
        const u64 n = line_end - pos;
        // Moves past the line end now, so the continue statements below cannot loop on the same
        // line.
        pos = end + 1;
        if (n == 0 || line[0] == '#') continue;
        u64 eq_at = 0;
        while (eq_at < n && line[eq_at] != '=') ++eq_at;
        if (eq_at == n) continue;  // no '=': refused
        // The key is the untrimmed text before the first '='. The value stops at the first '#' and
        // loses its trailing spaces, but keeps leading ones: "radius=8 # soft" gives key "radius"
        // and value "8". Colours are thus written without a '#'.
        const char* val = line + eq_at + 1;
        u64 vlen = 0;
        while (eq_at + 1 + vlen < n && val[vlen] != '#') ++vlen;
        while (vlen > 0 && val[vlen - 1] == ' ') --vlen;
        if (dispatch(type, line, eq_at, val, vlen)) ++accepted;
    }
    return accepted;
}

// Reads in chunks and parses up to the last line end in the buffer, carrying the unfinished line
// over to the next read. Handlers run as the chunks arrive, so lines accepted before a read error
// stay in effect.
std::uint64_t theme_conf_read(const char* path, u64 type) {
    const plat::kres fd = plat::sys_open(path, plat::O_RDONLY_);
    if (plat::is_err(fd)) return 0;
    char buf[READ_BUF];
    // The limit matters: with held at READ_MAX the next read would ask for zero bytes, and its
    // zero result would look like the end of the file.
    u64 held = 0;  // remainder kept from the previous read (never more than READ_MAX - 1)
    u64 accepted = 0;
    for (;;) {
        // Capped so that the remainder and the new bytes fit the buffer's text part.
        const plat::kres r = plat::sys_read(fd, buf + held, READ_MAX - held);
        if (plat::is_err(r) || r <= 0) break;
        const u64 total = held + static_cast<u64>(r);
        u64 last = total;
        // Searches backwards for the last '\n'; last stays equal to total when there is none,
        // which no real position can equal.
        for (u64 i = total; i > 0; --i)
            if (buf[i - 1] == '\n') {
                last = i - 1;
                break;
            }
        if (last == total) {
            // No line end yet: a full buffer is parsed as it is (a line longer than the
            // buffer goes in pieces); a short read just waits for more of the line.
            if (total == READ_MAX) {
                accepted += theme_conf_parse(buf, total, type);
                held = 0;
            } else {
                held = total;
            }
            continue;
        }
        // The '\n' itself is passed along so that the parser can recognise a "\r\n" ending. With
        // total 10 and the '\n' at 7, eight bytes are parsed and two are kept.
        accepted += theme_conf_parse(buf, last + 1, type);
        held = total - (last + 1);
        // Source and target may overlap; copying from the front is correct because the target lies
        // below the source.
        for (u64 i = 0; i < held; ++i) buf[i] = buf[last + 1 + i];
    }
    // The file's last line may lack a line end, so what is left over is parsed here.
    if (held > 0) accepted += theme_conf_parse(buf, held, type);
    plat::sys_close(fd);
    return accepted;
}

// Most keys just store into g_conf; radius and the two opacities also go straight into the theme
// values through theme_radius_apply. A value that fails to parse returns false and changes
// nothing.
bool theme_conf_key(const char* key, u64 klen, const char* val, u64 vlen) {
    if (eq(key, klen, "shadow")) return true;
    if (eq(key, klen, "scheme")) return set_name(g_conf.scheme, val, vlen);
    if (eq(key, klen, "dark_scheme")) return set_name(g_conf.dark_scheme, val, vlen);
    if (eq(key, klen, "shape")) return set_name(g_conf.shape, val, vlen);
    if (eq(key, klen, "mode")) {
        // Any word other than "dark" or "light" selects the schedule, and the line still counts as
        // accepted.
        g_conf.mode = eq(val, vlen, "dark") ? 1 : eq(val, vlen, "light") ? 0 : 2;
        return true;
    }
    // Accepted without effect; their values do not reach the theme values.
    if (eq(key, klen, "lift") || eq(key, klen, "tilt") || eq(key, klen, "swing") ||
        eq(key, klen, "blur") || eq(key, klen, "blur_noise") || eq(key, klen, "blur_tint"))
        return true;
    if (eq(key, klen, "transparency")) {
        // An unknown word keeps the current setting, yet the line is accepted.
        if (eq(val, vlen, "off")) g_conf.transparency = 0;
        if (eq(val, vlen, "subtle")) g_conf.transparency = 1;
        if (eq(val, vlen, "strong")) g_conf.transparency = 2;
        return true;
    }
    if (eq(key, klen, "accent")) {
        if (vlen == 0) {
            g_conf.accent_override = 0;
            return true;
        }
        const u64 c = theme_parse_colour(val, vlen);
        if (c == THEME_BAD) return false;
        // Zero already means no override, so black is stored as 0x1000000, one above the largest
        // 24-bit colour.
        g_conf.accent_override = c == 0 ? THEME_ACCENT_BLACK : c;
        return true;
    }
    if (eq(key, klen, "light_start") || eq(key, klen, "dark_start")) {
        const u64 m = theme_parse_hhmm(val, vlen);
        if (m == THEME_BAD) return false;
        (key[0] == 'l' ? g_conf.light_start : g_conf.dark_start) = m;
        return true;
    }
    if (eq(key, klen, "radius")) {
        const u64 v = theme_parse_uint(val, vlen);
        if (v == THEME_BAD) return false;
        g_conf.radius = static_cast<std::int64_t>(min_u(v, 24));
        theme_radius_apply();
        return true;
    }
    if (eq(key, klen, "taskbar_alpha") || eq(key, klen, "window_alpha")) {
        const u64 v = theme_parse_uint(val, vlen);
        if (v == THEME_BAD) return false;
        (key[0] == 't' ? g_conf.taskbar_alpha : g_conf.window_alpha) = theme_alpha_clamp(v);
        theme_radius_apply();
        return true;
    }
    if (eq(key, klen, "aa_old")) {
        const u64 v = theme_parse_uint(val, vlen);
        if (v == THEME_BAD) return false;
        g_conf.aa_old = v != 0 ? 1 : 0;
        return true;
    }
    return false;
}

// Writes into the shared palette from theme_palette. The target slot is found first and written
// last, so an unknown key or a bad colour leaves the palette as it was.
bool theme_palette_key(const char* key, u64 klen, const char* val, u64 vlen) {
    SchemePalette* p = theme_palette();
    if (eq(key, klen, "name") || eq(key, klen, "shadow")) return true;
    if (eq(key, klen, "mode")) {
        p->mode = eq(val, vlen, "dark") ? 1 : 0;
        return true;
    }
    if (eq(key, klen, "contrast")) {
        p->contrast = eq(val, vlen, "high") ? 1 : 0;
        return true;
    }
    u64* slot = nullptr;
    if (eq(key, klen, "accent")) slot = &p->accent;
    if (eq(key, klen, "danger")) slot = &p->danger;
    if (eq(key, klen, "warning")) slot = &p->warning;
    if (eq(key, klen, "success")) slot = &p->success;
    // The digits after "neutral" are parsed as a number and must be a listed step: "neutral200"
    // fills neutral[3], while "neutral250" is refused.
    if (slot == nullptr && klen > 7 && theme_key_eq(key, 7, "neutral")) {
        const u64 step = theme_parse_uint(key + 7, klen - 7);
        if (step == THEME_BAD) return false;
        const u64 k = theme_shade_index(step);
        if (k >= THEME_NEUTRAL_COUNT) return false;
        slot = &p->neutral[k];
    }
    if (slot == nullptr) return false;
    const u64 c = theme_parse_colour(val, vlen);
    if (c == THEME_BAD) return false;
    *slot = c;
    return true;
}

bool theme_shape_key(const char* key, u64 klen, const char* val, u64 vlen) {
    if (eq(key, klen, "name")) return true;
    u64 v = theme_parse_uint(val, vlen);
    if (v == THEME_BAD) return false;
    for (u64 i = 0; i < THEME_VALUE_COUNT; ++i) {
        // Rows with a null key, the two opacities, cannot be set from a shape file.
        if (VALUES[i].key == nullptr || !eq(key, klen, VALUES[i].key)) continue;
        v = theme_cap(v, VALUES[i].cap);
        // The cap came first, so a font of 40 becomes 32 and one of 6 becomes 10.
        if (i == FONT_INDEX && v < FONT_MIN) v = FONT_MIN;
        g_values[i] = v;
        return true;
    }
    return false;
}

// Stores the override without publishing it; theme_overrides_load calls theme_apply once the whole
// file is read.
bool theme_override_key(const char* key, u64 klen, const char* val, u64 vlen) {
    const u64 role = theme_role_index(key, klen);
    if (role >= THEME_ROLE_COUNT) return false;
    const u64 c = theme_parse_colour(val, vlen);
    if (c == THEME_BAD) return false;
    theme_override_set(role, c);
    return true;
}

std::uint64_t theme_hex_digit(u64 b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return 16;
}

// Takes exactly six hex digits in either case, most significant first, so "1A2b3C" gives 0x1A2B3C.
// A result can't collide with THEME_BAD because it fits in 24 bits.
std::uint64_t theme_parse_colour(const char* bytes, u64 len) {
    if (len != 6) return THEME_BAD;
    u64 c = 0;
    for (u64 i = 0; i < 6; ++i) {
        const u64 d = theme_hex_digit(static_cast<unsigned char>(bytes[i]));
        if (d > 15) return THEME_BAD;
        c = c << 4 | d;
    }
    return c;
}

// Accepts decimal digits alone, without sign or spaces. Later characters are still checked after
// the value saturates.
std::uint64_t theme_parse_uint(const char* bytes, u64 len) {
    if (len == 0) return THEME_BAD;
    u64 v = 0;
    for (u64 i = 0; i < len; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < '0' || b > '9') return THEME_BAD;
        // Saturates: every value from THEME_BAD up is bad, so nothing can wrap.
        if (v < THEME_BAD) v = v * 10 + (b - '0');
        if (v > THEME_BAD) v = THEME_BAD;
    }
    return v >= THEME_BAD ? THEME_BAD : v;
}

// Returns minutes of the day: "7:05" gives 425 and ":30" gives 30, as an empty hour counts as 0.
// "7" and "7:" are refused.
std::uint64_t theme_parse_hhmm(const char* bytes, u64 len) {
    // The value len stands for no ':' found yet.
    u64 colon = len;
    for (u64 i = 0; i < len; ++i) {
        const char b = bytes[i];
        if (b == ':') {
            if (colon != len) return THEME_BAD;  // a second ':'
            colon = i;
        } else if (b < '0' || b > '9') {
            return THEME_BAD;
        }
    }
    if (colon == len || colon + 1 == len) return THEME_BAD;
    const u64 hour = colon == 0 ? 0 : theme_parse_uint(bytes, colon);
    const u64 minute = theme_parse_uint(bytes + colon + 1, len - colon - 1);
    // A failed parse returns THEME_BAD, which is far above both limits, so this range check
    // catches it too.
    if (hour > 23 || minute >= 60) return THEME_BAD;
    return hour * 60 + minute;
}

std::uint64_t theme_shade_index(u64 step) {
    for (u64 k = 0; k < THEME_NEUTRAL_COUNT; ++k)
        if (SHADE_STEPS[k] == step) return k;
    return THEME_NEUTRAL_COUNT;
}

bool theme_name_ok(const char* bytes, u64 len) {
    if (len > THEME_NAME_MAX) return false;
    for (u64 i = 0; i < len; ++i) {
        if (bytes[i] == '/') return false;
        if (bytes[i] == '.' && i + 1 < len && bytes[i + 1] == '.') return false;
    }
    return true;
}

// Cuts the name to cap - 1 bytes and terminates it; with a cap of 0 nothing is written.
void theme_copy_name(char* dst, const char* val, u64 len, u64 cap) {
    if (cap == 0) return;
    const u64 n = min_u(len, cap - 1);
    for (u64 i = 0; i < n; ++i) dst[i] = val[i];
    dst[n] = '\0';
}

// Adds no separator, so prefix must bring its own '/'. A path that does not fit is cut silently,
// with the last byte kept for the terminator.
void theme_path_join(const char* prefix, const char* name, char* dst, u64 cap) {
    if (cap == 0) return;
    u64 n = 0;
    for (const char* s = prefix; *s != '\0' && n + 1 < cap; ++s) dst[n++] = *s;
    for (const char* s = name; *s != '\0' && n + 1 < cap; ++s) dst[n++] = *s;
    dst[n] = '\0';
}

// Old overrides are dropped before reading, so a role removed from the file goes back to its
// token. theme_apply runs on both paths, since clearing or setting an override shows up only at
// the next publish.
std::uint64_t theme_overrides_load(const char* path) {
    if (!theme_loaded()) theme_load();
    theme_overrides_clear();
    if (theme_high_contrast_on()) {
        theme_apply();
        return 0;
    }
    const u64 n = theme_conf_read(path, THEME_FILE_OVERRIDES);
    theme_apply();
    return n;
}

// Also resets the radii and opacities that came from theme.conf; theme_radius_apply brings those
// back from g_conf.
void theme_metric_defaults() {
    for (u64 i = 0; i < THEME_VALUE_COUNT; ++i) g_values[i] = VALUES[i].def;
}

// At a UI scale of 2 a pad_x of 12 gives 24, while a percentage such as divider stays 100.
std::uint64_t theme_get(u64 index) {
    if (index >= THEME_VALUE_COUNT) return 0;
    const u64 v = g_values[index];
    if (v != 0 && theme_value_scaled(index)) return v * display_scale();
    return v;
}

std::uint64_t theme_value(u64 index) {
    return index < THEME_VALUE_COUNT ? g_values[index] : 0;
}

bool theme_value_scaled(u64 index) {
    return index >= THEME_VALUE_COUNT || VALUES[index].scaled;
}

std::uint64_t theme_cap(u64 value, u64 cap) {
    return min_u(value, cap);
}

// The floor of 20 applies to zero as well, so these settings cannot make a surface fully
// transparent.
std::uint64_t theme_alpha_clamp(u64 value) {
    if (value < 20) return 20;
    return value > 100 ? 100 : value;
}

// Copies the theme.conf settings over the shape's values. A radius of -1 leaves the shape's four
// radii alone, whereas both opacities are rewritten on each call.
void theme_radius_apply() {
    if (g_conf.radius >= 0) {
        const u64 r = min_u(static_cast<u64>(g_conf.radius), 24);
        for (u64 i = 0; i < 4; ++i) g_values[i] = r;
    }
    g_values[TASKBAR_ALPHA_INDEX] = theme_alpha_clamp(g_conf.taskbar_alpha);
    g_values[WINDOW_ALPHA_INDEX] = theme_alpha_clamp(g_conf.window_alpha);
}

std::uint64_t theme_window_radius() {
    return min_u(g_values[0], 24);
}

// Limits the radius to half of each side so that opposite corners cannot overlap: a radius of 8 in
// a 30 by 10 box becomes 5.
std::uint64_t theme_box_radius(u64 w, u64 h) {
    u64 c = theme_window_radius();
    if (2 * c > w) c = w / 2;
    if (2 * c > h) c = h / 2;
    return c;
}

std::uint64_t theme_aa_old() {
    return g_conf.aa_old;
}

// With transparency off the answer is fully opaque, whatever the two arguments are.
std::uint64_t theme_opacity_pick(u64 strong, u64 subtle) {
    switch (g_conf.transparency) {
        case 0:
            return 100;
        case 1:
            return subtle;
        default:
            return strong;
    }
}

// Passing 100 as the subtle choice means window_alpha takes effect only at the strong setting.
std::uint64_t theme_window_opacity() {
    return theme_opacity_pick(g_values[WINDOW_ALPHA_INDEX], 100);
}

std::uint64_t theme_font_px() {
    return g_values[FONT_INDEX] * display_scale();
}

// The steps grow with the UI scale. At scale 1 a font of 15 gives 12 for class 0, 18 for class 3
// and 24 for class 4; class 0 leaves fonts of 13 or less unshrunk.
std::uint64_t theme_size_class_px(u64 cls) {
    const u64 p = theme_font_px();
    const u64 s = display_scale();
    switch (cls) {
        case 0:
            return p > 13 * s ? p - 3 * s : p;
        case 3:
            return p + 3 * s;
        case 4:
            return p + 9 * s;
        default:
            return p;
    }
}

// Speed 0 takes three quarters of the motion value and speed 2 five quarters, rounded down: 200
// gives 150 and 250. Other speeds return it unchanged.
std::uint64_t theme_motion_ms(u64 speed) {
    const u64 m = g_values[24];
    if (m == 0) return 0;
    if (speed == 0) return (m * 3) >> 2;
    if (speed == 2) return (m * 5) >> 2;
    return m;
}

const char* theme_value_key(u64 index) {
    return index < THEME_VALUE_COUNT ? VALUES[index].key : nullptr;
}

// Unlike theme_conf_reset, this also restores light_start, dark_start and aa_old, together with
// the theme values.
void theme_conf_reset_state() {
    g_conf = ThemeConf{2, 420, 1140, 0, -1, 100, 100, 1, 0, {}, {}, {}};
    g_table = default_values();
}
