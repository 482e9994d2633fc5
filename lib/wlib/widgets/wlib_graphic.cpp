// Card, chart and theme preview tile painters.
#include "lib/wlib/widgets/wlib_graphic.h"

#include "lib/wlib/display.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_widget.h"

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// Width of the miniature screen in a preview tile. The right-hand bar's offset of 87 is this minus
// the bar's thickness of 5 and has to change with it.
constexpr u64 SCREEN_W = 92;

u64 word(u64 wd, u64 f) {
    return wlib_wd_get(wd, f);
}

// The widget word holds an address; 0 becomes a null record, which callers have to check before
// indexing.
const u64* record(u64 wd) {
    return reinterpret_cast<const u64*>(word(wd, WD_K9));
}

void outline(u64 x, u64 y, u64 w, u64 h, u64 r, u64 t, u64 colour) {
    // The stroke is the fallback for when glimb_rrect_outline reports that it did not draw.
    if (!glimb_rrect_outline(x, y, w, h, r, t, colour))
        glimb_rrect_stroke(x, y, w, h, r, t, colour);
}

void bar_trace(u64 bx, u64 by, u64 bw, u64 bh, u64 x, u64 y, u64 w, u64 h, u64 m) {
    if (!wlib_trace_on()) return;
    char line[WLIB_LINE_CAP];
    u64 p = wlib_line_add(line, 0, "wlib: kachelbalken x=");
    p = wlib_line_add_dec(line, p, bx);
    // Keys and values are paired by index, and the loop count of 8 has to match both arrays. The
    // bar's x went out with the prefix.
    const char* keys[] = {" y=", " w=", " h=", " kx=", " ky=", " kw=", " kh=", " ein="};
    const u64 values[] = {by, bw, bh, x, y, w, h, m};
    for (u64 k = 0; k < 8; ++k) {
        p = wlib_line_add(line, p, keys[k]);
        p = wlib_line_add_dec(line, p, values[k]);
    }
    wlib_line_write(line, p);
}

}  // namespace

void wlib_paint_card(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    const u64 r = wlib_radius_by_type(1);
    // A square-cornered theme with a divider value of 50 or more gets no card at all, neither
    // shadow nor fill.
    if (r == 0 && theme_get(WV_DIVIDER) >= 50) return;
    if (w < 8 || h < 8) return;
    wlib_radius_log(WR_KARTE, 1, r, w, h);
    // The shadow goes first so that the panel covers the part beneath it.
    glimb_shadow(x, y, w, h, r, theme_get(WV_SHADOW_OFF), theme_get(WV_SHADOW_OFF_R),
                 theme_role(WROLE_SHADOW));
    glimb_rrect_fill(x, y, w, h, r, theme_role(WROLE_PANEL_BG));
}

u64 wlib_chart_param(u64 wd, u64 n) {
    const u64* rec = record(wd);
    return (rec == nullptr || n >= CHART_WORDS) ? 0 : rec[n];
}

// Spreads the points over the width less 2 pixels: with x=10, w=102 and a divisor of 50, point 25
// lies at 10 + 50 + 1 = 61. A divisor of 0 puts all points at x.
u64 wlib_chart_x(u64 wd, u64 i) {
    const u64 x = word(wd, WD_X), div = wlib_chart_param(wd, CHART_DIVISOR);
    if (div == 0) return x;
    // The 128-bit product cannot overflow for a large i. A result that would not fit in 64 bits is
    // then held at the maximum instead of wrapping back into view.
    const u128 dx = static_cast<u128>(i) * wlib_sat_sub(word(wd, WD_W), 2) / div;
    return dx >= ~u64{0} - x ? ~u64{0} : x + static_cast<u64>(dx) + 1;
}

// Screen y grows downwards, so a larger value gives a smaller result. With y=20, h=63, maximum 100
// and v=25, e is 60, drop is 15 and the result is 66. Values above the maximum stay at the top, y
// + 1.
u64 wlib_chart_y(u64 wd, u64 v) {
    const u64 y = word(wd, WD_Y);
    const u64 e = wlib_sat_sub(word(wd, WD_H), 3);
    const u64 m = wlib_chart_param(wd, CHART_MAX);
    u64 drop = 0;
    if (m > 0) {
        drop = static_cast<u64>(static_cast<u128>(v < m ? v : m) * e / m);
    } else {
        // Without a maximum the chart shows on or off: anything from 1 up takes the full height.
        drop = v >= 1 ? e : 0;
    }
    return y + e - drop + 1;
}

u64 wlib_chart_value(const u64* series, u64 i) {
    return series == nullptr ? 0 : series[i];
}

// The series has to hold at least CHART_COUNT values, as the index is checked against nothing
// else.
void wlib_chart_series(u64 wd, const u64* series, u64 colour, bool joined) {
    const u64 n = wlib_chart_param(wd, CHART_COUNT);
    if (series == nullptr || n == 0) return;
    const bool spread = wlib_chart_param(wd, CHART_DIVISOR) != 0;
    for (u64 i = 0; i < n; ++i) {
        const u64 px = wlib_chart_x(wd, i);
        // Points move right with i: the rest lie beyond the clip.
        if (spread && px >= band_clip_x1()) break;
        u64 a = wlib_chart_y(wd, wlib_chart_value(series, i));
        // Each point is drawn as a vertical strip from the previous value to its own, which closes
        // the gaps on steep changes. The first has no predecessor and starts from itself.
        u64 b = i == 0 ? a : wlib_chart_y(wd, wlib_chart_value(series, i - 1));
        if (b < a) {
            const u64 t = a;
            a = b;
            b = t;
        }
        if (joined) {
            glimb_fill_rect(px, a, 2, b - a + 2, colour);
        } else if (i % 2 == 0) {
            // The unjoined series skips odd points and is one pixel wide, so it looks lighter than
            // the joined one.
            glimb_fill_rect(px, a, 1, b - a + 1, colour);
        }
    }
}

void wlib_chart_paint(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    if (w < 8 || h < 8) return;
    const u64 r = wlib_radius_for(WR_TAFEL, 1, w, h);
    const u64 border = theme_token(TOK_BORDER);
    glimb_rrect_fill(x, y, w, h, r, theme_token(TOK_SURFACE_SUNKEN));
    outline(x, y, w, h, r, 1, border);
    // Grid lines at the quarters: for h=80 they lie 20, 40 and 60 pixels down. They come before
    // the series, which therefore cover them.
    for (u64 q = 1; q <= 3; ++q) glimb_hline(x + 1, y + q * h / 4, w - 2, border);
    const u64* rec = record(wd);
    if (rec == nullptr) return;
    wlib_chart_series(wd, reinterpret_cast<const u64*>(rec[CHART_FIRST]), theme_token(TOK_SUCCESS),
                      false);
    // Painted last, so the second series stays visible where the two cross.
    wlib_chart_series(wd, reinterpret_cast<const u64*>(rec[CHART_SECOND]), theme_token(TOK_ACCENT),
                      true);
}

u64 wlib_tile_colour(u64 wd, u64 i) {
    const u64* rec = record(wd);
    return (rec == nullptr || i >= TILE_WORDS) ? 0 : rec[i];
}

void wlib_tile_paint(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    // The minimum height also keeps h - 8 and h - 9 below from wrapping.
    if (w < 40 || h < 20 || record(wd) == nullptr) return;
    const auto c = [&](u64 i) { return wlib_tile_colour(wd, i); };
    const u64 r = wlib_radius_for(WR_KACHEL, 1, w, h);
    // The margin grows with the corner radius, so that the miniature screen keeps clear of the
    // rounded corners.
    const u64 m = r > 4 ? r : 4;
    const u64 hh = h - 8;
    const u64 right = wlib_sat_sub(wlib_sat_sub(x + w, SCREEN_W), m);
    // The screen sits at the right edge but never left of x + m. With x=0, w=200 and m=6 it starts
    // at 102; in a narrow tile the left margin wins.
    const u64 sx = x + m > right ? x + m : right;
    glimb_rrect_fill(x, y, w, h, r, c(TILE_DESKTOP));
    if (word(wd, WD_VALUE) != 0) {
        outline(x, y, w, h, r, theme_get(WV_FOCUS) + 1, theme_role(WROLE_FOCUS_RING));
    } else {
        glimb_rrect_stroke(x, y, w, h, r, 1, c(TILE_BORDER));
    }
    glimb_fill_rect(sx, y + 4, SCREEN_W, hh, c(TILE_DESKTOP));

    const u64 pos = c(TILE_BAR_POS);
    // Position 1 is the top, 2 the left and 3 the right; other values keep the bottom bar set
    // below, whose lower edge at y + h - 4 meets that of the screen.
    const bool side = pos == 2 || pos == 3;
    u64 bx = sx, by = y + h - 9, bw = SCREEN_W, bh = 5;
    if (pos == 1) {
        by = y + 4;
    } else if (side) {
        bx = pos == 3 ? sx + 87 : sx;
        by = y + 4;
        bw = 5;
        bh = hh;
    }
    glimb_fill_rect(bx, by, bw, bh, c(TILE_TASKBAR));
    bar_trace(bx, by, bw, bh, x, y, w, h, m);
    // The mark is 14 by 3 pixels, turned upright on a side bar, and 1 pixel inside the bar's
    // thickness of 5. Centred on a horizontal bar it starts (92 - 14) / 2 = 39 pixels in.
    const bool centred = c(TILE_MARK_CENTRED) == 1;
    u64 mx = 0, my = 0, mw = 0, mh = 0;
    if (side) {
        mx = bx + 1;
        my = centred ? by + wlib_sat_sub(bh, 14) / 2 : by + 3;
        mw = 3;
        mh = 14;
    } else {
        mx = centred ? bx + wlib_sat_sub(bw, 14) / 2 : bx + 3;
        my = by + 1;
        mw = 14;
        mh = 3;
    }
    glimb_fill_rect(mx, my, mw, mh, c(TILE_ACCENT));
    bar_trace(mx, my, mw, mh, x, y, w, h, m);

    // The window moves down for a top bar and right for a left one, so that it does not cover the
    // bar.
    const u64 wy = pos == 1 ? y + 13 : y + 10;
    const u64 wh = wlib_sat_sub(hh, 12);
    const u64 wx = pos == 2 ? sx + 12 : sx + 8;
    if (wh >= 10) {
        const u64 wr = c(TILE_WIN_RADIUS);
        glimb_shadow(wx, wy, 60, wh, wr, c(TILE_SHADOW), 3, c(TILE_TEXT));
        glimb_rrect_bordered(wx, wy, 60, wh, wr, 1, c(TILE_BORDER), c(TILE_WINDOW));
        glimb_rrect_fill(wx + 1, wy + 1, 58, 7, wr, c(TILE_ACCENT));
        // Squares off the title bar's lower corners: the rounded fill and this strip both end at
        // wy + 8.
        glimb_fill_rect(wx + 1, wy + 5, 58, 3, c(TILE_ACCENT));
        glimb_fill_rect(wx + 4, wy + 3, 22, 2, c(TILE_TITLE));
        glimb_fill_rect(wx + 4, wy + 11, 46, 2, c(TILE_TEXT));
        // From a height of 24 the button starts at wy + 14 or lower, below the text line that ends
        // at wy + 13.
        if (wh > 23)
            glimb_rrect_bordered(wx + 4, wy + wh - 10, 24, 8, c(TILE_BTN_RADIUS), 1, c(TILE_BORDER),
                                 c(TILE_BUTTON));
    }

    const char* label = reinterpret_cast<const char*>(c(TILE_LABEL));
    const u64 n = wlib_strlen0(label);
    if (n == 0) return;
    const u64 px = display_font_px();
    const u64 ink = c(TILE_LABEL_OWN) != 0 ? c(TILE_LABEL_COLOUR) : c(TILE_TEXT);
    const u64 base = y + wlib_sat_sub(h, wlib_line_height(px)) / 2 + wlib_text_ascent(0, px);
    // The label starts 8 pixels in and has to end 4 pixels before the screen, hence the 12. If the
    // screen is closer than that, the width becomes 0.
    wlib_text_aligned(0, px, x + 8, base, wlib_sat_sub(sx, x + 12), label, n, ink, 0);
    wlib_text_trace(wd, WK_TILE, base, ink, c(TILE_DESKTOP), wlib_text_width(0, px, label, n), n, n,
                    label, n, 0);
}
