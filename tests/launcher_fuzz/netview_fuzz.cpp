// The per-user network-view file.
#include <string>

#include "launcher/netview.h"
#include "tests/launcher_fuzz/fuzz_root.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setup();
    fuzz::put("/users/anna/config/netview", data, size);
    // The app name: the input's first word, so lines can match it.
    std::string app;
    for (std::size_t i = 0; i < size && i < 40 && data[i] != ' ' && data[i] != '\n' && data[i] != 0;
         ++i) {
        app += static_cast<char>(data[i]);
    }
    for (const char* name : {app.c_str(), "Calculator", ""}) {
        const std::uint64_t m = apps_net_user("anna", name);
        FUZZ_CHECK(m <= 3 || m == NETVIEW_NONE);
    }
    fuzz::check_no_open_files();
    return 0;
}
