// Pointer routing, capture, layout boxes, list clicks and the canvas event ring.
#include <algorithm>
#include <cstring>

#include "lib/wlib/cursor.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/kcall.h"
#include "platform/window.h"
#include "tests/wlib_core/fixture.h"

namespace {

// Fixture for the pointer tests: it starts the library and opens one 400 x 300 window at the
// origin. The tests feed pointer calls in window coordinates and then read widget fields, the
// result slot or the canvas ring.
class PointerTest : public WlibTest {
  protected:
    std::uint64_t win = 0;
    void SetUp() override {
        WlibTest::SetUp();
        start();
        win = wlib_win_open(0, 0, 400, 300, "p", 4);
    }
    // Places a canvas at an exact spot by giving it a column box of its own. wlib_next_size fixes
    // the size of the next widget only, and the box is ended so that later widgets do not land in
    // it. The pixel pointer is null because these tests look at events, not at drawing.
    std::uint64_t canvas_at(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h) {
        wlib_box_column(win, x, y, w, h, 0, 0);
        wlib_next_size(w, h);
        const std::uint64_t c = wlib_canvas_create(nullptr, w, h);
        wlib_box_end();
        return c;
    }
    // Takes out the events of one canvas, oldest first, until the pop reports none left. Entries
    // of other canvases stay in the ring.
    static std::vector<WlibCanvasEvent> drain(std::uint64_t c) {
        std::vector<WlibCanvasEvent> v;
        WlibCanvasEvent e;
        while (wlib_canvas_event_pop(c, &e)) v.push_back(e);
        return v;
    }
};

TEST_F(PointerTest, PressMoveReleaseReachTheCanvas) {
    const std::uint64_t c = canvas_at(100, 40, 200, 100);
    // Canvas events carry positions relative to the canvas: 110,50 minus its origin 100,40 gives
    // 10,10. The modifier bits pass through unchanged as 0x9.
    wlib_on_pointer_down(win, 110, 50, 0x1 | 0x8);
    EXPECT_EQ(wlib_captured(), c);
    EXPECT_EQ(wlib_focused(), c);
    wlib_on_pointer_move(win, 120, 60, 0x1);
    // The wheel step is a 16-bit two's complement number that is sign-extended on its way into the
    // 64-bit modifiers field, so 0xFFFF must be read there as -1 and not as 65535.
    wlib_on_wheel_y(win, 150, 70, 0xFFFF);  // -1
    wlib_on_wheel_x(win, 150, 70, 2);
    // A release 5 pixels left of and above the canvas still reaches it, at 0.
    wlib_on_pointer_up(win, 95, 35);
    EXPECT_EQ(wlib_captured(), MAXWD);
    const auto ev = drain(c);
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].type, WCE_DOWN);
    EXPECT_EQ(ev[0].value, pk(10, 10));
    EXPECT_EQ(ev[0].modifiers, 0x9u);
    EXPECT_EQ(ev[1].type, WCE_MOVE);
    EXPECT_EQ(ev[1].value, pk(20, 20));
    EXPECT_EQ(ev[2].type, WCE_WHEEL_Y);
    EXPECT_EQ(static_cast<std::int64_t>(ev[2].modifiers), -1);
    EXPECT_EQ(ev[3].type, WCE_WHEEL_X);
    EXPECT_EQ(ev[3].modifiers, 2u);
    EXPECT_EQ(ev[4].type, WCE_UP);
    // 95 - 100 and 35 - 40 are both -5. Coordinates are unsigned, so they are held at 0 instead of
    // wrapping round to huge values.
    EXPECT_EQ(ev[4].value, pk(0, 0));
    EXPECT_EQ(ev[4].modifiers, 0u);
}

TEST_F(PointerTest, MovesGoToTheCanvasUnderThePointer) {
    const std::uint64_t a = canvas_at(0, 0, 100, 100);
    const std::uint64_t b = canvas_at(200, 0, 100, 100);
    wlib_on_pointer_down(win, 10, 10, 1);
    // The first canvas has the capture at this point, yet the move goes to the second one, under
    // the pointer. Capture decides only where the release goes: a ends with a press and a release,
    // b with one move.
    wlib_on_pointer_move(win, 210, 10, 1);
    EXPECT_EQ(wlib_canvas_event_count(a), 1u);
    EXPECT_EQ(wlib_canvas_event_count(b), 1u);
    wlib_on_pointer_up(win, 210, 10);
    EXPECT_EQ(wlib_canvas_event_count(a), 2u);  // the release goes to the captured canvas
    // Outside every widget: nothing.
    wlib_on_pointer_move(win, 150, 200, 0);
    wlib_on_pointer_down(win, 150, 200, 1);
    // Still the three entries from before: a move and a press that hit no widget add nothing to
    // the ring.
    EXPECT_EQ(wlib_canvas_ring_size(), 3u);
}

TEST_F(PointerTest, SeventyMovesLeaveOneEntry) {
    const std::uint64_t c = canvas_at(0, 0, 300, 200);
    // Successive moves over the same canvas overwrite the newest entry instead of queueing up.
    // What remains is the last position, 10 + 69 = 79.
    for (int i = 0; i < 70; ++i) wlib_on_pointer_move(win, 10 + i, 20, 0);
    const auto ev = drain(c);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].value, pk(79, 20));
}

TEST_F(PointerTest, AFullRingDropsItsOldest) {
    // The ring is filled directly under widget number 7, which need not exist; the ring only
    // compares the number. It holds 63 entries.
    for (std::uint64_t i = 0; i < 63; ++i) wlib_canvas_event_push(7, WCE_KEY, i, 0);
    EXPECT_EQ(wlib_canvas_ring_size(), 63u);
    wlib_canvas_event_push(7, WCE_DOWN, 1000, 1);
    EXPECT_EQ(wlib_canvas_ring_size(), 63u);
    WlibCanvasEvent e;
    ASSERT_TRUE(wlib_canvas_event_pop(7, &e));
    // Values 0 to 62 were stored. The 64th push drops the oldest, so the first pop returns 1, and
    // the size stays at 63 however many more follow.
    EXPECT_EQ(e.value, 1u);  // entry 0 was dropped
    for (int i = 0; i < 100; ++i) wlib_canvas_event_push(7, WCE_KEY, 5, 0);
    EXPECT_EQ(wlib_canvas_ring_size(), 63u);
}

TEST_F(PointerTest, PopTakesTheOldestOfOneWidgetAndClosesTheGap) {
    wlib_canvas_event_push(1, WCE_KEY, 'a', 0);  // A1
    wlib_canvas_event_push(2, WCE_KEY, 'b', 0);  // B1
    wlib_canvas_event_push(1, WCE_KEY, 'c', 0);  // A2
    WlibCanvasEvent e;
    // All canvases share one ring in order of arrival. Popping for widget 2 reaches past the older
    // entry of widget 1 and takes its own out of the middle; the two entries of widget 1 must keep
    // their order across the gap.
    ASSERT_TRUE(wlib_canvas_event_pop(2, &e));
    EXPECT_EQ(e.value, 'b');
    EXPECT_FALSE(wlib_canvas_event_pop(2, &e));
    EXPECT_EQ(wlib_canvas_event_count(1), 2u);
    ASSERT_TRUE(wlib_canvas_event_pop(1, &e));
    EXPECT_EQ(e.value, 'a');
    ASSERT_TRUE(wlib_canvas_event_pop(1, &e));
    EXPECT_EQ(e.value, 'c');
    EXPECT_EQ(wlib_canvas_ring_size(), 0u);
    // A move after another widget's move is not merged into it.
    wlib_canvas_event_push(1, WCE_MOVE, 1, 0);
    wlib_canvas_event_push(2, WCE_MOVE, 2, 0);
    // Only the newest entry is considered for merging. It belongs to widget 2, so this move
    // becomes a third entry although widget 1 has an older move waiting.
    wlib_canvas_event_push(1, WCE_MOVE, 3, 0);
    EXPECT_EQ(wlib_canvas_ring_size(), 3u);
}

TEST_F(PointerTest, BoxPlacement) {
    // One layout case: type 1 is a column, 2 a row and 3 a grid. Two labels are placed, and expect
    // lists x, y, w and h for the first and then the second.
    struct Case {
        const char* what;
        std::uint64_t type, bx, by, bw, bh, pad, gap, cols;
        std::uint64_t pw, ph;               // preferred size of each widget
        std::vector<std::uint64_t> expect;  // x, y, w, h per widget
    };
    // Available space is cut down to a multiple of 4 (301 gives 300) and preferred sizes are
    // rounded up to one (21 gives 24, 50 gives 52). In the padded column the origin 2,3 moves to
    // 4,4 and the padding of 4 makes it 8,8. The width is 100 - 2 * 4 = 92, and the second label
    // starts at 8 + 24 + 2 = 34, so padding and gap are not rounded.
    const Case cases[] = {
        {"column 301 wide", 1, 0, 0, 301, 200, 0, 0, 1, 0, 21, {0, 0, 300, 24, 0, 24, 300, 24}},
        {"column with padding and gap",
         1,
         2,
         3,
         100,
         200,
         4,
         2,
         1,
         0,
         0,
         {8, 8, 92, 24, 8, 34, 92, 24}},
        {"column preferred width",
         1,
         0,
         0,
         200,
         200,
         0,
         0,
         1,
         50,
         10,
         {0, 0, 52, 12, 0, 12, 52, 12}},
        {"row", 2, 0, 0, 100, 40, 2, 4, 0, 30, 0, {2, 2, 32, 36, 38, 2, 32, 36}},
        {"row runs out of room", 2, 0, 0, 80, 40, 0, 0, 0, 50, 24, {0, 0, 52, 24, 52, 0, 28, 24}},
        {"grid of two", 3, 0, 0, 100, 100, 0, 4, 2, 0, 0, {0, 0, 48, 24, 52, 0, 48, 24}},
    };
    for (const Case& c : cases) {
        // In the short row the first widget takes 52 of 80 pixels and the second gets the 28 that
        // are left, not its preferred 52. In the grid two columns share 100 - 4 pixels, 48 each,
        // so the second cell starts at 48 + 4 = 52.
        wlib_box_begin(win, c.type, c.bx, c.by, c.bw, c.bh, c.pad, c.gap, c.cols);
        std::vector<std::uint64_t> got;
        for (int i = 0; i < 2; ++i) {
            const std::uint64_t w = wlib_wd_alloc(WK_LABEL, "x", c.pw, c.ph, false);
            for (std::uint64_t f : {WD_X, WD_Y, WD_W, WD_H}) got.push_back(wlib_wd_get(w, f));
        }
        EXPECT_EQ(got, c.expect) << c.what;
    }
    // The third grid cell starts a new row.
    wlib_box_begin(win, 3, 0, 0, 100, 100, 0, 4, 2);
    wlib_wd_alloc(WK_LABEL, "x", 0, 0, false);
    wlib_wd_alloc(WK_LABEL, "x", 0, 40, false);
    const std::uint64_t third = wlib_wd_alloc(WK_LABEL, "x", 0, 0, false);
    EXPECT_EQ(wlib_wd_get(third, WD_X), 0u);
    // A grid row is as high as its tallest cell. The second label is 40 high, so the next row
    // starts at 40 + 4 = 44, even though the cell directly above the third is only 24 high.
    EXPECT_EQ(wlib_wd_get(third, WD_Y), 44u);
    EXPECT_EQ(wlib_grid_floor(7), 4u);
    EXPECT_EQ(wlib_grid_ceil(21), 24u);
    EXPECT_EQ(wlib_grid_ceil(24), 24u);
}

TEST_F(PointerTest, FullTablesAnswerTheirCapacity) {
    // Box indices count up from 0. When the table is full the answer is the capacity itself, an
    // index outside the table, which callers have to check before using it. Widgets follow the
    // same rule with MAXWD.
    for (std::uint64_t b = 0; b < WLIB_MAX_BOXES; ++b)
        ASSERT_EQ(wlib_box_begin(win, 1, 0, 0, 10, 10, 0, 0, 1), b);
    EXPECT_EQ(wlib_box_begin(win, 1, 0, 0, 10, 10, 0, 0, 1), WLIB_MAX_BOXES);
    // Clears the output so that the one expected line comes from filling the widget table. The
    // allocations that fit print no such line; the first refused one does.
    k().clear_stdout();
    for (std::uint64_t w = 0; w < MAXWD; ++w)
        ASSERT_LT(wlib_wd_alloc(WK_LABEL, "", 0, 0, false), MAXWD);
    EXPECT_EQ(wlib_wd_alloc(WK_LABEL, "", 0, 0, false), MAXWD);
    EXPECT_EQ(lines("wlib: WIDGETTAFEL"),
              std::vector<std::string>{"wlib: WIDGETTAFEL VOLL -- MAXWD erreicht"});
}

TEST_F(PointerTest, HitTestSkipsHiddenDisabledSeparatorsAndCards) {
    wlib_box_column(win, 0, 0, 100, 100, 0, 0);
    const std::uint64_t sep = wlib_wd_alloc(WK_SEPARATOR, "", 0, 0, false);
    const std::uint64_t card = wlib_wd_alloc(WK_CARD, "", 0, 0, false);
    const std::uint64_t b = wlib_wd_alloc(WK_BUTTON, "", 0, 0, true);
    // The column puts the button at rows 48 to 71, below the other two. Moving the separator and
    // the card onto the same rows means that only their kind can keep them from being hit.
    for (std::uint64_t w : {sep, card}) {
        wlib_wd_set(w, WD_Y, 48);
        wlib_wd_set(w, WD_H, 24);
    }
    EXPECT_EQ(wlib_hit_test(win, 5, 50), b);
    // This replaces the whole flag word, so the button is disabled and nothing else. The next step
    // does the same with hidden, which tests each flag on its own.
    wlib_wd_set(b, WD_FLAGS, WF_DISABLED);
    EXPECT_EQ(wlib_hit_test(win, 5, 50), MAXWD);
    wlib_wd_set(b, WD_FLAGS, WF_HIDDEN);
    EXPECT_EQ(wlib_hit_test(win, 5, 50), MAXWD);
    EXPECT_EQ(wlib_hit_test(win + 1, 5, 50), MAXWD);
}

TEST_F(PointerTest, ButtonPressReleaseAndHover) {
    wlib_box_column(win, 0, 0, 100, 100, 0, 0);
    const std::uint64_t b = wlib_wd_alloc(WK_BUTTON, "ok", 0, 0, true);
    wlib_on_pointer_move(win, 5, 5, 0);
    EXPECT_NE(wlib_wd_get(b, WD_FLAGS) & WF_HOVER, 0u);
    wlib_on_pointer_down(win, 5, 5, 1);
    EXPECT_NE(wlib_wd_get(b, WD_FLAGS) & WF_PRESSED, 0u);
    // The result slot keeps its last content until someone overwrites it. Setting the widget to
    // MAXWD marks it as empty, so that anything found later comes from the release.
    wlib_result_set(MAXWD, 0, 0, 0);
    wlib_on_pointer_up(win, 50, 60);  // released elsewhere: no click
    EXPECT_EQ(wlib_wd_get(b, WD_FLAGS) & WF_PRESSED, 0u);
    EXPECT_EQ(wlib_result_widget(), MAXWD);
    wlib_on_pointer_down(win, 5, 5, 1);
    // A click needs press and release on the same button, but not on the same pixel: 5,5 and 6,6
    // both count. Result kind 2 reports it.
    wlib_on_pointer_up(win, 6, 6);
    EXPECT_EQ(wlib_result_widget(), b);
    EXPECT_EQ(wlib_result_kind(), 2u);
    wlib_on_pointer_move(win, 50, 60, 0);
    EXPECT_EQ(wlib_wd_get(b, WD_FLAGS) & WF_HOVER, 0u);
}

TEST_F(PointerTest, DoubleClickOnAListRowWithin100Ticks) {
    wlib_box_column(win, 0, 0, 200, 200, 0, 0);
    const std::uint64_t l = wlib_wd_alloc(WK_LIST, "a\nb\nc\nd", 0, 200, true);
    // This field holds the number of rows and is set by the test; it is not counted from the text
    // here.
    wlib_wd_set(l, WD_K9, 4);
    const std::uint64_t rh = wlib_row_h();
    // Rows begin 2 pixels below the top edge of the list, so this is the middle of the second row,
    // index 1.
    const std::uint64_t y = 2 + rh + rh / 2;  // row 1
    struct Case {
        std::uint64_t gap_ms;
        bool activates;
    };
    for (const Case c : {Case{990, true}, Case{1000, false}}) {
        // A long pause keeps the first click of a case from pairing up with the last click of the
        // case before.
        k().advance_ms(5000);
        wlib_result_set(MAXWD, 0, 0, 0);
        wlib_on_pointer_down(win, 10, y, 1);
        wlib_on_pointer_up(win, 10, y);
        EXPECT_EQ(wlib_wd_get(l, WD_VALUE), 1u);
        // The first click only selects the row and reports nothing. Activation comes with the
        // second press, before its release, and carries kind 5 with the row as value.
        EXPECT_EQ(wlib_result_widget(), MAXWD);
        k().advance_ms(c.gap_ms);  // 99 or 100 ticks
        wlib_on_pointer_down(win, 10, y, 1);
        // A tick is 10 ms. After 990 ms, 99 ticks, the press counts as a double click; at 1000 ms,
        // exactly 100 ticks, it no longer does.
        EXPECT_EQ(wlib_result_widget() == l, c.activates) << c.gap_ms;
        if (c.activates) {
            EXPECT_EQ(wlib_result_kind(), 5u);
            EXPECT_EQ(wlib_result_value(), 1u);
        }
        wlib_on_pointer_up(win, 10, y);
    }
    // A second click on another row is no double click.
    k().advance_ms(5000);
    wlib_result_set(MAXWD, 0, 0, 0);
    wlib_on_pointer_down(win, 10, y, 1);
    // No time passes between the two presses, so it is the different row alone that prevents the
    // double click.
    wlib_on_pointer_down(win, 10, y + rh, 1);
    EXPECT_EQ(wlib_result_widget(), MAXWD);
}

TEST_F(PointerTest, ListSecondaryClickSingleClickAndScrollStrip) {
    wlib_box_column(win, 0, 0, 200, 100, 0, 0);
    const std::uint64_t l = wlib_wd_alloc(WK_LIST, "a\nb\nc", 0, 100, true);
    // Forty rows are declared although the text has three items. Hit testing and scrolling go by
    // this count.
    wlib_wd_set(l, WD_K9, 40);
    const std::uint64_t rh = wlib_row_h();
    // Button value 2 is the secondary button, and this is the topmost pixel of row 2. The row is
    // reported at once on the press.
    wlib_on_pointer_down(win, 10, 2 + 2 * rh, 2);
    EXPECT_EQ(wlib_result_kind(), WLIB_RESULT_SECONDARY);
    EXPECT_EQ(wlib_result_value(), 2u);
    // With this flag a single press is enough to activate a row. It is added to the existing flags
    // so that the list keeps the ones it was created with.
    wlib_wd_set(l, WD_FLAGS, wlib_wd_get(l, WD_FLAGS) | WF_SINGLE_CLICK);
    wlib_result_set(MAXWD, 0, 0, 0);
    wlib_on_pointer_down(win, 10, 3, 1);
    EXPECT_EQ(wlib_result_widget(), l);
    EXPECT_EQ(wlib_result_value(), 0u);
    // The scroll strip: 40 rows, visible (100 - 4) / row; half way down.
    wlib_on_pointer_down(win, 190, 50, 1);
    const std::uint64_t vis = 96 / rh;
    // Half way down a strip of 100 pixels stands for row 40 * 50 / 100 = 20. The first visible row
    // may not go past 40 - vis, or the list would show empty space below its last row.
    EXPECT_EQ(wlib_wd_get(l, WD_K10), std::min<std::uint64_t>(40 * 50 / 100, 40 - vis));
    // The two pixels above the first row belong to no row. From pixel 2 on, the row found is the
    // first visible one, so scrolling is taken into account.
    EXPECT_EQ(wlib_row_at(l, 1), MAXWD);
    EXPECT_EQ(wlib_row_at(l, 2), wlib_wd_get(l, WD_K10));
}

TEST_F(PointerTest, CheckboxBarDropdownAndTile) {
    // The four widgets are stacked 24 pixels high each, so presses at y 5, 30, 53 and 77 meet them
    // in turn.
    wlib_box_column(win, 0, 0, 300, 300, 0, 0);
    const std::uint64_t ch = wlib_wd_alloc(WK_CHECKBOX, "c", 0, 0, true);
    const std::uint64_t bar = wlib_wd_alloc(WK_BAR, "ab\ncd", 0, 0, true);
    const std::uint64_t dd = wlib_wd_alloc(WK_DROPDOWN, "x", 0, 0, true);
    const std::uint64_t tile = wlib_wd_alloc(WK_TILE, "", 0, 0, true);
    wlib_on_pointer_down(win, 5, 5, 1);
    EXPECT_EQ(wlib_wd_get(ch, WD_VALUE), 1u);
    EXPECT_EQ(wlib_result_value(), 1u);
    // Segments from x 4, each text width + 16 wide: "ab" is 2 box glyphs of 9 px.
    wlib_on_pointer_down(win, 4 + 34 + 1, 30, 1);
    EXPECT_EQ(wlib_wd_get(bar, WD_VALUE), 2u);
    EXPECT_EQ(wlib_result_value(), 4097u);
    wlib_on_pointer_down(win, 5, 53, 1);
    EXPECT_EQ(wlib_result_widget(), dd);
    EXPECT_EQ(wlib_result_value(), 4096u);
    wlib_on_pointer_down(win, 5, 77, 1);
    EXPECT_EQ(wlib_result_widget(), tile);
    EXPECT_EQ(wlib_result_kind(), 12u);
}

struct FieldHook {
    WlibKindHook hook;
};
// A text field painter stand-in: characters 10 px wide from x + 4, a reveal button in the
// last 20 px.
std::uint64_t field_ops(std::uint64_t op, std::uint64_t wd, std::uint64_t a, std::uint64_t,
                        std::uint64_t, const WlibKindHook*) {
    const std::uint64_t x = wlib_wd_get(wd, WD_X), w = wlib_wd_get(wd, WD_W);
    switch (op) {
        case WLIB_OP_CARET_X:
            // Left edge of character a: the caret before the third character, index 2, is at x +
            // 24.
            return x + 4 + 10 * a;
        case WLIB_OP_EYE_HIT:
            // Here a is the pointer's x. In a field 200 wide the button begins at x 180. The sum
            // is on the left so that nothing is subtracted from an unsigned width.
            return a + 20 >= x + w ? 1 : 0;
        case WLIB_OP_EYE_TOGGLE:
            wlib_wd_set(wd, WD_FLAGS, wlib_wd_get(wd, WD_FLAGS) ^ WF_MASKED);
            return 0;
        default:
            return 0;
    }
}

TEST_F(PointerTest, TextFieldCaretEyeAndPointerShapes) {
    const WlibKindHook hook{field_ops};
    // The library asks the kind's hook where characters and the eye are, so it must be set before
    // the first pointer call on the field.
    wlib_kind_set_hook(WK_TEXT_FIELD, &hook);
    wlib_box_column(win, 0, 0, 200, 100, 0, 0);
    const std::uint64_t f = wlib_wd_alloc(WK_TEXT_FIELD, "hello", 0, 0, true);
    wlib_wd_set(f, WD_FLAGS, wlib_wd_get(f, WD_FLAGS) | WF_EYE | WF_MASKED);
    wlib_on_pointer_down(win, 4 + 25, 5, 1);  // inside the third character
    // Character index 2 covers x 24 to 33 and the press is at 29, so the caret goes before it.
    // Caret and anchor start out equal, which means nothing is selected.
    EXPECT_EQ(wlib_wd_get(f, WD_K10), 2u);
    EXPECT_EQ(wlib_wd_get(f, WD_K11), 2u);
    wlib_on_pointer_move(win, 4 + 41, 5, 1);  // a drag moves the caret, not the anchor
    // Pointer x is 45, inside the character that starts at 44, so the caret moves to 4. The anchor
    // stays at 2, and the span between them is the selection.
    EXPECT_EQ(wlib_wd_get(f, WD_K10), 4u);
    EXPECT_EQ(wlib_wd_get(f, WD_K11), 2u);
    wlib_on_pointer_up(win, 45, 5);
    wlib_on_pointer_down(win, 150, 5, 1);  // past the text
    // The caret stops at the text length, 5, however far right the press is.
    EXPECT_EQ(wlib_wd_get(f, WD_K10), 5u);
    wlib_on_pointer_down(win, 190, 5, 1);  // the eye
    // 190 lies in the last 20 pixels, so the press goes to the toggle and clears the mask flag.
    EXPECT_EQ(wlib_wd_get(f, WD_FLAGS) & WF_MASKED, 0u);
    struct Shape {
        std::uint64_t x, y, shape;
    };
    const std::uint64_t l = wlib_wd_alloc(WK_LIST, "a", 0, 0, true);
    const std::uint64_t c = wlib_canvas_create(nullptr, 200, 24);
    (void)l;
    (void)c;
    // Field, list and canvas lie below one another in steps of 24. The text area shows shape 1,
    // the eye and the list shape 2, the canvas and the empty area shape 0.
    for (const Shape s : {Shape{10, 5, 1}, Shape{190, 5, 2}, Shape{10, 30, 2}, Shape{10, 55, 0},
                          Shape{10, 200, 0}}) {
        wlib_on_pointer_move(win, s.x, s.y, 0);
        EXPECT_EQ(k().window(wlib_win_handle(win)).cursor, s.shape) << s.x << "," << s.y;
    }
    // Once the canvas owns the shape, moving over it leaves the shape alone.
    plat::cursor_set(3);
    cursor_set_canvas_owned();
    const std::uint64_t n = k().count(plat::K_CURSOR);
    wlib_on_pointer_move(win, 10, 55, 0);
    EXPECT_EQ(k().count(plat::K_CURSOR), n);
    wlib_on_pointer_move(win, 10, 200, 0);
    // Leaving the canvas ends its hold on the shape: exactly one cursor call puts back shape 0.
    EXPECT_EQ(k().count(plat::K_CURSOR), n + 1);
    EXPECT_EQ(cursor_last(), 0u);
    wlib_kind_set_hook(WK_TEXT_FIELD, nullptr);
}

TEST_F(PointerTest, DraggingRowsOutOfAMultiSelectionList) {
    wlib_box_column(win, 0, 0, 200, 300, 0, 0);
    // Selection bits for three rows fit into one byte. The list is handed the address of this
    // array, so it has to outlive the pointer calls below.
    std::uint8_t bits[1] = {};
    const std::uint64_t l = wlib_wd_alloc(WK_LIST, "alpha\nbeta\tx\ngamma", 0, 100, true);
    wlib_wd_set(l, WD_K9, 3);
    wlib_wd_set(l, WD_MULTI, reinterpret_cast<std::uint64_t>(bits));
    wlib_wd_set(l, WD_ANCHOR, 1);
    const std::uint64_t t = wlib_wd_alloc(WK_TABLE, "H\nr0\nr1", 0, 100, true);
    wlib_wd_set(t, WD_K9, 3);
    const std::uint64_t rh = wlib_row_h();
    // Without the switch a drag extends the selection.
    wlib_on_pointer_down(win, 10, 2 + rh / 2, 1);
    EXPECT_EQ(wlib_captured(), l);
    wlib_on_pointer_move(win, 10, 2 + 2 * rh + 1, 1);
    // The press was on row 0 and the move ends on row 2, which becomes the current row. No tooltip
    // appears, so this is not yet a row drag.
    EXPECT_EQ(wlib_wd_get(l, WD_VALUE), 2u);
    EXPECT_EQ(wlib_tooltip_window(), WLIB_MAX_WINDOWS);
    wlib_on_pointer_up(win, 10, 2 + 2 * rh + 1);
    // With it: a tooltip with the anchor row's label, then a drop on the table.
    wlib_set_row_drag(true);
    wlib_on_pointer_down(win, 10, 2 + rh / 2, 1);
    // The slot is emptied after the press, so the drag result checked below can only come from the
    // move.
    wlib_result_set(MAXWD, 0, 0, 0);
    wlib_on_pointer_move(win, 10, 30, 1);
    EXPECT_EQ(wlib_result_widget(), l);
    EXPECT_EQ(wlib_result_kind(), WLIB_RESULT_DRAG);
    EXPECT_EQ(wlib_result_value(), 1u);
    const std::uint64_t tip = wlib_tooltip_window();
    ASSERT_LT(tip, WLIB_MAX_WINDOWS);
    // The press was on row 0, but the label is that of row 1, which WD_ANCHOR names. Only the
    // first column is shown: "beta" without the tab and what follows it.
    EXPECT_EQ(k().window(wlib_win_handle(tip)).w, wlib_tooltip_width("beta"));
    // The table starts at y 100. Its header takes one row height, the body begins 5 pixels after
    // that, and half a row more reaches the middle of body row 0.
    const std::uint64_t ty = 100 + rh + 5 + rh / 2;  // the table's first body row
    wlib_on_pointer_move(win, 20, ty, 1);
    EXPECT_EQ(wlib_hover_outline(), t);
    // The simulated platform is told that a drag is under way before the button goes up. The
    // release then becomes a drop reported for the table, with the body row as value and the
    // pointer position kept apart.
    k().set_drag(true);
    wlib_on_pointer_up(win, 20, ty);
    EXPECT_EQ(wlib_result_widget(), t);
    EXPECT_EQ(wlib_result_kind(), WLIB_RESULT_DROP);
    EXPECT_EQ(wlib_result_value(), 0u);
    EXPECT_EQ(wlib_drop_x(), 20u);
    EXPECT_EQ(wlib_drop_y(), ty);
    // A drop also cleans up: the tooltip window is closed and the outline around the target is
    // gone.
    EXPECT_EQ(wlib_tooltip_window(), WLIB_MAX_WINDOWS);
    EXPECT_EQ(wlib_hover_outline(), MAXWD);
}

TEST_F(PointerTest, RowsItemsAndColumns) {
    EXPECT_EQ(wlib_item_at(nullptr, 0), nullptr);
    const char* t = "one\n\nthree\tx\tyy\n";
    EXPECT_STREQ(wlib_item_at(t, 0), t);
    // Offsets in this text: "one" takes 0 to 2, the empty item sits at 4 and "three" begins at 5.
    // The empty item counts, but the final line break does not open a fourth one.
    EXPECT_EQ(wlib_item_at(t, 1), t + 4);  // an empty item in the middle
    EXPECT_EQ(wlib_item_at(t, 2), t + 5);
    EXPECT_EQ(wlib_item_at(t, 3), nullptr);  // would start at the end
    EXPECT_EQ(wlib_item_count(t), 3u);
    // An item runs up to its line break, tabs included: 5 + 1 + 1 + 1 + 2 = 10.
    EXPECT_EQ(wlib_item_len(t + 5), 10u);
    const char* item = t + 5;
    EXPECT_EQ(wlib_column_at(item, 10, 0), item);
    // Columns are split at tabs and found by offset: "three" at 0, "x" at 6 and "yy" at 8. A
    // missing column gives null.
    EXPECT_EQ(wlib_column_at(item, 10, 2), item + 8);
    EXPECT_EQ(wlib_column_at(item, 10, 3), nullptr);
    EXPECT_EQ(wlib_column_len(item, 10), 5u);
    EXPECT_EQ(wlib_column_len(item + 8, 2), 2u);
    wlib_box_column(win, 0, 0, 200, 100, 0, 0);
    const std::uint64_t tb = wlib_wd_alloc(WK_TABLE, "Name\tSize\nfirst\t1\nsecond\t2", 0, 0, true);
    // A table's first line is its header and is skipped, so row 0 is "first". As with the list
    // label, the text ends at the tab.
    EXPECT_STREQ(wlib_row_label(tb, 0), "first");
    EXPECT_STREQ(wlib_row_label(tb, 1), "second");
    EXPECT_EQ(wlib_row_label(tb, 2), nullptr);
    EXPECT_EQ(wlib_row_label(MAXWD, 0), nullptr);
    const std::string long_item(200, 'q');
    const std::uint64_t lst = wlib_wd_alloc(WK_LIST, long_item.c_str(), 0, 0, true);
    // Labels are cut to 94 characters, so code that needs the whole item has to read it through
    // wlib_item_at.
    EXPECT_EQ(std::string(wlib_row_label(lst, 0)).size(), 94u);
}

TEST_F(PointerTest, KeepVisible) {
    wlib_box_column(win, 0, 0, 200, 0, 0, 0);
    const std::uint64_t rh = wlib_row_h();
    const std::uint64_t l = wlib_wd_alloc(WK_LIST, "", 0, 4 + 5 * rh, true);
    // Allocation rounds heights up to a multiple of 4. Writing the height afterwards gives room
    // for exactly five rows plus 4 pixels of border.
    wlib_wd_set(l, WD_H, 4 + 5 * rh);
    wlib_wd_set(l, WD_K10, 3);
    // Row 1 is above the first visible row 3, so the list scrolls up until row 1 is on top.
    wlib_row_keep_visible(l, 1);
    EXPECT_EQ(wlib_wd_get(l, WD_K10), 1u);
    // Row 9 is below the view and must become the last of five visible rows, so the top is 9 - 4 =
    // 5. Row 7 is then already in view, and asking for it moves nothing.
    wlib_row_keep_visible(l, 9);
    EXPECT_EQ(wlib_wd_get(l, WD_K10), 5u);
    wlib_row_keep_visible(l, 7);
    EXPECT_EQ(wlib_wd_get(l, WD_K10), 5u);
}

TEST_F(PointerTest, AccessibilityHelpers) {
    wlib_box_column(win, 0, 0, 200, 0, 0, 0);
    struct Role {
        std::uint64_t kind, flags, role;
    };
    for (const Role r :
         {Role{WK_LABEL, 0, 2}, Role{WK_BUTTON, 0, 3}, Role{WK_TILE, 0, 3}, Role{WK_CHECKBOX, 0, 4},
          Role{WK_TEXT_FIELD, 0, 5}, Role{WK_TEXT_FIELD, WF_MASKED, 6},
          Role{WK_CODE_EDITOR, WF_EYE, 6}, Role{WK_LIST, 0, 7}, Role{WK_TABLE, 0, 8},
          Role{WK_TABS, 0, 9}, Role{WK_BAR, 0, 10}, Role{WK_DROPDOWN, 0, 11},
          Role{WK_SEPARATOR, 0, 12}, Role{WK_SCROLLBAR, 0, 13}, Role{WK_SLIDER, 0, 16},
          Role{WK_CANVAS, 0, 0}, Role{WK_CARD, 0, 0}}) {
        const std::uint64_t w = wlib_wd_alloc(r.kind, "", 0, 0, false);
        // The flags are replaced and not added to, so the role depends on the kind and the listed
        // flags only. Either WF_MASKED or WF_EYE turns a text input into role 6; kinds without a
        // role of their own give 0.
        wlib_wd_set(w, WD_FLAGS, r.flags);
        EXPECT_EQ(wlib_a11y_role(w), r.role) << r.kind;
    }
    std::uint64_t values[32] = {};
    const char* names[32] = {};
    // Keys are stored plus one, so that a zero entry can mean unused: 8 stands for key 7. That is
    // also why looking up 8 finds nothing, since it would need a stored 9.
    values[3] = 8;
    names[3] = "seven";
    EXPECT_STREQ(wlib_name_lookup(values, names, 7), "seven");
    EXPECT_EQ(wlib_name_lookup(values, names, 8), nullptr);
    char buf[8];
    // The buffer is filled with x first, so the comparison shows that the rest after "ab" is
    // overwritten with zeros and not just ended by one.
    std::memset(buf, 'x', sizeof buf);
    wlib_copy_label(buf, "ab\tc", sizeof buf);
    EXPECT_EQ(std::string(buf, 8), std::string("ab\0\0\0\0\0\0", 8));
    wlib_copy_label(buf, "abcdefghij", sizeof buf);
    // Seven characters and the closing zero fill the eight bytes, so the copy stays terminated
    // even when the label is too long.
    EXPECT_EQ(std::string(buf, 8), std::string("abcdefg\0", 8));
    plat::A11yRecord rec;
    // The record is filled with a non-zero pattern first. The loop then checks raw bytes, so
    // padding between the fields has to be cleared as well.
    std::memset(&rec, 0xAB, sizeof rec);
    wlib_a11y_rec_clear(&rec);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
    for (std::size_t i = 0; i < sizeof rec; ++i) ASSERT_EQ(bytes[i], 0u);
}

TEST_F(PointerTest, Metrics) {
    // Default theme values at scale 1.
    const std::uint64_t row = theme_get(8), ctrl = theme_get(9);
    EXPECT_EQ(wlib_row_h(), row);
    // Sizes are unsigned, so the margin is taken off only when the theme value is large enough; a
    // small value is used as it is.
    EXPECT_EQ(wlib_control_h(), ctrl >= 8 ? ctrl - 4 : ctrl);
    EXPECT_EQ(wlib_pad_half(), theme_get(5) / 2);
    EXPECT_EQ(wlib_row_inner_h(), row >= 10 ? row - 6 : row);
    EXPECT_EQ(wlib_knob_size(), wlib_row_inner_h() - 4);
    EXPECT_EQ(wlib_box_size(), wlib_control_h() - 8);
    // Box glyphs: ascent 11 and line height 18 at 15 px.
    EXPECT_EQ(wlib_text_baseline(100, 30), 100u + 6 + 11);
    EXPECT_EQ(wlib_text_baseline(100, 10), 100u + 11);
    // In a box taller than a row the offset is half the free space. At exactly one row height the
    // expected inset is 3.
    EXPECT_EQ(wlib_centre_offset(row + 10, 10), (row + 10 - 10) / 2);
    EXPECT_EQ(wlib_centre_offset(row, 10), 3u);
    wlib_box_column(win, 20, 0, 100, 0, 0, 0);
    EXPECT_EQ(wlib_inner_x(wlib_wd_alloc(WK_LABEL, "", 0, 0, false)), 20u + 2 + 3);
}

}  // namespace
