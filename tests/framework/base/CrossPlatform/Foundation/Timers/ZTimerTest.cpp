/*
 * Runs timers on a real event loop and records the sender, id, thread and active state of each
 * Elapsed event. A test subscribes the listener, starts the timer and waits with WaitUntil, which
 * lets the loop deliver events. Some then spin the loop longer to show that nothing more arrives.
 */
#include "Foundation/Timers/ZTimer.h"
#include "Foundation/Events/ZEvents.h"

#include "support/WaitUntil.h"
#include "support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace {

class TimerListener : public ZEventHandlerHost
{
public:
    void OnElapsed(ZTimer& timer, ZTimerElapsedEventArgs& args)
    {
        senders.push_back(&timer);
        ids.push_back(args.GetTimerId());
        threads.push_back(QThread::currentThread());
        // Sampled inside the handler, because the state during the event is what the tests check.
        wasActive.push_back(timer.IsActive());
        // Stops the timer from within its own event. With stopAfter at 3 the third call does it; 0
        // leaves the timer running.
        if (stopAfter > 0 && static_cast<int>(ids.size()) == stopAfter)
            timer.Stop();
    }

    std::vector<ZTimer*> senders;
    std::vector<int> ids;
    std::vector<QThread*> threads;
    std::vector<bool> wasActive;
    int stopAfter = 0;
};

TEST(Timer, SingleShotFiresOnceStoppedWithIdMinusOne)
{
    ZTimer timer(ZTimer::SingleShot);
    TimerListener listener;
    timer.Elapsed.AddHandler(MakeDelegate(&listener, &TimerListener::OnElapsed));
    timer.SetInterval(30);
    QElapsedTimer clock;
    clock.start();
    timer.Start();
    ASSERT_TRUE(WaitUntil([&] { return !listener.ids.empty(); }));
    // Allows 5 ms less than the interval, for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 25);
    // Lasts more than three intervals of 30 ms, so a timer that repeated would be caught.
    SpinEventLoop(100);
    ASSERT_EQ(listener.ids.size(), 1u);
    EXPECT_EQ(listener.ids[0], -1);
    EXPECT_FALSE(listener.wasActive[0]) << "a single-shot timer is stopped before Elapsed is raised";
    EXPECT_EQ(listener.senders[0], &timer);
    EXPECT_FALSE(timer.IsActive());
}

TEST(Timer, RepeatingTimerFiresEachIntervalWithItsId)
{
    ZTimer timer;
    TimerListener listener;
    listener.stopAfter = 3;
    timer.Elapsed.AddHandler(MakeDelegate(&listener, &TimerListener::OnElapsed));
    timer.SetInterval(5);
    timer.Start();
    ASSERT_TRUE(WaitUntil([&] { return listener.ids.size() >= 3; }));
    // Covers eight intervals of 5 ms, so a timer that ignored the Stop in its handler would push
    // the count past 3.
    SpinEventLoop(40);
    EXPECT_EQ(listener.ids.size(), 3u);
    for (int id : listener.ids)
        EXPECT_GE(id, 0);
    // Holds for the third event as well, since the listener records the state before it calls
    // Stop.
    for (bool active : listener.wasActive)
        EXPECT_TRUE(active);
}

TEST(Timer, KeepsFiringWithNobodySubscribed)
{
    ZTimer timer;
    TimerListener listener;
    timer.Elapsed.AddHandler(MakeDelegate(&listener, &TimerListener::OnElapsed));
    timer.Start(5);
    ASSERT_TRUE(WaitUntil([&] { return !listener.ids.empty(); }));
    timer.Elapsed.RemoveHandler(MakeDelegate(&listener, &TimerListener::OnElapsed));
    // Losing its last handler must not stop the timer.
    EXPECT_TRUE(timer.IsActive());
}

TEST(Timer, ElapsedIsRaisedOnTheThreadThatCreatedTheTimer)
{
    std::atomic<bool> fired{false};
    std::atomic<QThread*> raisedOn{nullptr};
    // The timer is created, started and waited for inside the lambda, so it belongs to this worker
    // and the worker's own loop delivers its event.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        ZTimer timer(ZTimer::SingleShot);
        TimerListener listener;
        timer.Elapsed.AddHandler(MakeDelegate(&listener, &TimerListener::OnElapsed));
        timer.Start(5);
        // On failure this returns from the lambda alone. fired then stays false, which the check
        // after the join reports.
        ASSERT_TRUE(WaitUntil([&] { return !listener.threads.empty(); }));
        raisedOn = listener.threads[0];
        fired = true;
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(ScaledMs(5000)));
    EXPECT_TRUE(fired.load());
    EXPECT_EQ(raisedOn.load(), thread.get());
}

TEST(Timer, DestroyingARunningTimerRaisesNothingMore)
{
    // Outlives the timer, so that late events would still be recorded and its registrations can be
    // counted afterwards.
    TimerListener listener;
    {
        ZTimer timer;
        timer.Elapsed.AddHandler(MakeDelegate(&listener, &TimerListener::OnElapsed));
        timer.Start(1);
        ASSERT_TRUE(WaitUntil([&] { return !listener.ids.empty(); }));
    }
    const size_t seen = listener.ids.size();
    SpinEventLoop(20);
    EXPECT_EQ(listener.ids.size(), seen);
    // Destroying the timer must also remove the listener's registration, although RemoveHandler
    // was not called.
    EXPECT_EQ(listener.GetRegisteredEventCount(), 0);
}

} // namespace
