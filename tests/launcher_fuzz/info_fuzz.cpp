// Bundle INFO files through the app directory's scan, accessors and search.
#include <cstring>

#include "launcher/apps.h"
#include "tests/launcher_fuzz/fuzz_root.h"

// Scans two bundles, one with the input as its INFO file and one with fixed contents, then holds
// every scanned app's strings, colour and slots to their limits. The searches come last because
// their hits are bounded by the scan's count.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setup();
    fuzz::put("/apps/fuzz.bdl/INFO", data, size);
    fuzz::put("/apps/other.x.bdl/INFO", "name=Other\nicon=#123456\n");
    const std::uint64_t n = apps_scan("/apps", false);
    FUZZ_CHECK(n <= 2);
    for (std::uint64_t i = 0; i < n; ++i) {
        FUZZ_CHECK(std::strlen(apps_title(i)) < APPS_POOL);
        FUZZ_CHECK(std::strlen(apps_info(i)) < APPS_POOL);
        FUZZ_CHECK(std::strlen(apps_keys(i)) < APPS_POOL);
        FUZZ_CHECK(apps_icon_colour(i) <= 0xFFFFFF);
        FUZZ_CHECK(apps_slot(i, 8) <= 4);
        FUZZ_CHECK(apps_slot(i, 9) <= 1);
    }
    std::uint64_t out[APPS_MAX];
    // Setting the low bit keeps the one-byte query from being empty: a first byte of 0 becomes 1.
    const char q[] = {size > 0 ? static_cast<char>(data[0] | 1) : 'a', 0};
    FUZZ_CHECK(apps_search(q, out, APPS_MAX) <= n);
    FUZZ_CHECK(apps_search("", out, APPS_MAX) <= n);
    fuzz::check_no_open_files();
    return 0;
}
