// One line of text drawn under the top of an XformStack: glyph outlines from the
// painter's current font, each point mapped by the matrix into a private coverage
// raster over the mapped line box, composited in one colour.
//
// The text is cut to the characters that fit the width whole and aligned in it.
// Advances and kerning stay fractional; letter and word spacing, weight and italic do
// not apply. The colour is passed on unchanged (alpha byte 0 draws nothing).
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/xform.h"

// align: 1 centre, 2 right, any other value left; (x, baseline) is the start of the
// line and w its width, size in pixels. Returns the untransformed x where the drawn
// text ends (x when nothing is drawn).
double xform_draw_text(Painter* p, const XformStack* stack, std::uint32_t colour,
                       const std::uint8_t* text, std::uint64_t len, std::int32_t align, double x,
                       double baseline, double w, double size);

// Bytes of the outline scratch each call allocates.
constexpr std::uint64_t XFORM_TEXT_SCRATCH = 65536;
