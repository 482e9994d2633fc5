// The text editor's documents: loading and serialising, the key table, undo and redo
// with their snapshots, the clipboard through the simulated kernel, read-only documents,
// the line table's and the clipboard's limits, allocation failures, and the view
// geometry, scrolling and caret placement from the pointer.
#include <string>
#include <utility>
#include <vector>

#include "lib/wlib/clipboard.h"
#include "lib/wlib/widgets/wlib_editor.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_win.h"
#include "platform/window.h"
#include "tests/support/editor_cases.h"
#include "tests/wlib_widgets/fixture.h"

namespace {

using u64 = std::uint64_t;
using Pos = std::pair<u64, u64>;

using namespace ktest::edkeys;

// Each test gets a 300 by 200 code editor at (10, 10) that shows document 0. Keys go in through
// the widget, while text, caret and anchor are read back from the document itself, so a test
// covers the way from one to the other.
class EditorTest : public WidgetTest {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        begin();
        wd_ = widget(WK_CODE_EDITOR, 10, 10, 300, 200, nullptr, true);
        // The two links are separate. WD_VALUE tells the widget which document its keys, clicks
        // and painting act on; the bind below tells the document which widget's view has to follow
        // its caret.
        wlib_wd_set(wd_, WD_VALUE, 0);
        wlib_editor_bind(0, wd_);
    }

  public:
    // Document 0 through its bound widget; these serve as the adapter of the shared cases in
    // tests/support/editor_cases.h.
    static void load(const std::string& t) { wlib_editor_load(0, t.data(), t.size()); }
    // The reported size is room enough, not always the exact length: after loading "a\r\nb\r" it
    // is 4 while 3 bytes are written. The second resize cuts the string to what was written.
    static std::string text(u64 doc = 0) {
        std::string out(wlib_editor_text_size(doc), '\0');
        out.resize(wlib_editor_text(doc, out.data(), out.size()));
        return out;
    }
    // Calls the editor's key handler directly, past the window's key dispatch, so neither a window
    // nor the focus is needed. One string may mix characters and key names, as in DOWN + LEFT.
    void type(const std::string& bytes) const {
        ktest::decode_keys(bytes, [this](u64 code) { wlib_editor_key(wd_, code); });
    }
    static Pos caret() { return {wlib_editor_get(0, ED_LINE), wlib_editor_get(0, ED_COL)}; }
    static Pos anchor() {
        return {wlib_editor_get(0, ED_ANCHOR_LINE), wlib_editor_get(0, ED_ANCHOR_COL)};
    }
    // Caret first, then anchor; equal positions mean no selection. The words are written as given,
    // with no check against the text, so a test can also place them outside it.
    static void place(Pos c, Pos a) {
        wlib_editor_set(0, ED_LINE, c.first);
        wlib_editor_set(0, ED_COL, c.second);
        wlib_editor_set(0, ED_ANCHOR_LINE, a.first);
        wlib_editor_set(0, ED_ANCHOR_COL, a.second);
    }

  protected:
    u64 wd_ = 0;
};

TEST_F(EditorTest, LoadingSplitsLinesAndDropsCarriageReturns) {
    // The carriage return at the very end has no line feed after it and is dropped as well,
    // leaving two lines.
    load("a\r\nb\r");
    EXPECT_EQ(wlib_editor_get(0, ED_COUNT), 2u);
    EXPECT_EQ(text(), "a\nb");
    EXPECT_EQ(wlib_editor_get(0, ED_CRLF), 1u);
    EXPECT_EQ(wlib_editor_text_size(0), 4u);
    // Even an empty text has one line, so the caret has a line to stand on.
    load("");
    EXPECT_EQ(wlib_editor_get(0, ED_COUNT), 1u);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(wlib_editor_get(0, ED_CRLF), 0u);
    // The final line feed opens a fourth, empty line, which is why the text comes back with that
    // line feed.
    load("x\n\ny\n");
    EXPECT_EQ(wlib_editor_get(0, ED_COUNT), 4u);
    EXPECT_EQ(text(), "x\n\ny\n");
    char small[3];
    // A buffer that is too small gets the first bytes that fit and no terminator; the return value
    // is the number written.
    EXPECT_EQ(wlib_editor_text(0, small, sizeof small), 3u);
    EXPECT_EQ(std::string(small, 3), "x\n\n");
    // Loading puts the caret at the start.
    place({2, 1}, {0, 0});
    load("q");
    EXPECT_EQ(caret(), Pos(0, 0));
    EXPECT_EQ(anchor(), Pos(0, 0));
}

TEST_F(EditorTest, LoadingStartsANewUnmodifiedDocumentWithoutUndo) {
    ktest::check_load_starts_a_new_history(*this);
    // The earlier document's snapshots and modified flag are gone after a load.
    type(".");
    wlib_editor_set(0, ED_MODIFIED, 1);
    load("q");
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), 0u);
    EXPECT_EQ(wlib_editor_get(0, ED_SNAP_POS), 0u);
    EXPECT_EQ(wlib_editor_get(0, ED_MODIFIED), 0u);
    // The widget's own undo key is as powerless on the new document.
    type(UNDO);
    EXPECT_EQ(text(), "q");
}

TEST_F(EditorTest, ALongTextKeepsTheFirst9999Lines) {
    std::string t;
    for (int i = 0; i < 12000; ++i) t += std::to_string(i) + "\n";
    load(t);
    EXPECT_EQ(wlib_editor_get(0, ED_COUNT), 9999u);
    // Lines are numbered from 0 and each holds its own number, so the last of the 9,999 kept reads
    // "9998".
    EXPECT_EQ(std::string(wlib_editor_line(0, 9998), wlib_editor_line_len(0, 9998)), "9998");
    // A full table refuses new lines: Enter and pasted line feeds change no line count.
    place({5, 1}, {5, 1});
    type(ENTER);
    EXPECT_EQ(wlib_editor_get(0, ED_COUNT), 9999u);
    // Only the line feed is lost: x and y both go in after the 5 on the same line, giving "5xy".
    clipboard_copy("x\ny", 3);
    type(PASTE);
    EXPECT_EQ(std::string(wlib_editor_line(0, 5), wlib_editor_line_len(0, 5)), "5xy");
    EXPECT_FALSE(wlib_editor_line_insert(0, 0));
}

TEST_F(EditorTest, Keys) {
    ktest::run_key_cases(*this, ktest::shared_key_cases());
}

TEST_F(EditorTest, TabWidthSetting) {
    // Widths of 1, 2 and 8 are taken as they are; 0 and 9 fall back to four spaces.
    for (const auto& [setting, spaces] :
         {std::pair<u64, u64>{0, 4}, {1, 1}, {2, 2}, {8, 8}, {9, 4}}) {
        load("");
        wlib_editor_set(0, ED_TAB, setting);
        type(TAB);
        EXPECT_EQ(text(), std::string(spaces, ' ')) << setting;
    }
}

TEST_F(EditorTest, VerticalMovesKeepTheDesiredColumn) {
    load("0123456789ab\nxyz\n0123456789abcdef");
    place({0, 10}, {0, 10});
    type(DOWN);
    EXPECT_EQ(caret(), Pos(1, 3));
    EXPECT_EQ(wlib_editor_get(0, ED_WANT_COL), 10u);
    type(DOWN);
    EXPECT_EQ(caret(), Pos(2, 10));
    type(UP + UP);
    EXPECT_EQ(caret(), Pos(0, 10));
    // Any other key forgets the column.
    type(DOWN + LEFT);
    EXPECT_EQ(wlib_editor_get(0, ED_WANT_COL), WLIB_EDITOR_NONE);
    type(DOWN);
    EXPECT_EQ(caret(), Pos(2, 2));
    // Page moves go by the view's rows; the desired column counts characters.
    std::string t;
    for (int i = 0; i < 40; ++i) t += "\xC3\xA9\xC3\xA9\xC3\xA9\n";
    load(t);
    const u64 rows = wlib_editor_rows(wd_);
    // Caret columns are byte offsets: each é takes two bytes, so column 4 lies after two
    // characters.
    place({0, 4}, {0, 4});
    type(PGDN);
    EXPECT_EQ(caret(), Pos(rows, 4));
    type(PGDN + PGDN + PGDN + PGDN + PGDN);
    EXPECT_EQ(caret(), Pos(40, 0));  // the last line, which is empty
    // The two remembered characters outlast the stop on the empty last line and become byte column
    // 4 again.
    type(PGUP);
    EXPECT_EQ(caret(), Pos(40 - rows, 4));
}

TEST_F(EditorTest, UndoGroupsWordsAndRedoReturns) {
    load("");
    type("abc");
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), 1u);  // before the a
    type(".de");
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), 2u);  // and before the full stop
    EXPECT_EQ(text(), "abc.de");
    const auto steps = ktest::undo_redo_steps();
    ktest::run_steps(*this, steps.first(5));  // back to the start and forward to the end
    EXPECT_EQ(caret(), Pos(0, 6));
    ktest::run_steps(*this, steps.subspan(5));
    EXPECT_EQ(wlib_editor_get(0, ED_MODIFIED), 1u);
}

TEST_F(EditorTest, TypingAfterAnUndoIsKeptAndEndsTheRedoStates) {
    ktest::check_typing_after_undo(*this);
}

TEST_F(EditorTest, SixteenSnapshotsDropTheOldest) {
    load("");
    // Judged by the word grouping tested above, the first digit and each full stop take a
    // snapshot: 17 in all, one more than are kept. The state before the first digit is the one
    // that drops out.
    for (int i = 0; i < 16; ++i) type(std::string(1, static_cast<char>('0' + i % 10)) + ".");
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), 16u);
    EXPECT_EQ(wlib_editor_get(0, ED_SNAP_POS), 16u);
    const std::string before = text();
    type("-");  // one more edit drops the oldest
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), 16u);
    type(UNDO);
    EXPECT_EQ(text(), before);
    type(REDO);
    EXPECT_EQ(text(), before + "-");
    // Undo as far as it goes: the oldest states are gone.
    for (int i = 0; i < 20; ++i) type(UNDO);
    EXPECT_NE(text(), "");
    EXPECT_EQ(wlib_editor_get(0, ED_SNAP_POS), 0u);
}

TEST_F(EditorTest, CopyCutAndPaste) {
    load("ab\ncd");
    clipboard_copy("keep", 4);
    type(COPY);  // nothing selected
    EXPECT_EQ(k().clipboard(), "keep");
    // The caret is after the c and the anchor after the a, so the selection crosses the line
    // break. Cutting it joins the rest of both lines to "ad".
    place({1, 1}, {0, 1});
    type(COPY);
    EXPECT_EQ(k().clipboard(), "b\nc");
    EXPECT_EQ(text(), "ab\ncd");
    type(CUT);
    EXPECT_EQ(text(), "ad");
    EXPECT_EQ(caret(), Pos(0, 1));
    // The carriage return is dropped on pasting too, and the whole paste is undone in one step.
    clipboard_copy("X\r\nY", 4);
    type(PASTE);
    EXPECT_EQ(text(), "aX\nYd");
    EXPECT_EQ(caret(), Pos(1, 1));
    type(UNDO);
    EXPECT_EQ(text(), "ad");
    // Cut with nothing selected still takes a snapshot and marks the document.
    wlib_editor_set(0, ED_MODIFIED, 0);
    const u64 snaps = wlib_editor_get(0, ED_SNAP_POS);
    type(CUT);
    EXPECT_EQ(wlib_editor_get(0, ED_SNAP_POS), snaps + 1);
    EXPECT_EQ(wlib_editor_get(0, ED_MODIFIED), 1u);
    EXPECT_EQ(text(), "ad");
}

TEST_F(EditorTest, ACutTheClipboardCannotHoldWholeKeepsTheText) {
    // The clipboard service holds 4,096 bytes: a longer cut copies but does not delete.
    const std::string big(5000, 'q');
    load(big + "\nrest");
    // The whole first line is selected. Deleting it would lose the 904 bytes that do not fit in
    // the clipboard's 4,096.
    place({0, 5000}, {0, 0});
    type(CUT);
    EXPECT_EQ(text(), big + "\nrest");
    EXPECT_EQ(k().clipboard(), std::string(4096, 'q'));
    place({1, 4}, {1, 0});
    type(CUT);
    EXPECT_EQ(text(), big + "\n");
    EXPECT_EQ(k().clipboard(), "rest");
    // Selections beyond the editor's 65,536-byte buffer are cut at it when copied.
    const std::string huge(70000, 'h');
    load(huge);
    place({0, 70000}, {0, 0});
    type(COPY);
    EXPECT_EQ(k().clipboard(), std::string(4096, 'h'));
    type(CUT);
    EXPECT_EQ(wlib_editor_line_len(0, 0), 70000u);
}

TEST_F(EditorTest, ReadOnlyRefusesEditsButCopiesAndUndoes) {
    load("");
    type("ab.");
    wlib_editor_set(0, ED_READ_ONLY, 1);
    // Cleared after the typing, so that a refused key which still marked the document would show.
    wlib_editor_set(0, ED_MODIFIED, 0);
    const u64 snaps = wlib_editor_get(0, ED_SNAPS);
    for (const std::string& k : {std::string("x"), BS, DEL, TAB, ENTER, PASTE}) type(k);
    EXPECT_EQ(text(), "ab.");
    EXPECT_EQ(wlib_editor_get(0, ED_MODIFIED), 0u);
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), snaps);
    // The refusal also holds for a direct insert, not just for keys.
    wlib_editor_insert(0, "zz", 2);
    EXPECT_EQ(text(), "ab.");
    place({0, 2}, {0, 0});
    type(CUT);
    EXPECT_EQ(text(), "ab.");
    EXPECT_EQ(k().clipboard(), "ab");
    // Undo and redo still change the text of a read-only document: the full stop typed before goes
    // and comes back.
    type(UNDO);
    EXPECT_EQ(text(), "ab");
    type(REDO);
    EXPECT_EQ(text(), "ab.");
    // The undo saved the state with the caret placed at column 2 and the redo restored it, so LEFT
    // goes from 2 to 1, not from the end of the text.
    type(LEFT);  // moving still works
    EXPECT_EQ(caret(), Pos(0, 1));
}

TEST_F(EditorTest, UnknownDocumentsAndWordsDoNothing) {
    load("ab");
    wlib_wd_set(wd_, WD_VALUE, 2);
    type("x");
    wlib_editor_click(wd_, 100, 100);
    wlib_paint_widget(wd_);
    wlib_wd_set(wd_, WD_VALUE, 0);
    EXPECT_EQ(text(), "ab");
    // Unknown documents and unknown words read as 0, and setting them has no effect.
    EXPECT_EQ(wlib_editor_get(2, ED_COUNT), 0u);
    EXPECT_EQ(wlib_editor_get(0, 15), 0u);
    wlib_editor_set(0, 15, 7);
    wlib_editor_set(5, ED_TOP, 7);
    EXPECT_EQ(wlib_editor_text(3, nullptr, 0), 0u);
    // Words a host sets to anything are brought back onto the text before use.
    place({50, 999}, {70, 3});
    type("z");
    EXPECT_EQ(text(), "abz");
    EXPECT_EQ(caret(), Pos(0, 3));
    // Document 1 is separate.
    wlib_editor_load(1, "other", 5);
    EXPECT_EQ(text(1), "other");
    EXPECT_EQ(text(0), "abz");
}

TEST_F(EditorTest, AllocationFailuresKeepTheText) {
    const std::string line(5056, 'L');
    load(line);
    // The test rests on this: the line fills its capacity exactly (79 times 64 bytes), so one more
    // byte needs a new allocation.
    ASSERT_EQ(wlib_editor_line_cap(0, 0), 5056u);
    place({0, 5056}, {0, 5056});
    ASSERT_TRUE(wlib_editor_snapshot(0));
    // Just one allocation fails. The first a is refused with text and caret unchanged, and the
    // second goes in.
    k().fail_alloc(0, 1);
    type("a");  // the line must grow past 5,056 bytes: refused
    EXPECT_EQ(text(), line);
    EXPECT_EQ(caret(), Pos(0, 5056));
    type("a");
    EXPECT_EQ(text(), line + "a");
    // A snapshot that cannot get a buffer is not taken and changes nothing.
    load(std::string(9000, 's'));
    k().fail_alloc(0, 1);
    const u64 pos = wlib_editor_get(0, ED_SNAP_POS), snaps = wlib_editor_get(0, ED_SNAPS);
    EXPECT_FALSE(wlib_editor_snapshot(0));
    EXPECT_EQ(wlib_editor_get(0, ED_SNAP_POS), pos);
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), snaps);
    // Undo that cannot save the current state first does nothing.
    type(END + ".");  // takes a snapshot
    k().fail_alloc(0, 1);
    type(UNDO);
    EXPECT_TRUE(text() == std::string(9000, 's') + ".");
}

TEST_F(EditorTest, ViewGeometry) {
    EXPECT_EQ(wlib_editor_line_px(), wlib_line_height(display_mono_px()) + 2);
    EXPECT_EQ(wlib_editor_cell_px(), 10u);
    const u64 lp = wlib_editor_line_px();
    EXPECT_EQ(wlib_editor_rows(wd_), (200 - 4) / lp);
    // A height of 3 is less than the 4 px of margin, and 10 leaves no room for a full line; both
    // still count as one row, never zero or a wrapped-round number.
    wlib_wd_set(wd_, WD_H, 3);
    EXPECT_EQ(wlib_editor_rows(wd_), 1u);
    wlib_wd_set(wd_, WD_H, 10);
    EXPECT_EQ(wlib_editor_rows(wd_), 1u);
    wlib_wd_set(wd_, WD_H, 200);
    std::string t;
    for (int i = 0; i < 999; ++i) t += "x\n";
    // Without its last line feed the text has 999 lines, with it 1,000. The fourth digit widens
    // the gutter by one 10 px cell.
    load(t.substr(0, t.size() - 1));
    EXPECT_EQ(wlib_editor_get(0, ED_COUNT), 999u);
    EXPECT_EQ(wlib_editor_gutter_px(0), 3 * 10 + 10u);
    load(t);
    EXPECT_EQ(wlib_editor_gutter_px(0), 4 * 10 + 10u);
    wlib_editor_set(0, ED_SYNTAX, WLIB_EDITOR_NO_GUTTER);
    EXPECT_EQ(wlib_editor_gutter_px(0), 0u);
    const u64 bar = wlib_row_inner_h();
    EXPECT_EQ(wlib_editor_cols(wd_, 0), (300 - bar - 4) / 10);
    // Nothing is left for text beside the scrollbar and the margin, yet one column is reported.
    wlib_wd_set(wd_, WD_W, bar + 4);
    EXPECT_EQ(wlib_editor_cols(wd_, 0), 1u);
}

TEST_F(EditorTest, FollowingTheCaretScrollsTheView) {
    std::string t;
    for (int i = 0; i < 50; ++i) t += std::string(100, 'a' + i % 26) + "\n";
    load(t);
    const u64 rows = wlib_editor_rows(wd_), cols = wlib_editor_cols(wd_, 0);
    type(CTRL_END);
    EXPECT_EQ(caret(), Pos(50, 0));
    // The last of the 51 lines stands on the bottom row, with no empty rows below it.
    EXPECT_EQ(wlib_editor_get(0, ED_TOP), 51 - rows);
    type(CTRL_HOME);
    EXPECT_EQ(wlib_editor_get(0, ED_TOP), 0u);
    type(END);
    // The caret behind the last character needs a cell of its own, hence 100 + 1.
    EXPECT_EQ(wlib_editor_get(0, ED_LEFT), 100 + 1 - cols);
    type(HOME);
    EXPECT_EQ(wlib_editor_get(0, ED_LEFT), 0u);
    // Ctrl+Up and Ctrl+Down scroll without moving the caret.
    type(CTRL_DOWN + CTRL_DOWN);
    EXPECT_EQ(wlib_editor_get(0, ED_TOP), 2u);
    EXPECT_EQ(caret(), Pos(0, 0));
    // One step more than was scrolled down: the view stops at the top instead of wrapping below
    // zero.
    type(CTRL_UP + CTRL_UP + CTRL_UP);
    EXPECT_EQ(wlib_editor_get(0, ED_TOP), 0u);
    for (int i = 0; i < 100; ++i) type(CTRL_DOWN);
    EXPECT_EQ(wlib_editor_get(0, ED_TOP), 51 - rows);
    // Without a bound widget the view stays.
    wlib_editor_bind(0, MAXWD);
    wlib_editor_set(0, ED_TOP, 0);
    type(CTRL_END);
    EXPECT_EQ(wlib_editor_get(0, ED_TOP), 0u);
    EXPECT_EQ(wlib_editor_bound(0), MAXWD);
}

TEST_F(EditorTest, ClickPlacesTheCaretAtTheNearestCellBoundary) {
    load("abcdef\nxy\n0123456789");
    const u64 g = wlib_editor_gutter_px(0), lp = wlib_editor_line_px();
    // Text starts after the widget's left edge at 10, the gutter and a 2 px margin.
    const u64 tx = 10 + g + 2;
    struct Case {
        u64 x, y;
        Pos want;
    };
    // Cells are 10 px wide and the nearer boundary wins: 14 px gives column 1, 15 px gives column
    // 2. Points outside the text go to its nearest line and column, so 500 px along "xy" gives
    // column 2 and a click far below gives the last line.
    for (const Case& c :
         {Case{tx + 14, 10 + 3, {0, 1}}, Case{tx + 15, 10 + 3, {0, 2}}, Case{0, 0, {0, 0}},
          Case{tx + 500, 10 + 2 + lp, {1, 2}}, Case{tx + 34, 10 + 2 + 2 * lp + 5, {2, 3}},
          Case{tx + 34, 10 + 2 + 30 * lp, {2, 3}}}) {
        wlib_editor_click(wd_, c.x, c.y);
        EXPECT_EQ(caret(), c.want) << c.x << "," << c.y;
    }
    EXPECT_EQ(wlib_editor_get(0, ED_WANT_COL), WLIB_EDITOR_NONE);
}

TEST_F(EditorTest, PressCollapsesUnlessExtendingAndDragSelects) {
    // Pointer events arrive through a window, so the widget is first put into one.
    const u64 win = wlib_win_open(0, 0, 400, 300, "t", 4);
    wlib_wd_set(wd_, WD_WINDOW, win);
    load("abcdef\nxyz");
    const u64 tx = 10 + wlib_editor_gutter_px(0) + 2, lp = wlib_editor_line_px();
    wlib_on_pointer_down(win, tx + 20, 13, plat::PTR_PRIMARY);
    EXPECT_EQ(wlib_focused(), wd_);
    EXPECT_EQ(caret(), Pos(0, 2));
    EXPECT_EQ(anchor(), Pos(0, 2));
    // With the button held, a move takes only the caret along; the anchor stays where the press
    // put it.
    wlib_on_pointer_move(win, tx + 10, 13 + lp, plat::PTR_PRIMARY);
    EXPECT_EQ(caret(), Pos(1, 1));
    EXPECT_EQ(anchor(), Pos(0, 2));
    wlib_on_pointer_up(win, tx + 10, 13 + lp);
    // The extending press keeps the anchor at column 2 from the first press, so the selection now
    // runs from 2 to 5.
    wlib_on_pointer_down(win, tx + 50, 13, plat::PTR_PRIMARY | plat::PTR_EXTEND);
    EXPECT_EQ(caret(), Pos(0, 5));
    EXPECT_EQ(anchor(), Pos(0, 2));
    wlib_on_pointer_up(win, tx + 50, 13);
    wlib_on_pointer_down(win, tx, 13, plat::PTR_PRIMARY);
    EXPECT_FALSE(wlib_editor_has_selection(0));
    // Keys reach the focused editor through the key dispatch.
    wlib_on_key(win, 'Q');
    EXPECT_EQ(text(), "Qabcdef\nxyz");
}

TEST_F(EditorTest, LinePrimitives) {
    load("abc");
    EXPECT_TRUE(wlib_editor_bytes_insert(0, 0, 99, "de", 2));  // past the end: appended
    EXPECT_EQ(text(), "abcde");
    wlib_editor_bytes_delete(0, 0, 3, 99);
    EXPECT_EQ(text(), "abc");
    wlib_editor_bytes_delete(0, 0, 3, 1);  // at the end: nothing
    wlib_editor_bytes_delete(0, 0, 0, 0);
    EXPECT_EQ(text(), "abc");
    EXPECT_FALSE(wlib_editor_bytes_insert(0, 5, 0, "x", 1));  // no such line
    // Capacity goes up in steps of 64 bytes: a need of 0 leaves 64, a need of 65 gives 128, and
    // the text is kept.
    EXPECT_TRUE(wlib_editor_grow_line(0, 0, 0));
    EXPECT_EQ(wlib_editor_line_cap(0, 0), 64u);
    EXPECT_TRUE(wlib_editor_grow_line(0, 0, 65));
    EXPECT_EQ(wlib_editor_line_cap(0, 0), 128u);
    EXPECT_EQ(text(), "abc");
    // An index equal to the line count appends a line; with two lines, index 3 is past that and
    // refused.
    EXPECT_TRUE(wlib_editor_line_insert(0, 1));
    EXPECT_FALSE(wlib_editor_line_insert(0, 3));
    EXPECT_EQ(text(), "abc\n");
    wlib_editor_line_remove(0, 7);
    wlib_editor_line_remove(0, 0);
    EXPECT_EQ(text(), "");
    // Five bytes: a at 0, é at 1 and 2, z at 3 and a stray continuation byte at 4. Results are
    // byte offsets at character starts, or 5 for the line's end.
    load("a\xC3\xA9z\x80");
    EXPECT_EQ(wlib_editor_prev_char(0, 0, 3), 1u);
    EXPECT_EQ(wlib_editor_prev_char(0, 0, 0), 0u);
    // An offset past the end is brought back to the end, without also stepping over a character.
    EXPECT_EQ(wlib_editor_prev_char(0, 0, 99), 5u);
    EXPECT_EQ(wlib_editor_next_char(0, 0, 1), 3u);
    EXPECT_EQ(wlib_editor_next_char(0, 0, 3), 5u);  // the stray continuation byte joins 'z'
    EXPECT_EQ(wlib_editor_next_char(0, 0, 9), 5u);
    EXPECT_EQ(wlib_editor_char_count(0, 0, 5), 3u);
    // Offset 2 is inside the é, which already counts because its first byte lies before it.
    EXPECT_EQ(wlib_editor_char_count(0, 0, 2), 2u);
    EXPECT_EQ(wlib_editor_char_offset(0, 0, 2), 3u);
    EXPECT_EQ(wlib_editor_char_offset(0, 0, 7), 5u);
    EXPECT_EQ(wlib_editor_indent(0, 0), 0u);
    EXPECT_TRUE(wlib_editor_is_word('_'));
    // A lead byte of a multi-byte character counts as part of a word, so é does not split one.
    EXPECT_TRUE(wlib_editor_is_word(0xC3));
    EXPECT_TRUE(wlib_editor_is_word('7'));
    EXPECT_FALSE(wlib_editor_is_word('-'));
    EXPECT_EQ(wlib_editor_sel_start(0), 0u);
    place({0, 3}, {0, 1});
    EXPECT_EQ(wlib_editor_sel_start(0), 1u);
    EXPECT_EQ(wlib_editor_sel_end(0), 3u);
    wlib_editor_collapse(0);
    EXPECT_FALSE(wlib_editor_has_selection(0));
}

}  // namespace
