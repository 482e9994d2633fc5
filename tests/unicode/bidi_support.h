// Runs the bidi algorithm over a list of code points with arrays of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/glim/unicode/bidi.h"

struct BidiCase {
    std::vector<std::uint32_t> cps;
    std::vector<std::uint8_t> initial, classes, levels, para, scratch, line;
    std::vector<std::uint32_t> order;
    BidiRun run{};
    std::uint32_t result = 0;

    // Resolves cps in the given mode and lays the whole text out as one line.
    void resolve(const UcdBlock* block, std::uint32_t mode) {
        const std::size_t n = cps.size();
        initial.assign(n, 0xEE);
        classes.assign(n, 0xEE);
        levels.assign(n, 0xEE);
        para.assign(n, 0xEE);
        scratch.assign(bidi_scratch_size(n), 0xEE);
        line.assign(n, 0);
        order.assign(n, 0);
        bidi_bind(&run, block, cps.data(), n, initial.data(), classes.data(), levels.data(),
                  para.data(), scratch.data());
        result = bidi_resolve_paragraphs(&run, mode);
        bidi_line_levels(&run, 0, n, line.data());
        bidi_reorder(line.data(), n, order.data());
    }
};
