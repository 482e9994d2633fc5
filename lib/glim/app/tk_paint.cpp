// Paint pass, focus ring and keep-opaque text marks.
#include "lib/glim/app/tk_paint.h"

#include <cmath>
#include <cstring>

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_dialog.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_menu.h"
#include "lib/glim/app/tk_peers.h"
#include "lib/glim/app/tk_report.h"
#include "lib/glim/app/tk_services.h"
#include "lib/glim/canvas/glass.h"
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

// What the last frame was painted from: the scene's node rectangles after its layout and
// the theme. A frame limited to its damage is the same as a whole frame only when both
// are unchanged (a text edit that moved the layout repaints everything).
struct PaintMemo {
    const SceneNode* store = nullptr;
    const std::uint32_t* draw = nullptr;
    u64 width = 0, height = 0;
    u64 paint_count = 0;  // the paint count after that frame
    u64 rebuild_count = 0;
    u64 nodes = 0;
    UiTheme theme{};
    bool valid = false;
    double rects[SCENE_CAP * 4];  // x, y, w, h of each node; only the first pages are used
};

PaintMemo g_memo;

void memo_take(const TkState& s) {
    PaintMemo& m = g_memo;
    m.valid = false;
    const Scene* sc = &s.scene;
    const u64 n = scene_count(sc);
    if (n > SCENE_CAP) return;
    for (u64 i = 0; i < n; ++i) {
        const SceneNode* node = &sc->store[i];
        double* r = m.rects + 4 * i;
        r[0] = node->x;
        r[1] = node->y;
        r[2] = node->w;
        r[3] = node->h;
    }
    m.nodes = n;
    m.store = sc->store;
    m.draw = glimapp_draw_buffer();
    m.width = glimapp_width();
    m.height = glimapp_height();
    m.paint_count = s.paint_count;
    m.rebuild_count = s.rebuild_count;
    m.theme = *glimapp_theme();
    m.valid = true;
}

// The laid-out scene and the theme are those of the last frame.
bool memo_same(const TkState& s) {
    const PaintMemo& m = g_memo;
    const Scene* sc = &s.scene;
    if (!m.valid || m.store != sc->store || m.nodes != scene_count(sc) ||
        m.draw != glimapp_draw_buffer() || m.width != glimapp_width() ||
        m.height != glimapp_height() || m.paint_count != s.paint_count ||
        m.rebuild_count != s.rebuild_count)
        return false;
    const UiTheme* t = glimapp_theme();
    if (std::memcmp(&m.theme, t, sizeof *t) != 0) return false;
    for (u64 i = 0; i < m.nodes; ++i) {
        const SceneNode* node = &sc->store[i];
        const double* r = m.rects + 4 * i;
        if (r[0] != node->x || r[1] != node->y || r[2] != node->w || r[3] != node->h) return false;
    }
    return true;
}

// The rectangle a frame may be limited to: the bounding box of the damage rectangles,
// widened to whole pixels and extended up to the top edge. Rasters of shapes that cross
// the clip's top edge start at that edge, and a shape's coverage rows depend on where its
// raster starts; with the top edge of the surface as the limit's top, every shape's
// raster starts where it starts in a whole frame (a limit below or beside a shape only
// drops rows and pixels, which leaves the others exactly as they are).
bool limit_rect(const TkState& s, u64 r[4]) {
    if (s.paint_count == 0 || !glimapp_can_limit()) return false;
    const UiDamageSet& d = s.input.damage;
    if (d.everything != 0 || d.count == 0 || d.count > UI_DAMAGE_MAX) return false;
    UiContext* ctx = glimapp_ui();
    // Drawing that reads back what lies beside it, or is laid out by the clip (group
    // layers, glass, animation), and the keep-opaque marks: always whole frames.
    if (ctx->host != nullptr || glass_quality(ctx) != 0 || theme_window_opacity() < 100)
        return false;
    const Scene* sc = &s.scene;
    for (u64 i = 0; i < scene_count(sc); ++i)
        if (sc->store[i].opacity < 255 && sc->store[i].hidden == 0) return false;
    double x0 = d.x0[0], y1 = d.y1[0], x1 = d.x1[0];
    for (u64 i = 1; i < d.count; ++i) {
        if (d.x0[i] < x0) x0 = d.x0[i];
        if (d.x1[i] > x1) x1 = d.x1[i];
        if (d.y1[i] > y1) y1 = d.y1[i];
    }
    const double W = static_cast<double>(glimapp_width()),
                 H = static_cast<double>(glimapp_height());
    if (!(x0 < x1) || !(y1 > 0.0)) return false;
    x0 = x0 > 0.0 ? std::floor(x0) : 0.0;
    x1 = x1 < W ? std::ceil(x1) : W;
    y1 = y1 < H ? std::ceil(y1) : H;
    if (!(x0 < x1)) return false;
    r[0] = static_cast<u64>(x0);
    r[1] = 0;
    r[2] = static_cast<u64>(x1);
    r[3] = static_cast<u64>(y1);
    return true;
}

void paint_overlays() {
    tk_draw_slider_labels();
    tk_draw_focus_ring();
    if (tk_menu_is_open()) tk_paint_menu();
    if (tk_dialog_is_open()) tk_paint_dialog();
    tk_paint_tooltip();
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
    UiContext* ui = glimapp_ui();
    const double w = static_cast<double>(glimapp_width());
    const double h = static_cast<double>(glimapp_height());
    u64 r[4];
    if (limit_rect(s, r)) {
        // Only the damage changed: when the layout came out as in the last frame, the
        // damage rectangle is cleared, painted (what lies outside it is culled or cut
        // off) and compared; outside it the window shows this frame already.
        scene_style(&s.scene, &s.sheet);
        scene_measure(&s.scene, ui);
        scene_layout(&s.scene, ui, 0, 0, w, h);
        const bool limited = memo_same(s);
        if (limited)
            glimapp_clear_rect(r[0], r[1], r[2], r[3]);
        else
            glimapp_clear();
        scene_paint(&s.scene, ui);
        paint_overlays();
        if (limited) {
            glimapp_present_rect(r[0], r[1], r[2], r[3]);
        } else {
            tk_mark_text_alpha();
            glimapp_present();
        }
    } else {
        glimapp_clear();
        scene_frame(&s.scene, ui, &s.sheet, 0, 0, w, h);
        paint_overlays();
        tk_mark_text_alpha();
        glimapp_present();
    }
    input_ctl_end_frame(&s.input);
    ++s.paint_count;
    memo_take(s);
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
