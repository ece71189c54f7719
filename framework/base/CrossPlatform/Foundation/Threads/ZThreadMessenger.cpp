/*
 * Wraps each piece of work together with a share of its messenger and posts it to the bound queue;
 * when its turn comes, the wrapper lets the messenger decide whether to run or drop it. Releasing
 * sets the flag that this decision reads, then leaves the messenger with the manager until a
 * sweep.
 */
#include "Foundation/Threads/ZThreadMessenger.h"

#include "Foundation/Events/ZCallback.h"
#include "Foundation/Threads/ZThreadMessengerManager.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"

namespace {

// The work as it travels through the queue: the caller's callback and a
// share of the messenger that decides whether it still runs.
class PostedWork : public ICallback
{
public:
    PostedWork(std::shared_ptr<ZThreadMessenger> messenger, const ZCallback& work)
        : m_messenger(std::move(messenger)), m_work(work)
    {
    }

    void Invoke() override { m_messenger->RunPosted(m_work); }
    // The copy shares the same messenger, so a release also reaches work that is already queued.
    ICallback* Clone() const override { return new PostedWork(m_messenger, m_work); }
    bool IsSameTarget(const void* owner, const ZMethodIdentity& method) const override
    {
        return owner == m_messenger.get() && method == ZMethodIdentity::Of(&ZThreadMessenger::RunPosted);
    }
    bool Equals(const ICallback& other) const override
    {
        return other.IsSameTarget(m_messenger.get(), ZMethodIdentity::Of(&ZThreadMessenger::RunPosted));
    }

private:
    std::shared_ptr<ZThreadMessenger> m_messenger;
    ZCallback m_work;
};

} // namespace

std::shared_ptr<ZThreadMessenger> ZThreadMessenger::CreateForCurrentThread()
{
    return std::make_shared<ZThreadMessenger>(GetCurrentThreadMessageQueue());
}

ZThreadMessenger::ZThreadMessenger(_ThreadWithMessageQueueQT* target)
    : m_target(target ? target->GetLink() : nullptr)
{
}

ZThreadMessenger::ZThreadMessenger(std::shared_ptr<_ThreadWithMessageQueueQT::Link> target)
    : m_target(std::move(target))
{
}

void ZThreadMessenger::Post(ZCallback work)
{
    // shared_from_this needs the messenger to be held by a shared_ptr already.
    if (m_target)
        m_target->PostWork(ZCallback(new PostedWork(shared_from_this(), work)));
}

void ZThreadMessenger::RunPosted(ZCallback work)
{
    if (!IsReleased())
        work.Invoke();
}

void ZThreadMessenger::Release()
{
    // The flag goes first, since the manager's sweep lets go only of messengers marked released.
    m_released.store(true, std::memory_order_release);
    ZThreadMessengerManager::Instance().AddMessenger(shared_from_this());
}
