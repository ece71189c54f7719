/*
 * Pairs a wall clock with the calling thread's processor clock, so Start, Stop and a GetBusyMs
 * during a running count must share one thread.
 */
#include "EmulatedLoopProbe.h"

#include <ctime>

EmulatedLoopProbe::EmulatedLoopProbe()
{
    m_clock.start();
}

qint64 EmulatedLoopProbe::ThreadCpuNs()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void EmulatedLoopProbe::Start()
{
    m_startWallNs = m_clock.nsecsElapsed();
    m_startCpuNs = ThreadCpuNs();
    // Minus one marks a count still running: the getters then read the clocks live instead of the
    // stored stop values.
    m_stopWallNs = m_stopCpuNs = -1;
    m_counting = true;
}

void EmulatedLoopProbe::Stop()
{
    // A second Stop keeps the first one's end values.
    if (!m_counting)
        return;
    m_stopCpuNs = ThreadCpuNs();
    m_stopWallNs = m_clock.nsecsElapsed();
    m_counting = false;
}

double EmulatedLoopProbe::GetBusyMs() const
{
    const qint64 cpu = (m_stopCpuNs >= 0 ? m_stopCpuNs : ThreadCpuNs()) - m_startCpuNs;
    return cpu / 1e6;
}

double EmulatedLoopProbe::GetElapsedMs() const
{
    const qint64 end = m_stopWallNs >= 0 ? m_stopWallNs : m_clock.nsecsElapsed();
    return (end - m_startWallNs) / 1e6;
}
