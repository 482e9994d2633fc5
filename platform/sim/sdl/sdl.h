// The visible front-end of the simulated kernel (KELVRA_FRONTEND=sdl): one host window
// showing the simulated desktop, host input turned into window events. Linking this
// library registers it with the kernel; the runtime entry starts it when asked for.
// Declared here for the front-end's own tests; nothing else calls these.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/state.h"

namespace plat::sim::sdl {

// The bytes a key press sends to the active window ("" for keys that send nothing;
// printable characters come as text input instead).
std::string sdl_key_bytes(SDL_Keycode sym, Uint16 mod);

// Pointer bits of the keyboard modifiers: Shift extends a selection, Ctrl toggles a row.
std::uint32_t sdl_pointer_mods(Uint16 mod);

// Turns one host event into simulated input; true when the program got something
// (an event, the power key, a focus change, a new screen size).
bool sdl_handle_event(detail::State& s, const SDL_Event& ev);

// The rectangles of the front-end's last update of the host window (screen pixels),
// and the number of updates since it started.
std::vector<SDL_Rect> sdl_last_update();
std::uint64_t sdl_update_count();

// The host window (null before the start and after the stop).
SDL_Window* sdl_host_window();

// Forgets the pointer state (held buttons, the window that holds the pointer).
void sdl_reset_pointer();

// The system cursor shown for a shape of the pointer-shape call.
SDL_SystemCursor sdl_cursor_for(kword shape);

}  // namespace plat::sim::sdl
