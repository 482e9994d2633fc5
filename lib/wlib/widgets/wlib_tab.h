// The tab strip (widget kind 7): one or two rows of tabs that shrink to fit, laid out from
// the natural width of each tab (its text width + 20), and its painter. Tabs are the
// "\n"-separated items of the widget's text (at most 16); word 7 is the selected tab.
// One layout cache serves every strip; it is recomputed when its key changes.
#pragma once

#include <cstdint>

constexpr std::uint64_t WLIB_TAB_SLOTS = 16;

// Measures the strip's tabs into the layout cache unless its key (text address, width, text
// size, text length and widget) is the one last measured.
void wlib_tab_measure(std::uint64_t widget);
// Measures the strip's tabs (or reuses the cache); the number of present tabs.
std::uint64_t wlib_tab_layout(std::uint64_t widget);
std::uint64_t wlib_tab_natural_w(std::uint64_t widget, std::uint64_t tab);
// Sum of the natural widths of the last measured strip.
std::uint64_t wlib_tabs_natural_total();
std::uint64_t wlib_tab_rows_for(std::uint64_t widget, std::uint64_t width);
std::uint64_t wlib_tab_rows(std::uint64_t widget);
std::uint64_t wlib_tab_split(std::uint64_t widget);
std::uint64_t wlib_tab_row_of(std::uint64_t widget, std::uint64_t tab);
std::uint64_t wlib_tab_row_first(std::uint64_t widget, std::uint64_t row);
std::uint64_t wlib_tab_row_natural_w(std::uint64_t widget, std::uint64_t row);
std::uint64_t wlib_tab_width(std::uint64_t widget, std::uint64_t tab);
std::uint64_t wlib_tab_row_height_for(std::uint64_t widget, std::uint64_t width);
std::uint64_t wlib_tab_row_height(std::uint64_t widget);
std::uint64_t wlib_tabs_height(std::uint64_t widget, std::uint64_t width);
std::uint64_t wlib_tab_x(std::uint64_t widget, std::uint64_t tab);
std::uint64_t wlib_tab_y(std::uint64_t widget, std::uint64_t tab);
// The tab under window point (x, y), MAXWD for none.
std::uint64_t wlib_tab_at(std::uint64_t widget, std::uint64_t x, std::uint64_t y);

void wlib_paint_tabs(std::uint64_t widget);

void wlib_tab_reset_state();
