// Theme files read through the system root, the time zone and dark-mode schedule, the
// whole theme load, and the periodic checks on the virtual tick clock.
#include <string>

#include "platform/kcall.h"
#include "tests/wlib_theme/fixture.h"

namespace {

using plat::sim::Config;

class ReloadTest : public ThemeRootTest {
  protected:
    // Boots at a wall-clock time and loads the theme once.
    void start(std::uint32_t hour, std::uint32_t minute, bool high_contrast = false) {
        boot([&](Config& c) {
            c.wall_hour = hour;
            c.wall_minute = minute;
            c.high_contrast = high_contrast;
        });
        theme_load();
    }
    std::uint64_t opens() { return k().count(plat::L_OPEN); }
};

struct Hook {
    WlibThemeDamageHook base{&Hook::run};
    int calls = 0;
    static void run(WlibThemeDamageHook* self) { reinterpret_cast<Hook*>(self)->calls++; }
};

// A file of key=value lines of varied lengths, exactly `size` bytes, every line accepted
// by the override reader; returns the number of lines through *lines.
std::string override_file(std::size_t size, std::uint64_t* lines) {
    static const char* names[] = {"bg", "fg", "dim", "panel", "btn", "line", "sel", "menu-text"};
    std::string out;
    *lines = 0;
    for (std::uint64_t i = 0;; ++i) {
        std::string line = std::string(names[i % 8]) + "=" + hex6(0x100000 + i).substr(2) + " #";
        line += std::string(20 + (i * 37) % 150, 'p');
        line += '\n';
        if (out.size() + line.size() + 16 > size) break;
        out += line;
        ++*lines;
    }
    // The last line fills the file exactly and has no line end.
    std::string last = "bg=abcdef #";
    last += std::string(size - out.size() - last.size(), 'z');
    out += last;
    ++*lines;
    return out;
}

TEST_F(ReloadTest, ChunkedReaderKeepsLinesWhole) {
    boot();
    const std::size_t size = 3 * 4095 + 7;
    std::uint64_t lines = 0;
    put("/etc/theme", override_file(size, &lines));
    ASSERT_EQ(std::filesystem::file_size(root_ + "/etc/theme"), size);
    EXPECT_EQ(theme_conf_read("/etc/theme", THEME_FILE_OVERRIDES), lines);
    theme_conf()->mode = 0;
    theme_apply();
    EXPECT_EQ(theme_role(0), 0xABCDEFu);
    // The same with reads that stop short at awkward places.
    for (std::size_t cap : {1u, 7u, 100u, 4094u}) {
        k().short_reads("/etc/theme", cap);
        EXPECT_EQ(theme_conf_read("/etc/theme", THEME_FILE_OVERRIDES), lines) << cap;
    }
    EXPECT_TRUE(k().open_fds().empty());
}

TEST_F(ReloadTest, ChunkedReaderEdges) {
    boot();
    EXPECT_EQ(theme_conf_read("/etc/missing", THEME_FILE_CONF), 0u);
    // A line longer than the buffer is parsed in pieces: its first piece is a line of
    // its own, the rest has no '='.
    put("/etc/shapes/long", "row=30 #" + std::string(5000, 'x') + "\ngap=9\n");
    theme_metric_defaults();
    EXPECT_EQ(theme_conf_read("/etc/shapes/long", THEME_FILE_SHAPE), 2u);
    EXPECT_EQ(theme_value(8), 30u);
    EXPECT_EQ(theme_value(7), 9u);
    // Exactly one buffer, and one buffer plus a byte.
    for (std::size_t size : {4095u, 4096u, 8190u, 8191u}) {
        std::uint64_t lines = 0;
        put("/etc/theme", override_file(size, &lines));
        EXPECT_EQ(theme_conf_read("/etc/theme", THEME_FILE_OVERRIDES), lines) << size;
    }
    // CR-LF lines and a last line without line end.
    put("/etc/time.conf", "zone=x\r\nrule=eu\r\noffset=90");
    EXPECT_EQ(theme_conf_read("/etc/time.conf", THEME_FILE_TZ), 3u);
    EXPECT_EQ(tz_offset(), 90u);
    // A read error ends the file like its end.
    k().fail("/etc/time.conf", plat::sim::Op::Read, plat::e::IO, 1);
    EXPECT_EQ(theme_conf_read("/etc/time.conf", THEME_FILE_TZ), 0u);
    EXPECT_TRUE(k().open_fds().empty());
}

TEST_F(ReloadTest, MinuteOfDayWithOffset) {
    boot([](Config& c) {
        c.wall_hour = 23;
        c.wall_minute = 30;
    });
    EXPECT_EQ(tz_minute_of_day(), 1410u);
    put("/etc/time.conf", "offset=60\n");
    tz_load();
    EXPECT_EQ(tz_minute_of_day(), 30u);  // wraps at midnight
    put("/etc/time.conf", "offset=1440\n");
    tz_load();
    EXPECT_EQ(tz_minute_of_day(), 1410u);
    put("/etc/time.conf", "offset=1441\n");
    tz_load();  // refused: time.conf yields nothing, zeit.conf is missing
    EXPECT_EQ(tz_offset(), 1440u);
    drop("/etc/time.conf");
    put("/etc/zeit.conf", "offset=15\n");
    tz_load();
    EXPECT_EQ(tz_minute_of_day(), 1425u);
    // time.conf wins when it yields a line.
    put("/etc/time.conf", "rule=eu\n");
    put("/etc/zeit.conf", "offset=45\n");
    tz_load();
    EXPECT_EQ(tz_offset(), 15u);
}

TEST_F(ReloadTest, ClockThatFailsMeansNoClock) {
    boot();
    k().queue_result(plat::K_CLOCK, 15, {plat::e::NOSYS});
    EXPECT_EQ(tz_minute_of_day(), TZ_NO_CLOCK);
    k().queue_result(plat::K_CLOCK, 16, {plat::e::IO});
    EXPECT_EQ(tz_minute_of_day(), TZ_NO_CLOCK);
    EXPECT_EQ(tz_minute_of_day(), 720u);
    // Without a clock the schedule follows the scheme mode.
    theme_palette_defaults();
    theme_conf_reset();
    k().queue_result(plat::K_CLOCK, 15, {plat::e::NOSYS, plat::e::NOSYS});
    EXPECT_TRUE(theme_schedule_dark());
    theme_palette()->mode = 0;
    EXPECT_FALSE(theme_schedule_dark());
}

TEST_F(ReloadTest, Schedule) {
    boot();
    theme_palette_defaults();
    theme_conf_reset();
    ThemeConf* conf = theme_conf();
    struct Case {
        std::uint64_t light, dark;
        std::uint32_t hour, minute;
        bool dark_wanted;
    };
    const Case cases[] = {
        {420, 1140, 12, 0, false}, {420, 1140, 18, 59, false}, {420, 1140, 19, 0, true},
        {420, 1140, 0, 0, true},   {420, 1140, 6, 59, true},   {420, 1140, 7, 0, false},
        {1140, 420, 7, 0, true},   {1140, 420, 18, 59, true},  {1140, 420, 19, 0, false},
        {1140, 420, 3, 0, false},  {600, 600, 10, 0, false},   {600, 600, 3, 0, false},
    };
    for (const Case& c : cases) {
        conf->light_start = c.light;
        conf->dark_start = c.dark;
        k().set_wall_clock(c.hour, c.minute);
        EXPECT_EQ(theme_schedule_dark(), c.dark_wanted)
            << c.light << "/" << c.dark << " at " << c.hour << ":" << c.minute;
        conf->mode = 2;
        EXPECT_EQ(theme_dark_wanted(), c.dark_wanted);
        conf->mode = 0;
        EXPECT_FALSE(theme_dark_wanted());
        conf->mode = 1;
        EXPECT_TRUE(theme_dark_wanted());
    }
}

TEST_F(ReloadTest, LoadReadsEveryFile) {
    put("/etc/theme.conf",
        "# user choices\nscheme=paper\nshape=round\nmode=light\nradius=9\n"
        "window_alpha=60\ntransparency=strong\n");
    put("/etc/schemas/paper", "name=Paper\nmode=light\naccent=15803D\nneutral50=FAFAF0\n");
    put("/etc/shapes/round", "name=round\nradius_window=20\nrow=28\nfont=17\n");
    put("/etc/theme", "fg=102030\n");
    put("/etc/time.conf", "offset=30\n");
    start(12, 0);
    EXPECT_TRUE(theme_loaded());
    EXPECT_FALSE(theme_is_dark());
    EXPECT_EQ(hex6(theme_role(0)), hex6(0xFAFAF0));  // window-bg = surface = N50
    EXPECT_EQ(hex6(theme_ramp_shade(0, 5)), hex6(0x15803D));
    EXPECT_EQ(theme_role(1), 0x102030u);
    EXPECT_EQ(theme_value(0), 9u);  // theme.conf's radius wins over the shape file
    EXPECT_EQ(theme_value(8), 28u);
    EXPECT_EQ(theme_value(23), 17u);
    EXPECT_EQ(theme_window_opacity(), 60u);
    EXPECT_EQ(tz_offset(), 30u);
    EXPECT_TRUE(k().open_fds().empty());
}

TEST_F(ReloadTest, MissingOrEmptyThemeConfMeansDark) {
    start(12, 0);  // no theme.conf at all
    EXPECT_TRUE(theme_is_dark());
    EXPECT_EQ(theme_conf()->mode, 1u);
    wlib_theme_forget_all();
    put("/etc/theme.conf", "# only comments\n\n# here\n");
    start(12, 0);
    EXPECT_TRUE(theme_is_dark());
    wlib_theme_forget_all();
    put("/etc/theme.conf", "mode=light\n");
    start(12, 0);
    EXPECT_FALSE(theme_is_dark());
}

TEST_F(ReloadTest, ShapeWithoutAcceptedLineResetsValues) {
    put("/etc/theme.conf", "shape=broken\nradius=7\ntaskbar_alpha=50\n");
    put("/etc/shapes/broken", "row=x\nnot a line\n");
    start(12, 0);
    EXPECT_EQ(theme_value(8), 20u);
    EXPECT_EQ(theme_value(0), 7u);  // restored by theme.conf's radius afterwards
    EXPECT_EQ(theme_value(31), 50u);
}

TEST_F(ReloadTest, ThemeConfBeyondCacheIsNeverSeen) {
    put("/etc/theme.conf", "#" + std::string(4093, 'c') + "\nmode=light\n");
    start(12, 0);
    EXPECT_TRUE(theme_is_dark());  // the mode line starts at byte 4095
    char buf[4096];
    EXPECT_EQ(theme_conf_fetch(buf), 4095u);
}

TEST_F(ReloadTest, FlakyTwoFailuresStillLoad) {
    put("/etc/theme.conf", "mode=light\n");
    put("/etc/themeflaky", "2");
    start(12, 0);
    EXPECT_FALSE(theme_is_dark());
    EXPECT_FALSE(theme_flaky_fail());
}

TEST_F(ReloadTest, FlakyThreeFailuresLoadDark) {
    put("/etc/theme.conf", "mode=light\n");
    put("/etc/themeflaky", "3");
    start(12, 0);
    EXPECT_TRUE(theme_is_dark());
    EXPECT_FALSE(theme_flaky_fail());
}

TEST_F(ReloadTest, FlakyFileIsReadOnceAndOnlyADigitCounts) {
    put("/etc/themeflaky", "x");
    boot();
    EXPECT_FALSE(theme_flaky_fail());
    put("/etc/themeflaky", "5");  // too late: consulted once per process
    EXPECT_FALSE(theme_flaky_fail());
    wlib_theme_forget_all();
    put("/etc/themeflaky", "12");  // more than one byte is not read; the first digit counts
    boot();
    EXPECT_TRUE(theme_flaky_fail());
    EXPECT_FALSE(theme_flaky_fail());
}

TEST_F(ReloadTest, HighContrastUsesContrastSchemeAndIgnoresOverrides) {
    put("/etc/theme.conf", "scheme=paper\ndark_scheme=night\nmode=light\n");
    put("/etc/schemas/paper", "accent=15803D\n");
    put("/etc/schemas/contrast", "contrast=high\nneutral0=FFFFF0\n");
    put("/etc/theme", "bg=123456\n");
    start(12, 0, true);
    EXPECT_TRUE(theme_high_contrast_on());
    EXPECT_STREQ(theme_conf()->scheme, "contrast");
    EXPECT_STREQ(theme_conf()->dark_scheme, "");
    EXPECT_EQ(theme_palette()->contrast, 1u);
    EXPECT_EQ(hex6(theme_role(0)), hex6(0xFFFFF0));  // surface = N0 in high-contrast light
    EXPECT_EQ(theme_overrides_load("/etc/theme"), 0u);
    EXPECT_EQ(hex6(theme_role(0)), hex6(0xFFFFF0));
}

TEST_F(ReloadTest, OverridesLoadReadsTheFile) {
    put("/etc/theme.conf", "mode=light\n");
    put("/etc/theme", "bg=123456\nnope=1\n");
    boot();
    EXPECT_EQ(theme_overrides_load("/etc/theme"), 1u);  // loads the theme first
    EXPECT_TRUE(theme_loaded());
    EXPECT_EQ(theme_role(0), 0x123456u);
    put("/etc/theme", "fg=654321\n");
    EXPECT_EQ(theme_overrides_load("/etc/theme"), 1u);
    EXPECT_EQ(theme_role(0), 0xF8FAFCu);  // the earlier override is cleared
    EXPECT_EQ(theme_role(1), 0x654321u);
}

TEST_F(ReloadTest, DarkSchemeOnlyWhileDarkIsWanted) {
    put("/etc/theme.conf", "scheme=paper\ndark_scheme=night\n");
    put("/etc/schemas/paper", "accent=15803D\n");
    put("/etc/schemas/night", "accent=DC2626\n");
    start(12, 0);
    EXPECT_FALSE(theme_is_dark());
    EXPECT_EQ(hex6(theme_ramp_shade(0, 5)), hex6(0x15803D));
    wlib_theme_forget_all();
    start(22, 0);
    EXPECT_TRUE(theme_is_dark());
    EXPECT_EQ(hex6(theme_ramp_shade(0, 5)), hex6(0xDC2626));
}

TEST_F(ReloadTest, PollIntervalsOnTheTickClock) {
    put("/etc/theme.conf", "mode=light\naccent=15803D\n");
    start(12, 0);
    Hook hook;
    wlib_theme_set_damage_hook(&hook.base);
    EXPECT_FALSE(wlib_theme_poll());  // first poll: file checked, unchanged
    const std::uint64_t accent0 = theme_role(15);

    put("/etc/theme.conf", "mode=light\naccent=DC2626\n");
    k().advance_ms(240);  // 24 ticks: the poll waits
    std::uint64_t before = opens();
    EXPECT_FALSE(wlib_theme_poll());
    EXPECT_EQ(opens(), before);
    k().advance_ms(10);  // 25 ticks: the poll runs, but the file check waits for 50
    EXPECT_FALSE(wlib_theme_poll());
    EXPECT_EQ(opens(), before);
    EXPECT_EQ(theme_role(15), accent0);
    k().advance_ms(240);  // 49 ticks since the file check
    EXPECT_FALSE(wlib_theme_poll_now());
    EXPECT_EQ(opens(), before);
    k().advance_ms(10);  // 50 ticks: changed bytes reload
    EXPECT_TRUE(wlib_theme_poll_now());
    EXPECT_EQ(hook.calls, 1);
    EXPECT_NE(theme_role(15), accent0);

    // The same bytes again: no reload.
    put("/etc/theme.conf", "mode=light\naccent=DC2626\n");
    k().advance_ms(500);
    const std::uint64_t gen = theme_generation();
    EXPECT_FALSE(wlib_theme_poll());
    EXPECT_EQ(theme_generation(), gen);
    EXPECT_EQ(hook.calls, 1);
    wlib_theme_set_damage_hook(nullptr);
}

TEST_F(ReloadTest, HighContrastSwitchReloadsAtOnce) {
    put("/etc/theme.conf", "mode=light\n");
    put("/etc/schemas/contrast", "contrast=high\n");
    put("/etc/theme", "bg=123456\n");
    start(12, 0);
    EXPECT_EQ(theme_role(0), 0x123456u);
    EXPECT_FALSE(wlib_theme_poll_now());  // file check now: within 50 ticks from here on
    k().advance_ms(100);
    k().set_high_contrast(true);
    EXPECT_TRUE(wlib_theme_poll_now());
    EXPECT_TRUE(theme_high_contrast_on());
    EXPECT_STREQ(theme_conf()->scheme, "contrast");
    EXPECT_EQ(hex6(theme_role(0)), hex6(0xFFFFFF));  // /etc/theme ignored
    k().advance_ms(100);
    k().set_high_contrast(false);
    EXPECT_TRUE(wlib_theme_poll_now());
    EXPECT_EQ(theme_role(0), 0x123456u);
}

TEST_F(ReloadTest, PollNowNeverWaits) {
    put("/etc/schemas/contrast", "contrast=high\n");
    start(12, 0);
    k().set_high_contrast(true);
    k().queue_result(plat::K_CLOCK, 0, {10});  // a tick count below the poll interval
    EXPECT_TRUE(wlib_theme_poll_now());
    EXPECT_TRUE(theme_high_contrast_on());
}

TEST_F(ReloadTest, DemoRootThemeFilesAreAcceptedWhole) {
    const std::string demo = std::string(KELVRA_SOURCE_DIR) + "/demo/root";
    root_ = demo;  // read only
    boot();
    struct File {
        const char* path;
        std::uint64_t type;
    };
    const File files[] = {{"/etc/theme.conf", THEME_FILE_CONF},
                          {"/etc/schemas/daylight", THEME_FILE_SCHEME},
                          {"/etc/schemas/midnight", THEME_FILE_SCHEME},
                          {"/etc/schemas/contrast", THEME_FILE_SCHEME},
                          {"/etc/shapes/soft", THEME_FILE_SHAPE},
                          {"/etc/theme", THEME_FILE_OVERRIDES},
                          {"/etc/time.conf", THEME_FILE_TZ}};
    for (const File& f : files) {
        std::ifstream in(demo + f.path);
        std::uint64_t lines = 0;
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') ++lines;
        EXPECT_GT(lines, 0u) << f.path;
        EXPECT_EQ(theme_conf_read(f.path, f.type), lines) << f.path;
    }
    wlib_theme_forget_all();
    boot();
    theme_load();
    EXPECT_STREQ(theme_conf()->shape, "soft");
    EXPECT_EQ(tz_offset(), 60u);
}

TEST_F(ReloadTest, ScheduleFlipReappliesWithoutFiles) {
    put("/etc/theme.conf", "dark_start=19:00\n");
    start(18, 59);
    EXPECT_FALSE(theme_is_dark());
    EXPECT_FALSE(wlib_theme_poll_now());  // the file check happens here
    k().set_wall_clock(19, 0);
    k().advance_ms(100);
    const std::uint64_t before = opens();
    EXPECT_TRUE(wlib_theme_poll_now());
    EXPECT_EQ(opens(), before);
    EXPECT_TRUE(theme_is_dark());
    // Mode 1 ignores the schedule.
    put("/etc/theme.conf", "mode=dark\n");
    k().advance_ms(600);
    EXPECT_FALSE(wlib_theme_poll());  // reload, but the colours stay dark
    EXPECT_EQ(theme_conf()->mode, 1u);
    k().set_wall_clock(12, 0);
    k().advance_ms(100);
    EXPECT_FALSE(wlib_theme_poll_now());
    EXPECT_TRUE(theme_is_dark());
}

TEST_F(ReloadTest, CheckDueAndBackwardsClock) {
    boot();
    EXPECT_TRUE(theme_check_due());
    EXPECT_FALSE(theme_check_due());
    k().advance_ms(490);
    EXPECT_FALSE(theme_check_due());
    k().advance_ms(10);
    EXPECT_TRUE(theme_check_due());
    k().queue_result(plat::K_CLOCK, 0, {plat::e::IO});
    EXPECT_TRUE(theme_check_due());  // a failed read counts as due
    k().queue_result(plat::K_CLOCK, 0, {5});
    EXPECT_TRUE(theme_check_due());  // a clock that went backwards
}

TEST_F(ReloadTest, ChangedDetectsFailedReadAgainstCache) {
    put("/etc/theme.conf", "mode=light\n");
    start(12, 0);
    EXPECT_FALSE(theme_conf_changed());
    k().fail("/etc/theme.conf", plat::sim::Op::Open, plat::e::NOENT, 1);
    EXPECT_TRUE(theme_conf_changed());  // a failed read empties the cache
    EXPECT_TRUE(theme_conf_changed());  // and the next good read fills it again
    EXPECT_FALSE(theme_conf_changed());
}

TEST_F(ReloadTest, HashFollowsVisibleTheme) {
    put("/etc/theme.conf", "mode=light\n");
    start(12, 0);
    const std::uint64_t h = theme_hash();
    EXPECT_EQ(theme_hash(), h);
    theme_conf()->transparency = 2;
    EXPECT_NE(theme_hash(), h);
    theme_conf()->transparency = 1;
    EXPECT_EQ(theme_hash(), h);
    theme_override_set(40, 0x010101);
    theme_publish();
    EXPECT_NE(theme_hash(), h);
}

}  // namespace
