/*
 * Answers two questions for the glyph cache: the coverage bitmap of a code point, and the kerning
 * of a code-point pair. Both callbacks start the font system on demand, turn the role into a font
 * slot and map code points to glyph ids in that slot's font. Bitmaps may switch to a fallback
 * font, while kerning stays within the role's own. Advances and kerning share one fixed-point
 * conversion to 26.6, whereas bitmap bounds use a double scale and round outward.
 */
#include "lib/glim/text/font_source.h"

#include <cstring>

#include "lib/base/num.h"
#include "lib/glim/text/font_files.h"
#include "lib/glim/text/font_outline.h"

const GlyphClosure FONT_GLYPH_CLOSURE = {font_glyph_cb};
const KernClosure FONT_KERN_CLOSURE = {font_kern_cb};

bool font_install_wlib() {
    if (!font_system_init()) return false;
    gcache_set_raster(&FONT_GLYPH_CLOSURE, &FONT_KERN_CLOSURE);
    return true;
}

bool font_is_zero_width(std::uint64_t cp) {
    switch (cp) {
        case 0x200B:
        case 0x200C:
        case 0x200D:
        case 0x2060:
        case 0xFE0E:
        case 0xFE0F:
        case 0xFEFF:
            return true;
        default:
            return false;
    }
}

std::int64_t font_floor(double v) {
    const std::int64_t i = num_f64_to_i64(v);
    // Converting -2.5 gives -2, which lies above the input, so one is subtracted to reach -3. The
    // INT64_MIN test keeps that subtraction from overflowing.
    return static_cast<double>(i) > v && i > INT64_MIN ? i - 1 : i;
}

std::int64_t font_ceil(double v) {
    const std::int64_t i = num_f64_to_i64(v);
    return static_cast<double>(i) < v && i < INT64_MAX ? i + 1 : i;
}

void font_put_word(std::uint8_t* at, std::uint64_t value) {
    std::memcpy(at, &value, 8);
}

std::uint64_t font_scale16(const FontFile* f, std::uint64_t size) {
    const std::uint64_t upem = font_units_per_em(f);
    return upem == 0 ? 0 : size * 65536 / upem;
}

std::int64_t font_mul_shift10(std::int64_t value, std::uint64_t factor) {
    // The factor has 16 fraction bits and the result 6, hence the shift by 10. At size 16 and 2048
    // units per em the factor is 512, so 1024 units give 512, or 8 pixels. Negative values round
    // down, not toward zero.
    return num_sar(num_wrap_mul(value, static_cast<std::int64_t>(factor)), 10);
}

std::uint64_t font_glyph_cb(std::uint64_t role, std::uint64_t size, std::uint64_t cp,
                            std::uint8_t* out, std::uint64_t capacity, const GlyphClosure*) {
    if (!font_system_init() || size < 1 || size > FONT_GLYPH_MAX_SIZE ||
        capacity < FONT_GLYPH_HEADER_BYTES || out == nullptr) {
        return 0;
    }
    const std::int64_t slot = font_role_slot(role);
    if (slot < 0) return 0;
    const FontFile* f = font_slot(static_cast<std::uint64_t>(slot));
    // Clamping keeps a wide value from wrapping onto a real character: 0x100000041 would otherwise
    // become 'A'.
    const std::uint32_t cp32 = cp > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(cp);
    std::uint32_t g = font_cmap_lookup(f, cp32);
    if (g == 0) {
        const std::int64_t fb = font_fallback_slot(role, cp32);
        if (fb >= 0) {
            // From here the advance, scale and outline must all come from the font that owns the
            // glyph id. With no fallback and no zero-width match, glyph 0 of the role's font is
            // drawn.
            f = font_slot(static_cast<std::uint64_t>(fb));
            g = font_cmap_lookup(f, cp32);
        } else if (font_is_zero_width(cp)) {
            std::memset(out, 0, FONT_GLYPH_HEADER_BYTES);
            return FONT_GLYPH_HEADER_BYTES;
        }
    }
    const std::int64_t advance = font_mul_shift10(font_advance_units(f, g), font_scale16(f, size));
    const double scale = static_cast<double>(size) / font_units_per_em(f);
    std::int64_t left = 0, top = 0, width = 0, height = 0;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (font_glyph_box(f, g, &x0, &y0, &x1, &y1) && x1 > x0 && y1 > y0) {
        // With scale 0.016, x from 50 to 480 spans 0.8 to 7.68, giving left 0 and width 8.
        left = font_floor(x0 * scale);
        top = font_ceil(y1 * scale);
        width = font_ceil(x1 * scale) - left;
        height = top - font_floor(y0 * scale);
    }
    if (width < 0 || height < 0 || width > 256 || height > 256) return 0;
    const std::uint64_t w = static_cast<std::uint64_t>(width);
    const std::uint64_t h = static_cast<std::uint64_t>(height);
    const std::uint64_t n = w * h;
    if (n + FONT_GLYPH_HEADER_BYTES > capacity) return 0;
    if (n > 0) {
        Raster* r = font_raster();
        if (!raster_reset(r, w, h, static_cast<double>(left), static_cast<double>(-top))) return 0;
        if (!font_outline(f, g, r, font_outline_scratch(), FONT_SCRATCH_BYTES, 0, 0.0, 0.0,
                          scale)) {
            return 0;
        }
        if (!raster_finish_bytes(r, out + FONT_GLYPH_HEADER_BYTES, w)) return 0;
    }
    // The header is written last, so a failed render leaves it untouched.
    font_put_word(out, w);
    font_put_word(out + 8, h);
    font_put_word(out + 16, static_cast<std::uint64_t>(left));
    font_put_word(out + 24, static_cast<std::uint64_t>(top));
    font_put_word(out + 32, static_cast<std::uint64_t>(advance));
    font_put_word(out + 40, n);
    return n + FONT_GLYPH_HEADER_BYTES;
}

std::int64_t font_kern_cb(std::uint64_t role, std::uint64_t size, std::uint64_t left,
                          std::uint64_t right, const KernClosure*) {
    if (!font_system_init()) return 0;
    const std::int64_t slot = font_role_slot(role);
    if (slot < 0) return 0;
    const FontFile* f = font_slot(static_cast<std::uint64_t>(slot));
    if (left > 0xFFFFFFFFu || right > 0xFFFFFFFFu) return 0;
    const std::uint32_t gl = font_cmap_lookup(f, static_cast<std::uint32_t>(left));
    const std::uint32_t gr = font_cmap_lookup(f, static_cast<std::uint32_t>(right));
    if (gl == 0 || gr == 0) return 0;
    return font_mul_shift10(font_kern_units(f, gl, gr), font_scale16(f, size));
}
