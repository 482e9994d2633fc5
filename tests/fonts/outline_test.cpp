// Glyph outlines into the coverage raster: simple and composite glyphs, placement, the
// scratch and nesting limits, and damaged glyph data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "lib/glim/text/font_outline.h"
#include "tests/fonts/font_paths.h"
#include "tests/fonts/sfnt_builder.h"

namespace {

using sfnt::Bytes;
using sfnt::Pt;

struct Opened {
    Bytes bytes;
    FontFile file;
    bool ok = false;
    explicit Opened(Bytes b) : bytes(std::move(b)) {
        font_file_init(&file);
        ok = font_open(&file, bytes.data(), bytes.size());
    }
};

sfnt::Font font_of(std::vector<Bytes> glyphs) {
    sfnt::Font f;
    f.glyphs = std::move(glyphs);
    f.advances = {500};
    f.map = {{'A', 1}};
    return f;
}

// A raster over a w x h box at canvas (0, 0), with a scratch of the given size.
struct Canvas {
    std::vector<double> cells;
    std::vector<std::uint32_t> scratch;
    Raster r;
    Canvas(std::uint64_t w, std::uint64_t h, std::uint64_t scratch_bytes = 16384)
        : cells(raster_cells_bytes(w, h) / 8), scratch(scratch_bytes / 4) {
        raster_init(&r);
        raster_attach(&r, cells.data(), cells.size() * 8);
        raster_reset(&r, w, h, 0, 0);
    }
    std::uint64_t scratch_bytes() const { return scratch.size() * 4; }
    bool draw(const FontFile* f, std::uint32_t id, double ox, double oy, double scale) {
        return font_outline(f, id, &r, scratch.data(), scratch_bytes(), 0, ox, oy, scale);
    }
    bool draw_m(const FontFile* f, std::uint32_t id, double ox, double oy, double scale, double a,
                double b, double c, double d, double tx, double ty) {
        return font_outline_glyph(f, id, &r, scratch.data(), scratch_bytes(), 0, ox, oy, scale, a,
                                  b, c, d, tx, ty);
    }
    void finish() { raster_finish(&r); }
    double sum() const {
        double s = 0;
        for (std::uint64_t y = 0; y < r.height; ++y) {
            for (std::uint64_t x = 0; x < r.width; ++x) s += raster_cov_at(&r, x, y);
        }
        return s;
    }
    // Covered box as (x0, y0, x1, y1).
    std::vector<std::uint64_t> box() const {
        return {raster_box_x0(&r), raster_box_y0(&r), raster_box_x1(&r), raster_box_y1(&r)};
    }
};

TEST(FontOutline, EmptyGlyphsDrawNothing) {
    sfnt::W zero;
    zero.i16(0).i16(0).i16(0).i16(0).i16(0);
    Opened o(sfnt::build(font_of({sfnt::rect_glyph(0, 0, 10, 10), {}, zero.b})));
    ASSERT_TRUE(o.ok);
    for (std::uint32_t id : {1u, 2u, 3u, 999u}) {
        Canvas c(20, 20);
        EXPECT_TRUE(c.draw(&o.file, id, 0, 10, 1.0)) << id;
        c.finish();
        EXPECT_EQ(c.sum(), 0.0) << id;
    }
    // A fallback id without a fallback font: nothing, true.
    Canvas c(20, 20);
    EXPECT_TRUE(c.draw(&o.file, 0x1000000, 0, 10, 1.0));
}

TEST(FontOutline, RectangleIsPlacedUpright) {
    Opened o(sfnt::build(font_of({sfnt::rect_glyph(100, 0, 400, 700)})));
    Canvas c(40, 40);
    // Scale 0.02: x 2..8, y up 0..14 from the baseline at 20.
    ASSERT_TRUE(c.draw(&o.file, 0, 0, 20, 0.02));
    c.finish();
    EXPECT_NEAR(c.sum(), 6.0 * 14.0, 1e-9);
    EXPECT_EQ(c.box(), (std::vector<std::uint64_t>{2, 6, 8, 20}));
    EXPECT_DOUBLE_EQ(raster_cov_at(&c.r, 2, 6), 1.0);
    EXPECT_DOUBLE_EQ(raster_cov_at(&c.r, 1, 6), 0.0);

    // Placement: x' = ox + (a px + c py + tx) s, y' = oy - (b px + d py + ty) s.
    const FontPlacement pl = {10, 50, 0.5, 1, 0.25, 0.5, 2, 4, -6};
    EXPECT_DOUBLE_EQ(font_xform_x(8, 10, &pl), 10 + (8 + 5 + 4) * 0.5);
    EXPECT_DOUBLE_EQ(font_xform_y(8, 10, &pl), 50 - (2 + 20 - 6) * 0.5);
    EXPECT_EQ(font_i8(0x7F), 127);
    EXPECT_EQ(font_i8(0x80), -128);
    EXPECT_EQ(font_i8(0xFF), -1);
    EXPECT_EQ(font_outline_scratch_need(1365, 1), 16384u);
}

// A polygon of n on-curve points on a circle.
Bytes circle_glyph(int n, int radius = 10000) {
    std::vector<Pt> pts;
    for (int i = 0; i < n; ++i) {
        const double t = -2.0 * M_PI * i / n;
        pts.push_back({static_cast<std::int32_t>(std::lround(radius * std::cos(t))),
                       static_cast<std::int32_t>(std::lround(radius * std::sin(t)))});
    }
    return sfnt::simple_glyph({pts});
}

TEST(FontOutline, ScratchLimit) {
    Opened o(sfnt::build(font_of({circle_glyph(1365), circle_glyph(1366)})));
    ASSERT_TRUE(o.ok);
    Canvas a(44, 44);
    EXPECT_TRUE(a.draw(&o.file, 0, 22, 22, 0.002));
    a.finish();
    EXPECT_NEAR(a.sum(), M_PI * 400, 2.0);
    Canvas b(44, 44);
    EXPECT_FALSE(b.draw(&o.file, 1, 22, 22, 0.002));
    b.finish();
    EXPECT_EQ(b.sum(), 0.0);
}

TEST(FontOutline, ContourShapes) {
    const std::vector<Pt> diamond_off = {
        {0, 1000, false}, {1000, 1000, false}, {1000, 0, false}, {0, 0, false}};
    // Off-curve first, on-curve last: the walk starts at the last point.
    const std::vector<Pt> tri_a = {{500, 1000, false}, {1000, 0}, {0, 0}};
    const std::vector<Pt> tri_b = {{0, 0}, {500, 1000, false}, {1000, 0}};
    Opened o(sfnt::build(font_of({
        sfnt::simple_glyph({{{0, 0}}}),                // one point
        sfnt::simple_glyph({{{0, 0}, {1000, 1000}}}),  // two on-curve points
        sfnt::simple_glyph({diamond_off}),             // only off-curve points
        sfnt::simple_glyph({tri_a}), sfnt::simple_glyph({tri_b}),
        sfnt::simple_glyph({{{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}},
                            {{250, 250}, {750, 250}, {750, 750}, {250, 750}}}),  // with a hole
    })));
    ASSERT_TRUE(o.ok);
    auto area = [&](std::uint32_t id) {
        Canvas c(120, 120);
        EXPECT_TRUE(c.draw(&o.file, id, 10, 110, 0.1));
        c.finish();
        return c.sum();
    };
    EXPECT_EQ(area(0), 0.0);
    EXPECT_EQ(area(1), 0.0);
    // Quadratic curves through the side midpoints of a 100 px square: 5/6 of it.
    EXPECT_NEAR(area(2), 10000.0 * 5.0 / 6.0, 10.0);
    // Between the chord and the curve from (0,0) over (500,1000) to (1000,0): 2/3 of
    // the control triangle (100 x 100 / 2 px).
    EXPECT_NEAR(area(3), 10000.0 / 3.0, 10.0);
    EXPECT_NEAR(area(4), area(3), 1e-6);
    EXPECT_NEAR(area(5), 10000.0 - 2500.0, 1e-6);
}

// Composite: component 1 is a box 200..300 x 0..100 (font units).
sfnt::Font composite_font(std::vector<sfnt::Component> comps) {
    return font_of({sfnt::rect_glyph(0, 0, 10, 10), sfnt::rect_glyph(200, 0, 300, 100),
                    sfnt::composite_glyph(comps)});
}

TEST(FontOutline, CompositeTransforms) {
    struct Case {
        const char* what;
        sfnt::Component comp;
        std::vector<std::uint64_t> box;  // at scale 0.1, origin (0, 100)
    };
    const std::vector<Case> cases = {
        // 0.5 x 200..300 + 100 = 200..250 units -> 20..25 px; y 0..50 -> rows 95..100.
        {"one scale and offset", {1, 100, 0, 0x0003, {0.5}}, {20, 95, 25, 100}},
        {"x and y scale", {1, 0, 0, 0x0003, {0.5, 1.0}}, {10, 90, 15, 100}},
        // The matrix (0, 1, 1, 0) swaps x and y: box x 0..100, y 200..300; then offset.
        {"2x2 swap then offset", {1, 50, 0, 0x0003, {0, 1, 1, 0}}, {5, 70, 15, 80}},
        {"byte arguments", {1, -20, 10, 0x0002, {}}, {18, 89, 28, 99}},
        {"no offset without 0x0002", {1, 100, 100, 0x0001, {}}, {20, 90, 30, 100}},
    };
    for (const Case& c : cases) {
        Opened o(sfnt::build(composite_font({c.comp})));
        ASSERT_TRUE(o.ok) << c.what;
        Canvas cv(60, 120);
        EXPECT_TRUE(cv.draw(&o.file, 2, 0, 100, 0.1)) << c.what;
        cv.finish();
        EXPECT_EQ(cv.box(), c.box) << c.what;
    }
    // The component matrix combines with the caller's: a shear of the whole composite.
    Opened o(sfnt::build(composite_font({{1, 100, 0, 0x0003, {0.5}}})));
    Canvas cv(60, 120);
    EXPECT_TRUE(cv.draw_m(&o.file, 2, 0, 100, 0.1, 1, 0, 0, 1, 0, 0));
    cv.finish();
    Canvas sh(60, 120);
    EXPECT_TRUE(sh.draw_m(&o.file, 2, 0, 100, 0.1, 1, 0, 0.5, 1, 0, 0));
    sh.finish();
    EXPECT_NEAR(sh.sum(), cv.sum(), 1e-6);  // a shear keeps the area
    EXPECT_EQ(sh.box()[0], 20u);
    EXPECT_EQ(sh.box()[2], 28u);  // the top edge moved right by 0.25 x 100 units
}

// Composites nested in composites: glyph k (k >= 2) is a composite of glyph k - 1.
Opened nested_font(int levels) {
    std::vector<Bytes> g = {sfnt::rect_glyph(0, 0, 10, 10), sfnt::rect_glyph(0, 0, 100, 100)};
    for (int k = 0; k < levels; ++k) {
        g.push_back(sfnt::composite_glyph({{static_cast<std::uint32_t>(g.size() - 1), 0, 0}}));
    }
    return Opened(sfnt::build(font_of(g)));
}

TEST(FontOutline, NestingLimit) {
    Opened o = nested_font(7);
    ASSERT_TRUE(o.ok);
    // Glyph 7 reaches the box six component steps below: drawn.
    Canvas a(20, 20);
    EXPECT_TRUE(a.draw(&o.file, 7, 0, 10, 0.1));
    a.finish();
    EXPECT_NEAR(a.sum(), 100.0, 1e-9);
    // Glyph 8: seven steps, not drawn, false.
    Canvas b(20, 20);
    EXPECT_FALSE(b.draw(&o.file, 8, 0, 10, 0.1));
    b.finish();
    EXPECT_EQ(b.sum(), 0.0);
}

// A composite naming itself a thousand times: taken at its word, the depth limit alone
// allows 1000^7 outline calls. The component budget ends the walk early.
TEST(FontOutline, SelfReferencingCompositeIsCheap) {
    std::vector<sfnt::Component> self(1000, sfnt::Component{2, 0, 0});
    self[0] = {1, 0, 0};
    Opened o(sfnt::build(composite_font(self)));
    ASSERT_TRUE(o.ok);
    // Taken at its word this call would not return (the suite's timeout catches it).
    Canvas c(60, 120);
    EXPECT_FALSE(c.draw(&o.file, 2, 0, 100, 0.1));
    c.finish();
    // The first component was drawn before the walk gave up.
    EXPECT_NEAR(c.sum(), 100.0, 1e-9);
}

// Components and points are read only inside the glyph's own bytes.
TEST(FontOutline, DamagedGlyphDataStaysInsideTheGlyph) {
    // The last record still says "more components follow"; the next glyph's bytes must
    // not be read as components.
    Bytes comp = sfnt::composite_glyph({{1, 0, 0}});
    sfnt::put16(comp, 10, 0x0023);
    Bytes next = sfnt::composite_glyph({{1, 0, 0}, {1, 1000, 0}});
    Opened o(sfnt::build(
        font_of({sfnt::rect_glyph(0, 0, 10, 10), sfnt::rect_glyph(200, 0, 300, 100), comp, next})));
    ASSERT_TRUE(o.ok);
    Canvas c(200, 120);
    EXPECT_FALSE(c.draw(&o.file, 2, 0, 100, 0.1));
    c.finish();
    EXPECT_NEAR(c.sum(), 100.0, 1e-9);  // the one declared component only

    // A simple glyph whose coordinates run past its end: left out whole.
    Bytes cut = sfnt::rect_glyph(0, 0, 500, 500);
    cut.resize(cut.size() - 4);
    Opened s(sfnt::build(font_of({cut, sfnt::rect_glyph(0, 0, 900, 900)})));
    ASSERT_TRUE(s.ok);
    Canvas d(120, 120);
    EXPECT_FALSE(d.draw(&s.file, 0, 0, 100, 0.1));
    d.finish();
    EXPECT_EQ(d.sum(), 0.0);
    // A flag repeat count beyond the last point stops at it.
    sfnt::W rep;
    rep.i16(1).i16(0).i16(0).i16(500).i16(500).u16(3).u16(0).u8(0x09).u8(10);
    rep.i16(0).i16(0).i16(500).i16(0);     // x: 0, 0, 500, 500
    rep.i16(0).i16(500).i16(0).i16(-500);  // y: 0, 500, 500, 0
    Opened r(sfnt::build(font_of({rep.b})));
    Canvas e(120, 120);
    EXPECT_TRUE(e.draw(&r.file, 0, 0, 100, 0.1));
    e.finish();
    EXPECT_NEAR(e.sum(), 2500.0, 1e-9);
}

TEST(FontOutline, FallbackIdsUseTheAskingPlacement) {
    Opened fb(
        sfnt::build(font_of({sfnt::rect_glyph(0, 0, 10, 10), sfnt::rect_glyph(0, 0, 300, 200)})));
    Opened o(sfnt::build(font_of({sfnt::rect_glyph(0, 0, 10, 10)})));
    font_set_fallback(&o.file, nullptr, &fb.file, &FONT_NO_FALLBACK);
    Canvas c(60, 60);
    EXPECT_TRUE(c.draw(&o.file, 0x2000001, 5, 50, 0.1));
    c.finish();
    EXPECT_EQ(c.box(), (std::vector<std::uint64_t>{5, 30, 35, 50}));
    Canvas d(60, 60);
    EXPECT_TRUE(d.draw(&o.file, 0x1000001, 5, 50, 0.1));  // no font A: nothing
    d.finish();
    EXPECT_EQ(d.sum(), 0.0);
}

// Every glyph of the real fonts decodes completely (their data never trips the bounds),
// and its ink lies inside its box.
TEST(FontOutline, RealFontsDecodeWhole) {
    for (const char* path :
         {fontpaths::SANS, fontpaths::SERIF_BOLD, fontpaths::LIBERATION, fontpaths::ICONS}) {
        Opened o(sfnt::read_file(path));
        ASSERT_TRUE(o.ok) << path;
        const double scale = 24.0 / font_units_per_em(&o.file);
        std::uint32_t failed = 0, outside = 0;
        std::vector<double> cells(raster_cells_bytes(160, 160) / 8);
        std::vector<std::uint32_t> scratch(65536 / 4);
        Raster r;
        raster_init(&r);
        raster_attach(&r, cells.data(), cells.size() * 8);
        for (std::uint32_t g = 0; g < o.file.num_glyphs; ++g) {
            std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (!font_glyph_box(&o.file, g, &x0, &y0, &x1, &y1)) continue;
            raster_reset(&r, 160, 160, -80, -80);
            if (!font_outline(&o.file, g, &r, scratch.data(), 65536, 0, 0, 0, scale)) ++failed;
            raster_finish(&r);
            const double bx0 = std::floor(x0 * scale) + 80, bx1 = std::ceil(x1 * scale) + 80;
            const double by0 = 80 - std::ceil(y1 * scale), by1 = 80 - std::floor(y0 * scale);
            double ink = 0;
            for (std::uint64_t y = raster_box_y0(&r); y < raster_box_y1(&r); ++y) {
                for (std::uint64_t x = raster_box_x0(&r); x < raster_box_x1(&r); ++x) {
                    const double v = raster_cov_at(&r, x, y);
                    if (v > 1e-9 && (x < bx0 || x >= bx1 || y < by0 || y >= by1)) ink += v;
                }
            }
            if (ink > 0.01) ++outside;  // some fonts' boxes miss a sliver of their ink
        }
        EXPECT_EQ(failed, 0u) << path;
        EXPECT_EQ(outside, 0u) << path;
    }
}

}  // namespace

// The upright placement (no matrix) takes a shorter formula; every glyph of two real
// fonts drawn through it matches, cell for cell and bit for bit, the same decoded points
// walked here literally through the general placement formulas.
TEST(FontOutline, UprightPlacementMatchesTheGeneralFormulas) {
    for (const char* path : {fontpaths::SANS, fontpaths::SERIF_BOLD}) {
        Opened o(sfnt::read_file(path));
        ASSERT_TRUE(o.ok) << path;
        const double scale = 21.0 / font_units_per_em(&o.file);
        const FontPlacement pl = {16.25, 44.5, scale, 1, 0, 0, 1, 0, 0};
        std::vector<double> ca(raster_cells_bytes(64, 64) / 8), cb(ca.size());
        std::vector<std::uint32_t> scratch(65536 / 4);
        Raster a, b;
        raster_init(&a);
        raster_attach(&a, ca.data(), ca.size() * 8);
        raster_init(&b);
        raster_attach(&b, cb.data(), cb.size() * 8);
        std::uint32_t compared = 0;
        for (std::uint32_t g = 0; g < o.file.num_glyphs; ++g) {
            std::uint64_t off = 0, len = 0;
            if (!font_glyph_range(&o.file, g, &off, &len) || len < 10) continue;
            const std::int16_t contours = font_read_i16(&o.file, off);
            if (contours <= 0) continue;
            raster_reset(&a, 64, 64, 0, 0);
            raster_reset(&b, 64, 64, 0, 0);
            ASSERT_TRUE(font_outline(&o.file, g, &a, scratch.data(), 65536, 0, pl.origin_x,
                                     pl.origin_y, scale))
                << g;
            // The decode left the contour ends and then the (x, y, flags) triples.
            const std::uint32_t* pts = scratch.data() + contours;
            auto at = [&](std::uint64_t i) {
                const std::uint32_t* p = pts + 3 * i;
                return std::pair<double, double>{
                    font_xform_x(static_cast<std::int32_t>(p[0]), static_cast<std::int32_t>(p[1]),
                                 &pl),
                    font_xform_y(static_cast<std::int32_t>(p[0]), static_cast<std::int32_t>(p[1]),
                                 &pl)};
            };
            auto mid = [&](std::uint64_t i, std::uint64_t j) {
                const double px = (static_cast<double>(static_cast<std::int32_t>(pts[3 * i])) +
                                   static_cast<std::int32_t>(pts[3 * j])) /
                                  2.0;
                const double py = (static_cast<double>(static_cast<std::int32_t>(pts[3 * i + 1])) +
                                   static_cast<std::int32_t>(pts[3 * j + 1])) /
                                  2.0;
                return std::pair<double, double>{font_xform_x(px, py, &pl),
                                                 font_xform_y(px, py, &pl)};
            };
            auto on = [&](std::uint64_t i) { return (pts[3 * i + 2] & 1) != 0; };
            std::uint64_t first = 0;
            for (std::int16_t k = 0; k < contours; ++k) {
                const std::uint64_t last = scratch[static_cast<std::uint64_t>(k)];
                const std::uint64_t count = last - first + 1;
                if (count >= 2) {
                    std::pair<double, double> p0;
                    std::uint64_t skip = 0;
                    if (on(first)) {
                        p0 = at(first), skip = 1;
                    } else if (on(last)) {
                        p0 = at(last);
                    } else {
                        p0 = mid(first, last);
                    }
                    auto cur = p0;
                    bool pending = false;
                    std::uint64_t q = 0;
                    for (std::uint64_t i = 0; i < count; ++i) {
                        const std::uint64_t p = first + (skip + i) % count;
                        if (on(p)) {
                            const auto pp = at(p);
                            if (pending) {
                                const auto qq = at(q);
                                raster_quad(&b, cur.first, cur.second, qq.first, qq.second,
                                            pp.first, pp.second);
                            } else {
                                raster_line_to(&b, cur.first, cur.second, pp.first, pp.second);
                            }
                            pending = false;
                            cur = pp;
                        } else if (pending) {
                            const auto qq = at(q), m = mid(q, p);
                            raster_quad(&b, cur.first, cur.second, qq.first, qq.second, m.first,
                                        m.second);
                            cur = m;
                            q = p;
                        } else {
                            q = p;
                            pending = true;
                        }
                    }
                    if (pending) {
                        const auto qq = at(q);
                        raster_quad(&b, cur.first, cur.second, qq.first, qq.second, p0.first,
                                    p0.second);
                    } else {
                        raster_line_to(&b, cur.first, cur.second, p0.first, p0.second);
                    }
                }
                first = last + 1;
            }
            raster_finish(&a);
            raster_finish(&b);
            for (std::uint64_t y = 0; y < 64; ++y)
                for (std::uint64_t x = 0; x < 64; ++x) {
                    const double va = raster_cov_at(&a, x, y), vb = raster_cov_at(&b, x, y);
                    ASSERT_EQ(std::memcmp(&va, &vb, sizeof va), 0)
                        << path << " glyph " << g << " cell " << x << "," << y;
                }
            ++compared;
        }
        EXPECT_GT(compared, 1000u) << path;
    }
}
