// Bridge to the glim canvas (band fallback only until the canvas library is present).
#include "lib/wlib/glimb.h"

#include "lib/wlib/band.h"
#include "lib/wlib/display.h"
#include "lib/wlib/wlib.h"
#include "platform/fs.h"

namespace {

using u64 = std::uint64_t;

struct BridgeState {
    bool ready = false;
    bool accent = false;
    bool log_on = false;
    u64 logged[2][GLIMB_RADIUS_LOG_MAX] = {};
    u64 logged_n[2] = {};
    const GlimbTextGamma* gamma = nullptr;
    const GlimbFontFace* face = nullptr;
    const GlimbControlPaint* control = nullptr;
    const GlimbMaskPassword* mask = nullptr;
};
BridgeState g_b;

void write_line(const char* text, u64 n) {
    plat::sys_write(plat::FD_STDOUT, text, n);
}

}  // namespace

void glimb_set_text_gamma(const GlimbTextGamma* hook) {
    g_b.gamma = hook;
}
void glimb_set_font_face(const GlimbFontFace* hook) {
    g_b.face = hook;
}
void glimb_set_control_paint(const GlimbControlPaint* hook) {
    g_b.control = hook;
}
void glimb_set_mask_password(const GlimbMaskPassword* hook) {
    g_b.mask = hook;
}

bool glimb_ready() {
    return g_b.ready;
}
void glimb_rewrap() {}
void glimb_clip_sync() {}
bool glimb_bind_app_canvas(std::uint32_t*, u64, u64) {
    return false;
}

UiContext* glimb_ctx() {
    return nullptr;
}
Canvas* glimb_canvas() {
    return nullptr;
}
Painter* glimb_painter() {
    return nullptr;
}
UiTheme* glimb_theme() {
    return nullptr;
}
Canvas* glimb_app_canvas() {
    return nullptr;
}
Painter* glimb_app_painter() {
    return nullptr;
}
UiContext* glimb_app_ctx() {
    return nullptr;
}
UiTheme* glimb_app_theme() {
    return nullptr;
}
void glimb_canvas_wrap(Canvas*, std::uint32_t*, u64, u64) {}
void glimb_theme_sync() {}

std::uint32_t glimb_rgb_swap(u64 colour) {
    return static_cast<std::uint32_t>((colour & 0xFF) << 16 | (colour & 0xFF00) |
                                      ((colour >> 16) & 0xFF));
}
std::uint32_t glimb_argb(u64 colour, u64 alpha) {
    return glimb_rgb_swap(colour) | static_cast<std::uint32_t>((alpha & 0xFF) << 24);
}
double glimb_band_y(u64 y) {
    return static_cast<double>(y) - static_cast<double>(band_origin());
}

void glimb_fill_rect(u64 x, u64 y, u64 w, u64 h, u64 colour) {
    band_fill_rect(x, y, w, h, colour);
}
void glimb_hline(u64 x, u64 y, u64 w, u64 colour) {
    glimb_fill_rect(x, y, w, 1, colour);
}
void glimb_vline(u64 x, u64 y, u64 h, u64 colour) {
    glimb_fill_rect(x, y, 1, h, colour);
}
void glimb_pixel(u64 x, u64 y, u64 colour) {
    glimb_fill_rect(x, y, 1, 1, colour);
}
void glimb_frame(u64 x, u64 y, u64 w, u64 h, u64 colour) {
    if (w < 2 || h < 2) return;
    glimb_hline(x, y, w, colour);
    glimb_hline(x, y + h - 1, w, colour);
    glimb_vline(x, y, h, colour);
    glimb_vline(x + w - 1, y, h, colour);
}
void glimb_bevel(u64 x, u64 y, u64 w, u64 h, u64 colour_a, u64 colour_b, bool sunken) {
    if (w < 2 || h < 2) return;
    const u64 light = sunken ? colour_b : colour_a, dark = sunken ? colour_a : colour_b;
    glimb_hline(x, y, w, light);
    glimb_vline(x, y, h, light);
    glimb_hline(x, y + h - 1, w, dark);
    glimb_vline(x + w - 1, y, h, dark);
}
void glimb_rrect_fill(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 colour) {
    band_rrect_fill(x, y, w, h, radius, colour);
}
void glimb_rrect_stroke(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u64 colour) {
    band_rrect_outline(x, y, w, h, radius, thickness, colour);
}
void glimb_rrect_bordered(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 border, u64 border_colour,
                          u64 fill_colour) {
    if (w < 2 || h < 2 || border == 0) return;
    if (radius == 0 && border == 1) {
        glimb_fill_rect(x + 1, y + 1, w - 2, h - 2, fill_colour);
        glimb_frame(x, y, w, h, border_colour);
        return;
    }
    if (2 * border >= w || 2 * border >= h) border = 1;
    glimb_rrect_fill(x, y, w, h, radius, border_colour);
    glimb_rrect_fill(x + border, y + border, w - 2 * border, h - 2 * border,
                     radius > border ? radius - border : 0, fill_colour);
}
void glimb_shadow(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 alpha_percent, u64 rings,
                  u64 colour) {
    band_shadow(x, y, w, h, radius, alpha_percent, rings, colour);
}
bool glimb_panel(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 fill, u64 border_colour,
                 u64 border_width) {
    const u64 r = glimb_radius_fallback(wlib_min(radius, wlib_min(w, h) / 2), w, h);
    glimb_radius_log(r, false);
    if (border_colour != 0 && border_width != 0) {
        band_rrect_bordered(x, y, w, h, r, border_width, border_colour, fill);
    } else {
        band_rrect_fill(x, y, w, h, r, fill);
    }
    return true;
}
bool glimb_panel_fill(u64 x, u64 y, u64 w, u64 h, u64 colour) {
    return glimb_panel(x, y, w, h, 0, colour, 0, 0);
}
bool glimb_rrect_outline(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u64 colour) {
    band_rrect_outline(x, y, w, h, radius, thickness, colour);
    return true;
}

bool glimb_draw_widget(u64, u64, u64, u64, u64, u64, std::int64_t) {
    return false;
}
bool glimb_image(const std::uint8_t*, u64, u64, u64, u64, u64, u64, u64) {
    return false;
}

std::int32_t glimb_ui_kind(u64 kind) {
    static const std::int32_t MAP[] = {2, 1, 4, 6, 7, 3, 20, 15, 11, 13, 9, 14, 8};
    return kind < sizeof MAP / sizeof MAP[0] ? MAP[kind] : 0;
}

void glimb_node_state(UiNode* node, u64 visual_state) {
    switch (visual_state) {
        case 1:
            node_set_hover(node, true);
            break;
        case 2:
            node_set_pressed(node, true);
            break;
        case 3:
            node_set_disabled(node, true);
            break;
        case 4:
            node_set_focused(node, true);
            break;
        default:
            break;
    }
}

void glimb_set_accent(bool on) {
    g_b.accent = on;
}

u64 glimb_mask_password(const char* text, u64 n, char* out, u64 capacity) {
    if (g_b.mask != nullptr && g_b.mask->fn != nullptr)
        return g_b.mask->fn(text, n, out, capacity, g_b.mask);
    u64 k = 0;
    for (u64 i = 0; i < n && text != nullptr; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80 && b <= 0xBF) continue;
        if (k + 3 > capacity) break;
        out[k++] = static_cast<char>(0xE2);
        out[k++] = static_cast<char>(0x80);
        out[k++] = static_cast<char>(0xA2);
    }
    return k;
}

u64 glimb_radius_clamp(u64 r, u64 w, u64 h) {
    if (r > 24 || w < 2 * r) r = (r > 24 && w >= 48) ? 24 : w / 2;
    if (h < 2 * r) r = h / 2;
    return r;
}

u64 glimb_radius_fallback(u64 r, u64 w, u64 h) {
    return band_radius_limit(r, w, h);
}

u64 glimb_shadow_alpha(u64 alpha_percent, u64 rings, u64 f) {
    return alpha_percent * 255 / 100 * (rings - f + 1) / (rings + 1);
}

void glimb_radius_log(u64 r, bool glim_path) {
    if (!g_b.log_on) return;
    const u64 p = glim_path ? 0 : 1;
    for (u64 i = 0; i < g_b.logged_n[p]; ++i)
        if (g_b.logged[p][i] == r) return;
    if (g_b.logged_n[p] >= GLIMB_RADIUS_LOG_MAX) return;
    g_b.logged[p][g_b.logged_n[p]++] = r;
    char line[WLIB_LINE_CAP];
    u64 pos = wlib_line_add(line, 0, "glimb: tafel r=");
    pos = wlib_line_add_dec(line, pos, r);
    pos = wlib_line_add(line, pos, glim_path ? " weg=vektor" : " weg=rrect");
    line[pos] = '\n';
    write_line(line, pos + 1);
}

void glimb_radius_log_reset(bool on) {
    g_b.log_on = on;
    g_b.logged_n[0] = g_b.logged_n[1] = 0;
}

void glimb_reset_state() {
    g_b = BridgeState{};
}
