// Fuzz target: the line editor and the diff present on arbitrary input. The first part
// of the input is a key sequence for a 256-byte field buffer (every byte a key; bytes
// 0xF0.. stand for the cursor and delete keys): the text stays NUL-terminated, at most
// 255 bytes, and the caret inside it. The rest changes words of a small surface whose
// size the input chooses: the diff copies exactly the changed words and its band holds
// every changed pixel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk_field.h"

namespace {

constexpr std::uint64_t SPECIAL[] = {TK_KEY_LEFT,  TK_KEY_RIGHT,  TK_KEY_HOME, TK_KEY_END,
                                     TK_KEY_DELETE, TK_KEY_BACKTAB, TK_KEY_UP, TK_KEY_DOWN};

void edit(const std::uint8_t* data, std::size_t n) {
    char buf[TK_FIELD_BYTES] = {};
    std::uint64_t caret = 0;
    std::uint8_t all = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = data[i] >= 0xF0 ? SPECIAL[data[i] & 7] : data[i];
        tk_line_edit_key(buf, sizeof buf, &caret, key, false, &all);
        const std::size_t len = strnlen(buf, sizeof buf);
        if (len > TK_FIELD_MAX_TEXT || caret > len) std::abort();
    }
}

void diff(const std::uint8_t* data, std::size_t n) {
    if (n < 2) return;
    const std::uint64_t w = 1 + data[0] % 13, h = 1 + data[1] % 9;
    std::vector<std::uint32_t> front(w * h, 0), back(w * h, 0);
    std::vector<bool> changed(w * h, false);
    for (std::size_t i = 2; i + 1 < n; i += 2) {
        const std::uint64_t p = (static_cast<std::uint64_t>(data[i]) << 8 | data[i + 1]) % (w * h);
        back[p] = 0xFF000000u | static_cast<std::uint32_t>(i);
        changed[p] = true;
    }
    GlimappCanvas* g = glimapp_state();
    g->width = w;
    g->height = h;
    const std::uint64_t words = glimapp_diff_copy(front.data(), back.data(), w * h * 4);
    if (front != back) std::abort();
    std::uint64_t l = 0, t = 0, r = 0, b = 0;
    const bool band = glimapp_changed_band(&l, &t, &r, &b);
    bool any = false;
    for (std::uint64_t p = 0; p < w * h; ++p) {
        if (!changed[p]) continue;
        any = true;
        const std::uint64_t x = p % w, y = p / w;
        if (!band || x < l || x >= r || y < t || y >= b) std::abort();
    }
    if (any != (words > 0)) std::abort();
    glimapp_reset_state();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t split = size / 2;
    edit(data, split);
    diff(data + split, size - split);
    return 0;
}
