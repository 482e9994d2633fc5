// The bridge to the glim canvas: radii, shadow ring alphas, colour words, the radius log,
// the control-kind map and the band fallback of every drawing call.
#include <string>
#include <vector>

#include "lib/wlib/band.h"
#include "lib/wlib/glimb.h"
#include "tests/wlib_core/fixture.h"

namespace {

class BridgeTest : public WlibTest {
  protected:
    void band_clear() {
        band_set_origin(0);
        band_set_clip(0, 0, band_width(), band_rows());
        band_fill_rect(0, 0, band_width(), band_rows(), 0);
    }
    std::vector<std::uint32_t> snap() {
        return std::vector<std::uint32_t>(band_pixels(),
                                          band_pixels() + band_width() * band_rows());
    }
};

TEST_F(BridgeTest, RadiusClamp) {
    struct Case {
        std::uint64_t r, w, h, want;
    };
    for (const Case c : {Case{30, 100, 100, 24}, Case{30, 40, 100, 20}, Case{10, 100, 12, 6},
                         Case{10, 100, 100, 10}, Case{24, 47, 100, 23}, Case{0, 0, 0, 0}})
        EXPECT_EQ(glimb_radius_clamp(c.r, c.w, c.h), c.want) << c.r << " " << c.w << " " << c.h;
}

TEST_F(BridgeTest, ShadowRingAlphas) {
    EXPECT_EQ(glimb_shadow_alpha(40, 3, 3), 25u);
    EXPECT_EQ(glimb_shadow_alpha(40, 3, 2), 51u);
    EXPECT_EQ(glimb_shadow_alpha(40, 3, 1), 76u);
}

TEST_F(BridgeTest, ColourWordsAndKinds) {
    EXPECT_EQ(glimb_rgb_swap(0x123456), 0x563412u);
    EXPECT_EQ(glimb_rgb_swap(0xFF123456), 0x563412u);
    EXPECT_EQ(glimb_argb(0x123456, 0x80), 0x80563412u);
    const std::int32_t map[] = {2, 1, 4, 6, 7, 3, 20, 15, 11, 13, 9, 14, 8, 0, 0};
    for (std::uint64_t k = 0; k < 15; ++k) EXPECT_EQ(glimb_ui_kind(k), map[k]) << k;
    UiNode n;
    node_init(&n, 2);
    glimb_node_state(&n, 2);
    EXPECT_TRUE(node_is_pressed(&n));
    glimb_node_state(&n, 4);
    EXPECT_TRUE(node_is_focused(&n));
    glimb_node_state(&n, 3);
    EXPECT_TRUE(node_is_disabled(&n));
    EXPECT_FALSE(node_is_pressed(&n));
}

TEST_F(BridgeTest, PasswordMask) {
    char out[16];
    EXPECT_EQ(glimb_mask_password("a\xC3\xA9z", 4, out, sizeof out), 9u);
    EXPECT_EQ(std::string(out, 3), "\xE2\x80\xA2");
    EXPECT_EQ(glimb_mask_password("abcdef", 6, out, 16),
              15u);  // stops before a bullet that does not fit
}

TEST_F(BridgeTest, FallbackDrawsWithTheBandPrimitives) {
    start([](plat::sim::Config& c) {
        c.screen_w = 120;
        c.screen_h = 80;
    });
    struct Case {
        const char* what;
        void (*glimb)();
        void (*band)();
    };
    const Case cases[] = {
        {"fill", [] { glimb_fill_rect(3, 4, 20, 10, 0xABCDEF); },
         [] { band_fill_rect(3, 4, 20, 10, 0xABCDEF); }},
        {"frame", [] { glimb_frame(3, 4, 20, 10, 0x10); }, [] { band_frame(3, 4, 20, 10, 0x10); }},
        {"rrect", [] { glimb_rrect_fill(3, 4, 40, 30, 8, 0x10); },
         [] { band_rrect_fill(3, 4, 40, 30, 8, 0x10); }},
        {"stroke", [] { glimb_rrect_stroke(3, 4, 40, 30, 8, 2, 0x10); },
         [] { band_rrect_outline(3, 4, 40, 30, 8, 2, 0x10); }},
        {"shadow", [] { glimb_shadow(10, 10, 40, 30, 6, 40, 3, 0x10); },
         [] { band_shadow(10, 10, 40, 30, 6, 40, 3, 0x10); }},
        {"panel", [] { glimb_panel(3, 4, 40, 30, 8, 0x20, 0x30, 2); },
         [] { band_rrect_bordered(3, 4, 40, 30, 8, 2, 0x30, 0x20); }},
    };
    for (const Case& c : cases) {
        band_clear();
        c.band();
        const auto want = snap();
        band_clear();
        c.glimb();
        EXPECT_EQ(snap(), want) << c.what;
    }
    // Calls without a fallback answer false while the bridge is not ready.
    EXPECT_FALSE(glimb_draw_widget(0, 0, 0, 10, 10, 0, 0));
    const std::uint8_t px[4] = {1, 2, 3, 4};
    EXPECT_FALSE(glimb_image(px, 1, 1, 0, 0, 0, 1, 1));
}

TEST_F(BridgeTest, BevelSwapsItsColoursWhenSunken) {
    start([](plat::sim::Config& c) {
        c.screen_w = 120;
        c.screen_h = 80;
    });
    band_clear();
    glimb_bevel(0, 0, 10, 10, 0x11, 0x22, false);
    EXPECT_EQ(band_get_px(5, 0), 0x11u);
    EXPECT_EQ(band_get_px(0, 5), 0x11u);
    EXPECT_EQ(band_get_px(5, 9), 0x22u);
    EXPECT_EQ(band_get_px(9, 5), 0x22u);
    glimb_bevel(0, 0, 10, 10, 0x11, 0x22, true);
    EXPECT_EQ(band_get_px(5, 0), 0x22u);
    EXPECT_EQ(band_get_px(9, 5), 0x11u);
    band_clear();
    glimb_bevel(0, 0, 1, 10, 0x11, 0x22, false);
    EXPECT_EQ(band_get_px(0, 5), 0u);
    glimb_hline(0, 20, 5, 0x33);
    glimb_vline(50, 0, 5, 0x44);
    glimb_pixel(70, 70, 0x55);
    EXPECT_EQ(band_get_px(4, 20), 0x33u);
    EXPECT_EQ(band_get_px(5, 20), 0u);
    EXPECT_EQ(band_get_px(50, 4), 0x44u);
    EXPECT_EQ(band_get_px(70, 70), 0x55u);
}

TEST_F(BridgeTest, RadiusLogOncePerRadiusAndPath) {
    put("/etc/uitrace", "");
    start();
    k().clear_stdout();
    glimb_radius_log_reset(true);
    for (int i = 0; i < 10; ++i) glimb_panel(0, 0, 40, 40, 12, 0x10, 0, 0);
    EXPECT_EQ(lines("glimb:"), std::vector<std::string>{"glimb: tafel r=12 weg=rrect"});
    for (std::uint64_t r = 1; r < 20; ++r) glimb_radius_log(r, true);
    EXPECT_EQ(lines("glimb: tafel r=").size(), 1u + 8u);
    glimb_radius_log_reset(false);
    glimb_radius_log(3, true);
    EXPECT_EQ(lines("glimb: tafel r=").size(), 9u);
}

}  // namespace
