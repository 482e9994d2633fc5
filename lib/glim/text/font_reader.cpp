/*
 * Reads a font image held in memory and answers queries on it: the glyph of a character, its
 * advance, the kerning of a pair and where its outline bytes lie. font_open locates the tables,
 * stores their offsets in the FontFile and then fills two accelerators, a glyph cache for the
 * first 256 characters and a kerning index; later queries try those first and otherwise walk the
 * tables. Index blocks live in a fixed ring of global slots, and a FontFile holds just a slot
 * number with a generation, so a font whose slot was reused notices it and walks. The face
 * functions at the end turn font units into pixels and give fixed proportions until a face is
 * ready.
 */
#include "lib/glim/text/font_reader.h"

#include <algorithm>
#include <cstring>

#include "lib/glim/canvas/raster.h"
#include "platform/memory.h"

namespace {

// [off, off + n) lies inside [start, end): the one bounds test every structure read
// from the file passes before it is used. 64-bit and overflow-safe.
inline bool span_ok(std::uint64_t start, std::uint64_t end, std::uint64_t off, std::uint64_t n) {
    // The sum off + n is never formed, so a huge n cannot wrap past the test, and off <= end is
    // checked before end - off is computed. With end 120 and off 118, n = 2 passes and n = 3
    // fails. An empty span at off == end passes.
    return off >= start && off <= end && end - off >= n;
}

inline std::uint64_t gpos_end(const FontFile* f) {
    return f->gpos_off + f->gpos_len;
}
// A font without GPOS has offset and length 0, so every test for one or more bytes fails and the
// GPOS readers need no separate check for a missing table.
inline bool gpos_ok(const FontFile* f, std::uint64_t off, std::uint64_t n) {
    return span_ok(f->gpos_off, gpos_end(f), off, n);
}

inline double face_round(double x) {
    return static_cast<double>(raster_round(x));
}

// Adds neighbouring bits, then pairs, then nibbles, all within one word; bits above the low eight
// are dropped first. For 0x07 the steps give 6 (pairs holding 1 and 2), then 3, then 3.
std::uint32_t popcount8(std::uint32_t v) {
    v &= 0xFF;
    v = v - ((v >> 1) & 0x55);
    v = (v & 0x33) + ((v >> 2) & 0x33);
    return (v + (v >> 4)) & 0x0F;
}

// Raw big-endian reads, for arrays whose whole extent was checked first.
inline std::uint32_t be16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}
inline std::uint32_t be32(const std::uint8_t* p) {
    // Each byte is widened to 32 unsigned bits before its shift; a plain uint8_t would promote to
    // int, and a top byte of 0x80 or more would shift into the sign bit.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Index of the first of n records (stride bytes apart, already checked to lie in the
// image) whose key -- a 16- or 32-bit field at `at` -- is not below `key`; n when none.
// Written without data-dependent branches: the searches run on every kerning query.
template <std::uint64_t STRIDE, std::uint64_t AT, bool WIDE>
inline std::uint64_t lower_bound(const std::uint8_t* a, std::uint64_t n, std::uint32_t key) {
    // The code after the loop reads the record at base unconditionally, so an empty array has to
    // leave here.
    if (n == 0) return 0;
    const std::uint8_t* base = a;
    std::uint64_t len = n;
    // Records before base are below the key, and the answer is never past base + len. Keys 2, 5, 9
    // with key 6: half is 1 and 5 < 6 moves base to 5, then 9 does not move it, and the last test
    // adds 1, giving index 2. Unsorted keys give a wrong index but still one in 0..n, with no read
    // outside the array.
    while (len > 1) {
        const std::uint64_t half = len / 2;
        const std::uint8_t* p = base + half * STRIDE + AT;
        const std::uint32_t k = WIDE ? be32(p) : be16(p);
        // Both outcomes shrink len by the same half, so the number of rounds depends on n alone
        // and the comparison merely selects a pointer.
        base = k < key ? base + half * STRIDE : base;
        len -= half;
    }
    const std::uint8_t* p = base + AT;
    const std::uint32_t k = WIDE ? be32(p) : be16(p);
    return static_cast<std::uint64_t>(base - a) / STRIDE + (k < key ? 1 : 0);
}
// The same search for records whose size is known only at run time, such as pair records whose
// length follows from the value formats. The key is the 16-bit field at the start of the record.
inline std::uint64_t lower_bound_stride(const std::uint8_t* a, std::uint64_t n,
                                        std::uint64_t stride, std::uint32_t key) {
    if (n == 0) return 0;
    const std::uint8_t* base = a;
    std::uint64_t len = n;
    while (len > 1) {
        const std::uint64_t half = len / 2;
        base = be16(base + half * stride) < key ? base + half * stride : base;
        len -= half;
    }
    return static_cast<std::uint64_t>(base - a) / stride + (be16(base) < key ? 1 : 0);
}

// Extent in bytes that a character-map subtable needs, from its header; 0 when the
// format is not read or the header does not fit.
std::uint64_t cmap_subtable_need(const FontFile* f, std::uint64_t s, std::uint32_t format) {
    switch (format) {
        case 0:
            return 6 + 256;
        case 4:
            // The field at +6 is twice the segment count, which is also the byte size of each of
            // the four parallel arrays; 14 header bytes and 2 of padding make up the 16. Ten
            // segments store 20 and need 96 bytes. The glyph array behind them is not counted,
            // since font_cmap4 tests each read from it.
            return 16 + 4 * static_cast<std::uint64_t>(font_read_u16(f, s + 6));
        case 6:
            return 10 + 2 * static_cast<std::uint64_t>(font_read_u16(f, s + 8));
        case 12:
            // The count is widened before the multiplication: a 32-bit product could wrap to a
            // small need and let a damaged subtable through.
            return 16 + 12 * static_cast<std::uint64_t>(font_read_u32(f, s + 12));
        default:
            return 2;
    }
}

}  // namespace

// Stands in wherever no fallback was given, so that the pointer in a FontFile leads to a callable
// function that answers "no glyph".
const FontFallback FONT_NO_FALLBACK = {font_no_fallback};

std::uint32_t font_no_fallback(std::uint32_t, std::uint32_t, const FontFallback*) {
    return 0;
}

// The characters are compared as unsigned bytes because char may be signed. The last condition
// refuses an offset so close to the 64-bit limit that off + 3 wraps.
bool font_tag_is(const FontFile* f, std::uint64_t off, char c0, char c1, char c2, char c3) {
    return font_read_u8(f, off) == static_cast<std::uint8_t>(c0) &&
           font_read_u8(f, off + 1) == static_cast<std::uint8_t>(c1) &&
           font_read_u8(f, off + 2) == static_cast<std::uint8_t>(c2) &&
           font_read_u8(f, off + 3) == static_cast<std::uint8_t>(c3) && off + 3 > off;
}

// Works from the image alone and ignores the parsed flag, which is why font_open can use it while
// that flag is still 0. The outputs are written only on success, so callers that tolerate a
// missing table must clear their fields themselves.
bool font_table_lookup(const FontFile* f, const char* tag, std::uint64_t* off, std::uint64_t* len) {
    if (f->image_len < 12) return false;
    // Only records that lie inside the image are read.
    std::uint64_t n = font_read_u16(f, 4);
    // The record count comes from the file and is cut to what fits: an image of 100 bytes has room
    // for (100 - 12) / 16 = 5 records, whatever the header claims.
    const std::uint64_t fit = (f->image_len - 12) / 16;
    if (n > fit) n = fit;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t rec = 12 + 16 * i;
        if (!font_tag_is(f, rec, tag[0], tag[1], tag[2], tag[3])) continue;
        const std::uint64_t o = font_read_u32(f, rec + 8);
        const std::uint64_t l = font_read_u32(f, rec + 12);
        // The first record decides; a table that starts or ends beyond the image is
        // damaged and counts as absent.
        if (o >= f->image_len || l > f->image_len - o) return false;
        *off = o;
        *len = l;
        return true;
    }
    return false;
}

bool font_find_table(const FontFile* f, const char* tag, std::uint64_t* off, std::uint64_t* len) {
    return f->parsed != 0 && font_table_lookup(f, tag, off, len);
}

FontFile* font_file_init(FontFile* f) {
    std::memset(static_cast<void*>(f), 0, sizeof(FontFile));
    f->units_per_em = 1000;
    f->ascender = 800;
    f->descender = 200;
    f->fallback = &FONT_NO_FALLBACK;
    return f;
}

// May be called again on the same FontFile with another image. The image is referenced, not
// copied, so it must stay in place and unchanged as long as the font is used. On failure parsed
// stays 0 and the lookups answer as if the font had no glyphs, even though some metrics may
// already have been overwritten. The fallback settings survive.
bool font_open(FontFile* f, const std::uint8_t* image, std::uint64_t len) {
    f->image = image;
    f->image_len = image != nullptr ? len : 0;
    f->parsed = 0;
    // An index from an earlier open describes the old image's offsets, so it is dropped before
    // anything can fail.
    f->kern_index = 0;
    if (f->image_len < 12) return false;
    const std::uint32_t version = font_read_u32(f, 0);
    if (version != 0x00010000u && version != 0x74727565u) return false;

    // The required tables must be present and long enough for the fields read.
    std::uint64_t off = 0, len_t = 0;
    // Each minimum length covers the last field read from that table: here the 16-bit value at
    // offset 50, below the ones at 34 and 4.
    if (!font_table_lookup(f, "head", &off, &len_t) || len_t < 54) return false;
    const std::uint16_t upem = font_read_u16(f, off + 18);
    // A zero here would make every conversion to pixels divide by zero.
    f->units_per_em = upem == 0 ? 1000 : upem;
    f->index_to_loc_format = font_read_i16(f, off + 50);

    if (!font_table_lookup(f, "hhea", &off, &len_t) || len_t < 36) return false;
    f->ascender = font_read_i16(f, off + 4);
    // The file stores depth below the baseline as a negative number and the field holds it as a
    // positive one: -200 becomes 200. Widening before the negation lets -32768 become 32768.
    f->descender = -static_cast<std::int32_t>(font_read_i16(f, off + 6));
    f->line_gap = font_read_i16(f, off + 8);
    f->num_hmetrics = font_read_u16(f, off + 34);

    if (!font_table_lookup(f, "maxp", &off, &len_t) || len_t < 6) return false;
    f->num_glyphs = font_read_u16(f, off + 4);
    if (!font_table_lookup(f, "hmtx", &f->hmtx_off, &f->hmtx_len)) return false;

    const bool loca = font_table_lookup(f, "loca", &f->loca_off, &f->loca_len);
    const bool glyf = font_table_lookup(f, "glyf", &f->glyf_off, &f->glyf_len);
    // A font without outlines is accepted only when it carries a CBDT bitmap table. The zero
    // lengths then make font_glyph_range refuse every glyph, so no outline is looked for.
    if (!loca || !glyf) {
        if (!font_table_lookup(f, "CBDT", &off, &len_t)) return false;
        f->loca_len = 0;
        f->glyf_len = 0;
    }

    // A failed lookup leaves its outputs alone, so offsets from an earlier open have to be cleared
    // here; kern_len 0 is what the later code takes as "no table". GPOS is handled the same way
    // below.
    if (!font_table_lookup(f, "kern", &f->kern_off, &f->kern_len)) {
        f->kern_off = 0;
        f->kern_len = 0;
    }
    f->gpos_lookup_count = 0;
    if (font_table_lookup(f, "GPOS", &f->gpos_off, &f->gpos_len)) {
        // Needs gpos_off and gpos_len in place already, because every offset it follows is tested
        // against them.
        font_gpos_kern_init(f);
    } else {
        f->gpos_off = 0;
        f->gpos_len = 0;
    }
    // Cleared first because font_pick_cmap writes these fields only when it finds a usable
    // subtable; 0 then means that no character has a glyph.
    f->cmap = 0;
    f->cmap_format = 0;
    f->cmap_end = 0;
    if (font_table_lookup(f, "cmap", &off, &len_t)) font_pick_cmap(f, off, len_t);

    // Set before the cache and the kerning index are built: both steps go through functions that
    // refuse a file whose flag is 0.
    f->parsed = 1;
    // The fallback is not consulted while the cache is built: it holds the character
    // map's own answers.
    const std::uint64_t enabled = f->fallback_enabled;
    f->fallback_enabled = 0;
    // While this flag is set, font_cmap_lookup answers characters below 256 from the cache itself,
    // so on a second open the loop would copy the previous font's glyphs onto themselves.
    f->low_valid = 0;
    for (std::uint32_t i = 0; i < 256; ++i) f->low_glyphs[i] = font_glyph_index(f, i);
    f->low_valid = 1;
    // A 0 in the cache does not block the fallback later: font_glyph_index still asks it for
    // characters from 0xA0 up.
    f->fallback_enabled = enabled;
    // The index is an aid: without memory for it the tables are walked.
    if (font_has_kerning(f)) font_kern_index_build(f);
    return true;
}

// Stores pointers only, so both fonts and the callback record must outlive their use through f.
// The settings take effect for the next lookup and need no reopening.
void font_set_fallback(FontFile* f, const FontFile* a, const FontFile* b, const FontFallback* fb) {
    f->fallback_a = a;
    f->fallback_b = b;
    f->fallback = fb != nullptr ? fb : &FONT_NO_FALLBACK;
    f->fallback_enabled = 1;
}

// The top byte of a glyph id names the font it belongs to: 0x02000041 selects the second fallback.
// Zero and unknown numbers give null, which the callers treat as a glyph without advance or box.
const FontFile* font_fallback_font(const FontFile* f, std::uint32_t id) {
    switch (id >> 24) {
        case 1:
            return f->fallback_a;
        case 2:
            return f->fallback_b;
        default:
            return nullptr;
    }
}

std::uint32_t font_units_per_em(const FontFile* f) {
    return f->units_per_em;
}
std::int32_t font_ascender(const FontFile* f) {
    return f->ascender;
}
std::int32_t font_descender(const FontFile* f) {
    return f->descender;
}

// A cheap hint that kerning may exist, from the table sizes alone; individual pairs, or all of
// them, can still come out as 0.
bool font_has_kerning(const FontFile* f) {
    return f->kern_len != 0 || f->gpos_lookup_count > 0;
}

// --- Character map.

void font_pick_cmap(FontFile* f, std::uint64_t cmap_off, std::uint64_t cmap_len) {
    const std::uint64_t end = cmap_off + cmap_len;
    std::uint64_t n = font_read_u16(f, cmap_off + 2);
    // The length is tested before the subtraction, which would otherwise wrap for a table shorter
    // than its 4-byte header. A table of 28 bytes has room for 3 records.
    const std::uint64_t fit = cmap_len >= 4 ? (cmap_len - 4) / 8 : 0;
    if (n > fit) n = fit;
    int best = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t rec = cmap_off + 4 + 8 * i;
        const std::uint16_t platform = font_read_u16(f, rec);
        const std::uint16_t encoding = font_read_u16(f, rec + 2);
        const std::uint64_t s = cmap_off + font_read_u32(f, rec + 4);
        if (!span_ok(cmap_off, end, s, 2)) continue;
        const std::uint32_t format = font_read_u16(f, s);
        // Subtables reaching beyond 0xFFFF (format 12) rank above the 16-bit ones (format 4), and
        // the symbol encoding is the last resort. Zero means not usable.
        int score = 0;
        if (platform == 3 && encoding == 10 && format == 12) {
            score = 5;
        } else if (platform == 0 && format == 12) {
            score = 4;
        } else if ((platform == 3 && encoding == 1 && format == 4) ||
                   (platform == 0 && format == 4)) {
            score = 3;
        } else if (platform == 3 && encoding == 0) {
            score = 1;
        }
        // The strict comparison keeps the first of equally good subtables and drops those with
        // score 0. Because best rises only after the extent test below, a damaged subtable cannot
        // shut out an intact one of lower rank.
        if (score <= best) continue;
        // A subtable whose arrays run past the table is damaged and never chosen.
        if (!span_ok(cmap_off, end, s, cmap_subtable_need(f, s, format))) continue;
        best = score;
        f->cmap = s;
        f->cmap_format = format;
        // Kept for font_cmap4, whose glyph array has no length of its own and is bounded by the
        // end of the whole table.
        f->cmap_end = end;
    }
}

std::uint32_t font_cmap4(const FontFile* f, std::uint64_t s, std::uint32_t cp) {
    if (cp > 0xFFFF) return 0;
    const std::uint64_t seg_x2 = font_read_u16(f, s + 6);
    if (!span_ok(0, f->image_len, s, 16 + 4 * seg_x2)) return 0;
    const std::uint64_t seg_count = seg_x2 / 2;
    // The four arrays lie one after another, with 2 bytes of padding behind the end codes. With 3
    // segments (seg_x2 = 6) they start at 14, 22, 28 and 34 bytes from the subtable.
    const std::uint8_t* end_codes = f->image + s + 14;
    const std::uint8_t* start_codes = end_codes + 2 + seg_x2;
    const std::uint8_t* deltas = start_codes + seg_x2;
    const std::uint8_t* range_offsets = deltas + seg_x2;
    // Segments are sorted by their end code, so the first one ending at or after cp is the only
    // candidate; the start code then tells whether cp falls into a gap.
    const std::uint64_t lo = lower_bound<2, 0, false>(end_codes, seg_count, cp);
    if (lo >= seg_count) return 0;
    const std::uint32_t start = be16(start_codes + 2 * lo);
    if (cp < start) return 0;
    const std::uint32_t delta = be16(deltas + 2 * lo);
    const std::uint32_t ro = be16(range_offsets + 2 * lo);
    // The delta is added modulo 65536, which lets it act as a negative number: 0x41 + 0xFFC3 =
    // 0x10004, so the glyph is 4.
    if (ro == 0) return (cp + delta) & 0xFFFF;
    // A range offset counts from the position of its own word, not from the start of an array.
    // With the word at 1000, an offset of 20 and the third character after the segment's start,
    // the glyph is read at 1000 + 20 + 6 = 1026.
    const std::uint64_t ro_at = static_cast<std::uint64_t>(range_offsets + 2 * lo - f->image);
    const std::uint64_t at = ro_at + ro + 2 * static_cast<std::uint64_t>(cp - start);
    // The glyph array lies inside the character-map table.
    if (!span_ok(s, f->cmap_end, at, 2)) return 0;
    const std::uint32_t g = font_read_u16(f, at);
    // A stored 0 means no glyph and must stay 0; adding the delta would turn it into an unrelated
    // one.
    return g == 0 ? 0 : (g + delta) & 0xFFFF;
}

std::uint32_t font_cmap12(const FontFile* f, std::uint64_t s, std::uint32_t cp) {
    const std::uint64_t groups = font_read_u32(f, s + 12);
    if (!span_ok(0, f->image_len, s, 16 + 12 * groups)) return 0;
    const std::uint8_t* base = f->image + s + 16;
    // Groups are 12 bytes: first character, last character, first glyph. The search runs on the
    // last character, at offset 4, and the start is compared afterwards. A group from 0x1F600 with
    // first glyph 900 maps 0x1F603 to 903.
    const std::uint64_t lo = lower_bound<12, 4, true>(base, groups, cp);
    if (lo >= groups) return 0;
    const std::uint8_t* g = base + 12 * lo;
    const std::uint32_t start = be32(g);
    if (cp < start) return 0;
    return be32(g + 8) + (cp - start);
}

std::uint32_t font_cmap_lookup(const FontFile* f, std::uint32_t cp) {
    if (f->parsed == 0 || f->cmap == 0) return 0;
    // Holds during normal use; while font_open fills the cache the flag is 0 and the subtable is
    // read.
    if (cp < 256 && f->low_valid != 0) return f->low_glyphs[cp];
    const std::uint64_t s = f->cmap;
    std::uint32_t g = 0;
    switch (font_read_u16(f, s)) {
        case 0:
            g = cp <= 255 ? font_read_u8(f, s + 6 + cp) : 0;
            break;
        case 4:
            g = font_cmap4(f, s, cp);
            break;
        case 6: {
            const std::uint32_t first = font_read_u16(f, s + 6);
            const std::uint32_t count = font_read_u16(f, s + 8);
            // Format 6 is one dense array from `first` on. Testing cp >= first before the
            // subtraction keeps the unsigned difference from wrapping. With first 32, character 65
            // uses entry 33.
            if (cp >= first && cp - first < count) g = font_read_u16(f, s + 10 + 2 * (cp - first));
            break;
        }
        case 12:
            g = font_cmap12(f, s, cp);
            break;
        default:
            break;
    }
    // A glyph the font does not have is no glyph; in particular a large id from a damaged
    // map must never be taken as the id of a fallback font's glyph.
    return g < f->num_glyphs ? g : 0;
}

std::uint32_t font_glyph_index(const FontFile* f, std::uint32_t cp) {
    const std::uint32_t g = font_cmap_lookup(f, cp);
    // The fallback is asked only for characters from 0xA0 up that this font lacks, so a missing
    // ASCII character or control code stays glyph 0. The callback gets this font's units per em
    // along with the character.
    if (g != 0 || f->fallback_enabled == 0 || cp < 0xA0 || f->fallback == nullptr) return g;
    return f->fallback->fn(cp, f->units_per_em, f->fallback);
}

// --- Advances.

std::uint32_t font_advance_units(const FontFile* f, std::uint32_t id) {
    if (id > FONT_GLYPH_MASK) {
        const FontFile* fb = font_fallback_font(f, id);
        // The mask strips the font number, so the fallback font sees a plain id of its own. The
        // advance comes back in that font's units.
        return fb != nullptr ? font_advance_units(fb, id & FONT_GLYPH_MASK) : 0;
    }
    if (f->parsed == 0 || f->num_hmetrics == 0) return 0;
    // Glyphs beyond the last full metric share its advance, which is how fixed-width fonts save
    // space. With 3 metrics, glyph 10 reads record 2, at 8 bytes into the table.
    const std::uint64_t i = id < f->num_hmetrics ? id : f->num_hmetrics - 1;
    const std::uint64_t at = f->hmtx_off + 4 * i;
    if (!span_ok(f->hmtx_off, f->hmtx_off + f->hmtx_len, at, 2)) return 0;
    return font_read_u16(f, at);
}

// --- Kerning.

std::int32_t font_kern_table_pair(const FontFile* f, std::uint32_t left, std::uint32_t right) {
    if (f->kern_len == 0 || left > 0xFFFF || right > 0xFFFF) return 0;
    const std::uint64_t end = f->kern_off + f->kern_len;
    const std::uint32_t tables = font_read_u16(f, f->kern_off + 2);
    // Both ids fit 16 bits here, so the key equals the first four bytes of a pair record read as
    // one big-endian number: left 5 and right 7 give 0x00050007. One search thus covers both
    // glyphs.
    const std::uint32_t key = left << 16 | right;
    std::uint64_t t = f->kern_off + 4;
    // The walk is bounded by the subtable count and the table's end.
    for (std::uint32_t i = 0; i < tables && span_ok(f->kern_off, end, t, 14); ++i) {
        const std::uint64_t len = font_read_u16(f, t + 2);
        const std::uint16_t coverage = font_read_u16(f, t + 4);
        // Bit 0 marks horizontal kerning and the high byte is the format; only format 0, the
        // sorted pair list, is searched.
        if ((coverage & 1) != 0 && (coverage >> 8) == 0) {
            const std::uint64_t pairs = font_read_u16(f, t + 6);
            // The pairs are bounded by the table rather than by the subtable's u16
            // length, which large real subtables overflow.
            if (span_ok(f->kern_off, end, t + 14, 6 * pairs)) {
                const std::uint8_t* base = f->image + t + 14;
                const std::uint64_t i = lower_bound<6, 0, true>(base, pairs, key);
                if (i < pairs && be32(base + 6 * i) == key) {
                    // The cast restores the sign: 0xFFCE is -50. The first subtable that lists the
                    // pair decides, and later ones are not added.
                    return static_cast<std::int16_t>(be16(base + 6 * i + 4));
                }
            }
        }
        // A length of 0 would leave t in place and read the same subtable again until the count
        // ran out.
        if (len == 0) break;
        t += len;
    }
    return 0;
}

void font_gpos_kern_init(FontFile* f) {
    f->gpos_lookup_count = 0;
    const std::uint64_t g = f->gpos_off;
    // Each early return from here on leaves the lookup count at 0, which turns GPOS kerning off
    // without an error.
    if (!gpos_ok(f, g, 10) || font_read_u16(f, g) != 1) return;
    const std::uint64_t list = g + font_read_u16(f, g + 6);
    if (!gpos_ok(f, list, 2)) return;
    const std::uint64_t features = font_read_u16(f, list);
    if (!gpos_ok(f, list + 2, 6 * features)) return;
    for (std::uint64_t i = 0; i < features; ++i) {
        const std::uint64_t rec = list + 2 + 6 * i;
        if (!font_tag_is(f, rec, 'k', 'e', 'r', 'n')) continue;
        const std::uint64_t feat = list + font_read_u16(f, rec + 4);
        if (!gpos_ok(f, feat, 4)) continue;
        const std::uint64_t count = font_read_u16(f, feat + 2);
        if (!gpos_ok(f, feat + 4, 2 * count)) continue;
        for (std::uint64_t j = 0; j < count; ++j) {
            const std::uint32_t index = font_read_u16(f, feat + 4 + 2 * j);
            // Insertion into an ascending list: with 2 and 7 stored, index 5 finds k = 1, moves 7
            // up and gives 2, 5, 7.
            std::uint64_t n = f->gpos_lookup_count;
            std::uint64_t k = 0;
            while (k < n && f->gpos_lookups[k] < index) ++k;
            // Several 'kern' features, for instance one per script, often name the same lookup.
            // Storing it twice would count its adjustment twice in the sum of font_gpos_kern.
            if (k < n && f->gpos_lookups[k] == index) continue;
            if (n >= FONT_MAX_GPOS_LOOKUPS) continue;
            for (std::uint64_t m = n; m > k; --m) f->gpos_lookups[m] = f->gpos_lookups[m - 1];
            f->gpos_lookups[k] = index;
            f->gpos_lookup_count = n + 1;
        }
    }
    // Must come after the list is complete, since the planned subtables are stored by position in
    // it and an insertion shifts positions.
    font_gpos_plan(f);
}

std::uint32_t font_value_size(std::uint32_t format) {
    // Every set format bit stands for one 16-bit field, so format 0x0005 takes 4 bytes and format
    // 0 none.
    return 2 * popcount8(format);
}

std::int32_t font_value_xadvance(const FontFile* f, std::uint64_t rec, std::uint32_t format) {
    if ((format & 0x4) == 0) return 0;
    // Fields are stored in bit order and absent ones take no room, so the x advance (bit 0x4)
    // follows whichever of the two lower fields exist: at +2 for format 0x5, at +0 for 0x4.
    return font_read_i16(f, rec + 2 * popcount8(format & 0x3));
}

// -1 means not covered, because index 0 is a valid answer. In format 1 the index is the position
// in the sorted glyph array; in format 2 a range carries the index of its first glyph, so glyph 43
// in a range from 40 with base 12 has index 15.
std::int64_t font_coverage_index(const FontFile* f, std::uint64_t table, std::uint32_t glyph) {
    if (!gpos_ok(f, table, 4)) return -1;
    const std::uint16_t format = font_read_u16(f, table);
    const std::uint64_t count = font_read_u16(f, table + 2);
    if (format == 1) {
        if (!gpos_ok(f, table + 4, 2 * count)) return -1;
        const std::uint8_t* a = f->image + table + 4;
        const std::uint64_t i = lower_bound<2, 0, false>(a, count, glyph);
        return i < count && be16(a + 2 * i) == glyph ? static_cast<std::int64_t>(i) : -1;
    }
    if (format == 2) {
        if (!gpos_ok(f, table + 4, 6 * count)) return -1;
        // The first range whose end is not below the glyph.
        const std::uint8_t* a = f->image + table + 4;
        const std::uint64_t i = lower_bound<6, 2, false>(a, count, glyph);
        if (i < count && be16(a + 6 * i) <= glyph) {
            return static_cast<std::int64_t>(be16(a + 6 * i + 4)) + (glyph - be16(a + 6 * i));
        }
    }
    return -1;
}

std::uint32_t font_class_of(const FontFile* f, std::uint64_t table, std::uint32_t glyph) {
    // Class 0 is the class of every glyph the table does not name, so an unreadable table answers
    // the same way and needs no error.
    if (!gpos_ok(f, table, 6)) return 0;
    const std::uint16_t format = font_read_u16(f, table);
    if (format == 1) {
        const std::uint32_t start = font_read_u16(f, table + 2);
        const std::uint64_t count = font_read_u16(f, table + 4);
        if (glyph < start || glyph - start >= count) return 0;
        const std::uint64_t at = table + 6 + 2 * static_cast<std::uint64_t>(glyph - start);
        return gpos_ok(f, at, 2) ? font_read_u16(f, at) : 0;
    }
    if (format == 2) {
        const std::uint64_t count = font_read_u16(f, table + 2);
        if (!gpos_ok(f, table + 4, 6 * count)) return 0;
        const std::uint8_t* a = f->image + table + 4;
        const std::uint64_t i = lower_bound<6, 2, false>(a, count, glyph);
        if (i < count && be16(a + 6 * i) <= glyph) return be16(a + 6 * i + 4);
    }
    return 0;
}

namespace {

// The pair set of coverage index ci in a format 1 pair subtable: the value of the right
// glyph's record, if it has one.
bool pair_set_value(const FontFile* f, std::uint64_t sub, std::uint64_t ci, std::uint32_t right,
                    std::uint32_t vf1, std::uint64_t rec_size, std::int32_t* value) {
    const std::uint64_t sets = font_read_u16(f, sub + 8);
    if (ci >= sets || !gpos_ok(f, sub + 10, 2 * sets)) return false;
    const std::uint64_t set = sub + font_read_u16(f, sub + 10 + 2 * ci);
    if (!gpos_ok(f, set, 2)) return false;
    const std::uint64_t count = font_read_u16(f, set);
    // A record is the right glyph's id followed by the value records of both glyphs. With an x
    // advance for the left glyph only, rec_size is 2 and the stride 4.
    const std::uint64_t stride = 2 + rec_size;
    if (!gpos_ok(f, set + 2, stride * count)) return false;
    const std::uint8_t* a = f->image + set + 2;
    const std::uint64_t i = lower_bound_stride(a, count, stride, right);
    // *value stays untouched when the pair is not listed, and false lets the caller go on to the
    // lookup's next subtable.
    if (i >= count || be16(a + stride * i) != right) return false;
    *value = font_value_xadvance(f, set + 2 + stride * i + 2, vf1);
    return true;
}

}  // namespace

bool font_gpos_pair(const FontFile* f, std::uint64_t sub, std::uint32_t left, std::uint32_t right,
                    std::int32_t* value) {
    // The result says whether this subtable settles the pair, not whether the pair is kerned: true
    // with value 0 ends the search through the lookup, false sends the caller to the next
    // subtable. Only the first value record contributes; the second one counts merely for the
    // record size.
    if (!gpos_ok(f, sub, 10)) return false;
    const std::uint16_t format = font_read_u16(f, sub);
    const std::uint64_t coverage = sub + font_read_u16(f, sub + 2);
    const std::uint32_t vf1 = font_read_u16(f, sub + 4);
    const std::uint32_t vf2 = font_read_u16(f, sub + 6);
    const std::uint64_t rec_size = font_value_size(vf1) + font_value_size(vf2);
    const std::int64_t cov = font_coverage_index(f, coverage, left);
    if (cov < 0) return false;
    if (format == 1) {
        return pair_set_value(f, sub, static_cast<std::uint64_t>(cov), right, vf1, rec_size, value);
    }
    if (format == 2) {
        if (!gpos_ok(f, sub, 16)) return false;
        const std::uint32_t c1 = font_class_of(f, sub + font_read_u16(f, sub + 8), left);
        const std::uint32_t c2 = font_class_of(f, sub + font_read_u16(f, sub + 10), right);
        const std::uint64_t n1 = font_read_u16(f, sub + 12);
        const std::uint64_t n2 = font_read_u16(f, sub + 14);
        // The whole class matrix must lie inside the table (at most 65535 x 65535
        // records of 32 bytes: no 64-bit overflow).
        if (!gpos_ok(f, sub + 16, rec_size * n1 * n2)) return false;
        // The left glyph is covered, so the subtable still settles the pair, with no adjustment.
        if (c1 >= n1 || c2 >= n2) {
            *value = 0;
            return true;
        }
        // The matrix is stored row by row, one row per left class. With n2 = 5, 2-byte records and
        // classes 2 and 3, the record lies at 16 + 2 x 13 = 42 from the subtable.
        const std::uint64_t r = sub + 16 + rec_size * (c1 * n2 + c2);
        *value = font_value_xadvance(f, r, vf1);
        return true;
    }
    return false;
}

namespace {

// The pair-adjustment subtables of lookup `index`, in order, through extensions: calls
// fn(sub) for each until it returns true. False when the lookup cannot be read.
template <typename Fn>
bool each_pair_subtable(const FontFile* f, std::uint32_t index, Fn fn) {
    const std::uint64_t g = f->gpos_off;
    const std::uint64_t list = g + font_read_u16(f, g + 8);
    if (!gpos_ok(f, list, 2)) return false;
    const std::uint32_t lookups = font_read_u16(f, list);
    if (index >= lookups || !gpos_ok(f, list + 2 + 2 * static_cast<std::uint64_t>(index), 2)) {
        return false;
    }
    const std::uint64_t lookup = list + font_read_u16(f, list + 2 + 2 * index);
    if (!gpos_ok(f, lookup, 6)) return false;
    const std::uint16_t type = font_read_u16(f, lookup);
    const std::uint64_t subs = font_read_u16(f, lookup + 4);
    if (!gpos_ok(f, lookup + 6, 2 * subs)) return false;
    for (std::uint64_t s = 0; s < subs; ++s) {
        std::uint64_t sub = lookup + font_read_u16(f, lookup + 6 + 2 * s);
        std::uint32_t eff = type;
        // An extension wraps another subtable so that it can lie further away than 16 bits reach:
        // the real type is at +2, and the 32-bit offset at +4 counts from the extension itself.
        if (type == 9) {
            if (!gpos_ok(f, sub, 8)) continue;
            eff = font_read_u16(f, sub + 2);
            sub += font_read_u32(f, sub + 4);
        }
        // Lookups of other types pass through without a call, and the function still returns true
        // for them.
        if (eff == 2 && fn(sub)) break;
    }
    return true;
}

}  // namespace

void font_gpos_plan(FontFile* f) {
    for (std::uint64_t i = 0; i < f->gpos_lookup_count; ++i) {
        std::uint8_t n = 0;
        const bool ok = each_pair_subtable(f, f->gpos_lookups[i], [&](std::uint64_t sub) {
            if (n >= FONT_GPOS_SUBS) {
                // Too many subtables to store: the marker replaces the count, and each query then
                // follows the lookup in the image. The offsets stored so far are no longer used.
                n = FONT_GPOS_WALK;
                return true;
            }
            // Subtable offsets lie inside the GPOS table, itself inside a 4 GiB image.
            f->gpos_subs[i][n++] = static_cast<std::uint32_t>(sub - f->gpos_off);
            return false;
        });
        // A lookup that cannot be read gets no subtables and so adds 0 to every pair.
        f->gpos_sub_count[i] = ok ? n : 0;
    }
}

std::int32_t font_gpos_kern(const FontFile* f, std::uint32_t left, std::uint32_t right) {
    std::int32_t sum = 0;
    for (std::uint64_t i = 0; i < f->gpos_lookup_count; ++i) {
        // Within a lookup the first subtable that settles the pair wins; between lookups the
        // values are added. v starts at 0 each time because font_gpos_pair writes it only when it
        // returns true.
        std::int32_t v = 0;
        const std::uint8_t n = f->gpos_sub_count[i];
        if (n == FONT_GPOS_WALK) {
            each_pair_subtable(f, f->gpos_lookups[i], [&](std::uint64_t sub) {
                return font_gpos_pair(f, sub, left, right, &v);
            });
        } else {
            for (std::uint8_t k = 0; k < n; ++k) {
                if (font_gpos_pair(f, f->gpos_off + f->gpos_subs[i][k], left, right, &v)) break;
            }
        }
        sum += v;
    }
    return sum;
}

// --- Kerning index.

namespace {

enum : std::uint8_t { SUB_PAIRS = 1, SUB_CLASSES = 2 };

// Glyphs lo .. lo + n - 1 have entries in an array; all others read 0.
struct Window {
    // The default is an empty window, through which every glyph reads 0 without touching the
    // array.
    std::uint32_t lo = 0, n = 0;
};

// A pair subtable that can answer, with each covered glyph's coverage (and classes).
struct KernSub {
    std::uint64_t sub;  // subtable offset
    std::uint8_t kind;  // SUB_PAIRS (format 1) or SUB_CLASSES (format 2)
    std::uint32_t vf1;
    std::uint64_t rec;     // size of a value record pair
    std::uint64_t n1, n2;  // class counts (format 2)
    Window lw, rw;
    const std::uint32_t* left;   // 0 not covered, else 1 + class 1 (format 2) or coverage index
    const std::uint16_t* right;  // class 2 (format 2)
};

// This record heads the index block, and its array pointers lead into that same block, so freeing
// the block releases everything. The two halves are independent: if one cannot be indexed, its
// flag is false and only that side is walked.
struct KernIndex {
    // 'kern': the pairs of the one searchable subtable, where each left glyph's begin.
    bool kern_fast;
    std::uint64_t kern_pairs;  // offset of the first pair record
    std::uint64_t kern_count;
    Window kw;                        // left glyphs of the first and the last pair
    const std::uint16_t* kern_start;  // kw.n + 1 entries
    // GPOS: the subtables that can answer, lookup after lookup.
    bool gpos_fast;
    std::uint32_t lookups;
    std::uint8_t first[FONT_MAX_GPOS_LOOKUPS + 1];  // lookup i: sub[first[i] .. first[i+1])
    KernSub sub[FONT_MAX_GPOS_LOOKUPS * FONT_GPOS_SUBS];
};

// bytes is kept because page_free needs the size. A generation of 0 marks a slot with no finished
// index.
struct KernSlot {
    void* mem;
    std::uint64_t bytes;
    std::uint64_t gen;
};
KernSlot g_kern_slots[FONT_KERN_SLOTS];
std::uint32_t g_kern_next = 0;
std::uint64_t g_kern_gen = 0;

const KernIndex* kern_index(const FontFile* f) {
    // The handle holds the slot number plus one in its low byte and the generation above it: slot
    // 2 in generation 5 is 5 x 256 + 3 = 1283. A handle of 0 thus means no index.
    const std::uint64_t slot = f->kern_index & 0xFF;
    if (slot == 0 || slot > FONT_KERN_SLOTS) return nullptr;
    const KernSlot& k = g_kern_slots[slot - 1];
    // The slot may since have gone to another font; its generation then differs, and the caller
    // walks the tables rather than read a foreign index.
    if (k.mem == nullptr || k.gen != f->kern_index >> 8) return nullptr;
    return static_cast<const KernIndex*>(k.mem);
}

inline std::uint32_t window_read(const std::uint32_t* a, const Window& w, std::uint32_t g) {
    // One unsigned comparison covers both ends: a glyph below lo wraps to a huge number. For lo =
    // 40 and n = 10, glyph 49 gives 9 and is read, glyph 39 gives 0xFFFFFFFF and reads 0.
    const std::uint32_t i = g - w.lo;
    return i < w.n ? a[i] : 0;
}
inline std::uint32_t window_read(const std::uint16_t* a, const Window& w, std::uint32_t g) {
    const std::uint32_t i = g - w.lo;
    return i < w.n ? a[i] : 0;
}

// hi is included, so 40 and 49 give n = 10. Callers make sure that there is at least one glyph.
inline void window_take(Window* w, std::uint64_t lo, std::uint64_t hi) {
    w->lo = static_cast<std::uint32_t>(lo);
    w->n = static_cast<std::uint32_t>(hi - lo + 1);
}

// A coverage or class table whose answers follow from its entries: its glyph array
// strictly ascending, or its ranges in order without overlap, so that the binary
// searches of font_coverage_index and font_class_of find every entry and only them.
// *w: the glyphs it names (left empty when none). False: out of order.
bool table_in_order(const FontFile* f, std::uint64_t table, bool classes, Window* w) {
    *w = Window{};
    if (!gpos_ok(f, table, classes ? 6 : 4)) return true;  // answers nothing
    const std::uint32_t format = font_read_u16(f, table);
    if (classes && format == 1) {
        // A dense array indexed by glyph has no order to verify. The window may name glyphs whose
        // entries lie past the table; those get class 0, as in font_class_of.
        const std::uint64_t start = font_read_u16(f, table + 2);
        const std::uint64_t count = font_read_u16(f, table + 4);
        if (count > 0) window_take(w, start, start + count - 1);
        return true;
    }
    const std::uint64_t count = font_read_u16(f, table + 2);
    if (!classes && format == 1) {
        if (!gpos_ok(f, table + 4, 2 * count)) return true;
        const std::uint8_t* a = f->image + table + 4;
        for (std::uint64_t i = 1; i < count; ++i)
            if (be16(a + 2 * i) <= be16(a + 2 * i - 2)) return false;
        if (count > 0) window_take(w, be16(a), be16(a + 2 * count - 2));
        return true;
    }
    if (format != 2 || !gpos_ok(f, table + 4, 6 * count)) return true;
    const std::uint8_t* a = f->image + table + 4;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (be16(a + 6 * i) > be16(a + 6 * i + 2)) return false;
        // 6 x i - 4 is the end of the previous range, so this refuses ranges that touch the same
        // glyph or run backwards.
        if (i > 0 && be16(a + 6 * i) <= be16(a + 6 * i - 4)) return false;
    }
    // With the order proven, the first start and the last end enclose all other ranges.
    if (count > 0) window_take(w, be16(a), be16(a + 6 * count - 4));
    return true;
}

// Marks every glyph the (in order) coverage covers: 1 + its coverage index, or 1 when
// only being covered counts (class subtables).
void fill_coverage(const FontFile* f, std::uint64_t table, std::uint32_t* out, const Window& w,
                   bool mark) {
    // These tests match those of table_in_order: a table refused here left an empty window there,
    // and otherwise every glyph written lies inside the window. Glyphs in gaps are not written, so
    // the array must hold zeros beforehand.
    if (!gpos_ok(f, table, 4)) return;
    const std::uint32_t format = font_read_u16(f, table);
    const std::uint64_t count = font_read_u16(f, table + 2);
    const std::uint8_t* a = f->image + table + 4;
    if (format == 1 && gpos_ok(f, table + 4, 2 * count)) {
        for (std::uint64_t i = 0; i < count; ++i)
            out[be16(a + 2 * i) - w.lo] = mark ? 1 : static_cast<std::uint32_t>(1 + i);
    } else if (format == 2 && gpos_ok(f, table + 4, 6 * count)) {
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint32_t start = be16(a + 6 * i), end = be16(a + 6 * i + 2);
            const std::uint32_t base = be16(a + 6 * i + 4);
            // The counter is 32 bits wide, so a range ending at 0xFFFF terminates; a 16-bit one
            // would wrap to 0.
            for (std::uint32_t g = start; g <= end; ++g)
                out[g - w.lo] = mark ? 1 : 1 + base + (g - start);
        }
    }
}

// Calls fn(g, class) for every glyph the (in order) class table gives a class.
template <typename Fn>
void each_class(const FontFile* f, std::uint64_t table, Fn fn) {
    if (!gpos_ok(f, table, 6)) return;
    const std::uint32_t format = font_read_u16(f, table);
    if (format == 1) {
        const std::uint64_t start = font_read_u16(f, table + 2);
        const std::uint64_t count = font_read_u16(f, table + 4);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t at = table + 6 + 2 * i;
            fn(start + i, gpos_ok(f, at, 2) ? font_read_u16(f, at) : 0u);
        }
        return;
    }
    const std::uint64_t count = font_read_u16(f, table + 2);
    if (format != 2 || !gpos_ok(f, table + 4, 6 * count)) return;
    const std::uint8_t* a = f->image + table + 4;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t start = be16(a + 6 * i), end = be16(a + 6 * i + 2);
        for (std::uint32_t g = start; g <= end; ++g) fn(g, be16(a + 6 * i + 4));
    }
}

// The 'kern' side: the one searchable subtable (as font_kern_table_pair walks them),
// its keys strictly ascending. Sets the index's kern fields; false: walk instead.
bool plan_kern(const FontFile* f, KernIndex* ix) {
    ix->kern_pairs = ix->kern_count = 0;
    ix->kw = Window{};
    // No table counts as a success: the empty window makes kern_fast answer 0 at once.
    if (f->kern_len == 0) return true;
    const std::uint64_t end = f->kern_off + f->kern_len;
    const std::uint32_t tables = font_read_u16(f, f->kern_off + 2);
    std::uint64_t t = f->kern_off + 4;
    std::uint32_t found = 0;
    for (std::uint32_t i = 0; i < tables && span_ok(f->kern_off, end, t, 14); ++i) {
        const std::uint64_t len = font_read_u16(f, t + 2);
        const std::uint16_t coverage = font_read_u16(f, t + 4);
        if ((coverage & 1) != 0 && (coverage >> 8) == 0) {
            const std::uint64_t pairs = font_read_u16(f, t + 6);
            if (span_ok(f->kern_off, end, t + 14, 6 * pairs)) {
                // On a miss the walk goes on to the next usable subtable, which a single array of
                // starts cannot reproduce, so a font with two of them is walked.
                if (++found > 1) return false;
                ix->kern_pairs = t + 14;
                ix->kern_count = pairs;
            }
        }
        if (len == 0) break;
        t += len;
    }
    const std::uint8_t* a = f->image + ix->kern_pairs;
    for (std::uint64_t i = 1; i < ix->kern_count; ++i)
        if (be32(a + 6 * i) <= be32(a + 6 * i - 6)) return false;
    // Keys ascend by left glyph first, so the first and the last pair bound the left glyphs.
    if (ix->kern_count > 0) window_take(&ix->kw, be16(a), be16(a + 6 * ix->kern_count - 6));
    return true;
}

// The GPOS side: the collected lookups' pair subtables that can answer, their tables in
// order. Sets the subtables and their windows; false: walk instead.
bool plan_gpos(const FontFile* f, KernIndex* ix) {
    ix->lookups = static_cast<std::uint32_t>(f->gpos_lookup_count);
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < ix->lookups; ++i) {
        ix->first[i] = static_cast<std::uint8_t>(n);
        const std::uint8_t count = f->gpos_sub_count[i];
        // Not all of this lookup's subtables are stored, so an index made from them could miss an
        // answer.
        if (count == FONT_GPOS_WALK) return false;
        for (std::uint8_t k = 0; k < count; ++k) {
            // Subtables that never answer (font_gpos_pair's early refusals) are left out.
            const std::uint64_t sub = f->gpos_off + f->gpos_subs[i][k];
            if (!gpos_ok(f, sub, 10)) continue;
            // The entry at n is provisional: n rises only at the end of the round, so after a
            // `continue` the next subtable overwrites it.
            KernSub& s = ix->sub[n];
            const std::uint32_t format = font_read_u16(f, sub);
            s.sub = sub;
            s.vf1 = font_read_u16(f, sub + 4);
            s.rec = font_value_size(s.vf1) + font_value_size(font_read_u16(f, sub + 6));
            s.n1 = s.n2 = 0;
            s.rw = Window{};
            if (format == 1) {
                s.kind = SUB_PAIRS;
            } else if (format == 2) {
                if (!gpos_ok(f, sub, 16)) continue;
                s.n1 = font_read_u16(f, sub + 12);
                s.n2 = font_read_u16(f, sub + 14);
                if (!gpos_ok(f, sub + 16, s.rec * s.n1 * s.n2)) continue;
                s.kind = SUB_CLASSES;
                // Only the order of the first class table matters here. Its window is not kept,
                // because class 1 is stored per covered glyph, in the coverage window.
                Window w1;
                if (!table_in_order(f, sub + font_read_u16(f, sub + 8), true, &w1) ||
                    !table_in_order(f, sub + font_read_u16(f, sub + 10), true, &s.rw)) {
                    return false;
                }
            } else {
                continue;
            }
            if (!table_in_order(f, sub + font_read_u16(f, sub + 2), false, &s.lw)) return false;
            ++n;
        }
    }
    // A closing entry, so that the last lookup's range also ends at first[i + 1].
    ix->first[ix->lookups] = static_cast<std::uint8_t>(n);
    return true;
}

std::int32_t kern_fast(const FontFile* f, const KernIndex* ix, std::uint32_t left,
                       std::uint32_t right) {
    const std::uint32_t li = left - ix->kw.lo;
    if (li >= ix->kw.n || right > 0xFFFF) return 0;
    // Two neighbouring starts enclose the pairs of this left glyph. They are equal when it has
    // none, and the search then runs on 0 records and finds nothing.
    const std::uint64_t s0 = ix->kern_start[li], s1 = ix->kern_start[li + 1];
    const std::uint8_t* a = f->image + ix->kern_pairs + 6 * s0;
    const std::uint64_t n = s1 - s0;
    // Within the run all left glyphs are equal, so the right glyph at offset 2 is the whole key.
    const std::uint64_t i = lower_bound<6, 2, false>(a, n, right);
    return i < n && be16(a + 6 * i + 2) == right ? static_cast<std::int16_t>(be16(a + 6 * i + 4))
                                                 : 0;
}

// Has to give the same sums as font_gpos_kern: per lookup the first subtable that settles the
// pair, then the total over the lookups. Only the coverage and class searches are replaced by
// array reads.
std::int32_t gpos_fast(const FontFile* f, const KernIndex* ix, std::uint32_t left,
                       std::uint32_t right) {
    std::int32_t sum = 0;
    for (std::uint32_t i = 0; i < ix->lookups; ++i) {
        std::int32_t v = 0;
        for (std::uint32_t k = ix->first[i]; k < ix->first[i + 1]; ++k) {
            const KernSub& s = ix->sub[k];
            const std::uint32_t info = window_read(s.left, s.lw, left);
            if (info == 0) continue;
            if (s.kind == SUB_CLASSES) {
                // Undoes the +1 that keeps class 0 apart from "not covered". A right glyph outside
                // its window reads class 0, the default class.
                const std::uint64_t c1 = info - 1, c2 = window_read(s.right, s.rw, right);
                if (c1 < s.n1 && c2 < s.n2)
                    v = font_value_xadvance(f, s.sub + 16 + s.rec * (c1 * s.n2 + c2), s.vf1);
                // A class subtable that covers the left glyph settles the pair even when a class
                // lies outside the matrix; v is then still 0.
                break;
            }
            if (pair_set_value(f, s.sub, info - 1, right, s.vf1, s.rec, &v)) break;
        }
        sum += v;
    }
    return sum;
}

inline std::uint64_t round8(std::uint64_t n) {
    // Rounds up to a multiple of 8: 13 becomes 16, and 16 stays.
    return (n + 7) & ~std::uint64_t{7};
}

}  // namespace

// Plans on the stack first, so that a font that cannot be indexed costs no memory, then lays
// everything out in one block. Returning false is harmless to callers: the handle stays 0 and
// kerning queries walk the tables. The sizes added up here and the positions used while filling
// must follow the same order.
bool font_kern_index_build(FontFile* f) {
    f->kern_index = 0;
    if (f->parsed == 0) return false;
    KernIndex plan;
    std::memset(static_cast<void*>(&plan), 0, sizeof plan);
    plan.kern_fast = plan_kern(f, &plan);
    plan.gpos_fast = plan_gpos(f, &plan);
    if (!plan.kern_fast && !plan.gpos_fast) return false;
    // One block: the record, the 'kern' starts, then each subtable's glyph arrays.
    std::uint64_t bytes = round8(sizeof(KernIndex));
    const std::uint64_t kern_at = bytes;
    // One more entry than there are left glyphs, for the end of the last run. Two bytes are enough
    // because the pair count comes from a 16-bit field.
    if (plan.kern_fast) bytes += round8((std::uint64_t{plan.kw.n} + 1) * 2);
    const std::uint64_t subs_at = bytes;
    const std::uint32_t subs = plan.gpos_fast ? plan.first[plan.lookups] : 0;
    // The left arrays need no rounding: the arrays that may follow them hold 2- or 4-byte entries,
    // and a multiple of 4 keeps both aligned.
    for (std::uint32_t k = 0; k < subs; ++k)
        bytes += std::uint64_t{plan.sub[k].lw.n} * 4 + round8(std::uint64_t{plan.sub[k].rw.n} * 2);
    // A fresh block each time (so that opening a font maps the same pages however the
    // pool was used before); the slot's previous block is released.
    KernSlot& slot = g_kern_slots[g_kern_next];
    // Cleared before the block is freed, so the font that used this slot fails the generation test
    // and never follows the old pointer.
    slot.gen = 0;
    if (slot.mem != nullptr) plat::page_free(slot.mem, slot.bytes);
    const std::uint64_t size = (bytes + 4095) & ~std::uint64_t{4095};
    // The glyph arrays are filled only where a glyph has an entry and a 0 elsewhere means "none",
    // so the pages have to arrive zeroed.
    slot.mem = plat::page_alloc(size);
    slot.bytes = slot.mem != nullptr ? size : 0;
    // The slot is left empty and the ring does not advance, so the next build tries the same slot.
    if (slot.mem == nullptr) return false;
    auto* base = static_cast<std::uint8_t*>(slot.mem);
    auto* ix = reinterpret_cast<KernIndex*>(base);
    // Copied before the arrays are filled; the array pointers are set in the block's copy
    // afterwards, not in the plan.
    std::memcpy(static_cast<void*>(ix), &plan, sizeof plan);
    if (plan.kern_fast) {
        auto* start = reinterpret_cast<std::uint16_t*>(base + kern_at);
        const std::uint8_t* a = f->image + plan.kern_pairs;
        // start[l - lo]: the first pair whose left glyph is l or later, filled in runs
        // (the pairs are in order).
        std::uint32_t j = 0;
        // Left glyphs 5, 5, 8 with lo = 5: pair 0 sets start[0] = 0, pair 1 is skipped, pair 2
        // sets start[1..3] = 2, and the final fill sets start[4] = 3. Glyph 5 then owns pairs 0
        // and 1, glyphs 6 and 7 none, and glyph 8 pair 2.
        for (std::uint64_t i = 0; i < plan.kern_count; ++i) {
            const std::uint32_t l = be16(a + 6 * i) - plan.kw.lo;
            if (l < j) continue;
            std::fill(start + j, start + l + 1, static_cast<std::uint16_t>(i));
            j = l + 1;
        }
        std::fill(start + j, start + plan.kw.n + 1, static_cast<std::uint16_t>(plan.kern_count));
        ix->kern_start = start;
    }
    std::uint64_t at = subs_at;
    for (std::uint32_t k = 0; k < subs; ++k) {
        KernSub& s = ix->sub[k];
        auto* left = reinterpret_cast<std::uint32_t*>(base + at);
        at += std::uint64_t{s.lw.n} * 4;
        // For class subtables each covered glyph starts as 1, meaning class 0, which is right for
        // those the class table does not name.
        fill_coverage(f, s.sub + font_read_u16(f, s.sub + 2), left, s.lw, s.kind == SUB_CLASSES);
        if (s.kind == SUB_CLASSES) {
            auto* right = reinterpret_cast<std::uint16_t*>(base + at);
            at += round8(std::uint64_t{s.rw.n} * 2);
            // Left: 1 + class 1 of each covered glyph; right: class 2 of each glyph.
            const Window lw = s.lw, rw = s.rw;
            each_class(f, s.sub + font_read_u16(f, s.sub + 8),
                       [&](std::uint64_t g, std::uint32_t c) {
                           const std::uint64_t j = g - lw.lo;
                           // The class table may name glyphs that the coverage leaves out. They
                           // must stay 0, or the subtable would answer for left glyphs it does not
                           // cover.
                           if (g >= lw.lo && j < lw.n && left[j] != 0) left[j] = 1 + c;
                       });
            each_class(f, s.sub + font_read_u16(f, s.sub + 10),
                       [&](std::uint64_t g, std::uint32_t c) {
                           // No bounds test is needed: the window was taken from this very table,
                           // so it holds every glyph passed in.
                           right[g - rw.lo] = static_cast<std::uint16_t>(c);
                       });
            s.right = right;
        }
        s.left = left;
    }
    // Set last, once the block is complete. The counter is raised before use, so a finished index
    // never has generation 0.
    slot.gen = ++g_kern_gen;
    // The slot number plus one must fit in the low 8 bits, so FONT_KERN_SLOTS can be at most 255.
    f->kern_index = slot.gen << 8 | (g_kern_next + 1);
    // Slots are reused in turn: once all are taken, the next build evicts the oldest index, and
    // that font goes on by walking its tables.
    g_kern_next = (g_kern_next + 1) % FONT_KERN_SLOTS;
    return true;
}

bool font_kern_indexed(const FontFile* f) {
    return kern_index(f) != nullptr;
}

std::int32_t font_kern_units(const FontFile* f, std::uint32_t left, std::uint32_t right) {
    // Ids that belong to a fallback font are not kerned, neither with each other nor with this
    // font's glyphs.
    if (left > FONT_GLYPH_MASK || right > FONT_GLYPH_MASK || f->parsed == 0) return 0;
    const KernIndex* ix = kern_index(f);
    if (ix == nullptr) {
        const std::int32_t k = font_kern_table_pair(f, left, right);
        // The 'kern' table goes first, and its values are not added to those of GPOS. A pair it
        // lists with 0 counts as unlisted and still reaches GPOS.
        if (k != 0) return k;
        return font_gpos_kern(f, left, right);
    }
    const std::int32_t k =
        ix->kern_fast ? kern_fast(f, ix, left, right) : font_kern_table_pair(f, left, right);
    if (k != 0) return k;
    if (f->gpos_lookup_count == 0) return 0;
    return ix->gpos_fast ? gpos_fast(f, ix, left, right) : font_gpos_kern(f, left, right);
}

// --- Glyph location and box.

bool font_glyph_range(const FontFile* f, std::uint32_t index, std::uint64_t* off,
                      std::uint64_t* len) {
    if (f->parsed == 0 || index >= f->num_glyphs || f->loca_len == 0) return false;
    const std::uint64_t loca_end = f->loca_off + f->loca_len;
    std::uint64_t start = 0, end = 0;
    if (f->index_to_loc_format != 0) {
        const std::uint64_t at = f->loca_off + 4 * static_cast<std::uint64_t>(index);
        // A glyph ends where the next one starts, so two neighbouring entries are needed: 8 bytes
        // here, 4 in the short format.
        if (!span_ok(f->loca_off, loca_end, at, 8)) return false;
        start = font_read_u32(f, at);
        end = font_read_u32(f, at + 4);
    } else {
        const std::uint64_t at = f->loca_off + 2 * static_cast<std::uint64_t>(index);
        if (!span_ok(f->loca_off, loca_end, at, 4)) return false;
        // The short format stores offsets halved: entries 50 and 80 mean bytes 100 to 160, a glyph
        // of 60 bytes.
        start = 2 * static_cast<std::uint64_t>(font_read_u16(f, at));
        end = 2 * static_cast<std::uint64_t>(font_read_u16(f, at + 2));
    }
    // An empty glyph, and a glyph whose range runs past the 'glyf' table (damaged).
    if (start >= end || end > f->glyf_len) return false;
    *off = f->glyf_off + start;
    *len = end - start;
    return true;
}

bool font_glyph_box(const FontFile* f, std::uint32_t id, std::int32_t* x_min, std::int32_t* y_min,
                    std::int32_t* x_max, std::int32_t* y_max) {
    if (id > FONT_GLYPH_MASK) {
        const FontFile* fb = font_fallback_font(f, id);
        return fb != nullptr &&
               font_glyph_box(fb, id & FONT_GLYPH_MASK, x_min, y_min, x_max, y_max);
    }
    std::uint64_t off = 0, len = 0;
    // The box follows the contour count in the 10-byte glyph header. An empty glyph such as a
    // space returns false too, and the outputs are then left unwritten.
    if (!font_glyph_range(f, id, &off, &len) || len < 10) return false;
    *x_min = font_read_i16(f, off + 2);
    *y_min = font_read_i16(f, off + 4);
    *x_max = font_read_i16(f, off + 6);
    *y_max = font_read_i16(f, off + 8);
    return true;
}

// --- Faces.

FontFace* font_face_init(FontFace* face) {
    font_file_init(&face->file);
    face->ready = 0;
    return face;
}

// The pointer leads into the face itself, so it is valid only as long as the face is.
FontFile* font_face_file(FontFace* face) {
    return face != nullptr ? &face->file : nullptr;
}

bool font_face_ready(const FontFace* face) {
    // Null counts as not ready, so the pixel functions below accept a null face and give their
    // defaults.
    return face != nullptr && face->ready != 0;
}

std::uint32_t font_face_upem(const FontFace* face) {
    return font_face_ready(face) ? face->file.units_per_em : 1000;
}

double font_face_ascent_px(const FontFace* face, double size) {
    // The same proportions as the defaults of font_file_init: 800 and 200 of 1000 units.
    if (!font_face_ready(face)) return face_round(0.8 * size);
    // The product is a double, so nothing is cut off before the rounding: 1900 units of 2048 at
    // size 16 are 14.84 pixels, which is then rounded.
    return face_round(face->file.ascender * size / face->file.units_per_em);
}

double font_face_descent_px(const FontFace* face, double size) {
    if (!font_face_ready(face)) return face_round(0.2 * size);
    return face_round(face->file.descender * size / face->file.units_per_em);
}

double font_face_advance_px(const FontFace* face, std::uint32_t cp, double size) {
    if (!font_face_ready(face)) return size;
    const FontFile* f = &face->file;
    // Unlike ascent and descent, advances stay fractional, so rounding errors do not add up along
    // a line. 512 units of 2048 at size 15 give 3.75.
    return font_advance_units(f, font_glyph_index(f, cp)) * size / f->units_per_em;
}

double font_face_kern_px(const FontFace* face, std::uint32_t left, std::uint32_t right,
                         double size) {
    if (!font_face_ready(face)) return 0.0;
    const FontFile* f = &face->file;
    // Spares two character lookups for fonts that have no kerning data at all.
    if (!font_has_kerning(f)) return 0.0;
    const std::int32_t k =
        font_kern_units(f, font_glyph_index(f, left), font_glyph_index(f, right));
    // Negative values pull the pair together: -50 units at size 20 with 1000 units per em are -1
    // pixel.
    return k * size / f->units_per_em;
}
