// The graphic widget kinds drawn from records their owner holds: card (13), chart (14)
// and theme preview tile (12). The photo viewer (16) lives in wlib_photo.h.
//
// Chart record (word 9, 64-bit words): 0 point count, 1 x divisor, 2 second series,
// 3 first series, 4 y maximum; a series is one unsigned word per point.
// Tile record (word 9, 64-bit words, colours 0xRRGGBB): 0 desktop, 1 window, 2 accent,
// 3 title line, 4 text, 5 border, 6 taskbar, 8 button, 9 window radius, 10 button radius,
// 11 shadow strength in percent, 12 taskbar position (1 top, 2 left, 3 right, else
// bottom), 13 start mark centred, 14 label text, 15 use word 16 as label colour, 16 label
// colour. Word 7 of a tile widget non-zero: the tile is selected.
#pragma once

#include <cstdint>

enum WlibChartWord : std::uint64_t {
    CHART_COUNT = 0,
    CHART_DIVISOR = 1,
    CHART_SECOND = 2,
    CHART_FIRST = 3,
    CHART_MAX = 4,
    CHART_WORDS = 5,
};
enum WlibTileWord : std::uint64_t {
    TILE_DESKTOP = 0,
    TILE_WINDOW = 1,
    TILE_ACCENT = 2,
    TILE_TITLE = 3,
    TILE_TEXT = 4,
    TILE_BORDER = 5,
    TILE_TASKBAR = 6,
    TILE_BUTTON = 8,
    TILE_WIN_RADIUS = 9,
    TILE_BTN_RADIUS = 10,
    TILE_SHADOW = 11,
    TILE_BAR_POS = 12,
    TILE_MARK_CENTRED = 13,
    TILE_LABEL = 14,
    TILE_LABEL_OWN = 15,
    TILE_LABEL_COLOUR = 16,
    TILE_WORDS = 17,
};

void wlib_paint_card(std::uint64_t widget);

void wlib_chart_paint(std::uint64_t widget);
// Word n of the widget's chart record (0 without a record or for n above 4).
std::uint64_t wlib_chart_param(std::uint64_t widget, std::uint64_t n);
std::uint64_t wlib_chart_x(std::uint64_t widget, std::uint64_t i);
std::uint64_t wlib_chart_y(std::uint64_t widget, std::uint64_t v);
std::uint64_t wlib_chart_value(const std::uint64_t* series, std::uint64_t i);
void wlib_chart_series(std::uint64_t widget, const std::uint64_t* series, std::uint64_t colour,
                       bool joined);

void wlib_tile_paint(std::uint64_t widget);
// Word i of the widget's tile record (0 without a record or for i above 16).
std::uint64_t wlib_tile_colour(std::uint64_t widget, std::uint64_t i);
