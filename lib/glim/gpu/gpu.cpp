/*
 * Turns drawing on a canvas into quads that are queued as instances and sent to the graphics
 * interface in batches. A drawing call clips its box, passes gpu_batch_state, takes a slot from
 * gpu_instance_new and fills it; gpu_flush then uploads the changed parts of the atlas and stream
 * copies and draws the queue in one call. Work that replaces something the queue still reads, or
 * that needs the finished picture, flushes first. For drawing by the CPU, gpu_cpu_begin reads a
 * region back and detaches the canvas, and gpu_cpu_end attaches it again and uploads the region.
 */
#include "lib/glim/gpu/gpu.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "lib/base/num.h"
#include "platform/memory.h"

namespace {

// Init allocates with these sizes and release frees with them, so the two must keep using the same
// constants.
constexpr std::uint64_t ATLAS_BYTES =
    static_cast<std::uint64_t>(GPU_ATLAS_SIZE) * static_cast<std::uint64_t>(GPU_ATLAS_SIZE);
constexpr std::uint64_t STREAM_BYTES =
    static_cast<std::uint64_t>(GPU_STREAM_W) * static_cast<std::uint64_t>(GPU_STREAM_H);
constexpr std::uint64_t GLYPH_BYTES = GPU_GLYPH_SLOTS * sizeof(GpuGlyphEntry);
constexpr std::uint64_t INSTANCE_BYTES = GPU_MAX_BATCH * GPU_INSTANCE_BYTES;

// Doubles become floats without leaving the float range (NaN stays NaN).
float f32(double v) {
    // Converting a double outside the float range is undefined behaviour in C++, so 1e300 or
    // infinity is capped first. A NaN fails both tests and reaches the cast.
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

double dmin(double a, double b) {
    return a < b ? a : b;
}
double dmax(double a, double b) {
    return a > b ? a : b;
}

// Intersection in place; false when empty (NaN edges count as empty).
bool intersect(GpuBox* b, const GpuBox& c) {
    b->x0 = dmax(b->x0, c.x0);
    b->y0 = dmax(b->y0, c.y0);
    b->x1 = dmin(b->x1, c.x1);
    b->y1 = dmin(b->y1, c.y1);
    return b->x0 < b->x1 && b->y0 < b->y1;
}

bool same_target(const GpuTarget& a, const GpuTarget& b) {
    return a.framebuffer == b.framebuffer && a.texture == b.texture && a.width == b.width &&
           a.height == b.height;
}

// --- The entry points, called with their closure records.

void active_unit(const GpuContext* ctx, std::uint32_t unit) {
    const GpuActiveTexture* e = ctx->api->active_texture;
    e->fn(GPU_TEXTURE0 + unit, e);
}
void bind_texture(const GpuContext* ctx, std::uint32_t id) {
    const GpuBindTexture* e = ctx->api->bind_texture;
    e->fn(GPU_TEXTURE_2D, id, e);
}
void uniform_int(const GpuContext* ctx, std::int32_t loc, std::int32_t v) {
    const GpuUniformInt* e = ctx->api->uniform_int;
    e->fn(loc, v, e);
}
void uniform_vec2(const GpuContext* ctx, std::int32_t loc, double x, double y) {
    const GpuUniformVec2* e = ctx->api->uniform_vec2;
    e->fn(loc, f32(x), f32(y), e);
}
void sub_image(const GpuContext* ctx, std::int32_t x, std::int32_t y, std::int32_t w,
               std::int32_t h, std::uint32_t format, const void* data, std::uint64_t bytes,
               std::int32_t row_length) {
    const GpuTexSubImage* e = ctx->api->tex_sub_image;
    e->fn(GPU_TEXTURE_2D, 0, x, y, w, h, format, GPU_UNSIGNED_BYTE, data, bytes, row_length, e);
}
void delete_texture(const GpuContext* ctx, std::uint32_t id) {
    if (id == 0) return;
    const GpuDeleteTextures* e = ctx->api->delete_textures;
    e->fn(1, &id, e);
}

// Bytes readable for a region of w x h at row stride `stride` (elements of `unit` bytes).
std::uint64_t region_bytes(std::uint64_t w, std::uint64_t h, std::uint64_t stride_bytes,
                           std::uint64_t unit) {
    // The last row ends after its w elements, not after a full stride: 10 by 3 bytes at stride
    // 1024 is 2 * 1024 + 10 = 2058. A caller must have at least one row, since h - 1 would wrap at
    // 0.
    return (h - 1) * stride_bytes + w * unit;
}

void release(GpuContext* ctx) {
    // Each buffer is tested by itself because init may fail with some of the four missing; the
    // nulls make a second call free nothing. Textures are left to the caller.
    if (ctx->instances != nullptr) plat::page_free(ctx->instances, INSTANCE_BYTES);
    if (ctx->atlas != nullptr) plat::page_free(ctx->atlas, ATLAS_BYTES);
    if (ctx->stream != nullptr) plat::page_free(ctx->stream, STREAM_BYTES);
    if (ctx->glyphs != nullptr) plat::page_free(ctx->glyphs, GLYPH_BYTES);
    ctx->instances = nullptr;
    ctx->atlas = nullptr;
    ctx->stream = nullptr;
    ctx->glyphs = nullptr;
}

// The region clamped to [0, w) x [0, h); false when empty.
bool clamp_region(std::int64_t* x0, std::int64_t* y0, std::int64_t* x1, std::int64_t* y1,
                  std::int64_t w, std::int64_t h) {
    if (*x0 < 0) *x0 = 0;
    if (*y0 < 0) *y0 = 0;
    if (*x1 > w) *x1 = w;
    if (*y1 > h) *y1 = h;
    return *x0 < *x1 && *y0 < *y1;
}

std::int64_t canvas_w(const Canvas* c) {
    return static_cast<std::int64_t>(c->width);
}
std::int64_t canvas_h(const Canvas* c) {
    return static_cast<std::int64_t>(c->height);
}

}  // namespace

// --- Lifecycle.

bool gpu_context_init(GpuContext* ctx, const GpuApi* api, const GpuSetup* setup, Canvas* canvas) {
    if (ctx == nullptr || setup == nullptr || canvas == nullptr || !gpu_api_complete(api))
        return false;
    // The canvas must match the target in size, since the same region is used on both when pixels
    // are read back and uploaded. The sign is tested before the cast, as a negative size would
    // turn into a huge unsigned one.
    if (canvas->valid == 0 || canvas->pixels == nullptr || setup->target.width <= 0 ||
        setup->target.height <= 0 ||
        static_cast<std::uint64_t>(setup->target.width) != canvas->width ||
        static_cast<std::uint64_t>(setup->target.height) != canvas->height)
        return false;
    // Zeroing comes after the checks, so a refused call leaves ctx as it was. The zeros also mean
    // an empty queue, no source, no scratch texture and null buffers for release.
    std::memset(ctx, 0, sizeof(*ctx));
    ctx->api = api;
    ctx->program = setup->program;
    ctx->u_size = setup->u_size;
    ctx->u_srcsize = setup->u_srcsize;
    ctx->u_atlas = setup->u_atlas;
    ctx->u_stream = setup->u_stream;
    ctx->u_src = setup->u_src;
    ctx->u_nspot = setup->u_nspot;
    ctx->vertex_array = setup->vertex_array;
    ctx->instance_buffer = setup->instance_buffer;
    ctx->target = setup->target;
    // An empty dirty area is a start at the far end and an end at 0, so the first change merged by
    // minimum and maximum sets it exactly.
    ctx->atlas_dirty_x0 = ctx->atlas_dirty_y0 = GPU_ATLAS_SIZE;
    ctx->stream_dirty_first = GPU_STREAM_H;
    ctx->instances = static_cast<GpuInstance*>(plat::page_alloc(INSTANCE_BYTES));
    ctx->atlas = static_cast<std::uint8_t*>(plat::page_alloc(ATLAS_BYTES));
    ctx->stream = static_cast<std::uint8_t*>(plat::page_alloc(STREAM_BYTES));
    ctx->glyphs = static_cast<GpuGlyphEntry*>(plat::page_alloc(GLYPH_BYTES));
    if (ctx->instances == nullptr || ctx->atlas == nullptr || ctx->stream == nullptr ||
        ctx->glyphs == nullptr) {
        release(ctx);
        return false;
    }
    ctx->atlas_texture = gpu_texture_new(ctx, GPU_R8, GPU_ATLAS_SIZE, GPU_ATLAS_SIZE, GPU_RED);
    ctx->stream_texture = gpu_texture_new(ctx, GPU_R8, GPU_STREAM_W, GPU_STREAM_H, GPU_RED);
    if (ctx->atlas_texture == 0 || ctx->stream_texture == 0) {
        delete_texture(ctx, ctx->atlas_texture);
        delete_texture(ctx, ctx->stream_texture);
        release(ctx);
        return false;
    }
    ctx->canvas = canvas;
    // Attached last, so the canvas does not point at a half-built context.
    canvas_set_gpu(canvas, ctx);
    return true;
}

void gpu_context_free(GpuContext* ctx) {
    if (ctx == nullptr || ctx->api == nullptr) return;
    if (ctx->canvas != nullptr && canvas_gpu(ctx->canvas) == ctx)
        canvas_set_gpu(ctx->canvas, nullptr);
    delete_texture(ctx, ctx->atlas_texture);
    delete_texture(ctx, ctx->stream_texture);
    delete_texture(ctx, ctx->scratch_texture);
    release(ctx);
    // The null api makes a second free return at once. Quads still queued are dropped, not drawn.
    std::memset(ctx, 0, sizeof(*ctx));
}

const GpuApi* gpu_api(const GpuContext* ctx) {
    return ctx->api;
}

Canvas* gpu_canvas(const GpuContext* ctx) {
    return ctx->canvas;
}

// --- Rounding and clipping.

double gpu_floor(double v) {
    return std::floor(v);
}

double gpu_ceil(double v) {
    return std::ceil(v);
}

GpuBox gpu_canvas_clip(const Canvas* canvas) {
    if (canvas == nullptr) return GpuBox{0, 0, 0, 0};
    return GpuBox{canvas_clip_x0(canvas), canvas_clip_y0(canvas), canvas_clip_x1(canvas),
                  canvas_clip_y1(canvas)};
}

bool gpu_clip_to_target(const GpuTarget* target, GpuBox* box) {
    // Rounds outwards, so pixels that are partly covered stay in the quad: 10.4 to 20.2 becomes 10
    // to 21. The exact edges travel in other instance fields.
    box->x0 = dmax(gpu_floor(box->x0), 0.0);
    box->y0 = dmax(gpu_floor(box->y0), 0.0);
    box->x1 = dmin(gpu_ceil(box->x1), static_cast<double>(target->width));
    box->y1 = dmin(gpu_ceil(box->y1), static_cast<double>(target->height));
    return box->x0 < box->x1 && box->y0 < box->y1;
}

bool gpu_clip_box(const GpuContext* ctx, GpuBox* box) {
    const GpuBox c = gpu_canvas_clip(ctx->canvas);
    // Rounds the clip inwards instead, leaving whole pixels inside it: 10.4 to 20.6 becomes 11 to
    // 20. Callers can then use the box as its own clip.
    const GpuBox inward{gpu_ceil(c.x0), gpu_ceil(c.y0), gpu_floor(c.x1), gpu_floor(c.y1)};
    if (!intersect(box, inward)) return false;
    const GpuBox t{0.0, 0.0, static_cast<double>(ctx->target.width),
                   static_cast<double>(ctx->target.height)};
    return intersect(box, t);
}

// --- Instances and batching.

void gpu_instance_color(GpuInstance* inst, std::uint32_t group, std::uint32_t colour) {
    // Channels are stored as 0 to 255, in the order red, green, blue, alpha: 0x80FF4000 becomes
    // 255, 64, 0, 128. group is the index of the first of the four floats.
    inst->v[group] = static_cast<float>((colour >> 16) & 0xFF);
    inst->v[group + 1] = static_cast<float>((colour >> 8) & 0xFF);
    inst->v[group + 2] = static_cast<float>(colour & 0xFF);
    inst->v[group + 3] = static_cast<float>(colour >> 24);
}

void gpu_instance_vec4(GpuInstance* inst, std::uint32_t group, double a, double b, double c,
                       double d) {
    inst->v[group] = f32(a);
    inst->v[group + 1] = f32(b);
    inst->v[group + 2] = f32(c);
    inst->v[group + 3] = f32(d);
}

// Hands out the next slot of the queue with box, clip and kind filled in. gpu_batch_state must
// have run first, because a full queue is flushed here with the state it stored. Fill the slot
// before asking for another one, as a later flush lets it be reused.
GpuInstance* gpu_instance_new(GpuContext* ctx, std::uint32_t kind, const GpuBox* box,
                              const GpuBox* clip) {
    if (ctx->queued >= GPU_MAX_BATCH) gpu_flush(ctx);
    GpuInstance* inst = &ctx->instances[ctx->queued++];
    // Slots are reused after a flush, and flags such as GPU_K + 1 are written just when set, so
    // old values have to go.
    std::memset(inst, 0, sizeof(*inst));
    gpu_instance_vec4(inst, GPU_BOX, box->x0, box->y0, box->x1, box->y1);
    gpu_instance_vec4(inst, GPU_CLIP, clip->x0, clip->y0, clip->x1, clip->y1);
    inst->v[GPU_K] = static_cast<float>(kind);
    return inst;
}

// Announces the target, blending and source texture the next quad needs. One batch is drawn with a
// single set of these, so a difference from the queued quads sends them off first. A source of 0
// means the quad reads none: it joins the batch and the last source stays. Quads with source 7, 0
// and 7 share a batch; a following 9 starts a new one.
void gpu_batch_state(GpuContext* ctx, const GpuTarget* target, bool blend, std::uint32_t source,
                     std::int32_t source_w, std::int32_t source_h) {
    const std::uint64_t b = blend ? 1 : 0;
    if (ctx->queued > 0) {
        const bool changed =
            ctx->has_current == 0 || !same_target(ctx->current, *target) || ctx->blend != b ||
            (source != 0 &&
             (source != ctx->source || source_w != ctx->source_w || source_h != ctx->source_h));
        // gpu_flush draws with the stored state, so it has to run before the new state overwrites
        // it.
        if (changed) gpu_flush(ctx);
    }
    ctx->current = *target;
    ctx->has_current = 1;
    ctx->blend = b;
    if (source != 0) {
        ctx->source = source;
        ctx->source_w = source_w;
        ctx->source_h = source_h;
    }
    if (ctx->queued >= GPU_MAX_BATCH) gpu_flush(ctx);
}

void gpu_bind_target(GpuContext* ctx, const GpuTarget* target) {
    const GpuBindFramebuffer* fb = ctx->api->bind_framebuffer;
    fb->fn(GPU_FRAMEBUFFER, target->framebuffer, fb);
    const GpuViewport* vp = ctx->api->viewport;
    vp->fn(0, 0, target->width, target->height, vp);
}

// Copies the changed texels of the two CPU-side images to their textures and marks both as
// unchanged. It binds on unit 0, so gpu_flush calls it before setting up its own bindings.
void gpu_upload_dirty(GpuContext* ctx) {
    if (ctx->atlas_dirty_x0 < ctx->atlas_dirty_x1 && ctx->atlas_dirty_y0 < ctx->atlas_dirty_y1) {
        const std::int32_t x = ctx->atlas_dirty_x0, y = ctx->atlas_dirty_y0;
        const std::int32_t w = ctx->atlas_dirty_x1 - x, h = ctx->atlas_dirty_y1 - y;
        active_unit(ctx, 0);
        bind_texture(ctx, ctx->atlas_texture);
        const std::uint64_t at = static_cast<std::uint64_t>(y) * GPU_ATLAS_SIZE + x;
        sub_image(ctx, x, y, w, h, GPU_RED, ctx->atlas + at, region_bytes(w, h, GPU_ATLAS_SIZE, 1),
                  GPU_ATLAS_SIZE);
        ctx->atlas_dirty_x0 = ctx->atlas_dirty_y0 = GPU_ATLAS_SIZE;
        ctx->atlas_dirty_x1 = ctx->atlas_dirty_y1 = 0;
    }
    if (ctx->stream_dirty_first < ctx->stream_dirty_end) {
        const std::int32_t y = ctx->stream_dirty_first, h = ctx->stream_dirty_end - y;
        active_unit(ctx, 0);
        bind_texture(ctx, ctx->stream_texture);
        const std::uint64_t at = static_cast<std::uint64_t>(y) * GPU_STREAM_W;
        sub_image(ctx, 0, y, GPU_STREAM_W, h, GPU_RED, ctx->stream + at,
                  static_cast<std::uint64_t>(h) * GPU_STREAM_W, GPU_STREAM_W);
        ctx->stream_dirty_first = GPU_STREAM_H;
        ctx->stream_dirty_end = 0;
    }
}

void gpu_flush(GpuContext* ctx) {
    // With nothing queued, dirty texels wait too; the next flush that has quads uploads them.
    if (ctx->queued == 0) return;
    const GpuApi* api = ctx->api;
    gpu_upload_dirty(ctx);
    gpu_bind_target(ctx, &ctx->current);
    api->use_program->fn(ctx->program, api->use_program);
    api->bind_vertex_array->fn(ctx->vertex_array, api->bind_vertex_array);
    uniform_vec2(ctx, ctx->u_size, ctx->current.width, ctx->current.height);
    uniform_vec2(ctx, ctx->u_srcsize, ctx->source_w, ctx->source_h);
    active_unit(ctx, 0);
    bind_texture(ctx, ctx->atlas_texture);
    uniform_int(ctx, ctx->u_atlas, 0);
    active_unit(ctx, 1);
    bind_texture(ctx, ctx->stream_texture);
    uniform_int(ctx, ctx->u_stream, 1);
    active_unit(ctx, 2);
    bind_texture(ctx, ctx->source != 0 ? ctx->source : ctx->atlas_texture);
    uniform_int(ctx, ctx->u_src, 2);
    active_unit(ctx, 0);
    if (ctx->blend != 0) {
        api->enable->fn(GPU_BLEND, api->enable);
        // These factors expect colours already multiplied by their alpha: the result is source +
        // target * (1 - alpha). Half-covered white, 0.5 with alpha 0.5, over black gives 0.5.
        api->blend_func_separate->fn(GPU_ONE, GPU_ONE_MINUS_SRC_ALPHA, GPU_ONE,
                                     GPU_ONE_MINUS_SRC_ALPHA, api->blend_func_separate);
    } else {
        api->disable->fn(GPU_BLEND, api->disable);
    }
    uniform_int(ctx, ctx->u_nspot, 0);
    api->bind_buffer->fn(GPU_ARRAY_BUFFER, ctx->instance_buffer, api->bind_buffer);
    api->buffer_data->fn(GPU_ARRAY_BUFFER, 0, ctx->instances, ctx->queued * GPU_INSTANCE_BYTES,
                         api->buffer_data);
    api->draw_instanced->fn(GPU_TRIANGLE_STRIP, 0, 4, static_cast<std::int32_t>(ctx->queued),
                            api->draw_instanced);
    ctx->queued = 0;
}

std::uint32_t gpu_texture_new(GpuContext* ctx, std::uint32_t internal_format, std::int32_t w,
                              std::int32_t h, std::uint32_t format) {
    const GpuApi* api = ctx->api;
    const std::uint32_t id = api->create_texture->fn(api->create_texture);
    if (id == 0) return 0;
    active_unit(ctx, 0);
    bind_texture(ctx, id);
    api->tex_image->fn(GPU_TEXTURE_2D, 0, internal_format, w, h, format, GPU_UNSIGNED_BYTE, nullptr,
                       0, api->tex_image);
    const GpuTexParameter* p = api->tex_parameter;
    // The interface's default minifying filter wants mipmaps, and without them the texture would
    // not be usable; nearest also keeps texels unmixed.
    p->fn(GPU_TEXTURE_2D, GPU_MIN_FILTER, static_cast<std::int32_t>(GPU_NEAREST), p);
    p->fn(GPU_TEXTURE_2D, GPU_MAG_FILTER, static_cast<std::int32_t>(GPU_NEAREST), p);
    p->fn(GPU_TEXTURE_2D, GPU_WRAP_S, static_cast<std::int32_t>(GPU_CLAMP_TO_EDGE), p);
    p->fn(GPU_TEXTURE_2D, GPU_WRAP_T, static_cast<std::int32_t>(GPU_CLAMP_TO_EDGE), p);
    return id;
}

// --- Quads.

void gpu_fill_rect(GpuContext* ctx, std::uint32_t colour, double x0, double y0, double x1,
                   double y1) {
    if (!(x0 < x1) || !(y0 < y1)) return;
    const GpuBox clip = gpu_canvas_clip(ctx->canvas);
    GpuBox box{x0, y0, x1, y1};
    if (!intersect(&box, clip)) return;
    gpu_batch_state(ctx, &ctx->target, true, 0, 0, 0);
    if (!gpu_clip_to_target(&ctx->target, &box)) return;
    GpuInstance* inst = gpu_instance_new(ctx, GPU_KIND_RECT, &box, &clip);
    gpu_instance_color(inst, GPU_C0, colour);
    // The rectangle's own edges go along unclipped and unrounded. With x0 at 10.25 the box starts
    // at 10, and GPU_G still holds 10.25 as the true edge.
    gpu_instance_vec4(inst, GPU_G, x0, y0, x1, y1);
}

void gpu_draw_coverage(GpuContext* ctx, const Canvas* canvas, bool from_stream,
                       std::uint32_t colour, bool gradient, std::uint32_t colour1, double tx,
                       double ty, double x, double y, double w, double h, double gradient_y0,
                       double gradient_y1) {
    const GpuBox clip = gpu_canvas_clip(canvas);
    GpuBox box{x, y, x + w, y + h};
    if (!intersect(&box, clip)) return;
    gpu_batch_state(ctx, &ctx->target, true, 0, 0, 0);
    if (!gpu_clip_to_target(&ctx->target, &box)) return;
    GpuInstance* inst = gpu_instance_new(ctx, GPU_KIND_COVERAGE, &box, &clip);
    gpu_instance_color(inst, GPU_C0, colour);
    // The texel and its canvas position are stored as a pair, so clipping the box does not shift
    // the picture: with tx 40 at x 100, a box cut to start at 105 still lines up with texel 45.
    gpu_instance_vec4(inst, GPU_T, tx, ty, x, y);
    if (from_stream) inst->v[GPU_K + 1] = 1.0f;
    if (gradient) {
        gpu_instance_color(inst, GPU_C1, colour1);
        inst->v[GPU_K + 2] = 1.0f;
        gpu_instance_vec4(inst, GPU_P, gradient_y0, gradient_y1, 0.0, 0.0);
    }
}

// Reserves a w by h place by filling shelves from left to right and stacking them downwards, with
// a spare column and row between pieces. After a 10 by 4 piece at (0, 0), a 20 by 7 piece lands at
// (11, 0), and the next shelf starts at row 8. The caller must write its bytes and mark the rows
// dirty before the quad that reads them is drawn.
bool gpu_stream_alloc(GpuContext* ctx, std::int32_t w, std::int32_t h, std::int32_t* sx,
                      std::int32_t* sy) {
    if (w < 0 || h < 0 || w > GPU_STREAM_W || h > GPU_STREAM_H) return false;
    if (ctx->stream_x + w > GPU_STREAM_W) {
        ctx->stream_y += ctx->stream_shelf_h;
        ctx->stream_x = 0;
        ctx->stream_shelf_h = 0;
    }
    if (ctx->stream_y + h > GPU_STREAM_H) {
        // The queued quads still read the old contents.
        gpu_flush(ctx);
        ctx->stream_x = ctx->stream_y = ctx->stream_shelf_h = 0;
    }
    *sx = ctx->stream_x;
    *sy = ctx->stream_y;
    ctx->stream_x += w + 1;
    if (ctx->stream_shelf_h < h + 1) ctx->stream_shelf_h = h + 1;
    return true;
}

void gpu_stream_dirty(GpuContext* ctx, std::int32_t first, std::int32_t end) {
    // end is exclusive. One range is kept, so rows 0 to 4 and then 10 to 12 give 0 to 12, and the
    // rows between are uploaded with them.
    if (first < ctx->stream_dirty_first) ctx->stream_dirty_first = first;
    if (end > ctx->stream_dirty_end) ctx->stream_dirty_end = end;
}

void gpu_stream_coverage(GpuContext* ctx, const Raster* raster, std::int64_t ox, std::int64_t oy,
                         std::uint32_t colour, bool gradient, std::uint32_t colour1,
                         double gradient_y0, double gradient_y1) {
    if (raster == nullptr || raster->valid == 0 || raster->cells == nullptr) return;
    const std::uint64_t bx0 = raster_box_x0(raster), bx1 = raster_box_x1(raster);
    const std::uint64_t by0 = raster_box_y0(raster), by1 = raster_box_y1(raster);
    if (bx1 <= bx0 || by1 <= by0 || bx1 > raster->width || by1 > raster->height) return;
    const GpuBox clip = gpu_canvas_clip(ctx->canvas);
    const double left = static_cast<double>(ox) + static_cast<double>(bx0);
    const double top = static_cast<double>(oy) + static_cast<double>(by0);
    // A box larger than the stream goes in pieces the stream can hold, each its own
    // quad; pieces wholly outside the clip are not sent.
    constexpr std::uint64_t PW = static_cast<std::uint64_t>(GPU_STREAM_W);
    constexpr std::uint64_t PH = static_cast<std::uint64_t>(GPU_STREAM_H);
    for (std::uint64_t py = by0; py < by1; py += PH) {
        const std::uint64_t h = by1 - py < PH ? by1 - py : PH;
        const double y = top + static_cast<double>(py - by0);
        // Skipped before any stream space is reserved for it.
        if (!(y < clip.y1) || !(y + static_cast<double>(h) > clip.y0)) continue;
        for (std::uint64_t px = bx0; px < bx1; px += PW) {
            const std::uint64_t w = bx1 - px < PW ? bx1 - px : PW;
            const double x = left + static_cast<double>(px - bx0);
            if (!(x < clip.x1) || !(x + static_cast<double>(w) > clip.x0)) continue;
            std::int32_t sx = 0, sy = 0;
            if (!gpu_stream_alloc(ctx, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                                  &sx, &sy))
                return;
            for (std::uint64_t i = 0; i < h; ++i) {
                const double* row = raster_row(raster, py + i) + px;
                std::uint8_t* dst =
                    ctx->stream + (static_cast<std::uint64_t>(sy) + i) * GPU_STREAM_W + sx;
                for (std::uint64_t j = 0; j < w; ++j)
                    dst[j] = static_cast<std::uint8_t>(canvas_unit_to_u8(row[j]));
            }
            // Without this the flush would not upload the new bytes and the quad would read old
            // ones.
            gpu_stream_dirty(ctx, sy, sy + static_cast<std::int32_t>(h));
            gpu_draw_coverage(ctx, ctx->canvas, true, colour, gradient, colour1, sx, sy, x, y,
                              static_cast<double>(w), static_cast<double>(h), gradient_y0,
                              gradient_y1);
        }
    }
}

void gpu_fill_coverage(GpuContext* ctx, const Raster* raster, std::int64_t ox, std::int64_t oy,
                       std::uint32_t colour) {
    gpu_stream_coverage(ctx, raster, ox, oy, colour, false, 0, 0.0, 0.0);
}

void gpu_rrect(GpuContext* ctx, std::uint32_t colour0, std::uint32_t colour1,
               std::uint32_t gradient, double x, double y, double w, double h, double r,
               double stroke, double dx, double dy) {
    if (!(w > 0.0) || !(h > 0.0)) return;
    const GpuBox clip = gpu_canvas_clip(ctx->canvas);
    // The quad is one pixel larger on each side than the shape, room for partly covered edge
    // pixels; GPU_G keeps the exact rectangle.
    GpuBox box{x - 1.0, y - 1.0, x + w + 1.0, y + h + 1.0};
    if (!intersect(&box, clip)) return;
    gpu_batch_state(ctx, &ctx->target, true, 0, 0, 0);
    if (!gpu_clip_to_target(&ctx->target, &box)) return;
    GpuInstance* inst = gpu_instance_new(ctx, GPU_KIND_RRECT, &box, &clip);
    gpu_instance_color(inst, GPU_C0, colour0);
    gpu_instance_color(inst, GPU_C1, colour1);
    gpu_instance_vec4(inst, GPU_G, x, y, w, h);
    gpu_instance_vec4(inst, GPU_P, r, stroke, dx, dy);
    if (gradient != 0) inst->v[GPU_K + 1] = 1.0f;
}

void gpu_shadow_rrect(GpuContext* ctx, std::uint32_t colour, double x, double y, double w, double h,
                      double r, double lift, double blur) {
    if (!(w > 0.0) || !(h > 0.0) || !(blur > 0.0)) return;
    r = dmin(r, dmin(w, h) / 2.0);
    // Drawn from the box's vertical middle downwards.
    GpuBox box{gpu_floor(x - blur), gpu_floor(y + h / 2.0), gpu_ceil(x + w + blur),
               gpu_ceil(y + lift + h + blur)};
    // With x 10, y 20, w 100, h 40, lift 4 and blur 8 the box is (2, 40) to (118, 72) before
    // clipping. It comes out on whole pixels inside the clip and so serves as its own clip below.
    if (!gpu_clip_box(ctx, &box)) return;
    gpu_batch_state(ctx, &ctx->target, true, 0, 0, 0);
    GpuInstance* inst = gpu_instance_new(ctx, GPU_KIND_SHADOW, &box, &box);
    gpu_instance_color(inst, GPU_C0, colour);
    gpu_instance_vec4(inst, GPU_G, x, y, w, h);
    gpu_instance_vec4(inst, GPU_P, r, lift, blur, 0.0);
}

// Shows a region of a pixel picture on the target: the region is uploaded to a scratch texture at
// least as large as the picture and drawn as one quad, so picture pixel (x, y) lands on canvas
// pixel (x, y).
void gpu_blit_pixels(GpuContext* ctx, const std::uint32_t* pixels, std::uint64_t stride_bytes,
                     std::uint64_t width, std::uint64_t height, std::int64_t x0, std::int64_t y0,
                     std::int64_t x1, std::int64_t y1) {
    if (x1 <= x0 || y1 <= y0 || pixels == nullptr) return;
    constexpr std::uint64_t MAX_SIDE = 0x7FFFFFFF;
    std::uint64_t picture_bytes = 0;
    const std::uint64_t row_px = stride_bytes / 4;
    // The sides have to fit the signed 32-bit sizes of the texture calls, and the picture's byte
    // count must not overflow, as the source offset below uses the same stride.
    if (width > MAX_SIDE || height > MAX_SIDE || row_px > MAX_SIDE ||
        !num_mul_size(height, stride_bytes, &picture_bytes))
        return;
    // The region never reaches past the picture or past its rows.
    const std::uint64_t usable_w = width < row_px ? width : row_px;
    if (!clamp_region(&x0, &y0, &x1, &y1, static_cast<std::int64_t>(usable_w),
                      static_cast<std::int64_t>(height)))
        return;
    // Quads queued earlier belong under the picture, and the scratch texture may be replaced or
    // rewritten below, so they are drawn now.
    gpu_flush(ctx);
    const std::int32_t tw = static_cast<std::int32_t>(width);
    const std::int32_t th = static_cast<std::int32_t>(height);
    // Kept between calls while it is large enough. It is replaced at exactly the new size: after
    // 800 by 600, a 1000 by 400 picture gives 1000 by 400.
    if (ctx->scratch_texture == 0 || ctx->scratch_w < tw || ctx->scratch_h < th) {
        delete_texture(ctx, ctx->scratch_texture);
        ctx->scratch_texture = gpu_texture_new(ctx, GPU_RGBA8, tw, th, GPU_RGBA);
        ctx->scratch_w = ctx->scratch_texture != 0 ? tw : 0;
        ctx->scratch_h = ctx->scratch_texture != 0 ? th : 0;
        if (ctx->scratch_texture == 0) return;
    }
    const std::uint64_t w = static_cast<std::uint64_t>(x1 - x0);
    const std::uint64_t h = static_cast<std::uint64_t>(y1 - y0);
    const std::uint8_t* src = reinterpret_cast<const std::uint8_t*>(pixels) +
                              static_cast<std::uint64_t>(y0) * stride_bytes +
                              static_cast<std::uint64_t>(x0) * 4;
    active_unit(ctx, 0);
    bind_texture(ctx, ctx->scratch_texture);
    sub_image(ctx, static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
              static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), GPU_RGBA, src,
              region_bytes(w, h, stride_bytes, 4), static_cast<std::int32_t>(row_px));
    GpuBox box{static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1),
               static_cast<double>(y1)};
    if (!gpu_clip_box(ctx, &box)) return;
    gpu_batch_state(ctx, &ctx->target, true, ctx->scratch_texture, ctx->scratch_w, ctx->scratch_h);
    GpuInstance* inst = gpu_instance_new(ctx, GPU_KIND_PICTURE, &box, &box);
    gpu_instance_color(inst, GPU_C0, 0xFF000000u);
    // Drawn at once, so no queued quad refers to the scratch texture when the next picture
    // overwrites it.
    gpu_flush(ctx);
}

// --- CPU drawing on a GPU canvas.

void gpu_read_back(GpuContext* ctx, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                   std::int64_t y1, std::uint32_t* pixels, std::uint64_t stride_bytes) {
    // The queue goes out first so the pixels read include it, even if no destination is given.
    gpu_flush(ctx);
    if (pixels == nullptr) return;
    const std::int64_t H = ctx->target.height;
    if (!clamp_region(&x0, &y0, &x1, &y1, ctx->target.width, H)) return;
    const std::uint64_t w = static_cast<std::uint64_t>(x1 - x0);
    const std::uint64_t h = static_cast<std::uint64_t>(y1 - y0);
    const std::uint64_t row_bytes = w * 4, bytes = row_bytes * h;
    // Rows arrive packed and in reverse order, so they go through a temporary buffer. If it cannot
    // be had, pixels stays unchanged.
    auto* tmp = static_cast<std::uint8_t*>(plat::page_alloc(bytes));
    if (tmp == nullptr) return;
    const GpuApi* api = ctx->api;
    api->bind_framebuffer->fn(GPU_FRAMEBUFFER, ctx->target.framebuffer, api->bind_framebuffer);
    // Row 0 is at the bottom in the target: with a height of 100, canvas rows 10 to 29 start at
    // 100 - 30 = 70.
    api->read_pixels->fn(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(H - y1),
                         static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), tmp,
                         api->read_pixels);
    auto* dst = reinterpret_cast<std::uint8_t*>(pixels);
    // The target is stored bottom-up: its first row read is the region's last.
    for (std::uint64_t i = 0; i < h; ++i)
        std::memcpy(dst + (static_cast<std::uint64_t>(y0) + i) * stride_bytes +
                        static_cast<std::uint64_t>(x0) * 4,
                    tmp + (h - 1 - i) * row_bytes, row_bytes);
    plat::page_free(tmp, bytes);
}

void gpu_upload_rows(GpuContext* ctx, const Canvas* canvas, std::int64_t x0, std::int64_t y0,
                     std::int64_t x1, std::int64_t y1) {
    if (canvas == nullptr || canvas->pixels == nullptr) return;
    if (!clamp_region(&x0, &y0, &x1, &y1, canvas_w(canvas), canvas_h(canvas))) return;
    if (!clamp_region(&x0, &y0, &x1, &y1, ctx->target.width, ctx->target.height)) return;
    gpu_flush(ctx);
    active_unit(ctx, 0);
    bind_texture(ctx, ctx->target.texture);
    const std::int32_t w = static_cast<std::int32_t>(x1 - x0);
    // Rows go one by one because the order is reversed: with a height of 100, canvas row 29 is
    // written to target row 70.
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint32_t* row = canvas->pixels + static_cast<std::uint64_t>(y) * canvas->width +
                                   static_cast<std::uint64_t>(x0);
        sub_image(ctx, static_cast<std::int32_t>(x0),
                  static_cast<std::int32_t>(ctx->target.height - 1 - y), w, 1, GPU_RGBA, row,
                  static_cast<std::uint64_t>(w) * 4, static_cast<std::int32_t>(canvas->width));
    }
}

void gpu_cpu_begin(GpuContext* ctx, Canvas* canvas, std::int64_t x0, std::int64_t y0,
                   std::int64_t x1, std::int64_t y1) {
    if (canvas == nullptr) return;
    if (canvas->pixels != nullptr &&
        clamp_region(&x0, &y0, &x1, &y1, canvas_w(canvas), canvas_h(canvas)))
        gpu_read_back(ctx, x0, y0, x1, y1, canvas->pixels, canvas->width * 4);
    else
        gpu_flush(ctx);
    // While detached the canvas has no GPU context, so drawing code that asks for one takes the
    // CPU path. gpu_cpu_end has to follow to attach it again.
    canvas_set_gpu(canvas, nullptr);
}

void gpu_cpu_end(GpuContext* ctx, Canvas* canvas, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                 std::int64_t y1) {
    if (canvas == nullptr) return;
    // Attached even when the region turns out empty. The region must be the one given to
    // gpu_cpu_begin: pixels changed outside it are not uploaded, and pixels inside it that were
    // not read back would overwrite the target with old contents.
    canvas_set_gpu(canvas, ctx);
    gpu_upload_rows(ctx, canvas, x0, y0, x1, y1);
}
