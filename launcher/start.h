// Starting apps and programs (the start module): the network view an app runs under
// for the current user, the elevation program for administrative tools, the fallback
// from the current start call to the older one, the message box of a refused start.
#pragma once

#include <cstdint>

constexpr std::uint64_t START_PATH_MAX = 149;  // bytes of a start path (the buffer holds 160)
constexpr std::uint64_t START_ELEVATE_ARGS = 8;
constexpr std::uint64_t START_TOOL_NAME = 32;
// The error a start path too long for its buffer answers: it is never cut and started.
constexpr std::int64_t START_PATH_TOO_LONG = -36;

// Starts the app: directly or through /bin/netview, remembers it among the recently
// started apps and hides the launcher; a refused start shows a message box instead.
void launcher_start_app(std::uint64_t app) noexcept;
// Starts a program: decides on elevation and calls the kernel's start call. Answers the
// new process id or a negative error number.
std::int64_t launcher_exec(const char* path, const char* const* argv, std::uint64_t count) noexcept;
// Start call 1005; on -38 the older call 1001.
std::int64_t launcher_spawn(const char* path, const char* const* argv,
                            std::uint64_t count) noexcept;
// The same for /bin/elevate: 1005 with the elevation flag added to the count, 1001 with
// the plain count.
std::int64_t launcher_spawn_elevated(const char* path, const char* const* argv,
                                     std::uint64_t count) noexcept;
// The message box of a refused start or document open: for -11 and -12 the box that
// says resources ran out, for every other error the failure box of a start or, for a
// document, the one that says the file could not be opened.
void launcher_refused_box(std::int64_t r, bool document = false) noexcept;
// Kelvra call 1870 selector 8; an error gives 0.
std::uint64_t launcher_uid_os() noexcept;
// The tool name of a path under /apps/ or /bin/ (to the first NUL, '.' or '/', at most
// 31 bytes); false when it is empty.
bool launcher_tool_name(const char* path, char out[START_TOOL_NAME]) noexcept;
// True when the path names one of the administrative tools.
bool launcher_needs_elevation(const char* path) noexcept;

// Internal operation, declared for tests: starts the app with the given start path.
void launcher_start_path(std::uint64_t app, const char* path) noexcept;
