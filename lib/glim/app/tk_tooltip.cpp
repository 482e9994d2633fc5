// Tooltips and the pointer shape.
#include "lib/glim/app/tk_tooltip.h"

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_colour.h"
#include "lib/glim/app/tk_dialog.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_menu.h"
#include "lib/glim/app/tk_peers.h"
#include "lib/glim/app/tk_step.h"
#include "lib/glim/app/tk_table_opt.h"
#include "lib/wlib/cursor.h"
#include "lib/wlib/wlib_text.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

TkTooltips& tips() {
    return tk_state()->tooltips;
}

// Id 0 is refused because it stands for "no widget" in the hovered field.
i64 find(u64 id) {
    const TkTooltips& t = tips();
    if (id == 0) return TK_NONE;
    for (u64 i = 0; i < t.count && i < TK_TOOLTIPS; ++i)
        if (t.id[i] == id) return static_cast<i64>(i);
    return TK_NONE;
}

// The hovered id stays as it is; a repaint is requested only if a card was visible, so ordinary
// pointer moves cost none.
void hide() {
    TkTooltips& t = tips();
    if (t.shown == 0) return;
    t.shown = 0;
    tk_request_repaint();
}

// The right and bottom edges are outside, so two nodes that touch do not both claim the pixel
// between them.
bool inside(i64 node, i64 x, i64 y) {
    const Scene* sc = tk_scene();
    if (node < 0 || !scene_valid(sc, static_cast<u64>(node))) return false;
    const u64 n = static_cast<u64>(node);
    const double px = static_cast<double>(x), py = static_cast<double>(y);
    const double nx = scene_x(sc, n), ny = scene_y(sc, n);
    return px >= nx && px < nx + scene_w(sc, n) && py >= ny && py < ny + scene_h(sc, n);
}

}  // namespace

bool tk_set_tooltip(u64 id, const char* text) {
    TkTooltips& t = tips();
    if (id == 0) return false;
    const i64 i = find(id);
    if (text == nullptr) {
        if (i < 0) return true;
        // Later entries move down one place, keeping indexes 0 to count - 1 filled, as find
        // expects.
        for (u64 k = static_cast<u64>(i); k + 1 < t.count; ++k) {
            t.id[k] = t.id[k + 1];
            t.text[k] = t.text[k + 1];
        }
        --t.count;
        if (t.hovered == id) hide();
        return true;
    }
    // A known id only gets its text pointer replaced, which works even when the table is full.
    if (i >= 0) {
        t.text[i] = text;
        return true;
    }
    if (t.count >= TK_TOOLTIPS) return false;
    t.id[t.count] = id;
    t.text[t.count] = text;
    ++t.count;
    return true;
}

const char* tk_tooltip_text(u64 id) {
    const i64 i = find(id);
    return i < 0 ? nullptr : tips().text[i];
}

bool tk_tooltip_shown() {
    return tips().shown != 0;
}

void tk_tooltip_hover(i64 x, i64 y) {
    TkTooltips& t = tips();
    t.x = x;
    t.y = y;
    const u64 id = tk_widget_at(x, y);
    // Moving within one widget keeps since_ms, so the delay runs from entering the widget; the
    // position was stored above, so the card opens at the latest pointer place.
    if (id == t.hovered) return;
    t.hovered = id;
    t.since_ms = glimapp_now_ms();
    hide();
}

void tk_tooltip_hide() {
    hide();
    // With the hovered id cleared, the next move over the same widget counts as entering it and
    // starts the delay again.
    tips().hovered = 0;
}

void tk_tooltip_tick() {
    TkTooltips& t = tips();
    if (t.hovered == 0 || t.shown != 0 || tk_state()->paint_count == 0) return;
    // The start time is not touched here, so a card may appear on the first tick after the menu or
    // dialog closes.
    if (tk_menu_is_open() || tk_dialog_is_open()) return;
    if (glimapp_now_ms() < t.since_ms + TK_TOOLTIP_DELAY_MS) return;
    if (tk_tooltip_text(t.hovered) == nullptr) return;
    t.shown = 1;
    tk_request_repaint();
}

void tk_tooltip_box(i64* x, i64* y, u64* w, u64* h) {
    const TkTooltips& t = tips();
    const char* text = tk_tooltip_text(t.hovered);
    const u64 size = tk_scaled(13);
    const u64 bw = tk_text_width(text, size) + tk_scaled(20), bh = tk_scaled(28);
    const i64 cw = static_cast<i64>(glimapp_width()), ch = static_cast<i64>(glimapp_height());
    i64 bx = t.x + static_cast<i64>(tk_scaled(12));
    // At scale 1, with a canvas 800 wide, a card 120 wide and the pointer at 700, the card would
    // end at 832, so it moves left to 680. A card wider than the canvas starts at 0.
    if (bx + static_cast<i64>(bw) > cw)
        bx = static_cast<i64>(bw) < cw ? cw - static_cast<i64>(bw) : 0;
    i64 by = t.y + static_cast<i64>(tk_scaled(22));
    // Near the bottom the card goes above the pointer instead: pointer y 580 on a canvas 600 high
    // gives 580 - 34 = 546 at scale 1.
    if (by + static_cast<i64>(bh) > ch) {
        const i64 above = static_cast<i64>(bh + tk_scaled(6));
        by = above < t.y ? t.y - above : 0;
    }
    *x = bx;
    *y = by;
    *w = bw;
    *h = bh;
}

void tk_paint_tooltip() {
    const TkTooltips& t = tips();
    if (t.shown == 0) return;
    const char* text = tk_tooltip_text(t.hovered);
    // Tested before tk_tooltip_box, which measures the text.
    if (text == nullptr) return;
    i64 x = 0, y = 0;
    u64 w = 0, h = 0;
    tk_tooltip_box(&x, &y, &w, &h);
    const double dx = static_cast<double>(x), dy = static_cast<double>(y);
    tk_draw_card(dx, dy, static_cast<double>(w), static_cast<double>(h));
    const u64 size = tk_scaled(13);
    tk_draw_text_clipped(
        dx + tk_scaled_f(10), static_cast<double>(tk_text_baseline(static_cast<u64>(y), h, size)),
        static_cast<double>(w) - tk_scaled_f(14), text, size, false, tk_palette_word(UI_PAL_TEXT));
}

void tk_set_cursor_shape(i64 x, i64 y) {
    cursor_set_canvas_owned();
    u64 shape = TK_CURSOR_ARROW;
    // Table resizing wins over all other shapes. After it each test runs only while the shape is
    // still the arrow, so the order is field, editor view, then table row.
    if (tk_table_resize_shape(x, y)) {
        cursor_set(TK_CURSOR_RESIZE);
        return;
    }
    const TkFields& f = tk_state()->fields;
    for (u64 i = 0; i < f.count && i < TK_FIELD_SLOTS && shape == TK_CURSOR_ARROW; ++i)
        if (inside(f.slot[i].node, x, y)) shape = TK_CURSOR_TEXT;
    if (shape == TK_CURSOR_ARROW && tk_editor_view_at(x, y) >= 0) shape = TK_CURSOR_TEXT;
    if (shape == TK_CURSOR_ARROW && tk_table_hover_shape(x, y)) shape = TK_CURSOR_ROW;
    cursor_set(shape);
}
