/*
 * Checks integer flex layout against exact pixel results worked out by hand. Small helpers build a
 * box and a list of items, run the layout over a container rectangle and return the output
 * rectangles, which the tests compare one coordinate at a time. The cases follow the layout's own
 * stages: intrinsic sizes, growing and shrinking along the main axis, placement of leftover space,
 * mirroring for reversed directions, then cross alignment and wrapping into lines. Most go through
 * the full layout, while some call a single stage directly to see values that the rectangles hide,
 * such as the frozen marks. Rounding, saturation and the limit of 64 items are pinned too, so a
 * change in how a remainder is shared out shows up here.
 */
#include "lib/glim/scene/flex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Holds the rectangles of one layout run. The accessors each pull one coordinate out across the
// items, in item order, so a test can compare a whole line with a single list.
struct Result {
    std::vector<UiRect> rects;
    std::vector<std::int64_t> xs() const {
        std::vector<std::int64_t> v;
        for (const UiRect& r : rects) v.push_back(r.x);
        return v;
    }
    std::vector<std::int64_t> ys() const {
        std::vector<std::int64_t> v;
        for (const UiRect& r : rects) v.push_back(r.y);
        return v;
    }
    std::vector<std::int64_t> ws() const {
        std::vector<std::int64_t> v;
        for (const UiRect& r : rects) v.push_back(r.w);
        return v;
    }
    std::vector<std::int64_t> hs() const {
        std::vector<std::int64_t> v;
        for (const UiRect& r : rects) v.push_back(r.h);
        return v;
    }
};

// Runs one layout with its own scratch arrays. These hold 64 entries, the number of items
// flex_layout handles at most; the output has one rectangle per item, even beyond 64.
Result layout(const FlexBox& box, UiRect rect, const std::vector<FlexItem>& items) {
    Result r;
    // The -7 fill marks rectangles that the layout did not write; DegenerateInputs relies on it to
    // prove that items past the 64th are left alone.
    r.rects.assign(items.size(), UiRect{-7, -7, -7, -7});
    std::int64_t sizes[64], frozen[64];
    flex_layout(&box, &rect, items.data(), items.size(), r.rects.data(), sizes, frozen);
    return r;
}

// Gives a box with the defaults of flex_box_init. Those include stretching on the cross axis, so
// tests that look at item heights set another alignment first.
FlexBox row_box(std::int32_t dir = FLEX_ROW) {
    FlexBox b;
    flex_box_init(&b, dir);
    return b;
}

// Builds items with the default factors, grow 0 and shrink 1000. They give way when the line is
// too short but do not fill spare room unless a test sets grow.
std::vector<FlexItem> items_of(std::vector<std::int64_t> bases, std::int64_t cross = 10) {
    std::vector<FlexItem> v;
    for (std::int64_t b : bases) v.push_back(flex_item_init(b, cross));
    return v;
}

using V = std::vector<std::int64_t>;

TEST(FlexInit, Defaults) {
    FlexBox b = row_box(FLEX_COLUMN);
    // Compared with bare numbers rather than the enum names, so renumbering the constants fails
    // here.
    EXPECT_EQ(b.direction, 2);
    EXPECT_EQ(b.justify, 0);
    EXPECT_EQ(b.align_items, 4);
    EXPECT_EQ(b.align_content, 3);
    EXPECT_EQ(b.wrap, 0);
    EXPECT_EQ(b.gap, 0);
    EXPECT_EQ(b.pad_bottom, 0);
    EXPECT_FALSE(flex_is_row(&b));
    // The assignment yields b itself, an lvalue, so its address can be passed on after the box is
    // replaced.
    EXPECT_TRUE(flex_is_row(&(b = row_box(FLEX_ROW_REVERSE))));
    EXPECT_TRUE(flex_is_reverse(&b));
    EXPECT_TRUE(flex_is_reverse(&(b = row_box(FLEX_COLUMN_REVERSE))));
    EXPECT_FALSE(flex_is_reverse(&(b = row_box(FLEX_COLUMN))));
    FlexItem it = flex_item_init(30, 12);
    EXPECT_EQ(it.basis, 30);
    EXPECT_EQ(it.cross, 12);
    EXPECT_EQ(it.grow, 0);
    EXPECT_EQ(it.shrink, 1000);
    EXPECT_EQ(it.min, 0);
    EXPECT_EQ(it.max, 0);
    EXPECT_EQ(it.align_self, 0);
    EXPECT_EQ(it.baseline, 0);
    // The arguments are grow, shrink and basis; the basis given here replaces the 30 from the
    // initialisation.
    flex_item_set_grow(&it, 2, 500, 40);
    EXPECT_EQ(it.grow, 2);
    EXPECT_EQ(it.shrink, 500);
    EXPECT_EQ(it.basis, 40);
}

TEST(FlexCeil, Table) {
    // Rounds up to whole pixels. Negative values and NaN give 0, and 1e300 saturates at the
    // largest 64-bit value, since converting such a double directly to an integer is undefined in
    // C++.
    struct Case {
        double in;
        std::int64_t want;
    } cases[] = {
        {0, 0},        {-1, 0},           {-0.5, 0},
        {0.1, 1},      {1.2, 2},          {3, 3},
        {99.999, 100}, {std::nan(""), 0}, {1e300, std::numeric_limits<std::int64_t>::max()}};
    for (const Case& c : cases) EXPECT_EQ(flex_ceil(c.in), c.want) << c.in;
    // The flag says whether the main axis is horizontal: with true the width 10.2 becomes the
    // basis 11, with false it becomes the cross size and the height 3.9 gives the basis 4.
    FlexItem r = flex_item_from_size(true, 10.2, 3.9);
    EXPECT_EQ(r.basis, 11);
    EXPECT_EQ(r.cross, 4);
    FlexItem c = flex_item_from_size(false, 10.2, 3.9);
    EXPECT_EQ(c.basis, 4);
    EXPECT_EQ(c.cross, 11);
}

TEST(FlexClamp, Table) {
    // A max of 0 means no upper limit. The result never drops below 0, even with a min of -10.
    // With min 30 and max 20 the value 50 ends at 20; applying min last would give 30.
    struct Case {
        std::int64_t min, max, v, want;
    } cases[] = {{0, 0, 50, 50},
                 {60, 0, 50, 60},
                 {0, 40, 50, 40},
                 {0, 0, -5, 0},
                 {-10, 0, -5, 0},
                 {30, 20, 50, 20},  // max applied after min
                 {0, 0, INT64_MAX, INT64_MAX}};
    for (const Case& c : cases) {
        FlexItem it = flex_item_init(0, 0);
        flex_item_set_limits(&it, c.min, c.max);
        EXPECT_EQ(flex_clamp(&it, c.v), c.want) << c.min << " " << c.max << " " << c.v;
    }
}

// The worked examples of the main-axis sizing.
TEST(FlexResolve, WorkedExamples) {
    FlexBox b = row_box();
    // The line is 50 short and the weights are equal, so each share is 16.67. The first two items
    // lose the truncated 16 and the last takes the remaining 18, which makes the sizes add up to
    // exactly 250.
    EXPECT_EQ(layout(b, {0, 0, 250, 20}, items_of({100, 100, 100})).ws(), (V{84, 84, 82}));

    std::vector<FlexItem> grow = items_of({50, 50});
    grow[0].grow = 1;
    grow[1].grow = 2;
    // 100 pixels are free at weights 1 and 2: the first gets 33 and the last the remaining 67.
    EXPECT_EQ(layout(b, {0, 0, 200, 20}, grow).ws(), (V{83, 117}));

    std::vector<FlexItem> freeze = items_of({50, 50});
    freeze[0].grow = 1;
    freeze[0].max = 60;
    freeze[1].grow = 1;
    // Equal shares of 50 would take both items to 100. The first stops at its max of 60 and is
    // frozen, and the 40 pixels it could not use go to the second.
    EXPECT_EQ(layout(b, {0, 0, 200, 20}, freeze).ws(), (V{60, 140}));
}

// Calls the line stage directly because the frozen marks do not appear in the output rectangles.
// Each weight is shrink 1000 times basis 100.
TEST(FlexResolve, FreezingAtMinimumRedistributesFromCurrentSizes) {
    // free -90 over weights 100000 each: shares -30; the first stops at 90 and
    // freezes; the second round hands the rest (-20) to the others.
    std::vector<FlexItem> it = items_of({100, 100, 100});
    it[0].min = 90;
    std::int64_t sizes[3], frozen[3];
    FlexBox b = row_box();
    // The range 0 to 3 selects the items of the line, and 210 is the space available to them.
    // After the first round the sizes are 90, 70 and 70, which is 230 and leaves -20 to share.
    flex_resolve_line(&b, it.data(), 0, 3, 210, sizes, frozen);
    EXPECT_EQ((V{sizes[0], sizes[1], sizes[2]}), (V{90, 60, 60}));
    EXPECT_EQ(frozen[0], 1);
    EXPECT_EQ(frozen[1], 0);
}

// An item whose basis already breaks a limit takes the limit as its size and leaves the sharing.
// Here 100 - 40 - 10 = 50 pixels are free, and all of them go to the second item despite equal
// grow factors.
TEST(FlexResolve, ClampedBasisIsFrozenFromTheStart) {
    std::vector<FlexItem> it = items_of({10, 10});
    it[0].min = 40;  // starts at 40, frozen: grows no further
    it[0].grow = 1;
    it[1].grow = 1;
    std::int64_t sizes[2], frozen[2];
    FlexBox b = row_box();
    flex_resolve_line(&b, it.data(), 0, 2, 100, sizes, frozen);
    EXPECT_EQ(sizes[0], 40);
    EXPECT_EQ(sizes[1], 60);
    EXPECT_EQ(frozen[0], 1);
}

// With no weight on the line nothing is shared out, so there is no division by a zero sum: 200
// pixels of items stay 200 in a container of 150 as well as in one of 500.
TEST(FlexResolve, ZeroShrinkAndNoGrowLeaveSizes) {
    std::vector<FlexItem> it = items_of({100, 100});
    it[0].shrink = 0;
    it[1].shrink = 0;
    FlexBox b = row_box();
    EXPECT_EQ(layout(b, {0, 0, 150, 10}, it).ws(), (V{100, 100}));
    EXPECT_EQ(layout(b, {0, 0, 500, 10}, items_of({100, 100})).ws(), (V{100, 100}));
}

TEST(FlexResolve, GapsCountAgainstTheLine) {
    FlexBox b = row_box();
    flex_box_set_gap(&b, 10, 0);
    std::vector<FlexItem> it = items_of({50, 50});
    it[1].grow = 1;
    // The gap comes off before the free space is shared: 200 - 10 - 100 = 90, so the second item
    // grows from 50 to 140 and starts at 50 + 10 = 60.
    const Result r = layout(b, {0, 0, 200, 10}, it);
    EXPECT_EQ(r.ws(), (V{50, 140}));
    EXPECT_EQ(r.xs(), (V{0, 60}));
}

// Shares of large grow factors or sizes are computed without 64-bit overflow.
TEST(FlexResolve, LargeWeightsDoNotOverflow) {
    FlexBox b = row_box();
    std::vector<FlexItem> grow = items_of({0, 0});
    grow[0].grow = INT64_MAX / 2;
    grow[1].grow = INT64_MAX / 2;
    // The two weights still add up within 64 bits, but free space times weight does not fit, so
    // the share needs a wider intermediate product.
    EXPECT_EQ(layout(b, {0, 0, 1000000000000, 10}, grow).ws(), (V{500000000000, 500000000000}));

    // shrink 1000000 x basis 4e15 does not fit in 64 bits.
    std::vector<FlexItem> shrink = items_of({4000000000000000, 4000000000000000});
    shrink[0].shrink = 1000000;
    shrink[1].shrink = 1000000;
    EXPECT_EQ(layout(b, {0, 0, 4000000000000000, 10}, shrink).ws(),
              (V{2000000000000000, 2000000000000000}));

    std::vector<FlexItem> odd = items_of({0, 0, 0});
    odd[0].grow = INT64_MAX;
    odd[1].grow = INT64_MAX;
    odd[2].grow = INT64_MAX;
    // Here the sum of the three weights itself exceeds 64 bits, and the shares must still come out
    // as exact thirds.
    EXPECT_EQ(layout(b, {0, 0, 3000000000000000000, 10}, odd).ws(),
              (V{1000000000000000000, 1000000000000000000, 1000000000000000000}));
}

// Intrinsic sizes clamp at both ends of the 64-bit range. Three items of half the maximum stop at
// INT64_MAX, and two gaps of INT64_MIN stop at INT64_MIN; wrapping would turn a huge size into a
// small or negative one.
TEST(FlexIntrinsic, SizesSaturateInsteadOfWrapping) {
    FlexBox b = row_box();
    std::vector<FlexItem> it = items_of({INT64_MAX / 2, INT64_MAX / 2, INT64_MAX / 2});
    EXPECT_EQ(flex_content_main(&b, it.data(), it.size()), INT64_MAX);
    flex_box_set_gap(&b, INT64_MIN, 0);
    EXPECT_EQ(flex_content_main(&b, items_of({1, 1, 1}).data(), 3), INT64_MIN);
}

TEST(FlexJustify, PositionTables) {
    // Three items of 50 in 200 leave 50 free. Around gives gaps of 50 / 3 = 16 and half of that,
    // 8, in front; evenly gives 50 / 4 = 12 in each place. Values outside the enum, 99 and -1,
    // behave like start.
    struct Case {
        std::int32_t justify;
        V xs;
    } cases[] = {
        {FLEX_JUSTIFY_START, {0, 50, 100}},
        {FLEX_JUSTIFY_END, {50, 100, 150}},
        {FLEX_JUSTIFY_CENTRE, {25, 75, 125}},
        {FLEX_JUSTIFY_BETWEEN, {0, 75, 150}},
        {FLEX_JUSTIFY_AROUND, {8, 74, 140}},
        {FLEX_JUSTIFY_EVENLY, {12, 74, 136}},
        {99, {0, 50, 100}},
        {-1, {0, 50, 100}},
    };
    for (const Case& c : cases) {
        FlexBox b = row_box();
        flex_box_set_justify(&b, c.justify);
        EXPECT_EQ(layout(b, {0, 0, 200, 10}, items_of({50, 50, 50})).xs(), c.xs) << c.justify;
    }
}

TEST(FlexJustify, LeadAndGapFunctions) {
    EXPECT_EQ(flex_justify_lead(FLEX_JUSTIFY_END, 0, 3), 0);
    // Negative free space gives no lead, so an overflowing line is not pushed out past its start.
    EXPECT_EQ(flex_justify_lead(FLEX_JUSTIFY_END, -5, 3), 0);
    // A single item has no space between neighbours, so the gap is 0 instead of a division by
    // zero.
    EXPECT_EQ(flex_justify_gap(FLEX_JUSTIFY_BETWEEN, 50, 1), 0);
    EXPECT_EQ(flex_justify_gap(FLEX_JUSTIFY_BETWEEN, 50, 3), 25);
    EXPECT_EQ(flex_justify_lead(FLEX_JUSTIFY_AROUND, 50, 3), 8);
    EXPECT_EQ(flex_justify_gap(FLEX_JUSTIFY_AROUND, 50, 3), 16);
    EXPECT_EQ(flex_justify_lead(FLEX_JUSTIFY_EVENLY, 50, 3), 12);
    // No items: nothing to divide among.
    for (std::int32_t j = 0; j <= 5; ++j) {
        EXPECT_EQ(flex_justify_lead(j, 50, 0), 0) << j;
        EXPECT_EQ(flex_justify_gap(j, 50, 0), 0) << j;
    }
}

// The min of 100 keeps the items from shrinking, so the line is 300 wide in 250. All three
// alignments would otherwise compute their lead from -50.
TEST(FlexJustify, OverflowingLinePlacedFromTheStart) {
    std::vector<FlexItem> it = items_of({100, 100, 100});
    for (FlexItem& i : it) i.min = 100;
    for (std::int32_t j : {FLEX_JUSTIFY_END, FLEX_JUSTIFY_CENTRE, FLEX_JUSTIFY_EVENLY}) {
        FlexBox b = row_box();
        flex_box_set_justify(&b, j);
        const Result r = layout(b, {0, 0, 250, 10}, it);
        EXPECT_EQ(r.xs(), (V{0, 100, 200})) << j;
        EXPECT_EQ(r.ws(), (V{100, 100, 100})) << j;
    }
}

TEST(FlexReverse, MirrorsWithinTheContentBox) {
    FlexBox b = row_box(FLEX_ROW_REVERSE);
    // Items are placed forwards at 0 and 50, then mirrored: 200 - 0 - 50 = 150 and 200 - 50 - 30 =
    // 120. The first item ends up at the far edge.
    EXPECT_EQ(layout(b, {0, 0, 200, 10}, items_of({50, 30})).xs(), (V{150, 120}));
    // The mirror runs within [M, M + A]: container x 10 and a left padding of 5.
    flex_box_set_padding(&b, 5, 0, 0, 0);
    EXPECT_EQ(layout(b, {10, 0, 200, 10}, items_of({50, 30})).xs(), (V{160, 130}));
    FlexBox c = row_box(FLEX_COLUMN_REVERSE);
    flex_box_set_padding(&c, 0, 4, 0, 6);
    // The content runs from 24 over 90 pixels, since 4 above and 6 below come off the height. The
    // first item sits at 24 + 90 - 50 = 64.
    const Result r = layout(c, {0, 20, 10, 100}, items_of({50, 30}));
    EXPECT_EQ(r.ys(), (V{64, 34}));
    EXPECT_EQ(r.hs(), (V{50, 30}));
    // Justification is applied before the mirror, so end moves the items towards the top: the 10
    // free pixels become a lead and 64 turns into 54.
    flex_box_set_justify(&c, FLEX_JUSTIFY_END);
    EXPECT_EQ(layout(c, {0, 20, 10, 100}, items_of({50, 30})).ys(), (V{54, 24}));
}

TEST(FlexColumn, MirrorsRows) {
    FlexBox b = row_box(FLEX_COLUMN);
    flex_box_set_justify(&b, FLEX_JUSTIFY_BETWEEN);
    // Padding is given as left, top, right, bottom. The main axis keeps 214 - 5 - 9 = 200, so the
    // gaps are 25, and the cross axis keeps 40 - 3 - 7 = 30.
    flex_box_set_padding(&b, 3, 5, 7, 9);
    const Result r = layout(b, {100, 200, 40, 214}, items_of({50, 50, 50}, 8));
    EXPECT_EQ(r.ys(), (V{205, 280, 355}));
    EXPECT_EQ(r.xs(), (V{103, 103, 103}));
    EXPECT_EQ(r.ws(), (V{30, 30, 30}));  // stretched over the content width
    EXPECT_EQ(r.hs(), (V{50, 50, 50}));
}

TEST(FlexCross, AlignmentOnOneLine) {
    // An item 4 high in a line of 11: centring gives 7 / 2 = 3 and end gives 7. Auto on the
    // container and the unknown value 42 both fall back to start and keep the item's own height.
    struct Case {
        std::int32_t align;
        std::int64_t y, h;
    } cases[] = {
        {FLEX_ALIGN_STRETCH, 0, 11}, {FLEX_ALIGN_CENTRE, 3, 4}, {FLEX_ALIGN_END, 7, 4},
        {FLEX_ALIGN_START, 0, 4},    {FLEX_ALIGN_AUTO, 0, 4},   {42, 0, 4},
    };
    for (const Case& c : cases) {
        FlexBox b = row_box();
        flex_box_set_align(&b, c.align);
        const Result r = layout(b, {0, 0, 100, 11}, items_of({20}, 4));
        EXPECT_EQ(r.rects[0].y, c.y) << c.align;
        EXPECT_EQ(r.rects[0].h, c.h) << c.align;
    }
    // Align self overrides the container; stretching ignores the main-axis limits.
    FlexBox b = row_box();
    std::vector<FlexItem> it = items_of({20, 20}, 4);
    it[0].align_self = FLEX_ALIGN_END;
    // The max of 2 limits the width only; the height still stretches to 11.
    it[1].max = 2;
    const Result r = layout(b, {0, 0, 100, 11}, it);
    EXPECT_EQ(r.rects[0].y, 7);
    EXPECT_EQ(r.rects[1].h, 11);
    EXPECT_EQ(r.rects[1].w, 2);
    // An item taller than the line keeps its own cross size.
    FlexBox s = row_box();
    flex_box_set_align(&s, FLEX_ALIGN_CENTRE);
    const Result big = layout(s, {0, 0, 100, 11}, items_of({20}, 20));
    EXPECT_EQ(big.rects[0].h, 20);
    // (11 - 20) / 2 truncates toward zero to -4, so the item sticks out of the line on both sides.
    EXPECT_EQ(big.rects[0].y, -4);
}

TEST(FlexCross, Baseline) {
    FlexBox b = row_box();
    flex_box_set_align(&b, FLEX_ALIGN_BASELINE);
    std::vector<FlexItem> it = items_of({20, 20, 20}, 4);
    it[0].baseline = 10;
    it[1].baseline = 4;
    it[2].align_self = FLEX_ALIGN_START;
    it[2].baseline = 30;  // not baseline-aligned: does not count
    // The deepest baseline among the aligned items, 10, sets the common line. The second item
    // moves down by 10 - 4 = 6, from 5 to 11.
    const Result r = layout(b, {0, 5, 100, 40}, it);
    EXPECT_EQ(r.ys(), (V{5, 11, 5}));
}

TEST(FlexWrap, GreedyLinesAndZeroSizedItems) {
    FlexBox b = row_box();
    b.wrap = FLEX_WRAP;
    flex_box_set_align(&b, FLEX_ALIGN_START);
    b.align_content = FLEX_CONTENT_START;
    // The second 60 does not fit beside the first and opens a line. The zero-sized item joins it
    // at x 60, and the last 60 opens a third line.
    const std::vector<FlexItem> it = items_of({60, 60, 0, 60});
    const Result r = layout(b, {0, 0, 100, 100}, it);
    EXPECT_EQ(r.xs(), (V{0, 0, 60, 0}));
    EXPECT_EQ(r.ys(), (V{0, 10, 10, 20}));
    // The wrapped height comes from the same line breaking as the layout: three lines of 10.
    EXPECT_EQ(flex_content_cross_wrapped(&b, it.data(), it.size(), 100), 30);
    // Zero-sized items at a line start do not count: the next item joins them.
    const std::vector<FlexItem> z = items_of({0, 0, 150, 10});
    const Result rz = layout(b, {0, 0, 100, 100}, z);
    EXPECT_EQ(rz.ys(), (V{0, 0, 0, 10}));
    // An item larger than the line sits alone.
    const Result big = layout(b, {0, 0, 100, 100}, items_of({30, 150, 30}));
    EXPECT_EQ(big.ys(), (V{0, 10, 20}));
}

TEST(FlexWrap, GapsAndLineGapsAndPaddings) {
    FlexBox b = row_box();
    b.wrap = FLEX_WRAP;
    b.align_content = FLEX_CONTENT_START;
    flex_box_set_align(&b, FLEX_ALIGN_START);
    flex_box_set_gap(&b, 10, 5);
    flex_box_set_padding(&b, 2, 3, 2, 3);
    // One pixel less breaks the pair: at width 103 the content is 99 wide, so each item gets its
    // own line and the height becomes three lines plus two line gaps of 5.
    const std::vector<FlexItem> it = items_of({45, 45, 45});  // 45 + 10 + 45 = 100 fits
    const Result r = layout(b, {0, 0, 104, 100}, it);
    EXPECT_EQ(r.xs(), (V{2, 57, 2}));
    EXPECT_EQ(r.ys(), (V{3, 3, 18}));
    EXPECT_EQ(flex_content_cross_wrapped(&b, it.data(), it.size(), 104), 3 + 10 + 5 + 10 + 3);
    EXPECT_EQ(flex_content_cross_wrapped(&b, it.data(), it.size(), 103), 3 + 30 + 10 + 3);
    b.wrap = FLEX_NOWRAP;
    // Without wrapping the given width no longer matters: the result is one line of 10 plus the
    // paddings.
    EXPECT_EQ(flex_content_cross_wrapped(&b, it.data(), it.size(), 10), 16);
    EXPECT_EQ(flex_content_cross(&b, it.data(), it.size()), 16);
    EXPECT_EQ(flex_content_main(&b, it.data(), it.size()), 2 + 135 + 20 + 2);
    // An empty container still needs its paddings, 3 + 3, and the null item pointer is not read.
    EXPECT_EQ(flex_content_cross(&b, nullptr, 0), 6);
}

TEST(FlexWrap, ReverseLineOrder) {
    FlexBox b = row_box();
    b.wrap = FLEX_WRAP_REVERSE;
    b.align_content = FLEX_CONTENT_START;
    flex_box_set_align(&b, FLEX_ALIGN_START);
    // The two lines have different heights so that the order shows: the second, 20 high, comes
    // first and moves the other to y 20.
    const Result r = layout(b, {0, 0, 100, 100}, {flex_item_init(60, 10), flex_item_init(60, 20)});
    EXPECT_EQ(r.ys(), (V{20, 0}));  // the second line first, at the cross start
}

TEST(FlexAlignContent, Table) {
    // Two lines of 20 and 30 share 51 pixels. Stretch adds 25 to the first and the remaining 26 to
    // the last; around gives 25 between the lines and half of it, 12, in front. Free space of zero
    // or less changes nothing.
    struct Case {
        std::int32_t align;
        std::int64_t free;
        std::int64_t lead, extra, c0, c1;
    } cases[] = {
        {FLEX_CONTENT_START, 51, 0, 0, 20, 30},    {FLEX_CONTENT_END, 51, 51, 0, 20, 30},
        {FLEX_CONTENT_CENTRE, 51, 25, 0, 20, 30},  {FLEX_CONTENT_STRETCH, 51, 0, 0, 45, 56},
        {FLEX_CONTENT_BETWEEN, 51, 0, 51, 20, 30}, {FLEX_CONTENT_AROUND, 51, 12, 25, 20, 30},
        {FLEX_CONTENT_EVENLY, 51, 17, 17, 20, 30}, {77, 51, 0, 0, 20, 30},
        {FLEX_CONTENT_END, 0, 0, 0, 20, 30},       {FLEX_CONTENT_STRETCH, -4, 0, 0, 20, 30},
    };
    for (const Case& c : cases) {
        // Lead and extra start at -1 so that a call which fails to write them is noticed.
        std::int64_t lines[2] = {20, 30}, lead = -1, extra = -1;
        flex_align_content(c.align, 2, c.free, lines, &lead, &extra);
        EXPECT_EQ((V{lead, extra, lines[0], lines[1]}), (V{c.lead, c.extra, c.c0, c.c1}))
            << c.align;
    }
    std::int64_t one[1] = {5}, lead = -1, extra = -1;
    flex_align_content(FLEX_CONTENT_BETWEEN, 1, 10, one, &lead, &extra);
    EXPECT_EQ(extra, 0);
    // With a line count of 0 the array must stay as it is, even though stretch normally adds to
    // it.
    flex_align_content(FLEX_CONTENT_STRETCH, 0, 10, one, &lead, &extra);
    EXPECT_EQ(one[0], 5);
}

TEST(FlexAlignContent, StretchedLinesInLayout) {
    FlexBox b = row_box();
    b.wrap = FLEX_WRAP;
    // The box keeps its defaults, stretch for both lines and items: 101 - 20 - 30 = 51 is added as
    // 25 and 26, and each item takes the full height of its line.
    const Result r = layout(b, {0, 0, 100, 101}, {flex_item_init(60, 20), flex_item_init(60, 30)});
    EXPECT_EQ(r.ys(), (V{0, 45}));
    EXPECT_EQ(r.hs(), (V{45, 56}));
}

TEST(FlexNoWrap, SingleLineSpansTheContentCross) {
    FlexBox b = row_box();
    flex_box_set_padding(&b, 0, 2, 0, 3);
    // Without wrapping the single line takes the content height, 45 - 2 - 3 = 40, not the height
    // of its tallest item. The centred item below therefore sits at (40 - 4) / 2 = 18 inside it.
    const Result s = layout(b, {0, 0, 100, 45}, items_of({10}, 4));
    EXPECT_EQ(s.rects[0].y, 2);
    EXPECT_EQ(s.rects[0].h, 40);
    flex_box_set_align(&b, FLEX_ALIGN_CENTRE);
    const Result c = layout(b, {0, 0, 100, 45}, items_of({10}, 4));
    EXPECT_EQ(c.rects[0].y, 2 + 18);
}

TEST(FlexLayout, DegenerateInputs) {
    FlexBox b = row_box();
    // n = 0 touches nothing.
    UiRect out = {1, 2, 3, 4};
    std::int64_t sizes[64], frozen[64];
    UiRect r = {0, 0, 100, 10};
    flex_layout(&b, &r, nullptr, 0, &out, sizes, frozen);
    EXPECT_EQ(out.x, 1);
    // A container smaller than its paddings: negative available main, sizes shrink to 0.
    flex_box_set_padding(&b, 30, 0, 30, 0);
    UiRect small = {0, 0, 40, 10};
    EXPECT_EQ(flex_inner_main(&b, &small), -20);
    // The available -20 is passed on unclamped. Each item would shrink from 10 to -10, and the
    // lower bound of 0 stops it there.
    const Result neg = layout(b, small, items_of({10, 10}));
    EXPECT_EQ(neg.ws(), (V{0, 0}));
    // More than 64 items: the first 64 are laid out, the rest untouched.
    std::vector<FlexItem> many = items_of(std::vector<std::int64_t>(70, 1));
    FlexBox plain = row_box();
    const Result m = layout(plain, {0, 0, 1000, 10}, many);
    EXPECT_EQ(m.rects[63].x, 63);
    EXPECT_EQ(m.rects[64].x, -7);
    EXPECT_EQ(m.rects[69].w, -7);
}

TEST(UiRect, InsetClampsAtZero) {
    UiRect r, out;
    ui_rect_set(&r, 10, 20, 30, 40);
    ui_rect_inset(&out, &r, 1, 2, 3, 4);
    EXPECT_EQ((V{out.x, out.y, out.w, out.h}), (V{11, 22, 26, 34}));
    // Insets of 20 + 20 exceed the width of 30, so the width becomes 0, while x still moves by the
    // full left inset to 30.
    ui_rect_inset(&out, &r, 20, 30, 20, 30);
    EXPECT_EQ((V{ui_rect_x(&out), ui_rect_y(&out), ui_rect_w(&out), ui_rect_h(&out)}),
              (V{30, 50, 0, 0}));
    // Neither the position nor the sum of the two insets may wrap: x saturates at the maximum and
    // the width stays 0.
    ui_rect_inset(&out, &r, INT64_MAX, 0, INT64_MAX, 0);
    EXPECT_EQ(out.x, INT64_MAX);
    EXPECT_EQ(out.w, 0);
}

}  // namespace
