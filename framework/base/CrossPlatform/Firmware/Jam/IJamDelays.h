#pragma once

#include <cstdint>

// How the player waits: the microsecond waits of a program's WAIT statements
// and the millisecond pause after every TAP request. Tests put a clock of
// their own behind it.
class IJamDelays
{
public:
    virtual ~IJamDelays() = default;
    virtual void WaitMicroseconds(std::int64_t microseconds) = 0;
    virtual void SleepMilliseconds(int milliseconds) = 0;
};
