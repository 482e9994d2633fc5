// wlib tables: accessor bounds, start-up, marker files and the trace-line builders.
#include <string>

#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/kcall.h"
#include "tests/wlib_core/fixture.h"

namespace {

// Checks the parts of wlib that need little or no window activity: bounds of the flat record
// tables, what start-up decides from its arguments and marker files, and the builders for trace
// lines. Tests that call boot() use the simulated kernel without a normal wlib start, while
// start() brings wlib up as well. Marker files are remembered at the first question, so the order
// of put() and the getter decides the result.
class TablesTest : public WlibTest {};

TEST_F(TablesTest, AccessorsAreBounded) {
    boot();
    struct Case {
        const char* what;
        std::uint64_t index, field;
        bool stored;
    };
    // Widgets and windows bound the flat index; boxes bound the field too.
    const Case wd[] = {{"last word", MAXWD - 1, D_FIELDS - 1, true},
                       {"widget 224", MAXWD, 0, false},
                       {"field past the table", MAXWD - 1, D_FIELDS, false},
                       {"field into the next record", 0, D_FIELDS + 1, true}};
    // A widget word sits at index x 30 + field. The last one is 223 x 30 + 29 = 6719, so field 30
    // of widget 223 is word 6720 and is refused, while field 31 of widget 0 is word 31 and is
    // stored.
    for (const Case& c : wd) {
        wlib_wd_set(c.index, c.field, 77);
        EXPECT_EQ(wlib_wd_get(c.index, c.field), c.stored ? 77u : 0u) << c.what;
    }
    EXPECT_EQ(wlib_wd_get(1, 1), 77u);  // field 31 of widget 0 is field 1 of widget 1
    const Case win[] = {{"window 8", 8, WLIB_WIN_FIELDS - 1, true},
                        {"window 9", WLIB_MAX_WINDOWS, 0, false},
                        {"past the 126 words", 8, WLIB_WIN_FIELDS, false}};
    // Windows work the same way with 14 fields: 8 x 14 + 13 = 125 is the last word, and field 14
    // of window 8 would be word 126.
    for (const Case& c : win) {
        wlib_win_set(c.index, c.field, 5);
        EXPECT_EQ(wlib_win_get(c.index, c.field), c.stored ? 5u : 0u) << c.what;
    }
    const Case box[] = {{"box 23 field 12", 23, WLIB_BOX_FIELDS - 1, true},
                        {"box 24", WLIB_MAX_BOXES, 0, false},
                        {"box 23 field 13", 23, WLIB_BOX_FIELDS, false},
                        {"box 0 field 13", 0, WLIB_BOX_FIELDS, false}};
    // Box 0 field 13 would be flat word 13, the first word of box 1. The separate field check
    // refuses it, although the word lies inside the table.
    for (const Case& c : box) {
        wlib_box_set(c.index, c.field, 9);
        EXPECT_EQ(wlib_box_get(c.index, c.field), c.stored ? 9u : 0u) << c.what;
    }
    // A field past its box record does not reach the next box.
    EXPECT_EQ(wlib_box_get(1, 0), 0u);
}

TEST_F(TablesTest, InitNeedsTheBand) {
    // At a screen width of 9000 wlib_init reports failure and wlib_ready stays false. The test
    // calls wlib_init itself to see its result.
    boot([](plat::sim::Config& c) { c.screen_w = 9000; });
    EXPECT_FALSE(wlib_init(false, false));
    EXPECT_FALSE(wlib_ready());
}

TEST_F(TablesTest, InitWithoutTraceIsSilentAndBlinks) {
    start();
    EXPECT_TRUE(wlib_ready());
    EXPECT_FALSE(wlib_trace_on());
    EXPECT_TRUE(wlib_blink_enabled());
    EXPECT_TRUE(wlib_caret_visible());
    EXPECT_TRUE(lines("wlib:").empty());
}

TEST_F(TablesTest, TraceFilePrintsTheFontLineAndStopsTheBlink) {
    put("/etc/uitrace", "");
    start();
    EXPECT_TRUE(wlib_trace_on());
    EXPECT_FALSE(wlib_blink_enabled());
    // The kernel's box glyphs: 'l' at 15 px is 11 rows high, all above the baseline.
    const auto font = lines("wlib: font");
    ASSERT_EQ(font.size(), 1u);
    EXPECT_EQ(font[0], "wlib: font ui px=15 asc=11 h=18");
}

TEST_F(TablesTest, BlinkMarkerKeepsTheCaretBlinkingUnderTrace) {
    put("/etc/uitrace", "");
    put("/etc/uiblink", "");
    start();
    EXPECT_TRUE(wlib_blink_enabled());
}

TEST_F(TablesTest, MarkersAreReadOnce) {
    start();
    EXPECT_FALSE(wlib_flag_paintlog());
    put("/etc/paintlog", "");
    EXPECT_FALSE(wlib_flag_paintlog());  // cached until the process restarts
    // This flag has not been asked for yet, so its file is still noticed; the cache is kept per
    // marker and filled at the first question.
    put("/etc/fulldamage", "");
    EXPECT_TRUE(wlib_flag_fulldamage());
    EXPECT_FALSE(wlib_flag_paintdirect());
    EXPECT_TRUE(k().open_fds().empty());
}

TEST_F(TablesTest, NohitSwitchesHitTestingOff) {
    start({}, true, false);
    EXPECT_TRUE(wlib_hit_testing_off());
    wlib_set_shared_buffers(true);
    const std::uint64_t w = wlib_win_open(0, 0, 100, 100, "t", 4);
    wlib_box_column(w, 0, 0, 100, 100, 0, 0);
    const std::uint64_t c = wlib_canvas_create(nullptr, 100, 100);
    ASSERT_LT(c, MAXWD);
    // The canvas covers the point (10, 10), but with hit testing off the answer is MAXWD, which
    // stands for no widget.
    EXPECT_EQ(wlib_hit_test(w, 10, 10), MAXWD);
}

TEST_F(TablesTest, ShortLogLineIsCutAt180) {
    boot();
    wlib_log_add(std::string(200, 'a').c_str());
    // The buffer already holds its 180 characters, so the digits are dropped. The flush adds the
    // newline and empties the buffer for the next line.
    wlib_log_add_dec(12345);
    wlib_log_flush();
    wlib_log_add("x=");
    wlib_log_add_dec(0);
    wlib_log_flush();
    EXPECT_EQ(k().stdout_text(), std::string(180, 'a') + "\nx=0\n");
}

TEST_F(TablesTest, LongLineKeepsRoomForTheNewline) {
    boot();
    char line[WLIB_LINE_CAP];
    std::uint64_t p = wlib_line_add(line, 0, "wlib: text t=");
    p = wlib_line_add(line, p, std::string(400, 'z').c_str());
    EXPECT_EQ(p, WLIB_LINE_CAP - 2);
    // At WLIB_LINE_CAP - 2 there is no room for even one digit, so the position comes back
    // unchanged. wlib_line_write then adds the newline, which makes WLIB_LINE_CAP - 1 bytes.
    EXPECT_EQ(wlib_line_add_dec(line, p, 9), p);
    wlib_line_write(line, p);
    const std::string out = k().stdout_text();
    EXPECT_EQ(out.size(), WLIB_LINE_CAP - 1);
    EXPECT_EQ(out.back(), '\n');
    std::uint64_t q = wlib_line_add_dec(line, 0, 18446744073709551615ull);
    EXPECT_EQ(std::string(line, q), "18446744073709551615");
}

TEST_F(TablesTest, SmallHelpers) {
    EXPECT_EQ(wlib_strlen0(nullptr), 0u);
    EXPECT_EQ(wlib_strlen0("abc"), 3u);
    EXPECT_EQ(wlib_min(3, 2), 2u);
    EXPECT_EQ(wlib_sat_sub(2, 3), 0u);
    EXPECT_EQ(wlib_sat_sub(5, 3), 2u);
    boot();
    EXPECT_EQ(wlib_clock_ms(), k().now_ms());
    // A failed clock call gives the time 0 instead of passing the negative error on as a huge
    // unsigned value.
    k().fail_call(plat::L_CLOCK_GETTIME, -22);
    EXPECT_EQ(wlib_clock_ms(), 0u);
}

}  // namespace
