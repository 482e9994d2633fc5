/*
 * Turns pointer and key events into hover, press, focus and drag state over a borrowed node array
 * and reports the outcome as INPUT_ bits. Pointer handlers pick a node through input_hit_top, key
 * handlers start from the focused index; both write node flags and note changed indexes in the
 * dirty list. Call input_init first, then bind an array. A rebind keeps the focused index, which
 * may then be stale, so handlers check it before they reach for the node.
 */
#include "lib/glim/scene/input.h"

#include <cmath>

#include "lib/base/num.h"

namespace {

constexpr std::int32_t KIND_SWITCH = 3, KIND_CHECKBOX = 4, KIND_RADIO = 5, KIND_SLIDER = 7,
                       KIND_TAB = 11, KIND_SCROLLBAR = 14;

bool valid(const InputState* s, std::int64_t i) {
    return i >= 0 && static_cast<std::uint64_t>(i) < s->count;
}

bool is_radio(const InputState* s, std::int64_t i) {
    return input_node(s, i)->kind == KIND_RADIO;
}

// Grows outward from i to the ends of the unbroken stretch of radios around it; adjacency alone
// makes the group. With radios at 2, 3 and 4, each of them gives start 2 and end 4, both
// inclusive. The index i must be valid.
void radio_run(const InputState* s, std::int64_t i, std::int64_t* start, std::int64_t* end) {
    std::int64_t a = i, b = i;
    while (a > 0 && is_radio(s, a - 1)) --a;
    while (valid(s, b + 1) && is_radio(s, b + 1)) ++b;
    *start = a;
    *end = b;
}

// Tab step along an explicit focus order, which the caller has checked to be non-empty.
std::uint32_t tab_list(InputState* s, bool backward) {
    const std::uint64_t n = s->focus_order_count;
    std::uint64_t b = n;  // n = none
    // Without a break, the last position wins when an index is listed twice.
    for (std::uint64_t j = 0; j < n; ++j)
        if (s->focus_order[j] == s->focused) b = j;
    // With n = 3 and b = 0, forward tries positions 1, 2, 0 and backward 2, 1, 0. Adding n first
    // keeps the unsigned difference from wrapping below zero.
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint64_t pos;
        if (b == n)
            pos = backward ? n - 1 - i : i;
        else
            pos = backward ? (b + n - 1 - i) % n : (b + 1 + i) % n;
        const std::int64_t e = s->focus_order[pos];
        if (valid(s, e) && input_focusable(input_node(s, e))) return input_set_focus(s, e);
    }
    return 0;
}

}  // namespace

InputState* input_init(InputState* state) {
    state->nodes = nullptr;
    state->count = 0;
    state->hovered = state->pressed = state->focused = state->dragged = -1;
    state->hit_context = nullptr;
    // Must not be null, because input_hit calls it unchecked; input_set_hit keeps this rule by
    // restoring the default for null.
    state->hit = input_hit_rect;
    state->stride = 0;
    state->focus_order = nullptr;
    state->focus_order_count = 0;
    for (std::int64_t& d : state->dirty) d = -1;
    state->dirty_count = 0;
    state->focused_user_id = 0;
    return state;
}

bool input_hit_rect(void*, const UiNode* node, double x, double y) {
    return node_hit(node, x, y);
}

void input_set_hit(InputState* state, void* context, InputHitFn hit) {
    state->hit_context = context;
    state->hit = hit ? hit : input_hit_rect;
}

bool input_hit(InputState* state, const UiNode* node, double x, double y) {
    return state->hit(state->hit_context, node, x, y);
}

void input_bind(InputState* state, UiNode* nodes, std::uint64_t count) {
    state->nodes = nodes;
    // A null array gets count 0, so the index checks fail and nothing is dereferenced.
    state->count = nodes ? count : 0;
    state->hovered = state->pressed = state->dragged = -1;
    state->stride = 0;
    state->focus_order = nullptr;
    state->focus_order_count = 0;
}

void input_bind_stride(InputState* state, UiNode* nodes, std::uint64_t count,
                       std::uint64_t stride) {
    // input_bind resets the stride, so the real one is stored after it.
    input_bind(state, nodes, count);
    state->stride = stride;
}

UiNode* input_node(const InputState* state, std::int64_t index) {
    const std::uint64_t step = state->stride ? state->stride : sizeof(UiNode);
    return reinterpret_cast<UiNode*>(reinterpret_cast<char*>(state->nodes) +
                                     static_cast<std::uint64_t>(index) * step);
}

std::int64_t input_pressed(const InputState* state) {
    return state->pressed;
}

std::int64_t input_focused(const InputState* state) {
    return state->focused;
}

std::int64_t input_hit_top(InputState* state, double x, double y) {
    // Counts down without taking the unsigned index below zero: count 3 visits 2, 1, 0 and count 0
    // visits nothing. Later nodes win, so they act as lying on top.
    for (std::uint64_t i = state->count; i-- > 0;) {
        const auto idx = static_cast<std::int64_t>(i);
        if (input_hit(state, input_node(state, idx), x, y)) return idx;
    }
    return -1;
}

std::uint32_t input_move(InputState* state, double x, double y) {
    // During a drag the pointer drives the slider and hover stays as it was.
    if (state->dragged != -1) return input_drag(state, x, y);
    const std::int64_t t = input_hit_top(state, x, y);
    if (t == state->hovered) return 0;
    bool changed = false;
    if (valid(state, state->hovered)) {
        node_set_hover(input_node(state, state->hovered), false);
        input_dirty_add(state, state->hovered);
        changed = true;
    }
    if (t != -1) {
        input_dirty_add(state, t);
        node_set_hover(input_node(state, t), true);
        changed = true;
    }
    state->hovered = t;
    // The pressed flag follows the pointer: moving off the pressed node clears it and coming back
    // sets it again, while the pressed index stays.
    if (valid(state, state->pressed)) {
        node_set_pressed(input_node(state, state->pressed), t == state->pressed);
        input_dirty_add(state, state->pressed);
        return INPUT_REPAINT;
    }
    return changed ? INPUT_REPAINT : 0;
}

// Presses and focuses the top node, whatever its kind; a slider also starts a drag and jumps to
// the point. A press on empty space removes the focus.
std::uint32_t input_press(InputState* state, double x, double y) {
    const std::int64_t t = input_hit_top(state, x, y);
    if (t == -1) {
        if (state->focused == -1) return INPUT_REPAINT;
        input_set_focus(state, -1);
        return INPUT_FOCUS | INPUT_REPAINT;
    }
    UiNode* n = input_node(state, t);
    node_set_pressed(n, true);
    input_dirty_add(state, t);
    state->pressed = t;
    std::uint32_t r = input_set_focus(state, t) | INPUT_REPAINT;
    if (input_is_slider(n)) r |= input_drag_begin(state, t, x, y);
    return r;
}

// Ends a drag, then activates the pressed node if the point still hits it. That one node is asked,
// not the topmost, so a node above it does not block the activation.
std::uint32_t input_release(InputState* state, double x, double y) {
    std::uint32_t r = state->dragged != -1 ? INPUT_REPAINT : 0;
    state->dragged = -1;
    if (state->pressed == -1) return r;
    const std::int64_t p = state->pressed;
    state->pressed = -1;
    r |= INPUT_REPAINT;
    if (!valid(state, p)) return r;
    UiNode* n = input_node(state, p);
    node_set_pressed(n, false);
    input_dirty_add(state, p);
    if (input_hit(state, n, x, y)) r |= INPUT_ACTIVATED | input_activate(state, n);
    return r;
}

// Clears the pressed flag but keeps the pressed index, so a pointer that returns over the node
// before the release shows it pressed again.
std::uint32_t input_leave(InputState* state) {
    bool cleared = false;
    if (valid(state, state->hovered)) {
        node_set_hover(input_node(state, state->hovered), false);
        input_dirty_add(state, state->hovered);
        cleared = true;
    }
    state->hovered = -1;
    if (valid(state, state->pressed)) {
        input_dirty_add(state, state->pressed);
        node_set_pressed(input_node(state, state->pressed), false);
        return INPUT_REPAINT;
    }
    return cleared ? INPUT_REPAINT : 0;
}

// Unlike input_leave, this forgets the pressed index and the drag, so a following release
// activates nothing. A value already changed by the drag is not restored.
std::uint32_t input_cancel(InputState* state) {
    bool cleared = false;
    if (valid(state, state->pressed)) {
        input_dirty_add(state, state->pressed);
        node_set_pressed(input_node(state, state->pressed), false);
        cleared = true;
    }
    state->pressed = -1;
    if (state->dragged != -1) {
        state->dragged = -1;
        cleared = true;
    }
    return cleared ? INPUT_REPAINT : 0;
}

// Changes the value or checked flag of this one node and returns INPUT_VALUE, or 0 for other
// kinds. Callers add INPUT_ACTIVATED and INPUT_REPAINT themselves.
std::uint32_t input_activate(InputState*, UiNode* node) {
    switch (node->kind) {
        case KIND_SWITCH:
        case KIND_CHECKBOX:
            node->value = node->value == 0 ? 1 : 0;
            node_set_checked(node, node->value != 0);
            return INPUT_VALUE;
        case KIND_RADIO:
            node->value = 1;
            node_set_checked(node, true);
            return INPUT_VALUE;
        case KIND_TAB:
            node_set_checked(node, true);
            return INPUT_VALUE;
        default:
            return 0;
    }
}

// Moves the focused flag from the old node to the new one; -1 clears the focus. The kind is not
// checked here, so tab movement tests input_focusable before calling.
std::uint32_t input_set_focus(InputState* state, std::int64_t index) {
    if (index == state->focused) return 0;
    if (valid(state, state->focused)) {
        input_dirty_add(state, state->focused);
        node_set_focused(input_node(state, state->focused), false);
    }
    input_dirty_add(state, index);
    state->focused_user_id = 0;
    if (valid(state, index)) {
        UiNode* n = input_node(state, index);
        // The old node has already lost its flag, so a disabled target leaves no focus at all.
        if (node_is_disabled(n)) {
            index = -1;
        } else {
            node_set_focused(n, true);
            state->focused_user_id = n->user_id;
        }
    }
    state->focused = index;
    return INPUT_FOCUS | INPUT_REPAINT;
}

std::uint32_t input_tab(InputState* state, bool backward) {
    if (state->count == 0) return 0;
    if (state->focus_order && state->focus_order_count > 0) return tab_list(state, backward);
    const std::uint64_t n = state->count;
    const bool none = state->focused < 0;
    // The focus survives a rebind and can exceed the new count: with 4 nodes, an index of 6
    // continues from 2.
    const std::uint64_t c = none ? 0 : static_cast<std::uint64_t>(state->focused) % n;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint64_t cand;
        if (none)
            cand = backward ? n - 1 - i : i;
        else
            cand = backward ? (c + n - 1 - i) % n : (c + 1 + i) % n;
        const auto idx = static_cast<std::int64_t>(cand);
        if (input_focusable(input_node(state, idx))) return input_set_focus(state, idx);
    }
    return 0;
}

std::uint32_t input_activate_focused(InputState* state) {
    if (!valid(state, state->focused)) return 0;
    UiNode* n = input_node(state, state->focused);
    if (node_is_disabled(n)) return 0;
    return input_activate(state, n) | INPUT_ACTIVATED | INPUT_REPAINT;
}

// Returns 0 when the focused control has no use for the key; input_ctl_nav then tries to scroll a
// view instead.
std::uint32_t input_key(InputState* state, std::int32_t key) {
    if (!valid(state, state->focused)) return 0;
    UiNode* n = input_node(state, state->focused);
    if (node_is_disabled(n)) return 0;
    if (input_is_slider(n)) {
        const std::int64_t v = n->value;
        std::int64_t nv;
        switch (key) {
            case INPUT_KEY_LEFT:
            case INPUT_KEY_DOWN:
                nv = v - 10;
                break;
            case INPUT_KEY_RIGHT:
            case INPUT_KEY_UP:
                nv = v + 10;
                break;
            case INPUT_KEY_PAGE_UP:
                nv = v + 100;
                break;
            case INPUT_KEY_PAGE_DOWN:
                nv = v - 100;
                break;
            case INPUT_KEY_HOME:
                nv = 0;
                break;
            case INPUT_KEY_END:
                nv = 1000;
                break;
            default:
                return 0;
        }
        // Values far outside 0..1000 must not overflow on the way.
        if (v < -1000000 || v > 1000000) nv = v < 0 ? 0 : 1000;
        // Right at 995 gives 1005, cut to 1000; the next Right changes nothing and returns 0.
        if (nv < 0) nv = 0;
        if (nv > 1000) nv = 1000;
        if (nv == v) return 0;
        n->value = nv;
        return INPUT_VALUE | INPUT_REPAINT;
    }
    if (n->kind == KIND_RADIO) {
        bool forward;
        if (key == INPUT_KEY_LEFT || key == INPUT_KEY_UP)
            forward = false;
        else if (key == INPUT_KEY_RIGHT || key == INPUT_KEY_DOWN)
            forward = true;
        else
            return 0;
        const std::int64_t next = input_radio_step(state, state->focused, forward);
        if (next == state->focused) return 0;
        std::int64_t a, b;
        radio_run(state, next, &a, &b);
        // The run is cleared before the activation, since input_activate sets just its own node;
        // the reverse order would wipe the new choice.
        for (std::int64_t i = a; i <= b; ++i) {
            UiNode* r = input_node(state, i);
            r->value = 0;
            node_set_checked(r, false);
        }
        const std::uint32_t act = input_activate(state, input_node(state, next));
        return act | input_set_focus(state, next) | INPUT_REPAINT;
    }
    return 0;
}

// Finds the next enabled radio in the run, wrapping at its ends: in a run 2 to 4, forward from 4
// tries 2, 3, then 4. The index comes back unchanged when no other one is enabled.
std::int64_t input_radio_step(InputState* state, std::int64_t index, bool forward) {
    if (!valid(state, index)) return index;
    std::int64_t a, b;
    radio_run(state, index, &a, &b);
    std::int64_t cur = index;
    for (std::int64_t k = 0; k <= b - a; ++k) {
        if (forward)
            cur = cur < b ? cur + 1 : a;
        else
            cur = cur > a ? cur - 1 : b;
        if (!node_is_disabled(input_node(state, cur))) return cur;
    }
    return index;
}

// Maps a point to 0..1000 along the longer side. Half the thickness is left out at each end, so
// the travel is length minus thickness: with w 220 and h 20, a point 60 from the left gives (60 -
// 10) * 1000 / 200 = 250.
std::int64_t input_slider_value_at(const UiNode* node, double x, double y) {
    const double w = node->w, h = node->h;
    double q;
    if (h > w) {
        const double d = h - w;
        if (!(d > 0)) return 0;
        q = (y - node->y - w / 2) * 1000.0 / d;
    } else {
        const double d = w - h;
        // A square has no travel. The negated test also catches a NaN size before the division.
        if (!(d > 0)) return 0;
        q = (x - node->x - h / 2) * 1000.0 / d;
    }
    std::int64_t v = num_f64_to_i64(std::trunc(q));
    if (v < 0) v = 0;
    if (v > 1000) v = 1000;
    return v;
}

std::uint32_t input_drag_begin(InputState* state, std::int64_t index, double x, double y) {
    state->dragged = index;
    return input_drag(state, x, y);
}

// There is no hit test, so the drag goes on outside the node, with the value held at the nearer
// end.
std::uint32_t input_drag(InputState* state, double x, double y) {
    if (!valid(state, state->dragged)) return 0;
    UiNode* n = input_node(state, state->dragged);
    const std::int64_t v = input_slider_value_at(n, x, y);
    if (v == n->value) return 0;
    n->value = v;
    return INPUT_VALUE | INPUT_REPAINT;
}

std::uint32_t input_drag_end(InputState* state) {
    const bool was = state->dragged != -1;
    state->dragged = -1;
    return was ? INPUT_REPAINT : 0;
}

// Keeps up to six distinct indexes and ignores negative ones, so callers may pass -1. A seventh
// switches the count to INPUT_DIRTY_ALL, which stays until the next take.
void input_dirty_add(InputState* state, std::int64_t index) {
    if (index < 0) return;
    if (state->dirty_count == INPUT_DIRTY_ALL) return;
    for (std::uint64_t j = 0; j < state->dirty_count; ++j)
        if (state->dirty[j] == index) return;
    if (state->dirty_count == INPUT_DIRTY_MAX) {
        state->dirty_count = INPUT_DIRTY_ALL;
        return;
    }
    state->dirty[state->dirty_count++] = index;
}

std::uint64_t input_dirty_take(InputState* state, std::int64_t out[INPUT_DIRTY_MAX]) {
    // Slots past the count hold old entries, and after an overflow the six slots are not the full
    // set.
    for (std::uint64_t j = 0; j < INPUT_DIRTY_MAX; ++j) out[j] = state->dirty[j];
    const std::uint64_t c = state->dirty_count;
    state->dirty_count = 0;
    return c;
}

bool input_is_slider(const UiNode* node) {
    return node->kind == KIND_SLIDER || node->kind == KIND_SCROLLBAR;
}

// Kinds that are not listed take focus, so a new passive kind has to be added to the cases.
bool input_focusable(const UiNode* node) {
    if (node_is_disabled(node)) return false;
    switch (node->kind) {
        case 0:
        case 1:
        case 8:
        case 15:
        case 16:
        case 20:
        case 21:
        case 22:
            return false;
        default:
            return true;
    }
}
