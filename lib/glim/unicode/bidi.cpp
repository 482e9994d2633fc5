#include "lib/glim/unicode/bidi.h"

#include <initializer_list>

// The rules run as the algorithm states them, one after another, with two shortcuts
// that change no result: a paragraph without explicit formatting characters or BN is
// one level run at the paragraph level and one isolating run sequence over contiguous
// positions, so the explicit pass, the run building and the position list are skipped;
// and within a sequence, rules whose input classes do not occur are skipped.

namespace {

// Scratch regions of a run, as addresses.
struct Scratch {
    std::uint8_t* match;      // u32 per code point
    std::uint8_t* matched;    // u8 per code point
    std::uint8_t* run_first;  // u32 per level run
    std::uint8_t* run_last;   // u32 per level run
    std::uint8_t* run_at;     // u32 per code point
    std::uint8_t* seq;        // u32 per sequence position
    std::uint8_t* pairs;      // u32 pairs
    std::uint8_t* stack;      // 3 bytes per entry
    std::uint8_t* brackets;   // 2 u32 per entry
};

Scratch scratch_of(const BidiRun* run) {
    const BidiScratchOffsets o = bidi_scratch_offsets(run->count);
    std::uint8_t* s = run->scratch;
    return {s + o.match, s + o.matched, s + o.run_first, s + o.run_last, s + o.run_at,
            s + o.seq,   s + o.pairs,   s + o.stack,     s + o.brackets};
}

constexpr std::uint32_t bit(std::uint8_t c) {
    return 1u << c;
}

constexpr std::uint32_t NEEDED_MASK =
    bit(BIDI_R) | bit(BIDI_AL) | bit(BIDI_AN) | bit(BIDI_RLE) | bit(BIDI_RLO) | bit(BIDI_RLI);
// Classes that make a paragraph take the general path: BN and the explicit codes.
constexpr std::uint32_t EXPLICIT_MASK =
    bit(BIDI_BN) | bit(BIDI_LRE) | bit(BIDI_LRO) | bit(BIDI_RLE) | bit(BIDI_RLO) | bit(BIDI_PDF) |
    bit(BIDI_LRI) | bit(BIDI_RLI) | bit(BIDI_FSI) | bit(BIDI_PDI);
constexpr std::uint32_t NI_MASK = bit(BIDI_B) | bit(BIDI_S) | bit(BIDI_WS) | bit(BIDI_ON) |
                                  bit(BIDI_LRI) | bit(BIDI_RLI) | bit(BIDI_FSI) | bit(BIDI_PDI);
// Classes that rule L1 sets to the paragraph level at the end of a line.
constexpr std::uint32_t TRAILING_MASK =
    bit(BIDI_WS) | bit(BIDI_LRI) | bit(BIDI_RLI) | bit(BIDI_FSI) | bit(BIDI_PDI) | bit(BIDI_BN) |
    bit(BIDI_LRE) | bit(BIDI_LRO) | bit(BIDI_RLE) | bit(BIDI_RLO) | bit(BIDI_PDF);

struct ClassTables {
    std::uint8_t strong_dir[32];   // bidi_strong_dir
    std::uint8_t is_ni[32];        // bidi_is_neutral_or_isolate
    std::uint8_t l1[32];           // 0 other, 1 S or B, 2 trailing whitespace-like
    std::uint8_t implicit[2][32];  // I1 (odd) and I2 (even) level increments
};

constexpr ClassTables make_tables() {
    ClassTables t{};
    for (std::uint8_t c = 0; c < 32; ++c) {
        t.strong_dir[c] = bidi_strong_dir(c);
        t.is_ni[c] = (NI_MASK >> c) & 1;
        t.l1[c] = (c == BIDI_S || c == BIDI_B) ? 1 : ((TRAILING_MASK >> c) & 1) ? 2 : 0;
        t.implicit[0][c] = c == BIDI_R ? 1 : (c == BIDI_EN || c == BIDI_AN) ? 2 : 0;
        t.implicit[1][c] = (c == BIDI_L || c == BIDI_EN || c == BIDI_AN) ? 1 : 0;
    }
    return t;
}
constexpr ClassTables TABLES = make_tables();

// Sequence positions: through the scratch list, or a contiguous range.
struct ListPos {
    static constexpr bool CONTIGUOUS = false;
    const std::uint8_t* seq;
    std::uint64_t operator()(std::uint64_t k) const { return bidi_u32(seq, k); }
};
struct RangePos {
    static constexpr bool CONTIGUOUS = true;
    std::uint64_t base;
    std::uint64_t operator()(std::uint64_t k) const { return base + k; }
};

// BD16 and N0 over the sequence's positions.
template <class Pos>
void brackets_impl(BidiRun* run, const Scratch& s, Pos pos, std::uint64_t m, std::uint8_t embedding,
                   std::uint8_t sos) {
    std::uint8_t* wc = run->classes;
    const UcdBlock* block = run->block;
    std::uint64_t held = 0, pairs = 0;
    for (std::uint64_t k = 0; k < m; ++k) {
        if constexpr (Pos::CONTIGUOUS) {
            // Only ON can be a bracket here: jump to the next one.
            const void* on = std::memchr(wc + pos(k), BIDI_ON, m - k);
            if (on == nullptr) break;
            k = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(on) - (wc + pos(0)));
        }
        const std::uint64_t i = pos(k);
        if (wc[i] != BIDI_ON) continue;
        const std::uint64_t entry = ucd_mirror_find(block, run->cps[i]);
        const std::uint32_t type = static_cast<std::uint32_t>((entry >> 42) & 3);
        if (type == 1) {
            if (held == BIDI_BRACKET_ENTRIES) break;
            const auto paired = static_cast<std::uint32_t>((entry >> 21) & 0x1FFFFF);
            bidi_set_u32(s.brackets, 2 * held, ucd_bracket_canonical(block, paired));
            bidi_set_u32(s.brackets, 2 * held + 1, static_cast<std::uint32_t>(k));
            ++held;
        } else if (type == 2) {
            const auto canon_field = static_cast<std::uint32_t>((entry >> 44) & 0xFFFF);
            const std::uint32_t canon =
                canon_field != 0 ? canon_field : static_cast<std::uint32_t>(run->cps[i]);
            for (std::uint64_t e = held; e > 0; --e) {
                if (bidi_u32(s.brackets, 2 * (e - 1)) != canon) continue;
                const std::uint32_t open = bidi_u32(s.brackets, 2 * (e - 1) + 1);
                // Keep the list ascending by opening index; only pairs nested inside
                // this one move.
                std::uint64_t at = pairs;
                while (at > 0 && bidi_u32(s.pairs, 2 * (at - 1)) > open) {
                    bidi_set_u32(s.pairs, 2 * at, bidi_u32(s.pairs, 2 * (at - 1)));
                    bidi_set_u32(s.pairs, 2 * at + 1, bidi_u32(s.pairs, 2 * (at - 1) + 1));
                    --at;
                }
                bidi_set_u32(s.pairs, 2 * at, open);
                bidi_set_u32(s.pairs, 2 * at + 1, static_cast<std::uint32_t>(k));
                ++pairs;
                held = e - 1;
                break;
            }
        }
    }
    const std::uint8_t d = embedding & 1;
    const std::uint8_t* ic = run->initial;
    for (std::uint64_t p = 0; p < pairs; ++p) {
        const std::uint64_t open = bidi_u32(s.pairs, 2 * p);
        const std::uint64_t close = bidi_u32(s.pairs, 2 * p + 1);
        bool same = false, opposite = false;
        for (std::uint64_t k = open + 1; k < close; ++k) {
            const std::uint8_t sd = TABLES.strong_dir[wc[pos(k)]];
            if (sd == d) {
                same = true;
                break;
            }
            if (sd != 255) opposite = true;
        }
        std::uint8_t dir;
        if (same) {
            dir = d;
        } else if (opposite) {
            std::uint8_t before = sos;
            for (std::uint64_t k = open; k > 0; --k) {
                const std::uint8_t sd = TABLES.strong_dir[wc[pos(k - 1)]];
                if (sd != 255) {
                    before = sd;
                    break;
                }
            }
            dir = before != d ? static_cast<std::uint8_t>(1 - d) : d;
        } else {
            continue;
        }
        wc[pos(open)] = dir;
        wc[pos(close)] = dir;
        for (std::uint64_t k = open + 1; k < m && ic[pos(k)] == BIDI_NSM; ++k) wc[pos(k)] = dir;
        for (std::uint64_t k = close + 1; k < m && ic[pos(k)] == BIDI_NSM; ++k) wc[pos(k)] = dir;
    }
}

// W1 to W7 and N0 over one isolating run sequence of m positions, with its embedding
// level e and its sos. The weak rules run as one walk that keeps each rule's input as
// the rule before left it: W1 to W3 at position k, W4 one position behind (it needs the
// class after), and W5 to W7 on W4's output, holding back a run of ET until the class
// after it is known.
template <class Pos>
void sequence_impl(BidiRun* run, const Scratch& s, Pos pos, std::uint64_t m, std::uint8_t e,
                   std::uint8_t sos) {
    if (m == 0) return;
    std::uint8_t* wc = run->classes;
    std::uint32_t present = 0;

    std::uint8_t prev_w1 = sos, strong_w2 = sos;
    auto w1_to_w3 = [&](std::uint64_t k) {
        std::uint8_t c = wc[pos(k)];
        if (c == BIDI_NSM) {
            c = k == 0                                                   ? sos
                : (bidi_is_isolate_open(prev_w1) || prev_w1 == BIDI_PDI) ? BIDI_ON
                                                                         : prev_w1;
        }
        prev_w1 = c;
        strong_w2 = c <= BIDI_AL ? c : strong_w2;
        const std::uint8_t out = (c == BIDI_EN && strong_w2 == BIDI_AL) ? BIDI_AN : c;
        return out == BIDI_AL ? BIDI_R : out;
    };

    std::uint8_t strong_w7 = sos, last = 255, before_run = 255;
    bool run_open = false;
    std::uint64_t run_start = 0;
    auto close_run = [&](std::uint64_t end, bool en) {
        const std::uint8_t v = en ? (strong_w7 == BIDI_L ? BIDI_L : BIDI_EN) : BIDI_ON;
        for (std::uint64_t t = run_start; t < end; ++t) wc[pos(t)] = v;
        present |= bit(v);
        run_open = false;
    };
    auto w5_to_w7 = [&](std::uint64_t p, std::uint8_t c) {
        if (c == BIDI_ET) {
            if (!run_open) {
                run_open = true;
                run_start = p;
                before_run = last;
            }
            return;
        }
        if (run_open) close_run(p, before_run == BIDI_EN || c == BIDI_EN);
        strong_w7 = c <= BIDI_R ? c : strong_w7;
        std::uint8_t out = (c == BIDI_ES || c == BIDI_CS) ? BIDI_ON : c;
        out = (c == BIDI_EN && strong_w7 == BIDI_L) ? BIDI_L : out;
        wc[pos(p)] = out;
        present |= bit(out);
        last = c;
    };

    std::uint8_t cur = w1_to_w3(0), prev_w4 = 0;
    for (std::uint64_t k = 1; k < m; ++k) {
        const std::uint8_t next = w1_to_w3(k);
        std::uint8_t c = cur;
        if ((cur == BIDI_ES || cur == BIDI_CS) && k >= 2) {
            // W4, from the second position to the last but one.
            if (prev_w4 == BIDI_EN && next == BIDI_EN) {
                c = BIDI_EN;
            } else if (cur == BIDI_CS && prev_w4 == BIDI_AN && next == BIDI_AN) {
                c = BIDI_AN;
            }
        }
        w5_to_w7(k - 1, c);
        prev_w4 = c;
        cur = next;
    }
    w5_to_w7(m - 1, cur);
    if (run_open) close_run(m, before_run == BIDI_EN);

    // N0.
    if (present & bit(BIDI_ON)) brackets_impl(run, s, pos, m, e, sos);
}

// N1, N2: each run of neutrals and isolates takes the direction on both its sides, else
// the embedding direction. With WRITE_LEVELS (a paragraph that is one sequence at level
// e) the same walk applies I1 and I2, so no separate pass is needed.
template <bool WRITE_LEVELS, class Pos>
void neutrals_impl(BidiRun* run, Pos pos, std::uint64_t m, std::uint8_t e, std::uint8_t sos,
                   std::uint8_t eos) {
    std::uint8_t* wc = run->classes;
    std::uint8_t* lv = run->levels;
    const std::uint8_t* inc = TABLES.implicit[e & 1];
    const std::uint8_t embedding_dir = e & 1;
    std::uint8_t before = sos;
    std::uint64_t k = 0;
    while (k < m) {
        const std::uint64_t i = pos(k);
        const std::uint8_t c = wc[i];
        if (!TABLES.is_ni[c]) {
            before = TABLES.strong_dir[c];
            if (WRITE_LEVELS) lv[i] = static_cast<std::uint8_t>(e + inc[c]);
            ++k;
            continue;
        }
        std::uint64_t j = k + 1;
        while (j < m && TABLES.is_ni[wc[pos(j)]]) ++j;
        const std::uint8_t after = j == m ? eos : TABLES.strong_dir[wc[pos(j)]];
        const std::uint8_t dir = (before == after && before != 255) ? before : embedding_dir;
        for (std::uint64_t t = k; t < j; ++t) {
            wc[pos(t)] = dir;
            if (WRITE_LEVELS) lv[pos(t)] = static_cast<std::uint8_t>(e + inc[dir]);
        }
        k = j;
    }
}

// I1 and I2 over [start, end), skipping BN.
void implicit_levels(BidiRun* run, std::uint64_t start, std::uint64_t end) {
    const std::uint8_t* wc = run->classes;
    std::uint8_t* lv = run->levels;
    for (std::uint64_t i = start; i < end; ++i) {
        const std::uint8_t l = lv[i];
        lv[i] = static_cast<std::uint8_t>(l + TABLES.implicit[l & 1][wc[i]]);
    }
}

std::uint8_t level_before(const BidiRun* run, std::uint64_t start, std::uint64_t i,
                          std::uint8_t para) {
    while (i > start) {
        --i;
        if (run->classes[i] != BIDI_BN) return run->levels[i];
    }
    return para;
}

std::uint8_t level_after(const BidiRun* run, std::uint64_t i, std::uint64_t end,
                         std::uint8_t para) {
    for (++i; i < end; ++i) {
        if (run->classes[i] != BIDI_BN) return run->levels[i];
    }
    return para;
}

// A paragraph with no explicit formatting characters and no BN: one level run at the
// paragraph level, so one sequence over contiguous positions with sos = eos = para.
void resolve_plain(BidiRun* run, std::uint64_t start, std::uint64_t end, std::uint8_t para) {
    const Scratch s = scratch_of(run);
    sequence_impl(run, s, RangePos{start}, end - start, para, para & 1);
    neutrals_impl<true>(run, RangePos{start}, end - start, para, para & 1, para & 1);
}

std::uint32_t class_mask(const std::uint8_t* classes, std::uint64_t start, std::uint64_t end) {
    std::uint32_t mask = 0;
    for (std::uint64_t i = start; i < end; ++i) mask |= bit(classes[i]);
    return mask;
}

}  // namespace

BidiScratchOffsets bidi_scratch_offsets(std::uint64_t n) {
    return {0, 4 * n, 5 * n, 9 * n, 13 * n, 17 * n, 21 * n, 25 * n, 25 * n + 384};
}

BidiRun* bidi_bind(BidiRun* run, const UcdBlock* block, const std::uint32_t* cps, std::uint64_t n,
                   std::uint8_t* initial, std::uint8_t* classes, std::uint8_t* levels,
                   std::uint8_t* para_levels, std::uint8_t* scratch) {
    run->block = block;
    run->cps = cps;
    run->count = n;
    run->initial = initial;
    run->classes = classes;
    run->levels = levels;
    run->para_levels = para_levels;
    run->scratch = scratch;
    return run;
}

bool bidi_needed(const UcdBlock* block, const std::uint32_t* cps, std::uint64_t n,
                 std::uint32_t mode) {
    if (mode == 2) return true;
    if (block == nullptr) return false;
    for (std::uint64_t i = 0; i < n; ++i) {
        if ((NEEDED_MASK >> ucd_bidi_class(block, cps[i])) & 1) return true;
    }
    return false;
}

// A sequence holds at most one position per code point; a position read from the list
// is checked against the text as well.
std::uint8_t bidi_seq_class(const BidiRun* run, std::uint64_t k) {
    if (k >= run->count) return BIDI_L;
    const std::uint32_t i = bidi_u32(scratch_of(run).seq, k);
    return i < run->count ? run->classes[i] : BIDI_L;
}

void bidi_set_seq_class(BidiRun* run, std::uint64_t k, std::uint8_t c) {
    if (k >= run->count) return;
    const std::uint32_t i = bidi_u32(scratch_of(run).seq, k);
    if (i < run->count) run->classes[i] = c;
}

std::int32_t bidi_first_strong(const std::uint8_t* classes, std::uint64_t from, std::uint64_t to,
                               bool stop_at_pdi) {
    std::uint64_t depth = 0;
    for (std::uint64_t i = from; i < to; ++i) {
        const std::uint8_t c = classes[i];
        if (bidi_is_isolate_open(c)) {
            ++depth;
        } else if (c == BIDI_PDI) {
            if (depth > 0) {
                --depth;
            } else if (stop_at_pdi) {
                return -1;
            }
        } else if (c == BIDI_B) {
            return -1;
        } else if (depth == 0) {
            if (c == BIDI_L) return 0;
            if (c == BIDI_R || c == BIDI_AL) return 1;
        }
    }
    return -1;
}

// BD9. Matching each initiator with the first PDI that brings its nesting back to zero
// is bracket matching, done in one pass with a stack of open initiators kept in the
// sequence region (unused until the level runs are built).
void bidi_match_isolates(BidiRun* run, std::uint64_t start, std::uint64_t end) {
    const Scratch s = scratch_of(run);
    const std::uint8_t* ic = run->initial;
    std::uint64_t depth = 0;
    for (std::uint64_t i = start; i < end; ++i) {
        bidi_set_u32(s.match, i, BIDI_NONE);
        s.matched[i] = 0;
        const std::uint8_t c = ic[i];
        if (bidi_is_isolate_open(c)) {
            bidi_set_u32(s.seq, depth++, static_cast<std::uint32_t>(i));
        } else if (c == BIDI_PDI) {
            if (depth > 0) {
                const std::uint32_t j = bidi_u32(s.seq, --depth);
                bidi_set_u32(s.match, j, static_cast<std::uint32_t>(i));
                s.matched[i] = 1;
            }
        } else if (c == BIDI_B) {
            depth = 0;  // a separator ends every open isolate's scan unmatched
        }
    }
}

// X1-X8 on initial classes, writing levels and working classes.
void bidi_explicit(BidiRun* run, std::uint64_t start, std::uint64_t end, std::uint8_t para) {
    const Scratch s = scratch_of(run);
    const std::uint8_t* ic = run->initial;
    std::uint8_t* wc = run->classes;
    std::uint8_t* lv = run->levels;
    std::uint8_t* st = s.stack;
    std::uint32_t depth = 1;  // entries on the stack
    st[0] = para;
    st[1] = 0;
    st[2] = 0;
    std::uint64_t overflow_isolate = 0, overflow_embedding = 0, valid_isolate = 0;
    auto top = [&](std::uint32_t field) { return st[3 * (depth - 1) + field]; };
    auto push = [&](std::uint32_t level, std::uint8_t ovr, std::uint8_t iso) {
        st[3 * depth] = static_cast<std::uint8_t>(level);
        st[3 * depth + 1] = ovr;
        st[3 * depth + 2] = iso;
        ++depth;
    };
    auto apply_override = [&](std::uint64_t i) {
        const std::uint8_t ovr = top(1);
        if (ovr == 1) {
            wc[i] = BIDI_L;
        } else if (ovr == 2) {
            wc[i] = BIDI_R;
        }
    };
    for (std::uint64_t i = start; i < end; ++i) {
        const std::uint8_t c = ic[i];
        switch (c) {
            case BIDI_RLE:
            case BIDI_LRE:
            case BIDI_RLO:
            case BIDI_LRO: {
                const std::uint32_t level = (c == BIDI_RLE || c == BIDI_RLO)
                                                ? bidi_next_odd(top(0))
                                                : bidi_next_even(top(0));
                lv[i] = top(0);
                wc[i] = BIDI_BN;
                if (level <= BIDI_MAX_DEPTH && overflow_isolate == 0 && overflow_embedding == 0) {
                    const std::uint8_t ovr = c == BIDI_RLO ? 2 : c == BIDI_LRO ? 1 : 0;
                    push(level, ovr, 0);
                } else if (overflow_isolate == 0) {
                    ++overflow_embedding;
                }
                break;
            }
            case BIDI_RLI:
            case BIDI_LRI:
            case BIDI_FSI: {
                lv[i] = top(0);
                apply_override(i);
                bool rtl = c == BIDI_RLI;
                if (c == BIDI_FSI) {
                    const std::uint32_t m = bidi_u32(s.match, i);
                    const std::uint64_t to = m == BIDI_NONE ? end : m;
                    rtl = bidi_first_strong(ic, i + 1, to, true) == 1;
                }
                const std::uint32_t level = rtl ? bidi_next_odd(top(0)) : bidi_next_even(top(0));
                if (level <= BIDI_MAX_DEPTH && overflow_isolate == 0 && overflow_embedding == 0) {
                    ++valid_isolate;
                    push(level, 0, 1);
                } else {
                    ++overflow_isolate;
                }
                break;
            }
            case BIDI_PDI:
                if (overflow_isolate > 0) {
                    --overflow_isolate;
                } else if (valid_isolate > 0) {
                    while (depth > 1 && top(2) == 0) --depth;
                    if (depth > 1) --depth;  // the isolate entry itself
                    overflow_embedding = 0;
                    --valid_isolate;
                }
                lv[i] = top(0);
                apply_override(i);
                break;
            case BIDI_PDF:
                lv[i] = top(0);
                wc[i] = BIDI_BN;
                if (overflow_isolate > 0) {
                } else if (overflow_embedding > 0) {
                    --overflow_embedding;
                } else if (top(2) == 0 && depth >= 2) {
                    --depth;
                }
                break;
            case BIDI_B:
                lv[i] = para;
                break;
            case BIDI_BN:
                lv[i] = top(0);
                break;
            default:
                lv[i] = top(0);
                apply_override(i);
                break;
        }
    }
}

void bidi_brackets(BidiRun* run, std::uint64_t m, std::uint8_t embedding, std::uint8_t sos) {
    const Scratch s = scratch_of(run);
    brackets_impl(run, s, ListPos{s.seq}, m, embedding, sos);
}

void bidi_resolve_sequence(BidiRun* run, std::uint64_t m, std::uint64_t start, std::uint64_t end,
                           std::uint8_t para) {
    if (m == 0) return;
    const Scratch s = scratch_of(run);
    const std::uint64_t first = bidi_u32(s.seq, 0);
    const std::uint64_t last = bidi_u32(s.seq, m - 1);
    const std::uint8_t e = run->levels[first];
    const std::uint8_t preceding = level_before(run, start, first, para);
    const std::uint8_t following =
        bidi_is_isolate_open(run->initial[last]) ? para : level_after(run, last, end, para);
    const std::uint8_t sos = (e > preceding ? e : preceding) & 1;
    const std::uint8_t eos = (e > following ? e : following) & 1;
    sequence_impl(run, s, ListPos{s.seq}, m, e, sos);
    neutrals_impl<false>(run, ListPos{s.seq}, m, e, sos, eos);
}

void bidi_resolve_runs(BidiRun* run, std::uint64_t start, std::uint64_t end, std::uint8_t para) {
    if (start >= end) return;
    if ((class_mask(run->initial, start, end) & EXPLICIT_MASK) == 0) {
        resolve_plain(run, start, end, para);
        return;
    }
    const Scratch s = scratch_of(run);
    bidi_match_isolates(run, start, end);
    bidi_explicit(run, start, end, para);

    // X10: level runs over the code points that X9 keeps.
    std::uint8_t* wc = run->classes;
    std::uint8_t* lv = run->levels;
    std::uint64_t runs = 0;
    bool open = false;
    std::uint8_t prev_level = 0;
    for (std::uint64_t i = start; i < end; ++i) {
        bidi_set_u32(s.run_at, i, BIDI_NONE);
        if (wc[i] == BIDI_BN) continue;
        if (!open || lv[i] != prev_level) {
            bidi_set_u32(s.run_first, runs, static_cast<std::uint32_t>(i));
            bidi_set_u32(s.run_at, i, static_cast<std::uint32_t>(runs));
            ++runs;
            open = true;
        }
        bidi_set_u32(s.run_last, runs - 1, static_cast<std::uint32_t>(i));
        prev_level = lv[i];
    }

    // BD13: isolating run sequences, each resolved before the next is built.
    for (std::uint64_t r = 0; r < runs; ++r) {
        std::uint64_t first = bidi_u32(s.run_first, r);
        if (s.matched[first]) continue;
        std::uint64_t m = 0;
        std::uint64_t cur = r;
        for (;;) {
            first = bidi_u32(s.run_first, cur);
            const std::uint64_t last = bidi_u32(s.run_last, cur);
            for (std::uint64_t i = first; i <= last; ++i) {
                if (wc[i] != BIDI_BN) bidi_set_u32(s.seq, m++, static_cast<std::uint32_t>(i));
            }
            if (!bidi_is_isolate_open(run->initial[last])) break;
            const std::uint32_t pdi = bidi_u32(s.match, last);
            if (pdi == BIDI_NONE) break;
            const std::uint32_t next = bidi_u32(s.run_at, pdi);
            if (next == BIDI_NONE) break;
            cur = next;
        }
        bidi_resolve_sequence(run, m, start, end, para);
    }

    // I1, I2 (BN has no increment), then removed characters take the level of the
    // code point before them.
    implicit_levels(run, start, end);
    std::uint8_t last_level = para;
    for (std::uint64_t i = start; i < end; ++i) {
        if (wc[i] == BIDI_BN) {
            lv[i] = last_level;
        } else {
            last_level = lv[i];
        }
    }
}

std::uint32_t bidi_resolve_paragraphs(BidiRun* run, std::uint32_t mode) {
    const std::uint64_t n = run->count;
    const UcdBlock* block = run->block;
    std::uint8_t* ic = run->initial;
    std::uint8_t* wc = run->classes;
    const std::uint32_t* cps = run->cps;
    if (block == nullptr) {
        std::memset(ic, BIDI_L, n);
        std::memset(wc, BIDI_L, n);
    } else {
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint8_t c = ucd_bidi_class(block, cps[i]);
            ic[i] = c;
            wc[i] = c;
        }
    }
    const bool separators = n > 0 && std::memchr(ic, BIDI_B, n) != nullptr;
    std::uint32_t result = 0;
    for (std::uint64_t i = 0; i < n;) {
        std::uint64_t k = n;
        if (separators) {
            k = i;
            while (k < n && ic[k] != BIDI_B) ++k;
            if (k < n) ++k;
        }
        std::uint8_t d = 0;
        if (mode == 2) {
            d = 1;
        } else if (mode == 0) {
            d = bidi_first_strong(ic, i, k, false) == 1 ? 1 : 0;
        }
        bidi_resolve_runs(run, i, k, d);
        std::memset(run->para_levels + i, d, k - i);
        if (i == 0) result = d;
        i = k;
    }
    return result;
}

void bidi_line_levels(const BidiRun* run, std::uint64_t start, std::uint64_t end,
                      std::uint8_t* out) {
    if (end > run->count) end = run->count;  // a line never reaches past the text
    if (start >= end) return;
    const std::uint8_t* ic = run->initial;
    const std::uint8_t* pl = run->para_levels;
    const std::uint64_t n = end - start;
    std::memcpy(out, run->levels + start, n);
    // S and B take the paragraph level, and so does every whitespace, isolate or removed
    // character of the stretch directly before one of them or before the line's end.
    auto trailing_before = [&](std::uint64_t i) {  // i: one past the stretch
        while (i > start && TABLES.l1[ic[i - 1]] == 2) {
            --i;
            out[i - start] = pl[i];
        }
    };
    trailing_before(end);
    for (const std::uint8_t sep : {BIDI_S, BIDI_B}) {
        for (std::uint64_t i = start; i < end; ++i) {
            const void* at = std::memchr(ic + i, sep, end - i);
            if (at == nullptr) break;
            i = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(at) - ic);
            out[i - start] = pl[i];
            trailing_before(i);
        }
    }
}

namespace {

// L2 by characters: every pass reverses stretches of at least its level.
void reorder_chars(const std::uint8_t* levels, std::uint64_t n, std::uint32_t* order,
                   std::uint8_t highest, std::uint8_t lowest_odd) {
    for (std::uint64_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    for (std::uint32_t level = highest; level >= lowest_odd; --level) {
        for (std::uint64_t k = 0; k < n;) {
            if (levels[order[k]] < level) {
                ++k;
                continue;
            }
            std::uint64_t j = k + 1;
            while (j < n && levels[order[j]] >= level) ++j;
            for (std::uint64_t a = k, b = j - 1; a < b; ++a, --b) {
                const std::uint32_t t = order[a];
                order[a] = order[b];
                order[b] = t;
            }
            k = j;
        }
    }
}

}  // namespace

void bidi_reorder(const std::uint8_t* levels, std::uint64_t n, std::uint32_t* order) {
    std::uint8_t highest = 0, lowest_odd = 255;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint8_t l = levels[i];
        const auto odd = static_cast<std::uint8_t>(l | static_cast<std::uint8_t>((l & 1) - 1));
        highest = l > highest ? l : highest;
        lowest_odd = odd < lowest_odd ? odd : lowest_odd;
    }
    // Runs of equal level; a stretch of at least some level is always made of whole runs.
    constexpr std::uint64_t LOCAL = 4096;
    std::uint16_t run_start[LOCAL + 1];
    std::uint16_t visual[LOCAL];       // run numbers in visual order
    std::uint8_t visual_level[LOCAL];  // their levels, kept beside them
    std::uint64_t runs = 0;
    const bool local = n <= LOCAL;
    if (local && lowest_odd != 255) {
        auto add_run = [&](std::uint64_t i) {
            run_start[runs] = static_cast<std::uint16_t>(i);
            visual[runs] = static_cast<std::uint16_t>(runs);
            visual_level[runs] = levels[i];
            ++runs;
        };
        add_run(0);
        // Level changes found eight positions at a time: a non-zero byte of the XOR of
        // the levels with the levels one position on marks a run's start.
        std::uint64_t i = 1;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, levels + i - 1, 8);
            std::memcpy(&b, levels + i, 8);
            const std::uint64_t x = a ^ b;
            constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
            std::uint64_t changed = (((x & LOW7) + LOW7) | x) & ~LOW7;
            while (changed != 0) {
                add_run(i + (static_cast<std::uint64_t>(__builtin_ctzll(changed)) >> 3));
                changed &= changed - 1;
            }
        }
        for (; i < n; ++i) {
            if (levels[i] != levels[i - 1]) add_run(i);
        }
    }
    if (lowest_odd == 255) {
        for (std::uint64_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
        return;
    }
    if (!local) {
        reorder_chars(levels, n, order, highest, lowest_odd);
        return;
    }
    run_start[runs] = static_cast<std::uint16_t>(n);
    // Reversing a stretch of whole runs reverses their order and each run inside. A run
    // is reversed inside once for every pass from its level down to the lowest odd one,
    // an odd number of times exactly when its level is odd.
    for (std::uint32_t level = highest; level >= lowest_odd; --level) {
        for (std::uint64_t k = 0; k < runs;) {
            if (visual_level[k] < level) {
                ++k;
                continue;
            }
            std::uint64_t j = k + 1;
            while (j < runs && visual_level[j] >= level) ++j;
            for (std::uint64_t a = k, b = j - 1; a < b; ++a, --b) {
                const std::uint16_t t = visual[a];
                visual[a] = visual[b];
                visual[b] = t;
                const std::uint8_t v = visual_level[a];
                visual_level[a] = visual_level[b];
                visual_level[b] = v;
            }
            k = j;
        }
    }
    std::uint64_t w = 0;
    for (std::uint64_t k = 0; k < runs; ++k) {
        const std::uint32_t r = visual[k];
        const std::uint32_t a = run_start[r], b = run_start[r + 1];
        if (visual_level[k] & 1) {
            for (std::uint32_t i = b; i > a; --i) order[w++] = i - 1;
        } else {
            for (std::uint32_t i = a; i < b; ++i) order[w++] = i;
        }
    }
}
