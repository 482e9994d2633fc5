/*
 * Checks the animation layer from the bottom up: easing curves and colour mixing as pure
 * functions, then single animated values, then the slot tables and node style transitions kept by
 * an AnimHost. Tests supply the time in milliseconds, through ctx.now or as an argument, so a
 * frame is one explicit call. The first call for a value or node records its target as already
 * settled; a later call with another target starts the run. That is why many tests make calls
 * whose results they drop. Slots are found by address, so a node must stay in place while the host
 * knows it.
 */
#include "lib/glim/scene/anim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "lib/glim/scene/ease.h"

namespace {

// Checks the curves at points with known values. Input is clamped to 0..1, so x = -1 gives 0 and x
// = 2 gives 1, and NaN gives 0 instead of spreading into whatever is being animated. The in and
// out presets mirror each other: at 0.5 they give 0.3153568126 and 0.6846431874, which add up to
// 1.
TEST(Ease, PresetsAndCurvesAtKnownPoints) {
    // The curve from ease_out() is steeper than ease_preset(EASE_OUT): at 0.5 they give about 0.89
    // and 0.68, so one cannot stand in for the other.
    struct Case {
        Easing e;
        double x, y;
    } cases[] = {
        {ease_preset(EASE_IN_OUT), 0.5, 0.5},
        {ease_preset(EASE_IN_OUT), -1, 0},
        {ease_preset(EASE_IN_OUT), 2, 1},
        {ease_preset(EASE_IN_OUT), 0.25, 0.1291619310},
        {ease_preset(EASE_IN_OUT), 0.75, 0.8708380690},
        {ease_preset(EASE_IN), 0.5, 0.3153568126},
        {ease_preset(EASE_IN), 0.25, 0.0934646507},
        {ease_preset(EASE_OUT), 0.5, 0.6846431874},
        {ease_out(), 0.25, 0.6905507890},
        {ease_out(), 0.5, 0.8898815748},
        {ease_init(), 0.3, 0.3},
        {ease_init(), 1.7, 1},
        {ease_init(), std::nan(""), 0},
        {ease_bezier(77, 0.25, 0.1, 0.25, 1), 0, 0},
        {ease_bezier(77, 0.25, 0.1, 0.25, 1), 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ease_eval(&c.e, c.x), c.y, 1e-7) << c.e.type << " at " << c.x;
    // A number that names no preset falls back to linear with the other fields filled in. Code
    // that later changes only the type therefore still finds one step and a stiffness of 100.
    const Easing other = ease_preset(9);
    EXPECT_EQ(other.type, EASE_LINEAR);
    EXPECT_EQ(other.x2, 1.0);
    EXPECT_EQ(other.steps, 1);
    EXPECT_EQ(other.stiffness, 100.0);
}

TEST(Ease, BezierSolverInvertsTheCurve) {
    // Each pair holds the x of the two control points. {0, 0} and {1, 1} have zero slope at one
    // end, and {1, 0} has zero slope at t = 0.5, where a plain Newton step would divide by almost
    // nothing.
    const double curves[][2] = {{0.42, 0.58}, {0, 0}, {1, 0}, {0.9, 0.1}, {0.05, 0.95}, {1, 1}};
    for (const auto& c : curves) {
        for (int i = 1; i < 100; ++i) {
            const double x = i / 100.0;
            // The solver returns the curve parameter, not the eased value. Putting t back into the
            // cubic, whose end points are 0 and 1, must therefore give x again.
            const double t = ease_bezier_solve(c[0], c[1], x);
            const double u = 1 - t;
            const double bx = 3 * u * u * t * c[0] + 3 * u * t * t * c[1] + t * t * t;
            EXPECT_NEAR(bx, x, 1e-6) << c[0] << "," << c[1] << " at " << x;
        }
    }
    EXPECT_EQ(ease_bezier_solve(0.42, 0.58, -0.5), 0);
    EXPECT_EQ(ease_bezier_solve(0.42, 0.58, 1.5), 1);
}

TEST(Ease, Steps) {
    Easing e = ease_init();
    e.type = EASE_STEPS;
    e.steps = 4;
    // The result is floor(x * steps) / steps: 0.3 * 4 = 1.2 gives 1/4 and 0.99 * 4 = 3.96 gives
    // 3/4. The value 1 is reached only at x = 1.
    EXPECT_EQ(ease_eval(&e, 0.3), 0.25);
    EXPECT_EQ(ease_eval(&e, 0.99), 0.75);
    EXPECT_EQ(ease_eval(&e, 1.0), 1);
    EXPECT_EQ(ease_eval(&e, 0), 0);
    // No steps: at the target at once instead of a division by zero.
    for (std::int64_t n : {0, -3}) {
        e.steps = n;
        EXPECT_EQ(ease_eval(&e, 0.0), 1) << n;
        EXPECT_EQ(ease_eval(&e, 0.3), 1) << n;
        EXPECT_EQ(ease_eval(&e, 1.0), 1) << n;
    }
}

TEST(Ease, Spring) {
    Easing e = ease_init();
    e.type = EASE_SPRING;
    EXPECT_NEAR(ease_eval(&e, 0), 0, 1e-12);
    // Scans in steps of 0.001 for the overshoot. The expected peak is that of a damping ratio of
    // 0.5: 1 + exp(-pi * 0.5 / sqrt(0.75)) = 1.16303, at time pi / (10 * sqrt(0.75)) = 0.363. The
    // looser tolerance on the time allows for the sampling grid.
    double peak = 0, at = 0;
    for (int i = 0; i <= 1000; ++i) {
        const double v = ease_eval(&e, i / 1000.0);
        if (v > peak) peak = v, at = i / 1000.0;
    }
    EXPECT_NEAR(peak, 1.16303, 1e-4);  // the default spring overshoots
    EXPECT_NEAR(at, 0.363, 2e-3);
    EXPECT_NEAR(ease_eval(&e, 1), 1, 0.01);
    // Critically damped (c = 2 sqrt(k m)) and over-damped springs never overshoot.
    for (double c : {20.0, 40.0}) {
        double last = 0;
        for (int i = 0; i <= 100; ++i) {
            // With k = 100 and m = 1 the critical damping is 2 * sqrt(100) = 20, so 20 sits
            // exactly on the boundary between the formulas and 40 lies beyond it.
            const double v = ease_spring(1, 100, c, i / 100.0);
            EXPECT_LE(v, 1.0) << c;
            EXPECT_GE(v, last - 1e-12) << c;
            last = v;
        }
        // The over-damped spring is the slow one: with c = 40 it has only reached about 0.926 at
        // time 1, so the bound cannot be much tighter.
        EXPECT_GT(last, 0.9) << c;
    }
    // Non-positive mass and stiffness count as 1.
    EXPECT_EQ(ease_spring(0, 100, 10, 0.5), ease_spring(1, 100, 10, 0.5));
    EXPECT_EQ(ease_spring(1, -4, 1, 0.5), ease_spring(1, 1, 1, 0.5));
}

TEST(Lerp, Premultiplied) {
    // Channels are weighted by alpha before mixing and divided by the mixed alpha afterwards, so a
    // clear end adds no darkness. Here red and alpha both become 0.5, and 0.5 / 0.5 restores full
    // red at alpha 0x80.
    EXPECT_EQ(ease_lerp_argb(0xFFFF0000, 0x00000000, 0.5), 0x80FF0000u);
    // With both alphas at 0 there is no alpha to divide by. The result is plain 0 and the white of
    // the second colour is dropped.
    EXPECT_EQ(ease_lerp_argb(0x00000000, 0x00FFFFFF, 0.5), 0u);
    EXPECT_EQ(ease_lerp_argb(0xFF000000, 0xFFFFFFFF, 0.5), 0xFF808080u);
    EXPECT_EQ(ease_lerp_argb(0xFF102030, 0xFFA0B0C0, 0), 0xFF102030u);
    EXPECT_EQ(ease_lerp_argb(0xFF102030, 0xFFA0B0C0, 1), 0xFFA0B0C0u);
    EXPECT_EQ(ease_lerp_argb(0xFF102030, 0xFFA0B0C0, -3), 0xFF102030u);
    EXPECT_EQ(ease_lerp_argb(0xFF102030, 0xFFA0B0C0, 7), 0xFFA0B0C0u);
    // NaN needs its own answer because converting it to an integer is undefined in C++; other
    // values are clamped to 0..255.
    EXPECT_EQ(ease_pack_channel(std::nan("")), 0u);
    EXPECT_EQ(ease_pack_channel(2), 255u);
    EXPECT_EQ(ease_pack_channel(-1), 0u);
}

TEST(OkLab, KnownValuesAndRoundTrip) {
    double l, a, b;
    anim_to_oklab(1, 1, 1, &l, &a, &b);
    EXPECT_NEAR(l, 1, 1e-4);
    EXPECT_NEAR(a, 0, 1e-4);
    EXPECT_NEAR(b, 0, 1e-4);
    anim_to_oklab(1, 0, 0, &l, &a, &b);
    EXPECT_NEAR(l, 0.62796, 1e-4);
    EXPECT_NEAR(a, 0.22486, 1e-4);
    EXPECT_NEAR(b, 0.12585, 1e-4);
    anim_to_oklab(0, 0, 0, &l, &a, &b);
    EXPECT_NEAR(l, 0, 1e-9);
    // 0.04045 is the point where the sRGB curve changes from its straight part to its power part.
    // The knee itself belongs to the straight part, x / 12.92.
    EXPECT_NEAR(anim_srgb_to_linear(0.04045), 0.04045 / 12.92, 1e-12);
    EXPECT_NEAR(anim_srgb_to_linear(1), 1, 1e-12);
    EXPECT_NEAR(anim_linear_to_srgb(anim_srgb_to_linear(0.5)), 0.5, 1e-12);
    // The stride adds 1 to red, 3 to green and 7 to blue, so some 250 samples spread over the
    // colour cube with all channels varying. Each must survive the round trip to within one 8-bit
    // level.
    for (std::uint32_t c = 0; c < 0x1000000; c += 0x010307) {
        double r, g, bl;
        anim_to_oklab(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, &l,
                      &a, &b);
        anim_from_oklab(l, a, b, &r, &g, &bl);
        EXPECT_NEAR(r * 255, (c >> 16) & 0xFF, 1.0) << std::hex << c;
        EXPECT_NEAR(g * 255, (c >> 8) & 0xFF, 1.0) << std::hex << c;
        EXPECT_NEAR(bl * 255, c & 0xFF, 1.0) << std::hex << c;
    }
}

TEST(OkLab, Mix) {
    // Halfway, the lightness 0.5 is cubed to 0.125 in linear light, which encodes to about 0.3886,
    // or 0x63. ease_lerp_argb gives 0x80 for the same pair.
    EXPECT_EQ(anim_mix_oklab(0xFF000000, 0xFFFFFFFF, 0.5), 0xFF636363u);
    EXPECT_EQ(anim_mix_oklab(0xFF336699, 0xFFCC9933, 0), 0xFF336699u);
    EXPECT_EQ(anim_mix_oklab(0xFF336699, 0xFFCC9933, 1), 0xFFCC9933u);
    EXPECT_EQ(anim_mix_oklab(0xFF336699, 0xFFCC9933, 5), 0xFFCC9933u);
    // Alpha runs straight, not premultiplied; the colour of a transparent end still counts.
    EXPECT_EQ(anim_mix_oklab(0xFF000000, 0x00FFFFFF, 0.5), 0x80636363u);
    // Mixing a colour with itself must not drift by a level through the conversion there and back.
    EXPECT_EQ(anim_mix_oklab(0xFFFF0000, 0xFFFF0000, 0.3), 0xFFFF0000u);
}

// A host with a context at a settable time.
struct Fixture {
    UiTheme theme;
    std::unique_ptr<AnimHost> host = std::make_unique<AnimHost>();
    UiContext ctx;
    Fixture() {
        // The order matters: the theme is set up before the context that is given it, and the host
        // pointer is stored last because ui_ctx_init leaves the context without a host. The
        // unique_ptr keeps ownership; ctx.host only borrows.
        ui_theme_init(&theme, 0);
        anim_host_init(host.get());
        ui_ctx_init(&ctx, &theme, nullptr);
        ctx.host = host.get();
    }
};

TEST(AnimValue, ScalarRetargetsAndSettles) {
    Fixture f;
    UiNode n;
    node_init(&n, 2);
    f.ctx.now = 0;
    // A first call has nothing to move from, so 10 is stored as settled and no redraw is
    // requested. The next call sets the target 20 but still returns 10, since no time has passed.
    EXPECT_EQ(anim_f64(&f.ctx, &n, 1, 100, 10), 10);
    EXPECT_FALSE(anim_host_redraw_requested(f.host.get()));
    EXPECT_EQ(anim_f64(&f.ctx, &n, 1, 100, 20), 10);
    EXPECT_TRUE(anim_host_redraw_requested(f.host.get()));
    // Clearing between frames lets each later check tell a new request from an old one.
    anim_host_clear_redraw(f.host.get());
    f.ctx.now = 50;
    const double mid = anim_f64(&f.ctx, &n, 1, 100, 20);
    EXPECT_GT(mid, 10);
    EXPECT_LT(mid, 20);
    EXPECT_TRUE(anim_host_redraw_requested(f.host.get()));
    EXPECT_TRUE(f.host->full_redraw);  // no scope open
    anim_host_clear_redraw(f.host.get());
    f.ctx.now = 100;
    // After the full 100 ms the value lands exactly on 20 and stops requesting redraws, so a
    // settled value does not keep frames coming.
    EXPECT_EQ(anim_f64(&f.ctx, &n, 1, 100, 20), 20);
    EXPECT_FALSE(anim_host_redraw_requested(f.host.get()));
    f.ctx.now = 500;
    EXPECT_EQ(anim_f64(&f.ctx, &n, 1, 100, 20), 20);
    // The node and the property number together select the slot, so repeated calls share one.
    EXPECT_EQ(f.host->value_count, 1u);
}

TEST(AnimValue, RetargetStartsFromTheCurrentValue) {
    AnimValue v;
    anim_value_init(&v);
    EXPECT_EQ(anim_value_f64(&v, 0, 100, 0), 0);
    anim_value_f64(&v, 0, 100, 100);
    const double at50 = anim_value_f64(&v, 50, 100, 100);
    // Changing the target mid-run makes the current value the new start, so nothing jumps. The new
    // run gets its own full 100 ms from time 50 and therefore ends at 150.
    EXPECT_EQ(anim_value_f64(&v, 50, 100, 200), at50);  // restarts from where it is
    EXPECT_EQ(v.from, at50);
    EXPECT_EQ(anim_value_f64(&v, 150, 100, 200), 200);
    // A duration of 0 or less jumps to the target.
    EXPECT_EQ(anim_value_f64(&v, 150, 0, 300), 300);
    EXPECT_EQ(anim_value_f64(&v, 150, -5, 400), 400);
    // A running value is held just below 1 until its time is up.
    AnimValue s;
    anim_value_init(&s);
    s.easing = ease_init();
    s.easing.type = EASE_STEPS;
    s.easing.steps = 1;
    anim_value_f64(&s, 0, 100, 0);
    anim_value_f64(&s, 0, 100, 1);
    // Moving the start to -99 makes 99 of 100 ms elapsed at time 0. One step then gives floor(0.99
    // * 1) / 1 = 0.
    s.start = -99;
    s.progress = 0;
    anim_value_progress(&s, 0);
    EXPECT_EQ(s.progress, 0);
    s.easing.steps = 0;  // eases to 1 at once: held at 0.999999
    anim_value_progress(&s, 0);
    EXPECT_EQ(s.progress, 0.999999);
    // Elapsed is now 1 - (-99) = 100 ms, the whole duration, so progress may become exactly 1.
    anim_value_progress(&s, 1);
    EXPECT_EQ(s.progress, 1);
}

TEST(AnimValue, ColourUsesThePremultipliedLerp) {
    AnimValue v;
    anim_value_init(&v);
    EXPECT_EQ(anim_value_colour(&v, 0, 100, 0xFFFF0000), 0xFFFF0000u);
    anim_value_colour(&v, 0, 100, 0x00FF0000);
    const std::uint32_t mid = anim_value_colour(&v, 30, 100, 0x00FF0000);
    // Only alpha falls during the fade; dividing by the mixed alpha keeps red at 0xFF.
    EXPECT_EQ(mid & 0xFFFFFF, 0xFF0000u);
    EXPECT_GT(mid >> 24, 0u);
    EXPECT_LT(mid >> 24, 0xFFu);
    // A fully transparent result comes back as 0, not as the target 0x00FF0000, so callers cannot
    // compare it with the target to see whether the fade is over.
    EXPECT_EQ(anim_value_colour(&v, 100, 100, 0x00FF0000), 0u);
}

TEST(AnimValue, NoHostReturnsTargets) {
    UiTheme t;
    ui_theme_init(&t, 0);
    UiContext ctx;
    ui_ctx_init(&ctx, &t, nullptr);
    UiNode n;
    node_init(&n, 2);
    // Without a host there is nowhere to remember a start value, so the keyed and unkeyed getters
    // both pass the target through and the scope calls must do nothing.
    EXPECT_EQ(anim_f64(&ctx, &n, 1, 100, 5), 5);
    EXPECT_EQ(anim_f64(&ctx, &n, 1, 100, 7), 7);
    EXPECT_EQ(anim_colour(&ctx, &n, 2, 0x123456, 100), 0x123456u);
    EXPECT_EQ(anim_f64_keyed(&ctx, &n, 1, 100, 9), 9);
    EXPECT_EQ(anim_colour_keyed(&ctx, &n, 2, 0xABCDEF, 100), 0xABCDEFu);
    anim_scope_begin(&ctx, 0, 0, 1, 1);
    anim_scope_end(&ctx);
    EXPECT_FALSE(anim_widget_transition(nullptr, &ctx, &n, 0));
}

TEST(AnimSlots, FullTableGivesNoSlotUntilSlotsIdle) {
    Fixture f;
    UiNode nodes[49];
    for (UiNode& n : nodes) node_init(&n, 2);
    f.ctx.now = 1000;
    // The table holds 48 values. Node i takes slot i, which leaves the 49th node without one.
    for (int i = 0; i < 48; ++i) anim_f64(&f.ctx, &nodes[i], 1, 100, 1);
    EXPECT_EQ(f.host->value_count, 48u);
    f.ctx.now = 2999;  // every slot used within the last 2 s
    // Using node 0 again renews its slot, so at 3001 it is 2 ms old while node 1 is 2001 ms old.
    anim_f64(&f.ctx, &nodes[0], 1, 100, 1);
    EXPECT_EQ(anim_f64(&f.ctx, &nodes[48], 1, 100, 3), 3);
    EXPECT_EQ(anim_f64(&f.ctx, &nodes[48], 1, 100, 4), 4);  // still no slot: no animation
    EXPECT_FALSE(anim_host_redraw_requested(f.host.get()));
    EXPECT_EQ(anim_value_slot(f.host.get(), 2999, &nodes[48], 1), nullptr);
    // At 3001 the slots last used at 1000 are idle; the oldest one (node 1) is taken.
    AnimValue* v = anim_value_slot(f.host.get(), 3001, &nodes[48], 1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v, &f.host->values[1]);
    EXPECT_EQ(f.host->value_keys[1], &nodes[48]);
    // Properties are separate slots of the same node.
    EXPECT_NE(anim_value_slot(f.host.get(), 3001, &nodes[48], 2), v);
}

// Key hook that ignores the node and returns the user pointer, so all nodes asked for through a
// keyed getter share one key and thus one slot per property.
const void* map_to_user(void* user, const UiNode*) {
    return user;
}

TEST(AnimSlots, KeyHookSharesSlotsAndScopesDamage) {
    Fixture f;
    UiNode a, b;
    node_init(&a, 2);
    node_init(&b, 2);
    int shared = 0;
    f.host->key_hook = {map_to_user, &shared, 1};
    anim_f64_keyed(&f.ctx, &a, 1, 100, 1);
    EXPECT_EQ(anim_f64_keyed(&f.ctx, &b, 1, 100, 1), 1);
    EXPECT_EQ(f.host->value_count, 1u);
    EXPECT_EQ(f.host->value_keys[0], &shared);
    anim_f64(&f.ctx, &a, 1, 100, 1);  // the unkeyed getter uses the node itself
    EXPECT_EQ(f.host->value_count, 2u);

    anim_scope_begin(&f.ctx, 10, 20, 30, 40);
    // The shared slot was settled at 1, so the target 2 starts a run. Its redraw request is made
    // while the scope is open and so marks only the rectangle from (10, 20) to (30, 40).
    anim_f64_keyed(&f.ctx, &b, 1, 100, 2);  // starts running inside the scope
    anim_scope_end(&f.ctx);
    EXPECT_TRUE(anim_host_partial(f.host.get()));
    ASSERT_EQ(anim_host_damage(f.host.get())->count, 1u);
    EXPECT_EQ(anim_host_damage(f.host.get())->x0[0], 10);
    EXPECT_EQ(anim_host_damage(f.host.get())->y1[0], 40);
    EXPECT_FALSE(f.host->full_redraw);
    anim_f64_keyed(&f.ctx, &b, 1, 100, 3);  // outside a scope: everything
    EXPECT_FALSE(anim_host_partial(f.host.get()));
}

// Makes a node with no interaction state set. The host uses the address as key, so the node must
// be in its final place before it is passed on.
UiNode button(std::int32_t kind = 2) {
    UiNode n;
    node_init(&n, kind);
    return n;
}

TEST(Transition, SettlesAtOnceThenEasesTowardANewState) {
    Fixture f;
    UiNode n = button();
    // The first call has no earlier state to ease from: it writes the resting look into the node's
    // style at once and returns false. The mask shows which four properties it takes over.
    EXPECT_FALSE(anim_widget_transition(f.host.get(), &f.ctx, &n, 1000));
    EXPECT_EQ(f.host->slot_count, 1u);
    const Style* st = node_style(&n);
    EXPECT_EQ(st->bg, 0xEEEEEEu);    // palette 3 as a literal colour
    EXPECT_EQ(st->radius, 4);        // metric 2
    EXPECT_EQ(st->border_width, 1);  // metric 4
    EXPECT_EQ(st->opacity, 255);
    EXPECT_EQ(st->mask, STYLE_BG | STYLE_RADIUS | STYLE_BORDER_WIDTH | STYLE_OPACITY);

    node_set_hover(&n, true);
    EXPECT_TRUE(anim_widget_transition(f.host.get(), &f.ctx, &n, 1000));
    EXPECT_TRUE(f.host->redraw_requested);
    EXPECT_TRUE(f.host->full_redraw);
    EXPECT_EQ(node_style(&n)->bg, 0xEEEEEEu);  // progress 0
    // 60 of 120 ms is x = 0.5, where the EASE_OUT preset gives 0.6846, so the radius is 4 + 2 *
    // 0.6846 = 5.37.
    EXPECT_TRUE(anim_widget_transition(f.host.get(), &f.ctx, &n, 1060));
    EXPECT_EQ(node_style(&n)->radius, 5);  // 4 + 2 x 0.68, rounded
    const std::uint32_t mid = node_style(&n)->bg & 0xFF;
    EXPECT_LT(mid, 0xEEu);
    EXPECT_GT(mid, 0xE6u);
    // The call that reaches the target still returns true; only the next one returns false. A
    // settled anim_f64 differs: it requests no redraw on arrival.
    EXPECT_TRUE(anim_widget_transition(f.host.get(), &f.ctx, &n, 1120));
    EXPECT_EQ(node_style(&n)->bg, 0xE6E6E6u);  // palette 4
    EXPECT_EQ(node_style(&n)->radius, 6);
    EXPECT_FALSE(anim_widget_transition(f.host.get(), &f.ctx, &n, 1200));

    node_set_hover(&n, false);
    node_set_focused(&n, true);
    anim_widget_transition(f.host.get(), &f.ctx, &n, 2000);
    EXPECT_TRUE(anim_widget_transition(f.host.get(), &f.ctx, &n, 2120));
    EXPECT_EQ(node_style(&n)->border_width, 3);  // metric 4 + metric 5
    EXPECT_EQ(node_style(&n)->radius, 4);
    // Focus is still set here, so this also shows that pressed takes precedence over focused for
    // background and radius.
    node_set_pressed(&n, true);
    anim_widget_transition(f.host.get(), &f.ctx, &n, 3000);
    anim_widget_transition(f.host.get(), &f.ctx, &n, 3200);
    EXPECT_EQ(node_style(&n)->radius, 2);
    EXPECT_EQ(node_style(&n)->bg, 0xDCDCDCu);  // palette 5
    EXPECT_EQ(f.host->transitions[0].to[4], 1);
}

TEST(Transition, UsesTheNodesOwnStyleAndStateDurations) {
    Fixture f;
    f.host->state_durations[UI_STATE_HOVER] = 240;
    UiNode n = button(19);
    Style s;
    style_init(&s);
    style_with_radius(&s, &s, 10);
    style_with_bg(&s, &s, style_rgb(0x204060));
    node_set_style(&n, &s);
    // The hover slot sets only a background, so the other hover values still have to be derived
    // from the node's own style.
    StateStyle hover;
    style_state_init(&hover);
    style_state_with_bg(&hover, &hover, style_rgb(0x406080));
    style_set_state_slot(node_style_block(&n), UI_STATE_HOVER, &hover);
    anim_widget_transition(f.host.get(), &f.ctx, &n, 0);
    EXPECT_EQ(node_style(&n)->bg, 0x204060u);
    EXPECT_EQ(node_style(&n)->radius, 10);
    node_set_hover(&n, true);
    anim_widget_transition(f.host.get(), &f.ctx, &n, 0);
    // With the usual 120 ms the target would already be reached here, so this check proves that
    // the hover duration is used.
    anim_widget_transition(f.host.get(), &f.ctx, &n, 120);
    EXPECT_NE(node_style(&n)->bg, 0x406080u);  // 240 ms for hover: halfway
    anim_widget_transition(f.host.get(), &f.ctx, &n, 240);
    EXPECT_EQ(node_style(&n)->bg, 0x406080u);
    // Hover adds 2 to the node's own 10, as it added 2 to the default 4. The sum does not grow
    // over repeated calls, although each one writes the style.
    EXPECT_EQ(node_style(&n)->radius, 12);
}

TEST(Transition, HeadStartAndOklabAndNoneBackground) {
    Fixture f;
    f.host->head_start = 60;
    f.host->oklab = 1;
    UiNode n = button();
    anim_widget_transition(f.host.get(), &f.ctx, &n, 0);
    EXPECT_EQ(f.host->transitions[0].oklab, 1);
    node_set_hover(&n, true);
    anim_widget_transition(f.host.get(), &f.ctx, &n, 1000);
    // The start is moved back to 1000 - 60 = 940, so the first frame already shows 60 ms of
    // movement instead of the resting look.
    EXPECT_EQ(f.host->transitions[0].start, 940);  // from rest with a head start

    // A switch has no default background: the target colour is 0.
    UiNode sw = button(3);
    anim_widget_transition(f.host.get(), &f.ctx, &sw, 0);
    EXPECT_EQ(f.host->transitions[1].to_colour, 0u);
    EXPECT_EQ(node_style(&sw)->opacity, 0);
}

TEST(Transition, RefusesOtherKindsAndAFullTable) {
    Fixture f;
    // These kinds are turned away before a slot is taken, as the count of 0 afterwards confirms.
    for (std::int32_t k : {0, 1, 4, 5, 7, 10, 12, 20, 22}) {
        UiNode n = button(k);
        EXPECT_FALSE(anim_widget_transition(f.host.get(), &f.ctx, &n, 0)) << k;
    }
    EXPECT_EQ(f.host->slot_count, 0u);
    UiNode n = button();
    EXPECT_FALSE(anim_widget_transition(f.host.get(), nullptr, &n, 0));
    EXPECT_FALSE(anim_widget_transition(f.host.get(), &f.ctx, nullptr, 0));

    UiNode nodes[33];
    // All nodes are filled in before the first call, because their addresses in this array become
    // the slot keys.
    for (UiNode& m : nodes) m = button();
    for (int i = 0; i < 32; ++i) anim_widget_transition(f.host.get(), &f.ctx, &nodes[i], 1000);
    EXPECT_EQ(f.host->slot_count, 32u);
    node_set_hover(&nodes[32], true);
    // The slots were used 1500 ms ago, so none is idle yet and the hovered node keeps an empty
    // style mask.
    EXPECT_FALSE(anim_widget_transition(f.host.get(), &f.ctx, &nodes[32], 2500));
    EXPECT_EQ(node_style(&nodes[32])->mask, 0u);  // untouched
    // Once the others are idle for 2 s, the least recently used slot is reused.
    anim_widget_transition(f.host.get(), &f.ctx, &nodes[32], 3001);
    EXPECT_EQ(f.host->slot_keys[0], &nodes[32]);
}

TEST(Transition, Setters) {
    AnimTransition t;
    // A fresh transition starts and ends at the same values with progress 1, so it is at rest
    // until a new target arrives.
    anim_transition_init(&t, 1, 0xFF112233, 4, 1, 1);
    EXPECT_EQ(t.duration, 120);
    EXPECT_EQ(t.progress, 1);
    EXPECT_EQ(t.from[0], 4);
    EXPECT_EQ(t.to[2], 1);
    EXPECT_EQ(t.from[3], 0);
    EXPECT_EQ(t.easing.type, EASE_OUT);
    // The duration is kept at 1 or more, so dividing elapsed time by it is always defined. State
    // durations may be 0, and negative ones become 0.
    anim_transition_set_duration(&t, 0);
    EXPECT_EQ(t.duration, 1);
    anim_transition_set_duration(&t, -5);
    EXPECT_EQ(t.duration, 1);
    anim_transition_set_duration(&t, 90);
    EXPECT_EQ(t.duration, 90);
    anim_transition_set_state_duration(&t, 2, -7);
    EXPECT_EQ(t.state_durations[2], 0);
    anim_transition_set_state_duration(&t, 5, 70);
    EXPECT_EQ(t.state_durations[5], 70);
    // Valid state indices are 0 to 5. Others are ignored, and -1 must not end up in entry 0.
    anim_transition_set_state_duration(&t, 6, 70);
    anim_transition_set_state_duration(&t, -1, 70);
    EXPECT_EQ(t.state_durations[0], 0);
    const Easing lin = ease_init();
    anim_transition_set_easing(&t, &lin);
    EXPECT_EQ(t.easing.type, EASE_LINEAR);
    anim_transition_set_oklab(&t, 1);
    EXPECT_EQ(t.oklab, 1);
}

}  // namespace
