/*
 * Runs three callbacks from timers: two repeating ones that share one busy flag, and a one-shot
 * that bypasses it. The constructor sets intervals and handlers before starting the repeating
 * pair; the one-shot waits for StartOnBoardDelay. Suspend and Resume change the pace of the pair,
 * and neither they nor Stop touch the one-shot.
 */
#include "Hardware/NorvaHardwareTimers.h"

#include "Foundation/Timers/ZTimer.h"

NorvaHardwareTimers::NorvaHardwareTimers(const Intervals& intervals, Work work)
    : m_intervals(intervals), m_work(std::move(work)), m_rescan(std::make_unique<ZTimer>(ZTimer::Repeating)),
      m_poll(std::make_unique<ZTimer>(ZTimer::Repeating)),
      m_onBoard(std::make_unique<ZTimer>(ZTimer::SingleShot))
{
    m_rescan->SetInterval(m_intervals.rescanMs);
    m_rescan->Elapsed.AddHandler(MakeDelegate(this, &NorvaHardwareTimers::OnRescan));
    m_poll->SetInterval(m_intervals.pollMs);
    m_poll->Elapsed.AddHandler(MakeDelegate(this, &NorvaHardwareTimers::OnPoll));
    m_rescan->Start();
    m_poll->Start();
    // Started when all interfaces are removed, which clearing the experiment
    // does before a document begins.
    m_onBoard->SetInterval(m_intervals.onBoardDelayMs);
    m_onBoard->Elapsed.AddHandler(MakeDelegate(this, &NorvaHardwareTimers::OnOnBoard));
}

NorvaHardwareTimers::~NorvaHardwareTimers()
{
    // The delegates carry this object's address, so they come off before the members they would
    // use are destroyed.
    m_rescan->Elapsed.RemoveHandler(MakeDelegate(this, &NorvaHardwareTimers::OnRescan));
    m_poll->Elapsed.RemoveHandler(MakeDelegate(this, &NorvaHardwareTimers::OnPoll));
    m_onBoard->Elapsed.RemoveHandler(MakeDelegate(this, &NorvaHardwareTimers::OnOnBoard));
}

void NorvaHardwareTimers::Suspend()
{
    m_rescan->Stop();
    m_rescan->SetInterval(m_intervals.suspendedRescanMs);
    m_rescan->Start();
    m_poll->Stop();
}

void NorvaHardwareTimers::Resume()
{
    m_rescan->Stop();
    m_rescan->SetInterval(m_intervals.rescanMs);
    m_rescan->Start();
    m_poll->Start();
}

void NorvaHardwareTimers::Stop()
{
    m_rescan->Stop();
    m_poll->Stop();
}

void NorvaHardwareTimers::StartOnBoardDelay()
{
    m_onBoard->Start();
}

void NorvaHardwareTimers::OnRescan(ZTimer&, ZTimerElapsedEventArgs&)
{
    RunUnlessBusy(m_work.rescan);
}

void NorvaHardwareTimers::OnPoll(ZTimer&, ZTimerElapsedEventArgs&)
{
    RunUnlessBusy(m_work.poll);
}

void NorvaHardwareTimers::OnOnBoard(ZTimer& timer, ZTimerElapsedEventArgs&)
{
    // Stopping first lets the work call StartOnBoardDelay again; a stop afterwards would cancel
    // that new start.
    timer.Stop();
    if (m_work.onBoard)
        m_work.onBoard();
}

void NorvaHardwareTimers::RunUnlessBusy(const std::function<void()>& work)
{
    if (m_busy || !work)
        return;
    // One flag covers both kinds of work: a poll tick that arrives inside a running rescan returns
    // above and is not queued.
    m_busy = true;
    work();
    m_busy = false;
}
