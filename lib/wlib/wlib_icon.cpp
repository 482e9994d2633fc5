// Icon glyphs and bitmap icon records.
#include "lib/wlib/wlib_icon.h"

#include <cstring>

#include "lib/glyph_cache/gcache.h"
#include "lib/wlib/display.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/wlib_text.h"
#include "platform/memory.h"

namespace {

using u64 = std::uint64_t;

// Finds and draws icons from two sources: glyphs of font 2 taken from the glyph cache, and records
// of 32-bit pixel words written pixel by pixel into the band. The record size readers check the
// magic first, and the draw function relies on them to turn a bad pointer into size 0. An untyped
// word has to pass wlib_is_bitmap_icon before it is used as a record, because the other record
// functions read through any non-null pointer they get.
constexpr u64 ICON_FONT = 2;

// The copy through memcpy lets a record sit at an unaligned address, and the 64-bit result keeps
// later size products from wrapping at 32 bits.
u64 u32_at(const void* record, u64 offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<const std::uint8_t*>(record) + offset, 4);
    return v;
}

bool magic_ok(const void* record) {
    return std::memcmp(record, "ZYMB", 4) == 0;
}

}  // namespace

u64 wlib_icon_width(u64 cp, u64 size) {
    const GlyphSlot* g = gcache_slot(gcache_lookup(ICON_FONT, size, cp));
    return g == nullptr ? 0 : g->width;
}

bool wlib_icon_draw(u64 cp, u64 x, u64 y, u64 size, u64 colour) {
    const std::int64_t s = gcache_lookup(ICON_FONT, size, cp);
    const GlyphSlot* g = gcache_slot(s);
    if (g == nullptr || g->width == 0 || g->height == 0) return false;
    gcache_blit(s, static_cast<std::int64_t>(x), static_cast<std::int64_t>(y + size), colour);
    return true;
}

bool wlib_icon_draw_centred(u64 cp, u64 x, u64 y, u64 box_h, u64 size, u64 colour) {
    const std::int64_t s = gcache_lookup(ICON_FONT, size, cp);
    const GlyphSlot* g = gcache_slot(s);
    if (g == nullptr || g->width == 0 || g->height == 0) return false;
    // A glyph at least as tall as the box starts at y, as the unsigned difference would wrap. With
    // y 100, box_h 24 and a height of 16, top is 104.
    const u64 top = g->height < box_h ? y + (box_h - g->height) / 2 : y;
    gcache_blit(s, static_cast<std::int64_t>(x), static_cast<std::int64_t>(top) + g->top, colour);
    return true;
}

bool wlib_symbol_check(const void* record) {
    return record != nullptr && magic_ok(record);
}
u64 wlib_symbol_width(const void* record) {
    return wlib_symbol_check(record) ? u32_at(record, 4) : 0;
}
u64 wlib_symbol_height(const void* record) {
    return wlib_symbol_check(record) ? u32_at(record, 8) : 0;
}

u64 wlib_icon_role_colour(u64 tag) {
    switch (tag) {
        case 2:
            return theme_role(2);
        case 3:
            return theme_role(15);
        case 4:
            return theme_role(10);
        case 5:
            return theme_role(3);
        default:
            return theme_role(1);
    }
}

bool wlib_symbol_draw(const void* record, u64 x, u64 y, u64 scale) {
    const u64 w = wlib_symbol_width(record), h = wlib_symbol_height(record);
    // A null record or a wrong magic reads as size 0, so this one range test refuses those too.
    if (w < 1 || w > WLIB_SYMBOL_MAX || h < 1 || h > WLIB_SYMBOL_MAX) return false;
    if (scale == 0) scale = 1;
    if (scale > 8) scale = 8;
    for (u64 r = 0; r < h; ++r) {
        for (u64 c = 0; c < w; ++c) {
            const u64 word = u32_at(record, WLIB_SYMBOL_HEADER + (r * w + c) * 4);
            // Skipping top byte 0 leaves tags 1 to 0xFF: 0xFF336699 draws 0x336699, while
            // 0x03000000 takes theme role 15.
            if (word <= 0x00FFFFFF) continue;
            const u64 top = word >> 24;
            const u64 colour = top == 0xFF ? (word & 0xFFFFFF) : wlib_icon_role_colour(top);
            for (u64 dy = 0; dy < scale; ++dy)
                for (u64 dx = 0; dx < scale; ++dx)
                    band_put_px(x + c * scale + dx, y + r * scale + dy, colour);
        }
    }
    return true;
}

bool wlib_is_bitmap_icon(u64 word) {
    const void* p = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(word));
    // The memory test must come before the magic is read, since the word may be any number.
    if (p == nullptr || !plat::is_program_memory(p, WLIB_SYMBOL_HEADER)) return false;
    if (!magic_ok(p)) return false;
    const u64 w = u32_at(p, 4), h = u32_at(p, 8);
    // A record with a bad size still counts as a bitmap icon; wlib_symbol_draw refuses it by the
    // same bounds before reading a pixel.
    if (w < 1 || w > WLIB_SYMBOL_MAX || h < 1 || h > WLIB_SYMBOL_MAX) return true;
    // A drawable record is read whole: all of it must lie in the program's memory.
    return plat::is_program_memory(p, WLIB_SYMBOL_HEADER + w * h * 4);
}
