/*
 * Fills a context with caller-owned pointers and resting defaults, then answers colour and size
 * questions through the theme it holds. ui_ctx_init has to run first, since the getters and
 * conversions read the fields unchecked. The default hook is one static record shared by the
 * contexts that ui_ctx_init sets up.
 */
#include "lib/glim/ui_records/ui_ctx.h"

namespace {

std::int64_t default_hook_fn(AnimHost*, UiContext*, UiNode*, std::int64_t, UiPaintHook*) {
    return 0;
}

UiPaintHook default_hook = {default_hook_fn};

}  // namespace

UiPaintHook* ui_ctx_default_hook() {
    return &default_hook;
}

void ui_ctx_init(UiContext* ctx, UiTheme* theme, Painter* painter) {
    ctx->theme = theme;
    ctx->painter = painter;
    ctx->host = nullptr;
    ctx->hook = &default_hook;
    ctx->now = 0;
    ctx->skip_box = 0;
}

UiTheme* ui_ctx_theme(const UiContext* ctx) {
    return ctx->theme;
}
Painter* ui_ctx_painter(const UiContext* ctx) {
    return ctx->painter;
}
AnimHost* ui_ctx_host(const UiContext* ctx) {
    return ctx->host;
}
std::int64_t ui_ctx_now_ms(const UiContext* ctx) {
    return ctx->now;
}

std::uint32_t ui_ctx_colour(const UiContext* ctx, StyleValue v) {
    return ui_theme_resolve(ctx->theme, v);
}

std::int64_t ui_ctx_px(const UiContext* ctx, std::int64_t v) {
    return ui_theme_px(ctx->theme, v);
}

double ui_ctx_px_f64(const UiContext* ctx, std::int64_t v) {
    // Rounding to whole pixels comes before the conversion, so the double never carries a
    // fraction.
    return static_cast<double>(ui_theme_px(ctx->theme, v));
}

double ui_ctx_px_signed(const UiContext* ctx, std::int64_t v) {
    // The conversion keeps the sign itself; v = INT64_MIN must not be negated here.
    return static_cast<double>(ui_theme_px(ctx->theme, v));
}

std::int64_t ui_ctx_call_hook(UiContext* ctx, UiNode* node) {
    if (!ctx->host || !ctx->hook || !ctx->hook->fn) return 0;
    // The record is passed to its own function, which can so tell which hook it was called
    // through.
    return ctx->hook->fn(ctx->host, ctx, node, ctx->now, ctx->hook);
}
