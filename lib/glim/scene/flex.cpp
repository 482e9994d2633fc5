/*
 * Places a container's children in one or more lines and measures the space they need. flex_layout
 * insets the rectangle, breaks the items into lines, shares spare cross space among the lines,
 * then for each line resolves main sizes, justifies and aligns. The content functions reuse the
 * same clamping, and the wrapped one the same line breaking, so measurement and layout agree on
 * where lines start. Everything works on main and cross axes and is turned into x and y only when
 * a rectangle is written. No state outlives a call.
 */
#include "lib/glim/scene/flex.h"

#include "lib/base/num.h"

// Sums and products of caller-supplied sizes and weights are taken in 128 bits and
// saturated back to 64, so large grow factors or sizes give a defined layout.
namespace {

using wide = __int128;

constexpr wide I64_MAX = 0x7FFFFFFFFFFFFFFF;
constexpr wide I64_MIN = -I64_MAX - 1;

std::int64_t sat(wide v) {
    return static_cast<std::int64_t>(v > I64_MAX ? I64_MAX : (v < I64_MIN ? I64_MIN : v));
}

// Takes the wide value so that a size plus its share is limited before it is narrowed. The maximum
// is applied after the minimum and wins a conflict: min 50 with max 30 gives 30.
std::int64_t clamp_wide(const FlexItem* item, wide v) {
    if (v < item->min) v = item->min;
    if (item->max > 0 && v > item->max) v = item->max;
    if (v < 0) v = 0;
    return sat(v);
}

std::int64_t main_pads(const FlexBox* box) {
    return flex_is_row(box) ? sat(static_cast<wide>(box->pad_left) + box->pad_right)
                            : sat(static_cast<wide>(box->pad_top) + box->pad_bottom);
}

std::int64_t cross_pads(const FlexBox* box) {
    return flex_is_row(box) ? sat(static_cast<wide>(box->pad_top) + box->pad_bottom)
                            : sat(static_cast<wide>(box->pad_left) + box->pad_right);
}

// Greedy line breaking against the available main size: fills line starts and item
// counts and returns the number of lines (at least 1 for n >= 1, at most n).
std::uint64_t break_lines(const FlexBox* box, const FlexItem* items, std::uint64_t n,
                          std::int64_t available, std::uint64_t* starts, std::uint64_t* counts) {
    std::uint64_t lines = 0;
    wide e = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::int64_t s = flex_clamp(&items[i], items[i].basis);
        wide t = e + s;
        if (e > 0) t += box->gap;
        // The first item opens a line unconditionally, and an item wider than the available size
        // still gets a line, since a break needs e > 0. With sizes 40, 40, 40, gap 10 and 100
        // available, the extent goes 40, 90, then 140 is too much, so the lines hold 2 and 1
        // items.
        if (lines == 0 || (e > 0 && t > available)) {
            starts[lines] = i;
            counts[lines] = 0;
            ++lines;
            // A new line starts at the bare item size; the gap counted in t belongs only between
            // neighbours on the same line.
            e = s;
        } else {
            e = t;
        }
        ++counts[lines - 1];
    }
    return lines;
}

// The tallest item sets the line's cross size; an empty range gives 0.
std::int64_t line_cross(const FlexItem* items, std::uint64_t first, std::uint64_t count) {
    std::int64_t c = 0;
    for (std::uint64_t i = first; i < first + count; ++i)
        if (items[i].cross > c) c = items[i].cross;
    return c;
}

}  // namespace

FlexItem flex_item_init(std::int64_t main, std::int64_t cross) {
    FlexItem it;
    it.basis = main;
    it.cross = cross;
    it.grow = 0;
    // Shrinking is on by default and growing is off. With equal shrink factors, items give up
    // space in proportion to their basis.
    it.shrink = 1000;
    it.min = 0;
    it.max = 0;
    it.align_self = 0;
    it.baseline = 0;
    return it;
}

void flex_item_set_grow(FlexItem* item, std::int64_t grow, std::int64_t shrink,
                        std::int64_t basis) {
    item->grow = grow;
    item->shrink = shrink;
    item->basis = basis;
}

void flex_item_set_limits(FlexItem* item, std::int64_t min, std::int64_t max) {
    item->min = min;
    item->max = max;
}

void flex_item_set_align(FlexItem* item, std::int32_t align_self) {
    item->align_self = align_self;
}

std::int64_t flex_ceil(double v) {
    if (!(v > 0)) return 0;
    const std::int64_t t = num_f64_to_i64(v);
    // The INT64_MAX test keeps the increment from overflowing when the conversion has saturated.
    if (static_cast<double>(t) < v && t < INT64_MAX) return t + 1;
    return t;
}

FlexItem flex_item_from_size(bool row, double width, double height) {
    return row ? flex_item_init(flex_ceil(width), flex_ceil(height))
               : flex_item_init(flex_ceil(height), flex_ceil(width));
}

void flex_box_init(FlexBox* box, std::int32_t direction) {
    box->direction = direction;
    box->justify = 0;
    box->align_items = FLEX_ALIGN_STRETCH;
    box->align_content = FLEX_CONTENT_STRETCH;
    box->wrap = FLEX_NOWRAP;
    box->gap = 0;
    box->line_gap = 0;
    box->pad_left = box->pad_top = box->pad_right = box->pad_bottom = 0;
}

void flex_box_set_gap(FlexBox* box, std::int64_t gap, std::int64_t line_gap) {
    box->gap = gap;
    box->line_gap = line_gap;
}
void flex_box_set_justify(FlexBox* box, std::int32_t justify) {
    box->justify = justify;
}
void flex_box_set_align(FlexBox* box, std::int32_t align_items) {
    box->align_items = align_items;
}
void flex_box_set_padding(FlexBox* box, std::int64_t left, std::int64_t top, std::int64_t right,
                          std::int64_t bottom) {
    box->pad_left = left;
    box->pad_top = top;
    box->pad_right = right;
    box->pad_bottom = bottom;
}

bool flex_is_row(const FlexBox* box) {
    // Any direction other than 0 and 1 is laid out as a column.
    return box->direction == 0 || box->direction == 1;
}
bool flex_is_reverse(const FlexBox* box) {
    return box->direction == 1 || box->direction == 3;
}

std::int64_t flex_clamp(const FlexItem* item, std::int64_t v) {
    return clamp_wide(item, v);
}

// Size along the main axis if all items stay on one line: clamped bases, gaps and padding. Grow
// and shrink play no part, and no items gives the padding alone.
std::int64_t flex_content_main(const FlexBox* box, const FlexItem* items, std::uint64_t n) {
    wide sum = main_pads(box);
    for (std::uint64_t i = 0; i < n; ++i) sum += flex_clamp(&items[i], items[i].basis);
    if (n > 1) sum += static_cast<wide>(box->gap) * static_cast<wide>(n - 1);
    return sat(sum);
}

std::int64_t flex_content_cross(const FlexBox* box, const FlexItem* items, std::uint64_t n) {
    return sat(static_cast<wide>(line_cross(items, 0, n)) + cross_pads(box));
}

std::int64_t flex_content_cross_wrapped(const FlexBox* box, const FlexItem* items, std::uint64_t n,
                                        std::int64_t available_main) {
    // The empty case must leave here, because lines - 1 below would wrap around for zero lines.
    if (box->wrap == FLEX_NOWRAP || n == 0) return flex_content_cross(box, items, n);
    if (n > FLEX_MAX_ITEMS) n = FLEX_MAX_ITEMS;
    std::uint64_t starts[FLEX_MAX_ITEMS], counts[FLEX_MAX_ITEMS];
    // The caller passes the outer main size, so the padding comes off before lines are broken.
    // Three items 40 long and 20 across, with gap 10, line gap 5 and 100 left, make two lines and
    // 20 + 20 + 5 = 45 plus the cross padding.
    const std::int64_t a = sat(static_cast<wide>(available_main) - main_pads(box));
    const std::uint64_t lines = break_lines(box, items, n, a, starts, counts);
    wide sum = cross_pads(box);
    for (std::uint64_t l = 0; l < lines; ++l) sum += line_cross(items, starts[l], counts[l]);
    sum += static_cast<wide>(box->line_gap) * static_cast<wide>(lines - 1);
    return sat(sum);
}

std::int64_t flex_inner_main(const FlexBox* box, const UiRect* rect) {
    return sat(static_cast<wide>(flex_is_row(box) ? rect->w : rect->h) - main_pads(box));
}

// Shares the free space by weight in rounds. An item stopped by its limits is frozen at that size,
// and the next round shares what is left among the others. For example, with 100 available, no gap
// and two items of basis 20 and grow 1, the first limited to 30, round one gives 30 and 50, and
// round two adds the remaining 20 to the second for 70.
void flex_resolve_line(const FlexBox* box, const FlexItem* items, std::uint64_t first,
                       std::uint64_t count, std::int64_t available, std::int64_t* sizes,
                       std::int64_t* frozen) {
    const FlexItem* it = items + first;
    for (std::uint64_t i = 0; i < count; ++i) {
        sizes[i] = it[i].basis;
        frozen[i] = 0;
        const std::int64_t c = flex_clamp(&it[i], it[i].basis);
        // An item whose basis already breaks its limits is fixed at the limit from the start and
        // takes no share.
        if (c != it[i].basis) {
            sizes[i] = c;
            frozen[i] = 1;
        }
    }
    const wide gaps = count > 1 ? static_cast<wide>(box->gap) * static_cast<wide>(count - 1) : 0;
    // Every round that continues freezes at least one item, so the bound of count rounds is enough
    // to settle the line.
    for (std::uint64_t rounds = 0; rounds <= count;) {
        wide used = gaps;
        for (std::uint64_t i = 0; i < count; ++i) used += sizes[i];
        // The free space is kept within 64 bits, so free * weight fits in 128.
        const std::int64_t free = sat(static_cast<wide>(available) - used);
        if (free == 0) return;
        const bool growing = free > 0;
        wide total = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (frozen[i]) continue;
            total += growing ? it[i].grow
                             : sat(static_cast<wide>(it[i].shrink) * it[i].basis < 0
                                       ? 0
                                       : static_cast<wide>(it[i].shrink) * it[i].basis);
        }
        // No unfrozen item can flex, so the free space stays for justification; this also guards
        // the division by total.
        if (total <= 0) return;
        bool froze = false;
        std::uint64_t last = count;
        wide distributed = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (frozen[i]) continue;
            wide weight = it[i].grow;
            if (!growing) {
                // Shrinking is weighted by basis. Bases 100 and 50 with equal factors and 30 too
                // much lose 20 and 10.
                const wide w = static_cast<wide>(it[i].shrink) * it[i].basis;
                weight = sat(w < 0 ? 0 : w);
            }
            const std::int64_t share = sat(static_cast<wide>(free) * weight / total);
            const wide target = static_cast<wide>(sizes[i]) + share;
            sizes[i] = clamp_wide(&it[i], target);
            // A difference means a limit was hit, so this share was not fully used and another
            // round is needed.
            if (sizes[i] != target) {
                frozen[i] = 1;
                froze = true;
            }
            last = i;
            distributed += share;
        }
        if (!froze) {
            // Integer division drops a remainder, which goes to the last unfrozen item so that the
            // line fills exactly unless a limit stops it: 10 shared by three equal weights gives
            // 3, 3 and 4.
            if (last < count)
                sizes[last] =
                    clamp_wide(&it[last], static_cast<wide>(sizes[last]) + (free - distributed));
            return;
        }
        ++rounds;
    }
}

// Space before the first item; flex_justify_gap gives the extra space between items. For free 60
// and 3 items the pair is 0 and 30 for between, 10 and 20 for around, and 15 and 15 for evenly.
// Overflowing content gets 0 from both and starts at the leading edge.
std::int64_t flex_justify_lead(std::int32_t justify, std::int64_t free, std::int64_t n) {
    if (free <= 0 || n <= 0) return 0;
    switch (justify) {
        case FLEX_JUSTIFY_END:
            return free;
        case FLEX_JUSTIFY_CENTRE:
            return free / 2;
        case FLEX_JUSTIFY_AROUND:
            return sat(static_cast<wide>(free) / (2 * static_cast<wide>(n)));
        case FLEX_JUSTIFY_EVENLY:
            return sat(static_cast<wide>(free) / (static_cast<wide>(n) + 1));
        default:
            return 0;
    }
}

std::int64_t flex_justify_gap(std::int32_t justify, std::int64_t free, std::int64_t n) {
    if (free <= 0 || n <= 0) return 0;
    switch (justify) {
        case FLEX_JUSTIFY_BETWEEN:
            // A single item has no neighbour to be spaced from, so it stays at the start, and n -
            // 1 is never a zero divisor.
            return n > 1 ? free / (n - 1) : 0;
        case FLEX_JUSTIFY_AROUND:
            return free / n;
        case FLEX_JUSTIFY_EVENLY:
            return sat(static_cast<wide>(free) / (static_cast<wide>(n) + 1));
        default:
            return 0;
    }
}

void flex_align_content(std::int32_t align, std::uint64_t lines, std::int64_t free,
                        std::int64_t* line_cross, std::int64_t* out_lead, std::int64_t* out_extra) {
    *out_lead = 0;
    *out_extra = 0;
    if (lines == 0 || free <= 0) return;
    const wide l = static_cast<wide>(lines);
    switch (align) {
        case FLEX_CONTENT_END:
            *out_lead = free;
            break;
        case FLEX_CONTENT_CENTRE:
            *out_lead = free / 2;
            break;
        case FLEX_CONTENT_STRETCH: {
            const std::int64_t each = sat(free / l);
            for (std::uint64_t i = 0; i < lines; ++i)
                line_cross[i] = sat(static_cast<wide>(line_cross[i]) + each);
            // The last line takes the division remainder, so the stretched lines add up to the
            // whole space: 10 over three lines adds 3, 3 and 4.
            line_cross[lines - 1] =
                sat(static_cast<wide>(line_cross[lines - 1]) + (free - l * each));
            break;
        }
        case FLEX_CONTENT_BETWEEN:
            if (lines > 1) *out_extra = sat(free / (l - 1));
            break;
        case FLEX_CONTENT_AROUND:
            *out_lead = sat(free / l / 2);
            *out_extra = sat(free / l);
            break;
        case FLEX_CONTENT_EVENLY:
            *out_lead = *out_extra = sat(free / (l + 1));
            break;
        default:
            break;
    }
}

void flex_layout(const FlexBox* box, const UiRect* rect, const FlexItem* items, std::uint64_t n,
                 UiRect* out, std::int64_t* sizes, std::int64_t* frozen) {
    if (n == 0) return;
    // The line arrays on the stack have this many entries. Rectangles of items past the limit are
    // left unwritten.
    if (n > FLEX_MAX_ITEMS) n = FLEX_MAX_ITEMS;
    const bool row = flex_is_row(box), reverse = flex_is_reverse(box);
    UiRect c;
    ui_rect_inset(&c, rect, box->pad_left, box->pad_top, box->pad_right, box->pad_bottom);
    const std::int64_t a = flex_inner_main(box, rect);

    std::uint64_t starts[FLEX_MAX_ITEMS], counts[FLEX_MAX_ITEMS];
    std::int64_t cross[FLEX_MAX_ITEMS];
    std::uint64_t lines = 1;
    if (box->wrap != FLEX_NOWRAP) {
        lines = break_lines(box, items, n, a, starts, counts);
    } else {
        starts[0] = 0;
        counts[0] = n;
    }
    const std::int64_t avail_cross = row ? c.h : c.w;
    wide free_cross = 0;
    if (box->wrap != FLEX_NOWRAP) {
        free_cross = avail_cross;
        for (std::uint64_t l = 0; l < lines; ++l) {
            cross[l] = line_cross(items, starts[l], counts[l]);
            free_cross -= cross[l];
        }
        if (lines > 1)
            free_cross -= static_cast<wide>(box->line_gap) * static_cast<wide>(lines - 1);
    } else {
        // A single unwrapped line takes the full inner cross size whatever its items measure, so
        // items align against the container. Its free cross space stays 0, which makes
        // flex_align_content leave it alone.
        cross[0] = avail_cross;
    }
    std::int64_t lead = 0, extra_lines = 0;
    flex_align_content(box->align_content, lines, sat(free_cross < 0 ? 0 : free_cross), cross,
                       &lead, &extra_lines);

    wide cursor = static_cast<wide>(row ? c.y : c.x) + lead;
    for (std::uint64_t k = 0; k < lines; ++k) {
        // Reversal changes only which line is placed next; the cursor still moves forward, so the
        // last line lands at the leading cross edge.
        const std::uint64_t l = box->wrap == FLEX_WRAP_REVERSE ? lines - 1 - k : k;
        const std::uint64_t first = starts[l], count = counts[l];
        // sizes and frozen are refilled for each line from index 0, so they are indexed by j below
        // while items and out use first + j.
        flex_resolve_line(box, items, first, count, a, sizes, frozen);

        wide used = count > 1 ? static_cast<wide>(box->gap) * static_cast<wide>(count - 1) : 0;
        for (std::uint64_t i = 0; i < count; ++i) used += sizes[i];
        const wide fm = static_cast<wide>(a) - used;
        // Space left after growing. If growing items used it all, justify has no effect; if the
        // items overflow, they run on past the end.
        const std::int64_t free_main = sat(fm < 0 ? 0 : fm);
        const wide m = row ? c.x : c.y;
        const wide main_end = m + a;
        wide p = m + flex_justify_lead(box->justify, free_main, static_cast<std::int64_t>(count));
        const std::int64_t extra =
            flex_justify_gap(box->justify, free_main, static_cast<std::int64_t>(count));

        std::int64_t baseline = 0;
        for (std::uint64_t i = first; i < first + count; ++i) {
            const std::int32_t al = items[i].align_self ? items[i].align_self : box->align_items;
            // The lowest baseline among the line's baseline-aligned items is the common one.
            // Baselines 12 and 20 shift those items by 8 and 0.
            if (al == FLEX_ALIGN_BASELINE && items[i].baseline > baseline)
                baseline = items[i].baseline;
        }
        for (std::uint64_t j = 0; j < count; ++j) {
            const FlexItem* it = &items[first + j];
            const std::int32_t al = it->align_self ? it->align_self : box->align_items;
            std::int64_t ci = it->cross;
            wide cp = cursor;
            switch (al) {
                case FLEX_ALIGN_STRETCH:
                    // The line's cross size replaces the item's own; min and max are not applied
                    // here, as they limit the main size.
                    ci = cross[l];
                    break;
                case FLEX_ALIGN_CENTRE:
                    cp = cursor + (static_cast<wide>(cross[l]) - ci) / 2;
                    break;
                case FLEX_ALIGN_END:
                    cp = cursor + cross[l] - ci;
                    break;
                case FLEX_ALIGN_BASELINE:
                    cp = cursor + baseline - it->baseline;
                    break;
                default:
                    break;
            }
            const std::int64_t size = sizes[j];
            // Reversed directions mirror the position within the inner main range. With m = 10 and
            // a = 100, an item of size 30 at p = 10 moves to 10 + 110 - 10 - 30 = 80 and ends at
            // 110. The walk over p is therefore the same for both directions.
            const wide mp = reverse ? m + main_end - p - size : p;
            UiRect* r = &out[first + j];
            if (row)
                ui_rect_set(r, sat(mp), sat(cp), size, ci);
            else
                ui_rect_set(r, sat(cp), sat(mp), ci, size);
            p += static_cast<wide>(size) + box->gap + extra;
        }
        cursor += static_cast<wide>(cross[l]) + box->line_gap + extra_lines;
    }
}
