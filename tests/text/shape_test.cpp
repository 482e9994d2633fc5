// The complex-text interface on its simple path: text_shape leaves Latin text to the
// simple path, the arena accessors reach the regions the GPU backend reads, and the
// password mask writes one bullet per character start.
#include <gtest/gtest.h>

#include "lib/glim/text/text_shape.h"
#include "tests/text/text_fixture.h"

namespace {

using namespace texttest;

TEST(TextShape, LatinTakesTheSimplePath) {
    Surface s(32, 32);
    TextStyle st;
    text_style_init(&st, 12);
    s.p.shaped_count = 7;
    EXPECT_EQ(text_shape(s.P(), &st, u8("abc"), 3), 0u);
    EXPECT_EQ(s.p.shaped_count, 0u);
    text_style_with_direction(&st, &st, 2);
    EXPECT_EQ(text_shape(s.P(), &st, u8("\xD7\x90"), 2), 1u);
    EXPECT_EQ(text_shape(nullptr, &st, u8("a"), 1), 0u);
}

TEST(TextShape, ArenaRegionsAndAccessors) {
    EXPECT_EQ(text_arena_cps(), 0u);
    EXPECT_EQ(text_arena_off_offsets(), 4u * 4096);
    EXPECT_EQ(text_arena_off_initial(), 4u * 4096 + 4u * 4098);
    EXPECT_LT(text_arena_off_glyphs(), text_arena_off_order());
    EXPECT_LT(text_arena_off_order(), text_arena_off_xpos());
    EXPECT_EQ(text_arena_off_bidi_scratch(), 176200u);
    EXPECT_EQ(text_arena_size(), 279488u);
    Surface s(32, 32);
    if (s.p.arena == nullptr) GTEST_SKIP() << "painter without a shaping arena";
    text_arena_set_u32(s.P(), text_arena_off_glyphs(), 5, 0x01000042);
    EXPECT_EQ(text_arena_get_u32(s.P(), text_arena_off_glyphs(), 5), 0x01000042u);
    EXPECT_EQ(s.p.arena->glyphs[5], 0x01000042u);
    text_arena_set_f64(s.P(), text_arena_off_xpos(), 4095, 12.5);
    EXPECT_EQ(text_arena_get_f64(s.P(), text_arena_off_xpos(), 4095), 12.5);
    text_arena_set_u8(s.P(), text_arena_off_levels(), 3, 2);
    EXPECT_EQ(text_arena_get_u8(s.P(), text_arena_off_levels(), 3), 2);
    EXPECT_EQ(text_arena_at(s.P(), text_arena_off_order()),
              reinterpret_cast<std::uint8_t*>(s.p.arena->order));
    // Beyond the arena: reads answer 0, writes do nothing.
    EXPECT_EQ(text_arena_get_f64(s.P(), text_arena_off_bidi_scratch(), 1u << 20), 0.0);
    text_arena_set_u32(s.P(), ~0ull - 2, 0, 1);
    EXPECT_EQ(text_arena_at(s.P(), text_arena_size()), nullptr);
    Painter none;
    canvas_painter_init(&none);
    EXPECT_EQ(text_arena_get_u32(&none, 0, 0), 0u);
}

// The shaped measuring over slots written by hand (left-to-right, level 0): five
// letters "ab cd" with advances 10, 20, 5, 10, 20 and slot 1 hidden in the third row.
struct Slots : ::testing::Test {
    Surface s{32, 32};
    TextStyle st;
    void SetUp() override {
        text_style_init(&st, 12);
        if (s.p.arena == nullptr) GTEST_SKIP() << "painter without a shaping arena";
        const std::uint32_t cps[5] = {'a', 'b', ' ', 'c', 'd'};
        const double adv[5] = {10, 20, 5, 10, 20};
        ShapeArena* a = s.p.arena;
        for (int i = 0; i < 5; ++i) {
            a->cps[i] = cps[i];
            a->offsets[i] = static_cast<std::uint32_t>(i);
            a->advances[i] = adv[i];
            a->initial[i] = a->classes[i] = 0;  // L
            a->levels[i] = a->para_levels[i] = 0;
            a->consumed[i] = 0;
            a->glyphs[i] = cps[i];
        }
        a->offsets[5] = 5;
        s.p.shaped_count = 5;
    }
};

TEST_F(Slots, WidthAdvanceAndIndex) {
    EXPECT_EQ(text_shaped_offset(s.P(), 5), 5u);
    EXPECT_EQ(text_shaped_width(s.P(), &st, 0, 5), 65.0);
    TextStyle spaced;
    text_style_with_letter_spacing(&spaced, &st, 2);
    EXPECT_EQ(text_shaped_width(s.P(), &spaced, 0, 5), 65.0 + 8);  // four gaps
    EXPECT_EQ(text_shaped_advance(s.P(), &spaced, 4, 5), 20.0);    // the last: none
    EXPECT_EQ(text_shaped_index_at(s.P(), &st, 0, 5, 9.99), 0u);
    EXPECT_EQ(text_shaped_index_at(s.P(), &st, 0, 5, 10), 1u);
    EXPECT_EQ(text_shaped_index_at(s.P(), &st, 0, 5, 100), 5u);
    // A hidden slot adds neither advance nor spacing.
    s.p.arena->consumed[1] = 1;
    s.p.arena->advances[1] = 0;
    EXPECT_TRUE(text_slot_hidden(s.P(), 1));
    EXPECT_EQ(text_shaped_width(s.P(), &spaced, 0, 5), 45.0 + 6);
}

TEST_F(Slots, WrapAfterSpacesOnly) {
    std::uint64_t next = 0;
    // Overflow at 'c' (sum 45 > 40): break at the space, which belongs to neither line.
    EXPECT_EQ(text_shaped_wrap_line(s.P(), &st, 0, 5, &next, 40), 2u);
    EXPECT_EQ(next, 3u);
    // No space: before the overflowing slot; a first slot wider than the width alone.
    EXPECT_EQ(text_shaped_wrap_line(s.P(), &st, 3, 5, &next, 15), 4u);
    EXPECT_EQ(next, 4u);
    EXPECT_EQ(text_shaped_wrap_line(s.P(), &st, 3, 5, &next, 5), 4u);
    EXPECT_EQ(next, 4u);
    EXPECT_EQ(text_shaped_wrap_line(s.P(), &st, 0, 5, &next, 1000), 5u);
    EXPECT_EQ(next, 5u);
    EXPECT_EQ(text_shaped_draw_wrapped(s.P(), &st, 0, 5, 0, 10, 0, 0, 40, 0, false), 2u);
}

TEST_F(Slots, LayoutInLogicalOrderAtLevelZero) {
    EXPECT_EQ(text_shaped_layout_line(s.P(), &st, 0, 5), 65.0);
    EXPECT_EQ(s.p.draw_count, 5u);
    const double x[5] = {0, 10, 30, 35, 45};
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(text_arena_get_u32(s.P(), text_arena_off_order(), i), i);
        EXPECT_EQ(text_arena_get_f64(s.P(), text_arena_off_xpos(), i), x[i]);
    }
}

TEST(TextShape, PasswordMask) {
    std::uint8_t out[16] = {};
    // One ASCII letter and one two-byte letter.
    EXPECT_EQ(text_mask_password(u8("a\xC3\xA9"), 3, out, 16), 6u);
    EXPECT_EQ(out[0], 0xE2);
    EXPECT_EQ(out[1], 0x80);
    EXPECT_EQ(out[2], 0xA2);
    EXPECT_EQ(out[5], 0xA2);
    EXPECT_EQ(text_mask_password(u8("a\xC3\xA9"), 3, out, 5), 3u);
    EXPECT_EQ(text_mask_password(u8("a\xC3\xA9"), 3, out, 0), 0u);
    // A stray lead byte counts as a character start.
    EXPECT_EQ(text_mask_password(u8("\xC3x"), 2, out, 16), 6u);
}

}  // namespace
