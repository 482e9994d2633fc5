// Text layout report ("wlib: texts", "wlib: text", "wlib: text2") and the line builder.
#include "lib/glim/app/tk_report.h"

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_services.h"
#include "lib/wlib/display.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_win.h"
#include "platform/fs.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// Text bytes stop once pos reaches 316, so the closing newline brings the longest line to 317
// bytes, which is TK_LINE_MAX.
constexpr u64 TEXT_LIMIT = 318;
constexpr u64 ROLE_WINDOW_BG = 0, ROLE_WINDOW_TEXT = 1, ROLE_BUTTON_FACE = 4, ROLE_INPUT_BG = 11,
              ROLE_ACCENT = 15, ROLE_ON_ACCENT = 38;

// Both ends of Unicode's private use area U+E000..U+F8FF count. tk_text_report leaves out the text
// of a control whose value lies in it.
bool icon_value(const UiNode* n) {
    return n->value >= 0xE000 && n->value <= 0xF8FF;
}

bool has_newline(const char* t, u64 n) {
    for (u64 i = 0; i < n; ++i)
        if (t[i] == '\n') return true;
    return false;
}

// The prefix must end in "win=", because the window number follows it directly. Even with nine
// 20-digit numbers the head takes at most 231 bytes, below the 300 at which literals stop, so no
// label is dropped. The returned position lets the caller add its own fields.
u64 line_head(char* line, const char* prefix, u64 kind, u64 x, u64 base, u64 fg, u64 bg, u64 tw,
              u64 ax, u64 ay) {
    u64 p = tk_line_append(line, 0, prefix);
    p = tk_line_append_dec(line, p, glimapp_window());
    p = tk_line_append(line, p, " kind=");
    p = tk_line_append_dec(line, p, kind);
    p = tk_line_append(line, p, " x=");
    p = tk_line_append_dec(line, p, x);
    p = tk_line_append(line, p, " base=");
    p = tk_line_append_dec(line, p, base);
    p = tk_line_append(line, p, " fg=");
    p = tk_line_append_dec(line, p, fg);
    p = tk_line_append(line, p, " bg=");
    p = tk_line_append_dec(line, p, bg);
    p = tk_line_append(line, p, " tw=");
    p = tk_line_append_dec(line, p, tw);
    p = tk_line_append(line, p, " ax=");
    p = tk_line_append_dec(line, p, ax);
    p = tk_line_append(line, p, " ay=");
    p = tk_line_append_dec(line, p, ay);
    return p;
}

}  // namespace

bool tk_report_enabled() {
    return !wlib_blink_enabled();
}

void tk_report_origin(u64* ax, u64* ay) {
    const u64 win = glimapp_window();
    wlib_win_refresh_pos(win);
    *ax = wlib_win_client_x(win);
    *ay = wlib_win_client_y(win);
}

// The result also steers tk_text_report, which picks colours and the text's x by kinds 2, 3, 4 and
// 17, so a number changed here changes those branches too. UI kind 7, for example, becomes 17:
// centred like a button, but on the window background.
u64 tk_report_kind(std::int32_t ui_kind) {
    switch (ui_kind) {
        case 2:
            return 2;
        case 4:
            return 3;
        case 6:
            return 4;
        case 7:
            return 17;
        case 9:
            return 9;
        case 10:
            return 6;
        case 11:
            return 7;
        default:
            return 0;
    }
}

// Positions are worked out again here from node boxes and font metrics, not recorded while
// painting, so a change in where painters put text needs a matching change here.
void tk_text_report() {
    if (!tk_report_enabled()) return;
    u64 ax = 0, ay = 0;
    tk_report_origin(&ax, &ay);
    char line[TK_LINE_CAP];
    u64 p = tk_line_append(line, 0, "wlib: texts ax=");
    p = tk_line_append_dec(line, p, ax);
    p = tk_line_append(line, p, " ay=");
    p = tk_line_append_dec(line, p, ay);
    tk_line_write(line, p);
    Scene* sc = tk_scene();
    UiContext* ctx = glimapp_ui();
    const u64 px = display_font_px();
    const u64 ascent = wlib_text_ascent(0, px);
    for (u64 i = 0; i < scene_count(sc); ++i) {
        const UiNode* u = scene_ui(sc, i);
        const bool control = scene_kind(sc, i) == SCENE_CONTROL;
        u64 n = u->text != nullptr ? u->text_len : 0;
        if (control && icon_value(u)) n = 0;
        if (n == 0) continue;
        const i64 node = static_cast<i64>(i);
        const u64 nx = tk_node_x(node), ny = tk_node_y(node);
        const u64 nw = tk_node_w(node), nh = tk_node_h(node);
        const u64 tw0 = wlib_text_width(0, px, u->text, n);
        // The width is capped at the node's, but a node of width 0 keeps the full text width: 100
        // px of text gives 80 in an 80 px node and 100 in a 0 px one.
        const u64 tw = nw > 0 && nw < tw0 ? nw : tw0;
        u64 kind = 1, x = nx, fg = theme_role(ROLE_WINDOW_TEXT), bg = theme_role(ROLE_WINDOW_BG);
        if (control) {
            kind = tk_report_kind(u->kind);
            if (kind == 2) {
                bg = theme_role(ROLE_BUTTON_FACE);
                fg = theme_role(ROLE_WINDOW_TEXT);
                const std::int32_t id = scene_id(sc, i);
                if (id != 0 && tk_focus_ring_has(static_cast<std::uint32_t>(id))) {
                    bg = theme_role(ROLE_ACCENT);
                    fg = theme_role(ROLE_ON_ACCENT);
                }
            }
            if (kind == 4) bg = theme_role(ROLE_INPUT_BG);
            // With nx 10, nw 100 and tw 60 the text starts at 30. The comparison keeps the
            // unsigned subtraction from wrapping when nw is 0.
            if (kind == 2 || kind == 17) x = nw > tw ? nx + (nw - tw) / 2 : nx;
            if (kind == 3) {
                const double add = tk_services()->indicator_size(ctx, u) +
                                   static_cast<double>(ui_ctx_px(ctx, ctx->theme->metrics[8]));
                // A negative sum becomes 0 first, since converting a negative double to an
                // unsigned integer is undefined.
                x = nx + static_cast<u64>(add > 0 ? add : 0);
            }
        }
        // Only the ascent enters this integer formula: a 30 px node with ascent 14 has its
        // baseline 22 px below its top.
        const u64 base = ny + (nh + ascent) / 2;
        // ow is the width in the node's own text style, while tw uses the display font. bw is the
        // room inside the padding, and it stays 0, which suppresses both fields, for labels, app
        // buttons, nodes with an icon or several lines, and nodes no wider than their padding.
        u64 ow = tw0, bw = 0;
        if (control && !scene_has_class(sc, i, TK_CLASS_APP_BUTTON)) {
            const double m = tk_services()->measure(ctx, u, tk_tf_font_size(ctx, u), u->text, n);
            ow = m > 0 ? static_cast<u64>(m) : 0;
            const u64 pad2 = 2 * static_cast<u64>(tk_tf_pad_x(ctx, u));
            if (nw > pad2 && !node_has_icon(u) && node_lines(u) <= 1) bw = nw - pad2;
        }
        p = line_head(line, "wlib: text win=", kind, x, base, fg, bg, tw, ax, ay);
        // Only single-line text that overflows gets these fields: a 100 px node with 8 px padding
        // has bw 84, so a measured 90 adds " ow=90 bw=84".
        if (!has_newline(u->text, n) && bw > 0 && ow > bw) {
            p = tk_line_append(line, p, " ow=");
            p = tk_line_append_dec(line, p, ow);
            p = tk_line_append(line, p, " bw=");
            p = tk_line_append_dec(line, p, bw);
        }
        // The text goes last because it is copied unquoted and may hold spaces or be cut short, so
        // a field after it could not be told apart.
        p = tk_line_append(line, p, " t=");
        p = tk_line_append_text(line, p, u->text, n);
        tk_line_write(line, p);
    }
}

// Null or empty text writes nothing. tk_report_enabled is not consulted here, so a caller that
// wants that gate must test it first. Alpha is masked off both colours before the swap.
void tk_table_report(u64 x, u64 baseline, std::uint32_t fg, std::uint32_t bg, u64 size_px,
                     const char* text) {
    u64 n = 0;
    if (text != nullptr)
        while (text[n] != 0) ++n;
    if (n == 0) return;
    u64 ax = 0, ay = 0;
    tk_report_origin(&ax, &ay);
    const u64 tw = wlib_text_width(0, size_px, text, n);
    char line[TK_LINE_CAP];
    u64 p = line_head(line, "wlib: text2 win=", 5, x, baseline, glimb_rgb_swap(fg & 0xFFFFFFu),
                      glimb_rgb_swap(bg & 0xFFFFFFu), tw, ax, ay);
    p = tk_line_append(line, p, " px=");
    p = tk_line_append_dec(line, p, size_px);
    p = tk_line_append(line, p, " t=");
    p = tk_line_append_text(line, p, text, n);
    tk_line_write(line, p);
}

// No NUL is written, so the returned position is the only record of the length. A null literal, or
// a pos already at the limit, leaves the line as it was.
u64 tk_line_append(char* buffer, u64 pos, const char* literal) {
    for (u64 i = 0; literal != nullptr && literal[i] != 0 && pos < TK_LINE_LITERAL_LIMIT; ++i)
        buffer[pos++] = literal[i];
    return pos;
}

u64 tk_line_append_dec(char* buffer, u64 pos, u64 value) {
    // Twenty digits hold the largest 64-bit value. They are produced lowest first and copied out
    // backwards, so 305 is stored as 5, 0, 3; the do-while makes 0 print as "0".
    char digits[20];
    u64 k = 0;
    do {
        digits[k++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (k > 0 && pos + 1 < TK_LINE_CAP) buffer[pos++] = digits[--k];
    return pos;
}

u64 tk_line_append_text(char* buffer, u64 pos, const char* text, u64 n) {
    for (u64 i = 0; i < n && pos + 2 < TEXT_LIMIT; ++i) buffer[pos++] = text[i];
    return pos;
}

// The buffer must hold TK_LINE_CAP bytes; the clamp keeps the last one for the newline.
void tk_line_write(char* buffer, u64 pos) {
    if (pos >= TK_LINE_CAP) pos = TK_LINE_CAP - 1;
    buffer[pos++] = '\n';
    u64 done = 0;
    while (done < pos) {
        const plat::kres r = plat::sys_write(plat::FD_STDOUT, buffer + done, pos - done);
        // An error or a write of 0 bytes drops the rest of the line; going on after 0 could loop
        // forever.
        if (plat::is_err(r) || r == 0) return;
        done += static_cast<u64>(r);
    }
}
