#include "EmulatedLoopProbe.h"

#include <ctime>
#include <utility>

EmulatedLoopProbe::EmulatedLoopProbe(std::function<qint64()> excludedNs) : m_excludedNs(std::move(excludedNs))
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
    m_startExcludedNs = m_excludedNs ? m_excludedNs() : 0;
    m_stopWallNs = m_stopCpuNs = m_stopExcludedNs = -1;
    m_counting = true;
}

void EmulatedLoopProbe::Stop()
{
    if (!m_counting)
        return;
    m_stopCpuNs = ThreadCpuNs();
    m_stopExcludedNs = m_excludedNs ? m_excludedNs() : 0;
    m_stopWallNs = m_clock.nsecsElapsed();
    m_counting = false;
}

double EmulatedLoopProbe::GetBusyMs() const
{
    const qint64 cpu = (m_stopCpuNs >= 0 ? m_stopCpuNs : ThreadCpuNs()) - m_startCpuNs;
    return cpu / 1e6 - GetExcludedMs();
}

double EmulatedLoopProbe::GetElapsedMs() const
{
    const qint64 end = m_stopWallNs >= 0 ? m_stopWallNs : m_clock.nsecsElapsed();
    return (end - m_startWallNs) / 1e6;
}

double EmulatedLoopProbe::GetExcludedMs() const
{
    if (!m_excludedNs)
        return 0;
    const qint64 end = m_stopExcludedNs >= 0 ? m_stopExcludedNs : m_excludedNs();
    return (end - m_startExcludedNs) / 1e6;
}
