// Fuzz target: arbitrary nodes (kind, flags, rectangle, value, style fields, text,
// icon, theme scale and palette) measured and painted with the real canvas and text
// engine onto a small canvas, plain and under the skip-box flag.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/image.h"
#include "lib/glim/scene/ui_paint.h"
#include "lib/glim/scene/ui_paint_control.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"

namespace {

// Hands out the fuzz input from the front. Once it runs dry each read gives zeros, so an input of
// any length, even an empty one, describes a complete node.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint64_t take(int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            // The first byte is the most significant: 01 02 gives 258. If the input ends after the
            // 01, a zero is shifted in and the result is 256.
            v = v << 8 | (n ? *p : 0);
            if (n) {
                ++p;
                --n;
            }
        }
        return v;
    }
    // A coordinate: mostly small, sometimes extreme.
    double coord() {
        // Three of the 256 selector values give NaN, a huge or a far negative number and use up no
        // further bytes. The others read a signed 16-bit number in eighths, from -4096 to
        // 4095.875, so fractions occur too.
        const std::uint64_t sel = take(1);
        if (sel == 255) return NAN;
        if (sel == 254) return 1e300;
        if (sel == 253) return -1e12;
        return static_cast<double>(static_cast<std::int16_t>(take(2))) / 8.0;
    }
};

// Loads the font on first use and keeps the file's bytes in a static, so the buffer given to
// font_open lives as long as the face.
FontFace* face() {
    static std::vector<std::uint8_t> bytes;
    static FontFace f;
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, so a missing or unreadable font is not looked up again for each
        // input. The result is then null and the target runs without a face.
        tried = true;
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font_face_init(&f);
        if (!bytes.empty() && font_open(&f.file, bytes.data(), bytes.size())) f.ready = 1;
    }
    return f.ready ? &f : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Canvas canvas;
    static Painter painter;
    static bool open = false;
    // The canvas and the painter are built once and reused, which keeps each run short. The flag
    // is set last, so a set-up that failed part way is tried again with the next input.
    if (!open) {
        canvas_clear_record(&canvas);
        if (!canvas_alloc(&canvas, 64, 48)) return 0;
        canvas_painter_init(&painter);
        if (!canvas_painter_open(&painter, &canvas, 64, 48)) return 0;
        canvas_painter_set_font(&painter, face());
        painter.fallback[1] = face();
        open = true;
    }
    // The order of the reads below gives the input bytes their meaning. Adding or moving one
    // changes what a saved input stands for.
    Reader r{data, size};
    UiTheme theme;
    ui_theme_init(&theme, static_cast<std::uint32_t>(r.take(1) & 1));
    ui_theme_set_scale(&theme, static_cast<std::int64_t>(r.take(2)));
    for (int i = 0; i < 3; ++i) {
        // The remainder keeps the index within the metrics table. These writes come after the
        // theme's set-up calls, which would otherwise be free to replace them, and may hit the
        // same metric twice.
        const std::uint64_t m = r.take(1) % UI_METRIC_COUNT;
        theme.metrics[m] = static_cast<std::int64_t>(r.take(1));
    }
    UiContext ctx;
    ui_ctx_init(&ctx, &theme, &painter);

    static const std::uint8_t icon_px[4 * 4 * 4] = {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0x80};
    ImageView view;
    image_view_init(&view, icon_px, 4, 4, 0);
    static char text[48];

    UiNode n;
    node_init(&n, static_cast<std::int32_t>(r.take(1) % 24));
    node_set_flags(&n, static_cast<std::uint32_t>(r.take(1)));
    node_set_rect(&n, r.coord(), r.coord(), r.coord(), r.coord());
    node_set_value(&n, static_cast<std::int16_t>(r.take(2)));
    node_set_measured(&n, static_cast<double>(r.take(2)) - 100, static_cast<double>(r.take(2)));
    node_set_lines(&n, r.take(1) % 6);
    Style* st = node_style(&n);
    // The mask is random and independent of the values that follow, so a field can be marked as
    // given while holding anything, or be filled in and not marked.
    st->mask = static_cast<std::uint32_t>(r.take(4));
    st->bg = static_cast<StyleValue>(r.take(4));
    st->border_colour = static_cast<StyleValue>(r.take(4));
    st->text_colour = static_cast<StyleValue>(r.take(4));
    st->border_width = static_cast<std::uint16_t>(r.take(1));
    st->radius = static_cast<std::uint16_t>(r.take(2));
    st->pad_x = static_cast<std::uint16_t>(r.take(1));
    st->pad_y = static_cast<std::uint16_t>(r.take(1));
    st->font_size = static_cast<std::uint16_t>(r.take(1));
    // Goes up to 4, while this target sets just the current font and fallback slot 1, so styles
    // also ask for faces that are not there.
    st->font_face = static_cast<std::uint16_t>(r.take(1) % 5);
    st->align = static_cast<std::uint8_t>(r.take(1));
    // Shifts a byte to the range -100 to 155, so that negative spacing occurs as well.
    st->letter_spacing = static_cast<std::int16_t>(r.take(1)) - 100;
    st->line_height = static_cast<std::uint16_t>(r.take(1));
    st->line_height_factor = static_cast<std::uint16_t>(r.take(2));
    st->outline_width = static_cast<std::uint16_t>(r.take(1) % 4);
    st->shadow_alpha = static_cast<std::uint8_t>(r.take(1));
    st->shadow_blur = static_cast<std::uint16_t>(r.take(1));
    st->shadow_lift = static_cast<std::int16_t>(r.take(1)) - 100;
    st->glow_strength = static_cast<std::uint16_t>(r.take(2));
    st->gradient_alpha0 = static_cast<std::uint8_t>(r.take(1));
    st->gradient_dx = static_cast<std::int16_t>(r.take(2));
    st->direction = static_cast<std::uint8_t>(r.take(1) % 4);
    const std::uint64_t icon = r.take(1);
    // The lowest bit decides whether there is an icon and the other seven pick its place: 0B gives
    // an icon at place 5. Without an icon none of its bytes are read, and the text starts at once.
    if (icon & 1) {
        node_set_icon_image(&n, &view);
        node_set_icon_place(&n, static_cast<std::uint32_t>(icon >> 1) % 6);
        node_set_icon_size(&n, static_cast<std::int64_t>(r.take(1)),
                           static_cast<std::int64_t>(r.take(1)));
        node_set_icon_gap(&n, static_cast<std::int64_t>(r.take(1)));
        node_set_icon_tint(&n, static_cast<StyleValue>(r.take(4)));
    }
    // The text is whatever input is left, cut to 48 bytes. It has no terminator and may be broken
    // UTF-8, also where the cut falls inside a character.
    const std::size_t len = r.n < sizeof text ? r.n : sizeof text;
    std::memcpy(text, r.p, len);
    node_set_text(&n, text, len);

    double w, h;
    ui_measure_node(&ctx, &n, &w, &h);
    // Uses the width from the call before it and overwrites that call's height, so the two have to
    // stay in this order.
    ui_measure_wrapped(&ctx, &n, 4, &h, w);
    // Painting writes defaults into a node's style. The copy is taken first so that the second
    // pass starts from the style the input described.
    UiNode copy = n;
    ui_paint_widget(&ctx, &n);
    ctx.skip_box = 1;
    ui_paint_control(&ctx, &copy);
    ctx.skip_box = 0;
    UiRect thumb;
    // Runs on a node of any kind, after the skip-box flag is cleared and with the style the first
    // painting left behind.
    ui_scrollbar_thumb_rect(&thumb, &ctx, &n);
    return 0;
}
