/*
 * Blurs 32-bit pixel images in place, with repeated box averages or with a separable Gaussian, and
 * supplies the lane arithmetic, scratch buffer and small maths functions for it. The box path
 * spreads a pixel into a lane word, keeps a running sum of such words along each row or column,
 * and scales the sum back to a pixel. The Gaussian path builds a fixed-point kernel first, then
 * runs a horizontal pass into a temporary image and a vertical pass back. Both repeat the border
 * pixels beyond the edges, and each pass needs separate source and destination images.
 */
#include "lib/glim/canvas/blur.h"

#include <cmath>
#include <cstring>

#include "lib/base/num.h"
#include "platform/memory.h"

namespace {

// Selects the low byte of each 16-bit lane, which drops bits that a shift has moved in from the
// neighbouring lane.
constexpr std::uint64_t LANE_BYTES = 0x00FF00FF00FF00FFull;

std::int64_t imin(std::int64_t a, std::int64_t b) {
    return a < b ? a : b;
}

std::int64_t imax(std::int64_t a, std::int64_t b) {
    return a > b ? a : b;
}

}  // namespace

// The index counts 32-bit words, not bytes. Copying with memcpy allows any alignment and any
// underlying type, where a cast pointer would be undefined.
std::uint32_t blur_load_u32(const void* p, std::uint64_t i) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(p) + i * 4, 4);
    return v;
}
void blur_store_u32(void* p, std::uint64_t i, std::uint32_t v) {
    std::memcpy(static_cast<std::uint8_t*>(p) + i * 4, &v, 4);
}
std::uint64_t blur_load_u64(const void* p, std::uint64_t i) {
    std::uint64_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(p) + i * 8, 8);
    return v;
}
void blur_store_u64(void* p, std::uint64_t i, std::uint64_t v) {
    std::memcpy(static_cast<std::uint8_t*>(p) + i * 8, &v, 8);
}
std::uint32_t blur_load_u8(const void* p, std::uint64_t i) {
    return static_cast<const std::uint8_t*>(p)[i];
}
void blur_store_u8(void* p, std::uint64_t i, std::uint32_t v) {
    static_cast<std::uint8_t*>(p)[i] = static_cast<std::uint8_t>(v);
}

// Has to run before the first reserve or free, since both read the data pointer to decide whether
// there is memory to release.
void blur_buf_init(BlurBuf* b) {
    b->data = nullptr;
    b->capacity = 0;
}

bool blur_buf_reserve(BlurBuf* b, std::uint64_t n) {
    // A size that does not fit the capacity word cannot be had (and must never wrap
    // into a small one).
    if (n > static_cast<std::uint64_t>(INT64_MAX)) {
        blur_buf_free(b);
        return false;
    }
    // Memory that is large enough is kept with its contents; growing throws the old contents away,
    // so callers must fill the buffer again.
    if (b->data != nullptr && static_cast<std::uint64_t>(b->capacity) >= n) return true;
    blur_buf_free(b);
    if (n == 0) return true;
    void* p = plat::page_alloc(static_cast<std::size_t>(n));
    if (p == nullptr) return false;
    b->data = static_cast<std::uint8_t*>(p);
    b->capacity = static_cast<std::int64_t>(n);
    return true;
}

// The capacity is the size that was asked of page_alloc, so the release matches it. Clearing both
// fields makes a second call harmless.
void blur_buf_free(BlurBuf* b) {
    if (b->data != nullptr) plat::page_free(b->data, static_cast<std::size_t>(b->capacity));
    b->data = nullptr;
    b->capacity = 0;
}

std::uint64_t blur_lanes(std::uint32_t px) {
    // Bytes 0, 1 to bits 0 and 32, then every byte to its 16-bit lane.
    std::uint64_t v = px;
    // For px 0xAABBCCDD this step gives 0x0000AABB0000CCDD and the next one 0x00AA00BB00CC00DD.
    v = (v | v << 16) & 0x0000FFFF0000FFFFull;
    return (v | v << 8) & LANE_BYTES;
}

// Undoes blur_lanes: the low byte of lane k becomes byte k, and higher bits of a lane are dropped.
std::uint32_t blur_pack(std::uint64_t lanes) {
    return static_cast<std::uint32_t>((lanes & 0xFF) | ((lanes >> 8) & 0xFF00) |
                                      ((lanes >> 16) & 0xFF0000) | ((lanes >> 24) & 0xFF000000));
}

std::uint32_t blur_lanes_scale(std::uint64_t sums, std::uint64_t inverse) {
    // Each lane is scaled on its own: lanes 0 and 2 (then 1 and 3) sit in the two 32-bit
    // halves of a word, where lane x inverse + 32768 stays below 2^32 for inverses up to
    // 65535, so one multiplication serves two lanes without carrying into the other.
    if (inverse > 0xFFFF) {
        std::uint32_t out = 0;
        for (int k = 0; k < 4; ++k) {
            const std::uint64_t lane = (sums >> (16 * k)) & 0xFFFF;
            out |= static_cast<std::uint32_t>(((lane * inverse + 32768) >> 16) & 255) << (8 * k);
        }
        return out;
    }
    constexpr std::uint64_t HALVES = 0x0000FFFF0000FFFFull, ROUND = 0x0000800000008000ull;
    constexpr std::uint64_t BYTES = 0x000000FF000000FFull;
    const std::uint64_t even = (((sums & HALVES) * inverse + ROUND) >> 16) & BYTES;
    const std::uint64_t odd = ((((sums >> 16) & HALVES) * inverse + ROUND) >> 16) & BYTES;
    const std::uint64_t w = even | odd << 8;  // bytes 0, 1 at bits 0..15, bytes 2, 3 at 32..47
    // Shifting by 16 brings bytes 2 and 3 from bits 32..47 down to 16..31; the cast drops what
    // remains above.
    return static_cast<std::uint32_t>(w | w >> 16);
}

std::uint64_t blur_lanes_mul255(std::uint64_t lanes, std::uint64_t y) {
    // Adding 128 and then the sum's own high byte replaces the division by 255: lane 200 times 128
    // is 25600, becomes 25728, then 25828, and the shift leaves 100. The largest lane value is
    // 65407, so nothing carries into the next lane.
    const std::uint64_t t = (lanes & LANE_BYTES) * y + 0x0080008000800080ull;
    return ((t + ((t >> 8) & LANE_BYTES)) >> 8) & LANE_BYTES;
}

// Weight 0 returns a and weight 256 returns b exactly; between them the result is cut, not
// rounded: 0 and 255 at weight 128 give 127.
std::uint64_t blur_lanes_lerp(std::uint64_t a, std::uint64_t b, std::uint64_t w) {
    // (a (256 - w) + b w) per lane stays below 65536 for byte lanes.
    const std::uint64_t s = (a & LANE_BYTES) * (256 - w) + (b & LANE_BYTES) * w;
    return (s >> 8) & LANE_BYTES;
}

void box2_row_pass(const std::uint32_t* src, std::uint32_t* dst, std::int64_t w, std::int64_t h,
                   std::int64_t r) {
    // The reciprocal of the window size in 16.16, rounded to nearest. For r = 1 it is 21845, and
    // three pixels of 255 still come back as 255.
    const std::uint64_t inverse = static_cast<std::uint64_t>((65536 + r) / (2 * r + 1));
    for (std::int64_t y = 0; y < h; ++y) {
        const std::uint32_t* p = src + y * w;
        std::uint32_t* q = dst + y * w;
        // The window for column 0 reaches r places past the left edge, where pixel 0 is repeated,
        // so that pixel counts r + 1 times.
        std::uint64_t sum = static_cast<std::uint64_t>(r + 1) * blur_lanes(p[0]);
        for (std::int64_t j = 1; j <= r; ++j) sum += blur_lanes(p[imin(j, w - 1)]);
        for (std::int64_t x = 0; x < w; ++x) {
            q[x] = blur_lanes_scale(sum, inverse);
            // The entering pixel is added before the leaving one is taken off, so no lane dips
            // below zero. At radius 60 a lane holds at most 122 x 255 = 31110, well inside 16
            // bits.
            sum += blur_lanes(p[imin(x + r + 1, w - 1)]);
            sum -= blur_lanes(p[imax(x - r, 0)]);
        }
    }
}

void box2_col_pass(const std::uint32_t* src, std::uint32_t* dst, std::uint64_t* sums,
                   std::int64_t w, std::int64_t h, std::int64_t r) {
    const std::uint64_t inverse = static_cast<std::uint64_t>((65536 + r) / (2 * r + 1));
    for (std::int64_t x = 0; x < w; ++x) {
        // One running sum per column lets the pass walk the image row by row in memory order
        // instead of down each column.
        sums[x] = static_cast<std::uint64_t>(r + 1) * blur_lanes(src[x]);
        for (std::int64_t i = 1; i <= r; ++i) sums[x] += blur_lanes(src[imin(i, h - 1) * w + x]);
    }
    for (std::int64_t y = 0; y < h; ++y) {
        const std::uint32_t* add = src + imin(y + r + 1, h - 1) * w;
        const std::uint32_t* sub = src + imax(y - r, 0) * w;
        std::uint32_t* q = dst + y * w;
        for (std::int64_t x = 0; x < w; ++x) {
            q[x] = blur_lanes_scale(sums[x], inverse);
            sums[x] += blur_lanes(add[x]);
            sums[x] -= blur_lanes(sub[x]);
        }
    }
}

void box2(std::uint32_t* a, std::uint32_t* b, std::uint64_t* sums, std::int64_t w, std::int64_t h,
          std::int64_t r) {
    if (r <= 0 || w <= 0 || h <= 0) return;
    // A larger radius is not refused but blurred as 60.
    if (r > BLUR_BOX_MAX_RADIUS) r = BLUR_BOX_MAX_RADIUS;
    // Six passes swap between the two images, and the even number brings the result back into a; b
    // is left with intermediate data.
    box2_row_pass(a, b, w, h, r);
    box2_row_pass(b, a, w, h, r);
    box2_row_pass(a, b, w, h, r);
    box2_col_pass(b, a, sums, w, h, r);
    box2_col_pass(a, b, sums, w, h, r);
    box2_col_pass(b, a, sums, w, h, r);
}

double blur_exp_neg(double x) {
    if (x <= 0.0) return 1.0;
    // The halving below would never end; e^-x is 0 there in doubles anyway.
    if (std::isinf(x)) return 0.0;
    std::uint64_t n = 0;
    // Uses e^-x = (e^-(x/2))^2: x = 2 is halved twice to 0.5, the series gives about 0.6065, and
    // squaring twice gives about 0.1353. NaN skips the loop and comes out as NaN.
    while (x > 0.5) {
        x *= 0.5;
        ++n;
    }
    const double x2 = x * x, x3 = x2 * x, x4 = x3 * x, x5 = x4 * x;
    double r = 1.0 - x + x2 / 2.0 - x3 / 6.0 + x4 / 24.0 - x5 / 120.0;
    for (std::uint64_t i = 0; i < n; ++i) r = r * r;
    return r;
}

double blur_sqrt(double x) {
    if (!(x > 0.0)) return 0.0;
    if (std::isinf(x)) return x;
    // x = v * 4^k with v in [1, 4), taken from the exponent bits (exact, denormals first
    // raised by 2^54), so that the Newton steps start close for every size of x; the root
    // is then sqrt(v) * 2^k, the scaling again exact. No library call is made.
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    std::int64_t e = static_cast<std::int64_t>(bits >> 52) - 1023;
    // A zero exponent field marks a denormal. Multiplying by 2^54 makes it normal, and the
    // exponent is lowered by 54 to match.
    if (e == -1023) {
        const double raised = x * 0x1p54;
        std::memcpy(&bits, &raised, sizeof bits);
        e = static_cast<std::int64_t>(bits >> 52) - 1023 - 54;
    }
    const std::int64_t k = e >= 0 ? e / 2 : -((1 - e) / 2);  // floor(e / 2)
    // The exponent left in v is e - 2k, which is 0 or 1. For x = 8, e is 3 and k is 1, so v is 2
    // and the result is sqrt(2) x 2; for x = 0.5, k is -1 and v is again 2.
    const std::uint64_t vb =
        (bits & 0xFFFFFFFFFFFFFull) | static_cast<std::uint64_t>(1023 + e - 2 * k) << 52;
    const std::uint64_t fb = static_cast<std::uint64_t>(1023 + k) << 52;
    double v, f;
    std::memcpy(&v, &vb, sizeof v);
    std::memcpy(&f, &fb, sizeof f);
    // From within 6 % of the root, four steps reach the last bit.
    double s = (v + 2.0) / 3.0;
    for (int i = 0; i < 4; ++i) s = (s + v / s) / 2.0;
    return s * f;
}

std::int64_t blur_gauss_kernel(BlurGaussKernel* k, double sigma) {
    for (std::int64_t i = 0; i < BLUR_GAUSS_TAPS; ++i) k->taps[i] = 0;
    std::int64_t R = num_f64_to_i64(3.0 * sigma + 0.999);
    if (R < 1) R = 1;
    // Radius 64 needs 2 x 64 + 1 = 129 taps, which is exactly the size of the arrays.
    if (R > 64) R = 64;
    double weight[BLUR_GAUSS_TAPS];
    double S = 0.0;
    for (std::int64_t i = -R; i <= R; ++i) {
        const double v = blur_exp_neg(static_cast<double>(i * i) / (2.0 * sigma * sigma));
        weight[i + R] = v;
        S += v;
    }
    std::int64_t total = 0;
    for (std::int64_t j = 0; j <= 2 * R; ++j) {
        k->taps[j] = num_f64_to_i64(weight[j] / S * 65536.0 + 0.5);
        total += k->taps[j];
    }
    // Rounding each tap can leave the sum a little off 65536; the centre tap takes the difference,
    // so an evenly coloured area keeps its colour.
    k->taps[R] += 65536 - total;
    return R;
}

void blur_gauss_pass(const std::uint32_t* src, std::uint32_t* dst, std::int64_t w, std::int64_t h,
                     std::int64_t radius, const BlurGaussKernel* k, bool vertical) {
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (std::int64_t t = -radius; t <= radius; ++t) {
                // Coordinates are limited to the image, which repeats the border pixels. The
                // source is read around each pixel after neighbours are written, so dst must be
                // another image.
                const std::int64_t sx = vertical ? x : imin(imax(x + t, 0), w - 1);
                const std::int64_t sy = vertical ? imin(imax(y + t, 0), h - 1) : y;
                const std::uint32_t px = src[sy * w + sx];
                const std::uint32_t tap = static_cast<std::uint32_t>(k->taps[t + radius]);
                for (int c = 0; c < 4; ++c) sum[c] += ((px >> (8 * c)) & 0xFF) * tap;
            }
            std::uint32_t out = 0;
            // With taps that add up to 65536 a sum is at most 255 x 65536, so adding half and
            // shifting stays inside 32 bits.
            for (int c = 0; c < 4; ++c) out |= ((sum[c] + 32768) >> 16 & 0xFF) << (8 * c);
            dst[y * w + x] = out;
        }
    }
}

bool blur_gauss(std::uint32_t* pixels, std::int64_t w, std::int64_t h, double sigma) {
    // Written as a negation so that a NaN sigma also counts as nothing to do.
    if (!(sigma > 0.0)) return true;
    if (w <= 0 || h <= 0) return true;
    std::uint64_t bytes = 0;
    if (!num_mul_size3(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), 4, &bytes))
        return false;
    BlurGaussKernel k;
    blur_buf_init(&k.tmp);
    if (!blur_buf_reserve(&k.tmp, bytes)) return false;
    const std::int64_t R = blur_gauss_kernel(&k, sigma);
    auto* tmp = reinterpret_cast<std::uint32_t*>(k.tmp.data);
    // The temporary image makes the call work in place: rows go from pixels to tmp, then columns
    // from tmp back to pixels.
    blur_gauss_pass(pixels, tmp, w, h, R, &k, false);
    blur_gauss_pass(tmp, pixels, w, h, R, &k, true);
    blur_buf_free(&k.tmp);
    return true;
}
