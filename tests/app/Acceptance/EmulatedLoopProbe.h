#pragma once

#include <QElapsedTimer>

#include <functional>

// Measures the GUI thread's own work between Start and Stop: the processor
// time the thread spent (its thread clock), less what the emulated hardware
// did on the same thread (its clock ticks), which a real device does not
// cost the program. GUI thread.
class EmulatedLoopProbe
{
public:
    // excludedNs: the processor nanoseconds spent so far on the thread by
    // work that is not the program's (read at Start and Stop).
    explicit EmulatedLoopProbe(std::function<qint64()> excludedNs = {});

    // The processor time of the calling thread, in nanoseconds.
    static qint64 ThreadCpuNs();

    void Start();
    void Stop();
    // The program's processor milliseconds and the wall-clock milliseconds
    // of the last (or running) count, and the excluded milliseconds.
    double GetBusyMs() const;
    double GetElapsedMs() const;
    double GetExcludedMs() const;

private:
    std::function<qint64()> m_excludedNs;
    bool m_counting = false;
    QElapsedTimer m_clock;
    qint64 m_startWallNs = 0;
    qint64 m_stopWallNs = -1;
    qint64 m_startCpuNs = 0;
    qint64 m_stopCpuNs = -1;
    qint64 m_startExcludedNs = 0;
    qint64 m_stopExcludedNs = -1;
};
