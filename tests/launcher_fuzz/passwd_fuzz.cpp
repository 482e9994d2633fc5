// The user database, read by the user lookups and by the catalog's language choice.
#include <cstring>

#include "launcher/catalog.h"
#include "launcher/users.h"
#include "tests/launcher_fuzz/fuzz_root.h"

// Writes the input as the user database, resets the user lookups, then asks both name readers for
// the same four uids and finally lets the catalog choose a language. Buffers are checked only when
// a lookup reports success.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setup();
    fuzz::put("/etc/passwd", data, size);
    users_reset();
    for (std::uint64_t uid : {0ull, 1ull, 1000ull, 4294967295ull}) {
        char name[64] = "x";
        if (users_name_for_uid(uid, name, sizeof name)) {
            FUZZ_CHECK(name[0] != 0 && std::strlen(name) < sizeof name);
        }
        // Three bytes hold two characters and the NUL, so longer names meet the size limit.
        char small[3] = "x";
        if (users_name_for_uid(uid, small, sizeof small)) FUZZ_CHECK(std::strlen(small) <= 2);
        char cname[40];
        if (catalog_passwd_name(uid, cname, sizeof cname)) {
            FUZZ_CHECK(std::strlen(cname) <= 39);
        }
    }
    char code[8];
    const std::uint64_t src = catalog_choose_lang(code);
    FUZZ_CHECK(src <= 2 && std::strlen(code) <= 7);
    fuzz::check_no_open_files();
    return 0;
}
