// The code editor's tokeniser, keyword lists and colours, and its painter: frame, gutter
// and line numbers, caret-line band, selection, token colours on the cell grid, the caret
// and both scrollbars, in light and dark at UI scale 1 and 2.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/widgets/wlib_editor.h"
#include "lib/wlib/widgets/wlib_editor_paint.h"
#include "lib/wlib/wlib_text.h"
#include "tests/wlib_widgets/fixture.h"

namespace {

using u64 = std::uint64_t;
using Tok = std::pair<u64, u64>;  // length, class

std::vector<Tok> tokens(u64 mode, const std::string& line) {
    std::vector<Tok> out;
    u64 p = 0;
    while (p < line.size()) {
        const u64 t = wlib_editor_token_in(mode, line.data(), line.size(), p);
        out.emplace_back(t >> 8, t & 0xFF);
        p += (t >> 8) == 0 ? 1 : (t >> 8);
    }
    return out;
}

class TokenTest : public WidgetTest {};

TEST_F(TokenTest, Tokeniser) {
    begin();
    const u64 T = TOKEN_TEXT, K = TOKEN_KEYWORD, S = TOKEN_STRING, C = TOKEN_COMMENT,
              N = TOKEN_NUMBER;
    struct Case {
        u64 mode;
        std::string line;
        std::vector<Tok> want;
    };
    const Case cases[] = {
        {2, "echo \"a#b\" #c", {{4, K}, {1, T}, {5, S}, {1, T}, {2, C}}},
        {1, "0x1Fz", {{4, N}, {1, T}}},
        {1, "12ab", {{4, N}}},
        {1, "\"abc", {{4, S}}},
        {1, "'a\\'b' x", {{6, S}, {1, T}, {1, T}}},
        {1, "\"ab\\", {{4, S}}},
        {1, "returned return Return", {{8, T}, {1, T}, {6, K}, {1, T}, {6, T}}},
        {1, "a//b", {{1, T}, {3, C}}},
        {2, "a//b", {{1, T}, {1, T}, {1, T}, {1, T}}},
        {1, "#x", {{1, T}, {1, T}}},
        {2, "x=${#y}", {{1, T}, {1, T}, {1, T}, {1, T}, {3, C}}},
        {1, "f(a-1)", {{1, T}, {1, T}, {1, T}, {1, T}, {1, N}, {1, T}}},
        {1, "\xC3\xA9t\xC3\xA9 fn", {{5, T}, {1, T}, {2, K}}},
        {1, "u8x u8", {{3, T}, {1, T}, {2, K}}},
        {1, "x9 _9", {{2, T}, {1, T}, {2, T}}},
        {0, "fn \"x\" // y", {{11, T}}},
        {3, "fn x", {{4, T}}},
        {2, "fi done esac", {{2, K}, {1, T}, {4, K}, {1, T}, {4, K}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokens(c.mode, c.line), c.want) << c.mode << " " << c.line;
    // At or past the end: a class-0 token of what is left (nothing).
    EXPECT_EQ(wlib_editor_token_in(1, "ab", 2, 2), u64{TOKEN_TEXT});
    EXPECT_EQ(wlib_editor_token_in(1, nullptr, 0, 0), u64{TOKEN_TEXT});
    // The document's syntax word chooses the rules.
    wlib_editor_load(0, "x # y", 5);
    wlib_editor_set(0, ED_SYNTAX, 2);
    EXPECT_EQ(wlib_editor_token(0, 0, 2), (u64{3} << 8) | TOKEN_COMMENT);
    wlib_editor_set(0, ED_SYNTAX, 0);
    EXPECT_EQ(wlib_editor_token(0, 0, 2), (u64{3} << 8) | TOKEN_TEXT);
}

TEST_F(TokenTest, KeywordListsAndColours) {
    begin();
    const char* makers = wlib_editor_keywords(1);
    const char* shell = wlib_editor_keywords(2);
    ASSERT_NE(makers, nullptr);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(wlib_editor_keywords(0), nullptr);
    EXPECT_EQ(wlib_editor_keywords(3), nullptr);
    EXPECT_STREQ(makers,
                 "fn let var const if else while return struct import export profile true false "
                 "bool u8 u64 i64 usize as pub static mut match for in break continue type enum "
                 "impl self and or not");
    EXPECT_STREQ(shell,
                 "if then else elif fi for while do done case esac function return local export "
                 "echo cd set unset read exit break continue in shift test");
    EXPECT_TRUE(wlib_editor_is_keyword(makers, "fn", 2));
    EXPECT_TRUE(wlib_editor_is_keyword(makers, "not", 3));
    EXPECT_TRUE(wlib_editor_is_keyword(makers, "u64", 3));
    EXPECT_FALSE(wlib_editor_is_keyword(makers, "u6", 2));
    EXPECT_FALSE(wlib_editor_is_keyword(makers, "nots", 4));
    EXPECT_FALSE(wlib_editor_is_keyword(makers, "Fn", 2));
    EXPECT_FALSE(wlib_editor_is_keyword(makers, "", 0));
    EXPECT_FALSE(wlib_editor_is_keyword(nullptr, "fn", 2));
    EXPECT_FALSE(wlib_editor_is_keyword(shell, "fn", 2));

    EXPECT_EQ(wlib_editor_blend8(0xFF0000, 0x0000FF, 6), 0x3F00BFu);
    EXPECT_EQ(wlib_editor_blend8(0x123456, 0xABCDEF, 0), 0x123456u);
    EXPECT_EQ(wlib_editor_blend8(0x123456, 0xABCDEF, 8), 0xABCDEFu);
    EXPECT_EQ(wlib_editor_token_colour(TOKEN_TEXT), theme_role(1));
    EXPECT_EQ(wlib_editor_token_colour(TOKEN_KEYWORD), theme_role(15));
    EXPECT_EQ(wlib_editor_token_colour(TOKEN_STRING),
              wlib_editor_blend8(theme_role(1), theme_role(36), 6));
    EXPECT_EQ(wlib_editor_token_colour(TOKEN_COMMENT), theme_role(2));
    EXPECT_EQ(wlib_editor_token_colour(TOKEN_NUMBER),
              wlib_editor_blend8(theme_role(15), theme_role(1), 6));

    char out[16];
    EXPECT_EQ(wlib_editor_number_text(0, out), 1u);
    EXPECT_EQ(out[0], '0');
    EXPECT_EQ(wlib_editor_number_text(1234, out), 4u);
    EXPECT_EQ(std::string(out, 4), "1234");
    EXPECT_EQ(wlib_editor_number_text(10000000000005ull, out), 12u);
    EXPECT_EQ(std::string(out, 12), "000000000005");
}

class EditorPaintTest : public WidgetTest, public ::testing::WithParamInterface<Look> {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        begin(GetParam().scale, GetParam().dark, 500, 400);
        wd_ = widget(WK_CODE_EDITOR, X, Y, W, H, nullptr, true);
        wlib_wd_set(wd_, WD_VALUE, 0);
        wlib_editor_bind(0, wd_);
        wlib_editor_set(0, ED_SYNTAX, 1);
    }
    static void load(const std::string& t) { wlib_editor_load(0, t.data(), t.size()); }
    // Window x of column c (view column, left already taken off), row top of view row r.
    static u64 col_x(u64 c) { return X + wlib_editor_gutter_px(0) + 2 + c * wlib_editor_cell_px(); }
    static u64 row_y(u64 r) { return Y + 2 + r * wlib_editor_line_px(); }
    // A pixel inside the glyph box of column c on row r, and one below the glyphs.
    static u64 glyph(u64 c, u64 r) { return px(col_x(c) + 5, row_y(r) + 6); }
    static u64 under(u64 c, u64 r) { return px(col_x(c) + 5, row_y(r) + 15); }
    static void select(u64 l0, u64 c0, u64 l1, u64 c1) {
        wlib_editor_set(0, ED_ANCHOR_LINE, l0);
        wlib_editor_set(0, ED_ANCHOR_COL, c0);
        wlib_editor_set(0, ED_LINE, l1);
        wlib_editor_set(0, ED_COL, c1);
    }
    static constexpr u64 X = 10, Y = 10, W = 300, H = 200;
    u64 wd_ = 0;
};

TEST_P(EditorPaintTest, FrameGutterNumbersAndCaretLine) {
    load("fn x = 12\n\"s\" // c\nlast");
    wlib_paint_widget(wd_);
    const u64 g = wlib_editor_gutter_px(0);
    ASSERT_EQ(g, 3 * 10 + 10u);
    EXPECT_EQ(px(X, Y + 100), role(7));                                    // frame
    EXPECT_EQ(px(X + 1 + 5, Y + 100), role(12));                           // gutter
    EXPECT_EQ(px(X + g, Y + 100), role(7));                                // its edge
    EXPECT_EQ(px(X + g + 100, Y + H - 2 - wlib_row_inner_h()), role(11));  // empty text area
    // Line numbers end 6 px left of the gutter's edge: window-text on the caret line.
    const u64 nx = X + g - 6 - 10;
    EXPECT_EQ(px(nx + 5, row_y(0) + 6), role(1));
    EXPECT_EQ(px(nx + 5, row_y(1) + 6), role(2));
    EXPECT_EQ(px(nx - 5, row_y(0) + 6), role(12));
    // The caret line's band, the other lines plain.
    const u64 band = wlib_editor_blend8(role(11), role(8), 1);
    EXPECT_EQ(under(20, 0), band);
    EXPECT_EQ(under(20, 1), role(11));
    // Token colours on the cell grid.
    EXPECT_EQ(glyph(0, 0), role(15));  // fn
    EXPECT_EQ(glyph(1, 0), role(15));
    EXPECT_EQ(glyph(2, 0), role(1));  // the test's glyph source draws blanks as boxes too
    EXPECT_EQ(glyph(3, 0), role(1));  // x
    EXPECT_EQ(glyph(7, 0), wlib_editor_token_colour(TOKEN_NUMBER));
    EXPECT_EQ(glyph(0, 1), wlib_editor_token_colour(TOKEN_STRING));
    EXPECT_EQ(glyph(2, 1), wlib_editor_token_colour(TOKEN_STRING));
    EXPECT_EQ(glyph(4, 1), role(2));  // the comment
    EXPECT_EQ(glyph(7, 1), role(2));
    EXPECT_EQ(glyph(8, 1), role(11));
}

TEST_P(EditorPaintTest, SelectionAndSelectedTokens) {
    load("fn fn fn\nx y");
    select(0, 1, 1, 1);
    wlib_paint_widget(wd_);
    const u64 sel = role(8);
    EXPECT_EQ(under(0, 0), role(11));  // before the selection, and no caret band
    EXPECT_EQ(under(1, 0), sel);
    EXPECT_EQ(under(7, 0), sel);
    EXPECT_EQ(under(8, 0), sel);  // the line break shown as one cell
    EXPECT_EQ(under(9, 0), role(11));
    EXPECT_EQ(under(0, 1), sel);
    EXPECT_EQ(under(1, 1), role(11));
    // The first "fn" starts before the selection: accent whole, also where selected.
    EXPECT_EQ(glyph(1, 0), role(15));
    // The others start inside: the selected-text colour whole.
    EXPECT_EQ(glyph(3, 0), theme_select_text());
    EXPECT_EQ(glyph(7, 0), theme_select_text());
    EXPECT_EQ(glyph(0, 1), theme_select_text());
    EXPECT_EQ(glyph(1, 1), role(1));  // the blank starts at the end column: outside
    EXPECT_EQ(glyph(2, 1), role(1));
}

TEST_P(EditorPaintTest, ScrolledLeftTokenisingRestartsAtTheFirstVisibleColumn) {
    load("ab\"cdef\"gh");
    wlib_editor_set(0, ED_LEFT, 4);
    wlib_paint_widget(wd_);
    // The string began in column 2; from column 4 "def" is plain text, and the closing
    // quote opens a string that runs to the line's end.
    EXPECT_EQ(glyph(0, 0), role(1));
    EXPECT_EQ(glyph(2, 0), role(1));
    EXPECT_EQ(glyph(3, 0), wlib_editor_token_colour(TOKEN_STRING));
    EXPECT_EQ(glyph(5, 0), wlib_editor_token_colour(TOKEN_STRING));
    // The caret (column 0) lies left of the view: not drawn.
    wlib_focus_raw_set(wd_);
    clear();
    wlib_paint_widget(wd_);
    EXPECT_NE(px(col_x(0), row_y(0) + 15), role(15));
}

TEST_P(EditorPaintTest, NoGutterCaretAndScrollbars) {
    std::string t;
    for (int i = 0; i < 30; ++i) t += std::string(i == 3 ? 100 : 5, 'k') + "\n";
    load(t);
    wlib_editor_set(0, ED_SYNTAX, WLIB_EDITOR_NO_GUTTER);
    wlib_editor_set(0, ED_LINE, 1);
    wlib_editor_set(0, ED_COL, 2);
    wlib_editor_set(0, ED_ANCHOR_LINE, 1);
    wlib_editor_set(0, ED_ANCHOR_COL, 2);
    wlib_focus_raw_set(wd_);
    wlib_paint_widget(wd_);
    ASSERT_EQ(col_x(0), X + 2);  // the text starts 2 px inside the frame
    EXPECT_EQ(glyph(0, 0), role(1));
    // The caret: 2 px wide at column 2 of row 1, in accent.
    EXPECT_EQ(px(col_x(2), row_y(1) + 15), role(15));
    EXPECT_EQ(px(col_x(2) + 1, row_y(1) + 15), role(15));
    EXPECT_NE(px(col_x(2) + 2, row_y(1) + 15), role(15));
    // 30 lines do not fit: the vertical bar; the 100-character row is wider: the
    // horizontal one; the text stops at both.
    const u64 bar = wlib_row_inner_h();
    const u64 vx = X + W - bar - 1, hy = Y + H - bar - 1;
    EXPECT_EQ(px(vx + 1, Y + H - bar - 3), role(13));
    EXPECT_GT(count_col(vx + 2 + wlib_knob_size() / 2, Y + 1, Y + H - 1 - bar, role(14)), 0u);
    EXPECT_EQ(px(X + 150, hy + 1), role(13));
    EXPECT_GT(count_row(hy + 2 + wlib_knob_size() / 2, X + 1, X + W - 1 - bar, role(14)), 0u);
    EXPECT_EQ(count_row(row_y(3) + 6, vx, X + W, role(1)), 0u);
    EXPECT_EQ(wlib_editor_widest_row(0), 100u);
    // Without the focus no caret.
    wlib_focus_raw_set(MAXWD);
    clear();
    wlib_paint_widget(wd_);
    EXPECT_NE(px(col_x(2), row_y(1) + 15), role(15));
}

TEST_P(EditorPaintTest, PaintsOnlyInsideTheClip) {
    load("fn x");
    band_set_clip(0, 0, X, band_rows());  // left of the widget
    wlib_paint_widget(wd_);
    EXPECT_EQ(count_row(Y + 50, 0, 400, BG), 400u);
    band_set_clip(0, 0, band_width(), band_rows());
    EXPECT_EQ(band_clip_x1(), band_width());
    // A widget too small for any text area draws its frame only.
    clear();
    wlib_wd_set(wd_, WD_W, wlib_editor_gutter_px(0) + wlib_row_inner_h() + 1);
    wlib_paint_widget(wd_);
    EXPECT_EQ(px(X, Y + 50), role(7));
    EXPECT_EQ(band_clip_x1(), band_width());  // the clip is given back
}

INSTANTIATE_TEST_SUITE_P(Looks, EditorPaintTest,
                         ::testing::Values(Look{1, false}, Look{1, true}, Look{2, false},
                                           Look{2, true}),
                         [](const auto& info) { return look_name(info.param); });

}  // namespace
