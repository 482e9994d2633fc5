/*
 * Maps linear progress to eased progress and blends colours by a progress value. The constructors
 * fill every field of an Easing by starting from ease_init, so ease_eval can pick a curve by type
 * alone. Cubic curves take two steps: ease_bezier_solve finds the parameter whose x is the
 * progress, then y is read at that parameter. No state is kept between calls.
 */
#include "lib/glim/scene/ease.h"

#include <cmath>

namespace {

double clamp01(double x) {
    if (!(x > 0)) return 0;  // NaN too
    return x < 1 ? x : 1;
}

// The end points are fixed at 0 and 1, so their terms reduce to nothing and t * t * t.
double bezier(double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double bezier_slope(double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

}  // namespace

Easing ease_init() {
    Easing e;
    e.type = EASE_LINEAR;
    e.x1 = 0;
    e.y1 = 0;
    e.x2 = 1;
    e.y2 = 1;
    e.steps = 1;
    e.mass = 1;
    e.stiffness = 100;
    e.damping = 10;
    return e;
}

Easing ease_bezier(std::int32_t type, double x1, double y1, double x2, double y2) {
    Easing e = ease_init();
    e.type = type;
    e.x1 = x1;
    e.y1 = y1;
    e.x2 = x2;
    e.y2 = y2;
    return e;
}

Easing ease_preset(std::int32_t type) {
    switch (type) {
        case EASE_IN:
            return ease_bezier(EASE_IN, 0.42, 0, 1, 1);
        case EASE_OUT:
            return ease_bezier(EASE_OUT, 0, 0, 0.58, 1);
        case EASE_IN_OUT:
            return ease_bezier(EASE_IN_OUT, 0.42, 0, 0.58, 1);
        default:
            return ease_init();
    }
}

Easing ease_out() {
    return ease_bezier(EASE_OUT, 0, 0, 0, 1);
}

double ease_bezier_solve(double x1, double x2, double x) {
    if (!(x > 0)) return 0;
    if (x >= 1) return 1;
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double err = bezier(x1, x2, t) - x;
        if (std::fabs(err) < 1e-9) return t;
        const double slope = bezier_slope(x1, x2, t);
        // A nearly flat curve would throw the Newton step far off, so bisection takes over, as it
        // does after eight steps without convergence.
        if (std::fabs(slope) < 1e-6) break;
        t = clamp01(t - err / slope);
    }
    // Forty halvings narrow the bracket to about 1e-12. This relies on x rising with the
    // parameter, which holds while x1 and x2 lie in 0..1.
    double lo = 0, hi = 1, mid = 0.5;
    for (int i = 0; i < 40; ++i) {
        mid = (lo + hi) * 0.5;
        if (x > bezier(x1, x2, mid))
            lo = mid;
        else
            hi = mid;
    }
    return mid;
}

double ease_spring(double m, double k, double c, double t) {
    if (!(m > 0)) m = 1;
    if (!(k > 0)) k = 1;
    const double w = std::sqrt(k / m);
    const double z = c / (2 * std::sqrt(k * m));
    // The band around z = 1 has its own formula because wd, and r1 - r2 further down, approach
    // zero there and are divisors. The initial values (1, 100, 10) give w = 10 and z = 0.5, so
    // that spring overshoots and the result can exceed 1.
    if (z < 0.999999) {
        const double wd = w * std::sqrt(1 - z * z);
        return 1 - std::exp(-z * w * t) * (std::cos(wd * t) + (z * w / wd) * std::sin(wd * t));
    }
    if (z <= 1.000001) return 1 - std::exp(-w * t) * (1 + w * t);
    const double g = std::sqrt(z * z - 1);
    const double r1 = -w * (z - g), r2 = -w * (z + g);
    return 1 - ((-r2 / (r1 - r2)) * std::exp(r1 * t) + (r1 / (r1 - r2)) * std::exp(r2 * t));
}

double ease_eval(const Easing* e, double x) {
    x = clamp01(x);
    switch (e->type) {
        case EASE_LINEAR:
            return x;
        case EASE_STEPS: {
            // No steps: the curve is at its end at once rather than dividing by zero.
            if (e->steps <= 0) return 1;
            const double n = static_cast<double>(e->steps);
            // With 4 steps, x = 0.6 gives floor(2.4) / 4 = 0.5; the value 1 is reached at x = 1.
            const double v = std::floor(x * n) / n;
            return v < 1 ? v : 1;
        }
        case EASE_SPRING:
            return ease_spring(e->mass, e->stiffness, e->damping, x);
        default:
            return bezier(e->y1, e->y2, ease_bezier_solve(e->x1, e->x2, x));
    }
}

std::uint32_t ease_pack_channel(double v) {
    double b = v * 255 + 0.5;
    if (!(b > 0)) b = 0;
    if (b > 255) b = 255;
    return static_cast<std::uint32_t>(b);
}

std::uint32_t ease_lerp_argb(std::uint32_t a, std::uint32_t b, double t) {
    t = clamp01(t);
    const double aa = ((a >> 24) & 0xFF) / 255.0, ab = ((b >> 24) & 0xFF) / 255.0;
    const double alpha = aa + (ab - aa) * t;
    if (!(alpha > 0)) return 0;
    std::uint32_t out = ease_pack_channel(alpha) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double ca = ((a >> shift) & 0xFF) / 255.0, cb = ((b >> shift) & 0xFF) / 255.0;
        // Channels are weighted by their alpha, mixed, then divided by the mixed alpha. Halfway
        // from 0x00000000 to 0xFFFF0000 this gives 0x80FF0000: the red stays full instead of
        // darkening toward the transparent end's black.
        const double v = (ca * aa + (cb * ab - ca * aa) * t) / alpha;
        out |= ease_pack_channel(v) << shift;
    }
    return out;
}
