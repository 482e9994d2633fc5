// The start pins file: loading, and saving what was loaded gives the same pins back.
#include <cstring>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/pins.h"
#include "tests/launcher_fuzz/fuzz_root.h"

namespace {
std::vector<std::string> ids() {
    const LauncherState& st = launcher_state();
    std::vector<std::string> out;
    // An id whose first byte was a NUL reads as empty and is not written back.
    for (std::uint64_t i = 0; i < st.pin_count; ++i) {
        if (st.pin_ids[i][0] != 0) out.push_back(st.pin_ids[i]);
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setup();
    fuzz::put("/etc/startpins.conf", data, size);
    launcher_state_reset();
    launcher_pins_load();
    const LauncherState& st = launcher_state();
    FUZZ_CHECK(st.pin_count <= LAUNCHER_PINS);
    for (std::uint64_t i = 0; i < st.pin_count; ++i) {
        FUZZ_CHECK(std::strlen(st.pin_ids[i]) <= 23);
    }
    if (st.pins_loaded) {
        const std::vector<std::string> before = ids();
        launcher_pins_save();
        launcher_state_reset();
        launcher_pins_load();
        FUZZ_CHECK(launcher_state().pins_loaded);
        FUZZ_CHECK(ids() == before);
    }
    fuzz::check_no_open_files();
    return 0;
}
