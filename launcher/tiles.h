// The tile grid, the recommendations and the window's placement: how many rows of
// pinned tiles (six per row) and recommendations (two per row) fit above the taskbar,
// which apps fill them, the recently started apps, and where the window goes on the
// chosen display head.
#pragma once

#include <cstdint>

constexpr std::uint64_t TILES_PER_ROW = 6;
constexpr std::uint64_t TILES_MAX = 18;
constexpr std::uint64_t RECS_MAX = 6;
constexpr std::uint64_t RECENTS_MAX = 6;
constexpr std::uint64_t TILE_ROW_H = 88;  // design units
constexpr std::uint64_t REC_ROW_H = 52;
constexpr std::uint64_t TILE_BLOCK_MIN = 176;
constexpr std::uint64_t PANEL_EXTRA = 224;  // the panel's height besides the tile block

// max(176, 88 x pin rows + 52 x recommendation rows).
std::uint64_t launcher_tile_block(std::uint64_t pin_rows, std::uint64_t rec_rows) noexcept;
// Chooses pin_rows and rec_rows for the app count so the panel fits the limit (design
// units) and sets panel_height.
void launcher_tile_fit(std::uint64_t apps, std::uint64_t limit) noexcept;
// Fills the tiles and the recommendations and their icon words.
void launcher_tiles_fill() noexcept;
// Moves or inserts the app at the front of the recently started apps.
void launcher_recent_push(std::uint64_t app) noexcept;
// Sets the display work area to the head, or to the whole screen.
void launcher_use_head(std::uint64_t head) noexcept;
// The window's position for its size, in device pixels.
std::uint64_t launcher_place_x(std::uint64_t w) noexcept;
std::uint64_t launcher_place_y(std::uint64_t h) noexcept;
// Moves the window after a size change so its lower edge lies 8 pixels above where the
// window service reports it.
void launcher_keep_bottom(std::uint64_t w, std::uint64_t h) noexcept;
