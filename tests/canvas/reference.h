// A plain per-pixel double-precision reference of the canvas formulas, written
// independently of the library's fast paths: one pixel at a time, bytes in, bytes out,
// no integer shortcuts, no caches, no runs. The fast paths are held to it bit for bit.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/raster.h"

namespace ref {

inline std::uint8_t u8(double v) {
    const double b = v * 255.0 + 0.5;
    if (b < 0.0) return 0;
    if (b > 255.0) return 255;
    return static_cast<std::uint8_t>(b);
}

inline double blend_fn(std::uint32_t mode, double s, double b) {
    switch (mode) {
        case 1:
            return s * b;
        case 2:
            return s + b - s * b;
        case 3:
            return b <= 0.5 ? 2 * s * b : 1 - 2 * (1 - s) * (1 - b);
        case 4:
            return std::min(s, b);
        case 5:
            return std::max(s, b);
        case 6:
            return s > b ? s - b : b - s;
        case 7:
            return s + b - 2 * s * b;
        default:
            return s;
    }
}

// The float formula: out = s a + d (1 - a), out_a = a + d_a (1 - a), a = A / 255 x f.
inline void blend_float(std::uint8_t* px, std::uint32_t colour, double f, std::uint32_t mode) {
    const double a = static_cast<double>(colour >> 24) / 255.0 * f;
    if (a <= 0.0) return;
    double s[3] = {((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                   (colour & 0xFF) / 255.0};
    const double da = px[3] / 255.0;
    for (int i = 0; i < 3; ++i) {
        const double d = px[i] / 255.0;
        if (mode != 0 && da > 0.0) s[i] = (1 - da) * s[i] + da * blend_fn(mode, s[i], d / da);
    }
    for (int i = 0; i < 3; ++i) px[i] = u8(s[i] * a + px[i] / 255.0 * (1 - a));
    px[3] = u8(a + da * (1 - a));
}

// The single-pixel blend. At full coverage in mode 0 it uses the float formula at f = 1,
// which equals the integer over for every byte input (tested exhaustively).
inline void blend_px(std::uint8_t* px, std::uint32_t colour, double f, std::uint32_t mode) {
    if (!(f > 0.0)) return;
    if (f > 1.0) f = 1.0;
    if (mode == 0 && f >= 0.999999) f = 1.0;
    blend_float(px, colour, f, mode);
}

// A surface with one clip rectangle and an optional mask.
struct Surface {
    std::uint64_t w = 0, h = 0;
    std::vector<std::uint8_t> px;
    double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    std::vector<std::uint8_t> mask;  // empty: none
    std::uint32_t mode = 0;

    std::uint8_t* at(std::uint64_t x, std::uint64_t y) { return &px[(y * w + x) * 4]; }

    static double overlap(double a0, double a1, double b0, double b1) {
        const double d = std::min(a1, b1) - std::max(a0, b0);
        return d > 0 ? d : 0;
    }
    double clip_cov(std::uint64_t x, std::uint64_t y) const {
        const double ox = overlap(x, x + 1.0, cx0, cx1);
        if (ox <= 0) return 0;
        const double oy = overlap(y, y + 1.0, cy0, cy1);
        if (oy <= 0) return 0;
        double v = ox * oy;
        if (!mask.empty()) v = v * (mask[y * w + x] / 255.0);
        return v;
    }
    void put_px(std::int64_t x, std::int64_t y, std::uint32_t colour, double cov) {
        if (x < 0 || y < 0 || static_cast<std::uint64_t>(x) >= w ||
            static_cast<std::uint64_t>(y) >= h)
            return;
        blend_px(at(x, y), colour, cov * clip_cov(x, y), mode);
    }
    // Every pixel of the surface gets the overlap product with the clipped rectangle.
    void fill_rect(std::uint32_t colour, double x0, double y0, double x1, double y1) {
        x0 = std::max(x0, cx0);
        y0 = std::max(y0, cy0);
        x1 = std::min(x1, cx1);
        y1 = std::min(y1, cy1);
        if (!(x0 < x1) || !(y0 < y1)) return;
        for (std::uint64_t y = 0; y < h; ++y)
            for (std::uint64_t x = 0; x < w; ++x) {
                double cov = overlap(x, x + 1.0, x0, x1) * overlap(y, y + 1.0, y0, y1);
                if (cov <= 0) continue;
                if (!mask.empty()) cov = cov * (mask[y * w + x] / 255.0);
                if (cov <= 0) continue;
                if (mode == 0 && cov >= 0.999999 && cov <= 1.0) cov = 1.0;
                blend_float(at(x, y), colour, cov, mode);
            }
    }
    // Every covered cell of a finished raster through put_px.
    void fill_coverage(const Raster* r, std::int64_t dx, std::int64_t dy, std::uint32_t colour) {
        for (std::uint64_t y = 0; y < raster_height(r); ++y)
            for (std::uint64_t x = 0; x < raster_width(r); ++x) {
                const double v = raster_cov_at(r, x, y);
                if (v > 0)
                    put_px(dx + static_cast<std::int64_t>(x), dy + static_cast<std::int64_t>(y),
                           colour, v);
            }
    }
};

// A surface mirroring a canvas: same pixels, clip and mask of the current level.
inline Surface mirror(const Canvas* c) {
    Surface s;
    s.w = c->width;
    s.h = c->height;
    s.px.assign(reinterpret_cast<const std::uint8_t*>(c->pixels),
                reinterpret_cast<const std::uint8_t*>(c->pixels) + c->width * c->height * 4);
    const auto l = c->clip_level;
    s.cx0 = c->clip_x0[l];
    s.cy0 = c->clip_y0[l];
    s.cx1 = c->clip_x1[l];
    s.cy1 = c->clip_y1[l];
    if (c->clip_mask[l] != nullptr)
        s.mask.assign(c->clip_mask[l], c->clip_mask[l] + c->width * c->height);
    s.mode = c->blend_mode;
    return s;
}

inline bool same_pixels(const Canvas* c, const Surface& s) {
    return std::memcmp(c->pixels, s.px.data(), s.px.size()) == 0;
}

// Index of the first differing pixel, or -1.
inline std::int64_t first_diff(const Canvas* c, const Surface& s) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(c->pixels);
    for (std::uint64_t i = 0; i < s.px.size(); ++i)
        if (p[i] != s.px[i]) return static_cast<std::int64_t>(i / 4);
    return -1;
}

// Background patterns.
inline void fill_uniform(Canvas* c, std::uint32_t word) {
    for (std::uint64_t i = 0; i < c->width * c->height; ++i) c->pixels[i] = word;
}
// Random premultiplied pixels (channels never above alpha).
inline void fill_noise(Canvas* c, std::mt19937_64& rng) {
    for (std::uint64_t i = 0; i < c->width * c->height; ++i) {
        const std::uint32_t a = rng() % 256;
        const std::uint32_t r = a ? rng() % (a + 1) : 0, g = a ? rng() % (a + 1) : 0,
                            b = a ? rng() % (a + 1) : 0;
        c->pixels[i] = r | g << 8 | b << 16 | a << 24;
    }
}

// Exact area of a polygon inside the unit pixel [x, x+1) x [y, y+1) (clipping by the
// four half-planes; the polygon must be simple).
inline double pixel_area(const std::vector<std::pair<double, double>>& poly, double px, double py) {
    std::vector<std::pair<double, double>> cur = poly, next;
    auto clip = [&](auto inside, auto cross) {
        next.clear();
        for (std::size_t i = 0; i < cur.size(); ++i) {
            const auto a = cur[i], b = cur[(i + 1) % cur.size()];
            const bool ia = inside(a), ib = inside(b);
            if (ia) next.push_back(a);
            if (ia != ib) next.push_back(cross(a, b));
        }
        cur.swap(next);
    };
    auto lerp_x = [](std::pair<double, double> a, std::pair<double, double> b, double x) {
        const double t = (x - a.first) / (b.first - a.first);
        return std::make_pair(x, a.second + (b.second - a.second) * t);
    };
    auto lerp_y = [](std::pair<double, double> a, std::pair<double, double> b, double y) {
        const double t = (y - a.second) / (b.second - a.second);
        return std::make_pair(a.first + (b.first - a.first) * t, y);
    };
    clip([&](auto p) { return p.first >= px; }, [&](auto a, auto b) { return lerp_x(a, b, px); });
    clip([&](auto p) { return p.first <= px + 1; },
         [&](auto a, auto b) { return lerp_x(a, b, px + 1); });
    clip([&](auto p) { return p.second >= py; }, [&](auto a, auto b) { return lerp_y(a, b, py); });
    clip([&](auto p) { return p.second <= py + 1; },
         [&](auto a, auto b) { return lerp_y(a, b, py + 1); });
    double area = 0;
    for (std::size_t i = 0; i < cur.size(); ++i) {
        const auto a = cur[i], b = cur[(i + 1) % cur.size()];
        area += a.first * b.second - b.first * a.second;
    }
    return std::abs(area) / 2;
}

}  // namespace ref
