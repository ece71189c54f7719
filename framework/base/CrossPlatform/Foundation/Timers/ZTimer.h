#pragma once

#include "Foundation/Events/ZEvent.h"
#include "Foundation/Timers/ZTimerElapsedEventArgs.h"

#include <memory>

class _TimerQT;

// A timer whose expiry is the event Elapsed, raised on the thread that
// created the timer (which must run an event loop). Interval, start and stop
// are called on that thread too.
class ZTimer
{
public:
    enum Mode
    {
        Repeating = 0,
        SingleShot = 1
    };

    // mode 1 makes a single-shot timer; any other value a repeating one.
    explicit ZTimer(int mode = Repeating);
    ~ZTimer();

    ZTimer(const ZTimer&) = delete;
    ZTimer& operator=(const ZTimer&) = delete;

    ZEvent<ZTimer&, ZTimerElapsedEventArgs&> Elapsed;

    void SetInterval(int milliseconds);
    int GetInterval() const;
    void Start();
    void Start(int milliseconds);
    void Stop();
    bool IsActive() const;
    bool IsSingleShot() const;

private:
    void OnTimeout();

    std::unique_ptr<_TimerQT> m_backend;
};
