// Shared fixture of the widget-kind tests: the simulated kernel, wlib started on a small
// screen, a glyph source of solid 10 x 12 boxes (advance 10, top 12 above the baseline),
// every kind registered, and the band cleared to a known colour with its clip open, so a
// painter can be called directly and its pixels read back.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "lib/wlib/band.h"
#include "lib/wlib/display.h"
#include "lib/wlib/glimb.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/widgets/wlib_widgets.h"
#include "lib/wlib/wlib.h"
#include "lib/wlib/wlib_paint.h"
#include "lib/wlib/wlib_widget.h"
#include "tests/wlib_core/fixture.h"
#include "tests/wlib_core/glyph_source.h"

// Background the band is cleared to (no role has it).
constexpr std::uint64_t BG = 0x010203;

struct Look {
    std::uint64_t scale;
    bool dark;
};
inline std::string look_name(const Look& l) {
    return std::string(l.dark ? "dark" : "light") + "_x" + std::to_string(l.scale);
}
inline void PrintTo(const Look& l, std::ostream* os) {
    *os << look_name(l);
}

class WidgetTest : public WlibTest {
  protected:
    void SetUp() override {
        WlibTest::SetUp();
        wlib_widgets_reset_state();
    }
    void TearDown() override {
        wlib_widgets_reset_state();
        WlibTest::TearDown();
    }

    // Starts wlib on a w x h screen at a UI scale, optionally dark, with fake glyphs.
    void begin(std::uint64_t scale = 1, bool dark = false, std::uint32_t w = 400,
               std::uint32_t h = 300, bool trace = false) {
        if (trace) put("/etc/uitrace", "");
        start([&](plat::sim::Config& c) {
            c.screen_w = w;
            c.screen_h = h;
            c.scale = static_cast<std::uint32_t>(scale);
        });
        fake_install();
        wlib_widgets_install();
        theme_conf()->mode = dark ? 1 : 0;
        theme_apply();
        ASSERT_EQ(theme_is_dark(), dark);
        clear();
    }
    // The band painted with band primitives only (the bridge stays on its fallback).
    static void band_only() { glimb_layout_check(1u << 20, 1u << 20, 1u << 20, 1u << 20); }

    static void clear(std::uint64_t colour = BG) {
        band_set_origin(0);
        band_set_clip(0, 0, band_width(), band_rows());
        for (std::uint64_t i = 0; i < band_width() * band_rows(); ++i)
            band_pixels()[i] = static_cast<std::uint32_t>(colour);
    }
    static void shape(const std::string& text) {
        theme_conf_parse(text.data(), text.size(), THEME_FILE_SHAPE);
    }
    // A widget without a layout box at (x, y) with size w x h. It does not take the focus
    // (tests focus widgets themselves).
    static std::uint64_t widget(std::uint64_t kind, std::uint64_t x, std::uint64_t y,
                                std::uint64_t w, std::uint64_t h, const void* text = nullptr,
                                bool focusable = false) {
        wlib_box_end();
        const std::uint64_t focus = wlib_focus_raw();
        const std::uint64_t wd = wlib_wd_alloc(kind, text, w, h, focusable);
        wlib_focus_raw_set(focus);
        wlib_wd_set(wd, WD_X, x);
        wlib_wd_set(wd, WD_Y, y);
        wlib_wd_set(wd, WD_W, w);
        wlib_wd_set(wd, WD_H, h);
        return wd;
    }
    static void flag(std::uint64_t wd, std::uint64_t f, bool on = true) {
        const std::uint64_t v = wlib_wd_get(wd, WD_FLAGS);
        wlib_wd_set(wd, WD_FLAGS, on ? v | f : v & ~f);
    }
    static std::uint64_t px(std::uint64_t x, std::uint64_t y) {
        return band_get_px(x, y) & 0xFFFFFF;
    }
    static std::uint64_t role(std::uint64_t r) { return theme_role(r); }
    // Columns x0..x1 (exclusive) of row y that hold colour c.
    static std::uint64_t count_row(std::uint64_t y, std::uint64_t x0, std::uint64_t x1,
                                   std::uint64_t c) {
        std::uint64_t n = 0;
        for (std::uint64_t x = x0; x < x1; ++x) n += px(x, y) == c ? 1 : 0;
        return n;
    }
    static std::uint64_t count_col(std::uint64_t x, std::uint64_t y0, std::uint64_t y1,
                                   std::uint64_t c) {
        std::uint64_t n = 0;
        for (std::uint64_t y = y0; y < y1; ++y) n += px(x, y) == c ? 1 : 0;
        return n;
    }
    // The "t=" texts of the trace lines that start with prefix.
    std::vector<std::string> traced_texts(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : lines(prefix)) {
            const std::size_t at = l.find(" t=");
            out.push_back(at == std::string::npos ? std::string() : l.substr(at + 3));
        }
        return out;
    }
    // Value of key=... in a trace line.
    static std::uint64_t field_of(const std::string& line, const std::string& key) {
        const std::size_t at = line.find(" " + key + "=");
        if (at == std::string::npos) return ~std::uint64_t{0};
        return std::stoull(line.substr(at + key.size() + 2));
    }
};
