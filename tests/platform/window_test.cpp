// Display and window service: shared buffers end to end, the packing of every word,
// the focus and visibility policies, event batches and strip copies.
#include "platform/window.h"

#include <array>

#include "platform/display.h"
#include "platform/fs.h"
#include "platform/memory.h"
#include "platform/sim/state.h"
#include "tests/platform/sim_test.h"

namespace ktest {
namespace {

using plat::kword;

// A shared buffer made the way the window client makes one.
struct Shm {
    // -1 stands for no descriptor, both before the constructor has made one and after close_fd().
    plat::kres fd = -1;
    std::uint32_t* px = nullptr;
    std::size_t bytes = 0;
    // Takes a size in bytes, so callers pass width * height * 4. On any failure px stays null,
    // which is what tests can assert on; a descriptor already made is still closed by the
    // destructor.
    explicit Shm(std::size_t n) : bytes(n) {
        fd = plat::sys_memfd_create(nullptr, plat::MFD_KELVRA);
        if (plat::is_err(fd) || plat::is_err(plat::sys_ftruncate(fd, n))) return;
        // The mapping has to be shared: pixels written through px then land in the memory file
        // itself, where the window service reads them without a further call.
        const plat::kres m = plat::sys_mmap(0, n, plat::PROT_RW, plat::MAP_SHARED_, fd, 0);
        if (!plat::is_err(m)) px = reinterpret_cast<std::uint32_t*>(m);
    }
    // The mapping and the descriptor are released separately, as a mapping outlives the closing of
    // its descriptor. px therefore stays usable after close_fd(), until this object goes.
    ~Shm() {
        if (px != nullptr) plat::sys_munmap(plat::ptr(px), bytes);
        if (!plat::is_err(fd)) plat::sys_close(fd);
    }
    void close_fd() {
        plat::sys_close(fd);
        fd = -1;
    }
};

class WindowTest : public SimTest {
  protected:
    kword open(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
               Shm* shm = nullptr, const char* title = "Start") {
        // The buffer argument is the descriptor plus one, since 0 means no buffer: descriptor 3
        // goes in as 4, and descriptor 0 could still be told from none.
        const plat::kres r = plat::win_create(x, y, w, h, title, shm ? shm->fd + 1 : 0);
        if (shm != nullptr) shm->close_fd();  // the service holds its own reference
        EXPECT_GT(r, 0);
        return static_cast<kword>(r);
    }
    // Reads until the first answer other than 1, so it returns one batch and not always the whole
    // queue: a lone ESC ends a batch early. The closing call takes part in the step count too.
    std::vector<plat::WlibOsEvent> drain(kword h) {
        std::vector<plat::WlibOsEvent> out;
        plat::WlibOsEvent ev{};
        while (plat::win_next_event(h, &ev) == 1) out.push_back(ev);
        return out;
    }
};

TEST_F(WindowTest, PresentChangesExactlyThePresentedPixelsOfTheDesktop) {
    Shm shm(64 * 32 * 4);
    ASSERT_NE(shm.px, nullptr);
    const kword h = open(100, 50, 64, 32, &shm);
    EXPECT_EQ(plat::win_query(h, plat::Q_SHARED_OK), 1);
    // open() has closed the test's descriptor, and the reference the service keeps does not show
    // up in the table of open descriptors.
    EXPECT_TRUE(k->open_fds().empty());
    const plat::sim::Image before = k->desktop();
    for (std::uint32_t i = 0; i < 64 * 32; ++i) shm.px[i] = 0x00C0FFEE;
    // Pixels in the buffer alone show nothing.
    EXPECT_EQ(k->desktop().px, before.px);
    // The rectangle is in window pixels. With the window at (100, 50), x 5 and y 3 become (105,
    // 53) on the desktop, and a width of 2 adds (106, 53).
    ASSERT_EQ(plat::win_present(h, 5, 3, 2, 1), 0);
    const plat::sim::Image after = k->desktop();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> changed;
    // Rows are the outer loop, so the changed pixels come out in the same order as the expected
    // list, which is compared element by element.
    for (std::uint32_t y = 0; y < after.h; ++y) {
        for (std::uint32_t x = 0; x < after.w; ++x) {
            if (after.at(x, y) != before.at(x, y)) changed.emplace_back(x, y);
        }
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> want = {{105, 53}, {106, 53}};
    EXPECT_EQ(changed, want);
    EXPECT_EQ(after.at(105, 53), 0x00C0FFEEu);
    EXPECT_EQ(k->window(h).presents, 1u);
    // The pixels reached the desktop through the shared buffer; no strip copy call was made on the
    // way.
    EXPECT_EQ(k->count(plat::K_BLIT), 0u);
}

// What a present hands the screen's front-end: only the pixels it changed, a rectangle
// per run of changed rows from the leftmost to the rightmost changed pixel.
TEST_F(WindowTest, APresentDamagesOnlyWhatItChanged) {
    using plat::sim::detail::g;
    using Rects = std::vector<std::array<std::int64_t, 4>>;
    // Turns the recorded rectangles into plain arrays, so that a whole list can be compared with
    // the expected one in a single check.
    const auto damage = [] {
        Rects out;
        for (const auto& r : g->damage) out.push_back({r.x, r.y, r.w, r.h});
        return out;
    };
    Shm shm(64 * 32 * 4);
    ASSERT_NE(shm.px, nullptr);
    const kword h = open(100, 50, 64, 32, &shm);
    for (std::uint32_t i = 0; i < 64 * 32; ++i) shm.px[i] = 0x00C0FFEE;
    // Brings the screen level with the buffer first. Each case below then differs from the screen
    // just by the pixels it sets.
    ASSERT_EQ(plat::win_present(h, 0, 0, 64, 32), 0);
    const auto set = [&](std::uint32_t x, std::uint32_t y) { shm.px[y * 64 + x] = 0x00112233; };
    struct Case {
        const char* what;
        std::vector<std::array<std::uint32_t, 2>> pixels;
        Rects want;
    };
    // Pixels are in window coordinates, expected rectangles in screen coordinates, so (7, 4)
    // becomes (107, 54). In the third case columns 3 to 20 and rows 10 to 12 give 18 x 3 at (103,
    // 60). Joining the two close rows covers 192 pixels instead of 128; joining the two far ones
    // would cover 2048 instead of 128.
    const std::vector<Case> cases = {
        {"nothing changed", {}, {}},
        {"one pixel", {{7, 4}}, {{107, 54, 1, 1}}},
        {"one run of rows, widest extent", {{3, 10}, {20, 11}, {9, 12}}, {{103, 60, 18, 3}}},
        // Runs of rows apart are one rectangle where that adds few pixels to them, two
        // where they lie far apart.
        {"two runs close", {{0, 5}, {63, 5}, {0, 7}, {63, 7}}, {{100, 55, 64, 3}}},
        {"two runs apart",
         {{0, 0}, {63, 0}, {0, 31}, {63, 31}},
         {{100, 50, 64, 1}, {100, 81, 64, 1}}},
    };
    for (const Case& c : cases) {
        for (const auto& p : c.pixels) set(p[0], p[1]);
        // The list grows from present to present, and the one that restores the buffer at the end
        // of each round adds to it as well. Clearing here leaves just the damage of the next
        // present.
        g->damage.clear();
        ASSERT_EQ(plat::win_present(h, 0, 0, 64, 32), 0);
        EXPECT_EQ(damage(), c.want) << c.what;
        // Puts the plain colour back and presents it, so that no case sees pixels of the one
        // before.
        for (std::uint32_t i = 0; i < 64 * 32; ++i) shm.px[i] = 0x00C0FFEE;
        ASSERT_EQ(plat::win_present(h, 0, 0, 64, 32), 0);
    }
    // The screen shows the buffer after every present, changed or not.
    set(30, 30);
    ASSERT_EQ(plat::win_present(h, 0, 0, 64, 32), 0);
    EXPECT_EQ(k->desktop().at(130, 80), 0x00112233u);
    EXPECT_EQ(k->desktop().at(129, 80), 0x00C0FFEEu);
    // One present at the start, two for each of the five cases and one at the end make 12. The
    // present that changed nothing is counted as well.
    EXPECT_EQ(k->window(h).presents, 12u);
}

TEST_F(WindowTest, PresentIsClippedToTheBufferAndTopBytesAreMasked) {
    Shm shm(40 * 20 * 4);
    const kword h = open(0, 0, 40, 20, &shm);
    for (std::uint32_t i = 0; i < 40 * 20; ++i) shm.px[i] = 0xFF102030;
    // The request runs far past the 40 x 20 buffer and is cut to columns 30 to 39 and rows 10 to
    // 19. That is a success, not an error.
    EXPECT_EQ(plat::win_present(h, 30, 10, 500, 500), 0);
    const auto s = k->surface(h);
    EXPECT_EQ(s.at(39, 19), 0x00102030u);  // 0xFF top byte is not part of the colour
    // This pixel lies one column left of the presented rectangle and the next one a row above it;
    // both keep the zero of a surface not yet drawn.
    EXPECT_EQ(s.at(29, 19), 0u);
    EXPECT_EQ(s.at(39, 9), 0u);
    EXPECT_EQ(plat::win_present(h, 40, 0, 1, 1), 0);  // wholly outside: nothing
    // A window made without a buffer cannot present.
    const kword plain = open(0, 0, 40, 20);
    EXPECT_EQ(plat::win_query(plain, plat::Q_SHARED_OK), 0);
    EXPECT_EQ(plat::win_present(plain, 0, 0, 1, 1), plat::e::INVAL);
}

TEST_F(WindowTest, TooSmallMemoryFilesAndDroppedBuffersAreRefused) {
    // 400 bytes, where a 64 x 32 window needs 8192. The window is still made, but without a shared
    // buffer.
    Shm small(10 * 10 * 4);
    const kword h = open(0, 0, 64, 32, &small);
    EXPECT_EQ(plat::win_query(h, plat::Q_SHARED_OK), 0);
    Shm good(64 * 32 * 4);
    // Unlike win_create, this call takes the descriptor itself, not the descriptor plus one.
    EXPECT_EQ(plat::win_swap_buffer(h, good.fd), 0);
    EXPECT_EQ(plat::win_query(h, plat::Q_SHARED_OK), 1);
    // Takes away the buffer the window has and keeps refusing from then on: neither a swap nor a
    // window made later gets one, though both files are large enough.
    k->drop_buffers();
    Shm next(64 * 32 * 4);
    EXPECT_EQ(plat::win_swap_buffer(h, next.fd), plat::e::INVAL);
    EXPECT_EQ(plat::win_query(h, plat::Q_SHARED_OK), 0);
    Shm later(64 * 32 * 4);
    const kword h2 = open(0, 0, 64, 32, &later);
    EXPECT_EQ(plat::win_query(h2, plat::Q_SHARED_OK), 0);
}

TEST_F(WindowTest, ResizeKeepsTheBufferGeometryUntilANewBufferArrives) {
    Shm shm(64 * 32 * 4);
    const kword h = open(0, 0, 64, 32, &shm);
    k->resize(h, 128, 64);
    const auto evs = drain(h);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].type, plat::EV_RESIZE);
    EXPECT_EQ(plat::ev_a(evs[0].payload), 128);
    EXPECT_EQ(plat::ev_b(evs[0].payload), 64);
    for (std::uint32_t i = 0; i < 64 * 32; ++i) shm.px[i] = 0x00ABCDEF;
    // Asks for the full new size, but the attached buffer still has 64 x 32 pixels, so the present
    // is cut to those. The surface already has the new size, which leaves its remaining part at
    // zero.
    EXPECT_EQ(plat::win_present(h, 0, 0, 128, 64), 0);
    const auto s = k->surface(h);
    EXPECT_EQ(s.w, 128u);
    EXPECT_EQ(s.at(63, 31), 0x00ABCDEFu);
    EXPECT_EQ(s.at(64, 31), 0u);  // beyond the old buffer: not presented
    Shm old_size(64 * 32 * 4);
    // The window now needs 128 * 64 * 4 = 32768 bytes and the file has 8192.
    EXPECT_EQ(plat::win_swap_buffer(h, old_size.fd), plat::e::INVAL);  // smaller than the window
}

TEST_F(WindowTest, WordsAreDecodedAsTheyArePacked) {
    const kword h = open(300, 200, 640, 480);
    auto w = k->window(h);
    EXPECT_EQ(w.x, 300);
    EXPECT_EQ(w.y, 200);
    EXPECT_EQ(w.w, 640u);
    EXPECT_EQ(w.h, 480u);
    // Goes past the win_create wrapper to fix the layout of the words themselves: position in the
    // first, size in the second.
    EXPECT_EQ(plat::kcall(plat::K_WIN_CREATE, plat::pack16(1, 2), plat::pack16(100, 50)),
              static_cast<plat::kres>(h + 1));  // handles far from window indices, in sequence
    // The largest 16-bit value has to come back as 65535 and not as -1, so positions are read
    // unsigned.
    plat::win_move(h, 65535, 7);
    EXPECT_EQ(plat::win_query(h, plat::Q_SCREEN_X), 65535);
    EXPECT_EQ(plat::win_query(h, plat::Q_SCREEN_Y), 7);
    plat::win_set_pos(h, 1000, 2000);  // setting 6: x | y << 32
    EXPECT_EQ(plat::win_query(h, plat::Q_SCREEN_X), 1000);
    EXPECT_EQ(plat::win_query(h, plat::Q_SCREEN_Y), 2000);
    // Both coordinates have all 16 bits set and the step is negative. A sign extended into a
    // neighbouring field, or a field cut short, would show in the checks below.
    k->wheel(h, 65535, 65535, -1);
    k->pointer(h, plat::EV_BUTTON_DOWN, 12, 34, plat::PTR_SECONDARY | plat::PTR_EXTEND);
    k->a11y_action(h, 0x8003);
    const auto evs = drain(h);
    ASSERT_EQ(evs.size(), 3u);
    EXPECT_EQ(evs[0].type, plat::EV_WHEEL);
    EXPECT_EQ(plat::ev_a(evs[0].payload), 65535);
    EXPECT_EQ(plat::ev_b(evs[0].payload), 65535);
    EXPECT_EQ(plat::ev_c(evs[0].payload), 0xFFFF);
    EXPECT_EQ(static_cast<std::int16_t>(plat::ev_c(evs[0].payload)), -1);
    // The first field starts at bit 32, the second at bit 16 and the flags fill the low bits,
    // where PTR_SECONDARY with PTR_EXTEND reads as 0xA.
    EXPECT_EQ(evs[1].payload, (kword{12} << 32) | (kword{34} << 16) | 0xA);
    EXPECT_EQ(evs[2].type, plat::EV_A11Y_ACTION);
    EXPECT_EQ(plat::ev_a(evs[2].payload), 0x8003);
}

TEST_F(WindowTest, FocusAndVisibilityPolicies) {
    const kword app = open(0, 0, 400, 300);
    EXPECT_EQ(plat::win_query(app, plat::Q_ACTIVE), 1);  // new windows are active
    EXPECT_EQ(plat::win_set(app, plat::S_ROLE, 4), 0);
    // A tooltip never takes the focus away.
    const kword tip = open(10, 10, 120, 24, nullptr, "tip");
    // The tip is a new window and would be active as such. After this setting and the role, the
    // focus is with the app window again.
    EXPECT_EQ(plat::win_set(tip, plat::S_AFTER_CREATE, 0), 0);
    EXPECT_EQ(plat::win_set(tip, plat::S_ROLE, 6), 0);
    EXPECT_EQ(plat::win_query(app, plat::Q_ACTIVE), 1);
    EXPECT_EQ(plat::win_query(tip, plat::Q_ACTIVE), 0);
    EXPECT_EQ(plat::win_destroy(tip), 0);
    // A destroyed handle answers with an error, which differs from the 0 of a window that is
    // merely inactive.
    EXPECT_EQ(plat::win_query(tip, plat::Q_ACTIVE), plat::e::BADF);
    // Hiding deactivates; showing or activating brings it back.
    EXPECT_EQ(plat::win_set(app, plat::S_HIDDEN, 1), 0);
    EXPECT_EQ(plat::win_query(app, plat::Q_ACTIVE), 0);
    EXPECT_TRUE(k->window(app).hidden);
    k->set_active(app, true);
    EXPECT_FALSE(k->window(app).hidden);
    EXPECT_EQ(plat::win_query(app, plat::Q_ACTIVE), 1);
    k->set_active(app, false);
    EXPECT_EQ(plat::win_query(app, plat::Q_ACTIVE), 0);
    // The window is inactive at this point, so the answer of 1 further down comes from the change
    // from hidden to shown.
    plat::win_set(app, plat::S_HIDDEN, 1);
    plat::win_set(app, plat::S_HIDDEN, 0);
    EXPECT_EQ(plat::win_query(app, plat::Q_ACTIVE), 1);
    EXPECT_EQ(plat::win_set(app, 3, 1), plat::e::INVAL);
    EXPECT_EQ(plat::win_set(app, plat::S_FLAG4, 1), 0);
    // The flag and the role are kept apart: setting one leaves the other at the 4 given at the
    // start.
    EXPECT_EQ(k->window(app).setting4, 1u);
    EXPECT_EQ(k->window(app).role, 4u);
    EXPECT_EQ(plat::win_query(app, plat::Q_A11Y_VALUE), 4);
}

// Pointer input reaches only a shown window: none is queued for a hidden one, and what
// was queued before it hid is dropped; keys and the close event still arrive.
TEST_F(WindowTest, PointerInputGoesOnlyToShownWindows) {
    const kword h = open(0, 0, 400, 300);
    const auto types = [&] {
        std::vector<std::uint64_t> t;
        for (const auto& ev : drain(h)) t.push_back(ev.type);
        return t;
    };
    // Covers clicks, moves, wheel steps and a bare button press. Two of the calls pass 0 in place
    // of the handle; they too must leave nothing for the hidden window.
    const auto pointer_all = [&] {
        k->click(h, 10, 10, true);
        k->click(0, 10, 10);
        k->move(h, 5, 5);
        k->wheel(0, 5, 5, -1);
        k->wheel(h, 5, 5, 1, true);
        k->pointer(h, plat::EV_BUTTON_DOWN, 1, 1, plat::PTR_PRIMARY);
    };
    plat::win_set(h, plat::S_HIDDEN, 1);
    pointer_all();
    k->key_bytes(h, "a");
    k->close(h);
    EXPECT_EQ(types(), (std::vector<std::uint64_t>{plat::EV_KEY, plat::EV_CLOSE}));
    EXPECT_TRUE(k->window(h).hidden);  // a click does not show it either
    // Queued while shown, read after hiding: dropped at delivery.
    plat::win_set(h, plat::S_HIDDEN, 0);
    pointer_all();
    // An event queued raw is held to the same rule as those made by the pointer calls.
    k->raw_event(h, plat::EV_MOVE, 0);
    plat::win_set(h, plat::S_HIDDEN, 1);
    EXPECT_TRUE(types().empty());
    // Shown, it gets them all.
    plat::win_set(h, plat::S_HIDDEN, 0);
    pointer_all();
    // Exactly the events of the last round: those dropped while the window was hidden do not come
    // back when it is shown again.
    EXPECT_EQ(types().size(), 8u);
}

TEST_F(WindowTest, KeepBottomQueriesGiveTheTaskbarTopEdge) {
    const kword h = open(0, 0, 400, 300);
    EXPECT_EQ(plat::win_query(h, plat::Q_KEEP_Y), 0);
    EXPECT_EQ(plat::win_query(h, plat::Q_KEEP_H), 800 - 40);
    // The bar height is scaled with the display: 48 at scale 2 takes 96 pixels off 1080 and leaves
    // 984. Before this, 40 pixels came off the 800 of the default display.
    root.etc("taskbar.conf", "align=center\nheight=48\n");
    k->set_display(1920, 1080, 2);
    EXPECT_EQ(plat::win_query(h, plat::Q_KEEP_H), 1080 - 96);
    plat::win_move(h, 10, 500);  // the answer does not follow the window
    EXPECT_EQ(plat::win_query(h, plat::Q_KEEP_H), 1080 - 96);
    EXPECT_EQ(plat::win_query(h, plat::Q_CLIENT_DX), 0);
    EXPECT_EQ(plat::win_query(h, 99), plat::e::INVAL);
}

TEST_F(WindowTest, ALoneEscEndsItsBatchAndStepsAreCounted) {
    const kword h = open(0, 0, 400, 300);
    k->key(h, plat::sim::Key::Esc);
    k->key_bytes(h, "x");
    k->key(h, plat::sim::Key::Up);
    plat::WlibOsEvent ev{};
    // Queuing input does not count as a step; the count moves when a read finds its batch at an
    // end.
    EXPECT_EQ(k->steps(), 0u);
    ASSERT_EQ(plat::win_next_event(h, &ev), 1);
    EXPECT_EQ(plat::ev_a(ev.payload), 27);
    EXPECT_EQ(plat::win_next_event(h, &ev), 0);  // the batch ends after the lone ESC
    EXPECT_EQ(k->steps(), 1u);
    // The rest comes as one batch: "x" and the three bytes of the Up key. That key also starts
    // with ESC, but more bytes follow it, so the batch is not cut there.
    std::string bytes;
    while (plat::win_next_event(h, &ev) == 1) bytes += static_cast<char>(plat::ev_a(ev.payload));
    EXPECT_EQ(bytes, "x\x1b[A");
    EXPECT_EQ(k->steps(), 2u);
    EXPECT_EQ(plat::win_next_event(h, &ev), 0);
    EXPECT_EQ(k->steps(), 3u);
    EXPECT_EQ(plat::win_next_event(0x5A0000FF, &ev), plat::e::BADF);
    EXPECT_EQ(plat::win_next_event(h, nullptr), 0);  // nothing queued: nothing written
    k->key_bytes(h, "y");
    // The same null pointer was accepted above with an empty queue. It is an error once there is
    // an event to write.
    EXPECT_EQ(plat::win_next_event(h, nullptr), plat::e::FAULT);
}

TEST_F(WindowTest, StepsCountOncePerRoundOverAllWindows) {
    const kword a = open(0, 0, 100, 100);
    const kword b = open(0, 0, 100, 100);
    int hooks = 0;
    k->on_step([&](plat::sim::Kernel&) { ++hooks; });
    plat::WlibOsEvent ev{};
    // Neither window has input, so each round makes two empty reads. The six reads give three
    // steps, and the hook runs once for each step.
    for (int round = 0; round < 3; ++round) {
        plat::win_next_event(a, &ev);
        plat::win_next_event(b, &ev);
    }
    EXPECT_EQ(k->steps(), 3u);
    EXPECT_EQ(hooks, 3);
}

TEST_F(WindowTest, StripCopiesReadTheCallersRowsAndClip) {
    const kword h = open(0, 0, 32, 8);
    // Each pixel holds its own index, so a copied value tells where it came from: row 1, column 1
    // of the band is 1 * 100 + 1 = 101.
    std::vector<std::uint32_t> band(100 * 4);
    for (std::size_t i = 0; i < band.size(); ++i) band[i] = static_cast<std::uint32_t>(i);
    // 3 columns x 2 rows at (30, 6), from a band 100 pixels wide: cut at the window edge.
    EXPECT_EQ(plat::win_blit(h, 30, 6, 3, 2, band.data(), 100), 0);
    // Columns 30 and 31 are inside the 32-pixel window and the third is cut. The second row still
    // starts at index 100, so clipping does not change the distance between source rows.
    const auto s = k->surface(h);
    EXPECT_EQ(s.at(30, 6), 0u);
    EXPECT_EQ(s.at(31, 6), 1u);
    EXPECT_EQ(s.at(30, 7), 100u);
    EXPECT_EQ(s.at(31, 7), 101u);
    EXPECT_EQ(k->window(h).blits, 1u);
    EXPECT_EQ(plat::win_blit(h, 0, 0, 4, 1, reinterpret_cast<void*>(8), 4), plat::e::FAULT);
}

TEST_F(WindowTest, TitlesCountTheirTerminator) {
    const kword h = open(0, 0, 100, 100, nullptr, "first");
    EXPECT_EQ(k->window(h).title, "first");
    // "Start menu" has 10 characters, and the NUL makes 11.
    EXPECT_EQ(plat::win_title(h, "Start menu", 11), 0);
    EXPECT_EQ(k->window(h).title, "Start menu");
    EXPECT_EQ(plat::win_title(h, "Start menu", 10), plat::e::INVAL);  // the NUL is not inside
    EXPECT_EQ(plat::win_title(0, "x", 2), plat::e::BADF);             // a closed window
    // The call names no window, yet the shape is recorded on the window of this test.
    plat::cursor_set(plat::CURSOR_TEXT);
    EXPECT_EQ(k->window(h).cursor, plat::CURSOR_TEXT);
    EXPECT_EQ(plat::win_create(0, 0, 0, 10, "zero", 0), plat::e::INVAL);
}

TEST_F(WindowTest, DisplayServiceAnswersFromTheMachine) {
    EXPECT_EQ(plat::k_display(plat::DISP_WIDTH), 1280);
    EXPECT_EQ(plat::k_display(plat::DISP_HEIGHT), 800);
    EXPECT_EQ(plat::k_display(plat::DISP_SCALE), 1);
    EXPECT_EQ(plat::k_display(plat::DISP_HEAD_COUNT), 1);
    EXPECT_EQ(plat::k_display(plat::DISP_HEAD_FIELD, 0, plat::HEAD_W), 1280);
    // The second head starts at x 1920, where the first one ends. Its last field is 0: it still
    // counts as a head and gives its position, but reports itself as not valid.
    k->set_heads({{0, 0, 1920, 1080, 1}, {1920, 0, 1280, 1024, 0}}, 0);
    EXPECT_EQ(plat::k_display(plat::DISP_HEAD_COUNT), 2);
    EXPECT_EQ(plat::k_display(plat::DISP_HEAD_FIELD, 1, plat::HEAD_X), 1920);
    EXPECT_EQ(plat::k_display(plat::DISP_HEAD_FIELD, 1, plat::HEAD_VALID), 0);
    // Heads are numbered from 0, so with two of them index 2 is the first one refused.
    EXPECT_EQ(plat::k_display(plat::DISP_HEAD_FIELD, 2, plat::HEAD_X), plat::e::INVAL);
    EXPECT_EQ(plat::k_display(plat::DISP_HEAD, 1, 1), 0);
    EXPECT_EQ(plat::k_display(plat::DISP_HEAD, 0, 0), 1);
    EXPECT_EQ(plat::k_display(plat::DISP_HEAD, 1, 5), plat::e::INVAL);
    EXPECT_EQ(plat::k_display(2), plat::e::INVAL);
}

TEST_F(WindowTest, DesktopSkipsHiddenWindowsAndStacksTheActiveOnTop) {
    // The windows cover 10 to 59 and 30 to 79 on both axes. The pixel (40, 40) lies in both and
    // shows which one is on top, while (15, 15) belongs to the first alone.
    Shm s1(50 * 50 * 4), s2(50 * 50 * 4);
    const kword a = open(10, 10, 50, 50, &s1);
    const kword b = open(30, 30, 50, 50, &s2);
    for (int i = 0; i < 2500; ++i) {
        s1.px[i] = 0x00AA0000;
        s2.px[i] = 0x0000BB00;
    }
    plat::win_present(a, 0, 0, 50, 50);
    plat::win_present(b, 0, 0, 50, 50);
    EXPECT_EQ(k->desktop().at(40, 40), 0x0000BB00u);
    // No present follows this or the hiding below: the desktop is put together again from what
    // each window presented before.
    k->set_active(a, true);
    EXPECT_EQ(k->desktop().at(40, 40), 0x00AA0000u);
    plat::win_set(a, plat::S_HIDDEN, 1);
    EXPECT_EQ(k->desktop().at(40, 40), 0x0000BB00u);
    EXPECT_NE(k->desktop().at(15, 15), 0x00AA0000u);
}

}  // namespace
}  // namespace ktest
