// The hand-off points from CPU drawing to a GPU backend. The backend library sits
// above the canvas, so it registers its entry points here as a table of function
// pointers; the canvas and the shapes only store a context pointer and call through
// the table. Without a registered backend every canvas draws on the CPU.
#pragma once

#include <cstdint>

struct Canvas;
struct Raster;
// Opaque to the canvas: a canvas only stores a reference to it.
struct GpuContext;

struct GpuHooks {
    // Fill of a fractional rectangle; the colour's alpha byte 0 is already opaque.
    void (*fill_rect)(GpuContext* ctx, std::uint32_t colour, double x0, double y0, double x1,
                      double y1);
    // A finished raster's covered box at a whole-pixel offset.
    void (*fill_coverage)(GpuContext* ctx, const Raster* raster, std::int64_t dx, std::int64_t dy,
                          std::uint32_t colour);
    // Rounded rectangle: filled (border 0), a ring of that width, or a linear gradient.
    void (*rrect)(GpuContext* ctx, std::uint32_t colour0, std::uint32_t colour1,
                  std::uint32_t gradient, double x, double y, double w, double h, double r,
                  double border, double dx, double dy);
    // Soft shadow with the geometry of effect_shadow_rrect (colour not normalised).
    void (*shadow_rrect)(GpuContext* ctx, std::uint32_t colour, double x, double y, double w,
                         double h, double r, double lift, double blur);
    // Reads a pixel region back into the canvas and detaches the context (half-open box).
    void (*cpu_begin)(GpuContext* ctx, Canvas* canvas, std::int64_t x0, std::int64_t y0,
                      std::int64_t x1, std::int64_t y1);
    // Reattaches the context and uploads the region again.
    void (*cpu_end)(GpuContext* ctx, Canvas* canvas, std::int64_t x0, std::int64_t y0,
                    std::int64_t x1, std::int64_t y1);
    // Draws a region of a premultiplied RGBA buffer onto the GPU target.
    void (*blit_pixels)(GpuContext* ctx, const std::uint32_t* pixels, std::uint64_t stride_bytes,
                        std::uint64_t width, std::uint64_t height, std::int64_t x0, std::int64_t y0,
                        std::int64_t x1, std::int64_t y1);
};

// Registers the backend's table (null: none). Every entry must be set.
void gpu_hooks_install(const GpuHooks* hooks);
// The registered table, or null.
const GpuHooks* gpu_hooks();
