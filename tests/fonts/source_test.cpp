// The glyph source for the window-system glyph cache: glyph images, their header words
// and coverage, refusals, fallbacks and kerning, through the closures directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "lib/glim/text/font_files.h"
#include "lib/glim/text/font_outline.h"
#include "lib/glim/text/font_source.h"
#include "tests/fonts/font_root.h"

namespace {

using fonttest::FontRootTest;

struct Glyph {
    std::uint64_t answer = 0;
    std::uint64_t w = 0, h = 0, n = 0;
    std::int64_t left = 0, top = 0, advance = 0;
    std::vector<std::uint8_t> cov;
};

std::uint64_t word(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

Glyph render(std::uint64_t role, std::uint64_t size, std::uint64_t cp,
             std::uint64_t cap = FONT_GLYPH_BUFFER_BYTES) {
    std::vector<std::uint8_t> buf(cap + 64, 0xAB);
    Glyph g;
    g.answer = FONT_GLYPH_CLOSURE.fn(role, size, cp, buf.data(), cap, &FONT_GLYPH_CLOSURE);
    for (std::size_t i = cap; i < buf.size(); ++i)
        EXPECT_EQ(buf[i], 0xAB) << "written past capacity";
    if (g.answer == 0) {
        for (std::size_t i = 0; i < cap; ++i) {
            if (buf[i] != 0xAB) {
                ADD_FAILURE() << "refusal wrote byte " << i;
                break;
            }
        }
        return g;
    }
    g.w = word(&buf[0]);
    g.h = word(&buf[8]);
    g.left = static_cast<std::int64_t>(word(&buf[16]));
    g.top = static_cast<std::int64_t>(word(&buf[24]));
    g.advance = static_cast<std::int64_t>(word(&buf[32]));
    g.n = word(&buf[40]);
    g.cov.assign(buf.begin() + 48, buf.begin() + 48 + static_cast<std::ptrdiff_t>(g.n));
    return g;
}

std::int64_t kern(std::uint64_t role, std::uint64_t size, std::uint64_t l, std::uint64_t r) {
    return FONT_KERN_CLOSURE.fn(role, size, l, r, &FONT_KERN_CLOSURE);
}

// A 1000-unit font: glyph 1 'A' 0..400 x 0..500, glyph 2 'B' 0..410 x 0..500,
// glyph 3 'W' 0..1285 x 0..100, glyph 4 space (empty); kerning A,B -80.
sfnt::Bytes box_font() {
    sfnt::Font f;
    f.glyphs = {sfnt::rect_glyph(100, 0, 400, 600),
                sfnt::rect_glyph(0, 0, 400, 500),
                sfnt::rect_glyph(0, 0, 410, 500),
                sfnt::rect_glyph(0, 0, 1285, 100),
                {}};
    f.advances = {450, 500, 520, 1300, 250};
    f.map = {{'A', 1}, {'B', 2}, {'W', 3}, {' ', 4}};
    f.extra.push_back({"kern", sfnt::kern({sfnt::kern_subtable({{1, 2, -80}})})});
    return sfnt::build(f);
}

using GlyphSource = FontRootTest;

TEST_F(GlyphSource, InstallRegistersBothClosures) {
    put("sans", fontpaths::SANS);
    ASSERT_TRUE(font_install_wlib());
    const RasterHooks* h = gcache_hooks();
    EXPECT_EQ(h->registered, 1u);
    EXPECT_EQ(h->glyph, &FONT_GLYPH_CLOSURE);
    EXPECT_EQ(h->kern, &FONT_KERN_CLOSURE);
}

TEST(GlyphSourceNoFonts, InstallFailsAndRegistersNothing) {
    ktest::FixtureRoot root;
    plat::sim::Config c;
    c.root = root.path();
    c.echo_stdout = false;
    plat::sim::Kernel::install(c);
    font_system_reset();
    gcache_set_raster(nullptr, nullptr);
    const RasterHooks before = *gcache_hooks();
    EXPECT_FALSE(font_install_wlib());
    EXPECT_EQ(gcache_hooks()->glyph, before.glyph);
    EXPECT_EQ(gcache_hooks()->kern, before.kern);
    EXPECT_EQ(render(0, 16, 'A').answer, 0u);
    EXPECT_EQ(kern(0, 16, 'A', 'V'), 0);
    font_system_reset();
    plat::sim::Kernel::uninstall();
}

TEST_F(GlyphSource, HeaderOfRealGlyphs) {
    put("sans", fontpaths::SANS);
    ASSERT_TRUE(font_system_init());
    // A space at 15 px: header only, with the advance 651 x (15 x 65536 / 2048) >> 10.
    Glyph sp = render(0, 15, ' ');
    EXPECT_EQ(sp.answer, 48u);
    EXPECT_EQ(sp.w, 0u);
    EXPECT_EQ(sp.h, 0u);
    EXPECT_EQ(sp.left, 0);
    EXPECT_EQ(sp.top, 0);
    EXPECT_EQ(sp.n, 0u);
    EXPECT_EQ(sp.advance, (651 * (15 * 65536 / 2048)) >> 10);

    // 'A' at 16 px: box 16,0,1384,1493 in 2048 units.
    Glyph a = render(0, 16, 'A');
    const double s = 16.0 / 2048;
    EXPECT_EQ(a.left, static_cast<std::int64_t>(std::floor(16 * s)));
    EXPECT_EQ(a.top, static_cast<std::int64_t>(std::ceil(1493 * s)));
    EXPECT_EQ(a.w, static_cast<std::uint64_t>(std::ceil(1384 * s) - a.left));
    EXPECT_EQ(a.h, static_cast<std::uint64_t>(a.top));
    EXPECT_EQ(a.n, a.w * a.h);
    EXPECT_EQ(a.answer, 48 + a.n);
    EXPECT_EQ(a.advance, (1401 * (16 * 65536 / 2048)) >> 10);
    // The coverage is the raster's, byte for byte.
    std::vector<double> cells(raster_cells_bytes(a.w, a.h) / 8);
    std::vector<std::uint32_t> scratch(4096);
    Raster r;
    raster_init(&r);
    raster_attach(&r, cells.data(), cells.size() * 8);
    ASSERT_TRUE(
        raster_reset(&r, a.w, a.h, static_cast<double>(a.left), static_cast<double>(-a.top)));
    ASSERT_TRUE(font_outline(font_slot(0), font_cmap_lookup(font_slot(0), 'A'), &r, scratch.data(),
                             16384, 0, 0, 0, s));
    raster_finish(&r);
    std::uint64_t ink = 0;
    for (std::uint64_t y = 0; y < a.h; ++y) {
        for (std::uint64_t x = 0; x < a.w; ++x) {
            const double c = raster_cov_at(&r, x, y);
            EXPECT_EQ(a.cov[y * a.w + x], static_cast<std::uint8_t>(c * 255.0 + 0.5))
                << x << "," << y;
            ink += a.cov[y * a.w + x];
        }
    }
    EXPECT_GT(ink, 255u * a.n / 5);
    // The apex row is mostly empty at the sides, the legs reach the bottom row.
    EXPECT_EQ(a.cov[0], 0);
    EXPECT_GT(a.cov[(a.h - 1) * a.w], 0);
}

TEST_F(GlyphSource, SizesAndCapacity) {
    put_bytes("sans", box_font());
    ASSERT_TRUE(font_system_init());
    EXPECT_EQ(render(0, 0, 'A').answer, 0u);
    EXPECT_EQ(render(0, 201, 'A').answer, 0u);
    EXPECT_EQ(render(0, 200, 'A').answer, 48u + 80 * 100);
    EXPECT_EQ(render(0, 16, 'A', 47).answer, 0u);
    EXPECT_EQ(render(0, 16, ' ', 48).answer, 48u);
    // At 100 px 'A' is 40 x 50 (2000 bytes): fits 2048 exactly; 'B' is 41 x 50.
    Glyph a = render(0, 100, 'A', 2048);
    EXPECT_EQ(a.answer, 2048u);
    EXPECT_EQ(a.w, 40u);
    EXPECT_EQ(a.h, 50u);
    for (std::uint8_t c : a.cov) EXPECT_EQ(c, 255);
    EXPECT_EQ(render(0, 100, 'B', 2048).answer, 0u);
    EXPECT_EQ(render(0, 100, 'B', 2049).answer, 0u);
    EXPECT_EQ(render(0, 100, 'B', 2098).answer, 2098u);
    // 257 pixels wide: refused whatever the capacity.
    EXPECT_EQ(render(0, 200, 'W', 1 << 20).answer, 0u);
    EXPECT_EQ(render(0, 199, 'W', 1 << 20).answer, 48u + 256 * 20);
    EXPECT_EQ(render(9, 16, 'A').answer, 0u);  // no such role
}

// Glyphs of large sizes fit the cache's full-size buffer and the font system's raster:
// a 200 px 'W' of DejaVu Sans is about 200 x 146 pixels.
TEST_F(GlyphSource, LargeGlyphsRenderIntoAFullSizeBuffer) {
    put("sans", fontpaths::SANS);
    ASSERT_TRUE(font_system_init());
    for (std::uint64_t size : {48u, 100u, 200u}) {
        Glyph w = render(0, size, 'W');
        ASSERT_GT(w.answer, 48u) << size;
        EXPECT_GT(w.w, size * 9 / 10) << size;
        std::uint64_t full = 0;
        for (std::uint8_t c : w.cov) full += c == 255;
        EXPECT_GT(full, w.n / 5) << size;
    }
    EXPECT_GT(render(0, 48, 'W', 2048).answer, 48u);
    EXPECT_EQ(render(0, 64, 'W', 2048).answer, 0u);  // too large for the kernel's buffer
}

TEST_F(GlyphSource, ZeroWidthAndMissingCharacters) {
    put_bytes("sans", box_font());
    put("icons", fontpaths::ICONS);
    ASSERT_TRUE(font_system_init());
    for (std::uint64_t cp : {0x200Bu, 0x200Cu, 0x200Du, 0x2060u, 0xFE0Eu, 0xFE0Fu, 0xFEFFu}) {
        EXPECT_TRUE(font_is_zero_width(cp));
        std::vector<std::uint8_t> buf(48, 0xAB);
        EXPECT_EQ(FONT_GLYPH_CLOSURE.fn(0, 16, cp, buf.data(), 48, &FONT_GLYPH_CLOSURE), 48u);
        for (std::uint8_t b : buf) EXPECT_EQ(b, 0);
    }
    EXPECT_FALSE(font_is_zero_width(0x200E));
    // Missing everywhere: the role font's missing-glyph glyph with its own advance.
    Glyph m = render(0, 100, 0x4E00);
    EXPECT_EQ(m.w, 30u);
    EXPECT_EQ(m.h, 60u);
    EXPECT_EQ(m.left, 10);
    EXPECT_EQ(m.advance, (450 * (100 * 65536 / 1000)) >> 10);
    // A control character below U+00A0 missing from the font: the same, no fallback.
    EXPECT_EQ(render(0, 100, 0x7).w, 30u);
    // A missing icon: the icon font's own missing glyph (icons never use fallbacks).
    Glyph i = render(2, 32, 0xE9);
    EXPECT_EQ(i.advance, (896 * (32 * 65536 / 1792)) >> 10);
    EXPECT_GT(i.n, 0u);
}

TEST_F(GlyphSource, FallbackFontsAreSwitchedToWhole) {
    put("sans", fontpaths::SANS);
    put("icons", fontpaths::ICONS);
    put("symbols", fontpaths::SYMBOLS);
    ASSERT_TRUE(font_system_init());
    k->clear_stdout();
    Glyph a = render(0, 20, 'A');
    EXPECT_EQ(out(), "");
    Glyph snake = render(0, 20, 0x1F40D);  // only in the symbols font
    EXPECT_EQ(out(), "glimglyph: fallback sym=1 emo=0\n");
    EXPECT_EQ(snake.advance, (2030 * (20 * 65536 / 2048)) >> 10);
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(
        font_glyph_box(font_slot(6), font_cmap_lookup(font_slot(6), 0x1F40D), &x0, &y0, &x1, &y1));
    EXPECT_EQ(snake.left, static_cast<std::int64_t>(std::floor(x0 * 20.0 / 2048)));
    EXPECT_EQ(snake.top, static_cast<std::int64_t>(std::ceil(y1 * 20.0 / 2048)));
    EXPECT_GT(snake.n, 0u);
    // The icons role asks no fallback.
    Glyph icon = render(2, 20, 0x1F40D);
    EXPECT_EQ(icon.advance, (896 * (20 * 65536 / 1792)) >> 10);
    // Kerning never crosses into a fallback font.
    EXPECT_EQ(kern(0, 20, 'A', 0x1F40D), 0);
    EXPECT_EQ(kern(0, 20, 0x1F40D, 'A'), 0);
}

TEST_F(GlyphSource, Kerning) {
    put_bytes("sans", box_font());
    put("mono", fontpaths::SANS);
    ASSERT_TRUE(font_system_init());
    // -80 units at 16 px in a 1000-unit font: factor 1048, -83,840 >> 10 = -82.
    EXPECT_EQ(kern(0, 16, 'A', 'B'), -82);
    EXPECT_EQ(kern(0, 16, 'B', 'A'), 0);
    EXPECT_EQ(kern(0, 16, 'A', 0x4E00), 0);
    EXPECT_EQ(kern(1, 16, 'A', 'V'), (-131 * (16 * 65536 / 2048)) >> 10);
    EXPECT_EQ(kern(1, 13, 'T', 'o'), (-348 * (13 * 65536 / 2048)) >> 10);
    EXPECT_EQ(kern(2, 16, 'A', 'B'), 0);  // the icons role has no font here
    EXPECT_EQ(kern(9, 16, 'A', 'B'), 0);
}

TEST(GlyphSourceHelpers, RoundingAndScaling) {
    struct Case {
        double v;
        std::int64_t floor, ceil;
    };
    for (const Case& c : std::vector<Case>{{1.5, 1, 2},
                                           {-1.5, -2, -1},
                                           {2.0, 2, 2},
                                           {-0.0, 0, 0},
                                           {-0.25, -1, 0},
                                           {NAN, 0, 0},
                                           {1e300, INT64_MAX, INT64_MAX},
                                           {-1e300, INT64_MIN, INT64_MIN}}) {
        EXPECT_EQ(font_floor(c.v), c.floor) << c.v;
        EXPECT_EQ(font_ceil(c.v), c.ceil) << c.v;
    }
    EXPECT_EQ(font_mul_shift10(-80, 1048), -82);
    EXPECT_EQ(font_mul_shift10(80, 1048), 81);
    EXPECT_EQ(font_mul_shift10(65535, 200 * 65536), (65535ll * 200 * 65536) >> 10);
    FontFile f;
    font_file_init(&f);
    EXPECT_EQ(font_scale16(&f, 16), 1048u);
    f.units_per_em = 0;
    EXPECT_EQ(font_scale16(&f, 16), 0u);
    std::uint8_t b[9] = {};
    font_put_word(b + 1, 0x0102030405060708ull);
    EXPECT_EQ(word(b + 1), 0x0102030405060708ull);
}

}  // namespace
