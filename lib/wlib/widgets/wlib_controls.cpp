// Label, button, checkbox, slider, separator and scrollbar painters, and the fit and
// ellipsis helpers.
#include "lib/wlib/widgets/wlib_controls.h"

#include "lib/wlib/band.h"
#include "lib/wlib/display.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_icon.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// Paints wlib's simple widgets from their widget words, theme roles and display metrics, and fits
// text into given widths. A painter reads position, size and flags, picks colours and a radius,
// draws the body, then the text or icon and, for button, checkbox and slider, the focus ring.
// Slider painting and dragging share one track geometry, so the knob stays under the pointer, and
// the scrollbar takes its thumb from the two thumb functions. The one piece of state is the
// ellipsis buffer: a shortened text has to be drawn before the next shortening overwrites it.
struct ControlsState {
    char ellipsis[WLIB_ELLIPSIS_CAP] = {};
};
ControlsState g_cs;

u64 word(u64 wd, u64 f) {
    return wlib_wd_get(wd, f);
}
u64 role(u64 r) {
    return theme_role(r);
}
// UTF-8 continuation bytes have the form 10xxxxxx. In the two bytes C3 A9 the second gives A9 & C0
// = 80, so a cut before it would split the character.
bool continuation(const char* t, u64 i) {
    return (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80;
}

// a * b / c without overflow; 0 for c = 0.
u64 muldiv(u64 a, u64 b, u64 c) {
    if (c == 0) return 0;
    const u128 q = static_cast<u128>(a) * b / c;
    return q > ~u64{0} ? ~u64{0} : static_cast<u64>(q);
}

// Takes the digits from the right into tmp and copies them out reversed. The do loop runs once
// even for 0, giving "0", and 24 bytes hold the 20 digits of the largest u64. No terminator is
// written; the count is returned.
u64 decimal(char* out, u64 v) {
    char tmp[24];
    u64 n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (u64 i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
    return n;
}

void knopf_trace(u64 wd, u64 r) {
    if (!wlib_trace_on()) return;
    const u64 win = word(wd, WD_WINDOW);
    char line[WLIB_LINE_CAP];
    u64 p = wlib_line_add(line, 0, "wlib: knopf x=");
    p = wlib_line_add_dec(line, p, word(wd, WD_X));
    p = wlib_line_add(line, p, " y=");
    p = wlib_line_add_dec(line, p, word(wd, WD_Y));
    p = wlib_line_add(line, p, " w=");
    p = wlib_line_add_dec(line, p, word(wd, WD_W));
    p = wlib_line_add(line, p, " h=");
    p = wlib_line_add_dec(line, p, word(wd, WD_H));
    p = wlib_line_add(line, p, " r=");
    p = wlib_line_add_dec(line, p, r);
    p = wlib_line_add(line, p, " ax=");
    p = wlib_line_add_dec(line, p, wlib_win_client_x(win) + word(wd, WD_X));
    p = wlib_line_add(line, p, " ay=");
    p = wlib_line_add_dec(line, p, wlib_win_client_y(win) + word(wd, WD_Y));
    wlib_line_write(line, p);
}

// One line of label text at (x, base), shortened with "..." when wider than w.
void label_line(u64 x, u64 base, u64 w, const char* t, u64 n, u64 colour) {
    const u64 px = display_font_px();
    const u64 e = wlib_ellipsize(px, t, n, w);
    if (e != 0) {
        wlib_text_aligned(0, px, x, base, w, wlib_ellipsis_buffer(), e, colour, 0);
    } else {
        wlib_text_aligned(0, px, x, base, w, t, n, colour, 0);
    }
}

// Track geometry of a slider: track x, length, knob side and travel.
struct SliderGeo {
    u64 tx, len, knob, travel;
};
// With scale 1 and a track of 200 pixels the knob is 14 and the travel 186, the distance the
// knob's left edge can move. A track shorter than the knob has travel 0.
SliderGeo slider_geo(u64 wd) {
    SliderGeo g{};
    g.tx = wlib_slider_track_x(wd);
    g.len = wlib_slider_track_len(wd);
    g.knob = 14 * display_scale();
    g.travel = wlib_sat_sub(g.len, g.knob);
    return g;
}

}  // namespace

const char* wlib_wd_text(u64 widget) {
    return reinterpret_cast<const char*>(wlib_wd_get(widget, WD_TEXT));
}

u64 wlib_centred_baseline(u64 y, u64 h) {
    return y + (h + wlib_text_ascent(0, display_font_px())) / 2;
}

// Tries prefixes from the whole text downwards and measures each one, after stepping back over
// continuation bytes. k equal to n counts as a boundary without a look at text[n], which may lie
// outside the text.
u64 wlib_text_fit_bytes_font(u64 font, u64 size, const char* text, u64 n, u64 width) {
    if (text == nullptr) return 0;
    u64 k = n;
    while (k > 0) {
        while (k > 0 && k < n && continuation(text, k)) --k;
        if (k == 0) break;
        if (wlib_text_width(font, size, text, k) <= width) return k;
        --k;
    }
    return 0;
}

u64 wlib_text_fit_bytes(const char* text, u64 n, u64 width) {
    return wlib_text_fit_bytes_font(0, display_font_px(), text, n, width);
}

u64 wlib_ellipsize_font(u64 font, u64 size, const char* text, u64 n, u64 width) {
    if (text == nullptr || n == 0 || wlib_text_width(font, size, text, n) <= width) return 0;
    const u64 dots = wlib_text_width(font, size, "...", 3);
    // Only the first 188 bytes can be kept, so the search starts there; it ends on a
    // code-point boundary, so a kept prefix never splits a character.
    const u64 from = wlib_min(n, WLIB_ELLIPSIS_KEEP);
    u64 start = from;
    while (start > 0 && start < n && continuation(text, start)) --start;
    // Room for the dots is taken off first; a width below theirs leaves 0 for the text. At most
    // 188 kept bytes, three dots and the zero byte fill the 192 bytes of the buffer exactly.
    const u64 k = wlib_text_fit_bytes_font(font, size, text, start, wlib_sat_sub(width, dots));
    for (u64 i = 0; i < k; ++i) g_cs.ellipsis[i] = text[i];
    g_cs.ellipsis[k] = '.';
    g_cs.ellipsis[k + 1] = '.';
    g_cs.ellipsis[k + 2] = '.';
    g_cs.ellipsis[k + 3] = 0;
    return k + 3;
}

u64 wlib_ellipsize(u64 size, const char* text, u64 n, u64 width) {
    return wlib_ellipsize_font(0, size, text, n, width);
}

const char* wlib_ellipsis_buffer() {
    return g_cs.ellipsis;
}

u64 wlib_label_line_h() {
    const u64 px = display_font_px();
    return px + px / 4;
}

u64 wlib_label_wrap_at(const char* text, u64 n, u64 width) {
    const u64 k = wlib_text_fit_bytes(text, n, width);
    if (k >= n) return k;
    // The search starts at k itself, so a word that ends exactly at the limit stays whole. In
    // "hello world" with 7 bytes fitting, it passes 'o' and 'w' and returns 5, the space; without
    // a space the line breaks at k.
    for (u64 i = k + 1; i-- > 0;)
        if (text[i] == ' ') return i;
    return k;
}

u64 wlib_label_wrap_height(u64 widget, u64 width) {
    const char* t = wlib_wd_text(widget);
    const u64 n = wlib_strlen0(t);
    // The same test makes wlib_paint_label choose two lines, so the height fits only if width is
    // the one the label is painted with.
    const bool wraps = (word(widget, WD_FLAGS) & WF_WRAP) != 0 && n != 0 &&
                       wlib_text_width(0, display_font_px(), t, n) > width;
    return wraps ? 2 * wlib_label_line_h() : wlib_label_line_h();
}

void wlib_paint_label(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W);
    const char* t = wlib_wd_text(wd);
    const u64 n = wlib_strlen0(t);
    const u64 px = display_font_px();
    const u64 colour = role(WROLE_WINDOW_TEXT);
    const u64 base = y + wlib_text_ascent(0, px);
    if ((word(wd, WD_FLAGS) & WF_WRAP) != 0 && n != 0 && wlib_text_width(0, px, t, n) > w) {
        const u64 brk = wlib_label_wrap_at(t, n, w);
        wlib_text_aligned(0, px, x, base, w, t, brk, colour, 0);
        u64 rest = brk;
        // One space at the break is dropped so that the second line begins with its word. There is
        // no third line; label_line shortens what is too long.
        if (rest < n && t[rest] == ' ') ++rest;
        label_line(x, base + wlib_label_line_h(), w, t + rest, n - rest, colour);
        return;
    }
    label_line(x, base, w, t, n, colour);
}

void wlib_paint_button(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    const u64 f = word(wd, WD_FLAGS);
    const bool accent = (f & WF_ACCENT) != 0, pressed = (f & WF_PRESSED) != 0;
    u64 face = role(WROLE_BUTTON_FACE);
    if (accent) {
        face = role(pressed               ? WROLE_ACCENT_PRESSED
                    : (f & WF_HOVER) != 0 ? WROLE_ACCENT_HOVER
                                          : WROLE_ACCENT);
    } else if (pressed) {
        face = role(WROLE_BUTTON_PRESSED);
    } else if ((f & WF_HOVER) != 0) {
        face = role(WROLE_BUTTON_HOVER);
    }
    const u64 r = wlib_radius_for(WR_KNOPF, 2, w, h);
    const u64 border = role(WROLE_BORDER);
    // The accent switch is set just for this draw and cleared right after it, so later widgets are
    // not drawn with it.
    glimb_set_accent(accent);
    const bool drawn = glimb_draw_widget(0, x, y, w, h, wlib_visual_state(wd), 0);
    glimb_set_accent(false);
    if (drawn) {
        u64 t = theme_get(WV_BORDER);
        if (t == 0) t = 1;
        if (!glimb_rrect_outline(x, y, w, h, r, t, border))
            glimb_rrect_stroke(x, y, w, h, r, t, border);
    } else if (r > 0) {
        const u64 b = theme_get(WV_BORDER);
        // A border that would fill the whole box is left out, because w - 2 * b would reach zero
        // or wrap below it. Otherwise the face is laid over a shape in the border colour: w 80, h
        // 24, b 1 and r 6 give a face of 78 by 22 with radius 5, which keeps the two curves
        // parallel.
        if (2 * b >= w || 2 * b >= h) {
            glimb_rrect_fill(x, y, w, h, r, face);
        } else {
            glimb_rrect_fill(x, y, w, h, r, border);
            glimb_rrect_fill(x + b, y + b, w - 2 * b, h - 2 * b, b >= r ? 0 : r - b, face);
        }
    } else {
        glimb_fill_rect(x, y, w, h, face);
        glimb_bevel(x, y, w, h, role(WROLE_BUTTON_HOVER), border, pressed);
    }
    knopf_trace(wd, r);
    u64 ink = role(accent ? WROLE_ON_ACCENT : WROLE_WINDOW_TEXT);
    if ((f & WF_DISABLED) != 0) ink = role(WROLE_TEXT_MUTED);
    const u64 icon = word(wd, WD_ICON);
    if (icon != 0) {
        const u64 size = display_icon_px();
        const u64 iw = wlib_icon_width(icon, size);
        wlib_icon_draw_centred(icon, x + wlib_sat_sub(w, iw) / 2, y, h, size, ink);
    } else {
        const char* t = wlib_wd_text(wd);
        wlib_text_aligned(0, display_font_px(), x, wlib_centred_baseline(y, h), w, t,
                          wlib_strlen0(t), ink, 1);
    }
    wlib_focus_ring(wd);
}

void wlib_paint_checkbox(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), h = word(wd, WD_H);
    const u64 s = wlib_box_size();
    const u64 by = y + wlib_sat_sub(h, s) / 2;
    const u64 r = wlib_radius_for(WR_HAKEN, 3, s, s);
    glimb_panel(x, by, s, s, r, role(WROLE_INPUT_BG), role(WROLE_BORDER), 1);
    if (word(wd, WD_VALUE) != 0) {
        const u64 accent = role(WROLE_ACCENT);
        // The mark reaches 12 pixels into the box; pixels beyond a smaller box are left out.
        const auto dot = [&](u64 dx, u64 dy) {
            if (dx < s && dy < s) glimb_pixel(x + dx, by + dy, accent);
        };
        // Draws the short stroke from (3, 6) down to (6, 9) and the long one from (7, 9) up to
        // (12, 4). The second dot below each makes them two pixels thick.
        for (u64 i = 0; i < 4; ++i) {
            dot(3 + i, 6 + i);
            dot(3 + i, 7 + i);
        }
        for (u64 i = 0; i < 6; ++i) {
            dot(7 + i, 9 - i);
            dot(7 + i, 10 - i);
        }
    }
    const char* t = wlib_wd_text(wd);
    wlib_text_aligned(0, display_font_px(), x + s + 6, wlib_centred_baseline(y, h),
                      wlib_sat_sub(word(wd, WD_W), s + 6), t, wlib_strlen0(t),
                      role(WROLE_WINDOW_TEXT), 0);
    wlib_focus_ring(wd);
}

u64 wlib_slider_track_x(u64 wd) {
    const u64 x = word(wd, WD_X);
    const char* t = wlib_wd_text(wd);
    const u64 n = wlib_strlen0(t);
    if (n == 0) return x;
    return x + wlib_text_width(0, display_font_px(), t, n) + 8;
}

u64 wlib_slider_track_len(u64 wd) {
    // 42 covers the 34-pixel value column that wlib_paint_slider draws at the right edge and 8
    // pixels before it. With x 10, w 300 and a label 50 wide, the track starts at 68 and is 310 -
    // 110 = 200 long.
    return wlib_sat_sub(word(wd, WD_X) + word(wd, WD_W), 42 + wlib_slider_track_x(wd));
}

u64 wlib_slider_percent(u64 wd) {
    const u64 lo = word(wd, WD_SLIDER_MIN), hi = word(wd, WD_SLIDER_MAX);
    if (hi <= lo) return 0;
    u64 v = word(wd, WD_VALUE);
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    // Rounded down: 20 in the range 10 to 50 is 10 * 100 / 40 = 25.
    return muldiv(v - lo, 100, hi - lo);
}

u64 wlib_slider_drag(u64 wd, u64 px) {
    const u64 lo = word(wd, WD_SLIDER_MIN), hi = word(wd, WD_SLIDER_MAX);
    const SliderGeo g = slider_geo(wd);
    // The pointer stands for the knob's middle, hence the half knob. With track x 68, knob 14,
    // travel 186 and range 0 to 100, px 168 gives d 93 and value 50. At or beyond the travel the
    // value is exactly hi; left of start it is lo.
    const u64 start = g.tx + g.knob / 2;
    u64 v = lo;
    if (px >= start && g.travel != 0 && hi > lo) {
        const u64 d = px - start;
        v = d < g.travel ? lo + muldiv(hi - lo, d, g.travel) : hi;
    }
    if (v != word(wd, WD_VALUE)) {
        wlib_wd_set(wd, WD_VALUE, v);
        wlib_damage_widget(wd);
    }
    return v;
}

void wlib_paint_slider(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    const u64 px = display_font_px();
    const char* t = wlib_wd_text(wd);
    const u64 base = wlib_centred_baseline(y, h);
    wlib_text_aligned(0, px, x, base, w, t, wlib_strlen0(t), role(WROLE_WINDOW_TEXT), 0);
    const SliderGeo g = slider_geo(wd);
    if (g.len < 8) return;
    const u64 s = display_scale();
    const u64 ty = y + wlib_sat_sub(h, 4 * s) / 2;
    const u64 tr = wlib_radius_for(WR_BAHN, 3, g.len, 4 * s);
    glimb_panel(g.tx, ty, g.len, 4 * s, tr, role(WROLE_SCROLL_TRACK), 0, 0);
    const u64 p = wlib_slider_percent(wd);
    // The knob follows the whole percent, not the raw value: 50 percent of a 186-pixel travel is
    // 93. The coloured part ends under the knob's middle.
    const u64 at = muldiv(p, g.travel, 100);
    if (p > 0) glimb_panel(g.tx, ty, at + g.knob / 2, 4 * s, tr, role(WROLE_ACCENT), 0, 0);
    const u64 kr = wlib_radius_for(WR_GRIFF, 4, g.knob, g.knob);
    glimb_panel(g.tx + at, wlib_sat_sub(y + h / 2, g.knob / 2), g.knob, g.knob, kr,
                role(WROLE_SCROLL_THUMB), role(WROLE_BORDER), s);
    char text[32];
    u64 n = decimal(text, word(wd, WD_VALUE));
    if (word(wd, WD_SLIDER_MIN) == 0 && word(wd, WD_SLIDER_MAX) == 100) text[n++] = '%';
    wlib_text_aligned(0, px, wlib_sat_sub(x + w, 34), base, 34, text, n, role(WROLE_TEXT_MUTED), 0);
    wlib_focus_ring(wd);
}

void wlib_paint_separator(u64 wd) {
    band_divider(word(wd, WD_X), word(wd, WD_Y) + word(wd, WD_H) / 2, word(wd, WD_W),
                 role(WROLE_BORDER));
}

u64 wlib_scroll_thumb_len(u64 length, u64 visible, u64 total) {
    if (total == 0) return length;
    u64 t = muldiv(length, visible, total);
    // A track of 200 pixels for 20 of 100 rows gives a thumb of 40. For 20 of 5000 rows the share
    // is 0 and the thumb is held at 12, or at the track's length if that is shorter.
    if (t < 12) t = length < 12 ? length : 12;
    return t > length ? length : t;
}

u64 wlib_scroll_thumb_off(u64 length, u64 thumb, u64 first, u64 visible, u64 total) {
    if (visible >= total) return 0;
    // A first row past the last page would put the thumb beyond the track.
    const u64 range = total - visible;
    // With length 200, thumb 40 and 20 of 100 rows visible, first 40 gives 40 * 160 / 80 = 80. The
    // last page, first 80, gives 160, where the thumb meets the end of the track.
    return muldiv(first < range ? first : range, wlib_sat_sub(length, thumb), range);
}

void wlib_paint_scrollbar(u64 x, u64 y, u64 length, u64 first, u64 visible, u64 total) {
    glimb_fill_rect(x, y, wlib_row_inner_h(), length, role(WROLE_SCROLL_TRACK));
    if (total == 0 || visible >= total) return;
    const u64 t = wlib_scroll_thumb_len(length, visible, total);
    const u64 o = wlib_scroll_thumb_off(length, t, first, visible, total);
    const u64 kw = wlib_knob_size();
    glimb_panel(x + 2, y + o, kw, t, wlib_radius_for(WR_GRIFF, 4, kw, t), role(WROLE_SCROLL_THUMB),
                0, 0);
}

void wlib_controls_reset_state() {
    g_cs = ControlsState{};
}
