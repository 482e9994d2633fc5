// Fuzz target: key decoding, UTF-8 decoding, the damage list and the canvas ring on
// arbitrary bytes. Checks that keys stay in range, decoding always advances inside the
// text, damage stays within four non-empty rectangles inside the window, and the ring
// never holds more than 63 entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lib/wlib/keys.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_win.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wlib_reset_state();
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint64_t k = keys_decode(data[i]);
        if (k > 0xFF && (k < 257 || k > 305)) std::abort();
    }
    const char* text = reinterpret_cast<const char*>(data);
    for (std::size_t i = 0; i < size;) {
        std::uint64_t n = 0;
        const std::uint64_t cp = wlib_utf8_decode(text, size, i, &n);
        if (n < 1 || n > 4 || i + n > size || cp > 0x10FFFF) std::abort();
        if (cp >= 0xD800 && cp <= 0xDFFF) std::abort();
        i += n;
    }
    // A 300 x 200 window fed rectangles from the input.
    wlib_win_count_set(1);
    wlib_win_set(0, WIN_HANDLE, 1);
    wlib_win_set(0, WIN_W, 300);
    wlib_win_set(0, WIN_H, 200);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const auto v = [&](std::size_t j) {
            return static_cast<std::uint64_t>(data[i + j] | data[i + j + 1] << 8) % 400;
        };
        wlib_damage_add(0, v(0), v(2), v(4), v(6));
        const std::uint64_t n = wlib_damage_count(0);
        if (n > 4) std::abort();
        for (std::uint64_t r = 0; r < n; ++r) {
            const std::uint64_t x0 = wlib_damage_get(0, r, 0), y0 = wlib_damage_get(0, r, 1);
            const std::uint64_t x1 = wlib_damage_get(0, r, 2), y1 = wlib_damage_get(0, r, 3);
            if (x0 >= x1 || y0 >= y1 || x1 > 300 || y1 > 200) std::abort();
        }
    }
    for (std::size_t i = 0; i + 2 <= size; i += 2) {
        const std::uint64_t widget = data[i] & 3;
        if (data[i + 1] & 1) {
            WlibCanvasEvent e;
            wlib_canvas_event_pop(widget, &e);
        } else {
            wlib_canvas_event_push(widget, 1 + data[i + 1] % 6, data[i], 0);
        }
        if (wlib_canvas_ring_size() > 63) std::abort();
    }
    return 0;
}
