// Accessibility records through the simulated kernel: published only while a listener is
// present, uploaded once per change in chunks of 32, the records' contents, and actions
// coming back as widget ids (never for another node than the one published).
#include "lib/glim/app/a11y.h"

#include <cstring>
#include <string>

#include "lib/glim/app/tk_custom.h"
#include "lib/glim/app/tk_field.h"
#include "lib/glim/app/tk_table.h"
#include "lib/glim/app/tk_toggle.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_widget.h"
#include "tests/toolkit_extra/extra_fixture.h"

namespace {

constexpr std::uint64_t BUTTON = 81, OTHER = 82, FRONT = 83, FIELD = 84, CHECK = 85, LIST = 86;

class A11yTest : public ExtraTest {
  protected:
    void start_app(const std::function<void(std::int64_t root)>& extra = {}) {
        boot_at(1);
        build_.body = [this, extra] {
            const std::int64_t root = tk_content_root();
            if (front_) tk_button(root, "Front", FRONT);
            tk_button(root, "Press me", BUTTON);
            tk_button(root, "Other", OTHER);
            tk_text_field(root, FIELD, 200, "hello\tworld");
            tk_text_line(root, "A line");
            const std::int64_t check = tk_custom(root, CHECK, 20, 20, nullptr);
            scene_set_ui_kind(tk_scene(), static_cast<std::uint64_t>(check), 4);
            tk_toggle_bind(CHECK, check);
            tk_text_table(root, LIST, 200, 100, 2, "a\tb\nc\td\n");
            if (extra) extra(root);
        };
        ASSERT_TRUE(start(400, 500, &build_.head));
        tk_step();
    }
    // Steps until the listener is seen (at most a few polls).
    void listen(bool on = true) {
        k().set_a11y_listener(on);
        for (int i = 0; i < 8 && a11y_enabled() != on; ++i) tk_step();
        ASSERT_EQ(a11y_enabled(), on);
    }
    // The records of the last completed upload.
    const plat::sim::A11yRec* find(std::uint8_t role, const std::string& name = "") {
        recs_ = k().a11y_records();
        for (const auto& r : recs_)
            if (r.role == role && (name.empty() || r.name == name)) return &r;
        return nullptr;
    }
    std::uint16_t scene_id(std::uint64_t widget) const {
        return static_cast<std::uint16_t>(A11Y_SCENE_ID + tk_node_of_widget(widget));
    }
    std::uint64_t begins() const {
        std::uint64_t n = 0;
        for (const auto& c : calls_of(plat::K_A11Y_UPLOAD)) n += c.a[0] == 0 && c.a[1] == 1;
        return n;
    }

    FnBuild build_;
    bool front_ = false;
    std::vector<plat::sim::A11yRec> recs_;
};

TEST_F(A11yTest, WithoutAListenerNothingIsUploaded) {
    start_app();
    for (int i = 0; i < 40; ++i) {
        k().move(handle(), 10 + i, 10);  // events force a publish when enabled
        tk_step();
    }
    EXPECT_EQ(k().count(plat::K_A11Y_UPLOAD), 0u);
    EXPECT_GT(k().count(plat::K_UI_QUERY, plat::UIQ_A11Y_LISTENER), 0u);
    EXPECT_EQ(a11y_publish(), 0u);
    EXPECT_EQ(k().a11y_uploads(), 0u);
}

TEST_F(A11yTest, TheListenerIsAskedOnEveryFourthStep) {
    boot_at(1);
    k().clear_calls();
    for (int i = 0; i < 9; ++i) a11y_step(false);
    const auto q = calls_of(plat::K_UI_QUERY);
    EXPECT_EQ(q.size(), 3u);  // calls 1, 5 and 9
}

TEST_F(A11yTest, RecordsDescribeTheWindowAndTheScene) {
    start_app();
    listen();
    EXPECT_GE(a11y_publish(), 7u);
    const auto* win = find(1);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->flags, A11Y_ENABLED);
    EXPECT_EQ(win->owner, 0);
    EXPECT_EQ(win->id, 0);
    EXPECT_EQ(win->name, "Toolkit test");
    EXPECT_EQ(win->w, 400);
    const auto* field = find(5);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->name, "hello");  // cut at the tab
    EXPECT_EQ(field->id, scene_id(FIELD));
    EXPECT_EQ(field->flags, A11Y_ENABLED | A11Y_FOCUSABLE);
    const Box fb = widget_box(FIELD);
    EXPECT_EQ(field->x, static_cast<std::uint16_t>(fb.x));
    EXPECT_EQ(field->y, static_cast<std::uint16_t>(fb.y));
    EXPECT_EQ(field->w, static_cast<std::uint16_t>(fb.w));
    const auto* button = find(3, "Press me");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->id, scene_id(BUTTON));
    EXPECT_EQ(button->owner, button->window);
    ASSERT_NE(find(2, "A line"), nullptr);
    EXPECT_EQ(find(2, "A line")->flags, A11Y_ENABLED);
    const auto* list = find(8);  // two columns and no header: a table
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->name, "");
    EXPECT_EQ(list->value, 0u);
    const auto* check = find(4);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->value, 0u);
    // Focus, selection and toggle values show up in the next upload.
    tk_focus_widget(FIELD);
    tk_table_select(LIST, 1);
    tk_toggle_set(CHECK, 1);
    tk_step();
    a11y_publish();
    EXPECT_EQ(find(5)->flags, A11Y_ENABLED | A11Y_FOCUSABLE | A11Y_FOCUSED);
    EXPECT_EQ(find(8)->value, 1u);
    EXPECT_EQ(find(4)->value, 1u);
    EXPECT_EQ(find(4)->flags & A11Y_CHECKED, A11Y_CHECKED);
}

TEST_F(A11yTest, AnUnchangedScreenIsUploadedOnceAndAgainWhenTheListenerReturns) {
    start_app();
    listen();
    // The step publishes by itself once events arrive.
    k().move(handle(), 3, 3);
    tk_step();
    const std::uint64_t uploads = k().a11y_uploads();
    EXPECT_EQ(uploads, 1u);
    EXPECT_NE(find(3, "Press me"), nullptr);
    a11y_publish();
    a11y_publish();
    EXPECT_EQ(k().a11y_uploads(), uploads);
    listen(false);
    listen(true);
    a11y_publish();
    EXPECT_EQ(k().a11y_uploads(), uploads + 1);
    // A change uploads again.
    tk_set_field_text(FIELD, "changed");
    a11y_publish();
    EXPECT_EQ(k().a11y_uploads(), uploads + 2);
    EXPECT_EQ(find(5)->name, "changed");
}

TEST_F(A11yTest, SeventyRecordsGoOutAsThreeChunks) {
    boot_at(1);
    build_.body = [] {
        const std::int64_t row = tk_row(tk_content_root());
        for (std::uint64_t i = 0; i < 69; ++i) tk_button(row, "b", 200 + i);
    };
    ASSERT_TRUE(start(400, 200, &build_.head));
    tk_step();
    listen();
    k().clear_calls();
    EXPECT_EQ(a11y_publish(), 70u);
    std::vector<std::pair<plat::kword, plat::kword>> seen;
    for (const auto& c : calls_of(plat::K_A11Y_UPLOAD)) seen.push_back({c.a[0] != 0, c.a[1]});
    const std::vector<std::pair<plat::kword, plat::kword>> expect = {
        {0, 1}, {1, 32}, {1, 32}, {1, 6}, {0, 0}};
    EXPECT_EQ(seen, expect);
    EXPECT_EQ(k().a11y_records().size(), 70u);
    // The hash is word-wise FNV-1a over the records, xor the count.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint64_t i = 0; i < 70; ++i) {
        std::uint64_t words[12];
        std::memcpy(words, &a11y_records()[i], sizeof words);
        for (std::uint64_t w : words) h = (h ^ w) * 0x100000001b3ull;
    }
    EXPECT_EQ(a11y_hash(70), h ^ 70);
}

TEST_F(A11yTest, RefusedUploadsAreSentAgain) {
    start_app();
    listen();
    // The beginning refused: nothing is kept, the next publish uploads.
    k().fail_call(plat::K_A11Y_UPLOAD, -5, 0, 1);
    EXPECT_EQ(a11y_publish(), 0u);
    EXPECT_EQ(k().a11y_uploads(), 0u);
    // A chunk refused: the list the service holds is incomplete, so it is sent again.
    k().fail_call(plat::K_A11Y_UPLOAD, -5, 1, 1);
    EXPECT_EQ(a11y_publish(), 0u);
    EXPECT_EQ(a11y_upload_count(), 0u);
    EXPECT_GT(a11y_publish(), 0u);
    EXPECT_EQ(a11y_upload_count(), 1u);
    EXPECT_NE(find(3, "Press me"), nullptr);
}

TEST_F(A11yTest, ActionsMakeTheNextStepReturnTheWidgetId) {
    start_app();
    listen();
    a11y_publish();
    k().a11y_action(handle(), scene_id(BUTTON));
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(BUTTON));
    EXPECT_EQ(tk_step(), 0);
    // A check box flips its value and reports.
    k().a11y_action(handle(), scene_id(CHECK));
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(CHECK));
    EXPECT_EQ(tk_toggle_value(CHECK), 1);
    a11y_publish();
    k().a11y_action(handle(), scene_id(CHECK));
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(CHECK));
    EXPECT_EQ(tk_toggle_value(CHECK), 0);
    // Lists report too; a text node only repaints; ids never published do nothing.
    a11y_publish();
    k().a11y_action(handle(), scene_id(LIST));
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(LIST));
    const std::uint16_t text = static_cast<std::uint16_t>(find(2, "A line")->id);
    k().a11y_action(handle(), text);
    EXPECT_EQ(tk_step(), 0);
    k().a11y_action(handle(), 0x8000 + 300);
    k().a11y_action(handle(), 0x8000 + 256 + tk_node_of_widget(BUTTON));
    EXPECT_EQ(tk_step(), 0);
    EXPECT_EQ(a11y_action_count(), 7u);
}

// The element id names a node index, and indices change at every rebuild: an action on
// an id published before a rebuild still reaches the widget that was published with it.
TEST_F(A11yTest, AnActionAfterARebuildReachesThePublishedWidget) {
    start_app();
    listen();
    a11y_publish();
    const std::uint16_t id = scene_id(BUTTON);
    front_ = true;  // a new button now takes the published node index
    tk_rebuild();
    ASSERT_EQ(A11Y_SCENE_ID + tk_node_of_widget(FRONT), id);
    k().a11y_action(handle(), id);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(BUTTON));
    // Once the new records are out, the id is the new button's.
    a11y_publish();
    k().a11y_action(handle(), id);
    EXPECT_EQ(tk_step(), static_cast<std::int64_t>(FRONT));
    // A widget that is gone is not replaced by whatever holds its index now.
    const std::uint16_t front = scene_id(FRONT);
    front_ = false;
    tk_rebuild();
    k().a11y_action(handle(), front);
    EXPECT_EQ(tk_step(), 0);
}

// Node indices of 256 and more do not fit the id's 8 bits: such an id is looked up among
// the published ones instead of being decoded into another instance's node.
TEST_F(A11yTest, NodesBeyondIndex255AreActedOnByTheirPublishedId) {
    start_app([](std::int64_t root) {
        for (int i = 0; i < 260; ++i) tk_spacer(root, 0, 0);
        tk_button(root, "Far", 90);
    });
    ASSERT_GT(tk_node_of_widget(90), 256);
    listen();
    a11y_publish();
    const auto* far = find(3, "Far");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->id, A11Y_SCENE_ID + tk_node_of_widget(90));
    k().a11y_action(handle(), far->id);
    EXPECT_EQ(tk_step(), 90);
}

TEST_F(A11yTest, WlibWidgetActionsLatchTheirResult) {
    start_app();
    wlib_cur_window_set(tk_window_index());
    const std::uint64_t button = wlib_wd_alloc(WK_BUTTON, "Native", 60, 20, true);
    const std::uint64_t check = wlib_wd_alloc(WK_CHECKBOX, "Tick", 60, 20, true);
    const std::uint64_t off = wlib_wd_alloc(WK_BUTTON, "Off", 60, 20, true);
    wlib_wd_set(off, WD_FLAGS, wlib_wd_get(off, WD_FLAGS) | WF_DISABLED);
    listen();
    a11y_publish();
    const auto* rec = find(3, "Native");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->id, button);
    EXPECT_EQ(find(3, "Off")->flags & A11Y_ENABLED, 0);
    const std::uint64_t w = tk_window_index();
    a11y_do_action(w, button);
    EXPECT_EQ(wlib_result_widget(), button);
    a11y_do_action(w, check);
    EXPECT_EQ(wlib_result_widget(), check);
    EXPECT_EQ(wlib_result_value(), 1u);
    EXPECT_EQ(wlib_wd_get(check, WD_VALUE), 1u);
    wlib_result_set(MAXWD, 0, 0, 0);
    a11y_do_action(w, off);
    a11y_do_action(w + 1, button);
    EXPECT_EQ(wlib_result_widget(), MAXWD);
}

}  // namespace
