// Paint driver, present, background, widget dispatch, canvas blit, tooltips, animation
// slots, radius roles, focus ring and aligned text.
#include "lib/wlib/wlib_paint.h"

#include "lib/base/num.h"
#include "lib/wlib/display.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/window.h"

namespace {

using u64 = std::uint64_t;

// Turns the damage rectangles of open windows into screen pixels and holds the state that painting
// shares. A pass takes a theme snapshot, then empties each open window's damage list and sends
// every rectangle out, either straight from the window's own buffer or strip by strip through the
// band. In the band path the origin and clip are set first, then background and widgets are
// painted, then the strip is copied out. Animation steps only mark damage, so their progress shows
// at a later paint. The tooltip, the animation slots, the radius trace and the last text start all
// live in g_ps.
constexpr u64 NO_WINDOW = WLIB_MAX_WINDOWS;
constexpr u64 RADIUS_ROLES = 14;
constexpr u64 RADIUS_LOG_MAX = 64;

// Role numbers used here.
constexpr u64 ROLE_WINDOW_BG = 0, ROLE_WINDOW_TEXT = 1, ROLE_FOCUS_RING = 10, ROLE_ACCENT = 15,
              ROLE_DIALOG_BG = 16, ROLE_MENU_BG = 17;

struct PaintState {
    u64 tooltip = 0;  // window + 1
    const char* tip_text = nullptr;
    u64 tip_w = 0, tip_h = 0;
    WlibAnim anims[WLIB_MAX_ANIMS] = {};
    // One past the highest slot that may be in use; wlib_anim_step looks at no slot from here on.
    u64 anim_high = 0;
    // Holds the last traced type + 1 for each role, so 0 means nothing has been traced since the
    // reset.
    u64 radius_slots[RADIUS_ROLES] = {};
    u64 radius_lines = 0;
    u64 aligned_x = 0;
};
PaintState g_ps;

bool window_open(u64 i) {
    return i < WLIB_MAX_WINDOWS && wlib_win_handle(i) != 0;
}

// With no tooltip the answer is WLIB_MAX_WINDOWS, which is past every valid index and so never
// equals an open window.
u64 tooltip_window() {
    return g_ps.tooltip == 0 ? NO_WINDOW : g_ps.tooltip - 1;
}

u64 paint_open_windows() {
    u64 sum = 0;
    for (u64 i = 0; i < wlib_win_count(); ++i) {
        if (window_open(i)) sum += wlib_paint_window(i);
    }
    return sum;
}

void damage_open_windows() {
    for (u64 i = 0; i < wlib_win_count(); ++i) {
        if (window_open(i)) wlib_damage_all(i);
    }
}

void anim_trace(const WlibAnim& a) {
    if (!wlib_trace_on()) return;
    char line[WLIB_LINE_CAP];
    u64 p = wlib_line_add(line, 0, "wlib: anim was=");
    p = wlib_line_add_dec(line, p, a.word[ANIM_WHAT]);
    p = wlib_line_add(line, p, " wd=");
    p = wlib_line_add_dec(line, p, a.word[ANIM_WIDGET]);
    p = wlib_line_add(line, p, " p=");
    p = wlib_line_add_dec(line, p, a.word[ANIM_PROGRESS]);
    p = wlib_line_add(line, p, " dur=");
    p = wlib_line_add_dec(line, p, a.word[ANIM_DURATION]);
    wlib_line_write(line, p);
}

}  // namespace

u64 wlib_paint_all_timed() {
    return wlib_paint_all();
}

u64 wlib_paint_all() {
    band_paint_begin();
    wlib_radius_log_reset();
    theme_snapshot_begin();
    u64 sum = paint_open_windows();
    // A true answer discards the first result: all open windows are damaged again, because their
    // lists were emptied by the first pass, and painted under a new snapshot. The second answer is
    // ignored, so a call makes two passes at most, and the sum counts the pixels of both.
    if (theme_snapshot_end()) {
        theme_snapshot_begin();
        damage_open_windows();
        sum += paint_open_windows();
        theme_snapshot_end();
    }
    band_paint_end();
    return sum;
}

u64 wlib_paint_all_full() {
    damage_open_windows();
    return wlib_paint_all();
}

u64 wlib_paint_window(u64 window) {
    if (!window_open(window)) return 0;
    wlib_win_refresh_pos(window);
    u64 n = wlib_damage_count(window);
    // The count is cut to the size of the local array before any rectangle is copied.
    if (n > WLIB_DAMAGE_RECTS) n = WLIB_DAMAGE_RECTS;
    u64 rects[WLIB_DAMAGE_RECTS][4];
    for (u64 r = 0; r < n; ++r)
        for (u64 f = 0; f < 4; ++f) rects[r][f] = wlib_damage_get(window, r, f);
    // The list is copied and emptied before painting starts, so damage reported while painting
    // stays for the next pass instead of being wiped.
    wlib_win_set(window, WIN_DAMAGE_COUNT, 0);
    u64 sum = 0;
    for (u64 r = 0; r < n; ++r)
        sum += wlib_paint_rect(window, rects[r][0], rects[r][1], rects[r][2], rects[r][3]);
    return sum;
}

u64 wlib_paint_rect(u64 window, u64 x0, u64 y0, u64 x1, u64 y1) {
    // x1 and y1 are exclusive. Empty or reversed rectangles must stop here, since the unsigned
    // differences below would wrap. A rectangle from (10, 5) to (30, 15) counts 20 * 10 = 200
    // pixels.
    if (!window_open(window) || x1 <= x0 || y1 <= y0) return 0;
    const u64 handle = wlib_win_handle(window);
    const u64 pixels = (x1 - x0) * (y1 - y0);
    // The buffer is presented directly only while no tooltip is open, no widget has the hover
    // outline and the window is no menu. The outline is drawn by wlib_paint_widget, so a direct
    // present would leave it out. A failed present falls through to the band.
    if (wlib_win_get(window, WIN_BUFFER) != 0 && g_ps.tooltip == 0 &&
        wlib_hover_outline() == MAXWD && wlib_win_get(window, WIN_TYPE) != WT_MENU) {
        if (!plat::is_err(wlib_os_present_rect(handle, x0, y0, x1 - x0, y1 - y0))) return pixels;
    }
    const u64 rows = band_rows();
    if (!band_ready() || rows == 0) return 0;
    band_paint_begin();
    for (u64 y = y0; y < y1;) {
        // Each strip is at most one band high. With 64 rows, a rectangle from y 10 to 100 becomes
        // the strips 10 to 74 and 74 to 100.
        const u64 s = y1 - y > rows ? y + rows : y1;
        // Band row 0 now stands for window row y. Painters keep using window coordinates, and
        // wlib_canvas_blit and wlib_present_band subtract this origin again.
        band_set_origin(y);
        band_set_clip(x0, y, x1, s);
        wlib_paint_background(window, x0, y, x1 - x0, s - y);
        if (window == tooltip_window()) {
            wlib_tooltip_paint(window);
        } else {
            for (u64 wd = 0; wd < wlib_wd_count(); ++wd) {
                if (wlib_wd_get(wd, WD_WINDOW) != window) continue;
                const u64 wy = wlib_wd_get(wd, WD_Y);
                // Only widgets whose rows overlap the strip are painted. They go in index order,
                // so a widget with a higher index covers a lower one where they meet.
                if (wy < s && y < wy + wlib_wd_get(wd, WD_H)) wlib_paint_widget(wd);
            }
        }
        wlib_present_band(handle, x0, y, x1 - x0, s - y);
        y = s;
    }
    band_paint_end();
    return pixels;
}

std::int64_t wlib_present_band(u64 handle, u64 x, u64 y, u64 cols, u64 rows) {
    if (cols == 0 || rows == 0) return 0;
    const u64 origin = band_origin(), brows = band_rows(), bw = band_width();
    // Rows above the origin or below the band are not held in it, so nothing is sent.
    if (y < origin || y - origin >= brows) return 0;
    if (rows > origin + brows - y) rows = origin + brows - y;
    // The strip copy reads the band row by row: columns past the band's width would be
    // read from the next row, or past the band's end.
    if (x >= bw) return 0;
    if (cols > bw - x) cols = bw - x;
    // The source starts inside the band, so the full band width is passed along as the stride to
    // step from row to row.
    const std::uint32_t* src = band_pixels() + (y - origin) * bw + x;
    return plat::kcall(plat::K_BLIT, handle, wlib_pack16(x, y), wlib_pack16(cols, rows),
                       plat::ptr(src), bw);
}

void wlib_paint_background(u64 window, u64 x, u64 y, u64 w, u64 h) {
    const u64 type = wlib_win_get(window, WIN_TYPE);
    u64 role = ROLE_WINDOW_BG;
    if (type == WT_DIALOG) role = ROLE_DIALOG_BG;
    // Types not named here keep the window background role.
    if (type == WT_MENU || type == WT_TOOLTIP || type == 4) role = ROLE_MENU_BG;
    glimb_fill_rect(x, y, w, h, theme_role(role));
}

void wlib_paint_widget(u64 widget) {
    if (widget >= wlib_wd_count()) return;
    // A hidden widget returns before the outline test, so it gets no hover outline either.
    if ((wlib_wd_get(widget, WD_FLAGS) & WF_HIDDEN) != 0) return;
    if (wlib_wd_get(widget, WD_KIND) == WK_CANVAS) {
        wlib_canvas_blit(widget);
    } else {
        wlib_kind_call(WLIB_OP_PAINT, widget);
    }
    // The outline comes after the widget's own painting so that it stays on top.
    if (wlib_hover_outline() == widget) {
        glimb_rrect_stroke(wlib_wd_get(widget, WD_X), wlib_wd_get(widget, WD_Y),
                           wlib_wd_get(widget, WD_W), wlib_wd_get(widget, WD_H), 0, 2,
                           theme_role(ROLE_ACCENT));
    }
}

// Copies a canvas widget's own pixels into the current strip without blending. For this kind,
// WD_TEXT holds the pixel address, WD_K9 and WD_K10 bound the copied width and height, and WD_K11
// is the distance between rows in pixels.
void wlib_canvas_blit(u64 widget) {
    const auto* px = reinterpret_cast<const std::uint32_t*>(wlib_wd_get(widget, WD_TEXT));
    if (px == nullptr || !band_ready()) return;
    const u64 wx = wlib_wd_get(widget, WD_X), wy = wlib_wd_get(widget, WD_Y);
    const u64 ww = wlib_min(wlib_wd_get(widget, WD_W), wlib_wd_get(widget, WD_K9));
    const u64 wh = wlib_min(wlib_wd_get(widget, WD_H), wlib_wd_get(widget, WD_K10));
    const u64 stride = wlib_wd_get(widget, WD_K11);
    const u64 origin = band_origin(), bw = band_width();
    // The target is the overlap of widget, clip and band, in window coordinates. Writes go
    // directly into band memory, so these limits are all that keeps them inside it.
    u64 x0 = wx > band_clip_x0() ? wx : band_clip_x0();
    u64 x1 = wlib_min(wlib_min(wx + ww, band_clip_x1()), bw);
    u64 y0 = wy > band_clip_y0() ? wy : band_clip_y0();
    if (y0 < origin) y0 = origin;
    const u64 y1 = wlib_min(wlib_min(wy + wh, band_clip_y1()), origin + band_rows());
    if (x1 <= x0 || y1 <= y0) return;
    std::uint32_t* band = band_pixels();
    for (u64 y = y0; y < y1; ++y) {
        // The source skips what was cut off at the left and top: a widget at x 20 clipped at x 50
        // starts at its column 30.
        const std::uint32_t* from = px + (y - wy) * stride + (x0 - wx);
        std::uint32_t* to = band + (y - origin) * bw + x0;
        for (u64 i = 0; i < x1 - x0; ++i) to[i] = from[i];
    }
}

u64 wlib_tooltip_width(const char* text) {
    if (text == nullptr) return 96;
    // The extra 20 are the 10 pixels left free on each side by wlib_tooltip_paint. The result is
    // held between 48 and 320, so a text 10 pixels wide gives 48.
    const u64 w = wlib_text_width(0, display_font_px(), text, wlib_strlen0(text)) + 20;
    return w < 48 ? 48 : (w > 320 ? 320 : w);
}

void wlib_tooltip_show(const char* text, u64 x, u64 y) {
    // An open tooltip is left as it is; a new text needs wlib_tooltip_hide first.
    if (g_ps.tooltip != 0) return;
    const u64 w = wlib_tooltip_width(text), h = wlib_row_h() + 8;
    const u64 win = wlib_popup_open(x + 14, y + 14, w, h, "");
    if (win >= WLIB_MAX_WINDOWS) return;
    // This must be set before the paint below, because wlib_paint_rect compares the window with it
    // to choose the tooltip painter over the widgets.
    g_ps.tooltip = win + 1;
    // Only the pointer is kept, so the caller's text must stay valid until the tooltip is hidden.
    g_ps.tip_text = text;
    g_ps.tip_w = w;
    g_ps.tip_h = h;
    wlib_damage_all(win);
    wlib_paint_window(win);
}

void wlib_tooltip_follow(u64 x, u64 y) {
    const u64 win = tooltip_window();
    if (!window_open(win)) return;
    wlib_os_win_move(wlib_win_handle(win), x + 14, y + 14);
    // The stored position is updated along with the moved window, using the same offset of 14 as
    // when it was opened.
    wlib_win_set(win, WIN_X, x + 14);
    wlib_win_set(win, WIN_Y, y + 14);
    wlib_damage_all(win);
    wlib_paint_window(win);
}

void wlib_tooltip_hide() {
    // The index is read before the state is cleared, as tooltip_window would find nothing
    // afterwards.
    const u64 win = tooltip_window();
    g_ps.tooltip = 0;
    g_ps.tip_text = nullptr;
    if (win < WLIB_MAX_WINDOWS) wlib_win_close(win);
}

void wlib_tooltip_paint(u64 window) {
    const u64 w = wlib_win_width(window), h = wlib_win_height(window);
    // The whole tooltip is drawn again for each strip; the clip set by wlib_paint_rect limits what
    // lands in the band.
    glimb_fill_rect(0, 0, w, h, theme_role(ROLE_MENU_BG));
    glimb_rrect_stroke(0, 0, w, h, 0, 1, theme_role(ROLE_ACCENT));
    const char* t = g_ps.tip_text;
    wlib_text_aligned(0, display_font_px(), 10, wlib_text_baseline(0, h), wlib_sat_sub(w, 20), t,
                      wlib_strlen0(t), theme_role(ROLE_WINDOW_TEXT), 0);
}

u64 wlib_tooltip_window() {
    return tooltip_window();
}

// Starts an animation and returns its slot, or WLIB_MAX_ANIMS when all are taken. A slot in use
// with the same what, window and widget is restarted, so repeated starts do not fill the table;
// otherwise the first free one is used.
u64 wlib_anim_start(u64 what, u64 window, u64 widget, u64 speed, u64 extra) {
    u64 slot = WLIB_MAX_ANIMS;
    for (u64 s = 0; s < WLIB_MAX_ANIMS; ++s) {
        const WlibAnim& a = g_ps.anims[s];
        if (a.word[ANIM_STATE] != 0 && a.word[ANIM_WHAT] == what && a.word[ANIM_WINDOW] == window &&
            a.word[ANIM_WIDGET] == widget) {
            slot = s;
            break;
        }
    }
    if (slot == WLIB_MAX_ANIMS) {
        for (u64 s = 0; s < WLIB_MAX_ANIMS; ++s) {
            if (g_ps.anims[s].word[ANIM_STATE] == 0) {
                slot = s;
                break;
            }
        }
    }
    if (slot == WLIB_MAX_ANIMS) return WLIB_MAX_ANIMS;
    if (slot + 1 > g_ps.anim_high) g_ps.anim_high = slot + 1;
    const u64 d = theme_motion_ms(speed);
    WlibAnim& a = g_ps.anims[slot];
    a.word[ANIM_STATE] = 1;
    a.word[ANIM_START] = wlib_ticks();
    // Milliseconds are divided by 10 to match the tick counter, with at least 1 so that a short
    // time does not become 0: 250 gives 25, and 5 gives 1.
    a.word[ANIM_DURATION] = d / 10 > 0 ? d / 10 : 1;
    a.word[ANIM_EXTRA] = extra;
    a.word[ANIM_WHAT] = what;
    a.word[ANIM_WINDOW] = window;
    a.word[ANIM_WIDGET] = widget;
    a.word[ANIM_PROGRESS] = 0;
    // Without motion time the slot is finished at once, at full progress. No damage is marked
    // here, and the next step frees the slot.
    if (d == 0) {
        a.word[ANIM_STATE] = 2;
        a.word[ANIM_PROGRESS] = 1000;
    }
    return slot;
}

// Moves each running slot forward and returns how many still run. State 1 is running, 2 is
// finished and 0 is free.
u64 wlib_anim_step() {
    u64 running = 0;
    const u64 now = wlib_ticks();
    for (u64 s = 0; s < g_ps.anim_high; ++s) {
        WlibAnim& a = g_ps.anims[s];
        // A finished slot is freed one step after it ended, so its final progress of 1000 can
        // still be read in between.
        if (a.word[ANIM_STATE] == 2) {
            a.word[ANIM_STATE] = 0;
            continue;
        }
        if (a.word[ANIM_STATE] != 1) continue;
        const u64 start = a.word[ANIM_START], dur = a.word[ANIM_DURATION];
        // A start that is not before now counts as no time elapsed, which avoids an unsigned wrap.
        const u64 elapsed = start < now ? now - start : 0;
        // Progress runs from 0 to 1000: 10 of 25 ticks give 400.
        const u64 p = (dur == 0 || elapsed >= dur) ? 1000 : elapsed * 1000 / dur;
        // Damage and trace follow only a changed value, so steps within the same tick cause no
        // repainting.
        if (p != a.word[ANIM_PROGRESS]) {
            a.word[ANIM_PROGRESS] = p;
            const u64 wd = a.word[ANIM_WIDGET];
            // An animation without a valid widget index damages its whole window.
            if (wd >= MAXWD || wd >= wlib_wd_count()) {
                wlib_damage_all(a.word[ANIM_WINDOW]);
            } else {
                wlib_damage_widget(wd);
            }
            anim_trace(a);
        }
        if (p < 1000) {
            ++running;
        } else {
            a.word[ANIM_STATE] = 2;
        }
    }
    // Free slots at the top are dropped from the scan; a free slot below a used one stays inside
    // it.
    while (g_ps.anim_high > 0 && g_ps.anims[g_ps.anim_high - 1].word[ANIM_STATE] == 0)
        --g_ps.anim_high;
    return running;
}

u64 wlib_anim_get(u64 slot, u64 word) {
    if (slot >= WLIB_MAX_ANIMS || word >= WLIB_ANIM_FIELDS) return 0;
    return g_ps.anims[slot].word[word];
}
void wlib_anim_set(u64 slot, u64 word, u64 value) {
    if (slot >= WLIB_MAX_ANIMS || word >= WLIB_ANIM_FIELDS) return;
    g_ps.anims[slot].word[word] = value;
}
u64 wlib_anim_high_water() {
    return g_ps.anim_high;
}

u64 wlib_radius_by_type(u64 type) {
    switch (type) {
        case 1:
            return theme_get(1);
        case 2:
            return theme_get(2);
        case 3:
            return theme_get(3);
        case 4:
            // Far larger than half of a usual widget side, so the corners become fully round once
            // the radius is limited to the box.
            return 0xFFFF;
        default:
            return 0;
    }
}

// The returned radius is not limited to w and h; those two only serve the trace.
u64 wlib_radius_for(u64 role, u64 type, u64 w, u64 h) {
    const u64 r = wlib_radius_by_type(type);
    wlib_radius_log(role, type, r, w, h);
    return r;
}

const char* wlib_role_name(u64 role) {
    static const char* const NAMES[] = {"knopf",  "feld",    "liste",  "karte", "menue",
                                        "reiter", "kachel",  "bahn",   "griff", "tafel",
                                        "haken",  "auswahl", "tabelle"};
    // The table ends at role 12, so role 13 and anything above get the last name.
    return role < sizeof NAMES / sizeof NAMES[0] ? NAMES[role] : "leiste";
}

void wlib_radius_log(u64 role, u64 type, u64 radius, u64 w, u64 h) {
    if (!wlib_trace_on() || role >= RADIUS_ROLES || g_ps.radius_lines >= RADIUS_LOG_MAX) return;
    // A role is traced again only when its type differs from the last one traced. Together with
    // the line limit this keeps a pass, which starts with a reset in wlib_paint_all, from flooding
    // the trace.
    if (g_ps.radius_slots[role] == type + 1) return;
    g_ps.radius_slots[role] = type + 1;
    ++g_ps.radius_lines;
    const u64 half = wlib_min(w, h) / 2;
    char line[WLIB_LINE_CAP];
    u64 p = wlib_line_add(line, 0, "wlib: radius rolle=");
    p = wlib_line_add_dec(line, p, type);
    p = wlib_line_add(line, p, " r=");
    // The trace shows the radius limited to half the shorter side: 0xFFFF on a 120 by 32 box
    // prints 16.
    p = wlib_line_add_dec(line, p, wlib_min(radius, half));
    p = wlib_line_add(line, p, " typ=");
    p = wlib_line_add(line, p, wlib_role_name(role));
    wlib_line_write(line, p);
}

void wlib_radius_log_reset() {
    for (u64& s : g_ps.radius_slots) s = 0;
    g_ps.radius_lines = 0;
    glimb_radius_log_reset(wlib_trace_on());
}

void wlib_focus_ring(u64 widget) {
    wlib_focus_ring_at(widget, wlib_wd_get(widget, WD_X), wlib_wd_get(widget, WD_Y),
                       wlib_wd_get(widget, WD_W), wlib_wd_get(widget, WD_H));
}

void wlib_focus_ring_at(u64 widget, u64 x, u64 y, u64 w, u64 h) {
    // Painters may call this for any widget, since only the focused one with a non-empty box gets
    // a ring.
    if (widget >= MAXWD || wlib_focused() != widget || w == 0 || h == 0) return;
    const u64 t = theme_get(13);
    const u64 r = wlib_radius_by_type(2);
    // Accented widgets carry the ring 3 pixels outside the box, in the text colour. A box of 100
    // by 30 at (40, 40) gets a ring of 106 by 36 at (37, 37). Closer than 3 pixels to the left or
    // top edge the subtraction would wrap, so the ring then lies on the box itself.
    if ((wlib_wd_get(widget, WD_FLAGS) & WF_ACCENT) != 0 && x > 2 && y > 2) {
        const u64 colour = theme_role(ROLE_WINDOW_TEXT);
        if (!glimb_rrect_outline(x - 3, y - 3, w + 6, h + 6, r + 3, t, colour))
            glimb_rrect_stroke(x - 3, y - 3, w + 6, h + 6, r + 3, t, colour);
        return;
    }
    const u64 colour = theme_role(ROLE_FOCUS_RING);
    // The stroke is the fallback for when the outline call reports false.
    if (!glimb_rrect_outline(x, y, w, h, r, t, colour))
        glimb_rrect_stroke(x, y, w, h, r, t, colour);
}

u64 wlib_visual_state(u64 widget) {
    const u64 f = wlib_wd_get(widget, WD_FLAGS);
    // The order sets the priority: disabled wins over pressed, and pressed over hover.
    if ((f & WF_DISABLED) != 0) return 3;
    if ((f & WF_PRESSED) != 0) return 2;
    if ((f & WF_HOVER) != 0) return 1;
    return 0;
}

u64 wlib_text_aligned(u64 font, u64 size, u64 x, u64 baseline, u64 width, const char* text,
                      u64 length, u64 colour, u64 align) {
    if (text == nullptr || length == 0 || text[0] == 0) {
        // The start is stored for empty text too, so a following trace does not show the position
        // of an earlier text.
        g_ps.aligned_x = x;
        return x;
    }
    u64 sx = x;
    if (align != 0) {
        const u64 tw = wlib_text_width(font, size, text, length);
        // Text wider than the field leaves room 0 and starts at x. With a width of 200 and text of
        // 80, align 1 starts at x + 60 and any other non-zero value at x + 120.
        const u64 room = wlib_sat_sub(width, tw);
        sx = align == 1 ? x + room / 2 : x + room;
    }
    g_ps.aligned_x = sx;
    return wlib_text_draw(font, size, sx, baseline, text, length, colour);
}

u64 wlib_text_aligned_x() {
    return g_ps.aligned_x;
}

// The traced x comes from the last wlib_text_aligned call, so trace a text before another one is
// aligned.
void wlib_text_trace(u64 widget, u64 kind, u64 baseline, u64 fg, u64 bg, u64 text_w, u64 nq, u64 nv,
                     const char* text, u64 length, u64 px) {
    if (!wlib_trace_on()) return;
    const u64 win = wlib_wd_get(widget, WD_WINDOW);
    char line[WLIB_LINE_CAP];
    u64 p = wlib_line_add(line, 0, px != 0 ? "wlib: text2 win=" : "wlib: text win=");
    p = wlib_line_add_dec(line, p, wlib_win_handle(win));
    const char* keys[] = {
        " kind=", " x=", " base=", " fg=", " bg=", " tw=", " ax=", " ay=", " nq=", " nv="};
    // Values pair with keys by position, and the loop below runs over exactly ten; a new entry
    // must change both arrays and the loop bound.
    const u64 values[] = {kind,
                          g_ps.aligned_x,
                          baseline,
                          fg,
                          bg,
                          text_w,
                          wlib_win_client_x(win),
                          wlib_win_client_y(win),
                          nq,
                          nv};
    for (u64 i = 0; i < 10; ++i) {
        p = wlib_line_add(line, p, keys[i]);
        p = wlib_line_add_dec(line, p, values[i]);
    }
    if (px != 0) {
        p = wlib_line_add(line, p, " px=");
        p = wlib_line_add_dec(line, p, px);
    }
    p = wlib_line_add(line, p, " t=");
    // Copying ends at a null pointer, the given length, a zero byte or just short of the line's
    // capacity, whichever comes first.
    for (u64 i = 0; text != nullptr && i < length && text[i] != 0 && p + 2 < WLIB_LINE_CAP; ++i)
        line[p++] = text[i];
    wlib_line_write(line, p);
}

void wlib_paint_reset_state() {
    // Only the records are dropped: an open tooltip window is forgotten here, not closed.
    g_ps = PaintState{};
}
