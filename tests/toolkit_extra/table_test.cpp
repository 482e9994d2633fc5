// The table and list view: cells from tab-separated text, selection across rebuilds,
// keys, wheel and scrollbar, the activation rules (and the places that must not
// activate), the registry limits, tall rows, icons and the geometry getters.
#include <string>

#include "lib/glim/app/tk_colour.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_peers.h"
#include "lib/glim/app/tk_table.h"
#include "tests/toolkit_extra/extra_fixture.h"

namespace {

using plat::sim::Key;

constexpr std::uint64_t LIST = 2, FIELD = 5, HEADED = 7;
using Results = std::pair<std::int64_t, std::int64_t>;
const Results NONE{0, 0};
const Results ONCE{static_cast<std::int64_t>(LIST), 0};

// Header text and cells of a provider table: "h<column>" and "r<row>c<column>".
struct Cells {
    TkCellProvider head{fn};
    std::string buffer;
    static const char* fn(std::int64_t row, std::uint64_t column, TkCellProvider* self) {
        auto* c = reinterpret_cast<Cells*>(self);
        c->buffer = row < 0 ? "h" + std::to_string(column)
                            : "r" + std::to_string(row) + "c" + std::to_string(column);
        return c->buffer.c_str();
    }
};

std::string rows_text(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "App " + std::to_string(i) + "\tInfo " + std::to_string(i) + "\n";
    return s;
}

class TableTest : public ExtraTest {
  protected:
    // A text table of the given text, w x h dp, under a text field.
    void start_list(std::uint32_t scale = 1, std::uint64_t w = 300, std::uint64_t h = 280,
                    bool trace = false) {
        boot_at(scale, trace);
        build_.body = [this, w, h] {
            const std::int64_t root = tk_content_root();
            tk_text_field(root, FIELD, 200, "");
            tk_text_table(root, LIST, w, h, columns_, text_.c_str());
            if (tall_) tk_set_tall_rows(LIST, true);
            if (!icons_.empty()) tk_set_table_icons(LIST, icons_.data());
            if (activate_) tk_set_table_activate(LIST, true);
            if (headed_) tk_table(root, HEADED, 300, 200, 2, true, 5, &cells_.head);
        };
        ASSERT_TRUE(start(480, 760, &build_.head));
        tk_step();
    }
    std::int64_t slot() const { return tk_table_slot(LIST); }
    TkTable& table() const { return tk_state()->tables.table[slot()]; }
    Box box() const { return widget_box(LIST); }
    // A point inside row r (of the visible rows), left of the scrollbar zone.
    std::pair<std::int64_t, std::int64_t> row_point(std::uint64_t r) const {
        const Box b = box();
        return {static_cast<std::int64_t>(b.x + 40),
                static_cast<std::int64_t>(tk_table_row_y(LIST, r) + tk_table_row_h(LIST) / 2)};
    }
    void rebuild() {
        tk_request_rebuild();
        settle();
    }

    FnBuild build_;
    std::string text_ = rows_text(3);
    std::uint64_t columns_ = 2;
    bool tall_ = false, activate_ = false, headed_ = false;
    std::vector<std::uint64_t> icons_;
    Cells cells_;
};

TEST_F(TableTest, RowsAndCellsComeFromTabsAndNewlines) {
    text_ = "a\tb\nc\td\n";
    start_list();
    EXPECT_EQ(table().rows, 2u);
    const struct {
        std::int64_t row;
        std::uint64_t column;
        const char* text;
    } cases[] = {{0, 0, "a"}, {0, 1, "b"}, {1, 0, "c"}, {1, 1, "d"},
                 {1, 2, ""},  {2, 0, ""},  {-1, 0, ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(tk_table_cell(slot(), c.row, c.column), c.text) << c.row << "," << c.column;

    // A one-line text of two fields: a missing third field reads as empty.
    text_ = "x\ty\n";
    rebuild();
    EXPECT_STREQ(tk_table_cell(slot(), 0, 2), "");
    // A last line without '\n' is not a row; a text without any is an empty table.
    text_ = "one\ntwo";
    rebuild();
    EXPECT_EQ(table().rows, 1u);
    text_ = "no newline";
    rebuild();
    EXPECT_EQ(table().rows, 0u);
    // A cell is cut at 198 bytes.
    text_ = std::string(250, 'z') + "\n";
    rebuild();
    EXPECT_EQ(std::string(tk_table_cell(slot(), 0, 0)), std::string(198, 'z'));
}

TEST_F(TableTest, ASelectedRowBeyondANewRowCountMovesToTheLastRow) {
    text_ = rows_text(8);
    start_list();
    EXPECT_EQ(tk_table_selected(LIST), 0u);  // a new table selects row 0
    tk_table_select(LIST, 6);
    text_ = rows_text(4);
    rebuild();
    EXPECT_EQ(tk_table_selected(LIST), 3u);
    text_ = "";
    rebuild();
    EXPECT_EQ(tk_table_selected(LIST), 0u);
    // No selection stays none and does not scroll.
    text_ = rows_text(40);
    rebuild();
    table().first_row = 7;
    tk_table_select(LIST, TK_TABLE_NO_ROW);
    EXPECT_EQ(tk_table_selected(LIST), TK_TABLE_NO_ROW);
    EXPECT_EQ(table().first_row, 7u);
    // Selecting a row out of view scrolls it into view.
    tk_table_select(LIST, 30);
    EXPECT_EQ(table().first_row, 30 - tk_table_visible_rows(slot()) + 1);
    tk_table_select(LIST, 2);
    EXPECT_EQ(table().first_row, 2u);
    // Operations on an id without a slot do nothing.
    tk_table_select(99, 3);
    EXPECT_EQ(tk_table_selected(99), 0u);
    EXPECT_EQ(tk_table_row_h(99), 0u);
    EXPECT_EQ(tk_table_text_x(99), 0u);
}

TEST_F(TableTest, KeysMoveTheSelectionAndOnlyEnterReports) {
    text_ = rows_text(30);
    start_list();
    const std::uint64_t v = tk_table_visible_rows(slot());
    ASSERT_EQ(v, 10u);
    tk_focus_widget(LIST);
    const struct {
        std::uint64_t from;
        Key key;
        std::uint64_t to;
        std::int64_t result;
    } cases[] = {
        {0, Key::Down, 1, 0},
        {29, Key::Down, 29, 0},
        {0, Key::Up, 0, 0},
        {5, Key::Up, 4, 0},
        {5, Key::PageDown, 15, 0},
        {25, Key::PageDown, 29, 0},
        {15, Key::PageUp, 5, 0},
        {10, Key::PageUp, 0, 0},  // not beyond the visible count
        {12, Key::Home, 0, 0},
        {12, Key::End, 29, 0},
        {12, Key::Enter, 12, static_cast<std::int64_t>(LIST)},
        {TK_TABLE_NO_ROW, Key::Up, 29, 0},
        {TK_TABLE_NO_ROW, Key::End, 29, 0},
        {TK_TABLE_NO_ROW, Key::PageUp, 29, 0},
        {TK_TABLE_NO_ROW, Key::Down, 0, 0},
        {TK_TABLE_NO_ROW, Key::Home, 0, 0},
        {TK_TABLE_NO_ROW, Key::PageDown, 0, 0},
        {TK_TABLE_NO_ROW, Key::Left, TK_TABLE_NO_ROW, 0},
    };
    for (const auto& c : cases) {
        table().selected = c.from;
        k().key(handle(), c.key);
        EXPECT_EQ(tk_step(), c.result) << c.from << " key " << static_cast<int>(c.key);
        EXPECT_EQ(tk_table_selected(LIST), c.to) << c.from << " key " << static_cast<int>(c.key);
    }
    // Even with click activation on, navigation keys never report the table.
    tk_set_table_activate(LIST, true);
    table().selected = 3;
    k().key(handle(), Key::Down);
    EXPECT_EQ(tk_step(), 0);
    // A key moving to a row below the view scrolls it into view.
    table().first_row = 0;
    table().selected = 9;
    k().key(handle(), Key::Down);
    tk_step();
    EXPECT_EQ(table().first_row, 1u);
}

TEST_F(TableTest, TheWheelScrollsByThreeRowsPerNotchWithinTheRows) {
    text_ = rows_text(40);
    start_list();
    const Box b = box();
    const int x = static_cast<int>(b.cx()), y = static_cast<int>(b.cy());
    const struct {
        std::uint64_t top;
        int delta;
        std::uint64_t expect;
    } cases[] = {{4, 2, 0}, {0, -2, 6}, {0, -20, 30}, {27, -1, 30}, {30, 5, 15}};
    for (const auto& c : cases) {
        table().first_row = c.top;
        k().wheel(handle(), x, y, c.delta);
        tk_step();
        EXPECT_EQ(table().first_row, c.expect) << c.top << " " << c.delta;
    }
    // -20 notches count as -16: from 0 on 100 rows, 48.
    text_ = rows_text(100);
    rebuild();
    table().first_row = 0;
    k().wheel(handle(), x, y, -20);
    tk_step();
    EXPECT_EQ(table().first_row, 48u);
}

TEST_F(TableTest, TheScrollbarZoneScrollsAndNeverReports) {
    text_ = rows_text(40);
    activate_ = true;
    start_list();
    const Box b = box();
    const std::int64_t right = static_cast<std::int64_t>(b.x + b.w) - 3;
    const std::int64_t ry = static_cast<std::int64_t>(b.y) + 2;
    const std::int64_t track = 10 * 28;
    table().selected = 1;
    // A press at the bottom of the track shows the last rows; the selection stays.
    const auto r = click_apart(right, ry + track - 4);
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.second, 0);  // the release over the table reports nothing either
    EXPECT_EQ(table().first_row, 30u);
    EXPECT_EQ(tk_table_selected(LIST), 1u);
    // Dragging with the button held follows the pointer: the middle of the track.
    press(right, ry);
    EXPECT_EQ(tk_step(), 0);
    EXPECT_EQ(table().first_row, 0u);
    move(right, ry + track / 2, true);
    EXPECT_EQ(tk_step(), 0);
    EXPECT_EQ(table().first_row, 15u);
    release(right, ry + track / 2);
    EXPECT_EQ(tk_step(), 0);
    // After the release a move no longer scrolls.
    move(right, ry, true);
    tk_step();
    EXPECT_EQ(table().first_row, 15u);
}

TEST_F(TableTest, DoubleClicksOnOneRowWithinASecondReport) {
    text_ = rows_text(5);
    start_list();
    const auto [x, y] = row_point(2);
    EXPECT_EQ(click_apart(x, y), NONE);
    EXPECT_EQ(tk_table_selected(LIST), 2u);
    k().advance_ms(999);
    EXPECT_EQ(click_apart(x, y).first, static_cast<std::int64_t>(LIST));
    k().advance_ms(1000);
    EXPECT_EQ(click_apart(x, y), NONE);
    // A quick second press on another row is no double click.
    const auto [x3, y3] = row_point(3);
    EXPECT_EQ(click_apart(x3, y3).first, 0);
    EXPECT_EQ(tk_table_selected(LIST), 3u);
    // Press and release within one step report once.
    k().advance_ms(100);
    k().click(handle(), static_cast<int>(x3), static_cast<int>(y3));
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(LIST));
    EXPECT_EQ(tk_step(), 0);
}

TEST_F(TableTest, ClickActivationReportsARowPressExactlyOnce) {
    text_ = rows_text(5);
    activate_ = true;
    start_list();
    const auto [x, y] = row_point(1);
    const auto r = click_apart(x, y);
    EXPECT_EQ(r.first, static_cast<std::int64_t>(LIST));
    EXPECT_EQ(r.second, 0);
    EXPECT_EQ(tk_table_selected(LIST), 1u);
    k().advance_ms(5000);
    const auto [x4, y4] = row_point(4);
    EXPECT_EQ(click_apart(x4, y4), ONCE);
}

TEST_F(TableTest, PressesOutsideTheRowsReportNothing) {
    text_ = rows_text(2);  // two rows in a node that has room for ten
    activate_ = true;
    headed_ = true;
    start_list();
    const Box b = box();
    // Below the last row, then the 2-px inset above the first.
    const std::int64_t below = static_cast<std::int64_t>(tk_table_row_y(LIST, 2)) + 5;
    for (std::int64_t y : {below, static_cast<std::int64_t>(b.y)}) {
        EXPECT_EQ(click_apart(static_cast<std::int64_t>(b.x + 40), y), NONE) << y;
        k().advance_ms(2000);
    }
    EXPECT_EQ(tk_table_selected(LIST), 0u);
    // The header band of a table with a header, twice quickly (no double click either).
    const Box h = widget_box(HEADED);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(
            click_apart(static_cast<std::int64_t>(h.x + 30), static_cast<std::int64_t>(h.y + 10)),
            NONE);
    // Its rows start below the band: row 0 by a double click.
    const std::int64_t hr = static_cast<std::int64_t>(tk_table_row_y(HEADED, 0)) + 5;
    EXPECT_EQ(hr, static_cast<std::int64_t>(h.y) + 2 + 28 + 5);
    EXPECT_EQ(click_apart(static_cast<std::int64_t>(h.x + 30), hr).first, 0);
    EXPECT_EQ(click_apart(static_cast<std::int64_t>(h.x + 30), hr).first,
              static_cast<std::int64_t>(HEADED));
    EXPECT_STREQ(tk_table_cell(tk_table_slot(HEADED), -1, 1), "h1");
    EXPECT_STREQ(tk_table_cell(tk_table_slot(HEADED), 3, 0), "r3c0");
}

TEST_F(TableTest, ANinthTableIsANodeWithoutTableOrInput) {
    boot_at(1);
    FnBuild b;
    b.body = [] {
        const std::int64_t row = tk_row(tk_content_root());
        for (std::uint64_t id = 10; id < 19; ++id) tk_text_table(row, id, 40, 100, 1, "a\nb\n");
    };
    ASSERT_TRUE(start(480, 200, &b.head));
    tk_step();
    EXPECT_EQ(tk_state()->tables.count, 8u);
    EXPECT_GE(tk_node_of_widget(18), 0);
    EXPECT_EQ(tk_table_slot(18), -1);
    EXPECT_EQ(tk_table_selected(18), 0u);
    const Box n = widget_box(18);
    tk_set_table_activate(18, true);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(
            click_apart(static_cast<std::int64_t>(n.cx()), static_cast<std::int64_t>(n.y + 10)),
            NONE);
    // It shows no rows: no selected first row where the eighth table has one.
    const std::uint32_t sel = tk_theme_rgb(3);
    const Box t = widget_box(17);
    EXPECT_EQ(shown(static_cast<std::uint32_t>(t.cx()), static_cast<std::uint32_t>(t.y + 16)), sel);
    EXPECT_NE(shown(static_cast<std::uint32_t>(n.cx()), static_cast<std::uint32_t>(n.y + 16)), sel);
}

TEST_F(TableTest, ColumnCountsAreKeptWithinOneToSix) {
    boot_at(1);
    FnBuild b;
    std::uint64_t zero_cols = 0, many_cols = 0;
    b.body = [&] {
        const std::int64_t root = tk_content_root();
        tk_text_table(root, 30, 300, 100, 0, "a\tb\n");
        tk_text_table(root, 31, 300, 100, 40, "a\tb\tc\td\te\tf\tg\th\n");
        zero_cols = tk_state()->tables.table[tk_table_slot(30)].columns;
        many_cols = tk_state()->tables.table[tk_table_slot(31)].columns;
    };
    ASSERT_TRUE(start(480, 300, &b.head));
    tk_step();
    EXPECT_EQ(zero_cols, 1u);
    EXPECT_EQ(many_cols, 6u);
    EXPECT_EQ(tk_table_column_w(tk_table_slot(30), 0), 298u);
    EXPECT_EQ(tk_table_column_w(tk_table_slot(31), 5), 298u / 6);
}

// The row icon boxes by pixel: an opaque bitmap fills the box the getters give, at every
// scale, for tall and for short rows; a colour box has the same left edge.
TEST_F(TableTest, IconGettersGiveTheBoxThePainterFills) {
    for (std::uint32_t scale : {1u, 2u, 3u}) {
        for (bool tall : {false, true}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " tall " << tall);
            restart();
            const Symbol red(32, 32, 0xE0, 0x10, 0x10);
            text_ = "\n\n\n";  // three rows with empty cells: no text, no letters
            tall_ = tall;
            start_list(scale, 200, tall ? 180 : 120);
            icons_ = {own(red), 0x2060C0, own(red)};
            tk_set_table_icons(LIST, icons_.data());
            tk_table_select(LIST, TK_TABLE_NO_ROW);
            settle();
            const std::uint64_t b = tk_table_icon_size(LIST);
            EXPECT_EQ(b, (tall ? 32u : 22u) * scale);
            EXPECT_EQ(tk_table_icon_x(LIST),
                      tk_node_x(tk_node_of_widget(LIST)) + (tall ? 13 : 12) * scale);
            for (std::uint64_t row : {0u, 2u}) {
                const auto x = static_cast<std::uint32_t>(tk_table_icon_x(LIST));
                const auto y = static_cast<std::uint32_t>(tk_table_icon_y(LIST, row));
                EXPECT_EQ(y, tk_table_row_y(LIST, row) + (tk_table_row_h(LIST) - b) / 2);
                const auto e = static_cast<std::uint32_t>(b - 1);
                EXPECT_EQ(shown(x, y), 0xE01010u) << row;
                EXPECT_EQ(shown(x + e, y + e), 0xE01010u) << row;
                EXPECT_NE(shown(x - 1, y + e / 2), 0xE01010u) << row;
                EXPECT_NE(shown(x + e / 2, y - 1), 0xE01010u) << row;
                EXPECT_NE(shown(x + e + 1, y + e / 2), 0xE01010u) << row;
                EXPECT_NE(shown(x + e / 2, y + e + 1), 0xE01010u) << row;
            }
            // The colour box of row 1: its straight edges lie on the same box.
            const auto x = static_cast<std::uint32_t>(tk_table_icon_x(LIST));
            const auto y = static_cast<std::uint32_t>(tk_table_icon_y(LIST, 1));
            EXPECT_EQ(shown(x, y + static_cast<std::uint32_t>(b / 2)), 0x2060C0u);
            EXPECT_EQ(shown(x + static_cast<std::uint32_t>(b / 2), y), 0x2060C0u);
            EXPECT_NE(shown(x - 1, y + static_cast<std::uint32_t>(b / 2)), 0x2060C0u);
            // Text starts right of the icon column.
            EXPECT_EQ(tk_table_text_x(LIST),
                      tk_node_x(tk_node_of_widget(LIST)) + 10 * scale + (tall ? 46 : 30) * scale);
        }
    }
}

TEST_F(TableTest, GeometryGettersFollowScaleHeaderAndScroll) {
    for (std::uint32_t scale : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        restart();
        text_ = rows_text(30);
        tall_ = true;
        headed_ = true;
        start_list(scale, 200, 200);
        const std::uint64_t nx = tk_node_x(tk_node_of_widget(LIST));
        const std::uint64_t ny = tk_node_y(tk_node_of_widget(LIST));
        EXPECT_EQ(tk_table_row_h(LIST), 52u * scale);
        EXPECT_EQ(tk_table_text_x(LIST), nx + 10 * scale);
        EXPECT_EQ(tk_table_row_y(LIST, 3), ny + 2 + 3 * 52 * scale);
        EXPECT_EQ(tk_table_text_base(LIST, 3), ny + 2 + 3 * 52 * scale + 20 * scale);
        table().first_row = 2;
        EXPECT_EQ(tk_table_row_y(LIST, 3), ny + 2 + 52 * scale);
        const std::uint64_t hy = tk_node_y(tk_node_of_widget(HEADED));
        EXPECT_EQ(tk_table_row_y(HEADED, 1), hy + 2 + 28 * scale + 28 * scale);
        EXPECT_EQ(tk_table_visible_rows(tk_table_slot(HEADED)),
                  (tk_node_h(tk_node_of_widget(HEADED)) - 28 * scale) / (28 * scale));
        tk_set_tall_rows(LIST, false);
        EXPECT_EQ(tk_table_row_h(LIST), 28u * scale);
    }
}

TEST_F(TableTest, ThemeColoursForTheReportAreRgb) {
    start_list();
    const std::pair<std::uint64_t, std::uint32_t> roles[] = {
        {1, UI_PAL_TEXT},          {2, UI_PAL_TEXT_SECONDARY}, {3, UI_PAL_SELECTION},
        {4, UI_PAL_SELECTED_TEXT}, {5, UI_PAL_CONTROL},        {0, UI_PAL_FIELD},
        {9, UI_PAL_FIELD}};
    for (auto [role, palette] : roles) {
        const std::uint32_t w = ui_theme_colour(glimapp_theme(), palette);
        const std::uint32_t rgb = (w & 0xFF) << 16 | (w & 0xFF00) | ((w >> 16) & 0xFF);
        EXPECT_EQ(tk_theme_rgb(role), rgb) << role;
    }
}

// Tall rows: the title line bold in the text colour, the info line below it; with the
// text report on, the info line is reported at its baseline.
TEST_F(TableTest, TallRowsDrawTwoLines) {
    text_ = "Alpha\tFirst info\nBeta\tSecond info\n";
    tall_ = true;
    start_list(2, 300, 200, true);
    kernel_->clear_stdout();
    tk_request_repaint();
    tk_step();
    const std::vector<std::string> l = lines("wlib: text2 ");
    ASSERT_EQ(l.size(), 2u);
    const std::uint64_t x = tk_table_text_x(LIST);
    EXPECT_NE(l[0].find(" x=" + std::to_string(x) + " "), std::string::npos) << l[0];
    EXPECT_NE(l[0].find(" base=" + std::to_string(tk_table_row_y(LIST, 0) + 46 * 2) + " "),
              std::string::npos)
        << l[0];
    EXPECT_NE(l[0].find(" px=24 t=First info"), std::string::npos) << l[0];
    EXPECT_NE(l[1].find(" base=" + std::to_string(tk_table_row_y(LIST, 1) + 46 * 2) + " "),
              std::string::npos)
        << l[1];
    EXPECT_NE(l[1].find("t=Second info"), std::string::npos);
}

}  // namespace
