#include "lib/glim/unicode/linebreak.h"

#include <cstring>
#include <initializer_list>

#include "lib/glim/unicode/linebreak_table.h"
#include "lib/glim/unicode/utf8.h"
#include "platform/memory.h"

static_assert(LINEBREAK_TABLE_ENTRIES == LINEBREAK_ENTRIES);
static_assert(sizeof(LineBreakTable) == 16424);

LineBreakTable* linebreak_create() {
    auto* table = static_cast<LineBreakTable*>(plat::page_alloc(sizeof(LineBreakTable)));
    if (table == nullptr) return nullptr;
    linebreak_fill(table);
    return table;
}

void linebreak_fill(LineBreakTable* table) {
    if (table == nullptr) return;
    for (std::uint64_t i = 0; i < LINEBREAK_ENTRIES; ++i)
        linebreak_store(table, i, LINEBREAK_TABLE[i]);
}

void linebreak_store(LineBreakTable* table, std::uint64_t index, std::uint64_t entry) {
    if (table == nullptr || index >= LINEBREAK_ENTRIES) return;
    table->entries[index] = entry;
}

std::uint8_t linebreak_lookup(const LineBreakTable* table, std::uint32_t cp) {
    if (table == nullptr) return 0;
    std::uint64_t lo = 0, hi = LINEBREAK_ENTRIES;
    while (lo < hi) {
        const std::uint64_t mid = (lo + hi) / 2;
        const std::uint64_t e = table->entries[mid];
        if (cp < (e & 0x1FFFFF)) {
            hi = mid;
        } else if (cp <= ((e >> 21) & 0x1FFFFF)) {
            return static_cast<std::uint8_t>(e >> 42);
        } else {
            lo = mid + 1;
        }
    }
    return 0;
}

std::uint8_t linebreak_class(const LineBreakTable* table, std::uint32_t cp) {
    return linebreak_lookup(table, cp) & 63;
}

bool linebreak_is_hard(std::uint8_t c) {
    return c == LB_BK || c == LB_CR || c == LB_LF || c == LB_NL;
}
bool linebreak_is_alpha(std::uint8_t c) {
    return c == LB_AL || c == LB_HL;
}
bool linebreak_is_hangul(std::uint8_t c) {
    return c == LB_JL || c == LB_JV || c == LB_JT || c == LB_H2 || c == LB_H3;
}

namespace {

// The pair rules, written once over a context that hands out the state beyond the two
// classes. Every condition tests b and a before it reads the context, so evaluating the
// rules with a context that only records being read tells, for each pair of classes,
// whether the answer depends on anything else.
template <class Ctx>
constexpr std::uint8_t pair_rules(std::uint8_t b, std::uint8_t a, Ctx& ctx) {
    constexpr std::uint8_t BREAK = 1, KEEP = 0;
    auto alpha = [](std::uint8_t c) { return c == LB_AL || c == LB_HL; };
    auto hangul = [](std::uint8_t c) {
        return c == LB_JL || c == LB_JV || c == LB_JT || c == LB_H2 || c == LB_H3;
    };
    // LB8.
    if (b == LB_ZW || (b == LB_SP && ctx.before_spaces() == LB_ZW)) return BREAK;
    // LB11, LB12, LB12a.
    if (b == LB_WJ || a == LB_WJ || b == LB_GL) return KEEP;
    if (a == LB_GL && b != LB_BA && b != LB_HY && b != LB_SP) return KEEP;
    // LB13.
    if (a == LB_CL || a == LB_CP || a == LB_EX || a == LB_IS || a == LB_SY) return KEEP;
    // LB14 to LB17, looking through spaces.
    const std::uint8_t x = b == LB_SP ? ctx.before_spaces() : b;
    if (x == LB_OP) return KEEP;
    if (x == LB_QU && a == LB_OP) return KEEP;
    if ((x == LB_CL || x == LB_CP) && a == LB_NS) return KEEP;
    if (x == LB_B2 && a == LB_B2) return KEEP;
    // LB18, LB19.
    if (b == LB_SP) return BREAK;
    if (b == LB_QU || a == LB_QU) return KEEP;
    // LB20, LB21.
    if (b == LB_CB) return BREAK;
    if (a == LB_BA || a == LB_HY || a == LB_NS) return KEEP;
    if (a == LB_CB) return BREAK;
    if (b == LB_BB) return KEEP;
    // LB21a, LB21b, LB22, LB23.
    if ((b == LB_HY || b == LB_BA) && ctx.before_prev() == LB_HL) return KEEP;
    if (b == LB_SY && a == LB_HL) return KEEP;
    if (a == LB_IN) return KEEP;
    if (alpha(b) && a == LB_NU) return KEEP;
    if (b == LB_NU && alpha(a)) return KEEP;
    // LB23a.
    if (b == LB_PR && (a == LB_ID || a == LB_EB || a == LB_EM)) return KEEP;
    if ((b == LB_ID || b == LB_EB || b == LB_EM) && a == LB_PO) return KEEP;
    // LB24.
    const bool b_prpo = b == LB_PR || b == LB_PO;
    if (b_prpo && alpha(a)) return KEEP;
    if (alpha(b) && (a == LB_PR || a == LB_PO)) return KEEP;
    // LB25.
    if (b_prpo && a == LB_NU) return KEEP;
    if (b_prpo && (a == LB_OP || a == LB_HY) && ctx.next() == LB_NU) return KEEP;
    if ((b == LB_OP || b == LB_HY) && a == LB_NU) return KEEP;
    if ((a == LB_NU || a == LB_SY || a == LB_IS || a == LB_CL || a == LB_CP) &&
        ctx.number_state() == 1) {
        return KEEP;
    }
    if ((a == LB_PO || a == LB_PR) && (ctx.number_state() == 1 || ctx.number_state() == 2)) {
        return KEEP;
    }
    // LB26, LB27.
    if (b == LB_JL && (a == LB_JL || a == LB_JV || a == LB_H2 || a == LB_H3)) return KEEP;
    if ((b == LB_JV || b == LB_H2) && (a == LB_JV || a == LB_JT)) return KEEP;
    if ((b == LB_JT || b == LB_H3) && a == LB_JT) return KEEP;
    if (hangul(b) && a == LB_PO) return KEEP;
    if (b == LB_PR && hangul(a)) return KEEP;
    // LB28, LB29.
    if (alpha(b) && alpha(a)) return KEEP;
    if (b == LB_IS && alpha(a)) return KEEP;
    // LB30.
    if ((alpha(b) || b == LB_NU) && a == LB_OP && !ctx.cur_wide()) return KEEP;
    if (b == LB_CP && (alpha(a) || a == LB_NU) && !ctx.prev_wide()) return KEEP;
    // LB30a.
    if (b == LB_RI && a == LB_RI && (ctx.ri_count() & 1)) return KEEP;
    // LB30b.
    if (a == LB_EM && (b == LB_EB || ctx.prev_pict())) return KEEP;
    // LB31.
    return BREAK;
}

struct PairContext {
    std::uint8_t spaces, prev2;
    std::uint32_t ri, num;
    std::uint8_t nxt;
    bool pw, cw, pp;
    constexpr std::uint8_t before_spaces() const { return spaces; }
    constexpr std::uint8_t before_prev() const { return prev2; }
    constexpr std::uint32_t ri_count() const { return ri; }
    constexpr std::uint32_t number_state() const { return num; }
    constexpr std::uint8_t next() const { return nxt; }
    constexpr bool prev_wide() const { return pw; }
    constexpr bool cur_wide() const { return cw; }
    constexpr bool prev_pict() const { return pp; }
};

struct ProbeContext {
    bool read = false;
    constexpr std::uint8_t before_spaces() { return read = true, LB_NONE; }
    constexpr std::uint8_t before_prev() { return read = true, LB_NONE; }
    constexpr std::uint32_t ri_count() { return read = true, 0; }
    constexpr std::uint32_t number_state() { return read = true, 0; }
    constexpr std::uint8_t next() { return read = true, LB_NONE; }
    constexpr bool prev_wide() { return read = true, false; }
    constexpr bool cur_wide() { return read = true, false; }
    constexpr bool prev_pict() { return read = true, false; }
};

constexpr std::uint32_t CLASSES = LB_B2 + 1;
constexpr std::uint8_t PAIR_NEEDS_CONTEXT = 2;

// A probe that also knows the class before the spaces, for the rows of b = SP.
struct SpacesProbe : ProbeContext {
    std::uint8_t spaces;
    explicit constexpr SpacesProbe(std::uint8_t s) : spaces(s) {}
    constexpr std::uint8_t before_spaces() const { return spaces; }
};

// Rows 0..37: the answer of the pair rules for (b, a), or PAIR_NEEDS_CONTEXT. Rows 38..76:
// b = SP with the class before the spaces 0..37, or none (row 76). LB8 is among the pair
// rules, so the rows of ZW, and of SP after ZW, allow a break.
constexpr std::uint32_t SP_ROWS = CLASSES;
constexpr std::uint32_t PAIR_ROWS = CLASSES + CLASSES + 1;
struct PairTable {
    std::uint8_t at[PAIR_ROWS * CLASSES];
};
constexpr PairTable make_pair_table() {
    PairTable t{};
    for (std::uint32_t row = 0; row < PAIR_ROWS; ++row) {
        for (std::uint32_t a = 0; a < CLASSES; ++a) {
            std::uint8_t r;
            bool read;
            if (row < SP_ROWS) {
                ProbeContext probe;
                r = pair_rules(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(a), probe);
                read = probe.read;
            } else {
                const std::uint32_t x = row - SP_ROWS;
                SpacesProbe probe(x < CLASSES ? static_cast<std::uint8_t>(x) : LB_NONE);
                r = pair_rules(LB_SP, static_cast<std::uint8_t>(a), probe);
                read = probe.read;
            }
            t.at[row * CLASSES + a] = read ? PAIR_NEEDS_CONTEXT : r;
        }
    }
    return t;
}
constexpr PairTable PAIRS = make_pair_table();

constexpr std::uint64_t class_bits(std::initializer_list<std::uint8_t> cs) {
    std::uint64_t m = 0;
    for (std::uint8_t c : cs) m |= std::uint64_t{1} << c;
    return m;
}
// Characters and predecessors the per-character rules LB4 to LB10 treat specially; any
// other pair goes straight to the pair rules.
constexpr std::uint64_t SPECIAL_PREV_RAW = class_bits({LB_BK, LB_CR, LB_LF, LB_NL, LB_ZWJ});
constexpr std::uint64_t SPECIAL_CUR = class_bits({LB_BK, LB_CR, LB_LF, LB_NL, LB_CM, LB_ZWJ});

// The fast path's answers: the pair table with LB7 (no break before SP or ZW) laid over
// it, since LB7 comes first.
constexpr std::uint32_t FAST_COLUMNS = 64;  // rows padded, so a row starts at row << 6
struct FastTable {
    std::uint8_t at[PAIR_ROWS * FAST_COLUMNS];
};
constexpr FastTable make_fast_table() {
    FastTable t{};
    for (std::uint32_t row = 0; row < PAIR_ROWS; ++row) {
        for (std::uint32_t a = 0; a < CLASSES; ++a) {
            t.at[row * FAST_COLUMNS + a] =
                (a == LB_SP || a == LB_ZW) ? LB_NO_BREAK : PAIRS.at[row * CLASSES + a];
        }
    }
    return t;
}
constexpr FastTable FAST = make_fast_table();

// Two regional indicators in a row: the answer for an even and an odd count before, when
// the count is all the pair rules read (checked as the table is made).
struct RiProbe : ProbeContext {
    std::uint32_t count;
    explicit constexpr RiProbe(std::uint32_t c) : count(c) {}
    constexpr std::uint32_t ri_count() const { return count; }
};
struct RiTable {
    std::uint8_t by_parity[2];
};
constexpr RiTable make_ri_table() {
    RiTable t{};
    for (std::uint32_t parity = 0; parity < 2; ++parity) {
        RiProbe probe(parity);
        const std::uint8_t r = pair_rules(LB_RI, LB_RI, probe);
        t.by_parity[parity] = probe.read ? PAIR_NEEDS_CONTEXT : r;
    }
    return t;
}
constexpr RiTable RI_PAIRS = make_ri_table();
static_assert(RI_PAIRS.by_parity[0] != PAIR_NEEDS_CONTEXT &&
              RI_PAIRS.by_parity[1] != PAIR_NEEDS_CONTEXT);

// Per class: bit 0 special as the current character, bit 1 special as the previous raw
// class (both send the character through LB4 to LB10 one by one).
struct ClassInfo {
    std::uint8_t flags[64];
};
constexpr ClassInfo make_class_info() {
    ClassInfo t{};
    for (std::uint32_t c = 0; c < 64; ++c) {
        t.flags[c] = static_cast<std::uint8_t>(((SPECIAL_CUR >> c) & 1) |
                                               (((SPECIAL_PREV_RAW >> c) & 1) << 1));
    }
    return t;
}
constexpr ClassInfo INFO = make_class_info();

// The action between two characters of the same class byte, for classes where such a
// pair leaves every piece of state as it was (so a run of them is one action repeated):
// the pair's answer must not need context, and RI (the count), CL and CP (the number
// state) and the specially handled classes are left out. 0xFF for the others.
struct RunTable {
    std::uint8_t action[64];
};
constexpr RunTable make_run_table() {
    RunTable t{};
    for (std::uint32_t c = 0; c < 64; ++c) {
        std::uint8_t a = 0xFF;
        if (c < CLASSES && INFO.flags[c] == 0 && c != LB_RI && c != LB_CL && c != LB_CP) {
            const std::uint32_t row = c == LB_SP ? SP_ROWS + LB_SP : c;
            const std::uint8_t f = FAST.at[row * FAST_COLUMNS + c];
            if (f != PAIR_NEEDS_CONTEXT) a = f;
        }
        t.action[c] = a;
    }
    return t;
}
constexpr RunTable RUNS = make_run_table();

// Number state after a character of class r (LB25): 1 inside a number, 2 after a number
// closed by CL or CP, 0 otherwise. NUMBER_AFTER[r] holds the next state for a previous
// state of 1 in bits 0-1 and for any other state in bits 2-3.
struct NumberTable {
    std::uint8_t after[CLASSES];
};
constexpr NumberTable make_number_table() {
    NumberTable t{};
    for (std::uint32_t r = 0; r < CLASSES; ++r) {
        const std::uint8_t in_number = r == LB_NU                   ? 1
                                       : (r == LB_SY || r == LB_IS) ? 1
                                       : (r == LB_CL || r == LB_CP) ? 2
                                                                    : 0;
        const std::uint8_t otherwise = r == LB_NU ? 1 : 0;
        t.after[r] = static_cast<std::uint8_t>(in_number | (otherwise << 2));
    }
    return t;
}
constexpr NumberTable NUMBERS = make_number_table();

}  // namespace

std::uint8_t linebreak_pair(std::uint8_t b, std::uint8_t a, std::uint8_t before_spaces,
                            std::uint8_t before_prev, std::uint32_t ri_count,
                            std::uint32_t number_state, std::uint8_t next, bool prev_wide,
                            bool cur_wide, bool prev_pict) {
    PairContext ctx{before_spaces, before_prev, ri_count, number_state,
                    next,          prev_wide,   cur_wide, prev_pict};
    return pair_rules(b, a, ctx);
}

std::uint8_t linebreak_peek_class(const LineBreakTable* table, const std::uint8_t* data,
                                  std::uint64_t len, std::uint64_t pos) {
    while (pos < len) {
        std::uint32_t n = 1;
        const std::uint32_t cp = utf8_decode_strict(data, len, pos, &n);
        const std::uint8_t c = linebreak_class(table, cp);
        if (c != LB_CM && c != LB_ZWJ) return c;
        pos += n;
    }
    return LB_NONE;
}

namespace {

// Class bytes of one analysis: ASCII from a small table filled on first use; anything
// else from the last wide range found, else from a small cache of code points seen, else
// by a binary search. Answers are those of linebreak_lookup.
struct ClassCache {
    static constexpr std::uint32_t SLOTS = 256;
    static constexpr std::uint32_t WIDE_RANGE = 64;  // ranges worth keeping as the range

    const LineBreakTable* table;
    std::uint8_t ascii[128];
    std::uint32_t lo = 1, hi = 0;  // the range kept (empty at first)
    std::uint8_t byte = 0;
    std::uint32_t slots[SLOTS];  // code point << 8 | class byte; all ones when empty

    explicit ClassCache(const LineBreakTable* t) : table(t) {
        std::memset(ascii, 0xFF, sizeof ascii);  // 0xFF is no class byte
        std::memset(slots, 0xFF, sizeof slots);  // no code point packs to all ones
    }

    std::uint8_t get(std::uint32_t cp) {
        if (cp < 128) {
            std::uint8_t& a = ascii[cp];
            if (a == 0xFF) a = linebreak_lookup(table, cp);
            return a;
        }
        if (cp >= lo && cp <= hi) return byte;
        const std::uint32_t slot = (cp ^ (cp >> 8)) & (SLOTS - 1);
        if ((slots[slot] >> 8) == cp) return static_cast<std::uint8_t>(slots[slot]);
        if (table == nullptr) return 0;
        std::uint64_t l = 0, h = LINEBREAK_ENTRIES;
        std::uint32_t first = 0, last = 0;
        std::uint8_t found = 0;
        bool in_range = false;
        while (l < h) {
            const std::uint64_t mid = (l + h) / 2;
            const std::uint64_t e = table->entries[mid];
            first = static_cast<std::uint32_t>(e & 0x1FFFFF);
            last = static_cast<std::uint32_t>((e >> 21) & 0x1FFFFF);
            if (cp < first) {
                h = mid;
            } else if (cp <= last) {
                found = static_cast<std::uint8_t>(e >> 42);
                in_range = true;
                break;
            } else {
                l = mid + 1;
            }
        }
        if (!in_range) {
            // In no range: AL without flags, between the neighbouring ranges.
            first = l > 0 ? static_cast<std::uint32_t>((table->entries[l - 1] >> 21) & 0x1FFFFF) + 1
                          : 0;
            last = l < LINEBREAK_ENTRIES
                       ? static_cast<std::uint32_t>(table->entries[l] & 0x1FFFFF) - 1
                       : 0xFFFFFFFFu;
        }
        if (last - first >= WIDE_RANGE) {
            lo = first, hi = last, byte = found;
        } else {
            slots[slot] = cp << 8 | found;
        }
        return found;
    }
};

// All ones when c holds, else zero; and a choice made with it rather than a branch, for
// the state of the analysis, whose conditions follow the text and predict badly.
constexpr std::uint32_t mask(bool c) {
    return 0u - static_cast<std::uint32_t>(c);
}
constexpr std::uint32_t pick(bool c, std::uint32_t a, std::uint32_t b) {
    return (a & mask(c)) | (b & ~mask(c));
}

}  // namespace

void linebreak_analyse(const LineBreakTable* table, const std::uint8_t* data, std::uint64_t len,
                       std::uint8_t* actions) {
    std::memset(actions, 0, len + 1);
    if (len == 0) return;
    ClassCache classes(table);

    // The first character: LB10 for a leading mark; LB2, no break before it.
    std::uint32_t n = 1;
    std::uint32_t cp = data[0] < 0x80 ? data[0] : utf8_decode_strict(data, len, 0, &n);
    std::uint32_t byte = classes.get(cp);
    std::uint32_t prev_raw = byte & 63;
    std::uint32_t prev = (prev_raw == LB_CM || prev_raw == LB_ZWJ) ? LB_AL : prev_raw;
    std::uint32_t before_prev = LB_NONE;
    std::uint32_t spaces_row = SP_ROWS + CLASSES;  // SP row of the class before the spaces
    std::uint32_t ri_count = prev == LB_RI ? 1 : 0;
    std::uint32_t number_state = prev == LB_NU ? 1 : 0;
    std::uint32_t prev_flags = byte >> 6;  // wide, pictographic

    for (std::uint64_t p = n; p < len; p += n) {
        n = 1;
        const std::uint8_t b0 = data[p];
        if (b0 < 0x80) {
            cp = b0;
        } else if (b0 >= 0xE1 && b0 <= 0xEC && len - p >= 3 && (data[p + 1] & 0xC0) == 0x80 &&
                   (data[p + 2] & 0xC0) == 0x80) {
            // Three bytes that can be neither overlong nor a surrogate.
            cp = (b0 & 0x0Fu) << 12 | (data[p + 1] & 0x3Fu) << 6 | (data[p + 2] & 0x3Fu);
            n = 3;
        } else if (b0 == 0xF0 && len - p >= 4 && data[p + 1] >= 0x90 && data[p + 1] <= 0xBF &&
                   (data[p + 2] & 0xC0) == 0x80 && (data[p + 3] & 0xC0) == 0x80) {
            // Four bytes of plane 1 to 3: never overlong, never past U+10FFFF.
            cp = (data[p + 1] & 0x3Fu) << 12 | (data[p + 2] & 0x3Fu) << 6 | (data[p + 3] & 0x3Fu);
            n = 4;
        } else {
            cp = utf8_decode_strict(data, len, p, &n);
        }
        const std::uint32_t prev_byte = byte;
        byte = classes.get(cp);
        const std::uint32_t c = byte & 63;
        if (byte == prev_byte && prev == prev_raw && RUNS.action[c] != 0xFF) {
            // Another character like the one before: the same action, the same state.
            actions[p] = RUNS.action[c];
            before_prev = prev;
            continue;
        }
        const std::uint32_t flags = byte >> 6;
        auto spaces_class = [&] {
            return spaces_row == SP_ROWS + CLASSES
                       ? LB_NONE
                       : static_cast<std::uint8_t>(spaces_row - SP_ROWS);
        };
        auto context_pair = [&](std::uint32_t a) {
            std::uint8_t next = LB_NONE;
            if ((prev == LB_PR || prev == LB_PO) && (a == LB_OP || a == LB_HY)) {
                next = linebreak_peek_class(table, data, len, p + n);
            }
            return linebreak_pair(static_cast<std::uint8_t>(prev), static_cast<std::uint8_t>(a),
                                  spaces_class(), static_cast<std::uint8_t>(before_prev), ri_count,
                                  number_state, next, (prev_flags & 1) != 0, (flags & 1) != 0,
                                  (prev_flags & 2) != 0);
        };
        std::uint8_t action;
        std::uint32_t r = c;
        if (((INFO.flags[prev_raw] & 2) | (INFO.flags[c] & 1)) == 0) {
            // LB7 for a space or ZW; otherwise LB8 and the pair rules, from the table
            // unless the answer depends on more than the two classes.
            const std::uint32_t row = pick(prev == LB_SP, spaces_row, prev);
            action = FAST.at[row * FAST_COLUMNS + c];
            if (action == PAIR_NEEDS_CONTEXT) {
                action = (prev == LB_RI && c == LB_RI) ? RI_PAIRS.by_parity[ri_count & 1]
                                                       : context_pair(c);
            }
        } else if (prev_raw == LB_BK) {
            action = LB_REQUIRED;  // LB4
        } else if (prev_raw == LB_CR) {
            action = c == LB_LF ? LB_NO_BREAK : LB_REQUIRED;  // LB5
        } else if (prev_raw == LB_LF || prev_raw == LB_NL) {
            action = LB_REQUIRED;  // LB5
        } else if (linebreak_is_hard(static_cast<std::uint8_t>(c))) {
            action = LB_NO_BREAK;  // LB6
        } else if (c == LB_SP || c == LB_ZW) {
            action = LB_NO_BREAK;  // LB7
        } else if (prev == LB_ZW || (prev == LB_SP && spaces_class() == LB_ZW)) {
            action = LB_ALLOWED;  // LB8
        } else if (prev_raw == LB_ZWJ) {
            action = LB_NO_BREAK;  // LB8a
        } else if ((c == LB_CM || c == LB_ZWJ) && prev != LB_SP && prev != LB_ZW) {
            // LB9: the mark joins its base; only the raw class moves on.
            actions[p] = LB_NO_BREAK;
            prev_raw = c;
            continue;
        } else {
            r = (c == LB_CM || c == LB_ZWJ) ? LB_AL : c;  // LB10
            action = PAIRS.at[prev * CLASSES + r];
            if (action == PAIR_NEEDS_CONTEXT) action = context_pair(r);
        }
        actions[p] = action;

        // The state after this character (CM and ZWJ counted as AL), without branches.
        if (r == LB_CM || r == LB_ZWJ) r = LB_AL;  // only on the special path
        spaces_row = pick(r == LB_SP && prev != LB_SP, SP_ROWS + prev, spaces_row);
        ri_count = ((ri_count & mask(prev == LB_RI)) + 1) & mask(r == LB_RI);
        const std::uint32_t after = NUMBERS.after[r];
        number_state = pick(number_state == 1, after & 3, after >> 2);
        before_prev = prev;
        prev = r;
        prev_raw = c;
        prev_flags = flags;
    }
    actions[len] = LB_REQUIRED;
}
