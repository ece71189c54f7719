/*
 * Runs callbacks on a chosen thread by posting them as Qt events to an object that lives there.
 * Binding moves the object to the thread and enters it in a process-wide registry, where code on
 * that thread finds its queue. Other threads can post through the shared link, which destruction
 * cuts before it stops an owned thread and discards what is still queued.
 */
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"

#include "Foundation/Events/ZCallback.h"
#include "Foundation/Threads/CallbackEvent.h"
#include "Foundation/Threads/ThreadHandOver.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Process-wide map from a thread to the queue bound to it. Threads bind,
// unbind and look up concurrently, so every access takes the lock.
struct QueueRegistry
{
    QMutex mutex;
    QMap<QThread*, _ThreadWithMessageQueueQT*> queues;
};

QueueRegistry& Registry()
{
    static QueueRegistry registry;
    return registry;
}

} // namespace

_ThreadWithMessageQueueQT* _ThreadWithMessageQueueQT::Create()
{
    return new _ThreadWithMessageQueueQT();
}

_ThreadWithMessageQueueQT::_ThreadWithMessageQueueQT() : m_link(new Link(this)) {}

_ThreadWithMessageQueueQT::~_ThreadWithMessageQueueQT()
{
    {
        // Released before the wait below: work still running on the thread may post through the
        // link, and would otherwise block while this destructor waits for it.
        QMutexLocker lock(&m_link->m_mutex);
        m_link->m_queue = nullptr;
    }
    if (m_thread) {
        QueueRegistry& registry = Registry();
        QMutexLocker lock(&registry.mutex);
        auto it = registry.queues.find(m_thread);
        // A later bind to the same thread replaces the entry, so only this object's own entry is
        // removed.
        if (it != registry.queues.end() && it.value() == this)
            registry.queues.erase(it);
    }
    if (m_thread && !m_attached) {
        if (m_thread->isRunning()) {
            // A QThread must not be deleted while it runs; quit lets the current piece of work
            // finish first.
            m_thread->quit();
            m_thread->wait();
        }
        delete m_thread;
        m_thread = nullptr;
    }
    // Work still queued for this object is discarded by QObject's destructor;
    // each discarded CallbackEvent deletes its callback without running it.
    QCoreApplication::removePostedEvents(this, CallbackEvent::kType);
}

void _ThreadWithMessageQueueQT::Bind(QThread* thread)
{
    m_thread = thread;
    moveToThread(thread);
    QueueRegistry& registry = Registry();
    QMutexLocker lock(&registry.mutex);
    registry.queues.insert(thread, this);
}

void _ThreadWithMessageQueueQT::StartThread(QThread::Priority priority)
{
    if (m_thread)
        return;
    auto* thread = new QThread();
    m_attached = false;
    // Registered before the start, so the first code on the new thread already finds its queue.
    Bind(thread);
    thread->start(priority);
}

void _ThreadWithMessageQueueQT::AttachToThread(QThread* thread)
{
    if (m_thread || !thread)
        return;
    m_attached = true;
    Bind(thread);
}

void _ThreadWithMessageQueueQT::PostWork(const ZCallback& work)
{
    if (!m_thread) {
        qDebug().noquote() << "WinThreadWithMessageQueue::PostWork: Error, thread not started";
        return;
    }
    auto* event = new CallbackEvent(work.CloneCallback());
    // Must precede the post: Qt owns the event afterwards and may already have run and deleted it.
    HandOverToThread(event);
    QCoreApplication::postEvent(this, event, Qt::NormalEventPriority);
}

bool _ThreadWithMessageQueueQT::Link::PostWork(const ZCallback& work)
{
    // Held across the post, so the destructor cannot cut the link between the check and the use.
    QMutexLocker lock(&m_mutex);
    if (!m_queue)
        return false;
    m_queue->PostWork(work);
    return true;
}

bool _ThreadWithMessageQueueQT::Link::IsAlive() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue != nullptr;
}

bool _ThreadWithMessageQueueQT::event(QEvent* e)
{
    // A posted event comes from the thread that made it, through Qt's queue.
    TakeOverFromThread(e);
    if (e->type() != CallbackEvent::kType)
        return QObject::event(e);
    static_cast<CallbackEvent*>(e)->Run();
    return true;
}

_ThreadWithMessageQueueQT* GetCurrentThreadMessageQueue()
{
    QueueRegistry& registry = Registry();
    QMutexLocker lock(&registry.mutex);
    return registry.queues.value(QThread::currentThread(), nullptr);
}
