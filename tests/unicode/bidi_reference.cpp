// The bidi algorithm written the plain way, one rule per pass, exactly as described:
// the reference the product's faster implementation is held to.
#include "tests/unicode/bidi_reference.h"

namespace {

// Scratch regions of a run, as addresses.
struct Scratch {
    // Indexed by position in the whole text: the matching PDI of an isolate initiator, or
    // BIDI_NONE.
    std::uint8_t* match;      // u32 per code point
    // 1 at a PDI that some initiator matched; ref_resolve_runs() uses it to tell which runs
    // continue an earlier one.
    std::uint8_t* matched;    // u8 per code point
    std::uint8_t* run_first;  // u32 per level run
    std::uint8_t* run_last;   // u32 per level run
    std::uint8_t* run_at;     // u32 per code point
    std::uint8_t* seq;        // u32 per sequence position
    std::uint8_t* pairs;      // u32 pairs
    // Level, override (0 none, 1 L, 2 R) and an isolate flag.
    std::uint8_t* stack;      // 3 bytes per entry
    // The canonical closing bracket being waited for, then the opener's index in the sequence.
    std::uint8_t* brackets;   // 2 u32 per entry
};

Scratch scratch_of(const BidiRun* run) {
    // The layout depends on the count alone, so each pass can work out the same regions again and
    // find what an earlier pass left there.
    const BidiScratchOffsets o = bidi_scratch_offsets(run->count);
    std::uint8_t* s = run->scratch;
    return {s + o.match, s + o.matched, s + o.run_first, s + o.run_last, s + o.run_at,
            s + o.seq,   s + o.pairs,   s + o.stack,     s + o.brackets};
}

}  // namespace

// BD9, literally: every initiator scans forward for its PDI.
void ref_match_isolates(BidiRun* run, std::uint64_t start, std::uint64_t end) {
    const Scratch s = scratch_of(run);
    const std::uint8_t* ic = run->initial;
    // Cleared in a loop of its own because the search below marks PDIs ahead of j; clearing while
    // searching would wipe those marks.
    for (std::uint64_t i = start; i < end; ++i) {
        bidi_set_u32(s.match, i, BIDI_NONE);
        s.matched[i] = 0;
    }
    for (std::uint64_t j = start; j < end; ++j) {
        if (!bidi_is_isolate_open(ic[j])) continue;
        std::uint64_t nesting = 1;
        // For RLI a LRI b PDI c PDI at positions 0 to 6, the search from 0 rises to nesting 2 at
        // 2, falls back to 1 at 4 and matches 6. The search from 2 matches 4.
        for (std::uint64_t k = j + 1; k < end; ++k) {
            if (bidi_is_isolate_open(ic[k])) {
                ++nesting;
            } else if (ic[k] == BIDI_PDI) {
                if (nesting == 1) {
                    bidi_set_u32(s.match, j, static_cast<std::uint32_t>(k));
                    s.matched[k] = 1;
                    break;
                }
                --nesting;
            } else if (ic[k] == BIDI_B) {
                // An isolate cannot reach past its paragraph, so the initiator stays unmatched.
                break;
            }
        }
    }
}

// X1-X8 on initial classes, writing levels and working classes.
void ref_explicit(BidiRun* run, std::uint64_t start, std::uint64_t end, std::uint8_t para) {
    const Scratch s = scratch_of(run);
    const std::uint8_t* ic = run->initial;
    std::uint8_t* wc = run->classes;
    std::uint8_t* lv = run->levels;
    std::uint8_t* st = s.stack;
    // Both places that pop check the depth first, so the paragraph's entry at the bottom is never
    // removed and top() always has something to read.
    std::uint32_t depth = 1;  // entries on the stack
    st[0] = para;
    st[1] = 0;
    st[2] = 0;
    // Initiators that were not pushed are counted, so that their closers use up a count instead of
    // popping an entry that belongs to something else.
    std::uint64_t overflow_isolate = 0, overflow_embedding = 0, valid_isolate = 0;
    auto top = [&](std::uint32_t field) { return st[3 * (depth - 1) + field]; };
    auto push = [&](std::uint32_t level, std::uint8_t ovr, std::uint8_t iso) {
        st[3 * depth] = static_cast<std::uint8_t>(level);
        st[3 * depth + 1] = ovr;
        st[3 * depth + 2] = iso;
        ++depth;
    };
    // Only the working class changes. The initial class still shows what the character was, which
    // the isolate, NSM and line rules rely on later.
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
                // The next higher level of the wanted parity: from level 0, RLE gives 1 and LRE
                // gives 2; from level 1, RLE gives 3 and LRE gives 2.
                const std::uint32_t level = (c == BIDI_RLE || c == BIDI_RLO)
                                                ? bidi_next_odd(top(0))
                                                : bidi_next_even(top(0));
                lv[i] = top(0);
                // BN marks the character as removed: later passes skip it, and ref_resolve_runs()
                // finally replaces the level written here.
                wc[i] = BIDI_BN;
                if (level <= BIDI_MAX_DEPTH && overflow_isolate == 0 && overflow_embedding == 0) {
                    const std::uint8_t ovr = c == BIDI_RLO ? 2 : c == BIDI_LRO ? 1 : 0;
                    push(level, ovr, 0);
                } else if (overflow_isolate == 0) {
                    // Not counted inside an overflowed isolate, because a PDF in there is ignored
                    // as well.
                    ++overflow_embedding;
                }
                break;
            }
            case BIDI_RLI:
            case BIDI_LRI:
            case BIDI_FSI: {
                // Level and override come from the surrounding entry, so this has to happen before
                // the push.
                lv[i] = top(0);
                apply_override(i);
                bool rtl = c == BIDI_RLI;
                if (c == BIDI_FSI) {
                    const std::uint32_t m = bidi_u32(s.match, i);
                    // An FSI without a PDI looks for its first strong character up to the
                    // paragraph's end. Unless that is right-to-left, the isolate becomes
                    // left-to-right.
                    const std::uint64_t to = m == BIDI_NONE ? end : m;
                    rtl = bidi_first_strong(ic, i + 1, to, true) == 1;
                }
                const std::uint32_t level = rtl ? bidi_next_odd(top(0)) : bidi_next_even(top(0));
                if (level <= BIDI_MAX_DEPTH && overflow_isolate == 0 && overflow_embedding == 0) {
                    ++valid_isolate;
                    // Pushed with no override, so one in force outside does not reach into the
                    // isolate.
                    push(level, 0, 1);
                } else {
                    ++overflow_isolate;
                }
                break;
            }
            case BIDI_PDI:
                // Overflowed isolates are the innermost ones, so they close first. A PDI with no
                // open isolate changes no state.
                if (overflow_isolate > 0) {
                    --overflow_isolate;
                } else if (valid_isolate > 0) {
                    while (depth > 1 && top(2) == 0) --depth;
                    if (depth > 1) --depth;  // the isolate entry itself
                    // Embeddings that overflowed inside the isolate end with it, even without
                    // their own PDFs.
                    overflow_embedding = 0;
                    --valid_isolate;
                }
                // Read after the pops, which gives the PDI the same level as its initiator.
                lv[i] = top(0);
                apply_override(i);
                break;
            case BIDI_PDF:
                lv[i] = top(0);
                wc[i] = BIDI_BN;
                // Deliberately empty: inside an overflowed isolate a PDF closes nothing.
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

namespace {

// Level of the nearest non-BN code point before position i within [start, i), or para.
std::uint8_t level_before(const BidiRun* run, std::uint64_t start, std::uint64_t i,
                          std::uint8_t para) {
    while (i > start) {
        --i;
        // Levels still hold the explicit values here, since ref_resolve_runs() raises them after
        // the last sequence is resolved.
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

// The classes a sequence works on, gathered for the W and N rules. The sequence's
// positions are spread over the text; each rule walks them through the position list.
struct Seq {
    std::uint8_t* wc;
    const std::uint8_t* pos;  // u32 list
    std::uint64_t m;
    // Takes an index into the sequence, not the text, and returns a reference, so assigning
    // through it changes run->classes.
    std::uint8_t& at(std::uint64_t k) const { return wc[bidi_u32(pos, k)]; }
};

}  // namespace

// Works on the sequence that ref_resolve_runs() left in s.seq, after the W rules. First it
// collects bracket pairs, then it settles them in order of their openers, so an inner pair sees
// the direction already given to the brackets around it.
void ref_brackets(BidiRun* run, std::uint64_t m, std::uint8_t embedding, std::uint8_t sos) {
    const Scratch s = scratch_of(run);
    const Seq q{run->classes, s.seq, m};
    const UcdBlock* block = run->block;
    // BD16: pair the brackets of the sequence.
    std::uint64_t held = 0, pairs = 0;
    for (std::uint64_t k = 0; k < m; ++k) {
        // A bracket that an override has turned into L or R is no longer neutral and takes no part
        // in pairing.
        if (q.at(k) != BIDI_ON) continue;
        const std::uint32_t cp = run->cps[bidi_u32(s.seq, k)];
        const std::uint64_t entry = ucd_mirror_find(block, cp);
        const std::uint32_t type = static_cast<std::uint32_t>((entry >> 42) & 3);
        if (type == 1) {
            // With the stack full, pairing ends for the rest of the sequence; the pairs found so
            // far are still resolved.
            if (held == BIDI_BRACKET_ENTRIES) break;
            const std::uint32_t paired = static_cast<std::uint32_t>((entry >> 21) & 0x1FFFFF);
            // Stored in canonical form so that equivalent brackets, such as U+232A and U+3009, can
            // close the same opener.
            bidi_set_u32(s.brackets, 2 * held, ucd_bracket_canonical(block, paired));
            bidi_set_u32(s.brackets, 2 * held + 1, static_cast<std::uint32_t>(k));
            ++held;
        } else if (type == 2) {
            const std::uint32_t canon = ucd_bracket_canonical(block, cp);
            for (std::uint64_t e = held; e > 0; --e) {
                if (bidi_u32(s.brackets, 2 * (e - 1)) != canon) continue;
                const std::uint32_t open = bidi_u32(s.brackets, 2 * (e - 1) + 1);
                // Insert keeping the list ascending by opening index; the pairs that
                // must move are the ones nested inside this pair.
                std::uint64_t at = pairs;
                // For ( [ ] ) at 0 to 3, the pair 1,2 is found first; the pair 0,3 then moves it
                // up and takes the first place.
                while (at > 0 && bidi_u32(s.pairs, 2 * (at - 1)) > open) {
                    bidi_set_u32(s.pairs, 2 * at, bidi_u32(s.pairs, 2 * (at - 1)));
                    bidi_set_u32(s.pairs, 2 * at + 1, bidi_u32(s.pairs, 2 * (at - 1) + 1));
                    --at;
                }
                bidi_set_u32(s.pairs, 2 * at, open);
                bidi_set_u32(s.pairs, 2 * at + 1, static_cast<std::uint32_t>(k));
                ++pairs;
                // Drops the opener and all those above it: in ( [ ) ] the round pair forms, the
                // square opener is discarded and the last bracket finds no partner.
                held = e - 1;
                break;
            }
        }
    }
    // N0: give each pair the embedding direction or the opposite one from its context.
    const std::uint8_t d = embedding & 1;
    for (std::uint64_t p = 0; p < pairs; ++p) {
        const std::uint64_t open = bidi_u32(s.pairs, 2 * p);
        const std::uint64_t close = bidi_u32(s.pairs, 2 * p + 1);
        bool same = false, opposite = false;
        for (std::uint64_t k = open + 1; k < close; ++k) {
            const std::uint8_t sd = bidi_strong_dir(q.at(k));
            // One strong character in the embedding direction decides the pair, whatever else is
            // inside, so the search can stop.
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
            // Walks back from the opener to the nearest strong character, which may be a bracket
            // that an earlier pair has just set; sos stands in if there is none.
            for (std::uint64_t k = open; k > 0; --k) {
                const std::uint8_t sd = bidi_strong_dir(q.at(k - 1));
                if (sd != 255) {
                    before = sd;
                    break;
                }
            }
            // The opposite direction needs support from the text before the pair. With d = 1, a(b)
            // has L inside and L before, so both brackets become L; with R before them they would
            // become R.
            dir = before != d ? static_cast<std::uint8_t>(1 - d) : d;
        } else {
            // Nothing strong inside: the brackets stay neutral and are left to N1 and N2.
            continue;
        }
        // A direction is stored directly as a class, which relies on BIDI_L being 0 and BIDI_R
        // being 1.
        q.at(open) = dir;
        q.at(close) = dir;
        // W1 has already replaced the class of marks after a bracket, so they are recognised by
        // their initial class and made to follow the bracket.
        for (std::uint64_t k = open + 1; k < m && run->initial[bidi_u32(s.seq, k)] == BIDI_NSM;
             ++k) {
            q.at(k) = dir;
        }
        for (std::uint64_t k = close + 1; k < m && run->initial[bidi_u32(s.seq, k)] == BIDI_NSM;
             ++k) {
            q.at(k) = dir;
        }
    }
}

void ref_resolve_sequence(BidiRun* run, std::uint64_t m, std::uint64_t start, std::uint64_t end,
                          std::uint8_t para) {
    // The lines below read the first and last entries of the sequence.
    if (m == 0) return;
    const Scratch s = scratch_of(run);
    const Seq q{run->classes, s.seq, m};
    const std::uint64_t first = bidi_u32(s.seq, 0);
    const std::uint64_t last = bidi_u32(s.seq, m - 1);
    // Any position would do: the runs joined into a sequence share one level.
    const std::uint8_t e = run->levels[first];
    const std::uint8_t preceding = level_before(run, start, first, para);
    // A sequence that ends in an isolate initiator has no PDI to continue with, so the paragraph
    // level is used rather than the level of the isolate's content.
    const std::uint8_t following =
        bidi_is_isolate_open(run->initial[last]) ? para : level_after(run, last, end, para);
    // The higher of the two levels decides: with e = 1 after level 0, sos is 1 (R); with e = 0
    // after level 1, it is also R.
    const std::uint8_t sos = (e > preceding ? e : preceding) & 1;
    const std::uint8_t eos = (e > following ? e : following) & 1;

    // W1.
    for (std::uint64_t k = 0; k < m; ++k) {
        if (q.at(k) != BIDI_NSM) continue;
        if (k == 0) {
            q.at(k) = sos;
        } else {
            // Going left to right lets a row of marks all take the class of their base, as each
            // reads the result before it.
            const std::uint8_t prev = q.at(k - 1);
            q.at(k) = (bidi_is_isolate_open(prev) || prev == BIDI_PDI) ? BIDI_ON : prev;
        }
    }
    // W2, W3.
    std::uint8_t strong = sos;
    for (std::uint64_t k = 0; k < m; ++k) {
        std::uint8_t& c = q.at(k);
        if (c == BIDI_L || c == BIDI_R || c == BIDI_AL) {
            // Remembers AL although the class becomes R, so that digits further on still turn into
            // AN.
            strong = c;
            if (c == BIDI_AL) c = BIDI_R;
        } else if (c == BIDI_EN && strong == BIDI_AL) {
            c = BIDI_AN;
        }
    }
    // W4.
    for (std::uint64_t k = 1; k + 1 < m; ++k) {
        std::uint8_t& c = q.at(k);
        if (c != BIDI_ES && c != BIDI_CS) continue;
        // A separator must stand alone between numbers: in 1,2 the comma becomes EN, while in 1,,2
        // each comma has another beside it and neither changes.
        const std::uint8_t prev = q.at(k - 1);
        const std::uint8_t next = q.at(k + 1);
        if (prev == BIDI_EN && next == BIDI_EN) {
            c = BIDI_EN;
        } else if (c == BIDI_CS && prev == BIDI_AN && next == BIDI_AN) {
            c = BIDI_AN;
        }
    }
    // W5.
    for (std::uint64_t k = 0; k < m;) {
        if (q.at(k) != BIDI_ET) {
            ++k;
            continue;
        }
        std::uint64_t j = k;
        while (j < m && q.at(j) == BIDI_ET) ++j;
        // One EN at either end is enough for the whole row, so both $$5 and 5% become EN
        // throughout.
        const bool en = (k > 0 && q.at(k - 1) == BIDI_EN) || (j < m && q.at(j) == BIDI_EN);
        if (en) {
            for (std::uint64_t t = k; t < j; ++t) q.at(t) = BIDI_EN;
        }
        k = j;
    }
    // W6, W7.
    strong = sos;
    // A second pass is needed because strong now has to see former AL as R. Digits after L become
    // L and are therefore not raised later as numbers.
    for (std::uint64_t k = 0; k < m; ++k) {
        std::uint8_t& c = q.at(k);
        if (c == BIDI_ES || c == BIDI_ET || c == BIDI_CS) {
            c = BIDI_ON;
        } else if (c == BIDI_L || c == BIDI_R) {
            strong = c;
        } else if (c == BIDI_EN && strong == BIDI_L) {
            c = BIDI_L;
        }
    }
    // N0.
    ref_brackets(run, m, e, sos);
    // N1, N2.
    for (std::uint64_t k = 0; k < m;) {
        if (!bidi_is_neutral_or_isolate(q.at(k))) {
            ++k;
            continue;
        }
        std::uint64_t j = k;
        while (j < m && bidi_is_neutral_or_isolate(q.at(j))) ++j;
        const std::uint8_t before = k == 0 ? sos : bidi_strong_dir(q.at(k - 1));
        const std::uint8_t after = j == m ? eos : bidi_strong_dir(q.at(j));
        // Neutrals between two equal directions take that direction, so R . R gives R; L . R falls
        // back to the parity of the sequence's level.
        const std::uint8_t dir = (before == after && before != 255) ? before : (e & 1);
        for (std::uint64_t t = k; t < j; ++t) q.at(t) = dir;
        k = j;
    }
}

// Resolves one paragraph. The initial and working classes must be filled in beforehand, and
// isolates are matched before the explicit pass because its FSI case reads the matches.
void ref_resolve_runs(BidiRun* run, std::uint64_t start, std::uint64_t end, std::uint8_t para) {
    const Scratch s = scratch_of(run);
    ref_match_isolates(run, start, end);
    ref_explicit(run, start, end, para);

    // X10: level runs over the code points that X9 keeps.
    std::uint8_t* wc = run->classes;
    std::uint8_t* lv = run->levels;
    std::uint64_t runs = 0;
    bool open = false;
    std::uint8_t prev_level = 0;
    for (std::uint64_t i = start; i < end; ++i) {
        // Set for the first position of a run and left at BIDI_NONE elsewhere, so a PDI leads to a
        // run if it starts one.
        bidi_set_u32(s.run_at, i, BIDI_NONE);
        if (wc[i] == BIDI_BN) continue;
        if (!open || lv[i] != prev_level) {
            bidi_set_u32(s.run_first, runs, static_cast<std::uint32_t>(i));
            bidi_set_u32(s.run_at, i, static_cast<std::uint32_t>(runs));
            ++runs;
            open = true;
        }
        // Moves along with each kept character, so removed ones at the end are left out and an
        // initiator there is still recognised as the run's last.
        bidi_set_u32(s.run_last, runs - 1, static_cast<std::uint32_t>(i));
        prev_level = lv[i];
    }

    // BD13: isolating run sequences, each resolved before the next is built.
    for (std::uint64_t r = 0; r < runs; ++r) {
        std::uint64_t first = bidi_u32(s.run_first, r);
        // This run starts with a matched PDI and is taken up by the sequence holding its
        // initiator; starting here would resolve it twice.
        if (s.matched[first]) continue;
        std::uint64_t m = 0;
        std::uint64_t cur = r;
        for (;;) {
            first = bidi_u32(s.run_first, cur);
            const std::uint64_t last = bidi_u32(s.run_last, cur);
            for (std::uint64_t i = first; i <= last; ++i) {
                // Removed characters can lie between a run's first and last position, so they are
                // filtered out again.
                if (wc[i] != BIDI_BN) bidi_set_u32(s.seq, m++, static_cast<std::uint32_t>(i));
            }
            if (!bidi_is_isolate_open(run->initial[last])) break;
            const std::uint32_t pdi = bidi_u32(s.match, last);
            if (pdi == BIDI_NONE) break;
            const std::uint32_t next = bidi_u32(s.run_at, pdi);
            if (next == BIDI_NONE) break;
            // A PDI lies after its initiator, so cur keeps rising and the chain ends.
            cur = next;
        }
        // Has to finish before the next r, which overwrites s.seq.
        ref_resolve_sequence(run, m, start, end, para);
    }

    // I1, I2.
    for (std::uint64_t i = start; i < end; ++i) {
        const std::uint8_t c = wc[i];
        if (c == BIDI_BN) continue;
        // On an odd level, L and numbers go up by one; on an even level, R goes up by one and
        // numbers by two. A digit therefore ends at level 2 from either 0 or 1.
        if (lv[i] & 1) {
            if (c == BIDI_L || c == BIDI_EN || c == BIDI_AN) ++lv[i];
        } else if (c == BIDI_R) {
            ++lv[i];
        } else if (c == BIDI_EN || c == BIDI_AN) {
            lv[i] += 2;
        }
    }
    // Removed characters take the level of the code point before them.
    std::uint8_t last_level = para;
    for (std::uint64_t i = start; i < end; ++i) {
        // Removed characters at the very start have nothing before them and get the paragraph
        // level.
        if (wc[i] == BIDI_BN) {
            lv[i] = last_level;
        } else {
            last_level = lv[i];
        }
    }
}

// Fills in the classes for the whole text, then splits it at separators and resolves each
// paragraph. Mode 2 forces right-to-left, mode 0 takes the direction of the first strong
// character, and other values give left-to-right. The result is the first paragraph's direction,
// or 0 for empty text.
std::uint32_t ref_resolve_paragraphs(BidiRun* run, std::uint32_t mode) {
    const std::uint64_t n = run->count;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint8_t c = ucd_bidi_class(run->block, run->cps[i]);
        run->initial[i] = c;
        run->classes[i] = c;
        run->levels[i] = 0;
    }
    std::uint32_t result = 0;
    for (std::uint64_t i = 0; i < n;) {
        std::uint64_t k = i;
        while (k < n && run->initial[k] != BIDI_B) ++k;
        // The separator belongs to the paragraph it ends, so k moves past i even for an empty
        // paragraph, and a final separator does not open another one.
        if (k < n) ++k;
        std::uint8_t d = 0;
        if (mode == 2) {
            d = 1;
        } else if (mode == 0) {
            d = bidi_first_strong(run->initial, i, k, false) == 1 ? 1 : 0;
        }
        ref_resolve_runs(run, i, k, d);
        for (std::uint64_t j = i; j < k; ++j) run->para_levels[j] = d;
        if (i == 0) result = d;
        i = k;
    }
    return result;
}

// Copies the levels of one line to out, which is indexed from the line's start, then resets
// separators and trailing white space to the paragraph level. The run stays unchanged, so the same
// text can be broken into lines again.
void ref_line_levels(const BidiRun* run, std::uint64_t start, std::uint64_t end,
                     std::uint8_t* out) {
    if (start >= end) return;
    for (std::uint64_t i = start; i < end; ++i) out[i - start] = run->levels[i];
    bool trailing = true;
    for (std::uint64_t i = end; i > start;) {
        --i;
        // Uses the initial class, as the resolved one no longer tells white space from other
        // neutrals.
        const std::uint8_t c = run->initial[i];
        if (c == BIDI_S || c == BIDI_B) {
            out[i - start] = run->para_levels[i];
            // White space before a separator counts as trailing too, even in the middle of a line.
            trailing = true;
        } else if (c == BIDI_WS || bidi_is_isolate_open(c) || c == BIDI_PDI || bidi_is_removed(c)) {
            if (trailing) out[i - start] = run->para_levels[i];
        } else {
            trailing = false;
        }
    }
}

// Fills order so that order[v] is the logical index shown at visual place v. It starts from the
// logical order and reverses stretches from the highest level down to the lowest odd one.
void ref_reorder(const std::uint8_t* levels, std::uint64_t n, std::uint32_t* order) {
    std::uint8_t highest = 0, lowest_odd = 255;
    for (std::uint64_t i = 0; i < n; ++i) {
        order[i] = static_cast<std::uint32_t>(i);
        const std::uint8_t l = levels[i];
        if (l > highest) highest = l;
        if ((l & 1) && l < lowest_odd) lowest_odd = l;
    }
    // Without an odd level nothing is reversed; this also covers n = 0.
    if (lowest_odd == 255) return;
    for (std::uint32_t level = highest; level >= lowest_odd; --level) {
        for (std::uint64_t k = 0; k < n;) {
            // Levels are looked up through order, because earlier rounds have already moved
            // entries. For levels 1 1 2 2 1, round 2 gives 0 1 3 2 4 and round 1 reverses it all
            // to 4 2 3 1 0.
            if (levels[order[k]] < level) {
                ++k;
                continue;
            }
            std::uint64_t j = k;
            while (j < n && levels[order[j]] >= level) ++j;
            for (std::uint64_t a = k, b = j - 1; a < b; ++a, --b) {
                const std::uint32_t t = order[a];
                order[a] = order[b];
                order[b] = t;
            }
            k = j;
        }
        if (level == 0) break;
    }
}
