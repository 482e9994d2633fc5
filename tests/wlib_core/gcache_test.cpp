// The glyph cache: keys and slots, hits and misses, the 512-slot limit, the kernel
// fallback, refused answers and the arena.
#include "lib/glyph_cache/gcache.h"

#include <set>

#include "platform/kcall.h"
#include "tests/wlib_core/fixture.h"
#include "tests/wlib_core/glyph_source.h"

namespace {

class GcacheTest : public WlibTest {};

TEST_F(GcacheTest, KeysAndHomeSlots) {
    EXPECT_EQ(gcache_key(0, 15, 'A'), 0x800000000F000041ull);
    EXPECT_EQ(gcache_hash(0x800000000F000041ull), 184u);
    EXPECT_EQ(gcache_key(1, 16, '0'), 0x8000000110000030ull);
    EXPECT_EQ(gcache_key(2, 0x1FF, 0x1234567), 0x80000002FF234567ull);  // low bits only
}

TEST_F(GcacheTest, KernelGlyphsHitAfterTheFirstLookup) {
    start();
    k().clear_calls();
    const std::int64_t s = gcache_lookup(0, 15, 'A');
    ASSERT_EQ(s, 184);
    const GlyphSlot* g = gcache_slot(s);
    EXPECT_EQ(g->key, 0x800000000F000041ull);
    EXPECT_EQ(g->width, 8u);
    EXPECT_EQ(g->height, 11u);
    EXPECT_EQ(g->top, 11);
    EXPECT_EQ(g->advance, 9 * 64);
    ASSERT_NE(g->pixels, nullptr);
    EXPECT_EQ(g->pixels[0], 255u);  // the box's edge
    EXPECT_EQ(g->pixels[9], 0u);    // inside
    EXPECT_EQ(gcache_lookup(0, 15, 'A'), s);
    const auto glyph_calls = calls_of(plat::K_GLYPH);
    ASSERT_EQ(glyph_calls.size(), 1u);
    EXPECT_EQ(glyph_calls[0].a[4], GCACHE_KERNEL_CAP);
    // The space has an advance but no image.
    const GlyphSlot* sp = gcache_slot(gcache_lookup(0, 15, ' '));
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->width, 0u);
    EXPECT_EQ(sp->pixels, nullptr);
    EXPECT_EQ(sp->advance, 9 * 64);
}

TEST_F(GcacheTest, CollidingKeysTakeConsecutiveSlots) {
    start();
    fake_install();
    // Two code points of one font and size with the same home slot.
    const std::uint64_t home = gcache_hash(gcache_key(0, 20, 'a'));
    std::uint64_t other = 'b';
    while (gcache_hash(gcache_key(0, 20, other)) != home) ++other;
    EXPECT_EQ(gcache_lookup(0, 20, 'a'), static_cast<std::int64_t>(home));
    EXPECT_EQ(gcache_lookup(0, 20, other), static_cast<std::int64_t>((home + 1) & 511));
    EXPECT_EQ(gcache_lookup(0, 20, 'a'), static_cast<std::int64_t>(home));
}

TEST_F(GcacheTest, The513thGlyphIsRefusedAndTheFirst512Stay) {
    start();
    fake_install();
    fake().width = fake().height = 1;
    std::set<std::int64_t> slots;
    for (std::uint64_t cp = 0x100; cp < 0x100 + 512; ++cp) {
        const std::int64_t s = gcache_lookup(0, 12, cp);
        ASSERT_GE(s, 0) << cp;
        slots.insert(s);
    }
    EXPECT_EQ(slots.size(), 512u);
    EXPECT_EQ(gcache_count(), 512u);
    const std::uint64_t calls = fake().calls;
    EXPECT_EQ(gcache_lookup(0, 12, 0x100 + 512), -1);
    EXPECT_EQ(fake().calls, calls);  // nothing rendered for it
    for (std::uint64_t cp = 0x100; cp < 0x100 + 512; ++cp) ASSERT_GE(gcache_lookup(0, 12, cp), 0);
    EXPECT_EQ(fake().calls, calls);  // all hits
    // A new registration empties the table.
    fake_install();
    EXPECT_EQ(gcache_count(), 0u);
    EXPECT_GE(gcache_lookup(0, 12, 0x100 + 512), 0);
}

TEST_F(GcacheTest, ASourceThatCannotRenderFallsBackToTheKernel) {
    start();
    fake_install();
    fake().refuse = {'x'};
    k().clear_calls();
    ASSERT_GE(gcache_lookup(0, 15, 'y'), 0);
    EXPECT_EQ(fake().last_cap, GCACHE_SOURCE_CAP);
    EXPECT_TRUE(calls_of(plat::K_GLYPH).empty());
    const GlyphSlot* g = gcache_slot(gcache_lookup(0, 15, 'x'));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, 8u);  // the kernel's box
    const auto glyph_calls = calls_of(plat::K_GLYPH);
    ASSERT_EQ(glyph_calls.size(), 1u);
    EXPECT_EQ(glyph_calls[0].a[2], static_cast<std::uint64_t>('x'));
    EXPECT_EQ(glyph_calls[0].a[4], 2048u);
    // Kerning comes from the source only, never from the kernel.
    EXPECT_EQ(gcache_kern(0, 15, 'A', 'V'), -128);
    EXPECT_TRUE(calls_of(plat::K_KERN).empty());
}

TEST_F(GcacheTest, TheSourceBufferHoldsTheLargestGlyphTheCacheAccepts) {
    start();
    fake_install();
    fake().width = fake().height = 256;
    const GlyphSlot* g = gcache_slot(gcache_lookup(0, 200, 'W'));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, 256u);
    ASSERT_NE(g->pixels, nullptr);
    EXPECT_EQ(g->pixels[256 * 256 - 1], 255u);
    // Through the kernel's 2048 bytes an 80 px box (40 x 56) does not fit: refused.
    gcache_reset_state();
    EXPECT_EQ(gcache_lookup(0, 80, 'W'), -1);
    EXPECT_GE(gcache_lookup(0, 60, 'W'), 0);  // 30 x 42 fits
}

TEST_F(GcacheTest, ImplausibleAnswersAreRefusedAndNotRemembered) {
    start();
    fake_install();
    struct Case {
        const char* what;
        std::uint64_t w, h;
        std::int64_t answer;
    };
    const Case cases[] = {
        {"below the header", 4, 4, 47},
        {"too wide", 257, 1, -1},
        {"too high", 1, 257, -1},
        {"fewer bytes than the image", 10, 10, 48 + 99},
        {"more bytes than the buffer", 10, 10, static_cast<std::int64_t>(GCACHE_SOURCE_CAP) + 1},
    };
    for (const Case& c : cases) {
        fake().width = c.w;
        fake().height = c.h;
        fake().answer = c.answer;
        const std::uint64_t before = fake().calls;
        const std::uint64_t home = gcache_hash(gcache_key(3, 20, 'q'));
        EXPECT_EQ(gcache_lookup(3, 20, 'q'), -1) << c.what;
        EXPECT_EQ(gcache_slot(static_cast<std::int64_t>(home))->key, 0u) << c.what;
        EXPECT_EQ(gcache_lookup(3, 20, 'q'), -1) << c.what;
        EXPECT_EQ(fake().calls, before + 2) << c.what;  // rendered again each time
    }
    // The kernel's answer is held to its own capacity.
    gcache_reset_state();
    k().queue_result(plat::K_GLYPH, -1, {4000});
    EXPECT_EQ(gcache_lookup(0, 15, 'k'), -1);
    k().fail_call(plat::K_GLYPH, -38);
    EXPECT_EQ(gcache_lookup(0, 15, 'k'), -1);
    // Sizes from 256 on would share keys with smaller ones: not served.
    fake_install();
    EXPECT_EQ(gcache_lookup(0, 256 + 15, 'A'), -1);
    EXPECT_EQ(fake().calls, 0u);
}

TEST_F(GcacheTest, ArenaPiecesAndExhaustion) {
    start();
    std::uint8_t* a = gcache_arena_alloc(1);
    std::uint8_t* b = gcache_arena_alloc(17);
    std::uint8_t* c = gcache_arena_alloc(16);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + 16);
    EXPECT_EQ(c, b + 32);
    EXPECT_EQ(gcache_arena_alloc(65537), nullptr);
    k().clear_calls();
    std::uint8_t* big = gcache_arena_alloc(65536);  // does not fit what is left: a new block
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(calls_of(plat::L_MMAP).size(), 1u);
    // No block can be mapped: the glyph keeps its advance but draws nothing.
    fake_install();
    k().fail_call(plat::L_MMAP, -12, 0, -1);
    const GlyphSlot* g = gcache_slot(gcache_lookup(0, 15, 'm'));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, 0u);
    EXPECT_EQ(g->height, 0u);
    EXPECT_EQ(g->pixels, nullptr);
    EXPECT_EQ(g->advance, 640);
}

TEST_F(GcacheTest, KernelKerningWithoutASource) {
    start();
    EXPECT_EQ(gcache_kern(0, 15, 'A', 'V'), 0);
    EXPECT_EQ(calls_of(plat::K_KERN).size(), 1u);
    k().queue_result(plat::K_KERN, -1, {-70});  // negative kerning is a plain value
    EXPECT_EQ(gcache_kern(0, 15, 'A', 'V'), -70);
}

}  // namespace
