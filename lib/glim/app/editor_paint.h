// Painting of the toolkit's code editor into the application's canvas: a rounded field,
// the line-number gutter, a band on the caret line, the selection, the visible text
// coloured token by token, the caret, two scrollbars and a border, in the toolkit
// theme's palette colours (each drawn opaque). The editor-view host fits an instance to
// its node and then paints it here.
#pragma once

#include <cstdint>

struct Painter;
struct UiTheme;

// Paints instance `view` into the box (canvas pixels); focused and caret_on say whether
// the caret is drawn. Nothing for a view other than 0 and 1.
void editor_paint(std::uint64_t view, std::int64_t x, std::int64_t y, std::int64_t w,
                  std::int64_t h, bool focused, bool caret_on);

// A rectangle in the colour made opaque; nothing when w or h is not positive.
void editor_fill(Painter* painter, double x, double y, double w, double h, std::uint32_t colour);
// bytes[0..n) left-aligned at x on the baseline, cut at the width, in the monospace size;
// nothing when n or the width is 0.
void editor_text(Painter* painter, double x, double baseline, double width, const char* bytes,
                 std::uint64_t n, std::uint32_t colour);

// Token word (length << 8 | class) at a byte offset of a line, by the instance's syntax
// word; the keyword list of a syntax mode and the keyword test (wlib's code editor's).
std::uint64_t editor_token(std::uint64_t view, std::uint64_t line, std::uint64_t offset);
const char* editor_keywords(std::uint64_t mode);
bool editor_is_keyword(const char* list, const char* word, std::uint64_t length);
// Colour of a token class from the theme's palette (canvas colour words): keywords the
// accent, strings and numbers the text mixed toward blue and brown, comments the
// secondary text, anything else the text.
std::uint32_t editor_token_colour(std::uint64_t cls, const UiTheme* theme);
// Two colours mixed in eighths: each channel (a (8 - c) + b c) >> 3.
std::uint32_t editor_mix8(std::uint32_t a, std::uint32_t b, std::uint64_t c);
// Largest character count among the visible lines.
std::uint64_t editor_widest_row(std::uint64_t view);
// n in decimal into out (at most 12 digits); the digit count.
std::uint64_t editor_number_text(std::uint64_t n, char* out);
