// Memory: page mappings, memory files for shared pixel buffers, the general page
// allocator and the test whether an address lies in the program's own memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kcall.h"

namespace plat {

constexpr kword PROT_RW = 3;
constexpr kword MAP_SHARED_ = 0x01, MAP_ANON_PRIVATE = 0x22;
constexpr kword MFD_KELVRA = 0x40000000;  // the flag word the window client passes

inline kres sys_mmap(kword addr, kword len, kword prot, kword flags, kres fd, kword off) noexcept {
    return lcall(L_MMAP, addr, len, prot, flags, static_cast<kword>(fd), off);
}
// Anonymous read-write zero-filled pages.
inline kres sys_mmap_anon(kword len) noexcept {
    return sys_mmap(0, len, PROT_RW, MAP_ANON_PRIVATE, -1, 0);
}
inline kres sys_munmap(kword addr, kword len) noexcept { return lcall(L_MUNMAP, addr, len); }
inline kres sys_memfd_create(const char* name, kword flags) noexcept {
    return lcall(L_MEMFD_CREATE, ptr(name), flags);
}
inline kres sys_ftruncate(kres fd, kword size) noexcept {
    return lcall(L_FTRUNCATE, static_cast<kword>(fd), size);
}

// General page allocator: zero-filled memory in whole pages, null on failure.
void* page_alloc(std::size_t n) noexcept;
void page_free(void* p, std::size_t n) noexcept;

// True when [p, p + n) lies wholly inside memory the program owns (its loaded image,
// data and static tables, or a live page-allocator block). Never dereferences p.
bool is_program_memory(const void* p, std::size_t n) noexcept;

}  // namespace plat
