// Line breaking written the plain way, every character through every step exactly as
// described: the reference the product's faster analysis is held to.
#include "tests/unicode/linebreak_reference.h"

#include <cstring>

#include "lib/glim/unicode/utf8.h"

namespace {

// Decides one position between class b before it and class a after it. The first test that matches
// returns, so the order of the tests is part of the rules: moving one can let a later KEEP
// override an earlier BREAK. The caller has already dealt with hard breaks, with a space or ZW
// after the position, and with marks that join their base.
std::uint8_t ref_pair(std::uint8_t b, std::uint8_t a, std::uint8_t before_spaces,
                      std::uint8_t before_prev, std::uint32_t ri_count, std::uint32_t number_state,
                      std::uint8_t next, bool prev_wide, bool cur_wide, bool prev_pict) {
    constexpr std::uint8_t BREAK = 1, KEEP = 0;
    // LB8.
    if (b == LB_ZW || (b == LB_SP && before_spaces == LB_ZW)) return BREAK;
    // LB11, LB12, LB12a.
    if (b == LB_WJ || a == LB_WJ || b == LB_GL) return KEEP;
    // BA, HY and SP are exempt, so a space followed by GL falls through to LB18 and may break.
    if (a == LB_GL && b != LB_BA && b != LB_HY && b != LB_SP) return KEEP;
    // LB13.
    if (a == LB_CL || a == LB_CP || a == LB_EX || a == LB_IS || a == LB_SY) return KEEP;
    // LB14 to LB17, looking through spaces.
    const std::uint8_t x = b == LB_SP ? before_spaces : b;
    // For "(  a" the class before is SP but before_spaces is OP, so x is OP and the position is
    // kept. These four tests must stay ahead of LB18, which breaks after any space that reaches
    // it.
    if (x == LB_OP) return KEEP;
    if (x == LB_QU && a == LB_OP) return KEEP;
    if ((x == LB_CL || x == LB_CP) && a == LB_NS) return KEEP;
    if (x == LB_B2 && a == LB_B2) return KEEP;
    // LB18, LB19.
    if (b == LB_SP) return BREAK;
    // From here on b is never SP, so the remaining tests compare direct neighbours.
    if (b == LB_QU || a == LB_QU) return KEEP;
    // LB20, LB21.
    if (b == LB_CB) return BREAK;
    // A CB in front has already returned BREAK, so CB followed by BA breaks although BA normally
    // forbids a break before it.
    if (a == LB_BA || a == LB_HY || a == LB_NS) return KEEP;
    if (a == LB_CB) return BREAK;
    if (b == LB_BB) return KEEP;
    // LB21a, LB21b, LB22, LB23.
    if (before_prev == LB_HL && (b == LB_HY || b == LB_BA)) return KEEP;
    if (b == LB_SY && a == LB_HL) return KEEP;
    if (a == LB_IN) return KEEP;
    if (linebreak_is_alpha(b) && a == LB_NU) return KEEP;
    if (b == LB_NU && linebreak_is_alpha(a)) return KEEP;
    // LB23a.
    if (b == LB_PR && (a == LB_ID || a == LB_EB || a == LB_EM)) return KEEP;
    if ((b == LB_ID || b == LB_EB || b == LB_EM) && a == LB_PO) return KEEP;
    // LB24.
    const bool b_prpo = b == LB_PR || b == LB_PO;
    if (b_prpo && linebreak_is_alpha(a)) return KEEP;
    if (linebreak_is_alpha(b) && (a == LB_PR || a == LB_PO)) return KEEP;
    // LB25.
    if (b_prpo && a == LB_NU) return KEEP;
    // In "$(1" the bracket is kept with the dollar sign only because the class after the bracket
    // is NU; with a letter there, the pair falls through to BREAK.
    if (b_prpo && (a == LB_OP || a == LB_HY) && next == LB_NU) return KEEP;
    if ((b == LB_OP || b == LB_HY) && a == LB_NU) return KEEP;
    // State 1 means a number is running, possibly through SY or IS; state 2 means a CL or CP has
    // just closed it. In "1.5" the 5 follows IS in state 1 and is kept here. In "12)%" the percent
    // sign arrives in state 2 and is kept by the next test.
    if (number_state == 1 && (a == LB_NU || a == LB_SY || a == LB_IS || a == LB_CL || a == LB_CP)) {
        return KEEP;
    }
    if ((number_state == 1 || number_state == 2) && (a == LB_PO || a == LB_PR)) return KEEP;
    // LB26, LB27.
    if (b == LB_JL && (a == LB_JL || a == LB_JV || a == LB_H2 || a == LB_H3)) return KEEP;
    if ((b == LB_JV || b == LB_H2) && (a == LB_JV || a == LB_JT)) return KEEP;
    if ((b == LB_JT || b == LB_H3) && a == LB_JT) return KEEP;
    if (linebreak_is_hangul(b) && a == LB_PO) return KEEP;
    if (b == LB_PR && linebreak_is_hangul(a)) return KEEP;
    // LB28, LB29.
    if (linebreak_is_alpha(b) && linebreak_is_alpha(a)) return KEEP;
    if (b == LB_IS && linebreak_is_alpha(a)) return KEEP;
    // LB30.
    if ((linebreak_is_alpha(b) || b == LB_NU) && a == LB_OP && !cur_wide) return KEEP;
    // Width matters on both sides of LB30: a letter before a narrow "(" is kept, while before a
    // fullwidth one it falls through to BREAK.
    if (b == LB_CP && !prev_wide && (linebreak_is_alpha(a) || a == LB_NU)) return KEEP;
    // LB30a.
    if (b == LB_RI && a == LB_RI && (ri_count & 1)) return KEEP;
    // LB30b.
    if (a == LB_EM && (b == LB_EB || prev_pict)) return KEEP;
    // LB31.
    return BREAK;
}

// Returns the class of the first character at or after pos that is neither CM nor ZWJ, or LB_NONE
// if the text ends first. It lets LB25 see a digit behind combining marks.
std::uint8_t ref_peek_class(const LineBreakTable* table, const std::uint8_t* data,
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

}  // namespace

// Writes one action per byte position, so actions must hold len + 1 bytes. A decision is stored at
// the first byte of its character; the bytes inside it keep the zero from the memset. Empty text
// leaves the single entry 0, not LB_REQUIRED.
void ref_linebreak_analyse(const LineBreakTable* table, const std::uint8_t* data, std::uint64_t len,
                           std::uint8_t* actions) {
    std::memset(actions, 0, len + 1);
    if (len == 0) return;
    // prev_raw is the class of the last character as read, while prev is the class the pair rules
    // see: absorbed marks do not change it, and unattached ones count as AL.
    std::uint8_t prev_raw = LB_NONE, prev = LB_NONE, before_prev = LB_NONE, before_spaces = LB_NONE;
    std::uint32_t ri_count = 0, number_state = 0;
    bool prev_wide = false, prev_pict = false;

    for (std::uint64_t p = 0; p < len;) {
        std::uint32_t n = 1;
        const std::uint32_t cp = utf8_decode_strict(data, len, p, &n);
        const std::uint8_t byte = linebreak_lookup(table, cp);
        const std::uint8_t c = byte & 63;
        const bool w = (byte & LB_WIDE) != 0;
        const bool e = (byte & LB_PICT) != 0;
        std::uint8_t resolved;
        if (p == 0) {
            // LB10 for a leading mark; LB2: no break before the first character.
            resolved = (c == LB_CM || c == LB_ZWJ) ? LB_AL : c;
            prev = resolved;
            ri_count = resolved == LB_RI ? 1 : 0;
            number_state = resolved == LB_NU ? 1 : 0;
            if (resolved == LB_SP) before_spaces = LB_NONE;
            prev_raw = c;
            prev_wide = w;
            prev_pict = e;
            p += n;
            continue;
        }
        std::uint8_t action;
        // The order of this chain matters. The hard-break tests on the previous character precede
        // LB6, so the second of two line feeds gets LB_REQUIRED and not LB_NO_BREAK.
        if (prev_raw == LB_BK) {
            action = LB_REQUIRED, resolved = c;  // LB4
        } else if (prev_raw == LB_CR) {
            action = c == LB_LF ? LB_NO_BREAK : LB_REQUIRED, resolved = c;  // LB5
        } else if (prev_raw == LB_LF || prev_raw == LB_NL) {
            action = LB_REQUIRED, resolved = c;  // LB5
        } else if (linebreak_is_hard(c)) {
            action = LB_NO_BREAK, resolved = c;  // LB6
        } else if (c == LB_SP || c == LB_ZW) {
            action = LB_NO_BREAK, resolved = c;  // LB7
        } else if (prev == LB_ZW || (prev == LB_SP && before_spaces == LB_ZW)) {
            action = LB_ALLOWED, resolved = c;  // LB8
        } else if (prev_raw == LB_ZWJ) {
            // This has to look at prev_raw: an absorbed joiner leaves prev holding its base.
            action = LB_NO_BREAK, resolved = c;  // LB8a
        } else if ((c == LB_CM || c == LB_ZWJ) && prev != LB_SP && prev != LB_ZW) {
            // LB9: the mark joins its base; only the raw class moves on.
            actions[p] = LB_NO_BREAK;
            // Everything else stays as the base left it, including the counters and flags, so a
            // letter after "a" and an accent still sees AL before it.
            prev_raw = c;
            p += n;
            continue;
        } else {
            resolved = (c == LB_CM || c == LB_ZWJ) ? LB_AL : c;  // LB10
            std::uint8_t next = LB_NONE;
            if ((prev == LB_PR || prev == LB_PO) && (resolved == LB_OP || resolved == LB_HY)) {
                // The peek starts behind the current character, and is needed only for the PR or
                // PO look-ahead of LB25; elsewhere next stays LB_NONE.
                next = ref_peek_class(table, data, len, p + n);
            }
            action = ref_pair(prev, resolved, before_spaces, before_prev, ri_count, number_state,
                              next, prev_wide, w, prev_pict);
        }
        actions[p] = action;

        // Branches above that set resolved to c can leave a mark there, as after a line feed; for
        // later pairs it counts as AL.
        const std::uint8_t r = (resolved == LB_CM || resolved == LB_ZWJ) ? LB_AL : resolved;
        // Only the first space of a run records what came before it, so further spaces cannot
        // replace that class with SP.
        if (r == LB_SP && prev != LB_SP) before_spaces = prev;
        if (r == LB_RI) {
            // Holds the length of the run up to and including this character. For four indicators
            // the pair rule sees 1, 2 and 3 at the inner positions: keep, break, keep.
            ri_count = prev == LB_RI ? ri_count + 1 : 1;
        } else {
            ri_count = 0;
        }
        if (r == LB_NU) {
            number_state = 1;
        } else if (number_state == 1 && (r == LB_SY || r == LB_IS)) {
            number_state = 1;
        } else if (number_state == 1 && (r == LB_CL || r == LB_CP)) {
            number_state = 2;
        } else {
            number_state = 0;
        }
        // Must be taken before prev is overwritten, since LB21a needs the class two steps back.
        before_prev = prev;
        prev = r;
        prev_raw = c;
        prev_wide = w;
        prev_pict = e;
        p += n;
    }
    actions[len] = LB_REQUIRED;
}
