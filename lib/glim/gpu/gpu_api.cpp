/*
 * Checks a host's table in two passes: the closure pointers first, then the function pointer
 * inside each closure.
 */
#include "lib/glim/gpu/gpu_api.h"

bool gpu_api_complete(const GpuApi* a) {
    if (a == nullptr) return false;
    // Listed by hand, so an entry added to GpuApi must be added both here and in the return chain
    // below, or a null one goes unnoticed.
    const void* entries[] = {
        a->use_program,         a->uniform_int,       a->uniform_vec2,   a->bind_buffer,
        a->buffer_data,         a->bind_vertex_array, a->create_texture, a->bind_texture,
        a->active_texture,      a->tex_image,         a->tex_sub_image,  a->tex_parameter,
        a->bind_framebuffer,    a->viewport,          a->enable,         a->disable,
        a->blend_func_separate, a->draw_instanced,    a->read_pixels,    a->delete_textures};
    // Has to finish before the return expression, which reads fn through each of these pointers
    // and would dereference null otherwise.
    for (const void* e : entries)
        if (e == nullptr) return false;
    // Each closure needs its function.
    return a->use_program->fn && a->uniform_int->fn && a->uniform_vec2->fn && a->bind_buffer->fn &&
           a->buffer_data->fn && a->bind_vertex_array->fn && a->create_texture->fn &&
           a->bind_texture->fn && a->active_texture->fn && a->tex_image->fn &&
           a->tex_sub_image->fn && a->tex_parameter->fn && a->bind_framebuffer->fn &&
           a->viewport->fn && a->enable->fn && a->disable->fn && a->blend_func_separate->fn &&
           a->draw_instanced->fn && a->read_pixels->fn && a->delete_textures->fn;
}
