// Merged rounded-rectangle groups: adding and colours, the distance field and its
// unions at worked points, the smooth join drawn at known pixels, culling against the
// uncull'd drawing, and per-shape colours.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/glim/canvas/shape_merge.h"
#include "tests/canvas_fx/fx_fixture.h"

namespace fxtest {
namespace {

TEST(Merge, AddingAndColours) {
    ShapeMerge sm = shape_merge_init(3);
    EXPECT_EQ(shape_merge_count(&sm), 0u);
    EXPECT_EQ(sm.mode, SHAPE_MERGE_ANGLE);
    EXPECT_EQ(sm.colour[5], 0xFF000000u);
    ASSERT_TRUE(shape_merge_add(&sm, 0, 0, 20, 10, 8));
    EXPECT_EQ(sm.cx[0], 10);
    EXPECT_EQ(sm.cy[0], 5);
    EXPECT_EQ(sm.hw[0], 10);
    EXPECT_EQ(sm.hh[0], 5);
    EXPECT_EQ(sm.radius[0], 5);
    ASSERT_TRUE(shape_merge_add(&sm, 0, 0, 20, 10, -3));
    EXPECT_EQ(sm.radius[1], 0);
    EXPECT_FALSE(shape_merge_add(&sm, 0, 0, 0, 10, 1));
    EXPECT_FALSE(shape_merge_add(&sm, 0, 0, 10, -1, 1));
    EXPECT_FALSE(shape_merge_add(&sm, 0, 0, std::nan(""), 10, 1));
    EXPECT_EQ(shape_merge_count(&sm), 2u);
    for (int i = 2; i < 16; ++i) ASSERT_TRUE(shape_merge_add(&sm, i, 0, 5, 5, 1));
    EXPECT_FALSE(shape_merge_add(&sm, 0, 0, 5, 5, 1));
    EXPECT_EQ(shape_merge_count(&sm), 16u);
    shape_merge_set_color(&sm, 3, 0x00123456);
    EXPECT_EQ(sm.colour[3], 0xFF123456u);
    shape_merge_set_color(&sm, 3, 0x80123456);
    EXPECT_EQ(sm.colour[3], 0x80123456u);
    ShapeMerge two = shape_merge_init(0);
    shape_merge_add(&two, 0, 0, 5, 5, 0);
    shape_merge_set_color(&two, 1, 0xFFFFFFFF);  // not below the count
    EXPECT_EQ(two.colour[1], 0xFF000000u);
}

TEST(Merge, ReachPerMode) {
    ShapeMerge sm = shape_merge_init(4);
    const double want[] = {8, 12, 4 / (2.0 - 1.4142135623730951), 8, 8};
    for (std::int32_t m = 0; m <= 4; ++m) {
        sm.mode = m;
        EXPECT_EQ(shape_merge_reach(&sm), want[m]) << m;
    }
    sm.k = 0;
    EXPECT_EQ(shape_merge_reach(&sm), 0);
    sm.k = std::nan("");
    EXPECT_EQ(shape_merge_reach(&sm), 0);
}

TEST(Merge, DistanceAndNormal) {
    ShapeMerge sm = shape_merge_init(0);
    shape_merge_add(&sm, 0, 0, 20, 10, 3);
    struct Case {
        double px, py, d, nx, ny;
    } cases[] = {
        {10, 5, -5, 0, 1},       // the centre: the axis with the larger q, sign of py - cy
        {10, -2, 2, 0, -1},      // above
        {25, 5, 5, 1, 0},        // right
        {20, -1, 2, 0.6, -0.8},  // off the corner arc centred (17, 3): a 3-4-5 triangle
        {1, 5, -1, -1, 0},       // inside, near the left edge
    };
    for (const Case& c : cases) {
        double nx = 9, ny = 9;
        const double d = shape_merge_sdf_normal(&sm, 0, c.px, c.py, &nx, &ny);
        EXPECT_NEAR(d, c.d, 1e-12) << c.px << "," << c.py;
        EXPECT_NEAR(shape_merge_sdf(&sm, 0, c.px, c.py), d, 1e-12);
        EXPECT_NEAR(nx, c.nx, 1e-12);
        EXPECT_NEAR(ny, c.ny, 1e-12);
    }
}

TEST(Merge, SmoothMinima) {
    EXPECT_EQ(shape_smin_quad(1, 3, 0), 1);
    EXPECT_EQ(shape_smin_quad(1, 5, 4), 1);  // |a - b| >= c: the plain minimum
    EXPECT_EQ(shape_smin_quad(1, 1, 4), 1 - 1.0);
    EXPECT_EQ(shape_smin_cubic(1, 1, 6), 0);
    EXPECT_EQ(shape_smin_cubic(2, 3, -1), 2);
}

TEST(Merge, FieldAtWorkedPoints) {
    // Boxes facing each other across a gap of 4 with k = 4 (R = 8): the middle of the
    // gap is exactly on the outline in mode 3 and in mode 0.
    ShapeMerge gap = shape_merge_init(4);
    shape_merge_add(&gap, 0, 0, 10, 10, 0);
    shape_merge_add(&gap, 14, 0, 10, 10, 0);
    EXPECT_EQ(shape_merge_field(&gap, 12, 5), 0);
    gap.mode = SHAPE_MERGE_QUAD;
    EXPECT_EQ(shape_merge_field(&gap, 12, 5), 0);
    // Overlapping boxes: just above the common top edge both normals point up, so mode 3
    // adds no fillet (no bulge) where the quadratic union does.
    ShapeMerge ov = shape_merge_init(4);
    shape_merge_add(&ov, 0, 0, 10, 10, 0);
    shape_merge_add(&ov, 5, 0, 10, 10, 0);
    EXPECT_EQ(shape_merge_field(&ov, 7, -1), 1);
    ov.mode = SHAPE_MERGE_QUAD;
    EXPECT_EQ(shape_merge_field(&ov, 7, -1), -1);
    // One shape: its own distance in every mode; an empty group: far away.
    ShapeMerge one = shape_merge_init(5);
    shape_merge_add(&one, 3, 4, 20, 12, 4);
    for (std::int32_t m = 0; m <= 3; ++m) {
        one.mode = m;
        for (double p : {0.0, 5.5, 13.0, 30.0}) {
            const double d = shape_merge_sdf(&one, 0, p, p * 0.7);
            const double f = shape_merge_field(&one, p, p * 0.7);
            if (m != SHAPE_MERGE_METABALL) {
                EXPECT_EQ(f, d) << m;
            } else {
                // The metaball field is R (1 - |1 - d / R|): the distance within reach
                // (to rounding), R beyond it, where neither covers anything.
                const double R = shape_merge_reach(&one);
                EXPECT_NEAR(f, d < R ? d : R, 1e-12);
                EXPECT_NEAR(shape_merge_cov(f), shape_merge_cov(d), 1e-12);
            }
        }
    }
    ShapeMerge none = shape_merge_init(5);
    EXPECT_EQ(shape_merge_field(&none, 1, 1), 1e9);
    EXPECT_EQ(none.evaluations, 1);
    // k <= 0: the plain minimum in every mode.
    ShapeMerge hard = shape_merge_init(0);
    shape_merge_add(&hard, 0, 0, 10, 10, 2);
    shape_merge_add(&hard, 12, 3, 10, 10, 2);
    for (std::int32_t m = 0; m <= 3; ++m) {
        hard.mode = m;
        for (double x = -3; x < 26; x += 1.25)
            EXPECT_EQ(
                shape_merge_field(&hard, x, 5.5),
                std::fmin(shape_merge_sdf(&hard, 0, x, 5.5), shape_merge_sdf(&hard, 1, x, 5.5)));
    }
    // Metaball: the sum and its field.
    ShapeMerge mb = shape_merge_init(4);
    mb.mode = SHAPE_MERGE_METABALL;
    shape_merge_add(&mb, 0, 0, 10, 10, 0);
    const double R = shape_merge_reach(&mb);
    const double d = shape_merge_sdf(&mb, 0, 12, 5);  // 2
    EXPECT_EQ(shape_merge_metaball(&mb, 12, 5, R), (1 - d / R) * (1 - d / R));
    EXPECT_EQ(shape_merge_field(&mb, 12, 5), R * (1 - std::sqrt((1 - d / R) * (1 - d / R))));
    EXPECT_EQ(shape_merge_field(&mb, 40, 5), R);  // out of reach: S = 0
}

// Mode 3 of two shapes, written out independently, for the pixels of the join.
double ref_field2(const ShapeMerge& sm, double px, double py) {
    auto sdfn = [&](int i, double* nx, double* ny) {
        const double r = sm.radius[i];
        const double qx = std::fabs(px - sm.cx[i]) - sm.hw[i] + r;
        const double qy = std::fabs(py - sm.cy[i]) - sm.hh[i] + r;
        const double sx = px < sm.cx[i] ? -1 : 1, sy = py < sm.cy[i] ? -1 : 1;
        const double mx = std::fmax(qx, 0), my = std::fmax(qy, 0);
        const double L = std::sqrt(mx * mx + my * my);
        if (L > 0) {
            *nx = sx * mx / L;
            *ny = sy * my / L;
            return L - r;
        }
        *nx = qx > qy ? sx : 0;
        *ny = qx > qy ? 0 : sy;
        return (qx > qy ? qx : qy) - r;
    };
    double n0x, n0y, n1x, n1y;
    const double a = sdfn(0, &n0x, &n0y), b = sdfn(1, &n1x, &n1y);
    const double R = 2 * sm.k;
    double o = std::fmin(a, b);
    const double g = R - std::fabs(a - b);
    if (g > 0) {
        const double h = g / R;
        const double f = std::fmin(1.0, 1 - (n0x * n1x + n0y * n1y));
        o = o - h * h * R * 0.25 * f;
    }
    return o;
}

TEST(Merge, SmoothJoinAtKnownPixels) {
    Surface s(40, 24), plain(40, 24);
    s.fill(rgba(255, 255, 255, 255));
    plain.fill(rgba(255, 255, 255, 255));
    ShapeMerge sm = shape_merge_init(4);
    shape_merge_add(&sm, 5, 5, 10, 10, 0);
    shape_merge_add(&sm, 19, 5, 10, 10, 0);
    shape_merge_fill(&s.p, &sm, 0x00000000);  // alpha 0: opaque black at this level
    // The middle of the gap (column boundary 17): columns 16 and 17 are mirror images,
    // both just over half covered: 1.5 - (7/8)^2 x 8 / 4 = -0.03125.
    EXPECT_EQ(shape_merge_field(&sm, 16.5, 10.5), -0.03125);
    EXPECT_EQ(shape_merge_field(&sm, 17.5, 10.5), -0.03125);
    EXPECT_EQ(s.at(16, 10), rgba(120, 120, 120, 255));  // 255 x 0.46875 + 0.5
    EXPECT_EQ(s.at(17, 10), s.at(16, 10));
    // Every pixel of the box equals one blend with the reference field's coverage.
    for (std::uint64_t y = 0; y < 24; ++y)
        for (std::uint64_t x = 0; x < 40; ++x) {
            const double c = shape_merge_cov(ref_field2(sm, x + 0.5, y + 0.5));
            if (c > 0) canvas_put_px(&plain.c, x, y, 0xFF000000, c);
        }
    EXPECT_TRUE(s.same(plain.copy()));
    // The join spans the gap along the facing edges and is symmetric about its middle.
    for (std::uint64_t y = 5; y < 15; ++y) {
        EXPECT_LT(s.byte(16, y, 0), 255u) << y;
        EXPECT_EQ(s.at(16, y), s.at(17, y)) << y;
    }
    // Without smoothing the gap stays open.
    Surface open(40, 24);
    open.fill(rgba(255, 255, 255, 255));
    ShapeMerge hard = sm;
    hard.k = 0;
    shape_merge_fill(&open.p, &hard, 0xFF000000);
    EXPECT_EQ(open.at(16, 10), rgba(255, 255, 255, 255));
    EXPECT_EQ(open.at(14, 10), rgba(0, 0, 0, 255));
}

TEST(Merge, FarApartShapesDrawAsThePlainBoxes) {
    const double k = 3;
    for (double g : {2 * k + 1, 2 * k}) {
        Surface merged(48, 20), apart(48, 20);
        ShapeMerge sm = shape_merge_init(k);
        shape_merge_add(&sm, 4, 4, 10, 10, 0);
        shape_merge_add(&sm, 14 + g, 4, 10, 10, 0);
        shape_merge_fill(&merged.p, &sm, 0xFF000000);
        for (int i = 0; i < 2; ++i) {
            ShapeMerge one = shape_merge_init(k);
            shape_merge_add(&one, sm.cx[i] - 5, 4, 10, 10, 0);
            shape_merge_fill(&apart.p, &one, 0xFF000000);
        }
        if (g > 2 * k) {
            EXPECT_TRUE(merged.same(apart.copy())) << g;
        } else {
            // At g = 2k the fillet reaches across: a little more coverage by the edges.
            EXPECT_FALSE(merged.same(apart.copy()));
            EXPECT_GT(merged.byte(14, 9, 3), apart.byte(14, 9, 3));
        }
    }
}

TEST(Merge, EmptyGroupAndNoTarget) {
    Surface s(10, 10);
    ShapeMerge sm = shape_merge_init(4);
    shape_merge_fill(&s.p, &sm, 0xFF000000);
    for (std::uint32_t v : s.copy()) ASSERT_EQ(v, 0u);
    EXPECT_EQ(sm.evaluations, 0);
    Painter p;
    canvas_painter_init(&p);
    shape_merge_add(&sm, 0, 0, 5, 5, 1);
    shape_merge_fill(&p, &sm, 0xFF000000);
    // Wholly off the canvas: an empty box.
    ShapeMerge off = shape_merge_init(2);
    shape_merge_add(&off, 100, 100, 5, 5, 1);
    shape_merge_fill(&s.p, &off, 0xFF000000);
    for (std::uint32_t v : s.copy()) ASSERT_EQ(v, 0u);
}

// Culling decides a tile from one field value at its centre; it must never change a
// pixel. The angle-weighted union needs a wider margin for that (its weight jumps with
// the surface normals): round 23 lost pixels along its outline with the distance bound
// alone.
TEST(Merge, CullingNeverChangesThePixels) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> pos(-10, 90), size(2, 40), rad(-2, 15), kk(-1, 12);
    std::int64_t solid = 0, empty = 0;
    for (int round = 0; round < 120; ++round) {
        ShapeMerge sm = shape_merge_init(kk(rng));
        sm.mode = static_cast<std::int32_t>(round % 4);
        const int n = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < n; ++i) {
            shape_merge_add(&sm, pos(rng), pos(rng) * 0.7, size(rng), size(rng), rad(rng));
            shape_merge_set_color(&sm, sm.count - 1, random_premul(rng) | 0x80000000u);
        }
        const bool colours = round % 3 == 0;
        Surface a(96, 64), b(96, 64);
        a.fill(rgba(30, 60, 90, 255));
        b.fill(rgba(30, 60, 90, 255));
        shape_merge_draw(&a.p, &sm, 0xFF806040, true, colours);
        solid += sm.solid_tiles;
        empty += sm.empty_tiles;
        shape_merge_draw(&b.p, &sm, 0xFF806040, false, colours);
        EXPECT_EQ(sm.solid_tiles + sm.empty_tiles, 0);
        ASSERT_TRUE(a.same(b.copy())) << "round " << round << " mode " << sm.mode;
    }
    // The culling did take its shortcuts.
    EXPECT_GT(solid, 0);
    EXPECT_GT(empty, 0);
}

TEST(Merge, AngleWeightedCullingInCrowdedGroups) {
    // Up to 16 overlapping and nearly touching shapes in the default mode: the culled
    // drawing still equals the unculled one pixel for pixel.
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> pos(-10, 110), size(3, 50), rad(0, 20), kk(0.5, 14);
    for (int round = 0; round < 60; ++round) {
        ShapeMerge sm = shape_merge_init(kk(rng));
        const int n = 2 + static_cast<int>(rng() % 15);
        for (int i = 0; i < n; ++i)
            shape_merge_add(&sm, pos(rng), pos(rng) * 0.6, size(rng), size(rng), rad(rng));
        Surface a(128, 80), b(128, 80);
        shape_merge_fill_cull(&a.p, &sm, 0xFF806040, true);
        shape_merge_fill_cull(&b.p, &sm, 0xFF806040, false);
        ASSERT_TRUE(a.same(b.copy())) << "round " << round << " shapes " << n;
    }
    // A row of 16 boxes with narrow gaps: the deep interior of each box, far from its
    // neighbours' fillets, is still filled as solid tiles.
    ShapeMerge row = shape_merge_init(8);
    for (int i = 0; i < 16; ++i) shape_merge_add(&row, 4 + i * 70, 4, 64, 80, 10);
    Surface s(1130, 90);
    shape_merge_fill(&s.p, &row, 0xFF806040);
    EXPECT_GT(row.solid_tiles, 16);
    EXPECT_EQ(s.at(36, 44), rgba(0x80, 0x60, 0x40, 255));
}

TEST(Merge, PerShapeColours) {
    Surface s(60, 30);
    ShapeMerge sm = shape_merge_init(5);
    shape_merge_add(&sm, 2, 5, 25, 20, 3);
    shape_merge_set_color(&sm, 0, 0xFFFF0000);
    shape_merge_add(&sm, 31, 5, 25, 20, 3);
    shape_merge_set_color(&sm, 1, 0xFF0000FF);
    shape_merge_fill_colors(&s.p, &sm);
    // Deep inside each shape: that shape's colour alone (pixel bytes R, G, B, A).
    EXPECT_EQ(s.at(10, 15), rgba(255, 0, 0, 255));
    EXPECT_EQ(s.at(45, 15), rgba(0, 0, 255, 255));
    EXPECT_GT(sm.solid_tiles, 0);
    // In the fillet between them: a mix of both.
    const std::uint32_t mid = s.at(29, 15);
    EXPECT_GT(mid & 0xFF, 0u);
    EXPECT_GT((mid >> 16) & 0xFF, 0u);
    // The blend weights: nearest 1, the other (1 - (d_i - d_j) / R)^2.
    const double d0 = shape_merge_sdf(&sm, 0, 28, 15), d1 = shape_merge_sdf(&sm, 1, 28, 15);
    const double w = (1 - (d1 - d0) / 10) * (1 - (d1 - d0) / 10);
    const std::uint32_t c = shape_merge_color_at(&sm, 28, 15);
    EXPECT_EQ((c >> 16) & 0xFF, static_cast<std::uint32_t>(255 / (1 + w) + 0.5));
    EXPECT_EQ(c & 0xFF, static_cast<std::uint32_t>(255 * w / (1 + w) + 0.5));
    EXPECT_EQ(c >> 24, 255u);
    // Tile owners: one shape deep inside, none near the seam.
    EXPECT_EQ(shape_merge_owner(&sm, 10, 15, 2), 0);
    EXPECT_EQ(shape_merge_owner(&sm, 45, 15, 2), 1);
    EXPECT_EQ(shape_merge_owner(&sm, 29, 15, 2), -1);
}

TEST(Merge, Helpers) {
    EXPECT_EQ(shape_abs(-2.5), 2.5);
    EXPECT_EQ(shape_merge_cov(0), 0.5);
    EXPECT_EQ(shape_merge_cov(-0.5), 1);
    EXPECT_EQ(shape_merge_cov(0.5), 0);
    EXPECT_EQ(shape_merge_cov(std::nan("")), 0);
}

}  // namespace
}  // namespace fxtest
