// Holds the product's line-break analysis to the plain reference over random texts of
// characters from every class, with malformed bytes among them.
#include "tests/unicode/linebreak_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/glim/unicode/linebreak.h"

namespace {

// Encodes by range alone and does not reject surrogates or values above U+10FFFF. For example,
// 0x20AC becomes E2 82 AC.
void put_utf8(std::string* s, std::uint32_t c) {
    if (c < 0x80) {
        *s += static_cast<char>(c);
    } else if (c < 0x800) {
        *s += static_cast<char>(0xC0 | (c >> 6));
        *s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *s += static_cast<char>(0xE0 | (c >> 12));
        *s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *s += static_cast<char>(0xF0 | (c >> 18));
        *s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

TEST(LineBreakReference, RandomTextsBreakAsTheReferenceDoes) {
    LineBreakTable* table = linebreak_create();  // kept for the process
    ASSERT_NE(table, nullptr);
    // Code points of every class, run heads and tails, and a few wide and pictographic ones.
    std::vector<std::uint32_t> pool;
    for (std::uint32_t cp = 0; cp < 0x80; ++cp) pool.push_back(cp);
    const std::uint32_t more[] = {
        0x00A0,  0x00AD,  0x00B4,  0x0300,  0x05D0,  0x05BE,  0x0E01,  0x0E31,  0x1100,
        0x1160,  0x11A8,  0x2014,  0x200B,  0x200D,  0x2060,  0x2024,  0x3000,  0x3001,
        0x3002,  0x3041,  0x3042,  0x30FC,  0x4E00,  0x9FA5,  0xAC00,  0xAC01,  0xFF08,
        0xFF09,  0xFE0F,  0xFFFD,  0x1F1E6, 0x1F1E8, 0x1F3FB, 0x1F466, 0x1F468, 0x1F6D8,
        0x1F777, 0x1FA89, 0x1FA8B, 0x1FC00, 0x20000, 0xE0100, 0x2764,  0x00AB,  0x00BB,
        0x2018,  0x201C,  0x0024,  0x20AC,  0x0025,  0x2030,
    };
    pool.insert(pool.end(), std::begin(more), std::end(more));
    // None of these holds a zero byte, so appending them as C strings loses nothing.
    const char* const bad[] = {"\xFF",
                               "\x80",
                               "\xC0\x80",
                               "\xE2\x82",
                               "\xED\xA0\x80",
                               "\xF4\x90\x80\x80",
                               "\xF0\x8F\xBF\xBF",
                               "\xE0\x80\xAF"};
    // The fixed seed makes a failing case number reproducible. It must not be zero, because
    // shifting and xoring zero yields zero for ever.
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    // Gives a value from 0 to n - 1, so n must be at least 1.
    auto next = [&](std::uint32_t n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state % n);
    };
    std::uint64_t cases = 0;
    for (int t = 0; t < 40000; ++t) {
        std::string s;
        // Every hundredth text has 600 to 2099 pieces, the others 0 to 29, so empty texts occur
        // too.
        const std::uint32_t len = t % 100 == 0 ? 600 + next(1500) : next(30);
        // Texts from a few kinds of characters, so runs of one class occur.
        const std::uint32_t span = 3 + next(static_cast<std::uint32_t>(pool.size()) - 3);
        // The pool holds 179 code points, so span runs from 3 to 178 and from stops at 179 - span.
        // That keeps from + next(span) inside the pool: with a span of 3, from is at most 176 and
        // the index at most 178.
        const std::uint32_t from = next(static_cast<std::uint32_t>(pool.size()) - span + 1);
        for (std::uint32_t i = 0; i < len; ++i) {
            if (next(40) == 0) {
                s += bad[next(8)];
            } else {
                put_utf8(&s, pool[from + next(span)]);
            }
        }
        // The reference writes every entry with 0, 1 or 2, so a byte the product leaves untouched
        // remains 0xEE and shows as a difference.
        std::vector<std::uint8_t> got(s.size() + 1, 0xEE), want(s.size() + 1, 0xEE);
        const auto* d = reinterpret_cast<const std::uint8_t*>(s.data());
        linebreak_analyse(table, d, s.size(), got.data());
        ref_linebreak_analyse(table, d, s.size(), want.data());
        // Stops at the first mismatch, since the tests after it would add noise but no new cause
        // to look at.
        ASSERT_EQ(got, want) << "case " << t;
        ++cases;
    }
    std::printf("line-break reference: %llu random texts agree\n",
                static_cast<unsigned long long>(cases));
}

}  // namespace
