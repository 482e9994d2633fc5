// Starting apps and programs (the start module).
#pragma once

#include <cstdint>

// Starts a program: decides on elevation and calls the kernel's start call. Answers the
// new process id or a negative error number.
std::int64_t launcher_exec(const char* path, const char* const* argv, std::uint64_t count) noexcept;
