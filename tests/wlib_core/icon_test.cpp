// Icon glyphs and bitmap icon records.
#include <cstring>
#include <string>
#include <vector>

#include "lib/wlib/band.h"
#include "lib/wlib/wlib_icon.h"
#include "platform/memory.h"
#include "tests/wlib_core/fixture.h"

namespace {

class IconTest : public WlibTest {
  protected:
    void SetUp() override {
        WlibTest::SetUp();
        start([](plat::sim::Config& c) {
            c.screen_w = 200;
            c.screen_h = 100;
        });
        band_set_origin(0);
        band_set_clip(0, 0, band_width(), band_rows());
        band_fill_rect(0, 0, 200, 100, 0);
    }
    // A record of w x h pixel words, all `word`.
    static std::vector<std::uint8_t> record(std::uint32_t w, std::uint32_t h, std::uint32_t word) {
        std::vector<std::uint8_t> r(12 + static_cast<std::size_t>(w) * h * 4);
        std::memcpy(r.data(), "ZYMB", 4);
        std::memcpy(r.data() + 4, &w, 4);
        std::memcpy(r.data() + 8, &h, 4);
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
            std::memcpy(r.data() + 12 + i * 4, &word, 4);
        return r;
    }
};

TEST_F(IconTest, PixelWordsAndScale) {
    struct Case {
        std::uint32_t word;
        std::uint64_t colour;  // 0: left transparent
    };
    const Case cases[] = {{0x00FF0000, 0},
                          {0xFFFF0000, 0xFF0000},
                          {0x03000000, theme_role(15)},
                          {0x02123456, theme_role(2)},
                          {0x04000000, theme_role(10)},
                          {0x05000000, theme_role(3)},
                          {0x09000000, theme_role(1)}};
    for (const Case& c : cases) {
        band_fill_rect(0, 0, 200, 100, 0);
        const auto r = record(2, 1, c.word);
        ASSERT_TRUE(wlib_symbol_draw(r.data(), 10, 10, 3));
        EXPECT_EQ(band_get_px(10, 10), c.colour) << std::hex << c.word;
        EXPECT_EQ(band_get_px(15, 12), c.colour) << std::hex << c.word;
        EXPECT_EQ(band_get_px(16, 10), 0u);
        EXPECT_EQ(band_get_px(10, 13), 0u);
    }
    const auto r = record(1, 1, 0xFF00FF00);
    band_fill_rect(0, 0, 200, 100, 0);
    wlib_symbol_draw(r.data(), 0, 0, 0);  // 0 counts as 1
    EXPECT_EQ(band_get_px(1, 0), 0u);
    wlib_symbol_draw(r.data(), 50, 50, 20);  // at most 8
    EXPECT_EQ(band_get_px(57, 57), 0x00FF00u);
    EXPECT_EQ(band_get_px(58, 50), 0u);
}

TEST_F(IconTest, RecordChecks) {
    const auto ok = record(3, 2, 0xFF000000);
    EXPECT_TRUE(wlib_symbol_check(ok.data()));
    EXPECT_EQ(wlib_symbol_width(ok.data()), 3u);
    EXPECT_EQ(wlib_symbol_height(ok.data()), 2u);
    EXPECT_FALSE(wlib_symbol_check(nullptr));
    auto bad = ok;
    bad[0] = 'X';
    EXPECT_FALSE(wlib_symbol_check(bad.data()));
    EXPECT_EQ(wlib_symbol_width(bad.data()), 0u);
    EXPECT_FALSE(wlib_symbol_draw(bad.data(), 0, 0, 1));
    EXPECT_FALSE(wlib_symbol_draw(record(65, 1, 0xFF000000).data(), 0, 0, 1));
    EXPECT_FALSE(wlib_symbol_draw(record(1, 65, 0xFF000000).data(), 0, 0, 1));
    EXPECT_FALSE(wlib_symbol_draw(record(0, 1, 0xFF000000).data(), 0, 0, 1));
    EXPECT_TRUE(wlib_symbol_draw(record(64, 64, 0xFF000000).data(), 0, 0, 1));
}

// A record in the program's static data, as the app directory keeps them.
alignas(8) std::uint8_t g_symbol[12 + 4 * 4 * 4] = {'Z', 'Y', 'M', 'B', 4, 0, 0, 0, 4, 0, 0, 0};
alignas(8) std::uint8_t g_header_only[12] = {'Z', 'Y', 'M', 'B', 64, 0, 0, 0, 64, 0, 0, 0};

TEST_F(IconTest, BitmapIconTestNeverReadsForeignMemory) {
    EXPECT_TRUE(wlib_is_bitmap_icon(reinterpret_cast<std::uint64_t>(g_symbol)));
    // Colour values and other words that are no addresses of the program are refused
    // without being read (reading 0x00FF8800 would fault).
    for (std::uint64_t word : {0ull, 0xFFull, 0x00FF8800ull, 0x8000000000000041ull, ~0ull})
        EXPECT_FALSE(wlib_is_bitmap_icon(word)) << std::hex << word;
    // A heap record the platform does not know as program memory.
    std::vector<std::uint8_t> heap = record(2, 2, 0xFF000000);
    EXPECT_FALSE(wlib_is_bitmap_icon(reinterpret_cast<std::uint64_t>(heap.data())));
    k().register_memory(heap.data(), heap.size());
    EXPECT_TRUE(wlib_is_bitmap_icon(reinterpret_cast<std::uint64_t>(heap.data())));
    // Program memory without the magic.
    heap[1] = 'Q';
    EXPECT_FALSE(wlib_is_bitmap_icon(reinterpret_cast<std::uint64_t>(heap.data())));
    k().unregister_memory(heap.data());
    // A record whose header claims more pixels than the memory it lies in holds.
    std::vector<std::uint8_t> cut = record(8, 8, 0xFF000000);
    k().register_memory(cut.data(), 12 + 8 * 4);
    EXPECT_FALSE(wlib_is_bitmap_icon(reinterpret_cast<std::uint64_t>(cut.data())));
    k().unregister_memory(cut.data());
    (void)g_header_only;
}

TEST_F(IconTest, IconGlyphsFromTheIconFont) {
    // Box glyphs of the kernel at 16 px: 8 wide, 12 high, standing on the baseline.
    EXPECT_EQ(wlib_icon_width(0xE0AB, 16), 8u);
    ASSERT_TRUE(wlib_icon_draw(0xE0AB, 20, 10, 16, 0xFFFFFF));
    EXPECT_EQ(band_get_px(20, 26 - 12), 0xFFFFFFu);  // top-left of the box
    EXPECT_EQ(band_get_px(20, 26), 0u);              // the row on the baseline stays
    band_fill_rect(0, 0, 200, 100, 0);
    ASSERT_TRUE(wlib_icon_draw_centred(0xE0AB, 20, 10, 40, 16, 0xFFFFFF));
    EXPECT_EQ(band_get_px(20, 10 + 14), 0xFFFFFFu);  // top at y + (40 - 12) / 2
    EXPECT_EQ(band_get_px(20, 10 + 13), 0u);
    band_fill_rect(0, 0, 200, 100, 0);
    ASSERT_TRUE(wlib_icon_draw_centred(0xE0AB, 20, 10, 8, 16, 0xFFFFFF));
    EXPECT_EQ(band_get_px(20, 10), 0xFFFFFFu);                // taller than the box: top at y
    EXPECT_FALSE(wlib_icon_draw(' ', 20, 10, 16, 0xFFFFFF));  // no image
    EXPECT_EQ(wlib_icon_width(' ', 16), 0u);
}

}  // namespace
