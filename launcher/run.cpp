// Start-up and the main loop.
#include "launcher/run.h"

#include "launcher/apps.h"
#include "launcher/catalog.h"
#include "launcher/ctx.h"
#include "launcher/files.h"
#include "launcher/launcher.h"
#include "launcher/layout.h"
#include "launcher/pins.h"
#include "launcher/power.h"
#include "launcher/search.h"
#include "launcher/start.h"
#include "launcher/tiles.h"
#include "launcher/toolkit.h"
#include "launcher/users.h"
#include "launcher/views.h"
#include "lib/wlib/display.h"
#include "lib/wlib/tz.h"
#include "lib/wlib/wlib_win.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/power.h"
#include "platform/process.h"

namespace {

constexpr std::int32_t Q_MENU_CHOICE = -2, Q_DIALOG_CLOSED = -3, Q_CONTEXT = -4;
constexpr std::uint64_t KEY_ESC = 27, KEY_UP = 257, KEY_DOWN = 258;

bool same(const char* a, const char* b) noexcept {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Copies at most LAUNCHER_TEXT_MAX bytes and a NUL; null copies the empty text.
void copy_text(char* out, const char* in) noexcept {
    std::uint64_t k = 0;
    if (in != nullptr) {
        for (; k < LAUNCHER_TEXT_MAX && in[k] != 0; ++k) out[k] = in[k];
    }
    out[k] = 0;
}

// A start that failed says why in one line, tracing or not (the trace line stays as it
// is); the line goes out with one write.
void say_why(const char* reason) noexcept {
    char line[256];
    std::uint64_t n = 0;
    for (const char* p = "kelvra-launcher: cannot start: "; *p != 0; ++p) line[n++] = *p;
    for (; *reason != 0 && n + 1 < sizeof line; ++reason) line[n++] = *reason;
    line[n++] = '\n';
    plat::sys_write(plat::FD_STDOUT, line, n);
}

std::uint64_t ticks() noexcept {
    const plat::kres r = plat::k_ticks();
    return plat::is_err(r) ? 0 : static_cast<std::uint64_t>(r);
}

std::uint64_t screen() noexcept {
    return display_width() << 16 | display_height();
}

bool popup_owned(const LauncherState& st) noexcept {
    return st.ctx_menu_open != 0 || st.power_menu_open != 0;
}

// After a popup menu or a dialog the search field has the focus again, so that what is
// typed next goes into the search (a click on the power button left it there).
void focus_search() noexcept {
    tk_focus_widget(ID_SEARCH);
}

// What lives only inside the run: the window's size, the power menu's anchor and the
// search text of the last search.
struct Run {
    std::uint64_t w = 0, h = 0;
    std::uint64_t anchor_x = 0, anchor_y = 0;
    char searched[LAUNCHER_TEXT_MAX + 1] = {};
};

Run g_run;

void move_window(const Run& run) noexcept {
    const std::uint64_t handle = tk_window_handle();
    if (handle == 0) return;
    wlib_os_win_move(handle, launcher_place_x(run.w), launcher_place_y(run.h));
    launcher_keep_bottom(run.w, run.h);
}

void clear_query(Run& run) noexcept {
    LauncherState& st = launcher_state();
    st.query[0] = 0;
    tk_set_field_text(ID_SEARCH, "");
    launcher_search();
    run.searched[0] = 0;
}

// A standby result; while a shut-down or restart confirmation is open it stays pending
// (not even asked for), since its message box would replace the confirmation and its
// OK would then confirm the power action.
void poll_standby() noexcept {
    LauncherState& st = launcher_state();
    if (st.standby_pending == 0 || st.power_ask_kind != 0) return;
    const plat::kres r = plat::k_session(plat::SESSION_STANDBY_RESULT);
    if (plat::is_err(r) || r == 0) return;
    st.standby_pending = 0;
    const auto v = static_cast<std::uint64_t>(r);
    if (v < 2) return;
    const char* text = v == 2   ? "power.standby.smp"
                       : v == 3 ? "power.standby.nos3"
                                : "power.standby.fail";
    tk_dialog_open(catalog_text("power.standby.title"), catalog_text(text),
                   catalog_text("power.btn.ok"), nullptr);
}

void poll_power_key(const Run& run) noexcept {
    LauncherState& st = launcher_state();
    const plat::kres r = plat::k_power_key();
    if (plat::is_err(r) || r == 0) return;
    launcher_log("launcher: einschalttaste");
    launcher_log_end();
    // A menu in a hidden window could not be seen: show the window first, however it
    // came to be hidden.
    if (st.window_open == 0) {
        tk_set_window_flag1(false);
        st.window_open = 1;
    }
    launcher_power_menu(run.anchor_x, run.anchor_y);
}

void menu_choice() noexcept {
    LauncherState& st = launcher_state();
    const std::int64_t c = static_cast<std::int64_t>(tk_menu_take_choice()) - 1;
    st.power_menu_open = 0;
    launcher_log("launcher: energie wahl=");
    launcher_log_num(c);
    launcher_log_end();
    if (c == 0) {
        launcher_power_ask(POWER_ASK_OFF);
    } else if (c == 1) {
        launcher_power_ask(POWER_ASK_REBOOT);
    } else if (c == 2) {
        launcher_power_item3();
        launcher_hide();
    } else if (c == 3) {
        plat::k_session(plat::SESSION_STANDBY);
        st.standby_pending = 1;
    }
}

// The search text as the field holds it; any change of it searches again, also one that
// keeps its length.
void sync_query(Run& run) noexcept {
    LauncherState& st = launcher_state();
    copy_text(st.query, tk_field_text(ID_SEARCH));
    if (!same(st.query, run.searched)) {
        launcher_search();
        copy_text(run.searched, st.query);
    }
}

void dispatch(std::int32_t q, Run& run) noexcept {
    LauncherState& st = launcher_state();
    const bool tiles = st.tile_style != 0;
    if (q == static_cast<std::int32_t>(ID_SEARCH)) {
        // Keys typed in the same step as Enter are in the field but not yet searched:
        // Enter opens a row of the results for the text shown, not of the text before.
        sync_query(run);
        if (st.home_view == 0) launcher_open_row(tk_table_selected(ID_LIST));
    } else if (tiles && q >= static_cast<std::int32_t>(ID_TILE0) &&
               q <= static_cast<std::int32_t>(ID_TILE_LAST)) {
        const auto k = static_cast<std::uint64_t>(q) - ID_TILE0;
        if (k < st.tile_count) launcher_start_app(st.tiles[k]);
    } else if (tiles && q >= static_cast<std::int32_t>(ID_REC0) &&
               q <= static_cast<std::int32_t>(ID_REC_LAST)) {
        const auto j = static_cast<std::uint64_t>(q) - ID_REC0;
        if (j < st.rec_count) launcher_start_app(st.recs[j]);
    } else if (tiles && q == static_cast<std::int32_t>(ID_ALL_APPS)) {
        st.all_apps_view = 1;
        launcher_search();
        tk_focus_widget(ID_SEARCH);
    } else if (tiles && q == static_cast<std::int32_t>(ID_BACK)) {
        st.all_apps_view = 0;
        launcher_search();
        tk_focus_widget(ID_SEARCH);
    } else if (q == static_cast<std::int32_t>(ID_LIST) || q == static_cast<std::int32_t>(ID_RUN)) {
        launcher_open_row(tk_table_selected(ID_LIST));
    } else if (q == static_cast<std::int32_t>(ID_POWER)) {
        launcher_power_menu(run.anchor_x, run.anchor_y);
    } else if (tiles && q == Q_CONTEXT) {
        const std::int64_t cx = tk_context_x();
        const std::int64_t cy = tk_context_y();
        const std::uint64_t id = tk_widget_at(cx, cy);
        if (id >= ID_TILE0 && id <= ID_TILE_LAST && st.home_view != 0) {
            launcher_ctx_open(id - ID_TILE0, static_cast<std::uint64_t>(cx),
                              static_cast<std::uint64_t>(cy));
        }
    } else if (q == Q_MENU_CHOICE && st.ctx_menu_open != 0) {
        launcher_ctx_pick(tk_menu_take_choice());
        focus_search();
    } else if (q == Q_MENU_CHOICE && st.power_menu_open != 0) {
        menu_choice();
        focus_search();
    } else if (q == Q_DIALOG_CLOSED) {
        focus_search();
        const std::uint64_t r = tk_dialog_take_result();
        if (st.power_ask_kind != 0) {
            const std::uint64_t kind = st.power_ask_kind;
            st.power_ask_kind = 0;
            if (r == 1) {
                launcher_power_do(kind);
            } else {
                launcher_log("launcher: energie abbruch");
                launcher_log_end();
            }
        }
    }
}

// One counted key: Escape hides the window and clears the search (true: the keys after
// it in the same step are not looked at); Up and Down move the result list's selection
// while the list does not have the focus, in the results of the text the field shows
// (text typed in the same step is searched first).
bool handle_key(std::uint64_t code, Run& run) noexcept {
    LauncherState& st = launcher_state();
    const bool free = st.power_ask_kind == 0 && !popup_owned(st);
    if (code == KEY_ESC && free) {
        launcher_hide();
        clear_query(run);
        return true;
    }
    if ((code == KEY_UP || code == KEY_DOWN) && free) sync_query(run);
    if ((code == KEY_UP || code == KEY_DOWN) && free && st.result_rows > 0 && st.home_view == 0 &&
        tk_focused_widget() != ID_LIST) {
        const std::uint64_t cur = tk_table_selected(ID_LIST);
        std::uint64_t next = 0;
        if (cur < st.result_rows) {
            if (code == KEY_DOWN) {
                next = cur + 1 < st.result_rows ? cur + 1 : cur;
            } else {
                next = cur > 0 ? cur - 1 : 0;
            }
        }
        tk_table_select(ID_LIST, next);
    }
    return false;
}

// Every key counted since the last one looked at, up to key number `upto`, in order
// (of a longer run only the last TK_KEY_RECENT, which the toolkit keeps).
void keys(std::uint64_t upto, Run& run) noexcept {
    LauncherState& st = launcher_state();
    if (upto > st.key_count_seen + TK_KEY_RECENT) st.key_count_seen = upto - TK_KEY_RECENT;
    while (st.key_count_seen < upto) {
        ++st.key_count_seen;
        if (handle_key(tk_key_code(st.key_count_seen), run)) st.key_count_seen = tk_key_count();
    }
}

// A menu closed without a choice releases its owner.
void release_closed_menus(std::int32_t q) noexcept {
    LauncherState& st = launcher_state();
    if (!popup_owned(st) || tk_menu_is_open() || q == Q_MENU_CHOICE) return;
    st.power_menu_open = 0;
    st.ctx_menu_open = 0;
    focus_search();
}

void replace_after_screen_change(std::uint64_t t2, const Run& run) noexcept {
    LauncherState& st = launcher_state();
    const std::uint64_t s2 = screen();
    bool now = false;
    if (s2 != st.screen_word) {
        st.screen_word = s2;
        st.settle_until = t2 + RUN_SETTLE_TICKS;
        now = true;
    } else if (st.settle_until != 0 && t2 >= st.settle_until) {
        st.settle_until = 0;
        now = true;
    }
    if (!now) return;
    launcher_use_head(st.current_head);
    move_window(run);
    launcher_log("launcher: place scr=");
    launcher_log_num(static_cast<std::int64_t>(s2));
    launcher_log_end();
}

void open_on_focus(std::uint64_t t, const Run& run) noexcept {
    LauncherState& st = launcher_state();
    if (st.window_open != 0 || !tk_window_active()) return;
    const std::uint64_t head = display_head_current();
    const std::uint64_t s3 = screen();
    if (head != st.current_head || s3 != st.screen_word) {
        st.screen_word = s3;
        st.current_head = head;
        launcher_use_head(head);
        move_window(run);
        launcher_log("launcher: head to=");
        launcher_log_num(static_cast<std::int64_t>(head));
        launcher_log_end();
    }
    st.window_open = 1;
    launcher_user_refresh();
    st.grace_until = t + RUN_GRACE_TICKS;
    wlib_theme_poll_now();
    tk_pointer_leave();
    tk_focus_widget(ID_SEARCH);
    tk_request_rebuild();
    st.tiles_trace_requested = 1;
}

void pass(Run& run) noexcept {
    LauncherState& st = launcher_state();
    poll_standby();                                             // A
    poll_power_key(run);                                        // B
    const auto q = static_cast<std::int32_t>(tk_step());        // C
    if (st.tiles_trace_requested != 0 && st.tile_style != 0) {  // D
        st.tiles_trace_requested = 0;
        launcher_trace_tiles();
    }
    // E, F and G in the order of the step's events: a menu that closed without a choice
    // releases its owner (F), so that keys and a press of the power button after it are
    // not held back; the keys that came before the step's result (so Enter opens the row
    // that Down before it selected); the result (E); the keys after it (G).
    const std::uint64_t k = tk_key_count();
    const std::uint64_t before = tk_keys_before_result();
    release_closed_menus(q);             // F
    keys(before < k ? before : k, run);  // G
    dispatch(q, run);                    // E
    keys(k, run);                        // G
    if (st.reset_requested != 0) {  // H
        st.reset_requested = 0;
        st.all_apps_view = 0;
        clear_query(run);
        tk_table_select(ID_LIST, 0);
    }
    st.key_count_seen = k;  // I
    const std::uint64_t t = ticks();
    if (st.window_open != 0 && !tk_window_active()) {  // J
        launcher_log("launcher: fokus weg t=");
        launcher_log_num(static_cast<std::int64_t>(t));
        launcher_log(" gnade=");
        launcher_log_num(static_cast<std::int64_t>(st.grace_until));
        launcher_log_end();
        if (t >= st.grace_until && st.power_ask_kind == 0 && !popup_owned(st)) launcher_hide();
    }
    const std::uint64_t t2 = ticks();  // K
    const std::uint64_t s = screen();
    const std::uint64_t o = st.window_open != 0 ? 1 : 0;
    if (s != st.traced_screen_word || o != st.traced_open) {
        st.traced_screen_word = s;
        st.traced_open = o;
        launcher_log("launcher: loop s=");
        launcher_log_num(static_cast<std::int64_t>(s));
        launcher_log(" offen=");
        launcher_log_num(static_cast<std::int64_t>(o));
        launcher_log(" g_scr=");
        launcher_log_num(static_cast<std::int64_t>(st.screen_word));
        launcher_log(" focus=");
        launcher_log_num(tk_window_active() ? 1 : 0);
        launcher_log_end();
    }
    replace_after_screen_change(t2, run);  // L
    open_on_focus(t, run);                 // M
    sync_query(run);                       // N
}

}  // namespace

std::uint64_t launcher_startup(const plat::ArgBlock* args) noexcept {
    LauncherState& st = launcher_state();
    launcher_trace_init(args);
    plat::ignore_sigchld();
    catalog_init();

    bool nohit = false, noclip = false, nokeys = false, hidden = false;
    const char* preset = nullptr;
    const std::uint64_t count = plat::arg_count(args);
    for (std::uint64_t i = 1; i < count; ++i) {
        const char* w = plat::arg_word(args, i);
        if (w == nullptr) continue;
        if (same(w, "nohit")) {
            nohit = true;
        } else if (same(w, "noclip")) {
            noclip = true;
        } else if (same(w, "nokeys")) {
            nokeys = true;
        } else if (same(w, "versteckt")) {
            hidden = true;
        } else if (same(w, "liste")) {
            st.tile_style = 0;
        } else if (same(w, "--head") && i + 1 < count) {
            const char* next = plat::arg_word(args, ++i);
            if (next != nullptr && next[0] >= '0' && next[0] <= '7') {
                display_head_select(static_cast<std::uint64_t>(next[0] - '0'));
            }
        } else if (same(w, "noidx")) {
            st.no_file_index = 1;
        } else if (same(w, "debug")) {
            // tracing, switched on above
        } else {
            preset = w;
        }
    }

    tk_set_init_switches(nohit, noclip);
    if (!tk_init_wlib()) {
        launcher_log("launcher: keine Flaeche");
        launcher_log_end();
        say_why(
            "the window system could not be set up (no screen size from the display service, "
            "or no memory for the screen band)");
        return 1;
    }
    const std::uint64_t apps = apps_scan("/apps", nokeys);
    st.all_apps_count = apps_search("", st.all_apps, LAUNCHER_ALL_APPS);
    launcher_pins_load();
    launcher_user_refresh();
    launcher_log("launcher: apps=");
    launcher_log_num(static_cast<std::int64_t>(apps));
    launcher_log_end();

    if (st.no_file_index == 0) {
        const std::uint64_t t0 = plat::monotonic_us();
        st.file_count = files_load();
        st.file_load_us = plat::monotonic_us() - t0;
    }
    launcher_log("launcher: index n=");
    launcher_log_num(static_cast<std::int64_t>(st.file_count));
    launcher_log("  us=");
    launcher_log_num(static_cast<std::int64_t>(st.file_load_us));
    launcher_log_end();

    for (std::uint64_t i = 0; i < apps; ++i) {
        if (same(apps_start_path(i), RUN_OWN_START)) {
            copy_text(st.own_name, apps_title(i));
            break;
        }
    }
    if (st.own_name[0] == 0) {
        const char* self = plat::arg_word(args, 0);
        copy_text(st.own_name, self != nullptr ? self : RUN_OWN_START);
    }
    launcher_log("launcher: name [");
    launcher_log(st.own_name);
    launcher_log("]");
    launcher_log_end();
    if (preset != nullptr) {
        copy_text(st.query, preset);
        launcher_log("launcher: vorgabe [");
        launcher_log(st.query);
        launcher_log("]");
        launcher_log_end();
    }

    const std::uint64_t s = display_scale();
    launcher_taskbar_conf_load();
    launcher_style_load();
    // The head first: the panel is fitted to the work area of the head it opens on, not
    // to the whole screen (two heads one above the other would add up their heights).
    st.current_head = display_head_current();
    launcher_use_head(st.current_head);
    Run& run = g_run;
    run = Run{};
    // The power menu's anchor is in design units like the window, so at every UI scale
    // the menu opens next to the power button.
    if (st.tile_style == 0) {
        run.w = 440 * s;
        run.h = 452 * s;
        run.anchor_x = 12 * s;
        run.anchor_y = 408 * s;
    } else {
        const std::uint64_t a = display_work_h();
        const std::uint64_t b = st.taskbar_height * s;
        const std::uint64_t limit = a > b + 16 ? (a - b - 16) / s : 640;
        launcher_tile_fit(st.all_apps_count, limit);
        run.w = 640 * s;
        run.h = st.panel_height * s;
        run.anchor_x = 400 * s;
        run.anchor_y = (st.panel_height - 64) * s;
    }
    st.screen_word = screen();
    const std::uint64_t x = launcher_place_x(run.w);
    const std::uint64_t y = launcher_place_y(run.h);

    glimapp_want_back_buffer(true);
    if (!tk_start(x, y, run.w, run.h, st.own_name, RUN_WINDOW_ROLE, &LAUNCHER_BUILD)) {
        launcher_log("launcher: keine Flaeche");
        launcher_log_end();
        say_why(
            "the start menu's window could not be made (refused by the window service, or no "
            "memory for its pixels)");
        return 1;
    }
    tk_set_title("launcher");
    launcher_keep_bottom(run.w, run.h);
    tk_set_window_flag4(1);
    launcher_log("launcher: geom ");
    launcher_log_kv("x=", static_cast<std::int64_t>(x));
    launcher_log_kv("y=", static_cast<std::int64_t>(y));
    launcher_log_kv("w=", static_cast<std::int64_t>(run.w));
    launcher_log_kv("h=", static_cast<std::int64_t>(run.h));
    launcher_log_end();
    if (preset != nullptr) tk_set_field_text(ID_SEARCH, st.query);

    launcher_search();
    tk_step();
    tk_focus_widget(ID_SEARCH);
    tk_step();
    launcher_trace_layout();

    if (hidden) {
        tk_set_window_flag1(true);
        st.window_open = 0;
        launcher_log("launcher: versteckt");
        launcher_log_end();
    } else {
        st.window_open = 1;
    }
    launcher_log("launcher: pid=");
    launcher_log_num(plat::sys_getpid());
    launcher_log_end();
    launcher_log("launcher: ready");
    launcher_log_end();

    copy_text(run.searched, st.query);
    return 0;
}

void launcher_pass() noexcept {
    pass(g_run);
}

std::uint64_t launcher_run(const plat::ArgBlock* args) noexcept {
    if (launcher_startup(args) != 0) return 1;
    for (std::uint64_t passes = 0; passes < RUN_MAX_PASSES && tk_running(); ++passes)
        launcher_pass();
    return 0;
}
