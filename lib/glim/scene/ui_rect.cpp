/*
 * Stores and reads back integer rectangles unchecked, and shrinks one by four edge amounts in
 * 128-bit arithmetic, so that no intermediate sum can overflow.
 */
#include "lib/glim/scene/ui_rect.h"

namespace {

std::int64_t sat(__int128 v) {
    constexpr __int128 hi = 0x7FFFFFFFFFFFFFFF, lo = -hi - 1;
    return static_cast<std::int64_t>(v > hi ? hi : (v < lo ? lo : v));
}

}  // namespace

void ui_rect_set(UiRect* r, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    r->x = x;
    r->y = y;
    r->w = w;
    r->h = h;
}
std::int64_t ui_rect_x(const UiRect* r) {
    return r->x;
}
std::int64_t ui_rect_y(const UiRect* r) {
    return r->y;
}
std::int64_t ui_rect_w(const UiRect* r) {
    return r->w;
}
std::int64_t ui_rect_h(const UiRect* r) {
    return r->h;
}

// A width of 10 with left 8 and right 5 gives -3 and is stored as 0, yet x still moves by 8. The
// result is complete before the write, so out may be r.
void ui_rect_inset(UiRect* out, const UiRect* r, std::int64_t left, std::int64_t top,
                   std::int64_t right, std::int64_t bottom) {
    const __int128 w = static_cast<__int128>(r->w) - left - right;
    const __int128 h = static_cast<__int128>(r->h) - top - bottom;
    const UiRect res = {sat(static_cast<__int128>(r->x) + left),
                        sat(static_cast<__int128>(r->y) + top), sat(w < 0 ? 0 : w),
                        sat(h < 0 ? 0 : h)};
    *out = res;
}
