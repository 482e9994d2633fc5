// Painting (culling, translation, opacity, merged children, scroll views, transforms,
// closures) and hit testing, with the recording services of the fixture.
#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/scene/input.h"
#include "lib/glim/scene/scroll.h"
#include "tests/scene_tree/fixture.h"

namespace scenetest {
namespace {

// Fixture for tests that set geometry by hand: no layout runs, so the rectangles given to place()
// are what scene_paint and the hit tests work from. Each test starts with a 1000 x 1000 root box,
// because a zero-size parent would suppress its whole subtree.
class Paint : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        root = add(SCENE_NONE, SCENE_BOX, 1);
        place(root, 0, 0, 1000, 1000);
    }
    // The rectangle is kept twice, in the scene node and in its embedded UiNode, and both copies
    // must agree. Painting shifts both for a translation, and the tests read either one.
    void place(std::uint64_t id, double x, double y, double w, double h) {
        SceneNode* n = node(id);
        n->x = x;
        n->y = y;
        n->w = w;
        n->h = h;
        node_set_rect(&n->ui, x, y, w, h);
    }
    // The returned scene id addresses the node in later calls; uid is only the number that the
    // recorded strings and closures print.
    std::uint64_t button(std::uint64_t parent, std::int32_t uid, double x, double y, double w,
                         double h) {
        const auto id = control(parent, 2, uid);
        place(id, x, y, w, h);
        return id;
    }
    // Clears the recorder first, so the expectations after a second or third paint in one test see
    // that pass alone.
    void paint() {
        rec.calls.clear();
        scene_paint(s, &ctx);
    }
    std::uint64_t root = 0;
};

// Pins the paint order as depth first: a node's body, then its closure, then its children, with
// siblings in the order they were added.
TEST_F(Paint, OrderOfBodiesChildrenAndClosures) {
    static std::vector<std::string>* calls = &rec.calls;
    static ScenePaintCb cb = {[](std::uint64_t user, UiContext*, UiNode* n, ScenePaintCb*) {
        calls->push_back("closure " + std::to_string(user) + " " + std::to_string(n->user_id));
    }};
    const auto a = add(root, SCENE_TEXT, 2);
    place(a, 0, 0, 10, 10);
    const auto b = button(root, 3, 0, 20, 10, 10);
    const auto bi = add(b, SCENE_ICON, 4);
    place(bi, 0, 20, 5, 5);
    const auto hid = button(root, 5, 0, 40, 10, 10);
    // Hiding prunes the whole subtree: neither 5 nor its visible child 6 may show up in the
    // recorded calls.
    node(hid)->hidden = 1;
    button(hid, 6, 0, 40, 10, 10);
    const auto flat = add(root, SCENE_BOX, 7);  // zero size: nothing, children neither
    button(flat, 8, 0, 0, 10, 10);
    // The 77 is handed back to the closure as its first argument, which is how one callback can
    // tell its uses apart.
    scene_set_paint_cb(s, b, 77, &cb);
    paint();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"box 1", "label 2", "widget 3 @0,20",
                                                   "closure 77 3", "icon 4"}));
    EXPECT_EQ(s->stage, SCENE_STAGE_PAINTED);
    EXPECT_EQ(s->changed_count, 0u);  // nothing moved while painting
}

TEST_F(Paint, CullingAtTheClipEdge) {
    s->culling = 1;
    // The clip starts at x = 100. With the 6 px margin the first button ends at 50 + 44 + 6 = 100,
    // which only touches the clip and is culled; the second ends at 51 + 44 + 6 = 101 and is
    // painted.
    rec.clips[0] = {100, 0, 1000, 1000};
    // A plain button has an ink margin of 4 + metric 5 = 6 px.
    const auto a = button(root, 2, 50, 0, 44, 10);  // painted x1 = 100: outside
    const auto b = button(root, 3, 51, 20, 44, 10);
    paint();
    EXPECT_TRUE(rec.with("widget 2").empty());
    EXPECT_EQ(rec.with("widget 3").size(), 1u);
    EXPECT_EQ(s->culled_count, 1u);
    double x0, y0, x1, y1;
    // A culled node still answers its bounds, because they are worked out before the decision to
    // skip it: x0 = 50 - 6 = 44 and y0 = 0 - 6 = -6.
    ASSERT_TRUE(scene_painted_bounds(s, a, &x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 44);
    EXPECT_EQ(x1, 100);
    EXPECT_EQ(y0, -6);
    ASSERT_TRUE(scene_painted_bounds(s, b, &x0, &y0, &x1, &y1));
    EXPECT_EQ(x1, 101);
    // Culling off paints everything and answers no bounds.
    s->culling = 0;
    paint();
    EXPECT_EQ(rec.with("widget 2").size(), 1u);
    EXPECT_FALSE(scene_painted_bounds(s, b, &x0, &y0, &x1, &y1));
}

TEST_F(Paint, InkMargins) {
    s->culling = 1;
    const auto b = button(root, 2, 0, 0, 10, 10);
    const auto l = add(root, SCENE_TEXT, 3);
    const auto shadowed = button(root, 4, 0, 0, 10, 10);
    // Changes the node's base style directly. The negative offsets are there to check that the
    // margin grows by their size and is not reduced by their sign.
    Style* st = &node(shadowed)->ui.style.base;
    st->mask |= STYLE_BOX_SHADOW;
    st->shadow_lift = -3;
    st->shadow_blur = 4;
    st->text_shadow_dx = -2;
    st->text_shadow_dy = 5;
    st->outline_width = 1;
    EXPECT_EQ(scene_ink_margin(s, &ctx, b), 6);
    EXPECT_EQ(scene_ink_margin(s, &ctx, l), 32);
    // The shadowed button starts from the wide margin of 32, not the 6 of a plain one. Added to it
    // are 3 for the lift, twice the blur of 4, 5 for the text shadow (the larger offset, not the
    // sum 2 + 5) and 1 for the outline, 49 in all.
    EXPECT_EQ(scene_ink_margin(s, &ctx, shadowed), 32 + 3 + 8 + 5 + 1);
    // The theme scale is in thousandths, so 2000 doubles the plain button's margin from 6 to 12.
    ui_theme_set_scale(&theme, 2000);
    EXPECT_EQ(scene_ink_margin(s, &ctx, b), 12);
    // A closure with a declared margin adds it.
    static ScenePaintCb cb = {[](std::uint64_t, UiContext*, UiNode*, ScenePaintCb*) {}};
    // Back to a factor of 1 before the closure case. There the base becomes 32 even for a plain
    // button, since a closure may draw beyond the control's own ink.
    ui_theme_set_scale(&theme, 1000);
    scene_set_paint_cb(s, b, 0, &cb);
    node(b)->ink_margin = 10;
    EXPECT_EQ(scene_ink_margin(s, &ctx, b), 32 + 10);
}

TEST_F(Paint, ClosureWithoutMarginIsNeverCulled) {
    static ScenePaintCb cb = {[](std::uint64_t, UiContext*, UiNode*, ScenePaintCb*) {}};
    s->culling = 1;
    rec.clips[0] = {0, 0, 100, 100};
    const auto panel = add(root, SCENE_BOX, 2);
    place(panel, 500, 500, 50, 50);
    const auto b = button(panel, 3, 500, 500, 10, 10);
    const auto other = button(root, 4, 700, 700, 10, 10);
    // Without a declared margin nobody knows how far the closure draws, so its node must not be
    // culled. The mark climbs to panel and root as well: culling an ancestor would skip the
    // closure with it. The sibling outside that chain is still culled.
    scene_set_paint_cb(s, b, 0, &cb);
    paint();
    EXPECT_EQ(rec.with("widget 3").size(), 1u);
    EXPECT_TRUE(rec.with("widget 4").empty());
    double x0, y0, x1, y1;
    for (auto id : {root, panel, b}) {
        EXPECT_EQ(node(id)->no_cull, 1u) << id;
        EXPECT_FALSE(scene_painted_bounds(s, id, &x0, &y0, &x1, &y1)) << id;
    }
    EXPECT_TRUE(scene_painted_bounds(s, other, &x0, &y0, &x1, &y1));
    // Declaring a margin makes the closure's node cullable again.
    node(b)->ink_margin = 2;
    paint();
    EXPECT_TRUE(rec.with("widget 3").empty());
    EXPECT_TRUE(scene_painted_bounds(s, root, &x0, &y0, &x1, &y1));
    // The root's right edge of 1000 plus the box margin of 32.
    EXPECT_EQ(x1, 1032);
    // Bounds answer only after a paint of the current build.
    s->stage = SCENE_STAGE_LAID_OUT;
    EXPECT_FALSE(scene_painted_bounds(s, other, &x0, &y0, &x1, &y1));
    EXPECT_FALSE(scene_painted_bounds(s, SCENE_NONE, &x0, &y0, &x1, &y1));
}

TEST_F(Paint, TranslationShiftsTheSubtreeWhilePainting) {
    s->culling = 1;
    const auto panel = add(root, SCENE_BOX, 2);
    place(panel, 10, 10, 100, 100);
    const auto b = button(panel, 3, 20, 20, 10, 10);
    // The offsets are rounded to whole pixels: 3.4 becomes 3 and -2.5 becomes -3, so the button at
    // 20,20 is painted at 23,17.
    node(panel)->translate_x = 3.4;
    node(panel)->translate_y = -2.5;
    paint();
    EXPECT_EQ(rec.with("widget 3"), (std::vector<std::string>{"widget 3 @23,17"}));
    // The shift lasts only for the paint. Both copies of the child's position must be back at 20
    // afterwards, or each repaint would move it further.
    EXPECT_EQ(node(b)->x, 20);
    EXPECT_EQ(node(b)->ui.y, 20);
    // The recorded bounds leave the translation out (10 - 32, not 13 - 32). They do not show where
    // the node was painted, so the node is marked as not cullable.
    EXPECT_EQ(node(panel)->painted_x0, 10 - 32);
    EXPECT_EQ(node(panel)->no_cull, 1u);
    // Halves round away from zero; the theme factor scales the offset.
    ui_theme_set_scale(&theme, 2000);
    // Scaling comes before rounding: 1.25 x 2 = 2.5 gives 3 and the button lands on 23. Rounding
    // first would give 1 x 2 = 2 and 22.
    node(panel)->translate_x = 1.25;
    node(panel)->translate_y = 0;
    paint();
    EXPECT_EQ(rec.with("widget 3"), (std::vector<std::string>{"widget 3 @23,20"}));
}

TEST_F(Paint, GroupOpacity) {
    const auto panel = add(root, SCENE_BOX, 2);
    place(panel, 10, 10, 100, 100);
    const auto b = button(panel, 3, 20, 20, 10, 10);
    // The panel's body and its children go into one layer, and the opacity is applied once when
    // the layer closes. Overlapping children therefore do not show through each other.
    node(panel)->opacity = 128;
    paint();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"box 1", "layer 10,10,100,100 m64", "box 2",
                                                   "widget 3 @20,20", "unlayer 128"}));
    // A layer that cannot be opened still paints the subtree and balances the close.
    rec.layer_ok = false;
    paint();
    EXPECT_EQ(rec.with("unlayer").size(), 1u);
    EXPECT_EQ(rec.with("widget 3").size(), 1u);
    // Opacity 0: not painted, still hit.
    node(panel)->opacity = 0;
    paint();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"box 1"}));
    EXPECT_EQ(scene_hit(s, 25, 25), b);
}

TEST_F(Paint, MergedChildren) {
    const auto row = add(root, SCENE_BOX, 2);
    place(row, 0, 0, 300, 40);
    // A non-zero merge_radius makes the parent fill its children's backgrounds as one joined
    // shape. The radius scales with the theme: 6 x 1.5 = 9 is the smoothing expected below.
    node(row)->merge_radius = 6;
    std::uint64_t k[3];
    for (int i = 0; i < 3; ++i) k[i] = button(row, 10 + i, 100.0 * i, 0, 90, 40);
    ui_theme_set_scale(&theme, 1500);
    paint();
    EXPECT_EQ(rec.with("merge"), (std::vector<std::string>{"merge 3"}));
    EXPECT_FALSE(rec.merged_per_shape);
    EXPECT_EQ(rec.merged_smoothing, 9);
    ASSERT_EQ(rec.merged.size(), 3u);
    EXPECT_EQ(rec.merged[1].x, 100);
    EXPECT_EQ(rec.merged[1].colour, theme.palette[UI_PAL_CONTROL]);
    EXPECT_EQ(rec.merged[1].radius, 6);  // metric 2 = 4 dp at 1.5
    // The children still paint, but without their own boxes, since the merged fill has already
    // drawn them.
    EXPECT_EQ(rec.with("widget-skipbox").size(), 3u);
    // The flag lives in the shared context and must be cleared after the merged children, or
    // widgets painted later would lose their boxes too.
    EXPECT_EQ(ctx.skip_box, 0u);
    // One button of another colour: filled per shape.
    node(k[1])->ui.style.base.bg = style_rgb(0x123456);
    // The colour counts only with its mask bit set; without the bit the button would keep the
    // theme's control colour.
    node(k[1])->ui.style.base.mask |= STYLE_BG;
    paint();
    EXPECT_TRUE(rec.merged_per_shape);
    EXPECT_EQ(rec.merged[1].colour, 0x123456u);
    // A child without a background is not merged (it would be filled with the text
    // colour); hidden and empty children neither.
    node(k[2])->ui.style.base.bg = style_none();
    node(k[2])->ui.style.base.mask |= STYLE_BG;
    node(k[0])->hidden = 1;
    paint();
    EXPECT_EQ(rec.with("merge"), (std::vector<std::string>{"merge 1"}));
    EXPECT_EQ(node(k[2])->merged, 0u);
    EXPECT_EQ(rec.with("widget 12").size(), 1u);
    EXPECT_EQ(rec.with("widget-skipbox 11").size(), 1u);
    // Seventeen children: sixteen merge, the last keeps its own box.
    scene_reset(s);
    root = add(SCENE_NONE, SCENE_BOX, 1);
    place(root, 0, 0, 1000, 1000);
    node(root)->merge_radius = 2;
    for (int i = 0; i < 17; ++i) button(root, 20 + i, 20.0 * i, 0, 10, 10);
    paint();
    EXPECT_EQ(rec.with("merge"), (std::vector<std::string>{"merge 16"}));
    EXPECT_EQ(node(17)->merged, 0u);
    EXPECT_EQ(rec.with("widget 36").size(), 1u);
}

TEST_F(Paint, ScrollViewsClipTheirChildrenAndPaintBars) {
    static std::vector<std::string>* calls = &rec.calls;
    static ScenePaintCb cb = {
        [](std::uint64_t, UiContext*, UiNode*, ScenePaintCb*) { calls->push_back("closure"); }};
    ScrollView sv{};
    // The bar takes 10 of the 100 px width, which leaves a content area 90 wide. That is the clip
    // expected below, and the point x = 95 lies on the bar.
    sv.thickness = 10;
    const auto v = add(root, SCENE_SCROLL, 2);
    place(v, 0, 0, 100, 100);
    node(v)->scroll = &sv;
    scroll_set_viewport(&sv, 0, 0, 100, 100);
    // 300 of content in a viewport 100 high needs a vertical bar; the width of 90 just fits, so
    // there is no horizontal one.
    scroll_set_content(&sv, 90, 300);
    scene_set_paint_cb(s, v, 0, &cb);
    const auto item = button(v, 3, 0, 0, 90, 30);
    paint();
    // The view's own box is painted before the clip and its bar after it, so neither is cut off.
    // The closure runs inside the clip, together with the children.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"box 1", "box 2", "clip 0,0,90,100", "closure",
                                                   "widget 3 @0,0", "unclip", "scrollbar v 0"}));
    // The recorder now refuses the clip. The closure and children must be skipped, as they could
    // spill out of the view, and no unclip may follow a push that failed. The bar is outside the
    // clip and still paints.
    rec.clip_limit = 1;
    paint();
    EXPECT_EQ(rec.calls,
              (std::vector<std::string>{"box 1", "box 2", "clip-refused", "scrollbar v 0"}));
    // Hits inside the content area only; the bar is not content.
    EXPECT_EQ(scene_hit(s, 10, 10), item);
    EXPECT_EQ(scene_hit(s, 95, 10), root);
    EXPECT_EQ(scene_scroll_at(s, 10, 10), v);
    // y = 50 is below the 30 px high item. The view is found from its content area, so no child
    // has to be under the pointer.
    EXPECT_EQ(scene_scroll_at(s, 10, 50), v);
    EXPECT_EQ(scene_scroll_at(s, 95, 10), SCENE_NONE);
    // Kind 6 without a scroll view is a plain box.
    node(v)->scroll = nullptr;
    rec.clip_limit = 16;
    paint();
    EXPECT_TRUE(rec.with("clip").empty());
    EXPECT_EQ(scene_scroll_at(s, 10, 10), SCENE_NONE);
}

TEST_F(Paint, StyleTransforms) {
    const auto b = add(root, SCENE_BOX, 2);
    place(b, 0, 0, 10, 10);
    const auto t = add(root, SCENE_TEXT, 3);
    place(t, 0, 0, 10, 10);
    const auto i = add(root, SCENE_ICON_B, 4);
    place(i, 0, 0, 10, 10);
    const auto ok = button(root, 5, 0, 0, 10, 10);
    const auto check = control(root, 4, 6);
    place(check, 0, 0, 10, 10);
    // Each node gets the same rotation, to show which paint path its kind takes: the box and the
    // text share one, the icon and the button have their own. The last control has no transformed
    // path, so it is painted upright and counted in untransformed_controls.
    for (auto id : {b, t, i, ok, check}) {
        node(id)->computed.xform_mask = STYLE_XF_ROTATE;
        node(id)->computed.rotation = 10;
    }
    node(root)->computed.xform_mask = STYLE_XF_OFFSET;  // carried, not painted
    paint();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"box 1", "node-xf 2", "node-xf 3", "icon-xf 4",
                                                   "widget-xf 5", "widget 6 @0,0"}));
    EXPECT_EQ(s->untransformed_controls, 1u);
    // A transformed node moves at paint time: never culled.
    s->culling = 1;
    paint();
    EXPECT_EQ(node(b)->no_cull, 1u);
    EXPECT_EQ(node(root)->no_cull, 1u);
}

TEST_F(Paint, PaintFilterAndChangedCount) {
    static Scene* scene = s;
    static ScenePaintCb grow = {
        [](std::uint64_t id, UiContext*, UiNode*, ScenePaintCb*) { scene->store[id].w += 1; }};
    const auto a = button(root, 2, 0, 0, 10, 10);
    const auto b = button(root, 3, 0, 20, 10, 10);
    for (auto id : {root, a, b}) {
        SceneNode* n = node(id);
        // Makes the measured, final and current sizes agree, so the count starts from a known 0
        // and only the closure's change can raise it.
        n->measured_w = n->final_w = n->ui.measured_w = n->w;
        n->measured_h = n->final_h = n->ui.measured_h = n->h;
    }
    paint();
    EXPECT_EQ(s->changed_count, 0u);
    // The closure gets the node's own scene id as its user value and widens that node in the store
    // during the paint. One node then differs from its laid-out size.
    scene_set_paint_cb(s, a, a, &grow);
    paint();
    EXPECT_EQ(s->changed_count, 1u);
    // The mark alone has no effect. The node is left out only once the scene's paint_filter is on
    // as well, which the next two paints show.
    node(b)->paint_filter_mark = 1;
    paint();
    EXPECT_EQ(rec.with("widget 3").size(), 1u);
    s->paint_filter = 1;
    paint();
    EXPECT_TRUE(rec.with("widget 3").empty());
}

TEST_F(Paint, HitTesting) {
    const auto panel = add(root, SCENE_BOX, 2);
    place(panel, 0, 0, 200, 200);
    const auto a = button(panel, 3, 10, 10, 100, 100);
    const auto b = button(panel, 4, 50, 50, 100, 100);
    const auto out = button(panel, 5, 300, 300, 50, 50);  // outside its parent
    EXPECT_EQ(scene_hit(s, 60, 60), b);                   // the later child wins
    EXPECT_EQ(scene_hit(s, 20, 20), a);
    // The search enters a child only if the point is inside its parent. The button at 300,300 lies
    // outside the 200 x 200 panel, so it cannot be hit and the root answers.
    EXPECT_EQ(scene_hit(s, 310, 310), root);
    EXPECT_EQ(scene_hit(s, 1000, 10), SCENE_NONE);  // right edge is outside
    EXPECT_EQ(scene_hit(s, 999.5, 10), root);
    EXPECT_EQ(scene_hit_node(s, panel, 310, 310), SCENE_NONE);
    EXPECT_EQ(scene_hit_node(s, SCENE_NONE, 10, 10), SCENE_NONE);
    node(b)->hidden = 1;
    EXPECT_EQ(scene_hit(s, 60, 60), a);
    node(b)->hidden = 0;
    // Disabled nodes are still the deepest hit; the input hit test refuses them.
    node_set_disabled(&node(b)->ui, true);
    EXPECT_EQ(scene_hit(s, 60, 60), b);
    EXPECT_FALSE(scene_hit_cb(s, &node(b)->ui, 60, 60));
    EXPECT_FALSE(scene_hit_cb(s, &node(a)->ui, 60, 60));  // a is not the deepest there
    node_set_disabled(&node(b)->ui, false);
    EXPECT_TRUE(scene_hit_cb(s, &node(b)->ui, 60, 60));
    EXPECT_TRUE(scene_hit_cb(s, &node(a)->ui, 20, 20));
    EXPECT_FALSE(scene_hit_cb(s, &node(panel)->ui, 5, 5));  // not a control
    // A text child covering the point takes the hit from its control.
    const auto label = add(a, SCENE_TEXT, 6);
    // The label covers y from 10 to 30 of the button. The point 20,20 therefore belongs to the
    // label, while 20,40 is below it and still reaches the button.
    place(label, 10, 10, 40, 20);
    EXPECT_FALSE(scene_hit_cb(s, &node(a)->ui, 20, 20));
    EXPECT_TRUE(scene_hit_cb(s, &node(a)->ui, 20, 40));
    (void)out;

    InputState st;
    input_init(&st);
    // The input state walks the scene's nodes in place, with the size of a SceneNode as its
    // stride, so its indexes equal scene ids. Hits go through the scene's own test: the point
    // under the label gives -1, where a plain rectangle test would find the button.
    scene_bind_input(s, &st);
    EXPECT_EQ(st.count, scene_count(s));
    EXPECT_EQ(st.stride, sizeof(SceneNode));
    EXPECT_EQ(input_hit_top(&st, 60, 60), static_cast<std::int64_t>(b));
    EXPECT_EQ(input_hit_top(&st, 20, 20), -1);
    EXPECT_EQ(input_hit_top(&st, 20, 40), static_cast<std::int64_t>(a));
}

}  // namespace
}  // namespace scenetest

namespace scenetest {
namespace {

// The built-in services on a real canvas: culling against its clip, scroll-view clips
// that leave the stack balanced, and the list indicator's fill.
TEST(BuiltinServices, UseThePaintersCanvas) {
    // Null selects the built-in services, so that this test does not run on a recorder installed
    // by an earlier one.
    scene_services_set(nullptr);
    Canvas c;
    canvas_clear_record(&c);
    ASSERT_TRUE(canvas_alloc(&c, 200, 100));
    Painter p;
    canvas_painter_init(&p);
    ASSERT_TRUE(canvas_painter_open(&p, &c, 200, 100));
    UiTheme theme;
    ui_theme_init(&theme, 0);
    UiContext ctx;
    ui_ctx_init(&ctx, &theme, &p);

    Scene& s = shared_scene();
    // The scene is shared between tests, so nodes left by an earlier one must go before new ones
    // are added.
    scene_reset(&s);
    s.culling = 1;
    const auto root = scene_add(&s, SCENE_NONE, static_cast<std::int32_t>(SCENE_BOX));
    const auto inside = scene_add(&s, root, static_cast<std::int32_t>(SCENE_CONTROL));
    const auto outside = scene_add(&s, root, static_cast<std::int32_t>(SCENE_CONTROL));
    const auto view = scene_add(&s, root, static_cast<std::int32_t>(SCENE_SCROLL));
    const struct {
        std::uint64_t id;
        double x, y, w, h;
    } rects[] = {{root, 0, 0, 1000, 100},
                 {inside, 10, 10, 50, 20},
                 {outside, 300, 10, 50, 20},
                 {view, 100, 0, 80, 80}};
    for (const auto& r : rects) {
        SceneNode* n = &s.store[r.id];
        n->x = r.x;
        n->y = r.y;
        n->w = r.w;
        n->h = r.h;
        node_set_rect(&n->ui, r.x, r.y, r.w, r.h);
    }
    // The nodes were added without the fixture's helper, so the control kind is set here; 2 is the
    // button.
    s.store[inside].ui.kind = s.store[outside].ui.kind = 2;
    ScrollView sv{};
    sv.thickness = 8;
    s.store[view].scroll = &sv;
    scroll_set_viewport(&sv, 100, 0, 80, 80);
    scroll_set_content(&sv, 72, 400);
    scene_paint(&s, &ctx);
    // Only the button at x = 300 is culled: even with its margin it starts beyond the canvas edge
    // at 200. The root reaches past that edge too but overlaps the clip.
    EXPECT_EQ(s.culled_count, 1u);
    // The scroll view pushed a narrower clip for its content. Level 0 and a right edge of 200 show
    // that it was popped again.
    EXPECT_EQ(c.clip_level, 0u);
    EXPECT_EQ(canvas_clip_x1(&c), 200);

    scroll_indicator(&p, 50, 10, 0, 0x00FF00, false, 0, 0, 100, 100, 1);
    // A 4 x 20 bar at x 94..98 from the top.
    EXPECT_NE(c.pixels[5 * 200 + 95], 0u);
    EXPECT_EQ(c.pixels[5 * 200 + 90], 0u);
    canvas_free(&c);
}

}  // namespace
}  // namespace scenetest
