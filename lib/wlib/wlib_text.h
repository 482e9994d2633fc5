// wlib text: UTF-8 text measured and drawn into the screen band from the glyph cache.
// The pen is kept in 26.6 fixed point; the kerning of each pair is added before its second
// code point; a glyph the cache cannot provide adds no advance and draws nothing.
// Ill-formed UTF-8 decodes to U+FFFD per maximal ill-formed subpart; a NUL ends the text.
// Pixel results are the pen shifted right by 6 (toward minus infinity).
#pragma once

#include <cstdint>

// One code point decoded at text[i] (i < length): stores its length in *n (at least 1);
// U+FFFD for an ill-formed sequence.
std::uint64_t wlib_utf8_decode(const char* text, std::uint64_t length, std::uint64_t i,
                               std::uint64_t* n);

// Blends glyph slot s onto the band with its pen at x and its baseline at y.
void gcache_blit(std::int64_t s, std::int64_t pen_x, std::int64_t baseline, std::uint64_t colour);

// Draws text; the x where the pen ends. The drawn box is marked keep-opaque.
std::uint64_t wlib_text_draw(std::uint64_t font, std::uint64_t size, std::uint64_t x,
                             std::uint64_t baseline, const char* text, std::uint64_t length,
                             std::uint64_t colour);
std::uint64_t wlib_text_width(std::uint64_t font, std::uint64_t size, const char* text,
                              std::uint64_t length);
// x of the character starting at byte offset `offset` (the kerning pair ending there
// included); the whole width when no character starts there.
std::uint64_t wlib_text_x_at(std::uint64_t font, std::uint64_t size, const char* text,
                             std::uint64_t length, std::uint64_t offset);
// Byte offset of the character under x; the length when the text ends at or before x.
std::uint64_t wlib_text_fit(std::uint64_t font, std::uint64_t size, const char* text,
                            std::uint64_t length, std::uint64_t x);
std::uint64_t wlib_text_ascent(std::uint64_t font, std::uint64_t size);
std::uint64_t wlib_line_height(std::uint64_t size);
std::uint64_t wlib_digit_width(std::uint64_t size);

void wlib_text_reset_state();
