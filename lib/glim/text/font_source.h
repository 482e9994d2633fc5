// The glyph source for the window-system glyph cache: glyph bitmaps and kerning of a
// text role at a whole pixel size, registered with the cache through two closures.
//
// A glyph image (GlyphBitmap) is six u64 header words -- width, height, left (pixels
// from the pen to the first column), top (pixels from the baseline up to the first
// row), advance (26.6) and byte count (width x height) -- then one coverage byte per
// pixel, rows top to bottom.
//
// The source writes only inside the capacity it is given and answers 0 for a glyph that
// does not fit. Bitmaps up to 256 x 256 are rendered; the cache must hand the source a
// buffer of FONT_GLYPH_BUFFER_BYTES to receive every glyph it accepts.
#pragma once

#include <cstdint>

#include "lib/glim/text/font_reader.h"
#include "lib/glyph_cache/gcache.h"

constexpr std::uint64_t FONT_GLYPH_HEADER_BYTES = 48;
constexpr std::uint64_t FONT_GLYPH_MAX_SIZE = 200;  // pixels
constexpr std::uint64_t FONT_GLYPH_BUFFER_BYTES = FONT_GLYPH_HEADER_BYTES + 256 * 256;

// Starts the font system and registers the closures with the glyph cache; false (and
// nothing registered) when the font system cannot start.
bool font_install_wlib();

// Renders (role, size, code point) into out; the bytes written (48 + width x height), or
// 0 for no bitmap.
std::uint64_t font_glyph_cb(std::uint64_t role, std::uint64_t size, std::uint64_t cp,
                            std::uint8_t* out, std::uint64_t capacity, const GlyphClosure* self);
// Kerning of a code-point pair in 26.6 pixels; 0 when there is none.
std::int64_t font_kern_cb(std::uint64_t role, std::uint64_t size, std::uint64_t left,
                          std::uint64_t right, const KernClosure* self);
extern const GlyphClosure FONT_GLYPH_CLOSURE;
extern const KernClosure FONT_KERN_CLOSURE;

// U+200B, U+200C, U+200D, U+2060, U+FE0E, U+FE0F, U+FEFF.
bool font_is_zero_width(std::uint64_t cp);
// Floor and ceiling as integers (NaN gives 0, huge values clamp).
std::int64_t font_floor(double v);
std::int64_t font_ceil(double v);
void font_put_word(std::uint8_t* at, std::uint64_t value);
// size x 65536 / unitsPerEm (0 when unitsPerEm is 0): font units to 26.6 with
// font_mul_shift10 (value x factor, arithmetic shift right by 10).
std::uint64_t font_scale16(const FontFile* f, std::uint64_t size);
std::int64_t font_mul_shift10(std::int64_t value, std::uint64_t factor);
