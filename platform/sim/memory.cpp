// Memory calls: the two mapping forms the program uses, memory files for shared pixel
// buffers, the general page allocator with injectable failure, and the test whether an
// address lies in the program's own memory. Also safe access to caller memory.
#include "platform/memory.h"

#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "platform/sim/state.h"

namespace plat::sim::detail {

namespace {

// Memory calls are carried out by the host after narrow checks on their arguments. mem_call picks
// the handler, and a process-wide registry remembers what was mapped or created: a shared mapping
// needs a listed memory file, an unmap needs a listed range, and is_program_memory searches the
// same ranges. page_alloc first applies the failure rule held in g and then asks for an anonymous
// mapping. mem_read, mem_write and mem_cstr give services access to caller pointers, using host
// calls that report a bad address instead of raising a signal.
constexpr std::size_t PAGE = 4096;

// Must follow the failed host call directly, before another call can change errno.
kres neg_errno() {
    return -static_cast<kres>(errno);
}

std::size_t round_pages(std::size_t n) {
    // 1 and 4096 both give 4096, and 4097 gives 8192. A length within the last 4095 values wraps
    // to 0, which do_munmap refuses.
    return (n + PAGE - 1) / PAGE * PAGE;
}

// Process-wide registries: mappings outlive any one installed kernel, because the
// program's tables keep their buffers for the whole process.
struct Registry {
    std::map<std::uintptr_t, std::size_t> maps;   // start -> length (whole pages)
    // Lengths here are exact bytes, not whole pages.
    std::map<std::uintptr_t, std::size_t> extra;  // memory a test registered
    std::set<int> memfds;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> image;  // main image segments
    bool image_known = false;
};
Registry& reg() {
    // It is not deleted, so code that runs during static destruction can still release pages.
    static Registry* r = new Registry;
    return *r;
}

bool vm_broken = false;  // process_vm_readv unavailable: fall back to plain copies

bool contained(const std::map<std::uintptr_t, std::size_t>& m, std::uintptr_t p,
               std::uintptr_t end) {
    // upper_bound finds the first entry starting after p, so the one before it is the only
    // candidate. The range must fit in that single entry: with start 0x1000 and length 0x2000, an
    // end of 0x3000 passes and 0x3001 does not.
    auto it = m.upper_bound(p);
    if (it == m.begin()) return false;
    --it;
    return p >= it->first && end <= it->first + it->second;
}

int image_cb(dl_phdr_info* info, std::size_t, void* data) {
    auto* out = static_cast<std::vector<std::pair<std::uintptr_t, std::uintptr_t>>*>(data);
    // The first object reported is the program itself.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        // The memory size is used rather than the file size, so zero-filled data at the end of a
        // segment counts too.
        out->emplace_back(start, start + ph.p_memsz);
    }
    // A nonzero result stops dl_iterate_phdr, which keeps the shared libraries out of the list.
    return 1;
}

kres do_mmap(State* s, const kword* a) {
    const kword addr = a[0], len = a[1], prot = a[2], flags = a[3], fd = a[4], off = a[5];
    if (addr != 0 || prot != PROT_RW || off != 0 || len == 0 || len > (1ull << 40)) return e::INVAL;
    void* p = MAP_FAILED;
    if (flags == MAP_ANON_PRIVATE) {
        // Both widths of -1 are accepted, as an int may arrive without sign extension.
        if (fd != ~0ull && fd != 0xFFFFFFFFull) return e::INVAL;
        p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else if (flags == MAP_SHARED_) {
        const int f = static_cast<int>(fd);
        // The check on the full word keeps a wide value from being cut down to the number of a
        // listed descriptor.
        if (fd > 0x7FFFFFFF || reg().memfds.count(f) == 0) return e::INVAL;
        p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, f, 0);
    } else {
        return e::INVAL;
    }
    (void)s;
    if (p == MAP_FAILED) return neg_errno();
    reg().maps[reinterpret_cast<std::uintptr_t>(p)] = round_pages(len);
    return static_cast<kres>(reinterpret_cast<kword>(p));
}

kres do_munmap(const kword* a) {
    const std::uintptr_t p = a[0];
    const std::size_t len = round_pages(a[1]);
    // The last test catches a range that wraps round the end of the address space.
    if (p % PAGE != 0 || len == 0 || p + len < p) return e::INVAL;
    auto& m = reg().maps;
    auto it = m.upper_bound(p);
    if (it == m.begin()) return e::INVAL;
    --it;
    const std::uintptr_t start = it->first, end = it->first + it->second;
    // The range must lie in one listed mapping, so two neighbours cannot be released by one call.
    if (p < start || p + len > end) return e::INVAL;  // not a mapping the kernel made
    if (::munmap(reinterpret_cast<void*>(p), len) != 0) return neg_errno();
    // The list changes only after the host succeeded, and the old entry goes before the remaining
    // ends are put back. Freeing 0x11000 to 0x12000 out of 0x10000 to 0x14000 leaves 0x10000 with
    // length 0x1000 and 0x12000 with length 0x2000.
    m.erase(it);
    if (start < p) m[start] = p - start;
    if (p + len < end) m[p + len] = end - (p + len);
    return 0;
}

kres do_memfd(State* s, const kword* a) {
    std::string name = "kelvra-shm";
    // A null name keeps the default. 249 bytes is the longest name Linux accepts for a memory
    // file.
    if (a[0] != 0 && !mem_cstr(a[0], 249, &name)) return e::FAULT;
    // The window client passes its own flag word; the host wants a name and known flags.
    const kword flags = a[1] & ~MFD_KELVRA;
    if ((flags & ~kword{MFD_CLOEXEC | MFD_ALLOW_SEALING}) != 0) return e::INVAL;
    const int fd = ::memfd_create(name.c_str(), static_cast<unsigned>(flags) | MFD_CLOEXEC);
    if (fd < 0) return neg_errno();
    reg().memfds.insert(fd);
    // Without a State the registry entry alone is enough for mapping and resizing.
    if (s != nullptr) {
        FdInfo info;
        info.kind = FdKind::Memfd;
        info.path = "memfd:" + name;
        s->fds[fd] = info;
    }
    return fd;
}

kres do_ftruncate(State* s, const kword* a) {
    if (a[0] > 0x7FFFFFFF) return e::BADF;
    const int fd = static_cast<int>(a[0]);
    // Memory files can be resized without a State; other descriptors must be tracked by it as
    // regular files.
    bool ok = reg().memfds.count(fd) != 0;
    if (!ok && s != nullptr) {
        auto it = s->fds.find(fd);
        ok = it != s->fds.end() && it->second.kind == FdKind::File;
    }
    if (!ok) return e::BADF;
    if (a[1] > (1ull << 40)) return e::INVAL;
    return ::ftruncate(fd, static_cast<off_t>(a[1])) == 0 ? 0 : neg_errno();
}

}  // namespace

// Needed once a memory file is closed: the host reuses descriptor numbers, and a stale entry would
// let an unrelated file be mapped as shared.
void memfd_forget(int fd) {
    reg().memfds.erase(fd);
}
bool is_memfd(int fd) {
    return reg().memfds.count(fd) != 0;
}

// s may be null, so handlers must test it before use.
kres mem_call(State* s, std::uint32_t nr, const kword* a) {
    switch (nr) {
        case L_MMAP:
            return do_mmap(s, a);
        case L_MUNMAP:
            return do_munmap(a);
        case L_MEMFD_CREATE:
            return do_memfd(s, a);
        case L_FTRUNCATE:
            return do_ftruncate(s, a);
        default:
            return e::NOSYS;
    }
}

void memory_reset_rules() {
    // Mappings and memory files stay listed, because the program may still hold them.
    reg().extra.clear();
}

bool mem_read(void* dst, kword src, std::size_t n) noexcept {
    // A zero length succeeds whatever the address, null included.
    if (n == 0) return true;
    if (src == 0 || src + n < src) return false;
    if (!vm_broken) {
        iovec local{dst, n};
        iovec remote{reinterpret_cast<void*>(src), n};
        const ssize_t r = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
        if (r == static_cast<ssize_t>(n)) return true;
        // A partial copy counts as failure, though dst may already hold the leading bytes. Any
        // error other than EFAULT switches to plain copies for the rest of the process.
        if (r >= 0 || errno == EFAULT) return false;
        vm_broken = true;
    }
    std::memcpy(dst, reinterpret_cast<const void*>(src), n);
    return true;
}

bool mem_write(kword dst, const void* src, std::size_t n) noexcept {
    if (n == 0) return true;
    if (dst == 0 || dst + n < dst) return false;
    if (!vm_broken) {
        iovec local{const_cast<void*>(src), n};
        iovec remote{reinterpret_cast<void*>(dst), n};
        const ssize_t r = ::process_vm_writev(::getpid(), &local, 1, &remote, 1, 0);
        if (r == static_cast<ssize_t>(n)) return true;
        // After a false result, part of the target may already have changed.
        if (r >= 0 || errno == EFAULT) return false;
        vm_broken = true;
    }
    std::memcpy(reinterpret_cast<void*>(dst), src, n);
    return true;
}

bool mem_cstr(kword src, std::size_t max, std::string* out) noexcept {
    out->clear();
    char buf[256];
    kword p = src;
    while (out->size() <= max) {
        // Never read across a page edge in one piece: the next page may not exist.
        std::size_t chunk = PAGE - (p % PAGE);
        // From 0x1FF0 the first piece is 16 bytes, up to the page edge, and the next is 256.
        if (chunk > sizeof buf) chunk = sizeof buf;
        if (!mem_read(buf, p, chunk)) return false;
        const void* z = std::memchr(buf, 0, chunk);
        if (z != nullptr) {
            out->append(buf, static_cast<const char*>(z) - buf);
            // max leaves out the terminator, so a string of exactly max bytes is accepted.
            return out->size() <= max;
        }
        out->append(buf, chunk);
        p += chunk;
    }
    return false;
}

}  // namespace plat::sim::detail

namespace plat {

using sim::detail::g;

void* page_alloc(std::size_t n) noexcept {
    if (n == 0) return nullptr;
    // With a skip of 2 and one failure, two allocations succeed and the third returns null. The
    // skip then becomes -1, which turns the rule off.
    if (g != nullptr && g->alloc_skip >= 0) {
        if (g->alloc_skip > 0) {
            --g->alloc_skip;
        } else if (g->alloc_fail_times != 0) {
            if (g->alloc_fail_times > 0) --g->alloc_fail_times;
            if (g->alloc_fail_times == 0) g->alloc_skip = -1;
            return nullptr;
        }
    }
    const kres r = sys_mmap_anon(n);
    return is_err(r) ? nullptr : reinterpret_cast<void*>(r);
}

// n should be the size given to page_alloc, since a smaller one can leave the last pages mapped.
void page_free(void* p, std::size_t n) noexcept {
    if (p != nullptr && n != 0) sys_munmap(reinterpret_cast<kword>(p), n);
}

bool is_program_memory(const void* p, std::size_t n) noexcept {
    using namespace sim::detail;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    // A zero length asks about the single byte at p.
    if (n == 0) n = 1;
    const std::uintptr_t end = start + n;
    if (start == 0 || end < start) return false;
    auto& r = reg();
    if (!r.image_known) {
        dl_iterate_phdr(image_cb, &r.image);
        r.image_known = true;
    }
    for (const auto& [s, e] : r.image) {
        if (start >= s && end <= e) return true;
    }
    // Stack and ordinary heap addresses give false unless a test registered them.
    return contained(r.maps, start, end) || contained(r.extra, start, end);
}

}  // namespace plat

namespace plat::sim {

void Kernel::register_memory(const void* p, std::size_t n) {
    // Registering the same start again replaces its length. Ranges should not overlap, because
    // contained looks only at the nearest start.
    detail::reg().extra[reinterpret_cast<std::uintptr_t>(p)] = n;
}

void Kernel::unregister_memory(const void* p) {
    detail::reg().extra.erase(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace plat::sim
