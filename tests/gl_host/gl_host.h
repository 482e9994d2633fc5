// A real graphics context for the GPU backend: an OpenGL ES 3.0 context on EGL's
// surfaceless platform (no display, no window; Mesa's llvmpipe rasteriser on a machine
// without a GPU), the quad program written from the backend's contract (gpu.h), the
// quad's vertex array and instance buffer, a render target of a canvas's size, and the
// backend's entry table bound to the real GL functions.
//
// One context per process, made at the first use and kept until the process ends. Where
// none can be made (no EGL library or driver at build or run time), `gl_open` answers
// false with the reason, and the tests that need a context skip with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/gpu/gpu.h"

namespace glhost {

// Makes the process's context (once); false with the reason when there is none.
bool gl_open(std::string* why);
// "renderer <GL_RENDERER>, <GL_VERSION>" of the open context ("" before).
std::string gl_describe();
// The GL error flags raised since the last call, as text ("" when none).
std::string gl_errors();
// Waits until the context has carried out everything it was given.
void gl_finish();

// A GPU context over one canvas: a target texture and framebuffer of the canvas's size,
// the backend's context over them, attached to the canvas.
class GlCanvas {
  public:
    GlCanvas() = default;
    ~GlCanvas();
    GlCanvas(const GlCanvas&) = delete;
    GlCanvas& operator=(const GlCanvas&) = delete;

    // Makes the target, uploads the canvas's pixels into it and attaches a context
    // (gpu_install is called); false with the reason when that fails.
    bool attach(Canvas* canvas, std::string* why);
    // Draws what is queued and reads the whole target into `out` as canvas pixels
    // (rows top-down, bytes R, G, B, A).
    void read(std::vector<std::uint32_t>* out);
    // Uploads the canvas's pixels into the whole target.
    void upload();
    GpuContext* ctx() { return &ctx_; }

  private:
    Canvas* canvas_ = nullptr;
    GpuContext ctx_{};
    std::uint32_t texture_ = 0, framebuffer_ = 0;
    bool attached_ = false;
};

}  // namespace glhost
