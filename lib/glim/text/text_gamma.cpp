/*
 * Corrects partly covered text pixels for gamma and contrast through a table of 16 luminance rows.
 * Settings live in one shared state; changing them only marks the table stale, and
 * text_gamma_apply refills it on its next use. A caller gets the class from the text colour and
 * applies it to a finished raster before blending.
 */
#include "lib/glim/text/text_gamma.h"

#include <cmath>

#include "lib/base/num.h"
#include "platform/memory.h"

namespace {

struct GammaState {
    double gamma;
    double contrast;
    double* table;  // TEXT_GAMMA_ROWS x TEXT_GAMMA_COLUMNS, or null
    bool built;
};
// The correction is on from the start; the table is first built when needed.
GammaState g_gamma = {1.8, 0.5, nullptr, false};

// A power of a base <= 0 (or NaN) is 0.
double power(double base, double e) {
    if (!(base > 0.0)) return 0.0;
    return std::pow(base, e);
}

double clamp01(double v) {
    if (!(v > 0.0)) return 0.0;
    return v > 1.0 ? 1.0 : v;
}

}  // namespace

void text_gamma_set(double gamma, double contrast) {
    g_gamma.gamma = gamma;
    g_gamma.contrast = contrast;
    g_gamma.built = false;
}

double text_gamma_value() {
    return g_gamma.gamma;
}

double text_gamma_contrast() {
    return g_gamma.contrast;
}

std::uint32_t text_gamma_class(std::uint32_t colour) {
    if (!(g_gamma.gamma > 0.0)) return 0;
    const std::uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    // The weights add up to 1000 and 8500 rounds to the nearest step of 17 grey levels: black
    // gives class 1, grey 128 gives 136500 / 17000 = 8 and so class 9, white gives 16.
    std::uint32_t k = (299 * r + 587 * g + 114 * b + 8500) / 17000;
    if (k > 15) k = 15;
    return k + 1;
}

// Blends text over an assumed background of opposite luminance in linear light, then solves for
// the coverage that gives the same result in a plain blend. With gamma 1.8 and contrast 0.5,
// coverage 0.5 becomes about 0.42 for black text and 0.68 for white.
double text_gamma_curve(double luminance, double coverage) {
    const double g = g_gamma.gamma, k = g_gamma.contrast;
    const double bg = 1.0 - luminance;
    const double d = luminance - bg;
    // Text and background are nearly equal here, and dividing by d would blow up.
    if (std::fabs(d) < 0.0001) return coverage;
    const double pb = power(bg, g), pf = power(luminance, g);
    const double c2 = coverage + (1.0 - coverage) * k * coverage * pb;
    const double mix = c2 * pf + (1.0 - c2) * pb;
    return clamp01((power(mix, 1.0 / g) - bg) / d);
}

// The allocation is kept and refilled after later setting changes.
bool text_gamma_build() {
    const std::uint64_t cells = TEXT_GAMMA_ROWS * TEXT_GAMMA_COLUMNS;
    if (g_gamma.table == nullptr)
        g_gamma.table = static_cast<double*>(plat::page_alloc(cells * sizeof(double)));
    if (g_gamma.table == nullptr) return false;
    for (std::uint64_t i = 0; i < TEXT_GAMMA_ROWS; ++i)
        for (std::uint64_t j = 0; j < TEXT_GAMMA_COLUMNS; ++j)
            g_gamma.table[i * TEXT_GAMMA_COLUMNS + j] =
                text_gamma_curve(static_cast<double>(i) / 15.0, static_cast<double>(j) / 256.0);
    g_gamma.built = true;
    return true;
}

double text_gamma_lookup(std::uint32_t cls, double coverage) {
    if (cls < 1 || cls > TEXT_GAMMA_ROWS || g_gamma.table == nullptr) return coverage;
    double x = coverage * 256.0;
    if (!(x > 0.0)) x = 0.0;
    // Keeps j at 255 or below, so j + 1 stays within the 257 columns. Coverage 0.3 gives x = 76.8:
    // column 76 plus 0.8 of the way to 77.
    if (x > 255.9999) x = 255.9999;
    const std::uint64_t j = num_f64_to_u64(x);
    const double* row = g_gamma.table + (cls - 1) * TEXT_GAMMA_COLUMNS;
    return row[j] + (row[j + 1] - row[j]) * (x - static_cast<double>(j));
}

// Works in place, so a second call on the same raster would correct it twice. If the table cannot
// be allocated, the coverage stays as it is.
void text_gamma_apply(Raster* r, std::uint32_t cls) {
    // Classes come from text_gamma_class (0..16); anything else has no table row.
    if (cls == 0 || cls > TEXT_GAMMA_ROWS || r == nullptr || r->cells == nullptr) return;
    if (!g_gamma.built && !text_gamma_build()) return;
    const std::uint64_t x0 = raster_box_x0(r), x1 = raster_box_x1(r);
    const std::uint64_t y0 = raster_box_y0(r), y1 = raster_box_y1(r);
    for (std::uint64_t y = y0; y < y1; ++y) {
        // A row that reads another row's cells was corrected with that row.
        if (raster_is_alias_row(r, y)) continue;
        double* row = r->cells + raster_row_alias(r, y) * r->stride;
        for (std::uint64_t x = x0; x < x1; ++x) {
            const double v = row[x];
            if (v > 0.0 && v < 0.999999) row[x] = text_gamma_lookup(cls, v);
        }
    }
}
