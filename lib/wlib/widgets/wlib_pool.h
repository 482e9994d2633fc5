// Pooled line buffers for the text editors: one free list per 64-byte size class (linked
// through each free buffer's first word) over 256 KiB chunks from the page allocator,
// which are kept until the pool is released. Buffers above 4 KiB are pages of their own.
#pragma once

#include <cstdint>

constexpr std::uint64_t WLIB_POOL_STEP = 64;
constexpr std::uint64_t WLIB_POOL_SMALL_MAX = 4096;
constexpr std::uint64_t WLIB_POOL_CLASSES = WLIB_POOL_SMALL_MAX / WLIB_POOL_STEP;
constexpr std::uint64_t WLIB_POOL_CHUNK = 256 * 1024;

struct WlibPool {
    std::uint8_t* free_head[WLIB_POOL_CLASSES];
    std::uint8_t* bump;
    std::uint64_t left;
    std::uint8_t* chunks;  // each chunk's first WLIB_POOL_STEP bytes link the previous one
};

// A buffer of cap bytes (a non-zero multiple of WLIB_POOL_STEP); null when the page
// allocator refuses.
std::uint8_t* wlib_pool_alloc(WlibPool* pool, std::uint64_t cap);
// Returns a buffer of cap bytes; null or cap 0 does nothing.
void wlib_pool_free(WlibPool* pool, std::uint8_t* p, std::uint64_t cap);
// Frees every chunk and empties the pool; small buffers still held become invalid.
void wlib_pool_release(WlibPool* pool);
// Makes *bytes (len used, *cap held) hold at least need bytes, keeping its contents, with
// the capacity rounded up to WLIB_POOL_STEP; false, with the buffer unchanged, on failure.
bool wlib_pool_grow(WlibPool* pool, std::uint8_t** bytes, std::uint64_t len, std::uint64_t* cap,
                    std::uint64_t need);
