/*
 * Shares the last installed table program-wide.
 */
#include "lib/glim/canvas/gpu_hooks.h"

namespace {
// Not copied; the table must outlive its use.
const GpuHooks* g_hooks = nullptr;
}

void gpu_hooks_install(const GpuHooks* hooks) {
    g_hooks = hooks;
}

const GpuHooks* gpu_hooks() {
    return g_hooks;
}
