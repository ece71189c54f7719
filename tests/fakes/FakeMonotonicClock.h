#pragma once

#include "Platform/IMonotonicClock.h"

// A clock that moves only when the test says so; 1000 ticks per millisecond.
class FakeMonotonicClock : public IMonotonicClock
{
public:
    qint64 GetCounter() const override { return m_counter; }
    qint64 GetFrequency() const override { return 1000000; }
    void AdvanceMs(double ms) { m_counter += qint64(ms * 1000.0); }

private:
    qint64 m_counter = 5000000;
};
