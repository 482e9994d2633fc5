// Blur kernels and the pixel arithmetic the frosted-glass panel is built from: box2, a
// three-pass box blur that approximates a Gaussian with integer arithmetic only, and a
// separable Gaussian with a 16.16 fixed-point kernel. Both work on 32-bit pixels of
// bytes R, G, B, A (premultiplied) and treat the four bytes alike.
//
// Lane words hold the four bytes of a pixel in four 16-bit lanes (byte k at bits
// 16k..16k+7), with room for sums of up to 257 pixel values.
#pragma once

#include <cstdint>

// A byte buffer from the page allocator that only grows.
struct BlurBuf {
    std::uint8_t* data;  // null when empty
    std::int64_t capacity;
};

constexpr std::int64_t BLUR_BOX_MAX_RADIUS = 60;
constexpr std::int64_t BLUR_GAUSS_TAPS = 129;

struct BlurGaussKernel {
    std::int64_t taps[BLUR_GAUSS_TAPS];  // 16.16; 2R + 1 in use
    BlurBuf tmp;
};

std::uint32_t blur_load_u32(const void* p, std::uint64_t i);
void blur_store_u32(void* p, std::uint64_t i, std::uint32_t v);
std::uint64_t blur_load_u64(const void* p, std::uint64_t i);
void blur_store_u64(void* p, std::uint64_t i, std::uint64_t v);
std::uint32_t blur_load_u8(const void* p, std::uint64_t i);
void blur_store_u8(void* p, std::uint64_t i, std::uint32_t v);

void blur_buf_init(BlurBuf* b);
// Holds at least n bytes afterwards (never shrinks); when it must grow the old memory is
// released first, and a failed allocation leaves it empty and answers false.
bool blur_buf_reserve(BlurBuf* b, std::uint64_t n);
void blur_buf_free(BlurBuf* b);

std::uint64_t blur_lanes(std::uint32_t px);
std::uint32_t blur_pack(std::uint64_t lanes);
// Byte k = ((lane k x inverse + 32768) >> 16) & 255.
std::uint32_t blur_lanes_scale(std::uint64_t sums, std::uint64_t inverse);
// Every lane (0..255) times y (0..255) / 255, rounded.
std::uint64_t blur_lanes_mul255(std::uint64_t lanes, std::uint64_t y);
// Per lane (a (256 - w) + b w) >> 8, w in 0..256.
std::uint64_t blur_lanes_lerp(std::uint64_t a, std::uint64_t b, std::uint64_t w);

// Blurs a (w x h pixels) in place with radius r (at most 60); b is a scratch image of the
// same size and sums a scratch of w words. Nothing happens for r, w or h <= 0.
void box2(std::uint32_t* a, std::uint32_t* b, std::uint64_t* sums, std::int64_t w, std::int64_t h,
          std::int64_t r);
void box2_row_pass(const std::uint32_t* src, std::uint32_t* dst, std::int64_t w, std::int64_t h,
                   std::int64_t r);
void box2_col_pass(const std::uint32_t* src, std::uint32_t* dst, std::uint64_t* sums,
                   std::int64_t w, std::int64_t h, std::int64_t r);

// False, with the pixels unchanged, when the temporary image cannot be had; sigma <= 0
// does nothing and answers true.
bool blur_gauss(std::uint32_t* pixels, std::int64_t w, std::int64_t h, double sigma);
// Fills the taps (summing to exactly 65536) and returns the radius, 1..64.
std::int64_t blur_gauss_kernel(BlurGaussKernel* k, double sigma);
void blur_gauss_pass(const std::uint32_t* src, std::uint32_t* dst, std::int64_t w, std::int64_t h,
                     std::int64_t radius, const BlurGaussKernel* k, bool vertical);

// Square root by exact range reduction to [1, 4) and Newton steps, to within an ulp or two
// for every finite argument (0 for x <= 0 and NaN); e^-x by halving, a fifth-order series
// and squaring back.
double blur_sqrt(double x);
double blur_exp_neg(double x);
