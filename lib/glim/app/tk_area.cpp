// The text area: line helpers, keys, pointer placement and painting.
#include "lib/glim/app/tk_area.h"

#include <cstring>

#include "lib/base/num.h"
#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_services.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/scene.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u8 = std::uint8_t;

// One byte is kept for the terminating NUL: 4096 bytes hold at most 4095 of text.
constexpr u64 MAX_TEXT = TK_AREA_BYTES - 1;
constexpr u64 LINE_DP = 22, TOP_DP = 6, MIN_H_DP = 12;
// Bytes of a line that are painted.
constexpr u64 PAINT_MAX = TK_AREA_LINE_BYTES - 2;

TkArea& area() {
    return tk_state()->area;
}

u64 text_len() {
    const char* t = area().text;
    // The bound ends the scan even when the buffer has no NUL.
    u64 n = 0;
    while (n < MAX_TEXT && t[n] != 0) ++n;
    return n;
}

// UTF-8 bytes after the first of a character have the form 10xxxxxx; the caret must not stop in
// front of one.
bool continuation(char c) {
    return (static_cast<u8>(c) & 0xC0) == 0x80;
}

// The caret within the text.
u64 caret() {
    TkArea& a = area();
    const u64 n = text_len();
    // The application can shorten the text through tk_area_buffer without touching the caret, so
    // the clamped value is written back for code that reads a.caret directly.
    if (a.caret > n) a.caret = n;
    return a.caret;
}

// Counted in bytes, not characters, from the start of the caret's line.
u64 column() {
    return caret() - tk_area_line_start(tk_area_caret_line());
}

// A field node (UI kind 6) of one line's height at the area's x and width.
UiNode line_node(const UiNode* area_node, double y) {
    // Shaping each line as a text field lets the area use the field's font size, text inset and
    // line box.
    UiNode n;
    node_init(&n, 6);
    node_set_rect(&n, area_node->x, y, area_node->w, tk_scaled_f(LINE_DP));
    return n;
}

bool node_live(i64 n) {
    return n >= 0 && scene_valid(tk_scene(), static_cast<u64>(n));
}

}  // namespace

char* tk_area_buffer() {
    return area().text;
}

u64 tk_area_line_count() {
    const char* t = area().text;
    const u64 n = text_len();
    // Empty text counts as one line, and a final '\n' opens another: "a\n" has two. Callers rely
    // on the count never being 0.
    u64 lines = 1;
    for (u64 i = 0; i < n; ++i)
        if (t[i] == '\n') ++lines;
    return lines;
}

u64 tk_area_line_start(u64 line) {
    if (line == 0) return 0;
    const char* t = area().text;
    const u64 n = text_len();
    u64 seen = 0;
    for (u64 i = 0; i < n && seen < line; ++i)
        if (t[i] == '\n' && ++seen == line) return i + 1;
    return n;
}

u64 tk_area_line_len(u64 start) {
    const char* t = area().text;
    const u64 n = text_len();
    u64 e = start;
    while (e < n && t[e] != '\n') ++e;
    return e > start ? e - start : 0;
}

u64 tk_area_caret_line() {
    const char* t = area().text;
    const u64 c = caret();
    u64 line = 0;
    // A caret just after a '\n' belongs to the next line, one just before it to the line it ends.
    for (u64 i = 0; i < c; ++i)
        if (t[i] == '\n') ++line;
    return line;
}

u64 tk_area_line_height() {
    return tk_scaled(LINE_DP);
}

u64 tk_area_visible_lines(u64 h) {
    const u64 top = tk_scaled(MIN_H_DP), lh = tk_scaled(LINE_DP);
    // At scale 1, a height of 100 gives (100 - 12) / 22 = 4 lines. Below 34 the answer is 1, which
    // also keeps the unsigned subtraction from wrapping.
    if (h < top + lh) return 1;
    return (h - top) / lh;
}

void tk_area_reveal_caret(u64 h) {
    TkArea& a = area();
    const u64 c = tk_area_caret_line(), v = tk_area_visible_lines(h);
    if (c < a.top) a.top = c;
    if (c >= a.top + v) a.top = c - v + 1;
}

void tk_area_move_line(u64 n, u64 col) {
    TkArea& a = area();
    const u64 start = tk_area_line_start(n), len = tk_area_line_len(start);
    // The column is capped at the line's length and then moved back to a character start. The
    // wanted column is not remembered, so passing through a short line shortens it for the lines
    // after.
    u64 p = start + (col < len ? col : len);
    while (p > 0 && continuation(a.text[p])) --p;
    a.caret = p;
}

void tk_area_key(u64 key, u64 node_h) {
    TkArea& a = area();
    // Line and column are taken before the switch, since the cases below change the caret they
    // derive from.
    const u64 c = tk_area_caret_line(), col = column();
    switch (key) {
        case TK_KEY_ENTER: {
            a.select_all = 0;
            const u64 n = text_len(), at = caret();
            // With 4095 bytes in the buffer, Enter inserts nothing.
            if (n + 1 <= MAX_TEXT) {
                // The extra byte moves the NUL along: with 5 bytes of text and the caret at 2, 4
                // bytes move.
                std::memmove(a.text + at + 1, a.text + at, n - at + 1);
                a.text[at] = '\n';
                a.caret = at + 1;
            }
            break;
        }
        case TK_KEY_UP:
            a.select_all = 0;
            if (c > 0) tk_area_move_line(c - 1, col);
            break;
        case TK_KEY_DOWN:
            a.select_all = 0;
            if (c + 1 < tk_area_line_count()) tk_area_move_line(c + 1, col);
            break;
        case TK_KEY_HOME:
            a.select_all = 0;
            a.caret = tk_area_line_start(c);
            break;
        case TK_KEY_END: {
            a.select_all = 0;
            const u64 start = tk_area_line_start(c);
            a.caret = start + tk_area_line_len(start);
            break;
        }
        default:
            // The whole buffer: the text may reach 4095 bytes, as by Enter.
            caret();
            // The editor works on a.caret through a pointer, so the caret is clamped just before.
            tk_line_edit_key(a.text, TK_AREA_BYTES, &a.caret, key, false, &a.select_all);
            break;
    }
    // Runs after every key, including those that moved nothing, so the caret line comes into view
    // and the blink starts afresh.
    tk_area_reveal_caret(node_h);
    tk_caret_restart();
}

void tk_area_pointer(i64 x, i64 y) {
    const TkArea& a = area();
    if (!node_live(a.node)) return;
    UiNode* node = scene_ui(tk_scene(), static_cast<u64>(a.node));
    const double px = static_cast<double>(x), py = static_cast<double>(y);
    // The right and bottom edges are outside. The negated form also rejects coordinates that are
    // not numbers.
    if (!(px >= node->x && px < node->x + node->w && py >= node->y && py < node->y + node->h))
        return;
    const i64 ny = num_f64_to_i64(node->y);
    const i64 top_px = static_cast<i64>(tk_scaled(TOP_DP));
    u64 l = a.top;
    // With the node at y = 100 and scale 1, a press at 151 is 45 below the first line's top, and
    // 45 / 22 = 2 lines past a.top. A press in the top inset keeps a.top; the test also keeps the
    // value from being negative in the unsigned cast.
    if (y > ny + top_px) l += static_cast<u64>(y - ny - top_px) / tk_scaled(LINE_DP);
    const u64 count = tk_area_line_count();
    // A press below the text lands on the last line.
    if (l >= count) l = count - 1;
    const u64 start = tk_area_line_start(l), len = tk_area_line_len(start);
    UiContext* ctx = glimapp_ui();
    UiNode field = line_node(node, node->y);
    TkMeasureCtx mc;
    tk_tf_measure_ctx(&mc, ctx, &field, false);
    const double r = px - tk_tf_text_x(ctx, &field);
    const u8* bytes = reinterpret_cast<const u8*>(a.text + start);
    u64 best = 0;
    // The search starts with the caret before the first character, whose distance is that of the
    // press from the text's left edge.
    double best_d = r < 0 ? -r : r;
    for (u64 k = 1; k <= len; ++k) {
        if (k < len && continuation(a.text[start + k])) continue;
        double dist = tk_tf_measure(&mc, bytes, k, &mc.closure) - r;
        if (dist < 0) dist = -dist;
        // Picks the nearest character boundary: with boundaries at 0, 8 and 16 and a press at 11,
        // the distances 11, 3 and 5 choose the second. On a tie the earlier one stays.
        if (dist < best_d) {
            best_d = dist;
            best = k;
        }
    }
    area().caret = start + best;
    tk_caret_restart();
}

void tk_paint_text_area(u64, UiContext* ctx, UiNode* node) {
    if (tk_node_offscreen(node) || ctx == nullptr || ctx->painter == nullptr) return;
    TkArea& a = area();
    Painter* p = ctx->painter;
    const bool focused = node_is_focused(node);
    const double radius = tk_input_radius();
    shape_fill_rrect(p, tk_palette_word(UI_PAL_FIELD), node->x, node->y, node->w, node->h, radius);
    shape_stroke_rrect(p, tk_palette_word(focused ? UI_PAL_ACCENT : UI_PAL_BORDER), node->x,
                       node->y, node->w, node->h, radius, 1);
    const TkServices* sv = tk_services();
    const u64 visible = tk_area_visible_lines(num_f64_to_u64(node->h));
    const u64 count = tk_area_line_count(), caret_line = tk_area_caret_line();
    // The blink state is shared with the text fields.
    const bool caret_on = focused && tk_state()->fields.caret_visible != 0;
    for (u64 i = 0; i < visible && a.top + i < count; ++i) {
        const u64 line = a.top + i;
        const u64 start = tk_area_line_start(line), len = tk_area_line_len(start);
        u64 n = len < PAINT_MAX ? len : PAINT_MAX;
        // A cut line ends on a whole character.
        while (n < len && n > 0 && continuation(a.text[start + n])) --n;
        // The line is copied out because it ends in '\n' in the buffer, where a NUL could not be
        // written without cutting the text.
        std::memcpy(a.line, a.text + start, n);
        a.line[n] = 0;
        const UiNode field = line_node(
            node, node->y + tk_scaled_f(TOP_DP) + static_cast<double>(i) * tk_scaled_f(LINE_DP));
        const double size = tk_tf_font_size(ctx, &field);
        const double tx = tk_tf_text_x(ctx, &field);
        double baseline = 0, top = 0, height = 0;
        tk_tf_line_box(ctx, &field, &baseline, &top, &height);
        // An empty line skips the drawing but can still show the caret below.
        if (n > 0)
            sv->draw(ctx, &field, size, tk_palette_word(UI_PAL_TEXT), a.line, n, tx, baseline,
                     node->w - (tx - node->x) - 6);
        if (line == caret_line && caret_on) {
            // Measured on the full text rather than the cut copy, so a caret beyond the painted
            // bytes keeps its real position.
            const u64 col = a.caret - start;
            const double cx = tx + sv->measure(ctx, &field, size, a.text + start, col);
            sv->caret(ctx, tk_palette_word(UI_PAL_TEXT), cx, top, height, 1);
        }
    }
}
