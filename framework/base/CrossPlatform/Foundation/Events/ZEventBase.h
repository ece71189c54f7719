#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

class ZDelegateBase;
class ZEventHandlerHost;

// The subscription list shared by both event kinds. An event owns a clone of
// each subscribed delegate, at most one per target, in subscription order.
// Events are members of the objects that raise them and are touched by one
// thread at a time; nothing here locks.
class ZEventBase
{
public:
    ZEventBase(const ZEventBase&) = delete;
    ZEventBase& operator=(const ZEventBase&) = delete;

    // Subscribes a clone of the delegate unless its target is already subscribed.
    void AddHandler(const ZDelegateBase& delegate);
    // Removes the subscription with the delegate's target, if there is one.
    void RemoveHandler(const ZDelegateBase& delegate);
    void RemoveAllHandlers();
    // Drops every subscription of one receiver; called by the receiver's destructor.
    virtual void RemoveHandlersOfHost(ZEventHandlerHost* host);

    int GetHandlerCount() const { return static_cast<int>(m_entries.size()); }

protected:
    ZEventBase();
    // Not virtual: events are never deleted through this base.
    ~ZEventBase();

    // One subscription. The serial number is unique within this event and
    // grows with each subscription, so the list stays sorted by it; a raise
    // recognises "still subscribed" by the serial, never by an address that
    // a later subscription could reuse.
    struct Entry
    {
        std::unique_ptr<ZDelegateBase> delegate;
        quint64 serial;
    };

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    // The live delegate with this serial, or null when it was unsubscribed.
    ZDelegateBase* FindLive(quint64 serial) const;

    // Calls invoke(delegate) for each delegate subscribed when the raise
    // began and still subscribed at its turn.
    template <class F> void RaiseOverSnapshot(F&& invoke);

private:
    std::vector<Entry>::iterator FindDelegate(const ZDelegateBase& delegate);
    bool HasOtherDelegateOf(ZEventHandlerHost* host) const;

    std::vector<Entry> m_entries;
    quint64 m_nextSerial = 0;
};

#include <QVarLengthArray>

template <class F> void ZEventBase::RaiseOverSnapshot(F&& invoke)
{
    if (m_entries.empty())
        return;
    QVarLengthArray<quint64, 16> snapshot;
    snapshot.reserve(static_cast<int>(m_entries.size()));
    for (const Entry& entry : m_entries)
        snapshot.append(entry.serial);
    for (quint64 serial : snapshot) {
        if (ZDelegateBase* delegate = FindLive(serial))
            invoke(delegate);
    }
}
