// Shared fixture of the wlib core tests: the simulated-root base (tests/support/sim_root.h)
// forgetting every wlib module's process state, and wlib started over the kernel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "lib/glyph_cache/gcache.h"
#include "lib/wlib/wlib.h"
#include "platform/sim/sim.h"
#include "tests/support/sim_root.h"
#include "tests/support/wlib_state.h"

class WlibTest : public ktest::SimRootTest {
  protected:
    WlibTest() : SimRootTest("kelvra-wlib", wlib_forget_all) {}

    // boot + wlib_init.
    plat::sim::Kernel& start(const std::function<void(plat::sim::Config&)>& tune = {},
                             bool nohit = false, bool noclip = false) {
        boot(tune);
        EXPECT_TRUE(wlib_init(nohit, noclip));
        return *kernel_;
    }
};

// Packed 16-bit pair of the window service.
inline std::uint64_t pk(std::uint64_t hi, std::uint64_t lo) {
    return hi << 16 | lo;
}
