// The bridge to the glim canvas: the ready check and its guard, the band canvas and its
// clip, painter sizes (band growth, application buffers), the theme copy, the glim path of
// the drawing calls, their band fallback, and the radius log.
#include <string>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/image.h"
#include "lib/wlib/band.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/wlib_paint.h"
#include "tests/wlib_core/fixture.h"

namespace {

// Masks a pixel to its three colour bytes, so comparisons don't depend on the top byte.
constexpr std::uint64_t RGB = 0xFFFFFF;

// Most drawing tests open a small screen, draw through the bridge and read the result back from
// the band itself, either one pixel at a time with px or as a whole with snap.
class BridgeTest : public WlibTest {
  protected:
    void start_small() {
        start([](plat::sim::Config& c) {
            c.screen_w = 120;
            c.screen_h = 80;
        });
        band_clear();
    }
    // Origin and clip are reset before the fill, because a clip left by an earlier step would
    // leave old pixels standing. Afterwards the origin is 0 and the clip covers the whole band, so
    // a test that needs others must set them again.
    static void band_clear() {
        band_set_origin(0);
        band_set_clip(0, 0, band_width(), band_rows());
        band_fill_rect(0, 0, band_width(), band_rows(), 0);
    }
    // Returns a copy, so the picture survives the next clear and can be compared with a later one.
    static std::vector<std::uint32_t> snap() {
        return std::vector<std::uint32_t>(band_pixels(),
                                          band_pixels() + band_width() * band_rows());
    }
    // y is a window row, as in the drawing calls: with the origin at 40, row 45 reads band row 5.
    static std::uint64_t px(std::uint64_t x, std::uint64_t y) { return band_get_px(x, y) & RGB; }
};

// The radius is held to 24 and to half the shorter side, rounded down: 30 in 100 by 100 gives 24,
// 10 in 100 by 12 gives 6, and 24 in 47 by 100 gives 23.
TEST_F(BridgeTest, RadiusClamp) {
    struct Case {
        std::uint64_t r, w, h, want;
    };
    for (const Case c : {Case{30, 100, 100, 24}, Case{30, 40, 100, 20}, Case{10, 100, 12, 6},
                         Case{10, 100, 100, 10}, Case{24, 47, 100, 23}, Case{0, 0, 0, 0}})
        EXPECT_EQ(glimb_radius_clamp(c.r, c.w, c.h), c.want) << c.r << " " << c.w << " " << c.h;
}

// 40 percent of 255 is 102, and three rings divide it into quarters: ring 3 gets 102 * 1 / 4 = 25,
// ring 2 gets 51 and ring 1 gets 76, each rounded down.
TEST_F(BridgeTest, ShadowRingAlphas) {
    EXPECT_EQ(glimb_shadow_alpha(40, 3, 3), 25u);
    EXPECT_EQ(glimb_shadow_alpha(40, 3, 2), 51u);
    EXPECT_EQ(glimb_shadow_alpha(40, 3, 1), 76u);
}

TEST_F(BridgeTest, ColourWordsKindsAndMask) {
    // The first and third colour bytes change places and the top byte is dropped, which the second
    // case shows with 0xFF.
    EXPECT_EQ(glimb_rgb_swap(0x123456), 0x563412u);
    EXPECT_EQ(glimb_rgb_swap(0xFF123456), 0x563412u);
    EXPECT_EQ(glimb_argb(0x123456, 0x80), 0x80563412u);
    // Indexed by the kind number that glimb_draw_widget takes; the entry is the kind stored in the
    // node. Kinds 13 and 14 give 0, which counts as unknown.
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
    // A new state replaces the old one, so the earlier press doesn't linger on a disabled node.
    EXPECT_FALSE(node_is_pressed(&n));
    char out[16];
    // One bullet of three bytes stands for each character, not for each byte: the four bytes here
    // are three characters, so 9 bytes come out.
    EXPECT_EQ(glimb_mask_password("a\xC3\xA9z", 4, out, sizeof out), 9u);
    EXPECT_EQ(std::string(out, 3), "\xE2\x80\xA2");
    // Six bullets would need 18 bytes; five fill 15 of the 16.
    EXPECT_EQ(glimb_mask_password("abcdef", 6, out, 16),
              15u);  // stops before one that does not fit
}

TEST_F(BridgeTest, ReadyWrapsTheBandAndCopiesTheTheme) {
    boot();
    EXPECT_FALSE(glimb_ready());  // no band yet
    ASSERT_TRUE(wlib_init(false, false));
    ASSERT_TRUE(glimb_ready());
    const Canvas* c = glimb_canvas();
    // The canvas wraps the band's own memory, so what glim draws needs no copying back.
    EXPECT_EQ(c->pixels, band_pixels());
    EXPECT_EQ(c->width, band_width());
    EXPECT_EQ(c->height, band_rows());
    EXPECT_EQ(c->valid, 1u);
    const Painter* p = glimb_painter();
    EXPECT_EQ(p->max_width, band_width());
    EXPECT_EQ(p->max_height, band_rows() + 3);
    EXPECT_EQ(p->target, glimb_canvas());
    const UiTheme* t = glimb_theme();
    EXPECT_EQ(glimb_ctx()->theme, glimb_theme());
    EXPECT_EQ(glimb_ctx()->painter, glimb_painter());
    EXPECT_EQ(glimb_app_theme(), glimb_theme());
    // Palette slot i takes theme role roles[i]. Some roles serve two slots, such as 11 in slots 6
    // and 7.
    const std::uint64_t roles[17] = {0, 3, 17, 4, 5, 6, 11, 11, 7, 7, 1, 2, 2, 19, 15, 8, 9};
    for (std::uint64_t i = 0; i < 17; ++i)
        EXPECT_EQ(t->palette[i], glimb_rgb_swap(theme_role(roles[i]))) << i;
    // The last three slots have no theme role here; they come from the matching built-in dark or
    // light table, with the same byte swap.
    const std::uint32_t* own = theme_is_dark() ? ui_theme_dark() : ui_theme_light();
    for (std::uint64_t i = 17; i < 20; ++i) EXPECT_EQ(t->palette[i], glimb_rgb_swap(own[i])) << i;
    EXPECT_EQ(t->dark, theme_is_dark() ? 1u : 0u);
    for (std::uint64_t i = 0; i < 5; ++i)
        EXPECT_EQ(t->metrics[i], static_cast<std::int64_t>(theme_get(i)));
    // From here the slots no longer match the theme's numbering: metric 11 is theme value 5 and
    // metric 13 is theme value 7.
    EXPECT_EQ(t->metrics[11], static_cast<std::int64_t>(theme_get(5)));
    EXPECT_EQ(t->metrics[13], static_cast<std::int64_t>(theme_get(7)));
}

// Theme values are already scaled for the screen, so the bridge divides them by the scale before
// glim gets them. Slots 4 and 12 stand for the two ways of numbering.
TEST_F(BridgeTest, MetricsAreDesignUnitsAtScaleTwo) {
    start([](plat::sim::Config& c) { c.scale = 2; });
    ASSERT_TRUE(glimb_ready());
    EXPECT_EQ(glimb_theme()->metrics[4], static_cast<std::int64_t>(theme_get(4) / 2));
    EXPECT_EQ(glimb_theme()->metrics[12], static_cast<std::int64_t>(theme_get(6) / 2));
}

TEST_F(BridgeTest, TheGuardMessageIsPrintedOnceAndTheFallbackStays) {
    start_small();
    k().clear_stdout();
    // These sizes still pass. The next call raises only the first, by one, and that is enough to
    // fail.
    EXPECT_TRUE(glimb_layout_check(1024, 2048, 1024, 64));
    EXPECT_FALSE(glimb_layout_check(1025, 648, 264, 48));
    EXPECT_FALSE(glimb_ready());
    // Tiny sizes fail too, because one failed check holds from then on; it also prints no second
    // message.
    EXPECT_FALSE(glimb_layout_check(1, 1, 1, 1));
    EXPECT_EQ(
        lines("glimb:"),
        std::vector<std::string>{"glimb: wlibc fallback, Glim struct grew: cv/pz=1025 648 264 48"});
    std::uint32_t app[16] = {};
    // The buffer is large enough for 4 by 4, so the refusal comes from the failed check.
    EXPECT_FALSE(glimb_bind_app_canvas(app, 4, 4));
}

TEST_F(BridgeTest, TheFallbackDrawsWithTheBandPrimitives) {
    start_small();
    glimb_layout_check(4096, 0, 0, 0);  // keeps the bridge on the band fallback
    // Pairs a bridge call with the band call that must give the same picture. The lambdas capture
    // nothing, which lets them be stored as plain function pointers.
    struct Case {
        const char* what;
        void (*glimb)();
        void (*band)();
    };
    // The argument orders differ between the two sides: glimb_panel takes fill, border colour,
    // border width, while band_rrect_bordered takes border width, border colour, fill.
    const Case cases[] = {
        {"fill", [] { glimb_fill_rect(3, 4, 20, 10, 0xABCDEF); },
         [] { band_fill_rect(3, 4, 20, 10, 0xABCDEF); }},
        {"frame", [] { glimb_frame(3, 4, 20, 10, 0x10); }, [] { band_frame(3, 4, 20, 10, 0x10); }},
        {"rrect", [] { glimb_rrect_fill(3, 4, 40, 30, 8, 0x10); },
         [] { band_rrect_fill(3, 4, 40, 30, 8, 0x10); }},
        {"stroke", [] { glimb_rrect_stroke(3, 4, 40, 30, 8, 2, 0x10); },
         [] { band_rrect_outline(3, 4, 40, 30, 8, 2, 0x10); }},
        {"outline", [] { EXPECT_TRUE(glimb_rrect_outline(3, 4, 40, 30, 8, 2, 0x10)); },
         [] { band_rrect_outline(3, 4, 40, 30, 8, 2, 0x10); }},
        {"shadow", [] { glimb_shadow(10, 10, 40, 30, 6, 40, 3, 0x10); },
         [] { band_shadow(10, 10, 40, 30, 6, 40, 3, 0x10); }},
        {"panel", [] { EXPECT_TRUE(glimb_panel(3, 4, 40, 30, 8, 0x20, 0x30, 2)); },
         [] { band_rrect_bordered(3, 4, 40, 30, 8, 2, 0x30, 0x20); }},
        {"panel fill", [] { EXPECT_TRUE(glimb_panel_fill(3, 4, 40, 30, 0x20)); },
         [] { band_fill_rect(3, 4, 40, 30, 0x20); }},
    };
    for (const Case& c : cases) {
        band_clear();
        c.band();
        // The band call draws first and sets the wanted picture; the band is then cleared so that
        // the bridge can't pass on leftover pixels.
        const auto want = snap();
        band_clear();
        c.glimb();
        EXPECT_EQ(snap(), want) << c.what;
    }
    // Calls without a fallback answer false.
    EXPECT_FALSE(glimb_draw_widget(0, 0, 0, 10, 10, 0, 0));
    const std::uint8_t pixels[4] = {1, 2, 3, 4};
    EXPECT_FALSE(glimb_image(pixels, 1, 1, 0, 0, 0, 1, 1));
}

TEST_F(BridgeTest, GlimDrawsTheBandsWordsAtTheOrigin) {
    start_small();
    band_set_origin(40);
    // The clip is given as left, top, right, bottom in window rows, with right and bottom outside
    // it.
    band_set_clip(0, 40, 120, 80);
    glimb_fill_rect(10, 45, 5, 3, 0x123456);
    // Window row 45 is band row 5; the colour comes out as the band's 0x00RRGGBB word.
    band_set_origin(40);
    // The fill covers columns 10 to 14 and rows 45 to 47, so the checks take two opposite corners
    // and the first pixel past each edge.
    EXPECT_EQ(px(10, 45), 0x123456u);
    EXPECT_EQ(px(14, 47), 0x123456u);
    EXPECT_EQ(px(15, 45), 0u);
    EXPECT_EQ(px(10, 48), 0u);
    // The band clip limits glim drawing too.
    band_clear();
    band_set_clip(20, 5, 30, 10);
    glimb_fill_rect(0, 0, 100, 50, 0xFF0000);
    EXPECT_EQ(px(20, 5), 0xFF0000u);
    EXPECT_EQ(px(29, 9), 0xFF0000u);
    EXPECT_EQ(px(19, 5), 0u);
    EXPECT_EQ(px(30, 5), 0u);
    EXPECT_EQ(px(20, 10), 0u);
    // A clip wholly above the origin draws nothing.
    band_set_origin(40);
    band_set_clip(0, 0, 120, 30);
    glimb_fill_rect(0, 40, 100, 20, 0x00FF00);
    band_set_origin(40);
    EXPECT_EQ(px(5, 45), 0u);
    const Canvas* c = glimb_canvas();
    // The clip's bottom, 30, lies ten rows above the origin. It is held at 0 instead of -10, which
    // leaves an empty clip.
    EXPECT_EQ(c->clip_y1[0], 0.0);
}

TEST_F(BridgeTest, StrokesFramesAndBevels) {
    start_small();
    // Thickness 2 colours rows and columns 10 and 11, and on the far side 28 and 29; pixel 12, 12
    // is already inside.
    glimb_rrect_stroke(10, 10, 20, 20, 0, 2, 0x0000FF);  // radius 0: nested frames
    EXPECT_EQ(px(10, 10), 0x0000FFu);
    EXPECT_EQ(px(11, 11), 0x0000FFu);
    EXPECT_EQ(px(12, 12), 0u);
    EXPECT_EQ(px(29, 29), 0x0000FFu);
    band_clear();
    // A shape one pixel wide and a stroke of thickness 0 both draw nothing, which the comparison
    // with an all-zero band proves for every pixel.
    glimb_rrect_stroke(10, 10, 1, 20, 0, 2, 0x0000FF);
    glimb_rrect_stroke(10, 10, 20, 20, 4, 0, 0x0000FF);
    EXPECT_EQ(snap(), std::vector<std::uint32_t>(band_width() * band_rows(), 0));
    // The first colour goes to the top and left edges, the second to the bottom and right; true as
    // the last argument swaps them.
    glimb_bevel(0, 0, 10, 10, 0x11, 0x22, false);
    EXPECT_EQ(px(5, 0), 0x11u);
    EXPECT_EQ(px(0, 5), 0x11u);
    EXPECT_EQ(px(5, 9), 0x22u);
    EXPECT_EQ(px(9, 5), 0x22u);
    glimb_bevel(0, 0, 10, 10, 0x11, 0x22, true);
    EXPECT_EQ(px(5, 0), 0x22u);
    EXPECT_EQ(px(9, 5), 0x11u);
    band_clear();
    // One pixel of width has no room for two opposite edges, so nothing is drawn.
    glimb_bevel(0, 0, 1, 10, 0x11, 0x22, false);
    EXPECT_EQ(px(0, 5), 0u);
    glimb_hline(0, 20, 5, 0x33);
    glimb_vline(50, 0, 5, 0x44);
    glimb_pixel(70, 70, 0x55);
    EXPECT_EQ(px(4, 20), 0x33u);
    EXPECT_EQ(px(5, 20), 0u);
    EXPECT_EQ(px(50, 4), 0x44u);
    EXPECT_EQ(px(70, 70), 0x55u);
    // Bordered: radius 0 and border 1 is a fill and a frame.
    band_clear();
    glimb_rrect_bordered(0, 0, 10, 10, 0, 1, 0x01, 0x02);
    EXPECT_EQ(px(0, 0), 0x01u);
    EXPECT_EQ(px(5, 5), 0x02u);
    band_clear();
    // A border of 3 covers columns 0 to 2, so the fill begins at column 3.
    glimb_rrect_bordered(0, 0, 10, 10, 0, 3, 0x01, 0x02);
    EXPECT_EQ(px(2, 5), 0x01u);
    EXPECT_EQ(px(3, 5), 0x02u);
}

TEST_F(BridgeTest, PanelsAndOutlinesAboveTheOrigin) {
    start_small();
    band_set_origin(40);
    band_set_clip(0, 40, 120, 80);
    // An empty panel answers false, unlike one above the origin, which answers true: there the
    // work is done even though no pixel changes.
    EXPECT_FALSE(glimb_panel(0, 50, 0, 10, 0, 1, 0, 0));
    EXPECT_TRUE(glimb_panel(0, 10, 20, 20, 4, 0x00FF00, 0, 0));  // wholly above: nothing
    EXPECT_EQ(px(5, 40), 0u);
    // Reaching into the band: drawn from the origin with its remaining height.
    EXPECT_TRUE(glimb_panel(0, 30, 20, 20, 0, 0x00FF00, 0, 0));
    EXPECT_EQ(px(5, 40), 0x00FF00u);
    // The panel ends at 30 + 20 = 50, so row 49 is its last. Cutting off the top must not move the
    // bottom edge.
    EXPECT_EQ(px(5, 49), 0x00FF00u);
    EXPECT_EQ(px(5, 50), 0u);
    EXPECT_FALSE(glimb_rrect_outline(0, 30, 20, 20, 0, 1, 1));  // straddles: the caller strokes
    EXPECT_TRUE(glimb_rrect_outline(0, 0, 20, 20, 0, 1, 1));    // wholly above
    EXPECT_TRUE(glimb_rrect_outline(0, 50, 20, 20, 0, 1, 0xFF));
    EXPECT_EQ(px(0, 55), 0xFFu);
    // Thickness 0 is refused even where the outline would lie fully in the band.
    EXPECT_FALSE(glimb_rrect_outline(0, 50, 20, 20, 0, 0, 0xFF));
}

TEST_F(BridgeTest, TheBandPainterIsReopenedWhenTheBandGrows) {
    start([](plat::sim::Config& c) {
        c.screen_w = 400;
        c.screen_h = 2000;
    });
    ASSERT_TRUE(glimb_ready());
    EXPECT_EQ(glimb_painter()->max_width, 400u);
    // One row of 400 pixels takes 1600 bytes, and 1048576 / 1600 gives 655 full rows. The painter
    // gets three rows on top.
    EXPECT_EQ(glimb_painter()->max_height, 655u + 3);
    // Narrower: more rows in the same 1 MiB. A rounded shape taller than the old rows
    // still draws.
    k().set_display(200, 2000, 1);
    display_width();
    ASSERT_EQ(band_rows(), 1310u);
    band_set_origin(0);
    band_set_clip(0, 0, band_width(), band_rows());
    // 1000 rows are more than the 658 the painter was opened for. The drawing call itself has to
    // notice the new band and reopen the painter; no ready call comes before it.
    glimb_rrect_fill(10, 0, 50, 1000, 8, 0xABCDEF);
    EXPECT_EQ(glimb_canvas()->height, 1310u);
    EXPECT_GE(glimb_painter()->max_height, 1313u);
    EXPECT_EQ(band_get_px(30, 900) & RGB, 0xABCDEFu);
    // Wider than before: a rounded shape wider than the old width still draws.
    k().set_display(800, 2000, 1);
    display_width();
    band_set_origin(0);
    band_set_clip(0, 0, band_width(), band_rows());
    // Now the width is the tight side: 700 columns against a painter first opened for 400.
    glimb_rrect_fill(10, 0, 700, 100, 8, 0x123456);
    EXPECT_EQ(glimb_canvas()->width, 800u);
    EXPECT_GE(glimb_painter()->max_width, 800u);
    EXPECT_EQ(band_get_px(600, 50) & RGB, 0x123456u);
}

TEST_F(BridgeTest, TheApplicationPainterIsReopenedOnlyForALargerBuffer) {
    start_small();
    // Large enough for each size bound below, the largest being 400 by 300 and 100 by 1000.
    std::vector<std::uint32_t> a(400 * 1000);
    EXPECT_FALSE(glimb_bind_app_canvas(nullptr, 10, 10));
    EXPECT_FALSE(glimb_bind_app_canvas(a.data(), 0, 10));
    ASSERT_TRUE(glimb_bind_app_canvas(a.data(), 400, 300));
    // The address of the coverage cells serves as the painter's identity: it stays while the
    // painter is reused and changes when it is reopened.
    const double* cells = glimb_app_painter()->coverage;
    // The painter is opened two columns and three rows larger than the buffer.
    EXPECT_EQ(glimb_app_painter()->max_width, 402u);
    EXPECT_EQ(glimb_app_painter()->max_height, 303u);
    EXPECT_EQ(glimb_app_canvas()->width, 400u);
    EXPECT_EQ(glimb_app_ctx()->painter, glimb_app_painter());
    ASSERT_TRUE(glimb_bind_app_canvas(a.data(), 200, 100));
    EXPECT_EQ(glimb_app_painter()->coverage, cells);  // opened once
    EXPECT_EQ(glimb_app_canvas()->width, 200u);       // but wrapped again
    EXPECT_EQ(glimb_app_canvas()->height, 100u);
    // Taller though smaller in area: reopened, for the larger size in each dimension.
    ASSERT_TRUE(glimb_bind_app_canvas(a.data(), 100, 1000));
    EXPECT_NE(glimb_app_painter()->coverage, cells);
    // The width stays at 402 although this buffer is only 100 wide, so going back to the wide
    // buffer needs no further reopening.
    EXPECT_EQ(glimb_app_painter()->max_width, 402u);
    EXPECT_EQ(glimb_app_painter()->max_height, 1003u);
    EXPECT_EQ(glimb_app_painter_w(), 400u);
    EXPECT_EQ(glimb_app_painter_h(), 1000u);
    // The application painter draws into the buffer with the bridge's byte order.
    glimb_bind_app_canvas(a.data(), 100, 1000);
    glimb_app_canvas()->pixels[0] = 0;
    // The canvas points at the caller's memory, which therefore has to outlive its use.
    EXPECT_EQ(glimb_app_canvas()->pixels, a.data());
}

// Records what the control hook is given. The node is copied, so the test can look at it after the
// drawing call has returned.
struct ControlSpy {
    GlimbControlPaint hook;
    int calls = 0;
    UiNode node;
    std::uint32_t palette5 = 0;
};
// The hook is a lambda without captures and reaches the spy through this pointer, so it must be
// set before the first control is drawn.
ControlSpy* g_ctl = nullptr;

TEST_F(BridgeTest, ControlsGoThroughTheScenePainter) {
    start_small();
    EXPECT_FALSE(glimb_draw_widget(0, 0, 0, 10, 10, 0, 0));  // no control painter yet
    ControlSpy spy;
    g_ctl = &spy;
    spy.hook.fn = [](UiContext* ctx, UiNode* node, const GlimbControlPaint*) {
        ++g_ctl->calls;
        g_ctl->node = *node;
        // Read during the call, because an accent button's palette change is undone before
        // glimb_draw_widget returns.
        g_ctl->palette5 = ctx->theme->palette[5];
        return true;
    };
    glimb_set_control_paint(&spy.hook);
    band_set_origin(10);
    // Kind 4 becomes node kind 7, and window row 30 becomes 30 - 10 = 20 in the band. State 2 is
    // pressed, and 42 is passed on as the value.
    EXPECT_TRUE(glimb_draw_widget(4, 5, 30, 40, 20, 2, 42));
    EXPECT_EQ(spy.node.kind, 7);
    EXPECT_EQ(spy.node.y, 20.0);
    EXPECT_EQ(spy.node.w, 40.0);
    EXPECT_TRUE(node_is_pressed(&spy.node));
    EXPECT_EQ(spy.node.value, 42);
    EXPECT_FALSE(glimb_draw_widget(0, 5, 5, 40, 20, 0, 0));    // above the origin
    EXPECT_FALSE(glimb_draw_widget(13, 5, 30, 40, 20, 0, 0));  // unknown kind
    EXPECT_FALSE(glimb_draw_widget(0, 5, 30, 0, 20, 0, 0));
    // The three refused calls never reached the hook.
    EXPECT_EQ(spy.calls, 1);
    // An accent button is checked, painted with accent-pressed, and the palette restored.
    const std::uint32_t before = glimb_theme()->palette[5];
    glimb_set_accent(true);
    EXPECT_TRUE(glimb_draw_widget(0, 5, 30, 40, 20, 0, 0));
    EXPECT_TRUE(node_is_checked(&spy.node));
    EXPECT_EQ(spy.palette5, glimb_rgb_swap(theme_role(40)));
    EXPECT_EQ(glimb_theme()->palette[5], before);
    // The accent is still switched on here, but it applies to buttons only, so the hook sees the
    // normal palette entry.
    glimb_draw_widget(1, 5, 30, 40, 20, 0, 0);  // not a button: unchanged
    EXPECT_EQ(spy.palette5, before);
    // The hook lies inside the local spy, so the bridge must let go of it before the test returns.
    glimb_set_control_paint(nullptr);
    g_ctl = nullptr;
}

TEST_F(BridgeTest, ImagesAndTheirQuarterTurns) {
    start_small();
    // The image's bytes land in the band's pixel bytes as they are.
    const std::uint8_t red[4] = {0x10, 0x20, 0x30, 255};
    EXPECT_TRUE(glimb_image(red, 1, 1, 0, 10, 10, 4, 4));
    // The bytes 0x10, 0x20, 0x30 read as one little-endian word give 0x302010: no swap takes
    // place, unlike with the theme colours.
    EXPECT_EQ(px(10, 10), 0x302010u);
    EXPECT_EQ(px(13, 13), 0x302010u);
    EXPECT_EQ(px(14, 14), 0u);
    EXPECT_FALSE(glimb_image(nullptr, 1, 1, 0, 10, 10, 4, 4));
    // A quarter turn goes through the canvas's transformed image drawing.
    EXPECT_TRUE(glimb_image(red, 1, 1, 1, 20, 10, 4, 4));
    EXPECT_EQ(px(20, 10), 0x302010u);
    EXPECT_EQ(px(23, 13), 0x302010u);
    EXPECT_EQ(px(24, 13), 0u);
    // Static, so that the lambda can write to it without a capture and still convert to a function
    // pointer.
    static std::uint64_t turned;
    const GlimbRotatedImage hook{[](Painter*, const ImageView* v, std::uint64_t q, double, double,
                                    double, double, const GlimbRotatedImage*) {
        turned = q * 10 + static_cast<std::uint64_t>(v->width);
        return true;
    }};
    glimb_set_rotated_image(&hook);
    EXPECT_TRUE(glimb_image(red, 1, 1, 7, 10, 10, 4, 4));
    // Seven quarter turns come down to three, and the image is one pixel wide: 3 * 10 + 1 = 31.
    EXPECT_EQ(turned, 31u);
    glimb_set_rotated_image(nullptr);
}

TEST_F(BridgeTest, ContrastCorrectionIsSwitchedOffWhenReady) {
    boot();
    ASSERT_TRUE(wlib_init(false, false));
    static std::int64_t gamma, contrast, calls;
    // Both start at 9, so the zeros checked below can only come from the hook.
    gamma = contrast = 9;
    calls = 0;
    const GlimbTextGamma hook{[](std::int64_t g, std::int64_t c, const GlimbTextGamma*) {
        gamma = g;
        contrast = c;
        ++calls;
    }};
    // Set before the first successful ready call, since that is the one that switches the
    // correction off; the second leaves the count at 1.
    glimb_set_text_gamma(&hook);
    ASSERT_TRUE(glimb_ready());
    glimb_ready();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gamma, 0);
    EXPECT_EQ(contrast, 0);
    glimb_set_text_gamma(nullptr);
}

TEST_F(BridgeTest, RadiusLogOncePerRadiusAndPath) {
    put("/etc/uitrace", "");
    start();
    k().clear_stdout();
    glimb_radius_log_reset(true);
    // Ten panels with the same radius and path give a single line.
    for (int i = 0; i < 10; ++i) glimb_panel(0, 0, 40, 40, 12, 0x10, 0, 0);
    EXPECT_EQ(lines("glimb:"), std::vector<std::string>{"glimb: tafel r=12 weg=vektor"});
    // Nineteen radii on the other path add only eight lines: the log stops there, so a busy screen
    // can't flood the output.
    for (std::uint64_t r = 1; r < 20; ++r) glimb_radius_log(r, false);
    EXPECT_EQ(lines("glimb: tafel r=").size(), 1u + 8u);
    glimb_radius_log_reset(false);
    // The reset with false turned the log off, so the count stays at 9.
    glimb_radius_log(3, true);
    EXPECT_EQ(lines("glimb: tafel r=").size(), 9u);
    // The paint pass resets it with the trace switch.
    wlib_radius_log_reset();
    glimb_radius_log(3, true);
    EXPECT_EQ(lines("glimb: tafel r=").size(), 10u);
}

}  // namespace
