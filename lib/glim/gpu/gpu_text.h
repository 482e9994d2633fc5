// Styled text on a GPU canvas: each glyph is rasterised once per font, size, weight,
// slant, gamma class and quarter-pixel phase into the glyph atlas and drawn as a
// coverage quad that reads it. The drop shadow is a second pass of glyph quads; the
// outline is rasterised on the CPU (eight offset copies) and sent through the coverage
// stream; the fill is plain or a vertical gradient from y - ascent to y + descent.
//
// The unshaped path maps code points with the painter face's character map and its
// fallback closure, as the CPU path does; shaped runs read the glyph ids, display order
// and x positions of the painter's current shaped line.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/gpu/gpu.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_style.h"

// One run with its effects at pen (x, y) (the baseline), measured width w; the box is
// the run's padded drawing box. Nothing is drawn when the box, grown by one size, lies
// outside the clip.
void text_draw_gpu(GpuContext* ctx, Painter* p, const TextStyle* style, std::uint32_t colour,
                   const std::uint8_t* data, std::uint64_t len, double x, double y, double w,
                   double box_x, double box_y, double box_w, double box_h, bool shaped);
// One pass over the run's glyphs from pen (x + dx, y + dy).
void text_gpu_run(GpuContext* ctx, Painter* p, const TextStyle* style, bool shaped,
                  const std::uint8_t* data, std::uint64_t len, double x, double y, double dx,
                  double dy, std::uint32_t colour, bool gradient, std::uint32_t colour1,
                  double gradient_y0, double gradient_y1);
// One glyph at the pen: found in the atlas or rasterised into it, then queued.
void text_gpu_glyph(GpuContext* ctx, Painter* p, const TextStyle* style, FontFace* face,
                    std::uint32_t glyph, std::uint32_t colour, double pen_x, double pen_y,
                    double scale, bool gradient, std::uint32_t colour1, double gradient_y0,
                    double gradient_y1);
// Whole pixel and quarter-pixel phase (0..3) of a pen coordinate, rounded half up; a
// phase of 4 carries into the next pixel.
void text_gpu_phase(double v, double* whole, std::uint64_t* phase);
