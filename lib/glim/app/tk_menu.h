// The popup menu: a list of text items drawn over the app's own canvas. While it is open
// it takes every event of the step; the chosen item is read after the step returned -2.
// Also the popup card, the rounded surface with a stacked soft shadow on which the menu,
// the message dialog and the tooltip are drawn.
//
// Geometry: rows 28 dp high, starting 4 dp below the top and 4 dp right of the left edge,
// width - 8 dp wide; the menu is count rows + 8 dp high.
#pragma once

#include <cstdint>

#include "lib/glim/app/glimapp.h"

struct Painter;

// Step result of a menu choice.
constexpr std::int64_t TK_RESULT_MENU = -2;

void tk_menu_open(std::uint64_t x, std::uint64_t y, std::uint64_t width, const char* items,
                  std::uint64_t count);
bool tk_menu_is_open();
std::uint64_t tk_menu_take_choice();
std::int64_t tk_menu_event(const TkEvent* ev);
void tk_paint_menu();
const char* tk_menu_item(std::uint64_t i);
std::uint64_t tk_menu_height();
std::uint64_t tk_menu_row_height();
std::int64_t tk_menu_hit(std::int64_t x, std::int64_t y);
void tk_draw_menu_row(double x, double y, double w, double h, const char* text, bool highlighted);
void tk_draw_accent_pill(Painter* painter, double x, double y, double h);
// The popup card, in pixels (not scaled).
void tk_draw_card(double x, double y, double w, double h);
