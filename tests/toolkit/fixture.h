// Shared fixture of the toolkit tests: a fresh system root in a temporary folder, the
// simulated kernel installed over it with virtual time, every wlib, glim and toolkit
// module's process state forgotten, and helpers to start the toolkit, drive its window
// and read the kernel's call log, the window's pixels and standard output.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lib/glim/app/glimapp.h"
#include "lib/glim/app/tk.h"
#include "lib/glim/app/tk_services.h"
#include "lib/glim/app/tk_step.h"
#include "lib/glim/scene/scene_services.h"
#include "lib/glim/text/font_files.h"
#include "lib/wlib/display.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/tz.h"
#include "lib/wlib/wlib.h"
#include "platform/kcall.h"
#include "platform/sim/sim.h"
#include "platform/window.h"

inline void tk_forget_all() {
    tk_reset_process_state();
    wlib_reset_state();
    font_system_reset();
    display_reset_state();
    theme_reset_state();
    theme_conf_reset_state();
    tz_reset_state();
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

class ToolkitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kelvra-tk-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        std::filesystem::create_directories(root_ + "/etc");
        tk_forget_all();
    }
    void TearDown() override {
        tk_forget_all();
        plat::sim::Kernel::uninstall();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Installs the simulated kernel over the root; `tune` adjusts the configuration.
    plat::sim::Kernel& boot(const std::function<void(plat::sim::Config&)>& tune = {}) {
        plat::sim::Config cfg;
        cfg.root = root_;
        cfg.time = plat::sim::Time::Virtual;
        cfg.echo_stdout = false;
        if (tune) tune(cfg);
        kernel_ = &plat::sim::Kernel::install(cfg);
        return *kernel_;
    }
    plat::sim::Kernel& k() { return *kernel_; }

    // Start-up as an application does it (the kernel is booted first when it is not).
    bool start(std::uint64_t w, std::uint64_t h, TkBuildFn* build, bool back_buffer = true) {
        if (kernel_ == nullptr) boot();
        tk_set_init_switches(false, false);
        glimapp_want_back_buffer(back_buffer);
        return tk_start(x_, y_, w, h, "Toolkit test", 4, build);
    }

    plat::kword handle() const { return tk_window_handle(); }

    void put(const std::string& kpath, const std::string& text) {
        const std::filesystem::path p = root_ + kpath;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << text;
    }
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

    std::vector<plat::sim::CallRecord> calls_of(std::uint32_t nr) const {
        std::vector<plat::sim::CallRecord> v;
        for (const auto& c : kernel_->calls())
            if (c.nr == nr) v.push_back(c);
        return v;
    }
    // The present calls (2141) since the call log was last cleared.
    std::vector<Present> presents() const {
        std::vector<Present> v;
        for (const auto& c : calls_of(plat::K_WIN_PRESENT))
            v.push_back({c.a[1] >> 16, c.a[1] & 0xFFFF, c.a[2] >> 16, c.a[2] & 0xFFFF});
        return v;
    }
    // Lines of standard output that start with prefix.
    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> out;
        const std::string all = kernel_->stdout_text();
        std::size_t at = 0;
        while (at < all.size()) {
            std::size_t nl = all.find('\n', at);
            if (nl == std::string::npos) nl = all.size();
            const std::string line = all.substr(at, nl - at);
            if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
            at = nl + 1;
        }
        return out;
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

    std::string root_;
    plat::sim::Kernel* kernel_ = nullptr;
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
