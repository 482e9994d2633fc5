// The tile grid, the recommendations and the window's placement.
#include "launcher/tiles.h"

#include "launcher/apps.h"
#include "launcher/launcher.h"
#include "launcher/pins.h"
#include "launcher/toolkit.h"
#include "lib/wlib/display.h"
#include "lib/wlib/wlib_win.h"
#include "platform/kcall.h"

namespace {

// Decides how much the tile panel shows and where its window sits. launcher_tile_fit must run
// before launcher_tiles_fill, because the row counts it stores in the launcher state cap the tiles
// and recommendations that get filled in. Recently started apps, kept newest first by
// launcher_recent_push, lead the recommendations. The placement functions work on the display's
// work area, which launcher_use_head sets beforehand, and they compare before each subtraction
// because the coordinates are unsigned.
bool same_id(const char* a, const char* b) noexcept {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

bool listed(const std::uint64_t* list, std::uint64_t n, std::uint64_t app) noexcept {
    for (std::uint64_t i = 0; i < n; ++i) {
        if (list[i] == app) return true;
    }
    return false;
}

}  // namespace

std::uint64_t launcher_tile_block(std::uint64_t pin_rows, std::uint64_t rec_rows) noexcept {
    const std::uint64_t b = TILE_ROW_H * pin_rows + REC_ROW_H * rec_rows;
    return b > TILE_BLOCK_MIN ? b : TILE_BLOCK_MIN;
}

// Starts from the rows the app count asks for and drops one at a time, recommendations first on a
// tie. With 14 apps and a limit of 600 it starts at 3 and 3 rows (420 + 224 = 644), then 3 and 2
// give 368 + 224 = 592, which fits. At one row each it stops even if the limit is not met, so
// panel_height is at least 400.
void launcher_tile_fit(std::uint64_t apps, std::uint64_t limit) noexcept {
    std::uint64_t r = apps > 12 ? 3 : 2;
    std::uint64_t p = (apps + 5) / 6;
    if (p == 0) p = 1;
    if (p > 3) p = 3;
    while (launcher_tile_block(p, r) + PANEL_EXTRA > limit && (p > 1 || r > 1)) {
        if (r > 1 && r >= p) {
            --r;
        } else {
            --p;
        }
    }
    LauncherState& st = launcher_state();
    st.pin_rows = p;
    st.rec_rows = r;
    st.panel_height = launcher_tile_block(p, r) + PANEL_EXTRA;
}

void launcher_tiles_fill() noexcept {
    LauncherState& st = launcher_state();
    const std::uint64_t cap = st.pin_rows * TILES_PER_ROW;
    const std::uint64_t m = st.all_apps_count < cap ? st.all_apps_count : cap;
    std::uint64_t n = 0;
    if (st.pins_loaded) {
        char id[LAUNCHER_PIN_ID];
        // Tiles follow the order of the pins, not of the app list. A pin that matches no app takes
        // no slot, so the next match closes the gap.
        for (std::uint64_t p = 0; p < st.pin_count && n < m; ++p) {
            for (std::uint64_t a = 0; a < st.all_apps_count; ++a) {
                launcher_pin_id(st.all_apps[a], id);
                if (same_id(id, st.pin_ids[p])) {
                    st.tiles[n++] = st.all_apps[a];
                    break;
                }
            }
        }
    } else {
        for (; n < m; ++n) st.tiles[n] = st.all_apps[n];
    }
    st.tile_count = n;
    for (std::uint64_t k = 0; k < n; ++k) st.tile_icons[k] = apps_icon(st.tiles[k]);

    const std::uint64_t c = 2 * st.rec_rows < RECS_MAX ? 2 * st.rec_rows : RECS_MAX;
    std::uint64_t r = 0;
    // Recent apps are taken without a look at the tiles, so an app may show in both places. Only
    // the fill-up below skips apps that are already listed.
    for (std::uint64_t i = 0; i < st.recent_count && r < c; ++i) st.recs[r++] = st.recents[i];
    for (std::uint64_t a = 0; a < st.all_apps_count && r < c; ++a) {
        const std::uint64_t app = st.all_apps[a];
        if (listed(st.recs, r, app) || listed(st.tiles, st.tile_count, app)) continue;
        st.recs[r++] = app;
    }
    st.rec_count = r;
    for (std::uint64_t k = 0; k < r; ++k) st.rec_icons[k] = apps_icon(st.recs[k]);
}

void launcher_recent_push(std::uint64_t app) noexcept {
    LauncherState& st = launcher_state();
    std::uint64_t i = 0;
    while (i < st.recent_count && st.recents[i] != app) ++i;
    // An app not in the list gets the last slot as its starting point, so one shift serves both
    // cases: pushing C onto A, B, C gives C, A, B.
    if (i == st.recent_count) {
        if (st.recent_count < RECENTS_MAX) ++st.recent_count;
        i = st.recent_count - 1;  // the last entry falls off when the list was full
    }
    for (; i > 0; --i) st.recents[i] = st.recents[i - 1];
    st.recents[0] = app;
}

void launcher_use_head(std::uint64_t head) noexcept {
    if (display_head_count() > 1 && display_head_valid(head)) {
        display_set_work_area(display_head_field(head, 0), display_head_field(head, 1),
                              display_head_field(head, 2), display_head_field(head, 3));
    } else {
        display_set_work_area(0, 0, 0, 0);
    }
}

std::uint64_t launcher_place_x(std::uint64_t w) noexcept {
    const std::uint64_t wx = display_work_x();
    const std::uint64_t ww = display_work_w();
    if (launcher_state().taskbar_centered) return w < ww ? wx + (ww - w) / 2 : wx;
    return wx + 8;
}

std::uint64_t launcher_place_y(std::uint64_t h) noexcept {
    const std::uint64_t bottom = display_work_y() + display_work_h();
    const std::uint64_t t = launcher_state().taskbar_height * display_scale();
    if (bottom <= t) return 0;
    const std::uint64_t a = bottom - t;
    // A window too tall for the space above the taskbar goes to the top instead of wrapping
    // around. With a bottom of 1080, a taskbar of 48 and a height of 640, the result is 1080 - 48
    // - 640 - 8 = 384.
    if (a <= h + 8) return 0;
    return a - h - 8;
}

void launcher_keep_bottom(std::uint64_t w, std::uint64_t h) noexcept {
    const std::uint64_t handle = tk_window_handle();
    if (handle == 0) return;
    const plat::kres qy = wlib_os_win_query_y(handle);
    const plat::kres qk = wlib_os_win_query_h(handle);
    // An error answer is no position: used as a number it would move the window
    // anywhere.
    if (plat::is_err(qy) || plat::is_err(qk)) return;
    const auto y = static_cast<std::uint64_t>(qy);
    const auto k = static_cast<std::uint64_t>(qk);
    const std::uint64_t s = display_height();
    // A window without height, or one reaching below the screen, stays where it is.
    if (k == 0 || y + k > s) return;
    const std::uint64_t ny = y + k > h + 8 ? y + k - h - 8 : y;
    wlib_os_win_move(handle, launcher_place_x(w), ny);
}
