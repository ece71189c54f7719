#pragma once

#include "Foundation/Events/ZEventArgs.h"
#include "Foundation/Events/ZOneArgEventBase.h"
#include "Foundation/Events/ZTwoArgEventBase.h"

#include <type_traits>

// The type that classes declare their event members with:
//   ZEvent<ZTimer&, ZTimerElapsedEventArgs&> Elapsed;      // (sender, arguments)
//   ZEvent<ZData::IDataSource&> SourceChanged;              // one argument
template <class First, class Second = ZNullTypelist> class ZEvent : public ZTwoArgEventBase<First, Second>
{
public:
    ZEvent() = default;
};

template <class First> class ZEvent<First, ZNullTypelist> : public ZOneArgEventBase<First>
{
public:
    ZEvent() = default;
};

// Builds the delegate for a receiver and one of its member functions:
//   timer.Elapsed.AddHandler(MakeDelegate(this, &Poller::OnElapsed));
template <class R, class C, class S, class A>
ZTwoArgDelegate<C, S, A> MakeDelegate(R* receiver, void (C::*method)(S, A),
                                      const QString& name = ZDelegateBase::DefaultName())
{
    static_assert(std::is_base_of<C, R>::value, "the member function must belong to the receiver");
    return ZTwoArgDelegate<C, S, A>(static_cast<C*>(receiver), method, name);
}

template <class R, class C, class T>
ZOneArgDelegate<C, T> MakeDelegate(R* receiver, void (C::*method)(T),
                                   const QString& name = ZDelegateBase::DefaultName())
{
    static_assert(std::is_base_of<C, R>::value, "the member function must belong to the receiver");
    return ZOneArgDelegate<C, T>(static_cast<C*>(receiver), method, name);
}

// Subscribes the delegate to the event or takes it off, so that one list of
// subscriptions serves both ways and leaving undoes the whole of joining:
//   const auto bind = [&](auto& event, auto handler) {
//       SetSubscribed(event, MakeDelegate(this, handler), subscribe);
//   };
template <class Event, class Delegate>
void SetSubscribed(Event& event, const Delegate& delegate, bool subscribed)
{
    if (subscribed)
        event.AddHandler(delegate);
    else
        event.RemoveHandler(delegate);
}
