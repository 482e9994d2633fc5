// The context menu of a pinned tile: the launcher's own entries (start, unpin from the
// start menu, pin to the taskbar) and the configured entries of the "start-tile" place;
// opening it at the pointer and carrying out the chosen item.
#pragma once

#include <cstdint>

constexpr std::uint64_t CTX_CMD_START = 1, CTX_CMD_UNPIN = 2, CTX_CMD_TASKBAR = 3;
constexpr std::uint64_t CTX_MENU_WIDTH = 230;  // design units

// Registers the launcher's three entries once.
void launcher_ctx_init() noexcept;
// Opens the menu for tile `index` at the window position (x, y) in pixels.
void launcher_ctx_open(std::uint64_t index, std::uint64_t x, std::uint64_t y) noexcept;
// Carries out the chosen item (1-based; 0: closed without a choice).
void launcher_ctx_pick(std::uint64_t choice) noexcept;
