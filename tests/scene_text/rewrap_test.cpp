// The re-wrap loop with real advances: a wrapping label or button in a padded column
// (its items stretched or not) whose width changes from frame to frame (400 px of room, then 180,
// then 400 again, then too little for the line limit), a row that shrinks two wrapping labels, and
// a preferred width that fixes the wrap width without a check. Line counts and heights are the text
// engine's own for the width the text ends up with.
#include <cmath>
#include <sstream>

#include "lib/glim/scene/ui_paint.h"
#include "tests/scene_text/fixture.h"

namespace scenetext {
namespace {

// About 400 px wide in one line at 14 px, three lines at 180 px.
constexpr const char* SENTENCE = "The quick brown fox jumps over the lazy dog by a river";

// The widths the measure pass wraps at, in order (the built-in wrapping measure,
// watched).
std::vector<double> wrap_widths;
std::uint64_t watched_wrapped(UiContext* ctx, UiNode* node, std::uint64_t max_lines, double* h,
                              double width) {
    wrap_widths.push_back(width);
    return ui_measure_wrapped(ctx, node, max_lines, h, width);
}

// Lines of a text broken greedily at its spaces where the next word would pass the
// width: an independent count for text of plain words.
std::uint64_t greedy_lines(Painter* p, const TextStyle* ts, const std::string& text, double width) {
    std::istringstream in(text);
    std::string word, line;
    std::uint64_t n = 0;
    while (in >> word) {
        const std::string wider = line.empty() ? word : line + " " + word;
        if (!line.empty() && text_measure(p, ts, u8(wider.c_str()), wider.size()) > width) {
            ++n;
            line = word;
        } else {
            line = wider;
        }
    }
    return n + (line.empty() ? 0 : 1);
}

class Rewrap : public TextFrame {
  protected:
    void watch() {
        services = *scene_services_default();
        services.measure_wrapped = watched_wrapped;
        scene_services_set(&services);
        wrap_widths.clear();
    }
    void TearDown() override {
        scene_services_set(nullptr);
        TextFrame::TearDown();
    }
    SceneServices services;
};

struct ColumnCase {
    const char* name;
    std::int32_t kind;  // 1 label, 2 button
    std::int64_t scale;
    std::int32_t align;  // of the column's items: stretched, or left at their width
};

void PrintTo(const ColumnCase& c, std::ostream* os) {
    *os << c.name;
}

const ColumnCase COLUMNS[] = {
    {"Label", 1, 1000, FLEX_ALIGN_STRETCH},
    {"LabelAtStart", 1, 1000, FLEX_ALIGN_START},
    {"LabelAtScale2000", 1, 2000, FLEX_ALIGN_START},
    {"Button", 2, 1000, FLEX_ALIGN_START},
    {"ButtonAtScale1500", 2, 1500, FLEX_ALIGN_STRETCH},
};

class ColumnRewrap : public Rewrap, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnRewrap, FollowsTheColumnWidthFrameByFrame) {
    const ColumnCase& c = GetParam();
    open(c.scale, 1000, 600);
    watch();
    const auto root = scene_add_box(s, SCENE_NONE, 0, FLEX_COLUMN, 0, FLEX_ALIGN_START);
    const auto col = scene_add_box(s, root, 0, FLEX_COLUMN, 0, c.align);
    scene_set_padding(s, col, 10, 0, 10, 0);
    const auto t = c.kind == 1 ? label(col, SENTENCE) : button(col, SENTENCE);
    node(t)->wrap_lines = 3;

    const TextStyle ts = style(px(FONT_DP));
    const double pad_x = c.kind == 1 ? 0 : px(PAD_X_DP);
    const double pad_y = c.kind == 1 ? 0 : px(PAD_Y_DP);
    const double lh = line_h(ts);
    const double one_line = measure(ts, SENTENCE) + 2 * pad_x;  // the leaf's own width
    // The premise at factor 1: one line fits 400 px, three lines are needed at 180.
    if (c.scale == 1000 && c.kind == 1) {
        ASSERT_GT(one_line, 360);
        ASSERT_LE(one_line, 400);
        ASSERT_EQ(lines(ts, SENTENCE, 180, 10), 3u);
        // The engine's counts agree with breaking at spaces by measured widths.
        for (const double w : {400.0, 180.0, 120.0, 80.0})
            EXPECT_EQ(lines(ts, SENTENCE, w, 10), greedy_lines(&painter, &ts, SENTENCE, w)) << w;
    }

    // Column widths in dp, one per frame: 420 and 200 leave 400 and 180 dp of room.
    const std::int64_t widths_dp[] = {420, 200, 200, 420, 100};
    double last_room = -1;
    for (const std::int64_t cw : widths_dp) {
        SCOPED_TRACE("column " + std::to_string(cw) + " dp");
        scene_set_pref_size(s, col, static_cast<double>(cw), 0);
        wrap_widths.clear();
        frame(1000, 600);
        const double room = px(cw) - 2 * px(10);
        const double width = std::min(one_line, room);
        std::uint64_t n = lines(ts, SENTENCE, width - 2 * pad_x, 3);
        if (n < 1) n = 1;
        const double h = static_cast<double>(n) * lh + 2 * pad_y;

        const bool changed = room != last_room;
        EXPECT_EQ(s->extra_passes, changed ? 1u : 0u);
        // First pass at the width of the frame before (its own width in the first
        // frame), the extra pass at the new room.
        const double before = last_room < 0 ? one_line : std::min(one_line, last_room);
        if (changed)
            EXPECT_EQ(wrap_widths, (std::vector<double>{before, width}));
        else
            EXPECT_EQ(wrap_widths, (std::vector<double>{width}));
        EXPECT_EQ(node(t)->last_wrap_w, room);
        EXPECT_EQ(node(t)->line_count, n);
        EXPECT_EQ(node(t)->ui.lines, n);
        EXPECT_DOUBLE_EQ(node(t)->measured_w, width);
        EXPECT_DOUBLE_EQ(node(t)->measured_h, h);
        // Stretched across the column's content box or at its own width; as tall as
        // its lines. Unstretched, the room still comes from the column, not from the
        // width the text had.
        const double shown_w = c.align == FLEX_ALIGN_STRETCH ? room : std::ceil(width);
        EXPECT_EQ(rect(s, t), (R{px(10), 0, shown_w, std::ceil(h)}));
        EXPECT_EQ(rect(s, col), (R{0, 0, px(cw), std::ceil(h)}));
        last_room = room;
    }
    // The narrowest column holds more text than three lines show.
    EXPECT_GT(lines(ts, SENTENCE, px(100) - 2 * px(10) - 2 * pad_x, 10), 3u);
    EXPECT_EQ(node(t)->line_count, 3u);
}

INSTANTIATE_TEST_SUITE_P(Columns, ColumnRewrap, ::testing::ValuesIn(COLUMNS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rewrap, RowShrinksTwoWrappingLabelsInOnePass) {
    // Two wrapping labels, 400 and about 200 px in one line, in a 300 px row: the row
    // shrinks them, each re-wraps at the width it got, and the shrunk widths fill the
    // row exactly, so the second check finds nothing to change.
    open(1000, 1000, 600);
    const auto row = scene_add_box(s, SCENE_NONE, 0, FLEX_ROW, 0, FLEX_ALIGN_START);
    const char* second = "Second label here";
    const auto a = label(row, SENTENCE);
    const auto b = label(row, second);
    node(a)->wrap_lines = 4;
    node(b)->wrap_lines = 4;
    frame(300, 600);
    EXPECT_EQ(s->extra_passes, 1u);
    const TextStyle ts = style(px(FONT_DP));
    const double lh = line_h(ts);
    const double wa = scene_w(s, a), wb = scene_w(s, b);
    EXPECT_EQ(wa + wb, 300);
    EXPECT_LT(wa, measure(ts, SENTENCE));
    EXPECT_LT(wb, measure(ts, second));
    EXPECT_EQ(scene_x(s, a), 0);
    EXPECT_EQ(scene_x(s, b), wa);
    struct {
        std::uint64_t id;
        const char* text;
        double w;
    } const leaves[] = {{a, SENTENCE, wa}, {b, second, wb}};
    for (const auto& l : leaves) {
        const std::uint64_t n = lines(ts, l.text, l.w, 4);
        EXPECT_GE(n, 2u) << l.text;
        EXPECT_EQ(node(l.id)->last_wrap_w, l.w);
        EXPECT_EQ(node(l.id)->line_count, n) << l.text;
        EXPECT_EQ(node(l.id)->measured_w, l.w);
        EXPECT_EQ(scene_h(s, l.id), std::ceil(static_cast<double>(n) * lh)) << l.text;
    }
    frame(300, 600);
    EXPECT_EQ(s->extra_passes, 0u);
    EXPECT_EQ(scene_w(s, a), wa);
}

TEST_F(Rewrap, PreferredWidthWrapsWithoutACheck) {
    // A preferred width is the wrap width from the first pass on: no extra pass.
    open(1500, 1000, 600);
    watch();
    const auto root = scene_add_box(s, SCENE_NONE, 0, FLEX_COLUMN, 0, FLEX_ALIGN_START);
    const auto t = label(root, SENTENCE);
    node(t)->wrap_lines = 5;
    scene_set_pref_size(s, t, 150.4, 0);
    frame(1000, 600);
    const TextStyle ts = style(px(FONT_DP));
    const std::uint64_t n = lines(ts, SENTENCE, px(150), 5);
    EXPECT_GE(n, 2u);
    EXPECT_EQ(s->extra_passes, 0u);
    EXPECT_EQ(wrap_widths, (std::vector<double>{px(150)}));
    EXPECT_EQ(node(t)->line_count, n);
    EXPECT_EQ(rect(s, t), (R{0, 0, px(150), std::ceil(static_cast<double>(n) * line_h(ts))}));
    EXPECT_EQ(node(t)->last_wrap_w, -1);
}

}  // namespace
}  // namespace scenetext
