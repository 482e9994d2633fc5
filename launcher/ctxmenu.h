// The context-menu model: entries registered in code and entries configured in
// /etc/ctxmenu.conf ("place|label|command" lines), each belonging to a place; builds the
// item list of a menu for a place and a state and runs configured commands.
#pragma once

#include <cstdint>

// Places.
constexpr std::uint64_t CTX_TASKBAR = 1, CTX_TASKBAR_PIN = 2, CTX_WINDOW = 3, CTX_START_TILE = 4,
                        CTX_DESKTOP = 5, CTX_EXPLORER = 6;
constexpr std::uint64_t CTXMENU_REGISTERED = 32;
constexpr std::uint64_t CTXMENU_FILE_ENTRIES = 8;
constexpr std::uint64_t CTXMENU_ITEMS = 12;
constexpr std::uint64_t CTXMENU_FILE_MAX = 699;       // bytes of the configuration read
constexpr std::uint64_t CTXMENU_FILE_COMMAND = 4096;  // command id of file entry 0

// Adds a registered entry; the label is borrowed and must stay alive.
void ctxmenu_register(std::uint64_t place, const char* label, std::uint64_t command,
                      std::uint64_t mask) noexcept;
// Reads the configuration anew and builds the menu; answers the item count.
std::uint64_t ctxmenu_build(std::uint64_t place, std::uint64_t state) noexcept;
// The labels of the last build as consecutive NUL-terminated texts, then one more NUL.
const char* ctxmenu_items() noexcept;
// The command id of item i of the last build, or -1.
std::int64_t ctxmenu_item_command(std::uint64_t item) noexcept;
bool ctxmenu_is_file_command(std::uint64_t command) noexcept;
// The command text of a file entry ("" when the id names none).
const char* ctxmenu_file_command(std::uint64_t command) noexcept;
// Starts the command of a file entry of the last read; -1 when there is none.
std::int64_t ctxmenu_run(std::uint64_t command) noexcept;

// Internal operations, declared for tests and fuzz targets.
void ctxmenu_load() noexcept;
void ctxmenu_parse_line(const char* bytes, std::uint64_t len) noexcept;
std::uint64_t ctxmenu_place_id(const char* bytes, std::uint64_t len) noexcept;
std::uint64_t ctxmenu_file_count() noexcept;
// Forgets every entry and the last build (tests).
void ctxmenu_reset() noexcept;
