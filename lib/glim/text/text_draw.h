// Styled text drawing: runs aligned in a width, lines cut with an ellipsis, wrapped
// paragraphs and the caret, drawn into the painter's canvas. Glyph outlines go into the
// painter's raster, whose coverage is composited with a colour; a style adds a drop
// shadow, an outline, faux bold, an italic shear and a vertical gradient. Plain runs
// without effects take the cached paths of text_cached.h.
//
// Positions: x is the left end of the pen, y the baseline. Colours are 0xAARRGGBB with
// alpha 0 meaning opaque. Alignment: 1 centre, 2 right, anything else left.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/gpu_hooks.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_style.h"

constexpr double TEXT_ITALIC_SHEAR = 0.21;
constexpr double TEXT_BOLD_STEP = 0.035;  // of the size, per faux-bold pass
constexpr std::uint64_t TEXT_BOLD_PASSES = 3;
constexpr std::uint64_t TEXT_BOLD_WEIGHT = 700;

// The drawing box of a run of measured width w at (x, y).
struct TextBox {
    double x, y, w, h;
};
double text_draw_pad(const TextStyle* style);
TextBox text_draw_box(const TextStyle* style, double x, double y, double w);

// Draws the run cut to width (when width > 0) and aligned in it; the x where it ends.
double text_draw(Painter* p, const TextStyle* style, std::uint32_t colour, const std::uint8_t* data,
                 std::uint64_t len, std::uint32_t align, double x, double y, double width);
// The unshaped path of text_draw.
double text_draw_simple_aligned(Painter* p, const TextStyle* style, std::uint32_t colour,
                                const std::uint8_t* data, std::uint64_t len, std::uint32_t align,
                                double x, double y, double width);
// One run with its effects; always answers x + w.
double text_draw_styled(Painter* p, const TextStyle* style, std::uint32_t colour,
                        const std::uint8_t* data, std::uint64_t len, bool shaped, double x,
                        double y, double w);
// One line, cut with "..." when it does not fit the width.
double text_draw_ellipsis(Painter* p, const TextStyle* style, std::uint32_t colour,
                          const std::uint8_t* data, std::uint64_t len, std::uint32_t align,
                          double x, double y, double width);
// A wrapped paragraph from the first baseline y; the lines drawn.
std::uint64_t text_draw_wrapped(Painter* p, const TextStyle* style, std::uint32_t colour,
                                const std::uint8_t* data, std::uint64_t len, std::uint32_t align,
                                double x, double y, double width, double step,
                                std::uint64_t max_lines);
// Adds the run's glyph outlines, moved by (dx, dy), to the painter's raster; a shaped
// run is the line text_shaped_layout_line laid out last.
void text_draw_run(Painter* p, const TextStyle* style, bool shaped, const std::uint8_t* data,
                   std::uint64_t len, double x, double y, double dx, double dy);
// The unshaped run; the pen x after it.
double text_draw_run_simple(Painter* p, const TextStyle* style, const std::uint8_t* data,
                            std::uint64_t len, double x, double y, double dx, double dy);
// Adds one glyph at the pen (x, y) with the style's italic shear and bold passes.
void glyph_draw_outline(Painter* p, const TextStyle* style, const FontFile* file,
                        std::uint32_t glyph, double x, double y, double scale);
// The eight outline directions; 0 outside 0..7.
double text_outline_dx(std::uint64_t i);
double text_outline_dy(std::uint64_t i);
// Composites the painter's finished raster at (ox, oy) truncated.
void text_blend_coverage(Painter* p, std::uint32_t colour, double ox, double oy);
// Composites it with an opaque vertical gradient from top_colour at top_y to
// bottom_colour at bottom_y.
void text_blend_gradient(Painter* p, std::uint32_t top_colour, std::uint32_t bottom_colour,
                         double ox, double oy, double top_y, double bottom_y);
double text_draw_sized(Painter* p, std::uint32_t colour, const std::uint8_t* data,
                       std::uint64_t len, std::uint32_t align, double x, double y, double width,
                       double size);
// A bar at x rounded, max(width, 1) wide.
void text_draw_caret(Painter* p, std::uint32_t colour, double x, double y, double height,
                     double width);

// The GPU backend's text drawing, registered from above (null: none). It gets the run,
// its pen and its drawing box.
struct TextGpuDraw {
    void (*fn)(GpuContext* ctx, Painter* p, const TextStyle* style, std::uint32_t colour,
               const std::uint8_t* data, std::uint64_t len, double x, double y, double w,
               double box_x, double box_y, double box_w, double box_h, bool shaped,
               const TextGpuDraw* self);
};
void text_gpu_set_draw(const TextGpuDraw* hook);
