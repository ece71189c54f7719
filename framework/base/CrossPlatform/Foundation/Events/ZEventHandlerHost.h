#pragma once

#include <QMap>

class ZEventBase;

// Base of every receiver of events. It keeps the registry of the events that
// hold at least one of its delegates, so that destroying the receiver removes
// its subscriptions everywhere. A copy starts with no subscriptions.
class ZEventHandlerHost
{
public:
    ZEventHandlerHost() = default;
    ZEventHandlerHost(const ZEventHandlerHost&) {}
    ZEventHandlerHost& operator=(const ZEventHandlerHost&) { return *this; }
    virtual ~ZEventHandlerHost();

    void RegisterEvent(ZEventBase* event);
    void UnregisterEvent(ZEventBase* event);
    bool IsRegistered(const ZEventBase* event) const;
    int GetRegisteredEventCount() const { return m_registry.size(); }

private:
    QMap<ZEventBase*, ZEventBase*> m_registry;
};
