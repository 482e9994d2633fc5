// File-index service: batches of file records for a cursor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kcall.h"

namespace plat {

// One file-index record, 64 bytes little-endian. The name is NUL-terminated when
// shorter than 24 bytes; a name of exactly 24 bytes has no terminator.
struct FileEntry {
    std::uint64_t id;
    std::uint64_t parent;  // 0 and 1 mean the root
    std::uint64_t third;   // unused by the program
    std::uint8_t kind;     // 2 = directory
    std::uint8_t unused1[7];
    char name[24];
    std::uint8_t unused2[8];
};
static_assert(sizeof(FileEntry) == 64);
static_assert(offsetof(FileEntry, id) == 0);
static_assert(offsetof(FileEntry, parent) == 8);
static_assert(offsetof(FileEntry, third) == 16);
static_assert(offsetof(FileEntry, kind) == 24);
static_assert(offsetof(FileEntry, unused1) == 25);
static_assert(offsetof(FileEntry, name) == 32);
static_assert(offsetof(FileEntry, unused2) == 56);

constexpr kword FIDX_BATCH_MAX = 63;
// Fills up to n records, advances *cursor, answers the count (0: no more).
inline kres k_fidx_batch(std::uint64_t* cursor, FileEntry* buf, kword n) noexcept {
    return kcall(K_FIDX_BATCH, ptr(cursor), ptr(buf), n);
}
inline kres k_fidx_ctl(kword sel) noexcept { return kcall(K_FIDX_CTL, sel, 0, 0); }

}  // namespace plat
