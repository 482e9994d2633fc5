// Theme colour operations for the application's paint callbacks, and the text and icon
// drawing the toolkit's own painters share with them: one line of text cut at a width,
// the text width, the icon font's glyphs and the three kinds of icon word.
//
// All of it draws into the canvas host's painter; rectangles and radii are in pixels.
// Colour indexes (tk_theme_colour): 1 border, 2 accent, 3 success, 4 text, 5 secondary
// text, 6 panel, 8 warning, 9 danger, any other the field colour.
//
// Icon words are untyped 64-bit values: bit 63 set is a glyph of the icon font (code point
// in bits 0..15; with bit 56 also set, bytes 4, 5 and 6 are the red, green and blue of its
// own colour); a word that points to a bitmap icon record in the program's own memory is
// that bitmap (told apart without reading through the word first); any other value is a
// colour 0xRRGGBB in its low 24 bits. The word 0 is no icon, so a colour word that may be
// black carries TK_ICON_COLOUR_MARK.
#pragma once

#include <cstdint>

struct ImageView;

// Glim colour words (0xFF in the alpha byte).
std::uint32_t tk_theme_colour(std::uint64_t index);
void tk_fill_rect_role(double x, double y, double w, double h, std::uint64_t index);
void tk_fill_rrect_role(double x, double y, double w, double h, double r, std::uint64_t index);
// A rounded outline 1 pixel wide.
void tk_stroke_rrect_role(double x, double y, double w, double h, double r, std::uint64_t index);
// A rounded rectangle in the application colour 0xRRGGBB, opaque or with alpha 1..255
// (0 counts as 1: a computed alpha never turns opaque).
void tk_fill_rgb(double x, double y, double w, double h, double r, std::uint32_t rgb);
void tk_fill_rgba(double x, double y, double w, double h, double r, std::uint32_t rgb,
                  std::uint32_t alpha);

// One line of NUL-terminated text at pen x on the baseline: the characters that start
// less than `width` right of x, cut at x + width. Bold uses the bold face (font role 3)
// for measuring and drawing. Colour is a glim word.
void tk_draw_text_clipped(double x, double baseline, double width, const char* text,
                          std::uint64_t size, bool bold, std::uint32_t colour);
// tk_draw_text_clipped in tk_theme_colour(index).
void tk_draw_text_role(double x, double baseline, double width, const char* text,
                       std::uint64_t size, bool bold, std::uint64_t index);
// Width in pixels of the text in the regular face at the size.
std::uint64_t tk_text_width(const char* text, std::uint64_t size);
// The baseline that places text of the size in the box: top + (h x 500 + size x 318 + 500)
// / 1000.
std::uint64_t tk_text_baseline(std::uint64_t top, std::uint64_t height, std::uint64_t size);

// Icon words.
constexpr std::uint64_t TK_ICON_GLYPH = 1ull << 63, TK_ICON_OWN_COLOUR = 1ull << 56;
// Set beside a colour's 24 bits, it keeps black (0x000000) a colour instead of the word 0;
// no address has it, so the word still reads as a colour.
constexpr std::uint64_t TK_ICON_COLOUR_MARK = 1ull << 62;
enum TkIconKind : std::uint32_t {
    TK_ICON_NONE = 0,
    TK_ICON_KIND_GLYPH = 1,
    TK_ICON_BITMAP = 2,      // a bitmap record of 1..64 x 1..64 pixels, wholly readable
    TK_ICON_BAD_BITMAP = 3,  // a bitmap record of another size: drawn as nothing
    TK_ICON_COLOUR = 4,
};
TkIconKind tk_icon_kind(std::uint64_t icon);
// The view over a drawable bitmap record's pixels; false (and an empty view) otherwise.
bool tk_icon_bitmap(std::uint64_t icon, ImageView* out);
// Draws a bitmap view scaled into the rectangle as the window shows colours: the pixel
// bytes R, G, B, A are exchanged to the canvas's byte order on the way (at most 64 x 64
// pixels; larger views draw nothing).
void tk_draw_icon_image(const ImageView* view, double x, double y, double w, double h);
// The own colour of a glyph icon (byte 4 red, byte 5 green, byte 6 blue) as a glim word.
std::uint32_t tk_icon_colour(std::uint64_t icon);
// A colour word 0xRRGGBB as a glim word.
std::uint32_t tk_icon_swatch_colour(std::uint64_t icon);

// A glyph of the icon font at pen x, baseline y + size x 1.02. Only code points that
// take three UTF-8 bytes (U+0800..U+FFFF, surrogates excluded) are drawn.
void tk_draw_icon_glyph(std::uint32_t code_point, double x, double y, double size,
                        std::uint32_t colour);
// The first character of a NUL-terminated text into out: its whole UTF-8 sequence (a
// broken one as far as it is well formed, at least its lead byte), NUL-terminated; empty
// for an empty or null text. The letter of a colour icon.
void tk_first_char(const char* text, char out[5]);
// An icon word into the size x size box at (x, y); a colour box gets the first character
// of `letter` (when given) on it.
void tk_draw_icon(std::uint64_t icon, double x, double y, double size, const char* letter);
