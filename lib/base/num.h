// Defined results for arithmetic that C++ leaves undefined: double to integer
// conversions of NaN, infinities and huge values, shifts by the full width or more,
// and size products that overflow.
#pragma once

#include <cstdint>
#include <limits>

// NaN -> 0; values beyond the range clamp to its ends; otherwise truncation toward 0.
constexpr std::int64_t num_f64_to_i64(double v) noexcept {
    if (!(v == v)) return 0;
    if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}
constexpr std::int32_t num_f64_to_i32(double v) noexcept {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
// NaN and negative values -> 0; values beyond the range clamp to its top.
constexpr std::uint64_t num_f64_to_u64(double v) noexcept {
    if (!(v == v) || v <= 0.0) return 0;
    if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

// Shifts: a count of 64 or more gives 0 (left, logical right) or the sign fill.
constexpr std::uint64_t num_shl(std::uint64_t v, std::uint64_t n) noexcept {
    return n >= 64 ? 0 : v << n;
}
constexpr std::uint64_t num_shr(std::uint64_t v, std::uint64_t n) noexcept {
    return n >= 64 ? 0 : v >> n;
}
// Arithmetic right shift of a signed value (floor division by 2^n).
constexpr std::int64_t num_sar(std::int64_t v, std::uint64_t n) noexcept {
    if (n >= 64) return v < 0 ? -1 : 0;
    return v >= 0 ? static_cast<std::int64_t>(static_cast<std::uint64_t>(v) >> n)
                  : -static_cast<std::int64_t>((static_cast<std::uint64_t>(-(v + 1)) >> n)) - 1;
}

// Wrapping signed arithmetic (two's complement), for formulas that rely on it.
constexpr std::int64_t num_wrap_add(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t num_wrap_mul(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// Size products: false when a * b (or a * b * c) does not fit in 64 bits.
constexpr bool num_mul_size(std::uint64_t a, std::uint64_t b, std::uint64_t* out) noexcept {
    return !__builtin_mul_overflow(a, b, out);
}
constexpr bool num_mul_size3(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                             std::uint64_t* out) noexcept {
    std::uint64_t ab = 0;
    return num_mul_size(a, b, &ab) && num_mul_size(ab, c, out);
}
constexpr bool num_add_size(std::uint64_t a, std::uint64_t b, std::uint64_t* out) noexcept {
    return !__builtin_add_overflow(a, b, out);
}
