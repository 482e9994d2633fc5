/*
 * Paints a rounded box's soft shadow straight into canvas pixels, or passes the call on when the
 * canvas belongs to a GPU context. The shadow routine first reduces its area to a whole-pixel box,
 * then evaluates an approximate distance at each pixel centre, turns it into a coverage from 0 to
 * 1 and blends the colour with that. The box clipping, rounding and single-pixel blend are also
 * exported for use on their own.
 */
#include "lib/glim/canvas/effect.h"

#include <cmath>

#include "lib/base/num.h"

std::int64_t effect_round(double v) {
    return num_f64_to_i64(std::round(v));
}
std::int64_t effect_floor(double v) {
    return num_f64_to_i64(std::floor(v));
}
std::int64_t effect_ceil(double v) {
    return num_f64_to_i64(std::ceil(v));
}

// In a corner the true length of (mx, my) is replaced by the larger part plus 0.414 of the
// smaller: 3 and 4 give 5.242 instead of 5. Along an axis it is exact. Inside the straight part
// both are 0 and the larger negative offset counts.
double rbox_q(double px, double py, double cx, double cy, double hx, double hy, double r) {
    const double qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    const double mx = qx > 0.0 ? qx : 0.0, my = qy > 0.0 ? qy : 0.0;
    const double hi = mx > my ? mx : my, lo = mx > my ? my : mx;
    const double in = qx > qy ? qx : qy;
    return hi + 0.414 * lo + (in < 0.0 ? in : 0.0) - r;
}

namespace {

inline void over_px(std::uint32_t* px, std::uint32_t colour, double cov) {
    const double av = static_cast<double>(colour >> 24) * cov + 0.5;
    // The 0.5 is already added, so an alpha below one half draws nothing; the negated test also
    // drops NaN.
    if (!(av >= 1.0)) return;
    const std::uint64_t a = av >= 255.0 ? 255 : static_cast<std::uint64_t>(av);
    // Source in pixel byte order R, G, B, A(255).
    const std::uint64_t src =
        0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    if (a >= 255) {
        *px = static_cast<std::uint32_t>(src);
        return;
    }
    // Two bytes per lane pair: R with B, G with A; each lane is v / 255 rounded half up.
    const std::uint64_t dst = *px, ia = 255 - a;
    const std::uint64_t m = 0xFF00FF;
    // The two weights add up to 255, so a lane holds at most 255 x 255 + 128 = 65153 and cannot
    // carry into its neighbour.
    std::uint64_t rb = (src & m) * a + (dst & m) * ia + 0x800080;
    std::uint64_t ga = ((src >> 8) & m) * a + ((dst >> 8) & m) * ia + 0x800080;
    // Divides by 255 without a division: 200 at alpha 128 over 100 sums to 38428 with the rounding
    // term, and (38428 + 150) >> 8 is 150.
    rb = ((rb + ((rb >> 8) & m)) >> 8) & m;
    ga = ((ga + ((ga >> 8) & m)) >> 8) & m;
    *px = static_cast<std::uint32_t>(rb | ga << 8);
}

}  // namespace

void effect_over(std::uint32_t* px, std::uint32_t colour, double cov) {
    over_px(px, colour, cov);
}

bool effect_clip_box(const Canvas* c, std::int64_t* x0, std::int64_t* y0, std::int64_t* x1,
                     std::int64_t* y1, double x, double y, double w, double h) {
    std::int64_t a = effect_round(x), b = effect_round(y);
    std::int64_t e = effect_round(x + w), f = effect_round(y + h);
    const std::int64_t W = num_f64_to_i64(static_cast<double>(c->width));
    const std::int64_t H = num_f64_to_i64(static_cast<double>(c->height));
    if (a < 0) a = 0;
    if (b < 0) b = 0;
    if (e > W) e = W;
    if (f > H) f = H;
    // The clip is rounded inwards, so a pixel that it covers only in part is left out.
    const std::int64_t cx0 = effect_ceil(canvas_clip_x0(c)), cy0 = effect_ceil(canvas_clip_y0(c));
    const std::int64_t cx1 = effect_floor(canvas_clip_x1(c));
    const std::int64_t cy1 = effect_floor(canvas_clip_y1(c));
    if (cx0 > a) a = cx0;
    if (cy0 > b) b = cy0;
    if (cx1 < e) e = cx1;
    if (cy1 < f) f = cy1;
    *x0 = a;
    *y0 = b;
    *x1 = e;
    *y1 = f;
    return e > a && f > b;
}

void effect_shadow_rrect(Painter* p, std::uint32_t colour, double x, double y, double w, double h,
                         double r, double lift, double blur) {
    // A painter that was never opened has no target to draw on.
    if (p == nullptr || p->ready == 0 || p->target == nullptr) return;
    Canvas* c = p->target;
    if (GpuContext* g = gpu_of_canvas(c)) {
        gpu_hooks()->shadow_rrect(g, colour, x, y, w, h, r, lift, blur);
        return;
    }
    // The negated tests also stop NaN sizes, and a positive blur keeps the later division by span
    // valid.
    if (!(w > 0.0) || !(h > 0.0) || !(blur > 0.0)) return;
    if (c->valid == 0 || (colour >> 24) == 0) return;
    double rr = 0.0;
    if (w > h) {
        rr = r < h / 2.0 ? r : h / 2.0;
    } else {
        rr = r < w / 2.0 ? r : w / 2.0;
    }
    const double left = static_cast<double>(effect_floor(x - blur));
    const double top = static_cast<double>(effect_floor(y + h / 2.0));
    const double bw = static_cast<double>(effect_ceil(x + w + blur)) - left;
    const double bh = static_cast<double>(effect_ceil(y + lift + h + blur)) - top;
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!effect_clip_box(c, &x0, &y0, &x1, &y1, left, top, bw, bh)) return;
    const double cx = x + w / 2.0, cy0 = y + h / 2.0, cy1 = y + lift + h / 2.0;
    const double hx = w / 2.0 - rr, hy = h / 2.0 - rr;
    // These columns lie clear of the corners. On an inner row, with a radius of 0 or more, the
    // distance test below would reject each of them, so jumping over the run only saves time.
    const std::int64_t skip0 = effect_ceil(x + rr + 1.0), skip1 = effect_floor(x + w - rr - 1.0);
    const double half_blur = blur / 2.0, span = 1.5 * blur;
    for (std::int64_t py = y0; py < y1; ++py) {
        const double fy = static_cast<double>(py) + 0.5;
        const bool inner_row = y + 1.0 < fy && fy < y + h - 1.0;
        std::uint32_t* row = c->pixels + static_cast<std::uint64_t>(py) * c->width;
        for (std::int64_t px = x0; px < x1; ++px) {
            if (inner_row && px >= skip0 && px < skip1) {
                // The loop's own increment then lands on skip1.
                px = skip1 - 1;
                continue;
            }
            const double fx = static_cast<double>(px) + 0.5;
            if (rbox_q(fx, fy, cx, cy0, hx, hy, rr) < -1.0) continue;
            const double d = rbox_q(fx, fy, cx, cy1, hx, hy, rr);
            // Maps distances from -blur / 2 to blur onto 0..1. With blur 8, a distance of 2 gives
            // t = 6 / 12 = 0.5 and a coverage of 0.5.
            double t = (d + half_blur) / span;
            if (!(t < 1.0)) continue;
            if (t < 0.0) t = 0.0;
            const double s = 1.0 - t * t * (3.0 - 2.0 * t);
            over_px(row + px, colour, s);
        }
    }
}
