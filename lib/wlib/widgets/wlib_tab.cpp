// Tab-strip layout and painter.
#include "lib/wlib/widgets/wlib_tab.h"

#include "lib/wlib/band.h"
#include "lib/wlib/display.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"

namespace {

using u64 = std::uint64_t;

// Slots without a tab keep a natural width of 0, so sums may run over all the slots without
// changing the result. A key of 0 marks the cache as empty.
struct TabCache {
    u64 key = 0;
    u64 natural[WLIB_TAB_SLOTS] = {};
    u64 total = 0;
    u64 count = 0;
};
TabCache g_tc;

u64 word(u64 wd, u64 f) {
    return wlib_wd_get(wd, f);
}

// One past the last tab of a row. Only the first of two rows ends at the split; otherwise the end
// is the slot limit, and the empty slots before it add nothing to a width.
u64 row_end(u64 wd, u64 row) {
    const u64 rows = wlib_tab_rows(wd);
    if (rows == 2 && row == 0) return wlib_tab_split(wd);
    return WLIB_TAB_SLOTS;
}

// Writes one line per painted tab while tracing is on. ax and ay are the tab position plus the
// client origin of its window, nq is the drawn length and nv the full length of the title.
void tab_trace(u64 wd, u64 i, u64 tx, u64 ty, u64 tw, u64 e, u64 nq, u64 nv, const char* t) {
    if (!wlib_trace_on()) return;
    const u64 win = word(wd, WD_WINDOW);
    char line[WLIB_LINE_CAP];
    u64 p = wlib_line_add(line, 0, "wlib: tab i=");
    p = wlib_line_add_dec(line, p, i);
    const char* keys[] = {" x=", " y=", " w=", " h=", " ax=", " ay=", " nq=", " nv="};
    const u64 values[] = {tx, ty, tw, e, wlib_win_client_x(win) + tx, wlib_win_client_y(win) + ty,
                          nq, nv};
    for (u64 k = 0; k < 8; ++k) {
        p = wlib_line_add(line, p, keys[k]);
        p = wlib_line_add_dec(line, p, values[k]);
    }
    p = wlib_line_add(line, p, " t=");
    // The title comes last, so a long one is cut at the line limit without costing any of the
    // numbers.
    for (u64 k = 0; t != nullptr && k < nv && t[k] != 0 && p + 2 < WLIB_LINE_CAP; ++k)
        line[p++] = t[k];
    wlib_line_write(line, p);
}

}  // namespace

void wlib_tab_measure(u64 wd) {
    const char* t = wlib_wd_text(wd);
    const u64 size = display_font_px();
    // The text enters the key by address and length. A key that happens to come out as 0 is never
    // taken as a hit, so that strip is simply measured again on each call.
    const u64 key = reinterpret_cast<u64>(t) ^ (word(wd, WD_W) * 7919) ^ (size * 104729) ^
                    (wlib_strlen0(t) * 131) ^ (wd + 1);
    if (key != 0 && key == g_tc.key) return;
    // Clearing first matters because absent items are skipped below and would otherwise keep the
    // widths of the strip measured before.
    g_tc = TabCache{};
    g_tc.key = key;
    for (u64 i = 0; i < WLIB_TAB_SLOTS; ++i) {
        const char* it = wlib_item_at(t, i);
        if (it == nullptr) continue;
        g_tc.natural[i] = wlib_text_width(0, size, it, wlib_item_len(it)) + 20;
        g_tc.total += g_tc.natural[i];
        ++g_tc.count;
    }
}

u64 wlib_tab_layout(u64 wd) {
    wlib_tab_measure(wd);
    return g_tc.count;
}

u64 wlib_tab_natural_w(u64 wd, u64 i) {
    wlib_tab_measure(wd);
    return i < WLIB_TAB_SLOTS ? g_tc.natural[i] : 0;
}

// Takes no widget and measures nothing, so call it right after a function that measured the strip
// in question.
u64 wlib_tabs_natural_total() {
    return g_tc.total;
}

// A strip exactly as wide as its total stays in one row, and a single tab never wraps but is
// shrunk instead.
u64 wlib_tab_rows_for(u64 wd, u64 width) {
    wlib_tab_measure(wd);
    return (width < g_tc.total && g_tc.count >= 2) ? 2 : 1;
}

u64 wlib_tab_rows(u64 wd) {
    return wlib_tab_rows_for(wd, word(wd, WD_W));
}

// The first row takes tabs until it holds at least half of the total width. Widths 60, 50, 40 and
// 70 total 220; 2 * 60 is too little, 2 * 110 reaches it, so the split is 2.
u64 wlib_tab_split(u64 wd) {
    wlib_tab_measure(wd);
    if (g_tc.count < 2) return g_tc.count;
    u64 sum = 0, split = g_tc.count - 1;
    for (u64 i = 0; i < WLIB_TAB_SLOTS; ++i) {
        sum += g_tc.natural[i];
        if (2 * sum >= g_tc.total) {
            split = i + 1;
            break;
        }
    }
    // Keeps at least one tab for the second row: widths 50 and 150 reach half only at the second
    // tab, giving 2, which is cut to 1.
    return split < g_tc.count - 1 ? split : g_tc.count - 1;
}

u64 wlib_tab_row_of(u64 wd, u64 i) {
    return (wlib_tab_rows(wd) == 2 && i >= wlib_tab_split(wd)) ? 1 : 0;
}

u64 wlib_tab_row_first(u64 wd, u64 row) {
    return row == 1 ? wlib_tab_split(wd) : 0;
}

u64 wlib_tab_row_natural_w(u64 wd, u64 row) {
    const u64 end = row_end(wd, row);
    u64 sum = 0;
    for (u64 i = wlib_tab_row_first(wd, row); i < end && i < WLIB_TAB_SLOTS; ++i)
        sum += g_tc.natural[i];
    return sum;
}

// Tabs shrink in proportion only when their own row is too wide. In a row of 400 shown at 300, a
// tab of 100 becomes 75, and one of 30 would become 22 and is raised to 24. An absent tab has
// width 0.
u64 wlib_tab_width(u64 wd, u64 i) {
    const u64 n = wlib_tab_natural_w(wd, i);
    if (n == 0) return 0;
    const u64 total = wlib_tab_row_natural_w(wd, wlib_tab_row_of(wd, i));
    const u64 w = word(wd, WD_W);
    if (total == 0 || w >= total) return n;
    const u64 s = n * w / total;
    return s < 24 ? 24 : s;
}

// One row uses the theme's control height. With two rows each is the text line plus 4, rounded up
// to a multiple of 4: a line height of 17 gives 21, then 24.
u64 wlib_tab_row_height_for(u64 wd, u64 width) {
    if (wlib_tab_rows_for(wd, width) == 1) return theme_get(WV_CTRL_H);
    const u64 lh = wlib_line_height(display_font_px()) + 4;
    return (lh + 3) / 4 * 4;
}

u64 wlib_tab_row_height(u64 wd) {
    return wlib_tab_row_height_for(wd, word(wd, WD_W));
}

// Works from the width passed in, so a layout can ask for the height at a width the widget does
// not have yet.
u64 wlib_tabs_height(u64 wd, u64 width) {
    return wlib_tab_row_height_for(wd, width) * wlib_tab_rows_for(wd, width);
}

// Adds up the shrunk widths of the earlier tabs in the same row, so the second row starts again at
// the left edge.
u64 wlib_tab_x(u64 wd, u64 i) {
    u64 x = word(wd, WD_X);
    for (u64 k = wlib_tab_row_first(wd, wlib_tab_row_of(wd, i)); k < i && k < WLIB_TAB_SLOTS; ++k)
        x += wlib_tab_width(wd, k);
    return x;
}

u64 wlib_tab_y(u64 wd, u64 i) {
    return word(wd, WD_Y) + wlib_tab_row_of(wd, i) * wlib_tab_row_height(wd);
}

u64 wlib_tab_at(u64 wd, u64 x, u64 y) {
    const char* t = wlib_wd_text(wd);
    const u64 e = wlib_tab_row_height(wd);
    for (u64 i = 0; i < WLIB_TAB_SLOTS; ++i) {
        if (wlib_item_at(t, i) == nullptr) break;
        const u64 tx = wlib_tab_x(wd, i), ty = wlib_tab_y(wd, i), tw = wlib_tab_width(wd, i);
        // The coordinates are unsigned, so each lower bound is tested before its subtraction,
        // which would otherwise wrap.
        if (x >= tx && x - tx < tw && y >= ty && y - ty < e) return i;
    }
    return MAXWD;
}

void wlib_paint_tabs(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    glimb_fill_rect(x, y, w, h, theme_role(WROLE_PANEL_BG));
    const u64 e = wlib_tab_row_height(wd);
    const u64 rows = wlib_tab_rows(wd);
    const char* t = wlib_wd_text(wd);
    const u64 px = display_font_px();
    const u64 lh = wlib_line_height(px), asc = wlib_text_ascent(0, px);
    const u64 selected = word(wd, WD_VALUE);
    const u64 border = theme_role(WROLE_BORDER);
    // Both rows start out as ending at the left edge, so a row without tabs would get its border
    // over the full width.
    u64 row_end_x[2] = {x, x};
    u64 sel_x = 0, sel_y = 0, sel_w = 0;
    for (u64 i = 0; i < WLIB_TAB_SLOTS; ++i) {
        const char* it = wlib_item_at(t, i);
        if (it == nullptr) break;
        const u64 len = wlib_item_len(it);
        const u64 tx = wlib_tab_x(wd, i), ty = wlib_tab_y(wd, i), tw = wlib_tab_width(wd, i);
        const bool sel = i == selected;
        glimb_panel(tx, ty, tw, e, wlib_radius_for(WR_REITER, 2, tw, e),
                    theme_role(sel ? WROLE_WINDOW_BG : WROLE_PANEL_BG), 0, 0);
        glimb_vline(tx, ty, e, border);
        // The selected tab gets two accent lines on top and no bottom border; the others get the
        // bottom border only.
        if (sel) {
            glimb_hline(tx, ty, tw, theme_role(WROLE_ACCENT));
            glimb_hline(tx, ty + 1, tw, theme_role(WROLE_ACCENT));
            sel_x = tx;
            sel_y = ty;
            sel_w = tw;
        } else if (e != 0) {
            glimb_hline(tx, ty + e - 1, tw, border);
        }
        const u64 ink = theme_role(sel ? WROLE_WINDOW_TEXT : WROLE_TEXT_MUTED);
        // Centres the text line in the row: height 24 and line height 17 move the baseline down by
        // 3. A row lower than the line moves it by 0.
        const u64 base = ty + asc + wlib_sat_sub(e, lh) / 2;
        const u64 short_len = wlib_ellipsize(px, it, len, wlib_sat_sub(tw, 8));
        // A short_len of 0 draws the item itself; any other value is the number of bytes to draw
        // from the ellipsis buffer.
        const char* drawn = short_len != 0 ? wlib_ellipsis_buffer() : it;
        const u64 nq = short_len != 0 ? short_len : len;
        wlib_text_aligned(0, px, tx, base, tw, drawn, nq, ink, 1);
        wlib_text_trace(wd, WK_TABS, base, ink, theme_role(sel ? WROLE_WINDOW_BG : WROLE_PANEL_BG),
                        wlib_text_width(0, px, drawn, nq), nq, len, drawn, nq, 0);
        tab_trace(wd, i, tx, ty, tw, e, nq, len, it);
        const u64 r = wlib_tab_row_of(wd, i);
        row_end_x[r] = tx + tw;
    }
    // Continues the bottom border of each row from its last tab to the right edge of the strip.
    for (u64 j = 1; j <= rows && j <= 2; ++j) {
        const u64 from = row_end_x[j - 1];
        if (x + w > from && e * j > 0) glimb_hline(from, y + e * j - 1, x + w - from, border);
    }
    // Drawn after the tabs and borders so that they do not cover the ring. The width stays 0 when
    // the selected index matches no tab.
    if (sel_w != 0) wlib_focus_ring_at(wd, sel_x, sel_y, sel_w, e);
    band_mark_opaque(x, y, w, h);
}

void wlib_tab_reset_state() {
    g_tc = TabCache{};
}
