/*
 * Pins the byte layout of the shaping arena, region by region, and checks that initialising a plan
 * overwrites whatever its memory held before.
 */
#include "lib/glim/unicode/textstate.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

TEST(TextState, ArenaFollowsItsLayoutAndTheBidiScratch) {
    EXPECT_EQ(text_arena_size(), 279488u);
    EXPECT_EQ(text_arena_size(), sizeof(ShapeArena));
    // xpos starts at 143432 and takes 32768 bytes, which gives 176200; the scratch for 4096
    // characters is the rest of the arena.
    EXPECT_EQ(text_arena_size(), 176200u + bidi_scratch_size(4096));
    // Each region directly after the previous one.
    EXPECT_EQ(offsetof(ShapeArena, cps), 0u);
    EXPECT_EQ(offsetof(ShapeArena, offsets), 16384u);
    EXPECT_EQ(offsetof(ShapeArena, initial), 16384u + 16392u);
    EXPECT_EQ(offsetof(ShapeArena, line_levels), 32776u + 6 * 4096u);
    EXPECT_EQ(offsetof(ShapeArena, glyphs), 32776u + 7 * 4096u);
    EXPECT_EQ(offsetof(ShapeArena, components), 61448u + 3 * 16384u);
    EXPECT_EQ(offsetof(ShapeArena, advances), 110600u + 64u);
    EXPECT_EQ(offsetof(ShapeArena, xpos), 110664u + 32768u);
    EXPECT_EQ(offsetof(ShapeArena, bidi_scratch), 176200u);
}

TEST(TextState, PlanInitClearsEveryField) {
    GsubPlan p;
    // Every byte starts nonzero, so a field that the init leaves untouched fails below.
    std::memset(&p, 0xA5, sizeof p);
    gsub_plan_init(&p);
    EXPECT_EQ(p.ready | p.gsub_off | p.lookup_list_off | p.glyph_class_off | p.lookup_count, 0u);
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(p.lookup_index[i], 0);
        EXPECT_EQ(p.feature_mask[i], 0u);
    }
}

}  // namespace
