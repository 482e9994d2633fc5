// Network-view mode: which of the four network views an app runs under for the current
// user. The per-user file comes first, then the bundle's INFO "net" line, then the
// system default the kernel reports.
//   0 "real"  1 "filtered"  2 "faked"  3 "none"; 9 (NETVIEW_NONE) stands for no mode.
// The mode words, their parser apps_net_word and NETVIEW_NONE are the app directory's
// (launcher/apps.h), whose INFO reader reads the same words.
#pragma once

#include <cstdint>

#include "launcher/apps.h"

constexpr std::uint64_t NETVIEW_FILE_MAX = 8191;  // bytes of the per-user file read

// The mode 0..3 for the user (name, may be empty), the app's position and its title.
std::uint64_t apps_net_mode(const char* user, std::uint64_t pos, const char* app) noexcept;
// From /users/<user>/config/netview: 0..3, or 9.
std::uint64_t apps_net_user(const char* user, const char* app) noexcept;
// From the bundle's INFO: 0..3, or 9.
std::uint64_t apps_net_info(std::uint64_t pos) noexcept;
// Kelvra call 1310 (0, 14, 0): 0..3; an error or any other value gives 0.
std::uint64_t apps_net_default() noexcept;
