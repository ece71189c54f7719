/*
 * Runs or discards one posted callback under a mutex, so deleting it waits until a run in progress
 * has ended.
 */
#include "Foundation/Threads/CallbackEvent.h"

#include "Foundation/Events/ICallback.h"

#include <QMutexLocker>

CallbackEvent::CallbackEvent(ICallback* callback) : QEvent(kType), m_callback(callback) {}

CallbackEvent::~CallbackEvent()
{
    QMutexLocker lock(&m_mutex);
    m_callback.reset();
}

void CallbackEvent::Run()
{
    QMutexLocker lock(&m_mutex);
    if (m_callback)
        m_callback->Invoke();
}
