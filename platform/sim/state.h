// Internal state of the simulated kernel, shared by its service files. Nothing outside
// platform/sim includes this header.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kcall.h"
#include "platform/sim/sim.h"

namespace plat::sim::detail {

// ---------------------------------------------------------------------------------
// Caller memory: the kernel reads and writes the program's memory through these, so a
// bad address answers -14 instead of faulting the simulator.
bool mem_read(void* dst, kword src, std::size_t n) noexcept;
bool mem_write(kword dst, const void* src, std::size_t n) noexcept;
// Reads a NUL-terminated text of at most max bytes (without the NUL). False on a fault
// or when no NUL comes within max + 1 bytes.
bool mem_cstr(kword src, std::size_t max, std::string* out) noexcept;

// ---------------------------------------------------------------------------------
// Descriptors the program opened through the kernel.
enum class FdKind { File, Dir, Memfd };
struct DirEnt {
    std::uint64_t ino;
    std::uint8_t type;
    std::string name;
};
struct FdInfo {
    FdKind kind = FdKind::File;
    std::string path;  // Kelvra path (memory files: "memfd:<name>")
    bool dir_loaded = false;
    std::vector<DirEnt> ents;  // sorted directory listing, served by getdents64
    std::size_t next = 0;
};

// One queued window event.
struct Ev {
    std::uint64_t type = 0, payload = 0;
    bool end_batch = false;  // the batch ends after this event (a lone ESC)
};

struct Win {
    kword handle = 0;
    std::string title;
    std::int64_t x = 0, y = 0;
    std::uint32_t w = 0, h = 0;
    bool hidden = false;
    kword role = 0, s2 = 0, s4 = 0;
    bool role_set = false;
    // Shared pixel buffer as last handed over, and the geometry recorded with it.
    int buf_fd = -1;
    std::uint32_t* buf = nullptr;
    std::size_t buf_bytes = 0;
    std::uint32_t buf_w = 0, buf_h = 0;
    // What the window shows: changed only by present and strip copies.
    std::vector<std::uint32_t> surface;
    std::deque<Ev> events;
    bool batch_break = false, in_batch = false, polled = false;
    std::uint64_t presents = 0, blits = 0, z = 0;
};

// Failure rules.
struct PathFail {
    std::string glob;
    Op op;
    kres err;
    int times;
};
struct CallFail {
    std::uint32_t nr;
    kres err;
    int skip, times, arg;
    kword value;
};
struct ShortRead {
    std::string glob;
    std::size_t max;
};

// One line of the headless script.
struct ScriptCmd {
    int line = 0;
    std::vector<std::string> words;
};

// A rectangle in screen pixels.
struct Rect {
    std::int64_t x = 0, y = 0, w = 0, h = 0;
};

struct State {
    Config cfg;
    bool booted = false;  // running as the product binary (not inside a test)

    // Dispatcher.
    std::vector<CallRecord> log;
    std::size_t log_cap = 200000;
    std::unordered_map<std::uint64_t, std::uint64_t> counts;  // (nr, sel) and (nr, any)
    std::map<std::pair<std::uint32_t, std::int64_t>, std::deque<kres>> scripted;
    std::set<std::uint32_t> disabled;
    std::vector<CallFail> call_fails;
    std::vector<PathFail> path_fails;
    std::vector<ShortRead> short_reads;
    std::string note;  // path or text of the current call, for the call log file
    int alloc_skip = -1, alloc_fail_times = 0;
    // Calls made since the clock last moved (a step, a sleep, a yield): the watchdog's
    // call budget.
    std::uint64_t still_calls = 0, still_ns = 0, still_steps = 0;

    // Files.
    int root_fd = -1;
    bool root_ok = false;
    std::string root_real;
    std::map<int, FdInfo> fds;

    // Time.
    std::uint64_t now_ns = 10'000'000'000ull;  // virtual clock starts at 10 s
    std::uint64_t start_ns = 10'000'000'000ull;
    std::uint64_t wall_ref_ns = 10'000'000'000ull;  // virtual time at which the wall clock was set

    // Processes and power.
    std::vector<SpawnRecord> spawns;
    std::vector<DocRecord> docs;
    std::vector<PowerRecord> power;
    kres next_pid = 20000;
    std::uint64_t power_presses = 0;
    std::deque<kres> standby_queue, standby_script;

    // Display and windows.
    std::uint32_t screen_w = 1280, screen_h = 800, scale = 1;
    std::vector<Head> heads;
    bool heads_follow_screen = true;
    std::uint32_t current_head = 0;
    std::vector<Win> wins;
    kword next_handle = 0x5A000001;
    kword active = 0, prev_active = 0;
    std::uint64_t z_counter = 0;
    kword cursor = 0;
    bool shared_ok = true;
    std::uint64_t steps = 0;
    std::vector<std::function<void(Kernel&)>> step_hooks;
    std::vector<std::function<void(Kernel&, kword, int, int, int, int)>> present_hooks;
    // Desktop rectangles changed since a visible front-end last showed them, inside the
    // screen; rectangles that overlap much are merged, and there are never more than
    // DAMAGE_RECTS (each is sent to the host on its own).
    std::vector<Rect> damage;
    bool visible = false;  // a visible front-end was started

    // Clipboard, accessibility, glyphs, file index.
    std::string clip_short, clip_long;
    bool drag = false;
    bool high_contrast = false, a11y_listener = false;
    bool a11y_open = false;
    std::vector<std::uint8_t> a11y_pending, a11y_last;
    std::uint64_t a11y_uploads = 0;
    std::vector<IndexEntry> index;

    // Headless front-end.
    std::vector<ScriptCmd> script;
    std::size_t script_pc = 0;
    std::uint64_t wait_until_ns = 0, wait_until_step = 0;
    bool in_script = false;
    bool watchdog = false;
    std::uint64_t watchdog_ns = 0, watchdog_step = 0;

    // Outputs.
    std::string stdout_text;
    std::FILE* f_calls = nullptr;
    std::uint64_t calls_bytes = 0;  // written to calls.jsonl so far
    bool calls_full = false;        // its cap was reached: no further call lines
    std::FILE* f_spawns = nullptr;
    std::FILE* f_docs = nullptr;
    std::FILE* f_power = nullptr;
    std::FILE* f_stdout = nullptr;
};

// The installed state, or null.
extern State* g;

// ---------------------------------------------------------------------------------
// Service entry points (each answers one call; a = the six argument words).
kres file_call(State& s, std::uint32_t nr, const kword* a);
kres mem_call(State* s, std::uint32_t nr, const kword* a);  // s null: not installed
kres clock_call(State& s, std::uint32_t nr, const kword* a);
kres proc_call(State& s, std::uint32_t nr, const kword* a);
kres window_call(State& s, std::uint32_t nr, const kword* a);
kres service_call(State& s, std::uint32_t nr, const kword* a);

// Files.
bool root_open_dir(State& s, std::string* err);
void files_reset(State& s);
// Opens a Kelvra path inside the root; host fd or -errno. The fd is not registered.
int root_open(State& s, const std::string& kpath, int flags, unsigned mode);
kres path_failure(State& s, Op op, const std::string& kpath);
// Reads a whole directory from a host descriptor, sorted by name ("." and ".." first).
bool dir_list(int fd, std::vector<DirEnt>* out);

// Memory.
void memory_reset_rules();
void memfd_forget(int fd);  // a memory-file descriptor was closed
bool is_memfd(int fd);

// Time.
std::uint64_t clock_now_ns(State& s);
void clock_advance(State& s, std::uint64_t ns);

// Windows.
Win* win_find(State& s, kword h);
Win* win_app(State& s);  // first live window that is not a popup
void win_reset(State& s);
void win_queue(State& s, kword h, Ev ev);
void win_set_active(State& s, kword h, bool on);
void win_resize(State& s, kword h, std::uint32_t w, std::uint32_t hh);
void win_close_all(State& s);
std::string key_seq(Key k);  // the byte sequence the key decoder expects
std::uint32_t taskbar_px(State& s);
Image desktop_image(const State& s);
// Composes the desktop rectangle (x, y, w, h), which must lie inside the screen, into
// dst (row stride in pixels): background, taskbar with its Start button, visible windows.
void desktop_compose(const State& s, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                     std::uint32_t h, std::uint32_t* dst, std::size_t stride);
// The Start button on the taskbar, in screen pixels.
Rect start_button(State& s);
// The topmost visible window whose client area holds the screen point, or null.
Win* win_at(State& s, std::int64_t x, std::int64_t y);
// Screen position of a window's client area (its pixel (0, 0)).
std::int64_t win_client_x(const State& s, const Win& w);
std::int64_t win_client_y(const State& s, const Win& w);
// Marks a screen rectangle (or the whole screen) as changed for a visible front-end.
constexpr std::size_t DAMAGE_RECTS = 16;
constexpr std::int64_t DAMAGE_SLACK = 1024;  // pixels a merge of two may add
void desktop_damage(State& s, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
void desktop_damage_all(State& s);
Image window_image(const State& s, kword h);

// Services.
void index_build(State& s);
std::vector<A11yRec> a11y_decode(const std::vector<std::uint8_t>& bytes);

// Front-end.
// A visible front-end (the SDL window), registered by its library when that is linked
// into the program. Everything runs on the program's thread, inside its calls.
struct VisibleFrontend {
    bool (*start)(State& s, std::string* err);  // opens the host window
    void (*poll)(State& s);                     // pumps host input; never blocks
    void (*wait)(State& s, std::uint64_t ns);   // sleeps up to ns, back early on host input
    void (*stop)(State& s);                     // closes the host window
};
extern const VisibleFrontend* g_visible;
bool script_parse(const std::string& text, std::vector<ScriptCmd>* out, std::string* err);
void frontend_poll(State& s);  // runs due script lines and the watchdog
// A call made while the clock stands still: past the budget the watchdog closes the app
// window, and past a second budget it stops the program.
void watchdog_still(State& s);
void step_begin(State& s);

// Outputs.
void out_open(State& s);
void out_close(State& s);
void out_call(State& s, const CallRecord& r);
void out_spawn(State& s, const SpawnRecord& r);
void out_doc(State& s, const DocRecord& r);
void out_power(State& s, const PowerRecord& r);
void out_stdout(State& s, const char* p, std::size_t n);
void out_a11y(State& s);
void out_event(State& s, const std::string& what);
std::string json_str(const std::string& v);
std::string out_path(const State& s, const std::string& name);

// Guard (seccomp) installed once per process.
void guard_install() noexcept;

}  // namespace plat::sim::detail
