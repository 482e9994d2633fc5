// Display metrics and the screen band: geometry, scale, heads, work area, the bounds of
// put and get, resizing, and the band paint rule.
#include "platform/display.h"

#include "platform/kcall.h"
#include "tests/wlib_theme/fixture.h"

namespace {

using plat::sim::Config;

// Gives each test a simulated screen of its own size. The band and the display size are global
// state, so tests that boot several screens in a loop also have to forget the old state each time.
class DisplayTest : public ThemeRootTest {
  protected:
    // Only boots the kernel and doesn't set up the band, so that a test can queue failing answers
    // before it calls band_init(). The lambda captures the three numbers by value.
    plat::sim::Kernel& screen(std::uint32_t w, std::uint32_t h, std::uint32_t scale = 1) {
        return boot([=](Config& c) {
            c.screen_w = w;
            c.screen_h = h;
            c.scale = scale;
        });
    }
};

TEST_F(DisplayTest, BandGeometry) {
    struct Case {
        std::uint32_t w, h;
        bool ok;
        std::uint64_t rows;
    };
    // The row counts follow from a budget of 262144 pixels divided by the width, rounded down and
    // limited to the screen height. For 1920 that is 136.5, so 136 rows, but a screen 100 high
    // gets only 100. A width of 8192 is still accepted and 8193 is not.
    const Case cases[] = {
        {4096, 800, true, 64},   {8192, 800, true, 32}, {1920, 100, true, 100},
        {1920, 1080, true, 136}, {8193, 800, false, 0}, {1, 1, true, 1},
    };
    for (const Case& c : cases) {
        // A band that is already set up makes band_init() answer at once, so without this the
        // later rows would test the first screen's band.
        wlib_theme_forget_all();
        screen(c.w, c.h);
        EXPECT_EQ(band_init(false), c.ok) << c.w << "x" << c.h;
        EXPECT_EQ(band_ready(), c.ok);
        EXPECT_EQ(display_width(), c.w);  // stored on the failure path too
        if (!c.ok) continue;
        EXPECT_EQ(band_rows(), c.rows) << c.w << "x" << c.h;
        EXPECT_EQ(band_width(), c.w);
        EXPECT_EQ(band_origin(), 0u);
        EXPECT_NE(band_pixels(), nullptr);
        EXPECT_TRUE(theme_loaded());
    }
}

TEST_F(DisplayTest, NoDisplayRefused) {
    screen(1280, 800);
    // Each queued answer is used up by one attempt, so the calls meet a zero width, a zero height,
    // an error code and a failed memory mapping in turn. The success that follows shows that a
    // failed attempt doesn't block a later one.
    k().queue_result(plat::K_DISPLAY, plat::DISP_WIDTH, {0});
    EXPECT_FALSE(band_init(false));
    k().queue_result(plat::K_DISPLAY, plat::DISP_HEIGHT, {0});
    EXPECT_FALSE(band_init(false));
    k().queue_result(plat::K_DISPLAY, plat::DISP_WIDTH, {plat::e::NOSYS});
    EXPECT_FALSE(band_init(false));
    EXPECT_FALSE(theme_loaded());
    k().queue_result(plat::L_MMAP, -1, {plat::e::NOMEM});
    EXPECT_FALSE(band_init(false));
    EXPECT_TRUE(band_init(true));
    EXPECT_TRUE(band_no_clipboard());
    // A second set-up answers at once without asking the display.
    const std::uint64_t asked = k().count(plat::K_DISPLAY);
    EXPECT_TRUE(band_init(false));
    EXPECT_EQ(k().count(plat::K_DISPLAY), asked);
    // The flag from the first successful set-up stays, even though the second call passed false.
    EXPECT_TRUE(band_no_clipboard());
}

TEST_F(DisplayTest, ScaleIsAskedOnce) {
    struct Case {
        plat::kres answer;
        std::uint64_t scale;
    };
    // An answer of 0 or 5 and an error code all fall back to scale 1, while 4 is still taken as it
    // is.
    const Case cases[] = {{0, 1}, {5, 1}, {plat::e::NOSYS, 1}, {1, 1}, {3, 3}, {4, 4}};
    for (const Case& c : cases) {
        wlib_theme_forget_all();
        screen(1280, 800);
        k().queue_result(plat::K_DISPLAY, plat::DISP_SCALE, {c.answer});
        EXPECT_EQ(display_scale(), c.scale) << c.answer;
        EXPECT_EQ(display_font_px(), 15 * c.scale);
        EXPECT_EQ(display_mono_px(), 16 * c.scale);
        EXPECT_EQ(display_icon_px(), 16 * c.scale);
        // The three size calls reuse the stored scale, so the display is asked once for all four.
        EXPECT_EQ(k().count(plat::K_DISPLAY, plat::DISP_SCALE), 1u);
    }
    // The scale from the last row is still stored: 15 * 4 = 60.
    EXPECT_EQ(display_font_px(), 60u);
}

TEST_F(DisplayTest, HeadsAndWorkArea) {
    screen(1920, 1080);
    // Two heads side by side, the second starting at x 1920. The last number in each is what
    // display_head_valid() reports, and the closing 1 makes the second head current.
    k().set_heads({{0, 0, 1920, 1080, 1}, {1920, 0, 1280, 1024, 0}}, 1);
    EXPECT_EQ(display_head_count(), 2u);
    EXPECT_EQ(display_head_current(), 1u);
    EXPECT_EQ(display_head_field(1, 0), 1920u);
    EXPECT_EQ(display_head_field(1, 3), 1024u);
    EXPECT_TRUE(display_head_valid(0));
    EXPECT_FALSE(display_head_valid(1));
    display_head_select(0);
    EXPECT_EQ(display_head_current(), 0u);
    // A count of 0 and a failed read both answer 1, so a caller sees at least one head in either
    // case.
    k().queue_result(plat::K_DISPLAY, plat::DISP_HEAD_COUNT, {0, plat::e::IO});
    EXPECT_EQ(display_head_count(), 1u);
    EXPECT_EQ(display_head_count(), 1u);
    k().queue_result(plat::K_DISPLAY, plat::DISP_HEAD, {plat::e::IO});
    EXPECT_EQ(display_head_current(), 0u);
    // One error for each of the next two calls. display_head_field() hands the error code on as a
    // huge unsigned number, whereas display_head_valid() turns it into false.
    k().queue_result(plat::K_DISPLAY, plat::DISP_HEAD_FIELD, {plat::e::INVAL, plat::e::INVAL});
    EXPECT_EQ(display_head_field(0, 2), static_cast<std::uint64_t>(plat::e::INVAL));
    EXPECT_FALSE(display_head_valid(0));

    ASSERT_TRUE(band_init(false));
    EXPECT_EQ(display_work_x(), 0u);
    EXPECT_EQ(display_work_w(), 1920u);
    display_set_work_area(1920, 0, 1280, 1024);
    EXPECT_EQ(display_work_x(), 1920u);
    EXPECT_EQ(display_work_w(), 1280u);
    EXPECT_EQ(display_work_h(), 1024u);
    // An empty area removes the one set before, and the work size follows the screen again.
    display_set_work_area(0, 0, 0, 0);
    k().set_display(2560, 1440, 1);
    EXPECT_EQ(display_work_w(), 2560u);  // re-read from the display service
    EXPECT_EQ(display_work_h(), 1440u);
}

TEST_F(DisplayTest, PutAndGetBounds) {
    screen(100, 800);
    ASSERT_TRUE(band_init(false));
    EXPECT_EQ(band_rows(), 800u);
    // With the initial clip (0, 0, 0, 0) nothing is stored.
    band_put_px(0, 0, 0xABCDEF);
    EXPECT_EQ(band_get_px(0, 0), 0u);
    band_set_origin(10);
    // The clip is x0, y0, x1, y1 in screen coordinates, not band rows. The first corner is inside
    // and the second is outside, so x 5 is stored and x 50 is not.
    band_set_clip(5, 12, 50, 40);
    EXPECT_EQ(band_clip_x0(), 5u);
    EXPECT_EQ(band_clip_y1(), 40u);
    band_put_px(5, 12, 0x111111);
    EXPECT_EQ(band_get_px(5, 12), 0x111111u);
    // Storage rows count from the origin: with origin 10, y 12 is row 2, so the pixel sits at 2 *
    // 100 + 5.
    EXPECT_EQ(band_pixels()[2 * 100 + 5], 0x111111u);
    band_put_px(50, 20, 0x222222);  // x equal to clip x1
    band_put_px(4, 20, 0x222222);
    band_put_px(10, 40, 0x222222);
    band_put_px(10, 11, 0x222222);
    band_put_px(~0ull, 20, 0x222222);  // a coordinate that wrapped below 0
    band_put_px(10, ~0ull - 3, 0x222222);
    for (std::uint64_t y = 10; y < 50; ++y)
        for (std::uint64_t x = 0; x < 100; ++x)
            EXPECT_EQ(band_get_px(x, y), (x == 5 && y == 12) ? 0x111111u : 0u) << x << "," << y;
    // Reading ignores the clip but not the band.
    band_pixels()[0] = 0x333333;
    EXPECT_EQ(band_get_px(0, 10), 0x333333u);
    EXPECT_EQ(band_get_px(0, 9), 0u);
    EXPECT_EQ(band_get_px(100, 10), 0u);
    // Moving the origin neither clears nor shifts the storage, so the pixel that was at y 10 now
    // reads at y 1000. The clip is made taller than the band so that the band's own limits, y 1000
    // to 1799, are what stop the writes.
    band_set_origin(1000);
    band_set_clip(0, 0, 100, 5000);
    band_put_px(0, 999, 0x444444);  // below the origin
    EXPECT_EQ(band_get_px(0, 1000), 0x333333u);
    band_put_px(0, 1800, 0x444444);  // past the band rows
    EXPECT_EQ(band_get_px(0, 1800), 0u);
    band_put_px(0, 1799, 0x010203);
    EXPECT_EQ(band_get_px(0, 1799), 0x010203u);
}

TEST_F(DisplayTest, ResizeKeepsOrGrowsStorage) {
    screen(1920, 1080);
    ASSERT_TRUE(band_init(false));
    std::uint32_t* first = band_pixels();
    band_set_origin(300);
    k().set_display(1280, 1024, 1);
    // Reading the width is what notices the new screen size and resizes the band, so the band
    // checks below depend on this call coming first.
    EXPECT_EQ(display_width(), 1280u);
    EXPECT_EQ(band_pixels(), first);  // large enough
    EXPECT_EQ(band_width(), 1280u);
    // 262144 / 1280 is 204.8, so 204 rows. That needs 261120 pixels, exactly as many as 1920 *
    // 136, which is why the old storage can stay.
    EXPECT_EQ(band_rows(), 204u);
    EXPECT_EQ(band_origin(), 0u);
    EXPECT_FALSE(display_refresh());  // unchanged
    // Narrow and short, then wide: the storage made for 100 rows of 1280 is too small.
    k().set_display(1280, 100, 1);
    EXPECT_TRUE(display_refresh());
    EXPECT_EQ(band_rows(), 100u);
    wlib_theme_forget_all();
    screen(1280, 100);
    ASSERT_TRUE(band_init(false));
    first = band_pixels();
    k().set_display(4096, 100, 1);
    EXPECT_EQ(display_height(), 100u);
    // The old storage held 1280 * 100 = 128000 pixels and the new band needs 4096 * 64 = 262144. A
    // pointer taken before a resize must therefore be fetched again.
    EXPECT_NE(band_pixels(), first);
    EXPECT_EQ(band_rows(), 64u);
    band_set_clip(0, 0, 4096, 64);
    band_put_px(4095, 63, 0x123456);  // the whole new band is usable
    EXPECT_EQ(band_get_px(4095, 63), 0x123456u);
    // A failed read keeps the stored size; a width above the limit resizes nothing.
    k().queue_result(plat::K_DISPLAY, plat::DISP_WIDTH, {plat::e::IO});
    EXPECT_EQ(display_width(), 4096u);
    k().set_display(9000, 100, 1);
    EXPECT_EQ(display_width(), 9000u);
    EXPECT_EQ(band_width(), 4096u);
}

TEST_F(DisplayTest, NoResizeWhileABandPaintIsInProgress) {
    screen(1920, 1080);
    ASSERT_TRUE(band_init(false));
    band_set_origin(136);
    // Until the matching end, size queries answer from the stored values and don't ask the
    // display. A resize in the middle of a paint would change the row width and set the origin
    // back to 0 under the painter.
    band_paint_begin();
    EXPECT_TRUE(band_painting());
    k().set_display(1280, 1024, 1);
    const std::uint64_t asked = k().count(plat::K_DISPLAY);
    EXPECT_EQ(display_width(), 1920u);
    EXPECT_EQ(display_work_h(), 1080u);
    EXPECT_EQ(k().count(plat::K_DISPLAY), asked);
    EXPECT_EQ(band_width(), 1920u);
    EXPECT_EQ(band_origin(), 136u);
    band_paint_begin();  // nested
    band_paint_end();
    // The inner end closes only the nested paint, so the old height still holds.
    EXPECT_EQ(display_height(), 1080u);
    band_paint_end();
    EXPECT_FALSE(band_painting());
    // The first size query after the outermost end picks up the change that was held back.
    EXPECT_EQ(display_width(), 1280u);
    EXPECT_EQ(band_width(), 1280u);
    EXPECT_EQ(band_origin(), 0u);
    band_paint_end();  // unbalanced ends are harmless
    EXPECT_FALSE(band_painting());
}

TEST_F(DisplayTest, SizeBeforeTheBandIsNotRefreshed) {
    screen(1920, 1080);
    // Booting alone doesn't load a size: before band_init() the width reads 0, and the read
    // doesn't ask the display.
    EXPECT_EQ(display_width(), 0u);
    EXPECT_EQ(k().count(plat::K_DISPLAY, plat::DISP_WIDTH), 0u);
}

}  // namespace
