#pragma once

#include "Foundation/Events/ZEventBase.h"
#include "Foundation/Events/ZTwoArgDelegate.h"

// An event whose handlers take (sender, arguments).
template <class S, class A> class ZTwoArgEventBase : public ZEventBase
{
public:
    void AddHandler(const ZTwoArgDelegateBase<S, A>& delegate) { ZEventBase::AddHandler(delegate); }
    void RemoveHandler(const ZTwoArgDelegateBase<S, A>& delegate) { ZEventBase::RemoveHandler(delegate); }

    // Calls every subscribed member function, in subscription order, on the
    // calling thread. A handler that throws ends the raise; the exception
    // passes out and the subscriptions stay as they are.
    void Raise(S sender, A args)
    {
        RaiseOverSnapshot([&](ZDelegateBase* delegate) {
            static_cast<ZTwoArgDelegateBase<S, A>*>(delegate)->Invoke(static_cast<S>(sender),
                                                                      static_cast<A>(args));
        });
    }

protected:
    ZTwoArgEventBase() = default;
    ~ZTwoArgEventBase() = default;
};
