/*
 * Keeps the done flag, its mutex and its condition in one shared block that the wakers co-own, so
 * a waker may outlive the BleWait object.
 */
#include "BleWait.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

struct BleWait::State
{
    QMutex mutex;
    QWaitCondition condition;
    bool done = false;
};

BleWait::BleWait() : m_state(std::make_shared<State>())
{
}

std::function<void()> BleWait::Waker() const
{
    std::shared_ptr<State> state = m_state;
    return [state]() {
        QMutexLocker lock(&state->mutex);
        state->done = true;
        state->condition.wakeAll();
    };
}

bool BleWait::Wait(int timeoutMs)
{
    // One deadline covers all rounds of the loop, so a spurious wake-up does not lengthen the
    // wait.
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_state->mutex);
    while (!m_state->done) {
        if (!m_state->condition.wait(&m_state->mutex, deadline))
            return m_state->done;
    }
    return true;
}
