// Accessibility service: the published record list (call 1910) and the UI queries
// (call 1914: high contrast, listener present).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kcall.h"

namespace plat {

// One accessibility record, 96 bytes little-endian.
struct A11yRecord {
    std::uint8_t role;
    std::uint8_t flags;
    std::uint8_t window;
    std::uint8_t owner;
    std::uint8_t reserved[2];
    std::uint16_t id;
    // Four bytes, two reserved, id and these four fields fill 16 bytes, so value is aligned
    // without hidden padding.
    std::uint16_t x, y, w, h;
    std::uint64_t value;
    char name[40];
    char desc[32];
};
// The record crosses the kernel boundary as raw bytes, so a changed size or offset must stop the
// build.
static_assert(sizeof(A11yRecord) == 96);
static_assert(offsetof(A11yRecord, role) == 0);
static_assert(offsetof(A11yRecord, flags) == 1);
static_assert(offsetof(A11yRecord, window) == 2);
static_assert(offsetof(A11yRecord, owner) == 3);
static_assert(offsetof(A11yRecord, reserved) == 4);
static_assert(offsetof(A11yRecord, id) == 6);
static_assert(offsetof(A11yRecord, x) == 8);
static_assert(offsetof(A11yRecord, y) == 10);
static_assert(offsetof(A11yRecord, w) == 12);
static_assert(offsetof(A11yRecord, h) == 14);
static_assert(offsetof(A11yRecord, value) == 16);
static_assert(offsetof(A11yRecord, name) == 24);
static_assert(offsetof(A11yRecord, desc) == 64);

// A full chunk is 32 * 96 = 3072 bytes; k_a11y_chunk passes n on without checking it against this.
constexpr kword A11Y_CHUNK_MAX = 32;
// A null record pointer marks a control call: second word 1 begins, 0 ends.
inline kres k_a11y_begin() noexcept { return kcall(K_A11Y_UPLOAD, 0, 1); }
inline kres k_a11y_chunk(const A11yRecord* recs, kword n) noexcept {
    return kcall(K_A11Y_UPLOAD, ptr(recs), n);
}
inline kres k_a11y_end() noexcept { return kcall(K_A11Y_UPLOAD, 0, 0); }

constexpr kword UIQ_HIGH_CONTRAST = 7, UIQ_A11Y_LISTENER = 12;
// An error is non-zero too, so check is_err before reading the result as a yes.
inline kres k_ui_query(kword sel) noexcept { return kcall(K_UI_QUERY, sel, 0, 0); }

}  // namespace plat
