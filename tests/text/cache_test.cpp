// The text-run and glyph-mask caches on rasters made by the tests: keys and hashes,
// insertion and lookup, entry limits, stamp eviction, drawing an entry, mask insertion,
// compositing and the flush at the budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "lib/glim/text/text_cache.h"
#include "lib/glim/text/text_cached.h"
#include "lib/glim/text/text_style.h"
#include "platform/sim/sim.h"

namespace {

// A raster with its own cells, reset to w x h at an origin; cells written by the test
// then marked finished.
struct TestRaster {
    std::vector<double> cells;
    Raster r;
    TestRaster(std::uint64_t w, std::uint64_t h, double ox = 0, double oy = 0)
        : cells((w + 2) * h + 16, 0.0) {
        raster_init(&r);
        raster_attach(&r, cells.data(), cells.size() * sizeof(double));
        EXPECT_TRUE(raster_reset(&r, w, h, ox, oy));
    }
    void set(std::uint64_t x, std::uint64_t y, double v) { r.cells[y * r.stride + x] = v; }
    double get(std::uint64_t x, std::uint64_t y) const { return r.cells[y * r.stride + x]; }
    void finish(std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1) {
        raster_mark_finished(&r, x0, y0, x1, y1);
    }
};

// A raster whose covered box is w x 1, for entries of a chosen size.
struct WideRaster : TestRaster {
    explicit WideRaster(std::uint64_t w) : TestRaster(w, 1) {
        for (std::uint64_t x = 0; x < w; ++x) set(x, 0, 0.5);
        finish(0, 0, w, 1);
    }
};

std::uint64_t fnv_words(const TextRunKey& k, const std::vector<std::uint8_t>& text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint64_t w : k.w) h = (h ^ w) * 0x100000001b3ull;
    h = (h ^ text.size()) * 0x100000001b3ull;
    for (std::uint8_t b : text) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

TextRunKey key_of(std::uint64_t tag) {
    TextRunKey k;
    text_run_key_init(&k, 1);
    k.w[1] = 0x1234;
    k.w[6] = tag;
    return k;
}

struct RunCache : ::testing::Test {
    TextRunCache* cache = nullptr;
    void SetUp() override {
        cache = text_run_cache();
        ASSERT_NE(cache, nullptr);
        text_run_evict(cache, cache->budget);  // empty
        ASSERT_EQ(cache->count, 0u);
        ASSERT_EQ(cache->used, 0u);
    }
    void TearDown() override { text_run_evict(cache, cache->budget); }
};

TEST_F(RunCache, KeyHashAndHeader) {
    EXPECT_EQ(text_run_header_size(), 64u);
    TextRunKey k;
    for (auto& w : k.w) w = 99;
    text_run_key_init(&k, 7);
    EXPECT_EQ(k.w[0], 7u);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(k.w[i], 0u);
    const TextRunKey a = key_of(5);
    const std::vector<std::uint8_t> text = {'h', 'i', 0, 0xFF};
    EXPECT_EQ(text_run_hash(&a, text.data(), text.size()), fnv_words(a, text));
    EXPECT_EQ(text_run_cache_on(), TEXT_RUN_BUDGET != 0);
    EXPECT_EQ(cache->budget, 25165824u);
}

TEST_F(RunCache, InsertFindAndStamps) {
    TestRaster r(8, 6, 5.0, 7.0);
    r.set(2, 1, 0.25);
    r.set(4, 2, 1.0);
    r.finish(2, 1, 5, 3);  // 3 x 2
    const TextRunKey k = key_of(1);
    const std::uint8_t text[] = {'a', 'b', 'c'};
    TextRunEntry* e = text_run_insert(&k, text, 3, &r.r, 10, 20, 5.0, 7.0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->width, 3u);
    EXPECT_EQ(e->height, 2u);
    EXPECT_EQ(e->offset_x, 2 + 5 - 10);
    EXPECT_EQ(e->offset_y, 1 + 7 - 20);
    EXPECT_EQ(e->size, 144u + 8u + 3u * 2u * 8u);
    EXPECT_EQ(cache->used, e->size);
    EXPECT_EQ(cache->count, 1u);
    const double* cells = text_run_entry_cells(e);
    EXPECT_EQ(cells[0], 0.25);
    EXPECT_EQ(cells[3 + 2], 1.0);
    const std::uint64_t stamp = e->stamp;
    EXPECT_EQ(text_run_find(&k, text, 3), e);
    EXPECT_EQ(e->stamp, stamp + 1);
    EXPECT_EQ(cache->stamp, stamp + 1);
    // A different byte, length or key word misses.
    const std::uint8_t other[] = {'a', 'b', 'd'};
    EXPECT_EQ(text_run_find(&k, other, 3), nullptr);
    EXPECT_EQ(text_run_find(&k, text, 2), nullptr);
    TextRunKey k2 = k;
    k2.w[3] = 1ull << 40;  // another contrast class
    EXPECT_EQ(text_run_find(&k2, text, 3), nullptr);
    EXPECT_FALSE(text_run_match(e, e->hash, &k2, text, 3));
    EXPECT_TRUE(text_run_match(e, e->hash, &k, text, 3));
    text_run_unlink(cache, e);
    EXPECT_EQ(cache->count, 0u);
    EXPECT_EQ(text_run_find(&k, text, 3), nullptr);
}

TEST_F(RunCache, EntriesUpToAnEighthOfTheBudget) {
    // 144 + 16 + 8 w = 3,145,728 exactly for w = 393,196; one cell more is the next size.
    const std::uint8_t text[16] = {1, 2, 3};
    WideRaster fits(393196), over(393197);
    const TextRunKey k = key_of(2);
    TextRunEntry* e = text_run_insert(&k, text, 16, &fits.r, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->size, 3145728u);
    const TextRunKey k2 = key_of(3);
    EXPECT_EQ(text_run_insert(&k2, text, 16, &over.r, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(text_run_find(&k2, text, 16), nullptr);
    EXPECT_EQ(cache->count, 1u);
}

TEST_F(RunCache, EvictionFreesTheOldestQuarterBucketByBucket) {
    // Nine entries: E0 small, E1..E8 of 3,000,000 bytes, all touched again afterwards so
    // that only E0 lies in the oldest quarter of the stamps.
    const std::uint8_t text[8] = {'r', 'u', 'n'};
    WideRaster small(100), big((3000000 - 152) / 8);
    std::vector<TextRunKey> keys;
    std::vector<TextRunEntry*> entries;
    for (std::uint64_t i = 0; i < 9; ++i) {
        keys.push_back(key_of(100 + i));
        entries.push_back(
            text_run_insert(&keys[i], text, 8, i == 0 ? &small.r : &big.r, 0, 0, 0, 0));
        ASSERT_NE(entries.back(), nullptr);
    }
    for (int round = 0; round < 4; ++round)
        for (std::uint64_t i = 1; i < 9; ++i) ASSERT_NE(text_run_find(&keys[i], text, 8), nullptr);
    const std::uint64_t s0 = entries[0]->stamp, top = cache->stamp;
    std::vector<std::uint64_t> stamps;
    for (auto* e : entries) stamps.push_back(e->stamp);
    std::vector<std::uint64_t> buckets;
    for (auto* e : entries) buckets.push_back(e->hash & 0xFFF);
    // Round 1 frees E0 only (threshold s0 + (top - s0) / 4 is below every other stamp),
    // which is not enough; round 2 takes from the then-oldest quarter, bucket by bucket,
    // until the new entry fits.
    ASSERT_LT(s0 + (top - s0) / 4, *std::min_element(stamps.begin() + 1, stamps.end()));
    std::uint64_t oldest = ~0ull;
    for (std::uint64_t i = 1; i < 9; ++i) oldest = std::min(oldest, stamps[i]);
    const std::uint64_t threshold2 = oldest + (top - oldest) / 4;
    std::vector<std::uint64_t> eligible;  // indices in bucket order
    for (std::uint64_t i = 1; i < 9; ++i)
        if (stamps[i] <= threshold2) eligible.push_back(i);
    std::sort(eligible.begin(), eligible.end(),
              [&](std::uint64_t a, std::uint64_t b) { return buckets[a] < buckets[b]; });
    ASSERT_GE(eligible.size(), 1u);
    // One 3 MB entry frees enough; entries sharing its bucket go with it.
    std::set<std::uint64_t> gone = {0, eligible[0]};
    for (std::uint64_t i : eligible)
        if (buckets[i] == buckets[eligible[0]]) gone.insert(i);

    const TextRunKey fresh = key_of(999);
    ASSERT_NE(text_run_insert(&fresh, text, 8, &big.r, 0, 0, 0, 0), nullptr);
    for (std::uint64_t i = 0; i < 9; ++i)
        EXPECT_EQ(text_run_find(&keys[i], text, 8) == nullptr, gone.count(i) == 1) << i;
    EXPECT_EQ(cache->count, 10u - gone.size());
    EXPECT_LE(cache->used, cache->budget);
}

TEST_F(RunCache, DrawingAnEntry) {
    Canvas c;
    canvas_clear_record(&c);
    ASSERT_TRUE(canvas_alloc(&c, 40, 30));
    TestRaster r(10, 10, 0, 0);
    for (std::uint64_t y = 2; y < 6; ++y)
        for (std::uint64_t x = 3; x < 8; ++x) r.set(x, y, (x + y) / 12.0);
    r.finish(3, 2, 8, 6);
    const TextRunKey k = key_of(7);
    TextRunEntry* e = text_run_insert(&k, nullptr, 0, &r.r, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    // Drawn at pen (12, 9): the same as compositing the raster there.
    EXPECT_TRUE(text_run_draw(&c, e, 12, 9, 0xFF336699));
    Canvas ref;
    canvas_clear_record(&ref);
    ASSERT_TRUE(canvas_alloc(&ref, 40, 30));
    canvas_fill_coverage(&ref, &r.r, 12, 9, 0xFF336699);
    EXPECT_EQ(std::memcmp(c.pixels, ref.pixels, 40 * 30 * 4), 0);
    // A position left of or above the canvas: false, nothing drawn.
    std::memset(c.pixels, 0, 40 * 30 * 4);
    EXPECT_FALSE(text_run_draw(&c, e, -4, 5, 0xFF336699));
    EXPECT_FALSE(text_run_draw(&c, e, 5, -3, 0xFF336699));
    // Wholly outside the clip: true, nothing drawn.
    canvas_push_clip(&c, 0, 0, 10, 10);
    EXPECT_TRUE(text_run_draw(&c, e, 20, 15, 0xFF336699));
    canvas_pop_clip(&c);
    for (std::uint64_t i = 0; i < 40 * 30; ++i) ASSERT_EQ(c.pixels[i], 0u);
    canvas_free(&c);
    canvas_free(&ref);
}

TEST_F(RunCache, NoMemoryStoresNothing) {
    plat::sim::Config cfg;
    cfg.echo_stdout = false;
    plat::sim::Kernel& k = plat::sim::Kernel::install(cfg);
    // Five pages: no freed entry of that size is waiting for reuse.
    WideRaster r(2500);
    const TextRunKey key = key_of(11);
    k.fail_alloc(0, 1);
    EXPECT_EQ(text_run_insert(&key, nullptr, 0, &r.r, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(text_run_find(&key, nullptr, 0), nullptr);
    EXPECT_EQ(cache->count, 0u);
    EXPECT_NE(text_run_insert(&key, nullptr, 0, &r.r, 0, 0, 0, 0), nullptr);
    plat::sim::Kernel::uninstall();
}

TEST_F(RunCache, FreedEntriesAreReused) {
    WideRaster r(1000);  // two pages
    const TextRunKey a = key_of(21), b = key_of(22);
    TextRunEntry* e = text_run_insert(&a, nullptr, 0, &r.r, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    text_run_unlink(cache, e);
    TextRunEntry* f = text_run_insert(&b, nullptr, 0, &r.r, 0, 0, 0, 0);
    EXPECT_EQ(f, e);
    EXPECT_EQ(text_run_find(&a, nullptr, 0), nullptr);
    EXPECT_EQ(text_run_find(&b, nullptr, 0), f);
    EXPECT_EQ(text_run_entry_cells(f)[999], 0.5);
}

// The direct compositing of text coverage is held to the canvas's, bit for bit.
TEST(TextBlend, SameAsTheCanvasCompositing) {
    const std::uint64_t W = 48, H = 20, w = 30, h = 12;
    std::uint64_t seed = 12345;
    auto next = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 33;
    };
    std::vector<double> cov(w * h);
    for (double& v : cov) {
        const std::uint64_t k = next() % 8;
        v = k < 3    ? 0.0
            : k == 3 ? 1.0
            : k == 4 ? 0.9999995
                     : static_cast<double>(next() % 100000) / 100000;
    }
    for (std::uint32_t colour : {0xFF000000u, 0xFFFFFFFFu, 0xFF3A7BC4u, 0xFF010203u}) {
        Canvas a, b;
        canvas_clear_record(&a);
        canvas_clear_record(&b);
        ASSERT_TRUE(canvas_alloc(&a, W, H));
        ASSERT_TRUE(canvas_alloc(&b, W, H));
        for (std::uint64_t i = 0; i < W * H; ++i) {
            const auto px = static_cast<std::uint32_t>(next());
            a.pixels[i] = b.pixels[i] = i % 3 == 0 ? px | 0xFF000000u : px;
        }
        ASSERT_TRUE(text_blend_inside(&a, cov.data(), w, w, h, 9, 5, colour));
        Raster view;
        raster_init(&view);
        raster_attach_box(&view, cov.data(), w, h);
        canvas_fill_coverage(&b, &view, 9, 5, colour);
        EXPECT_EQ(std::memcmp(a.pixels, b.pixels, W * H * 4), 0) << std::hex << colour;
        // Cases it leaves to the canvas: translucent colour, a box crossing the clip or
        // the canvas edge, another blend mode.
        EXPECT_FALSE(text_blend_inside(&a, cov.data(), w, w, h, 9, 5, colour & 0x80FFFFFF));
        EXPECT_FALSE(text_blend_inside(&a, cov.data(), w, w, h, 20, 5, colour));
        EXPECT_FALSE(text_blend_inside(&a, cov.data(), w, w, h, -1, 5, colour));
        canvas_push_clip(&a, 10, 0, W, H);
        EXPECT_FALSE(text_blend_inside(&a, cov.data(), w, w, h, 9, 5, colour));
        canvas_pop_clip(&a);
        a.blend_mode = 1;
        EXPECT_FALSE(text_blend_inside(&a, cov.data(), w, w, h, 9, 5, colour));
        a.blend_mode = 0;
        canvas_free(&a);
        canvas_free(&b);
    }
}

// --- Glyph masks.

struct MaskCache : ::testing::Test {
    void SetUp() override { glyph_mask_flush(); }
    void TearDown() override { glyph_mask_flush(); }
};

TEST_F(MaskCache, InsertFindAndOffsets) {
    const std::uint64_t key[5] = {1, 36, 2, 400, 3 | 1 << 8};
    EXPECT_EQ(glyph_mask_find(key), nullptr);
    TestRaster r(10, 8, 90.0, 40.0);
    r.set(3, 2, 1.0);
    r.set(4, 2, 0.5);
    r.set(3, 4, 0.002);  // rounds to byte 1
    r.finish(3, 2, 5, 5);
    GlyphMask* m = glyph_mask_insert(key, &r.r, 90.0, 40.0, 100, 50);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->width, 2u);
    EXPECT_EQ(m->height, 3u);
    EXPECT_EQ(m->offset_x, 90 + 3 - 100);
    EXPECT_EQ(m->offset_y, 40 + 2 - 50);
    EXPECT_EQ(m->size, 96u + 6u);
    const std::uint8_t* b = glyph_mask_bytes(m);
    EXPECT_EQ(b[0], 255);
    EXPECT_EQ(b[1], 128);  // 0.5 x 255 + 0.5 = 128
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(glyph_mask_find(key), m);
    std::uint64_t other[5] = {1, 36, 2, 400, 4 | 1 << 8};
    EXPECT_EQ(glyph_mask_find(other), nullptr);
    EXPECT_EQ(glyph_mask_count(), 1u);
    EXPECT_EQ(glyph_mask_used(), 102u);
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint64_t w : key) h = (h ^ w) * 0x100000001b3ull;
    EXPECT_EQ(glyph_mask_hash(key), h ^ (h >> 29));
    EXPECT_EQ(m->hash, glyph_mask_hash(key));
    // Words: next, hash, then the key.
    EXPECT_EQ(glyph_mask_word(m, 2), 1u);
    EXPECT_EQ(glyph_mask_word(m, 3), 36u);
    glyph_mask_set_word(m, 3, 37);
    EXPECT_EQ(m->key[1], 37u);
}

TEST_F(MaskCache, CompositeIsAUnionAtThePenPosition) {
    TestRaster src(4, 1);
    src.set(0, 0, 1.0);
    src.set(1, 0, 0.0);
    src.set(2, 0, 128.0 / 255);
    src.set(3, 0, 1.0);
    src.finish(0, 0, 4, 1);
    const std::uint64_t key[5] = {2, 1, 1, 1, 0};
    GlyphMask* m = glyph_mask_insert(key, &src.r, 0, 0, 0, 0);
    ASSERT_NE(m, nullptr);
    TestRaster dst(6, 3, 10, 20);
    for (std::uint64_t x = 0; x < 6; ++x) dst.set(x, 1, 0.5);
    // Pen (11, 21) against origin (10, 20): the mask lands at column 1, row 1.
    glyph_mask_composite(m, &dst.r, 10, 20, 11, 21);
    const double full = 255 * 0.00392156862745098;
    EXPECT_EQ(dst.get(0, 1), 0.5);
    EXPECT_EQ(dst.get(1, 1), 0.5 + full - 0.5 * full);  // 255 over 0.5: full
    EXPECT_NEAR(dst.get(1, 1), 1.0, 1e-15);
    EXPECT_EQ(dst.get(2, 1), 0.5);  // 0 leaves it
    const double v = 128 * 0.00392156862745098;
    EXPECT_EQ(dst.get(3, 1), 0.5 + v - 0.5 * v);
    EXPECT_EQ(raster_box_x0(&dst.r), 1u);
    EXPECT_EQ(raster_box_x1(&dst.r), 5u);
    EXPECT_EQ(raster_box_y0(&dst.r), 1u);
    EXPECT_EQ(raster_box_y1(&dst.r), 2u);
    // Over empty cells the value is the mask's; clipped at the raster's left edge.
    TestRaster edge(3, 1, 0, 0);
    glyph_mask_composite(m, &edge.r, 0, 0, -2, 0);
    EXPECT_EQ(edge.get(0, 0), v);
    EXPECT_EQ(edge.get(1, 0), full);
    EXPECT_EQ(edge.get(2, 0), 0.0);
    EXPECT_EQ(raster_box_x0(&edge.r), 0u);
    EXPECT_EQ(raster_box_x1(&edge.r), 2u);
    // Wholly outside: nothing.
    TestRaster away(3, 1, 0, 0);
    glyph_mask_composite(m, &away.r, 0, 0, 10, 0);
    EXPECT_EQ(raster_box_x1(&away.r), 0u);
}

TEST_F(MaskCache, InsertionPastTheBudgetEmptiesTheCache) {
    // Masks of 96 + 100,000 bytes: 41 fit in 4 MiB, the 42nd does not.
    TestRaster r(1000, 100);
    for (std::uint64_t y = 0; y < 100; ++y) r.set(7, y, 1.0);
    r.finish(0, 0, 1000, 100);
    std::uint64_t key[5] = {9, 0, 0, 0, 0};
    const std::uint64_t flushes = glyph_mask_flush_count();
    for (std::uint64_t i = 0; i < 41; ++i) {
        key[1] = i;
        ASSERT_NE(glyph_mask_insert(key, &r.r, 0, 0, 0, 0), nullptr);
    }
    EXPECT_EQ(glyph_mask_used(), 41u * 100096u);
    EXPECT_EQ(glyph_mask_flush_count(), flushes);
    key[1] = 0;
    ASSERT_NE(glyph_mask_find(key), nullptr);
    key[1] = 41;
    GlyphMask* m = glyph_mask_insert(key, &r.r, 0, 0, 0, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(glyph_mask_flush_count(), flushes + 1);
    EXPECT_EQ(glyph_mask_count(), 1u);
    EXPECT_EQ(glyph_mask_used(), 100096u);
    for (std::uint64_t i = 0; i < 41; ++i) {
        key[1] = i;
        EXPECT_EQ(glyph_mask_find(key), nullptr) << i;
    }
    key[1] = 41;
    EXPECT_EQ(glyph_mask_find(key), m);
    EXPECT_EQ(glyph_mask_bytes(m)[7], 255);
}

TEST(CacheKeys, WideValuesStayInTheirFields) {
    TextStyle a, b;
    // Italic 256 with kerning off against italic 0 with kerning on.
    text_style_init(&a, 12);
    text_style_with_kerning(&a, &a, false);
    text_style_with_italic(&a, &a, 256);
    text_style_init(&b, 12);
    EXPECT_NE(text_key_style_bits(&a, 0), text_key_style_bits(&b, 0));
    // A weight above 16 bits against an italic flag.
    text_style_init(&a, 12);
    text_style_with_weight(&a, &a, 0x10000 | 400);
    text_style_init(&b, 12);
    text_style_with_italic(&b, &b, 1);
    EXPECT_NE(glyph_key_style_bits(&a), glyph_key_style_bits(&b));
    EXPECT_NE(text_key_style_bits(&a, 0), text_key_style_bits(&b, 0));
    // A direction of 256 against contrast class 1.
    text_style_init(&a, 12);
    text_style_with_direction(&a, &a, 256);
    text_style_init(&b, 12);
    EXPECT_NE(text_key_style_bits(&a, 0), text_key_style_bits(&b, 1));
    // Values that draw alike share a key: any italic flag, any weight from 0xFFFF on.
    text_style_init(&a, 12);
    text_style_with_italic(&a, &a, 5);
    text_style_with_weight(&a, &a, 70000);
    text_style_init(&b, 12);
    text_style_with_italic(&b, &b, 1);
    text_style_with_weight(&b, &b, 0xFFFF);
    EXPECT_EQ(glyph_key_style_bits(&a), glyph_key_style_bits(&b));
    EXPECT_EQ(glyph_round_mul(2.3, 8), 18);
    EXPECT_EQ(glyph_round_mul(0.9375, 8), 8);
}

}  // namespace
