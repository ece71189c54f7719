#include "Platform/ZMemoryAdvice.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kLargePage = size_t(2) * 1024 * 1024;

TEST(ZMemoryAdviceTest, OnlyWholeLargePagesInsideTheBufferAreAdvisedAndContentsStay)
{
    // Three large pages of room, so that one whole aligned large page lies
    // inside whatever the kernel hands out.
    void* mapped = mmap(nullptr, 3 * kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(mapped);
    std::memset(bytes, 0x5A, 3 * kLargePage);

    EXPECT_FALSE(ZMemoryAdvice::PreferLargePages(nullptr, 3 * kLargePage));
    EXPECT_FALSE(ZMemoryAdvice::PreferLargePages(bytes, kLargePage - 1));
    // Large enough, but straddling a boundary with no whole large page inside.
    const uintptr_t boundary = (reinterpret_cast<uintptr_t>(bytes) + kLargePage) & ~uintptr_t(kLargePage - 1);
    EXPECT_FALSE(
        ZMemoryAdvice::PreferLargePages(reinterpret_cast<void*>(boundary - kLargePage / 2), kLargePage));
    // The whole range: at least one aligned large page lies inside it (the
    // kernel may still refuse where large pages are not built in).
    ZMemoryAdvice::PreferLargePages(bytes + 1, 3 * kLargePage - 1);
    for (size_t i = 0; i < 3 * kLargePage; i += 4093)
        ASSERT_EQ(bytes[i], 0x5A) << "at " << i;
    munmap(mapped, 3 * kLargePage);
}

} // namespace
