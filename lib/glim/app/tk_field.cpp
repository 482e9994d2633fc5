// Text fields: registry, builder, line editor, pointer caret, clipboard and the painter.
#include "lib/glim/app/tk_field.h"

#include <cstring>

#include "lib/base/num.h"
#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_draw.h"
#include "lib/glim/app/tk_services.h"
#include "lib/glim/canvas/shape.h"
#include "lib/wlib/clipboard.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;
using u8 = std::uint8_t;

// Holds the text of the toolkit's fields in a registry keyed by id, edits it and paints it. Slots
// survive scene rebuilds: the builder creates a fresh node and ties it to the existing slot, so
// typed text and caret remain. Edits lay a temporary edit buffer over the slot's bytes, write back
// length and caret, and then refresh the node's text. Measuring, caret placement and drawing share
// one measuring context, which replaces masked text by bullets, so positions agree with what is
// shown. The tk_tf functions work on any node and edit buffer and do not need the registry.
constexpr u64 FIELD_H = 36;
constexpr u64 BULLET_FIELD_MAX = 396;  // bullet text of a free-standing masked field
constexpr u64 BULLET_RUN_MAX = 1023;   // bullet text of one painted run
constexpr u64 MEASURE_BULLETS = 1024;  // bullet text measured at once

// Indexed by field slot. The pointers are borrowed, and they live outside the toolkit state, so
// tk_field_reset_state has to clear them separately.
const char* g_placeholder[TK_PLACEHOLDERS] = {};

void field_cb_fn(u64 user, UiContext* ctx, UiNode* node, ScenePaintCb*) {
    tk_paint_text_field(user, ctx, node);
}
// One static record serves the field nodes; the painter finds the slot from the node, so no user
// value is needed.
ScenePaintCb g_field_cb{field_cb_fn};

TkFields& fields() {
    return tk_state()->fields;
}

bool slot_ok(i64 slot) {
    return slot >= 0 && static_cast<u64>(slot) < fields().count;
}

// Stops at max even without a NUL, and counts a null pointer as empty.
u64 text_len(const char* text, u64 max) {
    u64 n = 0;
    if (text != nullptr)
        while (n < max && text[n] != 0) ++n;
    return n;
}

// UTF-8 continuation bytes are 0x80 to 0xBF; other bytes begin a character. In the pair C3 A9 only
// C3 counts.
bool is_lead(u8 b) {
    return b < 0x80 || b > 0xBF;
}

double trunc_d(double v) {
    return static_cast<double>(num_f64_to_i64(v));
}

// The field's node shows the slot's text (borrowed from the registry, which outlives
// every scene), so that the report and the accessibility records find it; its length
// follows every edit.
void sync_node(TkField& fd) {
    Scene* sc = tk_scene();
    // Slots outlive scenes, so the stored node may no longer exist; it is then left alone until
    // the builder ties the slot to a new one.
    if (fd.node < 0 || !scene_valid(sc, static_cast<u64>(fd.node))) return;
    scene_set_text(sc, static_cast<u64>(fd.node), fd.text, text_len(fd.text, TK_FIELD_MAX_TEXT));
}

// Lays an edit buffer over a NUL-terminated text of `capacity` bytes; the editor keeps
// one byte free for the NUL.
void edit_over(EditBuffer* e, char* text, u64 capacity, u64 caret) {
    edit_clear(e);  // edit_init keeps the no-copy flag: a fresh record must not inherit one
    edit_init(e, reinterpret_cast<u8*>(text), capacity > 0 ? capacity - 1 : 0);
    edit_set_len(e, text_len(text, capacity > 0 ? capacity - 1 : 0));
    edit_set_selection(e, caret, caret);
}

}  // namespace

i64 tk_text_field(i64 parent, u64 id, u64 width, const char* text) {
    Scene* sc = tk_scene();
    const u64 n = scene_add(sc, parent < 0 ? SCENE_NONE : static_cast<u64>(parent),
                            static_cast<std::int32_t>(SCENE_CONTROL));
    if (n == SCENE_NONE) return TK_NONE;
    scene_set_ui_kind(sc, n, 6);
    scene_set_pref_size(sc, n, static_cast<double>(width), FIELD_H);
    scene_set_paint_cb(sc, n, 0, &g_field_cb);
    scene_set_id(sc, n, static_cast<std::int32_t>(id));
    // The given text is an initial value: it is used when the id has no slot yet, so a rebuild
    // does not overwrite what the user typed.
    if (tk_field_slot(id) < 0) tk_set_field_text(id, text != nullptr ? text : "");
    const i64 slot = tk_field_slot(id);
    // With a full registry there is still no slot. The node is returned all the same, but its
    // paint callback finds no slot and draws nothing.
    if (slot >= 0) {
        fields().slot[slot].node = static_cast<i64>(n);
        sync_node(fields().slot[slot]);
    }
    return static_cast<i64>(n);
}

void tk_set_field_text(u64 id, const char* text) {
    TkFields& f = fields();
    i64 slot = tk_field_slot(id);
    if (slot < 0) {
        // A new id is silently ignored once the slots are used up.
        if (f.count >= TK_FIELD_SLOTS) return;
        slot = static_cast<i64>(f.count++);
        TkField& nf = f.slot[slot];
        std::memset(static_cast<void*>(&nf), 0, sizeof nf);
        nf.id = id;
        // Zero would be a usable node index, so the cleared record must be marked as having no
        // node.
        nf.node = TK_NONE;
    }
    TkField& fd = f.slot[slot];
    // The length is taken before the buffer is cleared, and longer text is cut. The text must not
    // point into this slot's own buffer, as the clearing would erase it before the copy.
    const u64 n = text_len(text, TK_FIELD_MAX_TEXT);
    std::memset(fd.text, 0, sizeof fd.text);
    if (n > 0) std::memcpy(fd.text, text, n);
    // The caret goes to the end. The select-all flag of an existing slot is not touched here.
    fd.caret = n;
    sync_node(fd);
    tk_request_repaint();
}

// Returns the live buffer, not a copy, so later edits show through the pointer; an unknown id
// gives null.
const char* tk_field_text(u64 id) {
    const i64 slot = tk_field_slot(id);
    return slot < 0 ? nullptr : fields().slot[slot].text;
}

void tk_set_placeholder(u64 id, const char* text) {
    // The field must already have a slot, otherwise the call has no effect. A null text removes
    // the placeholder.
    const i64 slot = tk_field_slot(id);
    if (slot < 0 || static_cast<u64>(slot) >= TK_PLACEHOLDERS) return;
    g_placeholder[slot] = text;
}

i64 tk_field_slot(u64 id) {
    const TkFields& f = fields();
    for (u64 i = 0; i < f.count; ++i)
        if (f.slot[i].id == id) return static_cast<i64>(i);
    return TK_NONE;
}

i64 tk_field_of_node(i64 node) {
    // Slots without a node hold a negative value, which must not match a lookup for no node.
    if (node < 0) return TK_NONE;
    const TkFields& f = fields();
    for (u64 i = 0; i < f.count; ++i)
        if (f.slot[i].node == node) return static_cast<i64>(i);
    return TK_NONE;
}

char* tk_field_buffer(i64 slot) {
    return slot_ok(slot) ? fields().slot[slot].text : nullptr;
}

u64 tk_field_caret(i64 slot) {
    return slot_ok(slot) ? fields().slot[slot].caret : 0;
}

// Edits a NUL-terminated buffer in place by one key; capacity includes the NUL. Selecting the
// whole text is a separate flag, not a range in the edit buffer, so it has to be resolved before
// the key is applied.
void tk_line_edit_key(char* buffer, u64 capacity, u64* caret, u64 key, bool no_copy,
                      u8* select_all) {
    if (buffer == nullptr || capacity == 0) return;
    if (key == TK_KEY_SELECT_ALL) {
        *select_all = 1;
        *caret = text_len(buffer, capacity - 1);
        return;
    }
    const bool erase = key == TK_KEY_BACKSPACE || key == TK_KEY_DEL || key == TK_KEY_DELETE;
    // Any key but select-all ends the pending selection. With "abc" selected, typing x empties the
    // buffer and goes on to insert, leaving "x" with caret 1; an erase key stops after emptying,
    // and a caret key keeps the text.
    if (*select_all != 0) {
        *select_all = 0;
        if (erase || (key >= 32 && key <= 255)) {
            // The whole text was selected: it goes.
            std::memset(buffer, 0, capacity);
            *caret = 0;
            if (erase) return;
        }
    }
    EditBuffer e;
    edit_over(&e, buffer, capacity, *caret);
    if (no_copy) edit_set_no_copy(&e, 1);
    switch (key) {
        case TK_KEY_LEFT:
            edit_caret_left(&e, false);
            break;
        case TK_KEY_RIGHT:
            edit_caret_right(&e, false);
            break;
        case TK_KEY_HOME:
            edit_caret_home(&e, false);
            break;
        case TK_KEY_END:
            edit_caret_end(&e, false);
            break;
        case TK_KEY_BACKSPACE:
        case TK_KEY_DEL:
            edit_backspace(&e);
            break;
        case TK_KEY_DELETE:
            edit_delete_forward(&e);
            break;
        default:
            if (key >= 32 && key <= 255) {
                // A key carries one byte, so a multi-byte character arrives as several calls.
                const u8 b = static_cast<u8>(key);
                edit_insert(&e, &b, 1);  // refused when the text is full
            }
            break;
    }
    // The edit buffer tracks a length but the stored text is read as a C string, so the end is
    // marked again. The byte kept free by edit_over makes room for it.
    buffer[edit_len(&e)] = 0;
    *caret = edit_caret(&e);
}

bool tk_select_all_pending(i64 slot) {
    // A negative slot stands for the dialog's input line, which has its own flag;
    // tk_clear_select_all follows the same convention.
    if (slot < 0) return tk_state()->dialog.input_select_all != 0;
    return slot_ok(slot) && fields().slot[slot].select_all != 0;
}

void tk_clear_select_all(i64 slot) {
    if (slot < 0) {
        tk_state()->dialog.input_select_all = 0;
    } else if (slot_ok(slot)) {
        fields().slot[slot].select_all = 0;
    }
}

// Shows the caret and restarts its blink period from now, so it does not vanish right after an
// action.
void tk_caret_restart() {
    TkState& s = *tk_state();
    s.fields.caret_visible = 1;
    s.keys.blink_ms = glimapp_now_ms();
    tk_request_repaint();
}

void tk_field_pointer(i64 x, i64 y) {
    Scene* sc = tk_scene();
    TkFields& f = fields();
    for (u64 i = 0; i < f.count; ++i) {
        TkField& fd = f.slot[i];
        if (fd.node < 0 || !scene_valid(sc, static_cast<u64>(fd.node))) continue;
        UiNode* node = scene_ui(sc, static_cast<u64>(fd.node));
        const double px = static_cast<double>(x), py = static_cast<double>(y);
        if (!(px >= node->x && px < node->x + node->w && py >= node->y && py < node->y + node->h))
            continue;
        UiContext* ctx = glimapp_ui();
        TkMeasureCtx mc;
        tk_tf_measure_ctx(&mc, ctx, node, node_is_password(node));
        // The pointer's distance from the text start, which may be negative; position 0 starts as
        // the best candidate with that distance.
        const double r = px - tk_tf_text_x(ctx, node);
        const u64 len = text_len(fd.text, TK_FIELD_MAX_TEXT);
        u64 best = 0;
        double best_d = r < 0 ? -r : r;
        for (u64 k = 1; k <= len; ++k) {
            // Positions inside a multi-byte character are skipped. The end is tested first, so it
            // stays a candidate and no byte beyond the text is read.
            if (k < len && !is_lead(static_cast<u8>(fd.text[k]))) continue;
            double d = tk_tf_measure(&mc, reinterpret_cast<const u8*>(fd.text), k, &mc.closure) - r;
            if (d < 0) d = -d;
            // The nearest boundary wins, and a tie keeps the earlier one. With boundaries at 0, 8
            // and 16 and the pointer at 11, the distances are 11, 3 and 5, so the caret goes to
            // position 1.
            if (d < best_d) {
                best_d = d;
                best = k;
            }
        }
        fd.caret = best;
        tk_caret_restart();
        return;
    }
}

// Returns the field's id on Enter, which changes neither text nor caret, and 0 for other keys or a
// bad slot.
u64 tk_field_key(i64 slot, u64 key) {
    if (!slot_ok(slot)) return 0;
    TkField& fd = fields().slot[slot];
    if (key == TK_KEY_ENTER) return fd.id;
    if (key == TK_KEY_COPY || key == TK_KEY_CUT) {
        tk_copy_field(slot, key == TK_KEY_CUT);
    } else if (key == TK_KEY_PASTE) {
        tk_paste_field(slot);
    } else {
        tk_line_edit_key(fd.text, TK_FIELD_BYTES, &fd.caret, key, false, &fd.select_all);
    }
    sync_node(fd);
    // The caret restarted as tk_caret_restart does it, with only the field repainted:
    // an edit changes nothing outside it.
    TkState& s = *tk_state();
    s.fields.caret_visible = 1;
    s.keys.blink_ms = glimapp_now_ms();
    tk_request_repaint_node(fd.node);
    return 0;
}

void tk_copy_field(i64 slot, bool cut) {
    if (!slot_ok(slot)) return;
    TkField& fd = fields().slot[slot];
    // Copying works on the whole text or not at all: without a pending select-all the clipboard
    // stays as it is.
    if (fd.select_all == 0) return;
    wlib_clip_copy(fd.text, text_len(fd.text, TK_FIELD_MAX_TEXT));
    if (!cut) return;
    // Cleared here because tk_set_field_text leaves the flag as it finds it.
    fd.select_all = 0;
    tk_set_field_text(fd.id, "");
}

void tk_paste_field(i64 slot) {
    if (!slot_ok(slot)) return;
    TkField& fd = fields().slot[slot];
    char buf[TK_PASTE_BYTES];
    const u64 n = wlib_clip_paste(buf, sizeof buf);
    for (u64 i = 0; i < n; ++i) {
        const u8 b = static_cast<u8>(buf[i]);
        // Paste stops at the first control byte other than a tab, so of two lines just the first
        // is taken. A tab does not end the paste but inserts nothing, as the line editor takes
        // bytes from 32 up.
        if (b < 32 && b != TK_KEY_TAB) break;
        // Going through the line editor byte by byte lets the first character replace a pending
        // selection and keeps the capacity limit.
        tk_line_edit_key(fd.text, TK_FIELD_BYTES, &fd.caret, b, false, &fd.select_all);
    }
    sync_node(fd);
}

void tk_paint_text_field(u64, UiContext* ctx, UiNode* node) {
    if (tk_node_offscreen(node)) return;
    const u64 index = scene_index_of(tk_scene(), node);
    const i64 slot = tk_field_of_node(index == SCENE_NONE ? TK_NONE : static_cast<i64>(index));
    if (slot < 0) return;
    TkField& fd = fields().slot[slot];
    EditBuffer e;
    // The edit buffer is a temporary view of the slot's bytes, built for this paint.
    edit_over(&e, fd.text, TK_FIELD_BYTES, fd.caret);
    tk_draw_field_text(ctx, node, &e, fields().caret_visible != 0);
    // The field's own placeholder, while its text is empty.
    const char* ph = static_cast<u64>(slot) < TK_PLACEHOLDERS ? g_placeholder[slot] : nullptr;
    if (ph == nullptr || fd.text[0] != 0) return;
    const double s24 = tk_scaled_f(24);
    // Centres the 24 dp label in the field, or aligns it with the top when the field is lower than
    // that.
    const double y = node->h > s24 ? node->y + (node->h - s24) / 2 : node->y;
    tk_draw_role_text(node->x + tk_scaled_f(14), y, node->w - tk_scaled_f(28), ph,
                      UI_PAL_TEXT_SECONDARY);
}

// Without a selection, text and caret are painted separately: the caret is moved to the end, the
// text is drawn with the caret off, and the position is restored. The caret is then drawn on top,
// 1 wide and in the palette text colour. Callers get the edit buffer back with its caret
// unchanged.
void tk_draw_field_text(UiContext* ctx, const UiNode* node, EditBuffer* edit, bool caret_on) {
    if (edit_has_selection(edit)) {
        tk_tf_paint(ctx, node, edit, caret_on, 0, 0, 0);
        return;
    }
    const u64 caret = edit_caret(edit), len = edit_len(edit);
    edit_set_selection(edit, len, len);
    tk_tf_paint(ctx, node, edit, false, 0, 0, 0);
    edit_set_selection(edit, caret, caret);
    if (!caret_on || !node_is_focused(node)) return;
    TkMeasureCtx mc;
    // tk_tf_paint sets the password flag on its own copy of the node, so a no-copy buffer must be
    // checked here as well for the caret to be measured against bullets.
    tk_tf_measure_ctx(&mc, ctx, node, node_is_password(node) || edit_no_copy(edit) != 0);
    const double x = tk_tf_text_x(ctx, node) + tk_tf_offset_x(&mc, edit, caret);
    double baseline = 0, top = 0, height = 0;
    tk_tf_line_box(ctx, node, &baseline, &top, &height);
    tk_services()->caret(ctx, tk_palette_word(UI_PAL_TEXT), x, top, height, 1);
}

void tk_draw_edit_field(double x, double y, double w, double h, char* text, u64 capacity, u64 caret,
                        bool focused, bool masked, bool reveal, bool caret_on, bool select_all) {
    UiContext* ctx = glimapp_ui();
    UiNode node;
    node_init(&node, 6);
    node_set_rect(&node, x, y, w, h);
    node_set_focused(&node, focused);
    EditBuffer e;
    if (masked && !reveal) {
        node_set_password(&node, true);
        char bullets[BULLET_FIELD_MAX + 1] = {};
        const u64 n =
            tk_services()->mask_password(text, text_len(text, capacity), bullets, BULLET_FIELD_MAX);
        // The caret counts bytes of the real text, while the buffer now holds bullets of 3 bytes.
        // A caret after "a" and a two-byte character, at byte 3, moves to byte 6.
        u64 c = tk_bullet_bytes(text, caret);
        // The bullet text is cut at its limit, so the converted caret may lie beyond it.
        if (c > n) c = n;
        edit_init(&e, reinterpret_cast<u8*>(bullets), BULLET_FIELD_MAX);
        edit_set_len(&e, n);
        if (select_all)
            edit_select_all(&e);
        else
            edit_set_selection(&e, c, c);
        tk_draw_field_text(ctx, &node, &e, caret_on);
        return;
    }
    edit_over(&e, text, capacity, caret);
    if (select_all) edit_select_all(&e);
    tk_draw_field_text(ctx, &node, &e, caret_on);
}

// Counts character starts in the first n bytes, 3 for each, and stops early at a NUL; null text
// gives 0.
u64 tk_bullet_bytes(const char* text, u64 n) {
    u64 b = 0;
    for (u64 i = 0; i < n && text != nullptr && text[i] != 0; ++i)
        if (is_lead(static_cast<u8>(text[i]))) b += 3;
    return b;
}

// Either flag switches on the other, so that the node's look and the buffer's copy rule agree.
// Neither is switched off here.
void tk_tf_sync_password(UiNode* node, EditBuffer* edit) {
    if (node_is_password(node)) edit_set_no_copy(edit, 1);
    if (edit_no_copy(edit) != 0) node_set_password(node, true);
}

// The context and node are borrowed, so the record must not outlive them.
void tk_tf_measure_ctx(TkMeasureCtx* out, UiContext* ctx, const UiNode* node, bool masked) {
    out->closure.fn = tk_tf_measure;
    out->ctx = ctx;
    out->node = node;
    out->masked = masked;
}

// Called back by the edit buffer with the measuring context as host. Masked text is turned into
// bullets before it is measured, otherwise caret and selection would drift from the drawn bullets.
double tk_tf_measure(void* host, const u8* data, u64 n, EditMeasure*) {
    const auto* mc = static_cast<const TkMeasureCtx*>(host);
    const double size = tk_tf_font_size(mc->ctx, mc->node);
    const char* text = reinterpret_cast<const char*>(data);
    if (!mc->masked) return tk_services()->measure(mc->ctx, mc->node, size, text, n);
    char bullets[MEASURE_BULLETS];
    const u64 b = tk_services()->mask_password(text, n, bullets, sizeof bullets);
    return tk_services()->measure(mc->ctx, mc->node, size, bullets, b);
}

double tk_tf_font_size(UiContext* ctx, const UiNode* node) {
    const Style* st = &node->style.base;
    const std::int64_t dp =
        (st->mask & STYLE_FONT_SIZE) != 0 ? st->font_size : ctx->theme->metrics[16];
    return static_cast<double>(ui_ctx_px(ctx, dp));
}

double tk_tf_pad_x(UiContext* ctx, const UiNode* node) {
    const Style* st = &node->style.base;
    // Labels have no padding by default and other kinds take the theme's; padding set in the style
    // overrides both.
    std::int64_t dp = node->kind == 1 ? 0 : ctx->theme->metrics[11];
    if ((st->mask & STYLE_PAD_X) != 0) dp = st->pad_x;
    return static_cast<double>(ui_ctx_px(ctx, dp));
}

double tk_tf_text_x(UiContext* ctx, const UiNode* node) {
    return node->x + tk_tf_pad_x(ctx, node);
}

double tk_tf_offset_x(TkMeasureCtx* mc, const EditBuffer* edit, u64 position) {
    // The context goes in twice, as the closure to call and as the host that the closure receives.
    return edit_measure_to(edit, position, &mc->closure, mc);
}

double tk_tf_caret_x(TkMeasureCtx* mc, const EditBuffer* edit, double text_x, double scroll) {
    return text_x + tk_tf_offset_x(mc, edit, edit_caret(edit)) - scroll;
}

// The top is cut to a whole pixel and the height rounded to the nearest: ascent 11.6 and descent
// 3.2 give 14.8 + 0.5, cut to 15.
void tk_tf_line_box(UiContext* ctx, const UiNode* node, double* baseline, double* top,
                    double* height) {
    const TkServices* sv = tk_services();
    const double size = tk_tf_font_size(ctx, node);
    const double a = sv->ascent(ctx, size), d = sv->descent(ctx, size);
    *baseline = sv->baseline_centred(ctx, node->y, node->h, size);
    *top = trunc_d(*baseline - a);
    *height = trunc_d(a + d + 0.5);
}

bool tk_tf_mark_geometry(TkMeasureCtx* mc, const EditBuffer* edit, double text_x, double text_end,
                         double scroll, double baseline, double* x, double* y, double* w,
                         double* h) {
    // Without a mark, or with the mark scrolled wholly out of the text area, the result is false
    // and the outputs are not written.
    if (!edit_has_mark(edit)) return false;
    double x0 = text_x + tk_tf_offset_x(mc, edit, edit_mark_start(edit)) - scroll;
    double x1 = text_x + tk_tf_offset_x(mc, edit, edit_mark_end(edit)) - scroll;
    if (x0 < text_x) x0 = text_x;
    if (x1 > text_end) x1 = text_end;
    if (x1 <= x0) return false;
    double t = static_cast<double>(ui_ctx_px(mc->ctx, mc->ctx->theme->metrics[4]));
    // Keeps the underline at least one pixel thick.
    if (t < 1) t = 1;
    *x = x0;
    *y = baseline + 2;
    *w = x1 - x0;
    *h = t;
    return true;
}

void tk_tf_draw_text(TkMeasureCtx* mc, const EditBuffer* edit, u64 from, u64 to,
                     std::uint32_t colour, double text_x, double text_end, double scroll,
                     double baseline) {
    if (to <= from) return;
    // The start is measured from the beginning of the text, so separately drawn runs join up. A
    // run starting at or beyond the right edge is dropped, and the remaining width is passed on as
    // the limit.
    const double x = text_x + tk_tf_offset_x(mc, edit, from) - scroll;
    if (x >= text_end) return;
    const char* run = reinterpret_cast<const char*>(edit_data(edit)) + from;
    u64 n = to - from;
    char bullets[BULLET_RUN_MAX];
    if (mc->masked) {
        n = tk_services()->mask_password(run, n, bullets, sizeof bullets);
        run = bullets;
    }
    tk_services()->draw(mc->ctx, mc->node, tk_tf_font_size(mc->ctx, mc->node), colour, run, n, x,
                        baseline, text_end - x);
}

void tk_tf_draw_selection(TkMeasureCtx* mc, const EditBuffer* edit, u64 from, u64 to, double text_x,
                          double text_end, double scroll, double top, double height,
                          std::uint32_t colour) {
    if (from >= to) return;
    double x0 = text_x + tk_tf_offset_x(mc, edit, from) - scroll;
    double x1 = text_x + tk_tf_offset_x(mc, edit, to) - scroll;
    // Clipped to the text area. With the area from 10 to 110 and scroll 20, a range measured 5 to
    // 50 would span -5 to 40 and is filled from 10 to 40.
    if (x0 < text_x) x0 = text_x;
    if (x1 > text_end) x1 = text_end;
    if (x1 <= x0) return;
    shape_fill_rect(mc->ctx->painter, colour, x0, top, x1 - x0, height);
}

void tk_tf_paint(UiContext* ctx, const UiNode* node_in, EditBuffer* edit, bool caret_on,
                 u64 hl_start, u64 hl_end, double scroll) {
    if (ctx == nullptr || ctx->painter == nullptr) return;
    // Painted from a copy, because the password flag may have to be set and the caller's node is
    // const.
    UiNode node = *node_in;
    tk_tf_sync_password(&node, edit);
    const TkServices* sv = tk_services();
    sv->paint_box(ctx, &node);
    const std::int32_t state = node_state(&node);
    const StyleValue def =
        style_palette(node_is_disabled(&node) ? UI_PAL_TEXT_DISABLED : UI_PAL_TEXT);
    std::uint32_t fg = 0;
    // A style colour that is neither palette nor literal falls back to the default, which is a
    // palette entry and therefore resolves.
    if (!tk_style_colour(ctx, style_text_for(&node.style, state, def), &fg))
        tk_style_colour(ctx, def, &fg);
    const std::uint32_t sel_bg = tk_palette_word(UI_PAL_SELECTION);
    const std::uint32_t sel_fg = tk_palette_word(UI_PAL_SELECTED_TEXT);
    const double pad = tk_tf_pad_x(ctx, &node);
    const double tx = node.x + pad, tend = node.x + node.w - pad;
    double baseline = 0, top = 0, height = 0;
    tk_tf_line_box(ctx, &node, &baseline, &top, &height);
    TkMeasureCtx mc;
    tk_tf_measure_ctx(&mc, ctx, &node, node_is_password(&node));
    const u64 ss = edit_sel_start(edit), se = edit_sel_end(edit), len = edit_len(edit);
    // Both backgrounds are filled before any text, so they lie beneath it.
    tk_tf_draw_selection(&mc, edit, ss, se, tx, tend, scroll, top, height, sel_bg);
    tk_tf_draw_selection(&mc, edit, hl_start, hl_end, tx, tend, scroll, top, height, sel_bg);
    // The first character start not left of the scroll position.
    u64 first = 0;
    // With characters 8 wide and scroll 10, the offsets 0 and 8 are passed over and drawing starts
    // at the third character, 6 pixels into the area.
    while (first < len && tk_tf_offset_x(&mc, edit, first) < scroll)
        first = edit_next_char(edit, first);
    u64 cs = ss, ce = se;
    // A highlight range takes the selected-text colour in place of the selection, though both
    // backgrounds are painted.
    if (hl_start < hl_end) {
        cs = hl_start;
        ce = hl_end;
    }
    // The clamps give first <= cs <= ce <= len, so the three runs below cover the visible text
    // once without overlap. With first 2, length 10 and selection 0 to 5, they are empty, 2 to 5
    // and 5 to 10.
    if (cs > len) cs = len;
    if (ce > len) ce = len;
    if (cs < first) cs = first;
    if (ce < first) ce = first;
    tk_tf_draw_text(&mc, edit, first, cs, fg, tx, tend, scroll, baseline);
    tk_tf_draw_text(&mc, edit, cs, ce, sel_fg, tx, tend, scroll, baseline);
    tk_tf_draw_text(&mc, edit, ce, len, fg, tx, tend, scroll, baseline);
    double mx = 0, my = 0, mw = 0, mh = 0;
    if (tk_tf_mark_geometry(&mc, edit, tx, tend, scroll, baseline, &mx, &my, &mw, &mh))
        shape_fill_rect(ctx->painter, fg, mx, my, mw, mh);
    if (caret_on && node_is_focused(&node)) {
        const double cx = tk_tf_caret_x(&mc, edit, tx, scroll);
        // One pixel of slack keeps a caret at either edge visible; one scrolled further out is not
        // drawn.
        if (cx >= tx - 1 && cx <= tend + 1) sv->caret(ctx, fg, cx, top, height, tk_scaled_f(1));
    }
    // Comes last, so the focus drawing lies over box, text and caret.
    sv->paint_focus(ctx, &node);
}

void tk_field_reset_state() {
    for (const char*& p : g_placeholder) p = nullptr;
}
