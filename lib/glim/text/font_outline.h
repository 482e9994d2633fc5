// Glyph outlines: the TrueType outline of a glyph becomes lines and quadratic curves in
// a coverage raster. A glyph is placed by an origin, a scale from font units to pixels
// and a 2x2 matrix with an offset in font units:
//   x' = origin x + (a px + c py + tx) x scale,  y' = origin y - (b px + d py + ty) x scale
// Simple glyphs are decoded into a caller-owned scratch of u32 words; composites are
// drawn component by component. The data are outside input: every read stays inside
// the glyph's own bytes, and a composite draws at most FONT_COMPONENT_BUDGET components
// in all, beside the nesting limit, so a self-referencing composite stays cheap.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/raster.h"
#include "lib/glim/text/font_reader.h"

// Nesting below the glyph asked for; deeper components are not drawn.
constexpr std::uint64_t FONT_MAX_DEPTH = 6;
// Components drawn for one glyph, over all nesting levels.
constexpr std::uint64_t FONT_COMPONENT_BUDGET = 256;

struct FontPlacement {
    double origin_x, origin_y, scale;
    double a, b, c, d, tx, ty;
};

// Identity matrix, no offset.
bool font_outline(const FontFile* f, std::uint32_t id, Raster* r, std::uint32_t* scratch,
                  std::uint64_t scratch_bytes, std::uint64_t depth, double origin_x,
                  double origin_y, double scale);
// True when the whole outline was added, false when a part of it was left out.
bool font_outline_glyph(const FontFile* f, std::uint32_t id, Raster* r, std::uint32_t* scratch,
                        std::uint64_t scratch_bytes, std::uint64_t depth, double origin_x,
                        double origin_y, double scale, double a, double b, double c, double d,
                        double tx, double ty);

// Bytes of scratch a simple glyph of p points and n contours needs: p x 12 + n x 4.
std::uint64_t font_outline_scratch_need(std::uint64_t points, std::uint64_t contours);
void font_scratch_set(std::uint32_t* scratch, std::uint64_t index, std::uint32_t v);
std::uint32_t font_scratch_get(const std::uint32_t* scratch, std::uint64_t index);

// A simple glyph at glyph_off, glyph_len bytes long, with n contours.
bool font_outline_simple(const FontFile* f, std::uint64_t glyph_off, std::uint64_t glyph_len,
                         std::uint64_t contours, Raster* r, std::uint32_t* scratch,
                         std::uint64_t scratch_bytes, const FontPlacement* pl);
// The component records from rec_off up to the glyph's end; *budget counts the
// components still allowed for the glyph asked for.
bool font_outline_composite(const FontFile* f, std::uint64_t rec_off, std::uint64_t glyph_end,
                            Raster* r, std::uint32_t* scratch, std::uint64_t scratch_bytes,
                            std::uint64_t depth, const FontPlacement* pl, std::uint64_t* budget);
// One closed contour of points first..last of the decoded triples (x, y, flags).
void font_walk_contour(Raster* r, const std::uint32_t* points, std::uint64_t first,
                       std::uint64_t last, const FontPlacement* pl);

double font_xform_x(double px, double py, const FontPlacement* pl);
double font_xform_y(double px, double py, const FontPlacement* pl);
std::int32_t font_i8(std::uint32_t byte);
double font_f2dot14(const FontFile* f, std::uint64_t off);
