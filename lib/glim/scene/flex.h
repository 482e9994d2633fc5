// Flex layout on integer pixels: a container's parameters and one record per child
// go in, one rectangle per child comes out. At most 64 items per call.
#pragma once

#include <cstdint>

#include "lib/glim/scene/ui_rect.h"

constexpr std::uint64_t FLEX_MAX_ITEMS = 64;

// Directions: 0 row, 1 row reversed, 2 column, 3 column reversed.
constexpr std::int32_t FLEX_ROW = 0, FLEX_ROW_REVERSE = 1, FLEX_COLUMN = 2, FLEX_COLUMN_REVERSE = 3;
// Justify: 0 start, 1 end, 2 centre, 3 space between, 4 space around, 5 space evenly.
constexpr std::int32_t FLEX_JUSTIFY_START = 0, FLEX_JUSTIFY_END = 1, FLEX_JUSTIFY_CENTRE = 2,
                       FLEX_JUSTIFY_BETWEEN = 3, FLEX_JUSTIFY_AROUND = 4, FLEX_JUSTIFY_EVENLY = 5;
// Align items / align self: 2 end, 3 centre, 4 stretch, 5 baseline, others start
// (align self 0 means the container's value).
constexpr std::int32_t FLEX_ALIGN_AUTO = 0, FLEX_ALIGN_START = 1, FLEX_ALIGN_END = 2,
                       FLEX_ALIGN_CENTRE = 3, FLEX_ALIGN_STRETCH = 4, FLEX_ALIGN_BASELINE = 5;
// Align content: 0 start, 1 end, 2 centre, 3 stretch, 4 between, 5 around, 6 evenly.
constexpr std::int32_t FLEX_CONTENT_START = 0, FLEX_CONTENT_END = 1, FLEX_CONTENT_CENTRE = 2,
                       FLEX_CONTENT_STRETCH = 3, FLEX_CONTENT_BETWEEN = 4, FLEX_CONTENT_AROUND = 5,
                       FLEX_CONTENT_EVENLY = 6;
// Wrap: 0 one line, 1 wrap, 2 wrap with the lines in reverse order.
constexpr std::int32_t FLEX_NOWRAP = 0, FLEX_WRAP = 1, FLEX_WRAP_REVERSE = 2;

struct FlexBox {
    std::int32_t direction;
    std::int32_t justify;
    std::int32_t align_items;
    std::int32_t align_content;
    std::int32_t wrap;
    std::int64_t gap;       // between items on a line
    std::int64_t line_gap;  // between lines
    std::int64_t pad_left, pad_top, pad_right, pad_bottom;
};

struct FlexItem {
    std::int64_t basis;
    std::int64_t cross;
    std::int64_t grow;
    std::int64_t shrink;  // the shrink weight is max(0, shrink * basis)
    std::int64_t min;
    std::int64_t max;  // 0 = none
    std::int32_t align_self;
    std::int64_t baseline;  // from the item's top
};

FlexItem flex_item_init(std::int64_t main, std::int64_t cross);
void flex_item_set_grow(FlexItem* item, std::int64_t grow, std::int64_t shrink, std::int64_t basis);
void flex_item_set_limits(FlexItem* item, std::int64_t min, std::int64_t max);
void flex_item_set_align(FlexItem* item, std::int32_t align_self);
// 0 for values <= 0 (and NaN), else the smallest integer >= v (saturating).
std::int64_t flex_ceil(double v);
// Basis and cross from a measured size: (width, height) for a row, else swapped.
FlexItem flex_item_from_size(bool row, double width, double height);

void flex_box_init(FlexBox* box, std::int32_t direction);
void flex_box_set_gap(FlexBox* box, std::int64_t gap, std::int64_t line_gap);
void flex_box_set_justify(FlexBox* box, std::int32_t justify);
void flex_box_set_align(FlexBox* box, std::int32_t align_items);
void flex_box_set_padding(FlexBox* box, std::int64_t left, std::int64_t top, std::int64_t right,
                          std::int64_t bottom);
bool flex_is_row(const FlexBox* box);
bool flex_is_reverse(const FlexBox* box);

// max(v, min), then min(v, max) when max > 0, then at least 0.
std::int64_t flex_clamp(const FlexItem* item, std::int64_t v);
std::int64_t flex_content_main(const FlexBox* box, const FlexItem* items, std::uint64_t n);
std::int64_t flex_content_cross(const FlexBox* box, const FlexItem* items, std::uint64_t n);
std::int64_t flex_content_cross_wrapped(const FlexBox* box, const FlexItem* items, std::uint64_t n,
                                        std::int64_t available_main);
// The rect's main size minus the two main-axis paddings (may be negative).
std::int64_t flex_inner_main(const FlexBox* box, const UiRect* rect);
// Main sizes of items[first .. first + count) against the available main size, into
// sizes[0 .. count); frozen[] is scratch of the same length.
void flex_resolve_line(const FlexBox* box, const FlexItem* items, std::uint64_t first,
                       std::uint64_t count, std::int64_t available, std::int64_t* sizes,
                       std::int64_t* frozen);
std::int64_t flex_justify_lead(std::int32_t justify, std::int64_t free, std::int64_t n);
std::int64_t flex_justify_gap(std::int32_t justify, std::int64_t free, std::int64_t n);
// Lead and extra space between lines; stretch enlarges line_cross[].
void flex_align_content(std::int32_t align, std::uint64_t lines, std::int64_t free,
                        std::int64_t* line_cross, std::int64_t* out_lead, std::int64_t* out_extra);
// One rect per item, in item order (the first 64 items; n = 0 does nothing). sizes and
// frozen are scratch arrays of 64 entries.
void flex_layout(const FlexBox* box, const UiRect* rect, const FlexItem* items, std::uint64_t n,
                 UiRect* out, std::int64_t* sizes, std::int64_t* frozen);
