// Minimal simulated kernel: memory calls and the page allocator are real; every other
// call answers "not implemented" until the full services land.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/args.h"
#include "platform/kcall.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/sim/sim.h"

namespace plat {

namespace {
const ArgBlock* g_args = nullptr;
kres neg_errno() { return -static_cast<kres>(errno); }
}  // namespace

const ArgBlock* arg_block() noexcept { return g_args; }

kres kcall(std::uint32_t, kword, kword, kword, kword, kword) noexcept { return e::NOSYS; }

kres lcall(std::uint32_t nr, kword a0, kword a1, kword a2, kword a3, kword a4, kword a5) noexcept {
    switch (nr) {
        case L_MMAP: {
            if (a0 != 0 || a2 != PROT_RW || a3 != MAP_ANON_PRIVATE) return e::INVAL;
            void* p = ::mmap(nullptr, a1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            (void)a4;
            (void)a5;
            return p == MAP_FAILED ? neg_errno() : static_cast<kres>(reinterpret_cast<kword>(p));
        }
        case L_MUNMAP:
            return ::munmap(reinterpret_cast<void*>(a0), a1) == 0 ? 0 : neg_errno();
        case L_WRITE:
            if (a0 == 1 || a0 == 2) {
                const ssize_t n = ::write(static_cast<int>(a0), reinterpret_cast<const void*>(a1), a2);
                return n < 0 ? neg_errno() : n;
            }
            return e::BADF;
        case L_GETPID:
            return ::getpid();
        default:
            return e::NOSYS;
    }
}

void* page_alloc(std::size_t n) noexcept {
    if (n == 0) return nullptr;
    const kres r = sys_mmap_anon(n);
    return is_err(r) ? nullptr : reinterpret_cast<void*>(r);
}

void page_free(void* p, std::size_t n) noexcept {
    if (p != nullptr && n != 0) sys_munmap(reinterpret_cast<kword>(p), n);
}

bool is_program_memory(const void*, std::size_t) noexcept { return false; }

void sys_exit(kword status) noexcept { ::_exit(static_cast<int>(status)); }

}  // namespace plat

namespace plat::sim {

bool boot(int, char**) { return true; }
int finish(std::uint64_t status) { return static_cast<int>(status); }

}  // namespace plat::sim
