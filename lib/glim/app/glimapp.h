// The canvas host: binds the application's drawing surface to its window. It opens the
// app window through wlib with one canvas widget filling it, chooses where the toolkit
// draws (a private back buffer in front of the window's shared pixel buffer, the shared
// buffer itself, or a private buffer when the window has none), binds the glim canvas to
// that buffer through the bridge, follows window resizes, clears the surface at frame
// start, presents each frame by copying only the changed words to the window buffer,
// marks text for the compositor and turns wlib's canvas events into toolkit events.
//
// Its log lines ("glimapp: ...") are always written. While the host is unbound (before
// the first bind, or after a refused rebind) nothing is cleared, drawn or presented.
#pragma once

#include <cstdint>

#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"

// Toolkit event kinds.
constexpr std::uint64_t TK_EV_NONE = 0, TK_EV_KEY = 1, TK_EV_DOWN = 2, TK_EV_UP = 3, TK_EV_MOVE = 4,
                        TK_EV_DROP = 5, TK_EV_WHEEL_Y = 6, TK_EV_WHEEL_X = 7;
// Button bits of mods.
constexpr std::int64_t TK_MOD_LEFT = 1, TK_MOD_RIGHT = 2, TK_MOD_EXTEND = 8;

struct TkEvent {
    std::uint64_t kind;
    std::uint64_t key;  // kind 1 only
    std::int64_t x;     // canvas pixels
    std::int64_t y;
    std::int64_t mods;  // button and modifier bits; the signed delta for kinds 6 and 7
};

struct GlimappCanvas {
    // The context (saved and restored as ten words, in this order).
    std::uint64_t window;
    std::uint64_t window_open;
    std::uint64_t canvas_widget;
    std::uint32_t* draw;  // width x height words, stride = width
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t bound;
    std::uint64_t box;
    std::uint32_t* front;  // the window buffer when a back buffer is in use, else null
    std::uint64_t present_full;
    // Beside the context.
    bool want_back_buffer;
    std::uint64_t draw_owned;  // bytes of the draw buffer when this host allocated it
    std::uint64_t changed_words;
    std::uint64_t first_changed;  // byte offsets of the last diff
    std::uint64_t end_changed;
    std::uint64_t col_low;  // byte columns within a row
    std::uint64_t col_high;
    // With a back buffer the present clears what it compares (one pass for both): clean
    // is then the draw buffer while every pixel of it is clean_word, else null.
    const std::uint32_t* clean;
    std::uint32_t clean_word;
    std::uint32_t frame_word;  // the background of the frame being drawn
    bool frame_clean;          // the buffer was clean outside that frame's rectangle
};

GlimappCanvas* glimapp_state();

void glimapp_want_back_buffer(bool v);
bool glimapp_open_window(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                         const char* title, std::uint64_t flags);
bool glimapp_bind_canvas(std::uint64_t window, std::uint64_t w, std::uint64_t h);
// Follows the window size; true when the surface was replaced (or, after a refused
// rebind, bound again).
bool glimapp_check_resize();
bool glimapp_resize_back(std::uint64_t w, std::uint64_t h);
// Binds the glim canvas again to the recorded draw buffer after a refused rebind;
// true when the host is bound afterwards.
bool glimapp_rebind();
void glimapp_clear();
void glimapp_present();
// A frame limited to one rectangle (x1, y1 exclusive): possible while the window buffer
// shows the last presented frame and only the rectangle needs comparing (a back buffer in
// use, no full present pending, an even width so that the diff's 8-byte words never cross
// a row).
bool glimapp_can_limit();
// The clear of a limited frame: the clip stack reset with the rectangle (cut to the
// surface) as its base level, and only that rectangle filled with the background.
void glimapp_clear_rect(std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1);
// The present of a limited frame: the base clip set back to the whole surface, the
// rectangle compared and copied, and the changed band presented as glimapp_present
// would present it. The same words, band and count as a whole-frame diff, provided the
// frame outside the rectangle is the one the window buffer shows.
void glimapp_present_rect(std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1);
// Copies the changed words from back to front; the number of 8-byte words that differed
// (a 4-byte tail counts as one). Records the changed band for the present.
std::uint64_t glimapp_diff_copy(std::uint32_t* front, const std::uint32_t* back,
                                std::uint64_t bytes);
// The same over the columns [x0, x1) of the rows [y0, y1) of a surface of the host's
// width (even), widened to whole 8-byte words; records the band as glimapp_diff_copy does.
std::uint64_t glimapp_diff_copy_rect(std::uint32_t* front, const std::uint32_t* back,
                                     std::uint64_t x0, std::uint64_t y0, std::uint64_t x1,
                                     std::uint64_t y1);
// The band the last diff found: rows from the first to the last changed word, columns
// from the leftmost to the rightmost changed byte column (x1, y1 exclusive); false when
// nothing changed or the surface has no width.
bool glimapp_changed_band(std::uint64_t* left, std::uint64_t* top, std::uint64_t* right,
                          std::uint64_t* bottom);
// Keep-opaque marks in the draw buffer (top byte 0x01).
void glimapp_mark_rect(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h);
void glimapp_mark_text(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h);
// The next toolkit event, running one wlib step when none is queued.
bool glimapp_next_event(TkEvent* out);
std::uint64_t glimapp_now_ms();
bool glimapp_running();

std::uint64_t glimapp_window();
std::uint64_t glimapp_window_open();
std::uint64_t glimapp_width();
std::uint64_t glimapp_height();
std::uint64_t glimapp_changed_words();
bool glimapp_bound();
std::uint64_t glimapp_canvas_widget();
std::uint32_t* glimapp_draw_buffer();
std::uint32_t* glimapp_front_buffer();
UiContext* glimapp_ui();
UiTheme* glimapp_theme();

void glimapp_save_context(std::uint64_t out[10]);
bool glimapp_restore_context(const std::uint64_t in[10]);

// Forgets the host, as at process start (in-process tests only).
void glimapp_reset_state();
