#pragma once

#include "Firmware/Jam/IJamDelays.h"

class IMonotonicClock;

// Waits against a monotonic clock: a wait ends when the clock has moved by
// the time asked, however long the thread's sleeps actually took.
class JamSteadyDelays : public IJamDelays
{
public:
    explicit JamSteadyDelays(const IMonotonicClock& clock) : m_clock(clock) {}
    void WaitMicroseconds(std::int64_t microseconds) override;
    void SleepMilliseconds(int milliseconds) override;

    // The delays of the system's own monotonic clock.
    static JamSteadyDelays& System();

private:
    const IMonotonicClock& m_clock;
};
