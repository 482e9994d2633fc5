// The toolkit's code editor instances: loading, the key table, undo and redo (including
// typing after an undo), the clipboard, read-only instances, word access limits, the
// geometry at two scales, fitting a view to a box, pointer placement and the vertical
// scrollbar column.
#include <string>
#include <utility>

#include "lib/wlib/display.h"
#include "lib/wlib/wlib_text.h"
#include "tests/support/editor_cases.h"
#include "tests/tk_editors/fixture.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using Pos = std::pair<u64, u64>;

using namespace ktest::edkeys;

class EditorTest : public EditorsTest {
  protected:
    void SetUp() override {
        EditorsTest::SetUp();
        start_with([] {});
    }

  public:
    // Instance `view` of the editor; with the default view these serve as the adapter of the
    // shared cases in tests/support/editor_cases.h.
    static void load(const std::string& t, u64 view = 0) { editor_load(view, t.data(), t.size()); }
    static std::string text(u64 view = 0) {
        std::string out(editor_text_size(view), '\0');
        out.resize(editor_text(view, out.data(), out.size()));
        return out;
    }
    static void type(const std::string& bytes, u64 view = 0) {
        ktest::decode_keys(bytes, [view](u64 code) { editor_key(view, code); });
    }
    static Pos caret(u64 view = 0) { return {editor_get(view, EW_LINE), editor_get(view, EW_COL)}; }
    static Pos anchor(u64 view = 0) {
        return {editor_get(view, EW_ANCHOR_LINE), editor_get(view, EW_ANCHOR_COL)};
    }
    static void place(Pos c, Pos a, u64 view = 0) {
        editor_set(view, EW_LINE, c.first);
        editor_set(view, EW_COL, c.second);
        editor_set(view, EW_ANCHOR_LINE, a.first);
        editor_set(view, EW_ANCHOR_COL, a.second);
    }

  protected:
    static std::string lines(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
        return s;
    }
};

TEST_F(EditorTest, LoadingSplitsLinesDropsCarriageReturnsAndCapsTheLineCount) {
    load("a\r\nb\r");
    EXPECT_EQ(editor_get(0, EW_COUNT), 2u);
    EXPECT_EQ(text(), "a\nb");
    EXPECT_EQ(editor_get(0, EW_CRLF), 1u);
    EXPECT_EQ(editor_text_size(0), 4u);
    load("");
    EXPECT_EQ(editor_get(0, EW_COUNT), 1u);
    EXPECT_EQ(editor_get(0, EW_CRLF), 0u);
    load("x\n\ny\n");
    EXPECT_EQ(editor_get(0, EW_COUNT), 4u);
    EXPECT_EQ(text(), "x\n\ny\n");

    load(lines(12000));
    EXPECT_EQ(editor_get(0, EW_COUNT), 9999u);
    EXPECT_EQ(std::string(editor_line_text(0, 9998), editor_line_len(0, 9998)), "line 9998");
    EXPECT_EQ(editor_line(0, 9999, 1), 0u);

    // The two instances are independent.
    load("first", 0);
    load("second", 1);
    EXPECT_EQ(text(0), "first");
    EXPECT_EQ(text(1), "second");
}

TEST_F(EditorTest, WordsOfOtherViewsOrPastTheLastWordReadZeroAndIgnoreWrites) {
    load("abc");
    editor_set(0, EW_COLS, 7);
    EXPECT_EQ(editor_get(0, EW_COLS), 7u);
    editor_set(0, 17, 5);
    EXPECT_EQ(editor_get(0, 17), 0u);
    editor_set(2, EW_COUNT, 5);
    EXPECT_EQ(editor_get(2, EW_COUNT), 0u);
    EXPECT_EQ(editor_line(2, 0, 1), 0u);
    // Keys, fitting and painting of a view that does not exist change nothing.
    editor_key(2, 'x');
    editor_fit_view(2, 300, 300);
    EXPECT_EQ(editor_get(2, EW_ROWS), 0u);
    EXPECT_EQ(text(), "abc");
}

TEST_F(EditorTest, KeyTable) {
    editor_set(0, EW_ROWS, 2);
    editor_set(0, EW_COLS, 40);
    ktest::run_key_cases(*this, ktest::shared_key_cases());
    // Page moves go by the two visible rows.
    const ktest::EditorKeyCase page_down[] = {
        {"page down by the visible rows",
         "a\nb\nc\nd",
         {0, 0},
         {0, 0},
         PGDN,
         "a\nb\nc\nd",
         {2, 0},
         {2, 0}},
    };
    ktest::run_key_cases(*this, page_down);
}

TEST_F(EditorTest, VerticalMovesKeepTheDesiredColumn) {
    load("0123456789ab\nxyz\n0123456789abcdef");
    place({0, 10}, {0, 10});
    type(DOWN);
    EXPECT_EQ(caret(), Pos(1, 3));
    type(DOWN);
    EXPECT_EQ(caret(), Pos(2, 10));
    // The desired column is counted in characters: two-byte characters above.
    load("\xC3\xA9\xC3\xA9\xC3\xA9\nabcdef");
    place({0, 6}, {0, 6});
    type(DOWN);
    EXPECT_EQ(caret(), Pos(1, 3));
    type(UP);
    EXPECT_EQ(caret(), Pos(0, 6));
}

TEST_F(EditorTest, UndoGroupsWordTypingAndRedoComesBack) {
    load("");
    type("abc.de");
    EXPECT_EQ(editor_get(0, EW_SNAPS), 2u);  // before "a" and before "."
    ktest::run_steps(*this, ktest::undo_redo_steps());
    EXPECT_EQ(editor_get(0, EW_MODIFIED), 1u);
}

TEST_F(EditorTest, TypingAfterAnUndoIsKeptByTheNextUndoAndRedo) {
    ktest::check_typing_after_undo(*this);
}

TEST_F(EditorTest, LoadingStartsANewUnmodifiedDocumentWithoutUndo) {
    ktest::check_load_starts_a_new_history(*this);
    type(".");
    editor_set(0, EW_MODIFIED, 1);
    load("q");
    EXPECT_EQ(editor_get(0, EW_SNAPS), 0u);
    EXPECT_EQ(editor_get(0, EW_SNAP_POS), 0u);
    EXPECT_EQ(editor_get(0, EW_MODIFIED), 0u);
    type(UNDO);
    EXPECT_EQ(text(), "q");
}

TEST_F(EditorTest, AFullSnapshotListDropsTheOldestAndStillUndoesTheLastEdit) {
    load("");
    for (int i = 0; i < 17; ++i) type(".");
    EXPECT_EQ(editor_get(0, EW_SNAPS), 16u);
    type(UNDO);
    EXPECT_EQ(text(), std::string(16, '.'));
    // Undo reaches back 15 further steps at most; the first dots are out of reach.
    for (int i = 0; i < 20; ++i) type(UNDO);
    EXPECT_FALSE(text().empty());
    EXPECT_LT(text().size(), 16u);
}

TEST_F(EditorTest, ReadOnlyRefusesEditsButCopiesAndMoves) {
    load("abc");
    editor_set(0, EW_READ_ONLY, 1);
    place({0, 3}, {0, 0});
    type(COPY);
    EXPECT_EQ(k().clipboard(), "abc");
    for (const std::string& keys : {std::string("x"), BS, DEL, ENTER, TAB, CUT, PASTE}) {
        place({0, 3}, {0, 0});
        type(keys);
        EXPECT_EQ(text(), "abc");
    }
    editor_insert(0, "zz", 2);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(editor_get(0, EW_MODIFIED), 0u);
    place({0, 0}, {0, 0});
    type(END);
    EXPECT_EQ(caret(), Pos(0, 3));
}

TEST_F(EditorTest, ClipboardCopyCutAndPasteAcrossInstances) {
    load("one two\nthree", 0);
    load("", 1);
    place({0, 4}, {0, 7});
    type(COPY);
    EXPECT_EQ(k().clipboard(), "two");
    // Copy without a selection leaves the clipboard alone.
    place({0, 1}, {0, 1});
    type(COPY);
    EXPECT_EQ(k().clipboard(), "two");
    // Cut without a selection still takes a snapshot and marks the text modified.
    const u64 snaps = editor_get(0, EW_SNAPS);
    type(CUT);
    EXPECT_EQ(editor_get(0, EW_SNAPS), snaps + 1);
    EXPECT_EQ(editor_get(0, EW_MODIFIED), 1u);
    // A cut across lines, pasted into the other instance.
    place({1, 2}, {0, 4});
    type(CUT);
    EXPECT_EQ(text(0), "one ree");
    EXPECT_EQ(k().clipboard(), "two\nth");
    type(PASTE, 1);
    EXPECT_EQ(text(1), "two\nth");
    EXPECT_EQ(caret(1), Pos(1, 2));
    // Pasting replaces the selection; undo brings it back.
    place({0, 3}, {0, 0}, 0);
    type(PASTE, 0);
    EXPECT_EQ(text(0), "two\nth ree");
    type(UNDO, 0);
    EXPECT_EQ(text(0), "one ree");
}

TEST_F(EditorTest, ACutLargerThanTheClipboardKeepsTheText) {
    // A selection that does not fit the 64 KiB buffer is copied cut; the cut then must not
    // take out text the clipboard does not hold.
    const std::string big(70000, 'q');
    load(big);
    place({0, big.size()}, {0, 0});
    type(CUT);
    EXPECT_EQ(text(), big);
    EXPECT_LT(k().clipboard().size(), big.size());
}

TEST_F(EditorTest, FailedAllocationsLoseNoText) {
    load("");
    type("abc");  // one snapshot: the empty text
    // Undo must save the current text first so that redo can come back to it; without a
    // buffer for that it does nothing rather than drop "abc".
    k().fail_alloc(0, 1000);
    type(UNDO);
    EXPECT_EQ(text(), "abc");
    // A line that cannot grow keeps its text.
    const std::string long_line(5000, 'w');
    editor_insert(0, long_line.data(), long_line.size());
    EXPECT_EQ(text(), "abc");
    k().fail_alloc(0, 0);
    type(UNDO);
    EXPECT_EQ(text(), "");
    type(REDO);
    EXPECT_EQ(text(), "abc");
    editor_insert(0, long_line.data(), long_line.size());
    EXPECT_EQ(text(), "abc" + long_line);
}

TEST_F(EditorTest, GeometryAtScaleOneAndTwo) {
    for (std::uint32_t scale : {1u, 2u}) {
        restart();
        start_with([] {}, scale);
        const u64 s = display_mono_px();
        const u64 cell = wlib_digit_width(s) == 0 ? 8 : wlib_digit_width(s);
        EXPECT_EQ(editor_scale(), scale);
        EXPECT_EQ(editor_line_px(), wlib_line_height(s) + 2 * scale) << scale;
        EXPECT_EQ(editor_cell_px(), cell);
        EXPECT_EQ(editor_bar_width(), 12u * scale);
        load("a");
        EXPECT_EQ(editor_gutter_px(0), 3 * cell + 10 * scale) << scale;
        load(lines(999));
        EXPECT_EQ(editor_gutter_px(0), 3 * cell + 10 * scale);
        load(lines(1000));
        EXPECT_EQ(editor_gutter_px(0), 4 * cell + 10 * scale);
        editor_set(0, EW_SYNTAX, EDITOR_NO_GUTTER);
        EXPECT_EQ(editor_gutter_px(0), 0u);
        editor_set(0, EW_SYNTAX, 0);
    }
}

TEST_F(EditorTest, FittingAViewToABox) {
    load("a");
    const u64 lh = editor_line_px(), cw = editor_cell_px();
    const u64 g = editor_gutter_px(0), bar = editor_bar_width();
    editor_fit_view(0, 400, static_cast<i64>(4 + 5 * lh + lh - 1));
    EXPECT_EQ(editor_rows(0), 5u);
    EXPECT_EQ(editor_cols(0), (400 - g - bar - 4) / cw);
    const struct {
        i64 w, h;
        u64 rows, cols;
    } cases[] = {
        {400, 3, 1, (400 - g - bar - 4) / cw},                    // too short for a row
        {400, 4, 1, (400 - g - bar - 4) / cw},                    // h <= 4
        {static_cast<i64>(g + bar + 4), 200, (200 - 4) / lh, 1},  // no room for a column
        {static_cast<i64>(g + bar + 3), 200, (200 - 4) / lh, 1},
        {-50, -50, 1, 1},
    };
    for (const auto& c : cases) {
        editor_fit_view(0, c.w, c.h);
        EXPECT_EQ(editor_rows(0), c.rows) << c.w << "x" << c.h;
        EXPECT_EQ(editor_cols(0), c.cols) << c.w << "x" << c.h;
    }
    // Unset words read as at least one.
    editor_set(1, EW_ROWS, 0);
    editor_set(1, EW_COLS, 0);
    EXPECT_EQ(editor_rows(1), 1u);
    EXPECT_EQ(editor_cols(1), 1u);
}

TEST_F(EditorTest, FollowingTheCaretScrollsBothWays) {
    load(lines(50));
    editor_set(0, EW_ROWS, 10);
    editor_set(0, EW_COLS, 4);
    type(CTRL_END);
    EXPECT_EQ(editor_get(0, EW_TOP), 40u);
    EXPECT_EQ(editor_get(0, EW_LEFT), 4u);  // "line 49": caret at character 7
    type(CTRL_HOME);
    EXPECT_EQ(editor_get(0, EW_TOP), 0u);
    EXPECT_EQ(editor_get(0, EW_LEFT), 0u);
    // Ctrl+Up and Ctrl+Down scroll without moving the caret, within the text.
    type(CTRL_DOWN);
    EXPECT_EQ(editor_get(0, EW_TOP), 1u);
    EXPECT_EQ(caret(), Pos(0, 0));
    type(CTRL_UP + CTRL_UP);
    EXPECT_EQ(editor_get(0, EW_TOP), 0u);
    for (int i = 0; i < 60; ++i) type(CTRL_DOWN);
    EXPECT_EQ(editor_get(0, EW_TOP), 40u);
}

TEST_F(EditorTest, PointerPlacesTheCaretAndDragsExtendTheSelection) {
    load("alpha\nbeta\n\xC3\xA9t\xC3\xA9\nlast");
    editor_fit_view(0, 400, 300);
    const i64 x = 10, y = 20;
    const i64 lh = static_cast<i64>(editor_line_px()), cw = static_cast<i64>(editor_cell_px());
    const i64 tx = x + static_cast<i64>(editor_gutter_px(0)) + 2;
    // Row 1, the boundary before character 2 (half a cell rounds up).
    editor_click(0, x, y, tx + 2 * cw - cw / 2, y + 2 + lh + 1, false);
    EXPECT_EQ(caret(), Pos(1, 2));
    EXPECT_EQ(anchor(), Pos(1, 2));
    // On the row of two-byte characters the column becomes a byte offset.
    editor_click(0, x, y, tx + 2 * cw, y + 2 + 2 * lh + 1, false);
    EXPECT_EQ(caret(), Pos(2, 3));
    // Left of the text, above the first row and below the last line.
    editor_click(0, x, y, x, y, false);
    EXPECT_EQ(caret(), Pos(0, 0));
    editor_click(0, x, y, tx + 100 * cw, y + 2 + 40 * lh, false);
    EXPECT_EQ(caret(), Pos(3, 4));
    // Extending keeps the anchor; a drag grows the selection from it.
    editor_click(0, x, y, tx, y + 3, false);
    editor_drag(0, x, y, tx + 3 * cw, y + 2 + lh + 1);
    EXPECT_EQ(caret(), Pos(1, 3));
    EXPECT_EQ(anchor(), Pos(0, 0));
    editor_click(0, x, y, tx + cw, y + 3, true);
    EXPECT_EQ(caret(), Pos(0, 1));
    EXPECT_EQ(anchor(), Pos(0, 0));
}

TEST_F(EditorTest, ScrollbarColumnTakesClicksOnlyWhenTheTextOverflows) {
    const i64 x = 0, y = 0, w = 300;
    const i64 bar = static_cast<i64>(editor_bar_width());
    const i64 lh = static_cast<i64>(editor_line_px());
    const i64 h = 4 + 10 * lh;
    load(lines(5));
    editor_fit_view(0, w, h);
    ASSERT_EQ(editor_rows(0), 10u);
    // The text fits: a press in the bar column places the caret.
    EXPECT_FALSE(editor_scrollbar_click(0, x, y, w, h, w - 2, 2 + 2 * lh));
    load(lines(110));
    editor_fit_view(0, w, h);
    const i64 t = h - 2 - bar;
    const struct {
        i64 px, py;
        bool taken;
        u64 top;
    } cases[] = {
        {w - 2, 0, true, 0},                 // the very top
        {w - bar - 1, 1 + t / 2, true, 50},  // the bar column's left edge, half way
        {w - 1, 1 + t, true, 100},           // the track's end
        {w - 1, h + 50, true, 100},          // below it
        {w - bar - 2, 10, false, 100},       // left of the column
        {w, 10, false, 100},                 // right of the box
    };
    for (const auto& c : cases) {
        EXPECT_EQ(editor_scrollbar_click(0, x, y, w, h, c.px, c.py), c.taken)
            << c.px << "," << c.py;
        EXPECT_EQ(editor_get(0, EW_TOP), c.top) << c.px << "," << c.py;
    }
    // A box too short for a track takes no scrollbar clicks.
    const i64 short_h = bar + 2;
    editor_fit_view(0, w, short_h);
    editor_set(0, EW_TOP, 7);
    EXPECT_FALSE(editor_scrollbar_click(0, x, y, w, short_h, w - 2, 1));
    EXPECT_EQ(editor_get(0, EW_TOP), 7u);
}

}  // namespace
