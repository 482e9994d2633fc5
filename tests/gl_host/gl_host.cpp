// The EGL surfaceless context, the quad program and the entry table over OpenGL ES 3.0.
#include "tests/gl_host/gl_host.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/glim/gpu/gpu_install.h"

namespace glhost {

namespace {

// The vertex stage: a_box's corners by a_corner, target pixels (y down) to clip space
// with u_size; the target is stored bottom-up, so canvas row 0 lands in the top row.
const char* const VERTEX = R"(#version 300 es
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_box;
layout(location = 2) in vec4 a_c0;
layout(location = 3) in vec4 a_c1;
layout(location = 4) in vec4 a_g;
layout(location = 5) in vec4 a_p;
layout(location = 6) in vec4 a_t;
layout(location = 7) in vec4 a_clip;
layout(location = 8) in vec4 a_k;
uniform vec2 u_size;
flat out vec4 v_c0;
flat out vec4 v_c1;
flat out vec4 v_g;
flat out vec4 v_p;
flat out vec4 v_t;
flat out vec4 v_clip;
flat out vec4 v_k;
void main() {
    vec2 q = mix(a_box.xy, a_box.zw, a_corner);
    v_c0 = a_c0;
    v_c1 = a_c1;
    v_g = a_g;
    v_p = a_p;
    v_t = a_t;
    v_clip = a_clip;
    v_k = a_k;
    gl_Position = vec4(q.x / u_size.x * 2.0 - 1.0, 1.0 - q.y / u_size.y * 2.0, 0.0, 1.0);
}
)";

// The fragment stage: each kind as the CPU routine it stands for draws it, with the
// pixel [px, px + 1) x [py, py + 1) of the canvas; premultiplied output for the "over"
// blend (1, 1 - source alpha). Textures are read by whole texels, so the source size
// (u_srcsize) is not needed, and no kind draws spots (u_nspot): the program has neither
// uniform, and the backend's settings of them go to location -1, which GL ignores.
const char* const FRAGMENT = R"(#version 300 es
precision highp float;
precision highp int;
uniform highp sampler2D u_atlas;
uniform highp sampler2D u_stream;
uniform highp sampler2D u_src;
uniform vec2 u_size;
flat in vec4 v_c0;
flat in vec4 v_c1;
flat in vec4 v_g;
flat in vec4 v_p;
flat in vec4 v_t;
flat in vec4 v_clip;
flat in vec4 v_k;
out vec4 o_colour;

float span(float a0, float a1, float b0, float b1) {
    return max(min(a1, b1) - max(a0, b0), 0.0);
}

// Overlap of the pixel at p with the rectangle r = (x0, y0, x1, y1).
float box_cov(vec2 p, vec4 r) {
    return span(p.x, p.x + 1.0, r.x, r.z) * span(p.y, p.y + 1.0, r.y, r.w);
}

// Area of the pixel at p inside the rounded box g = (x, y, w, h) of radius r (at most
// half the shorter side): exact where the pixel's rows or columns meet only straight
// edges, else summed over 16 sub-rows, each with the box's exact horizontal extent at
// its middle.
float rbox_cov(vec2 p, vec4 g, float r) {
    if (!(g.z > 0.0) || !(g.w > 0.0)) return 0.0;
    float x1 = g.x + g.z, y1 = g.y + g.w;
    float whole = span(p.x, p.x + 1.0, g.x, x1) * span(p.y, p.y + 1.0, g.y, y1);
    if (r <= 0.0 || whole <= 0.0) return whole;
    if (p.x >= g.x + r && p.x + 1.0 <= x1 - r) return whole;
    if (p.y >= g.y + r && p.y + 1.0 <= y1 - r) return whole;
    float sum = 0.0;
    for (int i = 0; i < 16; ++i) {
        float s0 = p.y + float(i) / 16.0;
        float h = span(s0, s0 + 1.0 / 16.0, g.y, y1);
        if (h <= 0.0) continue;
        float yc = clamp(s0 + 1.0 / 32.0, g.y, y1);
        float dy = max(max(g.y + r - yc, yc - (y1 - r)), 0.0);
        float inset = r - sqrt(max(r * r - dy * dy, 0.0));
        sum += h * span(p.x, p.x + 1.0, g.x + inset, x1 - inset);
    }
    return sum;
}

float radius_of(float w, float h, float r) {
    float rr = min(r, min(w, h) / 2.0);
    return rr > 0.0 ? rr : 0.0;
}

// The soft shadow's distance measure of the rounded box at (cx, cy), half sizes hx, hy.
float rbox_q(vec2 p, float cx, float cy, float hx, float hy, float r) {
    float qx = abs(p.x - cx) - hx, qy = abs(p.y - cy) - hy;
    float mx = max(qx, 0.0), my = max(qy, 0.0);
    float hi = max(mx, my), lo = min(mx, my);
    float inside = max(qx, qy);
    return hi + 0.414 * lo + min(inside, 0.0) - r;
}

// A straight colour (channels 0..255) at a coverage, premultiplied.
vec4 paint(vec4 c, float cov) {
    float a = c.a / 255.0 * cov;
    return vec4(c.rgb / 255.0 * a, a);
}

bool centre_in(vec2 p, vec4 r) {
    vec2 c = p + 0.5;
    return c.x >= r.x && c.x < r.z && c.y >= r.y && c.y < r.w;
}

void main() {
    vec2 p = vec2(floor(gl_FragCoord.x), u_size.y - gl_FragCoord.y - 0.5);
    int kind = int(v_k.x + 0.5);
    if (kind == 0) {
        vec4 r = vec4(max(v_g.xy, v_clip.xy), min(v_g.zw, v_clip.zw));
        float cov = box_cov(p, r);
        if (cov <= 0.0) discard;
        o_colour = paint(v_c0, cov);
    } else if (kind == 1) {
        float clip = box_cov(p, v_clip);
        ivec2 at = ivec2(floor(v_t.xy + p - v_t.zw + 0.5));
        float cov = v_k.y != 0.0 ? texelFetch(u_stream, at, 0).r : texelFetch(u_atlas, at, 0).r;
        cov *= clip;
        if (cov <= 0.0) discard;
        vec4 c = v_c0;
        if (v_k.z != 0.0) {
            float s = v_p.y - v_p.x;
            float t = s > 0.0 ? clamp((p.y - v_p.x) / s, 0.0, 1.0) : 0.0;
            c = floor(mix(v_c0, v_c1, t) + 0.5);
        }
        o_colour = paint(c, cov);
    } else if (kind == 3) {
        if (!centre_in(p, v_clip)) discard;
        float x = v_g.x, y = v_g.y, w = v_g.z, h = v_g.w;
        float r = v_p.x, lift = v_p.y, blur = v_p.z;
        vec2 c = p + 0.5;
        bool inner_row = y + 1.0 < c.y && c.y < y + h - 1.0;
        if (inner_row && p.x >= ceil(x + r + 1.0) && p.x < floor(x + w - r - 1.0)) discard;
        float cx = x + w / 2.0, hx = w / 2.0 - r, hy = h / 2.0 - r;
        if (rbox_q(c, cx, y + h / 2.0, hx, hy, r) < -1.0) discard;
        float t = (rbox_q(c, cx, y + lift + h / 2.0, hx, hy, r) + blur / 2.0) / (1.5 * blur);
        if (!(t < 1.0)) discard;
        t = max(t, 0.0);
        float s = 1.0 - t * t * (3.0 - 2.0 * t);
        // The CPU twin rounds the shadow's alpha to a byte first and skips below 1.
        float av = v_c0.a * s + 0.5;
        if (!(av >= 1.0)) discard;
        float a = min(floor(av), 255.0) / 255.0;
        o_colour = vec4(v_c0.rgb / 255.0 * a, a);
    } else if (kind == 7) {
        if (!centre_in(p, v_clip)) discard;
        ivec2 at = ivec2(floor(v_t.xy + p - v_t.zw + 0.5));
        o_colour = texelFetch(u_src, at, 0) * (v_c0.a / 255.0);
    } else if (kind == 8) {
        float w = v_g.z, h = v_g.w;
        float r = radius_of(w, h, v_p.x), stroke = v_p.y;
        float cov = rbox_cov(p, v_g, r);
        if (stroke > 0.0) {
            float iw = w - 2.0 * stroke, ih = h - 2.0 * stroke;
            if (iw > 0.0 && ih > 0.0) {
                vec4 inner = vec4(v_g.x + stroke, v_g.y + stroke, iw, ih);
                cov = max(cov - rbox_cov(p, inner, radius_of(iw, ih, max(r - stroke, 0.0))), 0.0);
            }
        }
        cov *= box_cov(p, v_clip);
        if (cov <= 0.0) discard;
        vec4 c = v_c0;
        if (v_k.y != 0.0) {
            float dx = v_p.z, dy = v_p.w;
            float extent = w * abs(dx) + h * abs(dy);
            if (!(extent > 0.0)) extent = 1.0;
            float xo = dx < 0.0 ? v_g.x + w : v_g.x;
            float yo = dy < 0.0 ? v_g.y + h : v_g.y;
            vec2 q = p + 0.5;
            float t = clamp(((q.x - xo) * dx + (q.y - yo) * dy) / extent, 0.0, 1.0);
            c = floor(mix(v_c0, v_c1, t) + 0.5);
        }
        o_colour = paint(c, cov);
    } else {
        discard;
    }
}
)";

// --- The entry table: every closure calls the GL function of its name.

const GpuUseProgram USE_PROGRAM = {[](std::uint32_t p, const GpuUseProgram*) { glUseProgram(p); }};
const GpuUniformInt UNIFORM_INT = {
    [](std::int32_t l, std::int32_t v, const GpuUniformInt*) { glUniform1i(l, v); }};
const GpuUniformVec2 UNIFORM_VEC2 = {
    [](std::int32_t l, float x, float y, const GpuUniformVec2*) { glUniform2f(l, x, y); }};
const GpuBindBuffer BIND_BUFFER = {
    [](std::uint32_t t, std::uint32_t b, const GpuBindBuffer*) { glBindBuffer(t, b); }};
// An upload at offset 0 replaces the buffer's storage, so a draw still reading the old
// instances never makes the upload wait.
const GpuBufferData BUFFER_DATA = {
    [](std::uint32_t t, std::uint64_t off, const void* d, std::uint64_t n, const GpuBufferData*) {
        // glBufferSubData cannot grow a buffer, so a write at a later offset must fit inside the
        // storage made by the last offset 0 upload or by make_program.
        if (off == 0)
            glBufferData(t, static_cast<GLsizeiptr>(n), d, GL_STREAM_DRAW);
        else
            glBufferSubData(t, static_cast<GLintptr>(off), static_cast<GLsizeiptr>(n), d);
    }};
// The vertex array remembers the attribute layout and the buffer behind each attribute, so this
// one call brings back all nine inputs of the vertex stage.
const GpuBindVertexArray BIND_VERTEX_ARRAY = {
    [](std::uint32_t a, const GpuBindVertexArray*) { glBindVertexArray(a); }};
// Only a name is made here; the texture has no storage until it is bound and TEX_IMAGE is called
// on it.
const GpuCreateTexture CREATE_TEXTURE = {[](const GpuCreateTexture*) -> std::uint32_t {
    GLuint id = 0;
    glGenTextures(1, &id);
    return id;
}};
const GpuBindTexture BIND_TEXTURE = {
    [](std::uint32_t t, std::uint32_t id, const GpuBindTexture*) { glBindTexture(t, id); }};
const GpuActiveTexture ACTIVE_TEXTURE = {
    [](std::uint32_t u, const GpuActiveTexture*) { glActiveTexture(u); }};
// The byte count is ignored: GL works out how much to read from the size, format and type, so d
// must hold that many bytes. A null d allocates storage with undefined contents.
const GpuTexImage TEX_IMAGE = {
    [](std::uint32_t t, std::int32_t lvl, std::uint32_t in, std::int32_t w, std::int32_t h,
       std::uint32_t fmt, std::uint32_t type, const void* d, std::uint64_t, const GpuTexImage*) {
        glTexImage2D(t, lvl, static_cast<GLint>(in), w, h, 0, fmt, type, d);
    }};
// row is the source's row length in pixels, not bytes: with w = 10 and row = 640, GL takes 10
// pixels and steps over 630 to reach the next row. It goes back to 0 (rows of exactly w pixels)
// because the setting is context-wide and TEX_IMAGE relies on it.
const GpuTexSubImage TEX_SUB_IMAGE = {[](std::uint32_t t, std::int32_t lvl, std::int32_t x,
                                         std::int32_t y, std::int32_t w, std::int32_t h,
                                         std::uint32_t fmt, std::uint32_t type, const void* d,
                                         std::uint64_t, std::int32_t row, const GpuTexSubImage*) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row);
    glTexSubImage2D(t, lvl, x, y, w, h, fmt, type, d);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}};
const GpuTexParameter TEX_PARAMETER = {[](std::uint32_t t, std::uint32_t name, std::int32_t v,
                                          const GpuTexParameter*) { glTexParameteri(t, name, v); }};
const GpuBindFramebuffer BIND_FRAMEBUFFER = {
    [](std::uint32_t t, std::uint32_t fb, const GpuBindFramebuffer*) { glBindFramebuffer(t, fb); }};
const GpuViewport VIEWPORT = {[](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                 const GpuViewport*) { glViewport(x, y, w, h); }};
const GpuCapability ENABLE = {[](std::uint32_t c, const GpuCapability*) { glEnable(c); }};
const GpuCapability DISABLE = {[](std::uint32_t c, const GpuCapability*) { glDisable(c); }};
const GpuBlendFuncSeparate BLEND_FUNC = {
    [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
       const GpuBlendFuncSeparate*) { glBlendFuncSeparate(a, b, c, d); }};
// Draws count copies of an n-vertex shape; the corner input steps per vertex and the eight
// instance groups step per copy.
const GpuDrawInstanced DRAW_INSTANCED = {
    [](std::uint32_t m, std::int32_t first, std::int32_t n, std::int32_t count,
       const GpuDrawInstanced*) { glDrawArraysInstanced(m, first, n, count); }};
// The format is fixed at four bytes a pixel, so d needs w * h * 4 bytes. Rows arrive in GL's
// order, bottom row of the framebuffer first.
const GpuReadPixels READ_PIXELS = {
    [](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, void* d,
       const GpuReadPixels*) { glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, d); }};
const GpuDeleteTextures DELETE_TEXTURES = {
    [](std::int32_t n, const std::uint32_t* ids, const GpuDeleteTextures*) {
        glDeleteTextures(n, ids);
    }};

// The entries are matched to the fields of GpuApi by position. Most have a type of their own, so a
// swap fails to compile, but ENABLE and DISABLE share one and would change places silently.
const GpuApi API = {&USE_PROGRAM,      &UNIFORM_INT,       &UNIFORM_VEC2,   &BIND_BUFFER,
                    &BUFFER_DATA,      &BIND_VERTEX_ARRAY, &CREATE_TEXTURE, &BIND_TEXTURE,
                    &ACTIVE_TEXTURE,   &TEX_IMAGE,         &TEX_SUB_IMAGE,  &TEX_PARAMETER,
                    &BIND_FRAMEBUFFER, &VIEWPORT,          &ENABLE,         &DISABLE,
                    &BLEND_FUNC,       &DRAW_INSTANCED,    &READ_PIXELS,    &DELETE_TEXTURES};

// --- The process's context.

struct State {
    // tried is set before the first attempt and never cleared, so a failure is remembered too; ok
    // is true only once both the context and the program are ready.
    bool tried = false, ok = false;
    std::string why, describe;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    // Shared by every GlCanvas: attach() copies it and fills in the target in its own copy.
    GpuSetup setup{};  // program, uniforms, vertex array, instance buffer (no target)
};

// One context for the process, created on first use by gl_open and kept until exit, so tests share
// the compiled program.
State& state() {
    static State s;
    return s;
}

// Pads to four digits, the usual width of GL and EGL codes (1280 gives 0x0500); a full 32-bit
// value takes 11 bytes with its terminator and fits the buffer.
std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "0x%04X", v);
    return buf;
}

// Records the reason and returns false, so a caller can write "return fail(...)". eglGetError also
// resets the error, so it is read once, right after the failing step; 0x3000 (EGL_SUCCESS) means
// EGL itself reported nothing, as with a missing extension.
bool fail(State& s, const std::string& what) {
    s.why = what + " (EGL error " + hex(static_cast<std::uint32_t>(eglGetError())) + ")";
    return false;
}

// Returns the shader, owned by the caller, or 0 with the compiler's messages in log. On success
// log is left alone.
GLuint compile(GLenum type, const char* src, std::string* log) {
    const GLuint sh = glCreateShader(type);
    glShaderSource(sh, 1, &src, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        // The zeroed buffer and the size one short of it keep the text terminated; a longer log is
        // cut.
        char buf[2048] = {};
        glGetShaderInfoLog(sh, sizeof(buf) - 1, nullptr, buf);
        *log = buf;
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}

// Builds what all targets share: the linked program with its uniform locations, the vertex array
// and the instance buffer. The context must already be current. On failure s.why holds the
// compiler's, linker's or GL's message.
bool make_program(State& s) {
    std::string log;
    const GLuint vs = compile(GL_VERTEX_SHADER, VERTEX, &log);
    if (vs == 0) {
        s.why = "vertex shader: " + log;
        return false;
    }
    const GLuint fs = compile(GL_FRAGMENT_SHADER, FRAGMENT, &log);
    if (fs == 0) {
        s.why = "fragment shader: " + log;
        return false;
    }
    const GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // Deleting an attached shader only marks it; GL frees it when the program goes, so the program
    // stays usable.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        char buf[2048] = {};
        glGetProgramInfoLog(prog, sizeof(buf) - 1, nullptr, buf);
        s.why = std::string("program link: ") + buf;
        return false;
    }
    GpuSetup& g = s.setup;
    g.program = prog;
    g.u_size = glGetUniformLocation(prog, "u_size");
    g.u_srcsize = glGetUniformLocation(prog, "u_srcsize");
    g.u_atlas = glGetUniformLocation(prog, "u_atlas");
    g.u_stream = glGetUniformLocation(prog, "u_stream");
    g.u_src = glGetUniformLocation(prog, "u_src");
    g.u_nspot = glGetUniformLocation(prog, "u_nspot");

    // The strip's four corners at location 0; the eight instance groups at 1..8, one
    // per instance, 128 bytes apart.
    GLuint vao = 0, corners = 0, instances = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    // In strip order these make two triangles sharing the diagonal from (1, 0) to (0, 1). Each
    // value picks a side of a_box in the vertex stage: for the box (10, 20, 30, 60), the corner
    // (1, 0) becomes the point (30, 20).
    static const float CORNERS[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenBuffers(1, &corners);
    glBindBuffer(GL_ARRAY_BUFFER, corners);
    glBufferData(GL_ARRAY_BUFFER, sizeof(CORNERS), CORNERS, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The pointer call captures whichever buffer is bound to GL_ARRAY_BUFFER at that moment, so
    // corners must still be bound here and instances must be bound before the loop below.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &instances);
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    // Room for the largest batch, with no contents yet; BUFFER_DATA fills it for each upload.
    glBufferData(GL_ARRAY_BUFFER, GPU_MAX_BATCH * GPU_INSTANCE_BYTES, nullptr, GL_STREAM_DRAW);
    for (GLuint i = 0; i < 8; ++i) {
        glEnableVertexAttribArray(1 + i);
        // Group i is four floats at byte 16 * i of its instance: a_box (i = 0) at 0, a_k (i = 7)
        // at 112, ending at 128. The offset is passed as a pointer because that is the GL call's
        // signature.
        glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, GPU_INSTANCE_BYTES,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(16 * i)));
        // A divisor of 1 moves to the next instance's values once per quad. Location 0 keeps the
        // default 0 and moves on at every vertex; without the divisor the four corners would read
        // four different instances.
        glVertexAttribDivisor(1 + i, 1);
    }
    // Unbound so that later attribute calls cannot alter this layout by accident.
    glBindVertexArray(0);
    g.vertex_array = vao;
    g.instance_buffer = instances;
    // One-byte rows of any width, in and out.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With GL's default alignment of 4, a row of 5 one-byte texels would be taken as 8 bytes long
    // and every following row would be read from the wrong place.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL keeps errors until they are asked for, so one check here covers all the calls above.
    const std::string err = gl_errors();
    if (!err.empty()) {
        s.why = "setting up the program: " + err;
        return false;
    }
    return true;
}

// Runs in a fixed order: display, initialise, choose the API, create the context, make it current,
// then build the program. The environment variable comes before any EGL call so that the driver
// sees it, and a value the user has already set is kept.
bool open_context(State& s) {
    // Compiled shaders are not written to the user's cache folder.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    // Without a display this asks for the client extensions, and null means that EGL cannot list
    // them. The name is checked first because eglGetProcAddress may return a pointer even for a
    // function that is not supported.
    const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (ext == nullptr || std::strstr(ext, "EGL_MESA_platform_surfaceless") == nullptr)
        return fail(s, "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_display == nullptr) return fail(s, "no eglGetPlatformDisplayEXT");
    s.display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (s.display == EGL_NO_DISPLAY) return fail(s, "no surfaceless EGL display");
    EGLint major = 0, minor = 0;
    if (eglInitialize(s.display, &major, &minor) == EGL_FALSE)
        return fail(s, "eglInitialize on the surfaceless display");
    // eglCreateContext makes a context of the API bound on this thread, so this must come before
    // it.
    if (eglBindAPI(EGL_OPENGL_ES_API) == EGL_FALSE) return fail(s, "eglBindAPI(OpenGL ES)");
    // Version 3.0 is what the shaders' "#version 300 es" needs; the driver may hand back a later
    // compatible one. EGL_NONE ends the list.
    const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    // The surfaceless platform offers no ES 3 configs; a context without a config
    // (EGL_KHR_no_config_context) draws into framebuffer objects only, which is all the
    // backend needs.
    s.context = eglCreateContext(s.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
    if (s.context == EGL_NO_CONTEXT) return fail(s, "eglCreateContext(OpenGL ES 3.0)");
    // The context becomes current on the calling thread only, so everything that uses GL
    // afterwards has to run on the thread that first called gl_open.
    if (eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context) == EGL_FALSE)
        return fail(s, "eglMakeCurrent without a surface");
    // glGetString can return null, which must not reach std::string, hence the "?" below. The text
    // is stored before the program is built, so it is there even if a shader fails.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    s.describe = std::string("renderer ") + (renderer != nullptr ? renderer : "?") + ", " +
                 (version != nullptr ? version : "?");
    return make_program(s);
}

}  // namespace

// The first call does the work and later calls repeat its result, including the reason for a
// failure. why may be null and is not touched on success.
bool gl_open(std::string* why) {
    State& s = state();
    if (!s.tried) {
        s.tried = true;
        s.ok = open_context(s);
    }
    if (!s.ok && why != nullptr) *why = s.why;
    return s.ok;
}

// Empty until gl_open has got as far as a current context.
std::string gl_describe() {
    return state().describe;
}

// Returns the pending errors as hex codes separated by spaces, such as "0x0500 0x0502", or an
// empty string if there are none. Reading clears them, so the next call reports only what happened
// in between.
std::string gl_errors() {
    std::string out;
    // glGetError hands out one error per call, so it is repeated until none is left. The limit
    // ends the loop when the driver keeps reporting an error, as it can after the context is lost.
    for (int i = 0; i < 16; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        if (!out.empty()) out.push_back(' ');
        out.append(hex(static_cast<std::uint32_t>(e)));
    }
    return out;
}

// Blocks until GL has completed all earlier commands; does nothing if the context was not opened,
// since there is then nothing to call into.
void gl_finish() {
    if (state().ok) glFinish();
}

// attached_ is false when attach() never ran or cleaned up after itself, so there is nothing to
// release. The backend's context goes first, while the texture and framebuffer it was given still
// exist. The shared program and buffers stay for the next GlCanvas.
GlCanvas::~GlCanvas() {
    if (!attached_) return;
    gpu_context_free(&ctx_);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
}

// Makes a texture of the canvas's size, wraps it in a framebuffer, starts the backend on it and
// copies the canvas's pixels in. An object attaches once; a second call is refused. why must not
// be null, because failures here write to it directly.
bool GlCanvas::attach(Canvas* canvas, std::string* why) {
    if (!gl_open(why)) return false;
    if (attached_ || canvas == nullptr || canvas->valid == 0) {
        *why = "no canvas to attach to";
        return false;
    }
    gpu_install();
    // Only the pointer is kept, and upload() and read() take their size from it, so the canvas has
    // to outlive this use and keep its size while attached.
    canvas_ = canvas;
    const GLsizei w = static_cast<GLsizei>(canvas->width), h = static_cast<GLsizei>(canvas->height);
    glGenTextures(1, &texture_);
    // The unit is chosen explicitly because the bind goes to whichever unit is active, and an
    // earlier draw may have left another one so.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and with only level 0 present the texture
    // would count as incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    // A canvas with a zero width or height ends here, for instance, since an empty image cannot be
    // attached. Both objects are deleted and attached_ stays false, so the destructor does not
    // delete them again.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        *why = "the target framebuffer is not complete";
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &texture_);
        return false;
    }
    // A copy, so that this target does not leak into the shared state and the next GlCanvas starts
    // without one.
    GpuSetup setup = state().setup;
    setup.target = GpuTarget{framebuffer_, texture_, w, h};
    // Clearing by bytes requires the context type to stay plain data.
    std::memset(&ctx_, 0, sizeof(ctx_));
    if (!gpu_context_init(&ctx_, &API, &setup, canvas)) {
        *why = "gpu_context_init refused the context";
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &texture_);
        return false;
    }
    // Set before the upload: from here the destructor does the cleaning up, including when the
    // error check below makes attach() return false.
    attached_ = true;
    // The new texture's contents are undefined, and blending reads what is already there, so it
    // must start from the canvas's pixels.
    upload();
    const std::string err = gl_errors();
    if (!err.empty()) {
        *why = "making the target: " + err;
        return false;
    }
    return true;
}

// Needs an initialised ctx_, so attach() calls it only after gpu_context_init. It returns nothing;
// a GL failure shows up in the next gl_errors().
void GlCanvas::upload() {
    // The backend's own row upload: canvas row y into texture row (height - 1 - y).
    gpu_upload_rows(&ctx_, canvas_, 0, 0, static_cast<std::int64_t>(canvas_->width),
                    static_cast<std::int64_t>(canvas_->height));
}

// Replaces out with width * height pixels, top row first. Call it only after attach() has
// succeeded, as it uses the canvas and the context set there.
void GlCanvas::read(std::vector<std::uint32_t>* out) {
    const std::uint64_t w = canvas_->width, h = canvas_->height;
    // Sized before the read because the backend writes straight into this memory, with w * 4 bytes
    // from one row to the next and no padding.
    out->assign(w * h, 0);
    // The backend's own read-back: it flushes first and turns the rows top-down.
    gpu_read_back(&ctx_, 0, 0, static_cast<std::int64_t>(w), static_cast<std::int64_t>(h),
                  out->data(), w * 4);
}

}  // namespace glhost
