/*
 * Counts CLOCK_MONOTONIC time in nanoseconds, so GetFrequency is a constant.
 */
#include "Platform/ZMonotonicClock.h"

#include <time.h>

qint64 ZMonotonicClock::GetCounter() const
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying; 2 s and 5 ns give 2000000005.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 ZMonotonicClock::GetFrequency() const
{
    return 1000000000;
}

ZMonotonicClock& ZMonotonicClock::Instance()
{
    static ZMonotonicClock clock;
    return clock;
}
