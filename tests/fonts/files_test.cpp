// Font files, roles and fallback fonts over a fixture root.
#include <gtest/gtest.h>

#include "lib/glim/text/font_files.h"
#include "tests/fonts/font_root.h"

namespace {

using fonttest::FontRootTest;
using plat::sim::Op;

// A small font of upem 1000 with glyphs for 'A' and 'B' (and .notdef).
sfnt::Bytes small_font(std::uint32_t upem = 1000) {
    sfnt::Font f;
    f.upem = upem;
    f.glyphs = {sfnt::rect_glyph(50, 0, 450, 700), sfnt::rect_glyph(0, 0, 500, 700),
                sfnt::rect_glyph(0, 0, 600, 700)};
    f.advances = {500, 600, 700};
    f.map = {{'A', 1}, {'B', 2}};
    return sfnt::build(f);
}

using FontFiles = FontRootTest;

TEST_F(FontFiles, StartUpLoadsFourFontsAndFillsRoles) {
    put_standard();
    ASSERT_TRUE(font_system_init());
    EXPECT_EQ(out(), "glimglyph: glim fonts=4\n");
    for (std::uint64_t r = 0; r < 4; ++r)
        EXPECT_EQ(font_role_slot(r), static_cast<std::int64_t>(r));
    // The serif roles use the regular font until they are first asked for.
    EXPECT_EQ(font_role_slot(4), 0);
    EXPECT_EQ(font_role_slot(5), 0);
    EXPECT_EQ(font_role_slot(6), -1);
    for (std::uint64_t s = 0; s < 4; ++s) EXPECT_TRUE(font_slot_loaded(s)) << s;
    for (std::uint64_t s = 4; s < 8; ++s) EXPECT_FALSE(font_slot_loaded(s)) << s;
    EXPECT_EQ(font_slot(8), nullptr);
    EXPECT_FALSE(font_load_slot(8, "/lib/sans.ttf"));
    EXPECT_TRUE(font_system_init());  // later calls answer from the state
    EXPECT_EQ(out(), "glimglyph: glim fonts=4\n");

    FontFace* regular = font_face(0);
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(font_face(0), regular);
    EXPECT_TRUE(font_face_ready(regular));
    EXPECT_EQ(font_face_upem(regular), 2048u);
    EXPECT_EQ(regular->file.fallback_enabled, 1u);
    EXPECT_EQ(regular->file.fallback_a, font_slot(6));
    EXPECT_EQ(regular->file.fallback_b, font_slot(7));
    EXPECT_EQ(regular->file.fallback, &FONT_FALLBACK_GLYPH);
    FontFace* icons = font_face(2);
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->file.fallback_enabled, 0u);  // icons never take fallback glyphs
    EXPECT_EQ(font_face_upem(icons), 1792u);
    EXPECT_NE(font_face(1), regular);
    EXPECT_EQ(font_face(6), nullptr);
    EXPECT_EQ(font_raster()->capacity, FONT_RASTER_BYTES);
    EXPECT_NE(font_outline_scratch(), nullptr);
}

TEST_F(FontFiles, OnlyMono) {
    put("mono", fontpaths::MONO);
    ASSERT_TRUE(font_system_init());
    EXPECT_EQ(out(), "glimglyph: glim fonts=1\n");
    EXPECT_EQ(font_role_slot(0), 1);
    EXPECT_EQ(font_role_slot(1), 1);
    EXPECT_EQ(font_role_slot(2), -1);
    EXPECT_EQ(font_role_slot(3), 1);
    EXPECT_EQ(font_role_slot(4), 1);  // regular's slot, a loaded font
    EXPECT_EQ(font_face(2), nullptr);
    ASSERT_NE(font_face(0), nullptr);
    EXPECT_EQ(font_face_upem(font_face(3)), 2048u);
    EXPECT_NE(font_face(0), font_face(3));  // one face per role, both over mono
}

TEST_F(FontFiles, NoRegularFontMeansKernelFallback) {
    put("icons", fontpaths::ICONS);
    put("bold", fontpaths::SANS_BOLD);
    EXPECT_FALSE(font_system_init());
    EXPECT_EQ(out(), "glimglyph: kernel fallback\n");
    for (std::uint64_t r = 0; r < 6; ++r) EXPECT_EQ(font_face(r), nullptr) << r;
    // Start-up runs once: a font appearing later changes nothing.
    put("sans", fontpaths::SANS);
    EXPECT_FALSE(font_system_init());
    EXPECT_EQ(font_face(0), nullptr);
    EXPECT_EQ(out(), "glimglyph: kernel fallback\n");
}

TEST_F(FontFiles, SizeLimit) {
    sfnt::Bytes exact = sfnt::read_file(fontpaths::SANS);
    ASSERT_FALSE(exact.empty());
    exact.resize(FONT_MAX_FILE, 0);  // padding after the tables keeps the font sound
    put_bytes("sans", exact);
    sfnt::Bytes over = exact;
    over.push_back(0);
    put_bytes("mono", over);
    ASSERT_TRUE(font_system_init());
    EXPECT_TRUE(font_slot_loaded(0));
    EXPECT_FALSE(font_slot_loaded(1));
    EXPECT_EQ(font_role_slot(1), 0);
    EXPECT_EQ(out(), "glimglyph: glim fonts=1\n");
}

TEST_F(FontFiles, RefusedFilesLeaveTheirSlotEmpty) {
    put("sans", fontpaths::SANS);
    put_bytes("mono", sfnt::Bytes(5000, 0x55));  // not a font
    put_bytes("icons", sfnt::Bytes());           // empty
    put("bold", fontpaths::SANS_BOLD);
    k->fail("/lib/bold.ttf", Op::Read, plat::e::IO);
    ASSERT_TRUE(font_system_init());
    EXPECT_EQ(out(), "glimglyph: glim fonts=1\n");
    EXPECT_EQ(font_role_slot(1), 0);
    EXPECT_EQ(font_role_slot(2), -1);
    EXPECT_EQ(font_role_slot(3), 0);
    EXPECT_TRUE(k->open_fds().empty());  // no file stays open, refused or not
}

TEST_F(FontFiles, StatAndOpenFailuresAndShortReads) {
    put("sans", fontpaths::SANS);
    put("mono", fontpaths::MONO);
    put("bold", fontpaths::SANS_BOLD);
    k->fail("/lib/mono.ttf", Op::Stat, plat::e::ACCES);
    k->fail("/lib/bold.ttf", Op::Open, plat::e::ACCES);
    k->short_reads("/lib/sans.ttf", 1000);  // read whole over many calls
    ASSERT_TRUE(font_system_init());
    EXPECT_TRUE(font_slot_loaded(0));
    EXPECT_FALSE(font_slot_loaded(1));
    EXPECT_FALSE(font_slot_loaded(3));
}

TEST_F(FontFiles, MappingFailures) {
    put_standard();
    // The four font images are mapped first, each of the two kerning fonts followed by
    // its kerning index, then the raster cells: that one fails.
    k->fail_call(plat::L_MMAP, plat::e::NOMEM, 6, 1);
    EXPECT_FALSE(font_system_init());
    EXPECT_EQ(out(), "");  // silent
    EXPECT_EQ(font_face(0), nullptr);
}

TEST_F(FontFiles, MapPages) {
    void* p = font_map_pages(10000);
    ASSERT_NE(p, nullptr);
    static_cast<char*>(p)[9999] = 1;
    k->fail_call(plat::L_MMAP, plat::e::NOMEM);
    EXPECT_EQ(font_map_pages(10000), nullptr);
}

TEST_F(FontFiles, SerifRolesAreLoadedOnceOnFirstRequest) {
    put("sans", fontpaths::SANS);
    put("serifb", fontpaths::SERIF_BOLD);
    ASSERT_TRUE(font_system_init());
    EXPECT_FALSE(font_slot_loaded(5));
    EXPECT_EQ(font_face(4), nullptr);  // no serif.ttf
    EXPECT_TRUE(font_slot_loaded(5));
    EXPECT_EQ(font_role_slot(4), -1);
    EXPECT_EQ(font_role_slot(5), 5);
    FontFace* sb = font_face(5);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->file.image, font_slot(5)->image);
    // Never tried again, even when the file appears.
    put("serif", fontpaths::SERIF);
    EXPECT_EQ(font_face(4), nullptr);
    EXPECT_FALSE(font_slot_loaded(4));
}

TEST_F(FontFiles, SerifBoldWithoutEitherFile) {
    put("sans", fontpaths::SANS);
    ASSERT_TRUE(font_system_init());
    EXPECT_EQ(font_face(5), nullptr);
    EXPECT_EQ(font_role_slot(5), -1);
}

TEST_F(FontFiles, SerifBoldFallsBackToSerif) {
    put("sans", fontpaths::SANS);
    put("serif", fontpaths::SERIF);
    ASSERT_TRUE(font_system_init());
    ASSERT_NE(font_face(5), nullptr);
    EXPECT_EQ(font_role_slot(4), 4);
    EXPECT_EQ(font_role_slot(5), 4);
}

TEST_F(FontFiles, FallbackSlotsForTheGlyphSource) {
    put_standard();
    put("symbols", fontpaths::SYMBOLS);
    ASSERT_TRUE(font_system_init());
    k->clear_stdout();
    // Below U+00A0, above U+10FFFF, and the icons role: nothing is loaded.
    EXPECT_EQ(font_fallback_slot(0, 0x9F), -1);
    EXPECT_EQ(font_fallback_slot(0, 0x110000), -1);
    EXPECT_EQ(font_fallback_slot(2, 0x1F40D), -1);
    EXPECT_EQ(out(), "");
    EXPECT_FALSE(font_slot_loaded(6));
    EXPECT_EQ(font_fallback_slot(0, 0x1F40D), 6);  // a snake, only in the symbols font
    EXPECT_EQ(out(), "glimglyph: fallback sym=1 emo=0\n");
    EXPECT_EQ(font_fallback_slot(1, 0x13000), -1);  // in neither
    EXPECT_EQ(font_fallback_slot(3, 0x1F40D), 6);
    EXPECT_EQ(out(), "glimglyph: fallback sym=1 emo=0\n");  // once per process
}

TEST_F(FontFiles, EmojiFontAboveTheSizeLimitIsRefused) {
    put("sans", fontpaths::SANS);
    put("emoji", fontpaths::EMOJI);
    ASSERT_TRUE(font_system_init());
    k->clear_stdout();
    font_load_fallbacks();
    EXPECT_EQ(out(), "glimglyph: fallback sym=0 emo=0\n");
    font_load_fallbacks();
    EXPECT_EQ(out(), "glimglyph: fallback sym=0 emo=0\n");
}

TEST_F(FontFiles, FaceFallbackNeedsTheSameUnitsPerEm) {
    put("sans", fontpaths::SANS);  // 2048 units, as the symbols font
    put("symbols", fontpaths::SYMBOLS);
    ASSERT_TRUE(font_system_init());
    const FontFace* f = font_face(0);
    ASSERT_NE(f, nullptr);
    const std::uint32_t g = font_glyph_index(&f->file, 0x1F40D);
    EXPECT_EQ(g >> 24, 1u);
    EXPECT_EQ(g & 0xFFFFFF, font_cmap_lookup(font_slot(6), 0x1F40D));
    EXPECT_EQ(font_advance_units(&f->file, g), 2030u);
    EXPECT_EQ(font_glyph_index(&f->file, 0x13000), 0u);
    EXPECT_EQ(font_glyph_index(&f->file, 'A'), 36u);
    EXPECT_EQ(font_fallback_glyph(0x1F40D, 1000, &FONT_FALLBACK_GLYPH), 0u);
}

TEST_F(FontFiles, FaceFallbackRefusedForOtherUnitsPerEm) {
    put_bytes("sans", small_font(1000));
    put("symbols", fontpaths::SYMBOLS);
    ASSERT_TRUE(font_system_init());
    const FontFace* f = font_face(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(font_glyph_index(&f->file, 0x1F40D), 0u);
    EXPECT_EQ(font_fallback_slot(0, 0x1F40D), 6);  // the glyph source still uses it
}

}  // namespace
