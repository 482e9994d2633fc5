// Bundle "ZYMB" symbol files: an icon handed out as a bitmap is always drawable from
// within its buffer.
#include <cstring>

#include "launcher/apps.h"
#include "tests/launcher_fuzz/fuzz_root.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setup();
    fuzz::put("/apps/sym.bdl/INFO", "name=Sym\nicon=#010203\n");
    fuzz::put("/apps/sym.bdl/symbol", data, size);
    FUZZ_CHECK(apps_scan("/apps", false) == 1);
    const std::uint64_t icon = apps_icon(0);
    if (icon <= 0xFFFFFF) {
        FUZZ_CHECK(icon == 0x010203);
    } else {
        const unsigned char* rec = reinterpret_cast<const unsigned char*>(icon);
        FUZZ_CHECK(std::memcmp(rec, "ZYMB", 4) == 0);
        std::uint32_t w, h;
        std::memcpy(&w, rec + 4, 4);
        std::memcpy(&h, rec + 8, 4);
        FUZZ_CHECK(w >= 1 && w <= 64 && h >= 1 && h <= 64);
        FUZZ_CHECK(12 + std::uint64_t{w} * h * 4 <= APPS_SYMBOL_BYTES);
        // Read every pixel the way a drawer would.
        volatile unsigned sum = 0;
        for (std::uint64_t i = 0; i < std::uint64_t{w} * h * 4; ++i) sum = sum + rec[12 + i];
        FUZZ_CHECK(std::memcmp(rec, data, size < APPS_SYMBOL_BYTES ? size : APPS_SYMBOL_BYTES) ==
                   0);
    }
    fuzz::check_no_open_files();
    return 0;
}
