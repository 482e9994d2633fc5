// Building the scene: ids, links, the root, setters, getters and the store.
#include <vector>

#include "platform/memory.h"
#include "platform/sim/sim.h"
#include "tests/scene_tree/fixture.h"
#include "tests/support/fixture.h"

namespace scenetest {
namespace {

using SceneTree = SceneTest;

// Follows the sibling chain from first_child, so the result is in the order the children were
// added. The id must be a node, since it indexes the store unchecked.
std::vector<std::uint64_t> children(const Scene* s, std::uint64_t id) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t c = s->store[id].first_child; c != SCENE_NONE; c = s->store[c].next_sibling)
        out.push_back(c);
    return out;
}

// Ids are handed out in order of adding, whatever the parent: r, a, b, c, d become 0 to 4. Because
// c goes under a, the chain of r has to jump from 2 to 4.
TEST_F(SceneTree, IdsLinksAndTheRoot) {
    EXPECT_EQ(scene_root(s), SCENE_NONE);
    const auto r = add(SCENE_NONE, SCENE_BOX);
    const auto a = add(r, SCENE_TEXT);
    const auto b = add(r, SCENE_CONTROL);
    const auto c = add(a, SCENE_BOX);
    const auto d = add(r, SCENE_BOX);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(d, 4u);
    EXPECT_EQ(scene_count(s), 5u);
    EXPECT_EQ(scene_root(s), r);
    EXPECT_EQ(children(s, r), (std::vector<std::uint64_t>{a, b, d}));
    EXPECT_EQ(node(r)->child_count, 3u);
    EXPECT_EQ(node(r)->last_child, d);
    EXPECT_EQ(children(s, a), (std::vector<std::uint64_t>{c}));
    EXPECT_EQ(scene_parent(s, c), a);
    EXPECT_EQ(scene_parent(s, r), SCENE_NONE);
    // A text node's UiNode is a label; other kinds start as kind 0.
    EXPECT_EQ(scene_ui(s, a)->kind, 1);
    EXPECT_EQ(scene_ui(s, b)->kind, 0);
    EXPECT_EQ(scene_kind(s, b), SCENE_CONTROL);
}

// Several defaults are not zero, so a zeroed slot is not a valid new node. A basis, ink margin or
// last wrap width of -1 means not set, which 0 could not express, and paint_cb points to a shared
// record instead of being null.
TEST_F(SceneTree, NodeDefaults) {
    const auto r = add(SCENE_NONE, SCENE_BOX);
    const SceneNode* n = node(r);
    EXPECT_EQ(n->flex.direction, FLEX_COLUMN);
    EXPECT_EQ(n->flex.align_items, FLEX_ALIGN_STRETCH);
    EXPECT_EQ(n->flex.align_content, FLEX_CONTENT_STRETCH);
    EXPECT_EQ(n->shrink, 1000);
    EXPECT_EQ(n->basis, -1);
    EXPECT_EQ(n->opacity, 255u);
    EXPECT_EQ(n->last_wrap_w, -1);
    EXPECT_EQ(n->line_count, 1u);
    EXPECT_EQ(n->ink_margin, -1);
    EXPECT_EQ(n->paint_enabled, 0u);
    EXPECT_EQ(n->paint_cb, scene_paint_cb_none());
    EXPECT_EQ(n->computed.style.mask, 0u);
}

// The first parentless node becomes the root. Later ones are stored and counted, but style,
// measuring, layout and painting start at the root and never reach them or their children.
TEST_F(SceneTree, SecondParentlessNodeStaysOutsideTheTree) {
    const auto r = add(SCENE_NONE, SCENE_BOX, 1);
    const auto a = add(r, SCENE_CONTROL, 2);
    const auto stray = add(SCENE_NONE, SCENE_CONTROL, 3);
    const auto under_stray = add(stray, SCENE_TEXT, 4);
    scene_set_text(s, under_stray, "abcd", 4);
    scene_set_pref_size(s, a, 30, 20);
    EXPECT_EQ(scene_count(s), 4u);
    EXPECT_EQ(scene_root(s), r);
    Style red;
    style_init(&red);
    style_with_bg(&red, &red, style_rgb(0xFF0000));
    // Nothing narrows this selector, so it matches every node the style pass visits. A zero mask
    // on the strays therefore means they were not visited, not that the rule missed them.
    Selector any = style_sel_init();
    style_sheet_add_style(&sheet, &any, &red);
    frame(200, 100);
    EXPECT_EQ(node(a)->computed.style.mask & STYLE_BG, STYLE_BG);
    for (auto id : {stray, under_stray}) {
        EXPECT_EQ(node(id)->computed.style.mask, 0u) << id;
        EXPECT_EQ(node(id)->w, 0) << id;
        EXPECT_EQ(node(id)->measured_w, 0) << id;
    }
    EXPECT_EQ(rec.measures, 1u);  // only the leaf inside the tree
    // The recorder's widget names carry the user ids given to add: 3 is the stray control and 2
    // the one under the root.
    EXPECT_TRUE(rec.with("widget 3").empty());
    EXPECT_EQ(rec.with("widget 2").size(), 1u);
}

TEST_F(SceneTree, ParentFieldOnlyNamesMadeLinks) {
    const auto r = add(SCENE_NONE, SCENE_BOX);
    // Its own future id, an id not added yet, a 64-bit all-ones value: no link, no parent.
    const auto self = add(1, SCENE_BOX);
    // This node gets id 2 and asks for parent 7, which does not exist yet.
    const auto ahead = add(7, SCENE_BOX);
    const auto ones = add(~std::uint64_t{0}, SCENE_BOX);
    for (auto id : {self, ahead, ones}) {
        EXPECT_EQ(scene_parent(s, id), SCENE_NONE) << id;
        EXPECT_EQ(node(id)->parent, SCENE_NONE) << id;
    }
    EXPECT_EQ(node(r)->child_count, 0u);
    EXPECT_EQ(scene_root(s), r);
    // The node added later with that id does not become anyone's child.
    for (int i = 0; i < 5; ++i) add(r, SCENE_BOX);
    // The loop made ids 4 to 8, so id 7 now exists. All five went to r, and the earlier request
    // for parent 7 stays without effect.
    EXPECT_EQ(node(r)->child_count, 5u);
    EXPECT_EQ(scene_parent(s, ahead), SCENE_NONE);
}

TEST_F(SceneTree, GettersOfInvalidIdsReadABlankNode) {
    for (std::uint64_t i = 0; i < SCENE_CAP; ++i) {
        // Fills the whole store and marks every slot, so a getter that clamped or wrapped a bad id
        // would return 77, 5 or 9 instead of blanks.
        const auto id = add(i == 0 ? SCENE_NONE : i - 1, SCENE_CONTROL, 77);
        node(id)->x = 5;
        node(id)->w = 9;
    }
    for (std::uint64_t bad : {SCENE_NONE, SCENE_CAP, SCENE_CAP + 1, ~std::uint64_t{0}}) {
        EXPECT_EQ(scene_parent(s, bad), SCENE_NONE) << bad;
        EXPECT_EQ(scene_kind(s, bad), 0u) << bad;
        EXPECT_EQ(scene_id(s, bad), 0) << bad;
        EXPECT_EQ(scene_x(s, bad), 0) << bad;
        EXPECT_EQ(scene_w(s, bad), 0) << bad;
        EXPECT_EQ(scene_scroll_view(s, bad), nullptr) << bad;
        UiNode* u = scene_ui(s, bad);
        EXPECT_EQ(u->user_id, 0) << bad;
        // The blank UiNode lies outside the store, so it cannot be mapped back to an id.
        EXPECT_EQ(scene_index_of(s, u), SCENE_NONE);
        // scene_node of such an id is not node 4095 either.
        SceneNode* n = scene_node(s, bad);
        EXPECT_NE(n, &s->store[SCENE_CAP - 1]);
        EXPECT_EQ(n->user_id, 0);
    }
    // Writing through a blank record changes no node of the store.
    scene_node(s, SCENE_CAP)->user_id = 5;
    scene_ui(s, SCENE_NONE)->x = 3;
    EXPECT_EQ(scene_id(s, SCENE_CAP - 1), 77);
    // Each lookup of an invalid id hands out a cleared record, so the 5 written a moment ago is
    // not seen here. Callers cannot keep data in it.
    EXPECT_EQ(scene_node(s, SCENE_CAP + 3)->user_id, 0);
    EXPECT_EQ(scene_ui(s, SCENE_NONE)->x, 0);
    // Ids beyond the count but inside the store read blank too.
    scene_reset(s);
    add(SCENE_NONE, SCENE_BOX);
    // Slot 1 was a control with x 5 before the reset. Reading blank shows that the getters compare
    // against the count, not the capacity.
    EXPECT_EQ(scene_kind(s, 1), 0u);
    EXPECT_EQ(scene_x(s, 1), 0);
}

TEST_F(SceneTree, CapacityAndAddFailures) {
    // Node 0 is the root and the others are its direct children, which makes its final child count
    // SCENE_CAP - 1.
    for (std::uint64_t i = 0; i < SCENE_CAP; ++i) ASSERT_EQ(add(i ? 0 : SCENE_NONE, SCENE_BOX), i);
    EXPECT_EQ(add(0, SCENE_BOX), SCENE_NONE);
    EXPECT_EQ(s->add_failures, 1u);
    EXPECT_EQ(scene_add_box(s, 0, 5, 0, 0, 0), SCENE_NONE);
    EXPECT_EQ(s->add_failures, 2u);
    EXPECT_EQ(scene_count(s), SCENE_CAP);
    // The two refused adds left the parent's links and count alone.
    EXPECT_EQ(node(0)->child_count, SCENE_CAP - 1);
}

// A reset empties the tree and clears the per-build state, while culling and fluid_input stay as
// settings of the scene. Slots are cleaned when used again, except for last_wrap_w.
TEST_F(SceneTree, ResetKeepsOnlyTheLastWrapWidthOfASlot) {
    const auto r = add(SCENE_NONE, SCENE_BOX);
    const auto t = add(r, SCENE_TEXT, 9);
    node(t)->last_wrap_w = 123;
    node(t)->hidden = 1;
    scene_add_class(s, t, 4);
    s->culling = 1;
    s->fluid_input = 640;
    s->too_deep = 3;
    s->paint_filter = 1;
    scene_reset(s);
    EXPECT_EQ(scene_count(s), 0u);
    EXPECT_EQ(scene_root(s), SCENE_NONE);
    EXPECT_EQ(s->too_deep, 0u);
    EXPECT_EQ(s->paint_filter, 0u);
    EXPECT_EQ(s->culling, 1u);
    EXPECT_EQ(s->fluid_input, 640);
    add(SCENE_NONE, SCENE_BOX);
    const auto again = add(0, SCENE_CONTROL);
    // The checks below only mean something if the new node landed in the same slot.
    ASSERT_EQ(again, t);
    // The width belongs to the slot, not the node: it survives even though a text became a
    // control.
    EXPECT_EQ(node(again)->last_wrap_w, 123);
    EXPECT_EQ(node(again)->hidden, 0u);
    EXPECT_EQ(node(again)->class_count, 0u);
    EXPECT_EQ(scene_id(s, again), 0);
    // Looking up a slot ahead initialises the slots up to it without touching the
    // widths the slots in between kept.
    scene_node(s, 10);
    node(5)->last_wrap_w = 0;  // slot 5 is initialised but not a node
    // Initialisation must continue from slots_init. Slot 5 lies below that mark and keeps its 0,
    // while the last slot reached starts at -1.
    scene_node(s, s->slots_init + 30);
    EXPECT_EQ(node(5)->last_wrap_w, 0);
    EXPECT_EQ(node(s->slots_init - 1)->last_wrap_w, -1);
}

TEST_F(SceneTree, SettersIgnoreInvalidIdsAndFlexOrder) {
    const auto r = add(SCENE_NONE, SCENE_BOX);
    scene_set_padding(s, r, 1, 2, 3, 4);
    scene_set_gap(s, r, 5, 6);
    scene_set_flex(s, r, FLEX_ROW, FLEX_JUSTIFY_CENTRE, FLEX_ALIGN_CENTRE);
    // scene_set_flex rewrote the whole flex record, so the padding and gap set before it are gone.
    // Callers have to set flex first, as the second padding call shows.
    EXPECT_EQ(node(r)->flex.pad_left, 0);
    EXPECT_EQ(node(r)->flex.gap, 0);
    EXPECT_EQ(node(r)->flex.direction, FLEX_ROW);
    EXPECT_EQ(node(r)->flex.justify, FLEX_JUSTIFY_CENTRE);
    EXPECT_EQ(node(r)->flex.align_items, FLEX_ALIGN_CENTRE);
    scene_set_padding(s, r, 1, 2, 3, 4);
    EXPECT_EQ(node(r)->flex.pad_bottom, 4);

    scene_set_id(s, r, 42);
    EXPECT_EQ(scene_id(s, r), 42);
    EXPECT_EQ(scene_ui(s, r)->user_id, 42);
    scene_set_grow(s, r, 2000, 500);
    scene_set_basis(s, r, 30);
    scene_set_pref_size(s, r, 10.5, 20);
    scene_set_ui_kind(s, r, 7);
    scene_set_text(s, r, "hi", 2);
    EXPECT_EQ(node(r)->grow, 2000);
    EXPECT_EQ(node(r)->shrink, 500);
    EXPECT_EQ(node(r)->basis, 30);
    EXPECT_EQ(node(r)->pref_w, 10.5);
    EXPECT_EQ(node(r)->ui.kind, 7);
    EXPECT_EQ(node(r)->ui.text_len, 2u);

    // Ids that are not nodes: nothing happens (slot 1 is initialised but not a node).
    scene_node(s, 1);
    // Copies the whole slot, so the comparison below catches a write to any field and not just to
    // those the setters are meant for.
    const SceneNode before = *node(1);
    for (std::uint64_t bad : {std::uint64_t{1}, SCENE_NONE, SCENE_CAP}) {
        scene_set_id(s, bad, 5);
        scene_set_pref_size(s, bad, 5, 5);
        scene_set_paint_cb(s, bad, 1, nullptr);
        EXPECT_FALSE(scene_add_class(s, bad, 3));
    }
    EXPECT_EQ(std::memcmp(&before, node(1), sizeof before), 0);
}

TEST_F(SceneTree, ClassesFindAndIndexOf) {
    const auto r = scene_add_box(s, SCENE_NONE, 7, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
    EXPECT_TRUE(scene_has_class(s, r, 7));
    EXPECT_EQ(node(r)->flex.direction, FLEX_ROW);
    // A node holds eight classes. scene_add_box already stored 7, so 100 to 106 fill the rest and
    // the next add is refused.
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(scene_add_class(s, r, 100 + i));
    EXPECT_FALSE(scene_add_class(s, r, 200));
    EXPECT_TRUE(scene_has_class(s, r, 106));
    EXPECT_FALSE(scene_has_class(s, r, 200));
    // Class 0 means no class, so nothing is stored for it.
    EXPECT_EQ(scene_add_box(s, r, 0, FLEX_COLUMN, 0, 0), 1u);
    EXPECT_EQ(node(1)->class_count, 0u);

    add(r, SCENE_BOX, 5);
    add(r, SCENE_BOX, 6);
    add(r, SCENE_BOX, 5);
    // Nodes 2 and 4 both have id 5; the lowest index wins.
    EXPECT_EQ(scene_find_id(s, 5), 2u);
    EXPECT_EQ(scene_find_id(s, 0), 0u);  // the first node without an id
    EXPECT_EQ(scene_find_id(s, 99), SCENE_NONE);

    // Any address inside a node's UiNode maps to that node, not only its start.
    const char* mid = reinterpret_cast<const char*>(&node(3)->ui) + sizeof(UiNode) / 2;
    EXPECT_EQ(scene_index_of(s, reinterpret_cast<const UiNode*>(mid)), 3u);
    EXPECT_EQ(scene_index_of(s, &node(0)->ui), 0u);
    UiNode outside;
    node_init(&outside, 0);
    EXPECT_EQ(scene_index_of(s, &outside), SCENE_NONE);
    // Slot 10 is within the store's memory, but only five nodes exist.
    EXPECT_EQ(scene_index_of(s, &node(10)->ui), SCENE_NONE);  // beyond the count
}

TEST(SceneStore, AllocationFailureIsCountedAndRetried) {
    ktest::FixtureRoot root;
    plat::sim::Config cfg;
    cfg.root = root.path();
    auto& k = plat::sim::Kernel::install(cfg);
    Scene s{};
    scene_reset(&s);
    // Makes one allocation fail. The store is still null after the first add, so scene_reset did
    // not allocate it; adding does.
    k.fail_alloc(0, 1);
    EXPECT_EQ(scene_add(&s, SCENE_NONE, 1), SCENE_NONE);
    EXPECT_EQ(s.add_failures, 1u);
    EXPECT_EQ(s.store, nullptr);
    EXPECT_EQ(scene_node(&s, 3)->user_id, 0);  // a blank record, no crash
    // The same call now succeeds and gets id 0, so the failed attempt used up no id.
    EXPECT_EQ(scene_add(&s, SCENE_NONE, 1), 0u);
    EXPECT_NE(s.store, nullptr);
    EXPECT_EQ(s.stride, sizeof(SceneNode));
    plat::sim::Kernel::uninstall();
    // The scene does not release its store, so the test does, with the full capacity as the size.
    plat::page_free(s.store, SCENE_CAP * sizeof(SceneNode));
}

}  // namespace
}  // namespace scenetest
