// The text and element-painter services the toolkit's own painters call: measuring and
// drawing a run in a node's text style, font metrics, the centred baseline, the caret
// bar, the generic node painter, the box, the focus indicator, the check indicator size
// and the password mask. The built-in table is the text engine and the scene's element
// and control painters; the toolkit reaches them through this one table so that tests
// can install their own (exact metrics, recorded calls).
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"

struct TkServices {
    // Advance width of text[0..n) in the node's text style at a pixel size.
    double (*measure)(UiContext* ctx, const UiNode* node, double size, const char* text,
                      std::uint64_t n);
    // Draws text[0..n) left-aligned from x on the baseline, cut at x + width (0: no
    // cut); the pen x after it. Colour 0xAARRGGBB (glim word).
    double (*draw)(UiContext* ctx, const UiNode* node, double size, std::uint32_t colour,
                   const char* text, std::uint64_t n, double x, double baseline, double width);
    // Ascent and descent (both positive) of the regular face at a pixel size.
    double (*ascent)(UiContext* ctx, double size);
    double (*descent)(UiContext* ctx, double size);
    // round(y + (h + ascent - descent) / 2).
    double (*baseline_centred)(UiContext* ctx, double y, double h, double size);
    // A bar at x rounded to the nearest pixel, max(width, 1) wide.
    void (*caret)(UiContext* ctx, std::uint32_t colour, double x, double top, double height,
                  double width);
    // The generic node painter (label nodes as labels, everything else as a control).
    void (*paint_node)(UiContext* ctx, UiNode* node);
    // The node's box.
    void (*paint_box)(UiContext* ctx, UiNode* node);
    // The node's focus indicator (a bottom bar for text fields, a ring otherwise).
    void (*paint_focus)(UiContext* ctx, UiNode* node);
    // Side of a check box's or toggle's indicator, px.
    double (*indicator_size)(UiContext* ctx, const UiNode* node);
    // U+2022 per UTF-8 lead byte while a bullet fits; the bytes written.
    std::uint64_t (*mask_password)(const char* text, std::uint64_t n, char* out,
                                   std::uint64_t capacity);
};

const TkServices* tk_services();
const TkServices* tk_services_default();
// Uses the given table from now on (borrowed); null goes back to the built-in one.
void tk_services_set(const TkServices* table);
