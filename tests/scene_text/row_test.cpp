// A tool row of labels and buttons laid out with real text: every child sits where the
// measured widths before it put it (padding, whole-pixel widths, gaps), a growing
// spacer pushes the last button to the far edge, the children are centred across the
// row, and the paint stage draws each label's text inside its own rectangle.
#include <cmath>

#include "tests/scene_text/fixture.h"

namespace scenetext {
namespace {

struct Child {
    bool is_button;  // else a label; a null text is the growing spacer
    const char* text;
};

const Child ROW[] = {
    {false, "Name:"}, {true, "OK"},     {false, "Größe & Weiß"},
    {true, "Cancel"}, {false, nullptr}, {true, "Help"},
};
constexpr std::size_t N = sizeof ROW / sizeof ROW[0];

class Row : public TextFrame, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(Row, PositionsFollowTheMeasuredWidths) {
    const std::int64_t scale = GetParam();
    const double k = static_cast<double>(scale) / 1000;
    const double W = std::floor(700 * k), H = std::floor(300 * k);
    open(scale, static_cast<std::uint64_t>(W), static_cast<std::uint64_t>(H));
    // A column root holds the row at its measured height, stretched to the width.
    const auto root = scene_add_box(s, SCENE_NONE, 0, FLEX_COLUMN, 0, FLEX_ALIGN_STRETCH);
    const auto row = scene_add_box(s, root, 0, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
    scene_set_padding(s, row, 8, 6, 8, 6);
    scene_set_gap(s, row, 6, 0);
    std::uint64_t ids[N];
    for (std::size_t i = 0; i < N; ++i) {
        if (!ROW[i].text) {
            ids[i] = scene_add(s, row, SCENE_BOX);
            scene_set_grow(s, ids[i], 1, 1000);
        } else {
            ids[i] = ROW[i].is_button ? button(row, ROW[i].text) : label(row, ROW[i].text);
        }
    }
    frame(W, H);

    // Whole-pixel sizes from the text engine.
    const TextStyle ts = style(px(FONT_DP));
    const double lh = line_h(ts);
    double w[N], h[N];
    for (std::size_t i = 0; i < N; ++i) {
        if (!ROW[i].text) {
            // An empty box measures as a plain node: its padding and the minimum height.
            w[i] = 2 * px(PAD_X_DP);
            h[i] = px(MIN_H_DP);
            continue;
        }
        double tw = measure(ts, ROW[i].text), th = lh;
        if (ROW[i].is_button) {
            tw += 2 * px(PAD_X_DP);
            th = std::max(th + 2 * px(PAD_Y_DP), px(MIN_H_DP));
        }
        w[i] = std::ceil(tw);
        h[i] = std::ceil(th);
    }
    const double pad_x = px(8), pad_y = px(6), gap = px(6);
    double fixed = 0, tallest = 0;
    for (std::size_t i = 0; i < N; ++i) {
        fixed += w[i];
        tallest = std::max(tallest, h[i]);
    }
    const double gaps = gap * static_cast<double>(N - 1);
    EXPECT_EQ(node(row)->measured_w, fixed + gaps + 2 * pad_x);
    EXPECT_EQ(node(row)->measured_h, tallest + 2 * pad_y);
    EXPECT_EQ(rect(s, row), (R{0, 0, W, tallest + 2 * pad_y}));

    // Left to right at the measured widths; the spacer takes what is left over.
    const double spare = W - 2 * pad_x - fixed - gaps;
    ASSERT_GT(spare, 0);
    double x = pad_x;
    for (std::size_t i = 0; i < N; ++i) {
        SCOPED_TRACE(ROW[i].text ? ROW[i].text : "spacer");
        const double wi = ROW[i].text ? w[i] : w[i] + spare;
        const double yi = pad_y + std::floor((tallest - h[i]) / 2);
        EXPECT_EQ(rect(s, ids[i]), (R{x, yi, wi, h[i]}));
        x += wi + gap;
    }
    EXPECT_EQ(scene_x(s, ids[N - 1]) + scene_w(s, ids[N - 1]), W - pad_x);  // flush right

    // Each label's ink lies within its rectangle (one pixel of slack for the glyphs'
    // bearings) and there is some.
    for (std::size_t i = 0; i < N; ++i) {
        if (!ROW[i].text || ROW[i].is_button) continue;
        SCOPED_TRACE(ROW[i].text);
        const R r = rect(s, ids[i]);
        double ink_x0 = W, ink_x1 = -1;
        for (std::uint64_t yy = static_cast<std::uint64_t>(r.y); yy < r.y + r.h; ++yy)
            for (std::uint64_t xx = static_cast<std::uint64_t>(r.x - gap / 2);
                 xx < r.x + r.w + gap / 2; ++xx) {
                const std::uint32_t c = rgb(xx, yy);
                if ((c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 160) {
                    ink_x0 = std::min(ink_x0, static_cast<double>(xx));
                    ink_x1 = std::max(ink_x1, static_cast<double>(xx));
                }
            }
        ASSERT_GE(ink_x1, 0) << "no ink";
        EXPECT_GE(ink_x0, r.x - 1);
        EXPECT_LE(ink_x1, r.x + r.w);
        EXPECT_GT(ink_x1 - ink_x0, r.w / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, Row, ::testing::Values(1000, 1500, 2000),
                         [](const auto& info) { return "Scale" + std::to_string(info.param); });

}  // namespace
}  // namespace scenetext
