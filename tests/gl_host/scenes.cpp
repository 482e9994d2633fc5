/*
 * Draws a fixed table of pictures and measures how far two renderings of one are apart. A scene is
 * a function over a painter, with a size and a tolerance, so the same drawing calls serve the CPU
 * canvas and the GPU backend. SceneCanvas prepares canvas and painter, the caller runs the scene's
 * function and takes the pixels, and compare turns two such pixel arrays into a Diff to hold
 * against the tolerance. The table, the loaded font and the text gamma are shared by the whole
 * process.
 */
#include "tests/gl_host/scenes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "lib/glim/canvas/effect.h"
#include "lib/glim/canvas/effect_layer.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/canvas/xform.h"
#include "lib/glim/canvas/xform_draw.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_gamma.h"
#include "lib/glim/text/text_style.h"

namespace glhost {

namespace {

const std::uint8_t* u8(const char* s) {
    return reinterpret_cast<const std::uint8_t*>(s);
}

// The length comes from strlen, so `s` has to end in a zero byte.
void text(Painter* p, const TextStyle* st, std::uint32_t colour, const char* s, double x,
          double y) {
    text_draw(p, st, colour, u8(s), std::strlen(s), 0, x, y, 0.0);
}

// --- The scenes.

void rects(Painter* p) {
    // Colours here are 0xAARRGGBB, while canvas pixels hold R in the low byte. The fractional
    // edges are deliberate input: 10.25 + 50.25 = 60.5, so column 10 is covered by 0.75 and column
    // 60 by 0.5.
    shape_fill_rect(p, 0xFF2563EB, 10.25, 8.5, 50.25, 32.25);
    shape_fill_rect(p, 0x802E7D32, 40.6, 20.3, 49.5, 50.6);
    shape_fill_rect(p, 0xC0E11D48, 120.75, 30.25, 100.5, 0.5);  // half a row tall
    shape_fill_rect(p, 0x60000000, 100.2, 10.0, 0.3, 90.0);     // a third of a column
    shape_fill_rect(p, 0x33FFFFFF, 5.5, 60.5, 220.0, 40.0);     // faint, over the rest
    shape_fill_rect(p, 0xFF101010, 130.125, 50.875, 60.5, 30.5);
    // Tints the whole scene, so even bare background counts as ink (its blue falls from 244 to
    // about 213). The ink count therefore says little here; the mean and the maximum judge this
    // scene.
    shape_fill_rect(p, 0x20FF8800, 0.0, 0.0, 240.0, 120.0);
}

void rrect_fill(Painter* p) {
    shape_fill_rrect(p, 0xFF0F766E, 8.5, 8.25, 60.0, 40.5, 6.0);
    shape_fill_rrect(p, 0xFFB91C1C, 80.3, 10.7, 50.0, 50.0, 100.0);  // a circle
    shape_fill_rrect(p, 0xA01D4ED8, 110.6, 30.2, 90.0, 60.0, 14.5);  // over the circle
    shape_fill_rrect(p, 0xFF374151, 10.0, 70.0, 80.0, 30.0, 2.5);
    // The radius is exactly half the height (25.5 / 2), so the ends are half circles with no
    // straight side between the arcs.
    shape_fill_rrect(p, 0x80F59E0B, 150.25, 80.75, 70.5, 25.5, 12.75);
    shape_fill_rrect(p, 0xFF000000, 205.4, 8.6, 8.0, 60.0, 3.9);
}

void rrect_stroke(Painter* p) {
    shape_stroke_rrect(p, 0xFF1E293B, 8.5, 8.5, 70.0, 40.0, 8.0, 1.0);
    shape_stroke_rrect(p, 0xFF7C3AED, 90.25, 8.75, 60.0, 44.0, 12.0, 1.5);
    shape_stroke_rrect(p, 0xC0DC2626, 160.0, 10.0, 70.0, 40.0, 4.0, 6.0);  // wider than r
    shape_stroke_rrect(p, 0xFF0891B2, 10.3, 62.6, 100.0, 48.0, 24.0, 3.0);
    shape_stroke_rrect(p, 0x80000000, 120.0, 60.0, 110.0, 50.0, 0.0, 2.25);  // square corners
    // Twice the border, 20, is more than the side of 16, so no hole is left inside.
    shape_stroke_rrect(p, 0xFF15803D, 200.5, 70.5, 16.0, 16.0, 8.0, 10.0);   // all border
}

void rrect_gradient(Painter* p) {
    shape_gradient_rrect(p, 0xFF1D4ED8, 0xFFDB2777, 8.5, 8.5, 100.0, 45.0, 10.0, 1.0, 0.0);
    shape_gradient_rrect(p, 0xFFFACC15, 0xFF0F172A, 120.25, 8.25, 110.0, 45.0, 16.0, 0.0, 1.0);
    // Both ends have the same red, green and blue; only the alpha runs, from 0xFF to 0x40.
    shape_gradient_rrect(p, 0xFF22C55E, 0x4022C55E, 8.0, 64.0, 100.0, 48.0, 6.0, 0.7, 0.7);
    shape_gradient_rrect(p, 0xC0FFFFFF, 0xFF9333EA, 120.6, 64.4, 110.0, 46.0, 23.0, -1.0, 0.5);
}

// Cards as the toolkit draws them: a soft shadow under a white rounded panel with a
// hairline border.
void shadow_card(Painter* p) {
    // The shadow goes first so that the panel covers its middle; drawn after the panel it would
    // darken the white.
    effect_shadow_rrect(p, 0x50000000, 16.0, 14.0, 90.0, 70.0, 12.0, 4.0, 16.0);
    shape_fill_rrect(p, 0xFFFFFFFF, 16.0, 14.0, 90.0, 70.0, 12.0);
    shape_stroke_rrect(p, 0x1F000000, 16.0, 14.0, 90.0, 70.0, 12.0, 1.0);
    effect_shadow_rrect(p, 0x30020617, 130.5, 20.25, 90.0, 60.0, 8.0, 8.0, 24.0);
    shape_fill_rrect(p, 0xFFF8FAFC, 130.5, 20.25, 90.0, 60.0, 8.0);
    shape_stroke_rrect(p, 0x33000000, 130.5, 20.25, 90.0, 60.0, 8.0, 1.0);
    // No panel follows this one, so the middle of the shadow is compared too. Its radius of 40 is
    // far more than half the height of 10.
    effect_shadow_rrect(p, 0x60000000, 60.0, 100.0, 120.0, 10.0, 40.0, 2.0, 6.0);
}

void text_13(Painter* p) {
    TextStyle st;
    text_style_init(&st, 13.0);
    text(p, &st, 0xFF111827, "The quick brown fox jumps over the lazy dog.", 6.0, 18.0);
    text(p, &st, 0xFF1D4ED8, "Notes, Text Editor, notes.txt 0123456789", 6.3, 38.0);
    // The dark strip covers rows 48 to 80 and has to be painted before the light text at y 68,
    // which would otherwise be hidden under it.
    shape_fill_rect(p, 0xFF1F2937, 0.0, 48.0, 320.0, 32.0);
    text(p, &st, 0xFFF9FAFB, "Light on dark: Files, Settings, Terminal", 8.0, 68.0);
    text(p, &st, 0x99111827, "Translucent grey text, kerning AV To Wa", 6.0, 96.0);
}

void text_20(Painter* p) {
    TextStyle st;
    text_style_init(&st, 20.0);
    text(p, &st, 0xFF0F172A, "Start menu: pinned apps", 6.0, 26.0);
    text(p, &st, 0xFFB45309, "Recommended 12:45", 6.6, 56.0);
    TextStyle sh;
    text_style_with_shadow(&sh, &st, 0x66000000, 1.0, 2.0);
    text(p, &sh, 0xFF2563EB, "Shadowed heading", 6.0, 88.0);
}

// One glyph with the pen on whole pixels: phase 0 on the GPU, as the CPU draws it.
void glyph_whole(Painter* p) {
    TextStyle st;
    text_style_init(&st, 20.0);
    // Each glyph is a call of its own: within one string, the advance of the first glyph could
    // leave the next on a fractional pen, and the strict tolerance of this scene would no longer
    // apply.
    text_draw_styled(p, &st, 0xFF000000, u8("g"), 1, false, 10.0, 30.0, 12.0);
    text_draw_styled(p, &st, 0xFF7F1D1D, u8("A"), 1, false, 30.0, 30.0, 14.0);
    text_draw_styled(p, &st, 0xFF000000, u8("@"), 1, false, 50.0, 30.0, 17.0);
}

void rotated(Painter* p) {
    XformStack s;
    xform_stack_init(&s);
    // The pivot is the rectangle's own centre (20 + 80 / 2, 35 + 50 / 2), so it turns in place.
    xform_stack_rotate_about(&s, 30.0, 60.0, 60.0);
    xform_fill_rrect(p, &s, 0xFF0369A1, 20.0, 35.0, 80.0, 50.0, 10.0);
    // Starts again from no rotation; otherwise the -12 degrees would be combined with the 30
    // above.
    xform_stack_init(&s);
    xform_stack_rotate_about(&s, -12.0, 170.0, 60.0);
    xform_fill_rrect(p, &s, 0xB0BE123C, 120.5, 30.5, 100.0, 60.0, 18.0);
    // Takes no transform stack: the four corners are given directly.
    xform_fill_quad(p, 0xFF4D7C0F, 10.0, 110.0, 60.0, 95.0, 110.0, 112.0, 40.0, 118.0);
}

// A group faded as one picture: the overlap of the two shapes is not darker.
void layer(Painter* p) {
    if (effect_layer_push(p, 10.0, 10.0, 200.0, 100.0, 2.0)) {
        shape_fill_rrect(p, 0xFFDC2626, 20.0, 20.0, 100.0, 70.0, 12.0);
        shape_fill_rrect(p, 0xFF2563EB, 80.5, 40.5, 110.0, 60.0, 20.0);
        shape_fill_rect(p, 0xFF111111, 30.0, 50.0, 140.0, 6.0);
    }
    // The pop stands outside the `if`, so it runs whether or not the push succeeded; only the
    // drawing depends on the push. 128 of 255 fades the group to about half.
    effect_layer_pop(p, 128);
    if (effect_layer_push(p, 150.0, 5.0, 80.0, 40.0, 0.0)) {
        shape_stroke_rrect(p, 0xFF065F46, 152.0, 8.0, 70.0, 30.0, 8.0, 3.0);
    }
    effect_layer_pop(p, 200);
}

// Wider than the coverage stream (2,048): a rounded bar turned by half a degree.
void wide(Painter* p) {
    XformStack s;
    xform_stack_init(&s);
    // Turned about its centre, the bar's ends move by 1040 * sin(0.5 degrees), about 9 rows. It
    // then spans roughly rows 9 to 55 and stays inside the canvas height of 64.
    xform_stack_rotate_about(&s, 0.5, 1050.0, 32.0);
    xform_fill_rrect(p, &s, 0xFF1E40AF, 10.0, 18.0, 2080.0, 28.0, 12.0);
}

// Taller than the coverage stream (1,024): the same, upright.
void tall(Painter* p) {
    XformStack s;
    xform_stack_init(&s);
    xform_stack_rotate_about(&s, 0.5, 32.0, 550.0);
    xform_fill_rrect(p, &s, 0xFF9D174D, 14.0, 10.0, 36.0, 1080.0, 10.0);
    // Blended over the finished bar. A piece of the bar drawn after this band would cover it and
    // show as a large difference.
    shape_fill_rect(p, 0x80FACC15, 0.0, 500.5, 64.0, 100.0);
}

// Tolerances, each with its reason (measured on llvmpipe: the largest values seen are
// about half of each bound).
constexpr Tolerance EXACT_EDGES = {
    0.5, 0.25, 2,
    "overlaps are exact on both sides; only the rounding of the blend differs (the CPU "
    "rounds each blend half up in double precision, the GPU converts its output to bytes "
    "and blends those), at most 2 per channel where translucent layers stack"};
constexpr Tolerance ROUND_EDGES = {
    1.0, 1.0, 16,
    "straight edges are exact on both sides; along the arcs the CPU integrates the area "
    "under four cubic quarter arcs and the GPU sums 16 sub-rows of the true circle, which "
    "can be a few per cent of one pixel's coverage apart (16 is 6 %)"};
constexpr Tolerance SHADOWS = {
    1.0, 0.5, 16,
    "the shadow's falloff is the same formula (its alpha rounded to a byte on both sides) "
    "in float instead of double; the cards' arcs as for rounded rectangles"};
// The maximum is loose because single edge pixels may move far (0.18 * 255 is about 46); the ink
// and mean bounds are what catch text that is wrong as a whole.
constexpr Tolerance TEXT = {
    1.0, 4.0, 48,
    "the GPU draws each glyph at its pen rounded to a quarter pixel (the atlas key's "
    "phase), the CPU at the exact fractional pen: a glyph edge moves by up to 1/8 pixel, "
    "which changes an edge pixel's coverage by up to about 18 % (46 at full contrast), "
    "while the ink count and the mean stay close"};
constexpr Tolerance GLYPH = {
    0.5, 0.25, 2,
    "with the pen on whole pixels both sides rasterise the same outline at the same place "
    "with the same gamma; the atlas holds the coverage as bytes (half a step of 1/255)"};
constexpr Tolerance ROTATED = {
    0.5, 0.25, 2,
    "the coverage is the CPU's own raster on both sides (sent through the stream as bytes, "
    "in pieces where it is larger than the stream)"};

// The names are also used as test names, so they must be unique and made of letters, digits and
// underscores. They go into the file names of kept pictures, and two are looked up by scene_named.
// The vector is filled during static initialisation, so another file's static initialiser must not
// rely on it.
const std::vector<Scene> SCENES = {
    {"rects", 240, 120, rects, EXACT_EDGES},
    {"rrect_fill", 240, 120, rrect_fill, ROUND_EDGES},
    {"rrect_stroke", 240, 120, rrect_stroke, ROUND_EDGES},
    {"rrect_gradient", 240, 120, rrect_gradient, ROUND_EDGES},
    {"shadow_card", 240, 120, shadow_card, SHADOWS},
    {"text_13", 320, 104, text_13, TEXT},
    {"text_20", 320, 100, text_20, TEXT},
    {"glyph_whole_pen", 80, 72, glyph_whole, GLYPH},
    {"rotated", 240, 120, rotated, ROTATED},
    {"layer", 240, 120, layer, ROUND_EDGES},
    {"wide_2100x64", 2100, 64, wide, ROTATED},
    {"tall_64x1100", 64, 1100, tall, ROTATED},
};

}  // namespace

const std::vector<Scene>& scenes() {
    return SCENES;
}

// Compares the whole name and answers a pointer into the table, which stays valid while the
// process runs normally; null for an unknown name.
const Scene* scene_named(const std::string& name) {
    for (const Scene& s : SCENES)
        if (name == s.name) return &s;
    return nullptr;
}

FontFace* scene_font() {
    // The font's bytes live as long as the face, so any pointer into them that the face holds
    // stays valid.
    static std::vector<std::uint8_t> bytes;
    static FontFace face;
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, so a failed load is remembered too and later calls answer null
        // without reading the file again.
        tried = true;
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        // A file that could not be opened yields no bytes, which the emptiness test below turns
        // into a face that is not ready.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font_face_init(&face);
        if (!bytes.empty() && font_open(&face.file, bytes.data(), bytes.size())) face.ready = 1;
    }
    return face.ready != 0 ? &face : nullptr;
}

// Both records are initialised before anything can fail, so after an early return ok() and the
// destructor still have defined values to read. A missing font does not make ok() false; callers
// ask scene_font() themselves.
SceneCanvas::SceneCanvas(const Scene& s) {
    text_gamma_set(0, 0);
    canvas_clear_record(&canvas);
    canvas_painter_init(&painter);
    if (!canvas_alloc(&canvas, s.width, s.height)) return;
    if (!canvas_painter_open(&painter, &canvas, s.width, s.height)) return;
    if (FontFace* f = scene_font()) canvas_painter_set_font(&painter, f);
    // The background has to be in the canvas before a GPU context is attached, because attaching
    // uploads these pixels as the target's first contents.
    clear();
}

// Clips still open are popped while the canvas exists, and only then is its memory freed.
SceneCanvas::~SceneCanvas() {
    while (canvas.clip_level > 0) canvas_pop_clip(&canvas);
    canvas_free(&canvas);
}

// Writes only the canvas's own memory; an attached GPU target needs GlCanvas::upload afterwards.
// Without pixels the loop ends at once.
void SceneCanvas::clear() {
    const std::uint64_t n = canvas.width * canvas.height;
    for (std::uint64_t i = 0; i < n && canvas.pixels != nullptr; ++i)
        canvas.pixels[i] = SCENE_BACKGROUND;
}

// Copies the rows without padding, so pixel (x, y) is at y * width + x. Needs an allocated canvas.
std::vector<std::uint32_t> SceneCanvas::pixels() const {
    return std::vector<std::uint32_t>(canvas.pixels, canvas.pixels + canvas.width * canvas.height);
}

// Relative to the CPU's ink: 1000 against 990 gives 1.0. With no CPU ink the division is avoided,
// and any GPU ink counts as 100 per cent.
double Diff::ink_pct() const {
    const double a = static_cast<double>(ink_cpu), b = static_cast<double>(ink_gpu);
    if (a == 0.0) return b == 0.0 ? 0.0 : 100.0;
    return (b > a ? b - a : a - b) * 100.0 / a;
}

std::string Diff::text() const {
    char buf[256];
    std::snprintf(buf, sizeof(buf),
                  "ink cpu=%llu gpu=%llu (%.3f %%), mean %.4f over %llu px, max %d at (%lld, "
                  "%lld), %llu px over 2",
                  static_cast<unsigned long long>(ink_cpu),
                  static_cast<unsigned long long>(ink_gpu), ink_pct(), mean,
                  static_cast<unsigned long long>(union_px), max, static_cast<long long>(max_x),
                  static_cast<long long>(max_y), static_cast<unsigned long long>(over2));
    return buf;
}

Diff compare(const std::vector<std::uint32_t>& cpu, const std::vector<std::uint32_t>& gpu,
             std::uint64_t width, std::uint64_t height, std::uint32_t background, int channels) {
    Diff d;
    double sum = 0.0;
    const std::uint64_t n = width * height;
    // A picture that is too short gives a Diff of zeros, which looks like a perfect match; the
    // scene tests rule that out by requiring more than 100 inked CPU pixels.
    if (cpu.size() < n || gpu.size() < n) return d;
    // Signed, so that the differences taken below can be negative.
    auto chan = [](std::uint32_t w, int k) {
        return static_cast<std::int32_t>((w >> (8 * k)) & 0xFF);
    };
    auto inked = [&](std::uint32_t w) {
        for (int k = 0; k < channels; ++k) {
            const std::int32_t v = chan(w, k) - chan(background, k);
            if (v > 2 || v < -2) return true;
        }
        return false;
    };
    for (std::uint64_t i = 0; i < n; ++i) {
        const bool a = inked(cpu[i]), b = inked(gpu[i]);
        d.ink_cpu += a;
        d.ink_gpu += b;
        std::int32_t worst = 0, total = 0;
        for (int k = 0; k < channels; ++k) {
            std::int32_t v = chan(cpu[i], k) - chan(gpu[i], k);
            if (v < 0) v = -v;
            total += v;
            if (v > worst) worst = v;
        }
        // Only inked pixels enter the mean, so a large empty background does not dilute it.
        // Channel differences of 4, 0, 0, 0 add 1.0 to the sum.
        if (a || b) {
            ++d.union_px;
            sum += static_cast<double>(total) / channels;
        }
        // Counted for uninked pixels too: 230 against 234 around a background of 232 is ink on
        // neither side, yet 4 apart.
        if (worst > 2) ++d.over2;
        // Strictly greater, so the first pixel in row order is kept on a tie, and equal pictures
        // leave the position at -1. At width 240, index 487 is (7, 2).
        if (worst > d.max) {
            d.max = worst;
            d.max_x = static_cast<std::int64_t>(i % width);
            d.max_y = static_cast<std::int64_t>(i / width);
        }
    }
    d.mean = d.union_px > 0 ? sum / static_cast<double>(d.union_px) : 0.0;
    return d;
}

bool write_ppm(const std::string& path, const std::vector<std::uint32_t>& px, std::uint64_t w,
               std::uint64_t h) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "P6\n%llu %llu\n255\n", static_cast<unsigned long long>(w),
                 static_cast<unsigned long long>(h));
    for (std::uint64_t i = 0; i < w * h && i < px.size(); ++i) {
        // The low byte is red; alpha is dropped, since a PPM has no place for it.
        const unsigned char rgb[3] = {static_cast<unsigned char>(px[i] & 0xFF),
                                      static_cast<unsigned char>((px[i] >> 8) & 0xFF),
                                      static_cast<unsigned char>((px[i] >> 16) & 0xFF)};
        std::fwrite(rgb, 1, 3, f);
    }
    // Closing writes out what is still buffered, so a failure of that last write is reported here.
    return std::fclose(f) == 0;
}

}  // namespace glhost
