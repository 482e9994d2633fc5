// The context menu of a pinned tile.
#include "launcher/ctx.h"

#include "launcher/apps.h"
#include "launcher/ctxmenu.h"
#include "launcher/launcher.h"
#include "launcher/pins.h"
#include "launcher/search.h"
#include "launcher/start.h"
#include "launcher/toolkit.h"
#include "launcher/views.h"

// Carries a pinned tile's context menu from opening to the chosen action, leaving the item list to
// the ctxmenu functions. Opening registers the launcher's entries on first use, builds the list
// and stores the tile's app in ctx_app. The pick then turns the chosen position back into a
// command through that same build and applies it to ctx_app. Both share ctx_menu_open, which bars
// a second menu until the pick clears it.
void launcher_ctx_init() noexcept {
    LauncherState& st = launcher_state();
    if (st.ctx_registered != 0) return;
    st.ctx_registered = 1;
    ctxmenu_register(CTX_START_TILE, "ctx.start", CTX_CMD_START, 0);
    ctxmenu_register(CTX_START_TILE, "ctx.unpin_start", CTX_CMD_UNPIN, 0);
    ctxmenu_register(CTX_START_TILE, "ctx.pin_taskbar", CTX_CMD_TASKBAR, 0);
}

void launcher_ctx_open(std::uint64_t index, std::uint64_t x, std::uint64_t y) noexcept {
    LauncherState& st = launcher_state();
    if (st.ctx_menu_open != 0 || st.power_menu_open != 0 || index >= st.tile_count) return;
    launcher_ctx_init();
    // State 0 lets through just the entries whose mask is 0, as the launcher's three are.
    const std::uint64_t n = ctxmenu_build(CTX_START_TILE, 0);
    if (n == 0) return;
    // Kept for the pick, which receives an item position and no tile.
    st.ctx_app = st.tiles[index];
    tk_menu_open(x, y, tk_scaled(CTX_MENU_WIDTH), ctxmenu_items(), n);
    // As for the power menu: the keys after the menu's closing go to the search.
    tk_focus_widget(ID_SEARCH);
    st.ctx_menu_open = 1;
    launcher_log("launcher: ctx open i=");
    launcher_log_num(static_cast<std::int64_t>(index));
    launcher_log_end();
}

void launcher_ctx_pick(std::uint64_t choice) noexcept {
    LauncherState& st = launcher_state();
    st.ctx_menu_open = 0;
    launcher_log("launcher: ctx pick i=");
    launcher_log_num(static_cast<std::int64_t>(choice));
    launcher_log_end();
    if (choice == 0) return;
    // Choices count from 1 and items from 0, so choice 1 reads item 0; a position beyond the build
    // answers -1.
    const std::int64_t command = ctxmenu_item_command(choice - 1);
    if (command < 0) return;
    const auto cmd = static_cast<std::uint64_t>(command);
    if (cmd == CTX_CMD_START) {
        launcher_start_app(st.ctx_app);
    } else if (cmd == CTX_CMD_UNPIN) {
        launcher_log("launcher: unpin start ");
        launcher_log(apps_bundle_name(st.ctx_app));
        launcher_log_end();
        launcher_unpin(st.ctx_app);
        launcher_search();
        tk_request_rebuild();
    } else if (cmd == CTX_CMD_TASKBAR) {
        launcher_log("launcher: pin taskbar ");
        launcher_log(apps_bundle_name(st.ctx_app));
        launcher_log_end();
        launcher_taskbar_pin(st.ctx_app);
    } else if (ctxmenu_is_file_command(cmd)) {
        // Configured ids start at 4096, clear of the launcher's 1 to 3.
        ctxmenu_run(cmd);
    }
}
