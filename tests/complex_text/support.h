// Shared pieces of the complex-text tests: the Unicode block, fonts from Debian's font
// packages or made by the sfnt builder, and UTF-8 decoding of test strings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/unicode/ucd.h"
#include "lib/glim/text/unicode/utf8.h"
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

}  // namespace ctest
