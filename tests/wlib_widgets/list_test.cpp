// Lists, tables, segmented bars and dropdowns: multi-selection bits, rows shown for a
// scroll position, icons (glyphs, colour swatches, bitmap symbols), two-line rows, column
// widths and cell fitting, header hits, and short or empty widgets.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/widgets/wlib_list.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_win.h"
#include "platform/window.h"
#include "tests/wlib_widgets/fixture.h"

namespace {

using u64 = std::uint64_t;

class ListTest : public WidgetTest {
  protected:
    u64 list(const char* text, u64 count, u64 x, u64 y, u64 w, u64 h) {
        const u64 wd = widget(WK_LIST, x, y, w, h, text, true);
        wlib_wd_set(wd, WD_K9, count);
        wlib_wd_set(wd, WD_VALUE, MAXWD);
        return wd;
    }
};

class ListLookTest : public ListTest, public ::testing::WithParamInterface<Look> {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        begin(GetParam().scale, GetParam().dark, 400, 300, true);
        win_ = wlib_win_open(0, 0, 400, 300, "t", 4);
    }
    u64 win_ = 0;
};

TEST_F(ListTest, SelectionBits) {
    begin();
    std::array<std::uint8_t, 3> bits = {0, 0, 0xAA};
    const u64 wd = list("a\nb", 2, 0, 0, 100, 100);
    wlib_wd_set(wd, WD_MULTI, reinterpret_cast<u64>(bits.data()));
    wlib_wd_set(wd, WD_MULTI_BITS, 10);
    wlib_list_set_selected(wd, 3, true);
    wlib_list_set_selected(wd, 9, true);
    wlib_list_set_selected(wd, 10, true);  // beyond the count: ignored
    EXPECT_EQ(bits[0], 0x08);
    EXPECT_EQ(bits[1], 0x02);
    EXPECT_TRUE(wlib_list_is_selected(wd, 9));
    EXPECT_FALSE(wlib_list_is_selected(wd, 10));
    EXPECT_FALSE(wlib_list_is_selected(wd, 4));
    wlib_list_set_selected(wd, 3, false);
    EXPECT_EQ(bits[0], 0);
    wlib_list_set_anchor(wd, 7);
    wlib_list_select_range(wd, 2);
    EXPECT_EQ(bits[0], 0xFC);  // 2..7
    EXPECT_EQ(bits[1], 0x00);
    wlib_list_set_anchor(wd, 8);
    wlib_list_select_range(wd, 30);  // the range stops at the count
    EXPECT_EQ(bits[0], 0x00);
    EXPECT_EQ(bits[1], 0x03);
    wlib_list_clear_selection(wd);
    EXPECT_EQ(bits[1], 0);
    EXPECT_EQ(bits[2], 0xAA);  // (10 + 7) / 8 bytes only
    EXPECT_TRUE(wlib_list_shows_selected(wd, MAXWD));
    // Without a bit set nothing is selected and nothing is written.
    wlib_wd_set(wd, WD_MULTI, 0);
    wlib_list_set_selected(wd, 1, true);
    wlib_list_select_range(wd, 1);
    EXPECT_FALSE(wlib_list_is_selected(wd, 1));
}

TEST_P(ListLookTest, RowsShownForTheFirstVisibleItem) {
    const u64 d = wlib_row_h();
    const u64 wd = list("i0\ni1\ni2\ni3\ni4\ni5\ni6\ni7\ni8", 9, 10, 10, 200, 5 * d + 4);
    wlib_wd_set(wd, WD_K10, 3);
    k().clear_stdout();
    wlib_paint_widget(wd);
    const std::vector<std::string> want = {"i3", "i4", "i5", "i6", "i7"};
    EXPECT_EQ(traced_texts("wlib: text win="), want);
    // The scrollbar thumb sits in the strip at the right.
    const u64 sx = 10 + 200 - 15;
    EXPECT_EQ(px(sx, 12), role(13));
    EXPECT_GT(count_col(sx + 2 + wlib_knob_size() / 2, 11, 10 + 5 * d + 3, role(14)), 0u);
    // Row 0 of the view (item 3) at y + 2; text colour window-text on input-bg.
    const auto& l = lines("wlib: text win=");
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(field_of(l[0], "base"), wlib_text_baseline(12, d));
    EXPECT_EQ(field_of(l[0], "fg"), role(1));
    EXPECT_EQ(field_of(l[0], "bg"), role(11));
    EXPECT_EQ(field_of(l[0], "kind"), 5u);
}

TEST_P(ListLookTest, SelectedRowsByValueAndByBits) {
    const u64 d = wlib_row_h();
    std::array<std::uint8_t, 1> bits = {0x04};
    const u64 wd = list("a\nb\nc\nd", 4, 0, 0, 200, 4 * d + 4);
    wlib_wd_set(wd, WD_VALUE, 0);
    wlib_wd_set(wd, WD_MULTI, reinterpret_cast<u64>(bits.data()));
    wlib_wd_set(wd, WD_MULTI_BITS, 4);
    wlib_paint_widget(wd);
    const u64 sel = role(8);
    for (u64 row = 0; row < 4; ++row) {
        const u64 y = 2 + row * d + d - 1;  // below the row's text
        const bool on = row == 0 || row == 2;
        EXPECT_EQ(px(150, y), on ? sel : role(11)) << row;
    }
    EXPECT_EQ(count_row(2 + d - 1, 0, 200, sel), 200u - 16);  // (x + 1, w - 16)
    const auto& l = lines("wlib: text win=");
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(field_of(l[0], "fg"), theme_select_text());
    EXPECT_EQ(field_of(l[0], "bg"), sel);
    EXPECT_EQ(field_of(l[1], "fg"), role(1));
    EXPECT_EQ(field_of(l[2], "fg"), theme_select_text());
}

TEST_P(ListLookTest, ShortAndOneRowListsShowNoRowButTheirBox) {
    const u64 d = wlib_row_h();
    const u64 one = list("a\nb", 2, 0, 0, 120, d);
    EXPECT_EQ(wlib_list_visible_rows(one), 0u);
    wlib_paint_widget(one);
    EXPECT_TRUE(lines("wlib: text win=").empty());
    EXPECT_EQ(px(60, d / 2), role(11));        // the box
    EXPECT_EQ(px(120 - 15, d / 2), role(13));  // the scrollbar track
    // A list shorter than its margins paints its box and returns.
    const u64 tiny = list("a\nb", 2, 0, 100, 120, 3);
    EXPECT_EQ(wlib_list_visible_rows(tiny), 0u);
    wlib_paint_widget(tiny);
    EXPECT_TRUE(lines("wlib: text win=").empty());
}

TEST_P(ListLookTest, LongItemsAreShortenedToTheRowWidth) {
    const u64 wd = list("abcdefghijklmnopqrstuvwxyz", 1, 0, 0, 120, wlib_row_h() + 4);
    wlib_paint_widget(wd);
    const auto t = traced_texts("wlib: text win=");
    ASSERT_EQ(t.size(), 1u);
    // Room: w - 27 = 93 px, less the dots' 30: six letters.
    EXPECT_EQ(t[0], "abcdef...");
    EXPECT_EQ(field_of(lines("wlib: text win=")[0], "nv"), 26u);
}

TEST_F(ListTest, IconColumnGlyphsSwatchesAndSymbols) {
    begin();
    const u64 d = wlib_row_h();
    // Row 0: a glyph icon; row 1: a colour swatch with the item's first letter; row 2: a
    // 2 x 2 bitmap symbol scaled to the box size.
    std::vector<std::uint8_t> sym(12 + 4 * 4);
    std::memcpy(sym.data(), "ZYMB", 4);
    const std::uint32_t wh[2] = {2, 2};
    std::memcpy(sym.data() + 4, wh, 8);
    const std::uint32_t green = 0xFF00C000;
    for (int i = 0; i < 4; ++i) std::memcpy(sym.data() + 12 + 4 * i, &green, 4);
    k().register_memory(sym.data(), sym.size());
    const u64 icons[3] = {static_cast<u64>(-static_cast<std::int64_t>(0x10000 - 0xE001)), 0, 0};
    const u64 symbols[3] = {0, 0xC00000, reinterpret_cast<u64>(sym.data())};
    const u64 wd = list("glyph\nswatch\nsym", 3, 0, 0, 200, 3 * d + 4);
    wlib_wd_set(wd, WD_ROW_ICONS, reinterpret_cast<u64>(icons));
    wlib_wd_set(wd, WD_SYMBOLS, reinterpret_cast<u64>(symbols));
    EXPECT_EQ(wlib_row_icon(wd, 0), 0xE001u);
    EXPECT_EQ(wlib_row_icon(wd, 1), 0u);
    EXPECT_EQ(wlib_row_icon(wd, 7), 0u);  // beyond the count: not read
    const u64 icw = wlib_list_icon_w(wd);
    EXPECT_EQ(icw, 16u + 6);
    wlib_paint_widget(wd);
    // The glyph box (10 x 12) at the inner x in window-text.
    const u64 ix = wlib_inner_x(wd);
    EXPECT_EQ(px(ix + 5, 2 + d / 2), role(1));
    // The swatch: a 14-px square at x + 5 with the letter 's' in the best text colour.
    const u64 s = wlib_box_size();
    const u64 sy = 2 + d + 3;
    EXPECT_EQ(px(5 + 1, sy + 1), 0xC00000u);
    EXPECT_EQ(px(5 + s - 2, sy + s - 2), 0xC00000u);
    EXPECT_EQ(px(5 + 2 + 5, sy + 6), theme_text_on(0xC00000));
    // The symbol: scale min(14 / 2, 14 / 2) = 7, one 14 x 14 block of green.
    const u64 my = 2 + 2 * d + 3;
    EXPECT_EQ(px(5, my), 0x00C000u);
    EXPECT_EQ(px(5 + 13, my + 13), 0x00C000u);
    EXPECT_NE(px(5 + 14, my + 13), 0x00C000u);
    // Texts start after the icon column.
    EXPECT_EQ(px(icw + 6 + 5, 2 + d / 2), role(1));
    k().unregister_memory(sym.data());
}

TEST_F(ListTest, TwoLineRows) {
    begin(1, false, 400, 300, true);
    wlib_win_open(0, 0, 400, 300, "t", 4);
    const u64 wd = list("Main\tsecond\nalone", 2, 0, 0, 200, 100);
    wlib_wd_set(wd, WD_ICONS, 1);
    const u64 r = wlib_row_h(), lh = wlib_line_height(display_font_px());
    const u64 d = wlib_list_row_h(wd);
    EXPECT_EQ(d, lh < r ? r + lh : 2 * r);
    wlib_paint_widget(wd);
    const auto main = lines("wlib: text win=");
    const auto second = lines("wlib: text2 win=");
    ASSERT_EQ(main.size(), 2u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(field_of(main[0], "base"), wlib_text_baseline(2, d / 2));
    EXPECT_EQ(field_of(second[0], "base"), wlib_text_baseline(2 + d / 2, d / 2));
    EXPECT_EQ(field_of(second[0], "px"), theme_size_class_px(0));
    EXPECT_EQ(field_of(second[0], "fg"), role(2));
    EXPECT_NE(second[0].find(" t=second"), std::string::npos);
    EXPECT_NE(main[1].find(" t=alone"), std::string::npos);
    EXPECT_EQ(field_of(main[1], "base"), wlib_text_baseline(2 + d, d / 2));
}

TEST_F(ListTest, TableHeaderBodyCellsAndColumns) {
    begin();
    const u64 r = wlib_row_h(), hh = r + 4;
    const u64 widths[2] = {60, 80};
    const char* text = "Name\tSize\nabcdefgh\tbig\nxy\tsmall";
    const u64 wd = widget(WK_TABLE, 0, 0, 250, hh + 4 + 3 * r + 2, text, true);
    wlib_wd_set(wd, WD_K9, 3);
    wlib_wd_set(wd, WD_K11, 2);
    wlib_wd_set(wd, WD_SYMBOLS, reinterpret_cast<u64>(widths));
    wlib_wd_set(wd, WD_VALUE, 1);
    EXPECT_EQ(wlib_table_visible_rows(wd), 3u);
    EXPECT_EQ(wlib_table_column_width(wd, 1), 80u);
    EXPECT_EQ(wlib_table_column_width(wd, 2), 100u);  // beyond the column count
    wlib_paint_widget(wd);
    const u64 asc = 12;
    // Header band and labels, a divider between the columns, a line under the header.
    EXPECT_EQ(px(200, 2), role(12));
    EXPECT_EQ(px(6 + 5, 3 + asc - 6), role(1));
    EXPECT_EQ(px(66 + 5, 3 + asc - 6), role(1));
    EXPECT_EQ(px(66 - 4, 2), role(7));
    EXPECT_EQ(px(200, hh), role(7));
    // Body row 0 ("abcdefgh" fitted to 54 px without dots: five letters; "big" muted).
    const u64 ry0 = r + 5, b0 = wlib_text_baseline(ry0, r);
    EXPECT_EQ(count_row(b0 - 6, 0, 66, role(1)), 50u);
    EXPECT_EQ(count_row(b0 - 6, 66, 150, role(2)), 30u);
    // Body row 1 is the selected one: both columns in the selected-text colour.
    const u64 ry1 = ry0 + r, b1 = wlib_text_baseline(ry1, r);
    EXPECT_EQ(px(200, ry1 + 1), role(8));
    EXPECT_EQ(count_row(b1 - 6, 0, 66, theme_select_text()), 20u);
    EXPECT_EQ(count_row(b1 - 6, 66, 150, theme_select_text()), 50u);
    // Frame.
    EXPECT_EQ(px(0, 40), role(7));
    // Columns under the pointer.
    EXPECT_EQ(wlib_table_column_at(wd, 3), 0u);
    EXPECT_EQ(wlib_table_column_at(wd, 65), 0u);
    EXPECT_EQ(wlib_table_column_at(wd, 66), 1u);
    EXPECT_EQ(wlib_table_column_at(wd, 145), 1u);
    EXPECT_EQ(wlib_table_column_at(wd, 146), MAXWD);
}

TEST_F(ListTest, HeaderOnlyEmptyAndShortTables) {
    begin(1, false, 400, 300, true);
    const u64 r = wlib_row_h();
    const u64 head = widget(WK_TABLE, 0, 0, 200, 100, "Name\tSize", true);
    wlib_wd_set(head, WD_K9, 1);
    wlib_wd_set(head, WD_K11, 2);
    wlib_paint_widget(head);
    EXPECT_EQ(px(10, r + 5 + r / 2), role(11));  // no body row
    EXPECT_EQ(px(6 + 5, 3 + 6), role(1));        // the header is there
    // No items at all: no row and no thumb, whatever the scroll position.
    clear();
    const u64 empty = widget(WK_TABLE, 0, 0, 200, 100, "", true);
    wlib_wd_set(empty, WD_K10, 5);
    wlib_wd_set(empty, WD_K11, 3);
    wlib_paint_widget(empty);
    EXPECT_EQ(count_col(200 - 15 + 2 + wlib_knob_size() / 2, r + 5, 100, role(14)), 0u);
    // Lower than its header: nothing below it, and the paint ends.
    clear();
    const u64 low = widget(WK_TABLE, 0, 0, 200, 10, "H\na\nb", true);
    wlib_wd_set(low, WD_K9, 3);
    wlib_wd_set(low, WD_K11, 1);
    EXPECT_EQ(wlib_table_visible_rows(low), 0u);
    wlib_paint_widget(low);
}

TEST_F(ListTest, TableHeaderPressGivesTheColumn) {
    begin();
    const u64 win = wlib_win_open(0, 0, 300, 200, "t", 4);
    const u64 widths[3] = {50, 50, 50};
    const u64 wd = widget(WK_TABLE, 0, 0, 250, 150, "A\tB\tC\nx\ty\tz", true);
    wlib_wd_set(wd, WD_K9, 2);
    wlib_wd_set(wd, WD_K11, 3);
    wlib_wd_set(wd, WD_SYMBOLS, reinterpret_cast<u64>(widths));
    wlib_on_pointer_down(win, 6 + 50 + 10, 5, plat::PTR_PRIMARY);
    EXPECT_EQ(wlib_result_widget(), wd);
    EXPECT_EQ(wlib_result_kind(), static_cast<u64>(WK_TABLE));
    EXPECT_EQ(wlib_result_value(), 1u);
}

TEST_F(ListTest, AnIconColumnIsPartOfTheFirstColumn) {
    // Row icons move the first column's text right but no column's edges: the column
    // under the pointer is the one drawn there.
    begin();
    const u64 r = wlib_row_h(), hh = r + 4;
    const u64 widths[2] = {60, 80};
    const u64 icons[2] = {~u64{0}, ~u64{0}};
    const u64 wd = widget(WK_TABLE, 0, 0, 250, hh + 4 + 3 * r + 2, "N\tSize\nab\tcd\nef\tgh", true);
    wlib_wd_set(wd, WD_K9, 3);
    wlib_wd_set(wd, WD_K11, 2);
    wlib_wd_set(wd, WD_SYMBOLS, reinterpret_cast<u64>(widths));
    wlib_wd_set(wd, WD_ROW_ICONS, reinterpret_cast<u64>(icons));
    wlib_wd_set(wd, WD_VALUE, MAXWD);
    const u64 icw = wlib_table_icon_w(wd);
    ASSERT_GT(icw, 0u);
    wlib_paint_widget(wd);
    const u64 head = 3 + 12 - 6;
    const auto first_ink = [&](u64 y, u64 from, u64 to, u64 c) {
        for (u64 x = from; x < to; ++x)
            if (px(x, y) == c) return x;
        return MAXWD;
    };
    EXPECT_EQ(first_ink(head, 0, 62, role(1)), 6 + icw);  // "N" after the icon column
    EXPECT_EQ(first_ink(head, 63, 250, role(1)), 66u);    // "Size" at its column's edge
    const u64 body = wlib_text_baseline(r + 5, r) - 6;
    EXPECT_EQ(first_ink(body, 63, 250, role(2)), 66u);  // "cd"
    EXPECT_EQ(wlib_table_column_at(wd, 65), 0u);
    EXPECT_EQ(wlib_table_column_at(wd, 66), 1u);
    EXPECT_EQ(wlib_table_column_at(wd, 145), 1u);
    EXPECT_EQ(wlib_table_column_at(wd, 146), MAXWD);
}

TEST_F(ListTest, MultiSelectionThroughThePointer) {
    begin();
    const u64 win = wlib_win_open(0, 0, 300, 200, "t", 4);
    const u64 d = wlib_row_h();
    std::array<std::uint8_t, 1> bits = {0};
    const u64 wd = list("a\nb\nc\nd\ne", 5, 0, 0, 200, 5 * d + 4);
    wlib_wd_set(wd, WD_MULTI, reinterpret_cast<u64>(bits.data()));
    wlib_wd_set(wd, WD_MULTI_BITS, 5);
    const auto row_y = [&](u64 row) { return 2 + row * d + d / 2; };
    wlib_on_pointer_down(win, 50, row_y(1), plat::PTR_PRIMARY);
    wlib_on_pointer_up(win, 50, row_y(1));
    EXPECT_EQ(bits[0], 0x02);
    EXPECT_EQ(wlib_list_anchor(wd), 1u);
    wlib_on_pointer_down(win, 50, row_y(3), plat::PTR_PRIMARY | plat::PTR_EXTEND);
    EXPECT_EQ(bits[0], 0x0E);
    wlib_on_pointer_down(win, 50, row_y(2), plat::PTR_PRIMARY | plat::PTR_TOGGLE);
    EXPECT_EQ(bits[0], 0x0A);
    // A plain press and a drag extend from the new anchor.
    wlib_on_pointer_down(win, 50, row_y(4), plat::PTR_PRIMARY);
    wlib_on_pointer_move(win, 50, row_y(2), plat::PTR_PRIMARY);
    EXPECT_EQ(bits[0], 0x1C);
    EXPECT_EQ(wlib_wd_get(wd, WD_VALUE), 2u);
}

TEST_P(ListLookTest, BarAndDropdown) {
    const u64 h = 30, base = (h + 12) / 2;
    const u64 bar = widget(WK_BAR, 0, 0, 300, h, "One\nTwo\nSixty", true);
    wlib_wd_set(bar, WD_VALUE, 2);
    wlib_paint_widget(bar);
    // Segments from x + 4, each its text width + 16: 46, 46, 66.
    EXPECT_EQ(px(2, 1), role(3));
    EXPECT_EQ(px(50 + 20, 1), role(8));  // the second one, selected
    EXPECT_EQ(px(50 - 2, 1), role(3));
    EXPECT_EQ(count_row(base - 6, 50, 96, role(1)), 30u);
    EXPECT_EQ(px(50 + 8, base - 6), role(1));  // centred: (46 - 30) / 2 = 8
    EXPECT_EQ(count_row(base - 6, 96, 162, role(1)), 50u);

    clear();
    const u64 dd = widget(WK_DROPDOWN, 0, 100, 150, h, "alpha\nbeta", true);
    wlib_wd_set(dd, WD_VALUE, 1);
    wlib_paint_widget(dd);
    const u64 tx = wlib_pad_half();
    EXPECT_EQ(count_row(100 + base - 6, 0, 150 - 20, role(1)), 40u);
    EXPECT_EQ(px(tx + 5, 100 + base - 6), role(1));
    // The arrow: five rows narrowing by two from x + w - 16.
    for (u64 i = 0; i < 5; ++i) {
        const u64 y = 100 + h / 2 - 2 + i;
        EXPECT_EQ(count_row(y, 150 - 20, 150 - 2, role(1)), 10 - 2 * i) << i;
        EXPECT_EQ(px(150 - 16 + i, y), role(1)) << i;
    }
    // An absent item: only the box and the arrow.
    clear();
    wlib_wd_set(dd, WD_VALUE, 7);
    wlib_paint_widget(dd);
    EXPECT_EQ(count_row(100 + base - 6, 0, 150 - 20, role(1)), 0u);
    EXPECT_EQ(px(50, 100 + 2), role(4));
}

INSTANTIATE_TEST_SUITE_P(Looks, ListLookTest,
                         ::testing::Values(Look{1, false}, Look{1, true}, Look{2, false},
                                           Look{2, true}),
                         [](const auto& info) { return look_name(info.param); });

}  // namespace
