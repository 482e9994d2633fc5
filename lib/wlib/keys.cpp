// The escape-sequence key decoder.
#include "lib/wlib/keys.h"

namespace {

using u64 = std::uint64_t;

// One shared decoder takes bytes one at a time through these states: ESC after the escape byte,
// CSI after "[", FIRST and SECOND while the two numbers build up. The byte that ends a sequence
// picks the key through the letter or tilde map and stores the modifier before returning, so the
// modifier queries describe the key just returned. For ESC "[" "1" ";" "2" "A", the first five
// bytes return 0 and "A" returns KEY_UP with modifier 2.
enum State : u64 { IDLE, ESC, CSI, FIRST, SECOND };

struct Decoder {
    u64 state = IDLE;
    u64 n = 0, m = 0;
    u64 modifier = 0;
};
Decoder g_k;

bool digit(u64 b) {
    return b >= '0' && b <= '9';
}

}  // namespace

u64 keys_letter_map(u64 byte) {
    switch (byte) {
        case 'A':
            return KEY_UP;
        case 'B':
            return KEY_DOWN;
        case 'C':
            return KEY_RIGHT;
        case 'D':
            return KEY_LEFT;
        case 'H':
            return KEY_HOME;
        case 'F':
            return KEY_END;
        case 'Z':
            return KEY_BACKTAB;
        default:
            return 0;
    }
}

u64 keys_tilde_map(u64 n, u64 m) {
    switch (n) {
        case 1:
            return KEY_HOME;
        case 3:
            return m == 2 ? KEY_SHIFT_DELETE : KEY_DELETE;
        case 4:
            return KEY_END;
        case 5:
            return KEY_PAGE_UP;
        case 6:
            return KEY_PAGE_DOWN;
        case 22:
            return m == 3 ? 291 : 0;
        case 27:
            return m == 3 ? 288 : 0;
        case 80:
            return m == 3 ? 292 : 0;
        case 30:
            return m == 5 ? 304 : 0;
        case 31:
            return m == 5 ? 305 : 0;
        default:
            break;
    }
    // 11..15 become 272..276 and 17..21 become 277..281; 16 names no key. The m == 3 cases of 20
    // and 21 must come before the second range, which would otherwise take them.
    if (n >= 11 && n <= 15) return n + 261;
    if (n == 20 && m == 3) return 289;
    if (n == 21 && m == 3) return 290;
    if (n >= 17 && n <= 21) return n + 260;
    return 0;
}

u64 keys_decode(u64 byte) {
    Decoder& d = g_k;
    switch (d.state) {
        case IDLE:
            if (byte == KEY_ESCAPE) {
                d.state = ESC;
                return 0;
            }
            if (byte == 14) return KEY_UP;  // the modifier stays
            d.modifier = 0;
            return byte == 10 ? KEY_ENTER : byte;
        case ESC:
            if (byte == '[') {
                d.state = CSI;
                return 0;
            }
            if (byte != KEY_ESCAPE) d.state = IDLE;  // the byte itself is lost
            // After a second ESC the state stays ESC, so that byte can still open a sequence.
            return KEY_ESCAPE;
        case CSI:
            if (digit(byte)) {
                d.n = byte - '0';
                // Cleared here so that a sequence with ";" but no second number ends with m at 0,
                // not with the previous sequence's value.
                d.m = 0;
                d.state = FIRST;
                return 0;
            }
            d.state = IDLE;
            d.modifier = 0;
            return keys_letter_map(byte);
        case FIRST:
            if (digit(byte)) {
                d.n = d.n * 10 + (byte - '0');
                return 0;
            }
            if (byte == ';') {
                d.state = SECOND;
                return 0;
            }
            d.state = IDLE;
            // A sequence without a modifier clears it: a plain key after Shift-Up is
            // not a shifted key.
            d.modifier = 0;
            if (byte == '~') return keys_tilde_map(d.n, 0);
            return keys_letter_map(byte);
        case SECOND:
            if (digit(byte)) {
                d.m = d.m * 10 + (byte - '0');
                return 0;
            }
            d.state = IDLE;
            d.modifier = d.m;
            if (byte == '~') return keys_tilde_map(d.n, d.m);
            return keys_letter_map(byte);
        default:
            d.state = IDLE;
            return 0;
    }
}

// A lone ESC looks like the start of a sequence until another byte comes; the caller decides when
// to stop waiting. Later states are left alone.
bool keys_take_escape() {
    if (g_k.state != ESC) return false;
    g_k.state = IDLE;
    return true;
}

u64 keys_modifier() {
    return g_k.modifier;
}
bool keys_shift_held() {
    const u64 m = g_k.modifier;
    // In the xterm numbering m is 1 plus a bit mask with Shift as bit 0, hence the even numbers.
    return m == 2 || m == 4 || m == 6 || m == 8;
}
bool keys_ctrl_held() {
    return g_k.modifier >= 5;
}

void keys_reset_state() {
    g_k = Decoder{};
}
