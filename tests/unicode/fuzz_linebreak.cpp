// Fuzzes line breaking with arbitrary bytes: the analysis must stay in bounds, follow
// the action rules at the ends and inside characters, and agree with the reference.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/glim/unicode/linebreak.h"
#include "lib/glim/unicode/utf8.h"
#include "tests/unicode/linebreak_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LineBreakTable* table = linebreak_create();
    std::vector<std::uint8_t> got(size + 1), want(size + 1);
    linebreak_analyse(table, data, size, got.data());
    ref_linebreak_analyse(table, data, size, want.data());
    if (got != want) __builtin_trap();
    if (size > 0 && (got[0] != 0 || got[size] != LB_REQUIRED)) __builtin_trap();
    // Positions inside a character never allow a break.
    for (std::uint64_t p = 0; p < size;) {
        std::uint32_t n = 1;
        utf8_decode_strict(data, size, p, &n);
        for (std::uint32_t k = 1; k < n; ++k) {
            if (got[p + k] != 0) __builtin_trap();
        }
        p += n;
    }
    return 0;
}
