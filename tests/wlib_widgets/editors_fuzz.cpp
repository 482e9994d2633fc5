// Fuzz target: random key streams (decoded as the window service's bytes, so escape
// sequences bring Shift and Ctrl) into the text editor and a text field, with the
// simulated kernel's clipboard, and the editor painted now and then. After every key:
// carets and anchors lie on character starts inside their text, the editor has 1..9,999
// lines each within its buffer and at most 16 snapshots, and the field's text stays
// within its buffer and NUL-terminated.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "lib/wlib/band.h"
#include "lib/wlib/display.h"
#include "lib/wlib/keys.h"
#include "lib/wlib/widgets/wlib_editor.h"
#include "lib/wlib/widgets/wlib_field.h"
#include "lib/wlib/widgets/wlib_widgets.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_widget.h"
#include "platform/sim/sim.h"
#include "tests/wlib_core/glyph_source.h"

namespace {

using u64 = std::uint64_t;

constexpr std::size_t MAX_KEYS = 1500;
constexpr u64 FIELD_BUF = 300;

struct Rig {
    u64 editor = MAXWD, field = MAXWD;
    char buf[FIELD_BUF] = {};
};
Rig g_rig;

bool start_char(const char* b, u64 len, u64 off) {
    return off == 0 || off >= len || (static_cast<unsigned char>(b[off]) & 0xC0) != 0x80;
}

void check_editor() {
    const u64 count = wlib_editor_get(0, ED_COUNT);
    if (count < 1 || count > WLIB_EDITOR_LINES - 1) std::abort();
    for (u64 l = 0; l < count; ++l)
        if (wlib_editor_line_len(0, l) > wlib_editor_line_cap(0, l)) std::abort();
    const u64 pairs[2][2] = {{ED_LINE, ED_COL}, {ED_ANCHOR_LINE, ED_ANCHOR_COL}};
    for (const auto& p : pairs) {
        const u64 line = wlib_editor_get(0, p[0]), col = wlib_editor_get(0, p[1]);
        if (line >= count) std::abort();
        const u64 len = wlib_editor_line_len(0, line);
        if (col > len || !start_char(wlib_editor_line(0, line), len, col)) std::abort();
    }
    if (wlib_editor_get(0, ED_SNAPS) > WLIB_EDITOR_SNAPSHOTS) std::abort();
    if (wlib_editor_get(0, ED_SNAP_POS) > wlib_editor_get(0, ED_SNAPS)) std::abort();
}

void check_field(u64 size) {
    const char* t = g_rig.buf;
    u64 len = 0;
    while (len < size && t[len] != 0) ++len;
    if (len > size - 1) std::abort();
    const u64 caret = wlib_wd_get(g_rig.field, WD_K10), anchor = wlib_wd_get(g_rig.field, WD_K11);
    if (caret > len || anchor > len) std::abort();
    if (!start_char(t, len, caret) || !start_char(t, len, anchor)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static char tmpl[] = "/tmp/kelvra-wlib-fuzz-XXXXXX";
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
    cfg.screen_w = 400;
    cfg.screen_h = 300;
    cfg.log_cap = 1000;
    plat::sim::Kernel::install(cfg);
    if (!wlib_init(false, false)) std::abort();
    fake_install();
    wlib_widgets_install();
    wlib_box_end();
    g_rig.editor = wlib_wd_alloc(WK_CODE_EDITOR, nullptr, 300, 200, true);
    g_rig.field = wlib_wd_alloc(WK_TEXT_FIELD, g_rig.buf, 200, 30, true);
    wlib_wd_set(g_rig.editor, WD_X, 10);
    wlib_wd_set(g_rig.editor, WD_Y, 10);
    wlib_editor_bind(0, g_rig.editor);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // Header: document words, the field's buffer size, and the text loaded first.
    wlib_editor_reset_state();
    const std::uint8_t mode = data[0];
    const u64 field_size = 1 + data[1] % FIELD_BUF;
    const std::size_t text_len = data[2] % 64 < size - 3 ? data[2] % 64 : size - 3;
    wlib_editor_load(0, reinterpret_cast<const char*>(data + 3), text_len);
    wlib_editor_set(0, ED_SYNTAX, mode & 3);
    wlib_editor_set(0, ED_TAB, (mode >> 2) & 15);
    wlib_editor_set(0, ED_READ_ONLY, (mode & 0x40) != 0 ? 1 : 0);
    std::memset(g_rig.buf, 0, sizeof g_rig.buf);
    std::memcpy(g_rig.buf, data + 3, text_len < field_size - 1 ? text_len : field_size - 1);
    wlib_wd_set(g_rig.field, WD_FIELD_SIZE, field_size);
    wlib_wd_set(g_rig.field, WD_K10, data[1]);
    wlib_wd_set(g_rig.field, WD_K11, data[2]);
    wlib_wd_set(g_rig.field, WD_FLAGS,
                WF_FOCUSABLE | ((mode & 0x80) != 0 ? WF_EYE | WF_MASKED : 0));
    wlib_focus_raw_set(g_rig.editor);
    keys_reset_state();

    std::size_t keys = 0;
    for (std::size_t i = 3 + text_len; i < size && keys < MAX_KEYS; ++i) {
        const u64 key = keys_decode(data[i]);
        if (key == 0) continue;
        ++keys;
        wlib_editor_key(g_rig.editor, key);
        check_editor();
        // Byte 14 decodes as Up, 10 as Enter; the field's dispatcher keeps Enter itself.
        if (key != 13) {
            wlib_field_key(g_rig.field, key);
            check_field(field_size);
        }
        if (keys % 97 == 0) {
            band_set_origin(0);
            band_set_clip(0, 0, band_width(), band_rows());
            wlib_paint_widget(g_rig.editor);
            wlib_paint_widget(g_rig.field);
        }
    }
    band_set_origin(0);
    band_set_clip(0, 0, band_width(), band_rows());
    wlib_paint_widget(g_rig.editor);
    wlib_paint_widget(g_rig.field);
    return 0;
}
