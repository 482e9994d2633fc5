// The canvas: an RGBA pixel surface (bytes R, G, B, A in memory, premultiplied alpha,
// stride = width) with a stack of fractional clip rectangles, the single-pixel
// compositing rule every coverage-based drawing ends in, the fractional rectangle
// fill, and the compositing of a finished coverage raster.
//
// Colour words are straight 0xAARRGGBB. At this level an alpha byte of 0 draws
// nothing; the painter-level routines turn it into opaque before they get here.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/gpu_hooks.h"

struct Raster;

constexpr std::uint64_t CANVAS_CLIP_LEVELS = 16;
// Coverage at or above this counts as full.
constexpr double CANVAS_FULL = 0.999999;
// Coverage below this changes no byte of any pixel in blend mode 0: a byte moves by at
// most 255 x coverage < 1/4 before the + 0.5 of the rounding (the double form's errors
// are below 1e-12), so it rounds back to itself. Rasters leave such residues (1e-17)
// where contours cancel, inside rings and between glyph edges; blending them is skipped.
// Held over every byte combination in the canvas tests.
constexpr double CANVAS_NO_EFFECT = 1.0 / 1024.0;

struct Canvas {
    std::uint32_t* pixels;  // width x height words, row after row
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t byte_size;   // width x height x 4
    std::uint64_t valid;       // 1 when the pixels may be drawn
    std::uint64_t clip_level;  // index of the current clip entry, 0..15
    double clip_x0[CANVAS_CLIP_LEVELS];
    double clip_y0[CANVAS_CLIP_LEVELS];
    double clip_x1[CANVAS_CLIP_LEVELS];           // exclusive
    double clip_y1[CANVAS_CLIP_LEVELS];           // exclusive
    std::uint8_t* clip_mask[CANVAS_CLIP_LEVELS];  // width x height bytes (255 visible) or null
    std::uint32_t blend_mode;                     // 0 source-over, 1..7 separable modes
    GpuContext* gpu;                              // null: CPU drawing
};

// The runs of one coverage row, recorded once and replayed on identical rows.
constexpr std::uint64_t CANVAS_RUNS_MAX = 64;
struct SpanRuns {
    std::uint64_t count;  // 0..64; 65 = invalid (too many runs, or none recorded)
    std::uint32_t start[CANVAS_RUNS_MAX];
    std::uint32_t end[CANVAS_RUNS_MAX];
    double coverage[CANVAS_RUNS_MAX];
};

// Record lifecycle.
Canvas* canvas_clear_record(Canvas* c);
// Maps zero-filled owned pixels; false (canvas invalid) when the size does not fit or
// the mapping fails. Earlier pixels are not released; the GPU field is kept.
bool canvas_alloc(Canvas* c, std::uint64_t width, std::uint64_t height);
// Releases the masks of levels 0..current and the owned pixel buffer.
void canvas_free(Canvas* c);
std::uint64_t canvas_valid(const Canvas* c);
std::uint64_t canvas_width(const Canvas* c);
std::uint64_t canvas_height(const Canvas* c);
std::uint32_t* canvas_pixels(const Canvas* c);
void canvas_set_gpu(Canvas* c, GpuContext* ctx);
GpuContext* canvas_gpu(const Canvas* c);
// The canvas's GPU context, or null when the canvas draws on the CPU (always so while
// no backend is registered).
GpuContext* gpu_of_canvas(const Canvas* canvas);

// Colour words and pixel bytes.
constexpr std::uint32_t canvas_argb_a(std::uint32_t c) {
    return c >> 24;
}
constexpr std::uint32_t canvas_argb_r(std::uint32_t c) {
    return (c >> 16) & 0xFF;
}
constexpr std::uint32_t canvas_argb_g(std::uint32_t c) {
    return (c >> 8) & 0xFF;
}
constexpr std::uint32_t canvas_argb_b(std::uint32_t c) {
    return c & 0xFF;
}
inline std::uint32_t canvas_load_u8(const std::uint8_t* p) {
    return *p;
}
inline double canvas_load_unit(const std::uint8_t* p) {
    return *p / 255.0;
}
inline void canvas_store_u8(std::uint8_t* p, std::uint64_t v) {
    *p = static_cast<std::uint8_t>(v);
}
// v x 255 + 0.5, 0 when negative (or NaN), 255 when above 255, else truncated.
inline std::uint32_t canvas_unit_to_u8(double v) {
    const double b = v * 255.0 + 0.5;
    if (!(b >= 0.0)) return 0;
    if (b > 255.0) return 255;
    return static_cast<std::uint32_t>(b);
}
// The pixel word R, G, B, 255 of a colour word.
constexpr std::uint32_t canvas_opaque_word(std::uint32_t c) {
    return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The pixel word d under an opaque pixel word at coverage a / 255 for a in 1..254, in
// integers: each byte (w a + d (255 - a)) / 255 rounded half up, computed as
// (v + 128 + ((v + 128) >> 8)) >> 8, two bytes per 16-bit lane. These are the bytes
// canvas_blend_px gives for the colour at coverage a / 255.0 with blend mode 0 (the
// double form's rounding errors never reach a rounding boundary: v / 255 is at least
// 1 / 510 away from one); held to it over every (a, w, d) byte in the canvas tests.
inline std::uint32_t canvas_cover_u8(std::uint32_t d, std::uint32_t word, std::uint32_t a) {
    const std::uint32_t m = 0xFF00FF, ia = 255 - a;
    std::uint32_t rb = (word & m) * a + (d & m) * ia + 0x800080;
    std::uint32_t ga = ((word >> 8) & m) * a + ((d >> 8) & m) * ia + 0x800080;
    rb = ((rb + ((rb >> 8) & m)) >> 8) & m;
    ga = ((ga + ((ga >> 8) & m)) >> 8) & m;
    return rb | ga << 8;
}

// Compositing.
void canvas_blend_px(const Canvas* c, std::uint32_t* px, std::uint32_t colour, double cov);
void canvas_over_u8(std::uint32_t* px, std::uint32_t colour);
double canvas_blend_fn(std::uint32_t mode, double s, double b);
void canvas_put_px(const Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour,
                   double cov);
// The caller has applied the clip rectangle and keeps (x, y) inside the surface.
void canvas_put_px_masked(const Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour,
                          double cov);
// Blend without clip and without clamping the coverage; (x, y) inside the surface.
void canvas_blend_cov(const Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour,
                      double cov);

// Clip stack.
double canvas_clip_x0(const Canvas* c);
double canvas_clip_y0(const Canvas* c);
double canvas_clip_x1(const Canvas* c);
double canvas_clip_y1(const Canvas* c);
double canvas_clip_cov(const Canvas* c, std::uint64_t x, std::uint64_t y);
double canvas_span_overlap(double a0, double a1, double b0, double b1);
// Pushes the intersection with the current clip; false, with nothing changed, when the
// stack is full. A pop always drops the top level whoever pushed it, so after a refused
// push the caller must not pop: use CanvasClipScope, which pops only what it pushed.
bool canvas_push_clip(Canvas* c, double x0, double y0, double x1, double y1);
void canvas_pop_clip(Canvas* c);

// One clip level for the lifetime of a scope; popped at the end only when the push
// succeeded, so a refused push can never remove a level someone else pushed.
class CanvasClipScope {
public:
    CanvasClipScope(Canvas* c, double x0, double y0, double x1, double y1)
        : c_(c), pushed_(c != nullptr && canvas_push_clip(c, x0, y0, x1, y1)) {}
    ~CanvasClipScope() {
        if (pushed_) canvas_pop_clip(c_);
    }
    bool pushed() const { return pushed_; }
    CanvasClipScope(const CanvasClipScope&) = delete;
    CanvasClipScope& operator=(const CanvasClipScope&) = delete;

private:
    Canvas* c_;
    bool pushed_;
};
std::uint64_t canvas_floor_index(std::uint64_t limit, double v);
std::uint64_t canvas_ceil_index(std::uint64_t limit, double v);

// Antialiased fill of the fractional rectangle [x0, x1) x [y0, y1).
void canvas_fill_rect(Canvas* c, std::uint32_t colour, double x0, double y0, double x1, double y1);

// Coverage onto the canvas: composites a finished raster's covered box, raster column
// x at canvas column dx + x and row y at dy + y. Alpha 0 is not made opaque here.
void canvas_fill_coverage(Canvas* c, const Raster* r, std::int64_t dx, std::int64_t dy,
                          std::uint32_t colour);
void canvas_runs_record(SpanRuns* runs, const double* row, std::uint64_t from, std::uint64_t to,
                        bool opaque);
void canvas_runs_replay(const Canvas* c, std::uint32_t* dst, const SpanRuns* runs,
                        std::uint32_t colour, std::uint32_t opaque_word, bool opaque);
void canvas_blend_row(const Canvas* c, std::uint32_t* dst, const double* row, std::uint64_t from,
                      std::uint64_t to, std::uint32_t colour, std::uint32_t opaque_word,
                      bool opaque);
void canvas_over_unit(std::uint32_t* px, double r, double g, double b, double cov);

// The covered rows of a finished raster kept as runs, for drawing the same coverage
// again without the raster. A run holds cells of one coverage value, or cells all at or
// above CANVAS_FULL (kept as 1), and leaves out cells below CANVAS_NO_EFFECT: in blend
// mode 0 those are blended alike, so the runs stand for the cells only there.
struct CoverageRun {
    std::uint32_t start, end;  // raster columns, end exclusive
    double v;
};
struct CoverageRows {
    std::int64_t x0, y0, x1, y1;     // the covered box in raster cells, ends exclusive
    const std::uint32_t* row_first;  // per row from y0: its first run
    const std::uint32_t* row_count;  // and how many it has
    const CoverageRun* runs;
};
// Takes the runs of raster r's covered box: rows at row_first / row_count (at most rows
// rows), runs at runs (at most cap); the box and the runs used are written. False, with
// nothing kept, when it does not fit. Rows that read another row share its runs.
bool canvas_runs_take(const Raster* r, CoverageRun* runs, std::uint64_t cap,
                      std::uint32_t* row_first, std::uint32_t* row_count, std::uint64_t rows,
                      std::int64_t box[4], std::uint64_t* used);
// Kept runs draw exactly what the raster draws on this canvas: blend mode 0, no clip mask,
// clip edges on whole pixels (each pixel wholly inside the clip or wholly outside), CPU.
bool canvas_runs_usable(const Canvas* c);
// canvas_fill_coverage of the raster the runs were taken from, raster column x at canvas
// column dx + x, row y at dy + y; nothing on a canvas where runs are not usable.
void canvas_fill_runs(Canvas* c, const CoverageRows* rows, std::int64_t dx, std::int64_t dy,
                      std::uint32_t colour);
