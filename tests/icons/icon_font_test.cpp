// The system's icon font as the program reads it: the demo root's /lib/icons.ttf in a
// fixture root, read by the font reader and rendered by the glyph source at the power
// button's sizes (18 px at UI scale 1, 36 px at scale 2).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/glim/text/font_files.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/font_source.h"
#include "tests/fonts/font_root.h"

namespace {

constexpr std::uint32_t POWER = 0xE0AC;
const std::string ICONS = std::string(KELVRA_SOURCE_DIR) + "/demo/root/lib/icons.ttf";

struct Glyph {
    std::uint64_t w = 0, h = 0;
    std::int64_t left = 0, top = 0, advance = 0;
    std::vector<std::uint8_t> cov;

    // Runs of ink (coverage of at least half) along the row `units` above the baseline
    // at this pixel size, as [first, last] columns from the pen.
    std::vector<std::pair<std::int64_t, std::int64_t>> runs(double units, double size) const {
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        const auto row = static_cast<std::int64_t>(static_cast<double>(top) - units * size / 1000);
        if (row < 0 || row >= static_cast<std::int64_t>(h)) return out;
        bool in = false;
        for (std::uint64_t x = 0; x < w; ++x) {
            const bool ink = cov[static_cast<std::size_t>(row) * w + x] >= 128;
            const std::int64_t col = left + static_cast<std::int64_t>(x);
            if (ink && !in) out.push_back({col, col});
            if (ink) out.back().second = col;
            in = ink;
        }
        return out;
    }
};

std::uint64_t word(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

Glyph render(std::uint64_t size, std::uint64_t cp) {
    std::vector<std::uint8_t> buf(FONT_GLYPH_BUFFER_BYTES);
    Glyph g;
    const std::uint64_t n =
        FONT_GLYPH_CLOSURE.fn(2, size, cp, buf.data(), buf.size(), &FONT_GLYPH_CLOSURE);
    if (n < FONT_GLYPH_HEADER_BYTES) return g;
    g.w = word(&buf[0]);
    g.h = word(&buf[8]);
    g.left = static_cast<std::int64_t>(word(&buf[16]));
    g.top = static_cast<std::int64_t>(word(&buf[24]));
    g.advance = static_cast<std::int64_t>(word(&buf[32]));
    g.cov.assign(buf.begin() + 48, buf.begin() + 48 + static_cast<std::ptrdiff_t>(g.w * g.h));
    return g;
}

class IconFont : public fonttest::FontRootTest {
  protected:
    void SetUp() override {
        FontRootTest::SetUp();
        const sfnt::Bytes b = sfnt::read_file(ICONS);
        ASSERT_FALSE(b.empty()) << ICONS;
        put_bytes("icons", b);
        put("sans", fontpaths::SANS);
        ASSERT_TRUE(font_system_init());
    }
};

TEST_F(IconFont, MetricsPutTheEmSquareOnTheBaseline) {
    const FontFile* f = font_slot(2);
    ASSERT_TRUE(font_slot_loaded(2));
    EXPECT_EQ(font_units_per_em(f), 1000u);
    // The power glyph and the missing-glyph box, both a full em wide.
    const std::uint32_t id = font_cmap_lookup(f, POWER);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(font_cmap_lookup(f, 0xE0AD), 0u);
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(font_glyph_box(f, id, &x0, &y0, &x1, &y1));
    // Centred in the em square (the arcs' control points make the box a little wider).
    EXPECT_EQ(x0 + x1, 1000);
    EXPECT_NEAR((y0 + y1) / 2, 505, 10);
    EXPECT_GT(y0, 0);
    EXPECT_LT(y1, 1000);
    for (std::uint64_t size : {18u, 36u}) {
        const Glyph g = render(size, POWER);
        EXPECT_EQ(g.advance, static_cast<std::int64_t>((1000 * (size * 65536 / 1000)) >> 10));
        const Glyph box = render(size, 0xE0AD);
        EXPECT_EQ(box.advance, g.advance);
        EXPECT_GT(box.w, 0u);
    }
}

// The power symbol: a bar alone through the gap at the top, the bar between the ring's
// sides at the middle, and the ring closed at the bottom; left and right alike.
TEST_F(IconFont, PowerSymbolIsAnOpenRingWithABar) {
    for (std::uint64_t size : {18u, 36u}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const Glyph g = render(size, POWER);
        ASSERT_GT(g.w, 0u);
        const double s = static_cast<double>(size);
        // The ink fills most of the em and is centred in it.
        EXPECT_GE(static_cast<double>(g.w), 0.75 * s);
        EXPECT_LE(static_cast<double>(g.w), 0.9 * s);
        EXPECT_NEAR(static_cast<double>(g.left) + static_cast<double>(g.w) / 2, s / 2, 1.0);
        EXPECT_NEAR(static_cast<double>(g.top) - static_cast<double>(g.h) / 2, s / 2, 1.0);

        const auto gap = g.runs(870, s);
        ASSERT_EQ(gap.size(), 1u);
        EXPECT_NEAR(static_cast<double>(gap[0].first + gap[0].second + 1) / 2, s / 2, 0.6);
        EXPECT_LE(gap[0].second - gap[0].first + 1, static_cast<std::int64_t>(s * 0.15));

        const auto middle = g.runs(600, s);
        ASSERT_EQ(middle.size(), 3u);
        EXPECT_EQ(middle[1].first - middle[0].second, middle[2].first - middle[1].second);
        EXPECT_EQ(middle[0].second - middle[0].first, middle[2].second - middle[2].first);

        const auto low = g.runs(250, s);
        ASSERT_EQ(low.size(), 2u);
        EXPECT_EQ(low[0].first - g.left,
                  g.left + static_cast<std::int64_t>(g.w) - 1 - low[1].second);
        EXPECT_TRUE(g.runs(130, s).size() == 1u) << "the ring is closed at the bottom";
    }
}

}  // namespace
