// Text contrast table: classes of colours, the curve, the table and its lookup, and
// which cells a correction touches.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/glim/text/text_gamma.h"

namespace {

// A finished raster over a w x h buffer holding the given row-major values.
struct Cells {
    // The corrected values are read back from this vector, because r is attached to its storage.
    // It is a copy, so the input list stays intact for comparison, and it must hold w * h values.
    std::vector<double> cells;
    Raster r;
    Cells(std::uint64_t w, std::uint64_t h, const std::vector<double>& values) : cells(values) {
        raster_init(&r);
        raster_attach_box(&r, cells.data(), w, h);
    }
};

struct Gamma : ::testing::Test {
    // The settings outlive a test, so each one ends with the correction off and later tests draw
    // uncorrected colours.
    void TearDown() override { text_gamma_set(0, 0); }
};

TEST_F(Gamma, ClassesOfColours) {
    text_gamma_set(1.8, 0.5);
    struct Case {
        std::uint32_t colour, cls;
    };
    // (299 R + 587 G + 114 B + 8500) / 17000, at most 15, plus 1.
    const Case cases[] = {
        {0xFFFFFFFF, 16}, {0xFF000000, 1}, {0x00FFFFFF, 16},  // alpha does not count
        {0xFF808080, 9},                                      // 136,500 / 17,000 = 8
        {0xFFFF0000, 5},                                      // 84,745 -> 4
        {0xFF00FF00, 10},                                     // 158,185 -> 9
        {0xFF0000FF, 3},                                      // 37,570 -> 2
        {0xFF0F0F0F, 2},                                      // 23,500 -> 1
    };
    // White gives 263,500 / 17,000 = 15, hence the top class 16. Black gives 0, hence 1, which
    // leaves 0 free to mean no correction.
    for (const Case& c : cases)
        EXPECT_EQ(text_gamma_class(c.colour), c.cls) << std::hex << c.colour;
    EXPECT_EQ(text_gamma_class(0xFFFFFFFF), 16u);
    EXPECT_EQ(text_gamma_class(0xFF000000), 1u);
    text_gamma_set(0, 0);
    EXPECT_EQ(text_gamma_class(0xFFFFFFFF), 0u);
    // A negative gamma also turns the correction off, even with a contrast set.
    text_gamma_set(-1, 0.5);
    EXPECT_EQ(text_gamma_class(0xFF808080), 0u);
}

TEST_F(Gamma, CurveFollowsTheFormula) {
    text_gamma_set(1.8, 0.5);
    const double g = 1.8, k = 0.5;
    // None of these is 0.5, where d below would be 0 and the division undefined.
    for (double L : {0.0, 1.0 / 15, 0.4, 1.0}) {
        for (double c : {0.0, 0.25, 0.5, 0.9, 1.0}) {
            // The background is assumed to be the complement of the text: L = 0.4 is set against
            // 0.6.
            const double bg = 1 - L, d = L - bg;
            const double pb = bg > 0 ? std::pow(bg, g) : 0, pf = L > 0 ? std::pow(L, g) : 0;
            // Contrast raises partial coverage in step with the background's light. For c = 0.5,
            // black text gets c2 = 0.625 and ends at about 0.42, while white text keeps 0.5 and
            // ends at about 0.68.
            const double c2 = c + (1 - c) * k * c * pb;
            const double mix = c2 * pf + (1 - c2) * pb;
            double want = ((mix > 0 ? std::pow(mix, 1 / g) : 0) - bg) / d;
            want = want < 0 ? 0 : want > 1 ? 1 : want;
            EXPECT_DOUBLE_EQ(text_gamma_curve(L, c), want) << L << " " << c;
        }
    }
    // Luminance 0.5: no contrast to correct.
    EXPECT_EQ(text_gamma_curve(0.5, 0.3), 0.3);
}

TEST_F(Gamma, LookupInterpolatesTheTable) {
    text_gamma_set(1.8, 0.5);
    ASSERT_TRUE(text_gamma_build());
    // On a table column: the curve there.
    EXPECT_DOUBLE_EQ(text_gamma_lookup(16, 64.0 / 256), text_gamma_curve(1.0, 64.0 / 256));
    // Class n reads the row of luminance (n - 1) / 15: 1 is black, 8 is 7/15 and 16 is white.
    EXPECT_DOUBLE_EQ(text_gamma_lookup(1, 128.0 / 256), text_gamma_curve(0.0, 128.0 / 256));
    // Half-way between two columns.
    const double a = text_gamma_curve(7.0 / 15, 10.0 / 256),
                 b = text_gamma_curve(7.0 / 15, 11.0 / 256);
    EXPECT_DOUBLE_EQ(text_gamma_lookup(8, 10.5 / 256), a + (b - a) * 0.5);
    // Coverage 1 reads just below the last column.
    const double last = text_gamma_curve(1.0, 255.0 / 256), end = text_gamma_curve(1.0, 1.0);
    EXPECT_NEAR(text_gamma_lookup(16, 1.0), last + (end - last) * 0.9999, 1e-12);
}

TEST_F(Gamma, ApplyChangesOnlyPartlyCoveredCells) {
    text_gamma_set(1.8, 0.5);
    const std::vector<double> v = {0.0, 0.25, 0.5, 0.999999, 1.0, 0.75};
    Cells white(3, 2, v);
    // Full cells have to be skipped, not looked up: a lookup of 1.0 for white lands slightly under
    // 1 and would make solid interiors translucent. Cells from 0.999999 up count as full here.
    text_gamma_apply(&white.r, 16);
    EXPECT_EQ(white.cells[0], 0.0);
    EXPECT_EQ(white.cells[3], 0.999999);
    EXPECT_EQ(white.cells[4], 1.0);
    for (int i : {1, 2, 5}) {
        EXPECT_DOUBLE_EQ(white.cells[i], text_gamma_lookup(16, v[i])) << i;
        EXPECT_NE(white.cells[i], v[i]) << i;
    }
    // Black text is corrected with the row of luminance 0, and differently.
    Cells black(3, 2, v);
    text_gamma_apply(&black.r, 1);
    EXPECT_NE(black.cells[2], white.cells[2]);
    EXPECT_NE(black.cells[2], v[2]);
}

TEST_F(Gamma, ClassZeroAndClassesOutOfRangeChangeNothing) {
    text_gamma_set(1.8, 0.5);
    const std::vector<double> v = {0.1, 0.2, 0.3, 0.4};
    // 17 is the first value past the last class.
    for (std::uint32_t cls : {0u, 17u, 255u, 0xFFFFFFFFu}) {
        Cells c(2, 2, v);
        text_gamma_apply(&c.r, cls);
        EXPECT_EQ(c.cells, v) << cls;
        EXPECT_EQ(text_gamma_lookup(cls, 0.3), 0.3) << cls;
    }
}

TEST_F(Gamma, SetMarksTheTableStale) {
    text_gamma_set(1.8, 0.5);
    Cells a(1, 1, {0.5});
    // This first use fills the table for 1.8, so the second one would show old values if the
    // change of settings did not force a rebuild.
    text_gamma_apply(&a.r, 16);
    text_gamma_set(2.2, 0.0);
    EXPECT_EQ(text_gamma_value(), 2.2);
    EXPECT_EQ(text_gamma_contrast(), 0.0);
    Cells b(1, 1, {0.5});
    text_gamma_apply(&b.r, 16);
    EXPECT_NE(a.cells[0], b.cells[0]);
    // 0.5 * 256 = 128 falls on a column, so no interpolation enters the comparison.
    EXPECT_DOUBLE_EQ(b.cells[0], text_gamma_curve(1.0, 0.5));
    // Off: nothing changes whatever the class.
    text_gamma_set(0, 0);
    Cells c(1, 1, {0.5});
    // With the correction off even white has class 0, which leaves the cells alone.
    text_gamma_apply(&c.r, text_gamma_class(0xFFFFFFFF));
    EXPECT_EQ(c.cells[0], 0.5);
}

}  // namespace
