// Leaf sizes in a real frame: every text leaf measures as the text engine measures its
// text at the node's pixel size (with padding and the minimum height for controls),
// whether the size comes from the theme, a rule on the node or one inherited from its
// parent, at several scales; password fields measure their bullets, and a sizing text
// stands in for the shown one.
#include <cmath>

#include "tests/scene_text/fixture.h"

namespace scenetext {
namespace {

struct LeafCase {
    const char* name;
    std::int32_t kind;  // UiNode kind: 1 label, 2 button, 6 text field
    const char* text;
    std::uint16_t font_dp;   // 0: the theme's default
    bool font_on_parent;     // the rule targets the parent, the leaf inherits it
    std::int16_t letter_dp;  // letter spacing rule on the leaf
    bool password;           //
    const char* sizing;      // sizing text, or null
    std::int64_t scale;      // per mille
    bool simple;             // one glyph per code point: checked against the advances
};

const LeafCase LEAVES[] = {
    {"Label", 1, "Settings", 0, false, 0, false, nullptr, 1000, true},
    {"LabelKerningPairs", 1, "AVATAR Type WAVE", 0, false, 0, false, nullptr, 1000, true},
    {"LabelLatinAtScale1500", 1, "Größe Ünïcödé", 0, false, 0, false, nullptr, 1500, true},
    {"InheritedSize", 1, "Inherited size", 20, true, 0, false, nullptr, 1000, true},
    {"OwnSizeAtScale2000", 1, "Own size", 11, false, 0, false, nullptr, 2000, true},
    {"LetterSpacing", 1, "Spaced out", 0, false, 2, false, nullptr, 1500, true},
    {"ButtonAtMinimumHeight", 2, "OK", 0, false, 0, false, nullptr, 1000, true},
    {"ButtonTallerThanMinimum", 2, "Cancel", 30, false, 0, false, nullptr, 1500, true},
    {"PasswordBullets", 6, "secret", 0, false, 0, true, nullptr, 1000, false},
    {"SizingText", 1, "1:05", 0, false, 0, false, "00:00:00", 1000, false},
    {"ShapedArabic", 1, "مرحبا بالعالم", 0, false, 0, false, nullptr, 1000, false},
};

void PrintTo(const LeafCase& c, std::ostream* os) {
    *os << c.name;
}

// Code points of a UTF-8 text (well-formed input only).
std::vector<std::uint32_t> code_points(const char* text) {
    std::vector<std::uint32_t> out;
    const auto* p = u8(text);
    while (*p) {
        std::uint32_t c = *p;
        int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        if (n) c &= 0x3F >> n;
        ++p;
        for (; n > 0; --n) c = c << 6 | (*p++ & 0x3F);
        out.push_back(c);
    }
    return out;
}

class Leaf : public TextFrame, public ::testing::WithParamInterface<LeafCase> {};

TEST_P(Leaf, MeasuresAsTheTextEngine) {
    const LeafCase& c = GetParam();
    open(c.scale);
    const auto root = scene_add_box(s, SCENE_NONE, 0, FLEX_COLUMN, 0, FLEX_ALIGN_START);
    const auto parent = scene_add_box(s, root, 0, FLEX_COLUMN, 0, FLEX_ALIGN_START);
    scene_set_id(s, parent, 100);
    std::uint64_t leaf;
    if (c.kind == 1) {
        leaf = label(parent, c.text, 1);
    } else {
        leaf = button(parent, c.text, 1);
        scene_set_ui_kind(s, leaf, c.kind);
    }
    if (c.password) node_set_password(&node(leaf)->ui, true);
    if (c.sizing) {
        node(leaf)->sizing_text = c.sizing;
        node(leaf)->sizing_len = std::strlen(c.sizing);
    }
    if (c.font_dp) {
        Style st;
        style_init(&st);
        style_with_font(&st, &st, 0, c.font_dp);
        const Selector sel = style_sel_id(c.font_on_parent ? 100 : 1);
        style_sheet_add_style(&sheet, &sel, &st);
    }
    if (c.letter_dp) {
        Style st;
        style_init(&st);
        st.letter_spacing = c.letter_dp;
        st.mask = STYLE_LETTER_SPACING;
        const Selector sel = style_sel_id(1);
        style_sheet_add_style(&sheet, &sel, &st);
    }
    frame(800, 400);

    // The expectation, from the text engine alone.
    const TextStyle ts = style(px(c.font_dp ? c.font_dp : FONT_DP), px(c.letter_dp));
    std::string shown = c.sizing ? c.sizing : c.text;
    if (c.password) {
        shown.clear();
        for (std::size_t i = 0; i < code_points(c.text).size(); ++i) shown += "•";
    }
    const double tw = measure(ts, shown.c_str());
    const double th = line_h(ts);
    ASSERT_GT(tw, 0);
    ASSERT_GT(th, 0);
    double w = tw, h = th;
    if (c.kind != 1) {
        w += 2 * px(PAD_X_DP);
        h = std::max(th + 2 * px(PAD_Y_DP), px(MIN_H_DP));
    }
    EXPECT_DOUBLE_EQ(node(leaf)->measured_w, w);
    EXPECT_DOUBLE_EQ(node(leaf)->measured_h, h);
    EXPECT_DOUBLE_EQ(node(leaf)->ui.measured_w, w);
    // Laid out at the whole pixels of its measured size, the shown text kept.
    EXPECT_EQ(rect(s, leaf), (R{0, 0, std::ceil(w), std::ceil(h)}));
    EXPECT_EQ(node(leaf)->ui.text, c.text);
    // The parent box is as large as its only child.
    EXPECT_EQ(node(parent)->measured_w, std::ceil(w));

    if (c.simple) {
        // A run of one glyph per code point is as wide as its pen advances.
        const auto cps = code_points(shown.c_str());
        double sum = 0;
        for (std::size_t i = 0; i < cps.size(); ++i)
            sum += text_advance_px(&painter, &ts, cps[i], i + 1 < cps.size() ? cps[i + 1] : 0);
        EXPECT_NEAR(tw, sum, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(TextLeaves, Leaf, ::testing::ValuesIn(LEAVES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFrame, LargerTextMeasuresWiderAndTaller) {
    // The same label at 14, 20 and 28 dp: sizes grow with the font and the label's
    // measured height is the font's rounded ascent plus descent at each size.
    open(1000);
    const auto root = scene_add_box(s, SCENE_NONE, 0, FLEX_COLUMN, 0, FLEX_ALIGN_START);
    const std::uint16_t sizes[] = {14, 20, 28};
    std::uint64_t ids[3];
    for (int i = 0; i < 3; ++i) {
        ids[i] = label(root, "Sample text", 1 + i);
        Style st;
        style_init(&st);
        style_with_font(&st, &st, 0, sizes[i]);
        const Selector sel = style_sel_id(1 + i);
        style_sheet_add_style(&sheet, &sel, &st);
    }
    frame(800, 400);
    const FontFace* f = dejavu();
    double y = 0;
    for (int i = 0; i < 3; ++i) {
        const double size = sizes[i];
        EXPECT_EQ(node(ids[i])->measured_h,
                  font_face_ascent_px(f, size) + font_face_descent_px(f, size));
        if (i > 0) {
            EXPECT_GT(node(ids[i])->measured_w, node(ids[i - 1])->measured_w);
            EXPECT_GT(node(ids[i])->measured_h, node(ids[i - 1])->measured_h);
        }
        // Stacked one under the other at their whole-pixel heights.
        EXPECT_EQ(scene_y(s, ids[i]), y);
        y += std::ceil(node(ids[i])->measured_h);
    }
}

}  // namespace
}  // namespace scenetext
