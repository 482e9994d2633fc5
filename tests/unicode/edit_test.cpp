#include "lib/glim/unicode/edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A buffer over its own storage, with the text given.
struct Field {
    std::uint8_t storage[64];
    EditBuffer b;
    explicit Field(const std::string& text, std::uint64_t capacity = 64) {
        std::memset(storage, 0xEE, sizeof storage);
        edit_clear(&b);
        edit_init(&b, storage, capacity);
        std::memcpy(storage, text.data(), text.size());
        edit_set_len(&b, text.size());
    }
    std::string text() const {
        return std::string(reinterpret_cast<const char*>(b.data), b.length);
    }
    bool insert(const std::string& s) {
        return edit_insert(&b, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }
};

const std::string A_E_ACUTE = "a\xC3\xA9";  // 61 C3 A9

TEST(EditBuffer, ClearAndInit) {
    EditBuffer b;
    std::memset(&b, 0x5A, sizeof b);
    edit_clear(&b);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.length | b.capacity | b.caret | b.anchor | b.mark_start | b.mark_end, 0u);
    EXPECT_EQ(b.no_copy, 0u);
    edit_set_no_copy(&b, 5);
    EXPECT_EQ(edit_no_copy(&b), 1u);
    std::uint8_t s[4];
    edit_init(&b, s, 4);
    EXPECT_EQ(edit_data(&b), s);
    EXPECT_EQ(b.capacity, 4u);
    EXPECT_EQ(edit_len(&b) | edit_caret(&b) | edit_anchor(&b), 0u);
    EXPECT_EQ(edit_no_copy(&b), 1u);  // init keeps the flag
}

TEST(EditBuffer, CharacterBoundaries) {
    Field f(A_E_ACUTE);
    EXPECT_TRUE(edit_is_boundary(&f.b, 0));
    EXPECT_TRUE(edit_is_boundary(&f.b, 1));
    EXPECT_FALSE(edit_is_boundary(&f.b, 2));
    EXPECT_TRUE(edit_is_boundary(&f.b, 3));
    EXPECT_TRUE(edit_is_boundary(&f.b, 99));
    EXPECT_EQ(edit_snap(&f.b, 2), 1u);
    EXPECT_EQ(edit_snap(&f.b, 99), 3u);
    EXPECT_EQ(edit_prev_char(&f.b, 3), 1u);
    EXPECT_EQ(edit_prev_char(&f.b, 1), 0u);
    EXPECT_EQ(edit_prev_char(&f.b, 0), 0u);
    EXPECT_EQ(edit_next_char(&f.b, 1), 3u);
    EXPECT_EQ(edit_next_char(&f.b, 0), 1u);
    EXPECT_EQ(edit_next_char(&f.b, 3), 3u);
    EXPECT_EQ(edit_next_char(&f.b, 50), 3u);
    // A stray continuation byte belongs to the character before it.
    Field g(
        "a\x80"
        "b");
    EXPECT_EQ(edit_next_char(&g.b, 0), 2u);
    EXPECT_EQ(edit_byte_at(&g.b, 1), 0x80);
}

TEST(EditBuffer, ByteAtBeyondTheTextReadsNothing) {
    Field f("ab", 2);
    EXPECT_EQ(edit_byte_at(&f.b, 1), 'b');
    EXPECT_EQ(edit_byte_at(&f.b, 2), 0);
    EXPECT_EQ(edit_byte_at(&f.b, ~std::uint64_t{0}), 0);
}

TEST(EditBuffer, BackspaceRemovesAWholeCharacter) {
    Field f(A_E_ACUTE);
    edit_move_caret(&f.b, 3, false);
    EXPECT_TRUE(edit_backspace(&f.b));
    EXPECT_EQ(f.text(), "a");
    EXPECT_EQ(f.b.caret, 1u);
    EXPECT_TRUE(edit_backspace(&f.b));
    EXPECT_FALSE(edit_backspace(&f.b));
    EXPECT_EQ(f.text(), "");
}

TEST(EditBuffer, DeleteForward) {
    Field f(A_E_ACUTE);
    edit_move_caret(&f.b, 1, false);
    EXPECT_TRUE(edit_delete_forward(&f.b));
    EXPECT_EQ(f.text(), "a");
    EXPECT_FALSE(edit_delete_forward(&f.b));
    edit_set_selection(&f.b, 0, 1);
    EXPECT_TRUE(edit_delete_forward(&f.b));
    EXPECT_EQ(f.text(), "");
    EXPECT_FALSE(edit_delete_selection(&f.b));
}

TEST(EditBuffer, TypingOverASelection) {
    Field f(A_E_ACUTE);
    edit_set_selection(&f.b, 3, 1);
    EXPECT_TRUE(f.insert("xy"));
    EXPECT_EQ(f.text(), "axy");
    EXPECT_EQ(f.b.caret, 3u);
    EXPECT_EQ(f.b.anchor, 3u);
    // Growing in the middle moves the tail right.
    edit_move_caret(&f.b, 1, false);
    EXPECT_TRUE(f.insert("123"));
    EXPECT_EQ(f.text(), "a123xy");
    EXPECT_EQ(f.b.caret, 4u);
}

TEST(EditBuffer, FullBufferRefusesWhole) {
    Field f("abc", 4);
    edit_move_caret(&f.b, 1, false);
    edit_set_selection(&f.b, 1, 2);
    EXPECT_FALSE(f.insert("xyz"));  // 3 - 1 + 3 = 5 > 4
    EXPECT_EQ(f.text(), "abc");
    EXPECT_EQ(f.b.caret, 1u);
    EXPECT_EQ(f.b.anchor, 2u);
    EXPECT_TRUE(f.insert("xy"));
    EXPECT_EQ(f.text(), "axyc");
    EXPECT_FALSE(f.insert("z"));
}

TEST(EditBuffer, SetLenClampsAndSnaps) {
    Field f(A_E_ACUTE, 2);  // only "a" and the lead byte fit
    EXPECT_EQ(f.b.length, 2u);
    f.b.caret = 2;
    f.b.anchor = 2;
    f.b.mark_start = 1;
    f.b.mark_end = 2;
    edit_set_len(&f.b, 100);
    EXPECT_EQ(f.b.length, 2u);
    EXPECT_EQ(f.b.caret, 2u);  // positions at the length are boundaries
    edit_set_len(&f.b, 1);
    EXPECT_EQ(f.b.caret, 1u);
    EXPECT_EQ(f.b.mark_end, 1u);
    Field g("abcdef");
    g.b.mark_start = 2;
    g.b.mark_end = 5;
    edit_set_len(&g.b, 3);
    EXPECT_EQ(g.b.mark_start, 2u);
    EXPECT_EQ(g.b.mark_end, 3u);
    edit_set_len(&g.b, 1);
    EXPECT_EQ(g.b.mark_start, 1u);
    EXPECT_EQ(g.b.mark_end, 1u);
}

TEST(EditBuffer, CaretMovement) {
    Field f(A_E_ACUTE);
    edit_set_selection(&f.b, 3, 1);
    edit_caret_left(&f.b, false);
    EXPECT_EQ(f.b.caret, 1u);
    EXPECT_EQ(f.b.anchor, 1u);
    edit_set_selection(&f.b, 3, 1);
    edit_caret_left(&f.b, true);
    EXPECT_EQ(f.b.caret, 1u);
    EXPECT_EQ(f.b.anchor, 1u);
    edit_caret_left(&f.b, true);
    EXPECT_EQ(f.b.caret, 0u);
    EXPECT_EQ(f.b.anchor, 1u);
    edit_caret_right(&f.b, false);  // collapses to the selection's end
    EXPECT_EQ(f.b.caret, 1u);
    EXPECT_EQ(f.b.anchor, 1u);
    edit_caret_right(&f.b, false);
    EXPECT_EQ(f.b.caret, 3u);
    edit_caret_right(&f.b, false);  // at the end: nothing changes
    EXPECT_EQ(f.b.caret, 3u);
    edit_caret_home(&f.b, true);
    EXPECT_EQ(f.b.caret, 0u);
    EXPECT_EQ(f.b.anchor, 3u);
    edit_caret_end(&f.b, false);
    EXPECT_EQ(f.b.caret, 3u);
    EXPECT_EQ(f.b.anchor, 3u);
    edit_select_all(&f.b);
    EXPECT_EQ(edit_sel_start(&f.b), 0u);
    EXPECT_EQ(edit_sel_end(&f.b), 3u);
    edit_move_caret(&f.b, 2, false);
    EXPECT_EQ(f.b.caret, 1u);
}

TEST(EditBuffer, MarkedRangeFollowsEdits) {
    struct Case {
        std::uint64_t a, z;
        std::string bytes;
        std::uint64_t start, end;
    };
    const Case cases[] = {
        {1, 1, "xy", 4, 7},  // before the mark: moves
        {5, 5, "xy", 2, 5},  // at its end: stays
        {2, 2, "xy", 0, 0},  // at its start: cleared
        {4, 6, "", 0, 0},    // overlapping: cleared
        {0, 1, "", 1, 4},    // deleting before it
        {6, 7, "", 2, 5},    // after it
    };
    for (const Case& c : cases) {
        Field f("abcdefgh");
        f.b.mark_start = 2;
        f.b.mark_end = 5;
        EXPECT_TRUE(edit_replace(
            &f.b, c.a, c.z, reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()));
        EXPECT_EQ(f.b.mark_start, c.start) << c.a << ".." << c.z;
        EXPECT_EQ(f.b.mark_end, c.end) << c.a << ".." << c.z;
        EXPECT_EQ(edit_has_mark(&f.b), c.start < c.end);
    }
}

// An inverted mark moved by an edit before it would have its end taken below zero.
TEST(EditBuffer, InvertedMarkNeverWraps) {
    Field f("abcdefgh");
    f.b.mark_start = 4;
    f.b.mark_end = 0;
    EXPECT_TRUE(edit_delete_range(&f.b, 0, 1));
    EXPECT_EQ(f.b.mark_start, 3u);
    EXPECT_EQ(f.b.mark_end, 3u);
    EXPECT_FALSE(edit_has_mark(&f.b));
}

TEST(EditBuffer, CopyAndCut) {
    Field f("hello");
    std::uint8_t out[8] = {};
    EXPECT_EQ(edit_copy(&f.b, out, 8), 0u);  // nothing selected
    edit_set_selection(&f.b, 4, 1);
    EXPECT_EQ(edit_copy(&f.b, out, 8), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "ell");
    EXPECT_EQ(edit_copy(&f.b, out, 2), 2u);
    edit_set_no_copy(&f.b, 1);
    EXPECT_EQ(edit_copy(&f.b, out, 8), 0u);
    EXPECT_EQ(edit_cut(&f.b, out, 8), 0u);
    EXPECT_EQ(f.text(), "hello");
    edit_set_no_copy(&f.b, 0);
    // A short copy buffer gets the first bytes; cut still removes the whole selection.
    EXPECT_EQ(edit_cut(&f.b, out, 1), 1u);
    EXPECT_EQ(out[0], 'e');
    EXPECT_EQ(f.text(), "ho");
    EXPECT_EQ(f.b.caret, 1u);
    edit_set_selection(&f.b, 0, 2);
    EXPECT_EQ(edit_cut(&f.b, out, 0), 0u);
    EXPECT_EQ(f.text(), "ho");
}

struct Measure {
    EditMeasure closure;
    int calls = 0;
    std::uint64_t last_n = 0;
};

double measure_fn(void* host, const std::uint8_t*, std::uint64_t n, EditMeasure* self) {
    auto* m = reinterpret_cast<Measure*>(self);
    ++m->calls;
    m->last_n = n;
    return static_cast<double>(n) * *static_cast<double*>(host);
}

TEST(EditBuffer, MeasureToCallsTheClosureWithTheSnappedPosition) {
    Field f(A_E_ACUTE);
    Measure m{{measure_fn}};
    double per_byte = 2.5;
    EXPECT_EQ(edit_measure_to(&f.b, 0, &m.closure, &per_byte), 0.0);
    EXPECT_EQ(m.calls, 0);
    EXPECT_EQ(edit_measure_to(&f.b, 2, &m.closure, &per_byte), 2.5);
    EXPECT_EQ(m.last_n, 1u);
    EXPECT_EQ(edit_measure_to(&f.b, 99, &m.closure, &per_byte), 7.5);
}

// Pasting the buffer's own text: the bytes are read before the moves overwrite them.
TEST(EditBuffer, ReplaceWithBytesFromItsOwnText) {
    struct Case {
        std::uint64_t a, z, src, n;
        std::string want;
    };
    const Case cases[] = {
        {1, 1, 4, 2, "aefbcdef"},    // growing, source in the tail
        {6, 6, 0, 3, "abcdefabc"},   // growing at the end, source before
        {2, 2, 1, 4, "abbcdecdef"},  // growing, source straddles the insertion point
        {0, 0, 0, 6, "abcdefabcdef"},
        {1, 5, 3, 2, "adef"},      // shrinking, source inside the replaced range
        {0, 2, 4, 2, "efcdef"},    // same size, source in the tail
        {1, 3, 0, 4, "aabcddef"},  // growing, source covers the replaced range
    };
    for (const Case& c : cases) {
        Field f("abcdef");
        EXPECT_TRUE(edit_replace(&f.b, c.a, c.z, f.storage + c.src, c.n));
        EXPECT_EQ(f.text(), c.want) << c.a << ".." << c.z << " from " << c.src;
    }
}

// Storage beyond the text holds no text; when the text grows over it the request is
// refused instead of reading bytes the move has overwritten.
TEST(EditBuffer, ReplaceWithBytesFromBeyondTheTextWhileGrowing) {
    Field f("abcdef");
    std::memcpy(f.storage + 6, "XY", 2);
    EXPECT_FALSE(edit_replace(&f.b, 1, 1, f.storage + 6, 2));
    EXPECT_EQ(f.text(), "abcdef");
    EXPECT_TRUE(edit_replace(&f.b, 1, 3, f.storage + 6, 2));  // same size: safe
    EXPECT_EQ(f.text(), "aXYdef");
    std::memcpy(f.storage + 40, "PQ", 2);
    EXPECT_TRUE(edit_replace(&f.b, 0, 0, f.storage + 40, 2));  // beyond the moved tail
    EXPECT_EQ(f.text(), "PQaXYdef");
}

}  // namespace
