// The context-menu configuration: every place's menu is consistent with its items.
#include <cstring>

#include "launcher/ctxmenu.h"
#include "launcher/start.h"
#include "tests/launcher_fuzz/fuzz_root.h"

// Feeds the input in as the context-menu configuration, builds the menu of places 0 to 7 in turn,
// and walks each menu's packed labels in step with its commands. The two fixed items are
// registered once per process behind a static flag, while the configuration file is rewritten for
// every input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setup();
    static bool registered = false;
    if (!registered) {
        ctxmenu_register(4, "ctx.start", 1, 0);
        ctxmenu_register(4, "ctx.unpin_start", 2, 1);
        registered = true;
    }
    fuzz::put("/etc/ctxmenu.conf", data, size);
    for (std::uint64_t place = 0; place <= 7; ++place) {
        const std::uint64_t n = ctxmenu_build(place, 1);
        FUZZ_CHECK(n <= CTXMENU_ITEMS);
        FUZZ_CHECK(ctxmenu_file_count() <= CTXMENU_FILE_ENTRIES);
        const char* p = ctxmenu_items();
        std::size_t total = 0;
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::size_t len = std::strlen(p);
            FUZZ_CHECK(len <= 63);
            total += len;
            // Labels lie back to back, each ended by a NUL, so the step is the length plus one.
            p += len + 1;
            const std::int64_t cmd = ctxmenu_item_command(i);
            FUZZ_CHECK(cmd >= 0);
            if (ctxmenu_is_file_command(static_cast<std::uint64_t>(cmd))) {
                const std::size_t c =
                    std::strlen(ctxmenu_file_command(static_cast<std::uint64_t>(cmd)));
                FUZZ_CHECK(c <= 47);
                // The simulated kernel only records the start.
                FUZZ_CHECK(ctxmenu_run(static_cast<std::uint64_t>(cmd)) != -1);
            }
        }
        FUZZ_CHECK(total <= 500);
        // After n labels p stands on the empty string that ends the list; with no items it has not
        // moved, and two NULs are required.
        FUZZ_CHECK(n == 0 ? p[0] == 0 && p[1] == 0 : p[0] == 0);
        FUZZ_CHECK(ctxmenu_item_command(n) == -1);
    }
    fuzz::check_no_open_files();
    return 0;
}
