// The mouse pointer shape: 0 default arrow, 1 text beam, 2 clickable item; the toolkit
// sends further shapes through the same call. A canvas may own the shape, so moving over
// it leaves what its application chose.
#pragma once

#include <cstdint>

// Remembers the shape and sends it (every time, also when it did not change).
void cursor_set(std::uint64_t shape);
std::uint64_t cursor_last();
// From now on a canvas under the pointer keeps the shape its application set.
void cursor_set_canvas_owned();
bool cursor_canvas_owned();

void cursor_reset_state();
