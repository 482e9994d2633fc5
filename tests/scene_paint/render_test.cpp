// The painters with the real canvas and text engine: a sheet of every control in the
// light and dark palettes at scale 1000 and 2000, probed at pixels the formulas fix
// (fills, borders, corners, knob and thumb positions, check marks, progress ends).
// Set KELVRA_PAINT_PNG_DIR to a folder to get each sheet as a PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/ui_paint.h"
#include "lib/glim/scene/ui_paint_control.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_gamma.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"
#include "platform/sim/sim.h"

namespace {

constexpr const char* FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

FontFace* dejavu() {
    static std::vector<std::uint8_t> bytes;
    static FontFace face;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::ifstream in(FONT, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font_face_init(&face);
        if (!bytes.empty() && font_open(&face.file, bytes.data(), bytes.size())) face.ready = 1;
    }
    return face.ready ? &face : nullptr;
}

// One control of the sheet: kind, rectangle in dp, text, value, flags.
struct Item {
    std::int32_t kind;
    double x, y, w, h;
    const char* text;
    std::int64_t value;
    std::uint32_t flags;
    double page;  // scrollbars: page fraction per mille along the bar
};

const Item SHEET[] = {
    {4, 10, 10, 160, 24, "Check", 0, 0, 0},
    {4, 180, 10, 160, 24, "Checked", 1, 0, 0},
    {4, 350, 10, 160, 24, "Mixed", 2, 0, 0},
    {4, 520, 10, 160, 24, "Disabled", 1, NODE_DISABLED, 0},
    {5, 10, 44, 160, 24, "Radio", 0, 0, 0},
    {5, 180, 44, 160, 24, "Selected", 1, 0, 0},
    {3, 350, 44, 160, 24, "Switch", 0, 0, 0},
    {3, 520, 44, 160, 24, "On", 1, NODE_FOCUSED, 0},
    {7, 10, 80, 300, 24, nullptr, 500, 0, 0},
    {7, 330, 80, 300, 24, nullptr, 0, NODE_DISABLED, 0},
    {8, 10, 120, 200, 20, nullptr, 300, 0, 0},
    {8, 230, 120, 200, 20, nullptr, 1000, 0, 0},
    {10, 450, 116, 200, 32, nullptr, 0, NODE_FOCUSED, 0},
    {9, 10, 160, 200, 32, "Choose", 0, 0, 0},
    {11, 230, 160, 100, 32, "Tab A", 0, 0, 0},
    {11, 340, 160, 100, 32, "Tab B", 0, NODE_CHECKED, 0},
    {2, 460, 160, 120, 32, "Apply", 0, 0, 0},
    {21, 600, 166, 40, 20, "3", 1, 0, 0},
    {21, 650, 166, 40, 20, "!", 2, 0, 0},
    {16, 10, 220, 220, 120, "Group", 0, 0, 0},
    {20, 250, 210, 220, 130, "Titled", 0, 0, 0},
    {22, 490, 210, 200, 130, "Card", 0, 0, 0},
    {14, 710, 10, 10, 200, nullptr, 0, 0, 0},
    {14, 725, 10, 10, 200, nullptr, 1000, NODE_HOVER, 500},
    {14, 10, 370, 300, 10, nullptr, 500, 0, 250},
    {12, 330, 360, 300, 10, nullptr, 0, 0, 0},
    {6, 10, 400, 300, 32, "Search", 0, NODE_FOCUSED, 0},
};
constexpr double SHEET_W = 740, SHEET_H = 440;

class Render : public ::testing::TestWithParam<std::tuple<int, int>> {
  protected:
    void SetUp() override {
        dark_ = std::get<0>(GetParam());
        k_ = std::get<1>(GetParam()) / 1000.0;
        ASSERT_NE(dejavu(), nullptr) << "font package file missing: " << FONT;
        text_gamma_set(0, 0);
        canvas_clear_record(&c_);
        ASSERT_TRUE(canvas_alloc(&c_, static_cast<std::uint64_t>(SHEET_W * k_),
                                 static_cast<std::uint64_t>(SHEET_H * k_)));
        canvas_painter_init(&p_);
        ASSERT_TRUE(canvas_painter_open(&p_, &c_, c_.width, c_.height));
        canvas_painter_set_font(&p_, dejavu());
        ui_theme_init(&theme_, dark_ ? 1 : 0);
        ui_theme_set_scale(&theme_, std::get<1>(GetParam()));
        ui_ctx_init(&ctx_, &theme_, &p_);
        shape_fill_rect(&p_, pal(UI_PAL_WINDOW), 0, 0, static_cast<double>(c_.width),
                        static_cast<double>(c_.height));
        for (const Item& it : SHEET) {
            UiNode n;
            node_init(&n, it.kind);
            node_set_rect(&n, it.x * k_, it.y * k_, it.w * k_, it.h * k_);
            if (it.text) node_set_text(&n, it.text, std::strlen(it.text));
            node_set_value(&n, it.value);
            node_set_flags(&n, it.flags);
            if (it.kind == 14) {
                if (it.h > it.w)
                    node_set_measured(&n, 0, it.page);
                else
                    node_set_measured(&n, it.page, 0);
            }
            ui_paint_widget(&ctx_, &n);
        }
        if (const char* dir = std::getenv("KELVRA_PAINT_PNG_DIR")) {
            plat::sim::Image img;
            img.w = static_cast<std::uint32_t>(c_.width);
            img.h = static_cast<std::uint32_t>(c_.height);
            for (std::uint64_t y = 0; y < c_.height; ++y)
                for (std::uint64_t x = 0; x < c_.width; ++x)
                    img.px.push_back(rgb(static_cast<double>(x), static_cast<double>(y)));
            const std::string name = std::string(dir) + "/sheet_" + (dark_ ? "dark" : "light") +
                                     "_" + std::to_string(std::get<1>(GetParam())) + ".png";
            EXPECT_TRUE(plat::sim::write_png(name, img)) << name;
        }
    }
    void TearDown() override { canvas_free(&c_); }

    std::uint32_t pal(std::uint32_t i) const { return ui_theme_colour(&theme_, i); }
    // The 0xRRGGBB of the pixel at (x, y) device pixels.
    std::uint32_t rgb(double x, double y) const {
        const std::uint32_t w =
            c_.pixels[static_cast<std::uint64_t>(y) * c_.width + static_cast<std::uint64_t>(x)];
        return (w & 0xFF) << 16 | (w & 0xFF00) | ((w >> 16) & 0xFF);
    }
    // The pixel at a point given in dp (its top-left corner in device pixels).
    std::uint32_t at(double x_dp, double y_dp) const { return rgb(x_dp * k_, y_dp * k_); }
    // The darkest or lightest channel sum within a dp rectangle, as text shows.
    bool has_ink(double x, double y, double w, double h, std::uint32_t colour) const {
        const int target =
            static_cast<int>((colour >> 16) + ((colour >> 8) & 0xFF) + (colour & 0xFF));
        const int bg = static_cast<int>(pal(UI_PAL_WINDOW) >> 16) +
                       ((pal(UI_PAL_WINDOW) >> 8) & 0xFF) + (pal(UI_PAL_WINDOW) & 0xFF);
        for (double yy = y * k_; yy < (y + h) * k_; ++yy)
            for (double xx = x * k_; xx < (x + w) * k_; ++xx) {
                const std::uint32_t c = rgb(xx, yy);
                const int v = static_cast<int>((c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF));
                if (std::abs(v - target) * 4 < std::abs(bg - target)) return true;
            }
        return false;
    }

    bool dark_ = false;
    double k_ = 1;
    Canvas c_;
    Painter p_;
    UiTheme theme_;
    UiContext ctx_;
};

TEST_P(Render, CheckBoxesAndRadios) {
    // Off: the field colour inside a bordered box; the box corner stays background.
    EXPECT_EQ(at(13, 15), pal(UI_PAL_FIELD));
    EXPECT_EQ(at(10, 12), pal(UI_PAL_WINDOW));
    EXPECT_EQ(at(20, 12), pal(UI_PAL_BORDER));
    // On: accent box, the check mark's corner in the on-accent colour.
    EXPECT_EQ(at(183, 15), pal(UI_PAL_ACCENT));
    EXPECT_EQ(at(180 + 0.42 * 20, 12 + 0.72 * 20), pal(UI_PAL_TEXT_ON_ACCENT));
    // Indeterminate: the dash across the middle, not a check mark.
    EXPECT_EQ(at(350 + 10, 12 + 9.5), pal(UI_PAL_TEXT_ON_ACCENT));
    EXPECT_EQ(at(350 + 0.42 * 20, 12 + 0.72 * 20), pal(UI_PAL_ACCENT));
    // Disabled and on: field colour, border kept, mark in the disabled text colour.
    EXPECT_EQ(at(523, 15), pal(UI_PAL_FIELD));
    EXPECT_EQ(at(530, 12), pal(UI_PAL_BORDER));
    EXPECT_EQ(at(520 + 0.42 * 20, 12 + 0.72 * 20), pal(UI_PAL_TEXT_DISABLED));
    // Radio: a circle (its box corner is background) with the dot at its centre.
    EXPECT_EQ(at(180, 46), pal(UI_PAL_WINDOW));
    EXPECT_EQ(at(190, 56), pal(UI_PAL_TEXT_ON_ACCENT));
    EXPECT_EQ(at(184, 56), pal(UI_PAL_ACCENT));
    EXPECT_EQ(at(20, 56), pal(UI_PAL_FIELD));
    // Side labels in the text colours.
    EXPECT_TRUE(has_ink(38, 10, 60, 24, pal(UI_PAL_TEXT)));
    EXPECT_TRUE(has_ink(548, 10, 60, 24, pal(UI_PAL_TEXT_DISABLED)));
}

TEST_P(Render, Switches) {
    // Off: the knob at the left in the secondary text colour, the track's right end in
    // the field colour. On: the knob at the right, the track in the accent.
    EXPECT_EQ(at(360, 56), pal(UI_PAL_TEXT_SECONDARY));
    EXPECT_EQ(at(380, 56), pal(UI_PAL_FIELD));
    EXPECT_EQ(at(550, 56), pal(UI_PAL_TEXT_ON_ACCENT));
    EXPECT_EQ(at(530, 56), pal(UI_PAL_ACCENT));
    // A pill: the track's corner is background; the focus ring 2 dp outside the track.
    EXPECT_EQ(at(520, 46), pal(UI_PAL_WINDOW));
    EXPECT_EQ(at(540, 44.5), pal(UI_PAL_ACCENT));
}

TEST_P(Render, Sliders) {
    // Value 500 of 300 dp: filled to 150, knob centred there with its dot.
    EXPECT_EQ(at(60, 92), pal(UI_PAL_ACCENT));
    EXPECT_EQ(at(260, 92), pal(UI_PAL_FIELD));
    EXPECT_EQ(at(160, 92), pal(UI_PAL_ACCENT));
    EXPECT_EQ(at(160, 84), pal(UI_PAL_SURFACE));
    // Disabled at 0: the knob over the first cell, its dot in the disabled text colour.
    EXPECT_EQ(at(342, 92), pal(UI_PAL_TEXT_DISABLED));
    EXPECT_EQ(at(342, 84), pal(UI_PAL_SURFACE));
    EXPECT_EQ(at(400, 92), pal(UI_PAL_FIELD));
}

TEST_P(Render, ProgressBars) {
    // 300 of 200 dp: 60 dp of accent, then the track.
    EXPECT_EQ(at(68, 129), pal(UI_PAL_ACCENT));
    EXPECT_EQ(at(72, 129), pal(UI_PAL_TRACK));
    EXPECT_EQ(at(100, 126), pal(UI_PAL_WINDOW));  // 4 dp thick, centred
    EXPECT_EQ(at(428, 129), pal(UI_PAL_ACCENT));
}

TEST_P(Render, Scrollbars) {
    // Not hovered: a 2 dp thumb from 2 dp down, no track.
    EXPECT_EQ(at(714, 30), pal(UI_PAL_TEXT_SECONDARY));
    EXPECT_EQ(at(714, 100), pal(UI_PAL_WINDOW));
    EXPECT_EQ(at(711, 30), pal(UI_PAL_WINDOW));
    // Hovered at the end: the panel-coloured track and a 6 dp thumb ending 2 dp before
    // the bar's end (half the run long).
    EXPECT_EQ(at(726, 100), pal(UI_PAL_PANEL));
    EXPECT_EQ(at(730, 190), pal(UI_PAL_TEXT_SECONDARY));
    EXPECT_EQ(at(730, 209), pal(UI_PAL_PANEL));
    EXPECT_EQ(at(728, 100), pal(UI_PAL_PANEL));
    // Horizontal at 500 with a quarter page: the thumb around the middle.
    EXPECT_EQ(at(160, 375), pal(UI_PAL_TEXT_SECONDARY));
    EXPECT_EQ(at(40, 375), pal(UI_PAL_WINDOW));
}

TEST_P(Render, FieldsAndBoxes) {
    // Focused field box: the accent ring on its edge, the field colour inside, a
    // rounded corner of background.
    EXPECT_EQ(at(550, 116), pal(UI_PAL_ACCENT));
    EXPECT_EQ(at(550, 132), pal(UI_PAL_FIELD));
    EXPECT_EQ(at(450, 116), pal(UI_PAL_WINDOW));
    // Drop-down: bordered control face with its chevron in the text colour.
    EXPECT_EQ(at(100, 160), pal(UI_PAL_BORDER));
    EXPECT_EQ(at(100, 165), pal(UI_PAL_CONTROL));
    EXPECT_EQ(at(188, 174), pal(UI_PAL_TEXT));
    EXPECT_TRUE(has_ink(26, 160, 60, 32, pal(UI_PAL_TEXT)));
    // Text field: focused colour and the accent bar along its bottom.
    EXPECT_EQ(at(150, 410), pal(UI_PAL_FIELD_FOCUSED));
    EXPECT_EQ(at(150, 431), pal(UI_PAL_ACCENT));
    EXPECT_TRUE(has_ink(26, 400, 60, 32, pal(UI_PAL_TEXT)));
    // Separator: the panel colour with a track line at its bottom.
    EXPECT_EQ(at(400, 362), pal(UI_PAL_PANEL));
    EXPECT_EQ(at(400, 369.5), pal(UI_PAL_TRACK));
}

TEST_P(Render, TabsButtonsAndBadges) {
    // Unchecked tab: transparent with a secondary-coloured label; checked: surface with
    // the accent bar 8 dp in from each side.
    EXPECT_EQ(at(235, 165), pal(UI_PAL_WINDOW));
    EXPECT_TRUE(has_ink(250, 160, 60, 32, pal(UI_PAL_TEXT_SECONDARY)));
    EXPECT_EQ(at(345, 165), pal(UI_PAL_SURFACE));
    EXPECT_EQ(at(350, 191), pal(UI_PAL_ACCENT));
    EXPECT_EQ(at(345, 191), pal(UI_PAL_SURFACE));
    // Button: control face, border, centred text.
    EXPECT_EQ(at(470, 165), pal(UI_PAL_CONTROL));
    EXPECT_EQ(at(520, 160), pal(UI_PAL_BORDER));
    EXPECT_TRUE(has_ink(490, 160, 60, 32, pal(UI_PAL_TEXT)));
    // Badges by tone.
    EXPECT_EQ(at(603, 168), pal(UI_PAL_ACCENT));
    EXPECT_EQ(at(653, 168), pal(UI_PAL_DANGER));
    EXPECT_TRUE(has_ink(610, 166, 20, 20, pal(UI_PAL_TEXT_ON_ACCENT)));
}

TEST_P(Render, Panels) {
    // Group box: border, and the title's strip of window colour over the top border.
    EXPECT_EQ(at(5 + 200, 220), pal(UI_PAL_BORDER));
    EXPECT_EQ(at(23, 220), pal(UI_PAL_WINDOW));
    EXPECT_TRUE(has_ink(26, 212, 40, 16, pal(UI_PAL_TEXT_SECONDARY)));
    // Titled panel and card: surface fill, border, title and label text.
    EXPECT_EQ(at(360, 300), pal(UI_PAL_SURFACE));
    EXPECT_EQ(at(360, 210), pal(UI_PAL_BORDER));
    EXPECT_TRUE(has_ink(266, 218, 60, 22, pal(UI_PAL_TEXT)));
    EXPECT_EQ(at(590, 320), pal(UI_PAL_SURFACE));
    EXPECT_EQ(at(590, 210), pal(UI_PAL_BORDER));
    EXPECT_TRUE(has_ink(498, 260, 60, 30, pal(UI_PAL_TEXT)));
    // Their elevation shadows darken the window colour just below them.
    const std::uint32_t below = at(590, 342), window = pal(UI_PAL_WINDOW);
    EXPECT_LT(below & 0xFF, window & 0xFF);
}

INSTANTIATE_TEST_SUITE_P(LightDark, Render,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(1000, 2000)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
