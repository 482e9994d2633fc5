// Image views (displayed size, the image point under the pointer, pans, selections,
// painting at a zoom and in each quarter turn) and editor views (registry, press, drag,
// scrollbar column, keys, blink and painting), through the frame step and the window's
// pixels.
#include <string>
#include <vector>

#include "lib/glim/scene/input_ctl.h"
#include "tests/tk_editors/fixture.h"

namespace {

using plat::sim::Key;
using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u64 IMAGE = 21, EDITOR = 22;
constexpr std::uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;

// Straight RGBA bytes of w x h pixels given as 0xRRGGBB words, row by row.
std::vector<std::uint8_t> picture(u64 w, u64 h, const std::vector<std::uint32_t>& px) {
    std::vector<std::uint8_t> out(w * h * 4);
    for (u64 i = 0; i < w * h; ++i) {
        out[i * 4] = static_cast<std::uint8_t>(px[i] >> 16);
        out[i * 4 + 1] = static_cast<std::uint8_t>(px[i] >> 8);
        out[i * 4 + 2] = static_cast<std::uint8_t>(px[i]);
        out[i * 4 + 3] = 0xFF;
    }
    return out;
}

// Which of the test colours c is closest to.
std::uint32_t nearest(std::uint32_t c) {
    const std::uint32_t all[] = {RED, GREEN, BLUE, WHITE, 0};
    std::uint32_t best = 0;
    int best_d = 1 << 30;
    for (std::uint32_t a : all) {
        int d = 0;
        for (int sh = 0; sh < 24; sh += 8) {
            const int e = static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((c >> sh) & 0xFF);
            d += e * e;
        }
        if (d < best_d) {
            best_d = d;
            best = a;
        }
    }
    return best;
}

class ImageViewTest : public EditorsTest {
  protected:
    void start_image(u64 w_dp = 200, u64 h_dp = 150) {
        start_with([this, w_dp, h_dp] {
            if (with_view_) node_ = tkx::build_image_view(0, IMAGE, w_dp, h_dp);
        });
    }
    static TkImageView& view() { return tk_state()->views.image[0]; }
    void show(const std::vector<std::uint8_t>& px, u64 w, u64 h, u64 zoom = 100, u64 rot = 0) {
        pixels_ = px;
        TkImageView& v = view();
        v.pixels = pixels_.data();
        v.width = w;
        v.height = h;
        v.zoom = zoom;
        v.rotation = rot;
        rebuild();
    }
    // Where the displayed image's top-left lies in the window.
    std::pair<i64, i64> origin() const {
        u64 dw = 0, dh = 0;
        tk_image_view_size(0, &dw, &dh);
        const Box b = node_box(node_);
        return {static_cast<i64>(b.x) + (static_cast<i64>(b.w) - static_cast<i64>(dw)) / 2 +
                    view().pan_x,
                static_cast<i64>(b.y) + (static_cast<i64>(b.h) - static_cast<i64>(dh)) / 2 +
                    view().pan_y};
    }
    std::uint32_t shown_at(i64 x, i64 y) const {
        return shown(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    }
    std::vector<std::uint8_t> pixels_;
    std::int64_t node_ = -1;
    bool with_view_ = true;
};

TEST_F(ImageViewTest, ResetAndRebuildLeaveAnEmptyRegistry) {
    with_view_ = false;
    start_image();
    EXPECT_EQ(tk_state()->views.image_count, 0u);
    EXPECT_EQ(view().zoom, 100u);
    EXPECT_EQ(view().node, -1);
    EXPECT_EQ(tk_image_view_down(50, 50), 0);
    u64 dw = 0, dh = 0;
    EXPECT_FALSE(tk_image_view_size(0, &dw, &dh));
}

TEST_F(ImageViewTest, DisplayedSizeSwapsForOddTurnsAndScalesByTheZoom) {
    start_image();
    const auto px = picture(4, 2, std::vector<std::uint32_t>(8, RED));
    const struct {
        u64 zoom, rot, dw, dh;
    } cases[] = {{100, 0, 4, 2},  {100, 1, 2, 4}, {100, 2, 4, 2}, {100, 7, 2, 4},
                 {250, 0, 10, 5}, {50, 1, 1, 2},  {0, 0, 0, 0}};
    for (const auto& c : cases) {
        show(px, 4, 2, c.zoom, c.rot);
        u64 dw = 9, dh = 9;
        ASSERT_TRUE(tk_image_view_size(0, &dw, &dh));
        EXPECT_EQ(dw, c.dw) << c.zoom << "/" << c.rot;
        EXPECT_EQ(dh, c.dh) << c.zoom << "/" << c.rot;
    }
}

TEST_F(ImageViewTest, AtZoom200EachPixelCoversTwoByTwoCentredInTheNode) {
    start_image();
    show(picture(2, 2, {RED, GREEN, BLUE, WHITE}), 2, 2, 200);
    const Box b = node_box(node_);
    const auto [x0, y0] = origin();
    EXPECT_EQ(x0, static_cast<i64>(b.x + (b.w - 4) / 2));
    EXPECT_EQ(y0, static_cast<i64>(b.y + (b.h - 4) / 2));
    // Enlarged pictures are sampled bilinearly: the outer device pixels show their image
    // pixel as it is, the inner ones lean toward it.
    const struct {
        i64 dx, dy;
        std::uint32_t colour;
    } cases[] = {{0, 0, RED},  {1, 1, RED},  {3, 0, GREEN}, {2, 1, GREEN},
                 {0, 3, BLUE}, {1, 2, BLUE}, {3, 3, WHITE}, {2, 2, WHITE}};
    for (const auto& c : cases)
        EXPECT_EQ(nearest(shown_at(x0 + c.dx, y0 + c.dy)), c.colour) << c.dx << "," << c.dy;
    EXPECT_EQ(shown_at(x0, y0), RED);
    EXPECT_EQ(shown_at(x0 + 3, y0 + 3), WHITE);
    EXPECT_EQ(shown_at(x0 - 1, y0), colour_of(UI_PAL_FIELD));
    EXPECT_EQ(shown_at(x0 + 4, y0 + 3), colour_of(UI_PAL_FIELD));
}

TEST_F(ImageViewTest, EachQuarterTurnPutsTheCornersInPlace) {
    start_image();
    // 3 x 2: top row red, green, blue; bottom row white, white, black.
    const auto px = picture(3, 2, {RED, GREEN, BLUE, WHITE, WHITE, 0});
    struct Corner {
        i64 x, y;  // displayed pixel (zoom 100 -> image pixel grid of the turned image)
        std::uint32_t colour;
    };
    const struct {
        u64 rot;
        std::vector<Corner> corners;
    } cases[] = {
        {0, {{0, 0, RED}, {2, 0, BLUE}, {0, 1, WHITE}, {2, 1, 0}}},
        {1, {{0, 0, WHITE}, {1, 0, RED}, {1, 2, BLUE}, {0, 2, 0}}},
        {2, {{0, 0, 0}, {2, 0, WHITE}, {2, 1, RED}, {0, 1, BLUE}}},
        {3, {{0, 0, BLUE}, {1, 0, 0}, {1, 2, WHITE}, {0, 2, RED}}},
    };
    for (const auto& c : cases) {
        show(px, 3, 2, 1000, c.rot);
        const auto [x0, y0] = origin();
        for (const Corner& k : c.corners)
            EXPECT_EQ(nearest(shown_at(x0 + k.x * 10 + 5, y0 + k.y * 10 + 5)), k.colour)
                << "turn " << c.rot << " at " << k.x << "," << k.y;
    }
}

TEST_F(ImageViewTest, APressPansAndReportsTheIdWhenActivating) {
    start_image();
    show(picture(2, 2, {RED, RED, RED, RED}), 2, 2, 1000);
    const Box b = node_box(node_);
    const i64 cx = static_cast<i64>(b.cx()), cy = static_cast<i64>(b.cy());
    auto [a, r] = click_apart(cx, cy);
    EXPECT_EQ(a, 0);
    view().activate = 1;
    press(cx, cy);
    EXPECT_EQ(tk_step(), static_cast<i64>(IMAGE));
    move(cx + 15, cy - 7, true);
    settle();
    EXPECT_EQ(view().pan_x, 15);
    EXPECT_EQ(view().pan_y, -7);
    const auto [x0, y0] = origin();
    EXPECT_EQ(shown_at(x0 + 1, y0 + 1), RED);
    release(cx + 15, cy - 7);
    settle();
    // After the release, moves no longer pan.
    move(cx + 40, cy + 40);
    settle();
    EXPECT_EQ(view().pan_x, 15);
    // A press outside the node starts nothing.
    EXPECT_EQ(tk_image_view_down(static_cast<i64>(b.x + b.w + 3), cy), 0);
    EXPECT_EQ(tk_state()->views.image_drag, -1);
}

TEST_F(ImageViewTest, SelectionsClampToTheImageAndRotatedImagesPanInstead) {
    start_image();
    show(picture(4, 4, std::vector<std::uint32_t>(16, WHITE)), 4, 4, 1000);
    view().selection_mode = 1;
    rebuild();
    const auto [x0, y0] = origin();
    press(x0 + 15, y0 + 25);  // image pixel (1, 2)
    tk_step();
    EXPECT_EQ(view().has_selection, 1);
    EXPECT_EQ(view().sel_x0, 1u);
    EXPECT_EQ(view().sel_y0, 2u);
    EXPECT_EQ(view().sel_x1, 1u);
    EXPECT_EQ(view().sel_y1, 2u);
    // Dragged up and left past the image's edge: ordered corners, clamped to pixel 0; then
    // right and down past the other edge: clamped to the last pixel.
    move(x0 - 30, y0 - 30, true);
    settle();
    EXPECT_EQ(view().sel_x0, 0u);
    EXPECT_EQ(view().sel_y0, 0u);
    EXPECT_EQ(view().sel_x1, 1u);
    EXPECT_EQ(view().sel_y1, 2u);
    move(x0 + 100, y0 + 100, true);
    settle();
    EXPECT_EQ(view().sel_x0, 1u);
    EXPECT_EQ(view().sel_y0, 2u);
    EXPECT_EQ(view().sel_x1, 3u);
    EXPECT_EQ(view().sel_y1, 3u);
    EXPECT_EQ(view().pan_x, 0);
    // The outline is drawn in the accent around the selected pixels.
    EXPECT_EQ(shown_at(x0 + 10, y0 + 30), colour_of(UI_PAL_ACCENT));
    EXPECT_EQ(shown_at(x0 + 30, y0 + 41), colour_of(UI_PAL_ACCENT));
    EXPECT_EQ(shown_at(x0 + 5, y0 + 30), WHITE);
    release(x0 + 100, y0 + 100);
    settle();

    // Rotated: the press pans and keeps the selection.
    view().rotation = 1;
    rebuild();
    press(x0 + 15, y0 + 15);
    tk_step();
    move(x0 + 25, y0 + 15, true);
    settle();
    EXPECT_EQ(view().pan_x, 10);
    EXPECT_EQ(view().sel_x0, 1u);
    EXPECT_EQ(view().sel_x1, 3u);
}

TEST_F(ImageViewTest, PicturesThatCannotBeShownDrawOnlyTheBox) {
    start_image();
    const Box b = node_box(node_);
    const auto px = picture(2, 2, {RED, RED, RED, RED});
    // Zoom 0, no pixels, or a zero size: the box only, and presses map defined points.
    for (int i = 0; i < 3; ++i) {
        show(px, 2, 2, i == 0 ? 0 : 100);
        if (i == 1) view().pixels = nullptr;
        if (i == 2) view().width = 0;
        rebuild();
        view().selection_mode = 1;
        EXPECT_EQ(shown_at(static_cast<i64>(b.cx()), static_cast<i64>(b.cy())),
                  colour_of(UI_PAL_FIELD))
            << i;
        press(static_cast<i64>(b.cx()), static_cast<i64>(b.cy()));
        tk_step();
        release(0, 0);
        tk_step();
        u64 u = 7, v = 7;
        tk_image_view_point(0, static_cast<i64>(b.cx()), static_cast<i64>(b.cy()), &u, &v);
        EXPECT_LE(u, 1u);
        EXPECT_LE(v, 1u);
    }
    // A picture too large for the arithmetic is not shown either.
    show(px, 2, 2);
    view().width = ~u64{0} / 2;
    rebuild();
    EXPECT_EQ(shown_at(static_cast<i64>(b.cx()), static_cast<i64>(b.cy())),
              colour_of(UI_PAL_FIELD));
}

class EditorViewTest : public EditorsTest {
  protected:
    void start_editor(const std::string& text, u64 w_dp = 300, u64 h_dp = 200) {
        text_ = text;
        start_with([this, w_dp, h_dp] {
            if (with_view_) node_ = tkx::build_editor_view(EDITOR, w_dp, h_dp, 0);
        });
        editor_load(0, text_.data(), text_.size());
        rebuild();
    }
    Box box() const { return node_box(node_); }
    static std::pair<u64, u64> caret() { return {editor_get(0, EW_LINE), editor_get(0, EW_COL)}; }
    static std::pair<u64, u64> anchor() {
        return {editor_get(0, EW_ANCHOR_LINE), editor_get(0, EW_ANCHOR_COL)};
    }
    // A point on line `line`, character `ch` of the view.
    std::pair<i64, i64> point(u64 line, u64 ch) const {
        const Box b = box();
        const i64 tx = static_cast<i64>(b.x) + static_cast<i64>(editor_gutter_px(0)) + 2;
        return {tx + static_cast<i64>(ch * editor_cell_px()),
                static_cast<i64>(b.y) + 2 + static_cast<i64>(line * editor_line_px()) + 2};
    }
    std::string text_;
    std::int64_t node_ = -1;
    bool with_view_ = true;
};

TEST_F(EditorViewTest, RegistryLookups) {
    start_editor("abc");
    const Box b = box();
    EXPECT_EQ(tk_editor_view_of_node(node_), 0);
    EXPECT_EQ(tk_editor_view_of_node(node_ + 1), -1);
    EXPECT_EQ(tk_editor_view_of_node(-1), -1);
    EXPECT_EQ(tk_editor_view_at(static_cast<i64>(b.cx()), static_cast<i64>(b.cy())), 0);
    EXPECT_EQ(tk_editor_view_at(static_cast<i64>(b.x + b.w), static_cast<i64>(b.cy())), -1);
    with_view_ = false;
    rebuild();
    EXPECT_EQ(tk_state()->views.editor_count, 0u);
    EXPECT_EQ(tk_editor_view_at(static_cast<i64>(b.cx()), static_cast<i64>(b.cy())), -1);
}

TEST_F(EditorViewTest, PressDragReleaseThenKeysEditTheInstance) {
    start_editor("alpha beta\ngamma");
    const auto [x1, y1] = point(0, 2);
    press(x1, y1);
    tk_step();
    EXPECT_EQ(caret(), std::make_pair(u64{0}, u64{2}));
    EXPECT_EQ(tk_state()->views.editor_drag, 0);
    const auto [x2, y2] = point(1, 3);
    move(x2, y2, true);
    settle();
    EXPECT_EQ(caret(), std::make_pair(u64{1}, u64{3}));
    EXPECT_EQ(anchor(), std::make_pair(u64{0}, u64{2}));
    release(x2, y2);
    settle();
    EXPECT_EQ(tk_state()->views.editor_drag, -1);
    // Moves after the release select nothing more.
    const auto [x3, y3] = point(1, 5);
    move(x3, y3, true);
    settle();
    EXPECT_EQ(caret(), std::make_pair(u64{1}, u64{3}));
    // The view has the focus: typing replaces the selection.
    ASSERT_EQ(input_ctl_focused(&tk_state()->input), static_cast<u64>(node_));
    keys("Z");
    char out[64] = {};
    out[editor_text(0, out, sizeof out - 1)] = 0;
    EXPECT_STREQ(out, "alZma");
    key(Key::Home);
    EXPECT_EQ(caret(), std::make_pair(u64{0}, u64{0}));
    // An extending press keeps the anchor.
    k().pointer(handle(), plat::EV_BUTTON_DOWN, static_cast<int>(x2),
                static_cast<int>(point(0, 4).second), plat::PTR_PRIMARY | plat::PTR_EXTEND);
    tk_step();
    EXPECT_EQ(anchor(), std::make_pair(u64{0}, u64{0}));
    EXPECT_EQ(caret().first, 0u);
    EXPECT_GT(caret().second, 0u);
}

TEST_F(EditorViewTest, APressInTheScrollbarColumnScrollsOnlyWhenTheTextOverflows) {
    std::string many;
    for (int i = 0; i < 100; ++i) many += "line " + std::to_string(i) + "\n";
    start_editor("short");
    const Box b = box();
    const i64 bar_x = static_cast<i64>(b.x + b.w) - 2;
    press(bar_x, static_cast<i64>(b.y + 2));
    tk_step();
    EXPECT_EQ(tk_state()->views.editor_drag, 0);  // the text fits: the caret is placed
    EXPECT_EQ(caret(), std::make_pair(u64{0}, u64{5}));
    release(bar_x, 0);
    tk_step();
    editor_load(0, many.data(), many.size());
    rebuild();
    press(bar_x, static_cast<i64>(b.y + b.h) + 0 - 1);
    tk_step();
    EXPECT_EQ(editor_get(0, EW_TOP), editor_get(0, EW_COUNT) - editor_rows(0));
    EXPECT_EQ(tk_state()->views.editor_drag, -1);  // a scrollbar press starts no drag
    EXPECT_EQ(caret(), std::make_pair(u64{0}, u64{0}));
    release(bar_x, 0);
    tk_step();
}

TEST_F(EditorViewTest, PaintingFitsTheInstanceAndTheCaretBlinksWhileFocused) {
    start_editor("text");
    const Box b = box();
    EXPECT_EQ(editor_get(0, EW_ROWS), (static_cast<u64>(b.h) - 4) / editor_line_px());
    EXPECT_EQ(shown(static_cast<std::uint32_t>(b.x + 3), static_cast<std::uint32_t>(b.cy())),
              colour_of(UI_PAL_PANEL));
    EXPECT_EQ(shown(static_cast<std::uint32_t>(b.cx()), static_cast<std::uint32_t>(b.y)),
              colour_of(UI_PAL_BORDER));
    const auto [cx, cy] = point(0, 1);
    const auto px = cx, py = cy;  // copies: clang 14 lambdas cannot capture a binding
    click_apart(px, py);
    settle();
    const auto accent_at_caret = [&] {
        return shown(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py + 2)) ==
               colour_of(UI_PAL_ACCENT);
    };
    EXPECT_TRUE(accent_at_caret());
    // The blink hides and shows it again as time passes.
    bool hidden = false, back = false;
    for (int i = 0; i < 40 && !(hidden && back); ++i) {
        k().advance_ms(100);
        settle();
        if (!accent_at_caret()) hidden = true;
        if (hidden && accent_at_caret()) back = true;
    }
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(back);
}

}  // namespace
