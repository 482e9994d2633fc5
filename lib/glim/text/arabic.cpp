/*
 * Turns code points into glyph ids with Arabic joining applied, through the font's GSUB lookups
 * or, without a usable plan, through presentation-form characters. The plan must be built first:
 * it holds the wanted lookups in ascending index order, each with a mask of the features that
 * asked for it. Shaping then finds nominal glyphs, derives a joining form per position and runs
 * the substitutions over the glyph array. That array keeps its length: a ligature overwrites its
 * first glyph and flags the others in consumed, which later steps skip. Font offsets are absolute
 * in the file image, and 0 stands for absent.
 */
#include "lib/glim/text/arabic.h"

namespace {

// A table of the font: [lo, hi) in the file image, already checked to lie inside it.
struct Span {
    // Both ends stay 0 when the font lacks the table. Such a span fails span_ok for one byte or
    // more, so readers need no separate test for a missing table.
    std::uint64_t lo = 0, hi = 0;
};

// The order of the tests matters: off <= hi must hold before hi - off, which is unsigned.
// Comparing n with the room left, instead of adding it to off, keeps a huge n from wrapping. With
// hi = 100, off = 98 and n = 4 the room is 2 and the read is refused.
inline bool span_ok(const Span& t, std::uint64_t off, std::uint64_t n) {
    return off >= t.lo && off <= t.hi && n <= t.hi - off;
}

// Big-endian, so the bytes 0x12 0x34 give 0x1234. There is no bounds check here: the caller has to
// cover both bytes with span_ok first.
inline std::uint32_t be16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}
inline std::uint32_t be32(const std::uint8_t* p) {
    return be16(p) << 16 | be16(p + 2);
}

// Reads inside a table; 0 when the two bytes do not lie wholly inside it.
inline std::uint32_t t16(const FontFile* f, const Span& t, std::uint64_t off) {
    return span_ok(t, off, 2) ? be16(f->image + off) : 0;
}

Span table_span(const FontFile* f, const char* tag) {
    Span s;
    std::uint64_t off = 0, len = 0;
    if (font_find_table(f, tag, &off, &len)) {
        s.lo = off;
        s.hi = off + len;
    }
    return s;
}

// Glyph classes met during one shaping call, direct-mapped by glyph id: texts repeat
// their letters and marks, and a class costs a binary search over the GlyphClassDef.
constexpr std::uint32_t CLASS_CACHE = 64;

// What shaping needs of a font and its plan: the GSUB table, and the GDEF table that
// holds the GlyphClassDef.
struct Gsub {
    const FontFile* f;
    const GsubPlan* plan;
    Span gsub;
    Span gdef;
    // Mutable so that is_mark can fill the cache through a const Gsub. The entries live as long as
    // one context and need no clearing between fonts.
    mutable std::uint32_t class_key[CLASS_CACHE];  // glyph + 1, 0 for an empty entry
    mutable std::uint8_t class_of[CLASS_CACHE];
};

Gsub gsub_context(const FontFile* f, const GsubPlan* plan) {
    // The last two empty initialisers zero the class cache, which is what marks its entries as
    // empty.
    Gsub g{f, plan, table_span(f, "GSUB"), Span{}, {}, {}};
    // A plan built for another font (or a table that moved) reads nothing.
    if (g.gsub.hi == 0 || g.gsub.lo != plan->gsub_off) g.gsub = Span{};
    // Without a GlyphClassDef in the plan the GDEF span stays empty, and is_mark answers false
    // before it looks at the cache.
    if (plan->glyph_class_off != 0) g.gdef = table_span(f, "GDEF");
    return g;
}

// Coverage index of glyph inside table t, or -1. The first and last entries bound the
// search, which is exact for the sorted arrays the format requires.
std::int64_t coverage_in(const FontFile* f, const Span& t, std::uint64_t cov, std::uint32_t glyph) {
    // Glyph ids in the table have 16 bits, so a larger id cannot be covered. The four bytes
    // checked are the format and the count that both formats begin with.
    if (!span_ok(t, cov, 4) || glyph > 0xFFFF) return -1;
    const std::uint8_t* p = f->image + cov;
    const std::uint32_t format = be16(p);
    const std::uint64_t count = be16(p + 2);
    if (count == 0) return -1;
    // Format 1 lists the covered glyphs one by one, and the coverage index is the position in that
    // list. The whole array is checked once here, so the search below can read without further
    // tests.
    if (format == 1) {
        if (!span_ok(t, cov + 4, 2 * count)) return -1;
        const std::uint8_t* a = p + 4;
        if (glyph < be16(a) || glyph > be16(a + 2 * (count - 1))) return -1;
        std::uint64_t lo = 0, hi = count;
        while (lo < hi) {
            const std::uint64_t mid = (lo + hi) / 2;
            const std::uint32_t v = be16(a + 2 * mid);
            if (v == glyph) return static_cast<std::int64_t>(mid);
            if (v < glyph) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return -1;
    }
    // Format 2 holds records of six bytes: first glyph, last glyph and the coverage index of the
    // first. The quick test therefore reads the first glyph of record 0 and, two bytes in, the
    // last glyph of the final record.
    if (format == 2) {
        if (!span_ok(t, cov + 4, 6 * count)) return -1;
        const std::uint8_t* a = p + 4;
        if (glyph < be16(a) || glyph > be16(a + 6 * (count - 1) + 2)) return -1;
        std::uint64_t lo = 0, hi = count;
        while (lo < hi) {
            const std::uint64_t mid = (lo + hi) / 2;
            const std::uint8_t* r = a + 6 * mid;
            if (glyph < be16(r)) {
                hi = mid;
            } else if (glyph > be16(r + 2)) {
                lo = mid + 1;
            } else {
                // For a range 100 to 110 whose first index is 5, glyph 103 gets 5 + 3 = 8.
                return static_cast<std::int64_t>(be16(r + 4)) + (glyph - be16(r));
            }
        }
    }
    return -1;
}

// GDEF glyph class of a glyph (0 when it has none).
std::uint32_t glyph_class(const Gsub& g, std::uint32_t glyph) {
    const std::uint64_t cd = g.plan->glyph_class_off;
    if (cd == 0 || glyph > 0xFFFF || !span_ok(g.gdef, cd, 4)) return 0;
    const FontFile* f = g.f;
    const std::uint32_t format = be16(f->image + cd);
    // Format 1 gives one class per glyph for a consecutive run beginning at start. With start 50,
    // glyph 53 is read at cd + 6 + 2 * 3, and t16 turns an array cut short by the table end into
    // class 0.
    if (format == 1) {
        if (!span_ok(g.gdef, cd, 6)) return 0;
        const std::uint32_t start = be16(f->image + cd + 2);
        const std::uint64_t count = be16(f->image + cd + 4);
        // The comparison with start comes first because the subtraction is unsigned and would wrap
        // for a smaller glyph.
        if (glyph < start || glyph - start >= count) return 0;
        return t16(f, g.gdef, cd + 6 + 2 * static_cast<std::uint64_t>(glyph - start));
    }
    if (format == 2) {
        const std::uint64_t count = be16(f->image + cd + 2);
        if (!span_ok(g.gdef, cd + 4, 6 * count)) return 0;
        const std::uint8_t* a = f->image + cd + 4;
        std::uint64_t lo = 0, hi = count;
        // The class ranges are sorted and disjoint in a well-formed font, so one binary search
        // settles it. A glyph that lies between ranges drops out of the loop and gets class 0.
        while (lo < hi) {
            const std::uint64_t mid = (lo + hi) / 2;
            const std::uint8_t* r = a + 6 * mid;
            if (glyph < be16(r)) {
                hi = mid;
            } else if (glyph > be16(r + 2)) {
                lo = mid + 1;
            } else {
                return be16(r + 4);
            }
        }
    }
    return 0;
}

// Class 3 is the mark class of GDEF, and only that yes or no is cached. Glyphs 5 and 69 share slot
// 5, so each evicts the other; the stored key tells them apart. A plan without a GlyphClassDef has
// no marks, which leaves the IgnoreMarks flag without effect.
inline bool is_mark(const Gsub& g, std::uint32_t glyph) {
    if (g.plan->glyph_class_off == 0) return false;
    const std::uint32_t slot = glyph % CLASS_CACHE;
    if (g.class_key[slot] != glyph + 1) {
        g.class_key[slot] = glyph + 1;
        g.class_of[slot] = static_cast<std::uint8_t>(glyph_class(g, glyph) == 3 ? 3 : 0);
    }
    return g.class_of[slot] == 3;
}

// Offset of LookupList entry `index`, 0 when it is out of range or its header or
// subtable offsets do not lie inside the table.
std::uint64_t lookup_at(const Gsub& g, std::uint32_t index) {
    const std::uint64_t list = g.plan->lookup_list_off;
    if (!span_ok(g.gsub, list, 2) || index >= be16(g.f->image + list)) return 0;
    const std::uint64_t entry = list + 2 + 2 * static_cast<std::uint64_t>(index);
    if (!span_ok(g.gsub, entry, 2)) return 0;
    // The entry counts from the start of the LookupList, not from the table start, hence list is
    // added.
    const std::uint64_t lookup = list + be16(g.f->image + entry);
    if (!span_ok(g.gsub, lookup, 6)) return 0;
    const std::uint64_t subs = be16(g.f->image + lookup + 4);
    // Checking the header and the whole offset array here is what lets sub_list_init and
    // apply_gsub read the count and flags of a non-zero result directly.
    if (!span_ok(g.gsub, lookup + 6, 2 * subs)) return 0;
    return lookup;
}

// Type of the lookup at `lookup`: an extension lookup gives the type its first
// subtable names; 0 when that record is damaged.
std::uint32_t type_of(const FontFile* f, const Span& t, std::uint64_t lookup) {
    const std::uint32_t type = t16(f, t, lookup);
    // Type 7 is the extension lookup, a wrapper around another type. The real type stands in the
    // extension record itself, so callers can compare the result with 1 or 4 whether the lookup is
    // wrapped or not.
    if (type != 7) return type;
    if (t16(f, t, lookup + 4) == 0) return 0;
    const std::uint64_t ext = lookup + t16(f, t, lookup + 6);
    if (!span_ok(t, ext, 8) || be16(f->image + ext) != 1) return 0;
    return be16(f->image + ext + 2);
}

// Subtable j of the lookup: an extension record is followed to its own data, and one
// that names another type than the first subtable's is left out. 0 when absent.
std::uint64_t subtable_at(const FontFile* f, const Span& t, std::uint64_t lookup, std::uint64_t j) {
    if (!span_ok(t, lookup, 6) || j >= be16(f->image + lookup + 4)) return 0;
    if (!span_ok(t, lookup + 6 + 2 * j, 2)) return 0;
    const std::uint64_t s = lookup + be16(f->image + lookup + 6 + 2 * j);
    if (!span_ok(t, s, 2)) return 0;
    if (be16(f->image + lookup) != 7) return s;
    if (!span_ok(t, s, 8) || be16(f->image + s) != 1) return 0;
    // All subtables of a lookup must share one type, as callers choose the parser once per lookup
    // from type_of. A record of a different type would be read in the wrong layout.
    const std::uint32_t type = type_of(f, t, lookup);
    if (type == 0 || be16(f->image + s + 2) != type) return 0;
    // The extension offset has 32 bits and counts from the extension record, not from the lookup.
    // It can thus reach data more than 64 KB away, and it needs its own span check.
    const std::uint64_t data = s + be32(f->image + s + 4);
    return span_ok(t, data, 2) ? data : 0;
}

// A subtable of the lookup being applied, resolved once per lookup: its offset, its
// Coverage and the glyph range the Coverage spans (for a quick test before the search).
struct Sub {
    std::uint64_t off;
    std::uint64_t cov;
    std::uint32_t first, last;
};
constexpr std::uint64_t SUB_CACHE = 32;

// Resolves subtable j; false when it is absent or its Coverage is empty or damaged.
bool resolve_sub(const Gsub& g, std::uint64_t lookup, std::uint64_t j, Sub* out) {
    const FontFile* f = g.f;
    const std::uint64_t s = subtable_at(f, g.gsub, lookup, j);
    if (s == 0 || !span_ok(g.gsub, s, 4)) return false;
    // Both handled lookup types, in each format read here, keep the Coverage offset at byte 2 of
    // the subtable. This function can therefore run before the format is known.
    const std::uint64_t cov = s + be16(f->image + s + 2);
    if (!span_ok(g.gsub, cov, 4)) return false;
    const std::uint32_t format = be16(f->image + cov);
    const std::uint64_t count = be16(f->image + cov + 2);
    if (count == 0) return false;
    if (format == 1) {
        if (!span_ok(g.gsub, cov + 4, 2 * count)) return false;
        out->first = be16(f->image + cov + 4);
        out->last = be16(f->image + cov + 4 + 2 * (count - 1));
    } else if (format == 2) {
        if (!span_ok(g.gsub, cov + 4, 6 * count)) return false;
        out->first = be16(f->image + cov + 4);
        // The final range record's second field is the highest covered glyph, as the ranges are
        // sorted.
        out->last = be16(f->image + cov + 4 + 6 * (count - 1) + 2);
    } else {
        return false;
    }
    out->off = s;
    out->cov = cov;
    return true;
}

// The subtables of one lookup: the first SUB_CACHE resolved up front, the rest on demand.
struct SubList {
    Sub subs[SUB_CACHE];
    bool valid[SUB_CACHE];
    std::uint64_t total;
    std::uint64_t lookup;
    std::uint32_t lo, hi;  // glyphs that any subtable may cover
};

// The lookup must come from lookup_at, since the subtable count is read here without a check.
// Entries past cached are left unset in subs and valid, and sub_get does not read them.
void sub_list_init(const Gsub& g, std::uint64_t lookup, SubList* list) {
    list->lookup = lookup;
    list->total = be16(g.f->image + lookup + 4);
    const std::uint64_t cached = list->total < SUB_CACHE ? list->total : SUB_CACHE;
    // The bounds begin as an impossible range, low end above high end. If no subtable resolves
    // they stay that way, and sub_list_may_cover rejects every glyph.
    list->lo = 0xFFFFFFFFu;
    list->hi = 0;
    for (std::uint64_t j = 0; j < cached; ++j) {
        list->valid[j] = resolve_sub(g, lookup, j, &list->subs[j]);
        if (!list->valid[j]) continue;
        if (list->subs[j].first < list->lo) list->lo = list->subs[j].first;
        if (list->subs[j].last > list->hi) list->hi = list->subs[j].last;
    }
    // Subtables beyond the cache have not been resolved, so their glyph ranges are unknown. With
    // 40 subtables, numbers 32 to 39 could cover a glyph outside the range gathered so far;
    // opening the range to all 16-bit ids keeps the quick test from dropping it.
    if (list->total > SUB_CACHE) {
        list->lo = 0;
        list->hi = 0xFFFF;
    }
}

// False when no subtable of the list can cover the glyph.
inline bool sub_list_may_cover(const SubList& list, std::uint32_t glyph) {
    return glyph >= list.lo && glyph <= list.hi;
}

// A cached entry is returned by pointer into the list, a later one is resolved into tmp. The
// result for j >= SUB_CACHE holds only until the next call that uses the same tmp. Null means the
// subtable is to be skipped.
inline const Sub* sub_get(const Gsub& g, const SubList& list, std::uint64_t j, Sub* tmp) {
    if (j < SUB_CACHE) return list.valid[j] ? &list.subs[j] : nullptr;
    return resolve_sub(g, list.lookup, j, tmp) ? tmp : nullptr;
}

// The two comparisons reject most misses without touching the font data; the full search is still
// needed because a Coverage may have gaps between first and last.
inline std::int64_t sub_coverage(const Gsub& g, const Sub& s, std::uint32_t glyph) {
    if (glyph < s.first || glyph > s.last) return -1;
    return coverage_in(g.f, g.gsub, s.cov, glyph);
}

// Single substitution: the first subtable whose Coverage holds the glyph decides; a
// format 2 subtable whose array is too short passes the glyph on to the next one.
std::uint32_t single_subst(const Gsub& g, const SubList& list, std::uint32_t glyph) {
    const FontFile* f = g.f;
    Sub tmp;
    for (std::uint64_t j = 0; j < list.total; ++j) {
        const Sub* s = sub_get(g, list, j, &tmp);
        if (s == nullptr) continue;
        const std::int64_t ci = sub_coverage(g, *s, glyph);
        if (ci < 0) continue;
        const std::uint32_t format = be16(f->image + s->off);
        if (format == 1) {
            if (!span_ok(g.gsub, s->off, 6)) continue;
            // The delta is added modulo 65536, so a stored 0xFFFE acts as -2: glyph 10 gives
            // 0x10008, masked to 8.
            return (glyph + be16(f->image + s->off + 4)) & 0xFFFF;
        }
        if (format == 2) {
            if (!span_ok(g.gsub, s->off, 6)) continue;
            const std::uint64_t count = be16(f->image + s->off + 4);
            const std::uint64_t at = s->off + 6 + 2 * static_cast<std::uint64_t>(ci);
            // The coverage index comes from another part of the table than the array, so it is
            // checked against the array's own count as well as against the table end.
            if (static_cast<std::uint64_t>(ci) < count && span_ok(g.gsub, at, 2)) {
                return be16(f->image + at);
            }
        }
    }
    return glyph;
}

// Ligature substitution at position k; true when a ligature formed.
bool ligature_subst(const Gsub& g, const SubList& list, bool ignore_marks, std::uint32_t* glyphs,
                    std::uint8_t* consumed, std::uint64_t n, std::uint64_t k,
                    std::uint32_t* components, std::uint64_t capacity, std::uint64_t* out_count) {
    const FontFile* f = g.f;
    const Span& t = g.gsub;
    *out_count = 0;
    const std::uint32_t glyph = glyphs[k];
    Sub tmp;
    for (std::uint64_t j = 0; j < list.total; ++j) {
        const Sub* s = sub_get(g, list, j, &tmp);
        if (s == nullptr || !span_ok(t, s->off, 6) || be16(f->image + s->off) != 1) continue;
        const std::int64_t ci = sub_coverage(g, *s, glyph);
        // The subtable has one ligature set per covered glyph, picked by the coverage index, and
        // each set lists the ligatures that begin with that glyph. Set offsets count from the
        // subtable, ligature offsets from the set.
        const std::uint64_t sets = be16(f->image + s->off + 4);
        if (ci < 0 || static_cast<std::uint64_t>(ci) >= sets) continue;
        const std::uint64_t set_entry = s->off + 6 + 2 * static_cast<std::uint64_t>(ci);
        if (!span_ok(t, set_entry, 2)) continue;
        const std::uint64_t set = s->off + be16(f->image + set_entry);
        if (!span_ok(t, set, 2)) continue;
        const std::uint64_t ligs = be16(f->image + set);
        if (!span_ok(t, set + 2, 2 * ligs)) continue;
        for (std::uint64_t l = 0; l < ligs; ++l) {
            const std::uint64_t lig = set + be16(f->image + set + 2 + 2 * l);
            if (!span_ok(t, lig, 4)) continue;
            const std::uint64_t c = be16(f->image + lig + 2);
            // c counts the first glyph too, so a ligature of three needs two matches and two slots
            // in components. Testing c - 1 against capacity before matching keeps the writes below
            // inside the caller's array; c = 0 is refused first, as c - 1 would wrap.
            if (c < 1 || c > ARABIC_MAX_COMPONENTS + 1 || c - 1 > capacity) continue;
            if (!span_ok(t, lig + 4, 2 * (c - 1))) continue;
            std::uint64_t pos = k + 1;
            std::uint64_t matched = 0;
            for (; matched + 1 < c; ++matched) {
                // Positions already merged are stepped over, and so are marks under IgnoreMarks.
                // Two letters with a vowel mark between them can then still join, and the mark
                // keeps its own position and glyph.
                while (pos < n &&
                       (consumed[pos] != 0 || (ignore_marks && is_mark(g, glyphs[pos])))) {
                    ++pos;
                }
                if (pos >= n || glyphs[pos] != be16(f->image + lig + 4 + 2 * matched)) break;
                components[matched] = static_cast<std::uint32_t>(pos);
                ++pos;
            }
            // Ligatures are tried in the font's order and the first full match wins, so a longer
            // one has to be listed before its own prefix. Nothing but components has been written
            // up to here, so a failed match leaves glyphs and consumed as they were.
            if (matched + 1 != c) continue;
            glyphs[k] = be16(f->image + lig);
            // With c = 3 at k = 4 and an ignored mark at 5, components holds 6 and 7. Those two
            // are flagged, position 4 shows the ligature, and out_count is 2.
            for (std::uint64_t m = 0; m < matched; ++m) consumed[components[m]] = 1;
            *out_count = matched;
            return true;
        }
    }
    return false;
}

// Enters the lookups of feature `index` (LookupList indices beyond the list skipped).
void plan_feature(const FontFile* f, const Span& t, GsubPlan* plan, std::uint64_t feature_list,
                  std::uint32_t index, std::uint32_t bits) {
    if (!span_ok(t, feature_list, 2) || index >= be16(f->image + feature_list)) return;
    // A feature record is a four-byte tag followed by a 16-bit offset, which counts from the start
    // of the FeatureList.
    const std::uint64_t rec = feature_list + 2 + 6 * static_cast<std::uint64_t>(index);
    if (!span_ok(t, rec, 6)) return;
    const std::uint64_t feat = feature_list + be16(f->image + rec + 4);
    if (!span_ok(t, feat, 4)) return;
    const std::uint64_t count = be16(f->image + feat + 2);
    if (!span_ok(t, feat + 4, 2 * count)) return;
    // This needs plan->lookup_list_off to be set already. If the count cannot be read it is 0, and
    // no lookup is entered.
    const std::uint32_t lookups = t16(f, t, plan->lookup_list_off);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t li = be16(f->image + feat + 4 + 2 * i);
        if (li < lookups) arabic_plan_add(plan, li, bits);
    }
}

// Next position after i whose joining type is not T, or n.
inline std::uint64_t next_non_transparent(const UcdBlock* block, const std::uint32_t* cps,
                                          std::uint64_t n, std::uint64_t i) {
    std::uint64_t j = i + 1;
    while (j < n && ucd_joining_type(block, cps[j]) == JOIN_T) ++j;
    return j;
}

// Each lookup runs over the whole text before the next begins, in the ascending order of the plan.
// A later lookup therefore sees the glyphs that earlier ones produced, for instance a ligature
// lookup that expects the contextual forms of its letters. Swapping the two loops would break
// that.
void apply_gsub(const Gsub& g, const std::uint8_t* forms, std::uint64_t n, std::uint32_t* glyphs,
                std::uint8_t* consumed, std::uint32_t* components) {
    // The feature bits of the forms present: a lookup bound to absent forms is skipped.
    std::uint32_t present = 0;
    for (std::uint64_t k = 0; k < n; ++k) present |= arabic_form_mask(forms[k]);
    SubList list;
    for (std::uint64_t e = 0; e < g.plan->lookup_count && e < ARABIC_MAX_LOOKUPS; ++e) {
        const std::uint32_t mask = g.plan->feature_mask[e];
        // Ligature and required features apply whatever the joining form is. The other features
        // act only on positions whose form bit is in the mask, so an initial-form lookup leaves
        // medial letters alone.
        const bool everywhere = (mask & (ARABIC_RLIG | ARABIC_LIGA | ARABIC_REQUIRED)) != 0;
        if (!everywhere && (mask & present) == 0) continue;
        const std::uint64_t lookup = lookup_at(g, g.plan->lookup_index[e]);
        if (lookup == 0) continue;
        const std::uint32_t type = type_of(g.f, g.gsub, lookup);
        // Only single (1) and ligature (4) substitution are carried out; lookups of other types
        // are passed over.
        if (type != 1 && type != 4) continue;
        // Bit 0x0008 of the lookup flags, at byte 2 of the header, is IgnoreMarks.
        const bool ignore_marks = (be16(g.f->image + lookup + 2) & 0x0008) != 0;
        sub_list_init(g, lookup, &list);
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint8_t form = forms[k];
            // Text outside the Arabic stretches is left untouched even by the lookups that apply
            // everywhere, and a glyph merged into an earlier ligature takes no further part.
            if (form == ARABIC_FORM_NONE || consumed[k] != 0) continue;
            if (!everywhere && (arabic_form_mask(form) & mask) == 0) continue;
            if (!sub_list_may_cover(list, glyphs[k])) continue;
            if (type == 1) {
                // A mark is skipped under IgnoreMarks; tested only when it would change.
                const std::uint32_t out = single_subst(g, list, glyphs[k]);
                if (out != glyphs[k] && !(ignore_marks && is_mark(g, glyphs[k]))) glyphs[k] = out;
            } else {
                std::uint64_t count = 0;
                // The number of merged glyphs is not needed here, because consumed already records
                // which positions went into the ligature.
                ligature_subst(g, list, ignore_marks, glyphs, consumed, n, k, components,
                               ARABIC_MAX_COMPONENTS, &count);
            }
        }
    }
}

// Replaces each nominal glyph with that of the presentation-form character for the letter's
// joining form. A letter keeps its nominal glyph when no such character exists or the font has no
// glyph for it.
void apply_fallback(const UcdBlock* block, const FontFile* f, const std::uint32_t* cps,
                    const std::uint8_t* forms, std::uint64_t n, std::uint32_t* glyphs,
                    std::uint8_t* consumed) {
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint8_t form = forms[i];
        // The comparison relies on the four joining forms being numbered up to ARABIC_FORM_MEDIAL.
        if (form > ARABIC_FORM_MEDIAL || consumed[i] != 0) continue;
        const std::uint32_t cp = cps[i];
        // U+0644 is lam, which merges with a following alef. Only a lam that joins forward
        // qualifies, so final and isolated lams skip this step.
        if (cp == 0x0644 && (form == ARABIC_FORM_INITIAL || form == ARABIC_FORM_MEDIAL)) {
            const std::uint64_t j = next_non_transparent(block, cps, n, i);
            if (j < n) {
                // An initial lam has nothing joined before it and asks for variant 0; a medial one
                // is joined on that side and asks for variant 1.
                const std::uint32_t which = form == ARABIC_FORM_INITIAL ? 0 : 1;
                const std::uint32_t lig = ucd_lam_alef(block, cp, cps[j], which);
                const std::uint32_t g = lig != 0 ? font_glyph_index(f, lig) : 0;
                // Without the ligature in the font, control falls through and lam and alef each
                // get their own form. Flagging position j only on success keeps the alef visible
                // in that case, and otherwise makes the loop skip it later.
                if (g != 0) {
                    glyphs[i] = g;
                    consumed[j] = 1;
                    continue;
                }
            }
        }
        if (form == ARABIC_FORM_ISOLATED) continue;
        const std::uint32_t pf = ucd_arabic_form(block, cp, form);
        const std::uint32_t g = pf != 0 ? font_glyph_index(f, pf) : 0;
        if (g != 0) glyphs[i] = g;
    }
}

}  // namespace

// --- The plan.

void arabic_plan_init(GsubPlan* plan) {
    gsub_plan_init(plan);
}

std::uint64_t arabic_plan_ready(const GsubPlan* plan) {
    return plan->ready;
}
std::uint64_t arabic_plan_count(const GsubPlan* plan) {
    return plan->lookup_count;
}
std::uint32_t arabic_plan_mask(const GsubPlan* plan, std::uint64_t i) {
    // An index past the end reads as 0, a mask that names no feature.
    return i < plan->lookup_count && i < ARABIC_MAX_LOOKUPS ? plan->feature_mask[i] : 0;
}

// Keeps the lookups sorted by index and free of duplicates, which gives apply_gsub its order. With
// indices 3 and 7 stored, adding 5 moves 7 up and makes the count 3; adding 7 again only merges
// its bits into the existing mask.
void arabic_plan_add(GsubPlan* plan, std::uint32_t index, std::uint32_t bits) {
    const std::uint64_t n = plan->lookup_count;
    std::uint64_t k = 0;
    while (k < n && plan->lookup_index[k] < index) ++k;
    if (k < n && plan->lookup_index[k] == index) {
        plan->feature_mask[k] |= bits;
        return;
    }
    // This test follows the merge, so a full plan can still add bits to a lookup it already holds,
    // while new lookups are dropped. An index above 16 bits is refused because the cast below
    // would cut it to a different lookup.
    if (n >= ARABIC_MAX_LOOKUPS || index > 0xFFFF) return;
    // Moving from the end downwards copies each entry before its slot is overwritten.
    for (std::uint64_t m = n; m > k; --m) {
        plan->lookup_index[m] = plan->lookup_index[m - 1];
        plan->feature_mask[m] = plan->feature_mask[m - 1];
    }
    plan->lookup_index[k] = static_cast<std::uint16_t>(index);
    plan->feature_mask[k] = bits;
    plan->lookup_count = n + 1;
}

void arabic_plan_feature(const FontFile* font, GsubPlan* plan, std::uint64_t feature_list,
                         std::uint32_t index, std::uint32_t bits) {
    plan_feature(font, table_span(font, "GSUB"), plan, feature_list, index, bits);
}

bool arabic_plan_build(const FontFile* font, GsubPlan* plan) {
    arabic_plan_init(plan);
    const Span t = table_span(font, "GSUB");
    // The ten bytes are the version and the three 16-bit offsets to the script, feature and lookup
    // lists, read just below.
    if (t.hi == 0 || !span_ok(t, t.lo, 10)) return false;
    const std::uint8_t* img = font->image;
    const std::uint64_t g = t.lo;
    const std::uint64_t scripts = g + be16(img + g + 4);
    const std::uint64_t features = g + be16(img + g + 6);
    plan->gsub_off = g;
    // Has to be set before the first plan_feature call, which counts the lookups through it.
    plan->lookup_list_off = g + be16(img + g + 8);

    // The last record tagged 'arab' names the script.
    if (!span_ok(t, scripts, 2)) return false;
    const std::uint64_t script_count = be16(img + scripts);
    if (!span_ok(t, scripts + 2, 6 * script_count)) return false;
    std::uint64_t script = 0;
    for (std::uint64_t i = 0; i < script_count; ++i) {
        const std::uint64_t rec = scripts + 2 + 6 * i;
        if (arabic_tag_is(font, rec, "arab")) script = scripts + be16(img + rec + 4);
    }
    if (script == 0 || !span_ok(t, script, 2)) return false;
    // Only the script's default language system is used. A font that lists nothing but named
    // languages under this script gets no plan.
    const std::uint64_t default_off = be16(img + script);
    if (default_off == 0) return false;
    const std::uint64_t lang = script + default_off;
    if (!span_ok(t, lang, 6)) return false;
    const std::uint64_t lang_count = be16(img + lang + 4);
    if (!span_ok(t, lang + 6, 2 * lang_count)) return false;

    // 0xFFFF is the format's value for no required feature. A required feature is entered whatever
    // its tag, and its lookups apply to all Arabic positions.
    const std::uint32_t required = be16(img + lang + 2);
    if (required != 0xFFFF) plan_feature(font, t, plan, features, required, ARABIC_REQUIRED);
    const std::uint32_t feature_count = t16(font, t, features);
    for (std::uint64_t i = 0; i < lang_count; ++i) {
        const std::uint32_t index = be16(img + lang + 6 + 2 * i);
        if (index >= feature_count) continue;
        const std::uint64_t rec = features + 2 + 6 * static_cast<std::uint64_t>(index);
        if (!span_ok(t, rec, 6)) continue;
        const std::uint32_t bits = arabic_feature_mask(font, rec);
        // A mask of 0 means the tag is not among the six wanted ones. When two features name the
        // same lookup, arabic_plan_add joins their bits in one entry, so the lookup still runs
        // once.
        if (bits != 0) plan_feature(font, t, plan, features, index, bits);
    }

    plan->glyph_class_off = 0;
    const Span gdef = table_span(font, "GDEF");
    if (gdef.hi != 0 && span_ok(gdef, gdef.lo, 6)) {
        const std::uint32_t cd = be16(img + gdef.lo + 4);
        // Only the offset is recorded; glyph_class checks it against the table when it reads. An
        // offset of 0 in the GDEF header means there is no class table.
        if (cd != 0) plan->glyph_class_off = gdef.lo + cd;
    }
    // Reached only when script and language could be read, even if no lookup came out of them.
    // arabic_shape asks for ready and for a non-zero count, so an empty plan also leads to the
    // fallback.
    plan->ready = 1;
    return plan->lookup_count > 0;
}

// --- Readers.

std::uint16_t arabic_u16(const FontFile* font, std::uint64_t off) {
    return font_u16(font, off);
}

bool arabic_tag_is(const FontFile* font, std::uint64_t off, const char* tag) {
    // Packs the tag big-endian, so "arab" becomes 0x61726162 and compares directly with two 16-bit
    // reads. The tag must have at least four characters.
    const std::uint32_t want = static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[0])) << 24 |
                               static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[1])) << 16 |
                               static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[2])) << 8 |
                               static_cast<std::uint8_t>(tag[3]);
    // The second comparison refuses an offset so near the 64-bit limit that off + 4 wraps to a
    // small number and would pass the first.
    return off + 4 <= font->image_len && off + 4 > off &&
           (static_cast<std::uint32_t>(arabic_u16(font, off)) << 16 | arabic_u16(font, off + 2)) ==
               want;
}

std::uint32_t arabic_feature_mask(const FontFile* font, std::uint64_t off) {
    if (arabic_tag_is(font, off, "isol")) return ARABIC_ISOL;
    if (arabic_tag_is(font, off, "fina")) return ARABIC_FINA;
    if (arabic_tag_is(font, off, "init")) return ARABIC_INIT;
    if (arabic_tag_is(font, off, "medi")) return ARABIC_MEDI;
    if (arabic_tag_is(font, off, "rlig")) return ARABIC_RLIG;
    if (arabic_tag_is(font, off, "liga")) return ARABIC_LIGA;
    return 0;
}

std::int64_t arabic_coverage(const FontFile* font, std::uint64_t coverage, std::uint32_t glyph) {
    return coverage_in(font, table_span(font, "GSUB"), coverage, glyph);
}

// Builds a fresh context per call, so the class cache saves nothing between calls; loops over a
// text should share one context, as apply_gsub does.
bool arabic_is_mark(const FontFile* font, const GsubPlan* plan, std::uint32_t glyph) {
    return is_mark(gsub_context(font, plan), glyph);
}

std::uint64_t arabic_lookup_offset(const FontFile* font, const GsubPlan* plan, std::uint64_t i) {
    if (i >= plan->lookup_count || i >= ARABIC_MAX_LOOKUPS) return 0;
    return lookup_at(gsub_context(font, plan), plan->lookup_index[i]);
}

std::uint32_t arabic_lookup_type(const FontFile* font, const GsubPlan* plan, std::uint64_t i) {
    const std::uint64_t lookup = arabic_lookup_offset(font, plan, i);
    return lookup != 0 ? type_of(font, gsub_context(font, plan).gsub, lookup) : 0;
}

bool arabic_ignores_marks(const FontFile* font, const GsubPlan* plan, std::uint64_t i) {
    const std::uint64_t lookup = arabic_lookup_offset(font, plan, i);
    return lookup != 0 && (font_u16(font, lookup + 2) & 0x0008) != 0;
}

std::uint64_t arabic_subtable(const FontFile* font, std::uint64_t lookup_off, std::uint64_t j) {
    return subtable_at(font, table_span(font, "GSUB"), lookup_off, j);
}

// A bad index, a damaged lookup or one that is not a single substitution returns the glyph
// unchanged. The IgnoreMarks flag is not consulted here, unlike in apply_gsub.
std::uint32_t arabic_single_subst(const FontFile* font, const GsubPlan* plan, std::uint64_t i,
                                  std::uint32_t glyph) {
    const Gsub g = gsub_context(font, plan);
    const std::uint64_t lookup = arabic_lookup_offset(font, plan, i);
    if (lookup == 0 || type_of(font, g.gsub, lookup) != 1) return glyph;
    SubList list;
    sub_list_init(g, lookup, &list);
    return single_subst(g, list, glyph);
}

bool arabic_ligature_subst(const FontFile* font, const GsubPlan* plan, std::uint64_t i,
                           std::uint32_t* glyphs, std::uint8_t* consumed, std::uint64_t n,
                           std::uint64_t position, std::uint32_t* components,
                           std::uint64_t capacity, std::uint64_t* out_count) {
    *out_count = 0;
    const Gsub g = gsub_context(font, plan);
    const std::uint64_t lookup = arabic_lookup_offset(font, plan, i);
    if (lookup == 0 || position >= n || type_of(font, g.gsub, lookup) != 4) return false;
    SubList list;
    sub_list_init(g, lookup, &list);
    const bool ignore_marks = (font_u16(font, lookup + 2) & 0x0008) != 0;
    // Capacity is clamped to the component limit but can be smaller; a ligature that needs more
    // slots is then passed over, not cut short.
    return ligature_subst(g, list, ignore_marks, glyphs, consumed, n, position, components,
                          capacity < ARABIC_MAX_COMPONENTS ? capacity : ARABIC_MAX_COMPONENTS,
                          out_count);
}

// --- Shaping.

std::uint64_t arabic_joining_forms(const UcdBlock* block, const std::uint32_t* cps,
                                   const std::uint8_t* initial, std::uint64_t n,
                                   std::uint8_t* forms) {
    // First pass: Arabic positions, and transparent characters that follow them. Until
    // the second pass each entry holds the joining type, with bit 7 for Arabic.
    constexpr std::uint8_t ARABIC_BIT = 0x80, TYPE_BITS = 0x07;
    std::uint64_t letters = 0;
    bool after_letter = false;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint8_t type = ucd_joining_type(block, cps[i]);
        bool arabic = false;
        // A character of initial class AL starts or continues an Arabic stretch. Transparent
        // characters behind it belong to it, and the first other character ends it, so a mark
        // after a Latin letter is not Arabic.
        if (initial[i] == BIDI_AL) {
            arabic = true;
            ++letters;
            after_letter = true;
        } else if (type == JOIN_T && after_letter) {
            arabic = true;
        } else if (type != JOIN_T) {
            after_letter = false;
        }
        forms[i] = static_cast<std::uint8_t>(type | (arabic ? ARABIC_BIT : 0));
    }
    // The entries hold raw types at this point and must be overwritten with real forms before
    // returning. The result 0 tells arabic_shape to stop after the nominal glyphs.
    if (letters == 0) {
        for (std::uint64_t i = 0; i < n; ++i) forms[i] = ARABIC_FORM_NONE;
        return 0;
    }

    // Second pass: the form of each joining letter from its non-transparent neighbours,
    // Arabic or not. The next such neighbour is found once and kept while it lies ahead
    // (entries ahead still hold their types).
    std::uint32_t prev = JOIN_U;
    std::uint64_t next_at = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint32_t type = forms[i] & TYPE_BITS;
        const bool arabic = (forms[i] & ARABIC_BIT) != 0;
        if (arabic && (type == JOIN_R || type == JOIN_L || type == JOIN_D)) {
            // Once found, the neighbour serves all positions before it, so a long row of
            // transparent characters is not rescanned from each one.
            if (next_at <= i) {
                next_at = i + 1;
                while (next_at < n && (forms[next_at] & TYPE_BITS) == JOIN_T) ++next_at;
            }
            const std::uint32_t next = next_at < n ? forms[next_at] & TYPE_BITS : JOIN_U;
            // A join needs both sides: this letter must connect towards its neighbour and the
            // neighbour towards it. The ends of the text count as JOIN_U, which does not join.
            const bool joins_prev = arabic_joins_backward(type) && arabic_joins_forward(prev);
            const bool joins_next = arabic_joins_forward(type) && arabic_joins_backward(next);
            // Three dual-joining letters in a row become initial, medial and final. If the middle
            // one is right-joining, it cannot connect onward, and the result is initial, final and
            // isolated.
            forms[i] = joins_prev && joins_next ? ARABIC_FORM_MEDIAL
                       : joins_prev             ? ARABIC_FORM_FINAL
                       : joins_next             ? ARABIC_FORM_INITIAL
                                                : ARABIC_FORM_ISOLATED;
        } else {
            // Arabic marks and letters that do not join get their own value instead of NONE, so
            // they stay open to ligature and required lookups.
            forms[i] = arabic ? ARABIC_FORM_ARABIC : ARABIC_FORM_NONE;
        }
        // Transparent characters leave prev alone, which lets letters join across marks. The type
        // was copied out before forms[i] was overwritten, so the next position still sees a type
        // and not a form.
        if (type != JOIN_T) prev = type;
    }
    return letters;
}

// The caller provides n entries each for glyphs, consumed and forms, and ARABIC_MAX_COMPONENTS
// entries for components, which is scratch space. The return value tells which path was taken: no
// Arabic letters, GSUB lookups or fallback.
std::uint32_t arabic_shape(const UcdBlock* block, const FontFile* font, const GsubPlan* plan,
                           bool use_gsub, const std::uint32_t* cps, const std::uint8_t* initial,
                           const std::uint8_t* levels, std::uint64_t n, std::uint32_t* glyphs,
                           std::uint8_t* consumed, std::uint8_t* forms, std::uint32_t* components) {
    // Nominal glyphs, mirrored at odd levels when the font has the mirrored character.
    // The character map is asked once per distinct code point of a small direct-mapped
    // cache, as texts repeat their letters.
    constexpr std::uint32_t CMAP_CACHE = 64;
    std::uint32_t cache_cp[CMAP_CACHE], cache_glyph[CMAP_CACHE];
    // The fill value lies above the last Unicode code point, so no character matches an unused
    // slot, and cache_glyph needs no initial values.
    for (std::uint32_t i = 0; i < CMAP_CACHE; ++i) cache_cp[i] = 0xFFFFFFFFu;
    const auto glyph_of = [&](std::uint32_t cp) {
        // Mixing in the higher bits spreads characters whose low six bits agree. U+0644 gives
        // 0x644 ^ 0x19 = 0x65D, which is slot 29.
        const std::uint32_t slot = (cp ^ (cp >> 6)) % CMAP_CACHE;
        if (cache_cp[slot] != cp) {
            cache_cp[slot] = cp;
            cache_glyph[slot] = font_glyph_index(font, cp);
        }
        return cache_glyph[slot];
    };
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint32_t cp = cps[i];
        // Every character with a mirroring glyph is of class ON, so only those are looked up.
        if ((levels[i] & 1) != 0 && initial[i] == BIDI_ON) {
            const std::uint32_t m = ucd_mirror(block, cp);
            // The mirrored character is taken only if the font has it; otherwise the original
            // glyph is kept, not the missing glyph 0.
            if (m != cp && glyph_of(m) != 0) cp = m;
        }
        glyphs[i] = glyph_of(cp);
        // The substitution steps only set these flags, so they must be cleared before either path
        // runs.
        consumed[i] = 0;
    }
    if (arabic_joining_forms(block, cps, initial, n, forms) == 0) return ARABIC_NONE;
    if (use_gsub && plan->ready != 0 && plan->lookup_count > 0) {
        // The context lasts for the whole call, so the mark classes found for one lookup serve the
        // later ones too.
        apply_gsub(gsub_context(font, plan), forms, n, glyphs, consumed, components);
        return ARABIC_GSUB;
    }
    apply_fallback(block, font, cps, forms, n, glyphs, consumed);
    return ARABIC_FALLBACK;
}
