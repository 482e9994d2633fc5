// Windows, shared pixel buffers and damage: opening, placing, titling and closing the
// window service's windows, the pixel buffer a window shares with the service (a memory
// file mapped by both sides), replacing it when the size changes, the per-window list of
// at most four damage rectangles, and the thin wrappers of the window and UI services.
//
// OS results are returned raw: a value in -4095..-1 is an error. Coordinates and sizes
// travel to the window service as 16-bit fields (x << 16 | y); a value beyond 16 bits is
// clamped to 0xFFFF so it never spills into the neighbouring field.
#pragma once

#include <cstdint>

#include "platform/a11y.h"
#include "platform/kcall.h"

// hi << 16 | lo, each clamped to 0..0xFFFF.
std::uint64_t wlib_pack16(std::uint64_t hi, std::uint64_t lo);

// Memory.
// Anonymous private read-write mapping: the address, or the raw error value.
std::uint64_t wlib_map_anon(std::uint64_t bytes);
// Shared memory-file mapping of `bytes`: the address or 0. On success the descriptor is
// kept as the last memory file for the caller to hand on and close.
std::uint64_t wlib_shm_alloc(std::uint64_t bytes);
std::int64_t wlib_shm_last_fd();
void wlib_fd_close(std::int64_t fd);
void wlib_unmap(std::uint64_t address, std::uint64_t bytes);

// Window-service wrappers.
plat::kres wlib_os_win_query(std::uint64_t handle, std::uint64_t query);
plat::kres wlib_os_win_move(std::uint64_t handle, std::uint64_t x, std::uint64_t y);
plat::kres wlib_os_win_set(std::uint64_t handle, std::uint64_t setting, std::uint64_t value);
plat::kres wlib_os_win_title(std::uint64_t handle, const char* text);
bool wlib_os_win_swap_buffer(std::uint64_t handle, std::int64_t fd);
plat::kres wlib_os_present_rect(std::uint64_t handle, std::uint64_t x, std::uint64_t y,
                                std::uint64_t w, std::uint64_t h);
// Queries 12 and 14 that the launcher reads to keep its lower edge in place.
plat::kres wlib_os_win_query_y(std::uint64_t handle);
plat::kres wlib_os_win_query_h(std::uint64_t handle);
bool wlib_os_win_takes_buffer(std::uint64_t handle);

// UI service.
plat::kres wlib_os_ui_query(std::uint64_t selector);
bool wlib_high_contrast();
plat::kres wlib_os_a11y_begin();
plat::kres wlib_os_a11y_chunk(const plat::A11yRecord* records, std::uint64_t n);
plat::kres wlib_os_a11y_end();

// Windows (index 0..8; 9 means none).
std::uint64_t wlib_win_create(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                              const char* title, std::uint64_t type);
std::uint64_t wlib_win_open(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                            const char* title, std::uint64_t role);
std::uint64_t wlib_popup_open(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h,
                              const char* title);
void wlib_set_shared_buffers(bool on);
// New w x h shared buffer handed to the service: its address, or null. On failure the
// window keeps its old buffer and size (the old buffer is released only after the
// service took the new one).
std::uint32_t* wlib_win_resize_buffer(std::uint64_t i, std::uint64_t w, std::uint64_t h);
void wlib_win_set_title(std::uint64_t i, const char* text);
void wlib_win_set_hidden(std::uint64_t i, std::uint64_t flag);
void wlib_win_set_flag4(std::uint64_t i, std::uint64_t flag);
bool wlib_win_set_pos(std::uint64_t i, std::uint64_t x, std::uint64_t y);
bool wlib_win_is_active(std::uint64_t i);
void wlib_win_destroy(std::uint64_t i);
void wlib_win_close(std::uint64_t i);
void wlib_win_refresh_pos(std::uint64_t i);
// Copy of a window's title (at most 39 bytes, NUL-terminated) for the accessibility records.
void wlib_win_title_store(std::uint64_t i, const char* text);
const char* wlib_win_title(std::uint64_t i);

std::uint64_t wlib_win_handle(std::uint64_t i);
std::uint64_t wlib_win_width(std::uint64_t i);
std::uint64_t wlib_win_height(std::uint64_t i);
std::uint32_t* wlib_win_buffer(std::uint64_t i);
bool wlib_win_has_shared(std::uint64_t i);
std::uint64_t wlib_win_x(std::uint64_t i);
std::uint64_t wlib_win_y(std::uint64_t i);
std::uint64_t wlib_win_client_x(std::uint64_t i);
std::uint64_t wlib_win_client_y(std::uint64_t i);
bool wlib_main_open();
void wlib_main_closed();
std::uint64_t wlib_resize_serial();
void wlib_resize_serial_add();
// The window trace line "wlib: win id=..." (when tracing).
void wlib_win_trace(std::uint64_t i);

// Damage (window pixels, x1 and y1 exclusive).
void wlib_damage_add(std::uint64_t i, std::uint64_t x0, std::uint64_t y0, std::uint64_t x1,
                     std::uint64_t y1);
// Replaces the window's list with one whole-window rectangle.
void wlib_damage_all(std::uint64_t i);
void wlib_damage_widget(std::uint64_t widget);
void wlib_canvas_damage(std::uint64_t widget);
void wlib_canvas_damage_rect(std::uint64_t widget, std::uint64_t x0, std::uint64_t y0,
                             std::uint64_t x1, std::uint64_t y1);
std::uint64_t wlib_damage_count(std::uint64_t i);

void wlib_win_reset_state();
