// Single-line text fields. A field's text lives in a registry of 24 slots keyed by widget
// id, so it survives every scene rebuild; the scene node only shows it. Here: the
// registry, the builder and text accessors, the line editor that applies keys, caret
// placement by pointer, copy, cut and paste through the clipboard, and the text-field
// painter with its caret, selection, composition underline and password bullets.
//
// Text is UTF-8, at most 255 bytes, NUL-terminated; a multi-byte character arrives as
// one key event per byte. Key 1 selects all of a field's text (kept per field): the next
// key replaces or keeps the whole text, copy and cut act only then.
#pragma once

#include <cstdint>

#include "lib/glim/app/tk_state.h"
#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/unicode/edit.h"

// Key codes the fields and the line editor act on.
constexpr std::uint64_t TK_KEY_SELECT_ALL = 1, TK_KEY_COPY = 3, TK_KEY_BACKSPACE = 8,
                        TK_KEY_TAB = 9, TK_KEY_ENTER = 13, TK_KEY_PASTE = 22, TK_KEY_CUT = 24,
                        TK_KEY_ESCAPE = 27, TK_KEY_DEL = 127, TK_KEY_UP = 257, TK_KEY_DOWN = 258,
                        TK_KEY_LEFT = 259, TK_KEY_RIGHT = 260, TK_KEY_HOME = 261, TK_KEY_END = 262,
                        TK_KEY_DELETE = 265, TK_KEY_BACKTAB = 267;

// Registry and builder.
std::int64_t tk_text_field(std::int64_t parent, std::uint64_t id, std::uint64_t width,
                           const char* text);
void tk_set_field_text(std::uint64_t id, const char* text);
// The live text of the field, or null when the id has no slot.
const char* tk_field_text(std::uint64_t id);
void tk_set_placeholder(std::uint64_t id, const char* text);
std::int64_t tk_field_slot(std::uint64_t id);
std::int64_t tk_field_of_node(std::int64_t node);
char* tk_field_buffer(std::int64_t slot);
std::uint64_t tk_field_caret(std::int64_t slot);

// The line editor: one key applied to a NUL-terminated buffer of `capacity` bytes
// (text at most capacity - 1 bytes) and its caret. *select_all is the buffer's own
// select-all state (key 1 sets it, every other key clears it).
void tk_line_edit_key(char* buffer, std::uint64_t capacity, std::uint64_t* caret, std::uint64_t key,
                      bool no_copy, std::uint8_t* select_all);
bool tk_select_all_pending(std::int64_t slot);
void tk_clear_select_all(std::int64_t slot);

// Input routed by the step.
void tk_field_pointer(std::int64_t x, std::int64_t y);
// A key for the field in the slot: the field's widget id for Enter, else 0.
std::uint64_t tk_field_key(std::int64_t slot, std::uint64_t key);
void tk_copy_field(std::int64_t slot, bool cut);
void tk_paste_field(std::int64_t slot);
// Makes the caret visible, restarts its blink time and requests a repaint.
void tk_caret_restart();

// Painting.
void tk_paint_text_field(std::uint64_t user, UiContext* ctx, UiNode* node);
void tk_draw_field_text(UiContext* ctx, const UiNode* node, EditBuffer* edit, bool caret_on);
void tk_draw_edit_field(double x, double y, double w, double h, char* text, std::uint64_t capacity,
                        std::uint64_t caret, bool focused, bool masked, bool reveal, bool caret_on,
                        bool select_all);
// 3 bytes per UTF-8 lead byte among the first n bytes: the bullet-text offset of byte n.
std::uint64_t tk_bullet_bytes(const char* text, std::uint64_t n);

// The text-field painter and its parts (x values in pixels).
struct TkMeasureCtx {
    EditMeasure closure;  // tk_tf_measure
    UiContext* ctx;
    const UiNode* node;
    bool masked;
};
void tk_tf_paint(UiContext* ctx, const UiNode* node, EditBuffer* edit, bool caret_on,
                 std::uint64_t hl_start, std::uint64_t hl_end, double scroll);
void tk_tf_measure_ctx(TkMeasureCtx* out, UiContext* ctx, const UiNode* node, bool masked);
double tk_tf_measure(void* host, const std::uint8_t* data, std::uint64_t n, EditMeasure* self);
double tk_tf_font_size(UiContext* ctx, const UiNode* node);
double tk_tf_pad_x(UiContext* ctx, const UiNode* node);
double tk_tf_text_x(UiContext* ctx, const UiNode* node);
double tk_tf_offset_x(TkMeasureCtx* mc, const EditBuffer* edit, std::uint64_t position);
double tk_tf_caret_x(TkMeasureCtx* mc, const EditBuffer* edit, double text_x, double scroll);
void tk_tf_line_box(UiContext* ctx, const UiNode* node, double* baseline, double* top,
                    double* height);
// The composition underline's rectangle; false without a marked range or when it is
// clipped away.
bool tk_tf_mark_geometry(TkMeasureCtx* mc, const EditBuffer* edit, double text_x, double text_end,
                         double scroll, double baseline, double* x, double* y, double* w,
                         double* h);
void tk_tf_draw_text(TkMeasureCtx* mc, const EditBuffer* edit, std::uint64_t from, std::uint64_t to,
                     std::uint32_t colour, double text_x, double text_end, double scroll,
                     double baseline);
void tk_tf_draw_selection(TkMeasureCtx* mc, const EditBuffer* edit, std::uint64_t from,
                          std::uint64_t to, double text_x, double text_end, double scroll,
                          double top, double height, std::uint32_t colour);
void tk_tf_sync_password(UiNode* node, EditBuffer* edit);

void tk_field_reset_state();
