// The toolkit's text area: line helpers, keys through the frame step (Enter, Up, Down,
// Home, End and the line editor), the 4095-byte limit, revealing the caret, pointer
// placement of the caret and painting (box, outline, lines, caret), across rebuilds.
#include <cstring>
#include <string>

#include "lib/glim/app/tk_field.h"
#include "lib/glim/scene/input_ctl.h"
#include "tests/tk_editors/fixture.h"

namespace {

using plat::sim::Key;
using u64 = std::uint64_t;

constexpr u64 AREA = 9;

class AreaTest : public EditorsTest {
  protected:
    void start_area(std::uint32_t scale = 1, u64 h_dp = 12 + 4 * 22) {
        start_with([h_dp] { node_ = tkx::build_area(AREA, 300, h_dp); }, scale);
    }
    static void set_text(const std::string& t, u64 caret) {
        std::memset(tk_area_buffer(), 0, TK_AREA_BYTES);
        std::memcpy(tk_area_buffer(), t.data(), t.size());
        tk_state()->area.caret = caret;
        tk_state()->area.top = 0;
    }
    static std::string text() { return tk_area_buffer(); }
    static u64 caret() { return tk_state()->area.caret; }
    // Focuses the area with a press at its top-left inside corner.
    void focus() {
        const Box b = node_box(node_);
        click_apart(static_cast<std::int64_t>(b.x + 4), static_cast<std::int64_t>(b.y + 4));
        settle();
    }
    static inline std::int64_t node_ = -1;
};

TEST_F(AreaTest, LineHelpers) {
    start_area();
    set_text("", 0);
    EXPECT_EQ(tk_area_line_count(), 1u);
    EXPECT_EQ(tk_area_line_start(0), 0u);
    EXPECT_EQ(tk_area_line_start(3), 0u);
    EXPECT_EQ(tk_area_line_len(0), 0u);
    set_text("ab\n\ncde", 6);
    EXPECT_EQ(tk_area_line_count(), 3u);
    const struct {
        u64 n, start, len;
    } cases[] = {{0, 0, 2}, {1, 3, 0}, {2, 4, 3}, {3, 7, 0}, {99, 7, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(tk_area_line_start(c.n), c.start) << c.n;
        EXPECT_EQ(tk_area_line_len(tk_area_line_start(c.n)), c.len) << c.n;
    }
    EXPECT_EQ(tk_area_caret_line(), 2u);
    EXPECT_EQ(tk_area_line_height(), 22u);
    EXPECT_EQ(tk_area_visible_lines(0), 1u);
    EXPECT_EQ(tk_area_visible_lines(33), 1u);
    EXPECT_EQ(tk_area_visible_lines(34), 1u);
    EXPECT_EQ(tk_area_visible_lines(12 + 3 * 22 + 21), 3u);
    // Moving to a line at a column never stops inside a character.
    set_text("a\xC3\xA9z\nxy", 0);
    tk_area_move_line(0, 2);
    EXPECT_EQ(caret(), 1u);
    tk_area_move_line(1, 50);
    EXPECT_EQ(caret(), 7u);
}

TEST_F(AreaTest, HelpersScaleWithTheUi) {
    start_area(2);
    EXPECT_EQ(tk_area_line_height(), 44u);
    EXPECT_EQ(tk_area_visible_lines(24 + 44 - 1), 1u);
    EXPECT_EQ(tk_area_visible_lines(24 + 2 * 44), 2u);
}

TEST_F(AreaTest, KeysMoveByLinesAndEditThroughTheLineEditor) {
    start_area();
    focus();
    ASSERT_EQ(input_ctl_focused(&tk_state()->input), static_cast<u64>(node_));
    keys("ab");
    key(Key::Enter);
    keys("cdef");
    EXPECT_EQ(text(), "ab\ncdef");
    EXPECT_EQ(caret(), 7u);
    // Up from a column beyond the previous line's length goes to that line's end.
    key(Key::Up);
    EXPECT_EQ(caret(), 2u);
    key(Key::Down);
    EXPECT_EQ(caret(), 5u);  // the byte column 2 kept
    key(Key::End);
    EXPECT_EQ(caret(), 7u);
    key(Key::Home);
    EXPECT_EQ(caret(), 3u);
    key(Key::Down);  // on the last line: nothing
    EXPECT_EQ(caret(), 3u);
    key(Key::Bs);
    EXPECT_EQ(text(), "abcdef");
    EXPECT_EQ(caret(), 2u);
    key(Key::Left);
    keys("\xC3\xA9");
    EXPECT_EQ(text(),
              "a\xC3\xA9"
              "bcdef");
    key(Key::Up);  // the first line: nothing
    EXPECT_EQ(caret(), 3u);
}

TEST_F(AreaTest, AnEmptyAreaHasOneLineAndUpAndDownDoNothing) {
    start_area();
    focus();
    set_text("", 0);
    key(Key::Up);
    key(Key::Down);
    EXPECT_EQ(caret(), 0u);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(tk_area_line_count(), 1u);
}

TEST_F(AreaTest, TheTextStopsAt4095Bytes) {
    start_area();
    focus();
    set_text(std::string(4094, 'x'), 4094);
    keys("y");
    EXPECT_EQ(text().size(), 4095u);  // the last byte that fits
    keys("z");
    key(Key::Enter);
    EXPECT_EQ(text().size(), 4095u);
    EXPECT_EQ(text().back(), 'y');
    EXPECT_EQ(caret(), 4095u);
    // Enter fits while the text is shorter.
    set_text(std::string(4094, 'x'), 10);
    key(Key::Enter);
    EXPECT_EQ(text().size(), 4095u);
    EXPECT_EQ(text()[10], '\n');
    EXPECT_EQ(caret(), 11u);
}

TEST_F(AreaTest, KeysRevealTheCaretAndRequestARepaint) {
    start_area();  // four visible lines
    focus();
    std::string t;
    for (int i = 0; i < 10; ++i) t += "line" + std::to_string(i) + "\n";
    set_text(t, 0);
    for (int i = 0; i < 7; ++i) key(Key::Down);
    EXPECT_EQ(tk_area_caret_line(), 7u);
    EXPECT_EQ(tk_state()->area.top, 4u);
    for (int i = 0; i < 6; ++i) key(Key::Up);
    EXPECT_EQ(tk_state()->area.top, 1u);
    const u64 painted = tk_state()->paint_count;
    tk_state()->fields.caret_visible = 0;
    key(Key::Right);
    EXPECT_EQ(tk_state()->fields.caret_visible, 1u);
    EXPECT_GT(tk_state()->paint_count, painted);
}

TEST_F(AreaTest, APressPlacesTheCaretByNearestPrefix) {
    start_area();
    set_text("abc\nde\nfgh", 0);
    const Box b = node_box(node_);
    const auto at = [&](double x, double line) {
        press(static_cast<std::int64_t>(x), static_cast<std::int64_t>(b.y + 6 + 22 * line + 11));
        tk_step();
        release(0, 0);
        tk_step();
        return caret();
    };
    EXPECT_EQ(at(b.x + 1, 0), 0u);
    EXPECT_EQ(at(b.x + b.w - 2, 0), 3u);
    EXPECT_EQ(at(b.x + b.w - 2, 1), 6u);
    // Below the last line: the last line.
    EXPECT_EQ(at(b.x + b.w - 2, 3.2), 10u);
    // Above the first line's top (in the 6-dp margin): the first visible line.
    tk_state()->area.top = 1;
    press(static_cast<std::int64_t>(b.x + 1), static_cast<std::int64_t>(b.y + 2));
    tk_step();
    EXPECT_EQ(caret(), 4u);
    release(0, 0);
    tk_step();
    // Outside the node nothing changes.
    tk_state()->area.caret = 2;
    press(static_cast<std::int64_t>(b.x + b.w + 5), static_cast<std::int64_t>(b.y + 10));
    tk_step();
    EXPECT_EQ(caret(), 2u);
}

TEST_F(AreaTest, TheCaretLandsBetweenTheCharactersNearestThePointer) {
    start_area();
    if (!have_fonts_) GTEST_SKIP() << "DejaVu fonts not installed";
    set_text("iiiiWWWW", 0);
    const Box b = node_box(node_);
    // A press far right of "iiii" but left of the end lands inside the W run, on a
    // character boundary.
    press(static_cast<std::int64_t>(b.x + 60), static_cast<std::int64_t>(b.y + 17));
    tk_step();
    EXPECT_GT(caret(), 4u);
    EXPECT_LT(caret(), 8u);
}

TEST_F(AreaTest, PaintingDrawsTheBoxTextAndCaret) {
    start_area();
    if (!have_fonts_) GTEST_SKIP() << "DejaVu fonts not installed";
    set_text("MMMM\nMM", 7);
    rebuild();
    const Box b = node_box(node_);
    const auto ink = [&](double y0, double y1) {
        const plat::sim::Image img = k().surface(handle());
        const std::uint32_t field = colour_of(UI_PAL_FIELD);
        int n = 0;
        for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
            for (int x = static_cast<int>(b.x + 4); x < static_cast<int>(b.x + b.w - 4); ++x)
                if ((img.at(x, y) & 0xFFFFFFu) != field) ++n;
        return n;
    };
    EXPECT_EQ(shown(static_cast<int>(b.cx()), static_cast<int>(b.y + b.h - 4)),
              colour_of(UI_PAL_FIELD));
    EXPECT_EQ(shown(static_cast<int>(b.cx()), static_cast<int>(b.y)), colour_of(UI_PAL_BORDER));
    EXPECT_GT(ink(b.y + 6, b.y + 28), 0);
    EXPECT_GT(ink(b.y + 28, b.y + 50), 0);
    EXPECT_EQ(ink(b.y + 52, b.y + b.h - 4), 0);
    // Focused: the outline turns to the accent and the caret shows on its line (the
    // press put it at the start of line 0).
    focus();
    EXPECT_EQ(shown(static_cast<int>(b.cx()), static_cast<int>(b.y)), colour_of(UI_PAL_ACCENT));
    ASSERT_EQ(caret(), 0u);
    const int with_caret = ink(b.y + 6, b.y + 28);
    tk_state()->fields.caret_visible = 0;
    tk_request_repaint();
    settle();
    EXPECT_LT(ink(b.y + 6, b.y + 28), with_caret);
    EXPECT_EQ(ink(b.y + 52, b.y + b.h - 4), 0);
}

TEST_F(AreaTest, TheTextSurvivesARebuildButTheNodeLinkDoesNot) {
    bool with_area = true;
    start_with([&with_area] {
        if (with_area) node_ = tkx::build_area(AREA, 300, 100);
    });
    set_text("kept", 2);
    with_area = false;
    rebuild();
    EXPECT_EQ(tk_state()->area.node, -1);
    EXPECT_EQ(text(), "kept");
    EXPECT_EQ(caret(), 2u);
    // Without a node, presses do nothing.
    press(20, 20);
    tk_step();
    EXPECT_EQ(caret(), 2u);
}

}  // namespace
