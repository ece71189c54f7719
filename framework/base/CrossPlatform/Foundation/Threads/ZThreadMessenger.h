#pragma once

#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"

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
    // Bound to a queue that lives at least until this returns (or to none).
    explicit ZThreadMessenger(_ThreadWithMessageQueueQT* target);
    // Bound to the queue behind a link, which may be gone already.
    explicit ZThreadMessenger(std::shared_ptr<_ThreadWithMessageQueueQT::Link> target);

    ZThreadMessenger(const ZThreadMessenger&) = delete;
    ZThreadMessenger& operator=(const ZThreadMessenger&) = delete;

    // Any thread: queues the work on the target queue; it runs there only
    // while the messenger is not released. Without a target queue, or once
    // that queue is destroyed, the work is dropped.
    void Post(ZCallback work);
    // Target thread: runs the work unless the messenger was released.
    void RunPosted(ZCallback work);
    // Marks the messenger released and hands it to the manager.
    void Release();

    bool IsReleased() const { return m_released.load(std::memory_order_acquire); }
    // The link to the queue it was bound to (null when none), whether or not
    // that queue still lives: work for a thread whose queue is gone is dropped,
    // never run on the posting thread instead.
    const std::shared_ptr<_ThreadWithMessageQueueQT::Link>& GetTargetLink() const { return m_target; }
    bool HasTargetQueue() const { return m_target != nullptr; }

private:
    std::shared_ptr<_ThreadWithMessageQueueQT::Link> m_target;
    std::atomic<bool> m_released{false};
};
