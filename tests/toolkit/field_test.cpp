// Text fields: the line editor, keys through the step, the clipboard, the 255-byte limit,
// select-all kept per field, caret placement by pointer, placeholders and the caret blink.
#include <cstring>
#include <string>
#include <vector>

#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_field.h"
#include "lib/wlib/clipboard.h"
#include "tests/toolkit/fixture.h"

namespace {

using plat::sim::Key;

// ---- the line editor on its own ----

struct Edit {
    // Zero-filled and large enough for the longest start text used here, 255 bytes plus the
    // terminator. Its full size is what the editor gets as its limit.
    char buf[TK_FIELD_BYTES] = {};
    std::uint64_t caret = 0;
    std::uint8_t all = 0;
    // The caret starts after the last byte, so a first backspace deletes the final character.
    // strcpy checks no length, so a start text must fit in buf with its terminator.
    explicit Edit(const char* text = "") {
        std::strcpy(buf, text);
        caret = std::strlen(text);
    }
    // The select-all flag lives in the struct and is passed by address, so a sequence split over
    // several calls acts like one call.
    Edit& keys(std::initializer_list<std::uint64_t> ks) {
        for (std::uint64_t k : ks) tk_line_edit_key(buf, sizeof buf, &caret, k, false, &all);
        return *this;
    }
    Edit& type(const char* s) {
        // The cast to unsigned char keeps bytes from 0x80 up as small key codes. Where char is
        // signed, 0xC3 would otherwise be sign-extended to a huge 64-bit value instead of 195.
        for (; *s != 0; ++s)
            tk_line_edit_key(buf, sizeof buf, &caret, static_cast<unsigned char>(*s), false, &all);
        return *this;
    }
};

TEST(LineEditor, KeysGiveTextAndCaret) {
    struct Case {
        const char* name;
        const char* start;
        std::vector<std::uint64_t> keys;
        const char* text;
        // A byte offset, not a character count: two steps right from the start of "h\xC3\xA9llo"
        // go to 1 and then 3, because the second character takes two bytes.
        std::uint64_t caret;
    };
    const Case cases[] = {
        {"typing", "", {'a', 'b', 'c'}, "abc", 3},
        {"backspace", "abc", {TK_KEY_BACKSPACE}, "ab", 2},
        {"DEL byte deletes backwards", "abc", {TK_KEY_DEL}, "ab", 2},
        {"select all then a letter", "hello", {TK_KEY_SELECT_ALL, 'x'}, "x", 1},
        {"select all then backspace", "hello", {TK_KEY_SELECT_ALL, TK_KEY_BACKSPACE}, "", 0},
        {"select all then delete", "hello", {TK_KEY_SELECT_ALL, TK_KEY_DELETE}, "", 0},
        {"select all then an arrow keeps the text",
         "hello",
         {TK_KEY_SELECT_ALL, TK_KEY_LEFT},
         "hello",
         4},
        {"home and delete", "abc", {TK_KEY_HOME, TK_KEY_DELETE}, "bc", 0},
        {"end", "abc", {TK_KEY_HOME, TK_KEY_END}, "abc", 3},
        {"insert in the middle", "ac", {TK_KEY_LEFT, 'b'}, "abc", 2},
        {"backspace at the start", "ab", {TK_KEY_HOME, TK_KEY_BACKSPACE}, "ab", 0},
        {"delete at the end", "ab", {TK_KEY_DELETE}, "ab", 2},
        {"caret steps over a whole character",
         "h\xC3\xA9llo",
         {TK_KEY_HOME, TK_KEY_RIGHT, TK_KEY_RIGHT},
         "h\xC3\xA9llo",
         3},
        {"delete removes a whole character",
         "h\xC3\xA9llo",
         {TK_KEY_HOME, TK_KEY_RIGHT, TK_KEY_DELETE},
         "hllo",
         1},
        {"backspace removes a whole character", "h\xC3\xA9", {TK_KEY_BACKSPACE}, "h", 1},
        {"tab and unknown keys change nothing", "ab", {TK_KEY_TAB, 300, TK_KEY_UP}, "ab", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Edit e(c.start);
        for (std::uint64_t k : c.keys) e.keys({k});
        EXPECT_STREQ(e.buf, c.text);
        EXPECT_EQ(e.caret, c.caret);
        // In each select-all case another key follows, and that key must use up the flag whether
        // it replaces the text or just moves the caret.
        EXPECT_EQ(e.all, 0u);
    }
}

TEST(LineEditor, SelectAllPutsTheCaretAtTheEndAndStaysPendingUntilTheNextKey) {
    Edit e("abc");
    // Home first moves the caret to 0, so a caret of 3 afterwards can only come from select-all.
    e.keys({TK_KEY_HOME, TK_KEY_SELECT_ALL});
    EXPECT_EQ(e.caret, 3u);
    EXPECT_EQ(e.all, 1u);
    // The caret is already at the end, so Right has nowhere to go, yet it still drops the pending
    // selection. Without that, the "d" below would replace "abc" instead of being appended.
    e.keys({TK_KEY_RIGHT});
    EXPECT_EQ(e.all, 0u);
    e.type("d");
    EXPECT_STREQ(e.buf, "abcd");
}

TEST(LineEditor, TheTextNeverGrowsPast255Bytes) {
    std::string full(255, 'a');
    Edit e(full.c_str());
    e.type("b");
    EXPECT_EQ(std::strlen(e.buf), 255u);
    EXPECT_EQ(e.caret, 255u);
    EXPECT_EQ(e.buf[254], 'a');
    // A multi-byte character arriving byte by byte at the limit keeps only what fits.
    std::string almost(254, 'a');
    Edit m(almost.c_str());
    // The lead byte fills position 255 and the second byte is dropped, leaving half a character at
    // the end of the text.
    m.type("\xC3\xA9");
    EXPECT_EQ(std::strlen(m.buf), 255u);
    // The stray lead byte is removed as a character of its own: the length goes from 255 to 254
    // and the letters before it stay.
    m.keys({TK_KEY_BACKSPACE});
    EXPECT_EQ(std::strlen(m.buf), 254u);
}

TEST(LineEditor, BulletBytes) {
    // Three bytes are counted for each character that starts within the given length. Three bytes
    // of "a\xC3\xA9" hold two characters, so 6. A length of 2 cuts the second character in half,
    // but its lead byte still counts, so 6 again.
    EXPECT_EQ(tk_bullet_bytes("a\xC3\xA9", 3), 6u);
    EXPECT_EQ(tk_bullet_bytes("a\xC3\xA9", 2), 6u);
    EXPECT_EQ(tk_bullet_bytes("abc", 0), 0u);
    EXPECT_EQ(tk_bullet_bytes("\xE2\x82\xAC!", 4), 6u);
}

// ---- fields in an app ----

constexpr std::uint64_t A = 21, B = 22;

// Deterministic metrics: every byte 8 px wide, everything else as built in.
double eight_per_byte(UiContext*, const UiNode*, double, const char*, std::uint64_t n) {
    // Width follows bytes, not characters, so a two-byte character measures 16 px. The pointer
    // test below uses ASCII text, where the two agree.
    return 8.0 * static_cast<double>(n);
}
std::vector<std::string> g_painted_labels;
// Notes the text of each painted node of kind 1, then hands the node to the built-in painter so
// that the frame is still drawn. The list grows from frame to frame, so a test clears it before
// the step it wants to look at.
void record_label(UiContext* ctx, UiNode* node) {
    if (node->kind == 1 && node->text != nullptr)
        g_painted_labels.emplace_back(node->text, node->text_len);
    tk_services_default()->paint_node(ctx, node);
}
// Static storage keeps the address given to tk_services_set valid for the whole test. SetUp fills
// the table again for each test.
TkServices g_services;

class FieldTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        g_painted_labels.clear();
        // Starts from a full copy of the built-in table, so that only the two entries replaced
        // below differ from normal behaviour.
        g_services = *tk_services_default();
        g_services.measure = eight_per_byte;
        g_services.paint_node = record_label;
        // The body reads fields_ each time it runs, so the count has to be set before the toolkit
        // starts. Ids run upwards from A; the first field starts as "alpha" and the others as
        // "beta".
        build_.body = [this] {
            const std::int64_t root = tk_content_root();
            for (std::uint64_t id = A; id < A + fields_; ++id)
                tk_text_field(root, id, 300, id == A ? "alpha" : "beta");
            tk_set_placeholder(A, "Search apps");
        };
    }
    // Stores the count for the build body, starts, installs the test services and steps once
    // before focusing, so that the focused widget comes from a tree that has been through a step.
    // The second step lets the focus take effect before the test sends input.
    void start_fields(std::uint64_t n = 2, std::uint64_t focus = A) {
        fields_ = n;
        ASSERT_TRUE(start(400, 300, &build_.head));
        tk_services_set(&g_services);
        tk_step();
        tk_focus_widget(focus);
        tk_step();
    }
    void type(const std::string& s) {
        k().key_bytes(handle(), s);
        // Runs at least one step and goes on until one returns 0, so results met on the way are
        // lost. A test that needs the result of a key queues it and calls tk_step itself.
        while (tk_step() != 0) {
        }
    }
    void key(Key kk) {
        k().key(handle(), kk);
        tk_step();
    }
    std::string text(std::uint64_t id) {
        const char* t = tk_field_text(id);
        // A field without a slot yields null, which must not reach the std::string constructor.
        // The marker also tells such a field from an empty one.
        return t != nullptr ? t : "(none)";
    }
    std::uint64_t caret(std::uint64_t id) { return tk_field_caret(tk_field_slot(id)); }

    FnBuild build_;
    std::uint64_t fields_ = 2;
};

TEST_F(FieldTest, TypingAndEditingKeysThroughTheStep) {
    start_fields();
    tk_set_field_text(A, "");
    type("abc");
    EXPECT_EQ(text(A), "abc");
    EXPECT_EQ(caret(A), 3u);
    key(Key::Bs);
    EXPECT_EQ(text(A), "ab");
    key(Key::Home);
    EXPECT_EQ(caret(A), 0u);
    key(Key::Del);
    EXPECT_EQ(text(A), "b");
    key(Key::End);
    type("c");
    EXPECT_EQ(text(A), "bc");
    key(Key::Left);
    EXPECT_EQ(caret(A), 1u);
    // Nine keys: three letters, Bs, Home, Del, End, "c" and Left. Setting the text from code adds
    // nothing to the count.
    EXPECT_EQ(tk_key_count(), 9u);
    EXPECT_EQ(tk_last_key(), TK_KEY_LEFT);
    EXPECT_EQ(text(B), "beta");  // the other field saw nothing
}

TEST_F(FieldTest, EnterReturnsTheFieldsIdAndKeepsTheText) {
    start_fields();
    k().key(handle(), Key::Enter);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(A));
    EXPECT_EQ(text(A), "alpha");
}

TEST_F(FieldTest, CopyAndCutActOnlyAfterSelectAll) {
    start_fields();
    key(Key::CtrlC);
    EXPECT_EQ(k().clipboard(), "");
    key(Key::CtrlX);
    EXPECT_EQ(text(A), "alpha");
    key(Key::CtrlA);
    key(Key::CtrlC);
    EXPECT_EQ(k().clipboard(), "alpha");
    // Copying leaves the selection pending, unlike an ordinary key, so the cut that follows works
    // without a second Ctrl+A. The cut then clears it.
    EXPECT_TRUE(tk_select_all_pending(tk_field_slot(A)));
    key(Key::CtrlX);
    EXPECT_EQ(text(A), "");
    EXPECT_EQ(k().clipboard(), "alpha");
    EXPECT_FALSE(tk_select_all_pending(tk_field_slot(A)));
}

TEST_F(FieldTest, PasteStopsAtTheFirstControlByteAndPassesTabs) {
    start_fields();
    struct Case {
        std::string clip, start, text;
        bool select_all;
    };
    // A newline ends the paste, so "ab\ncd" gives "ab", while a tab is left out and the paste goes
    // on. "xy" lands after "q" because setting the text puts the caret at its end.
    const Case cases[] = {
        {"ab\ncd", "", "ab", false},
        {"a\tb", "", "ab", false},
        {"xy", "q", "qxy", false},
        {"new", "old text", "new", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        tk_set_field_text(A, c.start.c_str());
        wlib_clip_copy(c.clip.data(), c.clip.size());
        if (c.select_all) key(Key::CtrlA);
        key(Key::CtrlV);
        EXPECT_EQ(text(A), c.text);
    }
}

TEST_F(FieldTest, AFailedClipboardReadPastesNothing) {
    start_fields();
    wlib_clip_copy("zz", 2);
    // Both clipboard calls are made to fail, so the result does not depend on which one the paste
    // tries first. The copy comes before this, so there is text that a working read could have
    // pasted.
    k().fail_call(plat::K_CLIPBOARD, -5, 0, -1);
    k().fail_call(plat::K_CLIP_GET_LONG, -5, 0, -1);
    key(Key::CtrlV);
    EXPECT_EQ(text(A), "alpha");
}

TEST_F(FieldTest, SelectAllIsKeptPerField) {
    start_fields();
    key(Key::CtrlA);  // in field A
    key(Key::Tab);    // to field B
    EXPECT_EQ(tk_focused_widget(), B);
    // Were the flag shared, "x" would replace the whole of "beta" instead of being appended.
    type("x");
    EXPECT_EQ(text(B), "betax");
    EXPECT_EQ(text(A), "alpha");
}

TEST_F(FieldTest, TabAndShiftTabMoveTheFocusInsteadOfEditing) {
    start_fields();
    key(Key::Tab);
    EXPECT_EQ(tk_focused_widget(), B);
    EXPECT_EQ(text(A), "alpha");
    key(Key::ShiftTab);
    EXPECT_EQ(tk_focused_widget(), A);
    EXPECT_EQ(text(B), "beta");
}

TEST_F(FieldTest, TextIsCutTo255BytesAndLongerEditsAreDropped) {
    start_fields();
    const std::string long_text(300, 'q');
    tk_set_field_text(A, long_text.c_str());
    EXPECT_EQ(text(A), std::string(255, 'q'));
    EXPECT_EQ(caret(A), 255u);
    type("z");
    EXPECT_EQ(text(A).size(), 255u);
    EXPECT_EQ(caret(A), 255u);
}

TEST_F(FieldTest, ATwentyFifthFieldIsNotRegistered) {
    start_fields();
    // Setting text registers an id even when no widget has it. These 22 ids and the two built
    // fields fill all 24 slots, so id 200 finds none.
    for (std::uint64_t id = 100; id < 122; ++id) tk_set_field_text(id, "x");
    EXPECT_EQ(tk_state()->fields.count, 24u);
    tk_set_field_text(200, "no room");
    EXPECT_EQ(tk_field_text(200), nullptr);
    EXPECT_EQ(tk_field_slot(200), -1);
}

TEST_F(FieldTest, APressPlacesTheCaretAtTheNearestCharacterStart) {
    start_fields();
    tk_set_field_text(A, "abcd");
    const std::int64_t n = tk_node_of_widget(A);
    const UiNode* node = scene_ui(tk_scene(), static_cast<std::uint64_t>(n));
    const double tx = tk_tf_text_x(glimapp_ui(), node);
    const int y = static_cast<int>(node->y + node->h / 2);
    struct Case {
        double dx;
        std::uint64_t caret;
    };
    // Characters start at 0, 8, 16, 24 and 32 px. A press exactly halfway goes to the earlier
    // start, so 4 gives caret 0 and 5 gives 1; likewise 12 gives 1 and 13 gives 2. Presses beyond
    // either end are clamped to 0 and 4.
    for (const Case& c :
         {Case{-5, 0}, Case{4, 0}, Case{5, 1}, Case{12, 1}, Case{13, 2}, Case{200, 4}}) {
        SCOPED_TRACE(c.dx);
        k().click(handle(), static_cast<int>(tx + c.dx), y);
        tk_step();
        EXPECT_EQ(caret(A), c.caret);
    }
}

TEST_F(FieldTest, ThePlaceholderShowsOnlyWhileTheTextIsEmpty) {
    start_fields();
    tk_set_field_text(A, "");
    g_painted_labels.clear();
    tk_step();
    auto painted = [] {
        for (const auto& s : g_painted_labels)
            if (s == "Search apps") return true;
        return false;
    };
    EXPECT_TRUE(painted());
    g_painted_labels.clear();
    type("s");
    EXPECT_FALSE(painted());
}

TEST_F(FieldTest, OnlyTheFirstEightFieldsHavePlaceholders) {
    start_fields(9, A);
    tk_set_placeholder(A + 8, "ninth");
    // The field was built with "beta", which alone would hide a placeholder. Emptying it leaves
    // the limit of eight as the reason that "ninth" is not painted.
    tk_set_field_text(A + 8, "");
    tk_request_repaint();
    g_painted_labels.clear();
    tk_step();
    for (const auto& s : g_painted_labels) EXPECT_NE(s, "ninth");
}

TEST_F(FieldTest, TheCaretBlinksEveryHalfSecondWhileAFieldIsFocused) {
    start_fields();
    tk_step();
    // The starting phase is not fixed, so the checks compare with it. At 300 ms the half second is
    // not over; at 600 ms it has passed once and the state has flipped.
    const std::uint8_t v0 = tk_state()->fields.caret_visible;
    k().advance_ms(300);
    tk_step();
    EXPECT_EQ(tk_state()->fields.caret_visible, v0);
    k().advance_ms(300);
    tk_step();
    EXPECT_NE(tk_state()->fields.caret_visible, v0);
    // A key makes it visible again and restarts the blink time.
    type("k");
    EXPECT_EQ(tk_state()->fields.caret_visible, 1u);
}

TEST_F(FieldTest, WithBlinkingOffTheCaretStaysVisible) {
    put("/etc/uitrace", "");
    start_fields();
    type("k");
    // Each wait is longer than half a second, so a blinking caret would already be hidden at the
    // first check.
    for (int i = 0; i < 4; ++i) {
        k().advance_ms(600);
        tk_step();
        EXPECT_EQ(tk_state()->fields.caret_visible, 1u);
    }
}

// With real fonts: the caret bar and the text are drawn, and a keystroke changes only a
// small part of the window.
TEST_F(ToolkitTest, TheCaretBarIsDrawnInTheTextColourAndBlinks) {
    // This test uses the plain toolkit fixture, so text is measured and painted by the built-in
    // services with real fonts. The font files are copied before start-up.
    if (!fonts()) GTEST_SKIP() << "DejaVu fonts are not installed";
    FnBuild b;
    b.body = [] { tk_text_field(tk_content_root(), A, 300, "ab"); };
    ASSERT_TRUE(start(400, 200, &b.head));
    tk_step();
    tk_focus_widget(A);
    tk_step();
    k().key(handle(), Key::End);  // a key shows the caret and restarts its blink time
    tk_step();
    const std::int64_t n = tk_node_of_widget(A);
    UiNode* node = scene_ui(tk_scene(), static_cast<std::uint64_t>(n));
    TkMeasureCtx mc;
    tk_tf_measure_ctx(&mc, glimapp_ui(), node, false);
    // End put the caret after both letters, so the bar stands at the left edge of the text plus
    // the measured width of "ab".
    const double cx =
        tk_tf_text_x(glimapp_ui(), node) +
        tk_tf_measure(&mc, reinterpret_cast<const std::uint8_t*>("ab"), 2, &mc.closure);
    double base = 0, top = 0, height = 0;
    tk_tf_line_box(glimapp_ui(), node, &base, &top, &height);
    // Adding 0.5 rounds the position to the nearest pixel column, and 2 px below the top of the
    // line box falls inside the bar.
    const auto x = static_cast<std::uint32_t>(cx + 0.5), y = static_cast<std::uint32_t>(top + 2);
    EXPECT_EQ(tk_state()->fields.caret_visible, 1u);
    EXPECT_EQ(shown(x, y), theme_role(1));
    k().advance_ms(600);
    tk_step();
    EXPECT_EQ(tk_state()->fields.caret_visible, 0u);
    EXPECT_NE(shown(x, y), theme_role(1));
}

}  // namespace
