/*
 * Keeps a tree of UI nodes in one lazily allocated array and gives checked access to it by id.
 * scene_add takes the next slot, resets it and appends it to its parent's child list; the setters
 * then fill the node in, and they and the getters go through at(), which admits only ids below the
 * count. scene_reset empties the tree by setting the count back to zero and keeps the array, so a
 * rebuild reuses the same slots in the same order and a node's last wrap width can carry over to
 * its successor.
 */
#include "lib/glim/scene/scene.h"

#include <cstring>

#include "platform/memory.h"

namespace {

void paint_cb_nothing(std::uint64_t, UiContext*, UiNode*, ScenePaintCb*) {}

// Stands in for a null closure: node_defaults and scene_set_paint_cb both fall back to it, so
// paint_cb is callable on every node they have set up.
ScenePaintCb paint_cb_default = {paint_cb_nothing};

// Handed out for ids that are not slots of the store, zeroed again on every use so
// that nothing written through one lookup shows in the next.
SceneNode blank_node;

SceneNode* blank() {
    std::memset(&blank_node, 0, sizeof blank_node);
    // Zero would name node 0, so absent links must be SCENE_NONE even in a record that is
    // otherwise all zeros.
    blank_node.parent = blank_node.first_child = blank_node.last_child = blank_node.next_sibling =
        SCENE_NONE;
    return &blank_node;
}

void node_defaults(SceneNode* n) {
    std::memset(n, 0, sizeof *n);
    n->kind = SCENE_BOX;
    n->parent = n->first_child = n->last_child = n->next_sibling = SCENE_NONE;
    node_init(&n->ui, 0);
    style_computed_init(&n->computed);
    flex_box_init(&n->flex, FLEX_COLUMN);
    n->shrink = 1000;
    // Negative means the measured main size, whereas the zero left by memset would be a real basis
    // of 0 dp. last_wrap_w and ink_margin below are set to -1 for the same reason: zero is a valid
    // value there.
    n->basis = -1;
    n->paint_cb = &paint_cb_default;
    n->opacity = 255;
    n->last_wrap_w = -1;
    n->line_count = 1;
    n->ink_margin = -1;
}

// Gives every slot up to and including id its defaults, once per allocation. With slots_init at 3,
// id 5 initialises slots 3, 4 and 5; a later call with id 4 does nothing. Ids past the end are
// clamped to the last slot.
void ensure_slots(Scene* scene, std::uint64_t id) {
    const std::uint64_t last = id < SCENE_CAP ? id : SCENE_CAP - 1;
    while (scene->slots_init <= last) node_defaults(&scene->store[scene->slots_init++]);
}

SceneNode* at(Scene* scene, std::uint64_t id) {
    return scene_valid(scene, id) ? &scene->store[id] : nullptr;
}

const SceneNode* at(const Scene* scene, std::uint64_t id) {
    return scene_valid(scene, id) ? &scene->store[id] : nullptr;
}

}  // namespace

ScenePaintCb* scene_paint_cb_none() {
    return &paint_cb_default;
}

// Leaves store, stride, slots_init, the cache pointer and settings such as fluid_input and culling
// as they are. Old node records stay in memory but are no longer valid ids until scene_add hands
// them out again.
void scene_reset(Scene* scene) {
    scene->count = 0;
    scene->root = SCENE_NONE;
    scene->stage = SCENE_STAGE_NONE;
    scene->changed_count = 0;
    scene->overflow_children = 0;
    scene->too_deep = 0;
    scene->add_failures = 0;
    scene->untransformed_controls = 0;
    scene->pipeline_skipped = 0;
    scene->paint_filter = 0;
}

std::uint64_t scene_count(const Scene* scene) {
    return scene->count;
}

std::uint64_t scene_root(const Scene* scene) {
    return scene->root;
}

bool scene_enabled() {
    return true;
}

// Does nothing once a store exists. After a failure store is still null, so the next call tries
// again. The new pages are not read as nodes until ensure_slots has filled them, hence slots_init
// starts at 0.
bool scene_alloc(Scene* scene) {
    if (scene->store) return true;
    void* p = plat::page_alloc(SCENE_CAP * sizeof(SceneNode));
    if (!p) return false;
    scene->store = static_cast<SceneNode*>(p);
    scene->stride = sizeof(SceneNode);
    scene->slots_init = 0;
    return true;
}

// Tests against count, not slots_init: a slot that scene_node has initialised ahead of scene_add
// is not yet a node for the getters and setters.
bool scene_valid(const Scene* scene, std::uint64_t id) {
    return scene->store != nullptr && id < scene->count;
}

std::uint64_t scene_add(Scene* scene, std::uint64_t parent, std::int32_t kind) {
    if (scene->count >= SCENE_CAP || !scene_alloc(scene)) {
        ++scene->add_failures;
        return SCENE_NONE;
    }
    const std::uint64_t id = scene->count;
    ensure_slots(scene, id);
    SceneNode* n = &scene->store[id];
    // Saved across the reset so that a rebuilt node keeps the wrap width of the node that last
    // held this slot. ensure_slots has to run first; it puts -1 in a slot that was never used.
    const double wrap = n->last_wrap_w;
    node_defaults(n);
    n->last_wrap_w = wrap;
    n->kind = static_cast<std::uint32_t>(kind);
    n->ui.kind = kind == static_cast<std::int32_t>(SCENE_TEXT) ? 1 : 0;
    scene->count = id + 1;
    // Only the first parentless node becomes the root. Later ones, and nodes whose given parent is
    // not an earlier id, are still created and counted but hang from nothing.
    if (parent == SCENE_NONE) {
        if (scene->root == SCENE_NONE) scene->root = id;
    } else if (parent < id) {
        // Only a made link is recorded, so every parent walk stays inside the tree.
        SceneNode* p = &scene->store[parent];
        n->parent = parent;
        // Appending through last_child keeps children in creation order without walking the list.
        // After children 1, 2 and 3 are added to node 0, first_child is 1, the sibling links run 1
        // to 2 to 3, and last_child is 3.
        if (p->first_child == SCENE_NONE)
            p->first_child = id;
        else
            scene->store[p->last_child].next_sibling = id;
        p->last_child = id;
        ++p->child_count;
    }
    return id;
}

std::uint64_t scene_add_box(Scene* scene, std::uint64_t parent, std::int32_t cls,
                            std::int32_t direction, std::int32_t justify, std::int32_t align) {
    const std::uint64_t id = scene_add(scene, parent, static_cast<std::int32_t>(SCENE_BOX));
    if (id == SCENE_NONE) return SCENE_NONE;
    if (cls != 0) scene_add_class(scene, id, cls);
    scene_set_flex(scene, id, direction, justify, align);
    return id;
}

// Unlike the getters, this accepts any slot below SCENE_CAP, even one not yet added. Values
// written there early are lost when scene_add takes the slot, except last_wrap_w.
SceneNode* scene_node(Scene* scene, std::uint64_t id) {
    if (id >= SCENE_CAP || !scene_alloc(scene)) return blank();
    ensure_slots(scene, id);
    return &scene->store[id];
}

std::uint64_t scene_parent(const Scene* scene, std::uint64_t id) {
    const SceneNode* n = at(scene, id);
    return n ? n->parent : SCENE_NONE;
}

std::uint32_t scene_kind(const Scene* scene, std::uint64_t id) {
    const SceneNode* n = at(scene, id);
    return n ? n->kind : 0;
}

std::int32_t scene_id(const Scene* scene, std::uint64_t id) {
    const SceneNode* n = at(scene, id);
    return n ? n->user_id : 0;
}

UiNode* scene_ui(Scene* scene, std::uint64_t id) {
    SceneNode* n = at(scene, id);
    // Invalid ids share one blank record, so a pointer obtained this way must not be kept: the
    // next lookup that falls back to it zeroes it.
    return n ? &n->ui : &blank()->ui;
}

ScrollView* scene_scroll_view(const Scene* scene, std::uint64_t id) {
    const SceneNode* n = at(scene, id);
    return n ? n->scroll : nullptr;
}

double scene_x(const Scene* scene, std::uint64_t id) {
    const SceneNode* n = at(scene, id);
    return n ? n->x : 0;
}
double scene_y(const Scene* scene, std::uint64_t id) {
    const SceneNode* n = at(scene, id);
    return n ? n->y : 0;
}
double scene_w(const Scene* scene, std::uint64_t id) {
    const SceneNode* n = at(scene, id);
    return n ? n->w : 0;
}
double scene_h(const Scene* scene, std::uint64_t id) {
    const SceneNode* n = at(scene, id);
    return n ? n->h : 0;
}

void scene_set_id(Scene* scene, std::uint64_t id, std::int32_t user_id) {
    SceneNode* n = at(scene, id);
    if (!n) return;
    // The user id is stored twice, here for scene_id and scene_find_id and in the UiNode for code
    // that holds only that; both must change together.
    n->user_id = user_id;
    n->ui.user_id = user_id;
}

// Returns false for an invalid id or when all SCENE_CLASSES places are taken. Duplicates are not
// filtered, so adding a class twice uses two places.
bool scene_add_class(Scene* scene, std::uint64_t id, std::int32_t cls) {
    SceneNode* n = at(scene, id);
    if (!n || n->class_count >= SCENE_CLASSES) return false;
    n->classes[n->class_count++] = cls;
    return true;
}

bool scene_has_class(const Scene* scene, std::uint64_t id, std::int32_t cls) {
    const SceneNode* n = at(scene, id);
    if (!n) return false;
    for (std::uint64_t i = 0; i < n->class_count; ++i)
        if (n->classes[i] == cls) return true;
    return false;
}

void scene_set_text(Scene* scene, std::uint64_t id, const char* text, std::uint64_t len) {
    SceneNode* n = at(scene, id);
    if (n) node_set_text(&n->ui, text, len);
}

void scene_set_ui_kind(Scene* scene, std::uint64_t id, std::int32_t kind) {
    SceneNode* n = at(scene, id);
    if (n) n->ui.kind = kind;
}

void scene_set_flex(Scene* scene, std::uint64_t id, std::int32_t direction, std::int32_t justify,
                    std::int32_t align) {
    SceneNode* n = at(scene, id);
    if (!n) return;
    flex_box_init(&n->flex, direction);
    n->flex.justify = justify;
    n->flex.align_items = align;
}

void scene_set_gap(Scene* scene, std::uint64_t id, std::int64_t gap, std::int64_t line_gap) {
    SceneNode* n = at(scene, id);
    if (n) flex_box_set_gap(&n->flex, gap, line_gap);
}

void scene_set_padding(Scene* scene, std::uint64_t id, std::int64_t left, std::int64_t top,
                       std::int64_t right, std::int64_t bottom) {
    SceneNode* n = at(scene, id);
    if (n) flex_box_set_padding(&n->flex, left, top, right, bottom);
}

void scene_set_grow(Scene* scene, std::uint64_t id, std::int64_t grow, std::int64_t shrink) {
    SceneNode* n = at(scene, id);
    if (!n) return;
    n->grow = grow;
    n->shrink = shrink;
}

void scene_set_basis(Scene* scene, std::uint64_t id, std::int64_t basis) {
    SceneNode* n = at(scene, id);
    if (n) n->basis = basis;
}

void scene_set_pref_size(Scene* scene, std::uint64_t id, double w, double h) {
    SceneNode* n = at(scene, id);
    if (!n) return;
    n->pref_w = w;
    n->pref_h = h;
}

// Stores the closure's address, so the closure must live as long as the node may be painted. A
// null cb selects the do-nothing closure but still sets paint_enabled.
void scene_set_paint_cb(Scene* scene, std::uint64_t id, std::uint64_t user, ScenePaintCb* cb) {
    SceneNode* n = at(scene, id);
    if (!n) return;
    n->paint_user = user;
    n->paint_cb = cb ? cb : &paint_cb_default;
    n->paint_enabled = 1;
}

// Linear search that returns the lowest matching id when several nodes share a user id. Nodes
// start with user id 0, so searching for 0 finds the first node that was never given one.
std::uint64_t scene_find_id(const Scene* scene, std::int32_t user_id) {
    if (!scene->store) return SCENE_NONE;
    for (std::uint64_t i = 0; i < scene->count; ++i)
        if (scene->store[i].user_id == user_id) return i;
    return SCENE_NONE;
}

// Recovers the id from the address of a node's embedded UiNode, which sits at the same offset in
// every slot. If the stride were 1000 bytes, an address 3000 bytes past slot 0's UiNode would give
// id 3. Addresses before the store or beyond the last added node give SCENE_NONE.
std::uint64_t scene_index_of(const Scene* scene, const UiNode* node) {
    if (!scene->store || scene->stride == 0) return SCENE_NONE;
    const auto a = reinterpret_cast<std::uintptr_t>(node);
    const auto b = reinterpret_cast<std::uintptr_t>(&scene->store[0].ui);
    if (a < b) return SCENE_NONE;
    const std::uint64_t id = (a - b) / scene->stride;
    return id < scene->count ? id : SCENE_NONE;
}

std::int32_t scene_match_key(const SceneNode* node) {
    if (node->kind == SCENE_CONTROL) return node->ui.kind;
    // A box gives 1001 and a text 1002, which keeps these keys apart from control kinds as long as
    // those stay below 1001.
    return 1000 + static_cast<std::int32_t>(node->kind);
}
