// wlib's glyph cache: rendered glyph coverage keyed by font role, pixel size and code
// point, filled from a registered glyph source or from the kernel's glyph service. One
// open-addressing table of 512 slots, no eviction; glyph images live in a bump arena of
// 64 KiB anonymous blocks that is never freed. Kept in its own small library so the text
// engine can register its source without depending on the rest of wlib.
#pragma once

#include <cstdint>

// Glyph closure: renders (font, size, code point) into out (capacity bytes) in the
// glyph-image layout (six 64-bit header words, then width x height coverage bytes);
// answers the bytes written, 0 when it cannot render the glyph.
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

constexpr std::uint64_t GCACHE_SLOTS = 512;
constexpr std::uint64_t GCACHE_HEADER_BYTES = 48;
constexpr std::uint64_t GCACHE_MAX_DIM = 256;
// The buffer handed to the registered source holds the largest glyph the cache accepts;
// the kernel's glyph service is given its own fixed capacity.
constexpr std::uint64_t GCACHE_SOURCE_CAP = GCACHE_HEADER_BYTES + GCACHE_MAX_DIM * GCACHE_MAX_DIM;
constexpr std::uint64_t GCACHE_KERNEL_CAP = 2048;
constexpr std::uint64_t GCACHE_BLOCK_BYTES = 65536;
// Sizes are keyed by their low 8 bits, so the cache serves sizes below this only.
constexpr std::uint64_t GCACHE_MAX_SIZE = 256;

// One cached glyph. key 0 marks an empty slot.
struct GlyphSlot {
    std::uint64_t key;
    std::uint64_t width, height;  // pixels, 0 without an image
    std::int64_t left, top;       // pen to first column, baseline up to first row
    std::int64_t advance;         // 26.6 fixed point
    const std::uint8_t* pixels;   // width x height coverage bytes in the arena, or null
};

const RasterHooks* gcache_hooks();
// Registers the source and empties the cache (the arena keeps its pieces).
void gcache_set_raster(const GlyphClosure* glyph, const KernClosure* kern);

std::uint64_t gcache_key(std::uint64_t font, std::uint64_t size, std::uint64_t cp);
std::uint64_t gcache_hash(std::uint64_t key);
// Slot of the glyph, rendering it on a miss; -1 when it cannot be had (the table is full,
// both sources refuse it, or the size is 256 or more).
std::int64_t gcache_lookup(std::uint64_t font, std::uint64_t size, std::uint64_t cp);
// Renders into slot s; s, or -1 (the slot left empty).
std::int64_t gcache_render(std::uint64_t s, std::uint64_t font, std::uint64_t size,
                           std::uint64_t cp, std::uint64_t key);
// Bump allocation in 16-byte steps from 64 KiB blocks; null for more than a block or
// when a block cannot be mapped.
std::uint8_t* gcache_arena_alloc(std::uint64_t bytes);
// Kerning from the registered source, else from the kernel.
std::int64_t gcache_kern(std::uint64_t font, std::uint64_t size, std::uint64_t left,
                         std::uint64_t right);

const GlyphSlot* gcache_slot(std::int64_t s);
std::uint64_t gcache_count();

// Forgets the source, the slots and the arena's current block (in-process tests only).
void gcache_reset_state();
