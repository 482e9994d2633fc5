/*
 * Small buffers are cut one after another from the newest chunk, and freed ones go to the free
 * list of their size, which is tried first. The class follows from cap alone, so a buffer must be
 * freed with the cap it was allocated with. Growing takes a new buffer, copies the used bytes and
 * returns the old one.
 */
#include "lib/wlib/widgets/wlib_pool.h"

#include <cstring>

#include "platform/memory.h"

using u64 = std::uint64_t;
using u8 = std::uint8_t;

u8* wlib_pool_alloc(WlibPool* pool, u64 cap) {
    if (cap > WLIB_POOL_SMALL_MAX) return static_cast<u8*>(plat::page_alloc(cap));
    // 64 bytes give class 0 and 4096 give class 63, the last list.
    const u64 c = cap / WLIB_POOL_STEP - 1;
    if (pool->free_head[c] != nullptr) {
        u8* p = pool->free_head[c];
        std::memcpy(&pool->free_head[c], p, sizeof(u8*));
        return p;
    }
    if (pool->left < cap) {
        auto* chunk = static_cast<u8*>(plat::page_alloc(WLIB_POOL_CHUNK));
        if (chunk == nullptr) return nullptr;
        std::memcpy(chunk, &pool->chunks, sizeof(u8*));
        pool->chunks = chunk;
        // The first 64 bytes stay reserved for the chunk link read by wlib_pool_release.
        pool->bump = chunk + WLIB_POOL_STEP;
        pool->left = WLIB_POOL_CHUNK - WLIB_POOL_STEP;
    }
    u8* p = pool->bump;
    pool->bump += cap;
    pool->left -= cap;
    return p;
}

void wlib_pool_free(WlibPool* pool, u8* p, u64 cap) {
    if (p == nullptr || cap == 0) return;
    if (cap > WLIB_POOL_SMALL_MAX) {
        plat::page_free(p, cap);
        return;
    }
    const u64 c = cap / WLIB_POOL_STEP - 1;
    std::memcpy(p, &pool->free_head[c], sizeof(u8*));
    pool->free_head[c] = p;
}

void wlib_pool_release(WlibPool* pool) {
    while (pool->chunks != nullptr) {
        u8* chunk = pool->chunks;
        // The link lies inside the chunk, so it is read before the pages go.
        std::memcpy(&pool->chunks, chunk, sizeof(u8*));
        plat::page_free(chunk, WLIB_POOL_CHUNK);
    }
    *pool = WlibPool{};
}

bool wlib_pool_grow(WlibPool* pool, u8** bytes, u64 len, u64* cap, u64 need) {
    if (*cap >= need) return true;
    if (need > ~u64{0} - WLIB_POOL_STEP) return false;
    // A need of 65 becomes 128; the test above keeps the addition from wrapping.
    const u64 fresh_cap =
        need == 0 ? WLIB_POOL_STEP : (need + WLIB_POOL_STEP - 1) / WLIB_POOL_STEP * WLIB_POOL_STEP;
    u8* fresh = wlib_pool_alloc(pool, fresh_cap);
    if (fresh == nullptr) return false;
    if (len != 0) std::memcpy(fresh, *bytes, len);
    wlib_pool_free(pool, *bytes, *cap);
    *bytes = fresh;
    *cap = fresh_cap;
    return true;
}
