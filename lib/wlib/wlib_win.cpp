// Windows, shared pixel buffers, damage lists and the window/UI service wrappers.
#include "lib/wlib/wlib_win.h"

#include "lib/base/num.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_widget.h"
#include "platform/fs.h"
#include "platform/memory.h"
#include "platform/window.h"

namespace {

using u64 = std::uint64_t;
using plat::kres;

// One past the last valid index, so open_index rejects it and callers can pass a failed result on.
constexpr u64 NO_WINDOW = WLIB_MAX_WINDOWS;

// last_fd names the descriptor of the latest successful wlib_shm_alloc, or -1 once it has been
// closed. Titles have one extra byte for the terminator.
struct WinState {
    bool shared_on = false;
    std::int64_t last_fd = -1;
    bool main_open = true;
    u64 resize_serial = 0;
    char titles[WLIB_MAX_WINDOWS][WLIB_TITLE_MAX + 1] = {};
};
WinState g_w;

// A slot is live exactly while its handle is non-zero; wlib_win_destroy zeroes the handle but
// leaves the slot in place.
bool open_index(u64 i) {
    return i < WLIB_MAX_WINDOWS && wlib_win_get(i, WIN_HANDLE) != 0;
}

// Empty or inverted edges give 0, which keeps the unsigned subtractions from wrapping.
u64 area(u64 x0, u64 y0, u64 x1, u64 y1) {
    return (x1 > x0 && y1 > y0) ? (x1 - x0) * (y1 - y0) : 0;
}

// Half-open pixel rectangle: x1 and y1 lie just outside it.
struct Rect {
    u64 x0, y0, x1, y1;
};

Rect rect_at(u64 i, u64 r) {
    return Rect{wlib_damage_get(i, r, 0), wlib_damage_get(i, r, 1), wlib_damage_get(i, r, 2),
                wlib_damage_get(i, r, 3)};
}
void rect_put(u64 i, u64 r, const Rect& v) {
    wlib_damage_set(i, r, 0, v.x0);
    wlib_damage_set(i, r, 1, v.y0);
    wlib_damage_set(i, r, 2, v.x1);
    wlib_damage_set(i, r, 3, v.y1);
}
// Smallest rectangle holding both. Neither may be empty, or its unused corner would stretch the
// result.
Rect bound(const Rect& a, const Rect& b) {
    return Rect{a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1,
                a.y1 > b.y1 ? a.y1 : b.y1};
}
u64 area(const Rect& r) {
    return area(r.x0, r.y0, r.x1, r.y1);
}

bool set_failed(kres r) {
    return plat::is_err(r);
}

}  // namespace

// Clamps each half to 16 bits, so a large lo cannot spill into hi: 100 and 70000 pack as 100 << 16
// | 65535.
u64 wlib_pack16(u64 hi, u64 lo) {
    const u64 h = hi > 0xFFFF ? 0xFFFF : hi;
    const u64 l = lo > 0xFFFF ? 0xFFFF : lo;
    return h << 16 | l;
}

u64 wlib_map_anon(u64 bytes) {
    return static_cast<u64>(plat::sys_mmap_anon(bytes));
}

// Returns a shared mapping, or 0 on failure. On success the descriptor stays open and is read
// through wlib_shm_last_fd; the caller hands it to the window service and then closes it with
// wlib_fd_close. The failure paths close it here and leave the previous last_fd alone.
u64 wlib_shm_alloc(u64 bytes) {
    if (bytes == 0) return 0;
    const kres fd = plat::sys_memfd_create(nullptr, plat::MFD_KELVRA);
    if (plat::is_err(fd)) return 0;
    // A new memory file has size 0, so it must be given its length before it is mapped.
    if (plat::is_err(plat::sys_ftruncate(fd, bytes))) {
        plat::sys_close(fd);
        return 0;
    }
    const kres p = plat::sys_mmap(0, bytes, plat::PROT_RW, plat::MAP_SHARED_, fd, 0);
    if (plat::is_err(p) || p == 0) {
        plat::sys_close(fd);
        return 0;
    }
    g_w.last_fd = fd;
    return static_cast<u64>(p);
}

std::int64_t wlib_shm_last_fd() {
    return g_w.last_fd;
}
void wlib_fd_close(std::int64_t fd) {
    if (fd >= 0) plat::sys_close(fd);
    // Forgets the closed number, since the system may hand the same one out again for something
    // else.
    if (fd == g_w.last_fd) g_w.last_fd = -1;
}
// A zero address or size is a no-op, so windows without a shared buffer can go through the same
// cleanup calls.
void wlib_unmap(u64 address, u64 bytes) {
    if (address != 0 && bytes != 0) plat::sys_munmap(address, bytes);
}

kres wlib_os_win_query(u64 handle, u64 query) {
    return plat::win_query(handle, query);
}
kres wlib_os_win_move(u64 handle, u64 x, u64 y) {
    return plat::kcall(plat::K_WIN_MOVE, handle, wlib_pack16(x, y), 0);
}
kres wlib_os_win_set(u64 handle, u64 setting, u64 value) {
    return plat::win_set(handle, setting, value);
}
// The length passed counts the terminating NUL, and a null text is sent as an empty title.
kres wlib_os_win_title(u64 handle, const char* text) {
    const char* t = text != nullptr ? text : "";
    return plat::win_title(handle, t, wlib_strlen0(t) + 1);
}
bool wlib_os_win_swap_buffer(u64 handle, std::int64_t fd) {
    return !plat::is_err(plat::win_swap_buffer(handle, fd));
}
kres wlib_os_present_rect(u64 handle, u64 x, u64 y, u64 w, u64 h) {
    return plat::kcall(plat::K_WIN_PRESENT, handle, wlib_pack16(x, y), wlib_pack16(w, h));
}
kres wlib_os_win_query_y(u64 handle) {
    return plat::win_query(handle, plat::Q_KEEP_Y);
}
kres wlib_os_win_query_h(u64 handle) {
    return plat::win_query(handle, plat::Q_KEEP_H);
}
// Just the answer 1 counts as yes; an error result reads as no.
bool wlib_os_win_takes_buffer(u64 handle) {
    return plat::win_query(handle, plat::Q_SHARED_OK) == 1;
}

kres wlib_os_ui_query(u64 selector) {
    return plat::k_ui_query(selector);
}
bool wlib_high_contrast() {
    return wlib_os_ui_query(plat::UIQ_HIGH_CONTRAST) == 1;
}
kres wlib_os_a11y_begin() {
    return plat::k_a11y_begin();
}
kres wlib_os_a11y_chunk(const plat::A11yRecord* records, u64 n) {
    return plat::k_a11y_chunk(records, n);
}
kres wlib_os_a11y_end() {
    return plat::k_a11y_end();
}

// Creates the window in the slot at the current count, with a shared pixel buffer if possible.
// Buffer trouble is not fatal: the window then goes on with WIN_BUFFER 0. The result is NO_WINDOW
// when the table is full or the service refuses, and in both cases the count stays as it was.
u64 wlib_win_create(u64 x, u64 y, u64 w, u64 h, const char* title, u64 type) {
    const u64 i = wlib_win_count();
    if (i >= WLIB_MAX_WINDOWS) return NO_WINDOW;
    u64 buf = 0, buf_bytes = 0;
    std::int64_t fd = -1;
    // A buffer is tried for windows of at least 32 by 16 with shared buffers switched on. At 4
    // bytes per pixel, 640 by 480 needs 1228800 bytes.
    if (g_w.shared_on && w >= 32 && h >= 16 && num_mul_size3(w, h, 4, &buf_bytes)) {
        buf = wlib_shm_alloc(buf_bytes);
        if (buf != 0) fd = wlib_shm_last_fd();
    }
    // The size may have been computed before the allocation failed, so it is cleared to match the
    // missing buffer.
    if (buf == 0) buf_bytes = 0;
    const char* t = title != nullptr ? title : "";
    // The descriptor goes over plus one, since 0 is a valid descriptor but here means "no buffer".
    const kres r = plat::kcall(plat::K_WIN_CREATE, wlib_pack16(x, y), wlib_pack16(w, h),
                               plat::ptr(t), 0, fd >= 0 ? static_cast<u64>(fd) + 1 : 0);
    // Closed whether or not the call succeeded; the pixels remain reachable through the mapping.
    if (fd >= 0) wlib_fd_close(fd);
    if (plat::is_err(r) || r == 0) {
        wlib_unmap(buf, buf_bytes);
        return NO_WINDOW;
    }
    const u64 handle = static_cast<u64>(r);
    // The window can exist without the service having taken the buffer. Drawing into such a
    // mapping would show nothing, so it is released.
    if (buf != 0 && !wlib_os_win_takes_buffer(handle)) {
        wlib_unmap(buf, buf_bytes);
        buf = 0;
        buf_bytes = 0;
    }
    // The slot is counted once the window exists, then cleared so that nothing of an earlier
    // window with this index remains.
    wlib_win_count_set(i + 1);
    for (u64 f = 0; f < WLIB_WIN_FIELDS; ++f) wlib_win_set(i, f, 0);
    // A reused index starts with no damage of the window that had it before.
    for (u64 r4 = 0; r4 < WLIB_DAMAGE_RECTS; ++r4) rect_put(i, r4, Rect{0, 0, 0, 0});
    wlib_win_set(i, WIN_HANDLE, handle);
    wlib_win_set(i, WIN_W, w);
    wlib_win_set(i, WIN_H, h);
    wlib_win_set(i, WIN_TYPE, type);
    wlib_win_set(i, WIN_BUFFER, buf);
    wlib_win_set(i, WIN_BUFFER_SIZE, buf_bytes);
    wlib_win_set(i, WIN_X, x);
    wlib_win_set(i, WIN_Y, y);
    wlib_win_title_store(i, title);
    // Widgets allocated from here on belong to this window.
    wlib_cur_window_set(i);
    // Needs the handle, width and height stored above: without a handle it returns early, and with
    // a zero size it records no damage.
    wlib_damage_all(i);
    wlib_win_trace(i);
    return i;
}

// Creates an application window and then sets its role. Role 1 is not sent. If either setting
// fails the window is destroyed and NO_WINDOW is returned, so the caller has nothing to clean up.
u64 wlib_win_open(u64 x, u64 y, u64 w, u64 h, const char* title, u64 role) {
    const u64 i = wlib_win_create(x, y, w, h, title, WT_APP);
    if (i >= WLIB_MAX_WINDOWS) return NO_WINDOW;
    const u64 handle = wlib_win_handle(i);
    bool failed = set_failed(wlib_os_win_set(handle, plat::S_AFTER_CREATE, 0));
    if (!failed && role != 1) failed = set_failed(wlib_os_win_set(handle, plat::S_ROLE, role));
    if (failed) {
        wlib_win_destroy(i);
        return NO_WINDOW;
    }
    wlib_win_trace(i);
    return i;
}

u64 wlib_popup_open(u64 x, u64 y, u64 w, u64 h, const char* title) {
    const u64 i = wlib_win_create(x, y, w, h, title, WT_TOOLTIP);
    if (i >= WLIB_MAX_WINDOWS) return NO_WINDOW;
    const u64 handle = wlib_win_handle(i);
    bool failed = set_failed(wlib_os_win_set(handle, plat::S_AFTER_CREATE, 0));
    if (!failed) failed = set_failed(wlib_os_win_set(handle, plat::S_ROLE, 6));
    if (failed) {
        // The popup was the last window added, so closing it also gives its index back.
        wlib_win_close(i);
        return NO_WINDOW;
    }
    return i;
}

// Applies to windows created afterwards; existing ones keep the buffer state they have.
void wlib_set_shared_buffers(bool on) {
    g_w.shared_on = on;
}

// Moves the window to a new buffer of w by h pixels. Null means nothing changed and the old
// pointer still holds. On success the old pointer is dead, so a canvas showing it needs
// wlib_canvas_rebind. The old pixels are not copied, and WIN_W and WIN_H are left to the caller.
std::uint32_t* wlib_win_resize_buffer(u64 i, u64 w, u64 h) {
    if (!open_index(i) || wlib_win_get(i, WIN_BUFFER) == 0) return nullptr;
    u64 bytes = 0;
    if (!num_mul_size3(w, h, 4, &bytes)) return nullptr;
    const u64 nb = wlib_shm_alloc(bytes);
    if (nb == 0) return nullptr;
    const std::int64_t fd = wlib_shm_last_fd();
    const bool ok = wlib_os_win_swap_buffer(wlib_win_handle(i), fd);
    wlib_fd_close(fd);
    if (!ok) {
        // The service refused the new buffer: the old one stays mapped and recorded,
        // since the canvas widget and the toolkit still point at it.
        wlib_unmap(nb, bytes);
        return nullptr;
    }
    // The old mapping goes after the service has accepted the new one, and its address and size
    // must be read before the fields are overwritten.
    wlib_unmap(wlib_win_get(i, WIN_BUFFER), wlib_win_get(i, WIN_BUFFER_SIZE));
    wlib_win_set(i, WIN_BUFFER, nb);
    wlib_win_set(i, WIN_BUFFER_SIZE, bytes);
    return reinterpret_cast<std::uint32_t*>(nb);
}

void wlib_win_set_title(u64 i, const char* text) {
    if (i >= WLIB_MAX_WINDOWS) return;
    wlib_win_title_store(i, text);
    wlib_os_win_title(wlib_win_handle(i), text);
}
// Shows or hides the window at the service; the widgets' WF_HIDDEN flags are not changed.
void wlib_win_set_hidden(u64 i, u64 flag) {
    if (!open_index(i)) return;
    wlib_os_win_set(wlib_win_handle(i), plat::S_HIDDEN, flag);
}
void wlib_win_set_flag4(u64 i, u64 flag) {
    if (i >= WLIB_MAX_WINDOWS) return;
    wlib_os_win_set(wlib_win_handle(i), plat::S_FLAG4, flag);
}
bool wlib_win_set_pos(u64 i, u64 x, u64 y) {
    if (!open_index(i)) return false;
    return !plat::is_err(plat::win_set_pos(wlib_win_handle(i), x, y));
}
bool wlib_win_is_active(u64 i) {
    if (!open_index(i)) return false;
    return wlib_os_win_query(wlib_win_handle(i), plat::Q_ACTIVE) == 1;
}

// Ends the window and releases its buffer, so pointers from wlib_win_buffer become invalid.
// Calling it again does nothing, because the handle is then 0. The index stays counted;
// wlib_win_close can give it back.
void wlib_win_destroy(u64 i) {
    if (!open_index(i)) return;
    plat::win_destroy(wlib_win_handle(i));
    wlib_win_set(i, WIN_HANDLE, 0);
    wlib_unmap(wlib_win_get(i, WIN_BUFFER), wlib_win_get(i, WIN_BUFFER_SIZE));
    wlib_win_set(i, WIN_BUFFER, 0);
    wlib_win_set(i, WIN_BUFFER_SIZE, 0);
    // The widgets stay in the table, so they are hidden to keep layout, hit testing and focus
    // traversal from using them, also when a new window gets this index.
    for (u64 wd = 0; wd < wlib_wd_count(); ++wd) {
        if (wlib_wd_get(wd, WD_WINDOW) == i)
            wlib_wd_set(wd, WD_FLAGS, wlib_wd_get(wd, WD_FLAGS) | WF_HIDDEN);
    }
}

// Indices must stay stable for the other windows, so the count drops only for the last one. Of
// windows 0, 1 and 2, closing 1 leaves the count at 3, and closing 2 then makes it 2, with slot 1
// still counted.
void wlib_win_close(u64 i) {
    wlib_win_destroy(i);
    if (i < WLIB_MAX_WINDOWS && i + 1 == wlib_win_count()) wlib_win_count_set(i);
}

// Takes over the position held by the service. Both queries must succeed before either value is
// stored, so a new x is not paired with an old y; an unchanged position returns without a trace
// line.
void wlib_win_refresh_pos(u64 i) {
    if (!open_index(i)) return;
    const u64 h = wlib_win_handle(i);
    const kres x = wlib_os_win_query(h, plat::Q_SCREEN_X);
    const kres y = wlib_os_win_query(h, plat::Q_SCREEN_Y);
    if (plat::is_err(x) || plat::is_err(y)) return;
    const u64 ux = static_cast<u64>(x), uy = static_cast<u64>(y);
    if (ux == wlib_win_get(i, WIN_X) && uy == wlib_win_get(i, WIN_Y)) return;
    wlib_win_set(i, WIN_X, ux);
    wlib_win_set(i, WIN_Y, uy);
    wlib_win_trace(i);
}

// Cuts the title at WLIB_TITLE_MAX bytes and zeroes the rest, including the final byte, so it is
// terminated and keeps nothing of a longer earlier title.
void wlib_win_title_store(u64 i, const char* text) {
    if (i >= WLIB_MAX_WINDOWS) return;
    char* dst = g_w.titles[i];
    u64 n = 0;
    if (text != nullptr) {
        while (n < WLIB_TITLE_MAX && text[n] != 0) {
            dst[n] = text[n];
            ++n;
        }
    }
    for (; n <= WLIB_TITLE_MAX; ++n) dst[n] = 0;
}
const char* wlib_win_title(u64 i) {
    return i < WLIB_MAX_WINDOWS ? g_w.titles[i] : "";
}

u64 wlib_win_handle(u64 i) {
    return wlib_win_get(i, WIN_HANDLE);
}
u64 wlib_win_width(u64 i) {
    return wlib_win_get(i, WIN_W);
}
u64 wlib_win_height(u64 i) {
    return wlib_win_get(i, WIN_H);
}
std::uint32_t* wlib_win_buffer(u64 i) {
    return reinterpret_cast<std::uint32_t*>(wlib_win_get(i, WIN_BUFFER));
}
bool wlib_win_has_shared(u64 i) {
    return open_index(i) && wlib_os_win_takes_buffer(wlib_win_handle(i));
}
u64 wlib_win_x(u64 i) {
    return wlib_win_get(i, WIN_X);
}
u64 wlib_win_y(u64 i) {
    return wlib_win_get(i, WIN_Y);
}
// Screen x of the client area: the stored window x plus the offset the service reports, or plus 2
// when the window is not open or the query fails. wlib_win_client_y does the same with 22.
u64 wlib_win_client_x(u64 i) {
    const u64 x = wlib_win_get(i, WIN_X);
    if (!open_index(i)) return x + 2;
    const kres q = wlib_os_win_query(wlib_win_handle(i), plat::Q_CLIENT_DX);
    return plat::is_err(q) ? x + 2 : x + static_cast<u64>(q);
}
u64 wlib_win_client_y(u64 i) {
    const u64 y = wlib_win_get(i, WIN_Y);
    if (!open_index(i)) return y + 22;
    const kres q = wlib_os_win_query(wlib_win_handle(i), plat::Q_CLIENT_DY);
    return plat::is_err(q) ? y + 22 : y + static_cast<u64>(q);
}
bool wlib_main_open() {
    return g_w.main_open;
}
void wlib_main_closed() {
    g_w.main_open = false;
}
u64 wlib_resize_serial() {
    return g_w.resize_serial;
}
void wlib_resize_serial_add() {
    ++g_w.resize_serial;
}

// Builds the whole line in a local buffer, with p as the write position, and writes it at once.
// The client coordinates query the service, so the early return also saves those calls when
// tracing is off.
void wlib_win_trace(u64 i) {
    if (!wlib_trace_on() || i >= WLIB_MAX_WINDOWS) return;
    char line[WLIB_LINE_CAP];
    u64 p = wlib_line_add(line, 0, "wlib: win id=");
    p = wlib_line_add_dec(line, p, wlib_win_handle(i));
    p = wlib_line_add(line, p, " x=");
    p = wlib_line_add_dec(line, p, wlib_win_x(i));
    p = wlib_line_add(line, p, " y=");
    p = wlib_line_add_dec(line, p, wlib_win_y(i));
    p = wlib_line_add(line, p, " w=");
    p = wlib_line_add_dec(line, p, wlib_win_width(i));
    p = wlib_line_add(line, p, " h=");
    p = wlib_line_add_dec(line, p, wlib_win_height(i));
    p = wlib_line_add(line, p, " cx=");
    p = wlib_line_add_dec(line, p, wlib_win_client_x(i));
    p = wlib_line_add(line, p, " cy=");
    p = wlib_line_add_dec(line, p, wlib_win_client_y(i));
    wlib_line_write(line, p);
}

// Adds a rectangle in window coordinates to a short list. It is merged into a nearby entry if that
// wastes little, else appended, else room is made by joining two old entries. The covered area may
// grow but does not shrink, so no damage is lost.
void wlib_damage_add(u64 i, u64 x0, u64 y0, u64 x1, u64 y1) {
    if (!open_index(i)) return;
    if (x1 <= x0 || y1 <= y0) return;
    const u64 w = wlib_win_width(i), h = wlib_win_height(i);
    // The right and bottom edges are clipped to the window, which can leave the rectangle empty if
    // it began outside; hence the second emptiness test.
    if (x1 > w) x1 = w;
    if (y1 > h) y1 = h;
    if (x1 <= x0 || y1 <= y0) return;
    const Rect nr{x0, y0, x1, y1};
    const u64 an = area(nr);
    u64 n = wlib_win_get(i, WIN_DAMAGE_COUNT);
    if (n > WLIB_DAMAGE_RECTS) n = WLIB_DAMAGE_RECTS;
    // The list capacity serves as "none found", since it is not a valid slot.
    u64 best = WLIB_DAMAGE_RECTS, best_growth = 0;
    for (u64 r = 0; r < n; ++r) {
        const Rect s = rect_at(i, r);
        const u64 as = area(s);
        const u64 u = area(bound(s, nr));
        // Merges only if the joint box is at most 4/3 of the two areas together. Two touching 10
        // by 10 squares give 600 against 800 and qualify; with a gap of 10 between them it is 900
        // against 800, and they stay apart.
        if (3 * u > 4 * (an + as)) continue;
        // Cannot wrap, since the joint box contains s. The entry that grows least takes the new
        // rectangle.
        const u64 growth = u - as;
        if (best == WLIB_DAMAGE_RECTS || growth < best_growth) {
            best = r;
            best_growth = growth;
        }
    }
    if (best != WLIB_DAMAGE_RECTS) {
        rect_put(i, best, bound(rect_at(i, best), nr));
        return;
    }
    if (n < WLIB_DAMAGE_RECTS) {
        rect_put(i, n, nr);
        wlib_win_set(i, WIN_DAMAGE_COUNT, n + 1);
        return;
    }
    // The list is full and no entry is close enough, so the pair whose joint box adds the least
    // extra area is joined. The starting pair 0 and 1 assumes a capacity of at least two.
    u64 bi = 0, bj = 1;
    std::int64_t best_waste = 0;
    bool have = false;
    for (u64 a = 0; a < n; ++a) {
        for (u64 b = a + 1; b < n; ++b) {
            const Rect ra = rect_at(i, a), rb = rect_at(i, b);
            // Signed because overlapping pairs go below zero: 10 by 10 squares shifted by 5 give
            // 150 - 100 - 100 = -50, and such pairs are preferred.
            const std::int64_t waste = static_cast<std::int64_t>(area(bound(ra, rb))) -
                                       static_cast<std::int64_t>(area(ra)) -
                                       static_cast<std::int64_t>(area(rb));
            if (!have || waste < best_waste) {
                have = true;
                best_waste = waste;
                bi = a;
                bj = b;
            }
        }
    }
    // The joined box takes the first slot and the new rectangle the freed second one, so the count
    // stays the same.
    rect_put(i, bi, bound(rect_at(i, bi), rect_at(i, bj)));
    rect_put(i, bj, nr);
}

// Replaces the list with one rectangle covering the window, making earlier entries redundant. A
// window without area gets an empty list.
void wlib_damage_all(u64 i) {
    if (!open_index(i)) return;
    const u64 w = wlib_win_width(i), h = wlib_win_height(i);
    if (w == 0 || h == 0) {
        wlib_win_set(i, WIN_DAMAGE_COUNT, 0);
        return;
    }
    rect_put(i, 0, Rect{0, 0, w, h});
    wlib_win_set(i, WIN_DAMAGE_COUNT, 1);
}

// Damages the rectangle currently stored, so when a widget moves, call it before and after the
// change. A widget without a size adds nothing.
void wlib_damage_widget(u64 widget) {
    if (widget >= MAXWD) return;
    const u64 x = wlib_wd_get(widget, WD_X), y = wlib_wd_get(widget, WD_Y);
    wlib_damage_add(wlib_wd_get(widget, WD_WINDOW), x, y, x + wlib_wd_get(widget, WD_W),
                    y + wlib_wd_get(widget, WD_H));
}

void wlib_canvas_damage(u64 widget) {
    if (widget >= wlib_wd_count()) return;
    wlib_damage_widget(widget);
}

// Takes coordinates relative to the widget and clips them to it before adding its position, so
// neighbours are not damaged. For a widget at 40,60 sized 100 by 50, 90,10 to 200,30 becomes
// 130,70 to 140,90.
void wlib_canvas_damage_rect(u64 widget, u64 x0, u64 y0, u64 x1, u64 y1) {
    if (widget >= wlib_wd_count()) return;
    const u64 wx = wlib_wd_get(widget, WD_X), wy = wlib_wd_get(widget, WD_Y);
    const u64 ww = wlib_wd_get(widget, WD_W), wh = wlib_wd_get(widget, WD_H);
    if (x1 > ww) x1 = ww;
    if (y1 > wh) y1 = wh;
    if (x1 <= x0 || y1 <= y0) return;
    wlib_damage_add(wlib_wd_get(widget, WD_WINDOW), wx + x0, wy + y0, wx + x1, wy + y1);
}

u64 wlib_damage_count(u64 i) {
    return wlib_win_get(i, WIN_DAMAGE_COUNT);
}

// Resets the bookkeeping alone: shared buffers are off, the main window counts as open and the
// titles are blank. Windows, mappings and descriptors are not released, so destroy the windows
// first.
void wlib_win_reset_state() {
    g_w = WinState{};
}
