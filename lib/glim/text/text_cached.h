// Cached and masked drawing of plain runs (not shaped; no shadow, outline or gradient):
// the text-run path reuses a whole run's coverage from the run cache, and the mask path
// builds a run's coverage from per-glyph alpha masks at eighth-pixel x and quarter-pixel
// y phases. A path that declines has drawn nothing; the caller then renders outlines.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/text/text_cache.h"
#include "lib/glim/text/text_style.h"

// Glyphs one masked run holds (and bytes it may have).
constexpr std::uint64_t GLYPH_MASK_RUN_MAX = 256;

// Style bits of the cache keys, each field limited to its width so that distinct
// styles never share a key: weight up to 0xFFFF (heavier weights draw alike), italic
// and kerning as flags, direction 0..2 (other values act as 1).
std::uint64_t text_key_style_bits(const TextStyle* style, std::uint32_t contrast_class);
std::uint64_t glyph_key_style_bits(const TextStyle* style);
// The run-cache key of a run at pen (x, y) drawn in colour.
void text_run_key_make(TextRunKey* key, const Painter* p, const TextStyle* style,
                       std::uint32_t colour, double x, double y);

// True when the run was drawn, or lies outside the clip.
bool text_draw_cached(Painter* p, const TextStyle* style, std::uint32_t colour,
                      const std::uint8_t* data, std::uint64_t len, double x, double y, double box_x,
                      double box_y, double box_w, double box_h);
// True when the run was drawn from masks; with a key the run is also stored.
bool text_draw_masked(Painter* p, const TextStyle* style, std::uint32_t colour,
                      const std::uint8_t* data, std::uint64_t len, bool clip_test, double x,
                      double y, double box_x, double box_y, double box_w, double box_h,
                      const TextRunKey* key);
// Finds or renders the mask of every glyph of the run; the glyph count (0: declined),
// the integer baseline and the pen x after the run. The masks and integer pen x of the
// glyphs are in glyph_masks_run and glyph_masks_pen until the next call.
std::uint64_t glyph_masks_prepare(Painter* p, const TextStyle* style, const std::uint8_t* data,
                                  std::uint64_t len, std::int64_t* out_baseline, double x, double y,
                                  double* out_pen);
const GlyphMask* glyph_masks_run(std::uint64_t i);
std::int64_t glyph_masks_pen(std::uint64_t i);
