#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include "support/TestTimeScale.h"

// Runs the calling thread's event loop until the condition holds or the time
// is up (stretched by the machine's time scale); answers whether the
// condition held.
template <class Condition> bool WaitUntil(Condition condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(ScaledMs(timeoutMs));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a fixed time, to show that something does not happen.
inline void SpinEventLoop(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}
