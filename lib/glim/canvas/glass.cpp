/*
 * Draws frosted-glass panels: the pixels behind a panel are shrunk, blurred and saturated, then
 * combined with a prebuilt tint and cut out by a rounded mask. glass_render fixes the order: shape
 * tables, backdrop hash, downsampling, blur, saturation, composition, blit. Each stage leaves its
 * output in the buffers of one GlassState, so a later call with the same parameters and an
 * unchanged backdrop can go straight to the blit. Colour arithmetic on the backdrop mostly runs on
 * four 16-bit lanes in one 64-bit word, with premultiplied pixels, so colour bytes must not exceed
 * alpha.
 */
#include "lib/glim/canvas/glass.h"

#include <cstring>

#include "lib/base/num.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/gpu_hooks.h"
#include "platform/clock.h"
#include "platform/memory.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u64 FNV_PRIME = 0x100000001b3ull;
// Keeps the low byte of each 16-bit lane, which removes the bits that a right shift of the whole
// word brings down from the lane above.
constexpr u64 LANE_BYTES = 0x00FF00FF00FF00FFull;
// Panels and offsets beyond these are refused: no canvas is that large, and the margin
// arithmetic stays far from overflow.
constexpr i64 GLASS_MAX_SIDE = i64{1} << 30;
constexpr i64 GLASS_MAX_POS = i64{1} << 40;

// One state per slot, allocated on first use and kept from then on, so that a panel finds its
// earlier result again on the next frame.
GlassState* g_slots[GLASS_SLOTS];

i64 imin(i64 a, i64 b) {
    return a < b ? a : b;
}

i64 imax(i64 a, i64 b) {
    return a > b ? a : b;
}

double dmin(double a, double b) {
    return a < b ? a : b;
}

double dmax(double a, double b) {
    return a > b ? a : b;
}

// n must lie in 1..63, since a shift by 64 is undefined.
u64 rotl(u64 v, unsigned n) {
    return (v << n) | (v >> (64 - n));
}

// The multiplier is odd, so for a given lane two different words always give two different
// results. The order of the words matters too.
u64 mix(u64 lane, u64 word) {
    return (lane ^ word) * 0x9e3779b97f4a7c15ull;
}

// trunc(v x 255 + 0.5) for a unit value.
i64 unit_byte(double v) {
    return num_f64_to_i64(v * 255.0 + 0.5);
}

u64* pairs(BlurBuf* b) {
    return reinterpret_cast<u64*>(b->data);
}

std::uint32_t* words(BlurBuf* b) {
    return reinterpret_cast<std::uint32_t*>(b->data);
}

const std::uint32_t* words(const BlurBuf* b) {
    return reinterpret_cast<const std::uint32_t*>(b->data);
}

bool reserve(BlurBuf* b, u64 a, u64 bb, u64 c) {
    u64 n = 0;
    // A size that num_mul_size3 rejects never gets as far as the buffer.
    return num_mul_size3(a, bb, c, &n) && blur_buf_reserve(b, n);
}

// Whole-pixel clip edge: trunc(edge + 0.5) within 0..limit.
i64 clip_edge(double v, i64 limit) {
    const i64 e = num_f64_to_i64(v + 0.5);
    return e < 0 ? 0 : e > limit ? limit : e;
}

i64 clampi(i64 v, i64 lo, i64 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// The ranges the pipeline's arithmetic holds for: a band block of at most 16 x 16
// pixels keeps lane sums below 65536, the box radius is that of box2, a negative margin
// or a zero hash stride would address outside the band or never end, and colour bytes
// stay bytes. Values inside the documented ranges pass unchanged.
GlassParams sane(const GlassParams* p) {
    GlassParams q = *p;
    q.tint_r = clampi(q.tint_r, 0, 255);
    q.tint_g = clampi(q.tint_g, 0, 255);
    q.tint_b = clampi(q.tint_b, 0, 255);
    q.tint_a = clampi(q.tint_a, 0, 255);
    q.rim = clampi(q.rim, 0, 255);
    q.glow = clampi(q.glow, 0, 255);
    q.sheen = clampi(q.sheen, 0, 255);
    q.grain = clampi(q.grain, 0, 255);
    // Beyond this every channel saturates to 0 or its alpha anyway.
    q.saturation = clampi(q.saturation, -(i64{1} << 20), i64{1} << 20);
    // At shift 4 a block has 256 pixels, so a lane reaches 256 x 255 + 128 = 65408 with rounding,
    // just below the 65536 at which it would spill into the next lane.
    q.shift = imin(imax(q.shift, 0), 4);
    q.blur_radius = imin(imax(q.blur_radius, 0), BLUR_BOX_MAX_RADIUS);
    q.refraction_band = imin(imax(q.refraction_band, 0), GLASS_MAX_SIDE);
    q.refraction_strength = imin(imax(q.refraction_strength, 0), 4096);
    q.hash_stride = imin(imax(q.hash_stride, 1), GLASS_MAX_SIDE);
    return q;
}

// A half-open pixel region cut to the canvas, with a code made from how much each side lost. The
// code goes into the result's key, so a panel sliding over the canvas edge does not reuse a
// picture built for another cut.
struct Cut {
    i64 x0, y0, x1, y1;
    u64 code;
};

// A region wholly off the canvas comes back with its start past its end: 120..140 on a width of
// 100 becomes 120..100. The hash loops then simply do not run.
Cut clip_region(i64 x0, i64 y0, i64 x1, i64 y1, i64 W, i64 H) {
    Cut c{x0, y0, x1, y1, 0};
    if (c.x0 < 0) {
        c.code = static_cast<u64>(-c.x0);
        c.x0 = 0;
    }
    if (c.y0 < 0) {
        c.code ^= static_cast<u64>(-c.y0) * 65536u;
        c.y0 = 0;
    }
    if (c.x1 > W) {
        c.code ^= static_cast<u64>(c.x1 - W) << 32;
        c.x1 = W;
    }
    if (c.y1 > H) {
        c.code ^= static_cast<u64>(c.y1 - H) << 48;
        c.y1 = H;
    }
    return c;
}

}  // namespace

double glass_clamp(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

std::int64_t glass_iabs(std::int64_t v) {
    return v < 0 ? -v : v;
}

double glass_fabs(double v) {
    return v < 0.0 ? -v : v;
}

// Used for the stage timings alone, so the 0 returned when the clock fails disturbs nothing but
// those figures.
std::int64_t glass_now_ns() {
    plat::KTimespec ts{};
    if (plat::is_err(plat::sys_clock_gettime(plat::CLOCK_MONOTONIC_, &ts))) return 0;
    return ts.sec * 1000000000 + ts.nsec;
}

// A pure function of the pixel position with values 0..1023, so a rebuilt panel shows the same
// grain pattern and the noise does not flicker.
std::uint64_t glass_grain(std::uint64_t x, std::uint64_t y) {
    u64 a = (x * 73856093u) ^ (y * 19349663u);
    a ^= a >> 13;
    a *= 1274126177u;
    return (a ^ (a >> 16)) & 1023;
}

// Quality doubles as the preset level: 0, also given for a missing theme, means no glass, and
// larger values are cut to 2.
std::uint64_t glass_quality_of(const UiTheme* theme) {
    if (theme == nullptr) return 0;
    const u64 q = static_cast<u64>(theme->metrics[GLASS_QUALITY_METRIC]);
    return q > 2 ? 2 : q;
}

std::uint64_t glass_quality(const UiContext* ctx) {
    return ctx != nullptr ? glass_quality_of(ui_ctx_theme(ctx)) : 0;
}

void glass_params_default(GlassParams* p) {
    *p = GlassParams{};
    p->blur_radius = 1;
    p->tint_r = p->tint_g = p->tint_b = 255;
    // 256 stands for a factor of 1, at which glass_saturate leaves the pixels untouched.
    p->saturation = 256;
    p->hash_stride = 1;
}

void glass_preset(GlassParams* out, std::int64_t kind, std::int64_t level, bool dark) {
    glass_params_default(out);
    out->kind = kind;
    out->level = level;
    out->dark = dark ? 1 : 0;
    if (level == 0) return;
    // shift, radius, tint alpha, saturation, grain, band, strength, rim, glow, sheen, stride
    static const i64 ROWS[6][11] = {
        {1, 3, 64, 280, 7, 0, 0, 40, 0, 0, 1},    {2, 3, 102, 320, 8, 0, 0, 56, 0, 0, 1},
        {3, 4, 80, 230, 5, 0, 0, 0, 0, 0, 4},     {3, 8, 125, 190, 5, 0, 0, 0, 0, 0, 4},
        {1, 3, 34, 300, 5, 8, 4, 150, 70, 22, 1}, {2, 3, 46, 345, 6, 14, 10, 190, 90, 34, 1},
    };
    const int k = kind == 0 ? 0 : kind == 1 ? 1 : 2;
    // Two rows per kind, the second for level 2 and above; kinds other than 0 and 1 share the last
    // pair. Kind 1 at level 2 gives row 3, with shift 3 and radius 8.
    const i64* r = ROWS[k * 2 + (level >= 2 ? 1 : 0)];
    out->shift = r[0];
    out->blur_radius = r[1];
    out->tint_a = r[2];
    out->saturation = r[3];
    out->grain = r[4];
    out->refraction_band = r[5];
    out->refraction_strength = r[6];
    out->rim = r[7];
    out->glow = r[8];
    out->sheen = r[9];
    out->hash_stride = r[10];
    if (!dark) return;
    out->tint_r = 14;
    out->tint_g = 18;
    out->tint_b = 26;
    // A dark panel gets a denser tint, multiplied before dividing to keep the precision: kind 0 at
    // level 2 goes from 102 to 102 x 17 / 10 = 173.
    out->tint_a = imin(out->tint_a * (kind == 1 ? 11 : 17) / 10, 230);
    out->rim = out->rim * 6 / 10;
    out->glow = out->glow * 6 / 10;
    out->sheen = out->sheen * 6 / 10;
    out->saturation = out->saturation * 9 / 10;
}

// Chains the fields by xor and multiply, so their order is part of the value. One hash serves both
// the shape tables and the finished picture, which is why it also covers blur and saturation,
// though the tables do not use them. The hash stride is left out because it only selects which
// backdrop pixels are checked.
std::uint64_t glass_params_hash(const GlassParams* p) {
    u64 h = ((static_cast<u64>(p->kind) ^ 0x14650fb0739d0383ull) * FNV_PRIME ^
             static_cast<u64>(p->level)) *
            FNV_PRIME;
    if (p->dark) h = (h ^ 7) * FNV_PRIME;
    const i64 words13[13] = {
        p->blur_radius, p->shift,      p->tint_r, p->tint_g,          p->tint_b,
        p->tint_a,      p->saturation, p->grain,  p->refraction_band, p->refraction_strength,
        p->rim,         p->glow,       p->sheen};
    for (i64 w : words13) h = (h ^ static_cast<u64>(w)) * FNV_PRIME;
    if (p->use_gauss) h = (h ^ 11) * FNV_PRIME;
    return h;
}

std::uint64_t glass_state_size() {
    return sizeof(GlassState);
}

void glass_state_init(GlassState* st) {
    std::memset(st, 0, sizeof *st);
}

GlassState* glass_slot(std::uint64_t index) {
    if (index >= GLASS_SLOTS) return nullptr;
    if (g_slots[index] == nullptr) {
        void* mem = plat::page_alloc(sizeof(GlassState));
        // The slot stays null after a failed allocation, so the next call tries again.
        if (mem == nullptr) return nullptr;
        g_slots[index] = static_cast<GlassState*>(mem);
        glass_state_init(g_slots[index]);
    }
    return g_slots[index];
}

// Computes what depends on size and parameters but not on position or backdrop: the edge mask, the
// premultiplied tint, the refraction offsets and, per row, a run that needs neither mask nor
// offset. Moving a panel or changing what lies behind it therefore leaves these tables valid.
bool glass_build_shape(GlassState* st, std::int64_t w, std::int64_t h, std::int64_t R,
                       const GlassParams* p, std::uint64_t hash) {
    // Cleared before any buffer is touched, so a failed reservation cannot leave mixed tables
    // marked as usable.
    st->shape_valid = 0;
    const u64 uw = static_cast<u64>(w), uh = static_cast<u64>(h);
    if (!reserve(&st->mask, uw, uh, 1) || !reserve(&st->tint, uw, uh, 4) ||
        !reserve(&st->displacement, uw, uh, 4) || !reserve(&st->spans, uh, 8, 1))
        return false;
    std::uint8_t* mask = st->mask.data;
    std::uint32_t* tint = words(&st->tint);
    std::uint32_t* disp = words(&st->displacement);
    std::uint32_t* spans = words(&st->spans);
    const double cx = static_cast<double>(w) / 2.0, cy = static_cast<double>(h) / 2.0;
    // Capped at half the shorter side; a larger radius would make the corner arcs overlap.
    double r = dmin(static_cast<double>(R), dmin(cx, cy));
    if (!(r >= 0.0)) r = 0.0;
    const double b = static_cast<double>(p->refraction_band);
    const double L = p->level >= 2 ? 10.0 : 7.0;
    const double Z = dmax(b, L);
    const double alpha = static_cast<double>(p->tint_a) / 255.0;
    const double base[4] = {static_cast<double>(p->tint_r) / 255.0 * alpha,
                            static_cast<double>(p->tint_g) / 255.0 * alpha,
                            static_cast<double>(p->tint_b) / 255.0 * alpha, alpha};
    const double fw = static_cast<double>(w), fh = static_cast<double>(h);
    for (i64 i = 0; i < h; ++i) {
        for (i64 j = 0; j < w; ++j) {
            const u64 idx = static_cast<u64>(i * w + j);
            const double px = static_cast<double>(j) + 0.5, py = static_cast<double>(i) + 0.5;
            // Distances beyond the straight core of the box. Both are positive only in a corner
            // square, where the edge is an arc; elsewhere the larger one names the nearest side. H
            // becomes the depth inside the edge and (nx, ny) the outward normal.
            const double dx = glass_fabs(px - cx) - (cx - r), dy = glass_fabs(py - cy) - (cy - r);
            const double sx = px >= cx ? 1.0 : -1.0, sy = py >= cy ? 1.0 : -1.0;
            double H = 0.0, nx = 0.0, ny = 0.0;
            if (dx > 0.0 && dy > 0.0) {
                // Both parts are above 0 here, so d is not 0 and the divisions below are valid.
                const double d = blur_sqrt(dx * dx + dy * dy);
                H = r - d;
                nx = sx * dx / d;
                ny = sy * dy / d;
            } else if (dy < dx) {
                H = r - dx;
                nx = sx;
            } else {
                H = r - dy;
                ny = sy;
            }
            // Half a pixel of depth is full coverage. At width 100 and radius 10 the first column
            // has dx = 49.5 - 40 = 9.5 on a straight side, so H = 0.5 and the mask is 255.
            mask[idx] = static_cast<std::uint8_t>(unit_byte(glass_clamp(H + 0.5, 0.0, 1.0)));

            double v[4] = {base[0], base[1], base[2], base[3]};
            auto over = [&v](double s) {
                // Lays premultiplied white of strength s over the tint, alpha included, so colour
                // stays at or below alpha.
                for (double& c : v) c = s + c * (1.0 - s);
            };
            if (p->sheen > 0) {
                // The sheen is strongest at the top left and fades to 0 where the mean of the two
                // relative positions reaches 1 / 1.7, about 0.59 of the panel.
                const double k = glass_clamp(1.0 - ((px / fw + py / fh) / 2.0) * 1.7, 0.0, 1.0);
                over(static_cast<double>(p->sheen) / 255.0 * k * k);
            }
            double N = 0.0;
            if (H < Z + 2.0) {
                // Light comes from the top left: a normal pointing there gives 1, and one pointing
                // to the bottom right gives -1, which is turned into a weaker 0.5. Glow and rim
                // are the only users, and both end within Z + 2 of the edge.
                N = -(nx + ny) * 0.70710678;
                if (N <= 0.0) N = -N / 2.0;
            }
            if (p->glow > 0 && H < L) {
                const double g = glass_clamp(1.0 - H / L, 0.0, 1.0);
                over(static_cast<double>(p->glow) / 255.0 * g * g * N);
            }
            if (p->rim > 0 && H < 3.0) {
                // A thin line peaking 0.9 pixels inside the edge and gone 1.3 pixels to either
                // side of that.
                const double q = glass_clamp(1.0 - glass_fabs(H - 0.9) / 1.3, 0.0, 1.0);
                over(static_cast<double>(p->rim) / 255.0 * q * (0.25 + 0.75 * N));
            }
            i64 R8 = unit_byte(v[0]), G8 = unit_byte(v[1]), B8 = unit_byte(v[2]);
            i64 A8 = unit_byte(v[3]);
            if (p->grain >= 1) {
                const i64 u = p->grain;
                // Scales 0..1023 to a whole number from -u to u: with u = 7 the product over 1024
                // runs from 0 to 14, and subtracting 7 centres it.
                const i64 n =
                    static_cast<i64>(glass_grain(static_cast<u64>(j), static_cast<u64>(i))) *
                        (2 * u + 1) / 1024 -
                    u;
                R8 = imin(imax(R8 + n, 0), 255);
                G8 = imin(imax(G8 + n, 0), 255);
                B8 = imin(imax(B8 + n, 0), 255);
                // Grain may lift a colour above its alpha. Raising alpha to match keeps the pixel
                // premultiplied, which glass_tint_over relies on to stay within a byte.
                A8 = imax(A8, imax(R8, imax(G8, B8)));
            }
            A8 = imin(A8, 255);
            R8 = imin(R8, A8);
            G8 = imin(G8, A8);
            B8 = imin(B8, A8);
            tint[idx] = static_cast<std::uint32_t>(R8 | G8 << 8 | B8 << 16 | A8 << 24);

            std::uint32_t word = 0;
            if (b > 0.0 && H < b) {
                const double f = glass_clamp(1.0 - H / b, 0.0, 1.0);
                // Offsets are in sixteenths of a pixel and grow with the square of the closeness
                // to the edge. Strength 10 halfway into the band gives 160 x 0.25 = 40, or 2.5
                // pixels.
                const double z = static_cast<double>(p->refraction_strength) * 16.0 * f * f;
                const i64 ddx = num_f64_to_i64(nx * z), ddy = num_f64_to_i64(ny * z);
                // Each half is stored with 32768 added, so a zero offset would not pack to 0. It
                // is left as word 0 instead, which the span search and glass_compose read as no
                // refraction.
                if (ddx != 0 || ddy != 0)
                    word = static_cast<std::uint32_t>(static_cast<u64>(ddx + 32768) |
                                                      static_cast<u64>(ddy + 32768) << 16);
            }
            disp[idx] = word;
        }
        // The fully covered, undisplaced run that starts at the row's first such pixel.
        const u64 row = static_cast<u64>(i * w);
        // Without such a pixel both ends stay 0, an empty run, and the whole row takes the
        // per-pixel path in composing and blitting.
        i64 s0 = 0, s1 = 0;
        for (i64 j = 0; j < w; ++j) {
            if (mask[row + j] == 255 && disp[row + j] == 0) {
                s0 = j;
                s1 = j + 1;
                while (s1 < w && mask[row + s1] == 255 && disp[row + s1] == 0) ++s1;
                break;
            }
        }
        spans[2 * i] = static_cast<std::uint32_t>(s0);
        spans[2 * i + 1] = static_cast<std::uint32_t>(s1);
    }
    st->width = w;
    st->height = h;
    // The uncapped radius is stored, because glass_render compares it with the caller's value to
    // decide on a rebuild.
    st->radius = R;
    st->shape_hash = hash;
    st->shape_valid = 1;
    return true;
}

// Averages square blocks of 2^shift pixels a side into one band pixel each. The start may be
// negative, as the band reaches past the panel by its margin.
void glass_downsample(const Canvas* c, std::int64_t x0, std::int64_t y0, std::int64_t bw,
                      std::int64_t bh, std::int64_t shift, std::uint32_t* out) {
    const i64 t = i64{1} << shift;
    const i64 W = static_cast<i64>(c->width), H = static_cast<i64>(c->height);
    const std::uint32_t* px = c->pixels;
    // Half the pixel count in every lane, so the shift rounds to nearest: 8 for the 16 pixels of
    // shift 2. Shift 0 is split off because its shift count would be -1.
    const u64 round = shift == 0 ? 0 : (u64{1} << (2 * shift - 1)) * 0x0001000100010001ull;
    for (i64 i = 0; i < bh; ++i) {
        const i64 sy = y0 + i * t;
        for (i64 j = 0; j < bw; ++j) {
            const i64 sx = x0 + j * t;
            u64 sum = 0;
            if (sx >= 0 && sy >= 0 && sx + t <= W && sy + t <= H) {
                for (i64 a = 0; a < t; ++a) {
                    const std::uint32_t* row = px + (sy + a) * W + sx;
                    for (i64 b = 0; b < t; ++b) sum += blur_lanes(row[b]);
                }
            } else {
                // Positions off the canvas repeat the nearest border pixel: at shift 2 a block
                // starting at column -2 reads columns 0, 0, 0 and 1.
                for (i64 a = 0; a < t; ++a) {
                    const i64 yy = imin(imax(sy + a, 0), H - 1);
                    for (i64 b = 0; b < t; ++b)
                        sum += blur_lanes(px[yy * W + imin(imax(sx + b, 0), W - 1)]);
                }
            }
            if (shift != 0) sum = ((sum + round) >> (2 * shift)) & LANE_BYTES;
            out[i * bw + j] = blur_pack(sum);
        }
    }
}

// Averages 2 x 2 pixels with rounding. The clamps repeat the last row or column of an odd source;
// glass_render passes one exactly twice the output size.
void glass_half(const std::uint32_t* src, std::int64_t sw, std::int64_t sh, std::uint32_t* out,
                std::int64_t w, std::int64_t h) {
    for (i64 i = 0; i < h; ++i) {
        const i64 r0 = imin(2 * i, sh - 1), r1 = imin(2 * i + 1, sh - 1);
        for (i64 j = 0; j < w; ++j) {
            const i64 c0 = imin(2 * j, sw - 1), c1 = imin(2 * j + 1, sw - 1);
            const u64 s = blur_lanes(src[r0 * sw + c0]) + blur_lanes(src[r0 * sw + c1]) +
                          blur_lanes(src[r1 * sw + c0]) + blur_lanes(src[r1 * sw + c1]) +
                          0x0002000200020002ull;
            out[i * w + j] = blur_pack((s >> 2) & LANE_BYTES);
        }
    }
}

void glass_saturate(std::uint32_t* px, std::uint64_t count, std::int64_t s) {
    if (s == 256) return;
    for (u64 n = 0; n < count; ++n) {
        const std::uint32_t p = px[n];
        const i64 r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF, a = p >> 24;
        // The weights add up to 256, so a grey pixel is its own luma and stays grey at any
        // saturation.
        const i64 y = (54 * r + 183 * g + 19 * b) >> 8;
        // Moves a channel away from luma or towards it: with s = 320, luma 100 and channel 140 it
        // becomes 100 + 50 = 150. The upper limit is alpha, not 255, to keep the pixel
        // premultiplied.
        auto ch = [&](i64 c) { return imin(imax(y + num_sar(s * (c - y), 8), 0), a); };
        px[n] = static_cast<std::uint32_t>(ch(r) | ch(g) << 8 | ch(b) << 16 | a << 24);
    }
}

// Bilinear lookup at a position in sixteenths of a canvas pixel, counted from the centre of the
// first band cell. A cell spans 2^(s + 4) units: with s = 2, x = 100 lies in cell 1 with remainder
// 36 of 64, a weight of 144.
std::uint64_t glass_sample(const std::uint32_t* band, std::int64_t W, std::int64_t H,
                           std::int64_t s, std::int64_t x, std::int64_t y) {
    const i64 S = s + 4;
    const i64 m = (i64{1} << S) - 1;
    i64 fx = x < 0 ? -1 : x >> S, fy = y < 0 ? -1 : y >> S;
    u64 wx = static_cast<u64>(((x & m) << 8) >> S), wy = static_cast<u64>(((y & m) << 8) >> S);
    if (fx < 0) {
        fx = 0;
        wx = 0;
    } else if (fx > W - 2) {
        // Past the end the last two cells are used with the highest weight, so the read at fx + 1
        // stays in the row. This needs a band at least 2 wide and 2 high, which the + 2 in
        // glass_render's size ensures.
        fx = W - 2;
        wx = 255;
    }
    if (fy < 0) {
        fy = 0;
        wy = 0;
    } else if (fy > H - 2) {
        fy = H - 2;
        wy = 255;
    }
    const std::uint32_t* r0 = band + fy * W + fx;
    const std::uint32_t* r1 = r0 + W;
    return blur_lanes_lerp(blur_lanes_lerp(blur_lanes(r0[0]), blur_lanes(r0[1]), wx),
                           blur_lanes_lerp(blur_lanes(r1[0]), blur_lanes(r1[1]), wx), wy);
}

std::uint64_t glass_tint_over(std::uint64_t lanes, std::uint32_t tint) {
    // A tint of alpha 64 leaves 191 / 255 of the backdrop. As the tint's colours do not exceed its
    // alpha, the sum fits a byte.
    return blur_lanes(tint) + blur_lanes_mul255(lanes, 255 - (tint >> 24));
}

void glass_compose(GlassState* st, std::int64_t w, std::int64_t h, std::int64_t M, std::int64_t e,
                   std::int64_t u, std::int64_t v, std::int64_t fe, std::int64_t fu,
                   std::int64_t fv, std::int64_t strength16) {
    const i64 t = i64{1} << e;
    std::uint32_t* cmap = words(&st->col_map);
    for (i64 i = 0; i < w; ++i) {
        // Finds the panel column's centre between band cell centres, in units of 1 / (2t). With t
        // = 4 and M + i = 10, n is 17, so k = 2 and f = 32, meaning 2.125 cells. M is larger than
        // t, so n is not negative.
        const i64 n = 2 * (M + i) + 1 - t;
        const i64 k = n / (2 * t);
        const i64 f = ((n - 2 * t * k) << 8) / (2 * t);
        // The last usable cell is u - 2, because the loop below also reads the cell after it.
        cmap[2 * i] = static_cast<std::uint32_t>(k > u - 2 ? u - 2 : k);
        cmap[2 * i + 1] = static_cast<std::uint32_t>(k > u - 2 ? 255 : f);
    }
    const std::uint32_t* band = words(&st->band);
    const std::uint32_t* fine = fu > 0 ? words(&st->fine_band) : nullptr;
    u64* rowl = pairs(&st->row_lerp);
    const std::uint8_t* mask = st->mask.data;
    const std::uint32_t* tint = words(&st->tint);
    const std::uint32_t* disp = words(&st->displacement);
    const std::uint32_t* spans = words(&st->spans);
    std::uint32_t* out = words(&st->result);
    for (i64 i = 0; i < h; ++i) {
        const i64 n = 2 * (M + i) + 1 - t;
        i64 rk = n / (2 * t);
        i64 rf = ((n - 2 * t * rk) << 8) / (2 * t);
        if (rk > v - 2) {
            rk = v - 2;
            rf = 255;
        }
        const std::uint32_t* b0 = band + rk * u;
        const std::uint32_t* b1 = b0 + u;
        // The vertical blend is done once per row for the whole band, which leaves an undisplaced
        // pixel just one horizontal blend.
        for (i64 c = 0; c < u; ++c)
            rowl[c] = blur_lanes_lerp(blur_lanes(b0[c]), blur_lanes(b1[c]), static_cast<u64>(rf));
        const i64 s0 = spans[2 * i], s1 = spans[2 * i + 1];
        for (i64 j = 0; j < w; ++j) {
            const u64 idx = static_cast<u64>(i * w + j);
            const std::uint32_t tp = tint[idx];
            const u64 ck = cmap[2 * j], cf = cmap[2 * j + 1];
            // Within the run the mask is 255 and the offset 0, so both steps can be left out.
            if (j >= s0 && j < s1) {
                out[idx] =
                    blur_pack(glass_tint_over(blur_lanes_lerp(rowl[ck], rowl[ck + 1], cf), tp));
                continue;
            }
            u64 G = 0;
            const std::uint32_t d = disp[idx];
            if (d == 0) {
                G = blur_lanes_lerp(rowl[ck], rowl[ck + 1], cf);
            } else {
                const i64 ddx = static_cast<i64>(d & 0xFFFF) - 32768;
                const i64 ddy = static_cast<i64>(d >> 16) - 32768;
                // The displaced pixel centre in sixteenths. Half a cell is taken off before
                // sampling, 8t for the band and 4t for the fine band, whose cells are half as
                // wide.
                const i64 x16 = 16 * (M + j) + 8 + ddx, y16 = 16 * (M + i) + 8 + ddy;
                G = glass_sample(band, u, v, e, x16 - 8 * t, y16 - 8 * t);
                if (fine != nullptr) {
                    const i64 big = imax(glass_iabs(ddx), glass_iabs(ddy));
                    // The fine band is neither blurred nor saturated, so strongly bent pixels show
                    // more detail. An offset of 80 at strength16 160 gives 127 x 220 >> 8 = 109;
                    // the highest weight is 219. The + 1 rules out a division by zero.
                    const u64 wgt =
                        static_cast<u64>(imin(big * 256 / (strength16 + 1), 255) * 220) >> 8;
                    G = blur_lanes_lerp(G, glass_sample(fine, fu, fv, fe, x16 - 4 * t, y16 - 4 * t),
                                        wgt);
                }
            }
            u64 o = glass_tint_over(G, tp);
            // Scales alpha along with the colours, so the rounded edge stays premultiplied for the
            // blit.
            if (mask[idx] != 255) o = blur_lanes_mul255(o, mask[idx]);
            out[idx] = blur_pack(o);
        }
    }
}

void glass_blit(const GlassState* st, Canvas* c, std::int64_t x, std::int64_t y, std::int64_t w,
                std::int64_t h) {
    const i64 W = static_cast<i64>(c->width), H = static_cast<i64>(c->height);
    // Only within the clip rectangle, as everything else the painters draw.
    const i64 cx0 = clip_edge(canvas_clip_x0(c), W), cx1 = clip_edge(canvas_clip_x1(c), W);
    const i64 cy0 = clip_edge(canvas_clip_y0(c), H), cy1 = clip_edge(canvas_clip_y1(c), H);
    const std::uint32_t* res = words(&st->result);
    const std::uint32_t* spans = words(&st->spans);
    for (i64 i = 0; i < h; ++i) {
        const i64 row = y + i;
        // Tested before the row address is formed; the clip edges lie within the canvas, so
        // negative rows are dropped here as well.
        if (row < cy0 || row >= cy1) continue;
        std::uint32_t* dst = c->pixels + row * W;
        const std::uint32_t* src = res + i * w;
        const i64 s0 = spans[2 * i], s1 = spans[2 * i + 1];
        auto edge = [&](i64 j0, i64 j1) {
            for (i64 j = j0; j < j1; ++j) {
                const i64 col = x + j;
                if (col < cx0 || col >= cx1) continue;
                const std::uint32_t s = src[j];
                const std::uint32_t a = s >> 24;
                if (a == 0) continue;
                if (a == 255) {
                    dst[col] = s;
                    continue;
                }
                // The source is already premultiplied, so only the destination is scaled.
                dst[col] =
                    blur_pack(blur_lanes(s) + blur_lanes_mul255(blur_lanes(dst[col]), 255 - a));
            }
        };
        edge(0, s0);
        edge(s1, w);
        const i64 a = imax(x + s0, cx0), b = imin(x + s1, cx1);
        // The run replaces the destination without a look at alpha. Its pixels have full mask
        // coverage, so over an opaque backdrop they are opaque.
        if (b > a) std::memcpy(dst + a, src + (a - x), static_cast<std::size_t>(b - a) * 4);
    }
}

// Reduces the backdrop region to one value that tells whether a stored result still fits. Four
// independent lanes take two pixels each per round, and rows are linked by feeding A into C and B
// into D.
std::uint64_t glass_backdrop_hash(const std::uint32_t* px, std::uint64_t canvas_w, std::int64_t x0,
                                  std::int64_t y0, std::int64_t x1, std::int64_t y1,
                                  std::int64_t stride) {
    u64 A = 0x243f6a8885a308d3ull, B = 0x13198a2e03707344ull;
    u64 C = 0xa4093822299f31d0ull, D = 0x082efa98ec4e6c89ull;
    // A stride of 0 would keep the row loop from ending.
    if (stride < 1) stride = 1;
    for (i64 y = y0; y < y1; y += stride) {
        const std::uint32_t* row = px + static_cast<u64>(y) * canvas_w;
        if (stride == 1) {
            i64 x = x0;
            auto word = [&](i64 at) {
                return static_cast<u64>(row[at]) | static_cast<u64>(row[at + 1]) << 32;
            };
            while (x1 - x >= 8) {
                A = mix(A, word(x));
                B = mix(B, word(x + 2));
                C = mix(C, word(x + 4));
                D = mix(D, word(x + 6));
                x += 8;
            }
            // Pairs left after the rounds of eight go to A and an odd last pixel to B: a row of 13
            // is one round, two pairs and one single.
            while (x1 - x >= 2) {
                A = mix(A, word(x));
                x += 2;
            }
            if (x < x1) B = mix(B, row[x]);
        } else {
            // A wider stride samples a grid, at stride 4 one pixel in 16, so a change confined to
            // the pixels between does not alter the hash.
            for (i64 x = x0; x < x1; x += stride) A = mix(A, row[x]);
        }
        C ^= A >> 29;
        D ^= B >> 31;
    }
    // Different rotations keep equal lanes from cancelling out when they are folded together.
    A ^= rotl(B, 13) ^ rotl(C, 27) ^ rotl(D, 41);
    const u64 o = (A ^ (A >> 33)) * 0xff51afd7ed558ccdull;
    return o ^ (o >> 29);
}

// False means that nothing was drawn. True also covers a panel with nothing to draw, at level 0 or
// with an empty size, and those cases are settled before the canvases are looked at.
bool glass_render(GlassState* st, Canvas* target, const Canvas* backdrop, std::int64_t x,
                  std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t radius,
                  const GlassParams* params, std::int64_t hash_mode) {
    if (st == nullptr || params == nullptr) return false;
    if (params->level == 0 || w < 1 || h < 1) return true;
    if (target == nullptr || backdrop == nullptr) return false;
    // The stages read and write canvas memory directly, so a canvas with a GPU context is refused.
    if (gpu_of_canvas(target) != nullptr || gpu_of_canvas(backdrop) != nullptr) return false;
    if (target->valid == 0 || backdrop->valid == 0 || backdrop->width == 0 || backdrop->height == 0)
        return false;
    if (w > GLASS_MAX_SIDE || h > GLASS_MAX_SIDE || glass_iabs(x) > GLASS_MAX_POS ||
        glass_iabs(y) > GLASS_MAX_POS || glass_iabs(radius) > GLASS_MAX_POS)
        return false;
    const GlassParams q = sane(params);

    const u64 p = glass_params_hash(&q);
    if (!st->shape_valid || st->width != w || st->height != h || st->radius != radius ||
        st->shape_hash != p) {
        // The finished picture was made from the old tables, so it falls together with them.
        st->result_valid = 0;
        if (!glass_build_shape(st, w, h, radius, &q, p)) return false;
    }

    const i64 e = q.shift, t = i64{1} << e;
    // The margin covers the reach of blur and refraction, plus a cell and two pixels. Radius 3,
    // shift 2 and strength 10 give 24 + 10 + 4 + 2 = 40 pixels per side, and a panel 200 wide then
    // needs u = 280 / 4 + 2 = 72 cells.
    const i64 M = 2 * q.blur_radius * t + q.refraction_strength + t + 2;
    const i64 u = (w + 2 * M) / t + 2, v = (h + 2 * M) / t + 2;
    const i64 W = static_cast<i64>(backdrop->width), H = static_cast<i64>(backdrop->height);
    const Cut cut = clip_region(x - M, y - M, x - M + w + 2 * M, y - M + h + 2 * M, W, H);
    const u64 combined = p ^ (cut.code * 31u);

    bool hashed = false;
    u64 bh = 0;
    // Mode 0 reuses the result if the backdrop hash is unchanged, mode 1 reuses it without looking
    // at the backdrop, and any other mode rebuilds.
    if (st->result_valid && st->combined_hash == combined && (hash_mode == 0 || hash_mode == 1)) {
        bool reuse = hash_mode == 1;
        if (hash_mode == 0) {
            bh = glass_backdrop_hash(backdrop->pixels, backdrop->width, cut.x0, cut.y0, cut.x1,
                                     cut.y1, q.hash_stride);
            // Remembers that the hash is known, so a rebuild does not compute it a second time.
            hashed = true;
            reuse = bh == st->backdrop_hash;
        }
        if (reuse) {
            ++st->reuses;
            glass_blit(st, target, x, y, w, h);
            return true;
        }
    }

    // From here the buffers are overwritten; an early return must not leave a half-made picture
    // marked valid.
    st->result_valid = 0;
    const u64 uu = static_cast<u64>(u), uv = static_cast<u64>(v);
    if (!reserve(&st->result, static_cast<u64>(w), static_cast<u64>(h), 4) ||
        !reserve(&st->band, uu, uv, 4) || !reserve(&st->scratch, uu, uv, 4) ||
        !reserve(&st->col_sums, uu, 8, 1) || !reserve(&st->row_lerp, uu, 8, 1) ||
        !reserve(&st->col_map, static_cast<u64>(w), 8, 1))
        return false;
    const i64 t0 = glass_now_ns();
    if (!hashed)
        bh = glass_backdrop_hash(backdrop->pixels, backdrop->width, cut.x0, cut.y0, cut.x1, cut.y1,
                                 q.hash_stride);
    const i64 t1 = glass_now_ns();

    std::uint32_t* band = words(&st->band);
    i64 fu = 0, fv = 0;
    // Refraction needs the finer band, so the canvas is sampled once at half the cell size and the
    // coarse band is derived from that. Shift 0 has no finer level.
    if (q.refraction_band >= 1 && q.refraction_strength >= 1 && e >= 1) {
        if (!reserve(&st->fine_band, 2 * uu, 2 * uv, 4)) return false;
        fu = 2 * u;
        fv = 2 * v;
        glass_downsample(backdrop, x - M, y - M, fu, fv, e - 1, words(&st->fine_band));
        glass_half(words(&st->fine_band), fu, fv, band, u, v);
    } else {
        glass_downsample(backdrop, x - M, y - M, u, v, e, band);
    }
    const i64 t2 = glass_now_ns();

    if (q.use_gauss) {
        const double r = static_cast<double>(q.blur_radius);
        // A box of width n has variance (n x n - 1) / 12, and three times that is used here:
        // radius 3 gives n = 7, variance 12 and a sigma of about 3.46.
        const double sigma = blur_sqrt(3.0 * ((2.0 * r + 1.0) * (2.0 * r + 1.0) - 1.0) / 12.0);
        if (!blur_gauss(band, u, v, sigma)) return false;
    } else {
        box2(band, words(&st->scratch), pairs(&st->col_sums), u, v, q.blur_radius);
    }
    glass_saturate(band, uu * uv, q.saturation);
    const i64 t3 = glass_now_ns();

    glass_compose(st, w, h, M, e, u, v, e - 1, fu, fv, 16 * q.refraction_strength);
    const i64 t4 = glass_now_ns();
    // The slots hold hashing, downsampling, blur with saturation, composing and, after the blit,
    // copying. If mode 0 has already hashed, the first is close to 0. A reused result leaves the
    // old figures standing.
    st->timings[0] = t1 - t0;
    st->timings[1] = t2 - t1;
    st->timings[2] = t3 - t2;
    st->timings[3] = t4 - t3;
    st->result_valid = 1;
    st->backdrop_hash = bh;
    st->combined_hash = combined;
    st->region_x0 = cut.x0;
    st->region_y0 = cut.y0;
    st->region_x1 = cut.x1;
    st->region_y1 = cut.y1;
    ++st->rebuilds;
    glass_blit(st, target, x, y, w, h);
    st->timings[4] = glass_now_ns() - t4;
    return true;
}

bool glass_render_preset(GlassState* st, Canvas* canvas, std::int64_t x, std::int64_t y,
                         std::int64_t w, std::int64_t h, std::int64_t radius, std::int64_t kind,
                         std::int64_t level, bool dark, std::int64_t hash_mode) {
    if (level == 0) return true;
    GlassParams p;
    glass_preset(&p, kind, level, dark);
    // The canvas is both source and target, so what lies behind the panel must be drawn before
    // this call. The hashed region includes the panel's own area, so reuse in mode 0 depends on
    // the scene being repainted there first.
    return glass_render(st, canvas, canvas, x, y, w, h, radius, &p, hash_mode);
}

bool glass_draw(UiContext* ctx, std::uint64_t slot, std::int64_t kind, double x, double y, double w,
                double h, double radius) {
    const u64 quality = glass_quality(ctx);
    // This also catches a null context, whose quality is 0, before the context is used below.
    if (quality == 0) return false;
    const Painter* painter = ui_ctx_painter(ctx);
    Canvas* canvas = painter != nullptr ? canvas_painter_target(painter) : nullptr;
    if (canvas == nullptr) return false;
    GlassState* st = glass_slot(slot);
    if (st == nullptr) return false;
    // Position, size and radius go to whole pixels separately, and mode 0 makes each draw check
    // the backdrop before reusing the slot's picture.
    return glass_render_preset(st, canvas, num_f64_to_i64(x), num_f64_to_i64(y), num_f64_to_i64(w),
                               num_f64_to_i64(h), num_f64_to_i64(radius), kind,
                               static_cast<i64>(quality), ui_theme_is_dark(ui_ctx_theme(ctx)) != 0,
                               0);
}
