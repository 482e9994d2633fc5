// Child runs of the launcher binary: see runner.h.
#include "tests/support/runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Runs a program as a child process in its own temporary directory and gathers what it leaves
// behind. run_program() builds the environment, writes the optional input files, spawns the child,
// polls until it exits or times out, then reads its captured output. The RunResult shares
// ownership of the directory, so its file readers work as long as a copy of the result lives.
// json_field() and png_read() are small parsers for picking values and pixels out of text and
// images.
extern char** environ;

namespace ktest {

namespace {

// A file that cannot be opened yields "".
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void spit(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// The caller must make sure that four bytes exist from `at`. The unsigned char casts stop bytes of
// 0x80 and above from sign-extending into the higher ones.
std::uint32_t be32(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

}  // namespace

std::string launcher_path() {
    const char* p = std::getenv("KELVRA_LAUNCHER");
    if (p != nullptr && *p != '\0') return p;
    return std::string(KELVRA_BINARY_DIR) + "/bin/kelvra-launcher";
}

bool RunResult::has(const std::string& name) const {
    return ::access((out_dir + "/" + name).c_str(), F_OK) == 0;
}

std::string RunResult::file(const std::string& name) const {
    return slurp(out_dir + "/" + name);
}

std::string root_file(const std::string& root, const std::string& kpath) {
    // The paths are simply joined, so kpath needs its leading slash. The marker keeps a missing
    // file distinct from an empty one.
    std::ifstream f(root + kpath, std::ios::binary);
    if (!f) return "<missing>";
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::string> RunResult::lines(const std::string& name) const {
    std::vector<std::string> out;
    // A final newline adds no empty line: "a\nb\n" gives two entries, and a missing file gives
    // none.
    std::stringstream ss(file(name));
    std::string line;
    while (std::getline(ss, line)) out.push_back(line);
    return out;
}

RunResult run_program(const RunOptions& opt) {
    RunResult r;
    r.keep = std::make_shared<TempDir>("kelvra-run");
    const std::string base = r.keep->path();
    r.out_dir = base + "/out";
    // The caller's own variables come first: the first of two equal names is the one
    // the program reads, so they override the defaults below.
    std::vector<std::string> env;
    for (const auto& [k, v] : opt.env) env.push_back(k + "=" + v);
    for (char** e = environ; *e != nullptr; ++e) {
        // Inherited KELVRA_ variables are dropped so that settings in the developer's shell cannot
        // change a run.
        if (std::strncmp(*e, "KELVRA_", 7) != 0) env.emplace_back(*e);
    }
    if (!opt.root.empty()) env.push_back("KELVRA_ROOT=" + opt.root);
    env.push_back("KELVRA_OUT=" + r.out_dir);
    env.push_back("KELVRA_FRONTEND=headless");
    if (!opt.script.empty()) {
        spit(base + "/run.script", opt.script);
        env.push_back("KELVRA_SCRIPT=" + base + "/run.script");
    }
    if (!opt.sim.empty()) {
        spit(base + "/machine.sim", opt.sim);
        env.push_back("KELVRA_SIM=" + base + "/machine.sim");
    }

    const std::string prog = opt.program.empty() ? launcher_path() : opt.program;
    std::vector<std::string> args = {prog};
    args.insert(args.end(), opt.args.begin(), opt.args.end());
    // These arrays point into the strings of args and env, so neither vector may change until the
    // spawn. Both lists must end in a null pointer.
    std::vector<char*> av, ev;
    for (auto& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    for (auto& e : env) ev.push_back(e.data());
    ev.push_back(nullptr);

    const std::string out_path = base + "/stdout", err_path = base + "/stderr";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // Output goes to files, not pipes: a child that writes a lot cannot block on a full pipe while
    // the parent only polls.
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, and does not search PATH.
    const int rc = ::posix_spawn(&pid, prog.c_str(), &fa, nullptr, av.data(), ev.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        r.err = "cannot start " + prog + ": " + std::strerror(rc);
        return r;
    }
    int status = 0;
    // One tick is a 10 ms sleep, so 5 seconds allow 500 polls. The sleeps may overrun, which makes
    // the real limit slightly longer.
    const int ticks = opt.timeout_s * 100;
    bool done = false;
    for (int i = 0; i < ticks; ++i) {
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            done = true;
            break;
        }
        timespec ts{0, 10000000};
        ::nanosleep(&ts, nullptr);
    }
    if (!done) {
        ::kill(pid, SIGKILL);  // our own child, by its pid
        ::waitpid(pid, &status, 0);
        // The killed child has been waited for by now, so no zombie remains.
        r.timed_out = true;
    }
    // A child ended by a signal leaves status at its initial value.
    if (done && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    // Read after a timeout too, so partial output is still there to look at.
    r.out = slurp(out_path);
    r.err = slurp(err_path);
    return r;
}

std::string json_field(const std::string& line, const std::string& key) {
    // Plain text search: the first match in the line wins at whatever nesting depth, and the value
    // must follow the colon directly.
    const std::string pat = "\"" + key + "\":";
    const std::size_t at = line.find(pat);
    if (at == std::string::npos) return "";
    std::size_t i = at + pat.size();
    if (i < line.size() && line[i] == '"') {
        std::string v;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            // Steps over the backslash so that an escaped quote does not end the value: a\"b gives
            // a"b.
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            v += line[i];
        }
        return v;
    }
    // Numbers and words run to the next delimiter: key n in {"n":42,"k":true} gives 42.
    std::size_t j = i;
    while (j < line.size() && line[j] != ',' && line[j] != '}' && line[j] != ']') ++j;
    return line.substr(i, j - i);
}

bool png_read(const std::string& path, std::uint32_t* w, std::uint32_t* h,
              std::vector<std::uint32_t>* px) {
    const std::string d = slurp(path);
    if (d.size() < 8 || d.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    std::string idat;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence 12 bytes
    // besides the data. Checksums are not compared.
    for (std::size_t at = 8; at + 8 <= d.size();) {
        const std::uint32_t len = be32(d, at);
        const std::string type = d.substr(at + 4, 4);
        if (at + 12 + len > d.size()) return false;
        if (type == "IHDR") {
            *w = be32(d, at + 8);
            *h = be32(d, at + 12);
            // Accepts only 8 bits per channel and colour type 2, which is RGB without alpha.
            if (d[at + 16] != 8 || d[at + 17] != 2) return false;
        } else if (type == "IDAT") {
            // The compressed stream may be split across several IDAT chunks, so it is joined
            // before parsing.
            idat += d.substr(at + 8, len);
        }
        at += 12 + len;
    }
    // zlib header, then stored blocks only.
    std::string raw;
    std::size_t i = 2;
    for (;;) {
        // A stored block starts with a flag byte, a 2-byte little-endian length and that length's
        // complement, which is skipped unchecked.
        if (i + 5 > idat.size()) return false;
        const int head = static_cast<unsigned char>(idat[i]);
        if ((head & 6) != 0) return false;  // a compressed block: not one of ours
        const std::size_t n = static_cast<unsigned char>(idat[i + 1]) |
                              static_cast<std::size_t>(static_cast<unsigned char>(idat[i + 2]))
                                  << 8;
        // substr shortens a block that runs past the end; the size test after the loop then
        // rejects the image.
        raw += idat.substr(i + 5, n);
        i += 5 + n;
        // Bit 0 marks the last block.
        if (head & 1) break;
    }
    // Each row has one filter byte before its pixels: a 2 x 2 image has rows of 7 bytes, 14 in
    // all.
    const std::size_t row = static_cast<std::size_t>(*w) * 3 + 1;
    if (raw.size() != row * *h) return false;
    px->assign(static_cast<std::size_t>(*w) * *h, 0);
    for (std::uint32_t y = 0; y < *h; ++y) {
        // Filter 0 means the bytes are stored as they are; other filters would need neighbouring
        // pixels to undo.
        if (raw[y * row] != 0) return false;
        for (std::uint32_t x = 0; x < *w; ++x) {
            // For x = 1, y = 1 and width 2 this is 7 + 1 + 3 = 11. The pixel is packed as
            // 0x00RRGGBB.
            const std::size_t p = y * row + 1 + x * 3;
            (*px)[static_cast<std::size_t>(y) * *w + x] =
                static_cast<std::uint32_t>(static_cast<unsigned char>(raw[p])) << 16 |
                static_cast<std::uint32_t>(static_cast<unsigned char>(raw[p + 1])) << 8 |
                static_cast<unsigned char>(raw[p + 2]);
        }
    }
    return true;
}

}  // namespace ktest
