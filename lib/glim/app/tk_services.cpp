// The built-in text and painter services of the toolkit (glyph-cache text, the scene's
// painters, focus indicator, indicator size, password mask) and the table switch.
#include "lib/glim/app/tk_services.h"

#include "lib/base/num.h"
#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/scene_services.h"
#include "lib/glim/scene/ui_kind.h"
#include "lib/wlib/gcache/gcache.h"
#include "lib/wlib/wlib_text.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u64 FONT_REGULAR = 0, FONT_BOLD = 3;

u64 px_size(double size) {
    const i64 s = num_f64_to_i64(size + 0.5);
    return s < 1 ? 1 : static_cast<u64>(s);
}

u64 font_of(const UiNode* node) {
    if (node == nullptr) return FONT_REGULAR;
    const Style* st = &node->style.base;
    return (st->mask & STYLE_WEIGHT) != 0 && st->font_weight >= 700 ? FONT_BOLD : FONT_REGULAR;
}

double floor_d(double v) {
    const double t = static_cast<double>(num_f64_to_i64(v));
    return t > v ? t - 1 : t;
}

double measure(UiContext*, const UiNode* node, double size, const char* text, u64 n) {
    if (text == nullptr || n == 0) return 0;
    return static_cast<double>(wlib_text_width(font_of(node), px_size(size), text, n));
}

// Glyphs from the cache composited onto the context's canvas, the pen in 26.6.
double draw(UiContext* ctx, const UiNode* node, double size, std::uint32_t colour, const char* text,
            u64 n, double x, double baseline, double width) {
    if (ctx == nullptr || ctx->painter == nullptr || text == nullptr || n == 0) return x;
    Canvas* c = canvas_painter_target(ctx->painter);
    if (c == nullptr || c->valid == 0 || c->pixels == nullptr) return x;
    const u64 font = font_of(node), sz = px_size(size);
    const std::uint32_t word = canvas_color_norm(colour);
    const bool cut = width > 0;
    if (cut) canvas_push_clip(c, x, canvas_clip_y0(c), x + width, canvas_clip_y1(c));
    const double x0 = canvas_clip_x0(c), y0 = canvas_clip_y0(c);
    const double x1 = canvas_clip_x1(c), y1 = canvas_clip_y1(c);
    i64 pen = num_f64_to_i64(x * 64.0);
    const i64 base = num_f64_to_i64(floor_d(baseline + 0.5));
    u64 pos = 0, prev = 0;
    while (pos < n) {
        u64 len = 1;
        const u64 cp = wlib_utf8_decode(text, n, pos, &len);
        if (cp == 0) break;
        pos += len;
        if (prev != 0) pen = num_wrap_add(pen, gcache_kern(font, sz, prev, cp));
        prev = cp;
        const i64 s = gcache_lookup(font, sz, cp);
        if (s < 0) continue;
        const GlyphSlot* g = gcache_slot(s);
        const i64 gx = num_sar(pen, 6) + g->left, gy = base - g->top;
        for (u64 row = 0; row < g->height && g->pixels != nullptr; ++row) {
            const double py = static_cast<double>(gy + static_cast<i64>(row));
            if (py < y0 || py >= y1) continue;
            for (u64 col = 0; col < g->width; ++col) {
                const std::uint8_t cov = g->pixels[row * g->width + col];
                const double pxd = static_cast<double>(gx + static_cast<i64>(col));
                if (cov == 0 || pxd < x0 || pxd >= x1) continue;
                canvas_put_px(c, static_cast<u64>(pxd), static_cast<u64>(py), word, cov / 255.0);
            }
        }
        pen = num_wrap_add(pen, g->advance);
    }
    if (cut) canvas_pop_clip(c);
    return static_cast<double>(num_sar(pen, 6));
}

double ascent(UiContext*, double size) {
    return static_cast<double>(wlib_text_ascent(FONT_REGULAR, px_size(size)));
}

double descent(UiContext*, double size) {
    const u64 sz = px_size(size);
    const u64 a = wlib_text_ascent(FONT_REGULAR, sz), lh = wlib_line_height(sz);
    return lh > a ? static_cast<double>(lh - a) : 0;
}

double baseline_centred(UiContext* ctx, double y, double h, double size) {
    const TkServices* s = tk_services();
    return floor_d(y + (h + s->ascent(ctx, size) - s->descent(ctx, size)) / 2 + 0.5);
}

void caret(UiContext* ctx, std::uint32_t colour, double x, double top, double height,
           double width) {
    if (ctx == nullptr || ctx->painter == nullptr) return;
    shape_fill_rect(ctx->painter, colour, floor_d(x + 0.5), top, width < 1 ? 1 : width, height);
}

void paint_node(UiContext* ctx, UiNode* node) {
    const SceneServices* svc = scene_services();
    if (node->kind == 1)
        svc->paint_label_node(ctx, node);
    else
        svc->paint_widget(ctx, node);
}

void paint_box(UiContext* ctx, UiNode* node) {
    scene_services()->paint_box(ctx, node);
}

void paint_focus(UiContext* ctx, UiNode* node) {
    if (ctx == nullptr || ctx->painter == nullptr || ctx->theme == nullptr) return;
    if (!node_is_focused(node) || node_is_disabled(node)) return;
    const UiTheme* th = ctx->theme;
    const double f = ui_ctx_px_f64(ctx, th->metrics[5]);
    const Style* st = &node->style.base;
    const std::int64_t r_dp =
        (st->mask & STYLE_RADIUS) != 0 ? st->radius : ui_kind_radius(th, node->kind);
    const double r = ui_ctx_px_f64(ctx, r_dp);
    const std::uint32_t accent = ui_theme_colour(th, UI_PAL_ACCENT);
    if (node->kind == 6)
        shape_fill_rrect(ctx->painter, accent, node->x + r, node->y + node->h - f, node->w - 2 * r,
                         f, 0);
    else
        shape_stroke_rrect(ctx->painter, accent, node->x, node->y, node->w, node->h, r, f);
}

double indicator_size(UiContext* ctx, const UiNode* node) {
    const double t = ui_ctx_px_f64(ctx, 20);
    const double h2 = node->h - 2;
    double s = h2 > 0 && h2 < t ? h2 : t;
    if (s < 8) s = 8;
    return s;
}

u64 mask_password(const char* text, u64 n, char* out, u64 capacity) {
    u64 o = 0;
    for (u64 i = 0; i < n && text != nullptr; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80 && b <= 0xBF) continue;
        if (o + 3 > capacity) break;
        out[o++] = static_cast<char>(0xE2);
        out[o++] = static_cast<char>(0x80);
        out[o++] = static_cast<char>(0xA2);
    }
    return o;
}

const TkServices g_default{measure,          draw,           ascent,       descent,
                           baseline_centred, caret,          paint_node,   paint_box,
                           paint_focus,      indicator_size, mask_password};
const TkServices* g_current = &g_default;

}  // namespace

const TkServices* tk_services() {
    return g_current;
}

const TkServices* tk_services_default() {
    return &g_default;
}

void tk_services_set(const TkServices* table) {
    g_current = table != nullptr ? table : &g_default;
}
