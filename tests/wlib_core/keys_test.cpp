// Key decoding: every escape sequence to its key code, the modifiers, and key dispatch
// through the event pump.
#include "lib/wlib/keys.h"

#include <string>

#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "tests/wlib_core/fixture.h"

namespace {

// Feeds the bytes; the keys completed on the way.
std::vector<std::uint64_t> feed(const std::string& bytes) {
    // The decoder returns 0 until a byte completes a key, so a half-finished sequence adds nothing
    // here. Its state lasts beyond this call, and the next feed continues from it unless
    // keys_reset_state comes between.
    std::vector<std::uint64_t> keys;
    for (unsigned char b : bytes) {
        const std::uint64_t k = keys_decode(b);
        if (k != 0) keys.push_back(k);
    }
    return keys;
}

class KeysTest : public WlibTest {};

TEST_F(KeysTest, EverySequenceToItsKey) {
    struct Case {
        std::string bytes;
        std::uint64_t key;
    };
    // The number after the semicolon may change the key or leave it alone: "[3~" is 265 and
    // "[3;2~" is 266, but "[1;2A" is 257 just like "[A". A number in front of a letter is ignored,
    // as "[9A" shows.
    const Case cases[] = {
        {"a", 'a'},          {"\r", 13},          {"\n", 13},          {"\t", 9},
        {"\x0e", 257},       {"\x1b[A", 257},     {"\x1b[B", 258},     {"\x1b[C", 260},
        {"\x1b[D", 259},     {"\x1b[H", 261},     {"\x1b[F", 262},     {"\x1b[Z", 267},
        {"\x1b[1~", 261},    {"\x1b[3~", 265},    {"\x1b[3;2~", 266},  {"\x1b[3;5~", 265},
        {"\x1b[4~", 262},    {"\x1b[5~", 263},    {"\x1b[6~", 264},    {"\x1b[11~", 272},
        {"\x1b[12~", 273},   {"\x1b[13~", 274},   {"\x1b[14~", 275},   {"\x1b[15~", 276},
        {"\x1b[17~", 277},   {"\x1b[18~", 278},   {"\x1b[19~", 279},   {"\x1b[20~", 280},
        {"\x1b[21~", 281},   {"\x1b[20;3~", 289}, {"\x1b[21;3~", 290}, {"\x1b[22;3~", 291},
        {"\x1b[27;3~", 288}, {"\x1b[80;3~", 292}, {"\x1b[30;5~", 304}, {"\x1b[31;5~", 305},
        {"\x1b[1;2A", 257},  {"\x1b[1;5C", 260},  {"\x1b[1;3H", 261},  {"\x1b[9A", 257},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh decoder, so a modifier or unfinished sequence left by one
        // cannot alter the next.
        keys_reset_state();
        const auto keys = feed(c.bytes);
        // Leaves the ESC byte out of the message. For a one-byte case substr(1) gives an empty
        // string, which is valid because the position equals the size.
        ASSERT_EQ(keys.size(), 1u) << c.bytes.substr(1);
        EXPECT_EQ(keys[0], c.key) << c.bytes.substr(1);
    }
    // Sequences that name no key.
    for (const char* none : {"\x1b[2~", "\x1b[16~", "\x1b[22~", "\x1b[30~", "\x1b[Q", "\x1b[7x",
                             "\x1b[1;2Q", "\x1b[99;3~"}) {
        keys_reset_state();
        EXPECT_TRUE(feed(none).empty()) << (none + 1);
    }
}

TEST_F(KeysTest, Modifiers) {
    struct Case {
        std::string bytes;
        bool shift, ctrl;
    };
    // The modifier parameter is 1 plus a bit mask with Shift 1, Alt 2 and Ctrl 4. So 6 means 5,
    // Shift and Ctrl; 4 means 3, Shift and Alt; and 3 means Alt alone, which sets neither flag
    // checked here.
    const Case cases[] = {
        {"\x1b[A", false, false},    {"\x1b[1;2A", true, false}, {"\x1b[1;5C", false, true},
        {"\x1b[1;6C", true, true},   {"\x1b[1;4B", true, false}, {"\x1b[1;8D", true, true},
        {"\x1b[1;3A", false, false}, {"\x1b[3;2~", true, false},
    };
    for (const Case& c : cases) {
        keys_reset_state();
        // The decoded keys are dropped, since only the modifier left behind by the sequence
        // matters.
        feed(c.bytes);
        EXPECT_EQ(keys_shift_held(), c.shift) << c.bytes.substr(1);
        EXPECT_EQ(keys_ctrl_held(), c.ctrl) << c.bytes.substr(1);
    }
}

TEST_F(KeysTest, APlainSequenceClearsTheLastModifier) {
    struct Case {
        std::string after;
        std::uint64_t key;
    };
    // After Shift-Up, plain Home, End, Delete and Page Down are not shifted.
    const Case cases[] = {{"\x1b[1~", 261}, {"\x1b[4~", 262}, {"\x1b[3~", 265},
                          {"\x1b[6~", 264}, {"\x1b[B", 258},  {"x", 'x'}};
    for (const Case& c : cases) {
        keys_reset_state();
        feed("\x1b[1;2A");
        // Makes sure there is a modifier to clear; otherwise the checks below would pass without
        // proving anything.
        ASSERT_TRUE(keys_shift_held());
        const auto keys = feed(c.after);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0], c.key);
        EXPECT_FALSE(keys_shift_held()) << c.after.substr(1);
        EXPECT_EQ(keys_modifier(), 0u);
    }
    // Byte 14 keeps it.
    keys_reset_state();
    // Byte 14 gives 257 as the Up sequence does, but unlike the plain x above it leaves Shift in
    // place.
    feed("\x1b[1;2A\x0e");
    EXPECT_TRUE(keys_shift_held());
}

TEST_F(KeysTest, EscapeHandling) {
    keys_reset_state();
    EXPECT_EQ(feed("\x1bx"), (std::vector<std::uint64_t>{27}));  // the x is lost
    // The second ESC completes the first as key 27 and then waits itself, so only one key comes
    // out.
    EXPECT_EQ(feed("\x1b\x1b"), (std::vector<std::uint64_t>{27}));
    EXPECT_TRUE(keys_take_escape());  // the second ESC was still waiting
    EXPECT_FALSE(keys_take_escape());
    // Here the second ESC releases the first as 27 and also opens the sequence that ends in 257.
    EXPECT_EQ(feed("\x1b\x1b[A"), (std::vector<std::uint64_t>{27, 257}));
}

// Sets up one window with a 200 x 50 canvas that already has the focus when a test begins. Keys go
// in through the kernel or wlib_on_key, and what the canvas received is read back with drain().
class KeyDispatchTest : public WlibTest {
  protected:
    std::uint64_t win = 0, canvas = 0;
    void SetUp() override {
        WlibTest::SetUp();
        start();
        wlib_set_shared_buffers(true);
        win = wlib_win_open(0, 0, 200, 100, "k", 4);
        wlib_set_shared_buffers(false);
        wlib_box_column(win, 0, 0, 200, 100, 0, 0);
        wlib_next_size(200, 50);
        canvas = wlib_canvas_create(wlib_win_buffer(win), 200, 50);
        // Closes the canvas's column; tests that need more widgets open their own at y 60, below
        // the canvas.
        wlib_box_end();
    }
    // Popping removes the events, so a second call returns only what has arrived since.
    std::vector<WlibCanvasEvent> drain() {
        std::vector<WlibCanvasEvent> v;
        WlibCanvasEvent e;
        while (wlib_canvas_event_pop(canvas, &e)) v.push_back(e);
        return v;
    }
};

TEST_F(KeyDispatchTest, KeysReachTheFocusedCanvasInOneStep) {
    ASSERT_EQ(wlib_focused(), canvas);
    k().key_bytes(0, "a\x1b[A\x1b[3;2~");
    k().key(0, plat::sim::Key::Esc);  // a lone ESC ends its batch and arrives in the same step
    wlib_step();
    const auto ev = drain();
    ASSERT_EQ(ev.size(), 4u);
    const std::uint64_t want[] = {'a', 257, 266, 27};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ev[i].type, WCE_KEY);
        EXPECT_EQ(ev[i].value, want[i]);
        // Shift-Delete shows its Shift only through the key code 266; the event's modifiers stay
        // 0.
        EXPECT_EQ(ev[i].modifiers, 0u);
    }
}

TEST_F(KeyDispatchTest, TabMovesFocusUnlessTheCanvasTakesIt) {
    wlib_box_column(win, 0, 60, 200, 40, 0, 0);
    const std::uint64_t other = wlib_wd_alloc(WK_BUTTON, "b", 0, 0, true);
    wlib_on_key(win, KEY_TAB);
    EXPECT_EQ(wlib_focused(), other);
    wlib_on_key(win, KEY_TAB);
    EXPECT_EQ(wlib_focused(), canvas);  // wraps
    wlib_on_key(win, KEY_BACKTAB);
    EXPECT_EQ(wlib_focused(), other);
    wlib_focus_set(canvas);
    wlib_set_canvas_tab(true);
    wlib_on_key(win, KEY_TAB);
    wlib_on_key(win, KEY_BACKTAB);
    EXPECT_EQ(wlib_focused(), canvas);
    // Just the last two presses are queued, so the earlier ones that moved the focus never reached
    // the canvas as events.
    const auto ev = drain();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].value, 9u);
    EXPECT_EQ(ev[1].value, 267u);
}

TEST_F(KeyDispatchTest, NothingFocusedTabTakesFirstAndBackTabLast) {
    wlib_box_column(win, 0, 60, 200, 40, 0, 0);
    const std::uint64_t b = wlib_wd_alloc(WK_BUTTON, "b", 0, 0, true);
    // MAXWD stands for no focused widget, so neither direction has a place to start from.
    wlib_focus_raw_set(MAXWD);
    wlib_on_key(win, KEY_TAB);
    EXPECT_EQ(wlib_focused(), canvas);
    wlib_focus_raw_set(MAXWD);
    wlib_on_key(win, KEY_BACKTAB);
    EXPECT_EQ(wlib_focused(), b);
}

TEST_F(KeyDispatchTest, WidgetKinds) {
    wlib_box_column(win, 0, 60, 200, 40, 0, 0);
    const std::uint64_t btn = wlib_wd_alloc(WK_BUTTON, "b", 0, 0, true);
    const std::uint64_t chk = wlib_wd_alloc(WK_CHECKBOX, "c", 0, 0, true);
    const std::uint64_t lst = wlib_wd_alloc(WK_LIST, "a\nb\nc", 0, 80, true);
    // Matches the three rows in the list's text; End and the last Down below stop at row 2.
    wlib_wd_set(lst, WD_K9, 3);
    const std::uint64_t sld = wlib_wd_alloc(WK_SLIDER, "s", 0, 0, true);
    // For the slider the same field acts as the step: two presses of Right go from 0 to 60.
    wlib_wd_set(sld, WD_K9, 30);
    const std::uint64_t tabs = wlib_wd_alloc(WK_TABS, "x\ny", 0, 0, true);

    wlib_focus_set(btn);
    wlib_on_key(win, KEY_SPACE);
    EXPECT_EQ(wlib_result_widget(), btn);
    EXPECT_EQ(wlib_result_kind(), 2u);

    wlib_focus_set(chk);
    wlib_on_key(win, KEY_ENTER);
    EXPECT_EQ(wlib_wd_get(chk, WD_VALUE), 1u);
    EXPECT_EQ(wlib_result_value(), 1u);

    wlib_focus_set(lst);
    struct Move {
        std::uint64_t key, row;
    };
    // The moves build on one another from row 0. The third Down stays on the last row, and a page
    // spans the whole short list, so Page Up goes from 2 to 0 and Page Down back to 2.
    const Move moves[] = {{KEY_DOWN, 1}, {KEY_DOWN, 2}, {KEY_DOWN, 2},    {KEY_UP, 1},
                          {KEY_HOME, 0}, {KEY_END, 2},  {KEY_PAGE_UP, 0}, {KEY_PAGE_DOWN, 2}};
    for (const Move& m : moves) {
        wlib_on_key(win, m.key);
        EXPECT_EQ(wlib_wd_get(lst, WD_VALUE), m.row) << m.key;
    }
    // Enter keeps the row and reports it as the result value.
    wlib_on_key(win, KEY_ENTER);
    EXPECT_EQ(wlib_result_widget(), lst);
    EXPECT_EQ(wlib_result_kind(), 5u);
    EXPECT_EQ(wlib_result_value(), 2u);

    wlib_focus_set(sld);
    wlib_on_key(win, KEY_RIGHT);
    wlib_on_key(win, KEY_RIGHT);
    EXPECT_EQ(wlib_wd_get(sld, WD_VALUE), 60u);
    // Two more steps of 30 from 60 would make 120, so the value stops at 100.
    wlib_on_key(win, KEY_UP);
    wlib_on_key(win, KEY_UP);
    EXPECT_EQ(wlib_wd_get(sld, WD_VALUE), 100u);
    wlib_on_key(win, KEY_HOME);
    EXPECT_EQ(wlib_result_value(), 0u);

    wlib_focus_set(tabs);
    wlib_on_key(win, KEY_RIGHT);
    wlib_on_key(win, KEY_RIGHT);  // no third tab
    EXPECT_EQ(wlib_wd_get(tabs, WD_VALUE), 1u);
    wlib_on_key(win, KEY_LEFT);
    EXPECT_EQ(wlib_wd_get(tabs, WD_VALUE), 0u);
    EXPECT_EQ(wlib_result_kind(), 7u);
}

TEST_F(KeyDispatchTest, KeysForAnotherWindowAreDropped) {
    // The canvas still has the focus, so only the differing window number can keep the q away from
    // it.
    wlib_on_key(win + 1, 'q');
    EXPECT_EQ(wlib_canvas_event_count(canvas), 0u);
}

}  // namespace
