// Code-editor painter, tokeniser and keyword lists.
#include "lib/wlib/widgets/wlib_editor_paint.h"

#include "lib/wlib/display.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/widgets/wlib_editor.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_widget.h"

namespace {

using u64 = std::uint64_t;

// Adjacent literals join without a gap, so the space that ends the first one keeps u64 and i64 two
// words. The matcher splits on single spaces.
constexpr char KEYWORDS_MAKERS[] =
    "fn let var const if else while return struct import export profile true false bool u8 u64 "
    "i64 usize as pub static mut match for in break continue type enum impl self and or not";
constexpr char KEYWORDS_SHELL[] =
    "if then else elif fi for while do done case esac function return local export echo cd set "
    "unset read exit break continue in shift test";

// Font argument for the monospaced text calls here; column positions are plain multiples of the
// cell width.
constexpr u64 MONO = 1;

// Goes through unsigned char because plain char may be signed: byte 0xC3 would otherwise widen to
// a huge u64 and fail the range tests and masks.
u64 ub(const char* b, u64 i) {
    return static_cast<unsigned char>(b[i]);
}
bool digit(u64 c) {
    return c >= '0' && c <= '9';
}
// Accepts hex digits and x at every position, so 0x1F is one run. It does not check that the
// digits suit the prefix.
bool number_byte(u64 c) {
    return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X';
}
bool continuation(u64 c) {
    return (c & 0xC0) == 0x80;
}

// Half-open rectangle: x1 and y1 lie just outside, which is why clip_meet calls equal edges empty.
struct Clip {
    u64 x0, y0, x1, y1;
};
Clip clip_now() {
    return {band_clip_x0(), band_clip_y0(), band_clip_x1(), band_clip_y1()};
}
void clip_set(const Clip& c) {
    band_set_clip(c.x0, c.y0, c.x1, c.y1);
}
// The intersection of a clip with a rectangle; false when empty.
bool clip_meet(const Clip& c, u64 x0, u64 y0, u64 x1, u64 y1, Clip* out) {
    // The four edges are written even when the result is empty, so a caller has to test the return
    // value before using out.
    out->x0 = x0 > c.x0 ? x0 : c.x0;
    out->y0 = y0 > c.y0 ? y0 : c.y0;
    out->x1 = x1 < c.x1 ? x1 : c.x1;
    out->y1 = y1 < c.y1 ? y1 : c.y1;
    return out->x0 < out->x1 && out->y0 < out->y1;
}

// Counts UTF-8 code points by skipping continuation bytes. The painter advances its column by this
// count, so one code point takes one cell.
u64 chars_in(const char* b, u64 n) {
    u64 k = 0;
    for (u64 i = 0; i < n; ++i)
        if (!continuation(ub(b, i))) ++k;
    return k;
}

// Ordered selection from line l0, byte c0 up to but not including line l1, byte c1. The offsets
// are bytes, not columns.
struct Sel {
    bool on;
    u64 l0, c0, l1, c1;
};

bool selected_byte(const Sel& s, u64 line, u64 off) {
    if (!s.on || line < s.l0 || line > s.l1) return false;
    if (line == s.l0 && off < s.c0) return false;
    if (line == s.l1 && off >= s.c1) return false;
    return true;
}

}  // namespace

const char* wlib_editor_keywords(u64 mode) {
    if (mode == 1) return KEYWORDS_MAKERS;
    if (mode == 2) return KEYWORDS_SHELL;
    return nullptr;
}

// The word needs no NUL, since the length decides. Comparing lengths first keeps a prefix such as
// "el" from matching "else".
bool wlib_editor_is_keyword(const char* list, const char* word, u64 length) {
    if (list == nullptr || word == nullptr || length == 0) return false;
    const char* p = list;
    while (*p != 0) {
        u64 n = 0;
        while (p[n] != 0 && p[n] != ' ') ++n;
        if (n == length) {
            u64 i = 0;
            while (i < n && p[i] == word[i]) ++i;
            if (i == n) return true;
        }
        p += n;
        // Steps over a separator but not over the terminating NUL, so the outer loop stops at the
        // end of the list.
        if (*p == ' ') ++p;
    }
    return false;
}

// The class follows from the bytes at p onward alone; nothing carries over from an earlier line.
// While p < n the length is at least 1, so a caller that adds it moves on. At or past the end it
// is 0.
u64 wlib_editor_token_in(u64 mode, const char* b, u64 n, u64 p) {
    if (mode == 0 || mode > 2 || p >= n || b == nullptr)
        return (n > p ? n - p : 0) << 8 | TOKEN_TEXT;
    const u64 c = ub(b, p);
    // Tested before quotes, so a quote inside a comment opens no string; the token takes the rest
    // of the line.
    if ((mode == 1 && c == '/' && p + 1 < n && ub(b, p + 1) == '/') || (mode == 2 && c == '#'))
        return (n - p) << 8 | TOKEN_COMMENT;
    // A string ends after the same quote that opened it, or at the line end if none follows. For
    // the six bytes "a\"b" q goes 1, 2, 4, 5, 6, and the result is 6 << 8 | 2 = 1538.
    if (c == '"' || c == '\'') {
        u64 q = p + 1;
        while (q < n) {
            const u64 d = ub(b, q);
            if (d == '\\') {
                // Skips the escaped byte too, so an escaped quote does not close the string.
                q += 2;
                continue;
            }
            ++q;
            if (d == c) break;
        }
        // A backslash as the last byte leaves q at n + 1; without the clamp the token would reach
        // past the line.
        if (q > n) q = n;
        return (q - p) << 8 | TOKEN_STRING;
    }
    // Stands before the word test so that a leading digit decides the class: 0x1F gives 4 << 8 | 4
    // = 1028.
    if (digit(c)) {
        u64 q = p;
        while (q < n && number_byte(ub(b, q))) ++q;
        return (q - p) << 8 | TOKEN_NUMBER;
    }
    if (wlib_editor_is_word(c)) {
        u64 q = p;
        while (q < n && wlib_editor_is_word(ub(b, q))) ++q;
        // The whole word is looked up, so "format" stays plain text although it begins with "for".
        const bool kw = wlib_editor_is_keyword(wlib_editor_keywords(mode), b + p, q - p);
        return (q - p) << 8 | (kw ? TOKEN_KEYWORD : TOKEN_TEXT);
    }
    // Whatever is left, such as spaces and operators, goes out one byte at a time so that the next
    // call can recognise a token right after it.
    return u64{1} << 8 | TOKEN_TEXT;
}

u64 wlib_editor_token(u64 doc, u64 line, u64 offset) {
    return wlib_editor_token_in(wlib_editor_get(doc, ED_SYNTAX), wlib_editor_line(doc, line),
                                wlib_editor_line_len(doc, line), offset);
}

u64 wlib_editor_blend8(u64 a, u64 b, u64 c) {
    // Without the clamp 8 - c would wrap around for larger weights.
    if (c > 8) c = 8;
    u64 out = 0;
    for (u64 shift = 0; shift <= 16; shift += 8) {
        // Channels are mixed separately so that no carry crosses into a neighbour. With ca=16,
        // cb=144 and c=6 the sum is 32 + 864 = 896, and 896 >> 3 gives 112.
        const u64 ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * (8 - c) + cb * c) >> 3) << shift;
    }
    return out;
}

u64 wlib_editor_token_colour(u64 cls) {
    switch (cls) {
        case TOKEN_KEYWORD:
            return theme_role(WROLE_ACCENT);
        case TOKEN_STRING:
            return wlib_editor_blend8(theme_role(WROLE_WINDOW_TEXT), theme_role(WROLE_WARNING), 6);
        case TOKEN_COMMENT:
            return theme_role(WROLE_TEXT_MUTED);
        case TOKEN_NUMBER:
            return wlib_editor_blend8(theme_role(WROLE_ACCENT), theme_role(WROLE_WINDOW_TEXT), 6);
        default:
            return theme_role(WROLE_WINDOW_TEXT);
    }
}

// Measures just the rows on screen, so the result, and with it the horizontal scrollbar, can
// change as the view scrolls vertically.
u64 wlib_editor_widest_row(u64 doc) {
    const u64 b = wlib_editor_bound(doc);
    if (b >= wlib_wd_count()) return 0;
    const u64 rows = wlib_editor_rows(b), top = wlib_editor_get(doc, ED_TOP);
    const u64 count = wlib_editor_get(doc, ED_COUNT);
    u64 widest = 0;
    for (u64 r = 0; r < rows && top + r < count; ++r) {
        const u64 line = top + r;
        const u64 k = wlib_editor_char_count(doc, line, wlib_editor_line_len(doc, line));
        if (k > widest) widest = k;
    }
    return widest;
}

u64 wlib_editor_number_text(u64 n, char* out) {
    char tmp[24];
    u64 k = 0;
    // Digits come out lowest first and are reversed below: 407 is stored as 7, 0, 4. The do-while
    // gives zero its one digit. No NUL is written, so callers use the returned count.
    do {
        tmp[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0 && k < WLIB_EDITOR_NUMBER_MAX);
    for (u64 i = 0; i < k; ++i) out[i] = tmp[k - 1 - i];
    return k;
}

void wlib_editor_hbar(u64 x, u64 y, u64 w, u64 first, u64 visible, u64 total) {
    const u64 bar = wlib_row_inner_h(), knob = wlib_knob_size();
    glimb_panel_fill(x, y, w, bar, theme_role(WROLE_SCROLL_TRACK));
    // When everything fits, the empty track is the whole picture; this also keeps a total of 0
    // away from the thumb calculation.
    if (total == 0 || visible >= total) return;
    const u64 t = wlib_scroll_thumb_len(w, visible, total);
    const u64 off = wlib_scroll_thumb_off(w, t, first, visible, total);
    glimb_panel(x + off, y + 2, t, knob, wlib_radius_for(WR_GRIFF, 4, t, knob),
                theme_role(WROLE_SCROLL_THUMB), 0, 0);
}

void wlib_editor_paint(u64 wd) {
    const u64 doc = wlib_wd_get(wd, WD_VALUE);
    if (doc >= WLIB_EDITOR_DOCS || wd >= wlib_wd_count()) return;
    const u64 x = wlib_wd_get(wd, WD_X), y = wlib_wd_get(wd, WD_Y);
    const u64 w = wlib_wd_get(wd, WD_W), h = wlib_wd_get(wd, WD_H);
    const Clip saved = clip_now();
    Clip widget{};
    // Nothing has changed yet at this exit, so there is no clip to restore. The exits after the
    // next line have to put saved back.
    if (!clip_meet(saved, x, y, x + w, y + h, &widget)) return;
    clip_set(widget);

    const u64 lh = wlib_editor_line_px(), cw = wlib_editor_cell_px();
    const u64 g = wlib_editor_gutter_px(doc), rows = wlib_editor_rows(wd);
    const u64 cols = wlib_editor_cols(wd, doc), bar = wlib_row_inner_h();
    const u64 top = wlib_editor_get(doc, ED_TOP), left = wlib_editor_get(doc, ED_LEFT);
    const u64 count = wlib_editor_get(doc, ED_COUNT);
    const u64 s = display_mono_px();

    glimb_panel_fill(x, y, w, h, theme_role(WROLE_INPUT_BG));
    const u64 r = wlib_radius_for(WR_FELD, 3, w, h);
    const u64 bw = theme_get(WV_BORDER), border = theme_role(WROLE_BORDER);
    if (!glimb_rrect_outline(x, y, w, h, r, bw, border))
        glimb_rrect_stroke(x, y, w, h, r, bw, border);
    if (g > 0) {
        // Fills g pixels from just inside the left border; the separator then covers the last of
        // these columns, at x + g.
        glimb_fill_rect(x + 1, y + 1, g, wlib_sat_sub(h, 2), theme_role(WROLE_HEADER_BG));
        glimb_fill_rect(x + g, y + 1, 1, wlib_sat_sub(h, 2), border);
    }
    Clip text{};
    // The text area leaves out the border, the gutter and one bar thickness at the right and
    // bottom, whether or not the bars are needed, so text does not shift when one appears.
    if (!clip_meet(widget, x + g + 1, y + 1, wlib_sat_sub(x + w, 1 + bar),
                   wlib_sat_sub(y + h, 1 + bar), &text)) {
        clip_set(saved);
        return;
    }

    Sel sel{};
    sel.on = wlib_editor_has_selection(doc);
    const u64 ss = wlib_editor_sel_start(doc), se = wlib_editor_sel_end(doc);
    sel.l0 = ss >> 32;
    sel.c0 = ss & 0xFFFFFFFFu;
    sel.l1 = se >> 32;
    sel.c1 = se & 0xFFFFFFFFu;
    const u64 caret_line = wlib_editor_get(doc, ED_LINE);
    const u64 asc = wlib_text_ascent(MONO, s);
    const u64 band_colour =
        wlib_editor_blend8(theme_role(WROLE_INPUT_BG), theme_role(WROLE_SELECT_BG), 1);
    for (u64 row = 0; row < rows && top + row < count; ++row) {
        const u64 line = top + row;
        const u64 yr = y + 2 + row * lh;
        // Rows run downwards, so once one starts below the clip the rest do too. A row above the
        // clip is merely skipped.
        if (yr >= widget.y1) break;
        if (yr + lh <= widget.y0) continue;  // the whole row lies above the clip
        const u64 base = yr + asc;
        if (g > 0) {
            char num[WLIB_EDITOR_NUMBER_MAX];
            const u64 digits = wlib_editor_number_text(line + 1, num);
            // Right-aligns the number to end 6 pixels before the separator: with g=50, cw=8 and 3
            // digits it starts at x + 20. It is drawn under the widget clip because the text clip
            // excludes the gutter.
            const u64 nx = wlib_sat_sub(x + g, 6 + digits * cw);
            wlib_text_draw(MONO, s, nx, base, num, digits,
                           theme_role(line == caret_line ? WROLE_WINDOW_TEXT : WROLE_TEXT_MUTED));
        }
        clip_set(text);
        // The caret-line band gives way to the selection, and is painted before the text so that
        // it lies behind it.
        if (line == caret_line && !sel.on)
            glimb_fill_rect(x + g + 1, yr, wlib_sat_sub(w, g + 2 + bar), lh, band_colour);
        const char* bytes = wlib_editor_line(doc, line);
        const u64 len = wlib_editor_line_len(doc, line);
        if (sel.on && line >= sel.l0 && line <= sel.l1) {
            const u64 a = line == sel.l0 ? wlib_editor_char_count(doc, line, sel.c0) : 0;
            // Where the selection runs on to the next line, one extra cell stands for the line
            // break, so a selected empty line still shows.
            const u64 b = line == sel.l1 ? wlib_editor_char_count(doc, line, sel.c1)
                                         : wlib_editor_char_count(doc, line, len) + 1;
            // Cuts off columns scrolled out on the left. With left=4, a=2 and b=9 the bar starts
            // at the first visible column and is 5 cells wide; the test below keeps b - from from
            // wrapping.
            const u64 from = a > left ? a : left;
            if (b > from)
                glimb_fill_rect(x + g + 2 + (from - left) * cw, yr, (b - from) * cw, lh,
                                theme_role(WROLE_SELECT_BG));
        }
        u64 off = wlib_editor_char_offset(doc, line, left), col = left;
        // Goes one column beyond the full ones to fill a partly visible cell; the text clip trims
        // the excess.
        while (off < len && col < left + cols + 1) {
            const u64 tok = wlib_editor_token(doc, line, off);
            u64 tl = tok >> 8;
            // A zero length would keep the loop in place forever, and a length beyond the line
            // would read past its end.
            if (tl == 0) tl = 1;
            if (tl > len - off) tl = len - off;
            const u64 colour = selected_byte(sel, line, off) ? theme_select_text()
                                                             : wlib_editor_token_colour(tok & 0xFF);
            wlib_text_draw(MONO, s, x + g + 2 + (col - left) * cw, base, bytes + off, tl, colour);
            col += chars_in(bytes + off, tl);
            off += tl;
        }
        // The next row's number lies in the gutter, outside the text clip.
        clip_set(widget);
    }

    if (wlib_focused() == wd && wlib_caret_visible() && caret_line >= top &&
        caret_line < top + rows) {
        // ED_COL is a byte offset, so it is converted to characters before becoming a position. A
        // caret left of the view is skipped, as c - left would wrap.
        const u64 c = wlib_editor_char_count(doc, caret_line, wlib_editor_get(doc, ED_COL));
        if (c >= left) {
            clip_set(text);
            glimb_fill_rect(x + g + 2 + (c - left) * cw, y + 2 + (caret_line - top) * lh, 2, lh,
                            theme_role(WROLE_ACCENT));
            clip_set(widget);
        }
    }
    if (rows < count)
        wlib_paint_scrollbar(wlib_sat_sub(x + w, bar + 1), y + 1, wlib_sat_sub(h, 2 + bar), top,
                             rows, count);
    const u64 widest = wlib_editor_widest_row(doc);
    if (cols < widest)
        wlib_editor_hbar(x + g + 1, wlib_sat_sub(y + h, bar + 1), wlib_sat_sub(w, g + 2 + bar),
                         left, cols, widest);
    wlib_focus_ring(wd);
    clip_set(saved);
}
