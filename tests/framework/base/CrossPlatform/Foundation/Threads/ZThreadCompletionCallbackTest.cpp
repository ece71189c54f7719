/*
 * Sends completion results from worker threads and checks where, when and whether the receiver's
 * method runs. The fixture binds a message queue to the test thread, so a callback made in a test
 * body targets that thread and a worker's Invoke leaves its result waiting until the test runs the
 * event loop through WaitUntil or SpinEventLoop. Other cases delete or clone the callback, destroy
 * the queue first, or make the callback with no queue at all. The last two tests drive
 * ZThreadMessenger directly, without the fixture.
 */
#include "Foundation/Events/ZCallbackTemplates.h"
#include "Foundation/Threads/ZThreadCompletionCallback.h"
#include "Foundation/Threads/ZThreadCompletionArgs.h"
#include "Foundation/Threads/ZThreadMessengerManager.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"

#include "support/WaitUntil.h"
#include "support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <memory>

namespace {

class ResultArgs : public ZThreadCompletionArgs
{
public:
    explicit ResultArgs(int v = 0) : value(v) {}
    int value;
};

// Has no lock. In the fixture tests deliveries come on the test thread, and in the test without a
// queue the worker is joined before the vectors are read.
class ResultReceiver
{
public:
    void OnResult(ResultArgs args)
    {
        values.push_back(args.value);
        threads.push_back(QThread::currentThread());
    }
    // Leaves values untouched, so a test of the reference form has to count deliveries through
    // threads.
    void OnReference(ZThreadCompletionArgs&) { threads.push_back(QThread::currentThread()); }

    std::vector<int> values;
    std::vector<QThread*> threads;
};

// Attaches a queue to the test thread for the duration of a test.
class CompletionCallbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        queue.reset(_ThreadWithMessageQueueQT::Create());
        // Must come before a test makes its callback: one made while the thread has no queue calls
        // the receiver on the worker instead.
        queue->AttachToThread(QThread::currentThread());
    }
    // Runs after the test body's locals are gone, so callbacks die before the queue. A test that
    // has already reset the queue makes this a no-op.
    void TearDown() override { queue.reset(); }

    // Joins the worker before returning, so every Invoke made in work is complete and locals
    // captured by reference are no longer in use there. It does not run the test thread's event
    // loop, which keeps posted results queued for the caller to inspect.
    template <class F> void RunOnWorker(F work)
    {
        std::unique_ptr<QThread> worker(QThread::create(work));
        worker->start();
        ASSERT_TRUE(worker->wait(ScaledMs(5000)));
    }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
};

TEST_F(CompletionCallbackTest, ResultReachesTheCreatingThreadLater)
{
    ResultReceiver receiver;
    ZThreadCompletionCallback<ResultArgs> callback(&receiver, &ResultReceiver::OnResult);
    RunOnWorker([&] {
        callback.Invoke(ResultArgs(1));
        callback.Invoke(ResultArgs(2));
    });
    EXPECT_TRUE(receiver.values.empty()) << "the worker must not wait for the receiver";
    ASSERT_TRUE(WaitUntil([&] { return receiver.values.size() == 2; }));
    EXPECT_EQ(receiver.values, std::vector<int>({1, 2}));
    EXPECT_EQ(receiver.threads[0], QThread::currentThread());
}

TEST_F(CompletionCallbackTest, ReferenceFormIsDeliveredOnTheCreatingThread)
{
    ResultReceiver receiver;
    ZThreadCompletionCallback<ZThreadCompletionArgs&> callback(&receiver, &ResultReceiver::OnReference);
    // Static storage keeps the object alive beyond the test, so a queued reference to it cannot
    // outlast it.
    static ZThreadCompletionArgs shared;
    RunOnWorker([&] { callback.Invoke(shared); });
    ASSERT_TRUE(WaitUntil([&] { return receiver.threads.size() == 1; }));
    EXPECT_EQ(receiver.threads[0], QThread::currentThread());
}

TEST_F(CompletionCallbackTest, ResultQueuedForADeletedCallbackIsDropped)
{
    ResultReceiver receiver;
    auto callback =
        std::make_unique<ZThreadCompletionCallback<ResultArgs>>(&receiver, &ResultReceiver::OnResult);
    RunOnWorker([&] { callback->Invoke(ResultArgs(7)); });
    callback.reset(); // the result is still in the queue
    // Gives the queued result its chance to run. Without this the empty vector below would prove
    // nothing.
    SpinEventLoop(30);
    EXPECT_TRUE(receiver.values.empty());
}

TEST_F(CompletionCallbackTest, DroppedResultOutlivesTheManagersSweep)
{
    // The messenger is swept away before the queued result runs: the result
    // must still be dropped without touching freed memory.
    ResultReceiver receiver;
    auto callback =
        std::make_unique<ZThreadCompletionCallback<ResultArgs>>(&receiver, &ResultReceiver::OnResult);
    // Each pass joins its worker before the next begins, so five results are queued when the
    // callback is destroyed.
    for (int i = 0; i < 5; ++i)
        RunOnWorker([&] { callback->Invoke(ResultArgs(i)); });
    callback.reset();
    // Force sweeps by releasing many more messengers than the manager keeps.
    for (int i = 0; i < 300; ++i)
        ZThreadCompletionCallback<ResultArgs> other(&receiver, &ResultReceiver::OnResult);
    // With no sweep, the first callback and the 300 short-lived ones would leave at least 301
    // messengers listed, so a count within 257 shows that some were swept.
    EXPECT_LE(ZThreadMessengerManager::Instance().GetPendingCount(), 257);
    SpinEventLoop(30);
    EXPECT_TRUE(receiver.values.empty());
}

TEST_F(CompletionCallbackTest, CloneDeliversIndependently)
{
    ResultReceiver receiver;
    auto callback =
        std::make_unique<ZThreadCompletionCallback<ResultArgs>>(&receiver, &ResultReceiver::OnResult);
    // Clone hands over a new object that the caller must delete. The original is destroyed before
    // the worker starts, so delivery cannot depend on it.
    std::unique_ptr<ICallbackWithOutput<ResultArgs>> clone(callback->Clone());
    callback.reset();
    RunOnWorker([&] { clone->Invoke(ResultArgs(3)); });
    ASSERT_TRUE(WaitUntil([&] { return receiver.values.size() == 1; }));
    EXPECT_EQ(receiver.values[0], 3);
}

// Uses TEST rather than the fixture, so the thread has no queue when the callback is made. Invoke
// then calls OnResult directly on the worker, and the value 9 is there right after the join
// without running an event loop.
TEST(CompletionCallbackWithoutQueue, CallsTheReceiverOnTheWorker)
{
    ASSERT_EQ(GetCurrentThreadMessageQueue(), nullptr);
    ResultReceiver receiver;
    ZThreadCompletionCallback<ResultArgs> callback(&receiver, &ResultReceiver::OnResult);
    // Written by the worker and read after wait has joined it, so a plain pointer is enough.
    QThread* workerThread = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        workerThread = QThread::currentThread();
        callback.Invoke(ResultArgs(9));
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(ScaledMs(5000)));
    ASSERT_EQ(receiver.values, std::vector<int>({9}));
    EXPECT_EQ(receiver.threads[0], workerThread);
}

TEST_F(CompletionCallbackTest, ResultForAThreadWhoseQueueIsGoneIsDroppedNotRunOnTheWorker)
{
    ResultReceiver receiver;
    ZThreadCompletionCallback<ResultArgs> callback(&receiver, &ResultReceiver::OnResult);
    // The callback was made while the queue existed, so it keeps that target even when the queue
    // is gone. This differs from a callback made with no queue, which does run on the worker.
    queue.reset();
    RunOnWorker([&] { callback.Invoke(ResultArgs(4)); });
    SpinEventLoop(20);
    EXPECT_TRUE(receiver.values.empty());
}

// Counts the work that ran, on whatever thread.
struct RunCounter
{
    void Add(int n) { runs += n; }
    // Atomic because the queue's thread increments it while the test thread polls it.
    std::atomic<int> runs{0};
};

TEST(ThreadMessenger, PostsRacingTheQueuesDestructionAreDroppedSafely)
{
    // A worker keeps posting while the target queue is destroyed: every post
    // either reaches the live queue or is dropped; none touches the queue
    // after it is gone (AddressSanitizer and ThreadSanitizer watch this).
    auto* queue = _ThreadWithMessageQueueQT::Create();
    queue->StartThread(QThread::InheritPriority);
    auto messenger = std::make_shared<ZThreadMessenger>(queue);
    RunCounter counter;
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::unique_ptr<QThread> poster(QThread::create([&] {
        while (!stop) {
            messenger->Post(ZCallback(new ZCallback1V<RunCounter, int>(&counter, &RunCounter::Add, 1)));
            ++posted;
        }
    }));
    poster->start();
    // Waits until work is flowing through the queue, so that the delete below lands amid active
    // posting.
    ASSERT_TRUE(WaitUntil([&] { return counter.runs.load() > 100; }));
    // Stops and joins the queue's own thread, so the run count read below is final.
    delete queue;
    const int postedAtDestruction = posted;
    const int ranAtDestruction = counter.runs;
    // A further 1000 posts prove that the poster kept calling Post after the queue was destroyed,
    // and did not merely finish a call already under way.
    ASSERT_TRUE(WaitUntil([&] { return posted.load() > postedAtDestruction + 1000; }));
    stop = true;
    ASSERT_TRUE(poster->wait(ScaledMs(5000)));
    EXPECT_FALSE(messenger->GetTargetLink()->IsAlive());
    // Stays true after the queue is destroyed: it tells that the messenger was given a target,
    // while the link's IsAlive tells whether that target still exists.
    EXPECT_TRUE(messenger->HasTargetQueue());
    SpinEventLoop(20);
    EXPECT_EQ(counter.runs.load(), ranAtDestruction);
}

TEST(ThreadMessenger, ReleasingTwiceListsItOnce)
{
    auto messenger = std::make_shared<ZThreadMessenger>(static_cast<_ThreadWithMessageQueueQT*>(nullptr));
    // The manager is shared by all tests in the process and may already list messengers, so the
    // check is relative to this count.
    const int before = ZThreadMessengerManager::Instance().GetPendingCount();
    messenger->Release();
    messenger->Release();
    EXPECT_EQ(ZThreadMessengerManager::Instance().GetPendingCount(), before + 1);
    EXPECT_TRUE(messenger->IsReleased());
}

} // namespace
