#pragma once

#include "Foundation/Events/ZDelegateBase.h"
#include "Foundation/Events/ZEventHandlerHost.h"

// A delegate of a two-argument event (sender, arguments).
template <class S, class A> class ZTwoArgDelegateBase : public ZDelegateBase
{
public:
    using ZDelegateBase::ZDelegateBase;
    virtual ZTwoArgDelegateBase* Clone() const = 0;
    virtual void Invoke(S sender, A args) const = 0;
};

// Calls one member function of a receiver deriving from ZEventHandlerHost.
template <class R, class S, class A> class ZTwoArgDelegate : public ZTwoArgDelegateBase<S, A>
{
public:
    using Method = void (R::*)(S, A);

    ZTwoArgDelegate(R* receiver, Method method, const QString& name = ZDelegateBase::DefaultName())
        : ZTwoArgDelegateBase<S, A>(receiver, ZMethodIdentity::Of(method), name), m_receiver(receiver),
          m_method(method)
    {
    }

    ZTwoArgDelegate* Clone() const override { return new ZTwoArgDelegate(*this); }

    // The delegate may be unsubscribed (and deleted) by the call itself, so
    // nothing of it is touched once the member function has been entered.
    void Invoke(S sender, A args) const override
    {
        R* receiver = m_receiver;
        Method method = m_method;
        (receiver->*method)(static_cast<S>(sender), static_cast<A>(args));
    }

private:
    ZTwoArgDelegate(const ZTwoArgDelegate&) = default;

    R* m_receiver;
    Method m_method;
};
