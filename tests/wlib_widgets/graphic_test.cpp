// Card, chart and theme preview tile at the pixels their formulas fix: the card's theme
// conditions and shadow, chart geometry with edge data (no record, no points, one point,
// clamped and "negative" values, a zero divisor), and the tile's screen area, taskbar in
// its four places, start mark, window, label and traces.
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/widgets/wlib_graphic.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_win.h"
#include "tests/wlib_widgets/fixture.h"

namespace {

using u64 = std::uint64_t;

class GraphicTest : public WidgetTest {};

class GraphicLookTest : public WidgetTest, public ::testing::WithParamInterface<Look> {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        begin(GetParam().scale, GetParam().dark);
    }
};

TEST_F(GraphicTest, CardFollowsTheThemeAndCastsItsShadow) {
    begin(1, false, 400, 300, true);
    shape("radius_panel=0\ndivider=100");
    const u64 wd = widget(WK_CARD, 20, 20, 100, 60);
    wlib_paint_widget(wd);
    EXPECT_EQ(count_row(50, 0, 200, BG), 200u);  // nothing drawn
    shape("divider=20\nshadow_off=40\nshadow_off_r=3");
    k().clear_stdout();
    wlib_paint_widget(wd);
    EXPECT_EQ(px(20, 20), role(3));  // a square card
    EXPECT_EQ(px(119, 79), role(3));
    EXPECT_EQ(px(70, 50), role(3));
    EXPECT_NE(px(19, 50), BG);  // the shadow's rings outside it
    EXPECT_NE(px(17, 50), BG);
    EXPECT_EQ(px(15, 50), BG);
    const auto r = lines("wlib: radius rolle=1");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NE(r[0].find("typ=karte"), std::string::npos) << r[0];
    // Too small: nothing.
    clear();
    const u64 small = widget(WK_CARD, 20, 20, 7, 60);
    wlib_paint_widget(small);
    EXPECT_EQ(count_row(50, 0, 200, BG), 200u);
    // A rounded card is drawn whatever the divider.
    shape("radius_panel=6\ndivider=100\nshadow_off=0");
    clear();
    wlib_paint_widget(wd);
    EXPECT_EQ(px(70, 50), role(3));
    EXPECT_EQ(px(20, 20), BG);
}

struct ChartCase {
    const char* what;
    std::vector<u64> first, second;
    u64 divisor, max;
};

TEST_P(GraphicLookTest, ChartFrameGridAndSeries) {
    const u64 x = 10, y = 10, w = 102, h = 63;  // e = 60, x step (w - 2) / divisor
    std::array<u64, 5> rec = {};
    const u64 wd = widget(WK_CHART, x, y, w, h);
    wlib_wd_set(wd, WD_K9, reinterpret_cast<u64>(rec.data()));
    const u64 sunken = theme_token(TOK_SURFACE_SUNKEN), border = theme_token(TOK_BORDER);
    const u64 success = theme_token(TOK_SUCCESS), accent = theme_token(TOK_ACCENT);

    // No points: the frame and the three grid lines.
    wlib_paint_widget(wd);
    EXPECT_EQ(px(60, y + 5), sunken);
    for (u64 q = 1; q <= 3; ++q)
        EXPECT_EQ(count_row(y + q * h / 4, x + 1, x + w - 1, border), w - 2);
    EXPECT_EQ(px(60, y), border);
    EXPECT_EQ(count_row(y + 30, 0, 200, success) + count_row(y + 30, 0, 200, accent), 0u);

    // y maximum 100: 150 is clamped to the top line, 50 lands half-way, 0 at the bottom.
    const std::vector<u64> values = {150, 50, 0, static_cast<u64>(-5)};
    rec[CHART_COUNT] = values.size();
    rec[CHART_DIVISOR] = 4;
    rec[CHART_MAX] = 100;
    rec[CHART_FIRST] = reinterpret_cast<u64>(values.data());
    EXPECT_EQ(wlib_chart_y(wd, 150), y + 1);
    EXPECT_EQ(wlib_chart_y(wd, 50), y + 31);
    EXPECT_EQ(wlib_chart_y(wd, 0), y + 61);
    EXPECT_EQ(wlib_chart_y(wd, static_cast<u64>(-5)), y + 1);  // a "negative" word is huge
    EXPECT_EQ(wlib_chart_x(wd, 0), x + 1);
    EXPECT_EQ(wlib_chart_x(wd, 3), x + 3 * 100 / 4 + 1);
    clear();
    wlib_paint_widget(wd);
    // Unjoined: even points only, each spanning from the previous value to its own.
    EXPECT_EQ(px(x + 1, y + 1), success);  // point 0, one pixel
    EXPECT_EQ(count_col(x + 1, y + 1, y + 62, success), 1u);
    EXPECT_EQ(count_col(x + 26, y + 1, y + 62, success), 0u);   // point 1 is odd
    EXPECT_EQ(count_col(x + 51, y + 1, y + 62, success), 31u);  // point 2: 31 .. 61
    EXPECT_EQ(count_col(x + 52, y + 1, y + 62, success), 0u);

    // The second series is joined: 2-px-wide bars from one value to the next.
    rec[CHART_FIRST] = 0;
    rec[CHART_SECOND] = reinterpret_cast<u64>(values.data());
    clear();
    wlib_paint_widget(wd);
    EXPECT_EQ(count_col(x + 1, y, y + h, accent), 2u);    // point 0: a at 1, height 2
    EXPECT_EQ(count_col(x + 26, y, y + h, accent), 32u);  // 1 .. 31, + 2
    EXPECT_EQ(count_col(x + 27, y, y + h, accent), 32u);
    EXPECT_EQ(count_col(x + 76, y, y + h, accent) >= 61u, true);  // back to the top
}

TEST_F(GraphicTest, ChartEdgeData) {
    begin();
    const u64 x = 0, y = 0, w = 102, h = 63;
    std::array<u64, 5> rec = {};
    const u64 wd = widget(WK_CHART, x, y, w, h);
    const u64 success = theme_token(TOK_SUCCESS);
    // Without a record: the frame only.
    wlib_paint_widget(wd);
    EXPECT_EQ(wlib_chart_param(wd, CHART_COUNT), 0u);
    wlib_wd_set(wd, WD_K9, reinterpret_cast<u64>(rec.data()));
    EXPECT_EQ(wlib_chart_param(wd, 5), 0u);
    // One point; a zero divisor puts every point at x; a zero maximum is the scale 0..1.
    const std::vector<u64> one = {1};
    rec[CHART_COUNT] = 1;
    rec[CHART_FIRST] = reinterpret_cast<u64>(one.data());
    EXPECT_EQ(wlib_chart_x(wd, 7), x);
    EXPECT_EQ(wlib_chart_y(wd, 1), y + 1);
    EXPECT_EQ(wlib_chart_y(wd, 7), y + 1);
    EXPECT_EQ(wlib_chart_y(wd, 0), y + 61);
    clear();
    wlib_paint_widget(wd);
    EXPECT_EQ(px(x, y + 1), success);
    // A point count without an array draws nothing and reads nothing.
    rec[CHART_FIRST] = 0;
    rec[CHART_COUNT] = 1000000;
    clear();
    wlib_paint_widget(wd);
    EXPECT_EQ(count_col(x + 1, y + 1, y + 62, success), 0u);
    // Charts below 8 px are not drawn.
    const u64 tiny = widget(WK_CHART, 150, 0, 7, 40);
    clear();
    wlib_paint_widget(tiny);
    EXPECT_EQ(count_row(20, 140, 170, BG), 30u);
    EXPECT_EQ(wlib_chart_value(nullptr, 3), 0u);
}

struct TileCase {
    const char* what;
    u64 pos, centred;
    u64 bar[4], mark[4];
    u64 wx, wy;
};

TEST_F(GraphicTest, TileScreenTaskbarStartMarkAndWindow) {
    begin(1, false, 400, 300, true);
    wlib_win_open(0, 0, 400, 300, "t", 4);
    const char* label = "Sky";
    std::array<u64, 17> rec = {
        0x203040, 0xE0E0E0, 0x2060F0, 0x101010, 0x303030,
        0x808080, 0x404040, 0,        0xC0C0C0, 0,
        0,        0,        0,        0,        reinterpret_cast<u64>(label)};
    const u64 x = 10, y = 10, w = 200, h = 80;
    const u64 wd = widget(WK_TILE, x, y, w, h);
    wlib_wd_set(wd, WD_K9, reinterpret_cast<u64>(rec.data()));
    EXPECT_EQ(wlib_tile_colour(wd, TILE_ACCENT), 0x2060F0u);
    EXPECT_EQ(wlib_tile_colour(wd, 17), 0u);
    // m = 4, H = 72, screen area x = max(x + 4, x + 200 - 92 - 4) = 114.
    const TileCase cases[] = {
        {"bottom", 0, 0, {114, 81, 92, 5}, {117, 82, 14, 3}, 122, 20},
        {"bottom centred", 0, 1, {114, 81, 92, 5}, {153, 82, 14, 3}, 122, 20},
        {"top", 1, 0, {114, 14, 92, 5}, {117, 15, 14, 3}, 122, 23},
        {"left", 2, 0, {114, 14, 5, 72}, {115, 17, 3, 14}, 126, 20},
        {"left centred", 2, 1, {114, 14, 5, 72}, {115, 43, 3, 14}, 126, 20},
        {"right", 3, 0, {201, 14, 5, 72}, {202, 17, 3, 14}, 122, 20},
    };
    for (const TileCase& c : cases) {
        rec[TILE_BAR_POS] = c.pos;
        rec[TILE_MARK_CENTRED] = c.centred;
        clear();
        k().clear_stdout();
        wlib_paint_widget(wd);
        const auto in = [&](const u64* r, u64 colour) {
            EXPECT_EQ(px(r[0], r[1]), colour) << c.what;
            EXPECT_EQ(px(r[0] + r[2] - 1, r[1] + r[3] - 1), colour) << c.what;
        };
        in(c.mark, rec[TILE_ACCENT]);
        // The bar outside the mark.
        EXPECT_EQ(px(c.bar[0] + c.bar[2] - 1, c.bar[1] + c.bar[3] - 1), rec[TILE_TASKBAR])
            << c.what;
        EXPECT_EQ(px(c.bar[0], c.bar[1] + c.bar[3] - 1), rec[TILE_TASKBAR]) << c.what;
        // The window: 1-px border, window fill, title bar, title and body lines, button.
        EXPECT_EQ(px(c.wx, c.wy + 30), rec[TILE_BORDER]) << c.what;
        EXPECT_EQ(px(c.wx + 55, c.wy + 30), rec[TILE_WINDOW]) << c.what;
        EXPECT_EQ(px(c.wx + 40, c.wy + 2), rec[TILE_ACCENT]) << c.what;
        EXPECT_EQ(px(c.wx + 4, c.wy + 3), rec[TILE_TITLE]) << c.what;
        EXPECT_EQ(px(c.wx + 49, c.wy + 12), rec[TILE_TEXT]) << c.what;
        EXPECT_EQ(px(c.wx + 10, c.wy + 60 - 6), rec[TILE_BUTTON]) << c.what;
        // The desktop left of the screen area, the unselected outline in the border colour.
        EXPECT_EQ(px(100, 20), rec[TILE_DESKTOP]) << c.what;
        EXPECT_EQ(px(x, 50), rec[TILE_BORDER]) << c.what;
        const auto bars = lines("wlib: kachelbalken ");
        ASSERT_EQ(bars.size(), 2u) << c.what;
        EXPECT_EQ(field_of(bars[0], "x"), c.bar[0]) << c.what;
        EXPECT_EQ(field_of(bars[0], "h"), c.bar[3]) << c.what;
        EXPECT_EQ(field_of(bars[1], "x"), c.mark[0]) << c.what;
        EXPECT_EQ(field_of(bars[1], "ein"), 4u) << c.what;
        EXPECT_NE(bars[1].find(" kx=10 ky=10 kw=200 kh=80 "), std::string::npos) << bars[1];
    }
    // The label at x + 8 in the text colour, or its own colour.
    const u64 base = y + (h - 18) / 2 + 12;
    EXPECT_EQ(count_row(base - 6, x, 114, rec[TILE_TEXT]), 30u);
    EXPECT_EQ(traced_texts("wlib: text win=").back(), "Sky");
    rec[TILE_LABEL_OWN] = 1;
    rec[TILE_LABEL_COLOUR] = 0xAA5500;
    wlib_wd_set(wd, WD_VALUE, 1);  // selected
    clear();
    wlib_paint_widget(wd);
    EXPECT_EQ(count_row(base - 6, x, 114, 0xAA5500), 30u);
    EXPECT_EQ(px(x, 50), role(10));
}

TEST_F(GraphicTest, TileSizesDropTheButtonTheWindowOrEverything) {
    begin();
    std::array<u64, 17> rec = {0x203040, 0xE0E0E0, 0x2060F0, 0x101010, 0x303030,
                               0x808080, 0x404040, 0,        0xC0C0C0};
    struct Case {
        u64 h;
        bool window, button;
    };
    for (const Case c : {Case{80, true, true}, Case{44, true, true}, Case{43, true, false},
                         Case{30, true, false}, Case{29, false, false}}) {
        clear();
        const u64 wd = widget(WK_TILE, 0, 0, 200, c.h);
        wlib_wd_set(wd, WD_K9, reinterpret_cast<u64>(rec.data()));
        wlib_paint_widget(wd);
        const u64 wh = c.h - 8 - 12;
        EXPECT_EQ(px(112 + 40, 10 + 2) == rec[TILE_ACCENT], c.window) << c.h;
        if (c.window) {
            EXPECT_EQ(px(112 + 10, 10 + wh - 6) == rec[TILE_BUTTON], c.button) << c.h;
        }
    }
    // Below 40 x 20, or without a record: nothing.
    for (const auto& [w, h, has] :
         {std::tuple<u64, u64, bool>{39, 60, true}, std::tuple<u64, u64, bool>{100, 19, true},
          std::tuple<u64, u64, bool>{100, 60, false}}) {
        clear();
        const u64 wd = widget(WK_TILE, 0, 0, w, h);
        if (has) wlib_wd_set(wd, WD_K9, reinterpret_cast<u64>(rec.data()));
        wlib_paint_widget(wd);
        EXPECT_EQ(count_row(h / 2, 0, w, BG), w) << w << "x" << h;
    }
}

TEST_F(GraphicTest, ANarrowTileKeepsItsScreenAreaInsideTheCorner) {
    begin();
    shape("radius_panel=8");
    std::array<u64, 17> rec = {0x203040, 0xE0E0E0, 0x2060F0, 0x101010,
                               0x303030, 0x808080, 0x404040};
    const u64 wd = widget(WK_TILE, 20, 0, 100, 60);
    wlib_wd_set(wd, WD_K9, reinterpret_cast<u64>(rec.data()));
    wlib_paint_widget(wd);
    // x + w - 92 - 8 = x is smaller than x + 8: the screen area starts at x + 8.
    EXPECT_EQ(px(28, 60 - 9), rec[TILE_TASKBAR]);
    EXPECT_EQ(px(27, 60 - 9), rec[TILE_DESKTOP]);
}

INSTANTIATE_TEST_SUITE_P(Looks, GraphicLookTest,
                         ::testing::Values(Look{1, false}, Look{1, true}, Look{2, false},
                                           Look{2, true}),
                         [](const auto& info) { return look_name(info.param); });

}  // namespace
