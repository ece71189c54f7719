#pragma once

#include <QElapsedTimer>

// Measures the GUI thread's own work between Start and Stop: the processor
// time the thread spent (its thread clock). GUI thread.
class EmulatedLoopProbe
{
public:
    EmulatedLoopProbe();

    // The processor time of the calling thread, in nanoseconds.
    static qint64 ThreadCpuNs();

    void Start();
    void Stop();
    // The program's processor milliseconds and the wall-clock milliseconds
    // of the last (or running) count.
    double GetBusyMs() const;
    double GetElapsedMs() const;

private:
    bool m_counting = false;
    QElapsedTimer m_clock;
    qint64 m_startWallNs = 0;
    qint64 m_stopWallNs = -1;
    qint64 m_startCpuNs = 0;
    qint64 m_stopCpuNs = -1;
};
