// Shared fixture of the wlib core tests: a fresh system root in a temporary folder, the
// simulated kernel installed over it with virtual time, every wlib module's process state
// forgotten, and helpers over the kernel's call log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lib/glim/text/font_files.h"
#include "lib/wlib/display.h"
#include "lib/glyph_cache/gcache.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/tz.h"
#include "lib/wlib/wlib.h"
#include "platform/sim/sim.h"

inline void wlib_forget_all() {
    wlib_reset_state();
    font_system_reset();
    display_reset_state();
    theme_reset_state();
    theme_conf_reset_state();
    tz_reset_state();
}

class WlibTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kelvra-wlib-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        std::filesystem::create_directories(root_ + "/etc");
        wlib_forget_all();
    }
    void TearDown() override {
        wlib_forget_all();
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
    // boot + wlib_init.
    plat::sim::Kernel& start(const std::function<void(plat::sim::Config&)>& tune = {},
                             bool nohit = false, bool noclip = false) {
        boot(tune);
        EXPECT_TRUE(wlib_init(nohit, noclip));
        return *kernel_;
    }
    plat::sim::Kernel& k() { return *kernel_; }

    void put(const std::string& kpath, const std::string& text) {
        const std::filesystem::path p = root_ + kpath;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << text;
    }

    // Calls of nr in the log, oldest first.
    std::vector<plat::sim::CallRecord> calls_of(std::uint32_t nr) const {
        std::vector<plat::sim::CallRecord> v;
        for (const auto& c : kernel_->calls())
            if (c.nr == nr) v.push_back(c);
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

    std::string root_;
    plat::sim::Kernel* kernel_ = nullptr;
};

// Packed 16-bit pair of the window service.
inline std::uint64_t pk(std::uint64_t hi, std::uint64_t lo) {
    return hi << 16 | lo;
}
