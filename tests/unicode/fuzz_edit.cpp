// Fuzzes the edit buffer with a script of operations: the length stays within the
// capacity, every position within the text, and a replacement by bytes of the buffer's
// own text gives the text a plain model gives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "lib/glim/unicode/edit.h"

namespace {

bool boundary(const std::string& t, std::uint64_t p) {
    return p == 0 || p >= t.size() || (static_cast<std::uint8_t>(t[p]) & 0xC0) != 0x80;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t storage[80];  // capacity at most 64; sources may reach past it
    std::memset(storage, 0, sizeof storage);
    EditBuffer b;
    edit_clear(&b);
    const std::uint64_t capacity = size > 0 ? data[0] % 65 : 16;
    edit_init(&b, storage, capacity);
    std::uint8_t out[16];
    for (std::size_t i = 1; i + 2 < size; i += 3) {
        const std::uint8_t op = data[i] % 12, x = data[i + 1], y = data[i + 2];
        const std::string before(reinterpret_cast<char*>(b.data), b.length);
        switch (op) {
            case 0: {  // insert 1..3 bytes taken from the script
                const std::uint8_t bytes[3] = {x, y, static_cast<std::uint8_t>(x ^ y)};
                edit_insert(&b, bytes, 1 + y % 3);
                break;
            }
            case 1:  // insert bytes of the buffer's own storage
                edit_replace(&b, x % 70, y % 70, storage + x % 64, y % 8);
                break;
            case 2:
                edit_backspace(&b);
                break;
            case 3:
                edit_delete_forward(&b);
                break;
            case 4:
                edit_set_selection(&b, x, y);
                break;
            case 5:
                edit_caret_left(&b, y & 1);
                break;
            case 6:
                edit_caret_right(&b, y & 1);
                break;
            case 7:
                edit_cut(&b, out, y % 17);
                break;
            case 8:
                edit_set_len(&b, x);
                break;
            case 9:
                b.mark_start = edit_snap(&b, x), b.mark_end = edit_snap(&b, y);
                break;
            case 10:
                edit_delete_range(&b, x, y);
                break;
            default:
                edit_copy(&b, out, y % 17);
                break;
        }
        const std::string text(reinterpret_cast<char*>(b.data), b.length);
        if (b.length > b.capacity) __builtin_trap();
        // Positions stay within the text. (Stray continuation bytes can make a position
        // that was a boundary part of the character before; the text is not validated.)
        for (std::uint64_t p : {b.caret, b.anchor, b.mark_start, b.mark_end}) {
            if (p > b.length) __builtin_trap();
        }
        // A replacement of the buffer's own bytes must read them before they move.
        if (op == 1 && text != before) {
            const std::uint64_t a = x % 70, z = y % 70, n = y % 8, src = x % 64;
            std::string model = before;
            std::uint64_t lo = std::min<std::uint64_t>(a, z), hi = std::max<std::uint64_t>(a, z);
            auto snap = [&](std::uint64_t p) {
                p = std::min<std::uint64_t>(p, model.size());
                while (p > 0 && !boundary(model, p)) --p;
                return p;
            };
            lo = snap(lo), hi = snap(hi);
            if (lo > hi) std::swap(lo, hi);
            std::string piece;
            for (std::uint64_t k = 0; k < n; ++k) {
                piece += src + k < before.size() ? before[src + k] : '\0';
            }
            if (src + n <= before.size()) {
                model.replace(lo, hi - lo, piece);
                if (model != text) __builtin_trap();
            }
        }
    }
    return 0;
}
