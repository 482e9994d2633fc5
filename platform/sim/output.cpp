// Outputs of a simulated run under KELVRA_OUT: the call log, started programs, opened
// documents, power records, the accessibility upload, the program's standard output,
// and PNG captures (a small writer of its own: stored deflate blocks, no library).
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/sim/state.h"

namespace plat::sim {

namespace {

// Lookup table for crc32, with one remainder per byte value. It is filled on the first call, so
// each input byte costs one lookup instead of eight shift steps. crc_ready turns true only after
// the last of the 256 entries is written.
std::uint32_t crc_table[256];
bool crc_ready = false;

// Reflected CRC-32 in the form PNG uses. The value is inverted on entry and again on exit, so an
// earlier result passed as crc continues that sum over more bytes, while the default 0 starts
// afresh, as chunk needs.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
    if (!crc_ready) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            crc_table[i] = c;
        }
        crc_ready = true;
    }
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = crc_table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The zlib checksum over the uncompressed bytes. Reducing both sums modulo 65521 keeps each below
// 65536, so b and a fit side by side in the result. For the single byte 1, a becomes 2 and b
// becomes 2, giving 0x00020002.
std::uint32_t adler32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        a = (a + p[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// Appends the most significant byte first, the order that PNG fields and the zlib trailer require:
// 0x01020304 is stored as 01 02 03 04 whatever the host's byte order.
void put32(std::vector<std::uint8_t>* v, std::uint32_t x) {
    v->push_back(static_cast<std::uint8_t>(x >> 24));
    v->push_back(static_cast<std::uint8_t>(x >> 16));
    v->push_back(static_cast<std::uint8_t>(x >> 8));
    v->push_back(static_cast<std::uint8_t>(x));
}

// Appends one PNG chunk as length, type, data and CRC. The length counts the data alone, while the
// CRC covers the type and the data, so an empty IEND still carries a CRC and takes 12 bytes. The
// type must have at least four characters, since exactly four are copied.
void chunk(std::vector<std::uint8_t>* out, const char* type,
           const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // An index rather than a pointer, because the inserts below may move the vector's storage.
    const std::size_t at = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    put32(out, crc32(out->data() + at, out->size() - at));
}

// Gives the readable name that out_call writes beside the number. A number without a case here
// logs as "unknown" and can still be told apart by its "nr" field. The names go into the JSON
// unescaped, so a new one must not contain quotes or backslashes.
const char* call_name(std::uint32_t nr) {
    switch (nr) {
        case L_READ:
            return "read";
        case L_WRITE:
            return "write";
        case L_OPEN:
            return "open";
        case L_CLOSE:
            return "close";
        case L_STAT:
            return "stat";
        case L_MMAP:
            return "mmap";
        case L_MUNMAP:
            return "munmap";
        case L_RT_SIGACTION:
            return "rt_sigaction";
        case L_SCHED_YIELD:
            return "sched_yield";
        case L_NANOSLEEP:
            return "nanosleep";
        case L_GETPID:
            return "getpid";
        case L_EXIT:
            return "exit";
        case L_FTRUNCATE:
            return "ftruncate";
        case L_RENAME:
            return "rename";
        case L_UNLINK:
            return "unlink";
        case L_GETUID:
            return "getuid";
        case L_GETEUID:
            return "geteuid";
        case L_SYNC:
            return "sync";
        case L_REBOOT:
            return "reboot";
        case L_GETDENTS64:
            return "getdents64";
        case L_CLOCK_GETTIME:
            return "clock_gettime";
        case L_MEMFD_CREATE:
            return "memfd_create";
        case K_START_OLD:
            return "start_old";
        case K_CLOCK:
            return "clock";
        case K_START:
            return "start";
        case K_NETVIEW_DEFAULT:
            return "netview_default";
        case K_POWERKEY:
            return "powerkey";
        case K_BLIT:
            return "blit";
        case K_GLYPH:
            return "glyph";
        case K_KERN:
            return "kern";
        case K_CLIP_PUT_LONG:
            return "clip_put_long";
        case K_CLIP_GET_LONG:
            return "clip_get_long";
        case K_DISPLAY:
            return "display";
        case K_CURSOR:
            return "cursor";
        case K_FIDX_BATCH:
            return "fidx_batch";
        case K_FIDX_CTL:
            return "fidx_ctl";
        case K_SESSION:
            return "session";
        case K_OPEN_DOC:
            return "open_doc";
        case K_A11Y_UPLOAD:
            return "a11y_upload";
        case K_UI_QUERY:
            return "ui_query";
        case K_CLIPBOARD:
            return "clipboard";
        case K_WIN_CREATE:
            return "win_create";
        case K_WIN_EVENT:
            return "win_event";
        case K_WIN_QUERY:
            return "win_query";
        case K_WIN_MOVE:
            return "win_move";
        case K_WIN_DESTROY:
            return "win_destroy";
        case K_WIN_SET:
            return "win_set";
        case K_WIN_TITLE:
            return "win_title";
        case K_WIN_SWAP_BUFFER:
            return "win_swap_buffer";
        case K_WIN_PRESENT:
            return "win_present";
        default:
            return "unknown";
    }
}

}  // namespace

// Builds the whole file in memory: filtered rows, then a zlib stream around them, then the chunks.
// Stored blocks make the output slightly larger than the pixels. A 2x2 image gives rows of 1 + 6
// bytes, 14 in all, and an IDAT of 2 + 5 + 14 + 4 = 25 bytes. The pixel vector is indexed without
// a bounds test, so its size must match w times h, which write_png checks first.
std::vector<std::uint8_t> png_encode(const Image& img) {
    std::vector<std::uint8_t> raw;
    raw.reserve((static_cast<std::size_t>(img.w) * 3 + 1) * img.h);
    for (std::uint32_t y = 0; y < img.h; ++y) {
        raw.push_back(0);  // filter: none
        for (std::uint32_t x = 0; x < img.w; ++x) {
            // Red, green and blue sit in bits 16 to 23, 8 to 15 and 0 to 7. The top byte is
            // dropped, so no transparency reaches the file.
            const std::uint32_t p = img.px[static_cast<std::size_t>(y) * img.w + x];
            raw.push_back(static_cast<std::uint8_t>(p >> 16));
            raw.push_back(static_cast<std::uint8_t>(p >> 8));
            raw.push_back(static_cast<std::uint8_t>(p));
        }
    }
    // The two zlib header bytes; read as one big-endian number they must be a multiple of 31, and
    // 0x7801 is 31 times 991.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so even empty input gets the final block that a deflate stream
    // must end with.
    do {
        // A stored block has a 16-bit length field, so longer data is split; only the block that
        // reaches the end of raw is flagged as last.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);  // stored block
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is repeated inverted, low byte first like the length itself. For 14 bytes the
        // block header reads 01 0E 00 F1 FF.
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    put32(&z, adler32(raw.data(), raw.size()));

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    put32(&ihdr, img.w);
    put32(&ihdr, img.h);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    chunk(&out, "IHDR", ihdr);
    chunk(&out, "IDAT", z);
    chunk(&out, "IEND", {});
    return out;
}

// Refuses an empty image or one whose pixel count disagrees with its size before the file is
// touched, so an existing capture of that name survives a refusal.
bool write_png(const std::string& host_path, const Image& img) {
    if (img.w == 0 || img.h == 0 || img.px.size() != static_cast<std::size_t>(img.w) * img.h) {
        return false;
    }
    const auto bytes = png_encode(img);
    std::FILE* f = std::fopen(host_path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close is part of the test because buffered bytes may reach the disk only then. It comes
    // first in the expression so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

}  // namespace plat::sim

namespace plat::sim::detail {

std::string json_str(const std::string& v) {
    std::string o = "\"";
    for (unsigned char c : v) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            o += buf;
        } else {
            o += static_cast<char>(c);
        }
    }
    return o + "\"";
}

std::string out_path(const State& s, const std::string& name) {
    return s.cfg.out_dir + "/" + name;
}

// Each open truncates what an earlier run left behind. Without an output directory nothing is
// opened. The accessibility file is written at once, so it exists even if no upload follows.
void out_open(State& s) {
    if (s.cfg.out_dir.empty()) return;
    s.f_calls = std::fopen(out_path(s, "calls.jsonl").c_str(), "w");
    s.f_spawns = std::fopen(out_path(s, "spawns.jsonl").c_str(), "w");
    s.f_docs = std::fopen(out_path(s, "docs.jsonl").c_str(), "w");
    s.f_power = std::fopen(out_path(s, "power.log").c_str(), "w");
    s.f_stdout = std::fopen(out_path(s, "stdout.log").c_str(), "w");
    out_a11y(s);
}

// Works on the addresses of the handles so that each can be cleared after closing, which turns a
// second call into a no-op.
void out_close(State& s) {
    for (std::FILE** f : {&s.f_calls, &s.f_spawns, &s.f_docs, &s.f_power, &s.f_stdout}) {
        if (*f != nullptr) std::fclose(*f);
        *f = nullptr;
    }
}

// Room kept below the cap for the event lines (the cap itself, the watchdog's).
constexpr std::uint64_t EVENT_ROOM = 1024;

// Needs an open f_calls. Once calls_full is set, further calls are dropped, though out_event still
// writes. The line is built completely before the size test, so a record is either logged whole or
// not at all.
void out_call(State& s, const CallRecord& r) {
    if (s.calls_full) return;
    char buf[160];
    std::string line;
    std::snprintf(buf, sizeof buf, "{\"t\":%" PRIu64 ",\"nr\":%u,\"call\":\"%s\",\"a\":[", r.t_ms,
                  r.nr, call_name(r.nr));
    line += buf;
    // Linux calls carry up to six arguments, the simulator's other calls five.
    const int n = r.linux_call ? 6 : 5;
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%" PRIu64 : "%" PRIu64, r.a[i]);
        line += buf;
    }
    std::snprintf(buf, sizeof buf, "],\"r\":%" PRId64, r.result);
    line += buf;
    // The note holds text belonging to the call, such as the path that do_start or do_open_doc
    // read from the program's memory.
    if (!s.note.empty()) line += ",\"text\":" + json_str(s.note);
    line += "}\n";
    // With a cap of 10000 and 8900 bytes logged, an 80-byte line gives 8900 + 80 + 1024 = 10004
    // and ends the log, leaving the reserve for events.
    if (s.calls_bytes + line.size() + EVENT_ROOM > s.cfg.calls_max_bytes) {
        // A runaway program must not fill the host's disk: the log ends here, and says so.
        s.calls_full = true;
        std::fprintf(s.f_calls,
                     "{\"t\":%" PRIu64 ",\"event\":\"log-full\",\"bytes\":%" PRIu64 "}\n", r.t_ms,
                     s.calls_bytes);
        std::fflush(s.f_calls);
        return;
    }
    // Ordinary call lines stay in the stdio buffer; the flush in out_event or at log-full pushes
    // them out together with its own line.
    std::fwrite(line.data(), 1, line.size(), s.f_calls);
    s.calls_bytes += line.size();
}

// Events ignore calls_full, so the watchdog's lines still appear after the call log has ended.
// Time is written in milliseconds, like the call records.
void out_event(State& s, const std::string& what) {
    if (s.f_calls == nullptr) return;
    const int n = std::fprintf(s.f_calls, "{\"t\":%" PRIu64 ",\"event\":%s}\n",
                               clock_now_ns(s) / 1000000, json_str(what).c_str());
    if (n > 0) s.calls_bytes += static_cast<std::uint64_t>(n);
    std::fflush(s.f_calls);
}

void out_spawn(State& s, const SpawnRecord& r) {
    if (s.f_spawns == nullptr) return;
    std::string argv;
    for (const auto& a : r.argv) argv += (argv.empty() ? "" : ",") + json_str(a);
    std::fprintf(s.f_spawns,
                 "{\"call\":%u,\"path\":%s,\"argv\":[%s],\"elevated\":%s,\"result\":%" PRId64
                 ",\"via\":%s}\n",
                 r.call, json_str(r.path).c_str(), argv.c_str(), r.elevated ? "true" : "false",
                 r.result, json_str(r.via).c_str());
    std::fflush(s.f_spawns);
}

void out_doc(State& s, const DocRecord& r) {
    if (s.f_docs == nullptr) return;
    std::fprintf(s.f_docs, "{\"path\":%s,\"zeros\":%s,\"result\":%" PRId64 "}\n",
                 json_str(r.path).c_str(), r.zeros_ok ? "true" : "false", r.result);
    std::fflush(s.f_docs);
}

// The numeric argument is logged only for a reboot command that do_reboot did not recognise; for
// the named actions the word says it all.
void out_power(State& s, const PowerRecord& r) {
    if (s.f_power == nullptr) return;
    if (r.what == "reboot-unknown") {
        std::fprintf(s.f_power, "%s 0x%" PRIx64 "\n", r.what.c_str(), r.arg);
    } else {
        std::fprintf(s.f_power, "%s\n", r.what.c_str());
    }
    std::fflush(s.f_power);
}

void out_stdout(State& s, const char* p, std::size_t n) {
    // The size is tested before the append, so the kept text can pass 64 MiB by the length of one
    // write. The log file and the echo have no such limit.
    if (s.stdout_text.size() < (64u << 20)) s.stdout_text.append(p, n);
    if (s.f_stdout != nullptr) {
        std::fwrite(p, 1, n, s.f_stdout);
        std::fflush(s.f_stdout);
    }
    if (s.cfg.echo_stdout) {
        for (std::size_t done = 0; done < n;) {
            // write may accept only part of the data, so the loop goes on from where it stopped.
            // An error or a zero result gives up on the rest of the echo without telling the
            // caller.
            const ssize_t w = ::write(1, p + done, n - done);
            if (w <= 0) break;
            done += static_cast<std::size_t>(w);
        }
    }
}

// Rewrites the whole file on every call: the count covers all uploads so far, while the records
// are those of the last upload only. Like the logs, it is skipped when no output directory is set.
void out_a11y(State& s) {
    if (s.cfg.out_dir.empty()) return;
    std::FILE* f = std::fopen(out_path(s, "a11y.json").c_str(), "w");
    if (f == nullptr) return;
    std::fprintf(f, "{\"uploads\":%" PRIu64 ",\"records\":[", s.a11y_uploads);
    bool first = true;
    for (const auto& r : a11y_decode(s.a11y_last)) {
        std::fprintf(f,
                     "%s\n{\"role\":%u,\"flags\":%u,\"window\":%u,\"owner\":%u,\"id\":%u,\"x\":%u,"
                     "\"y\":%u,\"w\":%u,\"h\":%u,\"value\":%" PRIu64 ",\"name\":%s,\"desc\":%s}",
                     first ? "" : ",", r.role, r.flags, r.window, r.owner, r.id, r.x, r.y, r.w, r.h,
                     r.value, json_str(r.name).c_str(), json_str(r.desc).c_str());
        first = false;
    }
    std::fputs("]}\n", f);
    std::fclose(f);
}

}  // namespace plat::sim::detail
