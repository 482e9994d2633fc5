// Colour words and the small label and button drawings of the toolkit.
#include "lib/glim/app/tk_draw.h"

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_services.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/ui_records/node.h"
#include "lib/wlib/glimb.h"

namespace {

// Turns palette indices and literal colours into glim colour words and paints single labels and
// buttons without a scene. A drawing call builds a temporary node on the stack, sets its
// rectangle, text and flags, and hands it to the node painter from the service table, so these
// pieces share their look with scene nodes. Nothing is kept between calls.
std::uint64_t text_len(const char* text) {
    std::uint64_t n = 0;
    if (text != nullptr)
        while (text[n] != 0) ++n;
    return n;
}

void node_with_text(UiNode* n, std::int32_t kind, double x, double y, double w, double h,
                    const char* text) {
    node_init(n, kind);
    node_set_rect(n, x, y, w, h);
    if (text != nullptr) node_set_text(n, text, text_len(text));
}

// The base style is both source and destination, so the text colour is changed in place.
void text_colour(UiNode* n, std::uint32_t palette) {
    style_with_text_colour(&n->style.base, &n->style.base, style_palette(palette));
}

}  // namespace

// The theme's top byte is dropped and replaced by full alpha: an entry 0x00123456 becomes
// 0xFF123456. No channel exchange happens here, unlike for literal colours.
std::uint32_t tk_palette_word(std::uint32_t i) {
    return 0xFF000000u | (ui_theme_colour(glimapp_theme(), i) & 0xFFFFFFu);
}

std::uint32_t tk_rgb_word(std::uint32_t rgb, std::uint32_t alpha) {
    return glimb_argb(rgb & 0xFFFFFFu, alpha == 0 ? 0xFF : alpha);
}

// On false, *out is left untouched, so the caller needs a fallback colour, as tk_tf_paint has.
// Palette values are looked up in the context's theme, not in the application's.
bool tk_style_colour(const UiContext* ctx, StyleValue v, std::uint32_t* out) {
    switch (style_tag(v)) {
        case STYLE_TAG_PALETTE:
            *out = 0xFF000000u | (ui_theme_colour(ctx->theme, style_payload(v)) & 0xFFFFFFu);
            return true;
        case STYLE_TAG_RGB:
            *out = tk_rgb_word(style_payload(v), 0xFF);
            return true;
        default:
            return false;
    }
}

void tk_draw_role_text(double x, double y, double w, const char* text, std::uint32_t palette) {
    UiNode n;
    node_with_text(&n, 1, x, y, w, tk_scaled_f(24), text);
    text_colour(&n, palette);
    tk_services()->paint_node(glimapp_ui(), &n);
}

void tk_draw_text_styled(double x, double y, double w, double h, const char* text, bool focused) {
    UiNode n;
    node_with_text(&n, 2, x, y, w, h, text);
    node_set_focused(&n, focused);
    tk_services()->paint_node(glimapp_ui(), &n);
}

void tk_draw_button_label(double x, double y, double w, double h, const char* text, bool ring) {
    UiNode n;
    node_with_text(&n, 2, x, y, w, h, text);
    node_set_checked(&n, true);
    text_colour(&n, UI_PAL_TEXT_ON_ACCENT);
    UiContext* ctx = glimapp_ui();
    tk_services()->paint_node(ctx, &n);
    // Drawn after the button and 3 pixels outside it on each side, so a 100 by 36 button gets a
    // 106 by 42 ring. These distances do not grow with the UI scale.
    if (ring)
        shape_stroke_rrect(ctx->painter, tk_palette_word(UI_PAL_TEXT), x - 3, y - 3, w + 6, h + 6,
                           11, 2);
}
