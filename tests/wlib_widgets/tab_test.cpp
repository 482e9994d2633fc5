// The tab strip: natural widths, one or two rows, the split, shrinking with its 24-px
// floor, row heights, positions, the painter with its traces, placement in a column box,
// and switching tabs with the pointer.
#include <string>
#include <vector>

#include "lib/wlib/widgets/wlib_tab.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_win.h"
#include "platform/window.h"
#include "tests/wlib_widgets/fixture.h"

namespace {

using u64 = std::uint64_t;

class TabTest : public WidgetTest {};

std::string letters(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

TEST_F(TabTest, LayoutInOneOrTwoRows) {
    begin();
    struct Case {
        const char* what;
        std::vector<std::string> tabs;
        u64 width;
        u64 rows, split;
        std::vector<u64> w, x, row;
    };
    // Natural width = letters x 10 + 20.
    const Case cases[] = {
        {"60 60 200 in 200",
         {"aaaa", "bbbb", letters('c', 18)},
         200,
         2,
         2,
         {60, 60, 200},
         {0, 60, 0},
         {0, 0, 1}},
        {"all fit", {"aaaa", "bbbb"}, 200, 1, 1, {60, 60}, {0, 60}, {0, 0}},
        {"one tab never splits", {letters('a', 40)}, 100, 1, 1, {100}, {0}, {0}},
        {"a small tab in a shrinking row keeps 24 px",
         {letters('a', 38), "b", letters('c', 38)},
         200,
         2,
         2,
         {186, 24, 200},
         {0, 186, 0},
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        std::string text;
        for (const std::string& t : c.tabs) text += t + "\n";
        const u64 wd = widget(WK_TABS, 0, 0, c.width, 60, nullptr);
        std::vector<char> keep(text.begin(), text.end());
        keep.push_back(0);
        wlib_wd_set(wd, WD_TEXT, reinterpret_cast<u64>(keep.data()));
        EXPECT_EQ(wlib_tab_layout(wd), c.tabs.size()) << c.what;
        EXPECT_EQ(wlib_tab_rows(wd), c.rows) << c.what;
        EXPECT_EQ(wlib_tab_split(wd), c.split) << c.what;
        for (u64 i = 0; i < c.tabs.size(); ++i) {
            EXPECT_EQ(wlib_tab_natural_w(wd, i), c.tabs[i].size() * 10 + 20) << c.what << " " << i;
            EXPECT_EQ(wlib_tab_width(wd, i), c.w[i]) << c.what << " " << i;
            EXPECT_EQ(wlib_tab_x(wd, i), c.x[i]) << c.what << " " << i;
            EXPECT_EQ(wlib_tab_row_of(wd, i), c.row[i]) << c.what << " " << i;
            EXPECT_EQ(wlib_tab_y(wd, i), c.row[i] * wlib_tab_row_height(wd)) << c.what;
        }
        EXPECT_EQ(wlib_tab_natural_w(wd, 15), 0u);
        EXPECT_EQ(wlib_tab_width(wd, 15), 0u);
    }
}

TEST_F(TabTest, RowHeights) {
    begin();
    const u64 wd = widget(WK_TABS, 0, 0, 200, 60, "aaaa\nbbbb\ncccccccccccccccccc");
    EXPECT_EQ(wlib_tab_row_height_for(wd, 400), theme_get(9));
    EXPECT_EQ(wlib_tabs_height(wd, 400), theme_get(9));
    // Two rows: line height 18 + 4, rounded up to 24.
    EXPECT_EQ(wlib_tab_row_height_for(wd, 200), 24u);
    EXPECT_EQ(wlib_tabs_height(wd, 200), 48u);
    EXPECT_EQ(wlib_tab_rows_for(wd, 319), 2u);
    EXPECT_EQ(wlib_tab_rows_for(wd, 320), 1u);
    EXPECT_EQ(wlib_tabs_natural_total(), 320u);
    EXPECT_EQ(wlib_tab_row_natural_w(wd, 0), 120u);
    EXPECT_EQ(wlib_tab_row_natural_w(wd, 1), 200u);
    EXPECT_EQ(wlib_tab_row_first(wd, 1), 2u);
    // Two strips share the cache; each is measured anew.
    const u64 other = widget(WK_TABS, 0, 0, 500, 60, "x\ny");
    EXPECT_EQ(wlib_tab_layout(other), 2u);
    EXPECT_EQ(wlib_tab_layout(wd), 3u);
    EXPECT_EQ(wlib_tab_natural_w(other, 0), 30u);
}

TEST_F(TabTest, AStripInAColumnBoxTakesItsRowsHeight) {
    begin();
    const u64 win = wlib_win_open(0, 0, 300, 200, "t", 4);
    wlib_box_column(win, 0, 0, 200, 200, 0, 0);
    const u64 wd = wlib_wd_alloc(WK_TABS, "aaaa\nbbbb\ncccccccccccccccccc", 0, 0, true);
    EXPECT_EQ(wlib_wd_get(wd, WD_H), 48u);
    const u64 next = wlib_wd_alloc(WK_LABEL, "x", 0, 0, false);
    EXPECT_EQ(wlib_wd_get(next, WD_Y), 48u);
}

TEST_F(TabTest, PainterAndTraces) {
    begin(1, false, 400, 300, true);
    wlib_win_open(0, 0, 400, 300, "t", 4);
    const u64 wd = widget(WK_TABS, 0, 0, 200, 48, "aaaa\nbbbb\ncccccccccccccccccc", true);
    wlib_wd_set(wd, WD_VALUE, 1);
    k().clear_stdout();
    wlib_paint_widget(wd);
    const u64 e = 24;
    // Tab 1 (60..119, row 0) is selected: window-bg with two accent rows on top.
    EXPECT_EQ(px(90, 0), role(15));
    EXPECT_EQ(px(90, 1), role(15));
    EXPECT_EQ(px(90, 2), role(0));
    // Tab 0: panel-bg, a border line down its left edge and along its bottom row.
    EXPECT_EQ(px(30, 2), role(3));
    EXPECT_EQ(px(0, 10), role(7));
    EXPECT_EQ(px(30, e - 1), role(7));
    // The row line from the end of row 0 (x 120) to the right edge.
    EXPECT_EQ(px(150, e - 1), role(7));
    EXPECT_EQ(px(150, e - 2), role(3));
    // Labels centred, muted except on the selected tab.
    const u64 base = 12 + (e - 18) / 2;
    EXPECT_EQ(px(30, base - 6), role(2));
    EXPECT_EQ(px(90, base - 6), role(1));
    const auto tabs = lines("wlib: tab i=");
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_NE(tabs[2].find("i=2 x=0 y=24 w=200 h=24 ax="), std::string::npos) << tabs[2];
    EXPECT_NE(tabs[2].find(" nq=18 nv=18 t=cccccccccccccccccc"), std::string::npos) << tabs[2];
    EXPECT_EQ(traced_texts("wlib: text win=").size(), 3u);
}

TEST_F(TabTest, ANarrowTabIsShortenedWithDots) {
    begin(1, false, 400, 300, true);
    wlib_win_open(0, 0, 400, 300, "t", 4);
    const u64 wd = widget(
        WK_TABS, 0, 0, 200, 48,
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nbbbbbbb\ncccccccccccccccccccccccccccccccccccccc",
        true);
    wlib_paint_widget(wd);
    const auto tabs = lines("wlib: tab i=");
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(field_of(tabs[0], "w"), 400u * 200 / 490);
    EXPECT_EQ(field_of(tabs[1], "nq"), 3u);  // 24 - 8 px leave only "..."
    EXPECT_EQ(field_of(tabs[1], "nv"), 7u);
}

TEST_F(TabTest, PressAndKeysSwitchTabs) {
    begin();
    const u64 win = wlib_win_open(0, 0, 300, 200, "t", 4);
    const u64 wd = widget(WK_TABS, 0, 0, 200, 48, "aaaa\nbbbb\ncccccccccccccccccc", true);
    EXPECT_EQ(wlib_tab_at(wd, 70, 5), 1u);
    EXPECT_EQ(wlib_tab_at(wd, 130, 5), MAXWD);  // right of row 0's tabs
    EXPECT_EQ(wlib_tab_at(wd, 130, 30), 2u);
    wlib_on_pointer_down(win, 130, 30, plat::PTR_PRIMARY);
    EXPECT_EQ(wlib_wd_get(wd, WD_VALUE), 2u);
    EXPECT_EQ(wlib_result_kind(), static_cast<u64>(WK_TABS));
    EXPECT_EQ(wlib_result_value(), 2u);
    // The focused strip rings its selected tab.
    ASSERT_EQ(wlib_focused(), wd);
    clear();
    wlib_paint_widget(wd);
    EXPECT_EQ(px(0, 24 + 12), role(10));  // ring on tab 2's box (0, 24, 200, 24)
    EXPECT_EQ(px(100, 24), role(10));
    EXPECT_NE(px(100, 24 + 12), role(10));
}

}  // namespace
