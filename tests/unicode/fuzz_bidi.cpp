// Fuzzes the bidi algorithm: every three input bytes give a code point (biased toward
// the characters that steer the algorithm) and the first byte picks the direction mode.
// Levels, line levels and order must match the reference, and the order must be a
// permutation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/glim/unicode/bidi.h"
#include "tests/unicode/bidi_reference.h"

namespace {
// The 32 entries match the v % 32 below, so each of them can be drawn.
const std::uint32_t STEER[] = {'a',    0x05D0, 0x0627, '1',    0x0660, '+',    '$',    ',',
                               0x0300, 0x00AD, 0x2029, '\t',   ' ',    '!',    '(',    ')',
                               '[',    ']',    0x2329, 0x3009, 0x202A, 0x202B, 0x202C, 0x202D,
                               0x202E, 0x2066, 0x2067, 0x2068, 0x2069, 0x200D, 0x0640, '\n'};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Created by the first run and shared by later ones, so the cost of building it is not paid
    // per input.
    static UcdBlock* block = ucd_create();
    if (size == 0) return 0;
    const std::uint32_t mode = data[0] % 3;
    std::vector<std::uint32_t> cps;
    // Byte 0 is already spent on the mode, so the triples start at 1; one or two bytes left over
    // at the end are ignored.
    for (std::size_t i = 1; i + 2 < size && cps.size() < 4096; i += 3) {
        const std::uint32_t v = data[i] | data[i + 1] << 8 | data[i + 2] << 16;
        // A set high bit takes the value nearly raw: the modulus admits 0 to 0x11000F, which
        // includes surrogates and 16 values past U+10FFFF. Otherwise the low five bits of the
        // first byte choose: 0x21 gives 33 % 32 = 1, the Hebrew letter 0x05D0.
        cps.push_back((data[i] & 0x80) ? v % 0x110010 : STEER[v % 32]);
    }
    const std::size_t n = cps.size();
    struct Arrays {
        std::vector<std::uint8_t> ic, wc, lv, pl, scratch, line;
        std::vector<std::uint32_t> order;
        BidiRun run{};
    } got, want;
    // Each side gets its own output and scratch arrays, so neither can pass by reading what the
    // other wrote; only the code points and the block are shared.
    for (Arrays* a : {&got, &want}) {
        a->ic.resize(n);
        a->wc.resize(n);
        a->lv.resize(n);
        a->pl.resize(n);
        a->line.resize(n);
        a->order.resize(n);
        a->scratch.resize(bidi_scratch_size(n));
        bidi_bind(&a->run, block, cps.data(), n, a->ic.data(), a->wc.data(), a->lv.data(),
                  a->pl.data(), a->scratch.data());
    }
    if (bidi_resolve_paragraphs(&got.run, mode) != ref_resolve_paragraphs(&want.run, mode)) {
        __builtin_trap();
    }
    if (got.lv != want.lv || got.pl != want.pl) __builtin_trap();
    // The whole text is treated as one line. These levels feed the reordering below, so they are
    // compared first, and a trap there means that the ordering step itself differs.
    bidi_line_levels(&got.run, 0, n, got.line.data());
    ref_line_levels(&want.run, 0, n, want.line.data());
    if (got.line != want.line) __builtin_trap();
    bidi_reorder(got.line.data(), n, got.order.data());
    ref_reorder(want.line.data(), n, want.order.data());
    if (got.order != want.order) __builtin_trap();
    std::vector<bool> seen(n);
    // With n entries, each below n and none repeated, every index occurs exactly once. The range
    // test comes first because it guards seen[k].
    for (std::uint32_t k : got.order) {
        if (k >= n || seen[k]) __builtin_trap();
        seen[k] = true;
    }
    return 0;
}
