/*
 * Exercises events that call member functions of subscribed receivers, and the bookkeeping that
 * ties the two together. An event lists its delegates in order of subscription, and a receiver
 * derived from ZEventHandlerHost knows the events it is registered with, so either side may be
 * destroyed first. The receivers log to one shared journal, and its contents prove which handlers
 * ran and in what order. Many tests change the subscriptions, or destroy a receiver, from inside a
 * handler while the raise is still running.
 */
#include "Foundation/Events/ZEvents.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

class Source;

class NumberEventArgs : public ZEventArgs
{
public:
    explicit NumberEventArgs(int n) : value(n) {}
    int value;
};

// The raising side: one two-argument and one one-argument event.
class Source
{
public:
    ZEvent<Source&, NumberEventArgs&> Changed;
    ZEvent<int> Ticked;

    // The arguments live on this stack frame and are passed by reference, so a handler must not
    // keep them after it returns.
    void RaiseChanged(int n)
    {
        NumberEventArgs args(n);
        Changed.Raise(*this, args);
    }
};

// A receiver that logs its calls into a shared journal and can run an
// action from inside a handler.
class Receiver : public ZEventHandlerHost
{
public:
    Receiver(QString name, QStringList* journal) : m_name(std::move(name)), m_journal(journal) {}

    void OnChanged(Source&, NumberEventArgs& args)
    {
        // Logged before the action runs, so the entry is there even if the action throws. Receiver
        // a with value 1 logs "a1".
        m_journal->append(m_name + QString::number(args.value));
        if (onChanged)
            onChanged();
    }
    // The extra "b" marks the second method: receiver a with value 1 logs "ab1".
    void OnChangedAgain(Source&, NumberEventArgs& args)
    {
        m_journal->append(m_name + "b" + QString::number(args.value));
    }
    void OnTicked(int n) { m_journal->append(m_name + "t" + QString::number(n)); }

    // Action for OnChanged to run after logging; while it is empty, the handler just logs.
    std::function<void()> onChanged;

private:
    QString m_name;
    // Not owned: the list must outlive the receiver.
    QStringList* m_journal;
};

class EventTest : public ::testing::Test
{
protected:
    // Both members outlive the receivers that a test body declares as locals, so in most tests the
    // receivers go first and have to take themselves off the event.
    QStringList journal;
    Source source;
};

TEST_F(EventTest, SubscribingTwiceCallsOncePerRaiseInSubscriptionOrder)
{
    Receiver a("a", &journal), b("b", &journal);
    source.Changed.AddHandler(MakeDelegate(&b, &Receiver::OnChanged));
    source.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChanged));
    // Object and method decide whether two delegates are the same, not the name. This one is a
    // duplicate, so b stays in first place and is called once per raise.
    source.Changed.AddHandler(MakeDelegate(&b, &Receiver::OnChanged, QStringLiteral("another name")));
    source.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChangedAgain));

    source.RaiseChanged(1);
    source.RaiseChanged(2);

    EXPECT_EQ(journal, QStringList({"b1", "a1", "ab1", "b2", "a2", "ab2"}));
    EXPECT_EQ(source.Changed.GetHandlerCount(), 3);
}

TEST_F(EventTest, OneArgumentEventCallsItsHandlers)
{
    Receiver a("a", &journal);
    source.Ticked.AddHandler(MakeDelegate(&a, &Receiver::OnTicked));
    source.Ticked.Raise(7);
    // A freshly made delegate for the same object and method is enough to remove the earlier one;
    // callers need not keep the original.
    source.Ticked.RemoveHandler(MakeDelegate(&a, &Receiver::OnTicked));
    source.Ticked.Raise(8);
    EXPECT_EQ(journal, QStringList({"at7"}));
}

TEST_F(EventTest, RemovingOneOfTwoMethodsKeepsTheEventRegistered)
{
    Receiver a("a", &journal);
    source.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChanged));
    source.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChangedAgain));
    source.Changed.RemoveHandler(MakeDelegate(&a, &Receiver::OnChanged));
    // Registration is held per event, not per method: it has to last until the last delegate of
    // this receiver is gone.
    EXPECT_TRUE(a.IsRegistered(&source.Changed));
    source.Changed.RemoveHandler(MakeDelegate(&a, &Receiver::OnChangedAgain));
    EXPECT_FALSE(a.IsRegistered(&source.Changed));
    source.Changed.RemoveHandler(MakeDelegate(&a, &Receiver::OnChanged)); // not subscribed: nothing happens
    EXPECT_EQ(source.Changed.GetHandlerCount(), 0);
}

TEST_F(EventTest, HandlerRemovingALaterDelegateStopsItsCallInThisRaise)
{
    Receiver a("a", &journal), b("b", &journal), c("c", &journal);
    source.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChanged));
    source.Changed.AddHandler(MakeDelegate(&b, &Receiver::OnChanged));
    source.Changed.AddHandler(MakeDelegate(&c, &Receiver::OnChanged));
    // Runs in the middle of the raise, when a has been called and c has not. Both removals change
    // the list that is being walked, without upsetting the walk.
    b.onChanged = [&] {
        source.Changed.RemoveHandler(MakeDelegate(&c, &Receiver::OnChanged)); // later: skipped
        source.Changed.RemoveHandler(MakeDelegate(&a, &Receiver::OnChanged)); // earlier: already called
    };
    source.RaiseChanged(1);
    EXPECT_EQ(journal, QStringList({"a1", "b1"}));
}

TEST_F(EventTest, DelegateAddedDuringRaiseIsCalledFromTheNextRaise)
{
    Receiver a("a", &journal), b("b", &journal);
    source.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChanged));
    // Runs again in the second raise, where b is already subscribed. That second AddHandler is a
    // duplicate, so b is logged just once.
    a.onChanged = [&] { source.Changed.AddHandler(MakeDelegate(&b, &Receiver::OnChanged)); };
    source.RaiseChanged(1);
    source.RaiseChanged(2);
    EXPECT_EQ(journal, QStringList({"a1", "a2", "b2"}));
}

TEST_F(EventTest, ReplacingARemovedDelegateDuringRaiseDoesNotCallTheNewOne)
{
    // The new subscription may land in the storage the removed one freed: it
    // must still count as added during the raise.
    Receiver a("a", &journal), b("b", &journal), c("c", &journal);
    source.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChanged));
    source.Changed.AddHandler(MakeDelegate(&b, &Receiver::OnChanged));
    // Taking b off and putting it back makes it a new subscription, so neither b nor c is called
    // in this raise although b was on the list when it began.
    a.onChanged = [&] {
        source.Changed.RemoveHandler(MakeDelegate(&b, &Receiver::OnChanged));
        source.Changed.AddHandler(MakeDelegate(&c, &Receiver::OnChanged));
        source.Changed.AddHandler(MakeDelegate(&b, &Receiver::OnChanged));
    };
    source.RaiseChanged(1);
    EXPECT_EQ(journal, QStringList({"a1"}));
}

TEST_F(EventTest, HandlerMayRemoveItsOwnSubscription)
{
    Receiver a("a", &journal), b("b", &journal);
    source.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChanged));
    source.Changed.AddHandler(MakeDelegate(&b, &Receiver::OnChanged));
    // With the first entry gone during its own call, b moves up one place; it must still be called
    // in the same raise.
    a.onChanged = [&] { source.Changed.RemoveHandler(MakeDelegate(&a, &Receiver::OnChanged)); };
    source.RaiseChanged(1);
    source.RaiseChanged(2);
    EXPECT_EQ(journal, QStringList({"a1", "b1", "b2"}));
}

TEST_F(EventTest, HandlerMayDestroyAReceiverSubscribedLater)
{
    Receiver a("a", &journal);
    auto b = std::make_unique<Receiver>("b", &journal);
    Source other;
    source.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChanged));
    source.Changed.AddHandler(MakeDelegate(b.get(), &Receiver::OnChanged));
    other.Changed.AddHandler(MakeDelegate(b.get(), &Receiver::OnChanged));
    // Destroys b during the raise, before its turn. Its destruction has to clear it from both
    // events, or the raise would go on to call a dead object.
    a.onChanged = [&] { b.reset(); };
    source.RaiseChanged(1);
    other.RaiseChanged(2);
    EXPECT_EQ(journal, QStringList({"a1"}));
    EXPECT_EQ(other.Changed.GetHandlerCount(), 0);
}

TEST_F(EventTest, DestroyingAReceiverRemovesItFromEveryEventKeepingOthersInOrder)
{
    Receiver a("a", &journal), c("c", &journal);
    Source other;
    {
        Receiver b("b", &journal);
        // b sits between a and c with two neighbouring delegates, so its removal must take out
        // both and leave a ahead of c.
        for (Source* s : {&source, &other}) {
            s->Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChanged));
            s->Changed.AddHandler(MakeDelegate(&b, &Receiver::OnChanged));
            s->Changed.AddHandler(MakeDelegate(&b, &Receiver::OnChangedAgain));
            s->Changed.AddHandler(MakeDelegate(&c, &Receiver::OnChanged));
        }
        source.Ticked.AddHandler(MakeDelegate(&b, &Receiver::OnTicked));
        // Counts events, not delegates: b has five delegates spread over three events.
        EXPECT_EQ(b.GetRegisteredEventCount(), 3);
    }
    source.RaiseChanged(1);
    other.RaiseChanged(2);
    source.Ticked.Raise(3);
    EXPECT_EQ(journal, QStringList({"a1", "c1", "a2", "c2"}));
    EXPECT_EQ(source.Ticked.GetHandlerCount(), 0);
}

TEST_F(EventTest, DestroyingAnEventUnregistersItFromEveryReceiver)
{
    Receiver a("a", &journal), b("b", &journal);
    {
        // Destroyed at the closing brace with its handlers still subscribed, so the event has to
        // strike itself from the records of both receivers.
        Source shortLived;
        shortLived.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChanged));
        shortLived.Changed.AddHandler(MakeDelegate(&b, &Receiver::OnChanged));
        source.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChanged));
        EXPECT_TRUE(a.IsRegistered(&shortLived.Changed));
    }
    // Of the two events a had subscribed to, the one in the fixture is still alive.
    EXPECT_EQ(a.GetRegisteredEventCount(), 1);
    EXPECT_EQ(b.GetRegisteredEventCount(), 0);
    source.RaiseChanged(4);
    EXPECT_EQ(journal, QStringList({"a4"}));
    // a and b are destroyed after the event: neither touches the freed event.
}

TEST_F(EventTest, RemoveAllHandlersEmptiesEventAndRegistries)
{
    Receiver a("a", &journal), b("b", &journal);
    source.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChanged));
    source.Changed.AddHandler(MakeDelegate(&b, &Receiver::OnChanged));
    // Has to clear both sides, the event's list and the record each receiver keeps of it.
    source.Changed.RemoveAllHandlers();
    source.RaiseChanged(1);
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_EQ(a.GetRegisteredEventCount(), 0);
    EXPECT_EQ(b.GetRegisteredEventCount(), 0);
}

TEST_F(EventTest, ThrowingHandlerEndsTheRaiseAndKeepsSubscriptions)
{
    Receiver a("a", &journal), b("b", &journal);
    source.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChanged));
    source.Changed.AddHandler(MakeDelegate(&b, &Receiver::OnChanged));
    // The exception passes out through Raise to the caller, so b is not reached in this raise.
    a.onChanged = [] { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(source.RaiseChanged(1), std::runtime_error);
    EXPECT_EQ(journal, QStringList({"a1"}));
    // With the action gone, the second raise runs to the end and shows that the event is still
    // usable after the exception.
    a.onChanged = nullptr;
    source.RaiseChanged(2);
    EXPECT_EQ(journal, QStringList({"a1", "a2", "b2"}));
}

TEST_F(EventTest, CopiedReceiverStartsWithoutSubscriptions)
{
    Receiver a("a", &journal);
    source.Changed.AddHandler(MakeDelegate(&a, &Receiver::OnChanged));
    {
        // The copy shares the name and the journal but has no registrations of its own. Its
        // destruction must leave the subscription of a in place.
        Receiver copy(a);
        EXPECT_EQ(copy.GetRegisteredEventCount(), 0);
    }
    source.RaiseChanged(1);
    EXPECT_EQ(journal, QStringList({"a1"}));
}

// A receiver with two bases, so its host part sits at an offset.
class Mixin
{
public:
    virtual ~Mixin() = default;
    // Gives this base some size of its own, which pushes the base that follows it further into the
    // object.
    int padding[3] = {};
};

// A pointer to the whole object and a pointer to its ZEventHandlerHost part hold different
// addresses, so code that mixes the two up would call or unregister the wrong one.
class OffsetReceiver : public Mixin, public ZEventHandlerHost
{
public:
    int calls = 0;
    void OnTicked(int n) { calls += n; }
    // The factor 100 keeps these calls apart from those of OnTicked in the one sum.
    virtual void OnVirtual(int n) { calls += 100 * n; }
};

TEST_F(EventTest, ReceiverWithHostAtAnOffsetAndVirtualHandlers)
{
    auto r = std::make_unique<OffsetReceiver>();
    source.Ticked.AddHandler(MakeDelegate(r.get(), &OffsetReceiver::OnTicked));
    source.Ticked.AddHandler(MakeDelegate(r.get(), &OffsetReceiver::OnVirtual));
    // Must be recognised as a duplicate for a virtual method too: raising 2 gives 2 + 200 = 202,
    // while a second virtual call would make it 402.
    source.Ticked.AddHandler(MakeDelegate(r.get(), &OffsetReceiver::OnVirtual));
    source.Ticked.Raise(2);
    EXPECT_EQ(r->calls, 202);
    r.reset();
    EXPECT_EQ(source.Ticked.GetHandlerCount(), 0);
}

} // namespace
