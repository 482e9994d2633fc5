// Starting apps and programs.
#include "launcher/start.h"

#include "launcher/apps.h"
#include "launcher/catalog.h"
#include "launcher/launcher.h"
#include "launcher/netview.h"
#include "launcher/tiles.h"
#include "launcher/toolkit.h"
#include "launcher/users.h"
#include "platform/process.h"

namespace {

const char NETVIEW[] = "/bin/netview";
const char ELEVATE[] = "/bin/elevate";
// Indexed by the mode from apps_net_mode. Entry 0 only keeps the words aligned with modes 1 to 3
// and is not passed on.
const char* const MODE_WORDS[4] = {"", "filtered", "faked", "none"};
const char* const ADMIN_TOOLS[4] = {"installer", "taskmgr", "store", "diskctl"};

bool starts_with(const char* s, const char* prefix) noexcept {
    for (; *prefix != 0; ++s, ++prefix) {
        if (*s != *prefix) return false;
    }
    return true;
}

// The loop stops at the first difference or at the end of a, so the last comparison holds only
// when both texts end together: "store" and "store2" differ.
bool same(const char* a, const char* b) noexcept {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

std::uint64_t length(const char* s) noexcept {
    std::uint64_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

void refused(std::int64_t r) noexcept {
    launcher_log("launcher: start refused pid=");
    launcher_log_num(r);
    launcher_log_end();
    launcher_refused_box(r);
}

}  // namespace

// A full system takes precedence over the document flag: AGAIN and NOMEM give the same texts for a
// file as for a program.
void launcher_refused_box(std::int64_t r, bool document) noexcept {
    const bool full = r == plat::e::AGAIN || r == plat::e::NOMEM;
    const char* title = full       ? "launcher.full.title"
                        : document ? "launcher.open.title"
                                   : "launcher.fail.title";
    const char* text = full ? "launcher.full.text" : document ? "launcher.open.text" : "launcher.fail.text";
    tk_dialog_open(catalog_text(title), catalog_text(text), catalog_text("power.btn.ok"), nullptr);
}

std::uint64_t launcher_uid_os() noexcept {
    const plat::kres r = plat::k_session(plat::SESSION_UID);
    return plat::is_err(r) ? 0 : static_cast<std::uint64_t>(r);
}

// Reduces a path to the bare name that the admin list uses: "/apps/store.bdl/start" and
// "/bin/store" both give "store". Paths outside the two folders, and empty names, answer false and
// leave out empty.
bool launcher_tool_name(const char* path, char out[START_TOOL_NAME]) noexcept {
    out[0] = 0;
    const char* p = nullptr;
    if (starts_with(path, "/apps/")) {
        p = path + 6;
    } else if (starts_with(path, "/bin/")) {
        p = path + 5;
    } else {
        return false;
    }
    std::uint64_t k = 0;
    // Stopping one short of the buffer size leaves room for the terminator, so a longer name is
    // cut.
    while (k < START_TOOL_NAME - 1 && p[k] != 0 && p[k] != '.' && p[k] != '/') {
        out[k] = p[k];
        ++k;
    }
    out[k] = 0;
    return k > 0;
}

bool launcher_needs_elevation(const char* path) noexcept {
    char name[START_TOOL_NAME];
    if (!launcher_tool_name(path, name)) return false;
    for (const char* tool : ADMIN_TOOLS) {
        if (same(name, tool)) return true;
    }
    return false;
}

std::int64_t launcher_spawn(const char* path, const char* const* argv,
                            std::uint64_t count) noexcept {
    const plat::kres r = plat::k_start(path, argv, count);
    // Only NOSYS, the kernel not knowing the call, leads to the older call. Other errors go back
    // to the caller unchanged, so a refused start is not tried twice.
    if (r == plat::e::NOSYS) return plat::k_start_old(path, argv, count);
    return r;
}

std::int64_t launcher_spawn_elevated(const char* path, const char* const* argv,
                                     std::uint64_t count) noexcept {
    // The request for elevation travels inside the count argument, added to the number of entries.
    const plat::kres r = plat::k_start(path, argv, count + plat::START_ELEVATED);
    if (r == plat::e::NOSYS) return plat::k_start_old(path, argv, count);
    return r;
}

std::int64_t launcher_exec(const char* path, const char* const* argv,
                           std::uint64_t count) noexcept {
    if (launcher_uid_os() == 0 || !launcher_needs_elevation(path)) {
        return launcher_spawn(path, argv, count);
    }
    const char* vec[START_ELEVATE_ARGS] = {};
    vec[0] = ELEVATE;
    vec[1] = path;
    std::uint64_t n = 2;
    if (argv != nullptr) {
        // Starts at 1 because argv[0] is the program's own name, and path already stands for it in
        // vec[1]. With argv {p, "a"} and count 2, vec becomes {ELEVATE, p, "a"} and n ends at 3.
        for (std::uint64_t i = 1; i < count && n < START_ELEVATE_ARGS; ++i) vec[n++] = argv[i];
    }
    return launcher_spawn_elevated(ELEVATE, vec, n);
}

void launcher_start_path(std::uint64_t app, const char* start) noexcept {
    // A path that does not fit its buffer is refused: a cut path could name another
    // program.
    if (length(start) > START_PATH_MAX) {
        refused(START_PATH_TOO_LONG);
        return;
    }
    // The copy below has no bound of its own. It relies on the length check above, so this buffer
    // must hold START_PATH_MAX bytes plus the terminator.
    char path[160];
    std::uint64_t k = 0;
    for (; start[k] != 0; ++k) path[k] = start[k];
    path[k] = 0;

    char user[LAUNCHER_USER_NAME] = {};
    // With no name for the current user, the mode is still looked up, under an empty name.
    if (!users_name_for_uid(users_current_uid(), user, sizeof user)) user[0] = 0;
    const std::uint64_t mode = apps_net_mode(user, app, apps_title(app));

    std::int64_t r = 0;
    // The range test also guards the index into MODE_WORDS; any other mode starts the program
    // directly.
    if (mode >= 1 && mode <= 3) {
        const char* vec[3] = {NETVIEW, MODE_WORDS[mode], path};
        r = launcher_exec(NETVIEW, vec, 3);
        launcher_log("launcher: netview ");
        launcher_log(MODE_WORDS[mode]);
        launcher_log_end();
    } else {
        r = launcher_exec(path, nullptr, 0);
    }
    // Returning here keeps a failed start out of the recent list and leaves the window open behind
    // the failure box.
    if (plat::is_err(r)) {
        refused(r);
        return;
    }
    launcher_log("launcher: start ");
    launcher_log(path);
    launcher_log(" pid=");
    launcher_log_num(r);
    launcher_log_end();
    launcher_recent_push(app);
    launcher_hide();
}

void launcher_start_app(std::uint64_t app) noexcept {
    launcher_start_path(app, apps_start_path(app));
}
