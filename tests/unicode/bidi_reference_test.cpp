// Holds the product's bidi implementation to the plain reference over random texts
// drawn from every class, brackets, explicit codes and separators.
#include "tests/unicode/bidi_reference.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/glim/unicode/bidi.h"

namespace {

// Xorshift generator, so a failing case comes back on each run with the same seed. The state must
// not start at zero, since the shifts and xors would keep it there; both seeds used here are
// nonzero.
struct Rng {
    std::uint64_t s;
    std::uint32_t next(std::uint32_t n) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // The result lies in 0..n-1, and n must not be zero because of the modulo.
        return static_cast<std::uint32_t>(s % n);
    }
};

// One full set of buffers for one side of the comparison. The 0xEE fill makes an entry that only
// one side writes show up as a difference.
struct Arrays {
    std::vector<std::uint8_t> initial, classes, levels, para, scratch, line;
    std::vector<std::uint32_t> order;
    BidiRun run{};
    explicit Arrays(const std::vector<std::uint32_t>& cps, const UcdBlock* block) {
        const std::size_t n = cps.size();
        initial.assign(n, 0xEE);
        classes.assign(n, 0xEE);
        levels.assign(n, 0xEE);
        para.assign(n, 0xEE);
        scratch.assign(bidi_scratch_size(n), 0xEE);
        line.assign(n, 0xEE);
        order.assign(n, 0xEEEEEEEE);
        // Binding comes last because the run keeps pointers into these vectors; resizing one
        // afterwards would leave the run pointing at freed memory.
        bidi_bind(&run, block, cps.data(), n, initial.data(), classes.data(), levels.data(),
                  para.data(), scratch.data());
    }
};

TEST(BidiReference, RandomTextsResolveAsTheReferenceDoes) {
    UcdBlock* block = ucd_create();
    ASSERT_NE(block, nullptr);
    // A pool with each class, common and canonical-equivalent brackets, and extra weight
    // on the characters that steer the algorithm.
    const std::uint32_t pool[] = {
        'a',    'b',    0x05D0, 0x05D1, 0x0627, 0x0628, '1',    '2',    0x0660,   0x06F1,
        '+',    '-',    '$',    '%',    ',',    '.',    ':',    0x0300, 0x0301,   0x00AD,
        0x200B, 0x2029, '\n',   '\t',   0x001F, ' ',    ' ',    0x2028, '!',      '"',
        '(',    ')',    '[',    ']',    '{',    '}',    0x2329, 0x232A, 0x3008,   0x3009,
        0x00AB, 0x00BB, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067,   0x2068,
        0x2069, 0x2066, 0x2067, 0x2068, 0x2069, 0x202C, 0x200D, 0x0640, 0x10FFFF, 0x110000,
    };
    constexpr std::uint32_t POOL = sizeof pool / sizeof pool[0];
    Rng rng{0x9E3779B97F4A7C15ull};
    std::uint64_t cases = 0;
    for (int t = 0; t < 60000; ++t) {
        // Every 50th text has 100 to 399 characters, the others 0 to 23, so empty texts are drawn
        // too.
        const std::uint32_t len = t % 50 == 0 ? 100 + rng.next(300) : rng.next(24);
        std::vector<std::uint32_t> cps(len);
        // Some texts use only a few kinds of characters, so runs of one kind occur.
        const std::uint32_t span = 4 + rng.next(POOL - 4);
        // The window of span entries stays inside the pool: with 60 entries and a span of 59, from
        // is 0 or 1 and the highest index is 1 + 58 = 59.
        const std::uint32_t from = rng.next(POOL - span + 1);
        for (auto& c : cps) c = pool[from + rng.next(span)];
        for (std::uint32_t mode : {0u, 1u, 2u}) {
            // Each side resolves into its own fresh buffers, so nothing carries over from the
            // other side or from the previous mode.
            Arrays got(cps, block), want(cps, block);
            const std::uint32_t r1 = bidi_resolve_paragraphs(&got.run, mode);
            const std::uint32_t r2 = ref_resolve_paragraphs(&want.run, mode);
            ASSERT_EQ(r1, r2) << "case " << t << " mode " << mode;
            ASSERT_EQ(got.initial, want.initial) << "case " << t;
            ASSERT_EQ(got.levels, want.levels) << "case " << t << " mode " << mode;
            ASSERT_EQ(got.para, want.para) << "case " << t;
            // A line somewhere inside the text.
            const std::uint32_t a = len ? rng.next(len) : 0;
            // The line may be empty (b == a) or reach the text's end (b == len). The test on len
            // keeps next() from dividing by zero on an empty text.
            const std::uint32_t b = len ? a + rng.next(len - a + 1) : 0;
            bidi_line_levels(&got.run, a, b, got.line.data());
            ref_line_levels(&want.run, a, b, want.line.data());
            // The whole vectors are compared, so entries past b - a must also agree, which catches
            // a write beyond the line.
            ASSERT_EQ(got.line, want.line) << "case " << t << " line " << a << ".." << b;
            bidi_reorder(got.line.data(), b - a, got.order.data());
            ref_reorder(want.line.data(), b - a, want.order.data());
            ASSERT_EQ(got.order, want.order) << "case " << t;
            ++cases;
        }
    }
    std::printf("bidi reference: %llu random cases agree\n",
                static_cast<unsigned long long>(cases));
    ucd_destroy(block);
}

// Deep nesting: embeddings and isolates up to and past the depth limit.
TEST(BidiReference, DeepNestingResolvesAsTheReferenceDoes) {
    UcdBlock* block = ucd_create();
    Rng rng{42};
    // The first seven entries only open embeddings, overrides or isolates; the closers and
    // ordinary characters follow.
    const std::uint32_t deep[] = {0x202A, 0x202B, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068,
                                  0x202C, 0x2069, 'a',    0x05D0, '(',    ')',    '1'};
    for (int t = 0; t < 300; ++t) {
        std::vector<std::uint32_t> cps(200 + rng.next(200));
        // Odd cases draw from the seven openers alone. At least 200 of them, each valid one
        // raising the level by one or two, must run past level 125. Even cases mix in closers and
        // text, so levels also come back down.
        for (auto& c : cps) c = deep[rng.next(t % 2 ? 7 : 14)];
        for (std::uint32_t mode : {0u, 1u, 2u}) {
            Arrays got(cps, block), want(cps, block);
            ASSERT_EQ(bidi_resolve_paragraphs(&got.run, mode),
                      ref_resolve_paragraphs(&want.run, mode));
            ASSERT_EQ(got.levels, want.levels) << "case " << t;
            ASSERT_EQ(got.classes, want.classes) << "case " << t;
        }
    }
    ucd_destroy(block);
}

}  // namespace
