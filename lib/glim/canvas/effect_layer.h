// Group-opacity layers: everything drawn between effect_layer_push and the matching
// effect_layer_pop goes into an offscreen canvas of the target's size, and the pop
// composites the layer's box onto the target with one group alpha, so that the group
// is faded as one picture.
//
// The layer state is one process-wide record shared by all painters: only one painter
// may have layers open at a time. While one has, another painter's push is refused
// without being counted and a pop from a painter without open layers does nothing.
// Layers nest up to LAYER_DEPTH deep; every push, refused or not, is matched by exactly
// one pop, and a refused push's pop composites nothing. Drawing into a layer is clipped
// only by the layer's own clip; the target's clip rectangle applies when compositing (its
// masks do not).
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"

constexpr std::uint64_t LAYER_DEPTH = 4;

// Starts a layer over (x, y, w, h) grown by margin on every side, in target pixels;
// true when the painter now draws into the layer.
bool effect_layer_push(Painter* p, double x, double y, double w, double h, double margin);
// Ends the innermost layer and composites it with group alpha 0..255.
void effect_layer_pop(Painter* p, std::uint32_t alpha);

// The layer canvas of depth i (0..3), the four records allocated together on first use;
// null for another index or while that allocation fails.
Canvas* effect_layer_canvas(std::uint64_t i);
// Byte size of one Canvas record.
std::uint64_t effect_layer_size();
std::int64_t effect_clamp(std::int64_t v, std::int64_t lo, std::int64_t hi);

// Pushes not yet popped (refused ones included) and refused pushes so far.
std::uint64_t effect_layer_depth();
std::uint64_t effect_layer_refusals();

// Each byte c of a premultiplied pixel word as the nearest integer to c x alpha / 255.
std::uint32_t effect_layer_scale(std::uint32_t px, std::uint32_t alpha);
