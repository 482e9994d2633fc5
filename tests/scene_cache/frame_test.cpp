// Frames with the cache give the same styles, sizes, line counts, wrap widths and
// rectangles as frames without it, over random trees and random changes between
// frames; the counters show hits where nothing changed; a refused entry block leaves
// the frame uncached; containers of more than 64 children are not cached.
#include <gtest/gtest.h>

#include "platform/memory.h"
#include "platform/sim/sim.h"
#include "tests/scene_cache/twin.h"

namespace cachetest {
namespace {

class SceneCacheFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        svc = services();
        scene_services_set(&svc);
        cache = scene_cache_create();
        ASSERT_NE(cache, nullptr);
        t = new Twin;
        t->cache = cache;
        t->init();
    }
    void TearDown() override {
        scene_services_set(nullptr);
        t->cached.scene.cache = nullptr;
        scene_cache_destroy(cache);
        delete t;
    }
    Counts counts() const { return Counts::of(cache); }

    SceneServices svc;
    SceneCache* cache = nullptr;
    Twin* t = nullptr;
};

std::uint64_t styled_nodes(const Scene* s) {
    // Nodes linked below the root and at most 15 levels under it.
    std::uint64_t n = 0;
    for (std::uint64_t id = 0; id < s->count; ++id) {
        std::uint64_t depth = 0, p = id;
        while (p != s->root && s->store[p].parent < p && depth < 64) {
            p = s->store[p].parent;
            ++depth;
        }
        if (p == s->root && depth < SCENE_STYLE_DEPTH) ++n;
    }
    return n;
}

// Every size and rectangle of a side, with its scroll views.
std::vector<double> geometry(const Side* side) {
    std::vector<double> g;
    const Scene* s = &side->scene;
    for (std::uint64_t id = 0; id < s->count; ++id) {
        const SceneNode* n = &s->store[id];
        for (double v : {n->measured_w, n->measured_h, n->x, n->y, n->w, n->h, n->last_wrap_w})
            g.push_back(v);
    }
    for (const ScrollView& sv : side->scrolls)
        for (double v : {sv.vx, sv.vy, sv.vw, sv.vh, sv.ox, sv.oy}) g.push_back(v);
    return g;
}

TEST_F(SceneCacheFrame, RandomTreesAndChangesGiveTheSameFrames) {
    const std::uint64_t sizes[] = {12, 40, 90, 160};
    std::uint64_t settled_trees = 0;
    for (std::uint64_t seed = 1; seed <= 32; ++seed) {
        const std::uint64_t n = sizes[seed % 4];
        const std::uint64_t other = seed + 1000;
        t->init();
        build_sheet(&t->sheet, seed);
        t->build(seed, n);
        t->frame();
        ASSERT_EQ(t->diff(), "") << "seed " << seed << " first frame";

        // Unchanged frames: once a frame leaves every size and rectangle as it found
        // them (scroll views take the viewport of the last layout as their size, so that
        // can take a few frames), the next one runs from the cache alone.
        for (int k = 0; k < 8; ++k) {
            const std::vector<double> last = geometry(&t->plain);
            t->frame();
            if (geometry(&t->plain) == last) break;
        }
        const std::vector<double> settled = geometry(&t->plain);
        const Counts before = counts();
        const std::uint64_t calls = t->frame_counting_cached();
        ASSERT_EQ(t->diff(), "") << "seed " << seed << " unchanged";
        if (geometry(&t->plain) == settled) {
            const Counts d = counts() - before;
            EXPECT_EQ(d.misses(), 0u)
                << "seed " << seed << " leaf " << d.leaf_misses << " style " << d.style_stores
                << " subtree " << d.subtree_misses << " layout " << d.layout_misses;
            EXPECT_EQ(calls, 0u) << "seed " << seed;
            EXPECT_EQ(d.style_hits, styled_nodes(&t->cached.scene)) << "seed " << seed;
            EXPECT_GE(d.layout_hits, 1u) << "seed " << seed;
            ++settled_trees;
        }

        Rng r(seed * 31);
        bool on_other = false;
        for (int step = 0; step < 28; ++step) {
            const std::uint64_t pick = static_cast<std::uint64_t>(r.in(0, 17));
            const char* what;
            if (pick >= 16) {
                // Another tree in the same slots, then back.
                on_other = !on_other;
                t->build(on_other ? other : seed, n);
                what = "other tree";
            } else {
                const Change c = ALL_CHANGES[pick];
                t->apply(c, seed * 1000 + static_cast<std::uint64_t>(step), on_other ? other : seed,
                         n);
                what = "change";
            }
            t->frame();
            ASSERT_EQ(t->diff(), "")
                << "seed " << seed << " step " << step << " " << what << " " << pick;
        }
    }
    // Most trees settle within the first frames, so the hit checks above ran.
    EXPECT_GE(settled_trees, 20u);
}

// A tree like the start menu's: a search field, a head row, three rows of six tiles
// (each a control holding an icon box and a label), a list of items.
std::uint64_t build_menu(Scene* s) {
    scene_reset(s);
    const auto root = scene_add_box(s, SCENE_NONE, 0, FLEX_COLUMN, 0, FLEX_ALIGN_STRETCH);
    scene_set_padding(s, root, 8, 8, 8, 8);
    scene_set_gap(s, root, 8, 8);
    auto text = [&](std::uint64_t parent, const char* str) {
        const auto id = scene_add(s, parent, static_cast<std::int32_t>(SCENE_TEXT));
        scene_set_text(s, id, str, std::strlen(str));
        return id;
    };
    const auto search = scene_add(s, root, static_cast<std::int32_t>(SCENE_CONTROL));
    scene_set_ui_kind(s, search, 6);
    scene_set_pref_size(s, search, 0, 36);
    const auto head = scene_add_box(s, root, 0, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
    text(head, texts[0]);
    for (int r = 0; r < 3; ++r) {
        const auto row = scene_add_box(s, root, 1, FLEX_ROW, 0, FLEX_ALIGN_START);
        scene_set_gap(s, row, 8, 8);
        for (int c = 0; c < 6; ++c) {
            const auto tile = scene_add(s, row, static_cast<std::int32_t>(SCENE_CONTROL));
            scene_set_ui_kind(s, tile, 2);
            scene_set_id(s, tile, 100 + r * 6 + c);
            scene_set_flex(s, tile, FLEX_COLUMN, FLEX_JUSTIFY_CENTRE, FLEX_ALIGN_CENTRE);
            const auto icon = scene_add(s, tile, static_cast<std::int32_t>(SCENE_BOX));
            scene_set_pref_size(s, icon, 32, 32);
            text(tile, texts[(r * 6 + c) % 14]);
        }
    }
    const auto list = scene_add_box(s, root, 2, FLEX_COLUMN, 0, FLEX_ALIGN_STRETCH);
    for (int i = 0; i < 6; ++i) {
        const auto item = scene_add_box(s, list, 3, FLEX_ROW, 0, FLEX_ALIGN_CENTRE);
        const auto icon = scene_add(s, item, static_cast<std::int32_t>(SCENE_BOX));
        scene_set_pref_size(s, icon, 24, 24);
        const auto label = text(item, texts[i]);
        if (i == 5) s->store[label].wrap_lines = 3;
    }
    return s->count;
}

void menu_sheet(StyleSheet* sheet) {
    style_sheet_init(sheet);
    Style st;
    style_init(&st);
    style_with_padding(&st, &st, 6, 3);
    Selector tile = style_sel_class(1);
    style_sheet_add_style(sheet, &tile, &st);
    style_init(&st);
    style_with_font(&st, &st, 1, 18);
    Selector hover = style_sel_with_state(style_sel_init(), UI_STATE_HOVER);
    style_sheet_add_style(sheet, &hover, &st);
}

TEST_F(SceneCacheFrame, UnchangedFrameHitsEverywhere) {
    menu_sheet(&t->sheet);
    std::uint64_t n = 0;
    t->both([&](Side* s) { n = build_menu(&s->scene); });
    t->frame();
    t->frame();
    ASSERT_EQ(t->diff(), "");
    std::uint64_t leaves = 0, boxes = 0;
    for (std::uint64_t id = 0; id < n; ++id)
        (t->cached.scene.store[id].first_child == SCENE_NONE ? leaves : boxes) += 1;

    const Counts before = counts();
    EXPECT_EQ(t->frame_counting_cached(), 0u);
    const Counts d = counts() - before;
    EXPECT_EQ(d.style_hits, n);
    EXPECT_EQ(d.leaf_hits, leaves);
    EXPECT_EQ(d.subtree_hits, boxes);
    EXPECT_EQ(d.layout_hits, 1u);  // the root: the rest is moved with it
    EXPECT_EQ(d.misses(), 0u);
    EXPECT_EQ(t->diff(), "");

    // The same tree added again by a rebuild hits the same way, except the wrapping
    // label: a rebuild resets its node's line count, which the leaf key reads, so it is
    // measured and wrapped once (to the same size: nothing above it misses).
    t->both([&](Side* s) { build_menu(&s->scene); });
    const Counts b2 = counts();
    EXPECT_EQ(t->frame_counting_cached(), 2u);
    const Counts d2 = counts() - b2;
    EXPECT_EQ(d2.leaf_misses, 1u);
    EXPECT_EQ(d2.misses(), 1u);
    EXPECT_EQ(t->diff(), "");
}

TEST_F(SceneCacheFrame, OneTextChangeMissesOnlyAlongItsPath) {
    menu_sheet(&t->sheet);
    t->both([&](Side* s) { build_menu(&s->scene); });
    t->frame();
    t->frame();
    // The label of the head row becomes longer: the head, the root and the leaf miss;
    // the tile rows and the list keep their arrangement and are moved, not laid out.
    Scene* cs = &t->cached.scene;
    const std::uint64_t head = 2, label = 3;
    ASSERT_EQ(cs->store[label].parent, head);
    const double row_y = cs->store[4].y;
    const double tile_x = cs->store[5].x;
    t->both([&](Side* s) { scene_set_text(&s->scene, label, texts[15], std::strlen(texts[15])); });
    t->both([&](Side* s) { scene_set_pref_size(&s->scene, head, 0, 60); });
    const Counts before = counts();
    EXPECT_EQ(t->frame_counting_cached(), 1u);  // the one leaf
    const Counts d = counts() - before;
    EXPECT_EQ(t->diff(), "");
    EXPECT_EQ(d.leaf_misses, 1u);
    EXPECT_EQ(d.subtree_misses, 2u);  // head and root
    EXPECT_EQ(d.style_stores, 0u);
    EXPECT_EQ(d.layout_misses, 2u);  // root and head
    EXPECT_GE(d.layout_hits, 4u);    // three tile rows and the list, moved down
    EXPECT_GT(cs->store[4].y, row_y);
    EXPECT_EQ(cs->store[5].x, tile_x);
}

TEST_F(SceneCacheFrame, ChangesOfSharedInputsMiss) {
    menu_sheet(&t->sheet);
    t->both([&](Side* s) { build_menu(&s->scene); });
    t->frame();
    t->frame();
    struct Case {
        const char* name;
        Change change;
        bool leaves_miss, styles_miss;
    };
    const Case cases[] = {
        {"scale", Change::Scale, true, false},       {"metrics", Change::Metrics, true, false},
        {"font", Change::Font, true, false},         {"fluid", Change::Fluid, true, true},
        {"sheet", Change::SheetChanged, true, true},
    };
    std::uint64_t seed = 5;
    for (const Case& c : cases) {
        // Retry seeds until the change really changes something.
        const Counts before = counts();
        Twin copy_inputs = *t;  // theme, painter, sheet, fluid before the change
        for (;; ++seed) {
            t->apply(c.change, seed, 0, 0);
            if (std::memcmp(&copy_inputs.theme, &t->theme, sizeof t->theme) != 0 ||
                std::memcmp(&copy_inputs.painter, &t->painter, sizeof t->painter) != 0 ||
                std::memcmp(&copy_inputs.sheet, &t->sheet, sizeof t->sheet) != 0 ||
                copy_inputs.cached.scene.fluid_input != t->cached.scene.fluid_input)
                break;
        }
        t->frame();
        EXPECT_EQ(t->diff(), "") << c.name;
        const Counts d = counts() - before;
        EXPECT_EQ(d.leaf_misses > 0, c.leaves_miss) << c.name;
        EXPECT_EQ(d.style_stores > 0, c.styles_miss) << c.name;
    }
}

TEST_F(SceneCacheFrame, RefusedEntriesLeaveTheFrameUncached) {
    plat::sim::Config cfg;
    cfg.echo_stdout = false;
    plat::sim::Kernel& k = plat::sim::Kernel::install(cfg);
    menu_sheet(&t->sheet);
    t->both([&](Side* s) { build_menu(&s->scene); });
    t->frame();  // the stores exist now; the cache's entries not yet refused
    // A fresh cache whose entry block is refused at every pass of one frame.
    t->cached.scene.cache = nullptr;
    scene_cache_destroy(cache);
    cache = scene_cache_create();
    ASSERT_NE(cache, nullptr);
    t->cached.scene.cache = cache;
    k.fail_alloc(0, 3);
    const std::uint64_t calls = t->frame_counting_cached();
    EXPECT_EQ(cache->entries, nullptr);
    EXPECT_EQ(cache->alloc_failures, 3u);
    EXPECT_EQ(counts().misses() + counts().leaf_hits + counts().style_hits, 0u);
    EXPECT_GT(calls, 0u);
    EXPECT_EQ(t->diff(), "");
    // The next frame gets the block and fills it.
    t->frame();
    EXPECT_NE(cache->entries, nullptr);
    EXPECT_GT(counts().leaf_misses, 0u);
    EXPECT_EQ(t->diff(), "");
    // A cache record that cannot be had is null.
    k.fail_alloc(0, 1);
    EXPECT_EQ(scene_cache_create(), nullptr);
    plat::sim::Kernel::uninstall();
}

TEST_F(SceneCacheFrame, MoreThanSixtyFourChildrenAreNotCached) {
    t->both([&](Side* s) {
        Scene* sc = &s->scene;
        scene_reset(sc);
        const auto root = scene_add_box(sc, SCENE_NONE, 0, FLEX_COLUMN, 0, FLEX_ALIGN_START);
        const auto big = scene_add_box(sc, root, 0, FLEX_ROW, 0, FLEX_ALIGN_START);
        scene_set_flex(sc, big, FLEX_ROW, 0, FLEX_ALIGN_START);
        sc->store[big].flex.wrap = FLEX_WRAP;
        for (int i = 0; i < 70; ++i) {
            const auto id = scene_add(sc, big, static_cast<std::int32_t>(SCENE_TEXT));
            scene_set_text(sc, id, texts[i % 14], std::strlen(texts[i % 14]));
        }
        const auto small = scene_add_box(sc, root, 0, FLEX_ROW, 0, FLEX_ALIGN_START);
        for (int i = 0; i < 3; ++i) {
            const auto id = scene_add(sc, small, static_cast<std::int32_t>(SCENE_TEXT));
            scene_set_text(sc, id, texts[i], std::strlen(texts[i]));
        }
    });
    t->frame();
    t->frame();
    const Counts before = counts();
    t->frame();
    const Counts d = counts() - before;
    EXPECT_EQ(t->diff(), "");
    const Scene* cs = &t->cached.scene;
    EXPECT_EQ(cs->overflow_children, 1u);
    // Children 65..70 of the big row keep a zero rectangle.
    for (std::uint64_t id = 2 + 64; id < 2 + 70; ++id) {
        EXPECT_EQ(cs->store[id].w, 0);
        EXPECT_EQ(cs->store[id].x, 0);
    }
    EXPECT_GT(cs->store[2 + 63].w, 0);
    // Root and the small row are cached; the big row is measured and laid out in full
    // every frame, its leaves still from the cache.
    EXPECT_EQ(d.subtree_hits, 2u);
    EXPECT_EQ(d.subtree_misses, 0u);
    EXPECT_EQ(d.leaf_hits, 73u);
    EXPECT_EQ(cache->entries[1].content_hash, 0u);
    EXPECT_EQ(cache->entries[1].layout_key, 0u);
    // The root's key takes the big row's zero content hash; changing a child beyond
    // the 64th still gives the same frame.
    t->both([&](Side* s) { scene_set_text(&s->scene, 2 + 66, texts[15], 10); });
    t->both([&](Side* s) { scene_set_text(&s->scene, 2 + 3, texts[15], 12); });
    t->frame();
    EXPECT_EQ(t->diff(), "");
}

TEST_F(SceneCacheFrame, SlotsReusedByAnotherTreeAreNotMoved) {
    // Tree one: node 2 holds nodes 3 and 4. Tree two: node 2 is a leaf and nodes 3 and
    // 4 lie elsewhere. Back to tree one at the same place: its arrangement must come
    // from a layout, not from the rectangles tree two left in the slots.
    auto one = [](Scene* sc) {
        scene_reset(sc);
        const auto root = scene_add_box(sc, SCENE_NONE, 0, FLEX_COLUMN, 0, FLEX_ALIGN_START);
        const auto first = scene_add(sc, root, static_cast<std::int32_t>(SCENE_TEXT));
        scene_set_text(sc, first, texts[0], 5);
        const auto box = scene_add_box(sc, root, 0, FLEX_ROW, 0, FLEX_ALIGN_START);
        for (int i = 0; i < 2; ++i) {
            const auto id = scene_add(sc, box, static_cast<std::int32_t>(SCENE_TEXT));
            scene_set_text(sc, id, texts[1 + i], 6);
        }
    };
    auto two = [](Scene* sc) {
        scene_reset(sc);
        const auto root =
            scene_add_box(sc, SCENE_NONE, 0, FLEX_ROW, FLEX_JUSTIFY_END, FLEX_ALIGN_END);
        const auto first = scene_add(sc, root, static_cast<std::int32_t>(SCENE_TEXT));
        scene_set_text(sc, first, texts[0], 5);
        const auto leaf = scene_add(sc, root, static_cast<std::int32_t>(SCENE_TEXT));
        scene_set_text(sc, leaf, texts[3], 4);
        const auto box = scene_add_box(sc, first == 1 ? root : root, 0, FLEX_COLUMN, 0, 0);
        (void)box;
        const auto id = scene_add(sc, root, static_cast<std::int32_t>(SCENE_TEXT));
        scene_set_text(sc, id, texts[4], 7);
    };
    t->both([&](Side* s) { one(&s->scene); });
    t->frame();
    t->frame();
    t->both([&](Side* s) { two(&s->scene); });
    t->frame();
    ASSERT_EQ(t->diff(), "");
    t->both([&](Side* s) { one(&s->scene); });
    t->frame();
    EXPECT_EQ(t->diff(), "");
    // And with node 2 outside the tree in between (a second parentless node) while
    // nodes 3 and 4 are laid out elsewhere, under node 1.
    t->both([&](Side* s) {
        Scene* sc = &s->scene;
        scene_reset(sc);
        const auto root = scene_add_box(sc, SCENE_NONE, 0, FLEX_COLUMN, 0, FLEX_ALIGN_START);
        const auto holder = scene_add_box(sc, root, 0, FLEX_ROW, FLEX_JUSTIFY_END, FLEX_ALIGN_END);
        scene_set_pref_size(sc, holder, 300, 90);
        scene_add_box(sc, SCENE_NONE, 0, FLEX_ROW, 0, FLEX_ALIGN_START);
        for (int i = 0; i < 2; ++i) {
            const auto id = scene_add(sc, holder, static_cast<std::int32_t>(SCENE_TEXT));
            scene_set_text(sc, id, texts[1 + i], 6);
        }
    });
    t->frame();
    ASSERT_EQ(t->diff(), "");
    t->both([&](Side* s) { one(&s->scene); });
    t->frame();
    EXPECT_EQ(t->diff(), "");
}

}  // namespace
}  // namespace cachetest
