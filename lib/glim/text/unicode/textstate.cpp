#include "lib/glim/text/unicode/textstate.h"

#include <cstring>

void gsub_plan_init(GsubPlan* plan) { std::memset(plan, 0, sizeof *plan); }

// Fixed regions (176,200 bytes) plus the bidi scratch for 4096 code points.
std::uint64_t text_arena_size() { return 279488; }
