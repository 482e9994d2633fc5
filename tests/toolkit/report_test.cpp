// The text layout report: its switch, the lines of a small scene byte for byte, the
// window offsets, the overflow pair, line limits and the table text lines.
#include <string>
#include <vector>

#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_report.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/wlib_win.h"
#include "tests/toolkit/fixture.h"

namespace {

using plat::sim::Config;

// Without fonts wlib's text comes from the kernel's glyph boxes: at the UI size of 15 px
// every character advances 9 px and the ascent is 11. The toolkit's own measuring gets
// 8 px per byte here.
double eight_per_byte(UiContext*, const UiNode*, double, const char*, std::uint64_t n) {
    // The result depends only on the byte count, not on style or size. It differs from the 9 px of
    // the glyph boxes, so the report shows which measure was used: 11 bytes give ow=88 from here
    // but tw=99 from wlib.
    return 8.0 * static_cast<double>(n);
}
// The toolkit is given the address of this table, so it has static lifetime and stays valid after
// the test object is gone.
TkServices g_services;

constexpr std::uint64_t PLAIN = 51, DEFAULT = 52, ICON = 53, FIELD = 54, CHECK = 55;

// Read while the scene is built, so a test must set it before start_app. When it is empty, no
// extra line is added.
std::string g_long;

// SetUp only prepares the files, the services and the build body. A test may then set g_long,
// with_check_ or the kernel configuration before start_app runs the body in its first step, and
// report() afterwards returns just the lines of one report.
class ReportTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        put("/etc/uitrace", "");  // tracing on and no /etc/uiblink: the caret does not blink
        // Starting from the defaults keeps every other service as it is, such as indicator_size,
        // which the check box test calls; only measuring is replaced.
        g_services = *tk_services_default();
        g_services.measure = eight_per_byte;
        build_.body = [this] {
            const std::int64_t root = tk_content_root();
            // The root is node 0 and this line is node 1. NegativeCoordinatesAndCheckBoxes relies
            // on that index, so nothing may be added before it.
            tk_text_line(root, "Hi");
            const std::int64_t row = tk_row(root);
            tk_set_size(tk_button(row, "abcd", PLAIN), 100, 32);
            tk_set_size(tk_default_button(row, "OK", DEFAULT), 60, 32);
            tk_set_size(tk_icon_button(row, 0xE700, "Settings", ICON), 32, 32);
            const std::int64_t fields = tk_row(root);
            tk_text_field(fields, FIELD, 100, "overflowing");
            if (with_check_) {
                // The check box is put together from scene calls: a control node, its kind, its
                // text with the byte length 5, its id and its preferred size.
                const std::uint64_t c = scene_add(tk_scene(), static_cast<std::uint64_t>(fields),
                                                  static_cast<std::int32_t>(SCENE_CONTROL));
                scene_set_ui_kind(tk_scene(), c, 4);
                scene_set_text(tk_scene(), c, "Check", 5);
                scene_set_id(tk_scene(), c, static_cast<std::int32_t>(CHECK));
                scene_set_pref_size(tk_scene(), c, 120, 30);
            }
            if (!g_long.empty()) tk_text_line(root, g_long.c_str());
        };
    }
    // g_long is a global, so it is emptied here, or the next test's scene would get the long line
    // as well.
    void TearDown() override {
        g_long.clear();
        ToolkitTest::TearDown();
    }
    void start_app(const std::function<void(Config&)>& tune = {}) {
        boot(tune);
        ASSERT_TRUE(start(640, 480, &build_.head));
        // The services are set after start but before the first step, so the first build and
        // layout already measure with 8 px per byte.
        tk_services_set(&g_services);
        tk_step();
        k().clear_stdout();
    }
    std::vector<std::string> report() {
        // Earlier steps may have written trace lines, so the output is emptied first. The prefix
        // below matches the "wlib: texts" header as well as the single text lines, which puts the
        // header at index 0.
        k().clear_stdout();
        tk_text_report();
        return lines("wlib: text");
    }
    std::string fg_bg(std::uint64_t fg, std::uint64_t bg) {
        return " fg=" + std::to_string(theme_role(fg)) + " bg=" + std::to_string(theme_role(bg));
    }

    FnBuild build_;
    bool with_check_ = false;
};

TEST_F(ReportTest, TheLinesOfASmallScene) {
    start_app();
    const auto got = report();
    const std::string o = " ax=100 ay=200";
    // The second button starts where the first ends, at 8 + 100 = 108, and its 18 px of text are
    // centred in 60 px: 108 + 21 = 129. The icon button has the text "Settings" but gets no line
    // in the report.
    const std::vector<std::string> want = {
        "wlib: texts ax=100 ay=200",
        "wlib: text win=0 kind=1 x=8 base=25" + fg_bg(1, 0) + " tw=18" + o + " t=Hi",
        // 100 px button, 36 px of text: centred at x + 32; its 32 px in its own style fit
        // the 76 px inside its padding, so no overflow pair.
        "wlib: text win=0 kind=2 x=40 base=61" + fg_bg(1, 4) + " tw=36" + o + " t=abcd",
        "wlib: text win=0 kind=2 x=129 base=61" + fg_bg(38, 15) + " tw=18" + o + " t=OK",
        // 11 bytes, 88 px in the field's style, 76 px inside the theme's 12 px padding.
        "wlib: text win=0 kind=4 x=8 base=103" + fg_bg(1, 11) + " tw=99" + o +
            " ow=88 bw=76 t=overflowing",
    };
    // The sizes must match before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
}

TEST_F(ReportTest, NothingIsWrittenWhileTheCaretBlinks) {
    // The trace file from SetUp is still there, so this shows that the blink file alone is enough
    // to switch the report off.
    put("/etc/uiblink", "");
    start_app();
    EXPECT_TRUE(report().empty());
    tk_table_report(1, 2, 0, 0, 12, "x");  // its callers test the switch themselves
    EXPECT_FALSE(tk_report_enabled());
}

TEST_F(ReportTest, TheOffsetsAreTheClientAreaPosition) {
    struct Case {
        const char* name;
        std::uint32_t dx, dy;
        bool fail;
        const char* header;
    };
    // The first two cases add the answers to the window position of 100, 200, and an answer of 0
    // is used as it is. When the queries fail, 2 and 22 are added instead; the configured 5 and 30
    // differ from these, so the two paths cannot be confused.
    const Case cases[] = {
        {"queries answer 0", 0, 0, false, "wlib: texts ax=100 ay=200"},
        {"queries answer 5 and 30", 5, 30, false, "wlib: texts ax=105 ay=230"},
        {"queries fail", 5, 30, true, "wlib: texts ax=102 ay=222"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client offsets are fixed when the kernel boots, so each case needs a new one. The
        // toolkit's state is dropped before the kernel it was built on is removed.
        tk_forget_all();
        plat::sim::Kernel::uninstall();
        start_app([&](Config& cfg) {
            cfg.client_dx = c.dx;
            cfg.client_dy = c.dy;
        });
        if (c.fail) {
            // The failures are set up after start_app, so start-up runs normally and only the
            // report meets them.
            k().fail_call(plat::K_WIN_QUERY, -22, 0, -1, 1, plat::Q_CLIENT_DX);
            k().fail_call(plat::K_WIN_QUERY, -22, 0, -1, 1, plat::Q_CLIENT_DY);
        }
        const auto got = report();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], c.header);
        // Cutting off "wlib: texts" leaves " ax=... ay=...", the same text that must stand before
        // t= in each text line.
        const std::string tail = std::string(c.header).substr(std::string("wlib: texts").size());
        EXPECT_NE(got[1].find(tail + " t=Hi"), std::string::npos) << got[1];
    }
}

TEST_F(ReportTest, TheOffsetsFollowTheWindowWhenItMoves) {
    start_app();
    // No step runs between the move and the report, so the position has to be read when the report
    // is made, not remembered from the last frame.
    wlib_win_set_pos(glimapp_window(), 300, 40);
    EXPECT_EQ(report()[0], "wlib: texts ax=300 ay=40");
}

TEST_F(ReportTest, NegativeCoordinatesAndCheckBoxes) {
    with_check_ = true;
    start_app();
    // Both positions are changed after layout and the report follows without a step, so no layout
    // can put them back.
    scene_node(tk_scene(), 1)->x = -5;  // the text line
    scene_node(tk_scene(), static_cast<std::uint64_t>(tk_node_of_widget(PLAIN)))->x = -5;
    const auto got = report();
    // The flags prove that each of the three lines was really found; without them the loop would
    // also pass on an empty report.
    bool line = false, plain = false, check = false;
    for (const auto& l : got) {
        if (l.find(" t=Hi") != std::string::npos) {
            line = true;
            EXPECT_NE(l.find(" kind=1 x=1099511627776 "), std::string::npos) << l;
        }
        if (l.find(" t=abcd") != std::string::npos) {
            plain = true;  // centred from the far-away x
            EXPECT_NE(l.find(" kind=2 x=1099511627808 "), std::string::npos) << l;
        }
        if (l.find(" t=Check") != std::string::npos) {
            check = true;
            const std::int64_t n = tk_node_of_widget(CHECK);
            UiContext* ctx = glimapp_ui();
            const UiNode* u = scene_ui(tk_scene(), static_cast<std::uint64_t>(n));
            // The label starts after the indicator and a gap taken from the theme. The two are
            // added as doubles and cut to an integer once, since cutting each part first could
            // give a result 1 px smaller.
            const double add = tk_services()->indicator_size(ctx, u) +
                               static_cast<double>(ui_ctx_px(ctx, ctx->theme->metrics[8]));
            const std::uint64_t x = tk_node_x(n) + static_cast<std::uint64_t>(add);
            EXPECT_NE(l.find(" kind=3 x=" + std::to_string(x) + " "), std::string::npos) << l;
        }
    }
    EXPECT_TRUE(line);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(check);
}

TEST_F(ReportTest, ALongTextIsCutSoThatTheLineIs317Bytes) {
    g_long = std::string(400, 'x');
    start_app();
    k().clear_stdout();
    tk_text_report();
    const std::string all = k().stdout_text();
    const std::size_t at = all.find("t=xxxx");
    ASSERT_NE(at, std::string::npos);
    // The whole output is searched instead of lines(), because the newline counts towards the 317
    // bytes: the + 1 here steps past the previous newline, and the one in the check below includes
    // this line's own.
    const std::size_t start_of_line = all.rfind('\n', at) + 1;
    const std::size_t end_of_line = all.find('\n', at);
    EXPECT_EQ(end_of_line + 1 - start_of_line, 317u);
}

TEST_F(ReportTest, TableTextLines) {
    start_app();
    k().clear_stdout();
    const std::uint32_t fg = glimapp_theme()->palette[UI_PAL_TEXT_SECONDARY];
    const std::uint32_t bg = glimapp_theme()->palette[UI_PAL_FIELD];
    tk_table_report(18, 74, fg, bg, 12, "Row two");
    tk_table_report(18, 74, fg, bg, 12, "");
    const auto got = lines("wlib: text2");
    // Two calls give one line: an empty text writes nothing. In the line that remains, 7
    // characters of 7 px make tw=49.
    ASSERT_EQ(got.size(), 1u);
    // At 12 px the glyph boxes advance 7 px.
    EXPECT_EQ(got[0],
              "wlib: text2 win=0 kind=5 x=18 base=74 fg=" + std::to_string(glimb_rgb_swap(fg)) +
                  " bg=" + std::to_string(glimb_rgb_swap(bg)) +
                  " tw=49 ax=100 ay=200 px=12 t=Row two");
    // The palette words handed over are the role colours in the canvas's byte order.
    EXPECT_EQ(glimb_rgb_swap(fg), theme_role(2));
}

// These functions work only on their arguments, so the test needs neither the fixture nor a
// kernel.
TEST(ReportLine, AppendRules) {
    char line[TK_LINE_CAP];
    std::uint64_t p = tk_line_append(line, 0, "ab");
    p = tk_line_append_dec(line, p, 0);
    // The largest 64-bit value has 20 digits, the longest number that can be appended.
    p = tk_line_append_dec(line, p, 18446744073709551615ull);
    EXPECT_EQ(std::string(line, p), "ab018446744073709551615");
    // Text stops at 300 bytes: from 298 only "xy" fits. Numbers are not held to that limit, so
    // 12345 still goes in whole and ends at 305. The buffer must therefore have room beyond 300
    // for the numbers that follow a cut text.
    p = 298;
    p = tk_line_append(line, p, "xyz");
    EXPECT_EQ(p, 300u);
    p = tk_line_append_dec(line, p, 12345);
    EXPECT_EQ(p, 305u);
    // Node kinds and report kinds are numbered differently: the check box made above with kind 4
    // is reported as 3. Kind 9 keeps its number, and kind 1 answers 0.
    EXPECT_EQ(tk_report_kind(2), 2u);
    EXPECT_EQ(tk_report_kind(4), 3u);
    EXPECT_EQ(tk_report_kind(6), 4u);
    EXPECT_EQ(tk_report_kind(7), 17u);
    EXPECT_EQ(tk_report_kind(9), 9u);
    EXPECT_EQ(tk_report_kind(10), 6u);
    EXPECT_EQ(tk_report_kind(11), 7u);
    EXPECT_EQ(tk_report_kind(1), 0u);
}

}  // namespace
