#pragma once

#include <QString>
#include <QtGlobal>

class IMonotonicClock;

// Times a piece of work on the monotonic clock and reports the elapsed time
// in milliseconds, optionally to the debug log when it goes out of scope.
// Use on one thread at a time.
class ZStopwatch
{
public:
    // Not running, no name, threshold 0, no report on destruction. The clock
    // defaults to the system's monotonic clock and must outlive the stopwatch.
    explicit ZStopwatch(const IMonotonicClock* clock = nullptr);
    ZStopwatch(bool startNow, const QString& name, double thresholdMs, bool logOnDestruction,
               const IMonotonicClock* clock = nullptr);
    ~ZStopwatch();
    ZStopwatch(const ZStopwatch&) = delete;
    ZStopwatch& operator=(const ZStopwatch&) = delete;

    void Start();
    void Stop();
    bool IsRunning() const { return m_running; }

    // Milliseconds since the clock's origin.
    double NowMs() const;
    // From start to now (running) or to the stop.
    double ElapsedMs() const;
    // "[now]name 12(MS)", or "LESS THAN TOI: 5(MS)" when the elapsed time does
    // not exceed the threshold.
    QString Report(bool withTimeOfDay, bool withParentheses) const;

private:
    const IMonotonicClock& m_clock;
    bool m_logOnDestruction = false;
    QString m_name;
    bool m_running = false;
    double m_thresholdMs = 0.0;
    qint64 m_frequency;
    qint64 m_startCount = 0;
    qint64 m_stopCount = 0;
};
