// The dispatcher of the simulated kernel: every call is logged, may answer a scripted
// result or an injected failure, and otherwise runs its service. Also the lifetime and
// the inspection side of the control API.
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sim/state.h"

namespace plat::sim::detail {
// Program calls enter through kcall and lcall, which pack their arguments into six words and hand
// them to dispatch. With a State in g, dispatch updates the count of calls made at a standing
// clock, lets intercept supply an answer or has run pick the service, then records the outcome.
// Kernel::install builds that State, and the Kernel methods read and edit the same object, so a
// rule added by a test applies from the next call on. Except for install, current and uninstall,
// those methods use g unchecked and need an installed kernel.
State* g = nullptr;
}  // namespace plat::sim::detail

namespace plat::sim {

using namespace detail;

namespace {

Kernel* g_kernel = nullptr;

// Bit 32 marks the total over all selectors. key_sel leaves that bit clear, so the two kinds of
// key share one map without colliding: number 2 gives 0x500000000 here, and 0x400000007 for
// selector 7.
constexpr std::uint64_t key_any(std::uint32_t nr) {
    return static_cast<std::uint64_t>(nr) << 33 | (1ull << 32);
}
constexpr std::uint64_t key_sel(std::uint32_t nr, kword sel) {
    return static_cast<std::uint64_t>(nr) << 33 | (sel & 0xFFFFFFFFull);
}

// True when the call is answered without running its service; *r holds the answer.
bool intercept(State& s, std::uint32_t nr, const kword* a, kres* r) {
    // The watchdog's close must reach the program: from then on the event call runs as
    // it is, whatever failures the run injected into it.
    if (s.watchdog && nr == K_WIN_EVENT) return false;
    // The order sets the precedence: disabled, then scripted, then failing. Results queued for a
    // disabled number stay queued until it is enabled again.
    if (s.disabled.count(nr) != 0) {
        *r = e::NOSYS;
        return true;
    }
    // Results queued for this exact first argument go first, then those queued under -1, which fit
    // any first argument.
    for (auto key : {std::make_pair(nr, static_cast<std::int64_t>(a[0])),
                     std::make_pair(nr, static_cast<std::int64_t>(-1))}) {
        auto it = s.scripted.find(key);
        if (it != s.scripted.end() && !it->second.empty()) {
            *r = it->second.front();
            it->second.pop_front();
            return true;
        }
    }
    // Rules are tried in the order they were added, and a rule still skipping lets later ones see
    // the call. With skip 2 and times 1, the first two matching calls pass this rule, the third
    // fails, and the fourth passes because times has reached 0.
    for (auto& f : s.call_fails) {
        if (f.nr != nr || f.times == 0) continue;
        // A negative arg matches on the number alone. An index above 5 lies outside the six words,
        // so the rule is passed over before a[f.arg] is read.
        if (f.arg >= 0 && (f.arg > 5 || a[f.arg] != f.value)) continue;
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        // A negative times is not counted down, so such a rule keeps failing without limit.
        if (f.times > 0) --f.times;
        *r = f.err;
        return true;
    }
    return false;
}

// This only labels the record; run routes by the exact number.
bool is_linux_number(std::uint32_t nr) {
    return nr < 1000;
}

kres run(State& s, std::uint32_t nr, const kword* a) {
    switch (nr) {
        case L_READ:
        case L_WRITE:
        case L_OPEN:
        case L_CLOSE:
        case L_STAT:
        case L_RENAME:
        case L_UNLINK:
        case L_GETDENTS64:
            return file_call(s, nr, a);
        case L_MMAP:
        case L_MUNMAP:
        case L_FTRUNCATE:
        case L_MEMFD_CREATE:
            // Passed as a pointer because the same service also answers before an install, when
            // uninstalled gives it null.
            return mem_call(&s, nr, a);
        case L_SCHED_YIELD:
        case L_NANOSLEEP:
        case L_CLOCK_GETTIME:
        case K_CLOCK:
            return clock_call(s, nr, a);
        case L_RT_SIGACTION:
        case L_GETPID:
        case L_EXIT:
        case L_GETUID:
        case L_GETEUID:
        case L_SYNC:
        case L_REBOOT:
        case K_START_OLD:
        case K_START:
        case K_NETVIEW_DEFAULT:
        case K_POWERKEY:
        case K_SESSION:
        case K_OPEN_DOC:
            return proc_call(s, nr, a);
        case K_BLIT:
        case K_DISPLAY:
        case K_CURSOR:
        case K_WIN_CREATE:
        case K_WIN_EVENT:
        case K_WIN_QUERY:
        case K_WIN_MOVE:
        case K_WIN_DESTROY:
        case K_WIN_SET:
        case K_WIN_TITLE:
        case K_WIN_SWAP_BUFFER:
        case K_WIN_PRESENT:
            return window_call(s, nr, a);
        case K_GLYPH:
        case K_KERN:
        case K_CLIP_PUT_LONG:
        case K_CLIP_GET_LONG:
        case K_FIDX_BATCH:
        case K_FIDX_CTL:
        case K_A11Y_UPLOAD:
        case K_UI_QUERY:
        case K_CLIPBOARD:
            return service_call(s, nr, a);
        // A new call number needs a case above even if its service already handles it. Until then
        // the program sees the same answer as for a disabled number.
        default:
            return e::NOSYS;
    }
}

// Calls whose lines would flood calls.jsonl: clocks, queries and polls that found nothing.
bool quiet(const CallRecord& r) {
    // This affects only the written lines: the log in memory and the counters take these calls
    // too, and cfg.log_all overrides it.
    switch (r.nr) {
        case K_CLOCK:
        case L_CLOCK_GETTIME:
        case L_SCHED_YIELD:
        case L_NANOSLEEP:
        case K_WIN_QUERY:
        case K_DISPLAY:
        case K_UI_QUERY:
            return true;
        case K_WIN_EVENT:
        case K_POWERKEY:
            // Any nonzero result, error or not, gets its line.
            return r.result == 0;
        case K_SESSION:
            return r.a[0] == 12 && r.result == 0;
        default:
            return false;
    }
}

void record(State& s, std::uint32_t nr, const kword* a, kres r, std::uint64_t t_ms) {
    // The counters are kept apart from the log, so totals stay exact after old records have been
    // trimmed.
    ++s.counts[key_any(nr)];
    // A first argument wider than 32 bits gets no counter of its own, since key_sel would cut it
    // down to another selector's key. Kernel::count searches the log for those.
    if (a[0] <= 0xFFFFFFFFull) ++s.counts[key_sel(nr, a[0])];
    CallRecord rec{};
    rec.nr = nr;
    rec.linux_call = is_linux_number(nr);
    // The arrays built by kcall and lcall hold six words, so rec.a must not be larger than that.
    std::memcpy(rec.a, a, sizeof rec.a);
    rec.result = r;
    rec.t_ms = t_ms;
    // Dropping the older half at once spreads the cost of moving the rest over many calls. With a
    // cap of 1000, the 1001st record removes 500 and leaves 501. A cap of 0 keeps no log.
    if (s.log.size() >= s.log_cap && s.log_cap > 0) {
        s.log.erase(s.log.begin(), s.log.begin() + static_cast<std::ptrdiff_t>(s.log.size() / 2));
    }
    if (s.log_cap > 0) s.log.push_back(rec);
    if (s.f_calls != nullptr && (s.cfg.log_all || !quiet(rec))) out_call(s, rec);
}

// Before any install only the memory calls, the two output descriptors and getpid answer.
kres uninstalled(std::uint32_t nr, const kword* a) {
    switch (nr) {
        case L_MMAP:
        case L_MUNMAP:
        case L_FTRUNCATE:
        case L_MEMFD_CREATE:
            return mem_call(nullptr, nr, a);
        case L_WRITE:
            if (a[0] == 1 || a[0] == 2) {
                std::string tmp;
                // Checked before the resize, so a length above 16 MiB is refused instead of
                // allocated.
                if (a[2] > (1u << 24)) return e::INVAL;
                tmp.resize(a[2]);
                // The text is copied out first, so a bad pointer is answered with FAULT before
                // anything is written.
                if (a[2] != 0 && !mem_read(tmp.data(), a[1], a[2])) return e::FAULT;
                const ssize_t n = ::write(static_cast<int>(a[0]), tmp.data(), tmp.size());
                return n < 0 ? -static_cast<kres>(errno) : n;
            }
            return e::BADF;
        case L_GETPID:
            return ::getpid();
        default:
            return e::NOSYS;
    }
}

// Counts the calls made while the clock stands still; sleeping and yielding move it
// (on the host's clock too), as does every window-system step.
void count_still(State& s, std::uint32_t nr) {
    // The count restarts here even if the simulated clock has not moved, so a loop that sleeps or
    // yields is not taken for a stuck one.
    if (nr == L_SCHED_YIELD || nr == L_NANOSLEEP) {
        s.still_calls = 0;
        return;
    }
    if (s.now_ns != s.still_ns || s.steps != s.still_steps) {
        s.still_ns = s.now_ns;
        s.still_steps = s.steps;
        s.still_calls = 0;
    }
    // The current call is included: with max_calls at 1000, the 1001st call in a row without
    // movement reaches the watchdog.
    if (++s.still_calls > s.cfg.max_calls) watchdog_still(s);
}

kres dispatch(std::uint32_t nr, kword* a) {
    // Held in a local so that, after the service returns, a State replaced or removed during the
    // call can be noticed.
    State* s = g;
    if (s == nullptr) return uninstalled(nr, a);
    count_still(*s, nr);
    s->note.clear();
    // Read before the service runs, so the record carries the time of entry even when the call
    // itself moves the clock.
    const std::uint64_t t_ms = clock_now_ns(*s) / 1000000;
    if (nr == L_EXIT) {
        // Recorded first: the call does not come back in the product binary.
        record(*s, nr, a, 0, t_ms);
        return run(*s, nr, a);
    }
    kres r = 0;
    if (!intercept(*s, nr, a, &r)) r = run(*s, nr, a);
    // If the call led to an install or uninstall, s has been deleted and must not be touched.
    if (g == s) record(*s, nr, a, r, t_ms);
    return r;
}

// The caller deletes the State and clears g afterwards, so g still points to it while these steps
// run.
void teardown(State& s) {
    files_reset(s);
    win_reset(s);
    out_close(s);
    if (s.root_fd >= 0) ::close(s.root_fd);
    s.root_fd = -1;
}

}  // namespace

}  // namespace plat::sim

namespace plat {

// The sixth word is filled with zero, so services and records can read six words whichever entry
// was used. Being noexcept, it ends the process if an exception escapes from a service.
kres kcall(std::uint32_t nr, kword a0, kword a1, kword a2, kword a3, kword a4) noexcept {
    kword a[6] = {a0, a1, a2, a3, a4, 0};
    return sim::dispatch(nr, a);
}

// The extra argument matters to mmap, whose offset is the sixth word.
kres lcall(std::uint32_t nr, kword a0, kword a1, kword a2, kword a3, kword a4, kword a5) noexcept {
    kword a[6] = {a0, a1, a2, a3, a4, a5};
    return sim::dispatch(nr, a);
}

}  // namespace plat

namespace plat::sim {

// Nothing carries over from an earlier State: rules, queued results, hooks and records are
// dropped. The Kernel object is static and its methods go through g, so a reference from an
// earlier install stays valid and sees the new State.
Kernel& Kernel::install(const Config& cfg) {
    static Kernel kernel;
    guard_install();
    if (g != nullptr) {
        teardown(*g);
        delete g;
        g = nullptr;
    }
    memory_reset_rules();
    auto* s = new State;
    s->cfg = cfg;
    s->log_cap = cfg.log_cap;
    s->screen_w = cfg.screen_w;
    s->screen_h = cfg.screen_h;
    s->scale = cfg.scale;
    s->heads = cfg.heads;
    s->heads_follow_screen = cfg.heads.empty();
    s->current_head = cfg.current_head;
    s->shared_ok = cfg.shared_buffers;
    s->high_contrast = cfg.high_contrast;
    s->a11y_listener = cfg.a11y_listener;
    for (const CallFailure& f : cfg.fail_calls) {
        // The -1 makes a configured failure match on the number alone; the 0 after it is then
        // ignored.
        s->call_fails.push_back(CallFail{f.nr, f.err, f.skip, f.times, -1, 0});
    }
    // From here on calls reach this State, although the steps below are still filling it.
    g = s;
    g_kernel = &kernel;
    s->start_ns = s->wall_ref_ns = clock_now_ns(*s);
    std::string err;
    // A test may install without a root: its file calls then fail quietly.
    if (!root_open_dir(*s, &err) && !cfg.root.empty()) {
        std::fprintf(stderr, "kelvra-sim: %s\n", err.c_str());
    }
    if (!cfg.index_dir.empty()) index_build(*s);
    if (cfg.frontend == Frontend::Headless) {
        std::string text = cfg.script_text;
        // A named script file replaces script_text even when it cannot be opened; empty text is
        // parsed then.
        if (!cfg.script.empty()) {
            text.clear();
            std::FILE* f = std::fopen(cfg.script.c_str(), "rb");
            if (f == nullptr) {
                std::fprintf(stderr, "kelvra-sim: cannot read script %s\n", cfg.script.c_str());
            } else {
                char buf[4096];
                std::size_t n;
                while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
                std::fclose(f);
            }
        }
        // A script error is printed but does not stop the install, so the caller still gets a
        // kernel back.
        if (!script_parse(text, &s->script, &err)) {
            std::fprintf(stderr, "kelvra-sim: script: %s\n", err.c_str());
        }
    }
    out_open(*s);
    return kernel;
}

Kernel* Kernel::current() {
    // g decides, because g_kernel keeps its value after an uninstall.
    return g != nullptr ? g_kernel : nullptr;
}

// A repeated call does nothing. References handed out by calls, spawns, docs, power or config end
// with the State.
void Kernel::uninstall() {
    if (g == nullptr) return;
    teardown(*g);
    delete g;
    g = nullptr;
}

const Config& Kernel::config() const {
    return g->cfg;
}

// New results go behind those still waiting. Queueing 5 and 0 for selector 3 answers the next two
// calls whose first argument is 3 with 5, then 0.
void Kernel::queue_result(std::uint32_t nr, std::int64_t sel, std::vector<kres> results) {
    auto& q = g->scripted[{nr, sel}];
    for (kres r : results) q.push_back(r);
}

void Kernel::disable(std::uint32_t nr) {
    g->disabled.insert(nr);
}
void Kernel::enable(std::uint32_t nr) {
    g->disabled.erase(nr);
}

void Kernel::fail(const std::string& path_glob, Op op, kres err, int times) {
    g->path_fails.push_back(PathFail{path_glob, op, err, times});
}

void Kernel::short_reads(const std::string& path_glob, std::size_t max_bytes) {
    g->short_reads.push_back(ShortRead{path_glob, max_bytes});
}

// A negative after_n turns the injection off, and a negative times fails without limit; page_alloc
// counts both down.
void Kernel::fail_alloc(int after_n, int times) {
    g->alloc_skip = after_n;
    g->alloc_fail_times = times;
}

void Kernel::fail_call(std::uint32_t nr, kres err, int skip_n, int times, int arg, kword value) {
    g->call_fails.push_back(CallFail{nr, err, skip_n, times, arg, value});
}

// Hooks add up and are dropped with the State.
void Kernel::on_step(std::function<void(Kernel&)> fn) {
    g->step_hooks.push_back(std::move(fn));
}

void Kernel::on_present(std::function<void(Kernel&, kword, int, int, int, int)> fn) {
    g->present_hooks.push_back(std::move(fn));
}

// This refers to the live log, which later calls extend or trim, so iterators must not be held
// across them.
const std::vector<CallRecord>& Kernel::calls() const {
    return g->log;
}

std::uint64_t Kernel::count(std::uint32_t nr, std::int64_t sel) const {
    if (sel < 0) {
        auto it = g->counts.find(key_any(nr));
        return it == g->counts.end() ? 0 : it->second;
    }
    if (static_cast<std::uint64_t>(sel) <= 0xFFFFFFFFull) {
        auto it = g->counts.find(key_sel(nr, static_cast<kword>(sel)));
        return it == g->counts.end() ? 0 : it->second;
    }
    // This search sees only records still in the log, so trimmed ones are missed and a log cap of
    // 0 gives 0.
    std::uint64_t n = 0;
    for (const auto& r : g->log) n += (r.nr == nr && r.a[0] == static_cast<kword>(sel)) ? 1 : 0;
    return n;
}

void Kernel::clear_calls() {
    // Both go together, because count draws on either one depending on the selector.
    g->log.clear();
    g->counts.clear();
}

// Rules, queued results and hooks stay in force.
void Kernel::clear_records() {
    clear_calls();
    g->spawns.clear();
    g->docs.clear();
    g->power.clear();
    g->stdout_text.clear();
}

const std::vector<SpawnRecord>& Kernel::spawns() const {
    return g->spawns;
}
const std::vector<DocRecord>& Kernel::docs() const {
    return g->docs;
}
const std::vector<PowerRecord>& Kernel::power() const {
    return g->power;
}

std::vector<int> Kernel::open_fds() const {
    std::vector<int> v;
    for (const auto& [fd, info] : g->fds) v.push_back(fd);
    return v;
}

std::uint64_t Kernel::steps() const {
    return g->steps;
}
bool Kernel::watchdog_fired() const {
    return g->watchdog;
}
bool Kernel::root_ok() const {
    return g->root_ok;
}
std::string Kernel::stdout_text() const {
    return g->stdout_text;
}
void Kernel::clear_stdout() {
    g->stdout_text.clear();
}
std::uint64_t Kernel::a11y_uploads() const {
    return g->a11y_uploads;
}
std::size_t Kernel::script_left() const {
    return g->script.size() - g->script_pc;
}

std::string Kernel::host_path(const std::string& kelvra_path) const {
    // Lexical mapping with ".." clamped at the root (symlinks are not followed here).
    std::vector<std::string> parts;
    std::size_t i = 0;
    // The bound includes the size so that the component after the last slash is handled; i then
    // becomes size + 1 and ends the loop.
    while (i <= kelvra_path.size()) {
        std::size_t j = kelvra_path.find('/', i);
        if (j == std::string::npos) j = kelvra_path.size();
        std::string c = kelvra_path.substr(i, j - i);
        if (c == "..") {
            // With root "/tmp/r", the path "/a/../../b/./c" gives "/tmp/r/b/c": the first ".."
            // removes "a" and the second finds nothing to remove.
            if (!parts.empty()) parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        i = j + 1;
    }
    std::string out = g->cfg.root;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    for (const auto& p : parts) out += "/" + p;
    return out;
}

}  // namespace plat::sim
