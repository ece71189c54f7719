#pragma once

#include "Foundation/Events/ZEventBase.h"
#include "Foundation/Events/ZOneArgDelegate.h"

// An event whose handlers take one argument.
template <class T> class ZOneArgEventBase : public ZEventBase
{
public:
    virtual ~ZOneArgEventBase() = default;

    void AddHandler(const ZOneArgDelegateBase<T>& delegate) { ZEventBase::AddHandler(delegate); }
    void RemoveHandler(const ZOneArgDelegateBase<T>& delegate) { ZEventBase::RemoveHandler(delegate); }

    // Calls every subscribed member function, in subscription order, on the
    // calling thread; see ZTwoArgEventBase::Raise.
    void Raise(T argument)
    {
        RaiseOverSnapshot([&](ZDelegateBase* delegate) {
            static_cast<ZOneArgDelegateBase<T>*>(delegate)->Invoke(static_cast<T>(argument));
        });
    }

protected:
    ZOneArgEventBase() = default;
};
