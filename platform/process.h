// Processes and identity: starting programs, opening documents, user ids, signals, exit.
#pragma once

#include <cstdint>

#include "platform/kcall.h"

namespace plat {

inline kres sys_getpid() noexcept { return lcall(L_GETPID); }
inline kres sys_getuid() noexcept { return lcall(L_GETUID); }
inline kres sys_geteuid() noexcept { return lcall(L_GETEUID); }
[[noreturn]] void sys_exit(kword status) noexcept;

// The kernel's sigaction record.
struct KSigaction {
    std::uint64_t handler;   // 1 = ignore
    std::uint64_t flags;
    std::uint64_t restorer;
    std::uint64_t mask;
};
static_assert(sizeof(KSigaction) == 32);
constexpr kword SIGCHLD_ = 17, SIG_IGN_ = 1;
inline kres sys_rt_sigaction(kword sig, const KSigaction* act, KSigaction* old) noexcept {
    return lcall(L_RT_SIGACTION, sig, ptr(act), ptr(old), 8);
}
inline kres ignore_sigchld() noexcept {
    KSigaction a{SIG_IGN_, 0, 0, 0};
    return sys_rt_sigaction(SIGCHLD_, &a, nullptr);
}

// Start a program: path, argument vector (or null) and count. Elevated starts add
// START_ELEVATED to the count. Result: the new process id or a negative error.
constexpr kword START_ELEVATED = 0x10000;
inline kres k_start(const char* path, const char* const* argv, kword count) noexcept {
    return kcall(K_START, ptr(path), ptr(argv), count);
}
// The older start call, used only when K_START answers -38.
inline kres k_start_old(const char* path, const char* const* argv, kword count) noexcept {
    return kcall(K_START_OLD, ptr(path), ptr(argv), count);
}
// Open a document with its default application; `zeros` is a 32-byte block of zeros.
inline kres k_open_document(const char* path, const void* zeros) noexcept {
    return kcall(K_OPEN_DOC, ptr(path), ptr(zeros), 0);
}
// The system's default network-view mode.
inline kres k_netview_default() noexcept { return kcall(K_NETVIEW_DEFAULT, 0, 14, 0); }

// Session service (call 1870) selectors.
constexpr kword SESSION_UID = 8, SESSION_THIRD_ACTION = 9, SESSION_STANDBY = 11,
                SESSION_STANDBY_RESULT = 12;
inline kres k_session(kword sel) noexcept { return kcall(K_SESSION, sel, 0, 0); }

}  // namespace plat
