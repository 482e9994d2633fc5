// Writes small GSUB and GDEF tables for shaping tests: scripts with a default language
// system, features, and lookups of single substitution (formats 1 and 2), ligature
// substitution and extension records. The layout is reported, so a test can damage an
// offset on purpose after the font is built.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/fonts/sfnt_builder.h"

namespace gsubb {

using sfnt::Bytes;
using sfnt::W;

// Coverage format 2: one range per run of consecutive glyphs.
inline Bytes coverage2(std::vector<std::uint32_t> glyphs) {
    std::sort(glyphs.begin(), glyphs.end());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (std::uint32_t g : glyphs) {
        if (!ranges.empty() && ranges.back().second + 1 == g) {
            ranges.back().second = g;
        } else {
            ranges.push_back({g, g});
        }
    }
    W w;
    w.u16(2).u16(static_cast<std::uint32_t>(ranges.size()));
    std::uint32_t index = 0;
    for (auto& [a, b] : ranges) {
        w.u16(a).u16(b).u16(index);
        index += b - a + 1;
    }
    return w.b;
}

// Single substitution format 1: every covered glyph moves by delta.
inline Bytes single1(const std::vector<std::uint32_t>& cover, std::int32_t delta) {
    W w;
    w.u16(1).u16(6).i16(delta).bytes(sfnt::coverage1(cover));
    return w.b;
}
// Single substitution format 2 from a glyph map (coverage format 1 or 2).
inline Bytes single2(const std::map<std::uint32_t, std::uint32_t>& m, bool cov2 = false) {
    std::vector<std::uint32_t> cover;
    for (auto& kv : m) cover.push_back(kv.first);
    const std::uint32_t n = static_cast<std::uint32_t>(m.size());
    W w;
    w.u16(2).u16(6 + 2 * n).u16(n);
    for (auto& kv : m) w.u16(kv.second);
    w.bytes(cov2 ? coverage2(cover) : sfnt::coverage1(cover));
    return w.b;
}

struct Lig {
    std::vector<std::uint32_t> components;  // after the first glyph
    std::uint32_t glyph;
};
// Ligature substitution: first glyph -> its ligatures in order.
inline Bytes ligature(const std::map<std::uint32_t, std::vector<Lig>>& sets) {
    std::vector<std::uint32_t> cover;
    for (auto& kv : sets) cover.push_back(kv.first);
    const std::uint32_t n = static_cast<std::uint32_t>(sets.size());
    W body;
    std::vector<std::uint32_t> set_offs;
    const std::uint32_t head = 6 + 2 * n;
    for (auto& kv : sets) {
        set_offs.push_back(head + static_cast<std::uint32_t>(body.size()));
        const std::uint32_t nl = static_cast<std::uint32_t>(kv.second.size());
        W set;
        set.u16(nl);
        std::uint32_t loff = 2 + 2 * nl;
        for (const Lig& l : kv.second) {
            set.u16(loff);
            loff += 4 + 2 * static_cast<std::uint32_t>(l.components.size());
        }
        for (const Lig& l : kv.second) {
            set.u16(l.glyph).u16(static_cast<std::uint32_t>(l.components.size() + 1));
            for (std::uint32_t c : l.components) set.u16(c);
        }
        body.bytes(set.b);
    }
    const std::uint32_t cov_off = head + static_cast<std::uint32_t>(body.size());
    W w;
    w.u16(1).u16(cov_off).u16(n);
    for (std::uint32_t o : set_offs) w.u16(o);
    w.bytes(body.b).bytes(sfnt::coverage1(cover));
    return w.b;
}
// An extension record of the given type whose data follows it directly.
inline Bytes extension(std::uint32_t type, const Bytes& data) {
    W w;
    w.u16(1).u16(type).u32(8).bytes(data);
    return w.b;
}

struct Lookup {
    std::uint32_t type;
    std::uint32_t flag = 0;
    std::vector<Bytes> subtables;
};
struct Feature {
    std::string tag;
    std::vector<std::uint32_t> lookups;
};
struct Script {
    std::string tag = "arab";
    std::uint32_t required = 0xFFFF;
    std::vector<std::uint32_t> features;  // indices into the feature list
    bool has_default = true;
};

// Offsets inside the GSUB table of what tests may want to damage.
struct Layout {
    std::uint32_t lookup_list = 0;
    std::vector<std::uint32_t> lookups;                 // each lookup's offset
    std::vector<std::vector<std::uint32_t>> subtables;  // each subtable's offset
};

inline Bytes gsub(const std::vector<Script>& scripts, const std::vector<Feature>& features,
                  const std::vector<Lookup>& lookups, Layout* layout = nullptr,
                  std::int64_t lookup_count = -1) {
    // ScriptList.
    W sl;
    const std::uint32_t ns = static_cast<std::uint32_t>(scripts.size());
    sl.u16(ns);
    std::uint32_t soff = 2 + 6 * ns;
    std::vector<Bytes> sbytes;
    for (const Script& s : scripts) {
        W st;
        if (s.has_default) {
            st.u16(4).u16(0);  // DefaultLangSys right after the script header
            st.u16(0).u16(s.required).u16(static_cast<std::uint32_t>(s.features.size()));
            for (std::uint32_t f : s.features) st.u16(f);
        } else {
            st.u16(0).u16(0);
        }
        sl.tag(s.tag.c_str()).u16(soff);
        soff += static_cast<std::uint32_t>(st.size());
        sbytes.push_back(st.b);
    }
    for (const Bytes& b : sbytes) sl.bytes(b);
    // FeatureList.
    W fl;
    const std::uint32_t nf = static_cast<std::uint32_t>(features.size());
    fl.u16(nf);
    std::uint32_t foff = 2 + 6 * nf;
    for (const Feature& f : features) {
        fl.tag(f.tag.c_str()).u16(foff);
        foff += 4 + 2 * static_cast<std::uint32_t>(f.lookups.size());
    }
    for (const Feature& f : features) {
        fl.u16(0).u16(static_cast<std::uint32_t>(f.lookups.size()));
        for (std::uint32_t l : f.lookups) fl.u16(l);
    }
    // LookupList.
    W ll;
    const std::uint32_t nl = static_cast<std::uint32_t>(lookups.size());
    ll.u16(lookup_count < 0 ? nl : static_cast<std::uint32_t>(lookup_count));
    std::uint32_t loff = 2 + 2 * nl;
    std::vector<Bytes> lbytes;
    std::vector<std::uint32_t> lookup_offs;
    std::vector<std::vector<std::uint32_t>> sub_offs;
    for (const Lookup& l : lookups) {
        W lw;
        const std::uint32_t n = static_cast<std::uint32_t>(l.subtables.size());
        lw.u16(l.type).u16(l.flag).u16(n);
        std::uint32_t off = 6 + 2 * n;
        std::vector<std::uint32_t> subs;
        for (const Bytes& s : l.subtables) {
            lw.u16(off);
            subs.push_back(loff + off);
            off += static_cast<std::uint32_t>(s.size());
        }
        for (const Bytes& s : l.subtables) lw.bytes(s);
        ll.u16(loff);
        lookup_offs.push_back(loff);
        sub_offs.push_back(subs);
        loff += static_cast<std::uint32_t>(lw.size());
        lbytes.push_back(lw.b);
    }
    for (const Bytes& b : lbytes) ll.bytes(b);

    W w;
    const std::uint32_t script_off = 10;
    const std::uint32_t feature_off = script_off + static_cast<std::uint32_t>(sl.size());
    const std::uint32_t lookup_off = feature_off + static_cast<std::uint32_t>(fl.size());
    w.u32(0x00010000).u16(script_off).u16(feature_off).u16(lookup_off);
    w.bytes(sl.b).bytes(fl.b).bytes(ll.b);
    if (layout != nullptr) {
        layout->lookup_list = lookup_off;
        layout->lookups.clear();
        layout->subtables.clear();
        for (std::size_t i = 0; i < lookup_offs.size(); ++i) {
            layout->lookups.push_back(lookup_off + lookup_offs[i]);
            std::vector<std::uint32_t> subs;
            for (std::uint32_t s : sub_offs[i]) subs.push_back(lookup_off + s);
            layout->subtables.push_back(subs);
        }
    }
    return w.b;
}

// GDEF 1.0 with a GlyphClassDef (format 2, one range per glyph).
inline Bytes gdef(const std::map<std::uint32_t, std::uint32_t>& classes) {
    W w;
    w.u32(0x00010000).u16(12).u16(0).u16(0).u16(0).bytes(sfnt::classdef2(classes));
    return w.b;
}
// The same with a format 1 GlyphClassDef over glyphs first..first+classes.size()-1.
inline Bytes gdef1(std::uint32_t first, const std::vector<std::uint32_t>& classes) {
    W w;
    w.u32(0x00010000).u16(12).u16(0).u16(0).u16(0);
    w.u16(1).u16(first).u16(static_cast<std::uint32_t>(classes.size()));
    for (std::uint32_t c : classes) w.u16(c);
    return w.b;
}

}  // namespace gsubb
