// Band pixel primitives at the pixels their formulas fix, and the run-based fills held to
// a plain per-pixel reference.
#include "lib/wlib/band.h"

#include <random>
#include <string>
#include <vector>

#include "tests/wlib_theme/fixture.h"

namespace {

constexpr std::uint64_t W = 0xFFFFFF;

class BandTest : public ThemeRootTest {
  protected:
    void SetUp() override {
        ThemeRootTest::SetUp();
        boot([](plat::sim::Config& c) {
            c.screen_w = 200;
            c.screen_h = 100;
        });
        ASSERT_TRUE(band_init(false));
        clear();
    }
    static void clear() {
        band_set_origin(0);
        band_set_clip(0, 0, band_width(), band_rows());
        for (std::uint64_t i = 0; i < band_width() * band_rows(); ++i) band_pixels()[i] = 0;
    }
    static std::vector<std::uint32_t> snap() {
        return std::vector<std::uint32_t>(band_pixels(),
                                          band_pixels() + band_width() * band_rows());
    }
    static void restore(const std::vector<std::uint32_t>& px) {
        for (std::uint64_t i = 0; i < px.size(); ++i) band_pixels()[i] = px[i];
    }
    static std::uint64_t at(std::uint64_t x, std::uint64_t y) { return band_get_px(x, y); }
    static std::uint64_t grey(std::uint64_t a) { return band_blend(0, W, a); }
    static void shape(const std::string& text) {
        theme_conf_parse(text.data(), text.size(), THEME_FILE_SHAPE);
    }
    static void conf(const std::string& text) {
        theme_conf_parse(text.data(), text.size(), THEME_FILE_CONF);
    }
};

TEST_F(BandTest, Blend) {
    EXPECT_EQ(band_blend(0x01FFFFFF, 0x123456, 255), 0x123456u);
    EXPECT_EQ(band_blend(0x01FFFFFF, 0x123456, 300), 0x123456u);
    EXPECT_EQ(band_blend(0x000000, 0xFFFFFF, 128), 0x808080u);
    EXPECT_EQ(band_blend(0x01000000, 0xFFFFFF, 128), 0x808080u);  // the mark is dropped
    EXPECT_EQ(band_blend(0x01ABCDEF, 0xFFFFFF, 0), 0x01ABCDEFu);
    EXPECT_EQ(band_blend(0x01ABCDEF, 0xABCDEF, 100), 0xABCDEFu);
    EXPECT_EQ(band_blend(0x204060, 0x6080A0, 254) >> 24, 0u);
    EXPECT_EQ(band_blend_channel(0, 255, 128, 127), 128u);
    EXPECT_EQ(band_blend_channel(10, 20, 1, 254), 10u);
    EXPECT_EQ(band_sat_sub(5, 7), 0u);
    EXPECT_EQ(band_sat_sub(7, 5), 2u);
    EXPECT_EQ(band_sat_sub(5, 5), 0u);
}

TEST_F(BandTest, RadiusRuleAndCoverage) {
    EXPECT_EQ(band_radius_limit(30, 100, 40), 20u);
    EXPECT_EQ(band_radius_limit(30, 40, 100), 20u);
    EXPECT_EQ(band_radius_limit(30, 100, 100), 24u);
    EXPECT_EQ(band_radius_limit(7, 5, 100), 2u);
    EXPECT_EQ(band_corner_coverage(0, 0, 1), 207u);
    EXPECT_EQ(band_corner_coverage(5, 5, 0), 255u);
    const std::uint64_t r4[4][4] = {
        {0, 47, 175, 255}, {47, 239, 255, 255}, {175, 255, 255, 255}, {255, 255, 255, 255}};
    // Row i and column j of the top-left corner square, from the outer corner.
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 4; ++j)
            EXPECT_EQ(band_corner_coverage(3 - j, 3 - i, 4), r4[i][j]) << i << "," << j;
    EXPECT_EQ(wlib_circle_cov(0, 0, 0, 0, 0), 255u);
    EXPECT_EQ(wlib_circle_cov(3, 3, 3, 3, 4), 255u);  // all 16 samples
    EXPECT_EQ(wlib_circle_cov(10, 10, 0, 0, 2), 0u);  // none
    EXPECT_EQ(wlib_circle_cov(0, 0, 1, 1, 1), 207u);  // 13 samples
    // Coordinates far apart do not overflow into a false hit.
    EXPECT_EQ(wlib_circle_cov(~0ull, 0, 0, 0, 5), 0u);
    EXPECT_EQ(band_corner_coverage(~0ull, 0, 24), 0u);
}

TEST_F(BandTest, RoundedFillCorners) {
    band_rrect_fill(10, 10, 4, 4, 1, W);
    for (std::uint64_t y = 10; y < 14; ++y)
        for (std::uint64_t x = 10; x < 14; ++x) {
            const bool corner = (x == 10 || x == 13) && (y == 10 || y == 13);
            EXPECT_EQ(at(x, y), corner ? grey(207) : W) << x << "," << y;
        }
    EXPECT_EQ(at(9, 10), 0u);
    EXPECT_EQ(at(14, 13), 0u);

    clear();
    band_rrect_fill(10, 10, 4, 4, 0, W);
    for (std::uint64_t y = 10; y < 14; ++y)
        for (std::uint64_t x = 10; x < 14; ++x) EXPECT_EQ(at(x, y), W);

    // Radius 4 on a 12 x 10 box: every corner mirrors the coverage table.
    clear();
    band_rrect_fill(20, 30, 12, 10, 4, W);
    const std::uint64_t r4[4][4] = {
        {0, 47, 175, 255}, {47, 239, 255, 255}, {175, 255, 255, 255}, {255, 255, 255, 255}};
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 4; ++j) {
            const std::uint64_t c = r4[i][j];
            const std::uint64_t want = c == 0 ? 0 : grey(c);
            EXPECT_EQ(at(20 + j, 30 + i), want);
            EXPECT_EQ(at(31 - j, 30 + i), want);
            EXPECT_EQ(at(20 + j, 39 - i), want);
            EXPECT_EQ(at(31 - j, 39 - i), want);
        }
    EXPECT_EQ(at(24, 30), W);  // top strip
    EXPECT_EQ(at(20, 34), W);  // middle band
    // Radius 30 on a 100 x 40 box becomes 20 (half the height): the top row follows the
    // coverage of a radius-20 corner, and the straight parts start 20 pixels in.
    clear();
    band_rrect_fill(0, 0, 100, 40, 30, W);
    for (std::uint64_t j = 0; j < 20; ++j) {
        const std::uint64_t c = band_corner_coverage(19 - j, 19, 20);
        EXPECT_EQ(at(j, 0), c == 0 ? 0 : grey(c)) << j;
    }
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(20, 0), W);
    EXPECT_EQ(at(0, 20), W);
}

TEST_F(BandTest, BorderedBox) {
    const std::uint64_t B = 0x0000FF, F = 0x00FF00;
    // A border of 30 on a 50-wide box falls back to 1.
    band_rrect_bordered(10, 10, 50, 40, 0, 30, B, F);
    EXPECT_EQ(at(10, 10), B);
    EXPECT_EQ(at(59, 49), B);
    EXPECT_EQ(at(11, 11), F);
    EXPECT_EQ(at(58, 48), F);
    EXPECT_EQ(at(12, 12), F);
    // Square corners with a 1-pixel border: fill inside, frame around.
    clear();
    band_rrect_bordered(10, 10, 5, 5, 0, 1, B, F);
    EXPECT_EQ(at(10, 10), B);
    EXPECT_EQ(at(14, 12), B);
    EXPECT_EQ(at(11, 11), F);
    EXPECT_EQ(at(13, 13), F);
    // Rounded with a 2-pixel border: the inner box gets radius 4.
    clear();
    band_rrect_bordered(10, 10, 20, 20, 6, 2, B, F);
    EXPECT_EQ(at(10, 20), B);
    EXPECT_EQ(at(11, 20), B);
    EXPECT_EQ(at(12, 20), F);
    EXPECT_EQ(at(20, 20), F);
    EXPECT_EQ(at(10, 10), 0u);
    // Nothing for a zero border or a box under 2 pixels.
    clear();
    band_rrect_bordered(10, 10, 20, 20, 6, 0, B, F);
    band_rrect_bordered(10, 10, 1, 20, 0, 1, B, F);
    EXPECT_EQ(at(10, 20), 0u);
}

TEST_F(BandTest, Outline) {
    band_rrect_outline(10, 10, 5, 5, 0, 3, W);
    EXPECT_EQ(at(10, 10), W);
    EXPECT_EQ(at(11, 11), W);
    EXPECT_EQ(at(12, 12), 0u);  // i = 2 would need 4 < 5 but a 1 x 1 frame draws nothing
    clear();
    band_rrect_outline(10, 10, 4, 4, 0, 3, W);
    for (std::uint64_t y = 10; y < 14; ++y)
        for (std::uint64_t x = 10; x < 14; ++x) EXPECT_EQ(at(x, y), W);
    // Rounded, thickness 2, radius 4: straight edges, and corners as outer minus inner.
    clear();
    band_rrect_outline(20, 20, 16, 12, 4, 2, W);
    EXPECT_EQ(at(24, 20), W);
    EXPECT_EQ(at(24, 21), W);
    EXPECT_EQ(at(24, 22), 0u);
    EXPECT_EQ(at(20, 24), W);
    EXPECT_EQ(at(35, 27), W);
    EXPECT_EQ(at(34, 27), W);
    EXPECT_EQ(at(33, 27), 0u);
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 4; ++j) {
            const std::uint64_t o = band_corner_coverage(3 - j, 3 - i, 4);
            const std::uint64_t n = band_corner_coverage(3 - j, 3 - i, 2);
            const std::uint64_t want = n >= o ? 0 : grey(o - n);
            EXPECT_EQ(at(20 + j, 20 + i), want) << i << "," << j;
            EXPECT_EQ(at(35 - j, 31 - i), want) << i << "," << j;
        }
    clear();
    band_rrect_outline(20, 20, 16, 12, 4, 0, W);
    band_rrect_outline(20, 20, 1, 12, 4, 2, W);
    EXPECT_EQ(at(24, 20), 0u);
}

TEST_F(BandTest, Ring) {
    band_ring(10, 10, 6, 5, 0, W, 255);
    for (std::uint64_t y = 10; y < 15; ++y)
        for (std::uint64_t x = 10; x < 16; ++x) {
            const bool edge = x == 10 || x == 15 || y == 10 || y == 14;
            EXPECT_EQ(at(x, y), edge ? W : 0) << x << "," << y;
        }
    clear();
    band_ring(20, 20, 12, 12, 3, W, 200);
    EXPECT_EQ(at(23, 20), grey(200));
    EXPECT_EQ(at(28, 31), grey(200));
    EXPECT_EQ(at(20, 23), grey(200));
    EXPECT_EQ(at(31, 28), grey(200));
    EXPECT_EQ(at(23, 21), 0u);
    for (std::uint64_t i = 0; i < 3; ++i)
        for (std::uint64_t j = 0; j < 3; ++j) {
            const std::uint64_t o = band_corner_coverage(2 - j, 2 - i, 3);
            const std::uint64_t n = band_corner_coverage(2 - j, 2 - i, 2);
            const std::uint64_t want = n >= o ? 0 : grey(200 * (o - n) / 255);
            EXPECT_EQ(at(20 + j, 20 + i), want);
            EXPECT_EQ(at(31 - j, 20 + i), want);
            EXPECT_EQ(at(20 + j, 31 - i), want);
            EXPECT_EQ(at(31 - j, 31 - i), want);
        }
    clear();
    band_ring(20, 20, 12, 12, 3, W, 0);
    band_ring(20, 20, 1, 12, 3, W, 200);
    EXPECT_EQ(at(23, 20), 0u);
}

TEST_F(BandTest, ShadowRings) {
    band_shadow(20, 20, 10, 10, 0, 50, 4, W);
    // Ring i sits i pixels out and one down: its top row is y + 1 - i.
    EXPECT_EQ(at(25, 17), grey(25));
    EXPECT_EQ(at(25, 18), grey(50));
    EXPECT_EQ(at(25, 19), grey(76));
    EXPECT_EQ(at(25, 20), grey(101));
    EXPECT_EQ(at(25, 16), 0u);
    EXPECT_EQ(at(25, 25), 0u);  // inside the box nothing is drawn
    EXPECT_EQ(at(19, 25), grey(101));
    EXPECT_EQ(at(16, 25), grey(25));
    EXPECT_EQ(at(33, 25), grey(25));
    EXPECT_EQ(at(25, 34), grey(25));
    // At x = 0 the rings are cut on the left, not shifted: their right edges stay put.
    clear();
    band_shadow(0, 20, 10, 10, 0, 50, 4, W);
    EXPECT_EQ(at(10, 25), grey(101));
    EXPECT_EQ(at(11, 25), grey(76));
    EXPECT_EQ(at(12, 25), grey(50));
    EXPECT_EQ(at(13, 25), grey(25));
    EXPECT_EQ(at(14, 25), 0u);
    const std::uint64_t left =
        band_blend(band_blend(band_blend(band_blend(0, W, 25), W, 50), W, 76), W, 101);
    EXPECT_EQ(at(0, 25), left);  // every ring's cut edge lands on column 0
    // Nothing for strength 0, no rings or an empty box.
    clear();
    band_shadow(20, 20, 10, 10, 0, 0, 4, W);
    band_shadow(20, 20, 10, 10, 0, 50, 0, W);
    band_shadow(20, 20, 0, 10, 0, 50, 4, W);
    EXPECT_EQ(at(25, 17), 0u);
    EXPECT_EQ(at(25, 20), 0u);
}

TEST_F(BandTest, Divider) {
    shape("divider=0");
    band_divider(10, 5, 20, W);
    EXPECT_EQ(at(15, 5), 0u);
    shape("divider=50");
    band_divider(10, 5, 20, W);
    EXPECT_EQ(at(10, 5), 0x7F7F7Fu);
    EXPECT_EQ(at(29, 5), 0x7F7F7Fu);
    EXPECT_EQ(at(30, 5), 0u);
    shape("divider=100");
    band_divider(10, 6, 20, W);
    EXPECT_EQ(at(10, 6), W);
    // The stored value, whatever the scale.
    theme_metric_defaults();
    band_divider(10, 7, 1, 0x123456);
    EXPECT_EQ(at(10, 7), 0x123456u);
}

TEST_F(BandTest, KeepOpaqueMarks) {
    band_fill_rect(40, 40, 20, 20, 0x808080);
    band_put_px(50, 50, 0x000000);
    const std::vector<std::uint32_t> before = snap();
    // Opaque windows: no marks at all.
    band_mark_opaque(40, 40, 20, 20);
    band_mark_ink_opaque(40, 40, 20, 20);
    EXPECT_EQ(snap(), before);
    conf("transparency=strong\nwindow_alpha=50\n");
    ASSERT_EQ(theme_window_opacity(), 50u);
    band_mark_ink_opaque(40, 40, 20, 20);
    for (std::uint64_t y = 40; y < 60; ++y)
        for (std::uint64_t x = 40; x < 60; ++x) {
            const bool near = x >= 48 && x <= 52 && y >= 48 && y <= 52;
            EXPECT_EQ(at(x, y) >> 24, near ? 1u : 0u) << x << "," << y;
            EXPECT_EQ(at(x, y) & 0xFFFFFF, (x == 50 && y == 50) ? 0u : 0x808080u);
        }
    band_mark_opaque(40, 40, 2, 2);
    EXPECT_EQ(at(41, 41), 0x01808080u);
    EXPECT_EQ(at(42, 41), 0x00808080u);
    // Ink in the corner of the band: neighbours left of and above 0 are skipped.
    restore(before);
    band_fill_rect(0, 0, 10, 10, 0x808080);
    band_put_px(0, 0, 0x000000);
    band_put_px(1, 1, 0x808080);
    band_mark_ink_opaque(1, 1, 9, 9);    // reference from (1, 1)
    EXPECT_EQ(at(0, 0) >> 24, 0u);       // outside the rectangle, no ink inside near it
    band_mark_ink_opaque(0, 0, 10, 10);  // reference black: the grey is ink everywhere
    EXPECT_EQ(at(0, 0) >> 24, 1u);
    EXPECT_EQ(at(11, 11) >> 24, 1u);
    EXPECT_EQ(at(12, 12) >> 24, 0u);
    // Blending over a marked pixel drops the mark.
    band_divider(0, 0, 1, W);  // divider 100: a plain line
    EXPECT_EQ(at(0, 0), W);
    shape("divider=50");
    band_divider(1, 0, 1, W);
    EXPECT_EQ(at(1, 0) >> 24, 0u);
}

// Per-pixel reference fill.
void ref_fill(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, std::uint64_t c) {
    for (std::uint64_t j = 0; j < h; ++j)
        for (std::uint64_t i = 0; i < w; ++i) band_put_px(x + i, y + j, c);
}
void ref_blend_run(std::uint64_t x, std::uint64_t y, std::uint64_t len, std::uint64_t c,
                   std::uint64_t a) {
    for (std::uint64_t i = 0; i < len; ++i)
        band_put_px(x + i, y, band_blend(band_get_px(x + i, y), c, a));
}

TEST_F(BandTest, RunFillsMatchPerPixelReference) {
    std::mt19937_64 rng(12345);
    auto coord = [&](std::uint64_t span) {
        const std::uint64_t v = rng() % (span + 60);
        return v - 30;  // may wrap below 0
    };
    shape("divider=37");
    for (int round = 0; round < 240; ++round) {
        clear();
        const std::uint64_t origin = rng() % 3 == 0 ? rng() % 50 : 0;
        band_set_origin(origin);
        band_set_clip(rng() % 120, rng() % 160, rng() % 260, rng() % 220);
        for (std::uint64_t i = 0; i < band_width() * band_rows(); ++i)
            band_pixels()[i] = static_cast<std::uint32_t>(rng() & 0x01FFFFFF);
        const std::vector<std::uint32_t> start = snap();
        const std::uint64_t x = coord(200), y = coord(100) + origin;
        const std::uint64_t w = rng() % 240, h = rng() % 140;
        const std::uint64_t c = rng() & 0xFFFFFF;
        switch (round % 4) {
            case 0:
                band_fill_rect(x, y, w, h, c);
                break;
            case 1:
                band_hline(x, y, w, c);
                break;
            case 2:
                band_vline(x, y, h, c);
                break;
            default:
                band_divider(x, y, w, c);
                break;
        }
        const std::vector<std::uint32_t> fast = snap();
        restore(start);
        switch (round % 4) {
            case 0:
                ref_fill(x, y, w, h, c);
                break;
            case 1:
                ref_fill(x, y, w, 1, c);
                break;
            case 2:
                ref_fill(x, y, 1, h, c);
                break;
            default:
                ref_blend_run(x, y, w, c, 37 * 255 / 100);
                break;
        }
        ASSERT_EQ(fast, snap()) << "round " << round << " x=" << x << " y=" << y << " w=" << w
                                << " h=" << h;
    }
}

TEST_F(BandTest, WrappedCoordinatesAreCutAtZero) {
    band_fill_rect(~0ull - 1, 3, 5, 1, W);  // x = -2: columns 0..2 remain
    EXPECT_EQ(at(0, 3), W);
    EXPECT_EQ(at(2, 3), W);
    EXPECT_EQ(at(3, 3), 0u);
    band_frame(0, 0, 1, 5, W);  // too narrow: nothing
    EXPECT_EQ(at(0, 0), 0u);
    band_frame(0, 0, 3, 3, W);
    EXPECT_EQ(at(1, 1), 0u);
    EXPECT_EQ(at(2, 2), W);
}

}  // namespace
