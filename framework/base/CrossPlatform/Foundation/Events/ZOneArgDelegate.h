#pragma once

#include "Foundation/Events/ZDelegateBase.h"
#include "Foundation/Events/ZEventHandlerHost.h"

// A delegate of a one-argument event.
template <class T> class ZOneArgDelegateBase : public ZDelegateBase
{
public:
    using ZDelegateBase::ZDelegateBase;
    virtual ZOneArgDelegateBase* Clone() const = 0;
    virtual void Invoke(T argument) const = 0;
};

// Calls one member function of a receiver deriving from ZEventHandlerHost.
template <class R, class T> class ZOneArgDelegate : public ZOneArgDelegateBase<T>
{
public:
    using Method = void (R::*)(T);

    ZOneArgDelegate(R* receiver, Method method, const QString& name = ZDelegateBase::DefaultName())
        : ZOneArgDelegateBase<T>(receiver, ZMethodIdentity::Of(method), name), m_receiver(receiver),
          m_method(method)
    {
    }

    ZOneArgDelegate* Clone() const override { return new ZOneArgDelegate(*this); }

    // See ZTwoArgDelegate::Invoke: nothing of the delegate is touched after the call.
    void Invoke(T argument) const override
    {
        R* receiver = m_receiver;
        Method method = m_method;
        (receiver->*method)(static_cast<T>(argument));
    }

private:
    ZOneArgDelegate(const ZOneArgDelegate&) = default;

    R* m_receiver;
    Method m_method;
};
