// Photo viewer: geometry, the shared selection, pan and the painter.
#include "lib/wlib/widgets/wlib_photo.h"

#include "lib/wlib/band.h"
#include "lib/wlib/display.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u128 = unsigned __int128;

// Largest zoomed size and pan taken into the geometry, so every sum stays far from the
// ends of a signed 64-bit word.
constexpr u64 GEO_MAX = u64{1} << 40;

// The two corners are in pixels of the turned, unzoomed photo, in the order they were dragged, so
// x1 may be below x0. The last position is in window coordinates and serves panning.
struct PhotoState {
    u64 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool active = false;
    u64 last_x = 0, last_y = 0;
};
// One instance serves every photo widget: a selection made in one is also painted in another whose
// select word is 1.
PhotoState g_ph;

u64 word(u64 wd, u64 f) {
    return wlib_wd_get(wd, f);
}
// The zoom is in percent. It is a divisor when window positions are turned back into photo pixels,
// so 0 is read as 1.
u64 zoom(u64 wd) {
    const u64 z = word(wd, WD_PHOTO_ZOOM);
    return z == 0 ? 1 : z;
}
bool odd_turns(u64 wd) {
    return (word(wd, WD_PHOTO_TURNS) & 1) != 0;
}
u64 capped(u64 v) {
    return v > GEO_MAX ? GEO_MAX : v;
}
// The pan word is a signed number kept in an unsigned word. It is limited on reading, while the
// stored word keeps its full value.
i64 pan(u64 wd, u64 f) {
    const i64 p = static_cast<i64>(word(wd, f));
    const i64 lim = static_cast<i64>(GEO_MAX);
    return p > lim ? lim : (p < -lim ? -lim : p);
}
u64 scaled(u64 v, u64 z) {
    // The product is taken in 128 bits so it cannot overflow before the cap applies. The division
    // rounds down: 640 at 150 percent is 960, 3 at 50 percent is 1.
    const u128 q = static_cast<u128>(v) * z / 100;
    return q > GEO_MAX ? GEO_MAX : static_cast<u64>(q);
}

// Origin on one axis: centred when the zoomed size is below the widget's, then panned.
i64 origin(u64 at, u64 size, u64 zoomed, i64 p) {
    const i64 base = static_cast<i64>(capped(at));
    // A widget at 100 with size 400 and a zoomed size of 200 starts the photo at 100 + 100 = 200,
    // and a pan of -30 moves it to 170. A photo at least as large as the widget starts at the
    // widget's edge before panning.
    const i64 o = zoomed < size ? base + static_cast<i64>((size - zoomed) / 2) : base;
    return o + p;
}

// Reverses the zoom and origin for one axis: with origin 170 and zoom 200, pointer 181 gives 11 *
// 100 / 200 = 5. Positions outside the photo snap to its first or last pixel, so a drag may leave
// it.
u64 src(u64 pointer, i64 org, u64 z, u64 shown) {
    const i64 p = static_cast<i64>(capped(pointer));
    if (p <= org || shown == 0) return 0;
    const u64 s = static_cast<u64>(static_cast<u128>(static_cast<u64>(p - org)) * 100 / z);
    return s < shown - 1 ? s : shown - 1;
}

// A 1-pixel frame whose corner may lie left of or above the window.
void frame(i64 x, i64 y, u64 w, u64 h, u64 colour) {
    // Smaller sizes would make the h - 2 of the side lines wrap round.
    if (w < 2 || h < 2) return;
    // Cuts off the part at negative coordinates before the unsigned fill: a line at -3 with width
    // 10 becomes one at 0 with width 7.
    const auto rect = [&](i64 rx, i64 ry, u64 rw, u64 rh) {
        if (rx < 0) {
            if (static_cast<u64>(-rx) >= rw) return;
            rw -= static_cast<u64>(-rx);
            rx = 0;
        }
        if (ry < 0) {
            if (static_cast<u64>(-ry) >= rh) return;
            rh -= static_cast<u64>(-ry);
            ry = 0;
        }
        glimb_fill_rect(static_cast<u64>(rx), static_cast<u64>(ry), rw, rh, colour);
    };
    const i64 right = x + static_cast<i64>(w) - 1, bottom = y + static_cast<i64>(h) - 1;
    rect(x, y, w, 1);
    rect(x, bottom, w, 1);
    rect(x, y + 1, 1, h - 2);
    rect(right, y + 1, 1, h - 2);
}

// The photo drawn pixel by pixel into the band inside the clip and the widget.
void draw_pixels(u64 wd, const std::uint32_t* px, u64 pw, u64 ph, i64 ox, i64 oy, u64 zw, u64 zh) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    const u64 z = zoom(wd), turns = word(wd, WD_PHOTO_TURNS) & 3;
    const u64 origin_row = band_origin();
    const u64 bx0 = x > band_clip_x0() ? x : band_clip_x0();
    // The columns and rows are limited to the widget, the clip and the band together, because
    // band_put_px gets no other bounds here. The band's rows start at origin_row; its columns
    // start at 0.
    const u64 bx1 = wlib_min(wlib_min(x + w, band_clip_x1()), band_width());
    u64 by0 = y > band_clip_y0() ? y : band_clip_y0();
    if (by0 < origin_row) by0 = origin_row;
    const u64 by1 = wlib_min(wlib_min(y + h, band_clip_y1()), origin_row + band_rows());
    const i64 iw = static_cast<i64>(pw), ih = static_cast<i64>(ph);
    for (u64 by = by0; by < by1; ++by) {
        const i64 dy = static_cast<i64>(by) - oy;
        // Tested before dividing, since signed division rounds towards zero: at zoom 200 a dy of
        // -1 would give row 0 and repeat it above the photo.
        if (dy < 0 || dy >= static_cast<i64>(zh)) continue;
        const i64 v = dy * 100 / static_cast<i64>(z);
        for (u64 bx = bx0; bx < bx1; ++bx) {
            const i64 dx = static_cast<i64>(bx) - ox;
            if (dx < 0 || dx >= static_cast<i64>(zw)) continue;
            const i64 u = dx * 100 / static_cast<i64>(z);
            i64 sx = u, sy = v;
            // Maps a pixel of the turned view back to the stored photo. One turn is clockwise: for
            // a photo 4 wide and 3 high, view pixel (2, 0), the top right, reads sx = 0 and sy = 3
            // - 1 - 2 = 0, the stored top left.
            if (turns == 1) {
                sx = v;
                sy = ih - 1 - u;
            } else if (turns == 2) {
                sx = iw - 1 - u;
                sy = ih - 1 - v;
            } else if (turns == 3) {
                sx = iw - 1 - v;
                sy = u;
            }
            if (sx < 0 || sy < 0 || sx >= iw || sy >= ih) continue;
            const u64 p = px[static_cast<u64>(sy) * pw + static_cast<u64>(sx)];
            // The top byte is the opacity: 0 leaves the background, 255 replaces it, and values
            // between are blended with what the band already holds.
            const u64 a = p >> 24;
            if (a == 0) continue;
            const u64 rgb = p & 0xFFFFFF;
            band_put_px(bx, by, a == 0xFF ? rgb : band_blend(band_get_px(bx, by), rgb, a));
        }
    }
}

}  // namespace

// An odd number of quarter turns swaps the sides. Zoomed sizes and selection coordinates build on
// this turned size, not on the stored one.
u64 wlib_photo_view_w(u64 wd) {
    return word(wd, odd_turns(wd) ? WD_PHOTO_H : WD_PHOTO_W);
}
u64 wlib_photo_view_h(u64 wd) {
    return word(wd, odd_turns(wd) ? WD_PHOTO_W : WD_PHOTO_H);
}
u64 wlib_photo_zoom_w(u64 wd) {
    return scaled(wlib_photo_view_w(wd), zoom(wd));
}
u64 wlib_photo_zoom_h(u64 wd) {
    return scaled(wlib_photo_view_h(wd), zoom(wd));
}

// May be negative or lie outside the widget once the photo is panned.
i64 wlib_photo_origin_x(u64 wd) {
    return origin(word(wd, WD_X), word(wd, WD_W), wlib_photo_zoom_w(wd), pan(wd, WD_PHOTO_PAN_X));
}
i64 wlib_photo_origin_y(u64 wd) {
    return origin(word(wd, WD_Y), word(wd, WD_H), wlib_photo_zoom_h(wd), pan(wd, WD_PHOTO_PAN_Y));
}

// The result counts in the turned view, so it cannot index the pixel array directly when the photo
// is turned.
u64 wlib_photo_src_x(u64 wd, u64 px) {
    return src(px, wlib_photo_origin_x(wd), zoom(wd), wlib_photo_view_w(wd));
}
u64 wlib_photo_src_y(u64 wd, u64 py) {
    return src(py, wlib_photo_origin_y(wd), zoom(wd), wlib_photo_view_h(wd));
}

bool wlib_photo_sel_active() {
    return g_ph.active;
}
u64 wlib_photo_sel_x0() {
    return wlib_min(g_ph.x0, g_ph.x1);
}
u64 wlib_photo_sel_y0() {
    return wlib_min(g_ph.y0, g_ph.y1);
}
// The far corner belongs to the selection, so its width is x1 - x0 + 1.
u64 wlib_photo_sel_x1() {
    return g_ph.x0 > g_ph.x1 ? g_ph.x0 : g_ph.x1;
}
u64 wlib_photo_sel_y1() {
    return g_ph.y0 > g_ph.y1 ? g_ph.y0 : g_ph.y1;
}
// Drops the flag alone and requests no repaint; the frame stays on screen until the widget is next
// painted.
void wlib_photo_sel_clear() {
    g_ph.active = false;
}

void wlib_photo_pan(u64 wd, i64 dx, i64 dy) {
    if (wd >= wlib_wd_count() || word(wd, WD_KIND) != WK_PHOTO) return;
    // Adding the converted value wraps modulo 2^64, so a negative step subtracts as intended.
    wlib_wd_set(wd, WD_PHOTO_PAN_X, word(wd, WD_PHOTO_PAN_X) + static_cast<u64>(dx));
    wlib_wd_set(wd, WD_PHOTO_PAN_Y, word(wd, WD_PHOTO_PAN_Y) + static_cast<u64>(dy));
    wlib_damage_widget(wd);
}

void wlib_photo_press(u64 wd, u64 x, u64 y) {
    // Kept in both modes, because wlib_photo_drag measures its first pan step from here; a press
    // has to come before the drag.
    g_ph.last_x = x;
    g_ph.last_y = y;
    if (word(wd, WD_PHOTO_SELECT) != 1) return;
    // Both corners start on the same pixel, so a press without a drag selects exactly one.
    g_ph.x0 = g_ph.x1 = wlib_photo_src_x(wd, x);
    g_ph.y0 = g_ph.y1 = wlib_photo_src_y(wd, y);
    g_ph.active = true;
}

void wlib_photo_drag(u64 wd, u64 x, u64 y) {
    if (word(wd, WD_PHOTO_SELECT) == 1) {
        g_ph.x1 = wlib_photo_src_x(wd, x);
        g_ph.y1 = wlib_photo_src_y(wd, y);
        g_ph.active = true;
        wlib_damage_widget(wd);
        return;
    }
    // Each step is measured from the previous position, which is then moved on: a press at 100
    // followed by drags to 110 and 125 pans by 10 and then 15.
    const i64 dx = static_cast<i64>(capped(x)) - static_cast<i64>(capped(g_ph.last_x));
    const i64 dy = static_cast<i64>(capped(y)) - static_cast<i64>(capped(g_ph.last_y));
    g_ph.last_x = x;
    g_ph.last_y = y;
    if (dx != 0 || dy != 0) wlib_photo_pan(wd, dx, dy);
}

void wlib_paint_photo(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    glimb_fill_rect(x, y, w, h, theme_role(WROLE_INPUT_BG));
    const auto* px = reinterpret_cast<const std::uint32_t*>(word(wd, WD_PHOTO_PIXELS));
    const u64 pw = word(wd, WD_PHOTO_W), ph = word(wd, WD_PHOTO_H);
    const u64 border = theme_role(WROLE_BORDER);
    if (px == nullptr || pw == 0 || ph == 0 || w <= 3 || h <= 3) {
        glimb_frame(x, y, w, h, border);
        return;
    }
    const u64 zw = wlib_photo_zoom_w(wd), zh = wlib_photo_zoom_h(wd);
    const i64 ox = wlib_photo_origin_x(wd), oy = wlib_photo_origin_y(wd);
    const u64 cx0 = band_clip_x0(), cy0 = band_clip_y0(), cx1 = band_clip_x1(),
              cy1 = band_clip_y1();
    // A zoomed or panned photo can reach past the widget, so the clip is narrowed to the part both
    // share. The caller's clip was saved above and must be set again before returning.
    band_set_clip(x > cx0 ? x : cx0, y > cy0 ? y : cy0, wlib_min(x + w, cx1), wlib_min(y + h, cy1));
    // The bridge takes window coordinates that are not negative; a photo panned past the
    // window's left or top edge is drawn pixel by pixel.
    const bool bridged =
        ox >= 0 && oy >= 0 &&
        glimb_image(reinterpret_cast<const std::uint8_t*>(px), pw, ph, word(wd, WD_PHOTO_TURNS) & 3,
                    static_cast<u64>(ox), static_cast<u64>(oy), zw, zh);
    // Also the way out when glimb_image answers false for a photo at valid coordinates.
    if (!bridged) draw_pixels(wd, px, pw, ph, ox, oy, zw, zh);
    if (word(wd, WD_PHOTO_SELECT) == 1 && g_ph.active) {
        const u64 z = zoom(wd);
        const u64 sx0 = wlib_photo_sel_x0(), sy0 = wlib_photo_sel_y0();
        const i64 rx = ox + static_cast<i64>(scaled(sx0, z));
        const i64 ry = oy + static_cast<i64>(scaled(sy0, z));
        // The + 1 counts the far pixel: at zoom 300, pixels 4 to 6 give a frame 12 pixels from the
        // origin and 3 * 3 = 9 wide.
        const u64 rw = scaled(wlib_photo_sel_x1() - sx0 + 1, z);
        const u64 rh = scaled(wlib_photo_sel_y1() - sy0 + 1, z);
        const u64 accent = theme_role(WROLE_ACCENT);
        frame(rx, ry, rw, rh, accent);
        // The second frame inside the first makes the line two pixels thick; the test keeps its
        // size from wrapping round.
        if (rw > 2 && rh > 2) frame(rx + 1, ry + 1, rw - 2, rh - 2, accent);
    }
    band_set_clip(cx0, cy0, cx1, cy1);
    glimb_frame(x, y, w, h, border);
    wlib_focus_ring(wd);
}

// Also forgets the last pointer position, so the next pan needs a new press first.
void wlib_photo_reset_state() {
    g_ph = PhotoState{};
}
