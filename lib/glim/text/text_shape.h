// The complex-text adapter's interface: every measuring, wrapping and drawing routine
// first offers its text to text_shape, which answers a slot count n > 0 when the text
// needs bidirectional processing (the shaped path) and 0 for the simple path of one
// glyph per code point. The shaped operations measure, hit-test, wrap, lay out and draw
// the slots that text_shape left in the painter's ShapeArena.
//
// text_shape decodes the text into the arena, resolves its paragraphs with the bidi
// algorithm, shapes it (mirroring, Arabic joining and the font's GSUB lookups or the
// presentation forms) and computes the advance of every slot. A slot is one code point
// in logical order; it draws nothing when shaping merged it into a ligature or the bidi
// algorithm removed it. Callers shape, then measure or lay out and draw, before they
// shape another text.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/text/text_style.h"
#include "lib/glim/unicode/bidi.h"
#include "lib/glim/unicode/textstate.h"

// Byte offsets of the arena regions from the arena start.
std::uint64_t text_arena_cps();
std::uint64_t text_arena_off_offsets();
std::uint64_t text_arena_off_initial();
std::uint64_t text_arena_off_classes();
std::uint64_t text_arena_off_levels();
std::uint64_t text_arena_off_para_levels();
std::uint64_t text_arena_off_consumed();
std::uint64_t text_arena_off_forms();
std::uint64_t text_arena_off_line_levels();
std::uint64_t text_arena_off_glyphs();
std::uint64_t text_arena_off_visual();
std::uint64_t text_arena_off_order();
std::uint64_t text_arena_off_components();
std::uint64_t text_arena_off_advances();
std::uint64_t text_arena_off_xpos();
std::uint64_t text_arena_off_bidi_scratch();

// The region's address in the painter's arena; null without an arena.
std::uint8_t* text_arena_at(const Painter* p, std::uint64_t offset);
// Elements by region offset and index; reads without an arena answer 0 and writes do
// nothing, as do indices beyond the arena.
std::uint8_t text_arena_get_u8(const Painter* p, std::uint64_t region, std::uint64_t index);
void text_arena_set_u8(Painter* p, std::uint64_t region, std::uint64_t index, std::uint8_t v);
std::uint32_t text_arena_get_u32(const Painter* p, std::uint64_t region, std::uint64_t index);
void text_arena_set_u32(Painter* p, std::uint64_t region, std::uint64_t index, std::uint32_t v);
double text_arena_get_f64(const Painter* p, std::uint64_t region, std::uint64_t index);
void text_arena_set_f64(Painter* p, std::uint64_t region, std::uint64_t index, double v);

// Slot count of the shaped path, or 0 for the simple path: no Unicode block or arena,
// empty text, no ready face, more than 4096 code points, or text that needs no
// bidirectional processing. The painter's shaped count is set to the answer.
std::uint64_t text_shape(Painter* p, const TextStyle* style, const std::uint8_t* data,
                         std::uint64_t len);
// Byte offset of a slot (slot n gives the text length).
std::uint64_t text_shaped_offset(const Painter* p, std::uint64_t slot);
// Binds a bidi working record over the painter's arena.
BidiRun* text_bidi_bind(BidiRun* run, Painter* p);
// True when the slot draws nothing (merged into a ligature, or removed by rule X9).
bool text_slot_hidden(const Painter* p, std::uint64_t slot);

double text_shaped_width(const Painter* p, const TextStyle* style, std::uint64_t first,
                         std::uint64_t end);
double text_shaped_advance(const Painter* p, const TextStyle* style, std::uint64_t slot,
                           std::uint64_t end);
std::uint64_t text_shaped_index_at(const Painter* p, const TextStyle* style, std::uint64_t first,
                                   std::uint64_t end, double x);
// End slot of the line from first; *next gets the slot the next line starts at.
std::uint64_t text_shaped_wrap_line(const Painter* p, const TextStyle* style, std::uint64_t first,
                                    std::uint64_t end, std::uint64_t* next, double width);
// Lays out slots first..end-1 in visual order (x positions, draw order, draw count);
// answers the line width.
double text_shaped_layout_line(Painter* p, const TextStyle* style, std::uint64_t first,
                               std::uint64_t end);
// Adds the laid-out line's glyphs to the painter's raster.
void text_shaped_draw_line(Painter* p, const TextStyle* style, double x, double y, double dx,
                           double dy);
double text_shaped_draw(Painter* p, const TextStyle* style, std::uint32_t colour,
                        std::uint64_t first, std::uint64_t end, std::uint32_t align, double x,
                        double y, double width);
double text_shaped_draw_ellipsis(Painter* p, const TextStyle* style, std::uint32_t colour,
                                 std::uint64_t first, std::uint64_t end, std::uint32_t align,
                                 double x, double y, double width);
std::uint64_t text_shaped_draw_wrapped(Painter* p, const TextStyle* style, std::uint32_t colour,
                                       std::uint64_t count, std::uint32_t align,
                                       std::uint64_t max_lines, double x, double y, double width,
                                       double step, bool draw);

// One U+2022 (E2 80 A2) per character start while three bytes fit; the bytes written.
std::uint64_t text_mask_password(const std::uint8_t* data, std::uint64_t len, std::uint8_t* out,
                                 std::uint64_t capacity);
