// Window service: windows, their input events, shared pixel buffers, presenting,
// strip copies and the pointer shape.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kcall.h"

namespace plat {

// The event record filled by K_WIN_EVENT: a type word and a payload word holding
// a (bits 32..47), b (bits 16..31) and c (bits 0..15).
struct WlibOsEvent {
    std::uint64_t type;
    std::uint64_t payload;
};
static_assert(sizeof(WlibOsEvent) == 16);
static_assert(offsetof(WlibOsEvent, type) == 0);
static_assert(offsetof(WlibOsEvent, payload) == 8);

enum OsEventType : std::uint64_t {
    EV_KEY = 1,
    EV_BUTTON_DOWN = 2,
    EV_BUTTON_UP = 3,
    EV_MOVE = 4,
    EV_CLOSE = 5,
    EV_RESIZE = 7,
    EV_A11Y_ACTION = 8,
    EV_WHEEL = 9,
    EV_HWHEEL = 10,
};

// Two 16-bit fields packed as hi << 16 | lo; values beyond 16 bits are masked.
constexpr kword pack16(kword hi, kword lo) noexcept { return (hi & 0xFFFF) << 16 | (lo & 0xFFFF); }
constexpr kword ev_payload(kword a, kword b, kword c) noexcept {
    return (a & 0xFFFF) << 32 | (b & 0xFFFF) << 16 | (c & 0xFFFF);
}
constexpr std::uint16_t ev_a(kword p) noexcept { return (p >> 32) & 0xFFFF; }
constexpr std::uint16_t ev_b(kword p) noexcept { return (p >> 16) & 0xFFFF; }
constexpr std::uint16_t ev_c(kword p) noexcept { return p & 0xFFFF; }

// Pointer bits of button and move events.
constexpr kword PTR_PRIMARY = 0x1, PTR_SECONDARY = 0x2, PTR_EXTEND = 0x8, PTR_TOGGLE = 0x10;

enum WinQuery : kword {
    Q_SCREEN_X = 2,
    Q_SCREEN_Y = 3,
    Q_A11Y_VALUE = 4,
    Q_ACTIVE = 8,
    Q_CARET_VISIBLE = 10,
    Q_KEEP_Y = 12,
    Q_KEEP_H = 14,
    Q_CLIENT_DX = 16,
    Q_CLIENT_DY = 17,
    Q_SHARED_OK = 30,
};
enum WinSetting : kword {
    S_ROLE = 0,
    S_HIDDEN = 1,
    S_AFTER_CREATE = 2,
    S_FLAG4 = 4,
    S_POSITION = 6,
};

// Shared pixel buffers: w x h u32 pixels 0x00RRGGBB, stride = the window width,
// w x h x 4 bytes in a memory file both sides map. The client makes one only for windows
// of at least SHM_MIN_W x SHM_MIN_H, passes its descriptor + 1 to K_WIN_CREATE (the
// descriptor itself to K_WIN_SWAP_BUFFER), closes its descriptor right after the call,
// and keeps the buffer only while query Q_SHARED_OK answers 1. The service shows
// nothing of the buffer until a rectangle is presented; presents are clipped to the
// size the buffer was handed over with. A top byte of PX_KEEP_OPAQUE marks a pixel to
// be shown opaque on a translucent window.
constexpr kword SHM_MIN_W = 32, SHM_MIN_H = 16;
constexpr std::uint32_t PX_KEEP_OPAQUE = 0x01000000;

// Create a window; fd_plus1 is a memory-file descriptor + 1, or 0 for none.
inline kres win_create(kword x, kword y, kword w, kword h, const char* title,
                       kword fd_plus1) noexcept {
    return kcall(K_WIN_CREATE, pack16(x, y), pack16(w, h), ptr(title), 0, fd_plus1);
}
// 1 when one event was written to *ev.
inline kres win_next_event(kword h, WlibOsEvent* ev) noexcept {
    return kcall(K_WIN_EVENT, h, ptr(ev), 0);
}
inline kres win_query(kword h, kword q) noexcept { return kcall(K_WIN_QUERY, h, q, 0); }
inline kres win_move(kword h, kword x, kword y) noexcept {
    return kcall(K_WIN_MOVE, h, pack16(x, y), 0);
}
inline kres win_destroy(kword h) noexcept { return kcall(K_WIN_DESTROY, h); }
inline kres win_set(kword h, kword s, kword v) noexcept { return kcall(K_WIN_SET, h, s, v); }
// Setting 6 packs the position as x | y << 32.
inline kres win_set_pos(kword h, kword x, kword y) noexcept {
    return win_set(h, S_POSITION, (x & 0xFFFFFFFF) | y << 32);
}
// len_with_nul counts the terminating NUL.
inline kres win_title(kword h, const char* text, kword len_with_nul) noexcept {
    return kcall(K_WIN_TITLE, h, ptr(text), len_with_nul);
}
// Hand the window a new shared buffer (the descriptor itself, not + 1).
inline kres win_swap_buffer(kword h, kres fd) noexcept {
    return kcall(K_WIN_SWAP_BUFFER, h, static_cast<kword>(fd));
}
inline kres win_present(kword h, kword x, kword y, kword w, kword hh) noexcept {
    return kcall(K_WIN_PRESENT, h, pack16(x, y), pack16(w, hh));
}
// Copy cols x rows pixels (0x00RRGGBB words) from src, whose rows are src_row_px long.
inline kres win_blit(kword h, kword x, kword y, kword cols, kword rows, const void* src,
                     kword src_row_px) noexcept {
    return kcall(K_BLIT, h, pack16(x, y), pack16(cols, rows), ptr(src), src_row_px);
}

constexpr kword CURSOR_ARROW = 0, CURSOR_TEXT = 1, CURSOR_HAND = 2, CURSOR_COL_RESIZE = 3;
inline kres cursor_set(kword shape) noexcept { return kcall(K_CURSOR, shape, 0, 0); }

}  // namespace plat
