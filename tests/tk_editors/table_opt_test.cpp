// The table view's options: marks and multi-select presses and keys, label rows (presses,
// hover, key skipping, a table of labels only), hover highlight, indents, compact text
// and its ellipsis, drag select with auto-scroll, drag-out, drop targets and column
// resizing.
#include <string>
#include <vector>

#include "lib/glim/app/tk_peers.h"
#include "lib/glim/app/tk_table.h"
#include "lib/glim/app/tk_table_opt.h"
#include "lib/wlib/wlib_text.h"
#include "tests/tk_editors/fixture.h"

namespace {

using plat::sim::Key;
using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u64 LIST = 31, HEADED = 32;

std::string rows_text(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "Row " + std::to_string(i) + "\tx\n";
    return s;
}

// Header "h<column>", cells "r<row>c<column>".
struct Cells {
    TkCellProvider head{fn};
    std::string buffer;
    static const char* fn(i64 row, u64 column, TkCellProvider* self) {
        auto* c = reinterpret_cast<Cells*>(self);
        c->buffer = row < 0 ? "h" + std::to_string(column)
                            : "r" + std::to_string(row) + "c" + std::to_string(column);
        return c->buffer.c_str();
    }
};

// Accepts drops on even rows and counts its calls.
struct EvenRows {
    TkRowAccept head{fn};
    int calls = 0;
    static i64 fn(u64 row, TkRowAccept* self) {
        ++reinterpret_cast<EvenRows*>(self)->calls;
        return row % 2 == 0 ? 1 : 0;
    }
};

class TableOptTest : public EditorsTest {
  protected:
    // A text table of `rows` rows, 300 x 200 dp (six rows visible at scale 1); with
    // `headed`, a provider table with a header beside it.
    void start_table(int rows = 10, std::uint32_t scale = 1) {
        text_ = rows_text(rows);
        start_with(
            [this] {
                const i64 root = tk_content_root();
                tk_text_table(root, LIST, 300, 6 * 28 + 4, 2, text_.c_str());
                if (headed_) tk_table(root, HEADED, 120, 150, 2, true, 4, &cells_.head);
            },
            scale);
    }
    i64 slot() const { return tk_table_slot(LIST); }
    TkTable& t() const { return tk_state()->tables.table[slot()]; }
    TkTable& h() const { return tk_state()->tables.table[tk_table_slot(HEADED)]; }
    // A point inside visible row r.
    std::pair<i64, i64> row_point(u64 r) const {
        const Box b = widget_box(LIST);
        return {static_cast<i64>(b.x + 40),
                static_cast<i64>(tk_table_row_y(LIST, r) + tk_table_row_h(LIST) / 2)};
    }
    void click_row(u64 r, std::uint32_t bits = plat::PTR_PRIMARY) {
        const auto [x, y] = row_point(r);
        k().pointer(handle(), plat::EV_BUTTON_DOWN, static_cast<int>(x), static_cast<int>(y), bits);
        tk_step();
        release(x, y);
        tk_step();
    }
    std::vector<u64> marked() const {
        std::vector<u64> v;
        for (u64 r = 0; r < t().rows; ++r)
            if (tk_table_is_marked(slot(), r)) v.push_back(r);
        return v;
    }
    std::string text_;
    bool headed_ = false;
    Cells cells_;
};

using Rows = std::vector<u64>;

TEST_F(TableOptTest, MarksAndRanges) {
    start_table(10);
    tk_table_mark(slot(), 3, true);
    tk_table_mark(slot(), 5, true);
    EXPECT_EQ(marked(), Rows({3, 5}));
    EXPECT_EQ(tk_table_marked_count(slot()), 2u);
    tk_table_mark(slot(), 3, false);
    EXPECT_EQ(marked(), Rows({5}));
    // A range clears first, then marks min..max of the rows that exist.
    tk_table_mark_range(slot(), 7, 2);
    EXPECT_EQ(marked(), Rows({2, 3, 4, 5, 6, 7}));
    tk_table_mark_range(slot(), 8, 50);
    EXPECT_EQ(marked(), Rows({8, 9}));
    tk_table_clear_marks(slot());
    EXPECT_EQ(tk_table_marked_count(slot()), 0u);
    // Rows from 4096 on are never marked; slots outside the registry do nothing.
    tk_table_mark(slot(), 4096, true);
    EXPECT_FALSE(tk_table_is_marked(slot(), 4096));
    EXPECT_EQ(tk_table_marked_count(slot()), 0u);
    tk_table_mark(-1, 0, true);
    tk_table_mark(TK_TABLES, 0, true);
    EXPECT_FALSE(tk_table_is_marked(-1, 0));
    // While any row is marked, the marked rows are the ones painted as selected.
    tk_table_select(LIST, 1);
    EXPECT_TRUE(tk_table_shows_selected(slot(), 1));
    tk_table_mark(slot(), 4, true);
    EXPECT_FALSE(tk_table_shows_selected(slot(), 1));
    EXPECT_TRUE(tk_table_shows_selected(slot(), 4));
}

TEST_F(TableOptTest, MultiSelectPresses) {
    start_table(10);
    t().multi_select = 1;
    click_row(1);
    EXPECT_EQ(marked(), Rows({1}));
    click_row(3, plat::PTR_PRIMARY | plat::PTR_TOGGLE);
    EXPECT_EQ(marked(), Rows({1, 3}));
    EXPECT_EQ(t().anchor, 3u);
    click_row(1, plat::PTR_PRIMARY | plat::PTR_TOGGLE);  // toggled off; the anchor moves too
    EXPECT_EQ(marked(), Rows({3}));
    EXPECT_EQ(t().anchor, 1u);
    click_row(5, plat::PTR_PRIMARY | plat::PTR_EXTEND);
    EXPECT_EQ(marked(), Rows({1, 2, 3, 4, 5}));
    EXPECT_EQ(t().anchor, 1u);
    // A plain press on a row of a marked group keeps the group (so it can be dragged).
    click_row(4);
    EXPECT_EQ(marked(), Rows({1, 2, 3, 4, 5}));
    EXPECT_EQ(t().anchor, 4u);
    // Elsewhere it starts again from the pressed row.
    click_row(0);
    EXPECT_EQ(marked(), Rows({0}));
    // Toggling and extending presses report nothing even with click activation on.
    t().activate = 1;
    const auto [x, y] = row_point(2);
    k().pointer(handle(), plat::EV_BUTTON_DOWN, static_cast<int>(x), static_cast<int>(y),
                plat::PTR_PRIMARY | plat::PTR_TOGGLE);
    EXPECT_EQ(tk_step(), 0);
    release(x, y);
    tk_step();
}

TEST_F(TableOptTest, KeysMoveTheMarksWithShiftMarkingARange) {
    start_table(10);
    t().multi_select = 1;
    click_row(2);
    key(Key::Down);
    EXPECT_EQ(tk_table_selected(LIST), 3u);
    EXPECT_EQ(marked(), Rows({3}));
    EXPECT_EQ(t().anchor, 3u);
    keys("\x1b[1;2B");  // Shift+Down
    keys("\x1b[1;2B");
    EXPECT_EQ(tk_table_selected(LIST), 5u);
    EXPECT_EQ(marked(), Rows({3, 4, 5}));
    key(Key::Up);
    EXPECT_EQ(marked(), Rows({4}));
}

TEST_F(TableOptTest, LabelRowsTakeNoPressHoverOrSelection) {
    start_table(6);
    std::vector<std::uint8_t> flags = {1, 0, 0, 1, 0, 1};
    t().row_flags = flags.data();
    t().hover = 1;
    rebuild();
    // A press on a label row does nothing.
    tk_table_select(LIST, 1);
    click_row(3);
    EXPECT_EQ(tk_table_selected(LIST), 1u);
    // Hovering it shows nothing; hovering a plain row does.
    const auto [x3, y3] = row_point(3);
    move(x3, y3);
    settle();
    EXPECT_EQ(tk_state()->tables.hover_row, -1);
    EXPECT_FALSE(tk_table_hover_shape(x3, y3));
    const auto [x4, y4] = row_point(4);
    move(x4, y4);
    settle();
    EXPECT_EQ(tk_state()->tables.hover_table, slot());
    EXPECT_EQ(tk_state()->tables.hover_row, 4);
    EXPECT_TRUE(tk_table_hover_shape(x4, y4));
    // Keys that land on a label row move on in their direction, else the other way.
    struct Case {
        u64 from;
        Key key;
        u64 to;
    };
    const Case cases[] = {
        {4, Key::Up, 2},    // over label 3 toward the start
        {2, Key::Down, 4},  // over label 3 toward the end
        {1, Key::Up, 1},    // label 0 is first: back down to row 1
        {4, Key::Down, 4},  // label 5 is last: back up to row 4
        {2, Key::Home, 1},  // Home lands on label 0, goes on to row 1
        {1, Key::End, 4},   // End lands on label 5, goes back to row 4
    };
    click_row(1);
    for (const Case& c : cases) {
        tk_table_select(LIST, c.from);
        key(c.key);
        EXPECT_EQ(tk_table_selected(LIST), c.to) << c.from;
    }
}

TEST_F(TableOptTest, ATableOfLabelRowsOnlyKeepsItsSelectionOnKeys) {
    start_table(3);
    std::vector<std::uint8_t> flags = {1, 1, 1};
    t().row_flags = flags.data();
    tk_table_select(LIST, 1);
    click_row(1);  // focuses the table; the press itself does nothing
    for (Key kk : {Key::Up, Key::Down, Key::Home, Key::End}) {
        key(kk);
        EXPECT_EQ(tk_table_selected(LIST), 1u);
    }
}

TEST_F(TableOptTest, TheHoveredRowIsPaintedInTheHoverColour) {
    start_table(6);
    t().hover = 1;
    tk_table_select(LIST, 0);
    rebuild();
    const Box b = widget_box(LIST);
    const u64 ry = tk_table_row_y(LIST, 2);
    const auto probe = [&] {
        return shown(static_cast<std::uint32_t>(b.x + 6), static_cast<std::uint32_t>(ry + 14));
    };
    const std::uint32_t before = probe();
    const auto [x, y] = row_point(2);
    move(x, y);
    settle();
    EXPECT_EQ(probe(), colour_of(UI_PAL_CONTROL_HOVER));
    EXPECT_NE(before, colour_of(UI_PAL_CONTROL_HOVER));
    // Moving off the table takes it away again.
    move(x, static_cast<i64>(b.y + b.h + 20));
    settle();
    EXPECT_EQ(tk_state()->tables.hover_row, -1);
    EXPECT_EQ(probe(), before);
}

TEST_F(TableOptTest, IndentsApplyOnlyWithIcons) {
    start_table(4);
    std::vector<std::uint8_t> indents = {0, 1, 3, 0};
    t().indents = indents.data();
    EXPECT_EQ(tk_table_indent_px(slot(), 2), 0u);
    std::vector<u64> icons(4, 0xFF336699);
    tk_set_table_icons(LIST, icons.data());
    EXPECT_EQ(tk_table_indent_px(slot(), 1), 16u);
    EXPECT_EQ(tk_table_indent_px(slot(), 2), 48u);
    EXPECT_EQ(tk_table_indent_px(slot(), 4), 0u);  // past the rows
}

TEST_F(TableOptTest, EllipsisCutsOnCharacterStarts) {
    start_table(2);
    constexpr u64 size = 15;
    const auto width = [](const std::string& s) {
        return wlib_text_width(0, size, s.data(), s.size());
    };
    const std::string fits = "Settings";
    EXPECT_EQ(tk_table_ellipsis(fits.c_str(), width(fits), size), fits.c_str());
    EXPECT_STREQ(tk_table_ellipsis("", 5, size), "");
    const std::string long_text(256, 'w');
    EXPECT_EQ(tk_table_ellipsis(long_text.c_str(), 40, size), long_text.c_str());
    EXPECT_EQ(tk_table_ellipsis(fits.c_str(), 23, size), fits.c_str());  // below 24 dp

    // One pixel too narrow: the longest prefix that leaves room for "...".
    const std::string t1 = "abcdefghij";
    const u64 w1 = width(t1) - 1;
    const std::string cut = tk_table_ellipsis(t1.c_str(), w1, size);
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    const std::string prefix = cut.substr(0, cut.size() - 3);
    EXPECT_EQ(t1.compare(0, prefix.size(), prefix), 0);
    EXPECT_LE(width(cut), w1);
    EXPECT_GT(width(t1.substr(0, prefix.size() + 1) + "..."), w1);
    // A multi-byte character is never split.
    const std::string t2 = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    for (u64 w = 24; w < width(t2); w += 3) {
        const std::string c2 = tk_table_ellipsis(t2.c_str(), w, size);
        if (c2 == t2) continue;
        EXPECT_EQ((c2.size() - 3) % 2, 0u) << w;
    }
}

TEST_F(TableOptTest, CompactTextUsesItsOwnBaselineExceptForTallRows) {
    start_table(4);
    t().compact = 1;
    EXPECT_TRUE(tk_table_compact(slot()));
    EXPECT_EQ(tk_table_text_base(LIST, 1), tk_table_compact_base(slot(), 1));
    tk_set_tall_rows(LIST, true);
    EXPECT_FALSE(tk_table_compact(slot()));
}

TEST_F(TableOptTest, CompactTextRightAlignsTheColumnsOfTheMask) {
    start_table(4);
    if (!have_fonts_) GTEST_SKIP() << "DejaVu fonts not installed";
    t().compact = 1;
    const Box b = widget_box(LIST);
    const i64 c1 = static_cast<i64>(b.x) + static_cast<i64>(tk_table_column_w(slot(), 0));
    const i64 c1_end = c1 + static_cast<i64>(tk_table_column_w(slot(), 1));
    const i64 y0 = static_cast<i64>(tk_table_row_y(LIST, 2)), y1 = y0 + 28;
    // The ink of row 2's second cell ("x"): its leftmost and rightmost columns.
    const auto ink = [&] {
        const plat::sim::Image img = k().surface(handle());
        const std::uint32_t bg =
            img.at(static_cast<std::uint32_t>(c1 + 2), static_cast<std::uint32_t>(y0 + 2)) &
            0xFFFFFFu;
        i64 lo = -1, hi = -1;
        for (i64 x = c1 + 1; x < c1_end - 1; ++x)
            for (i64 y = y0 + 4; y < y1 - 4; ++y)
                if ((img.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) &
                     0xFFFFFFu) != bg) {
                    if (lo < 0) lo = x;
                    hi = x;
                }
        return std::make_pair(lo - c1, hi - c1);
    };
    rebuild();
    const auto left = ink();
    EXPECT_GE(left.first, 10);
    EXPECT_LT(left.second, 30);
    t().right_columns = 2;
    rebuild();
    const auto right = ink();
    const i64 cw = c1_end - c1;
    EXPECT_GT(right.first, cw / 2);
    EXPECT_LE(right.second, cw - 14);
    EXPECT_GT(right.second, cw - 24);
}

TEST_F(TableOptTest, DragSelectMarksFromTheAnchorAndScrollsAtTheEdge) {
    start_table(20);
    t().multi_select = 1;
    const auto [x0, y0] = row_point(1);
    press(x0, y0);
    tk_step();
    const auto [x3, y3] = row_point(3);
    move(x3, y3, true);
    tk_step();
    EXPECT_EQ(marked(), Rows({1, 2, 3}));
    EXPECT_EQ(tk_table_selected(LIST), 3u);
    // Below the last visible row: one row further each move.
    const Box b = widget_box(LIST);
    for (int i = 0; i < 3; ++i) {
        move(x3, static_cast<i64>(b.y + b.h + 5), true);
        tk_step();
    }
    EXPECT_EQ(t().first_row, 3u);
    EXPECT_EQ(tk_table_selected(LIST), 8u);
    EXPECT_EQ(marked().back(), 8u);
    EXPECT_EQ(marked().front(), 1u);
    // A move without the button ends the drag.
    move(x3, y3, false);
    tk_step();
    move(x3, static_cast<i64>(b.y + b.h + 5), true);
    tk_step();
    EXPECT_EQ(t().first_row, 3u);
    release(x3, y3);
    tk_step();
}

TEST_F(TableOptTest, DragOutReportsOncePerDrag) {
    start_table(10);
    t().drag_out = 1;
    for (int drag = 0; drag < 2; ++drag) {
        const auto [x1, y1] = row_point(1);
        press(x1, y1);
        tk_step();
        std::vector<i64> results;
        for (u64 r : {1u, 2u, 3u, 4u}) {
            const auto [x, y] = row_point(r);
            move(x + 1, y, true);
            results.push_back(tk_step());
        }
        EXPECT_EQ(results, std::vector<i64>({0, TK_RESULT_DRAG_OUT, 0, 0})) << drag;
        EXPECT_EQ(tk_state()->tables.drag_out_id, LIST);
        EXPECT_EQ(tk_state()->tables.drag_out_row, 1);
        EXPECT_EQ(tk_table_marked_count(slot()), 0u);
        release(x1, y1);
        tk_step();
    }
}

TEST_F(TableOptTest, DropTargetsAskTheAcceptClosure) {
    start_table(6);
    EvenRows accept;
    t().drop_target = 1;
    t().accept = &accept.head;
    TkTables& tb = tk_state()->tables;
    const struct {
        u64 row;
        i64 target;
    } cases[] = {{2, 2}, {3, -1}, {4, 4}};
    for (const auto& c : cases) {
        const auto [x, y] = row_point(c.row);
        tk_table_hover_drag(x, y);
        EXPECT_EQ(tb.drop_hover_row, c.target) << c.row;
        EXPECT_EQ(tb.drop_hover_table, c.target < 0 ? -1 : slot()) << c.row;
    }
    EXPECT_EQ(accept.calls, 3);
    // The outline is drawn in the accent; a release clears it.
    const auto [x4, y4] = row_point(4);
    tk_table_hover_drag(x4, y4);
    tk_request_repaint();
    settle();
    const Box b = widget_box(LIST);
    EXPECT_EQ(shown(static_cast<std::uint32_t>(b.x + b.w / 2),
                    static_cast<std::uint32_t>(tk_table_row_y(LIST, 4))),
              colour_of(UI_PAL_ACCENT));
    press(x4, y4);
    tk_step();
    release(x4, y4);
    settle();
    EXPECT_EQ(tb.drop_hover_table, -1);
    // Without the option the closure is never asked.
    t().drop_target = 0;
    tk_table_hover_drag(x4, y4);
    EXPECT_EQ(accept.calls, 4);
    EXPECT_EQ(tb.drop_hover_table, -1);
}

TEST_F(TableOptTest, ColumnResizeKeeps48DpAndDividersAreFoundInTheHeaderOnly) {
    headed_ = true;
    start_table(3);
    TkTable& ht = h();
    ht.resizable = 1;
    ht.col_w[0] = 60;
    ht.col_w[1] = 60;
    rebuild();
    const Box b = widget_box(HEADED);
    const i64 edge = static_cast<i64>(b.x) + 60, hy = static_cast<i64>(b.y) + 10;
    EXPECT_TRUE(tk_table_divider_at(edge, hy));
    EXPECT_TRUE(tk_table_divider_at(edge + 4, hy));
    EXPECT_FALSE(tk_table_divider_at(edge + 5, hy));
    EXPECT_FALSE(tk_table_divider_at(edge, static_cast<i64>(b.y) + 31));  // below the band
    EXPECT_FALSE(tk_table_divider_at(edge + 60, hy));                     // the last column
    press(edge, hy);
    tk_step();
    move(edge + 100, hy, true);
    tk_step();
    EXPECT_EQ(ht.col_w[0], 72u);
    EXPECT_EQ(ht.col_w[1], 48u);
    move(edge - 40, hy, true);
    tk_step();
    EXPECT_EQ(ht.col_w[0], 48u);
    EXPECT_EQ(ht.col_w[1], 72u);
    release(edge - 40, hy);
    tk_step();
    move(edge + 100, hy, true);
    tk_step();
    EXPECT_EQ(ht.col_w[0], 48u);  // the release ended the resize
    // Not resizable: no divider, and a header press changes no width.
    ht.resizable = 0;
    EXPECT_FALSE(tk_table_divider_at(edge, hy));
}

}  // namespace
