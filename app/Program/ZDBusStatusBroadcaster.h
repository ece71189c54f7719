#pragma once

#include "Program/IStatusBroadcaster.h"

#include <QtDBus/QDBusConnection>

// The running status as the D-Bus signal "NorvaVellumStatus" with one int
// argument, sent on the session bus from the object kObjectPath with the
// interface kInterface. Without a bus the broadcast does nothing. GUI thread.
class ZDBusStatusBroadcaster : public IStatusBroadcaster
{
public:
    static const char* const kObjectPath;
    static const char* const kInterface;
    static const char* const kSignalName;

    // Uses the process's session bus.
    ZDBusStatusBroadcaster();
    // Uses the given connection (tests pass a private bus).
    explicit ZDBusStatusBroadcaster(const QDBusConnection& bus);

    // True when the message was handed to the bus.
    bool Send(int status);
    void Broadcast(int status) override { Send(status); }

private:
    QDBusConnection m_bus;
};
