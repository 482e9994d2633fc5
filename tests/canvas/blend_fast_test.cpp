// The integer and two-lane forms of the partly covered blends, held bit for bit to the
// single-pixel blend (canvas_blend_px) over every byte combination they take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "fixture.h"
#include "reference.h"

namespace {

// Channel k of a colour or pixel: the same byte walked through in a different order in
// each channel, so that one blend checks four (source, destination) pairs at once.
std::uint32_t spread(std::uint32_t v) {
    return (v & 0xFF) | ((255 - v) & 0xFF) << 8 | ((v ^ 0x5A) & 0xFF) << 16;
}

// An opaque colour at coverage a / 255 over any pixel, a in 1..254: the integer form
// (what icons and images blend with) gives the bytes of the double form. Every (a,
// source byte, destination byte) per colour channel, and every (a, destination alpha).
TEST(CanvasCoverBytes, EveryByteCombinationMatchesThePixelBlend) {
    TestCanvas tc(1, 1);
    std::uint64_t wrong = 0;
    for (std::uint32_t a = 1; a < 255; ++a) {
        const double cov = static_cast<double>(a) / 255.0;
        for (std::uint32_t s = 0; s < 256; ++s) {
            const std::uint32_t colour = 0xFF000000u | (spread(s) & 0xFF) << 16 |
                                         ((spread(s) >> 8) & 0xFF) << 8 | (spread(s) >> 16);
            const std::uint32_t word = canvas_opaque_word(colour);
            for (std::uint32_t d = 0; d < 256; ++d) {
                // Bytes R, G, B, A in memory; alpha d.
                const std::uint32_t dst = spread(d) | (255 - d) << 24;
                std::uint32_t px = dst;
                canvas_blend_px(tc.get(), &px, colour, cov);
                if (canvas_cover_u8(dst, word, a) != px) ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
}

// The opaque partial blend of coverage rows (two channels per register) equals the
// single-pixel blend for every (source, destination) byte pair, at coverages on the byte
// grid and off it, tiny ones and ones just below full.
TEST(CanvasPartialBlend, OpaqueRowsMatchThePixelBlendForEveryBytePair) {
    std::vector<double> covs = {1e-12, 1e-6, 0.001, 0.25, 0.5, 0.75, 0.999, 0.9999989};
    for (int k = 1; k < 255; k += 7) covs.push_back(static_cast<double>(k) / 255.0);
    for (int k = 1; k < 256; k += 9) covs.push_back(static_cast<double>(k) / 256.0);
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> u(0.0, 0.999999);
    for (int k = 0; k < 16; ++k) covs.push_back(u(rng));
    TestCanvas tc(256, 1);
    TestCanvas ref(256, 1);
    std::vector<double> row(256);
    for (const double v : covs) {
        for (double& c : row) c = v;
        for (std::uint32_t s = 0; s < 256; ++s) {
            const std::uint32_t colour = 0xFF000000u | (spread(s) & 0xFF) << 16 |
                                         ((spread(s) >> 8) & 0xFF) << 8 | (spread(s) >> 16);
            for (std::uint32_t d = 0; d < 256; ++d)
                tc.at(d, 0) = ref.at(d, 0) = spread(d) | d << 24;
            canvas_blend_row(tc.get(), tc->pixels, row.data(), 0, 256, colour,
                             canvas_opaque_word(colour), true);
            for (std::uint32_t d = 0; d < 256; ++d)
                canvas_blend_px(ref.get(), &ref.at(d, 0), colour, v);
            for (std::uint32_t d = 0; d < 256; ++d)
                ASSERT_EQ(tc.at(d, 0), ref.at(d, 0))
                    << "coverage " << v << " source " << s << " destination " << d;
        }
    }
}

// Coverage below CANVAS_NO_EFFECT changes no byte in blend mode 0, whatever the colour
// and the pixel: every (alpha, source byte, destination byte) per channel (and every
// destination alpha) at the largest such coverage, and opaque colours at smaller ones.
TEST(CanvasPartialBlend, CoverageBelowTheNoEffectBoundLeavesEveryPixel) {
    TestCanvas tc(1, 1);
    const double top = std::nextafter(CANVAS_NO_EFFECT, 0.0);
    std::uint64_t changed = 0;
    for (std::uint32_t a = 1; a < 256; ++a) {
        for (std::uint32_t s = 0; s < 256; ++s) {
            const std::uint32_t colour = a << 24 | (spread(s) & 0xFF) << 16 |
                                         ((spread(s) >> 8) & 0xFF) << 8 | (spread(s) >> 16);
            for (std::uint32_t d = 0; d < 256; ++d) {
                const std::uint32_t dst = spread(d) | (d ^ 0xC3) << 24;
                std::uint32_t px = dst;
                canvas_blend_px(tc.get(), &px, colour, top);
                if (px != dst) ++changed;
                if (a == 255) {
                    for (const double v : {CANVAS_NO_EFFECT / 3, 1e-9, 1e-17, 5e-324}) {
                        px = dst;
                        canvas_blend_px(tc.get(), &px, colour, v);
                        if (px != dst) ++changed;
                    }
                }
            }
        }
    }
    EXPECT_EQ(changed, 0u);
}

}  // namespace
