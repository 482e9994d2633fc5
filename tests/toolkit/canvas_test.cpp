// The canvas host: draw-buffer choice, the diff present and its band (odd widths
// included), resizes (with a refused rebind), keep-opaque marks, toolkit events and the
// clock.
#include "lib/glim/canvas/canvas.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lib/glim/app/tk_build.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/wlib_win.h"
#include "tests/toolkit/fixture.h"

namespace {

using plat::sim::Config;

// A node whose paint draws the listed pixels (canvas words R, G, B, A).
struct Dots {
    // Positions are canvas coordinates, not relative to the spacer that carries the callback, so a
    // dot may lie anywhere on the surface.
    struct Dot {
        std::uint64_t x, y;
        std::uint32_t argb;
    };
    std::vector<Dot> dots;
};
// Global because the paint callback is a plain function that can capture nothing; SetUp empties
// the list so that no dots pass from one test to the next.
Dots g_dots;

// Draws straight into the painter's target, so the dots go through the same present as any other
// painting. The list is read at each paint: a dot left out of the next list is simply not drawn
// again.
void dots_paint(std::uint64_t, UiContext* ctx, UiNode*, ScenePaintCb*) {
    Canvas* c = ctx->painter->target;
    for (const auto& d : g_dots.dots) canvas_put_px(c, d.x, d.y, d.argb, 1.0);
}
ScenePaintCb g_dots_cb{dots_paint};

// Hangs the callback on a spacer, which serves only as a node to paint. Tests pass the address of
// the result's head to start, so the returned object has to stay alive while the toolkit steps.
FnBuild dots_build() {
    FnBuild b;
    b.body = [] {
        const std::int64_t n = tk_spacer(tk_content_root(), 10, 10);
        scene_set_paint_cb(tk_scene(), static_cast<std::uint64_t>(n), 0, &g_dots_cb);
    };
    return b;
}

class CanvasHostTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        g_dots.dots.clear();
    }
    // Repaints with the dots given and returns the presents of that frame.
    std::vector<Present> repaint_with(std::vector<Dots::Dot> dots) {
        g_dots.dots = std::move(dots);
        // Recorded calls are dropped before the step, so the presents returned belong to this
        // repaint and not to start-up.
        k().clear_calls();
        tk_request_repaint();
        tk_step();
        return presents();
    }
};

TEST_F(CanvasHostTest, DrawBufferChoice) {
    // The first four flags set up the case and the last two are expected: whether drawing goes to
    // a buffer other than the window's, and whether there is a front buffer to compare with.
    struct Case {
        const char* name;
        bool shared, want_back, paintdirect, alloc_fails;
        bool draws_private, has_front;
    };
    const Case cases[] = {
        {"back buffer in front of the window buffer", true, true, false, false, true, true},
        {"paintdirect draws into the window buffer", true, true, true, false, false, false},
        {"no back buffer asked for", true, false, false, false, false, false},
        {"no shared buffer: a private buffer", false, true, false, false, true, false},
        {"no memory for a back buffer", true, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a start-up of its own, because the buffers are chosen there: toolkit
        // state and the simulated kernel are dropped before boot makes the next one.
        tk_forget_all();
        plat::sim::Kernel::uninstall();
        kernel_ = nullptr;
        if (c.paintdirect)
            put("/etc/paintdirect", "");
        else
            remove("/etc/paintdirect");
        boot([&](Config& cfg) { cfg.shared_buffers = c.shared; });
        ASSERT_TRUE(tk_init_wlib());
        // Armed after the library is initialised, so that the next allocation to fail is the back
        // buffer's. Start must still succeed, drawing into the window buffer instead.
        if (c.alloc_fails) k().fail_alloc(0, 1);
        FnBuild b;
        ASSERT_TRUE(start(320, 200, &b.head, c.want_back));
        std::uint32_t* win = wlib_win_buffer(glimapp_window());
        EXPECT_EQ(win != nullptr, c.shared);
        // Without a shared buffer win is null, so for that case this says only that a draw buffer
        // exists.
        EXPECT_EQ(glimapp_draw_buffer() != win, c.draws_private);
        EXPECT_EQ(glimapp_front_buffer() != nullptr, c.has_front);
        if (c.has_front) {
            EXPECT_EQ(glimapp_front_buffer(), win);
        }
        tk_step();
        // Whatever buffer was chosen, the frame has to reach the screen: the centre pixel shows
        // the background colour.
        EXPECT_EQ(shown(160, 100), theme_role(0));
    }
}

TEST_F(CanvasHostTest, WithoutASharedBufferEveryPresentCoversTheWholeCanvas) {
    boot([](Config& c) { c.shared_buffers = false; });
    FnBuild b = dots_build();
    ASSERT_TRUE(start(320, 200, &b.head));
    tk_step();
    repaint_with({{4, 4, 0xFF0000FF}});
    // Without a shared buffer the frame travels as blit calls, so no present is recorded even
    // though the picture changed.
    EXPECT_TRUE(presents().empty());
    // The strips copied to the service cover every row.
    std::uint64_t rows = 0;
    // The third argument packs the width above bit 16 and the row count in the low 16 bits. Strips
    // of 120 and 80 rows would add up to the 200 expected, while a strip limited to the changed
    // row would not.
    for (const auto& c : calls_of(plat::K_BLIT)) {
        EXPECT_EQ(c.a[2] >> 16, 320u);
        rows += c.a[2] & 0xFFFF;
    }
    EXPECT_EQ(rows, 200u);
    EXPECT_EQ(shown(4, 4), 0xFF0000u);  // canvas bytes R, G, B read as 0x00BBGGRR
}

TEST_F(CanvasHostTest, AnUnchangedFramePresentsNothing) {
    put("/etc/paintlog", "");
    FnBuild b = dots_build();
    ASSERT_TRUE(start(640, 480, &b.head));
    tk_step();
    // The dot list was empty in the first frame too, so the second paints the same picture. The
    // frame is still painted and logged, but the diff finds nothing to present.
    EXPECT_TRUE(repaint_with({}).empty());
    EXPECT_EQ(glimapp_changed_words(), 0u);
    const auto log = lines("glim: paint n=");
    ASSERT_EQ(log.size(), 2u);
    // Only the start is compared, since the first frame's time and change count are not fixed
    // here.
    EXPECT_EQ(log[0].rfind("glim: paint n=1 ms=", 0), 0u);
    EXPECT_EQ(log[1], "glim: paint n=2 ms=0 chg=0");
}

TEST_F(CanvasHostTest, OneChangedWordPresentsOneRowOfTwoPixels) {
    FnBuild b = dots_build();
    ASSERT_TRUE(start(640, 480, &b.head));
    tk_step();
    // The diff works in words of 8 bytes, or two pixels. Pixel (100, 50) starts at byte (50 * 640
    // + 100) * 4 = 128400, a multiple of 8, so its word covers columns 100 and 101 and the present
    // is two wide.
    const auto p = repaint_with({{100, 50, 0xFF123456}});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].x, 100u);
    EXPECT_EQ(p[0].y, 50u);
    EXPECT_EQ(p[0].w, 2u);
    EXPECT_EQ(p[0].h, 1u);
    EXPECT_EQ(glimapp_changed_words(), 1u);
    EXPECT_EQ(shown(100, 50), 0x563412u);
}

TEST_F(CanvasHostTest, ChangesAtOppositeCornersPresentTheWholeWidthBetweenThem) {
    FnBuild b = dots_build();
    ASSERT_TRUE(start(640, 480, &b.head));
    tk_step();
    // A frame has one band, the union of its changes, not one present per change. Rows 10 to 300
    // inclusive make 291, and the words at columns 0 and 638 stretch it over all 640 columns.
    const auto p = repaint_with({{0, 10, 0xFF0000FF}, {639, 300, 0xFF00FF00}});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].x, 0u);
    EXPECT_EQ(p[0].y, 10u);
    EXPECT_EQ(p[0].w, 640u);
    EXPECT_EQ(p[0].h, 291u);
    EXPECT_EQ(glimapp_changed_words(), 2u);
}

TEST_F(CanvasHostTest, WithFullDamageEveryChangePresentsTheWholeSurface) {
    put("/etc/fulldamage", "");
    FnBuild b = dots_build();
    ASSERT_TRUE(start(640, 480, &b.head));
    tk_step();
    // The same single dot gives a 2 by 1 present without the setting file, which is put in place
    // before start.
    const auto p = repaint_with({{100, 50, 0xFF123456}});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].w, 640u);
    EXPECT_EQ(p[0].h, 480u);
}

// The diff on its own, over a surface of the given size.
struct DiffCase {
    std::uint64_t w, h;
    // The front is what was last shown and the back is the new frame; the diff copies changed
    // words from back to front.
    std::vector<std::uint32_t> front, back;
};
// Both buffers start out equal, so only the pixels a test then writes can count as changes.
DiffCase diff_case(std::uint64_t w, std::uint64_t h) {
    return {w, h, std::vector<std::uint32_t>(w * h, 0xFFFFFFFFu),
            std::vector<std::uint32_t>(w * h, 0xFFFFFFFFu)};
}
// The diff turns byte offsets into rows and columns with the width and height of the shared canvas
// state, so they are set by hand first. The band stays in that state: read it before calling
// glimapp_reset_state, which keeps the sizes from reaching the next test.
std::uint64_t run_diff(DiffCase& c) {
    GlimappCanvas* g = glimapp_state();
    g->width = c.w;
    g->height = c.h;
    return glimapp_diff_copy(c.front.data(), c.back.data(), c.w * c.h * 4);
}

TEST(CanvasHostDiff, OddWidthBandContainsAPixelAtTheStartOfARow) {
    // Width 3: the word at byte 8 holds pixel 2 of row 0 and pixel 0 of row 1.
    DiffCase c = diff_case(3, 4);
    c.back[1 * 3 + 0] = 0xFF0000FFu;
    EXPECT_EQ(run_diff(c), 1u);
    EXPECT_EQ(c.front[3], 0xFF0000FFu);
    std::uint64_t l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(glimapp_changed_band(&l, &t, &r, &b));
    // Only containment is asked for. Taking the columns from the start of the word alone would
    // give a band beginning at column 2, which misses the changed pixel at column 0.
    EXPECT_LE(l, 0u);
    EXPECT_GT(r, 0u);
    EXPECT_LE(t, 1u);
    EXPECT_GT(b, 1u);
    glimapp_reset_state();
}

TEST(CanvasHostDiff, EvenWidthBandIsTight) {
    DiffCase c = diff_case(8, 4);
    // Pixels (4, 2) and (5, 3) are the two halves of words in the same column pair, so the band is
    // columns 4 to 6 and rows 2 to 4, right and bottom exclusive.
    c.back[2 * 8 + 4] = 1;
    c.back[3 * 8 + 5] = 1;
    EXPECT_EQ(run_diff(c), 2u);
    std::uint64_t l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(glimapp_changed_band(&l, &t, &r, &b));
    EXPECT_EQ(l, 4u);
    EXPECT_EQ(r, 6u);
    EXPECT_EQ(t, 2u);
    EXPECT_EQ(b, 4u);
    glimapp_reset_state();
}

TEST(CanvasHostDiff, TheFourByteTailCountsAsOneWordAndTakesTheWholeWidth) {
    DiffCase c = diff_case(3, 1);  // 12 bytes: one word and a tail
    c.back[2] = 7;
    EXPECT_EQ(run_diff(c), 1u);
    EXPECT_EQ(c.front[2], 7u);
    std::uint64_t l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(glimapp_changed_band(&l, &t, &r, &b));
    EXPECT_EQ(l, 0u);
    EXPECT_EQ(r, 3u);
    // There is no reset between the two runs: the second diff has to drop the first one's band
    // itself, or a stale band would be reported for equal buffers.
    c = diff_case(3, 1);
    EXPECT_EQ(run_diff(c), 0u);
    EXPECT_FALSE(glimapp_changed_band(&l, &t, &r, &b));
    glimapp_reset_state();
}

// What comparing each 8-byte word of the buffers on its own gives: the count, the first
// changed byte, the end of the last changed word and the byte columns.
struct WordDiff {
    std::uint64_t count, first, end, low, high;
};
// A plain reference for the optimised diff. It only reads the buffers, whereas the diff makes them
// equal, so it has to run first.
WordDiff word_diff(const DiffCase& c) {
    const std::uint64_t bytes = c.w * c.h * 4, stride = c.w * 4;
    // These are the empty values for the minimums and maximums below. The first and end offsets
    // are also what the diff must report when nothing changed.
    WordDiff d{0, bytes, 0, stride, 0};
    auto* fb = reinterpret_cast<const unsigned char*>(c.front.data());
    auto* bb = reinterpret_cast<const unsigned char*>(c.back.data());
    std::uint64_t o = 0;
    for (; o + 8 <= bytes; o += 8) {
        if (std::memcmp(fb + o, bb + o, 8) == 0) continue;
        ++d.count;
        if (o < d.first) d.first = o;
        d.end = o + 8;
        const std::uint64_t col = o % stride;
        // Such a word holds the last pixel of one row and the first of the next, so no narrower
        // column range contains both. At width 17 the stride is 68 bytes, and the word at byte 64
        // ends at 72.
        if (col + 8 > stride) {
            d.low = 0;
            d.high = stride;
        } else {
            d.low = std::min(d.low, col);
            d.high = std::max(d.high, col + 8);
        }
    }
    // An odd number of pixels leaves 4 bytes over: 17 * 23 = 391 pixels are 1564 bytes, or 195
    // words and a tail. A changed tail counts as one word and takes the whole width.
    if (bytes - o >= 4 && std::memcmp(fb + o, bb + o, 4) != 0) {
        ++d.count;
        d.first = std::min(d.first, o);
        d.end = bytes;
        d.low = 0;
        d.high = stride;
    }
    return d;
}

// The columns are compared only after a change, as they mean nothing otherwise. A wrong count ends
// this helper but not the calling test.
void expect_diff(std::uint64_t count, const WordDiff& d, const std::string& what) {
    ASSERT_EQ(count, d.count) << what;
    const GlimappCanvas* g = glimapp_state();
    EXPECT_EQ(g->first_changed, d.first) << what;
    EXPECT_EQ(g->end_changed, d.end) << what;
    if (d.count > 0) {
        EXPECT_EQ(g->col_low, d.low) << what;
        EXPECT_EQ(g->col_high, d.high) << what;
    }
}

TEST(CanvasHostDiff, CountsAndBandMatchAWordByWordComparison) {
    // Widths whose 64-byte blocks lie within rows, straddle them, and odd widths whose
    // words run into the next row; changes sparse, in clusters and everywhere.
    std::mt19937_64 rng(3);
    for (const std::uint64_t w : {16u, 17u, 24u, 40u, 100u, 161u, 640u}) {
        for (const int density : {1, 20, 100}) {
            // The height is odd so that the odd widths also leave a 4-byte tail.
            const std::uint64_t h = 23;
            DiffCase c = diff_case(w, h);
            for (std::uint64_t i = 0; i < w * h; ++i)
                if (static_cast<int>(rng() % 100) < density)
                    c.back[i] = static_cast<std::uint32_t>(rng());
            const WordDiff d = word_diff(c);
            expect_diff(run_diff(c), d, std::to_string(w) + " " + std::to_string(density));
            // Equal buffers show that each change was copied as well as counted.
            EXPECT_EQ(c.front, c.back);
            glimapp_reset_state();
        }
    }
}

// The diff of a rectangle finds what the whole-buffer diff finds when nothing changed
// outside it: rectangles at either edge, of odd columns (widened to whole words), one
// row, and the whole surface.
TEST(CanvasHostDiff, ARectangleDiffMatchesTheWholeBufferDiff) {
    std::mt19937_64 rng(5);
    // The right and bottom edges are exclusive.
    struct Rect {
        std::uint64_t x0, y0, x1, y1;
    };
    // All widths are even, so no word crosses a row end and widening a rectangle to whole words
    // stays inside its rows. At width 16, columns 3 to 9 become 2 to 10.
    for (const std::uint64_t w : {16u, 40u, 100u, 640u}) {
        const std::uint64_t h = 21;
        const Rect rects[] = {{0, 0, w, h},         {0, 0, 7, 5},       {w - 9, 3, w, h},
                              {3, 4, w / 2 + 1, 9}, {5, 10, w - 3, 11}, {1, 0, w - 1, h}};
        for (const Rect& r : rects) {
            for (const int density : {0, 5, 100}) {
                DiffCase c = diff_case(w, h);
                for (std::uint64_t y = r.y0; y < r.y1; ++y)
                    for (std::uint64_t x = r.x0; x < r.x1; ++x)
                        if (static_cast<int>(rng() % 100) < density)
                            c.back[y * w + x] = static_cast<std::uint32_t>(rng());
                const WordDiff d = word_diff(c);
                GlimappCanvas* g = glimapp_state();
                g->width = c.w;
                g->height = c.h;
                const std::uint64_t n =
                    glimapp_diff_copy_rect(c.front.data(), c.back.data(), r.x0, r.y0, r.x1, r.y1);
                expect_diff(n, d,
                            std::to_string(w) + " rect " + std::to_string(r.x0) + "," +
                                std::to_string(r.y0) + " " + std::to_string(density));
                EXPECT_EQ(c.front, c.back);
                glimapp_reset_state();
            }
        }
    }
}

TEST_F(CanvasHostTest, TheFirstPresentAfterABackBufferResizeIsFull) {
    put("/etc/paintlog", "");
    FnBuild b;
    ASSERT_TRUE(start(640, 480, &b.head));
    tk_step();
    k().resize(handle(), 700, 500);
    k().clear_calls();
    k().clear_stdout();
    // The first step receives the resize event and the second acts on it.
    tk_step();
    tk_step();
    EXPECT_EQ(glimapp_width(), 700u);
    EXPECT_EQ(glimapp_height(), 500u);
    EXPECT_NE(glimapp_front_buffer(), nullptr);
    EXPECT_EQ(glimapp_front_buffer(), wlib_win_buffer(glimapp_window()));
    const auto p = presents();
    ASSERT_GE(p.size(), 1u);
    EXPECT_EQ(p.back().w, 700u);
    EXPECT_EQ(p.back().h, 500u);
    EXPECT_EQ(shown(699, 499), theme_role(0));
    // The rebuild after the resize.
    EXPECT_EQ(b.calls, 2);
    const auto log = lines("glim: paint n=");
    // The new window buffer does not hold the old picture, so the first frame after the resize
    // must report changes even though the background colour is the same.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].find(" chg=0"), std::string::npos);
}

TEST_F(CanvasHostTest, ResizesBelowTheMinimumAreIgnored) {
    FnBuild b;
    ASSERT_TRUE(start(640, 480, &b.head));
    tk_step();
    std::uint32_t* draw = glimapp_draw_buffer();
    // One side is too small in each pair while the other is acceptable, so either side alone must
    // be enough to refuse. The unchanged draw pointer shows that no buffer was replaced.
    for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{15, 300}, {300, 7}}) {
        k().resize(handle(), w, h);
        tk_step();
        tk_step();
        EXPECT_EQ(glimapp_width(), 640u);
        EXPECT_EQ(glimapp_height(), 480u);
        EXPECT_EQ(glimapp_draw_buffer(), draw);
    }
}

TEST_F(CanvasHostTest, ResizeWithoutABackBufferReplacesTheWindowBuffer) {
    FnBuild b;
    ASSERT_TRUE(start(640, 480, &b.head, false));
    tk_step();
    k().resize(handle(), 500, 400);
    tk_step();
    tk_step();
    EXPECT_EQ(glimapp_width(), 500u);
    // Drawing goes directly into the window buffer here, so the draw pointer has to follow the
    // replacement.
    EXPECT_EQ(glimapp_draw_buffer(), wlib_win_buffer(glimapp_window()));
    EXPECT_EQ(shown(499, 399), theme_role(0));
}

// A rebind refused during a resize: the old window buffer is gone by then, so the host
// must neither draw into nor compare against it; it binds again at a later step.
TEST_F(CanvasHostTest, ARefusedRebindWithABackBufferLeavesNoReleasedBufferInUse) {
    FnBuild b;
    ASSERT_TRUE(start(640, 480, &b.head));
    tk_step();
    k().resize(handle(), 800, 600);
    tk_step();             // the window service's resize event arrives
    k().fail_alloc(1, 1);  // the new back buffer is made, the larger painter is not
    tk_step();
    EXPECT_FALSE(glimapp_bound());
    // The window side of the resize is complete although the canvas is unbound: the front buffer
    // and the width already belong to the new window.
    EXPECT_EQ(glimapp_front_buffer(), wlib_win_buffer(glimapp_window()));
    EXPECT_EQ(glimapp_width(), 800u);
    tk_request_repaint();
    tk_step();  // binds again and paints the new surface
    EXPECT_TRUE(glimapp_bound());
    tk_step();
    // This corner lies outside the old 640 by 480 surface and (0, 0) inside it, so together they
    // show that the whole new surface was painted.
    EXPECT_EQ(shown(799, 599), theme_role(0));
    EXPECT_EQ(shown(0, 0), theme_role(0));
}

TEST_F(CanvasHostTest, ARefusedRebindWithoutABackBufferLeavesNoReleasedBufferInUse) {
    FnBuild b;
    ASSERT_TRUE(start(640, 480, &b.head, false));
    tk_step();
    k().resize(handle(), 800, 600);
    tk_step();
    // With no back buffer to make, the painter is the first allocation, so none is let through
    // before the failure.
    k().fail_alloc(0, 1);  // the larger painter
    tk_step();
    EXPECT_FALSE(glimapp_bound());
    EXPECT_EQ(glimapp_draw_buffer(), wlib_win_buffer(glimapp_window()));
    tk_request_repaint();
    tk_step();
    tk_step();
    EXPECT_TRUE(glimapp_bound());
    EXPECT_EQ(shown(799, 599), theme_role(0));
}

// The present clears what it compares: afterwards every back-buffer word is the frame's
// background, and the next frame's clear has nothing left to fill; with another
// background (a theme change) the clear fills again.
TEST_F(CanvasHostTest, ThePresentLeavesTheBackBufferCleared) {
    FnBuild b;
    ASSERT_TRUE(start(64, 32, &b.head));
    tk_step();
    std::uint32_t* px = glimapp_draw_buffer();
    ASSERT_NE(glimapp_front_buffer(), nullptr);
    const std::uint32_t bg = canvas_opaque_word(glimapp_theme()->palette[0]);
    glimapp_clear();
    // A step of 3 changes sometimes the first and sometimes the second pixel of a word, and leaves
    // some words alone: pixels 0, 3 and 6 touch words 0, 1 and 3 but not word 2.
    for (std::uint64_t i = 0; i < 64 * 32; i += 3) px[i] = 0xFF102030u;
    glimapp_present();
    for (std::uint64_t i = 0; i < 64 * 32; ++i) ASSERT_EQ(px[i], bg) << i;
    EXPECT_EQ(glimapp_front_buffer()[3], 0xFF102030u);
    glimapp_clear();
    for (std::uint64_t i = 0; i < 64 * 32; ++i) ASSERT_EQ(px[i], bg) << i;
    // A rectangle's present clears the rectangle (widened to whole words).
    glimapp_clear_rect(10, 0, 21, 5);
    for (std::uint64_t y = 0; y < 5; ++y)
        for (std::uint64_t x = 10; x < 21; ++x) px[y * 64 + x] = 0xFF405060u;
    glimapp_present_rect(10, 0, 21, 5);
    for (std::uint64_t i = 0; i < 64 * 32; ++i) ASSERT_EQ(px[i], bg) << i;
    EXPECT_EQ(glimapp_front_buffer()[4 * 64 + 20], 0xFF405060u);
    const std::uint32_t saved = glimapp_theme()->palette[0];
    // The buffer is already clear in the old colour, so a clear that skipped the fill without
    // comparing colours would leave the old background behind.
    glimapp_theme()->palette[0] = 0x123456;
    glimapp_clear();
    for (std::uint64_t i = 0; i < 64 * 32; ++i) ASSERT_EQ(px[i], canvas_opaque_word(0x123456)) << i;
    glimapp_theme()->palette[0] = saved;
}

TEST_F(CanvasHostTest, KeepOpaqueMarks) {
    FnBuild b;
    ASSERT_TRUE(start(64, 32, &b.head));
    tk_step();
    std::uint32_t* px = glimapp_draw_buffer();
    for (std::uint64_t i = 0; i < 64 * 32; ++i) px[i] = 0xFF202020u;
    // A uniform area has no pixel that stands out from its surroundings, so nothing is marked.
    glimapp_mark_text(0, 0, 10, 10);
    for (std::uint64_t i = 0; i < 64 * 32; ++i) ASSERT_EQ(px[i], 0xFF202020u);
    px[1 * 64 + 1] = 0xFFFFFFFFu;
    glimapp_mark_text(0, 0, 10, 10);
    for (std::uint64_t y = 0; y < 32; ++y) {
        for (std::uint64_t x = 0; x < 64; ++x) {
            // The mark reaches two pixels beyond the text pixel at (1, 1), to column and row 3,
            // and stops at the buffer's edge on the other sides. It replaces the alpha byte with
            // 0x01 and leaves the colour alone.
            const bool marked = x <= 3 && y <= 3;
            EXPECT_EQ(px[y * 64 + x] >> 24, marked ? 0x01u : 0xFFu) << x << "," << y;
        }
    }
    EXPECT_EQ(px[1 * 64 + 1], 0x01FFFFFFu);
    glimapp_mark_rect(60, 30, 10, 10);  // clipped to the buffer
    EXPECT_EQ(px[31 * 64 + 63], 0x01202020u);
    EXPECT_EQ(px[29 * 64 + 63], 0xFF202020u);
    glimapp_mark_rect(64, 0, 4, 4);  // starts outside: ignored
    // A zero width marks nothing, even though the start lies inside the buffer.
    glimapp_mark_rect(10, 10, 0, 4);
    EXPECT_EQ(px[10 * 64 + 10], 0xFF202020u);
}

TEST_F(CanvasHostTest, CanvasEventsBecomeToolkitEvents) {
    FnBuild b;
    ASSERT_TRUE(start(320, 200, &b.head));
    tk_step();
    const plat::kword h = handle();
    // Five calls give six events, as a click is a press and a release, and they come out in the
    // order they were made.
    k().wheel(h, 10, 20, -1);
    k().wheel(h, 10, 20, 3, true);
    k().key_bytes(h, "a");
    k().click(h, 30, 40);
    k().move(h, 50, 60);
    TkEvent ev{};
    ASSERT_TRUE(glimapp_next_event(&ev));
    EXPECT_EQ(ev.kind, TK_EV_WHEEL_Y);
    // For wheel events mods carries the signed number of steps; for a button press it carries the
    // button flags.
    EXPECT_EQ(ev.mods, -1);
    EXPECT_EQ(ev.x, 10);
    EXPECT_EQ(ev.y, 20);
    ASSERT_TRUE(glimapp_next_event(&ev));
    EXPECT_EQ(ev.kind, TK_EV_WHEEL_X);
    EXPECT_EQ(ev.mods, 3);
    ASSERT_TRUE(glimapp_next_event(&ev));
    EXPECT_EQ(ev.kind, TK_EV_KEY);
    EXPECT_EQ(ev.key, 97u);
    ASSERT_TRUE(glimapp_next_event(&ev));
    EXPECT_EQ(ev.kind, TK_EV_DOWN);
    EXPECT_EQ(ev.x, 30);
    EXPECT_EQ(ev.y, 40);
    EXPECT_EQ(ev.mods & TK_MOD_LEFT, TK_MOD_LEFT);
    ASSERT_TRUE(glimapp_next_event(&ev));
    EXPECT_EQ(ev.kind, TK_EV_UP);
    ASSERT_TRUE(glimapp_next_event(&ev));
    EXPECT_EQ(ev.kind, TK_EV_MOVE);
    EXPECT_EQ(ev.x, 50);
    EXPECT_EQ(ev.y, 60);
    // An empty queue also overwrites the event, so the previous move cannot be handled twice.
    EXPECT_FALSE(glimapp_next_event(&ev));
    EXPECT_EQ(ev.kind, TK_EV_NONE);
}

TEST_F(CanvasHostTest, ClockInMillisecondsAndZeroWhenItFails) {
    boot();
    const std::uint64_t a = glimapp_now_ms();
    k().advance_ms(1234);
    // Only the difference is checked, since the clock's starting value is not fixed.
    EXPECT_EQ(glimapp_now_ms() - a, 1234u);
    k().fail_call(plat::L_CLOCK_GETTIME, -22, 0, 1);
    EXPECT_EQ(glimapp_now_ms(), 0u);
}

TEST_F(CanvasHostTest, SavedContextRebindsTheCanvas) {
    FnBuild b;
    ASSERT_TRUE(start(320, 200, &b.head));
    std::uint64_t ctx[10];
    glimapp_save_context(ctx);
    // Word 3 of the saved context is the draw buffer's address and word 6 tells whether the canvas
    // was bound. With word 6 cleared, restoring is refused.
    EXPECT_EQ(ctx[3], reinterpret_cast<std::uint64_t>(glimapp_draw_buffer()));
    EXPECT_EQ(ctx[6], 1u);
    EXPECT_TRUE(glimapp_restore_context(ctx));
    ctx[6] = 0;
    EXPECT_FALSE(glimapp_restore_context(ctx));
}

}  // namespace
