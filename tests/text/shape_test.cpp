// The complex-text interface on its simple path: text_shape leaves all text to the
// simple path, the arena accessors reach the regions the GPU backend reads, and the
// password mask writes one bullet per character start.
#include <gtest/gtest.h>

#include "lib/glim/text/text_shape.h"
#include "tests/text/text_fixture.h"

namespace {

using namespace texttest;

TEST(TextShape, AllTextTakesTheSimplePath) {
    Surface s(32, 32);
    TextStyle st;
    text_style_init(&st, 12);
    s.p.shaped_count = 7;
    EXPECT_EQ(text_shape(s.P(), &st, u8("abc"), 3), 0u);
    EXPECT_EQ(s.p.shaped_count, 0u);
    text_style_with_direction(&st, &st, 2);
    EXPECT_EQ(text_shape(s.P(), &st, u8("\xD7\x90"), 2), 0u);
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
