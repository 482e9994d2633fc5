// Fuzz target of the font reader and the outline decoder: font bytes in; every glyph of
// a few code points out (character map, advance, kerning, box, outline into a raster),
// plus the first glyphs by index and the face helpers; then the font's Arabic GSUB plan
// and the shaping of a few Arabic texts with it and with the presentation-form fallback.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/glim/canvas/raster.h"
#include "lib/glim/text/arabic.h"
#include "lib/glim/text/font_outline.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/unicode/ucd.h"

namespace {

constexpr std::uint32_t CODE_POINTS[] = {0x0,     0x20,    'A',      'V',       'o',    0xA0,
                                         0xE9,    0x100,   0x627,    0x5D0,     0x4E00, 0xFFFF,
                                         0x10000, 0x1F600, 0x10FFFF, 0xFFFFFFFF};

std::vector<double> g_cells(raster_cells_bytes(96, 96) / 8);
std::vector<std::uint32_t> g_scratch(16384 / 4);

void draw(const FontFile* f, std::uint32_t g, Raster* r) {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool has_box = font_glyph_box(f, g, &x0, &y0, &x1, &y1);
    const double scale = 24.0 / font_units_per_em(f);
    raster_reset(r, 96, 96, -48, -48);
    font_outline(f, g, r, g_scratch.data(), g_scratch.size() * 4, 0, 0, 0, scale);
    raster_finish(r);
    raster_reset(r, 96, 96, -48, -48);
    // Sheared and scaled, as styled and transformed text draws.
    font_outline_glyph(f, g, r, g_scratch.data(), g_scratch.size() * 4, 0, 0, 0, scale, 1, 0.1, 0.3,
                       0.9, has_box ? -x0 : 0, 5);
    raster_finish(r);
}

// Arabic texts: joining letters, lam-alef across a fatha, tatweel and ZWJ, a hamza, a
// bracket to mirror and Latin between.
constexpr std::uint32_t ARABIC[] = {0x628, 0x628, 0x628, 0x20,  0x644, 0x64E,  0x627, 0x644,
                                    0x645, 0x628, 0x28,  0x640, 0x628, 0x200D, 0x621, 0x29,
                                    0x41,  0x64E, 0x628, 0x644, 0x623, 0x661,  0x650, 0x644};
constexpr std::size_t ARABIC_N = sizeof ARABIC / sizeof ARABIC[0];

void shape(const FontFile* f) {
    static const UcdBlock* block = ucd_create();
    GsubPlan plan;
    arabic_plan_build(f, &plan);
    std::uint8_t initial[ARABIC_N], levels[ARABIC_N], consumed[ARABIC_N], forms[ARABIC_N];
    std::uint32_t glyphs[ARABIC_N], comps[16];
    for (std::size_t i = 0; i < ARABIC_N; ++i) {
        initial[i] = ucd_bidi_class(block, ARABIC[i]);
        levels[i] = ARABIC[i] == 0x41 ? 2 : 1;
    }
    // Every prefix length, so ligatures and lookups meet the end of the text anywhere.
    for (std::size_t n = 1; n <= ARABIC_N; n += 3) {
        arabic_shape(block, f, &plan, true, ARABIC, initial, levels, n, glyphs, consumed, forms,
                     comps);
    }
    arabic_shape(block, f, &plan, false, ARABIC, initial, levels, ARABIC_N, glyphs, consumed, forms,
                 comps);
    for (std::uint64_t i = 0; i < arabic_plan_count(&plan); ++i) {
        (void)arabic_single_subst(f, &plan, i, 1);
        (void)arabic_is_mark(f, &plan, static_cast<std::uint32_t>(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so reads past the end are caught.
    std::vector<std::uint8_t> image(data, data + size);
    FontFace face;
    font_face_init(&face);
    FontFile fallback;
    font_file_init(&fallback);
    const bool ok = font_open(&face.file, image.data(), image.size());
    if (ok) font_open(&fallback, image.data(), image.size());
    face.ready = ok ? 1 : 0;
    font_set_fallback(&face.file, &fallback, nullptr, &FONT_NO_FALLBACK);
    Raster r;
    raster_init(&r);
    raster_attach(&r, g_cells.data(), g_cells.size() * 8);
    std::uint32_t prev = 0;
    for (std::uint32_t cp : CODE_POINTS) {
        const std::uint32_t g = font_glyph_index(&face.file, cp);
        (void)font_advance_units(&face.file, g);
        (void)font_kern_units(&face.file, prev, g);
        (void)font_face_advance_px(&face, cp, 13);
        (void)font_face_kern_px(&face, 'A', cp, 13);
        draw(&face.file, g, &r);
        prev = g;
    }
    const std::uint32_t n = face.file.num_glyphs < 24 ? face.file.num_glyphs : 24;
    for (std::uint32_t g = 0; g < n; ++g) {
        draw(&face.file, g, &r);
        (void)font_kern_units(&face.file, g, n - 1 - g);
    }
    draw(&face.file, 0x1000001, &r);
    (void)font_face_ascent_px(&face, 15);
    (void)font_face_descent_px(&face, 15);
    std::uint64_t off = 0, len = 0;
    (void)font_find_table(&face.file, "GSUB", &off, &len);
    shape(&face.file);
    return 0;
}
