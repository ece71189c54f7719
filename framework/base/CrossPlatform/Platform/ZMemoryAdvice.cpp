/*
 * Advises the kernel on the whole 2 MiB pages inside a buffer.
 */
#include "Platform/ZMemoryAdvice.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr uintptr_t kLargePage = uintptr_t(2) * 1024 * 1024;

} // namespace

bool ZMemoryAdvice::PreferLargePages(void* address, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (address == nullptr || bytes < kLargePage)
        return false;
    // Rounds the start up and the end down: 3 MiB at address 1 MiB gives 2 to 4 MiB, one page.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(address) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + bytes) & ~(kLargePage - 1);
    if (end <= begin)
        return false;
    return madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0;
#else
    (void)address;
    (void)bytes;
    return false;
#endif
}
