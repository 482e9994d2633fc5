// Unicode's own conformance files, run whole: BidiTest.txt and BidiCharacterTest.txt
// (bidi levels and visual order) and LineBreakTest.txt (line-break opportunities), from
// Debian's unicode-data (Unicode 15.0). Each file is parsed once and all its cases run
// in one test that reports the pass count.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/glim/unicode/bidi.h"
#include "lib/glim/unicode/linebreak.h"
#include "tests/unicode/bidi_support.h"

namespace {

// The final slash is needed because file names are appended directly.
const char* const DATA_DIR = "/usr/share/unicode/";

// Returns false and leaves out alone when the file cannot be opened, which the tests turn into a
// skip. An empty file still returns true and then fails in Tally::report, where zero cases is an
// error.
bool read_file(const std::string& name, std::string* out) {
    std::ifstream in(DATA_DIR + name, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

// Empty fields are kept, so a line with n separators always gives n + 1 fields and the callers can
// check the field count exactly.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Runs of whitespace count as one gap and leave no empty words, so a blank field gives an empty
// list.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Tallies the cases of one file and keeps the first few failures for the report.
struct Tally {
    std::uint64_t cases = 0, passed = 0;
    std::vector<std::string> failures;
    // A failure past the tenth is still counted, but its text is dropped to keep the report short.
    void add(bool ok, const std::string& what) {
        ++cases;
        if (ok) {
            ++passed;
        } else if (failures.size() < 10) {
            failures.push_back(what);
        }
    }
    void report(const char* file) const {
        std::printf("%s: %llu of %llu cases pass\n", file, static_cast<unsigned long long>(passed),
                    static_cast<unsigned long long>(cases));
        for (const std::string& f : failures) ADD_FAILURE() << file << ": " << f;
        // Without this check a file that yields no cases would pass, since 0 equals 0.
        EXPECT_GT(cases, 0u);
        EXPECT_EQ(passed, cases);
    }
};

// Compares levels ("x" for a removed character) and the visual order without the
// removed characters against the expected fields.
bool bidi_matches(const BidiCase& c, const std::vector<std::string>& levels,
                  const std::vector<std::string>& order, std::string* why) {
    const std::size_t n = c.cps.size();
    // The loop below indexes levels by character, so the lengths must agree first.
    if (levels.size() != n) {
        *why = "level count";
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The initial class decides what is removed, since resolving can overwrite the working
        // classes.
        const bool removed = bidi_is_removed(c.initial[i]);
        // The two sides must agree on removal before a number is parsed: once the first test
        // passes, a character that is not removed cannot have "x" here, on which stoi would throw.
        if ((levels[i] == "x") != removed ||
            (!removed && std::stoi(levels[i]) != static_cast<int>(c.line[i]))) {
            *why = "level of " + std::to_string(i) + " is " + std::to_string(c.line[i]) +
                   (removed ? " (removed)" : "") + ", expected " + levels[i];
            return false;
        }
    }
    std::vector<std::string> got;
    for (std::size_t k = 0; k < n; ++k) {
        // Entries of the order are text indices, compared as strings. An order of 2 1 0 with
        // character 1 removed becomes "2", "0".
        if (!bidi_is_removed(c.initial[c.order[k]])) got.push_back(std::to_string(c.order[k]));
    }
    if (got != order) {
        *why = "order";
        return false;
    }
    return true;
}

// Holds the character data for the two bidi tests; the line-break test builds its own table and
// does not use it.
class Conformance : public ::testing::Test {
  protected:
    void SetUp() override {
        block = ucd_create();
        ASSERT_NE(block, nullptr);
    }
    void TearDown() override { ucd_destroy(block); }
    UcdBlock* block = nullptr;
};

TEST_F(Conformance, BidiTest) {
    std::string text;
    if (!read_file("BidiTest.txt", &text)) GTEST_SKIP() << DATA_DIR << "BidiTest.txt missing";
    // One code point of each class, in class order; none is a bracket or mirrored.
    const std::pair<const char*, std::uint32_t> reps[] = {
        {"L", 0x61},     {"R", 0x5D0},    {"AL", 0x627},   {"EN", 0x31},    {"ES", 0x2B},
        {"ET", 0x24},    {"AN", 0x660},   {"CS", 0x2C},    {"NSM", 0x300},  {"BN", 0xAD},
        {"B", 0x2029},   {"S", 0x09},     {"WS", 0x20},    {"ON", 0x21},    {"LRE", 0x202A},
        {"LRO", 0x202D}, {"RLE", 0x202B}, {"RLO", 0x202E}, {"PDF", 0x202C}, {"LRI", 0x2066},
        {"RLI", 0x2067}, {"FSI", 0x2068}, {"PDI", 0x2069},
    };
    // Checks the table against the data block first: entry i must have class value i and no mirror
    // entry. A wrong representative would otherwise show up as many confusing failures further on.
    for (std::uint8_t i = 0; i <= BIDI_PDI; ++i) {
        ASSERT_EQ(ucd_bidi_class(block, reps[i].second), i) << reps[i].first;
        ASSERT_EQ(ucd_mirror_find(block, reps[i].second), 0u) << reps[i].first;
    }
    auto rep_of = [&](const std::string& name) -> std::uint32_t {
        for (const auto& [n, cp] : reps) {
            if (name == n) return cp;
        }
        // This value marks an unknown class name, and the caller stops the test on it.
        return 0xFFFFFFFF;
    };

    Tally tally;
    // These live outside the loop because a @Levels or @Reorder line applies to all the data lines
    // after it, until the next one of its kind replaces it.
    std::vector<std::string> levels, order;
    std::uint64_t line_no = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        ++line_no;
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("@Levels:", 0) == 0) {
            // Skips the eight characters of "@Levels:"; the nine of "@Reorder:" are skipped in the
            // same way below.
            levels = words(line.substr(8));
            continue;
        }
        if (line.rfind("@Reorder:", 0) == 0) {
            // The list may be empty, which is right when each character of the case is removed.
            order = words(line.substr(9));
            continue;
        }
        // Other @ lines carry nothing this test uses.
        if (line[0] == '@') continue;
        const std::vector<std::string> f = split(line, ';');
        ASSERT_EQ(f.size(), 2u) << "line " << line_no;
        BidiCase c;
        for (const std::string& w : words(f[0])) {
            c.cps.push_back(rep_of(w));
            ASSERT_NE(c.cps.back(), 0xFFFFFFFFu) << "line " << line_no << ": " << w;
        }
        // The field is a bit set: 7 runs the same text in all three modes and adds three cases to
        // the tally.
        const int bits = std::stoi(f[1]);
        // Bit 1 automatic (mode 0), bit 2 left-to-right (mode 1), bit 4 right-to-left.
        for (const auto& [bit, mode] : {std::pair{1, 0u}, std::pair{2, 1u}, std::pair{4, 2u}}) {
            if (!(bits & bit)) continue;
            // resolve() refills and rebinds the arrays on each call, so one case can serve several
            // modes.
            c.resolve(block, mode);
            std::string why;
            const bool ok = bidi_matches(c, levels, order, &why);
            tally.add(ok, "line " + std::to_string(line_no) + " mode " + std::to_string(mode) +
                              ": " + why);
        }
    }
    tally.report("BidiTest.txt");
}

TEST_F(Conformance, BidiCharacterTest) {
    std::string text;
    if (!read_file("BidiCharacterTest.txt", &text)) {
        GTEST_SKIP() << DATA_DIR << "BidiCharacterTest.txt missing";
    }
    Tally tally;
    std::uint64_t line_no = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        ++line_no;
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = split(line, ';');
        // The fields are code points, direction, paragraph level, levels and visual order.
        ASSERT_EQ(f.size(), 5u) << "line " << line_no;
        BidiCase c;
        for (const std::string& w : words(f[0])) {
            // The code points are written in hexadecimal without a prefix, hence the explicit
            // base.
            c.cps.push_back(static_cast<std::uint32_t>(std::stoul(w, nullptr, 16)));
        }
        // Direction 0 left-to-right (mode 1), 1 right-to-left (mode 2), 2 automatic (0).
        const int dir = std::stoi(f[1]);
        const std::uint32_t mode = dir == 0 ? 1 : dir == 1 ? 2 : 0;
        c.resolve(block, mode);
        std::string why;
        bool ok = bidi_matches(c, words(f[3]), words(f[4]), &why);
        // The paragraph level is only compared once levels and order match, so the first reason
        // for a failure is the one reported.
        if (ok && static_cast<int>(c.result) != std::stoi(f[2])) {
            ok = false;
            why = "paragraph level " + std::to_string(c.result);
        }
        tally.add(ok, "line " + std::to_string(line_no) + ": " + why);
    }
    tally.report("BidiCharacterTest.txt");
}

// Appends c in the shortest UTF-8 form, chosen by its size, and expects a value no higher than
// U+10FFFF. U+00D7 takes two bytes: 0xC0 | 3 = 0xC3, then 0x80 | 0x17 = 0x97.
void append_utf8(std::string* s, std::uint32_t c) {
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

TEST(LineBreakConformance, LineBreakTest) {
    std::string text;
    if (!read_file("auxiliary/LineBreakTest.txt", &text)) {
        GTEST_SKIP() << DATA_DIR << "auxiliary/LineBreakTest.txt missing";
    }
    LineBreakTable* table = linebreak_create();  // kept for the process, as in the product
    ASSERT_NE(table, nullptr);
    // The file's two marks are compared as UTF-8 byte strings because its text is read as raw
    // bytes.
    const std::string no_break = "\xC3\x97", may_break = "\xC3\xB7";  // U+00D7, U+00F7
    Tally tally;
    std::uint64_t line_no = 0;
    std::istringstream in(text);
    std::string line;
    std::vector<std::uint8_t> actions;
    while (std::getline(in, line)) {
        ++line_no;
        // Cuts off the trailing comment. Without a '#', find gives npos and substr keeps the whole
        // line; a line with only a comment leaves no words and is skipped.
        const std::string body = line.substr(0, line.find('#'));
        const std::vector<std::string> w = words(body);
        if (w.empty()) continue;
        // Marks and code points alternate: mark cp mark cp ... mark.
        std::string s;
        // Entry k here is the byte offset of mark k, and breaks[k] tells whether the file allows a
        // break there. For U+0041 and U+00E9 the offsets are 0, 1 and 3.
        std::vector<std::size_t> at;
        std::vector<bool> breaks;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (i % 2 == 0) {
                ASSERT_TRUE(w[i] == no_break || w[i] == may_break) << "line " << line_no;
                breaks.push_back(w[i] == may_break);
                // The offset is taken before the next code point is appended, so it marks the
                // boundary between the two neighbours.
                at.push_back(s.size());
            } else {
                append_utf8(&s, static_cast<std::uint32_t>(std::stoul(w[i], nullptr, 16)));
            }
        }
        // There is one action per byte and one more for the end of the text.
        actions.assign(s.size() + 1, 0xEE);
        linebreak_analyse(table, reinterpret_cast<const std::uint8_t*>(s.data()), s.size(),
                          actions.data());
        // The end of the text must be a required break, which is stricter than the file's mark,
        // since that only says that a break is possible.
        bool ok = actions[s.size()] == LB_REQUIRED;
        std::string why = ok ? "" : "end";
        for (std::size_t k = 0; ok && k < at.size(); ++k) {
            // Only code point boundaries are compared. An allowed and a required break both count
            // as a break, because the file does not tell them apart.
            if ((actions[at[k]] != LB_NO_BREAK) != breaks[k]) {
                ok = false;
                why = "position " + std::to_string(k);
            }
        }
        tally.add(ok, "line " + std::to_string(line_no) + ": " + why);
    }
    tally.report("LineBreakTest.txt");
}

}  // namespace
