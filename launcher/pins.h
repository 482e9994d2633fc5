// Start pins, taskbar pins and the launcher's settings files:
//   /etc/startpins.conf  the pinned tiles ("pins=" ids joined by ','), read and rewritten
//   /etc/taskbar.conf    the taskbar's alignment and height are read; its pins line grows
//   /etc/startmenu.conf  "style=list" selects the list style
// Apps are named in these files by their pin id: the bundle directory name up to its
// first '.', at most 23 bytes.
//
// Rewrites go to a temporary file in the same folder that is then renamed over the old
// one, so a failed write never leaves a truncated or half-written file behind; when the
// write, close or rename fails, the temporary file is removed.
#pragma once

#include <cstdint>

constexpr std::uint64_t PINS_READ_MAX = 599;       // bytes of the start pins file read
constexpr std::uint64_t TASKBAR_CONF_MAX = 255;    // bytes of the taskbar file the settings use
constexpr std::uint64_t TASKBAR_PIN_CHUNK = 1023;  // bytes of the taskbar file read at a time
constexpr std::uint64_t TASKBAR_PINS_MAX = 10;     // entries the taskbar's pins line may hold
constexpr std::uint64_t STARTMENU_READ_MAX = 127;

// Writes the app's pin id, NUL-terminated, into out[24].
void launcher_pin_id(std::uint64_t app, char out[24]) noexcept;
// True when a pin id may be written into the pin files: not empty and free of control
// bytes, ',' and '='.
bool launcher_pin_id_writable(const char* id) noexcept;
// Reads the start pins file into pin_ids. Only a missing file means no pins; a file that
// could not be opened or read for any other reason sets pins_unreadable, and then no
// unpin of this run changes the pins or the file.
void launcher_pins_load() noexcept;
// Writes pin_ids to the start pins file.
void launcher_pins_save() noexcept;
// Removes the app from the start pins and saves them; nothing when pins_unreadable.
void launcher_unpin(std::uint64_t app) noexcept;
// Adds the app to the taskbar file's pins line.
void launcher_taskbar_pin(std::uint64_t app) noexcept;
// Reads "align" and "height" from the taskbar file.
void launcher_taskbar_conf_load() noexcept;
// Reads the start-menu file; may switch to the list style, never back.
void launcher_style_load() noexcept;
// True when the first len bytes equal the NUL-terminated key and the key has that length.
bool launcher_key_eq(const char* bytes, std::uint64_t len, const char* key) noexcept;
