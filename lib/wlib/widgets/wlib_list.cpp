// List, table, segmented bar and dropdown painters; multi-selection, columns and icons.
#include "lib/wlib/widgets/wlib_list.h"

#include "lib/wlib/display.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/widgets/wlib_field.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_icon.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"

namespace {

using u64 = std::uint64_t;

// Items after the eighth are not painted, even if the text holds more lines.
constexpr u64 BAR_SEGMENTS = 8;
constexpr u64 ARROW_ROWS = 5;

u64 word(u64 wd, u64 f) {
    return wlib_wd_get(wd, f);
}
u64 role(u64 r) {
    return theme_role(r);
}

// The word holds the address of the owner's bit array. Null means the widget has no
// multi-selection, and the selection functions test for that before they touch a bit.
std::uint8_t* bits_of(u64 wd) {
    return reinterpret_cast<std::uint8_t*>(word(wd, WD_MULTI));
}

// Word i of an owner's array of one word per item (count = word 9); 0 beyond it.
u64 item_word(u64 wd, u64 field, u64 i) {
    // The item count is the only bound, so an array attached here must hold at least that many
    // words.
    const auto* a = reinterpret_cast<const std::uint64_t*>(word(wd, field));
    if (a == nullptr || i >= word(wd, WD_K9)) return 0;
    return a[i];
}

// Text and length of item n.
const char* item(u64 wd, u64 n, u64* len) {
    // The pointer leads into the widget's own text, so the item is not terminated at its end and
    // has to be used with the length. Null means there is no item n.
    const char* it = wlib_item_at(wlib_wd_text(wd), n);
    *len = wlib_item_len(it);
    return it;
}

// The item after `it` (as wlib_item_at of the next index): the painters walk their rows
// in order, so a long text is not scanned again from its start for every row.
const char* next_item(const char* it) {
    // Null stays null, so a painter may go on stepping after the text has run out.
    if (it == nullptr) return nullptr;
    const char* p = it + wlib_item_len(it);
    // A newline at the very end of the text does not open another item: in "a\nb\n" the step from
    // "a" gives "b" and the step from "b" gives null. An empty line in the middle, as in "a\n\nb",
    // still counts as an item of length 0.
    if (*p == 0 || *++p == 0) return nullptr;
    return p;
}

// Draws text shortened with "..." to `fit` at x; answers the shown length.
u64 draw_fitted(u64 font, u64 size, u64 x, u64 base, u64 box, u64 fit, const char* t, u64 n,
                u64 colour) {
    // A result of 0 means there is no shortened text to use, and the original is drawn. Otherwise
    // the buffer holds e bytes of shortened text, which stay usable until the next text is
    // shortened.
    const u64 e = wlib_ellipsize_font(font, size, t, n, fit);
    if (e != 0) {
        wlib_text_aligned(font, size, x, base, box, wlib_ellipsis_buffer(), e, colour, 0);
        return e;
    }
    wlib_text_aligned(font, size, x, base, box, t, n, colour, 0);
    return n;
}

// Has to follow its draw_fitted call directly: for a shortened text it reads the ellipsis buffer,
// which the next shortening overwrites.
void text_trace(u64 wd, u64 kind, u64 base, u64 fg, u64 bg, u64 font, u64 size, const char* t,
                u64 shown, u64 full, u64 px) {
    if (!wlib_trace_on()) return;
    const char* drawn = shown == full ? t : wlib_ellipsis_buffer();
    wlib_text_trace(wd, kind, base, fg, bg, wlib_text_width(font, size, drawn, shown), shown, full,
                    drawn, shown, px);
}

// Draws an item's entry at the left of its row. The entry is either the address of a bitmap record
// or a colour in its low 24 bits, drawn as a bordered swatch.
void list_symbol(u64 wd, u64 k, u64 ry, u64 d, const char* text, u64 len) {
    const u64 x = word(wd, WD_X);
    const u64 entry = item_word(wd, WD_SYMBOLS, k);
    const u64 s = wlib_box_size();
    if (wlib_is_bitmap_icon(entry)) {
        const void* rec = reinterpret_cast<const void*>(entry);
        const u64 sw = wlib_symbol_width(rec), sh = wlib_symbol_height(rec);
        // Both sizes are divisors in the scale below.
        if (sw == 0 || sh == 0) return;
        // The bitmap grows by the largest whole factor that fits the box both ways. With a box of
        // 16, a symbol 8 wide and 5 high gets min(16/5, 16/8) = 2 and is drawn 16 by 10. One
        // larger than the box gives 0 and is raised to 1, so it is drawn unscaled and sticks out.
        u64 e = wlib_min(s / sh, s / sw);
        if (e == 0) e = 1;
        // In rows taller than the normal row height, as two-line rows can be, the bitmap is
        // centred in the whole row. Otherwise it is centred in the box, which starts 3 pixels
        // below the row's top.
        const u64 off =
            wlib_row_h() < d ? wlib_centre_offset(d, sh * e) : wlib_sat_sub(s, sh * e) / 2 + 3;
        wlib_symbol_draw(rec, x + 5 + wlib_sat_sub(s, sw * e) / 2, ry + off, e);
        return;
    }
    const u64 colour = entry & 0xFFFFFF;
    const u64 sy = ry + wlib_centre_offset(d, s);
    glimb_rrect_bordered(x + 5, sy, s, s, theme_get(WV_RADIUS_INPUT), theme_get(WV_BORDER),
                         role(WROLE_BORDER), colour);
    if (text != nullptr && len != 0) {
        // The item's first character as a letter on the swatch.
        const u64 n = wlib_min(wlib_utf8_step(text, len, 0), len);
        const u64 px = display_font_px();
        const u64 cw = wlib_text_width(0, px, text, n);
        // The letter is centred in 14 pixels: one 8 pixels wide starts 3 pixels inside the swatch,
        // and one wider than 14 starts at its left edge.
        wlib_text_draw(0, px, x + 5 + wlib_sat_sub(14, cw) / 2, sy + 12, text, n,
                       theme_text_on(colour));
    }
}

}  // namespace

// Item i is bit i % 8 of byte i / 8, lowest bit first: item 10 is bit 2 of byte 1. Without a bit
// set, or for an item past its end, the answer is false.
bool wlib_list_is_selected(u64 wd, u64 i) {
    const std::uint8_t* b = bits_of(wd);
    return b != nullptr && i < word(wd, WD_MULTI_BITS) && ((b[i / 8] >> (i % 8)) & 1) != 0;
}

// Changes one bit and leaves the value word and the anchor alone. Items outside the bit set are
// ignored without a repaint.
void wlib_list_set_selected(u64 wd, u64 i, bool on) {
    std::uint8_t* b = bits_of(wd);
    if (b == nullptr || i >= word(wd, WD_MULTI_BITS)) return;
    const auto bit = static_cast<std::uint8_t>(1u << (i % 8));
    b[i / 8] =
        on ? static_cast<std::uint8_t>(b[i / 8] | bit) : static_cast<std::uint8_t>(b[i / 8] & ~bit);
    wlib_damage_widget(wd);
}

void wlib_list_clear_selection(u64 wd) {
    std::uint8_t* b = bits_of(wd);
    if (b == nullptr) return;
    // Rounded up so a partly used last byte is cleared too: 12 bits take (12 + 7) / 8 = 2 bytes.
    const u64 bytes = (word(wd, WD_MULTI_BITS) + 7) / 8;
    for (u64 i = 0; i < bytes; ++i) b[i] = 0;
    wlib_damage_widget(wd);
}

// Replaces the whole selection with the items from the anchor to i, both included, in either
// direction: anchor 5 and item 2 select 2 to 5. The anchor itself stays, so a further call spans
// from the same item again.
void wlib_list_select_range(u64 wd, u64 i) {
    if (bits_of(wd) == nullptr) return;
    wlib_list_clear_selection(wd);
    const u64 a = wlib_list_anchor(wd);
    const u64 lo = i < a ? i : a, hi = i < a ? a : i;
    const u64 bits = word(wd, WD_MULTI_BITS);
    std::uint8_t* b = bits_of(wd);
    // The second test keeps the writes inside the bit set when the anchor or i lies beyond it.
    for (u64 k = lo; k <= hi && k < bits; ++k)
        b[k / 8] = static_cast<std::uint8_t>(b[k / 8] | (1u << (k % 8)));
    wlib_damage_widget(wd);
}

// The index is stored unchecked; wlib_list_select_range limits it when it is used.
void wlib_list_set_anchor(u64 wd, u64 i) {
    wlib_wd_set(wd, WD_ANCHOR, i);
}

u64 wlib_list_anchor(u64 wd) {
    return word(wd, WD_ANCHOR);
}

// The item in the value word counts even when its bit is clear, so clearing the bits still leaves
// that one row highlighted.
bool wlib_list_shows_selected(u64 wd, u64 i) {
    return i == word(wd, WD_VALUE) || wlib_list_is_selected(wd, i);
}

u64 wlib_table_column_width(u64 wd, u64 i) {
    // The same word holds symbols or colours for a list, so this reading is valid for tables
    // alone. Columns without a width word are 100 pixels wide.
    const auto* a = reinterpret_cast<const std::uint64_t*>(word(wd, WD_SYMBOLS));
    if (a == nullptr || i >= word(wd, WD_K11)) return 100;
    return a[i];
}

u64 wlib_row_icon(u64 wd, u64 i) {
    const u64 v = item_word(wd, WD_ROW_ICONS, i);
    // The sign bit marks an entry as a glyph: 0x8000000000000012 gives glyph 0x12, while 0x12
    // alone gives 0. Glyph id 0 cannot be told from no icon.
    return static_cast<std::int64_t>(v) < 0 ? (v & 0xFFFF) : 0;
}

// The space is reserved for the whole list as soon as one of the two arrays is attached, so the
// texts stay aligned in rows that have no icon.
u64 wlib_list_icon_w(u64 wd) {
    if (word(wd, WD_SYMBOLS) == 0 && word(wd, WD_ROW_ICONS) == 0) return 0;
    return display_icon_px() + 6 * display_scale();
}

// The symbol word is not consulted as it is for lists, because in a table it holds the column
// widths.
u64 wlib_table_icon_w(u64 wd) {
    if (word(wd, WD_ROW_ICONS) == 0) return 0;
    return display_icon_px() + 4 * display_scale();
}

// Adds up the widths from the same 6 pixel inset as wlib_paint_table, so the two must change
// together. With the widget at 10 and widths 50 and 80, x up to 65 is column 0, 66 to 145 is
// column 1, and 146 gives MAXWD. Anything further left also counts as column 0, since only right
// edges are compared.
u64 wlib_table_column_at(u64 wd, u64 x) {
    const u64 m = word(wd, WD_K11);
    u64 cx = word(wd, WD_X) + 6;
    // The icon column lies inside the first column's width, as the painter draws it.
    for (u64 i = 0; i < m && i < 4096; ++i) {
        const u64 right = cx + wlib_table_column_width(wd, i);
        if (x < right) return i;
        cx = right;
    }
    return MAXWD;
}

u64 wlib_list_visible_rows(u64 wd) {
    const u64 d = wlib_list_row_h(wd);
    // Whole rows only, after 2 pixels at the top and 2 at the bottom: a height of 104 with rows of
    // 20 gives 5.
    return d == 0 ? 0 : wlib_sat_sub(word(wd, WD_H), 4) / d;
}

u64 wlib_table_visible_rows(u64 wd) {
    const u64 r = wlib_row_h();
    // The header takes one row height plus 4 pixels before the body is counted: height 104 and
    // rows of 20 give (100 - 24) / 20 = 3. The saturating subtractions turn a widget too low for
    // its header into 0 rows.
    return r == 0 ? 0 : wlib_sat_sub(wlib_sat_sub(word(wd, WD_H), 4), r + 4) / r;
}

void wlib_paint_list(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    const u64 d = wlib_list_row_h(wd);
    const u64 n = wlib_list_visible_rows(wd);
    glimb_rrect_bordered(x, y, w, h, wlib_radius_for(WR_LISTE, 3, w, h), theme_get(WV_BORDER),
                         role(WROLE_BORDER), role(WROLE_INPUT_BG));
    const u64 count = word(wd, WD_K9), first = word(wd, WD_K10);
    const bool two = word(wd, WD_ICONS) != 0;
    const u64 icw = wlib_list_icon_w(wd);
    const u64 px = display_font_px();
    const u64 icon = display_icon_px();
    u64 len = 0;
    // Only the first visible item is searched from the start of the text; the loop then steps from
    // item to item.
    const char* it = n != 0 && first < count ? item(wd, first, &len) : nullptr;
    for (u64 i = 0; i < n; ++i, it = next_item(it), len = wlib_item_len(it)) {
        const u64 k = i + first;
        const u64 ry = y + d * i + 2;
        // Rows below the clip end the loop, as those after them lie lower still. Rows above it are
        // still walked, because the text pointer has to advance through them.
        if (k >= count || ry >= band_clip_y1()) break;
        u64 c = role(WROLE_WINDOW_TEXT);
        const bool sel = wlib_list_shows_selected(wd, k);
        if (sel) {
            // The highlight stops short of the scrollbar, which starts 15 pixels from the right
            // edge.
            glimb_fill_rect(x + 1, ry, wlib_sat_sub(w, 16), d, role(WROLE_SELECT_BG));
            c = theme_select_text();
        }
        // A glyph takes precedence over the symbol or colour of the same item.
        const u64 glyph = wlib_row_icon(wd, k);
        if (glyph != 0) {
            wlib_icon_draw(glyph, wlib_inner_x(wd), icon < d ? ry + (d - icon) / 2 : ry + 2, icon,
                           c);
        } else if (icw != 0 && word(wd, WD_SYMBOLS) != 0) {
            list_symbol(wd, k, ry, d, it, len);
        }
        // The count may exceed the lines in the text; such a row keeps its highlight and icon and
        // gets no text.
        if (it == nullptr) continue;
        u64 main_len = len;
        const char* second = nullptr;
        u64 second_len = 0;
        if (two) {
            // Splits the item at its TAB, which belongs to neither part: "Mail\t3 new" has length
            // 10, giving 4 for the main text and 10 - 4 - 1 = 5 for the second.
            main_len = wlib_column_len(it, len);
            if (main_len < len) {
                second = it + main_len + 1;
                second_len = len - main_len - 1;
            }
        }
        const bool bold = second_len != 0;
        const u64 font = bold ? 3 : 0;
        const u64 fit = wlib_sat_sub(w, icw + 27), box = wlib_sat_sub(w, 16);
        // With two-line rows the main text sits in the upper half, even for an item that has no
        // second part.
        const u64 base = two ? wlib_text_baseline(ry, d / 2) : wlib_text_baseline(ry, d);
        const u64 bg = role(sel ? WROLE_SELECT_BG : WROLE_INPUT_BG);
        const u64 shown = draw_fitted(font, px, x + icw + 6, base, box, fit, it, main_len, c);
        text_trace(wd, 5, base, c, bg, font, px, it, shown, main_len, 0);
        if (second_len != 0) {
            const u64 size = theme_size_class_px(0);
            const u64 sc = sel ? c : role(WROLE_TEXT_MUTED);
            const u64 b2 = wlib_text_baseline(ry + d / 2, d / 2);
            const u64 s2 = draw_fitted(0, size, x + icw + 6, b2, box, fit, second, second_len, sc);
            text_trace(wd, 5, b2, sc, bg, 0, size, second, s2, second_len, size);
        }
    }
    wlib_paint_scrollbar(wlib_sat_sub(x + w, 15), y + 1, wlib_sat_sub(h, 2), first, n, count);
    wlib_focus_ring(wd);
}

void wlib_paint_table(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    // The header height must match the r + 4 in wlib_table_visible_rows, or the last body row
    // would miss the space counted for it.
    const u64 r = wlib_row_h(), hh = r + 4;
    const u64 n = wlib_table_visible_rows(wd);
    const u64 m = word(wd, WD_K11);
    const u64 px = display_font_px();
    glimb_panel(x, y, w, h, wlib_radius_for(WR_TABELLE, 3, w, h), role(WROLE_INPUT_BG), 0, 0);
    glimb_fill_rect(x + 1, y + 1, wlib_sat_sub(w, 2), hh, role(WROLE_HEADER_BG));
    const u64 icw = wlib_table_icon_w(wd);

    u64 hl = 0;
    const char* head = item(wd, 0, &hl);
    u64 cx = x + 6;
    for (u64 i = 0; i < m; ++i) {
        const char* col = wlib_column_at(head, hl, i);
        if (col == nullptr) break;
        const u64 cw = wlib_table_column_width(wd, i);
        // The column length is searched within what is left of the header line, so the last column
        // ends with it.
        const u64 cl = wlib_column_len(col, hl - static_cast<u64>(col - head));
        // The icon space shifts the first column's text but not the columns after it, which keeps
        // the edges where wlib_table_column_at expects them.
        wlib_text_aligned(0, px, cx + (i == 0 ? icw : 0), y + 3 + wlib_text_ascent(0, px), cw, col,
                          cl, role(WROLE_WINDOW_TEXT), 0);
        cx += cw;
        if (i + 1 < m && wlib_column_at(head, hl, i + 1) != nullptr)
            glimb_vline(wlib_sat_sub(cx, 4), y + 1, hh, role(WROLE_BORDER));
    }
    glimb_hline(x + 1, y + hh, wlib_sat_sub(w, 2), role(WROLE_BORDER));

    // The count includes the header line. An empty table gives 0 instead of wrapping round.
    const u64 rows = wlib_sat_sub(word(wd, WD_K9), 1), first = word(wd, WD_K10);
    const u64 icon = display_icon_px();
    u64 len = 0;
    // Body row k is item k + 1 of the text, while icons, selection bits and the value word are
    // indexed by k itself.
    const char* it = n != 0 && first < rows ? item(wd, first + 1, &len) : nullptr;
    for (u64 j = 0; j < n; ++j, it = next_item(it), len = wlib_item_len(it)) {
        const u64 k = j + first;
        const u64 ry = y + r + 5 + r * j;
        if (k >= rows || ry >= band_clip_y1()) break;
        u64 c = role(WROLE_WINDOW_TEXT);
        if (wlib_list_shows_selected(wd, k)) {
            glimb_fill_rect(x + 1, ry, wlib_sat_sub(w, 16), r, role(WROLE_SELECT_BG));
            c = theme_select_text();
        }
        const u64 glyph = wlib_row_icon(wd, k);
        if (glyph != 0)
            wlib_icon_draw(glyph, x + 6, icon < r ? ry + (r - icon) / 2 : ry + 2, icon, c);
        const u64 base = wlib_text_baseline(ry, r);
        const u64 other = k == word(wd, WD_VALUE) ? c : role(WROLE_TEXT_MUTED);
        u64 col_x = x + 6;
        for (u64 i = 0; i < m && it != nullptr; ++i) {
            const char* col = wlib_column_at(it, len, i);
            if (col == nullptr) break;
            const u64 cw = wlib_table_column_width(wd, i);
            const u64 cl = wlib_column_len(col, len - static_cast<u64>(col - it));
            // Cells are cut to the bytes that fit, without the dots a list row gets, and 6 pixels
            // of the column width are held back.
            const u64 fit = wlib_text_fit(0, px, col, cl, wlib_sat_sub(cw, 6));
            wlib_text_draw(0, px, col_x + (i == 0 ? icw : 0), base, col, fit, i == 0 ? c : other);
            col_x += cw;
        }
    }
    // Drawn after the rows, so that a cell reaching the edge cannot cover the border.
    glimb_frame(x, y, w, h, role(WROLE_BORDER));
    wlib_paint_scrollbar(wlib_sat_sub(x + w, 15), y + r + 5, wlib_sat_sub(h, hh + 2), first, n,
                         rows);
    wlib_focus_ring(wd);
}

void wlib_paint_bar(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    glimb_fill_rect(x, y, w, h, role(WROLE_PANEL_BG));
    const u64 px = display_font_px();
    const u64 base = wlib_centred_baseline(y, h);
    u64 sx = x + 4;
    for (u64 i = 0; i < BAR_SEGMENTS; ++i) {
        u64 len = 0;
        const char* it = item(wd, i, &len);
        if (it == nullptr) break;
        // Each width follows from the text, so a segment's position depends on all texts before
        // it.
        const u64 sw = wlib_text_width(0, px, it, len) + 16;
        // The value word is one higher than the segment index, which leaves 0 for no segment
        // selected.
        if (word(wd, WD_VALUE) == i + 1)
            glimb_panel(sx, y, sw, h, wlib_radius_for(WR_LEISTE, 2, sw, h), role(WROLE_SELECT_BG),
                        0, 0);
        wlib_text_aligned(0, px, sx, base, sw, it, len, role(WROLE_WINDOW_TEXT), 1);
        sx += sw;
    }
    wlib_focus_ring(wd);
}

void wlib_paint_dropdown(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    glimb_panel(x, y, w, h, wlib_radius_for(WR_AUSWAHL, 2, w, h), role(WROLE_BUTTON_FACE),
                role(WROLE_BORDER), theme_get(WV_BORDER));
    u64 len = 0;
    // A value without a matching item gives null, and the box is drawn with its arrow but no text.
    const char* it = item(wd, word(wd, WD_VALUE), &len);
    const u64 ink = role(WROLE_WINDOW_TEXT);
    if (it != nullptr)
        wlib_text_aligned(0, display_font_px(), x + wlib_pad_half(), wlib_centred_baseline(y, h), w,
                          it, len, ink, 0);
    // Lines of 10, 8, 6, 4 and 2 pixels, each starting one pixel further right, form a triangle
    // pointing down.
    for (u64 i = 0; i < ARROW_ROWS; ++i)
        glimb_hline(wlib_sat_sub(x + w, 16) + i, wlib_sat_sub(y + h / 2, 2) + i, 10 - 2 * i, ink);
    wlib_focus_ring(wd);
}
