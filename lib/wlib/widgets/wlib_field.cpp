// Text field painter, reveal button and key editing.
#include "lib/wlib/widgets/wlib_field.h"

#include "lib/wlib/clipboard.h"
#include "lib/wlib/display.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/keys.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_icon.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"

namespace {

using u64 = std::uint64_t;

// Scratch state shared by all fields: a masked text overwrites the one before it.
struct FieldState {
    char shown[WLIB_FIELD_SHOW_CAP] = {};
    // The last "eyerect" line: x, y, w, shown + 1 (0: none yet).
    u64 eye_x = 0, eye_y = 0, eye_w = 0, eye_shown = 0;
};
FieldState g_fs;

u64 word(u64 wd, u64 f) {
    return wlib_wd_get(wd, f);
}

// Length of the field's text: up to its NUL, and never past its buffer when the size is known.
u64 text_len(u64 wd) {
    const char* t = wlib_wd_text(wd);
    if (t == nullptr) return 0;
    const u64 size = word(wd, WD_FIELD_SIZE);
    // A size of 0 means unknown, and then the NUL alone ends the scan. Otherwise the last byte is
    // reserved for the NUL, so a size of 16 allows 15 bytes of text.
    const u64 cap = size == 0 ? ~u64{0} : size - 1;
    u64 n = 0;
    while (n < cap && t[n] != 0) ++n;
    return n;
}

bool masked(u64 wd) {
    return (word(wd, WD_FLAGS) & WF_MASKED) != 0;
}

u64 shown_width(const char* t, u64 n) {
    return wlib_text_width(0, display_font_px(), t, n);
}

void eyerect_trace(u64 x, u64 y, u64 w, u64 shown) {
    if (!wlib_trace_on()) return;
    // Painting repeats often, so an unchanged rectangle and state is not logged again. Storing
    // shown + 1 keeps "hidden" (1) distinct from "nothing logged yet" (0).
    if (g_fs.eye_shown == shown + 1 && g_fs.eye_x == x && g_fs.eye_y == y && g_fs.eye_w == w)
        return;
    g_fs.eye_x = x;
    g_fs.eye_y = y;
    g_fs.eye_w = w;
    g_fs.eye_shown = shown + 1;
    wlib_log_add("wlib: eyerect x=");
    wlib_log_add_dec(x);
    wlib_log_add(" y=");
    wlib_log_add_dec(y);
    wlib_log_add(" w=");
    wlib_log_add_dec(w);
    wlib_log_add(" shown=");
    wlib_log_add_dec(shown);
    wlib_log_add_pid();
    wlib_log_flush();
}

// Copy or cut the selection to the clipboard. A cut removes the text only when all of it
// reached the clipboard, so a selection longer than the copy buffer, or a clipboard that
// stored less, never loses text.
void copy_out(EditBuffer* b, bool cut) {
    std::uint8_t buf[WLIB_FIELD_COPY_CAP] = {};
    const u64 n = edit_copy(b, buf, sizeof buf);
    // With nothing copied, the clipboard keeps its former content.
    if (n == 0) return;
    const u64 stored = clipboard_copy(buf, n);
    if (cut && n == edit_sel_end(b) - edit_sel_start(b) && stored == n) edit_delete_selection(b);
}

void paste_in(EditBuffer* b) {
    std::uint8_t buf[WLIB_FIELD_PASTE_BUF] = {};
    const u64 n = clipboard_paste(buf, WLIB_FIELD_PASTE_BUF - 1);
    // Filters byte by byte: line breaks and tabs are dropped, which keeps the field on a single
    // line, while bytes from 128 up pass, so UTF-8 sequences arrive piece by piece.
    for (u64 i = 0; i < n && i < WLIB_FIELD_PASTE_BUF - 1; ++i)
        if (wlib_is_text_char(buf[i])) edit_insert(b, &buf[i], 1);
}

}  // namespace

// Unmasked, the result points at the caller's own buffer rather than a copy, and is null with
// length 0 when the widget has no text. Masked, the next masked call replaces it.
const char* wlib_field_display_text(u64 wd, u64* length) {
    const char* t = wlib_wd_text(wd);
    const u64 n = text_len(wd);
    if (!masked(wd)) {
        if (length != nullptr) *length = n;
        return t;
    }
    const u64 k = glimb_mask_password(t, n, g_fs.shown, WLIB_FIELD_SHOW_CAP);
    if (length != nullptr) *length = k;
    return g_fs.shown;
}

// Masks just the part before the offset and takes the length of the result. For "aé", 3 bytes,
// offset 3 gives two 3-byte bullets, so 6.
u64 wlib_field_display_offset(u64 wd, u64 offset) {
    const u64 n = text_len(wd);
    if (offset > n) offset = n;
    if (!masked(wd)) return offset;
    // A local buffer, because callers still hold the pointer into the shared one from
    // wlib_field_display_text while they map offsets.
    char tmp[WLIB_FIELD_SHOW_CAP];
    return glimb_mask_password(wlib_wd_text(wd), offset, tmp, sizeof tmp);
}

u64 wlib_field_caret_x(u64 wd, u64 offset) {
    u64 n = 0;
    const char* shown = wlib_field_display_text(wd, &n);
    // The offset is mapped to the displayed text first, since bullets and real characters differ
    // in bytes and width.
    const u64 at = wlib_min(wlib_field_display_offset(wd, offset), n);
    return word(wd, WD_X) + wlib_pad_inner() + shown_width(shown, at);
}

u64 wlib_field_eye_w(u64 wd) {
    // The button is a square as wide as the field is high; 0 means there is none.
    return (word(wd, WD_FLAGS) & WF_EYE) != 0 ? word(wd, WD_H) : 0;
}

void wlib_field_eye_paint(u64 wd) {
    if ((word(wd, WD_FLAGS) & WF_EYE) == 0) return;
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    const u64 ex = wlib_sat_sub(x + w, h);
    const bool shown = !masked(wd);
    const u64 cp = shown ? WLIB_EYE_SHOWN : WLIB_EYE_MASKED;
    const u64 size = display_icon_px();
    const u64 iw = wlib_icon_width(cp, size);
    // Centres the glyph in the square: with h=32 and iw=20 it starts 6 pixels in. A glyph wider
    // than the square starts at its left edge.
    wlib_icon_draw_centred(cp, ex + wlib_sat_sub(h, iw) / 2, y, h, size,
                           theme_role(WROLE_WINDOW_TEXT));
    eyerect_trace(ex, y, h, shown ? 1 : 0);
}

// Also true for an ordinary field without an eye button, since the mask flag alone is tested.
bool wlib_field_revealed(u64 wd) {
    return wd < wlib_wd_count() && !masked(wd);
}

// The argument is the wanted state, not a request to flip. Text, caret and anchor stay as they
// are, because they refer to the real text in both states.
void wlib_field_toggle_eye(u64 wd, bool shown) {
    if (wd >= wlib_wd_count() || (word(wd, WD_FLAGS) & WF_EYE) == 0) return;
    const u64 f = word(wd, WD_FLAGS);
    wlib_wd_set(wd, WD_FLAGS, shown ? f & ~WF_MASKED : f | WF_MASKED);
    wlib_damage_widget(wd);
    if (wlib_trace_on()) {
        wlib_log_add("wlib: eye id=");
        wlib_log_add_dec(wd);
        wlib_log_add(" shown=");
        wlib_log_add_dec(shown ? 1 : 0);
        wlib_log_add(" len=");
        wlib_log_add_dec(text_len(wd));
        wlib_log_add_pid();
        wlib_log_flush();
    }
}

bool wlib_field_eye_hit(u64 wd, u64 px) {
    if ((word(wd, WD_FLAGS) & WF_EYE) == 0) return false;
    // Tests the left edge of the button alone, so px has to lie within the field already. With
    // x=10, w=200 and h=30 it hits from 180 on. Adding on the left side avoids a subtraction that
    // could wrap.
    return px + wlib_field_eye_w(wd) >= word(wd, WD_X) + word(wd, WD_W);
}

void wlib_paint_text_field(u64 wd) {
    const u64 x = word(wd, WD_X), y = word(wd, WD_Y), w = word(wd, WD_W), h = word(wd, WD_H);
    const u64 r = wlib_radius_for(WR_FELD, 3, w, h);
    glimb_panel(x, y, w, h, r, theme_role(WROLE_INPUT_BG), theme_role(WROLE_BORDER),
                theme_get(WV_BORDER));
    u64 n = 0;
    const char* shown = wlib_field_display_text(wd, &n);
    u64 a = wlib_min(wlib_field_display_offset(wd, word(wd, WD_K10)), n);
    u64 b = wlib_min(wlib_field_display_offset(wd, word(wd, WD_K11)), n);
    // The caret may stand before or after the anchor; the drawing below needs a <= b.
    if (b < a) {
        const u64 t = a;
        a = b;
        b = t;
    }
    const u64 tx = x + wlib_pad_inner();
    // Both widths are measured from the start of the text, so they serve as the left edges of the
    // second and third runs.
    const u64 wa = shown_width(shown, a), wb = shown_width(shown, b);
    if (a < b)
        glimb_fill_rect(tx + wa, y + 3, wb - wa, wlib_sat_sub(h, 6), theme_role(WROLE_SELECT_BG));

    const u64 cx0 = band_clip_x0(), cy0 = band_clip_y0(), cx1 = band_clip_x1(),
              cy1 = band_clip_y1();
    const u64 eye = wlib_field_eye_w(wd);
    // Ends the text before the eye button so that a long text does not run under the icon. The old
    // clip has to return before the eye is painted, or the icon would be cut away.
    if (eye != 0) band_set_clip(cx0, cy0, wlib_min(cx1, wlib_sat_sub(x + w, eye)), cy1);
    const u64 px = display_font_px();
    const u64 base = wlib_centred_baseline(y, h);
    const u64 ink = theme_role(WROLE_WINDOW_TEXT);
    // Three runs, for the selection has its own ink: "hello" with a=1 and b=3 is drawn as "h",
    // "el" and "lo". Empty runs are skipped.
    if (a > 0) wlib_text_draw(0, px, tx, base, shown, a, ink);
    if (b > a) wlib_text_draw(0, px, tx + wa, base, shown + a, b - a, theme_select_text());
    if (n > b) wlib_text_draw(0, px, tx + wb, base, shown + b, n - b, ink);
    if (eye != 0) band_set_clip(cx0, cy0, cx1, cy1);

    if (wlib_focused() == wd && wlib_caret_visible()) {
        // The added 1 keeps the caret visible when the theme's border width is 0.
        glimb_fill_rect(wlib_field_caret_x(wd, word(wd, WD_K10)), y + 3, theme_get(WV_BORDER) + 1,
                        wlib_sat_sub(h, 6), theme_role(WROLE_ACCENT));
    }
    wlib_field_eye_paint(wd);
    wlib_focus_ring(wd);
}

bool wlib_is_text_char(u64 key) {
    // Leaves out the control codes below 32 and 127. Bytes from 128 to 255 count as text because
    // they may be parts of UTF-8 sequences.
    return key >= 32 && key <= 255 && key != 127;
}

bool wlib_field_load(u64 wd, EditBuffer* b) {
    auto* text = reinterpret_cast<std::uint8_t*>(word(wd, WD_TEXT));
    const u64 size = word(wd, WD_FIELD_SIZE);
    if (b == nullptr || wd >= wlib_wd_count() || text == nullptr || size == 0) return false;
    edit_clear(b);
    // The capacity is one less than the buffer, which guarantees wlib_field_store room for the
    // NUL. Length comes before selection, as caret and anchor are positions within that text.
    edit_init(b, text, size - 1);
    edit_set_len(b, text_len(wd));
    edit_set_selection(b, word(wd, WD_K10), word(wd, WD_K11));
    // Tied to the eye flag and not to the mask, so revealing a password does not make it copyable.
    edit_set_no_copy(b, (word(wd, WD_FLAGS) & WF_EYE) != 0 ? 1 : 0);
    return true;
}

void wlib_field_store(u64 wd, const EditBuffer* b) {
    if (b == nullptr || b->data == nullptr) return;
    // The edits happened in the caller's buffer itself, so the terminator, caret and anchor are
    // all that is left to write back.
    b->data[edit_len(b)] = 0;
    wlib_wd_set(wd, WD_K10, edit_caret(b));
    wlib_wd_set(wd, WD_K11, edit_anchor(b));
}

u64 wlib_field_key(u64 wd, u64 key) {
    EditBuffer b{};
    if (!wlib_field_load(wd, &b)) return 0;
    // The small numbers are ASCII control codes: 1, 3, 22 and 24 come from Ctrl with A, C, V and
    // X, and 8 and 127 both erase backwards.
    switch (key) {
        case 1:
            edit_select_all(&b);
            break;
        case 3:
        case 24:
            copy_out(&b, key == 24);
            break;
        case 8:
        case 127:
            edit_backspace(&b);
            break;
        case 22:
            paste_in(&b);
            break;
        case KEY_LEFT:
            edit_caret_left(&b, false);
            break;
        case KEY_RIGHT:
            edit_caret_right(&b, false);
            break;
        case KEY_HOME:
            edit_caret_home(&b, false);
            break;
        case KEY_END:
            edit_caret_end(&b, false);
            break;
        case KEY_DELETE:
            edit_delete_forward(&b);
            break;
        default:
            if (wlib_is_text_char(key)) {
                const auto byte = static_cast<std::uint8_t>(key);
                edit_insert(&b, &byte, 1);
            }
            break;
    }
    // Runs after every key, even one that changed nothing, so text and caret words stay in step.
    wlib_field_store(wd, &b);
    wlib_damage_widget(wd);
    return 0;
}

u64 wlib_utf8_step(const char* text, u64 length, u64 offset) {
    if (text == nullptr || offset >= length) return 1;
    u64 n = 1;
    wlib_utf8_decode(text, length, offset, &n);
    // Never returns 0, so a loop that steps through text by this value makes progress on broken
    // input as well.
    return n == 0 ? 1 : n;
}

void wlib_field_reset_state() {
    // Also forgets the last logged eye rectangle, so the next traced paint logs it again.
    g_fs = FieldState{};
}
