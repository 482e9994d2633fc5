// The graphics entry points the GPU backend draws through: a table of closures of the
// OpenGL ES 3.0 kind that a host hands over. The backend links no graphics library; it
// only calls these entries, each with its arguments followed by its own closure record
// (the record may carry the host's state after the function pointer).
//
// Host notes: pixel rows are packed one byte per texel for the one-channel textures, so
// a host sets both unpack and pack alignment to 1; `read_pixels` reads RGBA bytes. The
// `upload texture region` entry carries the row length of its source in pixels (the
// unpack row length) and the number of bytes readable from its data pointer.
#pragma once

#include <cstdint>

// Enum values the backend passes (the usual values of that API family).
constexpr std::uint32_t GPU_ARRAY_BUFFER = 34962;
constexpr std::uint32_t GPU_TEXTURE_2D = 3553;
constexpr std::uint32_t GPU_TEXTURE0 = 33984;
constexpr std::uint32_t GPU_FRAMEBUFFER = 36160;
constexpr std::uint32_t GPU_BLEND = 3042;
constexpr std::uint32_t GPU_ONE = 1;
constexpr std::uint32_t GPU_ONE_MINUS_SRC_ALPHA = 771;
constexpr std::uint32_t GPU_TRIANGLE_STRIP = 5;
constexpr std::uint32_t GPU_UNSIGNED_BYTE = 5121;
constexpr std::uint32_t GPU_RED = 6403;
constexpr std::uint32_t GPU_RGBA = 6408;
constexpr std::uint32_t GPU_R8 = 33321;
constexpr std::uint32_t GPU_RGBA8 = 32856;
constexpr std::uint32_t GPU_MIN_FILTER = 10241;
constexpr std::uint32_t GPU_MAG_FILTER = 10240;
constexpr std::uint32_t GPU_WRAP_S = 10242;
constexpr std::uint32_t GPU_WRAP_T = 10243;
constexpr std::uint32_t GPU_NEAREST = 9728;
constexpr std::uint32_t GPU_CLAMP_TO_EDGE = 33071;

// One closure type per entry point.
struct GpuUseProgram {
    void (*fn)(std::uint32_t program, const GpuUseProgram* self);
};
struct GpuUniformInt {
    void (*fn)(std::int32_t location, std::int32_t value, const GpuUniformInt* self);
};
struct GpuUniformVec2 {
    void (*fn)(std::int32_t location, float x, float y, const GpuUniformVec2* self);
};
struct GpuBindBuffer {
    void (*fn)(std::uint32_t target, std::uint32_t buffer, const GpuBindBuffer* self);
};
struct GpuBufferData {
    void (*fn)(std::uint32_t target, std::uint64_t offset, const void* data, std::uint64_t bytes,
               const GpuBufferData* self);
};
struct GpuBindVertexArray {
    void (*fn)(std::uint32_t array, const GpuBindVertexArray* self);
};
// Answers the new texture's id (0: none could be made).
struct GpuCreateTexture {
    std::uint32_t (*fn)(const GpuCreateTexture* self);
};
struct GpuBindTexture {
    void (*fn)(std::uint32_t target, std::uint32_t texture, const GpuBindTexture* self);
};
struct GpuActiveTexture {
    void (*fn)(std::uint32_t unit, const GpuActiveTexture* self);
};
struct GpuTexImage {
    void (*fn)(std::uint32_t target, std::int32_t level, std::uint32_t internal_format,
               std::int32_t width, std::int32_t height, std::uint32_t format, std::uint32_t type,
               const void* data, std::uint64_t bytes, const GpuTexImage* self);
};
struct GpuTexSubImage {
    void (*fn)(std::uint32_t target, std::int32_t level, std::int32_t x, std::int32_t y,
               std::int32_t width, std::int32_t height, std::uint32_t format, std::uint32_t type,
               const void* data, std::uint64_t bytes, std::int32_t row_length,
               const GpuTexSubImage* self);
};
struct GpuTexParameter {
    void (*fn)(std::uint32_t target, std::uint32_t name, std::int32_t value,
               const GpuTexParameter* self);
};
struct GpuBindFramebuffer {
    void (*fn)(std::uint32_t target, std::uint32_t framebuffer, const GpuBindFramebuffer* self);
};
struct GpuViewport {
    void (*fn)(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
               const GpuViewport* self);
};
struct GpuCapability {
    void (*fn)(std::uint32_t capability, const GpuCapability* self);
};
struct GpuBlendFuncSeparate {
    void (*fn)(std::uint32_t src_rgb, std::uint32_t dst_rgb, std::uint32_t src_alpha,
               std::uint32_t dst_alpha, const GpuBlendFuncSeparate* self);
};
struct GpuDrawInstanced {
    void (*fn)(std::uint32_t mode, std::int32_t first, std::int32_t vertices,
               std::int32_t instances, const GpuDrawInstanced* self);
};
// Reads width x height RGBA pixels of the bound framebuffer, rows bottom-up.
struct GpuReadPixels {
    void (*fn)(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
               void* destination, const GpuReadPixels* self);
};
struct GpuDeleteTextures {
    void (*fn)(std::int32_t count, const std::uint32_t* textures, const GpuDeleteTextures* self);
};

// The table. Every entry must be set for a context to be made over it.
struct GpuApi {
    const GpuUseProgram* use_program;
    const GpuUniformInt* uniform_int;
    const GpuUniformVec2* uniform_vec2;
    const GpuBindBuffer* bind_buffer;
    const GpuBufferData* buffer_data;
    const GpuBindVertexArray* bind_vertex_array;
    const GpuCreateTexture* create_texture;
    const GpuBindTexture* bind_texture;
    const GpuActiveTexture* active_texture;
    const GpuTexImage* tex_image;
    const GpuTexSubImage* tex_sub_image;
    const GpuTexParameter* tex_parameter;
    const GpuBindFramebuffer* bind_framebuffer;
    const GpuViewport* viewport;
    const GpuCapability* enable;
    const GpuCapability* disable;
    const GpuBlendFuncSeparate* blend_func_separate;
    const GpuDrawInstanced* draw_instanced;
    const GpuReadPixels* read_pixels;
    const GpuDeleteTextures* delete_textures;
};

// True when every entry of the table is set.
bool gpu_api_complete(const GpuApi* api);
