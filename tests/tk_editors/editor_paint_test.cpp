// Painting of the toolkit's code editor, read back from the canvas's draw buffer: the
// field, gutter and separator, the gutter widening at 1,000 lines, the caret at the last
// visible column, tokens cut at that column, a selection that starts left of the view,
// the scrollbars, the token colours (literal colours in screen order) and a box narrower
// than the gutter.
#include "lib/glim/app/editor_paint.h"

#include <string>

#include "lib/glim/app/glimapp.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/ui_records/ui_theme.h"
#include "lib/wlib/display.h"
#include "lib/wlib/widgets/wlib_editor_paint.h"
#include "lib/wlib/wlib_text.h"
#include "tests/tk_editors/fixture.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// Exchanges the red and blue bytes (canvas word <-> screen 0xRRGGBB).
std::uint32_t swap_rb(std::uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

class EditorPaintTest : public EditorsTest {
  protected:
    static constexpr i64 X = 20, Y = 30;
    void SetUp() override {
        EditorsTest::SetUp();
        start_with([] {});
    }
    static void load(const std::string& t) { editor_load(0, t.data(), t.size()); }
    // Clears the canvas and paints view 0 into (X, Y, w, h) after fitting it.
    void paint(i64 w, i64 h, bool focused = false, bool caret = false) {
        editor_fit_view(0, w, h);
        glimapp_clear();
        editor_paint(0, X, Y, w, h, focused, caret);
    }
    // A pixel of the draw buffer as a colour word (the buffer holds bytes R, G, B, so
    // its words read with red and blue exchanged).
    static std::uint32_t at(i64 x, i64 y) {
        return swap_rb(
            glimapp_draw_buffer()[static_cast<u64>(y) * glimapp_width() + static_cast<u64>(x)] &
            0xFFFFFFu);
    }
    static std::uint32_t pal(std::uint32_t i) {
        return ui_theme_colour(glimapp_theme(), i) & 0xFFFFFFu;
    }
    static i64 lh() { return static_cast<i64>(editor_line_px()); }
    static i64 cw() { return static_cast<i64>(editor_cell_px()); }
    static i64 gutter() { return static_cast<i64>(editor_gutter_px(0)); }
    static i64 tx() { return X + gutter() + 2; }
    static i64 row_y(i64 r) { return Y + 2 + r * lh(); }
    // Pixels of a colour in a row band [x0, x1) x [y0, y1).
    static int count(std::uint32_t colour, i64 x0, i64 x1, i64 y0, i64 y1) {
        int n = 0;
        for (i64 y = y0; y < y1; ++y)
            for (i64 x = x0; x < x1; ++x)
                if (at(x, y) == colour) ++n;
        return n;
    }
    // Pixels that are neither of two colours.
    static int other(std::uint32_t a, std::uint32_t b, i64 x0, i64 x1, i64 y0, i64 y1) {
        int n = 0;
        for (i64 y = y0; y < y1; ++y)
            for (i64 x = x0; x < x1; ++x)
                if (at(x, y) != a && at(x, y) != b) ++n;
        return n;
    }
    static std::string lines(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += i ? "\nx" : "x";
        return s;
    }
};

TEST_F(EditorPaintTest, FieldGutterSeparatorAndBorder) {
    load("abc");
    paint(300, 200);
    const i64 g = gutter();
    EXPECT_EQ(at(X + 3, Y + 150), pal(UI_PAL_PANEL));
    EXPECT_EQ(at(X + g, Y + 150), pal(UI_PAL_TRACK));
    EXPECT_EQ(at(X + g + 40, Y + 150), pal(UI_PAL_FIELD));
    EXPECT_EQ(at(X + 150, Y), pal(UI_PAL_BORDER));
    EXPECT_EQ(at(X + 150, Y + 199), pal(UI_PAL_BORDER));
    // Nothing outside the box.
    EXPECT_EQ(count(pal(UI_PAL_BORDER), X + 301, X + 320, Y, Y + 200), 0);
    // Without a gutter the field runs to the border.
    editor_set(0, EW_SYNTAX, EDITOR_NO_GUTTER);
    paint(300, 200);
    EXPECT_EQ(at(X + 3, Y + 150), pal(UI_PAL_FIELD));
}

TEST_F(EditorPaintTest, TheGutterWidensByOneCellAtAThousandLines) {
    load(lines(999));
    paint(300, 200);
    const i64 g3 = gutter();
    EXPECT_EQ(at(X + g3, Y + 100), pal(UI_PAL_TRACK));
    load(lines(1000));
    paint(300, 200);
    EXPECT_EQ(gutter(), g3 + cw());
    EXPECT_NE(at(X + g3, Y + 100), pal(UI_PAL_TRACK));
    EXPECT_EQ(at(X + g3 + cw(), Y + 100), pal(UI_PAL_TRACK));
}

TEST_F(EditorPaintTest, TheCaretIsDrawnUpToJustPastTheLastVisibleColumn) {
    const std::string line(100, ' ');
    load(line);
    const i64 w = 300, h = 100;
    editor_fit_view(0, w, h);
    const u64 cols = editor_cols(0);
    const std::uint32_t accent = pal(UI_PAL_ACCENT);
    const struct {
        u64 col;
        bool drawn;
    } cases[] = {{0, true}, {cols, true}, {cols + 1, false}};
    for (const auto& c : cases) {
        editor_set(0, EW_LEFT, 0);
        editor_set(0, EW_COL, c.col);
        editor_set(0, EW_ANCHOR_COL, c.col);
        paint(w, h, true, true);
        const i64 cx = tx() + static_cast<i64>(c.col) * cw();
        EXPECT_EQ(at(cx, row_y(0) + lh() / 2) == accent, c.drawn) << c.col;
        EXPECT_EQ(count(accent, X, X + w, row_y(0), row_y(1)) > 0, c.drawn) << c.col;
    }
    // Not focused, or the blink phase off: no caret.
    editor_set(0, EW_COL, 0);
    paint(w, h, false, true);
    EXPECT_EQ(count(accent, X, X + w, row_y(0), row_y(1)), 0);
    paint(w, h, true, false);
    EXPECT_EQ(count(accent, X, X + w, row_y(0), row_y(1)), 0);
}

TEST_F(EditorPaintTest, TheCaretLineBandAndTheSelectionStartingLeftOfTheView) {
    load(std::string(40, ' ') + "\n" + std::string(40, ' '));
    const i64 w = 300, h = 100;
    const std::uint32_t band = editor_mix8(pal(UI_PAL_FIELD), pal(UI_PAL_SELECTION), 1);
    paint(w, h);
    EXPECT_EQ(at(tx() + 5, row_y(0) + 2), band);
    EXPECT_EQ(at(tx() + 5, row_y(1) + 2), pal(UI_PAL_FIELD));
    // Selected from column 2 to 8 of line 0, the view scrolled to column 5: the band runs
    // from the text's left edge to column 8 and the caret line has no band.
    editor_set(0, EW_LEFT, 5);
    editor_set(0, EW_ANCHOR_LINE, 0);
    editor_set(0, EW_ANCHOR_COL, 2);
    editor_set(0, EW_LINE, 0);
    editor_set(0, EW_COL, 8);
    editor_fit_view(0, w, h);
    glimapp_clear();
    editor_paint(0, X, Y, w, h, false, false);
    const std::uint32_t sel = pal(UI_PAL_SELECTION);
    EXPECT_EQ(at(tx(), row_y(0) + 2), sel);
    EXPECT_EQ(at(tx() + 3 * cw() - 1, row_y(0) + 2), sel);
    EXPECT_EQ(at(tx() + 3 * cw(), row_y(0) + 2), pal(UI_PAL_FIELD));
    EXPECT_EQ(at(tx() - 1, row_y(0) + 2), pal(UI_PAL_FIELD));
    // A selection across the line break covers one cell past the line's end.
    load("ab\ncd");
    editor_set(0, EW_ANCHOR_LINE, 0);
    editor_set(0, EW_ANCHOR_COL, 1);
    editor_set(0, EW_LINE, 1);
    editor_set(0, EW_COL, 1);
    editor_fit_view(0, w, h);
    glimapp_clear();
    editor_paint(0, X, Y, w, h, false, false);
    EXPECT_EQ(at(tx() + 3 * cw() - 1, row_y(0) + 2), sel);
    EXPECT_EQ(at(tx() + 3 * cw() + 1, row_y(0) + 2), pal(UI_PAL_FIELD));
    EXPECT_EQ(at(tx() + cw() - 1, row_y(1) + 2), sel);
    EXPECT_EQ(at(tx() + cw() + 1, row_y(1) + 2), pal(UI_PAL_FIELD));
}

TEST_F(EditorPaintTest, TokensAreCutAtTheLastVisibleColumnOnWholeCharacters) {
    if (!have_fonts_) GTEST_SKIP() << "DejaVu fonts not installed";
    // Four visible columns; the line's only token runs past them.
    load("MMMMMMMMMM\n \xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89");
    editor_set(0, EW_LINE, 1);  // no band on line 0
    const i64 g = gutter(), bar = static_cast<i64>(editor_bar_width());
    const i64 w = g + bar + 4 + 4 * cw() + cw() / 2, h = 200;
    editor_fit_view(0, w, h);
    ASSERT_EQ(editor_cols(0), 4u);
    paint(w, h);
    const std::uint32_t field = pal(UI_PAL_FIELD), border = pal(UI_PAL_BORDER);
    // Ink in column 3 of both rows, none from column 4 to the border (clear of the
    // field's rounded corner).
    EXPECT_GT(other(field, border, tx() + 3 * cw(), tx() + 4 * cw(), row_y(0), row_y(1)), 0);
    EXPECT_EQ(other(field, border, tx() + 4 * cw() + 1, X + w - 9, row_y(0), row_y(1)), 0);
    EXPECT_EQ(other(field, border, tx() + 4 * cw() + 1, X + w - 9, row_y(1), row_y(2)), 0);
    EXPECT_GT(other(field, border, tx() + 3 * cw(), tx() + 4 * cw(), row_y(1), row_y(2)), 0);
}

TEST_F(EditorPaintTest, ScrollbarsAppearOnlyWhenTheTextOverflows) {
    const i64 w = 300, h = 4 + 5 * lh();
    const i64 bw = static_cast<i64>(editor_bar_width());
    const std::uint32_t track = pal(UI_PAL_WINDOW), thumb = pal(UI_PAL_TEXT_SECONDARY);
    load(lines(5));
    paint(w, h);
    // (The track is the window colour, which the canvas is cleared to: probe the field's
    // straight part only.)
    EXPECT_EQ(count(track, X + w - bw - 1, X + w - 1, Y + 10, Y + h - bw - 10), 0);
    load(lines(50));
    paint(w, h);
    // Track along the right; at the top of the text the thumb sits at the top.
    EXPECT_GT(count(track, X + w - bw - 1, X + w - 1, Y + 10, Y + h - bw - 10), 0);
    EXPECT_EQ(at(X + w - bw / 2, Y + 4), thumb);
    EXPECT_NE(at(X + w - bw / 2, Y + h - bw - 4), thumb);
    editor_set(0, EW_TOP, 45);
    paint(w, h);
    EXPECT_NE(at(X + w - bw / 2, Y + 4), thumb);
    EXPECT_EQ(at(X + w - bw / 2, Y + h - bw - 4), thumb);
    // A line wider than the view: the horizontal bar at the bottom.
    load(std::string(200, 'x'));
    paint(w, h);
    EXPECT_GT(count(track, X + gutter() + 1, X + w - bw - 1, Y + h - bw - 1, Y + h - 1), 0);
}

TEST_F(EditorPaintTest, TokenColoursMixLiteralsInScreenOrder) {
    const UiTheme* th = glimapp_theme();
    const std::uint32_t text = ui_theme_colour(th, UI_PAL_TEXT);
    EXPECT_EQ(editor_token_colour(TOKEN_KEYWORD, th) & 0xFFFFFFu, pal(UI_PAL_ACCENT));
    EXPECT_EQ(editor_token_colour(TOKEN_COMMENT, th) & 0xFFFFFFu, pal(UI_PAL_TEXT_SECONDARY));
    EXPECT_EQ(editor_token_colour(0, th) & 0xFFFFFFu, text & 0xFFFFFFu);
    EXPECT_EQ(editor_token_colour(99, th) & 0xFFFFFFu, text & 0xFFFFFFu);
    // What the window shows is the text colour mixed 6/8 toward the literal as written.
    const std::uint32_t shown_text = swap_rb(text & 0xFFFFFFu);
    EXPECT_EQ(swap_rb(editor_token_colour(TOKEN_STRING, th) & 0xFFFFFFu),
              editor_mix8(shown_text, 0x3070C0, 6) & 0xFFFFFFu);
    EXPECT_EQ(swap_rb(editor_token_colour(TOKEN_NUMBER, th) & 0xFFFFFFu),
              editor_mix8(shown_text, 0x906020, 6) & 0xFFFFFFu);
    for (u64 cls = 0; cls < 6; ++cls) EXPECT_EQ(editor_token_colour(cls, th) >> 24, 0xFFu);

    EXPECT_EQ(editor_mix8(0x000000, 0x808080, 1) & 0xFFFFFFu, 0x101010u);
    EXPECT_EQ(editor_mix8(0x102030, 0xFFFFFF, 0) & 0xFFFFFFu, 0x102030u);
    EXPECT_EQ(editor_mix8(0x102030, 0xF0E0D0, 8) & 0xFFFFFFu, 0xF0E0D0u);
}

TEST_F(EditorPaintTest, TokensFollowTheSyntaxWordAndNumbersAreDecimal) {
    load("let x = 12 // c");
    editor_set(0, EW_SYNTAX, 1);
    EXPECT_EQ(editor_token(0, 0, 0), (3u << 8) | TOKEN_KEYWORD);
    EXPECT_EQ(editor_token(0, 0, 8), (2u << 8) | TOKEN_NUMBER);
    EXPECT_EQ(editor_token(0, 0, 11) & 0xFF, TOKEN_COMMENT);
    editor_set(0, EW_SYNTAX, 0);
    EXPECT_EQ(editor_token(0, 0, 0) & 0xFF, 0u);
    EXPECT_TRUE(editor_is_keyword(editor_keywords(2), "echo", 4));
    EXPECT_FALSE(editor_is_keyword(editor_keywords(1), "returned", 8));
    char out[16] = {};
    EXPECT_EQ(editor_number_text(0, out), 1u);
    EXPECT_STREQ(out, "0");
    EXPECT_EQ(editor_number_text(1000, out), 4u);
    EXPECT_STREQ(out, "1000");
    // The widest visible row counts characters.
    load("ab\n\xC3\xA9\xC3\xA9\xC3\xA9");
    editor_set(0, EW_ROWS, 5);
    EXPECT_EQ(editor_widest_row(0), 3u);
}

TEST_F(EditorPaintTest, PaintingPutsThePainterFontBackAndStaysInsideANarrowBox) {
    Painter* p = glimapp_ui()->painter;
    FontFace* before = canvas_painter_font(p);
    load(lines(20));
    paint(300, 200);
    EXPECT_EQ(canvas_painter_font(p), before);
    // A box narrower than the gutter leaves the canvas right of it untouched.
    load("x");
    glimapp_clear();
    const std::uint32_t clear = at(X + 200, Y + 10);
    editor_fit_view(0, 10, 200);
    editor_paint(0, X, Y, 10, 200, true, true);
    EXPECT_EQ(count(clear, X + 10, X + 120, Y, Y + 200), 110 * 200);
    EXPECT_EQ(at(X + 5, Y + 100), pal(UI_PAL_PANEL));
    // Boxes without area, and views that do not exist, paint nothing.
    glimapp_clear();
    editor_paint(0, X, Y, 0, 200, true, true);
    editor_paint(0, X, Y, 200, -5, true, true);
    editor_paint(2, X, Y, 200, 200, true, true);
    EXPECT_EQ(count(clear, X, X + 200, Y, Y + 200), 200 * 200);
}

}  // namespace
