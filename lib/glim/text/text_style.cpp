/*
 * Builds text style records by value and turns them, with a painter's current font, into pixel
 * metrics for one code point at a time. A caller starts from text_style_init, applies builders,
 * then walks the text: text_next_cp finds the successor, and text_advance_px combines the glyph
 * advance, the spacing and the result of text_kern_px. Kerning lookups go through a memo shared by
 * all painters, the one piece of state kept between calls.
 */
#include "lib/glim/text/text_style.h"

#include "lib/glim/canvas/utf8.h"
#include "lib/glim/text/font_reader.h"

// Zeroing comes first because it would wipe the fields set after it. The zero line height leaves
// the choice to the font, and the zero flags keep outline, shadow and gradient off.
TextStyle* text_style_init(TextStyle* style, double size) {
    *style = TextStyle{};
    style->size = size;
    style->kerning = 1;
    style->weight = 400;
    return style;
}

// Each builder copies the whole source first, so dst == src works.
TextStyle* text_style_with_letter_spacing(TextStyle* dst, const TextStyle* src, double px) {
    TextStyle s = *src;
    s.letter_spacing = px;
    *dst = s;
    return dst;
}

TextStyle* text_style_with_word_spacing(TextStyle* dst, const TextStyle* src, double px) {
    TextStyle s = *src;
    s.word_spacing = px;
    *dst = s;
    return dst;
}

TextStyle* text_style_with_kerning(TextStyle* dst, const TextStyle* src, bool on) {
    TextStyle s = *src;
    s.kerning = on ? 1 : 0;
    *dst = s;
    return dst;
}

TextStyle* text_style_with_weight(TextStyle* dst, const TextStyle* src, std::uint64_t weight) {
    TextStyle s = *src;
    s.weight = weight;
    *dst = s;
    return dst;
}

TextStyle* text_style_with_italic(TextStyle* dst, const TextStyle* src, std::uint64_t italic) {
    TextStyle s = *src;
    s.italic = italic;
    *dst = s;
    return dst;
}

TextStyle* text_style_with_line_height(TextStyle* dst, const TextStyle* src, double px) {
    TextStyle s = *src;
    s.line_height = px;
    *dst = s;
    return dst;
}

TextStyle* text_style_with_outline(TextStyle* dst, const TextStyle* src, std::uint32_t colour,
                                   double width) {
    TextStyle s = *src;
    s.outline_colour = colour;
    s.outline_width = width;
    // The flag is separate from the values, so a colour or width of 0 still leaves the outline
    // switched on.
    s.outline_on = 1;
    *dst = s;
    return dst;
}

TextStyle* text_style_with_shadow(TextStyle* dst, const TextStyle* src, std::uint32_t colour,
                                  double dx, double dy) {
    TextStyle s = *src;
    s.shadow_colour = colour;
    s.shadow_dx = dx;
    s.shadow_dy = dy;
    s.shadow_on = 1;
    *dst = s;
    return dst;
}

TextStyle* text_style_with_direction(TextStyle* dst, const TextStyle* src, std::uint32_t mode) {
    TextStyle s = *src;
    s.direction = mode;
    *dst = s;
    return dst;
}

TextStyle* text_style_with_gradient(TextStyle* dst, const TextStyle* src, std::uint32_t colour) {
    TextStyle s = *src;
    s.gradient_colour = colour;
    s.gradient_on = 1;
    *dst = s;
    return dst;
}

double text_line_height(const Painter* p, const TextStyle* style) {
    // A positive height is used as it stands, without scaling by the size or asking the font.
    if (style->line_height > 0.0) return style->line_height;
    const FontFace* face = p != nullptr ? p->font : nullptr;
    return font_face_ascent_px(face, style->size) + font_face_descent_px(face, style->size);
}

namespace {

// Pair kerning in font units, remembered per face and code-point pair: measuring and
// drawing ask the same pairs again and again, and a font's answer never changes (the
// image pointer tells a face loaded anew at the same place). Direct-mapped.
constexpr std::uint64_t KERN_MEMO_SLOTS = 2048;
// One memo slot. The pair 0x41, 0x56 is stored as 0x4100000056. Another pair landing on the same
// slot overwrites it, so a collision costs a repeated lookup, not a wrong answer.
struct KernMemo {
    const FontFace* face;
    const std::uint8_t* image;
    std::uint64_t pair;  // left << 32 | right
    std::int64_t units;
};
KernMemo g_kern_memo[KERN_MEMO_SLOTS];

std::int64_t kern_units(const FontFace* face, std::uint32_t left, std::uint32_t right) {
    const std::uint64_t pair = std::uint64_t{left} << 32 | right;
    std::uint64_t h = (pair ^ reinterpret_cast<std::uintptr_t>(face)) * 0x9E3779B97F4A7C15ull;
    // The shift keeps the top 11 bits of the product, 0 to 2047, which is the index range of 2048
    // slots. A different slot count needs a matching shift.
    KernMemo& m = g_kern_memo[h >> 53];
    // The whole key is compared because different keys can share a slot. Slots not yet written
    // hold a null face and so count as empty.
    if (m.face == face && m.image == face->file.image && m.pair == pair && m.face != nullptr)
        return m.units;
    const FontFile* f = &face->file;
    const std::int64_t k =
        font_kern_units(f, font_glyph_index(f, left), font_glyph_index(f, right));
    m = KernMemo{face, f->image, pair, k};
    return k;
}

}  // namespace

double text_kern_px(const Painter* p, const TextStyle* style, std::uint32_t left,
                    std::uint32_t right) {
    if (style->kerning == 0) return 0.0;
    const FontFace* face = p != nullptr ? p->font : nullptr;
    // As font_face_kern_px, with the font units remembered.
    if (!font_face_ready(face) || !font_has_kerning(&face->file)) return 0.0;
    const std::int32_t k = static_cast<std::int32_t>(kern_units(face, left, right));
    // Multiplying by the double size first keeps the fraction: -80 units at size 16 with 1000
    // units per em give -1.28 pixels.
    return k * style->size / face->file.units_per_em;
}

double text_advance_px(const Painter* p, const TextStyle* style, std::uint32_t c,
                       std::uint32_t next) {
    double a = font_face_advance_px(p != nullptr ? p->font : nullptr, c, style->size);
    if (c == 0x20) a += style->word_spacing;
    // The last character gets its word spacing but no kerning or letter spacing. A space with
    // advance 4, word spacing 2 and letter spacing 1 is 7 wide before an unkerned successor and 6
    // at the end.
    if (next == 0) return a;
    return a + text_kern_px(p, style, c, next) + style->letter_spacing;
}

std::uint32_t text_next_cp(const std::uint8_t* data, std::uint64_t len, std::uint64_t pos,
                           std::uint64_t char_len) {
    const std::uint64_t at = pos + char_len;
    // The first test catches a sum that wrapped around, which would otherwise pass as a small
    // valid offset.
    if (at < pos || at >= len) return 0;
    std::uint64_t n = 0;
    return utf8_decode_at(data, len, at, &n);
}
