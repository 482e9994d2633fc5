// Windows, shared pixel buffers and damage lists through the simulated window service.
#include "platform/window.h"

#include <cstring>

#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/kcall.h"
#include "tests/wlib_core/fixture.h"

namespace {

using plat::sim::CallRecord;

// Opens, changes and closes windows through wlib and compares three views of the result: wlib's
// window table, the simulated service's own record, and the log of calls between them. An open may
// allocate shared memory and hand it to the service; closing or swapping must release mappings
// without leaving descriptors open. Damage is collected per window as up to four rectangles, and a
// new window begins wholly damaged, so damage tests clear the list first. Failures are injected
// just before the call that is to meet them.
class WindowTest : public WlibTest {
  protected:
    // Returns WLIB_MAX_WINDOWS when no window could be made. The shared setting is put back to
    // off, so a test that calls wlib_win_open directly gets a window without a buffer.
    std::uint64_t open(std::uint64_t w = 200, std::uint64_t h = 100, bool shared = true) {
        wlib_set_shared_buffers(shared);
        const std::uint64_t i = wlib_win_open(10, 20, w, h, "Start", 4);
        wlib_set_shared_buffers(false);
        return i;
    }
    // Edges, not sizes: x1 and y1 lie one past the last pixel, so a whole 200 x 100 window is {0,
    // 0, 200, 100}.
    struct R {
        std::uint64_t x0, y0, x1, y1;
        bool operator==(const R& o) const {
            return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
        }
    };
    // Keeps the list order, because the merge test also checks which place a rectangle ends up in.
    static std::vector<R> rects(std::uint64_t i) {
        std::vector<R> v;
        for (std::uint64_t r = 0; r < wlib_damage_count(i); ++r)
            v.push_back(R{wlib_damage_get(i, r, 0), wlib_damage_get(i, r, 1),
                          wlib_damage_get(i, r, 2), wlib_damage_get(i, r, 3)});
        return v;
    }
    // Resets the count alone; the old rectangles stay in their places and are overwritten by later
    // additions.
    static void clear_damage(std::uint64_t i) { wlib_win_set(i, WIN_DAMAGE_COUNT, 0); }
};

TEST_F(WindowTest, CreateWithASharedBuffer) {
    start();
    const std::uint64_t i = open();
    ASSERT_EQ(i, 0u);
    const plat::sim::WindowInfo info = k().window(wlib_win_handle(i));
    EXPECT_TRUE(info.shared);
    EXPECT_EQ(info.title, "Start");
    EXPECT_EQ(info.x, 10);
    EXPECT_EQ(info.y, 20);
    EXPECT_EQ(info.role, 4u);
    EXPECT_EQ(info.setting2, 0u);
    EXPECT_NE(wlib_win_buffer(i), nullptr);
    // Four bytes per pixel: 200 x 100 x 4 = 80000.
    EXPECT_EQ(wlib_win_get(i, WIN_BUFFER_SIZE), 200u * 100 * 4);
    EXPECT_TRUE(wlib_win_has_shared(i));
    // The descriptor went to the service and was closed at once.
    EXPECT_TRUE(k().open_fds().empty());
    const auto create = calls_of(plat::K_WIN_CREATE);
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].a[0], pk(10, 20));
    EXPECT_EQ(create[0].a[1], pk(200, 100));
    EXPECT_NE(create[0].a[4], 0u);
    // The new window is damaged whole and current for widget allocation.
    EXPECT_EQ(rects(i), (std::vector<R>{{0, 0, 200, 100}}));
    EXPECT_EQ(wlib_cur_window(), i);
    EXPECT_STREQ(wlib_win_title(i), "Start");
}

TEST_F(WindowTest, ARefusedBufferIsDroppedAndTheWindowStays) {
    start([](plat::sim::Config& c) { c.shared_buffers = false; });
    const std::uint64_t i = open();
    ASSERT_EQ(i, 0u);
    EXPECT_EQ(wlib_win_buffer(i), nullptr);
    EXPECT_EQ(wlib_win_get(i, WIN_BUFFER_SIZE), 0u);
    EXPECT_FALSE(wlib_win_has_shared(i));
    // Query 30 was asked, and the mapping released.
    bool asked = false;
    // The window itself is created without error, so a refused buffer shows through this query and
    // not through the result of the create call.
    for (const CallRecord& c : calls_of(plat::K_WIN_QUERY)) asked = asked || c.a[1] == 30;
    EXPECT_TRUE(asked);
    EXPECT_EQ(calls_of(plat::L_MUNMAP).size(), 1u);
}

TEST_F(WindowTest, SmallWindowsAndSwitchOffGetNoBuffer) {
    start();
    EXPECT_EQ(wlib_win_buffer(open(31, 100)), nullptr);
    EXPECT_EQ(wlib_win_buffer(open(100, 15)), nullptr);
    EXPECT_EQ(wlib_win_buffer(open(100, 100, false)), nullptr);
    // 32 x 16 is the smallest size that gets a buffer; 31 wide or 15 high is too small. The single
    // memfd call below shows that the three opens before this one did not allocate and then
    // discard memory.
    EXPECT_NE(wlib_win_buffer(open(32, 16)), nullptr);
    EXPECT_EQ(calls_of(plat::L_MEMFD_CREATE).size(), 1u);
}

TEST_F(WindowTest, FailedCreateOrSettingGivesNoWindow) {
    start();
    k().fail_call(plat::K_WIN_CREATE, -12);
    EXPECT_EQ(open(), WLIB_MAX_WINDOWS);
    EXPECT_EQ(wlib_win_count(), 0u);
    EXPECT_TRUE(k().open_fds().empty());
    // Lets the create succeed and fails the first K_WIN_SET call whose argument 1 is S_ROLE. The
    // window exists in the service by then, so wlib has to destroy it before it reports failure.
    k().fail_call(plat::K_WIN_SET, -22, 0, 1, 1, plat::S_ROLE);
    EXPECT_EQ(open(), WLIB_MAX_WINDOWS);
    EXPECT_EQ(calls_of(plat::K_WIN_DESTROY).size(), 1u);
    // Role 1 is not sent.
    k().clear_calls();
    const std::uint64_t i = wlib_win_open(0, 0, 50, 50, "x", 1);
    ASSERT_LT(i, WLIB_MAX_WINDOWS);
    for (const CallRecord& c : calls_of(plat::K_WIN_SET)) EXPECT_NE(c.a[1], plat::S_ROLE);
}

TEST_F(WindowTest, TableHoldsNineWindowsAndTheLastIndexComesBack) {
    start();
    for (int n = 0; n < 9; ++n) ASSERT_EQ(open(40, 40, false), static_cast<std::uint64_t>(n));
    EXPECT_EQ(open(40, 40, false), WLIB_MAX_WINDOWS);
    // wlib_win_count is the end of the used range, not the number of open windows. Closing index 3
    // leaves a gap and the count at 9; closing the last index, 8, lowers it to 8, and the next
    // open takes that place.
    wlib_win_close(3);  // not the last: the index stays taken
    EXPECT_EQ(wlib_win_count(), 9u);
    wlib_win_close(8);
    EXPECT_EQ(wlib_win_count(), 8u);
    EXPECT_EQ(open(40, 40, false), 8u);
}

TEST_F(WindowTest, DestroyHidesTheWindowsWidgetsAndReleasesTheBuffer) {
    start();
    const std::uint64_t i = open();
    wlib_box_column(i, 0, 0, 200, 100, 0, 0);
    const std::uint64_t c = wlib_canvas_create(wlib_win_buffer(i), 200, 100);
    // Read before the destroy, which clears the buffer field, so that the address can be found
    // among the munmap calls.
    const std::uint64_t buf = wlib_win_get(i, WIN_BUFFER);
    wlib_win_destroy(i);
    EXPECT_EQ(wlib_win_handle(i), 0u);
    EXPECT_EQ(wlib_win_buffer(i), nullptr);
    EXPECT_NE(wlib_wd_get(c, WD_FLAGS) & WF_HIDDEN, 0u);
    bool unmapped = false;
    for (const CallRecord& r : calls_of(plat::L_MUNMAP)) unmapped = unmapped || r.a[0] == buf;
    EXPECT_TRUE(unmapped);
    // Calls on the closed window: position, hidden and active make none.
    const auto before = k().calls().size();
    EXPECT_FALSE(wlib_win_set_pos(i, 1, 2));
    wlib_win_set_hidden(i, 1);
    EXPECT_FALSE(wlib_win_is_active(i));
    EXPECT_EQ(k().calls().size(), before);
    // Title and flag 4 still go out, with handle 0.
    wlib_win_set_title(i, "later");
    wlib_win_set_flag4(i, 1);
    const auto& log = k().calls();
    // At least two calls must have been added, or the look at the last two entries would judge
    // older ones.
    ASSERT_GE(log.size(), before + 2);
    EXPECT_EQ(log[log.size() - 2].nr, plat::K_WIN_TITLE);
    EXPECT_EQ(log[log.size() - 2].a[0], 0u);
    EXPECT_EQ(log.back().nr, plat::K_WIN_SET);
    EXPECT_EQ(log.back().a[0], 0u);
}

TEST_F(WindowTest, TitleSettingsAndQueries) {
    start();
    const std::uint64_t i = open();
    const std::uint64_t h = wlib_win_handle(i);
    wlib_win_set_title(i, "A title that is rather longer than thirty-nine bytes");
    EXPECT_EQ(k().window(h).title, "A title that is rather longer than thirty-nine bytes");
    // The table keeps the first 39 bytes, while the service gets the full title. The length sent
    // counts the closing NUL: 52 + 1 = 53.
    EXPECT_EQ(std::string(wlib_win_title(i)), "A title that is rather longer than thir");
    const auto t = calls_of(plat::K_WIN_TITLE);
    EXPECT_EQ(t.back().a[2],
              std::strlen("A title that is rather longer than thirty-nine bytes") + 1);
    wlib_win_set_title(i, nullptr);
    EXPECT_EQ(k().window(h).title, "");
    EXPECT_TRUE(wlib_win_set_pos(i, 300, 400));
    EXPECT_EQ(k().window(h).x, 300);
    // Position settings carry x in the low 32 bits and y in the high 32, unlike wlib_os_win_move,
    // which packs both as 16-bit fields.
    EXPECT_EQ(calls_of(plat::K_WIN_SET).back().a[2], 300u | 400ull << 32);
    wlib_win_refresh_pos(i);
    EXPECT_EQ(wlib_win_x(i), 300u);
    EXPECT_EQ(wlib_win_y(i), 400u);
    EXPECT_EQ(wlib_win_client_x(i), 300u);  // the service reports no decoration offset
    wlib_win_set_hidden(i, 1);
    EXPECT_TRUE(k().window(h).hidden);
    // Hiding the window also makes it inactive, and showing it again restores that without any
    // other call.
    EXPECT_FALSE(wlib_win_is_active(i));
    wlib_win_set_hidden(i, 0);
    EXPECT_TRUE(wlib_win_is_active(i));
    wlib_win_set_flag4(i, 1);
    EXPECT_EQ(k().window(h).setting4, 1u);
    EXPECT_GE(wlib_os_win_query_h(h), 0);
    EXPECT_EQ(wlib_os_win_query_y(h), 0);
    wlib_os_win_move(h, 5, 6);
    EXPECT_EQ(k().window(h).x, 5);
}

TEST_F(WindowTest, ClientAreaFallsBackWhenTheQueryFails) {
    start([](plat::sim::Config& c) {
        c.client_dx = 4;
        c.client_dy = 30;
    });
    const std::uint64_t i = open();
    EXPECT_EQ(wlib_win_client_x(i), 14u);
    EXPECT_EQ(wlib_win_client_y(i), 50u);
    // Fails the next two queries, one for each getter below. Without an answer fixed offsets of 2
    // and 22 are added to the window position: 10 + 2 = 12 and 20 + 22 = 42, instead of the
    // reported 4 and 30.
    k().fail_call(plat::K_WIN_QUERY, -22, 0, 2);
    EXPECT_EQ(wlib_win_client_x(i), 12u);
    EXPECT_EQ(wlib_win_client_y(i), 42u);
}

TEST_F(WindowTest, SixteenBitFieldsAreClampedNotSpilled) {
    start();
    // 70000 is 0x11170 and needs 17 bits, so without the clamp its top bit would not fit its own
    // field. Each half is clamped by itself and leaves the other value intact.
    EXPECT_EQ(wlib_pack16(70000, 5), pk(0xFFFF, 5));
    EXPECT_EQ(wlib_pack16(5, 70000), pk(5, 0xFFFF));
    EXPECT_EQ(wlib_pack16(~0ull, 0), pk(0xFFFF, 0));
    const std::uint64_t i = open();
    wlib_os_win_move(wlib_win_handle(i), 12, 70000);
    EXPECT_EQ(calls_of(plat::K_WIN_MOVE).back().a[1], pk(12, 0xFFFF));
    wlib_os_present_rect(wlib_win_handle(i), 0, 0, 70000, 3);
    EXPECT_EQ(calls_of(plat::K_WIN_PRESENT).back().a[2], pk(0xFFFF, 3));
}

TEST_F(WindowTest, DamageMergesAndKeepsAtMostFour) {
    start();
    const std::uint64_t i = open(400, 400, false);
    // The steps build on one another: each adds one rectangle to the list left by the step before.
    // An empty "then" means that the list must stay as it was.
    struct Step {
        R add;
        std::vector<R> then;
    };
    // Two rectangles merge when 3 x the union's area is at most 4 x the sum of their areas. For
    // the third step the union with the first is 100 x 100, and 30000 is more than 4 x (500 + 100)
    // = 2400, so both stay. In the fifth-rectangle case the chosen pair wastes 5400; the next
    // best, 0 and 1, would waste 10000 - 600 = 9400.
    const Step steps[] = {
        // Union 500 x 3 = 1500 <= 4 x (400 + 200): one rectangle.
        {{10, 10, 50, 20}, {{10, 10, 50, 20}}},
        {{40, 10, 60, 20}, {{10, 10, 60, 20}}},
        // Far apart: 3 x U > 4 x (sum).
        {{100, 100, 110, 110}, {{10, 10, 60, 20}, {100, 100, 110, 110}}},
        {{300, 0, 310, 10}, {{10, 10, 60, 20}, {100, 100, 110, 110}, {300, 0, 310, 10}}},
        {{0, 300, 10, 310},
         {{10, 10, 60, 20}, {100, 100, 110, 110}, {300, 0, 310, 10}, {0, 300, 10, 310}}},
        // A fifth disjoint one: the pair wasting least (0 and 2: 6000 - 500 - 100) merges
        // into the first place and the new one takes the second.
        {{390, 390, 400, 400},
         {{10, 0, 310, 20}, {100, 100, 110, 110}, {390, 390, 400, 400}, {0, 300, 10, 310}}},
        // Cut at the window; at or past the edge: dropped.
        {{400, 0, 500, 10}, {}},
        {{0, 400, 10, 500}, {}},
    };
    // The open left the whole window damaged. A small rectangle added to that would merge into it,
    // as 3 x 160000 is less than 4 x (160000 + 400), and the list would stay at one entry.
    clear_damage(i);
    std::vector<R> last;
    for (const Step& s : steps) {
        wlib_damage_add(i, s.add.x0, s.add.y0, s.add.x1, s.add.y1);
        if (!s.then.empty()) last = s.then;
        EXPECT_EQ(rects(i), last) << s.add.x0 << "," << s.add.y0;
    }
    clear_damage(i);
    wlib_damage_add(i, 350, 350, 900, 900);
    EXPECT_EQ(rects(i), (std::vector<R>{{350, 350, 400, 400}}));
    wlib_damage_add(i, 5, 5, 5, 9);  // empty
    EXPECT_EQ(rects(i).size(), 1u);
}

TEST_F(WindowTest, DamageAllReplacesTheList) {
    start();
    const std::uint64_t i = open(400, 400, false);
    clear_damage(i);
    wlib_damage_add(i, 0, 0, 10, 10);
    wlib_damage_add(i, 300, 300, 310, 310);
    wlib_damage_all(i);
    EXPECT_EQ(rects(i), (std::vector<R>{{0, 0, 400, 400}}));
}

TEST_F(WindowTest, AReusedIndexStartsWithoutTheOldDamage) {
    start();
    const std::uint64_t a = open(400, 400, false);
    clear_damage(a);
    wlib_damage_add(a, 0, 0, 10, 10);
    // The four 10 x 10 squares are 190 pixels or more apart, too far to merge, so all four places
    // are filled before the close.
    wlib_damage_add(a, 200, 0, 210, 10);
    wlib_damage_add(a, 0, 200, 10, 210);
    wlib_damage_add(a, 200, 200, 210, 210);
    ASSERT_EQ(wlib_damage_count(a), 4u);
    wlib_win_close(a);
    const std::uint64_t b = open(400, 400, false);
    // The closed window was the last in the table, so its index is handed out again. Without this
    // the check below would look at a fresh record and prove nothing about the old damage.
    ASSERT_EQ(b, a);
    EXPECT_EQ(rects(b), (std::vector<R>{{0, 0, 400, 400}}));
}

TEST_F(WindowTest, WidgetDamageIsRelativeAndCut) {
    start();
    const std::uint64_t i = open(400, 400, false);
    wlib_box_column(i, 100, 100, 200, 200, 0, 0);
    wlib_next_size(200, 200);
    const std::uint64_t c = wlib_canvas_create(nullptr, 200, 200);
    clear_damage(i);
    // The arguments are edges relative to the widget, which sits at (100, 100): x runs from 110 to
    // 600 and is cut at the widget's right edge, 300, and y from 120 to 130. The cut is at the
    // widget, not at the window, which reaches to 400.
    wlib_canvas_damage_rect(c, 10, 20, 500, 30);
    EXPECT_EQ(rects(i), (std::vector<R>{{110, 120, 300, 130}}));
    clear_damage(i);
    wlib_canvas_damage(c);
    EXPECT_EQ(rects(i), (std::vector<R>{{100, 100, 300, 300}}));
    clear_damage(i);
    wlib_canvas_damage(MAXWD - 1);  // not allocated
    EXPECT_TRUE(rects(i).empty());
}

TEST_F(WindowTest, ResizeBufferSwapsAfterTheServiceTookTheNewOne) {
    start();
    const std::uint64_t i = open(64, 32);
    const std::uint64_t old = wlib_win_get(i, WIN_BUFFER);
    // The service's window grows first; wlib_win_resize_buffer then brings a buffer of the
    // matching size, 128 x 64 x 4 = 32768 bytes.
    k().resize(wlib_win_handle(i), 128, 64);
    std::uint32_t* nb = wlib_win_resize_buffer(i, 128, 64);
    ASSERT_NE(nb, nullptr);
    EXPECT_EQ(wlib_win_buffer(i), nb);
    EXPECT_EQ(wlib_win_get(i, WIN_BUFFER_SIZE), 128u * 64 * 4);
    bool unmapped = false;
    // The old mapping goes away once the swap has succeeded, and its address was saved above
    // because the window field now holds the new one.
    for (const CallRecord& r : calls_of(plat::L_MUNMAP)) unmapped = unmapped || r.a[0] == old;
    EXPECT_TRUE(unmapped);
    EXPECT_TRUE(k().open_fds().empty());
    EXPECT_TRUE(wlib_win_has_shared(i));
}

TEST_F(WindowTest, AFailedSwapKeepsTheOldBufferMapped) {
    start();
    const std::uint64_t i = open(64, 32);
    std::uint32_t* old = wlib_win_buffer(i);
    const std::uint64_t old_size = wlib_win_get(i, WIN_BUFFER_SIZE);
    wlib_box_column(i, 0, 0, 64, 32, 0, 0);
    // The canvas keeps the pixel address itself in WD_TEXT, so unmapping the old buffer after a
    // failed swap would leave the widget with a dangling pointer.
    const std::uint64_t c = wlib_canvas_create(old, 64, 32);
    k().fail_call(plat::K_WIN_SWAP_BUFFER, -12);
    k().clear_calls();
    EXPECT_EQ(wlib_win_resize_buffer(i, 128, 64), nullptr);
    // Only the new, refused buffer was released; the old one and its size stay.
    const auto unmaps = calls_of(plat::L_MUNMAP);
    ASSERT_EQ(unmaps.size(), 1u);
    EXPECT_NE(unmaps[0].a[0], reinterpret_cast<std::uint64_t>(old));
    EXPECT_EQ(wlib_win_buffer(i), old);
    EXPECT_EQ(wlib_win_get(i, WIN_BUFFER_SIZE), old_size);
    EXPECT_EQ(wlib_wd_get(c, WD_TEXT), reinterpret_cast<std::uint64_t>(old));
    // The memory the canvas widget shows is still there.
    old[64 * 32 - 1] = 0x123456;
    // Writing and reading the last pixel, number 2047, would fault if the old mapping had been
    // released.
    EXPECT_EQ(old[64 * 32 - 1], 0x123456u);
    EXPECT_TRUE(k().open_fds().empty());
}

TEST_F(WindowTest, ResizeBufferNeedsAnOpenWindowWithABuffer) {
    start();
    const std::uint64_t i = open(64, 32, false);
    EXPECT_EQ(wlib_win_resize_buffer(i, 128, 64), nullptr);
    // WLIB_MAX_WINDOWS is one past the last valid index and also what a failed open returns, so
    // such a result can be passed on and gives null.
    EXPECT_EQ(wlib_win_resize_buffer(WLIB_MAX_WINDOWS, 128, 64), nullptr);
    EXPECT_TRUE(calls_of(plat::L_MEMFD_CREATE).empty());
}

TEST_F(WindowTest, TraceLineOnCreateAndMove) {
    put("/etc/uitrace", "");
    start();
    const std::uint64_t i = open(200, 100, false);
    // Drops the line printed when the window opened, so the count below covers the move and the
    // two refreshes.
    k().clear_stdout();
    wlib_win_set_pos(i, 30, 40);
    wlib_win_refresh_pos(i);
    wlib_win_refresh_pos(i);  // unchanged: no line
    const auto l = lines("wlib: win");
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0], "wlib: win id=" + std::to_string(wlib_win_handle(i)) +
                        " x=30 y=40 w=200 h=100 cx=30 cy=40");
}

TEST_F(WindowTest, MemoryHelpers) {
    start();
    EXPECT_EQ(wlib_shm_alloc(0), 0u);
    const std::uint64_t a = wlib_map_anon(4096);
    EXPECT_FALSE(plat::is_err(static_cast<plat::kres>(a)));
    wlib_unmap(a, 4096);
    // The descriptor exists by the time sizing fails, so it must be closed on this path as well,
    // and the caller sees 0.
    k().fail_call(plat::L_FTRUNCATE, -28);
    EXPECT_EQ(wlib_shm_alloc(4096), 0u);
    EXPECT_TRUE(k().open_fds().empty());
    k().fail_call(plat::L_MMAP, -12);
    // wlib_map_anon hands back the kernel's error value itself, unlike wlib_shm_alloc, which turns
    // failure into 0. Its callers have to test with is_err, because a comparison with 0 would miss
    // the failure.
    EXPECT_TRUE(plat::is_err(static_cast<plat::kres>(wlib_map_anon(4096))));
}

}  // namespace
