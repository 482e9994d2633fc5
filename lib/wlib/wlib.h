// wlib tables and start-up: the fixed-capacity widget, window, layout-box, damage and
// animation tables with their bounds-checked word accessors, the start-up `wlib_init`,
// the cached marker files, the caret state, the two trace-line builders and a few small
// helpers shared by every wlib module.
//
// All table words are unsigned 64-bit. A table's capacity doubles as its "none" value:
// MAXWD means no widget, WLIB_MAX_WINDOWS no window, WLIB_MAX_BOXES no box and
// WLIB_MAX_ANIMS no animation slot.
#pragma once

#include <cstdint>

constexpr std::uint64_t MAXWD = 224;
constexpr std::uint64_t D_FIELDS = 30;
constexpr std::uint64_t WLIB_MAX_WINDOWS = 9;
constexpr std::uint64_t WLIB_WIN_FIELDS = 14;
constexpr std::uint64_t WLIB_MAX_BOXES = 24;
constexpr std::uint64_t WLIB_BOX_FIELDS = 13;
constexpr std::uint64_t WLIB_DAMAGE_RECTS = 4;
constexpr std::uint64_t WLIB_MAX_ANIMS = 16;
constexpr std::uint64_t WLIB_ANIM_FIELDS = 8;
constexpr std::uint64_t WLIB_EVENT_RING = 64;
constexpr std::uint64_t WLIB_TITLE_MAX = 39;

// One widget (`WlibWidget`), one window (`WlibWindow`), one layout box (`WlibLayoutBox`),
// one animation slot (`WlibAnim`) and one canvas event (`WlibCanvasEvent`), as words.
struct WlibWidget {
    std::uint64_t word[D_FIELDS];
};
struct WlibWindow {
    std::uint64_t word[WLIB_WIN_FIELDS];
};
struct WlibLayoutBox {
    std::uint64_t word[WLIB_BOX_FIELDS];
};
struct WlibAnim {
    std::uint64_t word[WLIB_ANIM_FIELDS];
};
struct WlibCanvasEvent {
    std::uint64_t widget;
    std::uint64_t type;       // WlibCanvasEventType
    std::uint64_t value;      // (x - widget x) << 16 | (y - widget y), or the key code
    std::uint64_t modifiers;  // pointer bits, the sign-extended wheel delta, or 0
};

// Widget words.
enum WlibWidgetField : std::uint64_t {
    WD_KIND = 0,
    WD_X = 1,
    WD_Y = 2,
    WD_W = 3,
    WD_H = 4,
    WD_FLAGS = 5,
    WD_TEXT = 6,  // text, or the canvas's pixels
    WD_VALUE = 7,
    WD_WINDOW = 8,
    WD_K9 = 9,    // canvas pixel width; list/table row count; slider step
    WD_K10 = 10,  // canvas pixel height; first visible row; text-field caret
    WD_K11 = 11,  // canvas stride; text-field anchor; table column count
    WD_K12 = 12,
    WD_PREF_W = 13,
    WD_PREF_H = 14,
    WD_BOX = 15,
    WD_PHOTO_MODE = 24,
    WD_MULTI = 25,
    WD_ANCHOR = 27,
    WD_ICONS = 29,
};

// Widget flags (word 5).
constexpr std::uint64_t WF_FOCUSABLE = 0x1, WF_PRESSED = 0x2, WF_HOVER = 0x4, WF_DISABLED = 0x8,
                        WF_HIDDEN = 0x10, WF_SINGLE_CLICK = 0x20, WF_MASKED = 0x40, WF_WRAP = 0x80,
                        WF_EYE = 0x100, WF_ACCENT = 0x200;

// Widget kinds (`WlibKind`).
enum WlibKind : std::uint64_t {
    WK_LABEL = 1,
    WK_BUTTON = 2,
    WK_CHECKBOX = 3,
    WK_TEXT_FIELD = 4,
    WK_LIST = 5,
    WK_TABLE = 6,
    WK_TABS = 7,
    WK_BAR = 8,
    WK_DROPDOWN = 9,
    WK_SEPARATOR = 10,
    WK_SCROLLBAR = 11,
    WK_TILE = 12,
    WK_CARD = 13,
    WK_CHART = 14,
    WK_CANVAS = 15,
    WK_PHOTO = 16,
    WK_SLIDER = 17,
    WK_CODE_EDITOR = 20,
    WK_KIND_COUNT = 21,
};

// Window words.
enum WlibWindowField : std::uint64_t {
    WIN_HANDLE = 0,
    WIN_W = 1,
    WIN_H = 2,
    WIN_TYPE = 3,
    WIN_MENU_HI = 4,
    WIN_MENU_TEXT = 5,
    WIN_MENU_COUNT = 6,
    WIN_DAMAGE_COUNT = 7,
    WIN_BUFFER = 8,
    WIN_BUFFER_SIZE = 9,
    WIN_MENU_OWNER = 11,
    WIN_X = 12,
    WIN_Y = 13,
};
// Window types (word 3).
constexpr std::uint64_t WT_APP = 0, WT_MENU = 1, WT_DIALOG = 2, WT_TOOLTIP = 3;

// Layout-box words.
enum WlibBoxField : std::uint64_t {
    BOX_TYPE = 0,  // 1 column, 2 row, anything else grid
    BOX_X = 1,
    BOX_Y = 2,
    BOX_W = 3,  // 0: the window width at relayout
    BOX_H = 4,
    BOX_PAD = 5,
    BOX_GAP = 6,
    BOX_COLUMNS = 7,
    BOX_CUR_X = 8,
    BOX_CUR_Y = 9,
    BOX_COL_N = 10,
    BOX_ROW_H = 11,
    BOX_WINDOW = 12,
};

// Animation slot words.
enum WlibAnimField : std::uint64_t {
    ANIM_STATE = 0,  // 0 free, 1 running, 2 done
    ANIM_START = 1,
    ANIM_DURATION = 2,
    ANIM_EXTRA = 3,
    ANIM_WHAT = 4,  // 4 hover, 5 press
    ANIM_WINDOW = 5,
    ANIM_WIDGET = 6,
    ANIM_PROGRESS = 7,
};

// Bounds-checked word accessors: reads out of range give 0, writes out of range are
// ignored. A widget or window field past its record but inside the table reaches the
// next record (only the flat index is bounded); a box field must lie inside its record.
std::uint64_t wlib_wd_get(std::uint64_t widget, std::uint64_t field);
void wlib_wd_set(std::uint64_t widget, std::uint64_t field, std::uint64_t value);
std::uint64_t wlib_win_get(std::uint64_t window, std::uint64_t field);
void wlib_win_set(std::uint64_t window, std::uint64_t field, std::uint64_t value);
std::uint64_t wlib_box_get(std::uint64_t box, std::uint64_t field);
void wlib_box_set(std::uint64_t box, std::uint64_t field, std::uint64_t value);
// Damage rectangle r (0..3) of a window as x0, y0, x1, y1 (field 0..3); 0 out of range.
std::uint64_t wlib_damage_get(std::uint64_t window, std::uint64_t rect, std::uint64_t field);
void wlib_damage_set(std::uint64_t window, std::uint64_t rect, std::uint64_t field,
                     std::uint64_t value);

// Table counts.
std::uint64_t wlib_wd_count();
void wlib_wd_count_set(std::uint64_t n);
std::uint64_t wlib_win_count();
void wlib_win_count_set(std::uint64_t n);
std::uint64_t wlib_box_count();
void wlib_box_count_set(std::uint64_t n);

// Small state beside the tables: the current window and box for the next allocation
// (WLIB_MAX_BOXES: none) and the focused widget (MAXWD: none).
std::uint64_t wlib_cur_window();
void wlib_cur_window_set(std::uint64_t window);
std::uint64_t wlib_cur_box();
void wlib_cur_box_set(std::uint64_t box);
std::uint64_t wlib_focus_raw();
void wlib_focus_raw_set(std::uint64_t widget);

// Start-up: the screen band, the font engine's glyph source (without fonts every glyph
// comes from the kernel), the role overrides, the hit-testing and trace switches and the
// caret. False when the band cannot be set up.
bool wlib_init(bool nohit, bool noclip);
bool wlib_ready();

// Switches.
bool wlib_trace_on();
bool wlib_hit_testing_off();
bool wlib_flag_paintlog();
bool wlib_flag_fulldamage();
bool wlib_flag_paintdirect();
// Marker-file test, cached per process: true when opening the file for reading succeeds.
bool wlib_marker(const char* path);

// Caret state.
void wlib_blink_init();
bool wlib_blink_enabled();
bool wlib_caret_visible();
void wlib_caret_visible_set(bool visible);
std::uint64_t wlib_caret_toggle_ms();
void wlib_caret_toggle_ms_set(std::uint64_t ms);
std::uint64_t wlib_caret_toggles();
void wlib_caret_toggles_add();

void wlib_set_canvas_tab(bool on);
bool wlib_canvas_tab();

// Monotonic clock in milliseconds; 0 when the call fails.
std::uint64_t wlib_clock_ms();

// Small helpers.
std::uint64_t wlib_strlen0(const char* text);
std::uint64_t wlib_min(std::uint64_t a, std::uint64_t b);
std::uint64_t wlib_sat_sub(std::uint64_t a, std::uint64_t b);

// Short log line (at most 180 characters), written with its newline by `wlib_log_flush`.
constexpr std::uint64_t WLIB_LOG_MAX = 180;
void wlib_log_add(const char* text);
void wlib_log_add_dec(std::uint64_t n);
void wlib_log_add_pid();
void wlib_log_flush();
// Long trace line: a 320-byte buffer; a character is appended only while pos + 2 < 320,
// so the caller always has room for the newline.
constexpr std::uint64_t WLIB_LINE_CAP = 320;
std::uint64_t wlib_line_add(char* buffer, std::uint64_t pos, const char* text);
std::uint64_t wlib_line_add_dec(char* buffer, std::uint64_t pos, std::uint64_t n);
// Stores "\n" at pos and writes the line (one write).
void wlib_line_write(char* buffer, std::uint64_t pos);

// Forgets every wlib table, switch and hook, as at process start (in-process tests only).
void wlib_reset_state();
