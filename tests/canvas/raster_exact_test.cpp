// The raster's fast paths, one call per segment or curve and as paths, against the
// formulas written out literally (raster_reference.h): every coverage cell bit for bit,
// and the covered box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lib/glim/canvas/raster.h"
#include "raster_reference.h"

namespace {

struct Buffer {
    std::vector<double> cells;
    Raster r;
    explicit Buffer(std::uint64_t n) : cells(n, 0.0) {
        raster_init(&r);
        raster_attach(&r, cells.data(), n * sizeof(double));
    }
};

// One primitive in canvas coordinates, drawn on both rasters.
struct Prim {
    int kind;  // 0 line, 1 quad, 2 cubic
    double p[8];
};

void draw(Raster* r, const Prim& q) {
    if (q.kind == 0) raster_line_to(r, q.p[0], q.p[1], q.p[2], q.p[3]);
    if (q.kind == 1) raster_quad(r, q.p[0], q.p[1], q.p[2], q.p[3], q.p[4], q.p[5]);
    if (q.kind == 2)
        raster_cubic(r, q.p[0], q.p[1], q.p[2], q.p[3], q.p[4], q.p[5], q.p[6], q.p[7]);
}
void draw(rref::Raster* r, const Prim& q) {
    if (q.kind == 0) r->line_to(q.p[0], q.p[1], q.p[2], q.p[3]);
    if (q.kind == 1) r->quad(q.p[0], q.p[1], q.p[2], q.p[3], q.p[4], q.p[5]);
    if (q.kind == 2) r->cubic(q.p[0], q.p[1], q.p[2], q.p[3], q.p[4], q.p[5], q.p[6], q.p[7]);
}

std::string describe(const std::vector<Prim>& prims) {
    std::string s;
    char buf[64];
    for (const Prim& q : prims) {
        s += std::to_string(q.kind) + ":";
        const int n = q.kind == 0 ? 4 : q.kind == 1 ? 6 : 8;
        for (int i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, " %a", q.p[i]);
            s += buf;
        }
        s += "; ";
    }
    return s;
}

// Draws the primitives through raster_path: runs of lines and quadratic curves as pieces,
// cubic curves one by one between them.
void draw_path(Raster* r, const std::vector<Prim>& prims) {
    std::vector<RasterPiece> run;
    for (const Prim& q : prims) {
        if (q.kind == 2) {
            raster_path(r, run.data(), run.size());
            run.clear();
            draw(r, q);
            continue;
        }
        RasterPiece p{};
        p.kind = q.kind == 0 ? RASTER_LINE : RASTER_QUAD;
        p.x0 = q.p[0], p.y0 = q.p[1];
        if (q.kind == 0) {
            p.x1 = q.p[2], p.y1 = q.p[3];
        } else {
            p.cx = q.p[2], p.cy = q.p[3], p.x1 = q.p[4], p.y1 = q.p[5];
        }
        run.push_back(p);
    }
    raster_path(r, run.data(), run.size());
}

// Draws the primitives on the raster (one call each, or as a path) and on a reference of
// the same box, finishes both and compares every cell of the box bit for bit, and the
// covered box.
void expect_same_as(Raster* r, std::uint64_t w, std::uint64_t h, double ox, double oy,
                    const std::vector<Prim>& prims, bool path, const std::string& what) {
    ASSERT_TRUE(raster_reset(r, w, h, ox, oy)) << what;
    rref::Raster f;
    f.reset(static_cast<std::int64_t>(w), static_cast<std::int64_t>(h), ox, oy);
    for (const Prim& q : prims) draw(&f, q);
    if (path) {
        draw_path(r, prims);
    } else {
        for (const Prim& q : prims) draw(r, q);
    }
    // The touched box before finishing (short runs of segments are gathered before they
    // are recorded): the reference's, when anything was touched.
    if (f.dy1 > f.dy0) {
        EXPECT_EQ(raster_box_x0_raw(r), static_cast<std::uint64_t>(f.dx0)) << what;
        EXPECT_EQ(raster_box_y0_raw(r), static_cast<std::uint64_t>(f.dy0)) << what;
        EXPECT_EQ(raster_box_x1_raw(r), static_cast<std::uint64_t>(f.dx1)) << what;
        EXPECT_EQ(raster_box_y1_raw(r), static_cast<std::uint64_t>(f.dy1)) << what;
    }
    raster_finish(r);
    f.finish();
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x) {
            const double a = raster_cov_at(r, x, y);
            const double b = f.cov(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                << what << ": cell " << x << "," << y << " raster " << a << " reference " << b
                << " box " << w << "x" << h << " at " << ox << "," << oy << "\n"
                << describe(prims);
        }
    const bool any = f.fy1 > f.fy0;
    EXPECT_EQ(raster_box_x0(r), any ? static_cast<std::uint64_t>(f.fx0) : 0) << what;
    EXPECT_EQ(raster_box_x1(r), any ? static_cast<std::uint64_t>(f.fx1) : 0) << what;
    EXPECT_EQ(raster_box_y0(r), static_cast<std::uint64_t>(f.fy0)) << what;
    EXPECT_EQ(raster_box_y1(r), static_cast<std::uint64_t>(f.fy1)) << what;
}

// The byte form of the reference's coverage: trunc(c x 255 + 0.5), c clamped to 0..1.
std::uint8_t byte_of(double c) {
    const double v = c < 0.0 ? 0.0 : (c > 1.0 ? 1.0 : c);
    return static_cast<std::uint8_t>(v * 255.0 + 0.5);
}

// Draws the primitives as a path, finishes to bytes (rows padded to a wider pitch whose
// extra bytes must stay as they were) and compares every byte with the reference's
// coverage; the cells must be left clear.
void expect_same_bytes(Raster* r, std::uint64_t w, std::uint64_t h, double ox, double oy,
                       const std::vector<Prim>& prims, const std::string& what) {
    ASSERT_TRUE(raster_reset(r, w, h, ox, oy)) << what;
    rref::Raster f;
    f.reset(static_cast<std::int64_t>(w), static_cast<std::int64_t>(h), ox, oy);
    for (const Prim& q : prims) draw(&f, q);
    f.finish();
    draw_path(r, prims);
    const std::uint64_t pitch = w + 3;
    std::vector<std::uint8_t> out(pitch * h, 0xA5);
    ASSERT_TRUE(raster_finish_bytes(r, out.data(), pitch)) << what;
    for (std::uint64_t y = 0; y < h; ++y) {
        for (std::uint64_t x = 0; x < w; ++x) {
            const double c = f.cov(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
            ASSERT_EQ(out[y * pitch + x], byte_of(c))
                << what << ": byte " << x << "," << y << " coverage " << c << "\n"
                << describe(prims);
        }
        for (std::uint64_t x = w; x < pitch; ++x) ASSERT_EQ(out[y * pitch + x], 0xA5) << what;
    }
    const std::uint64_t n = (w + 2) * h;
    for (std::uint64_t i = 0; i < n; ++i) ASSERT_EQ(r->cells[i], 0.0) << what << ": cell " << i;
    EXPECT_EQ(raster_box_y1(r), 0u) << what;
}

void expect_same(Raster* r, std::uint64_t w, std::uint64_t h, double ox, double oy,
                 const std::vector<Prim>& prims, const std::string& what) {
    // The raster is left finished (by the last form), for callers that look further.
    expect_same_bytes(r, w, h, ox, oy, prims, what + " (bytes)");
    if (::testing::Test::HasFatalFailure()) return;
    expect_same_as(r, w, h, ox, oy, prims, false, what);
    if (::testing::Test::HasFatalFailure()) return;
    expect_same_as(r, w, h, ox, oy, prims, true, what + " (path)");
}

// Random closed outlines of lines, quadratic and cubic curves in boxes of 1 to 90
// columns (both finishing paths) with whole-pixel origins; points partly outside the
// box, some on whole and quarter pixels, some steps horizontal or vertical.
std::vector<Prim> random_outline(std::mt19937_64& rng, std::uint64_t w, std::uint64_t h, double ox,
                                 double oy) {
    std::uniform_real_distribution<double> u(0, 1);
    auto coord = [&](double size, double o) {
        double v = (u(rng) * 1.4 - 0.2) * size;
        const auto pick = rng() % 8;
        if (pick == 0) v = std::round(v);
        if (pick == 1) v = std::round(v * 4) / 4;
        return v + o;
    };
    std::vector<Prim> prims;
    const int contours = 1 + static_cast<int>(rng() % 3);
    for (int c = 0; c < contours; ++c) {
        const int n = 1 + static_cast<int>(rng() % 10);
        const double sx = coord(static_cast<double>(w), ox), sy = coord(static_cast<double>(h), oy);
        double px = sx, py = sy;
        for (int k = 0; k < n; ++k) {
            double x = k == n - 1 ? sx : coord(static_cast<double>(w), ox);
            double y = k == n - 1 ? sy : coord(static_cast<double>(h), oy);
            if (k != n - 1 && rng() % 6 == 0) y = py;
            if (k != n - 1 && rng() % 6 == 0) x = px;
            Prim q{};
            q.kind = static_cast<int>(rng() % 3);
            q.p[0] = px, q.p[1] = py;
            for (int i = 2; i < 6; ++i)
                q.p[i] = coord(static_cast<double>(i % 2 ? h : w), i % 2 ? oy : ox);
            if (q.kind == 0) {
                q.p[2] = x, q.p[3] = y;
            } else if (q.kind == 1) {
                q.p[4] = x, q.p[5] = y;
            } else {
                q.p[6] = x, q.p[7] = y;
            }
            prims.push_back(q);
            px = x, py = y;
        }
    }
    return prims;
}

TEST(RasterExact, RandomOutlinesMatchTheFormulas) {
    std::mt19937_64 rng(2024);
    Buffer shared(96 * 96);
    for (int iter = 0; iter < 4000; ++iter) {
        const std::uint64_t w = 1 + rng() % (iter % 4 == 0 ? 90 : 40);
        const std::uint64_t h = 1 + rng() % 40;
        const double ox = std::floor(static_cast<double>(rng() % 21) - 10);
        const double oy = std::floor(static_cast<double>(rng() % 21) - 10);
        const auto prims = random_outline(rng, w, h, ox, oy);
        // On a buffer shared by all shapes, so that clearing is part of the test.
        expect_same(&shared.r, w, h, ox, oy, prims, "iter " + std::to_string(iter));
        if (HasFatalFailure()) return;
    }
}

// Glyph-like sizes and scales: contours of short quadratic curves, as outlines at 10 to
// 60 px give them, with the origin at the glyph's whole-pixel box.
TEST(RasterExact, GlyphLikeContoursMatchTheFormulas) {
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> u(0, 1);
    Buffer shared(80 * 80);
    for (int iter = 0; iter < 1500; ++iter) {
        const double size = 10 + u(rng) * 50;
        const std::uint64_t w = 2 + static_cast<std::uint64_t>(size * 0.7);
        const std::uint64_t h = 2 + static_cast<std::uint64_t>(size);
        const double ox = std::floor(u(rng) * 6 - 3), oy = -std::floor(u(rng) * size);
        std::vector<Prim> prims;
        for (int c = 0; c < 2; ++c) {
            const double cx = ox + w * (0.3 + 0.4 * u(rng)), cy = oy + h * (0.3 + 0.4 * u(rng));
            const double rx = w * (0.1 + 0.35 * u(rng)), ry = h * (0.1 + 0.35 * u(rng));
            const int n = 4 + static_cast<int>(rng() % 8);
            const double dir = c == 0 ? 1 : -1;
            auto at = [&](double a) {
                return std::pair<double, double>{cx + rx * std::cos(a),
                                                 cy + dir * ry * std::sin(a)};
            };
            for (int k = 0; k < n; ++k) {
                const double a0 = 2 * M_PI * k / n, a1 = 2 * M_PI * (k + 1) / n;
                const auto p0 = at(a0), p1 = at(a1), pc = at((a0 + a1) / 2);
                Prim q{};
                q.kind = rng() % 4 == 0 ? 0 : 1;
                q.p[0] = p0.first, q.p[1] = p0.second;
                if (q.kind == 0) {
                    q.p[2] = p1.first, q.p[3] = p1.second;
                } else {
                    q.p[2] = pc.first * 1.1 - cx * 0.1, q.p[3] = pc.second * 1.1 - cy * 0.1;
                    q.p[4] = p1.first, q.p[5] = p1.second;
                }
                prims.push_back(q);
            }
        }
        expect_same(&shared.r, w, h, ox, oy, prims, "glyph " + std::to_string(iter));
        if (HasFatalFailure()) return;
    }
}

// Input outside the fast path's range takes the general one, with the same results:
// coordinates beyond 2^40, non-finite ends, and curves of more steps than the tables.
TEST(RasterExact, LargeAndNonFiniteInputMatchTheFormulas) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Buffer b(64 * 64);
    const std::vector<std::vector<Prim>> cases = {
        {{0, {3, -1e13, 20, 1e13}}, {0, {20, 1e13, 3, -1e13}}},
        {{0, {2, 2, 30, 20}}, {0, {30, 20, 2e12, 2}}, {0, {2e12, 2, 2, 2}}},
        {{1, {1, 1, 1e12, 10, 2, 30}}, {0, {2, 30, 1, 1}}},
        {{0, {inf, 0, 5, 5}}, {0, {5, 5, 1, 9}}, {0, {1, 9, nan, 3}}, {1, {1, 2, 3, inf, 5, 6}}},
        {{2, {0, 0, 60, 0, 60, 40, 0, 40}}, {0, {0, 40, 0, 0}}},  // many steps
        {{1, {-500, -300, 800, 100, 30, 700}}, {0, {30, 700, -500, -300}}},
        {{0, {-1e300, -1e300, 1e300, 1e300}}, {0, {3, 1e300, 3, -1e300}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        expect_same(&b.r, 40, 30, -2, -1, cases[i], "case " + std::to_string(i));
        if (HasFatalFailure()) return;
    }
    // A box whose origin lies beyond the fast range.
    const double far = 3e12;
    const std::vector<Prim> shifted = {{0, {far + 2, 2, far + 30, 20}},
                                       {1, {far + 30, 20, far + 10, 28, far + 2, 2}}};
    expect_same(&b.r, 40, 30, far, 0, shifted, "far origin");
}

// Every curve-step count the tables and the square root can give: curves of control
// lengths around each change of the count.
TEST(RasterExact, CurvesOfEveryStepCountMatchTheFormulas) {
    Buffer b(128 * 128);
    for (std::uint64_t n = 1; n <= 40; ++n) {
        // L from which the count is n: 3.5 L = (n - 1)^2.
        const double len = static_cast<double>((n - 1) * (n - 1)) / 3.5;
        for (double l : {std::nextafter(len, 0.0), len, std::nextafter(len, 1e9), len + 0.01}) {
            if (!(l > 0)) continue;
            // A quadratic with |dx| + |dy| over its legs equal to l.
            const double a = l / 4;
            const std::vector<Prim> prims = {{1, {10, 10, 10 + a, 10 + a, 10 + 2 * a, 10}},
                                             {0, {10 + 2 * a, 10, 10, 10}}};
            expect_same(&b.r, 120, 120, 0, 0, prims, "n " + std::to_string(n));
            if (HasFatalFailure()) return;
        }
    }
}

// The row walk adds the slope row by row, and its x can end a rounding error below the
// floor of the segment's smaller end: the cell it then writes, one column left of the
// end, must be counted and cleared like every other. (Left out of the dirty box, it
// was neither summed nor cleared, and stayed in the buffer for the next shape.)
TEST(RasterExact, CellLeftOfTheEndByRoundingIsSummedAndCleared) {
    Buffer b(64 * 64);
    const double ax = 51.354260176808815, ay = 14.505211848272264;
    const double bx = 23, by = 20.193808743470072;
    const std::vector<Prim> tri = {
        {0, {ax, ay, bx, by}}, {0, {bx, by, bx, ay}}, {0, {bx, ay, ax, ay}}};
    expect_same(&b.r, 60, 40, 0, 0, tri, "triangle");
    // The walk of the first edge did reach column 22 on row 20.
    EXPECT_GT(raster_cov_at(&b.r, 22, 20), 0.0);
    EXPECT_EQ(raster_box_x0(&b.r), 22u);
    ASSERT_TRUE(raster_reset(&b.r, 0, 0, 0, 0));
    for (std::size_t i = 0; i < b.cells.size(); ++i) ASSERT_EQ(b.cells[i], 0.0) << i;
}

// Unclosed paths keep their coverage past the dirty box: rows whose sum is still open at
// its end are scanned on, in both finishing paths (narrow and wide rows) and for every
// row count (the narrow rows go in groups).
TEST(RasterExact, OpenRowsAndRowCountsMatchTheFormulas) {
    Buffer b(200 * 40);
    for (std::uint64_t w : {3u, 17u, 64u, 65u, 70u, 150u})
        for (std::uint64_t h = 1; h <= 9; ++h) {
            const std::vector<Prim> prims = {
                {0, {1.25, 0, 2.75, static_cast<double>(h)}},
                {1, {w * 0.5, static_cast<double>(h), w * 0.7, h * 0.5, w * 0.4, 0.3}},
                {0, {w * 0.4, 0.3, w * 0.5, static_cast<double>(h)}}};
            expect_same(&b.r, w, h, 0, 0, prims,
                        "w " + std::to_string(w) + " h " + std::to_string(h));
            if (HasFatalFailure()) return;
        }
}

}  // namespace

namespace {

// Finishing to bytes without segments, after a finish, on a box that does not fit, and
// with a dirty box marked by hand past the segments' reach.
TEST(RasterExact, FinishToBytesEdgeCases) {
    Buffer b(16 * 16);
    std::vector<std::uint8_t> out(64, 0xA5);
    ASSERT_TRUE(raster_reset(&b.r, 5, 4, 0, 0));
    EXPECT_TRUE(raster_finish_bytes(&b.r, out.data(), 5));
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(out[i], 0) << i;

    ASSERT_TRUE(raster_reset(&b.r, 5, 4, 0, 0));
    raster_line_to(&b.r, 1, 0, 1, 4);
    raster_line_to(&b.r, 3, 4, 3, 0);
    raster_finish(&b.r);
    EXPECT_FALSE(raster_finish_bytes(&b.r, out.data(), 5));

    EXPECT_FALSE(raster_reset(&b.r, 100, 100, 0, 0));
    EXPECT_FALSE(raster_finish_bytes(&b.r, out.data(), 100));

    // Columns 1..2 covered; the marked box reaches past the last row.
    ASSERT_TRUE(raster_reset(&b.r, 5, 4, 0, 0));
    raster_line_to(&b.r, 1, 0, 1, 4);
    raster_line_to(&b.r, 3, 4, 3, 0);
    raster_mark_dirty(&b.r, 0, 6, 0, 7);
    std::fill(out.begin(), out.end(), 0xA5);
    EXPECT_TRUE(raster_finish_bytes(&b.r, out.data(), 5));
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 5; ++x)
            EXPECT_EQ(out[y * 5 + x], x == 1 || x == 2 ? 255 : 0) << x << "," << y;
    for (std::size_t i = 0; i < b.cells.size(); ++i) ASSERT_EQ(b.cells[i], 0.0) << i;
}

}  // namespace
