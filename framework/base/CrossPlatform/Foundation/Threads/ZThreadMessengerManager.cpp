#include "Foundation/Threads/ZThreadMessengerManager.h"

#include "Foundation/Threads/ZThreadMessenger.h"

#include <QMutexLocker>

#include <algorithm>

ZThreadMessengerManager& ZThreadMessengerManager::Instance()
{
    // Never destroyed: released messengers may still arrive during exit.
    static ZThreadMessengerManager* manager = new ZThreadMessengerManager();
    return *manager;
}

ZThreadMessengerManager::ZThreadMessengerManager()
{
    QMutexLocker lock(&m_mutex);
    m_sweepTimer.Stop();
    m_sweepTimer.Elapsed.AddHandler(MakeDelegate(this, &ZThreadMessengerManager::OnSweepTimer));
    m_sweepTimer.SetInterval(1000);
    m_sweepTimer.Start();
}

void ZThreadMessengerManager::AddMessenger(std::shared_ptr<ZThreadMessenger> messenger)
{
    bool sweepNow = false;
    {
        QMutexLocker lock(&m_mutex);
        if (std::find(m_released.begin(), m_released.end(), messenger) == m_released.end())
            m_released.push_back(std::move(messenger));
        sweepNow = m_released.size() > kMaxPending;
    }
    // The sweep timer lives on the thread that made the manager; should that
    // thread stop running its loop, the list still stays bounded.
    if (sweepNow)
        Sweep();
}

int ZThreadMessengerManager::GetPendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_released.size());
}

void ZThreadMessengerManager::OnSweepTimer(ZTimer&, ZTimerElapsedEventArgs&)
{
    Sweep();
}

void ZThreadMessengerManager::Sweep()
{
    std::vector<std::shared_ptr<ZThreadMessenger>> gone;
    QMutexLocker lock(&m_mutex);
    for (auto it = m_released.rbegin(); it != m_released.rend(); ++it) {
        if ((*it)->IsReleased())
            gone.push_back(std::move(*it));
    }
    m_released.erase(std::remove(m_released.begin(), m_released.end(), nullptr), m_released.end());
    lock.unlock();
    // Messengers that queued work still shares live on until that work is
    // run or discarded.
}
