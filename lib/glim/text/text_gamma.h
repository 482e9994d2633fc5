// Text contrast table: an optional gamma and contrast correction of partly covered text
// pixels, chosen by the luminance class of the text colour. Setting a gamma of 0 turns
// it off (every class is then 0 and nothing changes).
#pragma once

#include <cstdint>

#include "lib/glim/canvas/raster.h"

constexpr std::uint64_t TEXT_GAMMA_ROWS = 16;
constexpr std::uint64_t TEXT_GAMMA_COLUMNS = 257;

// Stores gamma and contrast and marks the table stale.
void text_gamma_set(double gamma, double contrast);
double text_gamma_value();
double text_gamma_contrast();
// 0 when gamma <= 0; else 1..16 by the luminance of the colour's R, G and B bytes.
std::uint32_t text_gamma_class(std::uint32_t colour);
// Corrects the cells of the raster's covered box with 0 < v < 0.999999. Class 0 and
// classes above 16 change nothing.
void text_gamma_apply(Raster* r, std::uint32_t cls);
// Allocates the table if needed and fills it; false when it cannot be allocated.
bool text_gamma_build();
// The corrected coverage for text luminance L (0..1) and coverage c.
double text_gamma_curve(double luminance, double coverage);
// The table value of class 1..16 at coverage c, interpolated (c itself without a table).
double text_gamma_lookup(std::uint32_t cls, double coverage);
