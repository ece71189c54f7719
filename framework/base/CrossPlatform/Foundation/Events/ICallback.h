#pragma once

#include "Foundation/Events/ZMethodIdentity.h"

// A piece of work bound to an owner object and one of its member functions,
// to be run later, usually on another thread's message queue.
class ICallback
{
public:
    virtual ~ICallback() = default;
    virtual void Invoke() = 0;
    // A new equal callback, owned by the caller.
    virtual ICallback* Clone() const = 0;
    virtual bool IsSameTarget(const void* owner, const ZMethodIdentity& method) const = 0;
    // True when the other callback has the same owner and member function.
    virtual bool Equals(const ICallback& other) const = 0;
};

// A callback that receives its argument when it is invoked.
template <class T> class ICallbackWithOutput
{
public:
    virtual ~ICallbackWithOutput() = default;
    virtual void Invoke(T argument) = 0;
    virtual ICallbackWithOutput* Clone() const = 0;
};
