// Popup menu (open with clamping, hit test, input, painting) and the popup card.
#include "lib/glim/app/tk_menu.h"

#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/canvas/shape.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr u64 ROW_DP = 28;

TkMenu& menu() {
    return tk_state()->menu;
}

double d(u64 v) {
    return static_cast<double>(v);
}

}  // namespace

// Opens the menu at (x, y), moved left or up as needed to fit the canvas: on a canvas 800 wide, a
// 200 wide menu asked for at 700 opens at 600. One larger than the canvas starts at 0. The items
// pointer is stored, not the text, so the strings must stay alive while the menu is in use.
void tk_menu_open(u64 x, u64 y, u64 width, const char* items, u64 count) {
    TkMenu& m = menu();
    m.open = 1;
    const u64 cw = glimapp_width(), ch = glimapp_height();
    if (x + width > cw) x = width >= cw ? 0 : cw - width;
    // Same formula as tk_menu_height(), which cannot be called yet because it reads the count
    // stored below.
    const u64 h = count * tk_menu_row_height() + tk_scaled(8);
    if (y + h > ch) y = h >= ch ? 0 : ch - h;
    m.x = x;
    m.y = y;
    m.width = width;
    m.items = items;
    m.count = count;
    m.highlighted = 0;
    // Drops a choice nobody collected, so it cannot be taken for one from this menu.
    m.choice = 0;
    tk_request_repaint();
}

bool tk_menu_is_open() {
    return menu().open != 0;
}

// The choice is the row number plus one, leaving 0 for none; the third row arrives as 3. Reading
// clears it, so a second call returns 0.
u64 tk_menu_take_choice() {
    const u64 c = menu().choice;
    menu().choice = 0;
    return c;
}

u64 tk_menu_row_height() {
    return tk_scaled(ROW_DP);
}

u64 tk_menu_height() {
    return menu().count * tk_menu_row_height() + tk_scaled(8);
}

// Row under the point, or -1. With rows 28 pixels high and the first starting at 104, a y of 140
// gives 36 / 28 = row 1. The full menu width counts, including the side margins that the painted
// rows leave free.
i64 tk_menu_hit(i64 px, i64 py) {
    const TkMenu& m = menu();
    const i64 x = static_cast<i64>(m.x), y = static_cast<i64>(m.y);
    const i64 top = y + static_cast<i64>(tk_scaled(4));
    const i64 row = static_cast<i64>(tk_menu_row_height());
    if (px < x || px >= x + static_cast<i64>(m.width)) return -1;
    // Rejecting points above the first row must come before the division, which truncates toward
    // zero and would report them as row 0.
    if (py < top || py >= top + static_cast<i64>(m.count) * row) return -1;
    return (py - top) / row;
}

// The items lie back to back, each ended by a NUL, and the walk skips i of them. In "Cut", "Copy",
// "Paste", item 2 starts at byte 4 + 5 = 9. There is no end check, so i must be below the count.
const char* tk_menu_item(u64 i) {
    const char* p = menu().items;
    if (p == nullptr) return "";
    for (u64 k = 0; k < i; ++k) {
        while (*p != 0) ++p;
        ++p;
    }
    return p;
}

i64 tk_menu_event(const TkEvent* ev) {
    TkMenu& m = menu();
    switch (ev->kind) {
        case TK_EV_MOVE: {
            const i64 row = tk_menu_hit(ev->x, ev->y);
            // Leaving the rows keeps the last highlight, so Enter still has a row to choose.
            if (row >= 0 && static_cast<u64>(row) != m.highlighted) {
                m.highlighted = static_cast<u64>(row);
                tk_request_repaint();
            }
            return 0;
        }
        case TK_EV_DOWN: {
            // Any press closes the menu; on a row it chooses that row.
            m.open = 0;
            tk_request_repaint();
            // The hit test still works after closing, since that clears the open flag and leaves
            // the geometry in place.
            const i64 row = tk_menu_hit(ev->x, ev->y);
            if (row < 0) return 0;
            m.choice = static_cast<u64>(row) + 1;
            return TK_RESULT_MENU;
        }
        case TK_EV_KEY:
            switch (ev->key) {
                case TK_KEY_ESCAPE:
                    m.open = 0;
                    tk_request_repaint();
                    return 0;
                case TK_KEY_DOWN:
                    // Adding on the left avoids the wrap that count - 1 would have in an empty
                    // menu. The highlight stops at the last row rather than going round.
                    if (m.highlighted + 1 < m.count) {
                        ++m.highlighted;
                        tk_request_repaint();
                    }
                    return 0;
                case TK_KEY_UP:
                    if (m.highlighted > 0) {
                        --m.highlighted;
                        tk_request_repaint();
                    }
                    return 0;
                case TK_KEY_ENTER:
                    m.open = 0;
                    tk_request_repaint();
                    // An empty menu has no row to choose.
                    if (m.count == 0) return 0;
                    m.choice = m.highlighted + 1;
                    return TK_RESULT_MENU;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

void tk_paint_menu() {
    const TkMenu& m = menu();
    tk_draw_card(d(m.x), d(m.y), d(m.width), d(tk_menu_height()));
    const double rh = d(tk_menu_row_height());
    const double s4 = tk_scaled_f(4), s8 = tk_scaled_f(8);
    for (u64 i = 0; i < m.count; ++i)
        tk_draw_menu_row(d(m.x) + s4, d(m.y) + s4 + d(i) * rh, d(m.width) - s8, rh, tk_menu_item(i),
                         i == m.highlighted);
}

// Layers go down in order: highlight, pill, then text on top. The text sits in a 24 dp box centred
// in the row and raised by 1 dp.
void tk_draw_menu_row(double x, double y, double w, double h, const char* text, bool highlighted) {
    if (highlighted) {
        Painter* p = glimapp_ui()->painter;
        shape_fill_rrect(p, tk_palette_word(UI_PAL_SELECTION), x, y, w, h, tk_button_radius());
        tk_draw_accent_pill(p, x, y, h);
    }
    tk_draw_role_text(x + tk_scaled_f(10), y + (h - tk_scaled_f(24)) / 2 - tk_scaled_f(1),
                      w - tk_scaled_f(20), text, highlighted ? UI_PAL_SELECTED_TEXT : UI_PAL_TEXT);
}

void tk_draw_accent_pill(Painter* painter, double x, double y, double h) {
    // On a selection fill of the same colour the pill would be invisible.
    if (tk_palette_word(UI_PAL_SELECTION) == tk_palette_word(UI_PAL_ACCENT)) return;
    double ph = tk_scaled_f(16);
    // Low rows shorten the pill to keep 4 dp free above and below: a 20 dp row gets 12 dp. At 24
    // dp both rules give 16, so the height does not jump.
    if (h < tk_scaled_f(24)) ph = h - tk_scaled_f(8);
    shape_fill_rrect(painter, tk_palette_word(UI_PAL_ACCENT), x + tk_scaled_f(1), y + (h - ph) / 2,
                     tk_scaled_f(3), ph, tk_scaled_f(1.5));
}

void tk_draw_card(double x, double y, double w, double h) {
    Painter* p = glimapp_ui()->painter;
    const std::uint32_t shadow = ui_theme_is_dark(glimapp_theme()) != 0 ? 0x16000000u : 0x0B000000u;
    // Six translucent layers, largest first, overlap so that the shadow is darkest near the card
    // and fades outward. All are shifted 3 pixels down, so the largest reaches 3 pixels above the
    // card and 9 below.
    for (int n = 6; n >= 1; --n) {
        const double dn = n;
        shape_fill_rrect(p, shadow, x - dn, y - dn + 3, w + 2 * dn, h + 2 * dn, 8 + dn);
    }
    // The surface goes over the shadow's middle, leaving its rim visible.
    shape_fill_rrect(p, tk_palette_word(UI_PAL_SURFACE), x, y, w, h, 8);
    shape_stroke_rrect(p, tk_palette_word(UI_PAL_BORDER), x, y, w, h, 8, 1);
}
