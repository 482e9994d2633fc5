// Band pixel primitives. Solid fills and straight blended runs walk only the pixels that
// the band's clip, width and rows let through (what per-pixel `band_put_px` would store),
// so interiors cost one store per pixel; corners go through `band_get_px` / `band_put_px`.
#include "lib/wlib/band.h"

#include "lib/wlib/display.h"
#include "lib/wlib/theme_conf.h"

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// The value at which sq_sat and add_sat saturate.
constexpr u128 U128_MAX = ~static_cast<u128>(0);

// One run [i0, i1) of offsets along a row or column.
struct Run {
    u64 i0, i1;
};

// The offsets i in [0, count) for which (start + i - base) mod 2^64 < len, as at most two
// runs: the coordinates start + i (wrapping like every band coordinate) that fall in the
// window [base, base + len).
int band_runs(u64 start, u64 count, u64 base, u64 len, Run out[2]) {
    int n = 0;
    if (count == 0 || len == 0) return 0;
    // u is the position of start inside the window, and a start before base wraps to a huge value.
    // Start 5, count 10 and window [0, 8) give u = 5 and the run [0, 3).
    const u64 u = start - base;
    if (u < len) {
        const u64 room = len - u;
        out[n++] = Run{0, count < room ? count : room};
    }
    // This finds the part that enters the window from below. A start of 2^64 - 2 with base 0 gives
    // s = 2, so offsets 0 and 1 are skipped. When u is 0 the first run already covers the window's
    // start. The runs never overlap, so no pixel is blended twice.
    if (u != 0) {
        const u64 s = 0 - u;  // the offset at which start + i reaches base
        if (s < count && (n == 0 || s >= out[0].i1)) {
            const u64 left = count - s;
            out[n++] = Run{s, s + (len < left ? len : left)};
        }
    }
    return n;
}

// Columns a write can reach: [clip x0, min(clip x1, width)).
void write_cols(u64* base, u64* len) {
    const u64 x0 = band_clip_x0();
    u64 x1 = band_clip_x1();
    if (band_width() < x1) x1 = band_width();
    *base = x0;
    *len = x1 > x0 ? x1 - x0 : 0;
}

// Rows a write can reach: [max(clip y0, origin), min(clip y1, origin + rows)).
void write_rows(u64* base, u64* len) {
    const u64 origin = band_origin();
    u64 y0 = band_clip_y0();
    if (y0 < origin) y0 = origin;
    u64 end = origin + band_rows();
    // If origin + rows wraps, the end is pinned to the largest value rather than landing above the
    // origin.
    if (end < origin) end = ~static_cast<u64>(0);
    u64 y1 = band_clip_y1();
    if (end < y1) y1 = end;
    *base = y0;
    *len = y1 > y0 ? y1 - y0 : 0;
}

bool row_writable(u64 y) {
    u64 base = 0, len = 0;
    write_rows(&base, &len);
    // One unsigned comparison tests both ends: a y below base wraps to a large number and fails,
    // and an empty range rejects everything.
    return y - base < len;
}

bool col_writable(u64 x) {
    u64 base = 0, len = 0;
    write_cols(&base, &len);
    return x - base < len;
}

// y must already be known to be a writable row, since nothing here stops y - origin from wrapping
// or running past the band.
std::uint32_t* band_row(u64 y) {
    return band_pixels() + (y - band_origin()) * band_width();
}

void blend_px(u64 x, u64 y, u64 colour, u64 alpha) {
    band_put_px(x, y, band_blend(band_get_px(x, y), colour, alpha));
}

// Blends every pixel (x + i, y), i < len.
void blend_hrun(u64 x, u64 y, u64 len, u64 colour, u64 alpha) {
    // The row is tested before band_row forms a pointer from it; the columns are limited by the
    // runs below.
    if (alpha == 0 || !row_writable(y)) return;
    u64 base = 0, clen = 0;
    write_cols(&base, &clen);
    Run runs[2];
    const int n = band_runs(x, len, base, clen, runs);
    if (n == 0) return;
    std::uint32_t* row = band_row(y);
    for (int k = 0; k < n; ++k)
        for (u64 i = runs[k].i0; i < runs[k].i1; ++i) {
            // x + i may wrap, as when x stands for -2, but the offsets in a run bring it back to a
            // column inside the width.
            std::uint32_t& p = row[x + i];
            p = static_cast<std::uint32_t>(band_blend(p, colour, alpha));
        }
}

// Blends every pixel (x, y + i), i < len.
void blend_vrun(u64 x, u64 y, u64 len, u64 colour, u64 alpha) {
    if (alpha == 0 || !col_writable(x)) return;
    u64 base = 0, rlen = 0;
    write_rows(&base, &rlen);
    Run runs[2];
    const int n = band_runs(y, len, base, rlen, runs);
    for (int k = 0; k < n; ++k)
        for (u64 i = runs[k].i0; i < runs[k].i1; ++i) {
            // The row pointer is computed anew for each offset because y + i can wrap between the
            // two runs.
            std::uint32_t& p = band_row(y + i)[x];
            p = static_cast<std::uint32_t>(band_blend(p, colour, alpha));
        }
}

// Calls fn(word&) for every writable pixel of the rectangle.
template <typename Fn>
void for_rect(u64 x, u64 y, u64 w, u64 h, Fn fn) {
    if (w == 0 || h == 0) return;
    u64 cbase = 0, clen = 0, rbase = 0, rlen = 0;
    write_cols(&cbase, &clen);
    write_rows(&rbase, &rlen);
    // Wrapping can split each axis in two, so a rectangle covers up to four pieces. The column
    // runs are the same for every row and are worked out once.
    Run cols[2], rows[2];
    const int nc = band_runs(x, w, cbase, clen, cols);
    const int nr = band_runs(y, h, rbase, rlen, rows);
    for (int a = 0; a < nr; ++a)
        for (u64 j = rows[a].i0; j < rows[a].i1; ++j) {
            std::uint32_t* row = band_row(y + j);
            for (int b = 0; b < nc; ++b)
                for (u64 i = cols[b].i0; i < cols[b].i1; ++i) fn(row[x + i]);
        }
}

// A value below 2^64 has a square that fits in 128 bits; anything larger saturates, so huge
// distances still compare as far away.
u128 sq_sat(u128 v) {
    return (v >> 64) != 0 ? U128_MAX : v * v;
}
u128 add_sat(u128 a, u128 b) {
    return a > U128_MAX - b ? U128_MAX : a + b;
}

// Blends colour at alpha into the four mirrored corner pixels of corner cell (j, i).
void blend_corners(u64 x, u64 y, u64 w, u64 h, u64 i, u64 j, u64 colour, u64 alpha) {
    // j and i count inwards from the outer edges. The four pixels are distinct only while both
    // stay below half the side, which band_radius_limit provides; otherwise a pixel would be
    // blended twice.
    blend_px(x + j, y + i, colour, alpha);
    blend_px(x + w - 1 - j, y + i, colour, alpha);
    blend_px(x + j, y + h - 1 - i, colour, alpha);
    blend_px(x + w - 1 - j, y + h - 1 - i, colour, alpha);
}

}  // namespace

std::uint64_t band_blend_channel(u64 dst, u64 src, u64 alpha, u64 inv_alpha) {
    // alpha and inv_alpha must add up to 255. Adding 127 rounds to the nearest value: src 200 over
    // dst 100 at alpha 128 gives 38427 / 255 = 150.
    return (src * alpha + dst * inv_alpha + 127) / 255;
}

std::uint64_t band_blend(u64 dst, u64 src, u64 alpha) {
    // The two ends return a whole word, top byte included, while a partial blend leaves the top
    // byte 0. Any mark kept there is lost, so marking has to follow drawing.
    if (alpha == 0) return dst;
    if (alpha > 254) return src;
    const u64 ia = 255 - alpha;
    const u64 r = band_blend_channel((dst >> 16) & 0xFF, (src >> 16) & 0xFF, alpha, ia);
    const u64 g = band_blend_channel((dst >> 8) & 0xFF, (src >> 8) & 0xFF, alpha, ia);
    const u64 b = band_blend_channel(dst & 0xFF, src & 0xFF, alpha, ia);
    return r << 16 | g << 8 | b;
}

void band_fill_rect(u64 x, u64 y, u64 w, u64 h, u64 colour) {
    const auto word = static_cast<std::uint32_t>(colour);
    for_rect(x, y, w, h, [word](std::uint32_t& p) { p = word; });
}

void band_hline(u64 x, u64 y, u64 length, u64 colour) {
    band_fill_rect(x, y, length, 1, colour);
}
void band_vline(u64 x, u64 y, u64 length, u64 colour) {
    band_fill_rect(x, y, 1, length, colour);
}

void band_frame(u64 x, u64 y, u64 w, u64 h, u64 colour) {
    if (w <= 1 || h <= 1) return;
    band_hline(x, y, w, colour);
    band_hline(x, y + h - 1, w, colour);
    // The vertical sides leave out the first and last rows, which the horizontal ones have drawn.
    // With h = 2 their length is 0.
    band_vline(x, y + 1, h - 2, colour);
    band_vline(x + w - 1, y + 1, h - 2, colour);
}

// Keeps opposite corners from overlapping, so the h - 2 * r and w - 2 * r of the callers cannot
// wrap. A radius of 30 in a 20 by 40 box becomes 24, then 10.
std::uint64_t band_radius_limit(u64 r, u64 w, u64 h) {
    if (r > 24) r = 24;
    if (r > w / 2) r = w / 2;
    if (r > h / 2) r = h / 2;
    return r;
}

std::uint64_t band_sat_sub(u64 a, u64 b) {
    return b >= a ? 0 : a - b;
}

std::uint64_t wlib_circle_cov(u64 px, u64 py, u64 cx, u64 cy, u64 r) {
    if (r == 0) return 255;
    const u128 rr = static_cast<u128>(r) * r;
    // Sample distances are measured in eighths of a pixel, so the squared radius is scaled by 64
    // to match.
    const u128 limit = rr > U128_MAX / 64 ? U128_MAX : rr * 64;
    // Distances in eighths: 8 (p - c) + k, exact in 128 bits.
    const __int128 ex = 8 * (static_cast<__int128>(px) - static_cast<__int128>(cx));
    const __int128 ey = 8 * (static_cast<__int128>(py) - static_cast<__int128>(cy));
    u64 count = 0;
    // Samples sit at 1, 3, 5 and 7 eighths on both axes, 16 per pixel. The final scaling turns 16
    // hits into 255 and 8 into 127.
    for (int j = 1; j < 8; j += 2) {
        const __int128 dy = ey + j;
        const u128 sy = sq_sat(static_cast<u128>(dy < 0 ? -dy : dy));
        for (int i = 1; i < 8; i += 2) {
            const __int128 dx = ex + i;
            const u128 sx = sq_sat(static_cast<u128>(dx < 0 ? -dx : dx));
            if (add_sat(sx, sy) <= limit) ++count;
        }
    }
    return (count * 255) >> 4;
}

// dx and dy count whole cells outwards from the centre of the corner's circle. A cell whose far
// corner lies inside the circle is full and one whose near corner lies outside is empty, so only
// cells on the edge are sampled.
std::uint64_t band_corner_coverage(u64 dx, u64 dy, u64 r) {
    if (r == 0) return 255;
    const u128 rr = static_cast<u128>(r) * r;
    const u128 far = add_sat(sq_sat(static_cast<u128>(dx) + 1), sq_sat(static_cast<u128>(dy) + 1));
    if (far <= rr) return 255;
    const u128 near = add_sat(sq_sat(dx), sq_sat(dy));
    if (near >= rr) return 0;
    // near < rr means dx and dy are both below r, so these subtractions cannot wrap. For r = 4, dx
    // = 3, dy = 1 the pixel is (0, 2) around centre (4, 4): 11 of 16 samples hit, giving 175.
    return wlib_circle_cov(r - dx - 1, r - dy - 1, r, r, r);
}

void band_rrect_fill(u64 x, u64 y, u64 w, u64 h, u64 r, u64 colour) {
    if (w == 0 || h == 0) return;
    r = band_radius_limit(r, w, h);
    if (r == 0) {
        band_fill_rect(x, y, w, h, colour);
        return;
    }
    // The three rectangles and the four corner squares do not overlap. For w = 20, h = 10, r = 3
    // the first takes rows 3 to 6 at full width, and the strips above and below take columns 3 to
    // 16.
    band_fill_rect(x, y + r, w, h - 2 * r, colour);
    band_fill_rect(x + r, y, w - 2 * r, r, colour);
    band_fill_rect(x + r, y + h - r, w - 2 * r, r, colour);
    for (u64 i = 0; i < r; ++i)
        for (u64 j = 0; j < r; ++j) {
            // The loop counts from the outer corner while the coverage counts from the circle's
            // centre, hence the reversal: cell (0, 0) is the farthest out.
            const u64 c = band_corner_coverage(r - 1 - j, r - 1 - i, r);
            if (c > 0) blend_corners(x, y, w, h, i, j, colour, c);
        }
}

void band_rrect_bordered(u64 x, u64 y, u64 w, u64 h, u64 r, u64 b, u64 border_colour,
                         u64 fill_colour) {
    if (w < 2 || h < 2 || b == 0) return;
    if (r == 0 && b == 1) {
        band_fill_rect(x + 1, y + 1, w - 2, h - 2, fill_colour);
        band_frame(x, y, w, h, border_colour);
        return;
    }
    // A border that would use up the whole width or height is reduced to one pixel, which also
    // keeps w - 2 * b and h - 2 * b from wrapping.
    if (2 * b >= w || 2 * b >= h) b = 1;
    // The border is a full shape with the fill painted over it, so the order matters. The inner
    // radius shrinks by the border: r = 6 with b = 2 leaves 4.
    band_rrect_fill(x, y, w, h, r, border_colour);
    band_rrect_fill(x + b, y + b, w - 2 * b, h - 2 * b, b >= r ? 0 : r - b, fill_colour);
}

void band_rrect_outline(u64 x, u64 y, u64 w, u64 h, u64 r, u64 t, u64 colour) {
    if (w < 2 || h < 2 || t == 0) return;
    r = band_radius_limit(r, w, h);
    if (r == 0) {
        // Square corners are built from nested one-pixel frames, ending before the inset would
        // exceed the box.
        for (u64 i = 0; i < t; ++i) {
            if (2 * i >= w || 2 * i >= h) break;
            band_frame(x + i, y + i, w - 2 * i, h - 2 * i, colour);
        }
        return;
    }
    band_fill_rect(x + r, y, w - 2 * r, t, colour);
    band_fill_rect(x + r, y + h - t, w - 2 * r, t, colour);
    band_fill_rect(x, y + r, t, h - 2 * r, colour);
    band_fill_rect(x + w - t, y + r, t, h - 2 * r, colour);
    for (u64 i = 0; i < r; ++i)
        for (u64 j = 0; j < r; ++j) {
            const u64 o = band_corner_coverage(r - 1 - j, r - 1 - i, r);
            // Subtracting the coverage of the inner circle leaves the ring between the two arcs.
            // Both radii share one centre, so the thickness t is kept around the bend. Once t
            // reaches r there is no inner circle.
            const u64 n = t < r ? band_corner_coverage(r - 1 - j, r - 1 - i, r - t) : 0;
            if (n >= o) continue;
            blend_corners(x, y, w, h, i, j, colour, o - n);
        }
}

void band_ring(u64 x, u64 y, u64 w, u64 h, u64 r, u64 colour, u64 a) {
    if (w < 2 || h < 2 || a == 0) return;
    r = band_radius_limit(r, w, h);
    blend_hrun(x + r, y, w - 2 * r, colour, a);
    blend_hrun(x + r, y + h - 1, w - 2 * r, colour, a);
    blend_vrun(x, y + r, h - 2 * r, colour, a);
    blend_vrun(x + w - 1, y + r, h - 2 * r, colour, a);
    for (u64 i = 0; i < r; ++i)
        for (u64 j = 0; j < r; ++j) {
            const u64 outer = band_corner_coverage(r - 1 - j, r - 1 - i, r);
            const u64 inner = r <= 1 ? 0 : band_corner_coverage(r - 1 - j, r - 1 - i, r - 1);
            if (inner >= outer) continue;
            // The ring's alpha is scaled by the coverage left between radius r and r - 1: a = 100
            // with a difference of 175 gives 68.
            blend_corners(x, y, w, h, i, j, colour, a * (outer - inner) / 255);
        }
}

void band_shadow(u64 x, u64 y, u64 w, u64 h, u64 r, u64 s, u64 n, u64 colour) {
    if (s == 0 || n == 0 || w == 0 || h == 0) return;
    // Rings go from the outermost inwards. The loop ends at i = 0, so the unsigned counter never
    // wraps.
    for (u64 i = n; i >= 1; --i) {
        // s is a percentage, and the alpha rises towards the box: s = 40 with n = 3 gives 25, 51
        // and 76. Integer division can make faint rings 0, and those are skipped.
        const u64 alpha = ((s * 255) / 100) * (n + 1 - i) / (n + 1);
        if (alpha == 0) continue;
        const u64 left = band_sat_sub(x, i);
        const u64 top = y + 1 > i ? y + 1 - i : 0;
        // A ring cut at column 0 loses the same amount of width, so its right edge stays put: x =
        // 2, i = 5, w = 100 gives left 0 and width 107. The vertical axis works alike around y +
        // 1, which shifts the shadow down by one pixel.
        const u64 width = band_sat_sub(w + 2 * i, band_sat_sub(i, x));
        const u64 height = band_sat_sub(h + 2 * i, band_sat_sub(i, y + 1));
        band_ring(left, top, width, height, r + i, colour, alpha);
    }
}

void band_divider(u64 x, u64 y, u64 length, u64 colour) {
    // The value acts as a percentage: 0 draws nothing, 100 or more draws a solid line, and 50
    // blends at alpha 127.
    const u64 v = theme_value(12);
    if (v == 0) return;
    if (v >= 100) {
        band_hline(x, y, length, colour);
        return;
    }
    blend_hrun(x, y, length, colour, v * 255 / 100);
}

void band_mark_opaque(u64 x, u64 y, u64 w, u64 h) {
    // Marks matter only while the window opacity is below 100. The colour bits are kept and just
    // the top byte is replaced.
    if (w == 0 || h == 0 || theme_window_opacity() >= 100) return;
    for_rect(x, y, w, h,
             [](std::uint32_t& p) { p = static_cast<std::uint32_t>((p & 0xFFFFFF) | BAND_MARK); });
}

void band_mark_ink_opaque(u64 x, u64 y, u64 w, u64 h) {
    if (w == 0 || h == 0 || theme_window_opacity() >= 100) return;
    // The colour of the rectangle's top-left pixel is taken as the background, and every pixel
    // that differs from it counts as ink.
    const u64 ref = band_get_px(x, y) & 0xFFFFFF;
    // Only pixels within two of the band can mark a pixel in it; the window starts two
    // before column 0 and row origin (wrapping, like every band coordinate).
    Run cols[2], rows[2];
    const int nc = band_runs(x, w, 0 - static_cast<u64>(2), band_width() + 4, cols);
    const int nr = band_runs(y, h, band_origin() - 2, band_rows() + 4, rows);
    for (int a = 0; a < nr; ++a)
        for (u64 j = rows[a].i0; j < rows[a].i1; ++j)
            for (int b = 0; b < nc; ++b)
                for (u64 i = cols[b].i0; i < cols[b].i1; ++i) {
                    const u64 px = x + i, py = y + j;
                    // The comparison ignores the top byte, so marks written earlier in this scan
                    // do not change which pixels count as ink.
                    if ((band_get_px(px, py) & 0xFFFFFF) == ref) continue;
                    for (u64 dy = 0; dy < 5; ++dy) {
                        // The offsets run from -2 to +2. For py = 1, dy = 0 is skipped and dy = 1
                        // gives row 0, so the subtraction below cannot wrap.
                        if (dy < 2 && py < 2 - dy) continue;  // above row 0
                        const u64 ny = py + dy - 2;
                        for (u64 dx = 0; dx < 5; ++dx) {
                            if (dx < 2 && px < 2 - dx) continue;  // left of column 0
                            const u64 nx = px + dx - 2;
                            const u64 word = band_get_px(nx, ny);
                            if ((word >> 24) == 0x01) continue;
                            band_put_px(nx, ny, (word & 0xFFFFFF) | BAND_MARK);
                        }
                    }
                }
}
