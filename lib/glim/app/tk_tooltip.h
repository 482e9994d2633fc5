// Tooltips and the mouse pointer shape.
//
// A widget with a registered tooltip text shows it after the pointer has rested on it for
// 450 ms (the step's clock), as a small card 12 dp right of and 22 dp below the pointer,
// kept inside the canvas. It hides when the hovered widget changes, a button is pressed
// or the pointer leaves; no tooltip shows while the popup menu or the dialog is open.
//
// The pointer shape is chosen on every pointer move: the text beam over a text field or
// an editor view, else the arrow; the canvas owns the shape from the first move on.
// The frame step calls tk_tooltip_hover/hide/tick, tk_paint_tooltip and
// tk_set_cursor_shape (declared in tk_peers.h).
#pragma once

#include <cstdint>

constexpr std::uint64_t TK_TOOLTIP_DELAY_MS = 450;
constexpr std::uint64_t TK_CURSOR_ARROW = 0, TK_CURSOR_TEXT = 1, TK_CURSOR_ROW = 2,
                        TK_CURSOR_RESIZE = 3;

// Registers (or, with null, removes) the tooltip text of a widget id; the text is
// borrowed. False when the 40 entries are taken or the id is 0.
bool tk_set_tooltip(std::uint64_t id, const char* text);
const char* tk_tooltip_text(std::uint64_t id);
bool tk_tooltip_shown();
// The card's rectangle for the current pointer and text (what tk_paint_tooltip draws).
void tk_tooltip_box(std::int64_t* x, std::int64_t* y, std::uint64_t* w, std::uint64_t* h);
