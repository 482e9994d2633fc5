/*
 * Routes pointer, wheel, key and character events into a scene and tracks what must be repainted.
 * An embedded receiver that wants input is asked first; a pointer event then goes to scroll bars,
 * the InputState and the pointer hook, while a key goes to the focused control before it scrolls a
 * view. InputState results pass through input_ctl_apply, which sets the repaint flag and the
 * damage. Call input_ctl_init first, input_ctl_sync after the nodes are rebuilt, and
 * input_ctl_end_frame once a frame is painted, because it clears the damage.
 */
#include "lib/glim/scene/input_ctl.h"

#include "lib/glim/scene/anim.h"
#include "lib/glim/scene/scroll.h"

namespace {

// Do-nothing defaults, so the hook structs hold callable pointers before an owner installs its
// own.
bool pointer_hook_none(std::uint64_t, std::int32_t, double, double) {
    return false;
}
bool item_hook_none(std::uint64_t, std::uint64_t, std::int32_t, std::uint32_t, double, double,
                    double) {
    return false;
}
bool wants_none(std::uint64_t) {
    return false;
}
std::uint32_t embedded_pointer_none(std::uint64_t, std::int32_t, std::int32_t, std::uint64_t,
                                    double, double) {
    return 0;
}
std::uint32_t embedded_key_none(std::uint64_t, std::int32_t, std::uint32_t, std::uint64_t) {
    return 0;
}
std::uint32_t embedded_char_none(std::uint64_t, std::uint32_t, std::uint32_t, std::uint64_t) {
    return 0;
}
std::int64_t spare_zero(std::uint64_t) {
    return 0;
}
std::int64_t spare_minus_one(std::uint64_t) {
    return -1;
}
void spare_nothing(std::uint64_t) {}

bool index_valid(const InputState* s, std::int64_t i) {
    return i >= 0 && static_cast<std::uint64_t>(i) < s->count;
}

// Null when the id is not a scroll node, which lets callers test whether a remembered id still
// names one after a rebuild.
ScrollView* scroll_of(const SceneInput* ctl, std::uint64_t id) {
    if (scene_kind(ctl->scene, id) != SCENE_SCROLL) return nullptr;
    return scene_scroll_view(ctl->scene, id);
}

// An event with both bits set was used by the receiver but still goes on to the scene.
bool consumed(std::uint32_t r) {
    return (r & EMBED_CONSUMED) && !(r & EMBED_PASS_ON);
}

}  // namespace

SceneInput* input_ctl_init(SceneInput* ctl, Scene* scene, UiContext* ui) {
    *ctl = SceneInput{};
    ctl->scene = scene;
    ctl->ui = ui;
    // input_init empties the node binding, so scene_bind_input has to run after it.
    input_init(&ctl->input);
    ctl->repaint = 1;
    ui_damage_init(&ctl->damage);
    ctl->dragged_bar = SCENE_NONE;
    ctl->last_scroll = SCENE_NONE;
    ctl->last_activated = SCENE_NONE;
    ctl->pointer_hook = InputPointerHook{pointer_hook_none, 0, 0};
    ctl->item_hook = InputItemHook{item_hook_none, 0, 0};
    ctl->embedded = InputEmbedded{0,
                                  wants_none,
                                  embedded_pointer_none,
                                  embedded_key_none,
                                  embedded_char_none,
                                  spare_zero,
                                  spare_minus_one,
                                  spare_nothing,
                                  0};
    ctl->spare = InputSpareHooks{0, spare_zero, spare_minus_one, 0};
    ui_clock_init(&ctl->clock, 60);
    ctl->coalesce_stamp = -1;
    scene_bind_input(scene, &ctl->input);
    return ctl;
}

void input_ctl_sync(SceneInput* ctl) {
    InputState* s = &ctl->input;
    scene_bind_input(ctl->scene, s);
    if (s->focused == -1) return;
    // Node indexes do not survive a rebuild: keep the focus only where the same widget
    // (by its non-zero user id) still sits at the focused index.
    if (index_valid(s, s->focused) && s->focused_user_id != 0) {
        UiNode* n = input_node(s, s->focused);
        if (n->user_id == s->focused_user_id && !node_is_disabled(n)) {
            node_set_focused(n, true);
            return;
        }
    }
    // Written directly instead of through input_set_focus, which would clear the flag on whatever
    // node now sits at the old index.
    s->focused = -1;
    s->focused_user_id = 0;
    input_ctl_repaint_all(ctl);
}

Scene* input_ctl_scene(const SceneInput* ctl) {
    return ctl->scene;
}
UiContext* input_ctl_ui(const SceneInput* ctl) {
    return ctl->ui;
}
InputState* input_ctl_state(SceneInput* ctl) {
    return &ctl->input;
}

void input_ctl_repaint_all(SceneInput* ctl) {
    ctl->repaint = 1;
    ui_damage_all(&ctl->damage);
}

void input_ctl_invalidate(SceneInput* ctl) {
    input_ctl_repaint_all(ctl);
}

// Turns the dirty indexes into damage rectangles. An overflow, a stale index or a node without
// painted bounds widens this to full damage, since a smaller area could leave old pixels on
// screen. The list is emptied in each case.
void input_ctl_damage_changed(SceneInput* ctl) {
    std::int64_t list[INPUT_DIRTY_MAX];
    const std::uint64_t c = input_dirty_take(&ctl->input, list);
    if (c == INPUT_DIRTY_ALL) {
        ui_damage_all(&ctl->damage);
        return;
    }
    for (std::uint64_t i = 0; i < c && i < INPUT_DIRTY_MAX; ++i) {
        double x0, y0, x1, y1;
        std::uint64_t id = SCENE_NONE;
        if (index_valid(&ctl->input, list[i]))
            id = scene_index_of(ctl->scene, input_node(&ctl->input, list[i]));
        if (id == SCENE_NONE || !scene_painted_bounds(ctl->scene, id, &x0, &y0, &x1, &y1)) {
            ui_damage_all(&ctl->damage);
            return;
        }
        ui_damage_add(&ctl->damage, x0, y0, x1, y1);
    }
}

// Hover, press and focus changes damage just the nodes they touched; a value change or activation
// damages everything, since slider values change without dirty entries. INPUT_REPAINT |
// INPUT_FOCUS, 1 | 8, takes the partial route and 1 | 2 the full one. On the full route the dirty
// entries stay listed until a later partial one takes them.
void input_ctl_apply(SceneInput* ctl, std::uint32_t bits) {
    if (!(bits & INPUT_REPAINT)) return;
    ctl->repaint = 1;
    if (bits & (INPUT_VALUE | INPUT_ACTIVATED))
        ui_damage_all(&ctl->damage);
    else
        input_ctl_damage_changed(ctl);
}

std::uint32_t input_ctl_pointer_hook(SceneInput* ctl, std::int32_t kind, double a, double b) {
    const InputPointerHook* h = &ctl->pointer_hook;
    if (!h->enabled || !h->fn) return 0;
    if (!h->fn(h->user, kind, a, b)) return 0;
    input_ctl_repaint_all(ctl);
    return INPUT_REPAINT;
}

bool input_ctl_embedded_wants(SceneInput* ctl) {
    const InputEmbedded* e = &ctl->embedded;
    return e->enabled && e->wants && e->wants(e->user);
}

// Returns the receiver's EMBED_ bits, not INPUT_ bits, so callers pass them through consumed(). A
// repaint request is honoured here even when the event then goes on to the scene.
std::uint32_t input_ctl_embedded_pointer(SceneInput* ctl, std::int32_t kind, std::int32_t button,
                                         double x, double y) {
    if (!input_ctl_embedded_wants(ctl) || !ctl->embedded.pointer) return 0;
    const std::uint32_t r =
        ctl->embedded.pointer(ctl->embedded.user, kind, button, ctl->frame_stamp, x, y);
    if (r & EMBED_REPAINT) input_ctl_repaint_all(ctl);
    return r;
}

// Limits the moves processed per frame stamp to INPUT_CTL_MOVES_PER_FRAME. Later ones overwrite a
// single held position, so points in between are dropped and the last one waits for
// input_ctl_flush_move. A held move returns 0, as nothing has changed yet.
std::uint32_t input_ctl_move(SceneInput* ctl, double x, double y) {
    const auto stamp = static_cast<std::int64_t>(ctl->frame_stamp);
    if (stamp != ctl->coalesce_stamp) {
        ctl->coalesce_stamp = stamp;
        ctl->coalesce_count = 1;
    } else if (++ctl->coalesce_count > INPUT_CTL_MOVES_PER_FRAME) {
        ctl->deferred = 1;
        ctl->deferred_x = x;
        ctl->deferred_y = y;
        return 0;
    }
    // This move is newer than a held one, which would otherwise pull the pointer back when
    // flushed.
    ctl->deferred = 0;
    return input_ctl_move_now(ctl, x, y);
}

// Bypasses the per-frame limit. The result bits can be dropped because input_ctl_move_now has
// already recorded repaint and damage.
void input_ctl_flush_move(SceneInput* ctl) {
    if (!ctl->deferred) return;
    ctl->deferred = 0;
    input_ctl_move_now(ctl, ctl->deferred_x, ctl->deferred_y);
}

// Handles a move in order of precedence: embedded receiver, dragged scroll bar, then hover or
// slider drag in the InputState. While a bar is dragged, hover does not change.
std::uint32_t input_ctl_move_now(SceneInput* ctl, double x, double y) {
    ctl->pointer_x = x;
    ctl->pointer_y = y;
    ctl->pointer_inside = 1;
    if (input_ctl_embedded_wants(ctl) &&
        consumed(input_ctl_embedded_pointer(ctl, INPUT_PTR_MOVE, 0, x, y)))
        return INPUT_REPAINT;
    if (ctl->dragged_bar != SCENE_NONE) {
        ScrollView* sv = scroll_of(ctl, ctl->dragged_bar);
        if (sv) {
            if (!scroll_bar_drag(ctl->ui, sv, x, y)) return 0;
            input_ctl_repaint_all(ctl);
            return INPUT_REPAINT | INPUT_VALUE;
        }
        // The scroll view went away with a rebuild: the drag is over.
        ctl->dragged_bar = SCENE_NONE;
    }
    const std::uint64_t s = scene_scroll_at(ctl->scene, x, y);
    if (s != SCENE_NONE) ctl->last_scroll = s;
    const std::uint32_t r = input_move(&ctl->input, x, y);
    input_ctl_apply(ctl, r);
    return r | input_ctl_pointer_hook(ctl, INPUT_PTR_MOVE, x, y);
}

// Tests the scroll views in id order, so the lowest id wins where bars overlap.
std::uint64_t input_ctl_bar_at(SceneInput* ctl, double x, double y) {
    const std::uint64_t n = scene_count(ctl->scene);
    for (std::uint64_t id = 0; id < n; ++id) {
        const ScrollView* sv = scroll_of(ctl, id);
        if (sv && scroll_hit_bar(sv, x, y) != SCROLL_AXIS_NONE) return id;
    }
    return SCENE_NONE;
}

std::uint32_t input_ctl_down(SceneInput* ctl, std::int32_t button, double x, double y) {
    // A held move has to be handled first, or the press would overtake it and hover would be out
    // of date.
    input_ctl_flush_move(ctl);
    ctl->pointer_x = x;
    ctl->pointer_y = y;
    if (input_ctl_embedded_wants(ctl) &&
        consumed(input_ctl_embedded_pointer(ctl, INPUT_PTR_DOWN, button, x, y)))
        return INPUT_REPAINT;
    switch (button) {
        case 1: {
            // Bars come before nodes: a press taken by a bar does not reach input_press, so focus
            // and pressed state stay as they were.
            const std::uint64_t b = input_ctl_bar_at(ctl, x, y);
            if (b != SCENE_NONE) {
                ctl->last_scroll = b;
                ScrollView* sv = scroll_of(ctl, b);
                if (scroll_bar_press(ctl->ui, sv, x, y)) {
                    if (scroll_drag_axis(sv) != SCROLL_AXIS_NONE) ctl->dragged_bar = b;
                    input_ctl_repaint_all(ctl);
                    return INPUT_REPAINT | INPUT_VALUE;
                }
            }
            const std::uint32_t r = input_press(&ctl->input, x, y);
            input_ctl_apply(ctl, r);
            return r | input_ctl_pointer_hook(ctl, INPUT_PTR_DOWN, x, y);
        }
        case 3:
            return input_ctl_item_hook(ctl, INPUT_ITEM_CONTEXT, scene_hit(ctl->scene, x, y), x, y,
                                       y);
        case 4:
            return input_ctl_wheel(ctl, x, y, 0, -1);
        case 5:
            return input_ctl_wheel(ctl, x, y, 0, 1);
        case 6:
            return input_ctl_wheel(ctl, x, y, -1, 0);
        case 7:
            return input_ctl_wheel(ctl, x, y, 1, 0);
        default:
            return 0;
    }
}

// Takes dx and dy in wheel steps and scrolls the view under the pointer. With no view there, the
// pointer hook gets the unscaled steps.
std::uint32_t input_ctl_wheel(SceneInput* ctl, double x, double y, double dx, double dy) {
    const std::uint64_t s = scene_scroll_at(ctl->scene, x, y);
    if (s == SCENE_NONE) return input_ctl_pointer_hook(ctl, INPUT_PTR_WHEEL, dx, dy);
    ctl->last_scroll = s;
    ScrollView* sv = scroll_of(ctl, s);
    const double step = static_cast<double>(ui_ctx_px(ctl->ui, INPUT_CTL_WHEEL_DP));
    dx *= step;
    dy *= step;
    scroll_set_elastic(sv, ctl->elastic_wheel != 0);
    const auto now = static_cast<std::int64_t>(ctl->frame_stamp);
    if (ctl->smooth_wheel) {
        scroll_smooth_by(sv, now, dx, dy);
        scroll_elastic(sv, now, dx, dy);
        ctl->repaint = 1;
        return INPUT_REPAINT | INPUT_VALUE;
    }
    // Kept for comparison, so that scrolling against the end of the range can be told from real
    // movement and asks for no repaint.
    const double bx = scroll_x(sv), by = scroll_y(sv);
    scroll_by(sv, dx, dy);
    if (ctl->elastic_wheel) {
        scroll_elastic(sv, now, dx, dy);
        // At the limit the position may stay the same while the view overshoots, so overshoot
        // alone is reason for a repaint.
        if (scroll_over_x(sv) != 0 || scroll_over_y(sv) != 0) {
            input_ctl_repaint_all(ctl);
            return INPUT_REPAINT | INPUT_VALUE;
        }
    }
    if (scroll_x(sv) == bx && scroll_y(sv) == by) return 0;
    input_ctl_repaint_all(ctl);
    return INPUT_REPAINT | INPUT_VALUE;
}

// Ends a bar drag or releases the pressed node. The bar case returns early, because the press that
// began it did not go through input_press.
std::uint32_t input_ctl_up(SceneInput* ctl, std::int32_t button, double x, double y) {
    input_ctl_flush_move(ctl);
    if (input_ctl_embedded_wants(ctl) &&
        consumed(input_ctl_embedded_pointer(ctl, INPUT_PTR_UP, button, x, y)))
        return INPUT_REPAINT;
    if (button != 1) return 0;
    if (ctl->dragged_bar != SCENE_NONE) {
        ScrollView* sv = scroll_of(ctl, ctl->dragged_bar);
        if (sv) scroll_bar_release(sv);
        ctl->dragged_bar = SCENE_NONE;
        input_ctl_repaint_all(ctl);
        return INPUT_REPAINT;
    }
    // Read before input_release, which resets it to -1.
    const std::int64_t p = ctl->input.pressed;
    const std::uint32_t r = input_release(&ctl->input, x, y);
    if ((r & INPUT_ACTIVATED) && p >= 0) ctl->last_activated = static_cast<std::uint64_t>(p);
    input_ctl_apply(ctl, r);
    return r | input_ctl_pointer_hook(ctl, INPUT_PTR_UP, x, y);
}

std::uint32_t input_ctl_leave(SceneInput* ctl) {
    ctl->pointer_inside = 0;
    // The result is ignored: the scene's hover is cleared even when the receiver consumed the
    // event.
    input_ctl_embedded_pointer(ctl, INPUT_PTR_LEAVE, 0, ctl->pointer_x, ctl->pointer_y);
    const std::uint32_t r = input_leave(&ctl->input);
    input_ctl_apply(ctl, r);
    return r | input_ctl_pointer_hook(ctl, INPUT_PTR_LEAVE, ctl->pointer_x, ctl->pointer_y);
}

// Repeats the hover test at the resting pointer position, for when nodes have changed under it.
// Neither the receiver nor the pointer hook is told, as the pointer itself has not moved.
std::uint32_t input_ctl_rehover(SceneInput* ctl) {
    if (!ctl->pointer_inside || ctl->dragged_bar != SCENE_NONE) return 0;
    const std::uint32_t r = input_move(&ctl->input, ctl->pointer_x, ctl->pointer_y);
    input_ctl_apply(ctl, r);
    return r;
}

// Listeners come first, and a false from ui_event_pointer ends the event before the item hook. A
// null listener table skips that step.
std::uint32_t input_ctl_item_hook(SceneInput* ctl, std::int32_t kind, std::uint64_t node, double x,
                                  double y, double z) {
    if (ctl->listeners &&
        !ui_event_pointer(ctl->listeners, ctl->scene, node, kind,
                          static_cast<std::int32_t>(ctl->modifiers), ctl->frame_stamp, x, y))
        return 0;
    const InputItemHook* h = &ctl->item_hook;
    if (!h->enabled || !h->fn) return 0;
    if (!h->fn(h->user, node, kind, ctl->modifiers, x, y, z)) return 0;
    input_ctl_repaint_all(ctl);
    return INPUT_REPAINT;
}

std::uint32_t input_ctl_item_focused(SceneInput* ctl, std::int32_t kind) {
    const InputState* s = &ctl->input;
    if (index_valid(s, s->focused)) {
        const UiNode* n = input_node(s, s->focused);
        // Anchored at the node's lower left corner, with its top edge as the last value: y 100 and
        // h 30 pass 130 and 100.
        return input_ctl_item_hook(ctl, kind, static_cast<std::uint64_t>(s->focused), n->x,
                                   n->y + n->h, n->y);
    }
    std::uint64_t h = scene_hit(ctl->scene, ctl->pointer_x, ctl->pointer_y);
    // With nothing under the pointer, node 0 stands in, so in a non-empty scene the hook gets a
    // node.
    if (h == SCENE_NONE && scene_count(ctl->scene) > 0) h = 0;
    return input_ctl_item_hook(ctl, kind, h, ctl->pointer_x, ctl->pointer_y, ctl->pointer_y);
}

// Prefers the view last touched by the pointer. If that id is no longer a scroll view, the lowest
// id that is one gets chosen.
std::uint64_t input_ctl_scroll_target(SceneInput* ctl) {
    if (scroll_of(ctl, ctl->last_scroll)) return ctl->last_scroll;
    const std::uint64_t n = scene_count(ctl->scene);
    for (std::uint64_t id = 0; id < n; ++id)
        if (scroll_of(ctl, id)) return id;
    return SCENE_NONE;
}

// Returns 0 for codes without a control key; the INPUT_KEY_ codes start at 1, so 0 is free for
// this.
std::int32_t input_ctl_nav_key(std::int32_t code) {
    switch (code) {
        case NAV_UP:
            return INPUT_KEY_UP;
        case NAV_DOWN:
            return INPUT_KEY_DOWN;
        case NAV_LEFT:
            return INPUT_KEY_LEFT;
        case NAV_RIGHT:
            return INPUT_KEY_RIGHT;
        case NAV_PAGE_UP:
            return INPUT_KEY_PAGE_UP;
        case NAV_PAGE_DOWN:
            return INPUT_KEY_PAGE_DOWN;
        case NAV_HOME:
            return INPUT_KEY_HOME;
        case NAV_END:
            return INPUT_KEY_END;
        default:
            return 0;
    }
}

std::int32_t input_ctl_embedded_key(std::int32_t code) {
    static constexpr std::int32_t keys[] = {0,      0x1015, 0x1012, 0x101B, 0x101C, 0x101D, 0x101E,
                                            0x1019, 0x101A, 0x1017, 0x1018, 0x1013, 0x1016, 0x100A};
    // The table is indexed by navigation code, so its order depends on the NAV_ numbering and this
    // bound on its length of 14.
    if (code < 0 || code > 13) return 0;
    return keys[code];
}

std::uint32_t input_ctl_activate(SceneInput* ctl) {
    const std::int64_t p = ctl->input.focused;
    const std::uint32_t r = input_activate_focused(&ctl->input);
    if ((r & INPUT_ACTIVATED) && p >= 0) ctl->last_activated = static_cast<std::uint64_t>(p);
    input_ctl_apply(ctl, r);
    return r;
}

// A receiver that wants input takes the key outright, even without a key callback. Otherwise menu,
// cancel, tab and activate are handled first, then the focused control gets the key, and what it
// declines scrolls a view.
std::uint32_t input_ctl_nav(SceneInput* ctl, std::int32_t code, std::uint32_t modifiers) {
    if (input_ctl_embedded_wants(ctl)) {
        if (ctl->embedded.key)
            ctl->embedded.key(ctl->embedded.user, input_ctl_embedded_key(code), modifiers,
                              ctl->frame_stamp);
        input_ctl_repaint_all(ctl);
        return INPUT_REPAINT;
    }
    if (code == NAV_MENU) return input_ctl_item_focused(ctl, INPUT_ITEM_MENU);
    // Bit 0 of the modifiers is required; without it the code matches nothing further down and the
    // result is 0.
    if (code == NAV_MENU_MOD && (modifiers & 1))
        return input_ctl_item_focused(ctl, INPUT_ITEM_MENU_MOD);
    std::uint32_t r;
    switch (code) {
        case NAV_CANCEL:
            r = input_cancel(&ctl->input);
            input_ctl_apply(ctl, r);
            return r;
        case NAV_TAB:
            r = input_tab(&ctl->input, (modifiers & 1) != 0);
            input_ctl_apply(ctl, r);
            return r;
        case NAV_ACTIVATE:
            return input_ctl_activate(ctl);
        default:
            break;
    }
    const std::int32_t k = input_ctl_nav_key(code);
    if (k != 0) {
        r = input_key(&ctl->input, k);
        // Zero means that the control had no use for the key, so a slider already at its end lets
        // Right scroll the view.
        if (r != 0) {
            input_ctl_apply(ctl, r);
            return r;
        }
    }
    const std::uint64_t t = input_ctl_scroll_target(ctl);
    if (t == SCENE_NONE) return 0;
    ScrollView* sv = scroll_of(ctl, t);
    const double bx = scroll_x(sv), by = scroll_y(sv);
    const double step = static_cast<double>(ui_ctx_px(ctl->ui, INPUT_CTL_LINE_DP));
    switch (code) {
        case NAV_UP:
            scroll_by(sv, 0, -step);
            break;
        case NAV_DOWN:
            scroll_by(sv, 0, step);
            break;
        case NAV_LEFT:
            scroll_by(sv, -step, 0);
            break;
        case NAV_RIGHT:
            scroll_by(sv, step, 0);
            break;
        case NAV_PAGE_UP:
        case NAV_PAGE_DOWN:
        case NAV_HOME:
        case NAV_END:
            // The four codes are passed on lowered by two, so the NAV_ numbering and the one
            // scroll_key expects must stay in step.
            scroll_key(sv, code - 2);
            break;
        default:
            return 0;
    }
    if (scroll_x(sv) == bx && scroll_y(sv) == by) return 0;
    input_ctl_repaint_all(ctl);
    return INPUT_REPAINT | INPUT_VALUE;
}

// Space reaches the receiver as a key, other characters through its character callback; in both
// cases the scene does not see them.
std::uint32_t input_ctl_char(SceneInput* ctl, std::uint32_t c, std::uint32_t flags) {
    if (input_ctl_embedded_wants(ctl)) {
        InputEmbedded* e = &ctl->embedded;
        if (c == 32) {
            if (e->key) e->key(e->user, 32, flags, ctl->frame_stamp);
        } else if (e->character) {
            e->character(e->user, c, flags, ctl->frame_stamp);
        }
        input_ctl_repaint_all(ctl);
        return INPUT_REPAINT;
    }
    // Counts the characters the receiver did not take, including a space that goes on to activate
    // the focused node.
    ++ctl->unconsumed_chars;
    if (c == 32 && !(flags & 4)) return input_ctl_activate(ctl);
    return 0;
}

std::uint64_t input_ctl_focused(const SceneInput* ctl) {
    const std::int64_t f = ctl->input.focused;
    return f < 0 ? SCENE_NONE : static_cast<std::uint64_t>(f);
}

// Hands out an activation once. There is a single slot, so a second activation before this call
// replaces the first.
std::uint64_t input_ctl_take_activated(SceneInput* ctl) {
    const std::uint64_t r = ctl->last_activated;
    ctl->last_activated = SCENE_NONE;
    return r;
}

std::uint8_t input_ctl_needs_repaint(const SceneInput* ctl) {
    return ctl->repaint;
}

// Closes a painted frame and gathers what the next one needs. The clearing has to come first: done
// later, it would wipe the requests added below.
void input_ctl_end_frame(SceneInput* ctl) {
    ctl->repaint = 0;
    ui_damage_clear(&ctl->damage);
    ctl->animator_worked = 0;
    ++ctl->frames;
    ui_clock_schedule(&ctl->clock, static_cast<std::int64_t>(ctl->frame_stamp));
    AnimHost* host = ctl->anim;
    if (host && anim_host_redraw_requested(host)) {
        if (anim_host_partial(host)) {
            const UiDamageSet* d = anim_host_damage(host);
            for (std::uint64_t i = 0; i < d->count && i < UI_DAMAGE_MAX; ++i)
                ui_damage_add(&ctl->damage, d->x0[i], d->y0[i], d->x1[i], d->y1[i]);
            ctl->repaint = 1;
        } else {
            input_ctl_repaint_all(ctl);
        }
        ctl->animator_worked = 1;
        // Taken: the host collects afresh for the next frame.
        anim_host_clear_redraw(host);
    }
    // A move held back in this frame would otherwise wait for the next event: process
    // it now, its repaint and damage go to the next frame.
    input_ctl_flush_move(ctl);
}

UiListenerTable* input_ctl_listeners(const SceneInput* ctl) {
    return ctl->listeners;
}
