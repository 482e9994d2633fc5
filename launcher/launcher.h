// The launcher's module state, its trace-line writers, and launcher_hide, which the main
// loop and the start module share.
//
// One LauncherState exists for the whole process. Each group of fields belongs to the
// module named in its comment; the others only read it.
//
// Trace lines begin "launcher: " and are written only when tracing is on. A line is
// collected in a fixed line buffer and written with one write when it ends (or when the
// buffer fills), so lines from one writer never interleave. Blanks: a pair written by
// launcher_log_kv is always followed by one blank; a number written by launcher_log_num
// is followed by nothing, so a line that ends in a plain number has no trailing blank.
#pragma once

#include <cstdint>

#include "platform/args.h"

// Capacities shared by the launcher's modules.
constexpr std::uint64_t LAUNCHER_TEXT_MAX = 61;   // query and own name: bytes before the NUL
constexpr std::uint64_t LAUNCHER_ALL_APPS = 24;   // entries of the all-apps list
constexpr std::uint64_t LAUNCHER_PINS = 24;       // start pin slots
constexpr std::uint64_t LAUNCHER_PIN_ID = 24;     // bytes of one pin id slot (23 + NUL)
constexpr std::uint64_t LAUNCHER_USER_NAME = 64;  // current user name (63 + NUL)

struct LauncherState {
    // Start-up and main loop (launcher_hide below clears window_open and sets
    // reset_requested on the loop's behalf).
    std::uint64_t trace_on = 0;
    std::uint8_t tile_style = 1;
    std::uint8_t home_view = 1;
    std::uint8_t all_apps_view = 0;
    std::uint8_t no_file_index = 0;
    std::uint8_t tiles_trace_requested = 0;
    std::uint8_t window_open = 0;
    std::uint8_t reset_requested = 0;
    char query[LAUNCHER_TEXT_MAX + 1] = {};
    char own_name[LAUNCHER_TEXT_MAX + 1] = {};
    std::uint64_t file_count = 0;
    std::uint64_t file_load_us = 0;
    std::uint64_t all_apps[LAUNCHER_ALL_APPS] = {};
    std::uint64_t all_apps_count = 0;
    std::uint64_t standby_pending = 0;
    std::uint64_t current_head = 0;
    std::uint64_t screen_word = 0;
    std::uint64_t settle_until = 0;
    std::uint64_t grace_until = 0;
    std::uint64_t key_count_seen = 0;
    std::uint64_t traced_screen_word = 0;
    std::uint64_t traced_open = 9;

    // Search and result list.
    std::uint64_t app_hits[24] = {};
    std::uint64_t app_hit_count = 0;
    std::uint64_t file_hits[12] = {};
    std::uint64_t file_row_count = 0;
    std::uint64_t result_rows = 0;
    std::uint64_t row_icons[32] = {};
    char result_text[4096] = {};
    char path_buf[256] = {};

    // Start pins and the taskbar settings (pins module).
    char pin_ids[LAUNCHER_PINS][LAUNCHER_PIN_ID] = {};
    std::uint64_t pin_count = 0;
    bool pins_loaded = false;
    bool pins_unreadable = false;  // the file is there but could not be read: never rewritten
    bool taskbar_centered = false;
    std::uint64_t taskbar_height = 40;

    // Tile grid and recommendations.
    std::uint64_t pin_rows = 3;
    std::uint64_t rec_rows = 3;
    std::uint64_t panel_height = 640;
    std::uint64_t tiles[18] = {};
    std::uint64_t tile_icons[18] = {};
    std::uint64_t tile_count = 0;
    std::uint64_t recs[6] = {};
    std::uint64_t rec_icons[6] = {};
    std::uint64_t rec_count = 0;
    std::uint64_t recents[6] = {};
    std::uint64_t recent_count = 0;

    // Context menu.
    std::uint64_t ctx_registered = 0;
    std::uint64_t ctx_menu_open = 0;
    std::uint64_t ctx_app = 0;

    // Power menu.
    std::uint64_t power_menu_open = 0;
    std::uint64_t power_ask_kind = 0;
    // The popup's four labels, NUL-terminated one after the other: at most 190 label
    // bytes and room for four terminators.
    char power_items[194] = {};

    // The current user (users module).
    std::uint64_t user_uid = 0xFFFFFFFF;
    char user_name[LAUNCHER_USER_NAME] = {};
};

// The process's one state record.
LauncherState& launcher_state() noexcept;
// Puts the state record back to its initial values (start-up and tests).
void launcher_state_reset() noexcept;

// Sets trace_on when /etc/uitrace can be opened for reading, or when a word from
// word 1 on equals "debug".
void launcher_trace_init(const plat::ArgBlock* args) noexcept;
// Appends a NUL-terminated text to the current trace line (nothing when tracing is off).
void launcher_log(const char* text) noexcept;
// Appends a signed 64-bit number in decimal.
void launcher_log_num(std::int64_t n) noexcept;
// Ends the current trace line with a line feed and writes it.
void launcher_log_end() noexcept;
// label, number, then one blank.
void launcher_log_kv(const char* label, std::int64_t n) noexcept;

// Hides an open window and asks the next pass to reset the query and the view (the main
// loop, and the start module after an app has started).
void launcher_hide() noexcept;
