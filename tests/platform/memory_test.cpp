#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PageAllocator, GivesZeroFilledWritableMemory) {
    auto* p = static_cast<unsigned char*>(plat::page_alloc(10000));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(p[i], 0);
    std::memset(p, 0xAB, 10000);
    plat::page_free(p, 10000);
    EXPECT_EQ(plat::page_alloc(0), nullptr);
}
