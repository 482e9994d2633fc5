// The scroll view model: viewport, content size, offsets kept within range, bars that
// take room from each other, keyboard steps, a pending smooth target, elastic
// overscroll, thumb dragging and scrolling a rectangle into view; plus the list
// indicator and the baseline helper of the table view. Geometry in canvas pixels.
#pragma once

#include <cstdint>

#include "lib/glim/scene/ui_rect.h"
#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"

struct Painter;

// Drag axes and bar hits.
constexpr std::uint32_t SCROLL_AXIS_NONE = 0, SCROLL_AXIS_V = 1, SCROLL_AXIS_H = 2;
// The line step of the keyboard, in pixels (not scaled).
constexpr double SCROLL_LINE_STEP = 24;

// A new scroll view is all zero; its owner sets the bar thickness and edge margin.
struct ScrollView {
    double vx, vy, vw, vh;  // viewport
    double cw, ch;          // content size
    double ox, oy;          // offsets, within [0, max]
    std::int64_t thickness;
    double edge_margin;
    double smooth_x, smooth_y;
    std::uint32_t smooth_pending;
    std::uint32_t drag_axis;
    double drag_start_pointer;
    double drag_start_offset;
    std::uint32_t elastic;
    double over_x, over_y;  // within +-0.3 x the viewport size of the axis
};

void scroll_set_viewport(ScrollView* sv, double x, double y, double w, double h);
void scroll_set_content(ScrollView* sv, double w, double h);
double scroll_w(const ScrollView* sv);
double scroll_h(const ScrollView* sv);
double scroll_content_w(const ScrollView* sv);
double scroll_content_h(const ScrollView* sv);
double scroll_x(const ScrollView* sv);
double scroll_y(const ScrollView* sv);
std::int64_t scroll_thickness(const ScrollView* sv);
double scroll_over_x(const ScrollView* sv);
double scroll_over_y(const ScrollView* sv);
std::uint32_t scroll_drag_axis(const ScrollView* sv);

// Which bars a thickness needs; each bar narrows the other axis once.
void scroll_bars_needed(const ScrollView* sv, bool* out_h, bool* out_v, std::int64_t thickness);
bool scroll_has_hbar(const ScrollView* sv);
bool scroll_has_vbar(const ScrollView* sv);
double scroll_inner_w(const ScrollView* sv);
double scroll_inner_h(const ScrollView* sv);
double scroll_max_x(const ScrollView* sv);
double scroll_max_y(const ScrollView* sv);
// Viewport origin minus offset and overscroll.
double scroll_origin_x(const ScrollView* sv);
double scroll_origin_y(const ScrollView* sv);
// min(1, inner / content); 1 without content.
double scroll_visible_x(const ScrollView* sv);
double scroll_visible_y(const ScrollView* sv);
// Offset per mille of the range (0 without range), truncated; the _f64 forms unrounded.
std::int64_t scroll_pos_x(const ScrollView* sv);
std::int64_t scroll_pos_y(const ScrollView* sv);
double scroll_pos_x_f64(const ScrollView* sv);
double scroll_pos_y_f64(const ScrollView* sv);
// False when that bar is not needed.
bool scroll_vbar_rect(const ScrollView* sv, double* x, double* y, double* w, double* h);
bool scroll_hbar_rect(const ScrollView* sv, double* x, double* y, double* w, double* h);

void scroll_clamp(ScrollView* sv);
void scroll_stop(ScrollView* sv);
void scroll_to(ScrollView* sv, double x, double y);
void scroll_by(ScrollView* sv, double dx, double dy);
// 1 up, 2 down, 3 left, 4 right, 5 page up, 6 page down, 7 top, 8 bottom; true when an
// offset changed.
bool scroll_key(ScrollView* sv, std::int32_t code);
// Records a clamped target from the pending target (or the offsets) plus the delta;
// the offsets stay.
void scroll_smooth_by(ScrollView* sv, std::int64_t now, double dx, double dy);
void scroll_set_elastic(ScrollView* sv, bool on);
void scroll_elastic(ScrollView* sv, std::int64_t now, double dx, double dy);
// The new overscroll of one axis for a delta against the limit; a limit of 0 or less
// (a viewport without size on that axis) allows no overscroll and gives 0.
double scroll_elastic_axis(bool at_start, bool at_end, double overscroll, double delta,
                           double limit);
bool scroll_to_content(const ScrollView* sv, double px, double py, double* cx, double* cy);
// Scrolls minimally so the content rectangle shows; the near edge wins when it does not
// fit. True when an offset changed.
bool scroll_into_view(ScrollView* sv, double x, double y, double w, double h);

// Clips the painter's canvas to the content area inset by the edge margin.
bool scroll_clip_push(UiContext* ctx, const ScrollView* sv);
void scroll_clip_pop(UiContext* ctx, const ScrollView* sv);
// A kind-14 scrollbar node of the bar (zero rectangle when the bar is not needed).
void scroll_bar_node(UiNode* out, const ScrollView* sv, bool vertical, std::int64_t value);
void scroll_paint_bars(UiContext* ctx, const ScrollView* sv);
// 1 on the vertical bar, 2 on the horizontal bar, else 0.
std::uint32_t scroll_hit_bar(const ScrollView* sv, double px, double py);
void scroll_thumb_rect(UiRect* out, UiContext* ctx, const ScrollView* sv, std::uint32_t axis);
double scroll_thumb_travel(UiContext* ctx, const ScrollView* sv, std::uint32_t axis);
bool scroll_bar_press(UiContext* ctx, ScrollView* sv, double px, double py);
bool scroll_bar_drag(UiContext* ctx, ScrollView* sv, double px, double py);
void scroll_bar_release(ScrollView* sv);

// The list indicator along the right edge of a list of `total` rows.
void scroll_indicator(Painter* painter, std::uint64_t total, std::uint64_t visible,
                      std::uint64_t first, std::uint32_t colour, bool hovered, double x, double y,
                      double w, double track_len, double scale);
std::uint64_t scroll_indicator_len(std::uint64_t track, std::uint64_t visible, std::uint64_t total,
                                   std::uint64_t minimum);
// Offset from the track start; a first row past the last page is taken as the last
// page, so the indicator never leaves the track.
std::uint64_t scroll_indicator_pos(std::uint64_t track, std::uint64_t length, std::uint64_t first,
                                   std::uint64_t total, std::uint64_t visible);

// Baseline of a line of text in a box: half the box height plus 0.318 of the size.
std::uint64_t ui_baseline(std::uint64_t top, std::uint64_t box_h, std::uint64_t font_size);
