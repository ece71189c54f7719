#pragma once

#include "Firmware/Jam/IJamDelays.h"

#include <cstdint>

// Delays on virtual time: every wait only moves the clock it keeps.
class FakeJamDelays : public IJamDelays
{
public:
    void WaitMicroseconds(std::int64_t microseconds) override
    {
        if (microseconds > 0)
            elapsedUs += microseconds;
        ++waits;
    }
    void SleepMilliseconds(int milliseconds) override
    {
        elapsedUs += std::int64_t(milliseconds) * 1000;
        ++sleeps;
    }

    std::int64_t elapsedUs = 0;
    int waits = 0;
    int sleeps = 0;
};
