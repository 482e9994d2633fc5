// Pointer shape.
#include "lib/wlib/cursor.h"

#include "platform/window.h"

namespace {
struct CursorState {
    std::uint64_t last = 0;
    // Stays set until cursor_reset_state. cursor_set does not look at it, so code that must
    // respect the canvas has to ask cursor_canvas_owned first.
    bool canvas_owned = false;
};
CursorState g_c;
}  // namespace

void cursor_set(std::uint64_t shape) {
    g_c.last = shape;
    plat::cursor_set(shape);
}
std::uint64_t cursor_last() {
    return g_c.last;
}
void cursor_set_canvas_owned() {
    g_c.canvas_owned = true;
}
bool cursor_canvas_owned() {
    return g_c.canvas_owned;
}
void cursor_reset_state() {
    g_c = CursorState{};
}
