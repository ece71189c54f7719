#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <functional>
#include <memory>

class ZTimer;
class ZTimerElapsedEventArgs;

// The hardware manager's three timers in timer mode: the rescan (every
// second, every four minutes while the computer sleeps), the poll (every
// 50 ms, stopped while the computer sleeps) and the one-shot that offers the
// computer's own sensors a second after every interface was removed. A tick
// that arrives while the work of another tick still runs on the same thread
// (a handler that spins an event loop) is dropped; the on-board timer's tick
// is never dropped and stops the timer before its work runs.
//
// Threads: the GUI thread, like the timers themselves.
class NorvaHardwareTimers : public ZEventHandlerHost
{
public:
    struct Work
    {
        std::function<void()> rescan;
        std::function<void()> poll;
        std::function<void()> onBoard;
    };
    struct Intervals
    {
        int rescanMs;
        int suspendedRescanMs;
        int pollMs;
        int onBoardDelayMs;
    };

    // Creates the timers and starts the rescan and the poll.
    NorvaHardwareTimers(const Intervals& intervals, Work work);
    ~NorvaHardwareTimers() override;
    NorvaHardwareTimers(const NorvaHardwareTimers&) = delete;
    NorvaHardwareTimers& operator=(const NorvaHardwareTimers&) = delete;

    // The computer goes to sleep: the rescan slows down, the poll stops.
    void Suspend();
    // The computer woke up: the rescan and the poll run at their pace again.
    void Resume();
    // Stops the rescan and the poll (the suspension ended by itself).
    void Stop();
    // Starts the one-shot that offers the computer's own sensors.
    void StartOnBoardDelay();

    ZTimer* GetRescanTimer() const { return m_rescan.get(); }
    ZTimer* GetPollTimer() const { return m_poll.get(); }
    ZTimer* GetOnBoardTimer() const { return m_onBoard.get(); }

private:
    void OnRescan(ZTimer& timer, ZTimerElapsedEventArgs& args);
    void OnPoll(ZTimer& timer, ZTimerElapsedEventArgs& args);
    void OnOnBoard(ZTimer& timer, ZTimerElapsedEventArgs& args);
    void RunUnlessBusy(const std::function<void()>& work);

    const Intervals m_intervals;
    const Work m_work;
    bool m_busy = false;
    std::unique_ptr<ZTimer> m_rescan;
    std::unique_ptr<ZTimer> m_poll;
    std::unique_ptr<ZTimer> m_onBoard;
};
