/*
 * Holds a theme's colours, metrics and scale, and turns style values into colours and design units
 * into pixels. ui_theme_init copies the constant tables into the theme, so later edits to a theme
 * stay in that theme. Switching the variant rewrites the whole palette, including entries changed
 * by hand. The conversions read these fields at each call and cache nothing, so a change shows at
 * the next lookup.
 */
#include "lib/glim/ui_records/ui_theme.h"

namespace {

constexpr std::uint32_t LIGHT[UI_PALETTE_SIZE] = {0xF3F3F3, 0xF9F9F9, 0xFFFFFF, 0xEEEEEE, 0xE6E6E6,
                                                  0xDCDCDC, 0xEEEEEE, 0xE6EFFC, 0xD0D0D0, 0xE0E0E0,
                                                  0x1B1B1B, 0x5C5C5C, 0x6B6B6B, 0xFFFFFF, 0x0067C0,
                                                  0xCCE4F7, 0x1B1B1B, 0xA4262C, 0x9D5D00, 0x0F7B0F};
constexpr std::uint32_t DARK[UI_PALETTE_SIZE] = {0x202020, 0x282828, 0x303030, 0x3A3A3A, 0x454545,
                                                 0x2C2C2C, 0x3A3A3A, 0x171717, 0x4A4A4A, 0x3A3A3A,
                                                 0xFFFFFF, 0xC4C4C4, 0xB0B0B0, 0x000000, 0x4CC2FF,
                                                 0x264F78, 0xFFFFFF, 0xFF99A4, 0xFCE100, 0x6CCB5F};
constexpr std::int64_t METRICS[UI_METRIC_COUNT] = {8,  8, 4,  4,  1,  2,  20,  4,  8, 16, 24,
                                                   16, 8, 12, 32, 32, 14, 160, 64, 8, 0};

}  // namespace

const std::uint32_t* ui_theme_light() {
    return LIGHT;
}
const std::uint32_t* ui_theme_dark() {
    return DARK;
}

void ui_theme_init(UiTheme* theme, std::uint32_t dark) {
    ui_theme_palette(theme, dark);
    ui_theme_metrics(theme);
    theme->scale = 1000;
}

void ui_theme_palette(UiTheme* theme, std::uint32_t dark) {
    const std::uint32_t* src = dark ? DARK : LIGHT;
    for (std::uint32_t i = 0; i < UI_PALETTE_SIZE; ++i) theme->palette[i] = src[i];
    // Any non-zero request is stored as 1, so the flag can be compared directly.
    theme->dark = dark ? 1 : 0;
}

void ui_theme_metrics(UiTheme* theme) {
    for (std::uint32_t i = 0; i < UI_METRIC_COUNT; ++i) theme->metrics[i] = METRICS[i];
}

void ui_theme_set_dark(UiTheme* theme, std::uint32_t dark) {
    ui_theme_palette(theme, dark);
}

void ui_theme_set_scale(UiTheme* theme, std::int64_t s) {
    theme->scale = s < UI_SCALE_MIN ? UI_SCALE_MIN : (s > UI_SCALE_MAX ? UI_SCALE_MAX : s);
}

std::int64_t ui_theme_px(const UiTheme* theme, std::int64_t v) {
    if (v == 0) return 0;
    // The magnitude is converted and the sign put back, in wide arithmetic so that
    // neither |INT64_MIN| nor the product can overflow; the result saturates.
    const __int128 mag = v < 0 ? -static_cast<__int128>(v) : static_cast<__int128>(v);
    // Adding 500 rounds halves away from zero once the sign is back: 3 at scale 1500 gives (4500 +
    // 500) / 1000 = 5, and -3 gives -5.
    __int128 px = (mag * theme->scale + 500) / 1000;
    // Within the clamped scale range a magnitude of 1 already rounds to 1; this floor matters for
    // a smaller scale written straight into the field.
    if (px < 1) px = 1;
    constexpr __int128 top = 0x7FFFFFFFFFFFFFFF;
    if (px > top) px = top;
    // The limit is symmetric, so INT64_MIN at scale 1000 comes out as -INT64_MAX.
    return static_cast<std::int64_t>(v < 0 ? -px : px);
}

std::uint32_t ui_theme_is_dark(const UiTheme* theme) {
    return theme->dark;
}
std::int64_t* ui_theme_metric_block(UiTheme* theme) {
    // Writes through this pointer change the theme itself and last until ui_theme_metrics or
    // ui_theme_init restores the defaults.
    return theme->metrics;
}
const std::int64_t* ui_theme_metric_block(const UiTheme* theme) {
    return theme->metrics;
}
UiTheme* ui_theme_self(UiTheme* theme) {
    return theme;
}

std::uint32_t ui_theme_colour(const UiTheme* theme, std::int64_t i) {
    if (i < 0 || i >= static_cast<std::int64_t>(UI_PALETTE_SIZE)) i = UI_PAL_TEXT;
    return theme->palette[i];
}

std::uint32_t ui_theme_resolve(const UiTheme* theme, StyleValue v) {
    switch (style_tag(v)) {
        case STYLE_TAG_RGB:
            return style_payload(v);
        case STYLE_TAG_PALETTE:
            // A palette style keeps its index, not a colour, so it follows a switch between light
            // and dark, while a literal stays the same.
            return ui_theme_colour(theme, style_payload(v));
        default:
            return theme->palette[UI_PAL_TEXT];
    }
}
