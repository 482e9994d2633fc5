// Clipboard, accessibility, glyph and file-index services.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/a11y.h"
#include "platform/clipboard.h"
#include "platform/fileindex.h"
#include "platform/glyph.h"
#include "platform/sim/state.h"

namespace plat::sim::detail {

namespace {

// Checked before each entry the walk adds. The ancestors that index_build puts in first count
// towards it too.
constexpr std::size_t INDEX_MAX = 100000;
// The walked directory is listed at depth 0 and directories are entered while depth is below this,
// so those found in a listing at depth 16 get an entry but are not opened.
constexpr int INDEX_DEPTH = 16;

// --- clipboard ------------------------------------------------------------------
// One clipboard whatever the direction word: a short copy (up to 192 bytes) and a
// long copy (up to 4096 bytes) of the same text.

kres clip_store_short(State& s, kword text, kword n) {
    // Checked before the string is made, so a huge count from the caller never sizes an
    // allocation.
    if (n > CLIP_SHORT_MAX) return e::INVAL;
    std::string t(n, '\0');
    if (n != 0 && !mem_read(t.data(), text, n)) return e::FAULT;
    // Nothing changes before the read has succeeded, so a fault leaves both copies as they were.
    // With "hello world" as the long copy, storing "hello" keeps it, while storing "help" replaces
    // it.
    s.clip_short = t;
    // The long copy stays when it continues this text (a long put stores it first).
    if (s.clip_long.size() < t.size() || s.clip_long.compare(0, t.size(), t) != 0) s.clip_long = t;
    return static_cast<kres>(n);
}

// Serves both copies. Text longer than cap is cut at that byte without an error and no terminator
// is added; the result is the number of bytes written.
kres clip_read(const std::string& text, kword buf, kword cap) {
    const std::size_t n = std::min<std::size_t>(text.size(), cap);
    if (n != 0 && !mem_write(buf, text.data(), n)) return e::FAULT;
    return static_cast<kres>(n);
}

kres do_clipboard(State& s, const kword* a) {
    // (sub, direction, address, count, 0)
    switch (a[0]) {
        case CLIP_STORE:
            return clip_store_short(s, a[2], a[3]);
        case CLIP_READ:
            return clip_read(s.clip_short, a[2], a[3]);
        case CLIP_DRAG_PRESS:
            return 0;
        case CLIP_DRAG_ACTIVE:
            return s.drag ? 1 : 0;
        default:
            return e::INVAL;
    }
}

kres do_clip_put_long(State& s, const kword* a) {
    const kword n = a[1];
    if (n > CLIP_LONG_MAX) return e::INVAL;
    std::string t(n, '\0');
    if (n != 0 && !mem_read(t.data(), a[0], n)) return e::FAULT;
    s.clip_long = t;
    // A later short store of this same beginning matches the long copy and so leaves it whole. A
    // 300-byte text keeps all its bytes in the long copy and the first 192 in the short one.
    s.clip_short = t.substr(0, CLIP_SHORT_MAX);
    return static_cast<kres>(n);
}

// --- accessibility ----------------------------------------------------------------

kres do_a11y(State& s, const kword* a) {
    // A zero address marks a control call, where a[1] is 1 to open an upload and 0 to close it.
    // With any other address, a[1] counts the records to append. The order is open, chunks, close;
    // chunks and a close without an open are refused.
    if (a[0] == 0) {
        if (a[1] == 1) {
            s.a11y_open = true;
            // Opening again before a close drops the chunks sent so far.
            s.a11y_pending.clear();
            return 0;
        }
        if (a[1] == 0) {
            if (!s.a11y_open) return e::INVAL;
            s.a11y_open = false;
            // Records become visible only here, so until an upload closes, a11y_records still
            // gives the one before it.
            s.a11y_last = s.a11y_pending;
            ++s.a11y_uploads;
            out_a11y(s);
            return 0;
        }
        return e::INVAL;
    }
    const kword n = a[1];
    // The upper bound also keeps the byte count computed from n below small.
    if (!s.a11y_open || n == 0 || n > A11Y_CHUNK_MAX) return e::INVAL;
    const std::size_t at = s.a11y_pending.size();
    s.a11y_pending.resize(at + n * sizeof(A11yRecord));
    if (!mem_read(&s.a11y_pending[at], a[0], n * sizeof(A11yRecord))) {
        // Takes back the room made for this chunk. Earlier chunks stay, the buffer remains a whole
        // number of records, and the upload is still open.
        s.a11y_pending.resize(at);
        return e::FAULT;
    }
    return 0;
}

// --- glyphs -----------------------------------------------------------------------

bool zero_width(kword cp) {
    // Spaces without width, joiners, direction marks and direction controls: do_glyph gives them
    // neither an advance nor a bitmap.
    return cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0x200E || cp == 0x200F ||
           cp == 0x2060 || cp == 0xFEFF || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

// Deterministic hollow boxes: text drawn through the kernel stays visible and stable.
kres do_glyph(State& s, const kword* a) {
    if (s.cfg.glyph == Glyph::Off) return e::NOSYS;
    const kword font = a[0], size = a[1], cp = a[2], out = a[3], cap = a[4];
    if (font > 5 || size == 0 || size > 4096) return e::INVAL;
    // The header is never cut, only the bitmap after it; the copy of the header into buf relies on
    // this.
    if (cap < sizeof(GlyphBitmapHeader)) return e::INVAL;
    GlyphBitmapHeader hd{};
    if (!zero_width(cp)) {
        // Half the size wide and seven tenths high, both rounded up: size 16 gives a box of 8 by
        // 12. The advance is one pixel more than the width, in 64ths of a pixel, here 9 * 64 =
        // 576.
        const std::uint64_t w = (size + 1) / 2, h = (7 * size + 9) / 10;
        hd.advance = static_cast<std::int64_t>((w + 1) << 6);
        // The blanks keep their advance but have no bitmap, so width and height stay 0.
        if (cp != 0x20 && cp != 0xA0 && cp != 0x3000) {
            hd.width = w;
            hd.height = h;
            hd.left = 0;
            hd.top = static_cast<std::int64_t>(h);
            hd.bytes = w * h;
        }
    }
    const std::size_t total = sizeof hd + hd.width * hd.height;
    // With a smaller cap the bitmap is cut, but the header still tells the full width, height and
    // byte count.
    const std::size_t n = std::min<std::size_t>(total, cap);
    std::vector<std::uint8_t> buf(n, 0);
    std::memcpy(buf.data(), &hd, sizeof hd);
    for (std::size_t i = sizeof hd; i < n; ++i) {
        // An empty bitmap makes total equal to the header size, so the loop does not run and the
        // division by width never meets 0. In the 8 by 12 box, p = 8 is x 0, y 1, an edge; p = 9
        // is x 1, y 1, inside.
        const std::size_t p = i - sizeof hd, x = p % hd.width, y = p / hd.width;
        const bool edge = x == 0 || y == 0 || x + 1 == hd.width || y + 1 == hd.height;
        buf[i] = edge ? 255 : 0;
    }
    if (!mem_write(out, buf.data(), n)) return e::FAULT;
    return static_cast<kres>(n);
}

// --- file index -------------------------------------------------------------------

kres do_fidx_batch(State& s, const kword* a) {
    // The caller keeps the cursor, a position in s.index rather than an entry id. It is read here
    // and written back moved on by the number of records given.
    std::uint64_t cursor = 0;
    if (!mem_read(&cursor, a[0], sizeof cursor)) return e::FAULT;
    // A result of 0 tells the caller the end is reached. The check also keeps the subtraction
    // below from wrapping.
    if (cursor >= s.index.size()) return 0;
    const std::size_t k = std::min<std::size_t>({a[2], s.index.size() - cursor, 4096});
    if (k == 0) return 0;
    std::vector<FileEntry> recs(k);
    for (std::size_t i = 0; i < k; ++i) {
        const IndexEntry& src = s.index[cursor + i];
        FileEntry& r = recs[i];
        // The records go out as raw bytes, so padding and the unused end of the name must be zero
        // as well.
        std::memset(&r, 0, sizeof r);
        r.id = src.id;
        r.parent = src.parent;
        r.third = src.third;
        r.kind = src.kind;
        // A name that fills the whole field has no terminating zero.
        std::memcpy(r.name, src.name.data(), std::min<std::size_t>(src.name.size(), sizeof r.name));
    }
    // Records go out before the cursor: if this write faults, the cursor has not moved and the
    // same batch can be asked for again.
    if (!mem_write(a[1], recs.data(), k * sizeof(FileEntry))) return e::FAULT;
    cursor += k;
    if (!mem_write(a[0], &cursor, sizeof cursor)) return e::FAULT;
    return static_cast<kres>(k);
}

// A directory by its identity, so that links and ".." in /etc/passwd or in the walked
// path name the same directory as the walk meets.
using DirKey = std::pair<std::uint64_t, std::uint64_t>;

// Inode numbers are unique only within one file system, so the device is part of the key.
DirKey dir_key(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool dir_key_of(State& s, const std::string& kpath, DirKey* out) {
    // O_PATH needs no read permission on the directory itself, so a home that cannot be listed
    // still gets its key.
    const int fd = root_open(s, kpath, O_PATH | O_DIRECTORY, 0);
    if (fd < 0) return false;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (ok) *out = dir_key(st);
    return ok;
}

// The home directories of the other users in /etc/passwd: the index never shows them to
// the session user (whose own home stays visible even where it is listed for another
// user as well). The root directory counts as nobody's home.
std::set<DirKey> other_homes(State& s) {
    // Two sets are gathered and subtracted at the end, so the order of lines in the file does not
    // matter when a home is listed for several users.
    std::set<DirKey> others, own;
    std::string text;
    const int fd = root_open(s, "/etc/passwd", O_RDONLY, 0);
    if (fd >= 0) {
        char buf[4096];
        ssize_t n;
        while (text.size() < (1u << 20) && (n = ::read(fd, buf, sizeof buf)) > 0) {
            text.append(buf, static_cast<std::size_t>(n));
        }
        ::close(fd);
    }
    DirKey root{};
    if (!dir_key_of(s, "/", &root)) return others;
    // The session user as the program finds it: the session call's id, else the
    // effective one.
    const std::uint64_t me = s.cfg.uid != 0 ? s.cfg.uid : s.cfg.euid;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        std::vector<std::string> f;
        // Running up to and including eol keeps an empty last field: "a:b:" gives three fields. A
        // colon found beyond eol belongs to a later line, so the field ends at eol instead.
        for (std::size_t i = at; i <= eol;) {
            std::size_t c = text.find(':', i);
            if (c == std::string::npos || c > eol) c = eol;
            f.push_back(text.substr(i, c - i));
            i = c + 1;
        }
        at = eol + 1;
        if (f.size() < 6 || f[2].empty() || f[5].empty() || f[5][0] != '/') continue;
        char* end = nullptr;
        const unsigned long long uid = std::strtoull(f[2].c_str(), &end, 10);
        // strtoull accepts a minus sign and wraps the value round, so a negative id is refused by
        // its first character.
        if (end == nullptr || *end != '\0' || f[2][0] == '-') continue;
        DirKey home{};
        if (!dir_key_of(s, f[5], &home) || home == root) continue;
        (uid == me ? own : others).insert(home);
    }
    for (const DirKey& k : own) others.erase(k);
    return others;
}

// Depth first: a directory's entry is added before those of its contents. All levels draw ids from
// the same counter, so ids are unique and a parent's id is below its children's.
void index_walk(State& s, int dirfd, std::uint64_t dir_id, int depth, std::uint64_t* next,
                const std::set<DirKey>& hidden) {
    std::vector<DirEnt> ents;
    // The descriptor passed in is O_PATH, which cannot be listed; opening "." through it gives a
    // readable one for the same directory.
    const int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    const bool ok = dir_list(fd, &ents);
    for (const auto& d : ents) {
        // Once the index is full, the outer levels stop here too as the recursion returns.
        if (!ok || s.index.size() >= INDEX_MAX) break;
        if (d.name == "." || d.name == "..") continue;
        struct stat st;
        // Links are not followed: a link to a directory is indexed as a plain entry of kind 1 and
        // never entered, so links cannot lead the walk in a circle.
        if (::fstatat(fd, d.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const bool dir = S_ISDIR(st.st_mode);
        // Skipping the directory here leaves out everything below it as well.
        if (dir && hidden.count(dir_key(st)) != 0) continue;
        // FIFOs, sockets and devices are no documents: no file call opens them.
        if (!dir && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
        const std::uint64_t id = (*next)++;
        s.index.push_back(IndexEntry{id, dir_id, static_cast<std::uint64_t>(st.st_size),
                                     static_cast<std::uint8_t>(dir ? 2 : 1), d.name.substr(0, 24)});
        if (dir && depth < INDEX_DEPTH) {
            // O_NOFOLLOW makes the open fail if the name has become a link since it was looked at.
            // The entry stays in the index even when the directory cannot be opened.
            const int sub =
                ::openat(fd, d.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                index_walk(s, sub, id, depth + 1, next, hidden);
                ::close(sub);
            }
        }
    }
    ::close(fd);
}

// The names of a Kelvra path, read lexically ("." dropped, ".." taking one back).
std::vector<std::string> path_names(const std::string& path) {
    std::vector<std::string> names;
    std::size_t at = 0;
    // The position ends one past the size, which stops the loop even for an empty path.
    // "/a/./b/../c//d" gives a, c, d; an empty path or "/" gives no names, meaning the root.
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string name = path.substr(at, end - at);
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        at = end + 1;
    }
    return names;
}

}  // namespace

void index_build(State& s) {
    // Cleared first, so each early return below leaves an empty index instead of an old one.
    s.index.clear();
    const std::vector<std::string> names = path_names(s.cfg.index_dir);
    std::string path;
    for (const std::string& n : names) path += "/" + n;
    // Nothing of another user's home: not the walked directory, nor anything on its way.
    const std::set<DirKey> hidden = other_homes(s);
    std::string prefix;
    // One round more than there are names, as the root is checked first: "/a/b" is checked as "/",
    // "/a" and "/a/b".
    for (std::size_t i = 0; i <= names.size(); ++i) {
        DirKey k{};
        if (dir_key_of(s, prefix.empty() ? "/" : prefix, &k) && hidden.count(k) != 0) return;
        if (i < names.size()) prefix += "/" + names[i];
    }
    const int fd = root_open(s, path.empty() ? "/" : path, O_PATH | O_DIRECTORY, 0);
    if (fd < 0) return;
    // The walked directory's ancestors come first, each a directory under its parent
    // from the root (id 1) down, so that every entry's chain of parents spells its
    // real path.
    std::uint64_t next = 2, dir = 1;
    // For "/a/b", a gets id 2 under 1 and b gets id 3 under 2; the walk then starts at id 4 with 3
    // as the parent. The root itself has no entry.
    for (const std::string& n : names) {
        const std::uint64_t id = next++;
        s.index.push_back(IndexEntry{id, dir, 0, 2, n.substr(0, 24)});
        dir = id;
    }
    index_walk(s, fd, dir, 0, &next, hidden);
    ::close(fd);
}

kres service_call(State& s, std::uint32_t nr, const kword* a) {
    switch (nr) {
        case K_CLIPBOARD:
            return do_clipboard(s, a);
        case K_CLIP_PUT_LONG:
            return do_clip_put_long(s, a);
        case K_CLIP_GET_LONG:
            return clip_read(s.clip_long, a[0], a[1]);
        case K_A11Y_UPLOAD:
            return do_a11y(s, a);
        case K_UI_QUERY:
            if (a[0] == UIQ_HIGH_CONTRAST) return s.high_contrast ? 1 : 0;
            if (a[0] == UIQ_A11Y_LISTENER) return s.a11y_listener ? 1 : 0;
            return e::INVAL;
        case K_GLYPH:
            return do_glyph(s, a);
        case K_KERN:
            // Kerning is reported as 0, and is missing together with the glyph call when glyphs
            // are off.
            return s.cfg.glyph == Glyph::Off ? e::NOSYS : 0;
        case K_FIDX_BATCH:
            return do_fidx_batch(s, a);
        case K_FIDX_CTL:
            return 0;
        default:
            return e::NOSYS;
    }
}

std::vector<A11yRec> a11y_decode(const std::vector<std::uint8_t>& bytes) {
    std::vector<A11yRec> out;
    // Bytes at the end that do not fill a whole record are ignored.
    for (std::size_t at = 0; at + sizeof(A11yRecord) <= bytes.size(); at += sizeof(A11yRecord)) {
        A11yRecord r;
        // Copied out because a position in a byte vector need not be aligned for the record type.
        std::memcpy(&r, &bytes[at], sizeof r);
        A11yRec d;
        d.role = r.role;
        d.flags = r.flags;
        d.window = r.window;
        d.owner = r.owner;
        d.id = r.id;
        d.x = r.x;
        d.y = r.y;
        d.w = r.w;
        d.h = r.h;
        d.value = r.value;
        // The fixed text fields may be full without a terminator, so the length is bounded by the
        // field.
        d.name.assign(r.name, strnlen(r.name, sizeof r.name));
        d.desc.assign(r.desc, strnlen(r.desc, sizeof r.desc));
        out.push_back(d);
    }
    return out;
}

}  // namespace plat::sim::detail

namespace plat::sim {

std::vector<A11yRec> Kernel::a11y_records() const {
    return detail::a11y_decode(detail::g->a11y_last);
}

std::string Kernel::clipboard() const {
    // The long copy is the fuller one: each store leaves it beginning with the short copy.
    return detail::g->clip_long;
}

void Kernel::set_index(std::vector<IndexEntry> entries) {
    // Replaces whatever index_build gathered. Batches hand the entries out in this order, with ids
    // and parents as given.
    detail::g->index = std::move(entries);
}

}  // namespace plat::sim
