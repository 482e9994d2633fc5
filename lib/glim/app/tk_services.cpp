// The built-in text and painter services of the toolkit (the text engine's measuring and
// drawing in a node's text style, the element painters) and the table switch.
#include "lib/glim/app/tk_services.h"

#include "lib/glim/scene/ui_paint.h"
#include "lib/glim/scene/ui_paint_control.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/text/text_measure.h"
#include "lib/glim/text/text_style.h"

namespace {

using u64 = std::uint64_t;

const std::uint8_t* bytes(const char* text) {
    return reinterpret_cast<const std::uint8_t*>(text);
}

// Without a painter or text the width is 0. The face returned by ui_font_push must go back through
// ui_font_pop before returning, so that this node's font does not stay in force for later text.
double measure(UiContext* ctx, const UiNode* node, double size, const char* text, u64 n) {
    if (ctx == nullptr || ctx->painter == nullptr || text == nullptr || n == 0) return 0;
    TextStyle ts;
    ui_text_style(&ts, ctx, node, size);
    FontFace* prev = ui_font_push(ctx, node);
    const double w = text_measure(ctx->painter, &ts, bytes(text), n);
    ui_font_pop(ctx, prev);
    return w;
}

double draw(UiContext* ctx, const UiNode* node, double size, std::uint32_t colour, const char* text,
            u64 n, double x, double baseline, double width) {
    // Returning x unchanged lets a caller go on from the pen position even when nothing was drawn.
    if (ctx == nullptr || ctx->painter == nullptr || text == nullptr || n == 0) return x;
    TextStyle ts;
    ui_text_style(&ts, ctx, node, size);
    FontFace* prev = ui_font_push(ctx, node);
    const double end =
        text_draw(ctx->painter, &ts, colour, bytes(text), n, 0, x, baseline, width > 0 ? width : 0);
    ui_font_pop(ctx, prev);
    return end;
}

// A null context is passed on as a null painter, leaving the answer to the text engine, unlike
// measure, which returns 0 itself.
double ascent(UiContext* ctx, double size) {
    return text_ascent_px(ctx != nullptr ? ctx->painter : nullptr, size);
}

double descent(UiContext* ctx, double size) {
    return text_descent_px(ctx != nullptr ? ctx->painter : nullptr, size);
}

double baseline_centred(UiContext* ctx, double y, double h, double size) {
    return text_baseline_centred(ctx != nullptr ? ctx->painter : nullptr, y, h, size);
}

void caret(UiContext* ctx, std::uint32_t colour, double x, double top, double height,
           double width) {
    if (ctx == nullptr || ctx->painter == nullptr) return;
    text_draw_caret(ctx->painter, colour, x, top, height, width);
}

// The initialisers are positional and must follow the member order of TkServices. Several
// neighbours share a signature, such as ascent and descent or the three painters, so a swap would
// still compile.
const TkServices g_default{
    measure,       draw,         ascent,         descent,           baseline_centred, caret,
    ui_paint_node, ui_paint_box, ui_paint_focus, ui_indicator_size, ui_mask_password};
// This starts at the built-in table and is never set to null, so callers can use the result of
// tk_services without a check.
const TkServices* g_current = &g_default;

}  // namespace

const TkServices* tk_services() {
    return g_current;
}

const TkServices* tk_services_default() {
    return &g_default;
}

// Only the pointer is kept, so the table must outlive its use here, and later edits to it take
// effect at once.
void tk_services_set(const TkServices* table) {
    g_current = table != nullptr ? table : &g_default;
}
