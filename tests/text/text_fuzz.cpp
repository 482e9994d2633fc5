// Fuzz target: arbitrary bytes as text (lenient decoding, line breaking, masks and run
// cache) under styles chosen by the first bytes, measured, hit-tested, wrapped and drawn
// into a small canvas with DejaVu Sans. Checks the invariants callers rely on.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_gamma.h"
#include "lib/glim/text/text_measure.h"

namespace {

// Built once and shared by all inputs, so whatever the painter remembers from one input is still
// there for the next. The font bytes live beside the face that was opened over them.
struct Env {
    std::vector<std::uint8_t> image;
    FontFace face;
    Canvas canvas;
    Painter painter;
    bool ok = false;
};

Env& env() {
    static Env e;
    static bool once = false;
    if (once) return e;
    // Set before the work starts, so a failed set-up is not retried: ok stays false and each input
    // returns at once.
    once = true;
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    e.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    font_face_init(&e.face);
    if (e.image.empty() || !font_open(&e.face.file, e.image.data(), e.image.size())) return e;
    e.face.ready = 1;
    canvas_clear_record(&e.canvas);
    if (!canvas_alloc(&e.canvas, 160, 96)) return e;
    canvas_painter_init(&e.painter);
    if (!canvas_painter_open(&e.painter, &e.canvas, 162, 99)) return e;
    canvas_painter_set_font(&e.painter, &e.face);
    e.ok = true;
    return e;
}

// Aborts rather than using assert, so the checks also hold in builds with NDEBUG.
void check(bool v) {
    if (!v) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Env& e = env();
    // Six bytes choose the style and geometry and the rest is text, so an input of exactly six
    // bytes tests empty text.
    if (!e.ok || size < 6) return 0;
    Painter* p = &e.painter;
    TextStyle st;
    // Sizes run from 4 to 43. Each bit of the second byte then switches on one style option
    // independently.
    text_style_init(&st, 4 + data[0] % 40);
    if (data[1] & 1) text_style_with_weight(&st, &st, 700);
    if (data[1] & 2) text_style_with_italic(&st, &st, data[1]);
    if (data[1] & 4) text_style_with_letter_spacing(&st, &st, (data[2] % 16) - 4);
    if (data[1] & 8) text_style_with_word_spacing(&st, &st, data[2] % 8);
    if (data[1] & 16) text_style_with_kerning(&st, &st, false);
    if (data[1] & 32) text_style_with_outline(&st, &st, 0xFF00FF00, data[2] % 4);
    if (data[1] & 64) text_style_with_shadow(&st, &st, 0x80000000, data[2] % 5 - 2, 1);
    if (data[1] & 128) text_style_with_gradient(&st, &st, 0x0000FF);
    // The setting takes no painter, so it is made for each input; otherwise the previous input's
    // choice would remain.
    text_gamma_set(data[3] & 1 ? 1.8 : 0.0, 0.5);
    // Ranges from -20 to 362.5, so zero-length lines, negative widths and widths beyond the
    // 160-pixel canvas are all reached.
    const double width = data[4] * 1.5 - 20;
    const double x = (data[5] % 64) - 8 + (data[5] >> 6) * 0.25;
    const std::uint8_t* text = data + 6;
    const std::uint64_t len = size - 6;

    const double w = text_measure(p, &st, text, len);
    // Fails only for NaN, which never equals itself.
    check(w == w);
    const std::uint64_t at = text_index_at(p, &st, text, len, width);
    check(at <= len);
    bool cut = false;
    const std::uint64_t keep = text_fit_ellipsis(p, &st, text, len, &cut, width);
    // Text may be shortened only if the cut is reported.
    check(keep <= len && (cut || keep == len));
    std::uint64_t pos = 0, lines = 0;
    while (pos < len && lines < 64) {
        std::uint64_t used = 0;
        const std::uint64_t n = text_wrap_line(p, &st, text + pos, len - pos, &used, width);
        // At least one byte must be used per line, or a caller's loop like this one would never
        // advance. The used bytes may exceed the line's own length n, as a break can swallow a
        // space.
        check(used >= 1 && used <= len - pos && n <= used);
        pos += used;
        ++lines;
    }
    const std::uint64_t counted = text_count_lines(p, &st, text, len, width, std::uint64_t{8});
    check(counted <= 8);
    // The drawing results are not checked; these calls are here to reach crashes, with fractional
    // positions and widths that may be negative.
    text_draw(p, &st, 0xFF102030, text, len, data[4] % 3, x, 40.25, width);
    text_draw_ellipsis(p, &st, 0xFF102030, text, len, data[5] % 3, x, 60.5, width);
    text_draw_wrapped(p, &st, 0xC0102030, text, len, 0, x, 20, width, 12, 4);
    text_draw_caret(p, 0xFF000000, x, 10, 12, width / 50);
    return 0;
}
