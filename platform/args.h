// The argument block the kernel places before the program starts: a 64-bit count,
// then that many pointers to NUL-terminated words, the program's own path first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kcall.h"

namespace plat {

constexpr kword ARG_BLOCK_ADDR = 0x535FF000;

struct ArgBlock {
    std::uint64_t count;  // followed by `count` word pointers
};
static_assert(sizeof(ArgBlock) == 8);
static_assert(offsetof(ArgBlock, count) == 0);

// Word i of a block; null for an absent block or i >= count.
inline const char* arg_word(const ArgBlock* b, std::uint64_t i) noexcept {
    if (b == nullptr || i >= b->count) return nullptr;
    return reinterpret_cast<const char* const*>(reinterpret_cast<const std::uint64_t*>(b) + 1)[i];
}
inline std::uint64_t arg_count(const ArgBlock* b) noexcept { return b ? b->count : 0; }

// The block made by the runtime entry: at ARG_BLOCK_ADDR when that address could be had,
// else an ordinary allocation. Null before the runtime built one.
const ArgBlock* arg_block() noexcept;

}  // namespace plat
