// The paint pass: what a keystroke presents, colours of every kind end to end by pixel,
// the focus ring and the keep-opaque text marks.
#include <algorithm>
#include <vector>

#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/shape.h"
#include "tests/toolkit/demo_app.h"
#include "tests/toolkit/fixture.h"

namespace {

using plat::sim::Key;

TEST_F(ToolkitTest, AKeystrokePresentsOnlyTheChangedPartOfTheField) {
    if (!fonts()) GTEST_SKIP() << "DejaVu fonts are not installed";
    boot();
    ASSERT_TRUE(demo::start(0, 0, 640, 640));
    tk_step();
    tk_focus_widget(demo::ID_FIELD);
    tk_step();
    const Box field = widget_box(demo::ID_FIELD);
    for (const char* key : {"a", "b", "\x7f"}) {
        SCOPED_TRACE(key);
        k().clear_calls();
        k().key_bytes(handle(), key);
        tk_step();
        const auto p = presents();
        ASSERT_EQ(p.size(), 1u);
        EXPECT_GE(static_cast<double>(p[0].x), field.x);
        EXPECT_GE(static_cast<double>(p[0].y), field.y);
        EXPECT_LE(static_cast<double>(p[0].x + p[0].w), field.x + field.w);
        EXPECT_LE(static_cast<double>(p[0].y + p[0].h), field.y + field.h);
        EXPECT_LT(p[0].w * p[0].h, 640u * 640u / 10);
    }
    EXPECT_STREQ(tk_field_text(demo::ID_FIELD), "a");
}

// A field edit and the caret blink repaint only what the field can reach, and each of
// those frames is the frame a whole repaint gives. A word changed in the back buffer far
// from the field stays there through such a frame (nothing outside the field is cleared,
// painted or compared) and never reaches the window.
TEST_F(ToolkitTest, FieldEditsRepaintOnlyTheFieldAndEqualAWholeFrame) {
    if (!fonts()) GTEST_SKIP() << "DejaVu fonts are not installed";
    boot();
    ASSERT_TRUE(demo::start(0, 0, 640, 640));
    tk_step();
    tk_focus_widget(demo::ID_FIELD);
    settle();
    std::uint32_t* back = glimapp_draw_buffer();
    const std::uint32_t* front = glimapp_front_buffer();
    ASSERT_NE(front, nullptr);
    const std::uint64_t w = glimapp_width(), n = w * glimapp_height();
    const std::uint64_t marker = (glimapp_height() - 3) * w + 5;  // bottom left
    std::uint32_t kept = 0;
    auto mark = [&] {
        kept = back[marker];
        back[marker] = front[marker] ^ 0x00FFFFFFu;
    };
    // The marked word is still there and not shown; then it is put back.
    auto marked_and_not_shown = [&] {
        EXPECT_EQ(back[marker], front[marker] ^ 0x00FFFFFFu);
        back[marker] = kept;
    };
    auto whole_frame_is_the_same = [&] {
        const std::vector<std::uint32_t> shown(front, front + n);
        tk_request_repaint();
        tk_step();
        EXPECT_EQ(glimapp_changed_words(), 0u);
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), front));
    };
    // Typing, erasing back to the placeholder and typing again, then moving the caret.
    const char* keys[] = {"a", "b", "c", "\x7f", "\x7f", "\x7f", "x", "y"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        mark();
        k().key_bytes(handle(), key);
        const std::uint64_t painted = tk_state()->paint_count;
        tk_step();
        ASSERT_EQ(tk_state()->paint_count, painted + 1);
        marked_and_not_shown();
        whole_frame_is_the_same();
    }
    mark();
    k().key(handle(), Key::Left);
    tk_step();
    marked_and_not_shown();
    whole_frame_is_the_same();
    // The caret's next blink.
    mark();
    const std::uint8_t caret = tk_state()->fields.caret_visible;
    for (int i = 0; i < 2000 && tk_state()->fields.caret_visible == caret; ++i) tk_step();
    ASSERT_NE(tk_state()->fields.caret_visible, caret);
    marked_and_not_shown();
    whole_frame_is_the_same();
    EXPECT_STREQ(tk_field_text(demo::ID_FIELD), "xy");
}

// Squares in three kinds of colour: a palette entry the bridge copies from the system
// theme (text), one of glim's own status colours (danger) and a literal colour.
void swatches(std::uint64_t, UiContext* ctx, UiNode*, ScenePaintCb*) {
    shape_fill_rect(ctx->painter, tk_palette_word(UI_PAL_TEXT), 20, 100, 10, 10);
    shape_fill_rect(ctx->painter, tk_palette_word(UI_PAL_DANGER), 40, 100, 10, 10);
    shape_fill_rect(ctx->painter, tk_palette_word(UI_PAL_SUCCESS), 60, 100, 10, 10);
    shape_fill_rect(ctx->painter, tk_rgb_word(0x3070C0, 0xFF), 80, 100, 10, 10);
    StyleValue lit = style_rgb(0x906020);
    std::uint32_t word = 0;
    ASSERT_TRUE(tk_style_colour(ctx, lit, &word));
    shape_fill_rect(ctx->painter, word, 100, 100, 10, 10);
}
ScenePaintCb g_swatches{swatches};

TEST_F(ToolkitTest, ColoursOfEveryKindReachTheWindowWithRedAndBlueInPlace) {
    FnBuild b;
    b.body = [] {
        const std::int64_t n = tk_spacer(tk_content_root(), 10, 10);
        scene_set_paint_cb(tk_scene(), static_cast<std::uint64_t>(n), 0, &g_swatches);
    };
    ASSERT_TRUE(start(200, 200, &b.head));
    tk_step();
    const std::uint32_t* own =
        ui_theme_is_dark(glimapp_theme()) ? ui_theme_dark() : ui_theme_light();
    EXPECT_EQ(shown(5, 150), theme_role(0));  // the cleared background (palette 0)
    EXPECT_EQ(shown(25, 105), theme_role(1));
    EXPECT_EQ(shown(45, 105), own[UI_PAL_DANGER]);
    EXPECT_EQ(shown(65, 105), own[UI_PAL_SUCCESS]);
    EXPECT_EQ(shown(85, 105), 0x3070C0u);
    EXPECT_EQ(shown(105, 105), 0x906020u);
}

TEST_F(ToolkitTest, TheFocusRingSurroundsOnlyAFocusedDefaultButton) {
    boot();
    ASSERT_TRUE(demo::start(0, 0, 400, 300));
    tk_step();
    const std::int64_t ok = tk_node_of_widget(demo::ID_OK);
    const std::uint32_t x = static_cast<std::uint32_t>(tk_node_x(ok)) - 3;
    const std::uint32_t y = static_cast<std::uint32_t>(tk_node_y(ok) + tk_node_h(ok) / 2);
    const std::uint32_t before = shown(x, y);
    tk_focus_widget(demo::ID_OK);
    tk_step();
    EXPECT_EQ(shown(x, y), theme_role(1));
    EXPECT_EQ(shown(x + 1, y), theme_role(1));
    // A focused plain button shows no such ring.
    const std::int64_t power = tk_node_of_widget(demo::ID_POWER);
    tk_focus_widget(demo::ID_POWER);
    tk_step();
    EXPECT_EQ(shown(x, y), before);
    EXPECT_NE(shown(static_cast<std::uint32_t>(tk_node_x(power)) - 3, y), theme_role(1));
    tk_focus_widget(demo::ID_FIELD);
    tk_step();
    EXPECT_EQ(shown(x, y), before);
}

// Marked pixels in what the window shows.
std::uint64_t marked_in(const Box& b) {
    const std::uint32_t* px =
        glimapp_front_buffer() != nullptr ? glimapp_front_buffer() : glimapp_draw_buffer();
    const std::uint64_t w = glimapp_width();
    std::uint64_t n = 0;
    for (auto y = static_cast<std::uint64_t>(b.y); y < static_cast<std::uint64_t>(b.y + b.h); ++y)
        for (auto x = static_cast<std::uint64_t>(b.x); x < static_cast<std::uint64_t>(b.x + b.w);
             ++x)
            if ((px[y * w + x] >> 24) == 0x01) ++n;
    return n;
}

constexpr std::uint64_t LABELLED = 61, ICON = 62, TALL = 63;

FnBuild marks_build() {
    FnBuild b;
    b.body = [] {
        const std::int64_t row = tk_row(tk_content_root());
        tk_set_size(tk_button(row, "Label", LABELLED), 160, 40);
        tk_set_size(tk_icon_button(row, 0xE700, "Settings", ICON), 40, 40);
        tk_set_size(tk_button(tk_content_root(), "Tall", TALL), 100, 120);
    };
    return b;
}

TEST_F(ToolkitTest, WithAnOpaqueWindowNothingIsMarked) {
    if (!fonts()) GTEST_SKIP() << "DejaVu fonts are not installed";
    FnBuild b = marks_build();
    ASSERT_TRUE(start(400, 300, &b.head));
    tk_step();
    EXPECT_EQ(marked_in({0, 0, 400, 300}), 0u);
}

TEST_F(ToolkitTest, OnATranslucentWindowTheTextIsMarkedKeepOpaque) {
    if (!fonts()) GTEST_SKIP() << "DejaVu fonts are not installed";
    put("/etc/theme.conf", "transparency=strong\nwindow_alpha=80\n");
    FnBuild b = marks_build();
    ASSERT_TRUE(start(400, 300, &b.head));
    tk_step();
    const Box label = widget_box(LABELLED);
    EXPECT_GT(marked_in(label), 0u);
    // Around the centred label only: the ends of the button stay unmarked.
    EXPECT_EQ(marked_in({label.x, label.y, 20, label.h}), 0u);
    EXPECT_EQ(marked_in({label.x + label.w - 20, label.y, 20, label.h}), 0u);
    EXPECT_EQ(marked_in(widget_box(ICON)), 0u);
    // A node taller than twice the text band is marked whole.
    const Box tall = widget_box(TALL);
    EXPECT_EQ(marked_in(tall), static_cast<std::uint64_t>(tall.w * tall.h));
}

}  // namespace
