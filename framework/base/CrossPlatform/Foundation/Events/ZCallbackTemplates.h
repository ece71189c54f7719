#pragma once

// The callback templates: each binds one member function of an owner object.
//   ZCallback0            calls owner->method()
//   ZCallback1            calls owner->method(arg) with the argument given at construction
//                         (a reference argument stays a reference)
//   ZCallback1V           keeps its own copy of the argument and passes a fresh copy each call
//   ZCallbackWithOutput1  calls owner->method(arg) with the argument given to Invoke

#include "Foundation/Events/ICallback.h"

#include <functional>
#include <type_traits>

namespace ZCallbackDetail {

// Identity shared by the templates: the owner and the member function.
template <class Derived, class O, class M> class BoundCallback : public ICallback
{
public:
    BoundCallback(O* owner, M method) : m_owner(owner), m_method(method) {}

    bool IsSameTarget(const void* owner, const ZMethodIdentity& method) const override
    {
        return owner == static_cast<const void*>(m_owner) && method == ZMethodIdentity::Of(m_method);
    }
    bool Equals(const ICallback& other) const override
    {
        return other.IsSameTarget(m_owner, ZMethodIdentity::Of(m_method));
    }
    ICallback* Clone() const override { return new Derived(static_cast<const Derived&>(*this)); }

protected:
    O* m_owner;
    M m_method;
};

} // namespace ZCallbackDetail

template <class O> class ZCallback0 : public ZCallbackDetail::BoundCallback<ZCallback0<O>, O, void (O::*)()>
{
public:
    using Method = void (O::*)();
    ZCallback0(O* owner, Method method)
        : ZCallbackDetail::BoundCallback<ZCallback0<O>, O, Method>(owner, method)
    {
    }
    void Invoke() override { std::invoke(this->m_method, this->m_owner); }
};

template <class O, class T>
class ZCallback1 : public ZCallbackDetail::BoundCallback<ZCallback1<O, T>, O, void (O::*)(T)>
{
public:
    using Method = void (O::*)(T);
    ZCallback1(O* owner, Method method, T argument)
        : ZCallbackDetail::BoundCallback<ZCallback1<O, T>, O, Method>(owner, method),
          m_argument(static_cast<T>(argument))
    {
    }
    void Invoke() override { std::invoke(this->m_method, this->m_owner, static_cast<T>(m_argument)); }

private:
    T m_argument;
};

template <class O, class T>
class ZCallback1V : public ZCallbackDetail::BoundCallback<ZCallback1V<O, T>, O, void (O::*)(T)>
{
    static_assert(!std::is_reference<T>::value, "ZCallback1V carries its argument by value");

public:
    using Method = void (O::*)(T);
    ZCallback1V(O* owner, Method method, const T& argument)
        : ZCallbackDetail::BoundCallback<ZCallback1V<O, T>, O, Method>(owner, method), m_argument(argument)
    {
    }
    void Invoke() override { std::invoke(this->m_method, this->m_owner, T(m_argument)); }

private:
    T m_argument;
};

template <class O, class T> class ZCallbackWithOutput1 : public ICallbackWithOutput<T>
{
public:
    using Method = void (O::*)(T);
    ZCallbackWithOutput1(O* owner, Method method) : m_owner(owner), m_method(method) {}

    void Invoke(T argument) override { (m_owner->*m_method)(static_cast<T>(argument)); }
    ICallbackWithOutput<T>* Clone() const override { return new ZCallbackWithOutput1(*this); }

private:
    O* m_owner;
    Method m_method;
};
