/*
 * Checks that posted work runs in order on the thread its queue is bound to, and that work which
 * cannot run is deleted. A queue is bound either with AttachToThread, where the test thread must
 * run its own event loop, or with StartThread, where the queue owns a thread that does so. Several
 * tests destroy a queue with work outstanding and count live arguments to find leaks. The last two
 * tests exercise callback objects without a queue.
 */
#include "Foundation/Events/ZCallback.h"
#include "Foundation/Events/ZCallbackTemplates.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"

#include "support/MessageCapture.h"
#include "support/WaitUntil.h"
#include "support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QVector>

#include <atomic>
#include <memory>

namespace {

// Records which thread ran each piece of work, in order.
class Worklog
{
public:
    void Record(int n)
    {
        // One lock covers both appends, so entry i of the items and entry i of the threads
        // describe the same call.
        QMutexLocker lock(&m_mutex);
        m_items.append(n);
        m_threads.append(QThread::currentThread());
    }

    QVector<int> Items() const
    {
        // Returns a copy taken under the lock, so a test can examine it while other threads go on
        // recording.
        QMutexLocker lock(&m_mutex);
        return m_items;
    }
    QVector<QThread*> Threads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_threads;
    }

private:
    mutable QMutex m_mutex;
    QVector<int> m_items;
    QVector<QThread*> m_threads;
};

// Counts its live instances, to show that dropped work is deleted.
struct Counted
{
    // Shared by all tests here, so each must bring it back to 0 for the next one's checks to hold.
    static inline std::atomic<int> alive{0};
    Counted() { ++alive; }
    // Copies must be counted too, since each one's destructor decrements. One object and one
    // uncounted copy would end at 1 - 2 = -1.
    Counted(const Counted&) { ++alive; }
    ~Counted() { --alive; }
};

class Sink
{
public:
    void Take(Counted) { ++taken; }
    std::atomic<int> taken{0};
};

ZCallback RecordWork(Worklog* log, int n)
{
    // The callback keeps a plain pointer to the log, which must therefore outlive any run of this
    // work.
    return ZCallback(new ZCallback1V<Worklog, int>(log, &Worklog::Record, n));
}

TEST(ThreadMessageQueue, WorkPostedFromAWorkerRunsOnTheAttachedThreadInOrder)
{
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    queue->AttachToThread(QThread::currentThread());
    // Attaching registers the queue for the thread at once, before any event loop runs.
    EXPECT_EQ(GetCurrentThreadMessageQueue(), queue.get());

    Worklog log;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < 50; ++i)
            queue->PostWork(RecordWork(&log, i));
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(ScaledMs(5000)));
    EXPECT_TRUE(log.Items().isEmpty()) << "work must wait for the target's event loop";

    ASSERT_TRUE(WaitUntil([&] { return log.Items().size() == 50; }));
    QVector<int> expected;
    for (int i = 0; i < 50; ++i)
        expected.append(i);
    EXPECT_EQ(log.Items(), expected);
    for (QThread* t : log.Threads())
        EXPECT_EQ(t, QThread::currentThread());
}

TEST(ThreadMessageQueue, StartedThreadRunsWorkAndKnowsItsQueue)
{
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    queue->StartThread(QThread::InheritPriority);
    ASSERT_NE(queue->GetThread(), nullptr);
    EXPECT_FALSE(queue->IsAttached());

    // Atomic because the queue's thread stores it while the test thread polls it.
    std::atomic<_ThreadWithMessageQueueQT*> seen{nullptr};
    struct Probe
    {
        std::atomic<_ThreadWithMessageQueueQT*>* seen;
        void Look() { seen->store(GetCurrentThreadMessageQueue()); }
    } probe{&seen};
    // Look runs on the started thread, so the per-thread lookup inside it must find this queue,
    // not one belonging to the test thread.
    queue->PostWork(ZCallback(new ZCallback0<Probe>(&probe, &Probe::Look)));

    ASSERT_TRUE(WaitUntil([&] { return seen.load() != nullptr; }));
    EXPECT_EQ(seen.load(), queue.get());
    QThread* thread = queue->GetThread();
    queue.reset(); // stops and joins the owned thread
    EXPECT_EQ(GetCurrentThreadMessageQueue(), nullptr) << "the test thread has no queue of its own";
    Q_UNUSED(thread);
}

TEST(ThreadMessageQueue, DestroyingAnOwningQueueJoinsItsThreadAndFreesAllWork)
{
    // Declared outside the inner block so that it outlives the queue, whose thread may call Take
    // until it is joined.
    Sink sink;
    QThread* thread = nullptr;
    {
        std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
        queue->StartThread(QThread::InheritPriority);
        thread = queue->GetThread();
        for (int i = 0; i < 100; ++i)
            queue->PostWork(ZCallback(new ZCallback1V<Sink, Counted>(&sink, &Sink::Take, Counted())));
    }
    // Whatever the thread had not reached was deleted unrun; nothing is left.
    EXPECT_LE(sink.taken.load(), 100);
    // How many calls ran varies from run to run, but each argument must be destroyed either way,
    // by running or by being dropped.
    EXPECT_EQ(Counted::alive.load(), 0);
    Q_UNUSED(thread);
}

TEST(ThreadMessageQueue, AttachedQueueDestroyedWithPendingWorkDropsIt)
{
    Sink sink;
    {
        std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        queue->PostWork(ZCallback(new ZCallback1V<Sink, Counted>(&sink, &Sink::Take, Counted())));
        // The temporary and any copies made in passing are gone by now. The one left is the
        // argument held by the queued work.
        EXPECT_EQ(Counted::alive.load(), 1);
    }
    // Runs the loop after the queue is gone, so that any event left behind for the thread would
    // show up as a call to Take.
    SpinEventLoop(20);
    EXPECT_EQ(sink.taken.load(), 0);
    EXPECT_EQ(Counted::alive.load(), 0);
    EXPECT_EQ(GetCurrentThreadMessageQueue(), nullptr);
}

TEST(ThreadMessageQueue, PostingToAnUnboundQueueLogsAndDropsTheWork)
{
    // Must exist before the post, or the logged line would be missed.
    MessageCapture capture;
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    Sink sink;
    // The queue has been neither started nor attached, so no thread could ever run this.
    queue->PostWork(ZCallback(new ZCallback1V<Sink, Counted>(&sink, &Sink::Take, Counted())));
    SpinEventLoop(10);
    EXPECT_EQ(capture.GetLines(),
              QStringList({"WinThreadWithMessageQueue::PostWork: Error, thread not started"}));
    EXPECT_EQ(sink.taken.load(), 0);
    EXPECT_EQ(Counted::alive.load(), 0);
}

TEST(ThreadMessageQueue, SecondAttachAndNullThreadAreIgnored)
{
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    // A null thread leaves the queue unbound, which is why the real attach that follows still
    // succeeds.
    queue->AttachToThread(nullptr);
    EXPECT_EQ(queue->GetThread(), nullptr);
    queue->AttachToThread(QThread::currentThread());
    // Does not need to be started: it only has to be a different thread from the one already
    // attached.
    QThread other;
    queue->AttachToThread(&other);
    EXPECT_EQ(queue->GetThread(), QThread::currentThread());
}

TEST(Callbacks, CloneEqualsAndTargetsCompareOwnerAndMethod)
{
    Worklog a, b;
    ZCallback1V<Worklog, int> recordA(&a, &Worklog::Record, 1);
    ZCallback1V<Worklog, int> recordA2(&a, &Worklog::Record, 2);
    ZCallback1V<Worklog, int> recordB(&b, &Worklog::Record, 1);
    std::unique_ptr<ICallback> clone(recordA.Clone());
    EXPECT_TRUE(clone->Equals(recordA));
    EXPECT_TRUE(recordA2.Equals(recordA)) << "the stored argument is no part of identity";
    EXPECT_FALSE(recordB.Equals(recordA));
    clone->Invoke();
    // The clone was never given an argument of its own, so the 1 shows that Clone copies the
    // stored one.
    EXPECT_EQ(a.Items(), QVector<int>({1}));

    ZCallback holder(recordA.Clone());
    ZCallback copy(holder);
    // Empties this holder alone. The copy made before it still has its callback and adds the
    // second 1.
    holder.Replace(nullptr);
    holder.Invoke(); // empty: nothing happens
    copy.Invoke();
    EXPECT_EQ(a.Items(), QVector<int>({1, 1}));
}

TEST(Callbacks, ReferenceArgumentStaysAReference)
{
    struct Adder
    {
        void Add(int& target) { target += 5; }
    } adder;
    int value = 1;
    ZCallback1<Adder, int&> callback(&adder, &Adder::Add, value);
    std::unique_ptr<ICallback> clone(callback.Clone());
    callback.Invoke();
    clone->Invoke();
    // Both calls must reach the same variable: 1 + 5 + 5 = 11. If one of them worked on a stored
    // copy the result would be 6, and if both did, 1.
    EXPECT_EQ(value, 11);
}

} // namespace
