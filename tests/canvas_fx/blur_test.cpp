// Blur kernels: box2 and the Gaussian against plain double-precision references that
// recompute every window directly, the lane arithmetic exhaustively, the worked tap
// values, and the growable buffer.
#include "lib/glim/canvas/blur.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/canvas_fx/fx_fixture.h"

namespace fxtest {
namespace {

using Image = std::vector<std::uint32_t>;

// k counts bytes from the low end, matching the order in which rgba() packs: 0 is red and 3 is
// alpha. For px 0x80402010 and k 1 the shift by 8 leaves 0x20.
std::uint32_t byte_of(std::uint32_t px, int k) {
    return (px >> (8 * k)) & 0xFF;
}

// One box pass recomputed per output pixel from the clamped window, with the 16.16
// inverse applied as floor(sum x inverse / 65536 + 0.5).
Image ref_box_pass(const Image& src, std::int64_t w, std::int64_t h, std::int64_t r,
                   bool vertical) {
    // The division is done on integers and only its result becomes a double, so the reference uses
    // the same truncated inverse as the fixed-point formula. For r = 1 that is 65537 / 3 = 21845,
    // not 21845.67.
    const double inverse = static_cast<double>((65536 + r) / (2 * r + 1));
    Image out(src.size());
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            std::uint32_t word = 0;
            for (int k = 0; k < 4; ++k) {
                double sum = 0;
                for (std::int64_t t = -r; t <= r; ++t) {
                    // Samples beyond the border repeat the edge pixel, so the window holds 2r + 1
                    // samples at any position. At x = 0 with r = 2 the columns read are 0, 0, 0,
                    // 1, 2.
                    const std::int64_t sx =
                        vertical ? x : std::clamp<std::int64_t>(x + t, 0, w - 1);
                    const std::int64_t sy =
                        vertical ? std::clamp<std::int64_t>(y + t, 0, h - 1) : y;
                    sum += byte_of(src[sy * w + sx], k);
                }
                // The sum and the product are whole numbers far below 2^53 and dividing by 65536
                // is exact, so the only rounding here is the floor. That is why the tests can
                // demand equality instead of a tolerance.
                const double v = std::floor(sum * inverse / 65536.0 + 0.5);
                word |= (static_cast<std::uint32_t>(v) & 0xFF) << (8 * k);
            }
            out[y * w + x] = word;
        }
    return out;
}

// Three horizontal passes, then three vertical ones. Each pass rounds back to bytes, so swapping
// or interleaving them could change low bits and break the exact comparison. The image is taken by
// value, which leaves the caller's copy as the input for box2.
Image ref_box2(Image a, std::int64_t w, std::int64_t h, std::int64_t r) {
    if (r > 60) r = 60;
    for (int i = 0; i < 3; ++i) a = ref_box_pass(a, w, h, r, false);
    for (int i = 0; i < 3; ++i) a = ref_box_pass(a, w, h, r, true);
    return a;
}

Image random_image(std::mt19937& rng, std::int64_t w, std::int64_t h) {
    Image img(static_cast<std::size_t>(w * h));
    for (auto& p : img) p = random_premul(rng);
    return img;
}

// Blurs a in place, with b as scratch of the same size and one 64-bit running word per column. The
// fallback to 1 keeps a zero or negative width from producing an empty or enormous vector.
void run_box2(Image& a, std::int64_t w, std::int64_t h, std::int64_t r) {
    Image b(a.size());
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(w > 0 ? w : 1));
    box2(a.data(), b.data(), sums.data(), w, h, r);
}

TEST(Box2, EqualsTheDirectWindowReference) {
    std::mt19937 rng(99);
    // Several windows are larger than the image: at 5x5 with r = 12, 25 samples fall on 5 columns,
    // so clamping acts on both sides at once. The 1-wide and 1-high cases reduce one direction to
    // a single repeated pixel.
    const struct {
        std::int64_t w, h, r;
    } cases[] = {{17, 11, 1}, {9, 23, 3}, {40, 6, 8}, {5, 5, 12},
                 {1, 9, 2},   {13, 1, 4}, {64, 3, 60}};
    for (const auto& c : cases) {
        Image img = random_image(rng, c.w, c.h);
        // The expected image has to be computed first, because run_box2 overwrites img.
        const Image want = ref_box2(img, c.w, c.h, c.r);
        run_box2(img, c.w, c.h, c.r);
        ASSERT_EQ(img, want) << c.w << "x" << c.h << " r" << c.r;
    }
}

TEST(Box2, EdgeCases) {
    std::mt19937 rng(5);
    // Nothing happens for r, w or h of 0.
    Image img = random_image(rng, 8, 8);
    const Image orig = img;
    run_box2(img, 8, 8, 0);
    run_box2(img, 8, 8, -4);
    EXPECT_EQ(img, orig);
    Image b(64);
    std::uint64_t sums[8];
    box2(img.data(), b.data(), sums, 0, 8, 3);
    box2(img.data(), b.data(), sums, 8, 0, 3);
    EXPECT_EQ(img, orig);
    // r = 100 blurs exactly as r = 60.
    Image big = random_image(rng, 30, 20), capped = big;
    run_box2(big, 30, 20, 100);
    run_box2(capped, 30, 20, 60);
    EXPECT_EQ(big, capped);
    // A uniform image passes through unchanged for every radius.
    for (std::int64_t r = 1; r <= 60; ++r) {
        // A window over a flat area sums to (2r + 1) * v, and (2r + 1) times the inverse misses
        // 65536 by at most r. The error is therefore at most 60 * 255 = 15300, below the half unit
        // of 32768. For r = 60 and v = 240, 240 * 121 * 542 / 65536 is 240.17, which rounds to
        // 240.
        Image u(12 * 7, rgba(201, 130, 7, 240));
        run_box2(u, 12, 7, r);
        for (std::uint32_t p : u) ASSERT_EQ(p, rgba(201, 130, 7, 240)) << r;
    }
    // A one-pixel-wide image: every row pass reproduces the pixel.
    Image col = random_image(rng, 1, 9), out(9);
    box2_row_pass(col.data(), out.data(), 1, 9, 5);
    EXPECT_EQ(out, col);
}

TEST(Box2, IsolatedPixelSpreadsIntoABoundedBump) {
    const std::int64_t w = 31, h = 31;
    Image img(w * h, rgba(0, 0, 0, 255));
    img[15 * w + 15] = rgba(255, 255, 255, 255);
    run_box2(img, w, h, 3);
    // Larger than any byte, so the comparison at the centre pixel cannot fail and the fall-off
    // check starts with the next column.
    std::uint32_t prev = 256;
    for (std::int64_t x = 15; x < 31; ++x) {
        const std::uint32_t v = byte_of(img[15 * w + x], 0);
        EXPECT_LE(v, prev) << x;  // falls off monotonically from the centre
        prev = v;
    }
    EXPECT_GT(byte_of(img[15 * w + 15], 0), 0u);
    // Three passes of radius 3 carry the pixel 9 columns at most, from 15 to 24, so column 30 must
    // still be black.
    EXPECT_EQ(byte_of(img[15 * w + 30], 0), 0u);
    // Premultiplied input: the channels never exceed the alpha.
    Image glow(w * h, 0);
    glow[15 * w + 15] = rgba(255, 255, 255, 255);
    run_box2(glow, w, h, 2);
    // All four channels go through the same non-negative weights and the same rounding, so a
    // colour that starts no larger than its alpha cannot end up above it.
    for (std::uint32_t p : glow)
        for (int k = 0; k < 3; ++k) ASSERT_LE(byte_of(p, k), byte_of(p, 3));
    // Symmetric about the centre.
    for (std::int64_t d = 1; d < 10; ++d)
        EXPECT_EQ(glow[15 * w + 15 + d], glow[15 * w + 15 - d]) << d;
}

TEST(BlurLanes, ArithmeticOverEveryByte) {
    for (std::uint32_t x = 0; x < 256; ++x)
        for (std::uint32_t y = 0; y < 256; ++y) {
            const std::uint64_t lanes = blur_lanes(rgba(x, y, 255 - x, 255 - y));
            // Exact division by 255, rounded (never a tie).
            const std::uint64_t m = blur_lanes_mul255(lanes, y);
            ASSERT_EQ(m & 0xFFFF, static_cast<std::uint64_t>(std::floor(x * y / 255.0 + 0.5)));
            ASSERT_EQ((m >> 48) & 0xFFFF,
                      static_cast<std::uint64_t>(std::floor((255 - y) * y / 255.0 + 0.5)));
            // Here x is both the first operand and the weight, counted in 256ths, and the result
            // is truncated rather than rounded. For x = 128 and y = 255, (128 * 128 + 255 * 128)
            // >> 8 is 191. The loop stops at weight 255, so the full weight of 256 is checked
            // separately below.
            const std::uint64_t l = blur_lanes_lerp(blur_lanes(x), blur_lanes(y), x);
            ASSERT_EQ(l & 0xFFFF, (x * (256 - x) + y * x) >> 8);
        }
    EXPECT_EQ(blur_pack(blur_lanes(0x80402010u)), 0x80402010u);
    EXPECT_EQ(blur_lanes(0x80402010u), 0x0080004000200010ull);
    // Lane sums scaled per lane: 3 x 255 x 21845 (r = 1) gives 255 again.
    EXPECT_EQ(blur_lanes_scale(3 * blur_lanes(0xFFFFFFFFu), 21845), 0xFFFFFFFFu);
    EXPECT_EQ(blur_lanes_scale(blur_lanes(0x01020304u) * 3, 21845), 0x01020304u);
    EXPECT_EQ(blur_lanes_lerp(blur_lanes(0xFFu), blur_lanes(0), 256), 0u);
    EXPECT_EQ(blur_lanes_lerp(blur_lanes(0xFFu), blur_lanes(0), 0), 0xFFu);
}

TEST(BlurLanes, ScaleIsPerLaneForEveryLaneValue) {
    // Against the plain per-lane formula: full 16-bit lanes, neighbours that would carry
    // if the lanes were scaled as one word, and inverses beyond 16 bits.
    std::mt19937_64 rng(7);
    // The larger inverses push a lane product past 32 bits: 65535 * 100000 is about 6.55e9. The
    // expected value is computed in 64 bits for that reason.
    const std::uint64_t inverses[] = {1, 542, 3855, 21845, 32768, 65535, 65536, 100000};
    for (std::uint64_t inv : inverses)
        for (int i = 0; i < 20000; ++i) {
            // The first four rounds use saturated lanes, from all four full at i = 0 down to only
            // the lowest at i = 3. Random words follow.
            const std::uint64_t sums = i < 4 ? ~std::uint64_t{0} >> (16 * i) : rng();
            // An oversized lane result is cut to its low byte, not saturated. A lane of 256 with
            // inverse 65536 scales to 256 and is expected as 0.
            std::uint32_t want = 0;
            for (int k = 0; k < 4; ++k)
                want |= static_cast<std::uint32_t>(
                            ((((sums >> (16 * k)) & 0xFFFF) * inv + 32768) >> 16) & 255)
                        << (8 * k);
            ASSERT_EQ(blur_lanes_scale(sums, inv), want) << std::hex << sums << " " << inv;
        }
    // The counter is 64 bits wide because a 32-bit one could never reach the limit of 2^32. The
    // stride changes all four bytes and gives 37 sample words.
    for (std::uint64_t px = 0; px < (std::uint64_t{1} << 32); px += 0x01010101u * 7 + 13)
        ASSERT_EQ(blur_pack(blur_lanes(static_cast<std::uint32_t>(px))), px);
}

TEST(BoxInverse, WorkedValues) {
    const std::int64_t r[] = {1, 2, 3, 4, 8, 60};
    const std::int64_t inv[] = {21845, 13107, 9362, 7282, 3855, 542};
    // Adding r before dividing by 2r + 1 rounds to the nearest integer. For r = 4, 65536 / 9 is
    // 7281.8, which plain division would cut to 7281, while 65540 / 9 gives 7282.
    for (int i = 0; i < 6; ++i) EXPECT_EQ((65536 + r[i]) / (2 * r[i] + 1), inv[i]);
}

// One Gaussian pass recomputed with doubles: floor(sum / 65536 + 0.5) of the taps.
Image ref_gauss_pass(const Image& src, std::int64_t w, std::int64_t h, std::int64_t R,
                     const BlurGaussKernel& k, bool vertical) {
    Image out(src.size());
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            std::uint32_t word = 0;
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (std::int64_t t = -R; t <= R; ++t) {
                    const std::int64_t sx =
                        vertical ? x : std::clamp<std::int64_t>(x + t, 0, w - 1);
                    const std::int64_t sy =
                        vertical ? std::clamp<std::int64_t>(y + t, 0, h - 1) : y;
                    // Taps are stored from the left edge of the window, so offset t is found at t
                    // + R and the centre at R.
                    sum += static_cast<double>(byte_of(src[sy * w + sx], c)) *
                           static_cast<double>(k.taps[t + R]);
                }
                word |= (static_cast<std::uint32_t>(std::floor(sum / 65536.0 + 0.5)) & 0xFF)
                        << (8 * c);
            }
            out[y * w + x] = word;
        }
    return out;
}

TEST(Gauss, KernelTaps) {
    BlurGaussKernel k;
    // The return value is the radius R, and the kernel occupies taps 0 to 2R. Radius 3 therefore
    // means seven taps, with the peak at index 3.
    EXPECT_EQ(blur_gauss_kernel(&k, 1.0), 3);
    const std::int64_t want[] = {291, 3539, 15862, 26152, 15862, 3539, 291};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(k.taps[i], want[i]) << i;
    EXPECT_EQ(k.taps[7], 0);
    // The radius is bounded at both ends: three sigmas would be 90 here but the result is 64, and
    // the tiny sigma below still gets 1.
    EXPECT_EQ(blur_gauss_kernel(&k, 30.0), 64);
    EXPECT_EQ(blur_gauss_kernel(&k, 0.1), 1);
    for (double sigma : {0.2, 0.5, 1.0, 1.7, 3.46, 10.0, 21.3, 30.0, 100.0}) {
        const std::int64_t R = blur_gauss_kernel(&k, sigma);
        std::int64_t sum = 0;
        for (std::int64_t i = 0; i <= 2 * R; ++i) {
            EXPECT_GE(k.taps[i], 0);
            sum += k.taps[i];
        }
        // 65536 stands for 1.0 in 16.16, so the sum must be exact for every sigma. With any other
        // total a flat area would be scaled up or down.
        EXPECT_EQ(sum, 65536) << sigma;
        for (std::int64_t i = 0; i < R; ++i) EXPECT_EQ(k.taps[i], k.taps[2 * R - i]);
    }
    // A vanishing sigma gives the identity kernel rather than a NaN one.
    EXPECT_EQ(blur_gauss_kernel(&k, 1e-160), 1);
    EXPECT_EQ(k.taps[1], 65536);
}

TEST(Gauss, EqualsTheDoubleReference) {
    std::mt19937 rng(11);
    for (double sigma : {0.8, 1.0, 2.5, 6.0}) {
        const std::int64_t w = 19, h = 13;
        Image img = random_image(rng, w, h);
        BlurGaussKernel k;
        const std::int64_t R = blur_gauss_kernel(&k, sigma);
        // The inner call runs the horizontal pass and the outer one the vertical pass, with
        // rounding to bytes in between, so the order is part of the expected result.
        const Image want = ref_gauss_pass(ref_gauss_pass(img, w, h, R, k, false), w, h, R, k, true);
        ASSERT_TRUE(blur_gauss(img.data(), w, h, sigma));
        ASSERT_EQ(img, want) << sigma;
    }
}

TEST(Gauss, NothingToDoAndNoMemory) {
    std::mt19937 rng(3);
    Image img = random_image(rng, 9, 9);
    const Image orig = img;
    EXPECT_TRUE(blur_gauss(img.data(), 9, 9, 0));
    EXPECT_TRUE(blur_gauss(img.data(), 9, 9, -2));
    EXPECT_TRUE(blur_gauss(img.data(), 9, 9, std::nan("")));
    EXPECT_EQ(img, orig);
    // A vanishing sigma ends (the exponential's halving never sees an infinity loop).
    EXPECT_TRUE(blur_gauss(img.data(), 9, 9, 1e-160));
    EXPECT_EQ(img, orig);
    Sim sim;
    // The armed failure is used up by a single call: the first blur_gauss returns false and leaves
    // the pixels alone, and the same call then succeeds.
    sim.k->fail_alloc(0, 1);
    EXPECT_FALSE(blur_gauss(img.data(), 9, 9, 2));
    EXPECT_EQ(img, orig);
    EXPECT_TRUE(blur_gauss(img.data(), 9, 9, 2));
    EXPECT_NE(img, orig);
}

TEST(BlurMath, ExpAndSqrt) {
    EXPECT_EQ(blur_exp_neg(0), 1);
    EXPECT_EQ(blur_exp_neg(-3), 1);
    EXPECT_EQ(blur_exp_neg(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(blur_exp_neg(1e300), 0);
    // The series is good to about 1e-5 before squaring; each squaring doubles the
    // relative error.
    for (double x = 0.01; x < 2; x *= 1.37)
        EXPECT_NEAR(blur_exp_neg(x) / std::exp(-x), 1.0, 1e-4) << x;
    // The bound is looser than for small x because of the squarings: eight doublings of 1e-5 come
    // to about 2.6e-3, still inside 3e-3.
    for (double x = 2; x < 40; x *= 1.37)
        EXPECT_NEAR(blur_exp_neg(x) / std::exp(-x), 1.0, 3e-3) << x;
    EXPECT_EQ(blur_sqrt(0), 0);
    EXPECT_EQ(blur_sqrt(-4), 0);
    EXPECT_EQ(blur_sqrt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(blur_sqrt(std::numeric_limits<double>::infinity()),
              std::numeric_limits<double>::infinity());
}

// Within two ulps of the library's correctly rounded root for every size of argument:
// below 1 (where the glass calls it), denormals, both ends of the range, and the exact
// squares.
TEST(BlurMath, SqrtIsAccurateForEveryFiniteArgument) {
    using lim = std::numeric_limits<double>;
    std::vector<double> xs = {lim::denorm_min(), lim::min() / 3, lim::min(), lim::max()};
    for (double x : {0.1, 0.01, 0.001, 0.5, 0.25, 2.0, 3.999999, 4.0, 12.5, 16.0, 144.0, 3.7e7})
        xs.push_back(x);
    for (double x = 1e-300; x < 1e300; x *= 7.31) xs.push_back(x);
    for (double x = 1e-320; x < 1e-307; x *= 3.3) xs.push_back(x);  // denormals
    // Multiplying an argument by 4 only doubles its root, so the interval from 1 to 4 spans the
    // mantissas for both even and odd exponents.
    for (double x = 1.0; x < 4.0; x += 0.0137) xs.push_back(x);
    for (double x : xs) {
        const double want = std::sqrt(x), got = blur_sqrt(x);
        // The gap to the next double above the expected root, so the tolerance scales with the
        // result. At a root of 2 it is about 4.4e-16.
        const double ulp = std::nextafter(want, INFINITY) - want;
        EXPECT_LE(std::fabs(got - want), 2 * ulp) << x;
    }
    for (double r : {1.0, 3.0, 0.5, 1e-3, 1e150}) EXPECT_DOUBLE_EQ(blur_sqrt(r * r), r) << r;
}

TEST(BlurBuf, GrowsOnlyAndReportsFailure) {
    BlurBuf b;
    blur_buf_init(&b);
    EXPECT_EQ(b.data, nullptr);
    ASSERT_TRUE(blur_buf_reserve(&b, 10000));
    std::uint8_t* first = b.data;
    EXPECT_EQ(b.capacity, 10000);
    // Writing the last byte touches the far end of the requested size, which a too small
    // allocation would not cover.
    first[9999] = 7;
    ASSERT_TRUE(blur_buf_reserve(&b, 100));  // smaller: kept
    EXPECT_EQ(b.data, first);
    EXPECT_EQ(b.capacity, 10000);
    ASSERT_TRUE(blur_buf_reserve(&b, 20000));  // larger: replaced, exactly n
    EXPECT_EQ(b.capacity, 20000);
    b.data[19999] = 1;
    {
        Sim sim;
        sim.k->fail_alloc(0, 1);
        // A failed growth does not keep the previous 20000 bytes available: the record reads as
        // empty afterwards, so callers must not go on using the old pointer or contents.
        EXPECT_FALSE(blur_buf_reserve(&b, 40000));
        EXPECT_EQ(b.data, nullptr);
        EXPECT_EQ(b.capacity, 0);
    }
    // A size beyond the capacity word is refused, never wrapped into a small buffer.
    EXPECT_FALSE(blur_buf_reserve(&b, ~std::uint64_t{0}));
    EXPECT_EQ(b.data, nullptr);
    // After both refusals the record can be reserved again without another init.
    ASSERT_TRUE(blur_buf_reserve(&b, 8));
    blur_buf_free(&b);
    EXPECT_EQ(b.data, nullptr);
    // The first free leaves a null pointer behind, so a repeated free must be accepted.
    blur_buf_free(&b);
}

TEST(BlurMemory, LoadsAndStores) {
    std::uint8_t mem[16] = {};
    // Offsets count bytes, and offset 1 makes this a store at an address that need not be aligned
    // for the word.
    blur_store_u32(mem, 1, 0xA1B2C3D4u);
    EXPECT_EQ(blur_load_u32(mem, 1), 0xA1B2C3D4u);
    // The lowest byte of the word sits at the highest address, offset 4, so words are stored most
    // significant byte first.
    EXPECT_EQ(blur_load_u8(mem, 4), 0xD4u);
    blur_store_u64(mem, 1, 0x0102030405060708ull);
    EXPECT_EQ(blur_load_u64(mem, 1), 0x0102030405060708ull);
    // Only the low byte of the value is stored, so 0x1FF reads back as 0xFF.
    blur_store_u8(mem, 0, 0x1FF);
    EXPECT_EQ(blur_load_u8(mem, 0), 0xFFu);
}

}  // namespace
}  // namespace fxtest
