// wlib's glyph cache: rendered glyph coverage keyed by font role, pixel size and code
// point, filled from a registered glyph source or from the kernel's glyph service.
// Kept in its own small library so the text engine can register its source without
// depending on the rest of wlib.
#pragma once

#include <cstdint>

// Glyph closure: renders (font, size, code point) into out (capacity bytes) in the
// glyph-image layout; answers the bytes written, 0 when it cannot render the glyph.
struct GlyphClosure {
    std::uint64_t (*fn)(std::uint64_t font, std::uint64_t size, std::uint64_t cp, std::uint8_t* out,
                        std::uint64_t cap, const GlyphClosure* self);
};
// Kerning closure: kerning between two code points in 26.6 pixels.
struct KernClosure {
    std::int64_t (*fn)(std::uint64_t font, std::uint64_t size, std::uint64_t left,
                       std::uint64_t right, const KernClosure* self);
};

// The registered glyph source.
struct RasterHooks {
    const GlyphClosure* glyph;
    const KernClosure* kern;
    std::uint64_t registered;
};

const RasterHooks* gcache_hooks();
// Registers the source and empties the cache.
void gcache_set_raster(const GlyphClosure* glyph, const KernClosure* kern);
