// wlib's single-line text field (widget kind 4): its painter with the password mask, the
// selection, the caret and the reveal ("eye") button, and its key editing, done through an
// EditBuffer loaded from the widget and stored back for every key.
//
// Widget words: 5 flags (0x40 masked, 0x100 password field with an eye button, which also
// refuses copy and cut), 6 the caller's text buffer (NUL-terminated UTF-8), 10 caret and
// 11 anchor (byte offsets of the real text), 12 buffer size including the NUL.
#pragma once

#include <cstdint>

#include "lib/glim/unicode/edit.h"

constexpr std::uint64_t WD_FIELD_SIZE = 12;
// Bytes of the displayed (masked) text buffer.
constexpr std::uint64_t WLIB_FIELD_SHOW_CAP = 384;
// Copy and cut buffer, and the paste buffer with its capacity.
constexpr std::uint64_t WLIB_FIELD_COPY_CAP = 4096;
constexpr std::uint64_t WLIB_FIELD_PASTE_BUF = 128;
// Icon glyphs of the eye button while the text is shown / masked.
constexpr std::uint64_t WLIB_EYE_SHOWN = 0xE0AB, WLIB_EYE_MASKED = 0xE0AA;

// The text as shown (the real text, or one U+2022 per code point when masked) and its
// length; the masked form lives in a shared buffer valid until the next call.
const char* wlib_field_display_text(std::uint64_t widget, std::uint64_t* length);
// Offset into the displayed text of a byte offset into the real text.
std::uint64_t wlib_field_display_offset(std::uint64_t widget, std::uint64_t offset);
// Window x of the caret standing at byte offset `offset` of the real text.
std::uint64_t wlib_field_caret_x(std::uint64_t widget, std::uint64_t offset);

// Reveal button.
std::uint64_t wlib_field_eye_w(std::uint64_t widget);
void wlib_field_eye_paint(std::uint64_t widget);
bool wlib_field_revealed(std::uint64_t widget);
void wlib_field_toggle_eye(std::uint64_t widget, bool shown);
bool wlib_field_eye_hit(std::uint64_t widget, std::uint64_t px);

void wlib_paint_text_field(std::uint64_t widget);

// Editing.
bool wlib_is_text_char(std::uint64_t key);
bool wlib_field_load(std::uint64_t widget, EditBuffer* buffer);
void wlib_field_store(std::uint64_t widget, const EditBuffer* buffer);
std::uint64_t wlib_field_key(std::uint64_t widget, std::uint64_t key);
// Byte length of the UTF-8 sequence at offset (a maximal ill-formed subpart is one
// sequence), at least 1.
std::uint64_t wlib_utf8_step(const char* text, std::uint64_t length, std::uint64_t offset);

void wlib_field_reset_state();
