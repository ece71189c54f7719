#pragma once

#include <QtGlobal>

// A monotonic tick counter and its rate: the time base of stopwatches, which
// tests replace with a clock they move by hand. Safe on any thread.
class IMonotonicClock
{
public:
    virtual ~IMonotonicClock() = default;
    // Ticks since an arbitrary fixed origin; never goes backwards.
    virtual qint64 GetCounter() const = 0;
    // Ticks per second, constant for the life of the process.
    virtual qint64 GetFrequency() const = 0;
};
