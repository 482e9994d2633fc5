// Files and directories: the Linux-numbered file calls, resolved inside the system root.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kcall.h"

namespace plat {

// open flags (Linux values)
constexpr kword O_RDONLY_ = 0, O_WRONLY_ = 01, O_RDWR_ = 02, O_CREAT_ = 0100, O_TRUNC_ = 01000,
                O_APPEND_ = 02000, O_DIRECTORY_ = 0200000;

inline kres sys_open(const char* path, kword flags, kword mode = 0) noexcept {
    return lcall(L_OPEN, ptr(path), flags, mode);
}
inline kres sys_read(kres fd, void* buf, std::size_t n) noexcept {
    return lcall(L_READ, static_cast<kword>(fd), ptr(buf), n);
}
inline kres sys_write(kres fd, const void* buf, std::size_t n) noexcept {
    return lcall(L_WRITE, static_cast<kword>(fd), ptr(buf), n);
}
inline kres sys_close(kres fd) noexcept { return lcall(L_CLOSE, static_cast<kword>(fd)); }
inline kres sys_rename(const char* from, const char* to) noexcept {
    return lcall(L_RENAME, ptr(from), ptr(to));
}
inline kres sys_unlink(const char* path) noexcept {
    return lcall(L_UNLINK, ptr(path));
}

// The kernel's stat record (144 bytes); only the size and the file type are used.
struct KStat {
    std::uint8_t raw[144];
    std::int64_t size() const noexcept {
        std::int64_t s;
        __builtin_memcpy(&s, raw + 48, 8);
        return s;
    }
    std::uint32_t mode() const noexcept {
        std::uint32_t m;
        __builtin_memcpy(&m, raw + 24, 4);
        return m;
    }
    bool is_regular() const noexcept { return (mode() & 0170000) == 0100000; }
};
static_assert(sizeof(KStat) == 144);
inline kres sys_stat(const char* path, KStat* st) noexcept {
    return lcall(L_STAT, ptr(path), ptr(st));
}

// Directory entry record served by getdents64.
struct Dirent64 {
    std::uint64_t ino;
    std::int64_t off;
    std::uint16_t reclen;
    std::uint8_t type;
    char name[1];  // NUL-terminated, record padded to 8 bytes
};
static_assert(offsetof(Dirent64, ino) == 0);
static_assert(offsetof(Dirent64, off) == 8);
static_assert(offsetof(Dirent64, reclen) == 16);
static_assert(offsetof(Dirent64, type) == 18);
static_assert(offsetof(Dirent64, name) == 19);
inline kres sys_getdents64(kres fd, void* buf, std::size_t n) noexcept {
    return lcall(L_GETDENTS64, static_cast<kword>(fd), ptr(buf), n);
}

// Standard output, where every trace line goes.
constexpr kres FD_STDOUT = 1;

}  // namespace plat
