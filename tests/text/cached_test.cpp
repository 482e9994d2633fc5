// Cached and masked drawing held to the uncached outline drawing: a run-cache entry
// made from outlines reproduces the outline drawing exactly, a hit reproduces the miss
// that stored it, masks reproduce the outlines within their byte and phase rounding,
// and runs that must not be cached are not. Also the mask flush in the middle of a run
// (the masks held for it are gone), under the address sanitizer.
#include <gtest/gtest.h>

#include <string>

#include "lib/glim/text/text_cache.h"
#include "lib/glim/text/text_cached.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_measure.h"
#include "tests/text/text_fixture.h"

namespace {

using namespace texttest;

constexpr std::uint32_t INK = 0xFF203040;
const char* const LINE = "Quick brown foxes jump over lazy dogs";

struct Caches : ::testing::Test {
    std::uint64_t run_budget = TEXT_RUN_BUDGET, mask_budget = GLYPH_MASK_BUDGET;
    TextStyle st;
    void SetUp() override {
        text_style_init(&st, 14);
        reset();
    }
    void TearDown() override {
        TEXT_RUN_BUDGET = run_budget;
        GLYPH_MASK_BUDGET = mask_budget;
        reset();
    }
    void reset() {
        TEXT_RUN_BUDGET = run_budget;
        GLYPH_MASK_BUDGET = mask_budget;
        if (TextRunCache* c = text_run_cache()) text_run_evict(c, c->budget);
        glyph_mask_flush();
    }
    void caches(bool runs, bool masks) {
        TEXT_RUN_BUDGET = runs ? run_budget : 0;
        GLYPH_MASK_BUDGET = masks ? mask_budget : 0;
    }
    std::uint64_t runs() { return text_run_cache() != nullptr ? text_run_cache()->count : 0; }
    double draw(Surface& s, const char* t, double x, double y, const TextStyle* style = nullptr) {
        return text_draw(s.P(), style != nullptr ? style : &st, INK, u8(t), len(t), 0, x, y, 0);
    }
    // The same drawing with both caches off.
    void reference(Surface& s, const char* t, double x, double y,
                   const TextStyle* style = nullptr) {
        const std::uint64_t r = TEXT_RUN_BUDGET, m = GLYPH_MASK_BUDGET;
        caches(false, false);
        draw(s, t, x, y, style);
        TEXT_RUN_BUDGET = r;
        GLYPH_MASK_BUDGET = m;
    }
};

TEST_F(Caches, RunEntryFromOutlinesMatchesTheOutlineDrawing) {
    caches(true, false);
    Surface ref(400, 80), miss(400, 80), hit(400, 80);
    reference(ref, LINE, 20.3, 40.6);
    ASSERT_FALSE(ref.blank());
    draw(miss, LINE, 20.3, 40.6);
    EXPECT_EQ(runs(), 1u);
    EXPECT_TRUE(miss.same_pixels(ref)) << miss.diff_count(ref) << " pixels differ";
    draw(hit, LINE, 20.3, 40.6);
    EXPECT_EQ(runs(), 1u);
    EXPECT_TRUE(hit.same_pixels(ref)) << hit.diff_count(ref) << " pixels differ";
}

TEST_F(Caches, MaskedRunsMatchOutlinesWithinTheirRounding) {
    caches(true, true);
    Surface ref(400, 80), miss(400, 80), hit(400, 80);
    // Pen on exact phases (x in eighths, y in quarters) and glyphs apart, so only the
    // coverage bytes round.
    // At 16 px with letter spacing 0.28125 every 'I' advances 5 pixels.
    TextStyle even;
    text_style_init(&even, 16);
    text_style_with_letter_spacing(&even, &even, 0.28125);
    reference(ref, "IIIII", 20.125, 40.25, &even);
    draw(miss, "IIIII", 20.125, 40.25, &even);
    EXPECT_LE(miss.max_diff(ref), 1u);
    EXPECT_FALSE(miss.blank());
    // Any text at any position: within the union and phase rounding.
    ref.clear();
    miss.clear();
    reference(ref, LINE, 20.3, 40.6);
    draw(miss, LINE, 20.3, 40.6);
    EXPECT_LE(miss.max_diff(ref), 96u);
    EXPECT_LT(miss.diff_count(ref), 400u * 80u / 20);
    // The entry the masked miss stored reproduces it exactly.
    draw(hit, LINE, 20.3, 40.6);
    EXPECT_TRUE(hit.same_pixels(miss));
    // With the run cache off the masks draw the same run alike.
    caches(false, true);
    Surface masked(400, 80);
    draw(masked, LINE, 20.3, 40.6);
    EXPECT_TRUE(masked.same_pixels(miss));
}

// text_draw starts runs on whole pixels; runs drawn at fractional pens (shaped lines,
// direct calls) key the fraction.
TEST_F(Caches, FractionalPenPositionIsPartOfTheKey) {
    Surface s(400, 80);
    const double w = text_measure(s.P(), &st, u8("Hit me"), 6);
    auto styled = [&](Surface& on, double x, double y) {
        text_draw_styled(on.P(), &st, INK, u8("Hit me"), 6, false, x, y, w);
    };
    styled(s, 20.25, 40.5);
    EXPECT_EQ(runs(), 1u);
    styled(s, 47.25, 30.5);  // the same fractions: the same entry
    EXPECT_EQ(runs(), 1u);
    styled(s, 20.5, 40.5);
    EXPECT_EQ(runs(), 2u);
    styled(s, 20.30, 40.5);
    EXPECT_EQ(runs(), 3u);
    styled(s, 20.25, 40.75);
    EXPECT_EQ(runs(), 4u);
    // A hit at another whole-pixel position draws the stored run moved by whole pixels.
    Surface a(400, 80), b(400, 80);
    styled(a, 120.25, 40.5);
    styled(b, 20.25, 40.5);
    EXPECT_EQ(runs(), 4u);
    for (std::uint64_t y = 0; y < 80; ++y)
        for (std::uint64_t x = 0; x + 100 < 400; ++x)
            ASSERT_EQ(a.at(x + 100, y), b.at(x, y)) << x << "," << y;
    EXPECT_FALSE(b.blank());
    // text_draw rounds the start, so 20.3 and 20.4 draw the run at 20.
    draw(s, "Hit me", 20.3, 40.5);
    draw(s, "Hit me", 20.4, 40.5);
    EXPECT_EQ(runs(), 5u);
}

TEST_F(Caches, RunsNearTheEdgesAreNotCached) {
    Surface s(400, 80);
    // The box widened by the size crosses the left edge.
    draw(s, "Edge", 10, 40);
    // ... or the top edge (on a miss).
    draw(s, "Edge", 100, 20);
    EXPECT_EQ(runs(), 0u);
    EXPECT_FALSE(s.blank());
    // A miss wholly outside the clip: drawn, nothing stored or painted.
    Surface c(400, 80);
    canvas_push_clip(&c.c, 0, 0, 50, 80);
    const TextBox box = text_draw_box(&st, 200, 40, 30);
    EXPECT_TRUE(
        text_draw_cached(c.P(), &st, INK, u8("Away"), 4, 200, 40, box.x, box.y, box.w, box.h));
    EXPECT_EQ(runs(), 0u);
    EXPECT_TRUE(c.blank());
    canvas_pop_clip(&c.c);
}

TEST_F(Caches, EffectsNeverUseTheCaches) {
    Surface s(400, 80), ref(400, 80);
    TextStyle effects[3];
    text_style_with_shadow(&effects[0], &st, 0xFF000000, 1, 1);
    text_style_with_outline(&effects[1], &st, 0xFFFF0000, 1);
    text_style_with_gradient(&effects[2], &st, 0xFF00FF);
    for (const TextStyle& e : effects) {
        s.clear();
        ref.clear();
        draw(s, "Styled", 30.5, 40.5, &e);
        reference(ref, "Styled", 30.5, 40.5, &e);
        EXPECT_TRUE(s.same_pixels(ref));
    }
    EXPECT_EQ(runs(), 0u);
    EXPECT_EQ(glyph_mask_count(), 0u);
}

TEST_F(Caches, StylesThatOnceSharedAKeyDrawTheirOwnImages) {
    // Italic 256 with kerning off against italic 0 with kerning on (the default).
    TextStyle slanted;
    text_style_with_kerning(&slanted, &st, false);
    text_style_with_italic(&slanted, &slanted, 256);
    caches(true, false);
    Surface first(400, 80), second(400, 80), ref(400, 80);
    draw(first, "AVATAR", 30, 40, &slanted);
    draw(second, "AVATAR", 130, 40);
    reference(ref, "AVATAR", 130, 40);
    EXPECT_TRUE(second.same_pixels(ref)) << second.diff_count(ref) << " pixels differ";
    EXPECT_EQ(runs(), 2u);
    // Masks: a weight above 16 bits against an italic flag.
    reset();
    caches(false, true);
    TextStyle heavy, italic;
    text_style_with_weight(&heavy, &st, 0x10000 | 400);
    text_style_with_italic(&italic, &st, 1);
    Surface h(400, 80), i(400, 80), i_ref(400, 80);
    draw(h, "Weights", 30, 40, &heavy);
    draw(i, "Weights", 30, 40, &italic);
    glyph_mask_flush();
    draw(i_ref, "Weights", 30, 40, &italic);
    EXPECT_TRUE(i.same_pixels(i_ref)) << i.diff_count(i_ref) << " pixels differ";
    EXPECT_FALSE(h.same_pixels(i_ref));
}

TEST_F(Caches, PhasesOfTheMasks) {
    Surface s(400, 80);
    struct Case {
        double x, y;
        std::int64_t pen, base;
        std::uint64_t xphase, yphase;
    };
    const Case cases[] = {
        {20.97, 10.9, 21, 11, 0, 0},  // both phases round up to the next pixel
        {20.5, 10.6, 20, 10, 4, 2},
        {20.0, 10.0, 20, 10, 0, 0},
        {20.0625, 10.125, 20, 10, 1, 1},  // 0.5 + 0.5, 0.5 + 0.5
    };
    for (const Case& c : cases) {
        std::int64_t base = -1;
        double pen = 0;
        ASSERT_EQ(glyph_masks_prepare(s.P(), &st, u8("ab"), 2, &base, c.x, c.y, &pen), 2u);
        EXPECT_EQ(base, c.base) << c.x << " " << c.y;
        EXPECT_EQ(glyph_masks_pen(0), c.pen) << c.x;
        EXPECT_EQ(glyph_masks_run(0)->key[4], c.xphase | c.yphase << 8) << c.x << " " << c.y;
        EXPECT_NEAR(pen, c.x + text_measure(s.P(), &st, u8("ab"), 2), 1e-9);
        // The second glyph takes its phase from its own pen position.
        const double x2 = c.x + text_advance_px(s.P(), &st, 'a', 'b');
        const std::int64_t f2 = static_cast<std::int64_t>(canvas_floor(x2));
        std::uint64_t ph2 = static_cast<std::uint64_t>((x2 - f2) * 8 + 0.5);
        EXPECT_EQ(glyph_masks_pen(1), ph2 == 8 ? f2 + 1 : f2);
        EXPECT_EQ(glyph_masks_run(1)->key[4] & 0xFF, ph2 == 8 ? 0 : ph2);
    }
}

TEST_F(Caches, MaskedRunsDecline) {
    Surface s(800, 400);
    std::int64_t base = 0;
    double pen = 0;
    TextStyle big, tiny;
    text_style_init(&big, 97);
    text_style_init(&tiny, 0.5);
    EXPECT_EQ(glyph_masks_prepare(s.P(), &big, u8("a"), 1, &base, 10, 100, &pen), 0u);
    EXPECT_EQ(glyph_masks_prepare(s.P(), &tiny, u8("a"), 1, &base, 10, 100, &pen), 0u);
    const std::string long_run(257, 'a');
    EXPECT_EQ(glyph_masks_prepare(s.P(), &st, u8(long_run.c_str()), 257, &base, 10, 100, &pen), 0u);
    EXPECT_EQ(glyph_masks_prepare(s.P(), &st, u8(long_run.c_str()), 256, &base, 10, 100, &pen),
              256u);
    // A glyph box beyond the painter's raster (4 x 14 + 6 = 62 columns).
    Surface narrow(400, 80, 61, 80);
    EXPECT_EQ(glyph_masks_prepare(narrow.P(), &st, u8("a"), 1, &base, 10, 40, &pen), 0u);
    // The outline path draws what the masks decline.
    glyph_mask_flush();
    caches(false, true);
    Surface a(800, 400), b(800, 400);
    draw(a, "Big", 100, 200, &big);
    reference(b, "Big", 100, 200, &big);
    EXPECT_TRUE(a.same_pixels(b));
    EXPECT_EQ(glyph_mask_count(), 0u);
}

// Preparing a run inserts masks; when an insertion needs room the whole mask cache is
// emptied, masks of this run included. The run must not composite those records: here
// the budget fills after the first glyphs of a run.
TEST_F(Caches, MaskFlushInTheMiddleOfARun) {
    caches(false, true);
    Surface ref(400, 80), s(400, 80);
    draw(ref, LINE, 20.3, 40.6);  // masks from an empty cache
    const std::uint64_t run_masks = glyph_mask_used();
    ASSERT_GT(run_masks, 2000u);
    glyph_mask_flush();
    // Fill to 2000 bytes below the budget: 41 masks of 100,096 bytes and one more.
    std::vector<double> cells(1002 * 100, 1.0);
    Raster big;
    raster_init(&big);
    raster_attach_box(&big, cells.data(), 1000, 100);
    std::uint64_t key[5] = {0xF111, 0, 0, 0, 0};
    for (std::uint64_t i = 0; i < 41; ++i) {
        key[1] = i;
        ASSERT_NE(glyph_mask_insert(key, &big, 0, 0, 0, 0), nullptr);
    }
    const std::uint64_t rest = GLYPH_MASK_BUDGET - 2000 - glyph_mask_used() - GLYPH_MASK_HEADER;
    std::vector<double> row(rest, 1.0);
    Raster last;
    raster_init(&last);
    raster_attach_box(&last, row.data(), rest, 1);
    key[1] = 41;
    ASSERT_NE(glyph_mask_insert(key, &last, 0, 0, 0, 0), nullptr);
    ASSERT_EQ(glyph_mask_used(), GLYPH_MASK_BUDGET - 2000);
    const std::uint64_t flushes = glyph_mask_flush_count();
    draw(s, LINE, 20.3, 40.6);
    EXPECT_GT(glyph_mask_flush_count(), flushes);
    EXPECT_TRUE(s.same_pixels(ref)) << s.diff_count(ref) << " pixels differ";
    // The run's masks are what the cache now holds.
    EXPECT_EQ(glyph_mask_used(), run_masks);
}

}  // namespace
