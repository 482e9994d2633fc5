#include "lib/glim/canvas/gpu_hooks.h"

#include "lib/glim/canvas/canvas.h"

namespace {
const GpuHooks* g_hooks = nullptr;
}

void gpu_hooks_install(const GpuHooks* hooks) {
    g_hooks = hooks;
}

const GpuHooks* gpu_hooks() {
    return g_hooks;
}

GpuContext* gpu_of_canvas(const Canvas* canvas) {
    if (canvas == nullptr || g_hooks == nullptr) return nullptr;
    return canvas->gpu;
}
