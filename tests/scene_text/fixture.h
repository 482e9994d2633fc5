// Fixture for frame tests with real text: DejaVu Sans as the painter's font on a small
// canvas, a theme and context at a chosen scale, a scene reset between tests, and the
// built-in scene services (so leaves are measured by the element painter through the
// text engine). The helpers compute the expected sizes straight from text_* calls,
// without the painter's own style and measuring code.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "lib/glim/canvas/canvas.h"
#include "lib/glim/canvas/canvas_painter.h"
#include "lib/glim/canvas/shape.h"
#include "lib/glim/scene/scene.h"
#include "lib/glim/scene/scene_services.h"
#include "lib/glim/text/font_reader.h"
#include "lib/glim/text/text_gamma.h"
#include "lib/glim/text/text_measure.h"
#include "lib/glim/text/text_style.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"

namespace scenetext {

constexpr const char* FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline FontFace* dejavu() {
    static std::vector<std::uint8_t> bytes;
    static FontFace face;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::ifstream in(FONT, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font_face_init(&face);
        if (!bytes.empty() && font_open(&face.file, bytes.data(), bytes.size())) face.ready = 1;
    }
    return face.ready ? &face : nullptr;
}

inline const std::uint8_t* u8(const char* s) {
    return reinterpret_cast<const std::uint8_t*>(s);
}

struct R {
    double x, y, w, h;
    bool operator==(const R& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
inline std::ostream& operator<<(std::ostream& os, const R& r) {
    return os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}
inline R rect(const Scene* s, std::uint64_t id) {
    return {scene_x(s, id), scene_y(s, id), scene_w(s, id), scene_h(s, id)};
}

inline Scene& shared_scene() {
    static Scene scene{};
    return scene;
}

// Theme metrics the expectations use (dp): control padding x and y, minimum control
// height, default font size.
constexpr std::int64_t PAD_X_DP = 16, PAD_Y_DP = 8, MIN_H_DP = 32, FONT_DP = 14;

class TextFrame : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(dejavu(), nullptr) << "font package file missing: " << FONT; }
    void TearDown() override {
        if (open_) canvas_free(&canvas);
    }

    // Opens a white canvas of w x h pixels with the font, and a theme at the scale.
    void open(std::int64_t scale, std::uint64_t w = 800, std::uint64_t h = 400) {
        scene_services_set(nullptr);
        text_gamma_set(0, 0);
        canvas_clear_record(&canvas);
        ASSERT_TRUE(canvas_alloc(&canvas, w, h));
        open_ = true;
        canvas_painter_init(&painter);
        ASSERT_TRUE(canvas_painter_open(&painter, &canvas, w, h));
        canvas_painter_set_font(&painter, dejavu());
        shape_fill_rect(&painter, 0xFFFFFF, 0, 0, static_cast<double>(w), static_cast<double>(h));
        ui_theme_init(&theme, 0);
        ui_theme_set_scale(&theme, scale);
        scale_ = scale;
        ui_ctx_init(&ctx, &theme, &painter);
        s = &shared_scene();
        scene_reset(s);
        // Slots keep their wrap widths across resets; every test starts from none.
        for (std::uint64_t i = 0; i < s->slots_init; ++i) s->store[i].last_wrap_w = -1;
        s->culling = 0;
        s->fluid_input = 0;
        style_sheet_init(&sheet);
    }

    // dp -> px at the theme's scale, at least 1 for a positive value.
    double px(std::int64_t v) const {
        if (v <= 0) return 0;
        const std::int64_t p = (v * scale_ + 500) / 1000;
        return static_cast<double>(p < 1 ? 1 : p);
    }

    // The text style a node of default weight gets at a pixel size, built directly.
    TextStyle style(double size_px, double letter_spacing_px = 0) const {
        TextStyle ts;
        text_style_init(&ts, size_px);
        if (letter_spacing_px != 0) text_style_with_letter_spacing(&ts, &ts, letter_spacing_px);
        return ts;
    }
    double measure(const TextStyle& ts, const char* text) {
        return text_measure(&painter, &ts, u8(text), std::strlen(text));
    }
    double line_h(const TextStyle& ts) const { return text_line_height(&painter, &ts); }
    std::uint64_t lines(const TextStyle& ts, const char* text, double width, std::uint64_t max) {
        return text_count_lines(&painter, &ts, u8(text), std::strlen(text), width, max);
    }

    std::uint64_t add(std::uint64_t parent, std::uint32_t kind, std::int32_t uid = 0) {
        const std::uint64_t id = scene_add(s, parent, static_cast<std::int32_t>(kind));
        if (uid) scene_set_id(s, id, uid);
        return id;
    }
    std::uint64_t label(std::uint64_t parent, const char* text, std::int32_t uid = 0) {
        const std::uint64_t id = add(parent, SCENE_TEXT, uid);
        scene_set_text(s, id, text, std::strlen(text));
        return id;
    }
    std::uint64_t button(std::uint64_t parent, const char* text, std::int32_t uid = 0) {
        const std::uint64_t id = add(parent, SCENE_CONTROL, uid);
        scene_set_ui_kind(s, id, 2);
        scene_set_text(s, id, text, std::strlen(text));
        return id;
    }
    SceneNode* node(std::uint64_t id) { return &s->store[id]; }
    void frame(double w, double h) { scene_frame(s, &ctx, &sheet, 0, 0, w, h); }

    // The 0xRRGGBB of a canvas pixel.
    std::uint32_t rgb(std::uint64_t x, std::uint64_t y) const {
        const std::uint32_t w = canvas.pixels[y * canvas.width + x];
        return (w & 0xFF) << 16 | (w & 0xFF00) | ((w >> 16) & 0xFF);
    }

    Canvas canvas;
    Painter painter;
    UiTheme theme;
    UiContext ctx;
    Scene* s = nullptr;
    StyleSheet sheet;

  private:
    bool open_ = false;
    std::int64_t scale_ = 1000;
};

}  // namespace scenetext
