// Painting of the toolkit code editor, and its token colours.
#include "lib/glim/app/editor_paint.h"

#include "lib/glim/app/editor.h"
#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/text/font_files.h"
#include "lib/glim/text/text_draw.h"
#include "lib/glim/ui_records/ui_theme.h"
#include "lib/wlib/display.h"
#include "lib/wlib/widgets/wlib_editor.h"
#include "lib/wlib/widgets/wlib_editor_paint.h"
#include "lib/wlib/wlib_text.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// Alpha byte of a colour word. It is ORed in, so whatever alpha the colour carried ends up as
// full.
constexpr std::uint32_t OPAQUE = 0xFF000000u;
constexpr double FIELD_RADIUS = 8, THUMB_RADIUS = 3;
// Least thumb length in pixels, so that a very long text still leaves a visible thumb; a track
// shorter than this caps it again.
constexpr i64 THUMB_MIN = 16;
// Literal colours toward which strings and numbers are mixed, 0xRRGGBB as shown.
constexpr std::uint32_t STRING_RGB = 0x3070C0, NUMBER_RGB = 0x906020;

double d(i64 v) {
    return static_cast<double>(v);
}
double du(u64 v) {
    return static_cast<double>(v);
}

// Takes only the low 24 bits of the theme's entry and forces full alpha, so a palette alpha never
// reaches the painter.
std::uint32_t pal(const UiTheme* theme, std::uint32_t i) {
    return OPAQUE | (ui_theme_colour(theme, i) & 0xFFFFFFu);
}

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
// Counts characters as the bytes that are not continuation bytes. The caller must guarantee n
// readable bytes, as there is no null or length check here.
u64 chars_in(const char* b, u64 n) {
    u64 k = 0;
    for (u64 i = 0; i < n; ++i)
        if (!continuation(b[i])) ++k;
    return k;
}

// The selection as lines and columns, and whether a byte of a line lies inside it.
struct Sel {
    // When this is false the four positions are not consulted.
    bool on;
    // Byte columns, start inclusive and end exclusive. They must be ordered, as editor_sel_start
    // and editor_sel_end deliver them.
    u64 l0, c0, l1, c1;
    bool has(u64 line, u64 off) const {
        if (!on || line < l0 || line > l1) return false;
        if (line == l0 && off < c0) return false;
        if (line == l1 && off >= c1) return false;
        return true;
    }
};

// The thumb of a track of length t for `visible` of `total` at `first`: its length and
// offset; false when there is no track.
bool thumb(i64 t, u64 visible, u64 total, u64 first, i64* len, i64* off) {
    // Past this test total is above visible, which keeps the span below from being zero when it
    // divides.
    if (t <= 0 || total == 0 || visible >= total) return false;
    // With t = 200, visible = 20, total = 100 and first = 40, the length is 40 and the offset (200
    // - 40) * 40 / 80 = 80.
    i64 m = static_cast<i64>(static_cast<u64>(t) * visible / total);
    if (m < THUMB_MIN) m = THUMB_MIN;
    // Must follow the minimum: a length above t would make t - m negative, and the unsigned cast
    // below would turn that into a huge offset.
    if (m > t) m = t;
    // The greatest first position that still fills the view. Larger values of first are held to
    // it, so the thumb stops at the end of its track.
    const u64 span = total - visible;
    *len = m;
    *off = static_cast<i64>(static_cast<u64>(t - m) * (first < span ? first : span) / span);
    return true;
}

}  // namespace

void editor_fill(Painter* painter, double x, double y, double w, double h, std::uint32_t colour) {
    // Written as a negated comparison so that NaN sizes are refused along with zero and negative
    // ones.
    if (painter == nullptr || !(w > 0) || !(h > 0)) return;
    shape_fill_rrect(painter, OPAQUE | colour, x, y, w, h, 0);
}

void editor_text(Painter* painter, double x, double baseline, double width, const char* bytes,
                 u64 n, std::uint32_t colour) {
    if (painter == nullptr || bytes == nullptr || n == 0 || !(width > 0)) return;
    text_draw_sized(painter, OPAQUE | colour, reinterpret_cast<const std::uint8_t*>(bytes), n, 0, x,
                    baseline, width, du(display_mono_px()));
}

// The result packs the token's length above bit 8 and its class in the low 8 bits; editor_paint
// takes it apart.
u64 editor_token(u64 view, u64 line, u64 offset) {
    return wlib_editor_token_in(editor_get(view, EW_SYNTAX), editor_line_text(view, line),
                                editor_line_len(view, line), offset);
}

const char* editor_keywords(u64 mode) {
    return wlib_editor_keywords(mode);
}

bool editor_is_keyword(const char* list, const char* word, u64 length) {
    return wlib_editor_is_keyword(list, word, length);
}

std::uint32_t editor_mix8(std::uint32_t a, std::uint32_t b, u64 c) {
    return static_cast<std::uint32_t>(wlib_editor_blend8(a, b, c));
}

std::uint32_t editor_token_colour(u64 cls, const UiTheme* theme) {
    const std::uint32_t text = pal(theme, UI_PAL_TEXT);
    switch (cls) {
        case TOKEN_KEYWORD:
            return pal(theme, UI_PAL_ACCENT);
        case TOKEN_STRING:
            // The literal is mixed in the palette's (canvas) byte order.
            return OPAQUE | editor_mix8(text, tk_rgb_word(STRING_RGB, 0xFF), 6);
        case TOKEN_COMMENT:
            return pal(theme, UI_PAL_TEXT_SECONDARY);
        case TOKEN_NUMBER:
            return OPAQUE | editor_mix8(text, tk_rgb_word(NUMBER_RGB, 0xFF), 6);
        default:
            return text;
    }
}

// Measures only the rows in view, in characters, so the horizontal bar can appear, vanish or
// change size as the text scrolls vertically.
u64 editor_widest_row(u64 view) {
    const u64 rows = editor_rows(view), top = editor_get(view, EW_TOP);
    const u64 count = editor_get(view, EW_COUNT);
    u64 widest = 0;
    for (u64 r = 0; r < rows && top + r < count; ++r) {
        const u64 line = top + r;
        const u64 k = editor_char_count(view, line, editor_line_len(view, line));
        if (k > widest) widest = k;
    }
    return widest;
}

u64 editor_number_text(u64 n, char* out) {
    return wlib_editor_number_text(n, out);
}

// Paints back to front: field, gutter, then row by row the number, the band or selection and the
// tokens, and last the caret, scrollbars and border. It only reads the instance's state, so
// editor_fit_view must have set rows and columns for this box beforehand.
void editor_paint(u64 view, i64 x, i64 y, i64 w, i64 h, bool focused, bool caret_on) {
    if (view >= EDITOR_VIEWS || w <= 0 || h <= 0) return;
    UiContext* ctx = glimapp_ui();
    if (ctx == nullptr || ctx->painter == nullptr) return;
    Painter* p = ctx->painter;
    const UiTheme* theme = ctx->theme;
    // Kept inside the box even when it is narrower than the gutter and the bars.
    CanvasClipScope clip(p->target, d(x), d(y), d(x + w), d(y + h));

    const i64 lh = static_cast<i64>(editor_line_px()), cw = static_cast<i64>(editor_cell_px());
    const i64 g = static_cast<i64>(editor_gutter_px(view));
    const u64 rows = editor_rows(view), cols = editor_cols(view);
    const u64 top = editor_get(view, EW_TOP), left = editor_get(view, EW_LEFT);
    const u64 count = editor_get(view, EW_COUNT);
    const i64 bw = static_cast<i64>(editor_bar_width());

    shape_fill_rrect(p, pal(theme, UI_PAL_FIELD), d(x), d(y), d(w), d(h), FIELD_RADIUS);
    if (g > 0) {
        editor_fill(p, d(x + 1), d(y + 1), d(g), d(h - 2), pal(theme, UI_PAL_PANEL));
        editor_fill(p, d(x + g), d(y + 1), 1, d(h - 2), pal(theme, UI_PAL_TRACK));
    }
    // The painter is shared, so its font is kept here and put back after the rows; a return added
    // in between would leak the monospace font to later drawing.
    FontFace* prev = canvas_painter_font(p);
    FontFace* mono = font_face(1);
    if (mono != nullptr) canvas_painter_set_font(p, mono);

    Sel sel{};
    sel.on = editor_has_selection(view);
    const u64 ss = editor_sel_start(view), se = editor_sel_end(view);
    // Each end is line << 32 | column, so the halves are split by shift and mask.
    sel.l0 = ss >> 32;
    sel.c0 = ss & 0xFFFFFFFFu;
    sel.l1 = se >> 32;
    sel.c1 = se & 0xFFFFFFFFu;
    const u64 caret_line = editor_get(view, EW_LINE);
    const u64 asc = wlib_text_ascent(1, display_mono_px());
    const std::uint32_t band =
        editor_mix8(pal(theme, UI_PAL_FIELD), pal(theme, UI_PAL_SELECTION), 1);
    // Left edge of character column `left`. Selection, tokens and caret all measure from it and
    // must keep doing so to stay aligned.
    const i64 tx = x + g + 2;
    for (u64 r = 0; r < rows && top + r < count; ++r) {
        const u64 line = top + r;
        const i64 yr = y + 2 + static_cast<i64>(r) * lh;
        const double base = d(yr) + du(asc);
        if (g > 0) {
            char num[WLIB_EDITOR_NUMBER_MAX + 1] = {};
            const u64 digits = editor_number_text(line + 1, num);
            // Right-aligns the number 6 pixels before the gutter's edge: with g = 50 and cw = 8,
            // "12" is 16 wide and starts at x + 28.
            const i64 dw = static_cast<i64>(digits) * cw;
            editor_text(p, d(x + g - 6 - dw), base, d(dw + 2), num, digits,
                        pal(theme, line == caret_line ? UI_PAL_TEXT : UI_PAL_TEXT_SECONDARY));
        }
        // The caret line's band gives way to the selection, so the two are not shown together.
        if (line == caret_line && !sel.on)
            editor_fill(p, d(x + g + 1), d(yr), d(static_cast<i64>(cols) * cw + 2), d(lh), band);
        const char* bytes = editor_line_text(view, line);
        const u64 len = editor_line_len(view, line);
        if (sel.on && line >= sel.l0 && line <= sel.l1) {
            // Selection ends are byte columns, while drawing works in character cells, hence the
            // conversion.
            const u64 a = line == sel.l0 ? editor_char_count(view, line, sel.c0) : 0;
            // A line whose end is selected gets one extra cell standing for its line break, which
            // also makes a selected empty line visible.
            const u64 b = line == sel.l1 ? editor_char_count(view, line, sel.c1)
                                         : editor_char_count(view, line, len) + 1;
            const u64 from = a > left ? a : left;
            const u64 to = b < left + cols ? b : left + cols;
            // Both ends were clipped to the visible columns. If the selected part is scrolled out,
            // `to` is not above `from`, and the unsigned subtraction below would wrap.
            if (to > from)
                editor_fill(p, d(tx + static_cast<i64>(from - left) * cw), d(yr),
                            d(static_cast<i64>(to - from) * cw), d(lh),
                            pal(theme, UI_PAL_SELECTION));
        }
        // For a line shorter than `left` the offset is the line's length, so the loop draws
        // nothing.
        u64 off = editor_char_offset(view, line, left), col = left;
        while (bytes != nullptr && off < len && col < left + cols) {
            u64 tl = editor_token(view, line, off) >> 8;
            const u64 cls = editor_token(view, line, off) & 0xFF;
            // A zero length would never advance `off` and the loop would not end; the next line
            // keeps the token within the line's bytes.
            if (tl == 0) tl = 1;
            if (tl > len - off) tl = len - off;
            // Whole characters only, up to the last visible column.
            u64 drawn = tl;
            // With left = 0, cols = 10 and col = 7, a five-letter token is cut to 3 bytes.
            // Stepping back over continuation bytes keeps the cut on a character start.
            while (drawn > 0 && col + chars_in(bytes + off, drawn) > left + cols) {
                --drawn;
                while (drawn > 0 && continuation(bytes[off + drawn])) --drawn;
            }
            const std::uint32_t colour = sel.has(line, off) ? pal(theme, UI_PAL_SELECTED_TEXT)
                                                            : editor_token_colour(cls, theme);
            editor_text(p, d(tx + static_cast<i64>(col - left) * cw), base,
                        d(static_cast<i64>(cols + 1) * cw), bytes + off, drawn, colour);
            // Advances by the full token, not the drawn part; after a cut this pushes col past the
            // last column and ends the loop.
            col += chars_in(bytes + off, tl);
            off += tl;
        }
    }
    canvas_painter_set_font(p, prev);

    if (focused && caret_on && caret_line >= top && caret_line < top + rows) {
        const u64 c = editor_char_count(view, caret_line, editor_get(view, EW_COL));
        // The column just past the last visible one is allowed, so a caret behind a full row still
        // shows.
        if (c >= left && c <= left + cols)
            editor_fill(p, d(tx + static_cast<i64>(c - left) * cw),
                        d(y + 2 + static_cast<i64>(caret_line - top) * lh), 2, d(lh),
                        pal(theme, UI_PAL_ACCENT));
    }
    i64 m = 0, off = 0;
    // The track leaves one pixel at each end and the bottom bar's width free, so the two bars do
    // not overlap in the corner.
    if (rows < count && thumb(h - 2 - bw, rows, count, top, &m, &off)) {
        editor_fill(p, d(x + w - bw - 1), d(y + 1), d(bw), d(h - 2 - bw),
                    pal(theme, UI_PAL_WINDOW));
        shape_fill_rrect(p, pal(theme, UI_PAL_TEXT_SECONDARY), d(x + w - bw + 1), d(y + 1 + off),
                         d(bw - 4), d(m), THUMB_RADIUS);
    }
    const u64 widest = editor_widest_row(view);
    // Same scheme sideways, in characters, with the track starting after the gutter. m and off are
    // reused because thumb sets both whenever it returns true.
    if (cols < widest && thumb(w - g - 2 - bw, cols, widest, left, &m, &off)) {
        editor_fill(p, d(x + g + 1), d(y + h - bw - 1), d(w - g - 2 - bw), d(bw),
                    pal(theme, UI_PAL_WINDOW));
        shape_fill_rrect(p, pal(theme, UI_PAL_TEXT_SECONDARY), d(x + g + 1 + off),
                         d(y + h - bw + 1), d(m), d(bw - 4), THUMB_RADIUS);
    }
    // Drawn last so that the fills above do not cover the outline.
    shape_stroke_rrect(p, pal(theme, UI_PAL_BORDER), d(x), d(y), d(w), d(h), FIELD_RADIUS, 1);
}
