// The closures of the widget kinds and their registration with wlib's kind table.
#include "lib/wlib/widgets/wlib_widgets.h"

#include <cstdint>

#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/widgets/wlib_editor.h"
#include "lib/wlib/widgets/wlib_editor_paint.h"
#include "lib/wlib/widgets/wlib_field.h"
#include "lib/wlib/widgets/wlib_graphic.h"
#include "lib/wlib/widgets/wlib_list.h"
#include "lib/wlib/widgets/wlib_photo.h"
#include "lib/wlib/widgets/wlib_tab.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_widget.h"

namespace {

using u64 = std::uint64_t;

// A kind whose only operation is painting.
template <void (*Paint)(u64)>
u64 paint_only(u64 op, u64 wd, u64, u64, u64, const WlibKindHook*) {
    // The painter is a template argument, so each instance is a plain function with the signature
    // the hook expects and needs no stored data. Every other operation answers 0.
    if (op == WLIB_OP_PAINT) Paint(wd);
    return 0;
}

// For WLIB_OP_PLACE_H, a is the width to wrap at and the result is the height needed.
u64 label_op(u64 op, u64 wd, u64 a, u64, u64, const WlibKindHook*) {
    if (op == WLIB_OP_PAINT) wlib_paint_label(wd);
    if (op == WLIB_OP_PLACE_H) return wlib_label_wrap_height(wd, a);
    return 0;
}

// The meaning of a depends on the operation: the position to test for the eye, the argument of the
// caret lookup, or the key. Unsupported operations answer 0, the same as a miss.
u64 field_op(u64 op, u64 wd, u64 a, u64, u64, const WlibKindHook*) {
    switch (op) {
        case WLIB_OP_PAINT:
            wlib_paint_text_field(wd);
            return 0;
        case WLIB_OP_EYE_HIT:
            return wlib_field_eye_hit(wd, a) ? 1 : 0;
        case WLIB_OP_EYE_TOGGLE:
            wlib_field_toggle_eye(wd, !wlib_field_revealed(wd));
            return 0;
        case WLIB_OP_CARET_X:
            return wlib_field_caret_x(wd, a);
        case WLIB_OP_KEY:
            return wlib_field_key(wd, a);
        default:
            return 0;
    }
}

// Shared by lists and tables. Toggling changes one row and leaves the others alone, extending goes
// through wlib_list_select_range without setting an anchor here, and an unknown mode changes
// nothing.
void select(u64 wd, u64 row, u64 mode) {
    switch (mode) {
        case WLIB_SELECT_TOGGLE:
            wlib_list_set_selected(wd, row, !wlib_list_is_selected(wd, row));
            wlib_list_set_anchor(wd, row);
            break;
        case WLIB_SELECT_EXTEND:
            wlib_list_select_range(wd, row);
            break;
        case WLIB_SELECT_ANCHOR:
            // The old selection is cleared first; doing it after the next call would drop the
            // clicked row as well.
            wlib_list_clear_selection(wd);
            wlib_list_set_selected(wd, row, true);
            wlib_list_set_anchor(wd, row);
            break;
        default:
            break;
    }
}

u64 list_op(u64 op, u64 wd, u64 a, u64 b, u64, const WlibKindHook*) {
    if (op == WLIB_OP_PAINT) wlib_paint_list(wd);
    if (op == WLIB_OP_SELECT) select(wd, a, b);
    return 0;
}

// Selection works as for lists, but a table also answers WLIB_OP_ITEM_AT, with a column found from
// a alone.
u64 table_op(u64 op, u64 wd, u64 a, u64 b, u64, const WlibKindHook*) {
    if (op == WLIB_OP_PAINT) wlib_paint_table(wd);
    if (op == WLIB_OP_SELECT) select(wd, a, b);
    if (op == WLIB_OP_ITEM_AT) return wlib_table_column_at(wd, a);
    return 0;
}

// WLIB_OP_PLACE_H takes a width in a, while WLIB_OP_ITEM_AT takes a window point in a and b. A
// point outside the tabs gives MAXWD, since 0 is the first tab.
u64 tabs_op(u64 op, u64 wd, u64 a, u64 b, u64, const WlibKindHook*) {
    if (op == WLIB_OP_PAINT) wlib_paint_tabs(wd);
    if (op == WLIB_OP_PLACE_H) return wlib_tabs_height(wd, a);
    if (op == WLIB_OP_ITEM_AT) return wlib_tab_at(wd, a, b);
    return 0;
}

// Unpacks the widget words for a painter that takes plain values, so that paint_only can use it.
// WD_K10 is passed before WD_K9.
void paint_scrollbar_kind(u64 wd) {
    wlib_paint_scrollbar(wlib_wd_get(wd, WD_X), wlib_wd_get(wd, WD_Y), wlib_wd_get(wd, WD_H),
                         wlib_wd_get(wd, WD_VALUE), wlib_wd_get(wd, WD_K10),
                         wlib_wd_get(wd, WD_K9));
}

// For press and drag, a and b are the pointer position in window pixels.
u64 photo_op(u64 op, u64 wd, u64 a, u64 b, u64, const WlibKindHook*) {
    if (op == WLIB_OP_PAINT) wlib_paint_photo(wd);
    if (op == WLIB_OP_PRESS) wlib_photo_press(wd, a, b);
    if (op == WLIB_OP_DRAG) wlib_photo_drag(wd, a, b);
    return 0;
}

// WLIB_OP_VALUE_AT passes the position in a to wlib_slider_drag and returns its result.
u64 slider_op(u64 op, u64 wd, u64 a, u64, u64, const WlibKindHook*) {
    if (op == WLIB_OP_PAINT) wlib_paint_slider(wd);
    if (op == WLIB_OP_VALUE_AT) return wlib_slider_drag(wd, a);
    return 0;
}

// The third argument, c, is used by the press only. Keys are the one operation whose result is
// passed back.
u64 editor_op(u64 op, u64 wd, u64 a, u64 b, u64 c, const WlibKindHook*) {
    switch (op) {
        case WLIB_OP_PAINT:
            wlib_editor_paint(wd);
            return 0;
        case WLIB_OP_PRESS:
            wlib_editor_press(wd, a, b, c);
            return 0;
        case WLIB_OP_DRAG:
            wlib_editor_drag(wd, a, b);
            return 0;
        case WLIB_OP_KEY:
            return wlib_editor_key(wd, a);
        default:
            return 0;
    }
}

struct KindEntry {
    u64 kind;
    WlibKindHook hook;
};
// The table must outlive the registration, because the kind table is given pointers to these
// hooks. Each entry names its own kind, so the order is free.
constexpr KindEntry KINDS[] = {
    {WK_LABEL, {label_op}},
    {WK_BUTTON, {paint_only<wlib_paint_button>}},
    {WK_CHECKBOX, {paint_only<wlib_paint_checkbox>}},
    {WK_TEXT_FIELD, {field_op}},
    {WK_LIST, {list_op}},
    {WK_TABLE, {table_op}},
    {WK_TABS, {tabs_op}},
    {WK_BAR, {paint_only<wlib_paint_bar>}},
    {WK_DROPDOWN, {paint_only<wlib_paint_dropdown>}},
    {WK_SEPARATOR, {paint_only<wlib_paint_separator>}},
    {WK_SCROLLBAR, {paint_only<paint_scrollbar_kind>}},
    {WK_TILE, {paint_only<wlib_tile_paint>}},
    {WK_CARD, {paint_only<wlib_paint_card>}},
    {WK_CHART, {paint_only<wlib_chart_paint>}},
    {WK_PHOTO, {photo_op}},
    {WK_SLIDER, {slider_op}},
    {WK_CODE_EDITOR, {editor_op}},
};

}  // namespace

void wlib_widgets_install() {
    // The loop variable has to be a reference: with a copy, the registered address would point to
    // a local that is gone after the step.
    for (const KindEntry& k : KINDS) wlib_kind_set_hook(k.kind, &k.hook);
}

// wlib_reset_state does not call this function, so a test that wants a fresh start for both the
// tables and the widget kinds calls the two of them.
void wlib_widgets_reset_state() {
    wlib_controls_reset_state();
    wlib_field_reset_state();
    wlib_tab_reset_state();
    wlib_photo_reset_state();
    wlib_editor_reset_state();
}
