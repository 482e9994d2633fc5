// Memory: mapping forms, memory files, the page allocator and the program-memory test.
#include "platform/memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "platform/fs.h"
#include "tests/platform/sim_test.h"

namespace ktest {
namespace {

// Runs without the fixture. The size is deliberately no multiple of 4096, and an inner range must
// count as program memory just as the whole block does.
TEST(PageAllocator, GivesZeroFilledWritableMemory) {
    auto* p = static_cast<unsigned char*>(plat::page_alloc(10000));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(p[i], 0);
    std::memset(p, 0xAB, 10000);
    EXPECT_TRUE(plat::is_program_memory(p, 10000));
    EXPECT_TRUE(plat::is_program_memory(p + 9000, 4));
    plat::page_free(p, 10000);
    // Only the address is tested here; the released memory is not read.
    EXPECT_FALSE(plat::is_program_memory(p, 4));
    EXPECT_EQ(plat::page_alloc(0), nullptr);
}

class MemoryTest : public SimTest {};

TEST_F(MemoryTest, OnlyTheTwoMappingFormsAreAccepted) {
    using plat::sys_mmap;
    // The accepted form is address 0, protection 3 (read and write), private anonymous flags and
    // descriptor -1. Each refused anonymous call changes one part of it; 7 adds the execute bit.
    EXPECT_EQ(sys_mmap(0, 4096, 7, plat::MAP_ANON_PRIVATE, -1, 0), plat::e::INVAL);  // executable
    EXPECT_EQ(sys_mmap(0x10000000, 4096, 3, plat::MAP_ANON_PRIVATE, -1, 0), plat::e::INVAL);
    EXPECT_EQ(sys_mmap(0, 4096, 3, plat::MAP_ANON_PRIVATE | 0x10 /* MAP_FIXED */, -1, 0),
              plat::e::INVAL);
    EXPECT_EQ(sys_mmap(0, 4096, 3, plat::MAP_SHARED_, 0, 0), plat::e::INVAL);  // not a memory file
    EXPECT_EQ(sys_mmap(0, 0, 3, plat::MAP_ANON_PRIVATE, -1, 0), plat::e::INVAL);
    // 5000 bytes take two pages of 4096, which is why the second page can be released first and
    // the first one after it.
    const plat::kres a = plat::sys_mmap_anon(5000);
    ASSERT_FALSE(plat::is_err(a));
    EXPECT_GT(a, 0);
    // Only mappings the kernel made can be released, whole or in part.
    int local = 0;
    EXPECT_EQ(plat::sys_munmap(plat::ptr(&local), 4096), plat::e::INVAL);
    EXPECT_EQ(plat::sys_munmap(static_cast<plat::kword>(a) + 4096, 4096), 0);
    EXPECT_EQ(plat::sys_munmap(static_cast<plat::kword>(a), 4096), 0);
    // The page is already released, so the same call is now refused.
    EXPECT_EQ(plat::sys_munmap(static_cast<plat::kword>(a), 4096), plat::e::INVAL);
}

TEST_F(MemoryTest, MemoryFilesAreTranslatedAndShareTheirPages) {
    // The window client's form: a null name and its own flag word.
    const plat::kres fd = plat::sys_memfd_create(nullptr, plat::MFD_KELVRA);
    ASSERT_GE(fd, 0);
    // 64 * 32 * 4 is 8192, the length of both mappings. The size must be set before the pages are
    // touched, because access past the end of a memory file raises SIGBUS.
    EXPECT_EQ(plat::sys_ftruncate(fd, 64 * 32 * 4), 0);
    const plat::kres m1 = plat::sys_mmap(0, 8192, 3, plat::MAP_SHARED_, fd, 0);
    const plat::kres m2 = plat::sys_mmap(0, 8192, 3, plat::MAP_SHARED_, fd, 0);
    ASSERT_FALSE(plat::is_err(m1));
    ASSERT_FALSE(plat::is_err(m2));
    reinterpret_cast<std::uint32_t*>(m1)[5] = 0x00123456;
    EXPECT_EQ(reinterpret_cast<std::uint32_t*>(m2)[5], 0x00123456u);
    // The two mappings add no descriptors of their own, and they stay mapped after the close until
    // each is released.
    EXPECT_EQ(k->open_fds().size(), 1u);
    EXPECT_EQ(plat::sys_close(fd), 0);
    EXPECT_TRUE(k->open_fds().empty());
    EXPECT_EQ(plat::sys_ftruncate(fd, 10), plat::e::BADF);
    EXPECT_EQ(plat::sys_memfd_create(nullptr, 0x8), plat::e::INVAL);  // unknown flag
    plat::sys_munmap(static_cast<plat::kword>(m1), 8192);
    plat::sys_munmap(static_cast<plat::kword>(m2), 8192);
}

TEST_F(MemoryTest, AllocationFailuresCanBeInjected) {
    // Lets two allocations pass and fails the next two: a and b succeed, c and d are null, e
    // succeeds again.
    k->fail_alloc(2, 2);
    void* a = plat::page_alloc(100);
    void* b = plat::page_alloc(100);
    void* c = plat::page_alloc(100);
    void* d = plat::page_alloc(100);
    void* e = plat::page_alloc(100);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(d, nullptr);
    EXPECT_NE(e, nullptr);
    // Only the successful blocks go back, with the size they were asked for.
    for (void* p : {a, b, e}) plat::page_free(p, 100);
    // A failing mmap reaches the allocator's callers as null too.
    k->queue_result(plat::L_MMAP, -1, {plat::e::NOMEM});
    EXPECT_EQ(plat::page_alloc(100), nullptr);
}

// A global with an initialiser lies in the program's own data, unlike the heap and the stack.
std::uint32_t g_static_table[64] = {1};

TEST_F(MemoryTest, ProgramMemoryTestNeverDereferences) {
    EXPECT_TRUE(plat::is_program_memory(g_static_table, sizeof g_static_table));
    static const char text[] = "ZYMB";
    EXPECT_TRUE(plat::is_program_memory(text, 4));
    // Colour values used as icon words are not addresses of the program.
    for (std::uintptr_t v : {0x0ul, 0x00FF8800ul, 0x00FFFFFFul, 0x1ul, 0xFFFFFFFFFFFFFFF0ul}) {
        // Reading through values such as 0x1 would crash the test, so the answer has to come from
        // the address alone.
        EXPECT_FALSE(plat::is_program_memory(reinterpret_cast<const void*>(v), 4)) << v;
    }
    int on_stack[4] = {};
    EXPECT_FALSE(plat::is_program_memory(on_stack, sizeof on_stack));
    k->register_memory(on_stack, sizeof on_stack);
    EXPECT_TRUE(plat::is_program_memory(on_stack, sizeof on_stack));
    // The registered range is exact: 16 bytes belong to it, a range of 17 runs past its end.
    EXPECT_FALSE(plat::is_program_memory(on_stack, sizeof on_stack + 1));
    k->unregister_memory(on_stack);
    EXPECT_FALSE(plat::is_program_memory(on_stack, 4));
}

}  // namespace
}  // namespace ktest
