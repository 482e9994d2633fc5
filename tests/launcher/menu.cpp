/*
 * Sets up a simulated system for start menu tests and reads back what the launcher traced. Tests
 * first write bundles and a message catalog into the fixture root, then call load(), which runs
 * the launcher's loaders over those files and fills the shared launcher state. Trace output
 * collects in the simulated kernel's stdout text, which lines() splits and empties, so each call
 * sees only what came after the previous one. The file index is handed to the kernel separately,
 * as entries built from plain paths.
 */
#include "tests/launcher/menu.h"

#include <map>
#include <sstream>

#include "launcher/apps.h"
#include "launcher/catalog.h"
#include "launcher/files.h"
#include "launcher/launcher.h"
#include "launcher/pins.h"
#include "launcher/users.h"

namespace menu {

namespace {
plat::sim::Config quiet(plat::sim::Config cfg) {
    cfg.echo_stdout = false;
    return cfg;
}
}  // namespace

// The root is built before the body runs, so kernel() is usable there; clearing stdout drops
// anything written during construction.
Fixture::Fixture(plat::sim::Config cfg) : root(quiet(cfg)) {
    tkfake::reset();
    kernel().clear_stdout();
}

void Fixture::app(const std::string& id, const std::string& name, const std::string& info,
                  const std::string& extra) {
    std::string text = "name=" + name + "\n";
    if (!info.empty()) text += "info=" + info + "\n";
    // Appended as it stands, so the caller supplies the line feeds.
    text += extra;
    root.bundle(id + ".bdl", text);
    root.put("/apps/" + id + ".bdl/start", "#!kelvra\n");
}

void Fixture::catalog(const std::string& text) {
    root.put("/usr/share/locale/en/messages", text);
}

void Fixture::load() {
    LauncherState& st = launcher_state();
    // Switched on before the loaders so that their own trace lines are captured too.
    st.trace_on = 1;
    tk_init_wlib();
    catalog_init();
    apps_scan("/apps", false);
    // Must follow apps_scan, since the list is drawn from the scanned apps.
    st.all_apps_count = apps_search("", st.all_apps, LAUNCHER_ALL_APPS);
    launcher_pins_load();
    launcher_user_refresh();
    launcher_taskbar_conf_load();
    launcher_style_load();
    files_load();
}

// Ids start at 2 because 1 is the root. For "/a/b" and "/a/c", directory a gets id 2 under 1, then
// b gets 3 and c gets 4, both under 2.
void Fixture::index(const std::vector<std::string>& paths) {
    std::vector<plat::sim::IndexEntry> entries;
    std::map<std::string, std::uint64_t> dirs = {{"", 1}};
    std::uint64_t next = 2;
    for (const std::string& p : paths) {
        std::string dir;
        // Skips the leading slash, which each path must have.
        std::size_t at = 1;
        while (true) {
            const std::size_t slash = p.find('/', at);
            const bool last = slash == std::string::npos;
            const std::string name = p.substr(at, last ? std::string::npos : slash - at);
            const std::string full = dir + "/" + name;
            if (last) {
                entries.push_back({next++, dirs[dir], 0, 1, name});
                break;
            }
            if (dirs.count(full) == 0) {
                // Recorded before next is advanced, so the map and the entry share one id and
                // later paths reuse the directory.
                dirs[full] = next;
                entries.push_back({next++, dirs[dir], 0, 2, name});
            }
            dir = full;
            at = slash + 1;
        }
    }
    kernel().set_index(entries);
}

std::vector<std::string> Fixture::lines() {
    std::vector<std::string> out;
    std::istringstream in(kernel().stdout_text());
    for (std::string l; std::getline(in, l);) out.push_back(l);
    kernel().clear_stdout();
    return out;
}

std::vector<std::string> Fixture::lines(const std::string& prefix) {
    std::vector<std::string> out;
    // This drains the whole buffer, so lines without the prefix are lost to later calls.
    for (const std::string& l : lines()) {
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
}

// Inner empty rows are kept but a final line feed adds none: "a\n\nb\n" gives "a", "" and "b", and
// empty text gives no rows.
std::vector<std::string> rows(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) {
            out.push_back(text.substr(at));
            break;
        }
        out.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

}  // namespace menu
