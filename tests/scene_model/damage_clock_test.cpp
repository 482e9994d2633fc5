/*
 * Checks three small parts that decide what is redrawn and when: a damage set that merges touching
 * rectangles, a frame clock that keeps deadlines on a steady beat, and the bit mask of event
 * types. Damage is built up by repeated adds, where each add can change rectangles stored earlier,
 * so the order of adds counts. The clock takes times in milliseconds but keeps its interval and
 * deadline in microseconds, and each schedule call works from the deadline left by the previous
 * one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lib/glim/scene/ui_clock.h"
#include "lib/glim/scene/ui_damage.h"
#include "lib/glim/scene/ui_event.h"

namespace {

// A rectangle given by its edges. Exact comparison of doubles works here because merging only
// picks the smaller or larger of existing edges and computes no new values.
struct R {
    double x0, y0, x1, y1;
    bool operator==(const R& o) const {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
    }
};

std::vector<R> rects(const UiDamageSet& s) {
    std::vector<R> v;
    for (std::uint64_t i = 0; i < s.count; ++i) v.push_back({s.x0[i], s.y0[i], s.x1[i], s.y1[i]});
    return v;
}

// Adds the rectangles in the given order to a fresh set, so a table row can describe how later
// ones bridge or grow earlier ones.
UiDamageSet with(std::vector<R> adds) {
    UiDamageSet s;
    ui_damage_init(&s);
    for (const R& r : adds) ui_damage_add(&s, r.x0, r.y0, r.x1, r.y1);
    return s;
}

TEST(Damage, MergeTable) {
    // Merging yields the bounding box, which may cover more than its parts: two squares touching
    // at (10, 10) become one of 20 by 20. In the grown case, 8..27 joins 0..10 and 25..35 into
    // 0..35, which stops short of 40. At most four rectangles are kept; a fifth that touches none
    // reduces all to one box.
    struct Case {
        const char* name;
        std::vector<R> adds;
        std::vector<R> want;
    } cases[] = {
        {"touching edges merge", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"touching corners merge", {{0, 0, 10, 10}, {10, 10, 20, 20}}, {{0, 0, 20, 20}}},
        {"separate stay apart",
         {{0, 0, 10, 10}, {20, 20, 30, 30}},
         {{0, 0, 10, 10}, {20, 20, 30, 30}}},
        {"a bridge merges all three",
         {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 2, 25, 4}},
         {{0, 0, 30, 10}}},
        {"a grown rectangle is tested again against the rest",
         {{0, 0, 10, 10}, {40, 0, 50, 10}, {25, 0, 35, 10}, {8, 0, 27, 10}},
         {{0, 0, 35, 10}, {40, 0, 50, 10}}},
        {"empty rectangles are ignored", {{5, 5, 5, 9}, {5, 5, 9, 5}, {9, 5, 5, 9}}, {}},
        {"four separate stay four",
         {{0, 0, 1, 1}, {10, 0, 11, 1}, {20, 0, 21, 1}, {30, 0, 31, 1}},
         {{0, 0, 1, 1}, {10, 0, 11, 1}, {20, 0, 21, 1}, {30, 0, 31, 1}}},
        {"a fifth separate one collapses all",
         {{0, 0, 1, 1}, {10, 0, 11, 1}, {20, 0, 21, 1}, {30, 0, 31, 1}, {40, 5, 41, 6}},
         {{0, 0, 41, 6}}},
        {"a fifth that touches one just merges",
         {{0, 0, 1, 1}, {10, 0, 11, 1}, {20, 0, 21, 1}, {30, 0, 31, 1}, {31, 0, 32, 1}},
         {{0, 0, 1, 1}, {10, 0, 11, 1}, {20, 0, 21, 1}, {30, 0, 32, 1}}},
    };
    for (const Case& c : cases) {
        const UiDamageSet s = with(c.adds);
        std::vector<R> got = rects(s);
        // Slot order is an implementation detail: compare as sets.
        EXPECT_EQ(got.size(), c.want.size()) << c.name;
        for (const R& w : c.want) {
            bool found = false;
            for (const R& g : got) found = found || g == w;
            EXPECT_TRUE(found) << c.name << " missing " << w.x0 << "," << w.y0 << "," << w.x1 << ","
                               << w.y1;
        }
    }
}

// Ordered comparisons with NaN are false, so a test for x1 <= x0 would not catch these as empty.
// Such an edge must be kept out, since it would upset later merges.
TEST(Damage, NaNEdgesAreIgnored) {
    const double nan = __builtin_nan("");
    const UiDamageSet s = with({{nan, 0, 10, 10}, {0, 0, nan, 10}});
    EXPECT_TRUE(ui_damage_is_clean(&s));
}

TEST(Damage, FlagsAndClear) {
    UiDamageSet s;
    ui_damage_init(&s);
    EXPECT_TRUE(ui_damage_is_clean(&s));
    // The everything flag and the rectangle list are independent: setting the flag neither drops
    // stored rectangles nor blocks new ones, while clearing resets both.
    ui_damage_all(&s);
    EXPECT_FALSE(ui_damage_is_clean(&s));
    ui_damage_add(&s, 0, 0, 4, 4);  // still collected
    EXPECT_EQ(s.count, 1u);
    ui_damage_all(&s);
    EXPECT_EQ(s.count, 1u);
    ui_damage_clear(&s);
    EXPECT_TRUE(ui_damage_is_clean(&s));
    EXPECT_EQ(s.everything, 0);
    ui_damage_add(&s, 0, 0, 4, 4);
    // Overlap counts shared edges and corners, as merging does. The second argument is the
    // rectangle's index; index 3 is beyond the count of 1 and gives false although the area lies
    // inside rectangle 0.
    EXPECT_TRUE(ui_damage_overlaps(&s, 0, 4, 4, 8, 8));
    EXPECT_FALSE(ui_damage_overlaps(&s, 0, 4.5, 0, 8, 8));
    EXPECT_FALSE(ui_damage_overlaps(&s, 3, 0, 0, 1, 1));  // no such rectangle
}

TEST(Clock, IntervalFromRate) {
    // Rates from 30 to 240 give 1000000 / rate, rounded down: 144 gives 6944. Other rates fall
    // back to 16667, which differs from the 16666 of a real 60, so the table can tell the two
    // apart.
    struct Case {
        std::int64_t rate, interval;
    } cases[] = {{0, 16667},  {29, 16667},  {30, 33333},  {60, 16666}, {144, 6944},
                 {240, 4166}, {241, 16667}, {500, 16667}, {-60, 16667}};
    for (const Case& c : cases) {
        UiFrameClock clock;
        EXPECT_EQ(ui_clock_init(&clock, c.rate), &clock);
        EXPECT_EQ(clock.interval, c.interval) << c.rate;
        EXPECT_EQ(clock.deadline, 0);
        EXPECT_EQ(clock.scheduled, 0u);
    }
    // A rejected rate leaves the output as it was, so the caller's earlier value survives.
    std::int64_t out = 5;
    EXPECT_FALSE(ui_clock_interval(&out, 10));
    EXPECT_EQ(out, 5);
    EXPECT_TRUE(ui_clock_interval(&out, 100));
    EXPECT_EQ(out, 10000);
}

TEST(Clock, CadenceKeptInsideTheWindowElseReset) {
    UiFrameClock clock;
    ui_clock_init(&clock, 60);
    // A call is on the beat if now lies from a quarter interval before the deadline up to, but not
    // including, one interval after it. Then the deadline moves on by one interval; otherwise it
    // becomes now plus one interval. Here 16666 / 4 = 4166.
    struct Step {
        std::int64_t now_ms, deadline;
    } steps[] = {
        {1000, 1016666},  // first schedule
        {1015, 1033332},  // inside [1012500, 1033332): one interval on
        {1020, 1036666},  // before 1033332 - 4166 = 1029166: reset
        {1033, 1053332},  // inside [1032500, 1053332)
        {1050, 1069998},  // inside [1049166, 1069998)
        {2000, 2016666},  // too late: reset
    };
    for (const Step& s : steps) {
        ui_clock_schedule(&clock, s.now_ms);
        EXPECT_EQ(clock.deadline, s.deadline) << s.now_ms;
        // This is a flag, not a counter: repeated scheduling leaves it at 1.
        EXPECT_EQ(clock.scheduled, 1u);
    }
    // The window's upper edge is exclusive.
    ui_clock_init(&clock, 100);  // 10000 us
    ui_clock_schedule(&clock, 0);
    EXPECT_EQ(clock.deadline, 10000);
    ui_clock_schedule(&clock, 20);  // now 20000 == deadline + interval: reset
    EXPECT_EQ(clock.deadline, 30000);
    ui_clock_schedule(&clock, 27);  // 27000 < 30000 - 2500: early, reset
    EXPECT_EQ(clock.deadline, 37000);
    ui_clock_schedule(&clock, 35);  // 35000 >= 37000 - 2500: on cadence
    EXPECT_EQ(clock.deadline, 47000);
}

TEST(Clock, FarTimesSaturate) {
    UiFrameClock clock;
    ui_clock_init(&clock, 60);
    // Multiplying by 1000 goes far beyond 64 bits here, so the result is held at the limit instead
    // of wrapping to a past deadline.
    ui_clock_schedule(&clock, INT64_MAX / 10);
    EXPECT_EQ(clock.deadline, INT64_MAX);
    // The expected value is INT64_MIN itself, so the interval must not be added after the clamp.
    ui_clock_schedule(&clock, INT64_MIN);
    EXPECT_EQ(clock.deadline, INT64_MIN);
}

TEST(EventBit, InRangeTypesAndOutOfRangeGiveNone) {
    EXPECT_EQ(ui_event_bit(0), 1u);
    EXPECT_EQ(ui_event_bit(14), 0x4000u);
    // Bit 31 must be produced as an unsigned value, since it is the sign bit of a 32-bit int.
    EXPECT_EQ(ui_event_bit(31), 0x80000000u);
    // Types outside 0..31 have no bit (they would otherwise alias 0..31 or shift by a
    // negative count).
    for (std::int32_t t : {32, 33, 46, -1, -32, INT32_MIN, INT32_MAX})
        EXPECT_EQ(ui_event_bit(t), 0u) << t;
}

}  // namespace
