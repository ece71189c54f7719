#pragma once

#include "Foundation/Events/ICallback.h"
#include "Foundation/Events/ZCallback.h"
#include "Foundation/Events/ZCallbackTemplates.h"
#include "Foundation/Threads/ZThreadMessenger.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <type_traits>

// The callback through which a worker thread hands its result to the thread
// that created the callback. Invoke returns at once: the result is posted to
// the creating thread's message queue and reaches the receiver there, unless
// the callback has been destroyed meanwhile, in which case it is dropped.
// Without a queue on the creating thread, the receiver is called directly on
// the worker thread.
//
// T is a ZThreadCompletionArgs-derived type, by value (a copy is posted) or
// by reference (the reference is posted; the receiver must not read it).
template <class T> class ZThreadCompletionCallback : public ICallbackWithOutput<T>
{
public:
    template <class R>
    ZThreadCompletionCallback(R* receiver, void (R::*method)(T))
        : m_target(new ZCallbackWithOutput1<R, T>(receiver, method)),
          m_messenger(ZThreadMessenger::CreateForCurrentThread())
    {
    }

    ~ZThreadCompletionCallback() override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_target.reset();
        }
        m_messenger->Release();
    }

    ZThreadCompletionCallback(const ZThreadCompletionCallback&) = delete;
    ZThreadCompletionCallback& operator=(const ZThreadCompletionCallback&) = delete;

    // Worker thread.
    void Invoke(T argument) override
    {
        if (m_messenger->HasTargetQueue()) {
            using Carrier =
                std::conditional_t<std::is_reference<T>::value, ZCallback1<ZThreadCompletionCallback, T>,
                                   ZCallback1V<ZThreadCompletionCallback, T>>;
            m_messenger->Post(ZCallback(
                new Carrier(this, &ZThreadCompletionCallback::RunOnTarget, static_cast<T>(argument))));
            return;
        }
        RunOnTarget(static_cast<T>(argument));
    }

    // A new completion callback with a clone of the target and a messenger of
    // its own on the same queue.
    ZThreadCompletionCallback* Clone() const override
    {
        QMutexLocker lock(&m_mutex);
        return new ZThreadCompletionCallback(
            m_target ? m_target->Clone() : nullptr,
            std::make_shared<ZThreadMessenger>(m_messenger->GetTargetLink()));
    }

private:
    ZThreadCompletionCallback(ICallbackWithOutput<T>* target, std::shared_ptr<ZThreadMessenger> messenger)
        : m_target(target), m_messenger(std::move(messenger))
    {
    }

    // Creating thread (or the worker, without a queue).
    void RunOnTarget(T argument)
    {
        QMutexLocker lock(&m_mutex);
        if (m_target)
            m_target->Invoke(static_cast<T>(argument));
    }

    mutable QMutex m_mutex;
    std::unique_ptr<ICallbackWithOutput<T>> m_target;
    std::shared_ptr<ZThreadMessenger> m_messenger;
};
