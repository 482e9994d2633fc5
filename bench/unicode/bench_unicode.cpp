// Bidi resolution (levels and visual order) against ICU's ubidi and FriBidi, line-break
// opportunities against ICU's line break iterator, and edit-buffer insert and delete.
// Each peer gets its input in its own native form, converted before timing.
#include <benchmark/benchmark.h>
#include <fribidi.h>
#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/glim/unicode/bidi.h"
#include "lib/glim/unicode/edit.h"
#include "lib/glim/unicode/linebreak.h"

namespace {

// A small deterministic generator, so every run measures the same text.
struct Lcg {
    std::uint64_t s;
    // n must not be zero. The multiplication wraps modulo 2^64, which is well defined for unsigned
    // types. The result is taken from the upper 31 bits because the low bits of such a generator
    // repeat with short periods. It lies in 0 to n - 1.
    std::uint32_t next(std::uint32_t n) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>((s >> 33) % n);
    }
};

// A paragraph of n code points: words of Latin, Arabic and Hebrew letters, numbers,
// punctuation and parentheses, separated by spaces.
std::vector<std::uint32_t> mixed_paragraph(std::size_t n) {
    Lcg r{12345};
    std::vector<std::uint32_t> t;
    // Each pass adds one token and a space, so the loop can run past n. The resize at the end cuts
    // the text to exactly n code points, possibly in the middle of a word.
    while (t.size() < n) {
        const std::uint32_t kind = r.next(10);
        const std::uint32_t len = 2 + r.next(7);
        if (kind < 4) {
            for (std::uint32_t i = 0; i < len; ++i) t.push_back('a' + r.next(26));
        } else if (kind < 6) {
            // 36 values from U+0627 reach U+064A, and the Hebrew branch below takes 27 values,
            // U+05D0 to U+05EA. Both are right-to-left scripts, so they force level changes
            // against the Latin words and the numbers.
            for (std::uint32_t i = 0; i < len; ++i) t.push_back(0x0627 + r.next(36));
        } else if (kind < 8) {
            for (std::uint32_t i = 0; i < len; ++i) t.push_back(0x05D0 + r.next(27));
        } else if (kind == 8) {
            // len is 2 to 8, so a number has 2 to 5 digits.
            for (std::uint32_t i = 0; i < 1 + len / 2; ++i) t.push_back('0' + r.next(10));
        } else {
            // Brackets are drawn one at a time, so the text holds both matched and unmatched ones
            // for the bracket pairing step of the bidi algorithm.
            static const std::uint32_t punct[] = {'(', ')', ',', '.', '-', '!', '[', ']', ':'};
            t.push_back(punct[r.next(9)]);
        }
        t.push_back(' ');
    }
    t.resize(n);
    return t;
}

std::u16string to_utf16(const std::vector<std::uint32_t>& cps) {
    std::u16string s;
    for (std::uint32_t c : cps) {
        if (c < 0x10000) {
            s += static_cast<char16_t>(c);
        } else {
            // Above U+FFFF the value less 0x10000 has 20 bits: the upper ten go into the high
            // surrogate and the lower ten into the low one. U+1F466 gives 0xF466, hence 0xD83D and
            // 0xDC66.
            s += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            s += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return s;
}

std::string to_utf8(const std::vector<std::uint32_t>& cps) {
    std::string s;
    for (std::uint32_t c : cps) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            // The lead byte carries the top bits and each following byte six more. U+0627 becomes
            // D8 A7, and in the next branch U+4E00 becomes E4 B8 80.
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

// ---- Bidi ----------------------------------------------------------------------------

void BM_BidiOurs(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint32_t> cps = mixed_paragraph(n);
    UcdBlock* block = ucd_create();
    // All buffers are allocated and bound once before the loop, so the timing leaves out
    // allocation.
    std::vector<std::uint8_t> initial(n), classes(n), levels(n), para(n), line(n);
    std::vector<std::uint8_t> scratch(bidi_scratch_size(n));
    std::vector<std::uint32_t> order(n);
    BidiRun run;
    bidi_bind(&run, block, cps.data(), n, initial.data(), classes.data(), levels.data(),
              para.data(), scratch.data());
    for (auto _ : state) {
        bidi_resolve_paragraphs(&run, 0);
        // The whole paragraph, 0 to n, is treated as a single line.
        bidi_line_levels(&run, 0, n, line.data());
        bidi_reorder(line.data(), n, order.data());
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    ucd_destroy(block);
}

void BM_BidiIcu(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::u16string text = to_utf16(mixed_paragraph(n));
    UErrorCode err = U_ZERO_ERROR;
    // Sizing the object for the text up front keeps its main allocations out of the timed loop.
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(text.size()), 0, &err);
    std::vector<int32_t> map(text.size());
    for (auto _ : state) {
        // UBIDI_DEFAULT_LTR takes the paragraph direction from the first strong character and
        // falls back to left-to-right if there is none.
        ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.data()),
                      static_cast<int32_t>(text.size()), UBIDI_DEFAULT_LTR, nullptr, &err);
        const UBiDiLevel* lv = ubidi_getLevels(bidi, &err);
        benchmark::DoNotOptimize(lv);
        ubidi_getVisualMap(bidi, map.data(), &err);
        benchmark::DoNotOptimize(map.data());
    }
    // ICU calls return at once when err already holds a failure, so one check after the loop
    // catches an error from any earlier call.
    if (U_FAILURE(err)) state.SkipWithError("ubidi failed");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    ubidi_close(bidi);
}

void BM_BidiFribidi(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint32_t> cps = mixed_paragraph(n);
    const auto len = static_cast<FriBidiStrIndex>(n);
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n);
    std::vector<FriBidiStrIndex> map(n);
    for (auto _ : state) {
        fribidi_get_bidi_types(cps.data(), len, types.data());
        fribidi_get_bracket_types(cps.data(), len, types.data(), brackets.data());
        // dir is both input and output: the call below replaces it with the resolved direction. It
        // is reset in each pass so that the direction is detected again instead of being given.
        FriBidiParType dir = FRIBIDI_PAR_ON;
        FriBidiLevel max = fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len,
                                                               &dir, levels.data());
        // The reordering permutes this map in place, so it must start as the identity in each
        // pass. Otherwise each pass would permute the result of the one before.
        for (FriBidiStrIndex i = 0; i < len; ++i) map[i] = i;
        max =
            fribidi_reorder_line(0, types.data(), len, 0, dir, levels.data(), nullptr, map.data());
        benchmark::DoNotOptimize(max);
        benchmark::DoNotOptimize(map.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

BENCHMARK(BM_BidiOurs)->Arg(100)->Arg(2000);
BENCHMARK(BM_BidiIcu)->Arg(100)->Arg(2000);
BENCHMARK(BM_BidiFribidi)->Arg(100)->Arg(2000);

// ---- Line breaking ---------------------------------------------------------------------

std::vector<std::uint32_t> english_text() {
    static const char* const words[] = {
        "the",  "quick", "brown",     "fox",    "jumps", "over",    "lazy",       "dog",
        "and",  "then",  "continues", "across", "wide",  "open",    "fields",     "while",
        "rain", "falls", "softly,",   "it's",   "12.5%", "(maybe)", "well-known", "end."};
    Lcg r{777};
    std::vector<std::uint32_t> t;
    while (t.size() < 8000) {
        // The bound 24 is the number of entries in words and must change with the table.
        for (const char* p = words[r.next(24)]; *p; ++p)
            t.push_back(static_cast<unsigned char>(*p));
        // About one word in twelve ends with a newline, which adds mandatory breaks to the
        // optional ones at spaces.
        t.push_back(r.next(12) == 0 ? '\n' : ' ');
    }
    return t;
}

std::vector<std::uint32_t> cjk_text() {
    Lcg r{4242};
    std::vector<std::uint32_t> t;
    while (t.size() < 4000) {
        const std::uint32_t k = r.next(10);
        if (k < 5) {
            // The range is U+4E00 to U+9DFF, all inside the main block of CJK ideographs, where a
            // break is normally allowed between any two characters.
            t.push_back(0x4E00 + r.next(0x5000));
        } else if (k < 7) {
            t.push_back(0x3041 + r.next(80));  // hiragana, some small kana (NS)
        } else if (k == 7) {
            t.push_back(0x30A1 + r.next(80));
        } else if (k == 8) {
            // Commas, stops and brackets restrict those breaks: none may come before a closing
            // mark or after an opening one.
            static const std::uint32_t p[] = {0x3001, 0x3002, 0x300C, 0x300D, 0xFF08, 0xFF09};
            t.push_back(p[r.next(6)]);
        } else {
            for (const char* w = " Unicode 17 "; *w; ++w)
                t.push_back(static_cast<unsigned char>(*w));
        }
    }
    return t;
}

std::vector<std::uint32_t> emoji_text() {
    Lcg r{99};
    std::vector<std::uint32_t> t;
    while (t.size() < 3000) {
        switch (r.next(6)) {
            case 0:  // person with a skin tone
                t.insert(t.end(), {0x1F466, 0x1F3FB + r.next(5)});
                break;
            case 1:  // family ZWJ sequence
                t.insert(t.end(), {0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467});
                break;
            case 2:  // a flag
                // Regional indicators are paired from the start of a run, so adjacent flags test
                // that the pairs are kept apart correctly. The braces fix the order of the two
                // draws, which keeps the text the same with every compiler.
                t.insert(t.end(), {0x1F1E6 + r.next(26), 0x1F1E6 + r.next(26)});
                break;
            case 3:
                t.insert(t.end(), {0x2764, 0xFE0F});
                break;
            // Cases 4 and 5 both land here, so about a third of the draws are plain words.
            default:
                for (const char* w = " so fun "; *w; ++w)
                    t.push_back(static_cast<unsigned char>(*w));
        }
    }
    return t;
}

std::vector<std::uint32_t> linebreak_text(std::int64_t which) {
    return which == 0 ? english_text() : which == 1 ? cjk_text() : emoji_text();
}

void BM_LineBreakOurs(benchmark::State& state) {
    const std::string text = to_utf8(linebreak_text(state.range(0)));
    LineBreakTable* table = linebreak_create();
    // There is one entry more than there are bytes of text.
    std::vector<std::uint8_t> actions(text.size() + 1);
    for (auto _ : state) {
        linebreak_analyse(table, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                          actions.data());
        benchmark::DoNotOptimize(actions.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_LineBreakIcu(benchmark::State& state) {
    const std::u16string u16 = to_utf16(linebreak_text(state.range(0)));
    // This constructor makes a read-only alias of u16 without copying, so u16 must outlive text.
    // The false says that the data need not be null-terminated.
    const icu::UnicodeString text(false, u16.data(), static_cast<int32_t>(u16.size()));
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> bi(
        icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), err));
    if (U_FAILURE(err)) {
        state.SkipWithError("no ICU line break iterator");
        return;
    }
    for (auto _ : state) {
        bi->setText(text);
        std::int64_t count = 0;
        // first() returns position 0, so the count includes the start of the text as well as its
        // end.
        for (int32_t p = bi->first(); p != icu::BreakIterator::DONE; p = bi->next()) ++count;
        benchmark::DoNotOptimize(count);
    }
    // These are UTF-16 bytes, while the benchmark above counts UTF-8 bytes. An ASCII letter is 2
    // against 1 and an ideograph 2 against 3, so compare times per iteration, not byte rates.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(u16.size() * 2));
}

BENCHMARK(BM_LineBreakOurs)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_LineBreakIcu)->Arg(0)->Arg(1)->Arg(2);

// ---- Edit buffer -----------------------------------------------------------------------

void BM_EditInsertDeleteAtCaret(benchmark::State& state) {
    std::vector<std::uint8_t> storage(4096);
    EditBuffer b;
    edit_clear(&b);
    edit_init(&b, storage.data(), storage.size());
    // The text is written straight into the storage, and only then is the buffer given its length.
    // The caret can be put at 1024 after that, halfway into the text.
    for (std::size_t i = 0; i < 2048; ++i) storage[i] = static_cast<std::uint8_t>('a' + i % 26);
    edit_set_len(&b, 2048);
    edit_move_caret(&b, 1024, false);
    const std::uint8_t ch[] = {0xC3, 0xA9};  // U+00E9
    for (auto _ : state) {
        // The insert is paired with a delete because inserts alone would use up the 2048 spare
        // bytes after 1024 iterations.
        edit_insert(&b, ch, 2);
        edit_backspace(&b);
        benchmark::DoNotOptimize(storage.data());
    }
    // An iteration counts as two items, one insert and one backspace.
    state.SetItemsProcessed(state.iterations() * 2);
}

BENCHMARK(BM_EditInsertDeleteAtCaret);

}  // namespace

BENCHMARK_MAIN();
