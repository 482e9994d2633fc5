// Colour engine and theme roles: fixed-point colour science, ramps, the accent choice in
// light, dark and high-contrast modes, the role table, overrides and the double bank.
#include <cstring>
#include <vector>

#include "tests/wlib_theme/fixture.h"

namespace {

// Every test starts from the default palette, role map, metrics and configuration, with nothing
// published yet. A test changes the configuration or palette first and then calls apply, which
// turns those inputs into tokens and roles.
class ColourTest : public ThemeRootTest {
  protected:
    // Stops short of theme_apply on purpose: RolesReadZeroBeforeFirstPublish needs generation 0
    // and empty roles, so adding an apply here would break it.
    void SetUp() override {
        ThemeRootTest::SetUp();
        boot();
        theme_palette_defaults();
        theme_role_map_init();
        theme_metric_defaults();
        theme_conf_reset();
    }
    // Applies the default palette in a fixed mode (0 light, 1 dark).
    void apply(std::uint64_t mode, bool high_contrast = false) {
        // Only mode and contrast are written, and both before theme_apply reads them. Other edits
        // a test made earlier, such as an accent override or grey neutrals, stay in force; nothing
        // is reset to defaults here.
        theme_conf()->mode = mode;
        theme_palette()->contrast = high_contrast ? 1 : 0;
        theme_apply();
    }
    // Looks tokens up by name, so the tests do not depend on the order of the token table.
    static std::uint64_t tok(const char* name) {
        for (std::uint64_t t = 0; t < THEME_TOKEN_COUNT; ++t)
            if (std::strcmp(theme_token_name(t), name) == 0) return theme_token(t);
        // ADD_FAILURE records the failure without leaving the function, which FAIL could not do
        // here because it needs a void return. The test then goes on with colour 0.
        ADD_FAILURE() << "no token " << name;
        return 0;
    }
};

TEST_F(ColourTest, FixedPointScience) {
    // White comes out 3 units below 2^24, the scale of the linear check below. In that check 10 *
    // 2^24 / 255 truncates to 657930, and dividing by 12.92 gives 50923.
    EXPECT_EQ(theme_srgb_linear(255), 16777213u);
    EXPECT_EQ(theme_srgb_linear(0), 0u);
    // Linear segment: v / 12.92.
    EXPECT_EQ(theme_srgb_linear(10), (10ull * 16777216 / 255) * 10000 / 129200);
    // Contrast is the ratio times 100, so 21:1 reads 2100 and two equal colours read 100. The
    // order of the arguments does not matter.
    EXPECT_EQ(theme_contrast(0xFFFFFF, 0x000000), 2100u);
    EXPECT_EQ(theme_contrast(0x000000, 0xFFFFFF), 2100u);
    EXPECT_EQ(theme_contrast(0x2563EB, 0x2563EB), 100u);
    EXPECT_EQ(theme_fifth_root(0), 0u);
    EXPECT_EQ(theme_fifth_root(THEME_FX_ONE), THEME_FX_ONE);
    // 32^(1/5) = 2, within a unit of the last place.
    const std::uint64_t two = theme_fifth_root(32 * THEME_FX_ONE);
    // The values are unsigned, so the smaller is taken from the larger; a plain difference would
    // wrap to a huge number when the root falls just under 2.
    EXPECT_LE(two > 2 * THEME_FX_ONE ? two - 2 * THEME_FX_ONE : 2 * THEME_FX_ONE - two, 1u);
    EXPECT_EQ(theme_fx_mul(THEME_FX_ONE / 2, THEME_FX_ONE / 2), THEME_FX_ONE / 4);
}

TEST_F(ColourTest, MixAndDefaultAccentRamp) {
    // The third argument is the percentage of the second colour, and each channel truncates. Red:
    // (37 * 12 + 255 * 88) / 100 = 228.84, which becomes 228 = 0xE4.
    EXPECT_EQ(theme_mix(0x2563EB, 0xFFFFFF, 88), 0xE4ECFCu);
    EXPECT_EQ(theme_mix(0x2563EB, 0x000000, 0), 0x2563EBu);
    EXPECT_EQ(theme_mix(0x2563EB, 0x000000, 100), 0x000000u);
    theme_ramp_build(0, 0x2563EB);
    // Shade 5 is the base colour itself. Lower shades move towards white and higher ones towards
    // black: shade 8 is half black, so red 37 becomes 18 = 0x12.
    const std::uint64_t want[9] = {0xE4ECFC, 0xCAD9FA, 0xA7C0F7, 0x779EF2, 0x4C7FEE,
                                   0x2563EB, 0x1F53C5, 0x18429D, 0x123175};
    for (std::uint64_t i = 0; i < 9; ++i)
        EXPECT_EQ(hex6(theme_ramp_shade(0, i)), hex6(want[i])) << "shade " << i;
    // Nine shades end at index 8. A shade or ramp index out of range reads 0.
    EXPECT_EQ(theme_ramp_shade(0, 9), 0u);
    EXPECT_EQ(theme_ramp_shade(4, 0), 0u);
}

TEST_F(ColourTest, BestTextAndShadeSteps) {
    EXPECT_EQ(theme_best_text(0xFFFFFF), 0x000000u);
    EXPECT_EQ(theme_best_text(0x000000), 0xFFFFFFu);
    EXPECT_EQ(theme_text_on(0x2563EB), 0xFFFFFFu);
    struct Case {
        std::uint64_t base;
        bool light;
        std::uint64_t d, side, want;
    };
    // In light mode side 0 steps to higher, darker shades and side 1 to lower ones; dark mode
    // swaps the two. From 5 in light mode, d=2 gives 7 or 3. A result of 9 means no shade: the
    // step left the ramp, or it was side 1 at distance 0, which would only repeat the base.
    const Case cases[] = {
        {5, true, 0, 0, 5},  {5, true, 0, 1, 9},  {5, true, 2, 0, 7},  {5, true, 2, 1, 3},
        {5, true, 4, 0, 9},  {5, true, 5, 1, 0},  {5, true, 6, 1, 9},  {3, false, 1, 0, 2},
        {3, false, 1, 1, 4}, {3, false, 4, 0, 9}, {3, false, 5, 1, 8}, {3, false, 6, 1, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(theme_shade_step(c.base, c.light, c.d, c.side), c.want)
            << c.base << " light=" << c.light << " d=" << c.d << " side=" << c.side;
}

TEST_F(ColourTest, LightModeDefaults) {
    apply(0);
    EXPECT_FALSE(theme_is_dark());
    EXPECT_EQ(hex6(tok("accent")), hex6(0x2563EB));
    EXPECT_EQ(hex6(tok("on-accent")), hex6(0xFFFFFF));
    // Hover and pressed equal the accent mixed with 12 and 26 percent black: red 37 * 88 / 100 =
    // 32 = 0x20, and 37 * 74 / 100 = 27 = 0x1B.
    EXPECT_EQ(hex6(tok("accent-hover")), hex6(0x2057CE));
    EXPECT_EQ(hex6(tok("accent-pressed")), hex6(0x1B49AD));
    EXPECT_EQ(hex6(tok("accent-disabled")), hex6(0xAEC5F6));
    // This is shade 8, the darkest of the default accent ramp.
    EXPECT_EQ(hex6(tok("border-focus")), hex6(0x123175));
    EXPECT_EQ(hex6(tok("selection")), hex6(0xCFDCFA));
    EXPECT_EQ(hex6(tok("on-selection")), hex6(0x0F172A));
    EXPECT_EQ(hex6(tok("danger")), hex6(0xDC2626));
    EXPECT_EQ(hex6(tok("warning")), hex6(0xB45309));
    EXPECT_EQ(hex6(tok("success")), hex6(0x15803D));
    EXPECT_EQ(hex6(tok("surface")), hex6(0xF8FAFC));
    EXPECT_EQ(hex6(tok("control-hover")), hex6(theme_mix(0xE2E8F0, 0x0F172A, 6)));
    EXPECT_EQ(hex6(tok("overlay")), hex6(0xFFFFFF));
}

TEST_F(ColourTest, DarkModeDefaults) {
    apply(1);
    EXPECT_TRUE(theme_is_dark());
    EXPECT_EQ(hex6(tok("surface")), hex6(0x0F172A));
    // Dark mode settles on shade 3 of the same ramp instead of the base. That shade is light
    // enough for the text on it to turn black.
    EXPECT_EQ(hex6(tok("accent")), hex6(0x779EF2));
    EXPECT_EQ(hex6(tok("on-accent")), hex6(0x000000));
    // Hover mixes in 8 percent white here, while the light-mode control hover mixes in 6 percent
    // of the dark text colour.
    EXPECT_EQ(hex6(tok("surface-hover")), hex6(theme_mix(0x1E293B, 0xFFFFFF, 8)));
    EXPECT_EQ(hex6(tok("text-primary")), hex6(0xF8FAFC));
}

TEST_F(ColourTest, HighContrastLight) {
    apply(0, true);
    // Shade 7, two steps darker than the base at 5. The loop below shows why the nearer shades are
    // passed over.
    EXPECT_EQ(hex6(tok("accent")), hex6(0x18429D));
    EXPECT_EQ(tok("selection"), tok("accent"));
    EXPECT_EQ(tok("on-selection"), tok("on-accent"));
    EXPECT_EQ(hex6(tok("surface")), hex6(0xFFFFFF));
    EXPECT_EQ(hex6(tok("text-secondary")), hex6(0x000000));
    // Every shade before distance 2 fails the high-contrast thresholds.
    for (std::uint64_t k : {4ull, 5ull, 6ull}) {
        const std::uint64_t shade = theme_ramp_shade(0, k);
        std::uint64_t text = 0;
        // Only the text colour is wanted, so the other two outputs are passed as null.
        theme_accent_companions(shade, &text, nullptr, nullptr);
        // A shade has to meet both limits, 7:1 with its text and 4.5:1 with the white surface, so
        // failing either one rules it out.
        EXPECT_FALSE(theme_contrast(text, shade) >= 700 && theme_contrast(shade, 0xFFFFFF) >= 450)
            << "shade " << k;
    }
}

TEST_F(ColourTest, AllRolesTakeTheirTokens) {
    apply(0);
    struct Row {
        const char* role;
        const char* alias;
        const char* token;
    };
    // The position of a row is the role's index, so the order matters as much as the names. Rows 0
    // to 17 have a short alias and the rest have none.
    const Row rows[41] = {
        {"window-bg", "bg", "surface"},
        {"window-text", "fg", "text-primary"},
        {"text-muted", "dim", "text-secondary"},
        {"panel-bg", "panel", "surface-raised"},
        {"button-face", "btn", "control"},
        {"button-hover", "btnhi", "control-hover"},
        {"button-pressed", "btndn", "control-pressed"},
        {"border", "line", "border"},
        {"select-bg", "sel", "selection"},
        {"select-text", "selfg", "on-selection"},
        {"focus-ring", "focus", "border-focus"},
        {"input-bg", "entry", "field"},
        {"header-bg", "head", "surface-hover"},
        {"scroll-track", "scroll", "surface-sunken"},
        {"scroll-thumb", "thumb", "border-strong"},
        {"accent", "accent", "accent"},
        {"dialog-bg", "dlg", "overlay"},
        {"menu-bg", "menu", "overlay"},
        {"titlebar-bg", nullptr, "accent"},
        {"titlebar-text", nullptr, "on-accent"},
        {"titlebar-off-bg", nullptr, "surface-raised"},
        {"titlebar-off-text", nullptr, "text-secondary"},
        {"window-frame", nullptr, "border-strong"},
        {"taskbar-bg", nullptr, "surface-raised"},
        {"taskbar-text", nullptr, "text-primary"},
        {"taskbar-active", nullptr, "accent"},
        {"desktop-top", nullptr, "surface-sunken"},
        {"desktop-bottom", nullptr, "surface"},
        {"button-text", nullptr, "text-primary"},
        {"button-disabled-text", nullptr, "text-disabled"},
        {"input-text", nullptr, "text-primary"},
        {"input-border", nullptr, "border-strong"},
        {"list-bg", nullptr, "field"},
        {"menu-text", nullptr, "text-primary"},
        {"shadow", nullptr, "shadow"},
        {"danger", nullptr, "danger"},
        {"warning", nullptr, "warning"},
        {"success", nullptr, "success"},
        {"on-accent", nullptr, "on-accent"},
        {"accent-hover", nullptr, "accent-hover"},
        {"accent-pressed", nullptr, "accent-pressed"},
    };
    for (std::uint64_t r = 0; r < 41; ++r) {
        EXPECT_STREQ(theme_role_name(r), rows[r].role);
        EXPECT_EQ(theme_role_index(rows[r].role, std::strlen(rows[r].role)), r);
        if (rows[r].alias) {
            EXPECT_STREQ(theme_role_alias(r), rows[r].alias);
            EXPECT_EQ(theme_role_index(rows[r].alias, std::strlen(rows[r].alias)), r);
        }
        // Compared with the live token rather than a fixed colour, so this tests the mapping and
        // leaves the colour values to the mode tests.
        EXPECT_EQ(hex6(theme_role(r)), hex6(tok(rows[r].token))) << rows[r].role;
    }
    EXPECT_EQ(theme_role_alias(18), nullptr);
}

TEST_F(ColourTest, RoleIndexAndRangeEnds) {
    struct Case {
        const char* name;
        std::uint64_t want;
    };
    // 41 is the number of roles and also the answer for an unknown name. Matching is
    // case-sensitive and covers the whole name, so "Bg", "b" and "window-bgx" all miss.
    const Case cases[] = {{"bg", 0},         {"accent", 15},     {"menu", 17},
                          {"menu-text", 33}, {"Bg", 41},         {"", 41},
                          {"b", 41},         {"window-bgx", 41}, {"accent-pressed", 40}};
    for (const Case& c : cases)
        EXPECT_EQ(theme_role_index(c.name, std::strlen(c.name)), c.want) << c.name;
    // A length shorter than the name's does not match a prefix.
    EXPECT_EQ(theme_role_index("window-bg", 6), 41u);
    // The length bounds the comparison, so a key can be matched in place inside "mode=x" without a
    // terminator after it.
    EXPECT_TRUE(theme_key_eq("mode=x", 4, "mode"));
    EXPECT_FALSE(theme_key_eq("mod", 3, "mode"));
    apply(0);
    EXPECT_EQ(theme_role(41), 0u);
    EXPECT_EQ(theme_role_current(41), 0u);
    EXPECT_EQ(theme_token(27), 0u);
    // 26 is the last token index, which pins the end of the table from both sides.
    EXPECT_NE(theme_token(26), 0u);
}

TEST_F(ColourTest, RolesReadZeroBeforeFirstPublish) {
    for (std::uint64_t r = 0; r < 41; ++r) EXPECT_EQ(theme_role(r), 0u);
    EXPECT_EQ(theme_generation(), 0u);
}

TEST_F(ColourTest, OverrideWinsAtNextPublish) {
    apply(0);
    const std::uint64_t before = theme_role(1);
    theme_override_set(1, 0x123456);
    EXPECT_EQ(theme_role(1), before);  // not before the publish
    theme_publish();
    EXPECT_EQ(theme_role(1), 0x123456u);
    // Clearing behaves like setting: the old colour returns only with the next publish.
    theme_overrides_clear();
    theme_publish();
    EXPECT_EQ(theme_role(1), before);
    theme_override_set(41, 0x111111);  // out of range: ignored
    theme_publish();
    EXPECT_EQ(theme_role(41), 0u);
}

TEST_F(ColourTest, SnapshotHoldsAcrossOnePublish) {
    apply(0);
    const std::uint64_t light_bg = theme_role(0);
    // From here theme_role keeps reading the bank that was current at this point, while
    // theme_role_current follows the newest publish. Ending the snapshot moves theme_role on and
    // returns whether a publish happened in between.
    const std::uint64_t gen = theme_snapshot_begin();
    EXPECT_EQ(gen, theme_generation());
    apply(1);
    EXPECT_EQ(theme_role(0), light_bg);
    EXPECT_EQ(hex6(theme_role_current(0)), hex6(0x0F172A));
    EXPECT_TRUE(theme_snapshot_end());
    EXPECT_EQ(hex6(theme_role(0)), hex6(0x0F172A));
    // Without a publish in between, the end reports no change.
    theme_snapshot_begin();
    EXPECT_FALSE(theme_snapshot_end());
    // Banks alternate and the generation counts publishes.
    const std::uint64_t g0 = theme_generation();
    // Nothing changed before these two calls, yet each still counts, so the generation tracks
    // publishes and not colour changes.
    theme_publish();
    theme_publish();
    EXPECT_EQ(theme_generation(), g0 + 2);
}

TEST_F(ColourTest, SelectTextFallsBackToBlackOrWhite) {
    apply(0);
    // Roles 8 and 9 are the selection background and text. The default pair is readable, so role 9
    // is returned as it is.
    EXPECT_EQ(theme_select_text(), theme_role(9));
    // A selected-text colour too close to its background: black or white instead.
    theme_override_set(8, 0xCFDCFA);
    theme_override_set(9, 0xCFDCFA);
    theme_publish();
    EXPECT_EQ(theme_select_text(), 0x000000u);
    theme_override_set(8, 0x18429D);
    theme_override_set(9, 0x18429D);
    theme_publish();
    EXPECT_EQ(theme_select_text(), 0xFFFFFFu);
}

TEST_F(ColourTest, AccentOverrideAndBlack) {
    // Set before apply, because apply rebuilds the accent ramp from it; the override then appears
    // as shade 5.
    theme_conf()->accent_override = 0x15803D;
    apply(0);
    EXPECT_EQ(hex6(theme_ramp_shade(0, 5)), hex6(0x15803D));
    theme_conf()->accent_override = THEME_ACCENT_BLACK;
    apply(0);
    EXPECT_EQ(theme_ramp_shade(0, 5), 0x000000u);
    // The lighter shades are still derived from black: 255 * 88 / 100 = 224, so shade 0 is
    // 0xE0E0E0.
    EXPECT_EQ(theme_ramp_shade(0, 0), theme_mix(0, 0xFFFFFF, 88));
}

TEST_F(ColourTest, NoShadePassesFallsBackToScore) {
    // A palette whose every neutral is mid grey: no accent shade reaches 4.5:1 against
    // the surface and its text at once, so the best score wins.
    for (std::uint64_t& n : theme_palette()->neutral) n = 0x808080;
    theme_palette()->accent = 0x808080;
    apply(0);
    // Recomputes the expected choice independently. Each shade scores its text contrast against
    // 4.5:1 plus its contrast with the grey surface against 3:1, both as percentages.
    std::uint64_t best = 0, best_k = 0;
    for (std::uint64_t k = 0; k < 9; ++k) {
        const std::uint64_t s = theme_ramp_shade(0, k);
        std::uint64_t a = theme_contrast(theme_best_text(s), s) * 100 / 450;
        std::uint64_t b = theme_contrast(s, 0x808080) * 100 / 300;
        // Each part is capped at 100, so a surplus in one cannot make up for a shortfall in the
        // other: a text contrast of 500 would score 111 and counts as 100.
        a = a > 100 ? 100 : a;
        b = b > 100 ? 100 : b;
        // Shade 0 seeds the search, and the strict comparison keeps the lowest index when scores
        // tie.
        if (k == 0 || a + b > best) {
            best = a + b;
            best_k = k;
        }
    }
    EXPECT_EQ(hex6(tok("accent")), hex6(theme_ramp_shade(0, best_k)));
}

}  // namespace
