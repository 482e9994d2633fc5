// The text editor's documents: loading and serialising, the key table, undo and redo
// with their snapshots, the clipboard through the simulated kernel, read-only documents,
// the line table's and the clipboard's limits, allocation failures, and the view
// geometry, scrolling and caret placement from the pointer.
#include <string>
#include <utility>
#include <vector>

#include "lib/wlib/clipboard.h"
#include "lib/wlib/keys.h"
#include "lib/wlib/widgets/wlib_editor.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_win.h"
#include "platform/window.h"
#include "tests/wlib_widgets/fixture.h"

namespace {

using u64 = std::uint64_t;
using Pos = std::pair<u64, u64>;

const std::string UP = "\x1b[A", DOWN = "\x1b[B", RIGHT = "\x1b[C", LEFT = "\x1b[D";
const std::string HOME = "\x1b[H", END = "\x1b[F", DEL = "\x1b[3~", PGUP = "\x1b[5~",
                  PGDN = "\x1b[6~";
const std::string SHIFT_LEFT = "\x1b[1;2D", SHIFT_RIGHT = "\x1b[1;2C", CTRL_LEFT = "\x1b[1;5D",
                  CTRL_RIGHT = "\x1b[1;5C", CTRL_HOME = "\x1b[1;5H", CTRL_END = "\x1b[1;5F",
                  CTRL_UP = "\x1b[1;5A", CTRL_DOWN = "\x1b[1;5B", SHIFT_DOWN = "\x1b[1;2B";
const std::string UNDO = "\x1a", REDO = "\x19", COPY = "\x03", CUT = "\x18", PASTE = "\x16",
                  ALL = "\x01", BS = "\x08", ENTER = "\r", TAB = "\t";

class EditorTest : public WidgetTest {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        begin();
        wd_ = widget(WK_CODE_EDITOR, 10, 10, 300, 200, nullptr, true);
        wlib_wd_set(wd_, WD_VALUE, 0);
        wlib_editor_bind(0, wd_);
    }
    static void load(const std::string& t) { wlib_editor_load(0, t.data(), t.size()); }
    static std::string text(u64 doc = 0) {
        std::string out(wlib_editor_text_size(doc), '\0');
        out.resize(wlib_editor_text(doc, out.data(), out.size()));
        return out;
    }
    void keys(const std::string& bytes) const {
        for (unsigned char b : bytes) {
            const u64 k = keys_decode(b);
            if (k != 0) wlib_editor_key(wd_, k);
        }
        keys_decode('\0');  // leaves no modifier behind
    }
    static Pos caret() { return {wlib_editor_get(0, ED_LINE), wlib_editor_get(0, ED_COL)}; }
    static Pos anchor() {
        return {wlib_editor_get(0, ED_ANCHOR_LINE), wlib_editor_get(0, ED_ANCHOR_COL)};
    }
    static void place(Pos c, Pos a) {
        wlib_editor_set(0, ED_LINE, c.first);
        wlib_editor_set(0, ED_COL, c.second);
        wlib_editor_set(0, ED_ANCHOR_LINE, a.first);
        wlib_editor_set(0, ED_ANCHOR_COL, a.second);
    }
    u64 wd_ = 0;
};

TEST_F(EditorTest, LoadingSplitsLinesAndDropsCarriageReturns) {
    load("a\r\nb\r");
    EXPECT_EQ(wlib_editor_get(0, ED_COUNT), 2u);
    EXPECT_EQ(text(), "a\nb");
    EXPECT_EQ(wlib_editor_get(0, ED_CRLF), 1u);
    EXPECT_EQ(wlib_editor_text_size(0), 4u);
    load("");
    EXPECT_EQ(wlib_editor_get(0, ED_COUNT), 1u);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(wlib_editor_get(0, ED_CRLF), 0u);
    load("x\n\ny\n");
    EXPECT_EQ(wlib_editor_get(0, ED_COUNT), 4u);
    EXPECT_EQ(text(), "x\n\ny\n");
    char small[3];
    EXPECT_EQ(wlib_editor_text(0, small, sizeof small), 3u);
    EXPECT_EQ(std::string(small, 3), "x\n\n");
    // Loading puts the caret at the start and keeps the snapshots and the modified flag.
    wlib_editor_set(0, ED_MODIFIED, 1);
    wlib_editor_snapshot(0);
    place({2, 1}, {0, 0});
    load("q");
    EXPECT_EQ(caret(), Pos(0, 0));
    EXPECT_EQ(anchor(), Pos(0, 0));
    EXPECT_EQ(wlib_editor_get(0, ED_MODIFIED), 1u);
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), 1u);
}

TEST_F(EditorTest, ALongTextKeepsTheFirst9999Lines) {
    std::string t;
    for (int i = 0; i < 12000; ++i) t += std::to_string(i) + "\n";
    load(t);
    EXPECT_EQ(wlib_editor_get(0, ED_COUNT), 9999u);
    EXPECT_EQ(std::string(wlib_editor_line(0, 9998), wlib_editor_line_len(0, 9998)), "9998");
    // A full table refuses new lines: Enter and pasted line feeds change no line count.
    place({5, 1}, {5, 1});
    keys(ENTER);
    EXPECT_EQ(wlib_editor_get(0, ED_COUNT), 9999u);
    clipboard_copy("x\ny", 3);
    keys(PASTE);
    EXPECT_EQ(std::string(wlib_editor_line(0, 5), wlib_editor_line_len(0, 5)), "5xy");
    EXPECT_FALSE(wlib_editor_line_insert(0, 0));
}

struct KeyCase {
    const char* what;
    std::string text;
    Pos caret, anchor;
    std::string keys;
    std::string want;
    Pos want_caret, want_anchor;
};

TEST_F(EditorTest, Keys) {
    const KeyCase cases[] = {
        {"enter keeps the indentation",
         "    word",
         {0, 8},
         {0, 8},
         ENTER,
         "    word\n    ",
         {1, 4},
         {1, 4}},
        {"enter on blanks only", "  \t ", {0, 4}, {0, 4}, ENTER, "  \t \n", {1, 0}, {1, 0}},
        {"enter splits", "ab", {0, 1}, {0, 1}, ENTER, "a\nb", {1, 0}, {1, 0}},
        {"enter replaces a selection", "abcd", {0, 3}, {0, 1}, ENTER, "a\nd", {1, 0}, {1, 0}},
        {"home toggles with the indentation", "  x", {0, 2}, {0, 2}, HOME, "  x", {0, 0}, {0, 0}},
        {"home twice", "  x", {0, 2}, {0, 2}, HOME + HOME, "  x", {0, 2}, {0, 2}},
        {"home from the end", "  x", {0, 3}, {0, 3}, HOME, "  x", {0, 2}, {0, 2}},
        {"two backspaces", "abc", {0, 3}, {0, 3}, BS + "\x7f", "a", {0, 1}, {0, 1}},
        {"backspace joins", "ab\ncd", {1, 0}, {1, 0}, BS, "abcd", {0, 2}, {0, 2}},
        {"backspace at the start", "ab", {0, 0}, {0, 0}, BS, "ab", {0, 0}, {0, 0}},
        {"backspace over two bytes", "a\xC3\xA9", {0, 3}, {0, 3}, BS, "a", {0, 1}, {0, 1}},
        {"delete", "a\xC3\xA9!", {0, 1}, {0, 1}, DEL, "a!", {0, 1}, {0, 1}},
        {"delete joins", "ab\ncd", {0, 2}, {0, 2}, DEL, "abcd", {0, 2}, {0, 2}},
        {"delete at the very end", "ab\ncd", {1, 2}, {1, 2}, DEL, "ab\ncd", {1, 2}, {1, 2}},
        {"delete a selection across lines",
         "ab\ncd\nef",
         {0, 1},
         {2, 1},
         DEL,
         "af",
         {0, 1},
         {0, 1}},
        {"tab is spaces", "x", {0, 0}, {0, 0}, TAB, "    x", {0, 4}, {0, 4}},
        {"left wraps to the line above", "ab\ncd", {1, 0}, {1, 0}, LEFT, "ab\ncd", {0, 2}, {0, 2}},
        {"right wraps to the line below",
         "ab\ncd",
         {0, 2},
         {0, 2},
         RIGHT,
         "ab\ncd",
         {1, 0},
         {1, 0}},
        {"left steps over a character",
         "a\xC3\xA9",
         {0, 3},
         {0, 3},
         LEFT,
         "a\xC3\xA9",
         {0, 1},
         {0, 1}},
        {"left collapses to the start", "abcd", {0, 3}, {0, 1}, LEFT, "abcd", {0, 1}, {0, 1}},
        {"right collapses to the end", "abcd", {0, 1}, {0, 3}, RIGHT, "abcd", {0, 3}, {0, 3}},
        {"shift extends", "abcd", {0, 2}, {0, 2}, SHIFT_LEFT + SHIFT_LEFT, "abcd", {0, 0}, {0, 2}},
        {"shift-right extends", "abcd", {0, 1}, {0, 1}, SHIFT_RIGHT, "abcd", {0, 2}, {0, 1}},
        {"word left",
         "foo bar_1  baz",
         {0, 14},
         {0, 14},
         CTRL_LEFT,
         "foo bar_1  baz",
         {0, 11},
         {0, 11}},
        {"word left twice",
         "foo bar_1  baz",
         {0, 14},
         {0, 14},
         CTRL_LEFT + CTRL_LEFT,
         "foo bar_1  baz",
         {0, 4},
         {0, 4}},
        {"word left at column 0", "ab\ncd", {1, 0}, {1, 0}, CTRL_LEFT, "ab\ncd", {0, 2}, {0, 2}},
        {"word right",
         "foo bar_1  baz",
         {0, 0},
         {0, 0},
         CTRL_RIGHT,
         "foo bar_1  baz",
         {0, 4},
         {0, 4}},
        {"word right at the end", "ab\ncd", {0, 2}, {0, 2}, CTRL_RIGHT, "ab\ncd", {1, 0}, {1, 0}},
        {"word right over multibyte letters",
         "\xC3\xA9t\xC3\xA9 x",
         {0, 0},
         {0, 0},
         CTRL_RIGHT,
         "\xC3\xA9t\xC3\xA9 x",
         {0, 6},
         {0, 6}},
        {"end", "ab\ncde", {1, 0}, {1, 0}, END, "ab\ncde", {1, 3}, {1, 3}},
        {"ctrl-end and ctrl-home", "ab\ncde", {0, 1}, {0, 1}, CTRL_END, "ab\ncde", {1, 3}, {1, 3}},
        {"ctrl-home", "ab\ncde", {1, 2}, {1, 2}, CTRL_HOME, "ab\ncde", {0, 0}, {0, 0}},
        {"select all", "ab\ncde", {0, 1}, {0, 1}, ALL, "ab\ncde", {1, 3}, {0, 0}},
        {"select all and type", "ab\ncde", {0, 1}, {0, 1}, ALL + "z", "z", {0, 1}, {0, 1}},
        {"typing replaces a selection", "abcd", {0, 1}, {0, 3}, "X", "aXd", {0, 2}, {0, 2}},
        {"typed bytes 128..255", "", {0, 0}, {0, 0}, "\xC3\xA9", "\xC3\xA9", {0, 2}, {0, 2}},
        {"control bytes are ignored", "ab", {0, 1}, {0, 1}, "\x02\x1f", "ab", {0, 1}, {0, 1}},
        {"up from the first line", "ab\ncd", {0, 1}, {0, 1}, UP, "ab\ncd", {0, 1}, {0, 1}},
        {"down to a shorter line", "abcd\nx", {0, 3}, {0, 3}, DOWN, "abcd\nx", {1, 1}, {1, 1}},
        {"shift-down extends",
         "abcd\nxyz",
         {0, 2},
         {0, 2},
         SHIFT_DOWN,
         "abcd\nxyz",
         {1, 2},
         {0, 2}},
    };
    for (const KeyCase& c : cases) {
        load(c.text);
        place(c.caret, c.anchor);
        keys(c.keys);
        EXPECT_EQ(text(), c.want) << c.what;
        EXPECT_EQ(caret(), c.want_caret) << c.what;
        EXPECT_EQ(anchor(), c.want_anchor) << c.what;
    }
}

TEST_F(EditorTest, TabWidthSetting) {
    for (const auto& [setting, spaces] :
         {std::pair<u64, u64>{0, 4}, {1, 1}, {2, 2}, {8, 8}, {9, 4}}) {
        load("");
        wlib_editor_set(0, ED_TAB, setting);
        keys(TAB);
        EXPECT_EQ(text(), std::string(spaces, ' ')) << setting;
    }
}

TEST_F(EditorTest, VerticalMovesKeepTheDesiredColumn) {
    load("0123456789ab\nxyz\n0123456789abcdef");
    place({0, 10}, {0, 10});
    keys(DOWN);
    EXPECT_EQ(caret(), Pos(1, 3));
    EXPECT_EQ(wlib_editor_get(0, ED_WANT_COL), 10u);
    keys(DOWN);
    EXPECT_EQ(caret(), Pos(2, 10));
    keys(UP + UP);
    EXPECT_EQ(caret(), Pos(0, 10));
    // Any other key forgets the column.
    keys(DOWN + LEFT);
    EXPECT_EQ(wlib_editor_get(0, ED_WANT_COL), WLIB_EDITOR_NONE);
    keys(DOWN);
    EXPECT_EQ(caret(), Pos(2, 2));
    // Page moves go by the view's rows; the desired column counts characters.
    std::string t;
    for (int i = 0; i < 40; ++i) t += "\xC3\xA9\xC3\xA9\xC3\xA9\n";
    load(t);
    const u64 rows = wlib_editor_rows(wd_);
    place({0, 4}, {0, 4});
    keys(PGDN);
    EXPECT_EQ(caret(), Pos(rows, 4));
    keys(PGDN + PGDN + PGDN + PGDN + PGDN);
    EXPECT_EQ(caret(), Pos(40, 0));  // the last line, which is empty
    keys(PGUP);
    EXPECT_EQ(caret(), Pos(40 - rows, 4));
}

TEST_F(EditorTest, UndoGroupsWordsAndRedoReturns) {
    load("");
    keys("abc");
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), 1u);  // before the a
    keys(".de");
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), 2u);  // and before the full stop
    EXPECT_EQ(text(), "abc.de");
    keys(UNDO);
    EXPECT_EQ(text(), "abc");
    keys(UNDO);
    EXPECT_EQ(text(), "");
    keys(UNDO);
    EXPECT_EQ(text(), "");
    keys(REDO);
    EXPECT_EQ(text(), "abc");
    keys(REDO);
    EXPECT_EQ(text(), "abc.de");
    EXPECT_EQ(caret(), Pos(0, 6));
    keys(REDO);
    EXPECT_EQ(text(), "abc.de");
    EXPECT_EQ(wlib_editor_get(0, ED_MODIFIED), 1u);
}

TEST_F(EditorTest, TypingAfterAnUndoIsKeptAndEndsTheRedoStates) {
    load("");
    keys("abc.de");
    keys(UNDO);
    ASSERT_EQ(text(), "abc");
    keys("x");  // a word byte, typed while a redo state exists
    EXPECT_EQ(text(), "abcx");
    keys(REDO);
    EXPECT_EQ(text(), "abcx");  // nothing to redo: the typed letter stays
    keys(UNDO);
    EXPECT_EQ(text(), "abc");
    keys(REDO);
    EXPECT_EQ(text(), "abcx");
}

TEST_F(EditorTest, SixteenSnapshotsDropTheOldest) {
    load("");
    for (int i = 0; i < 16; ++i) keys(std::string(1, static_cast<char>('0' + i % 10)) + ".");
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), 16u);
    EXPECT_EQ(wlib_editor_get(0, ED_SNAP_POS), 16u);
    const std::string before = text();
    keys("-");  // one more edit drops the oldest
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), 16u);
    keys(UNDO);
    EXPECT_EQ(text(), before);
    keys(REDO);
    EXPECT_EQ(text(), before + "-");
    // Undo as far as it goes: the oldest states are gone.
    for (int i = 0; i < 20; ++i) keys(UNDO);
    EXPECT_NE(text(), "");
    EXPECT_EQ(wlib_editor_get(0, ED_SNAP_POS), 0u);
}

TEST_F(EditorTest, CopyCutAndPaste) {
    load("ab\ncd");
    clipboard_copy("keep", 4);
    keys(COPY);  // nothing selected
    EXPECT_EQ(k().clipboard(), "keep");
    place({1, 1}, {0, 1});
    keys(COPY);
    EXPECT_EQ(k().clipboard(), "b\nc");
    EXPECT_EQ(text(), "ab\ncd");
    keys(CUT);
    EXPECT_EQ(text(), "ad");
    EXPECT_EQ(caret(), Pos(0, 1));
    clipboard_copy("X\r\nY", 4);
    keys(PASTE);
    EXPECT_EQ(text(), "aX\nYd");
    EXPECT_EQ(caret(), Pos(1, 1));
    keys(UNDO);
    EXPECT_EQ(text(), "ad");
    // Cut with nothing selected still takes a snapshot and marks the document.
    wlib_editor_set(0, ED_MODIFIED, 0);
    const u64 snaps = wlib_editor_get(0, ED_SNAP_POS);
    keys(CUT);
    EXPECT_EQ(wlib_editor_get(0, ED_SNAP_POS), snaps + 1);
    EXPECT_EQ(wlib_editor_get(0, ED_MODIFIED), 1u);
    EXPECT_EQ(text(), "ad");
}

TEST_F(EditorTest, ACutTheClipboardCannotHoldWholeKeepsTheText) {
    // The clipboard service holds 4,096 bytes: a longer cut copies but does not delete.
    const std::string big(5000, 'q');
    load(big + "\nrest");
    place({0, 5000}, {0, 0});
    keys(CUT);
    EXPECT_EQ(text(), big + "\nrest");
    EXPECT_EQ(k().clipboard(), std::string(4096, 'q'));
    place({1, 4}, {1, 0});
    keys(CUT);
    EXPECT_EQ(text(), big + "\n");
    EXPECT_EQ(k().clipboard(), "rest");
    // Selections beyond the editor's 65,536-byte buffer are cut at it when copied.
    const std::string huge(70000, 'h');
    load(huge);
    place({0, 70000}, {0, 0});
    keys(COPY);
    EXPECT_EQ(k().clipboard(), std::string(4096, 'h'));
    keys(CUT);
    EXPECT_EQ(wlib_editor_line_len(0, 0), 70000u);
}

TEST_F(EditorTest, ReadOnlyRefusesEditsButCopiesAndUndoes) {
    load("");
    keys("ab.");
    wlib_editor_set(0, ED_READ_ONLY, 1);
    wlib_editor_set(0, ED_MODIFIED, 0);
    const u64 snaps = wlib_editor_get(0, ED_SNAPS);
    for (const std::string& k : {std::string("x"), BS, DEL, TAB, ENTER, PASTE}) keys(k);
    EXPECT_EQ(text(), "ab.");
    EXPECT_EQ(wlib_editor_get(0, ED_MODIFIED), 0u);
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), snaps);
    wlib_editor_insert(0, "zz", 2);
    EXPECT_EQ(text(), "ab.");
    place({0, 2}, {0, 0});
    keys(CUT);
    EXPECT_EQ(text(), "ab.");
    EXPECT_EQ(k().clipboard(), "ab");
    keys(UNDO);
    EXPECT_EQ(text(), "ab");
    keys(REDO);
    EXPECT_EQ(text(), "ab.");
    keys(LEFT);  // moving still works
    EXPECT_EQ(caret(), Pos(0, 1));
}

TEST_F(EditorTest, UnknownDocumentsAndWordsDoNothing) {
    load("ab");
    wlib_wd_set(wd_, WD_VALUE, 2);
    keys("x");
    wlib_editor_click(wd_, 100, 100);
    wlib_paint_widget(wd_);
    wlib_wd_set(wd_, WD_VALUE, 0);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(wlib_editor_get(2, ED_COUNT), 0u);
    EXPECT_EQ(wlib_editor_get(0, 15), 0u);
    wlib_editor_set(0, 15, 7);
    wlib_editor_set(5, ED_TOP, 7);
    EXPECT_EQ(wlib_editor_text(3, nullptr, 0), 0u);
    // Words a host sets to anything are brought back onto the text before use.
    place({50, 999}, {70, 3});
    keys("z");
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
    ASSERT_EQ(wlib_editor_line_cap(0, 0), 5056u);
    place({0, 5056}, {0, 5056});
    ASSERT_TRUE(wlib_editor_snapshot(0));
    const u64 snaps = wlib_editor_get(0, ED_SNAPS);
    k().fail_alloc(0, 1);
    keys("a");  // the line must grow past 5,056 bytes: refused
    EXPECT_EQ(text(), line);
    EXPECT_EQ(caret(), Pos(0, 5056));
    keys("a");
    EXPECT_EQ(text(), line + "a");
    // A snapshot that cannot get a buffer is not taken and changes nothing.
    load(std::string(9000, 's'));
    k().fail_alloc(0, 1);
    const u64 pos = wlib_editor_get(0, ED_SNAP_POS);
    EXPECT_FALSE(wlib_editor_snapshot(0));
    EXPECT_EQ(wlib_editor_get(0, ED_SNAP_POS), pos);
    EXPECT_EQ(wlib_editor_get(0, ED_SNAPS), snaps);
    // Undo that cannot save the current state first does nothing.
    keys(END + ".");  // takes a snapshot
    k().fail_alloc(0, 1);
    keys(UNDO);
    EXPECT_TRUE(text() == std::string(9000, 's') + ".");
}

TEST_F(EditorTest, ViewGeometry) {
    EXPECT_EQ(wlib_editor_line_px(), wlib_line_height(display_mono_px()) + 2);
    EXPECT_EQ(wlib_editor_cell_px(), 10u);
    const u64 lp = wlib_editor_line_px();
    EXPECT_EQ(wlib_editor_rows(wd_), (200 - 4) / lp);
    wlib_wd_set(wd_, WD_H, 3);
    EXPECT_EQ(wlib_editor_rows(wd_), 1u);
    wlib_wd_set(wd_, WD_H, 10);
    EXPECT_EQ(wlib_editor_rows(wd_), 1u);
    wlib_wd_set(wd_, WD_H, 200);
    std::string t;
    for (int i = 0; i < 999; ++i) t += "x\n";
    load(t.substr(0, t.size() - 1));
    EXPECT_EQ(wlib_editor_get(0, ED_COUNT), 999u);
    EXPECT_EQ(wlib_editor_gutter_px(0), 3 * 10 + 10u);
    load(t);
    EXPECT_EQ(wlib_editor_gutter_px(0), 4 * 10 + 10u);
    wlib_editor_set(0, ED_SYNTAX, WLIB_EDITOR_NO_GUTTER);
    EXPECT_EQ(wlib_editor_gutter_px(0), 0u);
    const u64 bar = wlib_row_inner_h();
    EXPECT_EQ(wlib_editor_cols(wd_, 0), (300 - bar - 4) / 10);
    wlib_wd_set(wd_, WD_W, bar + 4);
    EXPECT_EQ(wlib_editor_cols(wd_, 0), 1u);
}

TEST_F(EditorTest, FollowingTheCaretScrollsTheView) {
    std::string t;
    for (int i = 0; i < 50; ++i) t += std::string(100, 'a' + i % 26) + "\n";
    load(t);
    const u64 rows = wlib_editor_rows(wd_), cols = wlib_editor_cols(wd_, 0);
    keys(CTRL_END);
    EXPECT_EQ(caret(), Pos(50, 0));
    EXPECT_EQ(wlib_editor_get(0, ED_TOP), 51 - rows);
    keys(CTRL_HOME);
    EXPECT_EQ(wlib_editor_get(0, ED_TOP), 0u);
    keys(END);
    EXPECT_EQ(wlib_editor_get(0, ED_LEFT), 100 + 1 - cols);
    keys(HOME);
    EXPECT_EQ(wlib_editor_get(0, ED_LEFT), 0u);
    // Ctrl+Up and Ctrl+Down scroll without moving the caret.
    keys(CTRL_DOWN + CTRL_DOWN);
    EXPECT_EQ(wlib_editor_get(0, ED_TOP), 2u);
    EXPECT_EQ(caret(), Pos(0, 0));
    keys(CTRL_UP + CTRL_UP + CTRL_UP);
    EXPECT_EQ(wlib_editor_get(0, ED_TOP), 0u);
    for (int i = 0; i < 100; ++i) keys(CTRL_DOWN);
    EXPECT_EQ(wlib_editor_get(0, ED_TOP), 51 - rows);
    // Without a bound widget the view stays.
    wlib_editor_bind(0, MAXWD);
    wlib_editor_set(0, ED_TOP, 0);
    keys(CTRL_END);
    EXPECT_EQ(wlib_editor_get(0, ED_TOP), 0u);
    EXPECT_EQ(wlib_editor_bound(0), MAXWD);
}

TEST_F(EditorTest, ClickPlacesTheCaretAtTheNearestCellBoundary) {
    load("abcdef\nxy\n0123456789");
    const u64 g = wlib_editor_gutter_px(0), lp = wlib_editor_line_px();
    const u64 tx = 10 + g + 2;
    struct Case {
        u64 x, y;
        Pos want;
    };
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
    const u64 win = wlib_win_open(0, 0, 400, 300, "t", 4);
    wlib_wd_set(wd_, WD_WINDOW, win);
    load("abcdef\nxyz");
    const u64 tx = 10 + wlib_editor_gutter_px(0) + 2, lp = wlib_editor_line_px();
    wlib_on_pointer_down(win, tx + 20, 13, plat::PTR_PRIMARY);
    EXPECT_EQ(wlib_focused(), wd_);
    EXPECT_EQ(caret(), Pos(0, 2));
    EXPECT_EQ(anchor(), Pos(0, 2));
    wlib_on_pointer_move(win, tx + 10, 13 + lp, plat::PTR_PRIMARY);
    EXPECT_EQ(caret(), Pos(1, 1));
    EXPECT_EQ(anchor(), Pos(0, 2));
    wlib_on_pointer_up(win, tx + 10, 13 + lp);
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
    EXPECT_TRUE(wlib_editor_grow_line(0, 0, 0));
    EXPECT_EQ(wlib_editor_line_cap(0, 0), 64u);
    EXPECT_TRUE(wlib_editor_grow_line(0, 0, 65));
    EXPECT_EQ(wlib_editor_line_cap(0, 0), 128u);
    EXPECT_EQ(text(), "abc");
    EXPECT_TRUE(wlib_editor_line_insert(0, 1));
    EXPECT_FALSE(wlib_editor_line_insert(0, 3));
    EXPECT_EQ(text(), "abc\n");
    wlib_editor_line_remove(0, 7);
    wlib_editor_line_remove(0, 0);
    EXPECT_EQ(text(), "");
    load("a\xC3\xA9z\x80");
    EXPECT_EQ(wlib_editor_prev_char(0, 0, 3), 1u);
    EXPECT_EQ(wlib_editor_prev_char(0, 0, 0), 0u);
    EXPECT_EQ(wlib_editor_prev_char(0, 0, 99), 5u);
    EXPECT_EQ(wlib_editor_next_char(0, 0, 1), 3u);
    EXPECT_EQ(wlib_editor_next_char(0, 0, 3), 5u);  // the stray continuation byte joins 'z'
    EXPECT_EQ(wlib_editor_next_char(0, 0, 9), 5u);
    EXPECT_EQ(wlib_editor_char_count(0, 0, 5), 3u);
    EXPECT_EQ(wlib_editor_char_count(0, 0, 2), 2u);
    EXPECT_EQ(wlib_editor_char_offset(0, 0, 2), 3u);
    EXPECT_EQ(wlib_editor_char_offset(0, 0, 7), 5u);
    EXPECT_EQ(wlib_editor_indent(0, 0), 0u);
    EXPECT_TRUE(wlib_editor_is_word('_'));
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
