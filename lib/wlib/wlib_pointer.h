// Pointer routing and the canvas event queue: the window service's pointer and wheel
// events become widget actions (focus, capture, presses, drags, hover, pointer shape),
// and every canvas widget hands its pointer, wheel and key events to the application
// through one ring of 64 entries (63 usable; a full ring drops its oldest entry, and
// consecutive moves of one canvas are merged into one entry).
#pragma once

#include <cstdint>

#include "lib/wlib/wlib.h"

// Canvas event types.
enum WlibCanvasEventType : std::uint64_t {
    WCE_DOWN = 1,
    WCE_UP = 2,
    WCE_MOVE = 3,
    WCE_KEY = 4,
    WCE_WHEEL_Y = 5,
    WCE_WHEEL_X = 6,
};

void wlib_canvas_event_push(std::uint64_t widget, std::uint64_t type, std::uint64_t value,
                            std::uint64_t modifiers);
std::uint64_t wlib_canvas_event_count(std::uint64_t widget);
bool wlib_canvas_event_pop(std::uint64_t widget, WlibCanvasEvent* out);
// Entries in the ring, all widgets.
std::uint64_t wlib_canvas_ring_size();

// Called by the event pump; coordinates are window pixels of the client area.
void wlib_on_pointer_down(std::uint64_t window, std::uint64_t x, std::uint64_t y,
                          std::uint64_t bits);
void wlib_on_pointer_up(std::uint64_t window, std::uint64_t x, std::uint64_t y);
void wlib_on_pointer_move(std::uint64_t window, std::uint64_t x, std::uint64_t y,
                          std::uint64_t bits);
void wlib_on_wheel_y(std::uint64_t window, std::uint64_t x, std::uint64_t y, std::uint64_t delta);
void wlib_on_wheel_x(std::uint64_t window, std::uint64_t x, std::uint64_t y, std::uint64_t delta);

// The widget holding the pointer between a press and the next release (MAXWD: none).
std::uint64_t wlib_captured();

// Dragging rows out of a multi-selection list: a library feature, off unless switched on.
void wlib_set_row_drag(bool on);
std::uint64_t wlib_drop_x();
std::uint64_t wlib_drop_y();
// The widget carrying the drag's hover outline (MAXWD: none).
std::uint64_t wlib_hover_outline();

void wlib_pointer_reset_state();
