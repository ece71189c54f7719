#pragma once

#include <QMutex>
#include <QObject>
#include <QThread>

#include <memory>

class ZCallback;

// Binds a message queue to a thread: either a worker thread that the object
// starts and owns, or an existing thread (the GUI thread) it only attaches
// to. Work posted from any thread runs on the bound thread, one piece at a
// time, in posting order.
class _ThreadWithMessageQueueQT : public QObject
{
public:
    // A new unbound queue object, owned by the caller.
    static _ThreadWithMessageQueueQT* Create();
    ~_ThreadWithMessageQueueQT() override;

    _ThreadWithMessageQueueQT(const _ThreadWithMessageQueueQT&) = delete;
    _ThreadWithMessageQueueQT& operator=(const _ThreadWithMessageQueueQT&) = delete;

    // Starts a thread of its own with the given priority and binds to it.
    // Call once, on the thread that owns this object.
    void StartThread(QThread::Priority priority);
    // Binds to an existing thread without owning it; a second call, or a
    // null thread, is ignored.
    void AttachToThread(QThread* thread);
    // Any thread: queues a clone of the holder's callback for the bound thread.
    void PostWork(const ZCallback& work);

    // A handle to the queue that other threads may keep: posting through it
    // after the queue is destroyed drops the work. The queue's destructor
    // cuts the handle under its lock, so a post never reaches a queue that
    // is going away.
    class Link
    {
    public:
        // Any thread: posts the work while the queue lives; false when it is gone.
        bool PostWork(const ZCallback& work);
        bool IsAlive() const;

    private:
        friend class _ThreadWithMessageQueueQT;
        explicit Link(_ThreadWithMessageQueueQT* queue) : m_queue(queue) {}

        mutable QMutex m_mutex;
        _ThreadWithMessageQueueQT* m_queue;
    };
    const std::shared_ptr<Link>& GetLink() const { return m_link; }

    QThread* GetThread() const { return m_thread; }
    bool IsAttached() const { return m_attached; }

    bool event(QEvent* e) override;

private:
    _ThreadWithMessageQueueQT();
    void Bind(QThread* thread);

    QThread* m_thread = nullptr;
    bool m_attached = false;
    std::shared_ptr<Link> m_link;
};

// The queue object bound to the calling thread, or null (any thread).
_ThreadWithMessageQueueQT* GetCurrentThreadMessageQueue();
