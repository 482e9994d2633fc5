// Small fixtures of the effect suites: an owned canvas with byte access, a painter over
// it, a simulated kernel for allocation failures, and a seeded random source.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "platform/sim/sim.h"

namespace fxtest {

struct Surface {
    Canvas c;
    Painter p;
    Surface(std::uint64_t w, std::uint64_t h) {
        canvas_clear_record(&c);
        EXPECT_TRUE(canvas_alloc(&c, w, h));
        canvas_painter_init(&p);
        EXPECT_TRUE(canvas_painter_open(&p, &c, w, h));
    }
    ~Surface() {
        while (c.clip_level > 0) canvas_pop_clip(&c);
        canvas_free(&c);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    std::uint32_t& at(std::uint64_t x, std::uint64_t y) { return c.pixels[y * c.width + x]; }
    std::uint32_t at(std::uint64_t x, std::uint64_t y) const { return c.pixels[y * c.width + x]; }
    std::uint32_t byte(std::uint64_t x, std::uint64_t y, int k) const {
        return (at(x, y) >> (8 * k)) & 0xFF;
    }
    void fill(std::uint32_t word) {
        for (std::uint64_t i = 0; i < c.width * c.height; ++i) c.pixels[i] = word;
    }
    std::vector<std::uint32_t> copy() const {
        return std::vector<std::uint32_t>(c.pixels, c.pixels + c.width * c.height);
    }
    bool same(const std::vector<std::uint32_t>& v) const {
        return std::memcmp(c.pixels, v.data(), v.size() * 4) == 0;
    }
};

// Pixel word from bytes R, G, B, A.
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

// The simulated kernel for the length of a scope (allocation failures).
struct Sim {
    plat::sim::Kernel* k;
    Sim() {
        plat::sim::Config cfg;
        cfg.echo_stdout = false;
        k = &plat::sim::Kernel::install(cfg);
    }
    ~Sim() { plat::sim::Kernel::uninstall(); }
};

// A random valid premultiplied pixel (every colour byte at most the alpha).
inline std::uint32_t random_premul(std::mt19937& rng) {
    const std::uint32_t a = rng() % 256;
    const std::uint32_t pick = rng() % 4;
    const std::uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 255 : a;
    auto ch = [&] { return alpha == 0 ? 0u : static_cast<std::uint32_t>(rng() % (alpha + 1)); };
    const std::uint32_t r = ch(), g = ch(), b = ch();
    return rgba(r, g, b, alpha);
}

}  // namespace fxtest
