// Users and the current user: the current user id, the user database /etc/passwd and
// the name shown in the launcher's footer.
#pragma once

#include <cstdint>

constexpr std::uint64_t USERS_DB_MAX = 4095;  // bytes of /etc/passwd that are read
constexpr std::uint64_t USERS_LINE_MAX = 255;
constexpr std::uint64_t USERS_FIELD_MAX = 127;

// Kelvra call 1870 selector 8; an error or 0 gives the effective user id instead.
std::uint64_t users_current_uid() noexcept;
// Writes the user's name, cut to cap - 1 bytes; false when the database cannot be
// loaded or has no line for the id (the output is then unchanged).
bool users_name_for_uid(std::uint64_t uid, char* out, std::uint64_t cap) noexcept;
// Looks the current user's name up again when the user id changed, and traces it.
void launcher_user_refresh() noexcept;

// True when a user name may be joined into a path under /users: not empty, no '/',
// and neither "." nor "..".
bool users_name_path_safe(const char* name) noexcept;

// Internal operations, declared for tests.
std::int64_t users_load() noexcept;
// Reads at most cap bytes of a file (any file: the catalog uses it too); -1 when it
// cannot be opened.
std::int64_t users_read_passwd(const char* path, char* buf, std::uint64_t cap) noexcept;
std::uint64_t users_line_count(const char* text) noexcept;
std::int64_t users_line(const char* text, std::uint64_t line, char* out,
                        std::uint64_t cap) noexcept;
bool users_field(const char* line, std::uint64_t field, char* out, std::uint64_t cap) noexcept;
// Forgets the loaded database (tests).
void users_reset() noexcept;
