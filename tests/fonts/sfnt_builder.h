// A small writer of sfnt font files for tests: a table directory over chosen tables, and
// helpers that encode the tables the font reader reads (head, hhea, maxp, hmtx, loca,
// glyf, cmap, kern, GPOS). Tables are plain byte vectors, so a test can damage any of
// them on purpose.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sfnt {

using Bytes = std::vector<std::uint8_t>;

// Append-only byte buffer that writes numbers high byte first, as sfnt files store them. Each
// writer returns *this, so a chain of calls reads in the field order of the table it lays out.
struct W {
    Bytes b;
    // Keeps only the low 8 bits; the wider writers below rely on this and pass their values down
    // unmasked.
    W& u8(std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    W& u16(std::uint32_t v) { return u8(v >> 8).u8(v); }
    // Negative values go out in two's complement: -80 becomes 0xFFB0, written as FF B0. Values
    // outside 16 bits wrap silently.
    W& i16(std::int32_t v) { return u16(static_cast<std::uint32_t>(v) & 0xFFFF); }
    W& u32(std::uint32_t v) { return u16(v >> 16).u16(v); }
    // Reads four characters without looking for a terminator, so t must have at least four
    // readable bytes.
    W& tag(const char* t) { return u8(t[0]).u8(t[1]).u8(t[2]).u8(t[3]); }
    W& bytes(const Bytes& x) {
        b.insert(b.end(), x.begin(), x.end());
        return *this;
    }
    // Pads the length of the whole buffer, not of the last piece added. The two agree only if that
    // piece began on a multiple of 4.
    W& pad4() {
        while (b.size() % 4 != 0) u8(0);
        return *this;
    }
    std::size_t size() const { return b.size(); }
    // Overwrites two bytes already written, for fields whose value is known only at the end. There
    // is no bounds check: at + 1 must lie inside the buffer.
    void put16(std::size_t at, std::uint32_t v) {
        b[at] = static_cast<std::uint8_t>(v >> 8);
        b[at + 1] = static_cast<std::uint8_t>(v);
    }
};

inline void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
// The second put16 drops the upper half of v by itself, so no mask is needed. Bytes at to at + 3
// must exist.
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v);
}

struct Table {
    std::string tag;
    Bytes data;
};

// Writes the directory and the tables (each padded to 4 bytes) in the given order.
// Directory records may be overridden afterwards with patch_record.
inline Bytes build(const std::vector<Table>& tables, std::uint32_t version = 0x00010000) {
    W w;
    // The three zeros are the directory's binary search fields, which are left unset.
    w.u32(version).u16(static_cast<std::uint32_t>(tables.size())).u16(0).u16(0).u16(0);
    // Table data starts after the 12-byte header and one 16-byte record per table, so with two
    // tables the first offset is 44.
    std::uint32_t off = static_cast<std::uint32_t>(12 + 16 * tables.size());
    for (const Table& t : tables) {
        // The checksum is written as 0, and the length is the real one, without padding.
        w.tag(t.tag.c_str()).u32(0).u32(off).u32(static_cast<std::uint32_t>(t.data.size()));
        // Rounds up to a multiple of 4: 5 bytes advance the offset by 8. This has to match the
        // pad4 in the loop below, or later records would point at the wrong bytes.
        off += static_cast<std::uint32_t>((t.data.size() + 3) & ~std::size_t{3});
    }
    for (const Table& t : tables) w.bytes(t.data).pad4();
    return w.b;
}
// Sets the offset and length of directory record i.
inline void patch_record(Bytes& font, std::size_t i, std::uint32_t off, std::uint32_t len) {
    // Within a record the tag is at 0, the checksum at 4, the offset at 8 and the length at 12.
    // For record 0 these writes land at bytes 20 and 24 of the file.
    put32(font, 12 + 16 * i + 8, off);
    put32(font, 12 + 16 * i + 12, len);
}

// The loc_format value must agree with the long_format passed to loca_glyf: 1 for 32-bit offsets,
// 0 for halved 16-bit ones.
inline Bytes head(std::uint32_t upem = 1000, std::int32_t loc_format = 1) {
    W w;
    // Puts the units per em at byte 18, after the version, revision, checksum adjustment, magic
    // number and flags.
    w.u32(0x00010000).u32(0).u32(0).u32(0x5F0F3CF5).u16(0).u16(upem);
    while (w.size() < 50) w.u8(0);
    // The zero fill has reached byte 50, where the loca format belongs; the whole table is 54
    // bytes.
    w.i16(loc_format).i16(0);
    return w.b;
}
inline Bytes hhea(std::int32_t asc, std::int32_t desc, std::int32_t gap, std::uint32_t nhm) {
    W w;
    w.u32(0x00010000).i16(asc).i16(desc).i16(gap);
    while (w.size() < 34) w.u8(0);
    // The count of long metrics is the last field, at byte 34, and tells a reader how many advance
    // entries hmtx has.
    w.u16(nhm);
    return w.b;
}
inline Bytes maxp(std::uint32_t glyphs) {
    W w;
    // Version 0.5 of the table, which ends after the glyph count and so takes 6 bytes.
    w.u32(0x00005000).u16(glyphs);
    return w.b;
}
// Writes long metrics only, with a left side bearing of 0 in each. No bearing array follows for
// glyphs beyond the last advance, so the table is exactly 4 bytes per entry.
inline Bytes hmtx(const std::vector<std::uint32_t>& advances) {
    W w;
    for (std::uint32_t a : advances) w.u16(a).i16(0);
    return w.b;
}

// --- Glyph outlines.

struct Pt {
    // Absolute font units; simple_glyph turns them into deltas.
    std::int32_t x, y;
    // False makes the point a quadratic control point off the curve.
    bool on = true;
};
// A simple glyph: contours of points; the box is computed unless given.
inline Bytes simple_glyph(const std::vector<std::vector<Pt>>& contours) {
    // The box starts inside out, so the first point sets all four sides.
    std::int32_t x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
    std::vector<Pt> pts;
    W w;
    for (const auto& c : contours) {
        for (const Pt& p : c) {
            pts.push_back(p);
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    }
    // Without points the inverted starting values would be written as the box.
    if (pts.empty()) x0 = y0 = x1 = y1 = 0;
    w.i16(static_cast<std::int32_t>(contours.size())).i16(x0).i16(y0).i16(x1).i16(y1);
    std::uint32_t n = 0;
    for (const auto& c : contours) {
        n += static_cast<std::uint32_t>(c.size());
        // The format stores the index of each contour's last point, counted through the whole
        // glyph: contours of 4 and 3 points give 3 and 6.
        w.u16(n - 1);
    }
    w.u16(0);                                    // no instructions
    // Bit 0 is the on-curve flag. With the short, same and repeat bits clear, there is one flag
    // per point and each coordinate takes two bytes.
    for (const Pt& p : pts) w.u8(p.on ? 1 : 0);  // every coordinate an i16 delta
    // The previous point carries over from one contour to the next and starts at the origin. x
    // values 100, 100, 400, 400 are written as 100, 0, 300, 0, and all x deltas come before the y
    // deltas.
    std::int32_t px = 0, py = 0;
    for (const Pt& p : pts) {
        w.i16(p.x - px);
        px = p.x;
    }
    for (const Pt& p : pts) {
        w.i16(p.y - py);
        py = p.y;
    }
    return w.b;
}
inline Bytes rect_glyph(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    // Clockwise in y-up font units, as TrueType outlines are.
    return simple_glyph({{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}});
}

struct Component {
    std::uint32_t glyph;
    std::int32_t dx, dy;
    std::uint32_t flags;        // 0x0003 by default: word arguments, x/y offsets
    std::vector<double> scale;  // 0, 1 (0x0008), 2 (0x0040) or 4 (0x0080) values
    Component(std::uint32_t g, std::int32_t x = 0, std::int32_t y = 0, std::uint32_t fl = 0x0003,
              std::vector<double> s = {})
        : glyph(g), dx(x), dy(y), flags(fl), scale(std::move(s)) {}
};
inline Bytes composite_glyph(const std::vector<Component>& comps,
                             std::vector<std::int32_t> box = {0, 0, 0, 0}) {
    W w;
    // A contour count of -1 marks a composite. The box is taken as given, not computed from the
    // components, and must have four values.
    w.i16(-1).i16(box[0]).i16(box[1]).i16(box[2]).i16(box[3]);
    for (std::size_t i = 0; i < comps.size(); ++i) {
        const Component& c = comps[i];
        // Clears the three scale bits and the more-components bit, which are then derived from the
        // scale list and the position. Two unscaled components with flags 0x0003 are written with
        // 0x0023 and 0x0003.
        std::uint32_t fl = c.flags & ~0x00E8u;
        if (c.scale.size() == 1) fl |= 0x0008;
        if (c.scale.size() == 2) fl |= 0x0040;
        if (c.scale.size() == 4) fl |= 0x0080;
        // Tells the reader that another component follows; the last one must lack this bit, or the
        // reader would go on past the glyph.
        if (i + 1 < comps.size()) fl |= 0x0020;
        w.u16(fl).u16(c.glyph);
        // Bit 0 chooses the argument size: 16-bit words, or single bytes that keep the low 8 bits,
        // so -3 becomes 0xFD.
        if (fl & 1) {
            w.i16(c.dx).i16(c.dy);
        } else {
            w.u8(static_cast<std::uint32_t>(c.dx) & 0xFF)
                .u8(static_cast<std::uint32_t>(c.dy) & 0xFF);
        }
        // Scales are 2.14 fixed point: 0.5 is written as 8192. The range is -2 up to just below 2,
        // and the cast truncates toward zero.
        for (double s : c.scale) w.i16(static_cast<std::int32_t>(s * 16384.0));
    }
    return w.b;
}

// loca (long format) and glyf from the glyphs' bytes; an empty entry is an empty glyph.
inline std::pair<Bytes, Bytes> loca_glyf(const std::vector<Bytes>& glyphs,
                                         bool long_format = true) {
    W loca, glyf;
    for (const Bytes& g : glyphs) {
        if (long_format) {
            // The offset is recorded before the glyph is appended. An empty glyph adds no bytes,
            // so its offset equals the next one, which is how loca marks it.
            loca.u32(static_cast<std::uint32_t>(glyf.size()));
        } else {
            // The short format stores half the offset. Nothing is lost, because each glyph is
            // padded to a multiple of 4 and starts at an even offset.
            loca.u16(static_cast<std::uint32_t>(glyf.size() / 2));
        }
        glyf.bytes(g);
        while (glyf.size() % 4 != 0) glyf.u8(0);
    }
    // One entry more than there are glyphs: a glyph's length is the next offset minus its own, so
    // the last glyph needs this end mark.
    if (long_format) {
        loca.u32(static_cast<std::uint32_t>(glyf.size()));
    } else {
        loca.u16(static_cast<std::uint32_t>(glyf.size() / 2));
    }
    return {loca.b, glyf.b};
}

// --- Character maps.

using CharMap = std::map<std::uint32_t, std::uint32_t>;

// Format 4 with one segment per code point (idDelta form) plus the 0xFFFF end segment.
inline Bytes cmap4(const CharMap& m) {
    // The map iterates in ascending key order, which gives the sorted segments the format
    // requires. Only code points that fit in 16 bits can be expressed.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> segs(m.begin(), m.end());
    const std::uint32_t seg_count = static_cast<std::uint32_t>(segs.size() + 1);
    W w;
    // The second field is the length, left at 0 until line's end of the table is known; the last
    // three are search fields left at 0.
    w.u16(4).u16(0).u16(0).u16(seg_count * 2).u16(0).u16(0).u16(0);
    for (auto& s : segs) w.u16(s.first);
    // Closes the end codes with the final segment, then writes the reserved word that separates
    // them from the start codes.
    w.u16(0xFFFF).u16(0);
    for (auto& s : segs) w.u16(s.first);
    w.u16(0xFFFF);
    // A reader adds the delta to the code modulo 65536. 'A' (65) to glyph 1 gives 1 - 65 = -64,
    // written as 0xFFC0.
    for (auto& s : segs) w.u16((s.second - s.first) & 0xFFFF);
    // A delta of 1 takes 0xFFFF to glyph 0, the missing glyph.
    w.u16(1);
    // A zero range offset tells the reader to use the delta and no glyph array.
    for (std::size_t i = 0; i < seg_count; ++i) w.u16(0);
    // Two mapped characters make three segments and a length of 16 + 8 * 3 = 40.
    w.put16(2, static_cast<std::uint32_t>(w.size()));
    return w.b;
}
// Format 12 with one group per entry of (start, end, first glyph).
struct Group {
    std::uint32_t start, end, glyph;
};
inline Bytes cmap12(const std::vector<Group>& groups) {
    W w;
    // The length covers the 16-byte header and 12 bytes per group. Groups are written in the
    // caller's order, without sorting or overlap checks.
    w.u16(12).u16(0).u32(16 + 12 * static_cast<std::uint32_t>(groups.size())).u32(0);
    w.u32(static_cast<std::uint32_t>(groups.size()));
    for (const Group& g : groups) w.u32(g.start).u32(g.end).u32(g.glyph);
    return w.b;
}
inline Bytes cmap0(const CharMap& m) {
    W w;
    // The length is fixed: 6 header bytes and 256 one-byte glyph ids. Map keys above 255 are
    // ignored and ids above 255 lose their upper bits.
    w.u16(0).u16(262).u16(0);
    for (std::uint32_t i = 0; i < 256; ++i) {
        auto it = m.find(i);
        w.u8(it == m.end() ? 0 : it->second);
    }
    return w.b;
}
// The glyph at position i belongs to code first + i, so a gap in the range needs an explicit 0.
inline Bytes cmap6(std::uint32_t first, const std::vector<std::uint32_t>& glyphs) {
    W w;
    w.u16(6).u16(10 + 2 * static_cast<std::uint32_t>(glyphs.size())).u16(0).u16(first);
    w.u16(static_cast<std::uint32_t>(glyphs.size()));
    for (std::uint32_t g : glyphs) w.u16(g);
    return w.b;
}
struct Encoding {
    std::uint32_t platform, encoding;
    Bytes subtable;
};
inline Bytes cmap(const std::vector<Encoding>& encs) {
    W w;
    w.u16(0).u16(static_cast<std::uint32_t>(encs.size()));
    // Subtable offsets count from the start of cmap: a 4-byte header and 8 bytes per record, so a
    // single subtable begins at 12. Subtables follow each other unpadded.
    std::uint32_t off = 4 + 8 * static_cast<std::uint32_t>(encs.size());
    for (const Encoding& e : encs) {
        w.u16(e.platform).u16(e.encoding).u32(off);
        off += static_cast<std::uint32_t>(e.subtable.size());
    }
    for (const Encoding& e : encs) w.bytes(e.subtable);
    return w.b;
}

// --- Kerning.

struct KernPair {
    std::uint32_t left, right;
    std::int32_t value;
};
inline Bytes kern_subtable(std::vector<KernPair> pairs, std::uint32_t coverage = 0x0001) {
    std::sort(pairs.begin(), pairs.end(), [](const KernPair& a, const KernPair& b) {
        // Orders by left glyph, then right, as one 32-bit key, the order the format needs for
        // binary search. Glyph ids must fit in 16 bits for the halves to stay apart.
        return (a.left << 16 | a.right) < (b.left << 16 | b.right);
    });
    W w;
    const std::uint32_t n = static_cast<std::uint32_t>(pairs.size());
    // The length is a 6-byte subtable header, 8 bytes of count and search fields, and 6 bytes per
    // pair: 20 for one pair.
    w.u16(0).u16(14 + 6 * n).u16(coverage).u16(n).u16(0).u16(0).u16(0);
    for (const KernPair& p : pairs) w.u16(p.left).u16(p.right).i16(p.value);
    return w.b;
}
// A negative n_tables writes the true count; any other value goes into the header as it is, so the
// count can differ from the subtables present.
inline Bytes kern(const std::vector<Bytes>& subtables, std::int64_t n_tables = -1) {
    W w;
    w.u16(0).u16(n_tables < 0 ? static_cast<std::uint32_t>(subtables.size())
                              : static_cast<std::uint32_t>(n_tables));
    for (const Bytes& s : subtables) w.bytes(s);
    return w.b;
}

// GPOS pair positioning. A subtable is described, then laid out by gpos().
struct PairSub {
    std::uint32_t format = 1;
    // Value formats of the first and second glyph: a set bit means that field is present in each
    // record. 0x0004 is the x advance.
    std::uint32_t vf1 = 0x0004, vf2 = 0;
    std::vector<KernPair> pairs;  // format 1: (left, right, x advance)
    // format 2: classes per glyph and the class matrix (class1 x class2 x advance).
    std::map<std::uint32_t, std::uint32_t> class1, class2;
    // Written to the subtable as given, not derived from the maps or checked against the matrix
    // size.
    std::uint32_t class1_count = 0, class2_count = 0;
    // Row by row, with the second class varying fastest: classes (c1, c2) are at c1 * class2_count
    // + c2.
    std::vector<std::int32_t> matrix;
    // Format 1 ignores this and builds its coverage from the left glyphs of the pairs.
    std::vector<std::uint32_t> coverage;  // format 2 coverage glyphs
};
struct Lookup {
    std::uint32_t type = 2;
    std::vector<PairSub> subs;
    bool extension = false;  // wrap each subtable in a type 9 extension
};
struct Feature {
    std::string tag = "kern";
    // Indices into the lookup vector passed to gpos().
    std::vector<std::uint32_t> lookups;
};

// Writes one 16-bit field per set bit, lowest bit first: format 0x5 gives 7 and then the advance,
// and format 0 gives nothing. A non-zero placement lets a test notice a reader that takes the
// wrong field.
inline void value_record(W& w, std::uint32_t format, std::int32_t xadv) {
    for (std::uint32_t bit = 1; bit < 0x100; bit <<= 1) {
        if ((format & bit) == 0) continue;
        w.i16(bit == 0x4 ? xadv : (bit == 0x1 ? 7 : 0));  // x placement 7 where present
    }
}
inline Bytes coverage1(std::vector<std::uint32_t> glyphs) {
    // Coverage lists must ascend, and std::unique removes only neighbouring duplicates, so the
    // sort has to come first.
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    W w;
    w.u16(1).u16(static_cast<std::uint32_t>(glyphs.size()));
    for (std::uint32_t g : glyphs) w.u16(g);
    return w.b;
}
inline Bytes classdef2(const std::map<std::uint32_t, std::uint32_t>& m) {
    W w;
    w.u16(2).u16(static_cast<std::uint32_t>(m.size()));
    // Each glyph is a range of its own, with start equal to end. Glyphs not listed belong to class
    // 0.
    for (auto& [g, c] : m) w.u16(g).u16(g).u16(c);
    return w.b;
}
inline Bytes pair_subtable(const PairSub& s) {
    W w;
    if (s.format == 1) {
        // Grouping in a map keeps the left glyphs ascending. The pair sets then come in the same
        // order as the coverage glyphs, which matters because a reader uses the coverage index to
        // choose the set.
        std::map<std::uint32_t, std::vector<KernPair>> sets;
        for (const KernPair& p : s.pairs) sets[p.left].push_back(p);
        std::vector<std::uint32_t> lefts;
        for (auto& kv : sets) lefts.push_back(kv.first);
        const std::uint32_t n = static_cast<std::uint32_t>(lefts.size());
        const std::uint32_t head_len = 10 + 2 * n;
        W body;
        std::vector<std::uint32_t> set_offs;
        for (auto& kv : sets) {
            // Set offsets count from the start of the subtable, so the header length is added to
            // the position in body.
            set_offs.push_back(head_len + static_cast<std::uint32_t>(body.size()));
            auto v = kv.second;
            // Records in a set must ascend by right glyph for a reader's binary search.
            std::sort(v.begin(), v.end(),
                      [](const KernPair& a, const KernPair& b) { return a.right < b.right; });
            body.u16(static_cast<std::uint32_t>(v.size()));
            for (const KernPair& p : v) {
                body.u16(p.right);
                value_record(body, s.vf1, p.value);
                // The second glyph's record has a zero advance and takes no space when vf2 is 0.
                value_record(body, s.vf2, 0);
            }
        }
        // With one pair and the default formats the header is 12 bytes and the set 6, so coverage
        // starts at 18.
        const std::uint32_t cov_off = head_len + static_cast<std::uint32_t>(body.size());
        w.u16(1).u16(cov_off).u16(s.vf1).u16(s.vf2).u16(n);
        for (std::uint32_t o : set_offs) w.u16(o);
        w.bytes(body.b).bytes(coverage1(lefts));
        return w.b;
    }
    const Bytes cd1 = classdef2(s.class1), cd2 = classdef2(s.class2);
    W body;
    for (std::size_t i = 0; i < s.matrix.size(); ++i) {
        value_record(body, s.vf1, s.matrix[i]);
        value_record(body, s.vf2, 0);
    }
    // The fixed part is eight 16-bit fields. Matrix, coverage and the two class tables follow in
    // that order, and the offsets below depend on it.
    const std::uint32_t cov_off = 16 + static_cast<std::uint32_t>(body.size());
    const Bytes cov = coverage1(s.coverage);
    const std::uint32_t cd1_off = cov_off + static_cast<std::uint32_t>(cov.size());
    const std::uint32_t cd2_off = cd1_off + static_cast<std::uint32_t>(cd1.size());
    w.u16(2).u16(cov_off).u16(s.vf1).u16(s.vf2).u16(cd1_off).u16(cd2_off);
    w.u16(s.class1_count).u16(s.class2_count).bytes(body.b).bytes(cov).bytes(cd1).bytes(cd2);
    return w.b;
}
inline Bytes gpos(const std::vector<Feature>& features, const std::vector<Lookup>& lookups,
                  std::uint32_t major = 1) {
    // Header, empty ScriptList, FeatureList, LookupList.
    W feat;
    feat.u16(static_cast<std::uint32_t>(features.size()));
    // Feature offsets count from the start of the feature list. Each record takes 6 bytes, and
    // each feature table 4 bytes and 2 per lookup index.
    std::uint32_t foff = 2 + 6 * static_cast<std::uint32_t>(features.size());
    for (const Feature& f : features) {
        feat.tag(f.tag.c_str()).u16(foff);
        foff += 4 + 2 * static_cast<std::uint32_t>(f.lookups.size());
    }
    for (const Feature& f : features) {
        feat.u16(0).u16(static_cast<std::uint32_t>(f.lookups.size()));
        for (std::uint32_t l : f.lookups) feat.u16(l);
    }
    W ll;
    ll.u16(static_cast<std::uint32_t>(lookups.size()));
    std::vector<Bytes> lbytes;
    for (const Lookup& l : lookups) {
        W lw;
        const std::uint32_t n = static_cast<std::uint32_t>(l.subs.size());
        // An extension lookup announces type 9; the real type moves into each wrapper.
        lw.u16(l.extension ? 9 : l.type).u16(0).u16(n);
        std::uint32_t soff = 6 + 2 * n;
        std::vector<Bytes> subs;
        for (const PairSub& s : l.subs) {
            Bytes sb = pair_subtable(s);
            if (l.extension) {
                W ext;
                // The wrapper is 8 bytes long, so its 32-bit offset of 8 leads to the wrapped
                // subtable right behind it.
                ext.u16(1).u16(l.type).u32(8).bytes(sb);
                sb = ext.b;
            }
            lw.u16(soff);
            // Must follow the wrapping above, so that the 8 extra bytes count toward the next
            // subtable's offset.
            soff += static_cast<std::uint32_t>(sb.size());
            subs.push_back(sb);
        }
        for (const Bytes& sb : subs) lw.bytes(sb);
        lbytes.push_back(lw.b);
    }
    // Lookup offsets count from the start of the lookup list, after its count and one 16-bit
    // offset per lookup.
    std::uint32_t loff = 2 + 2 * static_cast<std::uint32_t>(lookups.size());
    for (const Bytes& lb : lbytes) {
        ll.u16(loff);
        loff += static_cast<std::uint32_t>(lb.size());
    }
    for (const Bytes& lb : lbytes) ll.bytes(lb);
    W w;
    const std::uint32_t script_off = 10;
    const std::uint32_t feat_off = script_off + 2;
    const std::uint32_t look_off = feat_off + static_cast<std::uint32_t>(feat.size());
    // The last zero is not a header field but the script count at offset 10, which makes up the
    // whole empty script list.
    w.u16(major).u16(0).u16(script_off).u16(feat_off).u16(look_off).u16(0);
    w.bytes(feat.b).bytes(ll.b);
    return w.b;
}

// --- A whole small font.

struct Font {
    std::uint32_t upem = 1000;
    std::vector<Bytes> glyphs;            // glyph 0 first
    std::vector<std::uint32_t> advances;  // one per long metric
    CharMap map;                          // written as a (3,1) format 4 subtable
    std::vector<Table> extra;             // appended after the standard tables
    std::int32_t ascender = 800, descender = -200;
};
inline std::vector<Table> tables(const Font& f) {
    // Uses the long loca format, matching the 1 passed to head below.
    auto [loca, glyf] = loca_glyf(f.glyphs);
    std::vector<Table> t;
    t.push_back({"cmap", cmap({{3, 1, cmap4(f.map)}})});
    t.push_back({"glyf", glyf});
    t.push_back({"head", head(f.upem, 1)});
    t.push_back(
        {"hhea", hhea(f.ascender, f.descender, 0, static_cast<std::uint32_t>(f.advances.size()))});
    t.push_back({"hmtx", hmtx(f.advances)});
    t.push_back({"loca", loca});
    t.push_back({"maxp", maxp(static_cast<std::uint32_t>(f.glyphs.size()))});
    // Extra tables are appended as they are: a tag already present is duplicated, not replaced.
    // Use set_table on the result to replace one.
    for (const Table& e : f.extra) t.push_back(e);
    return t;
}
inline Bytes build(const Font& f) {
    return build(tables(f));
}

// Replaces the table with this tag (or appends it).
inline void set_table(std::vector<Table>& t, const std::string& tag, Bytes data) {
    for (Table& x : t) {
        if (x.tag == tag) {
            x.data = std::move(data);
            return;
        }
    }
    t.push_back({tag, std::move(data)});
}
// Removes only the first match; the tables after it move up one index. An absent tag changes
// nothing.
inline void drop_table(std::vector<Table>& t, const std::string& tag) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].tag == tag) {
            t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// Directory record of a tag in a font file: index, offset and length; false when absent.
inline bool find_record(const Bytes& font, const char* tag, std::size_t* index, std::uint32_t* off,
                        std::uint32_t* len) {
    // The table count is at bytes 4 and 5. It is trusted, as are the records: the font must really
    // hold 12 + 16 * n bytes.
    const std::size_t n = static_cast<std::size_t>(font[4] << 8 | font[5]);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = 12 + 16 * i;
        if (font[r] == tag[0] && font[r + 1] == tag[1] && font[r + 2] == tag[2] &&
            font[r + 3] == tag[3]) {
            *index = i;
            *off = static_cast<std::uint32_t>(font[r + 8] << 24 | font[r + 9] << 16 |
                                              font[r + 10] << 8 | font[r + 11]);
            *len = static_cast<std::uint32_t>(font[r + 12] << 24 | font[r + 13] << 16 |
                                              font[r + 14] << 8 | font[r + 15]);
            return true;
        }
    }
    // The three outputs keep their earlier values in this case.
    return false;
}
// Renames the first directory record with tag `from`.
inline bool rename_table(Bytes& font, const char* from, const char* to) {
    std::size_t i = 0;
    std::uint32_t off = 0, len = 0;
    if (!find_record(font, from, &i, &off, &len)) return false;
    for (int k = 0; k < 4; ++k)
        font[12 + 16 * i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(to[k]);
    return true;
}

// Reads a whole file; empty when it cannot be read.
inline Bytes read_file(const std::string& path) {
    // A stream that failed to open yields no characters, which gives the empty result. Binary mode
    // keeps the bytes free of newline translation.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace sfnt
