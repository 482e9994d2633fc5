// Painting of wlib's code editor (widget kind 20): a field-like frame, the line-number
// gutter, the caret-line band, the selection, the visible text coloured token by token,
// the caret and two scrollbars; and the stateless tokeniser with the keyword lists of
// the two syntax modes (1 the makers' language, 2 shell).
#pragma once

#include <cstdint>

// Token classes (the low byte of a token word; its length in bytes is the word >> 8).
enum WlibTokenClass : std::uint64_t {
    TOKEN_TEXT = 0,
    TOKEN_KEYWORD = 1,
    TOKEN_STRING = 2,
    TOKEN_COMMENT = 3,
    TOKEN_NUMBER = 4,
};

// Most digits of a line number.
constexpr std::uint64_t WLIB_EDITOR_NUMBER_MAX = 12;

void wlib_editor_paint(std::uint64_t widget);

// Token starting at byte offset `offset` of a line, as length << 8 | class.
std::uint64_t wlib_editor_token(std::uint64_t doc, std::uint64_t line, std::uint64_t offset);
// Tokenises bytes[offset..n) in a syntax mode (the same rules, for any text).
std::uint64_t wlib_editor_token_in(std::uint64_t mode, const char* bytes, std::uint64_t n,
                                   std::uint64_t offset);
// Keyword list of a mode (words separated by single spaces), null for none.
const char* wlib_editor_keywords(std::uint64_t mode);
bool wlib_editor_is_keyword(const char* list, const char* word, std::uint64_t length);
std::uint64_t wlib_editor_token_colour(std::uint64_t cls);
// Two 0xRRGGBB colours mixed in eighths: each channel (a (8 - c) + b c) >> 3.
std::uint64_t wlib_editor_blend8(std::uint64_t a, std::uint64_t b, std::uint64_t c);
// Largest character count among the lines the bound widget shows (0 without one).
std::uint64_t wlib_editor_widest_row(std::uint64_t doc);
// n in decimal (at most 12 digits: the lowest ones) into out; the digit count.
std::uint64_t wlib_editor_number_text(std::uint64_t n, char* out);
// Horizontal scrollbar of width w for columns first .. first + visible of total.
void wlib_editor_hbar(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t first,
                      std::uint64_t visible, std::uint64_t total);
