// Paint pass, focus ring and keep-opaque text marks.
#include "lib/glim/app/tk_paint.h"

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_dialog.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_menu.h"
#include "lib/glim/app/tk_peers.h"
#include "lib/glim/app/tk_report.h"
#include "lib/glim/app/tk_services.h"
#include "lib/glim/canvas/shape.h"
#include "lib/wlib/display.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_text.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

bool icon_value(const UiNode* n) {
    return n->value >= 0xE000 && n->value <= 0xF8FF;
}

void paint_log(u64 n, u64 ms, u64 chg) {
    char line[TK_LINE_CAP];
    u64 p = tk_line_append(line, 0, "glim: paint n=");
    p = tk_line_append_dec(line, p, n);
    p = tk_line_append(line, p, " ms=");
    p = tk_line_append_dec(line, p, ms);
    p = tk_line_append(line, p, " chg=");
    p = tk_line_append_dec(line, p, chg);
    tk_line_write(line, p);
}

}  // namespace

void tk_paint() {
    // Nothing is drawn while the canvas host holds no bound surface.
    if (!glimapp_bound()) return;
    TkState& s = *tk_state();
    const u64 t0 = glimapp_now_ms();
    glimapp_clear();
    scene_frame(&s.scene, glimapp_ui(), &s.sheet, 0, 0, static_cast<double>(glimapp_width()),
                static_cast<double>(glimapp_height()));
    tk_draw_slider_labels();
    tk_draw_focus_ring();
    if (tk_menu_is_open()) tk_paint_menu();
    if (tk_dialog_is_open()) tk_paint_dialog();
    tk_paint_tooltip();
    tk_mark_text_alpha();
    glimapp_present();
    input_ctl_end_frame(&s.input);
    ++s.paint_count;
    if (wlib_flag_paintlog()) {
        const u64 t1 = glimapp_now_ms();
        paint_log(s.paint_count, t1 >= t0 ? t1 - t0 : 0, glimapp_changed_words());
    }
}

void tk_draw_focus_ring() {
    const u64 w = tk_focused_widget();
    if (w == 0) return;
    const TkState& s = *tk_state();
    for (u64 i = 0; i < s.focus_ring_count; ++i) {
        if (s.focus_ring[i] != w) continue;
        const i64 n = tk_node_of_widget(w);
        if (n < 0) continue;
        const double x = static_cast<double>(tk_node_x(n)), y = static_cast<double>(tk_node_y(n));
        const double nw = static_cast<double>(tk_node_w(n)), nh = static_cast<double>(tk_node_h(n));
        shape_stroke_rrect(glimapp_ui()->painter, tk_palette_word(UI_PAL_TEXT), x - 3, y - 3,
                           nw + 6, nh + 6, tk_button_radius() + tk_scaled_f(3), 2);
    }
}

void tk_mark_text_alpha() {
    if (theme_window_opacity() >= 100) return;
    Scene* sc = tk_scene();
    const u64 px = display_font_px();
    const u64 band = wlib_line_height(px) + 2;
    u64 ul = ~u64{0}, ut = ~u64{0}, ur = 0, ub = 0;
    for (u64 i = 0; i < scene_count(sc); ++i) {
        const UiNode* u = scene_ui(sc, i);
        const bool control = scene_kind(sc, i) == SCENE_CONTROL;
        u64 n = u->text != nullptr ? u->text_len : 0;
        if (control && icon_value(u)) n = 0;
        if (n == 0) continue;
        const i64 node = static_cast<i64>(i);
        const u64 x = tk_node_x(node), y = tk_node_y(node);
        const u64 w = tk_node_w(node), h = tk_node_h(node);
        u64 tw = wlib_text_width(0, px, u->text, n);
        if (w != 0 && w < tw) tw = w;
        u64 x0 = x;
        if (control) {
            if (u->kind == 11) {
                if (x < ul) ul = x;
                if (y < ut) ut = y;
                if (x + w > ur) ur = x + w;
                if (y + h > ub) ub = y + h;
                continue;
            }
            if (u->kind == 2 && w > tw) x0 += (w - tw) / 2;
            if (u->kind == 4) {
                UiContext* ctx = glimapp_ui();
                const double add = tk_services()->indicator_size(ctx, u) +
                                   static_cast<double>(ui_ctx_px(ctx, ctx->theme->metrics[8]));
                x0 += static_cast<u64>(add > 0 ? add : 0);
            }
        }
        if (h > 2 * band) {
            glimapp_mark_rect(x, y, w, h);
            continue;
        }
        const u64 y0 = h > band ? y + (h - band) / 2 : y;
        glimapp_mark_text(x0, y0, tw, band);
    }
    if (ur > ul && ub > ut) glimapp_mark_rect(ul, ut, ur - ul, ub - ut);
}
