// Control and inspection of the simulated kernel. Used by tests, the host-side runtime
// entry and the front-ends only; product code never includes this header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/kcall.h"

namespace plat::sim {

enum class Time { Virtual, Real };
enum class Spawn { Record, Run };
enum class Power { Record, Halt };
enum class Glyph { Boxes, Off };
enum class Frontend { None, Headless, Sdl };
// Operations a failure rule can match.
enum class Op { Open, Read, Write, Stat, Rename, Unlink, Getdents, Any };

struct Head {
    std::int64_t x = 0, y = 0, w = 0, h = 0;
    std::int64_t valid = 1;
};

// A call answered with an error instead of running: the first `skip` pass, then `times`
// answer err (-1: every one from then on).
struct CallFailure {
    std::uint32_t nr = 0;
    kres err = 0;
    int skip = 0, times = -1;
};

struct Config {
    std::string root;  // host directory that plays "/"; required
    Time time = Time::Virtual;
    Spawn spawn = Spawn::Record;
    Power power = Power::Record;
    Glyph glyph = Glyph::Boxes;
    Frontend frontend = Frontend::None;
    std::uint32_t screen_w = 1280, screen_h = 800, scale = 1;
    std::vector<Head> heads;  // empty: one head covering the screen
    std::uint32_t current_head = 0;
    std::uint64_t uid = 1000, euid = 1000, ruid = 1000;  // 1870/8, geteuid, getuid
    std::int64_t netview_default = 0;
    std::uint32_t wall_hour = 12, wall_minute = 0;  // zone-less wall clock
    std::uint32_t taskbar_h = 0;  // 0: read /etc/taskbar.conf of the root (design units)
    std::uint32_t client_dx = 0, client_dy = 0;  // queries 16/17
    std::string index_dir;          // Kelvra path of a directory walked into the file index
                                    // (after its ancestors, so paths are real)
    bool shared_buffers = true;     // window service accepts shared buffers (query 30)
    bool focus_new_windows = true;  // a new visible window becomes active
    bool apply_signals = false;     // really apply rt_sigaction (product binary only)
    bool high_contrast = false, a11y_listener = false;
    std::string out_dir;            // host directory for outputs; empty: none written
    std::string script;             // host path of a line script (headless front-end)
    std::uint64_t max_ms = 600000;  // watchdog: virtual ms before a forced close
    std::uint64_t max_steps = 2000000;
    // Watchdog: kernel calls in a row without the clock moving (no step, sleep or yield);
    // a program reading a file that never ends makes nothing else.
    std::uint64_t max_calls = 1000000;
    std::uint64_t calls_max_bytes = 64ull << 20;  // calls.jsonl stops recording beyond this
    std::int64_t fixed_pid = 0;  // 0: the real pid
    std::vector<CallFailure> fail_calls;  // injected failures (for child runs of programs)
    // Further knobs.
    std::string script_text;         // script given inline (tests); used when script is empty
    bool resolver_walk = false;      // resolve paths by the clamped walk even where openat2 exists
    std::uint64_t caret_forced = 0;  // answer of window query 10
    bool log_all = false;            // calls.jsonl also lists clock calls, queries and empty polls
    std::size_t log_cap = 200000;    // in-memory call log: oldest records dropped beyond this
    std::uint64_t yield_us = 100;    // virtual time a sched_yield costs
    // Virtual time each window-system step costs, so a program that never sleeps (a
    // running animation) still sees its clock move. The runtime entry sets 1000.
    std::uint64_t step_us = 0;
    bool echo_stdout = true;      // program writes to fd 1 also reach the host's stdout
    bool wall_from_host = false;  // hour and minute from the host's UTC clock
};

// True when a host directory may serve as the system root: it exists, is a directory,
// and is neither "/" nor a host system directory. Otherwise false with a message.
bool check_root(const std::string& root, std::string* err);

// Reads KELVRA_* settings (and the KELVRA_SIM key=value file) into a Config.
// Returns false with a message in *err for an unknown key, a bad value, or a root
// that is missing, "/" or a host system directory.
bool config_from_env(Config* cfg, std::string* err);

// One recorded call.
struct CallRecord {
    std::uint32_t nr;
    bool linux_call;
    kword a[6];
    kres result;
    std::uint64_t t_ms;  // virtual (or real) ms at the call
};
struct SpawnRecord {
    std::uint32_t call;  // 1005 or 1001
    std::string path;
    std::vector<std::string> argv;
    bool elevated;
    kres result;
    std::string via;  // run mode: "netview <mode word>" or "elevate" when emulated
};
struct DocRecord {
    std::string path;
    bool zeros_ok;
    kres result;
};
struct PowerRecord {
    std::string what;  // "poweroff", "restart", "reboot-unknown", "sync", "third", "standby"
    kword arg;
    std::uint64_t t_ms;
};
struct WindowInfo {
    kword handle = 0;
    std::string title;
    std::int64_t x = 0, y = 0;
    std::uint32_t w = 0, h = 0;
    bool hidden = false, active = false, shared = false;
    kword role = 0;
    kword setting2 = 0, setting4 = 0;
    kword cursor = 0;
    std::uint64_t presents = 0, blits = 0;
};
// A 0x00RRGGBB image.
struct Image {
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return px[y * w + x]; }
};
// A decoded accessibility record.
struct A11yRec {
    std::uint8_t role, flags, window, owner;
    std::uint16_t id, x, y, w, h;
    std::uint64_t value;
    std::string name, desc;
};
// A file-index record given by a test.
struct IndexEntry {
    std::uint64_t id, parent, third;
    std::uint8_t kind;
    std::string name;  // up to 24 bytes are kept
};

enum class Key {
    Enter,
    Esc,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    Del,
    Bs,
    Tab,
    ShiftTab,
    CtrlA,
    CtrlC,
    CtrlX,
    CtrlV,
    PageUp,
    PageDown
};

class Kernel {
  public:
    // Installs the simulated kernel with a fresh state; returns it.
    static Kernel& install(const Config& cfg);
    // The installed kernel, or null.
    static Kernel* current();
    // Removes the kernel: calls then answer as before any install (memory calls and
    // writes to fd 1 and 2 only).
    static void uninstall();

    const Config& config() const;

    // Scripted results: the next calls of nr (whose first argument equals sel, or any
    // first argument when sel is -1) answer these results in order, without running.
    void queue_result(std::uint32_t nr, std::int64_t sel, std::vector<kres> results);
    // A whole call answers -38 (not implemented).
    void disable(std::uint32_t nr);
    void enable(std::uint32_t nr);
    // Path-based failure: operations on paths matching the glob answer err, `times`
    // times (-1 always). Reads and writes match the path the descriptor was opened with.
    void fail(const std::string& path_glob, Op op, kres err, int times = -1);
    // Reads of matching paths return at most max_bytes per call.
    void short_reads(const std::string& path_glob, std::size_t max_bytes);
    // Page allocator: after `after_n` further successful allocations, fail `times` times.
    void fail_alloc(int after_n, int times = 1);
    // Calls of nr (and, when arg >= 0, whose argument word `arg` equals value): the first
    // skip_n pass, then `times` answer err (-1: every one from then on).
    void fail_call(std::uint32_t nr, kres err, int skip_n = 0, int times = 1, int arg = -1,
                   kword value = 0);
    // Called once per window-system step (the first event poll of a step).
    void on_step(std::function<void(Kernel&)> fn);
    // Called after every present or strip copy with the window and its changed rectangle
    // (window coordinates); front-ends use it to refresh what they show.
    void on_present(std::function<void(Kernel&, kword, int, int, int, int)> fn);
    // Memory a test owns (stack or heap records) counts as program memory.
    void register_memory(const void* p, std::size_t n);
    void unregister_memory(const void* p);

    // Input to a window (handle 0: the active app window, else the first window).
    void key_bytes(kword h, const std::string& bytes);
    void key(kword h, Key k);
    void pointer(kword h, std::uint64_t type, int x, int y, std::uint32_t bits);
    void click(kword h, int x, int y, bool right = false);
    void move(kword h, int x, int y);
    void wheel(kword h, int x, int y, int delta, bool horizontal = false);
    void resize(kword h, std::uint32_t w, std::uint32_t hh);
    void close(kword h);
    void a11y_action(kword h, std::uint32_t id);
    void raw_event(kword h, std::uint64_t type, std::uint64_t payload);
    void set_active(kword h, bool active);
    void power_key();
    void queue_standby_result(std::vector<kres> results);
    void set_display(std::uint32_t w, std::uint32_t hh, std::uint32_t scale);
    void set_heads(std::vector<Head> heads, std::uint32_t current = 0);
    void set_drag(bool active);
    void set_high_contrast(bool on);
    void set_a11y_listener(bool on);
    void drop_buffers();  // from now on the service refuses shared buffers
    void set_wall_clock(std::uint32_t hour, std::uint32_t minute);
    void set_index(std::vector<IndexEntry> entries);

    // Time.
    void advance_ms(std::uint64_t ms);
    std::uint64_t now_ms() const;

    // Inspection.
    const std::vector<CallRecord>& calls() const;
    std::uint64_t count(std::uint32_t nr, std::int64_t sel = -1) const;
    void clear_calls();
    // Forgets every record of the run so far (calls and counts, starts, opened documents,
    // power records, standard output), as between the inputs of a fuzz run.
    void clear_records();
    const std::vector<SpawnRecord>& spawns() const;
    const std::vector<DocRecord>& docs() const;
    const std::vector<PowerRecord>& power() const;
    std::vector<A11yRec> a11y_records() const;
    std::vector<kword> windows() const;  // handles, creation order
    WindowInfo window(kword h) const;
    Image surface(kword h) const;  // what the window shows (changed only by present/blit)
    Image desktop() const;         // the screen: visible windows composited in z-order
    std::string clipboard() const;
    std::vector<int> open_fds() const;  // descriptors the program opened and not closed
    std::uint64_t steps() const;        // window-system steps seen so far
    bool watchdog_fired() const;
    bool root_ok() const;             // the root was accepted and opened
    std::string stdout_text() const;  // everything the program wrote to fd 1
    void clear_stdout();
    std::uint64_t a11y_uploads() const;  // completed accessibility uploads
    std::size_t script_left() const;     // script lines not yet run

    // Host path of a Kelvra path inside the root (for tests that check files).
    std::string host_path(const std::string& kelvra_path) const;

    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

  private:
    Kernel() = default;
};

// Writes an image as PNG (no compression library needed).
bool write_png(const std::string& host_path, const Image& img);
// The PNG bytes of an image (8-bit RGB, stored deflate blocks).
std::vector<std::uint8_t> png_encode(const Image& img);

// Runtime entry support: reads the environment, installs the kernel, builds the
// argument block. Returns false (message on stderr) when the program must not start.
bool boot(int argc, char** argv);
// Writes the outputs (call log, records, captures) and returns the exit status to use.
int finish(std::uint64_t status);

}  // namespace plat::sim
