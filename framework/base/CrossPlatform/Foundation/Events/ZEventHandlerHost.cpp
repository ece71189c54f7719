/*
 * Records each event that holds this receiver's delegates once, and on destruction tells those
 * events to drop them.
 */
#include "Foundation/Events/ZEventHandlerHost.h"

#include "Foundation/Events/ZEventBase.h"

ZEventHandlerHost::~ZEventHandlerHost()
{
    // Walking a copy keeps the loop valid if the registry changes meanwhile.
    const QMap<ZEventBase*, ZEventBase*> registry = m_registry;
    for (ZEventBase* event : registry)
        event->RemoveHandlersOfHost(this);
}

void ZEventHandlerHost::RegisterEvent(ZEventBase* event)
{
    m_registry.insert(event, event);
}

void ZEventHandlerHost::UnregisterEvent(ZEventBase* event)
{
    m_registry.remove(event);
}

bool ZEventHandlerHost::IsRegistered(const ZEventBase* event) const
{
    return m_registry.contains(const_cast<ZEventBase*>(event));
}
