// The GPU render backend: a canvas that carries a GpuContext draws its rectangle fills,
// coverage composites, rounded rectangles, shadows and layer composites as instances of
// one screen-aligned quad, queued and drawn in batches through the host's GpuApi.
// Coverage made on the CPU travels through a shared one-byte stream texture (a box larger
// than the stream in pieces), glyphs through a persistent atlas (gpu_atlas.h); both are
// uploaded in their dirty parts just before a draw. Routines without a GPU form read the
// pixels they touch back, draw on the CPU and upload them again (gpu_cpu_begin /
// gpu_cpu_end).
//
// The host makes the quad program, the vertex array, the instance buffer and the
// default target, and hands them over with gpu_context_init. Nothing here flushes at the
// end of a frame: the host calls gpu_flush before it shows the target.
//
// Quad program contract (the host's shaders): attribute 0 is the strip corner (0 or 1,
// 0 or 1); attributes 1..8 are the eight groups of GpuInstance, one per instance, 128
// bytes apart. Target pixels are y down; the target is stored bottom-up (texture row 0
// is the canvas's last row). Output is premultiplied. Kinds:
//   0 rectangle fill: coverage = overlap of the pixel with a_g inside a_clip
//   1 coverage: byte texel (tx + px - x, ty + py - y) of the stream (flag y) or the
//     atlas, times colour 0; flag z: vertical gradient colour 0 at a_p.x to colour 1 at
//     a_p.y
//   3 soft shadow of the rounded box a_g (radius, lift, blur in a_p)
//   7 premultiplied picture from u_src, scaled by colour 0's alpha / 255
//   8 rounded box a_g, radius a_p.x, stroke a_p.y (0 fill); flag y: linear gradient
//     colour 0 to colour 1 along (a_p.z, a_p.w)
#pragma once

#include <cstdint>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/gpu_hooks.h"
#include "lib/glim/canvas/raster.h"
#include "lib/glim/gpu/gpu_api.h"

constexpr std::uint64_t GPU_MAX_BATCH = 4096;
constexpr std::int32_t GPU_ATLAS_SIZE = 2048;
constexpr std::int32_t GPU_STREAM_W = 2048;
constexpr std::int32_t GPU_STREAM_H = 1024;
constexpr std::uint64_t GPU_GLYPH_SLOTS = 16384;
constexpr std::uint64_t GPU_INSTANCE_BYTES = 128;

// Quad kinds.
constexpr std::uint32_t GPU_KIND_RECT = 0;
constexpr std::uint32_t GPU_KIND_COVERAGE = 1;
constexpr std::uint32_t GPU_KIND_SHADOW = 3;
constexpr std::uint32_t GPU_KIND_PICTURE = 7;
constexpr std::uint32_t GPU_KIND_RRECT = 8;

// Group starts inside GpuInstance::v.
constexpr std::uint32_t GPU_BOX = 0;
constexpr std::uint32_t GPU_C0 = 4;
constexpr std::uint32_t GPU_C1 = 8;
constexpr std::uint32_t GPU_G = 12;
constexpr std::uint32_t GPU_P = 16;
constexpr std::uint32_t GPU_T = 20;
constexpr std::uint32_t GPU_CLIP = 24;
constexpr std::uint32_t GPU_K = 28;

// One quad: a_box, a_c0, a_c1, a_g, a_p, a_t, a_clip, a_k, four floats each.
struct GpuInstance {
    float v[32];
};
static_assert(sizeof(GpuInstance) == GPU_INSTANCE_BYTES, "one instance is 128 bytes");

// A render target: framebuffer, colour texture, size in pixels.
struct GpuTarget {
    std::uint32_t framebuffer;
    std::uint32_t texture;
    std::int32_t width;
    std::int32_t height;
};

// A box of four doubles x0, y0, x1, y1.
struct GpuBox {
    double x0, y0, x1, y1;
};

// Glyph atlas key and entry (gpu_atlas.h).
struct GpuGlyphKey {
    std::uint64_t w[8];
};
struct GpuGlyphEntry {
    std::uint64_t w[14];  // key, atlas x, y, width, height, offset x, offset y
};

// What the host made for a context.
struct GpuSetup {
    std::uint32_t program;
    std::int32_t u_size, u_srcsize, u_atlas, u_stream, u_src, u_nspot;
    std::uint32_t vertex_array;
    std::uint32_t instance_buffer;
    GpuTarget target;  // the canvas's image on the GPU (RGBA8, the canvas's size)
};

struct GpuContext {
    const GpuApi* api;
    std::uint32_t program;
    std::int32_t u_size, u_srcsize, u_atlas, u_stream, u_src, u_nspot;
    std::uint32_t vertex_array;
    std::uint32_t instance_buffer;
    GpuInstance* instances;  // GPU_MAX_BATCH
    std::uint64_t queued;
    // Batch state.
    GpuTarget current;
    std::uint64_t has_current;
    std::uint64_t blend;
    std::uint32_t source;
    std::int32_t source_w, source_h;
    GpuTarget target;  // default target
    Canvas* canvas;
    // Glyph atlas.
    std::uint32_t atlas_texture;
    std::uint8_t* atlas;  // GPU_ATLAS_SIZE x GPU_ATLAS_SIZE
    std::int32_t atlas_shelf_x, atlas_shelf_y, atlas_shelf_h;
    std::int32_t atlas_dirty_x0, atlas_dirty_y0, atlas_dirty_x1, atlas_dirty_y1;
    GpuGlyphEntry* glyphs;  // GPU_GLYPH_SLOTS
    std::uint64_t glyph_count;
    // Coverage stream.
    std::uint32_t stream_texture;
    std::uint8_t* stream;  // GPU_STREAM_W x GPU_STREAM_H
    std::int32_t stream_x, stream_y, stream_shelf_h;
    std::int32_t stream_dirty_first, stream_dirty_end;
    // Scratch picture texture.
    std::uint32_t scratch_texture;
    std::int32_t scratch_w, scratch_h;
};

// --- Context lifecycle (the host's side).

// Clears the record, takes the host's objects, allocates the CPU copies of atlas and
// stream, the glyph table and the instance array, makes the atlas (2048 x 2048) and
// stream (2048 x 1024) one-channel textures and attaches the context to the canvas.
// False, with everything released and the canvas untouched, when the table is
// incomplete, the target's size is not the canvas's, a texture cannot be made or an
// allocation fails.
bool gpu_context_init(GpuContext* ctx, const GpuApi* api, const GpuSetup* setup, Canvas* canvas);
// Releases the CPU memory and detaches the context from its canvas (the textures are the
// host's to delete).
void gpu_context_free(GpuContext* ctx);

// --- Reached from the canvas and text.

const GpuApi* gpu_api(const GpuContext* ctx);
Canvas* gpu_canvas(const GpuContext* ctx);

void gpu_fill_rect(GpuContext* ctx, std::uint32_t colour, double x0, double y0, double x1,
                   double y1);
// A finished raster whose cell (0, 0) lies at canvas pixel (ox, oy): its covered box goes
// through the stream, in pieces of at most 2048 x 1024 when it is larger.
void gpu_fill_coverage(GpuContext* ctx, const Raster* raster, std::int64_t ox, std::int64_t oy,
                       std::uint32_t colour);
// The same with the coverage quads' vertical gradient (colour to colour1 from row
// gradient_y0 to gradient_y1) when `gradient` is set.
void gpu_stream_coverage(GpuContext* ctx, const Raster* raster, std::int64_t ox, std::int64_t oy,
                         std::uint32_t colour, bool gradient, std::uint32_t colour1,
                         double gradient_y0, double gradient_y1);
void gpu_rrect(GpuContext* ctx, std::uint32_t colour0, std::uint32_t colour1,
               std::uint32_t gradient, double x, double y, double w, double h, double r,
               double stroke, double dx, double dy);
void gpu_shadow_rrect(GpuContext* ctx, std::uint32_t colour, double x, double y, double w, double h,
                      double r, double lift, double blur);
// The region is clamped to the picture (and to its stride).
void gpu_blit_pixels(GpuContext* ctx, const std::uint32_t* pixels, std::uint64_t stride_bytes,
                     std::uint64_t width, std::uint64_t height, std::int64_t x0, std::int64_t y0,
                     std::int64_t x1, std::int64_t y1);
// The CPU bracket; regions are half-open integer boxes, clamped to the canvas and target.
void gpu_cpu_begin(GpuContext* ctx, Canvas* canvas, std::int64_t x0, std::int64_t y0,
                   std::int64_t x1, std::int64_t y1);
void gpu_cpu_end(GpuContext* ctx, Canvas* canvas, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                 std::int64_t y1);
// Draws everything queued.
void gpu_flush(GpuContext* ctx);

// --- Building blocks.

void gpu_batch_state(GpuContext* ctx, const GpuTarget* target, bool blend, std::uint32_t source,
                     std::int32_t source_w, std::int32_t source_h);
// Appends a zeroed instance with box, clip and kind (flushes first if the array is full).
GpuInstance* gpu_instance_new(GpuContext* ctx, std::uint32_t kind, const GpuBox* box,
                              const GpuBox* clip);
// R, G, B, A of a 0xAARRGGBB word as 0..255.
void gpu_instance_color(GpuInstance* inst, std::uint32_t group, std::uint32_t colour);
void gpu_instance_vec4(GpuInstance* inst, std::uint32_t group, double a, double b, double c,
                       double d);
void gpu_draw_coverage(GpuContext* ctx, const Canvas* canvas, bool from_stream,
                       std::uint32_t colour, bool gradient, std::uint32_t colour1, double tx,
                       double ty, double x, double y, double w, double h, double gradient_y0,
                       double gradient_y1);
// Rounds the box outwards and clamps it to the target; true when not empty.
bool gpu_clip_to_target(const GpuTarget* target, GpuBox* box);
// Intersects the box with the canvas clip rounded inwards, clamped to the target.
bool gpu_clip_box(const GpuContext* ctx, GpuBox* box);
GpuBox gpu_canvas_clip(const Canvas* canvas);
// Reads the region of the default target into pixels at (x0, y0) with the stride.
void gpu_read_back(GpuContext* ctx, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                   std::int64_t y1, std::uint32_t* pixels, std::uint64_t stride_bytes);
// Uploads the canvas rows of the region to the default target, one row per upload.
void gpu_upload_rows(GpuContext* ctx, const Canvas* canvas, std::int64_t x0, std::int64_t y0,
                     std::int64_t x1, std::int64_t y1);
std::uint32_t gpu_texture_new(GpuContext* ctx, std::uint32_t internal_format, std::int32_t w,
                              std::int32_t h, std::uint32_t format);
void gpu_bind_target(GpuContext* ctx, const GpuTarget* target);
// A cell of w x h in the stream; false when it can never fit.
bool gpu_stream_alloc(GpuContext* ctx, std::int32_t w, std::int32_t h, std::int32_t* sx,
                      std::int32_t* sy);
void gpu_stream_dirty(GpuContext* ctx, std::int32_t first, std::int32_t end);
void gpu_upload_dirty(GpuContext* ctx);
double gpu_floor(double v);
double gpu_ceil(double v);
