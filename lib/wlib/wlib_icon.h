// Icons: glyphs of the icon font (text role 2) from the glyph cache, and bitmap icon
// records ("ZYMB", u32 width, u32 height, then width x height u32 pixel words). A pixel
// word up to 0x00FFFFFF is transparent, top byte 0xFF is the colour of its low 24 bits,
// and any other top byte takes a theme colour by that byte.
#pragma once

#include <cstdint>

constexpr std::uint64_t WLIB_SYMBOL_HEADER = 12;
constexpr std::uint64_t WLIB_SYMBOL_MAX = 64;

std::uint64_t wlib_icon_width(std::uint64_t cp, std::uint64_t size);
bool wlib_icon_draw(std::uint64_t cp, std::uint64_t x, std::uint64_t y, std::uint64_t size,
                    std::uint64_t colour);
bool wlib_icon_draw_centred(std::uint64_t cp, std::uint64_t x, std::uint64_t y, std::uint64_t box_h,
                            std::uint64_t size, std::uint64_t colour);

// Records the caller holds (typed pointers).
bool wlib_symbol_check(const void* record);
std::uint64_t wlib_symbol_width(const void* record);
std::uint64_t wlib_symbol_height(const void* record);
bool wlib_symbol_draw(const void* record, std::uint64_t x, std::uint64_t y, std::uint64_t scale);
// Theme colour of a tagged pixel word (top byte 1..0xFE).
std::uint64_t wlib_icon_role_colour(std::uint64_t tag);

// An untyped icon word: true only when it points into the program's own memory (decided
// without dereferencing), the record there begins with the magic, and a record of valid
// size lies wholly in that memory.
bool wlib_is_bitmap_icon(std::uint64_t word);
