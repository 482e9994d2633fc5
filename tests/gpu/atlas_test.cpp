// The glyph atlas: key hash, bounded lookup, shelf packing, adding coverage, the resets
// when packing fails or the table is half full, and glyph quads, on the recording fake.
#include <gtest/gtest.h>

#include <vector>

#include "lib/glim/gpu/gpu_atlas.h"
#include "tests/gpu/host.h"

namespace {

using namespace gputest;

// Keys from here differ only in the glyph and phase words. Word 0 must not be zero, because a zero
// there marks an empty table slot; the words not set below keep the value glyph_key_clear gave
// them.
GpuGlyphKey key_of(std::uint64_t glyph, std::uint64_t phase = 0) {
    GpuGlyphKey k;
    glyph_key_clear(&k);
    k.w[0] = 1;
    k.w[1] = 0x1234;
    k.w[2] = glyph;
    k.w[3] = 0x4028000000000000ull;  // 12.0
    k.w[4] = 400;
    k.w[5] = phase;
    return k;
}

// The slot where probing for a key starts. Masking with the slot count less one works as a
// remainder only because the count is a power of two.
std::uint64_t home(const GpuGlyphKey& k) {
    return gpu_glyph_hash(&k) & (GPU_GLYPH_SLOTS - 1);
}

// Ready-made coverage presented as a finished raster.
struct Cells {
    // The raster points into this vector, so the vector must not be resized, and a copied Cells
    // would have a raster that still points at the original's cells.
    std::vector<double> v;
    Raster r;
    // One coverage value per cell, row by row, from 0.0 to 1.0; the default is full coverage.
    Cells(std::uint64_t w, std::uint64_t h, double fill = 1.0) : v(w * h, fill) {
        raster_init(&r);
        raster_attach_box(&r, v.data(), w, h);
    }
};

TEST(GpuAtlas, HashIsFnv1aOverWholeWords) {
    GpuGlyphKey k;
    glyph_key_clear(&k);
    EXPECT_EQ(gpu_glyph_hash(&k), 0xa8c7f832281a39c5ull);
    for (std::uint64_t i = 0; i < 6; ++i) k.w[i] = i + 1;
    EXPECT_EQ(gpu_glyph_hash(&k), 0x7eaad68b3681c1daull);
    // The hash ends in 0x1da, which is 474: the low bits alone choose the home slot.
    EXPECT_EQ(home(k), 474u);
}

// The steps share one atlas, so their order matters. Cells are one pixel apart: the second starts
// at x 1001. The third would start at 2002 and end past 2048, so it opens a shelf at y 21, below
// the tallest cell (20) and a gap. The two oversized requests change nothing, so the next shelf is
// at 21 + 5 + 1 = 27. That one ends at 2047, and the shelf after it would start at 2048.
TEST(GpuAtlas, ShelfPacking) {
    Host h;
    std::int32_t x = -1, y = -1;
    struct Step {
        std::int32_t w, h;
        bool ok;
        std::int32_t x, y;
    } steps[] = {
        {1000, 10, true, 0, 0}, {1000, 20, true, 1001, 0}, {100, 5, true, 0, 21},
        {2049, 1, false, 0, 0}, {1, 2049, false, 0, 0},    {2048, 2020, true, 0, 27},
        {10, 2, false, 0, 0},  // a new shelf at 2048 has no room left
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        ASSERT_EQ(gpu_atlas_alloc(h.G(), s.w, s.h, &x, &y), s.ok);
        if (!s.ok) continue;
        EXPECT_EQ(x, s.x);
        EXPECT_EQ(y, s.y);
    }
}

TEST(GpuAtlas, AddCopiesCoverageAndKeepsTheOffsets) {
    Host h;
    // A square at canvas (103..106, 52..54) in a raster whose origin is (100, 50).
    Raster* r = &h.painter.raster;
    ASSERT_TRUE(raster_reset(r, 10, 10, 100, 50));
    // Four edges in a closed loop; the outline must return to its start to enclose the square.
    raster_line_to(r, 103, 52, 106, 52);
    raster_line_to(r, 106, 52, 106, 54);
    raster_line_to(r, 106, 54, 103, 54);
    raster_line_to(r, 103, 54, 103, 52);
    raster_finish(r);
    // The box is counted from the raster's origin, not the canvas's: 103 - 100 = 3 and 52 - 50 =
    // 2.
    ASSERT_EQ(raster_box_x0(r), 3u);
    ASSERT_EQ(raster_box_y0(r), 2u);
    const GpuGlyphKey a = key_of(5);
    GpuGlyphEntry* e = gpu_atlas_add(h.G(), &a, r, 100, 50, 104, 60);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(gpu_atlas_find(h.G(), &a), e);
    // The size is read from the raster's box instead of being written as 3 x 2, so the test does
    // not depend on how tightly the box closes on the right and at the bottom.
    const std::uint64_t w = raster_box_x1(r) - 3, hh = raster_box_y1(r) - 2;
    EXPECT_EQ(gpu_glyph_word(e, 0), 0u);
    EXPECT_EQ(gpu_glyph_word(e, 1), 0u);
    EXPECT_EQ(gpu_glyph_word(e, 2), w);
    EXPECT_EQ(gpu_glyph_word(e, 3), hh);
    // Offsets run from the pen to the cell's top-left corner: 100 + 3 - 104 = -1 and 50 + 2 - 60 =
    // -8. They are stored in unsigned words, hence the casts.
    EXPECT_EQ(static_cast<std::int64_t>(gpu_glyph_word(e, 4)), -1);
    EXPECT_EQ(static_cast<std::int64_t>(gpu_glyph_word(e, 5)), -8);
    EXPECT_EQ(gpu_glyph_word(e, 6), 0u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(e->w[i], a.w[i]);
    EXPECT_EQ(h.ctx.atlas[0], 255);
    // Row 1, column 2: atlas rows are 2048 bytes apart.
    EXPECT_EQ(h.ctx.atlas[2048 + 2], 255);
    EXPECT_EQ(h.ctx.glyph_count, 1u);
    EXPECT_EQ(h.ctx.atlas_dirty_x0, 0);
    EXPECT_EQ(h.ctx.atlas_dirty_x1, static_cast<std::int32_t>(w));
    EXPECT_EQ(h.ctx.atlas_dirty_y1, static_cast<std::int32_t>(hh));
    // The next glyph one pixel to the right; the dirty rectangle grows over both.
    Cells b(4, 5, 0.5);
    const GpuGlyphKey bk = key_of(6);
    GpuGlyphEntry* f = gpu_atlas_add(h.G(), &bk, &b.r, 0, 0, 0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(gpu_glyph_word(f, 0), w + 1);
    // 0.5 * 255 = 127.5, rounded up to 128.
    EXPECT_EQ(h.ctx.atlas[w + 1], 128);
    // The right and bottom edges of the dirty rectangle are exclusive: the second cell starts at w
    // + 1 and is 4 wide.
    EXPECT_EQ(h.ctx.atlas_dirty_x1, static_cast<std::int32_t>(w + 1 + 4));
    EXPECT_EQ(h.ctx.atlas_dirty_y1, 5);
    // Drawing a glyph uploads the dirty rectangle first, rows 2048 apart.
    gpu_draw_glyph(h.G(), f, 10, 10, 0xFF00FF00, false, 0, 0, 0);
    gpu_flush(h.G());
    // The first glyph, the gap column and the second glyph: w + 1 + 4. The upload spans four whole
    // atlas rows and dw bytes of the fifth, which is the 4 * 2048 + dw expected below.
    const std::int32_t dw = static_cast<std::int32_t>(w + 5);
    const std::vector<std::string> upload = {
        "active_texture 33984", "bind_texture 3553 " + std::to_string(h.ctx.atlas_texture),
        "tex_sub_image 3553 0 0 0 " + std::to_string(dw) + " 5 6403 5121 " +
            std::to_string(4 * 2048 + dw) + " 2048"};
    const auto lines = h.gl.lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), upload);
    EXPECT_EQ(h.gl.calls("tex_sub_image")[0].ptr, h.ctx.atlas);
    // Empty is stored inside out, with the minimum at 2048 and the maximum at 0, so the next cell
    // added sets all four edges by plain minimum and maximum.
    EXPECT_EQ(h.ctx.atlas_dirty_x0, 2048);
    EXPECT_EQ(h.ctx.atlas_dirty_y0, 2048);
    EXPECT_EQ(h.ctx.atlas_dirty_x1, 0);
    EXPECT_EQ(h.ctx.atlas_dirty_y1, 0);
    EXPECT_EQ(h.px(10, 10) >> 24, 128u);
}

TEST(GpuAtlas, GlyphQuadsReadTheAtlas) {
    Host h;
    Cells c(3, 4);
    const GpuGlyphKey k = key_of(9);
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(gpu_atlas_alloc(h.G(), 7, 2, &x, &y));  // move the next cell to x 8
    GpuGlyphEntry* e = gpu_atlas_add(h.G(), &k, &c.r, 0, 0, 2, 3);
    ASSERT_NE(e, nullptr);
    gpu_draw_glyph(h.G(), e, 20, 30, 0xFF102030, false, 0, 0, 0);
    gpu_draw_glyph(h.G(), e, 40, 30, 0xFF102030, true, 0xFF405060, 20, 28);
    ASSERT_EQ(h.ctx.queued, 2u);
    const GpuInstance& p = h.inst(0);
    // The pen less the offsets given at the add: 20 - 2 = 18 and 30 - 3 = 27, then the cell's 3 x
    // 4 pixels to exclusive ends 21 and 31.
    EXPECT_EQ(group(p, GPU_BOX), quad(18, 27, 21, 31));
    // The cell's corner in the atlas, then the box's corner on the target; their difference leads
    // from a pixel to its coverage byte, so column 18 reads atlas column 8.
    EXPECT_EQ(group(p, GPU_T), quad(8, 0, 18, 27));
    EXPECT_EQ(group(p, GPU_K), quad(1, 0, 0, 0));  // the atlas, not the stream
    EXPECT_EQ(group(p, GPU_C1), quad(0, 0, 0, 0));
    const GpuInstance& g = h.inst(1);
    EXPECT_EQ(group(g, GPU_K), quad(1, 0, 1, 0));
    EXPECT_EQ(group(g, GPU_C1), quad(0x40, 0x50, 0x60, 255));
    EXPECT_EQ(group(g, GPU_P), quad(20, 28, 0, 0));
    gpu_flush(h.G());
    EXPECT_EQ(h.px(18, 27), opaque_px(0x102030));
    EXPECT_EQ(h.px(20, 30), opaque_px(0x102030));
    // Column 21 is the exclusive right edge, so nothing is drawn there.
    EXPECT_EQ(h.px(21, 30), 0u);
    EXPECT_EQ(h.px(38, 30), opaque_px(0x405060));  // past the gradient's end row
}

// A blank glyph, such as a space, still gets a table entry. The lookup then finds it and it need
// not be rasterised again, while it takes no atlas room and drawing it queues nothing.
TEST(GpuAtlas, GlyphsWithoutInk) {
    Host h;
    ASSERT_TRUE(raster_reset(&h.painter.raster, 8, 8, 0, 0));
    raster_finish(&h.painter.raster);
    const GpuGlyphKey k = key_of(3);
    GpuGlyphEntry* e = gpu_atlas_add(h.G(), &k, &h.painter.raster, 0, 0, 5, 5);
    ASSERT_NE(e, nullptr);
    // 0 x 0 at (0, 0); the offsets still count from the pen.
    for (std::uint64_t i = 0; i < 4; ++i) EXPECT_EQ(gpu_glyph_word(e, i), 0u) << i;
    EXPECT_EQ(static_cast<std::int64_t>(gpu_glyph_word(e, 4)), -5);
    EXPECT_EQ(h.ctx.glyph_count, 1u);
    EXPECT_EQ(h.ctx.atlas_shelf_x, 0);
    EXPECT_EQ(h.ctx.atlas_dirty_x1, 0);
    gpu_draw_glyph(h.G(), e, 5, 5, 0xFF000000, false, 0, 0, 0);
    EXPECT_EQ(h.ctx.queued, 0u);
    EXPECT_EQ(gpu_atlas_find(h.G(), &k), e);
}

TEST(GpuAtlas, LookupGivesUpAfter64Probes) {
    Host h;
    const GpuGlyphKey k = key_of(77);
    const std::uint64_t at = home(k);
    // 64 used slots from the home slot on hold other keys.
    for (std::uint64_t i = 0; i < 64; ++i) {
        // Written straight into the table, so glyph_count does not include these slots. Word 1
        // differs from the key's 0x1234, so none of them can match.
        GpuGlyphEntry* e = &h.ctx.glyphs[(at + i) % GPU_GLYPH_SLOTS];
        e->w[0] = 1;
        e->w[1] = 0xDEAD0000 + i;
    }
    Cells c(2, 2);
    GpuGlyphEntry* e = gpu_atlas_add(h.G(), &k, &c.r, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    // Adding is not bound by the lookup's limit: it goes on to the first free slot, the 65th,
    // which the lookup does not reach.
    EXPECT_EQ(e, &h.ctx.glyphs[(at + 64) % GPU_GLYPH_SLOTS]);
    EXPECT_EQ(gpu_atlas_find(h.G(), &k), nullptr);  // so it is rasterised and added again
    // The key is now in the table twice. Adding does not look for an earlier copy, so finding
    // first is the caller's part.
    GpuGlyphEntry* again = gpu_atlas_add(h.G(), &k, &c.r, 0, 0, 0, 0);
    EXPECT_EQ(again, &h.ctx.glyphs[(at + 65) % GPU_GLYPH_SLOTS]);
    h.ctx.glyphs[(at + 63) % GPU_GLYPH_SLOTS].w[0] = 0;
    EXPECT_EQ(gpu_atlas_find(h.G(), &k), nullptr);  // an empty slot ends the search
    // Within reach of the lookup it is found.
    h.ctx.glyphs[(at + 63) % GPU_GLYPH_SLOTS] = *e;
    EXPECT_EQ(gpu_atlas_find(h.G(), &k), &h.ctx.glyphs[(at + 63) % GPU_GLYPH_SLOTS]);
}

TEST(GpuAtlas, ProbingWrapsAtTheTableEnd) {
    Host h;
    GpuGlyphKey k = key_of(0);
    // Tries glyph numbers until one hashes to the last slot; with that slot and slot 0 taken, the
    // only way on is round the end to slot 1.
    for (std::uint64_t g = 0; home(k) != GPU_GLYPH_SLOTS - 1; ++g) k = key_of(g);
    h.ctx.glyphs[GPU_GLYPH_SLOTS - 1].w[0] = 1;
    h.ctx.glyphs[0].w[0] = 1;
    Cells c(1, 1);
    GpuGlyphEntry* e = gpu_atlas_add(h.G(), &k, &c.r, 0, 0, 0, 0);
    EXPECT_EQ(e, &h.ctx.glyphs[1]);
    EXPECT_EQ(gpu_atlas_find(h.G(), &k), e);
}

TEST(GpuAtlas, FullPackingDrawsResetsAndRetriesOnce) {
    Host h;
    Cells small(3, 3);
    const GpuGlyphKey a = key_of(1);
    GpuGlyphEntry* e = gpu_atlas_add(h.G(), &a, &small.r, 0, 0, 0, 0);
    gpu_draw_glyph(h.G(), e, 4, 4, 0xFFFFFFFF, false, 0, 0, 0);
    // Only the last rows are left: a tall glyph does not fit.
    h.ctx.atlas_shelf_y = 2040;
    Cells tall(2, 10);
    const GpuGlyphKey b = key_of(2);
    GpuGlyphEntry* f = gpu_atlas_add(h.G(), &b, &tall.r, 0, 0, 0, 0);
    ASSERT_NE(f, nullptr);
    // The queued glyph was drawn from the old contents first.
    EXPECT_EQ(h.gl.count("draw_instanced"), 1u);
    EXPECT_EQ(h.gl.count("tex_sub_image"), 1u);
    EXPECT_EQ(h.px(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(gpu_glyph_word(f, 0), 0u);
    EXPECT_EQ(gpu_glyph_word(f, 1), 0u);
    EXPECT_EQ(h.ctx.glyph_count, 1u);
    // The reset empties the table, so entry pointers obtained before it, such as `e`, no longer
    // stand for their glyph.
    EXPECT_EQ(gpu_atlas_find(h.G(), &a), nullptr);
    EXPECT_EQ(gpu_atlas_find(h.G(), &b), f);
    EXPECT_EQ(h.ctx.atlas_dirty_y1, 10);
}

TEST(GpuAtlas, GlyphsLargerThanTheAtlasCostNothing) {
    // Glyph sizes come from font files: one that can never fit is refused without
    // throwing the atlas away.
    Host h;
    Cells small(3, 3);
    const GpuGlyphKey a = key_of(1);
    GpuGlyphEntry* e = gpu_atlas_add(h.G(), &a, &small.r, 0, 0, 0, 0);
    gpu_draw_glyph(h.G(), e, 4, 4, 0xFFFFFFFF, false, 0, 0, 0);
    for (auto wh : {std::pair<std::uint64_t, std::uint64_t>{2049, 1}, {1, 2049}}) {
        Cells big(wh.first, wh.second);
        const GpuGlyphKey b = key_of(2);
        EXPECT_EQ(gpu_atlas_add(h.G(), &b, &big.r, 0, 0, 0, 0), nullptr);
    }
    // A refusal leaves the queue, the table and the earlier entry as they were.
    EXPECT_EQ(h.gl.count("draw_instanced"), 0u);
    EXPECT_EQ(h.ctx.queued, 1u);
    EXPECT_EQ(gpu_atlas_find(h.G(), &a), e);
    EXPECT_EQ(h.ctx.glyph_count, 1u);
    // The largest that fits is taken, after a reset when needed.
    Cells most(2048, 2048, 0.25);
    const GpuGlyphKey c = key_of(3);
    GpuGlyphEntry* f = gpu_atlas_add(h.G(), &c, &most.r, 0, 0, 0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(h.gl.count("draw_instanced"), 1u);
    EXPECT_EQ(gpu_glyph_word(f, 2), 2048u);
    // The last byte of the last row: 0.25 * 255 = 63.75, rounded to 64.
    EXPECT_EQ(h.ctx.atlas[2048 * 2048 - 1], 64);
}

TEST(GpuAtlas, AHalfFullTableStartsOver) {
    Host h;
    Cells dot(1, 1);
    // The count is tested before the insert, so the 8193rd glyph still goes in and the one after
    // it triggers the reset. Packing is not the cause: a dot and its gap take two columns, so 1024
    // fit on a shelf and all of them need only nine shelves.
    for (std::uint64_t g = 0; g < 8193; ++g) {
        const GpuGlyphKey k = key_of(g);
        ASSERT_NE(gpu_atlas_add(h.G(), &k, &dot.r, 0, 0, 0, 0), nullptr) << g;
    }
    EXPECT_EQ(h.ctx.glyph_count, 8193u);
    EXPECT_EQ(h.gl.count("draw_instanced"), 0u);
    const GpuGlyphKey first = key_of(0);
    gpu_draw_glyph(h.G(), gpu_atlas_find(h.G(), &first), 1, 1, 0xFFFFFFFF, false, 0, 0, 0);
    // The next new glyph: the queue is drawn, the table cleared, packing from (0, 0).
    const GpuGlyphKey next = key_of(9000);
    GpuGlyphEntry* e = gpu_atlas_add(h.G(), &next, &dot.r, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(h.gl.count("draw_instanced"), 1u);
    EXPECT_EQ(h.px(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(h.ctx.glyph_count, 1u);
    EXPECT_EQ(gpu_glyph_word(e, 0), 0u);
    EXPECT_EQ(gpu_glyph_word(e, 1), 0u);
    // One dot and its gap column, counted from the left edge again.
    EXPECT_EQ(h.ctx.atlas_shelf_x, 2);
    EXPECT_EQ(gpu_atlas_find(h.G(), &first), nullptr);
}

// A reset clears the bookkeeping only. Old coverage stays in memory until new cells overwrite it,
// and the dirty rectangle is emptied, so coverage not yet uploaded is no longer pending; that is
// why adding a glyph draws the queue before it resets.
TEST(GpuAtlas, ResetKeepsTheBytes) {
    Host h;
    Cells c(2, 2, 0.5);
    const GpuGlyphKey k = key_of(4);
    ASSERT_NE(gpu_atlas_add(h.G(), &k, &c.r, 0, 0, 0, 0), nullptr);
    gpu_atlas_reset(h.G());
    EXPECT_EQ(h.ctx.glyph_count, 0u);
    EXPECT_EQ(gpu_atlas_find(h.G(), &k), nullptr);
    EXPECT_EQ(h.ctx.atlas_shelf_x, 0);
    EXPECT_EQ(h.ctx.atlas_shelf_h, 0);
    EXPECT_EQ(h.ctx.atlas_dirty_x0, 2048);
    EXPECT_EQ(h.ctx.atlas_dirty_x1, 0);
    EXPECT_EQ(h.ctx.atlas[0], 128);
    // An assertion that stops at the first failure, so a broken reset does not print a message for
    // every slot.
    for (std::uint64_t i = 0; i < GPU_GLYPH_SLOTS; ++i) ASSERT_EQ(h.ctx.glyphs[i].w[0], 0u);
}

}  // namespace
