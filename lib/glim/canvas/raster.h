// The coverage rasteriser: outlines of line segments and quadratic and cubic curves
// become antialiased per-pixel coverage by signed-area accumulation. Each segment adds
// to the cells of the rows it crosses the signed area it sweeps to its right; a running
// sum along each row gives the winding coverage, min(|sum|, 1) (nonzero rule).
//
// The raster covers one box of pixels at a time, set per shape. The cell buffer is
// borrowed and reused: only the cells a shape touched are cleared at the next reset,
// and the buffer is zeroed lazily up to a high-water mark.
//
// One shape: raster_reset, segments (a closed path), raster_finish or
// raster_finish_flat, then reads or compositing.
#pragma once

#include <cstdint>

// Segments spanning more rows than this are tracked one by one for clearing.
constexpr std::uint64_t RASTER_TALL_ROWS = 8;
constexpr std::uint64_t RASTER_TALL_MAX = 5;
constexpr std::uint64_t RASTER_REST_MAX = 4;

struct Raster {
    double* cells;           // not owned
    std::uint64_t capacity;  // bytes
    std::uint64_t width;     // columns of the current box
    std::uint64_t height;    // rows
    std::uint64_t stride;    // width + 2 after a reset; width for ready-made coverage
    double origin_x;         // canvas x of column 0
    double origin_y;         // canvas y of row 0
    std::uint64_t valid;     // 1 when the box fits the buffer
    std::uint64_t cleared;   // cells from the start known to be zero outside the dirty box
    std::uint64_t dirty_stride;
    std::uint64_t dirty_x0, dirty_y0, dirty_x1, dirty_y1;  // written since the last clear
    std::uint64_t fin_x0, fin_y0, fin_x1, fin_y1;          // holding finished coverage
    std::uint64_t finished;
    std::uint64_t flat_first, flat_end, source_row;  // rows [first, end) read source_row
    // Finer bookkeeping of what the dirty box holds, so that clearing can skip cells known
    // to be zero: rows a flat finish never summed hold only what segments wrote there,
    // which is the boxes of the tall segments plus a few boxes of everything else.
    std::uint64_t tall_count;
    std::uint64_t tall[RASTER_TALL_MAX][4];  // y0, y1, x0, x1 of tall segments
    std::uint64_t rest_count;
    std::uint64_t rest[RASTER_REST_MAX][4];  // boxes of all other writes, by row bands
    // Touched extent of recent short runs of segments not yet recorded above (raster
    // coordinates: x from, x to, y from, y to; none while y from >= y to): runs whose
    // rows touch gather here and are recorded once, before anything reads the boxes.
    double pending[4];
};
// The font system keeps its raster in a 512-byte record slot.
static_assert(sizeof(Raster) <= 512, "Raster must fit the font system's record slot");

void raster_init(Raster* r);
// (w + 2) x h x 8; the largest value when that does not fit (no buffer holds it).
std::uint64_t raster_cells_bytes(std::uint64_t w, std::uint64_t h);
void raster_attach(Raster* r, double* cells, std::uint64_t capacity);
// Presents ready-made coverage (w x h values, stride w) as a finished raster, for reading.
void raster_attach_box(Raster* r, double* cells, std::uint64_t w, std::uint64_t h);
// Starts a new box of w x h pixels with column 0, row 0 at canvas (ox, oy); false when
// it does not fit the buffer. An empty box takes no segments.
bool raster_reset(Raster* r, std::uint64_t w, std::uint64_t h, double ox, double oy);

// Segments and curves in canvas coordinates (the origin is subtracted).
void raster_line_to(Raster* r, double x0, double y0, double x1, double y1);
void raster_quad(Raster* r, double x0, double y0, double cx, double cy, double x1, double y1);
void raster_cubic(Raster* r, double x0, double y0, double c1x, double c1y, double c2x, double c2y,
                  double x1, double y1);
std::uint64_t raster_curve_steps(double len);
// A run of lines and quadratic curves in canvas coordinates, drawn as raster_line_to and
// raster_quad draw each in turn (same cells, same box), with the per-call work done once.
constexpr std::uint64_t RASTER_LINE = 0;
constexpr std::uint64_t RASTER_QUAD = 1;
struct RasterPiece {
    std::uint64_t kind;  // RASTER_LINE (cx, cy unused) or RASTER_QUAD
    double x0, y0, cx, cy, x1, y1;
};
void raster_path(Raster* r, const RasterPiece* pieces, std::uint64_t count);
// One segment in raster coordinates. Horizontal and non-finite segments add nothing.
void raster_line(Raster* r, double x0, double y0, double x1, double y1);
// One segment part inside one row, xa <= xb; additions outside the row's cells are dropped.
void raster_accumulate(Raster* r, std::uint64_t row, double xa, double xb, double d);

void raster_finish(Raster* r);
// Finishes all rows; rows first+1 .. end-1 are not summed and read row first.
void raster_finish_flat(Raster* r, std::uint64_t first, std::uint64_t end);
// Finishes all rows and hands the coverage of the whole box out as bytes,
// trunc(c x 255 + 0.5), row y at out + y x pitch, leaving the cells clear (the raster
// then holds nothing, as after a reset). False for an invalid or already finished raster.
bool raster_finish_bytes(Raster* r, std::uint8_t* out, std::uint64_t pitch);
void raster_finish_row(Raster* r, std::uint64_t row, std::uint64_t* out_first,
                       std::uint64_t* out_end, std::uint64_t* out_scanned);

// The covered box (all 0 when empty).
std::uint64_t raster_box_x0(const Raster* r);
std::uint64_t raster_box_y0(const Raster* r);
std::uint64_t raster_box_x1(const Raster* r);
std::uint64_t raster_box_y1(const Raster* r);
// Finished box when finished, else dirty box.
std::uint64_t raster_box_x0_raw(const Raster* r);
std::uint64_t raster_box_y0_raw(const Raster* r);
std::uint64_t raster_box_x1_raw(const Raster* r);
std::uint64_t raster_box_y1_raw(const Raster* r);
void raster_mark_dirty(Raster* r, std::uint64_t y0, std::uint64_t y1, std::uint64_t x0,
                       std::uint64_t x1);
// Records coverage written straight into the cells (glyph masks).
void raster_mark_finished(Raster* r, std::uint64_t x0, std::uint64_t y0, std::uint64_t x1,
                          std::uint64_t y1);
void raster_clear_dirty(Raster* r);
void raster_zero(double* cells, std::uint64_t bytes);

// Reads. raster_row needs row < height.
const double* raster_row(const Raster* r, std::uint64_t row);
double raster_cov_at(const Raster* r, std::uint64_t x, std::uint64_t y);
std::uint64_t raster_row_alias(const Raster* r, std::uint64_t row);
bool raster_is_alias_row(const Raster* r, std::uint64_t row);
std::uint64_t raster_valid(const Raster* r);
std::uint64_t raster_width(const Raster* r);
std::uint64_t raster_height(const Raster* r);

// floor(x + 0.5); 0 when x is NaN or |x| > 9e15.
std::int64_t raster_round(double x);
