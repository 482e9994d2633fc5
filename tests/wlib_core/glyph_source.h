// A glyph source for the cache tests: solid boxes whose size and answer a test controls.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>

#include "lib/glyph_cache/gcache.h"

// Plays the part of a font renderer behind the glyph cache and counts how often it is asked. The
// cache reaches fake_glyph and fake_kern through the two closures, and both read the one shared
// fake() state at each call. Tests call fake_install() first and change fields afterwards, because
// installing resets them all.
struct FakeSource {
    std::uint64_t width = 10, height = 12;
    std::int64_t top = 12, left = 0;
    std::int64_t advance = 10 * 64;
    std::int64_t answer = -1;        // >= 0: answer this byte count instead
    std::set<std::uint64_t> refuse;  // code points answered with 0
    std::uint64_t calls = 0, last_cap = 0;
    std::int64_t kern_av = -2 * 64;  // kerning of the pair "AV"
    std::uint64_t kern_calls = 0;
};

inline FakeSource& fake() {
    static FakeSource f;
    return f;
}

inline std::uint64_t fake_glyph(std::uint64_t, std::uint64_t, std::uint64_t cp, std::uint8_t* out,
                                std::uint64_t cap, const GlyphClosure*) {
    FakeSource& f = fake();
    ++f.calls;
    f.last_cap = cap;
    if (f.refuse.count(cp) != 0) return 0;
    const std::uint64_t bytes = f.width * f.height;
    // The header is six 64-bit words, 48 bytes, so a 256 x 256 box needs a cap of at least 65584.
    if (48 + bytes > cap) return 0;
    const std::uint64_t hd[6] = {f.width,
                                 f.height,
                                 static_cast<std::uint64_t>(f.left),
                                 static_cast<std::uint64_t>(f.top),
                                 static_cast<std::uint64_t>(f.advance),
                                 bytes};
    std::memcpy(out, hd, sizeof hd);
    std::memset(out + 48, 255, bytes);
    // Header and image are written either way, so answer can contradict them: 147 for a 10 x 10
    // box is one byte short of 148.
    return f.answer >= 0 ? static_cast<std::uint64_t>(f.answer) : 48 + bytes;
}

inline std::int64_t fake_kern(std::uint64_t, std::uint64_t, std::uint64_t a, std::uint64_t b,
                              const KernClosure*) {
    ++fake().kern_calls;
    return a == 'A' && b == 'V' ? fake().kern_av : 0;
}

inline const GlyphClosure FAKE_GLYPH{fake_glyph};
inline const KernClosure FAKE_KERN{fake_kern};

inline void fake_install() {
    fake() = FakeSource{};
    gcache_set_raster(&FAKE_GLYPH, &FAKE_KERN);
}
