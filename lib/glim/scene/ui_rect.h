// The integer rectangle of flex layout and of control geometry.
#pragma once

#include <cstdint>

struct UiRect {
    std::int64_t x, y, w, h;
};

void ui_rect_set(UiRect* r, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
std::int64_t ui_rect_x(const UiRect* r);
std::int64_t ui_rect_y(const UiRect* r);
std::int64_t ui_rect_w(const UiRect* r);
std::int64_t ui_rect_h(const UiRect* r);
// (x + left, y + top, max(0, w - left - right), max(0, h - top - bottom)), saturating
// at the ends of the 64-bit range.
void ui_rect_inset(UiRect* out, const UiRect* r, std::int64_t left, std::int64_t top,
                   std::int64_t right, std::int64_t bottom);
