// Colour engine and theme roles.
#include "lib/wlib/theme.h"

#include "lib/wlib/theme_conf.h"
#include "lib/wlib/tz.h"

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// Ordered from white to black; the positions must match the N0..N1000 indexes below.
constexpr u64 NEUTRAL_DEFAULTS[THEME_NEUTRAL_COUNT] = {
    0xFFFFFF, 0xF8FAFC, 0xF1F5F9, 0xE2E8F0, 0xCBD5E1, 0x94A3B8, 0x64748B,
    0x475569, 0x334155, 0x1E293B, 0x0F172A, 0x020617, 0x000000};

// Neutral steps by index.
enum : u64 { N0, N50, N100, N200, N300, N400, N500, N600, N700, N800, N900, N950, N1000 };

// The three name lists, NUL-separated.
constexpr char ROLE_NAMES[] =
    "window-bg\0window-text\0text-muted\0panel-bg\0button-face\0button-hover\0"
    "button-pressed\0border\0select-bg\0select-text\0focus-ring\0input-bg\0header-bg\0"
    "scroll-track\0scroll-thumb\0accent\0dialog-bg\0menu-bg\0titlebar-bg\0titlebar-text\0"
    "titlebar-off-bg\0titlebar-off-text\0window-frame\0taskbar-bg\0taskbar-text\0"
    "taskbar-active\0desktop-top\0desktop-bottom\0button-text\0button-disabled-text\0"
    "input-text\0input-border\0list-bg\0menu-text\0shadow\0danger\0warning\0success\0"
    "on-accent\0accent-hover\0accent-pressed";
// An alias's position is its role number, so this list must follow the order of the first roles in
// ROLE_NAMES: "sel" is entry 8, as is "select-bg".
constexpr char ROLE_ALIASES[] =
    "bg\0fg\0dim\0panel\0btn\0btnhi\0btndn\0line\0sel\0selfg\0focus\0entry\0head\0scroll\0"
    "thumb\0accent\0dlg\0menu";
constexpr char TOKEN_NAMES[] =
    "surface\0surface-raised\0surface-sunken\0surface-hover\0surface-pressed\0text-primary\0"
    "text-secondary\0text-disabled\0border\0border-strong\0border-focus\0accent\0accent-hover\0"
    "accent-pressed\0accent-disabled\0on-accent\0selection\0on-selection\0overlay\0danger\0"
    "warning\0success\0shadow\0control\0control-hover\0control-pressed\0field";

// The token each role takes.
constexpr u64 ROLE_TOKEN_DEFAULT[THEME_ROLE_COUNT] = {
    TOK_SURFACE,        TOK_TEXT_PRIMARY,   TOK_TEXT_SECONDARY,  TOK_SURFACE_RAISED,
    TOK_CONTROL,        TOK_CONTROL_HOVER,  TOK_CONTROL_PRESSED, TOK_BORDER,
    TOK_SELECTION,      TOK_ON_SELECTION,   TOK_BORDER_FOCUS,    TOK_FIELD,
    TOK_SURFACE_HOVER,  TOK_SURFACE_SUNKEN, TOK_BORDER_STRONG,   TOK_ACCENT,
    TOK_OVERLAY,        TOK_OVERLAY,        TOK_ACCENT,          TOK_ON_ACCENT,
    TOK_SURFACE_RAISED, TOK_TEXT_SECONDARY, TOK_BORDER_STRONG,   TOK_SURFACE_RAISED,
    TOK_TEXT_PRIMARY,   TOK_ACCENT,         TOK_SURFACE_SUNKEN,  TOK_SURFACE,
    TOK_TEXT_PRIMARY,   TOK_TEXT_DISABLED,  TOK_TEXT_PRIMARY,    TOK_BORDER_STRONG,
    TOK_FIELD,          TOK_TEXT_PRIMARY,   TOK_SHADOW,          TOK_DANGER,
    TOK_WARNING,        TOK_SUCCESS,        TOK_ON_ACCENT,       TOK_ACCENT_HOVER,
    TOK_ACCENT_PRESSED};

// Double-buffered role colours: a publish fills the bank that is not front and then flips front.
// readers is the bank theme_role reads; it follows front except while a snapshot is held.
// Overrides are kept apart from the banks, so they are applied again at each publish.
struct RoleBanks {
    u64 bank[2][THEME_ROLE_COUNT];
    u64 front;
    u64 generation;
    u64 readers;
    bool held;
    u64 snap_generation;
    u64 override_colour[THEME_ROLE_COUNT];
    bool override_set[THEME_ROLE_COUNT];
};

// All state of the engine. theme_apply carries colours through it in one direction: palette to
// ramps (accent, danger, warning, success), then to tokens, then through role_token into the role
// banks. A change at one stage shows in the roles only after the later stages have run again.
struct ThemeEngine {
    SchemePalette palette;
    u64 ramps[4][9];
    u64 tokens[THEME_TOKEN_COUNT];
    u64 role_token[THEME_ROLE_COUNT];
    RoleBanks banks;
    bool applied_dark;
    bool names_ready;
    const char* role_names[THEME_ROLE_COUNT];
    const char* role_aliases[THEME_ALIAS_COUNT];
    const char* token_names[THEME_TOKEN_COUNT];
};

ThemeEngine g_eng;

u64 ch(u64 colour, int shift) {
    return (colour >> shift) & 0xFF;
}

u64 neutral(u64 k) {
    return g_eng.palette.neutral[k];
}

// Text and surface thresholds (contrast x 100).
u64 text_threshold() {
    // 700 and 450 stand for ratios of 7:1 and 4.5:1, the WCAG levels for normal text.
    return g_eng.palette.contrast ? 700 : 450;
}
u64 surface_threshold() {
    return g_eng.palette.contrast ? 450 : 300;
}

}  // namespace

// Hands out the live palette; edits reach the tokens and roles only at the next theme_apply.
SchemePalette* theme_palette() {
    return &g_eng.palette;
}

void theme_palette_defaults() {
    SchemePalette& p = g_eng.palette;
    for (u64 k = 0; k < THEME_NEUTRAL_COUNT; ++k) p.neutral[k] = NEUTRAL_DEFAULTS[k];
    p.accent = 0x2563EB;
    p.danger = 0xDC2626;
    p.warning = 0xB45309;
    p.success = 0x15803D;
    p.mode = 1;
    p.contrast = 0;
}

// Product of two fixed-point numbers with 24 fraction bits, rounded down. The 128-bit intermediate
// keeps the high bits: 0x800000 times itself (0.5 x 0.5) gives 0x400000 (0.25).
std::uint64_t theme_fx_mul(u64 a, u64 b) {
    return static_cast<u64>((static_cast<u128>(a) * b) >> 24);
}

// Newton's iteration for x^5 = a in fixed point: each step replaces x with (a / x^4 + 4x) / 5. It
// ends when the value repeats, and the limit of 60 steps bounds it if rounding keeps the last bits
// moving.
std::uint64_t theme_fifth_root(u64 a) {
    if (a == 0) return 0;
    u64 x = THEME_FX_ONE;
    for (int step = 0; step < 60; ++step) {
        const u64 x2 = theme_fx_mul(x, x);
        const u64 q = theme_fx_mul(x2, x2);
        // x^4 can round down to zero for a small x, and the next line divides by it.
        if (q == 0) break;
        const u128 next = ((static_cast<u128>(a) << 24) / q + static_cast<u128>(x) * 4) / 5;
        const u64 nx = static_cast<u64>(next);
        if (nx == x) break;
        x = nx;
    }
    return x;
}

// The sRGB transfer curve in integers. Up to 10 (10/255 is below the 0.04045 break) it is the
// linear part, v / 12.92; above that, ((v + 0.055) / 1.055)^2.4, where 922746 is 0.055 with 24
// fraction bits.
std::uint64_t theme_srgb_linear(u64 c) {
    const u64 v = static_cast<u64>((static_cast<u128>(c) << 24) / 255);
    if (c <= 10) return static_cast<u64>(static_cast<u128>(v) * 10000 / 129200);
    const u64 t = static_cast<u64>((static_cast<u128>(v) + 922746) * 1000 / 1055);
    const u64 t2 = theme_fx_mul(t, t);
    // t^2.4 is t^2 times the fifth root of t^2, which avoids a general power function.
    return theme_fx_mul(t2, theme_fifth_root(t2));
}

std::uint64_t theme_luminance(u64 colour) {
    const u128 r = theme_srgb_linear(ch(colour, 16));
    const u128 g = theme_srgb_linear(ch(colour, 8));
    const u128 b = theme_srgb_linear(ch(colour, 0));
    // The weights add up to 10000, so a grey keeps its channel's linear value.
    return static_cast<u64>((2126 * r + 7152 * g + 722 * b) / 10000);
}

std::uint64_t theme_contrast(u64 a, u64 b) {
    const u64 la = theme_luminance(a), lb = theme_luminance(b);
    const u64 hi = la > lb ? la : lb, lo = la > lb ? lb : la;
    return (hi + 838860) * 100 / (lo + 838860);
}

std::uint64_t theme_mix(u64 a, u64 b, u64 p) {
    // Without the limit, 100 - p would wrap around in the unsigned arithmetic.
    if (p > 100) p = 100;
    u64 out = 0;
    for (int shift = 16; shift >= 0; shift -= 8)
        out |= ((ch(a, shift) * (100 - p) + ch(b, shift) * p) / 100) << shift;
    return out;
}

// Shades run from lightest (0) to darkest (8) with the base colour itself at 5. For base 0x2563EB,
// shade 0 is 88 percent white: its red is (37 * 12 + 255 * 88) / 100 = 228.
void theme_ramp_build(u64 ramp, u64 base) {
    if (ramp > 3) return;
    static constexpr u64 TO_WHITE[5] = {88, 76, 60, 38, 18};
    static constexpr u64 TO_BLACK[3] = {16, 33, 50};
    u64* r = g_eng.ramps[ramp];
    for (int i = 0; i < 5; ++i) r[i] = theme_mix(base, 0xFFFFFF, TO_WHITE[i]);
    r[5] = base;
    for (int i = 0; i < 3; ++i) r[6 + i] = theme_mix(base, 0x000000, TO_BLACK[i]);
}

std::uint64_t theme_ramp_shade(u64 ramp, u64 shade) {
    if (ramp > 3 || shade > 8) return 0;
    return g_eng.ramps[ramp][shade];
}

// Picks the palette neutral with the highest contrast on bg. Only a strictly better candidate
// replaces the current one, so a tie keeps the earlier entry, with N0 first.
std::uint64_t theme_best_text(u64 bg) {
    const u64 candidates[3] = {neutral(N0), neutral(N1000), neutral(N900)};
    u64 best = candidates[0];
    u64 best_c = theme_contrast(best, bg);
    for (int i = 1; i < 3; ++i) {
        const u64 c = theme_contrast(candidates[i], bg);
        if (c > best_c) {
            best_c = c;
            best = candidates[i];
        }
    }
    return best;
}

std::uint64_t theme_text_on(u64 bg) {
    return theme_best_text(bg);
}

void theme_accent_companions(u64 c, u64* text, u64* hover, u64* pressed) {
    const u64 t = theme_best_text(c);
    // Hover and pressed move away from the text colour, so contrast with the text does not drop.
    // For 0x2563EB the text is white, so hover goes 12 percent toward black: 0x2057CE.
    const u64 toward = theme_luminance(c) < theme_luminance(t) ? 0x000000 : 0xFFFFFF;
    if (text) *text = t;
    if (hover) *hover = theme_mix(c, toward, 12);
    if (pressed) *pressed = theme_mix(c, toward, 26);
}

// Fills the tokens that depend on neutrals alone. It must run before theme_accent_choose, which
// measures contrast against TOK_SURFACE and reads the raised surface and primary text.
void theme_tokens_fill(bool dark) {
    u64* t = g_eng.tokens;
    const bool hc = g_eng.palette.contrast != 0;
    struct Row {
        u64 token;
        u64 light, dark, hc_light, hc_dark;  // neutral indexes
    };
    // Tokens taken straight from a neutral step in every variant.
    static constexpr Row ROWS[] = {
        {TOK_SURFACE, N50, N900, N0, N1000},          {TOK_SURFACE_RAISED, N0, N800, N0, N1000},
        {TOK_SURFACE_SUNKEN, N200, N1000, N0, N1000}, {TOK_SURFACE_PRESSED, N200, N600, N200, N700},
        {TOK_TEXT_PRIMARY, N900, N50, N1000, N0},     {TOK_TEXT_SECONDARY, N600, N300, N1000, N0},
        {TOK_TEXT_DISABLED, N400, N600, N500, N400},  {TOK_BORDER, N300, N700, N1000, N0},
        {TOK_BORDER_STRONG, N500, N500, N1000, N0},   {TOK_SHADOW, N950, N1000, N1000, N1000},
        {TOK_CONTROL, N200, N700, N100, N800},        {TOK_CONTROL_PRESSED, N400, N500, N300, N600},
        {TOK_FIELD, N100, N950, N100, N800},
    };
    for (const Row& r : ROWS) {
        const u64 k = hc ? (dark ? r.hc_dark : r.hc_light) : (dark ? r.dark : r.light);
        t[r.token] = neutral(k);
    }
    // The two tokens that mix in the normal variants.
    if (hc) {
        t[TOK_SURFACE_HOVER] = neutral(dark ? N800 : N100);
        t[TOK_CONTROL_HOVER] = neutral(dark ? N700 : N200);
    } else if (dark) {
        // With the default neutrals this lifts 0x1E293B by 8 percent white to 0x303A4A.
        t[TOK_SURFACE_HOVER] = theme_mix(neutral(N800), neutral(N0), 8);
        t[TOK_CONTROL_HOVER] = theme_mix(neutral(N700), neutral(N0), 8);
    } else {
        t[TOK_SURFACE_HOVER] = neutral(N100);
        t[TOK_CONTROL_HOVER] = theme_mix(neutral(N200), neutral(N900), 6);
    }
}

// Gives the shade to try at distance d from base, or 9 when there is none. Side 1 at distance 0
// would repeat the base. In light mode from base 5 the order is 5, 6, 4, 7, 3, 8, 2, 1, 0; in dark
// mode from base 3 it is 3, 2, 4, 1, 5, 0, 6, 7, 8.
std::uint64_t theme_shade_step(u64 base, bool light, u64 d, u64 side) {
    if (side == 1 && d == 0) return 9;
    // Side 0 goes toward darker shades in light mode, toward lighter ones in dark mode.
    const bool up = (side == 0) == light;
    const u64 k = up ? base + d : base - d;
    if (!up && d > base) return 9;
    return k <= 8 ? k : 9;
}

// Takes the shade nearest to base whose contrast with the surface reaches the threshold, which
// keeps the colour close to the one configured. If no shade reaches it, the one with the highest
// contrast is used.
std::uint64_t theme_status_shade(u64 ramp, u64 base, bool light, u64 threshold) {
    const u64 surface = g_eng.tokens[TOK_SURFACE];
    for (u64 d = 0; d <= 8; ++d)
        for (u64 side = 0; side < 2; ++side) {
            const u64 k = theme_shade_step(base, light, d, side);
            if (k == 9) continue;
            if (theme_contrast(theme_ramp_shade(ramp, k), surface) >= threshold)
                return theme_ramp_shade(ramp, k);
        }
    u64 best = theme_ramp_shade(ramp, 0);
    u64 best_c = theme_contrast(best, surface);
    for (u64 k = 1; k <= 8; ++k) {
        const u64 c = theme_contrast(theme_ramp_shade(ramp, k), surface);
        if (c > best_c) {
            best_c = c;
            best = theme_ramp_shade(ramp, k);
        }
    }
    return best;
}

// Searches outward from base for an accent that satisfies two limits at once: its best text must
// be readable on it, and it must stand out from the surface. The other accent tokens, selection
// and status colours follow from the result. It needs the ramps and the neutral tokens to be
// current.
void theme_accent_choose(bool dark) {
    const bool light = !dark;
    const u64 base = light ? 5 : 3;
    const u64 tt = text_threshold(), ts = surface_threshold();
    u64* t = g_eng.tokens;
    const u64 surface = t[TOK_SURFACE];

    u64 chosen = 9;
    for (u64 d = 0; d <= 8 && chosen == 9; ++d)
        for (u64 side = 0; side < 2; ++side) {
            const u64 k = theme_shade_step(base, light, d, side);
            if (k == 9) continue;
            const u64 shade = theme_ramp_shade(0, k);
            u64 text = 0;
            theme_accent_companions(shade, &text, nullptr, nullptr);
            if (theme_contrast(text, shade) >= tt && theme_contrast(shade, surface) >= ts) {
                chosen = k;
                break;
            }
        }
    if (chosen == 9) {
        u64 best_score = 0;
        for (u64 k = 0; k <= 8; ++k) {
            const u64 shade = theme_ramp_shade(0, k);
            const u64 text = theme_best_text(shade);
            u64 a = theme_contrast(text, shade) * 100 / tt;
            u64 b = theme_contrast(shade, surface) * 100 / ts;
            // Each score is a percentage of its threshold and stops at 100, so a surplus in one
            // cannot hide a shortfall in the other: 900 against 450 counts as 100, not 200.
            if (a > 100) a = 100;
            if (b > 100) b = 100;
            if (chosen == 9 || a + b > best_score) {
                best_score = a + b;
                chosen = k;
            }
        }
    }

    const u64 accent = theme_ramp_shade(0, chosen);
    u64 text = 0, hover = 0, pressed = 0;
    theme_accent_companions(accent, &text, &hover, &pressed);

    // The focus border is chosen apart from the accent: the shade of the accent ramp with the most
    // contrast against the surface.
    u64 focus = theme_ramp_shade(0, 0);
    u64 focus_c = theme_contrast(focus, surface);
    for (u64 k = 1; k <= 8; ++k) {
        const u64 c = theme_contrast(theme_ramp_shade(0, k), surface);
        if (c > focus_c) {
            focus_c = c;
            focus = theme_ramp_shade(0, k);
        }
    }

    t[TOK_ACCENT] = accent;
    t[TOK_ACCENT_HOVER] = hover;
    t[TOK_ACCENT_PRESSED] = pressed;
    t[TOK_ACCENT_DISABLED] = theme_mix(accent, surface, 65);
    t[TOK_ON_ACCENT] = text;
    t[TOK_BORDER_FOCUS] = focus;
    // High contrast selects with the full accent and its own text; otherwise the selection is a 22
    // percent accent tint that keeps the primary text colour.
    if (g_eng.palette.contrast) {
        t[TOK_SELECTION] = accent;
        t[TOK_ON_SELECTION] = text;
    } else {
        t[TOK_SELECTION] = theme_mix(t[TOK_SURFACE_RAISED], accent, 22);
        t[TOK_ON_SELECTION] = t[TOK_TEXT_PRIMARY];
    }
    t[TOK_OVERLAY] = t[TOK_SURFACE_RAISED];
    t[TOK_DANGER] = theme_status_shade(1, base, light, tt);
    t[TOK_WARNING] = theme_status_shade(2, base, light, tt);
    t[TOK_SUCCESS] = theme_status_shade(3, base, light, tt);
}

// Must run before the first theme_apply, which does not call it: with a zeroed map each role
// without an override takes token 0.
void theme_role_map_init() {
    for (u64 r = 0; r < THEME_ROLE_COUNT; ++r) g_eng.role_token[r] = ROLE_TOKEN_DEFAULT[r];
}

void theme_publish() {
    RoleBanks& b = g_eng.banks;
    const u64 target = b.front ^ 1;
    for (u64 r = 0; r < THEME_ROLE_COUNT; ++r) {
        const u64 tok = g_eng.role_token[r];
        u64 colour = tok < THEME_TOKEN_COUNT ? g_eng.tokens[tok] : 0;
        // An override wins over the role's token; a token number out of range gives 0.
        if (b.override_set[r]) colour = b.override_colour[r];
        b.bank[target][r] = colour;
    }
    // Flipped only once the bank is full. During a snapshot readers stays where it was, and
    // theme_snapshot_end moves it on.
    b.front = target;
    ++b.generation;
    if (!b.held) b.readers = b.front;
}

void theme_apply() {
    const bool dark = theme_dark_wanted();
    g_eng.applied_dark = dark;
    const SchemePalette& p = g_eng.palette;
    u64 accent = p.accent;
    const u64 over = theme_conf()->accent_override;
    // 0 means no override, so a black accent needs its own marker value.
    if (over != 0) accent = over == THEME_ACCENT_BLACK ? 0x000000 : over;
    theme_ramp_build(0, accent);
    theme_ramp_build(1, p.danger);
    theme_ramp_build(2, p.warning);
    theme_ramp_build(3, p.success);
    // The order matters: the accent search reads both the ramps and these tokens, and publishing
    // copies the finished tokens into the roles.
    theme_tokens_fill(dark);
    theme_accent_choose(dark);
    theme_publish();
}

std::uint64_t theme_role(u64 role) {
    if (role >= THEME_ROLE_COUNT) return 0;
    return g_eng.banks.bank[g_eng.banks.readers][role];
}

// Reads the newest bank even during a snapshot, when theme_role may still be on the older one.
std::uint64_t theme_role_current(u64 role) {
    if (role >= THEME_ROLE_COUNT) return 0;
    return g_eng.banks.bank[g_eng.banks.front][role];
}

std::uint64_t theme_token(u64 token) {
    if (token >= THEME_TOKEN_COUNT) return 0;
    return g_eng.tokens[token];
}

// Keeps the theme's select-text colour while it has at least 4.5:1 on select-bg; otherwise takes
// whichever of black and white contrasts more, white on a tie.
std::uint64_t theme_select_text() {
    const u64 bg = theme_role(8), fg = theme_role(9);
    if (theme_contrast(fg, bg) >= 450) return fg;
    return theme_contrast(0x000000, bg) > theme_contrast(0xFFFFFF, bg) ? 0x000000 : 0xFFFFFF;
}

std::uint64_t theme_generation() {
    return g_eng.banks.generation;
}

// Fixes readers on the current front bank until theme_snapshot_end. Snapshots do not nest: a
// second begin moves readers to the front again, and the first end releases it.
std::uint64_t theme_snapshot_begin() {
    RoleBanks& b = g_eng.banks;
    b.held = true;
    b.readers = b.front;
    b.snap_generation = b.generation;
    return b.generation;
}

bool theme_snapshot_end() {
    RoleBanks& b = g_eng.banks;
    b.held = false;
    b.readers = b.front;
    // True when a publish happened during the snapshot, which tells the caller that what it drew
    // may be out of date.
    return b.generation != b.snap_generation;
}

bool theme_is_dark() {
    return g_eng.applied_dark;
}

// Takes effect at the next publish, as does theme_overrides_clear; the banks are not touched here.
void theme_override_set(u64 role, u64 colour) {
    if (role >= THEME_ROLE_COUNT) return;
    g_eng.banks.override_colour[role] = colour;
    g_eng.banks.override_set[role] = true;
}

void theme_overrides_clear() {
    for (u64 r = 0; r < THEME_ROLE_COUNT; ++r) g_eng.banks.override_set[r] = false;
}

// Stores pointers into text without copying, so text must outlive the table and hold at least
// count strings: "bg\0fg" fills two entries.
void theme_names_split(const char* text, const char** table, u64 count) {
    for (u64 i = 0; i < count; ++i) {
        table[i] = text;
        while (*text != '\0') ++text;
        ++text;
    }
}

void theme_names_init() {
    if (g_eng.names_ready) return;
    theme_names_split(ROLE_NAMES, g_eng.role_names, THEME_ROLE_COUNT);
    theme_names_split(ROLE_ALIASES, g_eng.role_aliases, THEME_ALIAS_COUNT);
    theme_names_split(TOKEN_NAMES, g_eng.token_names, THEME_TOKEN_COUNT);
    g_eng.names_ready = true;
}

const char* theme_role_name(u64 role) {
    theme_names_init();
    return role < THEME_ROLE_COUNT ? g_eng.role_names[role] : nullptr;
}

const char* theme_role_alias(u64 role) {
    theme_names_init();
    return role < THEME_ALIAS_COUNT ? g_eng.role_aliases[role] : nullptr;
}

const char* theme_token_name(u64 token) {
    theme_names_init();
    return token < THEME_TOKEN_COUNT ? g_eng.token_names[token] : nullptr;
}

// bytes is counted and need not be terminated. The final test rejects a mere prefix: "sel" with
// length 3 does not match "select-bg", because name[3] is 'e'.
bool theme_key_eq(const char* bytes, u64 len, const char* name) {
    for (u64 i = 0; i < len; ++i)
        if (name[i] == '\0' || name[i] != bytes[i]) return false;
    return name[len] == '\0';
}

// Full names are tried before aliases, so "border" and "line" both give 7. THEME_ROLE_COUNT means
// not found.
std::uint64_t theme_role_index(const char* bytes, u64 len) {
    theme_names_init();
    for (u64 r = 0; r < THEME_ROLE_COUNT; ++r)
        if (theme_key_eq(bytes, len, g_eng.role_names[r])) return r;
    for (u64 r = 0; r < THEME_ALIAS_COUNT; ++r)
        if (theme_key_eq(bytes, len, g_eng.role_aliases[r])) return r;
    return THEME_ROLE_COUNT;
}

// Clears the palette and role map too, so theme_palette_defaults, theme_role_map_init and
// theme_apply are needed before roles have colours again.
void theme_reset_state() {
    g_eng = ThemeEngine{};
}
