// File calls inside the system root. Every Kelvra path is resolved below the root
// directory: with openat2 and RESOLVE_IN_ROOT where the host has it, else by a walk
// that follows symlinks itself and clamps ".." at the root. Directories are listed
// sorted by name; files the program creates get mode 0644.
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/fs.h"
#include "platform/sim/state.h"

namespace plat::sim::detail {

namespace {

// do_stat copies the host's record byte for byte into the program's memory, so a different layout
// would hand it wrong fields.
static_assert(sizeof(struct stat) == 144, "the kernel's stat record is the x86-64 one");

constexpr std::size_t PATH_MAX_K = 4095;
constexpr int MAX_LINKS = 40;
// Shared by the whole process: root_open_dir sets it after a failed trial, and resolve_open then
// takes the walk for each later lookup.
bool openat2_absent = false;

// Must run before another call can change errno, which is why do_rename and do_unlink store its
// result before closing their descriptors.
kres neg_errno() {
    return -static_cast<kres>(errno);
}

std::deque<std::string> split(const std::string& path) {
    std::deque<std::string> out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        // Empty pieces are dropped, so "/a//b/" gives "a" and "b", and "/" gives an empty list.
        if (j > i) out.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// The clamped walk: a chroot-like lookup without privileges.
int walk_open(int root, const std::string& path, int flags, unsigned mode) {
    if (path.empty()) return -ENOENT;
    std::deque<std::string> comps = split(path);
    std::vector<int> dirs;  // owned directory descriptors below the root
    // An empty stack means the walk stands at the root. The root descriptor belongs to the caller
    // and is not closed here.
    auto cur = [&] { return dirs.empty() ? root : dirs.back(); };
    // The result is worked out before the closes run, so passing -errno keeps the original error.
    auto done = [&](int r) {
        for (int d : dirs) ::close(d);
        return r;
    };
    int links = 0;
    // Replaces the symlink `name` in the current directory by its target's components.
    auto follow = [&](const std::string& name) -> int {
        // The count covers the whole lookup and not one component, so links that point at each
        // other end with ELOOP.
        if (++links > MAX_LINKS) return -ELOOP;
        char buf[PATH_MAX];
        const ssize_t n = ::readlinkat(cur(), name.c_str(), buf, sizeof buf - 1);
        if (n < 0) return -errno;
        const std::string target(buf, static_cast<std::size_t>(n));
        // An absolute target starts again at the simulated root: the stack is closed and emptied,
        // so a link to "/etc/x" looks for etc below root and not on the host.
        if (!target.empty() && target[0] == '/') {
            for (int d : dirs) ::close(d);
            dirs.clear();
        }
        auto parts = split(target);
        // The target goes in front of what is still to be walked: for "l/f" with l pointing to
        // "d/e", the list becomes d, e, f.
        comps.insert(comps.begin(), parts.begin(), parts.end());
        return 0;
    };
    while (!comps.empty()) {
        const std::string c = comps.front();
        comps.pop_front();
        if (c == ".") continue;
        if (c == "..") {
            // Going up drops a descriptor and never opens "..". At the root there is nothing to
            // drop, so "/../../x" is simply x below the root.
            if (!dirs.empty()) {
                ::close(dirs.back());
                dirs.pop_back();
            }
            continue;
        }
        struct stat st;
        const bool have = ::fstatat(cur(), c.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        // A missing name is not yet an error, since an open with O_CREAT may be about to create
        // the last component.
        if (!have && errno != ENOENT) return done(-errno);
        const bool last = comps.empty();
        // A link in the middle of the path is followed whatever the flags; a final one is left
        // alone when the caller asked for O_NOFOLLOW.
        if (have && S_ISLNK(st.st_mode) && !(last && (flags & O_NOFOLLOW))) {
            const int r = follow(c);
            if (r < 0) return done(r);
            if (comps.empty()) break;  // a link to "/" or to "."
            continue;
        }
        if (last) {
            // Links to be followed were expanded above, so O_NOFOLLOW is added here. A link put in
            // place after the check is then not followed out of the root.
            const int fd = ::openat(cur(), c.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
            return done(fd < 0 ? -errno : fd);
        }
        if (!have) return done(-ENOENT);
        if (!S_ISDIR(st.st_mode)) return done(-ENOTDIR);
        // A path-only descriptor is enough as a base for the next lookup and does not need read
        // permission on the directory.
        const int d = ::openat(cur(), c.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (d < 0) return done(-errno);
        dirs.push_back(d);
    }
    // The path ended on a directory ("/", "..", a link to a directory).
    const int fd = ::openat(cur(), ".", flags | O_CLOEXEC, mode);
    return done(fd < 0 ? -errno : fd);
}

FdInfo* fd_info(State& s, kword fd) {
    // Larger values would be cut by the cast to int and could name some other open descriptor.
    if (fd > 0x7FFFFFFF) return nullptr;
    auto it = s.fds.find(static_cast<int>(fd));
    return it == s.fds.end() ? nullptr : &it->second;
}

bool read_path(State& s, kword addr, std::string* out, kres* err) {
    if (addr == 0 || !mem_cstr(addr, PATH_MAX_K, out)) {
        *err = e::FAULT;
        return false;
    }
    if (!s.note.empty()) s.note += " ";
    // Paths are added to the note one after another, so a rename leaves both, separated by a
    // blank.
    s.note += *out;
    return true;
}

std::size_t short_read_limit(State& s, const std::string& path, std::size_t n) {
    for (const auto& r : s.short_reads) {
        // When several rules match, the smallest limit wins, and the count asked for is never
        // raised.
        if (::fnmatch(r.glob.c_str(), path.c_str(), 0) == 0) n = std::min(n, r.max);
    }
    return n;
}

constexpr int OPEN_FLAGS_KNOWN = O_ACCMODE | O_CREAT | O_EXCL | O_TRUNC | O_APPEND | O_DIRECTORY |
                                 O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
constexpr kword O_LARGEFILE_K = 0100000;

kres do_open(State& s, const kword* a) {
    std::string path;
    kres err = 0;
    if (!read_path(s, a[0], &path, &err)) return err;
    // This bit is not in the known set, so it is removed first; otherwise an open that carries it
    // would be refused as invalid.
    const kword raw = a[1] & ~O_LARGEFILE_K;
    if ((raw & ~static_cast<kword>(OPEN_FLAGS_KNOWN)) != 0) return e::INVAL;
    const int flags = static_cast<int>(raw);
    // Configured failures come after the flag check and before the file system is touched, so a
    // failed open creates and truncates nothing.
    if (kres f = path_failure(s, Op::Open, path); f != 0) return f;
    bool created = false;
    if (flags & O_CREAT) {
        // Looks for the file before the real open, because afterwards a new file cannot be told
        // from an old one.
        const int probe = root_open(s, path, O_PATH, 0);
        if (probe >= 0) {
            ::close(probe);
        } else {
            created = true;
        }
    }
    const int fd = root_open(s, path, flags, 0644);
    if (fd < 0) return fd;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return e::IO;
    }
    // The host's umask may have removed bits at creation, so the mode is set again. A file that
    // already existed keeps its own mode.
    if (created && S_ISREG(st.st_mode)) ::fchmod(fd, 0644);
    FdInfo info;
    info.kind = S_ISDIR(st.st_mode) ? FdKind::Dir : FdKind::File;
    info.path = path;
    // The program gets the host's descriptor number itself. The entry in s.fds is what makes the
    // other calls accept it.
    s.fds[fd] = info;
    return fd;
}

kres do_read(State& s, const kword* a) {
    FdInfo* f = fd_info(s, a[0]);
    if (f == nullptr) return e::BADF;
    // Memory files skip the path failure rules; the short-read limits below still apply to them.
    if (f->kind != FdKind::Memfd) {
        if (kres r = path_failure(s, Op::Read, f->path); r != 0) return r;
    }
    // One call moves at most 1 GiB. A larger request gets a short count, and the caller has to ask
    // again.
    std::size_t n = std::min<kword>(a[2], 1u << 30);
    n = short_read_limit(s, f->path, n);
    const ssize_t r = ::read(static_cast<int>(a[0]), reinterpret_cast<void*>(a[1]), n);
    return r < 0 ? neg_errno() : r;
}

kres do_write(State& s, const kword* a) {
    const std::size_t n = std::min<kword>(a[2], 1u << 30);
    // Standard output and error need no entry in s.fds. The text is copied out first, so a bad
    // address gives FAULT before anything is written.
    if (a[0] == 1 || a[0] == 2) {
        std::string text(n, '\0');
        if (n != 0 && !mem_read(text.data(), a[1], n)) return e::FAULT;
        if (a[0] == 1) {
            out_stdout(s, text.data(), n);
        } else if (::write(2, text.data(), n) < 0) {
            return neg_errno();
        }
        return static_cast<kres>(n);
    }
    FdInfo* f = fd_info(s, a[0]);
    if (f == nullptr) return e::BADF;
    if (f->kind != FdKind::Memfd) {
        if (kres r = path_failure(s, Op::Write, f->path); r != 0) return r;
    }
    const ssize_t r = ::write(static_cast<int>(a[0]), reinterpret_cast<const void*>(a[1]), n);
    return r < 0 ? neg_errno() : r;
}

kres do_close(State& s, const kword* a) {
    FdInfo* f = fd_info(s, a[0]);
    if (f == nullptr) return e::BADF;
    const int fd = static_cast<int>(a[0]);
    // The records are removed before the number is released, since the host may hand it out again.
    // f points into the map and must not be used after the erase.
    if (f->kind == FdKind::Memfd) memfd_forget(fd);
    s.fds.erase(fd);
    return ::close(fd) == 0 ? 0 : neg_errno();
}

kres do_stat(State& s, const kword* a) {
    std::string path;
    kres err = 0;
    if (!read_path(s, a[0], &path, &err)) return err;
    if (kres f = path_failure(s, Op::Stat, path); f != 0) return f;
    // A path-only open needs no read permission and does not block on a FIFO, so any kind of node
    // can be examined.
    const int fd = root_open(s, path, O_PATH, 0);
    if (fd < 0) return fd;
    struct stat st;
    const int r = ::fstat(fd, &st);
    ::close(fd);
    if (r != 0) return neg_errno();
    return mem_write(a[1], &st, sizeof st) ? 0 : e::FAULT;
}

// Splits a Kelvra path into its parent directory and last component.
bool split_parent(const std::string& path, std::string* dir, std::string* base) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        *dir = "/";
        *base = p;
    } else {
        *dir = slash == 0 ? "/" : p.substr(0, slash);
        *base = p.substr(slash + 1);
    }
    // "/a/b/" gives "/a" and "b", and a bare "x" gives "/" and "x". The root itself leaves an
    // empty base and is refused, as are "." and "..".
    return !base->empty() && *base != "." && *base != "..";
}

kres do_rename(State& s, const kword* a) {
    std::string from, to;
    kres err = 0;
    if (!read_path(s, a[0], &from, &err) || !read_path(s, a[1], &to, &err)) return err;
    if (kres f = path_failure(s, Op::Rename, from); f != 0) return f;
    // The source is tested first. If its rule fires, a counted rule for the target is not used up
    // by this call.
    if (kres f = path_failure(s, Op::Rename, to); f != 0) return f;
    std::string d1, b1, d2, b2;
    if (!split_parent(from, &d1, &b1) || !split_parent(to, &d2, &b2)) return e::INVAL;
    // Only the parents are resolved through the root. The last names go to renameat, which does
    // not follow links, so a link is renamed and not its target.
    const int p1 = root_open(s, d1, O_PATH | O_DIRECTORY, 0);
    if (p1 < 0) return p1;
    const int p2 = root_open(s, d2, O_PATH | O_DIRECTORY, 0);
    if (p2 < 0) {
        ::close(p1);
        return p2;
    }
    const int r = ::renameat(p1, b1.c_str(), p2, b2.c_str());
    const kres out = r == 0 ? 0 : neg_errno();
    ::close(p1);
    ::close(p2);
    return out;
}

// Removes a file (never a directory) inside the root.
kres do_unlink(State& s, const kword* a) {
    std::string path;
    kres err = 0;
    if (!read_path(s, a[0], &path, &err)) return err;
    if (kres f = path_failure(s, Op::Unlink, path); f != 0) return f;
    std::string dir, base;
    if (!split_parent(path, &dir, &base)) return e::INVAL;
    const int p = root_open(s, dir, O_PATH | O_DIRECTORY, 0);
    if (p < 0) return p;
    // Without AT_REMOVEDIR the host refuses directories, and a symlink is removed itself while its
    // target stays.
    const int r = ::unlinkat(p, base.c_str(), 0);
    const kres out = r == 0 ? 0 : neg_errno();
    ::close(p);
    return out;
}

// Mirrors the record of getdents64. name marks where the zero-terminated name starts; the real
// length of a record is in reclen.
struct HostDirent {
    std::uint64_t ino;
    std::int64_t off;
    std::uint16_t reclen;
    std::uint8_t type;
    char name[1];
};

}  // namespace

bool dir_list(int fd, std::vector<DirEnt>* out) {
    alignas(8) char buf[32768];
    // The host returns as many records as fit the buffer, so it is asked again until it answers 0
    // at the end of the directory.
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) break;
        for (long off = 0; off < n;) {
            auto* d = reinterpret_cast<HostDirent*>(buf + off);
            out->push_back(DirEnt{d->ino, d->type, std::string(d->name)});
            off += d->reclen;
        }
    }
    // "." and ".." come first and the rest follow in byte order, so a listing does not depend on
    // the order of the host's file system.
    auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    std::sort(out->begin(), out->end(), [&](const DirEnt& x, const DirEnt& y) {
        if (rank(x.name) != rank(y.name)) return rank(x.name) < rank(y.name);
        return x.name < y.name;
    });
    return true;
}

namespace {

kres do_getdents(State& s, const kword* a) {
    FdInfo* f = fd_info(s, a[0]);
    if (f == nullptr) return e::BADF;
    if (f->kind != FdKind::Dir) return e::NOTDIR;
    if (kres r = path_failure(s, Op::Getdents, f->path); r != 0) return r;
    // The listing is read once per descriptor and then served from memory. Files created
    // afterwards do not show up until the directory is opened anew.
    if (!f->dir_loaded) {
        if (!dir_list(static_cast<int>(a[0]), &f->ents)) return neg_errno();
        f->dir_loaded = true;
    }
    const std::size_t cap = std::min<kword>(a[2], 1u << 20);
    std::vector<char> out;
    while (f->next < f->ents.size()) {
        const DirEnt& d = f->ents[f->next];
        // The length is rounded up to a multiple of 8 to keep the next record aligned: header,
        // name and zero byte of 22 bytes take 24.
        const std::size_t reclen =
            (offsetof(Dirent64, name) + d.name.size() + 1 + 7) & ~std::size_t{7};
        // A record is never split. f->next stays on the one that did not fit, and the next call
        // starts with it.
        if (out.size() + reclen > cap) break;
        const std::size_t at = out.size();
        // The zero fill also supplies the byte that ends the name and the padding after it, as
        // only the name's own characters are copied.
        out.resize(at + reclen, 0);
        const std::uint64_t ino = d.ino;
        const std::int64_t off = static_cast<std::int64_t>(f->next + 1);
        const auto rl = static_cast<std::uint16_t>(reclen);
        std::memcpy(&out[at + offsetof(Dirent64, ino)], &ino, 8);
        std::memcpy(&out[at + offsetof(Dirent64, off)], &off, 8);
        std::memcpy(&out[at + offsetof(Dirent64, reclen)], &rl, 2);
        out[at + offsetof(Dirent64, type)] = static_cast<char>(d.type);
        std::memcpy(&out[at + offsetof(Dirent64, name)], d.name.data(), d.name.size());
        ++f->next;
    }
    if (out.empty() && f->next < f->ents.size()) return e::INVAL;  // the next record does not fit
    if (!out.empty() && !mem_write(a[1], out.data(), out.size())) return e::FAULT;
    // Zero tells the caller that the listing has ended.
    return static_cast<kres>(out.size());
}

}  // namespace

kres path_failure(State& s, Op op, const std::string& kpath) {
    for (auto& r : s.path_fails) {
        // A count of 0 is a used-up rule. A positive count falls with each hit, so 2 fails two
        // calls and lets the third through; a negative one never runs out.
        if (r.times == 0 || (r.op != op && r.op != Op::Any)) continue;
        if (::fnmatch(r.glob.c_str(), kpath.c_str(), 0) != 0) continue;
        if (r.times > 0) --r.times;
        return r.err;
    }
    return 0;
}

bool root_open_dir(State& s, std::string* err) {
    // Cleared first, so each early return leaves root_open answering -EACCES.
    s.root_ok = false;
    if (!check_root(s.cfg.root, err)) return false;
    const int fd = ::open(s.cfg.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *err = "cannot open the system root " + s.cfg.root + ": " + std::strerror(errno);
        return false;
    }
    char real[PATH_MAX];
    if (::realpath(s.cfg.root.c_str(), real) != nullptr) s.root_real = real;
    s.root_fd = fd;
    s.root_ok = true;
    if (!openat2_absent) {
        open_how how{};
        how.flags = O_PATH | O_CLOEXEC;
        // The kernel keeps absolute paths, links and ".." below the given directory and refuses
        // the magic links found in /proc.
        how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
        // A trial open of the root itself shows whether the call can be used. Errors other than
        // the three below do not switch to the walk.
        const long r = ::syscall(SYS_openat2, fd, ".", &how, sizeof how);
        if (r >= 0) {
            ::close(static_cast<int>(r));
        } else if (errno == ENOSYS || errno == EPERM || errno == E2BIG) {
            openat2_absent = true;  // filtered or an old kernel: the walk serves
        }
    }
    return true;
}

namespace {

int resolve_open(State& s, const std::string& kpath, int flags, unsigned mode) {
    if (!s.cfg.resolver_walk && !openat2_absent) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
        // openat2 rejects a mode given without O_CREAT, so it is passed only when a file may be
        // created.
        how.mode = (flags & O_CREAT) ? mode : 0;
        how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
        // The kernel answers EAGAIN when a rename elsewhere disturbs the lookup of "..". Eight
        // tries ride that out without looping for ever.
        for (int tries = 0; tries < 8; ++tries) {
            const long r = ::syscall(SYS_openat2, s.root_fd, kpath.c_str(), &how, sizeof how);
            if (r >= 0) return static_cast<int>(r);
            if (errno != EAGAIN) return -errno;
        }
        return -EAGAIN;
    }
    return walk_open(s.root_fd, kpath, flags, mode);
}

// Only regular files and directories count as files; symbolic links pass here only as
// an O_NOFOLLOW probe's answer, and the real open then refuses them itself.
bool plain(int fd, bool link_ok) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || (link_ok && S_ISLNK(st.st_mode));
}

}  // namespace

// A FIFO, socket or device node inside the root is never opened as a file: opening one
// could block for ever (a FIFO without a writer), read without end (/dev/zero) or act
// on a device. A path-only probe, which neither blocks nor touches the node, checks the
// type first; the real open cannot block (O_NONBLOCK, which regular files and
// directories ignore) and its descriptor is checked again, for a node swapped in
// between. Either check answers -ENXIO, which callers treat like any unreadable file.
// Path-only opens (stat, existence probes) still see every kind of node.
int root_open(State& s, const std::string& kpath, int flags, unsigned mode) {
    if (!s.root_ok) return -EACCES;
    if (kpath.empty()) return -ENOENT;
    if ((flags & O_PATH) != 0) return resolve_open(s, kpath, flags, mode);
    // The probe carries the caller's link and directory flags so that it looks at the same node as
    // the real open.
    const int probe = resolve_open(s, kpath, O_PATH | (flags & (O_NOFOLLOW | O_DIRECTORY)), 0);
    // A failed probe is not reported: the name may be about to be created, and otherwise the real
    // open gives the proper error.
    if (probe >= 0) {
        const bool ok = plain(probe, (flags & O_NOFOLLOW) != 0);
        ::close(probe);
        if (!ok) return -ENXIO;
    }
    // O_NOCTTY keeps a terminal from becoming the process's controlling one.
    const int fd = resolve_open(s, kpath, flags | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0 || plain(fd, false)) return fd;
    ::close(fd);
    return -ENXIO;
}

void files_reset(State& s) {
    for (auto& [fd, info] : s.fds) {
        if (info.kind == FdKind::Memfd) memfd_forget(fd);
        ::close(fd);
    }
    // Emptied after the loop, because erasing entries inside it would break the iteration. The
    // root descriptor is not in this table and stays open.
    s.fds.clear();
}

kres file_call(State& s, std::uint32_t nr, const kword* a) {
    switch (nr) {
        case L_OPEN:
            return do_open(s, a);
        case L_READ:
            return do_read(s, a);
        case L_WRITE:
            return do_write(s, a);
        case L_CLOSE:
            return do_close(s, a);
        case L_STAT:
            return do_stat(s, a);
        case L_RENAME:
            return do_rename(s, a);
        case L_UNLINK:
            return do_unlink(s, a);
        case L_GETDENTS64:
            return do_getdents(s, a);
        default:
            return e::NOSYS;
    }
}

}  // namespace plat::sim::detail
