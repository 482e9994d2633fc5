// Theme files and theme values: the line format, each file type's keys, the value parsers,
// the chunked reader and the theme values with their scaling.
#include <cstring>
#include <string>

#include "tests/wlib_theme/fixture.h"

namespace {

// Boots the simulated kernel and then puts the theme state back to defaults before each test. The
// state is global and shared by the parser and the getters, so a test parses text and reads the
// effect through theme_conf(), theme_value() or theme_palette().
class ConfTest : public ThemeRootTest {
  protected:
    void SetUp() override {
        ThemeRootTest::SetUp();
        boot();
        reset();
    }
    // Can be called between the rows of a table as well as from SetUp(), so that one row's
    // accepted values don't show up in the next row's checks.
    static void reset() {
        theme_palette_defaults();
        theme_role_map_init();
        theme_metric_defaults();
        theme_conf_reset();
        theme_overrides_clear();
    }
    // The result is the number of accepted lines, which is how the tests tell a refused line from
    // an accepted one that changed nothing.
    static std::uint64_t parse(const std::string& text, std::uint64_t type) {
        return theme_conf_parse(text.data(), text.size(), type);
    }
};

std::uint64_t pu(const char* s) {
    return theme_parse_uint(s, std::strlen(s));
}
std::uint64_t pc(const char* s) {
    return theme_parse_colour(s, std::strlen(s));
}
std::uint64_t ph(const char* s) {
    return theme_parse_hhmm(s, std::strlen(s));
}

// The whole text has to be decimal digits: a sign, a space at either end or a trailing letter
// refuses all of it. Leading zeros are allowed, so 007 gives 7. The range ends at 4294967294, one
// below the 32-bit maximum.
TEST(ThemeParsers, Uint) {
    struct Case {
        const char* text;
        std::uint64_t want;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {"4294967294", 4294967294u},
        {"4294967295", THEME_BAD},
        {"4294967296", THEME_BAD},
        // Would wrap to 100 in 64 bits: still bad.
        {"18446744073709551716", THEME_BAD},
        {"99999999999999999999999999999999", THEME_BAD},
        {"", THEME_BAD},
        {"+1", THEME_BAD},
        {"-1", THEME_BAD},
        {" 1", THEME_BAD},
        {"1 ", THEME_BAD},
        {"1a", THEME_BAD},
    };
    for (const Case& c : cases) EXPECT_EQ(pu(c.text), c.want) << '"' << c.text << '"';
}

TEST(ThemeParsers, ColourHhmmShadeAndHex) {
    // A colour is exactly six hex digits in either case, with no '#' in front. Five or seven
    // digits are refused and not padded or cut.
    EXPECT_EQ(pc("2563eb"), 0x2563EBu);
    EXPECT_EQ(pc("2563EB"), 0x2563EBu);
    EXPECT_EQ(pc("000000"), 0u);
    for (const char* bad : {"#2563eb", "2563e", "2563ebb", "2563eg", "", " 2563e"})
        EXPECT_EQ(pc(bad), THEME_BAD) << bad;
    EXPECT_EQ(theme_hex_digit('a'), 10u);
    EXPECT_EQ(theme_hex_digit('F'), 15u);
    // 16 is one past the largest digit value, so a caller can detect a bad character with a single
    // comparison.
    EXPECT_EQ(theme_hex_digit('g'), 16u);

    struct Case {
        const char* text;
        std::uint64_t want;
    };
    // The result is hours * 60 + minutes: 7:05 gives 7 * 60 + 5 = 425. An empty hour part counts
    // as 0, so :30 gives 30, but an empty minute part is refused. Minutes may have one digit,
    // which makes 7:5 the same as 7:05.
    const Case times[] = {{"7:05", 425},        {":30", 30},         {"23:59", 1439},
                          {"0:0", 0},           {"7:5", 425},        {"24:00", THEME_BAD},
                          {"7:", THEME_BAD},    {"7", THEME_BAD},    {"7:60", THEME_BAD},
                          {"1:2:3", THEME_BAD}, {"7:0a", THEME_BAD}, {"", THEME_BAD},
                          {":", THEME_BAD},     {" 7:05", THEME_BAD}};
    for (const Case& c : times) EXPECT_EQ(ph(c.text), c.want) << '"' << c.text << '"';

    // A step's position in this list is also its index in the palette's neutral array, for example
    // 11 for 950. A step that isn't listed gives 13, one past the last index, so it must be
    // checked before it is used as an index.
    const std::uint64_t steps[] = {0, 50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 950, 1000};
    for (std::uint64_t k = 0; k < 13; ++k) EXPECT_EQ(theme_shade_index(steps[k]), k);
    EXPECT_EQ(theme_shade_index(550), 13u);
    EXPECT_EQ(theme_shade_index(1), 13u);
}

TEST(ThemeParsers, NamesAndPaths) {
    char dst[8];
    // The capacity includes the terminating null, so 8 bytes keep seven letters and the rest is
    // cut.
    theme_copy_name(dst, "abcdefghij", 10, sizeof dst);
    EXPECT_STREQ(dst, "abcdefg");
    char path[16];
    // The folder takes 7 characters and longname takes 8, which with the null fills the 16 bytes
    // exactly. With longername the last two letters are lost, and the path stays terminated.
    theme_path_join("/etc/x/", "longname", path, sizeof path);
    EXPECT_STREQ(path, "/etc/x/longname");
    theme_path_join("/etc/x/", "longername", path, sizeof path);
    EXPECT_STREQ(path, "/etc/x/longerna");
    EXPECT_TRUE(theme_name_ok("midnight", 8));
    EXPECT_TRUE(theme_name_ok("a.b", 3));
    // A name gets joined onto a folder, so a slash or two dots in a row, which could lead out of
    // that folder, are refused. A single dot is fine, and 31 characters is the longest name
    // accepted.
    EXPECT_FALSE(theme_name_ok("a/b", 3));
    EXPECT_FALSE(theme_name_ok("..", 2));
    EXPECT_FALSE(theme_name_ok("x..y", 4));
    EXPECT_TRUE(theme_name_ok(std::string(31, 'n').c_str(), 31));
    EXPECT_FALSE(theme_name_ok(std::string(32, 'n').c_str(), 32));
}

TEST_F(ConfTest, LineFormat) {
    struct Case {
        const char* text;
        std::uint64_t accepted;
        std::uint64_t mode;  // theme.conf mode afterwards
    };
    // The count and the mode are separate checks because they can disagree: mode=Dark is counted
    // as accepted, yet the mode reads 2, its value after a reset. Trailing spaces, a carriage
    // return and a '#' comment are dropped from the value, and the last line needs no newline.
    const Case cases[] = {
        {"mode=dark", 1, 1},
        {"mode=light\n", 1, 0},
        {"mode=dark # evening look", 1, 1},
        {"mode=dark#x", 1, 1},
        {"mode=dark   \n", 1, 1},
        {"mode=dark\r\n", 1, 1},
        {"mode=light\r\nmode=dark\r\n", 2, 1},
        {"mode=Dark", 1, 2},
        {"mode = dark", 0, 2},  // key "mode " is unknown
        {"mode= dark", 1, 2},   // value " dark" is not "dark"
        {"# mode=dark\n\nmode=light\n", 1, 0},
        {"\n\n\n", 0, 2},
        {"noequals\nmode=dark", 1, 1},
        {"colour=blue\nfoo=bar\n", 0, 2},
        {"=dark", 0, 2},
        {"mode=dark\nmode", 1, 1},
    };
    for (const Case& c : cases) {
        // Without this, a mode set by the row before would hide that a line had no effect.
        reset();
        EXPECT_EQ(parse(c.text, THEME_FILE_CONF), c.accepted) << c.text;
        EXPECT_EQ(theme_conf()->mode, c.mode) << c.text;
    }
}

// There is no reset between the steps, so each check builds on what earlier lines left. This is
// how the test shows that a refused value keeps the old one, and it means the order of the steps
// matters.
TEST_F(ConfTest, ThemeConfKeys) {
    ThemeConf* conf = theme_conf();
    // A '#' prefix is refused by the key; in a line it starts a comment instead, and
    // the value is then empty.
    EXPECT_FALSE(theme_conf_key("accent", 6, "#2563eb", 7));
    EXPECT_EQ(conf->accent_override, 0u);
    // Stores a colour first, so that the 0 after the next line shows an empty value clearing the
    // override and not just leaving it unset.
    EXPECT_EQ(parse("accent=2563EB", THEME_FILE_CONF), 1u);
    EXPECT_EQ(parse("accent=#2563eb", THEME_FILE_CONF), 1u);
    EXPECT_EQ(conf->accent_override, 0u);
    EXPECT_EQ(parse("accent=2563EB", THEME_FILE_CONF), 1u);
    EXPECT_EQ(conf->accent_override, 0x2563EBu);
    EXPECT_EQ(parse("accent=", THEME_FILE_CONF), 1u);
    EXPECT_EQ(conf->accent_override, 0u);
    EXPECT_EQ(parse("accent=000000", THEME_FILE_CONF), 1u);
    // Since 0 stands for no override, a requested black is stored as THEME_ACCENT_BLACK to keep
    // the two apart.
    EXPECT_EQ(conf->accent_override, THEME_ACCENT_BLACK);

    // In theme.conf one radius sets values 0 to 3 together, and 40 is cut to the cap of 24. Text
    // that isn't a number is refused and leaves 24 in place.
    EXPECT_EQ(parse("radius=40", THEME_FILE_CONF), 1u);
    for (std::uint64_t i = 0; i < 4; ++i) EXPECT_EQ(theme_value(i), 24u);
    EXPECT_EQ(parse("radius=abc", THEME_FILE_CONF), 0u);
    EXPECT_EQ(theme_value(0), 24u);

    // The window opacity has a floor of 20, so 5 is raised to it. The stored amount takes effect
    // with strong; after the switch to subtle, theme_window_opacity() answers 100.
    EXPECT_EQ(parse("window_alpha=5\ntransparency=strong", THEME_FILE_CONF), 2u);
    EXPECT_EQ(theme_value(32), 20u);
    EXPECT_EQ(theme_window_opacity(), 20u);
    EXPECT_EQ(parse("transparency=subtle", THEME_FILE_CONF), 1u);
    EXPECT_EQ(theme_window_opacity(), 100u);
    EXPECT_EQ(parse("transparency=glassy", THEME_FILE_CONF), 1u);  // unchanged
    EXPECT_EQ(conf->transparency, 1u);
    // The taskbar opacity is cut from 250 to 100. With transparency off, theme_opacity_pick()
    // returns full opacity and neither of the two amounts offered.
    EXPECT_EQ(parse("transparency=off\ntaskbar_alpha=250", THEME_FILE_CONF), 2u);
    EXPECT_EQ(theme_value(31), 100u);
    EXPECT_EQ(theme_opacity_pick(40, 70), 100u);

    // 6:30 is 6 * 60 + 30 = 390 and 21:15 is 1275. The repeated light_start is out of range, so it
    // isn't counted and 390 stays.
    EXPECT_EQ(parse("light_start=6:30\ndark_start=21:15\nlight_start=25:00", THEME_FILE_CONF), 2u);
    EXPECT_EQ(conf->light_start, 390u);
    EXPECT_EQ(conf->dark_start, 1275u);

    // The number is reduced to a flag, so 3 reads back as 1. Text that isn't a number is refused,
    // and the 0 from the line before it remains.
    EXPECT_EQ(parse("aa_old=3", THEME_FILE_CONF), 1u);
    EXPECT_EQ(theme_aa_old(), 1u);
    EXPECT_EQ(parse("aa_old=0\naa_old=x", THEME_FILE_CONF), 1u);
    EXPECT_EQ(theme_aa_old(), 0u);

    // Accepted without effect, whatever the value.
    EXPECT_EQ(parse("shadow=on\nlift=500\ntilt=x\nswing=3\nblur=99\nblur_noise=1\nblur_tint=7",
                    THEME_FILE_CONF),
              7u);
    // Values 25 and 26 are lift and tilt. A shape file can set them, but the same keys in
    // theme.conf leave both at 0.
    EXPECT_EQ(theme_value(25), 0u);
    EXPECT_EQ(theme_value(26), 0u);
}

TEST_F(ConfTest, SchemeAndShapeNamesCannotLeaveTheirFolders) {
    ThemeConf* conf = theme_conf();
    EXPECT_EQ(parse("scheme=midnight\nshape=round\ndark_scheme=night", THEME_FILE_CONF), 3u);
    EXPECT_STREQ(conf->scheme, "midnight");
    EXPECT_STREQ(conf->shape, "round");
    EXPECT_STREQ(conf->dark_scheme, "night");
    reset();
    const std::string name31(31, 's'), name32(32, 's');
    EXPECT_EQ(parse("scheme=" + name31, THEME_FILE_CONF), 1u);
    EXPECT_EQ(std::string(conf->scheme), name31);
    const char* refused[] = {"scheme=../../etc/passwd", "scheme=sub/x", "shape=..",
                             "dark_scheme=/etc/theme", "shape=a..b"};
    // The names are emptied before each line, so an empty string afterwards shows that nothing was
    // stored, not even the part before a slash.
    for (const char* line : refused) {
        reset();
        EXPECT_EQ(parse(line, THEME_FILE_CONF), 0u) << line;
        EXPECT_STREQ(conf->scheme, "");
        EXPECT_STREQ(conf->shape, "");
        EXPECT_STREQ(conf->dark_scheme, "");
    }
    // Too long: refused, not cut down to another name.
    reset();
    EXPECT_EQ(parse("scheme=" + name32, THEME_FILE_CONF), 0u);
    EXPECT_STREQ(conf->scheme, "");
    // A refused name leaves an earlier accepted one.
    reset();
    EXPECT_EQ(parse("scheme=midnight\nscheme=../x", THEME_FILE_CONF), 1u);
    EXPECT_STREQ(conf->scheme, "midnight");
}

TEST_F(ConfTest, SchemeKeys) {
    SchemePalette* p = theme_palette();
    EXPECT_EQ(parse("name=Night\nshadow=x\nmode=dark\ncontrast=high", THEME_FILE_SCHEME), 4u);
    EXPECT_EQ(p->mode, 1u);
    EXPECT_EQ(p->contrast, 1u);
    // An unknown word sets mode and contrast back to 0, and case counts, so HIGH isn't high. This
    // differs from transparency in theme.conf, where an unknown word keeps the old setting.
    EXPECT_EQ(parse("mode=night\ncontrast=HIGH", THEME_FILE_SCHEME), 2u);
    EXPECT_EQ(p->mode, 0u);
    EXPECT_EQ(p->contrast, 0u);
    EXPECT_EQ(
        parse("accent=112233\ndanger=445566\nwarning=778899\nsuccess=aabbcc", THEME_FILE_SCHEME),
        4u);
    EXPECT_EQ(p->accent, 0x112233u);
    EXPECT_EQ(p->danger, 0x445566u);
    EXPECT_EQ(p->warning, 0x778899u);
    EXPECT_EQ(p->success, 0xAABBCCu);
    EXPECT_EQ(parse("accent=12345", THEME_FILE_SCHEME), 0u);
    EXPECT_EQ(p->accent, 0x112233u);
    // The number after neutral is a shade step and lands at the index theme_shade_index() gives
    // for it: 950 at 11, 0 at 0 and 1000 at 12.
    EXPECT_EQ(parse("neutral950=010203", THEME_FILE_SCHEME), 1u);
    EXPECT_EQ(p->neutral[11], 0x010203u);
    EXPECT_EQ(parse("neutral0=fefefe\nneutral1000=0a0a0a", THEME_FILE_SCHEME), 2u);
    EXPECT_EQ(p->neutral[0], 0xFEFEFEu);
    EXPECT_EQ(p->neutral[12], 0x0A0A0Au);
    // The key needs a listed step, so 550, a missing number and -50 all fail, and the colour still
    // needs six digits. Keys are case-sensitive, which refuses Accent.
    for (const char* bad : {"neutral550=ffffff", "neutral=ffffff", "neutralx=ffffff",
                            "neutral500=fff", "neutral-50=ffffff", "Accent=ffffff", "other=1"})
        EXPECT_EQ(parse(bad, THEME_FILE_SCHEME), 0u) << bad;
}

TEST_F(ConfTest, ShapeKeys) {
    // The font size is held between 10 and 32: 4 is raised and 40 is lowered, and both lines count
    // as accepted. Only text that isn't a number is refused.
    EXPECT_EQ(parse("font=4", THEME_FILE_SHAPE), 1u);
    EXPECT_EQ(theme_value(23), 10u);
    EXPECT_EQ(parse("font=40", THEME_FILE_SHAPE), 1u);
    EXPECT_EQ(theme_value(23), 32u);
    EXPECT_EQ(parse("font=x", THEME_FILE_SHAPE), 0u);
    EXPECT_EQ(theme_value(23), 32u);
    theme_metric_defaults();
    EXPECT_EQ(parse("name=big", THEME_FILE_SHAPE), 1u);
    for (std::uint64_t i = 0; i < THEME_VALUE_COUNT; ++i) {
        const std::uint64_t before = theme_value(i);
        theme_metric_defaults();
        EXPECT_EQ(theme_value(i), before) << i;
    }
    // Each key is capped at its own cap.
    EXPECT_EQ(parse("radius_window=100\nborder=9\nrow=99\nshadow=300\nmotion=9999\ncap_w=999",
                    THEME_FILE_SHAPE),
              6u);
    EXPECT_EQ(theme_value(0), 24u);
    EXPECT_EQ(theme_value(4), 4u);
    EXPECT_EQ(theme_value(8), 48u);
    EXPECT_EQ(theme_value(10), 100u);
    EXPECT_EQ(theme_value(24), 400u);
    EXPECT_EQ(theme_value(34), 120u);
    // Opacities come from theme.conf only; the value is tested before the key.
    EXPECT_EQ(parse("taskbar_alpha=50\nwindow_alpha=50\nunknown=3\nname2=x", THEME_FILE_SHAPE), 0u);
    EXPECT_EQ(theme_value(31), 100u);
    for (std::uint64_t i = 0; i < THEME_VALUE_COUNT; ++i) {
        const char* key = theme_value_key(i);
        // These two are the taskbar and window opacities. They have no shape-file key, so the
        // lookup returns null for them.
        if (i == 31 || i == 32) {
            EXPECT_EQ(key, nullptr);
            continue;
        }
        // Has to stop the test on failure, because building a std::string from a null pointer is
        // undefined. The parse that follows ties the key table to the parser: a key listed for a
        // value must also be accepted in a shape file.
        ASSERT_NE(key, nullptr) << i;
        EXPECT_EQ(parse(std::string(key) + "=1", THEME_FILE_SHAPE), 1u) << key;
    }
}

TEST_F(ConfTest, OverrideAndTimeZoneKeys) {
    EXPECT_EQ(parse("bg=112233\nmenu-text=445566\nBg=778899\nfg=zzzzzz\nnothing=000000",
                    THEME_FILE_OVERRIDES),
              2u);
    // Fixes the mode to light before theme_apply() builds the roles, so the result doesn't depend
    // on how a mode would be chosen. Role 0 is bg and role 33 is menu-text.
    theme_conf()->mode = 0;
    theme_apply();
    EXPECT_EQ(theme_role(0), 0x112233u);
    EXPECT_EQ(theme_role(33), 0x445566u);

    struct Case {
        const char* line;
        std::uint64_t accepted;
        std::uint64_t offset;
    };
    // The rows run in order without a reset, so the offset column carries over: after 1440 is
    // accepted, the refused 1441 and x still read 1440.
    const Case cases[] = {
        {"offset=60", 1, 60},
        {"offset=1440", 1, 1440},
        {"offset=1441", 0, 1440},
        {"offset=-60", 1, 1440},
        {"offset=-1441", 0, 1440},
        {"offset=x", 0, 1440},
        {"offset=0", 1, 0},
        {"rule=eu", 1, 0},
        {"rule=us\nrule=au\nrule=nz\nrule=none", 4, 0},
        {"rule=EU", 0, 0},
        {"zone=Europe/Berlin", 1, 0},
        {"tz=1", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.line, THEME_FILE_TZ), c.accepted) << c.line;
        EXPECT_EQ(tz_offset(), c.offset) << c.line;
    }
    EXPECT_EQ(parse("mode=dark", 9), 0u);  // unknown file type
}

TEST_F(ConfTest, ValuesAndHelpers) {
    theme_metric_defaults();
    EXPECT_EQ(theme_get(8), 20u);
    EXPECT_EQ(theme_get(12), 100u);
    EXPECT_EQ(theme_get(36), 0u);
    EXPECT_EQ(theme_get(0), 0u);
    EXPECT_EQ(theme_cap(30, 24), 24u);
    EXPECT_EQ(theme_alpha_clamp(5), 20u);
    EXPECT_EQ(theme_alpha_clamp(101), 100u);
    EXPECT_EQ(theme_alpha_clamp(60), 60u);

    // A corner radius is limited to half the shorter side of its box, so that two corners can't
    // overlap. At 24, a 30 by 100 box gets 15 and a 100 by 10 box gets 5, while 100 by 100 has
    // room for the full 24.
    parse("radius=24", THEME_FILE_CONF);
    EXPECT_EQ(theme_window_radius(), 24u);
    EXPECT_EQ(theme_box_radius(30, 100), 15u);
    EXPECT_EQ(theme_box_radius(100, 10), 5u);
    EXPECT_EQ(theme_box_radius(100, 100), 24u);

    // These sizes belong to the default font of 15. The font=13 line further down moves class 0
    // from 12 to 13, so it has to come after these checks.
    EXPECT_EQ(theme_font_px(), 15u);
    EXPECT_EQ(theme_size_class_px(0), 12u);
    EXPECT_EQ(theme_size_class_px(1), 15u);
    EXPECT_EQ(theme_size_class_px(3), 18u);
    EXPECT_EQ(theme_size_class_px(4), 24u);
    parse("font=13", THEME_FILE_SHAPE);
    EXPECT_EQ(theme_size_class_px(0), 13u);

    EXPECT_EQ(theme_motion_ms(0), 0u);
    parse("motion=400", THEME_FILE_SHAPE);
    // With motion at 400, the three steps give 100 less, the stored duration and 100 more.
    EXPECT_EQ(theme_motion_ms(0), 300u);
    EXPECT_EQ(theme_motion_ms(1), 400u);
    EXPECT_EQ(theme_motion_ms(2), 500u);
}

// Derives from the root fixture and not from ConfTest, whose SetUp() has already booted without a
// scale by the time the test body runs.
class ScaledConfTest : public ThemeRootTest {};

TEST_F(ScaledConfTest, OnlyLengthsAreScaled) {
    boot([](plat::sim::Config& c) { c.scale = 2; });
    theme_metric_defaults();
    // theme_get() applies the display scale to lengths, so the default of 20 reads as 40. Values
    // 12 and 19 are amounts and stay at 100.
    EXPECT_EQ(theme_get(8), 40u);
    EXPECT_EQ(theme_get(12), 100u);
    EXPECT_EQ(theme_get(19), 100u);
    EXPECT_EQ(theme_font_px(), 30u);
    EXPECT_EQ(theme_size_class_px(0), 24u);
    // Every key gets a nonzero number, because a stored 0 would read the same whether scaled or
    // not. For example, lift=10 must read 20, while tilt=50 must stay 50.
    const std::string shape =
        "caption=1\nmotion=400\ntilt=50\nswing=60\nblur_tint=70\nlift=10\nblur_noise=3\n"
        "shadow=40\nshadow_off=30\ngrad=5\nblur=4\ntone=90\nradius_panel=6\n";
    EXPECT_EQ(theme_conf_parse(shape.data(), shape.size(), THEME_FILE_SHAPE), 13u);
    struct Case {
        std::uint64_t index, want;
    };
    // The flag, the duration and the 0..100 amounts stay as stored; lengths double.
    const Case cases[] = {{22, 1},  {24, 400}, {26, 50}, {27, 60}, {29, 70}, {25, 20}, {30, 6},
                          {10, 40}, {20, 30},  {18, 5},  {28, 4},  {19, 90}, {1, 12}};
    for (const Case& c : cases) EXPECT_EQ(theme_get(c.index), c.want) << "value " << c.index;
    // Asks for the same split directly. The opacities 31 and 32 are listed here because no
    // shape-file key could set them in the table above.
    for (std::uint64_t i : {10ull, 12ull, 18ull, 19ull, 20ull, 22ull, 24ull, 26ull, 27ull, 28ull,
                            29ull, 31ull, 32ull})
        EXPECT_FALSE(theme_value_scaled(i)) << i;
    EXPECT_TRUE(theme_value_scaled(0));
    EXPECT_TRUE(theme_value_scaled(23));
    // A duration must not grow with the screen scale: 400 + 100 gives 500 at scale 2 as well.
    EXPECT_EQ(theme_motion_ms(2), 500u);
}

}  // namespace
