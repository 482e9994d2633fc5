// Display metrics and the screen band: screen size, UI scale, display heads and the work
// area as the display service reports them, and the band, one buffer of 0x00RRGGBB pixel
// words as wide as the screen and as tall as fits in 1 MiB, into which wlib's CPU drawing
// goes one horizontal strip of a window at a time.
//
// Band paint rule: `display_width` and `display_height` re-read the screen size once the
// band is ready and resize the band (origin back to 0) when it changed. A resize in the
// middle of a strip would move the strip under the painter, so the paint driver brackets
// every band paint with `band_paint_begin` / `band_paint_end`; while a paint is in progress
// both calls answer the stored size without asking the display service, and the change is
// taken up by the first call after the paint.
#pragma once

#include <cstdint>

// Largest screen width the band accepts, and the most bytes a band can need.
constexpr std::uint64_t BAND_MAX_WIDTH = 8192;
constexpr std::uint64_t BAND_BYTES = 1048576;

// Keep-opaque mark in the top byte of a band pixel word.
constexpr std::uint64_t BAND_MARK = 0x01000000;

// UI scale 1..4; asks the display service on the first call only (any answer outside 1..4
// counts as 1).
std::uint64_t display_scale();
// UI text, monospace text and small icon sizes in device pixels.
std::uint64_t display_font_px();
std::uint64_t display_mono_px();
std::uint64_t display_icon_px();

// Screen width / height; once the band is ready the size is re-read first (see the band
// paint rule above).
std::uint64_t display_width();
std::uint64_t display_height();
// Re-reads the screen size; true when it changed (and the band was resized).
bool display_refresh();

// The work area the application chose; a w or h of 0 stands for the whole screen.
void display_set_work_area(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h);
std::uint64_t display_work_x();
std::uint64_t display_work_y();
std::uint64_t display_work_w();
std::uint64_t display_work_h();

// Display heads.
std::uint64_t display_head_count();                                         // error or 0 -> 1
std::uint64_t display_head_field(std::uint64_t head, std::uint64_t field);  // raw answer
void display_head_select(std::uint64_t head);
std::uint64_t display_head_current();  // error -> 0
bool display_head_valid(std::uint64_t head);

// Band set-up: true when the band is ready (at once when it already was). Also stores the
// no-clipboard switch and loads the system theme for the first time.
bool band_init(bool no_clipboard);
// Recomputes the band geometry for the stored screen size.
void band_resize();
bool band_ready();
bool band_no_clipboard();

std::uint32_t* band_pixels();
std::uint64_t band_width();
std::uint64_t band_rows();
std::uint64_t band_origin();
void band_set_origin(std::uint64_t row);

// Clip rectangle in window coordinates, half-open; all 0 at start (nothing is stored).
void band_set_clip(std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1);
std::uint64_t band_clip_x0();
std::uint64_t band_clip_y0();
std::uint64_t band_clip_x1();
std::uint64_t band_clip_y1();

// Stores the word at (x, y) when it lies inside the clip, the band width and the band rows.
void band_put_px(std::uint64_t x, std::uint64_t y, std::uint64_t word);
// The word at (x, y), or 0 outside the band (the clip plays no part).
std::uint64_t band_get_px(std::uint64_t x, std::uint64_t y);

// Band paint bracket (see the band paint rule above). Calls may nest.
void band_paint_begin();
void band_paint_end();
bool band_painting();

// Forgets all display and band state, as at process start (in-process tests only).
void display_reset_state();
