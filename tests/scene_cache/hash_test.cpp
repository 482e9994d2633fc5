// The cache's hashing on values worked out by hand from its formulas:
// mix(x, v) = y ^ (y >> 29) with y = (x ^ v) * 0x9E3779B97F4A7C15 mod 2^64.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/glim/scene/scene_cache.h"

namespace {

TEST(SceneCacheHash, MixOnWorkedValues) {
    EXPECT_EQ(scene_cache_mix(0, 0), 0u);
    // y = 0x9E3779B97F4A7C15, y >> 29 = 0x4F1BBCDCB: xor gives ...8EF1B1DE.
    EXPECT_EQ(scene_cache_mix(0, 1), 0x9e3779bd8ef1b1deu);
    // Equal operands cancel: the product is 0.
    EXPECT_EQ(scene_cache_mix(1, 1), 0u);
    EXPECT_EQ(scene_cache_mix(20823, 0), 0x525e0f524162aaa5u);
    EXPECT_EQ(scene_cache_mix(0x123456789abcdef0u, 42), 0x307605893dc3f3a7u);
}

TEST(SceneCacheHash, BytesAreLengthThenLittleEndianWordsThenTail) {
    struct Case {
        std::uint64_t seed;
        const char* bytes;
        std::uint64_t expect;
    };
    const Case cases[] = {
        {7, "", 0x53845410e72bc400u},            // mix(7, 0) only
        {7, "abc", 0x46837a58f408f1f4u},         // mix(mix(7, 3), 0x636261)
        {0, "ABCDEFGH", 0x79f86e372e798349u},    // one whole word, no tail
        {5, "ABCDEFGHIJ", 0x9b6142d9acf56c94u},  // a word and the tail "IJ"
    };
    for (const Case& c : cases)
        EXPECT_EQ(scene_cache_bytes(c.seed, c.bytes, std::strlen(c.bytes)), c.expect) << c.bytes;
    // The same chain written out with mix.
    EXPECT_EQ(scene_cache_bytes(7, "abc", 3), scene_cache_mix(scene_cache_mix(7, 3), 0x636261));
    EXPECT_EQ(
        scene_cache_bytes(5, "ABCDEFGHIJ", 10),
        scene_cache_mix(scene_cache_mix(scene_cache_mix(5, 10), 0x4847464544434241u), 0x4a49));
}

TEST(SceneCacheHash, DoublesByBitPattern) {
    EXPECT_EQ(scene_cache_double(3, 1.0), scene_cache_mix(3, 0x3FF0000000000000u));
    EXPECT_EQ(scene_cache_double(3, 1.0), 0x59566d2eb76c1d5cu);
    // Minus zero is another pattern than zero.
    EXPECT_EQ(scene_cache_double(3, -0.0), 0x5aa66d2ea8ec1d5cu);
    EXPECT_NE(scene_cache_double(3, -0.0), scene_cache_double(3, 0.0));
}

TEST(SceneCacheHash, KeysOnWorkedValues) {
    SceneCache* c = scene_cache_create();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(scene_cache_key(0), 1u);
    EXPECT_EQ(scene_cache_key(77), 77u);

    // Sheet hash of an empty sheet: mix(mix(20823, 0), fluid input).
    StyleSheet sheet;
    style_sheet_init(&sheet);
    EXPECT_EQ(scene_cache_sheet_hash(c, &sheet, 0), 0xefc240d22863ed23u);
    EXPECT_EQ(scene_cache_sheet_hash(c, &sheet, 640), 0x6511f11434b43fb1u);
    EXPECT_EQ(scene_cache_sheet_hash(c, nullptr, 640), 0x6511f11434b43fb1u);
    // A fluid input equal to mix(20823, 0) makes the hash 0, which becomes 1.
    EXPECT_EQ(scene_cache_sheet_hash(c, &sheet, static_cast<std::int64_t>(0x525e0f524162aaa5u)),
              1u);
    // With rules: the bytes of each rule follow.
    Style st;
    style_init(&st);
    style_with_radius(&st, &st, 6);
    Selector sel = style_sel_class(4);
    style_sheet_add_style(&sheet, &sel, &st);
    EXPECT_EQ(scene_cache_sheet_hash(c, &sheet, 9),
              scene_cache_bytes(scene_cache_mix(scene_cache_mix(20823, 1), 9), &sheet.rules[0],
                                sizeof(StyleRule)));

    // Style key: seed 1, match key 1001, id 5, state 1, classes 3 and 9.
    NodeDescriptor d;
    style_desc_init(&d, 1001, 5);
    style_desc_set_state(&d, 1);
    style_desc_add_class(&d, 3);
    style_desc_add_class(&d, 9);
    EXPECT_EQ(scene_cache_style_key(1, &d), 0x1a2c9e5d5aae17b1u);
    // Negative values enter as their 64-bit two's complement.
    style_desc_init(&d, 1002, -2);
    EXPECT_EQ(scene_cache_style_key(77, &d), 0xf2fbdd682e6b6281u);

    // Layout key: content 0x1111, w 100, h 40, fractions 0.25 and -0.5 (of -3.5).
    EXPECT_EQ(scene_cache_layout_key(0x1111, 10.25, -3.5, 100, 40), 0x6b3af769b261e4aeu);
    EXPECT_EQ(scene_cache_layout_key(0x1111, 10.25, -3.5, 100, 40),
              scene_cache_layout_key(0x1111, -7.75 + 18, 96.5 - 100, 100, 40));
    EXPECT_NE(scene_cache_layout_key(0x1111, 10.25, -3.5, 100, 40),
              scene_cache_layout_key(0x1111, 10.5, -3.5, 100, 40));

    // Measure key: the metric bytes from seed 7, px(1000), the current font, fluid input.
    UiTheme theme;
    ui_theme_init(&theme, 0);
    ui_theme_set_scale(&theme, 1500);
    UiContext ctx;
    ui_ctx_init(&ctx, &theme, nullptr);
    const std::uint64_t m = scene_cache_bytes(7, theme.metrics, sizeof theme.metrics);
    EXPECT_EQ(scene_cache_measure_key(c, &ctx, -4),
              scene_cache_mix(scene_cache_mix(scene_cache_mix(m, 1500), 0),
                              static_cast<std::uint64_t>(-4)));
    scene_cache_destroy(c);
}

TEST(SceneCacheHash, SubtreeKeysStopAtSixtyFourChildren) {
    static Scene scene{};
    scene_reset(&scene);
    SceneCache* c = scene_cache_create();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(scene_cache_ready(c));
    const std::uint64_t root = scene_add(&scene, SCENE_NONE, static_cast<std::int32_t>(SCENE_BOX));
    for (int i = 0; i < 64; ++i) scene_add(&scene, root, static_cast<std::int32_t>(SCENE_TEXT));
    const std::uint64_t with64 = scene_cache_subtree_key(c, &scene, &scene.store[root]);
    EXPECT_NE(with64, 0u);
    // The key follows the children: a different measured width changes it.
    scene.store[5].measured_w = 3;
    EXPECT_NE(scene_cache_subtree_key(c, &scene, &scene.store[root]), with64);
    scene_add(&scene, root, static_cast<std::int32_t>(SCENE_TEXT));
    EXPECT_EQ(scene_cache_subtree_key(c, &scene, &scene.store[root]), 0u);
    scene_cache_destroy(c);
}

}  // namespace
