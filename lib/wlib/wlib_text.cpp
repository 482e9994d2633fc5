// wlib text: UTF-8 iteration, glyph blits into the band, measuring and hit testing.
#include "lib/wlib/wlib_text.h"

#include "lib/base/num.h"
#include "lib/glyph_cache/gcache.h"
#include "lib/wlib/band.h"
#include "lib/wlib/display.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u64 REPLACEMENT = 0xFFFD;

u64 byte_at(const char* t, u64 i) {
    // The unsigned cast keeps bytes from 0x80 up from being sign-extended into huge values.
    return static_cast<unsigned char>(t[i]);
}

// Walks the code points of a text: kerning before each one but the first, then the glyph.
struct Walker {
    u64 font, size;
    const char* text;
    u64 length;
    u64 pos = 0;  // offset of the next code point
    // 64 units make one pixel. next() adds only the kerning; the caller adds the glyph's advance,
    // and must do so before the following call.
    i64 pen = 0;  // 26.6
    u64 prev = 0;
    bool first = true;

    // Decodes the next code point into *cp (starting at *start); false at the end.
    bool next(u64* cp, u64* start) {
        if (text == nullptr || pos >= length) return false;
        u64 n = 1;
        const u64 c = wlib_utf8_decode(text, length, pos, &n);
        // A zero code point ends the text like its length does, and pos stays on it.
        if (c == 0) return false;
        *start = pos;
        pos += n;
        if (!first) pen = num_wrap_add(pen, gcache_kern(font, size, prev, c));
        first = false;
        prev = c;
        *cp = c;
        return true;
    }
};

i64 px_of(i64 pen) {
    // Drops the fraction: a pen of 100 is pixel 1.
    return num_sar(pen, 6);
}
u64 clamp_px(i64 v) {
    return v < 0 ? 0 : static_cast<u64>(v);
}

}  // namespace

u64 wlib_utf8_decode(const char* text, u64 length, u64 i, u64* n) {
    *n = 1;
    const u64 b0 = byte_at(text, i);
    if (b0 < 0x80) return b0;
    u64 need = 0, cp = 0, lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        // These narrowed ranges for the second byte reject overlong forms (E0, F0), surrogates
        // (ED) and values above 0x10FFFF (F4).
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return REPLACEMENT;
    }
    for (u64 k = 1; k <= need; ++k) {
        // On a failure *n covers only the bytes accepted so far, so decoding resumes at the
        // offending one: E2 82 41 gives a replacement of length 2, then the letter A.
        if (i + k >= length) return REPLACEMENT;
        const u64 b = byte_at(text, i + k);
        if (b < lo || b > hi) return REPLACEMENT;
        // Only the first continuation byte has a narrowed range.
        lo = 0x80;
        hi = 0xBF;
        // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = cp << 6 | (b & 0x3F);
        *n = k + 1;
    }
    return cp;
}

void gcache_blit(i64 s, i64 pen_x, i64 baseline, u64 colour) {
    const GlyphSlot* g = gcache_slot(s);
    if (g == nullptr || g->width == 0 || g->height == 0 || g->pixels == nullptr) return;
    for (u64 i = 0; i < g->height; ++i) {
        const i64 y = baseline - g->top + static_cast<i64>(i);
        // Glyph parts left of or above the band's origin are skipped before the coordinates become
        // unsigned.
        if (y < 0) continue;
        for (u64 j = 0; j < g->width; ++j) {
            const i64 x = pen_x + g->left + static_cast<i64>(j);
            if (x < 0) continue;
            const u64 c = g->pixels[i * g->width + j];
            if (c == 0) continue;
            const auto ux = static_cast<u64>(x), uy = static_cast<u64>(y);
            band_put_px(ux, uy, band_blend(band_get_px(ux, uy), colour, c));
        }
    }
}

u64 wlib_text_draw(u64 font, u64 size, u64 x, u64 baseline, const char* text, u64 length,
                   u64 colour) {
    Walker w{font, size, text, length};
    w.pen = static_cast<i64>(x) * 64;
    u64 cp = 0, start = 0;
    while (w.next(&cp, &start)) {
        const i64 s = gcache_lookup(font, size, cp);
        // A missing glyph is skipped without an advance. The measuring functions do the same, so
        // drawn and measured widths agree.
        if (s < 0) continue;
        gcache_blit(s, px_of(w.pen), static_cast<i64>(baseline), colour);
        w.pen = num_wrap_add(w.pen, gcache_slot(s)->advance);
    }
    const u64 end = clamp_px(px_of(w.pen));
    if (end > x) {
        const u64 asc = wlib_text_ascent(font, size);
        // Stops at 0 when the text reaches the top edge. Otherwise baseline 20 and ascent 12 give
        // 7, one pixel of margin.
        const u64 top = asc + 1 >= baseline ? 0 : baseline - asc - 1;
        band_mark_ink_opaque(x, top, end - x + 1, wlib_line_height(size) + 2);
    }
    return end;
}

u64 wlib_text_width(u64 font, u64 size, const char* text, u64 length) {
    Walker w{font, size, text, length};
    u64 cp = 0, start = 0;
    while (w.next(&cp, &start)) {
        const i64 s = gcache_lookup(font, size, cp);
        if (s >= 0) w.pen = num_wrap_add(w.pen, gcache_slot(s)->advance);
    }
    return clamp_px(px_of(w.pen));
}

u64 wlib_text_x_at(u64 font, u64 size, const char* text, u64 length, u64 offset) {
    Walker w{font, size, text, length};
    u64 cp = 0, start = 0;
    while (w.next(&cp, &start)) {
        // Tested after the kerning was added, so the result is where the glyph really starts. An
        // offset inside a character, or at the end, never matches and gives the end of the text.
        if (start == offset) return clamp_px(px_of(w.pen));
        const i64 s = gcache_lookup(font, size, cp);
        if (s >= 0) w.pen = num_wrap_add(w.pen, gcache_slot(s)->advance);
    }
    return clamp_px(px_of(w.pen));
}

u64 wlib_text_fit(u64 font, u64 size, const char* text, u64 length, u64 x) {
    Walker w{font, size, text, length};
    u64 cp = 0, start = 0;
    while (w.next(&cp, &start)) {
        const i64 s = gcache_lookup(font, size, cp);
        if (s >= 0) w.pen = num_wrap_add(w.pen, gcache_slot(s)->advance);
        // Returns the start of the first character whose right edge passes x, so the text before
        // it fits.
        if (px_of(w.pen) > static_cast<i64>(x)) return start;
    }
    // pos falls short of length if the walk met a zero code point; the text ends there.
    return w.pos < length ? w.pos : length;
}

u64 wlib_text_ascent(u64 font, u64 size) {
    // The letter l stands for the ascent of the whole font; without its glyph the size is used.
    const i64 s = gcache_lookup(font, size, 'l');
    if (s < 0) return size;
    const i64 top = gcache_slot(s)->top;
    return top < 0 ? 0 : static_cast<u64>(top);
}

u64 wlib_line_height(u64 size) {
    // A quarter is added in whole pixels: size 14 gives 17.
    return size + size / 4;
}

u64 wlib_digit_width(u64 size) {
    const i64 s = gcache_lookup(1, size, '0');
    if (s < 0) return size;
    // Adding 63 rounds up to a whole pixel: an advance of 449 gives 8, not 7.
    return clamp_px(num_sar(num_wrap_add(gcache_slot(s)->advance, 63), 6));
}

void wlib_text_reset_state() {}
