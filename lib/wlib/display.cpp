// Display metrics (display service, call 1805) and the screen band storage.
#include "lib/wlib/display.h"

#include "lib/wlib/tz.h"
#include "platform/display.h"
#include "platform/memory.h"

namespace {

struct DisplayState {
    std::uint64_t screen_w = 0, screen_h = 0;
    std::uint64_t scale = 0;  // 0 until first asked
    std::uint64_t work_x = 0, work_y = 0, work_w = 0, work_h = 0;
};

struct ScreenBand {
    bool ready = false;
    std::uint32_t* pixels = nullptr;
    // Size of the mapping in bytes, not pixels. It can exceed rows * width * 4 after a resize, and
    // it is the length handed to sys_munmap.
    std::uint64_t capacity = 0;
    // origin is the window row held in the first row of the band; width and rows are the geometry
    // in use, which may lag behind the stored screen size when a resize is refused.
    std::uint64_t width = 0, rows = 0, origin = 0;
    std::uint64_t clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;
    bool no_clipboard = false;
    std::uint64_t paint_depth = 0;
};

DisplayState g_disp;
ScreenBand g_band;

// A display-service answer that counts as a size: not an error and not 0.
bool size_ok(plat::kres r) {
    return !plat::is_err(r) && r != 0;
}

// A 1920 x 1080 screen gives 1048576 / 7680 = 136 rows. A 400 x 300 screen would allow 655 and is
// cut to 300. width must not be 0, since it is the divisor.
std::uint64_t band_rows_for(std::uint64_t width, std::uint64_t height) {
    const std::uint64_t rows = BAND_BYTES / (width * 4);
    return rows < height ? rows : height;
}

std::uint32_t* map_band(std::uint64_t bytes) {
    const plat::kres r = plat::sys_mmap_anon(bytes);
    if (plat::is_err(r) || r == 0) return nullptr;
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(r));
}

}  // namespace

std::uint64_t display_scale() {
    if (g_disp.scale == 0) {
        const plat::kres r = plat::k_display(plat::DISP_SCALE);
        // A failed answer is stored as 1 as well, so the test for 0 above does not ask the service
        // again.
        g_disp.scale = (r >= 1 && r <= 4) ? static_cast<std::uint64_t>(r) : 1;
    }
    return g_disp.scale;
}

std::uint64_t display_font_px() {
    return 15 * display_scale();
}
std::uint64_t display_mono_px() {
    return 16 * display_scale();
}
std::uint64_t display_icon_px() {
    return 16 * display_scale();
}

bool display_refresh() {
    const plat::kres w = plat::k_display(plat::DISP_WIDTH);
    const plat::kres h = plat::k_display(plat::DISP_HEIGHT);
    // If either answer is unusable, the stored size and the band stay as they were, and the caller
    // sees no change.
    if (!size_ok(w) || !size_ok(h)) return false;
    const auto uw = static_cast<std::uint64_t>(w), uh = static_cast<std::uint64_t>(h);
    if (uw == g_disp.screen_w && uh == g_disp.screen_h) return false;
    g_disp.screen_w = uw;
    g_disp.screen_h = uh;
    // band_resize takes its size from g_disp, so both fields must be stored before this call.
    band_resize();
    return true;
}

std::uint64_t display_width() {
    // Until band_init has finished this answers the stored size without asking, which is 0 at
    // process start.
    if (g_band.ready && g_band.paint_depth == 0) display_refresh();
    return g_disp.screen_w;
}

std::uint64_t display_height() {
    if (g_band.ready && g_band.paint_depth == 0) display_refresh();
    return g_disp.screen_h;
}

void display_set_work_area(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h) {
    g_disp.work_x = x;
    g_disp.work_y = y;
    g_disp.work_w = w;
    g_disp.work_h = h;
}

std::uint64_t display_work_x() {
    return g_disp.work_x;
}
std::uint64_t display_work_y() {
    return g_disp.work_y;
}
std::uint64_t display_work_w() {
    // Width and height fall back to the screen separately, so a work area may fix one and leave
    // the other at 0.
    return g_disp.work_w != 0 ? g_disp.work_w : display_width();
}
std::uint64_t display_work_h() {
    return g_disp.work_h != 0 ? g_disp.work_h : display_height();
}

std::uint64_t display_head_count() {
    const plat::kres r = plat::k_display(plat::DISP_HEAD_COUNT);
    return size_ok(r) ? static_cast<std::uint64_t>(r) : 1;
}

std::uint64_t display_head_field(std::uint64_t head, std::uint64_t field) {
    return static_cast<std::uint64_t>(plat::k_display(plat::DISP_HEAD_FIELD, head, field));
}

void display_head_select(std::uint64_t head) {
    plat::k_display(plat::DISP_HEAD, 1, head);
}

std::uint64_t display_head_current() {
    const plat::kres r = plat::k_display(plat::DISP_HEAD, 0, 0);
    return plat::is_err(r) ? 0 : static_cast<std::uint64_t>(r);
}

bool display_head_valid(std::uint64_t head) {
    // display_head_field passes errors on unfiltered; comparing with exactly 1 makes them count as
    // not valid.
    return display_head_field(head, plat::HEAD_VALID) == 1;
}

bool band_init(bool no_clipboard) {
    // A repeated call returns here, so its no_clipboard argument has no effect once the band is
    // ready.
    if (g_band.ready) return true;
    const plat::kres w = plat::k_display(plat::DISP_WIDTH);
    const plat::kres h = plat::k_display(plat::DISP_HEIGHT);
    g_disp.screen_w = static_cast<std::uint64_t>(w);
    g_disp.screen_h = static_cast<std::uint64_t>(h);
    // At the widest screen accepted, 8192 pixels, one row takes 32768 bytes, so 32 rows still fit
    // in BAND_BYTES.
    if (!size_ok(w) || static_cast<std::uint64_t>(w) > BAND_MAX_WIDTH || !size_ok(h)) return false;
    const std::uint64_t width = g_disp.screen_w;
    const std::uint64_t rows = band_rows_for(width, g_disp.screen_h);
    if (rows == 0) return false;
    const std::uint64_t bytes = rows * width * 4;
    std::uint32_t* px = map_band(bytes);
    if (px == nullptr) return false;
    g_band.pixels = px;
    g_band.capacity = bytes;
    g_band.width = width;
    g_band.rows = rows;
    if (no_clipboard) g_band.no_clipboard = true;
    theme_load();
    // Set after theme_load, so a display_width call made during loading answers the stored size
    // instead of starting a refresh.
    g_band.ready = true;
    return true;
}

void band_resize() {
    const std::uint64_t width = g_disp.screen_w;
    // An unusable width keeps the previous geometry, and drawing goes on in the old band.
    if (!g_band.ready || width == 0 || width > BAND_MAX_WIDTH) return;
    const std::uint64_t rows = band_rows_for(width, g_disp.screen_h);
    if (g_band.capacity < rows * width * 4) {
        // Maps the full BAND_BYTES instead of the size needed now. band_rows_for never asks for
        // more, so later resizes reuse this mapping.
        std::uint32_t* px = map_band(BAND_BYTES);
        if (px == nullptr) return;
        // The earlier storage is abandoned, not unmapped: a bridge canvas may still
        // wrap it until it is bound again.
        g_band.pixels = px;
        g_band.capacity = BAND_BYTES;
    }
    g_band.width = width;
    g_band.rows = rows;
    g_band.origin = 0;
}

bool band_ready() {
    return g_band.ready;
}
bool band_no_clipboard() {
    return g_band.no_clipboard;
}
std::uint32_t* band_pixels() {
    return g_band.pixels;
}
std::uint64_t band_width() {
    return g_band.width;
}
std::uint64_t band_rows() {
    return g_band.rows;
}
std::uint64_t band_origin() {
    return g_band.origin;
}
void band_set_origin(std::uint64_t row) {
    g_band.origin = row;
}

// The values are stored unchecked. An empty or inverted rectangle makes band_put_px reject every
// pixel.
void band_set_clip(std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1) {
    g_band.clip_x0 = x0;
    g_band.clip_y0 = y0;
    g_band.clip_x1 = x1;
    g_band.clip_y1 = y1;
}
std::uint64_t band_clip_x0() {
    return g_band.clip_x0;
}
std::uint64_t band_clip_y0() {
    return g_band.clip_y0;
}
std::uint64_t band_clip_x1() {
    return g_band.clip_x1;
}
std::uint64_t band_clip_y1() {
    return g_band.clip_y1;
}

void band_put_px(std::uint64_t x, std::uint64_t y, std::uint64_t word) {
    const ScreenBand& b = g_band;
    if (x < b.clip_x0 || x >= b.clip_x1 || y < b.clip_y0 || y >= b.clip_y1) return;
    // y < b.origin must be tested before the subtraction, which would otherwise wrap. With width
    // 1920 and origin 136, pixel (10, 140) lies in band row 4, at word 4 * 1920 + 10 = 7690.
    if (x >= b.width || y < b.origin || y - b.origin >= b.rows) return;
    b.pixels[(y - b.origin) * b.width + x] = static_cast<std::uint32_t>(word);
}

std::uint64_t band_get_px(std::uint64_t x, std::uint64_t y) {
    const ScreenBand& b = g_band;
    // Before the band is set up its width is 0, so every read returns here and the null pixel
    // pointer is not touched.
    if (x >= b.width || y < b.origin || y - b.origin >= b.rows) return 0;
    return b.pixels[(y - b.origin) * b.width + x];
}

void band_paint_begin() {
    ++g_band.paint_depth;
}
void band_paint_end() {
    // An unmatched end leaves the depth at 0. Wrapping below it would look like an endless paint
    // and stop the size from being re-read.
    if (g_band.paint_depth > 0) --g_band.paint_depth;
}
bool band_painting() {
    return g_band.paint_depth != 0;
}

void display_reset_state() {
    // Address and length both come from g_band, so the unmapping must precede the clearing below.
    // Pointers obtained earlier from band_pixels are invalid afterwards.
    if (g_band.pixels != nullptr && g_band.capacity != 0)
        plat::sys_munmap(reinterpret_cast<plat::kword>(g_band.pixels), g_band.capacity);
    g_disp = DisplayState{};
    g_band = ScreenBand{};
}
