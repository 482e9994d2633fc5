// Capture, target and bubble dispatch with stop and prevent.
#include <string>
#include <vector>

#include "lib/glim/scene/ui_event.h"
#include "tests/scene_tree/fixture.h"

namespace scenetest {
namespace {

// What the listeners leave behind and what they are told to answer. The answers are indexed by the
// user word without a check, so a test may only register listener with user words 0 to 15; an
// entry left at 0 neither stops nor prevents.
struct Log {
    std::vector<std::string> lines;
    // Answers by listener user word.
    std::uint32_t answer[16] = {};
};

// Global because a listener is a plain function that gets only its user word and the event.
// Dispatch::SetUp replaces it, so no lines or answers carry over between tests.
Log event_log;

// Logs user:node/phase and returns the answer prepared for that user word. For example "5:0/1" is
// user word 5 run at node 0 in the capture phase; phase 2 is the target and 3 the bubble.
std::uint32_t listener(std::uint64_t user, UiEvent* e) {
    event_log.lines.push_back(std::to_string(user) + ":" + std::to_string(e->current_target) + "/" +
                              std::to_string(e->phase));
    return event_log.answer[user];
}

class Dispatch : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        event_log = Log{};
        ui_event_table_init(&table);
        // root (uid 10) > panel (uid 20) > button (uid 30) > label (uid 0)
        root = add(SCENE_NONE, SCENE_BOX, 10);
        // Nodes are added to a freshly reset scene, so root, panel, button and label get ids 0, 1,
        // 2 and 3, which the expected log lines rely on.
        panel = add(root, SCENE_BOX, 20);
        button = add(panel, SCENE_CONTROL, 30);
        label = add(button, SCENE_TEXT);
    }
    void listen(std::uint32_t uid, bool capture, std::uint64_t user,
                std::uint32_t mask = ui_event_bit(UI_EVENT_POINTER)) {
        // A failed assertion leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(ui_event_listen(&table, uid, mask, capture, listener, user));
    }
    // Dispatches one event and returns false when a listener prevented it. The event must come
    // back with its phase and current target cleared, whatever the target was; stop and prevented
    // stay readable through last.
    bool send(std::uint64_t target, std::int32_t type = UI_EVENT_POINTER) {
        UiEvent e;
        ui_event_init(&e, type);
        e.target = static_cast<std::int64_t>(target);
        const bool r = ui_event_dispatch(&table, s, &e);
        EXPECT_EQ(e.phase, UI_PHASE_NONE);
        EXPECT_EQ(e.current_target, -1);
        last = e;
        return r;
    }
    std::vector<std::string> lines() const { return event_log.lines; }

    UiListenerTable table;
    UiEvent last;
    std::uint64_t root, panel, button, label;
};

TEST_F(Dispatch, PhasesInOrder) {
    // Registered out of tree order on purpose: capture must run from the root down, then the
    // target's capture listener before its bubble one, then the bubble from the parent up.
    listen(10, false, 1);
    listen(30, false, 2);
    listen(20, true, 3);
    listen(30, true, 4);
    listen(10, true, 5);
    listen(20, false, 6);
    EXPECT_TRUE(send(button));
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"5:0/1", "3:1/1", "4:2/2", "2:2/2", "6:1/3", "1:0/3"}));
}

TEST_F(Dispatch, TargetWithoutIdStillRunsItsAncestors) {
    listen(30, true, 1);
    listen(30, false, 2);
    listen(0, false, 3);  // a listener for user id 0 never runs
    // The label is the target but has no user id, so the button above it runs as an ancestor, in
    // phases 1 and 3 rather than 2.
    EXPECT_TRUE(send(label));
    EXPECT_EQ(lines(), (std::vector<std::string>{"1:2/1", "2:2/3"}));
}

TEST_F(Dispatch, AncestorCaptureStopEndsEverythingAfterThatAncestor) {
    listen(20, true, 1);
    listen(20, true, 2);
    listen(30, true, 3);
    listen(30, false, 4);
    listen(10, false, 5);
    event_log.answer[1] = UI_LISTEN_STOP;
    // Stopping is not preventing, so the dispatch still returns true.
    EXPECT_TRUE(send(button));
    // The other listener of the same ancestor runs; the target's listeners do not.
    EXPECT_EQ(lines(), (std::vector<std::string>{"1:1/1", "2:1/1"}));
    EXPECT_EQ(last.stop, UI_EVENT_STOP);
}

TEST_F(Dispatch, TargetCaptureStopAndStopNow) {
    listen(30, true, 1);
    listen(30, true, 2);
    listen(30, false, 3);
    listen(20, false, 4);
    // A stop at the target lets its other listeners finish, the bubble one included, and only
    // keeps the event from the panel. The immediate stop below also drops the second listener of
    // the same node.
    event_log.answer[1] = UI_LISTEN_STOP;
    send(button);
    EXPECT_EQ(lines(), (std::vector<std::string>{"1:2/2", "2:2/2", "3:2/2"}));
    event_log.lines.clear();
    event_log.answer[1] = UI_LISTEN_STOP_NOW;
    send(button);
    EXPECT_EQ(lines(), (std::vector<std::string>{"1:2/2"}));
    EXPECT_EQ(last.stop, UI_EVENT_STOP_NOW);
}

TEST_F(Dispatch, PreventDoesNotStop) {
    listen(30, false, 1);
    listen(10, false, 2);
    event_log.answer[1] = UI_LISTEN_PREVENT;
    // A prevented event returns false, yet still bubbles to the root.
    EXPECT_FALSE(send(button));
    EXPECT_EQ(lines(), (std::vector<std::string>{"1:2/2", "2:0/3"}));
    EXPECT_EQ(last.prevented, 1);
    // A later dispatch starts clean.
    event_log.answer[1] = 0;
    EXPECT_TRUE(send(button));
}

TEST_F(Dispatch, TypeMaskAndInvalidTargets) {
    listen(30, false, 1, ui_event_bit(3));
    listen(30, false, 2, ui_event_bit(UI_EVENT_POINTER) | ui_event_bit(3));
    send(button, 3);
    EXPECT_EQ(lines(), (std::vector<std::string>{"1:2/2", "2:2/2"}));
    event_log.lines.clear();
    send(button, -1);  // no type bit: nothing matches
    send(button, 40);
    EXPECT_TRUE(lines().empty());
    // None of these targets is a node of the four-node scene, so nothing runs and nothing can
    // prevent the event.
    EXPECT_TRUE(send(static_cast<std::uint64_t>(-1)));
    EXPECT_TRUE(send(SCENE_NONE));
    EXPECT_TRUE(send(99));
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(ui_event_bit(-1), 0u);
    EXPECT_EQ(ui_event_bit(31), 0x80000000u);
}

TEST_F(Dispatch, DeepTargetsWalkAtMost32Nodes) {
    // 40 levels below the root, every node with user id 100 + depth.
    scene_reset(s);
    // After the reset a node's id equals its depth, so the target below is node 40.
    std::uint64_t id = add(SCENE_NONE, SCENE_BOX, 100);
    listen(100, true, 1);
    for (int d = 1; d <= 40; ++d) id = add(id, SCENE_BOX, 100 + d);
    listen(100 + 9, true, 2);  // the 31st ancestor of the target
    listen(100 + 8, true, 3);  // the 32nd: cut off
    listen(100 + 40, false, 4);
    // The walk holds the target and 31 ancestors, nodes 40 down to 9. Node 8 and the root fall
    // outside, so their capture listeners stay silent and the cut is counted once.
    send(id);
    EXPECT_EQ(lines(), (std::vector<std::string>{"2:9/1", "4:40/2"}));
    EXPECT_EQ(table.cut, 1u);
    // Exactly 32 entries: no cut.
    event_log.lines.clear();
    // Node 31 has 31 ancestors, 30 down to 0, so the path just fits and the root's listener runs.
    send(31);
    EXPECT_EQ(table.cut, 1u);
    EXPECT_EQ(lines(), (std::vector<std::string>{"1:0/1", "3:8/1", "2:9/1"}));
}

TEST_F(Dispatch, UnlinkedNodesDoNotLoop) {
    // A node added with its own id as parent has no ancestors at all.
    const auto stray = add(s->count, SCENE_BOX, 50);
    // The count was 4 before the add, so the stray is node 4 and its parent link names itself. It
    // must run once as the target, not again as its own ancestor.
    listen(50, true, 1);
    listen(50, false, 2);
    send(stray);
    EXPECT_EQ(lines(), (std::vector<std::string>{"1:4/2", "2:4/2"}));
    EXPECT_EQ(table.cut, 0u);
}

TEST_F(Dispatch, PointerEventsAndTableLimit) {
    // Static, so the lambda below can reach it without a capture and still convert to a plain
    // function pointer. The copy is taken during the dispatch.
    static UiEvent seen;
    listen(30, false, 0);
    table.listeners[0].fn = [](std::uint64_t, UiEvent* e) -> std::uint32_t {
        seen = *e;
        return UI_LISTEN_PREVENT;
    };
    EXPECT_FALSE(ui_event_pointer(&table, s, button, 4, 1, 1234, 5.5, 6.5));
    EXPECT_EQ(seen.type, UI_EVENT_POINTER);
    EXPECT_EQ(seen.target, static_cast<std::int64_t>(button));
    EXPECT_EQ(seen.detail, 4);
    EXPECT_EQ(seen.modifiers, 1);
    EXPECT_EQ(seen.time, 1234u);
    EXPECT_EQ(seen.x, 5.5);
    EXPECT_EQ(seen.pointer_a, 1);
    EXPECT_EQ(seen.pointer_b, 1);
    EXPECT_EQ(seen.pointer_c, 1);
    EXPECT_EQ(seen.scale, 1.0);
    // The second pointer field follows the detail for 2 and 3, while detail 4 above gave 1.
    ui_event_pointer(&table, s, button, 2, 0, 0, 0, 0);
    EXPECT_EQ(seen.pointer_b, 2);
    ui_event_pointer(&table, s, button, 3, 0, 0, 0, 0);
    EXPECT_EQ(seen.pointer_b, 3);
    EXPECT_TRUE(ui_event_pointer(&table, s, SCENE_NONE, 1, 0, 0, 0, 0));

    // One slot is already taken, so this fills the rest; the next registration must be refused and
    // leave the count as it was.
    for (std::uint64_t i = table.count; i < UI_LISTENERS; ++i) listen(1, false, 0);
    EXPECT_FALSE(ui_event_listen(&table, 1, 1, false, listener, 0));
    EXPECT_EQ(table.count, UI_LISTENERS);
}

}  // namespace
}  // namespace scenetest
