// The UI theme: a light or dark palette of 20 colours, 21 metrics in design units
// (dp) and the per-mille scale that turns dp into device pixels.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/style.h"

constexpr std::uint32_t UI_PALETTE_SIZE = 20;
constexpr std::uint32_t UI_METRIC_COUNT = 21;
constexpr std::int64_t UI_SCALE_MIN = 500, UI_SCALE_MAX = 4000;

// Palette indexes.
constexpr std::uint32_t UI_PAL_WINDOW = 0, UI_PAL_PANEL = 1, UI_PAL_SURFACE = 2, UI_PAL_CONTROL = 3,
                        UI_PAL_CONTROL_HOVER = 4, UI_PAL_CONTROL_PRESSED = 5, UI_PAL_FIELD = 6,
                        UI_PAL_FIELD_FOCUSED = 7, UI_PAL_BORDER = 8, UI_PAL_TRACK = 9,
                        UI_PAL_TEXT = 10, UI_PAL_TEXT_SECONDARY = 11, UI_PAL_TEXT_DISABLED = 12,
                        UI_PAL_TEXT_ON_ACCENT = 13, UI_PAL_ACCENT = 14, UI_PAL_SELECTION = 15,
                        UI_PAL_SELECTED_TEXT = 16, UI_PAL_DANGER = 17, UI_PAL_WARNING = 18,
                        UI_PAL_SUCCESS = 19;

struct UiTheme {
    std::uint32_t palette[UI_PALETTE_SIZE];  // 0xRRGGBB
    std::uint32_t dark;                      // 1 for the dark variant
    std::int64_t metrics[UI_METRIC_COUNT];   // dp
    std::int64_t scale;                      // per mille, 500..4000
};

// The initial palettes (20 entries each).
const std::uint32_t* ui_theme_light();
const std::uint32_t* ui_theme_dark();

// Palette of the variant, default metrics, scale 1000.
void ui_theme_init(UiTheme* theme, std::uint32_t dark);
// Palette and dark flag of the variant.
void ui_theme_palette(UiTheme* theme, std::uint32_t dark);
// Default metrics.
void ui_theme_metrics(UiTheme* theme);
// Palette and dark flag only; metrics and scale stay.
void ui_theme_set_dark(UiTheme* theme, std::uint32_t dark);
// The scale kept within 500..4000 (a negative request is below the range: 500).
void ui_theme_set_scale(UiTheme* theme, std::int64_t s);
// Design units to device pixels: 0 for 0, else max(1, (|v| * scale + 500) / 1000)
// with the sign of v.
std::int64_t ui_theme_px(const UiTheme* theme, std::int64_t v);
std::uint32_t ui_theme_is_dark(const UiTheme* theme);
std::int64_t* ui_theme_metric_block(UiTheme* theme);
const std::int64_t* ui_theme_metric_block(const UiTheme* theme);
UiTheme* ui_theme_self(UiTheme* theme);
// palette[i] for i in 0..19, else the text colour (palette[10]).
std::uint32_t ui_theme_colour(const UiTheme* theme, std::int64_t i);
// A StyleValue as 0xRRGGBB: literal payload, palette entry, or the text colour for
// none and unset.
std::uint32_t ui_theme_resolve(const UiTheme* theme, StyleValue v);
