// The text field: its painter (mask, selection, caret, reveal button), its key editing
// through an EditBuffer, the clipboard through the simulated kernel, and the pointer
// routing that asks it for caret positions and its reveal button.
#include <cstring>
#include <string>
#include <vector>

#include "lib/wlib/clipboard.h"
#include "lib/wlib/keys.h"
#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/widgets/wlib_field.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_win.h"
#include "platform/window.h"
#include "tests/wlib_widgets/fixture.h"

namespace {

using u64 = std::uint64_t;

class FieldTest : public WidgetTest {
  protected:
    // A field over a caller buffer of `size` bytes holding text.
    u64 field(const std::string& text, u64 size, u64 caret, u64 anchor, u64 flags = 0) {
        buf_.assign(size, '\0');
        std::memcpy(buf_.data(), text.data(), text.size());
        const u64 wd = widget(WK_TEXT_FIELD, 10, 10, 200, 30, buf_.data(), true);
        wlib_wd_set(wd, WD_FIELD_SIZE, size);
        wlib_wd_set(wd, WD_K10, caret);
        wlib_wd_set(wd, WD_K11, anchor);
        flag(wd, flags);
        return wd;
    }
    std::string text() const { return std::string(buf_.data()); }
    // Feeds a key through the decoder (so escape sequences set Shift and Ctrl) to the field.
    static void keys(u64 wd, const std::string& bytes) {
        for (unsigned char b : bytes) {
            const u64 key = keys_decode(b);
            if (key != 0) wlib_field_key(wd, key);
        }
    }
    std::vector<char> buf_;
};

TEST_F(FieldTest, MaskedTextShowsOneBulletPerCodePoint) {
    begin();
    const u64 wd = field(
        "a\xC3\xA9"
        "c",
        16, 3, 3, WF_MASKED);
    u64 n = 0;
    const char* shown = wlib_field_display_text(wd, &n);
    EXPECT_EQ(std::string(shown, n), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(wlib_field_display_offset(wd, 0), 0u);
    EXPECT_EQ(wlib_field_display_offset(wd, 1), 3u);
    EXPECT_EQ(wlib_field_display_offset(wd, 3), 6u);
    EXPECT_EQ(wlib_field_display_offset(wd, 99), 9u);
    const u64 p = wlib_pad_inner();
    EXPECT_EQ(wlib_field_caret_x(wd, 3), 10 + p + 20);  // after two bullets
    flag(wd, WF_MASKED, false);
    EXPECT_EQ(wlib_field_display_offset(wd, 3), 3u);
    EXPECT_EQ(wlib_field_caret_x(wd, 3), 10 + p + 20);
}

TEST_F(FieldTest, PainterDrawsSelectionRunsAndTheCaret) {
    begin();
    const u64 wd = field("abcdef", 16, 4, 1);
    wlib_focus_raw_set(wd);
    wlib_paint_widget(wd);
    const u64 tx = 10 + wlib_pad_inner();
    const u64 base = 10 + (30 + 12) / 2;
    // Selection background from offset 1 to 4 above the glyph boxes.
    EXPECT_EQ(count_row(10 + 4, tx, tx + 60, role(8)), 30u);
    EXPECT_EQ(px(tx + 10, 10 + 4), role(8));
    // Runs: 'a' in window-text, "bcd" in the selected-text colour, "ef" in window-text.
    EXPECT_EQ(px(tx + 5, base - 6), role(1));
    EXPECT_EQ(px(tx + 15, base - 6), theme_select_text());
    EXPECT_EQ(px(tx + 35, base - 6), theme_select_text());
    EXPECT_EQ(px(tx + 45, base - 6), role(1));
    // The caret: at offset 4, from y + 3, border + 1 wide, in accent.
    EXPECT_EQ(px(tx + 40, 10 + 3), role(15));
    EXPECT_EQ(px(tx + 40 + theme_get(4), 10 + 3), role(15));
    EXPECT_EQ(count_col(tx + 40, 10, 40, role(15)), 30u - 6);
    // Not focused: no caret.
    clear();
    wlib_focus_raw_set(MAXWD);
    wlib_paint_widget(wd);
    EXPECT_NE(px(tx + 40, 10 + 3), role(15));
}

TEST_F(FieldTest, RevealButtonClipsTheTextTogglesAndTraces) {
    begin(1, false, 400, 300, true);
    const u64 win = wlib_win_open(0, 0, 300, 100, "t", 4);
    ASSERT_EQ(win, 0u);
    const u64 wd = field("abcdefghijklmnopqrstuvwxyz", 64, 0, 0, WF_EYE | WF_MASKED);
    EXPECT_EQ(wlib_field_eye_w(wd), 30u);
    EXPECT_FALSE(wlib_field_revealed(wd));
    EXPECT_TRUE(wlib_field_eye_hit(wd, 10 + 200 - 30));
    EXPECT_FALSE(wlib_field_eye_hit(wd, 10 + 200 - 31));
    k().clear_stdout();
    wlib_paint_widget(wd);
    wlib_paint_widget(wd);
    const u64 base = 10 + (30 + 12) / 2;
    // Text ends at the eye square; the eye glyph is centred in it.
    const u64 ex = 10 + 200 - 30;
    EXPECT_EQ(px(ex - 1, base - 6), role(1));
    EXPECT_EQ(px(ex + 2, base - 6), role(11));
    EXPECT_EQ(count_row(10 + 15, ex, ex + 30, role(1)), 10u);
    EXPECT_EQ(px(ex + 10, 10 + 15), role(1));
    auto rects = lines("wlib: eyerect ");
    ASSERT_EQ(rects.size(), 1u);  // only when something changed
    EXPECT_NE(rects[0].find("x=180 y=10 w=30 shown=0 pid="), std::string::npos) << rects[0];

    wlib_kind_call(WLIB_OP_EYE_TOGGLE, wd);
    EXPECT_TRUE(wlib_field_revealed(wd));
    const auto eye = lines("wlib: eye id=");
    ASSERT_EQ(eye.size(), 1u);
    EXPECT_NE(eye[0].find("shown=1 len=26 pid="), std::string::npos) << eye[0];
    EXPECT_GT(wlib_damage_count(win), 0u);
    clear();
    wlib_paint_widget(wd);
    rects = lines("wlib: eyerect ");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NE(rects[1].find("shown=1"), std::string::npos);
    // A field without the button never toggles.
    const u64 plain = field("x", 4, 0, 0, WF_MASKED);
    wlib_field_toggle_eye(plain, true);
    EXPECT_FALSE(wlib_field_revealed(plain));
    EXPECT_FALSE(wlib_field_eye_hit(plain, 1000));
}

TEST_F(FieldTest, EditingKeys) {
    begin();
    struct Case {
        const char* what;
        std::string text;
        u64 size, caret, anchor;
        std::string keys;
        std::string want;
        u64 want_caret, want_anchor;
    };
    const std::string left = "\x1b[D", shift_left = "\x1b[1;2D", right = "\x1b[C";
    const std::string home = "\x1b[H", end = "\x1b[F", del = "\x1b[3~", shift_del = "\x1b[3;2~";
    const Case cases[] = {
        {"type", "ac", 16, 1, 1, "b", "abc", 2, 2},
        {"type replaces the selection", "abcd", 16, 1, 3, "x", "axd", 2, 2},
        {"select all and type", "abcd", 16, 2, 2, "\x01z", "z", 1, 1},
        {"backspace", "abc", 16, 3, 3, "\x08\x7f", "a", 1, 1},
        {"backspace over a two-byte character", "a\xC3\xA9", 16, 3, 3, "\x08", "a", 1, 1},
        {"left with a selection goes to its start", "abcd", 16, 3, 1, left, "abcd", 1, 1},
        {"shift-left acts as left", "abcd", 16, 1, 3, shift_left, "abcd", 1, 1},
        {"shift-left never extends", "abcd", 16, 2, 2, shift_left, "abcd", 1, 1},
        {"right", "abcd", 16, 0, 0, right + right, "abcd", 2, 2},
        {"home and end", "abcd", 16, 2, 2, home, "abcd", 0, 0},
        {"end", "abcd", 16, 2, 0, end, "abcd", 4, 4},
        {"delete", "abcd", 16, 1, 1, del, "acd", 1, 1},
        {"shift-delete does nothing", "abcd", 16, 1, 1, shift_del, "abcd", 1, 1},
        {"a full buffer refuses", "abc", 4, 3, 3, "d", "abc", 3, 3},
        {"DEL and control bytes are not text", "ab", 16, 2, 2, std::string("\x02\x1f", 2), "ab", 2,
         2},
        {"bytes 128..255 are text", "ab", 16, 2, 2, "\xC3\xA9", "ab\xC3\xA9", 4, 4},
    };
    for (const Case& c : cases) {
        const u64 wd = field(c.text, c.size, c.caret, c.anchor);
        keys(wd, c.keys);
        EXPECT_EQ(text(), c.want) << c.what;
        EXPECT_EQ(wlib_wd_get(wd, WD_K10), c.want_caret) << c.what;
        EXPECT_EQ(wlib_wd_get(wd, WD_K11), c.want_anchor) << c.what;
        EXPECT_EQ(buf_[text().size()], '\0') << c.what;
    }
}

TEST_F(FieldTest, EveryKeyStoresAndDamagesButABufferlessFieldIsLeftAlone) {
    begin();
    const u64 win = wlib_win_open(0, 0, 300, 100, "t", 4);
    const u64 wd = field("abc", 8, 1, 1);
    wlib_paint_all();
    ASSERT_EQ(wlib_damage_count(win), 0u);
    wlib_field_key(wd, KEY_SHIFT_DELETE);  // no edit
    EXPECT_EQ(wlib_damage_count(win), 1u);
    wlib_paint_all();
    const u64 none = widget(WK_TEXT_FIELD, 0, 50, 100, 30, nullptr);
    wlib_wd_set(none, WD_FIELD_SIZE, 8);
    EXPECT_EQ(wlib_field_key(none, 'a'), 0u);
    EXPECT_EQ(wlib_damage_count(win), 0u);
    const u64 zero = field("abc", 8, 0, 0);
    wlib_wd_set(zero, WD_FIELD_SIZE, 0);
    wlib_field_key(zero, 'x');
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(wlib_damage_count(win), 0u);
    // A text without its NUL inside the buffer is read only up to size - 1 bytes.
    buf_.assign(4, 'q');
    wlib_wd_set(zero, WD_TEXT, reinterpret_cast<u64>(buf_.data()));
    wlib_wd_set(zero, WD_FIELD_SIZE, 4);
    wlib_wd_set(zero, WD_K10, 9);
    wlib_field_key(zero, KEY_END);
    EXPECT_EQ(std::string(buf_.data(), 4), std::string("qqq\0", 4));
    EXPECT_EQ(wlib_wd_get(zero, WD_K10), 3u);
}

TEST_F(FieldTest, ClipboardCopyCutAndPaste) {
    begin();
    u64 wd = field("hello world", 32, 6, 11);
    wlib_field_key(wd, 3);
    EXPECT_EQ(k().clipboard(), "world");
    EXPECT_EQ(text(), "hello world");
    wd = field("hello world", 32, 0, 6);
    wlib_field_key(wd, 24);
    EXPECT_EQ(k().clipboard(), "hello ");
    EXPECT_EQ(text(), "world");
    // Paste where the cut left the caret: the line feed is dropped, the rest stays on one line.
    clipboard_copy("a\nb", 3);
    wlib_field_key(wd, 22);
    EXPECT_EQ(text(), "abworld");
    EXPECT_EQ(wlib_wd_get(wd, WD_K10), 2u);
    // More than 127 bytes: the first 127 only.
    const std::string big(300, 'k');
    clipboard_copy(big.data(), big.size());
    wd = field("", 512, 0, 0);
    wlib_field_key(wd, 22);
    EXPECT_EQ(text(), std::string(127, 'k'));
    // A password field neither copies nor cuts.
    clipboard_copy("keep", 4);
    wd = field("secret", 16, 0, 6, WF_EYE | WF_MASKED);
    wlib_field_key(wd, 3);
    wlib_field_key(wd, 24);
    EXPECT_EQ(k().clipboard(), "keep");
    EXPECT_EQ(text(), "secret");
}

TEST_F(FieldTest, ACutThatCannotReachTheClipboardWholeKeepsTheText) {
    begin();
    // 5,000 selected bytes do not fit the 4,096-byte copy buffer.
    const std::string big(5000, 'm');
    u64 wd = field(big, 6000, 0, 5000);
    wlib_field_key(wd, 24);
    EXPECT_EQ(text(), big);
    EXPECT_EQ(k().clipboard(), std::string(4096, 'm'));  // the copy half still happened
    // Exactly 4,096 bytes go whole.
    wd = field(std::string(4096, 'n') + "z", 6000, 0, 4096);
    wlib_field_key(wd, 24);
    EXPECT_EQ(text(), "z");
    // A clipboard that refuses the text: nothing is cut.
    k().fail_call(plat::K_CLIPBOARD, -5, 0, -1);
    k().fail_call(plat::K_CLIP_PUT_LONG, -5, 0, -1);
    wd = field("abc", 16, 0, 3);
    wlib_field_key(wd, 24);
    EXPECT_EQ(text(), "abc");
}

TEST_F(FieldTest, WithTheClipboardSwitchedOffCutKeepsTheText) {
    start(
        [](plat::sim::Config& c) {
            c.screen_w = 300;
            c.screen_h = 200;
        },
        false, true);
    fake_install();
    wlib_widgets_install();
    const u64 wd = field("abc", 16, 0, 3);
    wlib_field_key(wd, 24);
    EXPECT_EQ(text(), "abc");
    wlib_field_key(wd, 22);
    EXPECT_EQ(text(), "abc");
}

TEST_F(FieldTest, Utf8Step) {
    begin();
    struct Case {
        std::string bytes;
        u64 offset, want;
    };
    for (const Case& c :
         {Case{"a", 0, 1}, Case{"\xE2\x82\xAC", 0, 3},
          Case{"\xE2\x82"
               "A",
               0, 2},
          Case{"\x80", 0, 1}, Case{"\xF0\x9F\x98\x80", 0, 4}, Case{"ab", 5, 1}, Case{"\xC3", 0, 1}})
        EXPECT_EQ(wlib_utf8_step(c.bytes.data(), c.bytes.size(), c.offset), c.want) << c.bytes;
    EXPECT_EQ(wlib_utf8_step(nullptr, 0, 0), 1u);
}

TEST_F(FieldTest, PointerAndKeyRouting) {
    begin();
    const u64 win = wlib_win_open(0, 0, 300, 100, "t", 4);
    const u64 wd = field("abcdef", 32, 0, 0, WF_EYE | WF_MASKED);
    const u64 tx = 10 + wlib_pad_inner();
    // A press places caret and anchor at the boundary left of the pointer's character.
    wlib_on_pointer_down(win, tx + 25, 20, plat::PTR_PRIMARY);
    EXPECT_EQ(wlib_focused(), wd);
    EXPECT_EQ(wlib_wd_get(wd, WD_K10), 2u);
    EXPECT_EQ(wlib_wd_get(wd, WD_K11), 2u);
    // Dragging moves the caret only.
    wlib_on_pointer_move(win, tx + 45, 20, plat::PTR_PRIMARY);
    EXPECT_EQ(wlib_wd_get(wd, WD_K10), 4u);
    EXPECT_EQ(wlib_wd_get(wd, WD_K11), 2u);
    wlib_on_pointer_up(win, tx + 45, 20);
    // Keys reach the field's editing.
    wlib_on_key(win, 'Z');
    EXPECT_EQ(text(), "abZef");
    // A press on the reveal button shows the text.
    wlib_on_pointer_down(win, 10 + 200 - 5, 20, plat::PTR_PRIMARY);
    EXPECT_TRUE(wlib_field_revealed(wd));
    EXPECT_EQ(text(), "abZef");
}

}  // namespace
