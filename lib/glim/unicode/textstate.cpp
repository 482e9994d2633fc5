/*
 * Zeroes the Arabic lookup plan and reports how many bytes one shaping arena needs.
 */
#include "lib/glim/unicode/textstate.h"

#include <cstring>

static_assert(sizeof(ShapeArena) == 279488);

void gsub_plan_init(GsubPlan* plan) {
    std::memset(plan, 0, sizeof *plan);
}

std::uint64_t text_arena_size() {
    return TEXT_ARENA_FIXED_BYTES + bidi_scratch_size(TEXT_ARENA_CPS);
}
