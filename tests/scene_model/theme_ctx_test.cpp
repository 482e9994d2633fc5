/*
 * Exercises the theme, the colour helpers, the paint context and the default look of each widget
 * kind. A theme holds a scale in thousandths, a palette and a table of metrics; the context points
 * to a theme and forwards pixel and colour requests to it. Most tests are tables of inputs with
 * the exact results expected, chosen at range ends and rounding points. The kind defaults mostly
 * yield palette roles instead of colours, so the same answers serve both light and dark themes.
 */
#include <gtest/gtest.h>

#include "lib/glim/scene/ui_kind.h"
#include "lib/glim/ui_records/ui_colour.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"

namespace {

// Initialises the theme before setting the scale, and does so through the setter, so the requested
// scale is subject to the same limits as in normal use.
UiTheme theme_at(std::int64_t scale, std::uint32_t dark = 0) {
    UiTheme t;
    ui_theme_init(&t, dark);
    ui_theme_set_scale(&t, scale);
    return t;
}

TEST(ThemeInit, PalettesAndMetrics) {
    UiTheme light = theme_at(1000), dark = theme_at(1000, 1);
    EXPECT_EQ(light.scale, 1000);
    EXPECT_EQ(ui_theme_is_dark(&light), 0u);
    EXPECT_EQ(ui_theme_is_dark(&dark), 1u);
    EXPECT_EQ(light.palette[0], 0xF3F3F3u);
    EXPECT_EQ(light.palette[14], 0x0067C0u);
    EXPECT_EQ(light.palette[19], 0x0F7B0Fu);
    EXPECT_EQ(dark.palette[0], 0x202020u);
    EXPECT_EQ(dark.palette[13], 0x000000u);
    EXPECT_EQ(dark.palette[14], 0x4CC2FFu);
    EXPECT_EQ(dark.palette[19], 0x6CCB5Fu);
    const std::int64_t want[21] = {8,  8, 4,  4,  1,  2,  20,  4,  8, 16, 24,
                                   16, 8, 12, 32, 32, 14, 160, 64, 8, 0};
    // Metrics are compared as one flat block of 21 values, so the order of the entries is checked
    // as well as the numbers.
    for (int i = 0; i < 21; ++i) EXPECT_EQ(ui_theme_metric_block(&light)[i], want[i]) << i;
    for (std::uint32_t i = 0; i < UI_PALETTE_SIZE; ++i) {
        EXPECT_EQ(light.palette[i], ui_theme_light()[i]);
        EXPECT_EQ(dark.palette[i], ui_theme_dark()[i]);
    }
    EXPECT_EQ(ui_theme_self(&light), &light);
}

TEST(ThemeScale, ClampedTo500Through4000) {
    struct Case {
        std::int64_t in, want;
    } cases[] = {{100, 500},
                 {499, 500},
                 {500, 500},
                 {1250, 1250},
                 {4000, 4000},
                 {4001, 4000},
                 {9000, 4000},
                 {0, 500},
                 // A negative request lies below the range (it is not a huge unsigned
                 // value that would clamp to 4000).
                 {-1, 500},
                 {INT64_MIN, 500}};
    for (const Case& c : cases) {
        UiTheme t = theme_at(1000);
        ui_theme_set_scale(&t, c.in);
        EXPECT_EQ(t.scale, c.want) << c.in;
    }
}

// dp -> px over the whole scale range: 0 -> 0, else max(1, (|v| s + 500) / 1000) with
// the sign of v.
TEST(ThemePx, ScalesFrom500To4000) {
    // Halves round away from zero on both sides. At scale 500 a value of 3 gives (1500 + 500) /
    // 1000 = 2, and -3 gives -2. At 1250 a value of 3 gives 4250 / 1000, cut to 4.
    struct Case {
        std::int64_t scale, v, want;
    } cases[] = {
        {1000, 14, 14}, {1000, 1, 1},     {1000, 0, 0},   {1500, 1, 2},   {1500, 4, 6},
        {500, 1, 1},    {500, 3, 2},      {500, 2, 1},    {750, 2, 2},    {1250, 8, 10},
        {1250, 3, 4},   {2000, 7, 14},    {2500, 1, 3},   {3000, 5, 15},  {4000, 16, 64},
        {4000, 0, 0},   {1000, -14, -14}, {1500, -1, -2}, {1500, -4, -6}, {500, -1, -1},
        {500, -3, -2},  {4000, -16, -64}, {2500, -1, -3},
    };
    for (const Case& c : cases) {
        UiTheme t = theme_at(c.scale);
        EXPECT_EQ(ui_theme_px(&t, c.v), c.want) << "scale " << c.scale << " v " << c.v;
    }
}

TEST(ThemePx, NegativeValuesKeepTheirSignAndExtremesSaturate) {
    UiTheme t = theme_at(1000);
    for (std::int64_t v = 1; v < 200; ++v) EXPECT_EQ(ui_theme_px(&t, -v), -ui_theme_px(&t, v));
    t = theme_at(4000);
    // Four times the largest value doesn't fit in 64 bits, so the result stops at the limit. The
    // smallest value has no positive counterpart, so it ends at the negated maximum, which keeps
    // the two directions symmetric.
    EXPECT_EQ(ui_theme_px(&t, INT64_MAX), INT64_MAX);
    EXPECT_EQ(ui_theme_px(&t, INT64_MIN), -INT64_MAX);
    UiContext ctx;
    ui_ctx_init(&ctx, &t, nullptr);
    // At scale 4000 each dp is 4 px, so -2 becomes -8. The comparison values show which context
    // helpers are expected to yield floating-point numbers and which whole ones.
    EXPECT_EQ(ui_ctx_px_signed(&ctx, -2), -8.0);
    EXPECT_EQ(ui_ctx_px_signed(&ctx, 2), 8.0);
    EXPECT_EQ(ui_ctx_px(&ctx, -2), -8);
    EXPECT_EQ(ui_ctx_px_f64(&ctx, 3), 12.0);
}

TEST(ThemeColour, IndexAndResolve) {
    UiTheme t = theme_at(1000);
    EXPECT_EQ(ui_theme_colour(&t, 10), 0x1B1B1Bu);
    // Indices outside the palette, above or below, give the colour of entry 10 and don't wrap
    // around or clamp to the nearest entry.
    EXPECT_EQ(ui_theme_colour(&t, 25), 0x1B1B1Bu);
    EXPECT_EQ(ui_theme_colour(&t, -1), 0x1B1B1Bu);
    EXPECT_EQ(ui_theme_colour(&t, 19), 0x0F7B0Fu);
    EXPECT_EQ(ui_theme_resolve(&t, style_rgb(0x123456)), 0x123456u);
    EXPECT_EQ(ui_theme_resolve(&t, style_palette(14)), 0x0067C0u);
    EXPECT_EQ(ui_theme_resolve(&t, style_palette(99)), 0x1B1B1Bu);
    // A value that names no colour still resolves to a usable one, the same entry 10. Callers that
    // want to paint nothing must therefore test for this value before resolving it.
    EXPECT_EQ(ui_theme_resolve(&t, style_none()), 0x1B1B1Bu);
    EXPECT_EQ(ui_theme_resolve(&t, style_unset()), 0x1B1B1Bu);
}

TEST(ThemeDark, SwitchKeepsScaleAndMetrics) {
    UiTheme t = theme_at(1250);
    // Two metrics are changed by hand so that a switch which initialised the whole theme again
    // would be noticed.
    t.metrics[0] = 12;
    t.metrics[13] = 6;
    ui_theme_set_dark(&t, 1);
    EXPECT_EQ(t.scale, 1250);
    EXPECT_EQ(t.metrics[0], 12);
    EXPECT_EQ(t.metrics[13], 6);
    EXPECT_EQ(t.dark, 1u);
    EXPECT_EQ(t.palette[10], 0xFFFFFFu);
    ui_theme_set_dark(&t, 0);
    EXPECT_EQ(t.palette[10], 0x1B1B1Bu);
}

// The amount is in thousandths and stops at 1000, so 1500 gives the second colour. Each channel
// moves separately: halfway from 0x10 to 0x30 is 16 + 16 = 32, or 0x20.
TEST(Colour, MixTable) {
    struct Case {
        std::uint32_t a, b;
        std::uint64_t t;
        std::uint32_t want;
    } cases[] = {
        {0x000000, 0xFFFFFF, 500, 0x808080},  // 127.5 rounds up
        {0x000000, 0xFFFFFF, 1500, 0xFFFFFF},   {0x123456, 0xABCDEF, 0, 0x123456},
        {0xFFFFFF, 0x000000, 500, 0x7F7F7F},     // a channel going down: 255 - 128
        {0xFF000000, 0x00FF00, 1000, 0x00FF00},  // result alpha byte is 0
        {0x102030, 0x302010, 500, 0x202020},
    };
    for (const Case& c : cases) EXPECT_EQ(ui_colour_mix(c.a, c.b, c.t), c.want) << std::hex << c.a;
}

// Alpha is limited to 1 through 255 and replaces any alpha already in the colour. A request for 0
// thus yields 1, so the top byte of the result is never zero.
TEST(Colour, AlphaAndOpaque) {
    EXPECT_EQ(ui_colour_alpha(0x123456, 0), 0x01123456u);
    EXPECT_EQ(ui_colour_alpha(0xFF123456, 128), 0x80123456u);
    EXPECT_EQ(ui_colour_alpha(0x123456, 255), 0xFF123456u);
    EXPECT_EQ(ui_colour_alpha(0x123456, 256), 0xFF123456u);
    EXPECT_EQ(ui_colour_alpha(0x123456, 1000), 0xFF123456u);
    EXPECT_EQ(ui_colour_alpha(0x123456, -5), 0x01123456u);
    EXPECT_EQ(ui_colour_opaque(0x00123456), 0xFF123456u);
    EXPECT_EQ(ui_colour_opaque(0x80123456), 0xFF123456u);
}

// Extends a paint hook with room for what the call saw. The hook must stay the first member,
// because the callback gets only a pointer to it and casts that back to the whole struct.
struct CountingHook {
    UiPaintHook hook;
    int calls;
    std::int64_t answer;
    std::int64_t seen_now;
    UiNode* seen_node;
};

// Records its arguments and returns the prepared answer. The host and context are ignored, which
// is why the test can pass a host pointer that leads to no real object.
std::int64_t counting_fn(AnimHost*, UiContext*, UiNode* node, std::int64_t now, UiPaintHook* self) {
    CountingHook* h = reinterpret_cast<CountingHook*>(self);
    ++h->calls;
    h->seen_now = now;
    h->seen_node = node;
    return h->answer;
}

TEST(Context, InitAccessorsAndHook) {
    UiTheme t = theme_at(1000);
    UiContext ctx;
    // The painter address is made up and serves only for comparing pointers; nothing here may
    // dereference it.
    ui_ctx_init(&ctx, &t, reinterpret_cast<Painter*>(0x1000));
    EXPECT_EQ(ui_ctx_theme(&ctx), &t);
    EXPECT_EQ(ui_ctx_painter(&ctx), reinterpret_cast<Painter*>(0x1000));
    EXPECT_EQ(ui_ctx_host(&ctx), nullptr);
    EXPECT_EQ(ui_ctx_now_ms(&ctx), 0);
    EXPECT_EQ(ctx.skip_box, 0u);
    // A new context already has a default hook, so the field need not be null when no one has
    // installed one.
    EXPECT_EQ(ctx.hook, ui_ctx_default_hook());
    EXPECT_EQ(ui_ctx_colour(&ctx, style_palette(14)), 0x0067C0u);

    UiNode n;
    node_init(&n, 2);
    CountingHook h = {{counting_fn}, 0, 42, 0, nullptr};
    ctx.hook = &h.hook;
    EXPECT_EQ(ui_ctx_call_hook(&ctx, &n), 0);  // no host: not called
    EXPECT_EQ(h.calls, 0);
    // With any host set the installed hook runs, receives the context's time and the node, and its
    // answer of 42 is passed back.
    ctx.host = reinterpret_cast<AnimHost*>(0x2000);
    ctx.now = 77;
    EXPECT_EQ(ui_ctx_call_hook(&ctx, &n), 42);
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(h.seen_now, 77);
    EXPECT_EQ(h.seen_node, &n);
    // The host is still set at this point, so the 0 comes from the default hook itself and not
    // from the check for a missing host.
    ctx.hook = ui_ctx_default_hook();
    EXPECT_EQ(ui_ctx_call_hook(&ctx, &n), 0);

    UiContext empty;
    ui_ctx_init(&empty, nullptr, nullptr);
    EXPECT_EQ(ui_ctx_theme(&empty), nullptr);
    EXPECT_EQ(ui_ctx_painter(&empty), nullptr);
}

TEST(KindDefaults, BackgroundByKindAndState) {
    // These kinds change background for hover, pressed and checked only. Focused and disabled fall
    // back to the normal role, so those states must be shown by other means.
    for (std::int32_t k : {2, 11, 19}) {
        EXPECT_EQ(ui_kind_bg_role(k, UI_STATE_NORMAL), style_palette(3));
        EXPECT_EQ(ui_kind_bg_role(k, UI_STATE_HOVER), style_palette(4));
        EXPECT_EQ(ui_kind_bg_role(k, UI_STATE_PRESSED), style_palette(5));
        EXPECT_EQ(ui_kind_bg_role(k, UI_STATE_CHECKED), style_palette(14));
        EXPECT_EQ(ui_kind_bg_role(k, UI_STATE_FOCUSED), style_palette(3));
        EXPECT_EQ(ui_kind_bg_role(k, UI_STATE_DISABLED), style_palette(3));
    }
    EXPECT_EQ(ui_kind_bg_role(6, UI_STATE_FOCUSED), style_palette(7));
    EXPECT_EQ(ui_kind_bg_role(6, UI_STATE_HOVER), style_palette(6));
    // Kinds listed here have no box fill of their own and report none, not a palette entry.
    for (std::int32_t k : {0, 1, 3, 4, 5, 7, 21, 22})
        EXPECT_EQ(ui_kind_bg_role(k, 1), style_none());
    EXPECT_EQ(ui_kind_bg_default(8), style_palette(6));
    EXPECT_EQ(ui_kind_bg_default(12), style_palette(1));
    EXPECT_EQ(ui_kind_bg_default(14), style_palette(1));
    EXPECT_EQ(ui_kind_bg_default(13), style_palette(2));
    EXPECT_EQ(ui_kind_bg_default(20), style_palette(2));
    EXPECT_EQ(ui_kind_bg_default(15), style_palette(9));
    EXPECT_EQ(ui_kind_bg_default(9), style_palette(3));
    // An unknown kind gets the general fill of entry 3 and no error.
    EXPECT_EQ(ui_kind_bg_default(99), style_palette(3));
}

TEST(KindDefaults, BorderAndRadius) {
    UiTheme t = theme_at(1000);
    // Each metric gets its own number, so a result shows which entry was read: 44 means the border
    // width came from entry 4, and 11, 22 and 33 tell the radii in entries 1, 2 and 3 apart.
    t.metrics[1] = 11;
    t.metrics[2] = 22;
    t.metrics[3] = 33;
    t.metrics[4] = 44;
    EXPECT_EQ(ui_kind_border_role(2), style_palette(8));
    EXPECT_EQ(ui_kind_border_role(6), style_palette(8));
    EXPECT_EQ(ui_kind_border_role(3), style_none());
    EXPECT_EQ(ui_kind_border_width(&t, 2), 44);
    EXPECT_EQ(ui_kind_border_width(&t, 6), 44);
    EXPECT_EQ(ui_kind_border_width(&t, 11), 0);
    EXPECT_EQ(ui_kind_radius(&t, 1), 0);
    EXPECT_EQ(ui_kind_radius(&t, 15), 0);
    EXPECT_EQ(ui_kind_radius(&t, 6), 33);
    EXPECT_EQ(ui_kind_radius(&t, 13), 11);
    EXPECT_EQ(ui_kind_radius(&t, 20), 11);
    EXPECT_EQ(ui_kind_radius(&t, 2), 22);
    EXPECT_EQ(ui_kind_radius(&t, 0), 22);
}

}  // namespace
