// wlib tables, accessors, start-up, marker files, caret state and trace builders.
#include "lib/wlib/wlib.h"

#include "lib/glim/text/font_source.h"
#include "lib/glyph_cache/gcache.h"
#include "lib/wlib/clipboard.h"
#include "lib/wlib/cursor.h"
#include "lib/wlib/display.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/tz.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_pointer.h"
#include "lib/wlib/wlib_step.h"
#include "lib/wlib/wlib_text.h"
#include "lib/wlib/wlib_widget.h"
#include "lib/wlib/wlib_win.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace {

using u64 = std::uint64_t;

// The tables are flat arrays of records, here 224 * 30 = 6720 words, and record i starts at i
// times the field count.
constexpr u64 WD_WORDS = MAXWD * D_FIELDS;
constexpr u64 WIN_WORDS = WLIB_MAX_WINDOWS * WLIB_WIN_FIELDS;
constexpr u64 BOX_WORDS = WLIB_MAX_BOXES * WLIB_BOX_FIELDS;
constexpr u64 DAMAGE_WORDS = WLIB_MAX_WINDOWS * WLIB_DAMAGE_RECTS * 4;

// Marker cache: 0 unknown, 1 present, 2 absent.
enum Marker : u64 { MK_UITRACE, MK_UIBLINK, MK_PAINTLOG, MK_FULLDAMAGE, MK_PAINTDIRECT, MK_COUNT };
// Indexed by Marker, so the paths must keep the order of the enum.
const char* const MARKER_PATHS[MK_COUNT] = {"/etc/uitrace", "/etc/uiblink", "/etc/paintlog",
                                            "/etc/fulldamage", "/etc/paintdirect"};

struct Tables {
    u64 wd[WD_WORDS];
    u64 wd_count;
    u64 win[WIN_WORDS];
    u64 win_count;
    u64 box[BOX_WORDS];
    u64 box_count;
    u64 damage[DAMAGE_WORDS];
};

// The defaults are the state at process start, and wlib_reset_state returns to them by assigning a
// fresh value. The log array has two bytes more than WLIB_LOG_MAX, which leaves room for the
// newline.
struct Small {
    u64 focus = 0;  // focused widget + 1
    u64 cur_window = 0;
    u64 cur_box = WLIB_MAX_BOXES;
    bool nohit = false;
    bool trace = false;
    bool ready = false;
    u64 markers[MK_COUNT] = {};
    bool blink = false;
    bool caret_visible = true;
    u64 caret_ms = 0;
    u64 caret_toggles = 0;
    bool canvas_tab = false;
    char log[WLIB_LOG_MAX + 2] = {};
    u64 log_len = 0;
};

Tables g_t{};
Small g_s;

// The file is looked up on the first question only; creating or deleting it later has no effect
// until wlib_reset_state clears the cache.
bool marker(u64 which) {
    if (g_s.markers[which] == 0) g_s.markers[which] = wlib_marker(MARKER_PATHS[which]) ? 1 : 2;
    return g_s.markers[which] == 1;
}

// A theme change can alter the look of everything, so each window that has a handle is damaged as
// a whole.
void theme_damage(WlibThemeDamageHook*) {
    for (u64 i = 0; i < wlib_win_count(); ++i) {
        if (wlib_win_handle(i) != 0) wlib_damage_all(i);
    }
}
// Has static storage because wlib_init registers its address.
WlibThemeDamageHook g_theme_hook{theme_damage};

void write_all(const char* text, u64 n) {
    plat::sys_write(plat::FD_STDOUT, text, n);
}

}  // namespace

// Bounding the field by the table size first keeps the index sum from wrapping. Widget 2 with
// field 31 gives index 91, which is field 1 of widget 3; widget 223 with field 30 gives 6720 and
// reads as 0.
u64 wlib_wd_get(u64 widget, u64 field) {
    if (widget >= MAXWD || field >= WD_WORDS) return 0;
    const u64 i = widget * D_FIELDS + field;
    return i < WD_WORDS ? g_t.wd[i] : 0;
}
void wlib_wd_set(u64 widget, u64 field, u64 value) {
    if (widget >= MAXWD || field >= WD_WORDS) return;
    const u64 i = widget * D_FIELDS + field;
    if (i < WD_WORDS) g_t.wd[i] = value;
}
// Follows the same rule as the widget words, over 9 * 14 = 126 words.
u64 wlib_win_get(u64 window, u64 field) {
    if (window >= WLIB_MAX_WINDOWS || field >= WIN_WORDS) return 0;
    const u64 i = window * WLIB_WIN_FIELDS + field;
    return i < WIN_WORDS ? g_t.win[i] : 0;
}
void wlib_win_set(u64 window, u64 field, u64 value) {
    if (window >= WLIB_MAX_WINDOWS || field >= WIN_WORDS) return;
    const u64 i = window * WLIB_WIN_FIELDS + field;
    if (i < WIN_WORDS) g_t.win[i] = value;
}
// The field is checked too: box 23 with a field past its record would leave the table.
u64 wlib_box_get(u64 box, u64 field) {
    if (box >= WLIB_MAX_BOXES || field >= WLIB_BOX_FIELDS) return 0;
    return g_t.box[box * WLIB_BOX_FIELDS + field];
}
void wlib_box_set(u64 box, u64 field, u64 value) {
    if (box >= WLIB_MAX_BOXES || field >= WLIB_BOX_FIELDS) return;
    g_t.box[box * WLIB_BOX_FIELDS + field] = value;
}
u64 wlib_damage_get(u64 window, u64 rect, u64 field) {
    if (window >= WLIB_MAX_WINDOWS || rect >= WLIB_DAMAGE_RECTS || field >= 4) return 0;
    // Four words per rectangle and four rectangles per window: window 1, rectangle 2, field 3 is
    // (4 + 2) * 4 + 3 = 27.
    return g_t.damage[(window * WLIB_DAMAGE_RECTS + rect) * 4 + field];
}
void wlib_damage_set(u64 window, u64 rect, u64 field, u64 value) {
    if (window >= WLIB_MAX_WINDOWS || rect >= WLIB_DAMAGE_RECTS || field >= 4) return;
    g_t.damage[(window * WLIB_DAMAGE_RECTS + rect) * 4 + field] = value;
}

u64 wlib_wd_count() {
    return g_t.wd_count;
}
// A count above the capacity is cut to it, so loops up to the count stay inside the table. The
// records themselves are not touched.
void wlib_wd_count_set(u64 n) {
    g_t.wd_count = n <= MAXWD ? n : MAXWD;
}
u64 wlib_win_count() {
    return g_t.win_count;
}
void wlib_win_count_set(u64 n) {
    g_t.win_count = n <= WLIB_MAX_WINDOWS ? n : WLIB_MAX_WINDOWS;
}
u64 wlib_box_count() {
    return g_t.box_count;
}
void wlib_box_count_set(u64 n) {
    g_t.box_count = n <= WLIB_MAX_BOXES ? n : WLIB_MAX_BOXES;
}

u64 wlib_cur_window() {
    return g_s.cur_window;
}
void wlib_cur_window_set(u64 window) {
    g_s.cur_window = window;
}
u64 wlib_cur_box() {
    return g_s.cur_box;
}
void wlib_cur_box_set(u64 box) {
    g_s.cur_box = box;
}
// The stored value is the widget plus 1, so zeroed state means no focus although widget 0 is
// valid.
u64 wlib_focus_raw() {
    return g_s.focus == 0 ? MAXWD : g_s.focus - 1;
}
// Passing MAXWD, or anything above it, removes the focus.
void wlib_focus_raw_set(u64 widget) {
    g_s.focus = widget < MAXWD ? widget + 1 : 0;
}

// The band comes first because its failure ends start-up with nothing else set up. The glyph
// source is installed before the trace line measures text, and ready is set only at the end.
bool wlib_init(bool nohit, bool noclip) {
    if (!band_init(noclip)) return false;
    font_install_wlib();
    if (sizeof(g_t.wd) / sizeof(g_t.wd[0]) < MAXWD * D_FIELDS) {
        const char msg[] = "wlib: FELD ZU KLEIN -- MAXWD*D_FIELDS > wd[]\n";
        write_all(msg, sizeof msg - 1);
    }
    theme_overrides_load("/etc/theme");
    wlib_theme_set_damage_hook(&g_theme_hook);
    // The argument can only switch hit testing off; passing false leaves an earlier setting alone.
    if (nohit) g_s.nohit = true;
    if (marker(MK_UITRACE)) {
        g_s.trace = true;
        const u64 px = display_font_px();
        char line[WLIB_LINE_CAP];
        u64 p = wlib_line_add(line, 0, "wlib: font ui px=");
        p = wlib_line_add_dec(line, p, px);
        p = wlib_line_add(line, p, " asc=");
        p = wlib_line_add_dec(line, p, wlib_text_ascent(0, px));
        p = wlib_line_add(line, p, " h=");
        p = wlib_line_add_dec(line, p, wlib_line_height(px));
        wlib_line_write(line, p);
    }
    // Must follow the trace test above, since blinking depends on whether tracing is on.
    wlib_blink_init();
    g_s.ready = true;
    return true;
}

bool wlib_ready() {
    return g_s.ready;
}

// Once wlib_init has set the flag, this returns at the first test. Before that the cached marker
// decides, and a positive answer also calls glimb_radius_log_reset.
bool wlib_trace_on() {
    if (g_s.trace) return true;
    if (!marker(MK_UITRACE)) return false;
    glimb_radius_log_reset(true);
    return true;
}
bool wlib_hit_testing_off() {
    return g_s.nohit;
}
bool wlib_flag_paintlog() {
    return marker(MK_PAINTLOG);
}
bool wlib_flag_fulldamage() {
    return marker(MK_FULLDAMAGE);
}
bool wlib_flag_paintdirect() {
    return marker(MK_PAINTDIRECT);
}

// Opens the file on each call; the remembered answers belong to marker(), which serves only the
// fixed paths. Any error, not just a missing file, counts as absent.
bool wlib_marker(const char* path) {
    const plat::kres fd = plat::sys_open(path, plat::O_RDONLY_);
    if (plat::is_err(fd)) return false;
    plat::sys_close(fd);
    return true;
}

// While tracing, the caret blinks only if the uiblink marker exists as well. It starts visible,
// with its toggle time set to now.
void wlib_blink_init() {
    g_s.blink = !wlib_trace_on() || marker(MK_UIBLINK);
    g_s.caret_visible = true;
    g_s.caret_ms = wlib_clock_ms();
}
bool wlib_blink_enabled() {
    return g_s.blink;
}
bool wlib_caret_visible() {
    return g_s.caret_visible;
}
void wlib_caret_visible_set(bool visible) {
    g_s.caret_visible = visible;
}
u64 wlib_caret_toggle_ms() {
    return g_s.caret_ms;
}
void wlib_caret_toggle_ms_set(u64 ms) {
    g_s.caret_ms = ms;
}
u64 wlib_caret_toggles() {
    return g_s.caret_toggles;
}
void wlib_caret_toggles_add() {
    ++g_s.caret_toggles;
}

void wlib_set_canvas_tab(bool on) {
    g_s.canvas_tab = on;
}
bool wlib_canvas_tab() {
    return g_s.canvas_tab;
}

u64 wlib_clock_ms() {
    return plat::monotonic_ms();
}

u64 wlib_strlen0(const char* text) {
    if (text == nullptr) return 0;
    u64 n = 0;
    while (text[n] != 0) ++n;
    return n;
}
u64 wlib_min(u64 a, u64 b) {
    return a < b ? a : b;
}
// Unsigned subtraction that stops at 0: 3 minus 5 gives 0 instead of wrapping to a huge number.
u64 wlib_sat_sub(u64 a, u64 b) {
    return b >= a ? 0 : a - b;
}

// Appends to the one shared line and silently drops what goes past WLIB_LOG_MAX.
void wlib_log_add(const char* text) {
    if (text == nullptr) return;
    for (u64 i = 0; text[i] != 0 && g_s.log_len < WLIB_LOG_MAX; ++i)
        g_s.log[g_s.log_len++] = text[i];
}
void wlib_log_add_dec(u64 n) {
    char digits[24];
    u64 k = 0;
    // Runs at least once, so that 0 prints as one digit. The digits come out lowest first and are
    // reversed below; a 64-bit number has at most 20, which fits the 24 bytes with the terminator.
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    char text[24];
    for (u64 i = 0; i < k; ++i) text[i] = digits[k - 1 - i];
    text[k] = 0;
    wlib_log_add(text);
}
void wlib_log_add_pid() {
    wlib_log_add(" pid=");
    wlib_log_add_dec(static_cast<u64>(plat::sys_getpid()));
}
void wlib_log_flush() {
    // The length is at most 180 here, so the newline always fits. An empty line is still written,
    // as a newline alone.
    g_s.log[g_s.log_len++] = '\n';
    write_all(g_s.log, g_s.log_len);
    g_s.log_len = 0;
}

// Returns the new end, which the caller passes on to the next call. Null text adds nothing, and
// text that does not fit is cut.
u64 wlib_line_add(char* buffer, u64 pos, const char* text) {
    if (text == nullptr) return pos;
    for (u64 i = 0; text[i] != 0 && pos + 2 < WLIB_LINE_CAP; ++i) buffer[pos++] = text[i];
    return pos;
}
// Digits are stored highest first, so a number that meets the limit loses its last digits.
u64 wlib_line_add_dec(char* buffer, u64 pos, u64 n) {
    char digits[24];
    u64 k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (k > 0 && pos + 2 < WLIB_LINE_CAP) buffer[pos++] = digits[--k];
    return pos;
}
void wlib_line_write(char* buffer, u64 pos) {
    // A position past the end is pulled back to the last byte, which the newline then overwrites.
    if (pos >= WLIB_LINE_CAP) pos = WLIB_LINE_CAP - 1;
    buffer[pos] = '\n';
    write_all(buffer, pos + 1);
}

// Clearing the small state also forgets the marker answers, so the files are looked up again on
// next use.
void wlib_reset_state() {
    g_t = Tables{};
    g_s = Small{};
    wlib_win_reset_state();
    wlib_step_reset_state();
    wlib_widget_reset_state();
    wlib_pointer_reset_state();
    wlib_paint_reset_state();
    cursor_reset_state();
    glimb_reset_state();
    gcache_reset_state();
    wlib_text_reset_state();
    // Detaches theme_damage, so theme changes no longer reach the windows until wlib_init
    // registers it again.
    wlib_theme_set_damage_hook(nullptr);
}
