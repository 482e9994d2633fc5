// Modal dialog: record, geometry, painting and input.
#include "lib/glim/app/tk_dialog.h"

#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_menu.h"
#include "lib/glim/canvas/shape.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// Keeps one dialog record in the shared toolkit state and derives its layout, drawing and input
// handling from it. Opening or resetting fills the record; painting and hit testing then call the
// same geometry functions, so a press lands on what was drawn. Presses, Enter and Escape end in
// close_with, which stores a 1-based result that stays until it is taken. The kind and the cancel
// label decide how many buttons there are, and width, focus and results follow from that count.
TkDialog& dlg() {
    return tk_state()->dialog;
}

i64 dp(u64 v) {
    return static_cast<i64>(tk_scaled(v));
}

double f(i64 v) {
    return static_cast<double>(v);
}

// Rounds towards minus infinity, where plain division would round towards zero: -3 gives -2, not
// -1. The difference is negative when the card is taller than the canvas, so the centring stays
// consistent on both sides of zero.
i64 floor_half(i64 v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

// The result is the button index plus one, because 0 in the record means that no answer is
// waiting.
void close_with(u64 result) {
    TkDialog& g = dlg();
    g.result = result;
    g.open = 0;
    tk_request_repaint();
}

}  // namespace

void tk_dialog_open(const char* title, const char* text, const char* ok_label,
                    const char* cancel_label) {
    // The reset comes first because it clears the previous result, focus and progress. The strings
    // are kept as pointers, so they must stay valid while the dialog is painted; a null
    // cancel_label gives a single button.
    tk_dialog_reset(TK_DIALOG_MESSAGE);
    TkDialog& g = dlg();
    g.title = title;
    g.text = text;
    g.ok_label = ok_label;
    g.cancel_label = cancel_label;
    tk_request_repaint();
}

// Also opens the dialog, since it sets the open flag. Labels, texts and the input buffer keep
// their old values, so a caller preparing another kind fills those in itself, and it requests its
// own repaint.
void tk_dialog_reset(u64 kind) {
    TkDialog& g = dlg();
    g.open = 1;
    g.kind = kind;
    g.result = 0;
    g.focus = 0;
    g.progress = TK_NO_PROGRESS;
    g.choice_count = 2;
}

void tk_dialog_select(u64 i) {
    // Bounded by the buttons shown: a one-button dialog has no button 2 to preselect.
    if (i >= tk_dialog_buttons()) return;
    dlg().focus = i;
    tk_request_repaint();
}

// Reading consumes the answer: a second call returns 0 until another button closes a dialog.
u64 tk_dialog_take_result() {
    const u64 r = dlg().result;
    dlg().result = 0;
    return r;
}

bool tk_dialog_is_open() {
    return dlg().open != 0;
}

u64 tk_dialog_buttons() {
    const TkDialog& g = dlg();
    if (g.kind == TK_DIALOG_BUSY) return 0;
    if (g.kind == TK_DIALOG_CHOICE) return g.choice_count;
    return g.cancel_label != nullptr ? 2 : 1;
}

u64 tk_dialog_w() {
    const TkDialog& g = dlg();
    // A choice dialog is sized so that its buttons come out 120 dp wide. With three buttons at
    // scale 1 the card is 16 + 3 * 136 = 424, the gaps take 64, and (424 - 64) / 3 = 120.
    u64 w = g.kind == TK_DIALOG_CHOICE ? tk_scaled(16) + tk_dialog_buttons() * tk_scaled(136)
                                       : tk_scaled(320);
    const u64 cw = glimapp_width(), margin = tk_scaled(24);
    // Leaves 24 dp of canvas free in total. The comparison adds the margin rather than subtracting
    // it, and the inner test yields 0, so the unsigned width cannot wrap on a tiny canvas.
    if (cw < w + margin) w = cw > margin ? cw - margin : 0;
    return w;
}

u64 tk_dialog_h() {
    const TkDialog& g = dlg();
    // The input test precedes the progress test, so a bar in an input dialog adds no height; it
    // fits between the field and the buttons.
    if (g.kind == TK_DIALOG_INPUT) return tk_scaled(148) + tk_scaled(52);
    if (g.kind == TK_DIALOG_BUSY) return tk_scaled(116);
    return g.progress != TK_NO_PROGRESS ? tk_scaled(148) + tk_scaled(28) : tk_scaled(148);
}

i64 tk_dialog_x() {
    return floor_half(static_cast<i64>(glimapp_width()) - static_cast<i64>(tk_dialog_w()));
}

i64 tk_dialog_y() {
    return floor_half(static_cast<i64>(glimapp_height()) - static_cast<i64>(tk_dialog_h()));
}

// The 52 dp are the 36 dp button height plus 16 dp below it; painting and hit testing use the same
// 36.
i64 tk_dialog_button_top() {
    return tk_dialog_y() + static_cast<i64>(tk_dialog_h()) - dp(52);
}

u64 tk_dialog_button_w() {
    const u64 n = tk_dialog_buttons();
    if (n == 0) return 0;
    // There is one more gap than buttons, as both outer edges count. Two buttons on a 320 card get
    // (320 - 48) / 2 = 136.
    const u64 gaps = tk_scaled(16) * (n + 1), w = tk_dialog_w();
    return w > gaps ? (w - gaps) / n : 0;
}

i64 tk_dialog_button_x(u64 i) {
    return tk_dialog_x() + dp(16) +
           static_cast<i64>(i) * (static_cast<i64>(tk_dialog_button_w()) + dp(16));
}

const char* tk_dialog_label(u64 i) {
    const TkDialog& g = dlg();
    if (g.kind == TK_DIALOG_CHOICE) {
        const char* p = g.choice_labels;
        if (p == nullptr) return "";
        // Choice labels are packed in one block, each ended by a NUL, so label i is found by
        // stepping over i terminators. The index must be below the number of packed labels, as
        // nothing here marks the end of the block.
        for (u64 k = 0; k < i; ++k) {
            while (*p != 0) ++p;
            ++p;
        }
        return p;
    }
    return i == 0 ? g.ok_label : g.cancel_label;
}

void tk_paint_dialog() {
    TkDialog& g = dlg();
    const i64 x = tk_dialog_x(), y = tk_dialog_y();
    const i64 w = static_cast<i64>(tk_dialog_w()), h = static_cast<i64>(tk_dialog_h());
    tk_draw_card(f(x), f(y), f(w), f(h));
    tk_draw_role_text(f(x + dp(16)), f(y + dp(12)), f(w - dp(32)), g.title, UI_PAL_TEXT_SECONDARY);
    tk_draw_role_text(f(x + dp(16)), f(y + dp(48)), f(w - dp(32)), g.text, UI_PAL_TEXT);
    if (g.kind == TK_DIALOG_INPUT)
        tk_draw_edit_field(f(x + dp(16)), f(y + dp(80)), f(w - dp(32)), f(dp(36)), g.input,
                           TK_FIELD_BYTES, g.input_caret, true, false, false,
                           tk_state()->fields.caret_visible != 0, g.input_select_all != 0);
    if (g.progress != TK_NO_PROGRESS) {
        Painter* p = glimapp_ui()->painter;
        const i64 top = y + (g.kind == TK_DIALOG_INPUT ? dp(128) : dp(84));
        const u64 pc = g.progress > 100 ? 100 : g.progress;
        const double tw = f(w - dp(32)), r = tk_button_radius();
        shape_fill_rrect(p, tk_palette_word(UI_PAL_FIELD), f(x + dp(16)), f(top), tw, f(dp(12)), r);
        if (pc > 0) {
            // A small share is widened to the bar's own height, which leaves room for the rounded
            // ends: 1 percent of a 288 bar is 2.88 and is drawn as 12. Zero percent draws no fill.
            double fw = static_cast<double>(pc) * tw / 100;
            if (fw < f(dp(12))) fw = f(dp(12));
            shape_fill_rrect(p, tk_palette_word(UI_PAL_ACCENT), f(x + dp(16)), f(top), fw,
                             f(dp(12)), r);
        }
        // Stroked last, so the border lies over both the track and the fill.
        shape_stroke_rrect(p, tk_palette_word(UI_PAL_BORDER), f(x + dp(16)), f(top), tw, f(dp(12)),
                           r, 1);
    }
    const u64 n = tk_dialog_buttons();
    const double bw = f(static_cast<i64>(tk_dialog_button_w())), bh = f(dp(36));
    const double top = f(tk_dialog_button_top());
    for (u64 i = 0; i < n; ++i) {
        const double bx = f(tk_dialog_button_x(i));
        if (i == 0)
            tk_draw_button_label(bx, top, bw, bh, tk_dialog_label(0),
                                 g.focus == 0 && g.kind != TK_DIALOG_INPUT);
        else
            tk_draw_text_styled(bx, top, bw, bh, tk_dialog_label(i), g.focus == i);
    }
}

i64 tk_dialog_event(const TkEvent* ev) {
    TkDialog& g = dlg();
    // A busy dialog swallows events and can be closed neither by Enter nor by Escape; the
    // application has to end it.
    if (g.kind == TK_DIALOG_BUSY) return 0;
    const u64 n = tk_dialog_buttons();
    if (ev->kind == TK_EV_DOWN) {
        const i64 top = tk_dialog_button_top();
        const i64 left = tk_dialog_x() + dp(16);
        // Presses left of the first button must go here, because the division below rounds towards
        // zero and would count a small negative offset as button 0.
        if (n == 0 || ev->y < top || ev->y >= top + dp(36) || ev->x < left) return 0;
        const i64 o = ev->x - left;
        const i64 step = static_cast<i64>(tk_dialog_button_w()) + dp(16);
        const i64 m = o / step;
        // The remainder rejects presses in a gap. With buttons 136 wide and a step of 152, offset
        // 140 leaves 140 and misses, while offset 160 gives button 1 with remainder 8 and closes
        // with result 2.
        if (m >= static_cast<i64>(n) || o - m * step >= static_cast<i64>(tk_dialog_button_w()))
            return 0;
        close_with(static_cast<u64>(m) + 1);
        return TK_RESULT_DIALOG;
    }
    if (ev->kind != TK_EV_KEY) return 0;
    const u64 key = ev->key;
    if (key == TK_KEY_ENTER) {
        // In an input dialog Enter confirms whatever the focus is; elsewhere it picks the focused
        // button.
        close_with(g.kind == TK_DIALOG_INPUT ? 1 : g.focus + 1);
        return TK_RESULT_DIALOG;
    }
    if (key == TK_KEY_ESCAPE) {
        // Escape answers with the last button: the count itself for a choice, otherwise 2, or 1
        // when there is no cancel button.
        close_with(g.kind == TK_DIALOG_CHOICE ? n : (n == 1 ? 1 : 2));
        return TK_RESULT_DIALOG;
    }
    if (n > 1) {
        if (key == TK_KEY_TAB) {
            g.focus = (g.focus + 1) % n;
            tk_request_repaint();
            return 0;
        }
        // In an input dialog the arrows fall through to the line editor and move the caret.
        if ((key == TK_KEY_LEFT || key == TK_KEY_RIGHT) && g.kind != TK_DIALOG_INPUT) {
            // Adding n - 1 steps back without an unsigned wrap: focus 0 of 3 goes to 2. Outside a
            // choice dialog both arrows step forward, which with two buttons is the same as
            // stepping back.
            if (g.kind == TK_DIALOG_CHOICE && key == TK_KEY_LEFT)
                g.focus = (g.focus + n - 1) % n;
            else
                g.focus = (g.focus + 1) % n;
            tk_request_repaint();
            return 0;
        }
    }
    if (g.kind == TK_DIALOG_INPUT) {
        tk_line_edit_key(g.input, TK_FIELD_BYTES, &g.input_caret, key, false, &g.input_select_all);
        tk_caret_restart();
    }
    return 0;
}
