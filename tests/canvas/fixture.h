// Small fixtures shared by the canvas suites.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"

// An owned canvas, released at the end of the test.
struct TestCanvas {
    Canvas c;
    TestCanvas(std::uint64_t w, std::uint64_t h) {
        canvas_clear_record(&c);
        EXPECT_TRUE(canvas_alloc(&c, w, h));
    }
    ~TestCanvas() {
        while (c.clip_level > 0) canvas_pop_clip(&c);
        canvas_free(&c);
    }
    Canvas* operator->() { return &c; }
    Canvas* get() { return &c; }
    std::uint32_t& at(std::uint64_t x, std::uint64_t y) { return c.pixels[y * c.width + x]; }
    const std::uint8_t* bytes(std::uint64_t x, std::uint64_t y) const {
        return reinterpret_cast<const std::uint8_t*>(c.pixels + y * c.width + x);
    }
};

// A painter opened over a test canvas (painters are never closed; their buffers stay).
struct TestPainter {
    Painter p;
    explicit TestPainter(Canvas* c, std::uint64_t w = 0, std::uint64_t h = 0) {
        canvas_painter_init(&p);
        EXPECT_TRUE(canvas_painter_open(&p, c, w ? w : c->width, h ? h : c->height));
    }
    Painter* get() { return &p; }
};

// Pixel word from bytes R, G, B, A.
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}
