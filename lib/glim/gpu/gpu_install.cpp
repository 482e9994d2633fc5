/*
 * Puts the GPU drawing functions into two constant tables and hands the tables' addresses to the
 * canvas and text layers.
 */
#include "lib/glim/gpu/gpu_install.h"

#include "lib/glim/canvas/gpu_hooks.h"
#include "lib/glim/gpu/gpu.h"
#include "lib/glim/gpu/gpu_text.h"
#include "lib/glim/text/text_draw.h"

namespace {

// Adapts text_draw_gpu to the closure's signature by dropping the trailing TextGpuDraw pointer,
// which is not needed here.
void draw_text(GpuContext* ctx, Painter* p, const TextStyle* style, std::uint32_t colour,
               const std::uint8_t* data, std::uint64_t len, double x, double y, double w,
               double box_x, double box_y, double box_w, double box_h, bool shaped,
               const TextGpuDraw*) {
    text_draw_gpu(ctx, p, style, colour, data, len, x, y, w, box_x, box_y, box_w, box_h, shaped);
}

// Both tables have static storage, so the installed pointers stay valid after gpu_install returns.
const GpuHooks HOOKS = {gpu_fill_rect, gpu_fill_coverage, gpu_rrect,      gpu_shadow_rrect,
                        gpu_cpu_begin, gpu_cpu_end,       gpu_blit_pixels};
const TextGpuDraw TEXT_DRAW = {draw_text};

}  // namespace

void gpu_install() {
    gpu_hooks_install(&HOOKS);
    text_gpu_set_draw(&TEXT_DRAW);
}
