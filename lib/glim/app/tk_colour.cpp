// Theme colour operations, clipped text, icon glyphs and icon words.
#include "lib/glim/app/tk_colour.h"

#include <cstring>

#include "lib/base/num.h"
#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/canvas/image.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/scroll.h"
#include "lib/glim/text/font_files.h"
#include "lib/glim/text/text_draw.h"
#include "lib/wlib/widgets/wlib_field.h"
#include "lib/wlib/wlib_icon.h"
#include "lib/wlib/wlib_text.h"

namespace {

using u64 = std::uint64_t;

// The same role number goes to the wlib measuring calls and to font_face, so bold text is measured
// in the face it is drawn with.
constexpr u64 FONT_REGULAR = 0, FONT_ICONS = 2, FONT_BOLD = 3;

Painter* painter() {
    return glimapp_ui()->painter;
}

// Counts bytes, not characters. A null text counts as empty, so callers need only test the result
// for 0.
u64 text_len(const char* text) {
    u64 n = 0;
    if (text != nullptr)
        while (text[n] != 0) ++n;
    return n;
}

// Bytes of the character whose lead byte is b.
u64 char_len(unsigned char b) {
    // The tests run from the highest threshold down because each range contains the ones above it.
    // Lead byte 0xE2 (226) fails 240 and passes 224, so it gives 3. A stray continuation byte
    // (128..191) counts as 1, like ASCII, so a caller still advances.
    if (b >= 240) return 4;
    if (b >= 224) return 3;
    if (b >= 192) return 2;
    return 1;
}

std::uint32_t u32_at(const unsigned char* p) {
    // Built byte by byte, lowest first, so it works at any alignment and on any host byte order:
    // bytes 40 01 00 00 (hex) give 0x140, which is 320. Each byte is widened before its shift,
    // because shifting an int left by 24 could reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Only turns the word into a pointer and checks nothing. Callers must have had the word accepted
// by wlib_is_bitmap_icon before they read through the result.
const unsigned char* record_of(u64 icon) {
    return reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(icon));
}

}  // namespace

std::uint32_t tk_theme_colour(u64 index) {
    std::uint32_t palette;
    switch (index) {
        case 1:
            palette = UI_PAL_BORDER;
            break;
        case 2:
            palette = UI_PAL_ACCENT;
            break;
        case 3:
            palette = UI_PAL_SUCCESS;
            break;
        case 4:
            palette = UI_PAL_TEXT;
            break;
        case 5:
            palette = UI_PAL_TEXT_SECONDARY;
            break;
        case 6:
            palette = UI_PAL_PANEL;
            break;
        case 8:
            palette = UI_PAL_WARNING;
            break;
        case 9:
            palette = UI_PAL_DANGER;
            break;
        // Index 0, the skipped 7 and everything above 9 land here, so each index gives a colour.
        // The segment painter relies on this for both 0 and 7.
        default:
            palette = UI_PAL_FIELD;
            break;
    }
    return tk_palette_word(palette);
}

void tk_fill_rect_role(double x, double y, double w, double h, u64 index) {
    shape_fill_rect(painter(), tk_theme_colour(index), x, y, w, h);
}

void tk_fill_rrect_role(double x, double y, double w, double h, double r, u64 index) {
    shape_fill_rrect(painter(), tk_theme_colour(index), x, y, w, h, r);
}

void tk_stroke_rrect_role(double x, double y, double w, double h, double r, u64 index) {
    shape_stroke_rrect(painter(), tk_theme_colour(index), x, y, w, h, r, 1);
}

void tk_fill_rgb(double x, double y, double w, double h, double r, std::uint32_t rgb) {
    shape_fill_rrect(painter(), tk_rgb_word(rgb, 0xFF), x, y, w, h, r);
}

void tk_fill_rgba(double x, double y, double w, double h, double r, std::uint32_t rgb,
                  std::uint32_t alpha) {
    if (alpha == 0) alpha = 1;
    if (alpha > 0xFF) alpha = 0xFF;
    shape_fill_rrect(painter(), tk_rgb_word(rgb, alpha), x, y, w, h, r);
}

void tk_draw_text_clipped(double x, double baseline, double width, const char* text, u64 size,
                          bool bold, std::uint32_t colour) {
    const u64 n = text_len(text);
    // A width of zero or less must stop here, before it is converted to the unsigned limit below.
    if (n == 0 || width <= 0) return;
    const u64 font = bold ? FONT_BOLD : FONT_REGULAR;
    const u64 limit = num_f64_to_u64(width);
    // The character that crosses the width, when it starts before it, is kept; the
    // ones after it are skipped. The kept prefix is drawn as one run so that it is
    // shaped, kerned and ordered as a whole.
    u64 end = n;
    const u64 k = wlib_text_fit(font, size, text, n, limit);
    if (k < n) {
        end = k;
        // k is the byte offset where fitting stopped, and the character there is kept only if it
        // starts inside the width. With characters 20 wide and a width of 50, two fit and the
        // third starts at 40, so it is kept and cut. At a width of 40 it starts at 40, which is
        // not less, so it is dropped.
        if (static_cast<double>(wlib_text_x_at(font, size, text, n, k)) < width) {
            end = k + char_len(static_cast<unsigned char>(text[k]));
            // A text that ends in the middle of a sequence has a lead byte promising more bytes
            // than remain: with n = 5, k = 4 and lead byte 0xE2, end would be 7 and is pulled back
            // to 5.
            if (end > n) end = n;
        }
    }
    if (end == 0) return;
    Painter* p = painter();
    if (p == nullptr) return;
    // The painter's font is shared by everything that draws, so it is saved here and put back
    // after the run. Regular text sets no font and uses the one already in place, and so does bold
    // text when the bold face is missing.
    FontFace* prev = canvas_painter_font(p);
    if (bold) {
        FontFace* face = font_face(FONT_BOLD);
        if (face != nullptr) canvas_painter_set_font(p, face);
    }
    // The run can be wider than the limit by part of its last character, so the width is passed
    // along as well to cut it.
    text_draw_sized(p, colour, reinterpret_cast<const std::uint8_t*>(text), end, 0, x, baseline,
                    width, static_cast<double>(size));
    canvas_painter_set_font(p, prev);
}

void tk_draw_text_role(double x, double baseline, double width, const char* text, u64 size,
                       bool bold, u64 index) {
    tk_draw_text_clipped(x, baseline, width, text, size, bold, tk_theme_colour(index));
}

u64 tk_text_width(const char* text, u64 size) {
    const u64 n = text_len(text);
    return n == 0 ? 0 : wlib_text_width(FONT_REGULAR, size, text, n);
}

u64 tk_text_baseline(u64 top, u64 height, u64 size) {
    return ui_baseline(top, height, size);
}

TkIconKind tk_icon_kind(u64 icon) {
    // The order matters: the zero word and glyph words are settled by their bits alone, so only
    // the remaining words are tested as addresses.
    if (icon == 0) return TK_ICON_NONE;
    if ((icon & TK_ICON_GLYPH) != 0) return TK_ICON_KIND_GLYPH;
    // Decided from the address alone; the record is read only once it is known to lie in
    // the program's memory, and its pixels only when its whole size does.
    if (!wlib_is_bitmap_icon(icon)) return TK_ICON_COLOUR;
    const unsigned char* r = record_of(icon);
    const std::uint32_t w = u32_at(r + 4), h = u32_at(r + 8);
    // Later code depends on both bounds. The lower one keeps tk_draw_icon from dividing by a zero
    // width or height, and the upper one keeps the pixels within ICON_BYTES.
    if (w < 1 || w > WLIB_SYMBOL_MAX || h < 1 || h > WLIB_SYMBOL_MAX) return TK_ICON_BAD_BITMAP;
    return TK_ICON_BITMAP;
}

bool tk_icon_bitmap(u64 icon, ImageView* out) {
    image_view_clear(out);
    if (tk_icon_kind(icon) != TK_ICON_BITMAP) return false;
    const unsigned char* r = record_of(icon);
    const std::int64_t w = u32_at(r + 4), h = u32_at(r + 8);
    // The view borrows the record's own memory, starting right after the header, with rows packed
    // at 4 bytes a pixel. It copies nothing, so it is valid only as long as the record is.
    image_view_init(out, r + WLIB_SYMBOL_HEADER, w, h, w * 4);
    return true;
}

namespace {

// Icons are drawn at the same few sizes frame after frame: their samples at a size are
// kept, with a copy of the pixels they were taken from so that a changed icon (or another
// at the same address) is sampled afresh.
constexpr u64 ICON_SAMPLES_MAX = 48;
// The largest drawn side, in cells, that an entry can hold; a larger icon is drawn without the
// cache. It sets most of the memory cost: 160 x 160 words of 4 bytes make 102400 bytes an entry.
constexpr u64 ICON_CELLS_SIDE = 160;
constexpr u64 ICON_BYTES = WLIB_SYMBOL_MAX * WLIB_SYMBOL_MAX * 4;

// An entry is matched by source address, width, height, stride and drawn size, and then by
// comparing pixels. Its cells point into its own cell_words, so an entry must stay in place: a
// copy would still point at the original's words.
struct IconSamples {
    const std::uint8_t* src;
    std::int64_t width, height, stride;
    u64 used;  // 0: free
    ImageCells cells;
    std::uint8_t copy[ICON_BYTES];     // the source's pixels, rows packed
    std::uint8_t swapped[ICON_BYTES];  // the same with red and blue exchanged
    std::uint32_t cell_words[ICON_CELLS_SIDE * ICON_CELLS_SIDE];
};

IconSamples g_icon_samples[ICON_SAMPLES_MAX];
// Raised before it is used as a stamp, so stamps start at 1 and 0 is left to mean a free entry.
// The table starts zeroed, hence all free.
u64 g_icon_tick = 0;

// Compares row by row because the copy is packed while the view's rows may lie further apart;
// bytes between rows are ignored. The caller must already have matched width and height, or the
// reads would not line up.
bool same_pixels(const IconSamples& e, const ImageView* v) {
    const u64 row = static_cast<u64>(v->width) * 4;
    for (std::int64_t r = 0; r < v->height; ++r)
        if (std::memcmp(e.copy + static_cast<u64>(r) * row, v->pixels + r * v->stride, row) != 0)
            return false;
    return true;
}

// Writes packed rows whatever the source stride, so dst needs width x height x 4 bytes. A pixel 10
// 20 30 40 becomes 30 20 10 40. The two buffers must not overlap, because byte 0 is overwritten
// before byte 2 is taken from it.
void swap_into(std::uint8_t* dst, const ImageView* view) {
    const u64 vw = static_cast<u64>(view->width), vh = static_cast<u64>(view->height);
    for (u64 r = 0; r < vh; ++r) {
        const std::uint8_t* src = view->pixels + r * static_cast<u64>(view->stride);
        std::uint8_t* d = dst + r * vw * 4;
        for (u64 c = 0; c < vw; ++c) {
            d[c * 4] = src[c * 4 + 2];
            d[c * 4 + 1] = src[c * 4 + 1];
            d[c * 4 + 2] = src[c * 4];
            d[c * 4 + 3] = src[c * 4 + 3];
        }
    }
}

// The entry holding the samples of view at w x h, filled on a miss; null when the size
// does not fit an entry.
IconSamples* icon_samples(const ImageView* view, double w, double h) {
    const std::int64_t cols = image_cells_side(w), rows = image_cells_side(h);
    if (cols == 0 || rows == 0 || cols > static_cast<std::int64_t>(ICON_CELLS_SIDE) ||
        rows > static_cast<std::int64_t>(ICON_CELLS_SIDE))
        return nullptr;
    ++g_icon_tick;
    // The victim ends up as the entry with the smallest stamp: a free one if there is any, else
    // the one unused for longest.
    IconSamples* victim = &g_icon_samples[0];
    for (IconSamples& e : g_icon_samples) {
        if (e.used != 0 && e.src == view->pixels && e.width == view->width &&
            e.height == view->height && e.stride == view->stride && e.cells.w == w &&
            e.cells.h == h) {
            // The key matches but the pixels have changed in place. This very entry is refilled,
            // so the same key does not take up a second one.
            if (!same_pixels(e, view)) {
                victim = &e;
                break;
            }
            e.used = g_icon_tick;
            return &e;
        }
        if (e.used < victim->used) victim = &e;
    }
    IconSamples& e = *victim;
    // Marked free before anything is overwritten. If the fill below fails, the half-written entry
    // cannot be matched later and is among the first to be reused.
    e.used = 0;
    const u64 row = static_cast<u64>(view->width) * 4;
    for (std::int64_t r = 0; r < view->height; ++r)
        std::memcpy(e.copy + static_cast<u64>(r) * row, view->pixels + r * view->stride, row);
    swap_into(e.swapped, view);
    ImageView v;
    image_view_init(&v, e.swapped, view->width, view->height, view->width * 4);
    e.cells.cells = e.cell_words;
    e.cells.cols_max = e.cells.rows_max = static_cast<std::int64_t>(ICON_CELLS_SIDE);
    if (!image_cells_fill(&e.cells, &v, w, h)) return nullptr;
    // The key and stamp are written only after the samples are complete, which is what makes the
    // entry findable.
    e.src = view->pixels;
    e.width = view->width;
    e.height = view->height;
    e.stride = view->stride;
    e.used = g_icon_tick;
    return &e;
}

}  // namespace

void tk_draw_icon_image(const ImageView* view, double x, double y, double w, double h) {
    // The canvas writes bytes R, G, B into window words read as 0x00RRGGBB, so red and
    // blue are exchanged here as they are for every literal colour the toolkit draws.
    static std::uint8_t swapped[ICON_BYTES];
    // Every buffer used below holds at most WLIB_SYMBOL_MAX squared pixels, so this test must come
    // before any copying.
    if (!image_view_valid(view) || view->width > static_cast<std::int64_t>(WLIB_SYMBOL_MAX) ||
        view->height > static_cast<std::int64_t>(WLIB_SYMBOL_MAX))
        return;
    ImageView v;
    if (const IconSamples* e = icon_samples(view, w, h)) {
        image_view_init(&v, e->swapped, view->width, view->height, view->width * 4);
        image_draw_cells(painter(), &v, &e->cells, 0, x, y, w, h);
        return;
    }
    // Reached when the drawn size does not fit an entry or sampling failed. The pixels are
    // exchanged again on each such call, into one static buffer that the next call overwrites.
    swap_into(swapped, view);
    image_view_init(&v, swapped, view->width, view->height, view->width * 4);
    image_draw(painter(), &v, 0, x, y, w, h);
}

std::uint32_t tk_icon_colour(u64 icon) {
    // Byte 4 is the red, byte 5 the green, byte 6 the blue.
    const auto byte = [icon](unsigned k) {
        return static_cast<std::uint32_t>(icon >> (8 * k)) & 0xFFu;
    };
    // Red is the lowest of the three bytes in the icon word but the highest in the result:
    // 0x813020100000E001 has bytes 4, 5 and 6 equal to 0x10, 0x20 and 0x30, giving 0x102030.
    return tk_rgb_word(byte(4) << 16 | byte(5) << 8 | byte(6), 0xFF);
}

std::uint32_t tk_icon_swatch_colour(u64 icon) {
    // The mask also drops TK_ICON_COLOUR_MARK, so a marked black comes out as plain 0x000000.
    return tk_rgb_word(static_cast<std::uint32_t>(icon & 0xFFFFFFu), 0xFF);
}

void tk_draw_icon_glyph(std::uint32_t cp, double x, double y, double size, std::uint32_t colour) {
    // Shorter or longer encodings than three bytes would be ill-formed here.
    if (cp < 0x800 || cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
    Painter* p = painter();
    FontFace* face = font_face(FONT_ICONS);
    if (p == nullptr || face == nullptr) return;
    // The 16 bits are split 4, 6 and 6 under the UTF-8 prefixes: U+E8B6 becomes EE A2 B6.
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(0xE0 | (cp >> 12)),
                                   static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)),
                                   static_cast<std::uint8_t>(0x80 | (cp & 0x3F))};
    FontFace* prev = canvas_painter_font(p);
    canvas_painter_set_font(p, face);
    text_draw_sized(p, colour, bytes, 3, 0, x, y + size * 1.02, 0, size);
    canvas_painter_set_font(p, prev);
}

void tk_first_char(const char* text, char out[5]) {
    out[0] = 0;
    if (text == nullptr || text[0] == 0) return;
    // Looks at no more than four bytes and stops at the terminator, so the step below is never
    // offered bytes past the end of the text. Four bytes and the final NUL just fill out.
    u64 len = 1;
    while (len < 4 && text[len] != 0) ++len;
    // The step wlib's list takes for its swatch letter.
    const u64 n = wlib_utf8_step(text, len, 0);
    std::memcpy(out, text, n);
    out[n] = 0;
}

void tk_draw_icon(u64 icon, double x, double y, double size, const char* letter) {
    if (icon == 0 || size <= 0) return;
    switch (tk_icon_kind(icon)) {
        case TK_ICON_KIND_GLYPH: {
            const std::uint32_t colour = (icon & TK_ICON_OWN_COLOUR) != 0
                                             ? tk_icon_colour(icon)
                                             : tk_palette_word(UI_PAL_TEXT);
            tk_draw_icon_glyph(static_cast<std::uint32_t>(icon & 0xFFFF), x, y, size, colour);
            return;
        }
        case TK_ICON_BITMAP: {
            ImageView v;
            // The result needs no test, because this case is reached only when tk_icon_kind has
            // already accepted the record.
            tk_icon_bitmap(icon, &v);
            const double w = static_cast<double>(v.width), h = static_cast<double>(v.height);
            // A bitmap with either side under 32 is enlarged by a whole factor and centred, so its
            // pixels stay even. A 16 x 16 icon in a box of 40 gets k = 2, is drawn at 32 and moves
            // in by 4.
            if (v.width < 32 || v.height < 32) {
                const u64 box = num_f64_to_u64(size);
                u64 k = box / static_cast<u64>(v.width);
                const u64 kh = box / static_cast<u64>(v.height);
                if (kh < k) k = kh;
                // A box smaller than the bitmap gives k = 0, which would draw nothing. With 1 the
                // bitmap keeps its own size: 24 x 16 in a box of 20 is drawn 24 wide from x,
                // overrunning the box, and 2 down from y.
                if (k < 1) k = 1;
                const double sw = w * static_cast<double>(k), sh = h * static_cast<double>(k);
                const double dx = sw < size ? (size - sw) / 2 : 0;
                const double dy = sh < size ? (size - sh) / 2 : 0;
                tk_draw_icon_image(&v, x + dx, y + dy, sw, sh);
            } else {
                // Larger bitmaps are stretched to the full square, so a 64 x 32 one does not keep
                // its proportions.
                tk_draw_icon_image(&v, x, y, size, size);
            }
            return;
        }
        case TK_ICON_COLOUR: {
            shape_fill_rrect(painter(), tk_icon_swatch_colour(icon), x, y, size, size,
                             tk_button_radius());
            char one[5];
            tk_first_char(letter, one);
            if (one[0] != 0)
                tk_draw_role_text(x + size / 2 - tk_scaled_f(4), y + (size - tk_scaled_f(24)) / 2,
                                  size, one, UI_PAL_TEXT_ON_ACCENT);
            return;
        }
        default:
            return;
    }
}
