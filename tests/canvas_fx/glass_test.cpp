// The frosted-glass panel: quality, presets and hashes at their worked values, the stages
// against plain references, the finished panel at each level at pixels the formulas fix,
// the reuse rules, the clip, and failures.
#include "lib/glim/canvas/glass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"
#include "tests/canvas_fx/fx_fixture.h"

namespace fxtest {
namespace {

using i64 = std::int64_t;

GlassState fresh() {
    GlassState st;
    glass_state_init(&st);
    return st;
}

TEST(Glass, QualityOfTheTheme) {
    UiTheme t;
    ui_theme_init(&t, 0);
    EXPECT_EQ(t.metrics[GLASS_QUALITY_METRIC], 0);  // the default: effects off
    const i64 metric[] = {0, 1, 2, 5, -1};
    const std::uint64_t want[] = {0, 1, 2, 2, 2};  // compared unsigned
    for (int i = 0; i < 5; ++i) {
        t.metrics[GLASS_QUALITY_METRIC] = metric[i];
        EXPECT_EQ(glass_quality_of(&t), want[i]) << metric[i];
    }
    EXPECT_EQ(glass_quality_of(nullptr), 0u);
    // Quality 0: glass_draw answers false and draws nothing.
    Surface s(40, 30);
    t.metrics[GLASS_QUALITY_METRIC] = 0;
    UiContext ctx;
    ui_ctx_init(&ctx, &t, &s.p);
    EXPECT_EQ(glass_quality(&ctx), 0u);
    EXPECT_FALSE(glass_draw(&ctx, 4, 0, 5, 5, 20, 10, 3));
    for (std::uint32_t v : s.copy()) ASSERT_EQ(v, 0u);
    // No painter or no canvas: false.
    t.metrics[GLASS_QUALITY_METRIC] = 1;
    UiContext bare;
    ui_ctx_init(&bare, &t, nullptr);
    EXPECT_FALSE(glass_draw(&bare, 4, 0, 5, 5, 20, 10, 3));
    EXPECT_FALSE(glass_draw(&ctx, 9, 0, 5, 5, 20, 10, 3));  // no such slot
}

TEST(Glass, HashesAndGrainAtWorkedValues) {
    GlassParams p;
    glass_params_default(&p);
    EXPECT_EQ(glass_params_hash(&p), 0x5d0d646e6c91c1bdull);
    glass_preset(&p, 0, 1, false);
    EXPECT_EQ(glass_params_hash(&p), 0x4696309bfa149334ull);
    // The stride is not part of the hash; the Gaussian flag is.
    GlassParams q = p;
    q.hash_stride = 9;
    EXPECT_EQ(glass_params_hash(&q), glass_params_hash(&p));
    q.use_gauss = 1;
    EXPECT_NE(glass_params_hash(&q), glass_params_hash(&p));
    EXPECT_EQ(glass_grain(0, 0), 0u);
    EXPECT_EQ(glass_grain(1, 0), 678u);
    EXPECT_EQ(glass_grain(0, 1), 880u);
    EXPECT_EQ(glass_grain(5, 7), 687u);
}

TEST(Glass, PresetsTable) {
    struct Row {
        i64 kind, level;
        bool dark;
        i64 shift, radius, alpha, sat, grain, band, strength, rim, glow, sheen, stride, tr;
    } rows[] = {
        {0, 1, false, 1, 3, 64, 280, 7, 0, 0, 40, 0, 0, 1, 255},
        {0, 2, false, 2, 3, 102, 320, 8, 0, 0, 56, 0, 0, 1, 255},
        {0, 7, false, 2, 3, 102, 320, 8, 0, 0, 56, 0, 0, 1, 255},  // above 2: level 2
        {1, 1, false, 3, 4, 80, 230, 5, 0, 0, 0, 0, 0, 4, 255},
        {1, 2, false, 3, 8, 125, 190, 5, 0, 0, 0, 0, 0, 4, 255},
        {2, 1, false, 1, 3, 34, 300, 5, 8, 4, 150, 70, 22, 1, 255},
        {5, 2, false, 2, 3, 46, 345, 6, 14, 10, 190, 90, 34, 1, 255},
        {0, 1, true, 1, 3, 108, 252, 7, 0, 0, 24, 0, 0, 1, 14},
        {1, 1, true, 3, 4, 88, 207, 5, 0, 0, 0, 0, 0, 4, 14},
        {1, 2, true, 3, 8, 137, 171, 5, 0, 0, 0, 0, 0, 4, 14},
        {2, 2, true, 2, 3, 78, 310, 6, 14, 10, 114, 54, 20, 1, 14},
        {0, 2, true, 2, 3, 173, 288, 8, 0, 0, 33, 0, 0, 1, 14},
    };
    for (const Row& r : rows) {
        GlassParams p;
        glass_preset(&p, r.kind, r.level, r.dark);
        SCOPED_TRACE(testing::Message() << r.kind << "/" << r.level << "/" << r.dark);
        EXPECT_EQ(p.kind, r.kind);
        EXPECT_EQ(p.level, r.level);
        EXPECT_EQ(p.dark, r.dark ? 1 : 0);
        EXPECT_EQ(p.shift, r.shift);
        EXPECT_EQ(p.blur_radius, r.radius);
        EXPECT_EQ(p.tint_a, r.alpha);
        EXPECT_EQ(p.saturation, r.sat);
        EXPECT_EQ(p.grain, r.grain);
        EXPECT_EQ(p.refraction_band, r.band);
        EXPECT_EQ(p.refraction_strength, r.strength);
        EXPECT_EQ(p.rim, r.rim);
        EXPECT_EQ(p.glow, r.glow);
        EXPECT_EQ(p.sheen, r.sheen);
        EXPECT_EQ(p.hash_stride, r.stride);
        EXPECT_EQ(p.tint_r, r.tr);
        EXPECT_EQ(p.use_gauss, 0);
    }
    // Level 0 keeps the defaults apart from kind, level and dark.
    GlassParams p, d;
    glass_preset(&p, 2, 0, true);
    glass_params_default(&d);
    EXPECT_EQ(p.tint_a, d.tint_a);
    EXPECT_EQ(p.tint_r, 255);
    EXPECT_EQ(p.dark, 1);
    EXPECT_EQ(d.blur_radius, 1);
    EXPECT_EQ(d.saturation, 256);
    EXPECT_EQ(d.hash_stride, 1);
}

TEST(Glass, SlotsAndState) {
    EXPECT_EQ(glass_slot(5), nullptr);
    EXPECT_EQ(glass_slot(100), nullptr);
    GlassState* a = glass_slot(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(glass_slot(0), a);
    EXPECT_NE(glass_slot(1), a);
    EXPECT_EQ(glass_state_size(), sizeof(GlassState));
    GlassState st = fresh();
    EXPECT_EQ(st.shape_valid, 0u);
    EXPECT_EQ(st.result.data, nullptr);
    EXPECT_EQ(st.rebuilds + st.reuses, 0u);
}

TEST(Glass, NothingToDraw) {
    Surface s(40, 30);
    s.fill(rgba(9, 9, 9, 255));
    const auto before = s.copy();
    GlassState st = fresh();
    GlassParams p;
    glass_preset(&p, 0, 0, false);
    EXPECT_TRUE(glass_render(&st, &s.c, &s.c, 5, 5, 20, 10, 3, &p, 0));  // level 0
    glass_preset(&p, 0, 1, false);
    EXPECT_TRUE(glass_render(&st, &s.c, &s.c, 5, 5, 0, 10, 3, &p, 0));
    EXPECT_TRUE(glass_render(&st, &s.c, &s.c, 5, 5, 20, 0, 3, &p, 0));
    EXPECT_TRUE(glass_render_preset(&st, &s.c, 5, 5, 20, 10, 3, 0, 0, false, 0));
    EXPECT_TRUE(s.same(before));
    EXPECT_EQ(st.rebuilds, 0u);
    // An invalid canvas is refused.
    Canvas dead;
    canvas_clear_record(&dead);
    EXPECT_FALSE(glass_render(&st, &dead, &s.c, 5, 5, 20, 10, 3, &p, 0));
    EXPECT_FALSE(glass_render(&st, &s.c, &dead, 5, 5, 20, 10, 3, &p, 0));
}

// The tint pixel of the panel interior (no rim, glow or sheen reaches it), from the
// shape formulas: the premultiplied tint in bytes, then the grain.
std::uint32_t interior_tint(const GlassParams& p, i64 j, i64 i) {
    const double alpha = static_cast<double>(p.tint_a) / 255.0;
    i64 c[3];
    const i64 tint[3] = {p.tint_r, p.tint_g, p.tint_b};
    for (int k = 0; k < 3; ++k)
        c[k] = static_cast<i64>(static_cast<double>(tint[k]) / 255.0 * alpha * 255.0 + 0.5);
    i64 a = static_cast<i64>(alpha * 255.0 + 0.5);
    if (p.grain >= 1) {
        const i64 n = static_cast<i64>(glass_grain(j, i)) * (2 * p.grain + 1) / 1024 - p.grain;
        for (i64& v : c) v = std::min<i64>(std::max<i64>(v + n, 0), 255);
        a = std::max({a, c[0], c[1], c[2]});
    }
    a = std::min<i64>(a, 255);
    for (i64& v : c) v = std::min(v, a);
    return rgba(c[0], c[1], c[2], a);
}

// One saturated pixel by the formula.
std::uint32_t saturated(std::uint32_t px, i64 s) {
    const i64 r = px & 0xFF, g = (px >> 8) & 0xFF, b = (px >> 16) & 0xFF, a = px >> 24;
    const i64 y = (54 * r + 183 * g + 19 * b) >> 8;
    auto ch = [&](i64 c) { return std::min(std::max(y + ((s * (c - y)) >> 8), i64{0}), a); };
    return rgba(ch(r), ch(g), ch(b), a);
}

// tint + G x (255 - tint alpha) / 255, per byte.
std::uint32_t over(std::uint32_t tint, std::uint32_t g) {
    const std::uint32_t ia = 255 - (tint >> 24);
    std::uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const double v = std::floor(((g >> (8 * k)) & 0xFF) * ia / 255.0 + 0.5);
        out |= (((tint >> (8 * k)) & 0xFF) + static_cast<std::uint32_t>(v)) << (8 * k);
    }
    return out;
}

TEST(Glass, EachLevelAtPixelsTheFormulasFix) {
    // Over a uniform backdrop the band is the backdrop colour at every stage but the
    // saturation, so an interior panel pixel is tint over the saturated backdrop.
    const std::uint32_t back = rgba(40, 120, 200, 255);
    for (const bool dark : {false, true}) {
        for (i64 level = 1; level <= 2; ++level) {
            for (i64 kind = 0; kind <= 2; ++kind) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " level " << level
                                                << (dark ? " dark" : " light"));
                Surface s(160, 120);
                s.fill(back);
                GlassState st = fresh();
                GlassParams p;
                glass_preset(&p, kind, level, dark);
                ASSERT_TRUE(
                    glass_render_preset(&st, &s.c, 30, 20, 90, 70, 10, kind, level, dark, 0));
                EXPECT_EQ(st.rebuilds, 1u);
                const std::uint32_t g = saturated(back, p.saturation);
                // Far enough inside for rim (3 px), glow (10 px) and refraction (14 px),
                // and past the sheen of the top-left half (px / w + py / h >= 1.18).
                for (i64 i : {40, 45, 54}) {
                    for (i64 j : {62, 66, 74}) {
                        const std::uint32_t want = over(interior_tint(p, j, i), g);
                        ASSERT_EQ(s.at(30 + j, 20 + i), want) << j << "," << i;
                        EXPECT_EQ(want >> 24, 255u);
                    }
                }
                // Outside the panel nothing changed.
                EXPECT_EQ(s.at(29, 50), back);
                EXPECT_EQ(s.at(120, 50), back);
                EXPECT_EQ(s.at(60, 19), back);
                EXPECT_EQ(s.at(60, 90), back);
                // The corner beyond the rounding stays the backdrop.
                EXPECT_EQ(s.at(30, 20), back);
            }
        }
    }
}

TEST(Glass, DrawThroughTheContextUsesTheThemeLevel) {
    const std::uint32_t back = rgba(200, 60, 10, 255);
    for (i64 q = 1; q <= 2; ++q) {
        for (std::uint32_t dark = 0; dark <= 1; ++dark) {
            Surface s(100, 80);
            s.fill(back);
            UiTheme t;
            ui_theme_init(&t, dark);
            t.metrics[GLASS_QUALITY_METRIC] = q;
            UiContext ctx;
            ui_ctx_init(&ctx, &t, &s.p);
            EXPECT_EQ(glass_quality(&ctx), static_cast<std::uint64_t>(q));
            // Fractions are truncated: (10.9, 10.2, 70.7, 50.5, 6.8) -> (10, 10, 70, 50, 6).
            ASSERT_TRUE(glass_draw(&ctx, 4, 0, 10.9, 10.2, 70.7, 50.5, 6.8));
            GlassParams p;
            glass_preset(&p, 0, q, dark != 0);
            const std::uint32_t want =
                over(interior_tint(p, 35, 25), saturated(back, p.saturation));
            EXPECT_EQ(s.at(45, 35), want) << q << " " << dark;
            EXPECT_EQ(glass_slot(4)->width, 70);
            EXPECT_EQ(glass_slot(4)->radius, 6);
            EXPECT_NE(s.at(79, 35), back);  // the panel's last column
            EXPECT_EQ(s.at(80, 35), back);
        }
    }
}

TEST(Glass, ShapeMaskAtTheCorner) {
    GlassState st = fresh();
    GlassParams p;
    glass_preset(&p, 0, 1, false);
    ASSERT_TRUE(glass_build_shape(&st, 40, 30, 8, &p, 1));
    EXPECT_EQ(st.shape_valid, 1u);
    const std::uint8_t* m = st.mask.data;
    auto mask = [&](i64 j, i64 i) { return static_cast<int>(m[i * 40 + j]); };
    EXPECT_EQ(mask(0, 0), 0);      // well outside the rounding
    EXPECT_EQ(mask(10, 10), 255);  // well inside
    EXPECT_EQ(mask(20, 0), 255);   // the straight top edge: depth 0.5, fully covered
    EXPECT_EQ(mask(0, 15), 255);
    // Along the diagonal the mask ramps over about one pixel, from depth + 0.5.
    int last = -1, partial = 0;
    for (i64 d = 0; d < 8; ++d) {
        const int v = mask(d, d);
        EXPECT_GE(v, last);
        if (v > 0 && v < 255) ++partial;
        last = v;
        const double dx = 8 - (d + 0.5), r = std::sqrt(2 * dx * dx);
        const double cov = std::min(std::max(8 - r + 0.5, 0.0), 1.0);
        EXPECT_NEAR(v, cov * 255, 1.0) << d;
    }
    EXPECT_GE(partial, 1);
    EXPECT_LE(partial, 2);
    // Rows: the fully covered run spans the straight middle.
    const std::uint32_t* spans = reinterpret_cast<const std::uint32_t*>(st.spans.data);
    EXPECT_EQ(spans[2 * 15], 0u);
    EXPECT_EQ(spans[2 * 15 + 1], 40u);
    EXPECT_GT(spans[2 * 0], 0u);  // the top row starts after the rounding
    EXPECT_LT(spans[2 * 0 + 1], 40u);
}

TEST(Glass, RefractionNearTheEdgeOfKindTwo) {
    GlassState st = fresh();
    GlassParams p;
    glass_preset(&p, 2, 2, false);  // band 14, strength 10
    ASSERT_TRUE(glass_build_shape(&st, 80, 60, 6, &p, 2));
    const std::uint32_t* disp = reinterpret_cast<const std::uint32_t*>(st.displacement.data);
    auto dx = [&](i64 j, i64 i) {
        const std::uint32_t w = disp[i * 80 + j];
        return w == 0 ? 0 : static_cast<i64>(w & 0xFFFF) - 32768;
    };
    auto dy = [&](i64 j, i64 i) {
        const std::uint32_t w = disp[i * 80 + j];
        return w == 0 ? 0 : static_cast<i64>(w >> 16) - 32768;
    };
    // Left edge, middle row: pushed outward (left), strongest at the edge, within
    // 160 sixteenths, gone from 14 pixels in.
    i64 prev = -1000;
    for (i64 j = 0; j < 20; ++j) {
        const i64 v = dx(j, 30);
        EXPECT_LE(v, 0) << j;
        EXPECT_GE(v, -160) << j;
        EXPECT_GE(v, prev) << j;
        EXPECT_EQ(dy(j, 30), 0);
        prev = v;
        if (j >= 14) {
            EXPECT_EQ(v, 0) << j;
        }
    }
    EXPECT_LT(dx(0, 30), -140);
    // The edge pixel: depth 0.5, z = 160 x (1 - 0.5 / 14)^2.
    EXPECT_EQ(dx(0, 30), static_cast<i64>(-(160.0 * (1 - 0.5 / 14) * (1 - 0.5 / 14))));
    // Right and bottom edges push right and down.
    EXPECT_GT(dx(79, 30), 140);
    EXPECT_GT(dy(40, 59), 140);
    EXPECT_EQ(disp[30 * 80 + 40], 0u);  // the middle is not bent
}

TEST(Glass, SaturationAndGrain) {
    std::mt19937 rng(17);
    std::vector<std::uint32_t> px(500);
    for (auto& v : px) v = random_premul(rng);
    auto copy = px;
    glass_saturate(copy.data(), copy.size(), 256);
    EXPECT_EQ(copy, px);
    copy = px;
    glass_saturate(copy.data(), copy.size(), 0);
    for (std::size_t n = 0; n < px.size(); ++n) {
        const std::uint32_t c = copy[n];
        EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF);  // grey
        EXPECT_EQ(c & 0xFF, (c >> 16) & 0xFF);
        EXPECT_EQ(c >> 24, px[n] >> 24);
        EXPECT_EQ(c, saturated(px[n], 0));
    }
    for (i64 s : {300, 512, 4000}) {
        copy = px;
        glass_saturate(copy.data(), copy.size(), s);
        for (std::size_t n = 0; n < px.size(); ++n) {
            ASSERT_EQ(copy[n], saturated(px[n], s));
            for (int k = 0; k < 3; ++k) ASSERT_LE((copy[n] >> (8 * k)) & 0xFF, copy[n] >> 24);
        }
    }
    // Grain 7 alone: R, G and B move together by -7..7; alpha follows them up.
    GlassState st = fresh();
    GlassParams p;
    glass_params_default(&p);
    p.level = 1;
    p.tint_a = 64;
    p.grain = 7;
    ASSERT_TRUE(glass_build_shape(&st, 30, 20, 0, &p, 3));
    const std::uint32_t* tint = reinterpret_cast<const std::uint32_t*>(st.tint.data);
    bool moved = false;
    for (i64 i = 0; i < 20; ++i)
        for (i64 j = 0; j < 30; ++j) {
            const std::uint32_t t = tint[i * 30 + j];
            const i64 r = t & 0xFF, g = (t >> 8) & 0xFF, b = (t >> 16) & 0xFF, a = t >> 24;
            ASSERT_EQ(r, g);
            ASSERT_EQ(r, b);
            ASSERT_GE(r - 64, -7);
            ASSERT_LE(r - 64, 7);
            ASSERT_GE(a, r);
            ASSERT_GE(a, 64);
            if (r != 64) moved = true;
            ASSERT_EQ(t, interior_tint(p, j, i));
        }
    EXPECT_TRUE(moved);
}

TEST(Glass, StagesAgainstPlainReferences) {
    std::mt19937 rng(23);
    Surface s(37, 29);
    for (std::uint64_t i = 0; i < 37 * 29; ++i) s.c.pixels[i] = random_premul(rng);
    // Downsampling by block means, with the canvas edge repeated outside.
    for (i64 shift : {0, 1, 2, 3}) {
        const i64 t = i64{1} << shift, bw = 9, bh = 8, x0 = -5, y0 = -3;
        std::vector<std::uint32_t> out(bw * bh);
        glass_downsample(&s.c, x0, y0, bw, bh, shift, out.data());
        for (i64 i = 0; i < bh; ++i)
            for (i64 j = 0; j < bw; ++j) {
                std::uint32_t want = 0;
                for (int k = 0; k < 4; ++k) {
                    double sum = 0;
                    for (i64 a = 0; a < t; ++a)
                        for (i64 b = 0; b < t; ++b) {
                            const i64 x = std::clamp<i64>(x0 + j * t + b, 0, 36);
                            const i64 y = std::clamp<i64>(y0 + i * t + a, 0, 28);
                            sum += (s.at(x, y) >> (8 * k)) & 0xFF;
                        }
                    want |= static_cast<std::uint32_t>(std::floor(sum / (t * t) + 0.5)) << (8 * k);
                }
                ASSERT_EQ(out[i * bw + j], want) << shift << ": " << j << "," << i;
            }
    }
    // Halving: the rounded mean of each 2 x 2 block, the last row and column repeated.
    std::vector<std::uint32_t> half(19 * 15);
    glass_half(s.c.pixels, 37, 29, half.data(), 19, 15);
    for (i64 i = 0; i < 15; ++i)
        for (i64 j = 0; j < 19; ++j) {
            std::uint32_t want = 0;
            for (int k = 0; k < 4; ++k) {
                double sum = 0;
                for (i64 a = 0; a < 2; ++a)
                    for (i64 b = 0; b < 2; ++b)
                        sum += (s.at(std::min<i64>(2 * j + b, 36), std::min<i64>(2 * i + a, 28)) >>
                                (8 * k)) &
                               0xFF;
                want |= static_cast<std::uint32_t>(std::floor(sum / 4 + 0.5)) << (8 * k);
            }
            ASSERT_EQ(half[i * 19 + j], want);
        }
    // Bilinear band samples in sixteenths of a pixel, with the edge rules.
    const std::uint32_t band[9] = {rgba(0, 0, 0, 0),   rgba(100, 0, 0, 0),   rgba(200, 0, 0, 0),
                                   rgba(0, 50, 0, 0),  rgba(100, 50, 0, 0),  rgba(200, 50, 0, 0),
                                   rgba(0, 100, 0, 0), rgba(100, 100, 0, 0), rgba(200, 100, 0, 0)};
    auto lane = [](std::uint64_t l, int k) { return static_cast<int>((l >> (16 * k)) & 0xFFFF); };
    EXPECT_EQ(lane(glass_sample(band, 3, 3, 0, 8, 0), 0), 50);  // half way along the first row
    EXPECT_EQ(lane(glass_sample(band, 3, 3, 0, 0, 8), 1), 25);
    EXPECT_EQ(lane(glass_sample(band, 3, 3, 0, -40, -3), 0), 0);  // before the band: column 0
    // Beyond: column 1 with weight 255 of 256.
    EXPECT_EQ(lane(glass_sample(band, 3, 3, 0, 500, 0), 0), (100 * 1 + 200 * 255) >> 8);
    EXPECT_EQ(lane(glass_sample(band, 3, 3, 1, 16, 0), 0), 50);  // shift 1: 32 per band pixel
    EXPECT_EQ(glass_tint_over(blur_lanes(rgba(200, 100, 50, 255)), rgba(10, 20, 30, 51)),
              blur_lanes(over(rgba(10, 20, 30, 51), rgba(200, 100, 50, 255))));
}

TEST(Glass, BackdropHash) {
    std::mt19937 rng(31);
    std::vector<std::uint32_t> px(64 * 40);
    for (auto& v : px) v = rng();
    const std::uint64_t h1 = glass_backdrop_hash(px.data(), 64, 3, 2, 50, 33, 1);
    EXPECT_EQ(glass_backdrop_hash(px.data(), 64, 3, 2, 50, 33, 1), h1);
    // Every pixel counts at stride 1: the eight-pixel groups, the pairs and a last one.
    for (i64 x : {3, 10, 47, 48, 49}) {
        auto changed = px;
        changed[20 * 64 + x] ^= 1;
        EXPECT_NE(glass_backdrop_hash(changed.data(), 64, 3, 2, 50, 33, 1), h1) << x;
    }
    // Outside the region: the same hash.
    auto outside = px;
    outside[20 * 64 + 50] ^= 1;
    outside[33 * 64 + 10] ^= 1;
    EXPECT_EQ(glass_backdrop_hash(outside.data(), 64, 3, 2, 50, 33, 1), h1);
    // Stride 4: only every fourth pixel of every fourth row from the corner.
    const std::uint64_t h4 = glass_backdrop_hash(px.data(), 64, 3, 2, 50, 33, 4);
    auto off = px;
    off[(2 + 4) * 64 + 3 + 1] ^= 1;
    off[(2 + 5) * 64 + 3 + 4] ^= 1;
    EXPECT_EQ(glass_backdrop_hash(off.data(), 64, 3, 2, 50, 33, 4), h4);
    auto on = px;
    on[(2 + 8) * 64 + 3 + 12] ^= 1;
    EXPECT_NE(glass_backdrop_hash(on.data(), 64, 3, 2, 50, 33, 4), h4);
    // Empty regions all hash alike; stride 0 is read as 1.
    EXPECT_EQ(glass_backdrop_hash(px.data(), 64, 5, 5, 5, 9, 1),
              glass_backdrop_hash(px.data(), 64, 0, 0, 0, 0, 1));
    EXPECT_EQ(glass_backdrop_hash(px.data(), 64, 9, 9, 20, 9, 1),
              glass_backdrop_hash(px.data(), 64, 0, 0, 0, 0, 1));
    EXPECT_EQ(glass_backdrop_hash(px.data(), 64, 3, 2, 50, 33, 0), h1);
}

class Reuse : public ::testing::Test {
  protected:
    void frame(Surface& s, std::uint32_t back, i64 radius, i64 mode, i64 kind = 0) {
        s.fill(back);
        for (auto [x, y, v] : changes) s.at(x, y) = v;
        GlassParams p;
        glass_preset(&p, kind, 1, false);
        ASSERT_TRUE(glass_render(&st, &s.c, &s.c, 100, 80, 90, 60, radius, &p, mode));
    }
    GlassState st = fresh();
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint32_t>> changes;
};

TEST_F(Reuse, SameBackdropIsReused) {
    Surface s(300, 240);
    frame(s, rgba(50, 60, 70, 255), 8, 0);
    const auto first = s.copy();
    frame(s, rgba(50, 60, 70, 255), 8, 0);
    EXPECT_EQ(st.rebuilds, 1u);
    EXPECT_EQ(st.reuses, 1u);
    EXPECT_TRUE(s.same(first));
    // One changed pixel inside the region: rebuilt.
    changes.push_back({90, 75, rgba(255, 0, 0, 255)});
    frame(s, rgba(50, 60, 70, 255), 8, 0);
    EXPECT_EQ(st.rebuilds, 2u);
    EXPECT_EQ(st.reuses, 1u);
    // A changed corner radius rebuilds the shape and the result.
    frame(s, rgba(50, 60, 70, 255), 9, 0);
    EXPECT_EQ(st.rebuilds, 3u);
    EXPECT_EQ(st.radius, 9);
    // Hash mode 1 reuses even after a change; mode 2 never reuses.
    changes.push_back({95, 76, rgba(0, 255, 0, 255)});
    frame(s, rgba(50, 60, 70, 255), 9, 1);
    EXPECT_EQ(st.rebuilds, 3u);
    EXPECT_EQ(st.reuses, 2u);
    frame(s, rgba(50, 60, 70, 255), 9, 2);
    frame(s, rgba(50, 60, 70, 255), 9, 2);
    EXPECT_EQ(st.rebuilds, 5u);
    EXPECT_EQ(st.reuses, 2u);
    for (i64 t : st.timings) EXPECT_GE(t, 0);
}

TEST_F(Reuse, StrideFourMissesChangesOffItsGrid) {
    // Kind 1, level 1: shift 3, radius 4: margin 2 x 4 x 8 + 8 + 2 = 74, so the region
    // starts at (26, 6) on this canvas.
    Surface s(300, 240);
    frame(s, rgba(50, 60, 70, 255), 8, 0, 1);
    EXPECT_EQ(st.region_x0, 26);
    EXPECT_EQ(st.region_y0, 6);
    changes.push_back({26 + 1, 6 + 4, rgba(255, 255, 255, 255)});
    frame(s, rgba(50, 60, 70, 255), 8, 0, 1);
    EXPECT_EQ(st.reuses, 1u);
    changes.push_back({26 + 4, 6 + 8, rgba(255, 255, 255, 255)});
    frame(s, rgba(50, 60, 70, 255), 8, 0, 1);
    EXPECT_EQ(st.rebuilds, 2u);
}

TEST(Glass, PartlyOutsideTheCanvas) {
    const std::uint32_t back = rgba(20, 200, 90, 255);
    Surface s(100, 60);
    s.fill(back);
    GlassState st = fresh();
    GlassParams p;
    glass_preset(&p, 0, 2, false);
    ASSERT_TRUE(glass_render(&st, &s.c, &s.c, -30, -20, 80, 50, 5, &p, 0));
    EXPECT_EQ(st.region_x0, 0);
    EXPECT_EQ(st.region_y0, 0);
    // The band repeats the canvas edge: the visible interior is still tint over the
    // saturated uniform backdrop.
    for (i64 y : {0, 10, 20})
        for (i64 x : {0, 15, 30}) {
            const i64 j = x + 30, i = y + 20;
            EXPECT_EQ(s.at(x, y), over(interior_tint(p, j, i), saturated(back, p.saturation)))
                << x << "," << y;
        }
    EXPECT_EQ(s.at(50, 10), back);
    EXPECT_EQ(s.at(10, 30), back);
    // Wholly off the canvas: drawn as nothing, without failing.
    Surface t(40, 40);
    t.fill(back);
    EXPECT_TRUE(glass_render(&st, &t.c, &t.c, 300, 300, 20, 20, 4, &p, 0));
    EXPECT_TRUE(glass_render(&st, &t.c, &t.c, -300, -300, 20, 20, 4, &p, 0));
    for (std::uint32_t v : t.copy()) ASSERT_EQ(v, back);
}

TEST(Glass, TheClipRectangleIsRespected) {
    const std::uint32_t back = rgba(90, 90, 90, 255);
    Surface s(160, 100);
    s.fill(back);
    ASSERT_TRUE(canvas_push_clip(&s.c, 0, 0, 60.4, 45.6));
    GlassState st = fresh();
    GlassParams p;
    glass_preset(&p, 0, 1, false);
    ASSERT_TRUE(glass_render(&st, &s.c, &s.c, 30, 20, 90, 60, 8, &p, 0));
    canvas_pop_clip(&s.c);
    // Inside the clip (columns up to 59, rows up to 45): the panel.
    EXPECT_NE(s.at(59, 45), back);
    EXPECT_NE(s.at(40, 30), back);
    // Outside it: untouched, both in the fully covered span and at the edges.
    EXPECT_EQ(s.at(60, 30), back);
    EXPECT_EQ(s.at(100, 30), back);
    EXPECT_EQ(s.at(40, 46), back);
    EXPECT_EQ(s.at(119, 79), back);
    // Reusing the result respects the clip of the reuse.
    Surface t(160, 100);
    t.fill(back);
    ASSERT_TRUE(canvas_push_clip(&t.c, 100, 0, 160, 100));
    ASSERT_TRUE(glass_render(&st, &t.c, &t.c, 30, 20, 90, 60, 8, &p, 1));
    canvas_pop_clip(&t.c);
    EXPECT_EQ(st.reuses, 1u);
    EXPECT_EQ(t.at(40, 30), back);
    EXPECT_NE(t.at(110, 30), back);
}

TEST(Glass, OutOfRangeParametersStayDefined) {
    const std::uint32_t back = rgba(100, 50, 25, 255);
    GlassParams p;
    glass_preset(&p, 2, 2, false);
    p.hash_stride = 0;  // would never end
    p.shift = 9;        // lanes would overflow
    p.refraction_strength = -50;
    p.blur_radius = 1000;
    p.tint_a = 999;
    p.saturation = std::numeric_limits<i64>::max();
    Surface s(80, 60);
    s.fill(back);
    GlassState st = fresh();
    EXPECT_TRUE(glass_render(&st, &s.c, &s.c, 10, 10, 50, 30, 4, &p, 0));
    EXPECT_TRUE(glass_render(&st, &s.c, &s.c, 10, 10, 50, 30, 4, &p, 0));
    // The Gaussian option runs as well.
    GlassParams g;
    glass_preset(&g, 0, 1, false);
    g.use_gauss = 1;
    s.fill(back);
    EXPECT_TRUE(glass_render(&st, &s.c, &s.c, 10, 10, 50, 30, 4, &g, 0));
    EXPECT_EQ(s.at(35, 25), over(interior_tint(g, 25, 15), saturated(back, g.saturation)));
    // Sizes beyond any canvas are refused.
    EXPECT_FALSE(glass_render(&st, &s.c, &s.c, 0, 0, i64{1} << 40, 10, 4, &g, 0));
}

TEST(Glass, NoMemoryLeavesTheCanvasAndRetries) {
    const std::uint32_t back = rgba(10, 20, 30, 255);
    Surface s(90, 70);
    s.fill(back);
    const auto before = s.copy();
    GlassState st = fresh();
    GlassParams p;
    glass_preset(&p, 0, 1, false);
    Sim sim;
    for (int skip = 0; skip < 12; ++skip) {
        sim.k->fail_alloc(skip, 1);
        const bool ok = glass_render(&st, &s.c, &s.c, 10, 10, 60, 40, 6, &p, 2);
        sim.k->fail_alloc(1 << 30, 0);
        if (ok) break;  // past the last allocation
        EXPECT_TRUE(s.same(before)) << skip;
        EXPECT_EQ(st.result_valid, 0u);
    }
    EXPECT_TRUE(glass_render(&st, &s.c, &s.c, 10, 10, 60, 40, 6, &p, 2));
    EXPECT_FALSE(s.same(before));
}

TEST(Glass, SmallHelpers) {
    EXPECT_EQ(glass_clamp(-1, 0, 1), 0);
    EXPECT_EQ(glass_clamp(2, 0, 1), 1);
    EXPECT_EQ(glass_iabs(-4), 4);
    EXPECT_EQ(glass_fabs(-0.5), 0.5);
    EXPECT_GE(glass_now_ns(), 0);
}

}  // namespace
}  // namespace fxtest
