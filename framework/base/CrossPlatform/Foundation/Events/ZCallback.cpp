/*
 * Guards one owned callback with a mutex that stays held while the callback runs. Copies are made
 * by cloning under the source's mutex.
 */
#include "Foundation/Events/ZCallback.h"

#include <QMutexLocker>

ZCallback::ZCallback(ICallback* callback) : m_callback(callback) {}

ZCallback::ZCallback(const ZCallback& other) : m_callback(other.CloneCallback()) {}

ZCallback& ZCallback::operator=(const ZCallback& other)
{
    // The clone is complete before Replace locks this holder, so the two mutexes are not held
    // together.
    if (this != &other)
        Replace(other.CloneCallback());
    return *this;
}

ZCallback::~ZCallback()
{
    QMutexLocker lock(&m_mutex);
    m_callback.reset();
}

void ZCallback::Replace(ICallback* callback)
{
    std::unique_ptr<ICallback> old;
    QMutexLocker lock(&m_mutex);
    old = std::move(m_callback);
    m_callback.reset(callback);
    old.reset();
}

void ZCallback::Invoke()
{
    // The mutex is not recursive, so the callback must not use this holder.
    QMutexLocker lock(&m_mutex);
    if (m_callback)
        m_callback->Invoke();
}

bool ZCallback::HasCallback() const
{
    QMutexLocker lock(&m_mutex);
    return m_callback != nullptr;
}

ICallback* ZCallback::CloneCallback() const
{
    QMutexLocker lock(&m_mutex);
    return m_callback ? m_callback->Clone() : nullptr;
}
