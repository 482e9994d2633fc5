// Writes the seed fonts of the font fuzzer's corpus (small fonts with composites,
// several character-map formats, 'kern' and GPOS pair kerning). Built in the fuzz
// configuration; run from the source tree:  font_fuzz_corpus tests/fonts_fuzz/corpus
#include <cstdio>

#include "tests/complex_text/gsub_builder.h"
#include "tests/fonts/sfnt_builder.h"
using namespace sfnt;
// The folder every seed goes to; main points it at its first argument before the first write.
static const char* g_dir = "tests/fonts_fuzz/corpus";
static void write(const char* name, const Bytes& b) {
    std::string p = std::string(g_dir) + "/" + name;
    FILE* f = fopen(p.c_str(), "wb");
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}
int main(int argc, char** argv) {
    if (argc > 1) g_dir = argv[1];
    Font f;
    // A glyph's id is its position here, and composites name their parts by id: 3 is built from 1
    // and 2, and 4 from 3 and 1, so 4 nests two levels. Glyph 6 is empty and serves the space.
    f.glyphs = {
        rect_glyph(50, 0, 450, 700),
        simple_glyph(
            {{{0, 0}, {200, 700, false}, {400, 0}}, {{100, 100}, {300, 100}, {200, 300, false}}}),
        simple_glyph({{{0, 1000, false}, {1000, 1000, false}, {1000, 0, false}, {0, 0, false}}}),
        composite_glyph({{1, 0, 0}, {2, 300, 0, 0x0003, {0.5}}}),
        composite_glyph({{3, 10, -5, 0x0002, {0, 1, 1, 0}}, {1, 0, 0, 0x0001, {0.5, 0.75}}}),
        composite_glyph({{4, 0, 0}, {5, 0, 0}}),
        {}};
    f.advances = {500, 600, 700, 800, 900, 1000};
    f.map = {{'A', 1}, {'V', 2}, {'o', 3}, {0xE9, 4}, {0x4E00, 5}, {0x20, 6}};
    Lookup l;
    PairSub p1;
    p1.pairs = {{1, 2, -50}, {2, 1, -30}, {3, 1, 12}};
    // OpenType value formats are bit sets: 0x5 gives the first glyph an x placement and an x
    // advance, 0x1 gives the second an x placement only.
    p1.vf1 = 0x5;
    p1.vf2 = 0x1;
    PairSub p2;
    p2.format = 2;
    p2.coverage = {1, 2};
    p2.class1 = {{1, 1}, {2, 1}};
    p2.class2 = {{3, 1}, {2, 2}};
    p2.class1_count = 2;
    p2.class2_count = 3;
    // One row per first class, one column per second class, so 2 x 3 values. The pair (1, 3) has
    // classes 1 and 1, entry 1 * 3 + 1 = 4, which is -60; the pair (1, 2) has classes 1 and 2,
    // entry 5, which is 15.
    p2.matrix = {0, 0, 0, 0, -60, 15};
    l.subs = {p1, p2};
    // The same pairs again behind an extension lookup, so both ways of reaching a subtable are in
    // one font.
    Lookup ext = l;
    ext.extension = true;
    f.extra.push_back({"kern", kern({kern_subtable({{1, 2, -40}, {2, 3, 20}}),
                                     kern_subtable({{3, 3, 5}}, 0x0101)})});
    f.extra.push_back({"GPOS", gpos({{"kern", {0, 1}}, {"mark", {1}}}, {l, ext})});
    write("composite_kern.ttf", build(f));

    // From here single tables are swapped in a list instead of rebuilding from f. The list carries
    // over: cbdt.ttf keeps the character maps and the short loca set for the files before it.
    auto t = tables(f);
    set_table(t, "cmap",
              cmap({{1, 0, cmap0({{'A', 1}})},
                    {3, 1, cmap4(f.map)},
                    {3, 10, cmap12({{0x20, 0x20, 6}, {'A', 'A', 1}, {0x1F600, 0x1F601, 2}})},
                    {3, 0, cmap6(0x30, {1, 2, 3})}}));
    write("cmaps.ttf", build(t));
    // loca and head change together, because head's last setting tells a reader how wide the loca
    // entries are.
    auto [loca, glyf] = loca_glyf(f.glyphs, false);
    set_table(t, "loca", loca);
    set_table(t, "head", head(2048, 0));
    write("short_loca.ttf", build(t, 0x74727565));
    drop_table(t, "glyf");
    t.push_back({"CBDT", Bytes(16, 0)});
    write("cbdt.ttf", build(t));
    // Self-referencing and deep composites.
    Font s = f;
    // Glyph 5 names itself three times, so a reader without a depth or count limit would face 3,
    // 9, 27 and more copies of it.
    s.glyphs[5] = composite_glyph({{5, 0, 0}, {5, 10, 0}, {1, 0, 0}, {5, 0, 10}});
    write("self_composite.ttf", build(s));
    // Arabic: joining-form lookups, a ligature lookup with IgnoreMarks, an extension
    // lookup and a GDEF mark class, for the shaping part of the target.
    Font a = f;
    // The substitutions below produce ids up to 37, so the font is padded to 40 glyphs with empty
    // ones and the advances grow to match.
    a.glyphs.resize(40, Bytes{});
    a.advances.assign(40, 500);
    a.map = {{0x628, 1}, {0x644, 2}, {0x627, 3}, {0x64E, 4},   {0x645, 5},   {0x20, 6},
             {0x28, 7},  {0x29, 8},  {0x640, 9}, {0xFE91, 10}, {0xFE90, 11}, {0xFEFB, 12}};
    using gsubb::Lig;
    // Lookups feed each other: 0x644 is glyph 2, its initial form is 2 + 20 = 22, and a following
    // glyph 3 in final form is 31; the ligature set of 22 then turns 22, 31 into 36, or 22 with an
    // unchanged 3 into 35.
    a.extra.push_back(
        {"GSUB",
         gsubb::gsub({gsubb::Script{"arab", 0xFFFF, {0, 1, 2, 3}}},
                     {{"init", {0}}, {"fina", {1}}, {"medi", {2, 4}}, {"liga", {3}}},
                     {{1, 8, {gsubb::single1({1, 2, 5}, 20)}},
                      {1, 8, {gsubb::single2({{1, 30}, {3, 31}}, true)}},
                      {7, 0, {gsubb::extension(1, gsubb::single1({1, 5}, 15))}},
                      {4, 8, {gsubb::ligature({{22, {Lig{{3}, 35}, Lig{{31}, 36}}}})}},
                      {7, 0, {gsubb::extension(4, gsubb::ligature({{1, {Lig{{1}, 37}}}}))}}})});
    // Glyph 4 (0x64E) gets class 3, mark. Lookups with flag 8 skip it, so a mark between 22 and 31
    // does not stop the ligature.
    a.extra.push_back({"GDEF", gsubb::gdef({{4, 3}})});
    write("arabic_gsub.ttf", build(a));
    return 0;
}
