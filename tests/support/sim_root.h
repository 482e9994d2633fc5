// Base of the fixtures that run a library on the simulated kernel: a fresh system root in
// a temporary folder (with /etc), the kernel installed over it with virtual time, the
// libraries' process state forgotten before and after each test, and helpers to write
// files into the root and read the kernel's call log and standard output.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace ktest {

class SimRootTest : public ::testing::Test {
  protected:
    // `prefix` names the temporary root; `forget` drops every module's process state.
    SimRootTest(const char* prefix, void (*forget)()) : prefix_(prefix), forget_(forget) {}

    void SetUp() override {
        std::string tmpl = "/tmp/" + prefix_ + "-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        std::filesystem::create_directories(root_ + "/etc");
        forget_();
    }
    void TearDown() override {
        forget_();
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

    // Writes a file at a Kelvra path inside the root (folders made as needed).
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

  private:
    std::string prefix_;
    void (*forget_)();
};

}  // namespace ktest
