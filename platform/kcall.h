// The kernel call interface: every request the program makes of the OS goes through
// kcall (Kelvra's own numbers) or lcall (the Linux-numbered calls). Arguments are
// 64-bit words, pointers are plain addresses, results between -4095 and -1 are
// negated error numbers.
#pragma once

#include <cstdint>

namespace plat {

using kword = std::uint64_t;
using kres = std::int64_t;

constexpr bool is_err(kres r) noexcept { return r >= -4095 && r <= -1; }

namespace e {
constexpr kres PERM = -1, NOENT = -2, IO = -5, BADF = -9, TOOBIG = -7, AGAIN = -11, NOMEM = -12,
               ACCES = -13, FAULT = -14, EXIST = -17, NOTDIR = -20, ISDIR = -21, INVAL = -22,
               NOSPC = -28, NOSYS = -38;
constexpr kres INTR = -4;  // interrupted: the call may be made again
}

// Kelvra's own calls.
enum KCall : std::uint32_t {
    K_START_OLD = 1001,
    K_CLOCK = 1002,
    K_START = 1005,
    K_NETVIEW_DEFAULT = 1310,
    K_POWERKEY = 1750,
    K_BLIT = 1800,
    K_GLYPH = 1801,
    K_KERN = 1802,
    K_CLIP_PUT_LONG = 1803,
    K_CLIP_GET_LONG = 1804,
    K_DISPLAY = 1805,
    K_CURSOR = 1806,
    K_FIDX_BATCH = 1807,
    K_FIDX_CTL = 1809,
    K_SESSION = 1870,
    K_OPEN_DOC = 1901,
    K_A11Y_UPLOAD = 1910,
    K_UI_QUERY = 1914,
    K_CLIPBOARD = 1960,
    K_WIN_CREATE = 2100,
    K_WIN_EVENT = 2103,
    K_WIN_QUERY = 2104,
    K_WIN_MOVE = 2106,
    K_WIN_DESTROY = 2107,
    K_WIN_SET = 2109,
    K_WIN_TITLE = 2116,
    K_WIN_SWAP_BUFFER = 2140,
    K_WIN_PRESENT = 2141,
};

// Linux-numbered calls (x86-64 numbering).
enum LCall : std::uint32_t {
    L_READ = 0,
    L_WRITE = 1,
    L_OPEN = 2,
    L_CLOSE = 3,
    L_STAT = 4,
    L_MMAP = 9,
    L_MUNMAP = 11,
    L_RT_SIGACTION = 13,
    L_SCHED_YIELD = 24,
    L_NANOSLEEP = 35,
    L_GETPID = 39,
    L_EXIT = 60,
    L_FTRUNCATE = 77,
    L_RENAME = 82,
    L_UNLINK = 87,
    L_GETUID = 102,
    L_GETEUID = 107,
    L_SYNC = 162,
    L_REBOOT = 169,
    L_GETDENTS64 = 217,
    L_CLOCK_GETTIME = 228,
    L_MEMFD_CREATE = 319,
};

// Kelvra call: number and up to five argument words.
kres kcall(std::uint32_t nr, kword a0 = 0, kword a1 = 0, kword a2 = 0, kword a3 = 0,
           kword a4 = 0) noexcept;
// Linux-numbered call: number and up to six argument words.
kres lcall(std::uint32_t nr, kword a0 = 0, kword a1 = 0, kword a2 = 0, kword a3 = 0, kword a4 = 0,
           kword a5 = 0) noexcept;

inline kword ptr(const void* p) noexcept { return reinterpret_cast<kword>(p); }

}  // namespace plat
