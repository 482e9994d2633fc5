/*
 * Draws borrowed RGBA pixels, scaled, onto a painter's canvas. The three drawing entry points all
 * lead to draw_with, which cuts the rectangle to the canvas, picks one sampler for the whole image
 * from its scale and uses each sample's alpha as blend coverage. Both samplers weight colour by
 * alpha and divide it out again, so transparent pixels do not bleed their colour into neighbours.
 * image_cells_fill runs the same sampling ahead of time, and image_draw_cells reads those words
 * back when size and origin allow. A view must pass image_view_valid before its pixels are read.
 */
#include "lib/glim/canvas/image.h"

#include <cmath>

#include "lib/base/num.h"

namespace {

bool usable(const Painter* p) {
    return p != nullptr && p->ready != 0 && p->target != nullptr;
}

// Pixel of a valid view at in-range indices.
inline std::uint32_t pixel(const ImageView* v, std::int64_t x, std::int64_t y) {
    const std::uint8_t* q = v->pixels + y * v->stride + x * 4;
    // Bytes 10 20 30 FF (hex) become 0xFF102030. The casts come before the shifts because a byte
    // promoted to int could overflow when shifted left by 24.
    return static_cast<std::uint32_t>(q[3]) << 24 | static_cast<std::uint32_t>(q[0]) << 16 |
           static_cast<std::uint32_t>(q[1]) << 8 | q[2];
}

// Flooring comes before the conversion so that -0.5 goes to -1 and not to 0.
inline std::int64_t floor_i(double v) {
    return num_f64_to_i64(image_floor(v));
}

inline std::int64_t clamp_i(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Nothing is masked here, so each part must already be at most 255; the samplers pass results of
// image_round_u8.
inline std::uint32_t pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

}  // namespace

void image_view_clear(ImageView* v) {
    v->pixels = nullptr;
    v->width = v->height = v->stride = 0;
}

void image_view_init(ImageView* v, const std::uint8_t* pixels, std::int64_t width,
                     std::int64_t height, std::int64_t stride) {
    v->pixels = pixels;
    v->width = width;
    v->height = height;
    // A width too large to multiply by 4 is caught later by image_view_valid, which repeats the
    // product with an overflow check.
    v->stride = stride == 0 ? num_wrap_mul(width, 4) : stride;
}

bool image_view_valid(const ImageView* v) {
    if (v == nullptr || v->pixels == nullptr || v->width <= 0 || v->height <= 0) return false;
    std::int64_t row = 0, span = 0, total = 0;
    if (__builtin_mul_overflow(v->width, std::int64_t{4}, &row)) return false;
    // As row is positive here, this also rejects negative strides, so bottom-up images cannot be
    // described by a view.
    if (v->stride < row) return false;
    // The last byte read must be addressable from the start.
    if (__builtin_mul_overflow(v->height - 1, v->stride, &span)) return false;
    // The last row needs only its pixels, not a full stride: width 3, height 2, stride 16 spans 16
    // + 12 = 28 bytes. The real buffer size is unknown here, so the caller must supply at least
    // that much.
    return !__builtin_add_overflow(span, row, &total);
}

std::int64_t image_view_width(const ImageView* v) {
    return v->width;
}
std::int64_t image_view_height(const ImageView* v) {
    return v->height;
}

std::uint32_t image_pixel_at(const ImageView* v, std::uint64_t x, std::uint64_t y) {
    if (!image_view_valid(v)) return 0;
    // The indices are unsigned, so a negative value converted by a caller becomes huge and fails
    // the same upper-bound test.
    if (x >= static_cast<std::uint64_t>(v->width) || y >= static_cast<std::uint64_t>(v->height))
        return 0;
    return pixel(v, static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
}

std::uint32_t image_byte_at(const std::uint8_t* bytes, std::uint64_t index) {
    return bytes[index];
}

// If either argument is NaN the comparison fails and b is returned, as in image_max.
// image_sample_area relies on this by passing the image bound as b.
double image_min(double a, double b) {
    return a < b ? a : b;
}
double image_max(double a, double b) {
    return a > b ? a : b;
}

double image_floor(double v) {
    const double t = std::trunc(v);
    // trunc goes toward zero, so negative fractions need one step down: -1.25 gives -1, then -2.
    // NaN fails the comparison and stays NaN.
    return t > v ? t - 1.0 : t;
}

std::uint32_t image_round_u8(double v) {
    const double b = v + 0.5;
    // Written as a negated test so that NaN lands here too. Both range checks must precede the
    // cast, which is undefined for values that do not fit.
    if (!(b > 0.0)) return 0;
    if (b >= 255.0) return 255;
    return static_cast<std::uint32_t>(b);
}

void image_fit(const ImageView* v, std::uint64_t mode, double* out_x, double* out_y, double* out_w,
               double* out_h, double x, double y, double w, double h) {
    // Stretching returns before v is looked at, so v may be null in this mode.
    if (mode == 0) {
        *out_x = x;
        *out_y = y;
        *out_w = w;
        *out_h = h;
        return;
    }
    // An empty image has size 0 x 0 (no division by its size).
    const bool sized = v != nullptr && v->width > 0 && v->height > 0;
    const double iw = sized ? static_cast<double>(v->width) : 0.0;
    const double ih = sized ? static_cast<double>(v->height) : 0.0;
    double fw = iw, fh = ih;
    if (mode == 1) {
        // The smaller ratio makes both sides fit. A 200 x 100 image in a 100 x 100 box has ratios
        // 0.5 and 1, so it becomes 100 x 50 and is moved down by 25.
        double s = sized ? image_min(w / iw, h / ih) : 0.0;
        // A zero or negative box side ends as a 0 x 0 rectangle, which draw_with skips.
        if (!(s > 0.0)) s = 0.0;
        fw = iw * s;
        fh = ih * s;
    }
    *out_x = x + static_cast<double>(num_f64_to_i64((w - fw) / 2.0 + 0.5));
    *out_y = y + static_cast<double>(num_f64_to_i64((h - fh) / 2.0 + 0.5));
    *out_w = fw;
    *out_h = fh;
}

// Averages the source rectangle [ua, ub) x [va, vb), counting each pixel by the area of it that
// lies inside. Parts beyond the image are cut off and do not dilute the result.
std::uint32_t image_sample_area(const ImageView* v, double ua, double ub, double va, double vb) {
    if (!image_view_valid(v)) return 0;
    const double iw = static_cast<double>(v->width), ih = static_cast<double>(v->height);
    ua = image_max(ua, 0.0);
    ub = image_min(ub, iw);
    va = image_max(va, 0.0);
    vb = image_min(vb, ih);
    if (!(ua < ub) || !(va < vb)) return 0;
    const std::int64_t i0 = floor_i(va), j0 = floor_i(ua);
    // The small step back keeps an end lying exactly on a pixel edge from taking in the next
    // pixel: vb = 3.0 gives last row 2. For an end below 1e-7 the result is -1 and the loop does
    // not run.
    const std::int64_t i1 = clamp_i(floor_i(vb - 1e-7), -1, v->height - 1);
    const std::int64_t j1 = clamp_i(floor_i(ub - 1e-7), -1, v->width - 1);
    double area = 0.0, sr = 0.0, sg = 0.0, sb = 0.0, sa = 0.0;
    for (std::int64_t i = i0; i <= i1; ++i) {
        const double fi = static_cast<double>(i);
        // Overlap of pixel row i with the rectangle: for va = 0.5 and vb = 2, row 0 counts 0.5 and
        // row 1 counts 1.
        const double oy = image_min(vb, fi + 1.0) - image_max(va, fi);
        if (oy <= 0.0) continue;
        for (std::int64_t j = j0; j <= j1; ++j) {
            const double fj = static_cast<double>(j);
            const double ox = image_min(ub, fj + 1.0) - image_max(ua, fj);
            if (ox <= 0.0) continue;
            const double weight = ox * oy;
            const std::uint32_t c = pixel(v, j, i);
            area += weight;
            const double wa = weight * static_cast<double>(c >> 24) / 255.0;
            sr += wa * static_cast<double>((c >> 16) & 0xFF);
            sg += wa * static_cast<double>((c >> 8) & 0xFF);
            sb += wa * static_cast<double>(c & 0xFF);
            sa += wa;
        }
    }
    // With no alpha gathered there is no colour to recover, and the divisions by sa below would be
    // by zero.
    if (area <= 0.0 || sa <= 0.0) return 0;
    // Alpha is averaged over the area, colour over the alpha. One opaque red and one transparent
    // pixel of equal weight give sa / area = 0.5, so alpha 128, while red stays 255.
    return pack(image_round_u8(sa / area * 255.0), image_round_u8(sr / sa), image_round_u8(sg / sa),
                image_round_u8(sb / sa));
}

std::uint32_t image_sample_bilinear(const ImageView* v, double u, double vv) {
    if (!image_view_valid(v)) return 0;
    // Whole u is the centre of a pixel here. u = 1.25 takes 0.75 of column 1 and 0.25 of column 2.
    const double x0 = image_floor(u), y0 = image_floor(vv);
    const double fx = u - x0, fy = vv - y0;
    // Limiting the index first keeps ix + 1 from overflowing. One step outside the image is
    // enough, since the taps are clamped to the edge pixel afterwards.
    const std::int64_t ix = clamp_i(num_f64_to_i64(x0), -1, v->width);
    const std::int64_t iy = clamp_i(num_f64_to_i64(y0), -1, v->height);
    const double wt[4] = {(1.0 - fx) * (1.0 - fy), fx * (1.0 - fy), (1.0 - fx) * fy, fx * fy};
    const std::int64_t tx[4] = {ix, ix + 1, ix, ix + 1};
    const std::int64_t ty[4] = {iy, iy, iy + 1, iy + 1};
    double sr = 0.0, sg = 0.0, sb = 0.0, sa = 0.0;
    for (int k = 0; k < 4; ++k) {
        // Skips taps that add nothing, and also NaN weights from a non-finite u or vv, which then
        // yield 0.
        if (!(wt[k] > 0.0)) continue;
        const std::uint32_t c =
            pixel(v, clamp_i(tx[k], 0, v->width - 1), clamp_i(ty[k], 0, v->height - 1));
        const double wa = wt[k] * static_cast<double>(c >> 24) / 255.0;
        sa += wa;
        sr += wa * static_cast<double>((c >> 16) & 0xFF);
        sg += wa * static_cast<double>((c >> 8) & 0xFF);
        sb += wa * static_cast<double>(c & 0xFF);
    }
    if (sa <= 0.0) return 0;
    // The four weights sum to 1, so sa is already the average alpha and needs no division by an
    // area.
    return pack(image_round_u8(sa * 255.0), image_round_u8(sr / sa), image_round_u8(sg / sa),
                image_round_u8(sb / sa));
}

namespace {

// Sample of the destination pixel whose left edge lies dx and top edge dy from the
// rectangle's origin, in image units per destination pixel sx, sy.
inline std::uint32_t sample_at(const ImageView* v, bool shrunk, double sx, double sy, double dx0,
                               double dx1, double dy0, double dy1) {
    const double ua = dx0 * sx, ub = dx1 * sx;
    const double va = dy0 * sy, vb = dy1 * sy;
    // The bilinear sampler counts from pixel centres, hence the - 0.5. At double size, destination
    // pixel 0 covers 0 to 0.5 of the image; its middle 0.25 becomes -0.25, and both columns clamp
    // to column 0.
    return shrunk ? image_sample_area(v, ua, ub, va, vb)
                  : image_sample_bilinear(v, (ua + ub) / 2.0 - 0.5, (va + vb) / 2.0 - 0.5);
}

// Whole numbers well inside the exact range of doubles: pixel minus origin is exact.
inline bool whole(double v) {
    return v == image_floor(v) && v > -1e12 && v < 1e12;
}

void draw_with(Painter* p, const ImageView* v, const ImageCells* cells, std::uint32_t tint,
               double x, double y, double w, double h) {
    // The negated comparisons reject NaN sizes as well as zero and negative ones.
    if (!usable(p) || !image_view_valid(v) || !(w > 0.0) || !(h > 0.0)) return;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
    Canvas* c = p->target;
    const double W = static_cast<double>(c->width), H = static_cast<double>(c->height);
    std::int64_t px0 = floor_i(image_max(x, 0.0));
    // Acts as a ceiling that ignores overhangs under about a millionth: an end of 10.0 gives 10,
    // 10.3 gives 11. Rounding noise thus adds no extra column.
    std::int64_t px1 = floor_i(image_min(x + w, W) + 0.999999);
    std::int64_t py0 = floor_i(image_max(y, 0.0));
    std::int64_t py1 = floor_i(image_min(y + h, H) + 0.999999);
    if (px0 >= px1 || py0 >= py1) return;
    // Cells hold the samples of this image at this size for an origin on whole pixels.
    if (cells != nullptr && (cells->w != w || cells->h != h || !whole(x) || !whole(y)))
        cells = nullptr;
    // Whole-pixel origin, so that px - ox and py - oy index the cells. Cells carry no link to
    // their image: a caller that changes the pixels must refill them, as only size and origin are
    // compared.
    const std::int64_t ox = cells != nullptr ? num_f64_to_i64(x) : 0;
    const std::int64_t oy = cells != nullptr ? num_f64_to_i64(y) : 0;
    GpuContext* g = gpu_of_canvas(c);
    // cpu_begin and cpu_end must be paired and get the same box. The clip narrowing and its early
    // return below run only when g is null, so neither can break the pair; keep any new return out
    // of the GPU case.
    if (g != nullptr) gpu_hooks()->cpu_begin(g, c, px0, py0, px1, py1);
    const double sx = static_cast<double>(v->width) / w;
    const double sy = static_cast<double>(v->height) / h;
    // Shrinking on one axis selects area averaging for both: a 100 x 10 image drawn at 50 x 20 has
    // sx = 2 and sy = 0.5 and is averaged.
    const bool shrunk = sx > 1.0 || sy > 1.0;
    // The tint's own alpha is replaced by 255. Zero means no tint, so black has to be passed with
    // some alpha bit set, such as 0xFF000000.
    const std::uint32_t tint_word = tint != 0 ? (tint | 0xFF000000u) : 0;
    // Pixels wholly inside an unmasked clip rectangle have clip coverage exactly 1: they
    // are blended directly, as canvas_put_px would blend them.
    const std::uint64_t l = c->clip_level;
    const bool direct = g == nullptr && c->valid != 0 && c->clip_mask[l] == nullptr;
    // Every colour drawn is opaque; with blend mode 0 a sample's alpha byte a is blended
    // in integers (canvas_cover_u8, the same bytes as canvas_blend_px at a / 255.0).
    const bool bytes = c->blend_mode == 0;
    const double cx0 = c->clip_x0[l], cx1 = c->clip_x1[l];
    const double cy0 = c->clip_y0[l], cy1 = c->clip_y1[l];
    if (g == nullptr) {
        // Pixels whose square misses the clip rectangle get no coverage from it and are
        // left as they are: only the others are visited.
        const std::int64_t kx0 = floor_i(image_max(cx0, 0.0)), ky0 = floor_i(image_max(cy0, 0.0));
        // Rounded up so that a partly covered last column is still visited: a clip end of 10.2
        // gives 11, keeping column 10.
        const std::int64_t kx1 = floor_i(std::ceil(image_min(cx1, W)));
        const std::int64_t ky1 = floor_i(std::ceil(image_min(cy1, H)));
        if (px0 < kx0) px0 = kx0;
        if (px1 > kx1) px1 = kx1;
        if (py0 < ky0) py0 = ky0;
        if (py1 > ky1) py1 = ky1;
        if (px0 >= px1 || py0 >= py1) return;
    }
    for (std::int64_t py = py0; py < py1; ++py) {
        const double fy = static_cast<double>(py);
        const std::int64_t j = py - oy;
        const bool row_cached = cells != nullptr && j >= 0 && j < cells->rows;
        // A row cut by the clip edge needs fractional coverage and goes through canvas_put_px.
        // With cy0 = 2.5, row 2 does so and row 3 can be written directly.
        const bool row_direct = direct && fy >= cy0 && fy + 1.0 <= cy1;
        std::uint32_t* row =
            row_direct ? c->pixels + py * static_cast<std::int64_t>(c->width) : nullptr;
        for (std::int64_t px = px0; px < px1; ++px) {
            const double fx = static_cast<double>(px);
            const std::int64_t i = px - ox;
            // Cells are stored cells->cols to a row. Pixels beyond the filled extent are sampled
            // on the spot.
            const std::uint32_t s =
                row_cached && i >= 0 && i < cells->cols
                    ? cells->cells[j * cells->cols + i]
                    : sample_at(v, shrunk, sx, sy, fx - x, fx + 1.0 - x, fy - y, fy + 1.0 - y);
            const std::uint32_t a = s >> 24;
            if (a == 0) continue;
            // The sample's alpha is passed as coverage, so the colour is made opaque; keeping its
            // alpha would apply it twice.
            const std::uint32_t col = tint != 0 ? tint_word : (s | 0xFF000000u);
            if (row_direct && fx >= cx0 && fx + 1.0 <= cx1) {
                if (!bytes)
                    canvas_blend_px(c, row + px, col, static_cast<double>(a) / 255.0);
                else if (a == 255)
                    row[px] = canvas_opaque_word(col);
                else
                    row[px] = canvas_cover_u8(row[px], canvas_opaque_word(col), a);
            } else
                canvas_put_px(c, static_cast<std::uint64_t>(px), static_cast<std::uint64_t>(py),
                              col, static_cast<double>(a) / 255.0);
        }
    }
    if (g != nullptr) gpu_hooks()->cpu_end(g, c, px0, py0, px1, py1);
}

}  // namespace

void image_draw(Painter* p, const ImageView* v, std::uint32_t tint, double x, double y, double w,
                double h) {
    draw_with(p, v, nullptr, tint, x, y, w, h);
}

// One cell more than the rounded-up side: 16 gives 17, 16.5 gives 18.
std::int64_t image_cells_side(double w) {
    // NaN fails the first test, and the upper bound keeps the conversion in range.
    if (!(w > 0.0) || !(w < 1e12)) return 0;
    return floor_i(w + 0.999999) + 1;
}

bool image_cells_fill(ImageCells* cells, const ImageView* v, double w, double h) {
    const std::int64_t cols = image_cells_side(w), rows = image_cells_side(h);
    // All checks come before the first write, so a refusal leaves earlier samples usable.
    if (!image_view_valid(v) || cols == 0 || rows == 0 || cells->cells == nullptr ||
        cols > cells->cols_max || rows > cells->rows_max)
        return false;
    // Scale and sampler choice must stay the same as in draw_with, or cached pixels would differ
    // from those sampled directly.
    const double sx = static_cast<double>(v->width) / w;
    const double sy = static_cast<double>(v->height) / h;
    const bool shrunk = sx > 1.0 || sy > 1.0;
    for (std::int64_t j = 0; j < rows; ++j) {
        const double fy = static_cast<double>(j);
        for (std::int64_t i = 0; i < cols; ++i) {
            const double fx = static_cast<double>(i);
            cells->cells[j * cols + i] = sample_at(v, shrunk, sx, sy, fx, fx + 1.0, fy, fy + 1.0);
        }
    }
    // Recorded unrounded, since draw_with accepts the cells only if w and h compare exactly equal.
    cells->cols = cols;
    cells->rows = rows;
    cells->w = w;
    cells->h = h;
    return true;
}

// v must still be the image the cells were filled from: its size sets the scale, and it is sampled
// wherever the cells do not apply.
void image_draw_cells(Painter* p, const ImageView* v, const ImageCells* cells, std::uint32_t tint,
                      double x, double y, double w, double h) {
    draw_with(p, v, cells, tint, x, y, w, h);
}

void image_draw_fit(Painter* p, const ImageView* v, std::uint64_t mode, std::uint32_t tint,
                    double x, double y, double w, double h) {
    if (!image_view_valid(v)) return;
    double fx = 0.0, fy = 0.0, fw = 0.0, fh = 0.0;
    image_fit(v, mode, &fx, &fy, &fw, &fh, x, y, w, h);
    // Only the fitted rectangle is passed on, so a natural-size image larger than the box is drawn
    // past the box's edges.
    image_draw(p, v, tint, fx, fy, fw, fh);
}

void image_view_of_image(ImageView* v, const UiBitmap* b) {
    // Cleared first, so each early return leaves an empty view that image_view_valid rejects.
    image_view_clear(v);
    if (b == nullptr || b->loaded == 0 || b->pixels == nullptr) return;
    // Sizes that do not fit the view's signed fields give an empty view.
    constexpr std::uint64_t MAX_SIDE = static_cast<std::uint64_t>(INT64_MAX) / 4;
    if (b->width == 0 || b->height == 0 || b->width > MAX_SIDE || b->height > MAX_SIDE) return;
    const auto w = static_cast<std::int64_t>(b->width);
    // The view points into the bitmap's own pixels with tightly packed rows, so it must not be
    // used after they are freed. The MAX_SIDE check keeps w * 4 from overflowing.
    image_view_init(v, b->pixels, w, static_cast<std::int64_t>(b->height), w * 4);
}

std::uint64_t ui_bitmap_loaded(const UiBitmap* b) {
    return b != nullptr ? b->loaded : 0;
}
// Reports the recorded width even when the bitmap is not loaded; ui_bitmap_h does the same for the
// height.
std::uint64_t ui_bitmap_w(const UiBitmap* b) {
    return b != nullptr ? b->width : 0;
}
std::uint64_t ui_bitmap_h(const UiBitmap* b) {
    return b != nullptr ? b->height : 0;
}
