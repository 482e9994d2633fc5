// wlib text: measuring, caret positions, hit testing and drawing into the band.
#include <filesystem>
#include <string>
#include <utility>

#include "lib/wlib/band.h"
#include "lib/wlib/wlib_text.h"
#include "platform/kcall.h"
#include "tests/wlib_core/fixture.h"
#include "tests/wlib_core/glyph_source.h"

namespace {

class TextTest : public WlibTest {
  protected:
    void SetUp() override {
        WlibTest::SetUp();
        start([](plat::sim::Config& c) {
            c.screen_w = 200;
            c.screen_h = 100;
        });
        fake_install();
        band_set_origin(0);
        band_set_clip(0, 0, band_width(), band_rows());
        band_fill_rect(0, 0, 200, 100, 0);
    }
};

TEST_F(TextTest, KerningIsAddedBeforeTheSecondGlyph) {
    EXPECT_EQ(wlib_text_width(0, 15, "AV", 2), 18u);
    EXPECT_EQ(wlib_text_width(0, 15, "VA", 2), 20u);
    EXPECT_EQ(wlib_text_x_at(0, 15, "AV", 2, 0), 0u);
    EXPECT_EQ(wlib_text_x_at(0, 15, "AV", 2, 1), 8u);  // the pair's kerning included
    EXPECT_EQ(wlib_text_x_at(0, 15, "AV", 2, 2), 18u);
    EXPECT_EQ(wlib_text_x_at(0, 15, "AV", 2, 9), 18u);
    // A code point without a glyph adds nothing, but still kerns with the next one.
    fake().refuse = {'A'};
    k().disable(plat::K_GLYPH);
    EXPECT_EQ(wlib_text_width(0, 16, "AV", 2), 8u);  // -2 + 10
}

TEST_F(TextTest, FitBoundaries) {
    const char* t = "abc";
    struct Case {
        std::uint64_t x, offset;
    };
    for (const Case c :
         {Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{19, 1}, Case{29, 2}, Case{30, 3}, Case{500, 3}})
        EXPECT_EQ(wlib_text_fit(0, 15, t, 3, c.x), c.offset) << c.x;
    // A NUL inside the length ends the text there.
    EXPECT_EQ(wlib_text_fit(0, 15, "ab\0cd", 5, 500), 2u);
    EXPECT_EQ(wlib_text_width(0, 15, "ab\0cd", 5), 20u);
    EXPECT_EQ(wlib_text_x_at(0, 15, "ab\0cd", 5, 4), 20u);
    EXPECT_EQ(wlib_text_fit(0, 15, "", 0, 5), 0u);
}

TEST_F(TextTest, Utf8Decoding) {
    struct Case {
        std::string bytes;
        std::uint64_t cp, len;
    };
    const Case cases[] = {
        {"a", 'a', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xE2\x82"
         "a",
         0xFFFD, 2},                  // maximal subpart
        {"\xC0\xAF", 0xFFFD, 1},      // overlong lead
        {"\xE0\x80\x80", 0xFFFD, 1},  // overlong second byte
        {"\xED\xA0\x80", 0xFFFD, 1},  // surrogate
        {"\xF4\x90\x80\x80", 0xFFFD, 1},
        {"\x80", 0xFFFD, 1},
        {"\xF0\x9F\x98", 0xFFFD, 3},  // cut at the end
    };
    for (const Case& c : cases) {
        std::uint64_t n = 0;
        EXPECT_EQ(wlib_utf8_decode(c.bytes.data(), c.bytes.size(), 0, &n), c.cp) << c.bytes;
        EXPECT_EQ(n, c.len) << c.bytes;
    }
    // E2 82 'a': one replacement glyph, then 'a'.
    EXPECT_EQ(wlib_text_width(0, 15,
                              "\xE2\x82"
                              "a",
                              3),
              20u);
    EXPECT_EQ(wlib_text_x_at(0, 15,
                             "\xE2\x82"
                             "a",
                             3, 2),
              10u);
    EXPECT_EQ(wlib_text_x_at(0, 15,
                             "\xE2\x82"
                             "a",
                             3, 1),
              20u);  // inside a sequence
}

TEST_F(TextTest, LineHeightAscentAndDigits) {
    EXPECT_EQ(wlib_line_height(15), 18u);
    EXPECT_EQ(wlib_line_height(60), 75u);
    EXPECT_EQ(wlib_text_ascent(0, 15), 12u);
    fake().advance = 9 * 64 + 1;
    EXPECT_EQ(wlib_digit_width(16), 10u);  // rounded up
    fake().refuse = {'l'};
    k().disable(plat::K_GLYPH);
    EXPECT_EQ(wlib_text_ascent(0, 40), 40u);
}

TEST_F(TextTest, DrawBlendsGlyphsIntoTheBand) {
    EXPECT_EQ(wlib_text_draw(0, 15, 20, 50, "AV", 2, 0xFF8000), 38u);
    // 'A' covers columns 20..29 and rows 38..49; 'V' starts at 28 after the kerning.
    EXPECT_EQ(band_get_px(20, 38), 0xFF8000u);
    EXPECT_EQ(band_get_px(29, 49), 0xFF8000u);
    EXPECT_EQ(band_get_px(37, 49), 0xFF8000u);
    EXPECT_EQ(band_get_px(38, 49), 0u);
    EXPECT_EQ(band_get_px(20, 50), 0u);
    EXPECT_EQ(band_get_px(20, 37), 0u);
    band_fill_rect(0, 0, 200, 100, 0);
    // Glyphs left of column 0 or above row 0 are cut, not wrapped.
    EXPECT_EQ(wlib_text_draw(0, 15, 0, 5, "x", 1, 0xFFFFFF), 10u);
    EXPECT_EQ(band_get_px(0, 0), 0xFFFFFFu);
    EXPECT_EQ(band_get_px(199, 99), 0u);
    // Empty text returns x and draws nothing.
    EXPECT_EQ(wlib_text_draw(0, 15, 70, 50, "", 0, 0xFFFFFF), 70u);
    EXPECT_EQ(wlib_text_draw(0, 15, 70, 50, nullptr, 3, 0xFFFFFF), 70u);
}

TEST_F(TextTest, InkIsMarkedOpaqueOnTranslucentWindows) {
    put("/etc/theme.conf", "window_alpha=50\ntransparency=strong\n");
    theme_reload(false);
    ASSERT_LT(theme_window_opacity(), 100u);
    // A baseline of at most ascent + 1 marks from row 0.
    wlib_text_draw(0, 15, 20, 5, "x", 1, 0xFFFFFF);
    bool row0 = false;
    for (std::uint64_t x = 0; x < 200; ++x) row0 = row0 || (band_get_px(x, 0) >> 24) == 1;
    EXPECT_TRUE(row0);
    EXPECT_EQ(band_get_px(60, 0) >> 24, 0u);
    band_fill_rect(0, 0, 200, 100, 0);
    wlib_text_draw(0, 15, 20, 60, "x", 1, 0xFFFFFF);
    EXPECT_EQ(band_get_px(25, 40) >> 24, 0u);  // above the marked box
    EXPECT_EQ(band_get_px(25, 49) >> 24, 1u);
    band_fill_rect(0, 0, 200, 100, 0);
    wlib_text_draw(0, 15, 20, 60, "", 0, 0xFFFFFF);
    for (std::uint64_t y = 0; y < 100; ++y) ASSERT_EQ(band_get_px(20, y), 0u);
}

}  // namespace

namespace {

// With the system's fonts under /lib, start-up registers the font engine as the source.
class RealFontTest : public WlibTest {
  protected:
    bool copy_fonts() {
        const std::string dir = "/usr/share/fonts/truetype/dejavu/";
        const std::pair<const char*, const char*> files[] = {
            {"DejaVuSans.ttf", "/lib/sans.ttf"},
            {"DejaVuSansMono.ttf", "/lib/mono.ttf"},
            {"DejaVuSans-Bold.ttf", "/lib/bold.ttf"}};
        for (const auto& [from, to] : files) {
            std::error_code ec;
            std::filesystem::create_directories(root_ + "/lib", ec);
            std::filesystem::copy_file(dir + from, root_ + to, ec);
            if (ec) return false;
        }
        return true;
    }
};

TEST_F(RealFontTest, StartUpRegistersTheFontEngine) {
    if (!copy_fonts()) GTEST_SKIP() << "DejaVu fonts (fonts-dejavu-core) are not installed";
    put("/etc/uitrace", "");
    start();
    EXPECT_EQ(gcache_hooks()->registered, 1u);
    k().clear_calls();
    const std::uint64_t w = wlib_text_width(0, 15, "AV", 2);
    const GlyphSlot* a = gcache_slot(gcache_lookup(0, 15, 'A'));
    const GlyphSlot* v = gcache_slot(gcache_lookup(0, 15, 'V'));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(w, static_cast<std::uint64_t>(
                     (a->advance + gcache_kern(0, 15, 'A', 'V') + v->advance) >> 6));
    EXPECT_TRUE(calls_of(plat::K_GLYPH).empty());  // the kernel was not asked
    EXPECT_TRUE(calls_of(plat::K_KERN).empty());
    // A glyph far larger than the kernel's 2048 bytes comes whole from the source.
    const GlyphSlot* big = gcache_slot(gcache_lookup(0, 200, 'W'));
    ASSERT_NE(big, nullptr);
    EXPECT_GT(big->width * big->height, 2048u);
    EXPECT_NE(big->pixels, nullptr);
    const auto font = lines("wlib: font ui px=15 asc=");
    ASSERT_EQ(font.size(), 1u);
    EXPECT_EQ(font[0],
              "wlib: font ui px=15 asc=" + std::to_string(wlib_text_ascent(0, 15)) + " h=18");
}

}  // namespace
