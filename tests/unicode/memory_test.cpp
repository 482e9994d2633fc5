// The property block and the line-break table over the simulated kernel: the exact
// mapping asked for, and null results when memory cannot be had.
#include <gtest/gtest.h>

#include <string>

#include "lib/glim/unicode/linebreak.h"
#include "lib/glim/unicode/ucd.h"
#include "platform/kcall.h"
#include "platform/sim/sim.h"
#include "tests/support/fixture.h"

namespace {

class UnicodeMemory : public ::testing::Test {
  protected:
    ktest::FixtureRoot root;
    plat::sim::Kernel* k = nullptr;
    void SetUp() override {
        plat::sim::Config c;
        c.root = root.path();
        c.echo_stdout = false;
        k = &plat::sim::Kernel::install(c);
    }
    void TearDown() override { plat::sim::Kernel::uninstall(); }

    const plat::sim::CallRecord* last_call(std::uint32_t nr) const {
        const plat::sim::CallRecord* found = nullptr;
        for (const auto& r : k->calls()) {
            if (r.linux_call && r.nr == nr) found = &r;
        }
        return found;
    }
};

TEST_F(UnicodeMemory, BlockIsOnePrivateAnonymousMapping) {
    UcdBlock* b = ucd_create();
    ASSERT_NE(b, nullptr);
    const plat::sim::CallRecord* m = last_call(plat::L_MMAP);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->a[0], 0u);
    EXPECT_EQ(m->a[1], 17824u);
    EXPECT_EQ(m->a[2], 3u);
    EXPECT_EQ(m->a[3], 0x22u);
    EXPECT_EQ(static_cast<plat::kres>(m->a[4]), -1);
    EXPECT_EQ(m->a[5], 0u);
    EXPECT_EQ(ucd_bidi_class(b, 0x05D0), BIDI_R);
    ucd_destroy(b);
    const plat::sim::CallRecord* u = last_call(plat::L_MUNMAP);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->a[0], plat::ptr(b));
    EXPECT_EQ(u->a[1], 17824u);
}

TEST_F(UnicodeMemory, FailedMappingGivesNoBlock) {
    k->queue_result(plat::L_MMAP, -1, {plat::e::NOMEM});
    EXPECT_EQ(ucd_create(), nullptr);
    k->queue_result(plat::L_MMAP, -1, {0});  // an address of 0 is no mapping either
    EXPECT_EQ(ucd_create(), nullptr);
}

TEST_F(UnicodeMemory, FailedAllocationGivesNoTable) {
    k->fail_alloc(0, 1);
    LineBreakTable* none = linebreak_create();
    EXPECT_EQ(none, nullptr);
    // Without a table every character is AL: no break inside "a b".
    std::uint8_t actions[4];
    linebreak_analyse(none, reinterpret_cast<const std::uint8_t*>("a b"), 3, actions);
    EXPECT_EQ(actions[2], 0);
    LineBreakTable* t = linebreak_create();
    ASSERT_NE(t, nullptr);
    linebreak_analyse(t, reinterpret_cast<const std::uint8_t*>("a b"), 3, actions);
    EXPECT_EQ(actions[2], 1);
}

}  // namespace
