// The photo viewer: zoomed and turned geometry, source coordinates, the pixel-by-pixel
// path held to a plain reference over photos of odd sizes (each photo in a heap block of
// exactly its size, so any read outside it is caught), alpha, the bridged path, panning
// past the window's edge, the shared selection and the pointer.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/wlib/widgets/wlib_controls.h"
#include "lib/wlib/widgets/wlib_photo.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_win.h"
#include "platform/window.h"
#include "tests/wlib_widgets/fixture.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

class PhotoTest : public WidgetTest {
  protected:
    u64 photo(const std::vector<std::uint32_t>& img, u64 pw, u64 ph, u64 x, u64 y, u64 w, u64 h,
              u64 zoom = 100, u64 turns = 0) {
        const u64 wd = widget(WK_PHOTO, x, y, w, h);
        wlib_wd_set(wd, WD_PHOTO_PIXELS, reinterpret_cast<u64>(img.data()));
        wlib_wd_set(wd, WD_PHOTO_W, pw);
        wlib_wd_set(wd, WD_PHOTO_H, ph);
        wlib_wd_set(wd, WD_PHOTO_ZOOM, zoom);
        wlib_wd_set(wd, WD_PHOTO_TURNS, turns);
        return wd;
    }
    static std::vector<std::uint32_t> pattern(u64 w, u64 h) {
        std::vector<std::uint32_t> img(w * h);
        for (u64 i = 0; i < w * h; ++i)
            img[i] = 0xFF000000u | static_cast<std::uint32_t>((i * 2654435761u) & 0xFFFFFF);
        return img;
    }
};

TEST_F(PhotoTest, ZoomedSizeAndOrigin) {
    begin();
    const auto img = pattern(100, 50);
    const u64 wd = photo(img, 100, 50, 10, 10, 100, 100, 200);
    EXPECT_EQ(wlib_photo_zoom_w(wd), 200u);
    EXPECT_EQ(wlib_photo_zoom_h(wd), 100u);
    EXPECT_EQ(wlib_photo_origin_x(wd), 10);  // wider than the widget
    EXPECT_EQ(wlib_photo_origin_y(wd), 10);  // as high as the widget
    wlib_wd_set(wd, WD_PHOTO_ZOOM, 50);
    EXPECT_EQ(wlib_photo_origin_x(wd), 10 + 25);
    EXPECT_EQ(wlib_photo_origin_y(wd), 10 + 37);
    // A quarter turn exchanges the shown axes.
    wlib_wd_set(wd, WD_PHOTO_TURNS, 1);
    EXPECT_EQ(wlib_photo_view_w(wd), 50u);
    EXPECT_EQ(wlib_photo_view_h(wd), 100u);
    EXPECT_EQ(wlib_photo_origin_x(wd), 10 + 37);
    // Pan moves the origin, also to the left of the window.
    wlib_photo_pan(wd, -60, 5);
    EXPECT_EQ(wlib_photo_origin_x(wd), 10 + 37 - 60);
    EXPECT_EQ(wlib_photo_origin_y(wd), 10 + 25 + 5);
    // Zoom 0 counts as 1.
    wlib_wd_set(wd, WD_PHOTO_ZOOM, 0);
    EXPECT_EQ(wlib_photo_zoom_w(wd), 0u);
    EXPECT_EQ(wlib_photo_src_x(wd, 500), 49u);
    // Pan changes only photo viewers.
    const u64 other = widget(WK_LABEL, 0, 0, 10, 10, "x");
    wlib_photo_pan(other, 3, 3);
    EXPECT_EQ(wlib_wd_get(other, WD_PHOTO_PAN_X), 0u);
}

TEST_F(PhotoTest, SourceCoordinates) {
    begin();
    const auto img = pattern(40, 30);
    const u64 wd = photo(img, 40, 30, 0, 0, 400, 300, 200);  // centred: origin (160, 120)
    ASSERT_EQ(wlib_photo_origin_x(wd), 160);
    ASSERT_EQ(wlib_photo_origin_y(wd), 120);
    struct Case {
        u64 p, want;
    };
    for (const Case c : {Case{0, 0}, Case{160, 0}, Case{161, 0}, Case{163, 1}, Case{239, 39},
                         Case{240, 39}, Case{1000, 39}})
        EXPECT_EQ(wlib_photo_src_x(wd, c.p), c.want) << c.p;
    for (const Case c :
         {Case{0, 0}, Case{120, 0}, Case{123, 1}, Case{179, 29}, Case{180, 29}, Case{5000, 29}})
        EXPECT_EQ(wlib_photo_src_y(wd, c.p), c.want) << c.p;
    // Turned a quarter: the caps follow the shown axes (30 wide, 40 high).
    wlib_wd_set(wd, WD_PHOTO_TURNS, 1);
    EXPECT_EQ(wlib_photo_src_x(wd, 1000), 29u);
    EXPECT_EQ(wlib_photo_src_y(wd, 1000), 39u);
}

// The pixel path as the formulas state it, for one widget pixel: the colour, or the
// background when no photo pixel lands there.
std::uint64_t reference(const std::vector<std::uint32_t>& img, u64 pw, u64 ph, u64 zoom, u64 turns,
                        i64 ox, i64 oy, u64 zw, u64 zh, u64 bx, u64 by, u64 under) {
    const i64 dx = static_cast<i64>(bx) - ox, dy = static_cast<i64>(by) - oy;
    if (dx < 0 || dy < 0 || dx >= static_cast<i64>(zw) || dy >= static_cast<i64>(zh)) return under;
    const i64 u = dx * 100 / static_cast<i64>(zoom), v = dy * 100 / static_cast<i64>(zoom);
    const i64 w = static_cast<i64>(pw), h = static_cast<i64>(ph);
    i64 sx = u, sy = v;
    if (turns == 1) {
        sx = v;
        sy = h - 1 - u;
    } else if (turns == 2) {
        sx = w - 1 - u;
        sy = h - 1 - v;
    } else if (turns == 3) {
        sx = w - 1 - v;
        sy = u;
    }
    if (sx < 0 || sy < 0 || sx >= w || sy >= h) return under;
    const u64 p = img[static_cast<u64>(sy * w + sx)];
    const u64 a = p >> 24;
    if (a == 0) return under;
    return a == 0xFF ? (p & 0xFFFFFF) : band_blend(under, p & 0xFFFFFF, a);
}

class PhotoPathTest : public PhotoTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PhotoPathTest, PixelPathMatchesTheReferenceOnOddSizes) {
    begin(1, false, 200, 200);
    struct Size {
        u64 w, h;
    };
    const Size sizes[] = {{1, 1}, {3, 5}, {7, 2}, {5, 3}, {1, 9}, {13, 11}};
    const u64 zooms[] = {1, 33, 100, 150, 300};
    const i64 pans[] = {0, -3, 4};
    const u64 x = 20, y = 30, w = 41, h = 37;
    u64 checked = 0;
    // On the band fallback the unturned photo takes the pixel path too.
    const bool fallback = GetParam();
    if (fallback) band_only();
    // The bridge draws turned photos through the canvas's transformed, bilinear image
    // drawing; a rotated-image hook that declines sends them down the pixel path, which
    // is what is held to the reference here.
    struct Decline {
        GlimbRotatedImage hook{[](Painter*, const ImageView*, std::uint64_t, double, double, double,
                                  double, const GlimbRotatedImage*) { return false; }};
        Decline() { glimb_set_rotated_image(&hook); }
        ~Decline() { glimb_set_rotated_image(nullptr); }
    } decline;
    const u64 first_turn = fallback ? 0 : 1;
    const u64 wd = widget(WK_PHOTO, x, y, w, h);
    for (const Size s : sizes) {
        // Every third pixel half transparent, every fifth fully.
        std::vector<std::uint32_t> img = pattern(s.w, s.h);
        for (u64 i = 0; i < img.size(); i += 3) img[i] = (img[i] & 0xFFFFFF) | 0x80000000u;
        for (u64 i = 0; i < img.size(); i += 5) img[i] &= 0xFFFFFF;
        for (u64 turns = first_turn; turns < 4; ++turns) {
            for (const u64 zoom : zooms) {
                for (const i64 pan : pans) {
                    clear();
                    wlib_wd_set(wd, WD_PHOTO_PIXELS, reinterpret_cast<u64>(img.data()));
                    wlib_wd_set(wd, WD_PHOTO_W, s.w);
                    wlib_wd_set(wd, WD_PHOTO_H, s.h);
                    wlib_wd_set(wd, WD_PHOTO_ZOOM, zoom);
                    wlib_wd_set(wd, WD_PHOTO_TURNS, turns);
                    wlib_wd_set(wd, WD_PHOTO_PAN_X, static_cast<u64>(pan));
                    wlib_wd_set(wd, WD_PHOTO_PAN_Y, static_cast<u64>(-pan));
                    wlib_paint_widget(wd);
                    const i64 ox = wlib_photo_origin_x(wd), oy = wlib_photo_origin_y(wd);
                    const u64 zw = wlib_photo_zoom_w(wd), zh = wlib_photo_zoom_h(wd);
                    for (u64 by = y + 1; by + 1 < y + h; ++by) {
                        for (u64 bx = x + 1; bx + 1 < x + w; ++bx) {
                            const u64 want = reference(img, s.w, s.h, zoom, turns, ox, oy, zw, zh,
                                                       bx, by, role(11));
                            ASSERT_EQ(px(bx, by), want)
                                << s.w << "x" << s.h << " turns " << turns << " zoom " << zoom
                                << " pan " << pan << " at " << bx << "," << by;
                            ++checked;
                        }
                    }
                    // Nothing outside the widget, the frame on its edge.
                    EXPECT_EQ(px(x - 1, y + 5), BG);
                    EXPECT_EQ(px(x + w, y + 5), BG);
                    EXPECT_EQ(px(x, y + 5), role(7));
                }
            }
        }
    }
    EXPECT_GT(checked, 100000u);
}

INSTANTIATE_TEST_SUITE_P(Paths, PhotoPathTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "band" : "bridge"; });

TEST_F(PhotoTest, AQuarterTurnShowsTheFirstColumnBottomUpAsTheTopRow) {
    begin();
    // 3 x 2: row 0 = 1 2 3, row 1 = 4 5 6.
    const std::vector<std::uint32_t> img = {0xFF000001, 0xFF000002, 0xFF000003,
                                            0xFF000004, 0xFF000005, 0xFF000006};
    const u64 wd = photo(img, 3, 2, 0, 0, 20, 20, 100, 1);
    wlib_paint_widget(wd);
    const u64 ox = static_cast<u64>(wlib_photo_origin_x(wd)),
              oy = static_cast<u64>(wlib_photo_origin_y(wd));
    EXPECT_EQ(ox, 9u);  // shown 2 x 3, centred
    EXPECT_EQ(oy, 8u);
    EXPECT_EQ(px(ox, oy), 4u);
    EXPECT_EQ(px(ox + 1, oy), 1u);
    EXPECT_EQ(px(ox, oy + 2), 6u);
    EXPECT_EQ(px(ox + 1, oy + 2), 3u);
}

TEST_F(PhotoTest, AlphaReplacesBlendsOrSkips) {
    begin();
    theme_override_set(11, 0xFFFFFF);
    theme_apply();
    ASSERT_EQ(role(11), 0xFFFFFFu);
    const std::vector<std::uint32_t> img = {0xFF0000FF, 0x80FF0000, 0x00123456};
    const u64 wd = photo(img, 1, 3, 0, 0, 10, 10, 100, 2);  // turned twice: bottom row first
    wlib_paint_widget(wd);
    const u64 ox = 4, oy = 3;
    ASSERT_EQ(wlib_photo_origin_x(wd), static_cast<i64>(ox));
    EXPECT_EQ(px(ox, oy), 0xFFFFFFu);      // alpha 0 leaves the band pixel
    EXPECT_EQ(px(ox, oy + 1), 0xFF7F7Fu);  // red at 128 over white
    EXPECT_EQ(px(ox, oy + 2), 0x0000FFu);  // opaque replaces
}

TEST_F(PhotoTest, TheBridgeDrawsAnUnturnedPhotoInItsOwnColours) {
    begin();
    const std::vector<std::uint32_t> img = {0xFF123456, 0xFFABCDEF, 0xFF00FF00,
                                            0xFF0000FF, 0xFFFF0000, 0xFF808080};
    const u64 wd = photo(img, 3, 2, 10, 10, 50, 50);
    wlib_paint_widget(wd);
    const u64 ox = 10 + 23, oy = 10 + 24;
    ASSERT_EQ(wlib_photo_origin_x(wd), static_cast<i64>(ox));
    for (u64 i = 0; i < 6; ++i) EXPECT_EQ(px(ox + i % 3, oy + i / 3), img[i] & 0xFFFFFFu) << i;
    EXPECT_EQ(px(ox - 1, oy), role(11));
    // Panned past the window's left edge, the pixel path draws what remains.
    clear();
    const u64 wide = photo(img, 3, 2, 0, 0, 8, 20);
    wlib_wd_set(wide, WD_PHOTO_PAN_X, static_cast<u64>(i64{-3}));
    ASSERT_EQ(wlib_photo_origin_x(wide), -1);  // (8 - 3) / 2 - 3
    wlib_paint_widget(wide);
    EXPECT_EQ(px(1, 9), img[2] & 0xFFFFFFu);  // column 2 of row 0 lands at x = 1
    EXPECT_EQ(px(2, 10), role(11));
}

// A red and a blue photo pixel (0xAARRGGBB) show as red and blue on both paths: through
// the bridge at rest, turned and zoomed, and pixel by pixel once panned past the window's
// left or top edge.
TEST_F(PhotoTest, RedAndBlueStayApartOnBothPaths) {
    begin();
    ASSERT_TRUE(glimb_ready());
    // 2 x 1: red, blue.
    const std::vector<std::uint32_t> img = {0xFFFF0000u, 0xFF0000FFu};
    struct Case {
        const char* what;
        u64 zoom, turns;
        i64 pan_x, pan_y;
        u64 red_x, red_y, blue_x, blue_y;  // where the two land, widget at (0, 0)
    };
    const Case cases[] = {
        {"at rest", 100, 0, 0, 0, 9, 9, 10, 9},
        {"zoomed", 400, 0, 0, 0, 7, 9, 12, 9},
        {"turned twice", 100, 2, 0, 0, 10, 9, 9, 9},
        // Zoomed to 8 x 4 at (6, 8), then panned: origin x -2 or origin y -1.
        {"panned past the left edge", 400, 0, -8, 0, 1, 9, 3, 9},
        {"panned past the top edge", 400, 0, 0, -9, 7, 1, 12, 1},
    };
    for (const Case& c : cases) {
        clear();
        const u64 wd = photo(img, 2, 1, 0, 0, 20, 20, c.zoom, c.turns);
        wlib_wd_set(wd, WD_PHOTO_PAN_X, static_cast<u64>(c.pan_x));
        wlib_wd_set(wd, WD_PHOTO_PAN_Y, static_cast<u64>(c.pan_y));
        wlib_paint_widget(wd);
        EXPECT_EQ(wlib_photo_origin_x(wd) < 0 || wlib_photo_origin_y(wd) < 0,
                  c.pan_x < 0 || c.pan_y < 0)
            << c.what;
        EXPECT_EQ(px(c.red_x, c.red_y), 0xFF0000u) << c.what;
        EXPECT_EQ(px(c.blue_x, c.blue_y), 0x0000FFu) << c.what;
    }
}

TEST_F(PhotoTest, NothingToShowLeavesTheBackgroundAndFrame) {
    begin();
    const auto img = pattern(4, 4);
    struct Case {
        const char* what;
        const std::uint32_t* pixels;
        u64 pw, ph, w, h;
    };
    for (const Case c :
         {Case{"no pixels", nullptr, 4, 4, 30, 30}, Case{"zero width", img.data(), 0, 4, 30, 30},
          Case{"zero height", img.data(), 4, 0, 30, 30},
          Case{"a widget of 3 img", img.data(), 4, 4, 3, 30}}) {
        clear();
        const u64 wd = widget(WK_PHOTO, 10, 10, c.w, c.h);
        wlib_wd_set(wd, WD_PHOTO_PIXELS, reinterpret_cast<u64>(c.pixels));
        wlib_wd_set(wd, WD_PHOTO_W, c.pw);
        wlib_wd_set(wd, WD_PHOTO_H, c.ph);
        wlib_wd_set(wd, WD_PHOTO_ZOOM, 100);
        wlib_paint_widget(wd);
        EXPECT_EQ(px(10, 20), role(7)) << c.what;
        if (c.w > 3) {
            EXPECT_EQ(count_row(20, 11, 10 + c.w - 1, role(11)), c.w - 2) << c.what;
        }
    }
}

TEST_F(PhotoTest, SelectionAndPanThroughThePointer) {
    begin();
    const u64 win = wlib_win_open(0, 0, 300, 200, "t", 4);
    const auto img = pattern(40, 30);
    const u64 wd = photo(img, 40, 30, 0, 0, 200, 150, 200);  // origin (60, 45)
    wlib_wd_set(wd, WD_PHOTO_SELECT, 1);
    wlib_on_pointer_down(win, 60 + 2 * 10, 45 + 2 * 8, plat::PTR_PRIMARY);
    wlib_on_pointer_move(win, 60 + 2 * 3, 45 + 2 * 20, plat::PTR_PRIMARY);
    wlib_on_pointer_up(win, 60 + 2 * 3, 45 + 2 * 20);
    EXPECT_EQ(wlib_result_kind(), static_cast<u64>(WK_PHOTO));
    ASSERT_TRUE(wlib_photo_sel_active());
    EXPECT_EQ(wlib_photo_sel_x0(), 3u);
    EXPECT_EQ(wlib_photo_sel_y0(), 8u);
    EXPECT_EQ(wlib_photo_sel_x1(), 10u);
    EXPECT_EQ(wlib_photo_sel_y1(), 20u);
    clear();
    wlib_paint_widget(wd);
    // Two accent frames: from (60 + 6, 45 + 16), 16 x 26 on screen, and 1 img inside.
    const u64 accent = role(15);
    EXPECT_EQ(px(66, 70), accent);
    EXPECT_EQ(px(67, 70), accent);
    EXPECT_NE(px(68, 70), accent);
    EXPECT_EQ(px(66 + 16 - 1, 70), accent);
    EXPECT_EQ(px(66 + 16 - 2, 70), accent);
    EXPECT_EQ(px(70, 61), accent);
    EXPECT_EQ(px(70, 61 + 26 - 1), accent);
    // Out of selection mode, dragging pans by the pointer's movement.
    wlib_wd_set(wd, WD_PHOTO_SELECT, 0);
    wlib_on_pointer_down(win, 100, 100, plat::PTR_PRIMARY);
    wlib_on_pointer_move(win, 90, 107, plat::PTR_PRIMARY);
    wlib_on_pointer_move(win, 85, 110, plat::PTR_PRIMARY);
    EXPECT_EQ(static_cast<i64>(wlib_wd_get(wd, WD_PHOTO_PAN_X)), -15);
    EXPECT_EQ(static_cast<i64>(wlib_wd_get(wd, WD_PHOTO_PAN_Y)), 10);
    EXPECT_EQ(wlib_photo_origin_x(wd), 60 - 15);
    // The selection frame is drawn only in selection mode.
    clear();
    wlib_paint_widget(wd);
    EXPECT_NE(px(66 - 15, 70 + 10), accent);
}

}  // namespace
