// Text styles: how a run of UTF-8 text is measured and drawn (size, spacing, line
// height, kerning, weight, slant, outline, shadow, gradient, direction), built on the
// stack from a size and builder calls that return modified copies, and the
// per-character metrics of the simple (one glyph per code point) text path.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas_painter.h"

struct TextStyle {
    double size;            // em size in pixels
    double letter_spacing;  // added after every character that has a successor
    double word_spacing;    // added to every U+0020
    double line_height;     // baseline to baseline; <= 0: the font decides
    std::uint64_t kerning;  // pair kerning when non-zero
    std::uint64_t weight;   // 700 or more draws faux bold
    std::uint64_t italic;   // non-zero slants the glyphs
    double outline_width;
    std::uint32_t outline_colour;  // 0xAARRGGBB, alpha 0 = opaque
    std::uint64_t outline_on;
    double shadow_dx;
    double shadow_dy;
    std::uint32_t shadow_colour;
    std::uint64_t shadow_on;
    std::uint32_t gradient_colour;  // bottom colour of a vertical gradient
    std::uint64_t gradient_on;
    std::uint32_t direction;  // 0 automatic, 1 left-to-right, 2 right-to-left, other: 1
};

// Kerning 1, weight 400, every other field 0.
TextStyle* text_style_init(TextStyle* style, double size);

// Builders: dst = src with the named fields replaced; dst may be src. None clears the
// outline, shadow or gradient flag.
TextStyle* text_style_with_letter_spacing(TextStyle* dst, const TextStyle* src, double px);
TextStyle* text_style_with_word_spacing(TextStyle* dst, const TextStyle* src, double px);
TextStyle* text_style_with_kerning(TextStyle* dst, const TextStyle* src, bool on);
TextStyle* text_style_with_weight(TextStyle* dst, const TextStyle* src, std::uint64_t weight);
TextStyle* text_style_with_italic(TextStyle* dst, const TextStyle* src, std::uint64_t italic);
TextStyle* text_style_with_line_height(TextStyle* dst, const TextStyle* src, double px);
TextStyle* text_style_with_outline(TextStyle* dst, const TextStyle* src, std::uint32_t colour,
                                   double width);
TextStyle* text_style_with_shadow(TextStyle* dst, const TextStyle* src, std::uint32_t colour,
                                  double dx, double dy);
TextStyle* text_style_with_direction(TextStyle* dst, const TextStyle* src, std::uint32_t mode);
TextStyle* text_style_with_gradient(TextStyle* dst, const TextStyle* src, std::uint32_t colour);

// Metrics in pixels with the painter's current face (defaults when it is not ready).
double text_line_height(const Painter* p, const TextStyle* style);
double text_kern_px(const Painter* p, const TextStyle* style, std::uint32_t left,
                    std::uint32_t right);
// Advance of c followed by next (0: no successor): the glyph advance, plus the word
// spacing for U+0020, plus kerning and letter spacing when there is a successor.
double text_advance_px(const Painter* p, const TextStyle* style, std::uint32_t c,
                       std::uint32_t next);
// The code point starting at pos + char_len (lenient decoding), 0 at or past the end.
std::uint32_t text_next_cp(const std::uint8_t* data, std::uint64_t len, std::uint64_t pos,
                           std::uint64_t char_len);
