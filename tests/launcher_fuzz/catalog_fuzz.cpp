// Catalog files: English defines, the chosen language overrides.
#include <cstring>

#include "launcher/catalog.h"
#include "tests/launcher_fuzz/fuzz_root.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setup();
    // The first half is the English catalog, the rest the German one.
    const std::size_t half = size / 2;
    fuzz::put("/usr/share/locale/en/messages", data, half);
    fuzz::put("/usr/share/locale/de/messages", data + half, size - half);
    fuzz::put("/etc/locale.conf", "lang=de\n");
    const std::uint64_t n = catalog_init();
    FUZZ_CHECK(n <= CATALOG_ENTRIES && n == catalog_count());
    // Look up every key-like run of the input.
    std::size_t s = 0;
    while (s < size) {
        std::size_t e = s;
        while (e < size && data[e] != '\n' && data[e] != '=') ++e;
        std::string key(reinterpret_cast<const char*>(data + s), e - s);
        const std::size_t nul = key.find('\0');
        if (nul != std::string::npos) key.resize(nul);
        const char* t = catalog_text(key.c_str());
        if (t != key.c_str()) FUZZ_CHECK(std::strlen(t) < CATALOG_VALUE_SLOT);
        while (e < size && data[e] != '\n') ++e;
        s = e + 1;
    }
    fuzz::check_no_open_files();
    return 0;
}
