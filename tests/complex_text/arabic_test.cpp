// Arabic shaping: joining forms, the GSUB plan, lookups on real and made-up fonts, the
// presentation-form fallback, and damaged GSUB and GDEF tables.
#include "lib/glim/text/arabic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/glim/unicode/bidi.h"
#include "tests/complex_text/gsub_builder.h"
#include "tests/complex_text/support.h"

namespace {

using ctest::block;
using ctest::Font;
using sfnt::Bytes;

struct Shaped {
    std::uint32_t result = 0;
    std::vector<std::uint32_t> glyphs;
    std::vector<std::uint8_t> consumed, forms;
};

// Shapes code points at the given levels (all 1 when none are given).
Shaped shape(const FontFile* f, const GsubPlan* plan, const std::vector<std::uint32_t>& cps,
             std::vector<std::uint8_t> levels = {}, const UcdBlock* b = block()) {
    const std::size_t n = cps.size();
    if (levels.empty()) levels.assign(n, 1);
    std::vector<std::uint8_t> initial(n);
    for (std::size_t i = 0; i < n; ++i) initial[i] = ucd_bidi_class(b, cps[i]);
    Shaped s;
    s.glyphs.assign(n, 0xDEAD);
    s.consumed.assign(n, 7);
    s.forms.assign(n, 7);
    std::uint32_t comps[16];
    s.result = arabic_shape(b, f, plan, true, cps.data(), initial.data(), levels.data(), n,
                            s.glyphs.data(), s.consumed.data(), s.forms.data(), comps);
    return s;
}

// Shapes a UTF-8 string resolved by the bidi algorithm (automatic direction) and lists
// the drawn glyphs in visual order, as a shaping engine reports them.
std::vector<std::uint32_t> shape_visual(const FontFile* f, const GsubPlan* plan,
                                        const std::string& text) {
    const std::vector<std::uint32_t> cps = ctest::decode(text);
    const std::size_t n = cps.size();
    std::vector<std::uint8_t> initial(n), classes(n), levels(n), paras(n);
    std::vector<std::uint8_t> scratch(bidi_scratch_size(n));
    BidiRun run;
    bidi_bind(&run, block(), cps.data(), n, initial.data(), classes.data(), levels.data(),
              paras.data(), scratch.data());
    bidi_resolve_paragraphs(&run, 0);
    std::vector<std::uint32_t> glyphs(n), order(n);
    std::vector<std::uint8_t> consumed(n), forms(n), line(n);
    std::uint32_t comps[16];
    arabic_shape(block(), f, plan, true, cps.data(), initial.data(), levels.data(), n,
                 glyphs.data(), consumed.data(), forms.data(), comps);
    bidi_line_levels(&run, 0, n, line.data());
    bidi_reorder(line.data(), n, order.data());
    std::vector<std::uint32_t> out;
    for (std::uint32_t i : order) {
        if (consumed[i] == 0) out.push_back(glyphs[i]);
    }
    return out;
}

std::string list(const std::vector<std::uint32_t>& v) {
    std::string s;
    for (std::uint32_t g : v) s += std::to_string(g) + " ";
    return s;
}

// --- Joining forms.

TEST(ArabicJoining, FormsFromNeighbours) {
    constexpr std::uint8_t N = ARABIC_FORM_NONE, A = ARABIC_FORM_ARABIC;
    struct Case {
        const char* what;
        std::vector<std::uint32_t> cps;
        std::vector<std::uint8_t> forms;
        std::uint64_t letters;
    };
    const Case cases[] = {
        {"beh alone", {0x628}, {0}, 1},
        {"beh beh", {0x628, 0x628}, {2, 1}, 2},
        {"beh beh beh", {0x628, 0x628, 0x628}, {2, 3, 1}, 3},
        {"alef joins backward only", {0x627, 0x628}, {0, 0}, 2},
        {"beh alef beh", {0x628, 0x627, 0x628}, {2, 1, 0}, 3},
        {"tatweel then beh", {0x640, 0x628}, {A, 1}, 2},
        {"beh then ZWJ", {0x628, 0x200D}, {2, N}, 1},
        {"hamza joins neither side", {0x628, 0x621, 0x628}, {0, A, 0}, 3},
        {"space between letters", {0x628, 0x20, 0x628}, {0, N, 0}, 2},
        {"marks are transparent", {0x628, 0x64E, 0x628, 0x650}, {2, A, 1, A}, 2},
        {"a mark after Latin is not Arabic", {0x41, 0x64E, 0x628}, {N, N, 0}, 1},
        {"Latin only", {0x41, 0x42}, {N, N}, 0},
        {"Hebrew only", {0x5D0, 0x5D1}, {N, N}, 0},
        {"digits after a letter", {0x628, 0x661}, {0, N}, 1},
        {"neighbours across a paragraph end", {0x628, 0x2029, 0x628}, {0, N, 0}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> initial, forms(c.cps.size(), 7);
        for (std::uint32_t cp : c.cps) initial.push_back(ucd_bidi_class(block(), cp));
        const std::uint64_t letters =
            arabic_joining_forms(block(), c.cps.data(), initial.data(), c.cps.size(), forms.data());
        EXPECT_EQ(letters, c.letters) << c.what;
        EXPECT_EQ(forms, c.forms) << c.what;
    }
}

TEST(ArabicJoining, HelperTables) {
    const std::uint32_t masks[] = {1, 2, 4, 8, 0, 0};
    const std::uint32_t forms[] = {0, 1, 2, 3, 254, 255};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(arabic_form_mask(forms[i]), masks[i]);
    // U, R, L, D, C, T.
    const bool fwd[] = {false, false, true, true, true, false};
    const bool back[] = {false, true, false, true, true, false};
    for (std::uint32_t t = 0; t < 6; ++t) {
        EXPECT_EQ(arabic_joins_forward(t), fwd[t]) << t;
        EXPECT_EQ(arabic_joins_backward(t), back[t]) << t;
    }
}

// --- Real fonts: the glyph sequences a full shaping engine gives for the same fonts
// with only the six Arabic substitution features on (visual order, ligature parts
// dropped).

struct RealCase {
    const char* text;
    std::vector<std::uint32_t> dejavu, noto;
};
const RealCase REAL_CASES[] = {
    {"\u0628\u0628", {5258, 5259}, {101, 102}},
    {"\u0628\u0628\u0628", {5258, 5260, 5259}, {101, 104, 102}},
    {"\u0644\u0627", {5365}, {704}},
    {"\u0628\u0644\u0627", {5366, 5259}, {705, 102}},
    {"\u0644\u064E\u0627", {1399, 5365}, {291, 704}},
    {"\u0644\u0645\u0628", {5258, 5342, 5337}, {101, 773, 667}},
    {"\u0645\u0631\u062D\u0628\u0627", {5256, 5260, 5277, 5288, 5341}, {47, 104, 417, 979, 771}},
    {"\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645",
     {5340, 5334, 5358, 5338, 5317, 3, 1390, 5366, 5294, 5337, 1365},
     {770, 560, 1492, 670, 10, 3, 769, 705, 1079, 667, 46}},
    {"\u0643\u062A\u0627\u0628", {1366, 5256, 5266, 5333}, {100, 47, 1269, 558}},
    // The 40-character line of the benchmark.
    {"\u0623\u0647\u0644\u0627 \u0628\u0643\u0645 \u0641\u064A \u0642\u0627\u0626\u0645\u0629 "
     "\u0627\u0644\u0628\u062F\u0627\u064A\u0629 \u0644\u0644\u0646\u0638\u0627\u0645 "
     "\u0627\u0644\u062C\u062F\u064A\u062F\u0629",
     {1367, 5284, 5357, 5284, 5274, 5337, 1365, 3,    1390, 5256, 5314, 5346, 5338,
      5337, 3,    5262, 5357, 1365, 5284, 5260, 5337, 1365, 3,    5262, 5342, 5253,
      5256, 5329, 3,    5356, 5325, 3,    5340, 5334, 5259, 3,    5366, 5349, 1361},
     {1270, 215, 1490, 215,  533, 667, 46,  3,   769, 47, 1632, 835, 670,
      667,  3,   1271, 1490, 46,  215, 104, 667, 46,  3,  1271, 773, 1504,
      47,   947, 3,    1489, 306, 3,   770, 560, 102, 3,  705,  481, 51}},
};

TEST(ArabicRealFonts, DejaVuSansMatchesReferenceSequences) {
    Font f(ctest::must_read(ctest::DEJAVU));
    ASSERT_TRUE(f.ok);
    GsubPlan plan;
    EXPECT_TRUE(arabic_plan_build(f.f(), &plan));
    EXPECT_EQ(arabic_plan_ready(&plan), 1u);
    // fina, medi, init (single), rlig and liga (ligatures); DejaVu has no 'isol'.
    EXPECT_EQ(arabic_plan_count(&plan), 8u);
    for (const RealCase& c : REAL_CASES) {
        EXPECT_EQ(list(shape_visual(f.f(), &plan, c.text)), list(c.dejavu)) << c.text;
    }
}

TEST(ArabicRealFonts, NotoSansArabicMatchesReferenceSequences) {
    Font f(ctest::must_read(ctest::NOTO_ARABIC));
    ASSERT_TRUE(f.ok);
    GsubPlan plan;
    EXPECT_TRUE(arabic_plan_build(f.f(), &plan));
    // init, medi, fina, two rlig lookups and a chained 'isol' lookup (skipped when applied).
    ASSERT_EQ(arabic_plan_count(&plan), 6u);
    EXPECT_EQ(arabic_lookup_type(f.f(), &plan, 5), 6u);
    EXPECT_EQ(arabic_plan_mask(&plan, 5), ARABIC_ISOL);
    for (const RealCase& c : REAL_CASES) {
        EXPECT_EQ(list(shape_visual(f.f(), &plan, c.text)), list(c.noto)) << c.text;
    }
}

TEST(ArabicRealFonts, FormsAndConsumedOfAWord) {
    Font f(ctest::must_read(ctest::NOTO_ARABIC));
    GsubPlan plan;
    arabic_plan_build(f.f(), &plan);
    // meem reh hah beh alef; then lam alef (one glyph) and a fatha between lam and alef.
    Shaped s = shape(f.f(), &plan, {0x645, 0x631, 0x62D, 0x628, 0x627});
    EXPECT_EQ(s.result, ARABIC_GSUB);
    EXPECT_EQ(s.forms, (std::vector<std::uint8_t>{2, 1, 2, 3, 1}));
    EXPECT_EQ(s.consumed, (std::vector<std::uint8_t>{0, 0, 0, 0, 0}));
    s = shape(f.f(), &plan, {0x644, 0x64E, 0x627});
    EXPECT_EQ(s.forms, (std::vector<std::uint8_t>{2, 254, 1}));
    EXPECT_EQ(s.consumed, (std::vector<std::uint8_t>{0, 0, 1}));
    EXPECT_EQ(s.glyphs[0], 704u);
    EXPECT_EQ(s.glyphs[1], f.glyph(0x64E));
}

TEST(ArabicRealFonts, TextWithoutArabicKeepsNominalGlyphs) {
    Font f(ctest::must_read(ctest::DEJAVU));
    GsubPlan plan;
    arabic_plan_build(f.f(), &plan);
    // Latin at level 0, Hebrew at level 1: nothing shaped.
    Shaped s = shape(f.f(), &plan, {'a', 'b'}, {0, 0});
    EXPECT_EQ(s.result, ARABIC_NONE);
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{f.glyph('a'), f.glyph('b')}));
    EXPECT_EQ(s.consumed, (std::vector<std::uint8_t>{0, 0}));
    s = shape(f.f(), &plan, {0x5D0, 0x5D1});
    EXPECT_EQ(s.result, ARABIC_NONE);
    EXPECT_EQ(s.glyphs[0], f.glyph(0x5D0));
    // An opening parenthesis at an odd level takes the glyph of the closing one.
    s = shape(f.f(), &plan, {'(', 0x5D0, ')'}, {1, 1, 1});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{f.glyph(')'), f.glyph(0x5D0), f.glyph('(')}));
    s = shape(f.f(), &plan, {'(', ')'}, {0, 2});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{f.glyph('('), f.glyph(')')}));
}

// Shaping looks for mirroring glyphs only at characters of class ON.
TEST(ArabicRealFonts, EveryMirroredCharacterIsOfClassOn) {
    std::uint64_t mirrored = 0;
    for (std::uint32_t cp = 0; cp < 0x110000; ++cp) {
        if (ucd_mirror(block(), cp) == cp) continue;
        ++mirrored;
        EXPECT_EQ(ucd_bidi_class(block(), cp), BIDI_ON) << std::hex << cp;
    }
    EXPECT_EQ(mirrored, 428u);
}

TEST(ArabicRealFonts, NullBlockShapesNothing) {
    Font f(ctest::must_read(ctest::DEJAVU));
    GsubPlan plan;
    arabic_plan_build(f.f(), &plan);
    const Shaped s = shape(f.f(), &plan, {0x628, 0x628, '('}, {1, 1, 1}, nullptr);
    EXPECT_EQ(s.result, ARABIC_NONE);
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{f.glyph(0x628), f.glyph(0x628), f.glyph('(')}));
}

// --- The presentation-form fallback.

// DejaVu Sans with its GSUB hidden: the fallback picks the presentation forms it maps.
TEST(ArabicFallback, PresentationFormsOfDejaVuSans) {
    Bytes image = ctest::must_read(ctest::DEJAVU);
    ASSERT_TRUE(sfnt::rename_table(image, "GSUB", "GSUX"));
    Font f(image);
    GsubPlan plan;
    EXPECT_FALSE(arabic_plan_build(f.f(), &plan));
    EXPECT_EQ(arabic_plan_ready(&plan), 0u);
    auto g = [&](std::uint32_t cp) { return f.glyph(cp); };
    struct Case {
        const char* what;
        std::vector<std::uint32_t> cps;
        std::vector<std::uint32_t> glyphs;
        std::vector<std::uint8_t> consumed;
    };
    const Case cases[] = {
        {"beh alone keeps its nominal glyph", {0x628}, {g(0x628)}, {0}},
        {"beh beh", {0x628, 0x628}, {g(0xFE91), g(0xFE90)}, {0, 0}},
        {"beh beh beh", {0x628, 0x628, 0x628}, {g(0xFE91), g(0xFE92), g(0xFE90)}, {0, 0, 0}},
        {"lam alef", {0x644, 0x627}, {g(0xFEFB), g(0x627)}, {0, 1}},
        {"beh lam alef", {0x628, 0x644, 0x627}, {g(0xFE91), g(0xFEFC), g(0x627)}, {0, 0, 1}},
        {"lam fatha alef", {0x644, 0x64E, 0x627}, {g(0xFEFB), g(0x64E), g(0x627)}, {0, 0, 1}},
        {"lam with hamza above", {0x644, 0x623}, {g(0xFEF7), g(0x623)}, {0, 1}},
        {"tatweel then beh", {0x640, 0x628}, {g(0x640), g(0xFE90)}, {0, 0}},
        {"beh then ZWJ", {0x628, 0x200D}, {g(0xFE91), g(0x200D)}, {0, 0}},
        {"beh hamza beh", {0x628, 0x621, 0x628}, {g(0x628), g(0x621), g(0x628)}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Shaped s = shape(f.f(), &plan, c.cps);
        EXPECT_EQ(s.result, ARABIC_FALLBACK) << c.what;
        EXPECT_EQ(s.glyphs, c.glyphs) << c.what;
        EXPECT_EQ(s.consumed, c.consumed) << c.what;
    }
    // The same words with the font's GSUB give the same glyphs.
    Font full(ctest::must_read(ctest::DEJAVU));
    GsubPlan full_plan;
    arabic_plan_build(full.f(), &full_plan);
    for (std::size_t i = 1; i < 6; ++i) {
        const Shaped s = shape(full.f(), &full_plan, cases[i].cps);
        EXPECT_EQ(s.result, ARABIC_GSUB);
        EXPECT_EQ(s.glyphs[0], cases[i].glyphs[0]) << cases[i].what;
        EXPECT_EQ(s.consumed, cases[i].consumed) << cases[i].what;
    }
}

// A small font whose character map holds chosen presentation forms only.
Bytes fallback_font(bool with_lam_alef) {
    sfnt::Font f;
    f.glyphs.assign(32, Bytes{});
    f.advances.assign(32, 500);
    f.map = {{0x628, 1},   {0x644, 2},   {0x627, 3},   {0x645, 4},   {0xFE91, 10},
             {0xFE90, 11}, {0xFEDF, 12}, {0xFE8E, 13}, {0xFC42, 14}, {0xFEE4, 15}};
    if (with_lam_alef) f.map[0xFEFB] = 16;
    return sfnt::build(f);
}

TEST(ArabicFallback, LigaturesAndMissingForms) {
    Font with(fallback_font(true)), without(fallback_font(false));
    GsubPlan plan;
    arabic_plan_init(&plan);
    // Lam meem beh: the initial lam and the meem form U+FC42 although the meem joins on.
    Shaped s = shape(with.f(), &plan, {0x644, 0x645, 0x628});
    EXPECT_EQ(s.result, ARABIC_FALLBACK);
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{14, 4, 11}));
    EXPECT_EQ(s.consumed, (std::vector<std::uint8_t>{0, 1, 0}));
    // Without U+FEFB the lam and the alef take their own forms and nothing is consumed.
    s = shape(without.f(), &plan, {0x644, 0x627});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{12, 13}));
    EXPECT_EQ(s.consumed, (std::vector<std::uint8_t>{0, 0}));
    s = shape(with.f(), &plan, {0x644, 0x627});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{16, 3}));
    // A form the font lacks (medial beh, U+FE92) keeps the nominal glyph.
    s = shape(with.f(), &plan, {0x628, 0x628, 0x628});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{10, 1, 11}));
    // A plan that is ready but empty also selects the fallback; GSUB off as well.
    plan.ready = 1;
    s = shape(with.f(), &plan, {0x628, 0x628});
    EXPECT_EQ(s.result, ARABIC_FALLBACK);
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{10, 11}));
}

// --- GSUB on made-up fonts.

// Glyphs of the test font: beh 1, lam 2, alef 3, fatha 4, meem 5, space 6, 'A' 7, '(' 8;
// glyphs up to 99 exist for substitutions.
constexpr std::uint32_t BEH = 1, LAM = 2, ALEF = 3, FATHA = 4, MEEM = 5;

std::vector<sfnt::Table> test_tables(const Bytes& gsub, const Bytes& gdef = {}) {
    sfnt::Font f;
    f.glyphs.assign(100, Bytes{});
    f.advances.assign(100, 500);
    f.map = {{0x628, BEH},  {0x644, LAM}, {0x627, ALEF}, {0x64E, FATHA},
             {0x645, MEEM}, {0x20, 6},    {'A', 7},      {'(', 8}};
    std::vector<sfnt::Table> t = sfnt::tables(f);
    if (!gsub.empty()) t.push_back({"GSUB", gsub});
    if (!gdef.empty()) t.push_back({"GDEF", gdef});
    return t;
}

struct Built {
    Font font;
    GsubPlan plan;
    bool built;
    explicit Built(const Bytes& image) : font(image) { built = arabic_plan_build(font.f(), &plan); }
};

using gsubb::Feature;
using gsubb::Lig;
using gsubb::Lookup;
using gsubb::Script;

TEST(ArabicGsub, FeaturesChooseThePositions) {
    // Lookup 0 (init): beh -> 20; lookup 1 (rlig): beh -> 21, fatha -> 22;
    // lookup 2 (init and rlig): meem -> 23.
    const Bytes gsub = gsubb::gsub({Script{"arab", 0xFFFF, {0, 1, 2}}},
                                   {{"init", {0, 2}}, {"rlig", {1, 2}}, {"ccmp", {0}}},
                                   {{1, 0, {gsubb::single1({BEH}, 19)}},
                                    {1, 0, {gsubb::single2({{BEH, 21}, {FATHA, 22}})}},
                                    {1, 0, {gsubb::single2({{MEEM, 23}}, true)}}});
    Built b(sfnt::build(test_tables(gsub)));
    ASSERT_TRUE(b.built);
    ASSERT_EQ(arabic_plan_count(&b.plan), 3u);
    EXPECT_EQ(arabic_plan_mask(&b.plan, 0), ARABIC_INIT);
    EXPECT_EQ(arabic_plan_mask(&b.plan, 1), ARABIC_RLIG);
    EXPECT_EQ(arabic_plan_mask(&b.plan, 2), ARABIC_INIT | ARABIC_RLIG);
    EXPECT_EQ(arabic_plan_mask(&b.plan, 3), 0u);
    // beh beh: the initial one takes the 'init' lookup first, then 'rlig' misses 20.
    Shaped s = shape(b.font.f(), &b.plan, {0x628, 0x628});
    EXPECT_EQ(s.result, ARABIC_GSUB);
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{20, 21}));
    // The fatha after a letter (form 254) takes only the 'rlig' lookup.
    s = shape(b.font.f(), &b.plan, {0x627, 0x64E});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{ALEF, 22}));
    // A lookup of both features applies in every form.
    s = shape(b.font.f(), &b.plan, {0x645, 0x627, 0x645, 0x645});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{23, ALEF, 23, 23}));
    // A fatha after Latin is no Arabic position.
    s = shape(b.font.f(), &b.plan, {'A', 0x64E, 0x628}, {0, 0, 1});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{7, FATHA, 21}));
}

TEST(ArabicGsub, SingleSubstitutionFormats) {
    const Bytes gsub =
        gsubb::gsub({Script{"arab", 0xFFFF, {0}}}, {{"rlig", {0, 1}}},
                    {// Format 2 whose array is short for meem: the next subtable decides meem.
                     {1,
                      0,
                      {[] {
                           Bytes s = gsubb::single2({{BEH, 30}, {MEEM, 31}});
                           sfnt::put16(s, 4, 1);  // glyphCount 1
                           return s;
                       }(),
                       gsubb::single1({MEEM, LAM}, 2)}},
                     // The delta wraps modulo 65536.
                     {1, 0, {gsubb::single1({ALEF}, 0xFFFF)}}});
    Built b(sfnt::build(test_tables(gsub)));
    const Shaped s = shape(b.font.f(), &b.plan, {0x628, 0x645, 0x644, 0x627});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{30, MEEM + 2, LAM + 2, ALEF - 1}));
    EXPECT_EQ(arabic_single_subst(b.font.f(), &b.plan, 1, ALEF), ALEF - 1);
    EXPECT_EQ(arabic_single_subst(b.font.f(), &b.plan, 1, BEH), BEH);
}

TEST(ArabicGsub, LigaturesWithAndWithoutIgnoreMarks) {
    const auto lig = [](std::uint32_t flag) {
        return gsubb::gsub({Script{"arab", 0xFFFF, {0}}}, {{"liga", {0}}},
                           {{4,
                             flag,
                             {gsubb::ligature({{LAM, {Lig{{MEEM, BEH}, 40}, Lig{{ALEF}, 41}}},
                                               {BEH, {Lig{{}, 42}}}})}}});
    };
    const Bytes marks = gsubb::gdef({{FATHA, 3}, {ALEF, 1}});
    Built plain(sfnt::build(test_tables(lig(0), marks)));
    Built ignoring(sfnt::build(test_tables(lig(8), marks)));
    Built no_gdef(sfnt::build(test_tables(lig(8))));
    EXPECT_TRUE(arabic_is_mark(ignoring.font.f(), &ignoring.plan, FATHA));
    EXPECT_FALSE(arabic_is_mark(ignoring.font.f(), &ignoring.plan, ALEF));
    EXPECT_FALSE(arabic_is_mark(no_gdef.font.f(), &no_gdef.plan, FATHA));

    // Lam fatha alef: across the mark only with IgnoreMarks and a GDEF mark class.
    const std::vector<std::uint32_t> lfa = {0x644, 0x64E, 0x627};
    Shaped s = shape(ignoring.font.f(), &ignoring.plan, lfa);
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{41, FATHA, ALEF}));
    EXPECT_EQ(s.consumed, (std::vector<std::uint8_t>{0, 0, 1}));
    s = shape(plain.font.f(), &plain.plan, lfa);
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{LAM, FATHA, ALEF}));
    s = shape(no_gdef.font.f(), &no_gdef.plan, lfa);
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{LAM, FATHA, ALEF}));
    // Three components; the first ligature that matches wins; one component replaces.
    s = shape(plain.font.f(), &plain.plan, {0x644, 0x645, 0x628, 0x644, 0x627});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{40, MEEM, BEH, 41, ALEF}));
    EXPECT_EQ(s.consumed, (std::vector<std::uint8_t>{0, 1, 1, 0, 1}));
    s = shape(plain.font.f(), &plain.plan, {0x628, 0x644});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{42, LAM}));
    // The ligature of a text cut short does not form.
    s = shape(plain.font.f(), &plain.plan, {0x644, 0x645});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{LAM, MEEM}));
    // The one-position entry point reports the absorbed positions.
    std::vector<std::uint32_t> glyphs = {LAM, FATHA, ALEF};
    std::vector<std::uint8_t> consumed(3, 0);
    std::uint32_t comps[16];
    std::uint64_t count = 9;
    EXPECT_TRUE(arabic_ligature_subst(ignoring.font.f(), &ignoring.plan, 0, glyphs.data(),
                                      consumed.data(), 3, 0, comps, 16, &count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(comps[0], 2u);
    EXPECT_EQ(glyphs[0], 41u);
}

TEST(ArabicGsub, MarksSkippedBySingleLookupsWithIgnoreMarks) {
    const Bytes gsub = gsubb::gsub({Script{"arab", 0xFFFF, {0}}}, {{"rlig", {0}}},
                                   {{1, 8, {gsubb::single2({{BEH, 50}, {FATHA, 51}})}}});
    Built b(sfnt::build(test_tables(gsub, gsubb::gdef1(FATHA, {3}))));
    const Shaped s = shape(b.font.f(), &b.plan, {0x628, 0x64E});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{50, FATHA}));
}

TEST(ArabicGsub, ScriptAndLanguageSystemChoice) {
    const std::vector<Lookup> one = {{1, 0, {gsubb::single1({BEH}, 10)}}};
    // No 'arab' script: not ready, the fallback runs.
    Built latn(
        sfnt::build(test_tables(gsubb::gsub({Script{"latn", 0xFFFF, {0}}}, {{"rlig", {0}}}, one))));
    EXPECT_FALSE(latn.built);
    EXPECT_EQ(arabic_plan_ready(&latn.plan), 0u);
    EXPECT_EQ(shape(latn.font.f(), &latn.plan, {0x628}).result, ARABIC_FALLBACK);
    // No default language system.
    Script nodef{"arab", 0xFFFF, {0}};
    nodef.has_default = false;
    Built nd(sfnt::build(test_tables(gsubb::gsub({nodef}, {{"rlig", {0}}}, one))));
    EXPECT_EQ(arabic_plan_ready(&nd.plan), 0u);
    // None of the six features: ready, no lookups, fallback.
    Built other(
        sfnt::build(test_tables(gsubb::gsub({Script{"arab", 0xFFFF, {0}}}, {{"ccmp", {0}}}, one))));
    EXPECT_FALSE(other.built);
    EXPECT_EQ(arabic_plan_ready(&other.plan), 1u);
    EXPECT_EQ(arabic_plan_count(&other.plan), 0u);
    EXPECT_EQ(shape(other.font.f(), &other.plan, {0x628}).result, ARABIC_FALLBACK);
    // The last 'arab' record decides; the required feature is taken whatever its tag.
    Built last(sfnt::build(test_tables(gsubb::gsub(
        {Script{"arab", 0xFFFF, {0}}, Script{"arab", 1, {}}}, {{"rlig", {0}}, {"ccmp", {1}}},
        {one[0], {1, 0, {gsubb::single1({BEH}, 20)}}}))));
    ASSERT_EQ(arabic_plan_count(&last.plan), 1u);
    EXPECT_EQ(last.plan.lookup_index[0], 1u);
    EXPECT_EQ(arabic_plan_mask(&last.plan, 0), ARABIC_REQUIRED);
    EXPECT_EQ(shape(last.font.f(), &last.plan, {0x628}).glyphs[0], 21u);
    // A feature index beyond the FeatureList is ignored.
    Built beyond(
        sfnt::build(test_tables(gsubb::gsub({Script{"arab", 7, {5, 0}}}, {{"rlig", {0}}}, one))));
    EXPECT_EQ(arabic_plan_count(&beyond.plan), 1u);
    EXPECT_EQ(arabic_plan_mask(&beyond.plan, 0), ARABIC_RLIG);
}

TEST(ArabicGsub, FortyEightLookupsInAscendingOrder) {
    // 60 lookups; lookup i maps glyph 10+i to 10+i+1, except lookup 50, which maps the
    // glyph that lookup 37 leaves (48) to 90. The required feature names 50..59, 'rlig'
    // names 0..49: the first 48 met are 50..59 and 0..37.
    std::vector<Lookup> lookups;
    for (std::uint32_t i = 0; i < 60; ++i) {
        const std::uint32_t from = i == 50 ? 48 : 10 + i;
        const std::uint32_t to = i == 50 ? 90 : 10 + i + 1;
        lookups.push_back({1, 0, {gsubb::single2({{from, to}})}});
    }
    std::vector<std::uint32_t> required, rlig;
    for (std::uint32_t i = 50; i < 60; ++i) required.push_back(i);
    for (std::uint32_t i = 0; i < 50; ++i) rlig.push_back(i);
    // A start lookup (index 60, never planned) is not needed: beh maps to glyph 10 by a
    // lookup of index 0 whose coverage also holds beh.
    lookups[0] = {1, 0, {gsubb::single2({{10, 11}, {BEH, 11}})}};
    Built b(sfnt::build(test_tables(
        gsubb::gsub({Script{"arab", 0, {1}}}, {{"ccmp", required}, {"rlig", rlig}}, lookups))));
    ASSERT_EQ(arabic_plan_count(&b.plan), 48u);
    for (std::uint64_t i = 0; i < 48; ++i) {
        const std::uint32_t want =
            i < 38 ? static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(50 + i - 38);
        EXPECT_EQ(b.plan.lookup_index[i], want) << i;
        EXPECT_EQ(arabic_plan_mask(&b.plan, i), i < 38 ? ARABIC_RLIG : ARABIC_REQUIRED) << i;
    }
    // Applied ascending: beh -> 11 -> ... -> 48 (lookups 0..37), then 50 maps 48 to 90.
    EXPECT_EQ(shape(b.font.f(), &b.plan, {0x628}).glyphs[0], 90u);
}

TEST(ArabicGsub, PlanAddKeepsIndicesAscending) {
    GsubPlan plan;
    arabic_plan_init(&plan);
    arabic_plan_add(&plan, 9, 1);
    arabic_plan_add(&plan, 3, 2);
    arabic_plan_add(&plan, 9, 4);
    arabic_plan_add(&plan, 5, 8);
    ASSERT_EQ(arabic_plan_count(&plan), 3u);
    EXPECT_EQ(plan.lookup_index[0], 3u);
    EXPECT_EQ(plan.lookup_index[1], 5u);
    EXPECT_EQ(plan.lookup_index[2], 9u);
    EXPECT_EQ(arabic_plan_mask(&plan, 2), 5u);
    for (std::uint32_t i = 100; i < 160; ++i) arabic_plan_add(&plan, i, 16);
    EXPECT_EQ(arabic_plan_count(&plan), 48u);
    EXPECT_EQ(plan.lookup_index[47], 144u);
}

TEST(ArabicGsub, FallbackGlyphsNeverMatchTheFontsCoverage) {
    // The font lacks U+0645; its fallback answers glyph 5 of fallback font A, whose low
    // bits equal a covered glyph of this font.
    const Bytes gsub = gsubb::gsub({Script{"arab", 0xFFFF, {0}}}, {{"rlig", {0}}},
                                   {{1, 0, {gsubb::single1({MEEM}, 1)}}});
    std::vector<sfnt::Table> t = test_tables(gsub);
    sfnt::Font plain;
    plain.glyphs.assign(100, Bytes{});
    plain.advances.assign(100, 500);
    plain.map = {{0x628, BEH}};
    sfnt::set_table(t, "cmap", sfnt::cmap({{3, 1, sfnt::cmap4(plain.map)}}));
    Font main(sfnt::build(t));
    Font other(sfnt::build(test_tables({})));
    static const FontFallback fallback = {
        [](std::uint32_t cp, std::uint32_t, const FontFallback*) -> std::uint32_t {
            return cp == 0x645 ? 0x1000000u | MEEM : 0;
        }};
    font_set_fallback(&main.face.file, &other.face.file, nullptr, &fallback);
    GsubPlan plan;
    arabic_plan_build(main.f(), &plan);
    const Shaped s = shape(main.f(), &plan, {0x645, 0x628});
    EXPECT_EQ(s.glyphs[0], 0x1000000u | MEEM);
}

// --- Damaged and unusual tables (fonts are outside input).

// A feature that names a lookup beyond the LookupList's count plans nothing for it:
// here the list says 1 although a second lookup follows, which would turn beh into 60.
TEST(ArabicDamaged, LookupIndexBeyondTheLookupListIsSkipped) {
    const Bytes gsub = gsubb::gsub(
        {Script{"arab", 0xFFFF, {0}}}, {{"rlig", {0, 1, 7}}},
        {{1, 0, {gsubb::single1({MEEM}, 1)}}, {1, 0, {gsubb::single1({BEH}, 59)}}}, nullptr, 1);
    Built b(sfnt::build(test_tables(gsub)));
    ASSERT_EQ(arabic_plan_count(&b.plan), 1u);
    EXPECT_EQ(b.plan.lookup_index[0], 0u);
    const Shaped s = shape(b.font.f(), &b.plan, {0x628, 0x645});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{BEH, MEEM + 1}));
}

// Each extension subtable is followed through its own offset; one that names another
// type than the first is left out, and one whose data lies outside GSUB is skipped.
TEST(ArabicDamaged, ExtensionSubtablesFollowTheirOwnOffsets) {
    const Bytes lig = gsubb::ligature({{MEEM, {Lig{{}, 70}}}});
    Bytes far = gsubb::extension(1, gsubb::single1({LAM}, 5));
    sfnt::put32(far, 4, 0x00FFFFF0);  // far past the table
    const Bytes gsub = gsubb::gsub(
        {Script{"arab", 0xFFFF, {0}}}, {{"rlig", {0}}},
        {{7,
          0,
          {gsubb::extension(1, gsubb::single1({BEH}, 10)),
           gsubb::extension(1, gsubb::single2({{ALEF, 61}, {BEH, 62}})), gsubb::extension(4, lig),
           far, gsubb::extension(1, gsubb::single2({{MEEM, 63}, {LAM, 64}}))}}});
    Built b(sfnt::build(test_tables(gsub)));
    ASSERT_EQ(arabic_plan_count(&b.plan), 1u);
    EXPECT_EQ(arabic_lookup_type(b.font.f(), &b.plan, 0), 1u);
    const std::uint64_t lookup = arabic_lookup_offset(b.font.f(), &b.plan, 0);
    EXPECT_NE(arabic_subtable(b.font.f(), lookup, 0), 0u);
    EXPECT_EQ(arabic_subtable(b.font.f(), lookup, 2), 0u);  // another type
    EXPECT_EQ(arabic_subtable(b.font.f(), lookup, 3), 0u);  // outside the table
    EXPECT_EQ(arabic_subtable(b.font.f(), lookup, 5), 0u);  // no such subtable
    // beh: the first subtable; alef: the second; meem and lam: the last (the ligature and
    // the far record take no part).
    const Shaped s = shape(b.font.f(), &b.plan, {0x628, 0x627, 0x645, 0x644});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{BEH + 10, 61, 63, 64}));
    EXPECT_EQ(s.consumed, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

// An extension lookup whose subtables are all ligatures acts as a ligature lookup.
TEST(ArabicDamaged, ExtensionLigatureLookup) {
    const Bytes gsub =
        gsubb::gsub({Script{"arab", 0xFFFF, {0}}}, {{"liga", {0}}},
                    {{7,
                      0,
                      {gsubb::extension(4, gsubb::ligature({{MEEM, {Lig{{BEH}, 71}}}})),
                       gsubb::extension(4, gsubb::ligature({{LAM, {Lig{{ALEF}, 72}}}}))}}});
    Built b(sfnt::build(test_tables(gsub)));
    const Shaped s = shape(b.font.f(), &b.plan, {0x645, 0x628, 0x644, 0x627});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{71, BEH, 72, ALEF}));
    EXPECT_EQ(s.consumed, (std::vector<std::uint8_t>{0, 1, 0, 1}));
}

// Offsets that lead out of GSUB or GDEF read nothing there, even where the bytes beyond
// would make sense: the table after GSUB holds a Coverage of beh and a ClassDef that
// makes the fatha a mark.
TEST(ArabicDamaged, OffsetsOutsideTheirTablesReadNothing) {
    gsubb::Layout layout;
    const Bytes gsub = gsubb::gsub({Script{"arab", 0xFFFF, {0}}}, {{"rlig", {0, 1}}},
                                   {{1, 0, {gsubb::single1({MEEM}, 1)}},
                                    {4, 8, {gsubb::ligature({{LAM, {Lig{{ALEF}, 80}}}})}}},
                                   &layout);
    sfnt::W decoy;
    decoy.bytes(sfnt::coverage1({BEH})).bytes(sfnt::classdef2({{FATHA, 3}}));
    std::vector<sfnt::Table> t = test_tables(gsub, gsubb::gdef({{ALEF, 1}}));
    t.push_back({"zzzz", decoy.b});
    Bytes image = sfnt::build(t);
    std::size_t index = 0;
    std::uint32_t gsub_off = 0, gsub_len = 0, gdef_off = 0, gdef_len = 0, decoy_off = 0, len = 0;
    ASSERT_TRUE(sfnt::find_record(image, "GSUB", &index, &gsub_off, &gsub_len));
    ASSERT_TRUE(sfnt::find_record(image, "GDEF", &index, &gdef_off, &gdef_len));
    ASSERT_TRUE(sfnt::find_record(image, "zzzz", &index, &decoy_off, &len));
    // The single subtable's Coverage and GDEF's GlyphClassDef point at the decoy.
    const std::uint32_t sub = gsub_off + layout.subtables[0][0];
    sfnt::put16(image, sub + 2, decoy_off - sub);
    sfnt::put16(image, gdef_off + 4, decoy_off + 6 - gdef_off);
    Built b(image);
    ASSERT_EQ(arabic_plan_count(&b.plan), 2u);
    EXPECT_FALSE(arabic_is_mark(b.font.f(), &b.plan, FATHA));
    EXPECT_EQ(arabic_coverage(b.font.f(), decoy_off, BEH), -1);
    Shaped s = shape(b.font.f(), &b.plan, {0x628, 0x645});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{BEH, MEEM}));
    s = shape(b.font.f(), &b.plan, {0x644, 0x64E, 0x627});
    EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{LAM, FATHA, ALEF}));

    // A GSUB header whose lists lie outside the table plans nothing: the fallback runs.
    Bytes header = sfnt::build(test_tables(gsub));
    ASSERT_TRUE(sfnt::find_record(header, "GSUB", &index, &gsub_off, &gsub_len));
    sfnt::put16(header, gsub_off + 4, gsub_len + 2);
    Built h(header);
    EXPECT_EQ(arabic_plan_ready(&h.plan), 0u);
    EXPECT_EQ(shape(h.font.f(), &h.plan, {0x628}).result, ARABIC_FALLBACK);
}

// Lookup and subtable records cut off by the table's end take no part.
TEST(ArabicDamaged, TruncatedTablesAreSafe) {
    gsubb::Layout layout;
    const Bytes gsub = gsubb::gsub({Script{"arab", 0xFFFF, {0}}}, {{"rlig", {0, 1}}},
                                   {{1, 0, {gsubb::single2({{BEH, 20}, {MEEM, 21}})}},
                                    {4, 0, {gsubb::ligature({{LAM, {Lig{{ALEF}, 80}}}})}}},
                                   &layout);
    const Bytes image = sfnt::build(test_tables(gsub));
    std::size_t index = 0;
    std::uint32_t gsub_off = 0, gsub_len = 0;
    ASSERT_TRUE(sfnt::find_record(image, "GSUB", &index, &gsub_off, &gsub_len));
    // Every length of the table from the header on: nothing is read past it (the test
    // runs under the address sanitizer with the image cut right after the table).
    for (std::uint32_t cut = 0; cut <= gsub_len; ++cut) {
        Bytes part(image.begin(), image.begin() + gsub_off + cut);
        sfnt::patch_record(part, index, gsub_off, cut);
        // The other tables stay as they are, only those past the cut are lost.
        Font f(part);
        GsubPlan plan;
        arabic_plan_build(f.f(), &plan);
        const Shaped s = shape(f.f(), &plan, {0x628, 0x644, 0x627, 0x645});
        EXPECT_LE(arabic_plan_count(&plan), 2u) << cut;
        if (cut == gsub_len) {
            EXPECT_EQ(s.glyphs, (std::vector<std::uint32_t>{20, 80, ALEF, 21}));
        }
    }
}

}  // namespace
