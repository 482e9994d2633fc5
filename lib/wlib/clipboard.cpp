// Clipboard put and get with the long-text fallback.
#include "lib/wlib/clipboard.h"

#include "lib/wlib/display.h"
#include "platform/clipboard.h"

namespace {

using u64 = std::uint64_t;
using plat::kres;

constexpr u64 SHORT_MAX = plat::CLIP_SHORT_MAX;
constexpr u64 LONG_MAX = plat::CLIP_LONG_MAX;

// Errors and negative answers become 0, so the cast to unsigned never turns a failure into a huge
// length.
u64 bytes_or_zero(kres r) {
    return plat::is_err(r) || r < 0 ? 0 : static_cast<u64>(r);
}

}  // namespace

u64 clipboard_put(u64 direction, const void* text, u64 n) {
    if (band_no_clipboard()) return 0;
    if (n <= SHORT_MAX) {
        const kres r = plat::k_clip(plat::CLIP_STORE, direction, plat::ptr(text), n);
        // When the service refuses a short text, it is offered to the long-text call, and the
        // result is then that call's count rather than n.
        if (plat::is_err(r)) return bytes_or_zero(plat::k_clip_put_long(text, n));
        return n;
    }
    // A text of 5000 bytes is cut to 4096 here and to 192 for the short copy. The long count is
    // the one reported, even if the short copy then fails.
    const kres long_r = plat::k_clip_put_long(text, n < LONG_MAX ? n : LONG_MAX);
    const kres short_r = plat::k_clip(plat::CLIP_STORE, direction, plat::ptr(text), SHORT_MAX);
    if (!plat::is_err(long_r)) return bytes_or_zero(long_r);
    // Only the short copy went in: report its size, and nothing when both failed.
    return plat::is_err(short_r) ? 0 : SHORT_MAX;
}

u64 clipboard_get(u64 direction, void* buffer, u64 capacity) {
    if (band_no_clipboard()) return 0;
    const kres r = plat::k_clip(plat::CLIP_READ, direction, plat::ptr(buffer), capacity);
    if (plat::is_err(r)) {
        // The long-text read takes no direction, so it stands in for direction 0 alone.
        if (direction != 0) return 0;
        return bytes_or_zero(plat::k_clip_get_long(buffer, capacity));
    }
    if (static_cast<u64>(r) == SHORT_MAX && direction == 0 && capacity > SHORT_MAX) {
        // The short text may be a cut long one: take the long text when it begins alike.
        auto* b = static_cast<unsigned char*>(buffer);
        // The long read goes into the caller's own buffer, so the short text is saved first. It is
        // put back when the long text is missing, no longer than SHORT_MAX, larger than capacity
        // or different at its start.
        unsigned char copy[SHORT_MAX];
        for (u64 i = 0; i < SHORT_MAX; ++i) copy[i] = b[i];
        const kres lr = plat::k_clip_get_long(buffer, capacity);
        if (!plat::is_err(lr) && static_cast<u64>(lr) > SHORT_MAX &&
            static_cast<u64>(lr) <= capacity) {
            bool same = true;
            for (u64 i = 0; i < SHORT_MAX && same; ++i) same = b[i] == copy[i];
            if (same) return static_cast<u64>(lr);
        }
        for (u64 i = 0; i < SHORT_MAX; ++i) b[i] = copy[i];
        return SHORT_MAX;
    }
    return bytes_or_zero(r);
}

u64 clipboard_copy(const void* text, u64 n) {
    return clipboard_put(1, text, n);
}
u64 clipboard_paste(void* buffer, u64 capacity) {
    return clipboard_get(0, buffer, capacity);
}
u64 wlib_clip_copy(const void* text, u64 n) {
    return clipboard_copy(text, n);
}
u64 wlib_clip_paste(void* buffer, u64 capacity) {
    return clipboard_paste(buffer, capacity);
}

bool clipboard_drag_active() {
    return plat::k_clip(plat::CLIP_DRAG_ACTIVE) == 1;
}
std::int64_t clipboard_drag_query() {
    return plat::k_clip(plat::CLIP_DRAG_PRESS);
}
