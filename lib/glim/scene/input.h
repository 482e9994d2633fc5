// The interaction state of the UI scene: which node of a borrowed UiNode array (plain
// or strided, as inside the scene's nodes) is hovered, pressed, focused or dragged; it
// writes the matching flag bits, changes values of activated or driven controls and
// remembers which nodes changed. Indexes are positions in the array; -1 is none.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/node.h"

// Result bits, combined with OR.
constexpr std::uint32_t INPUT_REPAINT = 1, INPUT_VALUE = 2, INPUT_ACTIVATED = 4, INPUT_FOCUS = 8;
// Dirty-list size and the overflow count (everything changed).
constexpr std::uint64_t INPUT_DIRTY_MAX = 6, INPUT_DIRTY_ALL = 255;
// Key codes of input_key.
constexpr std::int32_t INPUT_KEY_LEFT = 1, INPUT_KEY_RIGHT = 2, INPUT_KEY_HOME = 3,
                       INPUT_KEY_END = 4, INPUT_KEY_UP = 10, INPUT_KEY_DOWN = 11,
                       INPUT_KEY_PAGE_UP = 12, INPUT_KEY_PAGE_DOWN = 13;

// Does the point hit this node? Called with the hit context first.
using InputHitFn = bool (*)(void* context, const UiNode* node, double x, double y);

struct InputState {
    UiNode* nodes;  // borrowed
    std::uint64_t count;
    std::int64_t hovered;
    std::int64_t pressed;
    std::int64_t focused;
    std::int64_t dragged;
    void* hit_context;
    InputHitFn hit;
    std::uint64_t stride;  // bytes between nodes; 0 = consecutive UiNode records
    const std::int64_t* focus_order;
    std::uint64_t focus_order_count;
    std::int64_t dirty[INPUT_DIRTY_MAX];
    std::uint64_t dirty_count;  // 0..6, or 255 = overflow
    // The user id of the node that received focus, so that an owner that rebinds the
    // array can tell whether the focused index still designates the same widget.
    std::int32_t focused_user_id;
};

// No nodes, every index -1, the rectangle hit test.
InputState* input_init(InputState* state);
// The default hit test: node_hit (inside the rectangle and not disabled).
bool input_hit_rect(void* context, const UiNode* node, double x, double y);
void input_set_hit(InputState* state, void* context, InputHitFn hit);
bool input_hit(InputState* state, const UiNode* node, double x, double y);
// Binds a plain array; hover, press and drag are reset, the focus order cleared; the
// focused index stays.
void input_bind(InputState* state, UiNode* nodes, std::uint64_t count);
void input_bind_stride(InputState* state, UiNode* nodes, std::uint64_t count, std::uint64_t stride);
// The node at an index; callers check index < count first.
UiNode* input_node(const InputState* state, std::int64_t index);
std::int64_t input_pressed(const InputState* state);
std::int64_t input_focused(const InputState* state);
// The highest index whose hit test passes, -1 none.
std::int64_t input_hit_top(InputState* state, double x, double y);

std::uint32_t input_move(InputState* state, double x, double y);
std::uint32_t input_press(InputState* state, double x, double y);
std::uint32_t input_release(InputState* state, double x, double y);
std::uint32_t input_leave(InputState* state);
std::uint32_t input_cancel(InputState* state);
std::uint32_t input_activate(InputState* state, UiNode* node);
std::uint32_t input_set_focus(InputState* state, std::int64_t index);
std::uint32_t input_tab(InputState* state, bool backward);
std::uint32_t input_activate_focused(InputState* state);
std::uint32_t input_key(InputState* state, std::int32_t key);
std::int64_t input_radio_step(InputState* state, std::int64_t index, bool forward);
std::int64_t input_slider_value_at(const UiNode* node, double x, double y);
std::uint32_t input_drag_begin(InputState* state, std::int64_t index, double x, double y);
std::uint32_t input_drag(InputState* state, double x, double y);
std::uint32_t input_drag_end(InputState* state);
void input_dirty_add(InputState* state, std::int64_t index);
// Copies the six slots out, returns the count (0..6 or 255) and empties the list.
std::uint64_t input_dirty_take(InputState* state, std::int64_t out[INPUT_DIRTY_MAX]);

bool input_is_slider(const UiNode* node);
bool input_focusable(const UiNode* node);
