// Shared set-up of the in-process tests of the simulated kernel: a fresh fixture root
// and a freshly installed kernel per test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/kcall.h"
#include "platform/sim/sim.h"
#include "tests/support/fixture.h"

namespace ktest {

class SimTest : public ::testing::Test {
  protected:
    FixtureRoot root;
    plat::sim::Kernel* k = nullptr;

    virtual plat::sim::Config config() {
        plat::sim::Config c;
        c.root = root.path();
        c.echo_stdout = false;
        return c;
    }
    void install() { k = &plat::sim::Kernel::install(config()); }
    void SetUp() override { install(); }
    void TearDown() override { plat::sim::Kernel::uninstall(); }
};

// Reads a whole file through the kernel; "" and *ok = false on any error.
std::string kread(const char* path, bool* ok = nullptr);

}  // namespace ktest
