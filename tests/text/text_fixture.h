// Shared set-up of the text tests: DejaVu Sans loaded once from Debian's font package
// (font units below are that font's, read with an independent tool), a canvas with a
// painter over it using the face, and helpers for pixels and expected widths.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_gamma.h"
#include "lib/glim/text/text_style.h"

namespace texttest {

constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double UPEM = 2048.0;

// Advances and kerning of DejaVu Sans in font units.
namespace units {
constexpr double A = 1401, V = 1401, T = 1251, o = 1253, dot = 651, space = 651, y = 1212,
                 comma = 651, L = 1141, e = 1260, W = 2025, a = 1255, v = 1212, f = 721, l = 569,
                 p = 1300, b = 1300, c = 1126, d = 1300, x = 1212, H = 1540, I = 604;
constexpr double kAV = -131, kVA = -131, kAT = -159, kTo = -348, ko_dot = -36, kLT = -282,
                 kWa = -131, kTy = -319, kf_dot = -149;
// The glyph 'I' is the rectangle x 201..403, y 0..1493.
constexpr double I_x0 = 201, I_x1 = 403, I_top = 1493;
}  // namespace units

inline double px(double u, double size) {
    return u * size / UPEM;
}

// The face, loaded on first use and kept for the process (faces are never freed).
inline FontFace* dejavu() {
    static std::vector<std::uint8_t> bytes;
    static FontFace face;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::ifstream in(DEJAVU_SANS, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font_face_init(&face);
        if (!bytes.empty() && font_open(&face.file, bytes.data(), bytes.size())) face.ready = 1;
    }
    return face.ready != 0 ? &face : nullptr;
}

inline const std::uint8_t* u8(const char* s) {
    return reinterpret_cast<const std::uint8_t*>(s);
}
inline std::uint64_t len(const char* s) {
    return std::strlen(s);
}

// A canvas of w x h with a painter over it (raster boxes up to the canvas size unless
// given) drawing in DejaVu Sans. Contrast correction is off, as the system sets it.
struct Surface {
    Canvas c;
    Painter p;
    Surface(std::uint64_t w, std::uint64_t h, std::uint64_t rw = 0, std::uint64_t rh = 0) {
        text_gamma_set(0, 0);
        canvas_clear_record(&c);
        EXPECT_TRUE(canvas_alloc(&c, w, h));
        canvas_painter_init(&p);
        EXPECT_TRUE(canvas_painter_open(&p, &c, rw ? rw : w, rh ? rh : h));
        FontFace* f = dejavu();
        EXPECT_NE(f, nullptr) << "font package file missing: " << DEJAVU_SANS;
        canvas_painter_set_font(&p, f);
    }
    ~Surface() {
        while (c.clip_level > 0) canvas_pop_clip(&c);
        canvas_free(&c);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    Painter* P() { return &p; }
    std::uint32_t at(std::uint64_t x, std::uint64_t y) const { return c.pixels[y * c.width + x]; }
    void clear() { std::memset(c.pixels, 0, c.width * c.height * 4); }
    bool same_pixels(const Surface& o) const {
        return c.width == o.c.width && c.height == o.c.height &&
               std::memcmp(c.pixels, o.c.pixels, c.width * c.height * 4) == 0;
    }
    // Number of pixels that differ from another surface.
    std::uint64_t diff_count(const Surface& o) const {
        std::uint64_t n = 0;
        for (std::uint64_t i = 0; i < c.width * c.height; ++i) n += c.pixels[i] != o.c.pixels[i];
        return n;
    }
    // Largest per-channel difference.
    std::uint32_t max_diff(const Surface& o) const {
        std::uint32_t m = 0;
        for (std::uint64_t i = 0; i < c.width * c.height; ++i)
            for (int s = 0; s < 32; s += 8) {
                const int a = (c.pixels[i] >> s) & 0xFF, b = (o.c.pixels[i] >> s) & 0xFF;
                const std::uint32_t d = static_cast<std::uint32_t>(a > b ? a - b : b - a);
                if (d > m) m = d;
            }
        return m;
    }
    bool blank() const {
        for (std::uint64_t i = 0; i < c.width * c.height; ++i)
            if (c.pixels[i] != 0) return false;
        return true;
    }
};

// Pixel word of an opaque colour 0xRRGGBB (bytes R, G, B, A in memory).
constexpr std::uint32_t opaque_px(std::uint32_t rgb) {
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace texttest
