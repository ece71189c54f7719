#pragma once

#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

#include <atomic>
#include <functional>

// The hardware manager's suspension (while the computer sleeps) and the
// keep-alive its devices need: whether a suspension runs, when it ends by
// itself, when the next keep-alive is due, and the condition the polling
// thread idles on, which a resumption or a stop request cuts short. Times are
// milliseconds on the manager's monotonic clock (64-bit: no wrap in the life
// of the program).
//
// Threads: any. One mutex guards the fields and the idle waits; nothing is
// called out under it except the action handed to WakeOne.
class NorvaSuspension
{
public:
    // keepAliveMs: between keep-alives while running; suspendedKeepAliveMs:
    // between keep-alives during a suspension that has not yet ended by itself.
    NorvaSuspension(qint64 keepAliveMs, qint64 suspendedKeepAliveMs);
    NorvaSuspension(const NorvaSuspension&) = delete;
    NorvaSuspension& operator=(const NorvaSuspension&) = delete;

    bool IsSuspended() const;
    // A suspension runs and will end by itself at its deadline.
    bool IsDeadlineArmed() const;

    // Begins a suspension of durationMs at now; a keep-alive is due at once
    // (the answer: true, send it).
    bool Begin(qint64 now, qint64 durationMs);
    // The rescan's step: ended tells that a suspension's deadline has passed
    // (the deadline is disarmed; the suspension itself goes on until
    // Finish), keepAlive that the devices are due a keep-alive now.
    struct Step
    {
        bool ended = false;
        bool keepAlive = false;
    };
    Step OnRescan(qint64 now);
    // The user resumes: the next keep-alive after the running interval; true
    // when the deadline was still armed (the suspension ends now).
    bool Resume(qint64 now);
    // Disarms the deadline; true when it was armed.
    bool DisarmDeadline();
    // The suspension is over: waiters wake.
    void Finish();

    // The polling thread's pause: waits for at most ms (negative: until
    // woken), unless stop is set or, with whileSuspended, no suspension runs.
    void WaitIdle(int ms, const std::atomic<bool>& stop, bool whileSuspended);
    // Runs the action under the lock (a stop request the waiter checks) and
    // wakes one waiter.
    void WakeOne(const std::function<void()>& underLock);

private:
    bool TakeKeepAlive(qint64 now);
    bool Disarm();

    const qint64 m_keepAliveMs;
    const qint64 m_suspendedKeepAliveMs;
    mutable QMutex m_mutex;
    QWaitCondition m_condition;
    bool m_suspended = false;
    bool m_deadlineArmed = false;
    qint64 m_deadline = 0;
    qint64 m_nextKeepAlive = 0;
};
