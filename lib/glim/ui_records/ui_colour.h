// Colour helpers and records of the UI scene that the canvas and text layers use.
#pragma once

#include <cstdint>

// The colour word with its alpha byte set to 0xFF.
std::uint32_t ui_colour_opaque(std::uint32_t c);
// Channel-wise mix of two 0xRRGGBB colours, t per mille (clamped to 1000); alpha 0.
std::uint32_t ui_colour_mix(std::uint32_t a, std::uint32_t b, std::uint64_t t);
// The colour's RGB with alpha a kept within 1..255 (a 0 alpha byte would read as
// opaque in glim's colour words, so a computed alpha never goes below 1).
std::uint32_t ui_colour_alpha(std::uint32_t c, std::int64_t a);

// An icon bitmap a scene node can refer to: straight-alpha RGBA rows of width x 4 bytes.
struct UiBitmap {
    const std::uint8_t* pixels;
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t reserved;
    std::uint64_t loaded;  // non-zero when the pixels are present
};
