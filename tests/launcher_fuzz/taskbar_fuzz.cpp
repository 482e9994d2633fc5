// The taskbar file: its settings, and pinning an app, which keeps every byte of the file
// and adds the id in one place (or leaves the file as it was).
#include <string>

#include "launcher/apps.h"
#include "launcher/launcher.h"
#include "launcher/pins.h"
#include "tests/launcher_fuzz/fuzz_root.h"

namespace {
bool inserted(const std::string& before, const std::string& after) {
    for (const char* ins : {",calc", "calc", "\npins=calc\n", "pins=calc\n"}) {
        const std::string s = ins;
        if (after.size() != before.size() + s.size()) continue;
        for (std::size_t i = 0; i <= before.size(); ++i) {
            if (after.compare(0, i, before, 0, i) == 0 && after.compare(i, s.size(), s) == 0 &&
                after.compare(i + s.size(), std::string::npos, before, i, std::string::npos) == 0) {
                return true;
            }
        }
    }
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setup();
    static bool scanned = false;
    if (!scanned) {
        fuzz::put("/apps/calc.bdl/INFO", "name=Calculator\n");
        scanned = true;
    }
    apps_scan("/apps", false);
    const std::string before(reinterpret_cast<const char*>(data), size);
    fuzz::put("/etc/taskbar.conf", before);
    launcher_state_reset();
    launcher_taskbar_conf_load();
    const LauncherState& st = launcher_state();
    FUZZ_CHECK(st.taskbar_height >= 1 && st.taskbar_height <= 399);
    launcher_taskbar_pin(0);
    const std::string after = fuzz::get("/etc/taskbar.conf");
    FUZZ_CHECK(after == before || inserted(before, after));
    fuzz::check_no_open_files();
    return 0;
}
