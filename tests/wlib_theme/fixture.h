// Shared fixture of the display, band and system-theme tests: a fresh system root in a
// temporary folder, the simulated kernel installed over it with virtual time, and every
// module's process state forgotten.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "lib/wlib/display.h"
#include "lib/wlib/theme.h"
#include "lib/wlib/theme_conf.h"
#include "lib/wlib/tz.h"
#include "platform/sim/sim.h"

inline void wlib_theme_forget_all() {
    display_reset_state();
    theme_reset_state();
    theme_conf_reset_state();
    tz_reset_state();
}

class ThemeRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kelvra-theme-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        owned_ = root_;
        std::filesystem::create_directories(root_ + "/etc");
        wlib_theme_forget_all();
    }
    void TearDown() override {
        wlib_theme_forget_all();
        if (owned_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(owned_, ec);
    }

    // Installs the simulated kernel over the root; `tune` adjusts the configuration.
    plat::sim::Kernel& boot(const std::function<void(plat::sim::Config&)>& tune = {}) {
        plat::sim::Config cfg;
        cfg.root = root_;
        cfg.time = plat::sim::Time::Virtual;
        if (tune) tune(cfg);
        kernel_ = &plat::sim::Kernel::install(cfg);
        return *kernel_;
    }
    plat::sim::Kernel& k() { return *kernel_; }

    // Writes a file at a Kelvra path inside the root (folders made as needed).
    void put(const std::string& kpath, const std::string& text) {
        const std::filesystem::path p = root_ + kpath;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << text;
    }
    void drop(const std::string& kpath) { std::filesystem::remove(root_ + kpath); }

    std::string root_;
    std::string owned_;  // the temporary root this fixture made and removes
    plat::sim::Kernel* kernel_ = nullptr;
};

// Hex text of a colour, for readable failures.
inline std::string hex6(std::uint64_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%06llX", static_cast<unsigned long long>(c));
    return b;
}
