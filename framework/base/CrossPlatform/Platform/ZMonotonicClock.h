#pragma once

#include "Platform/IMonotonicClock.h"

// The system's monotonic clock in nanoseconds (unaffected by changes of the
// wall-clock time). Safe on any thread.
class ZMonotonicClock : public IMonotonicClock
{
public:
    qint64 GetCounter() const override;
    qint64 GetFrequency() const override;

    // The process-wide instance; it lives until the process ends.
    static ZMonotonicClock& Instance();
};
