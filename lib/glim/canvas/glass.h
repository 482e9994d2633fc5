// The frosted-glass panel: the canvas pixels behind and around a rounded rectangle are
// reduced to a small band image, blurred, re-saturated, enlarged again (optionally bent
// outward near the edges like a lens), covered by a premultiplied tint with sheen, inner
// glow, rim light and grain, cut to the panel's antialiased shape and written back.
//
// Parameters come from presets by panel kind, effect level and light or dark theme. Each
// of GLASS_SLOTS cache slots keeps the panel's shape images and its last result, and
// reuses the result while the parameters, the size and the backdrop stay the same. All
// per-pixel colour work is integer arithmetic on four 16-bit lanes.
//
// The result is written within the canvas's current clip rectangle (whole pixels); the
// clip masks are not consulted.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/blur.h"
#include "lib/glim/canvas/canvas.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"

constexpr std::uint64_t GLASS_SLOTS = 5;
// The theme metric that holds the effect level.
constexpr std::uint64_t GLASS_QUALITY_METRIC = 20;

struct GlassParams {
    std::int64_t kind;   // 0 card, 1, 2 and above
    std::int64_t level;  // 0 off, 1, 2
    std::int64_t dark;
    std::int64_t blur_radius;             // box radius in band pixels
    std::int64_t shift;                   // one band pixel covers 2^shift x 2^shift canvas pixels
    std::int64_t tint_r, tint_g, tint_b;  // straight
    std::int64_t tint_a;
    std::int64_t saturation;           // 256 leaves colours unchanged
    std::int64_t grain;                // noise amplitude in colour steps
    std::int64_t refraction_band;      // edge zone that bends the backdrop, pixels
    std::int64_t refraction_strength;  // largest bend, pixels
    std::int64_t rim;
    std::int64_t glow;
    std::int64_t sheen;
    std::int64_t use_gauss;    // 1: blur_gauss instead of box2
    std::int64_t hash_stride;  // backdrop hash reads every stride-th pixel and row
};

struct GlassState {
    std::uint64_t shape_valid;
    std::int64_t width, height, radius;
    std::uint64_t shape_hash;
    BlurBuf mask;          // width x height bytes
    BlurBuf tint;          // width x height pixels, premultiplied
    BlurBuf displacement;  // width x height: dx + 32768 | (dy + 32768) << 16, 1/16 px; 0 none
    BlurBuf spans;         // per row: start, end of the fully covered, undisplaced run
    std::uint64_t result_valid;
    BlurBuf result;  // width x height finished pixels
    std::uint64_t backdrop_hash;
    std::uint64_t combined_hash;
    std::int64_t region_x0, region_y0, region_x1, region_y1;
    BlurBuf band;
    BlurBuf fine_band;
    BlurBuf scratch;
    BlurBuf col_sums;
    BlurBuf row_lerp;
    BlurBuf col_map;
    std::uint64_t rebuilds, reuses;
    std::int64_t timings[5];  // ns: hash, downsampling, blur, composing, blitting
};

// Metric 20 of the theme limited to 2 (compared unsigned); 0 means effects off.
std::uint64_t glass_quality_of(const UiTheme* theme);
std::uint64_t glass_quality(const UiContext* ctx);
// The panel on the context's canvas with slot, kind and the theme's level; false when the
// quality is 0, there is no canvas or slot, or drawing failed (the caller then paints
// its plain box).
bool glass_draw(UiContext* ctx, std::uint64_t slot, std::int64_t kind, double x, double y, double w,
                double h, double radius);
bool glass_render_preset(GlassState* st, Canvas* canvas, std::int64_t x, std::int64_t y,
                         std::int64_t w, std::int64_t h, std::int64_t radius, std::int64_t kind,
                         std::int64_t level, bool dark, std::int64_t hash_mode);
// Hash mode 0: reuse the last result only when the backdrop hashes the same; 1: reuse
// without hashing; any other value: never reuse.
bool glass_render(GlassState* st, Canvas* target, const Canvas* backdrop, std::int64_t x,
                  std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t radius,
                  const GlassParams* params, std::int64_t hash_mode);

// Slot 0..4, created on first use; null for another index or when allocation fails.
GlassState* glass_slot(std::uint64_t index);
std::uint64_t glass_state_size();
void glass_state_init(GlassState* st);

void glass_params_default(GlassParams* p);
void glass_preset(GlassParams* out, std::int64_t kind, std::int64_t level, bool dark);
std::uint64_t glass_params_hash(const GlassParams* p);

// Stages of a rebuild.
bool glass_build_shape(GlassState* st, std::int64_t w, std::int64_t h, std::int64_t radius,
                       const GlassParams* p, std::uint64_t hash);
void glass_downsample(const Canvas* c, std::int64_t x0, std::int64_t y0, std::int64_t bw,
                      std::int64_t bh, std::int64_t shift, std::uint32_t* out);
void glass_half(const std::uint32_t* src, std::int64_t sw, std::int64_t sh, std::uint32_t* out,
                std::int64_t w, std::int64_t h);
void glass_saturate(std::uint32_t* px, std::uint64_t count, std::int64_t saturation);
void glass_compose(GlassState* st, std::int64_t w, std::int64_t h, std::int64_t margin,
                   std::int64_t shift, std::int64_t bw, std::int64_t bh, std::int64_t fine_shift,
                   std::int64_t fw, std::int64_t fh, std::int64_t strength16);
void glass_blit(const GlassState* st, Canvas* c, std::int64_t x, std::int64_t y, std::int64_t w,
                std::int64_t h);
std::uint64_t glass_backdrop_hash(const std::uint32_t* px, std::uint64_t canvas_w, std::int64_t x0,
                                  std::int64_t y0, std::int64_t x1, std::int64_t y1,
                                  std::int64_t stride);

// Pixel operations.
std::uint64_t glass_sample(const std::uint32_t* band, std::int64_t w, std::int64_t h,
                           std::int64_t shift, std::int64_t x, std::int64_t y);
std::uint64_t glass_tint_over(std::uint64_t lanes, std::uint32_t tint);
std::uint64_t glass_grain(std::uint64_t x, std::uint64_t y);
double glass_clamp(double v, double lo, double hi);
std::int64_t glass_iabs(std::int64_t v);
double glass_fabs(double v);
std::int64_t glass_now_ns();
