// The power menu and the power actions: shut down, restart, the third action the
// kernel carries out, and standby. Shutting down and restarting are confirmed in a
// dialog first, then handed to the service manager through /run/svc.cmd; after half a
// second the launcher syncs and issues the reboot call itself.
#pragma once

#include <cstdint>

constexpr std::uint64_t POWER_ITEMS_MAX = 190;   // label bytes copied into power_items
constexpr std::uint64_t POWER_MENU_WIDTH = 220;  // design units (times the UI scale)
constexpr std::uint64_t POWER_MENU_RISE = 124;   // design units above the anchor
constexpr std::uint64_t POWER_ASK_OFF = 1, POWER_ASK_REBOOT = 2;

// Opens the popup near the window position (x, y) in pixels: its lower edge 4 design
// units above y.
void launcher_power_menu(std::uint64_t x, std::uint64_t y) noexcept;
// Opens the confirmation dialog for 1 shut down or 2 restart.
void launcher_power_ask(std::uint64_t kind) noexcept;
// Carries out a confirmed shutdown (1) or restart (2).
void launcher_power_do(std::uint64_t kind) noexcept;
// The third action (Kelvra call 1870 selector 9); false when the call answers an error.
bool launcher_power_item3() noexcept;
// Writes the command text to /run/svc.cmd; false unless the whole text was written.
bool launcher_svc_write(const char* text) noexcept;
// Sync, then the reboot call (restart or power off).
void launcher_power_self(bool restart) noexcept;
