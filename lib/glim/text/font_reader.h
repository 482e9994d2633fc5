// The font reader: a TrueType/OpenType file held whole in memory, read in place through
// bounds-tested big-endian readers. It answers character maps, advances, kerning
// ('kern' and GPOS pair positioning), vertical metrics and glyph locations. Font files
// are outside input: every offset, length and count read from a file is checked
// against its table and the image with 64-bit arithmetic before it is used, so a
// damaged font is refused or its damaged table ignored, and no read leaves the image.
#pragma once

#include <cstdint>

struct FontFile;

// Fallback closure of a font: (code point, unitsPerEm of the asking font) -> a glyph id
// that names a fallback font in bits 24..31, or 0.
struct FontFallback {
    std::uint32_t (*fn)(std::uint32_t cp, std::uint32_t upem, const FontFallback* self);
};

// Glyph ids above this name a fallback font in bits 24..31 (1 font A, 2 font B).
constexpr std::uint32_t FONT_GLYPH_MASK = 0xFFFFFF;
constexpr std::uint32_t FONT_MAX_GPOS_LOOKUPS = 16;
constexpr std::uint32_t FONT_GPOS_SUBS = 4;
constexpr std::uint8_t FONT_GPOS_WALK = 0xFF;

// A parsed font over a borrowed file image.
struct FontFile {
    const std::uint8_t* image;
    std::uint64_t image_len;
    std::uint64_t parsed;
    std::uint32_t units_per_em;
    std::uint32_t num_glyphs;
    std::uint64_t loca_off, loca_len;  // loca_len 0: no outlines
    std::int64_t index_to_loc_format;  // 0 short offsets, else long
    std::uint64_t glyf_off, glyf_len;
    std::uint64_t hmtx_off, hmtx_len;
    std::uint32_t num_hmetrics;
    std::uint64_t cmap;  // offset of the chosen subtable, 0 for none
    std::uint32_t cmap_format;
    std::uint64_t cmap_end;  // end of the 'cmap' table: reads of the subtable stay below it
    std::uint64_t kern_off, kern_len;
    std::uint64_t gpos_off, gpos_len;
    std::uint32_t gpos_lookups[FONT_MAX_GPOS_LOOKUPS];  // ascending, no duplicates
    std::uint64_t gpos_lookup_count;
    // Pair-adjustment subtables of each collected lookup, resolved at open (extension
    // subtables followed); FONT_GPOS_WALK: more than fit, the lookup is walked per query.
    std::uint32_t gpos_subs[FONT_MAX_GPOS_LOOKUPS][FONT_GPOS_SUBS];
    std::uint8_t gpos_sub_count[FONT_MAX_GPOS_LOOKUPS];
    std::int32_t ascender;
    std::int32_t descender;  // positive below the baseline
    std::int32_t line_gap;
    std::uint32_t low_glyphs[256];  // own character map for U+0000..U+00FF
    std::uint64_t low_valid;
    const FontFile* fallback_a;
    const FontFile* fallback_b;
    const FontFallback* fallback;
    std::uint64_t fallback_enabled;
    // The kerning index built at open (font_kern_index_build): the pool slot + 1 in the
    // low 8 bits (0: none) and the slot's generation above. Copies of the record share it.
    std::uint64_t kern_index;
};

// A font per text role: the parsed file followed by a ready flag. The face's address is
// its FontFile's, so every FontFile operation applies to a face.
struct FontFace {
    FontFile file;
    std::uint64_t ready;
};

// --- Reading the image: reads beyond the image yield 0 and never fault.

inline std::uint8_t font_read_u8(const FontFile* f, std::uint64_t off) {
    return off < f->image_len ? f->image[off] : 0;
}
inline std::uint16_t font_read_u16(const FontFile* f, std::uint64_t off) {
    if (off >= f->image_len) return 0;
    const std::uint8_t* p = f->image + off;
    if (f->image_len - off >= 2) return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
    return static_cast<std::uint16_t>(p[0] << 8);
}
inline std::int16_t font_read_i16(const FontFile* f, std::uint64_t off) {
    return static_cast<std::int16_t>(font_read_u16(f, off));
}
inline std::uint32_t font_read_u32(const FontFile* f, std::uint64_t off) {
    if (off >= f->image_len) return 0;
    if (f->image_len - off >= 4) {
        const std::uint8_t* p = f->image + off;
        return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
               static_cast<std::uint32_t>(p[2]) << 8 | p[3];
    }
    return static_cast<std::uint32_t>(font_read_u16(f, off)) << 16 | font_read_u16(f, off + 2);
}
// The same readers under the names the GSUB and GDEF walkers use.
inline std::uint16_t font_u16(const FontFile* f, std::uint64_t off) {
    return font_read_u16(f, off);
}
inline std::uint32_t font_u32(const FontFile* f, std::uint64_t off) {
    return font_read_u32(f, off);
}

bool font_tag_is(const FontFile* f, std::uint64_t off, char c0, char c1, char c2, char c3);
// The first directory record with this tag decides; a table that does not lie wholly
// inside the image is absent.
bool font_table_lookup(const FontFile* f, const char* tag, std::uint64_t* off, std::uint64_t* len);
// As font_table_lookup, but false while the font is not parsed.
bool font_find_table(const FontFile* f, const char* tag, std::uint64_t* off, std::uint64_t* len);

// --- Lifecycle and fallback.

FontFile* font_file_init(FontFile* f);
bool font_open(FontFile* f, const std::uint8_t* image, std::uint64_t len);
void font_set_fallback(FontFile* f, const FontFile* a, const FontFile* b, const FontFallback* fb);
const FontFile* font_fallback_font(const FontFile* f, std::uint32_t id);
std::uint32_t font_no_fallback(std::uint32_t cp, std::uint32_t upem, const FontFallback* self);
extern const FontFallback FONT_NO_FALLBACK;

// --- Metrics, glyphs and kerning, in font units.

std::uint32_t font_units_per_em(const FontFile* f);
std::int32_t font_ascender(const FontFile* f);
std::int32_t font_descender(const FontFile* f);
bool font_has_kerning(const FontFile* f);
// Glyph of a code point from the own character map (0: none); always below numGlyphs.
std::uint32_t font_cmap_lookup(const FontFile* f, std::uint32_t cp);
// As font_cmap_lookup, then the fallback closure for code points from U+00A0 on.
std::uint32_t font_glyph_index(const FontFile* f, std::uint32_t cp);
std::uint32_t font_advance_units(const FontFile* f, std::uint32_t id);
std::int32_t font_kern_units(const FontFile* f, std::uint32_t left, std::uint32_t right);
bool font_glyph_range(const FontFile* f, std::uint32_t index, std::uint64_t* off,
                      std::uint64_t* len);
bool font_glyph_box(const FontFile* f, std::uint32_t id, std::int32_t* x_min, std::int32_t* y_min,
                    std::int32_t* x_max, std::int32_t* y_max);

// Internal steps, public for tests.
void font_pick_cmap(FontFile* f, std::uint64_t cmap_off, std::uint64_t cmap_len);
std::uint32_t font_cmap4(const FontFile* f, std::uint64_t s, std::uint32_t cp);
std::uint32_t font_cmap12(const FontFile* f, std::uint64_t s, std::uint32_t cp);
std::int32_t font_kern_table_pair(const FontFile* f, std::uint32_t left, std::uint32_t right);
void font_gpos_kern_init(FontFile* f);
void font_gpos_plan(FontFile* f);
std::int32_t font_gpos_kern(const FontFile* f, std::uint32_t left, std::uint32_t right);
bool font_gpos_pair(const FontFile* f, std::uint64_t sub, std::uint32_t left, std::uint32_t right,
                    std::int32_t* value);
std::int64_t font_coverage_index(const FontFile* f, std::uint64_t table, std::uint32_t glyph);
std::uint32_t font_class_of(const FontFile* f, std::uint64_t table, std::uint32_t glyph);
// Kerning index: for the 'kern' table, where each left glyph's pairs start; for the
// GPOS pair subtables, each glyph's coverage and classes. Built at open from the
// tables' own sorted order (a table out of order is left to the walk), in memory from
// the page allocator, in a pool of FONT_KERN_SLOTS slots reused round-robin (an index
// whose slot was taken again is no longer used: its font walks the tables again). The
// answers are those of font_kern_table_pair and font_gpos_kern.
constexpr std::uint32_t FONT_KERN_SLOTS = 8;
bool font_kern_index_build(FontFile* f);
// True when the font's kerning goes through its index (both parts or one of them).
bool font_kern_indexed(const FontFile* f);
std::uint32_t font_value_size(std::uint32_t format);
std::int32_t font_value_xadvance(const FontFile* f, std::uint64_t rec, std::uint32_t format);

// --- Faces: pixel results for a size in pixels; a null or unready face answers the
// defaults (unitsPerEm 1000, ascent 0.8 and descent 0.2 of the size, advance the size).

FontFace* font_face_init(FontFace* face);
FontFile* font_face_file(FontFace* face);
bool font_face_ready(const FontFace* face);
std::uint32_t font_face_upem(const FontFace* face);
double font_face_ascent_px(const FontFace* face, double size);
double font_face_descent_px(const FontFace* face, double size);
double font_face_advance_px(const FontFace* face, std::uint32_t cp, double size);
double font_face_kern_px(const FontFace* face, std::uint32_t left, std::uint32_t right,
                         double size);
