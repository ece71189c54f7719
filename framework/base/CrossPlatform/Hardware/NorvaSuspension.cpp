/*
 * Tracks a suspension, its deadline and the next keep-alive, and lets a polling thread wait until
 * woken. Begin arms the deadline; OnRescan, Resume or DisarmDeadline disarms it, and the
 * suspension still counts as running until Finish. The caller passes in the current time and acts
 * on the answers, as nothing is sent from here.
 */
#include "Hardware/NorvaSuspension.h"

#include <QMutexLocker>

NorvaSuspension::NorvaSuspension(qint64 keepAliveMs, qint64 suspendedKeepAliveMs)
    : m_keepAliveMs(keepAliveMs), m_suspendedKeepAliveMs(suspendedKeepAliveMs)
{
}

bool NorvaSuspension::IsSuspended() const
{
    QMutexLocker lock(&m_mutex);
    return m_suspended;
}

bool NorvaSuspension::IsDeadlineArmed() const
{
    QMutexLocker lock(&m_mutex);
    return m_deadlineArmed;
}

bool NorvaSuspension::Begin(qint64 now, qint64 durationMs)
{
    QMutexLocker lock(&m_mutex);
    m_suspended = true;
    m_deadlineArmed = true;
    m_deadline = now + durationMs;
    // Makes the keep-alive due now, so the call below answers true and sets the time of the next
    // one.
    m_nextKeepAlive = now;
    return TakeKeepAlive(now);
}

NorvaSuspension::Step NorvaSuspension::OnRescan(qint64 now)
{
    QMutexLocker lock(&m_mutex);
    Step step;
    // Disarming comes before the keep-alive check, so the step that reports the end asks for no
    // keep-alive.
    if (m_suspended && m_deadlineArmed && now > m_deadline)
        step.ended = Disarm();
    step.keepAlive = TakeKeepAlive(now);
    return step;
}

bool NorvaSuspension::Resume(qint64 now)
{
    QMutexLocker lock(&m_mutex);
    m_nextKeepAlive = now + m_keepAliveMs;
    return Disarm();
}

bool NorvaSuspension::DisarmDeadline()
{
    QMutexLocker lock(&m_mutex);
    return Disarm();
}

void NorvaSuspension::Finish()
{
    QMutexLocker lock(&m_mutex);
    m_suspended = false;
    m_condition.wakeAll();
}

void NorvaSuspension::WaitIdle(int ms, const std::atomic<bool>& stop, bool whileSuspended)
{
    QMutexLocker lock(&m_mutex);
    // Checked under the mutex that WakeOne holds while it runs its action, so a stop set there
    // cannot slip in between this check and the wait.
    if (stop || (whileSuspended && !m_suspended))
        return;
    if (ms < 0)
        m_condition.wait(&m_mutex);
    else
        m_condition.wait(&m_mutex, static_cast<unsigned long>(ms));
}

void NorvaSuspension::WakeOne(const std::function<void()>& underLock)
{
    QMutexLocker lock(&m_mutex);
    if (underLock)
        underLock();
    m_condition.wakeOne();
}

// The caller must hold the mutex. The next time is counted from now, not from the missed due time,
// so a late poll does not cause a burst of keep-alives.
bool NorvaSuspension::TakeKeepAlive(qint64 now)
{
    if (now < m_nextKeepAlive)
        return false;
    if (m_suspended) {
        // A suspension that ended by itself keeps quiet until resumed.
        if (!m_deadlineArmed)
            return false;
        m_nextKeepAlive = now + m_suspendedKeepAliveMs;
    } else {
        m_nextKeepAlive = now + m_keepAliveMs;
    }
    return true;
}

// The caller must hold the mutex. Only the first call after Begin answers true, so the end of a
// suspension is reported once.
bool NorvaSuspension::Disarm()
{
    if (!m_deadlineArmed)
        return false;
    m_deadlineArmed = false;
    m_deadline = 0;
    return true;
}
