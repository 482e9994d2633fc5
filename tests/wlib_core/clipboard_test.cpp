// Clipboard round trips through the simulated clipboard service and its long-text calls.
#include "lib/wlib/clipboard.h"

#include <cstring>
#include <string>

#include "platform/clipboard.h"
#include "platform/kcall.h"
#include "tests/wlib_core/fixture.h"

namespace {

// Each test first boots the simulated kernel through start() and then drives the clipboard calls
// against it. Outcomes are checked from two sides: the returned byte counts and buffer contents,
// and the kernel calls recorded since clear_calls(). Failures and made-up answers are queued with
// fail_call or queue_result, so they have to be set up before the clipboard call that is to meet
// them.
class ClipboardTest : public WlibTest {};

// Runs through 26 characters from base and starts over, so index 26 equals index 0. Texts built
// from 'a' and from 'A' differ in their very first byte, which the long-read test needs.
std::string text_of(std::size_t n, char base = 'a') {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(base + i % 26);
    return s;
}

TEST_F(ClipboardTest, RoundTripsAt192And300Bytes) {
    start();
    // 192 and 193 lie on either side of the most the short store is given, and 4096 fills buf to
    // its last byte.
    for (std::size_t n : {1u, 192u, 193u, 300u, 4096u}) {
        const std::string t = text_of(n);
        EXPECT_EQ(clipboard_copy(t.data(), t.size()), n);
        char buf[4096];
        const std::uint64_t got = clipboard_paste(buf, sizeof buf);
        EXPECT_EQ(std::string(buf, got), t) << n;
    }
}

TEST_F(ClipboardTest, A300ByteTextGoesToBothStores) {
    start();
    const std::string t = text_of(300);
    // Drops what start() recorded, so the call counts below belong to this put alone.
    k().clear_calls();
    EXPECT_EQ(clipboard_put(1, t.data(), t.size()), 300u);
    const auto longs = calls_of(plat::K_CLIP_PUT_LONG);
    ASSERT_EQ(longs.size(), 1u);
    EXPECT_EQ(longs[0].a[1], 300u);
    const auto shorts = calls_of(plat::K_CLIPBOARD);
    ASSERT_EQ(shorts.size(), 1u);
    EXPECT_EQ(shorts[0].a[0], plat::CLIP_STORE);
    EXPECT_EQ(shorts[0].a[1], 1u);
    // The short store gets only the first 192 of the 300 bytes, while the return value above
    // counts the whole text.
    EXPECT_EQ(shorts[0].a[3], 192u);
    // 5000 bytes: the long store takes its 4096.
    const std::string big = text_of(5000);
    EXPECT_EQ(clipboard_copy(big.data(), big.size()), 4096u);
}

TEST_F(ClipboardTest, LongReadIsTakenOnlyWhenItBeginsLikeTheShortOne) {
    start();
    const std::string longer = text_of(500, 'A');
    // Goes straight to the long store, so no matching short text is stored along with it.
    plat::k_clip_put_long(longer.data(), longer.size());
    char buf[4096];
    struct Case {
        std::string short_text;  // what the short read leaves in the buffer
        std::uint64_t want;
    };
    // The first short text equals the first 192 bytes of the long one, so paste returns all 500.
    // The second starts with 'a' where the long text has 'A', so its 192 bytes stand.
    for (const Case& c : {Case{longer.substr(0, 192), 500}, Case{text_of(192), 192}}) {
        // The queued result supplies only the count 192, so the bytes of that read must already be
        // in buf.
        std::memcpy(buf, c.short_text.data(), 192);
        k().queue_result(plat::K_CLIPBOARD, plat::CLIP_READ, {192});
        EXPECT_EQ(clipboard_paste(buf, sizeof buf), c.want);
        if (c.want == 192) {
            EXPECT_EQ(std::string(buf, 192), c.short_text);
        } else {
            EXPECT_EQ(std::string(buf, 500), longer);
        }
    }
    // A capacity of 192 never asks for the long text.
    k().clear_calls();
    EXPECT_EQ(clipboard_paste(buf, 192), 192u);
    EXPECT_TRUE(calls_of(plat::K_CLIP_GET_LONG).empty());
}

TEST_F(ClipboardTest, FailuresFallBackAndNeverReturnAnError) {
    start();
    const std::string t = text_of(50, 'A');
    char buf[512];
    // The short store fails: the long one takes the text.
    k().fail_call(plat::K_CLIPBOARD, -5, 0, 1);
    EXPECT_EQ(clipboard_copy(t.data(), t.size()), 50u);
    // The short store never took these 50 bytes, so paste has to find them in the long one.
    EXPECT_EQ(clipboard_paste(buf, sizeof buf), 50u);
    // Both fail: 0 stored, not the error value.
    k().fail_call(plat::K_CLIPBOARD, -5, 0, 1);
    k().fail_call(plat::K_CLIP_PUT_LONG, -5, 0, 1);
    EXPECT_EQ(clipboard_copy(t.data(), t.size()), 0u);
    const std::string l = text_of(300);
    // The copy above used up the short store's failure, so here only the long store fails.
    k().fail_call(plat::K_CLIP_PUT_LONG, -5, 0, 1);
    EXPECT_EQ(clipboard_copy(l.data(), l.size()), 192u);  // only the short copy went in
    k().fail_call(plat::K_CLIP_PUT_LONG, -5, 0, 1);
    k().fail_call(plat::K_CLIPBOARD, -5, 0, 1);
    EXPECT_EQ(clipboard_copy(l.data(), l.size()), 0u);
    // A failed short read takes the long text for paste only.
    clipboard_copy(t.data(), t.size());
    k().fail_call(plat::K_CLIPBOARD, -5, 0, 1);
    EXPECT_EQ(clipboard_paste(buf, sizeof buf), 50u);
    k().fail_call(plat::K_CLIPBOARD, -5, 0, 1);
    // The long store still holds the text, but clipboard_get does not turn to it and reports 0
    // rather than -5.
    EXPECT_EQ(clipboard_get(1, buf, sizeof buf), 0u);
    k().fail_call(plat::K_CLIPBOARD, -5, 0, 1);
    k().fail_call(plat::K_CLIP_GET_LONG, -5, 0, 1);
    EXPECT_EQ(clipboard_paste(buf, sizeof buf), 0u);
}

TEST_F(ClipboardTest, SwitchedOffMakesNoCall) {
    // The third argument is noclip, which start() passes on to wlib_init.
    start({}, false, true);
    const std::string t = text_of(10);
    char buf[64];
    k().clear_calls();
    EXPECT_EQ(wlib_clip_copy(t.data(), t.size()), 0u);
    EXPECT_EQ(wlib_clip_paste(buf, sizeof buf), 0u);
    EXPECT_TRUE(calls_of(plat::K_CLIPBOARD).empty());
    EXPECT_TRUE(calls_of(plat::K_CLIP_PUT_LONG).empty());
}

TEST_F(ClipboardTest, DragQueries) {
    start();
    EXPECT_FALSE(clipboard_drag_active());
    k().set_drag(true);
    EXPECT_TRUE(clipboard_drag_active());
    EXPECT_EQ(clipboard_drag_query(), 0);
    // back() looks at the newest clipboard call, the one made by the query just above.
    EXPECT_EQ(calls_of(plat::K_CLIPBOARD).back().a[0], plat::CLIP_DRAG_PRESS);
}

}  // namespace
