/*
 * Pins down the results of numeric helpers for inputs where plain C++ conversion, shifting or
 * arithmetic would be undefined or would wrap unnoticed. Each test compares calls with fixed
 * values and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/base/num.h"

TEST(Num, DoubleToIntegerHasDefinedResults) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double v; std::int64_t i64; std::int32_t i32; std::uint64_t u64; };
    // NaN becomes 0, values out of range stop at the nearest limit, and fractions drop toward
    // zero, so -2.9 gives -2 but 0 as unsigned.
    const Case cases[] = {
        {nan, 0, 0, 0},
        {inf, INT64_MAX, INT32_MAX, UINT64_MAX},
        {-inf, INT64_MIN, INT32_MIN, 0},
        {1e300, INT64_MAX, INT32_MAX, UINT64_MAX},
        {-1e300, INT64_MIN, INT32_MIN, 0},
        {2.9, 2, 2, 2},
        {-2.9, -2, -2, 0},
        {3e9, 3000000000, INT32_MAX, 3000000000u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(num_f64_to_i64(c.v), c.i64) << c.v;
        EXPECT_EQ(num_f64_to_i32(c.v), c.i32) << c.v;
        EXPECT_EQ(num_f64_to_u64(c.v), c.u64) << c.v;
    }
}

TEST(Num, ShiftsBeyondWidth) {
    EXPECT_EQ(num_shl(1, 63), 1ull << 63);
    EXPECT_EQ(num_shl(1, 64), 0u);
    EXPECT_EQ(num_shl(1, 80), 0u);
    EXPECT_EQ(num_shr(~0ull, 64), 0u);
    // The shift rounds down: -2.5 becomes -3, not -2.
    EXPECT_EQ(num_sar(-5, 1), -3);
    EXPECT_EQ(num_sar(-1, 70), -1);
    EXPECT_EQ(num_sar(5, 70), 0);
    EXPECT_EQ(num_sar(-1024, 10), -1);
    EXPECT_EQ(num_sar(INT64_MIN, 63), -1);
}

TEST(Num, SizeProductsReportOverflow) {
    std::uint64_t out = 0;
    EXPECT_TRUE(num_mul_size3(640, 480, 4, &out));
    EXPECT_EQ(out, 640u * 480u * 4u);
    // The first two factors give 2^63, which still fits; times 4 overflows.
    EXPECT_FALSE(num_mul_size3(1ull << 32, 1ull << 31, 4, &out));
    EXPECT_FALSE(num_add_size(UINT64_MAX, 1, &out));
    EXPECT_EQ(num_wrap_add(INT64_MAX, 1), INT64_MIN);
}
