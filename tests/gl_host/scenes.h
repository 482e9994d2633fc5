// The scene table drawn twice, once on the CPU canvas and once through the GPU backend,
// and the measures that compare the two pictures. Shared by the comparison tests and
// the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"

struct FontFace;

namespace glhost {

// How far the GPU picture may be from the CPU one, and why.
struct Tolerance {
    double ink_pct;    // |ink(GPU) - ink(CPU)| at most this per cent of ink(CPU)
    double mean;       // mean channel difference over the pixels either inked, below this
    std::int32_t max;  // largest channel difference, at most this
    const char* why;
};

struct Scene {
    const char* name;
    std::uint32_t width, height;
    void (*draw)(Painter* p);
    Tolerance tol;
};

// Background of every scene canvas: its pixel word (bytes R, G, B, A) and its colour.
constexpr std::uint32_t SCENE_BACKGROUND = 0xFFF4EEE8u;
constexpr std::uint32_t SCENE_BACKGROUND_ARGB = 0xFFE8EEF4u;

const std::vector<Scene>& scenes();
const Scene* scene_named(const std::string& name);

// DejaVu Sans (Debian's fonts-dejavu-core), loaded once; null when the file is missing.
FontFace* scene_font();

// A canvas of the scene's size filled with the background, and a painter over it in
// DejaVu Sans with contrast correction off (as the system sets it).
struct SceneCanvas {
    Canvas canvas;
    Painter painter;
    explicit SceneCanvas(const Scene& s);
    ~SceneCanvas();
    SceneCanvas(const SceneCanvas&) = delete;
    SceneCanvas& operator=(const SceneCanvas&) = delete;
    bool ok() const { return canvas.valid != 0 && painter.ready != 0; }
    std::vector<std::uint32_t> pixels() const;
    // Paints the background again (the whole canvas).
    void clear();
};

// The two pictures compared. A pixel is inked when one of its channels is more than 2
// away from the background's (a difference a person cannot see is not ink).
struct Diff {
    std::uint64_t ink_cpu = 0, ink_gpu = 0;
    std::uint64_t union_px = 0;  // pixels inked in either picture
    double mean = 0.0;           // mean channel difference (R, G, B, A) over union_px
    std::int32_t max = 0;        // largest channel difference anywhere
    std::int64_t max_x = -1, max_y = -1;
    std::uint64_t over2 = 0;  // pixels with a channel more than 2 apart
    double ink_pct() const;
    std::string text() const;
};

// `channels`: 4 compares R, G, B and A; 3 leaves the alpha byte out.
Diff compare(const std::vector<std::uint32_t>& cpu, const std::vector<std::uint32_t>& gpu,
             std::uint64_t width, std::uint64_t height, std::uint32_t background, int channels = 4);

// Writes a picture as a binary PPM (for looking at a failed comparison).
bool write_ppm(const std::string& path, const std::vector<std::uint32_t>& px, std::uint64_t w,
               std::uint64_t h);

}  // namespace glhost
