/*
 * Keeps the offset of a two-axis scroll view within its content and turns keys, deltas and bar
 * drags into new offsets. The values build on each other: sizes and bar thickness decide which
 * bars show, the bars decide the inner size, and that decides the largest offset, to which
 * scroll_clamp holds the position. Sizes therefore have to be set before a position, or the
 * position is clamped against the old ones. Bars are described as temporary nodes and handed to
 * the scene services, so painting and thumb hit testing start from the same geometry. The closing
 * functions are integer arithmetic for a list indicator and a text baseline, independent of any
 * scroll view.
 */
#include "lib/glim/scene/scroll.h"

#include <cmath>

#include "lib/base/num.h"
#include "lib/glim/scene/scene_services.h"

namespace {

using u128 = unsigned __int128;

// NaN fails the comparison and becomes 0 as well.
double at_least_zero(double v) {
    return v > 0 ? v : 0;
}

// NaN and values below 0 become 0, values above hi become hi.
double clamp_range(double v, double hi) {
    if (!(v > 0)) return 0;
    return v > hi ? hi : v;
}

// Left and top edges count as inside, right and bottom do not, so two adjoining rectangles never
// both claim a point and an empty one claims none.
bool inside(double px, double py, double x, double y, double w, double h) {
    return px >= x && px < x + w && py >= y && py < y + h;
}

}  // namespace

// The offset is clamped again because a larger viewport lowers the maximum: with content 1000
// high, no horizontal bar and offset 600, growing the view from 400 to 700 pulls the offset back
// to 300.
void scroll_set_viewport(ScrollView* sv, double x, double y, double w, double h) {
    sv->vx = x;
    sv->vy = y;
    sv->vw = w;
    sv->vh = h;
    scroll_clamp(sv);
}

void scroll_set_content(ScrollView* sv, double w, double h) {
    sv->cw = w;
    sv->ch = h;
    scroll_clamp(sv);
}

double scroll_w(const ScrollView* sv) {
    return sv->vw;
}
double scroll_h(const ScrollView* sv) {
    return sv->vh;
}
double scroll_content_w(const ScrollView* sv) {
    return sv->cw;
}
double scroll_content_h(const ScrollView* sv) {
    return sv->ch;
}
double scroll_x(const ScrollView* sv) {
    return sv->ox;
}
double scroll_y(const ScrollView* sv) {
    return sv->oy;
}
std::int64_t scroll_thickness(const ScrollView* sv) {
    return sv->thickness;
}
double scroll_over_x(const ScrollView* sv) {
    return sv->over_x;
}
double scroll_over_y(const ScrollView* sv) {
    return sv->over_y;
}
std::uint32_t scroll_drag_axis(const ScrollView* sv) {
    return sv->drag_axis;
}

// A bar takes room from the other axis and may make the second bar necessary. With a 400 by 400
// view, content 395 by 500 and thickness 10, the vertical bar leaves 390 of width, less than 395,
// so the horizontal bar shows too. One such step is enough, since there is no third bar to add.
void scroll_bars_needed(const ScrollView* sv, bool* out_h, bool* out_v, std::int64_t thickness) {
    const double t = static_cast<double>(thickness);
    bool v = sv->ch > sv->vh;
    bool h = sv->cw > sv->vw;
    if (v && !h)
        h = sv->cw > sv->vw - t;
    else if (h && !v)
        v = sv->ch > sv->vh - t;
    *out_h = h;
    *out_v = v;
}

bool scroll_has_hbar(const ScrollView* sv) {
    bool h, v;
    scroll_bars_needed(sv, &h, &v, sv->thickness);
    return h;
}

bool scroll_has_vbar(const ScrollView* sv) {
    bool h, v;
    scroll_bars_needed(sv, &h, &v, sv->thickness);
    return v;
}

// The width left beside the vertical bar, 0 when the view is narrower than the bar.
double scroll_inner_w(const ScrollView* sv) {
    if (!scroll_has_vbar(sv)) return sv->vw;
    return at_least_zero(sv->vw - static_cast<double>(sv->thickness));
}

double scroll_inner_h(const ScrollView* sv) {
    if (!scroll_has_hbar(sv)) return sv->vh;
    return at_least_zero(sv->vh - static_cast<double>(sv->thickness));
}

// Measured against the inner size, so the end of the content can be scrolled out from under the
// other bar.
double scroll_max_x(const ScrollView* sv) {
    return at_least_zero(sv->cw - scroll_inner_w(sv));
}

double scroll_max_y(const ScrollView* sv) {
    return at_least_zero(sv->ch - scroll_inner_h(sv));
}

// Where the content's own zero point lies in viewport coordinates: vx 20 with offset 50 gives -30.
// Overscroll past the start is negative and so pushes the content further right.
double scroll_origin_x(const ScrollView* sv) {
    return sv->vx - sv->ox - sv->over_x;
}

double scroll_origin_y(const ScrollView* sv) {
    return sv->vy - sv->oy - sv->over_y;
}

// Share of the content that fits, at most 1. Empty content counts as fully visible, which also
// avoids dividing by zero.
double scroll_visible_x(const ScrollView* sv) {
    if (!(sv->cw > 0)) return 1;
    const double f = scroll_inner_w(sv) / sv->cw;
    return f < 1 ? f : 1;
}

double scroll_visible_y(const ScrollView* sv) {
    if (!(sv->ch > 0)) return 1;
    const double f = scroll_inner_h(sv) / sv->ch;
    return f < 1 ? f : 1;
}

// Position in thousandths of the scroll range, 0 when there is nothing to scroll.
double scroll_pos_x_f64(const ScrollView* sv) {
    const double m = scroll_max_x(sv);
    return m > 0 ? sv->ox / m * 1000.0 : 0;
}

double scroll_pos_y_f64(const ScrollView* sv) {
    const double m = scroll_max_y(sv);
    return m > 0 ? sv->oy / m * 1000.0 : 0;
}

std::int64_t scroll_pos_x(const ScrollView* sv) {
    return num_f64_to_i64(scroll_pos_x_f64(sv));
}

std::int64_t scroll_pos_y(const ScrollView* sv) {
    return num_f64_to_i64(scroll_pos_y_f64(sv));
}

// The bar ends at the inner height, which leaves the corner free when both bars show. On false the
// outputs are left unwritten.
bool scroll_vbar_rect(const ScrollView* sv, double* x, double* y, double* w, double* h) {
    if (!scroll_has_vbar(sv)) return false;
    const double t = static_cast<double>(sv->thickness);
    *x = sv->vx + sv->vw - t;
    *y = sv->vy;
    *w = t;
    *h = scroll_inner_h(sv);
    return true;
}

bool scroll_hbar_rect(const ScrollView* sv, double* x, double* y, double* w, double* h) {
    if (!scroll_has_hbar(sv)) return false;
    const double t = static_cast<double>(sv->thickness);
    *x = sv->vx;
    *y = sv->vy + sv->vh - t;
    *w = scroll_inner_w(sv);
    *h = t;
    return true;
}

void scroll_clamp(ScrollView* sv) {
    sv->ox = clamp_range(sv->ox, scroll_max_x(sv));
    sv->oy = clamp_range(sv->oy, scroll_max_y(sv));
}

// Clearing the flag is enough: smooth_x and smooth_y are read here only while it is set. The
// offset stays where it is.
void scroll_stop(ScrollView* sv) {
    sv->smooth_pending = 0;
}

// A jump drops the pending smooth target, so the next scroll_smooth_by counts from the new offset
// and not from the old target.
void scroll_to(ScrollView* sv, double x, double y) {
    scroll_stop(sv);
    sv->ox = x;
    sv->oy = y;
    scroll_clamp(sv);
}

void scroll_by(ScrollView* sv, double dx, double dy) {
    scroll_to(sv, sv->ox + dx, sv->oy + dy);
}

// Codes 1 to 4 move one line step up, down, left and right, 5 and 6 one visible height, 7 and 8 to
// the top and bottom. The result says whether the offset moved, so a known code at the limit also
// returns false.
bool scroll_key(ScrollView* sv, std::int32_t code) {
    const double bx = sv->ox, by = sv->oy;
    switch (code) {
        case 1:
            scroll_by(sv, 0, -SCROLL_LINE_STEP);
            break;
        case 2:
            scroll_by(sv, 0, SCROLL_LINE_STEP);
            break;
        case 3:
            scroll_by(sv, -SCROLL_LINE_STEP, 0);
            break;
        case 4:
            scroll_by(sv, SCROLL_LINE_STEP, 0);
            break;
        case 5:
            scroll_by(sv, 0, -scroll_inner_h(sv));
            break;
        case 6:
            scroll_by(sv, 0, scroll_inner_h(sv));
            break;
        case 7:
            scroll_to(sv, sv->ox, 0);
            break;
        case 8:
            scroll_to(sv, sv->ox, scroll_max_y(sv));
            break;
        default:
            return false;
    }
    return sv->ox != bx || sv->oy != by;
}

// Only records a clamped target; the offset itself does not move here. Steps add up on a pending
// target: two calls of 100 from offset 0 aim at 200. The old target has to be read before
// scroll_stop clears the flag.
void scroll_smooth_by(ScrollView* sv, std::int64_t, double dx, double dy) {
    double x = sv->smooth_pending ? sv->smooth_x : sv->ox;
    double y = sv->smooth_pending ? sv->smooth_y : sv->oy;
    scroll_stop(sv);
    x += dx;
    y += dy;
    sv->smooth_x = clamp_range(x, scroll_max_x(sv));
    sv->smooth_y = clamp_range(y, scroll_max_y(sv));
    sv->smooth_pending = 1;
}

void scroll_set_elastic(ScrollView* sv, bool on) {
    sv->elastic = on ? 1 : 0;
    // Switching off drops any stretch at once, since scroll_elastic no longer changes it
    // afterwards.
    if (!on) sv->over_x = sv->over_y = 0;
}

void scroll_elastic(ScrollView* sv, std::int64_t, double dx, double dy) {
    if (!sv->elastic) return;
    const double mx = scroll_max_x(sv), my = scroll_max_y(sv);
    // An axis without scroll range does not stretch. The limit is 30 percent of the viewport, 120
    // for a width of 400.
    if (dx != 0 && mx > 0)
        sv->over_x = scroll_elastic_axis(sv->ox <= 0, sv->ox >= mx, sv->over_x, dx, 0.3 * sv->vw);
    if (dy != 0 && my > 0)
        sv->over_y = scroll_elastic_axis(sv->oy <= 0, sv->oy >= my, sv->over_y, dy, 0.3 * sv->vh);
}

// Pulling outward adds half the delta, scaled down by the stretch already used: limit 120,
// overscroll 60 and delta 20 give a factor of 0.5 and a result of 65. Moving back applies the full
// delta.
double scroll_elastic_axis(bool at_start, bool at_end, double overscroll, double delta,
                           double limit) {
    // Without room to stretch the resistance would be 0 / 0: no overscroll at all.
    if (!(limit > 0)) return 0;
    double o = overscroll;
    // The last two terms keep the resistance on while the axis is stretched, whatever the edge
    // flags say.
    const bool outward = (delta < 0 && at_start) || (delta > 0 && at_end) || (o < 0 && delta < 0) ||
                         (o > 0 && delta > 0);
    if (outward) {
        double r = 1 - std::fabs(o) / limit;
        if (!(r > 0)) r = 0;
        o += delta * r * 0.5;
    } else if (o != 0) {
        const double n = o + delta;
        // A return movement stops at rest and does not cross to the other side: 60 with delta -80
        // gives 0, not -20.
        o = ((o > 0 && n < 0) || (o < 0 && n > 0)) ? 0 : n;
    }
    // Only NaN differs from itself; it would pass both limit tests below and stay in the stored
    // overscroll.
    if (!(o == o)) return 0;
    if (o < -limit) o = -limit;
    if (o > limit) o = limit;
    return o;
}

// Points on the bars or within the edge margin are refused and leave the outputs unwritten.
// Otherwise, with vx 20 and offset 50, pointer 30 maps to content 60.
bool scroll_to_content(const ScrollView* sv, double px, double py, double* cx, double* cy) {
    const double m = sv->edge_margin;
    if (!(px >= sv->vx + m && px < sv->vx + scroll_inner_w(sv) - m)) return false;
    if (!(py >= sv->vy + m && py < sv->vy + scroll_inner_h(sv) - m)) return false;
    *cx = px - sv->vx + sv->ox;
    *cy = py - sv->vy + sv->oy;
    return true;
}

// Scrolls no further than needed. The far edge is aligned first: inner height 100, offset 0, y 150
// and h 30 give 80. The near edge then wins, so with h 300 the candidate 350 is cut to 150 and the
// top of an oversized item shows.
bool scroll_into_view(ScrollView* sv, double x, double y, double w, double h) {
    const double iw = scroll_inner_w(sv), ih = scroll_inner_h(sv);
    double nx = (x + w > sv->ox + iw) ? x + w - iw : sv->ox;
    if (nx > x) nx = x;
    double ny = (y + h > sv->oy + ih) ? y + h - ih : sv->oy;
    if (ny > y) ny = y;
    const double bx = sv->ox, by = sv->oy;
    scroll_to(sv, nx, ny);
    return sv->ox != bx || sv->oy != by;
}

// Clips to the same area in which scroll_to_content accepts points, so content that is clipped
// away cannot be hit either. Pair it with scroll_clip_pop under the same services table.
bool scroll_clip_push(UiContext* ctx, const ScrollView* sv) {
    const double m = sv->edge_margin;
    return scene_services()->clip_push(ctx, sv->vx + m, sv->vy + m, sv->vx + scroll_inner_w(sv) - m,
                                       sv->vy + scroll_inner_h(sv) - m);
}

void scroll_clip_pop(UiContext* ctx, const ScrollView*) {
    scene_services()->clip_pop(ctx);
}

// Describes a bar as a node: the visible share in thousandths goes into the measured size along
// the bar's axis, the position into the value. When the bar is not needed, no rectangle is set.
void scroll_bar_node(UiNode* out, const ScrollView* sv, bool vertical, std::int64_t value) {
    node_init(out, 14);
    double x, y, w, h;
    if (vertical) {
        if (scroll_vbar_rect(sv, &x, &y, &w, &h)) node_set_rect(out, x, y, w, h);
        node_set_measured(out, 0, scroll_visible_y(sv) * 1000.0);
    } else {
        if (scroll_hbar_rect(sv, &x, &y, &w, &h)) node_set_rect(out, x, y, w, h);
        node_set_measured(out, scroll_visible_x(sv) * 1000.0, 0);
    }
    node_set_value(out, value);
}

void scroll_paint_bars(UiContext* ctx, const ScrollView* sv) {
    UiNode bar;
    if (scroll_has_vbar(sv)) {
        scroll_bar_node(&bar, sv, true, scroll_pos_y(sv));
        scene_services()->paint_scrollbar(ctx, &bar);
    }
    if (scroll_has_hbar(sv)) {
        scroll_bar_node(&bar, sv, false, scroll_pos_x(sv));
        scene_services()->paint_scrollbar(ctx, &bar);
    }
}

std::uint32_t scroll_hit_bar(const ScrollView* sv, double px, double py) {
    double x, y, w, h;
    if (scroll_vbar_rect(sv, &x, &y, &w, &h) && inside(px, py, x, y, w, h)) return SCROLL_AXIS_V;
    if (scroll_hbar_rect(sv, &x, &y, &w, &h) && inside(px, py, x, y, w, h)) return SCROLL_AXIS_H;
    return SCROLL_AXIS_NONE;
}

// An axis other than SCROLL_AXIS_V is taken as horizontal. A bar that is not shown gives an empty
// rectangle, which no point can hit.
void scroll_thumb_rect(UiRect* out, UiContext* ctx, const ScrollView* sv, std::uint32_t axis) {
    const bool vertical = axis == SCROLL_AXIS_V;
    if (vertical ? !scroll_has_vbar(sv) : !scroll_has_hbar(sv)) {
        ui_rect_set(out, 0, 0, 0, 0);
        return;
    }
    UiNode bar;
    scroll_bar_node(&bar, sv, vertical, vertical ? scroll_pos_y(sv) : scroll_pos_x(sv));
    scene_services()->scrollbar_thumb_rect(out, ctx, &bar);
}

// Asks for the thumb at both ends of the value range and takes the distance, so it follows
// whatever thumb geometry the services table uses. A thumb going from 0 to 300 gives 300.
double scroll_thumb_travel(UiContext* ctx, const ScrollView* sv, std::uint32_t axis) {
    const bool vertical = axis == SCROLL_AXIS_V;
    UiNode bar;
    double x0, y0, x1, y1, w, h;
    scroll_bar_node(&bar, sv, vertical, 1000);
    scene_services()->scrollbar_thumb(ctx, &bar, &x1, &y1, &w, &h);
    scroll_bar_node(&bar, sv, vertical, 0);
    scene_services()->scrollbar_thumb(ctx, &bar, &x0, &y0, &w, &h);
    return vertical ? y1 - y0 : x1 - x0;
}

// A press on the thumb starts a drag without moving the view; a press elsewhere on the bar moves
// one page towards the pointer. Both return true, even when the offset is already at its limit.
bool scroll_bar_press(UiContext* ctx, ScrollView* sv, double px, double py) {
    const std::uint32_t bar = scroll_hit_bar(sv, px, py);
    if (bar == SCROLL_AXIS_NONE) return false;
    UiRect r;
    scroll_thumb_rect(&r, ctx, sv, bar);
    const bool vertical = bar == SCROLL_AXIS_V;
    if (inside(px, py, static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.w),
               static_cast<double>(r.h))) {
        scroll_stop(sv);
        sv->drag_axis = bar;
        sv->drag_start_pointer = vertical ? py : px;
        sv->drag_start_offset = vertical ? sv->oy : sv->ox;
        return true;
    }
    if (vertical) {
        const double page = scroll_inner_h(sv);
        scroll_by(sv, 0, static_cast<double>(r.y) > py ? -page : page);
    } else {
        const double page = scroll_inner_w(sv);
        scroll_by(sv, static_cast<double>(r.x) > px ? -page : page, 0);
    }
    return true;
}

// Works from the pointer and offset saved at the press, not from the previous move, so rounding
// does not build up and returning to the press point restores the offset. With range 600 and
// travel 300, 10 px of pointer movement scroll 20. False can also mean that the drag goes on
// without a change.
bool scroll_bar_drag(UiContext* ctx, ScrollView* sv, double px, double py) {
    if (sv->drag_axis == SCROLL_AXIS_NONE) return false;
    const double travel = scroll_thumb_travel(ctx, sv, sv->drag_axis);
    // A thumb that fills its track has no travel, and the division below would fail.
    if (!(travel > 0)) return false;
    if (sv->drag_axis == SCROLL_AXIS_V) {
        const double before = sv->oy;
        scroll_to(
            sv, sv->ox,
            sv->drag_start_offset + (py - sv->drag_start_pointer) * scroll_max_y(sv) / travel);
        return sv->oy != before;
    }
    const double before = sv->ox;
    scroll_to(sv, sv->drag_start_offset + (px - sv->drag_start_pointer) * scroll_max_x(sv) / travel,
              sv->oy);
    return sv->ox != before;
}

void scroll_bar_release(ScrollView* sv) {
    sv->drag_axis = SCROLL_AXIS_NONE;
}

void scroll_indicator(Painter* painter, std::uint64_t total, std::uint64_t visible,
                      std::uint64_t first, std::uint32_t colour, bool hovered, double x, double y,
                      double w, double track_len, double scale) {
    if (!(total > visible && visible > 0)) return;
    // Hovering widens the bar from 4 to 6 units of scale. Its right edge stays 2 units from the
    // border, so it grows to the left.
    const double width = (hovered ? 6 : 4) * scale;
    const std::uint64_t track = num_f64_to_u64(std::trunc(track_len));
    const std::uint64_t len =
        scroll_indicator_len(track, visible, total, num_f64_to_u64(std::trunc(24 * scale)));
    const std::uint64_t off = scroll_indicator_pos(track, len, first, total, visible);
    scene_services()->fill_rrect(painter, colour, x + w - width - 2 * scale,
                                 y + static_cast<double>(off), width, static_cast<double>(len),
                                 width / 2);
}

// Proportional length, raised to the minimum but never longer than the track: track 400 with 10 of
// 1000 rows gives 4, which a minimum of 24 raises to 24. The 128-bit product cannot overflow.
std::uint64_t scroll_indicator_len(std::uint64_t track, std::uint64_t visible, std::uint64_t total,
                                   std::uint64_t minimum) {
    if (total == 0 || visible >= total) return track;
    const std::uint64_t e = static_cast<std::uint64_t>(static_cast<u128>(track) * visible / total);
    const std::uint64_t len = e > minimum ? e : minimum;
    return len < track ? len : track;
}

std::uint64_t scroll_indicator_pos(std::uint64_t track, std::uint64_t length, std::uint64_t first,
                                   std::uint64_t total, std::uint64_t visible) {
    // Past this test last is above 0 and track - length cannot wrap around.
    if (visible >= total || length >= track) return 0;
    const std::uint64_t last = total - visible;
    // A first row beyond the last possible one counts as the last. With track 400, length 24, 10
    // of 1000 rows visible and first 495, the result is 376 * 495 / 990 = 188.
    const std::uint64_t f = first < last ? first : last;
    return static_cast<std::uint64_t>(static_cast<u128>(track - length) * f / last);
}

// Half the box height plus 0.318 of the font size below top, computed in thousandths; the added
// 500 rounds to nearest. Box 40 and font 16 give 25588 / 1000, so 25.
std::uint64_t ui_baseline(std::uint64_t top, std::uint64_t box_h, std::uint64_t font_size) {
    const u128 d =
        (static_cast<u128>(box_h) * 500 + static_cast<u128>(font_size) * 318 + 500) / 1000;
    return top + static_cast<std::uint64_t>(d);
}
