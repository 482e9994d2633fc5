// Shared set-up of the recording painter tests: a light theme at scale 1000, a context
// over the fake painter, node builders and the expected-lines comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/glim/ui_records/node.h"
#include "lib/glim/ui_records/ui_ctx.h"
#include "lib/glim/ui_records/ui_theme.h"
#include "tests/scene_paint/fake.h"

namespace painttest {

using Lines = std::vector<std::string>;

// One expected line from a printf format.
inline std::string line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string line(const char* fmt, ...) {
    char b[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(b, sizeof b, fmt, ap);
    va_end(ap);
    return b;
}

// The six layers of an elevation shadow, widest first.
inline Lines shadow_layers(std::uint32_t alpha, double x, double y, double w, double h, double r,
                           double spread, double drop) {
    Lines out;
    for (int k = 6; k >= 1; --k) {
        const double t = spread * k / 6;
        out.push_back(line("rrect %08x %g,%g %gx%g r%g", alpha << 24, x - t, y - t + drop,
                           w + 2 * t, h + 2 * t, r + t));
    }
    return out;
}

inline Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PaintCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        fake::reset();
        ui_theme_init(&theme, 0);
        ui_ctx_init(&ctx, &theme, fake::painter());
    }
    void dark() { ui_theme_init(&theme, 1); }
    void scale(std::int64_t s) { ui_theme_set_scale(&theme, s); }

    UiNode make(std::int32_t kind, double x, double y, double w, double h,
                const char* text = nullptr) {
        UiNode n;
        node_init(&n, kind);
        node_set_rect(&n, x, y, w, h);
        if (text) node_set_text(&n, text, std::strlen(text));
        return n;
    }
    // The calls recorded since the last take, and a fresh record.
    Lines take() {
        Lines out = fake::calls;
        fake::calls.clear();
        return out;
    }

    UiTheme theme;
    UiContext ctx;
};

// Colours of the light palette as the fake prints them (alpha byte 0).
constexpr std::uint32_t L_WINDOW = 0xF3F3F3, L_PANEL = 0xF9F9F9, L_SURFACE = 0xFFFFFF,
                        L_CONTROL = 0xEEEEEE, L_HOVER = 0xE6E6E6, L_PRESSED = 0xDCDCDC,
                        L_FIELD = 0xEEEEEE, L_FIELD_FOCUSED = 0xE6EFFC, L_BORDER = 0xD0D0D0,
                        L_TRACK = 0xE0E0E0, L_TEXT = 0x1B1B1B, L_TEXT2 = 0x5C5C5C,
                        L_DISABLED = 0x6B6B6B, L_ON_ACCENT = 0xFFFFFF, L_ACCENT = 0x0067C0,
                        L_DANGER = 0xA4262C, L_WARNING = 0x9D5D00, L_SUCCESS = 0x0F7B0F;

}  // namespace painttest
