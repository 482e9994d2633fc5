// Images: borrowed straight-alpha RGBA pixels drawn into a destination rectangle at any
// scale. A shrunk image is area-averaged per destination pixel, an enlarged one sampled
// bilinearly; samples are alpha-weighted, and the sample's alpha becomes the coverage
// of a straight-colour blend (so the clip applies). A non-zero tint paints the image's
// alpha in the tint colour.
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/ui_records/ui_colour.h"

struct ImageView {
    const std::uint8_t* pixels;  // bytes R, G, B, A, straight alpha; borrowed
    std::int64_t width;
    std::int64_t height;
    std::int64_t stride;  // bytes per row
};

void image_view_clear(ImageView* v);
// Stride 0 means width x 4.
void image_view_init(ImageView* v, const std::uint8_t* pixels, std::int64_t width,
                     std::int64_t height, std::int64_t stride);
// Valid: pixels, positive width and height, and rows of at least width x 4 bytes.
bool image_view_valid(const ImageView* v);
std::int64_t image_view_width(const ImageView* v);
std::int64_t image_view_height(const ImageView* v);
// Colour word 0xAARRGGBB of pixel (x, y); 0 outside a valid view.
std::uint32_t image_pixel_at(const ImageView* v, std::uint64_t x, std::uint64_t y);
std::uint32_t image_byte_at(const std::uint8_t* bytes, std::uint64_t index);

// Destination rectangle of the image in the box: mode 0 stretch, 1 contain, other
// natural size; contained and natural images are centred.
void image_fit(const ImageView* v, std::uint64_t mode, double* out_x, double* out_y, double* out_w,
               double* out_h, double x, double y, double w, double h);
void image_draw_fit(Painter* p, const ImageView* v, std::uint64_t mode, std::uint32_t tint,
                    double x, double y, double w, double h);
// Draws the whole image scaled into the rectangle; edge pixels are drawn fully.
void image_draw(Painter* p, const ImageView* v, std::uint32_t tint, double x, double y, double w,
                double h);
// Samples of an image at one drawn size, kept by a caller that draws the same image at
// that size again and again (icons): cell (i, j) is the sample of the destination pixel
// i columns right of and j rows below an origin on whole pixels. The caller owns the
// storage (cols_max x rows_max words).
struct ImageCells {
    std::uint32_t* cells;
    std::int64_t cols_max, rows_max;
    std::int64_t cols, rows;  // filled extent
    double w, h;              // drawn size the samples are for
};
// Cells per side needed for a drawn side w (0 when w is not a usable size).
std::int64_t image_cells_side(double w);
// Samples v drawn at w x h into the cells; false (cells unchanged) if they do not fit.
bool image_cells_fill(ImageCells* cells, const ImageView* v, double w, double h);
// As image_draw, with the samples taken from cells filled for v at w x h when the origin
// lies on whole pixels (else, or outside the cells, sampled as image_draw does).
void image_draw_cells(Painter* p, const ImageView* v, const ImageCells* cells, std::uint32_t tint,
                      double x, double y, double w, double h);
std::uint32_t image_sample_area(const ImageView* v, double ua, double ub, double va, double vb);
// (u, v) in pixel-centre coordinates; edge pixels repeat.
std::uint32_t image_sample_bilinear(const ImageView* v, double u, double vv);

// A view over a bitmap record's pixels when loaded, else an empty view.
void image_view_of_image(ImageView* v, const UiBitmap* bitmap);
std::uint64_t ui_bitmap_loaded(const UiBitmap* b);
std::uint64_t ui_bitmap_w(const UiBitmap* b);
std::uint64_t ui_bitmap_h(const UiBitmap* b);

double image_min(double a, double b);
double image_max(double a, double b);
double image_floor(double v);
// v + 0.5 clamped to [0, 255] and truncated (NaN gives 0).
std::uint32_t image_round_u8(double v);
