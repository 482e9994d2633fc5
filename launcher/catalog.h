// The locale message catalog: turns message keys into the texts of the user's language.
//
// The English catalog /usr/share/locale/en/messages defines the keys; the catalog of the
// chosen language may then replace their texts. A key the catalog lacks is shown as
// itself. Filled once at start-up, read-only afterwards.
#pragma once

#include <cstdint>

constexpr std::uint64_t CATALOG_ENTRIES = 1024;
constexpr std::uint64_t CATALOG_KEY_SLOT = 48;     // key bytes 1..47 + NUL
constexpr std::uint64_t CATALOG_VALUE_SLOT = 192;  // value bytes 0..191 + NUL
constexpr std::uint64_t CATALOG_READ_MAX = 65536;  // bytes read of one catalog file
// Bytes of /etc/passwd the language choice reads (the same limit as the user database).
constexpr std::uint64_t CATALOG_PASSWD_MAX = 4095;

// Fills the catalog; answers the entry count.
std::uint64_t catalog_init() noexcept;
// The stored text of the key, or the very reference passed in when there is none.
const char* catalog_text(const char* key) noexcept;
// Chooses the language: writes its code (at most 7 letters + NUL) and answers the source:
// 1 the user's locale file, 2 /etc/locale.conf, 0 the default "en".
std::uint64_t catalog_choose_lang(char out[8]) noexcept;
// Restores the English texts, then applies the catalog of the code. False when the
// catalog is not loaded or the language's catalog cannot be read.
bool catalog_switch(const char* code) noexcept;

// Internal operations, declared for tests.
std::uint64_t catalog_read_file(const char* path) noexcept;
std::uint64_t catalog_parse(std::uint64_t n, bool define) noexcept;
void catalog_path(const char* code, char out[40]) noexcept;
std::uint64_t catalog_find(const char* bytes, std::uint64_t len) noexcept;
std::uint64_t catalog_hash(const char* bytes, std::uint64_t len) noexcept;
std::uint64_t catalog_count() noexcept;
// The user name of a user id from /etc/passwd (at most 39 bytes); false when none.
bool catalog_passwd_name(std::uint64_t uid, char* out, std::uint64_t cap) noexcept;
// Language code from the user's locale file / from /etc/locale.conf; false when none.
bool catalog_user_lang(char out[8]) noexcept;
bool catalog_system_lang(char out[8]) noexcept;
// Empties the table and clears the loaded flag (tests).
void catalog_reset() noexcept;
