// Colour engine and theme roles: from the scheme palette (13 neutral steps and four base
// colours), the dark flag and the contrast level, 27 tokens are derived, the accent shade
// and status colours chosen by WCAG contrast in 8.24 fixed point; each of the 41 roles
// takes a token or its override, and the roles are published into one of two banks so a
// paint pass keeps a stable snapshot while the theme changes. Colours are 0xRRGGBB.
#pragma once

#include <cstdint>

constexpr std::uint64_t THEME_ROLE_COUNT = 41;
constexpr std::uint64_t THEME_TOKEN_COUNT = 27;
constexpr std::uint64_t THEME_ALIAS_COUNT = 18;
constexpr std::uint64_t THEME_NEUTRAL_COUNT = 13;
// 1.0 in 8.24 fixed point.
constexpr std::uint64_t THEME_FX_ONE = 1ull << 24;

// Token numbers (index into `TOKEN_NAMES`).
enum ThemeToken : std::uint64_t {
    TOK_SURFACE,
    TOK_SURFACE_RAISED,
    TOK_SURFACE_SUNKEN,
    TOK_SURFACE_HOVER,
    TOK_SURFACE_PRESSED,
    TOK_TEXT_PRIMARY,
    TOK_TEXT_SECONDARY,
    TOK_TEXT_DISABLED,
    TOK_BORDER,
    TOK_BORDER_STRONG,
    TOK_BORDER_FOCUS,
    TOK_ACCENT,
    TOK_ACCENT_HOVER,
    TOK_ACCENT_PRESSED,
    TOK_ACCENT_DISABLED,
    TOK_ON_ACCENT,
    TOK_SELECTION,
    TOK_ON_SELECTION,
    TOK_OVERLAY,
    TOK_DANGER,
    TOK_WARNING,
    TOK_SUCCESS,
    TOK_SHADOW,
    TOK_CONTROL,
    TOK_CONTROL_HOVER,
    TOK_CONTROL_PRESSED,
    TOK_FIELD,
};

// The scheme's palette; neutral[k] is the step of `theme_shade_index` k (0, 50, ... 1000).
struct SchemePalette {
    std::uint64_t neutral[THEME_NEUTRAL_COUNT];
    std::uint64_t accent, danger, warning, success;
    std::uint64_t mode;      // 1 dark, 0 light
    std::uint64_t contrast;  // 0 normal, 1 high
};

// The process-wide palette that scheme files fill.
SchemePalette* theme_palette();
void theme_palette_defaults();

// Fixed-point colour science (8.24).
std::uint64_t theme_fx_mul(std::uint64_t a, std::uint64_t b);
std::uint64_t theme_fifth_root(std::uint64_t a);
std::uint64_t theme_srgb_linear(std::uint64_t channel);
std::uint64_t theme_luminance(std::uint64_t colour);
// Contrast ratio x 100 (order does not matter); white on black is 2100.
std::uint64_t theme_contrast(std::uint64_t a, std::uint64_t b);
// Per channel (a (100 - p) + b p) / 100, truncated.
std::uint64_t theme_mix(std::uint64_t a, std::uint64_t b, std::uint64_t percent);

// Ramps: 0 accent, 1 danger, 2 warning, 3 success; 9 shades, shade 5 the base.
void theme_ramp_build(std::uint64_t ramp, std::uint64_t base);
std::uint64_t theme_ramp_shade(std::uint64_t ramp, std::uint64_t shade);

// N0, N1000 or N900, whichever contrasts most with bg (earlier wins ties).
std::uint64_t theme_best_text(std::uint64_t bg);
std::uint64_t theme_text_on(std::uint64_t bg);
// On-accent text, hover and pressed colours of an accent candidate.
void theme_accent_companions(std::uint64_t candidate, std::uint64_t* text, std::uint64_t* hover,
                             std::uint64_t* pressed);

void theme_tokens_fill(bool dark);
// Ramp index `distance` steps from `base` (side 0 preferred, 1 opposite), or 9 for none.
std::uint64_t theme_shade_step(std::uint64_t base, bool light, std::uint64_t distance,
                               std::uint64_t side);
std::uint64_t theme_status_shade(std::uint64_t ramp, std::uint64_t base, bool light,
                                 std::uint64_t threshold);
void theme_accent_choose(bool dark);

void theme_role_map_init();
void theme_publish();
// Recomputes ramps, tokens and roles for the wanted dark state and publishes.
void theme_apply();

// Role colour from the readers' bank; 0 for a role above 40.
std::uint64_t theme_role(std::uint64_t role);
// Role colour from the newest bank, ignoring a held snapshot.
std::uint64_t theme_role_current(std::uint64_t role);
std::uint64_t theme_token(std::uint64_t token);
std::uint64_t theme_select_text();
// Number of publishes so far.
std::uint64_t theme_generation();

// Pins the readers' bank across publishes; returns the generation.
std::uint64_t theme_snapshot_begin();
// Releases the pin; true when a publish happened since the begin.
bool theme_snapshot_end();
bool theme_is_dark();

// Role overrides (from /etc/theme): they win over the token at the next publish.
void theme_override_set(std::uint64_t role, std::uint64_t colour);
void theme_overrides_clear();

// Name lists.
void theme_names_split(const char* text, const char** table, std::uint64_t count);
void theme_names_init();
const char* theme_role_name(std::uint64_t role);    // null above 40
const char* theme_role_alias(std::uint64_t role);   // null above 17
const char* theme_token_name(std::uint64_t token);  // null above 26
bool theme_key_eq(const char* bytes, std::uint64_t len, const char* name);
// Role index by full name, then by alias; 41 when neither matches.
std::uint64_t theme_role_index(const char* bytes, std::uint64_t len);

// Forgets tokens, ramps, banks and overrides, as at process start (in-process tests only).
void theme_reset_state();
