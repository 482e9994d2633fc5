// Clipboard service: short texts (call 1960, up to 192 bytes), long texts (1803/1804,
// up to 4096 bytes) and the drag-and-drop queries. Sub-calls take (sub, a1, a2, a3, 0).
#pragma once

#include "platform/kcall.h"

namespace plat {

constexpr kword CLIP_STORE = 10, CLIP_READ = 11, CLIP_DRAG_PRESS = 17, CLIP_DRAG_ACTIVE = 18;
constexpr kword CLIP_SHORT_MAX = 192, CLIP_LONG_MAX = 4096;

inline kres k_clip(kword sub, kword a1 = 0, kword a2 = 0, kword a3 = 0) noexcept {
    return kcall(K_CLIPBOARD, sub, a1, a2, a3, 0);
}
inline kres k_clip_put_long(const void* text, kword n) noexcept {
    return kcall(K_CLIP_PUT_LONG, ptr(text), n, 0);
}
inline kres k_clip_get_long(void* buf, kword cap) noexcept {
    return kcall(K_CLIP_GET_LONG, ptr(buf), cap, 0);
}

}  // namespace plat
