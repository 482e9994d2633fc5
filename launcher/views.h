// What the launcher's window shows: the build callback the toolkit runs at every
// rebuild (tile style or list style) and the paint callbacks of the app-drawn parts of
// the tile style (tiles, recommendation cells, headers, the empty-recommendations box
// and the user footer). Sizes handed to the builders are design units; the paint
// callbacks get device pixels.
#pragma once

#include <cstdint>

#include "launcher/toolkit.h"

// Widget ids.
constexpr std::uint64_t ID_DRAWN = 0, ID_SEARCH = 1, ID_LIST = 2, ID_RUN = 3, ID_POWER = 4,
                        ID_ALL_APPS = 5, ID_BACK = 6, ID_TILE0 = 100, ID_TILE_LAST = 117,
                        ID_REC0 = 130, ID_REC_LAST = 135;
constexpr std::uint64_t POWER_GLYPH = 0xE0AC;
// Paint index of the first recommendation cell.
constexpr std::uint64_t PAINT_REC0 = 100;

// The build callback handed to the toolkit.
extern TkBuildFn LAUNCHER_BUILD;

void launcher_ui_build() noexcept;
void launcher_ui_tiles() noexcept;
void launcher_ui_list() noexcept;

// Pinned tile `index` (below 100) or recommendation index - 100; state bits 2 hover,
// 4 pressed, 8 focused.
void launcher_paint_cell(std::uint64_t index, std::int64_t x, std::int64_t y, std::int64_t w,
                         std::int64_t h, std::uint64_t state) noexcept;
void launcher_paint_pinned_head(std::int64_t x, std::int64_t y, std::int64_t w,
                                std::int64_t h) noexcept;
void launcher_paint_recommend_head(std::int64_t x, std::int64_t y, std::int64_t w,
                                   std::int64_t h) noexcept;
void launcher_paint_results_head(std::int64_t x, std::int64_t y, std::int64_t w,
                                 std::int64_t h) noexcept;
void launcher_paint_norec(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) noexcept;
void launcher_paint_user(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) noexcept;

// The initial shown in the user circle: the name's first character (a whole UTF-8
// sequence), a..z raised to upper case; empty for an empty name.
void launcher_user_initial(const char* name, char out[5]) noexcept;
