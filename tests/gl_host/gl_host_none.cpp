// The host where the build found no EGL or OpenGL ES: no context can be made, and the
// tests that need one skip with this reason.
#include "tests/gl_host/gl_host.h"

namespace glhost {

bool gl_open(std::string* why) {
    if (why != nullptr)
        *why =
            "built without EGL and OpenGL ES (pkg-config found no egl and glesv2; Debian "
            "packages libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri)";
    return false;
}

std::string gl_describe() {
    return "";
}

std::string gl_errors() {
    return "";
}

void gl_finish() {}

GlCanvas::~GlCanvas() = default;

bool GlCanvas::attach(Canvas*, std::string* why) {
    return gl_open(why);
}

void GlCanvas::read(std::vector<std::uint32_t>* out) {
    out->clear();
}

void GlCanvas::upload() {}

}  // namespace glhost
