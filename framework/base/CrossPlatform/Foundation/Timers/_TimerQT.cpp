/*
 * Runs the cloned callback straight from the timer event, under the mutex that the destructor also
 * takes before dropping the clone.
 */
#include "Foundation/Timers/_TimerQT.h"

#include "Foundation/Events/ICallback.h"

#include <QMutexLocker>
#include <QTimerEvent>

_TimerQT::_TimerQT(const ICallback& callback, bool singleShot) : m_callback(callback.Clone())
{
    setSingleShot(singleShot);
}

_TimerQT::~_TimerQT()
{
    QMutexLocker lock(&m_mutex);
    m_callback.reset();
}

void _TimerQT::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != timerId())
        return;
    // Stopped before the callback runs, so a handler that starts the timer again is not undone
    // afterwards.
    if (isSingleShot())
        stop();
    QMutexLocker lock(&m_mutex);
    if (m_callback)
        m_callback->Invoke();
}
