// Display and window service. Windows keep a shared pixel buffer (a real memory-file
// mapping) and an on-screen surface that changes only through present and strip
// copies, so a capture shows what was presented. Policies: new and shown windows
// become active, hiding deactivates, activating shows, popups never hold the focus,
// queries 12/14 give the taskbar's top edge, a lone ESC ends its event batch. One
// compositor draws the desktop (taskbar, Start, windows) for captures and for the
// visible front-end, which is handed the rectangles that changed.
#include "platform/window.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/display.h"
#include "platform/sim/state.h"

namespace plat::sim::detail {

namespace {

// Hidden windows count towards this limit and destroying one frees its place. At the limit
// do_create answers AGAIN without using up a handle.
constexpr std::size_t MAX_WINDOWS = 64;
// This bounds each window's queue separately. win_queue silently drops what comes after the limit,
// so the oldest input survives.
constexpr std::size_t MAX_EVENTS = 4096;
constexpr kword ROLE_POPUP = 6;
constexpr std::uint32_t DESKTOP_BG = 0x002E3A48, TASKBAR_BG = 0x00191D23;
constexpr std::uint32_t START_BG = 0x002B3340, START_MARK = 0x004CC2FF;

// A window counts as ordinary until S_ROLE names this role, so a future popup may already hold the
// focus by then; do_set hands it back.
bool popup(const Win& w) {
    return w.role_set && w.role == ROLE_POPUP;
}

// Key, resize, close and accessibility events are not matched here, so do_event still delivers
// those to a hidden window.
bool pointer_event(std::uint64_t type) {
    return type == EV_BUTTON_DOWN || type == EV_BUTTON_UP || type == EV_MOVE || type == EV_WHEEL ||
           type == EV_HWHEEL;
}

// The window's client area changed on the desktop (shown, hidden, moved, raised).
void damage_win(State& s, const Win& w) {
    // Because hidden windows are skipped, a caller that hides a window must call this before
    // setting the flag, and one that shows it must call this after clearing it. A move needs a
    // call on both sides, for the old place and the new.
    if (!w.hidden) desktop_damage(s, win_client_x(s, w), win_client_y(s, w), w.w, w.h);
}

// The single default head is built anew on each call, so it follows the screen size after
// set_display without further bookkeeping.
std::vector<Head> heads_of(const State& s) {
    if (s.heads_follow_screen || s.heads.empty()) {
        return {Head{0, 0, s.screen_w, s.screen_h, 1}};
    }
    return s.heads;
}

// Win has no destructor, so this must run before an entry is erased or its buffer replaced. The
// fields are reset so that a second call finds nothing to release.
void release_buffer(Win& w) {
    if (w.buf != nullptr) ::munmap(w.buf, w.buf_bytes);
    if (w.buf_fd >= 0) ::close(w.buf_fd);
    w.buf = nullptr;
    w.buf_fd = -1;
    w.buf_bytes = 0;
    w.buf_w = w.buf_h = 0;
}

// Takes the kernel's own reference to a memory file holding at least bw x bh pixels.
bool attach_buffer(State& s, Win& w, kword fdw, std::uint32_t bw, std::uint32_t bh) {
    // The descriptor comes from the program as a full word; a larger value would be cut to some
    // other number by the cast below.
    if (fdw > 0x7FFFFFFF) return false;
    const int fd = static_cast<int>(fdw);
    // The number must be a memory file and also be registered as the program's own, so descriptors
    // the simulator holds for itself are refused.
    if (!is_memfd(fd) || s.fds.count(fd) == 0) return false;
    const std::size_t bytes = static_cast<std::size_t>(bw) * bh * 4;
    struct stat st;
    // Reading a mapping beyond the end of its file raises SIGBUS, so the file must already hold
    // the whole picture: 1280 x 800 needs 4,096,000 bytes.
    if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(bytes)) return false;
    // A separate descriptor lets the program close its own while the window keeps the buffer. It
    // is not entered in s.fds, and release_buffer closes it.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return false;
    // MAP_SHARED makes the program's later drawing visible here without another hand-over, and the
    // service itself only reads the pixels.
    void* p = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, own, 0);
    if (p == MAP_FAILED) {
        ::close(own);
        return false;
    }
    // The old buffer goes only once the new mapping stands, so a failure above leaves the window
    // as it was and the caller decides what to do with the old one.
    release_buffer(w);
    w.buf_fd = own;
    w.buf = static_cast<std::uint32_t*>(p);
    w.buf_bytes = bytes;
    w.buf_w = bw;
    w.buf_h = bh;
    return true;
}

// Tells the present hooks what a present or strip copy covered.
void run_hooks(State& s, kword h, int x, int y, int w, int hh) {
    if (s.present_hooks.empty() || Kernel::current() == nullptr) return;
    // The loop walks a copy, since a hook that registers another one would otherwise change the
    // vector during the walk.
    auto hooks = s.present_hooks;
    for (auto& f : hooks) f(*Kernel::current(), h, x, y, w, hh);
}

// This serves strip copies. do_present sends finer damage of its own and calls run_hooks directly.
// The hooks run for a hidden window too, while the desktop's damage does not grow.
void notify(State& s, kword h, int x, int y, int w, int hh) {
    if (const Win* win = win_find(s, h); win != nullptr && !win->hidden) {
        desktop_damage(s, win_client_x(s, *win) + x, win_client_y(s, *win) + y, w, hh);
    }
    run_hooks(s, h, x, y, w, hh);
}

// The first value sits in the upper half: 0x0050001E gives 80 and 30. Bits above the low 32 are
// ignored, and both results lie in 0 to 65535, so a position passed this way cannot be negative.
void unpack16(kword v, std::uint32_t* hi, std::uint32_t* lo) {
    *hi = static_cast<std::uint32_t>((v >> 16) & 0xFFFF);
    *lo = static_cast<std::uint32_t>(v & 0xFFFF);
}

void make_active(State& s, Win& w) {
    if (popup(w)) return;
    w.hidden = false;
    // The previous holder is recorded only on a real change; otherwise activating the same window
    // twice would make it its own predecessor and do_set could not hand the focus back.
    if (s.active != w.handle) {
        s.prev_active = s.active;
        s.active = w.handle;
    }
    // The window is raised even when it was active already. The counter only grows, so no two
    // windows share a z value and the stacking order is definite.
    w.z = ++s.z_counter;
    damage_win(s, w);
}

kres do_display(State& s, const kword* a) {
    const auto heads = heads_of(s);
    switch (a[0]) {
        case DISP_WIDTH:
            return s.screen_w;
        case DISP_HEIGHT:
            return s.screen_h;
        case DISP_SCALE:
            return s.scale;
        case DISP_HEAD_COUNT:
            return static_cast<kres>(heads.size());
        case DISP_HEAD_FIELD: {
            if (a[1] >= heads.size()) return e::INVAL;
            const Head& hd = heads[a[1]];
            switch (a[2]) {
                case HEAD_X:
                    return hd.x;
                case HEAD_Y:
                    return hd.y;
                case HEAD_W:
                    return hd.w;
                case HEAD_H:
                    return hd.h;
                case HEAD_VALID:
                    return hd.valid;
                default:
                    return e::INVAL;
            }
        }
        case DISP_HEAD:
            // The second word selects the action: 1 stores a head index after checking it against
            // the present list, 0 reads the stored one back.
            if (a[1] == 1) {
                if (a[2] >= heads.size()) return e::INVAL;
                s.current_head = static_cast<std::uint32_t>(a[2]);
                return 0;
            }
            if (a[1] == 0) return s.current_head;
            return e::INVAL;
        default:
            return e::INVAL;
    }
}

// The words are position, size, title address (0 for none) and, in a[4], the buffer's descriptor
// plus one; a[3] is not read. Everything that can refuse the call comes before the handle is taken
// and the window stored.
kres do_create(State& s, const kword* a) {
    Win w;
    std::uint32_t x, y;
    unpack16(a[0], &x, &y);
    unpack16(a[1], &w.w, &w.h);
    if (w.w == 0 || w.h == 0) return e::INVAL;
    if (a[2] != 0 && !mem_cstr(a[2], 1023, &w.title)) return e::FAULT;
    s.note = w.title;
    if (s.wins.size() >= MAX_WINDOWS) return e::AGAIN;
    w.x = x;
    w.y = y;
    w.handle = s.next_handle++;
    w.surface.assign(static_cast<std::size_t>(w.w) * w.h, 0);
    // The descriptor is passed plus one so that 0 can mean no buffer. A refused buffer does not
    // fail the creation: the window starts without one, Q_SHARED_OK then answers 0, and strip
    // copies still work.
    if (a[4] != 0 && s.shared_ok) attach_buffer(s, w, a[4] - 1, w.w, w.h);
    w.z = ++s.z_counter;
    // Growing the vector may move all windows, so a Win pointer obtained earlier must not be used
    // past this point. The new entry is reached through back(), as the local one has been moved
    // from.
    s.wins.push_back(std::move(w));
    Win& nw = s.wins.back();
    damage_win(s, nw);
    if (s.cfg.focus_new_windows) make_active(s, nw);
    return static_cast<kres>(nw.handle);
}

// The program calls this repeatedly: 1 means one event was written to the address in a[1], 0 means
// the batch is over. The next call after a 0 opens a new batch.
kres do_event(State& s, const kword* a) {
    const kword h = a[0];
    Win* w = win_find(s, h);
    if (w == nullptr) return e::BADF;
    if (!w->in_batch) {
        bool any = false;
        for (const auto& o : s.wins) any = any || o.polled;
        // A step begins when no window has been polled yet or this one comes round again. With
        // windows A and B, polling A starts a step, B joins it, and the next batch of A starts
        // another.
        if (w->polled || !any) {
            for (auto& o : s.wins) o.polled = false;
            step_begin(s);
            // What runs at a step may create or destroy windows, which moves or removes entries of
            // s.wins, so the pointer is looked up again.
            w = win_find(s, h);
            if (w == nullptr) return e::BADF;
        }
        w->polled = true;
        w->in_batch = true;
    }
    // Pointer input reaches only a shown window: what was queued before it hid is dropped.
    while (w->hidden && !w->events.empty() && pointer_event(w->events.front().type)) {
        w->events.pop_front();
    }
    // A pending break ends the batch even with events still queued; they wait for the next batch.
    // Both flags are cleared together so that the following call starts afresh.
    if (w->batch_break || w->events.empty()) {
        w->batch_break = false;
        w->in_batch = false;
        return 0;
    }
    const Ev ev = w->events.front();
    const WlibOsEvent rec{ev.type, ev.payload};
    // The event leaves the queue only after it was written, so a bad address does not lose it.
    if (!mem_write(a[1], &rec, sizeof rec)) return e::FAULT;
    // The call log shows what was delivered: "ev <type> <a> <b> <c>".
    s.note = "ev " + std::to_string(ev.type) + " " + std::to_string(ev_a(ev.payload)) + " " +
             std::to_string(ev_b(ev.payload)) + " " + std::to_string(ev_c(ev.payload));
    w->events.pop_front();
    // The flagged event itself is still delivered. The break takes effect on the next call, which
    // answers 0 and so separates a lone ESC from the bytes after it.
    if (ev.end_batch) w->batch_break = true;
    return 1;
}

kres do_query(State& s, const kword* a) {
    Win* w = win_find(s, a[0]);
    if (w == nullptr) return e::BADF;
    switch (a[1]) {
        case Q_SCREEN_X:
            return w->x;
        case Q_SCREEN_Y:
            return w->y;
        case Q_A11Y_VALUE:
            return static_cast<kres>(w->role);
        case Q_ACTIVE:
            return s.active == w->handle ? 1 : 0;
        case Q_CARET_VISIBLE:
            return static_cast<kres>(s.cfg.caret_forced);
        case Q_KEEP_Y:
            return 0;
        // With a screen 800 high and a taskbar of 40 units this is 760 at scale 1 and 720 at scale
        // 2. A taskbar as tall as the screen or taller gives 0.
        case Q_KEEP_H: {
            const std::uint32_t t = taskbar_px(s);
            return t < s.screen_h ? s.screen_h - t : 0;
        }
        case Q_CLIENT_DX:
            return s.cfg.client_dx;
        case Q_CLIENT_DY:
            return s.cfg.client_dy;
        // This tells about the window's own buffer, not the service's general setting: after
        // drop_buffers it stays 1 until a swap is refused.
        case Q_SHARED_OK:
            return w->buf != nullptr ? 1 : 0;
        default:
            return e::INVAL;
    }
}

kres do_set(State& s, const kword* a) {
    Win* w = win_find(s, a[0]);
    if (w == nullptr) return e::BADF;
    const kword v = a[2];
    switch (a[1]) {
        case S_ROLE:
            w->role = v;
            w->role_set = true;
            damage_win(s, *w);  // popups show above every other window
            // A window created while A is active takes the focus and leaves A in prev_active. When
            // it then becomes a popup, A gets the focus back.
            if (popup(*w) && s.active == w->handle) {
                // A popup never keeps the focus: it goes back to whoever had it.
                Win* prev = win_find(s, s.prev_active);
                // The previous holder may have been destroyed, hidden or made a popup in the
                // meantime; then nobody has the focus.
                s.active = (prev != nullptr && !prev->hidden && !popup(*prev)) ? prev->handle : 0;
            }
            return 0;
        case S_HIDDEN:
            if (v != 0) {
                // The area must be marked while the window still counts as shown, because
                // damage_win ignores hidden ones.
                damage_win(s, *w);
                w->hidden = true;
                // Hiding does not hand the focus to another window; it stays empty until one is
                // activated.
                if (s.active == w->handle) s.active = 0;
            } else if (w->hidden) {
                // Only a change from hidden to shown gets here, so showing a visible window again
                // neither raises it nor moves the focus.
                w->hidden = false;
                damage_win(s, *w);
                if (s.cfg.focus_new_windows) make_active(s, *w);
            }
            return 0;
        case S_AFTER_CREATE:
            w->s2 = v;
            return 0;
        case S_FLAG4:
            w->s4 = v;
            return 0;
        case S_POSITION:
            damage_win(s, *w);
            // Here x is the low half and y the high half, each a signed 32-bit number, so a window
            // can lie partly off the screen: a low half of 0xFFFFFFF6 means -10.
            w->x = static_cast<std::int32_t>(v & 0xFFFFFFFFull);
            w->y = static_cast<std::int32_t>(v >> 32);
            damage_win(s, *w);
            return 0;
        default:
            return e::INVAL;
    }
}

kres do_title(State& s, const kword* a) {
    Win* w = win_find(s, a[0]);
    if (w == nullptr) return e::BADF;
    const kword n = a[2];
    if (n == 0 || n > 4096) return e::INVAL;
    std::string text(n, '\0');
    if (!mem_read(text.data(), a[1], n)) return e::FAULT;
    if (text[n - 1] != '\0') return e::INVAL;  // the length counts the terminating NUL
    // Going through c_str cuts the title at its first NUL, should the text contain one before the
    // last byte.
    w->title = text.c_str();
    s.note = w->title;
    return 0;
}

kres do_swap(State& s, const kword* a) {
    Win* w = win_find(s, a[0]);
    if (w == nullptr) return e::BADF;
    // The buffer is checked against the window's present size, so after a resize the program hands
    // over one that is large enough. On refusal the old buffer is given up too, and presents
    // answer INVAL until a swap succeeds.
    if (!s.shared_ok || !attach_buffer(s, *w, a[1], w->w, w->h)) {
        release_buffer(*w);
        return e::INVAL;
    }
    return 0;
}

// Clips (x, y, cw, ch) to [0, w) x [0, h); false when nothing is left.
bool clip(std::uint32_t w, std::uint32_t h, std::uint32_t* x, std::uint32_t* y, std::uint32_t* cw,
          std::uint32_t* ch) {
    // The origin is tested first because the unsigned subtractions below would wrap for an origin
    // outside. With w 100, x 90 and cw 20 the width becomes 10; the origin itself never changes.
    if (*x >= w || *y >= h || *cw == 0 || *ch == 0) return false;
    *cw = std::min(*cw, w - *x);
    *ch = std::min(*ch, h - *y);
    return true;
}

kres do_present(State& s, const kword* a) {
    Win* w = win_find(s, a[0]);
    if (w == nullptr) return e::BADF;
    // Without a buffer there is nothing to copy, and the call is not counted. A present that is
    // clipped away entirely is counted.
    if (w->buf == nullptr) return e::INVAL;
    std::uint32_t x, y, cw, ch;
    unpack16(a[1], &x, &y);
    unpack16(a[2], &cw, &ch);
    ++w->presents;
    // Clipped to the geometry recorded with the buffer and to the window.
    if (!clip(std::min(w->buf_w, w->w), std::min(w->buf_h, w->h), &x, &y, &cw, &ch)) return 0;
    // Rows are compared as they are copied: the desktop's damage gets only what changed.
    // Each run of changed rows spans its leftmost to its rightmost changed pixel; runs
    // close to each other are sent as one, where their common bounds add at most a
    // quarter to them (a list that changes almost everywhere goes as one rectangle, a
    // caret and a row far apart as two).
    const bool shown = !w->hidden;
    const std::int64_t ox = win_client_x(s, *w), oy = win_client_y(s, *w);
    // Changed rows pass through two stages: a run gathers neighbouring changed rows, and `held`
    // gathers finished runs until one lies too far away. Only then is `held` sent and replaced.
    std::uint32_t run_y = 0, run_lo = 0, run_hi = 0;
    bool in_run = false;
    Rect held{0, 0, 0, 0};
    std::int64_t held_px = 0;  // the changed runs' own pixels inside `held`
    // A hidden window's surface is still updated by a present, but nothing on the desktop changes,
    // so no damage is recorded.
    const auto send_held = [&] {
        if (held.w > 0 && shown) desktop_damage(s, ox + held.x, oy + held.y, held.w, held.h);
    };
    // The argument is the first row after the run, so the run's height is row - run_y. Calling
    // this with no open run does nothing.
    const auto end_run = [&](std::uint32_t row) {
        if (!in_run) return;
        in_run = false;
        const Rect run{run_lo, run_y, run_hi - run_lo, row - run_y};
        const std::int64_t run_px = run.w * run.h;
        if (held.w > 0) {
            const std::int64_t bx = std::min(held.x, run.x);
            const std::int64_t bw = std::max(held.x + held.w, run.x + run.w) - bx;
            // Rows are visited from top to bottom, so the new run lies below `held` and its lower
            // edge is that of the union.
            const std::int64_t bh = run.y + run.h - held.y;
            // A 2 x 20 caret at (10, 0) and a 400 x 20 row at (0, 300) have 8,040 pixels together
            // but bounds of 400 x 320, or 128,000. The limit is 10,050 + 1,024, so they are sent
            // apart.
            if (bw * bh <= (held_px + run_px) * 5 / 4 + DAMAGE_SLACK) {
                held = Rect{bx, held.y, bw, bh};
                held_px += run_px;
                return;
            }
            send_held();
        }
        held = run;
        held_px = run_px;
    };
    for (std::uint32_t r = 0; r < ch; ++r) {
        // Surface rows are w->w pixels apart and buffer rows buf_w. The two differ between a
        // resize that changes the width and the next accepted buffer, so neither may stand in for
        // the other.
        std::uint32_t* dst = &w->surface[static_cast<std::size_t>(y + r) * w->w + x];
        const std::uint32_t* src = &w->buf[static_cast<std::size_t>(y + r) * w->buf_w + x];
        if (std::memcmp(dst, src, cw * 4u) == 0) {
            end_run(y + r);
            continue;
        }
        // The changed span: unchanged pixels at both ends skipped 16 at a time, then one
        // by one.
        std::uint32_t lo = 0, hi = cw;
        while (lo + 16 <= cw && std::memcmp(dst + lo, src + lo, 64) == 0) lo += 16;
        while (lo < cw && dst[lo] == src[lo]) ++lo;
        while (hi >= lo + 16 && std::memcmp(dst + hi - 16, src + hi - 16, 64) == 0) hi -= 16;
        while (hi > lo && dst[hi - 1] == src[hi - 1]) --hi;
        if (lo == hi) {  // the buffer is shared: it may have changed since the compare
            end_run(y + r);
            continue;
        }
        // With cw 100 and pixels 20 to 29 changed, lo goes to 16 and then 20, hi goes down to 36
        // and then 30, and 40 bytes are copied.
        std::memcpy(dst + lo, src + lo, (hi - lo) * 4u);
        if (!in_run) {
            in_run = true;
            run_y = y + r;
            run_lo = x + lo;
            run_hi = x + hi;
        } else {
            run_lo = std::min(run_lo, x + lo);
            run_hi = std::max(run_hi, x + hi);
        }
    }
    // A run that reaches the last row has met no unchanged row to close it, so it is closed here,
    // before the final send.
    end_run(y + ch);
    send_held();
    // The hooks get the whole clipped rectangle, not just the changed part, and they run even when
    // no pixel differed.
    run_hooks(s, w->handle, static_cast<int>(x), static_cast<int>(y), static_cast<int>(cw),
              static_cast<int>(ch));
    return 0;
}

kres do_blit(State& s, const kword* a) {
    Win* w = win_find(s, a[0]);
    if (w == nullptr) return e::BADF;
    std::uint32_t x, y, cols, rows;
    unpack16(a[1], &x, &y);
    unpack16(a[2], &cols, &rows);
    const kword src = a[3], row_px = a[4];
    ++w->blits;
    std::uint32_t cx = x, cy = y, cw = cols, ch = rows;
    if (!clip(w->w, w->h, &cx, &cy, &cw, &ch)) return 0;
    for (std::uint32_t r = 0; r < ch; ++r) {
        // Rows in the program's memory are row_px pixels apart, four bytes each: with row_px 100,
        // row 2 starts 800 bytes after the source address. Clipping the width therefore does not
        // disturb the later rows.
        const kword from = src + ((static_cast<kword>(r) * row_px) + (cx - x)) * 4;
        if (!mem_read(&w->surface[static_cast<std::size_t>(cy + r) * w->w + cx], from, cw * 4u)) {
            return e::FAULT;
        }
    }
    notify(s, w->handle, static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(cw),
           static_cast<int>(ch));
    return 0;
}

kres do_destroy(State& s, const kword* a) {
    for (auto it = s.wins.begin(); it != s.wins.end(); ++it) {
        if (it->handle != a[0]) continue;
        if (s.active == it->handle) s.active = 0;
        // The area is marked and the buffer released while the entry still exists; erasing then
        // shifts the later windows, so pointers to them no longer hold.
        damage_win(s, *it);
        release_buffer(*it);
        s.wins.erase(it);
        return 0;
    }
    return e::BADF;
}

// A given handle must exist; there is no falling back to another window. Handle 0 takes the active
// window unless that is a popup, and otherwise the first ordinary window, even a hidden one.
Win* target(State& s, kword h) {
    if (h != 0) return win_find(s, h);
    Win* a = win_find(s, s.active);
    if (a != nullptr && !popup(*a)) return a;
    return win_app(s);
}

}  // namespace

// The byte sequence the key decoder expects for a key.
std::string key_seq(Key k) {
    // Of these sequences only the one for Esc ends in the ESC byte, so key_bytes marks no other
    // key as a lone ESC.
    switch (k) {
        case Key::Enter:
            return "\r";
        case Key::Esc:
            return "\x1b";
        case Key::Up:
            return "\x1b[A";
        case Key::Down:
            return "\x1b[B";
        case Key::Right:
            return "\x1b[C";
        case Key::Left:
            return "\x1b[D";
        case Key::Home:
            return "\x1b[H";
        case Key::End:
            return "\x1b[F";
        case Key::Del:
            return "\x1b[3~";
        case Key::PageUp:
            return "\x1b[5~";
        case Key::PageDown:
            return "\x1b[6~";
        case Key::Bs:
            return "\x7f";
        case Key::Tab:
            return "\t";
        case Key::ShiftTab:
            return "\x1b[Z";
        case Key::CtrlA:
            return "\x01";
        case Key::CtrlC:
            return "\x03";
        case Key::CtrlX:
            return "\x18";
        case Key::CtrlV:
            return "\x16";
    }
    return "";
}

Win* win_find(State& s, kword h) {
    // Handle 0 stands for no window, so looking up an empty s.active or prev_active gives null.
    if (h == 0) return nullptr;
    for (auto& w : s.wins) {
        if (w.handle == h) return &w;
    }
    return nullptr;
}

Win* win_app(State& s) {
    for (auto& w : s.wins) {
        if (!popup(w)) return &w;
    }
    return nullptr;
}

void win_reset(State& s) {
    for (auto& w : s.wins) release_buffer(w);
    s.wins.clear();
}

void win_queue(State& s, kword h, Ev ev) {
    Win* w = target(s, h);
    if (w == nullptr || w->events.size() >= MAX_EVENTS) return;
    w->events.push_back(ev);
}

void win_set_active(State& s, kword h, bool on) {
    // Handle 0 means the first ordinary window here, not the active one as in target. A popup
    // passed by handle is left as it is by make_active.
    Win* w = h == 0 ? win_app(s) : win_find(s, h);
    if (w == nullptr) {
        if (!on) s.active = 0;
        return;
    }
    if (on) {
        make_active(s, *w);
    } else if (s.active == w->handle) {
        s.active = 0;
    }
}

void win_resize(State& s, kword h, std::uint32_t nw, std::uint32_t nh) {
    Win* w = target(s, h);
    if (w == nullptr || nw == 0 || nh == 0 || nw > 0xFFFF || nh > 0xFFFF) return;
    std::vector<std::uint32_t> surf(static_cast<std::size_t>(nw) * nh, 0);
    // The shared top left part is kept and the rest is 0: going from 800 x 600 to 1000 x 500 keeps
    // 800 x 500 pixels.
    for (std::uint32_t y = 0; y < std::min(nh, w->h); ++y) {
        std::memcpy(&surf[static_cast<std::size_t>(y) * nw],
                    &w->surface[static_cast<std::size_t>(y) * w->w], std::min(nw, w->w) * 4u);
    }
    // The old area is marked before the size changes and the new one after, so that a shrinking
    // window uncovers what lay beneath it.
    damage_win(s, *w);
    w->surface.swap(surf);
    w->w = nw;
    w->h = nh;
    damage_win(s, *w);
    // The shared buffer keeps its old geometry. Until the program answers this event with a new
    // one, do_present clips to the smaller of the two sizes.
    win_queue(s, w->handle, Ev{EV_RESIZE, ev_payload(nw, nh, 0), false});
}

void win_close_all(State& s) {
    // This only asks: the windows stay in the list until the program destroys them.
    for (auto& w : s.wins) win_queue(s, w.handle, Ev{EV_CLOSE, 0, false});
}

std::uint32_t taskbar_px(State& s) {
    std::uint32_t units = s.cfg.taskbar_h;
    if (units == 0) {
        units = 40;
        const int fd = root_open(s, "/etc/taskbar.conf", O_RDONLY, 0);
        if (fd >= 0) {
            char buf[1024] = {};
            const ssize_t n = ::read(fd, buf, sizeof buf - 1);
            ::close(fd);
            // The buffer is zero-filled and one byte is left unread, so the text always ends in a
            // NUL. Each line is looked at, and the last acceptable height= wins.
            for (const char* p = buf; n > 0 && p != nullptr && *p != 0;) {
                if (std::strncmp(p, "height=", 7) == 0) {
                    std::uint32_t v = 0;
                    bool digits = false;
                    // The bound on v stops the number before it can overflow: for height=12345 it
                    // ends at 1234, which the range check below rejects.
                    for (const char* q = p + 7; *q >= '0' && *q <= '9' && v < 1000; ++q) {
                        v = v * 10 + static_cast<std::uint32_t>(*q - '0');
                        digits = true;
                    }
                    if (digits && v > 0 && v < 400) units = v;
                }
                p = std::strchr(p, '\n');
                if (p != nullptr) ++p;
            }
        }
    }
    // Both the configured height and the one from the file are in design units, so 48 at scale 2
    // gives 96 pixels. A scale of 0 counts as 1.
    return units * std::max<std::uint32_t>(1, s.scale);
}

Rect start_button(State& s) {
    // The button is a square as high as the taskbar in the lower left corner, at (0, 760) with
    // side 40 on a screen 800 high. Its side is limited so that it cannot rise above the screen.
    const std::int64_t t = std::min<std::int64_t>(taskbar_px(s), s.screen_h);
    return Rect{0, static_cast<std::int64_t>(s.screen_h) - t, t, t};
}

std::int64_t win_client_x(const State& s, const Win& w) {
    return w.x + s.cfg.client_dx;
}
std::int64_t win_client_y(const State& s, const Win& w) {
    return w.y + s.cfg.client_dy;
}

Win* win_at(State& s, std::int64_t x, std::int64_t y) {
    Win* best = nullptr;
    for (auto& w : s.wins) {
        if (w.hidden) continue;
        const std::int64_t cx = win_client_x(s, w), cy = win_client_y(s, w);
        // The right and bottom edges are exclusive, so a point on the border of two adjoining
        // windows belongs to only one.
        if (x < cx || y < cy || x >= cx + w.w || y >= cy + w.h) continue;
        // The compositor's order: popups above every other window, then by z.
        if (best == nullptr || (popup(w) && !popup(*best)) ||
            (popup(w) == popup(*best) && w.z > best->z)) {
            best = &w;
        }
    }
    return best;
}

void desktop_damage(State& s, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    const std::int64_t x0 = std::max<std::int64_t>(x, 0), y0 = std::max<std::int64_t>(y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(x + w, s.screen_w);
    const std::int64_t y1 = std::min<std::int64_t>(y + h, s.screen_h);
    if (w <= 0 || h <= 0 || x0 >= x1 || y0 >= y1) return;
    Rect r{x0, y0, x1 - x0, y1 - y0};
    const auto area = [](const Rect& a) { return a.w * a.h; };
    const auto bounds = [](const Rect& a, const Rect& b) {
        const std::int64_t bx = std::min(a.x, b.x), by = std::min(a.y, b.y);
        return Rect{bx, by, std::max(a.x + a.w, b.x + b.w) - bx,
                    std::max(a.y + a.h, b.y + b.h) - by};
    };
    for (;;) {
        // One rectangle for two whose bounds add at most DAMAGE_SLACK pixels to them (an
        // overlap counts against that): sending a few pixels more costs less than another
        // request. The merged one is checked against the others again.
        for (std::size_t i = 0; i < s.damage.size();) {
            const Rect u = bounds(s.damage[i], r);
            // Two 10 x 10 squares at x 0 and 100 have bounds of 1,100 pixels, within 200 + 1,024,
            // and become one. Two 100 x 100 squares at x 0 and 200 need 30,000 against 21,024 and
            // stay apart.
            if (area(u) <= area(s.damage[i]) + area(r) + DAMAGE_SLACK) {
                r = u;
                s.damage.erase(s.damage.begin() + static_cast<std::ptrdiff_t>(i));
                // The grown rectangle may now be worth merging with one that was passed over
                // before, so the search restarts.
                i = 0;
            } else {
                ++i;
            }
        }
        if (s.damage.size() < DAMAGE_RECTS) break;
        // A full list takes the new one into the rectangle it grows least.
        std::size_t best = 0;
        for (std::size_t i = 1; i < s.damage.size(); ++i) {
            if (area(bounds(s.damage[i], r)) - area(s.damage[i]) <
                area(bounds(s.damage[best], r)) - area(s.damage[best])) {
                best = i;
            }
        }
        r = bounds(s.damage[best], r);
        // Taking the chosen entry out leaves room for the result, so the next round ends in the
        // push below and the list never exceeds DAMAGE_RECTS. That round first tries the enlarged
        // rectangle against the rest.
        s.damage.erase(s.damage.begin() + static_cast<std::ptrdiff_t>(best));
    }
    s.damage.push_back(r);
}

void desktop_damage_all(State& s) {
    // The full-screen rectangle swallows every pending one inside the screen, since their common
    // bounds are no larger than the screen itself.
    desktop_damage(s, 0, 0, s.screen_w, s.screen_h);
}

namespace {

// The desktop under the windows: the background, the taskbar, Start and its mark.
void compose_background(State& s, std::uint32_t x0, std::uint32_t y0, std::uint32_t cw,
                        std::uint32_t ch, std::uint32_t* dst, std::size_t stride) {
    const std::uint32_t x1 = x0 + cw, y1 = y0 + ch;
    const std::uint32_t t = taskbar_px(s);
    const std::uint32_t bar_top = t < s.screen_h ? s.screen_h - t : 0;
    const Rect sb = start_button(s);
    // The Start button: four tiles in a square, a third of the button wide.
    const std::int64_t mark = sb.w / 3, gap = std::max<std::int64_t>(1, sb.w / 20);
    const std::int64_t mx = sb.x + (sb.w - mark) / 2, my = sb.y + (sb.h - mark) / 2;
    // For a button of 40 pixels the mark is 13, the gap 2 and each tile 5. The tiles cover offsets
    // 0 to 4 and 8 to 12, the rounding going into the space between them.
    const std::int64_t half = (mark - gap) / 2;
    // Row by row in runs: the background, Start over it from the left edge, its mark's
    // two tiles in the mark's rows.
    const std::int64_t start_end = std::min<std::int64_t>(sb.x + sb.w, x1);
    for (std::uint32_t y = y0; y < y1; ++y) {
        std::uint32_t* row = dst + static_cast<std::size_t>(y - y0) * stride;
        // Clamping to x0 and start_end lets the callers pass the mark's full extent for any
        // rectangle. When the rectangle lies right of the button, the range is empty and nothing
        // is written.
        const auto fill = [&](std::int64_t a, std::int64_t b, std::uint32_t c) {
            a = std::max<std::int64_t>(a, x0);
            b = std::min<std::int64_t>(b, start_end);
            if (a < b) std::fill(row + (a - x0), row + (b - x0), c);
        };
        std::fill(row, row + cw, y < bar_top ? DESKTOP_BG : TASKBAR_BG);
        if (y < sb.y) continue;
        fill(x0, start_end, START_BG);
        const std::int64_t dy = y - my;
        if (dy >= 0 && dy < mark && (dy < half || dy >= mark - half)) {
            fill(mx, mx + std::min(half, mark), START_MARK);
            fill(mx + std::max<std::int64_t>(mark - half, 0), mx + mark, START_MARK);
        }
    }
}

}  // namespace

void desktop_compose(const State& cs, std::uint32_t x0, std::uint32_t y0, std::uint32_t cw,
                     std::uint32_t ch, std::uint32_t* dst, std::size_t stride) {
    State& s = const_cast<State&>(cs);  // the taskbar height reads the root's file
    const std::uint32_t x1 = x0 + cw, y1 = y0 + ch;
    std::vector<const Win*> order;
    for (const auto& w : s.wins) {
        if (!w.hidden) order.push_back(&w);
    }
    // Creation and activation order, popups above every other window.
    std::sort(order.begin(), order.end(), [](const Win* a, const Win* b) {
        // When just one of the two is a popup, the other sorts first and is thus drawn beneath it.
        if (popup(*a) != popup(*b)) return popup(*b);
        return a->z < b->z;
    });
    // Windows are opaque here: below the topmost one that covers the whole rectangle (as
    // a present's rectangle is covered by its window) nothing shows.
    std::size_t first = 0;
    bool covered = false;
    // The search runs from the topmost window down and stops at the first that covers the
    // rectangle; drawing then starts with it. Partly covering windows above it are still drawn
    // over it.
    for (std::size_t i = order.size(); i-- > 0 && !covered;) {
        const std::int64_t ox = win_client_x(s, *order[i]), oy = win_client_y(s, *order[i]);
        covered = ox <= x0 && oy <= y0 && ox + order[i]->w >= x1 && oy + order[i]->h >= y1;
        first = i;
    }
    // Either a covering window or the background fills the whole rectangle, so dst needs no
    // clearing beforehand.
    if (!covered) {
        first = 0;
        compose_background(s, x0, y0, cw, ch, dst, stride);
    }
    for (std::size_t i = first; i < order.size(); ++i) {
        const Win* w = order[i];
        const std::int64_t ox = win_client_x(s, *w), oy = win_client_y(s, *w);
        const std::int64_t sx0 = std::max<std::int64_t>(ox, x0);
        const std::int64_t sy0 = std::max<std::int64_t>(oy, y0);
        const std::int64_t sx1 = std::min<std::int64_t>(ox + w->w, x1);
        const std::int64_t sy1 = std::min<std::int64_t>(oy + w->h, y1);
        for (std::int64_t sy = sy0; sy < sy1; ++sy) {
            const std::uint32_t* src = &w->surface[static_cast<std::size_t>(sy - oy) * w->w];
            std::uint32_t* row = dst + static_cast<std::size_t>(sy - y0) * stride;
            for (std::int64_t sx = sx0; sx < sx1; ++sx) {
                // The top byte is masked off so that the result is plain 0x00RRGGBB whatever the
                // program left there.
                row[sx - x0] = src[sx - ox] & 0x00FFFFFF;
            }
        }
    }
}

Image desktop_image(const State& s) {
    Image img;
    img.w = s.screen_w;
    img.h = s.screen_h;
    img.px.assign(static_cast<std::size_t>(img.w) * img.h, 0);
    desktop_compose(s, 0, 0, img.w, img.h, img.px.data(), img.w);
    return img;
}

Image window_image(const State& s, kword h) {
    // For an unknown handle the image stays empty, with width and height 0.
    Image img;
    for (const auto& w : s.wins) {
        if (w.handle != h) continue;
        img.w = w.w;
        img.h = w.h;
        img.px = w.surface;
        for (auto& p : img.px) p &= 0x00FFFFFF;
    }
    return img;
}

kres window_call(State& s, std::uint32_t nr, const kword* a) {
    switch (nr) {
        case K_DISPLAY:
            return do_display(s, a);
        case K_CURSOR:
            // There is one cursor for the whole desktop, and Kernel::window reports the same value
            // for each window.
            s.cursor = a[0];
            return 0;
        case K_WIN_CREATE:
            return do_create(s, a);
        case K_WIN_EVENT:
            return do_event(s, a);
        case K_WIN_QUERY:
            return do_query(s, a);
        case K_WIN_MOVE: {
            Win* w = win_find(s, a[0]);
            if (w == nullptr) return e::BADF;
            std::uint32_t x, y;
            // Coordinates here are unsigned 16-bit halves with x first, unlike S_POSITION. Moving
            // changes neither the focus nor the stacking.
            unpack16(a[1], &x, &y);
            damage_win(s, *w);
            w->x = x;
            w->y = y;
            damage_win(s, *w);
            return 0;
        }
        case K_WIN_DESTROY:
            return do_destroy(s, a);
        case K_WIN_SET:
            return do_set(s, a);
        case K_WIN_TITLE:
            return do_title(s, a);
        case K_WIN_SWAP_BUFFER:
            return do_swap(s, a);
        case K_WIN_PRESENT:
            return do_present(s, a);
        case K_BLIT:
            return do_blit(s, a);
        default:
            return e::NOSYS;
    }
}

}  // namespace plat::sim::detail

namespace plat::sim {

using detail::g;

void Kernel::key_bytes(kword h, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        // A lone ESC must not run into the next byte: its batch ends after it.
        const bool lone_esc = b == 27 && i + 1 == bytes.size();
        detail::win_queue(*g, h, detail::Ev{EV_KEY, ev_payload(b, 0, 0), lone_esc});
    }
}

void Kernel::key(kword h, Key k) {
    key_bytes(h, detail::key_seq(k));
}

// Pointer input goes only to a shown window, as on a screen: a hidden one gets none.
void Kernel::pointer(kword h, std::uint64_t type, int x, int y, std::uint32_t bits) {
    // The handle is resolved once and the event goes to that window. If it is hidden before the
    // program polls, do_event drops the event from there.
    const detail::Win* w = detail::target(*g, h);
    if (w == nullptr || w->hidden) return;
    detail::win_queue(
        *g, w->handle,
        detail::Ev{type, ev_payload(static_cast<kword>(x), static_cast<kword>(y), bits), false});
}

void Kernel::click(kword h, int x, int y, bool right) {
    detail::Win* w = detail::target(*g, h);
    if (w == nullptr || w->hidden) return;
    // As on a real desktop, a click first activates and raises the window. For a popup make_active
    // does nothing, so the click reaches it while the focus stays where it was.
    if (g->active != w->handle) detail::make_active(*g, *w);
    const std::uint32_t bits = right ? PTR_SECONDARY : PTR_PRIMARY;
    // The field holds the buttons held after the event: none after the release.
    pointer(w->handle, EV_BUTTON_DOWN, x, y, bits);
    pointer(w->handle, EV_BUTTON_UP, x, y, 0);
}

void Kernel::move(kword h, int x, int y) {
    pointer(h, EV_MOVE, x, y, 0);
}

void Kernel::wheel(kword h, int x, int y, int delta, bool horizontal) {
    // The wheel distance travels in the pointer bits as a 16-bit two's complement number: -120
    // becomes 0xFF88.
    pointer(h, horizontal ? EV_HWHEEL : EV_WHEEL, x, y,
            static_cast<std::uint32_t>(delta) & 0xFFFFu);
}

void Kernel::resize(kword h, std::uint32_t w, std::uint32_t hh) {
    detail::win_resize(*g, h, w, hh);
}

void Kernel::close(kword h) {
    detail::win_queue(*g, h, detail::Ev{EV_CLOSE, 0, false});
}

void Kernel::a11y_action(kword h, std::uint32_t id) {
    detail::win_queue(*g, h, detail::Ev{EV_A11Y_ACTION, ev_payload(id, 0, 0), false});
}

void Kernel::raw_event(kword h, std::uint64_t type, std::uint64_t payload) {
    detail::win_queue(*g, h, detail::Ev{type, payload, false});
}

void Kernel::set_active(kword h, bool active) {
    detail::win_set_active(*g, h, active);
}

void Kernel::set_display(std::uint32_t w, std::uint32_t hh, std::uint32_t scale) {
    g->screen_w = w;
    g->screen_h = hh;
    g->scale = scale;
    // This must follow the new size, because damage is clipped to the current screen. The windows
    // keep their places and get no event.
    detail::desktop_damage_all(*g);
}

void Kernel::set_heads(std::vector<Head> heads, std::uint32_t current) {
    g->heads = std::move(heads);
    // The flag is taken from the stored list, since the parameter has been moved from. An empty
    // list brings back the one head covering the screen.
    g->heads_follow_screen = g->heads.empty();
    g->current_head = current;
}

void Kernel::set_drag(bool active) {
    g->drag = active;
}
void Kernel::set_high_contrast(bool on) {
    g->high_contrast = on;
}
void Kernel::set_a11y_listener(bool on) {
    g->a11y_listener = on;
}
void Kernel::drop_buffers() {
    // Buffers already attached keep working for presents; each is released when its window next
    // tries a swap.
    g->shared_ok = false;
}

std::vector<kword> Kernel::windows() const {
    std::vector<kword> v;
    for (const auto& w : g->wins) v.push_back(w.handle);
    return v;
}

WindowInfo Kernel::window(kword h) const {
    // An unknown handle gives the default record, recognisable by its handle of 0, which no window
    // has.
    WindowInfo info;
    for (const auto& w : g->wins) {
        if (w.handle != h) continue;
        info.handle = w.handle;
        info.title = w.title;
        info.x = w.x;
        info.y = w.y;
        info.w = w.w;
        info.h = w.h;
        info.hidden = w.hidden;
        info.active = g->active == w.handle;
        info.shared = w.buf != nullptr;
        info.role = w.role;
        info.setting2 = w.s2;
        info.setting4 = w.s4;
        info.cursor = g->cursor;
        info.presents = w.presents;
        info.blits = w.blits;
    }
    return info;
}

Image Kernel::surface(kword h) const {
    return detail::window_image(*g, h);
}

Image Kernel::desktop() const {
    return detail::desktop_image(*g);
}

}  // namespace plat::sim
