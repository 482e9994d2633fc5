/*
 * Delivers events to listeners registered by user id. A dispatch collects the path from the target
 * up through its parents, runs capture listeners from the outermost ancestor inwards, then the
 * target's own, then the others back outwards. Listeners answer with bits that ui_event_fire turns
 * into the event's stop and prevented fields, and the dispatch reads stop between nodes to decide
 * whether to go on.
 */
#include "lib/glim/scene/ui_event.h"

#include "lib/glim/scene/scene.h"

std::uint32_t ui_event_bit(std::int32_t type) {
    // Shifting by a negative or too large count is undefined; such types match nothing.
    if (type < 0 || type > 31) return 0;
    return 1u << type;
}

UiEvent* ui_event_init(UiEvent* event, std::int32_t type) {
    *event = UiEvent{};
    event->type = type;
    event->target = -1;
    event->current_target = -1;
    event->scale = 1.0;
    return event;
}

void ui_event_table_init(UiListenerTable* table) {
    *table = UiListenerTable{};
}

bool ui_event_listen(UiListenerTable* table, std::uint32_t user_id, std::uint32_t type_mask,
                     bool capture, std::uint32_t (*fn)(std::uint64_t, UiEvent*),
                     std::uint64_t user) {
    if (table->count >= UI_LISTENERS || !fn) return false;
    UiListener* l = &table->listeners[table->count++];
    l->user_id = user_id;
    l->type_mask = type_mask;
    l->capture = capture ? 1 : 0;
    l->fn = fn;
    l->user = user;
    return true;
}

void ui_event_fire(UiListenerTable* table, const Scene* scene, UiEvent* event, std::uint64_t node,
                   std::int32_t phase, bool capture) {
    const auto uid = static_cast<std::uint32_t>(scene_id(scene, node));
    // A node with id 0 has no listeners to run, but the dispatch still continues with the next
    // node of the path.
    if (uid == 0) return;
    const std::uint32_t mask = ui_event_bit(event->type);
    const std::int32_t want = capture ? 1 : 0;
    // The count is read once, so a listener added by a callback does not run within this same
    // call.
    const std::uint64_t n = table->count < UI_LISTENERS ? table->count : UI_LISTENERS;
    for (std::uint64_t i = 0; i < n; ++i) {
        const UiListener* l = &table->listeners[i];
        if (l->user_id != uid || (l->type_mask & mask) == 0 || l->capture != want || !l->fn)
            continue;
        event->current_target = static_cast<std::int64_t>(node);
        event->phase = phase;
        const std::uint32_t r = l->fn(l->user, event);
        if (r & UI_LISTEN_PREVENT) event->prevented = 1;
        if (r & UI_LISTEN_STOP_NOW) {
            event->stop = UI_EVENT_STOP_NOW;
            return;
        }
        // Unlike the immediate stop above, this lets the remaining listeners of the current call
        // run; only the dispatch loops react to it.
        if (r & UI_LISTEN_STOP) event->stop = UI_EVENT_STOP;
    }
}

bool ui_event_dispatch(UiListenerTable* table, const Scene* scene, UiEvent* event) {
    event->stop = UI_EVENT_RUNNING;
    event->prevented = 0;
    // An event without a valid target reaches nobody and counts as not prevented.
    if (event->target < 0 || static_cast<std::uint64_t>(event->target) >= scene_count(scene)) {
        event->phase = UI_PHASE_NONE;
        return true;
    }
    const auto target = static_cast<std::uint64_t>(event->target);
    std::uint64_t chain[UI_EVENT_CHAIN];
    std::uint64_t n = 0;
    chain[n++] = target;
    for (std::uint64_t p = scene_parent(scene, target); p < scene_count(scene);
         p = scene_parent(scene, p)) {
        // The path is filled from the target upwards, so a tree that is too deep loses its
        // outermost ancestors, and cut rises once for that dispatch.
        if (n == UI_EVENT_CHAIN) {
            ++table->cut;
            break;
        }
        chain[n++] = p;
    }
    // Runs j from n - 1 down to 1: a path of three visits chain[2], then chain[1], and leaves the
    // target at index 0 for its own phase.
    for (std::uint64_t j = n; j-- > 1 && event->stop == UI_EVENT_RUNNING;)
        ui_event_fire(table, scene, event, chain[j], UI_PHASE_CAPTURE, true);
    // The target's turn comes only while propagation is still running; a stop from its
    // own capture listeners still lets its other listeners run.
    if (event->stop == UI_EVENT_RUNNING) {
        ui_event_fire(table, scene, event, target, UI_PHASE_TARGET, true);
        if (event->stop != UI_EVENT_STOP_NOW)
            ui_event_fire(table, scene, event, target, UI_PHASE_TARGET, false);
    }
    for (std::uint64_t j = 1; j < n && event->stop == UI_EVENT_RUNNING; ++j)
        ui_event_fire(table, scene, event, chain[j], UI_PHASE_BUBBLE, false);
    event->phase = UI_PHASE_NONE;
    event->current_target = -1;
    return event->prevented == 0;
}

bool ui_event_pointer(UiListenerTable* table, const Scene* scene, std::uint64_t node,
                      std::int32_t detail, std::int32_t modifiers, std::uint64_t time, double x,
                      double y) {
    UiEvent e;
    ui_event_init(&e, UI_EVENT_POINTER);
    // An index too large for the signed field becomes -1, which the dispatch treats as having no
    // target.
    e.target = node <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(node) : -1;
    e.x = x;
    e.y = y;
    e.detail = detail;
    e.modifiers = modifiers;
    e.time = time;
    e.pointer_a = 1;
    e.pointer_c = 1;
    e.pointer_b = (detail == 2 || detail == 3) ? detail : 1;
    return ui_event_dispatch(table, scene, &e);
}
