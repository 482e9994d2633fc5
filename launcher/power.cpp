// The power menu and the power actions.
#include "launcher/power.h"

#include "launcher/catalog.h"
#include "launcher/launcher.h"
#include "launcher/toolkit.h"
#include "launcher/views.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/power.h"

namespace {

const char SVC_CMD[] = "/run/svc.cmd";
// The service manager only reads the file; nobody else may write it.
constexpr plat::kword SVC_CMD_MODE = 0644;

}  // namespace

void launcher_power_menu(std::uint64_t x, std::uint64_t y) noexcept {
    LauncherState& st = launcher_state();
    if (st.power_menu_open != 0) return;
    // The toolkit has one popup: this menu takes it from an open context menu, whose
    // owner must go with it, or a power choice would run a context-menu action.
    st.ctx_menu_open = 0;
    const char* text = catalog_text("power.menu");
    std::uint64_t k = 0;
    for (; k < POWER_ITEMS_MAX && text[k] != 0; ++k) {
        st.power_items[k] = text[k] == '\n' ? 0 : text[k];
    }
    // At least two NULs follow; the rest of the buffer is cleared so that all four labels
    // end inside it, also after a label of 190 bytes.
    for (; k < sizeof st.power_items; ++k) st.power_items[k] = 0;
    const std::uint64_t rise = tk_scaled(POWER_MENU_RISE);
    tk_menu_open(x, y > rise ? y - rise : 0, tk_scaled(POWER_MENU_WIDTH), st.power_items, 4);
    // The menu takes the keys while it is open; the search field holds the focus for the
    // keys that follow its closing in the same step.
    tk_focus_widget(ID_SEARCH);
    st.power_menu_open = 1;
    launcher_log("launcher: energie auf");
    launcher_log_end();
}

void launcher_power_ask(std::uint64_t kind) noexcept {
    LauncherState& st = launcher_state();
    if (st.power_ask_kind != 0) return;
    const bool reboot = kind == POWER_ASK_REBOOT;
    tk_dialog_open(catalog_text(reboot ? "power.ask.reboot.title" : "power.ask.off.title"),
                   catalog_text(reboot ? "power.ask.reboot" : "power.ask.off"),
                   catalog_text(reboot ? "power.btn.reboot" : "power.btn.off"),
                   catalog_text("power.btn.cancel"));
    tk_dialog_select(1);
    st.power_ask_kind = kind;
    launcher_log("launcher: energie frage=");
    launcher_log_num(static_cast<std::int64_t>(kind));
    launcher_log_end();
}

bool launcher_svc_write(const char* text) noexcept {
    const plat::kres fd =
        plat::sys_open(SVC_CMD, plat::O_WRONLY_ | plat::O_CREAT_ | plat::O_TRUNC_, SVC_CMD_MODE);
    if (plat::is_err(fd)) return false;
    std::uint64_t n = 0;
    while (text[n] != 0) ++n;
    // A failed or short write leaves no command (or half of one) for the service
    // manager: that is a failure, not a success.
    const plat::kres r = plat::sys_write(fd, text, n);
    plat::sys_close(fd);
    return !plat::is_err(r) && static_cast<std::uint64_t>(r) == n;
}

void launcher_power_self(bool restart) noexcept {
    launcher_log("launcher: energie selbst aus");
    launcher_log_end();
    plat::sys_sync();
    plat::sys_reboot(restart ? plat::REBOOT_CMD_RESTART : plat::REBOOT_CMD_POWER_OFF);
}

void launcher_power_do(std::uint64_t kind) noexcept {
    const bool restart = kind == POWER_ASK_REBOOT;
    const bool ok = launcher_svc_write(restart ? "reboot\n" : "shutdown\n");
    launcher_log("launcher: energie tat ");
    launcher_log_num(static_cast<std::int64_t>(kind));
    launcher_log_end();
    if (ok) {
        for (int i = 0; i < 10; ++i) plat::sleep_ms(50);
    } else {
        launcher_log("launcher: energie FEHLER cmd");
        launcher_log_end();
    }
    launcher_power_self(restart);
}

bool launcher_power_item3() noexcept {
    return !plat::is_err(plat::k_session(plat::SESSION_THIRD_ACTION));
}
