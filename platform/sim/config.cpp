// Host-side settings of the simulated machine: the environment and the KELVRA_SIM
// key=value file. Unknown keys and bad values are errors, so a typo never silently
// means "defaults". The system root is checked here as well.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/sim/state.h"

namespace plat::sim {

namespace {

// Directories that must never serve as the root, themselves or anything below them.
const char* const SYSTEM_TREES[] = {"/etc",   "/usr",    "/bin",  "/sbin", "/lib", "/lib32",
                                    "/lib64", "/libx32", "/boot", "/proc", "/sys", "/dev"};
// Directories that must not be the root themselves (their subfolders are fine).
const char* const SYSTEM_DIRS[] = {"/run", "/var", "/home",  "/root",    "/tmp",     "/opt",
                                   "/srv", "/mnt", "/media", "/var/tmp", "/var/lib", "/usr/local"};

// Decimal, or hexadecimal with 0x; a leading zero is not octal.
bool parse_u64(const std::string& t, std::uint64_t* out) {
    // strtoull accepts a minus sign and wraps the value, so "-1" would become the largest number.
    // Signs are therefore refused up front.
    if (t.empty() || t[0] == '-' || t[0] == '+') return false;
    // A bare "0x" is too short to count as hexadecimal; it is read as decimal, stops at the 'x'
    // and fails the end check.
    const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    char* end = nullptr;
    // strtoull reports overflow through errno and does not clear it on success, so an old error
    // would look like a failure here.
    errno = 0;
    const unsigned long long v = std::strtoull(t.c_str(), &end, hex ? 16 : 10);
    // Text left after the digits is an error, so "12px" is refused. The output is written only
    // after both checks pass.
    if (errno != 0 || *end != '\0') return false;
    *out = v;
    return true;
}

bool parse_i64(const std::string& t, std::int64_t* out) {
    if (t.empty()) return false;
    // The minus is set aside just to find the 0x prefix; strtoll still gets the whole text, so
    // "-0x10" gives -16.
    const bool neg = t[0] == '-';
    const std::string body = neg ? t.substr(1) : t;
    const bool hex = body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(t.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0') return false;
    *out = v;
    return true;
}

// The accepted words are lower case and matched exactly. Any other spelling returns false and
// leaves the output as it was.
bool parse_bool(const std::string& t, bool* out) {
    if (t == "1" || t == "on" || t == "true" || t == "yes") {
        *out = true;
        return true;
    }
    if (t == "0" || t == "off" || t == "false" || t == "no") {
        *out = false;
        return true;
    }
    return false;
}

// "1280x800" or "1280x800@2".
bool parse_screen(const std::string& t, Config* c) {
    std::string v = t;
    // Starting from the present scale means that a size without "@" keeps a scale set earlier.
    std::uint64_t scale = c->scale;
    const std::size_t at = v.find('@');
    if (at != std::string::npos) {
        if (!parse_u64(v.substr(at + 1), &scale) || scale < 1 || scale > 8) return false;
        v = v.substr(0, at);
    }
    // The first 'x' divides width from height, so the width cannot be hexadecimal: "0x500x800"
    // splits into "0" and "500x800", and the second part does not parse.
    const std::size_t x = v.find('x');
    std::uint64_t w = 0, h = 0;
    if (x == std::string::npos || !parse_u64(v.substr(0, x), &w) ||
        !parse_u64(v.substr(x + 1), &h)) {
        return false;
    }
    // The config is written only after this last check, so a refused value changes neither the
    // size nor the scale.
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
    c->screen_w = static_cast<std::uint32_t>(w);
    c->screen_h = static_cast<std::uint32_t>(h);
    c->scale = static_cast<std::uint32_t>(scale);
    return true;
}

// Heads as "x,y,w,h[,valid]" separated by blanks or ';'.
bool parse_heads(const std::string& t, std::vector<Head>* out) {
    // Clearing first makes a later setting replace the earlier list and not extend it, so
    // KELVRA_HEADS overrides the heads from the file.
    out->clear();
    std::string cur;
    // Turns the text gathered in cur into one head. Empty text counts as success, so repeated
    // separators such as "; " do no harm.
    auto flush = [&]() {
        if (cur.empty()) return true;
        // The fifth field starts at 1, so "0,0,1280,800" yields a head whose valid field is 1.
        std::int64_t v[5] = {0, 0, 0, 0, 1};
        std::size_t n = 0, i = 0;
        while (n < 5) {
            std::size_t j = cur.find(',', i);
            if (j == std::string::npos) j = cur.size();
            // An empty field fails to parse, so a trailing comma after four numbers is an error
            // and does not mean the default.
            if (!parse_i64(cur.substr(i, j - i), &v[n])) return false;
            ++n;
            if (j == cur.size()) break;
            i = j + 1;
        }
        if (n < 4) return false;
        out->push_back(Head{v[0], v[1], v[2], v[3], v[4]});
        cur.clear();
        return true;
    };
    for (char ch : t) {
        if (ch == ' ' || ch == ';' || ch == '\t') {
            if (!flush()) return false;
        } else {
            cur += ch;
        }
    }
    // The last head has no separator after it and is still waiting in cur, so it is flushed here.
    // Text without a single head is refused.
    return flush() && !out->empty();
}

bool parse_clock(const std::string& t, Config* c) {
    // Both halves go through the decimal parser, so "08:09" is 8 hours and 9 minutes and not a
    // broken octal number.
    const std::size_t colon = t.find(':');
    std::uint64_t h = 0, m = 0;
    if (colon == std::string::npos || !parse_u64(t.substr(0, colon), &h) ||
        !parse_u64(t.substr(colon + 1), &m) || h > 23 || m > 59) {
        return false;
    }
    c->wall_hour = static_cast<std::uint32_t>(h);
    c->wall_minute = static_cast<std::uint32_t>(m);
    // A time given explicitly turns the host's wall clock off; the Given record then keeps
    // config_from_env from turning it back on.
    c->wall_from_host = false;
    return true;
}

// Settings whose defaults depend on others: which of them were given.
struct Given {
    // time stops the SDL front-end from switching to real time, and wall stops real time from
    // switching to the host's wall clock. Both matter only after the file and the overrides have
    // been read.
    bool wall = false, time = false;
};

// Applies one setting; "" when it was accepted, else the reason.
std::string apply(Config* c, const std::string& key, const std::string& v, Given* given) {
    std::uint64_t u = 0;
    std::int64_t i = 0;
    bool b = false;
    // Parses v and stores it when it does not exceed max. Each max used below fits 32 bits, so the
    // cast loses nothing.
    auto u32 = [&](std::uint32_t* dst, std::uint64_t max) {
        if (!parse_u64(v, &u) || u > max) return false;
        *dst = static_cast<std::uint32_t>(u);
        return true;
    };
    const std::string bad = "bad value '" + v + "' for " + key;
    if (key == "screen") return parse_screen(v, c) ? "" : bad;
    // A zero is stored before the lower bound is tested. That is harmless because the error makes
    // config_from_env drop its whole working copy.
    if (key == "scale") return u32(&c->scale, 8) && c->scale >= 1 ? "" : bad;
    if (key == "heads") return parse_heads(v, &c->heads) ? "" : bad;
    if (key == "current_head") return u32(&c->current_head, 7) ? "" : bad;
    if (key == "uid") {
        if (!parse_u64(v, &u)) return bad;
        // Sets all three ids at once, so order counts: "uid=1000" followed by "euid=0" leaves euid
        // 0, while the reverse order leaves 1000.
        c->uid = c->euid = c->ruid = u;
        return "";
    }
    if (key == "session_uid") return parse_u64(v, &c->uid) ? "" : bad;
    if (key == "euid") return parse_u64(v, &c->euid) ? "" : bad;
    if (key == "ruid") return parse_u64(v, &c->ruid) ? "" : bad;
    if (key == "netview_default") return parse_i64(v, &c->netview_default) ? "" : bad;
    if (key == "wallclock") {
        given->wall = true;
        return parse_clock(v, c) ? "" : bad;
    }
    if (key == "time") {
        given->time = true;
        if (v == "virtual") {
            c->time = Time::Virtual;
        } else if (v == "real") {
            c->time = Time::Real;
        } else {
            return bad;
        }
        return "";
    }
    if (key == "spawn") {
        if (v == "record") {
            c->spawn = Spawn::Record;
        } else if (v == "run") {
            c->spawn = Spawn::Run;
        } else {
            return bad;
        }
        return "";
    }
    if (key == "power") {
        if (v == "record") {
            c->power = Power::Record;
        } else if (v == "halt") {
            c->power = Power::Halt;
        } else {
            return bad;
        }
        return "";
    }
    if (key == "glyph") {
        if (v == "boxes") {
            c->glyph = Glyph::Boxes;
        } else if (v == "off") {
            c->glyph = Glyph::Off;
        } else {
            return bad;
        }
        return "";
    }
    if (key == "index_dir") {
        // Only the leading slash is checked; whether the directory exists is not looked at here.
        if (v.empty() || v[0] != '/') return bad + " (a Kelvra path inside the root)";
        c->index_dir = v;
        return "";
    }
    if (key == "taskbar_height") return u32(&c->taskbar_h, 399) ? "" : bad;
    if (key == "client_dx") return u32(&c->client_dx, 1000) ? "" : bad;
    if (key == "client_dy") return u32(&c->client_dy, 1000) ? "" : bad;
    if (key == "caret_visible") return parse_u64(v, &c->caret_forced) ? "" : bad;
    if (key == "max_ms") return parse_u64(v, &c->max_ms) ? "" : bad;
    if (key == "max_steps") return parse_u64(v, &c->max_steps) ? "" : bad;
    // Zero is refused for this limit, although max_ms and max_steps accept it.
    if (key == "max_calls") return parse_u64(v, &c->max_calls) && c->max_calls > 0 ? "" : bad;
    if (key == "calls_max_bytes") {
        return parse_u64(v, &c->calls_max_bytes) && c->calls_max_bytes >= 4096 ? "" : bad;
    }
    if (key == "yield_us") return parse_u64(v, &c->yield_us) ? "" : bad;
    if (key == "step_us") return parse_u64(v, &c->step_us) ? "" : bad;
    if (key == "fail_call") {
        // "<call> <error> [<skip> [<times>]]", e.g. "1005 -38", "1005 -11 0 1" or "0 -5"
        // (call 0 is read)
        std::istringstream in(v);
        CallFailure f;
        std::int64_t nr = -1;
        // The call number must fit 16 bits, and the error must lie between -4095 and -1, the range
        // in which Linux returns errors.
        if (!(in >> nr >> f.err) || nr < 0 || nr > 0xFFFF || f.err >= 0 || f.err < -4095) {
            return bad;
        }
        f.nr = static_cast<std::uint32_t>(nr);
        // Skip and times are optional, and times is looked at only when a skip was read, so a
        // times value cannot be given alone.
        if (in >> f.skip) {
            if (f.skip < 0) return bad;
            if (in >> f.times && f.times < -1) return bad;
        }
        // Anything but blanks after the fields read is an error: "1005 -38 x" fails to read a
        // skip, has not reached the end of the text and is refused.
        if (!in.eof() && !(in >> std::ws).eof()) return bad;
        // Each accepted line adds a rule, so repeated fail_call keys accumulate where other keys
        // overwrite.
        c->fail_calls.push_back(f);
        return "";
    }
    if (key == "pid") {
        if (!parse_i64(v, &i) || i < 0) return bad;
        c->fixed_pid = i;
        return "";
    }
    // Maps the on/off keys to their fields. A new boolean setting needs an entry here, or its key
    // falls through to the unknown-key error.
    bool* flag = key == "shared_buffers"      ? &c->shared_buffers
                 : key == "focus_new_windows" ? &c->focus_new_windows
                 : key == "high_contrast"     ? &c->high_contrast
                 : key == "a11y_listener"     ? &c->a11y_listener
                 : key == "log_all"           ? &c->log_all
                 : key == "echo_stdout"       ? &c->echo_stdout
                                              : nullptr;
    if (flag != nullptr) {
        if (!parse_bool(v, &b)) return bad;
        *flag = b;
        return "";
    }
    return "unknown key '" + key + "'";
}

// Dropping '\r' lets files with Windows line ends parse. Text made only of blanks becomes empty,
// as both ends meet.
std::string trim(const std::string& t) {
    std::size_t a = 0, b = t.size();
    while (a < b && (t[a] == ' ' || t[a] == '\t' || t[a] == '\r')) ++a;
    while (b > a && (t[b - 1] == ' ' || t[b - 1] == '\t' || t[b - 1] == '\r')) --b;
    return t.substr(a, b - a);
}

bool read_file(const std::string& path, std::string* out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char buf[4096];
    std::size_t n;
    out->clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    std::fclose(f);
    return true;
}

bool make_dirs(const std::string& path) {
    std::string cur;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        // Each slash after the first character ends a prefix to create: "/a/b" makes "/a" and then
        // "/a/b". A directory that already exists is no error.
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            cur = path.substr(0, i);
            if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st;
    // mkdir also answers EEXIST for an ordinary file, so the final check makes sure the path
    // really is a directory.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A variable set to the empty string counts as unset, so it neither overrides a setting nor raises
// an error.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? v : nullptr;
}

}  // namespace

bool check_root(const std::string& root, std::string* err) {
    if (root.empty()) {
        *err = "KELVRA_ROOT is not set: name the directory that plays \"/\" for the program";
        return false;
    }
    char real[PATH_MAX];
    // Symlinks and ".." are resolved first, and the tests below use the result. Otherwise a link
    // to a system directory would pass under its own name. A path that does not exist fails here
    // too.
    if (::realpath(root.c_str(), real) == nullptr) {
        *err = "KELVRA_ROOT=" + root + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        *err = "KELVRA_ROOT=" + root + " is not a directory";
        return false;
    }
    const std::string r = real;
    if (r == "/") {
        *err = "KELVRA_ROOT=" + root + " is the host's own root; refusing to start";
        return false;
    }
    for (const char* t : SYSTEM_TREES) {
        const std::string tree = t;
        // The added slash limits the prefix match to whole components: "/usr/share" is refused,
        // but "/etcetera" is not taken for something below "/etc".
        if (r == tree || r.rfind(tree + "/", 0) == 0) {
            *err = "KELVRA_ROOT=" + root + " lies in the host system directory " + tree +
                   "; refusing to start";
            return false;
        }
    }
    for (const char* d : SYSTEM_DIRS) {
        // This is an exact match, so "/home" is refused while "/home/someone/root" passes.
        if (r == d) {
            *err = "KELVRA_ROOT=" + root + " is the host system directory " + d +
                   "; refusing to start";
            return false;
        }
    }
    return true;
}

bool config_from_env(Config* cfg, std::string* err) {
    // Everything is gathered in a local copy, and *cfg is assigned only after the last check. On
    // failure the caller's config is unchanged and err holds the reason.
    Config c;
    c.frontend = Frontend::Headless;
    // Set before the file is read, so a step_us line there still replaces it.
    c.step_us = 1000;
    Given given;
    if (const char* sim = env("KELVRA_SIM")) {
        std::string text;
        if (!read_file(sim, &text)) {
            *err = std::string("KELVRA_SIM=") + sim + ": cannot read the file";
            return false;
        }
        int line_no = 0;
        std::size_t pos = 0;
        // A position equal to the size yields one more empty line, which is skipped; pos then
        // passes the size and ends the loop.
        while (pos <= text.size()) {
            std::size_t eol = text.find('\n', pos);
            if (eol == std::string::npos) eol = text.size();
            std::string line = text.substr(pos, eol - pos);
            pos = eol + 1;
            ++line_no;
            const std::size_t hash = line.find('#');
            // The cut applies anywhere in the line, so a value cannot contain '#'.
            if (hash != std::string::npos) line = line.substr(0, hash);
            line = trim(line);
            if (line.empty()) continue;
            // The first '=' divides the line, so the value itself may contain more of them.
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) {
                *err = std::string("KELVRA_SIM ") + sim + ":" + std::to_string(line_no) +
                       ": expected key=value";
                return false;
            }
            const std::string why =
                apply(&c, trim(line.substr(0, eq)), trim(line.substr(eq + 1)), &given);
            if (!why.empty()) {
                *err =
                    std::string("KELVRA_SIM ") + sim + ":" + std::to_string(line_no) + ": " + why;
                return false;
            }
        }
    }
    // Individual overrides.
    static const std::pair<const char*, const char*> OVERRIDES[] = {
        {"KELVRA_SCREEN", "screen"},
        {"KELVRA_HEADS", "heads"},
        {"KELVRA_UID", "uid"},
        {"KELVRA_WALLCLOCK", "wallclock"},
        {"KELVRA_TIME", "time"},
        {"KELVRA_SPAWN", "spawn"},
        {"KELVRA_POWER", "power"},
        {"KELVRA_GLYPH", "glyph"},
        {"KELVRA_INDEX_DIR", "index_dir"},
        {"KELVRA_MAX_MS", "max_ms"},
    };
    // These run after the file and go through the same apply, so the environment wins and its
    // values meet the same checks.
    for (const auto& [var, key] : OVERRIDES) {
        if (const char* v = env(var)) {
            const std::string why = apply(&c, key, v, &given);
            if (!why.empty()) {
                *err = std::string(var) + ": " + why;
                return false;
            }
        }
    }
    if (const char* fe = env("KELVRA_FRONTEND")) {
        const std::string v = fe;
        if (v == "headless") {
            c.frontend = Frontend::Headless;
        } else if (v == "sdl") {
            c.frontend = Frontend::Sdl;
        } else if (v == "none") {
            c.frontend = Frontend::None;
        } else {
            *err = "KELVRA_FRONTEND=" + v + ": expected headless or sdl";
            return false;
        }
    }
    // A person at the visible front-end lives in real time unless asked otherwise.
    if (c.frontend == Frontend::Sdl && !given.time) c.time = Time::Real;
    // This must follow the front-end rule above, which may just have switched the time to real.
    if (c.time == Time::Real && !given.wall) c.wall_from_host = true;
    if (const char* sc = env("KELVRA_SCRIPT")) {
        std::string text;
        // The commands are parsed only to report a bad script before anything starts; the list is
        // dropped and the config keeps the path.
        std::vector<detail::ScriptCmd> cmds;
        std::string why;
        if (!read_file(sc, &text)) {
            *err = std::string("KELVRA_SCRIPT=") + sc + ": cannot read the file";
            return false;
        }
        if (!detail::script_parse(text, &cmds, &why)) {
            *err = std::string("KELVRA_SCRIPT ") + sc + ": " + why;
            return false;
        }
        c.script = sc;
    }
    if (const char* out = env("KELVRA_OUT")) {
        if (!make_dirs(out)) {
            *err = std::string("KELVRA_OUT=") + out + ": cannot create the directory";
            return false;
        }
        c.out_dir = out;
    }
    // The root comes from the environment alone, as apply has no key for it. Unset gives an empty
    // string, which check_root refuses with its own message.
    c.root = env("KELVRA_ROOT") != nullptr ? env("KELVRA_ROOT") : "";
    if (!check_root(c.root, err)) return false;
    *cfg = c;
    return true;
}

}  // namespace plat::sim
