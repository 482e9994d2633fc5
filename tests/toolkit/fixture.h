// Shared fixture of the toolkit tests: the simulated-root base (tests/support/sim_root.h)
// forgetting every wlib, glim and toolkit module's process state, and helpers to start the
// toolkit, drive its window and read its presents and pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_services.h"
#include "lib/glim/app/tk_step.h"
#include "lib/glim/scene/scene_services.h"
#include "platform/kcall.h"
#include "platform/sim/sim.h"
#include "platform/window.h"
#include "tests/support/sim_root.h"
#include "tests/support/wlib_state.h"

inline void tk_forget_all() {
    tk_reset_process_state();
    wlib_forget_all();
    scene_services_set(nullptr);
    tk_services_set(nullptr);
}

// A build closure over a std::function.
struct FnBuild {
    TkBuildFn head{trampoline};
    std::function<void()> body;
    int calls = 0;
    static void trampoline(TkBuildFn* self) {
        auto* b = reinterpret_cast<FnBuild*>(self);
        ++b->calls;
        if (b->body) b->body();
    }
};

// One present call: the rectangle the window service was asked to show.
struct Present {
    std::uint64_t x, y, w, h;
};

class ToolkitTest : public ktest::SimRootTest {
  protected:
    ToolkitTest() : SimRootTest("kelvra-tk", tk_forget_all) {}

    // Start-up as an application does it (the kernel is booted first when it is not).
    bool start(std::uint64_t w, std::uint64_t h, TkBuildFn* build, bool back_buffer = true) {
        if (kernel_ == nullptr) boot();
        tk_set_init_switches(false, false);
        glimapp_want_back_buffer(back_buffer);
        return tk_start(x_, y_, w, h, "Toolkit test", 4, build);
    }

    plat::kword handle() const { return tk_window_handle(); }

    // Copies DejaVu Sans, Sans Bold and Sans Mono into /lib as the regular, bold and
    // monospace roles; false when the fonts are not installed on this machine.
    bool fonts() {
        const std::string dir = "/usr/share/fonts/truetype/dejavu/";
        const std::pair<const char*, const char*> roles[] = {
            {"DejaVuSans.ttf", "/lib/sans.ttf"},
            {"DejaVuSans-Bold.ttf", "/lib/bold.ttf"},
            {"DejaVuSansMono.ttf", "/lib/mono.ttf"}};
        std::filesystem::create_directories(root_ + "/lib");
        for (const auto& [from, to] : roles) {
            std::error_code ec;
            std::filesystem::copy_file(dir + from, root_ + to,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) return false;
        }
        return true;
    }
    void remove(const std::string& kpath) {
        std::error_code ec;
        std::filesystem::remove(root_ + kpath, ec);
    }

    // The present calls (2141) since the call log was last cleared.
    std::vector<Present> presents() const {
        std::vector<Present> v;
        for (const auto& c : calls_of(plat::K_WIN_PRESENT))
            v.push_back({c.a[1] >> 16, c.a[1] & 0xFFFF, c.a[2] >> 16, c.a[2] & 0xFFFF});
        return v;
    }
    // What the window shows at (x, y), 0x00RRGGBB.
    std::uint32_t shown(std::uint32_t x, std::uint32_t y) const {
        return kernel_->surface(handle()).at(x, y) & 0xFFFFFFu;
    }

    // Runs steps until one paints nothing more (at most n).
    void settle(int n = 8) {
        for (int i = 0; i < n; ++i) {
            const std::uint64_t before = tk_state()->paint_count;
            tk_step();
            if (tk_state()->paint_count == before) return;
        }
    }

    std::uint64_t x_ = 100, y_ = 200;
};

// The layout rectangle of a widget's node, in pixels.
struct Box {
    double x, y, w, h;
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
};
inline Box widget_box(std::uint64_t id) {
    const std::uint64_t n = scene_find_id(tk_scene(), static_cast<std::int32_t>(id));
    return {scene_x(tk_scene(), n), scene_y(tk_scene(), n), scene_w(tk_scene(), n),
            scene_h(tk_scene(), n)};
}
