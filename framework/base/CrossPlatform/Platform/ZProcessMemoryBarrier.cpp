#include "Platform/ZProcessMemoryBarrier.h"

#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long Membarrier(int command)
{
#ifdef __NR_membarrier
    return syscall(__NR_membarrier, command, 0, 0);
#else
    (void)command;
    errno = ENOSYS;
    return -1;
#endif
}

// Asks the kernel once per process: it must know the expedited private
// barrier and take the registration, and one barrier must then go through.
bool Register()
{
    const long commands = Membarrier(MEMBARRIER_CMD_QUERY);
    if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0 ||
        (commands & MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0)
        return false;
    return Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 &&
           Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0;
}

} // namespace

bool ZProcessMemoryBarrier::IsAvailable() const
{
    static const bool available = Register();
    return available;
}

void ZProcessMemoryBarrier::Run()
{
    // Once registered the barrier has no way left to fail; if it ever did, a
    // caller would go on without the ordering it relies on and let a reader
    // see a half-made change, so stop here instead.
    if (Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0)
        qFatal("The process memory barrier failed after it had worked: %s", std::strerror(errno));
}

ZProcessMemoryBarrier& ZProcessMemoryBarrier::Instance()
{
    static ZProcessMemoryBarrier barrier;
    return barrier;
}
