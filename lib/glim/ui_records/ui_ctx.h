// The UI context handed to every element painter, control painter and measuring
// call: the theme, the painter, an animation host, a paint hook and the time.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_theme.h"

struct Painter;   // the canvas's drawing context
struct AnimHost;  // the scene's animation host
struct UiContext;

// Called before a generic node is painted, with (host, ctx, node, now) and then the
// record itself.
struct UiPaintHook {
    std::int64_t (*fn)(AnimHost* host, UiContext* ctx, UiNode* node, std::int64_t now,
                       UiPaintHook* self);
};

struct UiContext {
    UiTheme* theme;          // borrowed
    Painter* painter;        // borrowed
    AnimHost* host;          // null: no animation
    UiPaintHook* hook;       // the default hook answers 0
    std::int64_t now;        // ms, for animations
    std::uint32_t skip_box;  // while non-zero the box painter draws nothing
};

// The hook every context starts with: answers 0.
UiPaintHook* ui_ctx_default_hook();

// Host null, the default hook, now 0, skip box 0.
void ui_ctx_init(UiContext* ctx, UiTheme* theme, Painter* painter);
UiTheme* ui_ctx_theme(const UiContext* ctx);
Painter* ui_ctx_painter(const UiContext* ctx);
AnimHost* ui_ctx_host(const UiContext* ctx);
std::int64_t ui_ctx_now_ms(const UiContext* ctx);
std::uint32_t ui_ctx_colour(const UiContext* ctx, StyleValue v);
// Design units to device pixels through the context's theme (sign kept).
std::int64_t ui_ctx_px(const UiContext* ctx, std::int64_t v);
double ui_ctx_px_f64(const UiContext* ctx, std::int64_t v);
// Negative v gives -px(-v).
double ui_ctx_px_signed(const UiContext* ctx, std::int64_t v);
// With a host: the hook's answer; without one: 0, and the hook is not called.
std::int64_t ui_ctx_call_hook(UiContext* ctx, UiNode* node);
