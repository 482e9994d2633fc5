// Bridge to the glim canvas: the band and application canvases, painters, theme and
// contexts, the ready check, clip syncing, and every drawing call with its band fallback.
#include "lib/wlib/glimb.h"

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/image.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/canvas/xform.h"
#include "lib/glim/canvas/xform_draw.h"
#include "lib/glim/text/font_files.h"
#include "lib/wlib/band.h"
#include "lib/wlib/display.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/wlib.h"
#include "platform/fs.h"

namespace {

using u64 = std::uint64_t;

// Role colours copied into the bridge theme's palette (palette index -> role).
constexpr u64 PALETTE_ROLES[17] = {0, 3, 17, 4, 5, 6, 11, 11, 7, 7, 1, 2, 2, 19, 15, 8, 9};
// Not among PALETTE_ROLES: glimb_draw_widget puts this role's colour into palette slot 5 for the
// length of one accented widget.
constexpr u64 ROLE_ACCENT_PRESSED = 40;

struct BridgeState {
    bool ready = false;
    // Sticky: after one failed size check glimb_layout_check answers false at once and logs
    // nothing more, until glimb_reset_state.
    bool guard_failed = false;
    bool accent = false;
    bool log_on = false;
    // Radii already logged, with row 0 for panels drawn through glim and row 1 for those drawn by
    // the band primitives.
    u64 logged[2][GLIMB_RADIUS_LOG_MAX] = {};
    u64 logged_n[2] = {};
    bool band_painter_open = false;
    bool app_open = false;
    // The canvas size the application painter was opened for, without the extra columns and rows
    // added in the open call.
    u64 app_w = 0, app_h = 0;
    // The four hooks are borrowed pointers and may be null. Each is tested together with its fn
    // before it is called.
    const GlimbTextGamma* gamma = nullptr;
    const GlimbControlPaint* control = nullptr;
    const GlimbRotatedImage* rotated = nullptr;
    const GlimbMaskPassword* mask = nullptr;
};
BridgeState g_b;

Canvas g_band_canvas;
Painter g_band_painter;
// One theme serves both the band and the application context, so a change to it, even a temporary
// one, reaches both.
UiTheme g_theme;
UiContext g_band_ctx;
Canvas g_app_canvas;
Painter g_app_painter;
UiContext g_app_ctx;

void write_line(const char* text, u64 n) {
    plat::sys_write(plat::FD_STDOUT, text, n);
}

double d(u64 v) {
    return static_cast<double>(v);
}

// Draws through glim: the bridge is ready and the canvas clip follows the band clip.
bool glim() {
    // Readiness comes first because the sync writes into the canvas that glimb_ready wraps. The
    // sync is repeated for each draw, since the band's clip and origin can change between calls
    // without telling the bridge.
    if (!glimb_ready()) return false;
    glimb_clip_sync();
    return true;
}

bool band_changed() {
    // The address is compared as well as the size, because band_resize can move the band to new
    // storage.
    return g_band_canvas.pixels != band_pixels() || g_band_canvas.width != band_width() ||
           g_band_canvas.height != band_rows();
}

bool open_band_painter() {
    g_b.band_painter_open =
        canvas_painter_open(&g_band_painter, &g_band_canvas, band_width(), band_rows() + 3);
    return g_b.band_painter_open;
}

}  // namespace

// The hook is called once, while glimb_ready sets the bridge up, so it has to be registered before
// the first successful glimb_ready.
void glimb_set_text_gamma(const GlimbTextGamma* hook) {
    g_b.gamma = hook;
}
void glimb_set_control_paint(const GlimbControlPaint* hook) {
    g_b.control = hook;
}
void glimb_set_rotated_image(const GlimbRotatedImage* hook) {
    g_b.rotated = hook;
}
void glimb_set_mask_password(const GlimbMaskPassword* hook) {
    g_b.mask = hook;
}

bool glimb_layout_check(u64 canvas, u64 painter, u64 theme, u64 ctx) {
    if (g_b.guard_failed) return false;
    if (canvas <= GLIMB_CANVAS_BYTES && painter <= GLIMB_PAINTER_BYTES &&
        theme <= GLIMB_THEME_BYTES && ctx <= GLIMB_CTX_BYTES)
        return true;
    g_b.guard_failed = true;
    char line[WLIB_LINE_CAP];
    u64 p = wlib_line_add(line, 0, "glimb: wlibc fallback, Glim struct grew: cv/pz=");
    p = wlib_line_add_dec(line, p, canvas);
    p = wlib_line_add(line, p, " ");
    p = wlib_line_add_dec(line, p, painter);
    p = wlib_line_add(line, p, " ");
    p = wlib_line_add_dec(line, p, theme);
    p = wlib_line_add(line, p, " ");
    p = wlib_line_add_dec(line, p, ctx);
    wlib_line_write(line, p);
    return false;
}

// Sets the bridge up on first use. A band without storage or a painter that fails to open leaves
// ready false, so the next drawing call tries again; a failed layout check is not retried.
bool glimb_ready() {
    if (g_b.ready) return true;
    if (band_pixels() == nullptr || band_width() == 0 || band_rows() == 0) return false;
    if (!glimb_layout_check(sizeof(Canvas), sizeof(Painter), sizeof(UiTheme), sizeof(UiContext)))
        return false;
    glimb_canvas_wrap(&g_band_canvas, band_pixels(), band_width(), band_rows());
    canvas_painter_init(&g_band_painter);
    if (!open_band_painter()) return false;
    if (g_b.gamma != nullptr && g_b.gamma->fn != nullptr) g_b.gamma->fn(0, 0, g_b.gamma);
    canvas_painter_set_font(&g_band_painter, font_face(0));
    ui_theme_init(&g_theme, theme_is_dark() ? 1 : 0);
    // Runs after ui_theme_init because it replaces the first 17 palette entries but builds on the
    // values already present in the others.
    glimb_theme_sync();
    ui_ctx_init(&g_band_ctx, &g_theme, &g_band_painter);
    g_b.ready = true;
    return true;
}

void glimb_rewrap() {
    // Wrapping resets the clip to the whole canvas; glimb_clip_sync calls this first and then sets
    // the clip it needs.
    if (band_changed()) glimb_canvas_wrap(&g_band_canvas, band_pixels(), band_width(), band_rows());
    // A band that grew in either dimension needs a painter that covers it.
    if (g_b.band_painter_open &&
        (band_width() > g_band_painter.max_width || band_rows() + 3 > g_band_painter.max_height))
        open_band_painter();
}

// Translates the band clip from window coordinates to canvas rows. With origin 136, a canvas
// height of 136 and clip rows 100 to 200, y1 is min(136, 64) = 64 and y0 saturates to 0, so canvas
// rows 0 to 63 can be drawn.
void glimb_clip_sync() {
    glimb_rewrap();
    Canvas& c = g_band_canvas;
    const u64 origin = band_origin();
    const u64 x1 = wlib_min(band_clip_x1(), c.width);
    // Capping x0 at x1 turns an inverted clip into an empty one; y0 is capped at y1 in the same
    // way.
    const u64 x0 = wlib_min(band_clip_x0(), x1);
    // Both stay 0, an empty clip, when the band clip ends at or above the first row of the strip.
    u64 y0 = 0, y1 = 0;
    if (band_clip_y1() > origin) {
        y1 = wlib_min(c.height, band_clip_y1() - origin);
        y0 = wlib_min(wlib_sat_sub(band_clip_y0(), origin), y1);
    }
    // Level 0 is made current and overwritten, so clips nested deeper on the band canvas are
    // dropped.
    c.clip_level = 0;
    c.clip_x0[0] = d(x0);
    c.clip_y0[0] = d(y0);
    c.clip_x1[0] = d(x1);
    c.clip_y1[0] = d(y1);
    c.clip_mask[0] = nullptr;
}

bool glimb_bind_app_canvas(std::uint32_t* pixels, u64 w, u64 h) {
    if (pixels == nullptr || w == 0 || h == 0 || !glimb_ready()) return false;
    // Done on every bind, since the caller may pass new pixels. The canvas record keeps its
    // address, so a painter already opened on it can be kept when the size fits.
    glimb_canvas_wrap(&g_app_canvas, pixels, w, h);
    if (g_b.app_open && w <= g_b.app_w && h <= g_b.app_h) return true;
    // Opened for the larger size in each dimension, so alternating shapes do not reopen.
    const u64 ow = g_b.app_open && g_b.app_w > w ? g_b.app_w : w;
    // After opening for 800 x 600, a bind of 600 x 900 opens for 800 x 900, and from then on both
    // shapes fit.
    const u64 oh = g_b.app_open && g_b.app_h > h ? g_b.app_h : h;
    if (!g_b.app_open) canvas_painter_init(&g_app_painter);
    if (!canvas_painter_open(&g_app_painter, &g_app_canvas, ow + 2, oh + 3)) {
        // With app_open false the next bind ignores the old app_w and app_h, initialises the
        // painter again and asks for its own size alone.
        g_b.app_open = false;
        return false;
    }
    canvas_painter_set_font(&g_app_painter, font_face(0));
    ui_ctx_init(&g_app_ctx, &g_theme, &g_app_painter);
    g_b.app_open = true;
    g_b.app_w = ow;
    g_b.app_h = oh;
    return true;
}

u64 glimb_app_painter_w() {
    return g_b.app_open ? g_b.app_w : 0;
}
u64 glimb_app_painter_h() {
    return g_b.app_open ? g_b.app_h : 0;
}

UiContext* glimb_ctx() {
    return &g_band_ctx;
}
Canvas* glimb_canvas() {
    return &g_band_canvas;
}
Painter* glimb_painter() {
    return &g_band_painter;
}
UiTheme* glimb_theme() {
    return &g_theme;
}
Canvas* glimb_app_canvas() {
    return &g_app_canvas;
}
Painter* glimb_app_painter() {
    return &g_app_painter;
}
UiContext* glimb_app_ctx() {
    return &g_app_ctx;
}
UiTheme* glimb_app_theme() {
    return &g_theme;
}

// Points the canvas at pixels owned by the caller; nothing is allocated, and the buffer must hold
// w * h words for as long as the canvas is drawn to. The clip starts as the whole surface.
void glimb_canvas_wrap(Canvas* canvas, std::uint32_t* pixels, u64 w, u64 h) {
    if (canvas == nullptr) return;
    canvas->pixels = pixels;
    canvas->width = w;
    canvas->height = h;
    canvas->byte_size = w * h * 4;
    canvas->clip_level = 0;
    canvas->clip_x0[0] = 0.0;
    canvas->clip_y0[0] = 0.0;
    canvas->clip_x1[0] = d(w);
    canvas->clip_y1[0] = d(h);
    canvas->clip_mask[0] = nullptr;
    canvas->blend_mode = 0;
    canvas->valid = 1;
}

void glimb_theme_sync() {
    ui_theme_set_dark(&g_theme, theme_is_dark() ? 1 : 0);
    for (u64 i = 0; i < 17; ++i) g_theme.palette[i] = glimb_rgb_swap(theme_role(PALETTE_ROLES[i]));
    // The status colours keep glim's own values, in the same byte order as the rest.
    for (u64 i = 17; i < UI_PALETTE_SIZE; ++i)
        g_theme.palette[i] = glimb_rgb_swap(g_theme.palette[i]);
    g_theme.dark = theme_is_dark() ? 1 : 0;
    u64 s = display_scale();
    if (s == 0) s = 1;
    // Theme sizes are divided by the UI scale in whole numbers: 9 at scale 2 becomes 4. These five
    // are stored even when the result is 0.
    for (u64 i = 0; i < 5; ++i) g_theme.metrics[i] = static_cast<std::int64_t>(theme_get(i) / s);
    for (u64 i = 0; i < 3; ++i) {
        const u64 q = theme_get(5 + i) / s;
        // A quotient of 0 leaves the metric already in the theme in place.
        if (q != 0) g_theme.metrics[11 + i] = static_cast<std::int64_t>(q);
    }
}

// Exchanges the lowest and third bytes and drops the top one: 0x112233 becomes 0x332211, and a
// keep-opaque mark does not reach glim as alpha.
std::uint32_t glimb_rgb_swap(u64 colour) {
    return static_cast<std::uint32_t>((colour & 0xFF) << 16 | (colour & 0xFF00) |
                                      ((colour >> 16) & 0xFF));
}
std::uint32_t glimb_argb(u64 colour, u64 alpha) {
    // Alpha is cut to its low 8 bits, so callers must stay within 0..255. Colour 0x112233 at alpha
    // 128 gives 0x80332211.
    return glimb_rgb_swap(colour) | static_cast<std::uint32_t>((alpha & 0xFF) << 24);
}
double glimb_band_y(u64 y) {
    // Subtracting as doubles lets a row above the strip come out negative instead of wrapping: y
    // 130 with origin 136 gives -6.
    return d(y) - d(band_origin());
}

void glimb_fill_rect(u64 x, u64 y, u64 w, u64 h, u64 colour) {
    if (!glim()) {
        band_fill_rect(x, y, w, h, colour);
        return;
    }
    // Nothing is sent to glim for an empty box. The hline, vline and pixel calls rely on this test
    // too, as they all end here.
    if (w == 0 || h == 0) return;
    shape_fill_rect(&g_band_painter, glimb_rgb_swap(colour), d(x), glimb_band_y(y), d(w), d(h));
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
    // Below 2 pixels the opposite edges would coincide, and for a size of 0 the h - 1 and w - 1
    // below would wrap.
    if (w < 2 || h < 2) return;
    glimb_hline(x, y, w, colour);
    glimb_hline(x, y + h - 1, w, colour);
    glimb_vline(x, y, h, colour);
    glimb_vline(x + w - 1, y, h, colour);
}
void glimb_bevel(u64 x, u64 y, u64 w, u64 h, u64 colour_a, u64 colour_b, bool sunken) {
    if (w < 2 || h < 2) return;
    // Sunken exchanges the two colours, so the drawing below has a single order.
    const u64 light = sunken ? colour_b : colour_a, dark = sunken ? colour_a : colour_b;
    glimb_hline(x, y, w, light);
    glimb_vline(x, y, h, light);
    // The second colour is drawn last and therefore wins the bottom-left and top-right corners,
    // which both edge pairs share.
    glimb_hline(x, y + h - 1, w, dark);
    glimb_vline(x + w - 1, y, h, dark);
}

void glimb_rrect_fill(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 colour) {
    if (!glim()) {
        band_rrect_fill(x, y, w, h, radius, colour);
        return;
    }
    if (w == 0 || h == 0) return;
    const u64 r = glimb_radius_clamp(radius, w, h);
    // The clamped radius is also 0 when a side is 1 pixel, so such slivers are drawn as plain
    // rectangles.
    if (r == 0) {
        shape_fill_rect(&g_band_painter, glimb_rgb_swap(colour), d(x), glimb_band_y(y), d(w), d(h));
    } else {
        shape_fill_rrect(&g_band_painter, glimb_rgb_swap(colour), d(x), glimb_band_y(y), d(w), d(h),
                         d(r));
    }
}

void glimb_rrect_stroke(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u64 colour) {
    if (!glim()) {
        band_rrect_outline(x, y, w, h, radius, thickness, colour);
        return;
    }
    if (w < 2 || h < 2 || thickness == 0) return;
    const u64 r = glimb_radius_clamp(radius, w, h);
    if (r != 0) {
        shape_stroke_rrect(&g_band_painter, glimb_rgb_swap(colour), d(x), glimb_band_y(y), d(w),
                           d(h), d(r), d(thickness));
        return;
    }
    // Square corners are stroked as nested 1-pixel frames until the thickness is reached or the
    // inner box gets narrower than 2. A 5 x 5 box with thickness 4 gets frames of 5 and 3, then 6
    // <= 5 fails.
    for (u64 i = 0; i < thickness && 2 * i + 2 <= w && 2 * i + 2 <= h; ++i)
        glimb_frame(x + i, y + i, w - 2 * i, h - 2 * i, colour);
}

void glimb_rrect_bordered(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 border, u64 border_colour,
                          u64 fill_colour) {
    // No bridge check is needed here, because the calls below each choose between glim and the
    // band themselves.
    if (w < 2 || h < 2 || border == 0) return;
    if (radius == 0 && border == 1) {
        glimb_fill_rect(x + 1, y + 1, w - 2, h - 2, fill_colour);
        glimb_frame(x, y, w, h, border_colour);
        return;
    }
    // A border that would leave no interior falls back to 1: in a 10-pixel-wide box a border of 5
    // becomes 1. This also keeps w - 2 * border from wrapping.
    if (2 * border >= w || 2 * border >= h) border = 1;
    glimb_rrect_fill(x, y, w, h, radius, border_colour);
    // The fill is painted over the border-coloured shape, leaving a rim of border pixels. Reducing
    // the radius keeps the arcs concentric: radius 8 with border 2 gives an inner radius of 6.
    glimb_rrect_fill(x + border, y + border, w - 2 * border, h - 2 * border,
                     radius > border ? radius - border : 0, fill_colour);
}

void glimb_shadow(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 alpha_percent, u64 rings,
                  u64 colour) {
    if (!glim()) {
        band_shadow(x, y, w, h, radius, alpha_percent, rings, colour);
        return;
    }
    if (alpha_percent == 0 || rings == 0 || w == 0 || h == 0) return;
    // Goes from the outermost, faintest ring inwards. Stopping at f = 1 keeps the unsigned counter
    // from passing 0.
    for (u64 f = rings; f >= 1; --f) {
        const u64 a = glimb_shadow_alpha(alpha_percent, rings, f);
        if (a == 0) continue;
        const u64 gw = w + 2 * f, gh = h + 2 * f;
        // Ring f lies f pixels outside the box and the whole shadow sits one pixel lower. The
        // offsets are subtracted as doubles because x - f can fall below 0 near the left edge.
        shape_stroke_rrect(&g_band_painter, glimb_argb(colour, a), d(x) - d(f),
                           glimb_band_y(y) - d(f) + 1.0, d(gw), d(gh),
                           d(glimb_radius_clamp(radius + f, gw, gh)), 1.0);
    }
}

// True means the caller has nothing left to draw, which includes the band fallback and a panel
// wholly above the strip. Through glim an empty box answers false.
bool glimb_panel(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 fill, u64 border_colour,
                 u64 border_width) {
    if (!glim()) {
        const u64 r = glimb_radius_fallback(wlib_min(radius, wlib_min(w, h) / 2), w, h);
        glimb_radius_log(r, false);
        if (border_colour != 0 && border_width != 0) {
            band_rrect_bordered(x, y, w, h, r, border_width, border_colour, fill);
        } else {
            band_rrect_fill(x, y, w, h, r, fill);
        }
        return true;
    }
    if (w == 0 || h == 0) return false;
    const u64 origin = band_origin();
    if (y < origin) {
        if (y + h <= origin) return true;
        // The height must be cut before y moves, as the cut is measured from the old y. With y
        // 130, h 20 and origin 136, 6 rows go and 14 remain from row 136.
        h -= origin - y;
        y = origin;
    }
    // The radius is limited by half the shorter side but not by the 24 that glimb_radius_clamp
    // applies.
    const u64 r = wlib_min(radius, wlib_min(w, h) / 2);
    glimb_radius_log(r, true);
    shape_fill_rrect(&g_band_painter, glimb_rgb_swap(fill), d(x), glimb_band_y(y), d(w), d(h),
                     d(r));
    if (border_colour != 0 && border_width != 0)
        shape_stroke_rrect(&g_band_painter, glimb_rgb_swap(border_colour), d(x), glimb_band_y(y),
                           d(w), d(h), d(r), d(border_width));
    return true;
}

bool glimb_panel_fill(u64 x, u64 y, u64 w, u64 h, u64 colour) {
    return glimb_panel(x, y, w, h, 0, colour, 0, 0);
}

bool glimb_rrect_outline(u64 x, u64 y, u64 w, u64 h, u64 radius, u64 thickness, u64 colour) {
    if (!glim()) {
        band_rrect_outline(x, y, w, h, radius, thickness, colour);
        return true;
    }
    if (w == 0 || h == 0 || thickness == 0) return false;
    const u64 origin = band_origin();
    if (y >= origin) {
        // The radius is passed as given, without the clamp used by glimb_rrect_stroke.
        shape_stroke_rrect(&g_band_painter, glimb_rgb_swap(colour), d(x), glimb_band_y(y), d(w),
                           d(h), d(radius), d(thickness));
        return true;
    }
    // Wholly above the band: nothing to draw; reaching into it: the caller strokes it.
    return y + h <= origin;
}

bool glimb_draw_widget(u64 kind, u64 x, u64 y, u64 w, u64 h, u64 visual_state, std::int64_t value) {
    // A widget that begins above the strip is refused, so the caller has to handle it. The clip is
    // synced further down, once the kind is known to be supported.
    if (!glimb_ready() || w == 0 || h == 0 || y < band_origin()) return false;
    const std::int32_t ui = glimb_ui_kind(kind);
    if (ui == 0) return false;
    glimb_clip_sync();
    UiNode node;
    node_init(&node, ui);
    node_set_rect(&node, d(x), glimb_band_y(y), d(w), d(h));
    glimb_node_state(&node, visual_state);
    node_set_value(&node, value);
    const bool accent = g_b.accent && kind == 0;
    // The accent colour is lent to the shared theme for one hook call. It must be restored before
    // returning, or later widgets in either context would show it.
    const std::uint32_t saved = g_theme.palette[5];
    if (accent) {
        node_set_checked(&node, true);
        g_theme.palette[5] = glimb_rgb_swap(theme_role(ROLE_ACCENT_PRESSED));
    }
    // The registered hook does the actual drawing; without one the answer is false.
    const bool drawn = g_b.control != nullptr && g_b.control->fn != nullptr &&
                       g_b.control->fn(&g_band_ctx, &node, g_b.control);
    if (accent) g_theme.palette[5] = saved;
    return drawn;
}

bool glimb_image(const std::uint8_t* pixels, u64 image_w, u64 image_h, u64 flags, u64 x, u64 y,
                 u64 w, u64 h) {
    if (pixels == nullptr || image_w == 0 || image_h == 0 || w == 0 || h == 0) return false;
    // There is no band fallback for images: without the bridge the call answers false.
    if (!glim()) return false;
    ImageView view;
    image_view_init(&view, pixels, static_cast<std::int64_t>(image_w),
                    static_cast<std::int64_t>(image_h), 0);
    // The low two bits of flags are the number of quarter turns; higher bits are ignored here.
    const u64 q = flags & 3;
    if (q == 0) {
        image_draw(&g_band_painter, &view, 0, d(x), glimb_band_y(y), d(w), d(h));
        return true;
    }
    // A registered hook takes over the turned cases completely, and its answer is returned
    // unchanged.
    if (g_b.rotated != nullptr && g_b.rotated->fn != nullptr)
        return g_b.rotated->fn(&g_band_painter, &view, q, d(x), glimb_band_y(y), d(w), d(h),
                               g_b.rotated);
    return glimb_rotated_image(&g_band_painter, &view, q, d(x), glimb_band_y(y), d(w), d(h));
}

bool glimb_rotated_image(Painter* painter, const ImageView* image, u64 q, double x, double y,
                         double w, double h) {
    const double iw = static_cast<double>(image->width), ih = static_cast<double>(image->height);
    const bool odd = (q & 1) != 0;
    // The image turned by q quarter turns about its corner, moved back into the first
    // quadrant, scaled to the box and placed at its corner; quarter turns are exact, so
    // every image pixel lands on whole canvas pixels at scale 1.
    XformStack s = xform_stack_init();
    xform_stack_translate(&s, x, y);
    // On odd turns the sides change places, so the box width is divided by the image height. A 40
    // x 20 image with q = 1 in a 20 x 40 box is scaled by 20 / 20 and 40 / 40, both 1.
    xform_stack_scale_about(&s, w / (odd ? ih : iw), h / (odd ? iw : ih), 0, 0);
    // The transforms act on the image in reverse order, the rotation first. One quarter turn puts
    // x in -ih..0, hence the shift by ih; two turns need both shifts, and three need iw in y.
    xform_stack_translate(&s, q == 1 ? ih : q == 2 ? iw : 0, q == 1 ? 0 : q == 2 ? ih : iw);
    xform_stack_rotate(&s, static_cast<double>(q * 90));
    xform_draw_image(painter, &s, image, 0, 0, iw, ih, 1.0);
    return true;
}

std::int32_t glimb_ui_kind(u64 kind) {
    static const std::int32_t MAP[] = {2, 1, 4, 6, 7, 3, 20, 15, 11, 13, 9, 14, 8};
    // The position in MAP is the caller's kind, so entries must not be reordered: kind 3 gives 6.
    // Kinds from 13 up give 0, which glimb_draw_widget treats as unsupported.
    return kind < sizeof MAP / sizeof MAP[0] ? MAP[kind] : 0;
}

void glimb_node_state(UiNode* node, u64 visual_state) {
    // The states exclude one another, so at most one flag is set. State 0 and unknown values leave
    // the node as node_init made it.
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
    // Stays in force until switched off, and affects widgets of kind 0 alone.
    g_b.accent = on;
}

u64 glimb_mask_password(const char* text, u64 n, char* out, u64 capacity) {
    if (g_b.mask != nullptr && g_b.mask->fn != nullptr)
        return g_b.mask->fn(text, n, out, capacity, g_b.mask);
    u64 k = 0;
    for (u64 i = 0; i < n && text != nullptr; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // UTF-8 continuation bytes are skipped, so each character yields one bullet: an "n"
        // followed by a two-byte letter is 3 bytes in and 2 bullets, 6 bytes, out.
        if (b >= 0x80 && b <= 0xBF) continue;
        // Stops before a bullet that would not fit whole: a capacity of 8 takes two bullets and
        // returns 6. No terminator is written.
        if (k + 3 > capacity) break;
        out[k++] = static_cast<char>(0xE2);
        out[k++] = static_cast<char>(0x80);
        out[k++] = static_cast<char>(0xA2);
    }
    return k;
}

u64 glimb_radius_clamp(u64 r, u64 w, u64 h) {
    // Testing r > 24 first keeps 2 * r from overflowing for huge radii. For r 30 in a 100 x 40 box
    // this line gives 24, and the height test then lowers it to 40 / 2 = 20.
    if (r > 24 || w < 2 * r) r = (r > 24 && w >= 48) ? 24 : w / 2;
    if (h < 2 * r) r = h / 2;
    return r;
}

u64 glimb_radius_fallback(u64 r, u64 w, u64 h) {
    return band_radius_limit(r, w, h);
}

u64 glimb_shadow_alpha(u64 alpha_percent, u64 rings, u64 f) {
    // Evaluated left to right in whole numbers, with f in 1..rings. At 40 percent and 3 rings the
    // base is 102, and rings 1, 2 and 3 get 76, 51 and 25.
    return alpha_percent * 255 / 100 * (rings - f + 1) / (rings + 1);
}

void glimb_radius_log(u64 r, bool glim_path) {
    if (!g_b.log_on) return;
    const u64 p = glim_path ? 0 : 1;
    // Each radius is written once per path. When the row is full, further new radii are dropped
    // silently.
    for (u64 i = 0; i < g_b.logged_n[p]; ++i)
        if (g_b.logged[p][i] == r) return;
    if (g_b.logged_n[p] >= GLIMB_RADIUS_LOG_MAX) return;
    g_b.logged[p][g_b.logged_n[p]++] = r;
    char line[WLIB_LINE_CAP];
    u64 pos = wlib_line_add(line, 0, "glimb: tafel r=");
    pos = wlib_line_add_dec(line, pos, r);
    pos = wlib_line_add(line, pos, glim_path ? " weg=vektor" : " weg=rrect");
    // The text is not NUL-terminated; the newline goes at the end position and is included in the
    // count.
    line[pos] = '\n';
    write_line(line, pos + 1);
}

void glimb_radius_log_reset(bool on) {
    g_b.log_on = on;
    // Forgetting the recorded radii lets the same values be logged again after a reset.
    g_b.logged_n[0] = g_b.logged_n[1] = 0;
}

void glimb_reset_state() {
    // This drops the registered hooks as well as the ready flag, so they must be set again before
    // the next glimb_ready.
    g_b = BridgeState{};
    canvas_clear_record(&g_band_canvas);
    canvas_clear_record(&g_app_canvas);
    canvas_painter_init(&g_band_painter);
    canvas_painter_init(&g_app_painter);
}
