// The headless front-end: a line script that injects input, changes the simulated
// machine and captures frames, run on the simulated clock at every window-system step
// and every clock advance; and the watchdog that closes the app window of a run that
// does not end by itself.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sim/state.h"
#include "platform/window.h"

namespace plat::sim::detail {

namespace {

// Nanoseconds in one millisecond; the clock and the wait deadlines are kept in nanoseconds.
constexpr std::uint64_t MS = 1000000;
// Ten seconds on the simulated clock.
constexpr std::uint64_t HARD_STOP_NS = 10000 * MS;  // after the watchdog's close
// The same grace counted in window steps, for a program that keeps stepping while little time
// passes.
constexpr std::uint64_t HARD_STOP_STEPS = 10000;

// Accepts a whole number with an optional sign and nothing after it, so "010" is 10, "0x10" is 16
// and "-0x10" is -16, while "12px" fails. The output is written only on success.
bool parse_int(const std::string& t, std::int64_t* out) {
    if (t.empty()) return false;
    // Decimal, or hexadecimal with 0x; a leading zero is not octal.
    const std::size_t d = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // At least one character must follow the prefix; a bare "0x" is read as decimal and fails at
    // the x.
    const bool hex = t.size() > d + 2 && t[d] == '0' && (t[d + 1] == 'x' || t[d + 1] == 'X');
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(t.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || end == nullptr || *end != '\0') return false;
    *out = v;
    return true;
}

// Accepts the unit attached or as its own word: "wait 2s" and "wait 2 s" both give 2000 ms, "wait
// 5 steps" gives 5 steps, and a bare "wait 5" means milliseconds. Exactly one of the two outputs
// can be non-zero.
bool parse_wait(const std::vector<std::string>& w, std::uint64_t* ms, std::uint64_t* steps) {
    *ms = 0;
    *steps = 0;
    if (w.size() < 2 || w.size() > 3) return false;
    std::string num = w[1], unit = w.size() == 3 ? w[2] : "";
    std::size_t i = 0;
    while (i < num.size() && num[i] >= '0' && num[i] <= '9') ++i;
    if (i == 0) return false;
    if (unit.empty()) unit = num.substr(i);
    const std::uint64_t n = std::strtoull(num.substr(0, i).c_str(), nullptr, 10);
    // With a separate unit word the number must be all digits, which rejects "wait 5ms s".
    if (w.size() == 3 && i != num.size()) return false;
    if (unit == "ms" || unit.empty()) {
        *ms = n;
    } else if (unit == "s") {
        *ms = n * 1000;
    } else if (unit == "steps" || unit == "step") {
        *steps = n;
    } else {
        return false;
    }
    return true;
}

// Key names as written in a script. KEY_VALUES must keep the same order and length, because
// key_index returns a position here that exec uses there: "right" is entry 5, and so is
// Key::Right.
const char* const KEYS[] = {"enter",  "esc",    "up",     "down",   "left", "right",
                            "home",   "end",    "del",    "bs",     "tab",  "shift-tab",
                            "ctrl-a", "ctrl-c", "ctrl-x", "ctrl-v", "pgup", "pgdn"};
const Key KEY_VALUES[] = {Key::Enter, Key::Esc,      Key::Up,      Key::Down,  Key::Left,
                          Key::Right, Key::Home,     Key::End,     Key::Del,   Key::Bs,
                          Key::Tab,   Key::ShiftTab, Key::CtrlA,   Key::CtrlC, Key::CtrlX,
                          Key::CtrlV, Key::PageUp,   Key::PageDown};

int key_index(const std::string& k) {
    for (std::size_t i = 0; i < sizeof KEYS / sizeof KEYS[0]; ++i) {
        if (k == KEYS[i]) return static_cast<int>(i);
    }
    return -1;
}

// Splits at the first x, so "800x600" gives 800 and 600. Both sides must lie between 1 and 16384,
// and the outputs are untouched on failure. Because of that split, a hexadecimal width cannot be
// written.
bool parse_size(const std::string& t, std::uint32_t* w, std::uint32_t* h) {
    const std::size_t x = t.find('x');
    std::int64_t a = 0, b = 0;
    if (x == std::string::npos || !parse_int(t.substr(0, x), &a) ||
        !parse_int(t.substr(x + 1), &b)) {
        return false;
    }
    if (a <= 0 || b <= 0 || a > 16384 || b > 16384) return false;
    *w = static_cast<std::uint32_t>(a);
    *h = static_cast<std::uint32_t>(b);
    return true;
}

// Reads four comma-separated numbers and an optional fifth, which defaults to 1. "0,0,800,600"
// therefore gives the values 0, 0, 800, 600 and 1. An empty field, as after a trailing comma,
// fails in parse_int.
bool parse_head(const std::string& t, Head* hd) {
    std::int64_t v[5] = {0, 0, 0, 0, 1};
    std::size_t i = 0, n = 0;
    while (n < 5) {
        std::size_t j = t.find(',', i);
        if (j == std::string::npos) j = t.size();
        if (!parse_int(t.substr(i, j - i), &v[n])) return false;
        ++n;
        if (j == t.size()) break;
        i = j + 1;
    }
    if (n < 4) return false;
    *hd = Head{v[0], v[1], v[2], v[3], v[4]};
    return true;
}

bool on_off(const std::string& t, bool* v) {
    if (t == "on" || t == "1") {
        *v = true;
        return true;
    }
    if (t == "off" || t == "0") {
        *v = false;
        return true;
    }
    return false;
}

// Capture names are joined to the output directory as they are, so a slash or a leading dot is
// refused; that also rules out "..".
bool safe_name(const std::string& n) {
    return !n.empty() && n[0] != '.' && n.find('/') == std::string::npos;
}

// Checks one command; an empty result means it is well formed.
std::string check(const ScriptCmd& c) {
    // The first word is read without a test, as script_parse calls this only for commands that
    // have at least one.
    const auto& w = c.words;
    const std::string& op = w[0];
    std::int64_t i = 0;
    std::uint32_t u = 0, v = 0;
    bool b = false;
    Head hd;
    // Tests the words from index from up to but not including to. The word count must be checked
    // first, which the callers do to the left of &&.
    auto ints = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            if (!parse_int(w[k], &i)) return false;
        }
        return true;
    };
    if (op == "wait") {
        std::uint64_t ms, st;
        return parse_wait(w, &ms, &st) ? "" : "wait needs <n>ms, <n>s or <n> steps";
    }
    if (op == "active") return w.size() <= 2 ? "" : "active takes one window word";
    if (op == "type") return w.size() == 2 ? "" : "type takes one quoted text";
    if (op == "key") return w.size() == 2 && key_index(w[1]) >= 0 ? "" : "unknown key";
    if (op == "click") {
        return (w.size() == 3 || (w.size() == 4 && w[3] == "right")) && ints(1, 3)
                   ? ""
                   : "click <x> <y> [right]";
    }
    if (op == "move") return w.size() == 3 && ints(1, 3) ? "" : "move <x> <y>";
    if (op == "wheel") return w.size() == 4 && ints(1, 4) ? "" : "wheel <x> <y> <delta>";
    if (op == "resize") {
        // Joins the two words into "800x600" form so that resize gets the same range limits as
        // display.
        return w.size() == 3 && ints(1, 3) && parse_size(w[1] + "x" + w[2], &u, &v)
                   ? ""
                   : "resize <w> <h>";
    }
    if (op == "display") {
        if (w.size() == 2 && parse_size(w[1], &u, &v)) return "";
        if (w.size() == 4 && parse_size(w[1], &u, &v) && w[2] == "scale" && parse_int(w[3], &i) &&
            i >= 1 && i <= 8) {
            return "";
        }
        return "display <w>x<h> [scale <s>]";
    }
    if (op == "heads") {
        if (w.size() < 2) return "heads <x,y,w,h[,valid]>...";
        for (std::size_t k = 1; k < w.size(); ++k) {
            if (!parse_head(w[k], &hd)) return "bad head " + w[k];
        }
        return "";
    }
    if (op == "drop-buffer" || op == "powerkey" || op == "close") {
        return w.size() == 1 ? "" : op + " takes no arguments";
    }
    if (op == "standby") return w.size() == 2 && ints(1, 2) ? "" : "standby <result>";
    if (op == "highcontrast" || op == "a11y-listener") {
        return w.size() == 2 && on_off(w[1], &b) ? "" : op + " on|off";
    }
    if (op == "a11y-action") return w.size() == 2 && ints(1, 2) ? "" : "a11y-action <id>";
    if (op == "capture") {
        if (w.size() == 2 && safe_name(w[1])) return "";
        if (w.size() == 3 && w[1] == "window" && safe_name(w[2])) return "";
        return "capture [window] <file name>";
    }
    return "unknown command " + op;
}

// Returns 0 for text that is not a number, but exec calls it only on words that check has already
// accepted.
std::int64_t to_int(const std::string& t) {
    std::int64_t v = 0;
    parse_int(t, &v);
    return v;
}

// Saves one PNG of the desktop or of the app window. Problems are reported on standard error and
// the script goes on. If the window has gone, the image stays empty and write_png refuses it.
void capture(State& s, const std::string& name, bool window) {
    if (s.cfg.out_dir.empty()) {
        std::fprintf(stderr, "kelvra-sim: capture %s skipped: no KELVRA_OUT\n", name.c_str());
        return;
    }
    Image img;
    if (window) {
        Win* w = win_app(s);
        if (w != nullptr) img = window_image(s, w->handle);
    } else {
        img = desktop_image(s);
    }
    if (!write_png(out_path(s, name), img)) {
        std::fprintf(stderr, "kelvra-sim: cannot write %s\n", out_path(s, name).c_str());
    }
}

// Runs one command; false when it must wait for an app window to exist.
bool exec(State& s, const ScriptCmd& c) {
    const auto& w = c.words;
    const std::string& op = w[0];
    Kernel& k = *Kernel::current();
    // Commands that act on the app window. While there is none, exec returns false and
    // frontend_poll tries the same command again at its next call, so a script need not wait for
    // the window itself.
    static const char* const NEEDS_WINDOW[] = {"active", "type",   "key",   "click",      "move",
                                               "wheel",  "resize", "close", "a11y-action"};
    for (const char* n : NEEDS_WINDOW) {
        // "active none" only clears the active window, so it can run before a window exists.
        if (op == n && win_app(s) == nullptr &&
            !(op == "active" && w.size() == 2 && w[1] == "none")) {
            return false;
        }
    }
    if (op == "capture" && w.size() == 3 && win_app(s) == nullptr) return false;
    if (op == "wait") {
        std::uint64_t ms = 0, steps = 0;
        parse_wait(w, &ms, &steps);
        // Both deadlines are set each time. The one not asked for equals the present moment and so
        // holds nothing up: after "wait 5 steps" at step 20, the script goes on at step 25.
        s.wait_until_ns = clock_now_ns(s) + ms * MS;
        s.wait_until_step = s.steps + steps;
    } else if (op == "active") {
        if (w.size() == 2 && w[1] == "none") {
            s.active = 0;
        } else {
            win_set_active(s, win_app(s)->handle, true);
        }
    } else if (op == "type") {
        k.key_bytes(0, w[1]);
    } else if (op == "key") {
        k.key(0, KEY_VALUES[key_index(w[1])]);
    } else if (op == "click") {
        k.click(0, static_cast<int>(to_int(w[1])), static_cast<int>(to_int(w[2])), w.size() == 4);
    } else if (op == "move") {
        k.move(0, static_cast<int>(to_int(w[1])), static_cast<int>(to_int(w[2])));
    } else if (op == "wheel") {
        k.wheel(0, static_cast<int>(to_int(w[1])), static_cast<int>(to_int(w[2])),
                static_cast<int>(to_int(w[3])));
    } else if (op == "resize") {
        k.resize(0, static_cast<std::uint32_t>(to_int(w[1])),
                 static_cast<std::uint32_t>(to_int(w[2])));
    } else if (op == "display") {
        std::uint32_t sw = 0, sh = 0;
        parse_size(w[1], &sw, &sh);
        // Without a scale word the present scale is kept.
        k.set_display(sw, sh, w.size() == 4 ? static_cast<std::uint32_t>(to_int(w[3])) : s.scale);
    } else if (op == "heads") {
        std::vector<Head> heads;
        for (std::size_t i = 1; i < w.size(); ++i) {
            Head hd;
            parse_head(w[i], &hd);
            heads.push_back(hd);
        }
        // Keeps the current head if its index still exists in the new list, otherwise falls back
        // to the first.
        const std::uint32_t cur = s.current_head < heads.size() ? s.current_head : 0;
        k.set_heads(heads, cur);
    } else if (op == "drop-buffer") {
        k.drop_buffers();
    } else if (op == "powerkey") {
        k.power_key();
    } else if (op == "standby") {
        k.queue_standby_result({to_int(w[1])});
    } else if (op == "highcontrast") {
        bool on = false;
        on_off(w[1], &on);
        k.set_high_contrast(on);
    } else if (op == "a11y-listener") {
        bool on = false;
        on_off(w[1], &on);
        k.set_a11y_listener(on);
    } else if (op == "a11y-action") {
        k.a11y_action(0, static_cast<std::uint32_t>(to_int(w[1])));
    } else if (op == "capture") {
        if (w.size() == 3) {
            capture(s, w[2], true);
        } else {
            capture(s, w[1], false);
        }
    } else if (op == "close") {
        for (auto& win : s.wins) {
            // Windows whose role is set to 6 are passed over, as in watchdog_fire. The event is
            // only queued; the program decides how to answer it.
            if (!(win.role_set && win.role == 6)) win_queue(s, win.handle, Ev{EV_CLOSE, 0, false});
        }
    }
    return true;
}

// Closes every app window (popups end with their owner) and records why.
void watchdog_fire(State& s, const std::string& why) {
    // Setting the flag here makes watchdog_check and watchdog_still treat every later overrun as a
    // failure to end, and the saved time and step start the grace period.
    s.watchdog = true;
    s.watchdog_ns = clock_now_ns(s);
    s.watchdog_step = s.steps;
    std::fprintf(stderr, "kelvra-sim: watchdog: closing the app window after %s\n", why.c_str());
    out_event(s, "watchdog");
    for (auto& w : s.wins) {
        if (!(w.role_set && w.role == 6)) win_queue(s, w.handle, Ev{EV_CLOSE, 0, false});
    }
}

// The program did not end after the watchdog's close: it is stopped with status 3.
void watchdog_stop(State& s) {
    std::fprintf(stderr, "kelvra-sim: watchdog: the program did not end after its close event\n");
    out_event(s, "watchdog-stop");
    // Called before _exit because that ends the process without flushing stdio or running
    // destructors.
    finish(3);
    ::_exit(3);
}

// Works in two stages. The first overrun of the time or step limit asks the windows to close;
// after that, exceeding either grace limit stops the process, but only in a booted run, so a test
// runner is never ended from here.
void watchdog_check(State& s) {
    const std::uint64_t now = clock_now_ns(s);
    if (!s.watchdog) {
        const bool late = now - s.start_ns > s.cfg.max_ms * MS;
        if (!late && s.steps <= s.cfg.max_steps) return;
        watchdog_fire(s, std::to_string((now - s.start_ns) / MS) + " ms, " +
                             std::to_string(s.steps) + " steps");
        return;
    }
    if (s.booted &&
        (now - s.watchdog_ns > HARD_STOP_NS || s.steps - s.watchdog_step > HARD_STOP_STEPS)) {
        watchdog_stop(s);
    }
}

}  // namespace

// Turns the text into commands, split by lines and semicolons. Parsing goes on after an error, but
// only the first message is kept, with its line number counted from 1. A false result can
// therefore leave well-formed commands in out.
bool script_parse(const std::string& text, std::vector<ScriptCmd>* out, std::string* err) {
    out->clear();
    int line_no = 0;
    std::size_t pos = 0;
    bool ok = true;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        const std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++line_no;
        ScriptCmd cmd;
        cmd.line = line_no;
        std::string tok;
        bool in_tok = false;
        // in_tok, not the length of tok, decides whether a word exists, so an empty pair of quotes
        // still counts as a word.
        auto end_tok = [&] {
            if (in_tok) cmd.words.push_back(tok);
            tok.clear();
            in_tok = false;
        };
        auto end_cmd = [&] {
            end_tok();
            if (cmd.words.empty()) return;
            const std::string why = check(cmd);
            if (!why.empty()) {
                if (ok) *err = "line " + std::to_string(line_no) + ": " + why;
                ok = false;
            } else {
                out->push_back(cmd);
            }
            // Cleared so that a further command after a semicolon on the same line starts empty.
            cmd.words.clear();
        };
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char ch = line[i];
            if (ch == '"') {
                // A quoted text with \n, \t, \r, \\, \" and \xNN escapes.
                in_tok = true;
                // Quotes join the word around them, so a"b c"d is the single word "ab cd".
                // Separators and # have no meaning inside. A missing closing quote ends at the
                // line's end.
                for (++i; i < line.size() && line[i] != '"'; ++i) {
                    if (line[i] == '\\' && i + 1 < line.size()) {
                        const char e = line[++i];
                        if (e == 'n') {
                            tok += '\n';
                        } else if (e == 't') {
                            tok += '\t';
                        } else if (e == 'r') {
                            tok += '\r';
                        } else if (e == 'e') {
                            // Also accepted is \e, which gives the escape byte 0x1b.
                            tok += '\x1b';
                        } else if (e == 'x' && i + 2 < line.size()) {
                            // Takes exactly two characters after the x, so "\x41b" is the letter A
                            // followed by b.
                            tok += static_cast<char>(
                                std::strtol(line.substr(i + 1, 2).c_str(), nullptr, 16));
                            i += 2;
                        } else {
                            tok += e;
                        }
                    } else {
                        tok += line[i];
                    }
                }
                continue;
            }
            if (ch == '#') break;
            if (ch == ';') {
                end_cmd();
                continue;
            }
            // Counting \r as a separator lets scripts with Windows line ends parse the same way.
            if (ch == ' ' || ch == '\t' || ch == '\r') {
                end_tok();
                continue;
            }
            tok += ch;
            in_tok = true;
        }
        // Closes the last command of the line, including one cut short by a comment.
        end_cmd();
    }
    return ok;
}

// Drives the front-end from step_begin and other clock changes. in_script blocks nested entry: a
// command or a host poll may itself lead back here, and without the guard the same command would
// start again before script_pc moves on.
void frontend_poll(State& s) {
    if (s.cfg.frontend == Frontend::Sdl) {
        // The visible front-end: host input becomes window events. A person ends the
        // run by closing the host window, so no watchdog runs here.
        if (s.visible && g_visible != nullptr && !s.in_script) {
            s.in_script = true;
            g_visible->poll(s);
            s.in_script = false;
        }
        return;
    }
    if (s.cfg.frontend != Frontend::Headless || s.in_script || Kernel::current() == nullptr) return;
    s.in_script = true;
    // The watchdog comes before the script, so a run whose script is stuck waiting is still
    // brought to an end.
    watchdog_check(s);
    while (s.script_pc < s.script.size()) {
        // Both deadlines must have passed. Commands without a wait between them all run in this
        // one poll.
        if (clock_now_ns(s) < s.wait_until_ns || s.steps < s.wait_until_step) break;
        if (!exec(s, s.script[s.script_pc])) break;
        // Moves on only after exec succeeds, so a command that needs a window keeps its place in
        // the order.
        ++s.script_pc;
    }
    s.in_script = false;
}

// Covers a program that makes kernel calls while the clock stands still, where the time limit
// would never be reached. The first time it asks the windows to close; the second time it stops a
// booted run.
void watchdog_still(State& s) {
    if (s.cfg.frontend != Frontend::Headless || s.in_script) return;
    if (!s.watchdog) {
        watchdog_fire(s,
                      std::to_string(s.cfg.max_calls) + " kernel calls without the clock moving");
        s.still_calls = 0;  // a second budget for ending after the close
        return;
    }
    if (s.booted) watchdog_stop(s);
}

// Counts the step and moves the virtual clock before the hooks and the script run, so both see the
// new step and time. With step_us at 16000, each step adds 16 ms.
void step_begin(State& s) {
    ++s.steps;
    if (s.cfg.time == Time::Virtual) s.now_ns += s.cfg.step_us * 1000;
    if (!s.step_hooks.empty() && Kernel::current() != nullptr) {
        // The loop runs over a copy, so a hook may add or remove hooks without disturbing it.
        auto hooks = s.step_hooks;
        for (auto& f : hooks) f(*Kernel::current());
    }
    frontend_poll(s);
}

}  // namespace plat::sim::detail
