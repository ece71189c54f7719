/*
 * Turns any number of failure requests into one deferred callback: Request starts the timer, and
 * OnTimer stops it, latches m_reported and calls the report.
 */
#include "DataStore/Repository/ZStorageFailureReport.h"

ZStorageFailureReport::ZStorageFailureReport(std::function<void()> report) : m_report(std::move(report)) {}

void ZStorageFailureReport::Start()
{
    m_timer.Stop();
    m_timer.SetInterval(1);
    m_timer.Elapsed.AddHandler(MakeDelegate(this, &ZStorageFailureReport::OnTimer));
}

void ZStorageFailureReport::Shutdown()
{
    m_timer.Elapsed.RemoveHandler(MakeDelegate(this, &ZStorageFailureReport::OnTimer));
}

void ZStorageFailureReport::Request()
{
    if (!m_reported)
        m_timer.Start();
}

void ZStorageFailureReport::OnTimer(ZTimer&, ZTimerElapsedEventArgs&)
{
    m_timer.Stop();
    if (m_reported)
        return;
    // Set before the callback runs, so a Request made from inside it starts nothing.
    m_reported = true;
    if (m_report)
        m_report();
}
