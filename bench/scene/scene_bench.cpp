// Flex layout of 64 children and style resolution of a 4096-node tree.
#include <benchmark/benchmark.h>

#include <vector>

#include "lib/glim/scene/flex.h"
#include "lib/glim/scene/style_sheet.h"

namespace {

// Times two parts of the scene library on input computed by fixed formulas, so runs can be
// compared. The three layout cases prepare a box and items and hand them to run_layout, which lays
// them out over and over into stack arrays. The style case builds a tree stored parent before
// child and a sheet of generated rules, then resolves nodes in index order, so a parent's computed
// style is ready when its children inherit from it. Input is built before the timed loops, and
// both paths report through per_node.
constexpr std::uint64_t N = 64;

// nodes is the number handled in one iteration. The rate flag multiplies it by the iterations and
// divides by the time; the invert flag turns that into seconds per node, which the console prints
// with a suffix such as n.
void per_node(benchmark::State& state, double nodes) {
    state.counters["ns_per_node"] = benchmark::Counter(
        nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::vector<FlexItem> mixed_items() {
    std::vector<FlexItem> items;
    // Remainders vary the items without randomness: the first argument stays within 20 to 59, the
    // second within 10 to 22. Item 6 gets 20 + 42 % 40 = 22 and 10 + 1 * 3 = 13.
    for (std::uint64_t i = 0; i < N; ++i) {
        FlexItem it = flex_item_init(20 + static_cast<std::int64_t>(i * 7 % 40),
                                     10 + static_cast<std::int64_t>(i % 5) * 3);
        it.grow = static_cast<std::int64_t>(i % 3);
        it.align_self = static_cast<std::int32_t>(i % 6);
        items.push_back(it);
    }
    return items;
}

void run_layout(benchmark::State& state, const FlexBox& box, const UiRect& rect,
                const std::vector<FlexItem>& items) {
    // One slot per item, so items may hold at most N entries. Reusing the arrays keeps allocation
    // out of the timing.
    UiRect out[N];
    std::int64_t sizes[N], frozen[N];
    for (auto _ : state) {
        flex_layout(&box, &rect, items.data(), items.size(), out, sizes, frozen);
        benchmark::DoNotOptimize(out);
    }
    per_node(state, static_cast<double>(items.size()));
}

void BM_FlexLayoutNoWrap(benchmark::State& state) {
    FlexBox box;
    flex_box_init(&box, FLEX_ROW);
    flex_box_set_gap(&box, 4, 0);
    flex_box_set_justify(&box, FLEX_JUSTIFY_BETWEEN);
    run_layout(state, box, {0, 0, 4000, 40}, mixed_items());
}
BENCHMARK(BM_FlexLayoutNoWrap);

void BM_FlexLayoutWrap(benchmark::State& state) {
    FlexBox box;
    flex_box_init(&box, FLEX_ROW);
    box.wrap = FLEX_WRAP;
    flex_box_set_gap(&box, 4, 2);
    flex_box_set_justify(&box, FLEX_JUSTIFY_EVENLY);
    // The first arguments in mixed_items add up to 2512, so a width of 300 forces many lines.
    run_layout(state, box, {0, 0, 300, 600}, mixed_items());
}
BENCHMARK(BM_FlexLayoutWrap);

// Limits that stop items while sizes are shared out: a third start clamped by their
// minimum, a third hit their maximum in the first round and are redistributed.
void BM_FlexLayoutFrozen(benchmark::State& state) {
    std::vector<FlexItem> items = mixed_items();
    for (std::uint64_t i = 0; i < N; ++i) {
        // Replaces the grow of 0 that mixed_items gives a third of the items, so all compete for
        // free space. Item 1 gets grow 2 but a max just 1 above its basis.
        items[i].grow = 1 + static_cast<std::int64_t>(i % 4);
        if (i % 3 == 0) items[i].min = items[i].basis + 5;
        if (i % 3 == 1) items[i].max = items[i].basis + static_cast<std::int64_t>(i);
    }
    FlexBox box;
    flex_box_init(&box, FLEX_ROW);
    flex_box_set_gap(&box, 4, 0);
    run_layout(state, box, {0, 0, 6000, 40}, items);
}
BENCHMARK(BM_FlexLayoutFrozen);

// A tree of 4096 nodes: a root, 64 panels, 63 controls under each panel (4033), and 63
// further leaves under the first panel's first control, styled parent before child.
struct Tree {
    std::vector<NodeDescriptor> descs;  // per node
    std::vector<std::int64_t> parent;   // -1 for the root
    std::vector<std::uint64_t> depth;
};

Tree make_tree() {
    Tree t;
    auto add = [&t](std::int32_t key, std::int32_t id, std::int64_t parent,
                    std::initializer_list<std::int32_t> classes, std::int32_t st) {
        NodeDescriptor d;
        style_desc_init(&d, key, id);
        for (std::int32_t c : classes) style_desc_add_class(&d, c);
        style_desc_set_state(&d, st);
        t.descs.push_back(d);
        t.parent.push_back(parent);
        // Reads the parent's depth, so a parent must be added before its children.
        t.depth.push_back(parent < 0 ? 0 : t.depth[static_cast<std::size_t>(parent)] + 1);
    };
    add(1001, 0, -1, {1}, 0);
    for (int p = 0; p < 64; ++p) {
        // The panel's index, taken before it is pushed: panel 1 lands at 65, after the root and
        // the 64 nodes of panel 0.
        const std::int64_t pi = static_cast<std::int64_t>(t.descs.size());
        add(1002, 0, 0, {10 + p % 4}, 0);
        for (int c = 0; c < 63; ++c) {
            const std::int32_t kinds[] = {2, 6, 11, 19, 1, 4};
            // Control 9 of panel 1 gets kind 19, id 109, classes 21 and 30, and state 0. Where c
            // divides by both 7 and 11, as at 0, state 1 wins.
            add(kinds[c % 6], (c % 9 == 0) ? 100 + c : 0, pi, {20 + c % 8, 30 + (c + p) % 5},
                c % 7 == 0 ? 1 : (c % 11 == 0 ? 2 : 0));
        }
    }
    while (t.descs.size() < 4096) add(1, 0, 2, {40}, 0);
    return t;
}

void make_sheet(StyleSheet* sheet, int rules) {
    style_sheet_init(sheet);
    for (int r = 0; r < rules; ++r) {
        Selector sel = style_sel_init();
        switch (r % 6) {
            case 0:
                sel = style_sel_class(20 + r % 8);
                break;
            case 1:
                sel = style_sel_with_state(style_sel_class(20 + r % 8), 1);
                break;
            case 2:
                sel = style_sel_id(100 + r % 63);
                break;
            case 3:
                sel.kind = r % 2 ? 2 : 6;
                break;
            case 4:
                sel = style_sel_class(30 + r % 5);
                sel.has_ancestor = 1;
                sel.ancestor_class = 10 + r % 4;
                break;
            default:
                sel = style_sel_class(20 + r % 8);
                // Asks for two classes at once, so class_count has to rise with the slot filled.
                // Rule 5 wants 25 and 30, which control 5 of panel 0 carries.
                sel.classes[1] = 30 + r % 5;
                sel.class_count = 2;
                break;
        }
        Style st;
        style_init(&st);
        style_with_bg(&st, &st, style_palette(static_cast<std::uint32_t>(r % 20)));
        if (r % 4 == 0) style_with_text_colour(&st, &st, style_palette(10));
        if (r % 5 == 0) style_with_padding(&st, &st, 8, 4);
        if (r % 7 == 0) style_with_border(&st, &st, style_palette(8), 1);
        // Rule 0 swaps its class 20 selector for class 1, which only the root carries, so its font
        // is set at the top of the tree.
        if (r == 0) {
            sel = style_sel_class(1);
            style_with_font(&st, &st, 0, 14);
        }
        style_sheet_add_style(sheet, &sel, &st);
    }
}

void BM_StyleResolve(benchmark::State& state) {
    const Tree tree = make_tree();
    StyleSheet* sheet = new StyleSheet;
    make_sheet(sheet, static_cast<int>(state.range(0)));
    std::vector<ComputedStyle> out(tree.descs.size());
    // A node needs depth + 1 entries, so none may lie deeper than 15.
    NodeDescriptor chain[16];
    for (auto _ : state) {
        for (std::size_t i = 0; i < tree.descs.size(); ++i) {
            // The chain from the root down to the node.
            const std::uint64_t d = tree.depth[i];
            std::int64_t at = static_cast<std::int64_t>(i);
            // Fills from the back while climbing, which leaves the root in chain[0]. For node 2
            // the slots 2, 1 and 0 take nodes 2, 1 and 0; at then becomes -1 and is not used
            // again.
            for (std::uint64_t k = d + 1; k-- > 0;) {
                chain[k] = tree.descs[static_cast<std::size_t>(at)];
                at = tree.parent[static_cast<std::size_t>(at)];
            }
            ComputedStyle* cs = &out[i];
            style_computed_init(cs);
            style_cascade(sheet, chain, d + 1, cs);
            if (tree.parent[i] >= 0)
                style_inherit(cs, &out[static_cast<std::size_t>(tree.parent[i])]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    per_node(state, static_cast<double>(tree.descs.size()));
    delete sheet;
}
BENCHMARK(BM_StyleResolve)->Arg(8)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
