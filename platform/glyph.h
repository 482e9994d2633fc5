// Glyph service: a rendered glyph image and kerning, used when the system's own font
// engine is not available.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kcall.h"

namespace plat {

// Header of a glyph image; width x height coverage bytes follow, rows top to bottom.
struct GlyphBitmapHeader {
    std::uint64_t width;    // 0..256
    std::uint64_t height;
    std::int64_t left;      // pen to first column
    std::int64_t top;       // baseline to first row, upwards
    std::int64_t advance;   // 26.6 fixed point
    std::uint64_t bytes;    // coverage byte count
};
static_assert(sizeof(GlyphBitmapHeader) == 48);
static_assert(offsetof(GlyphBitmapHeader, width) == 0);
static_assert(offsetof(GlyphBitmapHeader, height) == 8);
static_assert(offsetof(GlyphBitmapHeader, left) == 16);
static_assert(offsetof(GlyphBitmapHeader, top) == 24);
static_assert(offsetof(GlyphBitmapHeader, advance) == 32);
static_assert(offsetof(GlyphBitmapHeader, bytes) == 40);

constexpr std::size_t GLYPH_SERVICE_CAP = 2048;

inline kres k_glyph(kword font, kword size, kword cp, void* out, kword cap) noexcept {
    return kcall(K_GLYPH, font, size, cp, ptr(out), cap);
}
inline kres k_kern(kword font, kword size, kword left, kword right) noexcept {
    return kcall(K_KERN, font, size, left, right, 0);
}

}  // namespace plat
