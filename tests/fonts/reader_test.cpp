// Font reader: opening, tables, character maps, advances, kerning, glyph locations and
// faces, on small fonts written by the test and on the Debian fonts.
#include <gtest/gtest.h>

#include "lib/glim/text/font_reader.h"
#include "tests/fonts/font_paths.h"
#include "tests/fonts/sfnt_builder.h"

namespace {

using sfnt::Bytes;

// Four glyphs: .notdef, A, B, C; three long metrics, so C takes the last one.
sfnt::Font base_font() {
    sfnt::Font f;
    f.glyphs = {sfnt::rect_glyph(50, 0, 450, 700), sfnt::rect_glyph(0, 0, 500, 700),
                sfnt::rect_glyph(0, 0, 600, 700), sfnt::rect_glyph(0, -100, 700, 800)};
    f.advances = {500, 600, 700};
    f.map = {{'A', 1}, {'B', 2}, {'C', 3}};
    return f;
}

struct Opened {
    Bytes bytes;
    FontFile file;
    bool ok = false;
    explicit Opened(Bytes b) : bytes(std::move(b)) {
        font_file_init(&file);
        ok = font_open(&file, bytes.data(), bytes.size());
    }
    const FontFile* f() const { return &file; }
};

Opened open_tables(const std::vector<sfnt::Table>& t) {
    return Opened(sfnt::build(t));
}

Bytes must_read(const char* path) {
    Bytes b = sfnt::read_file(path);
    EXPECT_FALSE(b.empty()) << "font package file missing: " << path;
    return b;
}

// --- Opening.

TEST(FontOpen, RefusesShortAndForeignImages) {
    Bytes good = sfnt::build(base_font());
    struct Case {
        const char* what;
        Bytes image;
        bool ok;
    };
    Bytes ttrue = good, otto = good, bad = good;
    sfnt::put32(ttrue, 0, 0x74727565);
    sfnt::put32(otto, 0, 0x4F54544F);
    sfnt::put32(bad, 0, 0x00020000);
    const std::vector<Case> cases = {
        {"11 bytes", Bytes(good.begin(), good.begin() + 11), false},
        {"12-byte header only", Bytes(good.begin(), good.begin() + 12), false},
        {"version 1.0", good, true},
        {"version 'true'", ttrue, true},
        {"version 'OTTO'", otto, false},
        {"version 2.0", bad, false},
    };
    for (const Case& c : cases) {
        Opened o(c.image);
        EXPECT_EQ(o.ok, c.ok) << c.what;
        EXPECT_EQ(o.file.parsed, c.ok ? 1u : 0u) << c.what;
    }
    FontFile f;
    font_file_init(&f);
    EXPECT_FALSE(font_open(&f, nullptr, 100));
}

TEST(FontOpen, RequiredTablesAndOutlines) {
    for (const char* tag : {"head", "hhea", "maxp", "hmtx"}) {
        auto t = sfnt::tables(base_font());
        sfnt::drop_table(t, tag);
        EXPECT_FALSE(open_tables(t).ok) << "without " << tag;
    }
    for (const char* tag : {"glyf", "loca"}) {
        auto t = sfnt::tables(base_font());
        sfnt::drop_table(t, tag);
        EXPECT_FALSE(open_tables(t).ok) << "without " << tag << " and CBDT";
        t.push_back({"CBDT", Bytes(8, 0)});
        Opened o = open_tables(t);
        ASSERT_TRUE(o.ok) << "without " << tag << " but with CBDT";
        EXPECT_EQ(font_cmap_lookup(o.f(), 'B'), 2u);
        EXPECT_EQ(font_advance_units(o.f(), 2), 700u);
        std::uint64_t off = 0, len = 0;
        std::int32_t b[4];
        for (std::uint32_t g = 0; g < 4; ++g) {
            EXPECT_FALSE(font_glyph_range(o.f(), g, &off, &len));
            EXPECT_FALSE(font_glyph_box(o.f(), g, &b[0], &b[1], &b[2], &b[3]));
        }
    }
}

TEST(FontOpen, HeaderFields) {
    auto t = sfnt::tables(base_font());
    sfnt::set_table(t, "head", sfnt::head(0));
    sfnt::set_table(t, "hhea", sfnt::hhea(900, -300, 50, 3));
    Opened o = open_tables(t);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(font_units_per_em(o.f()), 1000u);
    EXPECT_EQ(font_ascender(o.f()), 900);
    EXPECT_EQ(font_descender(o.f()), 300);
    EXPECT_EQ(o.file.line_gap, 50);
    EXPECT_EQ(o.file.num_glyphs, 4u);
    EXPECT_EQ(o.file.num_hmetrics, 3u);

    FontFile f;
    font_file_init(&f);
    EXPECT_EQ(font_units_per_em(&f), 1000u);
    EXPECT_EQ(font_ascender(&f), 800);
    EXPECT_EQ(font_descender(&f), 200);
    EXPECT_EQ(font_cmap_lookup(&f, 'A'), 0u);
    EXPECT_EQ(font_advance_units(&f, 1), 0u);
}

TEST(FontOpen, FirstDirectoryRecordDecides) {
    auto t = sfnt::tables(base_font());
    t.push_back({"kern", sfnt::kern({sfnt::kern_subtable({{1, 2, -40}})})});
    t.push_back({"kern", sfnt::kern({sfnt::kern_subtable({{1, 2, -40}})})});
    Bytes img = sfnt::build(t);
    {
        Opened o(img);
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(font_kern_units(o.f(), 1, 2), -40);
    }
    // The first 'kern' record points at the end of the image: the table is absent even
    // though the second record is sound.
    sfnt::patch_record(img, 7, static_cast<std::uint32_t>(img.size()), 20);
    Opened o(img);
    ASSERT_TRUE(o.ok);
    EXPECT_FALSE(font_has_kerning(o.f()));
    EXPECT_EQ(font_kern_units(o.f(), 1, 2), 0);
    std::uint64_t off = 0, len = 0;
    EXPECT_FALSE(font_find_table(o.f(), "kern", &off, &len));
    EXPECT_TRUE(font_find_table(o.f(), "maxp", &off, &len));
    FontFile unparsed;
    font_file_init(&unparsed);
    unparsed.image = img.data();
    unparsed.image_len = img.size();
    EXPECT_TRUE(font_table_lookup(&unparsed, "maxp", &off, &len));
    EXPECT_FALSE(font_find_table(&unparsed, "maxp", &off, &len));
}

// A table whose length runs past the image is damaged: an optional one is ignored, a
// required one refuses the font. Taken at its word, the record would hand out reads of
// bytes that are not the table's.
TEST(FontOpen, TablesRunningPastTheImageAreAbsent) {
    auto t = sfnt::tables(base_font());
    t.push_back({"kern", sfnt::kern({sfnt::kern_subtable({{1, 2, -40}})})});
    Bytes img = sfnt::build(t);
    std::size_t i = 0;
    std::uint32_t off = 0, len = 0;
    ASSERT_TRUE(sfnt::find_record(img, "kern", &i, &off, &len));
    sfnt::patch_record(img, i, off, static_cast<std::uint32_t>(img.size() - off + 1));
    Opened o(img);
    ASSERT_TRUE(o.ok);
    EXPECT_FALSE(font_has_kerning(o.f()));

    img = sfnt::build(t);
    ASSERT_TRUE(sfnt::find_record(img, "hmtx", &i, &off, &len));
    sfnt::patch_record(img, i, off, 0xFFFFFFF0u);
    EXPECT_FALSE(Opened(img).ok);

    // Required tables too short for the fields read.
    auto short_head = sfnt::tables(base_font());
    Bytes h = sfnt::head(1000);
    h.resize(40);
    sfnt::set_table(short_head, "head", h);
    EXPECT_FALSE(open_tables(short_head).ok);
    auto short_hhea = sfnt::tables(base_font());
    sfnt::set_table(short_hhea, "hhea", Bytes(20, 0));
    EXPECT_FALSE(open_tables(short_hhea).ok);
}

TEST(FontOpen, DirectoryCountBeyondTheImage) {
    Bytes img = sfnt::build(base_font());
    sfnt::put16(img, 4, 0xFFFF);
    Opened o(img);
    // The records that exist are still found; the count is never trusted beyond them.
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(font_cmap_lookup(o.f(), 'A'), 1u);
}

// --- Character maps.

TEST(FontCmap, SubtableChoice) {
    const sfnt::CharMap ma = {{'A', 1}}, mb = {{'A', 2}};
    struct Case {
        const char* what;
        std::vector<sfnt::Encoding> encs;
        std::uint32_t a;  // glyph of 'A'
        std::uint32_t format;
    };
    const std::vector<Case> cases = {
        {"first of two (3,1) format 4", {{3, 1, sfnt::cmap4(ma)}, {3, 1, sfnt::cmap4(mb)}}, 1, 4},
        {"(3,10) format 12 over format 4",
         {{3, 1, sfnt::cmap4(ma)}, {3, 10, sfnt::cmap12({{'A', 'A', 2}})}},
         2,
         12},
        {"(0,4) format 12 over (3,1) format 4",
         {{3, 1, sfnt::cmap4(ma)}, {0, 4, sfnt::cmap12({{'A', 'A', 3}})}},
         3,
         12},
        {"(3,10) beats (0,4)",
         {{0, 4, sfnt::cmap12({{'A', 'A', 3}})}, {3, 10, sfnt::cmap12({{'A', 'A', 2}})}},
         2,
         12},
        {"(0,3) format 4", {{0, 3, sfnt::cmap4(mb)}}, 2, 4},
        {"(3,0) any format", {{3, 0, sfnt::cmap0(ma)}}, 1, 0},
        {"(1,0) never", {{1, 0, sfnt::cmap0(ma)}}, 0, 0},
        {"(1,0) listed first loses", {{1, 0, sfnt::cmap0(mb)}, {3, 1, sfnt::cmap4(ma)}}, 1, 4},
    };
    for (const Case& c : cases) {
        auto t = sfnt::tables(base_font());
        sfnt::set_table(t, "cmap", sfnt::cmap(c.encs));
        Opened o = open_tables(t);
        ASSERT_TRUE(o.ok) << c.what;
        EXPECT_EQ(font_cmap_lookup(o.f(), 'A'), c.a) << c.what;
        EXPECT_EQ(font_cmap_lookup(o.f(), 0x100 + 'A'), 0u) << c.what;
        if (c.a != 0) {
            EXPECT_EQ(o.file.cmap_format, c.format) << c.what;
        } else {
            EXPECT_EQ(o.file.cmap, 0u) << c.what;
        }
    }
}

// Format 4 written by hand: segments [0x41..0x43] by delta, [0x100..0x102] through the
// glyph array (second entry 0), then the end segment.
Bytes cmap4_hand() {
    sfnt::W w;
    w.u16(4).u16(0).u16(0).u16(6).u16(0).u16(0).u16(0);
    w.u16(0x43).u16(0x102).u16(0xFFFF).u16(0);  // endCode, pad
    w.u16(0x41).u16(0x100).u16(0xFFFF);         // startCode
    w.u16(0x10000 - 0x40).u16(2).u16(1);        // idDelta: 'A' -> 1; array values + 2
    w.u16(0).u16(4).u16(0);                     // idRangeOffset: entry 1 -> 4 bytes on
    w.u16(0).u16(0).u16(1);                     // glyph array: 0x100 -> 0 + ... see below
    sfnt::Bytes b = w.b;
    // idRangeOffset[1] sits at 16 + 3*6 + 2 = 36; +4 reaches 40 = glyphs[0].
    // Glyph array (at 40): 1, 0, 1 -> 0x100 -> 1+2, 0x101 -> 0 (stays 0), 0x102 -> 1+2.
    b.resize(40);
    sfnt::W g;
    g.u16(1).u16(0).u16(1);
    b.insert(b.end(), g.b.begin(), g.b.end());
    sfnt::put16(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

TEST(FontCmap, Formats) {
    auto t = sfnt::tables(base_font());
    sfnt::set_table(t, "cmap", sfnt::cmap({{3, 1, cmap4_hand()}}));
    Opened o = open_tables(t);
    ASSERT_TRUE(o.ok);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> f4 = {
        {0x40, 0},
        {0x41, 1},
        {0x42, 2},
        {0x43, 3},
        {0x44, 0} /* gap */,
        {0x100, 3},
        {0x101, 0} /* array entry 0 despite idDelta 2 */,
        {0x102, 3},
        {0x103, 0},
        {0xFFFF, 0},
        {0x10000, 0} /* beyond 16 bits */,
        {0x10041, 0}};
    for (auto [cp, g] : f4) EXPECT_EQ(font_cmap_lookup(o.f(), cp), g) << std::hex << cp;

    sfnt::set_table(t, "cmap",
                    sfnt::cmap({{3, 10, sfnt::cmap12({{0x20, 0x22, 1}, {0x1F600, 0x1F601, 2}})}}));
    Opened o12 = open_tables(t);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> f12 = {
        {0x1F, 0},    {0x20, 1},    {0x22, 3},    {0x23, 0},      {0x1F5FF, 0},
        {0x1F600, 2}, {0x1F601, 3}, {0x1F602, 0}, {0xFFFFFFFF, 0}};
    for (auto [cp, g] : f12) EXPECT_EQ(font_cmap_lookup(o12.f(), cp), g) << std::hex << cp;

    sfnt::set_table(t, "cmap", sfnt::cmap({{3, 0, sfnt::cmap6(0x30, {3, 0, 2})}}));
    Opened o6 = open_tables(t);
    EXPECT_EQ(o6.file.cmap_format, 6u);
    EXPECT_EQ(font_cmap_lookup(o6.f(), 0x2F), 0u);
    EXPECT_EQ(font_cmap_lookup(o6.f(), 0x30), 3u);
    EXPECT_EQ(font_cmap_lookup(o6.f(), 0x32), 2u);
    EXPECT_EQ(font_cmap_lookup(o6.f(), 0x33), 0u);
    EXPECT_EQ(font_cmap_lookup(o6.f(), 0x1030), 0u);

    sfnt::set_table(t, "cmap", sfnt::cmap({{3, 0, sfnt::cmap0({{'x', 2}, {0xE9, 3}})}}));
    Opened o0 = open_tables(t);
    EXPECT_EQ(font_cmap_lookup(o0.f(), 'x'), 2u);
    EXPECT_EQ(font_cmap_lookup(o0.f(), 0xE9), 3u);
    EXPECT_EQ(font_cmap_lookup(o0.f(), 0x1E9), 0u);
}

// Glyph ids at or above the glyph count are no glyph, in every format. In particular a
// format 12 id above 0xFFFFFF would otherwise be read as a glyph of a fallback font.
TEST(FontCmap, GlyphIdsAreCheckedAgainstTheGlyphCount) {
    Opened fallback(sfnt::build(base_font()));
    ASSERT_TRUE(fallback.ok);
    auto t = sfnt::tables(base_font());
    sfnt::set_table(
        t, "cmap",
        sfnt::cmap(
            {{3, 10, sfnt::cmap12({{'A', 'A', 1}, {'D', 'D', 4}, {0x2000, 0x2000, 0x1000002}})}}));
    Opened o = open_tables(t);
    ASSERT_TRUE(o.ok);
    font_set_fallback(&o.file, &fallback.file, nullptr, &FONT_NO_FALLBACK);
    EXPECT_EQ(font_cmap_lookup(o.f(), 'A'), 1u);
    EXPECT_EQ(font_cmap_lookup(o.f(), 'D'), 0u);
    EXPECT_EQ(font_cmap_lookup(o.f(), 0x2000), 0u);
    EXPECT_EQ(font_glyph_index(o.f(), 0x2000), 0u);
    EXPECT_EQ(font_advance_units(o.f(), font_glyph_index(o.f(), 0x2000)), 500u);

    for (const Bytes& sub :
         {sfnt::cmap4({{'A', 9}}), sfnt::cmap0({{'A', 9}}), sfnt::cmap6('A', {9})}) {
        sfnt::set_table(t, "cmap", sfnt::cmap({{3, 0, sub}}));
        Opened x = open_tables(t);
        ASSERT_TRUE(x.ok);
        EXPECT_EQ(font_cmap_lookup(x.f(), 'A'), 0u) << "format " << sub[1];
    }
}

// A subtable whose arrays do not fit the 'cmap' table is never chosen; the next best
// one is used instead.
TEST(FontCmap, DamagedSubtablesAreIgnored) {
    Bytes huge = sfnt::cmap12({{'A', 'A', 2}});
    sfnt::put32(huge, 12, 0xFFFFFFFF);  // numGroups
    Bytes f4 = sfnt::cmap4({{'A', 1}});
    sfnt::put16(f4, 6, 0xFFFE);  // segCountX2
    struct Case {
        const char* what;
        std::vector<sfnt::Encoding> encs;
        std::uint32_t a;
    };
    const std::vector<Case> cases = {
        {"huge group count", {{3, 1, sfnt::cmap4({{'A', 1}})}, {3, 10, huge}}, 1},
        {"huge segment count", {{3, 1, f4}, {3, 0, sfnt::cmap0({{'A', 3}})}}, 3},
        {"subtable offset beyond the table", {{3, 1, sfnt::cmap4({{'A', 1}})}}, 0},
    };
    for (const Case& c : cases) {
        auto t = sfnt::tables(base_font());
        Bytes cm = sfnt::cmap(c.encs);
        if (c.a == 0) sfnt::put32(cm, 8, 0x7FFFFFF0);
        sfnt::set_table(t, "cmap", cm);
        Opened o = open_tables(t);
        ASSERT_TRUE(o.ok) << c.what;
        EXPECT_EQ(font_cmap_lookup(o.f(), 'A'), c.a) << c.what;
        EXPECT_EQ(font_cmap_lookup(o.f(), 0x4E00), 0u) << c.what;
    }
}

std::uint32_t test_fallback_fn(std::uint32_t cp, std::uint32_t upem, const FontFallback*) {
    return upem == 1000 && (cp == 0xE9 || cp == 0x9F || cp == 0x2603) ? 0x1000002u : 0u;
}
const FontFallback TEST_FALLBACK = {test_fallback_fn};

TEST(FontCmap, FallbackFromU00A0On) {
    Opened fb(sfnt::build(base_font()));
    Opened o(sfnt::build(base_font()));
    ASSERT_TRUE(o.ok && fb.ok);
    EXPECT_EQ(font_glyph_index(o.f(), 0xE9), 0u);  // not enabled yet
    font_set_fallback(&o.file, &fb.file, nullptr, &TEST_FALLBACK);
    EXPECT_EQ(o.file.low_glyphs[0xE9], 0u);
    EXPECT_EQ(font_cmap_lookup(o.f(), 0xE9), 0u);
    EXPECT_EQ(font_glyph_index(o.f(), 0x9F), 0u);  // below U+00A0: never the fallback
    EXPECT_EQ(font_glyph_index(o.f(), 0xE9), 0x1000002u);
    EXPECT_EQ(font_glyph_index(o.f(), 0x2603), 0x1000002u);
    EXPECT_EQ(font_glyph_index(o.f(), 'A'), 1u);
    EXPECT_EQ(font_advance_units(o.f(), 0x1000002), 700u);
    EXPECT_EQ(font_advance_units(o.f(), 0x2000002), 0u);  // font B not attached
    EXPECT_EQ(font_advance_units(o.f(), 0x3000002), 0u);
    EXPECT_EQ(font_fallback_font(o.f(), 0x1000000), &fb.file);
    EXPECT_EQ(font_fallback_font(o.f(), 0x3000000), nullptr);
    EXPECT_EQ(font_fallback_font(o.f(), 0xFFFFFF), nullptr);
}

// --- Advances.

TEST(FontAdvance, LongMetricsAndBounds) {
    Opened o(sfnt::build(base_font()));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(font_advance_units(o.f(), 0), 500u);
    EXPECT_EQ(font_advance_units(o.f(), 2), 700u);
    EXPECT_EQ(font_advance_units(o.f(), 3), 700u);  // at numberOfHMetrics: the last one
    EXPECT_EQ(font_advance_units(o.f(), 0xFFFFFF), 700u);

    // numberOfHMetrics larger than the hmtx table: reads stay inside the table.
    auto t = sfnt::tables(base_font());
    sfnt::set_table(t, "hhea", sfnt::hhea(800, -200, 0, 9));
    Opened x = open_tables(t);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(font_advance_units(x.f(), 1), 600u);
    EXPECT_EQ(font_advance_units(x.f(), 3), 0u);
    EXPECT_EQ(font_advance_units(x.f(), 8), 0u);
    sfnt::set_table(t, "hhea", sfnt::hhea(800, -200, 0, 0));
    EXPECT_EQ(font_advance_units(open_tables(t).f(), 1), 0u);
}

// --- Kerning.

TEST(FontKern, KernTableSubtables) {
    struct Case {
        const char* what;
        std::uint32_t coverage;
        std::int32_t expect;
    };
    for (const Case& c : std::vector<Case>{{"horizontal format 0", 0x0001, -40},
                                           {"other bits ignored", 0x0007, -40},
                                           {"format 1", 0x0101, 0},
                                           {"vertical", 0x0000, 0}}) {
        auto t = sfnt::tables(base_font());
        t.push_back(
            {"kern", sfnt::kern({sfnt::kern_subtable({{1, 2, -40}, {2, 1, 30}}, c.coverage)})});
        Opened o = open_tables(t);
        ASSERT_TRUE(o.ok);
        EXPECT_TRUE(font_has_kerning(o.f()));
        EXPECT_EQ(font_kern_units(o.f(), 1, 2), c.expect) << c.what;
        EXPECT_EQ(font_kern_units(o.f(), 2, 1), c.expect == 0 ? 0 : 30) << c.what;
        EXPECT_EQ(font_kern_units(o.f(), 1, 1), 0) << c.what;
    }
    // Several subtables: the walk goes on after a miss; a stored 0 passes to GPOS.
    auto t = sfnt::tables(base_font());
    t.push_back({"kern", sfnt::kern({sfnt::kern_subtable({{1, 1, 5}, {1, 2, 0}}),
                                     sfnt::kern_subtable({{3, 3, -9}})})});
    sfnt::Lookup l;
    l.subs.push_back({});
    l.subs[0].pairs = {{1, 2, -77}, {3, 3, -1}};
    t.push_back({"GPOS", sfnt::gpos({{"kern", {0}}}, {l})});
    Opened o = open_tables(t);
    EXPECT_EQ(font_kern_units(o.f(), 1, 1), 5);
    EXPECT_EQ(font_kern_units(o.f(), 3, 3), -9);
    EXPECT_EQ(font_kern_units(o.f(), 1, 2), -77);
    EXPECT_EQ(font_kern_units(o.f(), 0x1000001, 2), 0);  // no kerning across fallback glyphs
    EXPECT_EQ(font_kern_units(o.f(), 1, 0x2000002), 0);
}

// The walk over 'kern' subtables stops after the stated count and at the table's end;
// taken at its word ("until a length of 0") it would read subtables that the table does
// not have, or walk the whole image on every pair.
TEST(FontKern, SubtableWalkIsBounded) {
    auto t = sfnt::tables(base_font());
    t.push_back(
        {"kern",
         sfnt::kern({sfnt::kern_subtable({{1, 1, 5}}), sfnt::kern_subtable({{1, 2, -40}})}, 1)});
    Opened o = open_tables(t);
    EXPECT_EQ(font_kern_units(o.f(), 1, 1), 5);
    EXPECT_EQ(font_kern_units(o.f(), 1, 2), 0);

    // Pairs counted beyond the table's end: the subtable is not searched.
    Bytes sub = sfnt::kern_subtable({{1, 2, -40}});
    sfnt::put16(sub, 6, 500);
    auto t2 = sfnt::tables(base_font());
    t2.push_back({"kern", sfnt::kern({sub})});
    EXPECT_EQ(font_kern_units(open_tables(t2).f(), 1, 2), 0);

    // A chain of 60,000 tiny subtables (counted) costs at most that many steps and
    // never leaves the table.
    sfnt::W w;
    w.u16(0).u16(0xFFFF);
    for (int i = 0; i < 4000; ++i) w.u16(0).u16(6).u16(0x0100);
    auto t3 = sfnt::tables(base_font());
    t3.push_back({"kern", w.b});
    Opened o3 = open_tables(t3);
    EXPECT_EQ(font_kern_units(o3.f(), 1, 2), 0);
}

sfnt::Lookup pair_lookup(std::vector<sfnt::KernPair> pairs) {
    sfnt::Lookup l;
    l.subs.push_back({});
    l.subs[0].pairs = std::move(pairs);
    return l;
}

// Class-based subtable: left glyphs 1, 2 in class 1; right glyph 3 in class 1, glyph 2 in 2.
sfnt::PairSub class_sub(std::int32_t v13, std::int32_t v12) {
    sfnt::PairSub s;
    s.format = 2;
    s.coverage = {1, 2};
    s.class1 = {{1, 1}, {2, 1}};
    s.class2 = {{3, 1}, {2, 2}};
    s.class1_count = 2;
    s.class2_count = 3;
    s.matrix = {0, 0, 0, 0, v13, v12};
    return s;
}

Opened gpos_font(const std::vector<sfnt::Feature>& feats, const std::vector<sfnt::Lookup>& lookups,
                 std::uint32_t major = 1) {
    auto t = sfnt::tables(base_font());
    t.push_back({"GPOS", sfnt::gpos(feats, lookups, major)});
    return open_tables(t);
}

TEST(FontGpos, PairAdjustment) {
    {
        Opened o = gpos_font({{"kern", {0}}}, {pair_lookup({{1, 2, -50}, {1, 3, 20}, {2, 1, 7}})});
        ASSERT_TRUE(o.ok);
        EXPECT_TRUE(font_has_kerning(o.f()));
        EXPECT_EQ(font_kern_units(o.f(), 1, 2), -50);
        EXPECT_EQ(font_kern_units(o.f(), 1, 3), 20);
        EXPECT_EQ(font_kern_units(o.f(), 2, 1), 7);
        EXPECT_EQ(font_kern_units(o.f(), 2, 2), 0);
        EXPECT_EQ(font_kern_units(o.f(), 3, 1), 0);
    }
    {  // Version 0: nothing collected.
        Opened o = gpos_font({{"kern", {0}}}, {pair_lookup({{1, 2, -50}})}, 0);
        EXPECT_FALSE(font_has_kerning(o.f()));
        EXPECT_EQ(font_kern_units(o.f(), 1, 2), 0);
    }
    {  // Only 'kern' features count.
        Opened o = gpos_font({{"mark", {0}}}, {pair_lookup({{1, 2, -50}})});
        EXPECT_FALSE(font_has_kerning(o.f()));
    }
    {  // X advance after the x placement (value format 0x5) and a second value record.
        sfnt::Lookup l = pair_lookup({{1, 2, -33}});
        l.subs[0].vf1 = 0x5;
        l.subs[0].vf2 = 0x3;
        Opened o = gpos_font({{"kern", {0}}}, {l});
        EXPECT_EQ(font_kern_units(o.f(), 1, 2), -33);
        sfnt::Lookup n = pair_lookup({{1, 2, -33}});
        n.subs[0].vf1 = 0x1;  // no x advance: the value is 0
        EXPECT_EQ(font_kern_units(gpos_font({{"kern", {0}}}, {n}).f(), 1, 2), 0);
    }
    {  // Class-based pairs; a class beyond the count answers 0 and ends the lookup.
        sfnt::Lookup l;
        l.subs = {class_sub(-60, 15)};
        Opened o = gpos_font({{"kern", {0}}}, {l});
        EXPECT_EQ(font_kern_units(o.f(), 1, 3), -60);
        EXPECT_EQ(font_kern_units(o.f(), 2, 2), 15);
        EXPECT_EQ(font_kern_units(o.f(), 1, 1), 0);
        sfnt::PairSub bad = class_sub(-60, 15);
        bad.class2 = {{3, 7}};
        sfnt::Lookup l2;
        l2.subs = {bad, pair_lookup({{1, 3, -5}}).subs[0]};
        EXPECT_EQ(font_kern_units(gpos_font({{"kern", {0}}}, {l2}).f(), 1, 3), 0);
    }
    {  // Format 1 then format 2 in one lookup: the first subtable that answers counts.
        sfnt::Lookup l = pair_lookup({{1, 3, -11}});
        l.subs.push_back(class_sub(-60, 15));
        Opened o = gpos_font({{"kern", {0}}}, {l});
        EXPECT_EQ(font_kern_units(o.f(), 1, 3), -11);
        EXPECT_EQ(font_kern_units(o.f(), 2, 3), -60);
    }
    {  // Two lookups holding the pair add; an extension lookup is followed.
        sfnt::Lookup ext = pair_lookup({{1, 2, -4}});
        ext.extension = true;
        Opened o = gpos_font({{"kern", {0, 1}}, {"kern", {2, 1}}},
                             {pair_lookup({{1, 2, -50}}), pair_lookup({{1, 2, -6}}), ext});
        EXPECT_EQ(o.file.gpos_lookup_count, 3u);
        EXPECT_EQ(font_kern_units(o.f(), 1, 2), -60);
    }
    {  // Many subtables in one lookup: the sixth holds the pair, an extension the fifth.
        sfnt::Lookup l;
        for (std::uint32_t k = 0; k < 6; ++k) {
            l.subs.push_back(pair_lookup({{3, 3, -1 - static_cast<std::int32_t>(k)}}).subs[0]);
        }
        l.subs[5] = pair_lookup({{1, 2, -9}}).subs[0];
        sfnt::Lookup e = l;
        e.extension = true;
        e.subs[4] = pair_lookup({{2, 2, -13}}).subs[0];
        Opened o = gpos_font({{"kern", {0, 1}}}, {l, e});
        EXPECT_EQ(o.file.gpos_sub_count[0], FONT_GPOS_WALK);
        EXPECT_EQ(font_kern_units(o.f(), 1, 2), -18);
        EXPECT_EQ(font_kern_units(o.f(), 3, 3), -2);  // the first subtable of each answers
        EXPECT_EQ(font_kern_units(o.f(), 2, 2), -13);
    }
    {  // A lookup index beyond the lookup list is skipped.
        Opened o = gpos_font({{"kern", {5, 0}}}, {pair_lookup({{1, 2, -50}})});
        EXPECT_EQ(o.file.gpos_lookup_count, 2u);
        EXPECT_EQ(font_kern_units(o.f(), 1, 2), -50);
    }
}

TEST(FontGpos, FirstSixteenDistinctLookups) {
    std::vector<std::uint32_t> idx;
    for (std::uint32_t i = 0; i < 20; ++i) idx.push_back(19 - i);  // 19, 18, ... 0
    std::vector<sfnt::Lookup> lookups;
    for (std::int32_t i = 0; i < 20; ++i)
        lookups.push_back(pair_lookup({{1, 2, -(1 << (i % 10))}}));
    Opened o = gpos_font({{"kern", {3, 3, 19}}, {"kern", idx}}, lookups);
    ASSERT_EQ(o.file.gpos_lookup_count, 16u);
    // 3, 19, then 18 down to 5 (4 .. 0 dropped), ascending.
    for (std::uint32_t k = 0; k < 16; ++k) EXPECT_EQ(o.file.gpos_lookups[k], k == 0 ? 3u : k + 4);
}

// Offsets and counts inside GPOS are checked against the table: damaged subtables give
// no answer instead of values read from elsewhere in the file.
TEST(FontGpos, DamagedStructuresGiveNoAnswer) {
    // Whatever lies beyond the GPOS table reads as 0x7F7F, so a read that strays out of
    // the table would find plausible values.
    auto build_with = [](Bytes g) {
        auto t = sfnt::tables(base_font());
        t.push_back({"GPOS", std::move(g)});
        t.push_back({"zzzz", Bytes(200000, 0x7F)});
        return open_tables(t);
    };
    sfnt::Lookup l;
    l.subs = {class_sub(-60, 15)};
    Bytes g = sfnt::gpos({{"kern", {0}}}, {l});
    ASSERT_EQ(font_kern_units(build_with(g).f(), 1, 3), -60);
    // Locate the PairPos subtable (format 2 with our coverage) and claim a huge matrix.
    std::size_t sub = 0;
    for (std::size_t i = 0; i + 16 < g.size(); ++i) {
        if (g[i] == 0 && g[i + 1] == 2 && g[i + 12] == 0 && g[i + 13] == 2 && g[i + 15] == 3) {
            sub = i;
            break;
        }
    }
    ASSERT_NE(sub, 0u);
    Bytes big = g;
    sfnt::put16(big, sub + 12, 0xFFFF);
    sfnt::put16(big, sub + 14, 0xFFFF);
    EXPECT_EQ(font_kern_units(build_with(big).f(), 1, 3), 0);
    // A feature claiming more lookup indices than the table holds is ignored.
    Bytes feat = g;
    sfnt::put16(feat, 12 + 2 + 6 + 2, 0x7FFF);
    Opened o = build_with(feat);
    EXPECT_EQ(o.file.gpos_lookup_count, 0u);
    // A coverage table counting past the end.
    Bytes cov = g;
    const std::size_t cov_at = sub + (cov[sub + 2] << 8 | cov[sub + 3]);
    sfnt::put16(cov, cov_at + 2, 0xFFFF);
    EXPECT_EQ(font_kern_units(build_with(cov).f(), 1, 3), 0);
}

// --- Glyph locations and boxes.

TEST(FontGlyph, RangesAndBoxes) {
    sfnt::Font fnt = base_font();
    fnt.glyphs[2] = {};  // an empty glyph (a space)
    Opened o(sfnt::build(fnt));
    ASSERT_TRUE(o.ok);
    std::uint64_t off = 0, len = 0;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(font_glyph_range(o.f(), 3, &off, &len));
    EXPECT_EQ(len, (fnt.glyphs[3].size() + 3) & ~std::size_t{3});  // padded in 'glyf'
    EXPECT_EQ(font_read_i16(o.f(), off), 1);
    EXPECT_FALSE(font_glyph_range(o.f(), 2, &off, &len));
    EXPECT_FALSE(font_glyph_range(o.f(), 4, &off, &len));
    ASSERT_TRUE(font_glyph_box(o.f(), 3, &x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, -100);
    EXPECT_EQ(x1, 700);
    EXPECT_EQ(y1, 800);
    EXPECT_FALSE(font_glyph_box(o.f(), 2, &x0, &y0, &x1, &y1));

    // Short loca offsets.
    auto t = sfnt::tables(fnt);
    auto [loca, glyf] = sfnt::loca_glyf(fnt.glyphs, false);
    sfnt::set_table(t, "loca", loca);
    sfnt::set_table(t, "head", sfnt::head(1000, 0));
    Opened s = open_tables(t);
    ASSERT_TRUE(s.ok);
    ASSERT_TRUE(font_glyph_box(s.f(), 1, &x0, &y0, &x1, &y1));
    EXPECT_EQ(x1, 500);

    // A fallback id goes to its font.
    font_set_fallback(&s.file, nullptr, &o.file, &FONT_NO_FALLBACK);
    ASSERT_TRUE(font_glyph_box(s.f(), 0x2000003, &x0, &y0, &x1, &y1));
    EXPECT_EQ(y1, 800);
    EXPECT_FALSE(font_glyph_box(s.f(), 0x1000003, &x0, &y0, &x1, &y1));
}

// loca entries beyond the loca table, or ranges beyond 'glyf', are damaged glyphs.
TEST(FontGlyph, RangesStayInsideTheirTables) {
    sfnt::Font fnt = base_font();
    auto t = sfnt::tables(fnt);
    auto [loca, glyf] = sfnt::loca_glyf(fnt.glyphs);
    sfnt::put32(loca, 4 * 3 + 4, static_cast<std::uint32_t>(glyf.size() + 4));
    sfnt::set_table(t, "loca", loca);
    Opened o = open_tables(t);
    std::uint64_t off = 0, len = 0;
    EXPECT_TRUE(font_glyph_range(o.f(), 2, &off, &len));
    EXPECT_FALSE(font_glyph_range(o.f(), 3, &off, &len));

    loca.resize(4 * 3);  // entries for glyphs 0..1 only
    sfnt::set_table(t, "loca", loca);
    Opened p = open_tables(t);
    EXPECT_TRUE(font_glyph_range(p.f(), 1, &off, &len));
    EXPECT_FALSE(font_glyph_range(p.f(), 2, &off, &len));
}

// --- Faces.

TEST(FontFace, DefaultsWithoutAFace) {
    EXPECT_FALSE(font_face_ready(nullptr));
    EXPECT_EQ(font_face_upem(nullptr), 1000u);
    EXPECT_EQ(font_face_ascent_px(nullptr, 15), 12.0);
    EXPECT_EQ(font_face_descent_px(nullptr, 15), 3.0);
    EXPECT_EQ(font_face_advance_px(nullptr, 'A', 15), 15.0);
    EXPECT_EQ(font_face_kern_px(nullptr, 'A', 'V', 15), 0.0);
    FontFace face;
    font_face_init(&face);
    EXPECT_EQ(font_face_file(&face), &face.file);
    EXPECT_FALSE(font_face_ready(&face));
    EXPECT_EQ(font_face_ascent_px(&face, 10), 8.0);
}

TEST(FontFace, ReadyFace) {
    auto t = sfnt::tables(base_font());
    t.push_back({"kern", sfnt::kern({sfnt::kern_subtable({{1, 2, -80}})})});
    Bytes img = sfnt::build(t);
    FontFace face;
    font_face_init(&face);
    ASSERT_TRUE(font_open(&face.file, img.data(), img.size()));
    face.ready = 1;
    EXPECT_EQ(font_face_ascent_px(&face, 15), 12.0);  // 800 x 15 / 1000
    EXPECT_EQ(font_face_descent_px(&face, 15), 3.0);
    EXPECT_EQ(font_face_ascent_px(&face, 13), 10.0);  // 10.4
    EXPECT_EQ(font_face_descent_px(&face, 13), 3.0);  // 2.6
    EXPECT_DOUBLE_EQ(font_face_advance_px(&face, 'B', 16), 700 * 16 / 1000.0);
    EXPECT_DOUBLE_EQ(font_face_kern_px(&face, 'A', 'B', 16), -80 * 16 / 1000.0);
    EXPECT_DOUBLE_EQ(font_face_kern_px(&face, 'B', 'A', 16), 0.0);
}

// --- The Debian fonts (reference values from an independent font library).

TEST(FontReal, DejaVuSans) {
    Opened o(must_read(fontpaths::SANS));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(font_units_per_em(o.f()), 2048u);
    EXPECT_EQ(o.file.num_glyphs, 6253u);
    EXPECT_EQ(font_ascender(o.f()), 1901);
    EXPECT_EQ(font_descender(o.f()), 483);
    EXPECT_EQ(o.file.cmap_format, 12u);
    struct G {
        std::uint32_t cp, glyph, adv;
        std::int32_t box[4];
    };
    const std::vector<G> glyphs = {
        {0x41, 36, 1401, {16, 0, 1384, 1493}},
        {0x20, 3, 651, {0, 0, 0, 0}},
        {0xE9, 171, 1260, {113, -29, 1151, 1638}},
        {0x5D0, 1319, 1369, {186, 0, 1183, 1120}},
        {0x627, 1365, 569, {193, 0, 377, 1556}},
        {0x1F600, 5857, 2135, {170, -150, 1965, 1646}},
        {0x10FFFF, 0, 1229, {102, -362, 1126, 1444}},
    };
    for (const G& g : glyphs) {
        EXPECT_EQ(font_glyph_index(o.f(), g.cp), g.glyph) << std::hex << g.cp;
        EXPECT_EQ(font_advance_units(o.f(), g.glyph), g.adv) << std::hex << g.cp;
        std::int32_t b[4] = {0, 0, 0, 0};
        const bool has = font_glyph_box(o.f(), g.glyph, &b[0], &b[1], &b[2], &b[3]);
        EXPECT_EQ(has, g.cp != 0x20);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(b[k], g.box[k]) << std::hex << g.cp;
    }
    EXPECT_TRUE(font_has_kerning(o.f()));
    EXPECT_GT(o.file.gpos_lookup_count, 0u);
    const std::vector<std::tuple<char, char, std::int32_t>> kerns = {
        {'A', 'V', -131}, {'T', 'o', -348}, {'L', 'T', -282}, {'A', 'v', -120},
        {'V', 'A', -131}, {'T', 'y', -319}, {'a', 'b', 0},    {'A', '.', -36}};
    for (auto [l, r, v] : kerns) {
        EXPECT_EQ(font_kern_units(o.f(), font_glyph_index(o.f(), l), font_glyph_index(o.f(), r)), v)
            << l << r;
    }
    // The same pairs through GPOS alone ('kern' renamed away): class-based pair kerning.
    Bytes img = o.bytes;
    ASSERT_TRUE(sfnt::rename_table(img, "kern", "xern"));
    Opened g(img);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.file.kern_len, 0u);
    for (auto [l, r, v] : kerns) {
        EXPECT_EQ(font_kern_units(g.f(), font_glyph_index(g.f(), l), font_glyph_index(g.f(), r)), v)
            << l << r;
    }
}

TEST(FontReal, LiberationSansPairSets) {
    Opened o(must_read(fontpaths::LIBERATION));
    ASSERT_TRUE(o.ok);
    auto kern = [](const Opened& x, char l, char r) {
        return font_kern_units(x.f(), font_glyph_index(x.f(), l), font_glyph_index(x.f(), r));
    };
    EXPECT_EQ(kern(o, 'A', 'V'), -152);
    EXPECT_EQ(kern(o, 'T', 'o'), -227);
    EXPECT_EQ(kern(o, 'A', 'v'), -37);
    EXPECT_EQ(kern(o, '1', '1'), -152);  // the 'kern' table answers first
    Bytes img = o.bytes;
    ASSERT_TRUE(sfnt::rename_table(img, "kern", "xern"));
    Opened g(img);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(kern(g, 'A', 'V'), -152);
    EXPECT_EQ(kern(g, 'T', 'o'), -227);
    // Both 'kern' features (Latin and Hebrew) hold the digit pair at -76 in pair sets
    // with the x advance after the x placement; every 'kern' feature counts, whatever
    // its script, so the two lookups add.
    EXPECT_EQ(kern(g, '1', '1'), -152);
    EXPECT_EQ(kern(g, 'a', 'b'), 0);
}

TEST(FontReal, MonoIconsAndEmoji) {
    Opened mono(must_read(fontpaths::MONO));
    ASSERT_TRUE(mono.ok);
    EXPECT_EQ(mono.file.num_hmetrics, 4u);
    EXPECT_EQ(font_advance_units(mono.f(), font_glyph_index(mono.f(), 'A')), 1233u);
    EXPECT_EQ(font_advance_units(mono.f(), font_glyph_index(mono.f(), 'W')), 1233u);
    EXPECT_FALSE(font_has_kerning(mono.f()));

    Opened icons(must_read(fontpaths::ICONS));
    ASSERT_TRUE(icons.ok);
    EXPECT_EQ(font_units_per_em(icons.f()), 1792u);
    EXPECT_EQ(icons.file.cmap_format, 4u);  // its (1,0) format 0 map is never chosen
    EXPECT_EQ(font_glyph_index(icons.f(), 0xF000), 13u);
    EXPECT_EQ(font_glyph_index(icons.f(), 0xF2B4), 650u);
    EXPECT_EQ(font_glyph_index(icons.f(), 'A'), 0u);

    // A colour-bitmap font without outlines opens with metrics and a character map.
    Opened emoji(must_read(fontpaths::EMOJI));
    ASSERT_TRUE(emoji.ok);
    EXPECT_EQ(emoji.file.loca_len, 0u);
    const std::uint32_t g = font_glyph_index(emoji.f(), 0x1F600);
    EXPECT_NE(g, 0u);
    EXPECT_GT(font_advance_units(emoji.f(), g), 0u);
    std::uint64_t off = 0, len = 0;
    EXPECT_FALSE(font_glyph_range(emoji.f(), g, &off, &len));
}

// Every prefix of a real font opens or is refused without reading outside the image,
// and whatever opens answers every question.
TEST(FontReal, TruncatedCopies) {
    const Bytes full = must_read(fontpaths::LIBERATION);
    ASSERT_FALSE(full.empty());
    for (std::size_t n : {std::size_t{0}, std::size_t{5}, std::size_t{12}, std::size_t{100},
                          std::size_t{400}, full.size() / 3, full.size() / 2, full.size() - 1}) {
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        cut.shrink_to_fit();
        Opened o(cut);
        for (std::uint32_t cp = 32; cp < 400; ++cp) {
            const std::uint32_t gl = font_glyph_index(o.f(), cp);
            (void)font_advance_units(o.f(), gl);
            (void)font_kern_units(o.f(), gl, font_glyph_index(o.f(), cp + 1));
            std::int32_t b[4];
            (void)font_glyph_box(o.f(), gl, &b[0], &b[1], &b[2], &b[3]);
        }
    }
}

}  // namespace
