#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Timers/ZTimer.h"

#include <functional>

// The once-per-collection report of a storage failure. A column whose data
// set could not grow its storage asks for the report; it is made once, from
// the event loop 1 ms later (never from inside the failing call), until the
// next collection rearms it. Reports are made between Start and Shutdown.
// GUI thread.
class ZStorageFailureReport : public ZEventHandlerHost
{
public:
    explicit ZStorageFailureReport(std::function<void()> report);
    ZStorageFailureReport(const ZStorageFailureReport&) = delete;
    ZStorageFailureReport& operator=(const ZStorageFailureReport&) = delete;

    void Start();
    void Shutdown();
    // A report asked for and not made yet is not made.
    void Cancel() { m_timer.Stop(); }
    // A new collection: its first failure is reported again.
    void Rearm() { m_reported = false; }
    // Asks for the report; nothing once it was made.
    void Request();
    bool WasReported() const { return m_reported; }

private:
    void OnTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);

    std::function<void()> m_report;
    bool m_reported = false;
    ZTimer m_timer;
};
