// Start-up order and failure, the block's start values, window calls, requests, scale
// helpers and instance slots.
#include <cstring>

#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_field.h"
#include "tests/toolkit/fixture.h"

namespace {

using plat::sim::Config;

// A build with no body adds nothing of its own to the scene; a test that needs content sets the
// body before start.
FnBuild empty_build() {
    return FnBuild{};
}

// Start-up has two stages. start opens the window and binds the canvas, while the build, the
// layout and the first paint wait for tk_step, so the counters are checked both before and after
// that step.
TEST_F(ToolkitTest, StartOpensTheWindowBindsTheCanvasAndTheFirstStepBuildsAndPaints) {
    FnBuild b = empty_build();
    b.body = [] { tk_text_line(tk_content_root(), "hello"); };
    ASSERT_TRUE(start(320, 200, &b.head));
    // Comparing the whole list also proves that the line was written only once.
    EXPECT_EQ(lines("glimapp: canvas w="), std::vector<std::string>{"glimapp: canvas w=320 h=200"});
    EXPECT_TRUE(tk_running());
    EXPECT_NE(handle(), 0u);
    EXPECT_TRUE(glimapp_bound());
    // Nothing is built before the first step.
    EXPECT_EQ(b.calls, 0);
    EXPECT_EQ(tk_state()->paint_count, 0u);
    // The window service saw the display query before the window was made.
    std::size_t first_display = SIZE_MAX, first_window = SIZE_MAX;
    const auto& log = k().calls();
    // SIZE_MAX stands for "not seen yet", so only the first call of each kind is kept. If the
    // display query were missing, its index would stay at SIZE_MAX and the comparison below would
    // fail.
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].nr == plat::K_DISPLAY && first_display == SIZE_MAX) first_display = i;
        if (log[i].nr == plat::K_WIN_CREATE && first_window == SIZE_MAX) first_window = i;
    }
    EXPECT_LT(first_display, first_window);

    tk_step();
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(tk_state()->rebuild_count, 1u);
    EXPECT_EQ(tk_state()->paint_count, 1u);
    EXPECT_EQ(scene_count(tk_scene()), 2u);  // root and the text line
    // The whole window shows the cleared background.
    EXPECT_EQ(shown(0, 0), theme_role(0));
    EXPECT_EQ(shown(319, 199), theme_role(0));
}

TEST_F(ToolkitTest, StartFailsWithoutAWindow) {
    boot();
    // The failure needs a booted kernel to be set on, so boot comes first. Start-up then ends at
    // the window, before the canvas is reached, and so no glimapp line is written.
    k().fail_call(plat::K_WIN_CREATE, -12, 0, -1);
    FnBuild b;
    EXPECT_FALSE(start(320, 200, &b.head));
    EXPECT_TRUE(lines("glimapp:").empty());
}

TEST_F(ToolkitTest, StartFailsWithoutPixelsForTheCanvas) {
    // Without shared buffers the canvas pixels come from a private allocation, which the test can
    // make fail.
    boot([](Config& c) { c.shared_buffers = false; });
    // wlib is initialised ahead of start so that its own allocations are over before the failure
    // is set; the next allocation is then the canvas buffer.
    ASSERT_TRUE(tk_init_wlib());
    k().fail_alloc(0, 1);  // the private buffer
    FnBuild b;
    EXPECT_FALSE(start(320, 200, &b.head));
    EXPECT_EQ(lines("glimapp:"), std::vector<std::string>{"glimapp: no pixels for canvas"});
}

TEST_F(ToolkitTest, StartFailsWhenGlimRefusesTheCanvas) {
    boot();
    ASSERT_TRUE(tk_init_wlib());
    k().fail_alloc(1, 1);  // the back buffer is made, the painter's buffers are not
    FnBuild b;
    EXPECT_FALSE(start(320, 200, &b.head));
    EXPECT_EQ(lines("glimapp:"),
              std::vector<std::string>{"glimapp: Glim refused the canvas (bind)"});
}

// The first call resets the toolkit's state and then fails at the display query. The later calls
// must not reset again, which the text stored in between shows: it is still there after two more
// calls.
TEST_F(ToolkitTest, InitWlibResetsOnceAndRetriesAFailedStartWithoutResetting) {
    boot();
    k().fail_call(plat::K_DISPLAY, -5, 0, -1);
    EXPECT_FALSE(tk_init_wlib());
    // Registered between the two calls: a second reset would forget it.
    tk_set_field_text(9, "kept");
    k().enable(plat::K_DISPLAY);
    plat::sim::Kernel::uninstall();
    // The fixture's pointer would refer to the removed kernel, so it is cleared before boot makes
    // a new one. The display state is reset too, so that the retry asks the new kernel.
    kernel_ = nullptr;
    display_reset_state();
    boot();
    EXPECT_TRUE(tk_init_wlib());
    EXPECT_TRUE(tk_init_wlib());
    ASSERT_NE(tk_field_text(9), nullptr);
    EXPECT_STREQ(tk_field_text(9), "kept");
}

TEST_F(ToolkitTest, ResetGivesTheStartValues) {
    boot();
    ASSERT_TRUE(tk_init_wlib());
    const TkState& s = *tk_state();
    EXPECT_EQ(s.scale, 1u);
    // A rebuild is already requested in the start state, which is why the first step builds the
    // scene without being asked.
    EXPECT_EQ(s.rebuild, 1u);
    EXPECT_EQ(s.fields.caret_visible, 1u);
    // Unused entries hold -1 and not 0, because 0 is a valid node index, that of the root. Zeroed
    // memory alone would make every entry point at the root.
    for (const TkField& f : s.fields.slot) EXPECT_EQ(f.node, -1);
    EXPECT_EQ(s.area.node, -1);
    for (const TkTable& t : s.tables.table) {
        EXPECT_EQ(t.node, -1);
        EXPECT_EQ(t.columns, 1u);
        EXPECT_EQ(t.row_h, 28u);
    }
    EXPECT_EQ(s.tables.drag_table, -1);
    EXPECT_EQ(s.tables.hover_row, -1);
    EXPECT_EQ(s.tables.drop_table, -1);
    for (const TkToggle& t : s.toggles.toggle) EXPECT_EQ(t.node, -1);
    for (std::int64_t n : s.toggles.custom_node) EXPECT_EQ(n, -1);
    for (const TkImageView& v : s.views.image) {
        EXPECT_EQ(v.node, -1);
        EXPECT_EQ(v.zoom, 100u);
    }
    EXPECT_EQ(s.views.image_drag, -1);
    EXPECT_EQ(s.views.editor_node[0], -1);
    EXPECT_EQ(s.views.editor_node[1], -1);
    EXPECT_EQ(s.views.editor_drag, -1);
    EXPECT_EQ(s.dialog.choice_count, 2u);
    EXPECT_EQ(s.dialog.progress, 255u);
    EXPECT_EQ(s.dialog.open, 0u);
    EXPECT_EQ(s.menu.open, 0u);
    EXPECT_EQ(s.paint_count, 0u);
}

TEST_F(ToolkitTest, DisplayScaleTwoScalesTheToolkitAndTheTheme) {
    boot([](Config& c) { c.scale = 2; });
    FnBuild b;
    ASSERT_TRUE(start(320, 200, &b.head));
    // Integer and floating lengths are both doubled: 28 becomes 56 and 1.5 becomes 3.0. The theme
    // keeps its scale in thousandths, hence 2000.
    EXPECT_EQ(tk_scaled(28), 56u);
    EXPECT_EQ(tk_scaled_f(1.5), 3.0);
    EXPECT_EQ(glimapp_theme()->scale, 2000);
    // The theme metric itself is not scaled; the helper multiplies it by the display scale when it
    // is called.
    EXPECT_EQ(tk_button_radius(), 2.0 * static_cast<double>(glimapp_theme()->metrics[2]));
}

TEST_F(ToolkitTest, ScaleHelpers) {
    FnBuild b;
    ASSERT_TRUE(start(320, 200, &b.head));
    UiTheme* th = glimapp_theme();
    // For a pill, the metric only decides between round and square. With 8 the radius is half the
    // height, 20 / 2 = 10, not 8; with 0 the corners are square.
    th->metrics[1] = 8;
    EXPECT_EQ(tk_pill_radius(20), 10.0);
    th->metrics[1] = 0;
    EXPECT_EQ(tk_pill_radius(20), 0.0);
    // The difference never goes below zero: 3 - 5 gives 0, not -2.
    EXPECT_EQ(tk_sub_clamp(3, 5), 0.0);
    EXPECT_EQ(tk_sub_clamp(5, 5), 0.0);
    EXPECT_EQ(tk_sub_clamp(5, 3), 2.0);
    th->metrics[3] = 6;
    EXPECT_EQ(tk_input_radius(), 6.0);
}

TEST_F(ToolkitTest, CaretOldFlagIsReadOnceAtStart) {
    // The file has to exist before start. Removing it later changes nothing, because the answer
    // was stored at start-up and is not read again in a step.
    put("/etc/caretold", "");
    FnBuild b;
    ASSERT_TRUE(start(320, 200, &b.head));
    EXPECT_TRUE(tk_caret_old());
    remove("/etc/caretold");
    tk_step();
    EXPECT_TRUE(tk_caret_old());
}

TEST_F(ToolkitTest, ShowingTheWindowRepaintsAtTheNextStep) {
    FnBuild b;
    ASSERT_TRUE(start(320, 200, &b.head));
    // Outstanding repaints are finished first, so that a change of paint_count can only come from
    // showing the window.
    settle();
    const std::uint64_t painted = tk_state()->paint_count;
    k().clear_calls();
    tk_set_window_flag1(true);
    tk_step();
    // Hiding the window asks for no repaint, so this step leaves the count alone. Showing it again
    // asks for one, which the last step of the test carries out.
    EXPECT_EQ(tk_state()->paint_count, painted);
    tk_set_window_flag1(false);
    const auto sets = calls_of(plat::K_WIN_SET);
    ASSERT_EQ(sets.size(), 2u);
    // In the logged call, argument 1 names the setting and argument 2 is its new value: 1 hides
    // the window, 0 shows it.
    EXPECT_EQ(sets[0].a[1], plat::S_HIDDEN);
    EXPECT_EQ(sets[0].a[2], 1u);
    EXPECT_EQ(sets[1].a[2], 0u);
    EXPECT_TRUE(k().window(handle()).hidden == false);
    tk_step();
    EXPECT_EQ(tk_state()->paint_count, painted + 1);
}

TEST_F(ToolkitTest, WindowCallsReachTheWindowService) {
    FnBuild b;
    ASSERT_TRUE(start(320, 200, &b.head));
    tk_set_title("Renamed");
    EXPECT_EQ(k().window(handle()).title, "Renamed");
    tk_set_window_flag4(1);
    EXPECT_EQ(k().window(handle()).setting4, 1u);
    EXPECT_EQ(tk_window_index(), glimapp_window());
    EXPECT_TRUE(tk_window_active());
    // Closing takes effect in the program when tk_step handles it; after that step tk_running
    // answers false, which ends an application's main loop.
    k().close(handle());
    tk_step();
    EXPECT_FALSE(tk_running());
}

TEST_F(ToolkitTest, InstanceSlots) {
    FnBuild b;
    ASSERT_TRUE(start(320, 200, &b.head));
    tk_step();
    // Only instance 0 exists here, so switching to 1 is refused and its slot is null, while
    // switching to the current instance succeeds.
    EXPECT_FALSE(tk_instance_switch(1));
    EXPECT_TRUE(tk_instance_switch(0));
    EXPECT_EQ(tk_instance_slot(1), nullptr);
    ASSERT_TRUE(tk_instance_save());
    TkState* slot = tk_instance_slot(0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->paint_count, tk_state()->paint_count);
    EXPECT_EQ(slot->saved_context[4], 320u);  // width
    // The live state is changed after the save, so the load below has to bring the saved count
    // back; if it did nothing, 99 would remain.
    tk_state()->paint_count = 99;
    tk_instance_load(0);
    EXPECT_EQ(tk_state()->paint_count, slot->paint_count);
    EXPECT_TRUE(glimapp_bound());
}

TEST_F(ToolkitTest, InstanceSaveFailsWithoutMemory) {
    FnBuild b;
    ASSERT_TRUE(start(320, 200, &b.head));
    // The failure is set after start, so it strikes the first allocation that saving makes. The
    // save must report this by answering false.
    k().fail_alloc(0, 1);
    EXPECT_FALSE(tk_instance_save());
    EXPECT_EQ(tk_instance_slot(0) != nullptr, true);  // the next attempt gets memory
}

}  // namespace
