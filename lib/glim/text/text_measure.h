// Measuring, hit testing, ellipsis fitting and wrapping of UTF-8 runs under a text
// style with the painter's current face, and the font-size shortcuts of callers
// without a style. Widths and positions are unrounded pixels; positions are byte
// offsets on character starts. Every routine first offers the text to text_shape and
// answers from the shaped slots when it shapes.
#pragma once

#include <concepts>
#include <cstdint>

#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/text/text_style.h"
#include "lib/glim/unicode/linebreak.h"

// Wrapping analyses at most this many leading bytes of the text it is given.
constexpr std::uint64_t TEXT_WRAP_ANALYSE_MAX = 8192;

// Width of the run; 0 when the face is not ready or the run is empty.
double text_measure(Painter* p, const TextStyle* style, const std::uint8_t* data,
                    std::uint64_t len);
// Byte index of the character whose right edge is the first to pass x (strictly); the
// length when none does or the face is not ready.
std::uint64_t text_index_at(Painter* p, const TextStyle* style, const std::uint8_t* data,
                            std::uint64_t len, double x);
// Width of "...": kerning and letter spacing between the dots, none after the last.
double text_ellipsis_width(const Painter* p, const TextStyle* style);
// Leading bytes to draw within width; *cut tells whether an ellipsis must follow.
std::uint64_t text_fit_ellipsis(Painter* p, const TextStyle* style, const std::uint8_t* data,
                                std::uint64_t len, bool* cut, double width);
// Bytes of the first line to draw when wrapped to width; *consumed gets where the next
// line starts (at least one character).
std::uint64_t text_wrap_line(Painter* p, const TextStyle* style, const std::uint8_t* data,
                             std::uint64_t len, std::uint64_t* consumed, double width);
// Lines the text wraps into at width, at most max_lines; 0 for empty text or width <= 0.
std::uint64_t text_count_lines(Painter* p, const TextStyle* style, const std::uint8_t* data,
                               std::uint64_t len, double width, std::uint64_t max_lines);
// The width comes before the line limit: a call with an integral width or a floating
// line limit (the two swapped) does not compile.
template <class W, class M>
requires(std::integral<W> || std::floating_point<M>) std::uint64_t
    text_count_lines(Painter* p, const TextStyle* style, const std::uint8_t* data,
                     std::uint64_t len, W width, M max_lines)
= delete;

// The process-wide line-break table, built on first use (a failed build is not
// retried), or null.
const LineBreakTable* linebreak_shared();

// text_wrap_line without offering the text to text_shape: for the lines after the first of
// a text that text_shape declined as a whole, which the helper below tells.
std::uint64_t text_wrap_line_unshaped(Painter* p, const TextStyle* style, const std::uint8_t* data,
                                      std::uint64_t len, std::uint64_t* consumed, double width);
// True when text_shape, having declined a whole text of len bytes, declines every part
// of it too: it fits the arena, so it was declined for needing no bidi (a part has fewer
// characters) or for lacking tables or a face.
bool text_parts_unshaped(std::uint64_t len);

// Length without trailing bytes 0x20 and 0x0A..0x0D.
std::uint64_t text_trim_end(const std::uint8_t* data, std::uint64_t len);
// True when every byte is 0x20 (also for an empty text).
bool text_all_spaces(const std::uint8_t* data, std::uint64_t len);

// The same with text_style_init (size).
double text_measure_sized(Painter* p, const std::uint8_t* data, std::uint64_t len, double size);
std::uint64_t text_index_at_sized(Painter* p, const std::uint8_t* data, std::uint64_t len,
                                  double size, double x);
double text_ascent_px(const Painter* p, double size);
double text_descent_px(const Painter* p, double size);
// y + (h + ascent - descent) / 2 + 0.5, truncated toward zero.
double text_baseline_centred(const Painter* p, double y, double h, double size);

// The simple path of the routines above, without offering the text to text_shape.
double text_measure_simple(const Painter* p, const TextStyle* style, const std::uint8_t* data,
                           std::uint64_t len);
std::uint64_t text_index_at_simple(const Painter* p, const TextStyle* style,
                                   const std::uint8_t* data, std::uint64_t len, double x);
