/*
 * Polls a monotonic clock until enough ticks have passed, sleeping or yielding between readings.
 */
#include "Firmware/Jam/JamSteadyDelays.h"

#include "Platform/IMonotonicClock.h"
#include "Platform/ZMonotonicClock.h"

#include <chrono>
#include <thread>

void JamSteadyDelays::WaitMicroseconds(std::int64_t microseconds)
{
    if (microseconds <= 0)
        return;
    const qint64 frequency = m_clock.GetFrequency();
    const qint64 start = m_clock.GetCounter();
    const qint64 ticks = qint64(double(microseconds) * double(frequency) / 1e6);
    for (;;) {
        // The remainder is measured from the start on every pass, so sleep errors do not add up.
        // With 5000 microseconds left the thread sleeps for 4000 and yields through the rest;
        // waking late just ends the loop sooner.
        const qint64 left = ticks - (m_clock.GetCounter() - start);
        if (left <= 0)
            return;
        const qint64 leftUs = qint64(double(left) * 1e6 / double(frequency));
        // Sleep through the bulk of a long wait; yield for the last stretch.
        if (leftUs > 2000)
            std::this_thread::sleep_for(std::chrono::microseconds(leftUs - 1000));
        else
            std::this_thread::yield();
    }
}

void JamSteadyDelays::SleepMilliseconds(int milliseconds)
{
    WaitMicroseconds(std::int64_t(milliseconds) * 1000);
}

JamSteadyDelays& JamSteadyDelays::System()
{
    static JamSteadyDelays delays(ZMonotonicClock::Instance());
    return delays;
}
