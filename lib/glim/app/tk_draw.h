// Drawing helpers for the toolkit's painters and the application's paint callbacks; all
// draw through the canvas host's UiContext and Painter.
//
// Colours: the theme palette the bridge hands over is already in the canvas's byte order,
// and a literal 0xRRGGBB colour must be exchanged (R and B) the same way before glim
// draws it, or it shows with red and blue swapped on the window. Every toolkit drawing of
// a literal colour goes through tk_rgb_word.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/style.h"
#include "lib/glim/ui_records/ui_ctx.h"

// Palette entry i (0..19) as an opaque glim colour word.
std::uint32_t tk_palette_word(std::uint32_t i);
// A literal 0xRRGGBB colour as a glim colour word with the given alpha (0 counts as
// opaque), shown as 0xRRGGBB on the window.
std::uint32_t tk_rgb_word(std::uint32_t rgb, std::uint32_t alpha);
// A style value as an opaque glim colour word; false for none and unset.
bool tk_style_colour(const UiContext* ctx, StyleValue v, std::uint32_t* out);

// A label node (UI kind 1) at (x, y), w wide and 24 dp high, whose style sets the text
// colour to the palette index, painted with the generic node painter.
void tk_draw_role_text(double x, double y, double w, const char* text, std::uint32_t palette);
// A button node with the text (when not null) and the focused flag.
void tk_draw_text_styled(double x, double y, double w, double h, const char* text, bool focused);
// An accent button; with ring, a 2-px rounded ring of radius 11 around it in the text colour.
void tk_draw_button_label(double x, double y, double w, double h, const char* text, bool ring);
