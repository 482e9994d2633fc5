// The glyph atlas of a GPU context: glyph coverage rasterised once per key into a
// 2048 x 2048 one-byte texture, packed on shelves with a pixel of gap, found again
// through an open-addressing table of 16,384 slots (FNV-1a over the key words; lookups
// probe at most 64 slots). When packing fails or the table is half full, the queue is
// flushed and the atlas starts over.
//
// Key words: 0 = 1 (used slot), 1 the font face's address (faces live for the whole
// process, so the address is a stable identity), 2 glyph id, 3 the size's f64 bits,
// 4 weight | italic << 16 | gamma class << 32, 5 x phase | y phase << 8, 6 and 7 zero.
// Entry words 8.. : atlas x, atlas y, width, height, and the signed offset x and y of the
// glyph's top-left pixel from the whole-pixel pen. Width or height 0: a glyph without ink.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/raster.h"
#include "lib/glim/gpu/gpu.h"

constexpr std::uint64_t GPU_GLYPH_PROBES = 64;

void glyph_key_clear(GpuGlyphKey* key);
std::uint64_t gpu_glyph_hash(const GpuGlyphKey* key);
GpuGlyphEntry* gpu_atlas_find(GpuContext* ctx, const GpuGlyphKey* key);
// Entry word 8 + i (0 for i beyond the entry).
std::uint64_t gpu_glyph_word(const GpuGlyphEntry* entry, std::uint64_t i);
// A cell of w x h on the shelves; false when it does not fit.
bool gpu_atlas_alloc(GpuContext* ctx, std::int32_t w, std::int32_t h, std::int32_t* x,
                     std::int32_t* y);
// Stores the finished raster's covered box (raster origin (ox, oy)) for the pen; null
// when it cannot be placed.
GpuGlyphEntry* gpu_atlas_add(GpuContext* ctx, const GpuGlyphKey* key, const Raster* raster,
                             double ox, double oy, double pen_x, double pen_y);
// Empties the table and the packing; the atlas bytes stay.
void gpu_atlas_reset(GpuContext* ctx);
void gpu_draw_glyph(GpuContext* ctx, const GpuGlyphEntry* entry, double pen_x, double pen_y,
                    std::uint32_t colour, bool gradient, std::uint32_t colour1, double gradient_y0,
                    double gradient_y1);
