/*
 * Caches glyph coverage in one shared texture, so that a glyph drawn again costs a table lookup
 * and one quad. A caller builds a key, tries gpu_atlas_find, and on a miss rasterises the glyph
 * and passes it to gpu_atlas_add, which packs the pixels, widens the dirty box and stores an entry
 * for gpu_draw_glyph. The table, the shelf position and the dirty box all live in the GpuContext
 * and are emptied together by gpu_atlas_reset. Since gpu_atlas_add may reset everything, an entry
 * pointer must not be kept across a later add.
 */
#include "lib/glim/gpu/gpu_atlas.h"

#include <cstring>

#include "lib/base/num.h"

namespace {

constexpr std::uint64_t SLOT_MASK = GPU_GLYPH_SLOTS - 1;
static_assert((GPU_GLYPH_SLOTS & SLOT_MASK) == 0, "the slot count is a power of two");

// Compares all eight key words, so two glyphs whose hashes land on the same slot are still told
// apart.
bool same_key(const GpuGlyphEntry* e, const GpuGlyphKey* key) {
    for (std::uint64_t i = 0; i < 8; ++i)
        if (e->w[i] != key->w[i]) return false;
    return true;
}

}  // namespace

void glyph_key_clear(GpuGlyphKey* key) {
    std::memset(key, 0, sizeof(*key));
}

// Mixes a whole 64-bit word per step, so the result differs from FNV-1a run over the same bytes.
// The product wraps modulo 2^64, and callers mask the low bits to get a slot.
std::uint64_t gpu_glyph_hash(const GpuGlyphKey* key) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint64_t i = 0; i < 8; ++i) h = (h ^ key->w[i]) * 0x100000001b3ull;
    return h;
}

GpuGlyphEntry* gpu_atlas_find(GpuContext* ctx, const GpuGlyphKey* key) {
    std::uint64_t slot = gpu_glyph_hash(key) & SLOT_MASK;
    for (std::uint64_t n = 0; n < GPU_GLYPH_PROBES; ++n) {
        GpuGlyphEntry* e = &ctx->glyphs[slot];
        // An empty slot ends the search. This holds because entries are not removed one by one,
        // only all together in gpu_atlas_reset, so no gap can open within a probe chain.
        if (e->w[0] == 0) return nullptr;
        if (same_key(e, key)) return e;
        slot = (slot + 1) & SLOT_MASK;
    }
    return nullptr;
}

std::uint64_t gpu_glyph_word(const GpuGlyphEntry* entry, std::uint64_t i) {
    return i < 6 ? entry->w[8 + i] : 0;
}

void gpu_atlas_reset(GpuContext* ctx) {
    std::memset(ctx->glyphs, 0, GPU_GLYPH_SLOTS * sizeof(GpuGlyphEntry));
    ctx->glyph_count = 0;
    ctx->atlas_shelf_x = ctx->atlas_shelf_y = ctx->atlas_shelf_h = 0;
    // An inverted box means nothing is dirty: with the minimum at the atlas size and the maximum
    // at 0, the first glyph stored sets all four sides.
    ctx->atlas_dirty_x0 = ctx->atlas_dirty_y0 = GPU_ATLAS_SIZE;
    ctx->atlas_dirty_x1 = ctx->atlas_dirty_y1 = 0;
}

// Fills the current shelf from left to right and opens a new one below it when the width runs out.
// With shelf_x at 2000 in a 2048-pixel atlas, a cell 100 wide starts the next shelf at x 0. A
// false return can still have moved on to a new shelf.
bool gpu_atlas_alloc(GpuContext* ctx, std::int32_t w, std::int32_t h, std::int32_t* x,
                     std::int32_t* y) {
    if (w < 0 || h < 0 || w > GPU_ATLAS_SIZE || h > GPU_ATLAS_SIZE) return false;
    if (ctx->atlas_shelf_x + w > GPU_ATLAS_SIZE) {
        ctx->atlas_shelf_y += ctx->atlas_shelf_h;
        ctx->atlas_shelf_x = 0;
        ctx->atlas_shelf_h = 0;
    }
    if (ctx->atlas_shelf_y + h > GPU_ATLAS_SIZE) return false;
    *x = ctx->atlas_shelf_x;
    *y = ctx->atlas_shelf_y;
    ctx->atlas_shelf_x += w + 1;
    // The shelf grows to its tallest cell plus the gap. It can still grow after cells are placed,
    // because nothing lies below the current shelf yet.
    if (ctx->atlas_shelf_h < h + 1) ctx->atlas_shelf_h = h + 1;
    return true;
}

// Only the inked box of the raster is stored. A null, invalid or empty raster gives an entry of
// width and height 0, so a glyph without ink is also found next time and not rasterised again.
GpuGlyphEntry* gpu_atlas_add(GpuContext* ctx, const GpuGlyphKey* key, const Raster* raster,
                             double ox, double oy, double pen_x, double pen_y) {
    std::uint64_t bx0 = 0, by0 = 0, w = 0, h = 0;
    if (raster != nullptr && raster->valid != 0 && raster->cells != nullptr) {
        bx0 = raster_box_x0(raster);
        by0 = raster_box_y0(raster);
        const std::uint64_t bx1 = raster_box_x1(raster), by1 = raster_box_y1(raster);
        if (bx1 > bx0 && by1 > by0 && bx1 <= raster->width && by1 <= raster->height) {
            w = bx1 - bx0;
            h = by1 - by0;
        } else {
            bx0 = by0 = 0;
        }
    }
    // Glyph sizes come from font files: one that can never fit is refused before it
    // costs the atlas its contents.
    if (w > static_cast<std::uint64_t>(GPU_ATLAS_SIZE) ||
        h > static_cast<std::uint64_t>(GPU_ATLAS_SIZE))
        return nullptr;
    const std::int32_t iw = static_cast<std::int32_t>(w), ih = static_cast<std::int32_t>(h);
    std::int32_t x = 0, y = 0;
    if (w > 0 && !gpu_atlas_alloc(ctx, iw, ih, &x, &y)) {
        // Quads already queued refer to atlas positions, so they must be flushed before the reset
        // lets new glyphs overwrite those pixels.
        gpu_flush(ctx);
        gpu_atlas_reset(ctx);
        if (!gpu_atlas_alloc(ctx, iw, ih, &x, &y)) return nullptr;
    }
    if (ctx->glyph_count * 2 > GPU_GLYPH_SLOTS) {
        gpu_flush(ctx);
        gpu_atlas_reset(ctx);
        // The reset also dropped the cell allocated above, so the glyph needs a new one in the
        // empty atlas.
        x = y = 0;
        if (w > 0 && !gpu_atlas_alloc(ctx, iw, ih, &x, &y)) return nullptr;
    }
    for (std::uint64_t i = 0; i < h; ++i) {
        const double* row = raster_row(raster, by0 + i) + bx0;
        // Rows are GPU_ATLAS_SIZE bytes apart, one byte per pixel: with y 10, i 2 and x 5 the row
        // starts at byte 12 * 2048 + 5 = 24581.
        std::uint8_t* dst = ctx->atlas + (static_cast<std::uint64_t>(y) + i) * GPU_ATLAS_SIZE + x;
        for (std::uint64_t j = 0; j < w; ++j)
            dst[j] = static_cast<std::uint8_t>(canvas_unit_to_u8(row[j]));
    }
    if (w > 0) {
        if (x < ctx->atlas_dirty_x0) ctx->atlas_dirty_x0 = x;
        if (y < ctx->atlas_dirty_y0) ctx->atlas_dirty_y0 = y;
        if (x + iw > ctx->atlas_dirty_x1) ctx->atlas_dirty_x1 = x + iw;
        if (y + ih > ctx->atlas_dirty_y1) ctx->atlas_dirty_y1 = y + ih;
    }
    // Insertion probes on to the first empty slot; the table is never more than half full.
    std::uint64_t slot = gpu_glyph_hash(key) & SLOT_MASK;
    for (std::uint64_t n = 0; n < GPU_GLYPH_SLOTS; ++n) {
        GpuGlyphEntry* e = &ctx->glyphs[slot];
        // A zero word 0 marks a free slot, so a key must carry a nonzero word 0 or its entry would
        // look empty.
        if (e->w[0] == 0) {
            for (std::uint64_t i = 0; i < 8; ++i) e->w[i] = key->w[i];
            e->w[8] = static_cast<std::uint64_t>(x);
            e->w[9] = static_cast<std::uint64_t>(y);
            e->w[10] = w;
            e->w[11] = h;
            // The offset is relative to the whole-pixel pen, so the entry serves any pen position.
            // With ox 82, bx0 19 and pen_x 100 it is 1; a negative offset is kept as its two's
            // complement bits and cast back in gpu_draw_glyph.
            e->w[12] =
                static_cast<std::uint64_t>(num_f64_to_i64(ox + static_cast<double>(bx0) - pen_x));
            e->w[13] =
                static_cast<std::uint64_t>(num_f64_to_i64(oy + static_cast<double>(by0) - pen_y));
            ++ctx->glyph_count;
            return e;
        }
        slot = (slot + 1) & SLOT_MASK;
    }
    return nullptr;
}

void gpu_draw_glyph(GpuContext* ctx, const GpuGlyphEntry* entry, double pen_x, double pen_y,
                    std::uint32_t colour, bool gradient, std::uint32_t colour1, double gradient_y0,
                    double gradient_y1) {
    const std::uint64_t w = entry->w[10], h = entry->w[11];
    if (w == 0 || h == 0) return;
    const double off_x = static_cast<double>(static_cast<std::int64_t>(entry->w[12]));
    const double off_y = static_cast<double>(static_cast<std::int64_t>(entry->w[13]));
    gpu_draw_coverage(ctx, ctx->canvas, false, colour, gradient, colour1,
                      static_cast<double>(entry->w[8]), static_cast<double>(entry->w[9]),
                      pen_x + off_x, pen_y + off_y, static_cast<double>(w), static_cast<double>(h),
                      gradient_y0, gradient_y1);
}
