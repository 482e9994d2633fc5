// The toolkit's text area: one multi-line plain-text editing area per toolkit instance,
// over a fixed 4096-byte buffer (NUL-terminated UTF-8 of at most 4095 bytes, lines ending
// at '\n'), with line-wise caret movement, pointer placement of the caret and its own
// paint callback. The buffer, caret and first visible line survive rebuilds; the node
// link is -1 after each rebuild until a builder sets it again. Keys other than Enter,
// Up, Down, Home and End go to the toolkit's line editor (tk_field.h).
//
// Lengths are device pixels; n dp is n times the integer UI scale. Lines are 22 dp high
// and start 6 dp below the node's top.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"

char* tk_area_buffer();
std::uint64_t tk_area_line_count();
// Byte offset after the n-th '\n' (the end of the text when there are fewer lines).
std::uint64_t tk_area_line_start(std::uint64_t n);
// Bytes from start to the next '\n' or the end.
std::uint64_t tk_area_line_len(std::uint64_t start);
std::uint64_t tk_area_caret_line();
std::uint64_t tk_area_line_height();
std::uint64_t tk_area_visible_lines(std::uint64_t h);
// Scrolls so that the caret line is visible in a height of h.
void tk_area_reveal_caret(std::uint64_t h);
// Caret to line n at a byte column (at most the line's length, on a character start).
void tk_area_move_line(std::uint64_t n, std::uint64_t column);
// A key while the area's node has the focus; node_h is the node's height.
void tk_area_key(std::uint64_t key, std::uint64_t node_h);
// A press anywhere: acts only inside the area's node.
void tk_area_pointer(std::int64_t x, std::int64_t y);
// The area node's paint callback.
void tk_paint_text_area(std::uint64_t user, UiContext* ctx, UiNode* node);
