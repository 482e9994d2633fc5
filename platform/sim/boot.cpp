// Runtime entry support: settings from the environment, the simulated kernel, the
// argument block at its fixed address, the system-call guard, and the outputs at the end.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/args.h"
#include "platform/process.h"
#include "platform/sim/state.h"

namespace plat::sim::detail {
const ArgBlock* g_args = nullptr;
const VisibleFrontend* g_visible = nullptr;
}  // namespace plat::sim::detail

namespace plat {

const ArgBlock* arg_block() noexcept {
    return sim::detail::g_args;
}

void sys_exit(kword status) noexcept {
    lcall(L_EXIT, status);
    // Only the product binary may end the process; inside a test this is a fault.
    std::fprintf(stderr, "kelvra-sim: exit called outside the product binary\n");
    std::abort();
}

}  // namespace plat

namespace plat::sim {

namespace detail {

// Defence in depth: calls that could harm the host answer EPERM in this process and
// its children, whatever the code above asks for. The numbers are the x86-64 ones.
void guard_install() noexcept {
    static bool done = false;
    if (done) return;
    done = true;
    static const std::uint32_t DENY[] = {
        L_REBOOT, L_SYNC,
        306,  // syncfs
        246,  // kexec_load
        320,  // kexec_file_load
        167,  // swapon
        168,  // swapoff
        165,  // mount
        166,  // umount2
        155,  // pivot_root
        175,  // init_module
        313,  // finit_module
        176,  // delete_module
    };
    constexpr std::size_t N = sizeof DENY / sizeof DENY[0];
    sock_filter prog[4 + 2 * N + 3];
    std::size_t i = 0;
    const std::uint32_t deny = SECCOMP_RET_ERRNO | 1;  // EPERM
    prog[i++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    prog[i++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0);
    prog[i++] = BPF_STMT(BPF_RET | BPF_K, deny);
    prog[i++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
    for (std::size_t k = 0; k < N; ++k) {
        prog[i++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, DENY[k], 0, 1);
        prog[i++] = BPF_STMT(BPF_RET | BPF_K, deny);
    }
    prog[i++] = BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1);  // x32 numbers
    prog[i++] = BPF_STMT(BPF_RET | BPF_K, deny);
    prog[i++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    sock_fprog fp{static_cast<unsigned short>(i), prog};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fp) != 0) {
        std::fprintf(stderr, "kelvra-sim: note: system-call guard not installed\n");
    }
}

}  // namespace detail

namespace {

// Count, word pointers and the words themselves in one block, at the fixed address
// when it is free (never replacing a mapping), else wherever the host puts it.
const ArgBlock* build_args(int argc, char** argv) {
    std::vector<std::string> words;
    std::string prog = argc > 0 && argv[0] != nullptr ? argv[0] : "kelvra-launcher";
    const std::size_t slash = prog.rfind('/');
    words.push_back("/bin/" + (slash == std::string::npos ? prog : prog.substr(slash + 1)));
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    std::size_t size = 8 + 8 * words.size();
    for (const auto& w : words) size += w.size() + 1;
    size = (size + 4095) / 4096 * 4096;
    void* p = ::mmap(reinterpret_cast<void*>(ARG_BLOCK_ADDR), size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p != MAP_FAILED && p != reinterpret_cast<void*>(ARG_BLOCK_ADDR)) {
        ::munmap(p, size);  // an old kernel took the address as a hint only
        p = MAP_FAILED;
    }
    if (p == MAP_FAILED) {
        p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return nullptr;
    }
    auto* base = static_cast<std::uint8_t*>(p);
    auto* count = reinterpret_cast<std::uint64_t*>(base);
    auto* ptrs = count + 1;
    char* text = reinterpret_cast<char*>(ptrs + words.size());
    *count = words.size();
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::memcpy(text, words[i].c_str(), words[i].size() + 1);
        ptrs[i] = reinterpret_cast<std::uint64_t>(text);
        text += words[i].size() + 1;
    }
    return reinterpret_cast<const ArgBlock*>(base);
}

bool finished = false;

}  // namespace

bool boot(int argc, char** argv) {
    Config cfg;
    std::string err;
    if (!config_from_env(&cfg, &err)) {
        std::fprintf(stderr, "kelvra: %s\n", err.c_str());
        return false;
    }
    if (cfg.frontend == Frontend::Sdl && detail::g_visible == nullptr) {
        std::fprintf(stderr, "kelvra: KELVRA_FRONTEND=sdl: this build has no SDL front-end\n");
        return false;
    }
    cfg.apply_signals = true;
    Kernel::install(cfg);
    if (!detail::g->root_ok) return false;
    detail::g->booted = true;
    if (cfg.frontend == Frontend::Sdl) {
        if (!detail::g_visible->start(*detail::g, &err)) {
            std::fprintf(stderr, "kelvra: KELVRA_FRONTEND=sdl: %s\n", err.c_str());
            return false;
        }
        detail::g->visible = true;
    }
    detail::g_args = build_args(argc, argv);
    if (plat::arg_block() == nullptr) {
        std::fprintf(stderr, "kelvra: no memory for the argument block\n");
        return false;
    }
    return true;
}

int finish(std::uint64_t status) {
    if (detail::g != nullptr && !finished) {
        finished = true;
        if (detail::g->visible && detail::g_visible != nullptr) {
            detail::g_visible->stop(*detail::g);
            detail::g->visible = false;
        }
        detail::out_a11y(*detail::g);
        detail::out_close(*detail::g);
    }
    return static_cast<int>(status & 0xFF);
}

}  // namespace plat::sim
