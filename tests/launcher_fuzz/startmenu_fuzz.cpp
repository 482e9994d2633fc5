// The start-menu file: the list style exactly when "style=list" lies in its first 127 bytes.
#include <string>

#include "launcher/launcher.h"
#include "launcher/pins.h"
#include "tests/launcher_fuzz/fuzz_root.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setup();
    fuzz::put("/etc/startmenu.conf", data, size);
    launcher_state_reset();
    launcher_style_load();
    const std::string head(reinterpret_cast<const char*>(data), size < 127 ? size : 127);
    const bool list = head.find("style=list") != std::string::npos;
    FUZZ_CHECK(launcher_state().tile_style == (list ? 0 : 1));
    fuzz::check_no_open_files();
    return 0;
}
