// The frame step: the one call the application's main loop makes per pass. It follows
// window resizes, paints the first frame, drains the canvas's input events and routes
// each one (open dialog, popup menu, wheel, tables, text fields or the scene input
// controller), turns activations into widget ids, blinks the caret, rebuilds the scene
// when asked and paints when something is dirty. It never blocks by itself; waiting
// happens inside the wlib step it runs when no event is queued.
//
// Result: a widget id (> 0), 0 for nothing, or a negative code. A key event with a
// result ends the step's event loop, and so does a menu choice or a closed dialog from
// any event, so that a later event of the same pass cannot replace it; the remaining
// events stay queued for the next step. A result that still could not be returned is
// returned by the next step.
#pragma once

#include <cstdint>

#include "lib/glim/app/glimapp.h"

constexpr std::int64_t TK_RESULT_CONTEXT = -4, TK_RESULT_DROP = -6;

std::int64_t tk_step();
std::int64_t tk_context_x();
std::int64_t tk_context_y();
std::uint64_t tk_key_count();
std::uint64_t tk_last_key();
// The code of counted key number n (the first key is 1, the last tk_key_count()); 0 for
// 0, for a number not yet reached, and for a key older than the last TK_KEY_RECENT.
std::uint64_t tk_key_code(std::uint64_t n);
// The key count when the last step's result arose: the keys up to it came before the
// event that gave the result, later ones after it. Without a result, the count at the
// start of the step.
std::uint64_t tk_keys_before_result();
void tk_pointer_leave();
std::uint64_t tk_widget_at(std::int64_t x, std::int64_t y);
std::uint64_t tk_nav_code(std::uint64_t key);
void tk_wheel(const TkEvent* ev);
std::int64_t tk_table_at(std::int64_t x, std::int64_t y);
// The table whose node this is, -1 none.
std::int64_t tk_table_of_node(std::int64_t node);
