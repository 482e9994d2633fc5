// Canvas host: window and canvas widget, draw-buffer choice and binding, resize, frame
// clear, diff present, keep-opaque marks, toolkit events and the millisecond clock.
#include "lib/glim/app/glimapp.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/base/num.h"
#include "lib/glim/app/tk_report.h"
#include "lib/glim/canvas/canvas.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/clock.h"
#include "platform/memory.h"

namespace {

using u64 = std::uint64_t;
using u32 = std::uint32_t;

constexpr u64 MIN_W = 16, MIN_H = 8;
constexpr u32 KEEP_OPAQUE = 0x01000000u;

GlimappCanvas g;

void log_line(const char* text) {
    char line[TK_LINE_CAP];
    tk_line_write(line, tk_line_append(line, 0, text));
}

void log_canvas(u64 w, u64 h) {
    char line[TK_LINE_CAP];
    u64 p = tk_line_append(line, 0, "glimapp: canvas w=");
    p = tk_line_append_dec(line, p, w);
    p = tk_line_append(line, p, " h=");
    p = tk_line_append_dec(line, p, h);
    tk_line_write(line, p);
}

// A zero-filled private w x h buffer; null without memory. *bytes gets its size.
u32* alloc_pixels(u64 w, u64 h, u64* bytes) {
    *bytes = 0;
    u64 n = 0;
    if (!num_mul_size3(w, h, 4, &n) || n == 0) return nullptr;
    void* p = plat::page_alloc(n);
    if (p == nullptr) return nullptr;
    *bytes = n;
    return static_cast<u32*>(p);
}

void free_pixels(u32* p, u64 bytes) {
    if (p != nullptr && bytes != 0) plat::page_free(p, bytes);
}

u64 load64(const unsigned char* p) {
    u64 v;
    std::memcpy(&v, p, 8);
    return v;
}

// One bit per 8-byte word of the 64-byte blocks at f and b that differs.
inline unsigned block_changes(const unsigned char* f, const unsigned char* b) {
#if defined(__SSE2__)
    // Equal 4-byte halves, four bits per 16 bytes; a word changed when either half did.
    unsigned eq = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 16 * k));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * k));
        eq |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, y))))
              << (4 * k);
    }
    unsigned ch = ~eq & 0xFFFFu;
    // Bit 2k or 2k + 1 set: word k changed; gathered into bit k.
    ch = (ch | ch >> 1) & 0x5555u;
    ch = (ch | ch >> 1) & 0x3333u;
    ch = (ch | ch >> 2) & 0x0F0Fu;
    return (ch | ch >> 4) & 0x00FFu;
#else
    unsigned m = 0;
    for (unsigned k = 0; k < 8; ++k)
        m |= static_cast<unsigned>(load64(f + 8 * k) != load64(b + 8 * k)) << k;
    return m;
#endif
}

// Copies a 64-byte block from b to f.
inline void copy_block(unsigned char* f, const unsigned char* b) {
#if defined(__SSE2__)
    for (int k = 0; k < 4; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f + 16 * k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * k)));
#else
    std::memcpy(f, b, 64);
#endif
}

// Sets n pixel words at p to word (whole 64-byte blocks with four stores).
inline void fill_words(unsigned char* p, u64 n, u32 word) {
    u64 i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int>(word));
    for (; i + 16 <= n; i += 16)
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * i + 16 * k), v);
#endif
    u32* w = reinterpret_cast<u32*>(p);
    for (; i < n; ++i) w[i] = word;
}

// Bits set in each byte value.
struct BitCounts {
    std::uint8_t n[256];
    constexpr BitCounts() : n() {
        for (int i = 0; i < 256; ++i) n[i] = static_cast<std::uint8_t>((i & 1) + n[i / 2]);
    }
};
constexpr BitCounts kBits;

// What a diff found: the first changed byte offset, the end of the last changed word,
// the lowest and highest changed byte columns and the changed words.
struct Band {
    u64 first, end, low, high, count;
};

// The changed words m (bit k: word k) of the block at byte column c of the row at byte
// offset row; blocks come in increasing offsets.
inline void note_block(Band* d, u64 row, u64 c, unsigned m) {
    const u64 lo = static_cast<u64>(__builtin_ctz(m)) * 8;
    const u64 hi = static_cast<u64>(31 - __builtin_clz(m)) * 8 + 8;
    if (d->count == 0) d->first = row + c + lo;
    d->end = row + c + hi;
    if (c + lo < d->low) d->low = c + lo;
    if (c + hi > d->high) d->high = c + hi;
    d->count += kBits.n[m & 0xFF];
}

void present_full() {
    wlib_canvas_damage(g.canvas_widget);
    wlib_paint_all_full();
}

// What a present does once the diff counted n changed words.
void present_changed(u64 n);

// The clip stack emptied, its base level the rectangle (x1, y1 exclusive).
void base_clip(u64 x0, u64 y0, u64 x1, u64 y1) {
    Canvas* c = glimb_app_canvas();
    while (c->clip_level > 0) canvas_pop_clip(c);
    c->clip_x0[0] = static_cast<double>(x0);
    c->clip_y0[0] = static_cast<double>(y0);
    c->clip_x1[0] = static_cast<double>(x1);
    c->clip_y1[0] = static_cast<double>(y1);
}

}  // namespace

GlimappCanvas* glimapp_state() {
    return &g;
}

void glimapp_want_back_buffer(bool v) {
    g.want_back_buffer = v && !wlib_flag_paintdirect();
}

bool glimapp_open_window(u64 x, u64 y, u64 w, u64 h, const char* title, u64 flags) {
    wlib_set_shared_buffers(true);
    const u64 i = wlib_win_open(x, y, w, h, title, flags);
    wlib_set_shared_buffers(false);
    if (i >= WLIB_MAX_WINDOWS) return false;
    g.window = i;
    g.window_open = 1;
    wlib_set_canvas_tab(true);
    return glimapp_bind_canvas(i, w, h);
}

bool glimapp_bind_canvas(u64 window, u64 w, u64 h) {
    u32* p = wlib_win_buffer(window);
    u32* front = nullptr;
    u64 owned = 0;
    if (p != nullptr && g.want_back_buffer && !wlib_flag_paintdirect()) {
        u32* back = alloc_pixels(w, h, &owned);
        if (back != nullptr) {
            front = p;
            p = back;
        }
    }
    if (p == nullptr) {
        p = alloc_pixels(w, h, &owned);
        if (p == nullptr) {
            log_line("glimapp: no pixels for canvas");
            return false;
        }
    }
    g.box = wlib_box_column(window, 0, 0, w, h, 0, 0);
    wlib_next_size(w, h);
    g.canvas_widget = wlib_canvas_create(front != nullptr ? front : p, w, h);
    wlib_box_end();
    wlib_focus_set(g.canvas_widget);
    g.front = front;
    g.draw = p;
    g.clean = nullptr;
    g.draw_owned = owned;
    g.width = w;
    g.height = h;
    wlib_paint_all_full();
    if (glimb_bind_app_canvas(p, w, h)) {
        g.bound = 1;
        log_canvas(w, h);
        return true;
    }
    log_line("glimapp: Glim refused the canvas (bind)");
    return false;
}

bool glimapp_rebind() {
    if (g.window_open == 0 || g.draw == nullptr) return false;
    if (g.bound != 0) return true;
    if (!glimb_bind_app_canvas(g.draw, g.width, g.height)) return false;
    g.bound = 1;
    g.present_full = 1;
    return true;
}

bool glimapp_check_resize() {
    if (g.window_open == 0) return false;
    const u64 w2 = wlib_win_width(g.window), h2 = wlib_win_height(g.window);
    const bool shared = wlib_win_buffer(g.window) != nullptr;
    if (w2 == g.width && h2 == g.height) {
        // A rebind that was refused earlier is tried again at the same size.
        if (g.bound == 0) return glimapp_rebind();
        if (!shared || wlib_win_has_shared(g.window)) return false;
    }
    if (w2 < MIN_W || h2 < MIN_H) return false;
    if (g.front != nullptr) return glimapp_resize_back(w2, h2);
    u32* nb = shared ? wlib_win_resize_buffer(g.window, w2, h2) : nullptr;
    u64 nb_owned = 0;
    if (nb == nullptr) nb = alloc_pixels(w2, h2, &nb_owned);
    if (nb == nullptr) return false;
    // From here on the old window buffer may be gone: whatever the bind answers, the
    // host records the new buffer, so nothing draws into or compares against the old.
    wlib_box_move(g.box, 0, 0, w2, h2);
    wlib_wd_set_pref_size(g.canvas_widget, w2, h2);
    wlib_canvas_rebind(g.canvas_widget, nb, w2, h2, w2);
    const bool ok = glimb_bind_app_canvas(nb, w2, h2);
    u32* old = g.draw;
    const u64 old_owned = g.draw_owned;
    g.draw = nb;
    g.clean = nullptr;
    g.draw_owned = nb_owned;
    g.width = w2;
    g.height = h2;
    g.bound = ok ? 1 : 0;
    wlib_relayout();
    free_pixels(old, old_owned);
    return ok;
}

bool glimapp_resize_back(u64 w2, u64 h2) {
    u32* nwb = wlib_win_resize_buffer(g.window, w2, h2);
    if (nwb == nullptr) return false;
    // The old window buffer (the front) has been released by now.
    u64 nb_owned = 0;
    u32* nb = alloc_pixels(w2, h2, &nb_owned);
    wlib_box_move(g.box, 0, 0, w2, h2);
    wlib_wd_set_pref_size(g.canvas_widget, w2, h2);
    wlib_canvas_rebind(g.canvas_widget, nwb, w2, h2, w2);
    bool ok = false;
    if (nb != nullptr) {
        ok = glimb_bind_app_canvas(nb, w2, h2);
        g.front = nwb;
    } else {
        // No memory for a back buffer: draw into the window buffer from now on.
        g.want_back_buffer = false;
        g.front = nullptr;
        nb = nwb;
        ok = glimb_bind_app_canvas(nwb, w2, h2);
    }
    u32* old = g.draw;
    const u64 old_owned = g.draw_owned;
    g.draw = nb;
    g.clean = nullptr;
    g.draw_owned = nb_owned;
    g.width = w2;
    g.height = h2;
    g.present_full = 1;
    g.bound = ok ? 1 : 0;
    wlib_relayout();
    free_pixels(old, old_owned);
    return ok;
}

void glimapp_clear() {
    if (g.bound == 0) return;
    base_clip(0, 0, g.width, g.height);
    const u32 word = canvas_opaque_word(glimapp_theme()->palette[0]);
    // Left clean by the last present: nothing to fill.
    if (g.clean != g.draw || g.clean_word != word) {
        const u64 n = g.width * g.height;
        for (u64 i = 0; i < n; ++i) g.draw[i] = word;
    }
    g.clean = nullptr;
    g.frame_word = word;
    g.frame_clean = true;
}

bool glimapp_can_limit() {
    return g.bound != 0 && g.front != nullptr && g.present_full == 0 && g.width % 2 == 0;
}

void glimapp_clear_rect(u64 x0, u64 y0, u64 x1, u64 y1) {
    if (g.bound == 0) return;
    if (x1 > g.width) x1 = g.width;
    if (y1 > g.height) y1 = g.height;
    if (x0 > x1) x0 = x1;
    if (y0 > y1) y0 = y1;
    base_clip(x0, y0, x1, y1);
    const u32 word = canvas_opaque_word(glimapp_theme()->palette[0]);
    const bool was_clean = g.clean == g.draw && g.clean_word == word;
    if (!was_clean) {
        for (u64 y = y0; y < y1; ++y) {
            u32* row = g.draw + y * g.width;
            for (u64 x = x0; x < x1; ++x) row[x] = word;
        }
    }
    g.clean = nullptr;
    g.frame_word = word;
    g.frame_clean = was_clean;
}

std::uint64_t glimapp_diff_copy(u32* front, const u32* back, u64 bytes) {
    if (g.width != 0 && g.width % 2 == 0 && bytes == g.width * g.height * 4)
        return glimapp_diff_copy_rect(front, back, 0, 0, g.width, g.height);
    const u64 stride = g.width != 0 ? g.width * 4 : bytes;
    u64 first = bytes, end = 0, low = stride, high = 0, count = 0;
    auto* f = reinterpret_cast<unsigned char*>(front);
    const auto* b = reinterpret_cast<const unsigned char*>(back);
    u64 o = 0;
    while (o + 8 <= bytes) {
        // Whole blocks that did not change are skipped at once: most of a frame is
        // unchanged, so it is compared at memory speed.
        if (o % 1024 == 0 && o + 1024 <= bytes && std::memcmp(f + o, b + o, 1024) == 0) {
            o += 1024;
            continue;
        }
        if (o % 64 == 0 && o + 64 <= bytes) {
            // One bit per changed word of the 64-byte block.
            const unsigned m = block_changes(f + o, b + o);
            if (m == 0) {
                o += 64;
                continue;
            }
            const u64 c = o % stride;
            if (c + 64 <= stride) {
                // Within one row: the block's changed words span its first to its last
                // set bit (copying the unchanged ones between them again is harmless).
                const u64 lo = static_cast<u64>(__builtin_ctz(m)) * 8;
                const u64 hi = static_cast<u64>(31 - __builtin_clz(m)) * 8 + 8;
                std::memcpy(f + o + lo, b + o + lo, hi - lo);
                if (o + lo < first) first = o + lo;
                end = o + hi;
                if (c + lo < low) low = c + lo;
                if (c + hi > high) high = c + hi;
                // Bits set in the 8-bit mask (no popcount instruction in the base set).
                unsigned bits = m - ((m >> 1) & 0x55u);
                bits = (bits & 0x33u) + ((bits >> 2) & 0x33u);
                count += (bits + (bits >> 4)) & 0x0Fu;
                o += 64;
                continue;
            }
        }
        if (load64(f + o) != load64(b + o)) {
            std::memcpy(f + o, b + o, 8);
            if (o < first) first = o;
            end = o + 8;
            const u64 c = o % stride;
            if (c + 8 > stride) {
                // The word runs into the next row (odd widths): its pixels lie at both
                // ends of a row, so the band takes the whole width.
                low = 0;
                high = stride;
            } else {
                if (c < low) low = c;
                if (c + 8 > high) high = c + 8;
            }
            ++count;
        }
        o += 8;
    }
    if (bytes - o >= 4) {
        u32 fv, bv;
        std::memcpy(&fv, f + o, 4);
        std::memcpy(&bv, b + o, 4);
        if (fv != bv) {
            std::memcpy(f + o, b + o, 4);
            if (o < first) first = o;
            end = bytes;
            low = 0;
            high = stride;
            ++count;
        }
    }
    g.first_changed = first;
    g.end_changed = end;
    g.col_low = low;
    g.col_high = high;
    return count;
}

namespace {

// The rectangle diff; with Clear the compared back-buffer words are then set to word.
template <bool Clear>
u64 diff_rect(u32* front, u32* back, u64 x0, u64 y0, u64 x1, u64 y1, u32 word) {
    const u64 stride = g.width * 4;
    const u64 bytes = stride * g.height;
    // Whole 8-byte words of the buffer: the width is even, so every word lies in one row,
    // and the rows are walked in order, each word once, as the whole-buffer diff walks them.
    x0 &= ~u64{1};
    x1 = (x1 + 1) & ~u64{1};
    if (x1 > g.width) x1 = g.width;
    if (y1 > g.height) y1 = g.height;
    Band d{bytes, 0, stride, 0, 0};
    auto* f = reinterpret_cast<unsigned char*>(front);
    auto* b = reinterpret_cast<unsigned char*>(back);
    const u64 c0 = x0 * 4, c1 = x1 * 4;
    for (u64 y = y0; y < y1 && c0 < c1; ++y) {
        unsigned char* fr = f + y * stride;
        unsigned char* br = b + y * stride;
        // Most rows of a frame are unchanged: compared at memory speed.
        if (std::memcmp(fr + c0, br + c0, c1 - c0) == 0) {
            if (Clear) fill_words(br + c0, (c1 - c0) / 4, word);
            continue;
        }
        // The row's first and last changed blocks hold its lowest and highest changed
        // columns; the others are only counted.
        u64 c = c0, first_c = 0, last_c = 0;
        unsigned first_m = 0, last_m = 0;
        u64 count = 0;
        for (; c + 64 <= c1; c += 64) {
            const unsigned m = block_changes(fr + c, br + c);
            if (m != 0) copy_block(fr + c, br + c);
            if (Clear) fill_words(br + c, 16, word);
            if (m == 0) continue;
            if (first_m == 0) first_c = c, first_m = m;
            last_c = c;
            last_m = m;
            count += kBits.n[m];
        }
        for (; c < c1; c += 8) {
            const bool same = load64(fr + c) == load64(br + c);
            if (!same) std::memcpy(fr + c, br + c, 8);
            if (Clear) fill_words(br + c, 2, word);
            if (same) continue;
            if (first_m == 0) first_c = c, first_m = 1;
            last_c = c;
            last_m = 1;
            ++count;
        }
        if (first_m == 0) continue;
        note_block(&d, y * stride, first_c, first_m);
        if (last_c != first_c) note_block(&d, y * stride, last_c, last_m);
        d.count += count - kBits.n[first_m] - (last_c != first_c ? kBits.n[last_m] : 0);
    }
    g.first_changed = d.first;
    g.end_changed = d.end;
    g.col_low = d.low;
    g.col_high = d.high;
    return d.count;
}

}  // namespace

std::uint64_t glimapp_diff_copy_rect(u32* front, const u32* back, u64 x0, u64 y0, u64 x1, u64 y1) {
    if (g.width % 2 != 0) return glimapp_diff_copy(front, back, g.width * 4 * g.height);
    return diff_rect<false>(front, const_cast<u32*>(back), x0, y0, x1, y1, 0);
}

bool glimapp_changed_band(u64* left, u64* top, u64* right, u64* bottom) {
    if (g.width == 0 || g.first_changed >= g.end_changed) return false;
    const u64 stride = g.width * 4;
    u64 t = g.first_changed / stride;
    u64 b = (g.end_changed - 1) / stride + 1;
    if (b > g.height) {
        b = g.height;
        if (t >= g.height) t = 0;
    } else if (b <= t) {
        t = 0;
        b = g.height;
    }
    u64 l = g.col_low / 4;
    u64 r = (g.col_high + 3) / 4;
    if (r > g.width) {
        r = g.width;
        if (l >= g.width) l = 0;
    } else if (r <= l) {
        l = 0;
        r = g.width;
    }
    *left = l;
    *top = t;
    *right = r;
    *bottom = b;
    return true;
}

namespace {

// The present of the rectangle (the whole surface when `whole`): compared and cleared for
// the next frame. The whole buffer is clean afterwards when the rest of it was clean.
void present_area(u64 x0, u64 y0, u64 x1, u64 y1, bool whole) {
    if (g.front == nullptr) {
        present_full();
        return;
    }
    if (g.width % 2 != 0) {
        present_changed(glimapp_diff_copy(g.front, g.draw, g.width * g.height * 4));
        return;
    }
    present_changed(diff_rect<true>(g.front, g.draw, x0, y0, x1, y1, g.frame_word));
    g.clean = whole || g.frame_clean ? g.draw : nullptr;
    g.clean_word = g.frame_word;
}

}  // namespace

void glimapp_present() {
    if (g.bound == 0) return;
    present_area(0, 0, g.width, g.height, true);
}

void glimapp_present_rect(u64 x0, u64 y0, u64 x1, u64 y1) {
    if (g.bound == 0) return;
    base_clip(0, 0, g.width, g.height);
    present_area(x0, y0, x1, y1, false);
}

namespace {

void present_changed(u64 n) {
    g.changed_words = n;
    if (g.present_full != 0) {
        g.present_full = 0;
        if (g.changed_words < 1) g.changed_words = 1;
        present_full();
        return;
    }
    if (n == 0) return;
    u64 left = 0, top = 0, right = 0, bottom = 0;
    if (!wlib_flag_fulldamage() && glimapp_changed_band(&left, &top, &right, &bottom)) {
        wlib_canvas_damage_rect(g.canvas_widget, left, top, right, bottom);
        wlib_paint_all_timed();
        return;
    }
    present_full();
}

}  // namespace

void glimapp_mark_rect(u64 x, u64 y, u64 w, u64 h) {
    if (g.bound == 0 || w == 0 || h == 0 || x >= g.width || y >= g.height) return;
    const u64 x1 = w > g.width - x ? g.width : x + w;
    const u64 y1 = h > g.height - y ? g.height : y + h;
    for (u64 yy = y; yy < y1; ++yy) {
        u32* row = g.draw + yy * g.width;
        for (u64 xx = x; xx < x1; ++xx) row[xx] = (row[xx] & 0xFFFFFFu) | KEEP_OPAQUE;
    }
}

void glimapp_mark_text(u64 x, u64 y, u64 w, u64 h) {
    if (g.bound == 0 || w == 0 || h == 0 || x >= g.width || y >= g.height) return;
    const u64 x1 = w > g.width - x ? g.width : x + w;
    const u64 y1 = h > g.height - y ? g.height : y + h;
    const u32 bg = g.draw[y * g.width + x] & 0xFFFFFFu;
    for (u64 yy = y; yy < y1; ++yy) {
        for (u64 xx = x; xx < x1; ++xx) {
            if ((g.draw[yy * g.width + xx] & 0xFFFFFFu) == bg) continue;
            const u64 mx0 = xx >= 2 ? xx - 2 : 0, my0 = yy >= 2 ? yy - 2 : 0;
            const u64 mx1 = xx + 3 < g.width ? xx + 3 : g.width;
            const u64 my1 = yy + 3 < g.height ? yy + 3 : g.height;
            for (u64 my = my0; my < my1; ++my) {
                u32* row = g.draw + my * g.width;
                for (u64 mx = mx0; mx < mx1; ++mx) {
                    if ((row[mx] & 0xFF000000u) != KEEP_OPAQUE)
                        row[mx] = (row[mx] & 0xFFFFFFu) | KEEP_OPAQUE;
                }
            }
        }
    }
}

bool glimapp_next_event(TkEvent* out) {
    out->kind = TK_EV_NONE;
    if (wlib_canvas_event_count(g.canvas_widget) == 0) {
        wlib_allow_sleep();
        const u64 r = wlib_step();
        if (r < MAXWD && wlib_result_kind() == WLIB_RESULT_DROP) {
            out->kind = TK_EV_DROP;
            out->x = static_cast<std::int64_t>(wlib_drop_x());
            out->y = static_cast<std::int64_t>(wlib_drop_y());
            out->mods = 0;
            return true;
        }
    }
    WlibCanvasEvent ev{};
    if (!wlib_canvas_event_pop(g.canvas_widget, &ev)) return false;
    if (ev.type == WCE_KEY) {
        out->kind = TK_EV_KEY;
        out->key = ev.value;
        return true;
    }
    out->x = static_cast<std::int64_t>(ev.value >> 16);
    out->y = static_cast<std::int64_t>(ev.value & 0xFFFF);
    out->mods = static_cast<std::int64_t>(ev.modifiers);
    switch (ev.type) {
        case WCE_DOWN:
            out->kind = TK_EV_DOWN;
            break;
        case WCE_UP:
            out->kind = TK_EV_UP;
            break;
        case WCE_WHEEL_Y:
        case WCE_WHEEL_X:
            out->kind = ev.type == WCE_WHEEL_Y ? TK_EV_WHEEL_Y : TK_EV_WHEEL_X;
            out->mods =
                static_cast<std::int16_t>(static_cast<std::uint16_t>(ev.modifiers & 0xFFFF));
            break;
        default:
            out->kind = TK_EV_MOVE;
            break;
    }
    return true;
}

std::uint64_t glimapp_now_ms() {
    return plat::monotonic_ms();
}

bool glimapp_running() {
    return wlib_main_open();
}

std::uint64_t glimapp_window() {
    return g.window;
}
std::uint64_t glimapp_window_open() {
    return g.window_open;
}
std::uint64_t glimapp_width() {
    return g.width;
}
std::uint64_t glimapp_height() {
    return g.height;
}
std::uint64_t glimapp_changed_words() {
    return g.changed_words;
}
bool glimapp_bound() {
    return g.bound != 0;
}
std::uint64_t glimapp_canvas_widget() {
    return g.canvas_widget;
}
std::uint32_t* glimapp_draw_buffer() {
    return g.draw;
}
std::uint32_t* glimapp_front_buffer() {
    return g.front;
}
UiContext* glimapp_ui() {
    return glimb_app_ctx();
}
UiTheme* glimapp_theme() {
    return glimb_app_theme();
}

void glimapp_save_context(u64 out[10]) {
    out[0] = g.window;
    out[1] = g.window_open;
    out[2] = g.canvas_widget;
    out[3] = reinterpret_cast<u64>(g.draw);
    out[4] = g.width;
    out[5] = g.height;
    out[6] = g.bound;
    out[7] = g.box;
    out[8] = reinterpret_cast<u64>(g.front);
    out[9] = g.present_full;
}

bool glimapp_restore_context(const u64 in[10]) {
    g.window = in[0];
    g.window_open = in[1];
    g.canvas_widget = in[2];
    g.draw = reinterpret_cast<u32*>(in[3]);
    g.width = in[4];
    g.height = in[5];
    g.bound = in[6];
    g.box = in[7];
    g.front = reinterpret_cast<u32*>(in[8]);
    g.present_full = in[9];
    g.clean = nullptr;
    if (g.bound == 0) return false;
    return glimb_bind_app_canvas(g.draw, g.width, g.height);
}

void glimapp_reset_state() {
    g = GlimappCanvas{};
}
