// Key decoding: the window service delivers keys as bytes; special keys arrive as the
// escape sequences ESC "[" letter, ESC "[" n "~" and ESC "[" n ";" m "~" (or a letter after
// the modifier), which the decoder turns into key codes 257 and up. The modifier number m
// of the last key tells whether Shift (2, 4, 6, 8) or Ctrl (5 and up) was held.
#pragma once

#include <cstdint>

// Key codes.
constexpr std::uint64_t KEY_TAB = 9, KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_SPACE = 32, KEY_UP = 257,
                        KEY_DOWN = 258, KEY_LEFT = 259, KEY_RIGHT = 260, KEY_HOME = 261,
                        KEY_END = 262, KEY_PAGE_UP = 263, KEY_PAGE_DOWN = 264, KEY_DELETE = 265,
                        KEY_SHIFT_DELETE = 266, KEY_BACKTAB = 267;

// Feeds one byte; the completed key code, or 0 while a sequence is incomplete (or for a
// sequence that names no key).
std::uint64_t keys_decode(std::uint64_t byte);
// A pending lone ESC: true (and the decoder back to idle) when one was waiting.
bool keys_take_escape();
// The modifier number of the last key (0 = none).
std::uint64_t keys_modifier();
bool keys_shift_held();
bool keys_ctrl_held();

// Key of a letter after ESC "[" (A B C D H F Z), 0 for any other byte.
std::uint64_t keys_letter_map(std::uint64_t byte);
// Key of ESC "[" n ";" m "~", 0 when it names none.
std::uint64_t keys_tilde_map(std::uint64_t n, std::uint64_t m);

void keys_reset_state();
