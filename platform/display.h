// Display service (call 1805): screen size, UI scale, display heads.
#pragma once

#include "platform/kcall.h"

namespace plat {

constexpr kword DISP_WIDTH = 0, DISP_HEIGHT = 1, DISP_SCALE = 6, DISP_HEAD_COUNT = 7,
                DISP_HEAD_FIELD = 8, DISP_HEAD = 9;
// Head fields of DISP_HEAD_FIELD.
constexpr kword HEAD_X = 0, HEAD_Y = 1, HEAD_W = 2, HEAD_H = 3, HEAD_VALID = 4;

inline kres k_display(kword sel, kword a = 0, kword b = 0) noexcept {
    return kcall(K_DISPLAY, sel, a, b);
}

}  // namespace plat
