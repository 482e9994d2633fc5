/*
 * Works on colour words with integer arithmetic, one byte per channel.
 */
#include "lib/glim/ui_records/ui_colour.h"

std::uint32_t ui_colour_opaque(std::uint32_t c) {
    return c | 0xFF000000u;
}

std::uint32_t ui_colour_mix(std::uint32_t a, std::uint32_t b, std::uint64_t t) {
    if (t > 1000) t = 1000;
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint64_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // Taking the smaller channel from the larger keeps the unsigned difference from wrapping:
        // 10 towards 0 at t = 250 gives 10 - (2500 + 500) / 1000 = 7.
        const std::uint64_t v =
            cb < ca ? ca - ((ca - cb) * t + 500) / 1000 : ca + ((cb - ca) * t + 500) / 1000;
        out |= static_cast<std::uint32_t>(v) << shift;
    }
    return out;
}

std::uint32_t ui_colour_alpha(std::uint32_t c, std::int64_t a) {
    const std::int64_t v = a >= 256 ? 255 : (a <= 0 ? 1 : a);
    return (c & 0xFFFFFFu) | (static_cast<std::uint32_t>(v) << 24);
}
