// Glyph cache core: registration, keys, the slot table, rendering with the kernel
// fallback, kerning and the glyph arena.
#include "lib/glyph_cache/gcache.h"

#include <cstring>

#include "platform/glyph.h"
#include "platform/memory.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// All mutable state of the cache except the scratch buffer. block points at the next free byte of
// the current arena block, not at its start, and left counts the bytes after it.
struct CacheState {
    RasterHooks hooks{nullptr, nullptr, 0};
    GlyphSlot slots[GCACHE_SLOTS] = {};
    u64 count = 0;
    std::uint8_t* block = nullptr;
    u64 left = 0;
};
CacheState g_c;

// Each render overwrites this one buffer, so an image has to be copied to the arena before the
// next render begins.
alignas(16) std::uint8_t g_scratch[GCACHE_SOURCE_CAP];

u64 header_word(u64 i) {
    u64 v = 0;
    std::memcpy(&v, g_scratch + i * 8, 8);
    return v;
}

}  // namespace

const RasterHooks* gcache_hooks() {
    return &g_c.hooks;
}

// Emptying the slots forces every glyph to be rendered again by the new source. registered becomes
// 1 even for null closures, which stops gcache_kern from asking the kernel.
void gcache_set_raster(const GlyphClosure* glyph, const KernClosure* kern) {
    g_c.hooks.glyph = glyph;
    g_c.hooks.kern = kern;
    g_c.hooks.registered = 1;
    for (GlyphSlot& s : g_c.slots) s = GlyphSlot{};
    g_c.count = 0;
}

// Bit 63 keeps a key from being 0, the mark of an empty slot. Font 1, size 16 and code point 0x41
// give 0x8000000110000041.
u64 gcache_key(u64 font, u64 size, u64 cp) {
    return 1ull << 63 | font << 32 | (size & 0xFF) << 24 | (cp & 0xFFFFFF);
}

// The shift folds high bits of the product into the low ones that the mask keeps. The mask works
// as a modulo because the slot count is a power of two.
u64 gcache_hash(u64 key) {
    const u64 h = key * 0x100000001B3ull;
    return (h ^ (h >> 29)) & (GCACHE_SLOTS - 1);
}

i64 gcache_lookup(u64 font, u64 size, u64 cp) {
    // The key keeps only the low 8 bits of the size: a larger size would be served the
    // glyph of a smaller one.
    if (size >= GCACHE_MAX_SIZE) return -1;
    const u64 key = gcache_key(font, size, cp);
    u64 s = gcache_hash(key);
    // Linear probing may stop at the first empty slot, since single entries are never removed. A
    // failed render leaves that slot empty, so the next lookup tries again.
    for (u64 probe = 0; probe < GCACHE_SLOTS; ++probe) {
        if (g_c.slots[s].key == key) return static_cast<i64>(s);
        if (g_c.slots[s].key == 0) return gcache_render(s, font, size, cp, key);
        s = (s + 1) & (GCACHE_SLOTS - 1);
    }
    return -1;
}

i64 gcache_render(u64 s, u64 font, u64 size, u64 cp, u64 key) {
    if (s >= GCACHE_SLOTS) return -1;
    u64 n = 0;
    const RasterHooks& h = g_c.hooks;
    if (h.registered != 0 && h.glyph != nullptr && h.glyph->fn != nullptr) {
        n = h.glyph->fn(font, size, cp, g_scratch, GCACHE_SOURCE_CAP, h.glyph);
        // A count beyond the buffer cannot be true; nothing past it may be read.
        if (n > GCACHE_SOURCE_CAP) return -1;
    }
    // The kernel is asked when no source is registered or when the source answered 0.
    if (n == 0) {
        const plat::kres r = plat::k_glyph(font, size, cp, g_scratch, GCACHE_KERNEL_CAP);
        if (plat::is_err(r) || r < 0 || static_cast<u64>(r) > GCACHE_KERNEL_CAP) return -1;
        n = static_cast<u64>(r);
    }
    if (n < GCACHE_HEADER_BYTES) return -1;
    const u64 w = header_word(0), ht = header_word(1);
    if (w > GCACHE_MAX_DIM || ht > GCACHE_MAX_DIM) return -1;
    // Dividing checks that w * ht coverage bytes really follow the header: with n = 148 and w =
    // 10, up to 10 rows fit. Slot fields are written only after this last check.
    if (w != 0 && (n - GCACHE_HEADER_BYTES) / w < ht) return -1;
    GlyphSlot& slot = g_c.slots[s];
    slot.key = key;
    slot.width = w;
    slot.height = ht;
    slot.left = static_cast<i64>(header_word(2));
    slot.top = static_cast<i64>(header_word(3));
    slot.advance = static_cast<i64>(header_word(4));
    slot.pixels = nullptr;
    const u64 bytes = w * ht;
    if (bytes > 0) {
        std::uint8_t* p = gcache_arena_alloc(bytes);
        // Without arena space the glyph is still cached, with no image but with its advance, so
        // spacing holds and it is not rendered again.
        if (p == nullptr) {
            slot.width = 0;
            slot.height = 0;
        } else {
            std::memcpy(p, g_scratch + GCACHE_HEADER_BYTES, bytes);
            slot.pixels = p;
        }
    }
    ++g_c.count;
    return static_cast<i64>(s);
}

std::uint8_t* gcache_arena_alloc(u64 bytes) {
    if (bytes > GCACHE_BLOCK_BYTES) return nullptr;
    const u64 n = (bytes + 15) & ~u64{15};
    // The tail of the old block is abandoned, but the block stays mapped because slots may point
    // into it. A request of 20 bytes takes 32.
    if (g_c.block == nullptr || g_c.left < n) {
        const plat::kres r = plat::sys_mmap_anon(GCACHE_BLOCK_BYTES);
        if (plat::is_err(r) || r == 0) return nullptr;
        g_c.block = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(r));
        g_c.left = GCACHE_BLOCK_BYTES;
    }
    std::uint8_t* p = g_c.block;
    g_c.block += n;
    g_c.left -= n;
    return p;
}

i64 gcache_kern(u64 font, u64 size, u64 left, u64 right) {
    const RasterHooks& h = g_c.hooks;
    // A registered source decides kerning alone: without a kerning closure the answer is 0, not
    // the kernel's value.
    if (h.registered != 0) {
        if (h.kern == nullptr || h.kern->fn == nullptr) return 0;
        return h.kern->fn(font, size, left, right, h.kern);
    }
    return plat::k_kern(font, size, left, right);
}

const GlyphSlot* gcache_slot(i64 s) {
    if (s < 0 || static_cast<u64>(s) >= GCACHE_SLOTS) return nullptr;
    return &g_c.slots[s];
}

u64 gcache_count() {
    return g_c.count;
}

void gcache_reset_state() {
    g_c = CacheState{};
}
