#pragma once

#include "Foundation/_ThreadWithMessageQueueQT.h"

#include <QPointer>

#include <atomic>
#include <memory>

class ZCallback;

// Carries work to one thread's message queue and drops it once released.
// Every piece of posted work shares ownership of its messenger, so a result
// still queued when the messenger is released (and later swept away by the
// manager) is dropped safely instead of touching freed memory.
class ZThreadMessenger : public std::enable_shared_from_this<ZThreadMessenger>
{
public:
    // Bound to the queue of the calling thread (none when it has no queue).
    static std::shared_ptr<ZThreadMessenger> CreateForCurrentThread();
    explicit ZThreadMessenger(_ThreadWithMessageQueueQT* target);

    ZThreadMessenger(const ZThreadMessenger&) = delete;
    ZThreadMessenger& operator=(const ZThreadMessenger&) = delete;

    // Any thread: queues the work on the target queue; it runs there only
    // while the messenger is not released. Without a target queue the work
    // is dropped.
    void Post(ZCallback work);
    // Target thread: runs the work unless the messenger was released.
    void RunPosted(ZCallback work);
    // Marks the messenger released and hands it to the manager.
    void Release();

    bool IsReleased() const { return m_released.load(std::memory_order_acquire); }
    _ThreadWithMessageQueueQT* GetTargetQueue() const { return m_target.data(); }
    bool HasTargetQueue() const { return !m_target.isNull(); }

private:
    QPointer<_ThreadWithMessageQueueQT> m_target;
    std::atomic<bool> m_released{false};
};
