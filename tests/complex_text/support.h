// Shared pieces of the complex-text tests: the Unicode block, fonts from Debian's font
// packages or made by the sfnt builder, and UTF-8 decoding of test strings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_gamma.h"
#include "lib/glim/unicode/ucd.h"
#include "lib/glim/unicode/utf8.h"
#include "tests/fonts/sfnt_builder.h"

namespace ctest {

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* NOTO_ARABIC = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";

// One property block for the whole test program.
inline const UcdBlock* block() {
    static UcdBlock* b = ucd_create();
    return b;
}

inline sfnt::Bytes must_read(const char* path) {
    sfnt::Bytes b = sfnt::read_file(path);
    EXPECT_FALSE(b.empty()) << "font package file missing: " << path;
    return b;
}

// A parsed face over its own copy of the image.
struct Font {
    sfnt::Bytes image;
    FontFace face;
    bool ok;
    explicit Font(sfnt::Bytes b) : image(std::move(b)) {
        font_face_init(&face);
        ok = font_open(&face.file, image.data(), image.size());
        face.ready = ok ? 1 : 0;
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    const FontFile* f() const { return &face.file; }
    std::uint32_t glyph(std::uint32_t cp) const { return font_glyph_index(&face.file, cp); }
};

inline std::vector<std::uint32_t> decode(const std::string& s) {
    std::vector<std::uint32_t> cps;
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    for (std::uint64_t i = 0; i < s.size();) {
        std::uint32_t len = 1;
        cps.push_back(utf8_decode_strict(p, s.size(), i, &len));
        i += len;
    }
    return cps;
}

// Faces kept for the whole test program (painters hold them by address).
inline FontFace* face_of(const std::string& path) {
    static std::map<std::string, Font*> fonts;
    Font*& f = fonts[path];
    if (f == nullptr) f = new Font(must_read(path.c_str()));
    return f->ok ? &f->face : nullptr;
}
inline FontFace* dejavu() {
    static FontFace* f = face_of(DEJAVU);
    return f;
}
inline FontFace* noto() {
    static FontFace* f = face_of(NOTO_ARABIC);
    return f;
}

// A canvas with a painter over it drawing with a face; contrast correction off, as the
// system sets it.
struct Surface {
    Canvas c;
    Painter p;
    Surface(std::uint64_t w, std::uint64_t h, FontFace* face) {
        text_gamma_set(0, 0);
        canvas_clear_record(&c);
        EXPECT_TRUE(canvas_alloc(&c, w, h));
        canvas_painter_init(&p);
        EXPECT_TRUE(canvas_painter_open(&p, &c, w, h));
        canvas_painter_set_font(&p, face);
    }
    ~Surface() { canvas_free(&c); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    Painter* P() { return &p; }
    std::uint32_t alpha(std::uint64_t x, std::uint64_t y) const {
        return c.pixels[y * c.width + x] >> 24;
    }
    void clear() {
        for (std::uint64_t i = 0; i < c.width * c.height; ++i) c.pixels[i] = 0;
    }
    // Leftmost and rightmost columns with ink; -1, -1 when blank.
    std::pair<std::int64_t, std::int64_t> ink_columns() const {
        std::int64_t lo = -1, hi = -1;
        for (std::uint64_t x = 0; x < c.width; ++x) {
            for (std::uint64_t y = 0; y < c.height; ++y) {
                if (alpha(x, y) == 0) continue;
                if (lo < 0) lo = static_cast<std::int64_t>(x);
                hi = static_cast<std::int64_t>(x);
                break;
            }
        }
        return {lo, hi};
    }
    bool same_columns(const Surface& o, std::uint64_t x0, std::uint64_t x1) const {
        for (std::uint64_t y = 0; y < c.height; ++y)
            for (std::uint64_t x = x0; x < x1 && x < c.width; ++x)
                if (c.pixels[y * c.width + x] != o.c.pixels[y * o.c.width + x]) return false;
        return true;
    }
    bool same_pixels(const Surface& o) const { return same_columns(o, 0, c.width); }
};

inline const std::uint8_t* u8(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

}  // namespace ctest
