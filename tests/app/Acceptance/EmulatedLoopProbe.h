#pragma once

#include <QElapsedTimer>
#include <QObject>

// Measures the GUI thread's busy time: from each wake-up of its event
// dispatcher to the next time it goes to sleep. Counted between Start and
// Stop. GUI thread.
class EmulatedLoopProbe : public QObject
{
    Q_OBJECT

public:
    explicit EmulatedLoopProbe(QObject* parent = nullptr);

    // Attaches to the current thread's dispatcher (once) and starts counting afresh.
    void Start();
    void Stop();
    // Busy and elapsed milliseconds of the last (or running) count, and the
    // longest busy stretch.
    double GetBusyMs() const;
    double GetElapsedMs() const;
    double GetLongestMs() const { return m_longestNs / 1e6; }

private:
    void Awake();
    void AboutToBlock();

    bool m_attached = false;
    bool m_counting = false;
    bool m_awake = false;
    QElapsedTimer m_clock;
    qint64 m_awakeAt = 0;
    qint64 m_busyNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_startNs = 0;
    qint64 m_stopNs = -1;
};
