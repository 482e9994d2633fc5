// Network-view mode: which of the four network views an app runs under for the current
// user. The per-user file comes first, then the bundle's INFO "net" line, then the
// system default the kernel reports.
//   0 "real"  1 "filtered"  2 "faked"  3 "none"; 9 stands for no mode.
#pragma once

#include <cstdint>

constexpr std::uint64_t NETVIEW_NONE = 9;
constexpr std::uint64_t NETVIEW_FILE_MAX = 8191;  // bytes of the per-user file read

// The mode 0..3 for the user (name, may be empty), the app's position and its title.
std::uint64_t apps_net_mode(const char* user, std::uint64_t pos, const char* app) noexcept;
// From /users/<user>/config/netview: 0..3, or 9.
std::uint64_t apps_net_user(const char* user, const char* app) noexcept;
// From the bundle's INFO: 0..3, or 9.
std::uint64_t apps_net_info(std::uint64_t pos) noexcept;
// Kelvra call 1310 (0, 14, 0): 0..3; an error or any other value gives 0.
std::uint64_t apps_net_default() noexcept;
// The mode of the word the counted bytes spell exactly, or 9.
std::uint64_t apps_net_word(const char* bytes, std::uint64_t len) noexcept;
