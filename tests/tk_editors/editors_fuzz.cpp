// Fuzz target: loaded text and random key streams (decoded as the window service's bytes,
// so escape sequences bring Shift and Ctrl) into both toolkit editor instances and the
// text area, with pointer placement, drags and scrollbar presses at random points, views
// fitted to random boxes and painted now and then, and the table view's ellipsis over
// the same bytes. After every step: the editors have 1..9,999 lines each within its
// buffer, carets and anchors on character starts inside their text, at most 16 snapshots
// and a first visible line inside the text; the area's text is NUL-terminated within
// 4,095 bytes with the caret inside it; an ellipsis is the text itself or a prefix of it
// followed by "..." within 256 bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "lib/glim/app/editor.h"
#include "lib/glim/app/editor_paint.h"
#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_area.h"
#include "lib/glim/app/tk_build.h"
#include "lib/glim/app/tk_table_opt.h"
#include "lib/wlib/keys.h"
#include "platform/sim/sim.h"

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr std::size_t MAX_KEYS = 1500;

void nothing(TkBuildFn*) {}
TkBuildFn g_build{nothing};

bool start_char(const char* b, u64 len, u64 off) {
    return off == 0 || off >= len || (static_cast<unsigned char>(b[off]) & 0xC0) != 0x80;
}

void check_editor(u64 view) {
    const u64 count = editor_get(view, EW_COUNT);
    if (count < 1 || count > EDITOR_LINES - 1) std::abort();
    for (u64 l = 0; l < count; ++l)
        if (editor_line(view, l, 1) > editor_line(view, l, 2)) std::abort();
    const u64 pairs[2][2] = {{EW_LINE, EW_COL}, {EW_ANCHOR_LINE, EW_ANCHOR_COL}};
    for (const auto& p : pairs) {
        const u64 line = editor_get(view, p[0]), col = editor_get(view, p[1]);
        if (line >= count) std::abort();
        const u64 len = editor_line_len(view, line);
        if (col > len || !start_char(editor_line_text(view, line), len, col)) std::abort();
    }
    if (editor_get(view, EW_SNAPS) > EDITOR_SNAPSHOTS) std::abort();
    if (editor_get(view, EW_SNAP_POS) > editor_get(view, EW_SNAPS)) std::abort();
    if (editor_get(view, EW_TOP) >= count) std::abort();
}

void check_area() {
    const char* t = tk_area_buffer();
    u64 len = 0;
    while (len < TK_AREA_BYTES && t[len] != 0) ++len;
    if (len > TK_AREA_BYTES - 1) std::abort();
    if (tk_state()->area.caret > len) std::abort();
    if (tk_state()->area.top >= tk_area_line_count()) std::abort();
}

void check_ellipsis(const char* text, u64 width) {
    const char* out = tk_table_ellipsis(text, width, 15);
    if (out == text) return;
    const u64 n = std::strlen(out);
    if (n < 3 || n > 255 || std::memcmp(out + n - 3, "...", 3) != 0) std::abort();
    if (std::memcmp(out, text, n - 3) != 0 || !start_char(text, std::strlen(text), n - 3))
        std::abort();
}

i64 coord(const std::uint8_t* d) {
    return static_cast<i64>(static_cast<std::int16_t>(d[0] | d[1] << 8)) / 64;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static char tmpl[] = "/tmp/kelvra-tk-editors-fuzz-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) std::abort();
    // The empty root goes when the run ends.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(tmpl, ec);
    });
    plat::sim::Config cfg;
    cfg.root = tmpl;
    cfg.time = plat::sim::Time::Virtual;
    cfg.echo_stdout = false;
    cfg.log_cap = 1000;
    cfg.yield_us = 0;
    plat::sim::Kernel::install(cfg);
    tk_set_init_switches(false, false);
    if (!tk_start(0, 0, 400, 300, "fuzz", 4, &g_build)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    // Header: instance words, the box, and the text loaded into both instances and the area.
    editor_reset_state();
    const std::uint8_t mode = data[0];
    const i64 w = data[1] * 2 - 20, h = data[2] * 2 - 20;
    const std::size_t text_len = data[3] % 96 < size - 8 ? data[3] % 96 : size - 8;
    const char* text = reinterpret_cast<const char*>(data + 8);
    for (u64 v = 0; v < EDITOR_VIEWS; ++v) {
        editor_load(v, text, text_len);
        editor_set(v, EW_SYNTAX, (mode & 3) == 3 ? EDITOR_NO_GUTTER : mode & 3);
        editor_set(v, EW_TAB, (mode >> 2) & 15);
        editor_set(v, EW_READ_ONLY, (mode & 0x40) != 0 && v == 1 ? 1 : 0);
        editor_fit_view(v, w, h);
        check_editor(v);
    }
    char* area = tk_area_buffer();
    std::memset(area, 0, TK_AREA_BYTES);
    for (std::size_t i = 0; i < text_len; ++i) area[i] = text[i] == 0 ? ' ' : text[i];
    tk_state()->area.caret = data[4];
    tk_state()->area.top = 0;
    tk_area_reveal_caret(static_cast<u64>(h < 0 ? 0 : h));
    check_area();
    keys_reset_state();
    {
        char cut[100] = {};
        for (std::size_t i = 0; i < text_len && i < sizeof cut - 1; ++i)
            cut[i] = text[i] == 0 ? 'x' : text[i];
        check_ellipsis(cut, data[5]);
    }

    std::size_t keys = 0;
    for (std::size_t i = 8 + text_len; i < size && keys < MAX_KEYS; ++i) {
        // Byte 0xFF followed by five bytes is a pointer action at a point of the box.
        if (data[i] == 0xFF && i + 5 < size) {
            const u64 v = data[i + 1] & 1;
            const i64 px = coord(data + i + 2), py = coord(data + i + 3);
            switch ((data[i + 1] >> 1) & 3) {
                case 0:
                    editor_click(v, 5, 5, px, py, (data[i + 5] & 1) != 0);
                    break;
                case 1:
                    editor_drag(v, 5, 5, px, py);
                    break;
                case 2:
                    editor_scrollbar_click(v, 5, 5, w, h, px, py);
                    break;
                default:
                    editor_fit_view(v, px, py);
                    break;
            }
            check_editor(v);
            i += 5;
            continue;
        }
        const u64 key = keys_decode(data[i]);
        if (key == 0) continue;
        ++keys;
        const u64 v = keys & 1;
        editor_key(v, key);
        check_editor(v);
        tk_area_key(key, static_cast<u64>(h < 0 ? 0 : h));
        check_area();
        if (keys % 97 == 0) {
            glimapp_clear();
            editor_paint(v, 5, 5, w, h, true, true);
        }
    }
    glimapp_clear();
    editor_paint(0, 5, 5, w, h, true, true);
    editor_paint(1, 5, 5, w, h, false, false);
    return 0;
}
