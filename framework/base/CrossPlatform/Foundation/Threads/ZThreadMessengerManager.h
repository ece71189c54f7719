#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Timers/ZTimer.h"

#include <QMutex>

#include <memory>
#include <vector>

class ZThreadMessenger;

// Keeps released messengers until its once-a-second sweep lets them go. One
// per process, made by the first release and never destroyed; its timer runs
// on the thread that made it.
class ZThreadMessengerManager : public ZEventHandlerHost
{
public:
    static ZThreadMessengerManager& Instance();

    // Any thread: lists the messenger once.
    void AddMessenger(std::shared_ptr<ZThreadMessenger> messenger);
    int GetPendingCount() const;

private:
    ZThreadMessengerManager();
    void OnSweepTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);
    void Sweep();

    static constexpr std::size_t kMaxPending = 256;

    mutable QMutex m_mutex;
    ZTimer m_sweepTimer;
    std::vector<std::shared_ptr<ZThreadMessenger>> m_released;
};
