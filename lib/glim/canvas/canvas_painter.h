// The painter: the drawing context every shape, image, effect and text routine gets.
// It names the target canvas, owns the coverage raster and its cell buffer, a scratch
// area for glyph outlines, the current font and the per-painter text state (Unicode
// property block, shaping arena, Arabic lookup plan).
//
// Painter-level colours: an alpha byte of 0 means opaque (canvas_color_norm).
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/raster.h"
#include "lib/glim/unicode/textstate.h"

struct FontFace;    // the text library's parsed font; opaque here
struct UcdBlock;    // Unicode property block
struct ShapeArena;  // complex-text scratch

constexpr std::uint64_t PAINTER_SCRATCH_BYTES = 65536;
constexpr std::uint64_t PAINTER_FALLBACK_SLOTS = 4;

struct Painter {
    Canvas* target;
    Raster raster;
    double* coverage;             // cells of the raster, owned
    std::uint64_t coverage_size;  // bytes: (max width + 2) x max height x 8
    std::uint8_t* scratch;        // PAINTER_SCRATCH_BYTES, glyph outlines of text drawing
    FontFace* font;
    std::uint64_t max_width;
    std::uint64_t max_height;
    std::uint64_t ready;
    UcdBlock* ucd;
    ShapeArena* arena;  // present exactly when ucd is
    std::uint64_t shaped_count;
    std::uint8_t first_para_rtl;
    std::uint64_t draw_count;
    GsubPlan gsub;
    FontFace* plan_face;
    FontFace* fallback[PAINTER_FALLBACK_SLOTS];  // slots 1..3 are read
};

void canvas_painter_init(Painter* p);
// Binds the canvas and allocates the buffers for raster boxes up to w x h; true on
// success. Without the Unicode block or arena the painter is still ready (simple text).
// Buffers of an earlier open are kept, not released.
bool canvas_painter_open(Painter* p, Canvas* canvas, std::uint64_t w, std::uint64_t h);
std::uint64_t canvas_painter_ready(const Painter* p);
Canvas* canvas_painter_target(const Painter* p);
// Sets a new target and returns the previous one.
Canvas* canvas_painter_swap_target(Painter* p, Canvas* canvas);
void canvas_painter_set_font(Painter* p, FontFace* font);
FontFace* canvas_painter_font(const Painter* p);
// Slot 1, 2 or 3; null for any other index.
FontFace* canvas_painter_fallback_font(const Painter* p, std::uint64_t index);

// Alpha byte 0 -> the same colour with alpha 255; other colours unchanged.
std::uint32_t canvas_color_norm(std::uint32_t c);
// trunc(x), minus 1 when that is above x.
double canvas_floor(double x);
double canvas_clamp(double v, double lo, double hi);
