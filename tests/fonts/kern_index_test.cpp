// The kerning index against the table walks it stands for: font_kern_units with the
// index built at open gives, for every pair, what font_kern_table_pair and then
// font_gpos_kern give.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lib/glim/text/font_reader.h"
#include "tests/fonts/font_paths.h"
#include "tests/fonts/sfnt_builder.h"

namespace {

using sfnt::Bytes;

std::int32_t walk(const FontFile* f, std::uint32_t l, std::uint32_t r) {
    if (l > FONT_GLYPH_MASK || r > FONT_GLYPH_MASK || f->parsed == 0) return 0;
    const std::int32_t k = font_kern_table_pair(f, l, r);
    return k != 0 ? k : font_gpos_kern(f, l, r);
}

struct Opened {
    Bytes bytes;
    FontFile file;
    bool ok = false;
    explicit Opened(Bytes b) : bytes(std::move(b)) {
        font_file_init(&file);
        ok = font_open(&file, bytes.data(), bytes.size());
    }
};

// Every pair of ids below n, and pairs with ids beyond the tables and the 16-bit range.
void expect_all_pairs(const FontFile* f, std::uint32_t n, const std::string& what) {
    const std::uint32_t extra[] = {n + 1, 0xFFFF, 0x10000, 0x10001, 70000, 0xFFFFFF, 0x1000001};
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < n; ++i) ids.push_back(i);
    for (std::uint32_t e : extra) ids.push_back(e);
    for (std::uint32_t l : ids)
        for (std::uint32_t r : ids)
            ASSERT_EQ(font_kern_units(f, l, r), walk(f, l, r)) << what << ": " << l << "," << r;
}

sfnt::Font base_font(std::uint32_t glyphs) {
    sfnt::Font f;
    for (std::uint32_t i = 0; i < glyphs; ++i) f.glyphs.push_back(sfnt::rect_glyph(0, 0, 500, 700));
    f.advances = {500};
    f.map = {{'A', 1}};
    return f;
}

// A class-based pair subtable with its coverage as ranges (format 2) or a list, and its
// class tables as ranges or as arrays (format 1), written out by hand.
Bytes class_subtable(const std::vector<std::uint32_t>& cov, bool cov_ranges,
                     const std::map<std::uint32_t, std::uint32_t>& c1,
                     const std::map<std::uint32_t, std::uint32_t>& c2, bool arrays,
                     std::uint32_t n1, std::uint32_t n2, const std::vector<std::int32_t>& m) {
    sfnt::W cw;
    if (cov_ranges) {
        // Runs of consecutive glyphs; coverage indexes count on.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
        for (std::uint32_t g : cov) {
            if (!runs.empty() && runs.back().second + 1 == g) {
                runs.back().second = g;
            } else {
                runs.push_back({g, g});
            }
        }
        cw.u16(2).u16(static_cast<std::uint32_t>(runs.size()));
        std::uint32_t idx = 0;
        for (auto [a, b] : runs) {
            cw.u16(a).u16(b).u16(idx);
            idx += b - a + 1;
        }
    } else {
        cw.u16(1).u16(static_cast<std::uint32_t>(cov.size()));
        for (std::uint32_t g : cov) cw.u16(g);
    }
    auto classdef = [&](const std::map<std::uint32_t, std::uint32_t>& c) {
        sfnt::W w;
        if (arrays && !c.empty()) {
            const std::uint32_t lo = c.begin()->first, hi = c.rbegin()->first;
            w.u16(1).u16(lo).u16(hi - lo + 1);
            for (std::uint32_t g = lo; g <= hi; ++g) w.u16(c.count(g) ? c.at(g) : 0);
        } else {
            w.u16(2).u16(static_cast<std::uint32_t>(c.size()));
            for (auto& [g, v] : c) w.u16(g).u16(g).u16(v);
        }
        return w.b;
    };
    const Bytes cd1 = classdef(c1), cd2 = classdef(c2);
    sfnt::W body;
    for (std::int32_t v : m) body.i16(v);
    const std::uint32_t cov_off = 16 + static_cast<std::uint32_t>(body.size());
    const std::uint32_t cd1_off = cov_off + static_cast<std::uint32_t>(cw.size());
    const std::uint32_t cd2_off = cd1_off + static_cast<std::uint32_t>(cd1.size());
    sfnt::W w;
    w.u16(2).u16(cov_off).u16(0x0004).u16(0).u16(cd1_off).u16(cd2_off).u16(n1).u16(n2);
    w.bytes(body.b).bytes(cw.b).bytes(cd1).bytes(cd2);
    return w.b;
}

// A GPOS table over hand-written pair subtables: one lookup per entry of `lookups`.
Bytes gpos_raw(const std::vector<std::vector<Bytes>>& lookups) {
    sfnt::W feat;
    feat.u16(1).tag("kern").u16(8).u16(0).u16(static_cast<std::uint32_t>(lookups.size()));
    for (std::uint32_t i = 0; i < lookups.size(); ++i) feat.u16(i);
    sfnt::W ll;
    ll.u16(static_cast<std::uint32_t>(lookups.size()));
    std::vector<Bytes> lb;
    for (const auto& subs : lookups) {
        sfnt::W lw;
        const std::uint32_t n = static_cast<std::uint32_t>(subs.size());
        lw.u16(2).u16(0).u16(n);
        std::uint32_t off = 6 + 2 * n;
        for (const Bytes& s : subs) {
            lw.u16(off);
            off += static_cast<std::uint32_t>(s.size());
        }
        for (const Bytes& s : subs) lw.bytes(s);
        lb.push_back(lw.b);
    }
    std::uint32_t off = 2 + 2 * static_cast<std::uint32_t>(lookups.size());
    for (const Bytes& b : lb) {
        ll.u16(off);
        off += static_cast<std::uint32_t>(b.size());
    }
    for (const Bytes& b : lb) ll.bytes(b);
    sfnt::W w;
    const std::uint32_t feat_off = 10, list_off = 10 + static_cast<std::uint32_t>(feat.size());
    w.u16(1).u16(0).u16(0).u16(feat_off).u16(list_off).bytes(feat.b).bytes(ll.b);
    return w.b;
}

// Random kerning: a 'kern' table, and GPOS lookups mixing pair lists and class
// subtables whose tables come in every supported form.
TEST(KernIndex, RandomTablesGiveTheWalksAnswers) {
    std::mt19937_64 rng(5150);
    for (int iter = 0; iter < 60; ++iter) {
        const std::uint32_t n = 20 + static_cast<std::uint32_t>(rng() % 40);
        auto glyph = [&] { return static_cast<std::uint32_t>(rng() % (n + 4)); };
        auto value = [&] { return static_cast<std::int32_t>(rng() % 200) - 100; };
        auto t = sfnt::tables(base_font(n));
        if (rng() % 4 != 0) {
            std::vector<sfnt::KernPair> pairs;
            std::set<std::uint32_t> keys;
            for (int k = 0; k < 60; ++k) {
                const std::uint32_t l = glyph(), r = glyph();
                if (keys.insert(l << 16 | r).second)
                    pairs.push_back({l, r, k % 7 == 0 ? 0 : value()});
            }
            t.push_back({"kern", sfnt::kern({sfnt::kern_subtable(pairs)})});
        }
        std::vector<std::vector<Bytes>> lookups(1 + rng() % 3);
        for (auto& subs : lookups) {
            const int count = 1 + static_cast<int>(rng() % 3);
            for (int s = 0; s < count; ++s) {
                if (rng() % 3 == 0) {
                    sfnt::PairSub p;
                    for (int k = 0; k < 20; ++k) p.pairs.push_back({glyph(), glyph(), value()});
                    std::set<std::uint64_t> seen;
                    std::vector<sfnt::KernPair> uniq;
                    for (auto& q : p.pairs)
                        if (seen.insert(std::uint64_t{q.left} << 32 | q.right).second)
                            uniq.push_back(q);
                    p.pairs = uniq;
                    subs.push_back(sfnt::pair_subtable(p));
                    continue;
                }
                std::set<std::uint32_t> cov;
                for (int k = 0; k < 12; ++k) cov.insert(glyph());
                const std::uint32_t n1 = 1 + rng() % 5, n2 = 1 + rng() % 6;
                std::map<std::uint32_t, std::uint32_t> c1, c2;
                // Classes up to one beyond the counts: such pairs answer 0.
                for (std::uint32_t g : cov)
                    if (rng() % 4 != 0) c1[g] = static_cast<std::uint32_t>(rng() % (n1 + 1));
                for (int k = 0; k < 15; ++k)
                    c2[glyph()] = static_cast<std::uint32_t>(rng() % (n2 + 1));
                std::vector<std::int32_t> m(n1 * n2);
                for (auto& v : m) v = value();
                subs.push_back(class_subtable({cov.begin(), cov.end()}, rng() % 2 == 0, c1, c2,
                                              rng() % 2 == 0, n1, n2, m));
            }
        }
        t.push_back({"GPOS", gpos_raw(lookups)});
        Opened o(sfnt::build(t));
        ASSERT_TRUE(o.ok);
        EXPECT_TRUE(font_kern_indexed(&o.file)) << iter;
        expect_all_pairs(&o.file, n + 6, "iter " + std::to_string(iter));
        if (HasFatalFailure()) return;
    }
}

// Tables out of order, several searchable 'kern' subtables, class tables reaching past
// glyph 65535 and damaged offsets: the index leaves what it cannot follow to the walk.
TEST(KernIndex, TablesItCannotFollowAreWalked) {
    const std::map<std::uint32_t, std::uint32_t> c1 = {{3, 1}, {5, 2}}, c2 = {{4, 1}, {6, 2}};
    const std::vector<std::int32_t> m = {0, 0, 0, 0, -10, -20, 0, -30, -40};
    struct Case {
        const char* what;
        Bytes kern, gpos;
    };
    std::vector<Case> cases;
    // Coverage out of order (glyphs 5, 3): its binary search misses glyph 3.
    Bytes unsorted = class_subtable({3, 5}, false, c1, c2, false, 3, 3, m);
    {
        const std::uint32_t cov = static_cast<std::uint32_t>(unsorted[2] << 8 | unsorted[3]);
        sfnt::put16(unsorted, cov + 4, 5);
        sfnt::put16(unsorted, cov + 6, 3);
    }
    cases.push_back({"unsorted coverage", {}, gpos_raw({{unsorted}})});
    // Overlapping class ranges.
    Bytes overlap = class_subtable({3, 5}, true, c1, {{4, 1}, {5, 2}}, false, 3, 3, m);
    {
        const std::size_t n = overlap.size();
        sfnt::put16(overlap, n - 10, 5);  // first range 4..5, second 5..5
    }
    cases.push_back({"overlapping classes", {}, gpos_raw({{overlap}})});
    // A class array from glyph 65530 on, reaching past 65535.
    std::map<std::uint32_t, std::uint32_t> wide;
    for (std::uint32_t g = 65530; g < 65545; ++g) wide[g] = g % 3;
    cases.push_back({"classes past 16 bits",
                     {},
                     gpos_raw({{class_subtable({3, 5}, false, c1, wide, true, 3, 3, m)}})});
    // Two searchable 'kern' subtables, and one out of order.
    cases.push_back({"two kern subtables",
                     sfnt::kern({sfnt::kern_subtable({{3, 4, 0}, {5, 6, -5}}),
                                 sfnt::kern_subtable({{3, 4, -7}})}),
                     {}});
    Bytes bad_kern = sfnt::kern({sfnt::kern_subtable({{3, 4, -1}, {5, 6, -5}, {7, 8, 9}})});
    sfnt::put16(bad_kern, 4 + 14, 9);  // first pair now (9, 4): keys out of order
    cases.push_back({"kern out of order", bad_kern,
                     gpos_raw({{class_subtable({3, 5}, true, c1, c2, true, 3, 3, m)}})});
    // A class matrix running past the table, and a coverage offset past it.
    Bytes short_matrix = class_subtable({3, 5}, false, c1, c2, false, 3, 200, m);
    Bytes far_cov = class_subtable({3, 5}, false, c1, c2, false, 3, 3, m);
    sfnt::put16(far_cov, 2, 0xFFF0);
    cases.push_back({"damaged", {}, gpos_raw({{short_matrix, far_cov}, {far_cov}})});
    for (const Case& c : cases) {
        auto t = sfnt::tables(base_font(12));
        if (!c.kern.empty()) t.push_back({"kern", c.kern});
        if (!c.gpos.empty()) t.push_back({"GPOS", c.gpos});
        Opened o(sfnt::build(t));
        ASSERT_TRUE(o.ok) << c.what;
        expect_all_pairs(&o.file, 12, c.what);
        for (std::uint32_t r = 65525; r < 65550; ++r)
            ASSERT_EQ(font_kern_units(&o.file, 3, r), walk(&o.file, 3, r)) << c.what << " " << r;
    }
}

// The pool holds FONT_KERN_SLOTS indexes; a font whose slot was taken again walks its
// tables, with the same answers, and so do copies of its record.
TEST(KernIndex, ReusedSlotsFallBackToTheWalk) {
    auto t = sfnt::tables(base_font(8));
    t.push_back({"kern", sfnt::kern({sfnt::kern_subtable({{1, 2, -40}, {2, 3, 25}})})});
    const Bytes img = sfnt::build(t);
    FontFile first;
    font_file_init(&first);
    ASSERT_TRUE(font_open(&first, img.data(), img.size()));
    const FontFile copy = first;
    EXPECT_TRUE(font_kern_indexed(&first));
    EXPECT_TRUE(font_kern_indexed(&copy));
    EXPECT_EQ(font_kern_units(&copy, 1, 2), -40);
    std::vector<FontFile> others(FONT_KERN_SLOTS);
    for (FontFile& f : others) {
        font_file_init(&f);
        ASSERT_TRUE(font_open(&f, img.data(), img.size()));
    }
    EXPECT_FALSE(font_kern_indexed(&first));
    EXPECT_FALSE(font_kern_indexed(&copy));
    EXPECT_EQ(font_kern_units(&first, 1, 2), -40);
    EXPECT_EQ(font_kern_units(&copy, 2, 3), 25);
    EXPECT_TRUE(font_kern_indexed(&others.back()));
    // Opening again over a font without kerning drops the index.
    FontFile again = others.back();
    const Bytes plain = sfnt::build(base_font(8));
    ASSERT_TRUE(font_open(&again, plain.data(), plain.size()));
    EXPECT_FALSE(font_kern_indexed(&again));
    EXPECT_EQ(font_kern_units(&again, 1, 2), 0);
}

// Real fonts: every pair of the glyphs of Latin, Greek and Cyrillic letters and
// punctuation, and random pairs over the whole glyph range.
TEST(KernIndex, DebianFontsGiveTheWalksAnswers) {
    for (const char* path :
         {fontpaths::SANS, fontpaths::SANS_BOLD, fontpaths::SERIF, fontpaths::LIBERATION}) {
        const Bytes img = sfnt::read_file(path);
        if (img.empty()) {
            GTEST_SKIP() << "font package file missing: " << path;
        }
        FontFile f;
        font_file_init(&f);
        ASSERT_TRUE(font_open(&f, img.data(), img.size())) << path;
        EXPECT_TRUE(font_kern_indexed(&f)) << path;
        std::vector<std::uint32_t> ids;
        for (std::uint32_t cp = 0x20; cp < 0x250; ++cp) ids.push_back(font_cmap_lookup(&f, cp));
        for (std::uint32_t cp = 0x391; cp < 0x450; ++cp) ids.push_back(font_cmap_lookup(&f, cp));
        for (std::uint32_t l : ids)
            for (std::uint32_t r : ids)
                ASSERT_EQ(font_kern_units(&f, l, r), walk(&f, l, r))
                    << path << " " << l << "," << r;
        std::mt19937_64 rng(9);
        for (int k = 0; k < 200000; ++k) {
            const std::uint32_t l = static_cast<std::uint32_t>(rng() % (f.num_glyphs + 10));
            const std::uint32_t r = static_cast<std::uint32_t>(rng() % (f.num_glyphs + 10));
            ASSERT_EQ(font_kern_units(&f, l, r), walk(&f, l, r)) << path << " " << l << "," << r;
        }
    }
}

}  // namespace
