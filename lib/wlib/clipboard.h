// The clipboard: short texts (up to 192 bytes) go through the clipboard service, long ones
// (up to 4096 bytes) through the long-text calls; a long text is also stored as its first
// 192 bytes so a short read still finds its beginning. With the clipboard switched off
// ("noclip") nothing reaches the service. Texts are raw bytes, not NUL-terminated.
#pragma once

#include <cstdint>

// Bytes stored (never an error value); 0 when nothing could be stored.
std::uint64_t clipboard_put(std::uint64_t direction, const void* text, std::uint64_t n);
// Bytes read into buffer (at most capacity); 0 when nothing could be read.
std::uint64_t clipboard_get(std::uint64_t direction, void* buffer, std::uint64_t capacity);
std::uint64_t clipboard_copy(const void* text, std::uint64_t n);      // direction 1
std::uint64_t clipboard_paste(void* buffer, std::uint64_t capacity);  // direction 0
std::uint64_t wlib_clip_copy(const void* text, std::uint64_t n);
std::uint64_t wlib_clip_paste(void* buffer, std::uint64_t capacity);
// A drag-and-drop is in progress (sub-call 18 answers 1).
bool clipboard_drag_active();
// The raw answer of sub-call 17, sent when a button is pressed during a drag.
std::int64_t clipboard_drag_query();
