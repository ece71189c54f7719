/*
 * Keeps an event's list of delegate clones and the receivers' registries in step with it. Adding
 * registers the event with the receiver, and removing a receiver's last delegate unregisters it.
 * Entries are appended with rising serials and removed without reordering, which lets a raise look
 * up by binary search whether a delegate is still subscribed.
 */
#include "Foundation/Events/ZEventBase.h"

#include "Foundation/Events/ZDelegateBase.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <algorithm>

ZEventBase::ZEventBase() = default;

ZEventBase::~ZEventBase()
{
    RemoveAllHandlers();
}

std::vector<ZEventBase::Entry>::iterator ZEventBase::FindDelegate(const ZDelegateBase& delegate)
{
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [&](const Entry& entry) { return entry.delegate->IsSameTarget(delegate); });
}

bool ZEventBase::HasOtherDelegateOf(ZEventHandlerHost* host) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& entry) { return entry.delegate->GetHost() == host; });
}

ZDelegateBase* ZEventBase::FindLive(quint64 serial) const
{
    // With serials 0, 2 and 5, a search for 3 stops at 5, which does not match, so the result is
    // null.
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), serial,
                               [](const Entry& entry, quint64 s) { return entry.serial < s; });
    if (it != m_entries.end() && it->serial == serial)
        return it->delegate.get();
    return nullptr;
}

void ZEventBase::AddHandler(const ZDelegateBase& delegate)
{
    if (FindDelegate(delegate) != m_entries.end())
        return;
    // Registering again for a second method of the same receiver changes nothing, as the registry
    // is keyed by event.
    if (ZEventHandlerHost* host = delegate.GetHost())
        host->RegisterEvent(this);
    std::unique_ptr<ZDelegateBase> clone(delegate.Clone());
    m_entries.push_back(Entry{std::move(clone), m_nextSerial++});
}

void ZEventBase::RemoveHandler(const ZDelegateBase& delegate)
{
    if (m_entries.empty())
        return;
    auto it = FindDelegate(delegate);
    if (it == m_entries.end())
        return;
    ZEventHandlerHost* host = it->delegate->GetHost();
    // Unlink first, delete afterwards: the delegate may be the one whose call
    // is running right now.
    std::unique_ptr<ZDelegateBase> removed = std::move(it->delegate);
    m_entries.erase(it);
    // Checked after the erase, so the entry just removed does not count as another one.
    if (host && !HasOtherDelegateOf(host))
        host->UnregisterEvent(this);
}

void ZEventBase::RemoveAllHandlers()
{
    std::vector<Entry> entries;
    // The member list is already empty while the delegates are unregistered and destroyed.
    entries.swap(m_entries);
    for (Entry& entry : entries) {
        if (ZEventHandlerHost* host = entry.delegate->GetHost())
            host->UnregisterEvent(this);
    }
}

void ZEventBase::RemoveHandlersOfHost(ZEventHandlerHost* host)
{
    std::vector<std::unique_ptr<ZDelegateBase>> removed;
    // The partition must be stable, because FindLive relies on ascending serials. The receiver's
    // registry is not touched here.
    auto keep = std::stable_partition(m_entries.begin(), m_entries.end(),
                                      [&](const Entry& entry) { return entry.delegate->GetHost() != host; });
    for (auto it = keep; it != m_entries.end(); ++it)
        removed.push_back(std::move(it->delegate));
    m_entries.erase(keep, m_entries.end());
}
